#pragma once
// Text and number conversion used by every configuration reader, setup
// reader, dialog and status row.
//
// Texts are 8-bit (Latin-1) std::string. Numbers are always written with "."
// and read with "." or ","; nothing here depends on the process locale.
// "Trimming" removes every character up to and including the blank (blanks
// and control characters) from the ends.

#include "core/Konst.h"

#include <cstdint>
#include <string>

// The text without blanks and control characters at either end.
std::string Trimmed(const std::string& text);

// Parsing ------------------------------------------------------------------

// Splits "key=value;comment" at the first "=": the characters before it go,
// unchanged, into `key`; `line` keeps the value, cut at the first ";" left and
// trimmed. A line without "=" is left untouched and `key` becomes empty.
void SplitKeyValue(std::string& line, std::string& key);

// Removes as many characters from the front of `key` as `prefix` has (the
// caller has checked that `key` begins with it) and reads the rest as an
// integer (syntax of StrToIntRange). True only when the rest is a valid
// integer within minimum..maximum; `index` then holds it, otherwise it is 0
// when the rest is not an integer.
bool ParseIndexedKey(std::string& key, const std::string& prefix, int32_t& index, int32_t minimum,
                     int32_t maximum);

// Reads `text` as a whole 32-bit integer: leading blanks, an optional sign,
// then decimal digits or hexadecimal digits after "$", "x", "X" or "0x".
// Anything else (trailing blanks too), an empty text or a value outside the
// 32-bit range is invalid and gives the default, first brought into the range.
// A valid value outside minimum..maximum gives the nearer limit with mode 1,
// the (clamped) default with any other mode.
int32_t StrToIntRange(const std::string& text, int32_t def, int32_t minimum, int32_t maximum,
                      int32_t mode);

// Reads the whole text as a real: an optional sign, digits with an optional
// point, an optional exponent with "E" or "e"; nothing else, blanks neither.
// A value too small for the extended range reads as zero; one too large is
// refused.
bool TextToReal(const std::string& text, Extended& value);

// Reads a real after turning "," into "." and stripping from both ends every
// character that cannot belong to a number. errCode: 0 valid, 1 not a number
// (result = default; also a value too large for the extended range), 2 below
// minimum, 3 above maximum (result = that limit with mode 1, else the
// default). The default itself is not brought into the range.
Extended StrToFloatRange(const std::string& text, int32_t mode, int32_t& errCode, Extended def,
                         Extended minimum, Extended maximum);

// True when the first character is "1", "T" or "Y" in either case.
bool StrIsTrue(const std::string& text);

// Cuts the first token off `text` (trimmed first): everything up to the first
// `delimiter`, which is removed too; the rest of `text` is trimmed, the token
// is not. A blank and a tab stand for each other as delimiters.
void ExtractToken(std::string& text, char delimiter, std::string& token);
// ExtractToken with the blank (or tab) as delimiter.
void ExtractWord(std::string& text, std::string& token);

// Formatting ---------------------------------------------------------------

std::string IntToText(int32_t value);
// Capitals for "a".."z" only; other bytes (Latin-1 letters too) stay.
void UpperCaseAscii(std::string& text);
// `c` repeated count times, at most 255; nothing for count <= 0.
std::string StringOfCharMax(int32_t count, char c);

// Normalises a number text: strips what cannot belong to a number, drops
// leading zeros of the integer part (keeping "0" with keepZero) and trailing
// zeros of the fraction, and writes the exponent without leading zeros but
// with at least expDigits digits (at most 4). Zero in any form gives "0".
std::string NormalizeNumberText(const std::string& text, int32_t expDigits, bool keepZero);

// FloatToTextSig with 3 digits: the formatter of files, menus and status rows.
std::string FloatToText3(Extended x);
// Fixed form with `digits` decimals for 0.0996 <= |x| <= 9999.9994, otherwise
// exponent form with digits + 1 significant digits; trailing zeros removed,
// halves rounded away from zero. "12.5", "100", "1.235E+4", "9.95E-2".
std::string FloatToTextSig(Extended x, int32_t digits);
// Fixed form with exactly `decimals` decimals (0..18), halves rounded away
// from zero: 1.125 with 2 decimals gives "1.13".
std::string FloatToTextFixed(Extended x, int32_t decimals);
// 15 significant digits in exponent form, normalised: "5E+1", "1E-12", "0".
std::string FloatToTextNorm(Extended x);
// Exponent form of width d + 1 (at least 10): a sign position (blank or "-"),
// one digit, ".", d - 8 decimals, "E", exponent sign, exponent. With trimAll
// the exponent loses its leading zeros (and "E+0000" disappears); otherwise
// it keeps at least two digits. Only the exponent is ever shortened.
std::string FloatToTextExp(Extended x, int32_t d, bool trimAll);
