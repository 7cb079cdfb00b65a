/*
 * Checks TDispl's non-drawing behaviour. This covers Y unit variants and their conversions,
 * constructor tables, switching between default and user scales, and CheckTypes against the
 * Permitted bit mask. It also covers ProcessKey parsing with its fallbacks, the
 * WriteSetup-to-ProcessKey round trip, limit propagation between related types, Smith zoom arc
 * geometry and whole-object copying. ReadSection and Written join the writer to the reader through
 * FeedSection. Each test builds its own TDispl, but LimLineColor and LimLineStyle are globals, so
 * the key tests reset them around every case.
 */
#include "ui/Displ.h"

#include "core/NewStr.h"
#include "support/Near.h"
#include "support/SectionFeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Feeds a written section back the way the configuration reader does.
void ReadSection(TDispl& d, const std::string& text) {
    // FeedSection splits the text into key and value pairs and passes each to ProcessKey in order.
    FeedSection(text, [&](const std::string& key, const std::string& v) { d.ProcessKey(key, v); });
}

std::string Written(const TDispl& d) {
    std::ostringstream os;
    // WriteSetup's whole output is captured as one string, so writes can be compared byte for
    // byte.
    d.WriteSetup(os);
    return os.str();
}

// One Y unit variant: the display type, its Nunit index, the expected unit text, and a base-unit
// value with how the variant shows it.
struct UnitCase {
    int type;
    int nunit;
    const char* text;
    // A value in the base unit and what the variant shows for it.
    long double base;
    long double shown;
};

// For decibel types the conversion is an offset that is added; for other types it is a factor that
// multiplies. For example, dBW shows 10 dBm as -20, so the offset is -30, and kW shows 1500 W as
// 1.5, a factor of 1e-3.
TEST(DisplUnits, VariantsConvertLikeTheTextbookUnits) {
    const UnitCase cases[] = {
        {DtPower, 0, "uW", 2.5e-6L, 2.5L}, // 2.5 uW
        {DtPower, 1, "mW", 0.001L, 1},     // 1 mW
        {DtPower, 2, "W", 3, 3},           {DtPower, 3, "kW", 1500, 1.5L},
        {DtVolts, 0, "uV", 1e-6L, 1},      {DtVolts, 1, "mV", 0.25L, 250},
        {DtVolts, 3, "kV", 2000, 2},       {DtLogPower, 0, "dBm", 10, 10}, // 10 dBm
        {DtLogPower, 1, "dBW", 10, -20},  // 10 dBm = 10 mW = -20 dBW
        {DtLogPower, 2, "dBkW", 60, 0},   // 60 dBm = 1 kW
        {DtLogVolts, 0, "dBuV", 0, 120},  // 1 V = 120 dBuV
        {DtLogVolts, 1, "dBmV", -20, 40}, // 0.1 V = 100 mV = 40 dBmV
        {DtLogVolts, 2, "dBV", -6, -6},    {DtLogMag, 0, "dB", -3, -3},
        {DtPhase, 0, "Deg", 45, 45},       {DtDelay, 0, "ns", 1.5L, 1.5L},
        {DtTrueTdr, 0, "mU", 20, 20},      {DtAbsTdr, 0, "mU", 20, 20},
        {DtMag, 0, "", 0.5L, 0.5L},
    };
    TDispl d;
    for (const UnitCase& c : cases) {
        d.Typ = static_cast<uint8_t>(c.type);
        d.Types[c.type].Y.Nunit = static_cast<uint8_t>(c.nunit);
        std::string text;
        Extended conv = 0;
        d.GetUnitY(text, conv);
        EXPECT_EQ(text, c.text) << c.type << "/" << c.nunit;
        // The check mirrors the two conversion kinds above.
        const Extended shown = TypeUnits[c.type].IsDecibel() ? c.base + conv : c.base * conv;
        EXPECT_TRUE(NearRel(shown, c.shown, 1e-15L)) << c.type << "/" << c.nunit;
    }
    // Variants offered: LogVolts keeps its kV row out of use.
    EXPECT_EQ(TypeUnits[DtLogVolts].Pocet, 3);
    EXPECT_EQ(TypeUnits[DtPower].Pocet, 4);
    EXPECT_EQ(XUnits[XkTime].Text(0), "ns");
    EXPECT_EQ(XUnits[XkLine].Text(0), "m");
}

// CommonLogs is indexed by an integer n and holds log10 n: log10 2 = 0.30103... and log10 10 = 1.
TEST(DisplDefaults, ConstructorTables) {
    TDispl d;
    EXPECT_EQ(d.Typ, DtLogMag);
    EXPECT_EQ(d.SetupHdr.str(), "[Display setup]");
    EXPECT_EQ(d.Types[DtTrueTdr].TypX, XkLine);
    EXPECT_EQ(d.Types[DtLogMag].TypX, XkFreq);
    EXPECT_EQ(d.Types[DtVswrTdr].Y.MinUser, 1);
    EXPECT_EQ(d.Types[DtVswrTdr].Y.MaxBack, 2);
    EXPECT_TRUE(NearAbs(d.Types[DtVswrTdr].LimVal, 1.05L, 1e-18L));
    EXPECT_EQ(d.XAxes[XkAir].MinUser, -1);
    EXPECT_EQ(d.XAxes[XkAir].Label.str(), "Air dist");
    EXPECT_TRUE(d.Types[DtTemp].Y.UseDflt);
    EXPECT_TRUE(d.Types[DtTemp].Y.FineLogDiv);
    EXPECT_TRUE(NearAbs(CommonLogs[2], 0.30102999566398119521L, 1e-18L));
    EXPECT_EQ(CommonLogs[10], 1);
}

// UseUserScale loads the stored user range (-60..0) and clears UseDflt. UseDefaultScale loads
// -120..20, switches the X axis back to linear and sets UseDflt.
TEST(DisplScale, DefaultAndUserScale) {
    TDispl d;
    d.Typ = DtLogMag;
    d.XAxes[XkFreq].Blin = false;
    d.UseUserScale();
    EXPECT_EQ(d.YMin, -60);
    EXPECT_EQ(d.YMax, 0);
    EXPECT_FALSE(d.Types[DtLogMag].Y.UseDflt);
    d.UseDefaultScale();
    EXPECT_EQ(d.YMin, -120);
    EXPECT_EQ(d.YMax, 20);
    EXPECT_TRUE(d.XAxes[XkFreq].Blin);
    EXPECT_TRUE(d.Types[DtLogMag].Y.UseDflt);

    // A Smith chart's default is its first zoom level; the ranges stay.
    d.Typ = DtZSmith;
    d.iZsmith = 4;
    d.YMin = -0.3L;
    d.YMax = 0.7L;
    d.UseDefaultScale();
    EXPECT_EQ(d.iZsmith, 1);
    EXPECT_EQ(d.YMin, -0.3L);
    EXPECT_EQ(d.YMax, 0.7L);

    d.Typ = DtPolar;
    // SetUserScale stores the range as the type's user values and clears UseDflt.
    d.SetUserScale(-0.5L, 0.5L);
    EXPECT_EQ(d.Types[DtPolar].Y.MinUser, -0.5L);
    EXPECT_FALSE(d.Types[DtPolar].Y.UseDflt);
}

// An empty Permitted mask gives error 60 and is replaced by AllDisplTypes, while Typ is left as it
// was.
TEST(DisplCheckTypes, PermittedAndTimeDomainAxes) {
    TDispl d;
    d.Permitted = 0;
    d.Typ = 19;
    d.CheckTypes();
    EXPECT_EQ(d.GetError(), 60);
    EXPECT_EQ(d.Permitted, AllDisplTypes);
    EXPECT_EQ(d.Typ, 19);

    // The main form permits {0..7, 10..18}: Counts falls back to Mag.
    d.Permitted = 0;
    for (int t : {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18})
        d.Permitted |= TypeBit(t);
    // 25 is out of range and is ignored. 19 is taken even though it is not permitted, so
    // ProcessKey checks range only, and CheckTypes moves it on afterwards.
    d.ProcessKey("Typ", "25");
    EXPECT_EQ(d.Typ, 19);
    d.ProcessKey("Typ", "19");
    EXPECT_EQ(d.Typ, 19);
    d.CheckTypes();
    EXPECT_EQ(d.Typ, DtMag);

    // With types 3 and 21 permitted, type 1 is moved to 3.
    d.Permitted = TypeBit(21) | TypeBit(3);
    d.Typ = 1;
    d.CheckTypes();
    EXPECT_EQ(d.Typ, 3);

    // A time-domain type may not use the frequency X axis and is moved to XkLine, while XkAir is
    // accepted.
    d.Typ = DtLogTdr;
    d.Permitted = AllDisplTypes;
    d.Types[DtLogTdr].TypX = XkFreq;
    d.CheckTypes();
    EXPECT_EQ(d.Types[DtLogTdr].TypX, XkLine);
    d.Types[DtLogTdr].TypX = XkAir;
    d.CheckTypes();
    EXPECT_EQ(d.Types[DtLogTdr].TypX, XkAir);
}

// One ProcessKey case: the key and value, a check run on the object afterwards, and a label for
// the failure message.
struct KeyCase {
    const char* key;
    const char* value;
    // Check on the object after the key was applied.
    bool (*check)(const TDispl&);
    const char* what;
};

// Values outside a key's range either keep the previous value (colour, MaxUser above 1e38, LimVal)
// or fall to 0 (LimLineStyle 7, NunitY11 3). A comma is read as a decimal point, and MinUser also
// updates MinBack.
TEST(DisplSetup, KeysFallBackAsTabled) {
    const KeyCase cases[] = {
        {"Typ", "12", [](const TDispl& d) { return d.Typ == 12; }, "type taken"},
        {"Typ", "x", [](const TDispl& d) { return d.Typ == DtLogMag; }, "bad type kept"},
        {"iZsmith", "5", [](const TDispl& d) { return d.iZsmith == 5; }, "zoom 5"},
        {"iOven", "6", [](const TDispl& d) { return d.iOven == 1; }, "zoom 6 kept"},
        {"Blimit", "yes", [](const TDispl& d) { return d.Blimit; }, "limit on"},
        {"LimLineColor", "255", [](const TDispl&) { return LimLineColor == 255u; }, "colour"},
        {"LimLineColor", "16777216", [](const TDispl&) { return LimLineColor == 0xFF00u; },
         "colour out of range"},
        {"LimLineStyle", "4", [](const TDispl&) { return LimLineStyle == 4; }, "style 4"},
        {"LimLineStyle", "7", [](const TDispl&) { return LimLineStyle == 0; }, "style 7"},
        {"CeleX", "F", [](const TDispl& d) { return !d.CeleX; }, "CeleX off"},
        {"TypX15", "0", [](const TDispl& d) { return d.Types[15].TypX == 0; }, "TypX"},
        {"TypX15", "8", [](const TDispl& d) { return d.Types[15].TypX == XkLine; }, "TypX 8"},
        {"TypX22", "0", [](const TDispl& d) { return d.Types[21].TypX == XkFreq; }, "index 22"},
        {"MinUserY3", "-90.5",
         [](const TDispl& d) {
             return d.Types[3].Y.MinUser == -90.5L && d.Types[3].Y.MinBack == -90.5L;
         },
         "user min and its copy"},
        {"MaxUserY3", "2e38", [](const TDispl& d) { return d.Types[3].Y.MaxUser == 10; },
         "above 1e38 kept"},
        {"MaxUserY3", "1,5", [](const TDispl& d) { return d.Types[3].Y.MaxUser == 1.5L; }, "comma"},
        {"UseDfltY3", "FALSE", [](const TDispl& d) { return !d.Types[3].Y.UseDflt; }, "UseDflt"},
        {"NunitY11", "2", [](const TDispl& d) { return d.Types[11].Y.Nunit == 2; }, "dBkW"},
        {"NunitY11", "3", [](const TDispl& d) { return d.Types[11].Y.Nunit == 0; },
         "no fourth LogPower unit"},
        {"LimVal2", "1.5", [](const TDispl& d) { return d.Types[2].LimVal == 1.5L; }, "limit"},
        {"LimVal2", "?",
         [](const TDispl& d) { return std::fabs(d.Types[2].LimVal - 1.2L) < 1e-18L; },
         "bad limit kept"},
        {"MinUserX6", "100", [](const TDispl& d) { return d.XAxes[6].MinBack == 100; }, "X min"},
        {"BlinX6", "0", [](const TDispl& d) { return !d.XAxes[6].Blin; }, "log X"},
        {"FineLogDivX8", "0", [](const TDispl& d) { return d.XAxes[7].FineLogDiv; }, "index 8"},
        {"UseDfltX1", "N", [](const TDispl& d) { return !d.XAxes[1].UseDflt; }, "X UseDflt"},
        {"Bogus", "1", [](const TDispl& d) { return d.Typ == DtLogMag; }, "unknown key"},
    };
    for (const KeyCase& c : cases) {
        TDispl d;
        // The colour and style are globals, so each case starts from the same values whatever the
        // previous case set.
        LimLineColor = 0xFF00;
        LimLineStyle = 2;
        d.ProcessKey(c.key, c.value);
        EXPECT_TRUE(c.check(d)) << c.what << ": " << c.key << "=" << c.value;
    }
    TDispl d;
    // A caption of 100 characters is stored cut to its first 80.
    d.ProcessKey("Caption4", std::string(100, 'c'));
    EXPECT_EQ(d.Types[4].Caption.str(), std::string(80, 'c'));
    LimLineColor = 0xFF00;
    LimLineStyle = 2;
}

// Lines end in CRLF. The header and Typ come first, each type's block opens with a "; name" line,
// and the text ends with a blank line. Reading the text into a fresh object must reproduce it
// exactly.
TEST(DisplSetup, WriteThenReadRestoresTheSavedFields) {
    TDispl a;
    a.Typ = DtVswr;
    a.iYsmith = 3;
    a.Blimit = true;
    a.CeleX = false;
    a.Types[DtVswr].Caption = "Antenna port";
    a.Types[DtVswr].LimVal = 1.35L;
    a.Types[DtLogPower].Y.Nunit = 1;
    a.Types[DtLogPower].Y.MinUser = -47.25L;
    a.Types[DtLogPower].Y.UseDflt = false;
    a.XAxes[XkFreq].Blin = false;
    a.XAxes[XkFreq].MaxUser = 3e9L;
    a.XAxes[XkLine].MinUser = -0.125L;
    const std::string text = Written(a);
    EXPECT_EQ(text.rfind("[Display setup]\r\nTyp=2\r\niZsmith=1\r\niYsmith=3\r\n", 0), 0u);
    // DtVswr is written with index 2 and the frequency axis with index 6.
    EXPECT_NE(text.find("\r\n; VSWR\r\nTypX2=6\r\nCaption2=Antenna port\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n; X: Freq\r\nMinUserX6="), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");

    TDispl b;
    ReadSection(b, text);
    EXPECT_EQ(Written(b), text);
    // MinBack comes back because ProcessKey copies MinUser into it.
    EXPECT_EQ(b.Types[DtLogPower].Y.MinBack, -47.25L);
    EXPECT_EQ(b.XAxes[XkFreq].MaxUser, 3e9L);
    EXPECT_FALSE(b.CeleX);
}

// Types outside Permitted are left out of the written text, and reading that text leaves those
// types in the reader untouched (-33 stays).
TEST(DisplSetup, OnlyPermittedTypesAreWrittenAndOthersKeepTheirValues) {
    TDispl a;
    a.Permitted = TypeBit(DtMag) | TypeBit(DtPhase);
    a.Types[DtMag].LimVal = 0.3L;
    a.Types[DtLogMag].LimVal = -7;
    const std::string text = Written(a);
    EXPECT_NE(text.find("LimVal0="), std::string::npos);
    EXPECT_EQ(text.find("LimVal1="), std::string::npos);
    EXPECT_EQ(text.find("; LogMag"), std::string::npos);

    TDispl b;
    b.Types[DtLogMag].LimVal = -33;
    ReadSection(b, text);
    EXPECT_EQ(b.Types[DtMag].LimVal, 0.3L);
    EXPECT_EQ(b.Types[DtLogMag].LimVal, -33);
}

// A VSWR of 1.5 becomes |G| = 0.5 / 2.5 = 0.2, which is about -13.98 dB on the dB types and 0.2 on
// the Smith chart. The oven chart keeps the VSWR as it is.
TEST(DisplLimits, CommonValueFollowsTheRelatedTypes) {
    TDispl d;
    d.Typ = DtVswr;
    d.Types[DtVswr].LimVal = 1.5L;
    d.LimitToCommon();
    d.LimitToAllTypes();
    EXPECT_EQ(d.Typ, DtVswr);
    const long double g = (1.5L - 1) / (1.5L + 1); // 0.2
    EXPECT_TRUE(NearAbs(d.Types[DtMag].LimVal, 0.2L, 1e-15L));
    EXPECT_TRUE(NearAbs(d.Types[DtLogMag].LimVal, 20 * std::log10(g), 1e-12L));
    EXPECT_TRUE(NearAbs(d.Types[DtLogMag].LimVal, -13.98L, 0.005L));
    EXPECT_TRUE(NearAbs(d.Types[DtOven].LimVal, 1.5L, 1e-12L));
    EXPECT_TRUE(NearAbs(d.Types[DtZSmith].LimVal, 0.2L, 1e-15L));
    EXPECT_TRUE(NearAbs(d.Types[DtLogPolar].LimVal, 20 * std::log10(g), 1e-12L));
    EXPECT_EQ(d.Types[DtPower].LimVal, 100); // unrelated types keep theirs

    // Time domain: -20 dB is 100 mU, a VSWR of 1.2222 in milli-units.
    d.Typ = DtLogTdr;
    d.Types[DtLogTdr].LimVal = -20;
    d.LimitToCommon();
    d.LimitToAllTypes();
    EXPECT_TRUE(NearAbs(d.Types[DtTrueTdr].LimVal, 100, 1e-12L));
    EXPECT_TRUE(NearAbs(d.Types[DtAbsTdr].LimVal, 100, 1e-12L));
    EXPECT_TRUE(NearAbs(d.Types[DtVswrTdr].LimVal, 1.1L / 0.9L, 1e-12L));

    // A zero magnitude has no logarithm: the floor is shown instead.
    d.Typ = DtMag;
    d.Types[DtMag].LimVal = 0;
    d.LimitToAllTypes();
    EXPECT_EQ(d.Types[DtLogMag].LimVal, -160);
}

// At level 1, each resistance circle of value r spans the full 2 pi. Its label sits at its left
// crossing of the real axis: centre r/(1+r) minus radius 1/(1+r) gives (r-1)/(r+1). Reactance
// labels sit 1.05 times out from where the arc meets the rim; for x = 1 that is (0, 1.05).
TEST(DisplSmithZoom, ArcsEndOnTheZoomCircle) {
    TDispl d;
    // Level 1: whole resistance circles; each reactance arc ends where the
    // textbook chart has it, at ((x^2-1)/(x^2+1), 2x/(x^2+1)).
    for (const TSmithArc& a : d.Zoom[0].Res) {
        EXPECT_TRUE(a.Visible);
        EXPECT_TRUE(NearAbs(a.A1 - a.A0, 2 * M_PIl, 1e-12L)) << a.Val;
        EXPECT_TRUE(NearAbs(a.LabelX, (a.Val - 1) / (a.Val + 1), 1e-15L));
    }
    for (const TSmithArc& a : d.Zoom[0].Rea) {
        const long double x = a.Val;
        EXPECT_TRUE(NearAbs(a.LabelX, 1.05L * (x * x - 1) / (x * x + 1), 1e-12L)) << x;
        EXPECT_TRUE(NearAbs(a.LabelY, 1.05L * 2 * x / (x * x + 1), 1e-12L)) << x;
    }
    // Zoomed levels: both ends of every visible arc lie on the circle of R.
    for (int l = 1; l < 5; ++l) {
        const TSmithZoom& z = d.Zoom[l];
        for (const TSmithArc& a : z.Res) {
            const long double c = a.Val / (1 + a.Val);
            for (long double t : {a.A0, a.A1}) {
                const long double x = c + a.Radius * std::cos(t), y = a.Radius * std::sin(t);
                if (a.A1 - a.A0 < 2 * M_PIl - 1e-9L) {
                    EXPECT_TRUE(NearAbs(std::hypot(x, y), z.R, 1e-12L)) << l << " r " << a.Val;
                }
            }
        }
        // Every reactance arc stays visible, with its label 1.05 times the zoom radius from the
        // centre.
        for (const TSmithArc& a : z.Rea) {
            EXPECT_TRUE(a.Visible) << l << " x " << a.Val;
            EXPECT_TRUE(NearAbs(std::hypot(a.LabelX, a.LabelY), 1.05L * z.R, 1e-12L))
                << l << " x " << a.Val;
        }
    }
}

// After copy assignment, the band setting, zoom radius and last YValues element (index 8191) all
// arrive in the copy.
TEST(DisplCopy, WholeObjectCopyKeepsEveryField) {
    auto a = std::make_unique<TDispl>();
    a->Kanaly.SetBand(2);
    a->Zoom[2].R = 0.33L;
    a->YValues[8191] = 4;
    auto b = std::make_unique<TDispl>();
    *b = *a;
    EXPECT_EQ(b->Kanaly.GetBand(), 2);
    EXPECT_EQ(b->Zoom[2].R, 0.33L);
    EXPECT_EQ(b->YValues[8191], 4);
}

} // namespace
