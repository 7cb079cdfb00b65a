/*
 * Converts between text and numbers for settings and display: trimming, splitting key=value lines
 * and tokens, reading integers and reals with range handling, and printing extended reals.
 * Printing runs x through ToDecimal, which takes 18 significant digits, then RoundDigits, which
 * rounds that digit string half away from zero, then FixedText or ExponentText, which build the
 * raw text; NormalizeNumberText then strips zeros where a caller asks for it. Reading runs through
 * ReadInt32 for StrToIntRange and ParseIndexedKey, and through the strict TextToReal, which
 * StrToFloatRange makes more lenient by first swapping commas for points and stripping the ends.
 * No state is shared between calls.
 */
#include "core/NewStr.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Integer syntax shared by StrToIntRange and ParseIndexedKey.
bool ReadInt32(const std::string& s, int32_t& value) {
    // Only leading blanks are skipped. After an optional sign, '$', 'x', 'X' or a lower-case "0x"
    // selects hex. Any other character, trailing blanks included, makes the read fail and leaves
    // value untouched.
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < n && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == '0' && s[i + 1] == 'x') {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return false;
    // Accumulated as a magnitude so that -2147483648 still fits.
    const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    uint64_t acc = 0;
    for (; i < n; ++i) {
        const int d = base == 16 ? HexValue(s[i]) : (IsDigit(s[i]) ? s[i] - '0' : -1);
        if (d < 0)
            return false;
        acc = acc * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        // The check after each digit keeps acc below 16 * 2^31, so it cannot wrap; "-$80000000"
        // reaches exactly 2147483648 and is accepted as the minimum.
        if (acc > limit)
            return false;
    }
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(acc)) : static_cast<int32_t>(acc);
    return true;
}

bool IsNumberChar(char c) {
    return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

// Only the two ends are stripped, so "12.5 mV" gives "12.5", but inner characters stay and "1 2"
// is kept whole, to be rejected later.
std::string StripToNumberChars(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && !IsNumberChar(s[b]))
        ++b;
    while (e > b && !IsNumberChar(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Decimal digits of a finite x: 0.d[0]d[1]..d[17] x 10^point, rounded to 18
// significant digits first (the precision the program has always printed
// with), so that 1.0005 prints as 1.001 with three decimals.
struct TDecimal {
    bool negative = false;
    char digits[18] = {};
    int point = 0;
};

// Precision 17 in scientific form yields 18 significant digits, and point is the exponent plus
// one, so 123.4 ("1.234...e+02") gives point 3. Zero keeps point 0 and a cleared sign, even for
// -0.
TDecimal ToDecimal(Extended x) {
    TDecimal d;
    d.negative = x < 0;
    if (x == 0) {
        std::memset(d.digits, '0', sizeof d.digits);
        return d;
    }
    char buf[40];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 17);
    // "d.ddddddddddddddddde+XX"
    d.digits[0] = buf[0];
    std::memcpy(d.digits + 1, buf + 2, 17);
    int e = 0;
    std::from_chars(buf + (buf[20] == '+' ? 21 : 20), r.ptr, e); // from_chars takes no '+'
    d.point = e + 1;
    return d;
}

// Keeps `count` leading digits of d rounded half away from zero; a carry out
// of the first digit shifts the point. Returns the kept digits.
std::string RoundDigits(TDecimal& d, int count) {
    if (count <= 0) {
        // Nothing kept: only a carry into a new leading digit can survive.
        if (count == 0 && d.digits[0] >= '5') {
            d.point += 1;
            return "1";
        }
        return "";
    }
    // Counts beyond 18 are padded with zeros, since there are no further significant digits.
    std::string kept(d.digits, d.digits + std::min(count, 18));
    kept.resize(count, '0');
    // Looking only at the first dropped digit is enough for half away from zero. A carry through
    // all nines, e.g. "99" followed by 6, becomes "10" and raises point by one, so 9.96 with one
    // decimal prints as 10.0.
    if (count < 18 && d.digits[count] >= '5') {
        int i = count - 1;
        while (i >= 0 && kept[i] == '9')
            kept[i--] = '0';
        if (i >= 0) {
            ++kept[i];
        } else {
            kept.insert(kept.begin(), '1');
            kept.pop_back();
            d.point += 1;
        }
    }
    return kept;
}

std::string NonFiniteText(Extended x) {
    if (std::isnan(x))
        return "NAN";
    return x < 0 ? "-INF" : "INF";
}

// Fixed form with `decimals` decimals, as "[-]i.fff" (no normalisation).
std::string FixedText(Extended x, int decimals) {
    TDecimal d = ToDecimal(x);
    // The digit count is the integer digits plus decimals, so 0.007 with no decimals asks for -2
    // digits and prints "0", while 0.7 carries into point 1 and prints "1". The sign follows x, so
    // -0.4 with no decimals prints "-0".
    const std::string kept = RoundDigits(d, d.point + decimals);
    std::string intPart, frac;
    if (d.point > 0) {
        intPart = kept.substr(0, std::min<std::size_t>(d.point, kept.size()));
        intPart.resize(d.point, '0');
        if (static_cast<int>(kept.size()) > d.point)
            frac = kept.substr(d.point);
    } else {
        intPart = "0";
        // With point <= 0, the -point zeros between the decimal point and the first kept digit are
        // written out: 0.0123 with three decimals has point -1 and kept "12", giving frac "012".
        frac = std::string(-d.point, '0') + kept;
    }
    frac.resize(decimals, '0');
    std::string out = d.negative ? "-" : "";
    out += intPart;
    if (decimals > 0)
        out += "." + frac;
    return out;
}

// Exponent form with `significant` digits and a 4-digit exponent:
// "[-]d.dddE+XXXX" (no normalisation).
std::string ExponentText(Extended x, int significant, bool blankForPositive) {
    TDecimal d = ToDecimal(x);
    significant = std::max(significant, 1);
    std::string kept = RoundDigits(d, significant);
    // The exponent is taken after rounding, so a carry counts: 9.996 with three significant digits
    // gives kept "100", point 2 and "1.00E+0001".
    const int exponent = x == 0 ? 0 : d.point - 1;
    std::string out = d.negative ? "-" : (blankForPositive ? " " : "");
    out += kept[0];
    if (significant > 1)
        out += "." + kept.substr(1);
    // |exponent| <= 4951 for extended reals, so four digits always suffice.
    const int a = std::abs(exponent);
    out += 'E';
    out += exponent < 0 ? '-' : '+';
    out += static_cast<char>('0' + a / 1000);
    out += static_cast<char>('0' + a / 100 % 10);
    out += static_cast<char>('0' + a / 10 % 10);
    out += static_cast<char>('0' + a % 10);
    return out;
}

} // namespace

// Every byte up to and including the blank counts as white space, so tabs and line ends go too;
// bytes above 127 stay because the test is on the unsigned value.
std::string Trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlankOrControl(s[b]))
        ++b;
    while (e > b && IsBlankOrControl(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Accepts only [sign] digits [. digits] [E [sign] digits], with at least one mantissa digit and
// nothing before or after it, so blanks, commas and "1e" fail. The value itself comes from
// from_chars, which is given the text after the sign.
bool TextToReal(const std::string& s, Extended& value) {
    const char* p = s.data();
    const char* const end = p + s.size();
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* const start = p;
    int intDigits = 0, fracDigits = 0;
    int firstNonZero = -1; // decimal position of the leading significant digit
    int pos = 0;
    while (p < end && IsDigit(*p)) {
        if (firstNonZero < 0 && *p != '0')
            firstNonZero = pos;
        ++intDigits, ++pos, ++p;
    }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && IsDigit(*p)) {
            if (firstNonZero < 0 && *p != '0')
                firstNonZero = pos;
            ++fracDigits, ++pos, ++p;
        }
    }
    if (intDigits + fracDigits == 0)
        return false;
    long expValue = 0;
    if (p < end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool expNegative = false;
        if (p < end && (*p == '+' || *p == '-')) {
            expNegative = *p == '-';
            ++p;
        }
        if (p >= end || !IsDigit(*p))
            return false;
        while (p < end && IsDigit(*p)) {
            // The exponent is needed only for the magnitude test below; capping its growth keeps a
            // long run of digits from overflowing the long.
            if (expValue < 100000)
                expValue = expValue * 10 + (*p - '0');
            ++p;
        }
        if (expNegative)
            expValue = -expValue;
    }
    if (p != end)
        return false;
    // An all-zero mantissa returns a signed zero at once, whatever the exponent.
    if (firstNonZero < 0) {
        value = negative ? -0.0L : 0.0L;
        return true;
    }
    Extended v = 0;
    const auto r = std::from_chars(start, end, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Decimal magnitude of the leading digit tells underflow from overflow.
        const long magnitude = static_cast<long>(intDigits) - 1 - firstNonZero + expValue;
        // magnitude is the power of ten of the leading digit: "0.000123e-5000" gives 1 - 1 - 4 -
        // 5000 = -5004 and reads as 0, while "5e5000" gives 5000 and fails.
        if (magnitude >= 0)
            return false;
        v = 0;
    } else if (r.ec != std::errc() || r.ptr != end) {
        return false;
    }
    value = negative ? -v : v;
    return true;
}

// Without '=', only key changes: it is cleared. Otherwise key keeps the raw text before the first
// '=', untrimmed, and line becomes the trimmed value with everything from ';' on removed; "Gain =
// 3.5 ; dB" gives key "Gain " and line "3.5".
void SplitKeyValue(std::string& line, std::string& key) {
    key.clear();
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
        return;
    key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    const std::size_t semi = value.find(';');
    if (semi != std::string::npos)
        value.erase(semi);
    line = Trimmed(value);
}

bool ParseIndexedKey(std::string& key, const std::string& prefix, int32_t& index, int32_t minimum,
                     int32_t maximum) {
    // As many leading characters as the prefix has are dropped without comparing them to it.
    // "Ch12" with prefix "Ch" and range 1..16 gives index 12 and true; an out-of-range number
    // still lands in index.
    key.erase(0, std::min(prefix.size(), key.size()));
    int32_t v = 0;
    if (!ReadInt32(key, v)) {
        index = 0;
        return false;
    }
    index = v;
    return v >= minimum && v <= maximum;
}

int32_t StrToIntRange(const std::string& text, int32_t def, int32_t minimum, int32_t maximum,
                      int32_t mode) {
    // def is clamped first. A failed parse, or an out-of-range number under any mode but 1,
    // returns the clamped def; mode 1 clamps the number itself.
    if (def < minimum)
        def = minimum;
    else if (def > maximum)
        def = maximum;
    int32_t v = 0;
    if (!ReadInt32(text, v))
        return def;
    if (v < minimum)
        return mode == 1 ? minimum : def;
    if (v > maximum)
        return mode == 1 ? maximum : def;
    return v;
}

Extended StrToFloatRange(const std::string& text, int32_t mode, int32_t& errCode, Extended def,
                         Extended minimum, Extended maximum) {
    std::string s = text;
    // Commas become points and the ends are stripped, so "3,5 V" reads as 3.5. errCode then
    // reports 1 for unreadable text, 2 for below the range, 3 for above it and 0 for accepted.
    std::replace(s.begin(), s.end(), ',', '.');
    Extended v = 0;
    if (!TextToReal(StripToNumberChars(s), v)) {
        errCode = 1;
        return def;
    }
    if (v < minimum) {
        errCode = 2;
        return mode == 1 ? minimum : def;
    }
    if (v > maximum) {
        errCode = 3;
        return mode == 1 ? maximum : def;
    }
    errCode = 0;
    return v;
}

bool StrIsTrue(const std::string& text) {
    if (text.empty())
        return false;
    // Only the first character decides, so "Yes", "true" and "1" are true, while " yes" is false.
    switch (text[0]) {
    case '1':
    case 'T':
    case 't':
    case 'Y':
    case 'y':
        return true;
    default:
        return false;
    }
}

void ExtractToken(std::string& text, char delimiter, std::string& token) {
    text = Trimmed(text);
    token.clear();
    if (text.empty())
        return;
    // A blank or tab delimiter splits at either of the two. The token keeps any blanks before the
    // delimiter: "a , b" with ',' gives token "a " and leaves "b".
    const bool blankOrTab = delimiter == ' ' || delimiter == '\t';
    std::size_t i = 0;
    while (i < text.size() &&
           !(blankOrTab ? (text[i] == ' ' || text[i] == '\t') : text[i] == delimiter))
        ++i;
    token = text.substr(0, i);
    // With no delimiter, the whole text becomes the token and text is emptied.
    text = i < text.size() ? Trimmed(text.substr(i + 1)) : std::string();
}

void ExtractWord(std::string& text, std::string& token) {
    ExtractToken(text, ' ', token);
}

std::string IntToText(int32_t value) {
    return std::to_string(value);
}

void UpperCaseAscii(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

std::string StringOfCharMax(int32_t count, char c) {
    if (count <= 0)
        return {};
    return std::string(static_cast<std::size_t>(std::min(count, 255)), c);
}

std::string NormalizeNumberText(const std::string& text, int32_t expDigits, bool keepZero) {
    // Works on the text only. After upper-casing and stripping the ends, it removes leading
    // integer zeros, trailing fraction zeros and leading exponent zeros; keepZero leaves a "0"
    // integer part, and without it "0.5" becomes ".5". The exponent is then padded to expDigits,
    // clamped to 0..4, so "-001.2300E+0005" with one digit gives "-1.23E+5".
    if (text.empty())
        return "0";
    std::string s = text;
    UpperCaseAscii(s);
    s = StripToNumberChars(s);
    if (s.empty())
        return "0";

    std::string sign;
    if (s[0] == '+' || s[0] == '-') {
        sign = s.substr(0, 1);
        s.erase(0, 1);
    }
    std::string mantissa = s, exponent, expSign;
    const std::size_t ePos = s.find('E');
    const bool hasExponent = ePos != std::string::npos;
    if (hasExponent) {
        mantissa = s.substr(0, ePos);
        exponent = s.substr(ePos + 1);
        if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
            expSign = exponent.substr(0, 1);
            exponent.erase(0, 1);
        }
    }
    std::string intPart = mantissa, frac;
    const std::size_t dot = mantissa.find('.');
    if (dot != std::string::npos) {
        intPart = mantissa.substr(0, dot);
        frac = mantissa.substr(dot + 1);
    }

    intPart.erase(0, std::min(intPart.find_first_not_of('0'), intPart.size()));
    if (intPart.empty() && keepZero)
        intPart = "0";
    while (!frac.empty() && frac.back() == '0')
        frac.pop_back();
    // A value that is zero after stripping returns a bare "0", dropping sign and exponent, as for
    // "-0.000E+0003".
    if (frac.empty() && (intPart.empty() || intPart == "0"))
        return "0";

    std::string out = sign + intPart;
    if (!frac.empty())
        out += "." + frac;
    if (hasExponent) {
        exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size()));
        if (exponent.empty())
            exponent = "0";
        const std::size_t width = static_cast<std::size_t>(std::clamp(expDigits, 0, 4));
        if (exponent.size() < width)
            exponent.insert(0, width - exponent.size(), '0');
        out += "E" + expSign + exponent;
    }
    return out;
}

std::string FloatToText3(Extended x) {
    return FloatToTextSig(x, 3);
}

std::string FloatToTextSig(Extended x, int32_t digits) {
    if (x == 0)
        return "0";
    if (!std::isfinite(x))
        return NonFiniteText(x);
    digits = std::clamp(digits, 0, 18);
    const Extended a = std::fabs(x);
    // Inside this band, digits counts decimals, capped at 9 minus the integer power of ten:
    // 12.3456 with 3 gives "12.346". Outside it, the exponent form has digits + 1 significant
    // digits, so 123456 with 3 gives "1.235E+5".
    if (a >= 0.0996L && a <= 9999.9994L) {
        const int t = static_cast<int>(std::trunc(std::log10(a)));
        return NormalizeNumberText(FixedText(x, std::min(digits, 9 - t)), 0, true);
    }
    return NormalizeNumberText(ExponentText(x, digits + 1, false), 0, true);
}

std::string FloatToTextFixed(Extended x, int32_t decimals) {
    if (!std::isfinite(x))
        return NonFiniteText(x);
    return FixedText(x, std::clamp(decimals, 0, 18));
}

std::string FloatToTextNorm(Extended x) {
    if (!std::isfinite(x))
        return NonFiniteText(x);
    // Always in exponent form, with 15 significant digits and zeros stripped, so 0.5 gives "5E-1"
    // and zero gives "0".
    return NormalizeNumberText(ExponentText(x, 15, false), 1, true);
}

std::string FloatToTextExp(Extended x, int32_t d, bool trimAll) {
    if (!std::isfinite(x))
        return NonFiniteText(x);
    // A width of d + 1, at least 10, leaves width - 8 significant digits, and positive values take
    // a leading blank; 1234.5 with d = 9 gives " 1.2E+0003".
    const int width = std::max(d + 1, 10);
    std::string s = ExponentText(x, width - 8, true);
    // The exponent is always the last four characters, its sign before them.
    const std::size_t expStart = s.size() - 4;
    std::size_t zeros = 0;
    while (zeros < 4 && s[expStart + zeros] == '0')
        ++zeros;
    // trimAll removes every leading exponent zero, and the whole "E+0000" of a zero exponent,
    // giving " 1.2E+3" and " 5.0". Otherwise at least two exponent digits stay, as in " 1.2E+03".
    if (trimAll) {
        if (zeros == 4)
            s.erase(expStart - 2);
        else
            s.erase(expStart, zeros);
    } else {
        s.erase(expStart, std::min<std::size_t>(zeros, 2));
    }
    return s;
}
