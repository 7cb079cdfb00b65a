/*
 * Tests TSpe, the spectrum analyzer state. They cover the reading-to-dBm scale, how SetRefLevel
 * picks the attenuator and preamplifier from the reference level, and how RefLevelFromAtt goes
 * back the other way. They also cover the defaults from construction and Init, the setup section
 * written by WriteSetup and parsed by ProcessKey, the binary setup record and its checked
 * read-back, and the status-row texts. Feed hands every key and value of a section text to
 * ProcessKey.
 */
#include "core/Spe_m.h"

#include "core/NewStr.h"
#include "core/RecIO.h"
#include "support/Near.h"
#include "support/SectionFeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace {

TEST(Spe_mLevel, CountScaleSpansMinus150To50Dbm) {
    // Counts 0 and 65535 span 200 dB, so there are 327.675 counts per dB; 32767 gives -150 +
    // 99.99847 = -50.00153.
    EXPECT_TRUE(NearAbs(TSpe::ReadingToDbm(0), -150, 1e-12));
    EXPECT_TRUE(NearAbs(TSpe::ReadingToDbm(65535), 50, 1e-12));
    EXPECT_TRUE(NearAbs(TSpe::ReadingToDbm(32767), -50.0015259, 1e-6));
    // 327.675 counts per dB: -100 dBm is 50 dB above the bottom.
    EXPECT_TRUE(NearAbs(TSpe::ReadingToDbm(16384), -150 + 16384 / 327.675L, 1e-12));
}

// With the preamplifier on (levels -40 to -21), Att is level + 40; at -20 and above it is off and
// Att is level + 20, capped at 31. For example, -30 gives 10, 0 gives 20 and 15 gives 31. A level
// of -30.4 gives 10, not 9.
TEST(Spe_mRefLevel, AutomaticGainSetsAttenuatorAndPreamplifier) {
    const struct {
        float level;
        int preamp, att;
    } cases[] = {
        {-40, 1, 0}, {-30, 1, 10}, {-21, 1, 19}, {-20, 0, 0},     {0, 0, 20},
        {11, 0, 31}, {15, 0, 31},  {20, 0, 31},  {-30.4f, 1, 10}, {25, 0, 31},
    };
    for (const auto& c : cases) {
        TSpe spe;
        spe.GainCtrl = 1;
        spe.RefLevel = c.level;
        spe.SetRefLevel();
        EXPECT_EQ(spe.Preamp, c.preamp) << c.level;
        EXPECT_EQ(spe.Att, c.att) << c.level;
        // SetRefLevel never changes RefLevel itself, even when the attenuator hits its cap.
        EXPECT_EQ(spe.RefLevel, c.level);
    }
}

TEST(Spe_mRefLevel, ManualGainLeavesAttenuatorAndPreamplifier) {
    TSpe spe;
    spe.GainCtrl = 0;
    spe.Att = 7;
    spe.Preamp = 1;
    spe.RefLevel = 10;
    spe.SetRefLevel();
    EXPECT_EQ(spe.Att, 7);
    EXPECT_EQ(spe.Preamp, 1);
}

// The offset is whatever the instrument reports; the attenuator never leaves
// its 0..31 dB.
TEST(Spe_mRefLevel, AttenuatorStaysInRangeForAnyReportedOffset) {
    // Covers the int16 extremes and the start offset -21 over the whole level range; only the 31
    // dB ceiling is checked.
    for (int32_t offset : {-32768, -100, -52, -21, -9, 0, 10, 32767}) {
        for (int level = -40; level <= 20; ++level) {
            TSpe spe;
            spe.RefOffset = offset;
            spe.RefLevel = static_cast<float>(level);
            spe.SetRefLevel();
            EXPECT_LE(spe.Att, 31) << "offset " << offset << " level " << level;
        }
    }
}

// Without the preamplifier, Att 31 maps to 20, while 30 and 0 give att - 20 (10 and -20). With it,
// the level is att - 40, so 31 gives -9.
TEST(Spe_mRefLevel, LevelFromAttenuator) {
    const struct {
        int preamp, att;
        float level;
    } cases[] = {{0, 31, 20}, {0, 30, 10}, {0, 0, -20}, {1, 5, -35}, {1, 31, -9}};
    for (const auto& c : cases) {
        TSpe spe;
        spe.Preamp = static_cast<uint8_t>(c.preamp);
        spe.Att = static_cast<uint8_t>(c.att);
        spe.RefLevelFromAtt();
        EXPECT_EQ(spe.RefLevel, c.level) << c.preamp << "/" << c.att;
    }
    // Preamp 2 matches neither branch, and RefLevel keeps its value.
    TSpe spe;
    spe.Preamp = 2;
    spe.RefLevel = -7;
    spe.RefLevelFromAtt();
    EXPECT_EQ(spe.RefLevel, -7);
}

TEST(Spe_mSetup, DefaultsAfterConstruction) {
    TSpe spe;
    EXPECT_EQ(spe.Name, "SPECTR ANAL");
    EXPECT_EQ(spe.SetupHdr, "[Spectrum analyzer setup]");
    EXPECT_EQ(spe.ConfigHdr, "[Spectrum analyzer configuration]");
    EXPECT_FALSE(spe.Present);
    EXPECT_FALSE(spe.LimitsSet);
    EXPECT_EQ(spe.Att, 31);
    EXPECT_EQ(spe.Preamp, 0);
    EXPECT_EQ(spe.RefLevel, 20);
    EXPECT_EQ(spe.RefOffset, -21);
    // Exactly display types 0 to 2 and 10 to 13 are set.
    for (int t = 0; t < 256; ++t)
        EXPECT_EQ(spe.DisplayTypes.test(t), t <= 2 || (t >= 10 && t <= 13)) << t;
}

// Init clears what the instrument reported (presence, type name, limits, calibration) and puts the
// attenuator back to 31.
TEST(Spe_mSetup, InitAgainForgetsWhatTheInstrumentReported) {
    TSpe spe;
    spe.Present = true;
    spe.TypeName = "SA3000";
    spe.SetLimits(100, 300000000, 2048);
    spe.Cal.Have[0] = true;
    spe.Cal.CalIsOn = true;
    spe.Att = 3;
    spe.Init();
    EXPECT_FALSE(spe.Present);
    EXPECT_FALSE(spe.LimitsSet);
    EXPECT_EQ(spe.FreMax, 0);
    EXPECT_TRUE(spe.TypeName.empty());
    EXPECT_FALSE(spe.Cal.Have[0]);
    EXPECT_FALSE(spe.Cal.CalIsOn);
    EXPECT_EQ(spe.Att, 31);
}

TEST(Spe_mSetup, SectionTextInItsOrder) {
    TSpe spe;
    spe.Active = true;
    spe.RefLevel = -12.5f;
    spe.OfsetDB = 1.25L;
    std::ostringstream os;
    // RefLevel and OfsetDB are written as plain decimals; the booleans are written as TRUE or
    // FALSE.
    spe.WriteSetup(os);
    EXPECT_EQ(os.str(), "[Spectrum analyzer setup]\r\n"
                        "Active=TRUE\r\n"
                        "GainCtrl=1\r\n"
                        "RefLevel=-12.5\r\n"
                        "Rbw=0\r\n"
                        "Preamp=0\r\n"
                        "Att=31\r\n"
                        "Avrg=16\r\n"
                        "LO2calPer=100\r\n"
                        "TcorWanted=TRUE\r\n"
                        "OfsetDB=1.25\r\n"
                        "AutoRefLvl=TRUE\r\n"
                        "Sp.CalTyp=0\r\n"
                        "Sp.CalIsOn=FALSE\r\n"
                        "Sp.Show=TRUE\r\n"
                        "\r\n");
}

void Feed(TSpe& spe, const std::string& text) {
    FeedSection(text,
                [&](const std::string& key, const std::string& v) { spe.ProcessKey(key, v); });
}

TEST(Spe_mSetup, RoundTrip) {
    TSpe a;
    a.Active = true;
    a.GainCtrl = 2;
    a.RefLevel = -33.25f;
    a.Rbw = 1;
    a.Preamp = 1;
    a.Att = 12;
    a.Avrg = 1000;
    a.OfsetDB = -7.5L;
    a.AutoRefLvl = false;
    a.Show = false;
    a.Cal.CalTyp = 1;
    a.Cal.CalIsOn = true;
    std::ostringstream os;
    a.WriteSetup(os);

    TSpe b;
    Feed(b, os.str());
    EXPECT_EQ(b.Active, a.Active);
    EXPECT_EQ(b.GainCtrl, a.GainCtrl);
    EXPECT_EQ(b.RefLevel, a.RefLevel);
    EXPECT_EQ(b.Rbw, a.Rbw);
    EXPECT_EQ(b.Preamp, a.Preamp);
    EXPECT_EQ(b.Att, a.Att);
    EXPECT_EQ(b.Avrg, a.Avrg);
    EXPECT_EQ(b.OfsetDB, a.OfsetDB);
    EXPECT_EQ(b.AutoRefLvl, a.AutoRefLvl);
    EXPECT_EQ(b.Show, a.Show);
    EXPECT_EQ(b.Cal.CalTyp, 1);
    EXPECT_TRUE(b.Cal.CalIsOn);
}

// A bad value gives the key's fixed default, not the value held before.
TEST(Spe_mSetup, BadValuesGiveTheKeysDefault) {
    TSpe spe;
    spe.Att = 5;
    spe.GainCtrl = 0;
    spe.RefLevel = -30;
    spe.Avrg = 100;
    spe.OfsetDB = 3;
    spe.TcorWanted = false;
    spe.Cal.CalTyp = 1;
    // Each bad value gives the key's default: Att 40 gives 31, GainCtrl 3 gives 1, Avrg 0 gives
    // 16, OfsetDB 1500 gives 0 and LO2calPer 55 gives 100. The lowercase "att" does not match, so
    // Att stays 31.
    Feed(spe, "Att=40\nGainCtrl=3\nRefLevel=abc\nAvrg=0\nOfsetDB=1500\nLO2calPer=55\n"
              "TcorWanted=TRUE\natt=2\nSp.CalTyp=2\n");
    EXPECT_EQ(spe.Att, 31);
    EXPECT_EQ(spe.GainCtrl, 1);
    EXPECT_EQ(spe.RefLevel, 20);
    EXPECT_EQ(spe.Avrg, 16);
    EXPECT_EQ(spe.OfsetDB, 0);
    EXPECT_EQ(spe.LO2calPer, 100);
    EXPECT_FALSE(spe.TcorWanted); // written, never read back
    EXPECT_EQ(spe.Cal.CalTyp, 0);
}

// The record is 17 bytes, with no gaps: Active, Att, Avrg (2 bytes), TcorWanted, GainCtrl,
// RefLevel (float), LO2calPer (4 bytes), Preamp, Rbw, State.
TEST(Spe_mRecord, SettingsLayout) {
    TSpe spe;
    spe.Active = true;
    spe.Att = 9;
    spe.Avrg = 0x0203;
    spe.TcorWanted = false;
    spe.GainCtrl = 2;
    spe.RefLevel = -12.5f;
    spe.LO2calPer = 100;
    spe.Preamp = 1;
    spe.Rbw = 1;
    spe.State = 1;
    const auto r = spe.SetupRecord();
    TRecReader rd(r.data(), r.size());
    EXPECT_EQ(rd.U8(), 1);
    EXPECT_EQ(rd.U8(), 9);
    EXPECT_EQ(rd.U16(), 0x0203);
    EXPECT_EQ(rd.U8(), 0);
    EXPECT_EQ(rd.U8(), 2);
    EXPECT_EQ(rd.Single(), -12.5f);
    EXPECT_EQ(rd.I32(), 100);
    EXPECT_EQ(rd.U8(), 1);
    EXPECT_EQ(rd.U8(), 1);
    EXPECT_EQ(rd.U8(), 1);
    EXPECT_EQ(rd.Remaining(), 0u);
}

// Each damage patches the good record at a byte offset matching the layout above. Every damage
// must reject the whole record, so Att and Avrg keep their defaults.
TEST(Spe_mRecord, ReadBackIsCheckedBeforeUse) {
    TSpe src;
    src.Att = 12;
    src.Avrg = 64;
    src.RefLevel = -8;
    const auto good = src.SetupRecord();

    struct Damage {
        int offset;
        std::vector<uint8_t> bytes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint8_t nanBytes[4];
    std::memcpy(nanBytes, &nan, 4);
    const Damage damages[] = {
        {1, {32}},                                                 // attenuator beyond 31 dB
        {2, {0, 0}},                                               // averaging 0
        {2, {0x01, 0x04}},                                         // averaging 1025
        {5, {3}},                                                  // gain control mode 3
        {6, {nanBytes[0], nanBytes[1], nanBytes[2], nanBytes[3]}}, // level not a number
        {6, {0x00, 0x00, 0xC8, 0x41}},                             // +25 dBm
        {14, {2}},                                                 // preamplifier 2
        {15, {2}},                                                 // bandwidth selector 2
    };
    for (const auto& d : damages) {
        auto bad = good;
        std::copy(d.bytes.begin(), d.bytes.end(), bad.begin() + d.offset);
        TSpe dst;
        EXPECT_FALSE(dst.TakeSetupRecord(bad.data(), SpeSetupSize)) << "offset " << d.offset;
        EXPECT_EQ(dst.Att, 31);
        EXPECT_EQ(dst.Avrg, 16);
    }
    TSpe dst;
    ASSERT_TRUE(dst.TakeSetupRecord(good.data(), SpeSetupSize));
    EXPECT_EQ(dst.Att, 12);
    EXPECT_EQ(dst.Avrg, 64);
    EXPECT_EQ(dst.RefLevel, -8);
    // A length shorter than the record is refused even though the bytes are good.
    EXPECT_FALSE(dst.TakeSetupRecord(good.data(), 15));
}

TEST(Spe_mTexts, StatusRowValues) {
    EXPECT_EQ(SpeRbwText(0), "300 kHz");
    EXPECT_EQ(SpeRbwText(1), "10 kHz");
    EXPECT_EQ(SpeGainCtrlText(0), "Manual");
    EXPECT_EQ(SpeGainCtrlText(1), "Auto");
    EXPECT_EQ(SpeGainCtrlText(2), "Adaptive");
    EXPECT_EQ(SpePreampText(1), "ON");
    EXPECT_EQ(SpeAttText(31), "31 dB");
    EXPECT_EQ(SpeAutoRefLvlText(false), "man");
}

} // namespace
