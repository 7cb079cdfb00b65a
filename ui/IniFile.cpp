/*
 * Parses a profile file into an ordered list of sections, each an ordered list of key/value
 * entries, and writes it back whole. Every lookup goes through SameName, an ASCII case-insensitive
 * compare, so Find, Get, Value and EraseSection treat "Setup" and "SETUP" alike. Reads return
 * copies or defaults and never add a section. Writes go through Get, which appends a missing
 * section at the end. UpdateFile serialises the profile with Text and commits it through a
 * QSaveFile, so nothing reaches disk until it is called.
 */
#include "ui/IniFile.h"

#include "core/SaveFile.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

// The sizes are compared first, so std::equal never reads past the end of b. Passing unsigned char
// to tolower keeps bytes above 0x7F defined.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Only spaces and tabs are removed; CR and LF have already been split off by the constructor.
std::string Trim(const std::string& s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

} // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {
    QFile f(QString::fromLocal8Bit(path_.c_str()));
    // A missing or unreadable file leaves an empty profile that still remembers its path, so
    // UpdateFile can create the file later.
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray all = f.readAll();
    const std::string text(all.constData(), static_cast<std::size_t>(all.size()));
    Section* current = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A line ends at either CR or LF. The loop below skips the whole run of them, so CR LF,
        // bare LF and blank lines all separate lines the same way.
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Trim(text.substr(pos, end - pos));
        pos = end;
        while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n'))
            ++pos;
        // Comment lines are those whose first character after trimming is ';'.
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // A header without "]" takes the rest of the line as its name ("[Setup" gives
            // "Setup"). A repeated header reopens the existing section through Get instead of
            // making a second one.
            const std::size_t close = line.find(']');
            current = &Get(
                Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!current || eq == std::string::npos)
            continue;
        const std::string key = Trim(line.substr(0, eq));
        const bool seen = std::any_of(current->Entries.begin(), current->Entries.end(),
                                      [&](const Entry& e) { return SameName(e.Key, key); });
        if (!seen)
            current->Entries.push_back({key, Trim(line.substr(eq + 1))});
    }
}

const TIniFile::Section* TIniFile::Find(const std::string& section) const {
    for (const Section& s : sections_)
        if (SameName(s.Name, section))
            return &s;
    return nullptr;
}

TIniFile::Section& TIniFile::Get(const std::string& section) {
    for (Section& s : sections_)
        if (SameName(s.Name, section))
            return s;
    // Appending can reallocate sections_, which invalidates any Section pointer taken earlier. The
    // constructor is unaffected because it replaces current at every header.
    sections_.push_back({section, {}});
    return sections_.back();
}

const std::string* TIniFile::Value(const std::string& section, const std::string& key) const {
    const Section* s = Find(section);
    if (!s)
        return nullptr;
    for (const Entry& e : s->Entries)
        if (SameName(e.Key, key))
            return &e.Value;
    return nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& deflt) const {
    const std::string* v = Value(section, key);
    return v ? *v : deflt;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                              int32_t deflt) const {
    const std::string* v = Value(section, key);
    if (!v)
        return deflt;
    const std::string t = Trim(*v);
    // A leading '+' is skipped because from_chars accepts only '-'. The number must fill the whole
    // trimmed text, so "12x", "+", "" and values beyond int32 (result_out_of_range) all give
    // deflt, while " +42 " gives 42.
    int32_t out = 0;
    const char* first = t.data();
    if (!t.empty() && t[0] == '+')
        ++first;
    const auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), out);
    if (ec != std::errc() || ptr != t.data() + t.size() || first == ptr)
        return deflt;
    return out;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool deflt) const {
    if (!Value(section, key))
        return deflt;
    // Read twice with different defaults: a value that is no number keeps deflt.
    const int32_t a = ReadInteger(section, key, 0);
    const int32_t b = ReadInteger(section, key, 1);
    // Example: "abc" reads as 0 and then as 1, which differ, so deflt is returned. "0" reads as 0
    // both times and gives false; "7" gives true.
    if (a != b)
        return deflt;
    return a != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    // Get creates a missing section at the end of the list. An existing key keeps its position and
    // only its value changes; a new key goes to the end of its section.
    Section& s = Get(section);
    for (Entry& e : s.Entries)
        if (SameName(e.Key, key)) {
            e.Value = value;
            return;
        }
    s.Entries.push_back({key, value});
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const Section& s : sections_)
        names.push_back(s.Name);
    return names;
}

bool TIniFile::SectionExists(const std::string& section) const {
    return Find(section) != nullptr;
}

void TIniFile::EraseSection(const std::string& section) {
    // Every section whose name matches without regard to case is removed, and remove_if keeps the
    // remaining sections in their order.
    sections_.erase(std::remove_if(sections_.begin(), sections_.end(),
                                   [&](const Section& s) { return SameName(s.Name, section); }),
                    sections_.end());
}

std::string TIniFile::Text() const {
    std::string out;
    for (const Section& s : sections_) {
        // Every section, including an empty one, is followed by a blank line, and the constructor
        // reads such lines back into the same sections and keys.
        out += "[" + s.Name + "]\r\n";
        for (const Entry& e : s.Entries)
            out += e.Key + "=" + e.Value + "\r\n";
        out += "\r\n";
    }
    return out;
}

bool TIniFile::UpdateFile() const {
    // A default-constructed profile has no path and is never written.
    if (path_.empty())
        return false;
    QSaveFile f(QString::fromLocal8Bit(path_.c_str()));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const std::string t = Text();
    return WriteAndCommit(f, t.data(), static_cast<qint64>(t.size()));
}
