/*
 * Checks the simulation model TModel against circuit and line formulas worked out here in long
 * double: a constant reflection, a resonator compared with parallel and series RLC circuits, a
 * filter read through the global FilterObj, and two cascaded lines read through the global
 * CableObj. The noise tests fix the random seed and compare the statistics of many draws with the
 * levels that were set. The setup tests feed keys through ProcessKey, write the section with
 * WriteStp and read it back, and check the defaults. Tests that swap a global pointer (FilterObj,
 * CableObj, ModelObj) put the saved pointer back at the end.
 */
#include "sim/Model.h"

#include "core/Cable1.h"
#include "core/NewRut.h"
#include "sim/Filtre.h"
#include "sim/TdrSim.h"
#include "support/Near.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using C = std::complex<long double>;
// Pi to long-double precision, so the reference formulas can meet tolerances as tight as 1e-18.
constexpr long double Pi = 3.141592653589793238462643383279502884L;

// Converts the reference value to the program's complex type, real part then imaginary, so NearC
// compares like with like.
complex Cx(C z) {
    return {z.real(), z.imag()};
}

// A model without noise.
TModel Quiet(uint8_t typ) {
    // Both noise levels are set to zero, so SimReflection and SimTransmission return the noiseless
    // values. Every other field keeps the TModel default, which the resonance test relies on (F0
    // 900 MHz, K 0.5, Q0 123).
    TModel m;
    m.Typ = typ;
    m.Runcert = 0;
    m.TrUncert = 0;
    return m;
}

// One simulated reflection with an averaging count of 1. The power figure is thrown away.
complex Refl(TModel& m, long double f) {
    complex s;
    long double p;
    m.SimReflection(f, 1, s, p);
    return s;
}

TEST(ModelConst, ReflectionAndTransmission) {
    struct Case {
        long double mag, argDeg;
    };
    // The cases include a zero magnitude and a negative angle. Each is checked at three
    // frequencies, because a constant model must give the same value at each one.
    for (const Case c : {Case{1, 0}, Case{0.5L, 0}, Case{0.3L, 90}, Case{0.8L, -135}, Case{0, 0}}) {
        TModel m = Quiet(ModelConst);
        m.RconstMag = c.mag;
        m.RconstArg = c.argDeg;
        for (long double f : {1e6L, 9e8L, 3e9L}) {
            EXPECT_TRUE(NearC(Refl(m, f), Cx(std::polar(c.mag, c.argDeg * Pi / 180)), 1e-18L));
            // The magnitude is the power ratio itself, not its square.
            EXPECT_EQ(m.SimTransmission(f, 1), c.mag);
        }
    }
}

// A parallel RLC across a matched source: R = K Z0, Q0 = w0 R C.
C ParallelRlcReflection(long double f, long double f0, long double k, long double q0) {
    // With C = Q0 / (w0 R) and L = 1 / (w0^2 C), the circuit resonates at w0. y is the admittance
    // normalised to 50 Ohm, and reflection = (1 - y) / (1 + y). At f0 the reactances cancel,
    // leaving y = 1 / K. For example, K 0.5 gives y 2 and reflection -1/3, and K 1 gives 0.
    const long double z0 = 50, r = k * z0, w0 = 2 * Pi * f0;
    const long double cap = q0 / (w0 * r), ind = 1 / (w0 * w0 * cap);
    const C jw(0, 2 * Pi * f);
    const C y = z0 * (1 / r + jw * cap + 1.0L / (jw * ind));
    return (1.0L - y) / (1.0L + y);
}

// Transmission through a resonator in series between a matched source and
// a matched load, R = 2 K Z0: a parallel circuit gives a dip, a series
// circuit a peak.
long double SeriesElementGain(long double f, long double f0, long double k, long double q0,
                              bool parallel) {
    // The gain is |2 Z0 / (2 Z0 + z)|^2. At resonance either circuit reduces to z = R. With K 0.5,
    // R = 50, so the gain is (100 / 150)^2 = 1 / 2.25, as the resonance test expects.
    const long double z0 = 50, r = 2 * k * z0, w0 = 2 * Pi * f0;
    const C jw(0, 2 * Pi * f);
    C z;
    if (parallel) {
        const long double cap = q0 / (w0 * r), ind = 1 / (w0 * w0 * cap);
        z = 1.0L / (1 / r + jw * cap + 1.0L / (jw * ind));
    } else {
        const long double ind = q0 * r / w0, cap = 1 / (w0 * w0 * ind);
        z = r + jw * ind + 1.0L / (jw * cap);
    }
    return std::norm(2 * z0 / (2 * z0 + z));
}

TEST(ModelResonator, MatchesTheResonantCircuits) {
    struct Case {
        long double f0, k, q0;
    };
    // The cases cover weak (0.1), critical (1) and over (3) coupling, with Q0 up to 5000. The
    // ratios 0.999 and 1.0007 sit where the response changes fastest.
    const Case cases[] = {{9e8L, 0.5L, 123}, {9e8L, 1, 123}, {1.5e8L, 3, 40}, {2.4e9L, 0.1L, 5000}};
    for (const auto& c : cases)
        for (long double rel : {0.5L, 0.99L, 0.999L, 1.0L, 1.0007L, 1.02L, 3.0L}) {
            TModel m = Quiet(ModelResonator);
            m.Freson = c.f0;
            m.Coupling = c.k;
            m.Quality = c.q0;
            const long double f = c.f0 * rel;
            EXPECT_TRUE(NearC(Refl(m, f), Cx(ParallelRlcReflection(f, c.f0, c.k, c.q0)), 1e-12L))
                << "K " << static_cast<double>(c.k) << " f/F0 " << static_cast<double>(rel);
            // DipS21 true is compared with the parallel circuit, which gives a dip, and false with
            // the series circuit, which gives a peak. Invert must turn each gain t into 1 - t.
            for (bool dip : {true, false}) {
                m.DipS21 = dip;
                const long double t = SeriesElementGain(f, c.f0, c.k, c.q0, dip);
                m.Invert = false;
                EXPECT_TRUE(NearAbs(m.SimTransmission(f, 1), t, 1e-12L)) << "dip " << dip;
                m.Invert = true;
                EXPECT_TRUE(NearAbs(m.SimTransmission(f, 1), 1 - t, 1e-12L)) << "dip " << dip;
            }
        }
}

TEST(ModelResonator, ValuesAtResonanceAndFarAway) {
    TModel m = Quiet(ModelResonator); // K 0.5, Q0 123, F0 900 MHz
    EXPECT_TRUE(NearC(Refl(m, 9e8L), {-1.0L / 3, 0}, 1e-18L));
    EXPECT_TRUE(NearAbs(m.SimTransmission(9e8L, 1), 1 / 2.25L, 1e-18L));
    m.DipS21 = false;
    EXPECT_TRUE(NearAbs(m.SimTransmission(9e8L, 1), 1 / 2.25L, 1e-18L));
    m.Invert = true;
    EXPECT_TRUE(NearAbs(m.SimTransmission(9e8L, 1), 1 - 1 / 2.25L, 1e-18L));
    m.Invert = false;
    // At ten times F0, the series circuit's reactance blocks the signal. The parallel circuit,
    // which is nearly a short there, lets almost all of it through.
    EXPECT_LT(m.SimTransmission(9e9L, 1), 1e-4L);
    m.DipS21 = true;
    EXPECT_GT(m.SimTransmission(9e9L, 1), 0.9999L);
    m.Coupling = 1; // critical coupling
    EXPECT_TRUE(NearC(Refl(m, 9e8L), {0, 0}, 1e-18L));
    // At 0 Hz the formulas would divide by zero; the model stays finite and
    // tends to the short of the parallel circuit.
    const complex dc = Refl(m, 0);
    EXPECT_TRUE(NearC(dc, {-1, 0}, 1e-6L));
    EXPECT_TRUE(std::isfinite(m.SimTransmission(0, 1)));
}

// A band-pass filter centred at 1 GHz and 100 MHz wide. The model must return exactly what the
// filter's ProtoSparam gives at the mapped frequency: the zero tolerance and EXPECT_EQ allow no
// other computation.
TEST(ModelFilter, TakesFilterObjAtItsMappedFrequency) {
    TFilter filter;
    filter.Fresp = RespBandPass;
    filter.Fcent = 1e9L;
    filter.Bw = 1e8L;
    filter.CalcProto(1, 4, 1, 0.5L);
    ASSERT_TRUE(filter.CalcFilter());
    TFilter* saved = FilterObj;
    FilterObj = &filter;
    TModel m = Quiet(ModelFilter);
    for (long double f : {9e8L, 9.5e8L, 1e9L, 1.04e9L, 1.2e9L}) {
        complex s11, s21;
        filter.ProtoSparam(filter.GetFproto(f), s11, s21);
        EXPECT_TRUE(NearC(Refl(m, f), s11, 0));
        EXPECT_EQ(m.SimTransmission(f, 1), ComplexAbs2(s21));
    }
    // At the band edges the filter loses its ripple (designed with the
    // tables' 17.37 for 40 / ln 10).
    const long double f1 = 9.5e8L, f2 = 1.05e9L;
    // 40 / ln 10 is about 17.372, so the expected edge loss is 0.5 dB scaled by 17.372 / 17.37,
    // slightly above 0.5 dB.
    const long double ripple = 0.5L * (40 / std::log(10.0L)) / 17.37L;
    EXPECT_TRUE(NearAbs(-10 * std::log10(m.SimTransmission(f1, 1)), ripple, 1e-9L));
    EXPECT_TRUE(NearAbs(-10 * std::log10(m.SimTransmission(f2, 1)), ripple, 1e-9L));
    FilterObj = saved;
}

// Input impedance of a line of length l ending in zl (textbook form with
// the propagation constant gamma = alpha + j beta).
C LineInput(C zl, long double z0, C gamma, long double l) {
    // Z_in = Z0 (ZL + Z0 tanh(gamma l)) / (Z0 + ZL tanh(gamma l)). With no loss this reduces to
    // the familiar tan form.
    const C t = std::tanh(gamma * l);
    return z0 * (zl + z0 * t) / (z0 + zl * t);
}

TEST(ModelLines, MatchesTheTransmissionLineFormulas) {
    TCable* saved = CableObj;
    TCable cable;
    // A 75 Ohm line with velocity factor V. The attenuation is Kc sqrt(f) + Kd f, as the reference
    // gamma below builds it.
    cable.Data.Z = 75;
    cable.Data.V = 0.66L;
    cable.Data.Kc = 2e-6L;
    cable.Data.Kd = 3e-11L;
    CableObj = &cable;

    TModel m = Quiet(ModelLines);
    m.Length1 = 3.2L;
    m.Length2 = 0.7L;
    m.Rload = 33;
    m.L1ser = 12e-9L;
    m.C1ser = 40e-12L;
    m.L1par = 30e-9L;
    m.C1par = 2e-12L;
    m.L2ser = 5e-9L;
    m.C2ser = 100e-12L;
    m.L2par = 80e-9L;
    m.C2par = 1.5e-12L;
    for (long double f : {3e7L, 1.1e8L, 4.4e8L, 9e8L, 2.3e9L}) {
        const long double w = 2 * Pi * f;
        const C j(0, 1);
        // Load in parallel with L4 + C4, reached through L3 + C3.
        const C shunt1 = j * (w * m.L1par - 1 / (w * m.C1par));
        const C zl =
            1.0L / (1.0L / m.Rload + 1.0L / shunt1) + j * (w * m.L1ser - 1 / (w * m.C1ser));
        const C gamma(cable.Data.Kc * std::sqrt(f) + cable.Data.Kd * f,
                      w / (299792458.0L * cable.Data.V));
        const C z1 = LineInput(zl, 75, gamma, m.Length1);
        const C shunt2 = j * (w * m.L2par - 1 / (w * m.C2par));
        const C zj = 1.0L / (1.0L / z1 + 1.0L / shunt2) + j * (w * m.L2ser - 1 / (w * m.C2ser));
        const C zin = LineInput(zj, 75, gamma, m.Length2);
        // The reflection is taken against the analyzer's 50 Ohm, not against the line's 75 Ohm.
        const C want = (zin - 50.0L) / (zin + 50.0L);
        EXPECT_TRUE(NearC(Refl(m, f), Cx(want), 1e-12L)) << "f " << static_cast<double>(f);
    }

    // Nothing between the analyzer and a matched load.
    cable.Data = CableDefaults;
    TModel flat = Quiet(ModelLines);
    flat.Length1 = flat.Length2 = 0;
    flat.Rload = 50;
    flat.L1ser = flat.L1par = flat.L2ser = flat.L2par = 0;
    // Series capacitors of 1e3 F have next to no reactance. Shunt capacitors of 1e-30 F have a
    // vast one. With zero inductances and no line, the 50 Ohm load is all the analyzer sees.
    flat.C1ser = flat.C2ser = 1e3L;
    flat.C1par = flat.C2par = 1e-30L;
    EXPECT_TRUE(NearC(Refl(flat, 5e8L), {0, 0}, 1e-9L));
    CableObj = saved;
}

// The lines model's transmission depends on neither Rload nor Length1: it gives 0.75 at 62.5 MHz,
// 0.25 at 187.5 MHz and 0.5 at 250 MHz.
TEST(ModelLines, TransmissionIsAFixedRipple) {
    TModel m = Quiet(ModelLines);
    EXPECT_TRUE(NearAbs(m.SimTransmission(62.5e6L, 1), 0.75L, 1e-15L));
    EXPECT_TRUE(NearAbs(m.SimTransmission(187.5e6L, 1), 0.25L, 1e-15L));
    m.Rload = 5;
    m.Length1 = 17;
    EXPECT_TRUE(NearAbs(m.SimTransmission(62.5e6L, 1), 0.75L, 1e-15L));
    EXPECT_TRUE(NearAbs(m.SimTransmission(250e6L, 1), 0.5L, 1e-15L));
}

struct TStats {
    long double mean = 0, var = 0;
};
// Returns the mean and the sample variance, which divides by n - 1. The input needs at least two
// values.
TStats Stats(const std::vector<long double>& v) {
    TStats s;
    for (long double x : v)
        s.mean += x;
    s.mean /= v.size();
    for (long double x : v)
        s.var += (x - s.mean) * (x - s.mean);
    s.var /= v.size() - 1;
    return s;
}

TEST(ModelNoise, GaussNoiseHasItsThreeSigmaAmplitude) {
    // A fixed seed makes each run draw the same numbers.
    RandSeed(11);
    const int count = 200000;
    std::vector<long double> v(count);
    int within1 = 0, within3 = 0;
    for (auto& x : v) {
        // The argument is the three-sigma amplitude, so 0.6 gives sigma 0.2. About 68.27 % of
        // draws fall within one sigma and 99.73 % within three.
        x = GaussNoise(0.6L); // sigma 0.2
        within1 += std::fabs(x) <= 0.2L;
        within3 += std::fabs(x) <= 0.6L;
    }
    const TStats s = Stats(v);
    // Over 200000 draws the standard error of the mean is about 0.00045, so 0.003 is a wide bound.
    EXPECT_TRUE(NearAbs(s.mean, 0, 0.003L));
    EXPECT_TRUE(NearRel(std::sqrt(s.var), 0.2L, 0.01L));
    EXPECT_TRUE(NearAbs(within1 / static_cast<long double>(count), 0.6827L, 0.005L));
    EXPECT_TRUE(NearAbs(within3 / static_cast<long double>(count), 0.9973L, 0.001L));
}

TEST(ModelNoise, ReflectionNoiseShrinksWithTheRootOfTheAveraging) {
    RandSeed(12);
    const int count = 100000;
    // n is the averaging count. Averaging 16 should shrink the noise fourfold.
    for (int n : {1, 16}) {
        TModel m = Quiet(ModelConst);
        m.RconstMag = 0.5L;
        m.RconstArg = 30;
        m.Runcert = 0.05L;
        // The noiseless value, which each draw's deviation is measured against.
        const complex clean = m.Reflection(1e9L);
        std::vector<long double> re(count), im(count), pw(count);
        long double power = 0;
        for (int i = 0; i < count; ++i) {
            complex s;
            m.SimReflection(1e9L, n, s, pw[i]);
            re[i] = s.re - clean.re;
            im[i] = s.im - clean.im;
            power += re[i] * re[i] + im[i] * im[i];
        }
        // The radius has sigma Runcert / (3 sqrt n); the angle is uniform,
        // so each part carries half the power and none is favoured.
        const long double sigma = 0.05L / (3 * std::sqrt(static_cast<long double>(n)));
        EXPECT_TRUE(NearRel(power / count, sigma * sigma, 0.02L)) << "n " << n;
        EXPECT_TRUE(NearRel(Stats(re).var, sigma * sigma / 2, 0.03L)) << "n " << n;
        EXPECT_TRUE(NearRel(Stats(im).var, sigma * sigma / 2, 0.03L)) << "n " << n;
        // Each mean must lie within four standard errors of zero.
        EXPECT_TRUE(NearAbs(Stats(re).mean, 0, 4 * sigma / std::sqrt(count * 1.0L)));
        EXPECT_TRUE(NearAbs(Stats(im).mean, 0, 4 * sigma / std::sqrt(count * 1.0L)));
        // The incident-power figure: 0.123456 with a 3-sigma spread of 0.01.
        const TStats p = Stats(pw);
        // The same bounds hold for n 1 and n 16, so the power figure's spread does not shrink with
        // averaging.
        EXPECT_TRUE(NearAbs(p.mean, 0.123456L, 1e-4L));
        EXPECT_TRUE(NearRel(std::sqrt(p.var), 0.01L / 3, 0.02L));
    }
}

TEST(ModelNoise, TransmissionNoiseHasTheAskedMeanPower) {
    RandSeed(13);
    const int count = 100000;
    for (int n : {1, 4}) {
        TModel m = Quiet(ModelConst);
        m.TrUncert = 0.05L;
        // Over a zero signal the reading is the noise power itself.
        m.RconstMag = 0;
        std::vector<long double> t(count);
        for (auto& x : t)
            x = m.SimTransmission(1e9L, n);
        // The expected mean is 0.05 for n 1 and 0.0125 for n 4.
        EXPECT_TRUE(NearRel(Stats(t).mean, 0.05L / n, 0.02L)) << "n " << n;
        // Over a signal of 1 the amplitude noise has sigma sqrt(TrUncert/n).
        m.RconstMag = 1;
        std::vector<long double> a(count);
        for (auto& x : a)
            x = std::sqrt(m.SimTransmission(1e9L, n));
        // The expected sd is about 0.224 for n 1 and 0.112 for n 4. A draw below -1 is then about
        // 4.5 sigma or more out.
        const long double sd = std::sqrt(0.05L / n);
        // |1 + e| folds the rare draws below -1; they are far out in the tail.
        EXPECT_TRUE(NearRel(std::sqrt(Stats(a).var), sd, 0.02L)) << "n " << n;
        EXPECT_TRUE(NearAbs(Stats(a).mean, 1, 4 * sd / std::sqrt(count * 1.0L)));
    }
}

TEST(ModelNoise, NegativeLevelsActAsTheirSizeAndAreStoredPositive) {
    RandSeed(14);
    TModel m = Quiet(ModelConst);
    m.RconstMag = 0;
    // With a zero magnitude, any nonzero reflection can only come from the noise.
    m.Runcert = -0.3L;
    m.TrUncert = -0.2L;
    complex s;
    long double p;
    m.SimReflection(1e9L, 1, s, p);
    EXPECT_EQ(m.Runcert, 0.3L);
    EXPECT_GT(ComplexAbs(s), 0);
    EXPECT_GT(m.SimTransmission(1e9L, 1), 0);
    EXPECT_EQ(m.TrUncert, 0.2L);
}

TEST(ModelNoise, NoNoiseWhenTheLevelsAreZero) {
    TModel m = Quiet(ModelResonator);
    for (long double f : {8e8L, 9e8L, 1e9L}) {
        // The tolerance is zero: with no noise the simulated values must equal the clean ones
        // exactly.
        EXPECT_TRUE(NearC(Refl(m, f), m.Reflection(f), 0));
        EXPECT_EQ(m.SimTransmission(f, 1), m.Transmission(f));
    }
}

TEST(ModelSetup, KeysWithBadOrOutOfRangeValuesTakeTheirDefaults) {
    struct Case {
        const char* key;
        const char* value;
        long double TModel::*field;
        long double want;
    };
    // The cases show the rules. -1 and 200 are out of range and give the defaults 1 and 0. A comma
    // is read as the decimal point. Freson 0 and Quality 0 take their defaults. Length1 2e13 gives
    // 4, while Length2 0 is accepted. An empty Rload gives the default 55.
    const Case cases[] = {
        {"RconstMag", "0.25", &TModel::RconstMag, 0.25L},
        {"RconstMag", "-1", &TModel::RconstMag, 1},
        {"RconstArg", "200", &TModel::RconstArg, 0},
        {"RconstArg", "-179,5", &TModel::RconstArg, -179.5L},
        {"Freson", "0", &TModel::Freson, 9e8L},
        {"Freson", "1.2E9", &TModel::Freson, 1.2e9L},
        {"Coupling", "abc", &TModel::Coupling, 0.5L},
        {"Quality", "0", &TModel::Quality, 123},
        {"Length1", "2e13", &TModel::Length1, 4},
        {"Length2", "0", &TModel::Length2, 0},
        {"L2par", "3E-9", &TModel::L2par, 3e-9L},
        {"Runcert", "x", &TModel::Runcert, 0.05L},
        {"TrUncert", "0.001", &TModel::TrUncert, 0.001L},
        // Capacitances and the load: a bad value gives the default, a 0 is
        // refused and keeps what was there.
        {"C1ser", "-5", &TModel::C1ser, 1e-6L},
        {"C1par", "0", &TModel::C1par, 7},
        {"C2ser", "0.0", &TModel::C2ser, 7},
        {"C2par", "2E-12", &TModel::C2par, 2e-12L},
        {"Rload", "0", &TModel::Rload, 7},
        {"Rload", "", &TModel::Rload, 55},
    };
    for (const auto& c : cases) {
        TModel m;
        // Each case starts its field at 7 through a pointer to member, so a refused value shows as
        // 7 and a default shows as something else.
        m.*c.field = 7;
        m.ProcessKey(c.key, c.value);
        EXPECT_TRUE(NearRel(m.*c.field, c.want, 1e-15L)) << c.key << "=" << c.value;
    }
}

TEST(ModelSetup, TypeMethodAndDipKeys) {
    struct Case {
        const char* key;
        const char* value;
        int typ, how;
        bool dip;
    };
    // A type of 9, or one that is not a number, gives 3. HowTdr 5 gives 0. DipS21 F reads as false
    // and yes as true. The starting Typ of 1 and DipS21 of true are the defaults.
    const Case cases[] = {
        {"Typ", "0", 0, 0, true},     {"Typ", "2", 2, 0, true},
        {"Typ", "9", 3, 0, true},     {"Typ", "any", 3, 0, true},
        {"HowTdr", "2", 1, 2, true},  {"HowTdr", "5", 1, 0, true},
        {"DipS21", "F", 1, 0, false}, {"DipS21", "yes", 1, 0, true},
        {"typ", "0", 1, 0, true}, // keys compare case-sensitively
    };
    for (const auto& c : cases) {
        TModel m;
        // HowTdr starts at 1, so any other key must leave it at 1, and a refused HowTdr shows as
        // 0.
        m.HowTdr = 1;
        m.ProcessKey(c.key, c.value);
        EXPECT_EQ(m.Typ, c.typ) << c.key << "=" << c.value;
        EXPECT_EQ(m.HowTdr, c.key == std::string("HowTdr") ? c.how : 1) << c.key;
        EXPECT_EQ(m.DipS21, c.dip) << c.key << "=" << c.value;
    }
}

TEST(ModelSetup, SectionTextAndItsReadBack) {
    TModel m;
    m.Typ = ModelLines;
    m.RconstMag = 0.123456L;
    m.Freson = 1.23456e9L;
    m.DipS21 = false;
    m.C2par = 4.7e-13L;
    m.HowTdr = TdrWiltron;
    m.Invert = true;
    std::ostringstream os;
    m.WriteStp(os);
    // Each line ends in CR LF, with a blank line after the last key. Values are written rounded,
    // so 0.123456 becomes 0.123 and 1.23456e9 becomes 1.235E+9. TdrWiltron is written as 2, and
    // Invert is not written.
    EXPECT_EQ(os.str(), "[System simulation setup]\r\n"
                        "Typ=3\r\nRconstMag=0.123\r\nRconstArg=0\r\nFreson=1.235E+9\r\n"
                        "Coupling=0.5\r\nQuality=123\r\nDipS21=F\r\nLength1=4\r\nLength2=1\r\n"
                        "Rload=55\r\nL1ser=0\r\nC1ser=1E-6\r\nL1par=0\r\nC1par=1E-12\r\n"
                        "L2ser=0\r\nC2ser=1E-6\r\nL2par=0\r\nC2par=4.7E-13\r\n"
                        "Runcert=5E-2\r\nTrUncert=5E-2\r\nHowTdr=2\r\n\r\n");

    // Read back line by line: the values come back rounded to the text.
    TModel back;
    std::istringstream in(os.str());
    std::string line;
    // Skips the section header, then strips each line's trailing CR and splits it at the first
    // '='.
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            back.ProcessKey(line.substr(0, eq), line.substr(eq + 1));
    }
    EXPECT_EQ(back.Typ, ModelLines);
    EXPECT_TRUE(NearRel(back.RconstMag, 0.123L, 1e-15L));
    EXPECT_TRUE(NearRel(back.Freson, 1.235e9L, 1e-15L));
    EXPECT_FALSE(back.DipS21);
    EXPECT_TRUE(NearRel(back.C2par, 4.7e-13L, 1e-15L));
    EXPECT_EQ(back.HowTdr, TdrWiltron);
    EXPECT_FALSE(back.Invert) << "not saved";
}

TEST(ModelSetup, DefaultsAndIdentity) {
    TModel m;
    EXPECT_EQ(m.Name, "Mdl");
    EXPECT_EQ(m.SetupHdr, "[System simulation setup]");
    EXPECT_EQ(m.ConfigHdr, "[System simulation configuration]");
    EXPECT_EQ(m.FileName, "MDL.CFG");
    m.Typ = ModelConst;
    m.Runcert = 0.2L;
    m.Invert = true;
    // SetDefaults restores Typ and Runcert but leaves Invert as it was.
    m.SetDefaults();
    EXPECT_EQ(m.Typ, ModelResonator);
    EXPECT_EQ(m.Runcert, 0.05L);
    EXPECT_TRUE(m.Invert) << "not part of the default record";
}

TEST(ModelGlobals, FilterThenModelWithTheTimeDomainMethodInstalled) {
    TFilter* savedFilter = FilterObj;
    TModel* savedModel = ModelObj;
    FilterObj = nullptr;
    ModelObj = nullptr;
    // Starting from null pointers, CreateModelGlobals makes the filter and the model and installs
    // TdrModelMethod. That method must report the model's current HowTdr for each of the three
    // methods. FreeModelGlobals clears all three again.
    CreateModelGlobals();
    ASSERT_NE(FilterObj, nullptr);
    ASSERT_NE(ModelObj, nullptr);
    ASSERT_TRUE(TdrModelMethod);
    for (uint8_t how : {TdrWiltron, TdrMarconi, TdrVector}) {
        ModelObj->HowTdr = how;
        EXPECT_EQ(TdrModelMethod(), how);
    }
    FreeModelGlobals();
    EXPECT_EQ(FilterObj, nullptr);
    EXPECT_EQ(ModelObj, nullptr);
    EXPECT_FALSE(TdrModelMethod);
    FilterObj = savedFilter;
    ModelObj = savedModel;
}

} // namespace
