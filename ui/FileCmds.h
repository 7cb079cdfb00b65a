#pragma once
// The File menu's commands (results, text exports, the caption question,
// the user folder) and the instrument file transfers of the Utilities menu;
// also used outside the menus: saving the measured result (without dialogs
// for the unattended run) and installing a new server program (the version
// box's OK at start-up). Widget-free: questions go through the prompt layer,
// the main window through the hooks.

#include "ui/MenuCmd.h"

#include <functional>
#include <string>
#include <vector>

// What the commands need from the main window; each does nothing until
// installed.
struct TFileCmdHooks {
    // Panel 0 (run state) or 1 (activity) of the status bar, shown at once.
    std::function<void(int panel, const std::string& text)> StatusPanel;
    // Both panels emptied, normal font.
    std::function<void()> ClearStatusBar;
    // Hands a URL to the desktop ("file:///home/.../Korlin/Selvik/" opens
    // the file manager there). Default: QDesktopServices::openUrl. False
    // when nothing could open it.
    std::function<bool(const std::string& url)> OpenUrl;
    // Ends the program without the closing question (the instrument
    // restarts with a new server).
    std::function<void()> EndProgram;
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

// The commands of the File menu and the Utilities sub-menu that this unit
// owns: SaveRes, LoadRes, miChartCapt, SaveasTXT1, SaveasGRA1,
// mOpenUserFolder, miUpdSrv, miUpload, miDownLoad (each "...Click").
TMenuCommands FileCommands();

// A loaded results file is shown: the results' shown-point count and
// redraw hooks (core/TauxD.h) go to the display.
void InstallResultsIntoDisplay();

// Saves the shown result from the menu: nothing when there is nothing to
// save (no measured point, or no time-domain result in a time-domain
// display), else SaveResults with the dialogs.
void SaveResultsCommand();
// Loads a results file ("*.bid"), or in a time-domain display a time-domain
// results file. Every load is staged: a refused file changes nothing.
void LoadResultsCommand();

// Opens the user folder in the desktop's file manager; a message when it
// cannot be opened.
void OpenUserFolder();

// A name the instrument's file system takes as it is: an 8.3 DOS name (1
// to 8 characters, optionally a point and 1 to 3 more; letters, digits and
// ! # $ % & ' ( ) - @ ^ _ ` { } ~), so it can name nothing but one file in
// the server's folder.
bool IsDosFileName(const std::string& name);

// The report line of one sent file: name + " :   PASS" (0),
// " :   FAIL (DISK FULL)" (10), " :   FAIL (INVALID NAME)" (-1: refused
// before sending) or " :   FAIL" (any other result).
std::string TransferReportLine(const std::string& name, int32_t result);

// Sends the chosen files to the instrument, each to "C:\SRV\" + its name
// upper-cased, "AUTOEXEC.BAT" (any case, after a confirmation) to
// "C:\AUTOEXEC.BAT". A name that is not a DOS name is not sent and
// reported FAIL; after a full disk nothing more is sent. Shows the report
// "File Transfer Report:", an empty line and one line per file.
void SendFilesToDevice();
// Copies the instrument's nine configuration files into a folder the user
// chooses and shows the transfer report.
void LoadFilesFromDevice();
