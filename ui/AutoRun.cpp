/*
 * Reads the command-line parameters of an unattended run into shared globals, runs that one
 * measurement once start-up has finished, and reports the outcome through the output file and the
 * exit status. ParseCommandLine fills the globals, InstallAutoRunHooks lets the result writers and
 * the time-domain code read them when they are called, and DoAutoRun uses them to load the setup,
 * sweep and save. While the run is active, a prompt handler answers every dialog by itself and
 * records what it said, so those messages can become the failure reason.
 */
#include "ui/AutoRun.h"

#include "calib/Tdr.h"
#include "core/Edition.h"
#include "core/FilesWin.h"
#include "core/NewStr.h"
#include "core/SaveFile.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "core/WinDirs.h"
#include "ui/Displ.h"
#include "ui/FileCmds.h"
#include "ui/InpD.h"
#include "ui/Startup.h"
#include "ui/TmerD.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cctype>
#include <cstdio>
#include <vector>

bool AutoRun = false;
std::string ArunStpFile;
std::string ArunOutFile;
bool ArunAsTxt = true;
bool ArunAddFreqData = false;
std::string ArunErrStr;

namespace {

bool Exists(const std::string& path) {
    return QFileInfo::exists(QString::fromLocal8Bit(path.c_str()));
}

// Casting to unsigned char keeps bytes above 127 from reaching std::tolower as negative values,
// which would be undefined.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// Only the folder of `path` is kept for the numbered names, and `ext` replaces the old extension.
// For "D:/m/run.txt" with ".txt", it tries "D:/m/run.txt" first, then "D:/m/0001.txt",
// "D:/m/0002.txt" and so on.
std::string FreeOutputName(const std::string& path, const std::string& ext) {
    std::string folder, name, oldExt;
    SplitFileName(path, folder, name, oldExt);
    const std::string first = folder + name + ext;
    if (!Exists(first))
        return first;
    for (int i = 1; i <= 9999; ++i) {
        char num[8];
        // "%.4d" zero-pads to four digits, so 7 becomes "0007"; the largest value, 9999, fits num
        // with its terminator.
        std::snprintf(num, sizeof num, "%.4d", i);
        const std::string candidate = folder + num + ext;
        if (!Exists(candidate))
            return candidate;
    }
    return {};
}

void ParseCommandLine(const std::vector<std::string>& params) {
    AutoRun = false;
    ArunStpFile = UserDir + Edition::AutoSetupFile;
    ArunOutFile = UserDir + "0001.txt";
    ArunAsTxt = true;
    ArunAddFreqData = false;
    // Each parameter is copied because SplitKeyValue takes the line; after it, line is used as the
    // value.
    for (std::string line : params) {
        std::string key;
        SplitKeyValue(line, key);
        if (key.empty())
            continue;
        const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
        if (k == 'S') {
            AutoRun = true;
            std::string folder, name, ext;
            SplitFileName(line, folder, name, ext);
            std::string path = ext.empty() ? line + ".stp" : line;
            // A setup that does not exist falls back to the automatic setup, but AutoRun stays
            // set.
            ArunStpFile = Exists(path) ? path : UserDir + Edition::AutoSetupFile;
        } else if (k == 'T') {
            AutoRun = true;
            std::string folder, name, ext;
            SplitFileName(line, folder, name, ext);
            if (folder.empty())
                folder = UserDir;
            if (name.empty())
                name = "0001";
            // The comparison ignores case, so "T=res.TXT" gives "res.txt". "T=res" has no
            // extension and gives "res.bid".
            ArunAsTxt = Lower(ext) == ".txt";
            ArunOutFile = folder + name + (ArunAsTxt ? ".txt" : ".bid");
        } else if (k == 'A') {
            AutoRun = true;
            const char c =
                line.empty() ? '\0'
                             : static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
            // Only the value's first letter counts: "yes", "True" and "1" turn it on; "no" or an
            // empty value turns it off.
            ArunAddFreqData = c == 'T' || c == 'Y' || c == '1';
        }
    }
    // When no S, T or A key is given, the defaults stay in place and no free name is searched for.
    if (!AutoRun)
        return;
    std::string folder, name, ext;
    SplitFileName(ArunOutFile, folder, name, ext);
    // The extension of the chosen output name is passed on, so the free name keeps the kind of
    // file asked for.
    ArunOutFile = FreeOutputName(ArunOutFile, ext);
    if (ArunOutFile.empty())
        AutoRun = false;
}

bool WriteAutoRunError(const std::string& reason) {
    // AutoRun is cleared before the write, so the run is dropped even when the report cannot be
    // written.
    AutoRun = false;
    QSaveFile f(QString::fromLocal8Bit(ArunOutFile.c_str()));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const std::string text =
        "AutoRun procedure fail:\r\n" + reason + "\r\nTry interactive mode\r\n";
    return WriteAndCommit(f, text.data(), static_cast<qint64>(text.size()));
}

namespace {

class TAutoRunPrompts final : public TPromptHandler {
  public:
    int InputDialog(const std::string& caption, const std::string& prompt, const std::string& deflt,
                    std::string& result) override {
        Tell(caption + ": " + prompt);
        result = deflt;
        // Cancel is returned together with the default text, so a caller that ignores the result
        // still has a value.
        return mrCancel;
    }
    int MessageDlg(const std::string& text, TMsgDlgType, unsigned buttons, int) override {
        Tell(text);
        return DefaultButtonResult(buttons);
    }
    // Timed messages and beeps are neither printed nor added to Said.
    void TimedMessage(const std::string&, int) override {}
    void Beep() override {}

    // What was said since the run began.
    std::vector<std::string> Said;

  private:
    void Tell(const std::string& text) {
        std::string line = text;
        // Line breaks become spaces, so each message is one line on standard error. The joined
        // reason also stays on the report's second line.
        for (char& c : line)
            if (c == '\r' || c == '\n')
                c = ' ';
        std::fprintf(stderr, "%s\n", line.c_str());
        Said.push_back(line);
    }
};

TAutoRunPrompts AutoRunPrompts;

} // namespace

void InstallAutoRunPrompts() {
    SetPromptHandler(&AutoRunPrompts);
}

std::string AutoRunMessages() {
    std::string out;
    for (const std::string& m : AutoRunPrompts.Said)
        out += (out.empty() ? "" : "; ") + m;
    return out;
}

void InstallAutoRunHooks() {
    // These hooks read the globals each time they are called, so a later change is seen, such as
    // the ".tdr" rename in DoAutoRun or AutoRun being cleared.
    ResultHooks.AutoRun = [](std::string& out, std::string& setup, bool& addFreq) {
        if (!AutoRun)
            return false;
        out = ArunOutFile;
        setup = ArunStpFile;
        addFreq = ArunAddFreqData;
        return true;
    };
    TdrHooks.AutoRunOutput = [] { return AutoRun ? ArunOutFile : std::string{}; };
    TdrHooks.AutoRunSetup = [] { return AutoRun ? ArunStpFile : std::string{}; };
}

int DoAutoRun() {
    if (!AutoRun)
        return 0;
    const bool keepOneShot = OneShot;
    // Messages from before the run are dropped, so only this run's messages can become the failure
    // reason.
    AutoRunPrompts.Said.clear();
    if (StartupHooks.LoadSetup)
        StartupHooks.LoadSetup(ArunStpFile);
    std::string reason;
    if (!ArunAsTxt && DisplObj && DisplObj->IsTdrDisplay()) {
        // The name was found free as ".bid"; the file written is ".tdr".
        ArunOutFile = FreeOutputName(ArunOutFile, ".tdr");
        if (ArunOutFile.empty())
            reason = "No free output file name";
    }
    if (reason.empty()) {
        OneShot = true;
        RepaintAll();
        RunStop();
        // A sweep cut short by a dead link is no result.
        if (!RunFailure.empty())
            reason = RunFailure;
        else if (ArunAsTxt)
            SaveResultsAsText(false);
        else
            SaveResults(true);
        if (reason.empty() && !Exists(ArunOutFile))
            reason = AutoRunMessages().empty() ? "No results were written to " + ArunOutFile
                                               : AutoRunMessages();
    }
    // The saved one-shot setting is restored on both the success path and the failure path.
    OneShot = keepOneShot;
    if (reason.empty())
        return 0;
    ArunErrStr = reason;
    std::fprintf(stderr, "AutoRun procedure fail: %s\n", reason.c_str());
    // With no free name left the output path is empty, so there is nowhere to write the report.
    if (!ArunOutFile.empty())
        WriteAutoRunError(reason);
    AutoRun = false;
    return 1;
}
