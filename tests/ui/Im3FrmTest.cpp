/*
 * Tests the IM3 calculator form, which works out any one of output power, IM3 level and intercept
 * point from the other two, and can fill an edit from a marker reading. The fixture swaps the
 * display, marker set and marker values globals for its own and restores them after each test.
 * PromptScript records any message box that a click raises. A marker is taken only when it is
 * active, on the spectrum analyzer's trace, and under a display type that converts to dBm. The
 * last test covers the Tools menu toggle and the form's ini section.
 */
#include "calib/Im3Frm.h"

#include "ui/Displ.h"
#include "ui/IniFile.h"
#include "ui/Main.h"
#include "ui/MrkD.h"

#include "support/Near.h"
#include "support/PromptScript.h"
#include "support/UiApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

class Im3FrmTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UiApp();
        oldDispl_ = DisplObj;
        oldMrk_ = MrkSet;
        oldValues_ = MrkValue;
        DisplObj = &displ;
        form = std::make_unique<TIm3Frm>(nullptr);
    }
    void TearDown() override {
        form.reset();
        DisplObj = oldDispl_;
        MrkSet = oldMrk_;
        MrkValue = oldValues_;
    }
    bool Bold(QLineEdit* e) const { return e->font().bold(); }
    std::string T(QLineEdit* e) const { return e->text().toStdString(); }

    TDispl displ;
    std::unique_ptr<TIm3Frm> form;

  private:
    TDispl* oldDispl_ = nullptr;
    TypMrk oldMrk_;
    TMrkReal oldValues_{};
};

TEST_F(Im3FrmTest, EachQuantityFromTheOtherTwo) {
    struct Case {
        const char *po, *im3, *ip3;
        int row;
        const char* result; // nullptr: the error box
        const char* error;
    };
    // The cases fit IM3 = Pout − 2·(IP3 − Pout): Pout 10 and IP3 30 give −30. Solved for IP3, 1 +
    // (1 − 2)/2 = 0.50; solved for Pout, (2·30 − 30)/3 = 10. Results show two decimals.
    const std::vector<Case> cases = {
        {"10", "0", "30", 1, "-30.00", nullptr},
        {"10", "-30", "0", 2, "30.00", nullptr},
        {"0", "-30", "30", 0, "10.00", nullptr},
        {"-7.5", "0", "12.25", 1, "-47.00", nullptr},
        {"1", "2", "0", 2, "0.50", nullptr},
        // The edit being computed may hold anything.
        {"junk", "-30", "30", 0, "10.00", nullptr},
        // A comma is not a decimal point here; the first bad row is named.
        {"10,5", "0", "30", 1, nullptr, "Invalid Pout input : 10,5"},
        {"10", "x", "y", 0, nullptr, "Invalid IM3 input : x"},
        {"10", "-30", "", 0, nullptr, "Invalid IP3 input : "},
    };
    QLineEdit* edits[3] = {form->edOutPw, form->edIm3Pw, form->edIp3};
    QPushButton* buttons[3] = {form->bEvalPo, form->bEvalIm3, form->bEvalIp3};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.po) + " " + c.im3 + " " + c.ip3);
        form->edOutPw->setText(c.po);
        form->edIm3Pw->setText(c.im3);
        form->edIp3->setText(c.ip3);
        // Bold marks the computed edit, so it is cleared first and only the clicked row may be
        // bold afterwards.
        form->ClearBold();
        PromptScript script;
        buttons[c.row]->click();
        if (c.result) {
            EXPECT_TRUE(script.Prompts().empty());
            EXPECT_EQ(T(edits[c.row]), c.result);
            for (int r = 0; r < 3; ++r)
                EXPECT_EQ(Bold(edits[r]), r == c.row) << r;
        } else {
            // Unreadable input gives exactly one box, naming the first bad field in Pout, IM3, IP3
            // order, and nothing is made bold.
            ASSERT_EQ(script.Prompts().size(), 1u);
            EXPECT_EQ(script.Prompts()[0].text, c.error);
            EXPECT_FALSE(Bold(edits[c.row]));
        }
    }
}

// Marker values in every unit the spectrum analyzer's display types offer.
TEST(Im3MarkerUnits, MarkerValuesBecomeDbm) {
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    // 1 V in 50 ohms is 20 mW.
    const Extended oneVolt = 10 * std::log10(20.0L);
    struct Case {
        int type, unit;
        Extended value;
        bool ok;
        Extended dbm;
    };
    // dBW adds 30 and dBkW adds 60, so −50 dBW and −80 dBkW are both −20 dBm. Likewise 1e4 uW, 10
    // mW, 0.01 W and 1e-5 kW are all 10 dBm. Zero or negative power, NaN, and displays without a
    // level are refused.
    const std::vector<Case> cases = {
        {DtLogPower, 0, -20, true, -20},     // dBm
        {DtLogPower, 1, -50, true, -20},     // dBW
        {DtLogPower, 2, -80, true, -20},     // dBkW
        {DtPower, 0, 1e4L, true, 10},        // uW
        {DtPower, 1, 10, true, 10},          // mW
        {DtPower, 2, 0.01L, true, 10},       // W
        {DtPower, 3, 1e-5L, true, 10},       // kW
        {DtVolts, 2, 1, true, oneVolt},      // V
        {DtVolts, 1, 1000, true, oneVolt},   // mV
        {DtLogVolts, 0, 120, true, oneVolt}, // dBuV
        {DtLogVolts, 2, 0, true, oneVolt},   // dBV
        {DtPower, 2, 0, false, 0},           // no power to take a logarithm of
        {DtVolts, 2, -1, false, 0},          {DtLogPower, 0, nan, false, 0},
        {DtLogMag, 0, -20, true, -20}, // the analyzer's level as it is
        {DtLogMag, 0, nan, false, 0},        {DtMag, 0, 0.1L, false, 0}, // not a level
        {DtVswr, 0, 1.5L, false, 0},         {DtPhase, 0, 45, false, 0},
        {DtDelay, 0, 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.type << " " << c.unit << " " << static_cast<double>(c.value));
        // The preset value is one no case expects, so a successful call must overwrite it. On
        // refusal the value is not checked.
        Extended dbm = 1234;
        EXPECT_EQ(MarkerValueToDbm(c.type, c.unit, c.value, dbm), c.ok);
        if (c.ok) {
            EXPECT_TRUE(NearAbs(dbm, c.dbm, 1e-12L));
        }
    }
}

TEST_F(Im3FrmTest, UseMarkerChecksTheMarkerAndItsUnit) {
    // Marker 3 reads channel 5 and marker 2 reads channel 6; only channel 6 counts as the spectrum
    // analyzer's trace.
    MrkSet.IsOn.fill(false);
    MrkSet.IsOn[3] = true;
    MrkSet.MrkChnl[3] = 5;
    MrkSet.IsOn[2] = true;
    MrkSet.MrkChnl[2] = 6;
    MrkValue[2] = 10;
    displ.Typ = DtPower;
    displ.CurY().Nunit = 1; // mW
    {
        // Marker 3 is on but reads the scalar trace.
        PromptScript script;
        // The Pout spin box chooses which marker the first Use button reads.
        form->udMrkPout->setValue(3);
        form->edOutPw->setText("5");
        form->bUseM1->click();
        ASSERT_EQ(script.Prompts().size(), 1u);
        EXPECT_EQ(script.Prompts()[0].text,
                  "Marker 3 must be:\r\n  1. active\r\n  2. assigned to Spectrum Analyzer");
        EXPECT_EQ(T(form->edOutPw), "5");
        EXPECT_FALSE(form->ok);
    }
    {
        // Marker 2 reads 10 mW on the spectrum trace: 10 dBm into IM3.
        PromptScript script;
        form->edOutPw->setText("1");
        form->edIm3Pw->setText("1");
        // Pout is made bold first, so the check below shows that taking a marker value clears the
        // bold mark.
        form->bEvalPo->click(); // Pout bold
        form->bUseM2->click();
        EXPECT_TRUE(script.Prompts().empty());
        // ok is true after a marker is taken and false after each refusal.
        EXPECT_TRUE(form->ok);
        EXPECT_EQ(T(form->edIm3Pw), "10.00");
        EXPECT_FALSE(Bold(form->edOutPw));
    }
    {
        // A display that shows no level: refused, the edit kept.
        displ.Typ = DtMag;
        PromptScript script;
        form->edIm3Pw->setText("-3");
        form->bUseM2->click();
        ASSERT_EQ(script.Prompts().size(), 1u);
        // rfind at position 0 tests that the message starts with this text; anything after it is
        // not pinned.
        EXPECT_EQ(
            script.Prompts()[0].text.rfind("Marker 2 value cannot be taken as a power in dBm", 0),
            0u);
        EXPECT_EQ(T(form->edIm3Pw), "-3");
    }
}

// Use Mrk clicked for each display type with the marker on each device's
// trace: only a level read on the spectrum analyzer's trace is taken; on
// LogMag, the default display, that trace holds the level in dBm itself.
TEST_F(Im3FrmTest, UseMrkTakesOnlyALevelOfTheSpectrumTrace) {
    const std::string notDevice =
        "Marker 1 must be:\r\n  1. active\r\n  2. assigned to Spectrum Analyzer";
    const std::string notLevel = "Marker 1 value cannot be taken as a power in dBm";
    struct Case {
        int type, unit, trace;
        Extended value;
        const char* pout; // nullptr: refused with `error`
        const std::string* error;
    };
    // Levels show two decimals: −23.456 becomes −23.46, and 2 mW is 10·log10(2) ≈ 3.01 dBm. Traces
    // 5 and 1 get the device message whatever the display type.
    const std::vector<Case> cases = {
        {DtLogMag, 0, 6, -23.456L, "-23.46", nullptr},
        {DtLogMag, 0, 5, -23.456L, nullptr, &notDevice}, // scalar analyzer
        {DtLogMag, 0, 1, -23.456L, nullptr, &notDevice}, // reflectometer
        {DtLogPower, 0, 6, -7.5L, "-7.50", nullptr},     // dBm
        {DtLogPower, 1, 6, -37.5L, "-7.50", nullptr},    // dBW
        {DtPower, 1, 6, 2, "3.01", nullptr},             // mW
        {DtLogVolts, 2, 6, 0, "13.01", nullptr},         // dBV: 1 V in 50 ohms
        {DtPower, 1, 5, 2, nullptr, &notDevice},
        {DtMag, 0, 6, 0.25L, nullptr, &notLevel},
        {DtVswr, 0, 6, 1.5L, nullptr, &notLevel},
        {DtPhase, 0, 6, 12, nullptr, &notLevel},
        {DtDelay, 0, 6, 3, nullptr, &notLevel},
        {DtPhase, 0, 1, 12, nullptr, &notDevice},
    };
    // The form is shown and the marker set once; each case changes only type, unit, channel and
    // value.
    form->show();
    form->udMrkPout->setValue(1);
    MrkSet.IsOn.fill(false);
    MrkSet.IsOn[1] = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << DisplTypeNames[c.type] << " unit " << c.unit << " trace " << c.trace);
        displ.Typ = static_cast<uint8_t>(c.type);
        displ.CurY().Nunit = static_cast<uint8_t>(c.unit);
        MrkSet.MrkChnl[1] = static_cast<uint8_t>(c.trace);
        MrkValue[1] = c.value;
        // A refused marker must leave the edit alone, so "99" shows whether it was touched.
        form->edOutPw->setText("99");
        PromptScript script;
        QTest::mouseClick(form->bUseM1, Qt::LeftButton);
        if (c.pout) {
            EXPECT_TRUE(script.Prompts().empty());
            EXPECT_TRUE(form->ok);
            EXPECT_EQ(T(form->edOutPw), c.pout);
        } else {
            ASSERT_EQ(script.Prompts().size(), 1u);
            EXPECT_EQ(script.Prompts()[0].text.rfind(*c.error, 0), 0u) << script.Prompts()[0].text;
            EXPECT_FALSE(form->ok);
            EXPECT_EQ(T(form->edOutPw), "99");
        }
    }
}

// The marker spin box runs from 1 to 9 and wraps at both ends.
TEST_F(Im3FrmTest, MarkerNumbersWrap) {
    form->udMrkPout->setValue(9);
    form->udMrkPout->stepBy(1);
    EXPECT_EQ(form->udMrkPout->value(), 1);
    form->udMrkPout->stepBy(-1);
    EXPECT_EQ(form->udMrkPout->value(), 9);
}

TEST_F(Im3FrmTest, ToolsItemTogglesTheWindowAndLayoutSection) {
    // The fixture's form is dropped because CreateIm3Frm builds the global Im3Frm and ties it to
    // the main window's menu item.
    form.reset();
    TForm1 main;
    CreateIm3Frm(main);
    ASSERT_NE(Im3Frm, nullptr);
    EXPECT_TRUE(main.HasCommand(MenuItemHandler(main.Item("miIm3Frm"))));
    main.Item("miIm3Frm")->trigger();
    EXPECT_TRUE(Im3Frm->isVisible());
    EXPECT_TRUE(MainHooks.Im3WindowVisible());
    main.Item("miIm3Frm")->trigger();
    EXPECT_FALSE(Im3Frm->isVisible());

    TIniFile ini;
    ini.WriteInteger("Im3Frm", "Mrk1", 12);
    ini.WriteInteger("Im3Frm", "Mrk2", 4);
    // ReadStp clamps a stored marker number to the spin box range, so 12 becomes 9 and 4 stays.
    Im3Frm->ReadStp(ini);
    EXPECT_EQ(Im3Frm->udMrkPout->value(), 9);
    EXPECT_EQ(Im3Frm->udMrkIm3->value(), 4);
    TIniFile out;
    // WriteStp stores both marker numbers, and Visible as false because the second trigger hid the
    // window.
    Im3Frm->WriteStp(out);
    EXPECT_EQ(out.ReadInteger("Im3Frm", "Mrk1", 0), 9);
    EXPECT_EQ(out.ReadInteger("Im3Frm", "Mrk2", 0), 4);
    EXPECT_FALSE(out.ReadBool("Im3Frm", "Visible", true));
    // The global form and MainHooks outlive the fixture, so they are torn down here by hand.
    delete Im3Frm;
    MainHooks = TMainHooks{};
}

} // namespace
