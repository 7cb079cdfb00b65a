// TDR result files built byte by byte from their record layout: loading,
// saving the same bytes, rejected files that change nothing, and recovery.

#include "core/RecIO.h"
#include "core/WinDirs.h"

#include "support/Near.h"
#include "support/PromptScript.h"
#include "support/TdrRig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Rec = std::array<uint8_t, 11>;

// Lays out a text record: the tag in byte 0, the length in byte 1 and the characters from byte 2,
// with the rest zero. The files split texts into pieces of at most 8 characters.
Rec Text(uint8_t tag, const std::string& s) {
    Rec r{};
    r[0] = tag;
    r[1] = static_cast<uint8_t>(s.size());
    std::copy(s.begin(), s.end(), r.begin() + 2);
    return r;
}
// Writes two int32 values little-endian in bytes 1-4 and 5-8. For example, 1000000 (0x000F4240)
// becomes 40 42 0F 00.
Rec Ints(uint8_t tag, int32_t a, int32_t b = 0) {
    Rec r{};
    r[0] = tag;
    for (int i = 0; i < 4; ++i) {
        r[1 + i] = static_cast<uint8_t>(static_cast<uint32_t>(a) >> (8 * i));
        r[5 + i] = static_cast<uint8_t>(static_cast<uint32_t>(b) >> (8 * i));
    }
    return r;
}
// The value bytes come from ExtendedToBytes, the encoding the loader reverses with
// ExtendedFromBytes.
Rec Real(uint8_t tag, Extended v) {
    Rec r{};
    r[0] = tag;
    ExtendedToBytes(v, r.data() + 1);
    return r;
}

// The record order is: identification, date pieces, comment pieces, band, bit count, then all
// imaginary and all real bins. Both texts are 20 characters, so each splits into pieces of 8, 8
// and 4.
struct FileImage {
    std::vector<Rec> recs;
    std::vector<Extended> re, im;
    std::string date = "14-Dec-2026 18:00:00";
    std::string comment = "Cable A, 7 m section";
    int32_t fmin = 1000000, fmax = 300000000, bits = 10;

    explicit FileImage(int32_t bins = 512) {
        // The fixed seed makes the bin values repeat from run to run. Real parts lie within ±1/3
        // and imaginary parts within ±1/7.
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> u(-1, 1);
        for (int32_t i = 0; i < bins; ++i) {
            re.push_back(u(rng) / 3);
            im.push_back(u(rng) / 7);
        }
        recs.push_back(Text(0, "TDRFILE2"));
        for (std::size_t i = 0; i < date.size(); i += 8)
            recs.push_back(Text(6, date.substr(i, 8)));
        for (std::size_t i = 0; i < comment.size(); i += 8)
            recs.push_back(Text(5, comment.substr(i, 8)));
        recs.push_back(Ints(4, fmin, fmax));
        recs.push_back(Ints(3, bits));
        for (const Extended v : im)
            recs.push_back(Real(2, v));
        for (const Extended v : re)
            recs.push_back(Real(1, v));
    }
    // Joins the 11-byte records with no header or padding.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> b;
        for (const Rec& r : recs)
            b.insert(b.end(), r.begin(), r.end());
        return b;
    }
};

// A failed ASSERT here returns only from this helper, not from the calling test.
void Write(const QString& path, const std::vector<uint8_t>& b) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<qint64>(b.size()));
}

// An unreadable file yields an empty vector, so comparisons fail instead of crashing.
std::vector<uint8_t> Read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray a = f.readAll();
    return {a.begin(), a.end()};
}

// Each test runs with the temporary directory as both the current directory and UserDir. The
// relative "$$$.TDR" therefore lands inside it. TearDown restores both.
struct TdrFile : ::testing::Test {
    QTemporaryDir dir;
    QString old = QDir::currentPath();
    std::string oldUserDir = UserDir;
    TdrRig r{1000, 300000000, 2048, 1000};
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir::setCurrent(dir.path());
        UserDir = dir.path().toStdString() + "/";
    }
    void TearDown() override {
        QDir::setCurrent(old);
        UserDir = oldUserDir;
    }
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
};

TEST_F(TdrFile, ByteBuiltFileLoadsAndSavesTheSameBytes) {
    const FileImage img;
    // The 3 + 3 comes from the 20-character date and comment, split into 8-character pieces.
    ASSERT_EQ(img.recs.size(), 1u + 3 + 3 + 1 + 1 + 512 + 512);
    Write(QString::fromStdString(Path("a.tdr")), img.Bytes());
    PromptScript script;
    script.File(Path("a.tdr")).Button(mrNo);
    // It starts true so the test can see SaveLoad clear it.
    bool cancelled = true;
    ASSERT_TRUE(r.tdr.SaveLoad(1, false, false, cancelled));
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(script.AllAnswered());
    EXPECT_EQ(script.Prompts().back().text,
              "Use file info for graph annotation (Cable A, 7 m section   14-Dec-2026 18:00:00)?");
    EXPECT_EQ(r.tdr.TdrPath, Path("a.tdr"));
    EXPECT_EQ(r.tdr.NumBits, 10);
    EXPECT_EQ(r.tdr.Fmin, 1000000);
    EXPECT_EQ(r.tdr.Fmax, 300000000);
    EXPECT_EQ(r.tdr.DateText, img.date);
    EXPECT_EQ(r.tdr.Comment, img.comment);
    EXPECT_FALSE(r.tdr.UseFileInfo);
    for (int32_t i = 0; i < 512; ++i) {
        ASSERT_EQ(r.tdr.SpecRe[i], img.re[i]) << i;
        ASSERT_EQ(r.tdr.SpecIm[i], img.im[i]) << i;
        ASSERT_EQ(r.tdr.SaveRe[i], img.re[i]) << i;
    }
    // Bins past the 512 in the file stay zero.
    EXPECT_EQ(r.tdr.SpecRe[512], 0);

    // Saved with the same comment: the same records, the date of now.
    script.Clear();
    script.File(Path("b.tdr")).Text(img.comment);
    // Nfft is set from the loaded bit count so the save writes the same 512 bins.
    r.tdr.Nfft = 1 << r.tdr.NumBits;
    ASSERT_TRUE(r.tdr.SaveLoad(0, false, false, cancelled));
    ASSERT_EQ(r.tdr.DateText.size(), 20u);
    // Rebuild the expected image with the save's date text.
    std::vector<uint8_t> expect = img.Bytes();
    // The date pieces are records 1 to 3, starting at byte (1 + piece) * 11. Only they differ from
    // the loaded image.
    for (int piece = 0; piece < 3; ++piece) {
        const Rec d = Text(6, r.tdr.DateText.str().substr(piece * 8, 8));
        std::copy(d.begin(), d.end(), expect.begin() + (1 + piece) * 11);
    }
    EXPECT_EQ(Read(QString::fromStdString(Path("b.tdr"))), expect);
}

TEST_F(TdrFile, RecordsInAnyOrderLoadAlike) {
    FileImage img;
    std::mt19937 rng(9);
    // The identification record may now sit anywhere, and tag 77 is an unknown record the loader
    // must skip.
    std::shuffle(img.recs.begin(), img.recs.end(), rng);
    img.recs.push_back(Text(77, "ignored")); // unknown tag
    Write("$$$.TDR", img.Bytes());
    bool cancelled = false;
    // The third argument true uses "$$$.TDR" in the current directory, so no file dialog is
    // scripted.
    ASSERT_TRUE(r.tdr.SaveLoad(1, false, true, cancelled));
    // Pieces of one text keep their file order among themselves.
    std::string date, comment;
    // The expected texts are rebuilt in shuffled order, since pieces of one text are joined in the
    // order they appear in the file.
    for (const Rec& rec : img.recs)
        if (rec[0] == 6 || rec[0] == 5)
            (rec[0] == 6 ? date : comment) +=
                std::string(rec.begin() + 2, rec.begin() + 2 + rec[1]);
    EXPECT_EQ(r.tdr.DateText, date);
    std::vector<Extended> re;
    for (const Rec& rec : img.recs)
        if (rec[0] == 1)
            re.push_back(ExtendedFromBytes(rec.data() + 1));
    for (int32_t i = 0; i < 512; ++i)
        ASSERT_EQ(r.tdr.SpecRe[i], re[i]) << i;
}

TEST_F(TdrFile, RejectedFilesChangeNothing) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool message;
    };
    FileImage good;
    FileImage wrongId;
    // This adds a second identification record with other text after the correct one.
    wrongId.recs.push_back(Text(0, "BIDFILE2"));
    FileImage noId;
    noId.recs.erase(noId.recs.begin());
    std::vector<uint8_t> partial = good.Bytes();
    // Dropping one byte leaves the last record short.
    partial.pop_back();
    FileImage longPiece;
    // The first date piece claims 9 characters.
    longPiece.recs[1][1] = 9;
    const Case cases[] = {
        {"wrong identification", wrongId.Bytes(), true},
        {"no identification", noId.Bytes(), false},
        {"partial record", partial, false},
        {"text piece longer than 8", longPiece.Bytes(), false},
    };
    for (const Case& c : cases) {
        // The state is set apart from the file's values, so any partial load would show up in the
        // checks.
        r.tdr.TdrPath = "before.tdr";
        r.tdr.NumBits = 12;
        r.tdr.Fmin = 5;
        std::fill(r.tdr.SpecRe.begin(), r.tdr.SpecRe.end(), Extended{0.5L});
        const auto saveRe = r.tdr.SaveRe;
        Write(QString::fromStdString(Path("x.tdr")), c.bytes);
        PromptScript script;
        script.File(Path("x.tdr"));
        bool cancelled = false;
        EXPECT_FALSE(r.tdr.SaveLoad(1, false, false, cancelled)) << c.what;
        EXPECT_EQ(script.Of(PromptScript::Kind::Message).size(), c.message ? 1u : 0u) << c.what;
        if (c.message) {
            EXPECT_EQ(script.Prompts().back().text, "Incorrect file - operation aborted");
        }
        EXPECT_EQ(r.tdr.TdrPath, "before.tdr") << c.what;
        EXPECT_EQ(r.tdr.NumBits, 12) << c.what;
        EXPECT_EQ(r.tdr.Fmin, 5) << c.what;
        EXPECT_EQ(r.tdr.SpecRe[3], 0.5L) << c.what;
        EXPECT_EQ(r.tdr.SaveRe, saveRe) << c.what;
    }
    // A cancelled dialog changes nothing either.
    PromptScript script;
    // A cancelled file dialog makes SaveLoad return false and set cancelled.
    script.CancelFile();
    bool cancelled = false;
    EXPECT_FALSE(r.tdr.SaveLoad(1, false, false, cancelled));
    EXPECT_TRUE(cancelled);
}

TEST_F(TdrFile, LongFilesAndForeignBandsAreKeptInBounds) {
    FileImage img(2100); // more bins than the arrays hold
    // These records carry a band outside the system's range and a bit count of 40. The checks
    // expect both to be clamped.
    img.recs[8] = Ints(4, -5, 2147483647);
    img.recs[9] = Ints(3, 40);
    Write("$$$.TDR", img.Bytes());
    bool cancelled = false;
    ASSERT_TRUE(r.tdr.SaveLoad(1, false, true, cancelled));
    EXPECT_EQ(r.tdr.NumBits, r.tdr.NumBitsMax);
    EXPECT_EQ(r.tdr.Fmin, 1000);      // the system's lowest frequency
    EXPECT_EQ(r.tdr.Fmax, 300000000); // and its highest
    // With 2100 bins in the file, bin 2047 is still loaded.
    EXPECT_EQ(r.tdr.SpecRe[2047], img.re[2047]);
}

TEST_F(TdrFile, RecoveryFileRestoresTheLastResult) {
    r.tdr.MethodFT = 1;
    r.tdr.Fmin = 1000; // a band the file brings back unchanged
    r.tdr.Fmax = 300000000;
    r.tdr.PlanFrequencies();
    r.tdr.ValidF = true;
    r.Reflections({{0.3L, 60 * r.tdr.BinTime}});
    r.Compute();
    const Extended before = r.tdr.ResRe[60];
    const auto spec = r.tdr.SpecRe;
    bool cancelled = false;
    // Saving with the third argument true writes the recovery file "$$$.TDR" instead of asking for
    // a path.
    ASSERT_TRUE(r.tdr.SaveLoad(0, false, true, cancelled));
    EXPECT_TRUE(QFile::exists("$$$.TDR"));
    std::fill(r.tdr.SpecRe.begin(), r.tdr.SpecRe.end(), Extended{0});
    std::fill(r.tdr.SaveRe.begin(), r.tdr.SaveRe.end(), Extended{0});
    // Recovering from the file fills both SpecRe and SaveRe and recomputes the response.
    ASSERT_TRUE(r.tdr.Reload(true, true, cancelled));
    EXPECT_EQ(r.tdr.SpecRe, spec);
    EXPECT_EQ(r.tdr.SaveRe, spec);
    EXPECT_TRUE(NearAbs(r.tdr.ResRe[60], before, 1e-15L));

    // Recover before any measurement: an all-zero spectrum, a zero response.
    TdrRig fresh;
    // With false as its first argument, Reload restores from the rig's saved copy. That copy is
    // all zero on a fresh rig, so every response point must be exactly 0.
    ASSERT_TRUE(fresh.tdr.Reload(false, true, cancelled));
    for (int32_t n = 0; n < fresh.tdr.XCount; ++n)
        ASSERT_EQ(fresh.tdr.ResRe[n], 0) << n;
}

TEST_F(TdrFile, SavesReportFailureAndAutoRunWritesItsComment) {
    PromptScript script;
    // The missing subdirectory makes the write fail, and the failure is reported with the path.
    script.File(Path("missing/dir/a.tdr")).Text("c");
    bool cancelled = false;
    EXPECT_FALSE(r.tdr.SaveLoad(0, false, false, cancelled));
    ASSERT_EQ(script.Of(PromptScript::Kind::Message).size(), 1u);
    EXPECT_EQ(script.Prompts().back().text, "File rewrite error: " + Path("missing/dir/a.tdr"));

    // The second argument true takes the output path from AutoRunOutput. It writes a comment that
    // starts with "AutoRun: Setup=" (15 characters) and the path from AutoRunSetup.
    TdrHooks.AutoRunOutput = [this] { return Path("run.tdr"); };
    TdrHooks.AutoRunSetup = [this] { return Path("nowhere.stp"); };
    ASSERT_TRUE(r.tdr.SaveLoad(0, true, false, cancelled));
    TTdrFileData d;
    const auto bytes = Read(QString::fromStdString(Path("run.tdr")));
    ASSERT_EQ(DecodeTdrFile(bytes.data(), bytes.size(), d), 0);
    EXPECT_EQ(d.Comment.substr(0, 15 + Path("nowhere.stp").size()),
              "AutoRun: Setup=" + Path("nowhere.stp"));
}

TEST_F(TdrFile, AcceptedFileInfoBecomesTheCaption) {
    FileImage img;
    // This removes the three comment pieces, so the prompt shows the date alone.
    img.recs.erase(img.recs.begin() + 4, img.recs.begin() + 7); // no comment
    Write(QString::fromStdString(Path("a.tdr")), img.Bytes());
    PromptScript script;
    // Answering yes sets UseFileInfo and copies the date into the caption of the current display
    // type.
    script.File(Path("a.tdr")).Button(mrYes);
    bool cancelled = false;
    ASSERT_TRUE(r.tdr.SaveLoad(1, false, false, cancelled));
    EXPECT_EQ(script.Prompts().back().text,
              "Use file info for graph annotation (14-Dec-2026 18:00:00)?");
    EXPECT_TRUE(r.tdr.UseFileInfo);
    EXPECT_EQ(r.displ.Types[r.displ.Typ].Caption, "14-Dec-2026 18:00:00");
}

} // namespace
