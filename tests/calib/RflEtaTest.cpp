/*
 * Tests the calibration-kit class TRflEta: its two built-in kits, the key parser ProcessKey, kit
 * files, the file dialogs, the reflection-phase model StandardPhase, and the captions and connect
 * prompts. Most tests build a kit, feed it "Key=value" pairs through ProcessKey, and then read the
 * public fields Std, Count, HasLoad, Conn, Zref and Copen directly. File tests write into a
 * scratch directory that TempHome provides. Dialog and message tests rely on PromptScript, which
 * answers each prompt in the order its answers were queued and records every prompt for later
 * checks.
 */
#include "calib/RflEta.h"

#include "support/Near.h"
#include "support/PromptScript.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <sstream>
#include <string>

namespace {

// Pi in long double, so the expected phases can be checked at tolerances of 1e-15 rad.
constexpr long double Pi = 3.14159265358979323846264338327950288L;
// Speed of light in m/s; the phase tests divide it by the frequency to get the free-space
// wavelength.
constexpr long double C0 = 299792458.0L;

// Brings an angle into -pi..pi.
long double Wrap(long double a) {
    // Each pass moves the angle by one turn, so a few turns of error are enough to loop over; for
    // example, 3.5 pi becomes 1.5 pi and then -0.5 pi.
    while (a > Pi)
        a -= 2 * Pi;
    while (a < -Pi)
        a += 2 * Pi;
    return a;
}

// Angles compared modulo 2 pi, so that pi and -pi agree.
::testing::AssertionResult AngleNear(long double a, long double b, long double tol) {
    // The difference is wrapped before the comparison, so a = pi and b = -pi give Wrap(2 pi) = 0
    // and pass.
    return NearAbs(Wrap(a - b), 0, tol);
}

// Kit files use CRLF line ends; header is the section line, such as "[Calibration standards]".
std::string KitFile(const std::string& header, const std::string& body) {
    return header + "\r\n" + body;
}

} // namespace

// --- Built-in kits --------------------------------------------------------------------

TEST(RflEtaBuiltIn, KitsOfBothKinds) {
    // One expected standard: its slot in Std, its type name, its unit, its Value, its upper
    // frequency limit (-1 is the default) and its Attr text.
    struct Row {
        int index;
        const char* typ;
        const char* dime;
        long double value, hiFre;
        const char* attr;
    };
    // Slots 13 and 14 hold NoType entries, so the master kit's Count is 12 although the table has
    // 15 slots.
    const Row master[] = {
        {0, "FIXED LOAD", "", 0, -1, "46"},
        {1, "SHORT", "mm", 0, -1, "6"},
        {2, "SHORT", "mm", 20.95L, -1, "6"},
        {3, "INDUCTOR", "nH", 26.3L, -1, "6"},
        {4, "INDUCTOR", "nH", 235.6L, 3e8L, "6"},
        {5, "INDUCTOR", "nH", 2110.3L, 3e7L, "6"},
        {6, "OPEN", "mm", 0.6L, -1, "6"},
        {7, "OPEN", "mm", 19.25L, -1, "6"},
        {8, "CAPACITOR", "pF", 11.6L, 1.5e9L, "6"},
        {9, "CAPACITOR", "pF", 100, 3e8L, "6"},
        {10, "CAPACITOR", "pF", 880, 3e7L, "6"},
        {11, "SHORT", "mm", 0, -1, "46"},
        {12, "OPEN", "mm", 0.6L, -1, "46"},
        {13, "NoType", "", 0, -1, "6"},
        {14, "NoType", "", 0, -1, "6"},
    };
    // The recalibration kit has a load, a short and an open, followed by an empty slot 3, so its
    // Count is 2.
    const Row recal[] = {
        {0, "FIXED LOAD", "", 0, -1, "46"},
        {1, "SHORT", "mm", 0, -1, "46"},
        {2, "OPEN", "mm", 0.6L, -1, "46"},
        {3, "NoType", "", 0, -1, "6"},
    };
    // Both kinds share the settings checked here: an NM coaxial connector, no cutoff, a 50 ohm
    // reference, no offset, zero fringing coefficients and no gap in the numbering of the
    // standards.
    for (const bool isMaster : {true, false}) {
        const TRflEta kit(isMaster);
        EXPECT_EQ(kit.Count, isMaster ? 12 : 2);
        EXPECT_TRUE(kit.HasLoad);
        EXPECT_EQ(kit.Conn, "NM");
        EXPECT_TRUE(kit.IsCoax);
        EXPECT_EQ(kit.Cutoff, 0);
        EXPECT_EQ(kit.Zref, 50);
        EXPECT_EQ(kit.Ofst, 0);
        for (const long double c : kit.Copen)
            EXPECT_EQ(c, 0);
        EXPECT_FALSE(kit.HasGap());
        // The span lets a single loop walk whichever expected table belongs to the kind under
        // test.
        for (const Row& r : isMaster ? std::span<const Row>(master) : std::span<const Row>(recal)) {
            const TEtaStd& s = kit.Std[static_cast<std::size_t>(r.index)];
            EXPECT_EQ(s.Typ, r.typ) << r.index;
            EXPECT_EQ(s.Dime, r.dime) << r.index;
            EXPECT_EQ(s.Value, r.value) << r.index;
            EXPECT_EQ(s.Zchar, 50) << r.index;
            EXPECT_EQ(s.LoFre, 0) << r.index;
            EXPECT_EQ(s.HiFre, r.hiFre) << r.index;
            EXPECT_EQ(s.Attr, r.attr) << r.index;
        }
    }
}

// --- Connector and reference impedance ---------------------------------------------

TEST(RflEtaConnector, NumberDenotesWaveguideAndForcesNormalisedImpedance) {
    // A Conn value that reads wholly as a number, of either sign, makes the kit a waveguide:
    // Cutoff takes that number and Zref becomes 1. Text with a unit, zero and the empty string all
    // leave it coaxial.
    struct Case {
        const char* conn;
        bool coax;
        long double cutoff;
        long double zref;
    } cases[] = {
        {"NM", true, 0, 50},
        {"22.86", false, 22.86L, 1.0L},
        {"-6.557e9", false, -6.557e9L, 1},
        {"22.86mm", true, 0, 50},
        {"0", true, 0, 50},
        {"", true, 0, 50},
    };
    for (const auto& c : cases) {
        TRflEta kit(false);
        // A fresh kit for each case, so a waveguide setting cannot carry over into the next case.
        kit.ProcessKey("Conn", c.conn);
        EXPECT_EQ(kit.IsCoax, c.coax) << c.conn;
        // A relative tolerance is used, because parsing decimal text need not give exactly the
        // same bits as the literal.
        EXPECT_TRUE(NearRel(kit.Cutoff, c.cutoff, 1e-15L)) << c.conn;
        EXPECT_TRUE(NearRel(kit.Zref, c.zref, 1e-15L)) << c.conn;
    }
    // A later reference impedance on a waveguide is normalised again.
    TRflEta wg(false);
    wg.ProcessKey("Conn", "22.86");
    // The order matters: Zref set after a waveguide Conn is still forced to 1.
    wg.ProcessKey("Zref", "50");
    EXPECT_EQ(wg.Zref, 1.0L);
}

TEST(RflEtaKeys, ValuesOutsideTheirRangeTakeTheDefault) {
    TRflEta kit(false);
    // 0.5 ohm is rejected, so Zref is the default 50. The next line shows that 75 is accepted.
    kit.ProcessKey("Zref", "0.5");
    EXPECT_EQ(kit.Zref, 50);
    kit.ProcessKey("Zref", "75");
    EXPECT_EQ(kit.Zref, 75);
    // 5 is outside the range LoFre accepts, so it falls back to 0. Likewise HiFre -2 falls back to
    // -1, and non-numeric text for Zchar falls back to 50.
    kit.ProcessKey("LoFre1", "5");
    EXPECT_EQ(kit.Std[1].LoFre, 0);
    kit.ProcessKey("HiFre1", "-2");
    EXPECT_EQ(kit.Std[1].HiFre, -1);
    kit.ProcessKey("Zchar2", "abc");
    EXPECT_EQ(kit.Std[2].Zchar, 50);
    // A comma is read as the decimal point.
    kit.ProcessKey("Value2", "1,5");
    EXPECT_EQ(kit.Std[2].Value, 1.5L);
}

TEST(RflEtaKeys, KeysAreReadInAnyLetterCaseAndBadIndexesIgnored) {
    TRflEta kit(false);
    // Clearing first means Count and HasLoad reflect only the keys given below.
    kit.ClearStandards();
    kit.ProcessKey("typ1", "SHORT");
    kit.ProcessKey("DESCR1", "a short");
    kit.ProcessKey("VaLuE1", "2.5");
    kit.ProcessKey("copen3", "7");
    // Copen has slots 0 to 3 only, so Copen4 is dropped, while Copen3 is stored.
    kit.ProcessKey("Copen4", "9");   // no such coefficient
    // Std has slots 0 to 14, so index 15 is dropped. Typx has no number and is dropped too.
    kit.ProcessKey("Typ15", "OPEN"); // beyond the table
    kit.ProcessKey("Typx", "OPEN");
    EXPECT_EQ(kit.Std[1].Typ, "SHORT");
    EXPECT_EQ(kit.Std[1].Descr, "a short");
    EXPECT_EQ(kit.Std[1].Value, 2.5L);
    EXPECT_EQ(kit.Copen[3], 7);
    // Count 1 shows that the dropped keys were not counted. HasLoad stays false because slot 0 was
    // never typed.
    EXPECT_EQ(kit.Count, 1);
    EXPECT_FALSE(kit.HasLoad);
}

TEST(RflEtaKeys, CountIsTheHighestTypeIndexAndNeverPassesTheTable) {
    TRflEta kit(false);
    kit.ClearStandards();
    // Repeated indexes do not raise Count; it follows the highest index that has been typed.
    for (const char* k : {"Typ1", "Typ1", "Typ2", "Typ2", "Typ3"})
        kit.ProcessKey(k, "SHORT");
    EXPECT_EQ(kit.Count, 3);
    EXPECT_FALSE(kit.HasGap());
    for (int i = 4; i <= 14; ++i)
        kit.ProcessKey("Typ" + std::to_string(i), "OPEN");
    // Setting slot 14 again keeps Count at 14, its ceiling.
    kit.ProcessKey("Typ14", "OPEN");
    EXPECT_EQ(kit.Count, 14);
    // Slot 0 is the load. It sets HasLoad but does not count as a standard.
    kit.ProcessKey("Typ0", "FIXED LOAD");
    EXPECT_TRUE(kit.HasLoad);
    EXPECT_EQ(kit.Count, 14);
}

// --- Kit files ---------------------------------------------------------------------

TEST(RflEtaFile, LoadResults) {
    TempHome home;
    // A load and three standards: enough for a recalibration kit, but EtaLoadTooFew when a master
    // kit is expected.
    const std::string four = "Typ0=FIXED LOAD\r\nTyp1=SHORT\r\nTyp2=OPEN\r\nTyp3=SHORT\r\n";
    // Each case has the file's name and contents, the kind of kit expected, and the result and
    // Count the load should leave.
    struct Case {
        const char* name;
        std::string text;
        bool master;
        int32_t result;
        int count;
    } cases[] = {
        {"recal", KitFile("[Calibration standards]", "Typ1=SHORT\r\n"), false, EtaLoadOk, 1},
        {"three standards as master", KitFile("[Master cal standards]", four), true, EtaLoadTooFew,
         3},
        {"master as recal", KitFile("[Master cal standards]", four), false, EtaLoadIsMaster, 2},
        {"recal as master", KitFile("[Calibration standards]", four), true, EtaLoadIsRecal, 12},
        {"no section", "Typ1=SHORT\r\n", false, EtaLoadNotKit, 2},
        {"other section", KitFile("[Cable setup]", "Typ1=SHORT\r\n"), false, EtaLoadNotKit, 2},
        {"gap in the numbers", KitFile("[Calibration standards]", "Typ1=SHORT\r\nTyp3=OPEN\r\n"),
         false, EtaLoadNotKit, 3},
        {"matching section after the other kind",
         "[Master cal standards]\r\nTyp1=OPEN\r\n[Calibration standards]\r\nTyp1=SHORT\r\n"
         "Typ2=OPEN\r\n",
         false, EtaLoadOk, 2},
    };
    // The kit is built as the same kind it is asked to load. A rejected file of the wrong kind, or
    // one with no matching section, leaves the built-in Count (2 or 12). A file that is too short
    // or has a gap leaves the Count that was read.
    for (const auto& c : cases) {
        TRflEta kit(c.master);
        const std::string path = home.WriteFile(std::string(c.name) + ".eta", c.text);
        EXPECT_EQ(kit.LoadFile(path, c.master), c.result) << c.name;
        EXPECT_EQ(kit.Count, c.count) << c.name;
        // FileName takes the path even when the load is refused.
        EXPECT_EQ(kit.FileName, path) << c.name;
    }
    TRflEta kit(false);
    // A path that does not exist gives EtaLoadCannotOpen.
    EXPECT_EQ(kit.LoadFile(home.Path() + "/missing.eta", false), EtaLoadCannotOpen);
}

TEST(RflEtaFile, MasterFileReadAsRecalibrationKitLeavesTheKit) {
    TempHome home;
    TRflEta master(true);
    const std::string path = home.Path() + "/kit.met";
    // A file saved from the built-in master kit, whose slot 2 is a SHORT.
    ASSERT_TRUE(master.SaveFile(path, true));
    TRflEta kit(false);
    // An untouched recalibration kit, used as the reference for the fields that must not change.
    TRflEta before(false);
    EXPECT_EQ(kit.LoadFile(path, false), EtaLoadIsMaster);
    EXPECT_EQ(kit.FileName, path);
    EXPECT_EQ(kit.Count, before.Count);
    EXPECT_EQ(kit.Info, before.Info.str());
    // Slot 2 is still the built-in OPEN, so none of the master standards were copied in.
    EXPECT_EQ(kit.Std[2].Typ, "OPEN");
}

TEST(RflEtaFile, SavedKitReadsBackWithEveryField) {
    TempHome home;
    TRflEta kit(true);
    // Values that differ from the defaults, so the round trip proves they are written and read
    // back.
    kit.ProcessKey("Ofst", "1.25");
    kit.ProcessKey("Copen0", "0.05");
    kit.ProcessKey("Copen2", "-3.5");
    kit.ProcessKey("LoFre4", "1e6");
    const std::string path = home.Path() + "/a.met";
    ASSERT_TRUE(kit.SaveFile(path, true));

    const std::string text = ReadWholeFile(path);
    // rfind with position 0 only matches at the start, so this checks that the file begins with
    // the section header followed by Info.
    EXPECT_EQ(text.rfind("[Master cal standards]\r\nInfo=", 0), 0u);
    // A blank line comes before each standard's block, which starts with Typ and then Descr.
    EXPECT_NE(text.find("\r\n\r\nTyp4=INDUCTOR\r\nDescr4="), std::string::npos);
    // Frequencies are written in exponent form, as in 3E+8.
    EXPECT_NE(text.find("HiFre4=3E+8\r\n"), std::string::npos);

    TRflEta back(true);
    ASSERT_EQ(back.LoadFile(path, true), EtaLoadOk);
    EXPECT_EQ(back.Info, kit.Info.str());
    EXPECT_EQ(back.Conn, "NM");
    EXPECT_EQ(back.Ofst, 1.25L);
    EXPECT_TRUE(NearRel(back.Copen[0], 0.05L, 1e-15L));
    EXPECT_EQ(back.Copen[2], -3.5L);
    EXPECT_EQ(back.Count, kit.Count);
    EXPECT_TRUE(back.HasLoad);
    // The loop runs to Count inclusive, so slot 0, the load, is compared as well.
    for (int i = 0; i <= kit.Count; ++i) {
        const TEtaStd& a = kit.Std[static_cast<std::size_t>(i)];
        const TEtaStd& b = back.Std[static_cast<std::size_t>(i)];
        EXPECT_EQ(b.Typ, a.Typ.str()) << i;
        EXPECT_EQ(b.Descr, a.Descr.str()) << i;
        EXPECT_TRUE(NearRel(b.Value, a.Value, 1e-15L)) << i;
        EXPECT_EQ(b.Dime, a.Dime.str()) << i;
        EXPECT_EQ(b.Attr, a.Attr.str()) << i;
        EXPECT_TRUE(NearRel(b.LoFre, a.LoFre, 1e-15L)) << i;
        EXPECT_TRUE(NearRel(b.HiFre, a.HiFre, 1e-15L)) << i;
    }
}

TEST(RflEtaFile, SetupSectionCarriesThePath) {
    TRflEta kit(false);
    kit.FileName = "/data/kits/n.eta";
    std::ostringstream out;
    // The setup form of the section puts CfgPath right after the header and before Info. Reading
    // CfgPath back sets FileName, as the second kit below shows.
    kit.WriteWithPath(out);
    EXPECT_EQ(out.str().rfind("[Calibration standards]\r\nCfgPath=/data/kits/n.eta\r\nInfo=", 0),
              0u);
    TRflEta other(false);
    other.ProcessKey("CfgPath", "/x/y.eta");
    EXPECT_EQ(other.FileName, "/x/y.eta");
}

TEST(RflEtaFile, DialogsChooseTheFileAndReportWriteFailures) {
    TempHome home;
    PromptScript script;
    TRflEta kit(false);
    const std::string good = home.Path() + "/k.eta";
    const std::string bad = home.Path() + "/no/such/folder/k.eta";
    // Queued answers, used in order: cancel, the good path, a path in a missing folder, OK on the
    // error box, cancel, the good path.
    script.CancelFile().File(good).File(bad).Button(mrOk).CancelFile().File(good);
    // A cancelled save returns true and writes no file.
    EXPECT_TRUE(kit.SaveWithDialog(false)); // cancelled
    EXPECT_TRUE(ReadWholeFile(good).empty());
    EXPECT_TRUE(kit.SaveWithDialog(false));
    EXPECT_EQ(kit.FileName, good);
    EXPECT_FALSE(ReadWholeFile(good).empty());
    // Writing into a missing folder returns false and shows exactly one message box.
    EXPECT_FALSE(kit.SaveWithDialog(false));
    const auto boxes = script.Of(PromptScript::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File rewrite error");

    TRflEta other(false);
    // Count is set by hand so the test can tell whether a load took place.
    other.Count = 1;
    // A cancelled load reports EtaLoadOk and leaves the kit as it was.
    EXPECT_EQ(other.LoadWithDialog(false), EtaLoadOk); // cancelled: unchanged
    EXPECT_EQ(other.Count, 1);
    EXPECT_EQ(other.LoadWithDialog(false), EtaLoadOk);
    // The file saved earlier came from a recalibration kit, so loading it gives a Count of 2.
    EXPECT_EQ(other.Count, 2);
    EXPECT_TRUE(script.AllAnswered());

    const auto files = script.Of(PromptScript::Kind::File);
    // Five file prompts in all: three saves and two loads, so index 3 is the first load.
    ASSERT_EQ(files.size(), 5u);
    EXPECT_EQ(files[0].file.Title, "Save Recalibration Standards");
    EXPECT_TRUE(files[0].file.Save);
    EXPECT_TRUE(files[0].file.OverwritePrompt);
    EXPECT_EQ(files[0].file.DefaultExt, "eta");
    EXPECT_EQ(files[0].file.FileName, "Rfl.eta");
    EXPECT_EQ(files[3].file.Title, "Load Recalibration Standards");
    EXPECT_EQ(files[3].file.Filter, "Standards file (*.eta)|*.eta|Any file (*.*)|*.*");
    EXPECT_TRUE(files[3].file.FileMustExist);
}

// --- Phases of the standards ---------------------------------------------------------

TEST(RflEtaPhase, TextbookModels) {
    TRflEta kit(false);
    kit.ClearStandards();
    // Sets a standard's type and its Value, given in the kit's units (mm, pF or nH), through
    // ProcessKey.
    auto add = [&kit](int j, const char* typ, const char* value) {
        kit.ProcessKey("Typ" + std::to_string(j), typ);
        kit.ProcessKey("Value" + std::to_string(j), value);
    };
    add(1, "SHORT", "0");
    add(2, "OPEN", "0");
    add(3, "SHORT", "20.95");
    add(4, "OPEN", "19.25");
    add(5, "CAPACITOR", "11.6");
    add(6, "INDUCTOR", "26.3");
    add(7, "FIXED LOAD", "0");

    // At 1 GHz the wavelength is about 0.2998 m. For example, the 20.95 mm short loses 4 pi *
    // 0.02095 / 0.2998 ≈ 0.878 rad from pi, giving about 2.263 rad.
    const long double f = 1e9L;
    const long double lambda = C0 / f;
    const long double w = 2 * Pi * f;
    // The expected models are as follows. A short is pi minus the round trip along its offset. An
    // open is the round trip alone. A capacitor is -2 atan(w C Z0). An inductor is pi - 2 atan(w L
    // / Z0). A load is 0.
    struct Case {
        int j;
        long double expected;
    } cases[] = {
        {1, Pi}, // the edge of the range
        {2, 0},
        {3, Wrap(Pi - 4 * Pi * 20.95e-3L / lambda)},
        {4, Wrap(-4 * Pi * 19.25e-3L / lambda)},
        {5, -2 * std::atan(w * 11.6e-12L * 50)},
        {6, Pi - 2 * std::atan(w * 26.3e-9L / 50)},
        {7, 0},
    };
    for (const auto& c : cases) {
        bool valid = false;
        const long double phi = kit.StandardPhase(c.j, f, valid);
        EXPECT_TRUE(valid) << c.j;
        EXPECT_TRUE(AngleNear(phi, c.expected, 1e-15L)) << c.j;
        // Every phase must lie within -pi..pi. A short of zero length can give either end of the
        // range, which is why AngleNear is used.
        EXPECT_LE(std::fabs(phi), Pi) << c.j;
    }

    // Fringing capacitance of a coaxial open, and the offset in front of all.
    kit.ProcessKey("Copen0", "0.08");
    kit.ProcessKey("Copen1", "2");
    kit.ProcessKey("Zchar4", "60");
    kit.ProcessKey("Ofst", "3");
    const long double C = 0.08e-12L + 2e-18L * f;
    const long double offset = -4 * Pi * 3e-3L / lambda;
    EXPECT_TRUE(AngleNear(kit.StandardPhase(4, f),
                          (-4 * Pi * 19.25e-3L / lambda - 2 * std::atan(w * 60 * C) + offset),
                          1e-15L));
    // Standard 2 has no Zchar of its own, so its fringing term uses 50 ohm.
    EXPECT_TRUE(AngleNear(kit.StandardPhase(2, f), (-2 * std::atan(w * 50 * C) + offset), 1e-15L));
    // The capacitor standard receives the offset but no fringing term.
    EXPECT_TRUE(
        AngleNear(kit.StandardPhase(5, f), (-2 * std::atan(w * 11.6e-12L * 50) + offset), 1e-15L));
}

TEST(RflEtaPhase, WaveguideUsesTheGuideWavelength) {
    TRflEta kit(false);
    kit.ClearStandards();
    kit.ProcessKey("Conn", "22.86");
    kit.ProcessKey("Typ1", "SHORT");
    kit.ProcessKey("Value1", "10");
    kit.ProcessKey("Typ2", "OPEN");
    kit.ProcessKey("Value2", "5");
    kit.ProcessKey("Copen0", "1000"); // no fringing term on a waveguide
    const long double f = 10e9L;
    // For a 22.86 mm guide, the cutoff is c / (2 a) ≈ 6.557 GHz. At 10 GHz the guide wavelength c
    // / sqrt(f² - fc²) is about 39.7 mm, longer than the free-space 30 mm.
    const long double fc = C0 / (2 * 22.86e-3L);
    const long double lg = C0 / std::sqrt(f * f - fc * fc);
    // The short's 10 mm offset is reckoned in guide wavelengths. The large Copen0 set above leaves
    // the phase unchanged.
    EXPECT_TRUE(NearAbs(kit.StandardPhase(1, f), Wrap(Pi - 4 * Pi * 10e-3L / lg), 1e-14L));
    EXPECT_TRUE(AngleNear(kit.StandardPhase(2, f), (-4 * Pi * 5e-3L / lg), 1e-14L));
}

TEST(RflEtaPhase, NoPhaseBelowCutoffOrWithoutReactance) {
    // The built-in recalibration kit made into a waveguide: slot 1 is a short and slot 2 an open.
    TRflEta wg(false);
    wg.ProcessKey("Conn", "22.86");
    TRflEta coax(false);
    coax.ClearStandards();
    coax.ProcessKey("Typ1", "CAPACITOR");
    coax.ProcessKey("Value1", "0");
    coax.ProcessKey("Typ2", "CAPACITOR");
    coax.ProcessKey("Value2", "10");
    struct Case {
        const TRflEta* kit;
        int j;
        long double f;
    } cases[] = {
        {&wg, 1, 6e9L},   // below the cutoff of 6.557 GHz
        {&wg, 2, 0},      //
        {&coax, 2, 0},    // capacitor at zero frequency
        {&coax, 1, 1e9L}, // capacitor of no capacitance
    };
    for (const auto& c : cases) {
        // valid starts out true, so a false result shows the call cleared it. The returned phase
        // is then 0.
        bool valid = true;
        const long double phi = c.kit->StandardPhase(c.j, c.f, valid);
        EXPECT_FALSE(valid) << c.j << " at " << static_cast<double>(c.f);
        EXPECT_EQ(phi, 0);
    }
}

// --- Captions ------------------------------------------------------------------------

TEST(RflEtaCaption, CaptionsAndConnectRequest) {
    TRflEta kit(false);
    kit.ProcessKey("Descr2", "Open, offset 0.6 mm");
    std::string s;
    // With the flag true, the caption is type, description, " :  " value and unit, then ".
    // Position #" and the position.
    kit.StandardCaption(2, 3, s, true);
    EXPECT_EQ(s, "OPEN   Open, offset 0.6 mm :  0.6 mm.   Position #3");
    kit.ProcessKey("Typ0", "SLID LOAD");
    kit.ProcessKey("Descr0", "Sliding load");
    kit.StandardCaption(0, 1, s, false);
    // For the sliding load, with the flag false, only the type and the description appear.
    EXPECT_EQ(s, "SLID LOAD   Sliding load");

    PromptScript script;
    script.Button(mrOk);
    // The connect prompt is "CONNECT:" on a line of its own, followed by the caption. The true
    // flag adds a "Set to position #" line, and the box offers only OK.
    kit.AskConnect(0, 2, true);
    kit.AskConnect(2, 1, false);
    const auto boxes = script.Of(PromptScript::Kind::Message);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "CONNECT:\r\nSLID LOAD   Sliding load\r\nSet to position #2");
    EXPECT_EQ(boxes[0].buttons, static_cast<unsigned>(mbOK));
    EXPECT_EQ(boxes[1].text, "CONNECT:\r\nOPEN   Open, offset 0.6 mm :  0.6 mm");
}
