/*
 * Tests TFilter's ladder synthesis against mathematics computed independently here. Prototype
 * values are checked against closed forms and published tables. The analysed prototype is checked
 * against the ideal Butterworth and Chebyshev responses. The real LC ladder, solved here with ABCD
 * matrices, is checked against the prototype through the frequency mapping. The helpers recompute
 * each compared quantity in long double, so a change in the synthesis shows up as a mismatch with
 * these formulas. Report and GRA texts are checked against hand-worked numbers and by parsing each
 * row. Refused inputs must raise one PromptScript message and leave the element values and the
 * output string as they were.
 */
#include "sim/Filtre.h"

#include "CrLfLines.h"
#include "support/Near.h"
#include "support/PromptScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using C = std::complex<long double>;
// Written with more digits than long double holds, so the literal rounds to the nearest long
// double.
constexpr long double Pi = 3.141592653589793238462643383279502884L;
// The nine ripple choices in dB, tried with every order.
const long double Ripples[] = {0.01L, 0.02L, 0.05L, 0.1L, 0.2L, 0.5L, 1, 2, 3};

// The synthesis takes the tables' 17.37 for 40 / ln 10: a ladder asked for
// ripple rp is the exact design of this slightly larger ripple.
long double BuiltRipple(long double rp) {
    // 40 / ln 10 is about 17.37178. Asking for 0.5 dB therefore builds about 0.50005 dB, and
    // asking for 3 dB builds about 3.0003 dB.
    return rp * (40 / std::log(10.0L)) / 17.37L;
}

// Chebyshev prototype values from the ripple factor epsilon (the textbook's
// other closed form: beta = 2 asinh(1/eps)), order n, g0..g(n+1).
std::vector<long double> ChebyshevG(long double rippleDb, int n) {
    // For 0.5 dB ripple, eps^2 = 10^0.05 - 1 ≈ 0.12202, so eps ≈ 0.34931.
    const long double eps = std::sqrt(std::pow(10.0L, rippleDb / 10) - 1);
    const long double a = std::asinh(1 / eps) / n; // = beta / (2n)
    const long double gamma = std::sinh(a);
    std::vector<long double> g(n + 2);
    g[0] = 1;
    std::vector<long double> ak(n + 1), bk(n + 1);
    // ak are sines of odd multiples of pi/2n, and bk add gamma^2 to sin^2(k pi/n). The recurrence
    // then builds each value from the one before it, starting from g1 = 2 a1 / gamma.
    for (int k = 1; k <= n; ++k) {
        ak[k] = std::sin((2 * k - 1) * Pi / (2 * n));
        bk[k] = gamma * gamma + std::pow(std::sin(k * Pi / n), 2);
    }
    g[1] = 2 * ak[1] / gamma;
    for (int k = 2; k <= n; ++k)
        g[k] = 4 * ak[k - 1] * ak[k] / (bk[k - 1] * g[k - 1]);
    // Even orders end in the load that keeps the DC loss at the ripple:
    // (eps + sqrt(1 + eps^2))^2.
    const long double r = eps + std::sqrt(1 + eps * eps);
    // Odd orders end in a matched load of 1. For 0.5 dB and n = 2, r = 0.34931 + 1.05926 = 1.40857
    // and r^2 ≈ 1.9841, the load used in the band-pass report test.
    g[n + 1] = n % 2 ? 1 : r * r;
    return g;
}

// Chebyshev polynomial T_n(x) for any real x.
long double ChebT(int n, long double x) {
    // Uses the recurrence T(k+1) = 2x T(k) - T(k-1) from T0 = 1 and T1 = x, so it also holds for
    // |x| > 1 where the cosine form does not. For example, T2(2) = 7 and T3(2) = 2*2*7 - 2 = 26.
    long double t0 = 1, t1 = x;
    if (n == 0)
        return 1;
    for (int k = 1; k < n; ++k) {
        const long double t2 = 2 * x * t1 - t0;
        t0 = t1;
        t1 = t2;
    }
    return t1;
}

// |S21|^2 of the ideal response at prototype frequency x. The maximally
// flat ladder loses half the power at its edge (eps = 1, 3.0103 dB).
long double IdealGain(int type, int n, long double rippleDb, long double x) {
    // Type 0 ignores rippleDb: 1 / (1 + x^2n) gives half power at x = 1 for every order.
    if (type == 0)
        return 1 / (1 + std::pow(x * x, n));
    const long double e2 = std::pow(10.0L, rippleDb / 10) - 1;
    const long double t = ChebT(n, x);
    return 1 / (1 + e2 * t * t);
}

// The loss the report's theory column gives: the maximally flat kind takes
// a round 3 dB as its edge loss.
long double TheoryLossDb(int type, int n, long double rippleDb, long double x) {
    if (type == 1)
        return -10 * std::log10(IdealGain(type, n, rippleDb, x));
    // 10^0.3 - 1 ≈ 0.99526 replaces the exact 1, so at x = 1 this gives exactly 3 dB instead of
    // 3.0103 dB.
    return 10 * std::log10(1 + (std::pow(10.0L, 0.3L) - 1) * std::pow(x * x, n));
}

// Maximally flat values must be 2 sin((2k-1) pi / 2n) with unit ends; for n = 3 that is 1, 2, 1.
// Chebyshev values must match ChebyshevG at the built ripple to 1e-13 relative. The two calls use
// different input branches, and both must still match the closed forms.
TEST(FilterPrototype, ElementValuesMatchTheClosedFormsForEveryOrderAndRipple) {
    TFilter f;
    for (int n = 1; n <= 21; ++n) {
        f.CalcProto(0, n, 0, 0.5L);
        EXPECT_NEAR(f.GetRipple(), 3.0L, 1e-15L) << "maximally flat is always 3 dB";
        for (int k = 1; k <= n; ++k)
            EXPECT_TRUE(NearRel(f.g[k], 2 * std::sin((2 * k - 1) * Pi / (2 * n)), 1e-15L))
                << "maximally flat n=" << n << " k=" << k;
        EXPECT_EQ(f.g[0], 1);
        EXPECT_EQ(f.g[n + 1], 1);
        for (long double rp : Ripples) {
            f.CalcProto(1, n, 1, rp);
            const auto want = ChebyshevG(BuiltRipple(rp), n);
            for (int k = 0; k <= n + 1; ++k)
                EXPECT_TRUE(NearRel(f.g[k], want[k], 1e-13L))
                    << "Chebyshev n=" << n << " ripple=" << static_cast<double>(rp) << " k=" << k;
        }
    }
}

TEST(FilterPrototype, PublishedTableValues) {
    struct Case {
        int type, n;
        long double ripple;
        std::vector<long double> g; // g1..g(n+1), four decimals
    };
    // The tables' own 17.37 moves the large-ripple entries by up to 2.3e-4.
    const Case cases[] = {
        {0, 3, 0.2L, {1, 2, 1, 1}},
        {0, 4, 1, {0.7654L, 1.8478L, 1.8478L, 0.7654L, 1}},
        {1, 5, 0.2L, {1.3394L, 1.3370L, 2.1660L, 1.3370L, 1.3394L, 1}},
        {1, 4, 0.2L, {1.3028L, 1.2844L, 1.9761L, 0.8468L, 1.5386L}},
        {1, 3, 0.5L, {1.5963L, 1.0967L, 1.5963L, 1}},
        {1, 2, 1, {1.8219L, 0.6850L}},
        {1, 3, 3, {3.3487L, 0.7117L, 3.3487L, 1}},
    };
    // Even Chebyshev orders end above 1 (1.5386 for n = 4 at 0.2 dB), and odd orders end in 1.
    for (const auto& c : cases) {
        TFilter f;
        f.CalcProto(c.type, c.n, 0, c.ripple);
        for (std::size_t k = 0; k < c.g.size(); ++k)
            EXPECT_TRUE(NearAbs(f.g[k + 1], c.g[k], 2.5e-4L))
                << "type " << c.type << " n=" << c.n << " g" << k + 1;
    }
}

TEST(FilterPrototype, ClampsItsArguments) {
    // Out-of-range arguments are clamped in both directions: type 7 becomes 1, order 40 becomes 21
    // and branch 5 becomes 1. At the other end, -1, 0 and -3 become 0, 1 and 0.
    TFilter f;
    f.CalcProto(7, 40, 5, 0.1L);
    EXPECT_EQ(f.Ftype, 1);
    EXPECT_EQ(f.n, 21);
    EXPECT_EQ(f.InputBranch, 1);
    f.CalcProto(-1, 0, -3, 0.1L);
    EXPECT_EQ(f.Ftype, 0);
    EXPECT_EQ(f.n, 1);
    EXPECT_EQ(f.InputBranch, 0);
}

// The analysed ladder of every prototype has the ideal response: the ripple
// asked for in the pass band, that loss at the band edge, and the closed-form
// loss outside; and it is lossless.
TEST(FilterPrototype, AnalysedLadderHasTheIdealResponse) {
    TFilter f;
    // The points cover the pass band, the edge, the stop band and negative values. The ideal
    // formulas are even in x, so -1 and -2.5 must give the same loss as their positives.
    const long double xs[] = {0,     0.1L, 0.3L, 0.55L, 0.8L, 0.95L, 1,  -1,
                              1.05L, 1.2L, 1.5L, 2,     3,    -2.5L, 10, 1e3L};
    for (int type = 0; type <= 1; ++type)
        for (int n = 1; n <= 21; ++n)
            for (long double rp : Ripples)
                for (int inp = 0; inp <= 1; ++inp) {
                    f.CalcProto(type, n, inp, rp);
                    // The Chebyshev ladder is compared with the ideal response at the built
                    // ripple, not at rp.
                    const long double rdb = type == 0 ? 3.0L : BuiltRipple(rp);
                    for (long double x : xs) {
                        complex s11, s21;
                        f.ProtoSparam(x, s11, s21);
                        const long double gain = ComplexAbs2(s21);
                        const long double want = IdealGain(type, n, rdb, x);
                        ASSERT_TRUE(NearRel(gain, want, 1e-9L))
                            << "type " << type << " n=" << n << " ripple "
                            << static_cast<double>(rp) << " inp " << inp << " x "
                            << static_cast<double>(x);
                        // Losslessness: |S11|^2 + |S21|^2 = 1 at every point.
                        ASSERT_TRUE(NearAbs(ComplexAbs2(s11) + gain, 1, 1e-9L));
                        // ProtoAtten must equal the report's theory column, which takes the asked
                        // ripple rp rather than the built one.
                        ASSERT_TRUE(NearAbs(f.ProtoAtten(x), TheoryLossDb(type, n, rp, x), 1e-9L));
                    }
                    if (type == 1) {
                        // Worst pass-band loss over a fine grid is the ripple.
                        long double worst = 0;
                        // The grid has 2001 points from 0 to 1 inclusive. The loss at x = 1, where
                        // T_n = 1, already equals the ripple, so the grid always reaches the full
                        // value.
                        for (int i = 0; i <= 2000; ++i) {
                            complex s11, s21;
                            f.ProtoSparam(i / 2000.0L, s11, s21);
                            worst = std::max(worst, -10 * std::log10(ComplexAbs2(s21)));
                        }
                        ASSERT_TRUE(NearAbs(worst, rdb, 1e-9L))
                            << "n=" << n << " ripple " << static_cast<double>(rp);
                    }
                }
}

// Solves the real LC ladder by ABCD matrices from its element values.
struct TLadder {
    // Reflection and transmission of the solved ladder in std::complex. They are compared with the
    // filter's own complex type part by part.
    C s11, s21;
};
// Multiplies the branches from source to load into one ABCD matrix. A series impedance z
// multiplies on the right by [1 z; 0 1], and a shunt admittance y by [1 0; y 1]. With source rs
// and load rl, S21 = 2 sqrt(rs rl) / (A rl + B + C rs rl + D rs), and S11 comes from the input
// impedance (A rl + B) / (C rl + D).
TLadder SolveRealLadder(const TFilter& f, long double hz) {
    const C jw(0, 2 * Pi * hz);
    C A = 1, B = 0, Cc = 0, D = 1;
    auto series = [&](C z) { B += A * z, D += Cc * z; };
    auto shunt = [&](C y) { A += B * y, Cc += D * y; };
    for (int i = 1; i <= f.n; ++i) {
        const TOneBranch& b = f.Br[i];
        C z;
        switch (b.typ) {
        case btInduct:
            z = jw * b.L;
            break;
        case btCapac:
            z = 1.0L / (jw * b.C);
            break;
        case btSerReson:
            z = jw * b.L + 1.0L / (jw * b.C);
            break;
        case btParReson:
            z = 1.0L / (jw * b.C + 1.0L / (jw * b.L));
            break;
        default:
            // Only reactive elements may sit between the two terminations, so any other type fails
            // the test.
            ADD_FAILURE() << "reactive branch " << i << " of type " << b.typ;
        }
        if (b.IsImped)
            series(z);
        else
            shunt(1.0L / z);
    }
    // The first and last entries give the terminations. The sqrt(rs rl) factor covers a load that
    // differs from the source, as in even Chebyshev orders.
    const long double rs = f.Br[0].R, rl = f.Br[f.n + 1].R;
    const C den = A * rl + B + Cc * rs * rl + D * rs;
    const C zin = (A * rl + B) / (Cc * rl + D);
    return {(zin - rs) / (zin + rs), 2 * std::sqrt(rs * rl) / den};
}

// Element values and the frequency mappings together: the real ladder built
// from the reported elements behaves at each real frequency as the
// prototype at the mapped frequency, and the band edges lose the ripple.
TEST(FilterSynthesis, RealLaddersMatchThePrototypeThroughTheMapping) {
    struct Band {
        int resp;
        std::vector<long double> edges;
    };
    for (int type = 0; type <= 1; ++type)
        for (int n : {1, 2, 3, 4, 7, 10})
            for (int inp = 0; inp <= 1; ++inp)
                for (int resp : {RespLowPass, RespHighPass, RespBandPass}) {
                    TFilter f;
                    // 75 ohm, a 300 MHz edge, and a band of 825 to 975 MHz (centre 900, width
                    // 150). The test frequencies lie on both sides of each edge.
                    f.Zref = 75;
                    f.Fedge = 3e8L;
                    f.Fcent = 9e8L;
                    f.Bw = 1.5e8L;
                    f.Fresp = resp;
                    f.CalcProto(type, n, inp, 0.5L);
                    ASSERT_TRUE(f.CalcFilter());
                    for (long double hz : {1e7L, 1e8L, 2.9e8L, 3e8L, 5e8L, 8.2e8L, 8.5e8L, 9e8L,
                                           9.6e8L, 1.2e9L, 4e9L}) {
                        const TLadder real = SolveRealLadder(f, hz);
                        complex s11, s21;
                        f.ProtoSparam(f.GetFproto(hz), s11, s21);
                        const auto ctx = ::testing::Message()
                                         << "type " << type << " n=" << n << " inp " << inp
                                         << " resp " << resp << " f " << static_cast<double>(hz);
                        EXPECT_TRUE(NearC(s21, {real.s21.real(), real.s21.imag()}, 1e-9L)) << ctx;
                        EXPECT_TRUE(NearC(s11, {real.s11.real(), real.s11.imag()}, 1e-9L)) << ctx;
                    }
                    // Maximally flat loses 10 log10 2 = 3.0103 dB at each edge, while Chebyshev
                    // loses the built ripple.
                    const long double edgeDb = type == 0 ? 10 * std::log10(2.0L) : BuiltRipple(0.5L);
                    std::vector<long double> edges;
                    if (resp == RespBandPass)
                        edges = {f.Fcent - f.Bw / 2, f.Fcent + f.Bw / 2};
                    else
                        edges = {f.Fedge};
                    for (long double e : edges) {
                        const TLadder real = SolveRealLadder(f, e);
                        EXPECT_TRUE(NearAbs(-10 * std::log10(std::norm(real.s21)), edgeDb, 1e-9L))
                            << "edge " << static_cast<double>(e) << " resp " << resp;
                    }
                }
}

TEST(FilterSynthesis, FrequencyMappings) {
    TFilter f;
    f.Fedge = 5e8L;
    f.Fcent = 9e8L;
    f.Bw = 2e8L;
    // The band-pass edges 800 MHz and 1 GHz are Fcent ± Bw/2. Their geometric mean, about 894.43
    // MHz, maps to 0.
    const long double lo = 8e8L, hi = 1e9L, centre = std::sqrt(lo * hi);
    struct Case {
        int resp;
        long double hz, fp;
    };
    // Low-pass maps 250 MHz to 250/500 = 0.5, and high-pass maps 1 GHz to -500/1000 = -0.5. At 0
    // Hz, high-pass and band-pass give -1e99. At 1 kHz, band-stop gives about -0.22361 / -894427 ≈
    // 2.5e-7.
    const Case cases[] = {
        {RespLowPass, 2.5e8L, 0.5L},
        {RespLowPass, 0, 0},
        {RespHighPass, 1e9L, -0.5L},
        {RespHighPass, 0, -1e99L},
        {RespBandPass, lo, -1},
        {RespBandPass, hi, 1},
        {RespBandPass, centre, 0},
        {RespBandPass, 0, -1e99L},
        // Band-stop: its own centre and width, the edges at |fp| = 1 with
        // the sign of the low-pass to band-stop mapping; the centre and
        // f = 0, where the mapping has no value, are a through line.
        {RespBandStop, lo, 1},
        {RespBandStop, hi, -1},
        {RespBandStop, centre, 0},
        {RespBandStop, 0, 0},
        {RespBandStop, 1e3L, -(2e8L / centre) / (1e3L / centre - centre / 1e3L)},
    };
    for (const auto& c : cases) {
        f.Fresp = c.resp;
        // Only the band-pass rows call CalcBandPass before mapping. The band-stop rows get their
        // centre and width without it.
        if (c.resp == RespBandPass)
            f.CalcBandPass();
        EXPECT_TRUE(NearRel(f.GetFproto(c.hz), c.fp, 1e-15L))
            << "resp " << c.resp << " f " << static_cast<double>(c.hz);
    }
}

TEST(FilterSynthesis, RefusedBandsShowTheirMessageAndComputeNothing) {
    struct Case {
        int resp;
        long double edge, centre, bw;
        const char* message;
    };
    // A centre of 1e7 with a 2e7 bandwidth is refused because the centre only equals half the
    // bandwidth. A 5e6 centre is refused for being below it.
    const Case cases[] = {
        {RespLowPass, 0, 9e8L, 2e7L, "The band edge must be above 0"},
        {RespHighPass, 0, 9e8L, 2e7L, "The band edge must be above 0"},
        {RespBandPass, 5e8L, 9e8L, 0, "The bandwidth must be above 0"},
        {RespBandPass, 5e8L, 1e7L, 2e7L, "The centre frequency must be above half the bandwidth"},
        {RespBandPass, 5e8L, 5e6L, 2e7L, "The centre frequency must be above half the bandwidth"},
        {RespBandStop, 5e8L, 9e8L, 2e7L,
         "Band-Stop filter type not implemented:\r\nPlease choose another type"},
    };
    for (const auto& c : cases) {
        TFilter f;
        const TBranches before = f.Br;
        f.Fresp = c.resp;
        f.Fedge = c.edge;
        f.Fcent = c.centre;
        f.Bw = c.bw;
        PromptScript script;
        EXPECT_FALSE(f.CalcFilter());
        ASSERT_EQ(script.Prompts().size(), 1u);
        EXPECT_EQ(script.Prompts()[0].text, c.message);
        for (int i = 0; i < BranchCount; ++i) {
            EXPECT_EQ(f.Br[i].L, before[i].L);
            EXPECT_EQ(f.Br[i].C, before[i].C);
            EXPECT_EQ(f.Br[i].typ, before[i].typ);
        }
        // MakeGraFile with a refused band must fail as well, without touching its output string.
        std::string gra = "kept";
        EXPECT_FALSE(f.MakeGraFile(1, 3, 0, 0.2L, 1e8L, 2e8L, 11, gra));
        EXPECT_EQ(gra, "kept");
    }
}

TEST(FilterReport, ElementTexts) {
    struct Case {
        long double value;
        bool capacitance;
        const char* text;
    };
    // As the rows show, each value is printed with three decimals in the largest unit that keeps
    // the number at least 1. For example, 1e-12 F is 1.000 pF rather than 1000 fF, 0.1e-3 F is
    // 100.000 uF, and 0.0012345 H rounds to 1.235 mH.
    const Case cases[] = {
        {2.2e-12L, true, "2.200 pF"},
        {4.7e-15L, true, "4.700 fF"},
        {1e-12L, true, "1.000 pF"},
        {3.3e-9L, true, "3.300 nF"},
        {0.1e-3L, true, "100.000 uF"},
        {0.0225L, true, "22.500 mF"},
        {2, true, "2.000 F"},
        {0.5L, false, "500.000 mH"},
        {12.5e-12L, false, "12.500 pH"},
        {31.8309886e-9L, false, "31.831 nH"},
        {2.2e-6L, false, "2.200 uH"},
        {1.5L, false, "1.500 H"},
        {0.0012345L, false, "1.235 mH"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.capacitance ? FormatCapacitance(c.value) : FormatInductance(c.value), c.text);
}

TEST(FilterReport, LowPassReportByHand) {
    // Maximally flat, order 3, 500 MHz in 50 ohm: C = 1/(w 50) = 6.366 pF,
    // L = 2 * 50 / w = 31.831 nH.
    TFilter f;
    f.Fresp = RespLowPass;
    f.Zref = 50;
    f.Fedge = 5e8L;
    f.CalcProto(0, 3, 0, 0.2L);
    ASSERT_TRUE(f.CalcFilter());
    // The report starts with CR LF and separates its lines with CR LF. The parallel-input ladder
    // starts with a shunt capacitor (Admit) and alternates, with a 50 ohm resistance at each end.
    const std::string want = "\r\nPrototype: \tMaximally Flat"
                             "\r\nFilter Order: \t3"
                             "\r\nPassbnd Ripple: \t3 dB"
                             "\r\nInput Branch: \tParallel"
                             "\r\nResponse Type: \tLow-Pass"
                             "\r\nF edge: \t\t500 MHz"
                             "\r\n--------------------------"
                             "\r\nImped  g[0]=1.0000  Resist \t50 ohm"
                             "\r\nAdmit  g[1]=1.0000  Capac \t6.366 pF"
                             "\r\nImped  g[2]=2.0000  Induct \t31.831 nH"
                             "\r\nAdmit  g[3]=1.0000  Capac \t6.366 pF"
                             "\r\nImped  g[4]=1.0000  Resist \t50 ohm";
    EXPECT_EQ(f.ShowFilter(), want);
    // The prototype line ends with a space after its last value.
    EXPECT_EQ(f.ShowProtoLine(), "Prototype: g0=1 g1=1 g2=2 g3=1 g4=1 ");
}

TEST(FilterReport, BandPassReportByHand) {
    // Chebyshev 0.5 dB, order 2 (g = 1.4029, 0.7071, 1.9841), series first,
    // 100 ohm, 10..30 MHz: f0 = sqrt(300) MHz, rbw = 20/f0.
    TFilter f;
    f.Fresp = RespBandPass;
    f.Zref = 100;
    f.Fcent = 20e6L;
    f.Bw = 20e6L;
    f.Funit = 0;
    f.CalcProto(1, 2, 1, 0.5L);
    ASSERT_TRUE(f.CalcFilter());
    // f0 = sqrt(10 MHz × 30 MHz) ≈ 17.32 MHz, so rbw ≈ 1.1547. The band is entered by its
    // arithmetic centre and width, but the elements resonate at the geometric centre. Series
    // branches get L = Z g / (w0 rbw) and C = rbw / (Z w0 g), and shunt branches swap the two
    // roles.
    const long double f0 = std::sqrt(3e14L), w0 = 2 * Pi * f0, rbw = 2e7L / f0;
    const auto g = ChebyshevG(BuiltRipple(0.5L), 2);
    const std::string l1 = FormatInductance(100 * g[1] / (w0 * rbw));
    const std::string c1 = FormatCapacitance(rbw / (100 * w0 * g[1]));
    const std::string l2 = FormatInductance(100 * rbw / (w0 * g[2]));
    const std::string c2 = FormatCapacitance(g[2] / (100 * w0 * rbw));
    EXPECT_EQ(l1, "1.116 uH");
    EXPECT_EQ(c1, "75.629 pF");
    EXPECT_EQ(l2, "1.501 uH");
    EXPECT_EQ(c2, "56.268 pF");
    // Funit 0 prints frequencies in kHz. With series input the source is listed as a conductance,
    // and the even-order load is 100 × 1.9841 = 198.413 ohm.
    const std::string want = "\r\nPrototype: \tChebyshev"
                             "\r\nFilter Order: \t2"
                             "\r\nPassbnd Ripple: \t0.5 dB"
                             "\r\nInput Branch: \tSeries"
                             "\r\nResponse Type: \tBand-Pass"
                             "\r\nF center: \t20000 kHz"
                             "\r\nBandwidth: \t20000 kHz"
                             "\r\n--------------------------"
                             "\r\nAdmit  g[0]=1.0000  Conduct \t100 ohm"
                             "\r\nImped  g[1]=1.4029  Ser reson \t" +
                             l1 + " \t" + c1 + "\r\nAdmit  g[2]=0.7071  Par reson \t" + l2 + " \t" +
                             c2 + "\r\nImped  g[3]=1.9841  Resist \t198.413 ohm";
    EXPECT_EQ(f.ShowFilter(), want);
}

// One parsed GRA data row: its point number and its nine numeric columns.
struct TGraRow {
    int number = 0;
    std::vector<long double> v;
};
// A row must be 151 characters between '*' and ' ;'. The text in between is read as an integer,
// then as long doubles until extraction fails, and nine values are expected.
TGraRow ParseRow(const std::string& line) {
    TGraRow r;
    EXPECT_EQ(line.size(), 151u) << line;
    EXPECT_EQ(line[0], '*');
    EXPECT_EQ(line.substr(line.size() - 2), " ;");
    std::istringstream in(line.substr(1, line.size() - 3));
    in >> r.number;
    long double x;
    while (in >> x)
        r.v.push_back(x);
    EXPECT_EQ(r.v.size(), 9u) << line;
    return r;
}

TEST(FilterGra, HeaderAndRowsOfAButterworthLowPass) {
    // Order 1 maximally flat: S21 = 1 / (1 + jx), x = f / Fedge, so the phase
    // is -atan x, the loss 10 log10(1 + x^2) and S11 = -jx / (1 + jx).
    TFilter f;
    f.Fresp = RespLowPass;
    f.Fedge = 1e8L;
    const int nf = 11;
    std::string gra;
    // Type 0, order 1, parallel input, from 200 MHz down to 0 in 11 points. The reversed range is
    // swapped, so the rows run 0, 20, ..., 200 MHz. Seven header lines and END make up the other
    // eight lines.
    ASSERT_TRUE(f.MakeGraFile(0, 1, 0, 0.2L, 2e8L, 0, nf, gra));
    const auto lines = CrLfLines(gra);
    ASSERT_EQ(lines.size(), 8u + nf);
    EXPECT_EQ(lines[0], "#");
    EXPECT_EQ(lines[1], "% Low-Pass Filter=Maximally Flat Order=1 InpBranch=Parallel Ripple=3 dB");
    EXPECT_EQ(lines[2], "! Prototype: g0=1 g1=2 g2=1 ");
    EXPECT_EQ(lines[3], "^ 7 7 7 7 7 7 7 7 7 7 7 7 7 ");
    EXPECT_EQ(lines[4], "  4 4 4 4 4 4 4 4 4 4 4 4 4  ;");
    EXPECT_EQ(lines[5], "S/No,       F (MHz),         S11.re,         S11.im,         S11 dB,"
                        "         S21 dB,        S21.pha,      Gdelay ns,      Teor21 dB,"
                        "         Fproto,");
    EXPECT_EQ(lines[6], std::string(151, '='));
    EXPECT_EQ(lines.back(), "END");
    // The row text itself, by hand: point 0 at 0 Hz.
    EXPECT_EQ(lines[7].substr(0, 22), "*   1   0.0000000E+00 ");
    std::vector<long double> prevPhase;
    for (int i = 0; i < nf; ++i) {
        const TGraRow r = ParseRow(lines[7 + i]);
        ASSERT_EQ(r.v.size(), 9u);
        EXPECT_EQ(r.number, i + 1);
        const long double hz = i * 2e7L, x = hz / 1e8L;
        const C s11 = C(0, -x) / C(1, x);
        const long double rel = 5e-8L; // 8 significant digits in the text
        EXPECT_TRUE(NearAbs(r.v[0], hz / 1e6L, rel * 200));
        EXPECT_TRUE(NearAbs(r.v[1], s11.real(), rel));
        EXPECT_TRUE(NearAbs(r.v[2], s11.imag(), rel));
        if (i > 0) {
            // S11 in dB is not checked at 0 Hz, where |S11| is zero and its log has no finite
            // value.
            EXPECT_TRUE(NearAbs(r.v[3], 20 * std::log10(std::abs(s11)), 1e-6L));
        }
        EXPECT_TRUE(NearAbs(r.v[4], -10 * std::log10(1 + x * x), 1e-6L));
        EXPECT_TRUE(NearAbs(r.v[5], -std::atan(x) * 180 / Pi, 1e-5L));
        // Delay of the interval ending here (the first row: the interval
        // ahead), in ns: the phase step over 2 pi delta f.
        const long double xa = i == 0 ? 0 : (i - 1) * 0.2L, xb = i == 0 ? 0.2L : x;
        const long double tau = (std::atan(xb) - std::atan(xa)) / (2 * Pi * 2e7L) * 1e9L;
        EXPECT_TRUE(NearRel(r.v[6], tau, 1e-6L)) << "row " << i + 1;
        // Teor21 is the negated theory loss, which takes a round 3 dB as the maximally flat edge
        // loss.
        EXPECT_TRUE(NearAbs(r.v[7], -TheoryLossDb(0, 1, 3, x), 1e-6L));
        EXPECT_TRUE(NearAbs(r.v[8], x, rel));
    }
}

TEST(FilterGra, SweepRangeAndPointCount) {
    struct Case {
        long double start, stop;
        int nf;
        long double first, last;
        int rows;
    };
    const Case cases[] = {
        {8.8e8L, 9.2e8L, 5, 880, 920, 5},  {9.2e8L, 8.8e8L, 5, 880, 920, 5}, // reversed: swapped
        {-8.8e8L, 9.2e8L, 3, 880, 920, 3},                                   // absolute values
        {8.8e8L, 9.2e8L, 1, 880, 920, 2},                                    // at least two points
        {8.8e8L, 9.2e8L, -4, 880, 920, 2},
    };
    for (const auto& c : cases) {
        TFilter f;
        f.Fresp = RespBandPass;
        f.Fcent = 9e8L;
        f.Bw = 2e7L;
        std::string gra;
        ASSERT_TRUE(f.MakeGraFile(1, 5, 1, 0.2L, c.start, c.stop, c.nf, gra));
        const auto lines = CrLfLines(gra);
        ASSERT_EQ(lines.size(), 8u + c.rows);
        // The first and last rows must give the ordered, absolute range in MHz, and rows are
        // numbered from 1 without gaps.
        EXPECT_TRUE(NearAbs(ParseRow(lines[7]).v[0], c.first, 1e-5L));
        EXPECT_TRUE(NearAbs(ParseRow(lines[6 + c.rows]).v[0], c.last, 1e-5L));
        for (int i = 0; i < c.rows; ++i)
            EXPECT_EQ(ParseRow(lines[7 + i]).number, i + 1);
    }
}

TEST(FilterGra, EmptyRangeIsRefused) {
    TFilter f;
    PromptScript script;
    std::string gra = "kept";
    // A stop of -9e8 has the same magnitude as the start, so after taking absolute values the
    // range is empty.
    EXPECT_FALSE(f.MakeGraFile(1, 5, 0, 0.2L, 9e8L, -9e8L, 201, gra));
    EXPECT_EQ(gra, "kept");
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text, "The analysis range is empty: F start equals F stop");
}

TEST(FilterGra, ATextDependsOnlyOnItsOwnFilter) {
    auto make = [](TFilter& f, int type, int n, long double start) {
        std::string gra;
        EXPECT_TRUE(f.MakeGraFile(type, n, 0, 0.5L, start, start + 1e8L, 21, gra));
        return gra;
    };
    // A filter already used for another design must give the same text as a fresh one, so nothing
    // from an earlier call carries into the text.
    TFilter used;
    make(used, 0, 7, 3e8L);
    TFilter fresh;
    EXPECT_EQ(make(used, 1, 3, 1e8L), make(fresh, 1, 3, 1e8L));
}

TEST(FilterObject, StartsWithItsPrototypeAndElementsComputed) {
    // A default TFilter already holds Chebyshev order 5, 0.2 dB, parallel input and low-pass. Its
    // elements are computed for 50 ohm at 500 MHz: the first capacitor is g1 / (w 50) and the next
    // inductor is 50 g2 / w, with resistances at both ends.
    TFilter f;
    EXPECT_EQ(f.Ftype, 1);
    EXPECT_EQ(f.n, 5);
    EXPECT_EQ(f.InputBranch, 0);
    EXPECT_EQ(f.Fresp, RespLowPass);
    EXPECT_NEAR(f.GetRipple(), 0.2L, 1e-18L);
    const auto g = ChebyshevG(BuiltRipple(0.2L), 5);
    for (int k = 0; k <= 6; ++k)
        EXPECT_TRUE(NearRel(f.g[k], g[k], 1e-13L));
    EXPECT_EQ(f.Br[0].typ, btResist);
    EXPECT_EQ(f.Br[1].typ, btCapac);
    EXPECT_TRUE(NearRel(f.Br[1].C, g[1] / (2 * Pi * 5e8L * 50), 1e-15L));
    EXPECT_EQ(f.Br[2].typ, btInduct);
    EXPECT_TRUE(NearRel(f.Br[2].L, 50 * g[2] / (2 * Pi * 5e8L), 1e-15L));
    EXPECT_EQ(f.Br[6].typ, btResist);
    EXPECT_EQ(f.Br[6].R, 50);
}

} // namespace
