/*
 * Tests the microwave helpers in core/Fyzika. Reflection coefficient and impedance are converted
 * both ways against a reference Z0, each side given in a representation code: rectangular, polar
 * radians or polar degrees. Further groups cover VSWR to and from reflection magnitude, decibel
 * and dBm conversions with fixed floors, and the guide wavelength of a TEM line or a rectangular
 * waveguide. The expected values are closed-form results, and the round trips check that each
 * conversion pair undoes itself.
 */
#include "core/Fyzika.h"

#include "support/Near.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr Extended Z0 = 50;

// Z is returned in rectangular form. When both parts of 1 - G are very near zero, the result is
// the fixed 99999.999 + j99999.999. For G = 1 + 0.002j, Z = 50 * (2 + 0.002j) / (-0.002j) = -50 +
// j50000.
TEST(FyzikaImpedance, KnownReflections) {
    struct Case {
        const char* name;
        complex g, z;
    };
    const Case cases[] = {
        {"matched", {0, 0}, {Z0, 0}},
        {"short", {-1, 0}, {0, 0}},
        {"third", {1.0L / 3, 0}, {100, 0}},
        {"minus third", {-1.0L / 3, 0}, {25, 0}},
        {"inductive j", {0, 1}, {0, Z0}},
        {"capacitive -j", {0, -1}, {0, -Z0}},
        {"near open", {0.9995L, 0.0005L}, {99999.999L, 99999.999L}},
        {"open", {1, 0}, {99999.999L, 99999.999L}},
        // Decided per part of 1 - G, not on its magnitude: 0.002 off in im.
        {"near open, im too far", {1, 0.002L}, {-Z0, Z0 * 2 / 0.002L}},
    };
    for (const auto& c : cases) {
        complex z;
        ReflToImpedance(c.g, ReprRect, z, Z0, ReprRect);
        EXPECT_TRUE(NearC(z, c.z, 1e-12L)) << c.name;
    }
}

TEST(FyzikaImpedance, KnownImpedances) {
    struct Case {
        complex z, g;
    };
    const Case cases[] = {
        {{Z0, 0}, {0, 0}},        {{0, 0}, {-1, 0}},   {{100, 0}, {1.0L / 3, 0}},
        {{50, 50}, {0.2L, 0.4L}}, {{0, -50}, {0, -1}},
    };
    // For example, Z = 50 + j50 gives j50 / (100 + j50) = 0.2 + 0.4j.
    for (const auto& c : cases) {
        complex g;
        ImpedanceToRefl(c.z, ReprRect, g, Z0, ReprRect);
        EXPECT_TRUE(NearC(g, c.g, 1e-17L));
    }
}

// Z = Z0 (1 + G) / (1 - G) and G = (Z - Z0) / (Z + Z0) undo each other, in
// every representation on either side.
TEST(FyzikaImpedance, RoundTripsInAllRepresentations) {
    const complex loads[] = {{10, 0}, {75, 0}, {20, -35}, {120, 80}, {0.5L, 3}, {1000, -1}};
    // Each load goes to G in each of the three representations and back to Z in each, which is
    // nine paths per load. ComplexToRect puts every result in rectangular form before the
    // comparison.
    for (const auto& z : loads) {
        for (int32_t mid : {ReprRect, ReprPolarRad, ReprPolarDeg}) {
            for (int32_t end : {ReprRect, ReprPolarRad, ReprPolarDeg}) {
                complex g, back;
                ImpedanceToRefl(z, ReprRect, g, Z0, mid);
                ReflToImpedance(g, mid, back, Z0, end);
                ComplexToRect(back, end);
                EXPECT_TRUE(NearC(back, z, 1e-13L)) << "codes " << mid << "," << end;
            }
        }
    }
    // In polar degrees, a pair holds magnitude and angle. G = 1/3 at 0 degrees with Z0 = 75 gives
    // 150 at 0 degrees, and G = j gives j * Z0, which is magnitude 50 at 90 degrees.
    complex z;
    ReflToImpedance({1.0L / 3, 0}, ReprPolarDeg, z, 75, ReprPolarDeg);
    EXPECT_TRUE(NearC(z, {150, 0}, 1e-15L));
    ReflToImpedance({1, 90}, ReprPolarDeg, z, Z0, ReprPolarDeg);
    EXPECT_TRUE(NearC(z, {Z0, 90}, 1e-13L));
}

// The VSWR is (1 + |G|) / (1 - |G|), and a magnitude above 1 is first replaced by its reciprocal,
// so 2 gives 3. Near 1 the result is 9999.999: 0.9999 would otherwise give about 19999, while
// 0.9998 gives the formula's 9999.
TEST(FyzikaVswr, ReflectionMagnitudeToVswr) {
    struct Case {
        Extended g, s;
    };
    const Case cases[] = {
        {0, 1},
        {0.5L, 3},
        {0.2L, 1.5L},
        {1.0L / 3, 2},
        {1, 9999.999L},
        {0.9999L, 9999.999L},
        {1.0001L, 9999.999L},
        {0.9998L, 1.9998L / 0.0002L},
        {2, 3},
        {3, 2},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(NearRel(ReflToVswr(c.g), c.s, 1e-12L)) << static_cast<double>(c.g);
}

TEST(FyzikaVswr, VswrOfKnownLoads) {
    struct Case {
        complex z;
        Extended s;
    };
    // Resistive loads: VSWR = max(R/Z0, Z0/R).
    const Case cases[] = {{{100, 0}, 2}, {{25, 0}, 2}, {{50, 0}, 1}, {{500, 0}, 10}, {{5, 0}, 10}};
    // 5 ohms gives G = -45 / 55, whose magnitude leads to VSWR 10, the same as 500 ohms.
    for (const auto& c : cases) {
        complex g;
        ImpedanceToRefl(c.z, ReprRect, g, Z0, ReprRect);
        EXPECT_TRUE(NearRel(ReflToVswr(ComplexAbs(g)), c.s, 1e-15L));
    }
}

TEST(FyzikaVswr, VswrToReflection) {
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    struct Case {
        Extended s, g;
    };
    // VswrToRefl is (S - 1) / (S + 1), so 3 gives 0.5. Values below 1, negative values and NaN
    // give 0. The second loop checks that the result goes back to the same S.
    const Case cases[] = {{1, 0}, {3, 0.5L}, {2, 1.0L / 3}, {0.5L, 0}, {-4, 0}, {nan, 0}};
    for (const auto& c : cases)
        EXPECT_TRUE(NearAbs(VswrToRefl(c.s), c.g, 1e-18L)) << static_cast<double>(c.s);
    for (Extended s : {1.2L, 2.5L, 17.0L})
        EXPECT_TRUE(NearRel(ReflToVswr(VswrToRefl(s)), s, 1e-15L));
}

TEST(FyzikaDecibel, RatiosAndFloors) {
    struct Case {
        const char* name;
        Extended (*fn)(Extended);
        Extended x, want, tol;
    };
    // Voltage ratios use 20 * log10 and power ratios 10 * log10, both floored at -160 dB, so zero
    // and negative inputs give the floor. VoltToDbm(1) gives 13.0103, which is 10 * log10(1 / 50 /
    // 0.001): dBm treats volts as across 50 ohms, so 0 dBm is sqrt(0.05) = 0.2236 V.
    const Case cases[] = {
        {"volt 10", VoltRatioToDb, 10, 20, 1e-15L},
        {"volt 0.5", VoltRatioToDb, 0.5L, -6.02059991327962390L, 1e-15L},
        {"volt floor", VoltRatioToDb, 1e-8L, -160, 0},
        {"volt just above floor", VoltRatioToDb, 1.0000001e-8L, -159.99999913141L, 1e-9L},
        {"volt zero", VoltRatioToDb, 0, -160, 0},
        {"volt negative", VoltRatioToDb, -3, -160, 0},
        {"power 100", PowerRatioToDb, 100, 20, 1e-15L},
        {"power 2", PowerRatioToDb, 2, 3.01029995663981195L, 1e-15L},
        {"power zero", PowerRatioToDb, 0, -160, 0},
        {"power floor", PowerRatioToDb, 1e-16L, -160, 0},
        {"power above floor", PowerRatioToDb, 1e-15L, -150, 1e-12L},
        {"db 20", DbToVoltRatio, 20, 10, 1e-15L},
        {"db -6.0206", DbToVoltRatio, -6.02059991327962390L, 0.5L, 1e-15L},
        {"watt 1 mW", WattToDbm, 1e-3L, 0, 1e-15L},
        {"watt 1 W", WattToDbm, 1, 30, 1e-15L},
        {"watt tiny", WattToDbm, 1e-20L, -160, 0},
        {"dBm 0 in volts", DbmToVolt, 0, 0.223606797749978970L, 1e-15L},
        {"dBm 30 in volts", DbmToVolt, 30, 7.07106781186547524L, 1e-14L},
        {"volts of 0 dBm", VoltToDbm, 0.223606797749978970L, 0, 1e-14L},
        {"volts 1", VoltToDbm, 1, 13.0102999566398120L, 1e-14L},
        {"volts zero", VoltToDbm, 0, -286.989700043360188L, 1e-12L},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(NearAbs(c.fn(c.x), c.want, c.tol)) << c.name;
}

TEST(FyzikaDecibel, ConversionsInvertEachOther) {
    // DbToVoltRatio(2 * db) equals the power ratio for db, and dividing it by 1000 gives watts for
    // WattToDbm.
    for (Extended db : {-120.0L, -3.0L, 0.0L, 6.5L, 40.0L}) {
        EXPECT_TRUE(NearAbs(VoltRatioToDb(DbToVoltRatio(db)), db, 1e-13L));
        EXPECT_TRUE(NearAbs(VoltToDbm(DbmToVolt(db)), db, 1e-13L));
        EXPECT_TRUE(NearAbs(WattToDbm(DbToVoltRatio(2 * db) / 1000), db, 1e-13L));
    }
}

// A cutoff of 0 means a TEM line, and a positive cutoff as small as 1e-11 still reads as TEM. A
// larger positive value is the broad wall in millimetres, and a negative value is minus the cutoff
// frequency in hertz. The result is -1 for zero or negative frequency and at or below cutoff. wr90
// is the closed form for a 22.86 mm wall, and fc = 6.557 GHz is that wall's cutoff.
TEST(FyzikaGuide, TemLineAndRectangularGuide) {
    constexpr Extended c = 299792458.0L;
    // WR-90: broad wall 22.86 mm. Closed form lambda0 / sqrt(1 - (lambda0 / 2a)^2).
    auto wr90 = [&](Extended f) {
        const Extended l0 = c / f;
        const Extended r = l0 / (2 * 0.02286L);
        return l0 / std::sqrt(1 - r * r);
    };
    const Extended fc = c / (2 * 0.02286L);
    struct Case {
        const char* name;
        Extended cutoff, f, want;
    };
    const Case cases[] = {
        {"TEM 1 GHz", 0, 1e9L, 0.299792458L},
        {"TEM tiny cutoff", 1e-11L, 3e9L, 0.0999308193333333333L},
        {"TEM zero frequency", 0, 0, -1},
        {"TEM negative frequency", 0, -5e9L, -1},
        {"WR-90 10 GHz", 22.86L, 10e9L, wr90(10e9L)},
        {"WR-90 8.2 GHz", 22.86L, 8.2e9L, wr90(8.2e9L)},
        {"WR-90 12.4 GHz", 22.86L, 12.4e9L, wr90(12.4e9L)},
        {"WR-90 by cutoff frequency", -fc, 10e9L, wr90(10e9L)},
        {"WR-90 below cutoff", 22.86L, 6e9L, -1},
        {"WR-90 at cutoff", -6.5e9L, 6.5e9L, -1},
    };
    for (const auto& cs : cases)
        EXPECT_TRUE(NearRel(GuideWavelength(cs.cutoff, cs.f), cs.want, 1e-12L)) << cs.name;
    EXPECT_TRUE(NearRel(wr90(10e9L), 0.0397068L, 1e-5L));
    EXPECT_TRUE(NearRel(fc, 6.557e9L, 1e-4L));
}

TEST(FyzikaGuide, WavelengthTableFromFrequencyCounts) {
    // 1 GHz, 10 GHz, 6 GHz as counts of 10 Hz, in WR-90.
    const int32_t fr[] = {100000000, 1000000000, 600000000, 1000000000};
    std::vector<Extended> lambda(4, 123);
    // Counts become hertz, and only the first n entries of lambda are written. 1 GHz and 6 GHz lie
    // below the WR-90 cutoff, so they give -1.
    GuideWavelengths(fr, lambda, 3, 22.86L);
    EXPECT_EQ(lambda[0], -1); // below cutoff
    EXPECT_TRUE(NearRel(lambda[1], GuideWavelength(22.86L, 10e9L), 1e-18L));
    EXPECT_EQ(lambda[2], -1);
    EXPECT_EQ(lambda[3], 123); // beyond the count

    GuideWavelengths(fr, lambda, 1, 0);
    EXPECT_TRUE(NearRel(lambda[0], 0.299792458L, 1e-18L));

    // A count larger than the table stops at the table's end.
    std::vector<Extended> shortTable(2);
    // n is limited to the table size, so both entries are filled and the second, 10 GHz on a TEM
    // line, is 0.02998 m.
    GuideWavelengths(fr, shortTable, 4, 0);
    EXPECT_TRUE(NearRel(shortTable[1], 0.0299792458L, 1e-18L));
}

} // namespace
