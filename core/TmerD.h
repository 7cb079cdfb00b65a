#pragma once
// Per-point processing of a sweep: the raw readings of a received point
// become the corrected reflection, the scalar level (or the power meter's
// reading) and the spectrum level, averaged over successive sweeps or
// max-held where the sweep modes ask for it. Results go to the measured-data
// buffers of TauxD.

#include "core/Complx.h"
#include "core/Konst.h"

#include <array>
#include <cstdint>
#include <functional>

// Sweep modes of the main setup (keys "CumulAver", "MaxHold").
extern bool CumulAver; // cumulative average over the sweeps of a run
extern bool MaxHold;   // keep the largest scalar and spectrum level per point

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
// came, up to three times after a pause of 100 ms the repeat command. False
// when the point never arrived: p then still names the previous point, and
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
