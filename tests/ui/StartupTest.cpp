/*
 * Runs the start-up against the server emulator. It checks how StartSystem ends the start when the
 * link stops answering or refuses the chunk size, and what CheckServerVersion returns and shows
 * for each server version. It also checks the unattended run that writes its report instead of
 * asking, and how ParseCommandLine sets the automatic-run globals. Each case builds its own
 * EmuLink and PromptScript, so one case's faults and recorded prompts never reach the next. The
 * fixture resets AutoRun and the start-up hooks around each test because the code under test reads
 * and changes them as globals.
 */
#include "ui/Startup.h"

#include "core/Globals.h"
#include "core/WinDirs.h"
#include "support/EmuLink.h"
#include "support/PromptScript.h"
#include "ui/AutoRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds the exact text of the incompatible-server box for a given server description. The
// accepted list 23 to 29 is part of the text, so the cases at 23 and 29 expect no box and those at
// 22 and 30 expect this one.
const std::string VersionBox(const std::string& server) {
    return "Incompatible Vantor server program KVX.EXE\r\n\r\nCurrent server:  " + server +
           "\r\nAcceptable versions:  23, 24, 25, 26, 27, 28, 29\r\n"
           "Selvik program may behave erratically.\r\n\r\n"
           "  -  Press Help for instructions on how to install new server.\r\n"
           "  -  Press OK to install new server now.\r\n"
           "  -  Press Ignore to continue and install later (ignore error messages).\r\n"
           "  -  Press Abort to terminate Selvik.";
}

class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test starts interactive, with no collected automatic-run error text and no start-up
        // hooks installed.
        AutoRun = false;
        ArunErrStr.clear();
        StartupHooks = TStartupHooks{};
    }
    void TearDown() override {
        AutoRun = false;
        StartupHooks = TStartupHooks{};
    }
};

// Each fatal link condition must leave the start both abandoned and terminating, without asking to
// save the setup, after exactly one OK-only box with its own message.
TEST_F(StartupTest, FatalLinkFailuresEndTheStartUpWithTheirMessage) {
    struct Case {
        const char* what;
        // Changes the emulator's fault settings before the start runs; each case changes a single
        // field.
        std::function<void(TEmuFaults&)> fault;
        const char* message;
    };
    const Case cases[] = {
        {"server silent", [](TEmuFaults& f) { f.Silent[36] = -1; },
         "Communication via COM port fail - the program must terminate"},
        {"chunk size refused", [](TEmuFaults& f) { f.ChunkEcho = 7; },
         "File chunk transfer error - the program must terminate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh link per case, so the fault set by one case is gone in the next.
        EmuLink link(0.1);
        link.Emu().WithFaults(c.fault);
        PromptScript script;
        // Queues the OK answer for the one box the failure shows.
        script.Button(mrOk);
        TStartup s;
        StartSystem(s);
        EXPECT_TRUE(s.AbortPgm);
        EXPECT_TRUE(s.MustTerminate);
        EXPECT_FALSE(s.BSaveStp);
        // On a wrong prompt count the emulator's log shows the exchange that led to it.
        ASSERT_EQ(script.Prompts().size(), 1u) << link.Emu().Log();
        EXPECT_EQ(script.Prompts()[0].text, c.message);
        EXPECT_EQ(script.Prompts()[0].buttons, static_cast<unsigned>(mbOK));
    }
}

TEST_F(StartupTest, ServerVersionCases) {
    struct Case {
        const char* what;
        int version;
        bool silent;
        // mrNone here means the version is accepted and CheckServerVersion must show no box.
        int answer; // the box's answer; mrNone: no box
        bool abandoned;
        const char* server;
    };
    const Case cases[] = {
        {"accepted lowest", 23, false, mrNone, false, ""},
        {"accepted highest", 29, false, mrNone, false, ""},
        {"too old, abort", 22, false, mrAbort, true, "V 22  Emulated server."},
        {"too new, ignore", 30, false, mrIgnore, false, "V 30  Emulated server."},
        {"no answer, abort", 26, true, mrAbort, true, "Not identified."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmuLink link(0.1);
        link.Emu().SetVersion(static_cast<uint16_t>(c.version));
        // The silent case keeps the server from answering, so the box names it "Not identified."
        // and the queued Abort abandons the start.
        if (c.silent)
            link.Emu().WithFaults([](TEmuFaults& f) { f.Silent[42] = -1; });
        PromptScript script;
        if (c.answer != mrNone)
            script.Button(c.answer);
        // CheckServerVersion returns the box's answer, or mrIgnore when no box shows. For example,
        // version 23 gives mrIgnore with no prompt, and 22 gives the queued mrAbort.
        EXPECT_EQ(CheckServerVersion(), c.answer == mrNone ? mrIgnore : c.answer);
        if (c.answer == mrNone) {
            EXPECT_TRUE(script.Prompts().empty());
            continue;
        }
        ASSERT_EQ(script.Prompts().size(), 1u) << link.Emu().Log();
        const auto& p = script.Prompts()[0];
        // The server part of the text differs per case: the emulator's own description for a known
        // version, else the unidentified wording.
        EXPECT_EQ(p.text, VersionBox(c.server));
        EXPECT_EQ(p.buttons, static_cast<unsigned>(mbOK | mbAbort | mbIgnore | mbHelp));
        EXPECT_EQ(p.helpContext, 2);
    }
}

// With AutoRun set, an unacceptable server ends the start without any box. The failure text goes
// to the file named by ArunOutFile, and AutoRun is switched off again.
TEST_F(StartupTest, UnattendedFailureWritesTheReportWithoutABox) {
    EmuLink link(0.1);
    link.Emu().SetVersion(22);
    ArunOutFile = link.UserDir() + "run.bid";
    AutoRun = true;
    PromptScript script;
    TStartup s;
    StartSystem(s);
    EXPECT_TRUE(s.AbortPgm);
    EXPECT_TRUE(script.Prompts().empty());
    EXPECT_FALSE(AutoRun);
    EXPECT_EQ(ReadWholeFile(link.UserDir() + "run.bid"),
              "AutoRun procedure fail:\r\nIncompatible Vantor server program KVX.EXE (current "
              "server:  V 22  Emulated server.  acceptable versions:  23, 24, 25, 26, 27, 28, "
              "29)\r\nTry interactive mode\r\n");
}

// Each parameter list is parsed against a temporary user folder that already holds taken.txt,
// 0001.txt and my.stp. A run's default output is therefore 0002.txt, the first numbered name still
// free.
TEST(AutoRunTest, CommandLineParameters) {
    TempHome home;
    const std::string saved = UserDir;
    UserDir = home.Path() + "/";
    const std::string u = UserDir;
    home.WriteFile("taken.txt", "x");
    home.WriteFile("0001.txt", "x");
    home.WriteFile("my.stp", "x");
    struct Case {
        std::vector<std::string> params;
        bool run;
        std::string stp, out;
        bool txt, addFreq;
    };
    // Worked cases: "Setup=.../my" gets .stp added and exists, so it is taken; "none.stp" does not
    // exist, so Selvik0.stp stays. "result.TXT" is lower-cased; the existing taken.txt falls back
    // to 0002.txt. "run" with no extension becomes run.bid and turns text output off. With two T=
    // parameters the second's name is used.
    const Case cases[] = {
        {{}, false, u + "Selvik0.stp", u + "0001.txt", true, false},
        {{"S"}, false, u + "Selvik0.stp", u + "0001.txt", true, false},
        {{"A=yes"}, true, u + "Selvik0.stp", u + "0002.txt", true, true},
        {{"a=0"}, true, u + "Selvik0.stp", u + "0002.txt", true, false},
        {{"Setup=" + u + "my"}, true, u + "my.stp", u + "0002.txt", true, false},
        {{"s=" + u + "none.stp"}, true, u + "Selvik0.stp", u + "0002.txt", true, false},
        {{"T=" + u + "result.TXT"}, true, u + "Selvik0.stp", u + "result.txt", true, false},
        {{"T=" + u + "taken.txt"}, true, u + "Selvik0.stp", u + "0002.txt", true, false},
        {{"T=" + u + "run"}, true, u + "Selvik0.stp", u + "run.bid", false, false},
        {{"T=run.dat", "T=" + u + "x.txt"}, true, u + "Selvik0.stp", u + "x.txt", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params.empty() ? "(none)" : c.params[0]);
        ParseCommandLine(c.params);
        EXPECT_EQ(AutoRun, c.run);
        EXPECT_EQ(ArunStpFile, c.stp);
        // The output name is only checked when an automatic run is asked for.
        if (c.run) {
            EXPECT_EQ(ArunOutFile, c.out);
        }
        EXPECT_EQ(ArunAsTxt, c.txt);
        EXPECT_EQ(ArunAddFreqData, c.addFreq);
    }
    // The free-name search looks at the extension that will be written.
    home.WriteFile("run.tdr", "x");
    // The search uses the extension passed in. With run.tdr present, the .tdr name falls to
    // 0001.tdr, even though 0001.txt exists.
    EXPECT_EQ(FreeOutputName(u + "run.bid", ".tdr"), u + "0001.tdr");
    // UserDir and AutoRun are globals shared with other tests, so both are put back.
    UserDir = saved;
    AutoRun = false;
}

} // namespace
