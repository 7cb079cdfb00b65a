/*
 * Checks the NewRut numeric helpers against fixed tables: clamping and rounding, cyclic steps,
 * powers and unaligned reads, engineering prefixes and date text, angle normalisation and phase
 * unwrapping, vector extremes and moving averages, common multiples, Gauss elimination on a
 * 1-based matrix, circle and linear least-squares fits, and a seeded random stream. Most tests
 * loop over a const array of cases and stream each case's inputs into the failure message, so a
 * failing row can be found. NearAbs and NearRel from support compare within absolute or relative
 * tolerances, and EXPECT_EQ is kept where a value must match bit for bit. Many cases feed NaN,
 * infinities or values far outside any working range and expect a defined, in-range result.
 */
#include "core/NewRut.h"

#include "support/Near.h"

#include <QDate>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// Pi, NaN and Inf are built in Extended rather than double, so they match the precision of the
// results they are compared with at tolerances such as 1e-18.
constexpr Extended Pi = std::numbers::pi_v<Extended>;
const Extended NaN = std::numeric_limits<Extended>::quiet_NaN();
const Extended Inf = std::numeric_limits<Extended>::infinity();

TEST(NewRutLimits, ClampAndRound) {
    struct ClampCase {
        int32_t low, x, high, want;
    };
    // The first case has low 5 above high 1 and expects 5: when the bounds cross, all three clamp
    // variants return the lower bound.
    const ClampCase clamps[] = {{5, 3, 1, 5}, {1, 0, 10, 1}, {1, 11, 10, 10}, {1, 5, 10, 5}};
    for (const auto& c : clamps) {
        EXPECT_EQ(ClampInt(c.low, c.x, c.high), c.want);
        EXPECT_EQ(ClampExt(c.low, c.x, c.high), c.want);
        EXPECT_EQ(ClampExt2(c.low, c.x, c.high), c.want);
    }

    struct RoundCase {
        Extended x, limit;
        int64_t round, trunc;
    };
    // RoundClamp sends halves to even (2.5 to 2, 3.5 to 4, -2.5 to -2) and TruncClamp cuts toward
    // zero (-2.9 to -2). Both clamp symmetrically to plus or minus limit, so -1e12 with limit
    // 2147483647 gives -2147483647, not the int32 minimum. NaN maps to 0, and an infinite limit is
    // capped at INT64_MAX.
    const RoundCase rounds[] = {
        {2.5L, 100, 2, 2},
        {3.5L, 100, 4, 3},
        {-2.5L, 100, -2, -2},
        {-2.9L, 100, -3, -2},
        {1e12L, 2147483647, 2147483647, 2147483647},
        {-1e12L, 2147483647, -2147483647, -2147483647},
        {40000.7L, 32767, 32767, 32767},
        {1e300L, 1e9L, 1000000000, 1000000000},
        {Inf, 10, 10, 10},
        {-1e30L, 1e300L, -INT64_MAX, -INT64_MAX},
        {Inf, Inf, INT64_MAX, INT64_MAX},
        {NaN, 10, 0, 0},
    };
    for (const auto& c : rounds) {
        EXPECT_EQ(RoundClamp(c.x, c.limit), c.round) << static_cast<double>(c.x);
        EXPECT_EQ(TruncClamp(c.x, c.limit), c.trunc) << static_cast<double>(c.x);
    }
}

TEST(NewRutLimits, StepsWrapAroundTheRange) {
    struct Case {
        int32_t value, low, high;
        char dir;
        int32_t want;
    };
    // '-' steps down and any other direction character steps up, as the 'x' case moving 2 to 3
    // shows. A step past either end wraps to the other end. A value already outside the range
    // lands on low when stepping up and on high when stepping down, e.g. 9 in 1..5.
    const Case cases[] = {
        {3, 1, 5, '-', 2}, {1, 1, 5, '-', 5}, {5, 1, 5, '+', 1}, {2, 1, 5, 'x', 3},
        {9, 1, 5, '+', 1}, {9, 1, 5, '-', 5}, {0, 0, 0, '-', 0}, {-7, 1, 5, '+', 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepCyclic(c.value, c.low, c.high, c.dir), c.want) << c.value << " " << c.dir;
}

TEST(NewRutLimits, PairsAndSwaps) {
    int32_t a = 7, b = 3;
    // OrderIntPair puts the smaller value first and changes nothing on a pair already in order,
    // whereas SwapInt exchanges unconditionally.
    OrderIntPair(a, b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 7);
    OrderIntPair(a, b);
    EXPECT_EQ(a, 3);
    SwapInt(a, b);
    EXPECT_EQ(a, 7);
    Extended x = 2.5L, y = -1;
    OrderExtPair(x, y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, 2.5L);
    SwapExt(x, y);
    EXPECT_EQ(x, 2.5L);
}

TEST(NewRutLimits, PowersAndUnalignedReads) {
    EXPECT_TRUE(NearRel(Power10(2), 100, 1e-18L));
    EXPECT_TRUE(NearRel(Power10(-3), 1e-3L, 1e-18L));
    EXPECT_TRUE(NearAbs(Log10Ext(1000), 3, 1e-18L));
    // 2^(p/2048) the way the detector law reads it.
    EXPECT_TRUE(NearRel(Power10(1024 * Log10Ext(2) / 2048), std::sqrt(2.0L), 1e-17L));

    // Reads start at offsets 1, 3 and 7, so none is aligned. At offset 3 the word read gives
    // 0xFFFE while the long read gives -2, so the word result is unsigned and the long result
    // signed.
    const uint8_t bytes[] = {0xAA, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(ReadWordAt(bytes + 1), 0x1234);
    EXPECT_EQ(ReadWordAt(bytes + 3), 0xFFFE);
    EXPECT_EQ(ReadLongAt(bytes + 3), -2);
    EXPECT_EQ(ReadLongAt(bytes + 7), 0x12345678);
}

TEST(NewRutText, EngineeringPrefixes) {
    struct Case {
        Extended x, mult;
        char prefix;
    };
    // The cases never use a milli prefix: 0.5 keeps mult 1 and a blank, while 0.0005 becomes 500
    // with 'u'. 999.9 stays unprefixed and 1000 moves to 'k'. Zero, NaN and magnitudes below the
    // pico range, such as 1e-13, get mult 1 and a blank. A negative value is judged by its
    // magnitude, so -3e6 is 'M'.
    const Case cases[] = {
        {0.0005L, 1e-6L, 'u'}, {0.5L, 1, ' '},     {1500, 1e3L, 'k'},   {999.9L, 1, ' '},
        {1000, 1e3L, 'k'},     {0, 1, ' '},        {1e-13L, 1, ' '},    {2e-12L, 1e-12L, 'p'},
        {3.3e-9L, 1e-9L, 'n'}, {-3e6L, 1e6L, 'M'}, {4.7e9L, 1e9L, 'G'}, {5e12L, 1e12L, 'T'},
        {NaN, 1, ' '},
    };
    for (const auto& c : cases) {
        // mult and prefix start at values no case expects, so each case also proves that both
        // outputs are written.
        Extended mult = -1;
        char prefix = '?';
        EngineeringPrefix(c.x, mult, prefix);
        EXPECT_EQ(mult, c.mult) << static_cast<double>(c.x);
        EXPECT_EQ(prefix, c.prefix) << static_cast<double>(c.x);
    }
}

// Builds a day number counted from 30 Dec 1899, with the fraction carrying the time of day, which
// is the TDateTime form DateTimeToText reads. QDate handles the calendar, so 1 Jan of year 1 comes
// out as a large negative count.
TDateTime DayNumber(int y, int m, int d, int hh = 0, int mi = 0, Extended ss = 0) {
    const double days = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
    return days + (hh * 3600 + mi * 60 + static_cast<double>(ss)) / 86400.0;
}

TEST(NewRutText, DateTimeStyles) {
    struct Case {
        int32_t style;
        TDateTime dt;
        const char* want;
    };
    const TDateTime t = DayNumber(2011, 3, 5, 14, 7, 33);
    // Styles 0 to 2 are the three layouts shown, and any other style gives an empty string, as do
    // NaN, 1e300 and any day after 31 Dec 9999. A negative number splits into a whole day and an
    // unsigned fraction: -1.25 is 29 Dec 1899 at 06:00, where flooring would give 28 Dec at 18:00.
    const Case cases[] = {
        {0, t, "05-Mar-2011 14:07:33"},
        {1, t, "05.03.2011 14:07:33"},
        {2, t, "05-Mar-2011 14:07"},
        {3, t, ""},
        {-1, t, ""},
        {0, 0, "30-Dec-1899 00:00:00"},
        {0, -1.25, "29-Dec-1899 06:00:00"},
        {0, DayNumber(2000, 2, 29, 23, 59, 59), "29-Feb-2000 23:59:59"},
        {0, DayNumber(1900, 3, 1), "01-Mar-1900 00:00:00"},
        {1, DayNumber(9999, 12, 31, 12), "31.12.9999 12:00:00"},
        {1, DayNumber(1, 1, 1), "01.01.0001 00:00:00"},
        // Rounded to the millisecond, so a hair before midnight is the next day.
        {0, DayNumber(2011, 3, 5, 23, 59, 59.9996L), "06-Mar-2011 00:00:00"},
        {0, DayNumber(9999, 12, 31) + 1, ""},
        {0, std::numeric_limits<double>::quiet_NaN(), ""},
        {0, 1e300, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTimeToText(c.style, c.dt), c.want) << c.style << " " << c.dt;
}

TEST(NewRutAngles, NormalizeIntoRange) {
    struct Case {
        int32_t unit;
        bool symmetric;
        Extended x, want;
    };
    // The symmetric range keeps both ends, so 180 and -180 stay unchanged and 540 lands on 180.
    // The other range is half-open, so 360 becomes 0. Radians follow the same rules, with 2 pi as
    // one turn.
    const Case cases[] = {
        {AngleDegrees, true, 190, -170},
        {AngleDegrees, false, -10, 350},
        {AngleDegrees, true, 180, 180},
        {AngleDegrees, true, -180, -180},
        {AngleDegrees, true, 540, 180},
        {AngleDegrees, false, 360, 0},
        {AngleDegrees, false, 720.5L, 0.5L},
        {AngleDegrees, true, -725, -5},
        // 1e12 = 2777777777 * 360 + 280: far beyond a step-by-step reduction.
        {AngleDegrees, true, 1e12L + 10, -70},
        {AngleDegrees, true, -1e12L - 10, 70},
        {AngleRadians, true, 3 * Pi / 2, -Pi / 2},
        {AngleRadians, false, -Pi / 2, 3 * Pi / 2},
        {AngleRadians, true, 7, 7 - 2 * Pi},
        {AngleRadians, false, 2 * Pi + 0.25L, 0.25L},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(NearAbs(NormalizeAngle(c.unit, c.symmetric, c.x), c.want, 1e-12L))
            << c.unit << " " << c.symmetric << " " << static_cast<double>(c.x);
}

TEST(NewRutAngles, NormalizeEndsOnAnyInput) {
    // At these magnitudes one turn is far smaller than the gap between neighbouring representable
    // values, so only an in-range result is asserted, not a particular angle.
    for (Extended x : {1e300L, -1e4000L, std::numeric_limits<Extended>::max()}) {
        const Extended deg = NormalizeAngle(AngleDegrees, true, x);
        EXPECT_TRUE(deg >= -180 && deg <= 180) << static_cast<double>(deg);
        const Extended rad = NormalizeAngle(AngleRadians, false, x);
        EXPECT_TRUE(rad >= 0 && rad <= 2 * Pi) << static_cast<double>(rad);
    }
    // NaN and -Inf come back as given rather than being forced into the range, and an unknown unit
    // leaves the value untouched.
    EXPECT_TRUE(std::isnan(NormalizeAngle(AngleDegrees, true, NaN)));
    EXPECT_EQ(NormalizeAngle(AngleRadians, true, -Inf), -Inf);
    EXPECT_EQ(NormalizeAngle(7, true, 1234), 1234); // unknown unit
}

TEST(NewRutAngles, UnwrapMakesPhaseContinuous) {
    // The second sample jumps by -6, more than pi, so it gains one turn and becomes -3 + 2 pi,
    // about 3.283. The first sample is never moved and serves as the anchor.
    std::vector<Extended> p = {3.0L, -3.0L};
    UnwrapPhase(p, 2);
    EXPECT_EQ(p[0], 3.0L);
    EXPECT_TRUE(NearAbs(p[1], -3.0L + 2 * Pi, 1e-18L));

    // A steadily falling phase, as of a delay line, wrapped into (-pi, pi].
    std::vector<Extended> ramp(200), wrapped(200);
    // Each step is -0.9, smaller than pi, so unwrapping the atan2-wrapped values must rebuild the
    // ramp to rounding error across about 28 turns (200 × 0.9 / 2 pi).
    for (int i = 0; i < 200; ++i) {
        ramp[i] = 0.5L - 0.9L * i;
        wrapped[i] = std::atan2(std::sin(ramp[i]), std::cos(ramp[i]));
    }
    UnwrapPhase(wrapped, 200);
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(NearAbs(wrapped[i], ramp[i], 1e-14L)) << i;

    // Several whole turns between neighbours are removed at once.
    p = {0, 4 * Pi + 0.1L, -6 * Pi + 0.2L, 0.3L};
    // The expected 0.2 holds only if each sample is judged against its already corrected
    // predecessor, 0.1. Judged against the raw 4 pi + 0.1, it would end at 4 pi + 0.2.
    UnwrapPhase(p, 4);
    EXPECT_TRUE(NearAbs(p[1], 0.1L, 1e-17L));
    EXPECT_TRUE(NearAbs(p[2], 0.2L, 1e-17L));
    EXPECT_TRUE(NearAbs(p[3], 0.3L, 1e-17L));

    // The count is limited to the data; fewer than two leaves it alone.
    p = {0, 6.0L};
    // A count of 1 leaves the vector alone. A count of 50 is cut to the two stored elements, so 6
    // loses one turn.
    UnwrapPhase(p, 1);
    EXPECT_EQ(p[1], 6.0L);
    UnwrapPhase(p, 50);
    EXPECT_TRUE(NearAbs(p[1], 6.0L - 2 * Pi, 1e-17L));
}

TEST(NewRutAngles, UnwrapEndsOnAnyInput) {
    std::vector<Extended> p = {0, NaN, 2 * Pi + 0.1L, 0.2L, Inf, 1.0L};
    // A NaN sample stays NaN and the sample after it is left as it is. The sample after that is
    // judged against the untouched 2 pi + 0.1, so it gains a turn and becomes 2 pi + 0.2. Inf
    // behaves the same way for itself and its successor.
    UnwrapPhase(p, 6);
    EXPECT_TRUE(std::isnan(p[1]));
    EXPECT_EQ(p[2], 2 * Pi + 0.1L); // predecessor not a number: left alone
    EXPECT_TRUE(NearAbs(p[3], 2 * Pi + 0.2L, 1e-17L));
    EXPECT_EQ(p[4], Inf);
    EXPECT_EQ(p[5], 1.0L);

    // A step of 1e30 would need a correction of about 1.6e29 turns. The test asks only that every
    // neighbour step ends within pi, with a small allowance.
    p = {0, 1e30L, -1e4000L, 1e25L};
    UnwrapPhase(p, 4);
    for (std::size_t i = 1; i < p.size(); ++i)
        EXPECT_TRUE(std::fabs(p[i] - p[i - 1]) <= Pi + 1e-5L) << i;

    p = {1e4000L, 2.0L}; // so large that a step of 2 pi changes nothing
    UnwrapPhase(p, 2);
    EXPECT_TRUE(std::isfinite(p[1]));
}

TEST(NewRutVectors, ExtremesFirstOccurrenceWins) {
    // 1 occurs at indices 1 and 3, and 9 at indices 5 and 8. The expected indices 1 and 5 show
    // that ties keep the earliest position.
    const std::vector<Extended> v = {3, 1, 4, 1, 5, 9, 2, 6, 9};
    struct Case {
        const char* name;
        int32_t from, to; // to < -1 means MinMaxOfVector with n = from
        Extended min, max;
        int32_t imin, imax;
    };
    // A count of 0 still reads element 0, and a count beyond the data is cut to nine elements. A
    // crossed range (4, 2) reads only element 4, and a range end past the data is cut to index 8.
    const Case cases[] = {
        {"whole", 9, -2, 1, 9, 1, 5},
        {"first three", 3, -2, 1, 4, 1, 2},
        {"count zero reads the first", 0, -2, 3, 3, 0, 0},
        {"count beyond the data", 500, -2, 1, 9, 1, 5},
        {"range", 2, 4, 1, 5, 3, 4},
        {"range to the end", 6, 8, 2, 9, 6, 8},
        {"crossed range", 4, 2, 5, 5, 4, 4},
        {"range past the end", 7, 100, 6, 9, 7, 8},
    };
    // The four outputs are not initialised here, so each case relies on the routine writing all of
    // them.
    for (const auto& c : cases) {
        Extended mn, mx;
        int32_t imin, imax;
        if (c.to < -1)
            MinMaxOfVector(v, c.from, mn, mx, imin, imax);
        else
            MinMaxInRange(v, c.from, c.to, mn, mx, imin, imax);
        EXPECT_EQ(mn, c.min) << c.name;
        EXPECT_EQ(mx, c.max) << c.name;
        EXPECT_EQ(imin, c.imin) << c.name;
        EXPECT_EQ(imax, c.imax) << c.name;
    }
}

TEST(NewRutVectors, MovingAverageWindow) {
    // Aperture 200/3 % of 3 points gives a half-width of exactly 1.
    const std::vector<Extended> src = {1, 2, 9};
    std::vector<Extended> dst(3);
    // Windows are cut at the ends, not padded: dst[0] averages only 1 and 2, and dst[2] averages
    // only 2 and 9.
    MovingAverage(src, dst, 3, 200.0L / 3);
    EXPECT_TRUE(NearAbs(dst[0], 1.5L, 1e-18L));
    EXPECT_TRUE(NearAbs(dst[1], 4, 1e-18L));
    EXPECT_TRUE(NearAbs(dst[2], 5.5L, 1e-18L));

    // In place every mean still uses the unsmoothed neighbours.
    std::vector<Extended> same = src;
    MovingAverage(same, same, 3, 200.0L / 3);
    EXPECT_EQ(same, dst);
    same = src;
    // SmoothComplexVector on a real vector is expected to match MovingAverage bit for bit, in
    // place as well.
    SmoothComplexVector(same, 3, 200.0L / 3);
    EXPECT_EQ(same, dst);

    // Half-width n * aperture / 200, halves to even: on v[i] = i the first
    // point becomes the mean of 0..h, i.e. h / 2.
    struct Case {
        int32_t n;
        Extended aperture;
        int32_t h;
    };
    // For n 15 and aperture 20 the half-width is 1.5, which goes to 2; for n 25 it is 2.5, which
    // stays 2. n 10 with aperture 150 gives 7.5 but expects 5, half the length. A negative or NaN
    // aperture gives 0, so each point equals its input.
    const Case cases[] = {
        {5, 20, 0},   {15, 20, 2}, {25, 20, 2},  {35, 20, 4},
        {10, 150, 5}, {10, -5, 0}, {10, NaN, 0}, {2048, 7, 72},
    };
    for (const auto& c : cases) {
        std::vector<Extended> v(c.n), out(c.n);
        for (int32_t i = 0; i < c.n; ++i)
            v[i] = i;
        MovingAverage(v, out, c.n, c.aperture);
        EXPECT_TRUE(NearAbs(out[0], c.h / 2.0L, 1e-15L)) << c.n << " " << (double)c.aperture;
        // The middle window is cut at the end only when h reaches it.
        const int32_t mid = c.n / 2, hi = std::min(c.n - 1, mid + c.h);
        EXPECT_TRUE(NearAbs(out[mid], (mid - c.h + hi) / 2.0L, 1e-12L)) << c.n;
    }
}

// Wide windows over a long trace give the direct means; a huge value or a
// NaN reaches only the windows that hold it.
TEST(NewRutVectors, MovingAverageOfLongTracesMatchesDirectMeans) {
    // h 72 is 2048 × 7 / 200 = 71.68 rounded, the half-width MovingAverage must derive from
    // aperture 7.
    const int32_t n = 2048, h = 72; // aperture 7 %
    std::vector<Extended> v(n);
    for (int32_t i = 0; i < n; ++i)
        v[i] = -60 + 50 * std::sin(i * 0.013L) + (i % 7) * 0.25L;
    // The three passes leave the trace as it is (0 means no change), put 1e15 at index 1000, or
    // put NaN there.
    for (Extended odd : {Extended{0}, Extended{1e15L}, NaN}) {
        std::vector<Extended> in = v, out(n);
        if (odd != 0 || std::isnan(odd))
            in[1000] = odd;
        MovingAverage(in, out, n, 7);
        // Windows that reach index 1000 are those with 928 ≤ i ≤ 1072, so 927/928 and 1072/1073
        // straddle that edge. 71 and 72 straddle the point where the clip at index 0 stops
        // mattering.
        for (int32_t i : {0, 71, 72, 500, 927, 928, 1000, 1072, 1073, 1500, 2047}) {
            const int32_t a = std::max(0, i - h), b = std::min(n - 1, i + h);
            const bool holds = in[1000] != v[1000] && a <= 1000 && 1000 <= b;
            Extended sum = 0;
            for (int32_t j = a; j <= b; ++j)
                sum += in[j];
            const Extended want = sum / (b - a + 1);
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(out[i])) << i;
            } else {
                // A mean over 145 values that include 1e15 keeps far fewer fractional digits, so
                // only windows holding it get the 1e-3 tolerance.
                EXPECT_TRUE(NearAbs(out[i], want, holds ? 1e-3L : 1e-15L)) << i;
            }
        }
    }
}

TEST(NewRutVectors, PolarSmoothingAveragesUnwrappedPhase) {
    // Three reflections just around the negative real axis: averaging the raw
    // angles 3.0, pi and -3.0 would swing the middle point to pi/3.
    const Extended a[] = {3.0L, Pi, 2 * Pi - 3.0L};
    const Extended r[] = {1, 2, 3};
    std::vector<complex> z(3);
    for (int i = 0; i < 3; ++i)
        z[i] = {r[i] * std::cos(a[i]), r[i] * std::sin(a[i])};
    SmoothComplexVector(z, 3, 200.0L / 3);
    const Extended wantMag[] = {1.5L, 2, 2.5L};
    const Extended wantAng[] = {(a[0] + a[1]) / 2, Pi, (a[1] + a[2]) / 2};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(NearAbs(z[i].re, wantMag[i] * std::cos(wantAng[i]), 1e-15L)) << i;
        EXPECT_TRUE(NearAbs(z[i].im, wantMag[i] * std::sin(wantAng[i]), 1e-15L)) << i;
    }

    // At most 8192 points are smoothed; the rest is not touched.
    std::vector<complex> big(9000, complex{1, 0});
    big[8500] = {0, 5};
    // Aperture 100 gives a wide window, so a smoothed point 8500 would be pulled toward the
    // surrounding 1s. An imaginary part still equal to 5 shows that it was skipped.
    SmoothComplexVector(big, 9000, 100);
    EXPECT_EQ(big[8500].im, 5);
    EXPECT_TRUE(NearAbs(big[0].re, 1, 1e-15L));
}

TEST(NewRutIntegers, CommonMultiple) {
    struct Case {
        int32_t a, b, limit, want;
    };
    // When the least common multiple fits under limit it is returned. Otherwise the cases expect
    // the smallest multiple of the larger argument that reaches limit. For 7 and 10 with limit 25,
    // 70 is too large and 30 is returned. For the large pair, 46349 × 46331 = 2147395519 is the
    // first multiple of 46349 at or above 2147390961. A zero or negative argument gives 0.
    const Case cases[] = {
        {4, 6, 1000, 12},
        {6, 4, 1000, 12},
        {0, 6, 1000, 0},
        {6, -1, 1000, 0},
        {7, 10, 25, 30},
        {5, 5, 100, 5},
        {3, 7, 5, 7},
        {1, 2147483647, 2147483647, 2147483647},
        // Large coprime steps, bounded as the measurement system bounds them.
        {46337, 46349, 2147483647 - 46337 - 46349, 2147395519},
        {100000, 2147483647, 2147483647, 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommonMultiple(c.a, c.b, c.limit), c.want) << c.a << " " << c.b;
}

// Fills a zero-initialised TNormMatrix from row 1 and column 1, leaving row and column 0 unused.
// The n coefficient columns come first and the right-hand sides follow from column n + 1.
TNormMatrix FromRows(std::initializer_list<std::initializer_list<Extended>> rows) {
    TNormMatrix m{};
    int32_t i = 1;
    for (const auto& row : rows) {
        int32_t j = 1;
        for (Extended v : row)
            m[i][j++] = v;
        ++i;
    }
    return m;
}

TEST(NewRutGauss, SolvesWithPivoting) {
    // 2x + y - z = 8, -3x - y + 2z = -11, -2x + y + 2z = -3 -> (2, 3, -1);
    // second right-hand side the first unit vector -> first column of the inverse.
    TNormMatrix m = FromRows({{2, 1, -1, 8, 1}, {-3, -1, 2, -11, 0}, {-2, 1, 2, -3, 0}});
    // Each solution overwrites its right-hand-side column in place, so the results are read back
    // from columns 4 and 5.
    ASSERT_TRUE(GaussSolve(m, 3, 2));
    EXPECT_TRUE(NearAbs(m[1][4], 2, 1e-17L));
    EXPECT_TRUE(NearAbs(m[2][4], 3, 1e-17L));
    EXPECT_TRUE(NearAbs(m[3][4], -1, 1e-17L));
    EXPECT_TRUE(NearAbs(m[1][5], 4, 1e-17L));
    EXPECT_TRUE(NearAbs(m[2][5], -2, 1e-17L));
    EXPECT_TRUE(NearAbs(m[3][5], 5, 1e-17L));

    m = FromRows({{0, 1, 2}, {1, 0, 3}}); // zero on the diagonal: needs the exchange
    ASSERT_TRUE(GaussSolve(m, 2, 1));
    EXPECT_TRUE(NearAbs(m[1][3], 3, 1e-18L));
    EXPECT_TRUE(NearAbs(m[2][3], 2, 1e-18L));

    // A 1 × 1 system is the plain division 8 / 4, so the result is compared exactly.
    m = FromRows({{4, 8}});
    ASSERT_TRUE(GaussSolve(m, 1, 1));
    EXPECT_EQ(m[1][2], 2);
}

TEST(NewRutGauss, LargestSystemFillsTheMatrix) {
    // 14 unknowns, 3 right-hand sides: every column of the matrix in use.
    TNormMatrix m{};
    // x is indexed from 1 like the matrix, and index 0 is never used.
    Extended x[15][4];
    for (int i = 1; i <= 14; ++i)
        for (int r = 1; r <= 3; ++r)
            x[i][r] = std::sin(Extended(i * 7 + r));
    // A diagonal near 20 outweighs the thirteen off-diagonal cosines of at most 1 each, so the
    // system is diagonally dominant and the 1e-16 tolerance is reachable.
    for (int i = 1; i <= 14; ++i)
        for (int j = 1; j <= 14; ++j)
            m[i][j] = (i == j ? 20 : 0) + std::cos(Extended(i * 14 + j));
    // The right-hand sides are built as m times the chosen x, so the exact solution is known. 14 +
    // 3 = 17 columns are filled.
    for (int i = 1; i <= 14; ++i)
        for (int r = 1; r <= 3; ++r) {
            Extended s = 0;
            for (int j = 1; j <= 14; ++j)
                s += m[i][j] * x[j][r];
            m[i][14 + r] = s;
        }
    ASSERT_TRUE(GaussSolve(m, 14, 3));
    for (int i = 1; i <= 14; ++i)
        for (int r = 1; r <= 3; ++r)
            EXPECT_TRUE(NearAbs(m[i][14 + r], x[i][r], 1e-16L)) << i << "," << r;
}

TEST(NewRutGauss, ReportsSingularAndOversizedSystems) {
    struct Case {
        const char* name;
        TNormMatrix m;
        int32_t n, k;
    };
    // The oversized cases exceed the 14 unknowns and 3 sides of the largest accepted system: 15
    // unknowns, or 14 unknowns with 4 sides. A pivot of 1e-81 is refused like an exact zero.
    const Case cases[] = {
        {"zero column", FromRows({{1, 0, 1}, {2, 0, 5}}), 2, 1},
        {"dependent rows", FromRows({{1, 2, 1}, {2, 4, 5}}), 2, 1},
        {"zero one-by-one", FromRows({{0, 3}}), 1, 1},
        {"tiny pivot", FromRows({{1e-81L, 1}}), 1, 1},
        {"no unknowns", FromRows({{1, 1}}), 0, 1},
        {"too many unknowns", TNormMatrix{}, 15, 1},
        {"too many columns", TNormMatrix{}, 14, 4},
        {"negative sides", FromRows({{1, 1}}), 1, -1},
    };
    // Each case is copied because GaussSolve writes into the matrix and cases is const.
    for (auto c : cases)
        EXPECT_FALSE(GaussSolve(c.m, c.n, c.k)) << c.name;
}

TEST(NewRutFits, CircleThroughPoints) {
    Extended cx, cy, r, err;
    std::vector<Extended> x = {1, 0, -1, 0}, y = {0, 1, 0, -1};
    // The points lie on the unit circle and their means are already 0, so centring leaves both
    // lists unchanged.
    ASSERT_TRUE(FitCircle(x, y, 4, true, cx, cy, r, err));
    EXPECT_TRUE(NearAbs(cx, 0, 1e-18L));
    EXPECT_TRUE(NearAbs(cy, 0, 1e-18L));
    EXPECT_TRUE(NearAbs(r, 1, 1e-18L));
    EXPECT_TRUE(NearAbs(err, 0, 1e-15L));
    EXPECT_EQ(x, (std::vector<Extended>{1, 0, -1, 0}));
    EXPECT_EQ(y, (std::vector<Extended>{0, 1, 0, -1}));

    // Off-centre circle from an uneven arc; the lists are left centred.
    x.clear();
    y.clear();
    for (Extended t : {0.1L, 0.5L, 1.3L, 2.0L, 2.2L, 4.0L}) {
        x.push_back(3 + 5 * std::cos(t));
        y.push_back(-2 + 5 * std::sin(t));
    }
    const std::vector<Extended> x0 = x;
    // Centring leaves x as x0 minus its mean, as the loop below checks, while the reported centre
    // is in the original coordinates, (3, -2).
    ASSERT_TRUE(FitCircle(x, y, 6, true, cx, cy, r, err));
    EXPECT_TRUE(NearAbs(cx, 3, 1e-15L));
    EXPECT_TRUE(NearAbs(cy, -2, 1e-15L));
    EXPECT_TRUE(NearAbs(r, 5, 1e-15L));
    EXPECT_TRUE(NearAbs(err, 0, 1e-12L));
    Extended mean = 0;
    for (Extended v : x0)
        mean += v / 6;
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_TRUE(NearAbs(x[i], x0[i] - mean, 1e-17L));

    // Radii alternating 5.1 and 4.9 around the origin: the algebraic radius is
    // the RMS radius and the error the RMS radial deviation from it.
    x.clear();
    y.clear();
    for (int k = 0; k < 8; ++k) {
        const Extended rr = k % 2 ? 4.9L : 5.1L;
        x.push_back(rr * std::cos(k * Pi / 4));
        y.push_back(rr * std::sin(k * Pi / 4));
    }
    ASSERT_TRUE(FitCircle(x, y, 8, true, cx, cy, r, err));
    // err is a percentage of the radius, 100 × RMS deviation / r. For radii 5.1 and 4.9 the RMS
    // radius is sqrt(25.01), about 5.001.
    const Extended rms = std::sqrt((5.1L * 5.1L + 4.9L * 4.9L) / 2);
    EXPECT_TRUE(NearAbs(r, rms, 1e-15L));
    const Extended d1 = 5.1L - rms, d2 = 4.9L - rms;
    EXPECT_TRUE(NearRel(err, 100 * std::sqrt((d1 * d1 + d2 * d2) / 2) / rms, 1e-12L));

    x = {0, 1, 2, 3};
    y = {0, 1, 2, 3};
    EXPECT_FALSE(FitCircle(x, y, 4, false, cx, cy, r, err)) << "collinear";
    EXPECT_FALSE(FitCircle(x, y, 0, false, cx, cy, r, err)) << "no points";
}

TEST(NewRutFits, LinearLeastSquares) {
    TLinFitData d;
    // Basis 1, x, x^2; two exact right-hand sides.
    for (int p = 1; p <= 10; ++p) {
        // Point p has x = p/2 - 2, running from -1.5 to 3. The basis values go to X[p][1..3] and
        // the two observation columns to Y[p][1..2], all 1-based.
        const Extended x = p * 0.5L - 2;
        d.X[p][1] = 1;
        d.X[p][2] = x;
        d.X[p][3] = x * x;
        d.Y[p][1] = 1 + 2 * x + 3 * x * x;
        d.Y[p][2] = -x + 0.5L * x * x;
    }
    ASSERT_TRUE(PolyFit(d, 10, 3, true, 2));
    // want[i][r] is the coefficient of basis i for right-hand side r, from 1 + 2x + 3x² and -x +
    // x²/2. Row and column 0 are padding.
    const Extended want[4][3] = {{}, {0, 1, 0}, {0, 2, -1}, {0, 3, 0.5L}};
    for (int i = 1; i <= 3; ++i)
        for (int r = 1; r <= 2; ++r)
            EXPECT_TRUE(NearAbs(d.C[i][r], want[i][r], 1e-15L)) << i << "," << r;
    EXPECT_TRUE(NearAbs(d.Err[1], 0, 1e-12L));
    EXPECT_TRUE(NearAbs(d.Err[2], 0, 1e-12L));

    // Textbook regression: x = 1..5, y = 2 4 5 4 5 -> y = 2.2 + 0.6 x; the
    // residuals' squares add up to 2.4 and the |y| to 20.
    TLinFitData e;
    const Extended ys[] = {2, 4, 5, 4, 5};
    for (int p = 1; p <= 5; ++p) {
        e.X[p][1] = 1;
        e.X[p][2] = p;
        e.Y[p][1] = ys[p - 1];
    }
    ASSERT_TRUE(PolyFit(e, 5, 2, true, 1));
    EXPECT_TRUE(NearAbs(e.C[1][1], 2.2L, 1e-15L));
    EXPECT_TRUE(NearAbs(e.C[2][1], 0.6L, 1e-15L));
    // Err is 100 × sqrt(sum of squared residuals) / sum of |y| / number of points, which gives 100
    // × sqrt(2.4) / 20 / 5, about 1.549.
    EXPECT_TRUE(NearRel(e.Err[1], 100 * std::sqrt(2.4L) / 20 / 5, 1e-14L));
}

TEST(NewRutFits, LinearFitRefusals) {
    TLinFitData d;
    for (int p = 1; p <= 4; ++p) {
        d.X[p][1] = p;
        d.X[p][2] = 2 * p; // the same basis twice
    }
    // The refusals mark the limits the cases show: 101 points, 15 basis functions and 4 right-hand
    // sides are rejected, as is a count of 0 points.
    EXPECT_FALSE(PolyFit(d, 4, 2, false, 1)) << "dependent basis";
    EXPECT_FALSE(PolyFit(d, 101, 1, false, 1)) << "too many points";
    EXPECT_FALSE(PolyFit(d, 4, 15, false, 1)) << "too many basis functions";
    EXPECT_FALSE(PolyFit(d, 4, 1, false, 4)) << "too many right-hand sides";
    EXPECT_FALSE(PolyFit(d, 0, 1, false, 1)) << "no points";

    // All observations zero: coefficients zero and no division by zero.
    ASSERT_TRUE(PolyFit(d, 4, 1, true, 1));
    // Using only the first basis column removes the dependence that made the first call fail, so
    // the fit now succeeds and both outputs are exactly 0.
    EXPECT_EQ(d.C[1][1], 0);
    EXPECT_EQ(d.Err[1], 0);
}

TEST(NewRutRandom, SeededStreamRepeatsAndStaysInTheUnitInterval) {
    // Reseeding with the same value must replay the identical stream, so values are compared
    // exactly rather than within a tolerance.
    RandSeed(42);
    std::vector<Extended> first(1000);
    for (auto& x : first)
        x = RandomExt();
    RandSeed(42);
    Extended sum = 0;
    for (Extended x : first) {
        EXPECT_EQ(RandomExt(), x);
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 1);
        sum += x;
    }
    // Uniform: mean 1/2 with a standard error of 1/sqrt(12000).
    EXPECT_TRUE(NearAbs(sum / 1000, 0.5L, 4 / std::sqrt(12000.0L)));
}

} // namespace
