// The frequency dialog's logic against the instrument-server emulator: what
// the user types, picks and loads becomes the plan, the table sent to the
// server and the texts the dialog shows; Cancel leaves everything as it was.

#include "ui/DlgFreqCtl.h"

#include "FreRig.h"

#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/TauxD.h"
#include "core/gen_m.h"
#include "support/EmuLink.h"
#include "support/PromptScript.h"
#include "ui/Displ.h"
#include "ui/MrkD.h"
#include "ui/TmerD.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {
using namespace frerig;

// One case of the frequency dialog: the range lo..hi and point limit given to FreRig, the user's
// actions, the expected texts, and the plan and table after OK.
struct Row {
    const char* name;
    int32_t lo, hi;
    uint16_t maxPts;
    // What the user does after the dialog is shown (and before OK).
    std::function<void(FreRig&, PromptScript&)> act;
    // Texts the dialog shows before OK.
    std::vector<std::pair<E, std::string>> edits;
    std::string extra; // "Points", "Info", "Band", "Sheet" or empty
    // Expected text of the field named in extra.
    std::string extraText;
    // The plan and table after OK.
    TFreDistrib distri;
    int32_t fstart, fstop;
    int n;
    // Texts of the message boxes, in the order they were shown.
    std::vector<std::string> messages; // boxes shown
};

// Maps a field name to the matching TFreForm member, with Sheet as a decimal number. An unknown
// name gives an empty string.
std::string Extra(const TFreForm& f, const std::string& which) {
    if (which == "Points")
        return f.Points;
    if (which == "Info")
        return f.InfoTxt;
    if (which == "Band")
        return f.Band;
    if (which == "Sheet")
        return std::to_string(f.Sheet);
    return {};
}

// One line per entry, CRLF-terminated, holding the count times 10. The product is taken in 64
// bits, so a count near the top of int32_t does not overflow.
std::string HzList(const std::vector<int32_t>& counts) {
    std::string s;
    for (int32_t c : counts)
        s += std::to_string(static_cast<int64_t>(c) * 10) + "\r\n";
    return s;
}

// Five ascending frequencies written as a list file. Loading them must send exactly this table to
// the server.
const std::vector<int32_t> TxtList = {100 * MHz, 101 * MHz, 103 * MHz, 107 * MHz, 115 * MHz};

// Rows that change only one value show the dialog's starting plan: linear, 500 to 600 MHz, 101
// points.
const std::vector<Row> Rows = {
    {"PlainNumberIsMegahertzBlanksIgnored",
     1 * MHz,
     3 * GHz,
     2048,
     [](FreRig& r, PromptScript&) { r.Type(E::LinFstart, " 100 "); },
     {{E::LinFstart, "100MHz"}, {E::LinFcenter, "350MHz"}, {E::LinBandwidth, "500MHz"}},
     "",
     "",
     FdLinear,
     100 * MHz,
     600 * MHz,
     101,
     {}},
    {"SuffixSelectsGigahertz",
     1 * MHz,
     3 * GHz,
     2048,
     [](FreRig& r, PromptScript&) { r.Type(E::LinFstop, "2.4G"); },
     {{E::LinFstop, "2.4GHz"}, {E::LogFstop, "2.4GHz"}},
     "",
     "",
     FdLinear,
     500 * MHz,
     2400 * MHz,
     101,
     {}},
    {"LettersAloneKeepTheValue",
     1 * MHz,
     3 * GHz,
     2048,
     [](FreRig& r, PromptScript&) { r.Type(E::LinFstart, "abc"); },
     {{E::LinFstart, "500MHz"}},
     "",
     "",
     FdLinear,
     500 * MHz,
     600 * MHz,
     101,
     {}},
    {"BelowRangeClampsToMinimum",
     1 * MHz,
     3 * GHz,
     2048,
     [](FreRig& r, PromptScript&) { r.Type(E::LinFstart, "150k"); },
     {{E::LinFstart, "1MHz"}},
     "",
     "",
     FdLinear,
     1 * MHz,
     600 * MHz,
     101,
     {}},
    {"AboveRangeClampsToMaximum",
     1 * MHz,
     3 * GHz,
     2048,
     [](FreRig& r, PromptScript&) { r.Type(E::LinFstop, "5G"); },
     {{E::LinFstop, "3GHz"}},
     "",
     "",
     FdLinear,
     500 * MHz,
     3 * GHz,
     101,
     {}},
    {"PointCountBeyondLimitTakesTheLimit",
     1 * MHz,
     3 * GHz,
     1001,
     [](FreRig& r, PromptScript&) { r.Type(E::LinNPoints, "5000 "); },
     {{E::LinNPoints, "1001"}},
     "",
     "",
     FdLinear,
     500 * MHz,
     600 * MHz,
     1001,
     {}},
    {"CentreNearBottomShrinksTheSpan",
     1 * MHz,
     3 * GHz,
     2048,
     [](FreRig& r, PromptScript&) {
         // A span of 100 MHz cannot stay centred on 10 MHz above the 1 MHz minimum, so it shrinks
         // to 18 MHz: 1 to 19 MHz.
         r.Type(E::LinFstart, "50");
         r.Type(E::LinFstop, "150");
         r.Type(E::LinFcenter, "10");
     },
     {{E::LinFstart, "1MHz"},
      {E::LinFcenter, "10MHz"},
      {E::LinBandwidth, "18MHz"},
      {E::LinFstop, "19MHz"}},
     "",
     "",
     FdLinear,
     1 * MHz,
     19 * MHz,
     101,
     {}},
    {"CentreNearTopShrinksTheSpan",
     1 * MHz,
     3 * GHz,
     2048,
     [](FreRig& r, PromptScript&) { r.Type(E::LinFcenter, "2999"); },
     {{E::LinFstart, "2.998GHz"}, {E::LinFstop, "3GHz"}, {E::LinBandwidth, "2MHz"}},
     "",
     "",
     FdLinear,
     2998 * MHz,
     3 * GHz,
     101,
     {}},
    {"SpanMovesTheBandOffTheBottom",
     1 * MHz,
     3 * GHz,
     2048,
     [](FreRig& r, PromptScript&) {
         // A 100 MHz span around the centre of 10 MHz would start below the minimum, so the band
         // is moved up to start at 1 MHz and stop at 101 MHz.
         r.Type(E::LinFstart, "5");
         r.Type(E::LinFstop, "15");
         r.Type(E::LinBandwidth, "100");
     },
     {{E::LinFstart, "1MHz"}, {E::LinFstop, "101MHz"}},
     "",
     "",
     FdLinear,
     1 * MHz,
     101 * MHz,
     101,
     {}},
    {"HugeSpanStopsAtTheMaximumWithoutWrapping",
     1 * MHz,
     3 * GHz,
     2048,
     [](FreRig& r, PromptScript&) {
         // A 30 GHz span exceeds the whole range, so start and stop are clamped to 1 MHz and 3
         // GHz.
         r.Type(E::LinFstart, "2.9G");
         r.Type(E::LinFstop, "2.95G");
         r.Type(E::LinBandwidth, "30G");
     },
     {{E::LinFstart, "1MHz"}, {E::LinFstop, "3GHz"}},
     "",
     "",
     FdLinear,
     1 * MHz,
     3 * GHz,
     101,
     {}},
    {"HugeSpanAtTheTopOfTheCounts",
     1 * MHz,
     2147483646,
     2048,
     [](FreRig& r, PromptScript&) {
         // Here hi is 2147483646 counts. At 10 Hz per count (433.92 MHz is 43392000 in the single
         // row) that is 21.47483646 GHz, and the stop stays there instead of wrapping past the
         // int32_t limit.
         r.Type(E::LinFstart, "21G");
         r.Type(E::LinFstop, "21.4G");
         r.Type(E::LinBandwidth, "30G");
     },
     {{E::LinFstart, "1MHz"}, {E::LinFstop, "21.47483646GHz"}},
     "",
     "",
     FdLinear,
     1 * MHz,
     2147483646,
     101,
     {}},
    {"IncrementGivesPointCount",
     1 * MHz,
     3 * GHz,
     2048,
     [](FreRig& r, PromptScript&) {
         // 100 MHz divided into 3 MHz steps is 33.3 steps, so the count becomes 34 points. The
         // increment shown is then 100/33 = 3.0303 MHz.
         r.Type(E::LinFstart, "100");
         r.Type(E::LinFstop, "200");
         r.ctl->SetIncrement(true);
         r.Type(E::LinIncrement, "3");
     },
     {{E::LinNPoints, "34"}, {E::LinIncrement, "3.0303MHz"}},
     "",
     "",
     FdLinear,
     100 * MHz,
     200 * MHz,
     34,
     {}},
    {"LogPointCountConfirmedWithEnterOnly",
     1 * MHz,
     3 * GHz,
     2048,
     [](FreRig& r, PromptScript&) {
         // The log point count is not typed through Type. Ok's text function supplies "31" for
         // that box, and the table comes out with 31 points.
         r.ctl->SheetChanged(ShLog);
         r.Type(E::LogFstart, "1");
         r.Type(E::LogFstop, "1000");
         // Typed and confirmed with Enter: the focus stays in the box.
         r.ctl->EditEnter(E::LogNPoints);
     },
     {{E::LogFstart, "1MHz"}, {E::LinFstart, "1MHz"}},
     "",
     "",
     FdLog,
     1 * MHz,
     1000 * MHz,
     31,
     {}},
    {"SingleFrequency",
     1 * MHz,
     3 * GHz,
     2048,
     [](FreRig& r, PromptScript&) {
         // 433.92 MHz is 43392000 counts. All 7 points lie at that frequency, so the first and
         // last entries are equal.
         r.ctl->SheetChanged(ShSingle);
         r.Type(E::SingleFreq, "433.92");
         r.Type(E::SingleNPoints, "7");
     },
     {{E::SingleFreq, "433.92MHz"}, {E::SingleNPoints, "7"}},
     "",
     "",
     FdSingle,
     43392000,
     43392000,
     7,
     {}},
    {"DcsAtTenPointsPerChannelDropsToFive",
     1 * MHz,
     3 * GHz,
     2048,
     [](FreRig& r, PromptScript&) {
         // Channels 512 to 885 at five points per channel give (885 - 512) * 5 + 1 = 1866 points.
         r.ctl->SheetChanged(ShChnls);
         r.ctl->BandClick(1);
         r.ctl->PointsClick(3);
         r.ctl->EditEnter(E::ChnStart);
         r.ctl->ChannelsExit("512", "885");
     },
     {{E::ChnStart, "512"}, {E::ChnStop, "885"}},
     "Points",
     "1866 pts",
     FdChannels,
     180520000,
     187980000,
     1866,
     {}},
    {"ChannelPlanLongerThanThePointLimit",
     1 * MHz,
     3 * GHz,
     1001,
     [](FreRig& r, PromptScript&) {
         // Channels 511 to 811 at five points per channel give 300 * 5 + 1 = 1501 points, which
         // the dialog shows. The table is held to the limit of 1001 points over the plan's band.
         r.ctl->SheetChanged(ShChnls);
         r.ctl->BandClick(2);
         r.ctl->SubRngClick(0);
         r.ctl->PointsClick(2);
         r.ctl->AllChannels();
     },
     {{E::ChnStart, "511"}, {E::ChnStop, "811"}},
     "Points",
     "1501 pts",
     FdChannels,
     185000000,
     191000000,
     1001,
     {}},
    {"PresetOutsideRangeChangesNothing",
     1 * GHz,
     3 * GHz,
     2048,
     [](FreRig& r, PromptScript& s) {
         // Within a 1 to 3 GHz range, preset 1 brings the box answered by the queued OK. The log
         // plan of 1.5 to 2 GHz and 401 points stays as typed.
         r.ctl->SheetChanged(ShLog);
         r.Type(E::LogFstart, "1.5G");
         r.Type(E::LogFstop, "2G");
         s.Button(mrOk);
         r.ctl->Preset(1);
     },
     {{E::LinFstart, "1.5GHz"}, {E::LinFstop, "2GHz"}},
     "Sheet",
     "1",
     FdLog,
     1500 * MHz,
     2 * GHz,
     401,
     {"Band is out of permitted range"}},
    {"PresetClippedToRange",
     900 * MHz,
     3 * GHz,
     2048,
     [](FreRig& r, PromptScript&) {
         // With the range starting at 900 MHz, preset 1 comes out as 900 to 960 MHz with 201
         // points, with increment mode on.
         r.ctl->SetIncrement(true);
         r.ctl->Preset(1);
     },
     {{E::LinFstart, "900MHz"}, {E::LinFstop, "960MHz"}, {E::LinNPoints, "201"}},
     "",
     "",
     FdLinear,
     900 * MHz,
     960 * MHz,
     201,
     {}},
    {"FullBandOnAPointLimitOf201",
     1 * MHz,
     3 * GHz,
     201,
     [](FreRig& r, PromptScript&) { r.ctl->Preset(FullBandPreset); },
     {{E::LinFstart, "1MHz"}, {E::LinFstop, "3GHz"}, {E::LinNPoints, "201"}},
     "Band",
     "1 MHz to 3 GHz",
     FdLinear,
     1 * MHz,
     3 * GHz,
     201,
     {}},
    {"TextListFile",
     1 * MHz,
     3 * GHz,
     2048,
     [](FreRig& r, PromptScript& s) {
         // The text file is written under the rig and offered to the open dialog. The Info text
         // after a text list is "(none)".
         s.File(r.File("list.txt", HzList(TxtList)));
         r.ctl->LoadTxt();
     },
     {},
     "Info",
     "(none)",
     FdList,
     100 * MHz,
     115 * MHz,
     5,
     {}},
    {"BinaryListFileWithComment",
     1 * MHz,
     3 * GHz,
     2048,
     [](FreRig& r, PromptScript& s) {
         // A binary list file with a comment is built with EncodeFreFile and written into the
         // link's home. The comment becomes the Info text.
         TFreFileData d;
         d.Comment = "Filter skirts";
         d.NList = static_cast<int32_t>(TxtList.size());
         std::copy(TxtList.begin(), TxtList.end(), d.List.begin());
         const auto bytes = EncodeFreFile(d, FreSelList);
         r.link.Home().WriteFile("skirts.fre", std::string(bytes.begin(), bytes.end()));
         s.File(UserDir + "skirts.fre");
         r.ctl->LoadBin();
     },
     {},
     "Info",
     "Filter skirts",
     FdList,
     100 * MHz,
     115 * MHz,
     5,
     {}},
    {"CancelledListLoadKeepsThePlan",
     1 * MHz,
     3 * GHz,
     2048,
     [](FreRig& r, PromptScript& s) {
         // With the open dialog cancelled, the plan stays linear 500 to 600 MHz and the empty
         // list's notice is shown.
         s.CancelFile();
         r.ctl->LoadTxt();
     },
     {},
     "Info",
     "List is empty: LOAD freq or choose another sheet",
     FdLinear,
     500 * MHz,
     600 * MHz,
     101,
     {}},
};

// A row is told by its name in the test's output.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

class DlgFreqTable : public ::testing::TestWithParam<Row> {};

// Shows the dialog, runs the row's actions and checks texts and message boxes. It then presses OK
// and checks the plan, the table, the reset of the measurement count and the block or table the
// emulator received.
TEST_P(DlgFreqTable, PlanTableAndTexts) {
    const Row& row = GetParam();
    FreRig r(row.lo, row.hi, row.maxPts);
    PromptScript script;
    r.ctl->Show();
    row.act(r, script);
    const TFreForm& f = r.ctl->Form();
    for (const auto& [e, text] : row.edits)
        EXPECT_EQ(f.Text(e), text) << "box " << static_cast<int>(e);
    if (!row.extra.empty()) {
        EXPECT_EQ(Extra(f, row.extra), row.extraText);
    }
    std::vector<std::string> boxes;
    for (const auto& p : script.Of(PromptScript::Kind::Message))
        boxes.push_back(p.text);
    EXPECT_EQ(boxes, row.messages);

    // Clearing the recorded codes leaves only what OK sends.
    r.Emu().ClearCodesSeen();
    // The log row's point count was typed and confirmed with Enter only.
    r.ctl->Ok([&](E e) { return e == E::LogNPoints ? std::string("31") : f.Text(e); });
    const TFreAttr& a = r.k->Plan();
    EXPECT_EQ(a.Fdistri, row.distri);
    ASSERT_EQ(r.k->N, row.n);
    EXPECT_EQ(r.k->Fr[0], row.fstart);
    EXPECT_EQ(r.k->Fr[row.n - 1], row.fstop);
    EXPECT_EQ(r.k->MeasCount, 0);
    EXPECT_FALSE(DataValid);
    const TEmuBytes sentPlan = r.Emu().PlanBlock();
    // A list plan is sent as a table. Every other plan is sent as a block, decoded here with
    // PlanOfBlock and also compared byte for byte with the block the rig kept.
    if (row.distri == FdList) {
        EXPECT_EQ(r.Emu().FreTable(), TxtList) << r.Emu().Log();
    } else {
        ASSERT_EQ(sentPlan.size(), static_cast<size_t>(PlanBlockSize)) << r.Emu().Log();
        TPlanBlock b{};
        std::copy(sentPlan.begin(), sentPlan.end(), b.begin());
        const TFreAttr s = PlanOfBlock(b);
        EXPECT_EQ(s.Fdistri, row.distri);
        if (row.distri == FdSingle) {
            EXPECT_EQ(s.Fsing, row.fstart);
            EXPECT_EQ(s.Nsing, row.n);
        } else {
            EXPECT_EQ(s.Fstart, row.fstart);
            EXPECT_EQ(s.Fstop, row.fstop);
            EXPECT_EQ(row.distri == FdLog ? s.Nlog : s.Nlin, row.n);
        }
        EXPECT_EQ(sentPlan, TEmuBytes(r.k->PlanBlock.begin(), r.k->PlanBlock.end()));
    }
}

// Each instantiated test is named after its row.
INSTANTIATE_TEST_SUITE_P(Rows, DlgFreqTable, ::testing::ValuesIn(Rows),
                         [](const auto& info) { return std::string(info.param.name); });

// Each case starts from an earlier two-entry list, a channel plan and a log, user-scaled axis, and
// applies preset 2 before its own actions. Cancel must restore everything in the snapshot and send
// nothing to the server.
TEST(DlgFreqCancel, PutsBackEverythingTheDialogChanged) {
    struct Case {
        const char* name;
        std::function<void(FreRig&, PromptScript&)> act;
    };
    const std::vector<Case> cases = {
        {"preset on a logarithmic axis", [](FreRig&, PromptScript&) {}},
        {"typed boxes and the increment",
         [](FreRig& r, PromptScript&) {
             r.ctl->SetIncrement(true);
             r.Type(E::LinIncrement, "7");
             r.Type(E::LinBandwidth, "30G");
             r.Type(E::SingleNPoints, "9");
         }},
        {"channel plan lowered and moved",
         [](FreRig& r, PromptScript&) {
             r.ctl->SheetChanged(ShChnls);
             r.ctl->BandClick(2);
             r.ctl->PointsClick(3);
             r.ctl->AllChannels();
             r.ctl->SubRngClick(0);
         }},
        {"list loaded and viewed, binary list saved",
         [](FreRig& r, PromptScript& s) {
             s.File(r.File("l.txt", HzList({300 * MHz, 300 * MHz, 310 * MHz, 305 * MHz})));
             r.ctl->LoadTxt();
             BuildFreView(*r.k, DisplObj->Kanaly);
             s.File(UserDir + "saved.fre").Text("comment");
             r.ctl->SaveBin();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreRig r;
        // An earlier list with its description, and a logarithmic frequency
        // axis on a user scale.
        r.k->FrList[0] = 700 * MHz;
        r.k->FrList[1] = 800 * MHz;
        r.k->Nlist = 2;
        r.k->ListInfo = "earlier";
        DisplObj->Kanaly.SetChannels(1, 10, 20, 2);
        DisplObj->CurX().Blin = false;
        DisplObj->CurY().UseDflt = false;
        PromptScript script;
        // Taken before Show, so the snapshot holds the state from before the dialog opened.
        const Snapshot before(*r.k);
        r.ctl->Show();
        r.ctl->Preset(2);
        c.act(r, script);
        // Codes are cleared after the actions, so the emptiness check below covers only what
        // Cancel sends.
        r.Emu().ClearCodesSeen();
        r.ctl->Cancel();
        ExpectSame(before, Snapshot(*r.k));
        EXPECT_TRUE(r.Emu().CodesSeen().empty());
    }
}

// The view lists what the plan builds, laid out in column pairs.
TEST(DlgFreqView, LayoutAndEntries) {
    struct Case {
        const char* name;
        std::function<void(TKuf&)> plan;
        int count, cols, rows;
        std::vector<std::tuple<int, int, std::string>> cells;
    };
    // 21 points split into pairs of 11, so entry 12 is in row 1 of the second pair. Channels 512
    // to 514 at two points per channel give (514 - 512) * 2 + 1 = 5 entries, from 1.8052 to 1.8056
    // GHz.
    const std::vector<Case> cases = {
        {"twenty points fit one pair",
         [](TKuf& k) {
             k.Plan().Fstart = 100 * MHz;
             k.Plan().Fstop = 119 * MHz;
             k.Plan().Nlin = 20;
         },
         20,
         2,
         22,
         {{0, 0, " #"}, {0, 1, "Freq"}, {1, 1, "100 MHz"}, {20, 0, "20"}, {21, 0, ""}}},
        {"21 points: two pairs of 11, the last cell pair empty",
         [](TKuf& k) {
             k.Plan().Fstart = 100 * MHz;
             k.Plan().Fstop = 120 * MHz;
             k.Plan().Nlin = 21;
         },
         21,
         4,
         12,
         {{11, 0, "11"}, {1, 2, "12"}, {1, 3, "111 MHz"}, {10, 2, "21"}, {11, 2, ""}, {11, 3, ""}}},
        {"2048 points in four pairs",
         [](TKuf& k) {
             k.Plan().Fstart = 100 * MHz;
             k.Plan().Fstop = 2147 * MHz;
             k.Plan().Nlin = 2048;
         },
         2048,
         8,
         514,
         {{509, 6, "2048"}, {509, 7, "2.147 GHz"}, {510, 6, ""}, {1, 2, "514"}}},
        {"a list that loses repeats lists only the built entries",
         [](TKuf& k) {
             const int32_t l[] = {300 * MHz, 300 * MHz, 310 * MHz, 325 * MHz, 315 * MHz};
             std::copy(std::begin(l), std::end(l), k.FrList.begin());
             k.Nlist = 5;
             // Stale entries of an earlier, longer table.
             for (int i = 0; i < 30; ++i)
                 k.Fr[i] = 999 * MHz;
             k.Plan().Fdistri = FdList;
         },
         3,
         2,
         5,
         {{3, 1, "325 MHz"}, {4, 0, ""}, {4, 1, ""}}},
        {"channels take their band from the channel plan",
         [](TKuf& k) {
             DisplObj->Kanaly.SetChannels(2, 512, 514, 2);
             DisplObj->Kanaly.SetNperChnl(2);
             k.Plan().Fdistri = FdChannels;
         },
         5,
         2,
         7,
         {{1, 1, "1.8052 GHz"}, {5, 1, "1.8056 GHz"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreRig r;
        c.plan(*r.k);
        r.Emu().ClearCodesSeen();
        const TFreView v = BuildFreView(*r.k, DisplObj->Kanaly);
        EXPECT_EQ(v.Count, c.count);
        EXPECT_EQ(v.Cols, c.cols);
        EXPECT_EQ(v.Rows, c.rows);
        for (const auto& [row, col, text] : c.cells)
            EXPECT_EQ(v.Cell(row, col), text) << row << "," << col;
        // Built, not sent.
        EXPECT_TRUE(r.Emu().CodesSeen().empty());
    }
}

// Centre on the active marker, and the marker's label.
TEST(DlgFreqMarker, CentreMovesToTheActiveMarker) {
    // The marker globals are saved and restored around the test. FreqPos holds 550e6 Hz, which the
    // label shows as 550 MHz.
    FreRig r;
    const TypMrk keep = MrkSet;
    const auto keepPos = FreqPos;
    MrkSet.Some = true;
    MrkSet.Act = 3;
    FreqPos[3] = 550e6L;
    for (bool visible : {false, true}) {
        SCOPED_TRACE(visible);
        // When the marker window is hidden, centring does nothing: the plan stays logarithmic and
        // the sheet stays on log. When it is shown, the 60 MHz span is recentred and the plan
        // becomes linear.
        MarkerHooks.MarkerWindowVisible = [visible] { return visible; };
        r.ctl->Show();
        r.ctl->SheetChanged(ShLog);
        r.Type(E::LinFstart, "540");
        r.Type(E::LinFstop, "600");
        r.ctl->FcToMarker();
        const TFreForm& f = r.ctl->Form();
        EXPECT_EQ(f.FcToMrkEnabled, visible);
        EXPECT_EQ(f.FcToMrk, visible ? "#3 = 550 MHz" : "");
        EXPECT_EQ(r.k->Plan().Fdistri, visible ? FdLinear : FdLog);
        // Span 60 MHz kept around 550 MHz.
        EXPECT_EQ(f.Text(E::LinFstart), visible ? "520MHz" : "540MHz");
        EXPECT_EQ(f.Text(E::LinFstop), visible ? "580MHz" : "600MHz");
        EXPECT_EQ(f.Sheet, visible ? ShLin : ShLog);
    }
    MarkerHooks.MarkerWindowVisible = nullptr;
    MrkSet = keep;
    FreqPos = keepPos;
}

// What the dialog says about the combination and an empty list.
TEST(DlgFreqTexts, CombinationTrackingAndEmptyList) {
    // A list plan with an empty list disables OK and enables View; the single sheet does the
    // opposite. The combination label follows Trk's type, which is put back to 0 at the end.
    FreRig r;
    r.k->Plan().Fdistri = FdList;
    r.ctl->Show();
    const TFreForm& f = r.ctl->Form();
    EXPECT_EQ(f.Sheet, ShList);
    EXPECT_FALSE(f.OkEnabled);
    EXPECT_TRUE(f.ViewEnabled);
    EXPECT_EQ(f.DevComb, "REFL");
    EXPECT_EQ(f.ListNPoints, "0");
    EXPECT_EQ(f.AllChnls, "&All  (-50 to 125)");
    r.ctl->SheetChanged(ShSingle);
    EXPECT_TRUE(r.ctl->Form().OkEnabled);
    EXPECT_FALSE(r.ctl->Form().ViewEnabled);
    DisplObj->Kanaly.SetChannels(1, -3, 5, 2);
    r.ctl->SheetChanged(ShChnls);
    EXPECT_EQ(r.ctl->Form().StartMark, "(1021)");
    EXPECT_EQ(r.ctl->Form().StopMark, "");
    r.k->Trk.SetType(2);
    r.ctl->Show();
    EXPECT_EQ(r.ctl->Form().DevComb, "Harmonics");
    r.k->Trk.SetType(0);
}

// A binary list saved from the dialog holds the plan as edited, not the
// table as last sent; an empty list stays empty.
TEST(DlgFreqLists, SavedBinaryListIsThePlanAsEdited) {
    // Saving writes the plan as edited (500 to 700 MHz, 101 points) without loading it, so Nlist
    // stays 0. Loading the file back then fills 101 entries and moves to the list sheet.
    PromptScript script;
    {
        FreRig r;
        r.ctl->Show();
        r.Type(E::LinFstop, "700");
        const std::string path = UserDir + "edited.fre";
        // The script answers the save dialog with the path and the comment prompt with "edited".
        script.File(path).Text("edited");
        r.ctl->SaveBin();
        EXPECT_EQ(r.k->Nlist, 0);
        script.File(path);
        r.ctl->LoadBin();
        ASSERT_EQ(r.k->Nlist, 101);
        EXPECT_EQ(r.k->FrList[0], 500 * MHz);
        EXPECT_EQ(r.k->FrList[100], 700 * MHz);
        EXPECT_EQ(r.ctl->Form().Sheet, ShList);
        EXPECT_EQ(r.ctl->Form().ListNPoints, "101");
    }
    FreRig e;
    e.k->Plan().Fdistri = FdList;
    e.ctl->Show();
    // Saving from an empty list plan leaves the list empty, so OK stays disabled on the list
    // sheet.
    script.File(UserDir + "empty.fre").Text("none");
    e.ctl->SaveBin();
    EXPECT_EQ(e.k->Nlist, 0);
    e.ctl->SheetChanged(ShList);
    EXPECT_FALSE(e.ctl->Form().OkEnabled);
}

} // namespace
