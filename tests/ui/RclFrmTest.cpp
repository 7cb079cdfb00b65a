// The recalibration wizard against the instrument-server emulator: the
// device is a known error two-port between the master-calibrated port and
// the new reference plane, terminated by whichever standard the wizard asks
// for; each sweep is fetched through the real link and the wizard's result
// must be that two-port. Also the wizard's step rules, the abort paths and
// the refusal of an empty kit.

#include "calib/RclFrm.h"

#include "calib/DlgEta.h"
#include "calib/RflCal.h"
#include "core/Kuf.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "support/CalibRig.h"
#include "support/Near.h"
#include "support/PromptScript.h"
#include "support/StatusWindow.h"
#include "support/UiApp.h"
#include "support/WizardDriver.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <numbers>

namespace {

using C = std::complex<long double>;
constexpr long double Pi = std::numbers::pi_v<long double>;
using Row = StatusWindow::Row;

// The error two-port at sweep point i of n.
struct Box {
    C e1, e2, s; // directivity, source match, S21 S12
    C e3() const { return e1 * e2 - s; }
    // What the master-calibrated port reads for a reflection G at the new plane.
    C Measure(C G) const { return (e1 - G * e3()) / (1.0L - G * e2); }
};
Box BoxAt(const CalibRig& rig, int i) {
    const long double x = rig.X(i);
    return {C(0.04L + 0.02L * x, -0.03L), C(0.09L, 0.06L - 0.05L * x),
            std::polar(0.85L - 0.1L * x, -0.4L - 2.5L * x)};
}

// The ideal reflection of a kit's standard j at f Hz by the textbook: a
// load reflects nothing; a short or an open at an offset of V mm turns
// -1 or +1 by the offset's round trip (coaxial line, no fringing).
C Ideal(const TRflEta& kit, int j, long double f) {
    const TEtaStd& s = kit.Std[static_cast<std::size_t>(j)];
    if (j == 0)
        return 0;
    const long double lambda = 299792458.0L / f;
    const C turn = std::polar(1.0L, -4 * Pi * s.Value * 1e-3L / lambda);
    return s.Typ.str()[0] == 'S' ? -turn : turn;
}

// A device whose reflection at the new plane is known.
C Dut(const CalibRig& rig, int i) {
    return std::polar(0.3L + 0.4L * rig.X(i), 1.0L - 4 * rig.X(i));
}

struct WizardRun {
    bool app = (UiApp(), true); // before anything makes a plain core application
    CalibRig rig{41};
    WizardPrompts prompts;
    TRclF* form = nullptr;
    // Sliding-load positions the wizard is taken through (0: fixed load).
    int slidePositions = 0;
    // Answer to "Abort recalibration?" and how often Abort is pressed at the
    // first standard before the run goes on.
    std::vector<int> abortAnswers;
    bool sawStandardsDialog = false;
    std::vector<int> stepsSeen; // jload of each step shown
    // What the port reads at every standard when set: a fault in the path
    // that the wizard cannot see while measuring.
    std::function<C(int)> stuck;
    // Called at each step as it is shown.
    std::function<void()> atStep;

    WizardRun() {
        UiApp();
        rig.StartUp(true, false, false);
    }
    TRflCal& Cal() { return *rig.K().Refl->Cal; }

    // The device terminated by what the wizard asked to connect.
    void Connect() {
        const int j = form->jload;
        const int pos = form->jpos;
        if (stuck) {
            rig.SetGamma(stuck);
            return;
        }
        rig.SetGamma([this, j, pos](int i) {
            const Box b = BoxAt(rig, i);
            // The sliding load's positions, as the port reads them, lie on a
            // circle about the directivity.
            if (j == 0 && slidePositions > 0)
                return b.e1 + std::polar(0.02L, 1.3L * pos);
            return b.Measure(Ideal(Cal().Recal.Et, j, rig.Hz(i)));
        });
    }

    void Run() {
        prompts.onMessage = [this](const std::string& text, unsigned buttons) {
            if (text.rfind("CONNECT:", 0) == 0)
                Connect();
            if (text.rfind("Abort recalibration", 0) == 0 && !abortAnswers.empty()) {
                const int a = abortAnswers.front();
                abortAnswers.erase(abortAnswers.begin());
                return a;
            }
            if (buttons & mbNo)
                return static_cast<int>(mrNo);
            return static_cast<int>(mrOk);
        };
        prompts.onInput = [](const std::string& prompt, std::string& answer) {
            if (prompt.rfind("Averaging for recalibration", 0) != 0)
                return false;
            answer = "4";
            return true;
        };
        int abortsLeft = static_cast<int>(abortAnswers.size());
        ModalDriver drive([this, &abortsLeft](QWidget* w) {
            if (auto* dlg = qobject_cast<TDlgRflEta*>(w)) {
                sawStandardsDialog = true;
                dlg->bNext->click();
                return;
            }
            if (w != form)
                return;
            stepsSeen.push_back(form->jload);
            if (atStep)
                atStep();
            if (abortsLeft > 0) {
                --abortsLeft;
                form->bAbort->click();
            } else if (!form->DataOK)
                form->bRclSwp->click();
            else if (form->bNxtPosit->isEnabled() && form->Npos < slidePositions)
                form->bNxtPosit->click();
            else if (form->bNxtLoad->isEnabled())
                form->bNxtLoad->click();
            else if (form->bFinish->isEnabled())
                form->bFinish->click();
        });
        TRclF f;
        form = &f;
        f.DoRecalib();
        form = nullptr;
    }
};

// Detector counts carry about nine digits: that limits how closely the
// terms come back through the six-port.
constexpr long double TermTol = 1e-8L;

TEST(RclFrmEmulator, RecalibrationReproducesTheErrorTwoPort) {
    struct Case {
        const char* what;
        const char* loadType;
        int positions;
        int npos; // positions stored
    } cases[] = {
        {"fixed load", "FIXED LOAD", 0, 1},
        {"sliding load at five positions", "SLID LOAD", 5, 5},
    };
    for (const auto& c : cases) {
        WizardRun run;
        run.slidePositions = c.positions;
        TRflCal& cal = run.Cal();
        cal.Recal.Et.Std[0].Typ = c.loadType;
        run.rig.K().Refl->SetPlaneExt(7.5L);
        StatusWindow status;
        ASSERT_EQ(status.At(PgRefl, 3), (Row{"Plane Ext", "7.5 mm"})) << c.what;
        ASSERT_EQ(status.At(PgRefl, 5), (Row{"Calibration", "Master"})) << c.what;
        // The plane extension is taken off, and shown so, while measuring.
        std::vector<Row> planeRows;
        run.atStep = [&] { planeRows.push_back(status.At(PgRefl, 3)); };
        run.Run();

        EXPECT_TRUE(run.sawStandardsDialog) << c.what;
        ASSERT_TRUE(cal.Recal.Enabled) << c.what << "\n" << run.rig.link.Emu().Log();
        EXPECT_TRUE(cal.Recal.IsOn) << c.what;
        EXPECT_EQ(cal.NCal, run.rig.n) << c.what;
        EXPECT_EQ(run.rig.K().Refl->Avrg, 32) << c.what; // the configuration's, restored
        EXPECT_EQ(run.rig.K().Refl->GetPlaneExt(), 0) << c.what;
        ASSERT_FALSE(planeRows.empty()) << c.what;
        for (const Row& r : planeRows)
            EXPECT_EQ(r, (Row{"Plane Ext", "0 mm"})) << c.what;
        EXPECT_EQ(status.At(PgRefl, 3), (Row{"Plane Ext", "0 mm"})) << c.what;
        const Row calRow = status.At(PgRefl, 5);
        EXPECT_EQ(calRow.first, "Recalib") << c.what;
        EXPECT_EQ(calRow.second.rfind("ON (", 0), 0u) << c.what << ": " << calRow.second;
        for (const auto& b : cal.LoadBuf)
            EXPECT_FALSE(b) << c.what;
        for (const auto& b : cal.SlideBuf)
            EXPECT_FALSE(b) << c.what;
        EXPECT_EQ(run.prompts.Shown("5 valid sliding load position(s)"), c.positions == 5)
            << c.what;
        // The averaging asked for went out with the sweeps.
        const TEmuBytes params = run.rig.link.Emu().MeasParams();
        ASSERT_EQ(params.size(), static_cast<std::size_t>(MeasParamsSize));
        EXPECT_EQ(params[1] | params[2] << 8, 4) << c.what;
        for (int i = 0; i < run.rig.n; ++i) {
            const std::size_t p = static_cast<std::size_t>(i);
            const Box b = BoxAt(run.rig, i);
            EXPECT_TRUE(NearAbs(std::abs(C(cal.E1re[p], cal.E1im[p]) - b.e1), 0, TermTol))
                << c.what << " point " << i;
            EXPECT_TRUE(NearAbs(std::abs(C(cal.E2re[p], cal.E2im[p]) - b.e2), 0, TermTol))
                << c.what << " point " << i;
            EXPECT_TRUE(NearAbs(std::abs(C(cal.E3re[p], cal.E3im[p]) - b.e3()), 0, TermTol))
                << c.what << " point " << i;
        }

        // A later sweep of a known device reads its own reflection.
        run.rig.SetGamma([&run](int i) { return BoxAt(run.rig, i).Measure(Dut(run.rig, i)); });
        RunStop();
        ASSERT_EQ(run.rig.K().MeasCount, run.rig.n) << c.what;
        for (int i = 0; i < run.rig.n; ++i) {
            const C g(MeasRfl[i].re, MeasRfl[i].im);
            EXPECT_TRUE(NearAbs(std::abs(g - Dut(run.rig, i)), 0, 1e-7L))
                << c.what << " point " << i;
        }
    }
}

// The recalibrated reflectometer takes the measurement system's point
// limit, not generator 0's: here the spectrum analyzer, measuring alongside,
// allows fewer points than the generator.
TEST(RclFrmEmulator, RecalibratedReflectometerTakesTheSystemsPointLimit) {
    for (const uint16_t speLimit : {uint16_t{1000}, uint16_t{300}}) {
        SCOPED_TRACE(speLimit);
        WizardRun run;
        TKuf& k = run.rig.K();
        k.Spe->Active = true;
        k.Spe->SetLimits(k.Spe->FreMin, k.Spe->FreMax, speLimit);
        k.UpdateMode();
        k.SetFrequencies(true);
        ASSERT_EQ(k.Gen[0]->MaxPts, 2048);
        ASSERT_EQ(k.MaxPts, speLimit);
        run.Run();
        TRflCal& cal = run.Cal();
        ASSERT_TRUE(cal.Recal.Enabled) << run.rig.link.Emu().Log();
        EXPECT_EQ(k.Refl->MaxPts, speLimit);
        EXPECT_EQ(k.Refl->FreMin, cal.CalFreq[0]);
        EXPECT_EQ(k.Refl->FreMax, cal.CalFreq[static_cast<std::size_t>(cal.NCal - 1)]);
    }
}

TEST(RclFrmEmulator, OnlyTheFirstFiveStandardsOfALargerKitAreMeasured) {
    WizardRun run;
    TRflCal& cal = run.Cal();
    TRflEta& kit = cal.Recal.Et;
    const char* types[7] = {"", "SHORT", "OPEN", "SHORT", "OPEN", "SHORT", "SHORT"};
    const char* mm[7] = {"", "0", "0.6", "5", "3", "12", "20"};
    for (int j = 3; j <= 6; ++j) {
        kit.ProcessKey("Typ" + std::to_string(j), types[j]);
        kit.ProcessKey("Value" + std::to_string(j), mm[j]);
    }
    ASSERT_EQ(kit.Count, 6);
    run.Run();

    // Told before the first standard is asked for; the sixth never is.
    const auto& t = run.prompts.texts;
    const auto notice = std::find(t.begin(), t.end(),
                                  "The recalibration kit holds 6 standards besides the load.\r\n"
                                  "Only the first 5 of them are measured.");
    ASSERT_NE(notice, t.end());
    const auto firstConnect = std::find_if(
        t.begin(), t.end(), [](const std::string& s) { return s.rfind("CONNECT:", 0) == 0; });
    EXPECT_LT(notice, firstConnect);
    EXPECT_EQ(std::count_if(t.begin(), t.end(),
                            [](const std::string& s) { return s.rfind("CONNECT:", 0) == 0; }),
              6);
    EXPECT_EQ(run.stepsSeen.back(), 5);
    ASSERT_TRUE(cal.Recal.Enabled);
    for (int i = 0; i < run.rig.n; ++i) {
        const std::size_t p = static_cast<std::size_t>(i);
        const Box b = BoxAt(run.rig, i);
        EXPECT_TRUE(NearAbs(std::abs(C(cal.E1re[p], cal.E1im[p]) - b.e1), 0, TermTol)) << i;
        EXPECT_TRUE(NearAbs(std::abs(C(cal.E2re[p], cal.E2im[p]) - b.e2), 0, TermTol)) << i;
        EXPECT_TRUE(NearAbs(std::abs(C(cal.E3re[p], cal.E3im[p]) - b.e3()), 0, TermTol)) << i;
    }
}

TEST(RclFrmEmulator, AbortAnsweredNoKeepsTheStepAndYesEndsTheRun) {
    WizardRun run;
    TRflCal& cal = run.Cal();
    run.rig.K().Refl->SetPlaneExt(7.5L);
    run.abortAnswers = {mrNo, mrYes};
    StatusWindow status;
    std::vector<Row> planeRows;
    run.atStep = [&] { planeRows.push_back(status.At(PgRefl, 3)); };
    run.Run();

    // No: the same step (the load) again; Yes: the run ends there.
    EXPECT_EQ(run.stepsSeen, (std::vector<int>{0, 0}));
    EXPECT_TRUE(run.prompts.Shown("User break - calibration aborted"));
    EXPECT_FALSE(cal.Recal.Enabled);
    EXPECT_FALSE(cal.Recal.IsOn);
    EXPECT_EQ(run.rig.K().Refl->Avrg, 32);
    EXPECT_EQ(run.rig.K().Refl->GetPlaneExt(), 7.5L);
    // Taken off while measuring, and shown given back.
    EXPECT_EQ(planeRows, (std::vector<Row>(2, Row{"Plane Ext", "0 mm"})));
    EXPECT_EQ(status.At(PgRefl, 3), (Row{"Plane Ext", "7.5 mm"}));
    EXPECT_EQ(status.At(PgRefl, 5), (Row{"Calibration", "Master"}));
    for (const auto& b : cal.LoadBuf)
        EXPECT_FALSE(b);
    EXPECT_FALSE(run.prompts.Shown("CONNECT:\r\nSHORT"));
}

// The cable to the standards is off: every standard reads the same open end,
// so the terms cannot be solved. The run ends with the math error and takes
// back what it changed.
TEST(RclFrmEmulator, StandardsThatCannotBeSolvedEndWithTheMathError) {
    struct Case {
        const char* what;
        const char* loadType;
        int positions;
    } cases[] = {
        {"fixed load", "FIXED LOAD", 0},
        {"sliding load", "SLID LOAD", 3},
    };
    for (const auto& c : cases) {
        WizardRun run;
        run.slidePositions = c.positions;
        TRflCal& cal = run.Cal();
        cal.Recal.Et.Std[0].Typ = c.loadType;
        run.rig.K().Refl->SetPlaneExt(7.5L);
        run.stuck = [&run](int i) { return BoxAt(run.rig, i).Measure(1.0L); };
        StatusWindow status;
        std::vector<Row> planeRows;
        run.atStep = [&] { planeRows.push_back(status.At(PgRefl, 3)); };
        run.Run();

        ASSERT_FALSE(planeRows.empty()) << c.what;
        EXPECT_EQ(planeRows.back(), (Row{"Plane Ext", "0 mm"})) << c.what;
        // Everything was measured: the failure is the solution's.
        EXPECT_EQ(run.stepsSeen.back(), 2) << c.what;
        EXPECT_TRUE(run.prompts.Shown("Math error - recalibration procedure aborted")) << c.what;
        EXPECT_FALSE(run.prompts.Shown("Recalibration complete")) << c.what;
        EXPECT_FALSE(cal.Recal.Enabled) << c.what;
        EXPECT_FALSE(cal.Recal.IsOn) << c.what;
        EXPECT_EQ(run.rig.K().Refl->Avrg, 32) << c.what;
        EXPECT_EQ(run.rig.K().Refl->GetPlaneExt(), 7.5L) << c.what;
        EXPECT_EQ(status.At(PgRefl, 3), (Row{"Plane Ext", "7.5 mm"})) << c.what;
        EXPECT_EQ(status.At(PgRefl, 5), (Row{"Calibration", "Master"})) << c.what;
        for (const auto& b : cal.LoadBuf)
            EXPECT_FALSE(b) << c.what;
        for (const auto& b : cal.SlideBuf)
            EXPECT_FALSE(b) << c.what;

        // Without the plane extension a later sweep reads the port through
        // the master calibration alone.
        run.rig.K().Refl->SetPlaneExt(0);
        run.rig.SetGamma([](int) { return C(0.25L, -0.5L); });
        RunStop();
        ASSERT_EQ(run.rig.K().MeasCount, run.rig.n) << c.what;
        EXPECT_TRUE(NearAbs(std::abs(C(MeasRfl[3].re, MeasRfl[3].im) - C(0.25L, -0.5L)), 0, 1e-7L))
            << c.what;
    }
}

// A computation that is refused after every standard was measured ends
// with one box: the procedure's end and, in it, why. Every standard reads the
// same open end.
TEST(RclFrmEmulator, ARefusedComputationShowsOneBoxWithItsReason) {
    struct Case {
        const char* what;
        const char* loadType;
        int positions;
        const char* connector; // "" the kit's own
        std::string reason;
    } cases[] = {
        {"standards alike", "FIXED LOAD", 0, "", "The standards measured at "},
        {"sliding load positions alike", "SLID LOAD", 3, "",
         "The sliding load positions measured at "},
        // A waveguide far below its cutoff: the standards have no phase.
        {"waveguide below cutoff", "FIXED LOAD", 0, "22.86", "The phase of standard #1 ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WizardRun run;
        run.slidePositions = c.positions;
        TRflCal& cal = run.Cal();
        cal.Recal.Et.Std[0].Typ = c.loadType;
        if (*c.connector)
            cal.Recal.Et.ProcessKey("Conn", c.connector);
        // The script answers the prompts, so the step, not the connect
        // box, sets what the port reads.
        run.atStep = [&run] {
            run.rig.SetGamma([&run](int i) { return BoxAt(run.rig, i).Measure(1.0L); });
        };
        // Every box and question is answered with its quiet default (OK).
        PromptScript script;
        script.Text("4");
        run.Run();

        ASSERT_EQ(run.stepsSeen.back(), 2);
        const auto& shown = script.Prompts();
        std::size_t lastConnect = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i].text.rfind("CONNECT:", 0) == 0)
                lastConnect = i;
        ASSERT_GT(lastConnect, 0u);
        ASSERT_EQ(shown.size(), lastConnect + 2) << shown.back().text;
        const PromptScript::Prompt& box = shown.back();
        EXPECT_EQ(box.kind, PromptScript::Kind::Message);
        EXPECT_EQ(box.type, TMsgDlgType::Error);
        EXPECT_EQ(box.buttons, static_cast<unsigned>(mbOK));
        EXPECT_EQ(box.text.rfind("Math error - recalibration procedure aborted\r\n\r\n", 0), 0u)
            << box.text;
        EXPECT_NE(box.text.find(c.reason), std::string::npos) << box.text;
        EXPECT_FALSE(cal.Recal.Enabled);
    }
}

TEST(RclFrmEmulator, AKitWithoutStandardsIsRefusedBeforeAnythingIsMeasured) {
    WizardRun run;
    TRflCal& cal = run.Cal();
    cal.Recal.Et.ClearStandards();
    cal.Recal.Et.HasLoad = true;
    run.rig.link.Emu().ClearCodesSeen();
    run.Run();
    EXPECT_TRUE(run.prompts.Shown("The recalibration kit holds no standards"));
    EXPECT_FALSE(run.prompts.Shown("CONNECT:"));
    EXPECT_FALSE(run.prompts.Shown("Averaging for recalibration"));
    EXPECT_TRUE(run.stepsSeen.empty());
    EXPECT_TRUE(run.rig.link.Emu().CodesSeen().empty());
    EXPECT_FALSE(cal.Recal.Enabled);
}

// --- The step rules --------------------------------------------------------------

TEST(RclFrmSteps, ButtonsAndTextsFollowTheStepState) {
    UiApp();
    TRflEta kit(false); // load, short, open
    kit.Std[0].Typ = "SLID LOAD";
    struct Case {
        bool dataOK, slid;
        int npos, jload;
        bool nextLoad, nextPos, finish;
        const char* action;
        const char* status;
    } cases[] = {
        {false, false, 0, 0, false, false, false, "Sweep", "No data yet"},
        {true, false, 1, 0, true, false, false, "Next Load", "Data complete"},
        {true, true, 1, 0, true, true, false, "Next Sliding Load Position", "Data complete"},
        {false, true, 2, 0, true, false, false, "Sweep", "No data yet"},
        {false, true, 0, 0, false, false, false, "Sweep", "No data yet"},
        {true, true, 5, 0, true, false, false, "Next Load", "Data complete"},
        {true, false, 5, 1, true, false, false, "Next Load", "Data complete"},
        {false, false, 5, 2, false, false, false, "Sweep", "No data yet"},
        {true, false, 5, 2, false, false, true, "Finish", "Data complete"},
    };
    for (const auto& c : cases) {
        TRclF f;
        f.Eta = &kit;
        f.LastStd = 2;
        f.DataOK = c.dataOK;
        f.Bslid = c.slid;
        f.Npos = c.npos;
        f.jload = c.jload;
        f.jpos = 3;
        f.UpdateStatus();
        const std::string what = std::string(c.action) + " data " + (c.dataOK ? "ok" : "no") +
                                 " slid " + (c.slid ? "yes" : "no") + " npos " +
                                 std::to_string(c.npos) + " load " + std::to_string(c.jload);
        EXPECT_EQ(f.bNxtLoad->isEnabled(), c.nextLoad) << what;
        EXPECT_EQ(f.bNxtPosit->isEnabled(), c.nextPos) << what;
        EXPECT_EQ(f.bFinish->isEnabled(), c.finish) << what;
        EXPECT_TRUE(f.bRclSwp->isEnabled() && f.bAbort->isEnabled()) << what;
        EXPECT_EQ(f.edAction->text().toStdString(), c.action) << what;
        EXPECT_EQ(f.edRclStatus->text().toStdString(), c.status) << what;
        std::string caption;
        kit.StandardCaption(c.jload, 3, caption, c.slid);
        EXPECT_EQ(f.edLoad->text().toStdString(), caption) << what;
    }
}

} // namespace
