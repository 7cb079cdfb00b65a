/*
 * Checks the trace smoothing, group delay and quadratic term routines against values worked out by
 * hand. SmoothRig wires a hand-built TKuf into the globals these routines read: KufObj, the data
 * buffers, SmoothHooks and SmooWin. Its destructor puts them back. SmooWin is set after the rig is
 * built, because the destructor resets it to SmooWinDefault. The expected values average linear
 * amplitudes, not dB values, and phases are unwrapped before averaging.
 */
#include "calib/TauxD.h"

#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"

#include "support/Near.h"
#include "support/PromptScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Pi is in Extended precision, so the 1e-12 phase tolerances below are not limited by the double
// value of pi.
constexpr Extended Pi = std::numbers::pi_v<Extended>;

// A measurement system with the three functions made by hand and the data
// buffers allocated; the display reports valid data unless told otherwise.
struct SmoothRig {
    TKuf k;
    bool dataValid = true;
    int redraws = 0;
    // The hooks are copied when the rig is built and copied back in the destructor, so lambdas
    // that capture this rig never outlive it.
    const TSmoothHooks saved = SmoothHooks;
    SmoothRig() {
        k.Refl = std::make_unique<TRefl>();
        k.Skalar = std::make_unique<TSkalar>();
        k.Spe = std::make_unique<TSpe>();
        k.Refl->Active = true;
        k.Skalar->Active = true;
        k.Spe->Active = true;
        // The routines under test reach the system only through KufObj, so it must point at this
        // rig's k before any of them is called.
        KufObj = &k;
        AllocDataBuffers();
        SmoothHooks.DataValid = [this] { return dataValid; };
        SmoothHooks.RedrawConverted = [this] { ++redraws; };
    }
    ~SmoothRig() {
        FreeDataBuffers();
        KufObj = nullptr;
        SmoothHooks = saved;
        // Without this reset, a window set by one test would carry over into the next.
        SmooWin = SmooWinDefault;
    }
    // Frequencies in MHz become the table; MeasCount covers all of them.
    void Table(const std::vector<Extended>& mhz) {
        k.N = static_cast<uint16_t>(mhz.size());
        for (std::size_t i = 0; i < mhz.size(); ++i)
            k.Fr[i] = static_cast<int32_t>(std::llround(mhz[i] * 1e5L));
        k.MeasCount = k.N;
    }
    // Writes straight into the global MeasSca buffer from index 0; only db.size() points are
    // replaced.
    void Sca(const std::vector<Extended>& db) { std::copy(db.begin(), db.end(), MeasSca); }
};

// Converts a linear amplitude to dB, so 0.5 becomes about -6.02 dB.
Extended Db(Extended amplitude) {
    return 20 * std::log10(amplitude);
}

TEST(SmoothDbTrace, AveragesAmplitudesOverTheWindowCutAtTheEnds) {
    SmoothRig rig;
    // n = 5, 40 % gives a half-width of 1.
    SmooWin = 40;
    std::vector<Extended> amp{1, 0.5, 0.1, 1, 0.3};
    std::vector<Extended> db;
    for (Extended a : amp)
        db.push_back(Db(a));
    // Each point averages the amplitudes within one point of itself, with fewer points at the
    // ends. Point 2 is (0.5 + 0.1 + 1) / 3 = 0.533, about -5.46 dB.
    const std::vector<Extended> want{Db((1 + 0.5L) / 2), Db((1 + 0.5L + 0.1L) / 3),
                                     Db((0.5L + 0.1L + 1) / 3), Db((0.1L + 1 + 0.3L) / 3),
                                     Db((1 + 0.3L) / 2)};
    // The trace is smoothed in place, with the width taken from the global SmooWin.
    SmoothDbTrace(db, 5);
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE(NearAbs(db[i], want[i], 1e-12L)) << "point " << i;
}

TEST(SmoothDbTrace, WindowWidthsAndFloor) {
    struct Case {
        const char* what;
        uint16_t win;
        std::vector<Extended> in;
        std::vector<Extended> want;
    };
    // 100 % on 5 points: h = 2.5 rounded to even 2, so the middle point is
    // the mean of all and the ends the mean of their half.
    const std::vector<Extended> amp{0.2L, 0.4L, 0.6L, 0.8L, 1.0L};
    std::vector<Extended> ampDb;
    for (Extended a : amp)
        ampDb.push_back(Db(a));
    // An interval of 0 is a no-op. Equal amplitudes average to themselves. A -200 dB input comes
    // back at the -160 dB floor.
    const std::vector<Case> cases{
        {"interval 0 changes nothing", 0, ampDb, ampDb},
        {"interval 100", 100, ampDb, {Db(0.4L), Db(0.5L), Db(0.6L), Db(0.7L), Db(0.8L)}},
        {"a constant level stays", 60, {-13, -13, -13, -13, -13}, {-13, -13, -13, -13, -13}},
        {"-200 dB comes back at the floor",
         7,
         {-200, -200, -200, -200, -200},
         {-160, -160, -160, -160, -160}},
    };
    // One rig serves every case; each case sets its own SmooWin.
    SmoothRig rig;
    for (const Case& c : cases) {
        SmooWin = c.win;
        std::vector<Extended> db = c.in;
        SmoothDbTrace(db, static_cast<int32_t>(db.size()));
        for (std::size_t i = 0; i < db.size(); ++i)
            EXPECT_TRUE(NearAbs(db[i], c.want[i], 1e-12L)) << c.what << ", point " << i;
    }
}

TEST(SmoothData, WithoutValidDataSaysSoAndChangesNothing) {
    SmoothRig rig;
    rig.dataValid = false;
    rig.Table({1, 2, 3, 4, 5});
    rig.Sca({0, -20, 0, -20, 0});
    SmooWin = 100;
    PromptScript script;
    SmoothData();
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text, "No data");
    EXPECT_EQ(MeasSca[1], -20);
    EXPECT_EQ(rig.redraws, 0);
    // Even at a 100 % window, SmoothDbTrace leaves the trace untouched while DataValid reports
    // false.
    std::vector<Extended> db{0, -20, 0};
    SmoothDbTrace(db, 3);
    EXPECT_EQ(db[1], -20);
}

TEST(SmoothData, SmoothsTheActiveTracesOfTheLastSweepAndRedraws) {
    SmoothRig rig;
    rig.Table({1, 2, 3, 4});
    // Only three points of the running sweep have arrived.
    rig.k.MeasCount = 3;
    rig.k.Spe->Active = false;
    SmooWin = 67; // n = 3: h = round(1.005) = 1
    // Point 0 averages 0.2 and 0.8 to 0.5, point 1 averages all three to 0.5, and point 2 averages
    // 0.8 and 0.5 to 0.65. The -7 at index 3 lies past MeasCount.
    rig.Sca({Db(0.2L), Db(0.8L), Db(0.5L), -7});
    std::copy_n(std::vector<Extended>{-1, -2, -3}.begin(), 3, MeasSpe);
    // Magnitudes 1, 0.5, 1 with phases that cross the negative real axis:
    // unwrapped they are 3.0, 2 pi - 3.0, 3.1.
    const std::vector<Extended> mag{1, 0.5L, 1}, ph{3.0L, -3.0L, 3.1L};
    // Averaging 3.0 and -3.0 as they stand would give a phase near 0. Unwrapped to 3.0 and about
    // 3.283, the mean stays near pi.
    for (int i = 0; i < 3; ++i)
        MeasRfl[i] = {mag[i] * std::cos(ph[i]), mag[i] * std::sin(ph[i])};
    PromptScript script;
    SmoothData();
    EXPECT_TRUE(script.Prompts().empty());
    EXPECT_EQ(rig.redraws, 1);

    EXPECT_TRUE(NearAbs(MeasSca[0], Db(0.5L), 1e-12L));
    EXPECT_TRUE(NearAbs(MeasSca[1], Db(0.5L), 1e-12L));
    EXPECT_TRUE(NearAbs(MeasSca[2], Db(0.65L), 1e-12L));
    EXPECT_EQ(MeasSca[3], -7) << "beyond the points of the last sweep";
    EXPECT_EQ(MeasSpe[1], -2) << "inactive analyzer";

    const Extended unwrapped1 = 2 * Pi - 3.0L;
    const Extended m1 = (1 + 0.5L + 1) / 3, a1 = (3.0L + unwrapped1 + 3.1L) / 3;
    EXPECT_TRUE(NearC(MeasRfl[1], {m1 * std::cos(a1), m1 * std::sin(a1)}, 1e-12L));
    // Point 0 sees only points 0 and 1, so its magnitude is (1 + 0.5) / 2.
    const Extended m0 = 0.75L, a0 = (3.0L + unwrapped1) / 2;
    EXPECT_TRUE(NearC(MeasRfl[0], {m0 * std::cos(a0), m0 * std::sin(a0)}, 1e-12L));
}

// Group delay -dphi / (2 pi df) in ns between neighbours.
Extended DelayNs(Extended dphi, Extended dfHz) {
    // A step of -0.1 rad over 1 MHz gives 0.1 / (2 pi 1e6) s, about 15.9 ns.
    return -dphi / (2 * Pi * dfHz) * 1e9L;
}

TEST(GroupDelayAt, PhaseStepsOverFrequencyStepsIncludingTheWrap) {
    SmoothRig rig;
    // The repeated 1003 MHz entry gives a zero frequency step, and the delay there is expected to
    // be 0.
    rig.Table({1000, 1001, 1003, 1003, 1004, 1005});
    const std::vector<Extended> ph{0, -0.1L, -0.5L, -0.7L, 3.1L, -3.1L};
    for (std::size_t i = 0; i < ph.size(); ++i)
        MeasRfl[i] = {0.5L * std::cos(ph[i]), 0.5L * std::sin(ph[i])};
    struct Case {
        int32_t i;
        Extended want;
    };
    const std::vector<Case> cases{
        {0, 0},
        {1, DelayNs(-0.1L, 1e6L)},
        {2, DelayNs(-0.4L, 2e6L)},
        {3, 0}, // both points at 1003 MHz
        // 3.1 - (-0.7) = 3.8 is taken as 3.8 - 2 pi.
        {4, DelayNs(3.8L - 2 * Pi, 1e6L)},
        // -3.1 - 3.1 = -6.2 is taken as -6.2 + 2 pi: a small delay.
        {5, DelayNs(-6.2L + 2 * Pi, 1e6L)},
        {6, 0}, // beyond the table
        {-1, 0},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(NearRel(GroupDelayAt(c.i), c.want, 1e-12L)) << "point " << c.i;
    // An independent number for the wrap case: 2 pi - 6.2 is about 0.0832 rad over 1 MHz, which is
    // -13.2394 ns.
    EXPECT_TRUE(NearAbs(GroupDelayAt(5), -13.2394L, 1e-4L));
}

// QuadTermAt(i) is expected to be the second derivative of the parabola through points i-2, i-1
// and i, with frequency in MHz. For 3x² - 7x + 1 that is 6. It is 0 where two predecessors or
// distinct frequencies are lacking.
TEST(QuadTermAt, SecondDerivativeOfTheParabolaThroughThreePoints) {
    struct Case {
        const char* what;
        std::vector<Extended> mhz;
        std::vector<Extended> db;
        int32_t i;
        Extended want;
    };
    auto sq = [](Extended x) { return x * x; };
    const std::vector<Case> cases{
        {"y = x^2", {1, 2, 3}, {1, 4, 9}, 2, 2},
        {"a straight line", {10, 20, 40}, {-3, -5, -9}, 2, 0},
        {"uneven steps",
         {100, 100.5L, 102},
         {3 * sq(100) - 7 * 100 + 1, 3 * sq(100.5L) - 7 * 100.5L + 1, 3 * sq(102) - 7 * 102 + 1},
         2,
         6},
        {"the last three of four", {1, 2, 4, 5}, {9, -2 * sq(2), -2 * sq(4), -2 * sq(5)}, 3, -4},
        {"first point", {1, 2, 3}, {1, 4, 9}, 0, 0},
        {"second point", {1, 2, 3}, {1, 4, 9}, 1, 0},
        {"two points at one frequency", {1, 2, 2}, {1, 4, 5}, 2, 0},
        {"beyond the table", {1, 2, 3}, {1, 4, 9}, 3, 0},
    };
    // Each case calls Table again, which resets N and MeasCount.
    SmoothRig rig;
    for (const Case& c : cases) {
        rig.Table(c.mhz);
        rig.Sca(c.db);
        // The looser 1e-9 tolerance allows for cancellation in the uneven case, whose values are
        // near 3e4.
        EXPECT_TRUE(NearAbs(QuadTermAt(c.i), c.want, 1e-9L)) << c.what;
    }
}

} // namespace
