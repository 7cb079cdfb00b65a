/*
 * Decides the X-axis kind of a frequency-domain display, fills its X values, and implements
 * Autoscale. Autoscale reads the data-valid flag, the shown traces and the redraw through
 * AutoscaleHooks; InstallDisplayIntoScaling wires these to the display module along with the
 * smoothing hooks. TraceValueRange merges the extremes of every shown trace. AutoscaleTraces then
 * picks a Y range, a Smith or Oven zoom level, or the time-domain extremes by display type, and
 * ends with a full redraw in mode 4.
 */
#include "ui/TauxD.h"

#include "calib/TauxD.h"
#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/NewRut.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "ui/Displ.h"
#include "ui/InpD.h"
#include "ui/TmerD.h"

#include <algorithm>
#include <cmath>
#include <vector>

TAutoscaleHooks AutoscaleHooks;

namespace {

constexpr int32_t ErrNoPermittedX = 61;

// An uninstalled TraceShown hook makes every trace count as hidden.
bool Shown(int trace) {
    return AutoscaleHooks.TraceShown && AutoscaleHooks.TraceShown(trace);
}

template <class Module> bool Active(const Module* m) {
    return m && m->Active;
}

// Gives the measured point count capped at MaxPtsCount, so the buffers are never read past their
// size, and 0 without a measurement system.
int32_t MeasuredCount() {
    return KufObj ? std::min<int32_t>(KufObj->MeasCount, MaxPtsCount) : 0;
}

// Widens [lo, hi] by the extremes of v[0..n-1]; the first range sets both.
void Widen(std::span<const Extended> v, int32_t n, bool& any, Extended& lo, Extended& hi) {
    Extended mn, mx;
    int32_t imn, imx;
    MinMaxOfVector(v, n, mn, mx, imn, imx);
    // The any flag lets the first trace replace the placeholder lo and hi instead of merging with
    // them. For example, traces spanning [-3, 2] and then [0, 5] give [-3, 5].
    if (!any) {
        lo = mn;
        hi = mx;
        any = true;
        return;
    }
    lo = std::min(lo, mn);
    hi = std::max(hi, mx);
}

// A null buffer gives an empty span. Otherwise the span covers MaxTdr2Count values, of which Widen
// reads only the first n.
std::span<const Extended> Buffer(const Extended* p) {
    return {p, static_cast<std::size_t>(p ? MaxTdr2Count : 0)};
}

// The highest zoom level (5 down to 1) whose chart still holds radius r.
uint8_t ZoomFor(const TDispl& d, Extended r) {
    // Tries the largest zoom level first. For example, if levels 5 and 4 have radii 0.5 and 1.2
    // and r is 0.9, level 4 is chosen. When no chart holds r, level 1 is returned.
    for (int k = 5; k >= 1; --k)
        if (d.Zoom[k - 1].R >= r)
            return static_cast<uint8_t>(k);
    return 1;
}

} // namespace

void InstallDisplayIntoScaling() {
    SmoothHooks.DataValid = [] { return DataValid; };
    SmoothHooks.RedrawConverted = [] {
        RedrawTraces(true);
        ConvertForDisplay();
    };
    AutoscaleHooks.DataValid = [] { return DataValid; };
    AutoscaleHooks.TraceShown = [](int t) { return t >= 1 && t <= TraceCount && ActiveTraces[t]; };
    AutoscaleHooks.RedrawAll = [](int mode) { RedrawAll(mode); };
}

uint8_t CheckXAxis(uint8_t t) {
    TDispl& d = *DisplObj;
    // With no permitted X axis, the error is recorded and the time kind is returned, leaving the
    // display's X axis untouched.
    if (d.PermittedX == 0) {
        d.SetError(ErrNoPermittedX);
        return XkTime;
    }
    uint8_t kind = XkFreq;
    if (InTypeSet(RoundDisplayTypes, t))
        kind = XkPolar;
    else if (KufObj && KufObj->Plan().Fdistri == FdSingle)
        kind = XkPoints;
    else if (KufObj && KufObj->Plan().Fdistri == FdChannels)
        kind = XkChannel;
    // Only the frequency axis may stay logarithmic; every other kind forces a linear X axis.
    if (kind != XkFreq)
        d.CurX().Blin = true;
    return kind;
}

void FillXAxisValues() {
    TDispl& d = *DisplObj;
    if (!KufObj)
        return;
    const int32_t n = std::min<int32_t>(KufObj->N, MaxPtsCount);
    // An out-of-range type index falls back to type 0's X kind.
    const uint8_t kind = d.Types[d.Typ < DisplTypeCount ? d.Typ : 0].TypX;
    switch (kind) {
    case XkPoints:
        for (int32_t i = 0; i < n; ++i)
            d.XValues[i] = i;
        break;
    case XkPolar:
    case XkFreq:
        for (int32_t i = 0; i < n; ++i)
            d.XValues[i] = FreToHz(KufObj->Fr[i]);
        break;
    case XkChannel:
        for (int32_t i = 0; i < n; ++i)
            d.XValues[i] = d.Kanaly.ChannelAtPoint(i, n);
        break;
    default:
        // The time-domain kinds leave XValues and Nx as they are.
        return;
    }
    d.Nx = n;
}

bool TraceValueRange(Extended& minimum, Extended& maximum) {
    const int32_t n = MeasuredCount();
    if (n < 1 || !KufObj)
        return false;
    const TDispl& d = *DisplObj;
    bool any = false;
    Extended lo = 0, hi = 0;
    if (Active(KufObj->Refl.get()) && Shown(1)) {
        // On Volts displays each of the four detector traces has its own buffer. Other types read
        // trace 1 from YValues.
        if (d.Typ == DtVolts || d.Typ == DtLogVolts) {
            const Extended* det[4] = {ShownDet1, ShownDet2, ShownDet3, ShownDet4};
            for (int t = 1; t <= 4; ++t)
                if (Shown(t) && det[t - 1])
                    Widen(Buffer(det[t - 1]), n, any, lo, hi);
        } else {
            Widen(d.YValues, n, any, lo, hi);
        }
    }
    if (Active(KufObj->Skalar.get()) && Shown(5) && ShownSca)
        Widen(Buffer(ShownSca), n, any, lo, hi);
    if (Active(KufObj->Spe.get()) && Shown(6) && ShownSpe)
        Widen(Buffer(ShownSpe), n, any, lo, hi);
    if (!any)
        return false;
    minimum = lo;
    maximum = hi;
    return true;
}

void AutoscaleTraces() {
    if (!(AutoscaleHooks.DataValid && AutoscaleHooks.DataValid())) {
        MessageDlg("No measured data to autoscale:\r\nMeasure or load results first",
                   TMsgDlgType::Error, mbOK);
        return;
    }
    TDispl& d = *DisplObj;
    const int32_t n = MeasuredCount();
    // The time-domain display sizes both axes from the hook's X values and from YValues, using the
    // shorter of the two lengths.
    if (d.IsTdrDisplay()) {
        const std::span<const Extended> x =
            AutoscaleHooks.TdrXValues ? AutoscaleHooks.TdrXValues() : std::span<const Extended>{};
        const int32_t count =
            static_cast<int32_t>(std::min<std::size_t>(x.size(), d.YValues.size()));
        if (count < 1)
            return;
        int32_t i0, i1;
        MinMaxOfVector(x, count, d.XMin, d.XMax, i0, i1);
        MinMaxOfVector(d.YValues, count, d.YMin, d.YMax, i0, i1);
        d.SetUserScale(d.YMin, d.YMax);
    } else if (d.Typ == DtPolar) {
        if (n < 1)
            return;
        int32_t i0, i1;
        MinMaxOfVector(d.YValues, n, d.YMin, d.YMax, i0, i1);
        d.SetUserScale(d.YMin, d.YMax);
    } else if (d.Typ == DtZSmith || d.Typ == DtYSmith || d.Typ == DtOven) {
        if (n < 1 || !MeasRfl)
            return;
        // Points whose reflection could not be computed are not drawn, so
        // they do not size the chart either.
        std::vector<Extended> mag2;
        mag2.reserve(static_cast<std::size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            if (!IsInvalidPoint(MeasRfl[i]))
                mag2.push_back(ComplexAbs2(MeasRfl[i]));
        if (mag2.empty())
            return;
        // The Smith and Oven charts scale by zoom level, chosen from the largest reflection
        // magnitude among valid points. For example, a largest squared magnitude of 0.81 gives
        // radius 0.9.
        const uint8_t level = ZoomFor(d, std::sqrt(*std::max_element(mag2.begin(), mag2.end())));
        (d.Typ == DtZSmith ? d.iZsmith : d.Typ == DtYSmith ? d.iYsmith : d.iOven) = level;
        // Clearing UseDflt makes a later mode-3 preparation keep this as the user scale rather
        // than the default.
        d.CurY().UseDflt = false;
    } else {
        Extended lo, hi;
        if (!TraceValueRange(lo, hi))
            return;
        d.YMin = lo;
        d.YMax = hi;
        d.SetUserScale(lo, hi);
    }
    // RedrawAll passes mode 4 to PrepareDisplay. There Scale fits the polar chart with
    // ScaleRoundChart instead of a square scale, and neither the default nor the user scale is
    // loaded.
    if (AutoscaleHooks.RedrawAll)
        AutoscaleHooks.RedrawAll(4);
}
