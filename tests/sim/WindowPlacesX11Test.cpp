// Where the simulation program's windows appear on a real X screen with the
// desktop's font, from a first start with the default layout: the Window
// menu's four arrangements show the whole graph, the tool windows open
// inside the screen's work area where none covers another, the cable
// manager centred, and the frame stays inside the screen's work area, also
// on a 1366 x 768 laptop screen (an X server of its own).
// Pictures go under the build folder.

#include "sim/ProgramStart.h"

#include "calib/DlgCable.h"
#include "calib/Im3Frm.h"
#include "calib/ResonFrm.h"
#include "core/PwmFrm.h"
#include "core/Sweeps.h"
#include "core/TrkFrm.h"
#include "sim/DlgMdl.h"
#include "ui/DlgMemo.h"
#include "ui/MrkFrm.h"
#include "ui/MswLst.h"
#include "ui/StatFrm.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

QRect GlobalRect(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

std::string Text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

// Lets the window system's resizing run until `done` holds or 10 s pass.
bool Settle(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
    return true;
}

QString PicturePath(const QString& name) {
    QDir().mkpath(SELVIK_PICTURE_DIR);
    return QString(SELVIK_PICTURE_DIR) + "/" + name;
}

class ArrangementsX11 : public ProgramStartTest {};

// After each arrangement the graph window lies wholly in the frame's
// window area and shows its whole plot, the chart's texts and the legend
// beside the plot. Max Frame follows a maximized graph window in the
// smaller default frame, so its plot grows with the taller window.
TEST_F(ArrangementsX11, EachShowsTheWholePlotAndItsLegend) {
    ASSERT_NO_FATAL_FAILURE(StartAsTheProgramDoes());
    ASSERT_NO_FATAL_FAILURE(SweepOnce());
    const QRect work = form->GetWorkArea();
    struct Case {
        const char* item;
        bool frameIsWorkArea;
        bool maximized;
        const char* picture;
    };
    const Case cases[] = {
        {"ArrNrml", false, false, "arrange-normal.png"},
        {"ArrChld", false, true, "arrange-max-child.png"},
        {"ArrForm", true, false, "arrange-max-frame.png"},
        {"ArrFrmChld", true, true, "arrange-max-frame-and-child.png"},
    };
    std::vector<std::pair<QRect, std::string>> texts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Use(c.item);
        QMdiSubWindow* sub = Child1->SubWindow;
        const bool settled = Settle([&] {
            return (!c.frameIsWorkArea || form->frameGeometry() == work) &&
                   sub->isMaximized() == c.maximized &&
                   (!c.maximized || sub->size() == form->MdiArea->viewport()->size()) &&
                   GraphCanvas->Width() == Child1->width() &&
                   GraphCanvas->Height() == Child1->height();
        });
        EXPECT_TRUE(settled) << "frame " << Text(form->frameGeometry()) << ", graph window "
                             << Text(sub->geometry());
        // The chart drawn anew, its texts noted.
        texts.clear();
        GraphCanvas->TextLog = &texts;
        Use("Redraw1");
        GraphCanvas->TextLog = nullptr;
        QCoreApplication::processEvents();
        form->grab().save(PicturePath(c.picture));

        EXPECT_TRUE(work.contains(form->frameGeometry())) << Text(form->frameGeometry());
        const QRect area = form->MdiArea->viewport()->rect();
        EXPECT_TRUE(area.contains(sub->geometry()))
            << "graph window " << Text(sub->geometry()) << " in " << Text(area);
        const QRect client = Child1->rect();
        const QRect plot(PlotLeft, PlotTop, PlotWidth + 1, PlotHeight + 1);
        EXPECT_TRUE(client.contains(plot)) << "plot " << Text(plot) << " in " << Text(client);
        bool legend = false;
        for (const auto& [where, text] : texts) {
            EXPECT_TRUE(client.contains(where))
                << "\"" << text << "\" at " << Text(where) << " in " << Text(client);
            legend = legend || where.left() >= PlotRight + 10;
        }
        EXPECT_TRUE(legend) << "no legend right of the plot at " << PlotRight;
    }
}

class ToolWindowPlacesX11 : public ProgramStartTest {};

// Every tool window the menus open, all at once at their places from the
// default layout, on whatever screen the X server has: each inside the
// screen's work area and off the frame's bars, and none over another. Only
// the two setup windows closed after Use take turns in one place: beside
// the others there is no room for both on a 1366 x 768 screen. The markers
// window shows all nine markers and its Info column, as wide as it opens.
TEST_F(ToolWindowPlacesX11, EveryOneOnTheScreenAndNoneOverAnother) {
    ASSERT_NO_FATAL_FAILURE(StartAsTheProgramDoes());
    // A sweep kept in memory, so that the memory sweeps list has a line.
    ASSERT_NO_FATAL_FAILURE(SweepOnce());
    prompts.Text("first sweep");
    Use("miMemAdd");
    Use("AllMrkOn");
    const QRect work = form->GetWorkArea();
    const QRect bars = GlobalRect(form->menuBar()).united(GlobalRect(form->ToolBar1));
    const QRect statusBar = GlobalRect(form->statusBar());
    struct Case {
        const char* item; // empty: open from the start
        const char* name;
        std::function<QWidget*()> window;
    };
    const Case cases[] = {
        {"", "status", [] { return static_cast<QWidget*>(StatForm); }},
        {"miFocusToMrk", "markers", [] { return static_cast<QWidget*>(MrkForm); }},
        {"ViewMemo", "memo", [] { return static_cast<QWidget*>(MemoForm); }},
        {"miMemList", "memory list", [] { return static_cast<QWidget*>(MswList); }},
        {"miReson", "resonator", [] { return static_cast<QWidget*>(ResonForm); }},
        {"miIm3Frm", "IM3", [] { return static_cast<QWidget*>(Im3Frm); }},
        {"ViewPwm", "power meter", [] { return static_cast<QWidget*>(PwmForm); }},
        {"miViewTrk", "tracking", [] { return static_cast<QWidget*>(TrackFrm); }},
        {"Model1", "model", [] { return static_cast<QWidget*>(DlgModel); }},
    };
    const std::pair<std::string, std::string> takingTurns{"tracking", "model"};
    std::vector<std::pair<std::string, QWidget*>> opened;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.item)
            Use(c.item);
        QWidget* w = c.window();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(Settle([w] { return w->isVisible(); }));
        opened.emplace_back(c.name, w);
    }
    ASSERT_TRUE(Settle([&] { return MrkForm->InfoVisible(); }));
    QCoreApplication::processEvents();
    for (const auto& [name, w] : opened) {
        SCOPED_TRACE(name);
        const QRect g = w->frameGeometry();
        EXPECT_TRUE(work.contains(g)) << Text(g) << " outside the work area " << Text(work);
        EXPECT_FALSE(g.intersects(bars)) << Text(g) << " over the bars " << Text(bars);
        EXPECT_FALSE(g.intersects(statusBar)) << Text(g) << " over the status bar";
        for (const auto& [other, o] : opened) {
            if (other <= name || std::pair(name, other) == takingTurns ||
                std::pair(other, name) == takingTurns)
                continue;
            EXPECT_FALSE(g.intersects(o->frameGeometry()))
                << Text(g) << " over the " << other << " window " << Text(o->frameGeometry());
        }
    }
    if (QScreen* s = form->screen()) {
        const QSize size = s->geometry().size();
        s->grabWindow(0).save(
            PicturePath(QString("tool-windows-%1x%2.png").arg(size.width()).arg(size.height())));
    }
    for (const auto& [name, w] : opened)
        w->hide();
}

// The cable manager, wider than the default frame, opens centred on the
// screen and inside its work area.
TEST_F(ToolWindowPlacesX11, CableManagerCentredOnTheScreen) {
    ASSERT_NO_FATAL_FAILURE(StartAsTheProgramDoes());
    const QRect work = form->GetWorkArea();
    QRect shown;
    QTimer::singleShot(0, [&] {
        Settle([] { return DlgCbl && DlgCbl->isVisible(); });
        if (!DlgCbl)
            return;
        shown = DlgCbl->frameGeometry();
        if (QScreen* s = DlgCbl->screen()) {
            const QSize size = s->geometry().size();
            s->grabWindow(0).save(PicturePath(
                QString("cable-manager-%1x%2.png").arg(size.width()).arg(size.height())));
        }
        DlgCbl->reject();
    });
    Use("CblMng1");
    ASSERT_TRUE(shown.isValid());
    EXPECT_TRUE(work.contains(shown)) << Text(shown) << " outside the work area " << Text(work);
    EXPECT_LE(std::abs(shown.center().x() - work.center().x()), 1) << Text(shown);
    EXPECT_LE(std::abs(shown.center().y() - work.center().y()), 1) << Text(shown);
}

class MemoryListPlaceX11 : public ProgramStartTest {};

// Sweeps kept in memory one after another with the memory sweeps list
// open at its place from the default layout, low on the screen: the list
// grows with its rows as far as the screen allows and stays inside the
// screen's work area, going up as it grows. The picture of the screen is
// named after the screen's size.
TEST_F(MemoryListPlaceX11, GrowingListStaysInTheWorkArea) {
    ASSERT_NO_FATAL_FAILURE(StartAsTheProgramDoes());
    ASSERT_NO_FATAL_FAILURE(SweepOnce());
    const QRect work = form->GetWorkArea();
    const int screenHeight = form->screen()->geometry().height();
    const auto keep = [this] {
        prompts.Text("sweep");
        Use("miMemAdd");
    };
    keep();
    Use("miMemList");
    ASSERT_NE(MswList, nullptr);
    ASSERT_TRUE(Settle([] { return MswList->isVisible(); }));
    const int left = MswList->frameGeometry().left();
    for (int sweeps = 1; sweeps <= 60; ++sweeps) {
        SCOPED_TRACE(sweeps);
        if (sweeps > 1)
            keep();
        ASSERT_EQ(MemSweeps->Count(), sweeps);
        const int client = MswListClientHeight(sweeps + 1, 15, 1, screenHeight);
        const int border = MswList->frameGeometry().height() - MswList->height();
        const int height = std::min(client, work.height() - border);
        Settle(
            [&] { return MswList->height() == height && work.contains(MswList->frameGeometry()); });
        EXPECT_EQ(MswList->height(), height);
        const QRect g = MswList->frameGeometry();
        ASSERT_TRUE(work.contains(g)) << Text(g) << " outside the work area " << Text(work);
        EXPECT_EQ(g.left(), left);
    }
    EXPECT_TRUE(prompts.AllAnswered());
    QScreen* s = form->screen();
    const QSize size = s->geometry().size();
    EXPECT_TRUE(s->grabWindow(0).save(
        PicturePath(QString("memory-list-60-%1x%2.png").arg(size.width()).arg(size.height()))));
    MswList->hide();
}

class FrameOnScreenX11 : public ProgramStartTest {};

// The first start on whatever screen the X server has: the frame and its
// status bar inside the screen's work area. The picture of the screen is
// named after the screen's size.
TEST_F(FrameOnScreenX11, FirstStartKeepsTheFrameAndStatusBarInTheWorkArea) {
    ASSERT_NO_FATAL_FAILURE(StartAsTheProgramDoes());
    QScreen* s = form->screen();
    ASSERT_NE(s, nullptr);
    const QRect work = form->GetWorkArea();
    EXPECT_EQ(work, s->availableGeometry());
    EXPECT_TRUE(work.contains(form->frameGeometry()))
        << Text(form->frameGeometry()) << " in " << Text(work);
    const QRect sbar = GlobalRect(form->statusBar());
    EXPECT_TRUE(form->statusBar()->isVisible());
    EXPECT_TRUE(work.contains(sbar)) << "status bar " << Text(sbar) << " in " << Text(work);
    QCoreApplication::processEvents();
    const QSize size = s->geometry().size();
    EXPECT_TRUE(s->grabWindow(0).save(
        PicturePath(QString("first-start-screen-%1x%2.png").arg(size.width()).arg(size.height()))));
}

// Runs the tests of `filter` of this test program on an X server with a
// 1366 x 768 laptop screen that it starts for the run; they must pass.
void RunOnALaptopScreen(const QString& filter) {
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.setProgram("xvfb-run");
    run.setArguments({"-a", "-s", "-screen 0 1366x768x24 -nolisten tcp",
                      QCoreApplication::applicationFilePath(), "--gtest_filter=" + filter});
    std::string out;
    // Another test's server may take the display number between the
    // script's choice and its start; a new choice is then made.
    for (int attempt = 0; attempt < 3; ++attempt) {
        run.start();
        ASSERT_TRUE(run.waitForStarted(10000)) << "xvfb-run is not installed";
        if (!run.waitForFinished(200000)) {
            // Asked to end, the script stops its X server too.
            run.terminate();
            run.waitForFinished(10000);
            FAIL() << "the run on the 1366x768 screen did not end: " << run.readAll().toStdString();
        }
        out = run.readAll().toStdString();
        if (out.find("Xvfb failed to start") == std::string::npos)
            break;
    }
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << out;
    EXPECT_NE(out.find("[  PASSED  ]"), std::string::npos) << out;
}

// The same first start on a 1366 x 768 laptop screen.
TEST(LaptopScreenX11, FirstStartKeepsTheFrameOnA1366x768Screen) {
    UiApp();
    const QString picture = PicturePath("first-start-screen-1366x768.png");
    QFile::remove(picture);
    ASSERT_NO_FATAL_FAILURE(RunOnALaptopScreen("FrameOnScreenX11.*"));
    const QImage shot(picture);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(1366, 768));
}

// The tool windows' places and the cable manager's on the laptop screen.
TEST(LaptopScreenX11, ToolWindowsOnA1366x768Screen) {
    UiApp();
    const QStringList pictures = {PicturePath("tool-windows-1366x768.png"),
                                  PicturePath("cable-manager-1366x768.png")};
    for (const QString& p : pictures)
        QFile::remove(p);
    ASSERT_NO_FATAL_FAILURE(RunOnALaptopScreen("ToolWindowPlacesX11.*"));
    for (const QString& p : pictures) {
        SCOPED_TRACE(p.toStdString());
        const QImage shot(p);
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(shot.size(), QSize(1366, 768));
    }
}

// The memory sweeps list growing on the laptop screen.
TEST(LaptopScreenX11, MemoryListOnA1366x768Screen) {
    UiApp();
    const QString picture = PicturePath("memory-list-60-1366x768.png");
    QFile::remove(picture);
    ASSERT_NO_FATAL_FAILURE(RunOnALaptopScreen("MemoryListPlaceX11.*"));
    EXPECT_EQ(QImage(picture).size(), QSize(1366, 768));
}

} // namespace
