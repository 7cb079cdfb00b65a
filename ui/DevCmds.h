#pragma once
// Device settings commands: the spectrum analyzer, tracking, scalar analyzer
// and power meter, generator, serial port, A/D converter and DC-offset items
// of the Device menu, and the tool bar's "G" button. Each asks for a value
// or toggles a setting, stores it in its module and sends or applies it; the
// status window's cells run the same commands by name. The frequency dialog
// and the calibration wizards are other windows' commands.

class QAction;
class TForm1;

// Installs the commands on the main window's command table.
void InstallDevCmds(TForm1& form);

// Creates the tracking window (hidden unless the layout file says it was
// visible), registers its layout writer and connects the hooks that refresh
// it and report it.
class TTrackFrm;
TTrackFrm* CreateTrackWindow(TForm1& form);

// The tracking mode items: `tag` is the mode. Opening a sub-menu (an item
// with a menu of its own) changes nothing.
void miTrkOffClick(QAction* item);
// Asks for the parameters of the present tracking mode.
void miTrkParClick();
// Generator g = tag / 10, action tag % 10: 0 frequency, 1 power, 2 and 3
// power one step up and down, 4 output on/off, 5 suspend.
void miGenFrClick(int tag);
