// Instrument bodies of the master-calibration routines that the simulation
// edition replaces.

#include "calib/RflCal.h"

#include "core/FilesWin.h"
#include "core/NewStr.h"
#include "core/SaveFile.h"
#include "ui/InpD.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QString>

namespace {

// Converts byte for byte through Latin-1, so every path byte becomes one character and no UTF-8
// decoding can reject or alter it.
QString Q(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// Fills the one dialog set-up used for both saving and loading "*.rcl" files, starting at the last
// recalibration path. A save asks before overwriting and a load accepts only an existing file.
void RecalDialog(TFileDlgParams& p, bool save, const std::string& path) {
    p.Save = save;
    p.Title = save ? "Save Recalibration File" : "Load Recalibration File";
    p.DefaultExt = "rcl";
    p.Filter = "Recalib file (*.rcl)|*.rcl|Any file (*.*)|*.*";
    std::string ext;
    // SplitFileName returns the extension separately, so it is appended again and the dialog shows
    // the full file name.
    SplitFileName(path, p.InitialDir, p.FileName, ext);
    p.FileName += ext;
    p.OverwritePrompt = save;
    p.FileMustExist = !save;
}

} // namespace

TRflCal::TRflCal() {
    InitCommon();
}

// The file date is taken after the read whether or not the read succeeded; the true result only
// means the file opened.
bool TRflCal::LoadMasterCalFile() {
    if (!OpenConfig("RFL.CAL", PlaceUser))
        return false;
    ReadMasterCal(F);
    F.Close();
    FileDate = FileDateTimeOf(FileName);
    return true;
}

bool TRflCal::SaveLoadRecal(int32_t Mode, bool Direct) {
    if (Mode != 0 && Mode != 1)
        return false;
    TakeError();
    if (Mode == 0) {
        TFileDlgParams p;
        RecalDialog(p, true, Recal.Path);
        std::string path;
        if (!ExecuteFileDialog(p, path))
            return true;
        Recal.Path = path;
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves an existing file as it was.
        QSaveFile file(Q(path));
        if (!file.open(QIODevice::WriteOnly)) {
            MessageDlg("File rewrite error: " + path, TMsgDlgType::Error, mbOK);
            return false;
        }
        std::string comment;
        int modal = 0;
        // The comment goes into Recal.Info before RecalFileBytes builds the records, so the saved
        // file carries it.
        InputDialog("Enter comment", "Comment:", Recal.Info.str(), comment, modal);
        Recal.Info = comment;
        const std::vector<uint8_t> bytes = RecalFileBytes();
        if (!WriteAndCommit(file, reinterpret_cast<const char*>(bytes.data()),
                            static_cast<qint64>(bytes.size()))) {
            MessageDlg("File rewrite error: " + path, TMsgDlgType::Error, mbOK);
            return false;
        }
        return true;
    }
    std::string path;
    // A direct load needs a remembered path that names an existing regular file; otherwise the
    // dialog is used, and the description box and export offer follow.
    const bool direct = Direct && !Recal.Path.empty() && QFileInfo(Q(Recal.Path)).isFile();
    if (direct) {
        path = Recal.Path;
    } else {
        TFileDlgParams p;
        RecalDialog(p, false, Recal.Path);
        if (!ExecuteFileDialog(p, path))
            return false;
        // The chosen path is kept even when the read below fails, so the next dialog starts at it.
        Recal.Path = path;
    }
    std::string message;
    const int32_t code = ReadRecalFile(path, message);
    if (code != 0) {
        SetError(code);
        MessageDlg(message, TMsgDlgType::Error, mbOK);
        return false;
    }
    // ReadRecalFile leaves Enabled and IsOn to the caller, so a successful load switches the
    // correction on here.
    Recal.Enabled = true;
    Recal.IsOn = true;
    if (RefreshStatusRow)
        RefreshStatusRow(5);
    if (!direct) {
        MessageDlg(message, TMsgDlgType::Information, mbOK);
        if (AskYesNo("Export recalibration data as text file"))
            ExportRecalText();
    }
    return true;
}
