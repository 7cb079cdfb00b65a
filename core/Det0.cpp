/*
 * Evaluates detector laws and reads the detector description text formats. Both law functions use
 * LawPoly, a polynomial without a constant term; the logarithmic form raises the normalised
 * voltage to the power 1 + P(a). TDetScanner reads whole lines through TTextFile and hands out
 * blank-separated tokens from the held line, loading the next line only when the current one is
 * used up.
 */
#include "core/Det0.h"

#include "core/FilesWin.h"
#include "core/NewStr.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>

namespace {

constexpr Extended MinVolt = 1e-20L;

// Horner from c_Npolyn down to c1, then times x: no constant term.
Extended LawPoly(const TDetLaw& L, Extended x) {
    // The count is clamped so that a bad coefficient count cannot index past Polyn. Example: c1 =
    // 0.5, c2 = 0.1, x = 2 gives s = 0.1, then 0.7, and the result 1.4.
    const int n = std::clamp<int32_t>(L.Npolyn, 0, DetLawMaxPolyn);
    Extended s = 0;
    for (int k = n; k >= 1; --k)
        s = s * x + L.Polyn[k];
    return s * x;
}

} // namespace

void DetLawInit(TDetLaw& L) {
    L.DetInfo.clear();
    L.AmplInfo.clear();
    L.Autocal = false;
    L.Vnorm = 1.0L;
    L.Valid = false;
    DetLawResetPolyn(L);
}

void DetLawResetPolyn(TDetLaw& L) {
    L.Nstart = 1;
    L.Npolyn = 1;
    L.Polyn.fill(0);
    L.Polyn[0] = 1.0L;
    L.Polyn[1] = 1.0L;
}

void DetLawDone(TDetLaw&) {}

Extended DetLawVoltToPower(const TDetLaw& L, Extended v) {
    if (!L.Valid)
        return v;
    if (L.Autocal) {
        // The 1e-20 floor keeps a zero or negative voltage out of the logarithm.
        const Extended a = std::max(v, MinVolt) / L.Vnorm;
        if (L.Npolyn > 0)
            return L.Polyn[0] * std::exp((1 + LawPoly(L, a)) * std::log(a));
        return L.Polyn[0] * a;
    }
    return LawPoly(L, v);
}

Extended DetLawVoltToDb(const TDetLaw& L, Extended v) {
    v = std::max(v, MinVolt);
    // k is 10 / ln 10, so k * ln v equals 10 log10 v. Example: with an invalid law, v = 0.01 gives
    // -20 dB.
    const Extended k = TenOverLn10;
    if (!L.Valid)
        return std::log(v) * k;
    const Extended a = v / L.Vnorm;
    if (L.Npolyn > 0)
        return L.Polyn[0] + k * (1 + LawPoly(L, a)) * std::log(a);
    return L.Polyn[0] + k * std::log(a);
}

// --- TDetScanner -------------------------------------------------------

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
} // namespace

bool TDetScanner::Load() {
    f_.TakeIoResult(); // a failed read of the caller must not block ours
    if (f_.Eof())
        return false;
    f_.ReadLine(line_);
    f_.TakeIoResult();
    pos_ = 0;
    inLine_ = true;
    return true;
}

bool TDetScanner::AtEnd() {
    // Blanks are skipped inside the held line, and a used-up line triggers a load, until a token
    // is found or the file ends. pos_ is left on the first character of the token.
    for (;;) {
        if (inLine_) {
            while (pos_ < line_.size() && IsBlank(line_[pos_]))
                ++pos_;
            if (pos_ < line_.size())
                return false;
            inLine_ = false;
        }
        if (!Load())
            return true;
    }
}

bool TDetScanner::Token(std::string& t) {
    t.clear();
    if (AtEnd())
        return false;
    const std::size_t b = pos_;
    while (pos_ < line_.size() && !IsBlank(line_[pos_]))
        ++pos_;
    t.assign(line_, b, pos_ - b);
    return true;
}

bool TDetScanner::Real(Extended& v) {
    std::string t;
    return Token(t) && TokenToReal(t, v);
}

bool TDetScanner::Int(int32_t& v) {
    std::string t;
    return Token(t) && TokenToInt(t, v);
}

bool TDetScanner::Line(std::string& s) {
    // With no open line, a fresh line is read and returned whole; otherwise the rest of the held
    // line from pos_ is returned.
    if (!inLine_ && !Load()) {
        s.clear();
        return false;
    }
    s = line_.substr(std::min(pos_, line_.size()));
    inLine_ = false;
    return true;
}

bool TDetScanner::FirstChar(char& c) {
    c = '\0';
    // When a line is still open, its next character is taken rather than the first character of a
    // new line.
    if (!inLine_ && !Load())
        return false;
    if (pos_ < line_.size())
        c = line_[pos_++];
    return true;
}

bool TDetScanner::Eof() const {
    return (!inLine_ || pos_ >= line_.size()) && f_.Eof();
}

void TDetScanner::SkipLine() {
    std::string s;
    Line(s);
}

bool TokenToReal(const std::string& t, Extended& v) {
    return TextToReal(t, v);
}

bool TokenToInt(const std::string& t, int32_t& v) {
    std::size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        neg = t[i++] == '-';
    int base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    }
    // from_chars would accept a second '-' by itself, so a sign after the prefix, or nothing at
    // all after it, is refused here. Example: "-$1F" gives -31.
    if (i >= t.size() || t[i] == '+' || t[i] == '-')
        return false;
    int64_t x = 0;
    const auto [end, ec] = std::from_chars(t.data() + i, t.data() + t.size(), x, base);
    if (ec != std::errc() || end != t.data() + t.size())
        return false;
    if (neg)
        x = -x;
    if (x < INT32_MIN || x > INT32_MAX)
        return false;
    v = static_cast<int32_t>(x);
    return true;
}
