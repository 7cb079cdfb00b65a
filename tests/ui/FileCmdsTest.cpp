#include "ui/FileCmds.h"

#include "calib/Tdr.h"
#include "core/Globals.h"
#include "core/Kuf.h"
#include "core/TauxD.h"
#include "core/WinDirs.h"
#include "support/EmuLink.h"
#include "support/PromptScript.h"
#include "support/TempHome.h"
#include "ui/AutoRun.h"
#include "ui/Displ.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

constexpr int RestartCode = 34;

// The code arrives within the deadline (a bare control code has no answer
// to wait for).
bool Saw(InstrumentEmulator& emu, int code) {
    return emu.WaitUntil(
        [&emu, code] {
            const auto codes = emu.CodesSeen();
            return std::find(codes.begin(), codes.end(), code) != codes.end();
        },
        500);
}

TEST(UploadServer, OnlyAConfirmedKvxExeIsSentAndOnlyASentOneRestarts) {
    const std::string program(3000, '\x5A');
    const std::string passed = "File Transfer Report:\r\nKVX.EXE :   PASS\r\n\r\nThe Selvik "
                               "program will now terminate.\r\n\r\nThe measurement system will "
                               "now be restarted:\r\nIn case of failure, please switch it off "
                               "and on.";
    struct Case {
        const char* what;
        const char* file; // chosen in the dialog; null: cancelled
        int confirm;      // mrYes / mrNo; mrNone: no question expected
        bool diskFull;
        int result;
        bool sent;
        std::string lastMessage; // the last message shown, its start
    };
    const Case cases[] = {
        {"cancelled", nullptr, mrNone, false, mrIgnore, false, "Operation aborted"},
        {"declined", "kvx.exe", mrNo, false, mrIgnore, false, "Operation aborted"},
        {"another file", "setup.exe", mrNone, false, mrIgnore, false,
         "Only the server program KVX.EXE can be installed."},
        {"sent, any case", "Kvx.Exe", mrYes, false, mrAbort, true, passed},
        {"disk full", "KVX.EXE", mrYes, true, mrIgnore, false,
         "File Transfer Report:\r\nKVX.EXE :   FAIL (DISK FULL)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmuLink link;
        if (c.diskFull)
            link.Emu().WithFaults([](TEmuFaults& f) { f.DiskFullAtChunk = 0; });
        PromptScript script;
        std::string path;
        if (c.file) {
            path = link.Home().WriteFile(std::string("Korlin/Selvik/") + c.file, program);
            script.File(path);
        } else {
            script.CancelFile();
        }
        if (c.confirm != mrNone)
            script.Button(c.confirm);
        script.Button(mrOk);
        EXPECT_EQ(UploadServer(), c.result);
        EXPECT_TRUE(script.AllAnswered());

        const auto files = script.Of(PromptScript::Kind::File);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].file.Title, "Upload Server to Measurement System");
        EXPECT_EQ(files[0].file.FileName, "kvx.exe");
        EXPECT_EQ(files[0].file.InitialDir, UserDir);
        const auto boxes = script.Of(PromptScript::Kind::Message);
        ASSERT_FALSE(boxes.empty());
        if (c.confirm != mrNone) {
            // The question names the file and its size.
            EXPECT_EQ(boxes[0].text, "Install " + path +
                                         " (3000 bytes) as the new server program.\r\nAre you "
                                         "sure you wish to continue?");
            EXPECT_EQ(boxes[0].buttons, static_cast<unsigned>(mbYes | mbNo));
        }
        EXPECT_EQ(boxes.back().text.rfind(c.lastMessage, 0), 0u) << boxes.back().text;

        const auto onServer = link.Emu().File("C:\\SRV\\KVX.EXE");
        EXPECT_EQ(onServer && std::string(onServer->Data.begin(), onServer->Data.end()) == program,
                  c.sent);
        EXPECT_EQ(Saw(link.Emu(), RestartCode), c.sent) << link.Emu().Log();
        EXPECT_EQ(script.Of(PromptScript::Kind::BusyOpen).size(),
                  script.Of(PromptScript::Kind::BusyClose).size());
    }
}

TEST(UploadServer, NeverRunsUnattended) {
    EmuLink link;
    PromptScript script;
    AutoRun = true;
    EXPECT_EQ(UploadServer(), mrIgnore);
    AutoRun = false;
    EXPECT_TRUE(script.Prompts().empty());
}

class SaveResultsTest : public TempUserDirTest {
  protected:
    void SetUp() override {
        TempUserDirTest::SetUp();
        EnsureCoreApp();
        CreateGlobals();
        InstallAutoRunHooks();
        ArunOutFile = UserDir + "out.tdr";
        ArunStpFile = UserDir + "x.stp";
    }
    void TearDown() override {
        AutoRun = false;
        ResultHooks = TResultHooks{};
        FreeGlobals();
        TempUserDirTest::TearDown();
    }
};

TEST_F(SaveResultsTest, AGatedTimeDomainResultIsNotSaved) {
    DisplObj->Typ = 17; // a time-domain display
    ASSERT_TRUE(DisplObj->IsTdrDisplay());
    TdrObj->ValidG = true;
    for (bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "interactive");
        AutoRun = unattended;
        PromptScript script;
        if (!unattended)
            script.Button(mrOk);
        EXPECT_FALSE(SaveResults(unattended));
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(ArunOutFile)));
        // Only a person is told; the unattended run has no box to show.
        ASSERT_EQ(script.Prompts().size(), unattended ? 0u : 1u);
        if (!unattended) {
            EXPECT_EQ(script.Prompts()[0].text,
                      "Operation cannot be performed with gated trace.\r\nDo one of the "
                      "following first:\r\n    1. Measure,\r\n    2. Recover (F4), or\r\n    "
                      "3. Load (Ctrl+L)");
        }
    }
}

TEST_F(SaveResultsTest, UnattendedTimeDomainResultGoesToTheOutputFile) {
    DisplObj->Typ = 17;
    TdrObj->ValidG = false;
    AutoRun = true;
    PromptScript script;
    ASSERT_TRUE(SaveResults(true));
    EXPECT_TRUE(script.Prompts().empty());
    const std::string bytes = ReadWholeFile(ArunOutFile);
    // Its first record names the file kind; the comment follows the run.
    ASSERT_GT(bytes.size(), 11u);
    EXPECT_NE(bytes.find("TDRFILE2"), std::string::npos);
    EXPECT_NE(bytes.find("AutoRun:"), std::string::npos);
}

} // namespace
