#include "core/gen_m.h"

#include "support/Near.h"

#include <gtest/gtest.h>

namespace {

TGen GenWithLimits(Extended lo, Extended hi) {
    TGen g;
    g.SetPowerLimits(true, lo, hi);
    return g;
}

TEST(gen_mPower, QuantizeToTheGridWithinTheLimits) {
    const TGen g = GenWithLimits(-40, 10);
    const struct {
        Extended in, out;
    } cases[] = {{3.456L, 3.46L}, {20, 10}, {-50, -40}, {-3.455L, -3.46L}, {0.004L, 0}};
    for (const auto& c : cases)
        EXPECT_TRUE(NearAbs(g.QuantizePower(c.in), c.out, 1e-12)) << static_cast<double>(c.in);
}

TEST(gen_mPower, InRangeWithAHundredthOfADecibelTolerance) {
    const TGen g = GenWithLimits(-40, 10);
    const struct {
        Extended p;
        bool in;
    } cases[] = {{10.005L, true}, {10.02L, false}, {-40.009L, true}, {-40.02L, false}, {0, true}};
    for (const auto& c : cases)
        EXPECT_EQ(g.PowerInRange(c.p), c.in) << static_cast<double>(c.p);
}

TEST(gen_mPower, PowerText) {
    const struct {
        Extended p;
        const char* text;
    } cases[] = {
        {-3, "-3 dBm"},          {7.5L, "7.5 dBm"},    {-0.001L, "0 dBm"},   {10, "10 dBm"},
        {-0.004L, "0 dBm"},      {2.50L, "2.5 dBm"},   {0.125L, "0.13 dBm"}, {-0.125L, "-0.13 dBm"},
        {-10.05L, "-10.05 dBm"}, {2.675f, "2.67 dBm"}, {0.1L, "0.1 dBm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TGen::PowerToText(c.p), c.text) << static_cast<double>(c.p);
}

TEST(gen_mState, TextComparesAskedWithHeld) {
    TGen g;
    g.SetAll({100000000, -10.0f, 0, 0});
    EXPECT_EQ(g.StateText(100000000, 0, 1, 0),
              "Values to set: 1000 MHz, 0 dBm, Power ON, Suspend NO\r\n"
              "Actual values: 1000 MHz, -10 dBm, Power OFF, Suspend NO");
}

TEST(gen_mState, SetAllStoresFrequencyForTheMenusToo) {
    TGen g;
    g.SetAll({12345, 1.5f, 1, 3});
    EXPECT_EQ(g.GetFre(), 12345);
    EXPECT_EQ(g.MenuFre, 12345);
    EXPECT_EQ(g.GetPower(), 1.5f);
    EXPECT_EQ(g.GetPowerOn(), 1);
    EXPECT_EQ(g.GetSuspend(), 1);
    EXPECT_TRUE(g.IsSuspended());
}

TEST(gen_mInit, IdentityOnly) {
    TGen g;
    g.Present = true;
    g.SetPowerLimits(true, -40, 10);
    g.Init();
    EXPECT_EQ(g.Name, "GEN");
    EXPECT_EQ(g.TypeName, "");
    EXPECT_EQ(g.FreStep, 2);
    EXPECT_FALSE(g.Present);
    EXPECT_FALSE(g.IsPowerAdjustable());
}

} // namespace
