// Setup files and their application against the instrument-server emulator:
// the system comes up through the real link, setups are written and read
// through the user folder, and what is applied goes over the wire.

#include "ui/Setup.h"

#include "calib/RflCal.h"
#include "calib/TauxD.h"
#include "calib/Tdr.h"
#include "core/Cable1.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/Spe_m.h"
#include "core/Sweeps.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "core/WinDirs.h"
#include "core/gen_m.h"
#include "support/EmuLink.h"
#include "support/PromptScript.h"
#include "support/TempHome.h"
#include "ui/AutoRun.h"
#include "ui/Displ.h"
#include "ui/MrkD.h"
#include "ui/SetApply.h"
#include "ui/TmerD.h"

#include <QFile>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Frequencies here are counted in 10 Hz steps, so 100 * MHz is 10000000 counts. The hand-written
// GenFre1=50000000 therefore reads back as 500 * MHz.
constexpr int32_t MHz = 100000;

// Drops every carriage return and keeps the other characters. It builds the LF-only copy of
// HandSetup and a CR-free view of generated text.
std::string Lf(std::string text) {
    std::string out;
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

// True when `part` occurs anywhere in `text`. An empty `part` always matches.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The program as start-up leaves it: modules from the emulator, the spectrum
// analyzer active, no reflectometer calibration (none is in the user folder)
// and no scalar detector file.
class SetupRig : public ::testing::Test {
  protected:
    // Each test starts from the same state. A configuration file is in the temporary home, the
    // system has been transferred over the emulator link, and then the module and generator
    // globals are forced to known values.
    void SetUp() override {
        Write("VANTOR.CFG", "DEVNAME=Vantor 9\r\n");
        TKuf& k = *KufObj;
        k.Init();
        // ASSERT inside SetUp only leaves SetUp. The emulator's log is printed so that a failed
        // transfer shows what went over the wire.
        ASSERT_TRUE(TransferSystemInfo()) << link.Emu().Log();
        ASSERT_TRUE(ReadSpeConfig());
        // The reflectometer is switched off after the transfer and spectrum configuration have
        // been read, so that only the spectrum analyzer is active whatever the emulator reported.
        k.Refl->Present = false;
        k.Refl->Active = false;
        k.Skalar->Init();
        k.Spe->Active = true;
        k.UpdateMode();
        k.ResetPlans();
        // Generator 0 is on and running at 100 MHz, and generator 1 is off and suspended at 200
        // MHz. Tests that need the auxiliary generator change these before applying.
        GenFre[0] = 100 * MHz;
        GenFre[1] = 200 * MHz;
        GenPow[0] = GenPow[1] = 0;
        GenOnOff[0] = 1;
        GenOnOff[1] = 0;
        GenSuspend[0] = 0;
        GenSuspend[1] = 1;
        SpeSuspend = 0;
        // Relative names: the dialog test expects the load dialog to offer "1.stp" as its file
        // name.
        UserStpFile = "1.stp";
        BmpPath = "1.bmp";
        QuickLoadActive = false;
    }
    // The hooks are cleared after every test. Several tests install lambdas that capture locals by
    // reference (`applied`, `ended`, `asked`), and these would dangle if they stayed installed.
    void TearDown() override {
        ApplyHooks = {};
        SetupHooks = {};
    }
    // Tests append file names directly to this folder string, so every setup and companion file
    // lands in the user folder.
    std::string Dir() const { return UserDir; }
    static std::string Read(const std::string& path) { return ReadWholeFile(path); }
    // Files are written through the emulator link's home, the same folder Dir() names, so that
    // loads and start-up find them.
    void Write(const std::string& name, const std::string& text) {
        link.Home().WriteFile(name, text);
    }
    // Every load in these tests uses the full item selection. `ok` is only an output and reports
    // whether the file was found and read.
    static void Load(const std::string& path, bool& ok) { LoadSetup(path, SetupItemSelection, ok); }

    // A member, so the emulator and its home exist before SetUp writes the configuration and runs
    // the transfer.
    EmuLink link;
};

// Write, load and write again must give identical files. Values changed in between must also
// return from the first file.
TEST_F(SetupRig, WrittenSetupReadsBackToTheSameBytes) {
    PromptScript quiet;
    // One load first, so that the state is one the load fix-ups keep.
    const std::string settle = Dir() + "settle.stp";
    // The first write and load pass the state through the load's adjustments. Without this step
    // the first file could hold values that a load changes, and the byte comparison would fail.
    ASSERT_TRUE(WriteSetupFile(settle, "first", SetupItemSelection));
    bool ok = false;
    Load(settle, ok);
    ASSERT_TRUE(ok);
    PicTyp = 1;
    SmooWin = 12;
    OneShot = true;
    PortWidth[3] = 4;
    KufObj->Spe->Att = 17;
    TdrObj->NxFT = 512;
    const std::string a = Dir() + "a.stp", b = Dir() + "b.stp";
    // Writing a setup also writes a companion .fre file beside it, with the same base name.
    ASSERT_TRUE(WriteSetupFile(a, "first", SetupItemSelection));
    ASSERT_TRUE(QFile::exists(QString::fromStdString(Dir() + "a.fre")));
    // Values changed after writing must come back from the file.
    PicTyp = 0;
    // Every value here differs from the one written, so a field the load skipped would show in the
    // checks below.
    SmooWin = 7;
    OneShot = false;
    PortWidth[3] = 1;
    KufObj->Spe->Att = 31;
    TdrObj->NxFT = 1024;
    Load(a, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(SetupInfo, "first");
    ASSERT_TRUE(WriteSetupFile(b, "first", SetupItemSelection));
    // Byte equality covers every key, including those not checked one by one below.
    EXPECT_EQ(Read(a), Read(b));
    EXPECT_EQ(PicTyp, 1);
    EXPECT_EQ(SmooWin, 12);
    EXPECT_TRUE(OneShot);
    EXPECT_EQ(PortWidth[3], 4);
    EXPECT_EQ(KufObj->Spe->Att, 17);
    EXPECT_EQ(TdrObj->NxFT, 512);
    // OneShot is a global shared by all tests, so it is reset to SetUp's silent default.
    OneShot = false;
}

TEST_F(SetupRig, SectionsComeInTheirOrder) {
    // Each header must appear followed by CR LF, at an offset no smaller than the previous
    // header's. The list therefore fixes the section order.
    const std::string text = SetupText(false, "x", nullptr);
    const char* headers[] = {"[Selvik main program setup]",
                             "[Spectrum analyzer setup]",
                             "[DAQ Setup]",
                             "[Measurement system setup]",
                             "[Display setup]",
                             "[Channels setup]",
                             "[TDR setup]",
                             "[Cable setup]",
                             "[Markers setup]",
                             "[Calibration standards]",
                             "[MemSweep setup]"};
    std::size_t last = 0;
    for (const char* h : headers) {
        const std::size_t at = text.find(std::string(h) + "\r\n");
        ASSERT_NE(at, std::string::npos) << h;
        EXPECT_GE(at, last) << h;
        last = at;
    }
    EXPECT_EQ(Lf(text).find('\r'), std::string::npos);
    // The first LF sits directly after the first CR, so the text uses CR LF line ends.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
}

TEST_F(SetupRig, OnlyTheAutomaticSetupRecordsThePaths) {
    PromptScript quiet;
    // Keys are searched with a leading CR LF below, which anchors each one to the start of a line.
    // `BmpPath=` does not match inside another key that ends the same way.
    const char* pathKeys[] = {
        "UserStpFile=", "GraDumpFile=", "TxtDumpFile=", "AllSweepsFile=", "TxtFrePath=",
        "BinFrePath=",  "BidPath=",     "BmpPath=",     "JpgPath=",       "GifPath="};
    BmpPath = "/pictures/shot.bmp";
    // The automatic setup differs from the user setup in both its file name and its info text. The
    // test does not separate which of the two selects the path section.
    const std::string autoStp = Dir() + "Selvik0.stp", user = Dir() + "user.stp";
    ASSERT_TRUE(WriteSetupFile(autoStp, "AutoSetup", SetupItemSelection));
    ASSERT_TRUE(WriteSetupFile(user, "", SetupItemSelection));
    const std::string a = Read(autoStp), u = Read(user);
    // Every path key is in the automatic file and none is in the user file, while CPowPath is
    // written even to the user file.
    for (const char* key : pathKeys) {
        EXPECT_TRUE(Contains(a, std::string("\r\n") + key)) << key;
        EXPECT_FALSE(Contains(u, std::string("\r\n") + key)) << key;
    }
    EXPECT_TRUE(Contains(a, "\r\nBmpPath=/pictures/shot.bmp\r\n"));
    EXPECT_TRUE(Contains(u, "\r\nCPowPath=1.pw\r\n"));
    // A different value before the loads shows which load overwrites BmpPath. The user setup
    // leaves it, and the automatic setup restores the recorded one.
    BmpPath = "elsewhere.bmp";
    bool ok = false;
    Load(user, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(BmpPath, "elsewhere.bmp");
    Load(autoStp, ok);
    EXPECT_EQ(BmpPath, "/pictures/shot.bmp");
}

// A hand-written setup with every section, in both line-end styles.
const std::string HandSetup = "PicTyp=1\r\n"
                              "; a comment line\r\n"
                              "[Selvik main program setup]\r\n"
                              "SetupInfo=hand made ; with a trailing comment\r\n"
                              "PicTyp=7\r\n"
                              "SampRate=0\r\n"
                              "DAcounts=4096\r\n"
                              "SpeSuspend=2\r\n"
                              "GenFre=1\r\n"
                              "GenPow=99\r\n"
                              "GenOnOff=5\r\n"
                              "GenFre1=50000000\r\n"
                              "SmooWin=101\r\n"
                              "PlaneExt=12.5\r\n"
                              "OneShot=yes\r\n"
                              "ClearBeforeRun=0\r\n"
                              "RefTraceWidth=30\r\n"
                              "RefTraceColor=255\r\n"
                              "MainFormColor=16777216\r\n"
                              "PortColor2=$FF\r\n"
                              "PortColor7=1\r\n"
                              "PortWidth3=26\r\n"
                              "PortWidth4=5\r\n"
                              "oneshot=no\r\n"
                              "\r\n"
                              "[Some other program]\r\n"
                              "PicTyp=2\r\n"
                              "[Spectrum analyzer setup]\r\n"
                              "Att=12\r\n"
                              "[DAQ Setup]\r\n"
                              "AutoRng=FALSE\r\n"
                              "[Measurement system setup]\r\n"
                              "TgateUs=250\r\n"
                              "[Display setup]\r\n"
                              "iOven=3\r\n"
                              "[Channels setup]\r\n"
                              "NperChnl=7\r\n"
                              "[TDR setup]\r\n"
                              "NxFT=512\r\n"
                              "[Cable setup]\r\n"
                              "Manuf=Acme\r\n"
                              "[Markers setup]\r\n"
                              "ActiveFD=4\r\n"
                              "[Calibration standards]\r\n"
                              "CfgPath=kit.eta\r\n"
                              "Info=hand kit\r\n"
                              "[MemSweep setup]\r\n"
                              "LastWidth=3\r\n";

TEST_F(SetupRig, HandWrittenSetupLoadsWithFallbacks) {
    // The same text is loaded with CR LF and with LF-only line ends. Every check below must hold
    // for both.
    for (const bool crlf : {true, false}) {
        SCOPED_TRACE(crlf ? "CR LF" : "LF");
        PromptScript quiet;
        // Values set before the load let the test tell a rejected file value (the old value stays
        // or a default appears) from an accepted one.
        PicTyp = 2;
        RefTrace->Width = 4;
        PortWidth[3] = 2;
        PortColor[1] = 77;
        OneShot = false;
        ClearBeforeRun = true;
        MainFormColor = 0;
        Write("hand.stp", crlf ? HandSetup : Lf(HandSetup));
        bool ok = false;
        Load(Dir() + "hand.stp", ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(SetupInfo, "hand made");
        EXPECT_EQ(PicTyp, 0); // 7 is no picture type; the keys outside the section are ignored
        // SampRate=0 in the file ends as 100000.
        EXPECT_EQ(SampRate, 100000);
        EXPECT_EQ(DAcounts, 0);
        EXPECT_EQ(SpeSuspend, 0);
        // GenFre=1 in the file ends as 900 MHz. The emulator's generator 0 reports the same value,
        // so the loaded value was also sent over the link.
        EXPECT_EQ(GenFre[0], 900 * MHz);
        EXPECT_EQ(link.Emu().Gen(0).Fre, 900 * MHz);
        // GenPow=99 ends as 0 and GenOnOff=5 ends as 1.
        EXPECT_EQ(GenPow[0], 0);
        EXPECT_EQ(GenOnOff[0], 1);
        EXPECT_EQ(GenFre[1], 500 * MHz);
        // SmooWin=101 in the file ends as 7.
        EXPECT_EQ(SmooWin, 7);
        EXPECT_DOUBLE_EQ(static_cast<double>(KufObj->Refl->GetPlaneExt()), 12.5);
        // The later line `oneshot=no` does not override `OneShot=yes`.
        EXPECT_TRUE(OneShot); // letter case of keys counts
        EXPECT_FALSE(ClearBeforeRun);
        // RefTraceWidth=30 is not taken and the width keeps its earlier 4. RefTraceColor=255 is
        // taken.
        EXPECT_EQ(RefTrace->Width, 4);
        EXPECT_EQ(RefTrace->Color, 255);
        // MainFormColor=16777216, one more than 0xFFFFFF, ends as 0xFFFF00.
        EXPECT_EQ(MainFormColor, 0xFFFF00u);
        // The `$` prefix marks hexadecimal, so `$FF` is 255. PortColor[1] is not in the file and
        // keeps its 77.
        EXPECT_EQ(PortColor[2], 255u);
        EXPECT_EQ(PortColor[1], 77u);
        // PortWidth3=26 is not taken and index 3 keeps 2. PortWidth4=5 is taken.
        EXPECT_EQ(PortWidth[3], 2);
        EXPECT_EQ(PortWidth[4], 5);
        EXPECT_EQ(KufObj->Spe->Att, 12);
        // The text value FALSE for AutoRng reads as 0.
        EXPECT_EQ(KufObj->Daq.DaqSetup.AutoRng, 0);
        EXPECT_EQ(KufObj->TgateUs, 250);
        EXPECT_EQ(DisplObj->iOven, 3);
        EXPECT_EQ(DisplObj->Kanaly.NperChnl, 7);
        EXPECT_EQ(TdrObj->NxFT, 512);
        EXPECT_EQ(CableObj->Data.Manuf, "Acme");
        EXPECT_EQ(MrkSetFD.Act, 4);
        // The calibration standards section sets the kit's file name and info, and leaves a kit
        // with no entries.
        const TRflEta& kit = KufObj->Refl->Cal->Recal.Et;
        EXPECT_EQ(kit.FileName, "kit.eta");
        EXPECT_EQ(kit.Info, "hand kit");
        EXPECT_EQ(kit.Count, 0); // the section replaces the kit
        EXPECT_EQ(MemSweeps->LastWidth, 3);
        OneShot = false;
    }
}

TEST_F(SetupRig, MissingSetupIsReportedAndStillApplied) {
    // A plain load shows one box. A quick load or an auto-run shows none. In every case the setup
    // is still applied once.
    const struct {
        bool autoRun, quick;
        std::size_t boxes;
    } cases[] = {{false, false, 1}, {false, true, 0}, {true, false, 0}};
    for (const auto& c : cases) {
        PromptScript script;
        AutoRun = c.autoRun;
        QuickLoadActive = c.quick;
        int applied = 0;
        // SetupMenus runs at the end of applying. Counting its calls shows that the defaults were
        // applied although the file is missing.
        ApplyHooks.SetupMenus = [&applied] { ++applied; };
        bool ok = true;
        Load(Dir() + "none.stp", ok);
        // AutoRun and QuickLoadActive are reset before the ASSERT below, which returns on failure
        // and would otherwise leave them set for later cases and tests.
        AutoRun = false;
        QuickLoadActive = false;
        EXPECT_FALSE(ok);
        EXPECT_EQ(applied, 1);
        const auto boxes = script.Of(PromptScript::Kind::Message);
        ASSERT_EQ(boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes[0].text, "AutoSetup file \"" + Dir() +
                                         "none.stp\" not found:\r\nDefault system settings used.");
        }
    }
}

TEST_F(SetupRig, CompanionRestoresTheExactTable) {
    PromptScript quiet;
    TKuf& k = *KufObj;
    // Uneven steps: no linear plan holds this table.
    const std::vector<int32_t> list = {100 * MHz, 101 * MHz, 105 * MHz, 150 * MHz, 151 * MHz};
    // Steps of 1, 4, 45 and 1 MHz between the five entries. The list distribution with
    // SetFrequencies makes this exact table the sweep.
    std::copy(list.begin(), list.end(), k.FrList.begin());
    k.Nlist = static_cast<uint16_t>(list.size());
    k.Plan().Fdistri = FdList;
    k.SetFrequencies(false);
    ASSERT_EQ(std::vector<int32_t>(k.Fr.begin(), k.Fr.begin() + k.N), list);
    const std::string path = Dir() + "plan.stp";
    ASSERT_TRUE(WriteSetupFile(path, "", SetupItemSelection));
    // Switched to linear after writing, so only the load can bring back the list distribution.
    k.Plan().Fdistri = FdLinear;

    bool ok = false;
    Load(path, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(k.Plan().Fdistri, FdList);
    EXPECT_EQ(std::vector<int32_t>(k.Fr.begin(), k.Fr.begin() + k.N), list);
    // The restored table also reached the emulator, not just the program's frequency array.
    EXPECT_EQ(link.Emu().FreTable(), list);

    // Without the companion the setup's own plan, which is linear.
    QFile::remove(QString::fromStdString(Dir() + "plan.fre"));
    // With the .fre companion gone the load falls back to the linear plan stored in the setup,
    // with its Nlin points.
    Load(path, ok);
    EXPECT_EQ(k.Plan().Fdistri, FdLinear);
    EXPECT_EQ(k.N, k.Plan().Nlin);
}

TEST_F(SetupRig, ChannelPlanLeavesTheStoredCalibrations) {
    PromptScript quiet;
    TKuf& k = *KufObj;
    const std::string path = Dir() + "chan.stp";
    k.Spe->Cal.NCal[0] = 2;
    k.Spe->Cal.CalFreq[0][0] = 100 * MHz;
    k.Spe->Cal.CalFreq[0][1] = 200 * MHz;
    k.Spe->Cal.CalVal[0][0] = -3;
    k.Spe->Cal.CalVal[0][1] = -4;
    k.Spe->Cal.Have[0] = true;
    ASSERT_TRUE(WriteSetupFile(path, "", SetupItemSelection));
    // A channel plan in the setup: the companion is not read.
    std::string text = Read(path);
    // The key carries the current device combination, so the edit hits the plan in use. Replacing
    // one character assumes the stored value has a single digit.
    const std::string key = "Fdistri" + std::to_string(k.DevComb) + "=";
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at + key.size(), 1, "3");
    Write("chan.stp", text);
    // A value changed after writing shows whether the load replaced the stored spectrum
    // calibration. It stays at -9.
    k.Spe->Cal.CalVal[0][0] = -9;
    bool ok = false;
    Load(path, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(k.Spe->Cal.CalVal[0][0], -9);
}

TEST_F(SetupRig, FailedWritesReportOnlyUserSetups) {
    // The subfolder does not exist, so opening either file fails.
    const std::string noDir = Dir() + "missing/";
    for (const bool autoSetup : {false, true}) {
        PromptScript script;
        const std::string path = noDir + (autoSetup ? "Selvik0.stp" : "mine.stp");
        // Only the user-named file gets a "cannot be opened" box. The Selvik0 name fails without
        // one, and no companion .fre appears.
        EXPECT_FALSE(WriteSetupFile(path, "", SetupItemSelection));
        const auto boxes = script.Of(PromptScript::Kind::Message);
        ASSERT_EQ(boxes.size(), autoSetup ? 0u : 1u);
        if (!autoSetup) {
            EXPECT_EQ(boxes[0].text, "File \"" + path + "\" cannot be opened");
        }
        EXPECT_FALSE(QFile::exists(QString::fromStdString(noDir + "mine.fre")));
    }
}

TEST_F(SetupRig, QuickLoadReplacesTheNameEnding) {
    PromptScript quiet;
    // Quick loads look up the file by name in the user folder, so it must exist there first.
    ASSERT_TRUE(WriteSetupFile(Dir() + "Tune33.stp", "tuned", SetupItemSelection));
    const struct {
        std::string userStp, suffix;
        bool ok;
        std::string text;
    } cases[] = {
        {Dir() + "Tune11.stp", "33", true, "\"Tune33.stp\" setup loaded"},
        {"Tune11.stp", "33", true, "\"Tune33.stp\" setup loaded"},
        {Dir() + "Tune11.stp", "22", false,
         "Load Setup procedure fail:\r\n\r\nSetup file \"" + Dir() +
             "Tune22.stp\" not found or defective"},
        {Dir() + "ab.stp", "22", false,
         "Load Setup procedure fail:\r\n\r\nSetup file name \"ab\" is illegal (too short)"},
    };
    // The last two characters of the current setup's base name are replaced by the suffix: Tune11
    // with 33 gives Tune33.stp. A relative name also resolves to the user folder. A two-character
    // name like "ab" is rejected as too short.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userStp + " " + c.suffix);
        PromptScript script;
        UserStpFile = c.userStp;
        // Cleared per case so that only a successful load brings back "tuned".
        SetupInfo.clear();
        // In every case exactly one prompt appears, UserStpFile stays as it was and
        // QuickLoadActive is off again afterwards.
        EXPECT_EQ(LoadSetupByName(c.suffix), c.ok);
        EXPECT_EQ(UserStpFile, c.userStp);
        EXPECT_FALSE(QuickLoadActive);
        ASSERT_EQ(script.Prompts().size(), 1u);
        EXPECT_EQ(script.Prompts()[0].text, c.text);
        EXPECT_EQ(SetupInfo, c.ok ? "tuned" : "");
    }
}

TEST_F(SetupRig, DialogsStartInTheUserFolder) {
    ASSERT_TRUE(WriteSetupFile(Dir() + "saved.stp", "info text", SetupItemSelection));
    PromptScript script;
    // The script answers the file dialog with saved.stp and the following box with OK.
    script.File(Dir() + "saved.stp").Button(mrOk);
    UserStpFile = "1.stp";
    LoadSetupDialog();
    ASSERT_GE(script.Prompts().size(), 2u);
    // The load dialog starts in the user folder and offers the current setup's name.
    EXPECT_EQ(script.Prompts()[0].file.InitialDir, Dir());
    EXPECT_EQ(script.Prompts()[0].file.FileName, "1.stp");
    EXPECT_EQ(script.Prompts()[0].file.Title, "Load System Setup");
    // After loading, the setup's info text is shown.
    EXPECT_EQ(script.Prompts()[1].text, "Setup info:\r\ninfo text");
    // The chosen path becomes the current setup.
    EXPECT_EQ(UserStpFile, Dir() + "saved.stp");

    PromptScript save;
    save.File(Dir() + "new.stp").Text("my comment");
    SaveSetupDialog();
    EXPECT_EQ(save.Prompts()[0].file.InitialDir, Dir());
    // The save dialog offers the base name of the setup just loaded, with an overwrite prompt.
    EXPECT_EQ(save.Prompts()[0].file.FileName, "saved.stp");
    EXPECT_TRUE(save.Prompts()[0].file.OverwritePrompt);
    // The comment typed at the second prompt is written as the SetupInfo line.
    EXPECT_EQ(save.Prompts()[1].caption, "Enter Comment");
    EXPECT_TRUE(Contains(Read(Dir() + "new.stp"), "\r\nSetupInfo=my comment\r\n"));
    EXPECT_EQ(UserStpFile, Dir() + "new.stp");
}

// --- Application -------------------------------------------------------------------

TEST_F(SetupRig, RefusingGeneratorIsReportedOnceAndTheOtherIsSet) {
    // Generator 0 refuses three times. This exhausts the attempts: the next test refuses twice and
    // the value is set on the third try. One failure box appears, and generator 1 is still set.
    link.Emu().WithGen(0, [](TEmuGen& g) { g.Refuse = 3; });
    GenFre[1] = 300 * MHz;
    GenSuspend[1] = 0;
    GenOnOff[1] = 1;
    PromptScript script;
    ApplySetup();
    const auto boxes = script.Of(PromptScript::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u) << link.Emu().Log();
    // Only the start of the message is fixed, because the values it lists follow.
    EXPECT_EQ(boxes[0].text.rfind("Loading system setup - Generator 0 setting fail.\r\n"
                                  "Values to set: ",
                                  0),
              0u)
        << boxes[0].text;
    EXPECT_TRUE(Contains(boxes[0].text, "\r\n\r\nPlease try to set manually."));
    // The emulator and the program's generator object agree on generator 1's frequency.
    const TEmuGen aux = link.Emu().Gen(1);
    EXPECT_EQ(aux.Fre, 300 * MHz);
    EXPECT_EQ(aux.On, 1);
    EXPECT_EQ(aux.Suspended, 0);
    EXPECT_EQ(KufObj->Gen[1]->GetFre(), 300 * MHz);
}

TEST_F(SetupRig, GeneratorRefusedTwiceIsSetOnTheThirdTry) {
    link.Emu().WithGen(0, [](TEmuGen& g) { g.Refuse = 2; });
    GenFre[0] = 400 * MHz;
    PromptScript script;
    ApplySetup();
    EXPECT_TRUE(script.Of(PromptScript::Kind::Message).empty());
    EXPECT_EQ(link.Emu().Gen(0).Fre, 400 * MHz);
    EXPECT_EQ(GenFre[0], 400 * MHz);
}

TEST_F(SetupRig, TrackingFollowsTheModules) {
    TKuf& k = *KufObj;
    const struct {
        int type;
        uint8_t auxSuspend;
        int typeAfter;
        bool correctionAfter;
    } cases[] = {{8, 1, 0, false}, {8, 0, 8, false}, {3, 1, 3, false}, {1, 1, 1, true}};
    // Type 8 falls back to 0 when the auxiliary generator is suspended and stays 8 when it runs.
    // Type 3 stays. The spectrum correction stays on only for type 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        PromptScript quiet;
        k.Trk.SetType(c.type);
        GenSuspend[1] = c.auxSuspend;
        k.Spe->Cal.Have = {true, true};
        k.Spe->Cal.CalIsOn = true;
        // Both calibration kinds are marked present and correction is on before each apply, so any
        // change comes from the apply.
        ApplySetup();
        EXPECT_EQ(k.Trk.GetType(), c.typeAfter);
        EXPECT_EQ(k.Spe->Cal.CalIsOn, c.correctionAfter);
    }
}

TEST_F(SetupRig, NoDeviceBoxIgnoreContinuesAbortEnds) {
    TKuf& k = *KufObj;
    // With the spectrum analyzer absent and the reflectometer cleared in SetUp, applying finds no
    // device.
    k.Spe->Present = false;
    for (const int answer : {mrIgnore, mrAbort}) {
        PromptScript script;
        // The queued button answers the "no device" box.
        script.Button(answer);
        bool ended = false, finished = false;
        ApplyHooks.EndProgram = [&ended] { ended = true; };
        ApplyHooks.SetupMenus = [&finished] { finished = true; };
        ApplySetup();
        const auto boxes = script.Of(PromptScript::Kind::Message);
        ASSERT_GE(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  "Error: No device is enabled.\r\n\r\nClick Help button for more information.\r\n"
                  "Click Abort button to terminate program.\r\nClick Ignore button to continue - "
                  "program may behave unpredictably.");
        // The box offers Abort, Ignore and Help, with help context 170.
        EXPECT_EQ(boxes[0].buttons, mbAbort | mbIgnore | mbHelp);
        EXPECT_EQ(boxes[0].helpContext, 170);
        // Abort calls EndProgram. Ignore goes on to the end of applying, where SetupMenus runs.
        EXPECT_EQ(ended, answer == mrAbort);
        EXPECT_EQ(finished, answer == mrIgnore);
    }
}

TEST_F(SetupRig, GeneratorPowerIsComparedExceptInQuickLoads) {
    PromptScript quiet;
    // Both files exist, so the quick load from Pow11 with suffix 22 finds Pow22.
    ASSERT_TRUE(WriteSetupFile(Dir() + "Pow11.stp", "", SetupItemSelection));
    ASSERT_TRUE(WriteSetupFile(Dir() + "Pow22.stp", "", SetupItemSelection));
    int asked = 0;
    // The hook counts how often the calibration power is asked for. It answers 0 dBm and accepts.
    ApplyHooks.CalPower = [&asked](long double& dBm) {
        ++asked;
        dBm = 0;
        return true;
    };
    UserStpFile = Dir() + "Pow11.stp";
    // A quick load skips the power comparison. The dialog load below asks exactly once.
    ASSERT_TRUE(LoadSetupByName("22"));
    EXPECT_EQ(asked, 0);
    PromptScript script;
    script.File(Dir() + "Pow22.stp");
    LoadSetupDialog();
    EXPECT_EQ(asked, 1);
}

TEST_F(SetupRig, MissingMasterCalibrationDisablesTheReflectometer) {
    TRefl& r = *KufObj->Refl;
    for (const bool showMsg : {false, true}) {
        PromptScript script;
        // Every flag is set first, so each one the failed load clears is visible.
        r.Present = r.Active = r.Show = r.CalOK = true;
        r.Cal->Recal.Enabled = r.Cal->Recal.IsOn = true;
        // The home holds no RFL.CAL, so the load fails. The message box appears only when showMsg
        // is true.
        LoadRflMasterCal(showMsg);
        EXPECT_FALSE(r.CalOK);
        EXPECT_FALSE(r.Active);
        EXPECT_FALSE(r.Show);
        EXPECT_FALSE(r.Cal->Loaded);
        EXPECT_FALSE(r.Cal->Recal.Enabled);
        EXPECT_FALSE(r.Cal->Recal.IsOn);
        const auto boxes = script.Of(PromptScript::Kind::Message);
        ASSERT_EQ(boxes.size(), showMsg ? 1u : 0u);
        if (showMsg) {
            EXPECT_EQ(boxes[0].text,
                      "Reflectometer Load Master Calibration error: \r\n  RFL.CAL file not found "
                      "or read fail\r\nReflectometer disabled.\r\n\r\nTry to exit and restart the "
                      "program.");
        }
    }
    // After a setup load the reflectometer without calibration is absent.
    r.Present = true;
    PromptScript quiet;
    // Preparing the reflectometer calibration after a failed master load clears Present.
    PrepareRflCal();
    EXPECT_FALSE(r.Present);
}

TEST_F(SetupRig, MasterCalibrationTakesItsRangeAndIdentity) {
    // The header's range values 1e8 and 3e8 Hz become 100 and 300 MHz in 10 Hz steps. The "%" line
    // carries the type name and serial, split at the slash.
    Write("RFL.CAL", "$ 1e8 3e8 0 0 0 0 0 0, 0\r\n% Six Port/12345\r\n"
                     "* 0 100000000 1.6 2.1 1.9 8 15 135 255 80 0.8 1.1 0.95 1\r\n"
                     "* 1 300000000 1.7 2.0 1.8 8 25 130 260 90 0.9 1.0 0.95 1\r\n"
                     "E\r\n");
    TRefl& r = *KufObj->Refl;
    r.Cal->Recal.Enabled = r.Cal->Recal.IsOn = true;
    PromptScript script;
    LoadRflMasterCal(true);
    // On failure the first prompt's text is shown to explain why.
    ASSERT_TRUE(r.CalOK) << (script.Prompts().empty() ? "" : script.Prompts()[0].text);
    EXPECT_EQ(r.TypeName, "Six Port");
    // The serial is cut to three characters, as in the SplitCalInfo cases.
    EXPECT_EQ(r.SerNo, "123");
    EXPECT_EQ(r.FreMin, 100 * MHz);
    EXPECT_EQ(r.FreMax, 300 * MHz);
    // A successful master load leaves recalibration disabled and off.
    EXPECT_FALSE(r.Cal->Recal.Enabled);
    EXPECT_FALSE(r.Cal->Recal.IsOn);
    EXPECT_TRUE(script.Prompts().empty());
}

TEST(SetupCalInfo, SplitAtTheFirstSlash) {
    const struct {
        const char* info;
        std::size_t len;
        const char* name;
        const char* serial;
    } cases[] = {
        {"Six Port/12345", 3, "Six Port", "123"},
        {"Simulated/none", 4, "Simulated", "none"},
        {"NoSlashHere", 3, "NoSlashHere", ""},
        {"A/B/CDEF", 3, "A", "B/C"},
        {"Name/", 3, "Name", ""},
        {"", 3, "", ""},
    };
    for (const auto& c : cases) {
        std::string name, serial;
        // The text is split at the first slash only. The serial is cut to `len` characters. With
        // no slash the whole text is the name and the serial is empty. An empty input gives two
        // empty strings.
        SplitCalInfo(c.info, c.len, name, serial);
        EXPECT_EQ(name, c.name) << c.info;
        EXPECT_EQ(serial, c.serial) << c.info;
    }
}

} // namespace

namespace {

TEST_F(SetupRig, WithoutCalibratedReflectometerReflectionDisplaysBecomeLogMag) {
    const struct {
        // Display types DtPhase, 5, 4 and 15 fall back to DtLogMag when no calibrated
        // reflectometer is present. Type 2 stays.
        int typ, after;
    } cases[] = {{DtPhase, DtLogMag}, {5, DtLogMag}, {4, DtLogMag}, {15, DtLogMag}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typ);
        PromptScript quiet;
        // A file holding only the display section still loads successfully.
        Write("typ.stp", "[Display setup]\r\nTyp=" + std::to_string(c.typ) + "\r\n");
        bool ok = false;
        Load(Dir() + "typ.stp", ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(DisplObj->Typ, c.after);
    }
}

} // namespace
