/*
 * Complex arithmetic on extended reals, with conversion between rectangular and polar forms in
 * radians or degrees. The representation switches pass on to the polar routines, which are built
 * from ComplexAbs and ComplexArg. Every routine with an out parameter takes its inputs by value or
 * copies them into locals first, so a caller may pass one variable as both input and output.
 */
#include "core/Complx.h"

#include <cmath>
#include <numbers>

namespace {
constexpr Extended Pi = std::numbers::pi_v<Extended>;
constexpr Extended DegPerRad = 180.0L / Pi;
constexpr Extended RadPerDeg = Pi / 180.0L;
// Lower bound on the squared magnitude of the divisor in division and inversion, which keeps their
// results finite.
constexpr Extended DivFloor = 1e-40L;
} // namespace

void ComplexToRect(complex& z, int32_t code) {
    if (code == ReprPolarRad)
        PolarToComplex(z);
    else if (code == ReprPolarDeg)
        PolarDegToComplex(z);
}

void ComplexFromRect(complex& z, int32_t code) {
    if (code == ReprPolarRad)
        ComplexToPolar(z, z);
    else if (code == ReprPolarDeg)
        ComplexToPolarDeg(z, z);
}

void PolarToComplex(complex& z) {
    // Both parts are saved before z is overwritten, since z.re is still needed after z.re has been
    // replaced.
    const Extended r = z.re;
    const Extended a = z.im;
    z.re = r * std::cos(a);
    z.im = r * std::sin(a);
}

void PolarDegToComplex(complex& z) {
    z.im *= RadPerDeg;
    PolarToComplex(z);
}

void ComplexToPolar(complex z, complex& p) {
    p.re = ComplexAbs(z);
    p.im = ComplexArg(z);
}

void ComplexToPolarDeg(complex z, complex& p) {
    p.re = ComplexAbs(z);
    p.im = ComplexArgDeg(z);
}

complex ComplexMake(Extended re, Extended im) {
    return complex{re, im};
}

Extended ComplexAbs(complex z) {
    return std::hypot(z.re, z.im);
}

Extended ComplexAbs2(complex z) {
    return z.re * z.re + z.im * z.im;
}

Extended ComplexArg(complex z) {
    const Extended a = std::atan2(z.im, z.re);
    // atan2 gives -pi for a negative zero imaginary part; the range is (-pi, pi].
    return a <= -Pi ? Pi : a;
}

Extended ComplexArgDeg(complex z) {
    return ComplexArg(z) * DegPerRad;
}

void ComplexAdd(complex a, complex b, complex& sum) {
    sum.re = a.re + b.re;
    sum.im = a.im + b.im;
}

void ComplexSub(complex a, complex b, complex& diff) {
    diff.re = a.re - b.re;
    diff.im = a.im - b.im;
}

void ComplexMul(complex a, complex b, complex& prod) {
    prod.re = a.re * b.re - a.im * b.im;
    prod.im = a.re * b.im + a.im * b.re;
}

void ComplexDiv(complex a, complex b, complex& q) {
    // Example: a = (1, 0) and b = (1e-30, 0) give d = 1e-60, which is raised to 1e-40, so q.re =
    // 1e-30 / 1e-40 = 1e10.
    Extended d = b.re * b.re + b.im * b.im;
    if (d < DivFloor)
        d = DivFloor;
    q.re = (a.re * b.re + a.im * b.im) / d;
    q.im = (b.re * a.im - a.re * b.im) / d;
}

void ComplexInv(complex z, complex& w) {
    const Extended d = z.re * z.re + z.im * z.im;
    if (d < DivFloor) {
        w.re = 1e20L;
        w.im = -1e20L;
        return;
    }
    w.re = z.re / d;
    w.im = -z.im / d;
}

void ComplexRotate(complex& z, Extended angle) {
    const complex rot{std::cos(angle), std::sin(angle)};
    // ComplexMul takes z by value, so z can be both a factor and the product.
    ComplexMul(z, rot, z);
}
