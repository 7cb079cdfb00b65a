/*
 * Turns a help keyword into an HTML file name, checks that the file exists in the help folder, and
 * passes its file URL to the replaceable HelpBrowser callback. A missing page or a failed open is
 * reported through ShowMessage. ShowHelp depends on SetHelpFolder having been called; until then
 * the folder prefix is empty and the bare page name is looked up.
 */
#include "ui/HelpPages.h"

#include "ui/InpD.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <cctype>

namespace {

std::string HelpFolder;

} // namespace

std::function<bool(const QUrl& url)> HelpBrowser = [](const QUrl& url) {
    return QDesktopServices::openUrl(url);
};

// Example: "  How to Start!" gives "how-to-start.html". A dash is only emitted before the next
// letter or digit, so leading and trailing punctuation leave no dash, and a keyword with no ASCII
// letters or digits gives "index.html".
std::string HelpPageName(const std::string& keyword) {
    std::string name;
    bool dash = false;
    for (char ch : keyword) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) && c < 0x80) {
            if (dash && !name.empty())
                name += '-';
            dash = false;
            name += static_cast<char>(std::tolower(c));
        } else {
            dash = true;
        }
    }
    return (name.empty() ? "index" : name) + ".html";
}

std::string HelpContextKeyword(int helpContext) {
    switch (helpContext) {
    case 2:
        return "Installing the Server";
    case 170:
        return "No Device Enabled";
    default:
        return {};
    }
}

bool ShowHelpIn(const std::string& folder, const std::string& keyword) {
    const std::string path = folder + HelpPageName(keyword);
    const QFileInfo page(QString::fromLocal8Bit(path.c_str()));
    if (!page.isFile()) {
        ShowMessage("No help page for \"" + keyword + "\" is installed (" + path + ")");
        return false;
    }
    // An empty callback counts as a failed open, so it gets the same message as a browser that
    // would not start.
    if (!HelpBrowser || !HelpBrowser(QUrl::fromLocalFile(page.absoluteFilePath()))) {
        ShowMessage("The help page " + path + " could not be opened in a browser");
        return false;
    }
    return true;
}

bool ShowHelp(const std::string& keyword) {
    // An empty keyword opens the "Introduction" page, i.e. "introduction.html".
    return ShowHelpIn(HelpFolder, keyword.empty() ? "Introduction" : keyword);
}

void SetHelpFolder(const std::string& folder) {
    HelpFolder = folder;
}
