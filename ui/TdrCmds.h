#pragma once
// The TDR menu's commands (range, axes, window, method, stimulus, envelope,
// band, recovery, gating, cable corrections) and the Tools menu's finders
// (plane extension, the graph window's three information labels). Every
// setting change clears the time-domain object's validity letters that
// depend on it, refreshes its status rows and then recomputes from the
// stored spectrum, or offers to measure when there is none; nothing starts
// a sweep without that question. The Tools menu's window items are
// installed by the windows themselves (resonator, calculator, cable
// manager).

#include <functional>
#include <string>

class TForm1;

// The drawing and recomputation steps the commands take. InstallTdrCommands
// puts the display's own routines here; tests replace them to see which
// steps a command took.
struct TTdrCmdHooks {
    // Full redraw in preparation mode 1 (user scales) or 3 (last scale).
    std::function<void(int mode)> RedrawAll;
    // Graph cleared, grid and legend redrawn.
    std::function<void()> BlankAndRedraw;
    // The result computed again from the spectrum and drawn.
    std::function<void()> RecomputeTdr;
    std::function<void()> DrawAxisLabels;
    // The computation finished without writing the recovery file, the
    // traces redrawn and the result converted and drawn (after a gate).
    std::function<void()> ShowGatedResult;
    // The last measured or loaded spectrum restored and recomputed.
    std::function<void()> Recover;
    // The help at a keyword; nothing until the help is installed.
    std::function<void(const std::string& keyword)> Help;
};
extern TTdrCmdHooks TdrCmdHooks;

// After a setting that changes the result: nothing outside a time-domain
// display; with a valid spectrum the result is recomputed and drawn;
// otherwise "No data for TDR - start sweeping?" and on Yes a run starts
// (MainHooks.RunStop).
void TdrComputeOrSweep();

// Installs every TDR menu command and the Tools menu's finders on `form`,
// and the display's routines on TdrCmdHooks (the help only when installed
// already).
void InstallTdrCommands(TForm1& form);
