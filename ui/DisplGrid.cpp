// Grids, charts, limit line and axis labels of the display description.

#include "core/Fyzika.h"
#include "core/NewStr.h"
#include "ui/Displ.h"
#include "ui/GrD.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Written only by Store, together with GridX and GridY, so the exported copies and the private
// grids always agree.
Extended XStep = 1, YStep = 1;
Extended XGridLo = 0, XLineFirst = 0, XLineLast = 1, XGridHi = 1;
Extended YGridLo = 0, YLineFirst = 0, YLineLast = 1, YGridHi = 1;
// Filled by GridLines for rectangular grids and emptied by DrawGrid for the Smith charts;
// DrawAxisLabels numbers the axes from them.
std::array<TTick, TickMax> XTicks, YTicks;
int NXTicks = 0, NYTicks = 0;
TDisplHooks DisplHooks;

namespace {

constexpr Extended Pi = std::numbers::pi_v<Extended>;
// Bounds the stepping loops: a correct start needs one or two steps.
constexpr int StepLimit = 64;

// The grids Store kept last. ApplyScaleOn and DrawGrid read them, so Store must run before either.
TGridAxis GridX, GridY;
// Whether each axis was laid out in values (true) or in log10 of values (false). ApplyScaleOn sets
// them; DrawGrid, DrawLimitLine and DrawAxisLabels convert values the same way.
bool XLinDrawn = true, YLinDrawn = true;

void Store(const TGridAxis& gx, const TGridAxis& gy) {
    GridX = gx;
    GridY = gy;
    XStep = gx.Step, XGridLo = gx.Lo, XLineFirst = gx.First, XLineLast = gx.Last, XGridHi = gx.Hi;
    YStep = gy.Step, YGridLo = gy.Lo, YLineFirst = gy.First, YLineLast = gy.Last, YGridHi = gy.Hi;
}

// Window start, first and last interior line and window end for one step, with the number of
// divisions from start to end.
struct TBounds {
    Extended Start, First, Last, End;
    Extended NDiv;
};

// f becomes the smallest multiple of d at or above mn and l the largest at or below mx; trunc
// rounds toward zero, so each loop needs at most one step. A line within t of a range end becomes
// the window edge; otherwise the edge is one step further out. Example: d 1, mn 0.2, mx 9.7, t
// 0.0095 gives Start 0, First 1, Last 9, End 10 and NDiv 10.
TBounds BoundsFor(Extended d, Extended mn, Extended mx, Extended t) {
    TBounds b{};
    Extended f = d * std::trunc(mn / d);
    for (int k = 0; k < StepLimit && f < mn; ++k) {
        const Extended n = f + d;
        // A step too small to change f at this magnitude would otherwise spin until StepLimit.
        if (n == f)
            break;
        f = n;
    }
    Extended l = d * (std::trunc(mx / d) + 1);
    for (int k = 0; k < StepLimit && l > mx; ++k) {
        const Extended n = l - d;
        if (n == l)
            break;
        l = n;
    }
    if (f - mn <= t)
        b.Start = f, b.First = f + d;
    else
        b.Start = f - d, b.First = f;
    if (mx - l <= t)
        b.End = l, b.Last = l - d;
    else
        b.End = l + d, b.Last = l;
    b.NDiv = std::nearbyint((b.End - b.Start) / d);
    return b;
}

// Works on values; t is a thousandth of the range in decades. split yields the decade e and the
// fraction f in [0,1), with e lowered for negative logarithms.
TGridAxis LogGrid(bool fine, Extended mn, Extended mx) {
    TGridAxis g;
    g.Log = true;
    g.Step = 1;
    const Extended t = std::log10(mx / mn) / 1000;
    const auto split = [](Extended v, Extended& e, Extended& f) {
        const Extended L = std::log10(v);
        e = std::trunc(L);
        if (L < 0)
            e -= 1;
        f = L - e;
    };
    // Fine divisions: mn 35 gives f 0.544; the first log above it is log10 4, so First is 40 and
    // Lo is 30. Because log10 1 is 0, i is never below 2.
    if (fine) {
        Extended e, f, e2, f2;
        split(mn, e, f);
        int i = 1;
        while (i < 10 && !(CommonLogs[i] > f))
            ++i;
        const Extended u = std::pow(10.0L, e);
        g.First = i * u;
        g.Lo = (i - 1) * u;
        // mn lying just under a line makes that line the window start.
        if (CommonLogs[i] - f < t) {
            if (i == 10)
                g.Lo = 10 * u, g.First = 20 * u;
            else
                g.Lo = i * u, g.First = (i + 1) * u;
        }
        // mx 720 gives f2 0.857; log10 7 is the largest log not above it, so Last is 700 and Hi is
        // 800.
        split(mx, e2, f2);
        int w = 10;
        while (w > 1 && !(CommonLogs[w] <= f2))
            --w;
        const Extended u2 = std::pow(10.0L, e2);
        g.Last = w * u2;
        g.Hi = (w + 1) * u2;
        // mx lying just above a line makes that line the window end. At w 1 the line before it is
        // 0.9 of the decade.
        if (f2 - CommonLogs[w] < t) {
            if (w > 1)
                g.Last = (w - 1) * u2, g.Hi = w * u2;
            else
                g.Hi = u2, g.Last = 0.9L * u2;
        }
    } else {
        // Decades only. mn 3 and mx 2000 give First 10, Lo 1, Last 1000 and Hi 10000.
        const Extended first = std::pow(10.0L, std::ceil(std::log10(mn)));
        const Extended last = std::pow(10.0L, std::floor(std::log10(mx)));
        g.First = first, g.Lo = first / 10;
        if (std::log10(first / mn) < t)
            g.Lo = first, g.First = first * 10;
        g.Last = last, g.Hi = last * 10;
        if (std::log10(mx / last) < t)
            g.Hi = last, g.Last = last / 10;
    }
    return g;
}

// Keeps range ends finite for the step arithmetic.
Extended Clamp38(Extended v) {
    return std::clamp(v, -1e38L, 1e38L);
}

} // namespace

void ZeroSpanRange(Extended& mn, Extended& mx) {
    if (!std::isfinite(mn) || !std::isfinite(mx)) {
        mn = -1, mx = 1;
        return;
    }
    mn = Clamp38(mn), mx = Clamp38(mx);
    if (mn > mx)
        std::swap(mn, mx);
    const Extended a = std::fabs(mn);
    // The span is negligible when a tenth of it is lost against |mn|. Example: 3..3 becomes
    // 1.5..4.5; -2..-2 becomes -3..-1 after the swap; 0..0 becomes -1..1.
    if (a + (mx - mn) / 10 == a) {
        if (a < 0.5L) {
            mn = -1, mx = 1;
        } else {
            mx = 1.5L * mn;
            mn = 0.5L * mn;
            if (mn > mx)
                std::swap(mn, mx);
        }
    }
}

TGridAxis NiceGrid(bool linear, bool fineLogDiv, int nDiv, Extended mn, Extended mx) {
    // A narrow positive range, ratio at most 1.0001, is gridded linearly.
    if (!linear && mn > 0 && mx > 0 && std::isfinite(mn) && std::isfinite(mx)) {
        if (mn > mx)
            std::swap(mn, mx);
        if (mx / mn > 1.0001L)
            return LogGrid(fineLogDiv, mn, mx);
    }
    if (nDiv < 1)
        nDiv = 1;
    ZeroSpanRange(mn, mx);
    const Extended t = (mx - mn) / 1000;
    // The target step is the span over nDiv, enlarged by 5 %. A is the nearest power of ten and B
    // the leading digit, which the loops bring into 1..9.
    const Extended s = (mx - mn) / nDiv * 1.05L;
    Extended A = std::pow(10.0L, std::nearbyint(std::log10(s)));
    Extended B = std::trunc(s / A);
    for (int k = 0; k < StepLimit && B < 1; ++k)
        A /= 10, B = std::trunc(s / A);
    for (int k = 0; k < StepLimit && B > 9; ++k)
        A *= 10, B = std::trunc(s / A);
    // Each leading digit gives a fine candidate and a coarse one from the 1-2-5 series. The fine
    // one is kept unless it yields more than nDiv divisions. Example 0..100, nDiv 11: s is 9.55,
    // so A is 1 and B is 9. Step 5 gives 20 divisions, so step 10 with 10 divisions is taken.
    Extended coarse, fine;
    if (B < 2)
        coarse = 2 * A, fine = A;
    else if (B < 5)
        coarse = 5 * A, fine = 2 * A;
    else
        coarse = 10 * A, fine = 5 * A;
    TBounds b = BoundsFor(fine, mn, mx, t);
    Extended d = fine;
    if (b.NDiv > nDiv) {
        b = BoundsFor(coarse, mn, mx, t);
        d = coarse;
    }
    TGridAxis g;
    g.Step = d;
    g.Lo = b.Start, g.First = b.First, g.Last = b.Last, g.Hi = b.End;
    return g;
}

std::vector<bool> ChooseAxisNumbers(const std::vector<int>& c, const std::vector<int>& w) {
    const std::size_t n = c.size();
    std::vector<bool> shown(n, false);
    if (n == 0)
        return shown;
    // Free pixels between the facing edges of two texts.
    const auto gap = [&](std::size_t a, std::size_t b) {
        return std::abs(c[b] - c[a]) - (w[a] + w[b]) / 2.0;
    };
    shown[0] = true;
    std::size_t last = 0;
    // Only interior numbers are tested in this pass; the ends are settled after it.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (gap(last, i) > 5) {
            shown[i] = true;
            last = i;
        }
    }
    if (n > 1) {
        // The end number wins over the interior number before it. Number 0 is kept even when it
        // crowds the end.
        if (last != 0 && gap(last, n - 1) <= 5)
            shown[last] = false;
        shown[n - 1] = true;
    }
    return shown;
}

std::string AxisNumberText(Extended v, Extended step, bool log) {
    // On a log axis v is a decade exponent, so the zero test is against one decade and the text is
    // 10^v. A value at 0 prints "1".
    if (std::fabs(v) < std::fabs(log ? 1 : step) * 1e-6L)
        return log ? "1" : "0";
    std::string s = FloatToText3(log ? std::pow(10.0L, v) : v);
    if (s.size() > 20)
        s.resize(20);
    return s;
}

namespace {

std::string Fixed2(Extended v) {
    return NormalizeNumberText(FloatToTextFixed(v, 2), 0, true);
}

void ApplyScaleOn(TDispl& d, bool xLinear, bool yLinear) {
    const bool round = d.IsRoundDisplay();
    // The window defaults to the grid ends, so its edges lie on grid lines. With CeleX or CeleY
    // off, a valid data range is used exactly instead. Round displays always keep the square grid.
    Extended x0 = GridX.Lo, x1 = GridX.Hi, y0 = GridY.Lo, y1 = GridY.Hi;
    if (!round) {
        if (!d.CeleX && d.XMax > d.XMin)
            x0 = d.XMin, x1 = d.XMax;
        if (!d.CeleY && d.YMax > d.YMin)
            y0 = d.YMin, y1 = d.YMax;
    }
    d.WinXMin = x0, d.WinXMax = x1, d.WinYMin = y0, d.WinYMax = y1;
    // Log drawing needs the caller's request, a log grid and a positive start. The world window is
    // then in decades.
    XLinDrawn = xLinear || !GridX.Log || x0 <= 0;
    YLinDrawn = yLinear || !GridY.Log || y0 <= 0;
    if (!XLinDrawn)
        x0 = std::log10(x0), x1 = std::log10(x1);
    if (!YLinDrawn)
        y0 = std::log10(y0), y1 = std::log10(y1);
    // Layout and world window must be set before DrawGrid, whose line positions come from XToPixel
    // and YToPixel.
    ComputeLayout(round);
    SetWorldWindow(x0, x1, y0, y1);
    d.DrawGrid();
    d.DrawAxisLabels();
}

// Resets the whole pen so styles left by the limit line do not carry over. Returns null without a
// canvas; callers check for it.
TCanvas* Pen(TColor c) {
    TCanvas* cv = GraphCanvas;
    if (cv) {
        cv->PenMode = pmCopy;
        cv->PenStyle = psSolid;
        cv->PenWidth = 1;
        cv->PenColor = c;
    }
    return cv;
}

void Line(TCanvas* c, int x0, int y0, int x1, int y1) {
    c->MoveTo(x0, y0);
    c->LineTo(x1, y1);
}

// Text centred (horizontally and/or vertically) at client coordinates.
void TextAt(int x, int y, const std::string& s, TColor colour, int hAlign, int vAlign) {
    TCanvas* c = GraphCanvas;
    if (!c)
        return;
    // Area 0 lets text sit outside the plot. Callers that draw lines afterwards select area 1
    // again.
    SelectArea(0);
    c->FontColor = colour;
    const int w = c->TextWidth(s), h = c->TextHeight(s);
    const int left = hAlign < 0 ? x : hAlign == 0 ? x - w / 2 : x - w;
    const int top = vAlign < 0 ? y : vAlign == 0 ? y - h / 2 : y - h;
    c->TextOut(left, top, s);
}

// Lines of one axis with their tick table: vertical (X) or horizontal (Y).
void GridLines(TCanvas* c, bool vertical, bool linear, bool fine, const TGridAxis& g, Extended w0,
               Extended w1, std::array<TTick, TickMax>& ticks, int& nTicks) {
    // The start edge is the plot's left column or its bottom row, which matches entry 0 of the
    // tick tables.
    const int len = vertical ? PlotHeight : PlotWidth;
    const int edgeStart = vertical ? 0 : PlotHeight;
    const int edgeEnd = vertical ? PlotWidth : 0;
    const auto pix = [vertical](Extended v) { return vertical ? XToPixel(v) : YToPixel(v); };
    const auto draw = [&](int p) {
        if (vertical)
            Line(c, p, 0, p, len + 1);
        else
            Line(c, 0, p, len + 1, p);
    };
    nTicks = 0;
    ticks[nTicks++] = {w0, edgeStart};
    draw(edgeStart);
    const Extended lo = std::min(w0, w1), hi = std::max(w0, w1);
    const Extended tol = (hi - lo) * 1e-9L;
    // Lines within a billionth of the span of the window edges are skipped, since the edges are
    // drawn separately. With CeleX or CeleY off, lines outside the data window are also dropped.
    const auto inside = [&](Extended v) { return v > lo + tol && v < hi - tol; };
    if (linear) {
        // Lines fall at Lo + k Step, at most 1000 of them. The table keeps one slot free for the
        // closing end entry.
        const Extended n = std::min<Extended>(std::nearbyint((g.Hi - g.Lo) / g.Step), 1000);
        for (int k = 1; k < n; ++k) {
            const Extended v = g.Lo + k * g.Step;
            if (!inside(v))
                continue;
            draw(pix(v));
            if (nTicks < TickMax - 1)
                ticks[nTicks++] = {v, pix(v)};
        }
    } else {
        // Decade loop from at or below the window start, at most 400 decades. Entry k of a decade
        // is dec + log10 k; k 10 is the next decade line. Only decade lines are tabled, so only
        // they are numbered. Example: a window of 1..1000 (0..3) tables 0, 1, 2, 3, labelled 1,
        // 10, 100, 1000.
        Extended dFirst = std::trunc(w0);
        if (w0 <= 0)
            dFirst -= 1;
        const Extended dLast = std::min(std::trunc(w1), dFirst + 400);
        for (Extended dec = dFirst; dec <= dLast; dec += 1) {
            for (int k = 2; k <= 10; ++k) {
                const Extended v = dec + CommonLogs[k];
                if (!inside(v) || (!fine && k != 10))
                    continue;
                draw(pix(v));
                if (k == 10 && nTicks < TickMax - 1)
                    ticks[nTicks++] = {v, pix(v)};
            }
        }
    }
    ticks[nTicks++] = {w1, edgeEnd};
    draw(edgeEnd);
}

void Frame(TCanvas* c, TColor colour) {
    c->PenColor = colour;
    c->MoveTo(0, 0);
    c->LineTo(PlotWidth, 0);
    c->LineTo(PlotWidth, PlotHeight);
    c->LineTo(0, PlotHeight);
    c->LineTo(0, 0);
}

// Arc of the circle of centre (cx, cy) and radius rho from angle a0 to a1,
// mirrored through the chart's centre when s = -1.
void Arc(TCanvas* c, Extended cx, Extended cy, Extended rho, Extended a0, Extended a1, int s) {
    // The point count follows the arc's length scaled against the client width and is clamped to
    // 10..240, with NaN giving 10. xs and ys therefore hold every point, and pts - 1 is never
    // zero.
    const int width = ClientWidth > 0 ? ClientWidth : 1;
    Extended n = (a1 - a0) * rho * XScale * 240 / width / (2 * Pi);
    n = std::isnan(n) ? 10 : std::clamp(n, 10.0L, 240.0L);
    const int pts = static_cast<int>(std::lround(n));
    int32_t xs[241], ys[241];
    for (int i = 0; i < pts; ++i) {
        const Extended t = a0 + (a1 - a0) * i / (pts - 1);
        // s = -1 negates both coordinates, a reflection through the chart's centre.
        xs[i] = XToPixel(s * (cx + rho * std::cos(t)));
        ys[i] = YToPixel(s * (cy + rho * std::sin(t)));
    }
    c->Polyline(xs, ys, pts);
}

void CaptionUnderPlot(const TDispl& d) {
    const std::string& cap = d.Types[d.Typ].Caption.str();
    if (!cap.empty())
        TextAt(PlotLeft + PlotWidth / 2, PlotBottom + 20, cap, d.TextColor, 0, -1);
}

void DrawSmith(const TDispl& d, TCanvas* c) {
    // The admittance chart is the impedance chart reflected through the centre.
    const int s = d.Typ == DtYSmith ? -1 : 1;
    const TSmithZoom& z = d.Zoom[d.ZoomLevel() - 1];
    const Extended R = z.R;
    Frame(c, d.FrameColor);
    c->PenColor = d.FrameColor;
    DrawCircle(0, 0, R);
    c->PenColor = d.GridColor;
    // Real axis across the zoom circle; the +1 includes its last pixel.
    Line(c, XToPixel(-R), YToPixel(0), XToPixel(R) + 1, YToPixel(0));
    for (const TSmithArc& a : z.Res)
        if (a.Visible)
            Arc(c, a.Val / (1 + a.Val), 0, a.Radius, a.A0, a.A1, s);
    for (const TSmithArc& a : z.Rea) {
        if (!a.Visible)
            continue;
        // The reactance arc's centre is (1, 1/x), and 1/x is also its radius.
        Arc(c, 1, a.Radius, a.Radius, a.A0, a.A1, s);
        // The mirror image for -x: angles negated about the horizontal axis.
        Arc(c, 1, -a.Radius, a.Radius, -a.A1, -a.A0, s);
    }
    const auto cx = [](Extended x) { return PlotLeft + XToPixel(x); };
    const auto cy = [](Extended y) { return PlotTop + YToPixel(y); };
    // A resistance value is written just above the real axis, and only when its crossing lies
    // within the zoom circle.
    for (const TSmithArc& a : z.Res)
        if (a.Visible && std::fabs(a.LabelX) <= R)
            TextAt(cx(s * a.LabelX), cy(0) - 2, Fixed2(a.Val), d.TextColor, 0, 1);
    for (const TSmithArc& a : z.Rea) {
        if (!a.Visible)
            continue;
        const std::string v = Fixed2(a.Val);
        // Upper half: +x on the impedance chart, -x (inductive) on the
        // admittance chart.
        TextAt(cx(s * a.LabelX), cy(a.LabelY), s > 0 ? v : "-" + v, d.TextColor, 0, 0);
        TextAt(cx(s * a.LabelX), cy(-a.LabelY), s > 0 ? "-" + v : v, d.TextColor, 0, 0);
    }
    CaptionUnderPlot(d);
    TextAt(PlotRight - 2, PlotTop + 4, "R=" + Fixed2(R), clRed, 1, -1);
    // TextAt left area 0 selected.
    SelectArea(1);
}

void DrawRoundCircles(const TDispl& d, TCanvas* c) {
    // The square radius that SetSquareScale gave to the window.
    const Extended R = d.WinXMax;
    c->PenColor = d.FrameColor;
    DrawCircle(0, 0, R);
    c->PenColor = d.GridColor;
    Extended inner = R / 5;
    // Polar: rings at fifths of R. Otherwise, ring radii are reflection magnitudes of the zoom
    // level's VSWR values; for example, VSWR 2 gives 1/3.
    if (d.Typ == DtPolar) {
        for (int k = 1; k <= 4; ++k)
            DrawCircle(0, 0, k * R / 5);
    } else {
        const TSmithZoom& z = d.Zoom[d.ZoomLevel() - 1];
        const int n = std::clamp(z.NVswr, 0, 9);
        for (int k = 0; k < n; ++k) {
            const Extended v = z.Vswr[k];
            const Extended rad = (v - 1) / (v + 1);
            if (k == 0)
                inner = rad;
            DrawCircle(0, 0, rad);
            TextAt(PlotLeft + XToPixel(0) + 4, PlotTop + YToPixel(rad), FloatToText3(v),
                   d.TextColor, -1, 0);
            // TextAt switched to area 0, so the plot area and grid pen are restored before the
            // next ring.
            SelectArea(1);
            c->PenColor = d.GridColor;
        }
    }
    // Diagonal spokes at 45 degrees run from the innermost ring (R/5 when there is no VSWR ring)
    // out to R.
    const Extended k = 1 / std::sqrt(2.0L);
    for (int sx : {-1, 1})
        for (int sy : {-1, 1})
            Line(c, XToPixel(sx * k * inner), YToPixel(sy * k * inner), XToPixel(sx * k * R),
                 YToPixel(sy * k * R));
    if (d.Typ == DtOven) {
        const int cxm = PlotLeft + PlotWidth / 2, cym = PlotTop + PlotHeight / 2;
        TextAt(cxm, PlotTop - 4, "0", d.TextColor, 0, 1);
        TextAt(cxm, PlotBottom + 4, "0.25", d.TextColor, 0, -1);
        TextAt(PlotRight + 4, cym, "0.125", d.TextColor, -1, 0);
        TextAt(PlotLeft - 4, cym, "0.375", d.TextColor, 1, 0);
        TextAt(cxm - 10, PlotTop - 4, "Ref Plane", OvenCaptionColor, 1, 1);
        TextAt(cxm + 16, PlotTop - 4, "(VSWR)", OvenCaptionColor, -1, 1);
        TextAt(cxm + 85, PlotTop + 5, "To Load", OvenCaptionColor, -1, -1);
        CaptionUnderPlot(d);
        SelectArea(1);
        c->PenColor = d.GridColor;
    }
}

} // namespace

void ApplyScale(bool xLinear, bool yLinear) {
    // Uses the grids already stored; it does nothing without DisplObj.
    if (DisplObj)
        ApplyScaleOn(*DisplObj, xLinear, yLinear);
}

void TDispl::ScaleRectChart() {
    const TAxis& ax = CurX();
    // Only the frequency kind with Blin off is drawn logarithmically. A target of 11 divisions is
    // used.
    const bool xLin = !(Types[Typ].TypX == XkFreq && !ax.Blin);
    const TGridAxis gx = NiceGrid(xLin, ax.FineLogDiv, 11, XMin, XMax);
    const TGridAxis gy = NiceGrid(CurY().Blin, CurY().FineLogDiv, 11, YMin, YMax);
    Store(gx, gy);
    ApplyScaleOn(*this, xLin, CurY().Blin);
}

void TDispl::ScalePhaseChart() {
    const TAxis& ax = CurX();
    const bool xLin = !(Types[Typ].TypX == XkFreq && !ax.Blin);
    const TGridAxis gx = NiceGrid(xLin, ax.FineLogDiv, 11, XMin, XMax);
    TGridAxis gy;
    // A fixed Y grid of -180..180 in 45-degree steps. With CeleY off, the window can still be
    // YMin..YMax.
    gy.Step = 45, gy.Lo = -180, gy.First = -135, gy.Last = 135, gy.Hi = 180;
    Store(gx, gy);
    ApplyScaleOn(*this, xLin, true);
}

void TDispl::SetSquareScale(Extended R) {
    if (!(R > 0) || !std::isfinite(R))
        R = 1;
    TGridAxis g;
    // Step R over -R..R leaves one interior line, through the centre on each axis. GridLines reads
    // only Lo, Hi and Step.
    g.Step = R, g.Lo = -R, g.First = R, g.Last = -R, g.Hi = R;
    Store(g, g);
    ApplyScaleOn(*this, true, true);
}

void TDispl::ScaleRoundChart() {
    if (Typ == DtLogPolar) {
        SetSquareScale(1);
        return;
    }
    // Example: Y range 0..0.73 gives m 0.73. Step 0.1 yields 16 divisions, so step 0.2 is used and
    // the window end, and radius, is 0.8.
    const Extended m = std::max(std::fabs(YMin), std::fabs(YMax));
    const TGridAxis g = NiceGrid(true, false, 11, -m, m);
    SetUserScale(-g.Hi, g.Hi);
    SetSquareScale(g.Hi);
}

void TDispl::ScaleSmithChart() {
    // Zoom levels are clamped to 1..5 before indexing.
    const uint8_t l = Typ == DtYSmith ? iYsmith : iZsmith;
    SetSquareScale(Zoom[std::clamp<int>(l, 1, 5) - 1].R);
}

void TDispl::DrawGrid() {
    TCanvas* c = Pen(GridColor);
    // Without a canvas nothing is drawn, including the limit line.
    if (!c)
        return;
    SelectArea(1);
    if (Typ == DtZSmith || Typ == DtYSmith) {
        // The Smith chart writes its own numbers, so no ticks remain for DrawAxisLabels.
        NXTicks = NYTicks = 0;
        DrawSmith(*this, c);
    } else {
        if (Typ == DtPolar || Typ == DtOven)
            DrawRoundCircles(*this, c);
        const bool fineX = CurX().FineLogDiv, fineY = CurY().FineLogDiv;
        // The window is turned into the same decade coordinates that ApplyScaleOn gave the world
        // window.
        const Extended wx0 = XLinDrawn ? WinXMin : std::log10(WinXMin);
        const Extended wx1 = XLinDrawn ? WinXMax : std::log10(WinXMax);
        const Extended wy0 = YLinDrawn ? WinYMin : std::log10(WinYMin);
        const Extended wy1 = YLinDrawn ? WinYMax : std::log10(WinYMax);
        c->PenColor = GridColor;
        GridLines(c, true, XLinDrawn, fineX, GridX, wx0, wx1, XTicks, NXTicks);
        GridLines(c, false, YLinDrawn, fineY, GridY, wy0, wy1, YTicks, NYTicks);
        Frame(c, FrameColor);
    }
    // Drawn last, so the limit line lies over the grid.
    DrawLimitLine();
}

void TDispl::DrawLimitLine() {
    TCanvas* c = GraphCanvas;
    if (!Blimit || !c)
        return;
    SelectArea(1);
    c->PenMode = pmCopy;
    c->PenWidth = 1;
    c->PenColor = LimLineColor;
    c->PenStyle = PenStyleFromIndex(LimLineStyle);
    const Extended v = Types[Typ].LimVal;
    if (IsRoundDisplay()) {
        Extended r = v;
        // LimVal is a VSWR for these types, turned into a reflection magnitude (VSWR 3 gives
        // radius 0.5). For log polar it is decibels turned into a voltage ratio.
        if (Typ == DtOven || Typ == DtSwrPolar)
            r = (v - 1) / (v + 1);
        else if (Typ == DtLogPolar)
            r = DbToVoltRatio(v);
        DrawCircle(0, 0, r);
    } else {
        const auto row = [](Extended y) { return YToPixel(YLinDrawn ? y : std::log10(y)); };
        Line(c, 0, row(v), PlotWidth + 1, row(v));
        // True TDR also gets the mirrored line at -LimVal.
        if (Typ == DtTrueTdr)
            Line(c, 0, row(-v), PlotWidth + 1, row(-v));
    }
    // Restores the solid pen for later drawing.
    c->PenStyle = psSolid;
}

void TDispl::DrawAxisLabels() {
    TCanvas* c = GraphCanvas;
    if (!c || (IsRoundDisplay() && Typ != DtPolar))
        return;
    // X numbers on the first line of the strip below the plot.
    std::vector<std::string> texts;
    std::vector<int> centres, widths;
    for (int i = 0; i < NXTicks; ++i) {
        // On a log axis the values are decade exponents, so the zero test uses one decade rather
        // than XStep.
        texts.push_back(AxisNumberText(XTicks[i].Value, XLinDrawn ? XStep : 1, !XLinDrawn));
        centres.push_back(PlotLeft + XTicks[i].Pixel);
        widths.push_back(c->TextWidth(texts.back()));
    }
    const std::vector<bool> shown = ChooseAxisNumbers(centres, widths);
    // Area 2 is the strip below the plot; it is cleared before numbers and title are written, so
    // old labels vanish.
    SelectArea(2);
    c->BrushColor = BackgroundColor;
    ClearArea();
    c->FontColor = TextColor;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (shown[i])
            c->TextOut(centres[i] - widths[i] / 2, 0, texts[i]);
    // Polar shows only the X title. Other types get their name, " Envl" when the hook reports the
    // envelope on, and " vs. ".
    std::string title = Typ == DtPolar ? std::string() : std::string(DisplTypeNames[Typ]);
    if (Typ != DtPolar) {
        if (IsTdrDisplay() && DisplHooks.TdrEnvelopeOn && DisplHooks.TdrEnvelopeOn())
            title += " Envl";
        title += " vs. ";
    }
    title += XTitle.str();
    c->TextOut(PlotLeft + PlotWidth / 2 - c->TextWidth(title) / 2, LineHeight, title);

    // Y numbers left of the plot.
    SelectArea(0);
    c->FontColor = TextColor;
    // Rows grow downward, so lastRow - row is the gap to the number written before. The large
    // start value keeps the first number.
    int lastRow = 1 << 30;
    for (int i = 0; i < NYTicks; ++i) {
        const int row = PlotTop + YTicks[i].Pixel;
        const bool first = i == 0, last = i == NYTicks - 1;
        // On a log axis the bottom number is dropped when the next one is within 1.5 text heights.
        // The top number is dropped the same way against the last one written.
        if (first && !YLinDrawn && NYTicks > 1 &&
            row - (PlotTop + YTicks[1].Pixel) < 1.5 * TextHeight)
            continue;
        if (last && !first && lastRow - row < 1.5 * TextHeight)
            continue;
        const std::string t = AxisNumberText(YTicks[i].Value, YLinDrawn ? YStep : 1, !YLinDrawn);
        c->TextOut(PlotLeft - 6 - c->TextWidth(t), row - TextHeight / 2, t);
        lastRow = row;
    }
    std::string unit;
    Extended conv = 0;
    GetUnitY(unit, conv);
    // An axis without a unit text shows its label instead.
    if (CurY().UnitText.empty())
        unit = CurY().Label.str();
    // The unit and the caption share the row above the plot.
    const int top = PlotTop - static_cast<int>(1.5 * TextHeight) - 2;
    c->TextOut(PlotLeft - 6 - c->TextWidth(unit), top, unit);
    const std::string& cap = Types[Typ].Caption.str();
    if (!cap.empty())
        c->TextOut(PlotLeft + PlotWidth / 2 - c->TextWidth(cap) / 2, top, cap);
}
