/*
 * Tests the file helpers in core/FilesWin: splitting names and changing extensions with either
 * separator, confining a name to the user or program folder, case-insensitive lookup, backups,
 * forced deletion, file size and date, and the TTextFile reader. FilesWinFolder tests run in a
 * TempUserDirTest fixture whose UserDir is the temporary folder held by home_, so files written
 * through home_ are the ones InUserDir finds. TTextFile reads in sequence. A failed read leaves a
 * nonzero pending result, and TakeIoResult must clear it before later reads succeed.
 */
#include "core/FilesWin.h"

#include "support/Near.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace {

// Converts to QString for the Qt file calls.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
bool Exists(const std::string& p) {
    return QFileInfo::exists(Q(p));
}

// A named fixture, so these tests get the temporary home_ and UserDir from TempUserDirTest.
class FilesWinFolder : public TempUserDirTest {};

TEST(FilesWinSplitFileName, FolderNameAndExtension) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
        const char* ext;
    } cases[] = {
        {"C:\\a\\b.c.txt", "C:\\a\\", "b.c", ".txt"},
        {"/home/u/RS232.CFG", "/home/u/", "RS232", ".CFG"},
        {"noext", "", "noext", ""},
        {"D:x.cfg", "D:", "x", ".cfg"},
        {"dir.d/file", "dir.d/", "file", ""}, // a point in the folder is no extension
        {"a/b\\c.d", "a/b\\", "c", ".d"},     // both separators count
        {"/x/.hidden", "/x/", "", ".hidden"},
        {"/x/", "/x/", "", ""},
        {"", "", "", ""},
    };
    // Each output starts as "?", so each case shows that SplitFileName writes all three parts,
    // even empty ones. The folder keeps its trailing separator and a drive colon ends it. The
    // extension keeps its point and starts at the last point after the last separator, so
    // "b.c.txt" splits into "b.c" and ".txt". FileNameNoExt must give the same name part.
    for (const auto& c : cases) {
        std::string folder = "?", name = "?", ext = "?";
        SplitFileName(c.path, folder, name, ext);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(ext, c.ext) << c.path;
        EXPECT_EQ(FileNameNoExt(c.path), c.name) << c.path;
    }
}

// The new extension is passed without a point. A name with no extension gets one appended, and the
// point in "dir.d/" is not taken as one.
TEST(FilesWinChangeFileExtTo, ReplacesOrAppends) {
    EXPECT_EQ(ChangeFileExtTo("C:\\a\\b.c.txt", "bak"), "C:\\a\\b.c.bak");
    EXPECT_EQ(ChangeFileExtTo("/x/noext", "bak"), "/x/noext.bak");
    EXPECT_EQ(ChangeFileExtTo("dir.d/file", "fre"), "dir.d/file.fre");
}

// InUserDir keeps only the file-name part of a Windows path, an absolute path or a path climbing
// with "..", and places it in UserDir. A name that is left as "." or ".." yields an empty string,
// and a name ending in a separator yields the folder itself.
TEST_F(FilesWinFolder, InUserDirKeepsOnlyTheFileName) {
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"D:\\x\\RS232.CFG", UserDir + "RS232.CFG"},
        {"/etc/passwd", UserDir + "passwd"},
        {"../../escape.cfg", UserDir + "escape.cfg"},
        {"..\\..\\escape.cfg", UserDir + "escape.cfg"},
        {"C:..\\escape.cfg", UserDir + "escape.cfg"},
        {"..", ""},
        {".", ""},
        {"a\\..", ""},
        {"C:..", ""},
        {"sub/", UserDir},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InUserDir(c.name), c.expected) << c.name;
}

// The expected values join the file name straight onto GetExeDir, so its result carries a trailing
// separator. Names are stripped the same way as in InUserDir.
TEST_F(FilesWinFolder, InExeDirKeepsOnlyTheFileName) {
    const std::string dir = GetExeDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.front(), '/'); // a full path
    EXPECT_EQ(InExeDir("C:\\Program Files\\Selvik\\help.txt"), dir + "help.txt");
    EXPECT_EQ(InExeDir("../../help.txt"), dir + "help.txt");
    EXPECT_EQ(InExeDir(".."), "");
}

// InDir puts exactly one separator between folder and name. An empty folder leaves the bare name,
// and ".." still yields empty.
TEST_F(FilesWinFolder, InDirAddsAMissingSeparator) {
    const std::string dir = home_.Path() + "/data";
    EXPECT_EQ(InDir("x\\a.txt", dir), dir + "/a.txt");
    EXPECT_EQ(InDir("a.txt", dir + "/"), dir + "/a.txt");
    EXPECT_EQ(InDir("a.txt", ""), "a.txt"); // never the file system root
    EXPECT_EQ(InDir("..", dir), "");
}

// Lookup ignores case but only matches files. "Rs232.stp" finds "RS232.STP", but the folder
// "rfl.cal" does not match "RFL.CAL", so the name comes back as asked, just as for a missing file.
TEST_F(FilesWinFolder, FileNamesMatchInAnyCase) {
    home_.WriteFile("RS232.STP", "read");
    home_.WriteFile("Sdet.cfg", "detector");
    QDir(Q(home_.Path())).mkdir("rfl.cal"); // folders are not files
    EXPECT_EQ(InUserDir("Rs232.stp"), UserDir + "RS232.STP");
    EXPECT_EQ(InUserDir("SDET.CFG"), UserDir + "Sdet.cfg");
    EXPECT_EQ(InUserDir("RFL.CAL"), UserDir + "RFL.CAL");
    EXPECT_EQ(InUserDir("missing.cfg"), UserDir + "missing.cfg");
    EXPECT_EQ(PathIgnoringCase(UserDir + "rs232.STP"), UserDir + "RS232.STP");
    EXPECT_EQ(FindFileIgnoringCase(UserDir, "nothing"), "");

    // When both spellings exist the exact one wins.
    home_.WriteFile("Rs232.stp", "written");
    // Once both spellings exist, each query gets its own spelling back.
    EXPECT_EQ(InUserDir("Rs232.stp"), UserDir + "Rs232.stp");
    EXPECT_EQ(InUserDir("RS232.STP"), UserDir + "RS232.STP");
}

// The backup takes the name with ".bak" in place of the extension. An old read-only backup is
// replaced, and afterwards the original is gone and its content sits in the backup.
TEST_F(FilesWinFolder, MakeBackupFileReplacesAReadOnlyBackup) {
    const std::string file = home_.WriteFile("VANTOR.CFG", "new");
    const std::string bak = home_.WriteFile("VANTOR.bak", "old backup");
    QFile::setPermissions(Q(bak), QFileDevice::ReadOwner);
    MakeBackupFile(file);
    EXPECT_FALSE(Exists(file));
    EXPECT_EQ(ReadWholeFile(bak), "new");
}

// A file already named with ".bak" in either case would be its own backup, so MakeBackupFile must
// leave it alone. The file is removed after each pass so the next spelling starts fresh.
TEST_F(FilesWinFolder, MakeBackupFileNeverDeletesTheFileItself) {
    for (const char* name : {"KVX.bak", "KVX.BAK"}) {
        const std::string file = home_.WriteFile(name, "only copy");
        MakeBackupFile(file);
        EXPECT_EQ(ReadWholeFile(file), "only copy") << name;
        QFile::remove(Q(file));
    }
}

// With no file to back up, the existing backup keeps its content.
TEST_F(FilesWinFolder, MakeBackupFileOfAMissingFileDoesNothing) {
    const std::string bak = home_.WriteFile("GEN.bak", "keep");
    MakeBackupFile(home_.Path() + "/GEN.CFG");
    EXPECT_EQ(ReadWholeFile(bak), "keep");
}

// Read-only permission does not stop the deletion, and a second call on the now missing file does
// not fail the test.
TEST_F(FilesWinFolder, DeleteFileForceRemovesReadOnlyFiles) {
    const std::string file = home_.WriteFile("ro.txt", "x");
    QFile::setPermissions(Q(file), QFileDevice::ReadOwner);
    DeleteFileForce(file);
    EXPECT_FALSE(Exists(file));
    DeleteFileForce(file); // a missing file is no failure
}

// For an empty name, a missing file and a folder, GetFileInfo sets Size to -1 and leaves the other
// fields alone, as the preset 42 in ModifiedMs shows. FileDateTimeOf gives 0 for each of them.
TEST_F(FilesWinFolder, GetFileInfoOfUnreadableNames) {
    QDir(Q(home_.Path())).mkdir("folder");
    for (const std::string& name :
         {std::string(), home_.Path() + "/missing", home_.Path() + "/folder"}) {
        TFileInfo info;
        info.ModifiedMs = 42;
        GetFileInfo(name, info);
        EXPECT_EQ(info.Size, -1) << name;
        EXPECT_EQ(info.ModifiedMs, 42) << name; // nothing else filled
        EXPECT_EQ(FileDateTimeOf(name), 0) << name;
    }
    EXPECT_EQ(FileSizeOf(home_.WriteFile("five", "12345")), 5);
}

TEST_F(FilesWinFolder, FileDateTimeOfCountsDaysFrom1899) {
    const std::string file = home_.WriteFile("dated.txt", "x");
    QFile f(Q(file));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // 5 March 2011 is day 40607 of the classic day count.
    const QDateTime when(QDate(2011, 3, 5), QTime(14, 7, 33), Qt::LocalTime);
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    // The time of day is a fraction of a day: 14:07:33 is 50853 s, and 50853 / 86400 = 0.5886,
    // which is added to the whole-day count.
    const double expected = 40607 + (14 * 3600 + 7 * 60 + 33) / 86400.0;
    EXPECT_TRUE(NearAbs(FileDateTimeOf(file), expected, 1e-6));
    // The date text uses day, three-letter English month, four-digit year and 24-hour time; a
    // missing file gives an empty string.
    EXPECT_EQ(FileDateText(file), "05-Mar-2011 14:07:33");
    EXPECT_EQ(FileDateText(home_.Path() + "/missing"), "");
}

TEST(FilesWinProgramInfo, NamesTheProgramAndItsVersion) {
    std::string line, description, version, copyright;
    GetProgramInfo(line, description, version, copyright);
    std::string path, folder, name, ext;
    ExeNameParts(path, folder, name, ext);
    // The info line is the executable's name and extension, then ",  ", its size, two blanks and
    // its date text.
    EXPECT_EQ(line,
              name + ext + ",  " + std::to_string(FileSizeOf(path)) + "  " + FileDateText(path));
    EXPECT_NE(FileDateText(path), "");
    EXPECT_FALSE(description.empty());
    EXPECT_FALSE(version.empty());
    EXPECT_FALSE(copyright.empty());
}

// --- Text files ---------------------------------------------------------

class FilesWinTextFile : public ::testing::Test {
  protected:
    // Writes the bytes to t.txt in this fixture's own temporary home and opens it, failing the
    // test if the open fails. Each call overwrites the same file.
    TTextFile Open(const std::string& bytes) {
        TTextFile f;
        EXPECT_TRUE(f.Open(home_.WriteFile("t.txt", bytes)));
        return f;
    }
    TempHome home_;
};

TEST_F(FilesWinTextFile, LinesEndAtCrLfLfOrCr) {
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"mixed ends", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"final line end", "a\n", {"a"}},
        {"empty lines", "\n\r\n", {"", ""}},
        {"empty file", "", {}},
        {"Latin-1 bytes", "Ohm=\xEA\xB5\n", {"Ohm=\xEA\xB5"}},
    };
    // Lines may end in CR LF, LF or a lone CR. A final line end adds no empty line, an empty file
    // yields no lines, and bytes above 127 come back unchanged.
    for (const auto& c : cases) {
        TTextFile f = Open(c.bytes);
        std::vector<std::string> got;
        std::string line;
        while (!f.Eof()) {
            ASSERT_TRUE(f.ReadLine(line)) << c.what;
            got.push_back(line);
        }
        EXPECT_EQ(got, c.lines) << c.what;
        EXPECT_EQ(f.TakeIoResult(), 0) << c.what;
    }
}

TEST_F(FilesWinTextFile, NumbersRunAcrossLines) {
    // Number reads skip blanks, tabs and line ends, so the tokens run across lines. Forms such as
    // "-2e3", ".25" and "+7" are accepted.
    TTextFile f = Open("1.5 -2e3\n\t.25\r\n+7 x 8");
    Extended a = 0, b = 0, c = 0;
    int32_t i = 0;
    ASSERT_TRUE(f.ReadReal(a) && f.ReadReal(b) && f.ReadReal(c) && f.ReadInt(i));
    EXPECT_TRUE(NearAbs(a, 1.5L, 0));
    EXPECT_TRUE(NearAbs(b, -2000.0L, 0));
    EXPECT_TRUE(NearAbs(c, 0.25L, 0));
    EXPECT_EQ(i, 7);
    EXPECT_EQ(f.TakeIoResult(), 0);

    // A bad token leaves a pending result; reads are skipped until it is taken.
    Extended v = -1;
    EXPECT_FALSE(f.ReadReal(v));
    EXPECT_EQ(v, -1);
    EXPECT_FALSE(f.ReadInt(i));
    EXPECT_NE(f.TakeIoResult(), 0);
    // After the take, the next ReadInt gets 8, so "x" does not block the reader again.
    ASSERT_TRUE(f.ReadInt(i));
    EXPECT_EQ(i, 8);

    // Past the end is a failure too, not a silent zero.
    EXPECT_FALSE(f.ReadReal(v));
    EXPECT_EQ(v, -1);
    EXPECT_NE(f.TakeIoResult(), 0);
}

TEST_F(FilesWinTextFile, RejectsWhatIsNotANumber) {
    // ReadReal rejects doubled signs, inf, nan, trailing letters, a bare sign, a missing mantissa
    // and a decimal comma. ReadInt also rejects a decimal point, an exponent and 2147483648, which
    // is one past the int32_t maximum. Each failure leaves the target untouched.
    for (const char* token : {"+-5", "--5", "inf", "nan", "1.5x", "-", "e5", "1,5"}) {
        TTextFile f = Open(token);
        Extended v = -1;
        EXPECT_FALSE(f.ReadReal(v)) << token;
        EXPECT_EQ(v, -1) << token;
        EXPECT_NE(f.TakeIoResult(), 0) << token;
    }
    for (const char* token : {"+-5", "-+5", "++5", "+", "-", "1.5", "5e1", "2147483648"}) {
        TTextFile f = Open(token);
        int32_t i = -1;
        EXPECT_FALSE(f.ReadInt(i)) << token;
        EXPECT_EQ(i, -1) << token;
        EXPECT_NE(f.TakeIoResult(), 0) << token;
    }
}

TEST_F(FilesWinTextFile, LineAndCharacterReads) {
    // ReadChar returns every byte, line ends included: after '*', Eoln is true and the next
    // ReadChar yields '\n'. SkipLine drops the rest of the line, including its CR LF.
    TTextFile f = Open("!skip me\r\n*1\n");
    char c = 0;
    ASSERT_TRUE(f.ReadChar(c));
    EXPECT_EQ(c, '!');
    EXPECT_FALSE(f.Eoln());
    ASSERT_TRUE(f.SkipLine());
    ASSERT_TRUE(f.ReadChar(c));
    EXPECT_EQ(c, '*');
    ASSERT_TRUE(f.ReadChar(c));
    EXPECT_TRUE(f.Eoln());
    ASSERT_TRUE(f.ReadChar(c));
    EXPECT_EQ(c, '\n');
    EXPECT_TRUE(f.Eof());
    EXPECT_FALSE(f.ReadChar(c));
    EXPECT_NE(f.TakeIoResult(), 0);
}

// Open refuses a missing file and a folder. The failed object reports Eof, and a read on it fails
// with a pending result.
TEST_F(FilesWinTextFile, OpensOnlyRegularFiles) {
    TTextFile f;
    EXPECT_FALSE(f.Open(home_.Path() + "/missing"));
    EXPECT_FALSE(f.Open(home_.Path()));
    EXPECT_TRUE(f.Eof());
    std::string line;
    EXPECT_FALSE(f.ReadLine(line));
    EXPECT_NE(f.TakeIoResult(), 0);
}

} // namespace
