#pragma once
// A profile (INI) file held in memory: section lines in brackets and
// key=value lines, section and key names compared without regard to letter
// case, sections and keys kept in the order they were first written. The file
// is read once and written whole (a failed write leaves the previous file).
//
// Written form: for each section "[Name]", one "Key=Value" line per key and
// an empty line; lines end in CR LF; bytes are kept as they are (8-bit).
// Integers are written in decimal, Booleans as 1 or 0.

#include <cstdint>
#include <string>
#include <vector>

class TIniFile {
  public:
    TIniFile() = default;
    // Remembers the path and reads the file when it exists. Lines outside a
    // section, lines without "=", and empty lines are dropped; a key seen
    // twice in a section keeps its first value, as profile readers do.
    explicit TIniFile(std::string path);

    const std::string& FileName() const { return path_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& deflt) const;
    // A value that is not a whole decimal number (blanks around allowed)
    // gives the default.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t deflt) const;
    // "0" is false, any other integer true; anything else the default.
    bool ReadBool(const std::string& section, const std::string& key, bool deflt) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    std::vector<std::string> ReadSections() const;
    bool SectionExists(const std::string& section) const;
    void EraseSection(const std::string& section);

    // The whole file as it is written.
    std::string Text() const;
    // Writes Text() to the path through a temporary file renamed over the
    // old one. False when it could not be written (the old file stays).
    bool UpdateFile() const;

  private:
    struct Entry {
        std::string Key;
        std::string Value;
    };
    struct Section {
        std::string Name;
        std::vector<Entry> Entries;
    };
    const Section* Find(const std::string& section) const;
    Section& Get(const std::string& section);
    const std::string* Value(const std::string& section, const std::string& key) const;

    std::string path_;
    std::vector<Section> sections_;
};
