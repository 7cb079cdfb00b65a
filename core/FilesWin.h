#pragma once
// File names and small file operations: splitting and building paths,
// backups, size and date, the program's own version texts, and the text-file
// reader that configuration and calibration readers share.
//
// Names handed to us may come from Windows ("C:\Data\run.stp") or from here
// ("/home/u/run.stp"): "\" and "/" both separate folders, and a letter with a
// colon in front is a drive. The instrument's files are named in varying case
// ("RS232.STP" is read, "Rs232.stp" written); where Windows would treat them
// as one file, so do the path builders here (PathIgnoringCase).

#include "core/Konst.h"
#include "core/WinDirs.h"

#include <cstdint>
#include <functional>
#include <string>

// --- Names --------------------------------------------------------------

// folder: everything up to and including the last separator or drive colon;
// ext: from the last "." of the file name, the point included (empty when
// there is none); name: the file name without that extension.
void SplitFileName(const std::string& path, std::string& folder, std::string& name,
                   std::string& ext);
// The bare name of SplitFileName.
std::string FileNameNoExt(const std::string& path);
// Folder, bare name, "." and `ext` (given without the point).
std::string ChangeFileExtTo(const std::string& path, const std::string& ext);

// The running program file's full path split as by SplitFileName.
void ExeNameParts(std::string& path, std::string& folder, std::string& name, std::string& ext);

// `folder` + the file name of `name` (its own folder dropped). A missing
// separator at the end of a non-empty folder is added. A file name that
// would leave the folder ("." or "..") gives an empty result, which no
// open or save accepts. When a file of that name exists in another letter
// case, its real name is used.
std::string InDir(const std::string& name, const std::string& folder);
// InDir with the program folder.
std::string InExeDir(const std::string& name);
// InDir with UserDir.
std::string InUserDir(const std::string& name);

// The name of the entry of `folder` that equals `name` ignoring letter case:
// the exact name when it exists, else the first match in name order; empty
// when there is none. Only regular files count.
std::string FindFileIgnoringCase(const std::string& folder, const std::string& name);
// `path` itself when it exists or no case variant of its file name exists in
// its folder, else the folder with the existing variant's name.
std::string PathIgnoringCase(const std::string& path);

// --- Files --------------------------------------------------------------

// Makes the file writable and deletes it; failures are ignored.
void DeleteFileForce(const std::string& name);
// When `name` exists: deletes name.bak (even read-only), then renames the
// file to it. A file whose own name is that backup name stays untouched.
// Failures are ignored.
void MakeBackupFile(const std::string& name);

struct TFileInfo {
    int64_t Size = -1;       // bytes; -1 when the file cannot be read
    int64_t ModifiedMs = 0;  // last change, milliseconds since 1970-01-01 UTC
    uint32_t Attributes = 0; // permission bits as the file system gives them
};
// Size -1 (and nothing else filled) for an empty name or a file that cannot
// be opened for reading.
void GetFileInfo(const std::string& name, TFileInfo& info);
int64_t FileSizeOf(const std::string& name);
// Last change of the file as a day number (days since 30 Dec 1899, local
// time, fraction = time of day); 0 when the file cannot be read.
TDateTime FileDateTimeOf(const std::string& name);
// FileDateTimeOf as "05-Mar-2011 14:07:33"; empty when the file cannot be read.
std::string FileDateText(const std::string& name);

// --- Program information ------------------------------------------------

// fileLine: program file name, ",  ", size in bytes, "  ", its date and time;
// description, version and copyright from the build's version texts.
void GetProgramInfo(std::string& fileLine, std::string& description, std::string& version,
                    std::string& copyright);

// --- Text files ---------------------------------------------------------

// A text file opened for reading, bytes kept as they are (Latin-1). Lines
// end at CR LF, LF or CR. Reads behave like the classic text-file reads the
// program's file formats were written for: a failed read leaves an I/O
// result pending, and every read is skipped until TakeIoResult fetches it.
class TTextFile {
  public:
    // Reads the whole file; false (and closed) when it is not a readable
    // regular file.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return open_; }

    // End of the file (true when not open).
    bool Eof() const;
    // At a line end or the end of the file.
    bool Eoln() const;

    // The rest of the current line, without its end; moves to the next line.
    bool ReadLine(std::string& line);
    // Moves to the start of the next line.
    bool SkipLine();
    // The next byte, line ends included; false at the end of the file.
    bool ReadChar(char& c);
    // Skips blanks, tabs and line ends, then reads the token up to the next
    // such character as a number ("." decimal point). At the end of the file,
    // or on a token that is not a number, the read fails and leaves `value`.
    bool ReadReal(Extended& value);
    bool ReadInt(int32_t& value);

    // Fetches and clears the pending result: 0 when every read since the
    // last fetch succeeded.
    int32_t TakeIoResult();

  private:
    bool Usable();
    bool ReadToken(std::string& token);
    // Reads a token and hands it to `parse`: the end of the file or a token
    // that `parse` refuses leaves the read failed.
    bool ReadNumber(const std::function<bool(const std::string&)>& parse);

    std::string data_;
    std::size_t pos_ = 0;
    bool open_ = false;
    int32_t ioResult_ = 0;
};
