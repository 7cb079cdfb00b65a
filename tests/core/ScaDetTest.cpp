/*
 * Tests TScaDet, the scalar detector's settings. They cover loading the detector file when the
 * object is built, the per-key handler with its range checks, writing the section back, the
 * frequency-response correction, and importing a "*.dcl" source through file dialogs and prompts.
 * Each test points UserDir at a fresh temporary home through UserFolder, so construction looks for
 * Sdet.cfg there. PromptScript queues answers for the input, message and file prompts and records
 * each prompt so a test can check it. The import tests check the converted values, and check that
 * a failed import leaves the detector and the target file as they were.
 */
#include "core/ScaDet.h"

#include "core/FilesWin.h"
#include "core/WinDirs.h"
#include "support/Near.h"
#include "support/PromptScript.h"
#include "support/SharedDialogs.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace {

// The user folder of these tests is a fresh temporary home.
struct UserFolder {
    // Declared first, so it is built before UserDir is overwritten and destroyed only after the
    // destructor body has put UserDir back.
    TempHome home;
    std::string saved = UserDir;
    // The trailing slash matters because the tests compare paths built as UserDir + "Sdet.cfg" and
    // expect InitialDir to equal UserDir.
    UserFolder() { UserDir = home.Path() + "/"; }
    ~UserFolder() { UserDir = saved; }
    // Returns the full path of the written file, which the import tests pass on as the source.
    std::string Put(const std::string& name, const std::string& text) const {
        return home.WriteFile(name, text);
    }
};

// CRLF lines as on disk, with a hand comment, a decimal comma in Ampli2 and values in exponent
// form. The write test shows that the comment and Polyn0 are not written back.
const char* const SdetCfg = "[Scalar Ana Detector]\r\n"
                            "; written by hand\r\n"
                            "DetTyp=HP8473C\r\n"
                            "DetSerNum=1234A\r\n"
                            "DetInfo=Schottky diode\r\n"
                            "AmplInfo=Log amp 60 dB\r\n"
                            "Autocal=TRUE\r\n"
                            "Vnorm=2.5E-1\r\n"
                            "Npolyn=3\r\n"
                            "Nstart=1\r\n"
                            "Polyn0=-2.05E+1\r\n"
                            "Polyn1=1.25E-1\r\n"
                            "Polyn2=-4E-3\r\n"
                            "Polyn3=2E-5\r\n"
                            "HiStop1=1.1\r\n"
                            "HiStop2=1.7\r\n"
                            "HiStop3=1.3\r\n"
                            "Ampli1=2\r\n"
                            "Ampli2=0,5\r\n"
                            "Fresp0=0\r\n"
                            "Fresp1=1E-1\r\n"
                            "Fresp2=1E-2\r\n"
                            "Fresp3=0\r\n"
                            "Fresp4=0\r\n"
                            "PowShiftDB=-5E-1\r\n"
                            "CalFreq=5000000\r\n";

// No Load call is made: the constructor alone reads Sdet.cfg from the user folder.
TEST(ScaDetFile, LoadsTheDetectorFileFromTheUserFolder) {
    UserFolder u;
    u.Put("Sdet.cfg", SdetCfg);
    TScaDet d;
    EXPECT_EQ(d.Err, 0);
    EXPECT_TRUE(d.Law.Valid);
    EXPECT_TRUE(d.Law.Autocal);
    EXPECT_EQ(d.DetTyp.str(), "HP8473C");
    EXPECT_EQ(d.DetSerNum.str(), "1234A");
    EXPECT_EQ(d.Law.DetInfo, "Schottky diode");
    EXPECT_EQ(d.Law.AmplInfo, "Log amp 60 dB");
    EXPECT_EQ(d.Law.Vnorm, 0.25L);
    EXPECT_EQ(d.Law.Npolyn, 3);
    EXPECT_EQ(d.Law.Nstart, 1);
    EXPECT_EQ(d.Law.Polyn[0], -20.5L);
    EXPECT_TRUE(NearRel(d.Law.Polyn[3], 2e-5L, 1e-18L));
    // The array index is one below the key number: HiStop2 lands in HiStop[1], and Ampli2 ("0,5",
    // read with its comma) in Ampli[1].
    EXPECT_EQ(d.HiStop[1], 1.7L);
    EXPECT_EQ(d.Ampli[1], 0.5L);
    EXPECT_EQ(d.PowShiftDB, -0.5L);
    // The start value of Fpow is 0, so x is 0 and P(x) is Fresp0 = 0, while P(1) = 0 + 0.1 + 0.01
    // + 0 + 0. The correction is therefore -0.5 + 0.11 - 0 = -0.39.
    EXPECT_EQ(d.CalFreq, 5000000);
    // The correction at Fpow (0 after the start values) is computed at once.
    EXPECT_TRUE(NearAbs(d.FreqCorr, -0.5L + 0.1L + 0.01L, 1e-15L));
}

// A missing file is not an error: Err stays 0 and every field keeps its start value.
TEST(ScaDetFile, MissingFileKeepsStartValuesWithoutError) {
    UserFolder u;
    TScaDet d;
    EXPECT_EQ(d.Err, 0);
    EXPECT_FALSE(d.Law.Valid);
    EXPECT_EQ(d.Name.str(), "SCALAR DET");
    // FileName is set even though nothing was found there.
    EXPECT_EQ(d.FileName, UserDir + "Sdet.cfg"); // the path it looked for
    EXPECT_EQ(d.ConfigHdr.str(), "[Scalar Ana Detector]");
    EXPECT_EQ(d.DclPath, "1.dcl");
    EXPECT_EQ(d.HiStop[0], 1.0L);
    EXPECT_EQ(d.HiStop[1], 1.6L);
    EXPECT_EQ(d.HiStop[2], 1.2L);
    EXPECT_EQ(d.Ampli[0], 1.0L / 2025);
    EXPECT_EQ(d.Ampli[1], 1.0L / 45);
}

// Autocal=FALSE sets Err to 115 and drops the whole load. DetTyp comes before Autocal in the file,
// yet it ends empty, and Polyn[0] goes back to its start value of 1.
TEST(ScaDetFile, PolynomialLawIsRefused) {
    UserFolder u;
    std::string text = SdetCfg;
    // 12 is the length of "Autocal=TRUE".
    text.replace(text.find("Autocal=TRUE"), 12, "Autocal=FALSE");
    u.Put("Sdet.cfg", text);
    TScaDet d;
    EXPECT_EQ(d.Err, 115);
    EXPECT_FALSE(d.Law.Valid);
    EXPECT_EQ(d.DetTyp.str(), "");
    EXPECT_EQ(d.CalFreq, 0);
    EXPECT_EQ(d.Law.Polyn[0], 1.0L);
}

TEST(ScaDetFile, KeyHandler) {
    UserFolder u;
    TScaDet d;
    // Polyn15 lies outside Polyn[0..14], so no coefficient changes, but Valid is still set. The
    // same happens for the non-numeric index below.
    d.ProcessKey("Polyn15", "3");
    EXPECT_TRUE(d.Law.Valid); // any Polyn key, even with a bad index
    for (Extended c : d.Law.Polyn)
        EXPECT_NE(c, 3.0L);
    d.Law.Valid = false;
    d.ProcessKey("Polynx", "3");
    EXPECT_TRUE(d.Law.Valid);

    // Each case runs on a fresh detector. A rejected value gives the key's fixed default, not the
    // old value: Npolyn 20 gives 1, Vnorm "2e39" gives 1, and HiStop3 "x" gives 1 instead of the
    // sentinel 4. "$10" is read as hexadecimal 16, and "1.5 dB" keeps its leading number.
    struct Case {
        const char* key;
        const char* value;
        std::function<Extended(const TScaDet&)> get;
        Extended want;
    };
    const Case cases[] = {
        {"Npolyn", "20", [](const TScaDet& s) { return s.Law.Npolyn; }, 1},
        {"Npolyn", "14", [](const TScaDet& s) { return s.Law.Npolyn; }, 14},
        {"Nstart", "2", [](const TScaDet& s) { return s.Law.Nstart; }, 0},
        {"Vnorm", "abc", [](const TScaDet& s) { return s.Law.Vnorm; }, 1},
        {"Vnorm", "2e39", [](const TScaDet& s) { return s.Law.Vnorm; }, 1},
        {"Polyn14", "0,75", [](const TScaDet& s) { return s.Law.Polyn[14]; }, 0.75L},
        {"HiStop3", "x", [](const TScaDet& s) { return s.HiStop[2]; }, 1},
        {"HiStop4", "9", [](const TScaDet& s) { return s.HiStop[2]; }, 4},
        {"Ampli2", "3", [](const TScaDet& s) { return s.Ampli[1]; }, 3},
        {"AmplInfo", "7", [](const TScaDet& s) { return s.Ampli[0]; }, 4},
        {"Fresp4", "-1e-3", [](const TScaDet& s) { return s.Fresp[4]; }, -1e-3L},
        {"Fresp5", "9", [](const TScaDet& s) { return s.Fresp[4]; }, 4},
        {"CalFreq", "-5", [](const TScaDet& s) { return s.CalFreq; }, 0},
        {"CalFreq", "$10", [](const TScaDet& s) { return s.CalFreq; }, 16},
        {"PowShiftDB", "1.5 dB", [](const TScaDet& s) { return s.PowShiftDB; }, 1.5L},
    };
    for (const auto& c : cases) {
        TScaDet s;
        // Sentinel 4 in the three slots, so a key that must not touch them (HiStop4, AmplInfo,
        // Fresp5) leaves 4 behind and the case passes.
        s.HiStop[2] = 4;
        s.Ampli[0] = 4;
        s.Fresp[4] = 4;
        s.ProcessKey(c.key, c.value);
        EXPECT_TRUE(NearRel(c.get(s), c.want, 1e-18L)) << c.key << "=" << c.value;
    }
    TScaDet s;
    // Texts longer than 30 characters are cut to 30, both for the law's AmplInfo and for DetTyp.
    s.ProcessKey("AmplInfo", std::string(40, 'a'));
    s.ProcessKey("DetTyp", std::string(35, 't'));
    EXPECT_EQ(s.Law.AmplInfo.size(), 30u);
    EXPECT_EQ(s.DetTyp.size(), 30u);
}

// The output holds only Polyn1..Polyn3, because Nstart=1 and Npolyn=3 mark the used range; the
// hand comment is dropped too. Non-zero values come out in exponent form (1.1 as 1.1E+0, 0,5 as
// 5E-1), zero is written as a bare 0, and a blank CRLF line ends the section.
TEST(ScaDetFile, WrittenFileHoldsOnlyTheUsedCoefficients) {
    UserFolder u;
    u.Put("Sdet.cfg", SdetCfg);
    TScaDet d;
    std::ostringstream os;
    d.WriteConfig(os);
    EXPECT_EQ(os.str(), "[Scalar Ana Detector]\r\n"
                        "DetTyp=HP8473C\r\n"
                        "DetSerNum=1234A\r\n"
                        "DetInfo=Schottky diode\r\n"
                        "AmplInfo=Log amp 60 dB\r\n"
                        "Autocal=TRUE\r\n"
                        "Vnorm=2.5E-1\r\n"
                        "Npolyn=3\r\n"
                        "Nstart=1\r\n"
                        "Polyn1=1.25E-1\r\n"
                        "Polyn2=-4E-3\r\n"
                        "Polyn3=2E-5\r\n"
                        "HiStop1=1.1E+0\r\n"
                        "HiStop2=1.7E+0\r\n"
                        "HiStop3=1.3E+0\r\n"
                        "Ampli1=2E+0\r\n"
                        "Ampli2=5E-1\r\n"
                        "Fresp0=0\r\n"
                        "Fresp1=1E-1\r\n"
                        "Fresp2=1E-2\r\n"
                        "Fresp3=0\r\n"
                        "Fresp4=0\r\n"
                        "PowShiftDB=-5E-1\r\n"
                        "CalFreq=5000000\r\n"
                        "\r\n");
}

// Each check below fits x = f / CalFreq and the correction PowShiftDB + P(1) - P(x), where P has
// the coefficients Fresp[0..4].
TEST(ScaDetCorrection, FrequencyResponse) {
    UserFolder u;
    TScaDet d;
    d.Fresp = {7, 1, 0, 0, 0};
    d.PowShiftDB = 3;
    // CalFreq 0 turns the correction off entirely, so even PowShiftDB 3 is not added.
    EXPECT_EQ(d.FreqCorrDb(123456), 0.0L); // CalFreq 0: switched off
    d.CalFreq = 100000;
    d.PowShiftDB = 0;
    // Here x = 200000 / 100000 = 2, P(1) = 7 + 1 = 8 and P(2) = 7 + 2 = 9, so the correction is 0
    // + 8 - 9 = -1.
    EXPECT_TRUE(NearAbs(d.FreqCorrDb(200000), -1.0L, 1e-18L));
    d.PowShiftDB = 0.75L;
    // At f = CalFreq, x is 1, so P(1) - P(x) cancels and only PowShiftDB remains.
    EXPECT_TRUE(NearAbs(d.FreqCorrDb(100000), 0.75L, 1e-18L));
    // A quartic against its closed form: P(1) - P(x).
    d.Fresp = {2, -0.3L, 0.05L, 0.01L, -0.002L};
    // f = 0 gives x = 0 and P(0) = 2. The other values cover points between and beyond the
    // calibration frequency.
    for (int32_t f : {0, 25000, 150000, 400000}) {
        const Extended x = f / 100000.0L;
        const Extended px =
            2 - 0.3L * x + 0.05L * x * x + 0.01L * x * x * x - 0.002L * x * x * x * x;
        const Extended p1 = 2 - 0.3L + 0.05L + 0.01L - 0.002L;
        EXPECT_TRUE(NearAbs(d.FreqCorrDb(f), 0.75L + p1 - px, 1e-15L)) << f;
    }
    // FreqCorrDb only returns a value and leaves FreqCorr alone; SetFpow is what stores the
    // correction for the new frequency.
    d.FreqCorr = 42;
    d.FreqCorrDb(400000);
    EXPECT_EQ(d.FreqCorr, 42.0L);
    d.SetFpow(400000);
    EXPECT_EQ(d.GetFpow(), 400000);
    EXPECT_EQ(d.FreqCorr, d.FreqCorrDb(400000));
}

// A "*.dcl" source as the converter expects it.
const char* const Dcl = "Detector calibration file\r\n"
                        "DIODE LOG AUTOCAL V2\r\n"
                        "Calibrated 2010-03-05\r\n"
                        "3\r\n"
                        "50000000 12 0.25 rest\r\n"
                        "not used, text\r\n"
                        "ignored\r\n"
                        "Log amp 60 dB, gain stage\r\n"
                        "code, x\r\n"
                        "2048 -2048\r\n"
                        "% 9 9 9 9 9\r\n"
                        "! first detector\r\n"
                        "HP8473C/ 1234A, Schottky\r\n"
                        "comment\r\n"
                        "@ Calib Data\r\n"
                        "k   coefficient\r\n"
                        "0 -20.5, offset\r\n"
                        "20 99\r\n"
                        "1 0.125, slope\r\n"
                        "2 -0.004\r\n"
                        "end\r\n"
                        "% 0.5 0.1 0.01\r\n"
                        "0.001 0.0001\r\n"
                        "* 1.1 1.7 1.3\r\n"
                        "& end\r\n"
                        "% 1 1 1 1 1\r\n";

// Replaces only the first match. A missing pattern fails the running test and returns the text
// unchanged.
std::string Swap(std::string s, const std::string& from, const std::string& to) {
    const auto p = s.find(from);
    EXPECT_NE(p, std::string::npos) << from;
    if (p != std::string::npos)
        s.replace(p, from.size(), to);
    return s;
}

TEST(ScaDetImport, ConvertsTheSourceAndWritesTheDetectorFile) {
    UserFolder u;
    const std::string src = u.Put("cal/x.dcl", Dcl);
    const std::string dst = u.home.Path() + "/out.cfg";
    PromptScript script;
    // Two cancelled inputs keep the offered defaults. These come from the "HP8473C/ 1234A,
    // Schottky" line: the text before the slash is offered as the type, and the text after it, up
    // to the comma, as the serial.
    script.CancelInput().CancelInput(); // Cancel keeps the offered texts
    TScaDet d;
    // The sentinel 9 shows that the import does not recompute FreqCorr.
    d.FreqCorr = 9;
    ASSERT_TRUE(d.ImportDclFiles(src, dst));

    const auto inputs = script.Of(PromptScript::Kind::Input);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].caption, "Scalar Detector Info");
    EXPECT_EQ(inputs[0].text, "Enter detector type :");
    EXPECT_EQ(inputs[0].deflt, "HP8473C");
    EXPECT_EQ(inputs[1].text, "Enter detector serial number :");
    EXPECT_EQ(inputs[1].deflt, "1234A");
    const auto msgs = script.Of(PromptScript::Kind::Message);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].text, "Operation (maybe) successfully completed");

    EXPECT_EQ(d.Err, 0);
    EXPECT_EQ(d.DetTyp.str(), "HP8473C");
    EXPECT_EQ(d.DetSerNum.str(), "1234A");
    // DetInfo takes the info line up to its first comma, and so does AmplInfo from its own line.
    EXPECT_EQ(d.Law.DetInfo, "HP8473C/ 1234A");
    EXPECT_EQ(d.Law.AmplInfo, "Log amp 60 dB");
    EXPECT_TRUE(d.Law.Autocal);
    EXPECT_EQ(d.Law.Nstart, 0);
    EXPECT_TRUE(d.Law.Valid);
    EXPECT_EQ(d.CalFreq, 5000000);
    EXPECT_EQ(d.Law.Vnorm, 0.25L);
    EXPECT_TRUE(NearRel(d.Ampli[0], 2.0L, 1e-15L));
    EXPECT_TRUE(NearRel(d.Ampli[1], 0.5L, 1e-15L));
    // The row with index 20 leaves no trace: Npolyn ends at 2, the highest of the indexes kept,
    // and the "end" line stops the rows.
    EXPECT_EQ(d.Law.Polyn[0], -20.5L);
    EXPECT_EQ(d.Law.Polyn[1], 0.125L);
    EXPECT_TRUE(NearRel(d.Law.Polyn[2], -0.004L, 1e-18L));
    EXPECT_EQ(d.Law.Npolyn, 2);
    // The first value of the "% 0.5 0.1 0.01" section becomes -PowShiftDB and Fresp[0] is set to
    // 0. The section runs on into the next line, so 0.0001 lands in Fresp[4]. The "%" lines before
    // "@" and after "& end" have no effect.
    EXPECT_EQ(d.PowShiftDB, -0.5L);
    EXPECT_EQ(d.Fresp[0], 0.0L);
    EXPECT_TRUE(NearRel(d.Fresp[4], 1e-4L, 1e-18L));
    EXPECT_EQ(d.HiStop[2], 1.3L);
    EXPECT_EQ(d.FreqCorr, 9.0L); // the import does not reload

    const std::string out = ReadWholeFile(dst);
    EXPECT_EQ(out.find("[Scalar Ana Detector]\r\nDetTyp=HP8473C\r\n"), 0u);
    EXPECT_NE(out.find("PowShiftDB=-5E-1\r\n"), std::string::npos);
    EXPECT_NE(out.find("Fresp0=0\r\n"), std::string::npos);
    // After the section come two extra blank lines, then a comment block naming the source file
    // and echoing each source line behind ";    ".
    EXPECT_NE(out.find("CalFreq=5000000\r\n\r\n\r\n; Source File: x.dcl\r\n"
                       "; Fresp0 moved to -PowShiftDB\r\n"
                       ";    Detector calibration file\r\n"
                       ";    DIODE LOG AUTOCAL V2\r\n"),
              std::string::npos);
    // The echo runs to the source's last line.
    EXPECT_NE(out.find(";    % 1 1 1 1 1\r\n"), std::string::npos);

    // The written file loads back as the same detector.
    TScaDet back;
    // Reading the written file back proves that the converted values, including those in exponent
    // form, survive the round trip.
    back.Load(dst, PlacePath);
    EXPECT_EQ(back.Err, 0);
    EXPECT_TRUE(back.Law.Valid);
    EXPECT_EQ(back.DetSerNum.str(), "1234A");
    EXPECT_EQ(back.Law.Npolyn, 2);
    EXPECT_TRUE(NearRel(back.Law.Polyn[2], d.Law.Polyn[2], 1e-14L));
    EXPECT_TRUE(NearRel(back.Ampli[0], d.Ampli[0], 1e-14L));
    EXPECT_EQ(back.PowShiftDB, -0.5L);
}

// Without a slash, the type offered is the text before the comma, with leading spaces dropped and
// the trailing space kept, and the serial offered is empty. Typed answers replace both defaults.
TEST(ScaDetImport, AnswersAndInfoWithoutSlash) {
    UserFolder u;
    const std::string src =
        u.Put("y.dcl", Swap(Dcl, "HP8473C/ 1234A, Schottky", "  Diode D1 ,serial follows"));
    PromptScript script;
    script.Text("Type T").Text("SN 42");
    TScaDet d;
    ASSERT_TRUE(d.ImportDclFiles(src, u.home.Path() + "/y.cfg"));
    const auto inputs = script.Of(PromptScript::Kind::Input);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].deflt, "Diode D1 ");
    EXPECT_EQ(inputs[1].deflt, "");
    EXPECT_EQ(d.DetTyp.str(), "Type T");
    EXPECT_EQ(d.DetSerNum.str(), "SN 42");
}

// Each case gets a fresh folder and a target file with known contents. DetTyp, Polyn[0] and Err
// hold sentinels, so the test can see which of them a failure touches.
TEST(ScaDetImport, FailuresLeaveDetectorAndTargetAsTheyWere) {
    struct Case {
        const char* name;
        std::string source;
        int32_t err;         // Err afterwards
        const char* message; // first message shown, "" for none
    };
    const Case cases[] = {
        {"no LOG in line 2", Swap(Dcl, "DIODE LOG AUTOCAL", "DIODE LIN AUTOCAL"), 114, ""},
        {"end before the @ line", Swap(Dcl, "@ Calib Data", "# Calib Data"), 0, ""},
        {"@ line is the last line", std::string(Dcl).substr(0, std::string(Dcl).find("k   coef")),
         0, ""},
        {"bad number in line 4", Swap(Dcl, "3\r\n50000000", "three\r\n50000000"), 0,
         "Invalid numeric input"},
        {"bad frequency", Swap(Dcl, "50000000 12", "fifty 12"), 0, "Invalid numeric input"},
        {"bad amplifier number", Swap(Dcl, "2048 -2048", "2048 x"), 0, "Invalid numeric input"},
        {"bad % section", Swap(Dcl, "% 0.5 0.1", "% 0.5 a"), 0, "Invalid numeric input"},
        {"bad * section", Swap(Dcl, "* 1.1 1.7 1.3", "* 1.1 1.7"), 0, "Invalid numeric input"},
        {"negative frequency", Swap(Dcl, "50000000 12", "-50000000 12"), 114, DclFreqRangeText},
        {"frequency above the counts", Swap(Dcl, "50000000 12", "21474836480 12"), 114,
         DclFreqRangeText},
    };
    for (const auto& c : cases) {
        UserFolder u;
        const std::string src = u.Put("z.dcl", c.source);
        const std::string dst = u.Put("z.cfg", "previous contents\r\n");
        PromptScript script;
        TScaDet d;
        d.DetTyp = "in use";
        d.Law.Polyn[0] = 3;
        // Err 77 shows that every failing import rewrites Err: to 114 for the LOG and
        // frequency-range cases, to 0 for the others.
        d.Err = 77;
        EXPECT_FALSE(d.ImportDclFiles(src, dst)) << c.name;
        EXPECT_EQ(d.Err, c.err) << c.name;
        EXPECT_EQ(d.DetTyp.str(), "in use") << c.name;
        EXPECT_EQ(d.Law.Polyn[0], 3.0L) << c.name;
        // CalFreq is still 0, its start value, because nothing was taken from the source.
        EXPECT_EQ(d.CalFreq, 0) << c.name;
        EXPECT_EQ(ReadWholeFile(dst), "previous contents\r\n") << c.name;
        const auto msgs = script.Of(PromptScript::Kind::Message);
        // A case with an empty message expects no message to be shown at all.
        if (*c.message) {
            ASSERT_EQ(msgs.size(), 1u) << c.name;
            EXPECT_EQ(msgs[0].text, c.message) << c.name;
        } else
            EXPECT_TRUE(msgs.empty()) << c.name;
    }
}

// One trailing space keeps the "@" line from matching. The import still succeeds, but the
// coefficient rows are passed over like any other line and the law stays invalid.
TEST(ScaDetImport, CalibDataLineMustMatchExactly) {
    UserFolder u;
    const std::string src = u.Put("w.dcl", Swap(Dcl, "@ Calib Data", "@ Calib Data "));
    PromptScript script;
    TScaDet d;
    ASSERT_TRUE(d.ImportDclFiles(src, u.home.Path() + "/w.cfg"));
    EXPECT_FALSE(d.Law.Valid);
    EXPECT_EQ(d.Law.Polyn[0], 1.0L); // the rows were not read
    EXPECT_EQ(d.Law.Npolyn, 1);
    // Their lines went by as marker lines; the sections after them count.
    EXPECT_EQ(d.HiStop[0], 1.1L);
}

// Each failure, a missing source or a target that cannot be created, shows exactly one message and
// returns false without loading a law.
TEST(ScaDetImport, FilesThatCannotBeOpened) {
    UserFolder u;
    PromptScript script;
    TScaDet d;
    const std::string missing = u.home.Path() + "/none.dcl";
    EXPECT_FALSE(d.ImportDclFiles(missing, u.home.Path() + "/a.cfg"));
    const std::string src = u.Put("ok.dcl", Dcl);
    const std::string badTarget = u.home.Path() + "/no/such/folder/a.cfg";
    EXPECT_FALSE(d.ImportDclFiles(src, badTarget));
    const auto msgs = script.Of(PromptScript::Kind::Message);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].text, "Source file not found: " + missing);
    EXPECT_EQ(msgs[1].text, "Can't open target file: " + badTarget);
    EXPECT_FALSE(d.Law.Valid);
}

// Three rounds on one detector show what the import dialogs remember between calls.
TEST(ScaDetImport, DialogsOfferTheLastFilesAndCancelEndsQuietly) {
    SharedDialogsUp dialogs;
    UserFolder u;
    const std::string src = u.Put("v.dcl", Dcl);
    const std::string dst = u.home.Path() + "/v.cfg";
    TScaDet d;
    {
        PromptScript script;
        script.CancelFile();
        d.ImportDcl();
        // Cancelling the source dialog leaves DclPath at its start value and asks nothing more.
        EXPECT_EQ(d.DclPath, "1.dcl");
        EXPECT_EQ(script.Prompts().size(), 1u);
    }
    {
        PromptScript script;
        script.File(src).CancelFile();
        d.ImportDcl();
        // The chosen source is remembered in DclPath even when the target dialog is then cancelled
        // and nothing is imported.
        EXPECT_EQ(d.DclPath, src);
        EXPECT_FALSE(d.Law.Valid);
        EXPECT_EQ(script.Prompts().size(), 2u);
    }
    PromptScript script;
    script.File(src).File(dst);
    d.ImportDcl();
    const auto files = script.Of(PromptScript::Kind::File);
    ASSERT_EQ(files.size(), 2u);
    const TFileDlgParams& a = files[0].file;
    EXPECT_FALSE(a.Save);
    EXPECT_EQ(a.Title, "Open Source DCL File");
    EXPECT_EQ(a.DefaultExt, "dcl");
    EXPECT_EQ(a.Filter, "Source scalar det file (*.dcl)|*.dcl|Any file (*.*)|*.*");
    // The source dialog opens at DclPath, split into folder and name; the target dialog opens at
    // Sdet.cfg in the user folder.
    EXPECT_EQ(a.InitialDir + a.FileName, src);
    EXPECT_TRUE(a.FileMustExist);
    const TFileDlgParams& b = files[1].file;
    EXPECT_TRUE(b.Save);
    EXPECT_EQ(b.Title, "Open Target CFG File");
    EXPECT_EQ(b.DefaultExt, "cfg");
    EXPECT_EQ(b.Filter, "Scalar det config file (*.cfg)|*.cfg|Any file (*.*)|*.*");
    EXPECT_EQ(b.InitialDir, UserDir);
    EXPECT_EQ(b.FileName, "Sdet.cfg");
    EXPECT_TRUE(b.OverwritePrompt);
    EXPECT_TRUE(d.Law.Valid);
    // After a successful import, FileName holds the chosen target path.
    EXPECT_EQ(d.FileName, dst);
}

} // namespace
