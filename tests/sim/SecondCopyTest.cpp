// A second copy of the simulation program started on a real X screen while
// the first one runs (or while something else holds its lock): the second
// copy shows its box and ends without a window of its own, and after the
// box the first copy's window comes to the front. Windows of the programs
// are found and answered with xdotool; what is in front is read from the
// screen itself. A picture of the box goes under the build folder.

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLockFile>
#include <QPalette>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include "support/UiApp.h"
#include "support/XWindows.h"

#include <functional>
#include <string>

namespace {

using namespace xwin;

// Answers the box `window` with the Return key, as its user does.
void PressReturn(const QString& window) {
    PressKey(window, "Return");
}

const QColor CoverColour(201, 17, 163);

using TollakSecondCopyX11 = XProgramTest;

TEST_F(TollakSecondCopyX11, WarnsThenBringsTheRunningCopyToTheFront) {
    XProgram first(TOLLAK_EXE, Home());
    ASSERT_TRUE(first.Start());
    const QString mainTitle = "Microwave Analyzer - Simulation";
    QStringList mains;
    ASSERT_TRUE(WaitFor([&] { return !(mains = Windows(first.Pid(), mainTitle)).isEmpty(); }))
        << "the first copy's main window did not show";
    const QRect frame = Geometry(mains.first());
    ASSERT_FALSE(frame.isEmpty());

    // Another window over the middle of the first copy's.
    QWidget cover;
    cover.setWindowFlag(Qt::FramelessWindowHint);
    QPalette pal = cover.palette();
    pal.setColor(QPalette::Window, CoverColour);
    cover.setPalette(pal);
    cover.setAutoFillBackground(true);
    cover.setGeometry(frame.center().x() - 100, frame.center().y() - 100, 200, 200);
    cover.show();
    const QPoint middle = frame.center();
    ASSERT_TRUE(WaitFor([&] { return ScreenColour(middle) == CoverColour; }, 10000));

    XProgram second(TOLLAK_EXE, Home());
    ASSERT_TRUE(second.Start());
    QStringList boxes;
    ASSERT_TRUE(WaitFor([&] {
        return !(boxes = Windows(second.Pid(), "^Warning$")).isEmpty() ||
               second.P().state() == QProcess::NotRunning;
    })) << "no box from the second copy";
    ASSERT_FALSE(boxes.isEmpty()) << "the second copy ended without its box: "
                                  << second.P().readAllStandardError().toStdString();
    EXPECT_TRUE(SaveScreen("second-copy-warning.png"));
    EXPECT_TRUE(Windows(second.Pid(), mainTitle).isEmpty());
    // The first copy comes up once the box is read.
    EXPECT_EQ(ScreenColour(middle), CoverColour);

    PressReturn(boxes.first());
    ASSERT_TRUE(WaitFor([&] { return second.P().state() == QProcess::NotRunning; }))
        << "the box was not closed";
    EXPECT_EQ(second.P().exitCode(), 1);
    EXPECT_TRUE(WaitFor([&] { return ScreenColour(middle) != CoverColour; }, 10000))
        << "the first copy's window stayed behind";
    EXPECT_TRUE(cover.isVisible());
    EXPECT_EQ(first.P().state(), QProcess::Running);
}

// The lock is held, but no copy answers: the information box.
TEST_F(TollakSecondCopyX11, TellsWhenTheRunningCopyIsNotFound) {
    ASSERT_TRUE(QDir().mkpath(Home() + "/Korlin/Tollak"));
    QLockFile held(Home() + "/Korlin/Tollak/.Tollak.lock");
    ASSERT_TRUE(held.tryLock(0));

    XProgram second(TOLLAK_EXE, Home());
    ASSERT_TRUE(second.Start());
    QStringList boxes;
    ASSERT_TRUE(WaitFor([&] {
        return !(boxes = Windows(second.Pid(), "^Information$")).isEmpty() ||
               second.P().state() == QProcess::NotRunning;
    }));
    ASSERT_FALSE(boxes.isEmpty()) << "the second copy ended without its box: "
                                  << second.P().readAllStandardError().toStdString();
    EXPECT_TRUE(SaveScreen("second-copy-not-found.png"));
    EXPECT_TRUE(Windows(second.Pid(), "Microwave Analyzer").isEmpty());
    PressReturn(boxes.first());
    ASSERT_TRUE(WaitFor([&] { return second.P().state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.P().exitCode(), 1);
}

} // namespace
