// The setup commands on the main window: quick-load items, the menus and
// buttons that follow setup values, and the window colour of the setup.

#include "ui/SetupWin.h"

#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/Spe_m.h"
#include "core/TmerD.h"
#include "core/WinDirs.h"
#include "support/EmuLink.h"
#include "support/PromptScript.h"
#include "support/UiApp.h"
#include "ui/Displ.h"
#include "ui/Main.h"
#include "ui/SetApply.h"
#include "ui/Setup.h"
#include "ui/Startup.h"
#include "ui/TmerD.h"

#include <QAction>
#include <QBrush>
#include <QMdiArea>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The widget application must exist before the emulator's link asks for one.
struct WidgetAppFirst {
    WidgetAppFirst() { UiApp(); }
};

class SetupWinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        link.Home().WriteFile("VANTOR.CFG", "DEVNAME=Vantor 9\r\n");
        TKuf& k = *KufObj;
        k.Init();
        ASSERT_TRUE(TransferSystemInfo());
        ASSERT_TRUE(ReadSpeConfig());
        k.Refl->Present = k.Refl->Active = false;
        k.Skalar->Init();
        k.Spe->Active = true;
        k.UpdateMode();
        k.ResetPlans();
        form = std::make_unique<TForm1>();
        InstallSetupCommands(*form);
    }
    void TearDown() override {
        form.reset();
        MainHooks = TMainHooks{};
        StartupHooks = TStartupHooks{};
        SetupHooks = TSetupHooks{};
        ApplyHooks = TApplyHooks{};
        ClearBeforeRun = MaxHold = Persist = CumulAver = OneShot = false;
    }

    WidgetAppFirst app;
    EmuLink link;
    std::unique_ptr<TForm1> form;
};

TEST_F(SetupWinTest, QuickLoadItemLoadsItsSetupIntoTheWindow) {
    PromptScript quiet;
    form->PicTyp = 0;
    form->ShowGenPow = false;
    ASSERT_TRUE(WriteSetupFile(UserDir + "Tune22.stp", "", SetupItemSelection));
    form->PicTyp = 2;
    form->ShowGenPow = true;
    UserStpFile = UserDir + "Tune11.stp";
    PromptScript script;
    QAction* item = form->Item("miQLoadStp22");
    ASSERT_NE(item, nullptr);
    form->Command("pClick", item);
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text, "\"Tune22.stp\" setup loaded");
    EXPECT_EQ(form->PicTyp, 0);
    EXPECT_FALSE(form->ShowGenPow);
    EXPECT_EQ(UserStpFile, UserDir + "Tune11.stp");
}

TEST_F(SetupWinTest, MenusAndButtonsFollowTheSetup) {
    const struct {
        bool cal, clear, maxHold, persist;
    } cases[] = {{false, true, true, false}, {true, false, false, true}};
    for (const auto& c : cases) {
        KufObj->Refl->CalOK = c.cal;
        ClearBeforeRun = c.clear;
        MaxHold = c.maxHold;
        Persist = c.persist;
        UpdateSetupMenus();
        for (const char* name : {"TDR2", "FindExt1", "MrkRLC"})
            EXPECT_EQ(form->Item(name)->isEnabled(), c.cal) << name;
        EXPECT_EQ(form->Item("sbClear")->isChecked(), c.clear);
        EXPECT_EQ(form->Item("sbMaxHold")->isChecked(), c.maxHold);
        EXPECT_EQ(form->Item("sbPersis")->isChecked(), c.persist);
        EXPECT_FALSE(form->Item("sbCumul")->isChecked());
    }
}

TEST_F(SetupWinTest, WindowColourTravelsWithTheSetup) {
    ReadSetupText("[Selvik main program setup]\r\nMainFormColor=255\r\n", nullptr);
    EXPECT_EQ(form->MdiArea->background().color(), QColor(255, 0, 0));
    form->MdiArea->setBackground(QColor(0, 0, 255));
    const std::string text = SetupText(false, "", nullptr);
    EXPECT_NE(text.find("\r\nMainFormColor=16711680\r\n"), std::string::npos);
}

TEST_F(SetupWinTest, ATimeDomainSetupSwitchesTheMenusBeforeAnySweep) {
    // The reflectometer calibrated, so the time-domain switch would be
    // offered; the loaded display type alone decides which menu shows.
    struct Case {
        int type;
        bool tdr;
    } cases[] = {{15, true}, {2, false}, {18, true}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TKuf& k = *KufObj;
        k.Refl->Present = k.Refl->Active = k.Refl->Show = k.Refl->CalOK = true;
        k.UpdateMode();
        PromptScript quiet;
        DisplObj->Typ = c.tdr ? 2 : 15;
        UpdateSetupMenus();
        // A load with the reflectometer's calibration in place: the file's
        // values, then the setup applied.
        ReadSetupText("[Display setup]\r\nTyp=" + std::to_string(c.type) + "\r\n\r\n", nullptr);
        ApplySetup();
        ASSERT_EQ(DisplObj->Typ, c.type);
        EXPECT_EQ(KufObj->MeasCount, 0);
        EXPECT_EQ(form->Item("TDR1")->isVisible(), c.tdr);
        EXPECT_EQ(form->Item("TDR1")->isEnabled(), c.tdr);
        EXPECT_EQ(form->Item("TdrOn")->isVisible(), !c.tdr);
        EXPECT_EQ(form->Item("Freq1")->isEnabled(), !c.tdr);
        EXPECT_EQ(form->Item("sbFreq1")->isEnabled(), !c.tdr);
    }
}

// A main window takes out the hooks it installed when it goes; a window
// that installed its own since keeps them.
TEST_F(SetupWinTest, HooksGoWithTheWindowThatInstalledThem) {
    {
        TForm1 gone;
        InstallSetupCommands(gone);
    }
    // Nothing is left that reaches the window that went.
    ASSERT_FALSE(SetupHooks.SetMainFormColor);
    ASSERT_FALSE(SetupHooks.MainFormColorNow);
    ASSERT_FALSE(SetupHooks.FromWindows);
    ASSERT_FALSE(SetupHooks.ToWindows);
    ASSERT_FALSE(ApplyHooks.GraphLabels);
    ASSERT_FALSE(ApplyHooks.EnableDevButtons);
    ASSERT_FALSE(ApplyHooks.PressDevButtons);
    ASSERT_FALSE(ApplyHooks.EndProgram);
    ASSERT_FALSE(ApplyHooks.SetupMenus);
    {
        PromptScript quiet;
        ReadSetupText("[Selvik main program setup]\r\nMainFormColor=255\r\n", nullptr);
        ApplySetup();
        UpdateSetupMenus();
    }

    // An older window going leaves the newer one's hooks in place.
    auto older = std::make_unique<TForm1>();
    InstallSetupCommands(*older);
    InstallSetupCommands(*form);
    older.reset();
    ReadSetupText("[Selvik main program setup]\r\nMainFormColor=65280\r\n", nullptr);
    EXPECT_EQ(form->MdiArea->background().color(), QColor(0, 255, 0));
    MaxHold = true;
    UpdateSetupMenus();
    EXPECT_TRUE(form->Item("sbMaxHold")->isChecked());
}

} // namespace
