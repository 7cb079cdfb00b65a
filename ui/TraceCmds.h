#pragma once
// The Trace menu's commands: redraw, blank and impress the graph, smoothing,
// the display caption, the limit line, the sweep options (clear before a
// run, persistence, cumulative average, maximum hold), the reference trace
// and the memory sweeps. Thin: each changes a setting or calls the display,
// smoothing and sweep-store routines and refreshes what shows the result.
// Widget-free: questions go through the prompt layer and the shared dialogs,
// windows through the hooks.

#include "core/Sweeps.h"
#include "ui/MenuCmd.h"

#include <functional>
#include <string>

// What the commands need from the windows; each does nothing until
// installed.
struct TTraceCmdHooks {
    // A tool button pressed (checked) or released ("sbClear").
    std::function<void(const std::string& button, bool down)> PressButton;
    // The graph window's labels repainted after the graph was blanked.
    std::function<void()> RepaintLabels;
    // The memory sweeps list: refreshed when shown (Obnov), shown, closed.
    std::function<void()> RefreshList;
    std::function<void()> ShowList;
    std::function<void()> CloseList;
    // The list's load (false) or save (true) path, which the memory-sweep
    // file commands start from and update.
    std::function<std::string*(bool save)> ListPath;
};
extern TTraceCmdHooks TraceCmdHooks;

// The commands of the Trace menu and its tool buttons, by command name
// ("Impress1Click" ... "miDelMemAllClick").
TMenuCommands TraceCommands();

// --- Single commands (the table runs these) ---------------------------------
void Redraw1Click();
// Options: toggled, the button follows; cumulative average and maximum
// hold exclude each other.
void Clear1Click();
void Persist1Click();
void CumulAver1Click();
void MaxHold1Click();
// The limit line: shown or hidden (hiding redraws the graph without it);
// the value asked in the type's unit and carried to every type; colour and
// style (item tag 1 dashed, 2 dotted, else solid).
void DrawLimLineClick();
void LimValClick();
void LimColorClick();
void LimStyleClick(int tag);
// The current type's caption (at most 80 characters), then a full redraw.
void Caption1Click();

// The reference trace from the shown measurement; a beep without one, a
// message when the display cannot show stored sweeps.
void NaplnRefTrace();
// A results file becomes the measured data and the reference trace; the
// measured-data flag is then cleared. A cancelled or failed load changes
// nothing, the reference trace included.
void RefTrLoad1Click();
void ShowRefTr1Click();
void RefTrClr1Click();
void RefTrColo1Click();
void miRefWidthClick();

// Memory sweeps.
void miMemAddClick();
void miMemActiveClick();
void miMemColorClick();
void miMemWidthClick();
void miMemLoadClick();
void miMemListClick();
void miMemSaveClick();
void miUseAsRefClick();
void miDelMemLastClick();
void miDelMemSelClick();
void miDelMemAllClick();
