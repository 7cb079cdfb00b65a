// Setups of the simulation edition: the model's section travels with the
// setup, between the recalibration standards and the memory sweeps, and the
// master calibration is the synthetic one.

#include "ui/Setup.h"

#include "SimSystem.h"

#include "calib/RflCal.h"
#include "core/Edition.h"
#include "core/Kuf.h"
#include "core/WinDirs.h"
#include "sim/Model.h"
#include "support/PromptScript.h"
#include "support/TempHome.h"
#include "ui/SetApply.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Freson is written as 1.25 GHz and set to 500 MHz before the load, so reading 1.25e9 back shows
// the value came from the file's simulation section and not from memory.
TEST(SetupSim, ModelSectionTravelsWithTheSetup) {
    SimSystem sys;
    PromptScript quiet;
    ASSERT_NE(ModelObj, nullptr);
    ModelObj->Freson = 1.25e9L;
    const std::string path = UserDir + "model.stp";
    ASSERT_TRUE(WriteSetupFile(path, "", SetupItemSelection));
    const std::string text = ReadWholeFile(path);
    // Headers are searched with their CRLF line ends, as the file is written; the two order checks
    // put the simulation section after the standards and before the memory sweeps.
    const std::size_t kit = text.find("[Calibration standards]\r\n");
    const std::size_t model = text.find("[System simulation setup]\r\n");
    const std::size_t sweeps = text.find("[MemSweep setup]\r\n");
    ASSERT_NE(model, std::string::npos);
    EXPECT_LT(kit, model);
    EXPECT_LT(model, sweeps);

    ModelObj->Freson = 5e8L;
    bool ok = false;
    LoadSetup(path, SetupItemSelection, ok);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(static_cast<double>(ModelObj->Freson), 1.25e9);
    // The PromptScript collects the prompts, so an empty list of messages means the load raised
    // none.
    EXPECT_TRUE(quiet.Of(PromptScript::Kind::Message).empty());
}

TEST(SetupSim, AutomaticSetupHasTheEditionName) {
    EXPECT_TRUE(IsAutoSetupName("/home/u/Tollak0.stp"));
    EXPECT_FALSE(IsAutoSetupName("/home/u/Selvik0.stp"));
}

// Recalibration is enabled and on beforehand; loading the synthetic master calibration still marks
// it valid, names it Simulated with serial none, turns recalibration fully off and asks nothing.
TEST(SetupSim, SyntheticMasterCalibrationIsAlwaysValid) {
    SimSystem sys;
    PromptScript script;
    TRefl& r = *sys.K().Refl;
    r.Cal->Recal.Enabled = r.Cal->Recal.IsOn = true;
    LoadRflMasterCal(true);
    EXPECT_TRUE(r.CalOK);
    EXPECT_EQ(r.TypeName, "Simulated");
    EXPECT_EQ(r.SerNo, "none");
    EXPECT_FALSE(r.Cal->Recal.Enabled);
    EXPECT_FALSE(r.Cal->Recal.IsOn);
    EXPECT_TRUE(script.Prompts().empty());
}

} // namespace

namespace {

// Enabled follows WasEnabled, and IsOn follows WasOn only where recalibration is enabled, so the
// third case (was on but not enabled) comes back fully off.
TEST(SetupSim, RecalibrationIsReloadedAsTheSetupLeftIt) {
    const struct {
        bool wasEnabled, wasOn, enabled, on;
    } cases[] = {{true, false, true, false}, {true, true, true, true}, {false, true, false, false}};
    for (const auto& c : cases) {
        SimSystem sys;
        PromptScript quiet;
        TRefl& r = *sys.K().Refl;
        r.Present = true;
        r.Cal->Recal.WasEnabled = c.wasEnabled;
        r.Cal->Recal.WasOn = c.wasOn;
        PrepareRflCal();
        EXPECT_TRUE(r.CalOK);
        EXPECT_EQ(r.Cal->Recal.Enabled, c.enabled) << c.wasEnabled << c.wasOn;
        EXPECT_EQ(r.Cal->Recal.IsOn, c.on) << c.wasEnabled << c.wasOn;
    }
}

} // namespace
