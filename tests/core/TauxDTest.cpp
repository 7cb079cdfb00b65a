/*
 * Checks how frequency lists and calibrations are stored: buffer allocation, the invalid-point
 * test, the text list reader and writer, the binary record encoder and decoder, and the commands
 * that move lists between files and the global measurement system. Binary expectations are built
 * by hand from 10-byte records, so they never come from the encoder under test. Each command test
 * runs inside a ListRig. The rig installs its own TKuf as KufObj for the test's lifetime. A
 * PromptScript supplies the answers to file and comment prompts and records the prompts that were
 * shown.
 */
#include "core/TauxD.h"

#include "calib/ScaCal.h"
#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/WinDirs.h"
#include "support/PromptScript.h"

#include "support/Near.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One 10-byte record, built by hand from the file layout.
Bytes TextRec(uint8_t tag, const std::string& s, uint8_t len) {
    // Text record layout: byte 0 is the tag, byte 1 the declared length, and bytes 2 to 9 hold up
    // to eight characters padded with zeros. The length is written as given, so it can disagree
    // with the text; the invalid-file cases rely on that.
    Bytes r(10, 0);
    r[0] = tag;
    r[1] = len;
    std::memcpy(r.data() + 2, s.data(), std::min<std::size_t>(s.size(), 8));
    return r;
}
// Usual case: the declared length is the text's size, narrowed to one byte.
Bytes TextRec(uint8_t tag, const std::string& s) {
    return TextRec(tag, s, static_cast<uint8_t>(s.size()));
}
// Integer record: the tag, then the value's two's-complement bits in bytes 1 to 4, least
// significant byte first. For example, -5 becomes FB FF FF FF. Bytes 5 to 9 stay zero.
Bytes IntRec(uint8_t tag, int32_t v) {
    Bytes r(10, 0);
    r[0] = tag;
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        r[1 + i] = static_cast<uint8_t>(u >> (8 * i));
    return r;
}
// Double record: the tag, then the double's eight bytes in bytes 1 to 8, least significant first.
// A long double calibration value passes through this narrower type, so 0.1L comes back as the
// double nearest 0.1.
Bytes DoubleRec(uint8_t tag, double v) {
    Bytes r(10, 0);
    r[0] = tag;
    uint64_t u = 0;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i)
        r[1 + i] = static_cast<uint8_t>(u >> (8 * i));
    return r;
}
// Joins records in order into one file image.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Identification record that opens each valid file here; its eight characters fill the text field
// exactly.
Bytes IdRec() {
    return TextRec(0, "FREFILE3");
}

std::unique_ptr<TFreFileData> NewData() {
    return std::make_unique<TFreFileData>();
}

TEST(TauxDBuffers, AllocatedZeroFilledAndFreed) {
    AllocDataBuffers();
    ASSERT_NE(MeasRfl, nullptr);
    // The highest indices touched are 2047 for MeasRfl and 8191 for the others and for
    // TraceScreenY rows. They show the sizes the buffers are expected to have.
    MeasRfl[2047] = {3, 4};
    MeasSpe[8191] = 7;
    TraceScreenY[5][8191] = 99;
    // A second allocation starts from zeros again, wherever the blocks land.
    AllocDataBuffers();
    EXPECT_EQ(MeasRfl[2047].re, 0);
    EXPECT_EQ(MeasRfl[2047].im, 0);
    for (Extended* b : {MeasIncident, MeasSca, MeasSpe, ScaAverage, ShownDet1, ShownDet2, ShownDet3,
                        ShownDet4, ShownSca, ShownSpe})
        EXPECT_EQ(b[8191], 0);
    EXPECT_EQ(TraceScreenY[5][8191], 0);
    // Freeing sets the pointers to null, and a second FreeDataBuffers on the null pointers must do
    // no harm.
    FreeDataBuffers();
    EXPECT_EQ(MeasRfl, nullptr);
    EXPECT_EQ(TraceScreenY, nullptr);
    FreeDataBuffers();
}

TEST(TauxDInvalidPoint, MarkerAndRealReflections) {
    // The marker itself must count as invalid. The cases below are ordinary reflections that must
    // not, including magnitudes far above one.
    EXPECT_TRUE(IsInvalidPoint(InvalidReflection));
    // After a file with three significant digits.
    EXPECT_TRUE(IsInvalidPoint({1.00e30L, 1.00e30L}));
    EXPECT_FALSE(IsInvalidPoint({1, 0}));
    EXPECT_FALSE(IsInvalidPoint({-0.999L, 0.5L}));
    // A large value with mixed signs is still a real reading.
    EXPECT_FALSE(IsInvalidPoint({1e6L, -1e6L}));
}

TEST(TauxDTxtFreList, KeepsAscendingNumbersOnly) {
    TempHome home;
    // Lines are read in Hz and stored in counts of 10 Hz. 1e6 becomes 100000, and "2,5e6" takes
    // the comma as a decimal point and becomes 250000. "abc" is skipped and 3e6 becomes 300000.
    // 1.5e6 is dropped because it is not above 300000. The padded "  4e6  " becomes 400000, while
    // "4e6x" and "-1" add nothing. Both CRLF and LF line ends are accepted.
    const std::string path =
        home.WriteFile("a.txt", "1e6\r\n2,5e6\r\nabc\r\n3e6\n1.5e6\n  4e6  \n4e6x\n-1\n");
    std::vector<int32_t> list;
    // readFailed starts true to show that a successful read clears it.
    bool readFailed = true;
    ASSERT_TRUE(ReadTxtFreList(path, list, readFailed));
    EXPECT_FALSE(readFailed);
    EXPECT_EQ(list, (std::vector<int32_t>{100000, 250000, 300000, 400000}));
}

TEST(TauxDTxtFreList, StopsAt2048) {
    TempHome home;
    std::string text;
    // Line i holds i kHz, which is i*100 counts. The 2048 entries kept therefore run from 100 to
    // 204800, and the remaining lines are ignored without failing the read.
    for (int i = 1; i <= 3000; ++i)
        text += std::to_string(i * 1000) + "\n";
    std::vector<int32_t> list;
    bool readFailed = false;
    ASSERT_TRUE(ReadTxtFreList(home.WriteFile("b.txt", text), list, readFailed));
    ASSERT_EQ(list.size(), 2048u);
    EXPECT_EQ(list.front(), 100);
    EXPECT_EQ(list.back(), 204800);
}

TEST(TauxDTxtFreList, MissingFileIsNoReadFailure) {
    TempHome home;
    // The list starts non-empty to show that a missing file still empties it. The false return
    // alone signals the absence; readFailed stays false.
    std::vector<int32_t> list{1};
    bool readFailed = true;
    EXPECT_FALSE(ReadTxtFreList(home.Path() + "/none.txt", list, readFailed));
    EXPECT_FALSE(readFailed);
    EXPECT_TRUE(list.empty());
}

TEST(TauxDTxtFreList, RoundTripsExactCounts) {
    TempHome home;
    // Counts are written in Hz, so 1 count becomes "1E+1". 2147483647 counts is 21474836470 Hz,
    // above the int32 range, and still comes back exactly. 1000000000 is written but not read
    // back: it is below the value before it, and the reader keeps ascending values only.
    const std::vector<int32_t> counts{1, 123456789, 2147483647, 1000000000};
    const std::string path = home.Path() + "/rt.txt";
    ASSERT_TRUE(WriteTxtFreList(path, counts.data(), static_cast<int32_t>(counts.size())));
    // The first line ends in CRLF.
    EXPECT_EQ(ReadWholeFile(path).substr(0, 7), "1E+1\r\n1");
    std::vector<int32_t> back;
    bool readFailed = false;
    ASSERT_TRUE(ReadTxtFreList(path, back, readFailed));
    EXPECT_EQ(back, (std::vector<int32_t>{1, 123456789, 2147483647}));
}

TEST(TauxDTxtFreList, WriteFailureIsReported) {
    TempHome home;
    const int32_t one = 100;
    // A missing folder and an empty path both make the write return false.
    EXPECT_FALSE(WriteTxtFreList(home.Path() + "/no/such/dir/x.txt", &one, 1));
    EXPECT_FALSE(WriteTxtFreList("", &one, 1));
}

// A list with a 20-character comment, as the frequency dialog writes it.
TEST(TauxDBinFreList, ListFileByteForByte) {
    auto d = NewData();
    // The 20 characters split into records of 8, 8 and 4, each with its own length byte.
    d->Comment = "Twenty characters ok";
    d->NList = 3;
    d->List[0] = 100000;
    // Unlike the text reader, the binary path keeps a negative entry and a descending one.
    d->List[1] = -5;
    d->List[2] = 2147483647;
    d->Cal[FreScaNormal].Have = true; // not selected: not written
    d->Cal[FreScaNormal].N = 1;
    const Bytes fixture =
        Cat({IdRec(), TextRec(1, "Twenty c"), TextRec(1, "haracter"), TextRec(1, "s ok"),
             IntRec(2, 100000), IntRec(2, -5), IntRec(2, 2147483647)});
    // The list selection writes only the identification, comment and list records.
    EXPECT_EQ(EncodeFreFile(*d, FreSelList), fixture);

    auto back = NewData();
    TFreReadResult found;
    // found reports what the decoder met in the file; here it saw three list records.
    ASSERT_TRUE(DecodeFreFile(fixture.data(), fixture.size(), FreSelList, *back, found));
    EXPECT_EQ(back->Comment, "Twenty characters ok");
    EXPECT_EQ(back->NList, 3);
    EXPECT_EQ(back->List[1], -5);
    EXPECT_EQ(back->List[2], 2147483647);
    EXPECT_EQ(found.NList, 3);
}

// The companion of a setup: list and all four calibrations.
Bytes FullFixture() {
    // For each calibration, the frequency records come first, then the values, then one power
    // record. Each calibration has its own tags: 7, 3 and 11 for scalar Normal, and 10, 6 and 14
    // for spectrum Semivector.
    return Cat({IdRec(), TextRec(1, "RUN.fre"), IntRec(2, 1000), IntRec(2, 2000),
                // scalar Normal: 2 points
                IntRec(7, 1000), IntRec(7, 2000), DoubleRec(3, -1.5), DoubleRec(3, 0.25),
                DoubleRec(11, 5.0),
                // spectrum Semivector: 1 point
                IntRec(10, 1500), DoubleRec(6, 3.0), DoubleRec(14, -10.0)});
}

TEST(TauxDBinFreList, CompanionFileByteForByte) {
    auto d = NewData();
    d->Comment = "RUN.fre";
    d->NList = 2;
    d->List[0] = 1000;
    d->List[1] = 2000;
    TFreCal& sn = d->Cal[FreScaNormal];
    sn.Have = true;
    sn.N = 2;
    sn.Freq[0] = 1000;
    sn.Freq[1] = 2000;
    sn.Val[0] = -1.5L;
    sn.Val[1] = 0.25L;
    sn.Power = 5;
    TFreCal& ps = d->Cal[FreSpeSemi];
    ps.Have = true;
    ps.N = 1;
    ps.Freq[0] = 1500;
    ps.Val[0] = 3;
    ps.Power = -10;
    d->Cal[FreScaSemi].N = 5; // absent: not written
    EXPECT_EQ(EncodeFreFile(*d, FreSelAll), FullFixture());

    const Bytes f = FullFixture();
    auto back = NewData();
    back->Cal[FreScaSemi].Have = true; // present before, no records now
    TFreReadResult found;
    ASSERT_TRUE(DecodeFreFile(f.data(), f.size(), FreSelAll, *back, found));
    EXPECT_TRUE(back->Cal[FreScaNormal].Have);
    EXPECT_EQ(back->Cal[FreScaNormal].N, 2);
    EXPECT_EQ(back->Cal[FreScaNormal].Val[0], -1.5L);
    EXPECT_EQ(back->Cal[FreScaNormal].Freq[1], 2000);
    EXPECT_EQ(back->Cal[FreScaNormal].Power, 5.0);
    // With FreSelAll, a calibration the file does not carry is cleared: Have becomes false and N
    // becomes 0, whatever it held before.
    EXPECT_FALSE(back->Cal[FreScaSemi].Have);
    EXPECT_EQ(back->Cal[FreScaSemi].N, 0);
    EXPECT_TRUE(back->Cal[FreSpeSemi].Have);
    EXPECT_EQ(back->Cal[FreSpeSemi].Power, -10.0);
    // Saving what was loaded gives the same file.
    EXPECT_EQ(EncodeFreFile(*back, FreSelAll), f);
}

TEST(TauxDBinFreList, ListAloneLeavesCalibrationsUntouched) {
    const Bytes f = FullFixture();
    auto d = NewData();
    // Seeds a calibration and a list entry past the file's end. Together they show that FreSelList
    // changes only NList and the first NList entries.
    d->Cal[FreScaNormal].Have = true;
    d->Cal[FreScaNormal].N = 7;
    d->Cal[FreScaNormal].Val[0] = 42;
    d->Cal[FreScaNormal].Freq[0] = 77;
    d->Cal[FreScaNormal].Power = 1.25;
    d->List[5] = 1234; // beyond what the file brings: stays
    TFreReadResult found;
    ASSERT_TRUE(DecodeFreFile(f.data(), f.size(), FreSelList, *d, found));
    EXPECT_EQ(d->NList, 2);
    EXPECT_EQ(d->List[1], 2000);
    EXPECT_EQ(d->List[5], 1234);
    EXPECT_TRUE(d->Cal[FreScaNormal].Have);
    EXPECT_EQ(d->Cal[FreScaNormal].N, 7);
    EXPECT_EQ(d->Cal[FreScaNormal].Val[0], 42);
    EXPECT_EQ(d->Cal[FreScaNormal].Freq[0], 77);
    EXPECT_EQ(d->Cal[FreScaNormal].Power, 1.25);
}

TEST(TauxDBinFreList, ValuesWithoutAsManyFrequenciesAreNotPresent) {
    // The spectrum Semivector calibration gets 100 value records but only 99 frequency records.
    // The decoder sets N to the value count but leaves Have false, since the counts differ.
    std::vector<Bytes> parts{IdRec()};
    for (int i = 0; i < 100; ++i)
        parts.push_back(DoubleRec(6, i));
    for (int i = 0; i < 99; ++i)
        parts.push_back(IntRec(10, 1000 + i));
    Bytes f;
    for (const auto& p : parts)
        f.insert(f.end(), p.begin(), p.end());
    auto d = NewData();
    TFreReadResult found;
    ASSERT_TRUE(DecodeFreFile(f.data(), f.size(), FreSelAll, *d, found));
    EXPECT_FALSE(d->Cal[FreSpeSemi].Have);
    EXPECT_EQ(d->Cal[FreSpeSemi].N, 100);
    // Without the frequency bit the frequencies are not admitted either.
    auto e = NewData();
    // With the frequency bit off, found.NFreq stays 0 as well, so the selection also governs what
    // is counted.
    ASSERT_TRUE(DecodeFreFile(f.data(), f.size(), 1u << 6, *e, found));
    EXPECT_FALSE(e->Cal[FreSpeSemi].Have);
    EXPECT_EQ(found.NFreq[FreSpeSemi], 0);
}

TEST(TauxDBinFreList, InvalidFilesChangeNothing) {
    // 2049 list records, one more than the 2048 kept; the file is still accepted, as the end of
    // the test shows.
    std::vector<Bytes> longList{IdRec()};
    for (int i = 0; i < 2049; ++i)
        longList.push_back(IntRec(2, i + 1));
    Bytes tooMany;
    for (const auto& p : longList)
        tooMany.insert(tooMany.end(), p.begin(), p.end());
    // The file is 20 bytes cut to 17, leaving the second record with 7 of its 10 bytes.
    Bytes partial = Cat({IdRec(), IntRec(2, 5)});
    partial.resize(partial.size() - 3);
    // Tags 15 and 240 are unknown but within range. They are skipped, and the list record after
    // them still loads.
    Bytes unknownTags = Cat({IdRec(), IntRec(15, 1), IntRec(240, 1), IntRec(2, 9)});

    struct Case {
        const char* name;
        Bytes file;
    };
    const std::vector<Case> cases = {
        {"other identification", Cat({TextRec(0, "FREFILE2"), IntRec(2, 9)})},
        {"identification length above its field", Cat({TextRec(0, "FREFILE3", 9)})},
        {"comment length above its field", Cat({IdRec(), TextRec(1, "abc", 200)})},
        {"no identification first", Cat({IntRec(2, 9), IdRec()})},
        {"tag above 240", Cat({IdRec(), IntRec(2, 9), IntRec(241, 0)})},
        {"trailing partial record", partial},
        {"empty file", {}},
    };
    // For each case the call must return false, and the sentinel entry 4711, NList 1 and comment
    // "old" must survive untouched.
    for (const auto& c : cases) {
        auto d = NewData();
        d->NList = 1;
        d->List[0] = 4711;
        d->Comment = "old";
        TFreReadResult found;
        EXPECT_FALSE(DecodeFreFile(c.file.data(), c.file.size(), FreSelAll, *d, found)) << c.name;
        EXPECT_EQ(d->NList, 1) << c.name;
        EXPECT_EQ(d->List[0], 4711) << c.name;
        EXPECT_EQ(d->Comment, "old") << c.name;
    }
    auto d = NewData();
    TFreReadResult found;
    ASSERT_TRUE(DecodeFreFile(unknownTags.data(), unknownTags.size(), FreSelAll, *d, found));
    EXPECT_EQ(d->NList, 1);
    EXPECT_EQ(d->List[0], 9);

    // More than 2048 records of a tag: the first 2048 are the list.
    auto many = NewData();
    ASSERT_TRUE(DecodeFreFile(tooMany.data(), tooMany.size(), FreSelAll, *many, found));
    EXPECT_EQ(many->NList, 2048);
    EXPECT_EQ(many->List[0], 1);
    EXPECT_EQ(many->List[2047], 2048);
}

// --- Commands on the measurement system ------------------------------------------

struct ListRig {
    TempHome home;
    PromptScript script;
    TKuf k;
    // One flag per record kind the load found. In these tests index 0 marks the list and index 2 a
    // scalar calibration.
    std::array<bool, 13> found{};
    ListRig() {
        InitWinDirs();
        k.Skalar = std::make_unique<TSkalar>();
        k.Skalar->Init();
        k.Spe = std::make_unique<TSpe>();
        // Points the global KufObj at this rig's system, which the commands read and write. The
        // destructor resets it because k is destroyed with the rig.
        KufObj = &k;
        // The remembered comment, which the comment prompt offers as its default.
        LastFreComment = "previous";
    }
    ~ListRig() { KufObj = nullptr; }
    std::string PathOf(const std::string& name) const { return home.Path() + "/" + name; }
    // Fills FrBuilt and NBuilt, the built plan that binary saves write. k.Fr, the sweep table, is
    // kept separate.
    void Built(const std::vector<int32_t>& t) {
        std::copy(t.begin(), t.end(), k.FrBuilt.begin());
        k.NBuilt = static_cast<uint16_t>(t.size());
    }
};

TEST(TauxDFreListCommands, BinaryListThroughTheDialogs) {
    ListRig r;
    r.Built({100000, 200000});
    r.k.Fr[0] = 99999; // a point frame's frequency: not what is saved
    const std::string path = r.PathOf("plan.fre");
    // p goes in as the previous file, and the dialog offers its name "old.fre". On success p takes
    // the chosen path.
    std::string p = r.PathOf("old.fre");
    // Queues the answers: the save dialog returns path, and the comment prompt returns "Sweep A".
    r.script.File(path).Text("Sweep A");
    // The first flag false means save; the second false means dialogs are shown.
    ASSERT_TRUE(SaveLoadBinFreList(false, false, p, r.found, FreSelList));
    EXPECT_EQ(p, path);
    EXPECT_EQ(LastFreComment, "Sweep A");
    const auto inputs = r.script.Of(PromptScript::Kind::Input);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].caption, "Enter comment");
    EXPECT_EQ(inputs[0].text, "Comment:");
    EXPECT_EQ(inputs[0].deflt, "previous");
    const auto files = r.script.Of(PromptScript::Kind::File);
    EXPECT_EQ(files[0].file.Title, "Save Binary Frequency List");
    EXPECT_EQ(files[0].file.FileName, "old.fre");
    const std::string bytes = ReadWholeFile(path);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()),
              Cat({IdRec(), TextRec(1, "Sweep A"), IntRec(2, 100000), IntRec(2, 200000)}));

    r.script.File(path);
    // Load through the dialog: the list goes into Nlist and FrList and the comment into ListInfo.
    // found[0] marks the list, and found[1] stays false.
    ASSERT_TRUE(SaveLoadBinFreList(true, false, p, r.found, FreSelList));
    EXPECT_EQ(r.k.Nlist, 2);
    EXPECT_EQ(r.k.FrList[1], 200000);
    EXPECT_EQ(r.k.ListInfo, "Sweep A");
    EXPECT_TRUE(r.found[0]);
    EXPECT_FALSE(r.found[1]);
    EXPECT_TRUE(r.script.AllAnswered());
}

TEST(TauxDFreListCommands, CompanionFileCarriesTheCalibrations) {
    const std::string name = "RUN.fre";
    std::string path;
    Bytes written;
    {
        ListRig r;
        r.Built({1000, 2000});
        TScaCal& sc = r.k.Skalar->Cal;
        sc.Have[1] = true;
        sc.NCal[1] = 2;
        sc.CalFreq[1][0] = 1000;
        sc.CalFreq[1][1] = 2000;
        sc.CalVal[1][0] = 0.1L; // travels as a double
        sc.CalVal[1][1] = -2;
        sc.CalPower[1] = 3;
        path = r.PathOf(name);
        // Quiet save: no prompts appear, and the file's name is written as its comment.
        ASSERT_TRUE(SaveLoadBinFreList(false, true, path, r.found, FreSelAll));
        EXPECT_TRUE(r.script.Prompts().empty());
        const std::string b = ReadWholeFile(path);
        written.assign(b.begin(), b.end());
        // Scalar calibration 1 is written with tag 8 for frequencies, 4 for values and 12 for
        // power.
        EXPECT_EQ(written,
                  Cat({IdRec(), TextRec(1, name), IntRec(2, 1000), IntRec(2, 2000), IntRec(8, 1000),
                       IntRec(8, 2000), DoubleRec(4, 0.1), DoubleRec(4, -2), DoubleRec(12, 3)}));
    }
    ListRig r;
    // A second rig, with a fresh system, loads the file the first one wrote.
    const std::string p2 = r.home.WriteFile(name, std::string(written.begin(), written.end()));
    // The spectrum analyzer's Semivector correction was on: the file has no
    // such calibration, so it goes off.
    r.k.Spe->Cal.CalTyp = 1;
    r.k.Spe->Cal.Have[1] = true;
    r.k.Spe->Cal.CalIsOn = true;
    std::string p = p2;
    ASSERT_TRUE(SaveLoadBinFreList(true, true, p, r.found, FreSelAll));
    const TScaCal& sc = r.k.Skalar->Cal;
    EXPECT_TRUE(sc.Have[1]);
    EXPECT_EQ(sc.NCal[1], 2);
    // 0.1L comes back as the double nearest 0.1, widened again.
    EXPECT_EQ(sc.CalVal[1][0], static_cast<Extended>(0.1));
    EXPECT_EQ(sc.CalPower[1], 3);
    // found[0] is the list and found[2] the scalar calibration; the other three flags stay false.
    EXPECT_EQ((std::array<bool, 5>{r.found[0], r.found[1], r.found[2], r.found[3], r.found[4]}),
              (std::array<bool, 5>{true, false, true, false, false}));
    EXPECT_FALSE(r.k.Spe->Cal.Have[1]);
    EXPECT_FALSE(r.k.Spe->Cal.CalIsOn);
    EXPECT_EQ(r.k.ListInfo, name);
}

TEST(TauxDFreListCommands, IncorrectFileChangesNothing) {
    ListRig r;
    r.k.Nlist = 1;
    r.k.FrList[0] = 4711;
    // Ten zero bytes form a tag-0 record with empty text, not the identification, so the file is
    // rejected.
    const std::string bad = r.home.WriteFile("bad.fre", std::string(10, '\0'));
    std::string p = r.PathOf("before.fre");
    r.script.File(bad);
    EXPECT_FALSE(SaveLoadBinFreList(true, false, p, r.found, FreSelList));
    // On failure p keeps its previous path.
    EXPECT_EQ(p, r.PathOf("before.fre"));
    EXPECT_EQ(r.k.Nlist, 1);
    EXPECT_EQ(r.k.FrList[0], 4711);
    const auto msgs = r.script.Of(PromptScript::Kind::Message);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].text, "Incorrect frequency file :" + bad + "\r\nOperation aborted");
    // Quiet: no message, the same refusal.
    p = bad;
    // A quiet load of the same file is refused without a second message.
    EXPECT_FALSE(SaveLoadBinFreList(true, true, p, r.found, FreSelList));
    EXPECT_EQ(r.script.Of(PromptScript::Kind::Message).size(), 1u);
}

TEST(TauxDFreListCommands, WriteFailuresAreReported) {
    ListRig r;
    r.Built({1000});
    const std::string nowhere = r.PathOf("no/such/folder/x.fre");
    std::string p = nowhere;
    // A quiet save to a missing folder fails without any prompt, not even a message.
    EXPECT_FALSE(SaveLoadBinFreList(false, true, p, r.found, FreSelAll));
    EXPECT_TRUE(r.script.Prompts().empty());
    r.script.File(nowhere).Text("c");
    // The same failure with dialogs shows "File cannot be created". SaveTxtFreList below does the
    // same and leaves t unchanged.
    EXPECT_FALSE(SaveLoadBinFreList(false, false, p, r.found, FreSelList));
    r.script.File(r.PathOf("no/such/folder/x.txt"));
    std::string t = r.PathOf("keep.txt");
    EXPECT_FALSE(SaveTxtFreList(t));
    EXPECT_EQ(t, r.PathOf("keep.txt"));
    const auto msgs = r.script.Of(PromptScript::Kind::Message);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].text, "File cannot be created");
    EXPECT_EQ(msgs[1].text, "File cannot be created");
}

TEST(TauxDFreListCommands, TextListsThroughTheDialogs) {
    ListRig r;
    r.k.ListInfo = "old description";
    // The file reads 2e6, 1e6, 3e6. 1e6 is not above 2e6 and is dropped, leaving 200000 and
    // 300000. A text load also clears ListInfo.
    const std::string src = r.home.WriteFile("in.txt", "2e6\n1e6\n3e6\n");
    std::string p;
    r.script.File(src);
    ASSERT_TRUE(LoadTxtFreList(p));
    EXPECT_EQ(r.k.Nlist, 2);
    EXPECT_EQ(r.k.FrList[0], 200000);
    EXPECT_EQ(r.k.FrList[1], 300000);
    EXPECT_TRUE(r.k.ListInfo.empty());

    // A file that cannot be opened makes the load return false with the "cannot be opened"
    // message.
    r.script.File(r.PathOf("gone.txt"));
    EXPECT_FALSE(LoadTxtFreList(p));
    const auto msgs = r.script.Of(PromptScript::Kind::Message);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].text, "File \"" + r.PathOf("gone.txt") + "\" cannot be opened");

    // The sweep table is written, not the plan table it was built from.
    r.Built({100000, 150000});
    const std::vector<int32_t> sweep = {200000, 250000, 300000};
    std::copy(sweep.begin(), sweep.end(), r.k.Fr.begin());
    r.k.N = 3;
    r.script.File(r.PathOf("out.txt"));
    ASSERT_TRUE(SaveTxtFreList(p));
    // 200000 counts print as "2E+6" and 250000 as "2.5E+6", each line ending in CRLF. p holds the
    // path chosen in the dialog.
    EXPECT_EQ(ReadWholeFile(p), "2E+6\r\n2.5E+6\r\n3E+6\r\n");
    EXPECT_EQ(r.script.Of(PromptScript::Kind::File).back().file.Title, "Save Text Frequency List");
}

} // namespace
