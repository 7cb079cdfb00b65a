#pragma once
// A power reading shown in watts, read back as dBm.

#include <cmath>
#include <map>
#include <string>

// The number and its unit's prefix ("W", "mW", "uW", "nW", "pW"); NaN for
// any other unit.
inline double WattTextToDbm(const std::string& value, const std::string& unit) {
    const std::map<std::string, double> scale = {
        {"W", 1}, {"mW", 1e-3}, {"uW", 1e-6}, {"nW", 1e-9}, {"pW", 1e-12}};
    const auto it = scale.find(unit);
    if (it == scale.end())
        return std::nan("");
    return 10 * std::log10(std::stod(value) * it->second / 1e-3);
}
