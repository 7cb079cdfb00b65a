/*
 * Splits and builds paths around FolderEnd, which treats either slash and a drive colon as folder
 * boundaries, and resolves letter case by listing the target folder through Qt. The file helpers
 * wrap QFile and QFileInfo, and GetFileInfo feeds the size, date and program-information texts.
 * TTextFile loads the whole file into data_ and moves the cursor pos_ through it. Every read first
 * passes Usable, so one failure stored in ioResult_ stops all later reads until TakeIoResult
 * clears it.
 */
#include "core/FilesWin.h"

#include "core/NewRut.h"
#include "core/NewStr.h"

#include "Version.h"
#include "core/Edition.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <cstdlib>

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Index just past the folder part: after the last separator, or after a
// drive colon ("C:name"); 0 when there is no folder.
std::size_t FolderEnd(const std::string& path) {
    // Scanning from the end finds the last separator of either kind; for "C:\Data\run.stp" it sits
    // at index 7, so 8 is returned and the folder is "C:\Data\".
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1]))
            return i;
    }
    // Only reached when there is no separator at all: "C:run" gives 2, "run" gives 0.
    const bool driveLetter =
        path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return driveLetter ? 2 : 0;
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// I/O results as the classic run-time library numbered them.
constexpr int32_t IoReadPastEnd = 100;
constexpr int32_t IoNotOpen = 103;
constexpr int32_t IoBadNumber = 106;

// Line ends count as blanks, so a number token may follow on a later line.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// --- Names --------------------------------------------------------------

void SplitFileName(const std::string& path, std::string& folder, std::string& name,
                   std::string& ext) {
    const std::size_t cut = FolderEnd(path);
    folder = path.substr(0, cut);
    const std::string file = path.substr(cut);
    // The dot is looked for in the file part only, so "v1.2/run" has no extension and ".cfg" gives
    // an empty name with extension ".cfg".
    const std::size_t dot = file.rfind('.');
    if (dot == std::string::npos) {
        name = file;
        ext.clear();
    } else {
        name = file.substr(0, dot);
        ext = file.substr(dot);
    }
}

std::string FileNameNoExt(const std::string& path) {
    std::string folder, name, ext;
    SplitFileName(path, folder, name, ext);
    return name;
}

std::string ChangeFileExtTo(const std::string& path, const std::string& ext) {
    std::string folder, name, oldExt;
    SplitFileName(path, folder, name, oldExt);
    // An extension is always added: with "bak", both "run" and "run.stp" give "run.bak".
    return folder + name + "." + ext;
}

void ExeNameParts(std::string& path, std::string& folder, std::string& name, std::string& ext) {
    path = GetExePath();
    SplitFileName(path, folder, name, ext);
}

std::string InDir(const std::string& name, const std::string& folder) {
    // Any folder in `name` is dropped first, so "../x" becomes "x"; only a bare "." or ".." is
    // refused.
    const std::string file = name.substr(FolderEnd(name));
    if (file == "." || file == "..")
        return {};
    std::string dir = folder;
    // An empty folder stays empty, so the file name stays relative to the current folder.
    if (!dir.empty() && !IsSeparator(dir.back()))
        dir += '/';
    return PathIgnoringCase(dir + file);
}

std::string InExeDir(const std::string& name) {
    return InDir(name, GetExeDir());
}

std::string InUserDir(const std::string& name) {
    return InDir(name, UserDir);
}

std::string FindFileIgnoringCase(const std::string& folder, const std::string& name) {
    if (name.empty())
        return {};
    const QString wanted = Q(name);
    const QDir dir(folder.empty() ? QStringLiteral(".") : Q(folder));
    // The exact name is tested first, so it wins over a case variant that sorts earlier in the
    // listing.
    if (QFileInfo(dir, wanted).isFile())
        return name;
    const QStringList entries =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return entry.toStdString();
    }
    return {};
}

std::string PathIgnoringCase(const std::string& path) {
    const std::size_t cut = FolderEnd(path);
    const std::string folder = path.substr(0, cut);
    const std::string found = FindFileIgnoringCase(folder, path.substr(cut));
    return found.empty() ? path : folder + found;
}

// --- Files --------------------------------------------------------------

void DeleteFileForce(const std::string& name) {
    QFile f(Q(name));
    // Write permission is added first so that a read-only file does not block the removal.
    f.setPermissions(f.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    f.remove();
}

void MakeBackupFile(const std::string& name) {
    if (!QFileInfo(Q(name)).isFile())
        return;
    const std::string bak = ChangeFileExtTo(name, "bak");
    // The old backup is looked up ignoring case, so "RUN.BAK" is removed before "run.stp" becomes
    // "run.bak".
    const std::string oldBak = PathIgnoringCase(bak);
    // A file that already carries the backup name is its own backup:
    // deleting "the old backup" would delete the file itself.
    if (QFileInfo(Q(oldBak)) == QFileInfo(Q(name)))
        return;
    if (QFileInfo::exists(Q(oldBak)))
        DeleteFileForce(oldBak);
    QFile::rename(Q(name), Q(bak));
}

void GetFileInfo(const std::string& name, TFileInfo& info) {
    // Size is set to -1 before any check, so each early return reports the file as unreadable.
    info.Size = -1;
    if (name.empty())
        return;
    QFile f(Q(name));
    const QFileInfo fi(f);
    // Opening the file makes readability, not mere existence, the condition for a result.
    if (!fi.isFile() || !f.open(QIODevice::ReadOnly))
        return;
    info.Size = f.size();
    info.ModifiedMs = fi.lastModified().toMSecsSinceEpoch();
    info.Attributes = static_cast<uint32_t>(fi.permissions().toInt());
}

int64_t FileSizeOf(const std::string& name) {
    TFileInfo info;
    GetFileInfo(name, info);
    return info.Size;
}

TDateTime FileDateTimeOf(const std::string& name) {
    TFileInfo info;
    GetFileInfo(name, info);
    if (info.Size == -1)
        return 0;
    // Day numbers count local days from 30 Dec 1899, as the program's stored
    // dates always have.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(info.ModifiedMs).toLocalTime();
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    // The local wall-clock date and time are relabelled as UTC so that msecsTo counts no offset or
    // daylight shift; local 1 Jan 1900 06:00 gives 2.25 days.
    const QDateTime asUtc(local.date(), local.time(), Qt::UTC);
    return static_cast<TDateTime>(epoch.msecsTo(asUtc)) / 86400000.0;
}

std::string FileDateText(const std::string& name) {
    if (FileSizeOf(name) == -1)
        return {};
    return DateTimeToText(0, FileDateTimeOf(name));
}

// --- Program information ------------------------------------------------

void GetProgramInfo(std::string& fileLine, std::string& description, std::string& version,
                    std::string& copyright) {
    std::string path, folder, name, ext;
    ExeNameParts(path, folder, name, ext);
    // An unreadable program file shows size -1 and an empty date.
    fileLine = name + ext + ",  " + std::to_string(FileSizeOf(path)) + "  " + FileDateText(path);
    description = Edition::Description;
    version = SELVIK_FILE_VERSION;
    copyright = SELVIK_LEGAL_COPYRIGHT;
}

// --- Text files ---------------------------------------------------------

bool TTextFile::Open(const std::string& path) {
    // Closing first drops any earlier contents, so a failed open leaves the object closed.
    Close();
    QFile f(Q(path));
    if (!QFileInfo(f).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    data_.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    pos_ = 0;
    open_ = true;
    // Only a successful open clears a pending result; after a failed one, reads report that result
    // or IoNotOpen.
    ioResult_ = 0;
    return true;
}

void TTextFile::Close() {
    data_.clear();
    // shrink_to_fit hands back the memory of a large file; ioResult_ is kept, so a pending result
    // outlives Close.
    data_.shrink_to_fit();
    pos_ = 0;
    open_ = false;
}

bool TTextFile::Eof() const {
    return !open_ || pos_ >= data_.size();
}

bool TTextFile::Eoln() const {
    // Eof is tested first so data_ is never indexed at pos_ equal to its size.
    return Eof() || data_[pos_] == '\r' || data_[pos_] == '\n';
}

bool TTextFile::Usable() {
    if (ioResult_ != 0)
        return false;
    if (!open_) {
        // The not-open result is stored like any failure, so later reads are skipped until it is
        // taken.
        ioResult_ = IoNotOpen;
        return false;
    }
    return true;
}

bool TTextFile::ReadLine(std::string& line) {
    line.clear();
    if (!Usable())
        return false;
    const std::size_t start = pos_;
    while (pos_ < data_.size() && data_[pos_] != '\r' && data_[pos_] != '\n')
        ++pos_;
    line.assign(data_, start, pos_ - start);
    // A CR LF pair is consumed as one line end, a lone CR or LF as one; at the end of the data
    // nothing is consumed and the read still succeeds, with an empty line.
    if (pos_ < data_.size()) {
        const bool cr = data_[pos_] == '\r';
        ++pos_;
        if (cr && pos_ < data_.size() && data_[pos_] == '\n')
            ++pos_;
    }
    return true;
}

bool TTextFile::SkipLine() {
    std::string rest;
    return ReadLine(rest);
}

bool TTextFile::ReadChar(char& c) {
    if (!Usable())
        return false;
    if (pos_ >= data_.size()) {
        ioResult_ = IoReadPastEnd;
        return false;
    }
    c = data_[pos_++];
    return true;
}

bool TTextFile::ReadToken(std::string& token) {
    token.clear();
    if (!Usable())
        return false;
    while (pos_ < data_.size() && IsBlank(data_[pos_]))
        ++pos_;
    const std::size_t start = pos_;
    // The token stops before the next blank without consuming it, so Eoln right after the last
    // number of a line is true.
    while (pos_ < data_.size() && !IsBlank(data_[pos_]))
        ++pos_;
    // At the end of the data the token is empty yet the read succeeds; ReadNumber turns that into
    // IoReadPastEnd.
    token.assign(data_, start, pos_ - start);
    return true;
}

namespace {

// Integer token of the classic reads: an optional sign, then decimal digits.
bool ParseInt(const std::string& token, int32_t& value) {
    const char* first = token.data();
    const char* last = first + token.size();
    // from_chars takes a leading "-" but not "+"; after a "+" a digit must follow, so "+-5" is
    // refused while "+42" gives 42.
    if (first != last && *first == '+') {
        ++first; // from_chars takes no "+"
        if (first == last || *first < '0' || *first > '9')
            return false;
    }
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    // A token with trailing characters, such as "12a", or one beyond int32_t range fails and
    // leaves value unchanged.
    if (ec != std::errc() || end != last)
        return false;
    value = v;
    return true;
}

} // namespace

bool TTextFile::ReadNumber(const std::function<bool(const std::string&)>& parse) {
    std::string token;
    if (!ReadToken(token))
        return false;
    if (token.empty()) {
        ioResult_ = IoReadPastEnd;
        return false;
    }
    // The cursor has already moved past a refused token, so the next read starts after it.
    if (!parse(token)) {
        ioResult_ = IoBadNumber;
        return false;
    }
    return true;
}

bool TTextFile::ReadReal(Extended& value) {
    return ReadNumber([&value](const std::string& t) { return TextToReal(t, value); });
}

bool TTextFile::ReadInt(int32_t& value) {
    return ReadNumber([&value](const std::string& t) { return ParseInt(t, value); });
}

int32_t TTextFile::TakeIoResult() {
    const int32_t r = ioResult_;
    ioResult_ = 0;
    return r;
}
