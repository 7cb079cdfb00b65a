// Where the simulation program's windows appear on a real X screen with the
// desktop's font, from a first start with the default layout: the Window
// menu's four arrangements show the whole graph, the tool windows open
// inside the frame below its bars, and the frame stays inside the screen's
// work area, also on a 1366 x 768 laptop screen (an X server of its own).
// Pictures go under the build folder.

#include "sim/ProgramStart.h"

#include "calib/Im3Frm.h"
#include "calib/ResonFrm.h"
#include "ui/DlgMemo.h"
#include "ui/MrkFrm.h"
#include "ui/MswLst.h"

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
#include <QToolBar>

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

// Opened for the first time from their menu items, the tool windows lie in
// the frame's right part, below its menu and tool bar, as the window
// arrangement puts them; none opens over the bars at the screen's corner.
TEST_F(ToolWindowPlacesX11, FirstOpenedInsideTheFrameBelowItsBars) {
    ASSERT_NO_FATAL_FAILURE(StartAsTheProgramDoes());
    // A sweep kept in memory, so that the memory sweeps list has a line.
    ASSERT_NO_FATAL_FAILURE(SweepOnce());
    prompts.Text("first sweep");
    Use("miMemAdd");
    const QRect frame = form->frameGeometry();
    const QRect bars = GlobalRect(form->menuBar()).united(GlobalRect(form->ToolBar1));
    struct Case {
        const char* item;
        std::function<QWidget*()> window;
    };
    const Case cases[] = {
        {"ViewMrk", [] { return static_cast<QWidget*>(MrkForm); }},
        {"ViewMemo", [] { return static_cast<QWidget*>(MemoForm); }},
        {"miMemList", [] { return static_cast<QWidget*>(MswList); }},
        {"miReson", [] { return static_cast<QWidget*>(ResonForm); }},
        {"miIm3Frm", [] { return static_cast<QWidget*>(Im3Frm); }},
    };
    std::vector<QWidget*> opened;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Use(c.item);
        QWidget* w = c.window();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(Settle([w] { return w->isVisible(); }));
        opened.push_back(w);
        const QRect g = w->frameGeometry();
        EXPECT_FALSE(g.intersects(bars)) << Text(g) << " over the bars " << Text(bars);
        EXPECT_TRUE(frame.contains(g)) << Text(g) << " outside the frame " << Text(frame);
        // In the column at the frame's right edge.
        EXPECT_GE(g.left() + g.width(), frame.left() + frame.width() * 3 / 4) << Text(g);
    }
    QCoreApplication::processEvents();
    if (QScreen* s = form->screen())
        s->grabWindow(0).save(PicturePath("tool-windows-first-opened.png"));
    for (QWidget* w : opened)
        w->hide();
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

// The same first start on a 1366 x 768 laptop screen: this test program
// runs that test on an X server of that size that it starts for the run.
TEST(LaptopScreenX11, FirstStartKeepsTheFrameOnA1366x768Screen) {
    UiApp();
    const QString picture = PicturePath("first-start-screen-1366x768.png");
    QFile::remove(picture);
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.setProgram("xvfb-run");
    run.setArguments({"-a", "-s", "-screen 0 1366x768x24 -nolisten tcp",
                      QCoreApplication::applicationFilePath(),
                      "--gtest_filter=FrameOnScreenX11.*"});
    std::string out;
    // Another test's server may take the display number between the
    // script's choice and its start; a new choice is then made.
    for (int attempt = 0; attempt < 3; ++attempt) {
        run.start();
        ASSERT_TRUE(run.waitForStarted(10000)) << "xvfb-run is not installed";
        if (!run.waitForFinished(100000)) {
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
    const QImage shot(picture);
    ASSERT_FALSE(shot.isNull()) << out;
    EXPECT_EQ(shot.size(), QSize(1366, 768));
}

} // namespace
