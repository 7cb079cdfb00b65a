#include "calib/Reson.h"

#include "core/NewRut.h"

#include "support/Near.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

namespace {

using cplx = std::complex<Extended>;

// A sweep as the instrument gives it: frequencies on the 10 Hz grid, in Hz.
std::vector<Extended> Grid(Extended fo, Extended halfSpan, int n) {
    std::vector<Extended> f(n);
    for (int i = 0; i < n; ++i) {
        const Extended hz = fo - halfSpan + 2 * halfSpan * i / (n - 1);
        f[i] = 10 * std::llround(hz / 10);
    }
    return f;
}

Extended Detune(Extended f, Extended fo) {
    return f / fo - fo / f;
}

// Textbook resonators, each described by its loaded Q and its coupling:
//  - transmission through a resonator coupled equally to both ports (beta
//    per port): S21 = (2 beta / (1 + 2 beta)) / (1 + j Ql y), Ql = Qo / (1 + 2 beta);
//  - absorption by a resonator coupled to a through line: S21 = 1 - (beta /
//    (1 + beta)) / (1 + j Ql y), Ql = Qo / (1 + beta);
//  - reflection from a one-port resonator: the parallel circuit gives
//    G = (beta - 1 - j Qo y) / (beta + 1 + j Qo y), the series circuit
//    G = (1 - beta + j Qo y) / (1 + beta + j Qo y), Ql = Qo / (1 + beta);
// with y = f/fo - fo/f.
struct Resonator {
    TResponse typ;
    Extended fo, ql, beta;
    bool series = false;

    Extended Ql() const { return ql; }
    Extended Qo() const { return ql * (1 + (typ == TResponse::Peak ? 2 : 1) * beta); }
    Extended HalfBandwidth() const { return fo / Ql() / 2; }
    cplx S21(Extended f) const {
        const cplx lor = Extended(1) / cplx(1, Ql() * Detune(f, fo));
        if (typ == TResponse::Peak)
            return 2 * beta / (1 + 2 * beta) * lor;
        return Extended(1) - beta / (1 + beta) * lor;
    }
    Extended Ratio(Extended f) const { return std::norm(S21(f)); }
    cplx Gamma(Extended f) const {
        const Extended v = Qo() * Detune(f, fo);
        if (series)
            return cplx(1 - beta, v) / cplx(1 + beta, v);
        return cplx(beta - 1, -v) / cplx(beta + 1, v);
    }
    // Power ratio at resonance and the coupling as the program reports it:
    // for a transmission peak (1 - sqrt T)/sqrt T, which is 1/(2 beta).
    Extended Tr() const { return typ == TResponse::Refl ? std::abs(Gamma(fo)) : Ratio(fo); }
    Extended Coupling() const { return typ == TResponse::Peak ? 1 / (2 * beta) : beta; }
};

struct Sweep {
    std::vector<Extended> f, v;
    std::vector<complex> g;
};

// n points over +-spanBw half bandwidths, Gaussian noise of sigma on the
// ratios (relative to the peak, to 1 for a dip) or on both parts of G.
Sweep Measure(const Resonator& r, int n, Extended spanBw, Extended sigma, unsigned seed = 1) {
    Sweep s;
    s.f = Grid(r.fo, spanBw * r.HalfBandwidth(), n);
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0, static_cast<double>(sigma));
    const Extended scale = r.typ == TResponse::Peak ? r.Ratio(r.fo) : 1;
    for (Extended f : s.f) {
        if (r.typ == TResponse::Refl) {
            const cplx g = r.Gamma(f);
            s.g.push_back({g.real() + noise(gen), g.imag() + noise(gen)});
        } else {
            s.v.push_back(r.Ratio(f) + scale * noise(gen));
        }
    }
    return s;
}

std::string Name(const Resonator& r) {
    const char* typ[] = {"refl", "peak", "dip"};
    return std::string(typ[static_cast<int>(r.typ)]) + " Ql " + std::to_string(double(r.ql)) +
           " beta " + std::to_string(double(r.beta)) + (r.series ? " series" : "");
}

// Tolerances of one evaluation, relative except Fo in half bandwidths; Tr
// relative to at least 0.1, since |G| vanishes at critical coupling.
struct Tol {
    Extended fo, ql, tr, qo, cpl;
};

void ExpectRecovered(const TReson& got, const Resonator& r, const Tol& tol,
                     const std::string& what) {
    EXPECT_TRUE(got.Valid) << what;
    EXPECT_TRUE(NearAbs(got.Fo, r.fo, tol.fo * r.HalfBandwidth())) << what << ": Fo";
    EXPECT_TRUE(NearRel(got.Ql, r.Ql(), tol.ql)) << what << ": Ql";
    EXPECT_TRUE(NearAbs(got.Tr, r.Tr(), tol.tr * std::max<Extended>(r.Tr(), 0.1L)))
        << what << ": Tr";
    EXPECT_TRUE(NearRel(got.Qo, r.Qo(), tol.qo)) << what << ": Qo";
    EXPECT_TRUE(NearRel(got.Cpl, r.Coupling(), tol.cpl)) << what << ": coupling";
}

// A level the dip reaches at both sides: half its depth in dB.
Extended PickRatio(const Resonator& r) {
    return r.typ == TResponse::Dip ? std::sqrt(1 / r.Ratio(r.fo)) : 2;
}

// Loaded Q.
const std::vector<Extended> Qs{10, 1000, 100000};
// Per port for the peak (0.5 is critical: the two ports together match).
const std::vector<Extended> PeakBetas{0.15L, 0.5L, 3};
const std::vector<Extended> Betas{0.3L, 1, 4};
constexpr Extended Fo = 1000000037; // off the 10 Hz grid

std::vector<Resonator> Resonators(TResponse typ) {
    std::vector<Resonator> out;
    for (Extended q : Qs)
        for (Extended b : typ == TResponse::Peak ? PeakBetas : Betas)
            out.push_back({typ, Fo, q, b});
    return out;
}

TReson Start(TResponse typ) {
    TReson r;
    r.Typ = typ;
    return r;
}

TEST(ResonFits, TransmissionFitsRecoverTheResonatorWithoutNoise) {
    for (TResponse typ : {TResponse::Peak, TResponse::Dip}) {
        for (const Resonator& r : Resonators(typ)) {
            const Sweep s = Measure(r, 801, 6, 0);
            const Extended ratio = PickRatio(r);
            const int n = static_cast<int>(s.f.size());
            Extended compQ = 0;

            // The simple methods interpolate the side frequencies linearly:
            // with some 130 points per bandwidth that costs well under 0.1 %.
            const Tol simple{0.02L, 1e-3L, 1e-4L, 2e-3L, 1e-3L};
            for (bool centre : {false, true}) {
                TReson res = Start(typ);
                ASSERT_EQ(SimpleFit(s.f, s.v, n, res, centre, ratio, compQ), ResonOk) << Name(r);
                ExpectRecovered(res, r, simple, Name(r) + (centre ? " simple 2" : " simple 1"));
            }
            // The 3-point fit is exact on exact data; the least squares stop
            // at their convergence thresholds.
            const Tol exact{1e-4L, 1e-6L, 1e-7L, 1e-6L, 1e-6L};
            const Tol iterated{1e-4L, 1e-5L, 1e-5L, 1e-5L, 1e-5L};
            TReson l3 = Start(typ);
            ASSERT_EQ(FitLorentz3(s.f, s.v, n, l3, ratio), ResonOk) << Name(r);
            ExpectRecovered(l3, r, exact, Name(r) + " 3-point");

            TReson adv = Start(typ);
            ASSERT_EQ(SimpleFit(s.f, s.v, n, adv, false, ratio, compQ), ResonOk);
            ASSERT_EQ(FitAdvanced(s.f, s.v, s.v, adv, ratio, n), ResonOk) << Name(r);
            ExpectRecovered(adv, r, iterated, Name(r) + " advanced");
        }
    }
}

TEST(ResonFits, AdvancedFitRecoversNoisyTransmission) {
    // Noise of 0.5 % of the response at resonance (of 1 for deep dips), the
    // picking done on a 7 % smoothed copy as the resonator window does.
    const Tol tol{0.03L, 0.03L, 0.02L, 0.05L, 0.05L};
    for (TResponse typ : {TResponse::Peak, TResponse::Dip}) {
        for (const Resonator& r : Resonators(typ)) {
            const Sweep s = Measure(r, 401, 6, 0.005L, 7);
            const int n = static_cast<int>(s.f.size());
            std::vector<Extended> smooth(s.v.size());
            MovingAverage(s.v, smooth, n, 7);
            const Extended ratio = PickRatio(r);
            TReson res = Start(typ);
            Extended compQ = 0;
            ASSERT_EQ(SimpleFit(s.f, smooth, n, res, false, ratio, compQ), ResonOk) << Name(r);
            ASSERT_EQ(FitAdvanced(s.f, s.v, smooth, res, ratio, n), ResonOk) << Name(r);
            ExpectRecovered(res, r, tol, Name(r) + " noisy advanced");
        }
    }
}

TEST(ResonFits, ReflectionFitRecoversTheResonator) {
    std::vector<Resonator> rs;
    for (Extended q : Qs)
        for (Extended b : Betas)
            rs.push_back({TResponse::Refl, Fo, q, b});
    rs.push_back({TResponse::Refl, Fo, 5000, 2.5L, true});
    rs.push_back({TResponse::Refl, Fo, 300, 0.4L, true});
    for (const Resonator& r : rs) {
        for (Extended sigma : {0.0L, 0.003L}) {
            const Sweep s = Measure(r, 401, 8, sigma, 3);
            TReson res = Start(TResponse::Refl);
            ASSERT_EQ(FitReflResonance(s.f, s.g, 401, res), ResonOk) << Name(r);
            const Tol tol = sigma == 0 ? Tol{1e-6L, 1e-6L, 1e-6L, 1e-6L, 1e-6L}
                                       : Tol{0.02L, 0.02L, 0.03L, 0.02L, 0.02L};
            ExpectRecovered(res, r, tol, Name(r) + (sigma == 0 ? "" : " noisy"));
        }
    }
}

TEST(ResonFits, ReflectionCircleMayBeTurnedAndShrunk) {
    // An uncorrected reference plane turns the circle; loss in front of the
    // resonator shrinks it. The normalisation takes out both.
    const Resonator r{TResponse::Refl, Fo, 2000, 1.8L};
    Sweep s = Measure(r, 301, 8, 0);
    const cplx turn = std::polar<Extended>(0.8L, 1.1L);
    for (complex& g : s.g) {
        const cplx z = cplx(g.re, g.im) * turn;
        g = {z.real(), z.imag()};
    }
    TReson res = Start(TResponse::Refl);
    ASSERT_EQ(FitReflResonance(s.f, s.g, 301, res), ResonOk);
    EXPECT_TRUE(NearRel(res.Qo, r.Qo(), 1e-6L));
    EXPECT_TRUE(NearRel(res.Cpl, 1.8L, 1e-6L));
    EXPECT_TRUE(NearAbs(res.Fo, Fo, 1e-3L));
}

TEST(ResonModel, DeriveSidePointsAndModels) {
    // -6.02 dB at resonance: half the amplitude, a coupling of 1 and Qo = 2 Ql.
    for (TResponse typ : {TResponse::Peak, TResponse::Dip}) {
        TReson r = Start(typ);
        r.Ql = 500;
        r.Tr = 0.25L;
        r.Derive();
        EXPECT_TRUE(NearRel(r.Cpl, 1, 1e-15L));
        EXPECT_TRUE(NearRel(r.Qo, 1000, 1e-15L));
    }
    TReson peak = Start(TResponse::Peak);
    peak.Fo = 2e9L;
    peak.Ql = 250;
    peak.Tr = 0.5L;
    Extended x1 = 0, x2 = 0;
    ASSERT_TRUE(peak.SidePoints(10 * std::log10(2.0L), x1, x2));
    EXPECT_TRUE(NearRel(x2 - x1, 1 / 250.0L, 1e-12L));
    EXPECT_TRUE(NearRel(x1 * x2, 1, 1e-15L)); // geometric symmetry about Fo
    EXPECT_TRUE(NearRel(peak.Model(x2 * peak.Fo), 0.25L, 1e-12L));
    EXPECT_TRUE(NearRel(peak.Model(peak.Fo), 0.5L, 1e-15L));
    EXPECT_FALSE(peak.SidePoints(1e6L, x1, x2)) << "a level beyond any number";

    TReson dip = Start(TResponse::Dip);
    dip.Fo = 1e8L;
    dip.Ql = 40;
    dip.Tr = 0.1L;
    ASSERT_TRUE(dip.SidePoints(-6, x1, x2)) << "the sign of the level does not matter";
    const Extended p = 0.1L * std::pow(10.0L, 0.6L);
    EXPECT_TRUE(NearRel(dip.Model(x1 * dip.Fo), p, 1e-12L));
    EXPECT_TRUE(NearRel(dip.Model(x2 * dip.Fo), p, 1e-12L));
    EXPECT_FALSE(dip.SidePoints(10, x1, x2)) << "0.1 x 10 reaches 0 dB";

    // The reflection model against the parallel circuit of the tests.
    const Resonator circuit{TResponse::Refl, 3e9L, 800, 2.2L};
    TReson refl = Start(TResponse::Refl);
    refl.Fo = circuit.fo;
    refl.Qo = circuit.Qo();
    refl.Cpl = circuit.beta;
    for (Extended f : {2.99e9L, 3e9L, 3.001e9L, 5e9L}) {
        const cplx want = circuit.Gamma(f);
        EXPECT_TRUE(NearC(refl.ReflModel(f), {want.real(), want.imag()}, 1e-15L)) << double(f);
    }
    EXPECT_TRUE(refl.SidePoints(3, x1, x2));
    EXPECT_EQ(x1, 1);
    EXPECT_EQ(x2, 1);
}

TEST(ResonFits, ThreePointsOfALorentzCurve) {
    // Exactly three points: the extreme and one either side below half power.
    const Resonator r{TResponse::Peak, 5e8L, 3000, 0.7L};
    const std::vector<Extended> f{r.fo - 2 * r.HalfBandwidth(), r.fo + 0.1L * r.HalfBandwidth(),
                                  r.fo + 1.5L * r.HalfBandwidth()};
    std::vector<Extended> v;
    for (Extended x : f)
        v.push_back(r.Ratio(x));
    TReson res = Start(TResponse::Peak);
    ASSERT_EQ(FitLorentz3(f, v, 3, res, 2), ResonOk);
    EXPECT_TRUE(NearRel(res.Fo, r.fo, 1e-12L));
    EXPECT_TRUE(NearRel(res.Ql, r.Ql(), 1e-9L));
    EXPECT_TRUE(NearRel(res.Tr, r.Tr(), 1e-9L));
}

TEST(ResonFits, FailureCodes) {
    const Resonator peak{TResponse::Peak, Fo, 1000, 0.5L};
    const Sweep good = Measure(peak, 201, 6, 0);
    const int n = 201;
    // The peak at the last point: the sweep stops at the resonance.
    std::vector<Extended> atEnd(good.v.begin(), good.v.begin() + 101);
    // The upper side stops short of half power.
    const std::vector<Extended> shortF(good.f.begin(), good.f.begin() + 110);
    const std::vector<Extended> shortV(good.v.begin(), good.v.begin() + 110);
    // A dip whose minimum lies above 0 dB: 10 far away, 1.2 at resonance.
    std::vector<Extended> above;
    for (Extended f : good.f)
        above.push_back(10 - 8.8L / (1 + std::pow(1000 * (f / Fo - Fo / f), 2)));
    const Extended nan = std::nan("");

    struct Case {
        const char* what;
        TResponse typ;
        const std::vector<Extended>& f;
        const std::vector<Extended>& v;
        int n;
        Extended ratio;
        int32_t code;
    };
    const std::vector<Case> cases{
        {"two points", TResponse::Peak, good.f, good.v, 2, 2, ResonFewMeasured},
        {"ratio below 1", TResponse::Peak, good.f, good.v, n, 0.5L, ResonBadRatio},
        {"ratio not a number", TResponse::Peak, good.f, good.v, n, nan, ResonBadRatio},
        {"huge level", TResponse::Peak, good.f, good.v, n, ResonLevelRatio(1e6L),
         ResonLevelNotFound},
        {"peak at the last point", TResponse::Peak, good.f, atEnd, 101, 2, ResonNotDetected},
        {"upper side never reaches the level", TResponse::Peak, shortF, shortV, 110, 2,
         ResonLevelNotFound},
        {"dip above 0 dB", TResponse::Dip, good.f, above, n, 2, ResonInvalid},
    };
    for (const Case& c : cases) {
        TReson res = Start(c.typ);
        res.Valid = true;
        Extended compQ = 0;
        EXPECT_EQ(SimpleFit(c.f, c.v, c.n, res, true, c.ratio, compQ), c.code) << c.what;
        EXPECT_FALSE(res.Valid) << c.what;
        if (c.code == ResonInvalid)
            continue; // the other methods need no real level crossing
        res.Valid = true;
        EXPECT_EQ(FitLorentz3(c.f, c.v, c.n, res, c.ratio), c.code) << c.what;
        EXPECT_FALSE(res.Valid) << c.what;
        TReson start = Start(c.typ);
        start.Fo = Fo;
        start.Ql = 1000;
        start.Tr = 0.25L;
        EXPECT_EQ(FitAdvanced(c.f, c.v, c.v, start, c.ratio, c.n), c.code) << c.what;
    }
    EXPECT_EQ(ResonErrorText(ResonInvalid), "Invalid resonance response (e.g. above 0 dB)");
    EXPECT_EQ(ResonErrorText(11), "");
}

TEST(ResonFits, UnsoundDataAndEstimatesFail) {
    const Resonator peak{TResponse::Peak, Fo, 1000, 0.5L};
    const Sweep s = Measure(peak, 201, 6, 0);
    // Three points that no Lorentz curve passes through.
    const std::vector<Extended> f{1e9L, 1.001e9L, 1.002e9L};
    const std::vector<Extended> lopsided{0.49L, 1, 0.01L};
    TReson res = Start(TResponse::Peak);
    EXPECT_EQ(FitLorentz3(f, lopsided, 3, res, 2), ResonLorentzFail);

    // Advanced: a start without a usable Q, and data that are not numbers.
    TReson start = Start(TResponse::Peak);
    start.Fo = Fo;
    start.Tr = 0.25L;
    start.Ql = 0;
    EXPECT_EQ(FitAdvanced(s.f, s.v, s.v, start, 2, 201), ResonIterationFail);
    std::vector<Extended> broken = s.v;
    broken[100] = std::nan("");
    start.Ql = 1000;
    EXPECT_EQ(FitAdvanced(s.f, broken, s.v, start, 2, 201), ResonIterationFail);
    EXPECT_FALSE(start.Valid);
}

TEST(ResonFits, ReflectionFailureCodes) {
    const Resonator r{TResponse::Refl, Fo, 1000, 2};
    const Sweep s = Measure(r, 201, 8, 0);
    // The minimum at the first point.
    const std::vector<Extended> upperF(s.f.begin() + 100, s.f.end());
    const std::vector<complex> upperG(s.g.begin() + 100, s.g.end());
    // Only the middle of the resonance: no point reaches the quarter turn.
    const std::vector<Extended> midF(s.f.begin() + 95, s.f.begin() + 106);
    const std::vector<complex> midG(s.g.begin() + 95, s.g.begin() + 106);
    // Points on a straight line have no circle.
    std::vector<complex> line;
    for (int i = 0; i < 201; ++i)
        line.push_back({i / 200.0L - 0.5L, 0.1L});
    struct Case {
        const char* what;
        const std::vector<Extended>& f;
        const std::vector<complex>& g;
        int n;
        int32_t code;
    };
    const std::vector<Case> cases{
        {"two points", s.f, s.g, 2, ResonFewMeasured},
        {"minimum at the first point", upperF, upperG, static_cast<int>(upperF.size()),
         ResonNotDetected},
        {"span too small", midF, midG, static_cast<int>(midF.size()), ResonSpanSmall},
        {"collinear points", s.f, line, 201, ResonNoCircle},
    };
    for (const Case& c : cases) {
        TReson res = Start(TResponse::Refl);
        res.Valid = true;
        EXPECT_EQ(FitReflResonance(c.f, c.g, c.n, res), c.code) << c.what;
        EXPECT_FALSE(res.Valid) << c.what;
    }
}

} // namespace
