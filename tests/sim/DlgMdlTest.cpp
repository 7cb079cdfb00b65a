/*
 * Checks the simulation's model dialog against a model and cable owned by each test. Showing the
 * dialog fills every edit from them, and Use takes the edits back with limits and shows what was
 * stored. The tab, the radio buttons and the groups choose the model type, the time-domain method
 * and the curve options. The window's layout goes to and from an ini section. Each fixture test
 * swaps in its own global cable and, at teardown, restores it and clears the dialog hooks.
 */
#include "sim/DlgMdl.h"

#include "core/Cable1.h"
#include "sim/FiltMain.h"
#include "support/Near.h"
#include "support/PromptScript.h"
#include "support/UiApp.h"
#include "ui/IniFile.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <string>

namespace {

// The dialog over its own model and cable.
class DlgModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UiApp();
        // The global cable points at the fixture's own, so the dialog's cable edits read and write
        // `cable`; TearDown puts the saved pointer back.
        savedCable_ = CableObj;
        CableObj = &cable;
        dlg = std::make_unique<TDlgModel>(nullptr, nullptr, &model);
    }
    void TearDown() override {
        // The dialog goes first, while the global cable is still the one it was built over.
        dlg.reset();
        CableObj = savedCable_;
        // A hook set by one test, such as the cable manager's, captures that test's locals and
        // must not outlive it.
        DlgModelHooks = {};
    }
    // Keystrokes rather than setText, so the edit receives the text as a user would type it.
    void Type(QLineEdit* ed, const char* text) {
        ed->clear();
        QTest::keyClicks(ed, text);
    }
    void Use() { QTest::mouseClick(dlg->bUse, Qt::LeftButton); }

    // Declared before `dlg`, so even without TearDown the dialog would be destroyed before the
    // model and cable it uses.
    TModel model;
    TCable cable;
    std::unique_ptr<TDlgModel> dlg;

  private:
    TCable* savedCable_ = nullptr;
};

// Fields left unset here show a fresh model's values, for example "5E-2" for both noise edits.
TEST_F(DlgModelTest, ShowFillsEveryControlFromTheModel) {
    model.Typ = ModelLines;
    model.HowTdr = TdrMarconi;
    model.DipS21 = false;
    model.Invert = true;
    model.Freson = 1.2345e9L;
    model.L2par = 12e-9L;
    model.C1par = 2.2e-12L;
    cable.Data.Z = 75;
    cable.Data.V = 0.66L;
    cable.Data.Kc = 1.5e-6L;
    cable.Data.Kd = 2.25e-11L;
    dlg->show();
    EXPECT_EQ(dlg->PageControl->tabText(dlg->PageControl->currentIndex()), "Lines");
    EXPECT_TRUE(dlg->RBMarconi->isChecked());
    // DipS21 false selects item 0; Invert true selects item 1.
    EXPECT_EQ(dlg->rgDip->ItemIndex(), 0);
    EXPECT_EQ(dlg->rgInvert->ItemIndex(), 1);
    const struct {
        QLineEdit* ed;
        const char* text;
    } shown[] = {
        {dlg->edRcNoise, "5E-2"},    {dlg->edTrNoise, "5E-2"},      {dlg->EDMag, "1"},
        {dlg->EDPhase, "0"},         {dlg->EDResFreq, "1.2345GHz"}, {dlg->EDUnloadedQuality, "123"},
        {dlg->EDCouplFactor, "0.5"}, {dlg->edInputL, "1"},          {dlg->edOutputL, "4"},
        {dlg->edRload, "55"},        {dlg->edParL2, "12"},          {dlg->edSerL1, "0"},
        {dlg->edParC1, "2.2"},       {dlg->edSerC1, "1E+6"},        {dlg->edParC2, "0.5"},
        {dlg->edCharImp, "75"},      {dlg->edVeloc, "0.66"},        {dlg->edKc, "1.5E-6"},
        {dlg->edKd, "2.25E-11"},
    };
    for (const auto& s : shown)
        EXPECT_EQ(s.ed->text().toStdString(), s.text) << s.ed->objectName().toStdString() << s.text;
    // The Kc edit only shows the cable's value.
    EXPECT_TRUE(dlg->edKc->isReadOnly());
}

TEST_F(DlgModelTest, UseTakesTheEditsClampedAndShowsThemAsStored) {
    struct Case {
        // `model.*field` works because TModel is TModelSetup or derives from it.
        QLineEdit* TDlgModel::*edit;
        const char* typed;
        long double TModelSetup::*field;
        long double want;
        const char* shownAfter;
    };
    // Rows run in order on one dialog, so "xyz" keeps the 12 kHz of the row before it.
    // Out-of-range input is clamped: resonance "0" stores 1 Hz yet shows "0Hz", "-5" nH stores 0,
    // and phase "200" stores 180.
    const Case cases[] = {
        {&TDlgModel::EDResFreq, "1.2G", &TModelSetup::Freson, 1.2e9L, "1.2GHz"},
        {&TDlgModel::EDResFreq, "900", &TModelSetup::Freson, 9e8L, "900MHz"},
        {&TDlgModel::EDResFreq, "0", &TModelSetup::Freson, 1, "0Hz"},
        {&TDlgModel::EDResFreq, "12k", &TModelSetup::Freson, 12e3L, "12kHz"},
        // Unreadable text keeps the value.
        {&TDlgModel::EDResFreq, "xyz", &TModelSetup::Freson, 12e3L, "12kHz"},
        {&TDlgModel::edSerC1, "0", &TModelSetup::C1ser, 1e-18L, "1E-6"},
        {&TDlgModel::edParC2, "4,7", &TModelSetup::C2par, 4.7e-12L, "4.7"},
        {&TDlgModel::edParL1, "33", &TModelSetup::L1par, 33e-9L, "33"},
        {&TDlgModel::edSerL2, "-5", &TModelSetup::L2ser, 0, "0"},
        {&TDlgModel::EDPhase, "200", &TModelSetup::RconstArg, 180, "180"},
        {&TDlgModel::EDPhase, "?", &TModelSetup::RconstArg, 180, "180"},
        {&TDlgModel::EDMag, "junk", &TModelSetup::RconstMag, 1, "1"},
        {&TDlgModel::EDMag, "0.25", &TModelSetup::RconstMag, 0.25L, "0.25"},
        {&TDlgModel::edRload, "0", &TModelSetup::Rload, 1e-6L, "1E-6"},
        {&TDlgModel::EDCouplFactor, "0", &TModelSetup::Coupling, 1e-12L, "1E-12"},
        {&TDlgModel::EDUnloadedQuality, "2e3", &TModelSetup::Quality, 2000, "2000"},
        {&TDlgModel::edInputL, "2.5", &TModelSetup::Length2, 2.5L, "2.5"},
        {&TDlgModel::edOutputL, "7", &TModelSetup::Length1, 7, "7"},
        {&TDlgModel::edRcNoise, "-1", &TModelSetup::Runcert, 0, "0"},
        {&TDlgModel::edTrNoise, "0.001", &TModelSetup::TrUncert, 0.001L, "1E-3"},
    };
    dlg->show();
    for (const auto& c : cases) {
        Type(dlg.get()->*c.edit, c.typed);
        Use();
        // Relative tolerance, since edits are scaled on the way in; for example "33" in the nH
        // edit becomes 33e-9.
        EXPECT_TRUE(NearRel(model.*c.field, c.want, 1e-15L)) << c.typed;
        EXPECT_EQ((dlg.get()->*c.edit)->text().toStdString(), c.shownAfter) << c.typed;
    }
}

TEST_F(DlgModelTest, TabRadiosAndGroupsChooseTypeMethodAndCurve) {
    dlg->show();
    struct Case {
        const char* tab;
        uint8_t typ;
    };
    for (const Case c : {Case{"Const", ModelConst}, Case{"Lines", ModelLines},
                         Case{"Resonator", ModelResonator}, Case{"Filter", ModelFilter}}) {
        // The tab is found by its caption because tab order differs from type order (see the
        // mapping test).
        for (int i = 0; i < dlg->PageControl->count(); ++i)
            if (dlg->PageControl->tabText(i) == c.tab)
                dlg->PageControl->setCurrentIndex(i);
        Use();
        EXPECT_EQ(model.Typ, c.typ) << c.tab;
    }
    QTest::mouseClick(dlg->RBWiltron, Qt::LeftButton);
    dlg->rgDip->SetItemIndex(0);
    dlg->rgInvert->SetItemIndex(1);
    Use();
    EXPECT_EQ(model.HowTdr, TdrWiltron);
    EXPECT_FALSE(model.DipS21);
    EXPECT_TRUE(model.Invert);
}

// Selecting tab 0 without Use is lost as well: the model keeps Resonator, and the next show
// returns to that tab.
TEST_F(DlgModelTest, EditsNotTakenAreLostAtTheNextShow) {
    dlg->show();
    Type(dlg->EDMag, "0.3");
    dlg->PageControl->setCurrentIndex(0);
    QTest::mouseClick(dlg->bClose, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(model.RconstMag, 1);
    EXPECT_EQ(model.Typ, ModelResonator);
    dlg->show();
    EXPECT_EQ(dlg->EDMag->text(), "1");
    EXPECT_EQ(dlg->PageControl->tabText(dlg->PageControl->currentIndex()), "Resonator");
}

TEST_F(DlgModelTest, CableManagerRefreshesTheCableEdits) {
    dlg->show();
    int opened = 0;
    // Stands in for the cable manager; the dialog refreshes the cable edits after the hook
    // returns.
    DlgModelHooks.OpenCableManager = [&] {
        ++opened;
        cable.Data.Z = 93;
        cable.Data.Kd = 4e-11L;
    };
    QTest::mouseClick(dlg->bCblMenu, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(dlg->edCharImp->text(), "93");
    EXPECT_EQ(dlg->edKd->text(), "4E-11");
}

TEST_F(DlgModelTest, NotesExplainTheResonator) {
    // The notes come as one message, caught by the script; its lines are separated by CR LF.
    PromptScript script;
    QTest::mouseClick(dlg->bNotes, Qt::LeftButton);
    ASSERT_EQ(script.Prompts().size(), 1u);
    const std::string& text = script.Prompts()[0].text;
    EXPECT_EQ(text.rfind("TRANSMISSION:\r\nResonator is considered connected as a series "
                         "impedance\r\nbetween",
                         0),
              0u);
    EXPECT_NE(text.find("In case of reflection, C=R/Zo."), std::string::npos);
}

TEST_F(DlgModelTest, LayoutSectionRoundTripsWithItsClamps) {
    const QSize screen = dlg->screen()->size();
    TIniFile ini;
    ini.WriteInteger("ModelForm", "Top", 40);
    // The left edge of 5000 is clamped to 50 pixels inside the screen's width, and later a top of
    // -7 is clamped to 0.
    ini.WriteInteger("ModelForm", "Left", 5000);
    ini.WriteBool("ModelForm", "Visible", true);
    dlg->ReadStp(ini);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->x(), screen.width() - 50);
    EXPECT_EQ(dlg->y(), 40);

    ini.WriteInteger("ModelForm", "Top", -7);
    ini.WriteInteger("ModelForm", "Left", 12);
    ini.WriteBool("ModelForm", "Visible", false);
    dlg->ReadStp(ini);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->x(), 12);
    EXPECT_EQ(dlg->y(), 0);

    TIniFile out;
    dlg->WriteStp(out);
    // The section is written in the order Visible, Top, Left, with CR LF endings and a blank line
    // after it.
    EXPECT_EQ(out.Text(), "[ModelForm]\r\nVisible=0\r\nTop=0\r\nLeft=12\r\n\r\n");

    // A section without keys keeps the window where and as it is.
    TIniFile empty;
    dlg->ReadStp(empty);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->x(), 12);
}

TEST(DlgModelTabs, TypesAndTabsMapBothWays) {
    // Indexed by type number; the entries are tab indices, checked in both directions for all four
    // types.
    const int tabOf[4] = {0, 2, 3, 1}; // Const, Resonator, Filter, Lines
    for (int typ = 0; typ < 4; ++typ) {
        EXPECT_EQ(ModelTypeToTab(typ), tabOf[typ]);
        EXPECT_EQ(TabToModelType(tabOf[typ]), typ);
    }
}

} // namespace
