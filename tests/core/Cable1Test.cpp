/*
 * Tests the cable record handler. WriteSetup prints the TCableData fields as a [Cable setup]
 * section of Key=value lines, ReadConfig parses such a file back through ProcessKey, and
 * ProcessKey checks each value against its range or text length. The round trip shows that
 * printing keeps enough digits to restore each real within a relative 1e-14. The last test ties
 * the global CableObj to CreateGlobals and FreeGlobals.
 */
#include "core/Cable1.h"

#include "core/Globals.h"
#include "support/Near.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(Cable1Setup, DefaultSectionText) {
    TCable c;
    std::ostringstream os;
    c.WriteSetup(os);
    // Lines end in CRLF and the section ends with an empty line; reals print in exponent form
    // without trailing zeros, and zero prints as a bare 0.
    EXPECT_EQ(os.str(), "[Cable setup]\r\n"
                        "Manuf=No name\r\n"
                        "Size=No size\r\n"
                        "Model=Airline\r\n"
                        "Info=Theoretical lossless airline 3mm/7mm\r\n"
                        "CharImped=5E+1\r\n"
                        "VelFactor=1E+0\r\n"
                        "CapacPerM=6.557E+1\r\n"
                        "DcLossSI=0\r\n"
                        "CondLossSI=0\r\n"
                        "DielLossSI=0\r\n"
                        "Cor=FALSE\r\n"
                        "CorPhase=FALSE\r\n"
                        "CorLength=1E+1\r\n"
                        "TestLength=1E+1\r\n"
                        "TestFreq=1E+9\r\n"
                        "Freq1=1E+6\r\n"
                        "Freq2=2E+9\r\n"
                        "Atten1=0\r\n"
                        "Atten2=0\r\n"
                        "XmlPathName=Cables\\Andrew.xml\r\n"
                        "\r\n");
    EXPECT_EQ(c.Name.str(), "Cbl");
    EXPECT_EQ(c.FileName, "CBL.CFG");
    // SubDir has a default but no key in the printed section.
    EXPECT_EQ(c.Data.SubDir, "Cables\\");
}

TEST(Cable1Setup, RoundTripKeepsFifteenDigits) {
    TCable c;
    TCableData& d = c.Data;
    // Texts holding an ampersand and a double quote check that values are written and read back
    // verbatim.
    d.Manuf = "Maker & Sons";
    d.Size = "1/2\"";
    d.Model = "LDF4-50A";
    d.Info = "Foam dielectric, 1/2 inch";
    d.Z = 50.1234567890123L;
    d.C = 75.9876543210987L;
    d.V = 0.881234567890123L;
    d.K0 = 1.23456789012345e-3L;
    d.Kc = 2.34567890123456e-5L;
    d.Kd = 3.45678901234567e-11L;
    d.Cor = true;
    d.CorPhase = true;
    d.CorL = 12.3456789012345L;
    d.TestL = 100;
    d.TestF = 2.4e9L;
    d.F1 = 1.5e6L;
    d.F2 = 3e9L;
    d.A1 = 0.0123456789012345L;
    d.A2 = 9.87654321098765L;
    d.XmlPathName = "D:\\catalogues\\Other.xml";
    std::ostringstream os;
    c.WriteSetup(os);

    TempHome home;
    TCable b;
    // A fresh object reads the printed section back from the full path, since PlacePath uses the
    // name as given.
    b.ReadConfig(home.WriteFile("c.stp", os.str()), PlacePath);
    const TCableData& e = b.Data;
    EXPECT_EQ(e.Manuf.str(), "Maker & Sons");
    EXPECT_EQ(e.Size.str(), d.Size.str());
    EXPECT_EQ(e.Model.str(), d.Model.str());
    EXPECT_EQ(e.Info, d.Info);
    EXPECT_EQ(e.XmlPathName, d.XmlPathName);
    // SubDir comes back as the default because the section never held it.
    EXPECT_EQ(e.SubDir, "Cables\\");
    EXPECT_TRUE(e.Cor);
    EXPECT_TRUE(e.CorPhase);
    const std::pair<Extended, Extended> reals[] = {
        {e.Z, d.Z},   {e.C, d.C},       {e.V, d.V},         {e.K0, d.K0},       {e.Kc, d.Kc},
        {e.Kd, d.Kd}, {e.CorL, d.CorL}, {e.TestL, d.TestL}, {e.TestF, d.TestF}, {e.F1, d.F1},
        {e.F2, d.F2}, {e.A1, d.A1},     {e.A2, d.A2},
    };
    // Each real must match within a relative 1e-14, which needs about fifteen significant digits
    // in the printed text.
    for (const auto& [got, want] : reals)
        EXPECT_TRUE(NearRel(got, want, 1e-14L));
}

TEST(Cable1Setup, KeyHandler) {
    struct Case {
        const char* key;
        const char* value;
        Extended TCableData::*field;
        Extended want;
    };
    // VelFactor accepts 0,66 with a comma as the decimal point but rejects both 1.2 and 0.05;
    // Atten2 reads the number before the trailing dB; Freq2 takes 1e9, while TestFreq refuses 2e12
    // and Freq1 refuses -1.
    const Case cases[] = {
        {"VelFactor", "1.2", &TCableData::V, 1},
        {"VelFactor", "0,66", &TCableData::V, 0.66L},
        {"VelFactor", "0.05", &TCableData::V, 1},
        {"Atten1", "-3", &TCableData::A1, 0},
        {"Atten2", "4.5 dB", &TCableData::A2, 4.5L},
        {"CharImped", "0", &TCableData::Z, 50},
        {"CharImped", "75", &TCableData::Z, 75},
        {"CapacPerM", "none", &TCableData::C, 65.57L},
        // A bad value gives the default record's value, not the current one.
        {"CorLength", "x", &TCableData::CorL, 10},
        {"TestFreq", "2e12", &TCableData::TestF, 1e9L},
        {"Freq1", "-1", &TCableData::F1, 1e6L},
        {"Freq2", "1e9", &TCableData::F2, 1e9L},
        {"DcLossSI", "0.25", &TCableData::K0, 0.25L},
    };
    for (const auto& c : cases) {
        TCable cab;
        // The preset 3.25 is a value that no case expects, so every expected result proves that
        // the handler wrote the field.
        cab.Data.*c.field = 3.25L;
        cab.ProcessKey(c.key, c.value);
        // The 1e-18 tolerance is relative, so accepted values must match almost exactly.
        EXPECT_TRUE(NearRel(cab.Data.*c.field, c.want, 1e-18L)) << c.key << "=" << c.value;
    }
}

TEST(Cable1Setup, TextsAreCutToTheirFields) {
    TCable c;
    // Manuf and Model are cut to 30 characters and Size to 10, while Info keeps all 300; SubDir
    // and the lower-case velfactor are not handled keys, so both fields keep their defaults.
    c.ProcessKey("Manuf", std::string(40, 'm'));
    c.ProcessKey("Model", std::string(31, 'o'));
    c.ProcessKey("Size", "12345678901");
    c.ProcessKey("Info", std::string(300, 'i'));
    c.ProcessKey("SubDir", "Other\\");
    c.ProcessKey("velfactor", "0.5");
    EXPECT_EQ(c.Data.Manuf.str(), std::string(30, 'm'));
    EXPECT_EQ(c.Data.Model.str(), std::string(30, 'o'));
    EXPECT_EQ(c.Data.Size.str(), "1234567890");
    EXPECT_EQ(c.Data.Info.size(), 300u);
    EXPECT_EQ(c.Data.SubDir, "Cables\\");
    EXPECT_EQ(c.Data.V, 1.0L);
    // Cor takes "yes" as true, but CorPhase stays false with "on".
    c.ProcessKey("Cor", "yes");
    c.ProcessKey("CorPhase", "on");
    EXPECT_TRUE(c.Data.Cor);
    EXPECT_FALSE(c.Data.CorPhase);
}

TEST(Cable1Global, CreatedWithTheOtherGlobals) {
    // CreateGlobals builds CableObj with its default record, and FreeGlobals sets the pointer back
    // to null.
    CreateGlobals();
    ASSERT_NE(CableObj, nullptr);
    EXPECT_EQ(CableObj->Data.XmlPathName, "Cables\\Andrew.xml");
    FreeGlobals();
    EXPECT_EQ(CableObj, nullptr);
}

} // namespace
