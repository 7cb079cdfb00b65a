// The scalar calibration wizard against the instrument-server emulator: a
// lossy thru is swept, the calibration stored, and a later sweep of a flat
// device must read 0 dB, for both analyzers and both kinds, also when the
// generator level has changed since. Also the requirements, the abort
// paths and the analyzer commands that choose a calibration's kind.

#include "calib/ScCalFrm.h"

#include "calib/ScaCal.h"
#include "core/Kuf.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "core/gen_m.h"
#include "support/CalibRig.h"
#include "support/Near.h"
#include "support/StatusWindow.h"
#include "support/UiApp.h"
#include "support/WizardDriver.h"
#include "ui/CalibCmds.h"
#include "ui/Displ.h"
#include "ui/Main.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Loss of the thru, dB, falling with frequency.
long double PathLoss(long double hz) {
    return -1 - 2 * hz / 1e9L;
}

struct ScCalRun {
    bool app = (UiApp(), true); // before anything makes a plain core application
    CalibRig rig{21};
    WizardPrompts prompts;
    TScCalF form;
    bool normal = true;
    std::vector<int> abortAnswers; // answers to "Abort calibration?", pressed first
    int sweepsClicked = 0;

    ScCalRun(bool scalar, bool refl) {
        UiApp();
        rig.StartUp(refl, scalar, !scalar);
        if (!scalar)
            rig.K().Trk.SetType(1);
    }
    // The generator at `dbm`, the six-port's incident power following it,
    // and the thru (or a flat device) behind the analyzer.
    void Device(long double dbm) {
        GenPow[0] = dbm;
        rig.Scale = 0.5L * std::pow(10.0L, dbm / 10);
        CalibRig::Sweep s;
        s.scaDb = [this, dbm](int i) { return dbm + PathLoss(rig.Hz(i)); };
        s.speDbm = s.scaDb;
        rig.SetSweep(s);
    }
    void Run() {
        prompts.onMessage = [this](const std::string& text, unsigned buttons) {
            if (text.rfind("Type of calibration", 0) == 0)
                return static_cast<int>(normal ? mrYes : mrNo);
            if (text.rfind("Abort calibration", 0) == 0 && !abortAnswers.empty()) {
                const int a = abortAnswers.front();
                abortAnswers.erase(abortAnswers.begin());
                return a;
            }
            return DefaultButtonResult(buttons);
        };
        std::size_t aborts = abortAnswers.size();
        ModalDriver drive([this, &aborts](QWidget* w) {
            if (w != &form)
                return;
            if (aborts > 0) {
                --aborts;
                form.bAbort->click();
            } else if (!form.DataOK) {
                ++sweepsClicked;
                form.bCalSwp->click();
            } else if (form.bFinish->isEnabled())
                form.bFinish->click();
        });
        form.TakeCalibTrace();
    }
};

using Row = StatusWindow::Row;

// The calibration row of the analyzer's status page.
int CalPage(bool scalar) {
    return scalar ? PgSca : PgSpe;
}
int CalRow(bool scalar) {
    return scalar ? 4 : 9;
}

constexpr long double ScaTol = 1e-4L;
constexpr long double SpeTol = 1.0L / SpeCountsPerDb + 1e-9L;

TEST(ScCalFrmEmulator, AFlatDeviceReadsZeroAfterTheCalibration) {
    struct Case {
        const char* what;
        bool scalar, normal;
    } cases[] = {
        {"scalar, normal", true, true},
        {"scalar, semivector", true, false},
        {"spectrum, normal", false, true},
        {"spectrum, semivector", false, false},
    };
    for (const auto& c : cases) {
        ScCalRun run(c.scalar, !c.normal);
        run.normal = c.normal;
        CumulAver = c.scalar;
        MaxHold = !c.scalar;
        run.Device(-10);
        StatusWindow status;
        status.Stale(CalPage(c.scalar), CalRow(c.scalar));
        run.Run();

        TKuf& k = run.rig.K();
        const TScaCal& cal = c.scalar ? k.Skalar->Cal : k.Spe->Cal;
        const std::size_t kind = c.normal ? 0 : 1;
        EXPECT_TRUE(run.prompts.Shown("Calibration completed")) << c.what;
        EXPECT_EQ(run.sweepsClicked, 1) << c.what;
        EXPECT_TRUE(cal.Have[kind]) << c.what;
        EXPECT_TRUE(cal.CalIsOn) << c.what;
        EXPECT_EQ(cal.CalTyp, kind) << c.what;
        EXPECT_EQ(cal.NCal[kind], run.rig.n) << c.what;
        EXPECT_EQ(cal.CalFreq[kind][3], k.Fr[3]) << c.what;
        EXPECT_EQ(cal.CalPower[kind], -10) << c.what;
        EXPECT_EQ(status.At(CalPage(c.scalar), CalRow(c.scalar)),
                  (Row{"Calib", c.normal ? "Normal" : "Semivector"}))
            << c.what;
        // What the run switched off is back.
        EXPECT_EQ(CumulAver, c.scalar) << c.what;
        EXPECT_EQ(MaxHold, !c.scalar) << c.what;
        CumulAver = MaxHold = false;

        // The same thru at the calibration's level, then with the generator
        // 10 dB higher: the path is what the calibration takes away.
        for (long double dbm : {-10.0L, 0.0L}) {
            run.Device(dbm);
            RunStop();
            ASSERT_EQ(k.MeasCount, run.rig.n) << c.what;
            for (int i = 0; i < run.rig.n; ++i) {
                if (c.scalar)
                    EXPECT_TRUE(NearAbs(MeasSca[i], 0, ScaTol)) << c.what << " " << dbm << " " << i;
                else
                    EXPECT_TRUE(NearAbs(MeasSpe[i], 0, SpeTol)) << c.what << " " << dbm << " " << i;
            }
        }
    }
}

TEST(ScCalFrmEmulator, AbortAnsweredNoKeepsTheStepAndYesRestoresTheAnalyzer) {
    // Each analyzer with the mode the run switches off (averaging for the
    // scalar analyzer, max hold for the spectrum analyzer) on.
    for (const bool scalar : {true, false}) {
        const char* what = scalar ? "scalar" : "spectrum";
        ScCalRun run(scalar, false);
        TKuf& k = run.rig.K();
        TScaCal& cal = scalar ? k.Skalar->Cal : k.Spe->Cal;
        cal.Have[0] = true;
        cal.CalIsOn = true;
        cal.CalVal[0][0] = 1.25L;
        bool& mode = scalar ? CumulAver : MaxHold;
        mode = true;
        run.Device(-10);
        run.abortAnswers = {mrNo, mrYes};
        StatusWindow status;
        status.Stale(CalPage(scalar), CalRow(scalar));
        run.Run();

        // No kept the wizard open at its step; the second Abort ended it.
        EXPECT_EQ(run.prompts.texts.end() - std::find(run.prompts.texts.begin(),
                                                      run.prompts.texts.end(),
                                                      "Abort calibration?"),
                  3)
            << what;
        EXPECT_EQ(run.sweepsClicked, 0) << what;
        EXPECT_TRUE(run.prompts.Shown("Calibration aborted")) << what;
        EXPECT_FALSE(run.prompts.Shown("Calibration completed")) << what;
        // The calibration that was on is on again, unchanged, and shown so.
        EXPECT_TRUE(cal.CalIsOn) << what;
        EXPECT_EQ(cal.CalVal[0][0], 1.25L) << what;
        EXPECT_EQ(status.At(CalPage(scalar), CalRow(scalar)), (Row{"Calib", "Normal"})) << what;
        EXPECT_TRUE(CumulAver == scalar && MaxHold == !scalar) << what;
        CumulAver = MaxHold = false;
    }
}

// --- Requirements ----------------------------------------------------------------

TEST(ScCalFrmRequirements, UnmetRequirementsAreListedAndNothingChanges) {
    UiApp();
    CalibRig rig(21);
    rig.StartUp(true, true, true);
    TKuf& k = rig.K();
    struct Case {
        const char* what;
        bool sca, spe, refl, powMeas;
        int trk, ctyp, display;
        std::set<int> unmet;
    } cases[] = {
        {"scalar alone", true, false, false, false, 0, 0, DtLogMag, {}},
        {"spectrum with basic tracking", false, true, false, false, 1, 0, DtLogMag, {}},
        {"spectrum with image tracking", false, true, false, false, 12, 0, DtLogMag, {}},
        {"both analyzers, semivector, no reflectometer",
         true,
         true,
         false,
         false,
         1,
         1,
         DtLogMag,
         {1, 4}},
        {"neither analyzer", false, false, true, false, 0, 0, DtLogMag, {1}},
        {"power meter mode", true, false, true, true, 0, 1, DtLogMag, {2}},
        {"spectrum without tracking", false, true, false, false, 0, 0, DtLogMag, {3}},
        {"a reflectometer display", true, false, true, false, 0, 0, DtZSmith, {5}},
    };
    for (const auto& c : cases) {
        k.Skalar->Active = c.sca;
        k.Spe->Active = c.spe;
        k.Refl->Active = c.refl;
        k.Skalar->PowMeas = c.powMeas;
        k.Trk.SetType(c.trk);
        if (c.trk == 12) // beyond the settable types: the analyzer's own image mode
            continue;
        DisplObj->Typ = static_cast<uint8_t>(c.display);
        TScCalF f;
        f.Ctyp = static_cast<TSkCalTyp>(c.ctyp);
        EXPECT_EQ(f.CheckCalPrerequisites(), !c.unmet.empty()) << c.what;
        EXPECT_EQ(f.Unmet, c.unmet) << c.what;
    }
    DisplObj->Typ = DtLogMag;

    // The whole message for unmet 1 and 4, from the wizard itself.
    k.Skalar->Active = k.Spe->Active = true;
    k.Refl->Active = false;
    k.Skalar->PowMeas = false;
    k.Trk.SetType(1);
    k.Skalar->Cal.CalIsOn = true;
    k.Skalar->Cal.Have[0] = true;
    WizardPrompts prompts;
    prompts.onMessage = [](const std::string& text, unsigned) {
        return text.rfind("Type of calibration", 0) == 0 ? mrNo : mrOk;
    };
    TScCalF f;
    f.TakeCalibTrace();
    ASSERT_EQ(prompts.texts.size(), 2u);
    EXPECT_EQ(prompts.texts[0], "Type of calibration (Normal vs. Semivector)\r\n\r\nNormal "
                                "calibration?");
    EXPECT_EQ(prompts.texts[1],
              "The calibration cannot proceed - the following is required:\r\n\r\n"
              "1. Either scalar or spectrum analyzer must be active (but not both).\r\n"
              "2. Scalar analyzer power measurement mode must be OFF.\r\n"
              "3. Spectrum analyzer Basic track mode must selected.\r\n"
              "4. For semivector calibration type, reflectometer must be active, too.\r\n"
              "5. Selected display type must conform with the device to be calibrated.\r\n"
              "\r\nErrors: 1, 4\r\n\r\n"
              "Note: Be sure you have selected desired frequency range and averaging");
    EXPECT_TRUE(k.Skalar->Cal.CalIsOn);
}

// --- The analyzer menus' calibration items ----------------------------------------

TEST(CalibCommands, EveryCalibrationItemRunsItsCommand) {
    UiApp();
    CalibRig rig(21);
    rig.StartUp(false, true, false);
    TKuf& k = rig.K();
    TForm1 form;
    Form1 = &form;
    InstallCalibCommands(form);
    for (const char* item :
         {"miRfRecal", "DoSpCal", "DoSkCal", "SpNrmCal", "SpSevCal", "SkNrmCal", "SkSevCal"}) {
        QAction* a = form.Item(item);
        ASSERT_NE(a, nullptr) << item;
        EXPECT_TRUE(form.HasCommand(MenuItemHandler(a))) << item;
    }
    EXPECT_TRUE(static_cast<bool>(MainHooks.RunRecalibration));

    // Choosing a kind puts that calibration on the sweep; a kind never taken
    // leaves the choice as it was. Either way the analyzer's calibration row
    // shows what is in force.
    StatusWindow status;
    auto click = [&status, &form](const char* item) {
        status.Stale(PgSca, 4);
        status.Stale(PgSpe, 9);
        form.Item(item)->trigger();
    };
    TScaCal& sk = k.Skalar->Cal;
    sk.Have = {true, false};
    sk.CalIsOn = true;
    sk.NCal[0] = 2;
    sk.CalFreq[0][0] = k.Fr[0];
    sk.CalFreq[0][1] = k.Fr[20];
    sk.CalVal[0][0] = 0;
    sk.CalVal[0][1] = 2;
    sk.CalTyp = 1;
    click("SkNrmCal");
    EXPECT_EQ(sk.CalTyp, 0);
    EXPECT_TRUE(NearAbs(sk.Work[0][10], 1, 1e-12L));
    EXPECT_EQ(status.At(PgSca, 4), (Row{"Calib", "Normal"}));
    EXPECT_EQ(status.At(PgSpe, 9).second, "stale");
    click("SkSevCal");
    EXPECT_EQ(sk.CalTyp, 0);
    EXPECT_EQ(status.At(PgSca, 4), (Row{"Calib", "Normal"}));
    TScaCal& sp = k.Spe->Cal;
    sp.Have = {false, true};
    sp.CalIsOn = true;
    sp.NCal[1] = 1;
    sp.CalFreq[1][0] = k.Fr[0];
    sp.CalVal[1][0] = -3;
    click("SpSevCal");
    EXPECT_EQ(sp.CalTyp, 1);
    EXPECT_EQ(sp.Work[1][7], -3);
    EXPECT_EQ(status.At(PgSpe, 9), (Row{"Calib", "Semivector"}));
    EXPECT_EQ(status.At(PgSca, 4).second, "stale");
    click("SpNrmCal");
    EXPECT_EQ(sp.CalTyp, 1);
    EXPECT_EQ(status.At(PgSpe, 9), (Row{"Calib", "Semivector"}));
    Form1 = nullptr;
    MainHooks = TMainHooks{};
}

} // namespace
