// Window tables, twiddles, the radix-2 FFT and the chirp-Z transform against
// textbook definitions evaluated directly in the test.

#include "calib/Tdr.h"

#include "support/Near.h"
#include "support/PromptScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr Extended Pi = std::numbers::pi_v<Extended>;

struct Signal {
    std::vector<Extended> re, im;
};

Signal Random(int32_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-1, 1);
    Signal s{std::vector<Extended>(n), std::vector<Extended>(n)};
    for (int32_t i = 0; i < n; ++i) {
        s.re[i] = d(rng);
        s.im[i] = d(rng);
    }
    return s;
}

// sum_k x(k) exp(sign j 2 pi k m / N), by the definition.
Signal Dft(const Signal& x, int sign) {
    const auto n = static_cast<int32_t>(x.re.size());
    Signal y{std::vector<Extended>(n), std::vector<Extended>(n)};
    for (int32_t m = 0; m < n; ++m)
        for (int32_t k = 0; k < n; ++k) {
            const Extended a = sign * 2 * Pi * ((int64_t{k} * m) % n) / n;
            y.re[m] += x.re[k] * std::cos(a) - x.im[k] * std::sin(a);
            y.im[m] += x.re[k] * std::sin(a) + x.im[k] * std::cos(a);
        }
    return y;
}

Extended MaxAbs(const Signal& s) {
    Extended m = 0;
    for (std::size_t i = 0; i < s.re.size(); ++i)
        m = std::max({m, std::fabs(s.re[i]), std::fabs(s.im[i])});
    return m;
}

void ExpectClose(const Signal& got, const Signal& want, Extended rel, const char* what) {
    const Extended tol = rel * std::max<Extended>(MaxAbs(want), 1);
    for (std::size_t i = 0; i < want.re.size(); ++i) {
        ASSERT_TRUE(NearAbs(got.re[i], want.re[i], tol)) << what << " re at " << i;
        ASSERT_TRUE(NearAbs(got.im[i], want.im[i], tol)) << what << " im at " << i;
    }
}

TEST(TdrTwiddles, FollowTheUnitCircle) {
    for (const int32_t n : {2, 8, 1024, 8192}) {
        std::vector<Extended> c(n / 2), s(n / 2);
        MakeTwiddles(n, c.data(), s.data());
        for (int32_t k = 0; k < n / 2; ++k) {
            ASSERT_TRUE(NearAbs(c[k], std::cos(2 * Pi * k / n), 2e-18L)) << n << " " << k;
            ASSERT_TRUE(NearAbs(s[k], -std::sin(2 * Pi * k / n), 2e-18L)) << n << " " << k;
        }
    }
}

TEST(TdrFft, BitReversalOfEight) {
    std::vector<Extended> re{0, 1, 2, 3, 4, 5, 6, 7}, im{10, 11, 12, 13, 14, 15, 16, 17};
    BitReverse(8, re.data(), im.data());
    EXPECT_EQ(re, (std::vector<Extended>{0, 4, 2, 6, 1, 5, 3, 7}));
    EXPECT_EQ(im, (std::vector<Extended>{10, 14, 12, 16, 11, 15, 13, 17}));
}

// Every stage kind is exercised: lengths below 8 have no table twiddles,
// 8 and up have all four exact ones and table entries between them.
TEST(TdrFft, MatchesTheDefinitionBothWays) {
    for (const int32_t bits : {1, 2, 3, 4, 5, 7, 10}) {
        const int32_t n = 1 << bits;
        std::vector<Extended> c(n / 2), s(n / 2);
        MakeTwiddles(n, c.data(), s.data());
        const Signal x = Random(n, 11u + bits);
        for (const bool inverse : {false, true}) {
            Signal y = x;
            Fft(bits, n, inverse, c.data(), s.data(), y.re.data(), y.im.data());
            ExpectClose(y, Dft(x, inverse ? 1 : -1), 2e-17L, inverse ? "inverse" : "forward");
        }
    }
}

TEST(TdrFft, ImpulseAndRoundTrip) {
    constexpr int32_t n = 8192;
    std::vector<Extended> c(n / 2), s(n / 2);
    MakeTwiddles(n, c.data(), s.data());
    Signal one{std::vector<Extended>(n), std::vector<Extended>(n)};
    one.re[0] = 1;
    Fft(13, n, false, c.data(), s.data(), one.re.data(), one.im.data());
    for (int32_t k = 0; k < n; ++k)
        ASSERT_TRUE(NearC({one.re[k], one.im[k]}, {1, 0}, 1e-18L)) << k;

    const Signal x = Random(n, 5);
    Signal y = x;
    Fft(13, n, false, c.data(), s.data(), y.re.data(), y.im.data());
    Fft(13, n, true, c.data(), s.data(), y.re.data(), y.im.data());
    for (int32_t k = 0; k < n; ++k)
        ASSERT_TRUE(NearC({y.re[k] / n, y.im[k] / n}, {x.re[k], x.im[k]}, 2e-17L)) << k;
}

// The longest transforms against the defining sum, evaluated directly in
// extended precision from exact angles (k m mod N), at a random sample of
// outputs. Radix-2 rounding bounds the error near log2 N ulps of the
// largest output; 2e-17 of it (about 180 ulps) leaves room without letting
// a transform of double accuracy (1e-16 at best) pass. Both plans that a
// planned run reuses and the plan Fft makes per call are checked.
TEST(TdrFft, LongTransformsKeepExtendedPrecision) {
    for (const int32_t bits : {12, 13}) {
        const int32_t n = 1 << bits;
        std::vector<Extended> c(n / 2), s(n / 2), ct(n), st(n);
        MakeTwiddles(n, c.data(), s.data());
        for (int32_t t = 0; t < n; ++t) {
            ct[t] = std::cos(2 * Pi * t / n);
            st[t] = std::sin(2 * Pi * t / n);
        }
        TFftPlan plan;
        plan.Build(bits, c.data(), s.data());
        const Signal x = Random(n, 40u + bits);
        for (const bool inverse : {false, true}) {
            const int sign = inverse ? 1 : -1;
            Signal planned = x;
            plan.Run(inverse, planned.re.data(), planned.im.data());
            Signal direct = x;
            Fft(bits, n, inverse, c.data(), s.data(), direct.re.data(), direct.im.data());
            std::mt19937 rng(static_cast<unsigned>(bits));
            std::uniform_int_distribution<int32_t> pick(0, n - 1);
            Extended peak = 0, err = 0;
            for (int32_t j = 0; j < 400; ++j) {
                const int32_t m = j < 4 ? j * n / 4 : pick(rng);
                Extended yr = 0, yi = 0;
                for (int32_t k = 0; k < n; ++k) {
                    const auto t = static_cast<std::size_t>((int64_t{k} * m) % n);
                    yr += x.re[k] * ct[t] - sign * x.im[k] * st[t];
                    yi += sign * x.re[k] * st[t] + x.im[k] * ct[t];
                }
                peak = std::max({peak, std::fabs(yr), std::fabs(yi)});
                for (const Signal* got : {&planned, &direct})
                    err = std::max({err, std::fabs(got->re[m] - yr), std::fabs(got->im[m] - yi)});
            }
            EXPECT_LT(err, 2e-17L * peak) << "length " << n << " inverse " << inverse;
        }
    }
}

TEST(TdrChirpZ, MatchesTheDefiningSum) {
    struct Case {
        int32_t m0, m;
        Extended theta0, dTheta;
    };
    const Case cases[] = {
        {37, 50, 0.3L, 0.01L},       // zoomed, more outputs than inputs
        {64, 2, -1.2L, 0.7L},        // two outputs, negative start
        {512, 1001, 0.05L, 0.0031L}, // a typical TDR size
        {100, 100, 0, 2 * Pi / 100}, // the DFT of a length that is no power of 2
    };
    for (const Case& c : cases) {
        const Signal x = Random(c.m0, static_cast<unsigned>(c.m0 + c.m));
        Signal want{std::vector<Extended>(c.m), std::vector<Extended>(c.m)};
        for (int32_t m = 0; m < c.m; ++m)
            for (int32_t k = 0; k < c.m0; ++k) {
                const Extended a = -k * (c.theta0 + m * c.dTheta);
                want.re[m] += x.re[k] * std::cos(a) - x.im[k] * std::sin(a);
                want.im[m] += x.re[k] * std::sin(a) + x.im[k] * std::cos(a);
            }
        Signal got{std::vector<Extended>(c.m), std::vector<Extended>(c.m)};
        ASSERT_EQ(ChirpZ(x.re.data(), x.im.data(), c.m0, c.m, c.theta0, c.dTheta, got.re.data(),
                         got.im.data(), 4, 13),
                  0);
        ExpectClose(got, want, 1e-14L, "chirp-z");
    }
}

TEST(TdrChirpZ, WorksInPlaceAndRefusesTooLongTransforms) {
    const Signal x = Random(300, 3);
    Signal sep{std::vector<Extended>(300), std::vector<Extended>(300)};
    ASSERT_EQ(ChirpZ(x.re.data(), x.im.data(), 300, 300, 0.1L, 0.02L, sep.re.data(), sep.im.data(),
                     4, 13),
              0);
    Signal same = x;
    ASSERT_EQ(ChirpZ(same.re.data(), same.im.data(), 300, 300, 0.1L, 0.02L, same.re.data(),
                     same.im.data(), 4, 13),
              0);
    ExpectClose(same, sep, 1e-18L, "in place");

    // 4096 outputs of 4096 bins need exactly the largest length, 8192;
    // one more output does not fit.
    std::vector<Extended> re(8192, 0.5L), im(8192, 0);
    EXPECT_EQ(ChirpZ(re.data(), im.data(), 4096, 4096, 0, 0.001L, re.data(), im.data(), 4, 13), 0);
    std::vector<Extended> r2(8193, 7), i2(8193, 7);
    EXPECT_EQ(ChirpZ(r2.data(), i2.data(), 4096, 4097, 0, 0.001L, r2.data(), i2.data(), 4, 13), 1);
    EXPECT_EQ(r2[0], 7); // nothing written
}

// A kept transform recomputes its filter and chirps when the sizes or
// angles change, and only then: every run equals a run of its own.
TEST(TdrChirpZ, ReusedTransformFollowsEachNewSizeAndAngle) {
    struct Case {
        int32_t m0, m;
        Extended theta0, dTheta;
    };
    const Case cases[] = {
        {512, 1001, 0.05L, 0.0031L}, {512, 1001, 0.05L, 0.0031L}, // the same again
        {512, 1001, 0.06L, 0.0031L},                              // another start
        {512, 1001, 0.06L, 0.0035L},                              // another step
        {512, 700, 0.06L, 0.0035L},                               // fewer outputs, same length
        {300, 700, 0.06L, 0.0035L},                               // fewer inputs
        {2048, 4096, 0, 0.0007L},                                 // the longest transform
        {64, 2, -1.2L, 0.7L},                                     // the shortest
        {512, 1001, 0.05L, 0.0031L},                              // back to the first
    };
    TChirpZ kept;
    for (const Case& c : cases) {
        const Signal x = Random(c.m0, static_cast<unsigned>(c.m));
        Signal got{std::vector<Extended>(c.m), std::vector<Extended>(c.m)};
        Signal fresh = got;
        ASSERT_EQ(kept.Run(x.re.data(), x.im.data(), c.m0, c.m, c.theta0, c.dTheta, got.re.data(),
                           got.im.data(), 4, 13),
                  0);
        ASSERT_EQ(ChirpZ(x.re.data(), x.im.data(), c.m0, c.m, c.theta0, c.dTheta, fresh.re.data(),
                         fresh.im.data(), 4, 13),
                  0);
        EXPECT_EQ(got.re, fresh.re) << c.m0 << " " << c.m << " " << double(c.theta0);
        EXPECT_EQ(got.im, fresh.im) << c.m0 << " " << c.m << " " << double(c.theta0);
    }
}

// The half windows are the right halves of the textbook periodic windows of
// length P = 2 (LastBin + 1), read from their centre.
TEST(TdrWindows, AreTheTextbookWindows) {
    struct Case {
        int32_t type;
        Extended (*textbook)(Extended n, Extended P);
    };
    const Case cases[] = {
        {WinRect, [](Extended, Extended) -> Extended { return 1; }},
        {WinRaisedCos,
         [](Extended n, Extended P) { return 0.5L - 0.5L * std::cos(2 * Pi * n / P); }},
        {WinHamming,
         [](Extended n, Extended P) { return 0.54L - 0.46L * std::cos(2 * Pi * n / P); }},
        {WinBlackman,
         [](Extended n, Extended P) {
             return 0.42L - 0.5L * std::cos(2 * Pi * n / P) + 0.08L * std::cos(4 * Pi * n / P);
         }},
        {WinMax, // four-term Blackman-Nuttall
         [](Extended n, Extended P) {
             return 0.3635819L - 0.4891775L * std::cos(2 * Pi * n / P) +
                    0.1365995L * std::cos(4 * Pi * n / P) - 0.0106411L * std::cos(6 * Pi * n / P);
         }},
    };
    TTdr t;
    t.FirstBin = 3;
    std::vector<Extended> tab(TdrBinCount, -9);
    // One object, two spans and back: nothing of one span outlives it.
    for (const int32_t last : {511, 127, 511})
        for (const Case& c : cases) {
            t.LastBin = last;
            t.MakeWindow(c.type, tab.data());
            ASSERT_TRUE(t.ValidW);
            const Extended P = 2 * (t.LastBin + 1);
            Extended all = 0, meas = 0;
            for (int32_t i = 0; i <= t.LastBin; ++i) {
                const Extended w = c.textbook(P / 2 + i, P);
                ASSERT_TRUE(NearAbs(tab[i], w, 1e-15L))
                    << c.type << " span " << last << " bin " << i;
                all += i >= 1 ? w : 0;
                meas += i >= t.FirstBin ? w : 0;
            }
            EXPECT_TRUE(NearAbs(tab[0], 1, 1e-15L));
            EXPECT_EQ(tab[t.LastBin + 1], 0);
            EXPECT_TRUE(NearRel(t.WinSumAll, all, 1e-15L)) << c.type << " span " << last;
            EXPECT_TRUE(NearRel(t.WinSumMeas, meas, 1e-15L)) << c.type << " span " << last;
        }
    t.LastBin = 511;
    // Rectangular: the sums count the bins.
    t.MakeWindow(WinRect, tab.data());
    EXPECT_EQ(t.WinSumAll, 511);
    EXPECT_EQ(t.WinSumMeas, 509);
}

TEST(TdrWindows, StepStimulusTakesTheSquareWaveSeries) {
    TTdr t;
    t.LastBin = 255;
    t.FirstBin = 1;
    t.Bstep = true;
    std::vector<Extended> tab(TdrBinCount);
    t.MakeWindow(WinRect, tab.data());
    EXPECT_EQ(tab[0], 0);
    for (int32_t i = 1; i <= t.LastBin; ++i)
        ASSERT_TRUE(NearAbs(tab[i], i % 2 ? 1 / (Pi * i) : 0, 1e-18L)) << i;
    EXPECT_TRUE(NearRel(t.WinSumAll, 255, 1e-18L)); // 4 x 0.25 x the plain sums
    EXPECT_TRUE(NearRel(t.WinSumMeas, 255, 1e-18L));

    // Every window's factor is 0.25 x (coefficient sum) / a1.
    struct Case {
        int32_t type;
        Extended factor;
    };
    const Case cases[] = {{WinRect, 0.25L},
                          {WinRaisedCos, 0.5L},
                          {WinHamming, 0.25L / 0.54L},
                          {WinBlackman, 0.25L / 0.42L},
                          {WinMax, 0.25L * 1.0000000L / 0.3635819L}};
    for (const Case& c : cases)
        EXPECT_TRUE(NearRel(WindowStepFactor(WindowCoefs(c.type, {})), c.factor, 1e-15L)) << c.type;
    // A custom window at twice the level steps like the same shape at 1.
    const TWinCoefs twice{2 * 0.42L, 2 * 0.5L, 2 * 0.08L, 0};
    EXPECT_TRUE(NearRel(WindowStepFactor(twice), 0.25L / 0.42L, 1e-15L));
}

TEST(TdrWindows, CustomWindowWithoutLevelGivesNoResultAndSaysSo) {
    PromptScript script;
    TTdr t;
    t.LastBin = 63;
    t.A1custom = 0.5L;
    t.A2custom = -0.5L;
    t.A3custom = 0;
    t.A4custom = 0;
    std::vector<Extended> tab(TdrBinCount, 3);
    t.MakeWindow(WinCustom, tab.data());
    EXPECT_FALSE(t.ValidW);
    EXPECT_EQ(t.GetError(), 73);
    EXPECT_EQ(tab[5], 0);
    ASSERT_EQ(script.Of(PromptScript::Kind::Message).size(), 1u);

    // A working custom window is used as given.
    t.SetError(0);
    t.A1custom = 0.6L;
    t.A2custom = 0.4L;
    t.MakeWindow(WinCustom, tab.data());
    EXPECT_TRUE(t.ValidW);
    EXPECT_TRUE(NearAbs(tab[32], 0.6L + 0.4L * std::cos(Pi * 32 / 64), 1e-18L));
}

} // namespace
