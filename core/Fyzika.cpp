/*
 * Converts reflection coefficients to impedances and back against a real reference, reflection
 * magnitude to VSWR and back, ratios and powers to decibels and dBm with fixed floors, and
 * frequencies to guide wavelengths. The complex routines bring their input into the rectangular
 * form they compute in with ComplexToRect, then hand the result back in the requested form with
 * ComplexFromRect.
 */
#include "core/Fyzika.h"

#include "core/FreLong.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr Extended LightSpeed = 299792458.0L;         // m/s
// Used as HalfLightSpeedMm / a, which is the cutoff c / (2a) of a broad wall a millimetres wide;
// 22.86 mm gives about 6.56 GHz.
constexpr Extended HalfLightSpeedMm = 1.49896229e11L; // c / (2 * 0.001 m)
constexpr Extended DbFloor = -160.0L;
} // namespace

void ReflToImpedance(complex G, int32_t codeIn, complex& Z, Extended Z0, int32_t codeOut) {
    ComplexToRect(G, codeIn);
    const complex n{1.0L + G.re, G.im};
    const complex d{1.0L - G.re, -G.im};
    // G near 1 makes 1 - G vanish, so the open-circuit substitute is returned instead of dividing
    // by it.
    if (std::fabs(d.re) < 0.001L && std::fabs(d.im) < 0.001L) {
        Z = {OpenImpedancePart, OpenImpedancePart};
    } else {
        ComplexDiv(n, d, Z);
        Z.re *= Z0;
        Z.im *= Z0;
    }
    ComplexFromRect(Z, codeOut);
}

void ImpedanceToRefl(complex Z, int32_t codeIn, complex& G, Extended Z0, int32_t codeOut) {
    ComplexToRect(Z, codeIn);
    const complex n{Z.re - Z0, Z.im};
    const complex d{Z.re + Z0, Z.im};
    ComplexDiv(n, d, G);
    ComplexFromRect(G, codeOut);
}

Extended ReflToVswr(Extended g) {
    if (g < 0.9999L)
        return (1.0L + g) / (1.0L - g);
    if (g <= 1.0001L)
        return VswrOfTotalReflection;
    return (1.0L + g) / (g - 1.0L);
}

Extended VswrToRefl(Extended s) {
    // The negated test also catches NaN.
    if (!(s >= 1.0L))
        s = 1.0L;
    return (s - 1.0L) / (s + 1.0L);
}

Extended VoltRatioToDb(Extended x) {
    // The floor equals 20 log10 of the 1e-8 threshold, so the curve has no step there; the power
    // version matches the same way at 1e-16.
    if (x <= 1e-8L)
        return DbFloor;
    return std::log(x) * TwentyOverLn10;
}

Extended PowerRatioToDb(Extended x) {
    if (x <= 1e-16L)
        return DbFloor;
    return std::log(x) * TenOverLn10;
}

Extended DbToVoltRatio(Extended x) {
    return std::exp(x * Ln10Over20);
}

Extended WattToDbm(Extended p) {
    return PowerRatioToDb(1000.0L * p);
}

Extended DbmToVolt(Extended l) {
    // K50 folds in 50 ohms and milliwatts: 0 dBm gives 10^(-13.01/20), about 0.224 V.
    return std::exp((l + K50) * Ln10Over20);
}

Extended VoltToDbm(Extended v) {
    return std::log(std::max(v, 1e-15L)) * TwentyOverLn10 - K50;
}

Extended GuideWavelength(Extended cutoff, Extended f) {
    if (std::fabs(cutoff) < 1e-10L)
        return f > 1e-10L ? LightSpeed / f : -1.0L;
    const Extended fc = cutoff > 0 ? HalfLightSpeedMm / cutoff : -cutoff;
    // λg = c / sqrt(f² - fc²): at 10 GHz with fc 6.56 GHz this is about 0.0397 m.
    const Extended d = f * f - fc * fc;
    if (d > 1e-10L)
        return LightSpeed / std::sqrt(d);
    return -1.0L;
}

void GuideWavelengths(std::span<const int32_t> fr, std::span<Extended> lambda, int32_t count,
                      Extended cutoff) {
    const auto n = std::min<std::size_t>(
        {count > 0 ? static_cast<std::size_t>(count) : 0, fr.size(), lambda.size()});
    for (std::size_t i = 0; i < n; ++i)
        lambda[i] = GuideWavelength(cutoff, FreToHz(fr[i]));
}
