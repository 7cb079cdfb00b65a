#pragma once
// Runs the program block's window creation on a main window made as the
// program makes it, in a temporary user folder, and checks orders against
// the program's lists.

#include "core/Globals.h"
#include "core/WinDirs.h"
#include "support/TempHome.h"
#include "support/UiApp.h"
#include "ui/First.h"
#include "ui/IniFile.h"
#include "ui/Main.h"
#include "ui/MainEdition.h"
#include "ui/Startup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Every item of `items` is in `order`, and they come in its order; the
// first fault is described in the result (empty: in order).
inline std::string OrderFault(const std::vector<std::string>& items,
                              const std::vector<std::string>& order) {
    std::ptrdiff_t last = -1;
    for (const std::string& it : items) {
        const auto at = std::find(order.begin(), order.end(), it);
        if (at == order.end())
            return it + " is not in the list";
        if (at - order.begin() <= last)
            return it + " comes too late";
        last = at - order.begin();
    }
    return "";
}

class ProgramWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UiApp();
        FreeGlobals();
        CreateGlobals();
        savedUserDir_ = UserDir;
        UserDir = home.Path() + "/user/";
        QDir().mkpath(QString::fromStdString(UserDir));
        MainHooks = TMainHooks{};
        form = new TForm1;
        Form1 = form;
        form->resize(900, 700);
        form->AutoIniFile = std::make_unique<TIniFile>(TForm1::GetAutoIniFilepath());
        InstallEditionShell(*form);
        form->show();
    }
    void TearDown() override {
        delete form;
        Form1 = nullptr;
        MainHooks = TMainHooks{};
        StartupHooks = TStartupHooks{};
        FreeGlobals();
        UserDir = savedUserDir_;
    }
    // Closes the main window as the program does and returns the layout
    // file's sections in file order.
    std::vector<std::string> CloseAndReadSections() {
        form->MustTerminate = true;
        EXPECT_TRUE(form->close());
        return TIniFile(TForm1::GetAutoIniFilepath()).ReadSections();
    }
    TempHome home;
    TForm1* form = nullptr;

  private:
    std::string savedUserDir_;
};

// A first start: the repository's default files copied into the user folder
// (as the program's first-start copy does), the main window placed by the
// copied layout, the windows made and the tool bar's pictures checked. The
// frame's picture is written to `picture` under the build folder.
class FirstStartPictureTest : public ProgramWindowsTest {
  protected:
    void SetUp() override {
        ProgramWindowsTest::SetUp();
        CopyTree(QString(SELVIK_SOURCE_DIR) + "/defaults", QString::fromStdString(UserDir));
        form->AutoIniFile = std::make_unique<TIniFile>(TForm1::GetAutoIniFilepath());
        const TIniFile& ini = *form->AutoIniFile;
        form->setGeometry(ini.ReadInteger("SelvikForm", "Left", 0),
                          ini.ReadInteger("SelvikForm", "Top", 0),
                          ini.ReadInteger("SelvikForm", "Width", 800),
                          ini.ReadInteger("SelvikForm", "Height", 600));
    }
    static void CopyTree(const QString& from, const QString& to) {
        QDir().mkpath(to);
        for (const QFileInfo& fi :
             QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (fi.isDir())
                CopyTree(fi.filePath(), to + "/" + fi.fileName());
            else
                QFile::copy(fi.filePath(), to + "/" + fi.fileName());
        }
    }
};
