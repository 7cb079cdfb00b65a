// Start-up to a ready main window, offscreen, against the instrument-server
// emulator answering at once: the globals, the main window with its menus,
// the whole bring-up of the instrument (link, identification, version,
// measurement system, first module settings), the graph window and the
// first paint. The
// transfer offer is answered No at once. Budget: well under 1 s.

#include "core/Globals.h"
#include "core/WinDirs.h"
#include "support/InstrEmu.h"
#include "support/PromptScript.h"
#include "support/TempHome.h"
#include "support/UiApp.h"
#include "ui/Chld1.h"
#include "ui/Main.h"
#include "ui/Startup.h"

#include <QApplication>
#include <QMdiSubWindow>

#include <benchmark/benchmark.h>

namespace {

void BM_StartupToReadyMainWindow(benchmark::State& state) {
    // The window needs a widget application, made before any other
    // benchmark makes a plain one (this file's name sorts first), and a
    // platform to draw on.
    if (QCoreApplication::instance() &&
        !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        state.SkipWithError("another benchmark made a non-widget application first");
        return;
    }
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen" && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        state.SkipWithError("set QT_QPA_PLATFORM=offscreen");
        return;
    }
    UiApp();
    for (auto _ : state) {
        state.PauseTiming();
        {
            TempHome home;
            InstrumentEmulator emu;
            home.WriteFile("RS232.CFG", "[RS232 configuration]\r\nPORTNUM=" + emu.SlavePath() +
                                            "\r\nRS_RDTOUTCON=300\r\nUSB_RDTOUTCON=300\r\n");
            home.WriteFile("VANTOR.CFG", "[Measurement system configuration]\r\n"
                                         "DEVNAME=Vantor Bench\r\nSERNUM=B-1\r\n");
            PromptScript script;
            script.Button(mrNo);
            FreeGlobals();
            state.ResumeTiming();

            CreateGlobals();
            auto* form = new TForm1;
            Form1 = form;
            form->BuildTdrRangeMenu();
            form->BuildDisplayMenu();
            form->show();
            TStartup s;
            StartSystem(s);
            CreateChild1(*form);
            Child1->SubWindow->show();
            form->EnableDevButtons();
            form->PressDevButtons();
            QApplication::processEvents();

            state.PauseTiming();
            if (!s.BSaveStp)
                state.SkipWithError("start-up did not complete");
            Form1 = nullptr;
            delete form;
            FreeGlobals();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToReadyMainWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
