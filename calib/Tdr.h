#pragma once
// Time-domain reflectometry: the corrected reflection measured on a grid of
// frequencies anchored at 0 Hz (bin k is k * Fstep) becomes the reflection as
// a function of round-trip time, shown against one-way time, air distance or
// line distance. TTdr holds the settings, the grid, the window and twiddle
// tables, the spectrum and the result; one global instance, TdrObj.
//
// Validity letters tell the object what must be rebuilt; every caller that
// changes something clears the letters of what it affects (Invalidate) and
// Prepare rebuilds only what is invalid:
//   F  the instrument holds the frequency table of the current grid
//   T  twiddle tables match Nfft
//   P  X points, X values and screen columns are current
//   W  window table and sums are current
//   S  the spectrum holds a complete sweep or loaded data
//   C  the result is computed
//   G  the spectrum holds a gated response
//
// All transforms work in extended precision on separate real and imaginary
// arrays. Times are round-trip seconds; X axes show one-way time (ns), air
// metres or line metres (X kinds 0, 1, 2).

#include "core/Adam.h"
#include "core/Complx.h"
#include "core/Konst.h"

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

inline constexpr int32_t TdrBinCount = 2048;      // spectrum bins held
inline constexpr int32_t TdrResCount = 8192;      // transform entries held
inline constexpr Extended LightSpeed = 299792458; // m/s

// --- Windows ------------------------------------------------------------------

enum TTdrWindow : uint8_t {
    WinRect = 0,
    WinRaisedCos = 1,
    WinHamming = 2,
    WinBlackman = 3,
    WinMax = 4,
    WinCustom = 5,
};
inline constexpr int32_t TdrWindowCount = 6;

// a1..a4 of w(i) = a1 + a2 cos e + a3 cos 2e + a4 cos 3e, e = pi i / (LastBin + 1).
using TWinCoefs = std::array<Extended, 4>;
inline constexpr TWinCoefs MaxWindowCoefs{0.3635819L, 0.4891775L, 0.1365995L, 0.0106411L};

// Coefficients of window `type` (0..5); Custom takes `custom`; an unknown type
// is rectangular.
TWinCoefs WindowCoefs(int32_t type, const TWinCoefs& custom);
// Step-stimulus factor 0.25 * (a1 + a2 + a3 + a4) / a1: the value that makes
// the step response of a load equal its reflection whatever the window's
// level at 0 Hz. Not finite when a1 is 0.
Extended WindowStepFactor(const TWinCoefs& a);
// Sums this close to 0 make a window that cannot carry a response.
inline constexpr Extended WindowSumMin = 1e-9L;

// Status texts and menu caption suffixes of the TDR vocabulary.
extern const char* const TdrWindowText[TdrWindowCount];   // "Rectangular", ...
extern const char* const TdrWindowSuffix[TdrWindowCount]; // "(Rect)", ...
extern const char* const TdrStimulusText[2];              // impulse, step
extern const char* const TdrStimulusSuffix[2];
extern const char* const TdrMethodText[2]; // chirp-Z, FFT
extern const char* const TdrMethodSuffix[2];

// --- Transforms -----------------------------------------------------------------

// cosTab[k] + j sinTab[k] = exp(-j 2 pi k / N), k < N/2, by rotation from one
// sine-cosine evaluation.
void MakeTwiddles(int32_t N, Extended* cosTab, Extended* sinTab);
// Bit-reversed reordering of both arrays (N a power of 2; nothing for N < 2).
void BitReverse(int32_t N, Extended* re, Extended* im);

// What one transform length needs, made once and reused by every transform
// of that length: the bit-reversal swaps and each pass's twiddles in the
// order the passes read them. Each twiddle is held as two doubles whose sum
// is the extended table value exactly: on x87 two 8-byte loads and an add
// cost less than one 10-byte load, and loads bound this transform.
class TFftPlan {
  public:
    // For N = 2^log2N (0 <= log2N <= 30) from the tables of MakeTwiddles(N).
    void Build(int32_t log2N, const Extended* cosTab, const Extended* sinTab);
    // The length built for; 0 before Build.
    int32_t Length() const { return N_; }
    // In place, as Fft with the tables the plan was built from. Does
    // nothing before Build.
    void Run(bool inverse, Extended* re, Extended* im) const;

  private:
    struct TSplit {
        double hi = 0, lo = 0;
    };
    int32_t N_ = 0;
    int32_t bits_ = 0;
    std::vector<std::pair<int32_t, int32_t>> swaps_; // i < j, bit-reversed pairs
    std::vector<TSplit> tw_; // per radix-4 pass, per k >= 1: w, w^2, w^3 (re, im)
};

// In-place transform of length N (a power of 2; log2N is its exponent) with
// kernel exp(-j 2 pi k n / N), or exp(+j ...) when inverse; never scaled, so
// forward then inverse gives N times the input. The tables come from
// MakeTwiddles(N). Builds a plan for the call; repeated transforms of one
// length keep a TFftPlan instead.
void Fft(int32_t log2N, int32_t N, bool inverse, const Extended* cosTab, const Extended* sinTab,
         Extended* re, Extended* im);

// y(m) = sum over k < M0 of x(k) exp(-j k (theta0 + m dTheta)), m < M, through
// FFTs of the smallest length 2^b >= M + M0 with bMin <= b <= bMax. Keeps
// its scratch arrays, the FFT plan, the transformed chirp filter and the
// input and output chirps between runs: a run with the sizes and angles of
// the previous one only transforms the data.
class TChirpZ {
  public:
    // 0 on success; 1, with nothing written, when no such length exists.
    // Input and output may be the same arrays.
    int32_t Run(const Extended* inRe, const Extended* inIm, int32_t M0, int32_t M, Extended theta0,
                Extended dTheta, Extended* outRe, Extended* outIm, int32_t bMin, int32_t bMax);

  private:
    int32_t L_ = 0;
    TFftPlan fft_;
    std::vector<Extended> uRe_, uIm_;
    // Spectrum of the chirp filter, already divided by L.
    std::vector<Extended> vRe_, vIm_;
    int32_t filterM0_ = -1, filterM_ = -1;
    Extended filterStep_ = 0;
    // exp(j h m^2), m < M: the output chirp is its conjugate.
    std::vector<Extended> chirpRe_, chirpIm_;
    // exp(-j (theta0 k + h k^2)), k < M0.
    std::vector<Extended> inRe_, inIm_;
    int32_t inM0_ = -1;
    Extended inTheta0_ = 0, inStep_ = 0;
};

// One TChirpZ run with scratch arrays of its own.
int32_t ChirpZ(const Extended* inRe, const Extended* inIm, int32_t M0, int32_t M, Extended theta0,
               Extended dTheta, Extended* outRe, Extended* outIm, int32_t bMin, int32_t bMax);

// --- Hooks to the display, the markers and the status window --------------------
// Each does nothing (or gives the stated default) until the owning unit
// installs it.
struct TTdrHooks {
    // The display's shown-point count := 0 and its data-valid flag := false.
    std::function<void()> ClearShownPoints;
    // World-to-pixel conversion of the graph (column of an X value, row of a
    // Y value), clamped like every other drawing. Default 0.
    std::function<int32_t(Extended x)> XToPixel;
    std::function<int32_t(Extended y)> YToPixel;
    // The graph's screen column array (8192 entries), or null.
    std::function<int32_t*()> ScreenColumns;
    // The time-domain marker positions of X kind 0 (ns), 1 (air m) or 2
    // (line m): nine values for markers 1..9, or null.
    std::function<Extended*(int32_t kind)> MarkerPositions;
    // Marker m (1..9) of the working set is on (default false).
    std::function<bool(int32_t m)> MarkerOn;
    // The active marker of the working set (default 0: none).
    std::function<int32_t()> ActiveMarker;
    // Each marker's nearest X index recomputed from the display's X values.
    std::function<void()> FindMarkerIndexes;
    // Refreshes status window TDR row `row`; -1 every TDR row.
    std::function<void(int32_t row)> StatusRow;
    // The automatic run's output file and its setup file (empty without).
    std::function<std::string()> AutoRunOutput;
    std::function<std::string()> AutoRunSetup;
};
extern TTdrHooks TdrHooks;

// Status rows of the TDR page that the object refreshes itself.
inline constexpr int32_t TdrRowStimulus = 9;
inline constexpr int32_t TdrRowCorLength = 13;

class TTdr : public TAdam {
  public:
    TTdr();
    ~TTdr() override = default;
    TTdr(const TTdr&) = delete;
    TTdr& operator=(const TTdr&) = delete;

    // Every setting at its default, the arrays zeroed, everything invalid.
    void Init();

    // One line of the "[TDR setup]" section; bad or out-of-range values keep
    // the setting.
    void ProcessKey(const std::string& key, const std::string& value) override;
    void WriteSetup(std::ostream& os) const;

    // Clears the flags named by the letters (any case; others ignored); an
    // empty text clears all seven. With C cleared the display's shown points
    // are cleared too.
    void Invalidate(const std::string& letters = {});

    // Window table of `type` into `table` (2048 entries) with WinSumMeas,
    // WinSumAll and ValidW. A custom window whose coefficients add up to
    // (nearly) 0 leaves the table zero, sets error 73 and says why.
    void MakeWindow(int32_t type, Extended* table);

    // Transforms re/im (8192 entries) with `method` (0 chirp-Z over NxFT
    // times from Tmin, 1 FFT of Nfft), takes the magnitude for the envelope
    // (manip 1) and scales re so that a unit reflection reads 1. A chirp-Z
    // that cannot be done sets error 73.
    void Transform(int32_t method, int32_t manip, bool step, Extended* re, Extended* im);

    // --- Grid ----------------------------------------------------------------
    // Needs KufObj; reads the current display type's X axis from DisplObj.

    // Grid, ranges and X range from the settings and the system's range:
    // Fstep the largest multiple of the system step with LastBin * Fstep <=
    // Fmax (the system step and a message when none is), FirstBin the first
    // bin at or above Fmin and at least 1, raised until the main generator
    // can measure every bin. MeasPts < 1 gives error 78. ValidF survives
    // only an unchanged Fstart and Fstep. The user ranges of the three TDR
    // X axes are rewritten to show the same span.
    void PlanFrequencies();
    // Fmin, Fmax into the system range, ordered, at least one system step
    // apart; then everything invalid.
    void ClampBand();
    // The step stimulus needs bin 1: it is dropped when Fstart is above it.
    void CheckStimulus();
    // Brings the time-domain marker positions from X kind `kind` into the
    // other two kinds; other kinds change nothing.
    void ConvertXUnits(int32_t kind);
    // One range text per NumBits (NumBitsMin..NumBitsMax) per X kind.
    void FillRangeTable();

    // --- Computation ----------------------------------------------------------

    // Plans the grid and rebuilds what is invalid: the instrument's table
    // (sent), twiddles, X axis, window (into winTab), a cleared spectrum
    // when no sweep is held; clears re/im and the error unless a result is
    // valid. Stops at error 78.
    void Prepare(int32_t method, int32_t window, Extended* re, Extended* im, Extended* winTab);
    // Spectrum bin FirstBin + i := reflection of sweep point i (MeasRfl).
    void StorePoint(int32_t i);
    // Edition seam. Does nothing while an error is pending; otherwise
    // clears C, builds the transform input from the spectrum
    // (TransformInput) and transforms it (Transform). Instrument: the
    // spectrum as it is. Simulation: each bin's reflection first changed
    // by the model's time-domain method.
    void Compute(int32_t method, int32_t manip, Extended* re, Extended* im, const Extended* winTab,
                 bool step);
    // The transform input from the spectrum (specRe, specIm), bins
    // 0..LastBin: windowed, times -j for the step; chirp-Z takes the
    // conjugate, FFT the conjugate-symmetric sequence (actual data) or the
    // one-sided doubled one (envelope). Bin 0 counts half of what every
    // other bin counts in both methods, so that they give the same real
    // response at the same times for any spectrum.
    void TransformInput(int32_t method, int32_t manip, Extended* re, Extended* im,
                        const Extended* winTab, bool step, const Extended* specRe,
                        const Extended* specIm) const;
    // X points and values of the method, into the display (XValues, Nx);
    // the markers find their X index again.
    void MakeXAxis(int32_t method);
    // Screen columns of the X values (hooks).
    void XAxisToScreen();
    void UpdateXAxis(int32_t method);
    // Result to display values (DisplObj->YValues) and screen rows of the
    // current TDR type: 15 milli-units with sign, 16 their magnitude, 17 dB,
    // 18 VSWR. The FFT result is periodic: index a reads a mod Nfft.
    void ResultToDisplay(int32_t* rows);
    // Keeps the part of the impulse response between markers 1 and 2 (or
    // all but it when M1 > M2), transforms it back into the spectrum (with
    // the cable loss correction when on) and recomputes. False, with a
    // message and nothing changed in the spectrum, without impulse stimulus
    // or marker 1/2, or when the loss correction gives no finite gain. An
    // active marker 3..9 sets the cable length to correct.
    bool Gate();
    // From a file (SaveLoad) or from the saved copy; on success the
    // spectrum is valid and the result recomputed.
    bool Reload(bool fromFile, bool nonInteractive, bool& cancelled);
    // The spectrum interpolated in magnitude and unwrapped phase onto the
    // sweep frequencies fr[0..n-1] into rfl (the cable delay removed when
    // asked). The spectrum itself is left as it is.
    void SpectrumToSweep(const int32_t* fr, complex* rfl, int32_t n) const;

    // --- Files ------------------------------------------------------------------

    // mode 0 saves, 1 loads the spectrum with grid settings, date and
    // comment. autoRun: the automatic run's output file and comment;
    // nonInteractive: the recovery file in the user folder; otherwise a dialog
    // (cancelled set when it was). A load is checked whole before anything
    // changes: a file without the right identification, with a damaged
    // record, or that cannot be read changes nothing. True on success.
    bool SaveLoad(int32_t mode, bool autoRun, bool nonInteractive, bool& cancelled);

    // Settings -----------------------------------------------------------------
    int32_t NumBits = 10;
    int32_t NumBitsMin = 4;
    int32_t NumBitsMax = 12;
    int32_t NumBitsCzt = 13;
    int32_t Fmin = 1000; // wanted band, 10 Hz counts
    int32_t Fmax = 2147483647;
    int32_t Fstart = 1000; // FirstBin * Fstep
    int32_t LastFstart = -1;
    int32_t Fstep = 1000;
    int32_t LastFstep = -1;
    int32_t FirstBin = 0;
    int32_t LastBin = 2047;
    int32_t XFirst = 0; // first and last time index shown
    int32_t XLast = 4095;
    int32_t MeasPts = 2047;
    Extended Tmin = 0; // shown X range, round-trip seconds
    Extended Tmax = 1e-9L;
    Extended Dt = 1e-10L;
    Extended BinTime = 1e-10L; // round-trip time of one FFT bin
    int32_t Nfft = 1024;
    uint8_t MethodFT = 0;  // 0 chirp-Z, 1 FFT
    uint8_t DataManip = 0; // 0 actual, 1 envelope
    uint8_t Window = 0;
    bool Bstep = false; // step stimulus
    Extended A1custom = MaxWindowCoefs[0];
    Extended A2custom = MaxWindowCoefs[1];
    Extended A3custom = MaxWindowCoefs[2];
    Extended A4custom = MaxWindowCoefs[3];
    Extended RangeNs = 0; // alias-free one-way range per X kind
    Extended RangeAir = 0;
    Extended RangeLine = 0;
    std::array<std::vector<std::string>, 3> RangeLists; // per NumBits, per X kind
    bool ValidF = false;
    bool ValidT = false;
    bool ValidP = false;
    bool ValidW = false;
    bool ValidC = false;
    bool ValidS = false;
    bool ValidG = false;
    std::vector<Extended> SpecRe, SpecIm; // 2048: spectrum per bin
    std::vector<Extended> SaveRe, SaveIm; // 2048: last measured or loaded spectrum
    std::vector<Extended> WinTab;         // 2048
    std::vector<Extended> TwCos, TwSin;   // 8192
    std::vector<Extended> XVals;          // 8192: X of each shown point, axis units
    std::vector<Extended> ResRe, ResIm;   // 8192: transform input and result
    int32_t NxFT = 1001;                  // chirp-Z output points, 2..4096
    uint16_t XCount = 2;
    std::string TdrPath = "1.TDR";
    bool UseFileInfo = false;
    uint8_t TdrType = 15;
    TWinCoefs MaxCoef = MaxWindowCoefs;
    Extended WinSumMeas = 0;
    Extended WinSumAll = 0;
    Extended XScale = 2e-9L; // round-trip seconds per X unit
    Extended HalfPeriod = 0; // alias-free one-way time, s
    std::string Comment;
    TShortText<24> DateText;

    TWinCoefs CustomCoefs() const { return {A1custom, A2custom, A3custom, A4custom}; }

  private:
    void AllocArrays();
    // The plan of the Nfft transform, built from TwCos/TwSin when it does
    // not have that length yet.
    const TFftPlan& FftPlanOfNfft();
    // cos(pi j / span), j = 0 .. span: every window term cos(m e) reads it
    // at m i reduced into 0 .. span, so a window costs no cosine once the
    // span has been met.
    const std::vector<Extended>& WindowCosines(int32_t span);
    // The computation that concludes a gating divides like a gated one.
    bool GatingNow = false;
    TFftPlan FftPlan;
    TChirpZ Czt;
    std::vector<Extended> WinCos;
    // Gating's scratch: rectangular window and the impulse response.
    std::vector<Extended> GateWin, GateRe, GateIm;
};

// Created by CreateGlobals, freed by FreeGlobals.
extern TTdr* TdrObj;

// Puts the time-domain hooks of the measurement system (grid, band clamp,
// recalibration switch, TDR display shown), of the sweep loop (prepare,
// store a point, end of a sweep, the transform after each sweep, the end of
// a run, the reset after a band too narrow) and of Autoscale (the X values)
// on TdrObj and DisplObj; connects the object's display hooks (shown
// points, pixels, screen columns) and TDR mode's graph steps to the redraw
// routines; gives the results export its time-domain rows and the spectrum
// of the transform. The marker, status-window, automatic-run, progress-bar,
// power-sum label and menu hooks are the business of those units.
void InstallTdrHooks();

// The sweep loop's time-domain steps (for its hooks TdrPrepare,
// TdrStorePoint via TTdr::StorePoint, TdrSweepEnded). Before a run: "SCG"
// invalidated and the object prepared; returns its error (78: no bin to
// measure). After a sweep: an incomplete one sets error 71 unless an error
// is held; the spectrum becomes valid with a complete sweep without
// over-range.
int32_t TdrRunPrepare();
void TdrSweepEnded(bool complete, bool overrange);

// Message on the sizes of the TDR arrays; returns their total in bytes.
int32_t ShowTdrArraySizes();

// --- TDR files ---------------------------------------------------------------------
// 11-byte records, little-endian: byte 0 tag, bytes 1..10 payload.
//   0  identification: length byte 8 + "TDRFILE2"
//   6  a piece of the date text: length byte (1..8) + characters
//   5  a piece of the comment, as tag 6
//   4  int32 Fmin (bytes 1..4), int32 Fmax (bytes 5..8), 10 Hz counts
//   3  int32 NumBits
//   2  80-bit extended SpecIm, in bin order (Nfft/2 records)
//   1  80-bit extended SpecRe, in bin order
// Unused payload bytes are 0; records may come in any order.
inline constexpr int32_t TdrRecSize = 11;
inline constexpr const char* TdrFileId = "TDRFILE2";
inline constexpr const char* TdrRecoveryFile = "$$$.TDR";
// The recovery file lives in the user folder: the folder the program was
// started from may be read-only (a desktop launcher starts in "/") or be
// whatever folder the user's shell was in.
std::string TdrRecoveryPath();

struct TTdrFileData {
    std::string DateText; // at most 24 characters
    std::string Comment;  // at most 255 characters
    int32_t Fmin = 0, Fmax = 0;
    bool HaveBand = false;
    int32_t NumBits = 0;
    bool HaveBits = false;
    std::vector<Extended> Re, Im; // the bins read, at most 2048 each
};
// The file image: identification, date pieces, comment pieces, band, bits,
// bins 0..bins-1 of im, then of re.
std::vector<uint8_t> EncodeTdrFile(const TTdrFileData& d, int32_t bins);
// 0 on success; 1 no identification record; 2 a wrong identification; 3
// a damaged file (partial record, text piece longer than 8). Records past
// 2048 per tag are ignored.
int32_t DecodeTdrFile(const uint8_t* data, std::size_t size, TTdrFileData& d);
