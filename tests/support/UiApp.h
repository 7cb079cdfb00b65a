#pragma once
// The QApplication that widget tests need, made once for the test program
// (ctest runs it with QT_QPA_PLATFORM=offscreen).
//
// Offscreen, the screen is as large as the X server's that the tests of a
// real screen use (1600 x 1000, offscreen-screen.json): the program keeps
// its frame inside the screen's work area, and the default layout's frame
// fits there as it fits a desktop, not the platform's own 800 x 800.

#include <QApplication>
#include <QByteArray>

inline QApplication& UiApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *app;
    static char name[] = "selvik_ui_tests";
    static char platformOption[] = "-platform";
    static QByteArray platform = QByteArray("offscreen:configfile=") + SELVIK_OFFSCREEN_SCREEN;
    static char* argv[] = {name, platformOption, platform.data(), nullptr};
    static int argc = qgetenv("QT_QPA_PLATFORM") == "offscreen" ? 3 : 1;
    // Never destroyed: at exit Qt's own input-device registry may already be
    // gone, and deleting the application after it crashes the test program.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
