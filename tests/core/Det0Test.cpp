/*
 * Tests the detector law in core/Det0: the values DetLawInit resets, and how DetLawVoltToPower and
 * DetLawVoltToDb turn a detector voltage into power or decibels. A law left invalid passes the
 * voltage through. A valid law without Autocal is a polynomial with no constant term. A valid
 * Autocal law is c0 * a^(1 + P(a)), where a = v / Vnorm. The LogLaw helper builds that Autocal
 * case, and the decibel tests compare DetLawVoltToDb with ten times the common logarithm of the
 * power form.
 */
#include "core/Det0.h"

#include "support/Near.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds a valid Autocal law: DetLawInit runs first, Polyn[0] is c0 and the listed coefficients
// fill Polyn[1..], with Npolyn set to their count. Every other slot is zeroed, so an empty list
// gives P = 0 and a power of c0 * a; for example LogLaw(3, {}, 2) at v = 1 gives 3 * 0.5 = 1.5.
TDetLaw LogLaw(Extended c0, std::initializer_list<Extended> c, Extended vnorm = 1) {
    TDetLaw L;
    DetLawInit(L);
    L.Valid = true;
    L.Autocal = true;
    L.Vnorm = vnorm;
    L.Polyn.fill(0);
    L.Polyn[0] = c0;
    int k = 1;
    for (Extended x : c)
        L.Polyn[k++] = x;
    L.Npolyn = static_cast<int32_t>(c.size());
    return L;
}

// The fields are first set away from their defaults, so the checks show that DetLawInit overwrites
// them. The reset law is invalid and has the single coefficient Polyn[1] = 1, so read as a
// polynomial it is just v.
TEST(Det0Law, InitAndResetLeaveAnIdentityLaw) {
    TDetLaw L;
    L.Polyn.fill(7);
    L.Valid = true;
    L.Autocal = true;
    L.Vnorm = 3;
    DetLawInit(L);
    EXPECT_FALSE(L.Valid);
    EXPECT_FALSE(L.Autocal);
    EXPECT_EQ(L.Vnorm, 1.0L);
    EXPECT_EQ(L.Npolyn, 1);
    EXPECT_EQ(L.Nstart, 1);
    EXPECT_EQ(L.Polyn[0], 1.0L);
    EXPECT_EQ(L.Polyn[1], 1.0L);
    for (int k = 2; k <= DetLawMaxPolyn; ++k)
        EXPECT_EQ(L.Polyn[k], 0.0L) << k;
}

// Valid is false after DetLawInit, so the power is the voltage itself, even a negative one, and
// decibels are 10 * log10(v); 0 V gives a finite -200 dB instead of minus infinity.
TEST(Det0Law, InvalidLawPassesVoltageThrough) {
    TDetLaw L;
    DetLawInit(L);
    EXPECT_EQ(DetLawVoltToPower(L, 0.37L), 0.37L);
    EXPECT_EQ(DetLawVoltToPower(L, -2.0L), -2.0L);
    EXPECT_TRUE(NearAbs(DetLawVoltToDb(L, 1.0L), 0.0L, 1e-15L));
    EXPECT_TRUE(NearAbs(DetLawVoltToDb(L, 0.0L), -200.0L, 1e-12L));
    EXPECT_TRUE(NearAbs(DetLawVoltToDb(L, 100.0L), 20.0L, 1e-15L));
}

// Without Autocal the power is the sum of Polyn[k] * v^k for k = 1..Npolyn. With Npolyn 1 and
// Polyn[1] = 2, 0.75 V gives 1.5, and Polyn[0] = 123 must not change that; raising Npolyn to 3
// brings in the cubic terms.
TEST(Det0Law, PolynomialLawHasNoConstantTerm) {
    TDetLaw L;
    DetLawInit(L);
    L.Valid = true;
    L.Polyn[0] = 123; // c0 takes no part in the polynomial law
    L.Polyn[1] = 2;
    EXPECT_TRUE(NearRel(DetLawVoltToPower(L, 0.75L), 1.5L, 1e-18L));
    L.Npolyn = 3;
    L.Polyn[2] = -0.5L;
    L.Polyn[3] = 0.25L;
    const Extended v = 1.2L;
    EXPECT_TRUE(NearRel(DetLawVoltToPower(L, v), 2 * v - 0.5L * v * v + 0.25L * v * v * v, 1e-18L));
}

TEST(Det0Law, LogarithmicLawIsPowerOfNormalisedVoltage) {
    // c0 * a^(1 + P(a)) with a = v / Vnorm
    const TDetLaw L = LogLaw(2.0L, {0.1L, -0.02L}, 0.5L);
    // The reference repeats the law by hand. At v = 0.3 we get a = 0.6 and P = 0.06 - 0.0072 =
    // 0.0528, so the power is 2 * 0.6^1.0528.
    for (Extended v : {0.01L, 0.3L, 1.0L, 4.0L}) {
        const Extended a = v / 0.5L;
        const Extended p = 0.1L * a - 0.02L * a * a;
        EXPECT_TRUE(NearRel(DetLawVoltToPower(L, v), 2.0L * std::pow(a, 1 + p), 1e-15L)) << v;
    }
    TDetLaw flat = LogLaw(3.0L, {}, 2.0L);
    EXPECT_TRUE(NearRel(DetLawVoltToPower(flat, 1.0L), 1.5L, 1e-18L));
}

// A zero voltage is raised to 1e-20 before dividing by Vnorm, so the law is evaluated at a = 5e-21
// and gives a finite result rather than working from pow(0, ...).
TEST(Det0Law, ZeroVoltageIsRaisedToTheFloor) {
    const TDetLaw L = LogLaw(1.0L, {0.1L}, 2.0L);
    const Extended a = 1e-20L / 2.0L;
    const Extended expected = std::pow(a, 1 + 0.1L * a);
    const Extended got = DetLawVoltToPower(L, 0.0L);
    EXPECT_TRUE(std::isfinite(static_cast<double>(got)));
    EXPECT_TRUE(NearRel(got, expected, 1e-12L));
}

TEST(Det0Law, DecibelsAgreeWithTenLog10OfThePower) {
    // With c0 = 1 the power law gives a^(1+P); the dB law with c0 = 0 must
    // give ten times its common logarithm, and c0 then adds in dB.
    TDetLaw pw = LogLaw(1.0L, {0.05L, 0.01L, -0.003L}, 0.8L);
    // The dB law copies the power law with c0 cleared. Each pass sets c0 to -3.5 and back to 0, so
    // every voltage is checked both with and without the offset.
    TDetLaw db = pw;
    db.Polyn[0] = 0;
    for (Extended v : {1e-6L, 0.02L, 0.8L, 3.0L}) {
        const Extended ref = 10 * std::log10(DetLawVoltToPower(pw, v));
        EXPECT_TRUE(NearAbs(DetLawVoltToDb(db, v), ref, 1e-12L)) << v;
        db.Polyn[0] = -3.5L;
        EXPECT_TRUE(NearAbs(DetLawVoltToDb(db, v), ref - 3.5L, 1e-12L)) << v;
        db.Polyn[0] = 0;
    }
}

// The result must match exactly after clearing Autocal, so DetLawVoltToDb uses the logarithmic
// form either way. With Npolyn 0 and Vnorm 1 it reduces to c0 + 10 * log10(v): 1.5 - 3.0103 =
// -1.5103 dB.
TEST(Det0Law, DecibelFormIgnoresTheAutocalFlag) {
    TDetLaw L = LogLaw(1.5L, {0.2L}, 1.0L);
    const Extended a = DetLawVoltToDb(L, 0.5L);
    L.Autocal = false;
    EXPECT_EQ(DetLawVoltToDb(L, 0.5L), a);
    L.Npolyn = 0;
    EXPECT_TRUE(NearAbs(DetLawVoltToDb(L, 0.5L), 1.5L + 10 * std::log10(0.5L), 1e-15L));
}

} // namespace
