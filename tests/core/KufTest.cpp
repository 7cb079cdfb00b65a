/*
 * Checks the measurement core's frequency planning and point decoding against a test rig. The
 * tests pack a plan into the 41-byte block and compare plans, and they decode point frames into
 * the rig's arrays. They build frequency tables from linear, logarithmic, single and list plans,
 * intersect the module ranges, switch modes and read configuration keys. The `KufRig` object holds
 * a `TKuf` as `k` and is built anew in each test. `KufHooks` is global, so a test that replaces it
 * puts back a default `TKufHooks` before the next build.
 */
#include "core/Kuf.h"

#include "core/RecIO.h"
#include "core/Spe_m.h"
#include "core/gen_m.h"
#include "support/EmuPoints.h"
#include "support/KufRig.h"
#include "support/Near.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

namespace {

// Frequencies are counted in units of 10 Hz: 100 counts per kHz, so the rig's step of 2 counts is
// the 20 Hz grid the tests mention.
constexpr int32_t kHz = 100;
constexpr int32_t MHz = 100000;

// --- Plan block ---------------------------------------------------------------

TEST(KufPlanBlock, LayoutByteForByte) {
    TFreAttr a;
    a.Fdistri = FdLog;
    a.Fstart = 0x01020304;
    a.Fstop = 0x11121314;
    a.Nsing = 0x0506;
    a.Nlin = 0x0708;
    a.Nlog = 0x090A;
    a.Bincr = true;
    a.Fincrem = 0x21222324;
    a.Fsing = 0x31323334;
    a.MultiFre = true;
    // The expected block stores each field little-endian in declaration order: the distribution
    // byte, start, stop, the three 16-bit counts, Bincr, increment, single frequency and MultiFre.
    // After those come the four 32-bit arguments, with 0x0800 widened to four bytes, for 41 bytes
    // in all.
    const TPlanBlock b = MakePlanBlock(a, 0x41424344, 0x51525354, 0x0800, 0x00000002);
    const TPlanBlock expect = {2,    0x04, 0x03, 0x02, 0x01, 0x14, 0x13, 0x12, 0x11, 0x06, 0x05,
                               0x08, 0x07, 0x0A, 0x09, 1,    0x24, 0x23, 0x22, 0x21, 0x34, 0x33,
                               0x32, 0x31, 1,    0x44, 0x43, 0x42, 0x41, 0x54, 0x53, 0x52, 0x51,
                               0x00, 0x08, 0,    0,    2,    0,    0,    0};
    EXPECT_EQ(b, expect);
    // Reading the block back must restore the fields it packed, so the layout is checked in both
    // directions.
    const TFreAttr back = PlanOfBlock(b);
    EXPECT_EQ(back.Fstart, a.Fstart);
    EXPECT_EQ(back.Nlog, a.Nlog);
    EXPECT_EQ(back.Fsing, a.Fsing);
    EXPECT_TRUE(back.MultiFre);
}

// Only the fields that the chosen distribution uses take part in the comparison. A change in any
// other field leaves two blocks equal, but a change in the distribution itself always counts.
TEST(KufPlanBlock, DiffersOnlyInWhatTheDistributionUses) {
    TFreAttr base;
    base.Fstart = 1 * MHz;
    base.Fstop = 100 * MHz;
    base.Nsing = 10;
    base.Nlin = 201;
    base.Nlog = 51;
    base.Fincrem = 5 * MHz;
    base.Fsing = 50 * MHz;
    struct Case {
        const char* what;
        uint8_t distri;
        void (*change)(TFreAttr&);
        bool differs;
    };
    const Case cases[] = {
        {"single, other stop", FdSingle, [](TFreAttr& a) { a.Fstop += 2; }, false},
        {"single, other frequency", FdSingle, [](TFreAttr& a) { a.Fsing += 2; }, true},
        {"single, other count", FdSingle, [](TFreAttr& a) { a.Nsing = 11; }, true},
        {"linear, other log count", FdLinear, [](TFreAttr& a) { a.Nlog = 3; }, false},
        {"linear, other increment", FdLinear, [](TFreAttr& a) { a.Fincrem = 7; }, true},
        {"linear, other Bincr", FdLinear, [](TFreAttr& a) { a.Bincr = true; }, true},
        {"linear, MultiFre ignored", FdLinear, [](TFreAttr& a) { a.MultiFre = true; }, false},
        {"channels, other start", FdChannels, [](TFreAttr& a) { a.Fstart = 2 * MHz; }, true},
        {"log, other increment", FdLog, [](TFreAttr& a) { a.Fincrem = 7; }, false},
        {"log, other count", FdLog, [](TFreAttr& a) { a.Nlog = 52; }, true},
        {"list, unchanged", FdList, [](TFreAttr&) {}, true},
        {"other distribution", FdLinear, [](TFreAttr& a) { a.Fdistri = FdLog; }, true},
    };
    for (const Case& c : cases) {
        TFreAttr a = base;
        a.Fdistri = c.distri;
        TFreAttr b = a;
        c.change(b);
        // Both blocks get the same tail of limits, so only the plan fields can make them differ.
        const TPlanBlock x = MakePlanBlock(a, 0, 200 * MHz, 2048, 2);
        const TPlanBlock y = MakePlanBlock(b, 0, 200 * MHz, 2048, 2);
        EXPECT_EQ(FreAttrDiffers(x, y), c.differs) << c.what;
    }
    // Equal plans still differ when a limit after the plan differs.
    const TPlanBlock x = MakePlanBlock(base, 0, 200 * MHz, 2048, 2);
    EXPECT_FALSE(FreAttrDiffers(x, x));
    EXPECT_TRUE(FreAttrDiffers(x, MakePlanBlock(base, 0, 200 * MHz, 2048, 4)));
    EXPECT_TRUE(FreAttrDiffers(x, MakePlanBlock(base, 0, 200 * MHz, 401, 2)));
    EXPECT_TRUE(FreAttrDiffers(x, MakePlanBlock(base, 2, 200 * MHz, 2048, 2)));
}

// --- Point frames -------------------------------------------------------------

struct FrameRig : KufRig {
    // Reflectometer raw data holds four detectors per point, hence four times the point capacity.
    // The rig starts with 10 points at 100 to 109 MHz in both the live and the as-built tables.
    FrameRig() {
        k.Refl->Raw.assign(4 * KufMaxPts, 0);
        k.Skalar->Raw.assign(KufMaxPts, 0);
        k.N = 10;
        for (int i = 0; i < 10; ++i)
            k.Fr[i] = k.FrBuilt[i] = (100 + i) * MHz;
    }
    // Wraps `DecodePointFrame` so that each test gets back the success flag, while `p` receives
    // the decoded point index only when a frame is accepted.
    bool Decode(const TEmuBytes& f, int32_t& p) {
        bool ok = false;
        k.DecodePointFrame(f.data(), static_cast<int32_t>(f.size()), p, ok);
        return ok;
    }
};

TEST(KufPointFrame, EveryFieldReachesItsPlace) {
    FrameRig r;
    TEmuPoint pt;
    pt.Fre = 104 * MHz + 38;
    // The extremes of 32 bits check that detector readings keep their sign and full width.
    pt.Det = {214748365, -5, 2147483647, -2147483647 - 1};
    pt.Temp = 429496729; // 2 V
    pt.Scalar = -123456;
    // Status 0x80 sets the generator over-power flag and leaves the analyzer's clear.
    pt.Status = 0x80;
    pt.Spe = 39321;
    int32_t p = -1;
    ASSERT_TRUE(r.Decode(EmuPointDevice::BuildFrame(0xFF, 4, pt), p));
    EXPECT_EQ(p, 4);
    // The frame's own frequency replaces the live table entry for point 4.
    EXPECT_EQ(r.k.Fr[4], 104 * MHz + 38);
    EXPECT_EQ(r.k.FrBuilt[4], 104 * MHz); // the table as built stays
    for (int d = 1; d <= 4; ++d)
        EXPECT_EQ(r.k.Refl->RawAt(d, 4), pt.Det[d - 1]) << "detector " << d;
    EXPECT_TRUE(NearRel(r.k.Temperature, 2.0L, 1e-9L));
    EXPECT_TRUE(r.k.TempValid);
    EXPECT_EQ(r.k.Skalar->Raw[4], -123456);
    EXPECT_EQ(r.k.Status[4], 0x80);
    EXPECT_TRUE(r.k.GenOverPower);
    EXPECT_FALSE(r.k.SpeOverPower);
    EXPECT_EQ(r.k.Spe->Readings[4], 39321);
}

TEST(KufPointFrame, CheckByteIsTheSumOfThePrecedingBytes) {
    FrameRig r;
    // Flags 0x81 with index 0x0302: check = 0x81 + 0x02 + 0x03.
    const TEmuBytes good = {0x81, 0x02, 0x03, 0x86};
    int32_t p = 0;
    // With only 10 points in the table, point 770 would lie outside it, so the table is widened
    // first.
    r.k.N = 2048;
    EXPECT_TRUE(r.Decode(good, p));
    EXPECT_EQ(p, 0x0302);

    TEmuPoint pt;
    pt.Scalar = 77;
    TEmuBytes bad = EmuPointDevice::BuildFrame(0x91, 5, pt);
    // Flipping one bit of the check byte must reject the whole frame: `p` stays at -1 and the
    // scalar reading is not stored.
    bad.back() ^= 1;
    p = -1;
    EXPECT_FALSE(r.Decode(bad, p));
    EXPECT_EQ(p, -1);
    EXPECT_EQ(r.k.Skalar->Raw[5], 0);
}

TEST(KufPointFrame, MalformedFramesStoreNothing) {
    TEmuPoint pt;
    pt.Fre = 1;
    pt.Det = {1, 2, 3, 4};
    pt.Scalar = 9;
    pt.Status = 0xC0;
    pt.Spe = 7;
    struct Case {
        const char* what;
        TEmuBytes frame;
    };
    TEmuBytes shortened = EmuPointDevice::BuildFrame(0xFF, 3, pt);
    shortened.pop_back();
    TEmuBytes unchecked = EmuPointDevice::BuildFrame(0x7F, 3, pt);
    unchecked.pop_back();
    const Case cases[] = {
        {"empty", {}},
        {"flags alone", {0x01}},
        {"one byte short of its check byte", shortened},
        {"one byte short without a check byte", unchecked},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case makes any stray write from an earlier case impossible to
        // mistake for this one.
        FrameRig r;
        int32_t p = -1;
        EXPECT_FALSE(r.Decode(c.frame, p)) << c.what;
        EXPECT_EQ(p, -1) << c.what;
        EXPECT_EQ(r.k.Fr[3], 103 * MHz) << c.what;
        EXPECT_EQ(r.k.Skalar->Raw[3], 0) << c.what;
        EXPECT_FALSE(r.k.GenOverPower) << c.what;
    }
}

TEST(KufPointFrame, IndexOutsideTheTableWritesNoPoint) {
    TEmuPoint pt;
    pt.Fre = 1;
    pt.Det = {1, 2, 3, 4};
    pt.Scalar = 9;
    pt.Status = 0x40;
    pt.Spe = 7;
    // Index 10 is just past a 10-point table; without the index bit the
    // frame addresses point 65535.
    for (uint8_t flags : {uint8_t{0xFF}, uint8_t{0xFE}}) {
        FrameRig r;
        int32_t p = -1;
        EXPECT_TRUE(r.Decode(EmuPointDevice::BuildFrame(flags, 10, pt), p));
        // Both frames decode successfully; only the point data is dropped, because the index is
        // not below `N`.
        EXPECT_EQ(p, (flags & PfIndex) ? 10 : 65535);
        EXPECT_EQ(r.k.Fr[10], 0);
        EXPECT_EQ(r.k.Refl->RawAt(1, 10), 0);
        EXPECT_EQ(r.k.Skalar->Raw[10], 0);
        EXPECT_EQ(r.k.Status[10], 0);
        EXPECT_EQ(r.k.Spe->Readings[10], 0);
        // Protection must not be lost with the point.
        EXPECT_TRUE(r.k.SpeOverPower);
    }
}

// The flags start set, so a frame that leaves them alone can be told apart from one that clears
// them.
TEST(KufPointFrame, OverPowerFlagsChangeOnlyWithAStatusByte) {
    FrameRig r;
    r.k.GenOverPower = true;
    r.k.SpeOverPower = true;
    TEmuPoint pt;
    int32_t p = 0;
    ASSERT_TRUE(r.Decode(EmuPointDevice::BuildFrame(0x81, 1, pt), p));
    EXPECT_TRUE(r.k.GenOverPower);
    EXPECT_TRUE(r.k.SpeOverPower);
    // Flags 0xA1 add 0x20 to 0x81 and carry a status byte, which `pt` leaves at zero, so both
    // over-power flags clear.
    ASSERT_TRUE(r.Decode(EmuPointDevice::BuildFrame(0xA1, 1, pt), p));
    EXPECT_FALSE(r.k.GenOverPower);
    EXPECT_FALSE(r.k.SpeOverPower);
}

// --- Frequency table -------------------------------------------------------------

TEST(KufFrequencyTable, LinearByIncrement) {
    KufRig r;
    TFreAttr& a = r.Plan();
    a.Fdistri = FdLinear;
    a.Fstart = 1 * MHz;
    a.Fstop = 2 * MHz;
    a.Bincr = true;
    a.Fincrem = 300 * kHz;
    r.Build();
    // 4.33 steps give 4 points; 1.33333 and 1.66667 MHz snap to the 20 Hz
    // grid, an exact half step going down.
    EXPECT_EQ(r.Table(), (std::vector<int32_t>{100000, 133332, 166666, 200000}));
    EXPECT_EQ(a.Fincrem, 33333);
    EXPECT_EQ(a.Nlin, 4);
    EXPECT_EQ(r.k.NBuilt, 4);
    // The as-built copy equals the live table right after a build; point frames later change only
    // the live one.
    EXPECT_EQ(std::vector<int32_t>(r.k.FrBuilt.begin(), r.k.FrBuilt.begin() + 4), r.Table());
    const TFreAttr sent = PlanOfBlock(r.k.PlanBlock);
    EXPECT_EQ(sent.Nlin, 4);
    EXPECT_EQ(sent.Fincrem, 33333);
    // After the plan fields, the block's tail holds the rig's working limits of 500 kHz and 2000
    // MHz, the point limit 2048 and the grid step 2.
    TRecReader tail(r.k.PlanBlock.data() + FreAttrSize, PlanBlockSize - FreAttrSize);
    EXPECT_EQ(tail.I32(), 500 * kHz);
    EXPECT_EQ(tail.I32(), 2000 * MHz);
    EXPECT_EQ(tail.I32(), 2048);
    EXPECT_EQ(tail.I32(), 2);
}

TEST(KufFrequencyTable, LinearByCountIsClampedToTheRange) {
    // The rig limits the range to 10 to 20 MHz and the table to 5 points.
    KufRig r(10 * MHz, 20 * MHz, 5);
    TFreAttr& a = r.Plan();
    a.Fdistri = FdLinear;
    a.Fstart = 25 * MHz; // swapped and clamped to 10..20 MHz
    a.Fstop = 1 * MHz;
    a.Nlin = 401; // above the point limit 5
    r.Build();
    // The swapped pair 25 MHz and 1 MHz is clamped to 10 to 20 MHz. Five points then split the
    // 1000000 counts into steps of 250000.
    EXPECT_EQ(r.Table(), (std::vector<int32_t>{1000000, 1250000, 1500000, 1750000, 2000000}));
    EXPECT_EQ(a.Fincrem, 250000);
}

TEST(KufFrequencyTable, SingleFrequencyPlans) {
    KufRig r;
    TFreAttr& a = r.Plan();
    a.Fdistri = FdLinear;
    // 5000001 counts lies half-way between two grid frequencies and rounds down to 50 MHz.
    a.Fstart = a.Fstop = 50 * MHz + 1; // snapped onto the grid
    a.Nlin = 7;
    r.Build();
    // A linear plan whose start equals its stop is turned into a single-frequency plan, and its
    // linear count carries over to `Nsing`.
    EXPECT_EQ(a.Fdistri, FdSingle);
    EXPECT_EQ(a.Nsing, 7);
    EXPECT_EQ(r.Table(), std::vector<int32_t>(7, 50 * MHz));
}

TEST(KufFrequencyTable, LogarithmicPoints) {
    KufRig r;
    TFreAttr& a = r.Plan();
    a.Fdistri = FdLog;
    a.Fstart = 1 * MHz;
    a.Fstop = 100 * MHz;
    a.Nlog = 5;
    r.Build();
    // 10^5, 10^5.5, ... 10^7 counts, on the 20 Hz grid.
    EXPECT_EQ(r.Table(), (std::vector<int32_t>{100000, 316228, 1000000, 3162278, 10000000}));
    EXPECT_EQ(a.Nlog, 5);
}

TEST(KufFrequencyTable, LogarithmicPlanNeverStartsAtZero) {
    KufRig r(0, 100 * MHz);
    TFreAttr& a = r.Plan();
    a.Fdistri = FdLog;
    a.Fstart = 0;
    a.Fstop = 100 * MHz;
    a.Nlog = 101;
    r.Build();
    ASSERT_EQ(r.k.N, 101);
    // The logarithm of 0 is undefined, so the start is moved to one grid step, 2 counts, and
    // written back to the plan.
    EXPECT_EQ(r.k.Fr[0], 2); // the first grid frequency above 0 Hz
    EXPECT_EQ(r.k.Fr[100], 100 * MHz);
    for (int i = 1; i < 101; ++i)
        EXPECT_LE(r.k.Fr[i - 1], r.k.Fr[i]) << i;
    EXPECT_EQ(a.Fstart, 2);
}

TEST(KufFrequencyTable, ListsAreNormalised) {
    struct Case {
        const char* what;
        std::vector<int32_t> list;
        bool multi;
        uint8_t distri;
        std::vector<int32_t> table;
    };
    // The lists are built with `Fdistri` as `FdList`. Depending on the list, the resulting plan is
    // single, linear or stays a list, and no list sets an error.
    const Case cases[] = {
        {"all equal", {5 * MHz, 5 * MHz, 5 * MHz}, false, FdSingle, {5 * MHz, 5 * MHz, 5 * MHz}},
        {"compressed, irregular",
         {1 * MHz, 3 * MHz, 2 * MHz, 4 * MHz},
         false,
         FdList,
         {1 * MHz, 3 * MHz, 4 * MHz}},
        {"kept with MultiFre",
         {1 * MHz, 3 * MHz, 2 * MHz, 4 * MHz},
         true,
         FdList,
         {1 * MHz, 3 * MHz, 2 * MHz, 4 * MHz}},
        {"even steps",
         {10 * MHz, 20 * MHz, 30 * MHz},
         false,
         FdLinear,
         {10 * MHz, 20 * MHz, 30 * MHz}},
        {"clamped into the range",
         {1 * kHz, 7 * MHz, 3000 * MHz},
         false,
         FdList,
         {500 * kHz, 7 * MHz, 2000 * MHz}},
    };
    for (const Case& c : cases) {
        KufRig r;
        r.Plan().Fdistri = FdList;
        r.Plan().MultiFre = c.multi;
        r.Build(c.list);
        EXPECT_EQ(r.Plan().Fdistri, c.distri) << c.what;
        EXPECT_EQ(r.Table(), c.table) << c.what;
        EXPECT_EQ(r.k.Err, 0) << c.what;
    }
}

TEST(KufFrequencyTable, EvenListBecomesLinearPlan) {
    KufRig r;
    r.Plan().Fdistri = FdList;
    r.Build({10 * MHz, 20 * MHz, 30 * MHz});
    const TFreAttr& a = r.Plan();
    // Three equal steps of 10 MHz are stored as a linear plan given by count, with Bincr false.
    EXPECT_EQ(a.Fstart, 10 * MHz);
    EXPECT_EQ(a.Fstop, 30 * MHz);
    EXPECT_EQ(a.Nlin, 3);
    EXPECT_EQ(a.Fincrem, 10 * MHz);
    EXPECT_FALSE(a.Bincr);
}

TEST(KufFrequencyTable, AListWiderThanTheCountRangeKeepsItsIncrementInRange) {
    // Working limits that span more than 2^31 counts (a negative lowest
    // frequency), and an even list over all of it.
    KufRig r;
    // The limits are set directly on the `TKuf` and the list goes straight to `ValidatePlan`,
    // which edits the plan of the current device combination.
    r.k.FreMin = -2000000000;
    r.k.FreMax = 2000000000;
    r.Plan().Fdistri = FdList;
    int32_t list[2] = {-2000000000, 2000000000};
    int32_t count = 2;
    r.k.ValidatePlan(r.k.DevComb, list, count);
    const TFreAttr& a = r.Plan();
    ASSERT_EQ(a.Fdistri, FdLinear);
    EXPECT_EQ(a.Fstart, -2000000000);
    EXPECT_EQ(a.Fstop, 2000000000);
    EXPECT_EQ(a.Fincrem, INT32_MAX); // 4e9 counts, kept to what the plan holds
}

TEST(KufFrequencyTable, EmptyListUsesTwoBufferEntries) {
    KufRig r;
    r.Plan().Fdistri = FdList;
    r.k.FrList[0] = 7 * MHz;
    r.k.FrList[1] = 9 * MHz;
    // With no list given, the build sets error 89 and falls back on the first two entries of
    // `FrList`.
    r.Build();
    EXPECT_EQ(r.k.Err, 89);
    EXPECT_EQ(r.Table(), (std::vector<int32_t>{7 * MHz, 9 * MHz}));
}

TEST(KufFrequencyTable, TimeDomainGridReplacesThePlan) {
    KufRig r;
    TFreAttr& a = r.Plan();
    a.Fdistri = FdLinear;
    a.Fstart = 1 * MHz;
    a.Fstop = 2 * MHz;
    a.Nlin = 11;
    a.Nsing = 17;
    r.Build();
    // This is the as-built table from the ordinary linear build, kept to show that the time-domain
    // build does not overwrite it.
    const VectMaxL built = r.k.FrBuilt;
    KufHooks.TdrDisplayShown = [] { return true; };
    // The time-domain hook supplies the table as a count, a first frequency and a step: 4 points
    // from 30 MHz in steps of 10 MHz.
    KufHooks.TdrGrid = [](int32_t& count, int32_t& first, int32_t& step) {
        count = 4;
        first = 30 * MHz;
        step = 10 * MHz;
    };
    r.Build();
    // `KufHooks` is global, so the defaults are restored before the checks; later builds in other
    // tests must not see the time-domain grid.
    KufHooks = TKufHooks{};
    EXPECT_EQ(r.Table(), (std::vector<int32_t>{30 * MHz, 40 * MHz, 50 * MHz, 60 * MHz}));
    EXPECT_EQ(r.k.FrBuilt, built);
    EXPECT_EQ(a.Nlin, 11); // the combination's plan is not used at all
    const TFreAttr sent = PlanOfBlock(r.k.PlanBlock);
    EXPECT_EQ(sent.Fdistri, FdLinear);
    EXPECT_EQ(sent.Fstart, 30 * MHz);
    EXPECT_EQ(sent.Fstop, 60 * MHz);
    EXPECT_EQ(sent.Nlin, 4);
    EXPECT_TRUE(sent.Bincr);
    EXPECT_EQ(sent.Fincrem, 10 * MHz);
    // Only the frequency fields come from the grid; `Nsing` keeps the combination plan's value of
    // 17.
    EXPECT_EQ(sent.Nsing, 17);
    // The last four bytes of the block carry the grid step in place of the rig's step of 2.
    TRecReader tail(r.k.PlanBlock.data() + PlanBlockSize - 4, 4);
    EXPECT_EQ(tail.I32(), 10 * MHz);
}

// --- Range, modes and plans -----------------------------------------------------

TEST(KufRange, IntersectionOfTheUsedModules) {
    KufRig r(10 * MHz, 2000 * MHz, 2048, 2);
    r.k.Skalar->Active = true;
    r.k.Skalar->SetLimits(1 * MHz, 500 * MHz, 2048);
    r.k.Spe->Present = true;
    r.k.Spe->Active = true;
    r.k.Spe->SetLimits(0, 1000 * MHz, 1024);
    r.k.Spe->FreStep = 5;
    // The range is the overlap of every active module: the generator's 10 to 2000 MHz, the
    // scalar's 1 to 500 MHz and the analyzer's 0 to 1000 MHz give 10 to 500 MHz. The point limit
    // is the smallest, 1024.
    EXPECT_EQ(r.k.CommonRange(), 0);
    EXPECT_EQ(r.k.FreMin, 10 * MHz);
    EXPECT_EQ(r.k.FreMax, 500 * MHz);
    EXPECT_EQ(r.k.FreMinDev, 10 * MHz);
    EXPECT_EQ(r.k.FreMaxDev, 500 * MHz);
    EXPECT_EQ(r.k.MaxPts, 1024);
    EXPECT_EQ(r.k.FreStep, 10); // common multiple of 2 and 5
    EXPECT_EQ(r.k.Err, 0);
}

TEST(KufRange, DisjointModulesSetError93) {
    KufRig r(10 * MHz, 20 * MHz);
    r.k.Skalar->Active = true;
    r.k.Skalar->SetLimits(30 * MHz, 40 * MHz, 2048);
    // Disjoint ranges do not change the return value, which stays 0; the failure shows only in
    // `Err`, as 93.
    EXPECT_EQ(r.k.CommonRange(), 0);
    EXPECT_EQ(r.k.Err, 93);
}

TEST(KufRange, PowerMeterAloneDoesNotUseTheGenerator) {
    KufRig r(10 * MHz, 20 * MHz, 401);
    r.k.Refl->Active = false;
    r.k.Skalar->Active = true;
    r.k.Skalar->PowMeas = true;
    r.k.Skalar->SetLimits(1 * MHz, 500 * MHz, 2048);
    // When the only active module measures power, the generator's limits of 10 to 20 MHz and 401
    // points are left out of the range.
    EXPECT_EQ(r.k.CommonRange(), 0);
    EXPECT_FALSE(r.k.GenUsed[0]);
    EXPECT_EQ(r.k.FreMin, 1 * MHz);
    EXPECT_EQ(r.k.FreMax, 500 * MHz);
    EXPECT_EQ(r.k.MaxPts, 2048);
}

TEST(KufRange, SuspendedGeneratorIsNotUsed) {
    KufRig r;
    // With generator 0 suspended, `GenUse` does not use it.
    r.k.Gen[0]->SetSuspend(1);
    r.k.GenUse();
    EXPECT_FALSE(r.k.GenUsed[0]);
    r.k.Gen[0]->SetSuspend(0);
    r.k.Gen[1]->Present = true;
    r.k.GenUse();
    EXPECT_TRUE(r.k.GenUsed[0]);
    EXPECT_FALSE(r.k.GenUsed[1]); // only tracking types 6..11 use it
}

TEST(KufModes, UpdateModeDropsAReflectometerWithoutCalibration) {
    KufRig r;
    r.k.Refl->Present = true;
    r.k.Refl->Active = true;
    r.k.Refl->CalOK = false;
    r.k.Spe->Present = true;
    r.k.Spe->Active = true;
    // A reflectometer that has no calibration is deactivated, so the combination falls back to the
    // analyzer alone.
    r.k.UpdateMode();
    EXPECT_EQ(r.k.DevComb, DevSpectr);
    EXPECT_FALSE(r.k.Refl->Active);
    r.k.DevComb = DevRefl | DevScalar;
    // `RestoreMode` works in the other direction: each bit of `DevComb` sets its module's Active
    // flag and clears the others.
    r.k.RestoreMode();
    EXPECT_TRUE(r.k.Refl->Active);
    EXPECT_TRUE(r.k.Skalar->Active);
    EXPECT_FALSE(r.k.Spe->Active);
}

TEST(KufModes, NormaliseActive) {
    KufRig r;
    // An absent active module is switched off and hidden; with nothing
    // active the analyzer is chosen before the scalar analyzer.
    r.k.Refl->Present = false;
    r.k.Refl->Active = true;
    r.k.Spe->Present = true;
    r.k.Spe->Active = false;
    r.k.Spe->Show = false;
    r.k.Skalar->Present = true;
    // The first call has to change things and returns false. The second call finds the state
    // already normal and returns true.
    EXPECT_FALSE(r.k.NormaliseActive());
    EXPECT_FALSE(r.k.Refl->Active);
    EXPECT_FALSE(r.k.Refl->Show);
    EXPECT_TRUE(r.k.Spe->Active);
    EXPECT_TRUE(r.k.Spe->Show);
    EXPECT_FALSE(r.k.Skalar->Active);
    EXPECT_TRUE(r.k.NormaliseActive());
}

TEST(KufModes, NoDeviceEnabledNeedsTheConfigurationFile) {
    KufRig r;
    // With `Present` false, the test counts no device as enabled even though generator 0 exists.
    r.k.Present = false;
    EXPECT_TRUE(r.k.NoDeviceEnabled());
    r.k.Present = true;
    EXPECT_FALSE(r.k.NoDeviceEnabled()); // generator 0 is present
    r.k.Gen[0]->Present = false;
    EXPECT_TRUE(r.k.NoDeviceEnabled());
}

TEST(KufModes, SetMeasModeAndPlaneExtension) {
    KufRig r;
    r.k.WhenModul = 0;
    r.k.Refl->AkoMer = 0;
    r.k.SetMeasMode();
    // Modulation setting 0 is raised to 2, and both analyzers get measurement type 2.
    EXPECT_EQ(r.k.WhenModul, 2);
    EXPECT_EQ(r.k.Refl->AkoMer, 2);
    EXPECT_EQ(r.k.Skalar->AkoMer, 2);
    // A plane extension of 125 gives a factor of π/2, and 0 switches the extension off with a
    // factor of 0.
    r.k.Refl->SetPlaneExt(125);
    EXPECT_TRUE(r.k.Refl->PlaneExt.On);
    EXPECT_TRUE(NearRel(r.k.Refl->GetPlaneExtFactor(), std::acos(-1.0L) / 2, 1e-18L));
    r.k.Refl->SetPlaneExt(0);
    EXPECT_FALSE(r.k.Refl->PlaneExt.On);
    EXPECT_EQ(r.k.Refl->GetPlaneExtFactor(), 0);
}

TEST(KufPlans, ResetPlansCoverTheCombinedRange) {
    KufRig r(10 * MHz + 1, 30 * MHz + 1, 201);
    // A list plan is reset to linear like the others, so every plan from 1 to 7 ends up equal.
    r.k.Fattr[5].Fdistri = FdList;
    r.k.ResetPlans();
    for (int n = 1; n <= 7; ++n) {
        const TFreAttr& a = r.k.Fattr[n];
        EXPECT_EQ(a.Fdistri, FdLinear) << n;
        EXPECT_EQ(a.Fstart, 10 * MHz + 1) << n;
        EXPECT_EQ(a.Fstop, 30 * MHz + 1) << n;
        EXPECT_EQ(a.Nlin, 201) << n;
        EXPECT_EQ(a.Nsing, 201) << n;
        // Each half with its remainder dropped.
        EXPECT_EQ(a.Fsing, 20 * MHz) << n;
        // The reset increment is 1 MHz, the same value that a zero `Fincrem` key falls back to
        // below.
        EXPECT_EQ(a.Fincrem, 100000) << n;
    }
}

// --- Keys -----------------------------------------------------------------------

TEST(KufConfig, KeysAndTheirRanges) {
    KufRig r(1 * MHz, 100 * MHz, 1024);
    // `CommonRange` runs first so that the 1024-point limit is in force when the count keys are
    // clamped.
    r.k.CommonRange();
    TKuf& k = r.k;
    struct Case {
        const char* key;
        const char* value;
        std::function<bool()> holds;
    };
    // The cases run in order on one object; `WhenModul` appears twice to show that an out-of-range
    // 3 becomes 2 rather than being ignored.
    const Case cases[] = {
        {"devname", "Vantor 7", [&] { return k.TypeName == "Vantor 7"; }},
        {"SerNum", "123456789012345678901234", [&] { return k.SerNo == "12345678901234567890"; }},
        {"Rf.Active", "no", [&] { return !k.Refl->Active; }},
        {"Rf.Avrg", "5000", [&] { return k.Refl->Avrg == 16; }},
        {"Rf.AkoMer", "1", [&] { return k.Refl->AkoMer == 1; }},
        {"Sk.Show", "y", [&] { return k.Skalar->Show; }},
        {"Sk.Avrg", "64", [&] { return k.Skalar->Avrg == 64; }},
        {"Sk.PowMeas", "TRUE", [&] { return k.Skalar->PowMeas; }},
        {"Sk.OfsetDB", "-2,5", [&] { return k.Skalar->OfsetDB == -2.5L; }},
        {"Sk.PwmOfsetDB", "1001", [&] { return k.Skalar->PwmOfsetDB == 0; }},
        {"WhenModul", "0", [&] { return k.WhenModul == 0; }},
        {"WhenModul", "3", [&] { return k.WhenModul == 2; }},
        {"EquOfsRng", "F", [&] { return !k.EquOfsRng; }},
        {"TgateUs", "x", [&] { return k.TgateUs == 3000; }},
        {"Fstart2", "12345", [&] { return k.Fattr[2].Fstart == 12345; }},
        {"Fdistri6", "9", [&] { return k.Fattr[6].Fdistri == FdLinear; }},
        {"Nlin3", "1", [&] { return k.Fattr[3].Nlin == 1024; }},
        {"Nlog4", "7", [&] { return k.Fattr[4].Nlog == 7; }},
        {"Nsing5", "0", [&] { return k.Fattr[5].Nsing == 401; }},
        {"Fincrem1", "0", [&] { return k.Fattr[1].Fincrem == 100000; }},
        {"MultiFre7", "1", [&] { return k.Fattr[7].MultiFre; }},
        {"Fstop8", "5", [&] { return k.Fattr[7].Fstop != 5 && k.Fattr[1].Fstop != 5; }},
        {"FSTART1", "5", [&] { return k.Fattr[1].Fstart != 5; }},
        {"TrkType", "3", [&] { return k.Trk.GetType() == 0; }}, // no analyzer
    };
    for (const Case& c : cases) {
        k.ProcessKey(c.key, c.value);
        EXPECT_TRUE(c.holds()) << c.key << "=" << c.value;
    }
}

TEST(KufConfig, TrackingTypeNeedsItsModules) {
    KufRig r;
    r.k.Spe->Present = true;
    // Type 7 is refused while the auxiliary generator is absent, and type 3 needs only the
    // analyzer.
    r.k.ProcessKey("TrkType", "7");
    EXPECT_EQ(r.k.Trk.GetType(), 0); // no auxiliary generator
    r.k.ProcessKey("TrkType", "3");
    EXPECT_EQ(r.k.Trk.GetType(), 3);
    r.k.Gen[1]->Present = true;
    r.k.ProcessKey("TrkType", "7");
    EXPECT_EQ(r.k.Trk.GetType(), 7);
}

} // namespace
