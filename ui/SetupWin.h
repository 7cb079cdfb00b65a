#pragma once
// Connects the setup files and the setup application to the main window: the
// File menu's save, load and quick-load items, the master-calibration
// command, the automatic setup at the close, the start-up's setup load and
// the menus and buttons that follow setup values.

class TForm1;

void InstallSetupCommands(TForm1& form);
