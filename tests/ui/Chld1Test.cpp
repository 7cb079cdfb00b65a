/*
 * Drives the graph child window inside a real main window, covering the canvas, key handling for
 * markers and sweeps, the refused user close, and the window layout as it is read, clamped and
 * written. It also covers the power-sum label, free labels, the reference-level popup, the TDR
 * progress bar, and picture paste, save, load and clipboard. The fixture builds the globals, a
 * main window and the child afresh for each test. Tests swap program actions through MainHooks and
 * form->SetCommand to record what a key or click reaches, and PromptScript answers dialogs and
 * records what they asked. TearDown resets the hooks and the display state that outlives the
 * globals, then deletes the window.
 */
#include "ui/Chld1.h"

#include "calib/Tdr.h"
#include "core/Globals.h"
#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/TmerD.h"
#include "support/PromptScript.h"
#include "support/TempHome.h"
#include "support/UiApp.h"
#include "ui/Chld1Pic.h"
#include "ui/GrD.h"
#include "ui/IniFile.h"
#include "ui/Main.h"
#include "ui/MrkD.h"
#include "ui/TmerD.h"
#include "ui/UiPrompt.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QTest>

#include <string>
#include <vector>

namespace {

// Creates the output folder if needed and returns it with a trailing slash.
std::string PictureDir() {
    QDir().mkpath(SELVIK_PICTURE_DIR);
    return std::string(SELVIK_PICTURE_DIR) + "/";
}

// Polls done while letting Qt handle events in slices of up to 20 ms, until it holds or ms
// milliseconds pass; false means the time ran out. Shows, resizes and deferred deletes happen in
// the event loop, so tests wait on their effects this way. A condition that already holds returns
// at once.
template <typename Pred> bool WaitFor(Pred done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The program's globals, a main window 900 x 700 and the graph window shown
// in it. `layout` is written to the layout file before the first show.
class GraphWindow : public ::testing::Test {
  protected:
    // Order matters here. The application and the globals exist before the main window is built,
    // and the layout file is written and handed to the form before show, so the first show reads
    // it. Open ends once the child reports FormShown, or after five seconds with a failed
    // assertion.
    void Open(const std::string& layout = "") {
        UiApp();
        CreateGlobals();
        form = new TForm1;
        form->resize(900, 700);
        const std::string ini = home.Path() + "/layout.ini";
        if (!layout.empty())
            home.WriteFile("layout.ini", layout);
        form->AutoIniFile = std::make_unique<TIniFile>(ini);
        form->show();
        child = CreateChild1(*form);
        child->SubWindow->resize(500, 400);
        child->SubWindow->show();
        ASSERT_TRUE(WaitFor([this] { return child->FormShown; }));
    }
    // Hooks are reset first because tests fill them with lambdas that capture their own locals by
    // reference, and those locals no longer exist. The form is deleted before the globals are
    // freed, and FreeGlobals runs only while DisplObj is set.
    void TearDown() override {
        MainHooks = TMainHooks{};
        // Display state that outlives the globals.
        SetShownPoints(0);
        CoarseStep = 5;
        delete form;
        if (DisplObj)
            FreeGlobals();
    }
    TempHome home;
    TForm1* form = nullptr;
    TChild1* child = nullptr;
};

TEST_F(GraphWindow, InstallsItsCanvasAndShowsWhatWasDrawn) {
    Open();
    ASSERT_NE(GraphCanvas, nullptr);
    EXPECT_EQ(Child1, child);
    // The client extent is one pixel less than the window, while the canvas spans its full width.
    EXPECT_EQ(ClientWidth, child->width() - 1);
    EXPECT_EQ(ClientHeight, child->height() - 1);
    EXPECT_EQ(GraphCanvas->Width(), child->width());
    // A red square drawn on the canvas is in the window's picture.
    SelectArea(0);
    GraphCanvas->BrushColor = clRed;
    GraphCanvas->FillRect(10, 10, 30, 30);
    // The child installs GraphChanged; calling it pushes the canvas into the window, so grab sees
    // the red square.
    ASSERT_TRUE(DisplayHooks.GraphChanged);
    DisplayHooks.GraphChanged();
    const QImage shot = child->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(20, 20)), QColor(Qt::red));
}

TEST_F(GraphWindow, KeysStartSweepsAndMoveAndSwitchMarkers) {
    Open();
    std::vector<std::string> calls;
    MainHooks.MoveMarkerPoint = [&](int d) { calls.push_back("point " + std::to_string(d)); };
    MainHooks.MoveMarkerStep = [&](int d) { calls.push_back("step " + std::to_string(d)); };
    form->SetCommand("Sweep1Click", [&](QAction*) { calls.push_back("sweep"); });
    form->SetCommand("MrkDeltaClick", [&](QAction*) { calls.push_back("delta"); });
    form->SetCommand("Mrk11Click", [&](QAction* a) {
        calls.push_back("marker " + std::to_string(a ? a->data().toInt() : -1));
    });
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        // An empty string means the key must reach no command at all.
        const char* call; // "" nothing
    } cases[] = {
        {Qt::Key_Left, Qt::NoModifier, "point -1"},
        {Qt::Key_Right, Qt::NoModifier, "point 1"},
        {Qt::Key_Left, Qt::ControlModifier, "step -1"},
        {Qt::Key_Right, Qt::ControlModifier, "step 1"},
        {Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier, ""},
        {Qt::Key_Right, Qt::ShiftModifier, ""},
        {Qt::Key_Left, Qt::AltModifier, ""},
        {Qt::Key_Space, Qt::NoModifier, "sweep"},
        {Qt::Key_0, Qt::NoModifier, "delta"},
        {Qt::Key_1, Qt::NoModifier, "marker 1"},
        {Qt::Key_7, Qt::NoModifier, "marker 7"},
        {Qt::Key_9, Qt::NoModifier, "marker 9"},
        {Qt::Key_5, Qt::ControlModifier, ""},
    };
    for (const Case& c : cases) {
        calls.clear();
        QTest::keyClick(child, c.key, c.mods);
        // Tests for a non-empty string by its first character.
        if (*c.call) {
            ASSERT_EQ(calls.size(), 1u) << c.call;
            EXPECT_EQ(calls[0], c.call);
        } else {
            // The streamed calls.front() is evaluated only when the expectation fails, that is,
            // only when calls is not empty.
            EXPECT_TRUE(calls.empty()) << calls.front();
        }
    }
}

// The keys wired to the marker routines as the program wires them: markers
// switched on and made active by digits, moved by one point or the coarse
// step, and left alone by other shift states.
TEST_F(GraphWindow, KeysDriveTheMarkers) {
    // A present, shown reflection measurement of 100 log-magnitude points gives the markers the
    // index range 0 to 99, with a coarse step of 10.
    Open();
    KufObj->Refl = std::make_unique<TRefl>();
    KufObj->Refl->Present = true;
    KufObj->Refl->ShownNow = true;
    DisplObj->Typ = DtLogMag;
    DisplObj->Nx = 100;
    SetShownPoints(100);
    CoarseStep = 10;
    MainHooks.MoveMarkerPoint = [](int d) { MoveMarkerPoint(d > 0); };
    MainHooks.MoveMarkerStep = [](int d) { MoveMarkerStep(d > 0); };
    form->SetCommand("Mrk11Click", [](QAction* a) { SelectMarker(a ? a->data().toInt() : 0); });
    form->SetCommand("MrkDeltaClick", [](QAction*) { ToggleDeltaMarker(); });

    // Digit 3 switches markers 1 to 3 on and makes marker 3 active, leaving marker 4 off.
    QTest::keyClick(child, Qt::Key_3);
    EXPECT_TRUE(MrkSet.IsOn[1] && MrkSet.IsOn[2] && MrkSet.IsOn[3]);
    EXPECT_FALSE(MrkSet.IsOn[4]);
    EXPECT_EQ(MrkSet.Act, 3);
    MarkerIndex[3] = 50;
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int32_t index;
    } moves[] = {
        {Qt::Key_Right, Qt::NoModifier, 51},
        {Qt::Key_Left, Qt::NoModifier, 50},
        {Qt::Key_Right, Qt::ControlModifier, 60},
        {Qt::Key_Left, Qt::ControlModifier, 50},
        {Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier, 50},
        {Qt::Key_Right, Qt::ShiftModifier, 50},
    };
    // Moves build on each other from index 50: Right gives 51, Left 50, Ctrl+Right adds CoarseStep
    // for 60, and Ctrl+Left returns to 50. Ctrl+Alt and Shift leave it at 50.
    for (const Case& c : moves) {
        QTest::keyClick(child, c.key, c.mods);
        EXPECT_EQ(MarkerIndex[3], c.index) << c.key << " " << c.mods;
    }
    // At the ends the marker stops on the first and last point.
    MarkerIndex[3] = 95;
    // 95 + 10 = 105 passes the last point, so the marker stops on 99.
    QTest::keyClick(child, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(MarkerIndex[3], 99);
    // "1" makes marker 1 active without switching the others off; "0"
    // switches the delta readout of markers 1 and 2.
    QTest::keyClick(child, Qt::Key_1);
    EXPECT_EQ(MrkSet.Act, 1);
    EXPECT_TRUE(MrkSet.IsOn[3]);
    QTest::keyClick(child, Qt::Key_0);
    EXPECT_TRUE(MrkSet.Bdelta);
    QTest::keyClick(child, Qt::Key_0);
    EXPECT_FALSE(MrkSet.Bdelta);
    // MrkSet and MarkerIndex are globals that TearDown does not touch directly.
    MarkersOff();
}

TEST_F(GraphWindow, EscapeStopsOnlyARunningSweep) {
    Open();
    int stops = 0;
    MainHooks.StopMeasurement = [&] { ++stops; };
    // With no sweep active, Escape must not reach StopMeasurement.
    QTest::keyClick(child, Qt::Key_Escape);
    EXPECT_EQ(stops, 0);
    KufObj->SweepActive = true;
    QTest::keyClick(child, Qt::Key_Escape);
    // Cleared right after the key, so no running sweep is left for the rest of the test.
    KufObj->SweepActive = false;
    EXPECT_EQ(stops, 1);
}

TEST_F(GraphWindow, CannotBeClosed) {
    Open();
    // Created before the close, so it records the notice that the close raises.
    PromptScript script;
    child->SubWindow->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(child->SubWindow->isVisible());
    ASSERT_EQ(script.Of(PromptScript::Kind::Timed).size(), 1u);
    EXPECT_EQ(script.Of(PromptScript::Kind::Timed)[0].text, "Display Window cannot be closed");
    EXPECT_EQ(script.Of(PromptScript::Kind::Timed)[0].ms, 1000);
}

// Only the user's close of the graph window is refused; the program's
// close goes through without the notice and writes the window's layout.
TEST_F(GraphWindow, ProgramCloseIsNotRefused) {
    Open();
    PromptScript script;
    // With AutoRunActive set, the close counts as the program's own. WA_DeleteOnClose makes the
    // close delete the form, which the QPointer below detects.
    form->AutoRunActive = true;
    form->setAttribute(Qt::WA_DeleteOnClose);
    child->SubWindow->resize(420, 380);
    QCoreApplication::processEvents();
    // Drops the power-sum label at (33, 44), which the written layout must hold as SpePowLeft and
    // SpePowTop.
    child->FormDragDrop(child->lbSpePow, 33, 44);
    QPointer<TForm1> alive(form);
    form->close();
    ASSERT_TRUE(WaitFor([&] {
        // Deferred deletes are flushed on each poll, so the form's deletion happens while waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return alive.isNull();
    }));
    // The form is already gone, so TearDown must not delete it again.
    form = nullptr;
    EXPECT_TRUE(script.Of(PromptScript::Kind::Timed).empty());
    // The layout file holds the window as it was left.
    const TIniFile ini(home.Path() + "/layout.ini");
    EXPECT_EQ(ini.ReadInteger("ChildForm", "Width", -1), 420);
    EXPECT_EQ(ini.ReadInteger("ChildForm", "Height", -1), 380);
    EXPECT_EQ(ini.ReadInteger("ChildForm", "SpePowLeft", -1), 33);
    EXPECT_EQ(ini.ReadInteger("ChildForm", "SpePowTop", -1), 44);
    // Closing clears the global child and canvas pointers.
    EXPECT_EQ(Child1, nullptr);
    EXPECT_EQ(GraphCanvas, nullptr);
}

TEST_F(GraphWindow, LayoutIsReadClampedAndKeptInTheMainWindow) {
    // Every value is out of range. Top -20 becomes 0, Left 5000 becomes the main window width less
    // 10, Width 50 rises to 200, and Height 5000 falls to the main window height. TimeTop -3
    // becomes 1, and TimeLeft 100000 is clamped against the screen rather than the window: screen
    // width less label width less 1.
    Open("[ChildForm]\nTop=-20\nLeft=5000\nWidth=50\nHeight=5000\nTimeTop=-3\nTimeLeft=100000\n"
         "GenPowTop=40\nGenPowLeft=70\nSpePowColor=255\nSpePowFontBold=0\n"
         "SpePowUnitDbm=0\n");
    const QRect g = child->SubWindow->geometry();
    EXPECT_EQ(g.top(), 0);
    EXPECT_EQ(g.left(), form->width() - 10);
    EXPECT_EQ(g.width(), 200);
    EXPECT_EQ(g.height(), form->height());
    EXPECT_EQ(child->lbTime->y(), 1);
    const int screenW = child->screen()->geometry().width();
    EXPECT_EQ(child->lbTime->x(), screenW - child->lbTime->width() - 1);
    EXPECT_EQ(child->lbGenPw->y(), 40);
    EXPECT_EQ(child->lbGenPw->x(), 70);
    // The Last fields follow what was read.
    EXPECT_EQ(form->LastWidth, 200);
    // The Last fields hold the clamped values, as LastWidth shows with 200 rather than the 50
    // read.
    EXPECT_EQ(form->LastGenPowLeft, 70);
    EXPECT_EQ(form->LastSpePowColor, 255);
    EXPECT_FALSE(form->LastSpePowFontBold);
    EXPECT_FALSE(form->LastSpePowUnitDbm);
    // A drop moves a label and stores its place.
    child->FormDragDrop(child->lbTime, 30, 50);
    EXPECT_EQ(child->lbTime->pos(), QPoint(30, 50));
    EXPECT_EQ(form->LastTimeLeft, 30);
    EXPECT_EQ(form->LastTimeTop, 50);
}

// A layout that keeps the window maximized: the first show alone brings it
// up filling the area, and the canvas and the plot follow that size.
TEST_F(GraphWindow, MaximizedLayoutFillsTheAreaAtTheFirstShow) {
    // The maximized size arrives through the event loop, so the test waits until the subwindow
    // fills the area's viewport.
    Open("[ChildForm]\nTop=0\nLeft=0\nWidth=300\nHeight=320\nWindowState=2\n");
    const QSize area = form->MdiArea->viewport()->size();
    ASSERT_TRUE(WaitFor([&] { return child->SubWindow->size() == area; }));
    EXPECT_TRUE(child->SubWindow->isMaximized());
    EXPECT_EQ(GraphCanvas->Width(), child->width());
    EXPECT_EQ(GraphCanvas->Height(), child->height());
    EXPECT_EQ(ClientWidth, child->width() - 1);
    // PlotBottom follows ClientHeight: with ClientHeight 399 and LineHeight 14, for instance, it
    // is 399 - 6 - 28 = 365.
    EXPECT_EQ(ClientHeight, child->height() - 1);
    // The plot's height follows the client's.
    EXPECT_EQ(PlotBottom, ClientHeight - 6 - 2 * LineHeight);
    // What is restored later is the layout's size, not the maximized one.
    EXPECT_EQ(form->LastWidth, 300);
    EXPECT_EQ(form->LastWindowState, 2);
}

TEST_F(GraphWindow, PowerSumLabelText) {
    Open();
    struct Case {
        Extended watts;
        bool dbm;
        const char* text;
    } cases[] = {
        {0, true, " Psum = "},
        {9.9e-17L, true, " Psum = "},
        {9.9e-17L, false, " Psum = "},
        {1e-3L, true, " Psum = 0.00 dBm "},
        {2e-3L, true, " Psum = 3.01 dBm "},
        {1e-9L, true, " Psum = -60.00 dBm "},
        {2.5e-3L, false, " Psum = 2.50 mW "},
        {4e-8L, false, " Psum = 40.00 nW "},
    };
    // Sums of 0 and 9.9e-17 W show no value in either unit. dBm is 10·log10 of the power over 1
    // mW, so 2e-3 W gives 3.01 and 1e-9 W gives -60.00. Watts take a scaled unit with two
    // decimals: 2.5e-3 W shows as 2.50 mW and 4e-8 W as 40.00 nW.
    for (const Case& c : cases) {
        form->LastSpePowUnitDbm = c.dbm;
        child->NaplnSpePow(c.watts);
        EXPECT_EQ(child->lbSpePow->text().toStdString(), c.text);
    }
    // The unit item refills the label from the last sum.
    child->NaplnSpePow(2e-3L);
    // Switching to watts rewrites the label from the stored 2e-3 W sum and records the choice in
    // LastSpePowUnitDbm.
    child->SetSpePowUnitDbm(false);
    EXPECT_EQ(child->lbSpePow->text().toStdString(), " Psum = 2.00 mW ");
    EXPECT_FALSE(form->LastSpePowUnitDbm);
    // Choosing the sum's frequencies empties the label until the next sum.
    child->SetSumAllFreq(true);
    EXPECT_TRUE(SpeSumAllFre);
    EXPECT_EQ(child->lbSpePow->text().toStdString(), " Psum = ");
    // Emitting aboutToShow lets the menu refresh its submenu titles, which name the current
    // choices.
    emit child->pmSpePow->aboutToShow();
    EXPECT_EQ(child->pmSpePow->findChild<QMenu*>("miSumFreq")->title(), "&Sum Freq  (All)");
    EXPECT_EQ(child->pmSpePow->findChild<QMenu*>("miSpeUnit")->title(), "&Unit  (W)");
    // SpeSumAllFre is a global that TearDown does not touch directly.
    SpeSumAllFre = false;
}

TEST_F(GraphWindow, FreeLabelsAreEditedCopiedAndDeleted) {
    Open();
    // The right-button press records where the popup opened. NewLabel places the label there and
    // opens the editor on it.
    QTest::mousePress(child, Qt::RightButton, Qt::NoModifier, QPoint(60, 80));
    EXPECT_EQ(child->ChildPopupMenuX, 60);
    QLabel* l = child->NewLabel();
    EXPECT_EQ(l->pos(), QPoint(60, 80));
    EXPECT_TRUE(child->Edit);
    EXPECT_TRUE(child->edPopis->isVisible());
    EXPECT_EQ(child->edPopis->text(), "NewLabel");
    // The editor is 8 pixels wider than the label it covers.
    EXPECT_EQ(child->edPopis->width(), l->width() + 8);
    child->edPopis->setText("Port 1 open");
    QTest::keyClick(child->edPopis, Qt::Key_Return);
    EXPECT_FALSE(child->Edit);
    EXPECT_EQ(l->text(), "Port 1 open");

    // Esc abandons an edit.
    child->LabelClick(l);
    // LabelClick reopens the editor on an existing label; Escape keeps its text and hides the
    // editor.
    child->edPopis->setText("changed");
    QTest::keyClick(child->edPopis, Qt::Key_Escape);
    EXPECT_EQ(l->text(), "Port 1 open");
    EXPECT_FALSE(child->edPopis->isVisible());

    // Copy lands 10 pixels right and down with the same text.
    child->SelectedLabel = l;
    child->CopyLabel();
    ASSERT_EQ(child->FreeLabels().size(), 2u);
    QLabel* copy = child->FreeLabels()[1];
    EXPECT_EQ(copy->pos(), l->pos() + QPoint(10, 10));
    EXPECT_EQ(copy->text(), "Port 1 open");

    // An emptied label is deleted by Enter.
    child->LabelClick(copy);
    child->edPopis->clear();
    QTest::keyClick(child->edPopis, Qt::Key_Return);
    EXPECT_EQ(child->FreeLabels().size(), 1u);

    // "Delete all labels?" answered No keeps them, Yes frees them; the
    // information labels stay.
    PromptScript script;
    // Answers are used in order: No to the first question, Yes to the second.
    script.Button(mrNo).Button(mrYes);
    child->DeleteAllLabels();
    EXPECT_EQ(child->FreeLabels().size(), 1u);
    child->DeleteAllLabels();
    EXPECT_TRUE(child->FreeLabels().empty());
    EXPECT_TRUE(script.AllAnswered());
    EXPECT_EQ(script.Prompts()[0].text, "Delete all labels?");
    // Information labels such as lbTime are not free labels, so they survive.
    EXPECT_NE(child->lbTime, nullptr);
}

TEST_F(GraphWindow, LabelsFollowThePlotWhenTheWindowGrows) {
    Open();
    // Placed at the plot's centre, so the rescaled position is easy to predict.
    QLabel* free = child->AddFreeLabel("mark", PlotLeft + PlotWidth / 2, PlotTop + PlotHeight / 2);
    const int oldLeft = PlotLeft, oldTop = PlotTop, oldW = PlotWidth, oldH = PlotHeight;
    const QPoint was = free->pos();
    const int timeTop = child->lbTime->y();
    child->SubWindow->resize(child->SubWindow->width() + 200, child->SubWindow->height() + 150);
    QCoreApplication::processEvents();
    // Makes sure the resize has reached the plot before any positions are checked.
    ASSERT_NE(PlotWidth, oldW);
    // Free labels keep their fraction of the plot. With PlotLeft 40 before and after, old width
    // 400 and x 240, the fraction is 0.5, and a new width of 600 puts the label at 40 + 300 = 340;
    // the product is truncated to int.
    const int wantX = PlotLeft + static_cast<int>(1.0 * PlotWidth * (was.x() - oldLeft) / oldW);
    const int wantY = PlotTop + static_cast<int>(1.0 * PlotHeight * (was.y() - oldTop) / oldH);
    EXPECT_EQ(free->x(), wantX);
    EXPECT_EQ(free->y(), wantY);
    // Information labels keep their top.
    EXPECT_EQ(child->lbTime->y(), timeTop);
    EXPECT_EQ(form->LastWidth, child->SubWindow->width());
}

TEST_F(GraphWindow, ReferenceLevelLabelWithoutItemsShowsNoPopupButStillClicks) {
    Open();
    KufObj->Spe = std::make_unique<TSpe>();
    KufObj->Spe->Present = true;
    // With no R&BW sub-items there is nothing to offer, so no popup is built.
    EXPECT_FALSE(child->BuildRefLvlPopup());
    EXPECT_TRUE(child->pmRefLvl->actions().isEmpty());
    int entries = 0;
    form->SetCommand("miRefLvlClick", [&](QAction*) { ++entries; });
    struct Case {
        uint8_t gain;
        bool autoRef;
        int entries;
    } cases[] = {{1, false, 1}, {1, true, 0}, {0, false, 0}, {2, false, 0}};
    // A click reaches miRefLvlClick only with GainCtrl 1 and AutoRefLvl off. Gain 0 or 2, or an
    // automatic reference level, leave the click with no command.
    for (const Case& c : cases) {
        entries = 0;
        KufObj->Spe->GainCtrl = c.gain;
        KufObj->Spe->AutoRefLvl = c.autoRef;
        // The text before '|' becomes the tooltip; the geometry is at (10, 20), 7 wide and 5 high.
        child->RefLevelMark(true, 10, 20, 7, 5, 0xC000, true, "Ref=1dBm|SPE Ref Level");
        QTest::mouseClick(child->lbRefLvl, Qt::LeftButton);
        EXPECT_EQ(entries, c.entries) << int(c.gain) << c.autoRef;
    }
    EXPECT_EQ(child->lbRefLvl->geometry(), QRect(10, 20, 7, 5));
    EXPECT_EQ(child->lbRefLvl->toolTip(), "Ref=1dBm");
    // A first argument of false hides the label.
    child->RefLevelMark(false, 0, 0, 0, 0, 0, false, "");
    EXPECT_FALSE(child->lbRefLvl->isVisible());
}

// Should the spectrum analyzer's "R&BW" item ever get sub-items, the popup
// offers copies that run the originals and leave their checks alone.
TEST_F(GraphWindow, ReferenceLevelPopupCopiesTheBandwidthItems) {
    Open();
    QAction* rbw = form->Item("miRbw");
    ASSERT_NE(rbw, nullptr);
    // A checkable, grouped submenu stands in for the bandwidth items: one is checked, the other is
    // disabled and carries data 1.
    auto* sub = new QMenu(form);
    auto* group = new QActionGroup(sub);
    QAction* wide = sub->addAction("300 kHz");
    QAction* narrow = sub->addAction("10 kHz");
    for (QAction* a : {wide, narrow}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    wide->setChecked(true);
    narrow->setData(1);
    narrow->setEnabled(false);
    rbw->setMenu(sub);
    int clicks = 0;
    // Counts triggers of the original, to show that the copy runs it.
    QObject::connect(wide, &QAction::triggered, [&] { ++clicks; });
    ASSERT_TRUE(child->BuildRefLvlPopup());
    const QList<QAction*> copies = child->pmRefLvl->actions();
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(copies[0]->text(), "300 kHz");
    EXPECT_TRUE(copies[0]->isChecked());
    EXPECT_NE(copies[0]->actionGroup(), nullptr);
    // The copies get a group of their own, so checking a copy cannot change the originals.
    EXPECT_NE(copies[0]->actionGroup(), group);
    EXPECT_FALSE(copies[1]->isEnabled());
    EXPECT_EQ(copies[1]->data().toInt(), 1);
    copies[0]->trigger();
    EXPECT_EQ(clicks, 1);
    // Checking the narrow copy moves only the copies' check; the original wide item stays checked.
    copies[1]->setChecked(true);
    EXPECT_TRUE(wide->isChecked());
    // Detaching the submenu leaves miRbw without sub-items again.
    rbw->setMenu(nullptr);
}

// The bar appears for a time-domain grid of more than 100 points only.
TEST_F(GraphWindow, TdrProgressBarFollowsTheSweep) {
    Open();
    ASSERT_TRUE(SweepHooks.TdrProgressShow && SweepHooks.TdrProgress && SweepHooks.TdrProgressHide);
    // 100 points is the limit: at 100 the bar stays hidden, and at 101 it appears with 101 as its
    // maximum.
    TdrObj->MeasPts = 100;
    SweepHooks.TdrProgressShow();
    EXPECT_FALSE(child->pbTdr->isVisible());
    TdrObj->MeasPts = 101;
    SweepHooks.TdrProgressShow();
    EXPECT_TRUE(child->pbTdr->isVisible());
    EXPECT_EQ(child->pbTdr->maximum(), 101);
    EXPECT_EQ(child->pbTdr->value(), 0);
    // The bar sits at the plot's left edge, with its bottom one pixel above PlotBottom.
    EXPECT_EQ(child->pbTdr->geometry().bottom(), PlotBottom - 1);
    EXPECT_EQ(child->pbTdr->x(), PlotLeft);
    SweepHooks.TdrProgress(60);
    EXPECT_EQ(child->pbTdr->value(), 60);
    SweepHooks.TdrProgressHide();
    EXPECT_FALSE(child->pbTdr->isVisible());
}

// Dragging an information label drops it at the mouse and stores its place;
// the power-sum label's look is stored as it changes.
TEST_F(GraphWindow, InformationLabelsAreDraggedAndRestyled) {
    Open();
    child->lbGenPw->show();
    // A real press, move and release drag the label, and the place where it lands is stored in the
    // LastGenPow fields.
    QTest::mousePress(child->lbGenPw, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QTest::mouseMove(child->lbGenPw, QPoint(40, 30));
    QTest::mouseRelease(child->lbGenPw, Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    const QPoint dropped = child->lbGenPw->pos();
    EXPECT_EQ(form->LastGenPowLeft, dropped.x());
    EXPECT_EQ(form->LastGenPowTop, dropped.y());
    EXPECT_NE(dropped, QPoint(150, 7));

    PromptScript script;
    TFontRec bigger = ToFontRec(child->lbSpePow->font());
    bigger.Size = 20;
    bigger.Bold = false;
    script.Font(bigger).Colour(0xFF0000); // in menu order; blue as 0x00BBGGRR
    for (QAction* a : child->pmSpePow->actions()) {
        if (a->text() == "C&olor..." || a->text() == "&Font...")
            a->trigger();
    }
    // Both dialogs must have been asked, in the order the script answers them.
    EXPECT_TRUE(script.AllAnswered());
    ASSERT_EQ(script.Of(PromptScript::Kind::Colour).size(), 1u);
    // The dialog starts from the label's own grey.
    EXPECT_EQ(script.Of(PromptScript::Kind::Colour)[0].colour, 0xC0C0C0u);
    // The font dialog started from the label's bold font, while the answer turned bold off.
    EXPECT_TRUE(script.Of(PromptScript::Kind::Font)[0].font.Bold);
    EXPECT_EQ(form->LastSpePowColor, 0xFF0000);
    EXPECT_EQ(form->LastSpePowFontSize, 20);
    EXPECT_FALSE(form->LastSpePowFontBold);
    // Cancelled dialogs change nothing.
    script.CancelColour();
    for (QAction* a : child->pmSpePow->actions()) {
        if (a->text() == "C&olor...")
            a->trigger();
    }
    // The cancelled colour dialog keeps the colour stored by the earlier answer.
    EXPECT_EQ(form->LastSpePowColor, 0xFF0000);
}

TEST_F(GraphWindow, PastedPictureIsShownUntilTheNextRedraw) {
    Open();
    QImage pic(50, 40, QImage::Format_RGB32);
    pic.fill(Qt::green);
    QGuiApplication::clipboard()->setImage(pic);
    // The 50 x 40 picture lands at the top left, so (25, 20) lies inside it and (100, 100) outside
    // it.
    ASSERT_TRUE(child->ClipbToBmp());
    const QImage& shown = GraphCanvas->Image();
    EXPECT_EQ(QColor(shown.pixel(25, 20)), QColor(0, 255, 0));
    // Outside the pasted picture: the window colour, framed the same.
    EXPECT_EQ(QColor(shown.pixel(100, 100)), QColor(Qt::white));
    // A full redraw replaces the pasted picture.
    RepaintAll();
    EXPECT_NE(QColor(GraphCanvas->Image().pixel(25, 20)), QColor(0, 255, 0));
    // Nothing on the clipboard: nothing pasted.
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(child->ClipbToBmp());
}

// Saving through the dialog: the extension decides, or the filter; the
// file is the framed window picture; the name is remembered per type.
TEST_F(GraphWindow, SavedPicturesAreTheFramedWindow) {
    Open();
    child->lbTime->hide();
    SelectArea(0);
    GraphCanvas->BrushColor = clWhite;
    GraphCanvas->FillRect(0, 0, child->width(), child->height());
    GraphCanvas->BrushColor = clBlue;
    GraphCanvas->FillRect(40, 40, 80, 80);
    const std::string dir = PictureDir();
    struct Case {
        std::string typed;
        int filter;
        std::string written;
        QByteArray qtFormat;
        int picTyp;
    } cases[] = {
        {dir + "window.JPG", 1, dir + "window.bmp", "bmp", PicBmp},
        {dir + "window", 2, dir + "window.gif", "gif", PicGif},
        {dir + "window.jpg", 1, dir + "window.jpg", "jpeg", PicJpg},
    };
    // 'window.JPG' with filter 1 is saved as a bitmap because only a lower-case extension counts.
    // 'window' takes the GIF filter's extension, and 'window.jpg' stays JPEG despite the bitmap
    // filter.
    for (const Case& c : cases) {
        QFile::remove(QString::fromStdString(c.written));
        PromptScript script;
        script.File(c.typed, c.filter);
        ASSERT_TRUE(child->BmpToFileOrClipb(true)) << c.typed;
        const auto files = script.Of(PromptScript::Kind::File);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].file.Filter, PictureFilter);
        EXPECT_TRUE(files[0].file.OverwritePrompt);
        QImageReader r(QString::fromStdString(c.written));
        r.setDecideFormatFromContent(true);
        EXPECT_EQ(r.format(), c.qtFormat) << c.written;
        const QImage got = r.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(got.size(), child->size()) << c.written;
        // JPEG is allowed 40 per channel; the other formats must match exactly.
        const int tol = c.qtFormat == "jpeg" ? 40 : 0;
        const auto near = [tol](QRgb a, QColor b) {
            return std::abs(qRed(a) - b.red()) <= tol && std::abs(qGreen(a) - b.green()) <= tol &&
                   std::abs(qBlue(a) - b.blue()) <= tol;
        };
        EXPECT_TRUE(near(got.pixel(60, 60), Qt::blue)) << c.written;
        EXPECT_TRUE(near(got.pixel(20, 120), Qt::white)) << c.written;
        // The frame in the display's frame colour (black).
        EXPECT_TRUE(near(got.pixel(0, got.height() / 2), Qt::black)) << c.written;
        EXPECT_TRUE(near(got.pixel(got.width() - 1, 5), Qt::black)) << c.written;
        // PicTyp follows the type of the last save.
        EXPECT_EQ(form->PicTyp, c.picTyp);
    }
    EXPECT_EQ(BmpPath, dir + "window.bmp");
    EXPECT_EQ(GifPath, dir + "window.gif");
    EXPECT_EQ(JpgPath, dir + "window.jpg");
    // The next dialog starts with the current type's filter and last name.
    PromptScript script;
    script.CancelFile();
    EXPECT_FALSE(child->BmpToFileOrClipb(true));
    const auto files = script.Of(PromptScript::Kind::File);
    ASSERT_EQ(files.size(), 1u);
    // Filter 3 is JPEG, the last type saved, and the name comes without its folder.
    EXPECT_EQ(files[0].file.FilterIndex, 3);
    EXPECT_EQ(files[0].file.FileName, "window.jpg");
}

TEST_F(GraphWindow, FailedSaveAndDamagedLoadTellTheUserAndChangeNothing) {
    Open();
    const std::string keepBmp = BmpPath;
    {
        PromptScript script;
        script.File(PictureDir() + "missing-folder/x.bmp", 1);
        // The missing folder makes the save fail. The error names the file, and BmpPath keeps its
        // old value.
        EXPECT_FALSE(child->BmpToFileOrClipb(true));
        const auto msgs = script.Of(PromptScript::Kind::Message);
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_EQ(msgs[0].type, TMsgDlgType::Error);
        EXPECT_NE(msgs[0].text.find("missing-folder/x.bmp"), std::string::npos);
        EXPECT_EQ(BmpPath, keepBmp);
    }
    const std::string bad = PictureDir() + "cut.jpg";
    {
        // The enclosing block closes the file, so all its bytes are written before the load.
        QByteArray jpeg;
        std::string err;
        ASSERT_TRUE(EncodeJpeg(child->Picture(), jpeg, err));
        QFile f(QString::fromStdString(bad));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Only the first half of a valid JPEG of the window is written.
        f.write(jpeg.left(jpeg.size() / 2));
    }
    const QSize size = child->size();
    const QImage before = GraphCanvas->Image();
    const std::string keepJpg = JpgPath;
    PromptScript script;
    script.File(bad, 3);
    // The failed load must leave the window size, the canvas and JpgPath untouched.
    EXPECT_FALSE(child->LoadPictureToChildBmp());
    const auto msgs = script.Of(PromptScript::Kind::Message);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_NE(msgs[0].text.find("cut.jpg"), std::string::npos);
    EXPECT_EQ(child->size(), size);
    EXPECT_EQ(GraphCanvas->Image(), before);
    EXPECT_EQ(JpgPath, keepJpg);
}

TEST_F(GraphWindow, LoadedPictureSizesTheClientAndIsShown) {
    Open();
    QImage pic(320, 360, QImage::Format_RGB32);
    pic.fill(Qt::yellow);
    const std::string path = PictureDir() + "loaded.gif";
    std::string err;
    ASSERT_TRUE(SavePicture(path, PicGif, pic, err)) << err;
    PromptScript script;
    script.File(path, 2);
    // Loading through the dialog makes the child exactly the picture's size and remembers the path
    // in GifPath.
    ASSERT_TRUE(child->LoadPictureToChildBmp());
    EXPECT_EQ(child->size(), QSize(320, 360));
    EXPECT_EQ(GifPath, path);
    const QImage& shown = GraphCanvas->Image();
    EXPECT_EQ(QColor(shown.pixel(100, 100)), QColor(Qt::yellow));
    // Framed in the window colour.
    EXPECT_EQ(QColor(shown.pixel(0, 100)), QColor(Qt::white));
}

TEST_F(GraphWindow, ClipboardGetsABitmapOrAJpeg) {
    Open();
    QClipboard* cb = QGuiApplication::clipboard();
    ASSERT_NE(cb, nullptr);
    // PicTyp picks the clipboard format. A bitmap goes on as an image, and a JPEG as image/jpeg
    // data that must decode at the window's size.
    form->PicTyp = PicBmp;
    ASSERT_TRUE(child->BmpToFileOrClipb(false));
    EXPECT_EQ(cb->image().size(), child->size());
    form->PicTyp = PicJpg;
    ASSERT_TRUE(child->BmpToFileOrClipb(false));
    const QByteArray jpeg = cb->mimeData()->data("image/jpeg");
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(jpeg, "JPEG"));
    EXPECT_EQ(decoded.size(), child->size());
}

} // namespace
