#pragma once
// Commands of the Display, Scale and Markers menus (and their tool buttons):
// the display type and unit, entering and leaving time-domain mode, the
// scales, and the marker switches. Only the change of display type has
// logic of its own; the rest calls the display, marker and time-domain
// operations.

#include <functional>
#include <string>

class TForm1;

// What the commands need from windows that other units own; each does
// nothing until installed.
struct TDispCmdHooks {
    // Opens the help at a keyword ("Markers").
    std::function<void(const std::string& keyword)> ShowHelp;
};
extern TDispCmdHooks DispCmdHooks;

// Installs the menu and tool-button commands on the main window, and the
// time-domain mode's menu switch.
void InstallDisplayCommands(TForm1& form);

// The display type becomes `type`. Leaving a time-domain type gives the
// analyzers back the flags they had before, loads the frequency-domain
// markers, rebuilds the frequency table and, when a time-domain result
// exists, shows its spectrum as the sweep (status bar: the band it is valid
// in); otherwise the measured points are dropped. A time-domain type enters
// time-domain mode with that type. The menus follow the new type, and the
// status window leaves its time-domain page when the new type is not one.
void ChangeDisplayType(TForm1& form, int type);

// Enters time-domain mode from the Display menu or the top TDR item: the
// mode's steps, then every time-domain row of the status window and its
// label panel.
void EnterTdrFromMenu();

// The markers manager: markers erased, the dialog, then the markers window
// rebuilt and markers 1..9 redrawn.
void RunMarkersManager();
