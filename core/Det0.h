#pragma once
// Detector laws: the voltage of a power detector turned into a relative power
// or a level in dB. Shared by the scalar detector and the four detectors of
// the six-port reflectometer.

#include "core/Konst.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int DetLawMaxPolyn = 14;

struct TDetLaw {
    std::string DetInfo;  // at most 30 characters
    std::string AmplInfo; // at most 30 characters
    bool Autocal = false; // logarithmic law; false: polynomial law
    Extended Vnorm = 1.0L;
    bool Valid = false; // an invalid law passes the voltage through
    int32_t Npolyn = 1; // highest coefficient index used, 0..14
    int32_t Nstart = 1; // lowest index the temperature evaluation recomputes
    std::array<Extended, DetLawMaxPolyn + 1> Polyn{};
};

void DetLawInit(TDetLaw& L);
// Npolyn 1, Nstart 1, c0 = c1 = 1, all other coefficients 0.
void DetLawResetPolyn(TDetLaw& L);
void DetLawDone(TDetLaw& L);

// Relative power of the voltage v. Invalid: v itself. Logarithmic law:
// c0 * a^(1 + P(a)) with a = max(v, 1e-20) / Vnorm. Polynomial law: P(v).
// P(x) = sum c_k x^k for k = 1..Npolyn; c0 is a factor, not a term.
Extended DetLawVoltToPower(const TDetLaw& L, Extended v);
// Level in dB of the voltage v, always in the logarithmic form; c0 is an
// offset in dB. Invalid: 10 log10(max(v, 1e-20)).
Extended DetLawVoltToDb(const TDetLaw& L, Extended v);

// Reads the detector description formats (the detector block of the master
// calibration, the "*.dcl" source) from a text file: numbers are tokens
// separated by blanks, tabs or line ends; "skip to the next line" drops the
// rest of the current line, or the whole next line when nothing of it has
// been read yet. Works a line at a time, so the file is always left at the
// start of a line for the caller's own reader.
class TTextFile;
class TDetScanner {
  public:
    explicit TDetScanner(TTextFile& f) : f_(f) {}

    // No token left before the end of the file.
    bool AtEnd();
    // The next token, crossing line ends; false at the end of the file.
    bool Token(std::string& t);
    // Token read as a number; a token that is not one is consumed all the
    // same and gives false.
    bool Real(Extended& v);
    bool Int(int32_t& v);
    // The first character of the next line ('\0' for an empty one); the
    // scanner stays in that line. False at the end of the file.
    bool FirstChar(char& c);
    // The file has no further byte and the current line is used up.
    bool Eof() const;
    // The rest of the current line (or the next whole line) as text; the
    // scanner then stands at the start of the following line.
    bool Line(std::string& s);
    void SkipLine();

  private:
    bool Load();
    TTextFile& f_;
    std::string line_;
    std::size_t pos_ = 0;
    bool inLine_ = false;
};

// Strict conversions of a whole token (no blanks, "." as decimal point;
// integers also in the "$1F" hexadecimal form).
bool TokenToReal(const std::string& t, Extended& v);
bool TokenToInt(const std::string& t, int32_t& v);
