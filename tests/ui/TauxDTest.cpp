/*
 * Tests how the display module picks an X axis kind, fills X values and autoscales traces.
 * ScaleRig points the global display and measurement objects at its own members, allocates the
 * data buffers and replaces AutoscaleHooks with lambdas that read the rig's flags, X values and
 * redraw log. Its destructor frees the buffers, restores the saved hooks and clears both globals,
 * so each test gets a fresh rig. The tests check the chosen axis kind and error code, the values
 * written to XValues, and the user Y range, zoom levels and redraw requests after AutoscaleTraces.
 * The last test checks that InstallDisplayIntoScaling ties the hooks to the shown point count and
 * ActiveTraces.
 */
#include "ui/TauxD.h"

#include "calib/TauxD.h"
#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "ui/Displ.h"
#include "ui/TmerD.h"

#include "support/Near.h"
#include "support/PromptScript.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// A display and a measurement system with all three functions active, the
// data buffers allocated and the display's flags in the test's hands.
struct ScaleRig {
    TDispl d;
    TKuf k;
    bool dataValid = true;
    // TraceShown(t) reads shown[t] without a check, so trace numbers must stay in 0..6; index 0 is
    // never set by the tests.
    std::array<bool, 7> shown{}; // traces 1..6
    std::vector<Extended> tdrX;
    std::vector<int> redraws;
    // Copied when the rig is built and put back by the destructor, so later tests never call
    // lambdas that capture a destroyed rig.
    const TAutoscaleHooks saved = AutoscaleHooks;
    ScaleRig() {
        k.Refl = std::make_unique<TRefl>();
        k.Skalar = std::make_unique<TSkalar>();
        k.Spe = std::make_unique<TSpe>();
        k.Refl->Active = k.Skalar->Active = k.Spe->Active = true;
        DisplObj = &d;
        KufObj = &k;
        AllocDataBuffers();
        // Every hook captures this, so calls through AutoscaleHooks are only valid while the rig
        // lives.
        AutoscaleHooks.DataValid = [this] { return dataValid; };
        AutoscaleHooks.TraceShown = [this](int t) { return shown[t]; };
        AutoscaleHooks.TdrXValues = [this] { return std::span<const Extended>(tdrX); };
        AutoscaleHooks.RedrawAll = [this](int mode) { redraws.push_back(mode); };
    }
    ~ScaleRig() {
        // The buffers are freed while DisplObj and KufObj still point at the rig; only then are
        // the hooks restored and the globals cleared.
        FreeDataBuffers();
        AutoscaleHooks = saved;
        DisplObj = nullptr;
        KufObj = nullptr;
    }
    // Sets the distribution of the current device combination's frequency attributes, which
    // decides the axis kind in the CheckXAxis cases.
    void Plan(uint8_t distri) { k.Fattr[k.DevComb].Fdistri = distri; }
    // Sets both the point count and the measured count; the uint16_t cast keeps only values in
    // 0..65535.
    void Measured(int32_t n) { k.N = k.MeasCount = static_cast<uint16_t>(n); }
};

// No bounds check: dst must have room for all of v.
void Fill(Extended* dst, const std::vector<Extended>& v) {
    std::copy(v.begin(), v.end(), dst);
}

// A frequency chart keeps a frequency axis on linear, logarithmic and list plans. A single
// frequency falls back to points and a channel plan to channels. Smith, SWR polar and oven charts
// get a polar axis whatever the plan.
TEST(CheckXAxis, KindByChartAndPlan) {
    struct Case {
        const char* what;
        uint8_t type;
        uint8_t distri;
        uint8_t kind;
    };
    const std::vector<Case> cases{
        {"log magnitude, linear plan", DtLogMag, FdLinear, XkFreq},
        {"log magnitude, logarithmic plan", DtLogMag, FdLog, XkFreq},
        {"list plan", DtPhase, FdList, XkFreq},
        {"single frequency", DtLogMag, FdSingle, XkPoints},
        {"channels", DtLogPower, FdChannels, XkChannel},
        {"Smith chart on channels", DtZSmith, FdChannels, XkPolar},
        {"SWR polar, single frequency", DtSwrPolar, FdSingle, XkPolar},
        {"Oven", DtOven, FdLinear, XkPolar},
    };
    for (const Case& c : cases) {
        ScaleRig rig;
        rig.Plan(c.distri);
        rig.d.Typ = c.type;
        // Asking for a frequency axis each time shows what the plan and chart type force.
        rig.d.Types[c.type].TypX = XkFreq;
        // Starting from a logarithmic axis makes a reset of Blin visible.
        rig.d.XAxes[XkFreq].Blin = false; // a logarithmic frequency axis
        EXPECT_EQ(CheckXAxis(c.type), c.kind) << c.what;
        // Leaving the frequency axis makes it linear again.
        EXPECT_EQ(rig.d.XAxes[XkFreq].Blin, c.kind != XkFreq) << c.what;
        EXPECT_EQ(rig.d.GetError(), 0) << c.what;
    }
}

TEST(CheckXAxis, NoPermittedAxisIsAnError) {
    ScaleRig rig;
    rig.Plan(FdSingle);
    // With no permitted axis the result is XkTime, error 61 is set and Blin is left as it was.
    rig.d.PermittedX = 0;
    rig.d.XAxes[XkFreq].Blin = false;
    EXPECT_EQ(CheckXAxis(DtLogMag), XkTime);
    EXPECT_EQ(rig.d.GetError(), 61);
    EXPECT_FALSE(rig.d.XAxes[XkFreq].Blin);
}

TEST(FillXAxisValues, IndexFrequencyAndChannel) {
    ScaleRig rig;
    rig.Measured(11);
    for (int i = 0; i < 11; ++i)
        rig.k.Fr[i] = 93520000 + 20000 * i; // 935.2 MHz in 200 kHz steps, 10 Hz counts

    rig.d.Typ = DtLogMag;
    rig.d.Types[DtLogMag].TypX = XkPoints;
    FillXAxisValues();
    ASSERT_EQ(rig.d.Nx, 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(rig.d.XValues[i], i);

    // A polar axis gets the same frequencies as a frequency axis: 93520000 counts of 10 Hz is
    // 935.2 MHz.
    for (uint8_t kind : {XkFreq, XkPolar}) {
        rig.d.Types[DtLogMag].TypX = kind;
        FillXAxisValues();
        EXPECT_EQ(rig.d.Nx, 11);
        EXPECT_EQ(rig.d.XValues[0], 935.2e6L);
        EXPECT_EQ(rig.d.XValues[10], 937.2e6L);
    }

    // Five points per channel from channel 10: 10, 10.2, 10.4 ...
    rig.d.Kanaly.SetChannels(1, 10, 12, 2);
    rig.d.Kanaly.SetNperChnl(5);
    rig.d.Types[DtLogMag].TypX = XkChannel;
    FillXAxisValues();
    EXPECT_EQ(rig.d.Nx, 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(NearAbs(rig.d.XValues[i], 10 + i * 0.2L, 1e-15L)) << i;

    // The time-domain axes are filled elsewhere.
    rig.d.Types[DtLogMag].TypX = XkTime;
    // The sentinel shows that XValues is not written; Nx keeps its old 11 although N is now 3.
    rig.d.XValues[0] = -1;
    rig.k.N = 3;
    FillXAxisValues();
    EXPECT_EQ(rig.d.Nx, 11);
    EXPECT_EQ(rig.d.XValues[0], -1);
}

TEST(AutoscaleTraces, WithoutDataSaysSoAndChangesNothing) {
    ScaleRig rig;
    rig.dataValid = false;
    rig.shown[1] = true;
    rig.Measured(3);
    // Data is present, so only the DataValid hook decides that nothing is scaled.
    Fill(rig.d.YValues.data(), {-3, -2, -1});
    const TAxis before = rig.d.CurY();
    PromptScript script;
    AutoscaleTraces();
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text,
              "No measured data to autoscale:\r\nMeasure or load results first");
    EXPECT_EQ(script.Prompts()[0].type, TMsgDlgType::Error);
    EXPECT_EQ(script.Prompts()[0].buttons, unsigned(mbOK));
    EXPECT_EQ(rig.d.CurY().MinUser, before.MinUser);
    EXPECT_EQ(rig.d.CurY().UseDflt, before.UseDflt);
    EXPECT_TRUE(rig.redraws.empty());
}

// Trace numbers 1..4 stand for detectors on voltage charts. A case with lo == hi == 0 expects no
// scaling: the zeros set before the call stay, UseDflt is true and nothing is redrawn.
TEST(AutoscaleTraces, RectangularRangeCoversTheShownTraces) {
    struct Case {
        const char* what;
        uint8_t type;
        std::array<bool, 7> shown;
        bool speActive;
        Extended lo, hi;
    };
    // Trace 1 spans -30..-5, the spectrum trace -80..-20, the scalar trace
    // -50..+4; the detectors of the voltage types 1..4 span 0.1..0.4,
    // 0.2..0.9, 0.05..0.3 and 1..2.
    const std::vector<Case> cases{
        {"traces 1 and 6",
         DtLogMag,
         {false, true, false, false, false, false, true},
         true,
         -80,
         -5},
        {"trace 6 of an inactive analyzer",
         DtLogMag,
         {false, true, false, false, false, false, true},
         false,
         -30,
         -5},
        {"trace 5 alone", DtLogMag, {false, false, false, false, false, true, false}, true, -50, 4},
        {"detectors 1 and 2",
         DtVolts,
         {false, true, true, false, false, false, false},
         true,
         0.1L,
         0.9L},
        {"detectors 1, 3 and the spectrum",
         DtLogVolts,
         {false, true, false, true, false, false, true},
         true,
         -80,
         0.4L},
        {"detector 4 without trace 1",
         DtVolts,
         {false, false, false, false, true, false, false},
         true,
         0,
         0},
    };
    for (const Case& c : cases) {
        ScaleRig rig;
        rig.d.Typ = c.type;
        rig.shown = c.shown;
        rig.k.Spe->Active = c.speActive;
        rig.Measured(4);
        // A fifth value beyond the measured points takes no part.
        Fill(rig.d.YValues.data(), {-5, -30, -12, -7, 99});
        Fill(ShownSpe, {-20, -80, -40, -33, -999});
        Fill(ShownSca, {-50, 4, 0, -1, 99});
        Fill(ShownDet1, {0.1L, 0.4L, 0.2L, 0.3L, 99});
        Fill(ShownDet2, {0.2L, 0.9L, 0.5L, 0.6L, 99});
        Fill(ShownDet3, {0.05L, 0.3L, 0.2L, 0.1L, -99});
        Fill(ShownDet4, {1, 2, 1.5L, 1.2L, 99});
        rig.d.CurY().MinUser = 0;
        rig.d.CurY().MaxUser = 0;
        AutoscaleTraces();
        const bool unchanged = c.lo == 0 && c.hi == 0;
        EXPECT_EQ(rig.d.CurY().MinUser, c.lo) << c.what;
        EXPECT_EQ(rig.d.CurY().MaxUser, c.hi) << c.what;
        EXPECT_EQ(rig.d.CurY().UseDflt, unchanged) << c.what;
        // Any successful scaling asks for one redraw in mode 4.
        EXPECT_EQ(rig.redraws, unchanged ? std::vector<int>{} : std::vector<int>{4}) << c.what;
    }
}

// The zoom level follows the largest reflection magnitude: 0.4 and 0.5 give 2, 0.04 gives 5 and
// 1.2 gives 1.
TEST(AutoscaleTraces, SmithAndOvenZoomToTheLargestReflection) {
    struct Case {
        uint8_t type;
        Extended largest;
        uint8_t level;
    };
    const std::vector<Case> cases{
        {DtZSmith, 0.4L, 2}, {DtZSmith, 0.04L, 5}, {DtZSmith, 1.2L, 1},
        {DtZSmith, 0.5L, 2}, {DtYSmith, 0.04L, 5}, {DtOven, 0.4L, 2},
    };
    for (const Case& c : cases) {
        ScaleRig rig;
        rig.d.Typ = c.type;
        rig.Measured(3);
        // Dividing by sqrt 2 makes |(-m, m)| equal largest; for 0.4, m is about 0.2828.
        const Extended m = c.largest / std::sqrt(2.0L);
        // At 0.01 this point is smaller than every case, so point 1 decides the level.
        MeasRfl[0] = {0.01L, 0};
        MeasRfl[1] = {-m, m};
        MeasRfl[2] = InvalidReflection; // drawn nowhere, so not scaled on
        MeasRfl[3] = {3, 0};            // beyond the measured points
        AutoscaleTraces();
        const uint8_t got = c.type == DtZSmith   ? rig.d.iZsmith
                            : c.type == DtYSmith ? rig.d.iYsmith
                                                 : rig.d.iOven;
        EXPECT_EQ(got, c.level) << int(c.type) << " " << double(c.largest);
        EXPECT_FALSE(rig.d.CurY().UseDflt);
        EXPECT_EQ(rig.redraws, std::vector<int>{4});
    }
}

TEST(AutoscaleTraces, PolarAndTimeDomainRanges) {
    ScaleRig rig;
    rig.d.Typ = DtPolar;
    rig.Measured(3);
    // The fourth value 5 lies beyond the three measured points and is ignored.
    Fill(rig.d.YValues.data(), {0.3L, 0.7L, 0.2L, 5});
    AutoscaleTraces();
    EXPECT_EQ(rig.d.CurY().MinUser, 0.2L);
    EXPECT_EQ(rig.d.CurY().MaxUser, 0.7L);

    // The time-domain result: its own X values and point count.
    rig.d.Typ = DtLogTdr;
    // With no measured points, the time-domain count comes from tdrX: four X values, so the Y
    // value 50 is ignored and the range is -60..-3.
    rig.Measured(0);
    rig.tdrX = {-2, 0, 4.5L, 9};
    Fill(rig.d.YValues.data(), {-40, -3, -60, -10, 50});
    AutoscaleTraces();
    EXPECT_EQ(rig.d.XMin, -2);
    EXPECT_EQ(rig.d.XMax, 9);
    EXPECT_EQ(rig.d.CurY().MinUser, -60);
    EXPECT_EQ(rig.d.CurY().MaxUser, -3);
    EXPECT_FALSE(rig.d.CurY().UseDflt);
    // One mode 4 redraw for each of the two runs.
    EXPECT_EQ(rig.redraws, (std::vector<int>{4, 4}));
}

TEST(AutoscaleTraces, NoMeasuredPointLeavesTheScale) {
    // Each kind of chart, including time domain, leaves scale, Smith zoom and redraws untouched
    // and shows no prompt when no point is measured.
    for (uint8_t type : {DtLogMag, DtPolar, DtZSmith, DtTrueTdr}) {
        ScaleRig rig;
        rig.d.Typ = type;
        rig.shown.fill(true);
        rig.Measured(0);
        const TAxis before = rig.d.CurY();
        const uint8_t zoom = rig.d.iZsmith;
        PromptScript script;
        AutoscaleTraces();
        EXPECT_TRUE(script.Prompts().empty()) << int(type);
        EXPECT_EQ(rig.d.CurY().MinUser, before.MinUser) << int(type);
        EXPECT_EQ(rig.d.CurY().MaxUser, before.MaxUser) << int(type);
        EXPECT_EQ(rig.d.CurY().UseDflt, before.UseDflt) << int(type);
        EXPECT_EQ(rig.d.iZsmith, zoom) << int(type);
        EXPECT_TRUE(rig.redraws.empty()) << int(type);
    }
}

TEST(InstallDisplayIntoScaling, HooksFollowTheDisplayFlags) {
    // Both hook sets are saved before installing and restored at the end, so later tests see the
    // previous hooks.
    const TSmoothHooks savedSmooth = SmoothHooks;
    const TAutoscaleHooks savedScale = AutoscaleHooks;
    InstallDisplayIntoScaling();
    const TActiveTrace savedTraces = ActiveTraces;
    // The shown point count alone decides validity: 0 is invalid and 5 is valid, for the smoothing
    // and autoscale hooks alike.
    SetShownPoints(0);
    EXPECT_FALSE(SmoothDataValid());
    EXPECT_FALSE(AutoscaleHooks.DataValid());
    SetShownPoints(5);
    EXPECT_TRUE(SmoothDataValid());
    EXPECT_TRUE(AutoscaleHooks.DataValid());
    ActiveTraces.fill(false);
    ActiveTraces[5] = true;
    EXPECT_TRUE(AutoscaleHooks.TraceShown(5));
    // Only ActiveTraces[5] is set, so traces 6 and 7 are reported hidden.
    EXPECT_FALSE(AutoscaleHooks.TraceShown(6));
    EXPECT_FALSE(AutoscaleHooks.TraceShown(7));
    SetShownPoints(0);
    ActiveTraces = savedTraces;
    SmoothHooks = savedSmooth;
    AutoscaleHooks = savedScale;
}

} // namespace
