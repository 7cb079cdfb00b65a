/*
 * Checks the NewStr text helpers through tables of inputs and expected outputs. They cover
 * splitting key=value lines, parsing indexed keys, reading integers and floats under range rules
 * with status codes, truth words, token extraction, and the formatters that turn Extended values
 * into fixed, normalised or exponent text. Outputs are preset to values such as "stale" or -1, so
 * each case also proves that the output is written. Round-trip tests tie formatting to parsing:
 * normalised text must read back within 5e-15, and the names written for infinities and NaN read
 * back as no number, leaving the reader's default.
 */
#include "core/NewStr.h"

#include "support/Near.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(NewStrSplitKeyValue, SplitsAtFirstEqualsAndDropsComment) {
    struct Case {
        std::string line, key, value;
    };
    // The key is everything before the first '=', kept with its blanks. The value is the rest,
    // with the ';' comment cut off and surrounding blanks, tabs and carriage returns trimmed. A
    // line without '=' stays whole, comment and blanks included, and the key becomes empty.
    const std::vector<Case> cases = {
        {"Start=100", "Start", "100"},
        {"Name=abc ; a comment", "Name", "abc"},
        {"Name=abc;", "Name", "abc"},
        {"=rest", "", "rest"},
        {" Key =\t v \r", " Key ", "v"},
        {"A=b=c", "A", "b=c"},
        {"A=", "A", ""},
        {"  no equals sign ; here ", "", "  no equals sign ; here "},
    };
    for (const auto& c : cases) {
        std::string line = c.line, key = "stale";
        SplitKeyValue(line, key);
        EXPECT_EQ(key, c.key) << c.line;
        EXPECT_EQ(line, c.value) << c.line;
    }
}

TEST(NewStrParseIndexedKey, AcceptsOnlyIntegersInRange) {
    struct Case {
        std::string key;
        bool ok;
        int32_t index;
    };
    // The prefix "Start" is removed from key in every case, as the substr(5) check shows. A number
    // outside 1..3 is still stored while false is returned (Start0 gives 0, Start4 gives 4). Text
    // that is not a whole integer, including one with a trailing blank, gives index 0.
    const std::vector<Case> cases = {
        {"Start2", true, 2},  {"Start1", true, 1},  {"Start3", true, 3}, {"Start0", false, 0},
        {"Start4", false, 4}, {"StartX", false, 0}, {"Start", false, 0}, {"Start2 ", false, 0},
    };
    for (const auto& c : cases) {
        std::string key = c.key;
        int32_t index = -1;
        EXPECT_EQ(ParseIndexedKey(key, "Start", index, 1, 3), c.ok) << c.key;
        EXPECT_EQ(index, c.index) << c.key;
        EXPECT_EQ(key, c.key.substr(5)) << c.key;
    }
}

struct IntCase {
    std::string text;
    int32_t def, lo, hi, mode, expected;
};

TEST(NewStrStrToIntRange, RangeAndDefaultRules) {
    // Mode 0 replaces an out-of-range value with the default brought into the range, so 50 becomes
    // 10 and -7 becomes 1. Mode 1 clamps the value itself, so 12 becomes 10 and 0 becomes 1.
    // Unreadable text yields the clamped default in either mode, so 'abc' with default -7 gives 1.
    const std::vector<IntCase> cases = {
        {"12", 50, 1, 10, 0, 10}, // default clamped
        {"12", 50, 1, 10, 1, 10}, // maximum
        {"0", 50, 1, 10, 0, 10},  {"0", 50, 1, 10, 1, 1},   {"5", 50, 1, 10, 0, 5},
        {"0", -7, 1, 10, 0, 1},   {"abc", -7, 1, 10, 1, 1}, {"", 3, 1, 10, 1, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToIntRange(c.text, c.def, c.lo, c.hi, c.mode), c.expected)
            << "'" << c.text << "' mode " << c.mode;
}

TEST(NewStrStrToIntRange, Syntax) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t bad = -999;
    // Leading blanks and one sign are accepted, but trailing characters are not. Hex is marked by
    // '$', 'x', 'X' or '0x' after the optional sign, with digits in either case. Leading zeros
    // stay decimal, so 007 is 7.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {" 7", 7},
        {"   -7", -7},
        {"+7", 7},
        {"7 ", bad},
        {"- 7", bad},
        {"7x", bad},
        {"1.5", bad},
        {"", bad},
        {" ", bad},
        {"-", bad},
        {"$1F", 31},
        {"$1f", 31},
        {"x1F", 31},
        {"X1F", 31},
        {"0x1F", 31},
        {"-$10", -16},
        {"$", bad},
        {"0x", bad},
        {"$1G", bad},
        {"007", 7},
        {"2147483647", kMax},
        {"-2147483648", kMin},
        // Beyond 32 bits is not a number, never a wrapped value.
        {"2147483648", bad},
        {"-2147483649", bad},
        {"4294967303", bad},
        {"99999999999999999999", bad},
        {"$100000007", bad},
    };
    for (const auto& [text, expected] : cases) {
        // A default outside the range would be clamped, so a full range is used
        // and the default is a value no case yields.
        EXPECT_EQ(StrToIntRange(text, bad, kMin, kMax, 1), expected) << "'" << text << "'";
    }
}

struct FloatCase {
    std::string text;
    int32_t mode;
    Extended def, lo, hi;
    Extended expected;
    int32_t code;
};

TEST(NewStrStrToFloatRange, ValuesAndCodes) {
    const Extended big = 1e30L;
    // code is 0 for a number inside the range, 1 for no number, 2 for below lo and 3 for above hi.
    // For codes 2 and 3, mode 0 returns the default and mode 1 the nearer bound. A decimal comma
    // is read as a point, and text before the number and units after it are skipped. A number
    // broken by a blank or by a second point is refused.
    const std::vector<FloatCase> cases = {
        {"1,5 dB", 0, -9, -big, big, 1.5L, 0},
        {"dBm", 0, -9, -big, big, -9, 1},
        {"", 0, -9, -big, big, -9, 1},
        {"2", 0, 0.66L, 0.1L, 1, 0.66L, 3},
        {"2", 1, 0.66L, 0.1L, 1, 1, 3},
        {"0.05", 0, 0.66L, 0.1L, 1, 0.66L, 2},
        {"0.05", 1, 0.66L, 0.1L, 1, 0.1L, 2},
        {"0.5", 0, 5, 0.1L, 1, 0.5L, 0},
        {"x", 1, 5, 0.1L, 1, 5, 1}, // the default is not brought into the range
        {"  -2.5e1 V", 0, -9, -big, big, -25, 0},
        {"F=+3.25E-3Hz", 0, -9, -big, big, 3.25e-3L, 0},
        {".5", 0, -9, -big, big, 0.5L, 0},
        {"5.", 0, -9, -big, big, 5, 0},
        {"1 000", 0, -9, -big, big, -9, 1},
        {"1.2.3", 0, -9, -big, big, -9, 1},
        {"1e", 0, -9, -big, big, -9, 1},
        {"e5", 0, -9, -big, big, -9, 1},
        {"--5", 0, -9, -big, big, -9, 1},
        {"-", 0, -9, -big, big, -9, 1},
        // Non-finite values and overflow are not numbers; underflow is zero.
        {"inf", 0, -9, -big, big, -9, 1},
        {"nan", 0, -9, -big, big, -9, 1},
        {"1e5000", 1, -9, -big, big, -9, 1},
        {"-1e5000", 1, -9, -big, big, -9, 1},
        {"1e-5000", 0, -9, -big, big, 0, 0},
        {"1e400", 0, -9, -big, std::numeric_limits<Extended>::max(), 1e400L, 0},
    };
    for (const auto& c : cases) {
        int32_t code = -1;
        const Extended v = StrToFloatRange(c.text, c.mode, code, c.def, c.lo, c.hi);
        EXPECT_TRUE(NearRel(v, c.expected, 1e-18L)) << "'" << c.text << "'";
        EXPECT_EQ(code, c.code) << "'" << c.text << "'";
    }
}

TEST(NewStrStrToFloatRange, ReadsEveryDigitOfExtended) {
    int32_t code = -1;
    // There are 21 significant digits, so an exact match with the long double literal requires
    // every one of them to count, not only the first 15 or so.
    const Extended v = StrToFloatRange("3.14159265358979323846", 0, code, 0, -10, 10);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(v, 3.14159265358979323846L);
}

TEST(NewStrStrIsTrue, FirstCharacterDecides) {
    // Only the first character counts: y or t in either case, or 1, gives true, so "10" is true
    // and "on" is false. A leading blank or an empty string gives false.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"yes", true}, {"Y", true},   {"True", true},   {"t", true},   {"TRUE", true},
        {"1", true},   {"10", true},  {"FALSE", false}, {"on", false}, {"0", false},
        {"", false},   {" 1", false}, {"no", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(StrIsTrue(text), expected) << "'" << text << "'";
}

TEST(NewStrExtractToken, CutsFirstToken) {
    struct Case {
        std::string text;
        char delimiter;
        std::string token, rest;
    };
    // With ' ' or '\t' as the delimiter, a blank or a tab separates either way, so "a b" splits
    // even with '\t'. Leading blanks are skipped and the rest is trimmed at both ends, keeping
    // inner runs as in "b  c". With ',' the token keeps its blanks ("1.5 ") while the rest loses
    // its leading ones, and a leading comma gives an empty token.
    const std::vector<Case> cases = {
        {"first\tsecond ", ' ', "first", "second"},
        {"  a b  c ", ' ', "a", "b  c"},
        {"a\tb", '\t', "a", "b"},
        {"a b", '\t', "a", "b"},
        {"1.5 , 2.5,3", ',', "1.5 ", "2.5,3"},
        {"a b,c", ',', "a b", "c"},
        {"alone", ',', "alone", ""},
        {"a,", ',', "a", ""},
        {",a", ',', "", "a"},
        {"   ", ',', "", ""},
        {"", ' ', "", ""},
    };
    for (const auto& c : cases) {
        std::string text = c.text, token = "stale";
        ExtractToken(text, c.delimiter, token);
        EXPECT_EQ(token, c.token) << "'" << c.text << "'";
        EXPECT_EQ(text, c.rest) << "'" << c.text << "'";
    }
}

TEST(NewStrExtractToken, WordAfterWord) {
    std::string text = " 10  20\t30 ", token;
    std::vector<std::string> words;
    // ExtractWord yields an empty token once only blanks are left, which ends the loop.
    for (ExtractWord(text, token); !token.empty(); ExtractWord(text, token))
        words.push_back(token);
    EXPECT_EQ(words, (std::vector<std::string>{"10", "20", "30"}));
}

TEST(NewStrSmallFormatters, IntUpperAndRepeat) {
    EXPECT_EQ(IntToText(0), "0");
    EXPECT_EQ(IntToText(-42), "-42");
    // The int32 minimum must print in full, although its magnitude has no positive int32
    // counterpart.
    EXPECT_EQ(IntToText(std::numeric_limits<int32_t>::min()), "-2147483648");

    std::string s = "abc-XYz_09 \xE9\xFF";
    UpperCaseAscii(s);
    EXPECT_EQ(s, "ABC-XYZ_09 \xE9\xFF"); // Latin-1 letters stay

    // The length is capped at 255, and a count of 0 or below gives an empty string.
    EXPECT_EQ(StringOfCharMax(3, '-'), "---");
    EXPECT_EQ(StringOfCharMax(0, '-'), "");
    EXPECT_EQ(StringOfCharMax(-5, '-'), "");
    EXPECT_EQ(StringOfCharMax(1000, '='), std::string(255, '='));
}

TEST(NewStrNormalizeNumberText, Table) {
    struct Case {
        std::string text;
        int32_t expDigits;
        bool keepZero;
        std::string expected;
    };
    // Leading mantissa zeros, trailing fraction zeros and a bare point are removed, and keepZero
    // decides whether a 0 stays before the point (-.5 versus -0.5). The exponent keeps its sign
    // and drops leading zeros down to expDigits digits, never keeping more than four. Any zero
    // value, and text that is not a number, becomes "0" with no sign or exponent, while a leading
    // '+' survives.
    const std::vector<Case> cases = {
        {"-000.500E+0002", 0, false, "-.5E+2"},
        {"-000.500E+0002", 0, true, "-0.5E+2"},
        {"0.000", 0, true, "0"},
        {"-0.000E+0005", 1, true, "0"},
        {"", 1, true, "0"},
        {"abc", 1, true, "0"},
        {"12.500", 0, true, "12.5"},
        {"100.000", 0, true, "100"},
        {"100", 0, true, "100"},
        {"007", 0, true, "7"},
        {" 1.23456E+0004", 1, true, "1.23456E+4"},
        {"1.5e-0003", 3, true, "1.5E-003"},
        {"1.5E+0000", 2, true, "1.5E+00"},
        {"1.5E+0000", 9, true, "1.5E+0000"}, // at most four exponent digits
        {"1.5E7", 0, true, "1.5E7"},
        {"+2.0", 0, true, "+2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeNumberText(c.text, c.expDigits, c.keepZero), c.expected)
            << "'" << c.text << "' " << c.expDigits << (c.keepZero ? " keep" : "");
}

TEST(NewStrFloatToText, Examples) {
    struct Case {
        Extended x;
        int32_t digits;
        std::string expected;
    };
    // digits counts decimals after the point, with trailing zeros trimmed. Values that round to
    // 1e4 or more, or stay below 0.1, switch to exponent form with the same decimals in the
    // mantissa. 0.0995 prints as 9.95E-2, while 0.0996 rounds to 0.100 and prints as 0.1.
    // 9999.9995 carries over to 1E+4.
    const std::vector<Case> cases = {
        {12.5L, 3, "12.5"},
        {100, 3, "100"},
        {0.1L, 3, "0.1"},
        {-5, 3, "-5"},
        {12345.6L, 3, "1.235E+4"},
        {-12345.6L, 3, "-1.235E+4"},
        {0.001L, 3, "1E-3"},
        {0.0995L, 3, "9.95E-2"},
        {0.0996L, 3, "0.1"},
        {9999.9994L, 3, "9999.999"},
        {9999.9995L, 3, "1E+4"},
        {999.9996L, 3, "1000"},
        {0, 3, "0"},
        {-0.0L, 3, "0"},
        {1e100L, 3, "1E+100"},
        {1.23456e-300L, 3, "1.235E-300"},
        {1e4000L, 3, "1E+4000"},
        // Halves go away from zero, decided on the value as written.
        {1.0005L, 3, "1.001"},
        {-1.0005L, 3, "-1.001"},
        {0.125L, 2, "0.13"},
        {2.5L, 0, "3"},
        {-2.5L, 0, "-3"},
        {2.675, 2, "2.67"}, // as a double it lies below the half
        {3.14159265358979L, 6, "3.141593"},
        {0.5L, 2, "0.5"},
        {123.456L, 1, "123.5"},
        {1234.56789012L, 9, "1234.56789"}, // at most 9 - 3 decimals
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToTextSig(c.x, c.digits), c.expected)
            << static_cast<double>(c.x) << " with " << c.digits;
    // For this value FloatToText3 gives the same text as FloatToTextSig with 3 digits.
    EXPECT_EQ(FloatToText3(12345.6L), "1.235E+4");
}

TEST(NewStrFloatToText, NonFiniteValuesAreNamed) {
    const Extended inf = std::numeric_limits<Extended>::infinity();
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    EXPECT_EQ(FloatToText3(inf), "INF");
    EXPECT_EQ(FloatToText3(-inf), "-INF");
    EXPECT_EQ(FloatToText3(nan), "NAN");
    EXPECT_EQ(FloatToTextNorm(nan), "NAN");
    EXPECT_EQ(FloatToTextExp(-inf, 13, true), "-INF");
    // Read back, such a text is not a number, so a reader keeps its default.
    int32_t code = -1;
    EXPECT_EQ(StrToFloatRange(FloatToText3(inf), 0, code, 7, -1e9L, 1e9L), 7);
    EXPECT_EQ(code, 1);
}

TEST(NewStrFloatToTextNorm, Examples) {
    // Every nonzero value is written in exponent form, with one digit before the point, at most 15
    // significant digits and no trailing zeros, so -1 becomes -1E+0. 9.999999999999999e5 carries
    // 16 nines and rounds up to 1E+6.
    const std::vector<std::pair<Extended, std::string>> cases = {
        {50, "5E+1"},
        {65.57L, "6.557E+1"},
        {0, "0"},
        {1e-12L, "1E-12"},
        {-1, "-1E+0"},
        {0.1L, "1E-1"},
        {1.0L / 3, "3.33333333333333E-1"},
        {299792458, "2.99792458E+8"},
        {9.999999999999999e5L, "1E+6"},
    };
    for (const auto& [x, expected] : cases)
        EXPECT_EQ(FloatToTextNorm(x), expected) << static_cast<double>(x);
}

TEST(NewStrFloatToTextNorm, ReadsBackWithinFifteenDigits) {
    // The values reach 1e±4900 and include a 15-digit integer. A relative tolerance of 5e-15 is
    // the slack that 15 significant digits leave, e.g. for 1/3.
    for (Extended x : {1.0L / 3, -2.0L / 7, 6.02214076e23L, 1.602176634e-19L, 1e-4900L, 1e4900L,
                       0.1L, 123456789012345.0L, -7.5e-3L}) {
        int32_t code = -1;
        const Extended back = StrToFloatRange(FloatToTextNorm(x), 0, code, 0, -1e4930L, 1e4930L);
        EXPECT_EQ(code, 0) << FloatToTextNorm(x);
        EXPECT_TRUE(NearRel(back, x, 5e-15L)) << FloatToTextNorm(x);
    }
}

TEST(NewStrFloatToTextExp, Examples) {
    struct Case {
        Extended x;
        int32_t d;
        bool trimAll;
        std::string expected;
    };
    // The leading blank holds the sign place. With trimAll, an exponent of 0 is dropped and other
    // exponents get no padding. Without it, the exponent has at least two digits (E+04, E+00).
    // Three- and four-digit exponents print in full either way. 9.999996 rounds to 10.0000 at six
    // digits, and the carry moves into the exponent.
    const std::vector<Case> cases = {
        {12345.6L, 13, true, " 1.23456E+4"},
        {1, 13, true, " 1.00000"},
        {12345.6L, 13, false, " 1.23456E+04"},
        {1, 13, false, " 1.00000E+00"},
        {-12345.6L, 13, true, "-1.23456E+4"},
        {-0.00123456789L, 13, true, "-1.23457E-3"},
        {0, 13, true, " 0.00000"},
        {9.999996L, 13, true, " 1.00000E+1"}, // the carry moves the exponent
        {1e-300L, 13, true, " 1.00000E-300"},
        {1e-300L, 13, false, " 1.00000E-300"},
        {1e1000L, 13, false, " 1.00000E+1000"},
        {2.5e10L, 13, false, " 2.50000E+10"},
        {12345.6L, 4, false, " 1.2E+04"}, // width at least 10
        {12345.6L, 16, true, " 1.23456000E+4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToTextExp(c.x, c.d, c.trimAll), c.expected)
            << static_cast<double>(c.x) << " d=" << c.d << (c.trimAll ? " trim" : "");
    // The form callers show without the sign position.
    EXPECT_EQ(NormalizeNumberText(FloatToTextExp(0.0125L, 13, true), 1, true), "1.25E-2");
}

} // namespace
