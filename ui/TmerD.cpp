/*
 * Turns measured points into screen pixels and draws the graph; the globals here hold the shown
 * point count, the data-valid flag, the frequency divisor, the Y factor, the shown traces, pens
 * and marker indexes. PrepareDisplay must run before any conversion. It chooses the X kind, shown
 * traces, scale, units and YFactor, fills TraceScreenX and clears TraceScreenY.
 * ConvertPointForDisplay then fills one TraceScreenY column per point, during a sweep through
 * PointHooks. DrawTraces, RedrawMeasured and the sweep hooks draw those columns, breaking lines at
 * NoValueRow. Display-specific steps go through DisplayHooks.
 */
#include "ui/TmerD.h"

#include "calib/Tdr.h"
#include "ui/InpD.h"

#include "calib/TauxD.h"
#include "core/Cable1.h"
#include "core/FreLong.h"
#include "core/Fyzika.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/NewRut.h"
#include "core/NewStr.h"
#include "core/Spe_m.h"
#include "core/Sweeps.h"
#include "core/TmerD.h"
#include "ui/GrD.h"
#include "ui/InpD.h"
#include "ui/TauxD.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

// Counts the points already converted and drawn. SetShownPoints keeps DataValid equal to
// ShownPoints > 0.
int32_t ShownPoints = 0;
bool DataValid = false;
// Holds the frequency-axis divisor chosen by PrepareDisplay; it is 1 on the hertz axis.
int32_t FreqDivisor = 1;
// Holds the Y conversion from GetUnitY. DetectorValue and LevelValue multiply by it on linear
// types and add it as an offset on log types.
Extended YFactor = 1;
bool ChannelAxis = false;
bool XNotFrequency = false;
TActiveTrace ActiveTraces{};
// Indexed by trace number, so entry 0 is no trace. Trace 1 is the reflection, 2..4 the other
// detectors on Volts types, 5 the scalar analyzer and 6 the spectrum analyzer.
std::array<TColor, TraceCount + 1> PortColor = {clRed,   clRed,   clGreen, clBlue,
                                                clBlack, clBlack, clBlue};
std::array<int32_t, TraceCount + 1> PortWidth = {1, 1, 1, 1, 1, 1, 1};
// Holds the point index of markers 1..9, with -1 for no point; entry 0 is no marker.
std::array<int32_t, 10> MarkerIndex = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
TDisplayHooks DisplayHooks;
// While set, a run starts by clearing the plot to the grid and stored sweeps, as PrepareRun does.
bool ClearBeforeRun = true;

namespace {

// Marks a point without a value. Line drawing breaks there, and sweep segments touching it are
// skipped.
constexpr int32_t NoValueRow = -1000;
// X of a frequency count on the frequency axis: count / FreqDivisor, where
// the hertz axis (one count is 10 Hz) multiplies by 10.
Extended FreqX = 1; // counts per X unit as a real

TDispl& D() {
    return *DisplObj;
}

// On the hertz axis FreqX is 0.1, so count 150 gives X = 1500 Hz. With a unit prefix, FreqX is
// that unit's divisor.
Extended CountToX(int32_t count) {
    return count / FreqX;
}

} // namespace

void SetShownPoints(int32_t n) {
    ShownPoints = n;
    DataValid = n > 0;
}

// --- Pure conversions ------------------------------------------------------

complex SaneReflection(complex g) {
    // NaN and magnitudes above 1e15 become +1e15, negative overflow included, so later magnitudes
    // and pixels stay finite.
    const auto sane = [](Extended v) { return std::isnan(v) || std::fabs(v) > 1e15L ? 1e15L : v; };
    return {sane(g.re), sane(g.im)};
}

bool ReflectionValue(int t, complex g, Extended groupDelay, TPointValue& out) {
    g = SaneReflection(g);
    // out is reset first, so HasX stays false for rectangular types and an unknown type returns an
    // empty value.
    out = TPointValue{};
    switch (t) {
    case DtOven:
        // The Oven chart plots the point a quarter turn round, at X = Im and Y = -Re, with VSWR as
        // the value.
        out.Value = ReflToVswr(ComplexAbs(g));
        out.X = g.im, out.Y = -g.re, out.HasX = true;
        return true;
    case DtPolar:
    case DtZSmith:
    case DtYSmith:
    case DtLogPolar:
    case DtSwrPolar:
        out.Value = ComplexAbs(g);
        out.X = g.re, out.Y = g.im, out.HasX = true;
        return true;
    case DtMag:
        out.Value = ComplexAbs(g);
        break;
    case DtLogMag:
        out.Value = PowerRatioToDb(ComplexAbs2(g));
        break;
    case DtVswr:
        out.Value = ReflToVswr(ComplexAbs(g));
        break;
    case DtPhase:
        out.Value = ComplexArgDeg(g);
        break;
    case DtDelay:
        out.Value = groupDelay;
        break;
    default:
        return false;
    }
    // Rectangular types plot the value itself as Y.
    out.Y = out.Value;
    return true;
}

Extended DetectorValue(int t, Extended volts, Extended yFactor) {
    if (t == DtVolts)
        return volts * yFactor;
    // Log display: 10·log10 of the volts plus the yFactor offset, with -160 at or below 1e-16 V.
    // For example, 0.01 V with offset 0 gives -20.
    return (volts <= 1e-16L ? -160 : 10 * std::log10(volts)) + yFactor;
}

// s is a level in dB; the result is that level in the display type's unit, and false for types
// without a level form. For DtPower, s = 0 dBm gives 0.001, one milliwatt in watts, times yFactor.
bool LevelValue(int t, Extended s, Extended yFactor, Extended secondDeriv, Extended& value) {
    switch (t) {
    case DtMag:
        value = DbToVoltRatio(s);
        return true;
    case DtLogMag:
        value = s;
        return true;
    case DtVswr:
        value = ReflToVswr(DbToVoltRatio(s));
        return true;
    case DtPower:
        value = std::pow(10.0L, s / 10) * 0.001L * yFactor;
        return true;
    case DtLogPower:
        value = s + yFactor;
        return true;
    case DtVolts:
        value = DbmToVolt(s) * yFactor;
        return true;
    case DtLogVolts:
        value = s + K50 + yFactor;
        return true;
    case Dt2ndDeriv:
        value = secondDeriv;
        return true;
    default:
        return false;
    }
}

int32_t NearestPoint(const Extended* x, int32_t n, Extended pos) {
    // Needs x in ascending order. A NaN position, or one outside [x[0], x[n-1]], gives -1.
    if (n <= 0 || std::isnan(pos) || pos < x[0] || pos > x[n - 1])
        return -1;
    int32_t i = 0;
    // Finds the first x above pos, then steps back when the previous point is strictly nearer.
    // With x = {0, 10, 20}, pos 4 gives 0 and pos 5 gives 1, so a tie goes to the upper point.
    while (i < n - 1 && !(x[i] > pos))
        ++i;
    if (i > 0 && pos - x[i - 1] < x[i] - pos)
        --i;
    return i;
}

// Takes the least-squares slope of the unwrapped reflection phase against u = -4π/λ, times 1000. A
// phase of u·d gives d in λ's length unit times 1000. With fewer than two points the result is 0
// and the call reports success.
bool PlaneExtensionOf(const complex* g, const Extended* lambda, int32_t n, Extended& value) {
    value = 0;
    if (n < 2)
        return true;
    std::vector<Extended> phi(n);
    for (int32_t i = 0; i < n; ++i)
        phi[i] = ComplexArg(g[i]);
    UnwrapPhase(phi, n);
    Extended su = 0, sp = 0, sup = 0, suu = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Extended u = -4 * std::numbers::pi_v<Extended> / lambda[i];
        su += u, sp += phi[i], sup += u * phi[i], suu += u * u;
    }
    // den = n·Σu² − (Σu)², which is zero when every u is equal.
    const Extended den = n * suu - su * su;
    // One frequency (or none that a wavelength exists for): no slope.
    if (!(std::fabs(den) > 1e-12L * n * suu) || !std::isfinite(den))
        return false;
    // The regression slope is (nΣup − ΣuΣp)/den; a non-finite slope reports failure.
    value = (n * sup - su * sp) / den * 1000;
    return std::isfinite(value);
}

// Inverse of RefLevelToDisplay: turns the top of the Y range into a reference level in dBm. For
// example, DtPower with top 0.001 and yFactor 1 gives -30 + 30 = 0 dBm. A non-positive power or a
// type without a level form gives the analyzer's maximum.
Extended TopToRefLevel(int t, Extended top, Extended yFactor) {
    switch (t) {
    case DtMag:
        return VoltToDbm(top);
    case DtLogMag:
        return top;
    case DtPower: {
        const Extended p = top / yFactor;
        return p > 0 ? 10 * std::log10(p) + 30 : TSpe::MaxRefLevel();
    }
    case DtLogPower:
        return top - yFactor;
    case DtVolts:
        return VoltToDbm(top / yFactor);
    case DtLogVolts:
        return top - K50 - yFactor;
    default:
        return TSpe::MaxRefLevel();
    }
}

// Puts a level in dBm on the display's Y scale. For example, DtPower turns 0 dBm into 0.001 times
// yFactor. Other types return winYMax, placing the mark at the top.
Extended RefLevelToDisplay(int t, Extended x, Extended yFactor, Extended winYMax) {
    switch (t) {
    case DtMag:
        return DbmToVolt(x);
    case DtLogMag:
        return x;
    case DtPower:
        return std::pow(10.0L, (x - 30) / 10) * yFactor;
    case DtLogPower:
        return x + yFactor;
    case DtVolts:
        return DbmToVolt(x) * yFactor;
    case DtLogVolts:
        return x + K50 + yFactor;
    default:
        return winYMax;
    }
}

// --- Conversion of points --------------------------------------------------

void ConvertXToPixels(const int32_t* freqs, int32_t count, bool linear, int32_t* out,
                      int32_t divisor) {
    (void)divisor; // FreqX carries the divisor, the hertz axis included
    if (!DisplObj || !out)
        return;
    // A TDR display has its own X conversion hook, which replaces the whole loop.
    if (D().IsTdrDisplay()) {
        Call(DisplayHooks.TdrConvertX);
        return;
    }
    // count is clamped to the pixel array's size, and out must hold that many entries.
    count = std::clamp(count, 0, TraceScreenXCount);
    const uint8_t kind = D().Types[D().Typ].TypX;
    for (int32_t i = 0; i < count; ++i) {
        if (kind == XkChannel) {
            out[i] = XToPixel(i < D().Nx ? D().XValues[i] : 0);
        } else if (kind == XkFreq && freqs) {
            const Extended x = CountToX(freqs[i]);
            // On a log axis, non-positive frequencies have no logarithm and get pixel -1.
            out[i] = linear ? XToPixel(x) : x > 0 ? XToPixel(std::log10(x)) : -1;
        } else {
            // The point-index kind and the remaining kinds use the point index itself as X.
            out[i] = XToPixel(i);
        }
    }
}

void ClearTracePixels() {
    if (!TraceScreenY)
        return;
    for (int t = 0; t < TraceCount; ++t)
        TraceScreenY[t].fill(-1);
}

namespace {

bool Selected(const TDev* d, bool active) {
    return d && d->Present && active;
}

int32_t Row(Extended y) {
    return YToPixel(y);
}

} // namespace

void ConvertPointForDisplay(int32_t i) {
    // i must lie in 0..MaxPtsCount-1. Without the display, the system or the pixel rows, the point
    // is left unconverted.
    if (!DisplObj || !KufObj || !TraceScreenY || i < 0 || i >= MaxPtsCount)
        return;
    TKuf& k = *KufObj;
    TDispl& d = D();
    const int t = d.Typ;
    if (k.Refl && Selected(k.Refl.get(), k.Refl->Active)) {
        // A reflection function that is selected but not shown fills all four detector rows with
        // NoValueRow.
        if (!k.Refl->ShownNow) {
            for (int c = 0; c < 4; ++c)
                TraceScreenY[c][i] = NoValueRow;
        } else if (t == DtVolts || t == DtLogVolts) {
            Extended* shown[4] = {ShownDet1, ShownDet2, ShownDet3, ShownDet4};
            for (int c = 1; c <= 4; ++c) {
                // Raw counts become volts through CountsPerVolt. Each existing shown buffer keeps
                // the display value, which TraceValueRange reads.
                const Extended v = DetectorValue(t, k.Refl->RawAt(c, i) / CountsPerVolt, YFactor);
                if (shown[c - 1])
                    shown[c - 1][i] = v;
                TraceScreenY[c - 1][i] = Row(v);
            }
        } else {
            TPointValue pv;
            const Extended delay = t == DtDelay ? GroupDelayAt(i) : 0;
            // Only row 0 is set here, and a type that ReflectionValue cannot convert leaves the
            // row as it was.
            if (MeasRfl && ReflectionValue(t, MeasRfl[i], delay, pv)) {
                d.YValues[i] = pv.Value;
                // Round-chart types place the point by its own X, overwriting the column
                // PrepareDisplay filled.
                if (pv.HasX && TraceScreenX)
                    TraceScreenX[i] = XToPixel(pv.X);
                TraceScreenY[0][i] = Row(pv.Y);
            }
        }
    }
    const auto level = [&](bool selected, bool shown, Extended s, Extended* store, int trace,
                           bool deriv) {
        if (!selected)
            return;
        // A selected function's row is set to NoValueRow first, so a point it cannot convert
        // leaves a gap instead of an old value.
        TraceScreenY[trace - 1][i] = NoValueRow;
        Extended v = 0;
        // Only the scalar call (deriv true) has a second-derivative form, so the spectrum trace is
        // blank on Dt2ndDeriv.
        if (!shown || (!deriv && t == Dt2ndDeriv))
            return;
        if (!LevelValue(t, s, YFactor, deriv && t == Dt2ndDeriv ? QuadTermAt(i) : 0, v))
            return;
        if (store)
            store[i] = v;
        TraceScreenY[trace - 1][i] = Row(v);
    };
    // Trace 5 is the scalar analyzer and trace 6 the spectrum analyzer; a missing measurement
    // buffer reads as level 0.
    if (k.Skalar)
        level(Selected(k.Skalar.get(), k.Skalar->Active), k.Skalar->ShownNow,
              MeasSca ? MeasSca[i] : 0, ShownSca, 5, true);
    if (k.Spe)
        level(Selected(k.Spe.get(), k.Spe->Active), k.Spe->ShownNow, MeasSpe ? MeasSpe[i] : 0,
              ShownSpe, 6, false);
}

void ConvertAllPoints() {
    if (!KufObj)
        return;
    // Converts points 0..N-1; ConvertPointForDisplay drops indexes from MaxPtsCount up. The stored
    // sweeps are converted afterwards.
    for (int32_t i = 0; i < KufObj->N; ++i)
        ConvertPointForDisplay(i);
    Call(DisplayHooks.ConvertStoredSweeps);
}

// --- Drawing ---------------------------------------------------------------

namespace {

// A trace as polylines between its points without a value.
void DrawTraceLines(int32_t n) {
    if (!GraphCanvas || !TraceScreenX || !TraceScreenY)
        return;
    n = std::clamp(n, 0, TraceScreenXCount);
    for (int t = 1; t <= TraceCount; ++t) {
        if (!ActiveTraces[t])
            continue;
        // Pen colour and width come from PortColor and PortWidth by trace number.
        TracePenColor = PortColor[t];
        TracePenWidth = PortWidth[t];
        const int32_t* ys = TraceScreenY[t - 1].data();
        int32_t start = 0;
        // Splits each trace at NoValueRow rows. For example, rows {5, 6, NoValueRow, 7, 8} give
        // two polylines of two points each.
        while (start < n) {
            while (start < n && ys[start] == NoValueRow)
                ++start;
            int32_t end = start;
            while (end < n && ys[end] != NoValueRow)
                ++end;
            if (end > start)
                DrawPolyline(TraceScreenX + start, ys + start, end - start);
            start = end;
        }
    }
}

void PlaceMarkers() {
    for (int m = 1; m <= 9; ++m)
        PlaceMarker(m);
}

} // namespace

void DrawTraces(int32_t n) {
    DrawTraceLines(n);
    // Markers are placed after the lines, at the new points' pixels.
    PlaceMarkers();
    Call(DisplayHooks.GraphChanged);
}

void XorDrawTraces() {
    if (!DataValid || !GraphCanvas)
        return;
    // In NotXor mode, drawing the same lines twice restores the image, so drawing the traces again
    // erases them.
    GraphCanvas->PenMode = pmNotXor;
    DrawTraceLines(ShownPoints);
    GraphCanvas->PenMode = pmCopy;
    Call(DisplayHooks.GraphChanged);
}

// Stored sweeps are drawn first, beneath the measured traces. With valid data the old markers are
// erased and their positions cleared before the lines are drawn.
void RedrawMeasured(bool withMarkers) {
    if (GraphCanvas)
        GraphCanvas->PenMode = pmCopy;
    Call(DisplayHooks.DrawStoredSweeps);
    if (DataValid) {
        Call(DisplayHooks.EraseMarkers);
        Call(DisplayHooks.ClearMarkerPositions);
        DrawTraceLines(ShownPoints);
        // The markers were found again on the new points: drawn there and
        // read in the display now shown.
        if (withMarkers)
            for (int m = 1; m <= 9; ++m)
                RedrawMarker(m);
    }
    Call(DisplayHooks.GraphChanged);
}

void PlaceMarker(int n) {
    // Only markers 1..9 are handled, and only when MarkerAllowed is installed and allows n.
    if (n < 1 || n > 9 || !DisplayHooks.MarkerAllowed || !DisplayHooks.MarkerAllowed(n))
        return;
    const int32_t i = MarkerIndex[n];
    if (i < 0 || i >= TraceScreenXCount || !TraceScreenX || !TraceScreenY)
        return;
    // The trace is the hook's choice clamped to 1..6, or trace 1 without the hook. The marker
    // moves to that trace's pixel at its point.
    const int t = DisplayHooks.MarkerTrace ? std::clamp(DisplayHooks.MarkerTrace(n), 1, 6) : 1;
    SelectArea(1);
    Call(DisplayHooks.MoveMarker, n, TraceScreenX[i], TraceScreenY[t - 1][i]);
}

void RefreshMarkerReadout(int n) {
    if (n < 1 || n > 9 || !DisplayHooks.MarkerAllowed || !DisplayHooks.MarkerAllowed(n))
        return;
    if (MarkerIndex[n] >= 0)
        Call(DisplayHooks.MarkerReadout, n, MarkerIndex[n]);
}

void RedrawMarker(int n) {
    PlaceMarker(n);
    RefreshMarkerReadout(n);
}

void RelayoutScreen() {
    // The layout depends on whether the chart is round; the whole client area (area 0) is then
    // cleared to the background.
    ComputeLayout(DisplObj && D().IsRoundDisplay());
    SelectArea(0);
    if (GraphCanvas)
        GraphCanvas->BrushColor = BackgroundColor;
    ClearArea();
}

namespace {
void ClearClient() {
    SelectArea(0);
    if (GraphCanvas)
        GraphCanvas->BrushColor = BackgroundColor;
    ClearArea();
}
} // namespace

void BlankAndRedraw() {
    if (!DisplObj)
        return;
    ClearClient();
    D().DrawGrid();
    D().DrawAxisLabels();
    Call(DisplayHooks.ClearMarkerPositions);
    DrawLegend();
    Call(DisplayHooks.GraphChanged);
}

void RedrawTraces(bool force) {
    // Without force, the plot is cleared only while ClearBeforeRun is set.
    if (!(force || ClearBeforeRun) || !DisplObj)
        return;
    // Only area 1 is cleared, so the legend and labels keep their drawing, and stored sweeps are
    // drawn again on the fresh grid.
    SelectArea(1);
    if (GraphCanvas)
        GraphCanvas->BrushColor = BackgroundColor;
    ClearArea();
    D().DrawGrid();
    Call(DisplayHooks.ClearMarkerPositions);
    Call(DisplayHooks.DrawStoredSweeps);
    Call(DisplayHooks.GraphChanged);
}

void ConvertForDisplay() {
    if (!DisplObj)
        return;
    // A TDR display with a valid result converts that result; otherwise every measured point is
    // converted. In both cases traces and markers are then redrawn.
    if (D().IsTdrDisplay() && DisplayHooks.TdrResultValid && DisplayHooks.TdrResultValid())
        Call(DisplayHooks.TdrConvertResult);
    else
        ConvertAllPoints();
    RedrawMeasured(true);
}

void RedrawAll(int mode) {
    // PrepareDisplay runs before conversion because it sets the scale, units, YFactor and columns
    // that the conversion reads.
    ClearClient();
    PrepareDisplay(mode);
    Call(DisplayHooks.RefSubtractionAvailability);
    // A TDR display whose result needs the transform recomputes it; other displays convert and
    // draw the stored points.
    if (DisplObj && D().IsTdrDisplay() && DisplayHooks.TdrNeedsTransform &&
        DisplayHooks.TdrNeedsTransform())
        Call(DisplayHooks.RecomputeTdr);
    else
        ConvertForDisplay();
}

void RepaintAll() {
    ClearClient();
    // Mode 3 keeps the current choice of default or user scale, as UseDflt says.
    PrepareDisplay(3);
    ConvertForDisplay();
    Call(DisplayHooks.EraseMarkers);
    Call(DisplayHooks.DrawMarkers);
}

void DrawLegend() {
    // The reference-level mark is updated even when the legend itself cannot be drawn.
    UpdateRefLevelMark();
    TCanvas* c = GraphCanvas;
    if (!c || !DisplObj)
        return;
    // The selected area and font colour are saved and restored, so callers keep drawing where they
    // were.
    const int16_t keep = CurrentArea;
    const TColor keepFont = c->FontColor;
    SelectArea(3);
    c->BrushColor = BackgroundColor;
    ClearArea();
    int line = 0;
    const TKuf* k = KufObj;
    if (k && k->Refl && k->Refl->ShownNow) {
        // Volts types label detectors 1..4 in their trace colours on one line; other types show a
        // single Refl entry.
        if (D().Typ == DtVolts || D().Typ == DtLogVolts) {
            int x = 0;
            for (int t = 1; t <= 4; ++t) {
                c->FontColor = PortColor[t];
                const std::string s(1, static_cast<char>('0' + t));
                c->TextOut(x, 0, s);
                x += c->TextWidth(s + " ");
            }
        } else {
            c->FontColor = PortColor[1];
            c->TextOut(0, 0, "Refl");
        }
        ++line;
    }
    if (k && k->Skalar && k->Skalar->ShownNow) {
        c->FontColor = PortColor[5];
        c->TextOut(0, line++ * TextHeight, "Sca");
    }
    if (k && k->Spe && k->Spe->ShownNow) {
        c->FontColor = PortColor[6];
        c->TextOut(0, line * TextHeight, "Spe");
    }
    c->FontColor = keepFont;
    SelectArea(keep);
}

void FindMarkerIndexes() {
    if (!DisplObj || !DisplayHooks.MarkerPosition)
        return;
    for (int n = 1; n <= 9; ++n) {
        Extended pos = 0;
        // Only markers whose position the hook reports are remapped, and the search covers at most
        // MaxTdr2Count X values.
        if (DisplayHooks.MarkerPosition(n, pos))
            MarkerIndex[n] = NearestPoint(D().XValues.data(), std::min(D().Nx, MaxTdr2Count), pos);
    }
}

bool FindPlaneExtension(Extended& value) {
    value = 0;
    // Without a system or reflection data, the extension is 0 and the call reports success.
    if (!KufObj || !MeasRfl)
        return true;
    return PlaneExtensionOf(MeasRfl, KufObj->Lambda.data(),
                            std::min<int32_t>(KufObj->N, MaxPtsCount), value);
}

namespace {

bool SpeShown() {
    return KufObj && KufObj->Spe && KufObj->Spe->Present && KufObj->Spe->Show;
}
// A switched-off analyzer draws no trace, so it has no reference level to mark.
bool SpeTraceShown() {
    return SpeShown() && KufObj->Spe->Active;
}
// Tests whether the analyzer lists display type t among its DisplayTypes.
bool TypeForSpe(int t) {
    return KufObj && KufObj->Spe && KufObj->Spe->DisplayTypes.test(t);
}

} // namespace

void ApplySpeSettings(bool send, bool retry, int tries) {
    if (!DisplObj || !KufObj || !KufObj->Spe || !KufObj->Spe->Present)
        return;
    TSpe& s = *KufObj->Spe;
    // GainCtrl 0 takes the reference level from the attenuation. GainCtrl 1 sets it, taken from
    // the chart top minus OfsetDB when AutoRefLvl is on. For example, a top of 0 dBm and an offset
    // of 10 dB give RefLevel -10.
    if (s.GainCtrl == 0) {
        s.RefLevelFromAtt();
    } else if (s.GainCtrl == 1) {
        if (s.AutoRefLvl) {
            // If the analyzer has no form for the current display type, the maximum reference
            // level is used instead.
            const Extended top = TypeForSpe(D().Typ) ? TopToRefLevel(D().Typ, D().WinYMax, YFactor)
                                                     : TSpe::MaxRefLevel();
            s.RefLevel = static_cast<float>(top - s.OfsetDB);
        }
        s.SetRefLevel();
    }
    if (send) {
        // Each round tries SendSpeSetup up to tries times, at least once. After a failed round,
        // the user is asked to retry only when retry is set.
        for (;;) {
            bool ok = false;
            for (int k = 0; k < std::max(tries, 1) && !ok; ++k)
                ok = SendSpeSetup(s.GetSuspend(), 11);
            if (ok || !retry || !AskYesNo("SPE setting fail - retry"))
                break;
        }
    } else {
        // Without sending, only the analyzer's status rows are refreshed.
        Call(DisplayHooks.SpeStatusRows);
    }
    UpdateRefLevelMark();
}

void UpdateRefLevelMark() {
    if (!DisplObj || !DisplayHooks.RefLevelMark)
        return;
    const int t = D().Typ;
    // No mark is drawn when the spectrum trace is hidden, the type has no level form, or the type
    // is VSWR; the hook is then told to hide it.
    if (!SpeTraceShown() || !TypeForSpe(t) || t == DtVswr) {
        DisplayHooks.RefLevelMark(false, 0, 0, 0, 0, clRed, false, "");
        return;
    }
    TSpe& s = *KufObj->Spe;
    s.RefLevelFromAtt();
    std::string unit;
    Extended conv = 0;
    D().GetUnitY(unit, conv);
    // The mark can be clicked only in manual reference mode, GainCtrl 1 without AutoRefLvl. It is
    // then drawn in colour 0xC000, otherwise in red.
    const bool clickable = s.GainCtrl == 1 && !s.AutoRefLvl;
    const Extended v = RefLevelToDisplay(t, s.RefLevel + s.OfsetDB, YFactor, D().WinYMax);
    std::string hint =
        "Ref=" + FloatToText3(RefLevelToDisplay(t, s.RefLevel, YFactor, D().WinYMax)) + unit +
        " Ofs=" + FloatToText3(s.OfsetDB) + "dB";
    if (clickable)
        hint += " Click to set";
    hint += "|SPE Ref Level = " + FloatToText3(s.RefLevel) +
            " dBm  (Offs = " + FloatToText3(s.OfsetDB) + " dB)";
    const int x = PlotRight + 3;
    int y, w, h;
    // Above the Y range the mark is a 5×7 box at the top, below it a 5×7 box at the bottom, and
    // otherwise a 7×5 box centred on the level's row.
    if (v > D().WinYMax)
        w = 5, h = 7, y = PlotTop;
    else if (v < D().WinYMin)
        w = 5, h = 7, y = PlotBottom - 7;
    else
        w = 7, h = 5, y = PlotTop + YToPixel(v) - 2;
    DisplayHooks.RefLevelMark(true, x, y, w, h, clickable ? 0xC000 : clRed, clickable, hint);
}

// --- Preparation -------------------------------------------------------------

namespace {

void DefaultShownTraces() {
    ActiveTraces.fill(false);
    if (!KufObj)
        return;
    TKuf& k = *KufObj;
    const int t = D().Typ;
    // A device's trace is shown when the device is present, active, has Show set and supports the
    // type; ShownNow records the result on the device.
    const auto shown = [t](TDev* dev, bool active) {
        const bool s = dev && dev->Present && active && dev->Show && dev->DisplayTypes.test(t);
        if (dev)
            dev->ShownNow = s;
        return s;
    };
    if (shown(k.Refl.get(), k.Refl && k.Refl->Active)) {
        ActiveTraces[1] = true;
        if (t == DtVolts || t == DtLogVolts)
            ActiveTraces[2] = ActiveTraces[3] = ActiveTraces[4] = true;
    }
    ActiveTraces[5] = shown(k.Skalar.get(), k.Skalar && k.Skalar->Active);
    ActiveTraces[6] = shown(k.Spe.get(), k.Spe && k.Spe->Active);
}

void Scale(TDispl& d, int mode) {
    switch (d.Typ) {
    case DtVswr:
        // VSWR is clamped to 1..10000 and kept at least one unit wide. For example, YMin 3 and
        // YMax 2 give 3..4.
        d.YMin = std::clamp(d.YMin, 1.0L, 10000.0L);
        d.YMax = std::clamp(d.YMax, 1.0L, 10000.0L);
        if (!(d.YMax > d.YMin))
            d.YMax = d.YMin + 1;
        d.ScaleRectChart();
        break;
    case DtPhase:
        // A range covering at least -150..150 uses the phase chart; narrower ranges use a
        // rectangular chart.
        if (d.YMin <= -150 && d.YMax >= 150)
            d.ScalePhaseChart();
        else
            d.ScaleRectChart();
        break;
    case DtPolar:
        if (mode == 4)
            d.ScaleRoundChart();
        else
            d.SetSquareScale(d.YMax);
        break;
    case DtZSmith:
    case DtYSmith:
        d.ScaleSmithChart();
        break;
    case DtOven:
        // The Oven chart's square scale is the radius of its zoom level, with the level clamped to
        // 1..5.
        d.SetSquareScale(d.Zoom[std::clamp<int>(d.iOven, 1, 5) - 1].R);
        break;
    case DtLogPolar:
        d.SetSquareScale(1);
        break;
    case DtSwrPolar:
        d.SetSquareScale(d.YMax);
        break;
    default:
        d.ScaleRectChart();
        break;
    }
}

} // namespace

void PrepareDisplay(int mode) {
    if (!DisplObj)
        return;
    TDispl& d = D();
    d.CheckTypes();
    const bool round = d.IsRoundDisplay(), tdr = d.IsTdrDisplay();
    uint8_t& kind = d.Types[d.Typ].TypX;
    // Stored sweeps are enabled only on the frequency axis or a round chart, judged from the kind
    // before CheckXAxis may change it.
    Call(DisplayHooks.StoredSweepsEnabled, kind == XkFreq || round);
    if (!tdr && KufObj) {
        // CheckXAxis writes the kind back into the type, so the X values below are filled for the
        // new kind.
        kind = CheckXAxis(d.Typ);
        FillXAxisValues();
    }
    ChannelAxis = kind == XkChannel;
    // An installed UpdateShownTraces replaces the default choice of shown traces.
    if (DisplayHooks.UpdateShownTraces)
        DisplayHooks.UpdateShownTraces();
    else
        DefaultShownTraces();

    // Mode 3 becomes 0 (default scale) or 1 (user scale) according to UseDflt; other modes such as
    // 4 keep the current scale values.
    if (mode == 3)
        mode = d.CurY().UseDflt ? 0 : 1;
    if (mode == 0)
        d.UseDefaultScale();
    else if (mode == 1)
        d.UseUserScale();

    std::string unitText = "Hz";
    FreqDivisor = 1;
    FreqX = 0.1L;
    const TFreAttr* plan = KufObj ? &KufObj->Plan() : nullptr;
    if (plan) {
        // The unit is chosen at one tenth of the way up the planned band; for example, 100..1100
        // counts gives 200. The 64-bit arithmetic and the clamp keep a wide band in range.
        const int64_t f = plan->Fstart + (static_cast<int64_t>(plan->Fstop) - plan->Fstart) / 10;
        char prefix = ' ';
        int32_t div = 1;
        FreUnitFor(static_cast<int32_t>(std::clamp<int64_t>(f, INT32_MIN, INT32_MAX)), div, prefix);
        // Without a prefix the axis stays in hertz, with FreqX 0.1 turning 10 Hz counts into Hz.
        if (prefix != ' ') {
            FreqDivisor = div;
            FreqX = div;
            unitText = std::string(1, prefix) + "Hz";
        }
    }
    d.XUnitHz = 1;
    std::string suffix, columnTitle = "MHz";
    const int32_t n = KufObj ? KufObj->N : 0;
    switch (kind) {
    case XkPoints:
        // The point axis runs 0..N-1, and for a single frequency the title names that frequency.
        d.XMin = 0, d.XMax = std::max(n - 1, 0);
        if (plan && plan->Fdistri == FdSingle)
            suffix = " at " + FreToText(plan->Fsing, true);
        columnTitle = "Point";
        break;
    case XkChannel:
        // The channel axis spans the first and last filled X values.
        if (d.Nx > 0)
            d.XMin = d.XValues[0], d.XMax = d.XValues[std::min(d.Nx, MaxTdr2Count) - 1];
        suffix = std::string(ChnBands[std::clamp<int>(d.Kanaly.GetBand(), 1, 3) - 1].Name) + " " +
                 ChnSubRngNames[d.Kanaly.GetSubRng() == 1 ? 0 : 1] + " ";
        break;
    case XkFreq:
        if (plan) {
            d.XMin = CountToX(plan->Fstart);
            d.XMax = CountToX(plan->Fstop);
        }
        // XUnitHz is the hertz per X unit: 10 Hz per count times FreqX counts. On the hertz axis
        // that is 10 × 0.1 = 1.
        d.XUnitHz = 10 * FreqX;
        suffix = " (" + unitText + ")";
        break;
    case XkTime:
    case XkAir:
    case XkLine:
        d.XMin = d.XAxes[kind].MinUser, d.XMax = d.XAxes[kind].MaxUser;
        columnTitle = TdrXKindMarkerTitles[kind];
        break;
    default:
        break;
    }
    // kind modulo XKindCount keeps the axis index in range.
    const TAxis& xa = d.XAxes[kind % XKindCount];
    if (suffix.empty() && !xa.UnitText.empty())
        suffix = " (" + xa.UnitText.str() + ")";
    // On the channel axis the band name comes before the label.
    std::string title = ChannelAxis ? suffix + xa.Label.str() : xa.Label.str() + suffix;
    if (kind == XkLine && CableObj)
        title += "     V=" + FloatToText3(CableObj->Data.V);
    static constexpr int levelTypes[] = {DtMag,   DtLogMag,   DtPower, DtLogPower,
                                         DtVolts, DtLogVolts, DtCounts};
    // For level types while the analyzer is shown, the caption of KufObj->Trk is appended to the
    // title.
    if (SpeShown() &&
        std::find(std::begin(levelTypes), std::end(levelTypes), d.Typ) != std::end(levelTypes))
        title += KufObj->Trk.Caption();
    d.XTitle = title;

    Extended conv = 1;
    // GetUnitY also gives the Y conversion kept as YFactor for the level and detector conversions.
    d.GetUnitY(unitText, conv);
    YFactor = conv;
    Call(DisplayHooks.MarkerXTitle, columnTitle);

    // Scale runs after the unit and YFactor are set, and the analyzer settings run after Scale,
    // because an automatic reference level reads the new WinYMax.
    Scale(d, mode);
    if (KufObj && KufObj->Spe && KufObj->Spe->Active)
        ApplySpeSettings(false, true, 3);

    XNotFrequency = round || ChannelAxis;
    // Round charts place points by their own X in ConvertPointForDisplay, so no columns are
    // computed for them here.
    if (!round) {
        if (tdr && DisplayHooks.TdrXAxisValid && !DisplayHooks.TdrXAxisValid())
            Call(DisplayHooks.TdrRebuildXAxis);
        if (KufObj)
            ConvertXToPixels(KufObj->Fr.data(), KufObj->N, d.CurX().Blin || kind != XkFreq,
                             TraceScreenX, FreqDivisor);
    }
    // A valid TDR result keeps its rows; otherwise every row is cleared until the points are
    // converted again.
    if (!(tdr && DisplayHooks.TdrResultValid && DisplayHooks.TdrResultValid()))
        ClearTracePixels();

    // Marker indexes are found again on the new X values before the marker positions are cleared
    // and the legend is drawn.
    FindMarkerIndexes();
    Call(DisplayHooks.ClearMarkerPositions);
    Call(DisplayHooks.MarkersPrepared);
    DrawLegend();
    Call(DisplayHooks.StatusFirstFill);
}

namespace {

// The sweep has drawn a point's segment into the graph's image already.
// Showing it repaints the whole graph window with its labels, which took a
// quarter of an unattended 2048-point run when done for every point; one
// repaint per frame shows the same, and the last one always follows.
constexpr int GraphFrameMs = 20;

// Without an application object the change is reported at once. Otherwise one single-shot timer
// owned by the application coalesces the calls: the first starts it and calls within the next 20
// ms are absorbed. GraphChanged therefore fires at most once per frame and always after the last
// call.
void GraphChangedAtFrameRate() {
    static QPointer<QTimer> pending;
    if (!QCoreApplication::instance()) {
        Call(DisplayHooks.GraphChanged);
        return;
    }
    if (!pending) {
        pending = new QTimer(QCoreApplication::instance());
        pending->setSingleShot(true);
        pending->setInterval(GraphFrameMs);
        QObject::connect(pending, &QTimer::timeout, [] { Call(DisplayHooks.GraphChanged); });
    }
    if (!pending->isActive())
        pending->start();
}

} // namespace

void InstallDisplayIntoSweep() {
    // Each point is converted as soon as the sweep delivers it.
    PointHooks.PointDisplay = [](int32_t p) { ConvertPointForDisplay(p); };
    SweepHooks.AnyTraceShown = [] {
        for (int t = 1; t <= TraceCount; ++t)
            if (ActiveTraces[t])
                return true;
        return false;
    };
    SweepHooks.TraceShown = [](int t) { return t >= 1 && t <= TraceCount && ActiveTraces[t]; };
    SweepHooks.ScreenColumn = [](int32_t p) {
        // Falls back to the point index as the column when no pixel column exists.
        return TraceScreenX && p >= 0 && p < TraceScreenXCount ? TraceScreenX[p] : p;
    };
    SweepHooks.TraceSegment = [](int t, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                 bool invert) {
        // A segment touching a point without a value is not drawn, leaving the same gap that
        // DrawTraceLines leaves.
        if (!GraphCanvas || t < 1 || t > TraceCount || y0 == NoValueRow || y1 == NoValueRow)
            return;
        SelectArea(1);
        TCanvas& c = *GraphCanvas;
        c.PenMode = invert ? pmNotXor : pmCopy;
        c.PenColor = PortColor[t];
        c.PenWidth = PortWidth[t];
        c.MoveTo(x0, y0);
        c.LineTo(x1, y1);
        // The pen goes back to copy mode and width 1 after each segment.
        c.PenMode = pmCopy;
        c.PenWidth = 1;
    };
    SweepHooks.RecomputeColumns = [] {
        if (KufObj && DisplObj && !D().IsRoundDisplay())
            ConvertXToPixels(KufObj->Fr.data(), KufObj->N,
                             D().CurX().Blin || D().Types[D().Typ].TypX != XkFreq, TraceScreenX,
                             FreqDivisor);
    };
    // A run starts on the empty grid with the stored traces when Clear is on;
    // otherwise on what the graph shows. On the empty grid the earlier data
    // are no longer shown: a repaint during the first sweep (a resized
    // window) draws only the points this run has measured, as the sweep
    // itself does, and none of the old trace that no sweep would erase.
    SweepHooks.PrepareRun = [] {
        RedrawTraces(false);
        // TDR displays keep their shown point count when a run starts.
        if (ClearBeforeRun && DisplObj && !D().IsTdrDisplay())
            SetShownPoints(0);
    };
    SweepHooks.PointDrawn = [](int32_t p) {
        // ShownPoints only grows during a sweep: point p makes at least p+1 points shown.
        if (ShownPoints <= p)
            SetShownPoints(p + 1);
    };
    // The window shows the graph's image: each sweep shows what is drawn
    // without redrawing it, so that Persist keeps every earlier sweep and
    // the erasing of the previous sweep finds its trace.
    SweepHooks.RepaintGraph = [] { Call(DisplayHooks.GraphChanged); };
    SweepHooks.FlushGraph = [] { GraphChangedAtFrameRate(); };
}

void FinishTdr(bool save) {
    if (!TdrObj)
        return;
    TTdr& t = *TdrObj;
    const int32_t err = t.GetError();
    // On success the result is marked computed. With save set, the spectrum is also copied to
    // SaveRe/SaveIm and passed to SaveLoad. An error is shown as a message and leaves ValidC as it
    // was.
    if (err == 0) {
        t.ValidC = true;
        if (save) {
            t.SaveRe = t.SpecRe;
            t.SaveIm = t.SpecIm;
            bool cancelled = false;
            t.SaveLoad(0, false, true, cancelled);
        }
    } else {
        ShowMessage(t.ErrorMessage(err));
    }
    // The error is cleared in both cases, and the shown points become XCount, or 0 without a
    // computed result.
    t.SetError(0);
    SetShownPoints(t.ValidC ? t.XCount : 0);
}

// Collects the divisor, shown traces, Y factor and display state, so stored sweeps are converted
// the same way as the live traces.
TSweepView StoredSweepView() {
    TSweepView v;
    v.Fdelit = FreqDivisor;
    v.Shown = ActiveTraces;
    v.Prevod = YFactor;
    if (DisplObj) {
        v.Xlin = D().CurX().Blin;
        v.IsLocus = D().IsRoundDisplay();
        v.DisTyp = D().Typ;
    }
    return v;
}

void InstallStoredSweepHooks() {
    DisplayHooks.StoredSweepsEnabled = [](bool enabled) {
        if (MemSweeps)
            MemSweeps->Enabled = enabled;
        // Disabling the stored sweeps also hides the reference trace.
        if (!enabled && RefTrace)
            RefTrace->ShowMe = false;
    };
    DisplayHooks.ConvertStoredSweeps = [] {
        if (!DisplObj)
            return;
        const TSweepView v = StoredSweepView();
        if (RefTrace)
            RefTrace->GrConv(v);
        if (MemSweeps)
            MemSweeps->GrConverAll(v);
    };
    DisplayHooks.DrawStoredSweeps = [] {
        if (!GraphCanvas)
            return;
        // The reference trace is drawn only while ShowMe is set, and the stored sweeps only while
        // enabled and active, both limited to the active traces.
        if (RefTrace && RefTrace->ShowMe)
            RefTrace->Kresli(ActiveTraces);
        if (MemSweeps && MemSweeps->Enabled && MemSweeps->IsActive)
            MemSweeps->KresliAll(ActiveTraces);
    };
}
