/*
 * Carries out the File menu and the instrument transfers with no widgets of its own: questions and
 * boxes go through the prompt layer, and the status bar and program end go through FileCmdHooks,
 * whose empty hooks make the matching step do nothing. Saving and loading take the time-domain
 * path in a TDR display and the measured-data path otherwise. The transfers pick files with a
 * dialog, check each name, upload the files one by one under a busy box, and end with one report
 * box and an emptied status bar. FileCommands binds menu handler names to these routines.
 */
#include "ui/FileCmds.h"

#include "calib/TauxD.h"
#include "calib/Tdr.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/NewStr.h"
#include "core/TauxD.h"
#include "core/WinDirs.h"
#include "ui/AutoRun.h"
#include "ui/Displ.h"
#include "ui/Dmodul.h"
#include "ui/InpD.h"
#include "ui/TmerD.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>

// Filled in by the main window; every use in this file checks the hook before calling it.
TFileCmdHooks FileCmdHooks;

namespace {

// Compared with the chosen file's upper-cased name, so UploadServer accepts the server file in any
// letter case.
constexpr const char* ServerName = "KVX.EXE";
constexpr const char* ServerTarget = "C:\\SRV\\KVX.EXE";
// The control code that makes the instrument restart its server.
constexpr uint8_t RestartCode = 34;
// UploadFile's result for a full disk on the instrument.
constexpr int32_t DiskFull = 10;

// Text for a panel is dropped while no hook is installed, so the transfers also run without a main
// window.
void Panel(int panel, const std::string& text) {
    if (FileCmdHooks.StatusPanel)
        FileCmdHooks.StatusPanel(panel, text);
}

} // namespace

// The same text goes to standard error in an unattended run, so that run never waits on a box.
void ShowGatedTraceMsg() {
    const std::string text = "Operation cannot be performed with gated trace.\r\n"
                             "Do one of the following first:\r\n"
                             "    1. Measure,\r\n"
                             "    2. Recover (F4), or\r\n"
                             "    3. Load (Ctrl+L)";
    if (AutoRun)
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        MessageDlg(text, TMsgDlgType::Information, mbOK);
}

// The display decides the file type: a TDR display saves the time-domain result, and any other
// display saves the measured data to BidPath.
bool SaveResults(bool nonInteractive) {
    if (DisplObj && DisplObj->IsTdrDisplay()) {
        // Without a time-domain object the call reports that no file was written.
        if (!TdrObj)
            return false;
        // A gated trace is refused before any dialog, and the user is told why.
        if (TdrObj->ValidG) {
            ShowGatedTraceMsg();
            return false;
        }
        // Only SaveLoad's return value is passed on; the cancel flag is not looked at.
        bool cancelled = false;
        return TdrObj->SaveLoad(0, nonInteractive, false, cancelled);
    }
    bool ok = false;
    // The save counts as written only when both the call's result and ok hold.
    return SaveLoadMeasData(false, nonInteractive, BidPath, ok) && ok;
}

int UploadServer() {
    // An unattended run never replaces the server; mrIgnore tells the caller that nothing
    // happened.
    if (AutoRun)
        return mrIgnore;
    // The file is picked through ExecuteFileDialog rather than the shared OpenDlg1, so the shared
    // dialog keeps the settings its last caller gave it.
    TFileDlgParams p;
    p.Title = "Upload Server to Measurement System";
    p.Filter = "Server program Kvx.exe|kvx.exe|";
    p.DefaultExt = "exe";
    p.InitialDir = UserDir;
    p.FileName = "kvx.exe";
    p.FileMustExist = true;
    std::string path;
    if (!ExecuteFileDialog(p, path)) {
        ShowMessage("Operation aborted");
        return mrIgnore;
    }
    // Only the file-name part is compared, upper-cased: "/home/u/Kvx.exe" gives a name equal to
    // ServerName, while "kvx.exe.bak" does not.
    const QFileInfo fi(QString::fromLocal8Bit(path.c_str()));
    std::string name = fi.fileName().toLocal8Bit().toStdString();
    UpperCaseAscii(name);
    // Only the server program itself may replace the server: any other file
    // sent there would leave an instrument that no longer starts.
    if (name != ServerName) {
        ShowMessage("Only the server program " + std::string(ServerName) +
                    " can be installed.\r\n" + path +
                    " was not sent; the measurement system was not restarted.");
        return mrIgnore;
    }
    // Checked before the question, so the byte count shown to the user is that of a readable
    // regular file.
    if (!fi.isFile() || !fi.isReadable()) {
        ShowMessage("Cannot read " + path +
                    "\r\nNothing was sent; the measurement system was "
                    "not restarted.");
        return mrIgnore;
    }
    // The user sees the full path and the size before anything is sent; answering No ends with
    // mrIgnore.
    if (!AskYesNo("Install " + path + " (" + std::to_string(fi.size()) +
                  " bytes) as the new server program.\r\nAre you sure you wish to continue")) {
        ShowMessage("Operation aborted");
        return mrIgnore;
    }
    ShowBusyDialog("Transferring file...", TBusyAnimation::CopyFile);
    Panel(0, "WAIT");
    Panel(1, std::string("Sending ") + ServerName);
    // 0 means the file arrived; DiskFull and any other value are failures, and each gets a
    // different report text.
    const int32_t r = UploadFile(path, ServerTarget);
    std::string line = std::string(ServerName) + " :   ";
    if (r == 0)
        line += "PASS\r\n\r\nThe Selvik program will now terminate.\r\n\r\n"
                "The measurement system will now be restarted:\r\n"
                "In case of failure, please switch it off and on.";
    else if (r == DiskFull)
        line += "FAIL (DISK FULL)\r\n\r\nThe measurement system was not restarted.";
    else
        line += "FAIL\r\n\r\nThe measurement system was not restarted.";
    // The busy box is closed first, so the report is the only box on screen.
    CloseBusyDialog();
    ShowMessage("File Transfer Report:\r\n" + line);
    // The restart is sent only after the user has dismissed the report, and only when the file
    // arrived.
    if (r == 0)
        SendControl(RestartCode);
    if (FileCmdHooks.ClearStatusBar)
        FileCmdHooks.ClearStatusBar();
    // mrAbort asks the caller to end the program, as the miUpdSrv entry does through EndProgram.
    return r == 0 ? mrAbort : mrIgnore;
}

// --- File menu ------------------------------------------------------------

namespace {

bool TdrShown() {
    return DisplObj && DisplObj->IsTdrDisplay();
}

void ClearBar() {
    if (FileCmdHooks.ClearStatusBar)
        FileCmdHooks.ClearStatusBar();
}

} // namespace

// Each lambda calls the display's routine at the moment the results module uses the hook.
void InstallResultsIntoDisplay() {
    ResultHooks.SetShownPoints = [](int32_t n) { SetShownPoints(n); };
    ResultHooks.RedrawAll = [](int32_t mode) { RedrawAll(mode); };
}

void SaveResultsCommand() {
    // The keys and the tool button run this without the menu's refresh, so
    // the menu's enabling is checked here again.
    const bool something = TdrShown() ? TdrObj && TdrObj->ValidC : KufObj && KufObj->MeasCount != 0;
    // A TDR display needs a time-domain object with ValidC; any other display needs a measurement
    // object with at least one measured point.
    if (something)
        SaveResults(false);
}

void LoadResultsCommand() {
    if (TdrShown()) {
        LoadTdrData(true);
        return;
    }
    // ok is not read: the load reports its own failures.
    bool ok = false;
    SaveLoadMeasData(true, false, BidPath, ok);
}

void OpenUserFolder() {
    // The fully encoded text of the file URL is what an installed OpenUrl hook receives; without
    // that hook the desktop service opens the URL.
    const QUrl url = QUrl::fromLocalFile(QString::fromLocal8Bit(UserDir.c_str()));
    const std::string text = url.toString(QUrl::FullyEncoded).toStdString();
    const bool opened =
        FileCmdHooks.OpenUrl ? FileCmdHooks.OpenUrl(text) : QDesktopServices::openUrl(url);
    if (!opened)
        ShowMessage("Cannot open the folder " + UserDir);
}

// --- Transfers --------------------------------------------------------------

bool IsDosFileName(const std::string& name) {
    // Apart from letters and digits, these are the only characters a name may contain.
    static const std::string extra = "!#$%&'()-@^_`{}~";
    // The name is split at its first point: in "A.B.C" the extension is "B.C", whose point is
    // refused by the character check.
    const std::size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    // CONFIG.CFG passes; README passes with no extension; "A." fails for its empty extension,
    // ".CFG" for its empty base, and LONGNAME1.CFG for its 9-character base.
    if (base.empty() || base.size() > 8 || ext.size() > 3 ||
        (dot != std::string::npos && ext.empty()))
        return false;
    for (const std::string* part : {&base, &ext})
        for (const char c : *part) {
            // The character goes to std::isalnum as unsigned char, so bytes above 127 are never
            // passed as negative values.
            const auto u = static_cast<unsigned char>(c);
            if (!std::isalnum(u) && extra.find(c) == std::string::npos)
                return false;
        }
    return true;
}

std::string TransferReportLine(const std::string& name, int32_t result) {
    // -1 is the value SendFilesToDevice gives a name that IsDosFileName refused; the other
    // verdicts map UploadFile's results.
    const char* verdict = result == 0          ? "PASS"
                          : result == DiskFull ? "FAIL (DISK FULL)"
                          : result == -1       ? "FAIL (INVALID NAME)"
                                               : "FAIL";
    return name + " :   " + verdict;
}

void SendFilesToDevice() {
    // This borrows the shared open dialog: title, filter, name and options are set anew here,
    // while InitialDir stays as the last caller left it.
    TFileDlg& dlg = Dmodul1->OpenDlg1;
    dlg.Title = "Send Files to Vantor: Select all source files";
    dlg.Filter = "System config files|*.cfg;*.cal;*.dta|Server program Kvx.exe|kvx.exe|"
                 "Config files & Server|*.cfg;*.cal;*.dta;kvx.exe|Autoexec.bat file|"
                 "autoexec.bat|Any file (*.*)|*.*";
    dlg.FileName.clear();
    dlg.Options = ofHideReadOnly | ofAllowMultiSelect | ofFileMustExist;
    if (!dlg.Execute())
        return;
    // Multi-select fills Files with every chosen path; the list is taken before the first question
    // is asked.
    const std::vector<std::string> paths = dlg.Files;
    ShowBusyDialog("Transferring files...", TBusyAnimation::CopyFiles);
    struct TSend {
        std::string Path, Name;
    };
    std::vector<TSend> files;
    // First pass: names are made and AUTOEXEC.BAT is confirmed. Declining it cancels the whole
    // transfer before any file has been sent.
    for (const std::string& path : paths) {
        std::string name =
            QFileInfo(QString::fromLocal8Bit(path.c_str())).fileName().toLocal8Bit().toStdString();
        UpperCaseAscii(name);
        std::string upper = path;
        UpperCaseAscii(upper);
        if (name == "AUTOEXEC.BAT" && !AskYesNo("Are you sure you wish to send  " + upper)) {
            CloseBusyDialog();
            ClearBar();
            return;
        }
        // The upper-cased file name is both the checked name and the target name; upper served
        // only the question.
        files.push_back({path, name});
    }
    Panel(0, "WAIT");
    std::string report = "File Transfer Report:\r\n";
    bool diskFull = false;
    const std::size_t n = files.size();
    for (std::size_t i = 0; i < n; ++i) {
        const TSend& f = files[i];
        Panel(1, "Sending files to Vantor: (" + std::to_string(i + 1) + " of " + std::to_string(n) +
                     ") : " + f.Path);
        // Starting at DiskFull means that, after a full disk, every remaining valid name is
        // reported DISK FULL without being sent.
        int32_t r = DiskFull;
        // An invalid name gets -1 and is never sent, whatever the state of the disk.
        if (!IsDosFileName(f.Name))
            r = -1;
        else if (!diskFull)
            r = UploadFile(f.Path,
                           f.Name == "AUTOEXEC.BAT" ? "C:\\AUTOEXEC.BAT" : "C:\\SRV\\" + f.Name);
        // Once set, diskFull stays set for the rest of the files.
        diskFull = diskFull || r == DiskFull;
        // Together with the header's own CR LF this leaves an empty line before the first file,
        // for example "CONFIG.CFG :   PASS", then "X.DTA :   FAIL (DISK FULL)".
        report += "\r\n" + TransferReportLine(f.Name, r);
    }
    CloseBusyDialog();
    ShowMessage(report);
    ClearBar();
}

void LoadFilesFromDevice() {
    // The shared save dialog is borrowed only to pick a folder: the chosen file name is dropped
    // and only its folder is kept.
    TFileDlg& dlg = Dmodul1->SaveDlg1;
    dlg.Title = "Select Target Directory";
    dlg.FileName = "VANTOR.CFG";
    dlg.InitialDir = UserDir;
    dlg.Options = ofOverwritePrompt | ofHideReadOnly;
    if (!dlg.Execute())
        return;
    const QFileInfo chosen(QString::fromLocal8Bit(dlg.FileName.c_str()));
    // absolutePath has no trailing separator, so "/" is added before the folder is handed on.
    const std::string folder = chosen.absolutePath().toLocal8Bit().toStdString() + "/";
    Panel(0, "WAIT");
    Panel(1, "Loading files up");
    // MakeTransferReport turns the set that DownloadConfigFiles filled into text; when that text
    // is empty, no box is shown.
    TMissingSet missing;
    DownloadConfigFiles(folder, missing);
    std::string report;
    MakeTransferReport(missing, false, true, report);
    if (!report.empty())
        ShowMessage(report);
    ClearBar();
}

// Each key is a menu item's handler name; every entry ignores the int argument.
TMenuCommands FileCommands() {
    return {
        {"SaveResClick", [](int) { SaveResultsCommand(); }},
        {"LoadResClick", [](int) { LoadResultsCommand(); }},
        {"miChartCaptClick", [](int) { BidCaptionAsk = !BidCaptionAsk; }},
        {"SaveasTXT1Click", [](int) { SaveResultsAsText(false); }},
        {"SaveasGRA1Click", [](int) { SaveResultsAsText(true); }},
        {"mOpenUserFolderClick", [](int) { OpenUserFolder(); }},
        {"miUpdSrvClick",
         [](int) {
             // A new server was sent and the instrument restarts.
             if (UploadServer() == mrAbort && FileCmdHooks.EndProgram)
                 FileCmdHooks.EndProgram();
         }},
        {"miUploadClick", [](int) { SendFilesToDevice(); }},
        {"miDownLoadClick", [](int) { LoadFilesFromDevice(); }},
    };
}
