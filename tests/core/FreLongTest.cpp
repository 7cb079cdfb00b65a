/*
 * Tests core/FreLong, where a frequency is an int32_t count of 10 Hz steps. Covered are conversion
 * to and from hertz, text whose unit is chosen by length, megahertz text, the unit picker, and
 * FreDistribution, which classifies a list of counts by how evenly spaced they are.
 */
#include "core/FreLong.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// These extremes of the count type check that no conversion overflows 32 bits.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(FreLongHertz, FreToHzIsExact) {
    // The count is multiplied by 10 as an Extended, so kMax gives 21474836470 Hz exactly.
    EXPECT_EQ(FreToHz(12345), 123450.0L);
    EXPECT_EQ(FreToHz(-3), -30.0L);
    EXPECT_EQ(FreToHz(kMax), 21474836470.0L); // no 32-bit overflow
}

// HzToFre divides by 10 and rounds halves to the even count: 15 and 25 Hz both give 2, and 35
// gives 4. Results beyond the range clamp to plus or minus kMax, never kMin. For example,
// 21474836475 Hz is 2147483647.5, which rounds to an even 2147483648 and then clamps. Infinity
// gives kMax and NaN gives 0.
TEST(FreLongHertz, HzToFreRoundsTiesToEvenAndLimits) {
    const std::vector<std::pair<Extended, int32_t>> cases = {
        {15, 2},
        {25, 2},
        {35, 4},
        {-15, -2},
        {-25, -2},
        {14.9L, 1},
        {25.0001L, 3},
        {0, 0},
        {1e9L, 100000000},
        {1e12L, kMax},
        {-1e12L, -kMax},
        {21474836475.0L, kMax},
        {std::numeric_limits<Extended>::infinity(), kMax},
        {std::numeric_limits<Extended>::quiet_NaN(), 0},
    };
    for (const auto& [hz, expected] : cases)
        EXPECT_EQ(HzToFre(hz), expected) << static_cast<double>(hz);
}

TEST(FreLongText, FreToHzText) {
    // Prints count times 10 as a whole number, wide enough for kMin's -21474836480.
    EXPECT_EQ(FreToHzText(0), "0");
    EXPECT_EQ(FreToHzText(5), "50");
    EXPECT_EQ(FreToHzText(-123), "-1230");
    EXPECT_EQ(FreToHzText(kMin), "-21474836480");
}

// The unit follows the character count of the number, sign included: up to 2 characters reads in
// Hz, 3 to 5 in kHz, 6 to 8 in MHz, more in GHz. Trailing zeros and a leading zero before the
// point are dropped, so -50, which has three characters, reads "-.5 kHz". The second argument only
// decides the blank before the unit.
TEST(FreLongText, FreToTextChoosesUnitByLength) {
    struct Case {
        int32_t count;
        std::string withBlank;
    };
    const std::vector<Case> cases = {
        {12345, "123.45 kHz"},
        {100000000, "1 GHz"},
        {90000000, "900 MHz"},
        {5, "50 Hz"},
        {0, "0 Hz"},
        {99, "990 Hz"},
        {100, "1 kHz"},
        {999, "9.99 kHz"},
        {100001, "1.00001 MHz"},
        {10000, "100 kHz"},
        {kMax, "21.47483647 GHz"},
        {-5, "-50 Hz"},
        {-50, "-.5 kHz"},
        {-1234, "-12.34 kHz"},
        // The sign counts as a character, so this one reads in megahertz.
        {-12345, "-.12345 MHz"},
        {-10000000, "-.1 GHz"},
        {kMin, "-21.47483648 GHz"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FreToText(c.count, true), c.withBlank) << c.count;
        std::string joined = c.withBlank;
        joined.erase(joined.find(' '), 1);
        EXPECT_EQ(FreToText(c.count, false), joined) << c.count;
    }
}

// The value is in megahertz with at most three decimals, rounded half away from zero and without
// trailing zeros. 12350 counts is 0.1235 MHz, giving "0.124", and 50 is 0.0005, giving "0.001".
// -40 rounds to 0 and prints with no sign.
TEST(FreLongText, FreToMHzText) {
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {0, "0"},           {100000, "1"},     {12345, "0.123"},    {12350, "0.124"},
        {-12350, "-0.124"}, {50, "0.001"},     {49, "0"},           {-40, "0"},
        {250000, "2.5"},    {90000000, "900"}, {kMax, "21474.836"}, {kMin, "-21474.836"},
    };
    for (const auto& [count, expected] : cases)
        EXPECT_EQ(FreToMHzText(count), expected) << count;
}

// The divisor turns a count into the unit named by the prefix, a blank meaning Hz. 99 stays in Hz
// with divisor 10, while 100 moves to kHz with divisor 100. -10 lands in kHz because "-10" has
// three characters.
TEST(FreLongText, FreUnitFor) {
    struct Case {
        int32_t count, divisor;
        char prefix;
    };
    const std::vector<Case> cases = {
        {0, 10, ' '},
        {99, 10, ' '},
        {100, 100, 'k'},
        {99999, 100, 'k'},
        {100000, 100000, 'M'},
        {99999999, 100000, 'M'},
        {100000000, 100000000, 'G'},
        {kMax, 100000000, 'G'},
        {-10, 100, 'k'},
    };
    for (const auto& c : cases) {
        int32_t divisor = 0;
        char prefix = '?';
        FreUnitFor(c.count, divisor, prefix);
        EXPECT_EQ(divisor, c.divisor) << c.count;
        EXPECT_EQ(prefix, c.prefix) << c.count;
    }
}

// An empty list gives -1, one point or three or more equal points give 0, and any two points give
// 1. Longer lists give 1 only when every step is nonzero, goes the same way, and differs from the
// others by at most tolerance. "full range" has two steps of 2147483647 each, so it passes with
// steps that use the whole type range.
TEST(FreLongDistribution, Classifies) {
    struct Case {
        const char* name;
        std::vector<int32_t> list;
        int32_t tolerance, expected;
    };
    const std::vector<Case> cases = {
        {"empty", {}, 0, -1},
        {"one point", {500}, 0, 0},
        {"two points", {100, 300}, 0, 1},
        {"two equal points", {100, 100}, 0, 1},
        {"within tolerance", {100, 110, 120, 131}, 1, 1},
        {"beyond tolerance", {100, 110, 120, 131}, 0, -1},
        {"all equal", {5, 5, 5}, 0, 0},
        {"equal then step", {100, 100, 110}, 0, -1},
        {"repeat inside", {100, 110, 110, 120}, 10, -1},
        {"descending", {300, 200, 100, 0}, 0, 1},
        {"reversal", {100, 200, 100}, 0, -1},
        {"full range", {kMin, -1, kMax - 1}, 1, 1},
        {"wide jump", {0, 10, kMax}, 1000, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FreDistribution(c.list.data(), static_cast<int32_t>(c.list.size()), c.tolerance),
                  c.expected)
            << c.name;
}

} // namespace
