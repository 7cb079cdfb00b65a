/*
 * Checks the display's grid maths and drawing. NiceGrid picks axis steps and windows for linear
 * and logarithmic axes, ChooseAxisNumbers thins crowded labels, and AxisNumberText formats them.
 * The chart tests then configure the shared DisplObj for one chart kind and scale it, which sets
 * the mapping XToPixel and YToPixel use. They draw a computed trace with DrawPolyline into a
 * GraphRig and probe pixel colours, adding PlotLeft and PlotTop to plot-relative coordinates.
 * DisplObj, LimLineColor, LimLineStyle and TracePenColor are shared, so tests put back the limit
 * settings they change.
 */
#include "ui/Displ.h"

#include "core/Fyzika.h"
#include "support/GraphRig.h"
#include "support/Near.h"
#include "ui/GrD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

// One NiceGrid case: the axis kind and input range, then the expected Step, window ends Lo and Hi,
// and First and Last, the first and last lines strictly inside the window.
struct GridCase {
    bool linear, fine;
    long double mn, mx;
    long double step, lo, first, last, hi;
};

TEST(DisplNiceGrid, StepsAndWindows) {
    const GridCase cases[] = {
        // 0..1: the fine step 0.05 would give 20 divisions, so 0.1.
        {true, true, 0, 1, 0.1L, 0, 0.1L, 0.9L, 1},
        {true, true, -60, 0, 10, -60, -50, -10, 0},
        {true, true, 3, 97, 10, 0, 10, 90, 100},
        {true, true, -0.25L, 0.25L, 0.05L, -0.25L, -0.2L, 0.2L, 0.25L},
        {true, true, 1, 3000, 500, 0, 500, 2500, 3000},
        // A zero span is widened before the grid: 5..5 is 2.5..7.5.
        {true, true, 5, 5, 0.5L, 2.5L, 3, 7, 7.5L},
        {true, true, 0.1L, 0.1L, 0.2L, -1, -0.8L, 0.8L, 1},
        {true, true, -4, -4, 0.5L, -6, -5.5L, -2.5L, -2},
        // Logarithmic, decades only: 1..1000 with decade lines at 10 and 100.
        {false, false, 1, 1000, 1, 1, 10, 100, 1000},
        {false, false, 2, 500, 1, 1, 10, 100, 1000},
        // Logarithmic with 1..9 divisions.
        {false, true, 1, 1000, 1, 1, 2, 900, 1000},
        {false, true, 1.5L, 45, 1, 1, 2, 40, 50},
        {false, true, 0.01L, 0.1L, 1, 0.01L, 0.02L, 0.09L, 0.1L},
        // A logarithmic axis through zero falls back to the linear grid.
        {false, true, 0, 100, 10, 0, 10, 90, 100},
    };
    for (const GridCase& c : cases) {
        const TGridAxis g = NiceGrid(c.linear, c.fine, 11, c.mn, c.mx);
        // The tolerance is relative to the window end, with a floor of 1e-12: hi = 3000 allows
        // 3e-9, while hi = 0.1 still allows 1e-12.
        const long double tol = 1e-12L * std::max(1.0L, std::fabs(c.hi));
        // The input range goes into the failure message, so a failing case can be identified
        // within the table.
        EXPECT_TRUE(NearAbs(g.Step, c.step, tol)) << c.mn << ".." << c.mx;
        EXPECT_TRUE(NearAbs(g.Lo, c.lo, tol)) << c.mn << ".." << c.mx;
        EXPECT_TRUE(NearAbs(g.First, c.first, tol)) << c.mn << ".." << c.mx;
        EXPECT_TRUE(NearAbs(g.Last, c.last, tol)) << c.mn << ".." << c.mx;
        EXPECT_TRUE(NearAbs(g.Hi, c.hi, tol)) << c.mn << ".." << c.mx;
    }
}

// These ranges have huge, equal, NaN or infinite ends, or a span below long double precision (-big
// + 1, 1e38 * (1 + 1e-18)). Each must still give a finite, ordered window on both axis kinds.
TEST(DisplNiceGrid, EndsForExtremeRanges) {
    const long double big = 1e38L, nan = std::nanl(""), inf = INFINITY;
    const long double ranges[][2] = {{-big, big},
                                     {big, big},
                                     {-big, -big + 1},
                                     {1e-30L, 1e38L},
                                     {nan, 1},
                                     {-inf, inf},
                                     {1e38L, 1e38L * (1 + 1e-18L)},
                                     {0, 1e-300L},
                                     {-1e-4000L, 1e-4000L}};
    for (const auto& r : ranges) {
        for (bool linear : {true, false}) {
            const TGridAxis g = NiceGrid(linear, true, 11, r[0], r[1]);
            // Only finiteness and Lo <= Hi are required; the step size itself is not checked for
            // these inputs.
            EXPECT_TRUE(std::isfinite(g.Lo) && std::isfinite(g.Hi) && std::isfinite(g.Step))
                << r[0] << ".." << r[1];
            EXPECT_LE(g.Lo, g.Hi) << r[0] << ".." << r[1];
        }
    }
}

// Numbers are placed by pixel position and width. With widths of 20, a number at 24 leaves a
// 4-pixel gap after the one at 0, and the later number is dropped.
TEST(DisplAxisNumbers, CrowdedNumbersAreLeftOut) {
    // Widths 20: a gap of 4 pixels between two numbers hides the second.
    EXPECT_EQ(ChooseAxisNumbers({0, 24, 100}, {20, 20, 20}), (std::vector<bool>{1, 0, 1}));
    // At 26 the gap is 6 pixels, and all three numbers stay.
    EXPECT_EQ(ChooseAxisNumbers({0, 26, 100}, {20, 20, 20}), (std::vector<bool>{1, 1, 1}));
    // The one before the last gives way to the last.
    EXPECT_EQ(ChooseAxisNumbers({0, 50, 100, 120}, {20, 20, 20, 20}),
              (std::vector<bool>{1, 1, 0, 1}));
    // A single number has nothing to collide with and is shown.
    EXPECT_EQ(ChooseAxisNumbers({0}, {20}), (std::vector<bool>{1}));
    // The arguments are value, step and whether the axis is logarithmic. 1e-9 is tiny against a
    // step of 0.1 and prints as 0.
    EXPECT_EQ(AxisNumberText(1e-9L, 0.1L, false), "0");
    // The floating residue of -0.3 is rounded away, leaving the digits the 0.1 step needs.
    EXPECT_EQ(AxisNumberText(-0.30000000000000004L, 0.1L, false), "-0.3");
    // On a logarithmic axis the value is a decade exponent: 2 prints as 100 and 0 as 1.
    EXPECT_EQ(AxisNumberText(2, 1, true), "100");
    EXPECT_EQ(AxisNumberText(0, 1, true), "1");
    // The step of 100 does not cut the .5 from 1234.5.
    EXPECT_EQ(AxisNumberText(1234.5L, 100, false), "1234.5");
    // 25000 with a step of 5000 is printed in exponent form.
    EXPECT_EQ(AxisNumberText(25000, 5000, false), "2.5E+4");
}

// Colours as the graph draws them (InitGraphics).
constexpr TColor Grid = 0xBCBCBC;

// Colours are compared exactly; ColourAround allows only positional slack.
bool Near(TColor a, TColor b) {
    return a == b;
}

// Is there a pixel of colour c within one pixel of (x, y)?
bool ColourAround(GraphRig& rig, int x, int y, TColor c) {
    // Scans the 3x3 block around (x, y), so a line rounded one pixel off its computed position
    // still counts.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (Near(rig.At(x + dx, y + dy), c))
                return true;
    return false;
}

// Series R-L-C load: textbook reflection against 50 ohms over 1..3000 MHz.
std::complex<long double> Load(long double fHz) {
    // The impedance is 30 ohms with 8 nH and 2 pF in series. The reactance wL - 1/(wC) crosses
    // zero near 1.26 GHz, where z = 30 and the reflection is (30 - 50) / 80 = -0.25.
    const long double w = 2 * M_PIl * fHz;
    const std::complex<long double> z(30, w * 8e-9L - 1 / (w * 2e-12L));
    return (z - 50.0L) / (z + 50.0L);
}

// Fills xs and ys with 401 plot-relative pixel points of the load's reflection. Both vectors are
// cleared first, so they can be reused between calls.
void TraceOfLoad(int kind, std::vector<int32_t>& xs, std::vector<int32_t>& ys) {
    xs.clear();
    ys.clear();
    // i runs from 0 to 400 over 1..3000 MHz: i = 0 is 1 MHz, i = 200 is 1500.5 MHz and i = 400 is
    // 3000 MHz.
    for (int i = 0; i < 401; ++i) {
        const long double mhz = 1 + 2999.0L * i / 400;
        const std::complex<long double> g = Load(mhz * 1e6L);
        if (kind == 0) { // LogMag over MHz
            xs.push_back(XToPixel(mhz));
            // Magnitude in dB is 20 log10 |G|; at resonance |G| = 0.25 gives about -12 dB.
            ys.push_back(YToPixel(20 * std::log10(std::abs(g))));
        } else if (kind == 1) { // Phase over MHz
            xs.push_back(XToPixel(mhz));
            ys.push_back(YToPixel(std::arg(g) * 180 / M_PIl));
        } else { // reflection plane
            // The reflection plane puts the real part across and the imaginary part up, in the
            // units of the round charts.
            xs.push_back(XToPixel(g.real()));
            ys.push_back(YToPixel(g.imag()));
        }
    }
}

// LogMag over 1..3000 MHz and -40..0 dB, with a limit line at -20 dB. Scaling widens X to the
// whole divisions 0..3000, as NiceGrid does for 1..3000.
TEST(DisplCharts, RectangularGridTraceAndLimitLine) {
    GraphRig rig(640, 420);
    TDispl& d = *DisplObj;
    d.Typ = DtLogMag;
    d.XMin = 1, d.XMax = 3000;
    d.YMin = -40, d.YMax = 0;
    d.Blimit = true;
    d.Types[DtLogMag].LimVal = -20;
    d.XTitle = "Freq (MHz)";
    LimLineStyle = 0;
    d.ScaleRectChart();
    EXPECT_EQ(d.WinXMin, 0);
    EXPECT_EQ(d.WinXMax, 3000);
    EXPECT_EQ(d.WinYMax, 0);
    std::vector<int32_t> xs, ys;
    TraceOfLoad(0, xs, ys);
    TracePenColor = clBlue;
    TracePenWidth = 1;
    // The trace is drawn after ScaleRectChart, because TraceOfLoad's pixel conversion depends on
    // the scale that call set.
    DrawPolyline(xs.data(), ys.data(), static_cast<int>(xs.size()));
    // The image must be saved, with a non-empty result, before the pixels are read; otherwise the
    // test stops here.
    ASSERT_FALSE(rig.Save("rect_logmag").empty());

    // Grid line at 1500 MHz, limit at -20 dB, trace at its middle point,
    // background in between, frame at the corner.
    const int col1500 = PlotLeft + XToPixel(1500);
    // 1500 MHz is a multiple of the 500 MHz step, so the point lies on a vertical grid line.
    EXPECT_EQ(rig.At(col1500, PlotTop + YToPixel(-35)), Grid);
    // 2750 MHz lies midway between vertical lines, so the pixel at -20 dB can only come from the
    // limit line.
    EXPECT_EQ(rig.At(PlotLeft + XToPixel(2750), PlotTop + YToPixel(-20)), LimLineColor);
    // xs[200] is the 1500.5 MHz point of the trace.
    EXPECT_TRUE(ColourAround(rig, PlotLeft + xs[200], PlotTop + ys[200], clBlue));
    // 1750 MHz and -37.5 dB lie between grid lines, so background is expected there.
    EXPECT_EQ(rig.At(PlotLeft + XToPixel(1750), PlotTop + YToPixel(-37.5)), clWhite);
    EXPECT_EQ(rig.At(PlotLeft, PlotBottom), clBlack);
    // Seven ticks cover 0..3000 in steps of 500.
    EXPECT_EQ(NXTicks, 7); // 0, 500, ..., 3000
    EXPECT_EQ(XTicks[1].Value, 500);
    // Restores the shared colour, style and limit flag so later tests draw with the values the
    // setup tests also reset to.
    LimLineColor = 0xFF00;
    LimLineStyle = 2;
    d.Blimit = false;
}

// With CeleX off, the window keeps the requested 3..97 instead of widening to 0..100. The end
// pixels map to 0 and PlotWidth.
TEST(DisplCharts, ExactWindowWithoutWholeDivisions) {
    GraphRig rig(640, 420);
    TDispl& d = *DisplObj;
    d.Typ = DtMag;
    d.XMin = 3, d.XMax = 97;
    d.YMin = 0, d.YMax = 1;
    d.CeleX = false;
    d.ScaleRectChart();
    EXPECT_EQ(d.WinXMin, 3);
    EXPECT_EQ(d.WinXMax, 97);
    EXPECT_EQ(XToPixel(3), 0);
    EXPECT_EQ(XToPixel(97), PlotWidth);
    // Lines at the multiples of 10 only, numbered 3, 10, ..., 90, 97.
    ASSERT_EQ(NXTicks, 11);
    EXPECT_EQ(XTicks[0].Value, 3);
    EXPECT_EQ(XTicks[1].Value, 10);
    EXPECT_EQ(XTicks[10].Value, 97);
    EXPECT_EQ(rig.At(PlotLeft + XToPixel(10), PlotTop + PlotHeight / 3), Grid);
    // Puts CeleX back for the charts that follow, since DisplObj is shared.
    d.CeleX = true;
}

// The phase chart over -180..180 degrees gets 9 ticks, 45 degrees apart.
TEST(DisplCharts, PhaseChart) {
    GraphRig rig(640, 420);
    TDispl& d = *DisplObj;
    d.Typ = DtPhase;
    d.XMin = 1, d.XMax = 3000;
    d.YMin = -180, d.YMax = 180;
    d.ScalePhaseChart();
    std::vector<int32_t> xs, ys;
    TraceOfLoad(1, xs, ys);
    TracePenColor = clRed;
    DrawPolyline(xs.data(), ys.data(), static_cast<int>(xs.size()));
    ASSERT_FALSE(rig.Save("phase").empty());
    EXPECT_EQ(NYTicks, 9);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(YTicks[k].Value, -180 + 45 * k);
    // 45 degrees is a horizontal grid line, so any X works; 250 MHz is simply inside the plot.
    EXPECT_EQ(rig.At(PlotLeft + XToPixel(250), PlotTop + YToPixel(45)), Grid);
    // xs[300] is the point at 1 + 2999 * 0.75 = 2250.25 MHz.
    EXPECT_TRUE(ColourAround(rig, PlotLeft + xs[300], PlotTop + ys[300], clRed));
}

// A polar chart takes the larger magnitude of YMin and YMax, here 0.93, and grids -0.93..0.93. The
// step becomes 0.2, with rings ending at 1.
TEST(DisplCharts, PolarChartAutoscales) {
    GraphRig rig(640, 420);
    TDispl& d = *DisplObj;
    LimLineStyle = 0;
    d.Typ = DtPolar;
    d.YMin = -0.7L, d.YMax = 0.93L;
    d.Blimit = true;
    d.Types[DtPolar].LimVal = 0.5L;
    d.ScaleRoundChart();
    // m = 0.93 over -m..m in 11 divisions: step 0.2, window end 1.
    EXPECT_TRUE(NearAbs(d.WinXMax, 1, 1e-15L));
    // The rounded end is also written back as the type's user maximum.
    EXPECT_TRUE(NearAbs(d.Types[DtPolar].Y.MaxUser, 1, 1e-15L));
    EXPECT_EQ(PlotWidth, PlotHeight);
    std::vector<int32_t> xs, ys;
    TraceOfLoad(2, xs, ys);
    TracePenColor = clBlue;
    DrawPolyline(xs.data(), ys.data(), static_cast<int>(xs.size()));
    ASSERT_FALSE(rig.Save("polar").empty());
    // Circle of radius 0.2 on the axis, the limit circle at 0.5, centre
    // cross, background inside the first ring.
    EXPECT_TRUE(ColourAround(rig, PlotLeft + XToPixel(0.6L), PlotTop + YToPixel(0), Grid));
    // The point (-0.5/sqrt 2, -0.5/sqrt 2) has radius 0.5 but lies on no axis, so only the limit
    // circle can colour it.
    EXPECT_TRUE(ColourAround(rig, PlotLeft + XToPixel(-0.5L / std::sqrt(2.0L)),
                             PlotTop + YToPixel(-0.5L / std::sqrt(2.0L)), LimLineColor));
    // (0.1, 0.1) has radius about 0.14, inside the first 0.2 ring and off both axes.
    EXPECT_EQ(rig.At(PlotLeft + XToPixel(0.1L), PlotTop + YToPixel(0.1L)), clWhite);
    EXPECT_TRUE(ColourAround(rig, PlotLeft + xs[100], PlotTop + ys[100], clBlue));
    d.Blimit = false;
    LimLineStyle = 2;
}

// Runs once for the impedance chart and once for the admittance chart, each with a fresh rig. The
// limit of 1/3 is |G| = (2 - 1) / (2 + 1) for VSWR 2.
TEST(DisplCharts, ImpedanceAndAdmittanceSmithCharts) {
    LimLineStyle = 0;
    for (int type : {DtZSmith, DtYSmith}) {
        GraphRig rig(640, 420);
        TDispl& d = *DisplObj;
        d.Typ = static_cast<uint8_t>(type);
        d.iZsmith = d.iYsmith = 1;
        d.Blimit = true;
        d.Types[type].LimVal = 1.0L / 3; // VSWR 2
        d.ScaleSmithChart();
        // The admittance chart is the impedance chart turned half a turn, so its probe points and
        // trace are mirrored through the centre (s = -1).
        const int s = type == DtZSmith ? 1 : -1;
        std::vector<int32_t> xs, ys;
        TraceOfLoad(2, xs, ys);
        for (std::size_t i = 0; i < xs.size(); ++i) { // the admittance chart mirrors
            if (s < 0) {
                // Reflects each pixel through the centre pixel: x' = 2 * cx - x.
                xs[i] = 2 * XToPixel(0) - xs[i];
                ys[i] = 2 * YToPixel(0) - ys[i];
            }
        }
        TracePenColor = clBlue;
        DrawPolyline(xs.data(), ys.data(), static_cast<int>(xs.size()));
        ASSERT_FALSE(rig.Save(type == DtZSmith ? "smith_z" : "smith_y").empty());
        // The r = 1 circle (centre (0.5, 0), radius 0.5) holds (0.5, 0.5);
        // z = 1 + j1, where r = 1 meets x = 1, is G = j / (2 + j) = (0.2, 0.4).
        EXPECT_TRUE(
            ColourAround(rig, PlotLeft + XToPixel(s * 0.5L), PlotTop + YToPixel(s * 0.5L), Grid));
        EXPECT_TRUE(
            ColourAround(rig, PlotLeft + XToPixel(s * 0.2L), PlotTop + YToPixel(s * 0.4L), Grid));
        // The outer circle in the frame colour, the limit circle of VSWR 2.
        EXPECT_TRUE(ColourAround(rig, PlotLeft + XToPixel(0), PlotTop + YToPixel(1), clBlack));
        EXPECT_TRUE(
            ColourAround(rig, PlotLeft + XToPixel(0), PlotTop + YToPixel(-1.0L / 3), LimLineColor));
        // Background between the r = 5 circle and the chart's edge near the
        // open circuit's side, trace where computed.
        EXPECT_EQ(rig.At(PlotLeft + XToPixel(s * 0.1L), PlotTop + YToPixel(s * 0.15L)), clWhite);
        // xs[200] is the 1500.5 MHz point, after any mirroring.
        EXPECT_TRUE(ColourAround(rig, PlotLeft + xs[200], PlotTop + ys[200], clBlue));
        d.Blimit = false;
    }
    LimLineStyle = 2;
}

// The oven chart is scaled square to the first zoom level's radius; VSWR 3 gives |G| = (3 - 1) /
// (3 + 1) = 0.5. The Smith chart at zoom level 3 then has a window end of 0.3.
TEST(DisplCharts, OvenChartAndZoomedSmith) {
    GraphRig rig(640, 420);
    TDispl& d = *DisplObj;
    d.Typ = DtOven;
    d.iOven = 1;
    d.SetSquareScale(d.Zoom[0].R);
    ASSERT_FALSE(rig.Save("oven").empty());
    // VSWR 3 circle: radius 0.5.
    EXPECT_TRUE(ColourAround(rig, PlotLeft + XToPixel(0.5L), PlotTop + YToPixel(0), Grid));

    GraphRig rig2(640, 420);
    d.Typ = DtZSmith;
    d.iZsmith = 3;
    d.ScaleSmithChart();
    ASSERT_FALSE(rig2.Save("smith_z_zoom3").empty());
    EXPECT_TRUE(NearAbs(d.WinXMax, 0.3L, 1e-18L));
    // A point of the r = 1 circle (centre (0.5, 0), radius 0.5) inside the
    // zoom window.
    const long double y = std::sqrt(0.25L - 0.45L * 0.45L);
    EXPECT_TRUE(ColourAround(rig2, PlotLeft + XToPixel(0.05L), PlotTop + YToPixel(y), Grid));
    // Returns the shared object to zoom level 1 for later tests.
    d.iZsmith = 1;
}

} // namespace
