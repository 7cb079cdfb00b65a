// Stored sweeps: the memory-sweep store and its limits, interpolation, the
// screen conversion and the shades of a sweep's traces, the memory-sweep
// text file written byte for byte and read back (with the reader's refusals),
// the setup section and the all-sweeps table.

#include "core/Sweeps.h"

#include "core/Fyzika.h"
#include "core/TauxD.h"
#include "support/Near.h"
#include "support/PromptScript.h"
#include "support/TempHome.h"
#include "ui/GrD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Frequencies count 10 Hz steps, so 100000 of them make 1 MHz. The file test shows this: 12345678
// is written as 123.456780.
constexpr int32_t MHz = 100000;

// A three-point sweep at 100, 200 and 400 MHz with all three functions.
struct Buffers {
    std::vector<int32_t> fre{100 * MHz, 200 * MHz, 400 * MHz};
    std::vector<complex> rfl{{0.5L, 0}, {0, 0.25L}, {-0.125L, 0.375L}};
    std::vector<Extended> ska{-3.25L, -6.5L, -12.75L};
    std::vector<Extended> spe{-20, -30, -45.5L};
};

// A 600 x 400 graph whose world window spans the given ranges.
void World(Extended x0, Extended x1, Extended y0, Extended y1) {
    // The client size must be set before ComputeLayout, and the world window after it.
    ClientWidth = 600;
    ClientHeight = 400;
    ComputeLayout(false);
    SetWorldWindow(x0, x1, y0, y1);
}

TSweepView FrequencyView() {
    TSweepView v;
    v.Fdelit = MHz; // X in MHz
    v.DisTyp = 1;   // LogMag
    v.Shown = {false, true, false, false, false, true, true};
    return v;
}

// Every store test starts from the same 600 x 400 graph spanning 0..1000 by -100..0.
struct StoreTest : ::testing::Test {
    TSweeps s;
    Buffers b;
    void SetUp() override { World(0, 1000, -100, 0); }
    // Adds the three-point sweep with reflection, scalar and spectrum data enabled; returns false
    // when the store refuses it.
    bool Add(const std::string& comment) {
        return s.Pridaj(comment, b.fre.data(), FrequencyView(), b.rfl.data(), b.ska.data(),
                        b.spe.data(), 3, true, true, true);
    }
};

// SweepsMax is 1000, so the last comment added is "s999". Removing one frees a slot, and the sweep
// added next goes to the end, at index 999.
TEST_F(StoreTest, HoldsAThousandSweepsAndRefusesMore) {
    for (int i = 0; i < SweepsMax; ++i)
        ASSERT_TRUE(Add("s" + std::to_string(i)));
    EXPECT_FALSE(Add("one too many"));
    EXPECT_EQ(s.Count(), SweepsMax);
    EXPECT_EQ(s.LastInfo, "s999");
    ASSERT_TRUE(s.Remove(500));
    EXPECT_TRUE(Add("again"));
    EXPECT_EQ(s.GetInfo(SweepsMax - 1), "again");
}

// Outside 0..Count()-1, setters return false and getters fall back to colour 0, width 1 and an
// empty comment. A width of 0 is refused even for a valid index.
TEST_F(StoreTest, AccessorsIgnoreIndexesOutsideTheList) {
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(Add("s"));
    EXPECT_TRUE(s.SetVisible(299, false));
    EXPECT_FALSE(s.GetVisible(299));
    EXPECT_TRUE(s.GetVisible(298));
    struct Case {
        int32_t i;
        bool valid;
    };
    for (const Case c : {Case{-1, false}, Case{0, true}, Case{299, true}, Case{300, false}}) {
        EXPECT_EQ(s.SetColor(c.i, 0x123456), c.valid) << c.i;
        EXPECT_EQ(s.GetColor(c.i), c.valid ? 0x123456 : 0) << c.i;
        EXPECT_EQ(s.SetWidth(c.i, 4), c.valid) << c.i;
        EXPECT_EQ(s.GetWidth(c.i), c.valid ? 4 : 1) << c.i;
        EXPECT_EQ(s.SetInfo(c.i, "x"), c.valid) << c.i;
        EXPECT_EQ(s.GetInfo(c.i), c.valid ? "x" : "") << c.i;
    }
    EXPECT_FALSE(s.SetWidth(0, 0));
    // SetInfo changed the comment at index 0 to "x" above, yet ItemText still gives "s".
    EXPECT_EQ(s.ItemText(0), "s"); // the item keeps the comment given when adding
    s.IsActive = true;
    while (s.Count() > 1)
        s.Remove(0);
    // IsActive stays set until the last sweep is removed.
    EXPECT_TRUE(s.IsActive);
    s.Remove(0);
    EXPECT_FALSE(s.IsActive);
}

// Automatic colours walk the palette from the entry after LastColorIndx.
TEST_F(StoreTest, ColoursComeFromThePalette) {
    InitGraphics();
    s.LastColorIndx = 14;
    ASSERT_TRUE(Add("a"));
    ASSERT_TRUE(Add("b"));
    // Starting from index 14, the two sweeps take entries 15 and then 0: the walk wraps after 15.
    EXPECT_EQ(s.GetColor(0), static_cast<int32_t>(Palette[15]));
    EXPECT_EQ(s.GetColor(1), static_cast<int32_t>(Palette[0]));
    // With AutoColors off, each new sweep takes LastColor and LastWidth.
    s.AutoColors = false;
    s.LastColor = 0x010203;
    s.LastWidth = 3;
    ASSERT_TRUE(Add("c"));
    EXPECT_EQ(s.GetColor(2), 0x010203);
    EXPECT_EQ(s.GetWidth(2), 3);
}

// The last NaplnSwp flag (false) leaves the spectrum disabled, so device 2 reads 0.
TEST(TOneSweep, InterplBetweenAndBeyondThePoints) {
    Buffers b;
    TOneSweep w;
    w.NaplnSwp("", b.fre.data(), FrequencyView(), b.rfl.data(), b.ska.data(), b.spe.data(), 3, true,
               true, false, 0, 1);
    struct Case {
        int32_t f;
        int dev;
        Extended want;
    };
    // Outside the frequency range, the nearest end value is returned. Between points the complex
    // reflection is interpolated linearly: halfway from (0.5, 0) to (0, 0.25) is (0.25, 0.125),
    // shown in dB as 20 log10 of its magnitude.
    const Case cases[] = {
        {50 * MHz, 1, -3.25L},                                      // below: the first point
        {500 * MHz, 1, -12.75L},                                    // above: the last point
        {300 * MHz, 1, (-6.5L - 12.75L) / 2},                       // halfway
        {150 * MHz, 0, 20 * std::log10(std::hypot(0.25L, 0.125L))}, // (0.25, 0.125)
        {200 * MHz, 2, 0},                                          // no spectrum data
    };
    for (const Case& c : cases)
        EXPECT_TRUE(NearAbs(w.Interpl(c.f, c.dev), c.want, 1e-15L)) << c.f << " dev " << c.dev;
}

TEST(TOneSweep, ScreenConversionByDisplayType) {
    World(0, 1000, -100, 0);
    Buffers b;
    b.rfl[1] = {std::numeric_limits<Extended>::quiet_NaN(), 2e20L};
    TOneSweep w;
    TSweepView v = FrequencyView();
    w.NaplnSwp("", b.fre.data(), v, b.rfl.data(), b.ska.data(), b.spe.data(), 3, true, true, true,
               0, 1);
    // X is the frequency divided by Fdelit, so 100 MHz sits at world x = 100.
    EXPECT_EQ(w.Xg, (std::vector<int32_t>{XToPixel(100), XToPixel(200), XToPixel(400)}));
    // LogMag plots 10 log10 of the squared magnitude: 0.5 gives 10 log10(0.25).
    EXPECT_EQ(w.Yg0[0], YToPixel(10 * std::log10(0.25L)));
    EXPECT_NE(w.Yg0[0], w.Yg0[1]);
    // Each part is clamped to 1e15, NaN included, so the squared magnitude is 1e30 + 1e30 = 2e30.
    EXPECT_EQ(w.Yg0[1], YToPixel(10 * std::log10(2e30L))); // both parts clamped to 1e15
    EXPECT_EQ(w.Yg1[2], YToPixel(-12.75L));
    EXPECT_EQ(w.Yg2[2], YToPixel(-45.5L));

    // Logarithmic X; a frequency of 0 has no column.
    b.fre[0] = 0;
    v.Xlin = false;
    v.DisTyp = 10; // Power in mW: 10^(x/10) * 0.001 * 1000
    v.Prevod = 1000;
    w.NaplnSwp("", b.fre.data(), v, b.rfl.data(), b.ska.data(), b.spe.data(), 3, true, true, true,
               0, 1);
    EXPECT_EQ(w.Xg[0], -1);
    EXPECT_EQ(w.Xg[2], XToPixel(std::log10(400.0L)));
    // -45.5 dBm gives 10^-4.55 * 0.001 * 1000 = 10^-4.55.
    EXPECT_EQ(w.Yg2[2], YToPixel(std::pow(10.0L, -4.55L)));

    // Round charts take X from the reflection; the Oven chart turns it.
    World(-1, 1, -1, 1);
    v.IsLocus = true;
    v.DisTyp = 5;
    w.GrConv(v);
    // Type 5 plots (Re, Im) as given: -0.125 and 0.375.
    EXPECT_EQ(w.Xg[2], XToPixel(-0.125L));
    EXPECT_EQ(w.Yg0[2], YToPixel(0.375L));
    v.DisTyp = 7;
    w.GrConv(v);
    // Type 7 turns the point: X is Im (0.375) and Y is -Re (0.125).
    EXPECT_EQ(w.Xg[2], XToPixel(0.375L));
    EXPECT_EQ(w.Yg0[2], YToPixel(0.125L));
}

TEST(TOneSweep, ShadesOfTheSecondAndThirdTrace) {
    // The colour is packed with blue in the high byte.
    const int32_t blue = 0xFF0000; // red 0, green 0, blue 255
    const int32_t c1 = TOneSweep::Shade(blue, blue);
    // Each channel of the second colour either darkens to 80% (255 to 204, 204 to 163) or moves a
    // fifth of the way up to 255 (0 to 51, 51 to 92).
    EXPECT_EQ(c1, 0xCC3333);                         // 51, 51, 204
    EXPECT_EQ(TOneSweep::Shade(blue, c1), 0xA35C5C); // 92, 92, 163
    // Red 160 and green 190 darken to 128 and 152; blue 0 lightens to 51.
    EXPECT_EQ(TOneSweep::Shade(0x00BEA0, 0x00BEA0), 0x339880);
}

// Assign copies the comment, colour, data and enable flags, but keeps the target's own ShowMe.
TEST(TOneSweep, AssignCopiesAllButVisibility) {
    Buffers b;
    TOneSweep a, c;
    a.NaplnSwp("first", b.fre.data(), FrequencyView(), b.rfl.data(), b.ska.data(), b.spe.data(), 3,
               true, false, true, 77, 2);
    c.ShowMe = false;
    c.Assign(a);
    EXPECT_FALSE(c.ShowMe);
    EXPECT_EQ(c.Info, "first");
    EXPECT_EQ(c.Color, 77);
    EXPECT_EQ(c.Fre, a.Fre);
    EXPECT_TRUE(c.RflEna && !c.SkaEna && c.SpeEna);
    EXPECT_EQ(c.Spe, a.Spe);
}

// The memory-sweep text file as the format gives it, byte for byte: the
// numbers in their widths, halves rounded away from zero.
TEST(TOneSweep, AsciiFileLayout) {
    TOneSweep w;
    w.Info = "Open stub";
    w.Width = 2;
    w.Color = 0xFF0000;
    w.Kedy = 46000.5; // 9 December 2025, noon
    w.RflEna = w.SpeEna = w.SkaEna = true;
    w.nf = 2;
    w.Fre = {12345678, 200000000};
    w.Rfl = {{0.0625L, -0.5L}, {0.9995L, 0.0005L}};
    w.Spe = {-20.125L, -3.005L};
    w.Ska = {-1.375L, 0};
    // Frequencies are written in MHz in an 11-character field with 6 decimals. Reflection parts
    // are 7 wide with 3 decimals and levels 2 decimals, so 0.0625 becomes 0.063 and -1.375 becomes
    // -1.38; the colour is written in decimal.
    EXPECT_EQ(w.AsciiText(), "* Info=Open stub\r\n"
                             "* Width=2 Color=16711680\r\n"
                             "* Made=46000.50000000  (09-Dec-2025 12:00:00)\r\n"
                             "# MHz\tRfl_Re\tRfl_im\tSpe_Log\tSca_Log\r\n"
                             "  123.456780\t  0.063\t -0.500\t -20.13\t  -1.38\r\n"
                             " 2000.000000\t  1.000\t  0.001\t  -3.01\t   0.00\r\n");
}

// Save and load give back the frequencies, the reflection to 3 decimals, the
// levels to 2 decimals, comment, width and colour.
TEST(TOneSweep, SavedFileLoadsBack) {
    TempHome home;
    InitGraphics();
    World(0, 1000, -100, 0);
    Buffers b;
    TSweeps s;
    ASSERT_TRUE(s.Pridaj("DUT 7", b.fre.data(), FrequencyView(), b.rfl.data(), b.ska.data(),
                         b.spe.data(), 3, true, true, true));
    s.SetWidth(0, 5);
    s.SetColor(0, -16777216 + 0x1234);
    std::string path = home.Path() + "/m.txt";
    PromptScript prompts;
    // Save and LoadAscii each take one file prompt, and both are answered with the same path.
    prompts.File(path).File(path);
    ASSERT_TRUE(s.Save(0, path));
    ASSERT_TRUE(s.LoadAscii(path, FrequencyView()));
    EXPECT_TRUE(prompts.AllAnswered());
    // The loaded sweep is added after the saved one, at index 1.
    ASSERT_EQ(s.Count(), 2);
    const TOneSweep& a = *s.Item(0);
    const TOneSweep& c = *s.Item(1);
    EXPECT_EQ(c.Info, "DUT 7");
    EXPECT_EQ(c.Width, 5);
    EXPECT_EQ(c.Color, a.Color);
    EXPECT_EQ(c.Fre, a.Fre);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(NearC(c.Rfl[i], a.Rfl[i], 0.0005L)) << i;
        EXPECT_TRUE(NearAbs(c.Spe[i], a.Spe[i], 0.005L)) << i;
        EXPECT_TRUE(NearAbs(c.Ska[i], a.Ska[i], 0.005L)) << i;
    }
    EXPECT_TRUE(s.IsActive);
}

std::vector<std::string> Lines(std::initializer_list<const char*> l) {
    return {l.begin(), l.end()};
}

// Lines starting with "!" or "*" are comments, except that "* Info=" sets the comment (inner
// spaces kept) and "* color=" and "WIDTH=" are read in any case. A "{" line starts a block that is
// skipped up to the "}" line.
TEST(ReadAsciiSweep, HeadersChooseTheColumns) {
    // GHz, return loss and phase in degrees.
    TAsciiSweep r = ReadAsciiSweep(
        Lines({"! a comment line", "* Info=Load at  Port 2", "# GHz RFL_LOG RFL_DEG",
               "1.5 -6.0206 90", "{ skipped", "1 2", "}", "* color=255 WIDTH=30", "2\t-20\t-45"}),
        7, 3);
    ASSERT_TRUE(r.Error.empty()) << r.Error;
    EXPECT_EQ(r.Comment, "Load at  Port 2");
    EXPECT_EQ(r.Fre, (std::vector<int32_t>{150000000, 200000000}));
    ASSERT_TRUE(r.RflValid);
    // -6.0206 dB is a magnitude of 0.5; at 90 degrees that is (0, 0.5). -20 dB is 0.1, which at
    // -45 degrees gives (m, -m).
    EXPECT_TRUE(NearC(r.Rfl[0], {0, 0.5L}, 1e-6L));
    const Extended m = 0.1L / std::sqrt(2.0L);
    EXPECT_TRUE(NearC(r.Rfl[1], {m, -m}, 1e-15L));
    EXPECT_TRUE(r.HaveColor && r.Color == 255);
    EXPECT_TRUE(r.HaveWidth && r.Width == 3); // 30 is out of range: the last width
    EXPECT_FALSE(r.SpeColumn || r.SkaColumn);

    // Spectrum in volts ratio, scalar in dB, a magnitude column in radians.
    r = ReadAsciiSweep(
        Lines({"# KHZ RFL_MAG RFL_RAD SPE_MAG SCA_LOG", "100 0.5 3.14159265358979 0.1 -7"}), 0, 1);
    ASSERT_TRUE(r.Error.empty()) << r.Error;
    // 100 kHz is 10000 steps of 10 Hz. SPE_MAG 0.1 becomes 20 log10(0.1) = -20 dB, and SCA_LOG is
    // taken as it is.
    EXPECT_EQ(r.Fre[0], 10000);
    EXPECT_TRUE(NearC(r.Rfl[0], {-0.5L, 0}, 1e-14L));
    EXPECT_TRUE(NearAbs(r.Spe[0], -20, 1e-15L));
    EXPECT_TRUE(NearAbs(r.Ska[0], -7, 0));
}

// In the comma case, "1,5" stops the row's parse, so it yields no values. In the comment-block
// case, the "}" on the "{" line does not close the block, which swallows the rest. An RFL_RE
// column without RFL_IM only warns, and the spectrum column is still read.
TEST(ReadAsciiSweep, Refusals) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string error;   // beginning of the error
        std::string warning; // beginning of a warning
    };
    std::vector<std::string> many{"# MHz SPE_LOG"};
    // Makes 2049 data rows, one more than a sweep holds.
    for (int i = 0; i < 2049; ++i)
        many.push_back(std::to_string(i + 1) + " -10");
    const Case cases[] = {
        {"one line", {"# MHz SPE_LOG"}, "Less than 2 lines in source file: Nlines=1\r\n", ""},
        {"angle before magnitude",
         {"# MHz RFL_DEG RFL_LOG", "1 2 3"},
         "Incorrect header - indicates no valid data.",
         ""},
        {"five columns",
         {"# MHz RFL_RE RFL_IM SPE_LOG SCA_LOG SCA_MAG", "1 2 3 4 5 6"},
         "Incorrect header column count in Line 0:\r\n    # MHz",
         ""},
        {"no header", {"* Info=x", "1 2"}, "Missing or incorrect header at Line 1:\r\n    1 2", ""},
        {"comma decimal",
         {"# MHz SPE_LOG", "1,5 -3"},
         "Conflict between column count obtained from header and data count in Line 1:\r\n"
         "   Header count = 2\r\n   Data count = 0\r\n",
         ""},
        {"comment block never closed",
         {"# MHz SPE_LOG", "{ here } ", "1 -3", "2 -4"},
         "No valid data found.",
         ""},
        {"bad reflectometer header beside a spectrum column",
         {"# MHz RFL_RE SPE_LOG", "1 0.5 -3"},
         "",
         "Incorrect header for reflectometer data."},
        {"more rows than a sweep holds", many, "More than 2048 data rows in source file.", ""},
    };
    for (const Case& c : cases) {
        const TAsciiSweep r = ReadAsciiSweep(c.lines, 0, 1);
        // rfind at 0 is a prefix test. An empty expected prefix always matches, so the next line
        // checks that empty and non-empty results agree.
        EXPECT_EQ(r.Error.rfind(c.error, 0), 0u) << c.name << ": " << r.Error;
        EXPECT_EQ(r.Error.empty(), c.error.empty()) << c.name;
        EXPECT_EQ(r.Warning.rfind(c.warning, 0), 0u) << c.name << ": " << r.Warning;
    }
}

// A refused file adds nothing and says why.
TEST(TSweeps, RefusedLoadChangesNothing) {
    TempHome home;
    const std::string path = home.WriteFile("bad.txt", "# MHz RFL_DEG\r\n1 2\r\n");
    TSweeps s;
    PromptScript prompts;
    // The file prompt picks the bad file; mrOk answers the error message.
    prompts.File(path).Button(mrOk);
    std::string p;
    // The path starts empty, so LoadAscii asks for a file first.
    EXPECT_FALSE(s.LoadAscii(p, FrequencyView()));
    EXPECT_EQ(s.Count(), 0);
    EXPECT_FALSE(s.IsActive);
    ASSERT_EQ(prompts.Of(PromptScript::Kind::Message).size(), 1u);
    EXPECT_EQ(prompts.Of(PromptScript::Kind::Message)[0].type, TMsgDlgType::Error);
}

TEST(TSweeps, SetupSection) {
    TSweeps s;
    // "no" is read as false and LastColor keeps -5. The width 26 is refused, so LastWidth keeps
    // its start value of 1, and the lowercase key matches nothing.
    s.AnalyzeIni("AutoColors", "no");
    s.AnalyzeIni("LastColor", "-5");
    s.AnalyzeIni("LastWidth", "26"); // out of range: kept
    s.AnalyzeIni("NoComment", "Yes");
    s.AnalyzeIni("lastwidth", "4"); // keys compare exactly
    EXPECT_EQ(s.SetupSection(), "[MemSweep setup]\r\nAutoColors=FALSE\r\nLastColor=-5\r\n"
                                "LastWidth=1\r\nNoComment=TRUE\r\n\r\n");
}

TEST(TAllSweeps, TableOfTheRecordedSweeps) {
    TAllSweeps a;
    Buffers b;
    a.Info = "run 4";
    b.rfl[1] = {0, -0.25L};
    // PridajBareSweep returns 0 when it adds a sweep and 1 once 1000 are held.
    ASSERT_EQ(a.PridajBareSweep("", b.rfl.data(), b.ska.data(), b.spe.data(), 2, true, false, true),
              0);
    b.spe[0] = -20.0005L;
    ASSERT_EQ(a.PridajBareSweep("", b.rfl.data(), b.ska.data(), b.spe.data(), 2, true, false, true),
              0);
    a.NaplnFre(b.fre.data(), 2);
    const std::string t = a.TableText();
    const auto header = t.find("\r\nMHz");
    ASSERT_NE(header, std::string::npos);
    EXPECT_EQ(t.rfind("Info=run 4\r\nStart=", 0), 0u);
    // Columns are grouped by quantity, then by sweep number: magnitude with 4 decimals, phase in
    // degrees, and spectrum in dB with 3 decimals. (0, -0.25) gives -90 degrees, and -20.0005
    // gives -20.001.
    EXPECT_EQ(t.substr(header),
              "\r\nMHz\tR.Mg_000\tR.Mg_001\tR.Dg_000\tR.Dg_001\tSp.dB_000\tSp.dB_001\r\n"
              "  100.000000\t0.5000\t0.5000\t0.000\t0.000\t-20.000\t-20.001\r\n"
              "  200.000000\t0.2500\t0.2500\t-90.000\t-90.000\t-30.000\t-30.000\r\n");
    // Full at 1000.
    for (int i = 2; i < SweepsMax; ++i)
        ASSERT_EQ(a.PridajBareSweep("", nullptr, nullptr, nullptr, 2, false, false, false), 0);
    EXPECT_EQ(a.PridajBareSweep("", nullptr, nullptr, nullptr, 2, false, false, false), 1);
}

TEST(TAllSweeps, SaveAsksCommentAndFile) {
    TempHome home;
    TAllSweeps a;
    std::string path = home.Path() + "/x.txt";
    // With nothing recorded, Save fails before asking anything.
    EXPECT_FALSE(a.Save(path)); // nothing recorded
    Buffers b;
    a.PridajBareSweep("", nullptr, nullptr, b.spe.data(), 1, false, false, true);
    a.NaplnFre(b.fre.data(), 1);
    PromptScript prompts;
    prompts.CancelInput();
    // Cancelling the comment prompt ends the save with false.
    EXPECT_FALSE(a.Save(path));
    const std::string target = home.Path() + "/all.txt";
    prompts.Text("c").File(target);
    ASSERT_TRUE(a.Save(path));
    // Save writes the chosen file name back into its path argument.
    EXPECT_EQ(path, target);
    EXPECT_EQ(ReadWholeFile(target), a.TableText());
    // Index 1 is the second comment prompt, since the first one was cancelled.
    EXPECT_EQ(prompts.Of(PromptScript::Kind::Input)[1].caption, "Saving All Sweeps");
    // A file that cannot be written is reported and the save fails.
    prompts.Text("c").File(home.Path() + "/no/such/folder/all.txt").Button(mrOk);
    // Here mrOk answers the error message.
    EXPECT_FALSE(a.Save(path));
    EXPECT_TRUE(prompts.AllAnswered());
}

} // namespace
