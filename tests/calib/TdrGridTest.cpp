// Settings, the frequency grid, the band and the X units of the time-domain
// object, against hand computations.

#include "calib/TauxD.h"
#include "core/TmerD.h"
#include "support/TdrRig.h"
#include "ui/TauxD.h"

#include "support/Near.h"
#include "support/PromptScript.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// One count is 10 Hz, so 1 MHz is 100000 counts and 3000 MHz is 300000000, the top of the band
// used below.
constexpr int32_t MHz = 100000; // 10 Hz counts

TEST(TdrGrid, PlansTheGridOfAThreeGigahertzBand) {
    // The rig's arguments are the system's lowest and highest frequency, the generator's point
    // limit and the system step, all in counts, as the band test further down also shows.
    TdrRig r(1000, 300000000, 2048, 1000); // system step 10 kHz
    TTdr& t = r.tdr;
    t.Fmin = 10 * MHz;
    t.Fmax = 3000 * MHz;
    t.NumBits = 10;
    t.PlanFrequencies();
    EXPECT_EQ(t.GetError(), 0);
    // With 10 bits the last bin is 511, and with 7 bits it is 63 in the range-table test: 2 to the
    // power (NumBits - 1), minus 1.
    EXPECT_EQ(t.LastBin, 511);
    // 300000000 / 511 = 587084.1 counts. Taken down to whole system steps of 1000, that gives
    // 587000, so the top bin stays just under Fmax.
    EXPECT_EQ(t.Fstep, 587000);                         // 5.87 MHz
    EXPECT_EQ(int64_t{t.LastBin} * t.Fstep, 299957000); // top bin 2999.57 MHz
    // 1000000 / 587000 = 1.70, so the first bin at or above Fmin is 2. Fstart is 2 x 587000, and
    // 511 - 2 + 1 = 510 bins are measured.
    EXPECT_EQ(t.FirstBin, 2);
    EXPECT_EQ(t.Fstart, 1174000);
    EXPECT_EQ(t.MeasPts, 510);
    // One over the 5.87 MHz step is 170.36 ns. Half of it, 85.18 ns, is the range, which is 25.536
    // m in air. Over the 1024 FFT points it gives 0.16637 ns per point.
    EXPECT_TRUE(NearRel(t.HalfPeriod, 85.179e-9L, 1e-4L));
    EXPECT_TRUE(NearRel(t.RangeNs, 85.18L, 1e-4L));
    EXPECT_TRUE(NearRel(t.RangeAir, 25.536L, 1e-4L));
    EXPECT_TRUE(NearRel(t.BinTime, 0.16637e-9L, 1e-4L));
}

TEST(TdrGrid, FirstBinFollowsTheWantedStartAndTheGeneratorLimit) {
    struct Case {
        const char* what;
        int32_t fmin;
        uint16_t genPts;
        int32_t firstBin, measPts;
    };
    // Fstep is 587000 counts with the band of the test above.
    const Case cases[] = {
        {"exact multiple", 3 * 587000, 2048, 3, 509},
        {"one count more", 3 * 587000 + 1, 2048, 4, 508},
        {"below the first bin", 1, 2048, 1, 511},
        {"zero: bin 0 is never measured", 0, 2048, 1, 511},
        {"generator limit 401", 1, 401, 111, 401},
    };
    // Fmin one count above 3 steps moves to bin 4. Fmin 0 or 1 starts at bin 1, and a generator
    // limit of 401 keeps the top 401 bins: 511 - 401 + 1 = 111. Each case gets a fresh rig because
    // the limit is a rig argument.
    for (const Case& c : cases) {
        TdrRig r(1000, 300000000, c.genPts, 1000);
        TTdr& t = r.tdr;
        t.Fmin = c.fmin;
        t.Fmax = 3000 * MHz;
        t.PlanFrequencies();
        EXPECT_EQ(t.FirstBin, c.firstBin) << c.what;
        EXPECT_EQ(t.MeasPts, c.measPts) << c.what;
        // Fstart is the first measured bin's frequency, so it is a whole multiple of Fstep.
        EXPECT_EQ(t.Fstart, t.FirstBin * t.Fstep) << c.what;
    }
}

TEST(TdrGrid, TooNarrowBandsFallBackOrFail) {
    PromptScript script;
    {
        // No multiple of the system step fits: the step itself, a message,
        // and Fmax moved to where the grid ends.
        TdrRig r(1000, 300000000, 2048, 1000);
        // A span of 300000 counts over 511 bins is 587 counts, less than one step of 1000. So the
        // step falls back to 1000, and the grid ends at 100000 + 511 x 1000 = 611000.
        r.tdr.Fmin = 1 * MHz;
        r.tdr.Fmax = 4 * MHz; // 400 steps for 511 bins
        // Clearing drops earlier prompts, so only this call's message is counted.
        script.Clear();
        r.tdr.PlanFrequencies();
        EXPECT_EQ(r.tdr.Fstep, 1000);
        EXPECT_EQ(r.tdr.Fmax, 1 * MHz + 1000 * 511);
        ASSERT_EQ(script.Of(PromptScript::Kind::Message).size(), 1u);
        EXPECT_EQ(script.Prompts()[0].text, "Frequency span too small - please increase.\r\n(This "
                                            "message may appear several times.)");
    }
    {
        // Near the top of the counts the moved Fmax stays a valid count.
        TdrRig r(1000, 2147483647, 2048, 1000);
        // Fmin plus 511 steps would be 2147511000, past the int32 limit, so Fmax is held at
        // 2147483647 instead.
        r.tdr.Fmin = 2147000000;
        r.tdr.Fmax = 4 * MHz;
        r.tdr.PlanFrequencies();
        EXPECT_EQ(r.tdr.Fmax, 2147483647);
    }
    {
        // Every bin lies below the wanted start: error 78.
        TdrRig r(1000, 300000000, 2048, 1000);
        // Fmin 299990000 lies above the top bin at 511 x 587000 = 299957000, so no bin is left to
        // measure.
        r.tdr.Fmin = 2999900 * 100;
        r.tdr.Fmax = 3000 * MHz;
        r.tdr.PlanFrequencies();
        EXPECT_LT(r.tdr.MeasPts, 1);
        EXPECT_EQ(r.tdr.GetError(), 78);
    }
}

TEST(TdrGrid, FrequencyTableStaysValidOnlyForAnUnchangedGrid) {
    TdrRig r(1000, 300000000, 2048, 1000);
    TTdr& t = r.tdr;
    t.Fmin = 10 * MHz;
    t.Fmax = 3000 * MHz;
    t.NumBits = 10;
    t.PlanFrequencies();
    // ValidF is set by hand, as a computed frequency table would leave it.
    t.ValidF = true;
    // Planning the same grid again must keep the table. Changing NumBits to 11 gives 1023 bins and
    // another Fstep, which must drop it.
    t.PlanFrequencies(); // same grid
    EXPECT_TRUE(t.ValidF);
    t.NumBits = 11; // another step
    t.PlanFrequencies();
    EXPECT_FALSE(t.ValidF);
    // The grid is the measurement system's TDR table.
    int32_t n = 0, first = 0, step = 0;
    // InstallTdrHooks wires the TDR object into KufHooks; the hooks are reset right after, so
    // later tests see none.
    InstallTdrHooks();
    KufHooks.TdrGrid(n, first, step);
    KufHooks = TKufHooks{};
    // The table handed out is the grid of the last plan, the one with NumBits 11.
    EXPECT_EQ(n, t.MeasPts);
    EXPECT_EQ(first, t.Fstart);
    EXPECT_EQ(step, t.Fstep);
}

TEST(TdrGrid, TheThreeXAxesShowOneSpan) {
    TdrRig r;
    r.cable.Data.V = 0.66L;
    constexpr Extended c = 299792458;
    struct Case {
        int32_t kind;
        Extended scale; // round-trip seconds per unit
    };
    // Each kind's scale turns one display unit into round-trip seconds. One-way nanoseconds double
    // to 2e-9 s, air metres take 2/c, and line metres take 2/(c x V) with V = 0.66.
    const Case cases[] = {{XkTime, 2e-9L}, {XkAir, 2 / c}, {XkLine, 2 / (c * 0.66L)}};
    for (const Case& k : cases) {
        r.SetXKind(k.kind);
        // The range -2 .. 100 is in the units of the kind set just before.
        r.SetXRange(-2, 100);
        r.tdr.PlanFrequencies();
        EXPECT_TRUE(NearRel(r.tdr.XScale, k.scale, 1e-15L)) << k.kind;
        EXPECT_TRUE(NearRel(r.tdr.Tmin, -2 * k.scale, 1e-15L)) << k.kind;
        EXPECT_TRUE(NearRel(r.tdr.Tmax, 100 * k.scale, 1e-15L)) << k.kind;
        const Extended t1 = 100 * k.scale;
        // Whichever kind holds the range, every axis shows the same span, converted from
        // round-trip time to one-way ns, air metres and line metres.
        EXPECT_TRUE(NearRel(r.displ.XAxes[XkTime].MaxUser, t1 / 2e-9L, 1e-15L)) << k.kind;
        EXPECT_TRUE(NearRel(r.displ.XAxes[XkAir].MaxUser, t1 * c / 2, 1e-15L)) << k.kind;
        EXPECT_TRUE(NearRel(r.displ.XAxes[XkLine].MaxUser, t1 * c / 2 * 0.66L, 1e-15L)) << k.kind;
        EXPECT_TRUE(NearRel(r.displ.XAxes[XkLine].MinUser, -2 * k.scale * c / 2 * 0.66L, 1e-15L));
    }
    EXPECT_TRUE(NearRel(r.tdr.RangeLine, r.tdr.RangeAir * 0.66L, 1e-18L));
}

TEST(TdrBand, ClampsIntoTheSystemRangeAtLeastOneStepWide) {
    struct Case {
        const char* what;
        int32_t fmin, fmax, wantMin, wantMax;
    };
    // System range 1 MHz .. 3 GHz, step 10 kHz.
    const Case cases[] = {
        {"inside", 10 * MHz, 20 * MHz, 10 * MHz, 20 * MHz},
        {"outside both ends", 1, 2147483647, 1 * MHz, 3000 * MHz},
        {"reversed", 20 * MHz, 10 * MHz, 10 * MHz, 20 * MHz},
        {"equal: widened downwards", 50 * MHz, 50 * MHz, 50 * MHz - 1000, 50 * MHz},
        {"equal at the bottom: widened upwards", 1 * MHz, 1 * MHz, 1 * MHz, 1 * MHz + 1000},
    };
    // A reversed band is swapped. An empty band is widened by one step of 1000 counts, downwards,
    // or upwards when it sits at the system's bottom.
    for (const Case& c : cases) {
        TdrRig r(1 * MHz, 3000 * MHz, 2048, 1000);
        // The flags are set first to check that clamping clears each derived result, ValidF
        // included.
        r.tdr.ValidS = r.tdr.ValidC = r.tdr.ValidW = true;
        r.tdr.Fmin = c.fmin;
        r.tdr.Fmax = c.fmax;
        r.tdr.ClampBand();
        EXPECT_EQ(r.tdr.Fmin, c.wantMin) << c.what;
        EXPECT_EQ(r.tdr.Fmax, c.wantMax) << c.what;
        EXPECT_FALSE(r.tdr.ValidS || r.tdr.ValidC || r.tdr.ValidW || r.tdr.ValidF) << c.what;
    }
}

TEST(TdrBand, StepStimulusNeedsTheFirstBin) {
    int rows = 0;
    // A step stimulus needs bin 1. Fmin 1 starts at bin 1 and keeps it; Fmin 10 MHz starts at bin
    // 2 and clears it.
    for (const auto& [fmin, keeps] : {std::pair{1, true}, std::pair{10 * MHz, false}}) {
        TdrRig r;
        // The hook counts refreshes of the stimulus row; the two runs together must show two.
        TdrHooks.StatusRow = [&rows](int32_t row) { rows += row == TdrRowStimulus; };
        r.tdr.Fmin = fmin;
        r.tdr.Fmax = 3000 * MHz;
        r.tdr.Bstep = true;
        r.tdr.PlanFrequencies();
        r.tdr.CheckStimulus();
        EXPECT_EQ(r.tdr.Bstep, keeps) << fmin;
    }
    EXPECT_EQ(rows, 2);
}

TEST(TdrValidity, LettersClearTheirFlagsInAnyCase) {
    TTdr t;
    int cleared = 0;
    TdrHooks.ClearShownPoints = [&cleared] { ++cleared; };
    // Sets all seven flags at once, so each Invalidate call starts from a known state.
    auto all = [&t](bool v) {
        t.ValidF = t.ValidT = t.ValidP = t.ValidW = t.ValidC = t.ValidS = t.ValidG = v;
    };
    all(true);
    // Each letter clears its own flag; x names none and changes nothing.
    t.Invalidate("tpx");
    EXPECT_FALSE(t.ValidT);
    EXPECT_FALSE(t.ValidP);
    EXPECT_TRUE(t.ValidF && t.ValidW && t.ValidC && t.ValidS && t.ValidG);
    EXPECT_EQ(cleared, 0); // the result is still valid
    // Letters match in either case, and clearing C clears the shown points.
    t.Invalidate("sCg");
    EXPECT_FALSE(t.ValidS || t.ValidC || t.ValidG);
    EXPECT_TRUE(t.ValidF && t.ValidW);
    EXPECT_EQ(cleared, 1);
    all(true);
    // With no letters, every flag is cleared.
    t.Invalidate();
    EXPECT_FALSE(t.ValidF || t.ValidT || t.ValidP || t.ValidW || t.ValidC || t.ValidS || t.ValidG);
    TdrHooks = TTdrHooks{};
}

TEST(TdrUnits, MarkerPositionsFollowTheKindThatHoldsThem) {
    TdrRig r;
    r.cable.Data.V = 0.66L;
    // Markers are held per X kind; index 2 is marker 3.
    r.markers[XkTime][2] = 10; // marker 3 at 10 ns
    // From time, 10 ns is 10e-9 x c = 2.99792458 m in air, and 0.66 of that, 1.97863 m, on the
    // line.
    r.tdr.ConvertXUnits(XkTime);
    EXPECT_TRUE(NearAbs(r.markers[XkAir][2], 2.99792458L, 1e-15L));
    EXPECT_TRUE(NearAbs(r.markers[XkLine][2], 1.978630L, 1e-6L));
    // Back from line metres after a velocity change: lengths stay.
    r.cable.Data.V = 0.8L;
    r.markers[XkLine][4] = 4;
    // From line metres with V = 0.8, 4 m becomes 5 m in air and 5/c s in time. The line length is
    // kept, not the old time.
    r.tdr.ConvertXUnits(XkLine);
    EXPECT_TRUE(NearAbs(r.markers[XkAir][4], 5, 1e-15L));
    EXPECT_TRUE(NearAbs(r.markers[XkTime][4], 5 / 299792458.0L * 1e9L, 1e-12L));
    r.markers[XkAir][0] = 3;
    // 3 m of air is 3 x 0.8 = 2.4 m of line.
    r.tdr.ConvertXUnits(XkAir);
    EXPECT_TRUE(NearAbs(r.markers[XkLine][0], 2.4L, 1e-15L));
    const auto before = r.markers;
    // A kind outside the three time-domain kinds leaves every marker untouched.
    r.tdr.ConvertXUnits(6); // not a time-domain kind
    EXPECT_EQ(r.markers, before);
}

TEST(TdrSetup, SectionReadsBackAndBadValuesKeepTheSetting) {
    TTdr t;
    t.NumBits = 12;
    t.Window = 3;
    t.DataManip = 1;
    t.NxFT = 2000;
    t.Fmin = 123;
    t.Fmax = 456789;
    t.Bstep = true;
    t.MethodFT = 1;
    t.A1custom = 0.25L;
    t.A4custom = -1.5e-3L;
    t.TdrPath = "C:\\Data\\line 1.tdr";
    std::ostringstream os;
    // The section is CRLF text that opens with its header and fixed key order and writes 0.25 as
    // 2.5E-1. Its last 30 characters are exactly the TdrPath line and a blank line.
    t.WriteSetup(os);
    const std::string text = os.str();
    EXPECT_EQ(text.rfind("[TDR setup]\r\nNumBits=12\r\nWindow=3\r\nDataManip=1\r\nNxFT=2000\r\n"
                         "Fmin=123\r\nFmax=456789\r\n",
                         0),
              0u);
    EXPECT_NE(text.find("\r\nBstep=TRUE\r\nMethodFT=1\r\nA1custom=2.5E-1\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 30), "TdrPath=C:\\Data\\line 1.tdr\r\n\r\n");

    TTdr u;
    std::istringstream is(text);
    std::string line;
    // getline splits at LF only, so the CR is stripped here. Lines with no '=' (the header and the
    // blank end) are skipped.
    while (std::getline(is, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            u.ProcessKey(line.substr(0, eq), line.substr(eq + 1));
    }
    EXPECT_EQ(u.NumBits, 12);
    EXPECT_EQ(u.Window, 3);
    EXPECT_EQ(u.DataManip, 1);
    EXPECT_EQ(u.NxFT, 2000);
    EXPECT_EQ(u.Fmin, 123);
    EXPECT_EQ(u.Fmax, 456789);
    EXPECT_TRUE(u.Bstep);
    EXPECT_EQ(u.MethodFT, 1);
    EXPECT_EQ(u.A1custom, 0.25L);
    EXPECT_TRUE(NearRel(u.A4custom, -1.5e-3L, 1e-14L));
    EXPECT_EQ(u.TdrPath, t.TdrPath);

    struct Bad {
        const char* key;
        const char* value;
    };
    // Each value is outside what its key takes (NumBits outside 4..12, Window 6, NxFT 1 or 4097,
    // Fmin 0, a non-number, 2e38), and a lower-case key is not taken as NumBits. Each must leave
    // the setting as read.
    for (const Bad& b : {Bad{"NumBits", "13"}, Bad{"NumBits", "3"}, Bad{"Window", "6"},
                         Bad{"NxFT", "1"}, Bad{"NxFT", "4097"}, Bad{"Fmin", "0"},
                         Bad{"MethodFT", "x"}, Bad{"A2custom", "2e38"}, Bad{"numbits", "5"}})
        u.ProcessKey(b.key, b.value);
    EXPECT_EQ(u.NumBits, 12);
    EXPECT_EQ(u.Window, 3);
    EXPECT_EQ(u.NxFT, 2000);
    EXPECT_EQ(u.Fmin, 123);
    EXPECT_EQ(u.MethodFT, 1);
    EXPECT_EQ(u.A2custom, t.A2custom);
}

TEST(TdrRanges, OneTextPerBitCountAndKindSettingsRestored) {
    TdrRig r(1000, 300000000, 2048, 1000);
    r.displ.Typ = DtLogTdr;
    r.tdr.Fmin = 10 * MHz;
    r.tdr.Fmax = 3000 * MHz;
    r.tdr.NumBits = 7;
    // FillRangeTable makes one range text per bit count, from 4 to 12. The entry for 10 bits
    // matches the first test: 85.179 ns and 25.536 m.
    r.tdr.FillRangeTable();
    for (const auto& l : r.tdr.RangeLists)
        ASSERT_EQ(l.size(), 9u); // NumBits 4..12
    EXPECT_EQ(r.tdr.RangeLists[XkTime][10 - 4], "85.179 ns");
    EXPECT_EQ(r.tdr.RangeLists[XkAir][10 - 4], "25.536 m");
    // Afterwards the caller's NumBits 7, its grid (LastBin 63) and its display type are back.
    EXPECT_EQ(r.tdr.NumBits, 7);
    EXPECT_EQ(r.displ.Typ, DtLogTdr);
    EXPECT_EQ(r.tdr.LastBin, 63);
}

TEST(TdrSizes, ArraySizeMessage) {
    PromptScript script;
    // The function returns the total and also shows it in one prompt.
    EXPECT_EQ(ShowTdrArraySizes(), 675840);
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_NE(script.Prompts()[0].text.find("Total TDR arrays size = 675840"), std::string::npos);
}

} // namespace

namespace {

TEST(TdrGrid, TheSweepLoopStepsReachTheTdrObject) {
    TdrRig r;
    InstallTdrHooks();
    ASSERT_TRUE(SweepHooks.TdrSweepEnded);
    // The object records error 71 for the unfinished sweep.
    SweepHooks.TdrSweepEnded(false, false); // a sweep that did not finish
    EXPECT_EQ(r.tdr.GetError(), 71);
    // InstallTdrHooks fills all four hook sets, so each is reset for the tests that follow.
    SweepHooks = TSweepHooks{};
    KufHooks = TKufHooks{};
    AutoscaleHooks = TAutoscaleHooks{};
    TdrModeHooks = TTdrModeHooks{};
}

} // namespace
