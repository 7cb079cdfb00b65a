// selvik started on a real X screen as its user starts it, and what the
// user meets before the main window: the transfer prompt of a start against
// the server emulator, and the error box when the home folder cannot hold
// the user folder. Windows are found and answered with xdotool; pictures of
// them go under the build folder.

#include "core/Commun.h"
#include "support/EmuLink.h"
#include "support/EmuPoints.h"
#include "support/InstrEmu.h"
#include "support/TempHome.h"
#include "support/UiApp.h"
#include "support/XWindows.h"

#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace xwin;

using SelvikStartX11 = XProgramTest;

// A user who set the port and keeps an instrument configuration of their
// own starts the program; the instrument has its own files. Enter at the
// prompt keeps the user's.
TEST_F(SelvikStartX11, EnterAtTheTransferPromptKeepsTheUsersFiles) {
    InstrumentEmulator emu;
    EmuPointDevice device(emu);
    ASSERT_TRUE(emu.Ok());
    const std::string own = "[Measurement system configuration]\r\nDEVNAME=Mine\r\n";
    home.WriteFile("Korlin/Selvik/RS232.CFG", emu.PortConfig());
    home.WriteFile("Korlin/Selvik/VANTOR.CFG", own);
    const std::string theirs = "[Measurement system configuration]\r\nDEVNAME=Vantor 9\r\n";
    emu.PutFile("C:\\SRV\\VANTOR.CFG", TEmuFile{{theirs.begin(), theirs.end()}});

    XProgram selvik(SELVIK_PROGRAM, Home());
    ASSERT_TRUE(selvik.Start());
    QStringList prompts;
    ASSERT_TRUE(WaitFor([&] {
        return !(prompts = Windows(selvik.Pid(), "^Transfer of System Files$")).isEmpty() ||
               selvik.P().state() == QProcess::NotRunning;
    })) << "no transfer prompt";
    ASSERT_FALSE(prompts.isEmpty()) << selvik.P().readAllStandardError().toStdString();
    // Centred on the screen, over everything else.
    const QRect box = Geometry(prompts.first());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_LE((box.center() - screen.center()).manhattanLength(), 2) << "not centred";
    EXPECT_TRUE(WaitFor([&] { return Painted(box); }, 10000)) << "the prompt was not drawn";
    EXPECT_TRUE(SaveScreen("transfer-prompt.png"));
    EXPECT_TRUE(SaveScreen("transfer-prompt-window.png", box));

    PressKey(prompts.first(), "Return");
    // The start-up goes on to the main window, with nothing fetched.
    EXPECT_TRUE(WaitFor([&] {
        return Windows(selvik.Pid(), "^Transfer of System Files$").isEmpty() &&
               !Windows(selvik.Pid(), "Microwave Analyzer").isEmpty();
    })) << "the prompt was not answered";
    const std::vector<int> codes = emu.CodesSeen();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), Cmd::OpenFile), 0) << emu.Log();
    EXPECT_EQ(ReadWholeFile(home.Path() + "/Korlin/Selvik/VANTOR.CFG"), own);
    EXPECT_EQ(selvik.P().state(), QProcess::Running);
}

// HOME lies under a regular file, so no user folder can be made there (not
// even by root). The user is told in a box, and the program ends when it is
// read, with the same line on standard error.
TEST_F(SelvikStartX11, AnUnusableHomeFolderIsToldInABox) {
    home.WriteFile("plain", "a file, not a folder");
    XProgram selvik(SELVIK_PROGRAM, Home() + "/plain/home", Home());
    ASSERT_TRUE(selvik.Start());
    QStringList boxes;
    ASSERT_TRUE(WaitFor([&] {
        return !(boxes = Windows(selvik.Pid(), "^Error$")).isEmpty() ||
               selvik.P().state() == QProcess::NotRunning;
    }));
    ASSERT_FALSE(boxes.isEmpty()) << "the program ended without its box: "
                                  << selvik.P().readAllStandardError().toStdString();
    EXPECT_TRUE(SaveScreen("unusable-home-folder.png"));
    EXPECT_TRUE(Windows(selvik.Pid(), "Microwave Analyzer").isEmpty());
    // The box stays until it is answered.
    EXPECT_EQ(selvik.P().state(), QProcess::Running);

    PressKey(boxes.first(), "Return");
    ASSERT_TRUE(WaitFor([&] { return selvik.P().state() == QProcess::NotRunning; }))
        << "the box was not closed";
    EXPECT_EQ(selvik.P().exitCode(), 2);
    const std::string err = selvik.P().readAllStandardError().toStdString();
    EXPECT_NE(err.find("No usable home folder for the user folder Korlin/Selvik - the program "
                       "must terminate"),
              std::string::npos)
        << err;
}

} // namespace
