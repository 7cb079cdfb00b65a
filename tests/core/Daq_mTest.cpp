/*
 * Tests the data acquisition card record TDaq: its setup section, the 18-byte TDaqSetup record,
 * and the system information block that names the card and its ranges. Loading a block fills only
 * DevInfo; CopyInfoToDev then moves it to Present, TypeName and SerNo, and MarkInfoFailed makes
 * the next copy report the card as absent. The exchange tests install the object in the global
 * MauxModules so that TransferSystemInfo and SendDaqSetup work on it over the emulator. There,
 * silence, short replies and twisted echoes check what a failed or altered reply leaves in the
 * record.
 */
#include "core/Daq_m.h"

#include "core/Maux.h"
#include "core/RecIO.h"
#include "support/EmuLink.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds a system information block from the present flag, type name, serial, range count and
// eight range names, each text written by ShortStr with its field size; the tests expect 1 + 256 +
// 21 + 1 + 8 * 9 = 351 bytes.
std::vector<uint8_t> InfoBlock(bool present, const std::string& type, const std::string& ser,
                               uint8_t nRanges, const std::vector<std::string>& names) {
    TRecWriter w;
    w.U8(present ? 1 : 0);
    w.ShortStr(type, 255);
    w.ShortStr(ser, 20);
    w.U8(nRanges);
    // Always writes eight names, padding with empty ones, so the block size does not depend on how
    // many names are given.
    for (int i = 0; i < 8; ++i)
        w.ShortStr(i < static_cast<int>(names.size()) ? names[i] : "", 8);
    return w.Data();
}

std::string Section(const TDaq& d) {
    std::ostringstream os;
    d.WriteSetup(os);
    return os.str();
}

TEST(Daq_mSetup, StartValuesAndSection) {
    TDaq d;
    EXPECT_EQ(d.Name.str(), "DAQ");
    EXPECT_EQ(d.TypeName, "Device Info not Loaded");
    EXPECT_EQ(d.SerNo.str(), "none");
    EXPECT_FALSE(d.Present);
    EXPECT_EQ(d.DevInfo.TypeName, "Device Info not Loaded");
    EXPECT_EQ(d.DevInfo.SerNo.str(), "none");
    EXPECT_EQ(d.DevInfo.NRanges, 4);
    // The section holds only AutoRng and ComRng, with ComRng at its default of 7.
    EXPECT_EQ(Section(d), "[DAQ Setup]\r\nAutoRng=TRUE\r\nComRng=7\r\n\r\n");
}

TEST(Daq_mSetup, CommonRangeKey) {
    struct Case {
        uint8_t nRanges;
        const char* value;
        uint8_t want;
    };
    // Values that are too large, unreadable or negative fall back to the current ComRng, and every
    // result is limited to the card's range count.
    const Case cases[] = {
        {4, "9", 3}, // the current 7 brought into 0..3 serves as the default
        {4, "2", 2}, {4, "x", 3}, {4, "-1", 3},
        {8, "7", 7}, {8, "8", 7}, {0, "3", 0}, // no ranges: the index stays a usable one
        {0, "0", 0},
    };
    for (const auto& c : cases) {
        TDaq d;
        d.DevInfo.NRanges = c.nRanges;
        d.ProcessKey("ComRng", c.value);
        EXPECT_EQ(d.DaqSetup.ComRng, c.want) << int(c.nRanges) << " " << c.value;
    }
}

TEST(Daq_mSetup, RoundTrip) {
    TDaq d;
    d.DaqSetup.AutoRng = 0;
    d.DaqSetup.ComRng = 2;
    TempHome home;
    TDaq back;
    // A section written by one object and read by another keeps AutoRng false and ComRng 2.
    back.ReadConfig(home.WriteFile("d.stp", Section(d)), PlacePath);
    EXPECT_EQ(back.DaqSetup.AutoRng, 0);
    EXPECT_EQ(back.DaqSetup.ComRng, 2);
    EXPECT_EQ(Section(back), "[DAQ Setup]\r\nAutoRng=FALSE\r\nComRng=2\r\n\r\n");
    // AutoRng takes Yes as true, but the lower-case comrng is not a known key, so ComRng stays 2.
    back.ProcessKey("AutoRng", "Yes");
    back.ProcessKey("comrng", "1");
    EXPECT_EQ(back.DaqSetup.AutoRng, 1);
    EXPECT_EQ(back.DaqSetup.ComRng, 2);
}

TEST(Daq_mRecord, SetupBytesAndPassThrough) {
    TDaqSetup s;
    const std::array<uint8_t, 18> def = {1, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0x07,
                                         7, 0, 0, 0, 0, 0,    0,    0,    0};
    // A new record serialises to this fixed default.
    EXPECT_EQ(s.ToBytes(), def);
    std::array<uint8_t, 18> any{};
    for (int i = 0; i < 18; ++i)
        any[i] = static_cast<uint8_t>(0xA0 + 7 * i);
    // FromBytes copies all 18 bytes unchanged whatever their values; with byte i = 0xA0 + 7 * i,
    // AutoRng is byte 0, DefRng byte 4 and ComRng byte 9.
    ASSERT_TRUE(s.FromBytes(any.data(), 18));
    EXPECT_EQ(s.ToBytes(), any);
    EXPECT_EQ(s.AutoRng, 0xA0);
    EXPECT_EQ(s.DefRng, 0xA0 + 28);
    EXPECT_EQ(s.ComRng, 0xA0 + 63);
    // Any length other than 18 is refused, and the record keeps its defaults.
    for (int32_t bad : {0, 17, 19}) {
        TDaqSetup t;
        EXPECT_FALSE(t.FromBytes(any.data(), bad)) << bad;
        EXPECT_EQ(t.ToBytes(), def) << bad;
    }
}

TEST(Daq_mRecord, SystemInformationIsChecked) {
    TDaq d;
    const auto block =
        InfoBlock(true, "ADC card 16 bit", "SN-123", 5, {"5 mV", "50 mV", "500 mV", "5 V", "50 V"});
    ASSERT_EQ(block.size(), 351u);
    // LoadDevInfo needs the full 351 bytes; with 350 it fails and leaves DevInfo at its start
    // values.
    ASSERT_TRUE(d.LoadDevInfo(block.data(), 351));
    EXPECT_FALSE(d.Present); // the device fields follow only on request
    d.CopyInfoToDev();
    EXPECT_TRUE(d.Present);
    EXPECT_EQ(d.TypeName, "ADC card 16 bit");
    EXPECT_EQ(d.SerNo.str(), "SN-123");
    EXPECT_EQ(d.DevInfo.NRanges, 5);
    // RangeName returns an empty text for indices outside 0 to NRanges - 1.
    EXPECT_EQ(d.RangeName(4), "50 V");
    EXPECT_EQ(d.RangeName(5), "");
    EXPECT_EQ(d.RangeName(-1), "");

    // A count beyond the name table is cut to it.
    auto wild = InfoBlock(true, "X", "Y", 200, {"a", "b", "c", "d", "e", "f", "g", "h"});
    ASSERT_TRUE(d.LoadDevInfo(wild.data(), 351));
    EXPECT_EQ(d.DevInfo.NRanges, 8);
    EXPECT_EQ(d.RangeName(7), "h");
    // With the count cut to 8, MaxComRng is 7.
    EXPECT_EQ(d.MaxComRng(), 7);

    // Damaged length bytes never reach past their fields.
    wild[1] = 0xFF;   // type name claims 255 characters: all of its field
    wild[257] = 0xFF; // serial claims 255 of its 20
    wild[279] = 0xFF; // first range name claims 255 of its 8
    // Each text length is clamped to its field, so the 255 claimed for the serial gives 20
    // characters and the 255 for the first name gives 8.
    ASSERT_TRUE(d.LoadDevInfo(wild.data(), 351));
    EXPECT_EQ(d.DevInfo.SerNo.size(), 20u);
    EXPECT_EQ(d.RangeName(0).size(), 8u);

    TDaq e;
    EXPECT_FALSE(e.LoadDevInfo(block.data(), 350));
    EXPECT_EQ(e.DevInfo.TypeName, "Device Info not Loaded");
}

TEST(Daq_mRecord, FailedRequestLeavesTheCardAbsent) {
    TDaq d;
    const auto block = InfoBlock(true, "ADC", "SN-9", 4, {"a", "b", "c", "d"});
    d.LoadDevInfo(block.data(), 351);
    d.CopyInfoToDev();
    // After a failed transfer, copying again clears Present and SerNo and sets the failure text,
    // even though a good block was copied before.
    d.MarkInfoFailed();
    d.CopyInfoToDev();
    EXPECT_FALSE(d.Present);
    EXPECT_EQ(d.TypeName, "Unknown - system info transfer fail");
    EXPECT_EQ(d.SerNo.str(), "");
}

// The card's record installed for the server exchanges, on the emulator.
struct DaqLink : EmuLink {
    TDaq daq;
    DaqLink() : EmuLink(0.5) {
        MauxModules = TMauxModules{};
        MauxModules.Daq = &daq;
    }
    // Empties MauxModules again so that no later test sees a pointer to this destroyed member.
    ~DaqLink() { MauxModules = TMauxModules{}; }
};

TEST(Daq_mExchange, ReportedRangesAreChecked) {
    DaqLink link;
    link.Emu().SetSysInfo(
        InfoBlock(true, "Card 12", "C-12", 12, {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7"}));
    // Twelve reported ranges are cut to the eight names, so ComRng 7 is then accepted.
    ASSERT_TRUE(TransferSystemInfo()) << link.Emu().Log();
    EXPECT_TRUE(link.daq.Present);
    EXPECT_EQ(link.daq.TypeName, "Card 12");
    EXPECT_EQ(link.daq.DevInfo.NRanges, 8);
    EXPECT_EQ(link.daq.RangeName(7), "r7");
    link.daq.ProcessKey("ComRng", "7");
    EXPECT_EQ(link.daq.DaqSetup.ComRng, 7);

    // A card reporting no ranges has no range names, and any ComRng becomes 0.
    link.Emu().SetSysInfo(InfoBlock(true, "Card 0", "C-0", 0, {}));
    ASSERT_TRUE(TransferSystemInfo()) << link.Emu().Log();
    EXPECT_EQ(link.daq.RangeName(0), "");
    link.daq.ProcessKey("ComRng", "5");
    EXPECT_EQ(link.daq.DaqSetup.ComRng, 0);
}

TEST(Daq_mExchange, SilentOrShortSystemInformation) {
    struct Case {
        const char* name;
        std::function<void(TEmuFaults&)> fault;
    };
    const Case cases[] = {
        {"silence", [](TEmuFaults& f) { f.Silent[5] = -1; }},
        {"one byte short", [](TEmuFaults& f) { f.ShortReply = {5}; }},
    };
    for (const auto& c : cases) {
        DaqLink link;
        // A first clean transfer marks the card present, so the later absence comes from the fault
        // alone.
        ASSERT_TRUE(TransferSystemInfo()) << link.Emu().Log();
        ASSERT_TRUE(link.daq.Present);
        link.Emu().WithFaults(c.fault);
        // On silence or a reply one byte short, the transfer fails and the card is reported
        // absent, with the failure text and an empty serial.
        EXPECT_FALSE(TransferSystemInfo()) << c.name;
        EXPECT_FALSE(link.daq.Present) << c.name;
        EXPECT_EQ(link.daq.TypeName, "Unknown - system info transfer fail") << c.name;
        EXPECT_EQ(link.daq.SerNo.str(), "") << c.name;
    }
}

TEST(Daq_mExchange, AReadBackNamingARangeTheCardLacksIsRefused) {
    DaqLink link;
    link.daq.DevInfo.NRanges = 1;
    link.daq.DaqSetup.ComRng = 0;
    link.Emu().SetDaqEchoTwist(9); // the instrument answers range 1
    const auto before = link.daq.DaqSetup.ToBytes();
    // With one range only index 0 is valid, so a reply naming range 1 is refused and the record
    // keeps its bytes.
    EXPECT_FALSE(SendDaqSetup()) << link.Emu().Log();
    EXPECT_EQ(link.daq.DaqSetup.ToBytes(), before);
}

TEST(Daq_mExchange, SetupTravelsWholeAndTheReadBackRules) {
    DaqLink link;
    std::array<uint8_t, 18> sent{};
    for (int i = 0; i < 18; ++i)
        sent[i] = static_cast<uint8_t>(0x30 + i);
    sent[9] = 2; // a common range the card has
    ASSERT_TRUE(link.daq.DaqSetup.FromBytes(sent.data(), 18));
    // On a plain echo the record ends up with exactly the bytes sent, including those the test
    // gives no meaning.
    ASSERT_TRUE(SendDaqSetup()) << link.Emu().Log();
    EXPECT_EQ(link.daq.DaqSetup.ToBytes(), sent); // echoed unchanged, bytes passed through

    // Twist 12 flips the low bit of byte 12 in the reply, and the record takes the reply's value.
    link.Emu().SetDaqEchoTwist(12);
    ASSERT_TRUE(SendDaqSetup()) << link.Emu().Log();
    std::array<uint8_t, 18> twisted = sent;
    twisted[12] ^= 0x01;
    EXPECT_EQ(link.daq.DaqSetup.ToBytes(), twisted); // the instrument's word counts

    struct Case {
        const char* name;
        std::function<void(TEmuFaults&)> fault;
    };
    const Case cases[] = {
        {"silence", [](TEmuFaults& f) { f.Silent[51] = -1; }},
        {"one byte short", [](TEmuFaults& f) { f.ShortReply = {51}; }},
    };
    for (const auto& c : cases) {
        link.Emu().WithFaults([&](TEmuFaults& f) {
            // Faults are reset before each case so that the previous case's fault does not carry
            // over.
            f = TEmuFaults{};
            c.fault(f);
        });
        // Setting ComRng to 3 before each failed send checks that the record keeps what it held
        // rather than a reply's value.
        link.daq.DaqSetup.ComRng = 3;
        const auto before = link.daq.DaqSetup.ToBytes();
        EXPECT_FALSE(SendDaqSetup()) << c.name;
        EXPECT_EQ(link.daq.DaqSetup.ToBytes(), before) << c.name;
    }
}

} // namespace
