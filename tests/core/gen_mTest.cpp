/*
 * Tests the generator module. TGen keeps power on a 0.01 dB grid clamped to its limits, and also
 * builds power and state text, stores values through SetAll and resets itself through Init. The
 * set calls send power, frequency, output and suspend requests to the instrument-server emulator
 * and ask to retry when one fails. The fixture installs two generators and the analyzer in
 * MauxModules and reads their setup and state from the emulator. PromptScript answers the prompts,
 * and Faults makes chosen request codes go silent or return a refusing status.
 */
#include "core/gen_m.h"

#include "core/Maux.h"
#include "core/RS232.h"
#include "core/Spe_m.h"
#include "support/EmuLink.h"
#include "support/Near.h"
#include "support/PromptScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

TGen GenWithLimits(Extended lo, Extended hi) {
    TGen g;
    g.SetPowerLimits(true, lo, hi);
    return g;
}

TEST(gen_mPower, QuantizeToTheGridWithinTheLimits) {
    const TGen g = GenWithLimits(-40, 10);
    const struct {
        Extended in, out;
    } cases[] = {{3.456L, 3.46L}, {20, 10}, {-50, -40}, {-3.455L, -3.46L}, {0.004L, 0}};
    // Values round to the hundredth and then clamp to -40..10 dBm: 3.456 gives 3.46, -3.455 gives
    // -3.46, 20 gives 10 and 0.004 gives 0.
    for (const auto& c : cases)
        EXPECT_TRUE(NearAbs(g.QuantizePower(c.in), c.out, 1e-12)) << static_cast<double>(c.in);
}

TEST(gen_mPower, InRangeWithAHundredthOfADecibelTolerance) {
    const TGen g = GenWithLimits(-40, 10);
    const struct {
        Extended p;
        bool in;
    } cases[] = {{10.005L, true}, {10.02L, false}, {-40.009L, true}, {-40.02L, false}, {0, true}};
    // A margin of a hundredth of a dB applies, so 10.005 and -40.009 pass while 10.02 and -40.02
    // fail.
    for (const auto& c : cases)
        EXPECT_EQ(g.PowerInRange(c.p), c.in) << static_cast<double>(c.p);
}

TEST(gen_mPower, PowerText) {
    const struct {
        Extended p;
        const char* text;
    } cases[] = {
        {-3, "-3 dBm"},          {7.5L, "7.5 dBm"},    {-0.001L, "0 dBm"},   {10, "10 dBm"},
        {-0.004L, "0 dBm"},      {2.50L, "2.5 dBm"},   {0.125L, "0.13 dBm"}, {-0.125L, "-0.13 dBm"},
        {-10.05L, "-10.05 dBm"}, {2.675f, "2.67 dBm"}, {0.1L, "0.1 dBm"},
    };
    // The text shows at most two decimals with trailing zeros dropped, and a value that rounds to
    // zero prints as 0 with no sign. 2.675f prints 2.67 because the nearest float lies just below
    // 2.675.
    for (const auto& c : cases)
        EXPECT_EQ(TGen::PowerToText(c.p), c.text) << static_cast<double>(c.p);
}

TEST(gen_mState, TextComparesAskedWithHeld) {
    TGen g;
    g.SetAll({100000000, -10.0f, 0, 0});
    // Frequency is in 10 Hz counts, so 100,000,000 prints as 1000 MHz. The first line shows the
    // asked values and the second the held -10 dBm with the output off.
    EXPECT_EQ(g.StateText(100000000, 0, 1, 0),
              "Values to set: 1000 MHz, 0 dBm, Power ON, Suspend NO\r\n"
              "Actual values: 1000 MHz, -10 dBm, Power OFF, Suspend NO");
}

TEST(gen_mState, SetAllStoresFrequencyForTheMenusToo) {
    TGen g;
    g.SetAll({12345, 1.5f, 1, 3});
    EXPECT_EQ(g.GetFre(), 12345);
    EXPECT_EQ(g.MenuFre, 12345);
    EXPECT_EQ(g.GetPower(), 1.5f);
    EXPECT_EQ(g.GetPowerOn(), 1);
    EXPECT_EQ(g.GetSuspend(), 1);
    // A suspend value of 3 reads back as 1.
    EXPECT_TRUE(g.IsSuspended());
}

TEST(gen_mInit, IdentityOnly) {
    TGen g;
    g.Present = true;
    g.SetPowerLimits(true, -40, 10);
    // Init also drops the power limits set above, so the level is no longer adjustable and the
    // module is no longer present.
    g.Init();
    EXPECT_EQ(g.Name, "GEN");
    EXPECT_EQ(g.TypeName, "");
    EXPECT_EQ(g.FreStep, 2);
    EXPECT_FALSE(g.Present);
    EXPECT_FALSE(g.IsPowerAdjustable());
}

// The two generators and the analyzer installed for the server protocol,
// read from the instrument-server emulator.
class gen_mLink : public ::testing::Test {
  protected:
    void SetUp() override {
        link = std::make_unique<EmuLink>(0.05);
        ASSERT_TRUE(link->Link().IsOpen());
        for (int i = 0; i < 2; ++i) {
            // Each module is installed before it is read, because ReadGenState and ReadSpeConfig
            // are given no module object.
            MauxModules.Gen[i] = &gen[i];
            ASSERT_EQ(ReadGenSetup(i, gen[i]), 0) << Emu().Log();
            ASSERT_TRUE(ReadGenState(i)) << Emu().Log();
        }
        MauxModules.Spe = &spe;
        ASSERT_TRUE(ReadSpeConfig()) << Emu().Log();
        // The asked output and suspend states start as on and not suspended, and the code log is
        // cleared so that Seen counts only the test's own requests.
        GenOnOff[0] = 1;
        GenSuspend[0] = 0;
        SpeSuspend = 0;
        Emu().ClearCodesSeen();
    }
    void TearDown() override {
        // MauxModules holds pointers into this fixture, so it is reset before the fixture is
        // destroyed.
        MauxModules = TMauxModules{};
        link.reset();
    }
    InstrumentEmulator& Emu() { return link->Emu(); }
    void Faults(const std::function<void(TEmuFaults&)>& f) { Emu().WithFaults(f); }
    int Seen(int code) {
        const auto codes = Emu().CodesSeen();
        return static_cast<int>(std::count(codes.begin(), codes.end(), code));
    }

    std::unique_ptr<EmuLink> link;
    TGen gen[2];
    TSpe spe;
};

TEST_F(gen_mLink, PowerConfirmedWithoutAQuestion) {
    PromptScript script;
    // -3.456 dBm is quantised to -3.46 before sending, and the confirmed value comes back without
    // a prompt.
    const Extended p = SetGenPowerRetry(0, -3.456L);
    EXPECT_TRUE(NearAbs(p, -3.46L, 1e-5));
    EXPECT_TRUE(NearAbs(Emu().Gen(0).Power, -3.46L, 1e-5));
    EXPECT_TRUE(script.Prompts().empty());
}

TEST_F(gen_mLink, SilenceAsksAndARetryGoesThrough) {
    // One silent code-8 request makes SetGenPowerRetry ask. The Yes sends the request again, so
    // code 8 is seen twice and the value lands.
    Faults([](TEmuFaults& f) { f.Silent[8] = 1; });
    PromptScript script;
    script.Button(mrYes);
    const Extended p = SetGenPowerRetry(0, 5);
    EXPECT_TRUE(NearAbs(p, 5, 1e-6)) << Emu().Log();
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text, "Power level setting fail (5 dBm) - retry?");
    EXPECT_EQ(Seen(8), 2);
}

TEST_F(gen_mLink, RefusalDeclinedKeepsTheConfirmedValue) {
    Faults([](TEmuFaults& f) { f.Status[8] = 1; });
    PromptScript script;
    script.Button(mrNo);
    // The refusal is declined, so the call returns the power held since setup, 0 dBm, not the
    // asked 5.
    const Extended p = SetGenPowerRetry(0, 5);
    EXPECT_EQ(p, 0);
    EXPECT_EQ(gen[0].GetPower(), 0);
    EXPECT_TRUE(script.AllAnswered());
}

// Nobody answers in an unattended run: the quiet prompt handler declines.
TEST_F(gen_mLink, UnattendedFailureEndsTheLoop) {
    Faults([](TEmuFaults& f) { f.Silent[8] = -1; });
    const int32_t before = gen[0].GetFre();
    EXPECT_EQ(SetGenFreqRetry(0, "Generator frequency", 50000000), before);
    EXPECT_EQ(Seen(8), 1);
}

TEST_F(gen_mLink, FrequencyIsAskedWithinTheWorkingLimits) {
    PromptScript script;
    script.Text("500").Text("5G");
    // Typed text is in MHz, so "500" becomes 50,000,000 counts. The prompt shows the working
    // limits, and on the second call "5G", which is above them, is clamped to FreMax.
    EXPECT_EQ(SetGenFreqRetry(0, "Generator frequency", 90000000), 50000000) << Emu().Log();
    EXPECT_EQ(Emu().Gen(0).Fre, 50000000);
    EXPECT_EQ(script.Prompts()[0].text, "Generator frequency   (15.625 MHz to 2.52 GHz)");
    EXPECT_EQ(SetGenFreqRetry(0, "Generator frequency", 90000000), gen[0].FreMax);
}

TEST_F(gen_mLink, EnteredPowerIsClampedToTheGenerator) {
    PromptScript script;
    script.Text("20");
    // The default shown is 3.456 quantised to "3.46", and the typed 20 dBm is clamped to the 10
    // dBm limit.
    const Extended p = EnterGenPower(0, 3.456L);
    EXPECT_TRUE(NearAbs(p, 10, 1e-6));
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].deflt, "3.46");
    EXPECT_NE(script.Prompts()[0].text.find("Generator output power (dBm)"), std::string::npos);
}

TEST_F(gen_mLink, OutputToggleThatFailsKeepsTheRequestButNotTheState) {
    ASSERT_EQ(gen[0].GetPowerOn(), 0);
    GenOnOff[0] = 0;
    Faults([](TEmuFaults& f) { f.Silent[8] = -1; });
    PromptScript script;
    script.Button(mrNo);
    // The toggle flips the asked state GenOnOff to 1 before sending. When the request fails and
    // the retry is declined, the request stays 1 while the held state stays 0.
    ToggleGenOnOff(0);
    EXPECT_EQ(GenOnOff[0], 1);
    EXPECT_EQ(gen[0].GetPowerOn(), 0);
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text, "Switching generator power ON fail - retry?");
}

TEST_F(gen_mLink, OutputToggleConfirmed) {
    ToggleGenOnOff(1);
    EXPECT_EQ(gen[1].GetPowerOn(), 1);
    EXPECT_EQ(Emu().Gen(1).On, 1);
}

TEST_F(gen_mLink, SuspendUsesTheSuspendRequestWithTheAskedOutputState) {
    GenOnOff[0] = 1;
    // Suspend goes out as code 32 and carries the asked output state, so the emulated output stays
    // on and no code-8 request is sent.
    ToggleGenSuspend(0);
    EXPECT_EQ(GenSuspend[0], 1);
    EXPECT_TRUE(gen[0].IsSuspended());
    EXPECT_EQ(Emu().Gen(0).On, 1);
    EXPECT_EQ(Seen(32), 1);
    EXPECT_EQ(Seen(8), 0);

    Faults([](TEmuFaults& f) { f.Status[32] = 1; });
    PromptScript script;
    script.Button(mrNo);
    // The second toggle asks to resume; refused and declined, it leaves the generator suspended.
    ToggleGenSuspend(0);
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text, "Generator \"Suspend=NO\" command fail - retry?");
    EXPECT_TRUE(gen[0].IsSuspended());
}

TEST_F(gen_mLink, AnalyzerSuspendToggles) {
    ToggleSpeSuspend();
    EXPECT_EQ(SpeSuspend, 1);
    EXPECT_TRUE(spe.IsSuspended()) << Emu().Log();
    // Bit 0 of setup byte 16 in the emulated analyzer holds its suspend state.
    EXPECT_EQ(Emu().Spe().Setup[16] & 1, 1);

    Faults([](TEmuFaults& f) { f.Silent[77] = -1; });
    PromptScript script;
    script.Button(mrNo);
    // With code 77 silent and the retry declined, SpeSuspend still flips back to 0 while the
    // prompt reports the failed resume.
    ToggleSpeSuspend();
    EXPECT_EQ(SpeSuspend, 0);
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text, "Spectrum analyzer \"Suspend=NO\" command fail - retry?");
}

TEST_F(gen_mLink, CalibrationPowerCheck) {
    const struct {
        const char* what;
        bool adjustable, reflActive;
        float genPower;
        Extended calPower;
        bool asks;
    } cases[] = {
        {"differs", true, true, 0, -5, true},
        {"reflectometer off", true, false, 0, -5, false},
        {"level not adjustable", false, true, 0, -5, false},
        {"equal", true, true, -5, -5, false},
        // A 4-byte -3.3 against an extended -3.3 are one point of the grid.
        {"equal on the grid", true, true, -3.3f, -3.3L, false},
        {"a hundredth apart", true, true, -3.3f, -3.31L, true},
    };
    // The question comes only when the level is adjustable, the reflectometer is active and the
    // two powers differ on the 0.01 dB grid.
    for (const auto& c : cases) {
        gen[0].SetPowerLimits(c.adjustable, -40, 10);
        gen[0].SetPower(c.genPower);
        PromptScript script;
        script.Button(mrNo);
        CheckGenCalPower(c.reflActive, c.calPower);
        EXPECT_EQ(script.Prompts().size(), c.asks ? 1u : 0u) << c.what;
    }
}

TEST_F(gen_mLink, CalibrationPowerCheckSetsTheGenerator) {
    GenPow[0] = 0;
    PromptScript script;
    script.Button(mrYes).Text("-5");
    // Yes leads to a power entry whose default is the calibration power. The entered -5 is then
    // set both in GenPow[0] and in the emulator.
    CheckGenCalPower(true, -5);
    ASSERT_EQ(script.Prompts().size(), 2u);
    EXPECT_EQ(script.Prompts()[0].text, "Generator power (0 dBm) differs from\r\n"
                                        "reflectometer calibration power (-5 dBm) :\r\n"
                                        "Measuremet accuracy may suffer.\r\n\r\n"
                                        "Do you wish to set generator power now?");
    EXPECT_EQ(script.Prompts()[1].deflt, "-5");
    EXPECT_TRUE(NearAbs(GenPow[0], -5, 1e-6));
    EXPECT_TRUE(NearAbs(Emu().Gen(0).Power, -5, 1e-6));
}

} // namespace
