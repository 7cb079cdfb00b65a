#pragma once
// Edition seam of the program block and the main window: what an edition
// adds to the shared shell. The instrument body (ui/Main_hw.cpp) adds
// nothing. The simulation body (sim/Main_sim.cpp) keeps the model menu
// through the start-up's menu pruning, opens the model dialog from it,
// answers the instrument-file and server-update commands with "Inactive in
// simulation", and makes the filter window and the model dialog, whose
// layout section "ModelForm" follows the resonator window's.

#include "ui/First.h"

#include <string>
#include <vector>

class TForm1;

// Called once the main window exists, before the start-up: the edition's
// commands and start-up hooks (installed over the shared ones).
void InstallEditionShell(TForm1& form);

// The windows the program block creates after the main window, by class
// name, in the edition's order. Names without a maker in this build are
// skipped (see CreateProgramWindows, ui/First.h).
std::vector<std::string> EditionWindowOrder();

// The edition's own windows' makers, added to the shared ones. Each reads
// its layout section from the main window's layout file and registers its
// writer.
void AddEditionWindowMakers(TWindowMakers& makers);
