// Entering time-domain mode and loading TDR data, with the window steps
// recorded through their hooks.

#include "calib/TauxD.h"
#include "core/Spe_m.h"
#include "core/WinDirs.h"

#include "support/PromptScript.h"
#include "support/TdrRig.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the order in which the mode and load code call the window hooks. Each hook appends a
// name, and the destructor puts back the hooks that were set before.
struct Recorder {
    std::vector<std::string> steps;
    TTdrModeHooks old = TdrModeHooks;
    Recorder() {
        // step makes a hook that records the given text. The texts are literals, so the kept
        // pointer stays valid.
        auto step = [this](const char* s) { return [this, s] { steps.push_back(s); }; };
        TdrModeHooks.ClearGraph = step("clear");
        TdrModeHooks.FinishTdr = [this](bool save) {
            steps.push_back(save ? "finish+save" : "finish");
        };
        TdrModeHooks.RedrawResult = step("redraw result");
        TdrModeHooks.HidePowerSum = step("hide power sum");
        TdrModeHooks.StatusRefill = step("status refill");
        TdrModeHooks.StatusTdrPage = step("status TDR page");
        TdrModeHooks.StoreFreqMarkers = step("store FD markers");
        TdrModeHooks.LoadTimeMarkers = step("load TD markers");
        TdrModeHooks.TdrMenus = step("TDR menus");
        TdrModeHooks.RedrawAll = [this](int32_t mode) {
            steps.push_back("redraw all " + std::to_string(mode));
        };
    }
    ~Recorder() { TdrModeHooks = old; }
};

TEST(TdrMode, EnteringSwitchesTheAnalyzersOffAndShowsTheTdrType) {
    // The system's lowest frequency is 100000 counts, which is where the band's Fmin of 1 is
    // clamped.
    TdrRig r(100000, 300000000, 2048, 1000);
    Recorder rec;
    r.displ.Typ = DtLogMag;
    r.tdr.TdrType = DtLogTdr;
    r.rig.k.Spe->Active = true;
    r.rig.k.Skalar->Active = true;
    r.tdr.Fmin = 1;
    r.tdr.ValidS = r.tdr.ValidC = true;
    // Entering switches off both analyzers while keeping whether they were on. It shows the chosen
    // TDR type, clamps the band and drops the sweep and the result, calling the hooks in the
    // listed order.
    EnterTdrMode();
    EXPECT_EQ(r.displ.Typ, DtLogTdr);
    EXPECT_FALSE(r.rig.k.Spe->Active);
    EXPECT_FALSE(r.rig.k.Skalar->Active);
    EXPECT_TRUE(r.rig.k.Spe->ActiveBeforeTdr);
    EXPECT_TRUE(SkalarActiveBeforeTdr);
    EXPECT_EQ(r.tdr.Fmin, 100000); // band clamped to the system
    EXPECT_FALSE(r.tdr.ValidS || r.tdr.ValidC);
    EXPECT_EQ(rec.steps, (std::vector<std::string>{
                             "hide power sum", "status refill", "store FD markers", "TDR menus",
                             "load TD markers", "redraw all 3", "status TDR page"}));
    // Already in a time-domain type: nothing happens.
    rec.steps.clear();
    r.rig.k.Spe->Active = true;
    // With the display already in a TDR type, the call returns early: no hook runs, and the
    // analyzer switched back on stays on.
    EnterTdrMode();
    EXPECT_TRUE(rec.steps.empty());
    EXPECT_TRUE(r.rig.k.Spe->Active);
}

TEST(TdrMode, LoadingFinishesWithTheRecoveryFileOrReportsTheFault) {
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    const std::string oldUserDir = UserDir;
    // The temporary folder is both the current folder and the user folder, so the recovery file
    // lands there; both are restored at the end.
    QDir::setCurrent(dir.path());
    UserDir = dir.path().toStdString() + "/";
    {
        TdrRig r;
        // The band a saved file brings back unchanged.
        r.tdr.Fmin = 1000;
        r.tdr.Fmax = 300000000;
        r.tdr.PlanFrequencies();
        r.tdr.ValidF = true;
        Recorder rec;
        PromptScript script;
        // Recover: always succeeds.
        LoadTdrData(false);
        EXPECT_EQ(rec.steps, (std::vector<std::string>{"finish+save", "redraw result"}));
        // A file that is not there: the message, nothing finished.
        rec.steps.clear();
        // The script answers the next file dialog with this path.
        script.File(dir.filePath("none.tdr").toStdString());
        LoadTdrData(true);
        EXPECT_TRUE(rec.steps.empty());
        ASSERT_EQ(script.Of(PromptScript::Kind::Message).size(), 1u);
        EXPECT_EQ(script.Prompts().back().text, "Error in TDR file");
        // A cancelled dialog: silence.
        script.Clear();
        script.CancelFile();
        LoadTdrData(true);
        EXPECT_TRUE(script.Of(PromptScript::Kind::Message).empty());
        // A file whose info is taken as caption clears the graph first.
        bool cancelled = false;
        // Nfft must match NumBits before SaveLoad writes $$$.TDR, which the dialog below then
        // picks.
        r.tdr.Nfft = 1 << r.tdr.NumBits;
        ASSERT_TRUE(r.tdr.SaveLoad(0, false, true, cancelled));
        script.Clear();
        // Yes answers the question on the file's info. The graph is then cleared before finishing,
        // and UseFileInfo is off again afterwards.
        script.File(dir.filePath("$$$.TDR").toStdString()).Button(mrYes);
        rec.steps.clear();
        LoadTdrData(true);
        EXPECT_EQ(rec.steps, (std::vector<std::string>{"clear", "finish+save", "redraw result"}));
        EXPECT_FALSE(r.tdr.UseFileInfo);
    }
    QDir::setCurrent(old);
    UserDir = oldUserDir;
}

} // namespace
