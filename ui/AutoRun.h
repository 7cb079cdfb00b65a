#pragma once
// The unattended run asked for on the command line: one measurement with a
// given setup into a given output file, with nobody to answer a question.
//
// Parameters are key=value; only the key's first letter counts, in either
// case: S the setup file (".stp" added without an extension), T the output
// file (".txt" in any case: a text table, anything else a binary results
// file ".bid"; missing folder: the user folder; missing name: "0001"),
// A whether a time-domain text result also gets the frequency-domain data.

#include <string>
#include <vector>

// Set while an unattended run is asked for and still possible.
extern bool AutoRun;
extern std::string ArunStpFile;
extern std::string ArunOutFile;
extern bool ArunAsTxt;
extern bool ArunAddFreqData;

// Resets the globals to their defaults (setup: the user folder's automatic
// setup; output: "0001.txt" there) and applies the parameters in order.
// When a run was asked for, the output name becomes the first free one of
// the name itself and folder + "0001" .. "9999" + extension; with none free
// the run is dropped (AutoRun false).
void ParseCommandLine(const std::vector<std::string>& params);

// The first free output name for `path`, looking at `ext` as the extension
// that will be written; empty when every numbered name is taken.
std::string FreeOutputName(const std::string& path, const std::string& ext);

// Replaces the output file with the three-line failure report (plain text
// even for a binary output name) and drops the run. False when the file
// could not be written.
bool WriteAutoRunError(const std::string& reason);

// Why the start-up failed (the report's second line).
extern std::string ArunErrStr;

// The run after a completed start-up: the setup named on the command line
// (through StartupHooks.LoadSetup), one sweep in one-shot mode, then the
// output file: a tab-separated text table, or the measured-data file (the
// TDR results file, extension ".tdr" on the first free name, when the
// setup shows a time-domain display). The one-shot setting is restored.
// Returns the process's exit status: 0 when the output file was written;
// otherwise 1, with the failure report in its place (the messages the run
// gave, or why nothing was written) and the reason on standard error.
// Nothing, and 0, when no unattended run is active.
int DoAutoRun();

// The prompt handler of an unattended run: nobody is asked. Every message
// and question goes to standard error and is kept (AutoRunMessages);
// boxes get the quiet default's answer, inputs their default text.
void InstallAutoRunPrompts();
// What the prompts said since the run began, joined by "; ".
std::string AutoRunMessages();

// Points the result writers (ResultHooks.AutoRun) and the time-domain file
// (TdrHooks.AutoRunOutput, AutoRunSetup) at the run's output file, setup
// file and A setting while AutoRun is set.
void InstallAutoRunHooks();
