// The power meter window: readings in dBm and watts and the switch between
// them, the frequency and offset fields, its button captions during a run
// and a zeroing, closing it, its layout section, and the readings a sweep in
// power-meter mode on the emulator hands it.

#include "core/PwmFrm.h"

#include "core/Det0.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "support/EmuLink.h"
#include "support/EmuPoints.h"
#include "support/PowerText.h"
#include "support/PromptScript.h"
#include "support/UiApp.h"
#include "ui/DevCmds.h"
#include "ui/IniFile.h"
#include "ui/Main.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t MHz = 100000;

struct WidgetAppFirst {
    WidgetAppFirst() { UiApp(); }
};

// The program against the emulator with the scalar analyzer active, the
// main window with its device commands and the power meter window.
struct PwmRig {
    WidgetAppFirst app;
    EmuLink link{0.25};
    EmuPointDevice device{link.Emu()};
    std::unique_ptr<TForm1> form;
    PromptScript prompts;

    PwmRig() {
        TKuf& k = *KufObj;
        k.Init();
        TransferSystemInfo();
        ReadSpeConfig();
        k.Refl->Present = k.Refl->Active = false;
        k.Skalar->Init();
        k.Skalar->Present = true;
        k.Skalar->Active = true;
        k.Spe->Active = false;
        k.UpdateMode();
        k.ResetPlans();
        PwmExtraCorr = false;
        OneShot = true;
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        InstallDevCmds(*form);
        SweepHooks.RunControls = [this](bool running) { form->RunControls(running); };
        SweepHooks.AnyTraceShown = [] { return true; };
        CreatePowerMeterWindow(*form);
    }
    ~PwmRig() {
        delete PwmForm;
        Form1 = nullptr;
        form.reset();
        MainHooks = TMainHooks{};
        SweepHooks = TSweepHooks{};
        PointHooks = TPointHooks{};
        OneShot = false;
        PwmExtraCorr = true;
    }
    TPwmForm& W() { return *PwmForm; }
    std::string Reading() { return W().lbPwRead->text().toStdString(); }
    std::string Unit() { return W().lbPwUnit->text().toStdString(); }
};

// A sweep of `n` points 200 Hz apart from 10 MHz, the scalar detector's
// counts rising from `first` by `step`; the points sent. Built here: a sweep start rebuilds
// the table only for a new module combination, which an earlier sweep in
// this process may already have had.
std::vector<TEmuPoint> PlanPowerMeterSweep(PwmRig& rig, int n, int32_t first, int32_t step) {
    TKuf& k = *KufObj;
    for (TFreAttr& plan : k.Fattr) {
        plan.Fdistri = FdLinear;
        plan.Fstart = 10 * MHz;
        plan.Fstop = 10 * MHz + 200 * (n - 1);
        plan.Nlin = n;
        plan.Bincr = false;
    }
    k.SetFrequencies(true);
    std::vector<TEmuPoint> pts(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        pts[static_cast<std::size_t>(i)].Fre = 10 * MHz + 200 * i;
        pts[static_cast<std::size_t>(i)].Scalar = first + step * i;
    }
    rig.device.SetPoints(pts);
    return pts;
}

bool Red(const QWidget* w) {
    return w->palette().color(QPalette::Text) == QColor(Qt::red);
}

TEST(PwmFrm, ReadingsInDbmAndWattsAndTheSwitchBetweenThem) {
    PwmRig rig;
    struct Case {
        const char* what;
        Extended dbm;
        const char* db;   // reading with dB selected
        const char* watt; // reading and unit with W selected
        const char* wattUnit;
        const char* back; // dB again after W
    };
    const Case cases[] = {
        {"milliwatts", 6.5, "6.50", "4.47", "mW", "6.50"},
        {"microwatts", -12.3456, "-12.35", "58.27", "uW", "-12.35"},
        {"watts", 33, "33.00", "2.00", "W", "33.00"},
        // Shown as 0.00 pW; back in dB it is the reading, not the text's -inf.
        {"too small for watts", -200, "-200.00", "0.00", "pW", "-200.00"},
        {"no power at all", -std::numeric_limits<Extended>::infinity(), "-300.00", "0.00", "pW",
         "-300.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.W().rbDb->click();
        rig.W().GetReading(c.dbm);
        EXPECT_EQ(rig.Reading(), c.db);
        EXPECT_EQ(rig.Unit(), "dBm");
        rig.W().rbWatt->click();
        EXPECT_EQ(rig.Reading(), c.watt);
        EXPECT_EQ(rig.Unit(), c.wattUnit);
        rig.W().rbDb->click();
        EXPECT_EQ(rig.Reading(), c.back);
        EXPECT_EQ(rig.Unit(), "dBm");
    }
}

TEST(PwmFrm, AnEmptyOrUnreadableReadingSwitchesToEmptyTexts) {
    PwmRig rig;
    rig.W().rbWatt->click();
    EXPECT_EQ(rig.Reading(), "");
    EXPECT_EQ(rig.Unit(), "");
    rig.W().rbDb->click();
    EXPECT_EQ(rig.Reading(), "");
    EXPECT_EQ(rig.Unit(), "dBm");
    rig.W().GetReading(std::nan(""));
    EXPECT_EQ(rig.Reading(), "");
    Extended last = 0;
    EXPECT_FALSE(rig.W().LastReading(last));
}

TEST(PwmFrm, FrequencyAndOffsetFields) {
    PwmRig rig;
    TSkalar& sk = *KufObj->Skalar;
    sk.PwmOfsetDB = 2;
    struct Case {
        const char* what;
        const char* freq;
        int32_t stored;
        const char* shown;
        const char* offset;
        Extended ofs;
    };
    const Case cases[] = {
        {"MHz without a suffix", "900", 900 * MHz, "900MHz", "-3.5", -3.5},
        {"with a suffix", "1.2G", 120000000, "1.2GHz", "0", 0},
        {"above the working range", "30G", KufObj->FreMax, "2.52GHz", "1500", 0},
        {"not a number", "abc", KufObj->FreMax, "2.52GHz", "x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTest::keyClicks(rig.W().edFpow, "");
        rig.W().edFpow->clear();
        QTest::keyClicks(rig.W().edFpow, c.freq);
        EXPECT_TRUE(Red(rig.W().edFpow));
        rig.W().CitajFpow();
        EXPECT_EQ(sk.Det->GetFpow(), c.stored);
        EXPECT_EQ(rig.W().edFpow->text().toStdString(), c.shown);
        EXPECT_FALSE(Red(rig.W().edFpow));
        rig.W().edOfs->clear();
        QTest::keyClicks(rig.W().edOfs, c.offset);
        EXPECT_TRUE(Red(rig.W().edOfs));
        rig.W().CitajPwmOfset();
        EXPECT_DOUBLE_EQ(double(sk.PwmOfsetDB), double(c.ofs));
        EXPECT_FALSE(Red(rig.W().edOfs));
    }
    // The menu's commands write the fields in black.
    rig.prompts.Text("12").Text("500");
    rig.form->Command("PwmOfsClick");
    rig.form->Command("PwmFrClick");
    EXPECT_EQ(rig.W().edOfs->text().toStdString(), "12");
    EXPECT_EQ(rig.W().edFpow->text().toStdString(), "500MHz");
    EXPECT_FALSE(Red(rig.W().edOfs));
}

TEST(PwmFrm, TheModeShowsTheWindowAndClosingItEndsTheMode) {
    PwmRig rig;
    TSkalar& sk = *KufObj->Skalar;
    EXPECT_FALSE(rig.W().isVisible());
    rig.form->Command("PowMtr1Click");
    EXPECT_TRUE(sk.PowMeas);
    EXPECT_TRUE(rig.W().isVisible());
    EXPECT_TRUE(MainHooks.PowerMeterWindowVisible());
    rig.W().close();
    EXPECT_FALSE(sk.PowMeas);
    EXPECT_FALSE(MainHooks.PowerMeterWindowVisible());
    // Switching the mode off from the menu closes it; so does the scalar
    // analyzer going off.
    rig.form->Command("PowMtr1Click");
    rig.form->Command("PowMtr1Click");
    EXPECT_FALSE(rig.W().isVisible());
    rig.form->Command("PowMtr1Click");
    sk.Active = false;
    MainHooks.DeviceViews(1, DevInactive);
    EXPECT_FALSE(rig.W().isVisible());
    EXPECT_FALSE(sk.PowMeas);
}

TEST(PwmFrm, LayoutIsReadBackInsideTheScreen) {
    PwmRig rig;
    const QSize screen = rig.W().screen()->size();
    TIniFile ini(rig.link.UserDir() + "layout.ini");
    ini.WriteInteger("PwmForm", "Top", screen.height() + 500);
    ini.WriteInteger("PwmForm", "Left", -40);
    TPwmForm w(&ini);
    EXPECT_EQ(w.y(), screen.height() - 50);
    EXPECT_EQ(w.x(), 0);
    KufObj->Skalar->PowMeas = true;
    TPwmForm shown(nullptr);
    EXPECT_TRUE(shown.isVisible());
    TIniFile out(rig.link.UserDir() + "out.ini");
    shown.WriteLayout(out);
    EXPECT_TRUE(out.ReadBool("PwmForm", "Visible", false));
    EXPECT_EQ(out.ReadInteger("PwmForm", "Top", -1), shown.y());
}

TEST(PwmFrm, ZeroingFromTheWindow) {
    PwmRig rig;
    TSkalar& sk = *KufObj->Skalar;
    sk.Zeroed = false;
    // Declined.
    rig.prompts.Button(mrNo).Button(mrOk);
    rig.W().bZero->click();
    EXPECT_FALSE(sk.Zeroed);
    EXPECT_EQ(rig.W().bZero->text(), "&Zero");
    // Completed: the button reads "&Abort" while the instrument works.
    rig.link.Emu().WithFaults([](TEmuFaults& f) { f.DelayMs[Cmd::DoZeroPwm] = 300; });
    std::vector<std::string> captions;
    MauxHooks.ProcessEvents = [&] { captions.push_back(rig.W().bZero->text().toStdString()); };
    rig.prompts.Clear();
    rig.prompts.Button(mrYes);
    rig.W().bZero->click();
    EXPECT_TRUE(sk.Zeroed);
    ASSERT_FALSE(captions.empty()) << rig.link.Emu().Log();
    EXPECT_EQ(captions.front(), "&Abort");
    EXPECT_EQ(rig.W().bZero->text(), "&Zero");
    // Aborted by a second click while the instrument stays silent.
    sk.Zeroed = false;
    rig.link.Emu().WithFaults([](TEmuFaults& f) {
        f.DelayMs.clear();
        f.Silent[Cmd::DoZeroPwm] = -1;
    });
    bool clicked = false;
    MauxHooks.ProcessEvents = [&] {
        if (!clicked) {
            clicked = true;
            rig.W().bZero->click();
        }
    };
    rig.prompts.Clear();
    rig.prompts.Button(mrYes).Button(mrOk);
    rig.W().bZero->click();
    MauxHooks.ProcessEvents = nullptr;
    EXPECT_FALSE(sk.Zeroed);
    const auto msgs = rig.prompts.Of(PromptScript::Kind::Message);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[1].text, "Measurement for zeroing aborted");
    EXPECT_EQ(rig.W().bZero->text(), "&Zero");
}

TEST(PwmFrm, ASweepInPowerMeterModeShowsItsReadings) {
    PwmRig rig;
    TKuf& k = *KufObj;
    TSkalar& sk = *k.Skalar;
    constexpr int N = 3;
    const std::vector<TEmuPoint> pts = PlanPowerMeterSweep(rig, N, 20000000, 5000000);
    sk.Zeroed = true;
    rig.form->Command("PowMtr1Click");
    ASSERT_TRUE(rig.W().isVisible());
    rig.W().edOfs->setText("3");
    rig.W().ClearReading();
    std::vector<std::string> startCaptions;
    MauxHooks.ProcessEvents = [&] {
        startCaptions.push_back(rig.W().bPwmStart->text().toStdString());
    };
    rig.W().bPwmStart->click();
    MauxHooks.ProcessEvents = nullptr;
    // The run took the offset field, read the last point and ended.
    EXPECT_DOUBLE_EQ(double(sk.PwmOfsetDB), 3);
    ASSERT_FALSE(startCaptions.empty()) << rig.link.Emu().Log();
    EXPECT_EQ(startCaptions.front(), "&Stop");
    EXPECT_EQ(rig.W().bPwmStart->text(), "&Start");
    Extended last = 0;
    ASSERT_TRUE(rig.W().LastReading(last)) << rig.link.Emu().Log();
    const Extended v = pts.back().Scalar / 214748364.7L;
    const Extended want = DetLawVoltToDb(sk.Det->Law, v) + sk.Det->FreqCorr + 3;
    EXPECT_NEAR(double(last), double(want), 1e-9);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(want));
    EXPECT_EQ(rig.Reading(), text);
    // The run's end marks the reading as no longer current.
    EXPECT_TRUE(rig.W().lbPwRead->palette().color(QPalette::WindowText) == QColor(Qt::red));
}

// A sweep in power-meter mode on a detector that was never zeroed: the run
// asks for the zeroing first and measures whatever the answer, then shows
// its reading in the chosen unit.
TEST(PwmFrm, ASweepOffersTheZeroingAndShowsItsReadingInTheChosenUnit) {
    const std::string offer = "Power meter not zeroed - do zeroing now?";
    const std::string disconnect = "POWER METER ZEROING:\r\n\r\nDisconnect detector.\r\nContinue?";
    struct Case {
        const char* what;
        bool watt;
        std::vector<int> buttons;
        bool silentZero; // the instrument never ends it: Abort is clicked
        bool zeroSent;
        bool zeroed;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"completed, in dBm", false, {mrYes, mrYes}, false, true, true, {offer, disconnect}},
        {"completed, in W", true, {mrYes, mrYes}, false, true, true, {offer, disconnect}},
        {"declined", false, {mrNo}, false, false, false, {offer}},
        {"detector not disconnected, in W",
         true,
         {mrYes, mrNo, mrOk},
         false,
         false,
         false,
         {offer, disconnect, "Power meter is not zeroed"}},
        {"aborted",
         false,
         {mrYes, mrYes, mrOk},
         true,
         true,
         false,
         {offer, disconnect, "Measurement for zeroing aborted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PwmRig rig;
        TKuf& k = *KufObj;
        TSkalar& sk = *k.Skalar;
        constexpr int N = 2;
        const std::vector<TEmuPoint> pts = PlanPowerMeterSweep(rig, N, 40000000, 10000000);
        sk.Zeroed = false;
        if (c.silentZero)
            rig.link.Emu().WithFaults([](TEmuFaults& f) { f.Silent[Cmd::DoZeroPwm] = -1; });
        rig.form->Command("PowMtr1Click");
        ASSERT_TRUE(rig.W().isVisible());
        (c.watt ? rig.W().rbWatt : rig.W().rbDb)->click();
        rig.W().edOfs->setText("0");
        for (int b : c.buttons)
            rig.prompts.Button(b);
        bool aborted = false;
        MauxHooks.ProcessEvents = [&] {
            if (c.silentZero && !aborted && rig.W().bZero->text() == "&Abort") {
                aborted = true;
                rig.W().bZero->click();
            }
        };
        rig.link.Emu().ClearCodesSeen();
        rig.W().bPwmStart->click();
        MauxHooks.ProcessEvents = nullptr;
        EXPECT_TRUE(rig.prompts.AllAnswered());
        std::vector<std::string> shown;
        for (const auto& p : rig.prompts.Of(PromptScript::Kind::Message))
            shown.push_back(p.text);
        EXPECT_EQ(shown, c.messages);
        EXPECT_EQ(sk.Zeroed, c.zeroed);
        const auto codes = rig.link.Emu().CodesSeen();
        EXPECT_EQ(std::find(codes.begin(), codes.end(), Cmd::DoZeroPwm) != codes.end(), c.zeroSent)
            << rig.link.Emu().Log();
        EXPECT_EQ(rig.W().bZero->text(), "&Zero");
        EXPECT_EQ(rig.W().bPwmStart->text(), "&Start");
        // Whatever the zeroing came to, the sweep measured.
        Extended last = 0;
        ASSERT_TRUE(rig.W().LastReading(last)) << rig.link.Emu().Log();
        const Extended v = pts.back().Scalar / 214748364.7L;
        const Extended want = DetLawVoltToDb(sk.Det->Law, v) + sk.Det->FreqCorr;
        EXPECT_NEAR(double(last), double(want), 1e-9);
        char dbm[32];
        std::snprintf(dbm, sizeof dbm, "%.2f", double(want));
        if (c.watt) {
            EXPECT_NE(rig.Unit(), "dBm");
            EXPECT_NEAR(WattTextToDbm(rig.Reading(), rig.Unit()), double(want), 0.03)
                << rig.Reading() << " " << rig.Unit();
            // Back in dB the reading is the measured one, not the rounded watts.
            rig.W().rbDb->click();
        }
        EXPECT_EQ(rig.Reading(), dbm);
        EXPECT_EQ(rig.Unit(), "dBm");
    }
}

} // namespace
