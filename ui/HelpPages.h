#pragma once
// Help: a short HTML page of ours for each help keyword, installed in the
// "help" folder beside the programs and opened in the desktop's browser.
// A keyword without a page, or a browser that cannot be started, gives a
// clear message instead.

#include <functional>
#include <string>

class QUrl;

// The page's file name for a keyword: lower case, runs of other characters
// than letters and digits become one "-", then ".html"
// ("How to Start Measurement" gives "how-to-start-measurement.html").
std::string HelpPageName(const std::string& keyword);

// The keyword of a message box's help context ("" for an unknown context).
std::string HelpContextKeyword(int helpContext);

// Opens a URL in the desktop's browser; false when none could be started.
// Tests replace it.
extern std::function<bool(const QUrl& url)> HelpBrowser;

// Opens the page of `keyword` from `folder` (with trailing "/"); false, with
// a message, when there is no page or it could not be opened.
bool ShowHelpIn(const std::string& folder, const std::string& keyword);

// As ShowHelpIn, with the program folder's "help/" (set by SetHelpFolder).
bool ShowHelp(const std::string& keyword);
void SetHelpFolder(const std::string& folder);
