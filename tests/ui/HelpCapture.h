#pragma once
// The program's help wiring (ConnectHelp) over the help pages of the source
// tree, with the browser replaced by a list of the pages it was asked to
// open. Every hook the wiring sets is given back at the end.

#include "calib/RclFrm.h"
#include "core/DlgCom.h"
#include "ui/DispCmds.h"
#include "ui/First.h"
#include "ui/HelpPages.h"
#include "ui/TdrCmds.h"
#include "ui/UiPrompt.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

class HelpCapture {
  public:
    // `connect` false: only the browser is replaced, for a test of the
    // program connecting its help itself.
    explicit HelpCapture(bool connect = true) {
        HelpBrowser = [this](const QUrl& u) {
            opened.push_back(u);
            return true;
        };
        if (connect)
            ConnectHelp(std::string(SELVIK_SOURCE_DIR) + "/");
    }
    ~HelpCapture() {
        HelpBrowser = browser_;
        OnMessageHelp = messageHelp_;
        DispCmdHooks.ShowHelp = dispHelp_;
        DlgComHelp = comHelp_;
        WizardHooks.Help = wizardHelp_;
        TdrCmdHooks.Help = tdrHelp_;
        SetHelpFolder({});
    }
    HelpCapture(const HelpCapture&) = delete;
    HelpCapture& operator=(const HelpCapture&) = delete;

    // The installed page of a help keyword.
    static QUrl Page(const std::string& keyword) {
        return QUrl::fromLocalFile(QString::fromStdString(std::string(SELVIK_SOURCE_DIR) +
                                                          "/help/" + HelpPageName(keyword)));
    }

    std::vector<QUrl> opened;

  private:
    std::function<bool(const QUrl&)> browser_ = HelpBrowser;
    std::function<void(int)> messageHelp_ = OnMessageHelp;
    std::function<void(const std::string&)> dispHelp_ = DispCmdHooks.ShowHelp;
    std::function<void(const std::string&)> comHelp_ = DlgComHelp;
    std::function<void(const std::string&)> wizardHelp_ = WizardHooks.Help;
    std::function<void(const std::string&)> tdrHelp_ = TdrCmdHooks.Help;
};
