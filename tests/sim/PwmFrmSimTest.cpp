// The power meter window and the port dialog in the simulation edition: a
// sweep in power-meter mode shows the model's level, zeroing needs no
// instrument, the port dialog connects at once, and in the started program
// a loaded setup brings the window with its power-meter mode.

#include "SimSystem.h"
#include "core/Det0.h"
#include "core/DlgCom.h"
#include "core/PwmFrm.h"
#include "core/RS232.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/TmerD.h"
#include "sim/Model.h"
#include "sim/ProgramStart.h"
#include "support/PowerText.h"
#include "support/PromptScript.h"
#include "support/TempHome.h"
#include "support/UiApp.h"
#include "ui/DevCmds.h"
#include "ui/Main.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct WidgetAppFirst {
    WidgetAppFirst() { UiApp(); }
};

struct SimPwmRig {
    WidgetAppFirst app;
    SimSystem sys;
    std::unique_ptr<TForm1> form;
    PromptScript prompts;
    TModelSetup savedModel;

    SimPwmRig() {
        TKuf& k = sys.K();
        k.Refl->Active = false;
        k.Spe->Active = false;
        k.Skalar->Active = true;
        k.UpdateMode();
        k.ResetPlans();
        savedModel = *ModelObj;
        ModelObj->Typ = ModelConst;
        ModelObj->RconstMag = 1;
        ModelObj->TrUncert = 0;
        PwmExtraCorr = false;
        OneShot = true;
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        InstallDevCmds(*form);
        SweepHooks.RunControls = [this](bool running) { form->RunControls(running); };
        SweepHooks.AnyTraceShown = [] { return true; };
        CreatePowerMeterWindow(*form);
    }
    ~SimPwmRig() {
        delete PwmForm;
        Form1 = nullptr;
        form.reset();
        static_cast<TModelSetup&>(*ModelObj) = savedModel;
        MainHooks = TMainHooks{};
        SweepHooks = TSweepHooks{};
        PointHooks = TPointHooks{};
        OneShot = false;
        PwmExtraCorr = true;
    }
};

TEST(PwmFrmSim, ASweepShowsTheModelsLevelWithTheOffset) {
    SimPwmRig rig;
    TSkalar& sk = *KufObj->Skalar;
    sk.Zeroed = false;
    rig.form->Command("PowMtr1Click");
    ASSERT_TRUE(PwmForm->isVisible());
    // The run asks for zeroing first; the model's zeroing always completes.
    rig.prompts.Button(mrYes).Button(mrYes);
    PwmForm->edOfs->setText("-2");
    PwmForm->bPwmStart->click();
    EXPECT_TRUE(sk.Zeroed);
    Extended last = 0;
    ASSERT_TRUE(PwmForm->LastReading(last));
    // Const model of power ratio 1: the scalar detector sees 0.7 V.
    const Extended want = DetLawVoltToDb(sk.Det->Law, 0.7L) + sk.Det->FreqCorr - 2;
    EXPECT_NEAR(double(last), double(want), 1e-9);
    EXPECT_EQ(PwmForm->bPwmStart->text(), "&Start");
    EXPECT_EQ(PwmForm->bZero->text(), "&Zero");
}

// The model's zeroing ends at once, so it is declined at either question or
// not at all; the sweep measures whatever the answer and shows the reading
// in the chosen unit.
TEST(PwmFrmSim, ASweepOffersTheZeroingAndShowsItsReadingInTheChosenUnit) {
    const std::string offer = "Power meter not zeroed - do zeroing now?";
    const std::string disconnect = "POWER METER ZEROING:\r\n\r\nDisconnect detector.\r\nContinue?";
    struct Case {
        const char* what;
        bool watt;
        std::vector<int> buttons;
        bool zeroed;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"completed, in W", true, {mrYes, mrYes}, true, {offer, disconnect}},
        {"declined, in dBm", false, {mrNo}, false, {offer}},
        {"declined, in W", true, {mrNo}, false, {offer}},
        {"detector not disconnected",
         false,
         {mrYes, mrNo, mrOk},
         false,
         {offer, disconnect, "Power meter is not zeroed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimPwmRig rig;
        TSkalar& sk = *KufObj->Skalar;
        sk.Zeroed = false;
        rig.form->Command("PowMtr1Click");
        ASSERT_TRUE(PwmForm->isVisible());
        (c.watt ? PwmForm->rbWatt : PwmForm->rbDb)->click();
        PwmForm->edOfs->setText("1.5");
        for (int b : c.buttons)
            rig.prompts.Button(b);
        PwmForm->bPwmStart->click();
        EXPECT_TRUE(rig.prompts.AllAnswered());
        std::vector<std::string> shown;
        for (const auto& p : rig.prompts.Of(PromptScript::Kind::Message))
            shown.push_back(p.text);
        EXPECT_EQ(shown, c.messages);
        EXPECT_EQ(sk.Zeroed, c.zeroed);
        EXPECT_EQ(PwmForm->bZero->text(), "&Zero");
        EXPECT_EQ(PwmForm->bPwmStart->text(), "&Start");
        Extended last = 0;
        ASSERT_TRUE(PwmForm->LastReading(last));
        const Extended want = DetLawVoltToDb(sk.Det->Law, 0.7L) + sk.Det->FreqCorr + 1.5L;
        EXPECT_NEAR(double(last), double(want), 1e-9);
        const std::string reading = PwmForm->lbPwRead->text().toStdString();
        const std::string unit = PwmForm->lbPwUnit->text().toStdString();
        char dbm[32];
        std::snprintf(dbm, sizeof dbm, "%.2f", double(want));
        if (c.watt) {
            EXPECT_NE(unit, "dBm");
            EXPECT_NEAR(WattTextToDbm(reading, unit), double(want), 0.03) << reading << " " << unit;
        } else {
            EXPECT_EQ(reading, dbm);
            EXPECT_EQ(unit, "dBm");
        }
    }
}

TEST(PwmFrmSim, ThePortDialogConnectsAtOnceAndAutoFindTakesTheFirstRate) {
    SimPwmRig rig;
    InitRs232Obj(0);
    TDlgComPort d;
    d.bConnectClick();
    EXPECT_TRUE(d.Connected);
    EXPECT_EQ(d.lbMsg->text().toStdString(), "CONNECTION ESTABLISHED");
    d.cbBaudRate->setCurrentText("9600");
    EXPECT_FALSE(d.Connected);
    QElapsedTimer t;
    t.start();
    d.bAutoFindClick();
    EXPECT_GE(t.elapsed(), 500);
    EXPECT_TRUE(d.Connected);
    EXPECT_EQ(d.cbBaudRate->currentText(), "115200");
    d.bContinueClick();
    EXPECT_EQ(d.result(), mrOk);
}

// The power-meter reading is only ever seen in the W-meter window, so a
// setup loaded with F3 brings the window along with its power-meter mode
// and takes it away with a setup measuring the scalar trace again. The
// window was closed between the saves, as after a fresh start.
class PowerMeterInTheProgram : public ProgramStartTest {
  protected:
    // `onScreen`: the window must also be mapped on the X server.
    void LoadedSetupsBringTheWindowWithTheMode(bool onScreen) {
        StartAsTheProgramDoes();
        ASSERT_NE(PwmForm, nullptr);
        TSkalar& sk = *KufObj->Skalar;
        ASSERT_TRUE(sk.Active);
        ASSERT_FALSE(PwmForm->isVisible());
        const std::string plain = UserDir + "sweep.stp";
        const std::string meter = UserDir + "meter.stp";
        prompts.File(plain).Text("");
        Use("Savesetup1");
        Use("ViewPwm");
        ASSERT_TRUE(PwmForm->isVisible());
        prompts.File(meter).Text("");
        Use("Savesetup1");
        ASSERT_NE(ReadWholeFile(meter).find("\r\nSk.PowMeas=TRUE\r\n"), std::string::npos);
        Use("ViewPwm");
        ASSERT_FALSE(PwmForm->isVisible());
        ASSERT_FALSE(sk.PowMeas);

        const struct {
            const std::string& file;
            bool meter;
        } loads[] = {{meter, true}, {meter, true}, {plain, false}, {plain, false}};
        for (const auto& c : loads) {
            SCOPED_TRACE(c.file);
            prompts.Clear();
            prompts.File(c.file);
            Use("Loadsetup1");
            EXPECT_TRUE(prompts.AllAnswered());
            QCoreApplication::processEvents();
            EXPECT_EQ(sk.PowMeas, c.meter);
            EXPECT_EQ(PwmForm->isVisible(), c.meter);
            if (onScreen && c.meter) {
                QDeadlineTimer deadline(5000);
                auto exposed = [] {
                    return PwmForm->windowHandle() && PwmForm->windowHandle()->isExposed();
                };
                while (!exposed() && !deadline.hasExpired())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                EXPECT_TRUE(exposed());
            }
            // The scalar trace gives way to the reading while it is a power
            // meter.
            EXPECT_EQ(sk.ShownNow, !c.meter);
            for (const char* menu : {"miDevice", "Sca1", "View2"})
                emit form->SubMenu(menu)->aboutToShow();
            EXPECT_EQ(form->Item("PowMtr1")->isChecked(), c.meter);
            EXPECT_EQ(form->Item("ViewPwm")->isChecked(), c.meter);
        }
    }
};
using PowerMeterInTheProgramX11 = PowerMeterInTheProgram;

TEST_F(PowerMeterInTheProgram, ALoadedSetupShowsTheWindowExactlyWithItsPowerMeterMode) {
    LoadedSetupsBringTheWindowWithTheMode(false);
}

TEST_F(PowerMeterInTheProgramX11, ALoadedSetupShowsTheWindowExactlyWithItsPowerMeterMode) {
    LoadedSetupsBringTheWindowWithTheMode(true);
}

} // namespace
