#pragma once
// Extended-precision complex numbers, the fixed point vectors and the complex
// arithmetic shared by measurement, calibration and display.
//
// Every routine with an out parameter reads its inputs before writing, so the
// out parameter may be the same variable as an input.

#include "core/Konst.h"

#include <array>
#include <cstdint>

// Rectangular (re, im), or polar with the magnitude in re and the angle in im.
// Stored in files as two 10-byte extended reals, re first.
struct complex {
    Extended re;
    Extended im;
};

// Representation codes of routines that take or give polar values.
constexpr int32_t ReprRect = 0;     // re, im
constexpr int32_t ReprPolarRad = 1; // magnitude, angle in radians
constexpr int32_t ReprPolarDeg = 2; // magnitude, angle in degrees

// Index of a sweep point: MaxPtsIntLow .. MaxPtsIntHigh.
using MaxPtsInt = int32_t;
constexpr MaxPtsInt MaxPtsIntLow = 0;
constexpr MaxPtsInt MaxPtsIntHigh = 2047;
constexpr int32_t MaxPtsCount = MaxPtsIntHigh + 1;
// Length of the time-domain transform vectors.
constexpr int32_t MaxTdr2Count = 8192;

using VectMaxI = std::array<int32_t, MaxPtsCount>;
using VectMaxL = std::array<int32_t, MaxPtsCount>;
using VectMaxF = std::array<Extended, MaxPtsCount>;
using VectMaxC = std::array<complex, MaxPtsCount>;
using VectMaxTdr2F = std::array<Extended, MaxTdr2Count>;

// Representation changes, in place. An unknown code leaves z unchanged.
void ComplexToRect(complex& z, int32_t code);
void ComplexFromRect(complex& z, int32_t code);
void PolarToComplex(complex& z);               // (r, a rad) -> (r cos a, r sin a)
void PolarDegToComplex(complex& z);            // (r, a deg) -> rectangular
void ComplexToPolar(complex z, complex& p);    // p = (|z|, arg z rad)
void ComplexToPolarDeg(complex z, complex& p); // p = (|z|, arg z deg)

complex ComplexMake(Extended re, Extended im);
Extended ComplexAbs(complex z);  // without intermediate overflow
Extended ComplexAbs2(complex z); // re^2 + im^2
Extended ComplexArg(complex z);  // in (-pi, pi]
Extended ComplexArgDeg(complex z);

void ComplexAdd(complex a, complex b, complex& sum);
void ComplexSub(complex a, complex b, complex& diff); // a - b
void ComplexMul(complex a, complex b, complex& prod);
// q = a * conj(b) / D, D = |b|^2 raised to 1e-40: a zero divisor gives a huge
// finite result, never a fault. Calibration relies on this guard.
void ComplexDiv(complex a, complex b, complex& q);
// w = 1/z; (1e20, -1e20) when |z|^2 < 1e-40.
void ComplexInv(complex z, complex& w);
// z := z * (cos angle + j sin angle), angle in radians.
void ComplexRotate(complex& z, Extended angle);
