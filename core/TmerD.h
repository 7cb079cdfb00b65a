#pragma once
// Measurement control: starting and stopping a run, the sweep loop that
// fetches the points of each sweep, draws them as they arrive and reacts to
// the instrument's protection flags, and the power meter's zeroing. Beside it
// the per-point processing: the raw readings of a received point become the
// corrected reflection, the scalar level (or the power meter's reading) and
// the spectrum level, averaged over successive sweeps or max-held where the
// sweep modes ask for it. Results go to the measured-data buffers of TauxD.
//
// Everything runs on the one user-interface thread: the loop lets pending
// window messages run after every point, so Stop, Esc and Space (which call
// RunStop) take effect between points. Windows are reached only through the
// hooks below.

#include "core/Complx.h"
#include "core/Konst.h"
#include "core/Track.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// Sweep modes of the main setup (keys "OneShot", "Persist", "CumulAver",
// "MaxHold").
extern bool OneShot;   // one sweep per run
extern bool Persist;   // earlier traces are not erased while a sweep draws
extern bool CumulAver; // cumulative average over the sweeps of a run
extern bool MaxHold;   // keep the largest scalar and spectrum level per point
// The Run menu's "Save All Sweeps" check: every complete sweep of a run goes
// to the all-sweeps store, saved as one table when the run ends.
extern bool SaveAllSweeps;

// The power meter window's extra level correction (on at start).
extern bool PwmExtraCorr;

// Readings of each point taken since the run began, per function. Averaging
// and max hold count per point rather than per sweep: a point missed in a
// sweep then neither averages with a value it never had nor holds a level
// left from an earlier run. With every point arriving in every sweep the
// count equals the sweep number of the run.
struct TPointReadings {
    std::array<int32_t, MaxPtsCount> Rfl{}; // valid reflections since the last invalid one
    std::array<int32_t, MaxPtsCount> Sca{};
    std::array<int32_t, MaxPtsCount> Spe{};
};
extern TPointReadings PointReadings;
// A run begins (the sweep loop calls it before its first sweep): no point
// has a reading yet.
void StartRun();

// Which spectrum levels the power sum adds up: every measured point, or the
// points of the markers that are on, sit on a point and belong to the
// spectrum analyzer (-1 for the others).
struct TSpeSumScope {
    bool AllFrequencies = true;
    std::array<int32_t, 9> MarkerPoints{-1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// What the processing needs from the windows; each does nothing until the
// UI installs it.
struct TPointHooks {
    // Display values and screen rows of point p for every shown trace.
    std::function<void(int32_t p)> PointDisplay;
    // The power meter reading in dBm, for the power meter window when it
    // exists.
    std::function<void(Extended dbm)> PowerMeterReading;
    // The graph window's power-sum setting and the markers it counts; false
    // when there is no graph window (nothing is computed then).
    std::function<bool(TSpeSumScope& scope)> SpeSumScope;
    // Shows the power sum in watts.
    std::function<void(Extended watts)> ShowSpePowerSum;
};
extern TPointHooks PointHooks;

// Edition seam. Runs the pipeline for point p of the sweep (0..N-1 of the
// table; any other p does nothing): each active function's value is computed
// and stored, then, unless a time-domain display is shown,
// PointHooks.PointDisplay(p). Instrument: the reflection
// from the four detector counts (TKuf::ReflectionAt), the scalar level from
// the scalar count, the spectrum level from the analyzer's reading.
// Simulation: the same three from the device-under-test model. Both bodies
// hand their values to StoreReflection, ProcessScalarVolts and
// ProcessSpectrumDbm below, which do all storing.
void ProcessPoint(int32_t p);

// Stores the reflection G and incident power P of point p: MeasIncident :=
// P; MeasRfl := G, or with CumulAver from the point's second reading on the
// running mean. An invalid reflection (see TauxD.h) makes the point invalid
// for this sweep; the next valid one starts the mean afresh.
void StoreReflection(int32_t p, const complex& G, Extended P);
// The scalar analyzer's detector voltage V of point p, averaged into
// ScaAverage, through the detector law and the corrections; stores MeasSca
// (max-held after the point's first reading when MaxHold is on and CumulAver
// off) or, in power-meter mode, hands the reading to the power meter window.
void ProcessScalarVolts(int32_t p, Extended V);
// The spectrum level x of point p in dBm with the analyzer's offset already
// added: calibration applied, stored in MeasSpe (max-held with MaxHold
// after the point's first reading).
void ProcessSpectrumDbm(int32_t p, Extended x);
// The last step of both bodies: PointHooks.PointDisplay(p) unless a
// time-domain display is shown.
void ShowProcessedPoint(int32_t p);

// --- Receiving a point ------------------------------------------------------------

// Waits up to 100 ms for the point frame (frame 16) that answers `command`
// (next point 15 or repeat 39, already sent) and decodes its first 64 bytes
// into the measurement system. True for a whole frame with a right check
// byte; p is then its index (65535 when the frame carries none, and a point
// outside the table was stored nowhere).
bool FetchPoint(uint8_t command, int32_t& p);
// One point of a sweep: the next-point command, and while no good frame
// came, up to three times after a pause of 100 ms the repeat command (none
// once the port has gone: nothing can be asked of it). False when the point
// never arrived: p then still names the previous point, and
// processing it would take that point's readings a second time, so the
// caller processes nothing.
bool ReceivePoint(int32_t& p);

// Level-dependent correction in dB of a scalar level x (dB) at frequency f
// (10 Hz counts): 0 below 1 GHz, otherwise -6e-10 (f - 1e8) x for x > 0,
// -3e-10 (f - 1e8) x for -10 < x <= 0 and the value at -10 below.
Extended ScaLevelCorrection(int32_t f, Extended x);

// Sum in watts of 0.001 x 10^(MeasSpe[i] / 10) over the points 0..measCount-1,
// or over the scope's marker points.
Extended SpePowerSum(const TSpeSumScope& scope, int32_t measCount);
// Computes the power sum the graph window asks for and shows it.
void UpdateSpePowerSum();

// --- Measurement control ----------------------------------------------------------

// Setting at the last start, so the next start resends the frequency table
// only when it changed. LastDevComb 0: nothing started yet.
extern uint8_t LastDevComb;
extern int32_t LastTrkType; // -1: nothing started yet
extern TTrkParams LastTrkParams;
// A protection reset to send with the next stop that is acknowledged.
extern bool GenResetPending;
extern bool SpeResetPending;

// Status-bar panel 1 outside over-range: "T=" and the last temperature, or
// empty before the first temperature report.
extern std::string LastTempText;
// Points in a row without a reply (each already asked for again) after
// which a run takes the link for dead and stops.
inline constexpr int32_t DeadLinkPoints = 10;
// Why the last run stopped on its own: "Communication via COM port fail"
// when the link died in mid-sweep, empty otherwise.
extern std::string RunFailure;

// What the loop needs from the windows, the display, the markers and the
// time-domain object. Each does nothing (or gives the stated default) until
// installed; without a display nothing can be shown, so Start then reports
// that measuring is impossible.
struct TSweepHooks {
    // Status bar: panel 1 text (panel 2 is MauxHooks.StatusText) and the
    // bold font of a running sweep.
    std::function<void(const std::string&)> StatusPanel1;
    std::function<void(bool bold)> StatusBold;
    // The run interlock. Running: Start/Stop item and the power meter
    // window's button read "&Stop", the run button is pressed (and the
    // generator button when generator 0 is used), the main menu is disabled.
    // Stopped: "&Start", buttons released and generator buttons refreshed,
    // the power meter reading cleared, the TDR progress bar hidden, the main
    // menu enabled.
    std::function<void(bool running)> RunControls;
    // The Run menu item's caption ("&Run" or "&Run (n)").
    std::function<void(const std::string&)> RunItemCaption;
    // At least one trace can be shown with the current display (default
    // false).
    std::function<bool()> AnyTraceShown;
    // Shows the graph window's power-sum label when its option is set and
    // the spectrum analyzer is active; returns whether it is visible.
    std::function<bool(bool speActive)> PowerSumLabel;
    // The power meter window takes its frequency and offset fields and shows
    // its reading in black (before a run in power-meter mode).
    std::function<void()> PowerMeterPrepare;
    // The power meter window's Zero button caption ("&Abort", "&Zero").
    std::function<void(const std::string&)> ZeroButton;
    // The resonator window's evaluation after a sweep, when that window is
    // visible and in continuous mode.
    std::function<void()> ResonatorSweep;

    // Display. Screen columns of the table's points were recomputed.
    std::function<void()> RecomputeColumns;
    // The marker step of the marker moves := shown points / 50, clamped to
    // 5..2048.
    std::function<void()> MarkerStep;
    // The graph and marker displays prepared for a run.
    std::function<void()> PrepareRun;
    // Repaint of the graph before each sweep.
    std::function<void()> RepaintGraph;
    // Pending graph output drawn after a point.
    std::function<void()> FlushGraph;
    // Trace t (1..6) is drawn (default: none).
    std::function<bool(int t)> TraceShown;
    // Pixel column of point p (default: p).
    std::function<int32_t(int32_t p)> ScreenColumn;
    // One line of trace t in its colour and width; invert: the inverting pen
    // mode, in which drawing the same line twice restores the picture.
    std::function<void(int t, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool invert)>
        TraceSegment;
    // Point p of the sweep was drawn, before its markers are updated.
    std::function<void(int32_t p)> PointDrawn;
    // Markers on point p: readout and position updated.
    std::function<void(int32_t p)> MarkersAtPoint;
    // Marker positions after a sweep of measCount points.
    std::function<void(int32_t measCount)> SweepMarkers;
    // End of a run without a time-domain display: measCount points shown,
    // markers placed on the measured points, graph redrawn.
    std::function<void(int32_t measCount)> RunEndDisplay;
    // The marker set's wish to subtract the reference trace, the state it
    // stores, and whether the display is LogMag over frequency; false when
    // there is no marker set.
    std::function<bool(bool& wanted, bool& stored, bool& logMagOverFrequency)> MarkerRefState;
    // The Markers window's caption.
    std::function<void(const std::string&)> MarkersCaption;
    // The marker set's stored reference-subtraction state.
    std::function<void(bool)> StoreMarkerRefState;

    // Time-domain display. Before a run: "SCG" invalidated and the TDR
    // prepared (it may send its grid); returns the TDR object's error (78:
    // the band is too narrow).
    std::function<int32_t()> TdrPrepare;
    // After error 78: the display is reset.
    std::function<void()> TdrResetDisplay;
    // Point p's corrected reflection into the TDR spectrum.
    std::function<void(int32_t p)> TdrStorePoint;
    // The progress bar to pos (when visible).
    std::function<void(int32_t pos)> TdrProgress;
    // The progress bar shown after a successful preparation (the graph
    // window decides from the grid's size), and hidden when a run stops.
    std::function<void()> TdrProgressShow;
    std::function<void()> TdrProgressHide;
    // After a sweep: without a complete sweep error 71 unless an error is
    // held; the result is valid when the sweep was complete and showed no
    // over-range (unless already valid).
    std::function<void(bool complete, bool overrange)> TdrSweepEnded;
    // After each sweep: the transform computed and the TDR display redrawn.
    std::function<void()> TdrCompute;
    // End of a run: a complete transform becomes the last result, redrawn.
    std::function<void()> TdrRunEnded;
};
extern TSweepHooks SweepHooks;

// The Start/Stop command (menu, tool button, F9, Space, the power meter
// window). A run or zeroing in progress is stopped. Otherwise, when a trace
// can be shown or the scalar analyzer is in power-meter mode: the port is
// purged, the server's sweep stopped (18, acknowledgement awaited 2000 ms)
// and SweepLoop runs; else ShowMeasImpossible. A run that a protection flag
// ended is stopped once more, which sends the pending reset.
void RunStop();
// Ends a run: Running false; 18, and when it is acknowledged the pending
// protection resets; SweepActive false; the controls read "&Start"; every
// present generator set again to its own state (code 8); menus enabled.
void StopMeasurement();
// Before a run: the measurement parameters; the frequency table again when
// the device combination or (with the spectrum analyzer active) the tracking
// setting changed since the last start; power meter preparation and the
// zeroing question; the marker step and the Markers window's caption.
void PrepareSweepStart();

// The way an edition starts a run's acquisition: true when it started;
// otherwise failText is the message to show.
using TStartAcquisition = bool (*)(std::string& failText);
// The way an edition obtains the next point of a sweep: true when point p
// arrived (p then its index); false when nothing arrived, p unchanged.
using TNextPoint = bool (*)(int32_t& p);

// Edition seam. The run: repeated sweeps until one-shot mode, a stop request
// or SweepActive cleared; then the status bar's final text ("Sweep
// completed", or "Sweep aborted" when the last sweep is incomplete), the
// end-of-run display and the all-sweeps table. Both bodies call RunSweeps;
// the instrument starts the server's sweep (17, WaitForResponse(17, 3)) and
// fetches points with ReceivePoint; the simulation starts and steps its
// model instead (no point is ever missing there).
void SweepLoop();
void RunSweeps(TStartAcquisition start, TNextPoint next);

// Per-run state of the loop.
struct TSweepRun {
    TNextPoint Next = nullptr;
    int32_t P = 0;         // index of the last point that arrived
    int32_t Sweep = 1;     // sweep number within the run
    bool Complete = false; // a whole sweep has arrived in this run
    bool StopRequest = false;
    bool Overrange = false;   // a point of this sweep showed over-range
    int32_t Missed = 0;       // points in a row that got no reply
    bool LinkDead = false;    // DeadLinkPoints missed: the run stops
    bool Panel1Normal = true; // panel 1 shows its normal text
    int32_t PrevColumn = 0;   // erasing: column and old rows of the previous point
    std::array<int32_t, 6> PrevRow{};
};
// One sweep of the run: points until the last one of the table arrived or a
// stop request. A point outside the table (an index at or beyond N, or a
// frame without an index) is not processed, drawn or counted, and it ends
// the sweep. A protection flag asks AskProtectionReset, drops the point and
// requests the stop. DeadLinkPoints points in a row without a reply, or a
// point missed because the port itself has gone, set LinkDead and request
// the stop. Returns whether the sweep's last point
// arrived.
bool OneSweep(TSweepRun& run);
// Erases the old segments at p (unless Persist, after a complete sweep),
// processes the point and draws its new segments (copying pen with Persist,
// inverting otherwise).
void ProcessAndDrawPoint(TSweepRun& run, int32_t p);

// Control 61 (62); the reset stays pending unless acknowledged within 1000 ms.
void ResetGenProtection();
void ResetSpeProtection();
// The over-power question for "Generator" or "Spectrum analyzer"; true for Yes.
bool AskProtectionReset(const std::string& device);
void ShowMeasImpossible();
// With the reflectometer active and a new temperature report: the detector
// laws follow the temperature and panel 1 shows "T=" with one decimal.
void UpdateTemperature(TSweepRun& run);
// Edition seam. "OVERRANGE" in panel 1 while points report a non-zero
// status (reflectometer or scalar analyzer active), the normal text when
// they stop; the sweep's over-range flag. Simulation: does nothing.
void UpdateOverrange(TSweepRun& run, int32_t p);
// The Markers window's caption follows whether the reference trace is
// subtracted; returns that state.
bool UpdateMrkFormCaption();
// Edition seam. The power meter's zeroing; a second call while it runs
// aborts it. Both bodies begin with BeginPowerMeterZeroing. Instrument: 35,
// WaitForResponse(35, 3), "Completed" for 1000 ms or the failure message.
// Simulation: the model's zeroing, always completed.
void ZeroPowerMeter();
// Steps shared by both bodies: abort a zeroing in progress, refuse without
// the scalar analyzer, ask to disconnect the detector; when going on, the
// zero button becomes "&Abort", the run flag is set and the status says
// "MEASURING OFFSET...". True to go on.
bool BeginPowerMeterZeroing();
// The end of a successful zeroing: Running false, Zeroed, "&Zero",
// "Completed" for 1000 ms.
void PowerMeterZeroed();

// A run or a zeroing is on the stack (window messages run inside it).
bool RunInProgress();
// Marks a run or a zeroing for its lifetime; the outermost one, when it
// ends, runs what WhenRunEnded deferred.
class TRunScope {
  public:
    TRunScope();
    ~TRunScope();
    TRunScope(const TRunScope&) = delete;
    TRunScope& operator=(const TRunScope&) = delete;
};
// For closing the main window: runs fn at once when no run is in progress;
// otherwise stops the run (or aborts the zeroing) and runs fn right after
// the loop has unwound, so nothing the loop still uses is destroyed under it.
void WhenRunEnded(std::function<void()> fn);
