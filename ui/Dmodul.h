#pragma once
// The data module: the one save, open, font and colour dialog that every
// window borrows. A caller sets title, default extension, filter, options and
// folder before each use; what it set stays until the next caller changes it.
// Execute goes through the prompt layer (ui/InpD.h), so the windows show Qt
// dialogs, tests answer them and an unattended run cancels them.
//
// Display-free: core and calibration code may use it.

#include "ui/InpD.h"

#include <cstdint>
#include <string>
#include <vector>

// Options of the file dialogs (a set, or-ed together).
enum TOpenOption : unsigned {
    ofOverwritePrompt = 1u << 0,  // save: ask before replacing a file
    ofHideReadOnly = 1u << 1,     // no read-only check box (never shown here)
    ofAllowMultiSelect = 1u << 2, // open: several files may be chosen
    ofFileMustExist = 1u << 3,    // open: only existing files
};

// The shared open or save dialog.
class TFileDlg {
  public:
    explicit TFileDlg(bool save) : save_(save) {}

    std::string Title;
    std::string DefaultExt; // without the point
    // Pairs of caption and pattern joined by "|" ("Gra file (*.gra)|*.gra").
    std::string Filter;
    int FilterIndex = 1; // 1-based; after OK the filter the user left selected
    std::string InitialDir;
    // Offered name (a bare name, or a path whose folder is used when
    // InitialDir is empty); after OK the first chosen file as a full path.
    std::string FileName;
    unsigned Options = ofHideReadOnly;
    // After OK every chosen file (one unless ofAllowMultiSelect).
    std::vector<std::string> Files;

    // Shows the dialog. True on OK; on Cancel FileName and Files stay.
    bool Execute();
    bool IsSave() const { return save_; }
    // The settings as the prompt layer takes them.
    TFileDlgParams Params() const;

  private:
    bool save_;
};

// The shared font dialog.
class TFontDlg {
  public:
    TFontRec Font;
    // True on OK with Font the chosen font; on Cancel Font stays.
    bool Execute();
};

// The shared colour dialog; Color is a canvas colour (0x00BBGGRR).
class TColorDlg {
  public:
    uint32_t Color = 0;
    // True on OK with Color the chosen colour; on Cancel Color stays.
    bool Execute();
};

class TDmodul1 {
  public:
    TDmodul1();
    TFileDlg SaveDlg1{true};
    TFileDlg OpenDlg1{false};
    TFontDlg FontDlg1;
    TColorDlg ColorDlg1;
};

// Lives from CreateGlobals to FreeGlobals, so every window and every routine
// may borrow the dialogs whatever the order of start-up.
extern TDmodul1* Dmodul1;
void CreateDmodul1();
void FreeDmodul1();
