#include "ui/FileCmds.h"

#include "calib/Tdr.h"
#include "core/Maux.h"
#include "core/NewStr.h"
#include "core/TauxD.h"
#include "core/WinDirs.h"
#include "ui/AutoRun.h"
#include "ui/Displ.h"
#include "ui/InpD.h"

#include <QFileInfo>

#include <cstdio>

TFileCmdHooks FileCmdHooks;

namespace {

constexpr const char* ServerName = "KVX.EXE";
constexpr const char* ServerTarget = "C:\\SRV\\KVX.EXE";
// The control code that makes the instrument restart its server.
constexpr uint8_t RestartCode = 34;
// UploadFile's result for a full disk on the instrument.
constexpr int32_t DiskFull = 10;

void Panel(int panel, const std::string& text) {
    if (FileCmdHooks.StatusPanel)
        FileCmdHooks.StatusPanel(panel, text);
}

} // namespace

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

bool SaveResults(bool nonInteractive) {
    if (DisplObj && DisplObj->IsTdrDisplay()) {
        if (!TdrObj)
            return false;
        if (TdrObj->ValidG) {
            ShowGatedTraceMsg();
            return false;
        }
        bool cancelled = false;
        return TdrObj->SaveLoad(0, nonInteractive, false, cancelled);
    }
    bool ok = false;
    return SaveLoadMeasData(false, nonInteractive, BidPath, ok) && ok;
}

int UploadServer() {
    if (AutoRun)
        return mrIgnore;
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
    if (!fi.isFile() || !fi.isReadable()) {
        ShowMessage("Cannot read " + path +
                    "\r\nNothing was sent; the measurement system was "
                    "not restarted.");
        return mrIgnore;
    }
    if (!AskYesNo("Install " + path + " (" + std::to_string(fi.size()) +
                  " bytes) as the new server program.\r\nAre you sure you wish to continue")) {
        ShowMessage("Operation aborted");
        return mrIgnore;
    }
    ShowBusyDialog("Transferring file...", TBusyAnimation::CopyFile);
    Panel(0, "WAIT");
    Panel(1, std::string("Sending ") + ServerName);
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
    CloseBusyDialog();
    ShowMessage("File Transfer Report:\r\n" + line);
    if (r == 0)
        SendControl(RestartCode);
    if (FileCmdHooks.ClearStatusBar)
        FileCmdHooks.ClearStatusBar();
    return r == 0 ? mrAbort : mrIgnore;
}
