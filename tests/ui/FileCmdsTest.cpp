/*
 * Tests the file commands: installing the server program, saving results in a time-domain display,
 * and the File menu's send, load, open-folder, TDR results and caption items. A final test walks
 * the File, Utilities and Trace menus plus the toolbar buttons and checks that each item has a
 * registered command. A PromptScript answers the dialogs in the order they are queued and records
 * every prompt. An EmuLink provides the instrument emulator that receives the files and control
 * codes. The fixtures install hooks that capture status-bar calls and reset them afterwards.
 */
#include "ui/FileCmds.h"

#include "calib/TauxD.h"
#include "calib/Tdr.h"
#include "core/ErrList.h"
#include "core/Globals.h"
#include "core/Kuf.h"
#include "core/NewStr.h"
#include "core/TauxD.h"
#include "core/WinDirs.h"
#include "support/EmuLink.h"
#include "support/ProgramWindows.h"
#include "support/PromptScript.h"
#include "support/TdrRig.h"
#include "support/TempHome.h"
#include "support/UiApp.h"
#include "ui/AutoRun.h"
#include "ui/Displ.h"
#include "ui/Main.h"
#include "ui/SetupWin.h"
#include "ui/TraceCmds.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The control code that Saw looks for to tell that a restart went out after a successful send.
constexpr int RestartCode = 34;

// The code arrives within the deadline (a bare control code has no answer
// to wait for).
bool Saw(InstrumentEmulator& emu, int code) {
    // Polls the emulator's list of received codes until the code appears or the deadline of 500
    // passes, and returns false if it never appears.
    return emu.WaitUntil(
        [&emu, code] {
            const auto codes = emu.CodesSeen();
            return std::find(codes.begin(), codes.end(), code) != codes.end();
        },
        500);
}

// Table-driven: each case gets a fresh link and script. Only a file named KVX.EXE in any letter
// case, confirmed with Yes and sent, returns mrAbort and triggers the restart.
TEST(UploadServer, OnlyAConfirmedKvxExeIsSentAndOnlyASentOneRestarts) {
    // The size is 3000 so that the confirmation text reads "(3000 bytes)".
    const std::string program(3000, '\x5A');
    const std::string passed = "File Transfer Report:\r\nKVX.EXE :   PASS\r\n\r\nThe Selvik "
                               "program will now terminate.\r\n\r\nThe measurement system will "
                               "now be restarted:\r\nIn case of failure, please switch it off "
                               "and on.";
    struct Case {
        const char* what;
        const char* file; // chosen in the dialog; null: cancelled
        // mrNone means no Yes/No answer is queued, so a confirmation box would leave the final OK
        // to answer it and the test would fail.
        int confirm;      // mrYes / mrNo; mrNone: no question expected
        bool diskFull;
        int result;
        bool sent;
        // Compared as a prefix, so the longer reports need only their opening.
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
            // The file is written under the home's Korlin/Selvik folder; the returned full path is
            // what the confirmation question must quote.
            path = link.Home().WriteFile(std::string("Korlin/Selvik/") + c.file, program);
            script.File(path);
        } else {
            script.CancelFile();
        }
        // Answers are consumed in order: the file dialog, then the optional Yes/No, then OK for
        // the last message box.
        if (c.confirm != mrNone)
            script.Button(c.confirm);
        script.Button(mrOk);
        EXPECT_EQ(UploadServer(), c.result);
        // Fails if any queued answer was left over, i.e. if an expected box never appeared.
        EXPECT_TRUE(script.AllAnswered());

        const auto files = script.Of(PromptScript::Kind::File);
        // The file dialog is shown exactly once in every case, including the cancelled one.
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
        // rfind with start position 0 only matches at the beginning, so this is a prefix check.
        EXPECT_EQ(boxes.back().text.rfind(c.lastMessage, 0), 0u) << boxes.back().text;

        const auto onServer = link.Emu().File("C:\\SRV\\KVX.EXE");
        // True only when the server file exists and matches the program byte for byte. In the
        // disk-full case no partial file may remain.
        EXPECT_EQ(onServer && std::string(onServer->Data.begin(), onServer->Data.end()) == program,
                  c.sent);
        EXPECT_EQ(Saw(link.Emu(), RestartCode), c.sent) << link.Emu().Log();
        // The busy indicator opens and closes in pairs, including on failure and cancel.
        EXPECT_EQ(script.Of(PromptScript::Kind::BusyOpen).size(),
                  script.Of(PromptScript::Kind::BusyClose).size());
    }
}

// With AutoRun set, UploadServer returns mrIgnore before showing any dialog.
TEST(UploadServer, NeverRunsUnattended) {
    EmuLink link;
    PromptScript script;
    AutoRun = true;
    EXPECT_EQ(UploadServer(), mrIgnore);
    // Reset before the checks so that a failing expectation cannot leave the global set for later
    // tests.
    AutoRun = false;
    EXPECT_TRUE(script.Prompts().empty());
}

// Saves go to ArunOutFile under the temporary user folder. TearDown clears AutoRun and ResultHooks
// before freeing the globals that the hooks may reach.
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
    // ValidG marks the trace as gated, which SaveResults refuses in both modes.
    TdrObj->ValidG = true;
    for (bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "interactive");
        AutoRun = unattended;
        PromptScript script;
        if (!unattended)
            script.Button(mrOk);
        // Returns false and writes no output file in either mode.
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
    // Not gated, so the unattended save writes straight to ArunOutFile without asking for a name
    // or a comment.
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

// --- The File menu's transfer and folder items --------------------------------

// The widget application must exist before the emulator's link asks for one.
struct WidgetAppFirst {
    WidgetAppFirst() { UiApp(); }
};

class FileMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        form = std::make_unique<TForm1>();
        form->SetCommands(FileCommands());
        // Each status-panel call is recorded as "panel:text" so that tests can compare the whole
        // sequence.
        FileCmdHooks.StatusPanel = [this](int panel, const std::string& t) {
            panels.push_back(std::to_string(panel) + ":" + t);
        };
        FileCmdHooks.ClearStatusBar = [this] { ++cleared; };
    }
    void TearDown() override {
        // Cleared first because the hook lambdas capture this and must not outlive the fixture.
        FileCmdHooks = TFileCmdHooks{};
        form.reset();
    }
    // Looks the action up by its object name, stops the test if it is missing, and fires it as a
    // menu click would.
    void Click(const char* item) {
        QAction* a = form->Item(item);
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
    }
    // Writes a file of `size` copies of `fill` under send/ in the emulator's home and returns its
    // full path.
    std::string Put(const std::string& name, std::size_t size, char fill) {
        return link.Home().WriteFile("send/" + name, std::string(size, fill));
    }
    // True only if the server holds the file and its bytes equal the local file's bytes.
    bool OnServer(const std::string& name, const std::string& path) {
        const auto f = link.Emu().File(name);
        return f && std::string(f->Data.begin(), f->Data.end()) == ReadWholeFile(path);
    }

    // Members are built in declaration order, so the widget application exists before EmuLink is
    // constructed.
    WidgetAppFirst app;
    EmuLink link;
    std::unique_ptr<TForm1> form;
    std::vector<std::string> panels;
    int cleared = 0;
};

// The report's layout: title, an empty line, one line per file in the
// dialog's order. A full disk stops every later file.
TEST_F(FileMenuTest, SendFilesReportsEachFileAndStopsAtAFullDisk) {
    // One chunk for the first file; the second fills the disk at its second
    // chunk.
    const std::string a = Put("a.cfg", 100, 'a');
    const std::string b = Put("b.cfg", 3000, 'b');
    const std::string c = Put("c.dta", 50, 'c');
    // Chunk index 1 fails: a.cfg needs only chunk 0, while b.cfg reaches chunk 1 and hits the full
    // disk.
    link.Emu().WithFaults([](TEmuFaults& f) { f.DiskFullAtChunk = 1; });
    PromptScript script;
    // One multi-select answer picks all three files; OK then closes the single report box.
    script.Files({a, b, c}).Button(mrOk);
    Click("miUpload");
    EXPECT_TRUE(script.AllAnswered());
    const auto files = script.Of(PromptScript::Kind::File);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].file.Title, "Send Files to Vantor: Select all source files");
    EXPECT_EQ(files[0].file.Filter,
              "System config files|*.cfg;*.cal;*.dta|Server program Kvx.exe|kvx.exe|Config "
              "files & Server|*.cfg;*.cal;*.dta;kvx.exe|Autoexec.bat file|autoexec.bat|Any "
              "file (*.*)|*.*");
    EXPECT_TRUE(files[0].file.MultiSelect);
    EXPECT_TRUE(files[0].file.FileMustExist);
    const auto boxes = script.Of(PromptScript::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    // Names are upper-cased in the report. C.DTA is marked failed without any send once B.CFG has
    // filled the disk.
    EXPECT_EQ(boxes[0].text, "File Transfer Report:\r\n\r\nA.CFG :   PASS\r\n"
                             "B.CFG :   FAIL (DISK FULL)\r\nC.DTA :   FAIL (DISK FULL)");
    EXPECT_TRUE(OnServer("C:\\SRV\\A.CFG", a));
    EXPECT_FALSE(link.Emu().File("C:\\SRV\\B.CFG"));
    EXPECT_FALSE(link.Emu().File("C:\\SRV\\C.DTA")) << link.Emu().Log();
    // The progress text still counts up to the third file, with its local path, even though that
    // file is not sent.
    EXPECT_EQ(panels.front(), "0:WAIT");
    EXPECT_EQ(panels.back(), "1:Sending files to Vantor: (3 of 3) : " + c);
    EXPECT_EQ(script.Of(PromptScript::Kind::BusyOpen).size(), 1u);
    EXPECT_EQ(script.Of(PromptScript::Kind::BusyClose).size(), 1u);
    // The status bar is cleared once, when the command ends.
    EXPECT_EQ(cleared, 1);
}

// Names the instrument could take for a folder, a drive or a name of its
// own are refused before anything goes out; the other files still go.
TEST_F(FileMenuTest, SendFilesRefusesNamesThatAreNoDosNames) {
    const struct {
        const char* name;
        bool sent;
    } cases[] = {
        {"gen.cfg", true},    {"Rfl.Cal", true},      {"ab\\cd.cfg", false},
        {"c:srv.cfg", false}, {"..cfg", false},       {"toolongname.cfg", false},
        {"name.conf", false}, {"two.dots.cf", false}, {"sp ace.cfg", false},
        {"noext", true},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases)
        paths.push_back(Put(c.name, 20, 'x'));
    PromptScript script;
    script.Files(paths).Button(mrOk);
    Click("miUpload");
    ASSERT_TRUE(script.AllAnswered());
    const std::string report = script.Of(PromptScript::Kind::Message).back().text;
    // Each report line follows "\r\n", so searching with that prefix anchors the match at the
    // start of a line and a name cannot match the tail of a longer one.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::string upper = cases[i].name;
        UpperCaseAscii(upper);
        const std::string line = upper + (cases[i].sent ? " :   PASS" : " :   FAIL (INVALID NAME)");
        EXPECT_NE(report.find("\r\n" + line), std::string::npos) << report;
        EXPECT_EQ(OnServer("C:\\SRV\\" + upper, paths[i]), cases[i].sent);
        // The name check agrees with the upload decision in every case, including "noext", which
        // has no extension but is accepted.
        EXPECT_EQ(IsDosFileName(upper), cases[i].sent);
    }
}

TEST_F(FileMenuTest, AutoexecIsConfirmedAndGoesToTheRootOnly) {
    // No comes first, so the Yes pass also shows that a declined run left nothing behind.
    for (int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer == mrYes ? "yes" : "no");
        const std::string gen = Put("gen.cfg", 40, 'g');
        const std::string autoexec = Put("autoexec.bat", 30, 'z');
        // Removed at the start of each pass so that GEN.CFG on the server can only come from this
        // pass.
        link.Emu().RemoveFile("C:\\SRV\\GEN.CFG");
        PromptScript script;
        // The answer goes to the AUTOEXEC question; only Yes leads on to a report that needs OK.
        script.Files({gen, autoexec}).Button(answer);
        if (answer == mrYes)
            script.Button(mrOk);
        Click("miUpload");
        EXPECT_TRUE(script.AllAnswered());
        const auto boxes = script.Of(PromptScript::Kind::Message);
        ASSERT_FALSE(boxes.empty());
        std::string upper = autoexec;
        UpperCaseAscii(upper);
        // The question quotes the whole upper-cased local path, with two spaces before it.
        EXPECT_EQ(boxes[0].text, "Are you sure you wish to send  " + upper + "?");
        // No sends nothing at all, not even the files before it.
        EXPECT_EQ(OnServer("C:\\SRV\\GEN.CFG", gen), answer == mrYes);
        EXPECT_EQ(OnServer("C:\\AUTOEXEC.BAT", autoexec), answer == mrYes);
        // AUTOEXEC.BAT goes to the drive root, never to the server folder.
        EXPECT_FALSE(link.Emu().File("C:\\SRV\\AUTOEXEC.BAT"));
        if (answer == mrYes) {
            EXPECT_EQ(boxes.back().text, "File Transfer Report:\r\n\r\nGEN.CFG :   PASS\r\n"
                                         "AUTOEXEC.BAT :   PASS");
        }
        EXPECT_EQ(script.Of(PromptScript::Kind::BusyOpen).size(),
                  script.Of(PromptScript::Kind::BusyClose).size());
    }
    // A name that only contains it is no start-up file.
    const std::string other = Put("xautoexec.bat", 10, 'q');
    PromptScript script;
    script.Files({other}).Button(mrOk);
    Click("miUpload");
    EXPECT_TRUE(script.AllAnswered());
    EXPECT_EQ(script.Of(PromptScript::Kind::Message).back().text,
              "File Transfer Report:\r\n\r\nXAUTOEXEC.BAT :   FAIL (INVALID NAME)");
}

TEST_F(FileMenuTest, CancelledSendAsksAndSendsNothing) {
    PromptScript script;
    script.CancelFile();
    Click("miUpload");
    EXPECT_TRUE(script.AllAnswered());
    // Only the file dialog appears, and the status bar is never touched.
    EXPECT_EQ(script.Prompts().size(), 1u);
    EXPECT_TRUE(panels.empty());
}

TEST_F(FileMenuTest, LoadFilesFetchesTheConfigurationIntoTheChosenFolder) {
    // Three server files, one of them 2500 bytes, so that it spans more than one transfer piece.
    const std::map<std::string, std::string> onServer = {
        {"VANTOR.CFG", "DEVNAME=Vantor 9\r\n"},
        {"SDET.CFG", std::string(2500, '\x11')},
        {"GEN.CFG", "GEN=1\r\n"},
    };
    for (const auto& [name, bytes] : onServer) {
        TEmuFile f;
        f.Data.assign(bytes.begin(), bytes.end());
        link.Emu().PutFile("C:\\SRV\\" + name, f);
    }
    const std::string folder = link.Home().Path() + "/fetched/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    PromptScript script;
    // The save dialog's chosen file name only selects the folder; every configuration file lands
    // in that folder.
    script.File(folder + "VANTOR.CFG").Button(mrOk);
    Click("miDownLoad");
    EXPECT_TRUE(script.AllAnswered());
    const auto files = script.Of(PromptScript::Kind::File);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].file.Title, "Select Target Directory");
    EXPECT_EQ(files[0].file.FileName, "VANTOR.CFG");
    EXPECT_EQ(files[0].file.InitialDir, UserDir);
    EXPECT_TRUE(files[0].file.Save);
    EXPECT_TRUE(files[0].file.OverwritePrompt);
    for (const auto& [name, bytes] : onServer)
        EXPECT_EQ(ReadWholeFile(folder + name), bytes) << name;
    const std::string report = script.Of(PromptScript::Kind::Message).back().text;
    // The report lists the fetched files with the emulator's error texts between them, fetched by
    // number through ErrorText.
    const std::string expected =
        "FILE TRANSFER REPORT:\r\n\r\nVANTOR.CFG  - OK\r\nSDET.CFG - OK\r\n" + ErrorText(53) +
        "\r\n" + ErrorText(54) + "\r\n" + ErrorText(58) + "\r\n" + ErrorText(59) + "\r\n" +
        ErrorText(50) + "\r\nGEN.CFG  - OK\r\n" + ErrorText(57);
    EXPECT_EQ(report, expected);
    // Exactly these two panel updates and nothing else.
    EXPECT_EQ(panels, (std::vector<std::string>{"0:WAIT", "1:Loading files up"}));
    EXPECT_EQ(cleared, 1);
}

TEST_F(FileMenuTest, OpenUserFolderAsksTheDesktopForTheFolderUrl) {
    std::vector<std::string> urls;
    bool opens = true;
    // Records each URL and returns `opens`, so both the success and the failure path can be
    // driven.
    FileCmdHooks.OpenUrl = [&](const std::string& url) {
        urls.push_back(url);
        return opens;
    };
    for (bool ok : {true, false}) {
        opens = ok;
        PromptScript script;
        Click("mOpenUserFolder");
        // The list grows by one URL per click across the two passes.
        ASSERT_EQ(urls.size(), ok ? 1u : 2u);
        EXPECT_EQ(QUrl(QString::fromStdString(urls.back())).toLocalFile().toStdString(), UserDir);
        EXPECT_EQ(urls.back().rfind("file:///", 0), 0u);
        // Only a failed open shows a message.
        EXPECT_EQ(script.Prompts().size(), ok ? 0u : 1u);
    }
}

// The TDR file's 11-byte records.
std::string TdrRec(int tag, const std::string& data) {
    // An 11-byte record: the tag in byte 0, then the data, zero-padded up to 10 bytes.
    std::string r(11, '\0');
    r[0] = static_cast<char>(tag);
    r.replace(1, data.size(), data);
    return r;
}
std::string TdrText(int tag, const std::string& text) {
    std::string out;
    // Splits text into 8-character pieces, each stored as a length byte plus the piece. "tdr note"
    // makes one record [5][8]"tdr note"[0]; a 20-character date makes three records holding 8, 8
    // and 4 characters.
    for (std::size_t at = 0; at < text.size(); at += 8) {
        const std::string piece = text.substr(at, 8);
        out += TdrRec(tag, std::string(1, static_cast<char>(piece.size())) + piece);
    }
    return out;
}
// Each value is stored as 4 little-endian bytes, so two values fill 8 of the 10 data bytes.
std::string TdrInts(int tag, std::initializer_list<int32_t> values) {
    std::string d;
    for (int32_t v : values)
        for (int b = 0; b < 4; ++b)
            d += static_cast<char>((static_cast<uint32_t>(v) >> (8 * b)) & 0xFF);
    return TdrRec(tag, d);
}
std::string TdrExtended(int tag, long double v) {
    std::string d(10, '\0');
    // Copies the first 10 bytes of the long double's storage into the record.
    std::memcpy(d.data(), &v, 10);
    return TdrRec(tag, d);
}

// In a time-domain display the results items and buttons save and load the
// TDR file instead of the sweep.
TEST_F(FileMenuTest, ResultsInATimeDomainDisplayAreTheTdrFile) {
    TdrRig rig;
    TTdr& t = rig.tdr;
    std::vector<std::string> steps;
    struct Hooks {
        // The destructor resets TdrModeHooks at the end of the test, so lambdas capturing `steps`
        // cannot outlive it.
        ~Hooks() { TdrModeHooks = TTdrModeHooks{}; }
    } restore;
    TdrModeHooks.ClearGraph = [&] { steps.push_back("clear"); };
    TdrModeHooks.FinishTdr = [&](bool save) { steps.push_back(save ? "finish saved" : "finish"); };
    TdrModeHooks.RedrawResult = [&] { steps.push_back("redraw"); };
    // A band the system measures, so that a loaded file keeps its grid.
    KufObj->CommonRange();
    // Fmin is clamped into the measured range, and Fmax is clamped between Fmin and the range's
    // top, so Fmax never falls below Fmin.
    t.Fmin = std::clamp(t.Fmin, KufObj->FreMin, KufObj->FreMax);
    t.Fmax = std::clamp(t.Fmax, t.Fmin, KufObj->FreMax);
    t.PlanFrequencies();
    t.ValidF = true;
    const int32_t bins = t.Nfft / 2;
    ASSERT_GT(bins, 1);
    // A fixed real/imaginary pair for each bin, so the saved and reloaded values can be recomputed
    // exactly.
    auto spectrum = [](int i) { return std::pair{0.5L - i * 1e-3L, i * 2.5e-4L - 0.1L}; };
    for (int i = 0; i < bins; ++i)
        std::tie(t.SpecRe[i], t.SpecIm[i]) = spectrum(i);
    const std::string path = UserDir + "r.tdr";

    // Nothing computed: nothing to save, nothing asked.
    t.ValidC = false;
    PromptScript script;
    Click("SaveRes");
    EXPECT_TRUE(script.Prompts().empty());

    t.ValidC = true;
    // The toolbar button takes the same path as the menu item: the file name, then the comment
    // text.
    script.File(path).Text("tdr note");
    Click("sbSaveBin");
    EXPECT_TRUE(script.AllAnswered());
    ASSERT_FALSE(script.Of(PromptScript::Kind::File).empty());
    EXPECT_EQ(script.Of(PromptScript::Kind::File)[0].file.Title, "Save TDR Results");
    const std::string got = ReadWholeFile(path);
    // The date's pieces as the file holds them: "dd-MMM-yyyy hh:mm:ss".
    ASSERT_GT(got.size(), 5u * 11u);
    // Record 1 starts at byte 11, so its text is at 13..20. Record 2's text starts at 24. Record 3
    // has its length at 34 and its text from 35, which gives 8+8+4 = 20 characters.
    const std::string date =
        got.substr(13, 8) + got.substr(24, 8) + got.substr(35, static_cast<unsigned char>(got[34]));
    ASSERT_EQ(date.size(), 20u);
    // Expected layout: kind, date, note, band limits, NumBits, then every imaginary part (tag 2),
    // then every real part (tag 1).
    std::string want = TdrText(0, "TDRFILE2") + TdrText(6, date) + TdrText(5, "tdr note") +
                       TdrInts(4, {t.Fmin, t.Fmax}) + TdrInts(3, {t.NumBits});
    for (int i = 0; i < bins; ++i)
        want += TdrExtended(2, spectrum(i).second);
    for (int i = 0; i < bins; ++i)
        want += TdrExtended(1, spectrum(i).first);
    EXPECT_EQ(got, want);

    // Loading it back after the spectrum changed: the saved one, finished
    // and drawn.
    std::fill(t.SpecRe.begin(), t.SpecRe.end(), Extended{0});
    std::fill(t.SpecIm.begin(), t.SpecIm.end(), Extended{0});
    t.ValidS = false;
    script.Clear();
    // The file is chosen, then the question that follows is answered No.
    script.File(path).Button(mrNo);
    Click("LoadRes");
    EXPECT_TRUE(script.AllAnswered());
    EXPECT_EQ(script.Of(PromptScript::Kind::File)[0].file.Title, "Load TDR Results");
    // Samples the first, second, middle and last bins. SaveRe must also receive the loaded real
    // parts.
    for (int i : {0, 1, bins / 2, bins - 1}) {
        EXPECT_EQ(t.SpecRe[i], spectrum(i).first) << i;
        EXPECT_EQ(t.SpecIm[i], spectrum(i).second) << i;
        EXPECT_EQ(t.SaveRe[i], spectrum(i).first) << i;
    }
    EXPECT_TRUE(t.ValidS);
    EXPECT_EQ(steps, (std::vector<std::string>{"finish saved", "redraw"}));

    // A file of another kind is no TDR file: said so, spectrum kept.
    const std::string bid =
        link.Home().WriteFile("Korlin/Selvik/other.tdr", TdrText(0, "BIDFILE2") + TdrInts(3, {12}));
    steps.clear();
    script.Clear();
    script.File(bid).Button(mrOk).Button(mrOk);
    Click("sbLoadBin");
    EXPECT_TRUE(script.AllAnswered());
    const auto boxes = script.Of(PromptScript::Kind::Message);
    ASSERT_EQ(boxes.size(), 2u) << boxes.back().text;
    EXPECT_EQ(boxes[0].text, "Incorrect file - operation aborted");
    EXPECT_EQ(boxes[1].text, "Error in TDR file");
    EXPECT_EQ(t.SpecRe[1], spectrum(1).first);
    EXPECT_TRUE(steps.empty());

    // A gated result is not saved; the file stays as it was.
    t.ValidC = t.ValidG = true;
    script.Clear();
    script.Button(mrOk);
    Click("SaveRes");
    EXPECT_TRUE(script.AllAnswered());
    EXPECT_TRUE(script.Of(PromptScript::Kind::File).empty());
    EXPECT_EQ(ReadWholeFile(path), want);
}

TEST_F(FileMenuTest, CaptionDialogItemTogglesTheLoadQuestion) {
    const bool before = BidCaptionAsk;
    Click("miChartCapt");
    EXPECT_EQ(BidCaptionAsk, !before);
    // The menu's open handler refreshes the check mark from BidCaptionAsk.
    form->File1Click();
    EXPECT_EQ(form->Item("miChartCapt")->isChecked(), !before);
    // A second click restores the flag, so the global leaves the test as it came in.
    Click("miChartCapt");
    EXPECT_EQ(BidCaptionAsk, before);
}

// --- Every item of the File, Utilities and Trace menus has its command ----------

class MenuWalk : public ProgramWindowsTest {};

// Walks menus depth-first: separators are skipped, submenus are entered and only leaf actions are
// collected.
void Leaves(QMenu* menu, std::vector<QAction*>& out) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->menu())
            Leaves(a->menu(), out);
        else
            out.push_back(a);
    }
}

// All command sets are installed before the windows are created, then every leaf item and toolbar
// button is checked.
TEST_F(MenuWalk, FileUtilitiesAndTraceItemsAndTheirButtonsHaveCommands) {
    form->SetCommands(FileCommands());
    form->SetCommands(TraceCommands());
    InstallSetupCommands(*form);
    CreateProgramWindows(*form);
    std::vector<QAction*> items;
    for (const char* menu : {"File1", "miUtils", "Trace1"})
        Leaves(form->SubMenu(menu), items);
    for (const char* b :
         {"sbLoadStp", "sbSaveStp", "sbLoadBin", "sbSaveBin", "sbLoadPic", "sbSavePic", "sbBlank",
          "sbImpress", "sbRefresh", "sbPersis", "sbCumul", "sbMaxHold", "sbSmooth", "sbClear",
          "sbAddMem", "sbDelMemLast", "sbDelMemAll", "sbMemList", "sbMemLoad"})
        items.push_back(form->Item(b));
    // The lower bound ensures the walk really found the menus and did not pass on an empty list.
    ASSERT_GT(items.size(), 60u);
    for (QAction* a : items) {
        ASSERT_NE(a, nullptr);
        // The handler name tied to the action must be one the form has registered.
        const std::string handler = MenuItemHandler(a);
        EXPECT_TRUE(form->HasCommand(handler))
            << a->objectName().toStdString() << " runs " << handler;
    }
}

} // namespace
