#pragma once
// File commands used outside the File menu: saving the measured result
// (also without dialogs, for the unattended run) and installing a new server
// program on the instrument (the version box's OK at start-up). Widget-free:
// questions go through the prompt layer, the status bar through the hooks.

#include <functional>
#include <string>

// What the commands need from the main window; each does nothing until
// installed.
struct TFileCmdHooks {
    // Panel 0 (run state) or 1 (activity) of the status bar, shown at once.
    std::function<void(int panel, const std::string& text)> StatusPanel;
    // Both panels emptied, normal font.
    std::function<void()> ClearStatusBar;
};
extern TFileCmdHooks FileCmdHooks;

// Saves the shown result. A time-domain display writes the TDR results
// file, refused while the result is gated (ShowGatedTraceMsg); any other
// display writes the measured-data file. nonInteractive: the unattended
// run's output file and comment, no dialog (nothing is written outside an
// unattended run); otherwise the save dialog and the comment prompt. True
// when a file was written.
bool SaveResults(bool nonInteractive);

// Tells that a gated time-domain result cannot be saved or loaded; in an
// unattended run the text goes to standard error instead of a box.
void ShowGatedTraceMsg();

// Installs a new server program: the user picks a file, which must be
// named "KVX.EXE" (any case), confirms its name and size, and the file is
// sent to "C:\SRV\KVX.EXE". After a successful transfer the instrument is
// told to restart and the result is 3 (the program must end); in every other
// case nothing restarts, the user is told why, and the result is 5. Never
// runs in an unattended run (5).
int UploadServer();
