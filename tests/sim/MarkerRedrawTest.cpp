// What the screen shows after a marker moves, on a real X server: the
// simulation program's first start, one sweep, then the moves a user makes
// (keys, Markers > Find, a click in the markers window, the markers
// manager, Markers > All ON and All OFF on every display type). After each,
// the graph window's plot as grabbed from the screen must equal the plot
// after a full redraw of the same state: a symbol left behind at the old
// place, or one missing at the new, shows as a difference. The pictures go
// under the build folder (pictures/marker-moves-*.png).

#include "ProgramStart.h"

#include "support/GraphOnScreen.h"

#include "ui/Displ.h"
#include "ui/DlgMrk.h"
#include "ui/MrkD.h"
#include "ui/MrkFrm.h"
#include "ui/TmerD.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace {

// A display type as a part of a picture's name: "Log TDR" -> "log-tdr".
std::string PictureName(int type) {
    std::string name = DisplTypeNames[type];
    for (char& c : name)
        c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

class MarkerMovesX11 : public ProgramStartTest {
  protected:
    void SetUp() override {
        ProgramStartTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb")
            << "these tests need a real X server (ctest -L x11 under xvfb-run)";
    }

    static QRect PlotRect() { return GraphPlotRect(); }
    static QImage ShownPlot() { return GraphShownPart(PlotRect()); }

    // After a move: the plot shown equals the plot of a full redraw of the
    // same state (also shown on the screen). Both pictures are written.
    void ExpectShownIsFullRedraw(const std::string& name) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(MrkForm->isVisible() &&
                     MrkForm->geometry().intersects(
                         QRect(Child1->mapToGlobal(PlotRect().topLeft()), PlotRect().size())))
            << "the markers window covers the plot";
        const QImage shown = ShownPlot();
        RepaintAll();
        Child1->update();
        const QImage full = ShownPlot();
        QDir().mkpath(SELVIK_PICTURE_DIR);
        const QString base =
            QString(SELVIK_PICTURE_DIR) + "/marker-moves-" + QString::fromStdString(name);
        EXPECT_TRUE(shown.save(base + "-shown.png"));
        EXPECT_TRUE(full.save(base + "-full.png"));
        ASSERT_EQ(shown.size(), full.size());
        const QRect diff = DifferenceBox(shown, full);
        EXPECT_TRUE(diff.isEmpty())
            << "the screen differs from a full redraw in " << diff.x() << "," << diff.y() << " "
            << diff.width() << "x" << diff.height() << " of the plot";
    }

    void Key(Qt::Key key, int times = 1, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(Child1, key, mods);
    }
    // A left click on a cell of the markers window's table.
    void ClickMarkerTable(int col, int row) {
        QTableWidget* t = MrkForm->sgMrk;
        const QRect r = t->visualRect(t->model()->index(row, col));
        ASSERT_FALSE(r.isEmpty()) << col << "," << row;
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Markers manager from the Markers menu: marker `on` switched on and
    // made active, then OK.
    void ManagerSwitchesOn(int on) {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TDlgMark*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            opened = true;
            d->Panels[on].On->click();
            d->bgActive->button(on)->click();
            d->BOk->click();
        });
        Use("miMrkMngr");
        EXPECT_TRUE(opened);
        EXPECT_TRUE(MrkSet.IsOn[on]);
        EXPECT_EQ(MrkSet.Act, on);
    }
    // The markers window out of the plot's way, beside the main window.
    void MarkersWindowAside() {
        ASSERT_NE(MrkForm, nullptr);
        ASSERT_TRUE(MrkForm->isVisible());
        MrkForm->move(form->frameGeometry().right() + 10, form->frameGeometry().top());
        QCoreApplication::processEvents();
    }

    // The moves of one display, each followed by the comparison.
    void MovesOn(const std::string& display, int keyPresses) {
        SCOPED_TRACE(display);
        Key(Qt::Key_1);
        ASSERT_TRUE(MrkSet.IsOn[1]);
        MarkersWindowAside();
        ExpectShownIsFullRedraw(display + "-1-on");
        // The marker comes back where the last chart's Find left it, which
        // on a noisy trace may be the sweep's last point: step where there
        // is room.
        const int32_t from = MarkerIndex[1];
        const bool right = from + keyPresses < ShownPoints;
        Key(right ? Qt::Key_Right : Qt::Key_Left, keyPresses);
        EXPECT_EQ(MarkerIndex[1], right ? from + keyPresses : from - keyPresses);
        ASSERT_GE(DrawnY[1], 0) << "marker 1 is not on the graph";
        ExpectShownIsFullRedraw(display + "-1-right");
        Key(Qt::Key_Left, 1, Qt::ControlModifier);
        ExpectShownIsFullRedraw(display + "-1-ctrl-left");

        Use("Min1");
        ExpectShownIsFullRedraw(display + "-find-min");
        Use("Max1");
        ExpectShownIsFullRedraw(display + "-find-max");

        // Marker 2 on (active), then marker 1 chosen in the markers window:
        // both symbols change.
        Key(Qt::Key_2);
        Key(Qt::Key_Right, keyPresses);
        ASSERT_EQ(MrkSet.Act, 2);
        ExpectShownIsFullRedraw(display + "-2-right");
        ClickMarkerTable(2, MrkTable.Riad[1]);
        EXPECT_EQ(MrkSet.Act, 1);
        ExpectShownIsFullRedraw(display + "-window-row");
        // Its device cell: the marker to the next device's trace (the time
        // domain has the reflectometer's only).
        const int32_t trace = MrkSet.MrkChnl[1];
        ClickMarkerTable(1, MrkTable.Riad[1]);
        if (!DisplObj->IsTdrDisplay()) {
            EXPECT_NE(MrkSet.MrkChnl[1], trace);
        }
        ExpectShownIsFullRedraw(display + "-window-device");
        // Round the devices back to its own trace.
        for (int i = 0; i < 2 && MrkSet.MrkChnl[1] != trace; ++i)
            ClickMarkerTable(1, MrkTable.Riad[1]);
        ASSERT_EQ(MrkSet.MrkChnl[1], trace);
        ExpectShownIsFullRedraw(display + "-window-device-back");

        ManagerSwitchesOn(3);
        EXPECT_GE(DrawnY[3], 0) << "marker 3 is not on the graph";
        ExpectShownIsFullRedraw(display + "-manager");
        Key(Qt::Key_Left, keyPresses);
        ExpectShownIsFullRedraw(display + "-3-left");
    }

    // Markers > All ON with marker 2 on and moved and the others off (never
    // drawn on this display), then All OFF. Markers left at one point are
    // drawn over each other, in a full redraw as well. Where the display
    // does not show the markers' trace, none may be drawn.
    void AllOnAndOffOn(const std::string& display) {
        SCOPED_TRACE(display);
        Use("AllMrkOff");
        Key(Qt::Key_2);
        Key(Qt::Key_Right, 15);
        if (MrkSet.Allowed[2]) {
            EXPECT_EQ(MrkSet.Act, 2);
        }
        MarkersWindowAside();
        Use("AllMrkOn");
        for (int n = 1; n <= TypMrkMax; ++n)
            EXPECT_TRUE(MrkSet.IsOn[n]) << n;
        if (MrkSet.Allowed[TypMrkMax]) {
            EXPECT_EQ(MrkSet.Act, TypMrkMax);
        }
        // Where each symbol is drawn, as the screen shows it and as a full
        // redraw draws it.
        const TMrkIntg x = DrawnX, y = DrawnY;
        ExpectShownIsFullRedraw(display + "-all-on");
        for (int n = 1; n <= TypMrkMax; ++n) {
            EXPECT_EQ(DrawnX[n], x[n]) << "marker " << n;
            EXPECT_EQ(DrawnY[n], y[n]) << "marker " << n;
        }
        Use("AllMrkOff");
        EXPECT_FALSE(MrkSet.Some);
        ExpectShownIsFullRedraw(display + "-all-off");
    }
};

TEST_F(MarkerMovesX11, EveryMoveOnLogMagShowsWhatAFullRedrawShows) {
    StartAsTheProgramDoes();
    SweepOnce();
    ASSERT_EQ(DisplObj->Typ, DtLogMag);
    MovesOn("logmag", 25);
}

TEST_F(MarkerMovesX11, EveryMoveOnTheCircularChartsShowsWhatAFullRedrawShows) {
    StartAsTheProgramDoes();
    SweepOnce();
    for (const auto& [type, name] : {std::pair{DtZSmith, "zsmith"}, {DtPolar, "polar"}}) {
        ChooseDisplayType(type);
        Use("AllMrkOff");
        ExpectShownIsFullRedraw(std::string(name) + "-all-off");
        MovesOn(name, 10);
    }
}

TEST_F(MarkerMovesX11, EveryMoveOnATimeDomainTypeShowsWhatAFullRedrawShows) {
    StartAsTheProgramDoes();
    Use("TDR2");
    ASSERT_TRUE(DisplObj->IsTdrDisplay());
    SweepOnce();
    ASSERT_TRUE(DataValid);
    MovesOn("time-domain", 10);
}

TEST_F(MarkerMovesX11, AllOnAndAllOffOnEveryDisplayTypeShowWhatAFullRedrawShows) {
    StartAsTheProgramDoes();
    SweepOnce();
    std::vector<int> types;
    for (QAction* a : form->SubMenu("Display1")->actions())
        if (MenuItemHandler(a) == "DisplayTypeClick" && a->isVisible() && a->isEnabled())
            types.push_back(a->data().toInt());
    ASSERT_GE(types.size(), 2u);
    for (int type : types) {
        ChooseDisplayType(type);
        AllOnAndOffOn(PictureName(type));
    }

    Use("TDR2");
    ASSERT_TRUE(DisplObj->IsTdrDisplay());
    SweepOnce();
    ASSERT_TRUE(DataValid);
    for (const auto& [item, type] : {std::pair{"True1", DtTrueTdr},
                                     {"Abs1", DtAbsTdr},
                                     {"LogMag1", DtLogTdr},
                                     {"Vswr1", DtVswrTdr}}) {
        Use(item);
        ASSERT_EQ(DisplObj->Typ, type);
        AllOnAndOffOn(PictureName(type));
    }
}

} // namespace
