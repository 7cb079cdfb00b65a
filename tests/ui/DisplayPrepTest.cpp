/*
 * Checks how measured data becomes what the plot shows. The first tests call the pure conversions
 * directly: reflection coefficients, levels and detector voltages to display values, the reference
 * level of the plot top, the nearest sweep point to a marker position, and the plane extension
 * from the phase slope. PrepFixture then builds a 401-point linear sweep on a graph canvas. On it,
 * PrepareDisplay, ConvertAllPoints, RedrawMeasured, PlaceMarker and UpdateRefLevelMark are driven
 * and their axes, pixels and DisplayHooks calls checked. The fixture sets the global KufObj and
 * resets DisplayHooks in SetUp and TearDown, so each fixture test starts with no callbacks
 * installed.
 */
#include "ui/TmerD.h"

#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/TauxD.h"
#include "support/GraphRig.h"
#include "support/KufRig.h"
#include "support/Near.h"
#include "ui/GrD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

namespace {

using cplx = std::complex<long double>;

// Standing-wave ratio from a reflection magnitude, for example 0.2 gives 1.2 / 0.8 = 1.5; the
// magnitudes passed in here are all below 1, so the division never meets a zero.
long double Vswr(long double g) {
    return (1 + g) / (1 - g);
}

// Feeds four coefficients, one of them zero, through each reflectometer type; Value and Y must
// agree within 1e-12, and X within 1e-15 where ReflectionValue reports one.
TEST(DisplayValues, ReflectionInEveryReflectometerType) {
    const cplx gs[] = {{0.2L, 0.1L}, {-0.6L, 0.3L}, {0.05L, -0.7L}, {0, 0}};
    for (const cplx& g : gs) {
        // ReflectionValue takes the project's complex type, so the std::complex is copied into it
        // part by part.
        const complex c{g.real(), g.imag()};
        const long double a = std::abs(g);
        // Scalar types expect X of 0 and Y equal to the value; chart types expect the point's
        // coordinates as X and Y. A zero magnitude is expected as -160 in LogMag instead of minus
        // infinity.
        struct Want {
            int type;
            long double value, x, y;
        } wants[] = {
            {DtMag, a, 0, a},
            {DtLogMag, a == 0 ? -160 : 20 * std::log10(a), 0, a == 0 ? -160 : 20 * std::log10(a)},
            {DtVswr, Vswr(a), 0, Vswr(a)},
            {DtPhase, std::atan2(g.imag(), g.real()) * 180 / M_PIl, 0,
             std::atan2(g.imag(), g.real()) * 180 / M_PIl},
            {DtPolar, a, g.real(), g.imag()},
            {DtZSmith, a, g.real(), g.imag()},
            {DtYSmith, a, g.real(), g.imag()},
            // The Oven chart turns the plane a quarter turn: (Im G, -Re G).
            {DtOven, Vswr(a), g.imag(), -g.real()},
            {DtDelay, 1.25L, 0, 1.25L},
        };
        for (const Want& w : wants) {
            TPointValue pv;
            // The 1.25 passed here is the delay that DtDelay is expected to return as both Value
            // and Y.
            ASSERT_TRUE(ReflectionValue(w.type, c, 1.25L, pv)) << w.type;
            EXPECT_TRUE(NearAbs(pv.Value, w.value, 1e-12L)) << w.type << " " << a;
            EXPECT_TRUE(NearAbs(pv.Y, w.y, 1e-12L)) << w.type << " " << a;
            // X is compared only when the result marks it present, so the zeros in the table for
            // scalar types are never checked.
            if (pv.HasX) {
                EXPECT_TRUE(NearAbs(pv.X, w.x, 1e-15L)) << w.type;
            }
        }
    }
    TPointValue pv;
    // Power is no reflectometer type, so the conversion refuses it and returns false.
    EXPECT_FALSE(ReflectionValue(DtPower, {0.1L, 0}, 0, pv));
    // Values that are no reflection are held at 1e15, so pixels stay defined.
    ASSERT_TRUE(ReflectionValue(DtPolar, {1e20L, std::nanl("")}, 0, pv));
    EXPECT_EQ(pv.X, 1e15L);
    EXPECT_EQ(pv.Y, 1e15L);
    // A magnitude of exactly 1 would divide by zero in the VSWR formula; a finite 9999.999 is
    // expected instead.
    ASSERT_TRUE(ReflectionValue(DtVswr, {1, 0}, 0, pv));
    EXPECT_TRUE(NearAbs(pv.Value, 9999.999L, 1e-9L));
}

TEST(DisplayValues, LevelsInTheirUnits) {
    // A level of -10 dBm: 100 uW, -40 dBW, 70.71 mV in 50 ohm, 96.99 dBuV.
    const long double mw = 0.1L, v = std::sqrt(50 * 1e-4L);
    // yFactor multiplies linear units (1e6 turns 0.1 mW, given as 1e-4 W, into 100 uW) and is
    // added to log units (-10 dBm - 30 = -40 dBW).
    struct Case {
        int type;
        long double yFactor;
        long double want;
    } cases[] = {
        {DtMag, 1, std::pow(10.0L, -0.5L)},
        {DtLogMag, 0, -10},
        {DtPower, 1e6L, mw * 1e3L}, // uW
        {DtPower, 1, mw * 1e-3L},   // W
        {DtLogPower, 0, -10},       // dBm
        {DtLogPower, -30, -40},     // dBW
        {DtVolts, 1e3L, v * 1e3L},  // mV
        {DtLogVolts, 120, 20 * std::log10(v) + 120},
        {DtLogVolts, 0, 20 * std::log10(v)},
        {Dt2ndDeriv, 1, 0.5L},
    };
    for (const Case& c : cases) {
        long double got = 0;
        // The last argument is used only by Dt2ndDeriv, which expects it back unchanged as 0.5.
        ASSERT_TRUE(LevelValue(c.type, -10, c.yFactor, 0.5L, got)) << c.type;
        EXPECT_TRUE(NearRel(got, c.want, 1e-12L)) << c.type << " " << c.yFactor;
    }
    // dBuV = dBm + 107 (50 ohm), the rule of thumb.
    long double dbuv = 0;
    // 20 log10 of 0.0707 V is -23.01; adding 120 gives 96.99, within 0.02 of 97.
    LevelValue(DtLogVolts, -10, 120, 0, dbuv);
    EXPECT_TRUE(NearAbs(dbuv, 97, 0.02L));
    // VSWR from the magnitude that Mag shows: -20 dB is 0.1.
    long double s = 0;
    // -20 dB is a magnitude of 0.1, so VSWR is 1.1 / 0.9, about 1.222.
    LevelValue(DtVswr, -20, 1, 0, s);
    EXPECT_TRUE(NearAbs(s, 1.1L / 0.9L, 1e-12L));
    // Phase is not a level, so LevelValue refuses it.
    EXPECT_FALSE(LevelValue(DtPhase, -20, 1, 0, s));

    // Detector channels: volts, and 10 log10 of a square-law voltage.
    EXPECT_TRUE(NearAbs(DetectorValue(DtVolts, 0.5L, 1e3L), 500, 1e-12L));
    // 0.5 V gives 10 log10 0.5, about -3.01; the zero yFactor adds nothing.
    EXPECT_TRUE(NearAbs(DetectorValue(DtLogVolts, 0.5L, 0), 10 * std::log10(0.5L), 1e-12L));
    // Zero volts has no logarithm and shows as -100, here even with a 60 offset given.
    EXPECT_EQ(DetectorValue(DtLogVolts, 0, 60), -100);
}

TEST(DisplayValues, ReferenceLevelOfThePlotTop) {
    // 1 V in 50 ohm is 13.01 dBm.
    EXPECT_TRUE(NearAbs(TopToRefLevel(DtMag, 1, 1), 10 * std::log10(1000.0L / 50), 1e-9L));
    EXPECT_TRUE(NearAbs(TopToRefLevel(DtPower, 1000, 1e6L), 0, 1e-12L)); // 1000 uW = 0 dBm
    // A zero top and a type with no level, such as phase, both give the value 20.
    EXPECT_EQ(TopToRefLevel(DtPower, 0, 1), 20);
    EXPECT_EQ(TopToRefLevel(DtPhase, 0, 1), 20);
    // Round trip for every level type and two y factors: a top of -7.5 on log types or 0.0375 on
    // linear ones must come back within 1e-12 relative.
    for (int t : {DtMag, DtLogMag, DtPower, DtLogPower, DtVolts, DtLogVolts}) {
        for (long double yf : {1.0L, 1e3L}) {
            const long double top =
                t == DtLogMag || t == DtLogPower || t == DtLogVolts ? -7.5L : 0.0375L;
            const long double ref = TopToRefLevel(t, top, yf);
            EXPECT_TRUE(NearRel(RefLevelToDisplay(t, ref, yf, 0), top, 1e-12L)) << t << " " << yf;
        }
    }
    // Counts have no reference level, so the fallback argument 77 comes back.
    EXPECT_EQ(RefLevelToDisplay(DtCounts, 3, 1, 77), 77);
}

// Halfway positions go to the upper point (15 gives 1, 25 gives 2); positions outside 10..40, an
// empty array and NaN give -1.
TEST(DisplayMarkers, NearestPointOfAPosition) {
    const long double x[] = {10, 20, 30, 40};
    struct Case {
        long double pos;
        int32_t want;
    } cases[] = {{10, 0}, {14.9L, 0}, {15, 1},     {15.1L, 1},  {25, 2},
                 {39, 3}, {40, 3},    {9.99L, -1}, {40.01L, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(NearestPoint(x, 4, c.pos), c.want) << c.pos;
    EXPECT_EQ(NearestPoint(x, 0, 10), -1);
    EXPECT_EQ(NearestPoint(x, 4, std::nanl("")), -1);
}

// With u = -4 pi / lambda the phase is u d + pi, so the slope of the unwrapped phase over u is d;
// it is reported in millimetres, 0.0123 m giving 12.3.
TEST(DisplayPlaneExtension, SlopeOfTheUnwrappedPhase) {
    // A short moved by 12.3 mm: phase = -4 pi d / lambda + pi, over
    // 1..3 GHz in air; the slope over u = -4 pi / lambda is d.
    const int n = 201;
    std::vector<complex> g(n);
    std::vector<long double> lambda(n);
    const long double d = 0.0123L;
    for (int i = 0; i < n; ++i) {
        // Frequency steps 10 MHz from 1 GHz, so i = 200 is 3 GHz and lambda is about 0.1 m.
        lambda[i] = 299792458.0L / (1e9L + 1e7L * i);
        const long double phi = -4 * M_PIl * d / lambda[i] + M_PIl;
        g[i] = {std::cos(phi), std::sin(phi)};
    }
    long double v = 0;
    ASSERT_TRUE(PlaneExtensionOf(g.data(), lambda.data(), n, v));
    EXPECT_TRUE(NearAbs(v, 12.3L, 1e-6L));
    // One frequency repeated: no slope to give.
    std::vector<long double> same(n, 0.3L);
    // All wavelengths are equal, so u never changes and no slope exists.
    EXPECT_FALSE(PlaneExtensionOf(g.data(), same.data(), n, v));
    // A single point is accepted and gives a slope of 0.
    ASSERT_TRUE(PlaneExtensionOf(g.data(), lambda.data(), 1, v));
    EXPECT_EQ(v, 0);
}

// A measurement system with a 401-point sweep from 1 MHz to 3 GHz and a
// graph canvas.
struct PrepFixture : ::testing::Test {
    // A 640 by 420 pixel canvas that RedrawMeasured draws into and Save writes out.
    GraphRig rig{640, 420};
    KufRig kr{50000, 300000000};
    // Buffers come first; the plan edits must precede Build for KufObj->N to become 401.
    void SetUp() override {
        AllocDataBuffers();
        KufObj = &kr.k;
        kr.k.Refl->Init();
        kr.k.Refl->Active = true;
        kr.Plan().Fdistri = FdLinear;
        // Plan frequencies count in 10 Hz units here: 100000 is 1 MHz and 300000000 is 3 GHz,
        // which is why FreqDivisor comes out as 100000 on a MHz axis.
        kr.Plan().Fstart = 100000;
        kr.Plan().Fstop = 300000000;
        kr.Plan().Nlin = 401;
        kr.Build();
        // No callback from an earlier test may fire during this one.
        DisplayHooks = TDisplayHooks{};
    }
    void TearDown() override {
        // The global pointer is cleared before the buffers it may reach are freed.
        KufObj = nullptr;
        FreeDataBuffers();
        DisplayHooks = TDisplayHooks{};
    }
};

// A 1 MHz to 3 GHz sweep is shown in MHz; the first and last trace columns are XToPixel of the
// first and last frequency.
TEST_F(PrepFixture, FrequencyAxisOfTheSweep) {
    ASSERT_EQ(KufObj->N, 401);
    DisplObj->Typ = DtLogMag;
    PrepareDisplay(0);
    EXPECT_EQ(FreqDivisor, 100000);
    EXPECT_TRUE(NearAbs(DisplObj->XMin, 1, 1e-12L));
    EXPECT_TRUE(NearAbs(DisplObj->XMax, 3000, 1e-12L));
    EXPECT_EQ(DisplObj->XTitle.str(), "Freq (MHz)");
    EXPECT_EQ(DisplObj->XUnitHz, 1e6L);
    EXPECT_TRUE(ActiveTraces[1]);
    // Columns: the first point at 1 MHz, the last at 3000 MHz.
    EXPECT_EQ(TraceScreenX[0], XToPixel(1));
    EXPECT_EQ(TraceScreenX[400], XToPixel(3000));
    EXPECT_EQ(TraceScreenY[0][5], -1);
}

// User limits of 0.5 and 0.8 lie below the smallest possible VSWR of 1; the range and window still
// come out as 1 to 2.
TEST_F(PrepFixture, VswrAndPhaseRanges) {
    DisplObj->Typ = DtVswr;
    DisplObj->Types[DtVswr].Y.MinUser = 0.5L;
    DisplObj->Types[DtVswr].Y.MaxUser = 0.8L;
    PrepareDisplay(1);
    EXPECT_EQ(DisplObj->YMin, 1);
    EXPECT_EQ(DisplObj->YMax, 2);
    EXPECT_TRUE(NearAbs(DisplObj->WinYMin, 1, 1e-15L));
    EXPECT_TRUE(NearAbs(DisplObj->WinYMax, 2, 1e-15L));

    DisplObj->Typ = DtPhase;
    DisplObj->Types[DtPhase].Y.MinUser = -180;
    DisplObj->Types[DtPhase].Y.MaxUser = 180;
    PrepareDisplay(1);
    // A 360 degree span gets 45 degree steps, eight divisions; the 200 degree span below gets 20
    // degree steps, ten divisions.
    EXPECT_EQ(YStep, 45);
    DisplObj->Types[DtPhase].Y.MinUser = -100;
    DisplObj->Types[DtPhase].Y.MaxUser = 100;
    PrepareDisplay(1);
    EXPECT_EQ(YStep, 20);
}

TEST_F(PrepFixture, PointsBecomePixelsAndTracesAreDrawn) {
    DisplObj->Typ = DtLogMag;
    DisplObj->Types[DtLogMag].Y.UseDflt = false;
    DisplObj->Types[DtLogMag].Y.MinUser = -40;
    DisplObj->Types[DtLogMag].Y.MaxUser = 0;
    PrepareDisplay(1);
    for (int i = 0; i < 401; ++i) {
        // Magnitudes repeat every 40 points from 0 dB to -39 dB, so point 3 is -3 dB.
        const long double a = std::pow(10.0L, -(i % 40) / 20.0L); // 0..-39 dB
        MeasRfl[i] = {a, 0};
    }
    MeasRfl[7] = {0, 0};     // -160 dB, far below the plot
    MeasRfl[9] = {1e20L, 0}; // held at 1e15
    ConvertAllPoints();
    SetShownPoints(401);
    EXPECT_TRUE(NearAbs(DisplObj->YValues[3], -3, 1e-12L));
    EXPECT_EQ(TraceScreenY[0][3], YToPixel(-3));
    // A value far below the plot still gets its computed pixel row rather than a missing one.
    EXPECT_EQ(TraceScreenY[0][7], YToPixel(-160));
    // 1e20 is held at 1e15, which LogMag shows as 20 times 15, that is 300 dB.
    EXPECT_TRUE(NearAbs(DisplObj->YValues[9], 20 * std::log10(1e15L), 1e-9L));
    RedrawMeasured(false);
    ASSERT_FALSE(rig.Save("measured_logmag").empty());
    // The trace passes the point of -3 dB in trace 1's colour.
    const int x = PlotLeft + TraceScreenX[3], y = PlotTop + TraceScreenY[0][3];
    bool found = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            found = found || rig.At(x + dx, y + dy) == PortColor[1];
    EXPECT_TRUE(found);

    // XOR drawing twice leaves the picture as it was.
    const QImage before = rig.Image().copy();
    // XOR drawing changes the image once and restores it on the second pass, so traces drawn this
    // way can be erased by drawing them again.
    XorDrawTraces();
    EXPECT_NE(rig.Image(), before);
    XorDrawTraces();
    EXPECT_EQ(rig.Image(), before);
}

// With a single frequency the X axis counts points from 0 to N-1 and its title names that
// frequency.
TEST_F(PrepFixture, SingleFrequencyOnThePointAxis) {
    kr.Plan().Fdistri = FdSingle;
    kr.Plan().Fsing = 100000000; // 1 GHz
    kr.Plan().Nsing = 11;
    kr.Build();
    DisplObj->Typ = DtLogMag;
    PrepareDisplay(0);
    EXPECT_EQ(DisplObj->Types[DtLogMag].TypX, XkPoints);
    EXPECT_EQ(DisplObj->XTitle.str(), "Points at " + FreToText(100000000, true));
    EXPECT_EQ(DisplObj->XMax, KufObj->N - 1);
}

TEST_F(PrepFixture, MarkersFindTheirPoints) {
    DisplObj->Typ = DtLogMag;
    int moved = 0;
    // Marker 1 is put halfway between points 1 and 2, marker 2 at 5 GHz beyond the sweep, and
    // markers above 2 report no position.
    DisplayHooks.MarkerPosition = [](int n, long double& pos) {
        if (n > 2)
            return false;
        // Marker 1 exactly between points 1 and 2 (1 MHz + 7.4975 MHz steps).
        pos = n == 1 ? (1e6L + 1.5L * 7.4975e6L) : 5e9L;
        return true;
    };
    // Only marker 1 may be moved, so PlaceMarker(1) reaches MoveMarker once.
    DisplayHooks.MarkerAllowed = [](int n) { return n == 1; };
    DisplayHooks.MoveMarker = [&moved](int, int32_t, int32_t) { ++moved; };
    PrepareDisplay(0);
    EXPECT_EQ(MarkerIndex[1], 2); // a tie goes to the upper point
    EXPECT_EQ(MarkerIndex[2], -1);
    PlaceMarker(1);
    EXPECT_EQ(moved, 1);
}

} // namespace

namespace {

TEST_F(PrepFixture, AutomaticReferenceLevelFollowsThePlotTop) {
    TSpe& s = *kr.k.Spe;
    s.Present = true;
    s.Active = true;
    s.DisplayTypes.set(DtLogMag);
    s.GainCtrl = 1;
    s.AutoRefLvl = true;
    s.OfsetDB = 3;
    DisplObj->Typ = DtLogMag;
    DisplObj->Types[DtLogMag].Y.UseDflt = false;
    DisplObj->Types[DtLogMag].Y.MinUser = -60;
    DisplObj->Types[DtLogMag].Y.MaxUser = -10;
    int rows = 0;
    // Counts the status-row refreshes that PrepareDisplay requests.
    DisplayHooks.SpeStatusRows = [&rows] { ++rows; };
    PrepareDisplay(1);
    // The plot top of -10 dBm less the analyzer's offset.
    EXPECT_TRUE(NearAbs(s.RefLevel, -13, 1e-6L));
    EXPECT_EQ(rows, 1);
}

} // namespace

namespace {

// The analyzer's reference-level mark: beside the plot at the row of the
// level, pinned to the top or bottom when the level is off the plot, and
// only while the analyzer's trace can be drawn in the selected type.
TEST_F(PrepFixture, ReferenceLevelMarkStandsBesideThePlot) {
    struct Mark {
        bool shown = false;
        int x = 0, y = 0, w = 0, h = 0;
        TColor colour = 0;
        bool clickable = false;
    };
    // The level is Att - 40 + offset against a plot from -60 to -10: 31 gives -9, above the top;
    // 30 with -25 gives -35, on the plot; 0 with -30 gives -70, below the bottom.
    struct Case {
        const char* name;
        int type;
        bool active, show;
        int preamp, att; // level Att - 40 dBm, as the preamplifier's attenuator gives it
        float offset;
        int gainCtrl;
        bool shown;
        char where; // 't' top, 'b' bottom, 'r' at the level's row
    } cases[] = {
        {"above the plot", DtLogMag, true, true, 1, 31, 0, 1, true, 't'},
        {"on the plot", DtLogMag, true, true, 1, 10, 0, 1, true, 'r'},
        {"offset onto the plot", DtLogMag, true, true, 1, 30, -25, 0, true, 'r'},
        {"below the plot", DtLogMag, true, true, 1, 0, -30, 1, true, 'b'},
        {"analyzer switched off", DtLogMag, false, true, 1, 10, 0, 1, false, 0},
        {"trace hidden", DtLogMag, true, false, 1, 10, 0, 1, false, 0},
        {"VSWR", DtVswr, true, true, 1, 10, 0, 1, false, 0},
        {"type the analyzer has not", DtPhase, true, true, 1, 10, 0, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSpe& s = *kr.k.Spe;
        s.Present = true;
        s.Active = c.active;
        s.Show = c.show;
        s.DisplayTypes.reset();
        for (int t : {DtMag, DtLogMag, DtPower, DtLogPower})
            s.DisplayTypes.set(t);
        s.GainCtrl = c.gainCtrl;
        s.AutoRefLvl = false;
        s.Att = static_cast<uint8_t>(c.att);
        s.Preamp = static_cast<uint8_t>(c.preamp);
        s.RefLevel = static_cast<float>(c.att - 40);
        s.OfsetDB = c.offset;
        DisplObj->Typ = static_cast<uint8_t>(c.type);
        DisplObj->Types[DtLogMag].Y.UseDflt = false;
        DisplObj->Types[DtLogMag].Y.MinUser = -60;
        DisplObj->Types[DtLogMag].Y.MaxUser = -10;
        Mark m;
        m.shown = !c.shown; // must be overwritten either way
        DisplayHooks.RefLevelMark = [&m](bool shown, int x, int y, int w, int h, TColor colour,
                                         bool clickable, const std::string&) {
            m = {shown, x, y, w, h, colour, clickable};
        };
        PrepareDisplay(1);
        UpdateRefLevelMark();
        ASSERT_EQ(m.shown, c.shown);
        if (!c.shown)
            continue;
        // The level the mark should stand at, e.g. 10 - 40 + 0 = -30 dB.
        const long double v = (c.att - 40) + c.offset;
        EXPECT_EQ(m.x, PlotRight + 3);
        switch (c.where) {
        case 't':
            EXPECT_EQ(m.y, PlotTop);
            break;
        case 'b':
            // A mark pinned to the plot's edge is 7 tall, so at the bottom its top sits 7 above
            // PlotBottom.
            EXPECT_EQ(m.y, PlotBottom - 7);
            break;
        default:
            // Centred on the level's row.
            EXPECT_EQ(m.y + 2, PlotTop + YToPixel(v));
            EXPECT_GT(m.y, PlotTop);
            EXPECT_LT(m.y, PlotBottom);
        }
        EXPECT_EQ(m.w, c.where == 'r' ? 7 : 5);
        EXPECT_EQ(m.h, c.where == 'r' ? 5 : 7);
        // Only a gain control of 1 makes the mark clickable; a clickable mark takes colour 0xC000,
        // the others clRed.
        const bool clickable = c.gainCtrl == 1;
        EXPECT_EQ(m.clickable, clickable);
        EXPECT_EQ(m.colour, clickable ? TColor{0xC000} : TColor{clRed});
    }
}

} // namespace
