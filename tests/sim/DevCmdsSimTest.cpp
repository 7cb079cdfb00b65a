// The Device menu's settings commands in the simulation edition: the
// simulated generators and analyzer take every setting at once, within
// their own limits, and the model and the status window show what they
// took. The port dialog's Cancel goes back to the former settings. A device
// switched off or on in the running program leaves the graph as a full
// redraw draws it, on a real X server.

#include "ProgramStart.h"
#include "SimSystem.h"
#include "calib/Tdr.h"
#include "core/DlgCom.h"
#include "core/RS232.h"
#include "core/Spe_m.h"
#include "core/gen_m.h"
#include "support/DeviceSwitch.h"
#include "support/PromptScript.h"
#include "support/StatusWindow.h"
#include "support/UiApp.h"
#include "ui/DevCmds.h"
#include "ui/Main.h"
#include "ui/StatFrm.h"
#include "ui/TmerD.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int32_t MHz = 100000;

struct WidgetAppFirst {
    WidgetAppFirst() { UiApp(); }
};

struct SimDevRig {
    WidgetAppFirst app;
    SimSystem sys;
    std::unique_ptr<TForm1> form;

    SimDevRig() {
        TKuf& k = sys.K();
        k.Refl->Active = false;
        k.Skalar->Active = false;
        k.Spe->Active = true;
        k.UpdateMode();
        k.ResetPlans();
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        InstallDevCmds(*form);
        StatForm = new TStatForm(form.get());
        InstallStatusHooks();
        StatForm->FillStatusAll();
    }
    ~SimDevRig() {
        delete StatForm;
        StatForm = nullptr;
        Form1 = nullptr;
        form.reset();
        MainHooks = TMainHooks{};
        DisplayHooks = TDisplayHooks{};
    }
    std::string Status(int page, int row) { return StatForm->Grid(page)->Cell(1, row); }
};

TGen& Gen(int g) {
    return *KufObj->Gen[static_cast<std::size_t>(g)];
}

TEST(DevCmdsSim, TheSimulatedModulesTakeEachSettingWithinTheirLimits) {
    struct Case {
        const char* what;
        const char* item;
        std::function<void(PromptScript&)> answers;
        std::function<void()> check;
        int page;
        int row;
        const char* status;
    };
    const Case cases[] = {
        {"frequency", "miGenFr", [](PromptScript& s) { s.Text("500"); },
         [] {
             EXPECT_EQ(Gen(0).GetFre(), 500 * MHz);
             EXPECT_EQ(GenFre[0], 500 * MHz);
         },
         PgGen, 0, "500 MHz"},
        // 30 Hz off the generator's 20 Hz grid: the nearer step below.
        {"frequency on the generator's grid", "miGenFr",
         [](PromptScript& s) { s.Text("100.00003"); }, [] { EXPECT_EQ(GenFre[0], 100 * MHz + 2); },
         PgGen, 0, "100.00002 MHz"},
        {"frequency above the generator", "miGenFr", [](PromptScript& s) { s.Text("3000"); },
         [] { EXPECT_EQ(GenFre[0], Gen(0).FreMax); }, PgGen, 0, "2.52 GHz"},
        {"power on the 0.01 dB grid", "miGenPw", [](PromptScript& s) { s.Text("-5.004"); },
         [] { EXPECT_FLOAT_EQ(float(GenPow[0]), -5.0f); }, PgGen, 1, "-5 dBm"},
        {"power above the generator", "miGenPw", [](PromptScript& s) { s.Text("25"); },
         [] { EXPECT_FLOAT_EQ(Gen(0).GetPower(), 10.0f); }, PgGen, 1, "10 dBm"},
        {"output on", "miGenOnOff", nullptr, [] { EXPECT_EQ(Gen(0).GetPowerOn(), 1); }, PgGen, 4,
         "Power ON"},
        {"auxiliary suspended", "miGen1Susp", nullptr, [] { EXPECT_EQ(Gen(1).GetSuspend(), 1); },
         PgGen1, 5, "YES"},
        {"analyzer suspended", "miSpeSusp", nullptr,
         [] { EXPECT_TRUE(KufObj->Spe->IsSuspended()); }, PgSpe, 11, "YES"},
        {"harmonics tracking", "miTrkHarm", nullptr, [] { EXPECT_EQ(KufObj->Trk.GetType(), 2); },
         PgSpe, 10, "Harmonics"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimDevRig rig;
        PromptScript script;
        if (c.answers)
            c.answers(script);
        QAction* item = rig.form->Item(c.item);
        ASSERT_NE(item, nullptr);
        item->trigger();
        EXPECT_TRUE(script.AllAnswered());
        // Nothing is refused: no question, no message.
        EXPECT_TRUE(script.Of(PromptScript::Kind::Message).empty());
        c.check();
        EXPECT_EQ(rig.Status(c.page, c.row), c.status);
    }
}

// The former settings answer in the simulation, so Cancel leaves with them
// connected.
TEST(DevCmdsSim, PortDialogCancelGoesBackToTheFormerRate) {
    SimDevRig rig;
    InitRs232Obj(0);
    const int32_t before = Rs232Obj->GetBaudIdx();
    TDlgComPort d;
    d.show();
    d.cbBaudRate->setCurrentText("9600");
    d.bConnectClick();
    EXPECT_TRUE(d.Connected);
    EXPECT_EQ(Rs232Obj->GetBaudIdx(), BaudIndex(9600));
    d.bCancelClick();
    EXPECT_EQ(Rs232Obj->GetBaudIdx(), before);
    EXPECT_NE(before, BaudIndex(9600));
    EXPECT_TRUE(d.Connected);
    EXPECT_EQ(d.result(), mrOk);
    EXPECT_FALSE(d.isVisible());
}

// The default model measures with the reflectometer and the scalar
// analyzer; each is switched off and on again, with its tool button and
// with its Device menu item.
class TollakDeviceSwitchX11 : public ProgramStartTest {
  protected:
    void SetUp() override {
        ProgramStartTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb")
            << "these tests need a real X server (ctest -L x11 under xvfb-run)";
    }
};

TEST_F(TollakDeviceSwitchX11, ASwitchedOffDeviceLeavesTheGraphAndComesBackWhenSwitchedOn) {
    StartAsTheProgramDoes();
    TKuf& k = *KufObj;
    ASSERT_TRUE(k.Refl->Active);
    ASSERT_TRUE(k.Skalar->Active);
    const TDeviceSwitch cases[] = {
        {"sca-button", nullptr, "sbDevSca", k.Skalar.get(), &k.Skalar->Active, 5},
        {"sca-menu", "Sca1", "SkActive", k.Skalar.get(), &k.Skalar->Active, 5},
        {"refl-button", nullptr, "sbDevRfl", k.Refl.get(), &k.Refl->Active, 1},
        {"refl-menu", "Refl1", "RfActive", k.Refl.get(), &k.Refl->Active, 1},
    };
    for (const TDeviceSwitch& c : cases)
        CheckDeviceSwitch(c, "tollak-device-", [this] { SweepOnce(); });
    EXPECT_TRUE(prompts.Of(PromptScript::Kind::Message).empty());
}

// Hidden and shown again without a new sweep; a narrower pen leaves no edge
// of the wider one.
TEST_F(TollakDeviceSwitchX11, ShowItemsAndPenWidthsRedrawTheGraphAtOnce) {
    StartAsTheProgramDoes();
    TKuf& k = *KufObj;
    SweepOnce();
    const TDeviceSwitch cases[] = {
        {"refl-show", "Refl1", "RfShow", k.Refl.get(), &k.Refl->Active, 1},
        {"sca-show", "Sca1", "SkShow", k.Skalar.get(), &k.Skalar->Active, 5},
    };
    for (const TDeviceSwitch& c : cases)
        CheckDeviceShowToggle(c, "tollak-device-");

    for (const char* width : {"6", "1"}) {
        SCOPED_TRACE(width);
        prompts.Text(width);
        UseDeviceItem("Refl1", "miRflWidth");
        EXPECT_TRUE(prompts.AllAnswered());
        EXPECT_EQ(PortWidth[1], std::stoi(width));
        ExpectGraphShowsFullRedraw(std::string("tollak-device-refl-width-") + width);
    }
}

using TollakReflectometerX11 = TollakDeviceSwitchX11;

// The plot as the screen shows it holds the reflectometer's trace.
bool PlotShowsReflTrace() {
    ToolWindowsAside();
    return HasColour(GraphShownPart(GraphPlotRect()), PortColor[1]);
}

// A new plane extension, from its key in the graph window and from the
// reflectometer's status row: the traces measured at the old plane leave
// the graph at once, which shows what a blank-and-redraw shows; the
// time-domain spectrum, result and gating are to be made anew (the rest of
// the time-domain state stays); the status row shows the new length.
TEST_F(TollakReflectometerX11, NewPlaneExtensionClearsWhatWasMeasuredAtTheOldPlane) {
    StartAsTheProgramDoes();
    ASSERT_NE(TdrObj, nullptr);
    ASSERT_NE(StatForm, nullptr);
    struct Case {
        const char* how;
        std::function<void()> use;
        const char* proposed;
        const char* answer;
        Extended mm;
        const char* row;
    };
    const Case cases[] = {
        {"ctrl-e",
         [this] {
             form->activateWindow();
             ASSERT_TRUE(
                 QTest::qWaitFor([this] { return QApplication::activeWindow() == form; }, 5000));
             QTest::keyClick(Child1, Qt::Key_E, Qt::ControlModifier);
         },
         "0", "25", 25, "25 mm"},
        {"status-row", [] { ClickStatusRow(*StatForm, PgRefl, 3); }, "25", "7.5", 7.5, "7.5 mm"},
    };
    TTdr& t = *TdrObj;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        SweepOnce();
        ASSERT_TRUE(PlotShowsReflTrace());
        t.ValidS = t.ValidC = t.ValidG = t.ValidP = t.ValidT = t.ValidW = t.ValidF = true;
        prompts.Clear();
        prompts.Text(c.answer);
        c.use();
        EXPECT_TRUE(prompts.AllAnswered());
        ASSERT_FALSE(prompts.Prompts().empty());
        // The last value set is proposed.
        EXPECT_NE(prompts.Prompts()[0].text.find("Measurement plane extension (mm of air-line)"),
                  std::string::npos);
        EXPECT_EQ(prompts.Prompts()[0].deflt, c.proposed);
        EXPECT_EQ(KufObj->Refl->GetPlaneExt(), c.mm);
        EXPECT_EQ(StatForm->Grid(PgRefl)->Cell(1, 3), c.row);
        EXPECT_FALSE(t.ValidS || t.ValidC || t.ValidG);
        EXPECT_TRUE(t.ValidP && t.ValidT && t.ValidW && t.ValidF);
        EXPECT_FALSE(DataValid);
        EXPECT_FALSE(PlotShowsReflTrace());
        ExpectGraphShowsFullRedraw(std::string("tollak-plane-ext-") + c.how);
    }
}

// Loading a recalibration (the simulation's own, asked for no file) loads
// the master calibration and applies the setup again, which drops the
// measured points: the graph is left as a full redraw shows it, without
// the old traces.
TEST_F(TollakReflectometerX11, LoadRecalibLeavesTheGraphFullyRedrawn) {
    StartAsTheProgramDoes();
    SweepOnce();
    ASSERT_TRUE(PlotShowsReflTrace());
    prompts.Clear();
    for (const char* menu : {"miDevice", "Refl1", "miRfCali"})
        emit form->SubMenu(menu)->aboutToShow();
    Use("LoadRecal1");
    EXPECT_TRUE(prompts.Prompts().empty());
    EXPECT_EQ(KufObj->MeasCount, 0);
    EXPECT_FALSE(PlotShowsReflTrace());
    ExpectGraphShowsFullRedraw("tollak-load-recalib");
}

} // namespace
