#pragma once
// The program block shared by both programs: one running copy per user, the
// user folder with its default files, the main window with the start-up
// inside, the automatic run, and the message loop. app/ holds only main().

#include <functional>
#include <map>
#include <string>
#include <vector>

class QObject;
class TForm1;

// Runs the program; returns its exit status (non-zero when an unattended
// run failed or the program could not start).
int RunProgram(int argc, char** argv);

// True when another copy runs for this user. This copy then tells so
// through the prompt layer (a warning that it is already running, or the
// information that its window was not found) and, after that, asks the
// other copy to bring its window to the front. The first copy keeps its
// lock and its local server for the life of the process.
bool CheckSingleInstance();

// Installs the program's commands and the hooks between its units on the
// main window, as the program does before the start-up; the Display and TDR
// range menus are built. Help comes from `exeDir` + "help/".
void InstallProgramCommands(TForm1& form, const std::string& exeDir);

// The start once the user folder and the prompts are set: the main window
// placed by the layout file, the start-up with its automatic setup, and the
// windows. Null when the start-up was abandoned, with the program's exit
// status in `status` (`hadParams`: started with command-line parameters).
TForm1* OpenMainWindow(const std::string& exeDir, bool hadParams, int& status);

// Copies the default files from the program folder into the user folder,
// each one that is missing there, never replacing a file; failures are
// skipped.
void CopyDefaultFiles(const std::string& exeDir);

// Makes one window of the program block's list on the main window and
// returns it (null when it made none).
using TWindowMaker = std::function<QObject*(TForm1& form)>;
using TWindowMakers = std::map<std::string, TWindowMaker>;

// The windows both programs can make, by class name.
TWindowMakers SharedWindowMakers();

// Creates the windows that follow the main window, in the edition's order
// (EditionWindowOrder, ui/MainEdition.h); a name this build has no maker for
// is skipped. Returns the class names of the windows made, in order.
std::vector<std::string> CreateProgramWindows(TForm1& form);

// The device combination of a loaded results file shows on the main
// window's device buttons: enabled and pressed as the devices now are.
void InstallResultsIntoMainWindow(TForm1& form);

// Every help button, menu and message box of the windows made opens the
// help pages of the program folder's "help/". Called before the start-up
// (its boxes) and again once the windows are made.
void ConnectHelp(const std::string& exeDir);
