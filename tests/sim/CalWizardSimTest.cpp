// The calibration wizards in the simulation edition, on the device-under-test
// model: a recalibration whose standards are the model seen through a known
// error two-port, and a scalar calibration of a constant thru; each must
// complete and change the corrected readings as expected.

#include "SimSystem.h"
#include "calib/RclFrm.h"
#include "calib/RflCal.h"
#include "calib/ScCalFrm.h"
#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "sim/Model.h"
#include "support/Near.h"
#include "support/UiApp.h"
#include "support/WizardDriver.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <complex>
#include <numbers>

namespace {

using C = std::complex<long double>;
constexpr int32_t MHz = 100000;

struct SimWizard {
    bool app = (UiApp(), true); // before the system makes a plain core application
    SimSystem sys;
    WizardPrompts prompts;

    SimWizard(bool refl, bool sca, bool spe) {
        TKuf& k = sys.K();
        ModelObj->Typ = ModelConst;
        ModelObj->Runcert = 0;
        ModelObj->TrUncert = 0;
        k.Refl->Active = refl;
        k.Skalar->Active = sca;
        k.Spe->Active = spe;
        k.Refl->CalOK = true;
        k.UpdateMode();
        TFreAttr& plan = k.Plan();
        plan.Fdistri = FdLinear;
        plan.Fstart = 100 * MHz;
        plan.Fstop = 1000 * MHz;
        plan.Nlin = 31;
        plan.Bincr = false;
        k.SetFrequencies(false);
        CumulAver = MaxHold = false;
        OneShot = true;
        LastDevComb = 0;
        LastTrkType = -1;
        SweepHooks = {};
        SweepHooks.AnyTraceShown = [] { return true; };
    }
    ~SimWizard() {
        SweepHooks = {};
        OneShot = false;
    }
    // The constant model's reflection.
    static void ModelReads(C g) {
        ModelObj->RconstMag = std::abs(g);
        ModelObj->RconstArg = std::arg(g) * 180 / std::numbers::pi_v<long double>;
    }
};

// The error two-port in front of the new plane.
const C E1(0.06L, -0.02L), E2(0.1L, 0.05L), S21S12 = std::polar(0.8L, -0.7L);
C Through(C g) {
    const C e3 = E1 * E2 - S21S12;
    return (E1 - g * e3) / (1.0L - g * E2);
}

TEST(TollakCalWizards, RecalibrationOnTheModelCorrectsLaterReadings) {
    SimWizard w(true, false, false);
    TKuf& k = w.sys.K();
    TRflCal& cal = *k.Refl->Cal;
    // A load, a flush short and an open without offset: constant standards.
    TRflEta& kit = cal.Recal.Et;
    kit.Std[2].Value = 0;
    const C ideal[3] = {0, -1, 1};
    // The synthetic terms are in memory: the wizard reloads the master first.
    ASSERT_TRUE(cal.Recal.Enabled);
    w.prompts.onMessage = [&](const std::string& text, unsigned buttons) {
        if (text.rfind("CONNECT:", 0) == 0) {
            const int j = text.find("SHORT") != std::string::npos  ? 1
                          : text.find("OPEN") != std::string::npos ? 2
                                                                   : 0;
            SimWizard::ModelReads(Through(ideal[j]));
        }
        if (buttons & mbYes)
            return static_cast<int>(text.rfind("Recalibration complete", 0) == 0 ? mrNo : mrYes);
        return static_cast<int>(mrOk);
    };
    TRclF form;
    ModalDriver drive([&form](QWidget* m) {
        if (auto* d = qobject_cast<QDialog*>(m); d && d != &form) {
            if (auto* next = d->findChild<QPushButton*>("bNext"))
                next->click();
            return;
        }
        if (m != &form)
            return;
        if (!form.DataOK)
            form.bRclSwp->click();
        else if (form.bNxtLoad->isEnabled())
            form.bNxtLoad->click();
        else if (form.bFinish->isEnabled())
            form.bFinish->click();
    });
    form.DoRecalib();

    EXPECT_TRUE(w.prompts.Shown("Master calibration loaded - continue"));
    ASSERT_TRUE(cal.Recal.Enabled && cal.Recal.IsOn);
    for (int i = 0; i < k.N; ++i) {
        const std::size_t p = static_cast<std::size_t>(i);
        EXPECT_TRUE(NearAbs(std::abs(C(cal.E1re[p], cal.E1im[p]) - E1), 0, 1e-12L)) << i;
        EXPECT_TRUE(NearAbs(std::abs(C(cal.E2re[p], cal.E2im[p]) - E2), 0, 1e-12L)) << i;
    }
    // The model behind the two-port now reads as itself.
    const C dut = std::polar(0.45L, 2.0L);
    SimWizard::ModelReads(Through(dut));
    RunStop();
    ASSERT_EQ(k.MeasCount, k.N);
    for (int i = 0; i < k.N; ++i)
        EXPECT_TRUE(NearAbs(std::abs(C(MeasRfl[i].re, MeasRfl[i].im) - dut), 0, 1e-9L)) << i;
}

TEST(TollakCalWizards, ScalarCalibrationOnTheModelZeroesTheThru) {
    SimWizard w(false, true, false);
    TKuf& k = w.sys.K();
    ModelObj->RconstMag = 0.4L; // the thru's power ratio
    RunStop();
    ASSERT_EQ(k.MeasCount, k.N);
    const Extended before = MeasSca[5];
    EXPECT_GT(std::fabs(before), 1);

    w.prompts.onMessage = [](const std::string&, unsigned buttons) {
        return static_cast<int>(buttons & mbYes ? mrYes : mrOk);
    };
    TScCalF form;
    ModalDriver drive([&form](QWidget* m) {
        if (m != &form)
            return;
        if (!form.DataOK)
            form.bCalSwp->click();
        else
            form.bFinish->click();
    });
    form.TakeCalibTrace();
    EXPECT_TRUE(w.prompts.Shown("Calibration completed"));
    EXPECT_TRUE(k.Skalar->Cal.CalIsOn);

    RunStop();
    ASSERT_EQ(k.MeasCount, k.N);
    for (int i = 0; i < k.N; ++i)
        EXPECT_TRUE(NearAbs(MeasSca[i], 0, 1e-9L)) << i;
}

} // namespace
