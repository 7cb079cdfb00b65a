#pragma once
// The QApplication that widget tests need, made once for the test program
// (ctest runs it with QT_QPA_PLATFORM=offscreen).

#include <QApplication>

inline QApplication& UiApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *app;
    static int argc = 1;
    static char name[] = "selvik_ui_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own input-device registry may already be
    // gone, and deleting the application after it crashes the test program.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
