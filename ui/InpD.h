#pragma once
// The prompt layer: every message, question and value input of the program
// goes through one replaceable handler. The windows install the real handler
// (Qt dialogs); tests install a scripted one; without either, the quiet
// default answers every prompt with its default and never blocks.
//
// This header is display-free, so core and calibration code may call it.

#include "core/Konst.h"

#include <cstdint>
#include <string>
#include <vector>

// Symbol of a message box.
enum class TMsgDlgType { Warning, Error, Information, Confirmation, Custom };

// Buttons of a message box (a set, or-ed together).
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbHelp = 1u << 7,
    mbAll = 1u << 8,
};

// Animation of the "System Busy" notice: one file or several files copied.
enum class TBusyAnimation { CopyFile, CopyFiles };

// Modal results, numbered as the program has always numbered them (OK is 1).
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
};

// Settings of the shared open and save dialogs, set before each use.
struct TFileDlgParams {
    bool Save = false; // save dialog; otherwise open dialog
    std::string Title;
    std::string DefaultExt; // without the point, added to a bare name
    // Pairs of caption and pattern joined by "|":
    // "Standards file (*.eta)|*.eta|Any file (*.*)|*.*".
    std::string Filter;
    std::string InitialDir;       // folder the dialog starts in
    std::string FileName;         // name offered, without folder
    bool OverwritePrompt = false; // save: ask before replacing a file
    bool FileMustExist = false;   // open: only existing files
    bool MultiSelect = false;     // open: several files may be chosen
    int FilterIndex = 1;          // filter offered first, 1-based
};

// A font as the shared font dialog edits it. Color is a canvas colour
// (0x00BBGGRR).
struct TFontRec {
    std::string Name = "Tahoma";
    int Size = 8; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    uint32_t Color = 0;

    bool operator==(const TFontRec&) const = default;
};

// What a handler must do. Texts are 8-bit (Latin-1); "\r\n" breaks lines.
class TPromptHandler {
  public:
    virtual ~TPromptHandler() = default;
    // One-line text input. Returns the modal result; `result` receives the
    // edited text (on anything but mrOk the caller ignores it).
    virtual int InputDialog(const std::string& caption, const std::string& prompt,
                            const std::string& deflt, std::string& result) = 0;
    // Modal message box; returns the modal result of the button pressed.
    // `helpContext` is 0 when the box has no help topic.
    virtual int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons,
                           int helpContext) = 0;
    // Self-closing "Wait..." notice; blocks for `ms` (already clamped).
    virtual void TimedMessage(const std::string& text, int ms) = 0;
    virtual void Beep() = 0;
    // The "System Busy" notice shown during long transfers: opened with a
    // caption, left up (not modal) until closed. At most one is open; opening
    // another replaces it. Closing when none is open does nothing.
    virtual void BusyOpen(const std::string& caption, TBusyAnimation animation) {
        (void)caption;
        (void)animation;
    }
    virtual void BusyClose() {}
    // The shared open or save dialog. True with the chosen full path, false
    // when cancelled.
    virtual bool FileDialog(const TFileDlgParams& params, std::string& path) {
        (void)params;
        path.clear();
        return false;
    }
    // As FileDialog, also giving back the filter the user left selected
    // (1-based); a handler without filters gives back params.FilterIndex.
    virtual bool FileDialogFilter(const TFileDlgParams& params, std::string& path,
                                  int& filterIndex) {
        filterIndex = params.FilterIndex;
        return FileDialog(params, path);
    }
    // As FileDialogFilter, giving back every chosen file (several only when
    // params.MultiSelect); a handler that picks one file gives back that one.
    virtual bool FileDialogFiles(const TFileDlgParams& params, std::vector<std::string>& paths,
                                 int& filterIndex) {
        std::string one;
        paths.clear();
        if (!FileDialogFilter(params, one, filterIndex))
            return false;
        paths.push_back(one);
        return true;
    }
    // The shared colour dialog, preset to `color` (0x00BBGGRR). True with the
    // chosen colour in `color`; false (colour untouched) when cancelled.
    virtual bool ColorDialog(uint32_t& color) {
        (void)color;
        return false;
    }
    // The shared font dialog, preset to `font`. True with the chosen font;
    // false (font untouched) when cancelled.
    virtual bool FontDialog(TFontRec& font) {
        (void)font;
        return false;
    }
};

// The quiet default handler (no window installed) never blocks and asks no one:
//  - InputDialog returns mrCancel with `result` = the default text;
//  - MessageDlg returns the first of these buttons that the box offers:
//    OK, Ignore, No, Cancel, Abort, Yes, Retry (mrOk when it offers none of
//    them), so "retry?" loops end and destructive questions are declined;
//  - TimedMessage, Beep and the busy notice do nothing;
//  - the file, colour and font dialogs are cancelled.

// Installs a handler (not owned); nullptr restores the quiet default.
void SetPromptHandler(TPromptHandler* handler);
TPromptHandler& PromptHandler();

// Plain message box with an OK button.
void ShowMessage(const std::string& text);
// The shared open or save dialog; false when cancelled.
bool ExecuteFileDialog(const TFileDlgParams& params, std::string& path);
// As above, with the filter the user left selected (1-based).
bool ExecuteFileDialog(const TFileDlgParams& params, std::string& path, int& filterIndex);
// Message box with the given symbol and buttons; returns the modal result.
int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons, int helpContext = 0);

// The button a box with `buttons` answers when nobody is asked (see above).
int DefaultButtonResult(unsigned buttons);

void Beep();

// One-line text input. `modalResult` is 1 (mrOk) when OK was pressed;
// `result` is then the edited text, otherwise `deflt`.
void InputDialog(const std::string& caption, const std::string& prompt, const std::string& deflt,
                 std::string& result, int& modalResult);
// Yes/No confirmation; "?" is appended unless `text` ends with a control
// character. True exactly when Yes was pressed.
bool AskYesNo(const std::string& text);
// Integer input; a fraction is rounded (halves to even). Text that is not a
// number beeps and asks again with the default shown; Cancel gives `deflt`.
int32_t InputInteger(const std::string& prompt, int32_t deflt);
// As InputInteger with "(min to max)" added to the prompt; the answer is
// clamped into min..max.
int32_t InputIntegerRange(const std::string& prompt, int32_t deflt, int32_t min, int32_t max);

// Multiplier of a suffix letter, case ignored: P N U I(milli) K M G T; any
// other character gives 1.
Extended SuffixMultiplier(char letter);
// Reads a number with an optional suffix letter ("2,5k", "900", "1.2G").
// A plain number is scaled by `defaultSuffix`. False (value = `deflt`) when
// no number can be read.
bool StrToFloatSuffix(const std::string& text, Extended& value, char defaultSuffix, Extended deflt);

// Value input with an optional suffix letter as its single last character.
// Starts from x shown with its engineering prefix; Cancel gives x. On return
// multiplier/suffix hold the engineering prefix of the result (suffix ' '
// when there is none).
Extended InputValueSuffix(const std::string& prompt, Extended& multiplier, char& suffix,
                          Extended x);
// As InputValueSuffix with "(min to max)" added to the prompt; the result
// (also on Cancel) is clamped into min..max.
Extended InputValueRange(const std::string& prompt, Extended& multiplier, char& suffix,
                         Extended min, Extended max, Extended x);
// Frequency input (counts of 10 Hz); a number without a letter is MHz, "h"
// is Hz. Asks once: an unreadable answer gives `deflt` with outOfRange set.
// Out of min..max: outOfRange is set and mode 1 returns the count clamped,
// any other mode `deflt`.
int32_t InputFrequency(const std::string& prompt, int32_t deflt, int32_t min, bool& outOfRange,
                       uint8_t mode, int32_t max);

// "Wait..." notice for `ms` milliseconds (clamped into 0..10000); blocks.
void ShowTimedMessage(const std::string& text, int ms);

// Opens/closes the "System Busy" notice (see TPromptHandler::BusyOpen).
void ShowBusyDialog(const std::string& caption, TBusyAnimation animation);
void CloseBusyDialog();

// A power in dBm as a number with 2 decimals and a unit "pW" to "kW", chosen
// by 30 dB groups of the dBm value truncated toward zero.
void DbmToPowerText(std::string& number, std::string& unit, Extended dbm);
// A power in watts as a number with 2 decimals and a unit "pW" to "kW".
void WattToText(std::string& number, std::string& unit, Extended watts);
// A length in metres as "12.3 mm", "4.5 m" or "2.5 km".
void LengthToText(std::string& text, Extended metres);
