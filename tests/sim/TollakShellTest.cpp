// The simulation edition's start-up and shell: what differs from the
// instrument program's (no link, every module present, the model menu, the
// transfer commands, the model dialog and its layout section).

#include "ui/Startup.h"

#include "calib/RflCal.h"
#include "core/Daq_m.h"
#include "core/FilesWin.h"
#include "core/Globals.h"
#include "core/Kuf.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/WinDirs.h"
#include "core/gen_m.h"
#include "sim/DlgMdl.h"
#include "sim/FiltMain.h"
#include "support/PromptScript.h"
#include "support/TempHome.h"
#include "support/UiApp.h"
#include "ui/IniFile.h"
#include "ui/Main.h"
#include "ui/MainEdition.h"
#include "ui/SetApply.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>

#include <memory>
#include <string>
#include <vector>

namespace {

// Fresh globals of the simulation edition in an empty temporary home.
class TollakShellTest : public ::testing::Test {
  protected:
    // SetUp frees and recreates the globals so that each test starts from fresh ones. It points
    // UserDir into the temporary home, keeping the old value for TearDown. It also clears both
    // hook sets, so no hook installed by an earlier test stays in effect.
    void SetUp() override {
        UiApp();
        FreeGlobals();
        CreateGlobals();
        savedUserDir_ = UserDir;
        UserDir = home.Path() + "/Korlin/Tollak/";
        QDir().mkpath(QString::fromStdString(UserDir));
        StartupHooks = TStartupHooks{};
        MainHooks = TMainHooks{};
    }
    void TearDown() override {
        // The main window is released first, while the globals still exist. Only then are the
        // globals freed and UserDir restored.
        form.reset();
        StartupHooks = TStartupHooks{};
        MainHooks = TMainHooks{};
        FreeGlobals();
        UserDir = savedUserDir_;
    }
    // A main window with the edition's shell installed, as the program makes it.
    TForm1& Form() {
        // The main window is made on first use, so a test can write the layout file beforehand, as
        // the model-dialog test does. It gets its automatic ini file and the edition's shell in
        // the same order the program uses.
        if (!form) {
            form = std::make_unique<TForm1>();
            form->AutoIniFile = std::make_unique<TIniFile>(TForm1::GetAutoIniFilepath());
            InstallEditionShell(*form);
        }
        return *form;
    }
    // The simulation's own windows, made as the program block makes them.
    void MakeEditionWindows(TForm1& f) {
        // The makers are looked up by class name. A missing name fails the test, but ASSERT only
        // returns from this helper, so the caller should check the window pointers afterwards.
        TWindowMakers makers;
        AddEditionWindowMakers(makers);
        for (const char* name : {"TFiltForm", "TDlgModel"}) {
            ASSERT_TRUE(makers.count(name)) << name;
            makers[name](f);
        }
    }
    TempHome home;
    std::unique_ptr<TForm1> form;

  private:
    std::string savedUserDir_;
};

TEST_F(TollakShellTest, StartUpBuildsTheSimulatedSystemWithoutAskingAnything) {
    // The hooks stand in for the menu building, the calibration preparation and the setup loading,
    // and record the order in which they are called. The calibration stub sets CalOK so that
    // start-up sees a calibrated reflectometer.
    std::vector<std::string> calls;
    std::string setupPath;
    StartupHooks.BuildAdcMenu = [&] { calls.push_back("adc"); };
    StartupHooks.PrepareRflCal = [&] {
        calls.push_back("rflcal");
        KufObj->Refl->CalOK = true;
    };
    StartupHooks.HideUnusedMenus = [&] { calls.push_back("menus"); };
    StartupHooks.LoadSetup = [&](const std::string& p) {
        calls.push_back("setup");
        setupPath = p;
    };
    // The PromptScript collects every prompt shown during start-up, so an empty list means the
    // user was asked nothing.
    PromptScript script;
    TStartup s;
    StartSystem(s);

    EXPECT_TRUE(script.Prompts().empty());
    EXPECT_FALSE(s.AbortPgm);
    EXPECT_FALSE(s.MustTerminate);
    EXPECT_TRUE(s.BSaveStp);
    // The order is fixed: ADC menu, reflectometer calibration, menu pruning, then the setup load.
    // The setup path comes from the user folder.
    EXPECT_EQ(calls, (std::vector<std::string>{"adc", "rflcal", "menus", "setup"}));
    EXPECT_EQ(setupPath, home.Path() + "/Korlin/Tollak/Tollak0.stp");
    std::string fileLine, description, version, copyright;
    GetProgramInfo(fileLine, description, version, copyright);
    ASSERT_FALSE(version.empty());
    // The caption is built from the same version string that GetProgramInfo reports.
    EXPECT_EQ(s.Caption, "Vantor Microwave Analyzer - Simulation V " + version);

    const TKuf& k = *KufObj;
    EXPECT_TRUE(k.Present);
    EXPECT_EQ(k.TypeName, "Simulated");
    EXPECT_TRUE(k.Daq.Present);
    EXPECT_EQ(k.Daq.TypeName, "Simulated");
    EXPECT_TRUE(k.Spe->Present && k.Spe->Active);
    EXPECT_TRUE(k.Skalar->Present && k.Skalar->Active);
    EXPECT_TRUE(k.Refl->Active);
    // Both generators, indices 0 and 1, must be present and report the simulated type.
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        EXPECT_TRUE(k.Gen[static_cast<std::size_t>(g)]->Present);
        EXPECT_EQ(k.Gen[static_cast<std::size_t>(g)]->TypeName, "Simulated");
    }
    // Nothing of the instrument program's files is written by the start-up.
    EXPECT_TRUE(QDir(QString::fromStdString(UserDir)).entryList(QDir::Files).isEmpty());
}

TEST_F(TollakShellTest, ReflectometerIsCalibratedBySimulation) {
    // The program's own calibration preparation: no "RFL.CAL" is needed.
    StartupHooks.PrepareRflCal = [] { PrepareRflCal(); };
    TStartup s;
    StartSystem(s);
    EXPECT_TRUE(s.BSaveStp);
    const TRefl& r = *KufObj->Refl;
    EXPECT_TRUE(r.CalOK);
    EXPECT_TRUE(r.Active);
    EXPECT_EQ(r.TypeName, "Simulated");
    EXPECT_EQ(r.SerNo.str(), "none");
    // No recalibration was remembered, so none is applied.
    EXPECT_FALSE(r.Cal->Recal.IsOn);
}

TEST_F(TollakShellTest, MenuPruningKeepsTheModelMenu) {
    TForm1& f = Form();
    // The main window's own pruning runs first and hides Model1. The edition's hook, run after it,
    // must show Model1 again while leaving the rest pruned.
    f.HideUnusedMenus();
    ASSERT_FALSE(f.Item("Model1")->isVisible()); // the instrument program's pruning
    ASSERT_TRUE(StartupHooks.HideUnusedMenus);
    StartupHooks.HideUnusedMenus();
    EXPECT_TRUE(f.Item("Model1")->isVisible());
    EXPECT_FALSE(f.Item("miViewDbg")->isEnabled()); // the rest pruned as usual
}

TEST_F(TollakShellTest, InstrumentTransferCommandsAreInactive) {
    TForm1& f = Form();
    for (const char* item : {"miDownLoad", "miUpload", "miUpdSrv"}) {
        SCOPED_TRACE(item);
        // A fresh PromptScript is made for each command, so every command is checked for exactly
        // one OK-only prompt of its own.
        PromptScript script;
        f.Item(item)->trigger();
        ASSERT_EQ(script.Prompts().size(), 1u);
        EXPECT_EQ(script.Prompts()[0].text, "Inactive in simulation");
        EXPECT_EQ(script.Prompts()[0].buttons, static_cast<unsigned>(mbOK));
    }
}

TEST_F(TollakShellTest, ModelMenuShowsTheModelDialogNotModally) {
    TForm1& f = Form();
    MakeEditionWindows(f);
    ASSERT_NE(DlgModel, nullptr);
    ASSERT_NE(FiltForm, nullptr);
    EXPECT_FALSE(DlgModel->isVisible());
    EXPECT_FALSE(FiltForm->isVisible());
    // Triggering Model1 shows the model dialog without making it modal. Destroying the main window
    // then clears both global pointers along with the windows.
    f.Item("Model1")->trigger();
    EXPECT_TRUE(DlgModel->isVisible());
    EXPECT_FALSE(DlgModel->isModal());
    form.reset();
    // The windows go with the main window, and so do their pointers.
    EXPECT_EQ(DlgModel, nullptr);
    EXPECT_EQ(FiltForm, nullptr);
}

TEST_F(TollakShellTest, ModelDialogKeepsItsPlaceFromTheLayoutFile) {
    // The layout file holds a visible model dialog at Top 40 and Left 30. With MustTerminate set,
    // close must succeed, and the same three values must be read back from the rewritten file.
    home.WriteFile("Korlin/Tollak/Tollak0.ini",
                   "[ModelForm]\r\nVisible=1\r\nTop=40\r\nLeft=30\r\n");
    TForm1& f = Form();
    MakeEditionWindows(f);
    ASSERT_NE(DlgModel, nullptr);
    EXPECT_TRUE(DlgModel->isVisible());
    f.MustTerminate = true;
    ASSERT_TRUE(f.close());
    TIniFile ini(UserDir + "Tollak0.ini");
    EXPECT_TRUE(ini.ReadBool("ModelForm", "Visible", false));
    EXPECT_EQ(ini.ReadInteger("ModelForm", "Top", -1), 40);
    EXPECT_EQ(ini.ReadInteger("ModelForm", "Left", -1), 30);
}

TEST(TollakLayout, ModelSectionFollowsTheResonatorWindowsSection) {
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    // The model section goes right after ResonForm. Without ResonForm, it goes before the first
    // later section, such as StatusForm or MemoForm, or at the end. For example, {PwmForm,
    // StatusForm, TrackFrm} gives {PwmForm, ModelForm, StatusForm, TrackFrm}.
    const Case cases[] = {
        {"no other window", {}, {"ModelForm"}},
        {"resonator window registered",
         {"PwmForm", "ResonForm", "StatusForm", "MrkForm"},
         {"PwmForm", "ResonForm", "ModelForm", "StatusForm", "MrkForm"}},
        {"resonator window last", {"PwmForm", "ResonForm"}, {"PwmForm", "ResonForm", "ModelForm"}},
        {"no resonator window yet",
         {"PwmForm", "StatusForm", "TrackFrm"},
         {"PwmForm", "ModelForm", "StatusForm", "TrackFrm"}},
        {"only later sections", {"MemoForm", "MswList"}, {"ModelForm", "MemoForm", "MswList"}},
        {"only earlier sections", {"PwmForm"}, {"PwmForm", "ModelForm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TLayoutWriter> writers;
        for (const std::string& s : c.before)
            writers.push_back({s, nullptr});
        AddModelLayoutWriter(writers);
        std::vector<std::string> got;
        for (const TLayoutWriter& w : writers)
            got.push_back(w.Section);
        EXPECT_EQ(got, c.after);
    }
}

} // namespace
