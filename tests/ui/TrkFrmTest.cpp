/*
 * Tests for the tracking-mode window. The window is built over a tracking mode, an analyzer and
 * two generators, passed in through a links structure whose callbacks count tracking changes and
 * retunes and return a chosen range result. Each test builds a fresh window with Make, picks a
 * tracking type by clicking its radio item, and edits values through the spin boxes or scripted
 * prompts. It then checks the mode's type and parameters after Use or Close. Values the window
 * shows are set when it is constructed, so a test changes device state first and only then calls
 * Make.
 */
#include "core/TrkFrm.h"

#include "core/Spe_m.h"
#include "core/gen_m.h"
#include "support/PromptScript.h"
#include "support/UiApp.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// Frequencies are counted in 10 Hz units, so 450 kHz is stored as 45000 and 3 GHz as 3000 * MHz.
constexpr int32_t MHz = 100000;

// The window over a tracking mode, an analyzer and two generators, counting
// the measurement system's operations it triggers.
class TrkFrmTest : public ::testing::Test {
  protected:
    // Both generators start present at 100 MHz, 0 dBm, switched on and not suspended. The
    // analyzer's calibration correction starts on, so a test can see whether Use turns it off.
    void SetUp() override {
        UiApp();
        InitTrackDefaults();
        trk.Init();
        for (TGen* g : {&gen0, &gen1}) {
            g->Present = true;
            g->SetPowerLimits(true, -40, 10);
            g->SetLimits(10 * MHz, 3000 * MHz, 2048);
            g->SetAll({100 * MHz, 0, 1, 0});
        }
        spe.Present = true;
        spe.Cal.CalIsOn = true;
    }
    TTrkFrmLinks Links() {
        TTrkFrmLinks l;
        l.Trk = &trk;
        l.Spe = &spe;
        l.Gen[0] = &gen0;
        l.Gen[1] = &gen1;
        l.WorkingFreMax = [] { return 3000 * MHz; };
        // A nonzero result from this callback makes Use report that the frequencies are out of
        // range, as the 120 case below shows.
        l.CommonRange = [this] { return rangeResult; };
        l.TrackingChanged = [this] { ++trackingChanged; };
        l.RetuneFrequencies = [this] { ++retuned; };
        return l;
    }
    std::unique_ptr<TTrackFrm> Make() { return std::make_unique<TTrackFrm>(Links()); }

    TTrkMode trk;
    TSpe spe;
    TGen gen0;
    TGen gen1;
    int32_t rangeResult = 0;
    int trackingChanged = 0;
    int retuned = 0;
};

TEST_F(TrkFrmTest, TypesNeedingTheAuxiliaryGeneratorAreOfferedOnlyWithIt) {
    auto withAux = Make();
    // With the auxiliary generator present there are twelve types, ending at Mix2 LO; without it
    // only the first six remain, ending at Combi.
    ASSERT_EQ(withAux->rgItems.size(), 12);
    EXPECT_EQ(withAux->rgItems[11]->text(), "Mix2 LO");

    gen1.Present = false;
    auto without = Make();
    ASSERT_EQ(without->rgItems.size(), 6);
    EXPECT_EQ(without->rgItems[5]->text(), "Combi");
}

TEST_F(TrkFrmTest, ChoosingATypeAppliesItAtOnceAndCloseUndoesIt) {
    trk.SetType(4);
    auto w = Make();
    w->rgItems[2]->click(); // Harmo
    EXPECT_EQ(trk.GetType(), 2);
    EXPECT_TRUE(w->udMult->isEnabled());
    EXPECT_FALSE(w->udDivi->isEnabled());
    EXPECT_EQ(w->sBar1->currentMessage(), "Harmonics:   f_spe = f_gen * M");
    w->udMult->setValue(4);
    // Close restores the type and the parameters the window opened with. The table entry for type
    // 2 keeps its multiplier of 2, so the unapplied value 4 was never stored, and no retune
    // happens.
    w->bCloseClick();
    EXPECT_EQ(trk.GetType(), 4);
    EXPECT_EQ(trk.GetParams(), TrkDefaults[4]);
    EXPECT_EQ(TrkParTable[2].m, 2);
    EXPECT_EQ(retuned, 0);
}

TEST_F(TrkFrmTest, UseKeepsTheTypeAndItsParametersAreRemembered) {
    auto w = Make();
    w->rgItems[2]->click();
    w->udMult->setValue(4);
    w->bUseClick();
    EXPECT_EQ(trk.GetType(), 2);
    EXPECT_EQ(trk.GetParams().m, 4);
    EXPECT_EQ(retuned, 1);
    EXPECT_EQ(trackingChanged, 1);
    EXPECT_FALSE(spe.Cal.CalIsOn);

    // Switching away and back shows the multiplier 4 stored by Use, not the table default.
    w->rgItems[3]->click();
    w->rgItems[2]->click();
    EXPECT_EQ(w->udMult->value(), 4);
    w->bUseClick();
    EXPECT_EQ(retuned, 1); // nothing changed since the last Use
    w->bCloseClick();
    EXPECT_EQ(trk.GetType(), 2);
}

TEST_F(TrkFrmTest, BasicTrackingKeepsTheCalibrationCorrection) {
    auto w = Make();
    // Type 1 is the basic tracking type, and Use leaves the correction on, unlike type 2 above.
    w->rgItems[1]->click();
    w->bUseClick();
    EXPECT_TRUE(spe.Cal.CalIsOn);
}

TEST_F(TrkFrmTest, UpDownsWrap) {
    auto w = Make();
    // For Combi both spin boxes run from 1 to 10 and wrap around at either end.
    w->rgItems[5]->click();
    w->udMult->setValue(10);
    w->udMult->stepBy(1);
    EXPECT_EQ(w->udMult->value(), 1);
    w->udDivi->setValue(1);
    w->udDivi->stepBy(-1);
    EXPECT_EQ(w->udDivi->value(), 10);
}

TEST_F(TrkFrmTest, MixerIfIsShownAndEnteredPositiveButStoredNegative) {
    auto w = Make();
    w->rgItems[9]->click(); // Mix2 IF
    EXPECT_EQ(w->lbFshift->text(), "IF frequency");
    EXPECT_EQ(w->edFshift->text(), "450 kHz");
    PromptScript script;
    script.Text("10");
    w->edFshiftClick();
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text,
              "Intermediate (output) frequency for mixer measurement   (0 Hz to 3 GHz)");
    EXPECT_EQ(w->edFshift->text(), "10 MHz");
    EXPECT_EQ(trk.GetParams().f0a, -45000); // not applied before Use
    w->bUseClick();
    // The entered 10 MHz is stored as -1000000 units, and refilling the form from the stored
    // parameters shows it as positive again.
    EXPECT_EQ(trk.GetParams().f0a, -10 * MHz);
    w->NaplnForm(trk.GetType(), trk.GetParams());
    EXPECT_EQ(w->edFshift->text(), "10 MHz");
}

TEST_F(TrkFrmTest, LocalOscillatorIsLimitedToTheAuxiliaryGenerator) {
    // The local oscillator is limited to the range of the auxiliary generator, here 20 MHz to 2
    // GHz, not to the working maximum of 3 GHz.
    gen1.SetLimits(20 * MHz, 2000 * MHz, 2048);
    auto w = Make();
    w->rgItems[10]->click();
    PromptScript script;
    script.Text("5G");
    w->edFshiftClick();
    EXPECT_EQ(w->edFshift->text(), "2 GHz"); // clamped into the range
    EXPECT_EQ(w->Par.f0a, 2000 * MHz);
}

TEST_F(TrkFrmTest, ImpossibleRangeIsReportedAndTheChoiceStays) {
    // The out-of-range message needs only an OK. Type 8 stays chosen, and the retune before the
    // check is still counted once.
    rangeResult = 120;
    auto w = Make();
    w->rgItems[8]->click();
    PromptScript script;
    script.Button(mrOk);
    w->bUseClick();
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text, "Tracking: Frequency out of Spectrum Anal limits");
    EXPECT_EQ(trk.GetType(), 8);
    EXPECT_EQ(retuned, 1);
}

TEST_F(TrkFrmTest, PowerFieldsFollowTheMainGenerator) {
    const struct {
        bool present;
        uint8_t on, suspend;
        const char* text;
        bool enabled;
    } cases[] = {
        {true, 1, 0, "0 dBm", true},
        {true, 0, 0, "Power OFF", false},
        {true, 1, 1, "GEN suspended", false},
        {false, 1, 0, "GEN disabled", false},
    };
    for (const auto& c : cases) {
        gen0.Present = c.present;
        gen0.SetAll({100 * MHz, 0, c.on, c.suspend});
        auto w = Make();
        EXPECT_EQ(w->edPow0->text(), c.text);
        EXPECT_EQ(w->edPow0->isEnabled(), c.enabled) << c.text;
        EXPECT_EQ(w->lbPow0->isEnabled(), c.enabled) << c.text;
    }
}

TEST_F(TrkFrmTest, AuxiliaryPowerIsSettableOnlyForItsTypes) {
    gen1.SetAll({100 * MHz, -3, 1, 0});
    auto w = Make();
    EXPECT_EQ(w->edPow1->text(), "-3 dBm");
    // Types 0, 1 and 5 disable the auxiliary power field; types 6, 9 and 11 enable it.
    for (int type : {0, 1, 5, 6, 9, 11}) {
        w->rgItems[type]->click();
        EXPECT_EQ(w->edPow1->isEnabled(), type >= 6) << type;
    }
}

TEST_F(TrkFrmTest, Im3AsksToMakeTheAuxiliaryPowerEqual) {
    gen1.SetAll({100 * MHz, -5, 1, 0});
    auto w = Make();
    w->rgItems[6]->click();
    PromptScript script;
    script.Button(mrNo);
    w->bUseClick();
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text, "Tracking for IM3:\r\nAux GEN power (-5 dBm) differs from"
                                        "\r\nGEN power (0 dBm) - set it equal?");
    // The prompt list is cleared so the second Use can be checked on its own.
    script.Clear();
    gen1.SetAll({100 * MHz, 0.001f, 1, 0}); // the same on the 0.01 dB grid
    w->bUseClick();
    EXPECT_TRUE(script.Prompts().empty());
}

TEST_F(TrkFrmTest, F1OpensTheHelpAtTheWindowsKeyword) {
    TTrkFrmLinks l = Links();
    std::vector<std::string> asked;
    l.Help = [&](const std::string& k) { asked.push_back(k); };
    TTrackFrm frm(l);
    // The form is shown first so the F1 key press reaches the window.
    frm.FormShow();
    QTest::keyClick(&frm, Qt::Key_F1);
    EXPECT_EQ(asked, std::vector<std::string>{"Spectrum Analyzer Tracking Measurement"});
}

TEST_F(TrkFrmTest, LayoutKeepsTheWindowOnTheScreen) {
    auto w = Make();
    // The window stays hidden, the negative top is moved to 0, and the far-right left edge is
    // pulled back onto the screen.
    w->ApplyLayout(false, -20, 100000);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->y(), 0);
    EXPECT_LT(w->x(), 100000);
}

} // namespace
