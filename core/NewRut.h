#pragma once
// General numeric routines: limits and rounding, engineering prefixes, date
// texts, angles and phase unwrapping, vector extremes and smoothing, a bounded
// common multiple, and the Gauss solver with the two least-squares fits built
// on it. All reals are extended precision.
//
// Vector routines take a span and a count; the count is limited to the span,
// so a wrong count never reaches past the data.

#include "core/Complx.h"
#include "core/Konst.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

// Limits and rounding. The lower limit wins when the limits are crossed.
int32_t ClampInt(int32_t low, int32_t x, int32_t high);
Extended ClampExt(Extended low, Extended x, Extended high);
Extended ClampExt2(Extended low, Extended x, Extended high);
// x limited to [-limit, limit], then rounded half to even; 0 for NaN, and
// saturated at the 64-bit range when the limit lies beyond it.
int64_t RoundClamp(Extended x, Extended limit);
// The same limit, then truncated toward zero; 0 for NaN.
int64_t TruncClamp(Extended x, Extended limit);

void SwapInt(int32_t& a, int32_t& b);
void SwapExt(Extended& a, Extended& b);
void OrderIntPair(int32_t& a, int32_t& b); // ascending afterwards
void OrderExtPair(Extended& a, Extended& b);
// One step down ('-') or up (any other character) through low..high, wrapping
// from low to high and from high to low; the result is clamped to [low, high].
int32_t StepCyclic(int32_t value, int32_t low, int32_t high, char direction);

Extended Power10(Extended x); // 10^x
Extended Log10Ext(Extended x);

// Little-endian values at an arbitrary (unaligned) address.
uint16_t ReadWordAt(const void* p);
int32_t ReadLongAt(const void* p);

// Multiplier and prefix letter for showing x as x / multiplier with a letter
// (p n u k M G T, blank otherwise); there is no milli step.
void EngineeringPrefix(Extended x, Extended& multiplier, char& prefix);

// Style 0 "05-Mar-2011 14:07:33", 1 "05.03.2011 14:07:33", 2 "05-Mar-2011
// 14:07". Any other style, a non-finite value or one outside the years 1 to
// 9999 gives an empty text.
std::string DateTimeToText(int32_t style, TDateTime dt);

// Angle unit codes of NormalizeAngle.
constexpr int32_t AngleDegrees = 0;
constexpr int32_t AngleRadians = 1;
// Brings x into [-180, 180] / [-pi, pi] when symmetric, else [0, 360] /
// [0, 2 pi]. Non-finite x and an unknown unit return x unchanged.
Extended NormalizeAngle(int32_t unit, bool symmetric, Extended x);
// Moves each phase (radians) by the whole multiple of 2 pi that brings it
// nearest to its already unwrapped predecessor. A non-finite element, or one
// after a non-finite predecessor, is left unchanged.
void UnwrapPhase(std::span<Extended> phases, int32_t n);

// Extremes of v[0..n-1] / v[from..to]; the first occurrence wins. Both start
// from the first element even when the count is below one.
void MinMaxOfVector(std::span<const Extended> v, int32_t n, Extended& minimum, Extended& maximum,
                    int32_t& minIndex, int32_t& maxIndex);
void MinMaxInRange(std::span<const Extended> v, int32_t from, int32_t to, Extended& minimum,
                   Extended& maximum, int32_t& minIndex, int32_t& maxIndex);

// Moving averages with an aperture in percent of n (clamped to 0..100): each
// point becomes the mean of the points within h = round(n * aperture / 200)
// (ties to even) on either side, the window cut at both ends. Every mean is
// taken from the unsmoothed input, so source and destination may be the same.
void MovingAverage(std::span<const Extended> source, std::span<Extended> destination, int32_t n,
                   Extended aperture);
// The same in place on at most 8192 reals.
void SmoothComplexVector(std::span<Extended> data, int32_t n, Extended aperture);
// In place on at most 8192 rectangular complex values: magnitude and
// unwrapped angle are averaged separately, then turned back to rectangular.
void SmoothComplexVector(std::span<complex> data, int32_t n, Extended aperture);
constexpr int32_t SmoothMaxCount = 8192;

// 0 when a or b is below 1; else the first multiple of the larger that the
// smaller divides, or the first multiple not below the limit, whichever comes
// first (at most 2147483647).
int32_t CommonMultiple(int32_t a, int32_t b, int32_t limit);

// Normal-equation matrix, indexed from 1 (row 0 and column 0 are unused):
// columns 1..n the coefficients of n unknowns, n+1..n+m the right-hand sides.
constexpr int32_t GaussMaxRows = 14;
constexpr int32_t GaussMaxCols = 17;
using TNormMatrix = std::array<std::array<Extended, GaussMaxCols + 1>, GaussMaxRows + 1>;

// Gauss elimination with row pivoting. On success the solutions stand in
// columns n+1..n+m of rows 1..n. False when a pivot is below 1e-80, or when
// n < 1, m < 0, n > 14 or n + m > 17; the matrix is then not valid.
bool GaussSolve(TNormMatrix& matrix, int32_t n, int32_t m);

// Algebraic least-squares circle through (x[i], y[i]), i < n. The lists are
// left centred on their means. error: the RMS radial deviation in percent of
// the radius, when asked for (else 0). False for a singular system or n < 1.
bool FitCircle(std::span<Extended> x, std::span<Extended> y, int32_t n, bool computeError,
               Extended& centreX, Extended& centreY, Extended& radius, Extended& errorPercent);

// Data of the linear least-squares fit, all indexed from 1.
constexpr int32_t FitMaxPoints = 100;
constexpr int32_t FitMaxBasis = 14;
constexpr int32_t FitMaxRhs = 3;
struct TLinFitData {
    // X[point][basis]: basis values of each data point.
    std::array<std::array<Extended, FitMaxBasis + 1>, FitMaxPoints + 1> X{};
    // C[basis][rhs]: coefficients, filled by the fit.
    std::array<std::array<Extended, FitMaxRhs + 1>, FitMaxBasis + 1> C{};
    // Y[point][rhs]: observations.
    std::array<std::array<Extended, FitMaxRhs + 1>, FitMaxPoints + 1> Y{};
    // Err[rhs]: relative error in percent, filled when asked for.
    std::array<Extended, FitMaxRhs + 1> Err{};
};

// Fits Y[., r] by sum_i C[i][r] X[., i] for r = 1..m over points 1..points.
// Err[r] = 100 sqrt(sum of squared residuals) / sum |Y| / points, 0 when all
// observations are 0. False for a singular system or counts out of range.
bool PolyFit(TLinFitData& data, int32_t points, int32_t k, bool computeError, int32_t m);

// The program's pseudo-random generator: one stream for the whole program
// (single thread). It starts from a fixed seed; the start-up seeds it from
// the clock, tests with a number of their own.
void Randomize();
void RandSeed(uint64_t seed);
// Uniform in [0, 1).
Extended RandomExt();

// Runs a hook that its unit may not have installed yet; an empty one does
// nothing.
template <class F, class... A> void Call(const F& f, A&&... a) {
    if (f)
        f(std::forward<A>(a)...);
}
