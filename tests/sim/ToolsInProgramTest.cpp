// The simulation program's tools as a user reaches them in the started
// program: the resonator window and the scalar calibration on the default
// setup as it is shipped, the resonator window evaluating after every sweep
// of the default model when "Continuous" is checked, the model dialog's
// cable button opening the program's cable manager, and a new velocity
// factor leaving a frequency display's sweep.

#include "sim/ProgramStart.h"

#include "calib/DlgCable.h"
#include "calib/ResonFrm.h"
#include "calib/ScCalFrm.h"
#include "core/Cable1.h"
#include "core/Spe_m.h"
#include "sim/DlgMdl.h"
#include "sim/Model.h"
#include "support/Near.h"
#include "support/WizardDriver.h"
#include "ui/Displ.h"
#include "ui/TmerD.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>

namespace {

using ToolsInTheProgram = ProgramStartTest;

// The first thing a user of the simulation does: one sweep of the default
// model, Tools > Resonator..., Evaluate. With no setting changed the window
// accepts the setup and finds the model's unloaded Q, in the response type
// it opens with and in the reflection.
TEST_F(ToolsInTheProgram, DefaultSetupsSweepIsEvaluatedByTheResonatorWindow) {
    StartAsTheProgramDoes();
    ASSERT_NE(ResonForm, nullptr);
    ASSERT_NE(ModelObj, nullptr);
    const TModel& m = *ModelObj;
    ASSERT_EQ(m.Typ, ModelResonator);
    SweepOnce();
    ASSERT_EQ(KufObj->MeasCount, KufObj->N);
    Use("miReson");
    ASSERT_TRUE(ResonForm->isVisible());

    struct Case {
        const char* what;
        int type; // the radio button clicked first; -1 none
    } cases[] = {
        {"as the window opens", -1},
        {"reflection", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.type >= 0)
            QTest::mouseClick(ResonForm->rgPeakDip->button(c.type), Qt::LeftButton);
        ResonForm->Reso = {};
        QTest::mouseClick(ResonForm->bEval, Qt::LeftButton);
        const TReson& r = ResonForm->Reso;
        EXPECT_TRUE(r.Valid) << ResonForm->Sbar1->text().toStdString();
        EXPECT_TRUE(NearRel(r.Qo, m.Quality, 0.02L)) << r.Qo;
        EXPECT_TRUE(NearRel(r.Fo, m.Freson, 1e-3L)) << r.Fo;
    }
    for (const auto& p : prompts.Prompts())
        ADD_FAILURE() << "shown: " << p.text;
}

// The scalar calibration from the Scalar menu on the default setup: its
// requirements are met, and one sweep of the thru (One Shot on, so that the
// sweep ends by itself) and Finish store it.
TEST_F(ToolsInTheProgram, DefaultSetupTakesAScalarCalibration) {
    StartAsTheProgramDoes();
    ASSERT_NE(ScCalF, nullptr);
    Use("miOneShot");
    ASSERT_TRUE(OneShot);
    WizardPrompts wizard;
    wizard.onMessage = [](const std::string& text, unsigned buttons) {
        if (text.rfind("Type of calibration", 0) == 0)
            return static_cast<int>(mrYes);
        return DefaultButtonResult(buttons);
    };
    int sweeps = 0;
    ModalDriver drive([&sweeps](QWidget* w) {
        if (w != ScCalF)
            return;
        if (!ScCalF->DataOK && sweeps < 3) {
            ++sweeps;
            ScCalF->bCalSwp->click();
        } else if (ScCalF->bFinish->isEnabled()) {
            ScCalF->bFinish->click();
        } else {
            ScCalF->bAbort->click();
        }
    });
    Use("DoSkCal");
    for (const std::string& t : wizard.texts)
        EXPECT_NE(t.rfind("The calibration cannot proceed", 0), 0u) << t;
    EXPECT_TRUE(wizard.Shown("Calibration completed"));
    EXPECT_EQ(sweeps, 1);
    EXPECT_TRUE(KufObj->Skalar->Cal.CalIsOn);
}

// The default model is a resonator and the default setup sweeps across it
// with the spectrum analyzer off (it has no tracking here, so the window
// would refuse); the user measures the reflection. Unchecked or hidden, the
// window leaves the sweep alone.
TEST_F(ToolsInTheProgram, ResonatorWindowEvaluatesAfterEverySweepWhenContinuous) {
    StartAsTheProgramDoes();
    ASSERT_NE(ResonForm, nullptr);
    ASSERT_NE(ModelObj, nullptr);
    const TModel& m = *ModelObj;
    ASSERT_EQ(m.Typ, ModelResonator);
    ASSERT_FALSE(KufObj->Spe->Active);
    Use("miReson");
    ASSERT_TRUE(ResonForm->isVisible());
    EXPECT_TRUE(prompts.Prompts().empty());
    ASSERT_FALSE(ResonForm->cbContMeas->isChecked());
    QTest::mouseClick(ResonForm->rgPeakDip->button(0), Qt::LeftButton);
    ASSERT_EQ(ResonForm->PeakDipIndex(), 0);

    struct Case {
        const char* what;
        bool continuous, shown, evaluated;
    } cases[] = {
        {"shown, not continuous", false, true, false},
        {"shown and continuous", true, true, true},
        {"continuous, a second sweep", true, true, true},
        {"continuous but hidden", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (ResonForm->cbContMeas->isChecked() != c.continuous)
            QTest::mouseClick(ResonForm->cbContMeas, Qt::LeftButton);
        ASSERT_EQ(ResonForm->BcontMeas, c.continuous);
        ResonForm->setVisible(c.shown);
        ResonForm->Reso = {};
        SweepOnce();
        ASSERT_EQ(KufObj->MeasCount, KufObj->N);
        EXPECT_EQ(ResonForm->Reso.Valid, c.evaluated);
        if (!c.evaluated)
            continue;
        // The model's own resonance; the simulated readings carry the
        // model's noise.
        const TReson& r = ResonForm->Reso;
        EXPECT_TRUE(NearRel(r.Fo, m.Freson, 1e-4L)) << r.Fo;
        EXPECT_TRUE(NearRel(r.Qo, m.Quality, 0.03L)) << r.Qo;
        EXPECT_TRUE(NearRel(r.Ql, m.Quality / (1 + m.Coupling), 0.03L)) << r.Ql;
        EXPECT_TRUE(NearRel(r.Cpl, m.Coupling, 0.03L)) << r.Cpl;
    }
}

// What is accepted in the cable manager shows in the model dialog's cable
// edits at once; what is cancelled there changes nothing.
TEST_F(ToolsInTheProgram, ModelDialogsCableButtonOpensTheCableManager) {
    StartAsTheProgramDoes();
    ASSERT_NE(DlgModel, nullptr);
    ASSERT_NE(DlgCbl, nullptr);
    ASSERT_NE(CableObj, nullptr);
    Use("Model1");
    ASSERT_TRUE(DlgModel->isVisible());

    struct Case {
        const char* what;
        const char* z;
        const char* v;
        bool ok;
        const char* zShown;
        const char* vShown;
    } cases[] = {
        {"accepted", "75", "0.66", true, "75", "0.66"},
        {"cancelled", "93", "0.8", false, "75", "0.66"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int opened = 0;
        ModalDriver drive([&](QWidget* w) {
            if (w != DlgCbl)
                return;
            ++opened;
            DlgCbl->edCharImp->setText(c.z);
            DlgCbl->edVeloc->setText(c.v);
            (c.ok ? DlgCbl->BOk : DlgCbl->BCancel)->click();
        });
        QTest::mouseClick(DlgModel->bCblMenu, Qt::LeftButton);
        EXPECT_EQ(opened, 1);
        EXPECT_FALSE(DlgCbl->isVisible());
        EXPECT_EQ(DlgModel->edCharImp->text().toStdString(), c.zShown);
        EXPECT_EQ(DlgModel->edVeloc->text().toStdString(), c.vShown);
        EXPECT_TRUE(NearRel(CableObj->Data.Z, std::stold(c.zShown), 1e-12L));
        EXPECT_TRUE(NearRel(CableObj->Data.V, std::stold(c.vShown), 1e-12L));
    }
}

// A new velocity factor from the cable manager concerns the time-domain
// result only: the sweep shown on a frequency display stays, for a redraw
// too.
TEST_F(ToolsInTheProgram, CableVelocityLeavesTheSweepOfAFrequencyDisplay) {
    StartAsTheProgramDoes();
    ASSERT_NE(DlgCbl, nullptr);
    ASSERT_NE(CableObj, nullptr);
    ASSERT_FALSE(DisplObj->IsTdrDisplay());
    SweepOnce();
    const int32_t shown = ShownPoints;
    ASSERT_GT(shown, 0);
    int opened = 0;
    ModalDriver drive([&](QWidget* w) {
        if (w != DlgCbl)
            return;
        ++opened;
        DlgCbl->edVeloc->setText(CableObj->Data.V == 0.5L ? "0.8" : "0.5");
        DlgCbl->BOk->click();
    });
    Use("CblMng1");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ShownPoints, shown);
    EXPECT_TRUE(DataValid);
    for (const auto& p : prompts.Prompts())
        ADD_FAILURE() << "shown: " << p.text;
}

} // namespace
