// The markers window and the markers manager offscreen: rows, clicks, the
// Dev cycle, the delta row, the subtraction refusals, the layout section,
// the popup's items (Info column, manager, help), and the manager's live
// changes and Cancel.

#include "ui/MrkFrm.h"

#include "HelpCapture.h"
#include "core/Globals.h"
#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/Sweeps.h"
#include "core/TauxD.h"
#include "support/GraphRig.h"
#include "support/PromptScript.h"
#include "support/TempHome.h"
#include "support/TextCuts.h"
#include "support/UiApp.h"
#include "ui/DispCmds.h"
#include "ui/Displ.h"
#include "ui/DlgMrk.h"
#include "ui/IniFile.h"
#include "ui/Main.h"
#include "ui/MrkD.h"
#include "ui/TmerD.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

namespace {

// Five points from 100 to 140 MHz of the reflectometer, the scalar and the
// spectrum analyzer all shown in LogMag; the markers window open.
class MarkersWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        UiApp();
        // FreeGlobals before CreateGlobals drops any globals an earlier test in the same process
        // left behind.
        FreeGlobals();
        CreateGlobals();
        TKuf& k = *KufObj;
        k.Refl = std::make_unique<TRefl>();
        k.Skalar = std::make_unique<TSkalar>();
        k.Spe = std::make_unique<TSpe>();
        k.Refl->Present = k.Refl->Active = k.Refl->ShownNow = true;
        k.Skalar->Present = k.Skalar->Active = k.Skalar->ShownNow = true;
        k.Spe->Present = k.Spe->Active = k.Spe->ShownNow = true;
        // The cast to TDev* lets one braced list hold the three modules so each gets LogMag in its
        // display types.
        for (TDev* d : {static_cast<TDev*>(k.Refl.get()), static_cast<TDev*>(k.Skalar.get()),
                        static_cast<TDev*>(k.Spe.get())})
            d->DisplayTypes.set(DtLogMag);
        k.N = 5;
        for (int i = 0; i < 5; ++i)
            k.Fr[i] = 10000000 + i * 1000000;
        DisplObj->Typ = DtLogMag;
        DisplObj->Nx = 5;
        // Fr runs from 10000000 to 14000000 in steps of 1000000. The display's XValues are ten
        // times that.
        for (int i = 0; i < 5; ++i)
            DisplObj->XValues[i] = k.Fr[i] * 10.0L;
        UpdateShownTraces();
        // The reading texts are emptied so no row shows a reading from an earlier test.
        for (auto* texts : {&MrkXText, &MrkVal1Text, &MrkVal2Text})
            texts->fill(std::string());
        CreateMrkForm(nullptr);
        // The window must be open: ClosingTheWindowTakesTheMarkersOffTheGraph shows that closing
        // it makes markers not allowed.
        MrkForm->show();
    }
    void TearDown() override {
        // MrkForm is a global raw pointer, deleted here before the hooks are reset and the globals
        // freed.
        delete MrkForm;
        MarkerHooks = TMarkerHooks{};
        FreeGlobals();
    }
    // Sets IsOn and the Mset bits directly, so {1, 3, 5} leaves 2 and 4 off, unlike MarkersOn. It
    // then recomputes Allowed and rebuilds the table with PripravForm.
    void SwitchOn(std::vector<int> markers) {
        for (int n : markers) {
            MrkSet.IsOn[n] = true;
            MrkSet.Mset |= MrkBit(n);
        }
        MrkSet.Some = true;
        UpdateMarkersAllowed();
        MrkForm->PripravForm();
    }
    // A missing cell gives an empty string, so a cell never filled compares equal to an emptied
    // one.
    std::string Shown(int col, int row) const {
        const QTableWidgetItem* it = MrkForm->sgMrk->item(row, col);
        return it ? it->text().toStdString() : std::string();
    }
    // A left click released on a cell of the table.
    void Click(int col, int row) {
        QTableWidget* t = MrkForm->sgMrk;
        const QRect r = t->visualRect(t->model()->index(row, col));
        // The click goes to the viewport at the centre of the cell's visual rect, where the table
        // receives its mouse events.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
    }

    TempHome home;
};

TEST_F(MarkersWindow, RowsOfTheMarkersThatAreOnAndAClickSelects) {
    MrkSet.Act = 5;
    SwitchOn({1, 3, 5});
    // Row 0 is the header and each marker that is on takes one row, so three markers give four
    // rows. The active marker's number carries " +".
    ASSERT_EQ(MrkForm->sgMrk->rowCount(), 4);
    EXPECT_EQ(Shown(0, 0), "Mrk");
    EXPECT_EQ(Shown(1, 0), "Dev");
    const std::string rows[][2] = {{"1", "Refl"}, {"3", "Refl"}, {"5 +", "Refl"}};
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(Shown(0, r), rows[r - 1][0]) << r;
        EXPECT_EQ(Shown(1, r), rows[r - 1][1]) << r;
    }
    // A click in column 2 of row 2 (marker 3) makes marker 3 active and moves the " +" from marker
    // 5 to it.
    Click(2, 2);
    EXPECT_EQ(MrkSet.Act, 3);
    EXPECT_EQ(Shown(0, 2), "3 +");
    EXPECT_EQ(Shown(0, 3), "5");
    // The active marker in the last row: the next marker comes on.
    Click(3, 2);
    EXPECT_EQ(MrkSet.Act, 3);
    MrkSet.Act = 5;
    MrkForm->PripravForm();
    // Marker 5 is active and in the last row, so the click switches 6 on and makes it active.
    // Marker 4, which was off, comes on as well.
    Click(3, 3);
    EXPECT_EQ(MrkSet.Act, 6);
    // Switching marker 6 on switches on every marker below it.
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(MrkSet.IsOn[n], n <= 6) << n;
    EXPECT_EQ(MrkForm->sgMrk->rowCount(), 7);
}

TEST_F(MarkersWindow, HeaderClicksSwitchOffTheLastMarkerOrTheDelta) {
    SwitchOn({1, 2, 3});
    // Header column 0 switches off the highest marker, 3. Header column 2 turns the delta readout
    // on, and row 1 becomes "2-1".
    Click(0, 0);
    EXPECT_FALSE(MrkSet.IsOn[3]);
    EXPECT_TRUE(MrkSet.IsOn[2]);
    EXPECT_EQ(MrkForm->sgMrk->rowCount(), 3);
    Click(2, 0);
    EXPECT_TRUE(MrkSet.Bdelta);
    EXPECT_EQ(Shown(0, 1), "2-1");
    // A click on the delta row switches it off again.
    Click(3, 1);
    EXPECT_FALSE(MrkSet.Bdelta);
    EXPECT_EQ(Shown(0, 1), "1");
}

TEST_F(MarkersWindow, DeltaRowShowsTheDeviceOnlyWhenBothShareIt) {
    SwitchOn({1, 2});
    // Marker 2 moves to the spectrum channel while marker 1 stays on the reflectometer. The delta
    // row's device cell stays empty, and "Spe" shows in row 3, marker 2's row below the inserted
    // delta row.
    MrkSet.MrkChnl[2] = 6;
    UpdateMarkerTraces();
    ToggleDeltaMarker();
    EXPECT_EQ(Shown(0, 1), "2-1");
    EXPECT_EQ(Shown(1, 1), "");
    EXPECT_EQ(Shown(1, 3), "Spe");
    // The delta is turned off before the channel change and on again, so its row is rebuilt with
    // both markers on the reflectometer.
    ToggleDeltaMarker();
    MrkSet.MrkChnl[2] = 1;
    UpdateMarkerTraces();
    ToggleDeltaMarker();
    EXPECT_EQ(Shown(1, 1), "Refl");
}

TEST_F(MarkersWindow, DevCellCyclesThroughThePresentDevices) {
    // The arguments are the current trace and which of scalar, spectrum and reflectometer are
    // present. The cycle runs 1→5→6→1 and skips absent devices: 1 without a scalar gives 6, 5
    // without a spectrum analyzer gives 1, and 6 without a reflectometer gives 5. Trace 3 comes
    // back unchanged.
    struct Case {
        int trace;
        bool sca, spe, refl;
        int next;
    } cases[] = {
        {1, true, true, true, 5},  {1, false, true, true, 6}, {5, true, true, true, 6},
        {5, true, false, true, 1}, {6, true, true, true, 1},  {6, true, true, false, 5},
        {3, true, true, true, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextMarkerDeviceTrace(c.trace, c.sca, c.spe, c.refl), c.next)
            << c.trace << c.sca << c.spe << c.refl;

    // Through the window: no scalar analyzer, so a Refl marker goes to the
    // spectrum analyzer's trace and its row says so.
    KufObj->Skalar->Present = false;
    SwitchOn({1, 2});
    Click(1, 2);
    // Only marker 2's Dev cell is clicked, so marker 1's channel stays 1. MrkDev follows the new
    // channel and becomes 2 for the spectrum trace.
    EXPECT_EQ(MrkSet.MrkChnl[2], 6);
    EXPECT_EQ(MrkSet.MrkDev[2], 2);
    EXPECT_EQ(Shown(1, 2), "Spe");
    EXPECT_EQ(MrkSet.MrkChnl[1], 1);
}

TEST_F(MarkersWindow, SubtractionNamesTheMissingConditions) {
    // Each failed condition adds its number after "Errors:", in order and joined by ", ". For
    // example, no reference with a Phase display gives "1, 3". The explanatory head is there only
    // when at least one condition fails; otherwise the result is empty.
    struct Case {
        bool ref;
        int kind, type;
        std::string errors; // empty: allowed
    } cases[] = {
        {true, XkFreq, DtLogMag, ""},
        {false, XkFreq, DtPhase, "Errors: 1, 3"},
        {true, XkPoints, DtLogMag, "Errors: 2"},
        {false, XkChannel, DtMag, "Errors: 1, 2, 3"},
    };
    const std::string head =
        "Reference trace cannot be subtracted - the following is required:\r\n\r\n"
        "1. Reference trace must be active  (Trace|ReferTrace|Show  checked)\r\n"
        "2. Display X-axis must be frequency  (Freq).\r\n"
        "3. Display Y-axis must be LogMag  (dB).\r\n\r\n";
    for (const Case& c : cases)
        EXPECT_EQ(SubtractionRefusal(c.ref, c.kind, c.type),
                  c.errors.empty() ? std::string() : head + c.errors)
            << c.errors;

    // A Phase display with the reference trace hidden: refused, nothing on.
    DisplObj->Typ = DtPhase;
    RefTrace->ShowMe = false;
    {
        // Records the prompts raised within this scope. The refusal must raise exactly one prompt,
        // with the full text.
        PromptScript script;
        MrkForm->ToggleSubtraction();
        ASSERT_EQ(script.Prompts().size(), 1u);
        EXPECT_EQ(script.Prompts()[0].text, head + "Errors: 1, 3");
    }
    EXPECT_FALSE(MrkSet.MinusRefOn);
    // When the subtraction is refused, the caption keeps its plain title.
    EXPECT_EQ(MrkForm->windowTitle().toStdString(), "Markers");
    // LogMag over frequency with the reference shown: on, and the caption
    // says so; the popup then shows it checked.
    DisplObj->Typ = DtLogMag;
    RefTrace->ShowMe = true;
    MrkForm->ToggleSubtraction();
    EXPECT_TRUE(MrkSet.MinusRefOn);
    EXPECT_TRUE(MrkSet.MinusRefEnabled);
    EXPECT_EQ(MrkForm->windowTitle().toStdString(), "Markers - Refer Trace");
    // PopupOpening checks the conditions again each time. With the reference still shown, the item
    // is checked.
    MrkForm->PopupOpening();
    EXPECT_TRUE(MrkForm->miSubRefTr->isChecked());
    // No longer in effect when the popup opens: switched off.
    RefTrace->ShowMe = false;
    MrkForm->PopupOpening();
    EXPECT_FALSE(MrkForm->miSubRefTr->isChecked());
    EXPECT_FALSE(MrkSet.MinusRefOn);
}

TEST_F(MarkersWindow, InfoTextsMoveWithTheDeltaRow) {
    SwitchOn({1, 2});
    MrkForm->SetInfoVisible(true);
    QTableWidget* info = MrkForm->sgMrkInfo;
    info->item(1, 0)->setText("feed point");
    info->item(2, 0)->setText("stub");
    // Turning the delta row on inserts a row at 1. The info texts shift down one row and row 1's
    // info is blank. Turning it off shifts them back.
    ToggleDeltaMarker();
    EXPECT_EQ(info->item(1, 0)->text().toStdString(), "");
    EXPECT_EQ(info->item(2, 0)->text().toStdString(), "feed point");
    EXPECT_EQ(info->item(3, 0)->text().toStdString(), "stub");
    ToggleDeltaMarker();
    EXPECT_EQ(info->item(1, 0)->text().toStdString(), "feed point");
    EXPECT_EQ(info->item(2, 0)->text().toStdString(), "stub");
    // The window is wider by the Info column.
    const int with = MrkForm->width();
    MrkForm->SetInfoVisible(false);
    EXPECT_LT(MrkForm->width(), with);
}

TEST_F(MarkersWindow, ClosingTheWindowTakesTheMarkersOffTheGraph) {
    GraphRig rig(300, 200);
    ComputeLayout(false);
    // These are trace-0 screen positions for the five points, so marker 1 at index 2 sits at (130,
    // 80).
    for (int i = 0; i < 5; ++i) {
        TraceScreenX[i] = 30 + 50 * i;
        TraceScreenY[0][i] = 60 + 10 * i;
    }
    const QImage empty = rig.Image().copy();
    MrkSet.Act = 1;
    SwitchOn({1});
    SetShownPoints(5);
    MarkerIndex[1] = 2;
    PlaceMarker(1);
    const QImage drawn = rig.Image().copy();
    ASSERT_NE(drawn, empty);
    // Closing the form withdraws marker 1's permission and erases its glyph. Showing the form
    // again restores both, and the redraw equals the first image.
    MrkForm->close();
    EXPECT_FALSE(MrkSet.Allowed[1]);
    EXPECT_EQ(rig.Image(), empty);
    MrkForm->show();
    EXPECT_TRUE(MrkSet.Allowed[1]);
    EXPECT_EQ(rig.Image(), drawn);
}

TEST_F(MarkersWindow, LayoutSectionIsClampedAndKept) {
    // Each case gives the expected font size, bold, info flag, and top and left. -1 means the
    // position is not checked, and -2 means Top was out of range, so y only has to fall between 0
    // and 999999. The size is clamped: 30 becomes 24, 5 becomes 8, and a non-number gives 8. Top
    // -5 becomes 0.
    struct Case {
        const char* text;
        int size;
        bool bold, info;
        int top, left;
    } cases[] = {
        {"MrkFontSize=30\r\nMrkFontBold=1\r\nInfoVisible=1\r\nTop=-5\r\nLeft=40\r\n", 24, true,
         true, 0, 40},
        {"MrkFontSize=5\r\n", 8, false, false, -1, -1},
        {"MrkFontSize=abc\r\n", 8, false, false, -1, -1},
        {"MrkFontSize=12\r\nTop=999999\r\n", 12, false, false, -2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = home.Path() + "/layout.ini";
        home.WriteFile("layout.ini", std::string("[MrkForm]\r\n") + c.text);
        TIniFile ini(path);
        MrkForm->move(10, 20);
        MrkForm->ReadLayout(ini);
        EXPECT_EQ(MrkForm->sgMrk->font().pointSize(), c.size);
        EXPECT_EQ(MrkForm->sgMrk->font().bold(), c.bold);
        EXPECT_EQ(MrkForm->sgMrkInfo->font().pointSize(), c.size);
        EXPECT_EQ(MrkForm->InfoVisible(), c.info);
        // After ReadLayout the window is hidden even though SetUp showed it.
        EXPECT_FALSE(MrkForm->isVisible());
        if (c.top == -2) {
            EXPECT_GE(MrkForm->y(), 0);
            EXPECT_LT(MrkForm->y(), 999999);
        } else if (c.top >= 0) {
            EXPECT_EQ(MrkForm->y(), c.top);
            EXPECT_EQ(MrkForm->x(), c.left);
        }
        // A TIniFile with no path collects what WriteLayout stores. The clamped size is written
        // back, so a read of 30 comes out as 24.
        TIniFile out;
        MrkForm->WriteLayout(out);
        EXPECT_EQ(out.ReadInteger("MrkForm", "MrkFontSize", 0), c.size);
        // The default passed to each read is the opposite of the expected value, so a missing key
        // fails the check.
        EXPECT_EQ(out.ReadBool("MrkForm", "InfoVisible", !c.info), c.info);
        EXPECT_FALSE(out.ReadBool("MrkForm", "Visible", true));
    }
}

TEST_F(MarkersWindow, FontItemGivesBothGridsTheChosenFont) {
    SwitchOn({1, 2});
    MrkForm->SetInfoVisible(true);
    const int narrow = MrkForm->width();
    TFontRec big;
    big.Name = MrkForm->sgMrk->font().family().toStdString();
    big.Size = 16;
    big.Bold = true;
    {
        PromptScript script;
        // The script answers the font dialog with 16-point bold in the table's own family. Its
        // record shows the dialog opened at 8, the table's size before the change.
        script.Font(big);
        MrkForm->pmSetFont->trigger();
        ASSERT_EQ(script.Of(PromptScript::Kind::Font).size(), 1u);
        // The dialog opens with the table's font.
        EXPECT_EQ(script.Of(PromptScript::Kind::Font)[0].font.Size, 8);
    }
    for (const QTableWidget* t : {MrkForm->sgMrk, MrkForm->sgMrkInfo}) {
        EXPECT_EQ(t->font().pointSize(), 16);
        EXPECT_TRUE(t->font().bold());
    }
    // Both grids grew, so the window grew with them.
    EXPECT_GT(MrkForm->width(), narrow);
    // Cancelled: nothing changes.
    PromptScript script;
    script.CancelFont();
    MrkForm->pmSetFont->trigger();
    EXPECT_EQ(MrkForm->sgMrk->font().pointSize(), 16);
}

// Readings as sweeps rewrite them, short and long in turn, then a larger
// font with the same texts: every text stays whole in its cell.
TEST_F(MarkersWindow, ReadingsThatOutgrowTheirColumnsWidenThem) {
    SwitchOn({1, 2});
    struct Reading {
        const char* x;
        const char* value;
    } readings[] = {
        {"100.000", "-3.50"},
        {"123456.789012", "-123456.78901"},
        {"100.000", "-3.50"},
        {"9876543.21098", "1234567.89012"},
    };
    // FillMarkerRow copies the global texts into row 1, and the TableChanged hook gives the form
    // its chance to widen columns. TextCuts lists every text cut off in a cell, so it must be
    // empty. The short readings in between check that the columns keep up as the width changes
    // back and forth.
    for (const Reading& r : readings) {
        SCOPED_TRACE(r.x);
        MrkXText[1] = r.x;
        MrkVal2Text[1] = r.value;
        FillMarkerRow(1);
        MarkerHooks.TableChanged();
        EXPECT_EQ(Shown(2, 1), r.x);
        EXPECT_EQ(Shown(3, 1), r.value);
        const std::vector<std::string> cuts = TextCuts(MrkForm);
        // gtest evaluates the streamed message only when the check fails, so cuts.front() is never
        // called on an empty list.
        EXPECT_TRUE(cuts.empty()) << cuts.front();
    }
    QFont larger = MrkForm->sgMrk->font();
    larger.setPointSize(larger.pointSize() * 2);
    // The point size is doubled with the same texts, so the columns must grow with the font as
    // well.
    MrkForm->SetTableFont(larger);
    MarkerHooks.TableChanged();
    const std::vector<std::string> cuts = TextCuts(MrkForm);
    EXPECT_TRUE(cuts.empty()) << cuts.front();
}

// Placed at the screen's right edge as an arrangement places it, the window
// moves in as it widens: its last columns stay on the screen.
TEST_F(MarkersWindow, WidenedAtTheScreensEdgeItStaysOnTheScreen) {
    SwitchOn({1, 2});
    const QRect work = MrkForm->screen()->availableGeometry();
    const int top = work.top() + 100;
    // The right frame edge starts five pixels inside the available area. Showing the Info column
    // and the long readings then widen the window, and its frame must still end inside the area
    // with its top unchanged.
    MrkForm->move(work.right() - 5 - MrkForm->frameGeometry().width(), top);
    MrkForm->SetInfoVisible(true);
    EXPECT_LE(MrkForm->frameGeometry().right(), work.right());
    MrkXText[1] = "9876543.21098";
    MrkVal2Text[1] = "1234567.89012";
    FillMarkerRow(1);
    MarkerHooks.TableChanged();
    EXPECT_LE(MrkForm->frameGeometry().right(), work.right());
    EXPECT_EQ(MrkForm->frameGeometry().top(), top);
    // Narrower again, it stays where it went.
    const int left = MrkForm->frameGeometry().left();
    MrkForm->SetInfoVisible(false);
    // After narrowing, the left edge stays where the widening moved it.
    EXPECT_EQ(MrkForm->frameGeometry().left(), left);
}

// --- The window's popup menu -------------------------------------------------------

// The popup's items as the user picks them: with the main window's commands
// and the program's help wiring, the help pages of the source tree.
class MarkersPopup : public MarkersWindow {
  protected:
    void SetUp() override {
        MarkersWindow::SetUp();
        // The main form is published through the global Form1 and given the display commands.
        // HelpCapture records the help pages the popup opens.
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        InstallDisplayCommands(*form);
        help = std::make_unique<HelpCapture>();
    }
    void TearDown() override {
        // Teardown runs in reverse: the help capture, then the main form. Form1 is set back to
        // null before the base fixture frees the globals.
        help.reset();
        form.reset();
        Form1 = nullptr;
        MarkersWindow::TearDown();
    }
    // The markers shown in the table's rows, top to bottom.
    std::vector<std::string> RowMarkers() const {
        std::vector<std::string> rows;
        for (int r = 1; r < MrkForm->sgMrk->rowCount(); ++r)
            rows.push_back(Shown(0, r));
        return rows;
    }

    GraphRig rig{400, 300};
    std::unique_ptr<TForm1> form;
    std::unique_ptr<HelpCapture> help;
};

TEST_F(MarkersPopup, ShowHideInfoTogglesTheInfoColumnAndTheWindowWidth) {
    SwitchOn({1, 2});
    ASSERT_FALSE(MrkForm->InfoVisible());
    const int narrow = MrkForm->width();
    MrkForm->pmShowHideInfo->trigger();
    EXPECT_TRUE(MrkForm->InfoVisible());
    EXPECT_TRUE(MrkForm->sgMrkInfo->isVisible());
    const QTableWidgetItem* head = MrkForm->sgMrkInfo->item(0, 0);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->text(), "Info");
    // One Info cell beside each row of the table.
    EXPECT_EQ(MrkForm->sgMrkInfo->rowCount(), MrkForm->sgMrk->rowCount());
    EXPECT_GT(MrkForm->width(), narrow);
    MrkForm->pmShowHideInfo->trigger();
    EXPECT_FALSE(MrkForm->InfoVisible());
    EXPECT_FALSE(MrkForm->sgMrkInfo->isVisible());
    // Hiding the column gives back exactly the width the window had before.
    EXPECT_EQ(MrkForm->width(), narrow);
}

TEST_F(MarkersPopup, ManagerOpensAndItsChangesReachTheTable) {
    SwitchOn({1, 2});
    struct Case {
        bool ok;
        std::vector<std::string> rows; // afterwards
    } cases[] = {
        {false, {"1", "2 +"}},
        {true, {"1", "2", "3", "4 +"}},
    };
    MrkSet.Act = 2;
    MrkForm->PripravForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ok ? "OK" : "Cancel");
        // The whole set is copied before the manager opens, so Cancel can be checked against it
        // with ==.
        const TypMrk before = MrkSet;
        bool opened = false;
        // The modal dialog blocks inside trigger, so the clicks run from a zero-delay timer inside
        // its event loop. They tick marker 4's On box, which switches 1..4 on, choose active
        // marker 4, then press OK or Cancel. A failing ASSERT returns only from the lambda, which
        // leaves opened false.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TDlgMark*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            opened = true;
            d->Panels[4].On->click();
            d->bgActive->button(4)->click();
            (c.ok ? d->BOk : d->bCancel)->click();
        });
        MrkForm->miMrkMngr->trigger();
        EXPECT_TRUE(opened);
        if (!c.ok) {
            EXPECT_EQ(MrkSet, before);
        } else {
            for (int n = 1; n <= 9; ++n)
                EXPECT_EQ(MrkSet.IsOn[n], n <= 4) << n;
            EXPECT_EQ(MrkSet.Act, 4);
        }
        EXPECT_EQ(RowMarkers(), c.rows);
    }
}

TEST_F(MarkersPopup, HelpOpensTheMarkersPage) {
    PromptScript script;
    MrkForm->miHelp->trigger();
    // No prompt may appear. Exactly one page opens, the Markers page, and it must exist as a file.
    EXPECT_TRUE(script.Prompts().empty());
    ASSERT_EQ(help->opened.size(), 1u);
    EXPECT_EQ(help->opened[0], HelpCapture::Page("Markers"));
    EXPECT_TRUE(QFileInfo(help->opened[0].toLocalFile()).isFile());
}

// --- The markers manager ---------------------------------------------------------

class MarkersManager : public MarkersWindow {};

TEST_F(MarkersManager, CancelGivesBackTheSetExactly) {
    SwitchOn({1, 2});
    MrkSet.MrkChnl[2] = 3;
    MrkSet.BLine[1] = true;
    const TypMrk before = MrkSet;
    TDlgMark dlg;
    // Each click changes MrkSet live while the dialog is open, which is why the set differs before
    // Cancel. Cancel restores every field, including the channel and base line set before the
    // dialog was built.
    dlg.Panels[4].On->click();
    dlg.Panels[2].Spe->click();
    dlg.Panels[1].Line->click();
    dlg.cbDashed->click();
    dlg.bAllOn->click();
    EXPECT_NE(MrkSet, before);
    dlg.bCancel->click();
    EXPECT_EQ(MrkSet, before);
}

TEST_F(MarkersManager, OnBoxesSwitchRangesAndDeltaNeedsTheFirstPair) {
    SwitchOn({1});
    TDlgMark dlg;
    // With only marker 1 on there is no pair for a delta, so the box is disabled. Checking it
    // anyway does not set Bdelta.
    EXPECT_FALSE(dlg.cbDeltaOn->isEnabled());
    dlg.cbDeltaOn->setChecked(true);
    dlg.Panels[3].On->click(); // a change of the set reads the delta box
    EXPECT_TRUE(MrkSet.IsOn[3]);
    EXPECT_FALSE(MrkSet.Bdelta);
    EXPECT_TRUE(dlg.cbDeltaOn->isEnabled());
    // Marker 4's box switches 1..4 on. Marker 2's box, clicked while on, leaves only marker 1,
    // which disables the delta box again.
    dlg.Panels[4].On->click();
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(MrkSet.IsOn[n], n <= 4) << n;
    dlg.Panels[2].On->click();
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(MrkSet.IsOn[n], n == 1) << n;
    EXPECT_FALSE(dlg.cbDeltaOn->isEnabled());
    EXPECT_TRUE(dlg.rgActive->isEnabled());
    // All off clears Some and disables the active-marker choice. All on ticks every panel and
    // turns the delta on, with its box checked.
    dlg.bAllOff->click();
    EXPECT_FALSE(MrkSet.Some);
    EXPECT_FALSE(dlg.rgActive->isEnabled());
    dlg.bAllOn->click();
    EXPECT_TRUE(MrkSet.Bdelta);
    EXPECT_TRUE(dlg.cbDeltaOn->isChecked());
    for (int n = 1; n <= 9; ++n)
        EXPECT_TRUE(dlg.Panels[n].On->isChecked()) << n;
}

TEST_F(MarkersManager, OkTakesTheTracesTheActiveMarkerAndTheInfoColumn) {
    SwitchOn({1, 2, 3});
    MrkSet.MrkChnl[3] = 3; // a detector channel of the reflectometer
    TDlgMark dlg;
    // Channel 3 shows as Refl in the dialog, and OK writes it back as channel 1. Sca gives marker
    // 2 channel 5 and device 1.
    EXPECT_TRUE(dlg.Panels[3].Refl->isChecked());
    dlg.Panels[2].Sca->click();
    dlg.bgActive->button(1)->click();
    dlg.cbShowInfo->setChecked(true);
    dlg.BOk->click();
    EXPECT_EQ(MrkSet.MrkChnl[3], 1);
    EXPECT_EQ(MrkSet.MrkChnl[2], 5);
    EXPECT_EQ(MrkSet.MrkDev[2], 1);
    EXPECT_EQ(MrkSet.Act, 1);
    EXPECT_TRUE(MrkForm->InfoVisible());
}

TEST_F(MarkersManager, TimeDomainMarkersHaveNoDeviceChoice) {
    // On a time-domain display, the Refl and Spe boxes are disabled in all nine panels. A dialog
    // built afterwards for LogMag enables its Sca box.
    DisplObj->Typ = DtTrueTdr;
    TDlgMark dlg;
    for (int n = 1; n <= 9; ++n) {
        EXPECT_FALSE(dlg.Panels[n].Refl->isEnabled()) << n;
        EXPECT_FALSE(dlg.Panels[n].Spe->isEnabled()) << n;
    }
    DisplObj->Typ = DtLogMag;
    TDlgMark fd;
    EXPECT_TRUE(fd.Panels[1].Sca->isEnabled());
}

} // namespace
