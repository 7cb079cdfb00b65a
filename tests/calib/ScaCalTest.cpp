/*
 * Tests TScaCal, which keeps two thru calibrations: kind 0, Normal, and kind 1, Semivector. Each
 * kind holds a frequency table CalFreq, its levels CalVal, a count NCal and a Have flag.
 * Interpolate maps a kind's table onto a sweep, writing into Work for that kind, and Correct reads
 * Work when the correction is on. SelectAndInterpolate, ToggleCorrection, CheckFlags and
 * ClearCalibrations keep CalTyp and CalIsOn consistent with which kinds hold data. The last test
 * drives RestoreCalFrequencies through the global KufObj against an emulated device, and sees its
 * status text and redraws through the hooks in ScaCalHooks.
 */
#include "calib/ScaCal.h"

#include "calib/RflCal.h"
#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "support/EmuLink.h"
#include "support/Near.h"
#include "support/PromptScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Piecewise linear reference: the level at f from the table (fk, vk), end
// values held outside it.
Extended Reference(const std::vector<int32_t>& fk, const std::vector<Extended>& vk, int32_t f) {
    // The model Interpolate is checked against. For example, with (1000, 1) and (2000, 3), f =
    // 1500 gives 1 + 2 * 500 / 1000 = 2.
    if (f <= fk.front())
        return vk.front();
    if (f >= fk.back())
        return vk.back();
    for (std::size_t i = 1; i < fk.size(); ++i)
        if (f <= fk[i])
            return vk[i - 1] + (vk[i] - vk[i - 1]) * (f - fk[i - 1]) / Extended(fk[i] - fk[i - 1]);
    return vk.back();
}

// Fills kind k and marks it present. The vectors must fit in the fixed tables.
void Load(TScaCal& c, int k, const std::vector<int32_t>& f, const std::vector<Extended>& v) {
    for (std::size_t i = 0; i < f.size(); ++i) {
        c.CalFreq[k][i] = f[i];
        c.CalVal[k][i] = v[i];
    }
    c.NCal[k] = static_cast<uint16_t>(f.size());
    c.Have[k] = true;
}

TEST(ScaCalInterpolation, AnyAscendingSweepFollowsTheTable) {
    // A fixed seed, so a failure repeats on every run.
    std::mt19937 rng(7);
    std::vector<int32_t> fk;
    std::vector<Extended> vk;
    int32_t f = 50000000;
    for (int i = 0; i < 300; ++i) {
        // Steps of 1 Hz to 400 kHz keep the table strictly ascending.
        f += 1 + static_cast<int32_t>(rng() % 400000);
        fk.push_back(f);
        vk.push_back(std::sin(i * 0.37L) * 6 - 1.5L);
    }
    TScaCal c;
    Load(c, 1, fk, vk);
    for (int run = 0; run < 20; ++run) {
        // Sweeps of 1 to 2048 points; 2048 is the most Work holds, as CountsAreNotTrusted shows.
        const int32_t n = 1 + static_cast<int32_t>(rng() % 2048);
        std::vector<int32_t> sweep(n);
        // The sweep starts up to 2 MHz below the table and may run 2 MHz past its end, so the held
        // end values are exercised as well.
        int32_t s = fk.front() - 2000000 + static_cast<int32_t>(rng() % 1000000);
        const int32_t span = fk.back() - fk.front() + 4000000;
        for (int32_t j = 0; j < n; ++j) {
            sweep[j] = s;
            s += static_cast<int32_t>(rng() % (2 * span / n + 1)); // may repeat frequencies
        }
        c.Interpolate(sweep.data(), n, 1);
        for (int32_t j = 0; j < n; ++j)
            ASSERT_TRUE(NearAbs(c.Work[1][j], Reference(fk, vk, sweep[j]), 1e-12L))
                << "run " << run << " point " << j << " f " << sweep[j];
    }
}

TEST(ScaCalInterpolation, EndsCalibrationPointsAndOddNeighbours) {
    TScaCal c;
    // The table has a repeated 2000 Hz point and a falling last pair, from 3000 Hz to 2500 Hz.
    Load(c, 0, {1000, 2000, 2000, 3000, 2500}, {1, 3, 5, 7, 9});
    const std::vector<int32_t> sweep = {10, 1000, 1500, 2000, 2000, 2600, 3000, 2800, 9999};
    c.Interpolate(sweep.data(), static_cast<int32_t>(sweep.size()), 0);
    const Extended want[] = {
        1, // below the first frequency: first level
        1, // at the first
        2, // between the first two
        3, // at 2000: the first point of that frequency reached
        3,
        6.2L, // 2600 between 2000 and 3000: 5 + 2 * 0.6
        7,    // at 3000
        6.6L, // descending sweep: extrapolated from the current interval
        9,    // above the last: the last level
    };
    for (std::size_t j = 0; j < sweep.size(); ++j)
        EXPECT_TRUE(NearAbs(c.Work[0][j], want[j], 1e-15L)) << j;

    // An equal or descending last pair, met by a sweep that comes back
    // below it, gives the mean of the two.
    for (const int32_t last : {2000, 3000}) {
        // last = 2000 gives a falling last pair and last = 3000 an equal one. The sweep reaches
        // 5000 first, which takes the last level 8, then drops to 1500, between the levels 4 and
        // 8.
        Load(c, 1, {1000, 3000, last}, {0, 4, 8});
        const std::vector<int32_t> s2 = {5000, 1500};
        c.Interpolate(s2.data(), 2, 1);
        EXPECT_EQ(c.Work[1][0], 8.0L) << last;
        EXPECT_TRUE(NearAbs(c.Work[1][1], 6.0L, 1e-15L)) << last;
    }
}

TEST(ScaCalInterpolation, CountsAreNotTrusted) {
    TScaCal c;
    Load(c, 0, {1000, 2000}, {1, 2});
    // The count claims far more points than the two that were loaded.
    c.NCal[0] = 65535; // as a damaged file could give
    std::vector<int32_t> sweep(3000, 1500);
    // A marker, to show that the first call writes Work.
    c.Work[0][0] = -1;
    // The later calls, with no points, a null sweep and a kind beyond 1, must leave Work as this
    // call left it.
    c.Interpolate(sweep.data(), 3000, 0); // cut to 2048 points
    c.Interpolate(sweep.data(), 0, 0);
    c.Interpolate(nullptr, 10, 0);
    c.Interpolate(sweep.data(), 10, 2);
    EXPECT_TRUE(NearAbs(c.Work[0][0], 1.5L, 1e-15L));
    EXPECT_TRUE(NearAbs(c.Work[0][2047], 1.5L, 1e-15L));
}

TEST(ScaCalState, Defaults) {
    TScaCal c;
    EXPECT_EQ(c.Descr.str(), "Just modeling");
    EXPECT_EQ(c.CalTyp, 0);
    EXPECT_FALSE(c.Have[0] || c.Have[1] || c.CalIsOn);
    for (int k = 0; k < 2; ++k) {
        // Each kind starts with a full 2048-point table from 55.5 MHz to 100 MHz, all levels zero,
        // but not marked present.
        EXPECT_EQ(c.NCal[k], 2048);
        EXPECT_EQ(c.CalFreq[k][0], 55500000);
        EXPECT_EQ(c.CalFreq[k][2047], 100000000);
        EXPECT_EQ(c.CalFreq[k][1], 55521739); // 555 MHz + 445 MHz / 2047, nearest 10 Hz
        EXPECT_EQ(c.CalVal[k][100], 0.0L);
    }
}

TEST(ScaCalState, SelectToggleAndCheck) {
    TScaCal c;
    const std::vector<int32_t> sweep = {60000000, 70000000};
    // Neither kind holds data, so the correction cannot be switched on and the selection stays on
    // kind 0.
    c.ToggleCorrection(sweep.data(), 2);
    EXPECT_FALSE(c.CalIsOn);
    c.SelectAndInterpolate(1, sweep.data(), 2);
    EXPECT_EQ(c.CalTyp, 0);

    Load(c, 1, {60000000, 80000000}, {-2, -4});
    c.SelectAndInterpolate(1, sweep.data(), 2);
    EXPECT_EQ(c.CalTyp, 1);
    // 70 MHz lies halfway between 60 MHz and 80 MHz, so the level is the mean of -2 and -4.
    EXPECT_EQ(c.Work[1][1], -3.0L);
    c.ToggleCorrection(sweep.data(), 2);
    EXPECT_TRUE(c.CalIsOn);
    c.ToggleCorrection(sweep.data(), 2);
    EXPECT_FALSE(c.CalIsOn);

    c.CalIsOn = true;
    c.CalTyp = 0;
    // Kind 0 has no data, so CheckFlags switches the correction off.
    c.CheckFlags();
    EXPECT_FALSE(c.CalIsOn);
}

TEST(ScaCalState, ClearAsksPerKind) {
    TScaCal c;
    Load(c, 0, {1, 2}, {5, 6});
    Load(c, 1, {1, 2}, {7, 8});
    c.CalTyp = 1;
    c.CalIsOn = true;
    // Fills Work, so the test can see that clearing a kind zeroes it.
    c.CopyToWork();
    PromptScript script;
    // No for Normal, Yes for Semivector, in the order the two questions come.
    script.Button(mrNo).Button(mrYes);
    c.ClearCalibrations();
    const auto asked = script.Of(PromptScript::Kind::Message);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, "Clear Normal calibration?");
    EXPECT_EQ(asked[1].text, "Clear Semivector calibration?");
    EXPECT_TRUE(c.Have[0]);
    EXPECT_FALSE(c.Have[1]);
    EXPECT_EQ(c.CalVal[1][0], 0.0L);
    EXPECT_EQ(c.Work[1][1], 0.0L);
    // Clearing zeroes the levels and Work but keeps the frequency table.
    EXPECT_EQ(c.CalFreq[1][1], 2);
    EXPECT_FALSE(c.CalIsOn); // the selected kind went: the correction is off
}

TEST(ScaCalState, UnattendedClearRemovesNothing) {
    TScaCal c;
    Load(c, 0, {1, 2}, {5, 6});
    c.ClearCalibrations(); // no one to answer: the question is declined
    EXPECT_TRUE(c.Have[0]);
}

TEST(ScaCalCorrection, LevelsInDecibels) {
    TScaCal c;
    Load(c, 0, {1000}, {2.5L});
    Load(c, 1, {1000}, {-1.0L});
    // The generator power at calibration time for each kind, in dB.
    c.CalPower = {-10, -20};
    const std::vector<int32_t> sweep = {1000};
    // Work must hold each kind's thru level before Correct reads it.
    c.Interpolate(sweep.data(), 1, 0);
    c.Interpolate(sweep.data(), 1, 1);
    EXPECT_EQ(c.Correct(-30, 0, 0, 0.5L), -30.0L); // correction off
    c.CalIsOn = true;
    // Normal: minus the thru level, plus the drop of the generator power
    // since the calibration.
    EXPECT_TRUE(NearAbs(c.Correct(-30, 0, -13, 0.5L), -30 - 2.5L + (-10 + 13), 1e-15L));
    c.CalTyp = 1;
    // Semivector: relative to the incident power; a halved incident power
    // is 3.0103 dB.
    EXPECT_TRUE(NearAbs(c.Correct(-30, 0, -13, 0.5L), -30 + 1 + 3.01029995663981L, 1e-12L));
    // A ratio of 100 subtracts 20 dB. A zero ratio below adds 160 dB, the same as a ratio of
    // 1e-16. In the Semivector case, CalPower plays no part.
    EXPECT_TRUE(NearAbs(c.Correct(-30, 0, -13, 100), -30 + 1 - 20, 1e-12L));
    EXPECT_TRUE(NearAbs(c.Correct(-30, 0, -13, 0), -30 + 1 + 160, 1e-12L));
}

TEST(ScaCalRestore, TheCalibrationFrequenciesBecomeTheSweep) {
    EmuLink link;
    // Gives Init a configuration file with a device name, in the emulator's home directory.
    link.Home().WriteFile("VANTOR.CFG", "DEVNAME=Vantor 9\r\n");
    KufObj->Init();
    TKuf& k = *KufObj;
    std::vector<std::string> status;
    int redraws = 0;
    ScaCalHooks.StatusText = [&](const std::string& t) { status.push_back(t); };
    ScaCalHooks.Redraw = [&] { ++redraws; };

    // Irregular steps, so the list stays a list; 10 Hz counts.
    TRflCal& rfl = *k.Refl->Cal;
    const std::vector<int32_t> reflFreqs = {5000000, 5200000, 9000000};
    std::copy(reflFreqs.begin(), reflFreqs.end(), rfl.CalFreq.begin());
    rfl.NCal = 3;
    rfl.Info = "Rfl master / 0815";
    // Irregular steps for the scalar module too, so the restored plan stays a list.
    Load(k.Skalar->Cal, 0, {6000000, 6100000, 6300000, 8000000}, {0, 0, 0, 0});
    k.Skalar->Cal.Descr = "scalar thru";
    Load(k.Spe->Cal, 1, {7000000, 7400000, 7500000}, {0, 0, 0});
    k.Spe->Cal.CalTyp = 1;
    k.Spe->Cal.Descr = "spectrum thru";

    struct Case {
        int module;
        uint8_t comb;
        std::vector<int32_t> list;
        std::string comment, status;
    };
    const Case cases[] = {
        {CalModRefl, DevRefl, reflFreqs, "Rfl master / 0815",
         "Reflectometer calibration frequencies restored"},
        {CalModScalar, DevScalar, {6000000, 6100000, 6300000, 8000000}, "scalar thru", ""},
        {CalModSpectrum,
         DevSpectr,
         {7000000, 7400000, 7500000},
         "spectrum thru",
         "Semivector calibration frequencies restored (spectrum analyzer)"},
    };
    // Makes only the given module present and active, and starts from a linear plan, so the switch
    // to a list can be seen.
    auto activate = [&](uint8_t comb) {
        k.Refl->Present = k.Refl->CalOK = k.Refl->Active = comb == DevRefl;
        k.Skalar->Present = k.Skalar->Active = comb == DevScalar;
        k.Spe->Present = k.Spe->Active = comb == DevSpectr;
        k.DevComb = comb;
        k.Plan().Fdistri = FdLinear;
    };
    for (const auto& c : cases) {
        activate(c.comb);
        // A non-zero count, so the test can see that the restore resets it.
        k.MeasCount = 17;
        status.clear();
        redraws = 0;
        // After the restore, the plan is a list equal to the calibration table, both in Fr and in
        // the emulator. ListInfo takes the kit's Info or description. A status line appears for
        // the reflectometer and the spectrum analyzer but not for the scalar module, and the
        // display is redrawn once.
        RestoreCalFrequencies(c.module);
        EXPECT_EQ(k.Plan().Fdistri, FdList) << c.module;
        EXPECT_EQ(std::vector<int32_t>(k.Fr.begin(), k.Fr.begin() + k.N), c.list) << c.module;
        EXPECT_EQ(link.Emu().FreTable(), c.list) << c.module << "\n" << link.Emu().Log();
        EXPECT_EQ(k.ListInfo, c.comment) << c.module;
        EXPECT_EQ(k.MeasCount, 0) << c.module;
        EXPECT_EQ(status, c.status.empty() ? std::vector<std::string>{}
                                           : std::vector<std::string>{c.status})
            << c.module;
        EXPECT_EQ(redraws, 1) << c.module;
    }

    // A module that is not active restores nothing.
    activate(DevRefl);
    k.MeasCount = 17;
    redraws = 0;
    RestoreCalFrequencies(CalModScalar);
    // The scalar module is not active and 7 is no known module, so neither call changes the plan,
    // the count or the display.
    RestoreCalFrequencies(7);
    EXPECT_EQ(k.Plan().Fdistri, FdLinear);
    EXPECT_EQ(k.MeasCount, 17);
    EXPECT_EQ(redraws, 0);
    // The hooks capture this test's locals by reference, so they must be reset before those locals
    // go out of scope.
    ScaCalHooks = TScaCalHooks{};
}

} // namespace
