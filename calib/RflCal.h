#pragma once
// The six-port master calibration and the user's recalibration.
//
// The master calibration ("RFL.CAL", fetched from the instrument) gives per
// calibration frequency the four complex q-points of the detectors and three
// weights; SolvePoint turns them into eleven coefficients with which a
// reflection follows from three detector power ratios:
//   t  = C1 r1 + C2 r2 + C3 r3 + 1
//   Re = (C4 r1 + C5 r2 + C6 r3 + C7) / t,  Im = (C8 r1 + ... + C11) / t.
// The coefficients live on the calibration grid (C1..C11) and, interpolated,
// on the sweep grid (SwC1..SwC11).
//
// The recalibration is the one-port three-term error model between the
// master-calibrated port and the user's reference plane: E1 directivity, E2
// source match, E3 = E1 E2 - S21 S12, applied as G := (G - E1)/(E2 G - E3).

#include "calib/RflEta.h"
#include "core/Adam.h"
#include "core/Complx.h"
#include "core/Konst.h"
#include "core/RflDet.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTextFile;

inline constexpr const char* RecalFileIdent = "SIXPORT RECALIBRATION FILE V 02";
// Every record of a "*.rcl" file has this many bytes.
constexpr int32_t RecalRecordSize = 175;
// Standards besides the load whose measurements a recalibration can hold.
constexpr int32_t RecalMaxStd = 5;
constexpr int32_t RecalMaxSlidePos = 5;

// The user's recalibration (the error terms themselves are arrays of TRflCal).
struct TRecal {
    TShortText<80> Info;     // comment describing the recalibration
    bool Enabled = false;    // terms in memory (computed or loaded)
    bool IsOn = false;       // the correction is applied; never without Enabled
    bool WasEnabled = false; // states read from a setup file
    bool WasOn = false;
    TRflEta Et{false}; // the recalibration standards kit
    TDateTime DatCas = 0;
    std::string Path = "1.eta"; // last recalibration file; dialogs start here
};

class TRflCal : public TAdam {
  public:
    // Edition seam. Instrument: the object as described below, no
    // calibration loaded. Simulation: the same, then the synthetic master
    // calibration and recalibration terms.
    TRflCal();

    // --- Master calibration -------------------------------------------------

    // Reads "RFL.CAL" from the current position of an open text file. On
    // success Loaded, NCal, the coefficients and their sweep copies hold the
    // file's calibration. A failed read, or a file without any usable point,
    // gives error 63 and Loaded false and leaves the calibration as it was.
    // Points whose equations cannot be solved are left out, error 64 is set
    // and a warning naming their frequencies is shown.
    void ReadMasterCal(TTextFile& F);

    // Edition seam behind the master-calibration loader. Instrument: opens
    // "RFL.CAL" in the user folder, runs ReadMasterCal and stores the file's
    // date in FileDate; false (nothing read, Err 1) when the file cannot be
    // opened. Simulation: builds the synthetic master calibration and returns
    // true. Loaded tells whether a valid calibration is in place afterwards.
    bool LoadMasterCalFile();

    // Coefficients of calibration point i from PointQ and PointA (the point
    // just read). False, with error 64 and C1..C11[i] unchanged, when the
    // equations cannot be solved.
    bool SolvePoint(int32_t i);

    // Sweep copies for sweep points First..Last from the sweep frequencies
    // Freqs[First..Last] (10 Hz counts). Linear between calibration points,
    // end values outside the calibration range. The recalibration terms are
    // interpolated as well, on or off, so switching the correction on always
    // finds them on the current sweep.
    void InterpolateToSweep(const int32_t* Freqs, int32_t First, int32_t Last);
    void CopyCoefToSweep();
    void CopySweepToCoef();
    void CopyRecalToSweep();
    // Calibration point Src (coefficients and recalibration terms) to sweep
    // point Dst.
    void CopyPoint(int32_t Src, int32_t Dst);

    // Reflection of sweep point i from the detector power ratios r1..r3
    // (each to the reference detector); t is the denominator, the incident
    // power being the reference power times t.
    void RatiosToReflection(int32_t i, Extended r1, Extended r2, Extended r3, complex& G,
                            Extended& t) const;

    // --- Reference impedance ------------------------------------------------

    // Zsys := Zref[k], then the renormalisation of both indexes.
    void SetZref(int32_t k);
    void ZrefReflection(int32_t k);
    // G relative to Zref[k] becomes relative to Zsys (k = 1 while the
    // recalibration is on).
    void Renormalise(complex& G) const;

    // --- Recalibration ------------------------------------------------------

    // G := (G - E1)/(E2 G - E3) with the sweep copies at point i.
    void ApplyRecal(complex& G, int32_t i) const;

    // Why the recalibration kit cannot be used (no standards besides the
    // load, or a damaged kit); empty when it can. A kit with more than
    // RecalMaxStd standards is usable: only its first RecalMaxStd standards
    // are measured and computed with.
    std::string RecalKitFault() const;
    // False, with RecalKitFault shown in an error box, when the kit cannot
    // be used. The wizard asks this before the first measurement.
    bool CheckRecalKit() const;

    // Error terms for the N sweep points Freqs[0..N-1] from LoadBuf and
    // SlideBuf (NPos sliding-load positions). On success the calibration grid
    // becomes the sweep grid (NCal, CalFreq, C1..C11 := SwC1..SwC11) and the
    // terms are copied to the sweep. Nothing changes on failure: error 70 for
    // a kit that cannot be used, 79 for a standard without phase at some
    // frequency, 64 for a singular fit or for standards that cannot
    // determine the three terms at a frequency (fewer than three with
    // distinct reflections, counting a sliding load as one, or a negligible
    // pivot of the scaled normal equations), 9 for missing measurements.
    // Nothing is shown: RecalRefusal says why, naming the frequency where
    // there is one, for the caller's one box.
    bool ComputeRecal(const int32_t* Freqs, int32_t N, int32_t NPos);
    // The reason of the last refused ComputeRecal; empty after a success.
    std::string RecalRefusal;

    // IsOn := On when Enabled. A change renormalises for the new index and
    // calls OnRecalSwitched and the status refresh.
    void SwitchRecal(bool On);

    // Edition seam. Mode 0 saves, Mode 1 loads a "*.rcl" file; other modes
    // do nothing and give false. Both clear Err first. A cancelled save
    // counts as success, a cancelled load as failure. A failed or cancelled
    // load changes nothing but Recal.Path and Err: the recalibration in use
    // stays as it was, switched on or off, with its terms and grid (switching
    // a working recalibration off because a file was bad or a dialog was
    // cancelled would lose the user's correction).
    // Instrument: save asks for the file and a comment (the new Recal.Info)
    // and writes the file whole, reporting "File rewrite error: " + path on
    // failure. Load takes Recal.Path directly when Direct is set and the
    // file exists, else asks for it; ReadRecalFile decides; success sets
    // Enabled and IsOn, refreshes status row 5 and, unless taken directly,
    // shows the recalibration's description and offers the text export;
    // failure shows ReadRecalFile's message as an error box.
    // Simulation: no file is touched; a load installs the synthetic terms.
    bool SaveLoadRecal(int32_t Mode, bool Direct);

    // Writes the error terms as a text table (requires IsOn).
    void ExportRecalText();

    // The records of a "*.rcl" file for the present recalibration.
    std::vector<uint8_t> RecalFileBytes() const;
    // Reads a "*.rcl" file into a copy and installs it only when valid:
    // the terms, the calibration grid (master coefficients interpolated onto
    // the file's frequencies), Zref[1], Cutoff[1], the kit's connector and
    // Recal.Info. Returns 0, or 68 (cannot be read), 67 (not a recalibration
    // file), 69 (invalid data, or outside the master calibration's range);
    // `message` gets the text to show (success: the description of the
    // recalibration). Enabled and IsOn are the caller's.
    int32_t ReadRecalFile(const std::string& path, std::string& message);
    // The text table of ExportRecalText with the given comment.
    std::string RecalExportText(const std::string& comment) const;

    // --- Data ---------------------------------------------------------------

    TShortText<80> Info;
    bool Loaded = false;
    // Header values of the "$" line, as read.
    Extended HdrStartHz = 0;
    Extended HdrStopHz = 0;
    int32_t HdrInt1 = 0;
    int16_t HdrInt2 = 0;
    Extended HdrReal1 = 0;
    Extended HdrReal2 = 0;
    Extended HdrReal3 = 0;
    bool HdrFlag1 = false;
    bool HdrFlag2 = false;
    std::array<int32_t, 2> Counts{}; // first and third integer of the "C" line

    TRflEta Eta{true}; // master standards kit
    TRflDet Det;

    VectMaxI CalFreq{}; // calibration frequencies, 10 Hz counts
    uint16_t NCal = 0;
    VectMaxF C1{}, C2{}, C3{}, C4{}, C5{}, C6{}, C7{}, C8{}, C9{}, C10{}, C11{};
    VectMaxF PowerTerm{};
    VectMaxF SwC1{}, SwC2{}, SwC3{}, SwC4{}, SwC5{}, SwC6{}, SwC7{}, SwC8{}, SwC9{}, SwC10{},
        SwC11{};
    VectMaxF SwPowerTerm{};
    VectMaxF E1re{}, E1im{}, E2re{}, E2im{}, E3re{}, E3im{};
    VectMaxF SwE1re{}, SwE1im{}, SwE2re{}, SwE2im{}, SwE3re{}, SwE3im{};

    TDateTime FileDate = 0;
    bool DetCheck = false;
    TRecal Recal;
    std::array<Extended, 2> Zref{50, 50}; // master (0) and recalibration (1)
    std::array<Extended, 2> Cutoff{0, 0}; // guide parameter, same indexes
    Extended Zsys = 50;                   // reflections are reported in it
    std::array<Extended, 2> Rho{0, 0};
    std::array<bool, 2> Renorm{false, false};

    // Measurements of a recalibration, index 1..5 (0 unused); the wizard
    // allocates and frees them.
    std::array<std::unique_ptr<VectMaxC>, RecalMaxStd + 1> LoadBuf;
    std::array<std::unique_ptr<VectMaxC>, RecalMaxSlidePos + 1> SlideBuf;

    // The point SolvePoint works on: q1..q4 and a1..a3.
    std::array<complex, 4> PointQ{};
    std::array<Extended, 3> PointA{};

    // Hooks, installed by the measurement system and the windows; they do
    // nothing by default. RefreshStatusRow(row): reflectometer row of the
    // status window (4 reference impedance, 5 recalibration).
    // OnRecalSwitched(on): the correction was switched; the TDR band is
    // clamped again and its results invalidated, and the per-point guide
    // wavelengths recomputed with Cutoff[on].
    std::function<void(int32_t row)> RefreshStatusRow;
    std::function<void(bool on)> OnRecalSwitched;

  private:
    void InitCommon();
    void StatusRow(int32_t row) const;
};

// Group delay in ns of an unwrapped phase curve Phase[0..N-1] (radians) over
// the frequencies Freqs[0..N-1] (10 Hz counts), into Delay[0..N-1].
void RecalGroupDelay(const int32_t* Freqs, const Extended* Phase, int32_t N, Extended* Delay);

// Coefficients C1..C11 (c[0..10]) of one calibration point from q1..q4 and
// a1..a3; false when the point's equations cannot be solved.
bool SolveSixPortPoint(const std::array<complex, 4>& q, const std::array<Extended, 3>& a,
                       std::array<Extended, 11>& c);

// Classic "%<width>.<precision>e" text: `precision` significant digits,
// halves away from zero, "E", sign and at least three exponent digits,
// right-aligned in `width` ("   1.0000000E+009" for 1e9 with 17.8).
std::string FormatExpClassic(Extended x, int32_t width, int32_t precision);
