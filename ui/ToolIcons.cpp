/*
 * Gives each tool-bar glyph button its picture. A button missing from OwnIcons gets a null icon. A
 * listed button gets the desktop theme's icon when ThemeNames has a name for it and the theme has
 * that icon. Otherwise it gets the XPM of the same name from the toolbar resources, which are
 * registered on first use.
 */
#include "ui/ToolIcons.h"

#include <map>

namespace {

// Theme names (freedesktop naming) for the buttons that have a fitting one.
const std::map<std::string, const char*>& ThemeNames() {
    // Built once on first call and shared after; buttons not in the map go straight to the
    // resource icon.
    static const std::map<std::string, const char*> m = {
        {"sbRun1", "media-playback-start"}, {"sbAScale", "zoom-fit-best"},
        {"sbLoadStp", "document-open"},     {"sbSaveStp", "document-save"},
        {"sbLoadBin", "document-open"},     {"sbSaveBin", "document-save-as"},
        {"sbRefresh", "view-refresh"},      {"sbBlank", "edit-clear"},
    };
    return m;
}

// Only these names get a picture; any other button name yields a null icon.
const char* const OwnIcons[] = {
    "sbRun1",    "sbScale1",  "sbAScale",  "sbFreq1",   "sbDevRfl",  "sbDevSpe",  "sbDevSca",
    "sbLoadStp", "sbSaveStp", "sbLoadBin", "sbSaveBin", "sbLoadPic", "sbSavePic", "sbBlank",
    "sbImpress", "sbRefresh", "sbPersis",  "sbCumul",   "sbMaxHold", "sbSmooth",  "sbClear"};

} // namespace

// Resources of a static library are registered by hand.
static void InitToolIcons() {
    // A function-local static runs its initializer once, so the resources are registered on the
    // first fallback only.
    static const bool done = [] {
        Q_INIT_RESOURCE(toolbar);
        return true;
    }();
    (void)done;
}

QIcon ToolIcon(const std::string& button) {
    bool own = false;
    for (const char* b : OwnIcons)
        own = own || button == b;
    if (!own)
        return {};
    const auto theme = ThemeNames().find(button);
    // The theme is asked first, so a matching desktop icon wins over the bundled one.
    if (theme != ThemeNames().end() && QIcon::hasThemeIcon(theme->second))
        return QIcon::fromTheme(theme->second);
    // Registration must precede the resource path below, or the ":/toolbar/…" file would not be
    // found.
    InitToolIcons();
    return QIcon(QString(":/toolbar/%1.xpm").arg(QString::fromStdString(button)));
}
