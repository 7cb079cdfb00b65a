/*
 * Converts between 10 Hz frequency counts and hertz, writes counts as text in Hz, kHz, MHz or GHz,
 * picks axis units, and sorts frequency lists into one frequency, an even spacing or neither.
 * Hertz text is built from the count's digits with a "0" appended, so no count × 10 is ever formed
 * in 32 bits. HzToFre is the only way back from hertz and does its own rounding.
 */
#include "core/FreLong.h"

#include "core/NewStr.h"

#include <cmath>
#include <cstdlib>

Extended FreToHz(int32_t count) {
    return static_cast<Extended>(count) * 10;
}

int32_t HzToFre(Extended hz) {
    if (std::isnan(hz))
        return 0;
    Extended c = hz / 10;
    // Clamped before rounding so the final cast stays in range; the limits are symmetric, so
    // INT32_MIN is never returned.
    if (c > 2147483647.0L)
        c = 2147483647.0L;
    else if (c < -2147483647.0L)
        c = -2147483647.0L;
    // Ties to even, whatever the caller left in the rounding mode.
    const Extended f = std::floor(c);
    const Extended diff = c - f;
    Extended r = f;
    // Ties go to the even neighbour: 25 Hz is 2.5 counts and gives 2, 35 Hz gives 4, and -25 Hz
    // (floor -3, odd) gives -2.
    if (diff > 0.5L || (diff == 0.5L && std::fmod(f, 2.0L) != 0))
        r = f + 1;
    return static_cast<int32_t>(r);
}

std::string FreToHzText(int32_t count) {
    if (count == 0)
        return "0";
    return IntToText(count) + "0";
}

std::string FreToText(int32_t count, bool blank) {
    std::string t = FreToHzText(count);
    const std::size_t len = t.size();
    const char* unit = "Hz";
    std::size_t shift = 0;
    if (len >= 10) {
        unit = "GHz";
        shift = 9;
    } else if (len >= 7) {
        unit = "MHz";
        shift = 6;
    } else if (len >= 4) {
        unit = "kHz";
        shift = 3;
    }
    if (shift > 0) {
        // Example 12345 counts: text "123450" has length 6, which picks kHz; the point goes 3 from
        // the end ("123.450"); trailing zeros and a bare point are removed, giving "123.45".
        // 100000000 counts gives "1" and GHz.
        t.insert(len - shift, 1, '.');
        while (t.size() > 1 && t.back() == '0')
            t.pop_back();
        if (t.back() == '.')
            t.pop_back();
    }
    if (blank)
        t += ' ';
    return t + unit;
}

std::string FreToMHzText(int32_t count) {
    // 1 kHz (the third decimal of a megahertz) is 100 counts; halves go away
    // from zero.
    const int64_t c = count;
    // 64 bits so that llabs of INT32_MIN cannot overflow. Example 12345 counts: (12345 + 50) / 100
    // = 123 kHz, giving "0.123"; a count that rounds to 0 kHz gives "0" with no sign.
    const int64_t kHz = (std::llabs(c) + 50) / 100;
    if (kHz == 0)
        return "0";
    std::string t = c < 0 ? "-" : "";
    t += std::to_string(kHz / 1000);
    std::string frac = std::to_string(kHz % 1000);
    frac.insert(0, 3 - frac.size(), '0');
    while (!frac.empty() && frac.back() == '0')
        frac.pop_back();
    if (!frac.empty())
        t += "." + frac;
    return t;
}

void FreUnitFor(int32_t count, int32_t& divisor, char& prefix) {
    // The +1 stands for the trailing "0" of the hertz text, and a minus sign is counted too.
    // Example 12345 counts: 5 + 1 = 6 gives divisor 100 and 'k'.
    const std::size_t len = IntToText(count).size() + 1;
    if (len < 4) {
        divisor = 10;
        prefix = ' ';
    } else if (len <= 6) {
        divisor = 100;
        prefix = 'k';
    } else if (len <= 9) {
        divisor = 100000;
        prefix = 'M';
    } else {
        divisor = 100000000;
        prefix = 'G';
    }
}

int32_t FreDistribution(const int32_t* list, int32_t n, int32_t tolerance) {
    if (n <= 0)
        return -1;
    if (n == 1)
        return 0;
    if (n == 2)
        return 1;
    // 64-bit differences: counts span the whole 32-bit range.
    const int64_t step = int64_t{list[1]} - list[0];
    bool allEqual = true;
    bool even = true;
    // Stops as soon as neither outcome is still possible. Example {0, 10, 21} with tolerance 2:
    // step 10, differences 10 and 11 both within 2, result 1. {5, 5, 5} fails evenness on the zero
    // difference but stays all equal, result 0.
    for (int32_t i = 1; i < n && (allEqual || even); ++i) {
        if (list[i] != list[0])
            allEqual = false;
        const int64_t diff = int64_t{list[i]} - list[i - 1];
        if (diff == 0 || std::llabs(diff - step) > tolerance)
            even = false;
    }
    if (even)
        return 1;
    return allEqual ? 0 : -1;
}
