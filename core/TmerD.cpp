/*
 * Turns each point the instrument returns into stored measured values and drives the sweep loop
 * that fetches, processes and draws those points. StoreReflection, ProcessScalarVolts and
 * ProcessSpectrumDbm merge repeated readings of a point, either as a running mean (CumulAver) or
 * as a max hold; they use per-point counts in PointReadings, which StartRun resets. RunSweeps
 * prepares the instrument, calls the start callback, then repeats OneSweep until one shot, a stop
 * request or SweepActive going false; OneSweep pulls points through run.Next, erases the previous
 * sweep's line and draws the new one. TRunScope counts nested runs so that work queued by
 * WhenRunEnded waits for the outermost run to finish. Display, status and dialog work goes through
 * hook objects, and an uninstalled hook is skipped.
 */
#include "core/TmerD.h"

#include "calib/RflCal.h"
#include "calib/ScaCal.h"
#include "core/Commun.h"
#include "core/Det0.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/NewRut.h"
#include "core/RS232.h"
#include "core/RflDet.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/Sweeps.h"
#include "core/TauxD.h"
#include "core/gen_m.h"
#include "ui/InpD.h"

#include <QCoreApplication>

#include <QThread>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

bool OneShot = false;
bool Persist = false;
bool SaveAllSweeps = false;
bool CumulAver = false;
bool MaxHold = false;
// When true, ScaLevelCorrection is added to scalar levels in both the power-meter path and the
// swept path.
bool PwmExtraCorr = true;
// Readings per point for each kind of data; zero means the next reading is treated as the first.
TPointReadings PointReadings;
TPointHooks PointHooks;

namespace {

// The running mean of reading k: ((k - 1) old + new) / k.
Extended Mean(Extended old, Extended v, int32_t k) {
    // k = 1 gives v itself; k = 3 with old 2 and new 5 gives (2·2 + 5) / 3 = 3.
    return ((k - 1) * old + v) / k;
}

// Max hold keeps the larger level after the point's first reading.
void Hold(Extended& stored, Extended x, bool hold, int32_t k) {
    // The value is replaced when hold is off, on the point's first reading, or when the new level
    // is larger.
    if (!hold || k == 1 || x > stored)
        stored = x;
}

// Raises the point's count and returns it, so the first reading returns 1; the count saturates at
// INT32_MAX so the mean's divisor never overflows. p must be within the array, since it is not
// checked.
int32_t NextReading(std::array<int32_t, MaxPtsCount>& counts, int32_t p) {
    int32_t& n = counts[static_cast<std::size_t>(p)];
    if (n < INT32_MAX)
        ++n;
    return n;
}

} // namespace

// Zeroing every count makes the next reading of each point replace the stored value instead of
// averaging with it or holding against it.
void StartRun() {
    PointReadings = {};
}

// The incident power is always stored. An invalid marker is stored as it is, and its count is
// reset, so the next valid reading starts a fresh average instead of averaging with 1e30.
void StoreReflection(int32_t p, const complex& G, Extended P) {
    MeasIncident[p] = P;
    complex& m = MeasRfl[p];
    if (IsInvalidPoint(G)) {
        PointReadings.Rfl[static_cast<std::size_t>(p)] = 0;
        m = G;
        return;
    }
    const int32_t k = NextReading(PointReadings.Rfl, p);
    if (!CumulAver || k == 1) {
        m = G;
        return;
    }
    m.re = Mean(m.re, G.re, k);
    m.im = Mean(m.im, G.im, k);
}

// Averaging is done on detector volts in ScaAverage, before the detector law converts them to dB.
// In power-meter mode the level is corrected at the detector's own frequency, handed to the hook
// and not stored in MeasSca. Otherwise it gets the point's frequency correction, the level
// correction at the point frequency, the calibration and the offset, and max hold applies only
// when CumulAver is off.
void ProcessScalarVolts(int32_t p, Extended V) {
    TSkalar& sk = *KufObj->Skalar;
    const int32_t k = NextReading(PointReadings.Sca, p);
    ScaAverage[p] = CumulAver && k > 1 ? Mean(ScaAverage[p], V, k) : V;
    Extended x = DetLawVoltToDb(sk.Det->Law, ScaAverage[p]);
    if (sk.PowMeas) {
        const int32_t fpow = sk.Det->GetFpow();
        x += sk.Det->FreqCorr;
        if (PwmExtraCorr)
            x += ScaLevelCorrection(fpow, x);
        x += sk.PwmOfsetDB;
        if (PointHooks.PowerMeterReading)
            PointHooks.PowerMeterReading(x);
        return;
    }
    x += sk.FreqCorr[static_cast<std::size_t>(p)];
    if (PwmExtraCorr)
        x += ScaLevelCorrection(KufObj->Fr[static_cast<std::size_t>(p)], x);
    // The calibration reads MeasIncident[p] as StoreReflection last left it for this point.
    x = sk.Cal.Correct(x, p, GenPow[0], MeasIncident[p]);
    x += sk.OfsetDB;
    Hold(MeasSca[p], x, MaxHold && !CumulAver, k);
}

// No averaging is done here, and max hold applies even when CumulAver is on, unlike the scalar
// path.
void ProcessSpectrumDbm(int32_t p, Extended x) {
    const int32_t k = NextReading(PointReadings.Spe, p);
    x = KufObj->Spe->Cal.Correct(x, p, GenPow[0], MeasIncident[p]);
    Hold(MeasSpe[p], x, MaxHold, k);
}

// Points are not drawn one by one while the time-domain display is shown.
void ShowProcessedPoint(int32_t p) {
    if (KufHooks.TdrDisplayShown && KufHooks.TdrDisplayShown())
        return;
    if (PointHooks.PointDisplay)
        PointHooks.PointDisplay(p);
}

namespace {

// The port itself has gone: nothing can be asked any more.
bool PortGone() {
    return Rs232Obj && Rs232Obj->Lost();
}

} // namespace

// p changes only when the frame decodes, so a failure leaves the caller's index. At most
// PointFrameMax bytes of the frame go to the decoder.
bool FetchPoint(uint8_t command, int32_t& p) {
    (void)command; // the caller has sent it; the reply is the same frame
    std::array<uint8_t, RxBufSize> frame;
    int32_t len = 0;
    if (!WaitFrame(Cmd::MeasObject, 100, frame.data(), len))
        return false;
    bool ok = false;
    int32_t index = p;
    KufObj->DecodePointFrame(frame.data(), std::min(len, PointFrameMax), index, ok);
    if (ok)
        p = index;
    return ok;
}

// Requests the next point, then makes up to three retries that ask for the last point again after
// a scaled 100 ms pause, giving up early when the port is gone. That makes at most four requests.
bool ReceivePoint(int32_t& p) {
    SendControl(Cmd::SendNext);
    if (FetchPoint(Cmd::SendNext, p))
        return true;
    for (int retry = 0; retry < 3 && !PortGone(); ++retry) {
        QThread::msleep(static_cast<unsigned long>(ScaledMs(100)));
        SendControl(Cmd::FetchLast);
        if (FetchPoint(Cmd::FetchLast, p))
            return true;
    }
    return false;
}

// No correction below oneGHz. With df = 1e8: x = 5 gives −6e-10·1e8·5 = −0.3; x = −5 gives +0.15;
// any x at or below −10 is capped at +0.3. Both branches give 0 at x = 0 and +0.3 at x = −10, so
// the curve has no jumps.
Extended ScaLevelCorrection(int32_t f, Extended x) {
    constexpr int32_t oneGHz = 100000000;
    if (f < oneGHz)
        return 0;
    const Extended df = static_cast<Extended>(f) - oneGHz;
    if (x > 0)
        return -6e-10L * df * x;
    if (x > -10)
        return -3e-10L * df * x;
    return -3e-10L * df * -10;
}

// Each level goes from dBm to watts as 0.001·10^(dBm/10), so 0 dBm adds 0.001. The sum covers
// either the first measCount points (clamped to MaxPtsCount) or the marker points within range. A
// marker listed twice is added twice, and an empty scope gives 0.
Extended SpePowerSum(const TSpeSumScope& scope, int32_t measCount) {
    Extended sum = 0;
    auto add = [&sum](int32_t i) { sum += 0.001L * std::pow(10.0L, MeasSpe[i] / 10); };
    if (scope.AllFrequencies) {
        const int32_t n = std::min(measCount, MaxPtsCount);
        for (int32_t i = 0; i < n; ++i)
            add(i);
    } else {
        for (int32_t i : scope.MarkerPoints)
            if (i >= 0 && i < MaxPtsCount)
                add(i);
    }
    return sum;
}

// Does nothing when the scope hook is missing or declines.
void UpdateSpePowerSum() {
    TSpeSumScope scope;
    if (!PointHooks.SpeSumScope || !PointHooks.SpeSumScope(scope))
        return;
    const Extended watts = SpePowerSum(scope, KufObj->MeasCount);
    if (PointHooks.ShowSpePowerSum)
        PointHooks.ShowSpePowerSum(watts);
}

// --- Measurement control ----------------------------------------------------------

uint8_t LastDevComb = 0;
// These hold the device combination and tracking setup last sent; PrepareSweepStart compares
// against them to decide whether frequencies are resent.
int32_t LastTrkType = -1;
TTrkParams LastTrkParams;
// Each flag is set when a protection reset is still owed, and StopMeasurement sends it after an
// acknowledged stop.
bool GenResetPending = false;
bool SpeResetPending = false;
std::string LastTempText;
std::string RunFailure;
TSweepHooks SweepHooks;

namespace {

// Rows that mark a point without a value (-1000) or not drawn (-1): no line
// goes to them.
constexpr int32_t NoValueRow = -1000;
constexpr int32_t NotDrawnRow = -1;

// runDepth is the number of live TRunScope objects; afterRun holds the work deferred until it
// returns to 0.
int runDepth = 0;
std::vector<std::function<void()>> afterRun;

void Panel1(const std::string& s) {
    if (SweepHooks.StatusPanel1)
        SweepHooks.StatusPanel1(s);
}
void Panel2(const std::string& s) {
    if (MauxHooks.StatusText)
        MauxHooks.StatusText(s);
}
void Bold(bool b) {
    if (SweepHooks.StatusBold)
        SweepHooks.StatusBold(b);
}
void Controls(bool running) {
    if (SweepHooks.RunControls)
        SweepHooks.RunControls(running);
}
void LetMessagesRun() {
    if (MauxHooks.ProcessEvents)
        MauxHooks.ProcessEvents();
    else if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

bool TdrShown() {
    return KufHooks.TdrDisplayShown && KufHooks.TdrDisplayShown();
}
bool Shown(int t) {
    return SweepHooks.TraceShown && SweepHooks.TraceShown(t);
}
int32_t Column(int32_t p) {
    return SweepHooks.ScreenColumn ? SweepHooks.ScreenColumn(p) : p;
}
void Segment(int t, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool invert) {
    // A sentinel row at either end means no line is drawn.
    if (y0 == NoValueRow || y1 == NoValueRow || y0 == NotDrawnRow || y1 == NotDrawnRow)
        return;
    if (SweepHooks.TraceSegment)
        SweepHooks.TraceSegment(t, x0, y0, x1, y1, invert);
}
int32_t Row(int t, int32_t p) {
    return TraceScreenY[t - 1][static_cast<std::size_t>(p)];
}

bool ScalarPowerMeter(const TKuf& k) {
    return k.Skalar && k.Skalar->Active && k.Skalar->PowMeas;
}
bool IsActive(const TMerak* m) {
    return m && m->Active;
}

// Removes the previous sweep's line that ends at point p.
void EraseOldSegments(TSweepRun& run, int32_t p) {
    const int32_t col = Column(p);
    for (int t = 1; t <= TraceCount; ++t) {
        if (!Shown(t))
            continue;
        int32_t& prev = run.PrevRow[static_cast<std::size_t>(t - 1)];
        // At the first point the line from the previous sweep's last point is not erased.
        if (p == 0)
            prev = NoValueRow;
        // This must be read before ProcessPoint overwrites the row, which is why
        // ProcessAndDrawPoint erases first.
        const int32_t old = Row(t, p);
        Segment(t, run.PrevColumn, prev, col, old, true);
        prev = old;
    }
    run.PrevColumn = col;
}

void DrawNewSegments(int32_t p, bool invert) {
    // Point 0 has no segment; later points join p − 1 to p.
    if (p <= 0)
        return;
    const int32_t x0 = Column(p - 1);
    const int32_t x1 = Column(p);
    for (int t = 1; t <= TraceCount; ++t)
        if (Shown(t))
            Segment(t, x0, Row(t, p - 1), x1, Row(t, p), invert);
}

// 0 or fewer gives "&Run"; 30 gives "&Run (30)".
std::string RunCaption(int32_t stored) {
    if (stored <= 0)
        return "&Run";
    char b[32];
    std::snprintf(b, sizeof b, "&Run (%d)", static_cast<int>(stored));
    return b;
}

void RunItem(int32_t stored) {
    if (SweepHooks.RunItemCaption)
        SweepHooks.RunItemCaption(RunCaption(stored));
}

// The all-sweeps store after a complete sweep.
void RecordSweep(bool& freDue) {
    // If storing fails, freDue stays true so the frequencies go with the next stored sweep. The
    // menu count is refreshed only on every tenth sweep.
    const TKuf& k = *KufObj;
    const int r =
        AllSweeps->PridajBareSweep("", MeasRfl, MeasSca, MeasSpe, k.N, IsActive(k.Refl.get()),
                                   IsActive(k.Skalar.get()), k.Spe && k.Spe->Active);
    if (r != 0)
        return;
    if (freDue) {
        AllSweeps->NaplnFre(k.Fr.data(), k.N);
        freDue = false;
    }
    if (AllSweeps->Count() % 10 == 0)
        RunItem(AllSweeps->Count());
}

} // namespace

TRunScope::TRunScope() {
    ++runDepth;
}

// Only the outermost scope runs the queue. The queue is moved out first, so work that queues more,
// or runs at once now that runDepth is 0, does not change the vector being iterated.
TRunScope::~TRunScope() {
    if (--runDepth > 0)
        return;
    auto pending = std::move(afterRun);
    afterRun.clear();
    for (auto& fn : pending)
        fn();
}

bool RunInProgress() {
    return runDepth > 0;
}

// An empty function is ignored. With no run active it runs at once; otherwise it is queued and the
// run is asked to end, by a full stop when a sweep is active or by clearing Running otherwise.
void WhenRunEnded(std::function<void()> fn) {
    if (!fn)
        return;
    if (runDepth == 0) {
        fn();
        return;
    }
    afterRun.push_back(std::move(fn));
    if (KufObj && KufObj->SweepActive)
        StopMeasurement();
    else if (KufObj)
        KufObj->Running = false;
}

void ShowMeasImpossible() {
    MessageDlg("Error: Measurement under given conditions impossible\r\n\r\n"
               "Possible reasons:\r\n"
               "1.  No measurement device enabled\r\n"
               "2.  No measurement device activated or to be shown\r\n"
               "3.  Display type does not conform with any of the active devices\r\n\r\n"
               "Possible remedy:\r\n"
               "1.  Restart program and reload configuration files when prompted\r\n"
               "2.  In Device Menu, check desired Active and Show items\r\n"
               "3.  Select display type accordingly",
               TMsgDlgType::Error, mbOK);
}

// True only for the Yes answer.
bool AskProtectionReset(const std::string& device) {
    return MessageDlg(device + " detected dangerously high external power \r\n"
                               "at its connector. Remove the source of external power\r\n"
                               "and reset the protection circuitry.\r\n\r\nReset now?",
                      TMsgDlgType::Error, mbYes | mbNo) == mrYes;
}

// The flag stays set when no acknowledgement comes within 1000, so the next acknowledged stop
// tries again.
void ResetGenProtection() {
    SendControl(Cmd::GenRstProtec);
    GenResetPending = !AckOk(Cmd::GenRstProtec, 1000);
}

void ResetSpeProtection() {
    SendControl(Cmd::SpeRstProtec);
    SpeResetPending = !AckOk(Cmd::SpeRstProtec, 1000);
}

// Running is cleared first so loops that watch it end. Input is drained before waiting for the
// stop acknowledgement, and pending resets are sent only if the stop was acknowledged. Afterwards
// each present generator gets its frequency, power state, power and suspend settings again. KufObj
// must exist.
void StopMeasurement() {
    TKuf& k = *KufObj;
    k.Running = false;
    SendControl(Cmd::SweepStop);
    if (Rs232Obj)
        Rs232Obj->DrainInput(10);
    if (AckOk(Cmd::SweepStop, 2000)) {
        if (GenResetPending)
            ResetGenProtection();
        if (SpeResetPending)
            ResetSpeProtection();
    }
    k.SweepActive = false;
    Controls(false);
    Call(SweepHooks.TdrProgressHide);
    for (int32_t slot = 0; slot < 2; ++slot) {
        const TGen* g = k.Gen[static_cast<std::size_t>(slot)].get();
        if (g && g->Present)
            SendGenCommand(slot, g->GetFre(), g->GetPowerOn(), g->GetPower(), g->GetSuspend(),
                           Cmd::SetGen);
    }
}

// The caption is set only when the state differs from the stored one; a missing hook gives false.
bool UpdateMrkFormCaption() {
    bool wanted = false, stored = false, logMag = false;
    if (!SweepHooks.MarkerRefState || !SweepHooks.MarkerRefState(wanted, stored, logMag))
        return false;
    const bool state = wanted && RefTrace && RefTrace->ShowMe && logMag;
    if (state != stored && SweepHooks.MarkersCaption)
        SweepHooks.MarkersCaption(state ? "Markers - Refer Trace" : "Markers");
    return state;
}

// Frequencies and screen columns are recomputed only when the device combination changed or, with
// the spectrum analyzer active, its tracking type or parameters changed. A power meter that is not
// zeroed prompts for zeroing before the sweep.
void PrepareSweepStart() {
    TKuf& k = *KufObj;
    SendMeasParams();
    bool resend = k.DevComb != LastDevComb;
    LastDevComb = k.DevComb;
    if (k.Spe && k.Spe->Active) {
        TTrkParams params;
        const int32_t type = k.Trk.GetTypeParams(params);
        if (type != LastTrkType || !(params == LastTrkParams)) {
            resend = true;
            LastTrkType = type;
            LastTrkParams = params;
        }
    }
    if (resend) {
        k.SetFrequencies(true);
        Call(SweepHooks.RecomputeColumns);
    }
    if (ScalarPowerMeter(k)) {
        Call(SweepHooks.PowerMeterPrepare);
        if (!k.Skalar->Zeroed && AskYesNo("Power meter not zeroed - do zeroing now"))
            ZeroPowerMeter();
    }
    Call(SweepHooks.MarkerStep);
    const bool state = UpdateMrkFormCaption();
    if (SweepHooks.StoreMarkerRefState)
        SweepHooks.StoreMarkerRefState(state);
}

// Works only with an active reflectometer, a calibration and a new temperature reading; clearing
// TempValid makes each reading count once.
void UpdateTemperature(TSweepRun& run) {
    TKuf& k = *KufObj;
    if (!IsActive(k.Refl.get()) || !k.TempValid || !k.Refl->Cal)
        return;
    TRflDet& det = k.Refl->Cal->Det;
    TempDelta(det.Temp, k.Temperature);
    det.EvalTemperature();
    const Extended c = LinearTerm(det.Temp);
    k.TempValid = false;
    char b[48];
    std::snprintf(b, sizeof b, "T=%.1f", static_cast<double>(c));
    LastTempText = b;
    Panel1(LastTempText);
    run.Panel1Normal = true;
}

void ProcessAndDrawPoint(TSweepRun& run, int32_t p) {
    // Erasing happens only after a complete sweep, when an old line exists, and only when traces
    // do not persist.
    if (!Persist && run.Complete)
        EraseOldSegments(run, p);
    ProcessPoint(p);
    DrawNewSegments(p, !Persist);
}

// Missed counts consecutive calls without a point. DeadLinkPoints of them, or a gone port, end the
// run as a dead link. An over-power flag asks for a reset, stops the run and discards that point.
bool OneSweep(TSweepRun& run) {
    TKuf& k = *KufObj;
    run.Overrange = false;
    run.Panel1Normal = true;
    bool done = false;
    do {
        int32_t p = run.P;
        bool arrived = run.Next && run.Next(p);
        // A port that has gone will answer no later point either.
        if (!arrived && run.Next && (++run.Missed >= DeadLinkPoints || PortGone())) {
            run.LinkDead = true;
            run.StopRequest = true;
        }
        if (arrived) {
            run.Missed = 0;
            if (k.GenOverPower) {
                GenResetPending = AskProtectionReset("Generator");
                run.StopRequest = true;
                arrived = false;
            }
            if (k.SpeOverPower) {
                SpeResetPending = AskProtectionReset("Spectrum analyzer");
                run.StopRequest = true;
                arrived = false;
            }
        }
        if (arrived) {
            run.P = p;
            if (p >= 0 && p < k.N) {
                UpdateTemperature(run);
                UpdateOverrange(run, p);
                if (TdrShown()) {
                    ProcessPoint(p);
                    if (SweepHooks.TdrStorePoint)
                        SweepHooks.TdrStorePoint(p);
                    if (SweepHooks.TdrProgress)
                        SweepHooks.TdrProgress(p);
                } else {
                    ProcessAndDrawPoint(run, p);
                    if (SweepHooks.PointDrawn)
                        SweepHooks.PointDrawn(p);
                    if (SweepHooks.MarkersAtPoint)
                        SweepHooks.MarkersAtPoint(p);
                }
                // Once a sweep has completed, all N points hold data, partly from the previous
                // sweep; before that, only 0..p do.
                k.MeasCount = static_cast<uint16_t>(run.Complete ? k.N : p + 1);
            }
            // Any index at or past N − 1 ends the sweep, even one that was not processed.
            done = p >= k.N - 1;
        }
        LetMessagesRun();
        Call(SweepHooks.FlushGraph);
        // StopMeasurement called from an event handler during LetMessagesRun clears SweepActive
        // and ends the loop.
        run.StopRequest = run.StopRequest || !k.SweepActive;
    } while (!done && !run.StopRequest);

    if (SweepHooks.SweepMarkers)
        SweepHooks.SweepMarkers(k.MeasCount);
    const bool wasComplete = run.Complete;
    run.Complete = run.Complete || done;
    if (TdrShown()) {
        if (SweepHooks.TdrSweepEnded)
            SweepHooks.TdrSweepEnded(run.Complete, run.Overrange);
    } else if (!done && wasComplete && !Persist) {
        // The old trace's next segment goes too, so old and new do not join.
        const int32_t next = run.P + 1;
        if (next > 0 && next < k.N)
            EraseOldSegments(run, next);
    }
    return done;
}

// Each early exit clears the status panels. When TdrPrepare returns 78 the run is abandoned before
// the frequencies are sent. Without any shown trace or a scalar power meter, the measurement is
// refused.
void RunSweeps(TStartAcquisition start, TNextPoint next) {
    TRunScope scope;
    TKuf& k = *KufObj;
    const bool speActive = k.Spe && k.Spe->Active;
    const bool sumLabel = SweepHooks.PowerSumLabel && SweepHooks.PowerSumLabel(speActive);
    Bold(true);
    Panel1("WAIT");
    Panel2("Preparing for measurement...");

    if (TdrShown() && SweepHooks.TdrPrepare && SweepHooks.TdrPrepare() == 78) {
        Call(SweepHooks.TdrResetDisplay);
        StopMeasurement();
        Bold(false);
        Panel1("");
        Panel2("");
        return;
    }
    if (TdrShown())
        Call(SweepHooks.TdrProgressShow);
    PrepareSweepStart();
    const bool canShow = SweepHooks.AnyTraceShown && SweepHooks.AnyTraceShown();
    if (!canShow && !ScalarPowerMeter(k)) {
        ShowMeasImpossible();
        Bold(false);
        Panel1("");
        Panel2("");
        return;
    }

    // Both flags are set before start, so a failing start can be ended by StopMeasurement.
    k.SweepActive = true;
    k.Running = true;
    std::string failText;
    if (!start || !start(failText)) {
        StopMeasurement();
        Bold(false);
        Panel1("");
        Panel2("");
        ShowMessage(failText);
        k.Running = false;
        return;
    }

    Controls(true);
    Call(SweepHooks.PrepareRun);
    RunFailure.clear();
    std::string finalText = "Sweep completed";
    Panel1("");
    Panel2(OneShot ? "ONE SHOT..." : "SWEEPING...");
    StartRun();
    TSweepRun run;
    run.Next = next;
    const bool recording = SaveAllSweeps && AllSweeps;
    // Frequencies are stored once per run, with the first recorded sweep.
    bool freDue = recording;
    if (recording)
        AllSweeps->Clear();

    do {
        Call(SweepHooks.RepaintGraph);
        // Every sweep starts at point 0 with no valid points.
        run.P = 0;
        k.MeasCount = 0;
        run.PrevColumn = Column(0);
        if (SweepHooks.TdrProgress && TdrShown())
            SweepHooks.TdrProgress(0);
        OneSweep(run);
        Call(SweepHooks.ResonatorSweep);
        if (run.Complete && speActive && sumLabel)
            UpdateSpePowerSum();
        ++run.Sweep;
        if (TdrShown())
            Call(SweepHooks.TdrCompute);
        if (recording && run.Complete)
            RecordSweep(freDue);
    } while (!OneShot && !run.StopRequest && k.SweepActive);

    // A dead link clears the flags directly, because StopMeasurement would talk to the absent
    // server.
    if (run.LinkDead) {
        // Nobody answers: ending the run asks the server nothing more.
        RunFailure = "Communication via COM port fail";
        k.Running = false;
        k.SweepActive = false;
        Controls(false);
        Call(SweepHooks.TdrProgressHide);
    } else if (OneShot) {
        StopMeasurement();
    }
    // Fewer than N valid points means the last sweep did not finish.
    if (k.MeasCount < k.N)
        finalText = "Sweep aborted";
    Bold(false);
    Panel1(LastTempText);
    Panel2(finalText);
    if (!TdrShown()) {
        if (SweepHooks.RunEndDisplay)
            SweepHooks.RunEndDisplay(k.MeasCount);
    } else {
        Call(SweepHooks.TdrRunEnded);
    }
    if (recording && AllSweeps->Count() > 0) {
        AllSweeps->Save(AllSweepsPath);
        RunItem(0);
    }
    if (!RunFailure.empty())
        MessageDlg(RunFailure, TMsgDlgType::Error, mbOK);
}

// Stops a running or active sweep. Otherwise, if something can be measured, it clears the port,
// sends a stop, waits for its acknowledgement and enters SweepLoop. The early return skips the
// final check below.
void RunStop() {
    TRunScope scope;
    TKuf& k = *KufObj;
    if (k.Running) {
        StopMeasurement();
        return;
    }
    if (k.SweepActive)
        StopMeasurement();
    else if ((SweepHooks.AnyTraceShown && SweepHooks.AnyTraceShown()) || ScalarPowerMeter(k)) {
        if (Rs232Obj)
            Rs232Obj->Purge();
        SendControl(Cmd::SweepStop);
        if (Rs232Obj)
            Rs232Obj->DrainInput(10);
        AckOk(Cmd::SweepStop, 2000);
        SweepLoop();
    } else {
        ShowMeasImpossible();
        Controls(false);
    }
    // A protection flag ended the run while it was still marked active:
    // stopping sends the pending reset and releases the interlock.
    if (k.SweepActive && (k.GenOverPower || k.SpeOverPower))
        StopMeasurement();
}

// A press while Running aborts zeroing in progress and returns false. True means the caller should
// measure the offset and then call PowerMeterZeroed.
bool BeginPowerMeterZeroing() {
    TKuf& k = *KufObj;
    if (k.Running) {
        k.Running = false;
        return false;
    }
    if (!IsActive(k.Skalar.get())) {
        ShowMessage("Scalar network analyzer device not selected - procedure aborted");
        return false;
    }
    if (!AskYesNo("POWER METER ZEROING:\r\n\r\nDisconnect detector.\r\nContinue")) {
        if (!k.Skalar->Zeroed)
            MessageDlg("Power meter is not zeroed", TMsgDlgType::Warning, mbOK);
        return false;
    }
    if (SweepHooks.ZeroButton)
        SweepHooks.ZeroButton("&Abort");
    k.Running = true;
    if (MauxHooks.StatusText)
        MauxHooks.StatusText("MEASURING OFFSET...");
    return true;
}

// Needs KufObj->Skalar, which BeginPowerMeterZeroing checked for being active.
void PowerMeterZeroed() {
    TKuf& k = *KufObj;
    k.Running = false;
    k.Skalar->Zeroed = true;
    if (SweepHooks.ZeroButton)
        SweepHooks.ZeroButton("&Zero");
    ShowTimedMessage("Completed", 1000);
}
