#pragma once
// The calibration commands of the main window: the reflectometer's
// recalibration (menu item and tool button, through MainHooks), and the
// calibration items of the scalar and spectrum analyzer menus that take a
// calibration or choose its kind. Each command refreshes the status rows
// it changes.

class TForm1;

void InstallCalibCommands(TForm1& form);
