#include "core/TmerD.h"

#include "calib/RflCal.h"
#include "calib/ScaCal.h"
#include "core/Fyzika.h"
#include "core/Kuf.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "core/WinDirs.h"
#include "core/gen_m.h"
#include "support/Near.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int P = 3;

// Reference detector count; the reflection is then a ratio of whole counts.
constexpr int32_t RefCount = 200000000;
// Levels from rounded counts of about a millivolt are good to ~1e-5 dB.
constexpr Extended LevelTol = 1e-4L;

int32_t Count(Extended volts) {
    return static_cast<int32_t>(std::llround(volts * CountsPerVolt));
}

// A measurement system with the three functions made by hand: laws invalid
// (the scalar level is 10 log10 of the volts), the reflectometer reading
// Re G = u1/u4, no calibrations, offsets 0, the extra correction off.
struct PointRig {
    TempHome home;
    TKuf k;
    std::vector<int32_t> displayed;
    PointRig() {
        InitWinDirs();
        k.Refl = std::make_unique<TRefl>();
        k.Refl->Init();
        k.Refl->Cal->SwC4[P] = 1;
        k.Skalar = std::make_unique<TSkalar>();
        k.Skalar->Init();
        k.Spe = std::make_unique<TSpe>();
        k.N = 2 * P;
        k.Refl->Active = true;
        k.Skalar->Active = true;
        k.Spe->Active = true;
        KufObj = &k;
        AllocDataBuffers();
        CumulAver = false;
        MaxHold = false;
        PwmExtraCorr = false;
        StartRun();
        PointHooks = {};
        PointHooks.PointDisplay = [this](int32_t p) { displayed.push_back(p); };
        GenPow[0] = 0;
    }
    ~PointRig() {
        FreeDataBuffers();
        KufObj = nullptr;
        PointHooks = {};
        KufHooks = {};
        CumulAver = MaxHold = false;
        PwmExtraCorr = true;
        StartRun();
    }
    // One point of sweep `sweep`; sweep 1 begins a run.
    void Point(int sweep, Extended reflRe, Extended scaVolts, uint16_t spe) {
        if (sweep == 1)
            StartRun();
        k.Refl->RawAt(1, P) = static_cast<int32_t>(std::llround(reflRe * RefCount));
        k.Refl->RawAt(4, P) = RefCount;
        k.Skalar->Raw[P] = Count(scaVolts);
        k.Spe->Readings[P] = spe;
        ProcessPoint(P);
    }
};

uint16_t SpeCounts(Extended dbm) {
    return static_cast<uint16_t>(std::llround((dbm + 150) * SpeCountsPerDb));
}

TEST(TmerDScaLevelCorrection, Table) {
    struct Case {
        int32_t f;
        Extended x, expect;
    };
    const Case cases[] = {
        {99999999, 10, 0},      // below 1 GHz
        {100000000, 10, 0},     // exactly 1 GHz
        {200000000, 10, -0.6L}, // 2 GHz, above 0 dB
        {200000000, 0, 0},      {200000000, -5, 0.15L},
        {200000000, -10, 0.3L}, {200000000, -20, 0.3L}, // taken as -10
    };
    for (const auto& c : cases)
        EXPECT_TRUE(NearAbs(ScaLevelCorrection(c.f, c.x), c.expect, 1e-15L))
            << c.f << " " << static_cast<double>(c.x);
}

TEST(TmerDProcessPoint, CumulativeAverageIsTheMeanOfTheSweeps) {
    PointRig r;
    CumulAver = true;
    const Extended refl[] = {0.3L, 0.6L, 1.2L};
    const Extended volts[] = {0.01L, 0.02L, 0.06L};
    const Extended dbm[] = {-20, -10, -30};
    for (int s = 1; s <= 3; ++s) {
        r.Point(s, refl[s - 1], volts[s - 1], SpeCounts(dbm[s - 1]));
        if (s == 1) {
            EXPECT_TRUE(NearRel(MeasRfl[P].re, 0.3L, 1e-15L));
            EXPECT_TRUE(NearAbs(MeasSca[P], -20, LevelTol));
        }
    }
    EXPECT_TRUE(NearRel(MeasRfl[P].re, 0.7L, 1e-15L));
    EXPECT_TRUE(NearAbs(ScaAverage[P], 0.03L, 1e-8L));
    EXPECT_TRUE(NearAbs(MeasSca[P], 10 * std::log10(0.03L), LevelTol));
    // The spectrum level is not averaged: the last reading.
    EXPECT_TRUE(NearAbs(MeasSpe[P], -30, 0.01L));
    EXPECT_EQ(r.displayed, (std::vector<int32_t>{P, P, P}));
}

TEST(TmerDProcessPoint, MaxHold) {
    struct Case {
        const char* name;
        bool cumul;
        Extended scaAfter; // scalar level after sweeps of -10, -20, -15 dB
    };
    const Case cases[] = {
        {"max hold alone holds both", false, -10},
        {"with cumulative averaging the scalar level is the mean", true,
         10 * std::log10((0.1L + 0.01L + std::pow(10.0L, -1.5L)) / 3)},
    };
    for (const auto& c : cases) {
        PointRig r;
        MaxHold = true;
        CumulAver = c.cumul;
        const Extended levels[] = {-10, -20, -15};
        for (int s = 1; s <= 3; ++s)
            r.Point(s, 0.5L, std::pow(10.0L, levels[s - 1] / 10), SpeCounts(levels[s - 1]));
        EXPECT_TRUE(NearAbs(MeasSca[P], c.scaAfter, LevelTol)) << c.name;
        EXPECT_TRUE(NearAbs(MeasSpe[P], -10, 0.01L)) << c.name;
        // A new run's first sweep stores even a lower level.
        r.Point(1, 0.5L, 0.001L, SpeCounts(-40));
        EXPECT_TRUE(NearAbs(MeasSca[P], -30, LevelTol)) << c.name;
        EXPECT_TRUE(NearAbs(MeasSpe[P], -40, 0.01L)) << c.name;
    }
}

TEST(TmerDProcessPoint, InvalidReflectionNeverEntersTheMean) {
    PointRig r;
    CumulAver = true;
    r.Point(1, 0.4L, 0.01L, 0);
    // Sweep 2: the six-port denominator is zero at this point.
    r.k.Refl->Cal->SwC1[P] = -1;
    r.k.Refl->RawAt(1, P) = RefCount;
    ProcessPoint(P);
    EXPECT_TRUE(IsInvalidPoint(MeasRfl[P]));
    EXPECT_EQ(MeasIncident[P], 0);
    // Sweep 3: a valid reading starts afresh instead of averaging the marker.
    r.k.Refl->Cal->SwC1[P] = 0;
    r.Point(3, 0.5L, 0.01L, 0);
    EXPECT_TRUE(NearRel(MeasRfl[P].re, 0.5L, 1e-15L));
}

// A point missed in a sweep: its own readings count, not the sweeps.
TEST(TmerDProcessPoint, ReadingsCountPerPoint) {
    PointRig r;
    MaxHold = true;
    r.Point(1, 0.5L, 1, SpeCounts(10)); // an earlier run: 0 dB, 10 dBm
    StartRun();                         // a new run misses the point in sweep 1
    r.Point(2, 0.5L, 0.01L, SpeCounts(-20));
    EXPECT_TRUE(NearAbs(MeasSca[P], -20, LevelTol));
    EXPECT_TRUE(NearAbs(MeasSpe[P], -20, 0.01L));

    MaxHold = false;
    CumulAver = true;
    StartRun();
    r.Point(2, 0.2L, 0.01L, 0);
    r.Point(3, 0.4L, 0.03L, 0);
    EXPECT_TRUE(NearRel(MeasRfl[P].re, 0.3L, 1e-15L));
    EXPECT_TRUE(NearAbs(ScaAverage[P], 0.02L, 1e-8L));
}

TEST(TmerDProcessPoint, SpectrumLevelsAndOffsets) {
    PointRig r;
    r.k.Refl->Active = false;
    r.k.Skalar->Active = false;
    r.k.Spe->OfsetDB = 2.5L;
    r.Point(1, 0, 0, 0);
    EXPECT_TRUE(NearAbs(MeasSpe[P], -147.5L, 1e-15L));
    r.Point(1, 0, 0, 65535);
    EXPECT_TRUE(NearAbs(MeasSpe[P], 52.5L, 1e-12L));
    EXPECT_EQ(MeasSca[P], 0); // inactive functions store nothing
    EXPECT_EQ(MeasRfl[P].re, 0);
}

TEST(TmerDProcessPoint, ScalarCorrections) {
    PointRig r;
    TSkalar& sk = *r.k.Skalar;
    r.k.Fr[P] = 200000000; // 2 GHz
    sk.FreqCorr[P] = 1.5L;
    sk.OfsetDB = -0.25L;
    sk.Cal.Work[0][P] = 3;
    sk.Cal.Work[1][P] = 4;
    sk.Cal.CalPower = {-5, -7};
    GenPow[0] = -2;
    const Extended base = 10 * std::log10(0.1L) + 1.5L; // -8.5 dB
    struct Case {
        const char* name;
        bool extra, calOn;
        uint8_t calTyp;
        Extended expect;
    };
    const Extended extra = -3e-10L * 1e8L * base;
    // The incident power is the reference voltage (G = u1/u4 gives P = u4).
    const Extended incident = RefCount / CountsPerVolt;
    const Case cases[] = {
        {"frequency correction and offset", false, false, 0, base - 0.25L},
        {"extra level correction", true, false, 0, base + extra - 0.25L},
        {"normal calibration", false, true, 0, base - 3 + (-5 - -2) - 0.25L},
        {"semivector calibration", false, true, 1, base - 4 - 10 * std::log10(incident) - 0.25L},
    };
    for (const auto& c : cases) {
        PwmExtraCorr = c.extra;
        sk.Cal.CalIsOn = c.calOn;
        sk.Cal.CalTyp = c.calTyp;
        StartRun();
        r.k.Refl->RawAt(1, P) = RefCount / 5;
        r.k.Refl->RawAt(4, P) = RefCount;
        sk.Raw[P] = Count(0.1L);
        ProcessPoint(P);
        EXPECT_TRUE(NearAbs(MeasSca[P], c.expect, 1e-7L)) << c.name;
    }
}

TEST(TmerDProcessPoint, PowerMeterModeFeedsTheWindowOnly) {
    PointRig r;
    TSkalar& sk = *r.k.Skalar;
    sk.PowMeas = true;
    sk.Det->SetFpow(300000000); // 3 GHz
    sk.Det->FreqCorr = 0.5L;
    sk.PwmOfsetDB = 1;
    PwmExtraCorr = true;
    std::vector<Extended> readings;
    PointHooks.PowerMeterReading = [&](Extended dbm) { readings.push_back(dbm); };
    MeasSca[P] = 123;
    r.Point(1, 0.5L, 0.001L, 0);
    const Extended x = -30 + 0.5L;
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_TRUE(NearAbs(readings[0], x + 3e-10L * 2e8L * 10 + 1, LevelTol));
    EXPECT_EQ(MeasSca[P], 123);
}

TEST(TmerDProcessPoint, NoDisplayWithATimeDomainDisplay) {
    PointRig r;
    KufHooks.TdrDisplayShown = [] { return true; };
    r.Point(1, 0.5L, 0.01L, 0);
    EXPECT_TRUE(r.displayed.empty());
    EXPECT_TRUE(NearRel(MeasRfl[P].re, 0.5L, 1e-15L));
}

TEST(TmerDSpePowerSum, AllPointsOrMarkers) {
    PointRig r;
    MeasSpe[0] = 0;   // 1 mW
    MeasSpe[1] = 10;  // 10 mW
    MeasSpe[2] = -10; // 0.1 mW
    TSpeSumScope all;
    EXPECT_TRUE(NearRel(SpePowerSum(all, 2), 0.011L, 1e-15L));
    TSpeSumScope markers;
    markers.AllFrequencies = false;
    markers.MarkerPoints[0] = 2;
    markers.MarkerPoints[4] = 1;
    markers.MarkerPoints[8] = 5000; // outside every buffer: not counted
    EXPECT_TRUE(NearRel(SpePowerSum(markers, 0), 0.0101L, 1e-15L));

    Extended shown = -1;
    PointHooks.SpeSumScope = [](TSpeSumScope& s) {
        s.AllFrequencies = true;
        return true;
    };
    PointHooks.ShowSpePowerSum = [&](Extended w) { shown = w; };
    r.k.MeasCount = 3;
    UpdateSpePowerSum();
    EXPECT_TRUE(NearRel(shown, 0.0111L, 1e-15L));
}

} // namespace
