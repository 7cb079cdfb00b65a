// The simulated acquisition: the raw data a point frame would have brought,
// made up along the sweep, and a simulated sweep through the real per-point
// processing, whose corrected values must be the device-under-test model's.

#include "sim/SimAcq.h"

#include "calib/RflCal.h"
#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/NewRut.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "sim/Model.h"
#include "support/Near.h"
#include "support/PromptScript.h"

#include "SimSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using C = std::complex<long double>;
// Frequency table entries count 10 Hz steps, so one MHz is 100000 of them and 900 MHz is 90000000.
constexpr int32_t MHz = 100000;
constexpr long double Pi = std::numbers::pi_v<long double>;
constexpr long double Inf = std::numeric_limits<long double>::infinity();

// A simulated system sweeping `n` points with the given functions active.
struct SimRun : SimSystem {
    SimRun(int n, bool refl, bool sca, bool spe) {
        TKuf& k = K();
        k.N = static_cast<uint16_t>(n);
        k.Refl->Active = refl;
        k.Skalar->Active = sca;
        k.Spe->Active = spe;
        // A fixed seed makes the simulated noise repeat from run to run, so the statistical bounds
        // below give the same result every time.
        RandSeed(20261214);
    }
    // SimStart, then `steps` points; the index of the last one.
    int32_t Steps(int steps) {
        for (int i = 0; i < steps; ++i)
            K().SimStep();
        return K().GetSimPos();
    }
};

// Running sums for mean and sample standard deviation; Sd divides by n - 1 and needs at least two
// values.
struct Stats {
    long double sum = 0, sum2 = 0;
    int n = 0;
    void Add(long double x) {
        sum += x;
        sum2 += x * x;
        ++n;
    }
    long double Mean() const { return sum / n; }
    long double Sd() const { return std::sqrt((sum2 - sum * sum / n) / (n - 1)); }
};

// Error 87 (no function active) wins over 85 (empty frequency table), as the second case shows. A
// refused start leaves the sentinel values untouched. A successful one sets SimPos to -1, so the
// first step lands on point 0, zeroes the drift and the count, and clears Rbw only when the
// spectrum analyzer is active.
TEST(SimStart, RefusesWithoutAFunctionOrATable) {
    struct Case {
        const char* what;
        bool refl, sca, spe;
        int n;
        int32_t err;
    };
    const Case cases[] = {
        {"nothing active", false, false, false, 401, 87},
        {"nothing active, no table", false, false, false, 0, 87},
        {"no table", true, true, true, 0, 85},
        {"reflectometer", true, false, false, 401, 0},
        {"scalar analyzer, one point", false, true, false, 1, 0},
        {"spectrum analyzer", false, false, true, 401, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimRun r(c.n, c.refl, c.sca, c.spe);
        TKuf& k = r.K();
        // Sentinel values that show which fields SimStart touches.
        k.SimPos = 5;
        k.SimDrift = 9;
        k.MeasCount = 7;
        k.Spe->Rbw = 1;
        k.Err = 0;
        EXPECT_EQ(k.SimStart(), c.err == 0);
        EXPECT_EQ(k.Err, c.err);
        if (c.err != 0) {
            EXPECT_EQ(k.SimPos, 5);
            EXPECT_EQ(k.SimDrift, 9);
            EXPECT_EQ(k.MeasCount, 7);
            EXPECT_EQ(k.Spe->Rbw, 1);
            continue;
        }
        EXPECT_EQ(k.SimPos, -1);
        EXPECT_EQ(k.SimDrift, 0);
        EXPECT_EQ(k.MeasCount, 0);
        EXPECT_EQ(k.Spe->Rbw, c.spe ? 0 : 1);
    }
}

// With one point every step gives index 0. With 401 points the index runs 0..400 and the step
// after 400 gives 0 again.
TEST(SimStep, WrapsToTheFirstPointAfterTheLast) {
    {
        SimRun r(1, true, true, true);
        r.K().SimStart();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(r.Steps(1), 0);
    }
    SimRun r(401, false, true, false);
    r.K().SimStart();
    EXPECT_EQ(r.Steps(1), 0);
    EXPECT_EQ(r.Steps(399), 399);
    EXPECT_EQ(r.Steps(1), 400);
    EXPECT_EQ(r.Steps(1), 0);
    // A new run starts at the first point again.
    r.Steps(17);
    r.K().SimStart();
    EXPECT_EQ(r.Steps(1), 0);
}

// The temperature comes with the run's first point and then every 2048 steps, counted in points
// and not in sweeps: at 401 points, step 2049 falls in the sixth sweep. SimStart restarts the
// count.
TEST(SimStep, TemperatureAtTheRunsFirstPointAndEvery2048Points) {
    SimRun r(401, true, false, false);
    TKuf& k = r.K();
    k.SimStart();
    k.TempValid = false;
    r.Steps(1);
    ASSERT_TRUE(k.TempValid);
    EXPECT_TRUE(NearAbs(k.Temperature, -0.1L, 0.05L));
    // Steps 2 to 2048 bring no new temperature, whichever sweep they fall in.
    for (int step = 2; step <= 2048; ++step) {
        k.TempValid = false;
        r.Steps(1);
        ASSERT_FALSE(k.TempValid) << "step " << step;
    }
    r.Steps(1);
    EXPECT_TRUE(k.TempValid) << "step 2049";

    // Not at every sweep: a new run only.
    r.Steps(500);
    k.SimStart();
    k.TempValid = false;
    r.Steps(1);
    EXPECT_TRUE(k.TempValid);

    // Without the reflectometer there is no temperature.
    SimRun s(401, false, true, true);
    s.K().SimStart();
    s.K().TempValid = false;
    s.Steps(3000);
    EXPECT_FALSE(s.K().TempValid);
}

TEST(SimStep, RawReadingsFollowTheirRampsWithTheirNoise) {
    constexpr int N = 401;
    SimRun r(N, true, true, true);
    TKuf& k = r.K();
    k.SimStart();
    std::array<Stats, 4> first, last;
    Stats speFirst, speLast, scaFirst;
    bool anyZero = false;
    uint8_t statusBits = 0;
    for (int sweep = 0; sweep < 200; ++sweep) {
        for (int i = 0; i < N; ++i) {
            const int32_t p = r.Steps(1);
            ASSERT_EQ(p, i);
            for (int d = 1; d <= 4; ++d) {
                const long double v = k.SimVolts[static_cast<std::size_t>(d - 1)];
                // The count is the volts on the 2^31 / 10 V scale.
                ASSERT_EQ(k.Refl->RawAt(d, p), std::llround(v * 214748364.7L));
                if (p == 0)
                    first[static_cast<std::size_t>(d - 1)].Add(v);
                if (p == N - 1)
                    last[static_cast<std::size_t>(d - 1)].Add(v);
            }
            const int32_t sca = k.Skalar->Raw[static_cast<std::size_t>(p)];
            anyZero = anyZero || sca == 0;
            // The status bytes of all points are ORed together, so a single flagged detector
            // anywhere shows in the low four bits.
            statusBits |= k.Status[static_cast<std::size_t>(p)];
            const uint16_t spe = k.Spe->Readings[static_cast<std::size_t>(p)];
            if (p == 0) {
                speFirst.Add(spe);
                scaFirst.Add(sca);
            }
            if (p == N - 1) {
                speLast.Add(spe);
                // About 1 V at the last point.
                EXPECT_TRUE(NearRel(sca / 214748364.7L, 1, 0.25L));
            }
        }
    }
    for (int d = 1; d <= 4; ++d) {
        SCOPED_TRACE(d);
        const auto i = static_cast<std::size_t>(d - 1);
        EXPECT_TRUE(NearAbs(first[i].Mean(), d - 0.9L, 0.005L));
        EXPECT_TRUE(NearAbs(last[i].Mean(), d - 0.9L + (N - 1.0L) / N, 0.005L));
        // 3-sigma amplitude 0.05 V.
        EXPECT_TRUE(NearRel(first[i].Sd(), 0.05L / 3, 0.25L));
    }
    // Far below the 9 V limit: no detector is ever flagged.
    EXPECT_EQ(statusBits & 0x0F, 0);
    EXPECT_FALSE(anyZero);
    // The scalar reading starts at about 1/402^3 V: 3 or 4 counts.
    EXPECT_TRUE(NearAbs(scaFirst.Mean(), 214748364.7L / std::pow(402.0L, 3), 0.5L));
    // -30 dBm at the first point, about -60 dBm at the last; 3-sigma 2 dB.
    EXPECT_TRUE(NearAbs(speFirst.Mean(), 120 * 327.675L, 0.2L * 327.675L));
    // The level is -30 * (1 + p/N) dBm and the word is (dBm + 150) * 327.675: -30 dBm gives 120 *
    // 327.675, and the last point, about -59.93 dBm, gives about 29512.
    EXPECT_TRUE(
        NearAbs(speLast.Mean(), (150 - 30 * (1 + (N - 1.0L) / N)) * 327.675L, 0.2L * 327.675L));
    // A 3-sigma of 2 dB is a standard deviation of 2/3 dB, about 218 words.
    EXPECT_TRUE(NearRel(speFirst.Sd(), 2.0L / 3 * 327.675L, 0.25L));

    // The ramp is p/N: half-way at the last of two points.
    SimRun two(2, true, false, false);
    // With N = 2 the second step is point 1, where detector 1 reads 0.1 + 1/2 = 0.6 V.
    two.K().SimStart();
    Stats lastOfTwo;
    for (int sweep = 0; sweep < 500; ++sweep) {
        two.Steps(2);
        lastOfTwo.Add(two.K().SimVolts[0]);
    }
    EXPECT_TRUE(NearAbs(lastOfTwo.Mean(), 0.1L + 0.5L, 0.005L));
}

// Detectors 1 to 4 set bits 1, 2, 4 and 8 when above SimVoltLimit. For example, a 0.5 V limit at
// point 0 flags 1.1, 2.1 and 3.1 V but not 0.1 V, and a 3.6 V limit at the last point flags only
// the 4.1 V detector. Bit 0x10 is set only when all three scalar channels are past their HiStop.
TEST(SimStep, StatusFlagsTheDetectorsBeyondTheLimitAndTheScalarOverRange) {
    constexpr int N = 401;
    struct Case {
        const char* what;
        long double limit;
        int32_t point;
        std::array<long double, 3> hiStop;
        uint8_t status;
    };
    // Detector voltages: about 0.1, 1.1, 2.1, 3.1 V at the first point and
    // 1.1, 2.1, 3.1, 4.1 V at the last.
    const Case cases[] = {
        {"nothing beyond", 9, 0, {Inf, Inf, Inf}, 0},
        {"detectors 3 and 4", 1.5L, 0, {Inf, Inf, Inf}, 4 | 8},
        {"detectors 2 to 4", 0.5L, 0, {Inf, Inf, Inf}, 2 | 4 | 8},
        {"detector 4 at the last point", 3.6L, N - 1, {Inf, Inf, Inf}, 8},
        {"scalar over range", 9, 0, {0, 0, 0}, 0x10},
        {"scalar on its last channel, not over", 9, N - 1, {0, 0, Inf}, 0},
        {"both", 1.5L, 0, {0, 0, 0}, 4 | 8 | 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimRun r(N, true, true, false);
        TKuf& k = r.K();
        k.Refl->SimVoltLimit = c.limit;
        k.Skalar->Det->HiStop = c.hiStop;
        k.SimStart();
        ASSERT_EQ(r.Steps(c.point + 1), c.point);
        EXPECT_EQ(k.Status[static_cast<std::size_t>(c.point)], c.status);
    }
    // The status byte belongs to the point just made.
    SimRun r(N, true, false, false);
    r.K().Refl->SimVoltLimit = 0.5L;
    r.K().SimStart();
    r.Steps(2);
    EXPECT_EQ(r.K().Status[0], 2 | 4 | 8);
    EXPECT_EQ(r.K().Status[1], 2 | 4 | 8);
    EXPECT_EQ(r.K().Status[2], 0);
}

// The raw count comes from the first channel whose HiStop is not passed, scaled by that channel's
// gain; the detector channel has gain 1. The count is never below 1, which is why no zero reading
// appeared in the ramp test.
TEST(SimStep, ScalarTakesTheMostAmplifiedChannelNotSaturated) {
    struct Case {
        const char* what;
        std::array<long double, 3> hiStop;
        int channel; // 0..2
    };
    const Case cases[] = {
        {"first stage", {Inf, Inf, Inf}, 0},
        {"second stage", {0, Inf, Inf}, 1},
        {"detector itself", {0, 0, Inf}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimRun r(401, false, true, false);
        TKuf& k = r.K();
        TScaDet& det = *k.Skalar->Det;
        det.HiStop = c.hiStop;
        k.SimStart();
        for (int p = 0; p < 401; p += 50) {
            r.Steps(p == 0 ? 1 : 50);
            for (long double v : k.SimScaVolts)
                EXPECT_GE(v, 0);
            // Ampli holds the gains of the two amplified stages; the unamplified detector channel
            // counts at gain 1.
            const std::array<long double, 3> gain = {det.Ampli[0], det.Ampli[1], 1};
            const auto i = static_cast<std::size_t>(c.channel);
            const long double volts = k.SimScaVolts[i] * gain[i];
            EXPECT_EQ(k.Skalar->Raw[static_cast<std::size_t>(p)],
                      std::max<long long>(1, std::llround(volts * 214748364.7L)))
                << p;
        }
    }
    // A reading too small to count is stored as one count.
    SimRun r(2048, false, true, false);
    r.K().SimStart();
    r.Steps(1);
    EXPECT_EQ(r.K().Skalar->Raw[0], 1);
}

// Counts saturate symmetrically at ±2147483647, and 1 V is 214748364.7, which rounds to 214748365.
// Words are (dBm + 150) * 327.675 clamped to 0..65535: -30 gives 39321, 0 gives 49151.25 and so
// 49151, and 50 reaches 65535.
TEST(SimAcqConversions, VoltsAndLevelsToCounts) {
    struct VoltCase {
        long double v;
        int32_t count;
    };
    for (const VoltCase c : {VoltCase{10, 2147483647}, VoltCase{-10, -2147483647},
                             VoltCase{1e6L, 2147483647}, VoltCase{-1e6L, -2147483647},
                             VoltCase{1, 214748365}, VoltCase{-1, -214748365}, VoltCase{0, 0}})
        EXPECT_EQ(VoltsToCount(c.v), c.count) << static_cast<double>(c.v);

    struct LevelCase {
        long double dbm;
        uint16_t word;
    };
    for (const LevelCase c : {LevelCase{-30, 39321}, LevelCase{-150, 0}, LevelCase{-200, 0},
                              LevelCase{50, 65535}, LevelCase{60, 65535}, LevelCase{0, 49151}})
        EXPECT_EQ(DbmToWord(c.dbm), c.word) << static_cast<double>(c.dbm);
    // The analyzer's conversion takes a reading back to its level.
    for (long double dbm = -149; dbm < 50; dbm += 7.3L)
        EXPECT_TRUE(NearAbs(TSpe::ReadingToDbm(DbmToWord(dbm)), dbm, 0.5L / 327.675L));
}

TEST(SimAcqConversions, ZeroingThePowerMeter) {
    SimSystem s;
    s.K().Skalar->Zeroed = false;
    s.K().SimZeroPwm();
    EXPECT_TRUE(s.K().Skalar->Zeroed);
}

// --- A simulated sweep through the per-point processing --------------------------

// The resonator of the model's defaults: F0 900 MHz, K 0.5, Q0 123.
C ResonatorS11(long double f) {
    // y is the detuning Q0 * (f/F0 - F0/f). At 900 MHz y = 0 and the reflection is (1 - 2)/(1 + 2)
    // = -1/3.
    const long double y = 123 * (f / 9e8L - 9e8L / f), k = 0.5L;
    return C{1 - 1 / k, -y / k} / C{1 + 1 / k, y / k};
}
long double ResonatorDip(long double f) {
    // The transmitted power ratio, 1/(1.5 * 1.5) = 0.444 (about -3.5 dB) at F0, tends to 1 far
    // from resonance.
    const long double y = 123 * (f / 9e8L - 9e8L / f), k = 0.5L;
    return (1 + y * y) / ((1 + k) * (1 + k) + y * y);
}

// Ratios of detectors 1..3 to detector 4 that a six-port with the synthetic
// q-points (2 at 0, 120, 240 degrees, 10 at 90 degrees) reads for gamma.
std::array<long double, 3> SyntheticRatios(C gamma) {
    // Each ratio is |gamma - q_k|^2 over |1 - gamma/q4|^2, with q_k of magnitude 2 for detectors 1
    // to 3 and q4 = 10j.
    const C q4 = std::polar(10.0L, Pi / 2);
    std::array<long double, 3> r{};
    for (int k = 0; k < 3; ++k)
        r[static_cast<std::size_t>(k)] =
            std::norm(gamma - std::polar(2.0L, k * 2 * Pi / 3)) / std::norm(1.0L - gamma / q4);
    return r;
}

// A noise-free model is swept with all three functions at 201 linear points from 800 to 1000 MHz,
// 1 MHz apart, so point 100 is 900 MHz. The display hook records every processed point, and the
// destructor clears the hooks so that no later test calls into a destroyed object.
struct Sweep : SimSystem {
    std::set<int32_t> shown;
    Sweep() {
        TKuf& k = K();
        ModelObj->Runcert = 0;
        ModelObj->TrUncert = 0;
        k.Refl->Active = k.Skalar->Active = k.Spe->Active = true;
        k.Refl->CalOK = true;
        // With all three functions active the mode becomes DevComb 7, which the tests assert.
        k.UpdateMode();
        TFreAttr& plan = k.Plan();
        plan.Fdistri = FdLinear;
        plan.Fstart = 800 * MHz;
        plan.Fstop = 1000 * MHz;
        plan.Nlin = 201;
        plan.Bincr = false;
        k.SetFrequencies(false);
        PointHooks.PointDisplay = [this](int32_t p) { shown.insert(p); };
    }
    ~Sweep() { PointHooks = {}; }
    // SimStart leaves the position at -1, so the loop processes points 0 to N-1 once and stops at
    // the last.
    void Run() {
        TKuf& k = K();
        StartRun();
        shown.clear();
        k.SimStart();
        ASSERT_EQ(k.Err, 0);
        do {
            k.SimStep();
            ProcessPoint(k.GetSimPos());
        } while (k.GetSimPos() != k.N - 1);
    }
    long double Hz(int p) { return FreToHz(K().Fr[static_cast<std::size_t>(p)]); }
};

TEST(SimSweep, ProcessingGivesTheModelsValues) {
    Sweep s;
    TKuf& k = s.K();
    ASSERT_EQ(k.DevComb, 7);
    ASSERT_EQ(k.N, 201);
    ASSERT_EQ(k.Fr[100], 900 * MHz);
    TRflCal& cal = *k.Refl->Cal;
    // The offset is added to every spectrum reading in dB.
    k.Spe->OfsetDB = 1.5L;

    // The recalibration as a master-calibration load leaves it: off.
    cal.SwitchRecal(false);
    s.Run();
    EXPECT_EQ(s.shown.size(), 201u);
    EXPECT_TRUE(NearC(MeasRfl[100], {-1.0L / 3, 0}, 1e-9L)) << "(K - 1)/(K + 1) at F0";
    for (int p = 0; p < k.N; ++p) {
        SCOPED_TRACE(p);
        const C want = ResonatorS11(s.Hz(p));
        ASSERT_TRUE(NearC(MeasRfl[p], {want.real(), want.imag()}, 1e-9L));
        // The same reflection read by the synthetic six-port at this sweep point.
        const auto r = SyntheticRatios(want);
        // The six-port ratios for the model's reflection are turned back into it through the
        // calibration at this point, which checks the synthetic calibration's inversion.
        complex fromCal{};
        long double t = 0;
        cal.RatiosToReflection(p, r[0], r[1], r[2], fromCal, t);
        ASSERT_TRUE(NearC(fromCal, {want.real(), want.imag()}, 1e-9L));
        // The resonator's power ratio reaches the detector unscaled.
        ASSERT_TRUE(NearRel(ScaAverage[p], ResonatorDip(s.Hz(p)), 1e-12L));
        // The spectrum line is the same power ratio in dB plus the 1.5 dB offset: about -2.02 dB
        // at F0.
        ASSERT_TRUE(NearAbs(MeasSpe[p], 10 * std::log10(ResonatorDip(s.Hz(p))) + 1.5L, 1e-9L));
    }

    // With the synthetic recalibration switched on.
    cal.SwitchRecal(true);
    ASSERT_TRUE(cal.Recal.IsOn);
    s.Run();
    for (int p = 0; p < k.N; p += 20) {
        const C g = ResonatorS11(s.Hz(p));
        const C want = (g - C{0.1L, 0.1L}) / (0.1L * g + 0.9L);
        EXPECT_TRUE(NearC(MeasRfl[p], {want.real(), want.imag()}, 1e-9L)) << p;
    }
}

TEST(SimSweep, OtherModelsReachTheScalarDetectorAtSevenTenths) {
    Sweep s;
    TKuf& k = s.K();
    ModelObj->Typ = ModelLines;
    k.Spe->OfsetDB = -2;
    s.Run();
    for (int p = 0; p < k.N; p += 10) {
        const long double t = (std::sin(2 * Pi * s.Hz(p) / 2.5e8L) + 2) / 4;
        EXPECT_TRUE(NearRel(ScaAverage[p], 0.7L * t, 1e-12L)) << p;
        EXPECT_TRUE(NearAbs(MeasSpe[p], 10 * std::log10(t) - 2, 1e-9L)) << p;
    }

    // A constant full reflection: a flat 0 dB spectrum line plus the offset.
    ModelObj->Typ = ModelConst;
    ModelObj->RconstMag = 1;
    ModelObj->RconstArg = 0;
    k.Refl->Cal->SwitchRecal(false);
    s.Run();
    for (int p = 0; p < k.N; p += 10) {
        EXPECT_TRUE(NearAbs(MeasSpe[p], -2, 1e-12L)) << p;
        EXPECT_TRUE(NearC(MeasRfl[p], {1, 0}, 1e-12L)) << p;
    }
}

// Reflection errors are averaged over 16 readings, scalar over 4 and spectrum over 1. Ten sweeps
// of 201 points give 2010 samples for each statistic.
TEST(SimSweep, NoiseShrinksWithEachModulesOwnAveraging) {
    Sweep s;
    TKuf& k = s.K();
    ModelObj->Runcert = 0.05L;
    ModelObj->TrUncert = 0.05L;
    k.Refl->Avrg = 16;
    k.Skalar->Avrg = 4;
    k.Spe->Avrg = 1;
    k.Refl->Cal->SwitchRecal(false);
    RandSeed(77);
    Stats rfl, sca, spe;
    for (int sweep = 0; sweep < 10; ++sweep) {
        s.Run();
        for (int p = 0; p < k.N; ++p) {
            const C g = ResonatorS11(s.Hz(p));
            rfl.Add(std::norm(C{MeasRfl[p].re, MeasRfl[p].im} - g));
            const long double a = std::sqrt(ResonatorDip(s.Hz(p)));
            sca.Add(std::sqrt(ScaAverage[p]) - a);
            spe.Add(std::sqrt(std::pow(10.0L, MeasSpe[p] / 10)) - a);
        }
    }
    // Reflection: a vector of 3-sigma length Runcert / sqrt(n).
    EXPECT_TRUE(NearRel(rfl.Mean(), 0.05L * 0.05L / 9 / 16, 0.15L));
    // Transmission: amplitude noise of mean power TrUncert / n.
    EXPECT_TRUE(NearRel(sca.Sd(), std::sqrt(0.05L / 4), 0.1L));
    // sqrt(0.05/4) is about 0.112 and sqrt(0.05) about 0.224 in amplitude.
    EXPECT_TRUE(NearRel(spe.Sd(), std::sqrt(0.05L / 1), 0.1L));
}

// --- The sweep loop ---------------------------------------------------------------

// The sweep loop's hooks as a display would see them.
struct LoopRig : Sweep {
    PromptScript prompts;
    std::vector<std::string> panel1, panel2, zeroButton;
    int sweeps = 0;
    std::function<void(int)> afterSweep;
    LoopRig() {
        CumulAver = MaxHold = OneShot = Persist = SaveAllSweeps = false;
        LastDevComb = 0;
        LastTrkType = -1;
        SweepHooks = {};
        SweepHooks.AnyTraceShown = [] { return true; };
        SweepHooks.StatusPanel1 = [this](const std::string& t) { panel1.push_back(t); };
        SweepHooks.ZeroButton = [this](const std::string& t) { zeroButton.push_back(t); };
        SweepHooks.SweepMarkers = [this](int32_t) {
            ++sweeps;
            if (afterSweep)
                afterSweep(sweeps);
        };
        MauxHooks.StatusText = [this](const std::string& t) { panel2.push_back(t); };
    }
    ~LoopRig() {
        SweepHooks = {};
        OneShot = false;
    }
    // Matches a prefix only, since rfind from position 0 can match only at the start.
    bool Panel1Showed(const std::string& prefix) const {
        for (const std::string& t : panel1)
            if (t.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
};

// RunStop starts the loop and, per the expectations below, returns once it has ended; the hook's
// RunStop at the third sweep ends it after three sweeps.
TEST(SimSweepLoop, RunMeasuresTheModelWithoutOverrange) {
    LoopRig r;
    TKuf& k = r.K();
    k.Refl->Cal->SwitchRecal(false);
    // Every simulated point reports its detectors beyond this limit.
    k.Refl->SimVoltLimit = 0.01L;
    r.afterSweep = [](int n) {
        if (n == 3)
            RunStop();
    };
    RunStop();

    EXPECT_EQ(r.sweeps, 3);
    EXPECT_FALSE(k.Running);
    EXPECT_FALSE(k.SweepActive);
    EXPECT_EQ(k.MeasCount, k.N);
    ASSERT_FALSE(r.panel2.empty());
    EXPECT_EQ(r.panel2.back(), "Sweep completed");
    EXPECT_NE(k.Status[0], 0);
    EXPECT_FALSE(r.Panel1Showed("OVERRANGE"));
    // The run's first point brought a temperature.
    EXPECT_TRUE(r.Panel1Showed("T="));
    EXPECT_TRUE(r.prompts.Prompts().empty());
    for (int p = 0; p < k.N; ++p) {
        const C want = ResonatorS11(r.Hz(p));
        ASSERT_TRUE(NearC(MeasRfl[p], {want.real(), want.imag()}, 1e-9L)) << p;
    }
}

// No function is active, so the start is refused with error 87, a single message shows the reason,
// and no sweep is made.
TEST(SimSweepLoop, RefusedStartShowsTheReason) {
    LoopRig r;
    TKuf& k = r.K();
    k.Refl->Active = k.Skalar->Active = k.Spe->Active = false;
    k.Err = 0;
    RunStop();
    EXPECT_FALSE(k.Running);
    EXPECT_FALSE(k.SweepActive);
    EXPECT_EQ(k.Err, 87);
    const auto msgs = r.prompts.Of(PromptScript::Kind::Message);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].text,
              "Simul error 87: Neither reflectometer nor scalar nor spectrum analyzer selected");
    EXPECT_EQ(r.sweeps, 0);
}

// The scripted Yes answers the zeroing question. The zero button reads Abort during the offset
// measurement and Zero after it, and a timed Completed note stays for 1000 ms.
TEST(SimSweepLoop, PowerMeterZeroingAlwaysCompletes) {
    LoopRig r;
    TKuf& k = r.K();
    k.Skalar->Zeroed = false;
    r.prompts.Button(mrYes);
    ZeroPowerMeter();
    EXPECT_TRUE(k.Skalar->Zeroed);
    EXPECT_FALSE(k.Running);
    EXPECT_EQ(r.zeroButton, (std::vector<std::string>{"&Abort", "&Zero"}));
    ASSERT_FALSE(r.panel2.empty());
    EXPECT_EQ(r.panel2.back(), "MEASURING OFFSET...");
    const auto timed = r.prompts.Of(PromptScript::Kind::Timed);
    ASSERT_EQ(timed.size(), 1u);
    EXPECT_EQ(timed[0].text, "Completed");
    EXPECT_EQ(timed[0].ms, 1000);
    // Every scripted answer must have been taken by a prompt.
    EXPECT_TRUE(r.prompts.AllAnswered());
}

} // namespace
