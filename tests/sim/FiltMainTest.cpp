/*
 * Drives the filter design window (TFiltForm) with Qt test input over a TFilter that the fixture
 * installs as the global FilterObj. The tests check what CitajForm and the buttons write into that
 * filter, what lines the memo holds afterwards, and which dialogs appear. The fixture points
 * FilterObj at its own fresh filter before it builds the window, and restores the previous pointer
 * after it destroys the window. As a result, every check reads the test's own filter. PromptScript
 * records each message and file dialog and answers or cancels file dialogs. That lets the tests
 * check refusals, save-dialog settings and the files written under the temporary user folder.
 */
#include "sim/FiltMain.h"

#include "CrLfLines.h"
#include "core/WinDirs.h"
#include "sim/Filtre.h"
#include "support/Near.h"
#include "support/PromptScript.h"
#include "support/SharedDialogs.h"
#include "support/TempHome.h"
#include "support/UiApp.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

namespace {

// The window over a fresh FilterObj (its start values) in a temporary user
// folder.
class FiltFormTest : public TempUserDirTest {
  protected:
    // The order matters. The temporary folder and the application come first, and FilterObj is
    // redirected before the window is constructed, so the window never sees the previous filter.
    // The old pointer is kept for TearDown.
    void SetUp() override {
        TempUserDirTest::SetUp();
        UiApp();
        saved_ = FilterObj;
        FilterObj = &filter;
        form = std::make_unique<TFiltForm>();
    }
    // Undoes SetUp in reverse order: first the window, while FilterObj still points at this
    // fixture's filter, then the saved pointer, then the temporary folder.
    void TearDown() override {
        form.reset();
        FilterObj = saved_;
        TempUserDirTest::TearDown();
    }
    // Clears the edit and then sends the text as key clicks, so the edit receives real keyboard
    // input instead of a text assigned to it directly.
    void Type(QLineEdit* ed, const char* text) {
        ed->clear();
        QTest::keyClicks(ed, text);
    }

    // Declared before form, so the filter outlives the window even if TearDown were skipped.
    TFilter filter;
    std::unique_ptr<TFiltForm> form;

  private:
    TFilter* saved_ = nullptr;
    SharedDialogsUp dialogs_;
};

TEST_F(FiltFormTest, StartsWithItsOwnChoicesAndTheFilterBands) {
    // These indices and texts are the window's own start choices. The last two checks show they
    // are not copied into the filter when the window opens.
    EXPECT_EQ(form->rgPrototype->ItemIndex(), 1);
    EXPECT_EQ(form->rgResp->ItemIndex(), 1);
    EXPECT_EQ(form->rgInpBranch->ItemIndex(), 1);
    EXPECT_EQ(form->cbOrder->currentText(), "5");
    EXPECT_EQ(form->cbRipple->currentText(), "0.2");
    EXPECT_EQ(form->cbFunit->currentText(), "MHz");
    EXPECT_EQ(form->edFedge->text(), "500");
    EXPECT_EQ(form->edFcenter->text(), "900");
    EXPECT_EQ(form->edBW->text(), "20");
    EXPECT_EQ(form->edFstart->text(), "880");
    EXPECT_EQ(form->edFstop->text(), "920");
    EXPECT_EQ(form->edZref->text(), "50");
    EXPECT_EQ(form->edPts->text(), "201");
    EXPECT_EQ(form->cbOrder->count(), 21);
    EXPECT_EQ(form->cbRipple->count(), 9);
    // Shown as band-pass with a series branch, the filter itself stays the
    // low-pass with a parallel branch until the window is used.
    EXPECT_EQ(filter.Fresp, RespLowPass);
    EXPECT_EQ(filter.InputBranch, 0);
}

TEST_F(FiltFormTest, EntriesAreReadWithTheirRangesAndUnit) {
    // Each row types three entries and picks a unit, then gives what CitajForm must store. Input
    // that is out of range or unreadable falls back to the start value, and the edge is scaled by
    // the chosen unit.
    struct Case {
        const char* pts;
        const char* zref;
        const char* edge;
        int unit;
        int32_t wantPts;
        long double wantZref, wantEdge;
    };
    // Unit 1 turns 500 into 5e8 and unit 2 turns 1.5 into 1.5e9, so the units step by 1000 from
    // index 0. Points 2 and 4095 are kept, while 1 and 5000 fall back to 201. Impedances 0 and -3
    // fall back to 50, and "25,5" reads as 25.5. An edge of "abc" or "" keeps 500 in the current
    // unit.
    const Case cases[] = {
        {"2", "75", "500", 1, 2, 75, 5e8L},
        {"4095", "50", "1.5", 2, 4095, 50, 1.5e9L},
        {"1", "0", "", 1, 201, 50, 5e8L},
        {"5000", "-3", "abc", 0, 201, 50, 5e5L},
        {"300", "25,5", "500", 0, 300, 25.5L, 5e5L},
    };
    for (const auto& c : cases) {
        Type(form->edPts, c.pts);
        Type(form->edZref, c.zref);
        Type(form->edFedge, c.edge);
        form->cbFunit->setCurrentIndex(c.unit);
        form->CitajForm();
        EXPECT_EQ(filter.Fpts, c.wantPts) << c.pts;
        EXPECT_TRUE(NearRel(filter.Zref, c.wantZref, 1e-15L)) << c.zref;
        EXPECT_TRUE(NearRel(filter.Fedge, c.wantEdge, 1e-15L)) << c.edge;
        EXPECT_EQ(filter.Funit, c.unit);
    }
    // Switching the unit leaves the numbers in the edits as they are.
    Type(form->edFstop, "920");
    // The unit list only changes how the typed number is scaled when it is read: 920 with unit 0
    // becomes 9.2e5 Hz.
    form->cbFunit->setCurrentIndex(0);
    EXPECT_EQ(form->edFstop->text(), "920");
    form->CitajForm();
    EXPECT_TRUE(NearRel(filter.Fstop, 9.2e5L, 1e-15L));
    // Order and ripple come from the lists; kind, branch and response from
    // the radio groups.
    form->cbOrder->setCurrentIndex(6);
    form->cbRipple->setCurrentIndex(7);
    form->rgPrototype->SetItemIndex(0);
    form->rgInpBranch->SetItemIndex(0);
    form->rgResp->SetItemIndex(3);
    form->CitajForm();
    EXPECT_EQ(filter.n, 7);
    EXPECT_EQ(filter.GetRipple(), 2);
    EXPECT_EQ(filter.Ftype, 0);
    EXPECT_EQ(filter.InputBranch, 0);
    EXPECT_EQ(filter.Fresp, RespHighPass);
}

TEST_F(FiltFormTest, SynthesisAppendsItsReportAndKeepsTheDesign) {
    // Clicking Synth first reads the window: order index 2 gives 3, with band-pass and series
    // input at 900 MHz. It then appends the report, split at CR LF, to the memo. A second click
    // appends the same lines again, and the clear button empties the memo.
    form->cbOrder->setCurrentIndex(2);
    QTest::mouseClick(form->bSynth, Qt::LeftButton);
    EXPECT_EQ(filter.n, 3);
    EXPECT_EQ(filter.Fresp, RespBandPass);
    EXPECT_EQ(filter.InputBranch, 1);
    EXPECT_TRUE(NearRel(filter.Fcent, 9e8L, 1e-15L));
    EXPECT_EQ(filter.Br[1].typ, btSerReson);
    const std::vector<std::string> report = CrLfLines(filter.ShowFilter());
    EXPECT_EQ(form->MemoLines(), report);
    QTest::mouseClick(form->bSynth, Qt::LeftButton);
    std::vector<std::string> twice = report;
    twice.insert(twice.end(), report.begin(), report.end());
    EXPECT_EQ(form->MemoLines(), twice);
    QTest::mouseClick(form->sbClr, Qt::LeftButton);
    EXPECT_TRUE(form->MemoLines().empty());
}

TEST_F(FiltFormTest, RefusedDesignsShowTheirMessageAndNoReport) {
    struct Case {
        int resp;
        const char* bw;
        const char* message;
    };
    // A bandwidth of 1800 against the 900 centre breaks the rule that the centre must exceed half
    // the bandwidth, because 900 is not above 900.
    const Case cases[] = {
        {RespBandStop, "20", BandStopMessage},
        {RespBandPass, "0", "The bandwidth must be above 0"},
        {RespBandPass, "1800", "The centre frequency must be above half the bandwidth"},
    };
    for (const auto& c : cases) {
        form->rgResp->SetItemIndex(c.resp);
        Type(form->edBW, c.bw);
        // A new script for each case, so the prompt count starts from zero every time.
        PromptScript script;
        QTest::mouseClick(form->bSynth, Qt::LeftButton);
        ASSERT_EQ(script.Prompts().size(), 1u);
        EXPECT_EQ(script.Prompts()[0].text, c.message);
        // After a refusal, the GRA button raises only a second message and no save dialog, and the
        // memo stays empty.
        QTest::mouseClick(form->bMakeGra, Qt::LeftButton);
        EXPECT_EQ(script.Prompts().size(), 2u) << "no save dialog";
        EXPECT_TRUE(form->MemoLines().empty());
    }
}

TEST_F(FiltFormTest, ClosingSynthesisesWhatTheWindowShows) {
    // Both Escape and close() synthesise from what the window shows before it hides. A refused
    // band-stop design shows its message on close.
    form->show();
    form->cbOrder->setCurrentIndex(8);
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(filter.n, 9);
    EXPECT_EQ(filter.Fresp, RespBandPass);
    EXPECT_EQ(form->MemoLines(), CrLfLines(filter.ShowFilter()));

    form->show();
    form->rgResp->SetItemIndex(RespBandStop);
    PromptScript script;
    form->close();
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text, BandStopMessage);
}

TEST_F(FiltFormTest, GraTextGoesToTheMemoAndIntoTheChosenFile) {
    const std::string path = UserDir + "filter.gra";
    PromptScript script;
    // The first file dialog is answered with this path, so the GRA text is written there.
    script.File(path);
    QTest::mouseClick(form->bMakeGra, Qt::LeftButton);
    ASSERT_TRUE(script.AllAnswered());
    const auto& dlg = script.Prompts().at(0).file;
    EXPECT_TRUE(dlg.Save);
    EXPECT_EQ(dlg.Title, "Saving Results as GRA File");
    EXPECT_EQ(dlg.DefaultExt, "gra");
    EXPECT_EQ(dlg.Filter, "Gra file (*.gra)|*.gra|Any file (*.*)|*.*");
    EXPECT_EQ(dlg.InitialDir, UserDir);
    EXPECT_TRUE(dlg.OverwritePrompt);

    // The memo holds the analysis of the filter the window shows.
    TFilter same;
    same.Fresp = RespBandPass;
    same.InputBranch = 1;
    std::string gra;
    ASSERT_TRUE(same.MakeGraFile(1, 5, 1, 0.2L, 8.8e8L, 9.2e8L, 201, gra));
    const std::vector<std::string> lines = form->MemoLines();
    EXPECT_EQ(lines, CrLfLines(gra));
    EXPECT_EQ(lines.size(), 8u + 201u);

    // Saved and reopened: the memo's lines, each ended by CR LF.
    std::string want;
    // The expected file holds the memo's lines, each followed by CR LF.
    for (const auto& l : lines)
        want += l + "\r\n";
    EXPECT_EQ(ReadWholeFile(path), want);

    // A second text replaces the first; cancelling keeps it in the memo only.
    script.CancelFile();
    Type(form->edPts, "3");
    QTest::mouseClick(form->bMakeGra, Qt::LeftButton);
    EXPECT_EQ(form->MemoLines().size(), 8u + 3u);
    EXPECT_EQ(ReadWholeFile(path), want);
}

TEST_F(FiltFormTest, SavingTheMemo) {
    // Saving an empty memo only shows a warning and opens no file dialog.
    PromptScript script;
    QTest::mouseClick(form->sbSave, Qt::LeftButton);
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text, "Memo is empty");

    QTest::mouseClick(form->bSynth, Qt::LeftButton);
    const std::string path = UserDir + "report.txt";
    script.File(path);
    QTest::mouseClick(form->sbSave, Qt::LeftButton);
    const auto files = script.Of(PromptScript::Kind::File);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].file.Title, "Saving Memo");
    EXPECT_EQ(files[0].file.DefaultExt, "txt");
    EXPECT_EQ(files[0].file.Filter, "Text file (*.txt)|*.txt|Any file (*.*)|*.*");
    std::string want;
    for (const auto& l : form->MemoLines())
        want += l + "\r\n";
    EXPECT_EQ(ReadWholeFile(path), want);
    // The report's leading CR LF becomes an empty first line of the file.
    EXPECT_EQ(want.substr(0, 2), "\r\n") << "a report starts with an empty line";

    // A folder that does not exist: the failure is reported.
    script.File(UserDir + "no/such/folder/report.txt");
    QTest::mouseClick(form->sbSave, Qt::LeftButton);
    const auto messages = script.Of(PromptScript::Kind::Message);
    // Two messages are expected: the earlier empty-memo warning and this failure, which names the
    // full path.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, "Cannot create file " + UserDir + "no/such/folder/report.txt");
}

} // namespace
