#pragma once
// Frequency counts: every frequency of the program is a signed 32-bit count
// of 10 Hz (2147483647 is about 21.47 GHz). Hertz are used only for
// computation and display.

#include "core/Konst.h"

#include <cstdint>
#include <string>

// count x 10.
Extended FreToHz(int32_t count);
// hertz / 10, limited to +-2147483647, rounded to nearest with ties to even;
// NaN gives 0.
int32_t HzToFre(Extended hz);

// Digits of the count followed by "0" (hertz without multiplying); 0 gives "0".
std::string FreToHzText(int32_t count);
// "123.45 kHz", "1 GHz", "50 Hz": unit chosen by the length of the hertz text
// (a "-" counts, so -12345 counts give "-.12345 MHz"); `blank` puts a space
// between number and unit.
std::string FreToText(int32_t count, bool blank);
// Megahertz with at most 3 decimals, no unit: "1", "0.123", "0".
std::string FreToMHzText(int32_t count);
// Unit for axis labels by the length of the count's digits followed by "0":
// below 4 characters divisor 10 and ' ', 4..6 100 and 'k', 7..9 100000 and
// 'M', 10 or more 100000000 and 'G'. Divisors are counts per unit; below
// 1 kHz the caller writes "Hz" itself.
void FreUnitFor(int32_t count, int32_t& divisor, char& prefix);

// Classifies list[0..n-1]: -1 empty or irregular, 0 all equal (one
// frequency), 1 evenly spaced within `tolerance` counts. One point gives 0,
// two points always 1 (even two equal ones).
int32_t FreDistribution(const int32_t* list, int32_t n, int32_t tolerance);
