/*
 * Tests the tracking mode, in which the analyzer and the auxiliary generator follow the main
 * generator's frequency. TTrkMode selects a type from 0 to 11 and reads or writes that type's m,
 * s, f0 and f0a in the shared table TrkParTable. The tests cover type selection, captions, the
 * 13-byte record, TrackingLawOf, CommonRangeTracking, and the setup text that TrkWriteSetup writes
 * and TrkProcessKey reads back. Each test first calls InitTrackDefaults because the table outlives
 * any one TTrkMode.
 */
#include "core/Track.h"

#include "core/NewStr.h"
#include "core/RecIO.h"
#include "core/Spe_m.h"
#include "core/gen_m.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Frequencies count 10 Hz steps, so 1 kHz is 100 counts and 100 MHz is 10,000,000.
constexpr int32_t kHz = 100;
constexpr int32_t MHz = 100000;

// Analyzer, main and auxiliary generator with the device ranges given in
// 10 Hz counts; the tracking table starts from its defaults.
struct TrackRig {
    TSpe spe;
    TGen gen0;
    TGen gen1;
    TTrkMode trk;
    TrackRig(int32_t speLo, int32_t speHi, int32_t genLo, int32_t genHi, int32_t auxLo,
             int32_t auxHi) {
        InitTrackDefaults();
        trk.Init();
        spe.FreMinDev = speLo;
        spe.FreMaxDev = speHi;
        gen0.FreMinDev = genLo;
        gen0.FreMaxDev = genHi;
        gen1.FreMinDev = auxLo;
        gen1.FreMaxDev = auxHi;
    }
    // The type is set first because SetParams writes the entry of whichever type is selected.
    void Select(int type, int16_t m, int16_t s, int32_t f0, int32_t f0a) {
        trk.SetType(type);
        trk.SetParams({m, s, f0, f0a});
    }
};

TEST(TrackMode, TypeTwelveIsNeverSelectedAndParametersAreRememberedPerType) {
    InitTrackDefaults();
    TTrkMode trk;
    // Asking for type 12 selects 11, the last selectable type, and brings in 11's defaults.
    trk.SetType(12);
    EXPECT_EQ(trk.GetType(), 11);
    EXPECT_EQ(trk.GetParams(), TrkDefaults[11]);

    trk.SetType(2);
    trk.SetParams({4, 1, 0, 0});
    trk.SetType(3);
    EXPECT_EQ(trk.GetParams(), TrkDefaults[3]);
    // Type 3 showed its defaults, yet type 2 still has the m = 4 set before it, so each type keeps
    // its own entry.
    trk.SetType(2);
    EXPECT_EQ(trk.GetParams().m, 4);
}

TEST(TrackMode, DiffersComparesTypeAndEveryParameter) {
    InitTrackDefaults();
    TTrkMode trk;
    trk.SetType(5);
    const TTrkParams p = trk.GetParams();
    EXPECT_FALSE(trk.Differs(5, p));
    EXPECT_TRUE(trk.Differs(4, p));
    // There is one entry per field, and each alters only that field of {1, 1, 0, 0}.
    const TTrkParams changed[] = {{2, 1, 0, 0}, {1, 2, 0, 0}, {1, 1, 1, 0}, {1, 1, 0, 1}};
    for (const auto& q : changed)
        EXPECT_TRUE(trk.Differs(5, q));
}

TEST(TrackMode, CaptionsOfTheDefaultParameters) {
    InitTrackDefaults();
    const struct {
        int type;
        const char* caption;
    } cases[] = {
        {0, ""},
        {1, "  Trk"},
        {2, "  Trk Harm 2"},
        {3, "  Trk Subh 2"},
        {4, "  Trk Shift 10 kHz"},
        {5, "  Trk Combi"},
        {6, "  Trk IM3 -200 kHz"},
        {7, "  Trk IM3 +200 kHz"},
        {8, "  Trk Mix1 IF=450 kHz"},
        {9, "  Trk Mix2 IF=450 kHz"},
        {10, "  Trk Mix1 LO=900 MHz"},
        {11, "  Trk Mix2 LO=900 MHz"},
    };
    TTrkMode trk;
    for (const auto& c : cases) {
        trk.SetType(c.type);
        EXPECT_EQ(trk.Caption(), c.caption) << "type " << c.type;
    }
}

TEST(TrackMode, WireRecordIsThirteenLittleEndianBytes) {
    InitTrackDefaults();
    TTrkMode trk;
    trk.SetType(9);
    trk.SetParams({-2, 3, 0x01020304, -45000});
    TRecWriter w;
    trk.AppendRecord(w);
    // Byte 0 is the type, 9. m = -2 as a little-endian 16-bit value is FE FF, and s = 3 is 03 00.
    // f0 = 0x01020304 is 04 03 02 01, and f0a = -45000 is 0xFFFF5038, written 38 50 FF FF, giving
    // 1 + 2 + 2 + 4 + 4 = 13 bytes.
    const std::vector<uint8_t> expected = {9, 0xFE, 0xFF, 3, 0, 4, 3, 2, 1, 0x38, 0x50, 0xFF, 0xFF};
    EXPECT_EQ(w.Data(), expected);
}

// The law with the default parameters reproduces each type's status line.
TEST(TrackLaw, DefaultsGiveTheStatusLineFormulas) {
    InitTrackDefaults();
    const Extended fg = 100 * MHz;
    const struct {
        int type;
        Extended spe;
        Extended aux; // -1: auxiliary generator not used
    } cases[] = {
        {1, fg, -1},
        {2, 2 * fg, -1},
        {3, fg / 2, -1},
        {4, fg + 10 * kHz, -1},
        {5, fg, -1},
        {6, fg - 200 * kHz, fg + 200 * kHz},
        {7, fg + 400 * kHz, fg + 200 * kHz},
        {8, 450 * kHz, fg + 450 * kHz},
        {9, 450 * kHz, fg - 450 * kHz},
        {10, 900 * MHz - fg, 900 * MHz},
        {11, fg - 900 * MHz, 900 * MHz},
    };
    TTrkMode trk;
    for (const auto& c : cases) {
        trk.SetType(c.type);
        TTrkLaw law;
        ASSERT_TRUE(TrackingLawOf(trk, 0, law)) << "type " << c.type;
        // Each law applies a ratio and an offset to fg. For type 7, with aux = fg + 200 kHz, the
        // analyzer's fg + 400 kHz equals 2 * aux - fg. Type 6 mirrors this as 2 * fg - aux = fg -
        // 200 kHz.
        EXPECT_EQ(law.SpeRatio * fg + law.SpeOffset, c.spe) << "type " << c.type;
        if (c.aux >= 0) {
            EXPECT_EQ(law.AuxRatio * fg + law.AuxOffset, c.aux) << "type " << c.type;
        }
        // SpeConst holds only for the IF types 8 and 9, whose analyzer stays at 450 kHz whatever
        // fg is.
        EXPECT_EQ(law.SpeConst, c.type == 8 || c.type == 9) << "type " << c.type;
        // AuxConst is false only for types 6 to 9, where the aux follows fg; types 1 to 5 leave it
        // unused, and types 10 and 11 hold it at 900 MHz.
        EXPECT_EQ(law.AuxConst, c.type < 6 || c.type > 9) << "type " << c.type;
    }
}

TEST(TrackRange, PermittedGeneratorRanges) {
    const struct {
        const char* what;
        int type;
        TTrkParams par;
        int32_t speLo, speHi, auxLo, auxHi;
        // A result of 0 leaves the permitted main-generator range in lo and hi, in counts. Below,
        // 119 goes with off, 120 and 121 with an IF or an LO outside its device, and 122 with a
        // shift beyond the analyzer or a zero divider.
        int32_t result, lo, hi;
    } cases[] = {
        // f_spe = 900 MHz - f_gen: the mapped bounds swap (negative ratio).
        {"mixer LO",
         10,
         {-1, 1, 0, 900 * MHz},
         900,
         3000 * MHz,
         10 * MHz,
         3000 * MHz,
         0,
         10 * MHz,
         89999100},
        {"subharmonic D=2", 3, {1, 2, 0, 0}, 900, 1000 * MHz, 0, 0, 0, 10 * MHz, 2000 * MHz},
        {"harmonic M=2", 2, {2, 1, 0, 0}, 900, 3000 * MHz, 0, 0, 0, 10 * MHz, 1500 * MHz},
        {"IM3 lower, aux top limits",
         6,
         {2, 1, 0, 200 * kHz},
         900,
         3000 * MHz,
         10 * MHz,
         3000 * MHz,
         0,
         10 * MHz,
         3000 * MHz - 200 * kHz},
        {"IF outside analyzer",
         8,
         {-1, 1, 0, 450 * kHz},
         1 * MHz,
         3000 * MHz,
         10 * MHz,
         3000 * MHz,
         120,
         0,
         0},
        {"LO outside aux",
         10,
         {-1, 1, 0, 900 * MHz},
         900,
         3000 * MHz,
         1000 * MHz,
         3000 * MHz,
         121,
         0,
         0},
        {"shift beyond the analyzer", 4, {1, 1, 5000 * MHz, 0}, 900, 3000 * MHz, 0, 0, 122, 0, 0},
        {"zero divider", 3, {1, 0, 0, 0}, 900, 3000 * MHz, 0, 0, 122, 0, 0},
        {"off", 0, {0, 0, 0, 0}, 900, 3000 * MHz, 0, 0, 119, 0, 0},
    };
    for (const auto& c : cases) {
        TrackRig rig(c.speLo, c.speHi, 10 * MHz, 3000 * MHz, c.auxLo, c.auxHi);
        rig.Select(c.type, c.par.m, c.par.s, c.par.f0, c.par.f0a);
        int32_t lo = 0, hi = 0;
        // In the mixer LO case, f_gen = 900 MHz - f_spe, so the analyzer's 900-count floor gives
        // hi = 90,000,000 - 900 = 89,999,100. Its 3000 MHz top maps below zero, so the generator's
        // 10 MHz floor becomes lo. With D = 2 the 1000 MHz top doubles to 2000 MHz; with M = 2 the
        // 3000 MHz top halves to 1500 MHz.
        EXPECT_EQ(CommonRangeTracking(rig.trk, rig.spe, rig.gen0, rig.gen1, lo, hi), c.result)
            << c.what;
        if (c.result == 0) {
            EXPECT_EQ(lo, c.lo) << c.what;
            EXPECT_EQ(hi, c.hi) << c.what;
        }
    }
}

class TrackSetup : public ::testing::Test {
  protected:
    void SetUp() override {
        InitTrackDefaults();
        trk.Init();
    }
    // TrkProcessKey is expected to recognise every fed key. A refused value still counts as
    // recognised and leaves the table and the type as they were.
    void Feed(const std::string& line, bool canTrack = true, bool haveAux = true) {
        std::string value = line;
        std::string key;
        SplitKeyValue(value, key);
        EXPECT_TRUE(TrkProcessKey(trk, key, value, canTrack, haveAux)) << line;
    }
    TTrkMode trk;
};

TEST_F(TrackSetup, TextHasTheTypeAndOneGroupPerType) {
    trk.SetType(3);
    std::ostringstream os;
    TrkWriteSetup(os, trk);
    const std::string t = os.str();
    // The text opens with the selected type and a blank line, then type 0's group. Lines end in CR
    // LF, and a blank line closes each group.
    EXPECT_EQ(
        t.rfind("TrkType=3\r\n\r\nTrkM_0=0\r\nTrkS_0=0\r\nTrkF0_0=0\r\nTrkF0a_0=0\r\n\r\n", 0), 0u);
    EXPECT_NE(t.find("TrkM_9=1\r\nTrkS_9=1\r\nTrkF0_9=0\r\nTrkF0a_9=-45000\r\n\r\n"),
              std::string::npos);
    // Group 12 is written with its defaults even though 12 cannot be selected.
    EXPECT_NE(t.find("TrkM_12=3\r\nTrkS_12=1\r\nTrkF0_12=0\r\nTrkF0a_12=0\r\n\r\n"),
              std::string::npos);
}

TEST_F(TrackSetup, RoundTripKeepsEveryTypeAndTheSelection) {
    const TTrkParams changed[] = {{0, 0, 0, 0},      {1, 1, 0, 0},       {7, 1, 0, 0},
                                  {1, 9, 0, 0},      {1, 1, -2500, 0},   {-3, 4, 777, 0},
                                  {2, 1, 0, 31000},  {-1, 1, 0, 123},    {-1, 1, 0, 45600},
                                  {1, 1, 0, -99000}, {-1, 1, 0, 808080}, {1, 1, 0, 7}};
    for (int t = 0; t <= 11; ++t) {
        trk.SetType(t);
        trk.SetParams(changed[t]);
    }
    trk.SetType(6);
    std::ostringstream os;
    TrkWriteSetup(os, trk);
    const std::string text = os.str();

    // After this reset, every value checked below must have come from the text.
    InitTrackDefaults();
    trk.Init();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // getline keeps the CR of each CR LF ending, and the blank separator lines carry no key,
        // so both are dropped.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            Feed(line);
    }
    EXPECT_EQ(trk.GetType(), 6);
    for (int t = 0; t <= 11; ++t)
        EXPECT_EQ(TrkParTable[t], changed[t]) << "type " << t;
}

TEST_F(TrackSetup, InvalidValuesKeepTheCurrentSetting) {
    trk.SetType(1);
    Feed("TrkM_2=0");     // a multiplier of 0 is refused
    Feed("TrkS_3=0");     // so is a divider of 0
    Feed("TrkS_5=300");   // out of -255..255
    // Type 9's IF offset must stay negative and type 8's must stay positive, so 100 for type 9 and
    // -5 for type 8 are refused.
    Feed("TrkF0a_9=100"); // type 9 keeps a negative IF
    Feed("TrkF0a_8=-5");
    EXPECT_EQ(TrkParTable[2].m, 2);
    EXPECT_EQ(TrkParTable[3].s, 2);
    EXPECT_EQ(TrkParTable[5].s, 1);
    EXPECT_EQ(TrkParTable[9].f0a, -45000);
    EXPECT_EQ(TrkParTable[8].f0a, 45000);
    EXPECT_EQ(trk.GetType(), 1);
    EXPECT_EQ(trk.GetParams(), TrkDefaults[1]);
}

TEST_F(TrackSetup, TypeFallsBackToOffWithoutTheModulesItNeeds) {
    // Type 7 falls back to 0 without the auxiliary generator, and type 5 falls back without
    // canTrack. Type 5 does not use the aux, so it is accepted when only the aux is missing.
    Feed("TrkType=7", true, false);
    EXPECT_EQ(trk.GetType(), 0);
    Feed("TrkType=5", false, true);
    EXPECT_EQ(trk.GetType(), 0);
    Feed("TrkType=5", true, false);
    EXPECT_EQ(trk.GetType(), 5);
    // An out-of-range key value changes nothing, unlike SetType(12), which selects 11.
    Feed("TrkType=12"); // out of 0..11: the current type stays
    EXPECT_EQ(trk.GetType(), 5);
}

TEST_F(TrackSetup, KeysOutsideTheSelectableTypesAreIgnored) {
    // The key for type 12 is recognised but leaves its entry unchanged. A key that is not a
    // tracking key makes TrkProcessKey return false.
    Feed("TrkM_12=5");
    EXPECT_EQ(TrkParTable[12], TrkDefaults[12]);
    EXPECT_FALSE(TrkProcessKey(trk, "TgateUs", "3", true, true));
}

} // namespace
