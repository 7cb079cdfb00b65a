#pragma once
// Edition seam of the program block and the main window: what an edition
// adds to the shared shell. The instrument body (ui/Main_hw.cpp) adds
// nothing. The simulation body (sim/Main_sim.cpp) keeps the model menu
// through the start-up's menu pruning, opens the model dialog from it,
// answers the instrument-file and server-update commands with "Inactive in
// simulation", and creates the filter window and the model dialog, whose
// layout section "ModelForm" follows the resonator window's.

class TForm1;

// Called once the main window exists, before the start-up: the edition's
// commands and start-up hooks (installed over the shared ones).
void InstallEditionShell(TForm1& form);

// Called after a completed start-up, once the shared windows exist: the
// edition's own windows, which read their layout sections from the main
// window's layout file and register their writers.
void CreateEditionWindows(TForm1& form);
