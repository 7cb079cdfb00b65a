#pragma once
// A synthetic six-port reflectometer for tests that go through the
// instrument's detectors: its master calibration at a position x (0..1)
// along the band, the "RFL.CAL" text of that calibration, and the detector
// counts the instrument sends when the port sees a reflection.

#include "core/Kuf.h"

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>

namespace SixPort {

using C = std::complex<long double>;

inline std::string Num(long double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.6Lf", v);
    return b;
}
// The calibration file holds six decimals: the model is rounded to them so
// that the file and the model agree exactly.
inline long double Round6(long double v) {
    return std::round(v * 1e6L) / 1e6L;
}

struct Point {
    std::array<C, 4> q;
    std::array<long double, 3> a;
};

inline Point At(long double x) {
    const long double mag[4] = {1.6L + 0.2L * x, 2.1L - 0.1L * x, 1.9L + 0.3L * x, 8.0L};
    const long double deg[4] = {15 + 20 * x, 135 - 10 * x, 255 + 5 * x, 80 + 30 * x};
    Point p;
    for (int k = 0; k < 4; ++k)
        p.q[k] = std::polar(Round6(mag[k]), Round6(deg[k]) * std::numbers::pi_v<long double> / 180);
    p.a = {Round6(0.8L + 0.1L * x), Round6(1.1L - 0.2L * x), Round6(0.95L)};
    return p;
}

// The calibration of `n` points at the frequencies `hz` (point i at x = i/(n-1)).
inline std::string RflCalText(const char* id, int n, const std::function<long double(int)>& hz) {
    std::string s =
        "! synthetic six-port\r\n$ 1e8 9e8 0 0 0 0 0 0, 0\r\n% " + std::string(id) + "\r\n";
    for (int i = 0; i < n; ++i) {
        const Point p = At(static_cast<long double>(i) / (n - 1));
        s += "* " + std::to_string(i) + " " + Num(hz(i));
        for (const C& q : p.q)
            s += " " + Num(std::abs(q));
        for (const C& q : p.q)
            s += " " + Num(std::arg(q) * 180 / std::numbers::pi_v<long double>);
        for (long double a : p.a)
            s += " " + Num(a);
        s += " 1\r\n";
    }
    return s + "E\r\n";
}

// Counts of the four detectors when the master-calibrated port sees gm;
// `scale` is the incident-power scale.
inline std::array<int32_t, 4> DetectorCounts(const Point& p, C gm, long double scale) {
    const C w = -1.0L / p.q[3];
    std::array<int32_t, 4> c{};
    auto count = [](long double volts) {
        return static_cast<int32_t>(std::llround(volts * CountsPerVolt));
    };
    for (int k = 0; k < 3; ++k)
        c[k] = count(scale * std::norm(gm - p.q[k]) / p.a[k]);
    c[3] = count(scale * std::norm(1.0L + w * gm));
    return c;
}

} // namespace SixPort
