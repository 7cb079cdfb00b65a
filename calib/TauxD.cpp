/*
 * Smooths the traces of the last sweep, estimates group delay and a quadratic term at single
 * points, and switches the display into time-domain mode or loads time-domain data. Window and
 * program state are reached through SmoothHooks and TdrModeHooks, and each call is skipped while
 * its hook is unset. SmoothData is the user command, with its message and redraw; SmoothMeasured
 * does the work on the trace of each active module.
 */
#include "calib/TauxD.h"

#include "calib/Tdr.h"
#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/NewRut.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "ui/Displ.h"
#include "ui/InpD.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

uint16_t SmooWin = SmooWinDefault;
TSmoothHooks SmoothHooks;

namespace {

// Number of points of the last sweep, limited to the table.
int32_t LastSweepCount() {
    if (!KufObj)
        return 0;
    return std::min<int32_t>(KufObj->MeasCount, MaxPtsCount);
}

bool InTable(int32_t i) {
    return KufObj && i >= 0 && i < KufObj->N && i < MaxPtsCount;
}

Extended HzAt(int32_t i) {
    return FreToHz(KufObj->Fr[static_cast<std::size_t>(i)]);
}

} // namespace

bool SmoothDataValid() {
    return SmoothHooks.DataValid && SmoothHooks.DataValid();
}

void SmoothData() {
    if (!SmoothDataValid()) {
        ShowMessage("No data");
        return;
    }
    SmoothMeasured();
    if (SmoothHooks.RedrawConverted)
        SmoothHooks.RedrawConverted();
}

void SmoothMeasured() {
    if (!KufObj || !SmoothDataValid())
        return;
    const int32_t n = LastSweepCount();
    const TKuf& k = *KufObj;
    // Reflection is smoothed as complex values with the SmooWin window; scalar and spectrum levels
    // go through SmoothDbTrace.
    if (k.Refl && k.Refl->Active && MeasRfl)
        SmoothComplexVector(std::span<complex>(MeasRfl, MaxPtsCount), n, SmooWin);
    if (k.Skalar && k.Skalar->Active && MeasSca)
        SmoothDbTrace(std::span<Extended>(MeasSca, MaxTdr2Count), n);
    if (k.Spe && k.Spe->Active && MeasSpe)
        SmoothDbTrace(std::span<Extended>(MeasSpe, MaxTdr2Count), n);
}

void SmoothDbTrace(std::span<Extended> db, int32_t n) {
    if (!SmoothDataValid())
        return;
    const std::size_t count = static_cast<std::size_t>(
        std::clamp<int64_t>(n, 0, std::min<int64_t>(db.size(), SmoothMaxCount)));
    if (count == 0)
        return;
    std::vector<Extended> v(count);
    // Levels are turned into amplitudes at 20 dB per decade before smoothing, so -20 dB becomes
    // 0.1. On the way back, amplitudes at or below 1e-8 become -160 dB, which is the level of 1e-8
    // itself, so the floor joins without a step.
    for (std::size_t i = 0; i < count; ++i)
        v[i] = Power10(db[i] / 20);
    SmoothComplexVector(v, static_cast<int32_t>(count), SmooWin);
    for (std::size_t i = 0; i < count; ++i)
        db[i] = v[i] <= 1e-8L ? -160 : 20 * std::log10(v[i]);
}

Extended GroupDelayAt(int32_t i) {
    if (i < 1 || !InTable(i) || !MeasRfl)
        return 0;
    // df is the previous frequency minus this one, so it is negative on a rising sweep. With
    // frequencies in Hz the result equals -dphi / (2 pi Δf) × 1e9, the delay in ns. Example: a
    // phase falling by 0.1 pi over 1 MHz gives 50.
    const Extended df = HzAt(i - 1) - HzAt(i);
    if (df == 0)
        return 0;
    constexpr Extended pi = std::numbers::pi_v<Extended>;
    Extended dphi = ComplexArg(MeasRfl[i]) - ComplexArg(MeasRfl[i - 1]);
    // The step is wrapped into -pi..pi, so a jump across ±pi counts as a small change: +350
    // degrees becomes -10.
    if (dphi < -pi)
        dphi += 2 * pi;
    else if (dphi > pi)
        dphi -= 2 * pi;
    return dphi / df / pi * 5e8L;
}

Extended QuadTermAt(int32_t i) {
    if (i < 2 || !InTable(i) || !MeasSca)
        return 0;
    // Frequencies are in MHz. By Cramer's rule num / d is the x² coefficient of the parabola
    // through the three points, so the result is its second derivative. Example: points at 1, 2
    // and 3 MHz with levels 1, 4 and 9 give num = d = 2 and a result of 2.
    const Extended x1 = HzAt(i - 2) / 1e6L, x2 = HzAt(i - 1) / 1e6L, x3 = HzAt(i) / 1e6L;
    const Extended y1 = MeasSca[i - 2], y2 = MeasSca[i - 1], y3 = MeasSca[i];
    const Extended q1 = x1 * x1, q2 = x2 * x2, q3 = x3 * x3;
    const Extended d = x2 * q3 - x3 * q2 - x1 * q3 + x3 * q1 + x1 * q2 - x2 * q1;
    // Two points at one frequency: no parabola through them.
    if (d == 0 || x1 == x2 || x2 == x3 || x1 == x3)
        return 0;
    const Extended num = x2 * y3 - x3 * y2 - x1 * y3 + x3 * y1 + x1 * y2 - x2 * y1;
    return 2 * num / d;
}

// --- Time-domain mode ---------------------------------------------------------------

TTdrModeHooks TdrModeHooks;
bool SkalarActiveBeforeTdr = false;

namespace {

template <typename F, typename... A> void CallHook(const F& f, A... a) {
    if (f)
        f(a...);
}

} // namespace

void LoadTdrData(bool fromFile) {
    if (!TdrObj)
        return;
    bool cancelled = false;
    // A cancelled file choice is silent; only a real failure reports an error.
    if (TdrObj->Reload(fromFile, false, cancelled)) {
        // Data that brought its own file information clears the graph once, and the flag is then
        // reset.
        if (TdrObj->UseFileInfo) {
            CallHook(TdrModeHooks.ClearGraph);
            TdrObj->UseFileInfo = false;
        }
        CallHook(TdrModeHooks.FinishTdr, true);
        CallHook(TdrModeHooks.RedrawResult);
    } else if (!cancelled) {
        ShowMessage("Error in TDR file");
    }
}

void EnterTdrMode() {
    if (!DisplObj || !TdrObj || DisplObj->IsTdrDisplay())
        return;
    // Both analyzers' active states are stored and then switched off. This step is skipped unless
    // the measurement system and both modules exist.
    if (KufObj && KufObj->Spe && KufObj->Skalar) {
        KufObj->Spe->ActiveBeforeTdr = KufObj->Spe->Active;
        SkalarActiveBeforeTdr = KufObj->Skalar->Active;
        KufObj->Spe->Active = false;
        KufObj->Skalar->Active = false;
    }
    CallHook(TdrModeHooks.HidePowerSum);
    CallHook(TdrModeHooks.StatusRefill);
    CallHook(TdrModeHooks.StoreFreqMarkers);
    // The time-domain type is clamped into the DtTrueTdr..DtVswrTdr range, and UpdateMode then
    // runs with the new display type already set.
    DisplObj->Typ = std::clamp<uint8_t>(TdrObj->TdrType, DtTrueTdr, DtVswrTdr);
    if (KufObj)
        KufObj->UpdateMode();
    TdrObj->ClampBand();
    CallHook(TdrModeHooks.TdrMenus);
    CallHook(TdrModeHooks.LoadTimeMarkers);
    TdrObj->Invalidate();
    CallHook(TdrModeHooks.RedrawAll, 3);
    CallHook(TdrModeHooks.StatusTdrPage);
}
