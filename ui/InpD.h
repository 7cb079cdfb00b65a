#pragma once
// The prompt layer: every message, question and value input of the program
// goes through one replaceable handler. The windows install the real handler
// (Qt dialogs); tests install a scripted one; without either, the quiet
// default answers every prompt with its default and never blocks.
//
// This header is display-free, so core and calibration code may call it.

#include "core/Konst.h"

#include <string>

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
};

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
};

// Installs a handler (not owned); nullptr restores the quiet default.
void SetPromptHandler(TPromptHandler* handler);
TPromptHandler& PromptHandler();

// Plain message box with an OK button.
void ShowMessage(const std::string& text);
// Message box with the given symbol and buttons; returns the modal result.
int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons,
               int helpContext = 0);
