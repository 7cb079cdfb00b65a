#include "ui/MrkD.h"

#include "calib/Tdr.h"
#include "core/Globals.h"
#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/Sweeps.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "support/GraphRig.h"
#include "support/Near.h"
#include "support/TempHome.h"
#include "ui/Displ.h"
#include "ui/TmerD.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr long double Pi = std::numbers::pi_v<long double>;

// Fixed-point text of a hand-computed value (the cases avoid halves).
std::string Fix(long double x, int decimals) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*Lf", decimals, x);
    return b;
}

long double ArgDeg(complex g) {
    return std::atan2(g.im, g.re) * 180 / Pi;
}

// A five-point sweep from 100 to 140 MHz measured by the reflectometer,
// markers 1 and 2 on with the marker window open.
class Readouts : public ::testing::Test {
  protected:
    void SetUp() override {
        CreateGlobals();
        TKuf& k = *KufObj;
        k.Refl = std::make_unique<TRefl>();
        k.Skalar = std::make_unique<TSkalar>();
        k.Spe = std::make_unique<TSpe>();
        k.Refl->Present = k.Refl->Active = k.Refl->ShownNow = true;
        k.Skalar->Present = true;
        k.Skalar->Active = k.Skalar->ShownNow = false;
        k.Spe->Present = true;
        k.Spe->Active = k.Spe->ShownNow = false;
        k.N = 5;
        for (int i = 0; i < 5; ++i)
            k.Fr[i] = 10000000 + i * 1000000; // 100 MHz + i x 10 MHz
        MarkerHooks = TMarkerHooks{};
        // The readout texts outlive the globals; start each case without
        // the previous one's.
        for (auto* texts : {&MrkXText, &MrkVal1Text, &MrkVal2Text})
            texts->fill(std::string());
        MarkerHooks.MarkerWindowVisible = [this] { return windowOpen; };
        MarkerHooks.ShowMarkerWindow = [this] {
            windowOpen = true;
            ++shown;
            UpdateMarkersAllowed();
        };
        SetDisplay(DtLogMag, XkFreq);
        MarkersOn(2);
        SetShownPoints(5);
    }
    void TearDown() override {
        MarkerHooks = TMarkerHooks{};
        FreeGlobals();
    }

    // Display type t over X kind kind with the X values the display would
    // hold (frequencies in hertz, or given ones).
    void SetDisplay(int t, int kind, const std::vector<long double>& x = {}) {
        DisplObj->Typ = static_cast<uint8_t>(t);
        DisplObj->Types[t].TypX = static_cast<uint8_t>(kind);
        DisplObj->Nx = KufObj->N;
        for (int i = 0; i < KufObj->N; ++i)
            DisplObj->XValues[i] = x.empty() ? KufObj->Fr[i] * 10.0L : x[i];
        XNotFrequency = DisplObj->IsRoundDisplay() || kind == XkChannel;
        BindMarkerTraces();
        MarkerColumnTitles();
    }
    // Point i measured as g and converted for the current display.
    void Measure(int32_t i, complex g) {
        MeasRfl[i] = g;
        ConvertPointForDisplay(i);
    }

    TempHome home;
    bool windowOpen = true;
    int shown = 0;
};

TEST_F(Readouts, RectangularValuesFollowTheReflection) {
    struct Case {
        int type;
        complex g;
        long double want;
        int decimals;
    } cases[] = {
        {DtMag, {0.3L, -0.4L}, 0.5L, 3},
        {DtLogMag, {0.3L, -0.4L}, 20 * std::log10(0.5L), 2},
        {DtLogMag, {0.001L, 0}, -60, 2},
        {DtVswr, {0, 0.5L}, 3, 2},
        {DtVswr, {0.2L, 0}, 1.2L / 0.8L, 2},
        {DtPhase, {-1, 1}, 135, 1},
        {DtPhase, {0.1L, -0.3L}, std::atan2(-0.3L, 0.1L) * 180 / Pi, 1},
    };
    for (const Case& c : cases) {
        SetDisplay(c.type, XkFreq);
        Measure(3, c.g);
        ComputeMarkerReadout(1, 3);
        SCOPED_TRACE(DisplTypeNames[c.type]);
        EXPECT_TRUE(NearAbs(MrkValue[1], c.want, 1e-9L));
        EXPECT_EQ(MrkVal2Text[1], Fix(c.want, c.decimals));
        EXPECT_EQ(MrkXText[1], "130");
        EXPECT_EQ(FreqPos[1], 130e6L);
    }
}

TEST_F(Readouts, CircularChartsReadBothCoordinates) {
    const complex g{0.2L, 0.4L}; // z = 1 + j on the impedance chart
    const long double F = 120e6L;
    struct Case {
        int type;
        bool rlc;
        std::string val1, val2;
    } cases[] = {
        {DtPolar, false, Fix(std::hypot(0.2L, 0.4L), 3), Fix(ArgDeg(g), 1)},
        {DtZSmith, false, "1.000", "1.000"},
        // R = 50 x 1 ohm, L = 50 x 1 / (2 pi F) in nH.
        {DtZSmith, true, "50", Fix(50 / (2 * Pi * F) * 1e9L, 2)},
        // y = (1 - G) / (1 + G) = (0.4 - 0.4j) / ... : computed by hand below.
        {DtOven, false, Fix(0.25L - ArgDeg(g) / 720, 3),
         Fix((1 + std::hypot(0.2L, 0.4L)) / (1 - std::hypot(0.2L, 0.4L)), 2)},
    };
    for (const Case& c : cases) {
        MrkSet.Brlc = c.rlc;
        SetDisplay(c.type, XkPolar);
        Measure(2, g);
        ComputeMarkerReadout(1, 2);
        SCOPED_TRACE(std::string(DisplTypeNames[c.type]) + (c.rlc ? " RLC" : ""));
        EXPECT_EQ(MrkVal1Text[1], c.val1);
        EXPECT_EQ(MrkVal2Text[1], c.val2);
        EXPECT_EQ(MrkXText[1], "120");
    }

    // Admittance chart: y = (1 - G) / (1 + G).
    const complex one_g{0.8L, -0.4L}, onepg{1.2L, 0.4L};
    const long double den = onepg.re * onepg.re + onepg.im * onepg.im;
    const long double yr = (one_g.re * onepg.re + one_g.im * onepg.im) / den;
    const long double yi = (one_g.im * onepg.re - one_g.re * onepg.im) / den;
    MrkSet.Brlc = false;
    SetDisplay(DtYSmith, XkPolar);
    Measure(2, g);
    ComputeMarkerReadout(1, 2);
    EXPECT_EQ(MrkVal1Text[1], Fix(yr, 3));
    EXPECT_EQ(MrkVal2Text[1], Fix(yi, 3));
    MrkSet.Brlc = true;
    ComputeMarkerReadout(1, 2);
    EXPECT_TRUE(NearRel(MrkValue2[1], 50 / yr, 1e-12L));
    EXPECT_TRUE(NearRel(MrkValue[1], yi / 50 / (2 * Pi * F) * 1e12L, 1e-12L));
}

TEST_F(Readouts, SmithEdgesGiveDefinedTexts) {
    struct Case {
        int type;
        complex g;
        int32_t fr; // frequency count of the point
        std::string val1, val2;
    } cases[] = {
        // Matched load on the admittance chart: 50 ohm, no capacitance.
        {DtYSmith, {0, 0}, 10000000, "50", "0"},
        // An open is lossless there: infinite parallel resistance.
        {DtYSmith, {1, 0}, 10000000, "Inf", "0"},
        // At 0 Hz a reactance has no inductance or capacitance.
        {DtZSmith, {0.2L, 0.4L}, 0, "50", "---"},
        {DtYSmith, {0.2L, 0.4L}, 0, Fix(50 / 0.5L, 0), "---"},
        // An open on the impedance chart reads the open-circuit value.
        {DtZSmith, {1, 0}, 10000000, "5E+6", Fix(0, 0)},
    };
    MrkSet.Brlc = true;
    for (const Case& c : cases) {
        KufObj->Fr[1] = c.fr;
        SetDisplay(c.type, XkPolar);
        Measure(1, c.g);
        ComputeMarkerReadout(1, 1);
        SCOPED_TRACE(std::string(DisplTypeNames[c.type]) + " " + std::to_string(c.g.re));
        EXPECT_EQ(MrkVal1Text[1], c.val1);
        if (c.type == DtZSmith && c.g.re == 1)
            // 50 x 99999.999 / (2 pi 100 MHz) nH: finite, no text of a non-number.
            EXPECT_TRUE(NearRel(MrkValue[1], 50 * 99999.999L / (2 * Pi * 1e8L) * 1e9L, 1e-12L));
        else
            EXPECT_EQ(MrkVal2Text[1], c.val2);
        EXPECT_EQ(MrkVal1Text[1].find("NAN"), std::string::npos);
    }
}

TEST_F(Readouts, DeltaRowOfEachAxis) {
    MrkSet.Bdelta = true;
    UpdateMarkersAllowed();
    ASSERT_TRUE(MrkSet.DeltaAllow);

    // Frequency axis: marker 2 below marker 1 reads a minus sign.
    SetDisplay(DtLogMag, XkFreq);
    ComputeMarkerReadout(1, 1); // 110 MHz
    ComputeMarkerReadout(2, 0); // 100 MHz
    EXPECT_EQ(DeltaXText, "-10");
    ComputeMarkerReadout(1, 0);
    ComputeMarkerReadout(2, 1);
    EXPECT_EQ(DeltaXText, "10");

    // Phase: 170 and -170 degrees are 20 degrees apart.
    SetDisplay(DtPhase, XkFreq);
    Measure(0, {std::cos(170 * Pi / 180), std::sin(170 * Pi / 180)});
    Measure(1, {std::cos(-170 * Pi / 180), std::sin(-170 * Pi / 180)});
    ComputeMarkerReadout(1, 0);
    ComputeMarkerReadout(2, 1);
    EXPECT_EQ(DeltaVal2Text, "20.0");

    // Points axis.
    SetDisplay(DtMag, XkPoints, {0, 1, 2, 3, 4});
    ComputeMarkerReadout(1, 4);
    ComputeMarkerReadout(2, 1);
    EXPECT_EQ(MrkXText[2], "1");
    EXPECT_EQ(DeltaXText, "-3");

    // Polar: magnitude and angle differences, the angle taken the short way.
    SetDisplay(DtPolar, XkPolar);
    Measure(2, {0, 0.5L});
    Measure(3, {0.8L * std::cos(-100 * Pi / 180), 0.8L * std::sin(-100 * Pi / 180)});
    ComputeMarkerReadout(1, 2);
    ComputeMarkerReadout(2, 3);
    EXPECT_EQ(DeltaVal1Text, "0.300");
    EXPECT_EQ(DeltaVal2Text, "170.0");
}

TEST_F(Readouts, TimeDomainPositionsNearZeroReadZero) {
    struct Case {
        int kind;
        long double x;
        std::string text;
    } cases[] = {
        {XkTime, 3e-7L, "0"},   {XkTime, -5e-7L, "0"}, {XkTime, 12.34L, "12.34"},
        {XkAir, 2e-6L, "2E-6"}, {XkLine, 1.5L, "1.5"},
    };
    for (const Case& c : cases) {
        SetDisplay(DtTrueTdr, c.kind, {0, c.x, 0, 0, 0});
        ComputeMarkerReadout(3, 1);
        EXPECT_EQ(MrkXText[3], c.text) << static_cast<double>(c.x);
        EXPECT_EQ(TdrPos[c.kind][3], c.x);
    }
}

TEST_F(Readouts, ChannelCellShowsWholeChannels) {
    DisplObj->Kanaly.SetNperChnl(10); // whole within 0.05
    SetDisplay(DtLogMag, XkChannel, {12.3L, 12.0L, -3.0L, 11.96L, 10.2L});
    struct Case {
        int32_t i;
        std::string chnl;
    } cases[] = {{0, ""}, {1, "12"}, {2, "1021"}, {3, "12"}};
    for (const Case& c : cases) {
        ComputeMarkerReadout(1, c.i);
        EXPECT_EQ(MrkVal1Text[1], c.chnl) << c.i;
        EXPECT_EQ(ChnlPos[1], DisplObj->XValues[c.i]);
    }
    EXPECT_EQ(MrkXText[1], "130"); // the frequency of point 3
    EXPECT_EQ(ChnlFreqPos[1], 130e6L);

    // Differences count as whole channels by their distance to the nearest
    // one, so 12.2 - 10.2 (not exactly 2 in binary) is 2.
    DisplObj->XValues[0] = 12.2L;
    MrkSet.Bdelta = true;
    UpdateMarkersAllowed();
    ComputeMarkerReadout(1, 4);
    ComputeMarkerReadout(2, 0);
    EXPECT_EQ(DeltaVal1Text, "2");
    EXPECT_EQ(DeltaXText, "-40");
    DisplObj->XValues[0] = 12.3L;
    ComputeMarkerReadout(2, 0);
    EXPECT_EQ(DeltaVal1Text, "");
}

TEST_F(Readouts, ReferenceTraceIsSubtracted) {
    // Reference sweep at 0.5 (-6.02 dB) on every point.
    RefTrace->nf = 5;
    RefTrace->RflEna = true;
    for (int i = 0; i < 5; ++i) {
        RefTrace->Fre.push_back(KufObj->Fr[i]);
        RefTrace->Rfl.push_back({0.5L, 0});
    }
    SetDisplay(DtLogMag, XkFreq);
    Measure(2, {0.1L, 0});
    MrkSet.MinusRefEnabled = true;
    ComputeMarkerReadout(1, 2);
    EXPECT_EQ(MrkVal2Text[1], Fix(-20 - 20 * std::log10(0.5L), 2));
}

TEST_F(Readouts, TableRowsTakeTheTexts) {
    MrkSet.Bdelta = true;
    UpdateMarkersAllowed();
    SetDisplay(DtLogMag, XkFreq);
    PrepareMarkerTable();
    EXPECT_EQ(MrkTable.RowCount(), 4);
    EXPECT_EQ(MrkTable.ColumnCount(), 4);
    EXPECT_EQ(MrkTable.Cell(0, 1), "2-1");
    EXPECT_EQ(MrkTable.Cell(1, 1), "Refl");
    EXPECT_EQ(MrkTable.Cell(0, 2), "1");
    EXPECT_EQ(MrkTable.Cell(0, 3), "2 +");
    EXPECT_EQ(MrkTable.Cell(3, 0), "dB");
    Measure(0, {0.1L, 0});
    Measure(4, {0.01L, 0});
    MarkerIndex[1] = 0;
    MarkerIndex[2] = 4;
    RefreshMarkerReadout(1);
    RefreshMarkerReadout(2);
    EXPECT_EQ(MrkTable.Cell(2, 2), "100");
    EXPECT_EQ(MrkTable.Cell(3, 2), "-20.00");
    EXPECT_EQ(MrkTable.Cell(2, 3), "140");
    EXPECT_EQ(MrkTable.Cell(3, 3), "-40.00");
    EXPECT_EQ(MrkTable.Cell(2, 1), "40");
    EXPECT_EQ(MrkTable.Cell(3, 1), "-20.00");

    // A circular chart has a fifth column: both coordinates.
    SetDisplay(DtPolar, XkPolar);
    Measure(4, {0.01L, 0});
    PrepareMarkerTable();
    EXPECT_EQ(MrkTable.ColumnCount(), 5);
    RefreshMarkerReadout(2);
    EXPECT_EQ(MrkTable.Cell(3, 3), "0.010");
    EXPECT_EQ(MrkTable.Cell(4, 3), "0.0");
}

TEST_F(Readouts, ColumnTitlesAndSamples) {
    struct Case {
        int type, kind;
        bool rlc;
        const char *meno3, *meno4, *sample3, *sample4;
    } cases[] = {
        {DtPolar, XkPolar, false, "Mag", "Phase", "+8.888", "+888.8 "},
        {DtZSmith, XkPolar, true, "R (ohm)", "L (nH)", "R (ohm) ", "+8.88E-8 "},
        {DtZSmith, XkPolar, false, "Re Z", "Im Z", "+8.888", "+8.888 "},
        // Titles without a sample keep the previous column's.
        {DtYSmith, XkPolar, false, "Re Y", "Im Y", "8888.888 ", "8888.888 "},
        {DtOven, XkPolar, false, "L/Lambda", "VSWR", "L/Lambda ", "VSWR "},
        {DtVswr, XkFreq, false, "VSWR", "", "8888.888 ", "8888.888 "},
        {DtLogMag, XkChannel, false, "Chnl", "dB", "Chnl ", "-888.80 "},
        {DtDelay, XkFreq, false, "Delay (ns)", "", "Delay (ns) ", "Delay (ns) "},
    };
    for (const Case& c : cases) {
        MrkSet.Brlc = c.rlc;
        SetDisplay(c.type, c.kind);
        SCOPED_TRACE(DisplTypeNames[c.type]);
        EXPECT_EQ(MrkTable.Meno3, c.meno3);
        EXPECT_EQ(MrkTable.Meno4, c.meno4);
        std::string text;
        for (int col = 0; col <= 2; ++col)
            ColumnSampleText(col, text);
        ColumnSampleText(3, text);
        EXPECT_EQ(text, c.sample3);
        ColumnSampleText(4, text);
        EXPECT_EQ(text, c.sample4);
    }
}

TEST_F(Readouts, DeltaFrequencyTexts) {
    struct Case {
        int32_t d;
        const char* text;
    } cases[] = {{-1000000, "-10"}, {1000000, "10"}, {0, "0"}, {-1234, "-0.012"}, {150, "0.002"}};
    for (const Case& c : cases)
        EXPECT_EQ(DeltaFreqText(c.d), c.text) << c.d;
}

// --- Moves -------------------------------------------------------------------

TEST_F(Readouts, ArrowMovesStayInsideTheSweep) {
    SetActiveMarker(1);
    CoarseStep = 20;
    struct Case {
        bool coarse, right;
        int32_t from, to;
    } cases[] = {
        {false, true, 4, 4}, {false, true, 2, 3}, {false, false, 0, 0},
        {true, false, 5, 0}, {true, true, 1, 4},
    };
    for (const Case& c : cases) {
        MarkerIndex[1] = c.from;
        if (c.coarse)
            MoveMarkerStep(c.right);
        else
            MoveMarkerPoint(c.right);
        EXPECT_EQ(MarkerIndex[1], c.to) << c.from << (c.right ? " right" : " left");
    }
    // The readout follows the move.
    MarkerIndex[1] = 1;
    MoveMarkerPoint(true);
    EXPECT_EQ(MrkXText[1], "120");

    // Without data, or with the active marker not allowed, nothing moves.
    SetShownPoints(0);
    MoveMarkerPoint(false);
    EXPECT_EQ(MarkerIndex[1], 2);
    SetShownPoints(5);
    MrkSet.Allowed[1] = false;
    MoveMarkerStep(false);
    EXPECT_EQ(MarkerIndex[1], 2);
}

TEST_F(Readouts, AMoveThereAndBackRestoresTheGraph) {
    GraphRig rig(300, 200);
    ComputeLayout(false);
    for (int i = 0; i < 5; ++i) {
        TraceScreenX[i] = 30 + 50 * i;
        TraceScreenY[0][i] = 60 + 10 * i;
    }
    const QImage empty = rig.Image().copy();
    SetActiveMarker(1);
    MarkerIndex[1] = 1;
    PlaceMarker(1);
    const QImage atOne = rig.Image().copy();
    EXPECT_NE(atOne, empty);
    MoveMarkerPoint(true);
    EXPECT_NE(rig.Image(), atOne);
    EXPECT_EQ(DrawnX[1], 130);
    EXPECT_EQ(DrawnY[1], 80);
    MoveMarkerPoint(false);
    EXPECT_EQ(rig.Image(), atOne);
    EraseMarkers();
    EXPECT_EQ(rig.Image(), empty);
}

TEST_F(Readouts, FindTakesTheFirstExtreme) {
    SetDisplay(DtMag, XkFreq);
    const long double mags[] = {0.2L, 0.7L, 0.1L, 0.7L, 0.1L};
    for (int i = 0; i < 5; ++i)
        Measure(i, {mags[i], 0});
    SetActiveMarker(2);
    MarkerToMaxMin(true);
    EXPECT_EQ(MarkerIndex[2], 1);
    MarkerToMaxMin(false);
    EXPECT_EQ(MarkerIndex[2], 2);
    EXPECT_EQ(MrkVal2Text[2], "0.100");
    // Only the shown points count.
    SetShownPoints(2);
    MarkerToMaxMin(false);
    EXPECT_EQ(MarkerIndex[2], 0);
}

TEST_F(Readouts, DeltaModeSwitching) {
    // Marker 2 off: switching on does nothing.
    MarkersOffFrom(2);
    ToggleDeltaMarker();
    EXPECT_FALSE(MrkSet.Bdelta);
    // Marker 2 on but not shown (its device is not in this display).
    MarkersOn(2);
    MrkSet.MrkDev[2] = 1;
    UpdateMarkersAllowed();
    ToggleDeltaMarker();
    EXPECT_FALSE(MrkSet.Bdelta);

    // With marker 2 active both stay where they are and 2 stays active.
    MrkSet.MrkDev[2] = 0;
    UpdateMarkersAllowed();
    SetActiveMarker(2);
    MarkerIndex[1] = 1;
    MarkerIndex[2] = 3;
    std::vector<bool> shifts;
    MarkerHooks.ShiftInfoCells = [&](bool down) { shifts.push_back(down); };
    ToggleDeltaMarker();
    EXPECT_TRUE(MrkSet.Bdelta);
    EXPECT_TRUE(MrkSet.DeltaAllow);
    EXPECT_EQ(MrkSet.Act, 2);
    EXPECT_EQ(MarkerIndex[1], 1);
    EXPECT_EQ(MarkerIndex[2], 3);
    EXPECT_EQ(MrkTable.Cell(0, 1), "2-1");
    EXPECT_EQ(MrkTable.Cell(2, 1), "20");

    // Switching off always works, even with marker 2 no longer allowed.
    MrkSet.Allowed[2] = false;
    ToggleDeltaMarker();
    EXPECT_FALSE(MrkSet.Bdelta);
    EXPECT_FALSE(MrkSet.DeltaAllow);
    EXPECT_EQ(shifts, (std::vector<bool>{true, false}));
    EXPECT_EQ(MrkTable.Cell(0, 1), "1");
}

TEST_F(Readouts, SelectingAMarkerSwitchesItOnAndShowsTheWindow) {
    windowOpen = false;
    MarkerIndex[4] = 99; // beyond the sweep
    SelectMarker(4);
    EXPECT_EQ(shown, 1);
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(MrkSet.IsOn[n]) << n;
    EXPECT_EQ(MrkSet.Act, 4);
    EXPECT_EQ(MarkerIndex[4], 4);
    EXPECT_EQ(MrkXText[4], "140");
    // A marker that is on only becomes active.
    MarkerIndex[2] = 3;
    SelectMarker(2);
    EXPECT_EQ(MrkSet.Act, 2);
    EXPECT_EQ(MarkerIndex[2], 3);
    // Next ON switches on 5; the active marker is brought back into the
    // sweep and read again.
    MarkerIndex[2] = 7;
    ShowNextMarker();
    EXPECT_TRUE(MrkSet.IsOn[5]);
    EXPECT_EQ(MrkSet.Act, 2);
    EXPECT_EQ(MarkerIndex[2], 4);
    EXPECT_EQ(MrkXText[2], "140");
    // Numbers outside 1..9 do nothing.
    SelectMarker(0);
    SelectMarker(10);
    EXPECT_FALSE(MrkSet.IsOn[6]);
}

// --- Shown traces and bindings ----------------------------------------------

TEST_F(Readouts, ShownTracesFollowTheDevices) {
    TKuf& k = *KufObj;
    k.Refl->DisplayTypes.reset();
    k.Refl->DisplayTypes.set(DtLogMag).set(DtVolts);
    k.Skalar->DisplayTypes.set(DtLogMag);
    k.Spe->DisplayTypes.set(DtLogMag).set(DtVolts);
    k.Skalar->Active = k.Spe->Active = true;
    struct Case {
        int type;
        bool reflShow, powMeas;
        std::vector<int> traces;
    } cases[] = {
        {DtLogMag, true, false, {1, 5, 6}},
        {DtVolts, true, false, {1, 2, 3, 4, 6}},
        {DtLogMag, false, true, {6}},
        {DtPhase, true, false, {}},
    };
    for (const Case& c : cases) {
        k.Refl->Show = c.reflShow;
        k.Skalar->PowMeas = c.powMeas;
        DisplObj->Typ = static_cast<uint8_t>(c.type);
        UpdateShownTraces();
        std::vector<int> on;
        for (int t = 1; t <= TraceCount; ++t)
            if (ActiveTraces[t])
                on.push_back(t);
        EXPECT_EQ(on, c.traces) << DisplTypeNames[c.type];
        EXPECT_EQ(AnyTraceShown, !c.traces.empty());
        EXPECT_EQ(k.Skalar->ShownNow, ActiveTraces[5]);
        uint8_t set = 0;
        int count = 0;
        ShownTraceSet(set, count);
        EXPECT_EQ(count, static_cast<int>(c.traces.size()));
    }
}

TEST_F(Readouts, MarkerTracesFollowTheirChannels) {
    MarkersOn(4);
    MrkSet.MrkChnl[2] = 5;
    MrkSet.MrkChnl[3] = 6;
    MrkSet.MrkChnl[4] = 3;
    ActiveTraces.fill(false);
    // No trace shown: nothing changes.
    MrkTrace[2] = nullptr;
    UpdateMarkerTraces();
    EXPECT_EQ(MrkTrace[2], nullptr);
    EXPECT_EQ(MrkSet.MrkDev[2], 0);

    ActiveTraces[1] = true;
    DisplObj->Typ = DtVolts;
    UpdateMarkerTraces();
    EXPECT_EQ(MrkSet.MrkDev[2], 1);
    EXPECT_EQ(MrkSet.MrkDev[3], 2);
    EXPECT_EQ(MrkTrace[1], ShownDet1);
    EXPECT_EQ(MrkTrace[2], ShownSca);
    EXPECT_EQ(MrkTrace[3], ShownSpe);
    EXPECT_EQ(MrkTrace[4], ShownDet3);
    DisplObj->Typ = DtLogMag;
    BindMarkerTraces();
    EXPECT_EQ(MrkTrace[4], DisplObj->YValues.data());

    // Time domain: every marker on the reflectometer's trace 1.
    DisplObj->Typ = DtTrueTdr;
    UpdateMarkerTraces();
    for (int n = 1; n <= TypMrkMax; ++n) {
        EXPECT_EQ(MrkSet.MrkChnl[n], 1);
        EXPECT_EQ(MrkSet.MrkDev[n], 0);
    }
}

// --- Seams -------------------------------------------------------------------

TEST_F(Readouts, SweepAndTimeDomainSeams) {
    struct Case {
        int32_t shown;
        int16_t step;
    } steps[] = {{0, 5}, {401, 8}, {8192, 163}};
    for (const Case& c : steps) {
        SetShownPoints(c.shown);
        SweepHooks.MarkerStep();
        EXPECT_EQ(CoarseStep, c.step) << c.shown;
    }
    SetShownPoints(5);

    // A point measured under a marker renews its readout.
    MarkerIndex[1] = 2;
    MarkerIndex[2] = 3;
    Measure(2, {0.1L, 0});
    SweepHooks.MarkersAtPoint(2);
    EXPECT_EQ(MrkVal2Text[1], "-20.00");
    EXPECT_EQ(MrkVal2Text[2], "");

    // The end of a sweep makes its points the valid data the moves work
    // on; the end of the run reads every marker on them.
    SetShownPoints(0);
    SweepHooks.SweepMarkers(3);
    EXPECT_EQ(ShownPoints, 3);
    MoveMarkerPoint(true);
    EXPECT_EQ(MarkerIndex[2], 4);
    Measure(4, {0.01L, 0});
    PrepareMarkerTable();
    SweepHooks.RunEndDisplay(5);
    EXPECT_TRUE(DataValid);
    EXPECT_EQ(MrkTable.Cell(3, 1), "-20.00");
    EXPECT_EQ(MrkTable.Cell(3, 2), "-40.00");

    // The time-domain object counts markers from 0.
    TdrPos[XkAir][3] = 1.25L;
    EXPECT_EQ(TdrHooks.MarkerPositions(XkAir)[2], 1.25L);
    EXPECT_EQ(TdrHooks.MarkerPositions(XkPoints), nullptr);
    EXPECT_TRUE(TdrHooks.MarkerOn(2));
    EXPECT_FALSE(TdrHooks.MarkerOn(3));
    EXPECT_EQ(TdrHooks.ActiveMarker(), 2);
    MarkersOff();
    EXPECT_EQ(TdrHooks.ActiveMarker(), 0); // 9 is active but off

    // The reference subtraction's state.
    bool wanted = false, stored = true, logMag = false;
    MrkSet.MinusRefOn = true;
    MrkSet.MinusRefEnabled = false;
    ASSERT_TRUE(SweepHooks.MarkerRefState(wanted, stored, logMag));
    EXPECT_TRUE(wanted);
    EXPECT_FALSE(stored);
    EXPECT_TRUE(logMag);
}

} // namespace
