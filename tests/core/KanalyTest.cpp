/*
 * Tests TKanaly, a GSM channel plan over three bands (900, 1800 and 1900 MHz) whose frequencies
 * are integer counts with 1 MHz = 100000. In band 1, negative channels are shown as their E-GSM
 * numbers. The setters clamp and order start, stop, sub-range and points per channel. The point
 * count and the channel axis are derived from the stored plan. ProcessKey parses one setup line at
 * a time, and the text from WriteSetup, read back through ReadConfig, restores the band, NperChnl
 * and all three per-band setups.
 */
#include "core/Kanaly.h"

#include "support/Near.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Frequencies in MHz from the channel formulas of the GSM standard
// (P-, E- and R-GSM 900, DCS 1800, PCS 1900): uplink and duplex spacing.
double UplinkMHz(int band, int n) {
    // Band 1 maps n >= 955 to n - 1024, e.g. n = 974 gives 890 + 0.2 * (-50) = 880 MHz; bands 2
    // and 3 count from channel 512.
    switch (band) {
    case 1:
        return n >= 955 ? 890 + 0.2 * (n - 1024) : 890 + 0.2 * n;
    case 2:
        return 1710.2 + 0.2 * (n - 512);
    default:
        return 1850.2 + 0.2 * (n - 512);
    }
}
double DuplexMHz(int band) {
    // Downlink lies this many MHz above uplink: 45 for band 1, 95 for band 2, 80 for band 3.
    return band == 1 ? 45 : band == 2 ? 95 : 80;
}

int32_t MHzToCounts(double mhz) {
    // Rounds to the nearest count rather than truncating, because 0.2 MHz steps are not exact in
    // binary and mhz * 1e5 can land just below the whole count.
    return static_cast<int32_t>(std::llround(mhz * 1e5));
}

TEST(KanalyChannels, FrequenciesFollowTheStandardFormulas) {
    TKanaly k;
    for (int band = 1; band <= 3; ++band) {
        k.SetBand(band);
        // Walks the band's whole range; in band 1 this includes negative channels, since BandFirst
        // there reaches -50 as the clamping test shows.
        for (int32_t ch = k.BandFirst(); ch <= k.BandLast(); ++ch) {
            const int n = k.DisplayChannel(ch); // E-GSM numbers for negatives
            const double up = UplinkMHz(band, n);
            // Direction 1 is uplink and direction 2 is downlink, so the two checks differ only by
            // the band's duplex spacing.
            ASSERT_EQ(k.ChannelToFre(ch, 1), MHzToCounts(up)) << band << " " << ch;
            ASSERT_EQ(k.ChannelToFre(ch, 2), MHzToCounts(up + DuplexMHz(band)))
                << band << " " << ch;
        }
    }
    k.SetBand(1);
    // Channel 0 in band 1: 890 + 45 = 935 MHz, i.e. 93500000 counts.
    EXPECT_EQ(k.ChannelToFre(0, 2), 93500000);
    EXPECT_EQ(k.ChannelToFre(0, 1), 89000000);
    k.SetBand(2);
    EXPECT_EQ(k.ChannelToFre(512, 1), 171020000);
}

TEST(KanalyChannels, DisplayNumbers) {
    TKanaly k;
    // Only band 1 adds 1024 to a negative channel (-1 gives 1023, -50 gives 974); band 2 leaves it
    // as is.
    EXPECT_EQ(k.DisplayChannel(-1), 1023);
    EXPECT_EQ(k.DisplayChannel(-50), 974);
    EXPECT_EQ(k.DisplayChannel(0), 0);
    k.SetBand(2);
    EXPECT_EQ(k.DisplayChannel(-1), -1);
    EXPECT_EQ(k.DisplayChannel(600), 600);
}

TEST(KanalyChannels, SetChannelsClampsAndOrders) {
    TKanaly k;
    // Start and stop are swapped into order and then clamped to band 1's range, so 200..-100
    // becomes -50..125.
    k.SetChannels(1, 200, -100, 1);
    EXPECT_EQ(k.GetStart(), -50);
    EXPECT_EQ(k.GetStop(), 125);
    EXPECT_EQ(k.GetSubRng(), 1);
    // Band 7 is clamped to the top band 3, stop 900 to 811, and sub-range 0 up to 1.
    k.SetChannels(7, 900, 600, 0);
    EXPECT_EQ(k.GetBand(), 3);
    EXPECT_EQ(k.GetStart(), 600);
    EXPECT_EQ(k.GetStop(), 811);
    EXPECT_EQ(k.GetSubRng(), 1);
    // Sub-range is kept within 1..2, so 9 becomes 2.
    k.SetSubRng(9);
    EXPECT_EQ(k.GetSubRng(), 2);

    // SetSetup clamps each band separately: band 1's 130..1 is ordered to 1..125, band 2's 0..2000
    // clamps to 511..886, and band 3's sub-range -3 becomes 1.
    TChnSetup s{{{130, 1, 5}, {0, 2000, 1}, {700, 700, -3}}};
    k.SetSetup(s);
    k.GetSetup(s);
    EXPECT_EQ(s[0].Start, 1);
    EXPECT_EQ(s[0].Stop, 125);
    EXPECT_EQ(s[0].SubRng, 2);
    EXPECT_EQ(s[1].Start, 511);
    EXPECT_EQ(s[1].Stop, 886);
    EXPECT_EQ(s[2].Start, 700);
    EXPECT_EQ(s[2].SubRng, 1);
}

TEST(KanalyChannels, PointsPerChannelSteps) {
    TKanaly k;
    // Requests are snapped down to one of 10, 5, 2 or 1, and anything at or below 1 gives 1.
    const std::pair<int32_t, uint16_t> cases[] = {{12, 10}, {10, 10}, {9, 5}, {7, 5},
                                                  {5, 5},   {4, 2},   {3, 2}, {2, 2},
                                                  {1, 1},   {0, 1},   {-4, 1}};
    for (const auto& [n, want] : cases) {
        k.SetNperChnl(n);
        EXPECT_EQ(k.GetNperChnl(), want) << n;
    }
}

TEST(KanalyChannels, PointCount) {
    TKanaly k;
    k.SetChannels(1, 1, 124, 2);
    k.SetNperChnl(10);
    // (124 - 1) channels times 10 points, plus the final point, gives 1231.
    EXPECT_EQ(k.PointCount(), 1231);
    k.SetChannels(1, 17, 17, 2);
    EXPECT_EQ(k.PointCount(), 1);
    // A setup does not order its channels; the count does not wrap.
    k.ProcessKey("Start1", "100");
    k.ProcessKey("Stop1", "90");
    // The count uses the span's size: |90 - 100| * 10 + 1 = 101, with NperChnl still 10 from
    // before.
    EXPECT_EQ(k.PointCount(), 101);
    // More than a sweep holds: the count stays what the plan asks.
    k.SetChannels(2, 511, 886, 2);
    // (886 - 511) * 10 + 1 = 3751.
    EXPECT_EQ(k.PointCount(), 3751);
}

TEST(KanalyChannels, ChannelAxisStaysOnThePlan) {
    TKanaly k;
    k.SetChannels(1, 10, 30, 2);
    k.SetNperChnl(5);
    const int32_t n = k.PointCount();
    // With 5 points per channel, point i sits at channel 10 + i / 5, so the last point, 100, lands
    // on 30.
    for (int32_t i : {0, 1, 2, 7, n - 1})
        EXPECT_TRUE(NearAbs(k.ChannelAtPoint(i, n), 10 + i / 5.0L, 1e-15L)) << i;
    // A sweep cut to fewer points still ends on the last channel.
    k.SetChannels(2, 511, 886, 2);
    k.SetNperChnl(10);
    // Given a sweep of 2048 points, the axis spreads 511..886 evenly over that count instead of
    // over the plan's 3751 points.
    EXPECT_EQ(k.ChannelAtPoint(0, 2048), 511.0L);
    EXPECT_TRUE(NearAbs(k.ChannelAtPoint(2047, 2048), 886.0L, 1e-12L));
    // A one-point sweep stays on the first channel.
    EXPECT_EQ(k.ChannelAtPoint(5, 1), 511.0L);
}

TEST(KanalyChannels, Identity) {
    TKanaly k;
    EXPECT_EQ(k.Name.str(), "CHNLS");
    EXPECT_EQ(k.FileName, "CHNL.CFG");
    EXPECT_EQ(k.SetupHdr.str(), "[Channels setup]");
    EXPECT_EQ(k.ConfigHdr.str(), "[Channels configuration]");
    // Error messages carry the module name as a prefix.
    EXPECT_EQ(k.ErrorMessage(1), "CHNLS error 1: Configuration file not found");
}

TEST(KanalySetup, KeyHandler) {
    struct Case {
        const char* key;
        const char* value;
        int band;   // band of the field checked (0: Band/NperChnl)
        char field; // 'B' Band, 'N' NperChnl, 'a' Start, 'o' Stop, 's' SubRng
        int32_t want;
    };
    // Each case starts from a fresh object, so Band 5 and Band x both show the default 1 rather
    // than an earlier value.
    const Case cases[] = {
        {"Band", "2", 0, 'B', 2},
        {"Band", "5", 0, 'B', 1}, // out of range: the fixed default
        {"Band", "x", 0, 'B', 1},
        {"NperChnl", "3", 0, 'N', 3}, // kept as written, not rounded
        {"NperChnl", "11", 0, 'N', 1},
        {"Stop2", "900", 2, 'o', 886},
        {"Stop2", "600", 2, 'o', 600},
        {"Start1", "-60", 1, 'a', -50},
        {"Start3", "abc", 3, 'a', 511},
        {"SubRng1", "1", 1, 's', 1},
        {"SubRng1", "3", 1, 's', 2},
        {"Start4", "600", 2, 'a', 511}, // no band 4: nothing changes
        {"start2", "600", 2, 'a', 511}, // keys are case-sensitive
        {"Band ", "3", 0, 'B', 1},
    };
    for (const auto& c : cases) {
        TKanaly k;
        // Gives band 2's start a known value so that cases which must change nothing can be seen
        // to leave it.
        k.Setup[1].Start = 511;
        k.ProcessKey(c.key, c.value);
        int32_t got = 0;
        // Reads the raw member named by the case's letter, bypassing the getters and their
        // clamping.
        switch (c.field) {
        case 'B':
            got = k.Band;
            break;
        case 'N':
            got = k.NperChnl;
            break;
        case 'a':
            got = k.Setup[c.band - 1].Start;
            break;
        case 'o':
            got = k.Setup[c.band - 1].Stop;
            break;
        default:
            got = k.Setup[c.band - 1].SubRng;
            break;
        }
        EXPECT_EQ(got, c.want) << c.key << "=" << c.value;
    }
}

TEST(KanalySetup, WrittenSectionAndRoundTrip) {
    TKanaly k;
    k.SetChannels(3, 600, 700, 1);
    k.SetChannels(1, -10, 20, 2);
    k.SetNperChnl(5);
    std::ostringstream os;
    k.WriteSetup(os);
    // One CRLF line per key: Band and NperChnl, then Start, Stop and SubRng for bands 1 to 3, and
    // an empty line ends the section. Band is 1 because it was the last band set.
    EXPECT_EQ(os.str(), "[Channels setup]\r\nBand=1\r\nNperChnl=5\r\n"
                        "Start1=-10\r\nStop1=20\r\nSubRng1=2\r\n"
                        "Start2=511\r\nStop2=886\r\nSubRng2=2\r\n"
                        "Start3=600\r\nStop3=700\r\nSubRng3=1\r\n\r\n");

    TempHome home;
    TKanaly back;
    // Starts the reader from different values, so matching results prove the file overwrote them.
    back.SetChannels(2, 600, 610, 1);
    back.ReadConfig(home.WriteFile("s.stp", os.str()), PlacePath);
    EXPECT_EQ(back.Err, 0);
    EXPECT_EQ(back.Band, 1);
    EXPECT_EQ(back.NperChnl, 5);
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(back.Setup[b].Start, k.Setup[b].Start) << b;
        EXPECT_EQ(back.Setup[b].Stop, k.Setup[b].Stop) << b;
        EXPECT_EQ(back.Setup[b].SubRng, k.Setup[b].SubRng) << b;
    }
}

} // namespace
