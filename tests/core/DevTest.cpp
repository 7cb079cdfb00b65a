/*
 * Tests two things on TDev: snapping a frequency to the device's step grid, and the identity text.
 * It also tests that TMerak::Init returns every field to the value a freshly built TMerak holds.
 * The Device helper sets FreStep and limits. SnapFre rounds to the nearest multiple of FreStep,
 * with an exact half step going down, and keeps the result inside the limits. When no limits have
 * been set, SnapFre returns 0 for each frequency tried.
 */
#include "core/Dev.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TDev Device(int32_t step, int32_t lo, int32_t hi) {
    TDev d;
    d.FreStep = step;
    d.SetLimits(lo, hi, 2048);
    return d;
}

TEST(DevSnapFre, NearestGridPointInsideTheLimits) {
    const struct {
        const char* what;
        int32_t step, lo, hi, fre, expected;
    } cases[] = {
        {"step 2, odd rounds down", 2, 0, 100000, 1001, 1000},
        {"step 2, half step toward zero", 2, 0, 100000, 1003, 1002},
        {"step 3, above half rounds up", 3, 0, 100000, 1001, 1002},
        {"step 3, below half rounds down", 3, 0, 100000, 1000, 999},
        {"on the grid", 5, 0, 100000, 1000, 1000},
        {"below the range", 2, 500, 1000, 11, 500},
        {"above the range", 2, 500, 1000, 5001, 1000},
        {"crossed limits: lower wins", 2, 1000, 500, 700, 1000},
        {"step 0: clamp only", 0, 500, 1000, 777, 777},
        {"step 0: clamped", 0, 500, 1000, 1777, 1000},
        {"negative step: clamp only", -4, 0, 100000, 1001, 1001},
        {"rounding up at the top does not wrap", 1000, 0, INT_MAX, INT_MAX - 1, INT_MAX},
    };
    // A step of 0 or less only clamps, and crossed limits yield the lower one. With step 1000 at
    // INT_MAX - 1, the remainder 646 rounds up, but the result lands on INT_MAX rather than
    // wrapping negative.
    for (const auto& c : cases) {
        const TDev d = Device(c.step, c.lo, c.hi);
        EXPECT_EQ(d.SnapFre(c.fre), c.expected) << c.what;
    }
}

// LimitsSet starts false. After SetLimits(0, 100, 401), the step-2 snap works again: 51 is a half
// step and goes down to 50.
TEST(DevSnapFre, UnsetLimitsGiveZero) {
    TDev d;
    d.FreStep = 2;
    for (int32_t f : {0, 1, 1001, 600000000})
        EXPECT_EQ(d.SnapFre(f), 0) << f;
    EXPECT_FALSE(d.LimitsSet);
    d.SetLimits(0, 100, 401);
    EXPECT_TRUE(d.LimitsSet);
    EXPECT_EQ(d.SnapFre(51), 50);
}

// IdString joins TypeName, two blanks, "S/No=" and SerNo. A fresh device shows "NoName" with an
// empty serial, and a 24-character serial is cut to its first 20 characters.
TEST(DevIdentity, IdStringJoinsTypeAndSerial) {
    TDev d;
    EXPECT_EQ(d.IdString(), "NoName  S/No=");
    d.TypeName = "VG-6000";
    d.SerNo = "123456789012345678901234";
    EXPECT_EQ(d.IdString(), "VG-6000  S/No=12345678901234567890");
}

// Every field is first moved off its default, so each comparison with a fresh TMerak shows that
// Init resets it. The last checks then pin the defaults themselves: shown and active, not present,
// AkoMer 2 and Avrg 16.
TEST(DevMerak, InitRestoresEveryDefault) {
    TMerak m;
    m.Name = "SCALAR ANAL";
    m.Err = 3;
    m.Present = true;
    m.Show = false;
    m.TypeName = "X";
    m.SerNo = "1";
    m.SetLimits(1, 2, 3);
    m.FreMinDev = 4;
    m.FreMaxDev = 5;
    m.FreStep = 6;
    m.MenuFre = 7;
    m.DisplayTypes.set(17);
    m.ShownNow = true;
    m.Active = false;
    m.AkoMer = 0;
    m.Avrg = 1;
    m.Init();

    const TMerak fresh;
    EXPECT_TRUE(m.Name.empty());
    EXPECT_EQ(m.Err, 0);
    EXPECT_EQ(m.Present, fresh.Present);
    EXPECT_EQ(m.Show, fresh.Show);
    EXPECT_EQ(m.TypeName, fresh.TypeName);
    EXPECT_EQ(m.SerNo, fresh.SerNo.str());
    EXPECT_EQ(m.LimitsSet, fresh.LimitsSet);
    EXPECT_EQ(m.FreMin, fresh.FreMin);
    EXPECT_EQ(m.FreMax, fresh.FreMax);
    EXPECT_EQ(m.MaxPts, fresh.MaxPts);
    EXPECT_EQ(m.FreMinDev, fresh.FreMinDev);
    EXPECT_EQ(m.FreMaxDev, fresh.FreMaxDev);
    EXPECT_EQ(m.FreStep, fresh.FreStep);
    EXPECT_EQ(m.MenuFre, fresh.MenuFre);
    EXPECT_EQ(m.DisplayTypes, fresh.DisplayTypes);
    EXPECT_EQ(m.ShownNow, fresh.ShownNow);
    EXPECT_EQ(m.Active, fresh.Active);
    EXPECT_EQ(m.AkoMer, fresh.AkoMer);
    EXPECT_EQ(m.Avrg, fresh.Avrg);
    // The documented defaults themselves.
    EXPECT_TRUE(fresh.Show && fresh.Active && !fresh.Present);
    EXPECT_EQ(fresh.TypeName, "NoName");
    EXPECT_EQ(fresh.AkoMer, 2);
    EXPECT_EQ(fresh.Avrg, 16);
}

} // namespace
