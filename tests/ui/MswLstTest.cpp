// The memory sweeps list offscreen: its rows for 0, 1 and 1000 stored
// sweeps, the clicks on the "Vis" column and its title, the popup on a
// row and its commands, the column rules and the layout section.

#include "ui/MswLst.h"

#include "core/Globals.h"
#include "core/Sweeps.h"
#include "support/GraphRig.h"
#include "support/PromptScript.h"
#include "support/TempHome.h"
#include "support/UiApp.h"
#include "ui/FitText.h"
#include "ui/Main.h"
#include "ui/TraceCmds.h"

#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Each test gets its own temporary user directory, the global objects, a 400 by 300 graph rig, a
// main form whose layout file is in that directory, and the sweeps list created for that form.
class MswListTest : public TempUserDirTest {
  protected:
    // The order matters: UiApp comes before any widget, the globals (MemSweeps among them) come
    // before the form, and the form's AutoIniFile is in place before CreateMswList is called.
    void SetUp() override {
        TempUserDirTest::SetUp();
        UiApp();
        CreateGlobals();
        graph = std::make_unique<GraphRig>(400, 300);
        form = std::make_unique<TForm1>();
        form->AutoIniFile = std::make_unique<TIniFile>(UserDir + "layout.ini");
        list = CreateMswList(*form);
    }
    void TearDown() override {
        // TearDown undoes SetUp in reverse. Only the form is reset because it owns the list, which
        // makes the raw list pointer dangle from here on.
        form.reset(); // the list goes with its owner
        graph.reset();
        FreeGlobals();
        TempUserDirTest::TearDown();
    }
    // n sweeps of three points, "sweep 1" ... with widths 1..3.
    void Fill(int n) {
        // RemoveAll first, so each call replaces the stored sweeps instead of adding to them, and
        // Fill(0) leaves none.
        MemSweeps->RemoveAll();
        for (int i = 0; i < n; ++i) {
            auto s = std::make_unique<TOneSweep>();
            s->nf = 3;
            s->Fre = {100, 200, 300};
            s->RflEna = true;
            s->Rfl = {{0.1L, 0}, {0.2L, 0}, {0.3L, 0}};
            // Each sweep gets a distinct colour. Sweep 2 (i = 1) gets 0x00C08041, which the colour
            // test later expects the dialog to be offered.
            s->Color = 0x00C08040 + i;
            s->Width = 1 + i % 3;
            s->ShowMe = true;
            MemSweeps->Append(std::move(s), "sweep " + std::to_string(i + 1));
        }
        // IsActive follows whether any sweep is stored. The empty-list test checks that it stays
        // false.
        MemSweeps->IsActive = n > 0;
    }
    // Rows are counted from 1 as the user sees them, so row 1 reads model row 0. Columns are model
    // columns from 0.
    std::string Cell(int row, int col) {
        const QAbstractItemModel* m = list->sgList->model();
        return m->index(row - 1, col).data().toString().toStdString();
    }
    // scrollTo comes first so that a row far down, such as row 300 of 1000, is inside the viewport
    // before its rectangle is taken and clicked.
    QPoint CellCentre(int row, int col) {
        const QModelIndex i = list->sgList->model()->index(row - 1, col);
        list->sgList->scrollTo(i);
        return list->sgList->visualRect(i).center();
    }
    QPoint TitleCentre(int col) {
        QHeaderView* h = list->sgList->horizontalHeader();
        // Gives the middle of a header section in header-viewport coordinates: the section's left
        // edge plus half its width, at half the header's height.
        return {h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2};
    }
    void ClickCell(int row, int col, Qt::MouseButton b = Qt::LeftButton,
                   Qt::KeyboardModifiers m = {}) {
        QTest::mouseClick(list->sgList->viewport(), b, m, CellCentre(row, col));
    }
    void ClickTitle(int col, Qt::KeyboardModifiers m = {}, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseClick(list->sgList->horizontalHeader()->viewport(), b, m, TitleCentre(col));
    }
    // Uses the primary screen's full geometry, not its work area, because that is the height the
    // tests pass to MswListClientHeight.
    int ScreenHeight() { return QGuiApplication::primaryScreen()->geometry().height(); }

    std::unique_ptr<GraphRig> graph;
    std::unique_ptr<TForm1> form;
    TMswList* list = nullptr;
};

TEST(MswListHeight, RowsUpToTheScreenAndTwentyFourMore) {
    // The expected heights are 16 pixels per row (15 plus 1) plus 24, capped at the screen height
    // minus 26. For example, 2 rows give 2×16+24 = 56, and 44 rows give 728. 45 rows would need
    // 744, so they are held at 768−26 = 742, and 1001 rows on a 600 screen give 574.
    const struct {
        int rows, screen, want;
    } cases[] = {{2, 768, 56}, {61, 768, 742}, {44, 768, 728}, {45, 768, 742}, {1001, 600, 574}};
    for (const auto& c : cases)
        EXPECT_EQ(MswListClientHeight(c.rows, 15, 1, c.screen), c.want) << c.rows;
}

TEST_F(MswListTest, RowsForNoneOneAndAThousandSweeps) {
    for (int n : {0, 1, 1000}) {
        SCOPED_TRACE(n);
        Fill(n);
        TraceCmdHooks.ShowList();
        ASSERT_TRUE(list->isVisible());
        // An empty store still shows one blank row. The height counts a title row plus one row per
        // sweep, and never fewer than 2 rows, so n = 0 and n = 1 both ask for 2 rows.
        EXPECT_EQ(list->sgList->model()->rowCount(), std::max(n, 1));
        EXPECT_EQ(list->height(), MswListClientHeight(std::max(n + 1, 2), 15, 1, ScreenHeight()));
        if (n == 0) {
            EXPECT_EQ(Cell(1, 0), "");
            EXPECT_EQ(Cell(1, 2), "");
            EXPECT_EQ(Cell(1, 3), "");
        } else {
            EXPECT_EQ(Cell(1, 0), "1");
            EXPECT_EQ(Cell(1, 1), "");
            // The "Vis" column shows " V" with a leading space. The line column (column 1) carries
            // no text, since it is painted.
            EXPECT_EQ(Cell(1, 2), " V");
            EXPECT_EQ(Cell(1, 3), "sweep 1");
            EXPECT_EQ(Cell(n, 0), std::to_string(n));
            EXPECT_EQ(Cell(n, 3), "sweep " + std::to_string(n));
        }
        // The design widths, widened where a title needs more in the
        // window's font ("Vis" in DejaVu Sans).
        const int widths[] = {20, 40, 18, 300};
        // Each column must be its design width, or its title's width in the header's font when
        // that is larger.
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(list->sgList->columnWidth(c),
                      std::max(widths[c], ColumnTitleWidth(list->sgList->horizontalHeader(), c)));
        // Hidden so that the next ShowList shows it again and refills it for the next count.
        list->hide();
    }
    // Refreshed only while shown; showing fills it again.
    Fill(40);
    const int hidden = list->height();
    // Obnov on a hidden list must not resize it; only show() brings the height up to 41 rows for
    // 40 sweeps.
    list->Obnov();
    EXPECT_EQ(list->height(), hidden);
    list->show();
    EXPECT_EQ(list->height(), MswListClientHeight(41, 15, 1, ScreenHeight()));
}

// Growing with its sweeps from a place low on the screen, the list keeps
// its height and its left edge, and goes up just far enough to stay in the
// screen's work area.
TEST_F(MswListTest, GrowingListGoesUpToStayOnTheScreen) {
    const QRect work = list->screen()->availableGeometry();
    const QPoint place(work.left() + 200, work.bottom() - 100);
    list->move(place);
    // The start point is 100 pixels above the work area's bottom. One or two sweeps fit there. 30,
    // 60 and 1000 do not, so the list must move up until its frame's bottom meets the work area's
    // bottom.
    const struct {
        int sweeps;
        bool moved;
    } cases[] = {{1, false}, {30, true}, {60, true}, {1000, true}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sweeps);
        Fill(c.sweeps);
        // Only the first case is shown through ShowList; later cases refresh the already visible
        // list.
        if (list->isVisible())
            list->Obnov();
        else
            TraceCmdHooks.ShowList();
        // Lets the pending move and resize settle before frameGeometry is read.
        QCoreApplication::processEvents();
        const QRect frame = list->frameGeometry();
        EXPECT_EQ(list->height(),
                  MswListClientHeight(std::max(c.sweeps + 1, 2), 15, 1, ScreenHeight()));
        EXPECT_TRUE(work.contains(frame));
        EXPECT_EQ(frame.left(), place.x());
        // The last case, 2 sweeps after 1000, checks that the list returns to its original top
        // once it fits again.
        if (c.moved)
            EXPECT_EQ(frame.bottom(), work.bottom());
        else
            EXPECT_EQ(frame.top(), place.y());
        // Back to its place, as the user may leave it after a deletion.
        list->move(place);
    }
}

TEST_F(MswListTest, VisClicksShowAndHideOneOrAll) {
    // An empty list: its one blank row and the title take clicks and
    // change nothing.
    Fill(0);
    list->show();
    // With no sweeps, neither a plain click on the blank cell nor any title click may add a sweep,
    // activate the store or put a mark in the cell.
    const struct {
        bool title;
        Qt::KeyboardModifiers keys;
    } empty[] = {{false, Qt::NoModifier},
                 {true, Qt::ControlModifier},
                 {true, Qt::NoModifier},
                 {true, Qt::ControlModifier | Qt::ShiftModifier}};
    for (const auto& e : empty) {
        if (e.title)
            ClickTitle(2, e.keys);
        else
            ClickCell(1, 2);
        EXPECT_EQ(MemSweeps->Count(), 0);
        EXPECT_FALSE(MemSweeps->IsActive);
        EXPECT_EQ(list->sgList->model()->rowCount(), 1);
        EXPECT_EQ(Cell(1, 2), "");
    }

    Fill(5);
    list->Obnov();
    list->show();
    // Row 3 is sweep index 2. A click toggles only that sweep, and its neighbour stays visible.
    ClickCell(3, 2);
    EXPECT_FALSE(MemSweeps->GetVisible(2));
    EXPECT_EQ(Cell(3, 2), "");
    EXPECT_TRUE(MemSweeps->GetVisible(1));
    ClickCell(3, 2);
    EXPECT_EQ(Cell(3, 2), " V");
    // Clicks outside the "Vis" column change nothing.
    ClickCell(3, 3);
    EXPECT_TRUE(MemSweeps->GetVisible(2));
    // The modifiers decide what a title click does: Ctrl alone hides every sweep, while no
    // modifier or Ctrl+Shift shows them all. Each step is applied to the state left by the one
    // before.
    const struct {
        Qt::KeyboardModifiers keys;
        bool visible;
    } titles[] = {{Qt::ControlModifier, false},
                  {Qt::NoModifier, true},
                  {Qt::ControlModifier, false},
                  {Qt::ControlModifier | Qt::ShiftModifier, true}};
    for (const auto& t : titles) {
        ClickTitle(2, t.keys);
        // All five sweeps are checked, and row 5's cell confirms that the display was redrawn as
        // well as the store changed.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(MemSweeps->GetVisible(i), t.visible) << i;
        EXPECT_EQ(Cell(5, 2), t.visible ? " V" : "");
    }
}

TEST_F(MswListTest, PopupOpensOnlyOnARowWithASweep) {
    // No sweep: the blank row and the title open nothing.
    Fill(0);
    list->show();
    for (int col : {0, 2, 3}) {
        ClickCell(1, col, Qt::RightButton);
        EXPECT_FALSE(list->pmSweepList->isVisible()) << col;
    }
    ClickTitle(3, {}, Qt::RightButton);
    EXPECT_FALSE(list->pmSweepList->isVisible());

    Fill(1000);
    list->Obnov();
    list->show();
    ClickCell(300, 3, Qt::RightButton);
    // TraceNum holds the 0-based sweep index (299), while the caption counts from 1 ("#300").
    EXPECT_EQ(list->TraceNum, 299);
    ASSERT_TRUE(list->pmSweepList->isVisible());
    EXPECT_EQ(list->pmiCaption->text().toStdString(), "TRACE #300:");
    EXPECT_TRUE(list->miVisible->isChecked());
    list->pmSweepList->hide();

    Fill(3);
    list->Obnov();
    ClickTitle(3, {}, Qt::RightButton);
    EXPECT_FALSE(list->pmSweepList->isVisible());
    // Below the last row.
    const QRect last = list->sgList->visualRect(list->sgList->model()->index(2, 3));
    QTest::mouseClick(list->sgList->viewport(), Qt::RightButton, {},
                      QPoint(last.center().x(), last.bottom() + 20));
    EXPECT_FALSE(list->pmSweepList->isVisible());
    // The check mark reflects the sweep's visibility at the moment the popup opens, so hiding
    // sweep 2 beforehand leaves miVisible unchecked.
    MemSweeps->SetVisible(1, false);
    ClickCell(2, 0, Qt::RightButton);
    ASSERT_TRUE(list->pmSweepList->isVisible());
    EXPECT_EQ(list->pmiCaption->text().toStdString(), "TRACE #2:");
    EXPECT_FALSE(list->miVisible->isChecked());
    list->pmSweepList->hide();
}

TEST_F(MswListTest, FixedColumnsComeBackAndTheCommentKeepsItsWidth) {
    Fill(2);
    list->show();
    list->sgList->setColumnWidth(1, 90);
    list->sgList->setColumnWidth(3, 150);
    ClickCell(1, 3);
    // After any cell click, column 1 is back at its fixed 40 pixels, while the comment column
    // keeps the width set by the user.
    EXPECT_EQ(list->sgList->columnWidth(1), 40);
    EXPECT_EQ(list->sgList->columnWidth(3), 150);
}

TEST_F(MswListTest, LineCellIsDrawnInTheSweepsColourAndWidth) {
    Fill(3);
    MemSweeps->SetColor(1, 0x000000FF); // red
    MemSweeps->SetWidth(1, 5);
    list->show();
    // The grab covers the viewport only, so visualRect coordinates address it directly. Index
    // (1,1) is the second sweep's line cell.
    const QImage img = list->sgList->viewport()->grab().toImage();
    const QRect cell = list->sgList->visualRect(list->sgList->model()->index(1, 1));
    int red = 0, rows = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        int inRow = 0;
        for (int x = cell.left(); x <= cell.right(); ++x)
            inRow += img.pixelColor(x, y) == QColor(255, 0, 0);
        red += inRow;
        rows += inRow > 0;
    }
    // Counts exact-red pixels and the number of pixel rows holding any.
    EXPECT_EQ(rows, 5); // the pen's width
    // From left + 2 + 2 to right - 4 of a 40-pixel column.
    EXPECT_GE(red, 5 * 30);
    // For 5 rows of 30 to 36 pixels, the total must fall between 150 and 180.
    EXPECT_LE(red, 5 * 36);
    // Writes the grab to the picture directory; no expectation depends on the file.
    img.save(QStringLiteral(SELVIK_PICTURE_DIR) + "/mswlist_rows.png");
}

TEST_F(MswListTest, PopupCommandsActOnTheClickedSweep) {
    Fill(3);
    list->show();
    // Setting TraceNum directly picks the second sweep for every popup command without a
    // right-click.
    list->TraceNum = 1;
    // PromptScript answers prompts in the order they were queued and records each prompt it was
    // shown.
    PromptScript script;
    script.Text("tuned");
    list->pmiCmnt->trigger();
    EXPECT_EQ(script.Prompts()[0].caption, "Enter string");
    EXPECT_EQ(script.Prompts()[0].text, "Comment to Trace #2");
    EXPECT_EQ(script.Prompts()[0].deflt, "sweep 2");
    EXPECT_EQ(MemSweeps->ItemText(1), "tuned");
    EXPECT_EQ(MemSweeps->GetInfo(1), "tuned");
    EXPECT_EQ(Cell(2, 3), "tuned");
    // A cancelled input leaves the comment as it was.
    script.CancelInput();
    list->pmiCmnt->trigger();
    EXPECT_EQ(MemSweeps->ItemText(1), "tuned");

    script.Colour(0x00112233);
    list->pmiColor->trigger();
    EXPECT_EQ(MemSweeps->GetColor(1), 0x00112233);
    // The colour dialog was offered the sweep's colour from before this change.
    EXPECT_EQ(script.Of(PromptScript::Kind::Colour).back().colour,
              static_cast<uint32_t>(0x00C08041));

    script.Text("9");
    list->pmiWidth->trigger();
    EXPECT_EQ(MemSweeps->GetWidth(1), 9);
    EXPECT_EQ(script.Of(PromptScript::Kind::Input).back().text, "Trace #2 width  (1 to 25) :");

    // Width of all: 0 changes nothing, 30 is held at 25, also for new ones.
    script.Text("0");
    // Width 0 is ignored, so sweep 0 keeps the width 1 that Fill gave it.
    list->pmiWidthAll->trigger();
    EXPECT_EQ(MemSweeps->GetWidth(0), 1);
    script.Text("30");
    list->pmiWidthAll->trigger();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(MemSweeps->GetWidth(i), 25);
    EXPECT_EQ(MemSweeps->LastWidth, 25);

    script.Button(mrYes);
    list->pmiUseAsRef->trigger();
    // Copying to the reference takes the sweep's current comment and its three points.
    EXPECT_EQ(script.Of(PromptScript::Kind::Message).back().text,
              "Copy Trace #2 to Reference Trace?");
    EXPECT_EQ(RefTrace->Info, "tuned");
    EXPECT_EQ(RefTrace->nf, 3);

    list->miVisible->trigger();
    EXPECT_FALSE(MemSweeps->GetVisible(1));
    list->pmiShowAll->trigger();
    EXPECT_TRUE(MemSweeps->GetVisible(1));
    list->pmiHideAll->trigger();
    EXPECT_FALSE(MemSweeps->GetVisible(0));

    const std::string path = UserDir + "t2.txt";
    // Saving asks a confirmation and then a file name. Cancelling the file dialog on the second
    // save gives exactly one beep.
    script.Button(mrYes).File(path);
    list->pmiSave->trigger();
    EXPECT_EQ(ReadWholeFile(path), MemSweeps->Item(1)->AsciiText());
    EXPECT_EQ(list->SavePath, path);
    script.Button(mrYes).CancelFile();
    list->pmiSave->trigger();
    EXPECT_EQ(script.Of(PromptScript::Kind::Beep).size(), 1u);

    script.Button(mrNo);
    list->pmiDelete->trigger();
    EXPECT_EQ(MemSweeps->Count(), 3);
    script.Button(mrYes);
    // Deleting index 1 shifts "sweep 3" into that index. The list stays open while any sweep is
    // left, and deleting all of them closes it.
    list->pmiDelete->trigger();
    ASSERT_EQ(MemSweeps->Count(), 2);
    EXPECT_EQ(MemSweeps->ItemText(1), "sweep 3");
    EXPECT_TRUE(list->isVisible());
    script.Button(mrYes);
    list->pmiDelAll->trigger();
    EXPECT_EQ(MemSweeps->Count(), 0);
    EXPECT_FALSE(list->isVisible());
    // Fails if any queued answer was never consumed by a prompt.
    EXPECT_TRUE(script.AllAnswered());
}

TEST_F(MswListTest, DeletingTheOnlySweepClosesTheList) {
    Fill(1);
    list->show();
    list->TraceNum = 0;
    PromptScript script;
    script.Button(mrYes);
    list->pmiDelete->trigger();
    // The confirmation names the sweep counted from 1.
    EXPECT_EQ(script.Prompts()[0].text, "Delete Trace #1?");
    EXPECT_EQ(MemSweeps->Count(), 0);
    EXPECT_FALSE(list->isVisible());
}

TEST_F(MswListTest, LayoutSectionIsReadClampedAndWritten) {
    TIniFile& ini = *form->AutoIniFile;
    ini.WriteInteger("MswList", "Top", 100000);
    ini.WriteInteger("MswList", "Left", -40);
    ini.WriteString("MswList", "LoadPath", "/data/in.txt");
    ini.WriteString("MswList", "SavePath", "/data/out.txt");
    // Top 100000 is held at screen height minus 50, and Left −40 is held at 0. The two paths are
    // taken as they are.
    list->FormCreate();
    EXPECT_EQ(list->y(), ScreenHeight() - 50);
    EXPECT_EQ(list->x(), 0);
    EXPECT_EQ(list->LoadPath, "/data/in.txt");
    EXPECT_EQ(list->SavePath, "/data/out.txt");
    int columns = 0;
    for (int c = 0; c < 4; ++c)
        columns += list->sgList->columnWidth(c);
    EXPECT_GE(columns, 20 + 40 + 18 + 300);
    // The window is as wide as its columns plus 30 (5 and 25).
    EXPECT_EQ(list->width(), columns + 5 + 25);
    list->SavePath = "/data/new.txt";
    TIniFile out;
    // Only the list's own writer is run, into an empty file. Top is written back as the clamped
    // value, not the stored 100000.
    for (const TLayoutWriter& w : form->LayoutWriters)
        if (w.Section == "MswList")
            w.Write(out);
    EXPECT_EQ(out.ReadString("MswList", "SavePath", ""), "/data/new.txt");
    EXPECT_EQ(out.ReadInteger("MswList", "Top", -1), ScreenHeight() - 50);
    EXPECT_EQ(out.ReadString("MswList", "LoadPath", ""), "/data/in.txt");
}

TEST_F(MswListTest, TheTraceMenuShowsRefreshesAndClosesIt) {
    form->SetCommands(TraceCommands());
    PromptScript script;
    // With no stored sweeps, the menu item beeps once and leaves the list hidden.
    form->Item("miMemList")->trigger();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(script.Of(PromptScript::Kind::Beep).size(), 1u);
    Fill(2);
    form->Item("sbMemList")->trigger();
    ASSERT_TRUE(list->isVisible());
    // The list's load item reads from the list's path and refreshes it.
    const std::string path = UserDir + "saved.txt";
    ASSERT_TRUE(MemSweeps->Item(0)->SaveAscii(path));
    list->LoadPath = UserDir + "elsewhere.txt";
    script.File(path);
    list->pmiLoad->trigger();
    // The file dialog starts in the directory of the list's LoadPath, and after loading LoadPath
    // becomes the loaded file.
    EXPECT_EQ(script.Of(PromptScript::Kind::File).back().file.InitialDir, UserDir);
    ASSERT_EQ(MemSweeps->Count(), 3);
    EXPECT_EQ(list->LoadPath, path);
    // Three sweeps give 4 rows. Deleting the last sweep leaves 3 rows and the list open; deleting
    // all of them closes it.
    EXPECT_EQ(list->height(), MswListClientHeight(4, 15, 1, ScreenHeight()));
    form->Item("miDelMemLast")->trigger();
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->height(), MswListClientHeight(3, 15, 1, ScreenHeight()));
    form->Item("sbDelMemAll")->trigger();
    EXPECT_FALSE(list->isVisible());
}

} // namespace
