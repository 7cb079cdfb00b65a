/*
 * Wraps the file, font and colour dialogs, routing each through PromptHandler, and manages the
 * Dmodul1 instance. Each Execute works on a local copy and writes back only when the handler
 * reports success, so a cancel leaves the fields untouched.
 */
#include "ui/Dmodul.h"

#include <filesystem>

TDmodul1* Dmodul1 = nullptr;

TDmodul1::TDmodul1() {
    SaveDlg1.Options = ofOverwritePrompt | ofHideReadOnly;
}

TFileDlgParams TFileDlg::Params() const {
    TFileDlgParams p;
    p.Save = save_;
    p.Title = Title;
    p.DefaultExt = DefaultExt;
    p.Filter = Filter;
    p.FilterIndex = FilterIndex;
    const std::filesystem::path name(FileName);
    p.InitialDir = InitialDir;
    // FileName "data/a.s2p" with no InitialDir gives InitialDir "data" and FileName "a.s2p"; a set
    // InitialDir wins over the path's directory.
    if (p.InitialDir.empty() && name.has_parent_path())
        p.InitialDir = name.parent_path().string();
    p.FileName = name.filename().string();
    // Each option flag is passed on only in the mode it belongs to: overwrite only when saving,
    // must-exist and multi-select only when opening.
    p.OverwritePrompt = save_ && (Options & ofOverwritePrompt);
    p.FileMustExist = !save_ && (Options & ofFileMustExist);
    p.MultiSelect = !save_ && (Options & ofAllowMultiSelect);
    return p;
}

bool TFileDlg::Execute() {
    std::vector<std::string> chosen;
    int filter = FilterIndex;
    // An empty selection counts as a cancel; otherwise FileName becomes the first chosen file.
    if (!PromptHandler().FileDialogFiles(Params(), chosen, filter) || chosen.empty())
        return false;
    Files = std::move(chosen);
    FileName = Files.front();
    FilterIndex = filter;
    return true;
}

bool TFontDlg::Execute() {
    TFontRec f = Font;
    if (!PromptHandler().FontDialog(f))
        return false;
    Font = f;
    return true;
}

bool TColorDlg::Execute() {
    uint32_t c = Color;
    if (!PromptHandler().ColorDialog(c))
        return false;
    Color = c;
    return true;
}

void CreateDmodul1() {
    // A second call keeps the existing instance; after FreeDmodul1, a new one can be made.
    if (!Dmodul1)
        Dmodul1 = new TDmodul1;
}

void FreeDmodul1() {
    delete Dmodul1;
    Dmodul1 = nullptr;
}
