/*
 * Tests the complex helpers on Extended values: arithmetic with out parameters, division and
 * inversion with a floor on tiny divisors, magnitude and angle, and conversion between rectangular
 * and polar forms. In polar form re holds the magnitude and im the angle, in radians or degrees.
 * Most results are compared within a tolerance rather than exactly.
 */
#include "core/Complx.h"

#include "support/Near.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr Extended Pi = std::numbers::pi_v<Extended>;

TEST(ComplxDivision, GuardsAgainstZeroDivisor) {
    struct Case {
        complex a, b, q;
    };
    const Case cases[] = {
        {{1, 0}, {0, 0}, {0, 0}},              // numerator 0 over the floor 1e-40
        {{1, 1}, {1e-30L, 0}, {1e10L, 1e10L}}, // divisor^2 = 1e-60 raised to 1e-40
        {{3, 4}, {1, 2}, {2.2L, -0.4L}},       // ordinary quotient
        {{0, 1}, {0, 1}, {1, 0}},
    };
    for (const auto& c : cases) {
        complex q;
        ComplexDiv(c.a, c.b, q);
        // The tolerance grows with the expected real part, so the 1e10 result is held to a
        // relative rather than an absolute 1e-15.
        EXPECT_TRUE(NearC(q, c.q, 1e-15L * std::max<Extended>(1, std::fabs(c.q.re))));
    }
}

TEST(ComplxDivision, InverseOfZeroIsFixedPair) {
    complex w;
    // A zero input gives the fixed pair (1e20, -1e20) instead of a division by zero.
    ComplexInv({0, 0}, w);
    EXPECT_EQ(w.re, 1e20L);
    EXPECT_EQ(w.im, -1e20L);
    ComplexInv({1, 1}, w);
    EXPECT_TRUE(NearC(w, {0.5L, -0.5L}, 1e-18L));
    ComplexInv({0, -4}, w);
    // 1/(-4i) = i/4, so the result is (0, 0.25).
    EXPECT_TRUE(NearC(w, {0, 0.25L}, 1e-18L));
}

// The result may be written into one of the operands; a routine that writes
// its first part before reading both inputs gets these wrong.
TEST(ComplxArithmetic, OutParameterMayAliasAnInput) {
    using Op = std::function<void(complex, complex, complex&)>;
    struct Case {
        const char* name;
        Op op;
        complex want; // for a = (3, 4), b = (1, 2)
    };
    const Case cases[] = {
        {"add", ComplexAdd, {4, 6}},
        {"sub", ComplexSub, {2, 2}},
        {"mul", ComplexMul, {-5, 10}},
        {"div", ComplexDiv, {2.2L, -0.4L}},
    };
    for (const auto& c : cases) {
        complex a{3, 4}, b{1, 2};
        // The result is written into a and then into b for each operation, with a = (3, 4) and b =
        // (1, 2); for example (3+4i)/(1+2i) = (11-2i)/5 = (2.2, -0.4).
        c.op(a, b, a);
        EXPECT_TRUE(NearC(a, c.want, 1e-17L)) << c.name << " into first";
        a = {3, 4};
        c.op(a, b, b);
        EXPECT_TRUE(NearC(b, c.want, 1e-17L)) << c.name << " into second";
    }
    complex z{1, 1};
    // z is both operands and the result: (1+i)^2 = 2i, and the inverse of 2i is -0.5i.
    ComplexMul(z, z, z);
    EXPECT_TRUE(NearC(z, {0, 2}, 1e-18L));
    ComplexInv(z, z);
    EXPECT_TRUE(NearC(z, {0, -0.5L}, 1e-18L));
}

TEST(ComplxValues, MagnitudeAndAngle) {
    struct Case {
        complex z;
        Extended abs, arg;
    };
    const Case cases[] = {
        {{3, 4}, 5, std::atan2(4.0L, 3.0L)},
        {{-1, 0}, 1, Pi},
        {{-1, -0.0L}, 1, Pi}, // the range is (-pi, pi]: never -pi
        {{0, -2}, 2, -Pi / 2},
        {{-1, -1}, std::sqrt(2.0L), -3 * Pi / 4},
        {{0, 0}, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(NearRel(ComplexAbs(c.z), c.abs, 1e-18L));
        EXPECT_TRUE(NearAbs(ComplexArg(c.z), c.arg, 1e-18L));
        EXPECT_TRUE(NearAbs(ComplexArgDeg(c.z), c.arg * 180 / Pi, 1e-15L));
    }
    // ComplexAbs2 gives the squared magnitude, 9 + 16 = 25, exactly and without a square root.
    EXPECT_EQ(ComplexAbs2({3, 4}), 25);
}

TEST(ComplxValues, MagnitudeDoesNotOverflowOrUnderflow) {
    // Squaring 3e4000 would leave the long double range, so the expected 5e4000 shows that the
    // magnitude is found without squaring the parts as they are; 3e-4000 checks the same for
    // underflow.
    EXPECT_TRUE(NearRel(ComplexAbs({3e4000L, 4e4000L}), 5e4000L, 1e-18L));
    EXPECT_TRUE(NearRel(ComplexAbs({3e-4000L, -4e-4000L}), 5e-4000L, 1e-18L));
}

TEST(ComplxRepresentation, PolarFormsConvertBothWays) {
    // Here the pair is magnitude 2 at 90 degrees.
    complex z{2, 90};
    PolarDegToComplex(z);
    EXPECT_TRUE(NearC(z, {0, 2}, 1e-18L));
    z = {1, -Pi / 2};
    PolarToComplex(z);
    EXPECT_TRUE(NearC(z, {0, -1}, 1e-18L));
    complex p;
    ComplexToPolarDeg({-1, 1}, p);
    EXPECT_TRUE(NearC(p, {std::sqrt(2.0L), 135}, 1e-15L));
    ComplexToPolar({0, 3}, p);
    EXPECT_TRUE(NearC(p, {3, Pi / 2}, 1e-18L));

    // From rectangular to each code and back leaves the number unchanged.
    const complex samples[] = {{0.3L, -0.4L}, {-2, 5}, {1e-3L, 0}, {-7, -1e-2L}};
    for (int32_t code : {ReprRect, ReprPolarRad, ReprPolarDeg}) {
        for (const auto& s : samples) {
            complex t = s;
            ComplexFromRect(t, code);
            ComplexToRect(t, code);
            EXPECT_TRUE(NearC(t, s, 1e-17L)) << "code " << code;
        }
    }
    complex t{-2, 5};
    ComplexFromRect(t, ReprPolarDeg);
    // (-2, 5) lies in the second quadrant, so its angle is 180 minus atan(5/2) in degrees and its
    // magnitude is sqrt(4 + 25).
    EXPECT_TRUE(NearC(t, {std::sqrt(29.0L), 180 - std::atan(2.5L) * 180 / Pi}, 1e-15L));
}

TEST(ComplxRepresentation, RotateTurnsByAngle) {
    complex z{1, 0};
    ComplexRotate(z, Pi / 2);
    EXPECT_TRUE(NearC(z, {0, 1}, 1e-18L));
    z = {3, 4};
    // A turn by -pi negates both parts.
    ComplexRotate(z, -Pi);
    EXPECT_TRUE(NearC(z, {-3, -4}, 1e-17L));
    // ComplexMake takes the real part first.
    EXPECT_EQ(ComplexMake(1.5L, -2).im, -2);
}

} // namespace
