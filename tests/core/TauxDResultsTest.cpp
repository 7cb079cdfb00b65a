// Result files: "*.bid" records built byte by byte from the layout load and
// saved files equal them; loads are staged (an invalid or incompatible file
// changes nothing); the GRA and TXT text exports byte for byte, their number
// forms with halves rounded away from zero, and their refusals.

#include "core/TauxD.h"

#include "core/Commun.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/Spe_m.h"
#include "core/WinDirs.h"
#include "core/gen_m.h"
#include "support/EmuLink.h"
#include "support/KufRig.h"
#include "support/Near.h"
#include "support/PromptScript.h"
#include "support/TempHome.h"
#include "ui/Displ.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

namespace {

// --- Records by hand ----------------------------------------------------------------

std::string Rec(int tag, std::initializer_list<uint8_t> data) {
    // Every record is a fixed ten bytes: the tag in byte 0, then payload bytes from byte 1, with
    // the unused remainder left zero.
    std::string r(10, '\0');
    r[0] = static_cast<char>(tag);
    std::size_t i = 1;
    for (uint8_t b : data)
        r[i++] = static_cast<char>(b);
    return r;
}
std::string TextRec(int tag, const std::string& s) {
    std::string r(10, '\0');
    r[0] = static_cast<char>(tag);
    // Byte 1 holds the text length and the characters start at byte 2, so a field holds at most
    // eight characters; longer texts are cut into several records with the same tag.
    r[1] = static_cast<char>(s.size());
    std::memcpy(&r[2], s.data(), s.size());
    return r;
}
std::string IntRec(int tag, int32_t v) {
    // The 32-bit value is stored little-endian in bytes 1..4, so 0x01020304 becomes 04 03 02 01
    // and -5 becomes FB FF FF FF.
    const auto u = static_cast<uint32_t>(v);
    return Rec(tag, {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)});
}
// The second value follows in bytes 5..8 in the same byte order, giving a pair such as band and
// subrange in one record.
std::string TwoIntRec(int tag, int32_t a, int32_t b) {
    std::string r = IntRec(tag, a);
    const auto u = static_cast<uint32_t>(b);
    for (int i = 0; i < 4; ++i)
        r[5 + i] = static_cast<char>(u >> (8 * i));
    return r;
}
// IEEE double, little-endian (this machine's own byte order).
std::string DoubleRec(int tag, double v) {
    // The eight bytes of the double fill bytes 1..8, and byte 9 stays zero.
    std::string r(10, '\0');
    r[0] = static_cast<char>(tag);
    std::memcpy(&r[1], &v, 8);
    return r;
}

// Gives the hand-built image the byte-vector form that EncodeBidFile returns, so the two compare
// directly.
std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Pairs each tag with a field as the assertions below do: 0 identification, 1 comment, 2 date
// text, 3 frequencies, 4 band and subrange, 5 first and last, 6 points per channel, 7 spectrum, 9
// and 10 reflection real and imaginary parts, 11 combination. The 20-character comment and the
// 20-character date text are each cut into 8 + 8 + 4 characters.
TEST(BidFile, RecordsByteForByte) {
    const std::string file =
        TextRec(0, "BIDFILE2") + TextRec(1, "Twenty-c") + TextRec(1, "har comm") +
        TextRec(1, "ent.") + TextRec(2, "09-Dec-2") + TextRec(2, "025 12:0") + TextRec(2, "0:00") +
        IntRec(3, 0x01020304) + IntRec(3, -5) + TwoIntRec(4, 2, 1) + TwoIntRec(5, 512, 514) +
        IntRec(6, 5) + DoubleRec(7, -20.5) + DoubleRec(7, 1.0 / 3) + DoubleRec(9, 0.25) +
        DoubleRec(9, -1e-300) + DoubleRec(10, 0) + DoubleRec(10, 0.75) + IntRec(11, 5);
    // Encoding this structure must give exactly the hand-built bytes, so the test fixes both the
    // record order and the order of fields within each record.
    TBidData d;
    d.Comment = "Twenty-char comment.";
    d.DateText = "09-Dec-2025 12:00:00";
    d.Fre = {0x01020304, -5};
    d.Channels = true;
    d.Band = 2;
    d.SubRng = 1;
    d.First = 512;
    d.Last = 514;
    d.NperChnl = 5;
    d.Spe = {-20.5, 1.0 / 3};
    d.RflRe = {0.25, -1e-300};
    d.RflIm = {0, 0.75};
    d.Comb = 5;
    EXPECT_EQ(EncodeBidFile(d), Bytes(file));

    TBidData r;
    // Decoding the same image must return every field, and Sca, which has no records in the image,
    // must come back empty.
    ASSERT_TRUE(DecodeBidFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), r));
    EXPECT_EQ(r.Comment, d.Comment);
    EXPECT_EQ(r.DateText, d.DateText);
    EXPECT_EQ(r.Fre, d.Fre);
    EXPECT_TRUE(r.Channels);
    EXPECT_EQ(r.Band, 2);
    EXPECT_EQ(r.SubRng, 1);
    EXPECT_EQ(r.First, 512);
    EXPECT_EQ(r.Last, 514);
    EXPECT_EQ(r.NperChnl, 5);
    EXPECT_EQ(r.Spe, d.Spe);
    EXPECT_TRUE(r.Sca.empty());
    EXPECT_EQ(r.RflRe, d.RflRe);
    EXPECT_EQ(r.RflIm, d.RflIm);
    EXPECT_EQ(r.Comb, 5);
}

TEST(BidFile, InvalidImagesChangeNothing) {
    const std::string id = TextRec(0, "BIDFILE2");
    std::string badLength = TextRec(1, "abc");
    // The length byte now claims nine characters, one more than the eight-byte text field holds.
    badLength[1] = 9;
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each case must fail, and the check on Comment shows that a refused image leaves the output
    // structure as it was. The partial record is five bytes, half a record, and the empty image
    // has no identification.
    const Case cases[] = {
        {"no identification first", TextRec(1, "x") + id},
        {"another identification", TextRec(0, "BIDFILE3")},
        {"tag 12", id + IntRec(12, 0)},
        {"partial record", id + std::string(5, '\0')},
        {"text longer than its field", id + badLength},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        TBidData d;
        d.Comment = "untouched";
        EXPECT_FALSE(
            DecodeBidFile(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), d))
            << c.name;
        EXPECT_EQ(d.Comment, "untouched") << c.name;
    }
    // A list stops at 2048 entries; the plan number is clamped to 1..7; two
    // of the three channel records are not a channel plan.
    std::string many = id;
    // 2050 frequency records with values 0..2049 are given; only the first 2048 are kept, so the
    // last one kept is 2047.
    for (int i = 0; i < 2050; ++i)
        many += IntRec(3, i);
    // Combination 9 lies above 7, so it is clamped to 7. The band/subrange and points-per-channel
    // records come without a first/last record, so Channels must stay false.
    many += IntRec(11, 9) + TwoIntRec(4, 1, 1) + IntRec(6, 2);
    TBidData d;
    ASSERT_TRUE(DecodeBidFile(reinterpret_cast<const uint8_t*>(many.data()), many.size(), d));
    EXPECT_EQ(d.Fre.size(), 2048u);
    EXPECT_EQ(d.Fre.back(), 2047);
    EXPECT_EQ(d.Comb, 7);
    EXPECT_FALSE(d.Channels);
}

// --- Saving and loading against the instrument ----------------------------------------

struct BidRig {
    EmuLink link;
    PromptScript prompts;
    // Writes a configuration file naming the device, initialises the instrument object and reads
    // system and spectrum configuration through the emulated link. It then turns reflection and
    // spectrum on with calibration marked valid and scalar off, and UpdateMode and ResetPlans
    // apply that before the plans are set.
    BidRig() {
        QFile f(QString::fromStdString(UserDir + "VANTOR.CFG"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Measurement system configuration]\r\nDEVNAME=Vantor Bid\r\n");
        f.close();
        TKuf& k = *KufObj;
        k.Init();
        EXPECT_TRUE(TransferSystemInfo());
        EXPECT_TRUE(ReadSpeConfig());
        k.Refl->Present = k.Spe->Present = k.Skalar->Present = true;
        k.Refl->Active = k.Spe->Active = true;
        k.Refl->CalOK = true;
        k.Skalar->Active = false;
        k.UpdateMode();
        k.ResetPlans();
        // Every plan becomes a five-point linear sweep from 10000000 to 10000800, which
        // SetFrequencies turns into N = 5.
        for (TFreAttr& p : k.Fattr) {
            p.Fdistri = FdLinear;
            p.Fstart = 10000000; // 100 MHz
            p.Fstop = 10000800;
            p.Nlin = 5;
        }
        k.SetFrequencies(true);
        EXPECT_EQ(k.N, 5);
        // Spectrum values are -10.25 - i/3 and reflection values are (0.1 i, -0.05 i); the save
        // test rebuilds the expected bytes from these same formulas.
        for (int i = 0; i < 5; ++i) {
            MeasSpe[i] = -10.25L - i / 3.0L;
            MeasRfl[i] = {0.1L * i, -0.05L * i};
        }
        k.MeasCount = 5;
        // Caption handling starts as "ask, don't use", so every load asks about the file's text,
        // and the hooks are cleared so no callback from another test runs.
        BidCaptionAsk = true;
        BidCaptionUse = false;
        ResultHooks = {};
    }
    // The caption flags and hooks are globals that the tests change, so they are put back for
    // later tests.
    ~BidRig() {
        ResultHooks = {};
        BidCaptionAsk = true;
        BidCaptionUse = false;
    }
    TKuf& K() { return *KufObj; }
    // Every file a test writes or expects lives in the emulated link's user folder.
    std::string Path(const std::string& name) { return link.UserDir() + name; }
    void Write(const std::string& name, const std::string& bytes) {
        QFile f(QString::fromStdString(Path(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
};

TEST(BidFile, SavedFileEqualsTheLayout) {
    BidRig r;
    const std::string path = r.Path("s.bid");
    // The file dialog answers with the path, and the comment prompt answers with ten characters,
    // which the save cuts into 8 + 2.
    r.prompts.File(path).Text("0123456789");
    std::string p = "old.bid";
    bool ok = false;
    // First argument false saves and second false is the interactive mode; p receives the chosen
    // path and ok the outcome.
    ASSERT_TRUE(SaveLoadMeasData(false, false, p, ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(p, path);
    EXPECT_EQ(r.prompts.Of(PromptScript::Kind::Input)[0].caption, "Enter comment");
    const std::string got = ReadWholeFile(path);
    // Ten bytes per record: 1 identification, 2 comment, 3 date, 5 frequencies, 5 spectrum, 5
    // real, 5 imaginary and 1 combination make 27 records, 270 bytes.
    ASSERT_EQ(got.size(), 10u * (1 + 2 + 3 + 5 + 5 + 5 + 5 + 1));
    // The date pieces, checked for their form, then taken as they are.
    const std::string date = got.substr(32, 8) + got.substr(42, 8) + got.substr(52, 4);
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d\d-[A-Z][a-z][a-z]-\d{4} \d\d:\d\d:\d\d)")))
        << date;
    std::string want = TextRec(0, "BIDFILE2") + TextRec(1, "01234567") + TextRec(1, "89") +
                       TextRec(2, date.substr(0, 8)) + TextRec(2, date.substr(8, 8)) +
                       TextRec(2, date.substr(16));
    const TKuf& k = r.K();
    for (int i = 0; i < 5; ++i)
        want += IntRec(3, k.FrBuilt[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 5; ++i)
        want += DoubleRec(7, static_cast<double>(-10.25L - i / 3.0L));
    for (int i = 0; i < 5; ++i)
        want += DoubleRec(9, static_cast<double>(0.1L * i));
    for (int i = 0; i < 5; ++i)
        want += DoubleRec(10, static_cast<double>(-0.05L * i));
    want += IntRec(11, 5);
    EXPECT_EQ(got, want);

    // Quiet: the automatic run's file and comment, no dialog.
    const std::string setup = r.Path("auto.stp");
    r.Write("auto.stp", "x");
    // Sets the output path and the setup file and clears add. With this hook set, the save asks
    // nothing and builds its own comment from the setup path.
    ResultHooks.AutoRun = [&](std::string& out, std::string& stp, bool& add) {
        out = r.Path("auto.bid");
        stp = setup;
        add = false;
        return true;
    };
    r.prompts.Clear();
    ASSERT_TRUE(SaveLoadMeasData(false, true, p, ok));
    EXPECT_TRUE(r.prompts.Prompts().empty());
    TBidData d;
    const std::string a = ReadWholeFile(r.Path("auto.bid"));
    ASSERT_TRUE(DecodeBidFile(reinterpret_cast<const uint8_t*>(a.data()), a.size(), d));
    // Only the start of the comment is fixed: "AutoRun: Setup=", the setup path and " ("; the rest
    // is not compared.
    EXPECT_EQ(d.Comment.rfind("AutoRun: Setup=" + setup + " (", 0), 0u) << d.Comment;

    // A file that cannot be created is reported and nothing is asked.
    ResultHooks.AutoRun = nullptr;
    r.prompts.Clear();
    // The dialog returns a path inside a folder that does not exist, and mrOk answers the error
    // message that follows.
    r.prompts.File(r.Path("no/such/folder/x.bid")).Button(mrOk);
    EXPECT_FALSE(SaveLoadMeasData(false, false, p, ok));
    EXPECT_FALSE(ok);
    // Two prompts are expected, the file dialog and the error, so no comment was asked before
    // creation failed.
    ASSERT_EQ(r.prompts.Prompts().size(), 2u);
    EXPECT_EQ(r.prompts.Prompts()[1].text,
              "Cannot create " + r.Path("no/such/folder/x.bid") + " file - operation aborted");
}

TEST(BidFile, LoadTakesTheFileAsMeasured) {
    BidRig r;
    const std::string path = r.Path("in.bid");
    // A small file with a comment, a date, four frequencies with uneven steps of 100, 200 and 400,
    // four spectrum values and combination 4, but no reflection records.
    std::string file = TextRec(0, "BIDFILE2") + TextRec(1, "Stub") + TextRec(2, "01-Feb-2");
    file += TextRec(2, "024 10:2") + TextRec(2, "0:30");
    const int32_t fre[] = {20000000, 20000100, 20000300, 20000700};
    for (int32_t f : fre)
        file += IntRec(3, f);
    for (int i = 0; i < 4; ++i)
        file += DoubleRec(7, -1.5 * i);
    file += IntRec(11, 4);
    r.Write("in.bid", file);
    int redraws = 0;
    // Counts only full redraws requested with mode 3.
    ResultHooks.RedrawAll = [&redraws](int32_t mode) { redraws += mode == 3; };
    // mrAll answers the question about using the file's text for the graph annotation.
    r.prompts.File(path).Button(mrAll);
    std::string p = "1.bid";
    bool ok = false;
    ASSERT_TRUE(SaveLoadMeasData(true, false, p, ok));
    EXPECT_TRUE(ok);
    TKuf& k = r.K();
    // Combination 4 switches reflection off and hides it, since the file carries no reflection
    // values.
    EXPECT_EQ(k.DevComb, 4);
    EXPECT_FALSE(k.Refl->Active);
    EXPECT_FALSE(k.Refl->Show);
    ASSERT_EQ(k.N, 4);
    EXPECT_EQ(k.Nlist, 4);
    // The uneven frequencies are taken as a four-entry list plan, and the emulator's frequency
    // table must receive exactly those values.
    EXPECT_EQ(k.Plan().Fdistri, FdList);
    EXPECT_EQ(r.link.Emu().FreTable(), (std::vector<int32_t>(fre, fre + 4))) << r.link.Emu().Log();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(k.Fr[static_cast<std::size_t>(i)], fre[i]);
        EXPECT_EQ(MeasSpe[i], -1.5L * i);
    }
    EXPECT_EQ(k.MeasCount, 4);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(LastBidComment, "Stub");
    // All: use the file's text from now on without asking.
    EXPECT_FALSE(BidCaptionAsk);
    EXPECT_TRUE(BidCaptionUse);
    // The caption is the comment, three spaces, then the date pieces joined back together.
    EXPECT_EQ(std::string(DisplObj->Types[DisplObj->Typ].Caption), "Stub   01-Feb-2024 10:20:30");
    const auto q = r.prompts.Of(PromptScript::Kind::Message)[0];
    EXPECT_EQ(
        q.text.rfind("Use file info for graph annotation [Stub   01-Feb-2024 10:20:30]\r\n", 0),
        0u);
    EXPECT_EQ(q.buttons, static_cast<unsigned>(mbYes | mbNo | mbAll | mbIgnore));
}

TEST(BidFile, RefusedLoadsChangeNothing) {
    BidRig r;
    TKuf& k = r.K();
    // Two frequencies: the smallest sweep the cases below build on.
    const std::string good = TextRec(0, "BIDFILE2") + IntRec(3, 20000000) + IntRec(3, 20000100);
    struct Case {
        const char* name;
        std::string file;
        std::string message;
        bool result;
    };
    const std::string bad = r.Path("bad.bid");
    const std::string scalar = r.Path("scalar.bid");
    // Only the invalid tag makes the call fail. The other two cases return true with ok false: a
    // file whose combination needs scalar values it lacks, and a file with a single frequency.
    const Case cases[] = {
        {"invalid tag", good + DoubleRec(7, 1) + DoubleRec(7, 2) + IntRec(12, 0),
         "Incorrect data file :" + bad + "\r\nOperation aborted", false},
        // Scalar analyzer only, but no scalar values.
        {"incompatible", good + DoubleRec(7, 1) + DoubleRec(7, 2) + IntRec(11, 2),
         "File " + scalar + ":\r\nData incompatible with system configuration", true},
        {"one frequency", TextRec(0, "BIDFILE2") + IntRec(3, 20000000) + DoubleRec(7, 1),
         "File " + bad + ":\r\nData incompatible with system configuration", true},
    };
    for (const Case& c : cases) {
        // The incompatible case writes a file of its own, so its message shows a path different
        // from the other cases.
        const std::string path = std::string(c.name) == "incompatible" ? scalar : bad;
        r.Write(path.substr(path.rfind('/') + 1), c.file);
        // Snapshot of the first five frequencies, to check that each refusal leaves them in place.
        const std::array<int32_t, 5> fr{k.Fr[0], k.Fr[1], k.Fr[2], k.Fr[3], k.Fr[4]};
        r.prompts.Clear();
        r.prompts.File(path).Button(mrOk);
        std::string p = "kept.bid";
        bool ok = true;
        EXPECT_EQ(SaveLoadMeasData(true, false, p, ok), c.result) << c.name;
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(r.prompts.Of(PromptScript::Kind::Message).at(0).text, c.message) << c.name;
        // An incompatible file still updates the path, while an unreadable file leaves the
        // previous path in place.
        EXPECT_EQ(p, c.result ? path : "kept.bid") << c.name;
        // Everything BidRig set must survive: combination 5, reflection and spectrum active with
        // scalar off, five points and the original measurements.
        EXPECT_EQ(k.DevComb, 5) << c.name;
        EXPECT_TRUE(k.Refl->Active && k.Spe->Active && !k.Skalar->Active) << c.name;
        EXPECT_EQ(k.N, 5) << c.name;
        EXPECT_EQ(k.MeasCount, 5) << c.name;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(k.Fr[static_cast<std::size_t>(i)], fr[static_cast<std::size_t>(i)]) << c.name;
            EXPECT_EQ(MeasSpe[i], -10.25L - i / 3.0L) << c.name;
        }
    }
}

TEST(BidFile, SaveAndLoadRoundTrip) {
    BidRig r;
    const std::string path = r.Path("rt.bid");
    // Script for the save (file, comment), then for the load (same file, then No to using its
    // text).
    r.prompts.File(path).Text("round trip").File(path).Button(mrNo);
    std::string p;
    bool ok = false;
    ASSERT_TRUE(SaveLoadMeasData(false, false, p, ok));
    std::vector<double> spe, re, im;
    for (int i = 0; i < 5; ++i) {
        spe.push_back(static_cast<double>(MeasSpe[i]));
        re.push_back(static_cast<double>(MeasRfl[i].re));
        im.push_back(static_cast<double>(MeasRfl[i].im));
        // Overwriting with 99 shows that the values checked after loading came from the file.
        MeasSpe[i] = MeasRfl[i].re = MeasRfl[i].im = 99;
    }
    ASSERT_TRUE(SaveLoadMeasData(true, false, p, ok));
    EXPECT_TRUE(ok);
    for (int i = 0; i < 5; ++i) {
        // Stored values are doubles, so they are compared with the double-converted originals, not
        // the Extended ones.
        EXPECT_EQ(MeasSpe[i], spe[static_cast<std::size_t>(i)]);
        EXPECT_EQ(MeasRfl[i].re, re[static_cast<std::size_t>(i)]);
        EXPECT_EQ(MeasRfl[i].im, im[static_cast<std::size_t>(i)]);
    }
    EXPECT_TRUE(BidCaptionAsk); // No: not this time, ask again
    EXPECT_FALSE(BidCaptionUse);
    EXPECT_TRUE(r.prompts.AllAnswered());
}

// --- Text export -----------------------------------------------------------------------

struct ExportRig {
    TempHome home;
    KufRig rig;
    TDispl disp;
    PromptScript prompts;
    // Keeps the global instrument and display objects so the destructor can restore them after
    // this rig's objects go away.
    TKuf* oldKuf = KufObj;
    TDispl* oldDispl = DisplObj;
    ExportRig() {
        KufObj = &rig.k;
        DisplObj = &disp;
        // The buffers allocated here are freed in the destructor before the globals are restored.
        AllocDataBuffers();
        ResultHooks = {};
        LastTxtComment.clear();
        TKuf& k = rig.k;
        k.Spe->Active = true;
        k.Refl->ShownNow = k.Spe->ShownNow = true;
        k.Fr[0] = 100000000; // 1 GHz
        k.Fr[1] = 150000000;
        k.Fr[2] = 200000000;
        k.MeasCount = 3;
        disp.Typ = DtLogMag;
        // Chosen for rounding at seven places: -3.00000005 prints as -3.0000001 and the spectrum's
        // -0.00000005 as -0.0000001.
        const Extended y[] = {-3.00000005L, -10.5L, -20.25L};
        // G values: (0.5, 0.5) has phase 45° and magnitude 0.7071068, (0, -1) has -90°, and (-1,
        // 0) has 180°.
        const complex g[] = {{0.5L, 0.5L}, {0, -1}, {-1, 0}};
        const Extended spe[] = {-40.123456789L, -0.00000005L, 12.5L};
        for (int i = 0; i < 3; ++i) {
            disp.YValues[static_cast<std::size_t>(i)] = y[i];
            MeasRfl[i] = g[i];
            ShownSpe[i] = spe[i];
        }
    }
    ~ExportRig() {
        FreeDataBuffers();
        KufObj = oldKuf;
        DisplObj = oldDispl;
        ResultHooks = {};
    }
    std::string Path(const std::string& n) { return home.Path() + "/" + n; }
};

TEST(ResultExport, GraLayout) {
    ExportRig r;
    const std::string path = r.Path("r.gra");
    r.prompts.File(path).Text("my comment");
    // True writes the GRA form; false, in the tests below, writes TXT.
    SaveResultsAsText(true);
    EXPECT_TRUE(r.prompts.AllAnswered());
    EXPECT_EQ(GraDumpFile, path);
    // Lines end in CRLF. The comment follows "% ", the column titles are joined by commas, and
    // each point is a "*" row with a 1-based index, tab-separated fields and a closing ";",
    // followed by END and an empty line.
    EXPECT_EQ(ReadWholeFile(path), "#\r\n"
                                   "% my comment\r\n"
                                   "^  7  7  7  7 \r\n"
                                   "   4  4  4  4  ;\r\n"
                                   "S/No,Freq (Hz),LogMag (dB),Phase (Deg),Spectr\r\n"
                                   "====================\r\n"
                                   "*\t1\t1000000000\t-3.0000001\t45.0000\t-40.1234568\t;\r\n"
                                   "*\t2\t1500000000\t-10.5000000\t-90.0000\t-0.0000001\t;\r\n"
                                   "*\t3\t2000000000\t-20.2500000\t180.0000\t12.5000000\t;\r\n"
                                   "END\r\n"
                                   "\r\n");
}

TEST(ResultExport, TxtLayouts) {
    struct Case {
        const char* name;
        uint8_t typ;
        bool spe;
        std::string want;
    };
    const Case cases[] = {
        {"LogMag with the spectrum", DtLogMag, true,
         "c\r\nFreq (Hz)\tLogMag (dB)\tPhase (Deg)\tSpectr\r\n"
         "1000000000\t-3.0000001\t45.0000\t-40.1234568\r\n"
         "1500000000\t-10.5000000\t-90.0000\t-0.0000001\r\n"
         "2000000000\t-20.2500000\t180.0000\t12.5000000\r\n\r\n"},
        // Phase: the magnitude of G first, then the displayed phase.
        {"Phase", DtPhase, false,
         "c\r\nFreq (Hz)\tMag\tPhase (Deg)\r\n"
         "1000000000\t0.7071068\t-3.0000\r\n"
         "1500000000\t1.0000000\t-10.5000\r\n"
         "2000000000\t1.0000000\t-20.2500\r\n\r\n"},
    };
    // Each case gets a fresh rig because it changes the display type and the spectrum flag and
    // writes the same file name.
    for (const Case& c : cases) {
        ExportRig r;
        r.disp.Typ = c.typ;
        r.rig.k.Spe->ShownNow = c.spe;
        const std::string path = r.Path("r.txt");
        r.prompts.File(path).Text("c");
        SaveResultsAsText(false);
        EXPECT_EQ(ReadWholeFile(path), c.want) << c.name;
        EXPECT_EQ(TxtDumpFile, path);
    }
}

TEST(ResultExport, OneFrequencyWritesPointIndexes) {
    ExportRig r;
    TKuf& k = r.rig.k;
    // All 201 points share one frequency, so the Freq column holds point indexes 0..200, and the
    // comment line gains the frequency as "1 GHz".
    for (int i = 0; i < 201; ++i) {
        k.Fr[static_cast<std::size_t>(i)] = 100000000;
        r.disp.YValues[static_cast<std::size_t>(i)] = -1;
    }
    k.MeasCount = 201;
    k.Spe->ShownNow = false;
    const std::string path = r.Path("one.txt");
    r.prompts.File(path).Text("fixed");
    SaveResultsAsText(false);
    const std::string t = ReadWholeFile(path);
    EXPECT_EQ(t.rfind("fixed  1 GHz\r\nFreq (Hz)\tLogMag (dB)\tPhase (Deg)\r\n0\t-1.0000000\t", 0),
              0u)
        << t.substr(0, 80);
    EXPECT_NE(t.find("\r\n200\t-1.0000000\t"), std::string::npos);
    // The stored comment is the typed text without the appended frequency.
    EXPECT_EQ(LastTxtComment, "fixed");
}

TEST(ResultExport, TimeDomain) {
    ExportRig r;
    r.disp.Typ = DtAbsTdr;
    r.rig.k.Spe->ShownNow = false;
    // No valid result: said, nothing asked, nothing written.
    r.prompts.Button(mrOk);
    SaveResultsAsText(false);
    ASSERT_EQ(r.prompts.Prompts().size(), 1u);
    EXPECT_EQ(r.prompts.Prompts()[0].text, "No measured data available");
    EXPECT_EQ(r.prompts.Prompts()[0].type, TMsgDlgType::Error);

    // Two result points and three spectrum bins. Bin k lies at k × step, and at 10 Hz per unit
    // that gives 0, 1000000 and 2000000 Hz, with magnitudes 1, 0.5 and 0.25 and phases 0, 90 and
    // 180 degrees.
    ResultHooks.TdrResultPoints = [] { return 2; };
    ResultHooks.TdrSpectrum = [](std::vector<complex>& bins, int32_t& step) {
        bins = {{1, 0}, {0, 0.5L}, {-0.25L, 0}};
        step = 100000; // 1 MHz
        return true;
    };
    r.disp.XValues[0] = 0.5L;
    r.disp.XValues[1] = 1.25L;
    r.disp.YValues[0] = 100;
    r.disp.YValues[1] = -0.000000125L;
    const std::string path = r.Path("tdr.txt");
    r.prompts.Clear();
    // Yes to adding the primary frequency-domain data after the time-domain rows.
    r.prompts.File(path).Text("t").Button(mrYes);
    SaveResultsAsText(false);
    EXPECT_TRUE(r.prompts.AllAnswered());
    EXPECT_EQ(r.prompts.Of(PromptScript::Kind::Message)[0].text,
              "Add primary frequency-domain data?");
    // The X column title comes from the caption of the X kind of the Abs TDR display type.
    const std::string xTitle = XKindCaptions[r.disp.Types[DtAbsTdr].TypX];
    EXPECT_EQ(ReadWholeFile(path), "t\r\n" + xTitle +
                                       "\tAbs TDR (mU)\r\n"
                                       "0.5000000\t100.0000000\r\n"
                                       "1.2500000\t-0.0000001\r\n"
                                       "\r\nPrimary frequency-domain data\r\n"
                                       "    Freq (Hz)      Mag      Phase (Deg)\r\n\r\n"
                                       "           0      1.0000        0.00\r\n"
                                       "     1000000      0.5000       90.00\r\n"
                                       "     2000000      0.2500      180.00\r\n"
                                       "\r\n");
    // The Yes answer is kept in AddFreqDomainData.
    EXPECT_TRUE(AddFreqDomainData);
}

TEST(ResultExport, AutomaticRunAndUnwritableFile) {
    ExportRig r;
    const std::string setup = r.home.WriteFile("auto.stp", "x");
    const std::string out = r.Path("0001.txt");
    ResultHooks.AutoRun = [&](std::string& o, std::string& s, bool& add) {
        o = out;
        s = setup;
        add = false;
        return true;
    };
    // With the automatic-run hook set, the text export asks nothing and starts its file with the
    // setup path.
    SaveResultsAsText(false);
    EXPECT_TRUE(r.prompts.Prompts().empty());
    const std::string t = ReadWholeFile(out);
    EXPECT_EQ(t.rfind("AutoRun: Setup=" + setup + " (", 0), 0u) << t.substr(0, 80);

    ResultHooks.AutoRun = nullptr;
    // mrOk answers the "File cannot be created" error raised for the path inside a missing folder.
    r.prompts.File(r.Path("missing/folder/x.gra")).Button(mrOk);
    SaveResultsAsText(true);
    ASSERT_EQ(r.prompts.Prompts().size(), 2u); // no comment asked
    EXPECT_EQ(r.prompts.Prompts()[1].text, "File cannot be created");
}

} // namespace
