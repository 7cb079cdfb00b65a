#pragma once
// TAdam: the base of every object that has a name, keeps an error code and
// reads its settings as key=value text. Its configuration reader feeds each
// pair to the virtual key handler ProcessKey.
//
// Key handlers (ProcessKey overrides) follow one convention:
// - The key arrives exactly as written before the first "=" (not trimmed,
//   case kept) and is compared whole; numbered keys are recognised by their
//   prefix and ParseIndexedKey (core/NewStr.h).
// - The value arrives trimmed, any ";" comment removed.
// - Numbers go through StrToIntRange / StrToFloatRange with the current
//   value as default, so bad or out-of-range text keeps the setting;
//   Booleans through StrIsTrue; short texts are cut to their length.
// - Unknown keys, and lines without "=" (they arrive with an empty key and
//   the whole line as value), are ignored without a message.
//
// Section writers emit the SetupHdr line, one "key=value" line per setting
// (no blanks around "="; Booleans "TRUE"/"FALSE"; reals by FloatToText3)
// and one empty line.

#include "core/FilesWin.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

// 8-bit text of at most N characters; longer text is cut on assignment.
template <std::size_t N> class TShortText {
  public:
    static constexpr std::size_t MaxLen = N;

    TShortText() = default;
    TShortText(std::string_view s) : s_(s.substr(0, N)) {}
    TShortText(const char* s) : TShortText(std::string_view(s)) {}
    TShortText(const std::string& s) : TShortText(std::string_view(s)) {}

    TShortText& operator=(std::string_view s) {
        s_.assign(s.substr(0, N));
        return *this;
    }
    TShortText& operator=(const char* s) { return *this = std::string_view(s); }
    TShortText& operator=(const std::string& s) { return *this = std::string_view(s); }

    const std::string& str() const { return s_; }
    operator const std::string&() const { return s_; }
    operator std::string_view() const { return s_; }
    const char* c_str() const { return s_.c_str(); }
    std::size_t size() const { return s_.size(); }
    bool empty() const { return s_.empty(); }
    void clear() { s_.clear(); }

    friend bool operator==(const TShortText& a, std::string_view b) { return a.s_ == b; }
    friend std::string operator+(const TShortText& a, std::string_view b) {
        return a.s_ + std::string(b);
    }
    friend std::string operator+(std::string_view a, const TShortText& b) {
        return std::string(a) + b.s_;
    }
    friend std::string operator+(const TShortText& a, char b) { return a.s_ + b; }
    friend std::ostream& operator<<(std::ostream& os, const TShortText& t) { return os << t.s_; }

  private:
    std::string s_;
};

// Where OpenConfig and ReadConfig look for a file. For the server, user,
// program and drive-root places only the file name of the given name is
// kept; the path places use it unchanged. Any other number reopens FileName.
enum TConfigPlace : int32_t {
    PlaceServer = 0,  // the instrument server's folder
    PlaceUser = 1,    // UserDir
    PlaceProgram = 2, // the program folder
    PlacePath = 3,    // the given path as it is
    PlaceRoot = 4,    // the drive root
    PlacePath2 = 5,   // the given path as it is
};

// The folder (with trailing "/") that the server and drive-root places stand
// for on this system; empty for the other places.
std::string ConfigPlaceDir(int32_t place);

class TAdam {
  public:
    TAdam() = default;
    virtual ~TAdam() = default;

    // Back to the state after construction: empty texts, no error, file closed.
    void Init();

    // Key handler of the configuration reader (see the conventions above).
    // Types without settings keep this one, which ignores every pair.
    virtual void ProcessKey(const std::string& key, const std::string& value);

    // Builds FileName from `name` and `place` and opens F on it. False, with
    // Err = 1, when the file cannot be opened.
    bool OpenConfig(const std::string& name, int32_t place);
    // Reads a configuration file line by line into ProcessKey: empty lines
    // and lines whose first character is ";" or "[" are skipped, every other
    // line is split at its first "=" (SplitKeyValue). A missing file leaves
    // the settings alone and Err = 1; a failing read ends the file quietly,
    // keeping what was read.
    void ReadConfig(const std::string& name, int32_t place);
    // ok stays true only when every read of F since the last check succeeded.
    void CheckIO(bool& ok);

    void SetError(int32_t code) { Err = code; }
    // Keeps the first error of a sequence: stores `code` only when it is 0
    // or no error is pending.
    void SetFirstError(int32_t code);
    int32_t GetError() const { return Err; }
    // Returns the code and clears it.
    int32_t TakeError();
    // Name + " error " + code + ": " + the error list's text of code.
    std::string ErrorMessage(int32_t code) const;

    TShortText<20> Name;      // used in error messages, e.g. "CHNLS"
    int32_t Err = 0;          // last error code (core/ErrList.h), 0 = none
    TTextFile F;              // file of ReadConfig and of own-format readers
    std::string FileName;     // after OpenConfig: the full path opened
    TShortText<40> SetupHdr;  // setup-file section line, e.g. "[Channels setup]"
    TShortText<40> ConfigHdr; // configuration section line
};
