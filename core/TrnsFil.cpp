/*
 * Asks whether to copy the instrument's configuration files, through FileTransfPromptHook when one
 * is set or else a Yes/No/Help message box. On Yes it downloads them under a busy notice,
 * repeating while the download fails and the user agrees to retry. Once a download succeeds, any
 * report on missing files is shown.
 */
#include "core/TrnsFil.h"

#include "core/Maux.h"
#include "ui/InpD.h"

std::function<int()> FileTransfPromptHook;

bool OfferFileTransfer() {
    const int answer =
        FileTransfPromptHook
            ? FileTransfPromptHook()
            : MessageDlg(FileTransfQuestion, TMsgDlgType::Confirmation, mbYes | mbNo | mbHelp);
    if (answer != mrYes)
        return false;
    ShowBusyDialog("Transferring files...", TBusyAnimation::CopyFiles);
    bool fetched = false;
    // Each pass starts with an empty missing set and a fresh report. The loop ends only on a
    // successful fetch or a declined retry, so `fetched` holds the last attempt's outcome.
    for (;;) {
        TMissingSet missing;
        fetched = DownloadConfigFiles("", missing);
        std::string report;
        MakeTransferReport(missing, true, false, report);
        if (fetched) {
            CloseBusyDialog();
            if (!report.empty())
                ShowMessage(report);
            break;
        }
        // AskYesNo adds the question mark.
        if (!AskYesNo("Communication error occured\r\nwhile transferring files:\r\n\r\nRetry "))
            break;
    }
    CloseBusyDialog();
    return fetched;
}
