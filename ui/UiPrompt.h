#pragma once
// The prompt handler of the windows: input window, "Wait..." notice, message
// boxes, the system beep and the "System Busy" notice.

#include "ui/InpD.h"

#include <QFont>
#include <QString>

#include <functional>
#include <string>

// Installs the window handler for the whole program run. In its message
// boxes Esc and the close box mean Cancel where the box has it; in a
// question with No, Esc means No and the close box no answer (mrCancel); a
// box with one button takes both as that button; any other box (OK, Abort,
// Ignore) ignores them and waits for a button.
void InstallUiPrompts();

// Called with the box's help context when Help is pressed in a message box;
// the box stays open. Does nothing until the help is installed.
extern std::function<void(int helpContext)> OnMessageHelp;

// An 8-bit prompt text for a widget: Latin-1, CR LF line breaks as new lines.
QString PromptText(const std::string& text);

// The same for a message or prompt, where "&&" stands for one ampersand.
QString MessageText(const std::string& text);

// A file filter of caption|pattern pairs as the windows' file dialogs take it.
QString QtFileFilter(const std::string& filter);

// A font of the shared font dialog as Qt's and back (no colour in a QFont).
QFont ToQFont(const TFontRec& font);
TFontRec ToFontRec(const QFont& font);
