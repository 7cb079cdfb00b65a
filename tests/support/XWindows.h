#pragma once
// The windows of a program started as a process on the tests' X display,
// found and answered with xdotool as its user would, and what the screen
// shows. Needs a QGuiApplication on the X11 platform.

#include <QColor>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include "support/TempHome.h"
#include "support/UiApp.h"

#include <functional>

namespace xwin {

// Tests of programs started on the X display, each run with a fresh home
// folder; skipped where there is no X server or no xdotool.
class XProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UiApp();
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs the X11 platform";
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "needs xdotool";
    }
    TempHome home;
    QString Home() const { return QString::fromStdString(home.Path()); }
};

// Generous: several engineers build and test on this machine at once.
inline constexpr int StartMs = 60000;

// A program on this X display with `home` as its home folder (and, unless
// `runtimeDir` names another, as its runtime folder); killed at the end when
// it still runs.
class XProgram {
  public:
    XProgram(const QString& program, const QString& home, const QString& runtimeDir = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_RUNTIME_DIR", runtimeDir.isEmpty() ? home : runtimeDir);
        env.insert("QT_QPA_PLATFORM", "xcb");
        p_.setProcessEnvironment(env);
        p_.setProgram(program);
    }
    ~XProgram() {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(StartMs);
        }
    }
    XProgram(const XProgram&) = delete;
    XProgram& operator=(const XProgram&) = delete;
    bool Start() {
        p_.start();
        return p_.waitForStarted(StartMs);
    }
    QProcess& P() { return p_; }
    QString Pid() const { return QString::number(p_.processId()); }

  private:
    QProcess p_;
};

// Runs xdotool; its standard output.
inline QString XDo(const QStringList& args) {
    QProcess p;
    p.start("xdotool", args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The shown windows of process `pid` whose title matches `title` (a regular
// expression).
inline QStringList Windows(const QString& pid, const QString& title) {
    const QString out = XDo({"search", "--all", "--onlyvisible", "--pid", pid, "--name", title});
    return out.isEmpty() ? QStringList{} : out.split('\n');
}

// Waits for `ready`, keeping the test's own windows alive meanwhile.
inline bool WaitFor(const std::function<bool()>& ready, int ms = StartMs) {
    QDeadlineTimer deadline(ms);
    while (!ready()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

inline QRect Geometry(const QString& window) {
    QRect r;
    for (const QString& line : XDo({"getwindowgeometry", "--shell", window}).split('\n')) {
        const QStringList kv = line.split('=');
        if (kv.size() != 2)
            continue;
        const int v = kv[1].toInt();
        if (kv[0] == "X")
            r.moveLeft(v);
        else if (kv[0] == "Y")
            r.moveTop(v);
        else if (kv[0] == "WIDTH")
            r.setWidth(v);
        else if (kv[0] == "HEIGHT")
            r.setHeight(v);
    }
    return r;
}

// Gives `window` the focus and presses `key` (an X key name: "Return").
inline void PressKey(const QString& window, const QString& key) {
    XDo({"windowfocus", window});
    XDo({"key", "--window", window, key});
}

// What the screen shows at `p`.
inline QColor ScreenColour(QPoint p) {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, p.x(), p.y(), 1, 1).toImage().pixelColor(0, 0);
}

// True once the screen shows something drawn in `area` (more than the two
// colours of an empty window and its border).
inline bool Painted(const QRect& area) {
    const QImage img = QGuiApplication::primaryScreen()
                           ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                           .toImage();
    QList<QRgb> seen;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!seen.contains(img.pixel(x, y)) && (seen.append(img.pixel(x, y)), seen.size() > 2))
                return true;
    return false;
}

// The screen (or `area` of it) as a picture `name` under the build folder;
// false when it could not be written.
inline bool SaveScreen(const QString& name, const QRect& area = {}) {
    QDir().mkpath(SELVIK_PICTURE_DIR);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap shot = area.isEmpty()
                             ? screen->grabWindow(0)
                             : screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    return shot.save(QString(SELVIK_PICTURE_DIR) + "/" + name);
}

} // namespace xwin
