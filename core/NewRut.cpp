/*
 * Numeric helpers: clamping and rounding to bounded integers, little-endian reads, unit prefixes,
 * date text, angle wrapping, phase unwrapping, smoothing and least-squares solving. The fitting
 * routines share GaussSolve, which works on a 1-based TNormMatrix holding coefficients and
 * right-hand sides side by side. Counts passed with spans are cut to the span's length by CountIn,
 * and a count of zero or less does nothing. A single random stream with a fixed starting seed
 * gives the same sequence every run until Randomize or RandSeed reseeds it.
 */
#include "core/NewRut.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Pivots smaller than this in magnitude make GaussSolve report failure.
constexpr Extended PivotFloor = 1e-80L;

// Limits a count to what the data holds.
std::size_t CountIn(int32_t n, std::size_t size) {
    // For example, n 10 with 4 elements gives 4, and n -3 gives 0.
    return n > 0 ? std::min(static_cast<std::size_t>(n), size) : 0;
}

// A whole number saturated to the 64-bit range, for limits beyond it.
int64_t Int64Of(Extended whole) {
    constexpr Extended top = 9223372036854775807.0L; // 2^63 - 1, exact in 64 mantissa bits
    if (whole >= top)
        return std::numeric_limits<int64_t>::max();
    // The low side saturates to -(2^63 - 1), not to the type's minimum, so the range is symmetric.
    if (whole <= -top)
        return -std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(whole);
}

// aperture is the whole window as a percentage of n, half on each side. For n 101 and aperture 10,
// 101 * 10 / 200 = 5.05 rounds to 5, a window of 11 points. NaN or negative apertures count as 0,
// and anything above 100 counts as 100.
int32_t HalfWidth(std::size_t n, Extended aperture) {
    if (!(aperture >= 0))
        aperture = 0;
    aperture = std::min<Extended>(aperture, 100);
    return static_cast<int32_t>(std::nearbyint(static_cast<Extended>(n) * aperture / 200));
}

// Means over the cut windows of half-width h, written to out (not in).
// Traces of modest values take a running sum, so the cost stays linear in n
// whatever the aperture (the resonator window smooths every sweep); a trace
// with a huge or non-finite value is summed window by window, so that
// neither its rounding nor a NaN reaches the windows without it.
void WindowMeans(const Extended* in, std::size_t n, int32_t h, Extended* out) {
    const std::size_t w = static_cast<std::size_t>(std::max(h, 0));
    const bool modest = std::all_of(in, in + n, [](Extended v) { return std::fabs(v) <= 1e6L; });
    Extended sum = 0;
    std::size_t lo = 0, hi = 0; // the running sum holds in[lo..hi - 1]
    for (std::size_t i = 0; i < n; ++i) {
        // Near the ends the window is cut, not padded: with w 5, i 0 averages in[0..5], six
        // values, so each mean divides by its own window length.
        const std::size_t a = i >= w ? i - w : 0;
        const std::size_t b = std::min(n - 1, i + w) + 1;
        if (modest) {
            // hi only grows and lo only follows it, so each value is added and removed once.
            while (hi < b)
                sum += in[hi++];
            while (lo < a)
                sum -= in[lo++];
        } else {
            sum = 0;
            for (std::size_t j = a; j < b; ++j)
                sum += in[j];
        }
        out[i] = sum / static_cast<Extended>(b - a);
    }
}

} // namespace

int32_t ClampInt(int32_t low, int32_t x, int32_t high) {
    // low is tested first, so when low lies above high, any x below low gives low and any other x
    // gives high.
    if (x < low)
        return low;
    if (x > high)
        return high;
    return x;
}

Extended ClampExt(Extended low, Extended x, Extended high) {
    // A NaN x fails both comparisons and comes back as NaN.
    if (x < low)
        return low;
    if (x > high)
        return high;
    return x;
}

Extended ClampExt2(Extended low, Extended x, Extended high) {
    return ClampExt(low, x, high);
}

int64_t RoundClamp(Extended x, Extended limit) {
    // NaN gives 0. Otherwise x is clamped to plus or minus limit, rounded in the current rounding
    // mode (to even by default, so 2.5 gives 2), then saturated to the 64-bit range.
    if (std::isnan(x))
        return 0;
    return Int64Of(std::nearbyint(ClampExt(-limit, x, limit)));
}

int64_t TruncClamp(Extended x, Extended limit) {
    // This works like RoundClamp but rounds toward zero: -2.7 gives -2.
    if (std::isnan(x))
        return 0;
    return Int64Of(std::trunc(ClampExt(-limit, x, limit)));
}

void SwapInt(int32_t& a, int32_t& b) {
    std::swap(a, b);
}

void SwapExt(Extended& a, Extended& b) {
    std::swap(a, b);
}

void OrderIntPair(int32_t& a, int32_t& b) {
    if (b < a)
        std::swap(a, b);
}

void OrderExtPair(Extended& a, Extended& b) {
    if (a > b)
        std::swap(a, b);
}

int32_t StepCyclic(int32_t value, int32_t low, int32_t high, char direction) {
    // Any direction other than '-' steps up. Steps wrap around: in 1..3, 3 up gives 1 and 1 down
    // gives 3. A value already outside the range is stepped and then clamped, so 7 up in 1..3
    // gives 1.
    if (direction == '-')
        value = value > low ? value - 1 : high;
    else
        value = value < high ? value + 1 : low;
    return ClampInt(low, value, high);
}

Extended Power10(Extended x) {
    // 10^x is computed as e^(x ln 10).
    return std::exp(x * Ln10);
}

Extended Log10Ext(Extended x) {
    return std::log10(x);
}

uint16_t ReadWordAt(const void* p) {
    // The read is little-endian whatever the host's byte order, and needs no alignment.
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

int32_t ReadLongAt(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    const uint32_t u = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                       (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    // The value is assembled unsigned and then cast, so bytes FF FF FF FF read as -1.
    return static_cast<int32_t>(u);
}

void EngineeringPrefix(Extended x, Extended& multiplier, char& prefix) {
    struct Step {
        Extended below, multiplier;
        char prefix;
    };
    // Each entry covers magnitudes from the previous bound up to below. 4.2e-5 falls first under
    // 1e-3 and gets 1e-6 and 'u', while 4.7e6 gets 1e6 and 'M'. Values under 1e-12, 0 among them,
    // get no prefix, and NaN keeps 1 and a blank.
    static constexpr Step steps[] = {
        {1e-12L, 1, ' '}, {1e-9L, 1e-12L, 'p'}, {1e-6L, 1e-9L, 'n'}, {1e-3L, 1e-6L, 'u'},
        {1e3L, 1, ' '},   {1e6L, 1e3L, 'k'},    {1e9L, 1e6L, 'M'},   {1e12L, 1e9L, 'G'},
    };
    multiplier = 1;
    prefix = ' ';
    const Extended a = std::fabs(x);
    if (std::isnan(a))
        return;
    for (const auto& s : steps) {
        if (a < s.below) {
            multiplier = s.multiplier;
            prefix = s.prefix;
            return;
        }
    }
    // Only magnitudes of 1e12 and above, infinity included, reach this point.
    multiplier = 1e12L;
    prefix = 'T';
}

std::string DateTimeToText(int32_t style, TDateTime dt) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Day numbers of 1 January 0001 and 31 December 9999.
    constexpr int64_t firstDay = -693593;
    constexpr int64_t lastDay = 2958465;
    // A style outside 0..2, a non-finite value or a magnitude above 1e7 gives an empty string.
    if (style < 0 || style > 2 || !std::isfinite(dt) || std::fabs(dt) > 1e7)
        return {};
    // Rounded to the millisecond; the time of day of a negative value counts
    // forward from its whole day, as the stored day numbers have it.
    constexpr int64_t msPerDay = 86400000;
    // For example, -1.25 gives ms -108000000, day -1 (the division truncates toward zero) and
    // msOfDay 21600000, which is 06:00.
    const int64_t ms = std::llrint(dt * static_cast<double>(msPerDay));
    const int64_t day = ms / msPerDay;
    const int64_t msOfDay = (ms < 0 ? -ms : ms) % msPerDay;
    if (day < firstDay || day > lastDay)
        return {};
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    const int64_t z = day - 25569 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    const int hh = static_cast<int>(msOfDay / 3600000);
    const int mi = static_cast<int>(msOfDay / 60000 % 60);
    const int ss = static_cast<int>(msOfDay / 1000 % 60);
    char buf[64];
    // Style 2 drops the seconds; %2.2d pads each field to two digits with zeros.
    switch (style) {
    case 0:
        std::snprintf(buf, sizeof buf, "%2.2d-%s-%4.4d %2.2d:%2.2d:%2.2d", d, months[m - 1], y, hh,
                      mi, ss);
        break;
    case 1:
        std::snprintf(buf, sizeof buf, "%2.2d.%2.2d.%4.4d %2.2d:%2.2d:%2.2d", d, m, y, hh, mi, ss);
        break;
    default:
        std::snprintf(buf, sizeof buf, "%2.2d-%s-%4.4d %2.2d:%2.2d", d, months[m - 1], y, hh, mi);
        break;
    }
    return buf;
}

Extended NormalizeAngle(int32_t unit, bool symmetric, Extended x) {
    if ((unit != AngleDegrees && unit != AngleRadians) || !std::isfinite(x))
        return x;
    // Unknown units and non-finite x are returned unchanged. The result lies in [low, high]:
    // symmetric degrees give [-180, 180], otherwise [0, 360]. For example, -30 degrees
    // non-symmetric stays -30 after fmod, is below 0, and becomes 330.
    const Extended period = unit == AngleDegrees ? 360.0L : TwoPi;
    const Extended high = symmetric ? period / 2 : period;
    const Extended low = high - period;
    // The exact remainder removes the whole periods at once, so any finite
    // angle is reduced in a bounded number of steps.
    x = std::fmod(x, period);
    while (x > high)
        x -= period;
    while (x < low)
        x += period;
    return x;
}

void UnwrapPhase(std::span<Extended> phases, int32_t n) {
    const std::size_t count = CountIn(n, phases.size());
    if (count < 2)
        return;
    // Beyond this many periods the gap is first cut by a remainder; the
    // stepping below then takes a few steps at most.
    constexpr Extended bulkPeriods = 1000;
    // Steps per element stay far below this; it only guards against values
    // so large that adding 2 pi no longer changes them.
    constexpr int maxSteps = 4096;
    // d remembers which way the last element moved, so the first trial step goes that way; a trial
    // that does not bring p closer flips it.
    Extended d = 1;
    for (std::size_t i = 1; i < count; ++i) {
        const Extended prev = phases[i - 1];
        Extended p = phases[i];
        if (!std::isfinite(prev) || !std::isfinite(p))
            continue;
        // A gap beyond 1000 periods is first cut to under two periods by replacing both values
        // with their remainders of 2 pi.
        if (!(std::fabs(prev - p) <= bulkPeriods * TwoPi))
            p = prev + (std::fmod(p, TwoPi) - std::fmod(prev, TwoPi));
        Extended best = std::fabs(prev - p);
        p += d * TwoPi;
        Extended gap = std::fabs(prev - p);
        if (gap < best)
            best = gap;
        else
            d = -d;
        // For prev 3.0 and p -3.0: best is 6. The trial step gives 3.283 with gap 0.283, which is
        // kept. The next step gives gap 6.57, so the loop stops, the overshoot is undone, and
        // 3.283 remains.
        for (int step = 0; step < maxSteps; ++step) {
            p += d * TwoPi;
            gap = std::fabs(prev - p);
            if (gap > best + 1e-5L)
                break;
            best = gap;
        }
        p -= d * TwoPi;
        // The adjusted value is stored, so the next element is compared with it and not with the
        // raw value.
        phases[i] = p;
    }
}

void MinMaxOfVector(std::span<const Extended> v, int32_t n, Extended& minimum, Extended& maximum,
                    int32_t& minIndex, int32_t& maxIndex) {
    // n of zero or less gives to -1, so only element 0 is looked at.
    MinMaxInRange(v, 0, n > 0 ? n - 1 : -1, minimum, maximum, minIndex, maxIndex);
}

void MinMaxInRange(std::span<const Extended> v, int32_t from, int32_t to, Extended& minimum,
                   Extended& maximum, int32_t& minIndex, int32_t& maxIndex) {
    // An empty v leaves all four outputs at 0.
    minimum = maximum = 0;
    minIndex = maxIndex = 0;
    if (v.empty())
        return;
    const int32_t last = static_cast<int32_t>(std::min<std::size_t>(v.size() - 1, INT32_MAX));
    from = ClampInt(0, from, last);
    // A to below from leaves only v[from]. Strict comparisons keep the first index on ties, and
    // NaN elements never replace a value.
    to = std::min(to, last);
    minimum = maximum = v[from];
    minIndex = maxIndex = from;
    for (int32_t i = from + 1; i <= to; ++i) {
        if (v[i] < minimum) {
            minimum = v[i];
            minIndex = i;
        }
        if (v[i] > maximum) {
            maximum = v[i];
            maxIndex = i;
        }
    }
}

void MovingAverage(std::span<const Extended> source, std::span<Extended> destination, int32_t n,
                   Extended aperture) {
    const std::size_t count = CountIn(n, std::min(source.size(), destination.size()));
    if (count == 0)
        return;
    // Means go to a separate buffer first, so source and destination may be the same span, as
    // SmoothComplexVector passes them.
    std::vector<Extended> means(count);
    WindowMeans(source.data(), count, HalfWidth(count, aperture), means.data());
    std::copy(means.begin(), means.end(), destination.begin());
}

void SmoothComplexVector(std::span<Extended> data, int32_t n, Extended aperture) {
    // The real span is smoothed in place, over at most SmoothMaxCount elements.
    MovingAverage(data, data, std::min(n, SmoothMaxCount), aperture);
}

void SmoothComplexVector(std::span<complex> data, int32_t n, Extended aperture) {
    const std::size_t count = CountIn(std::min(n, SmoothMaxCount), data.size());
    if (count == 0)
        return;
    std::vector<Extended> mag(count), ang(count);
    for (std::size_t i = 0; i < count; ++i) {
        mag[i] = ComplexAbs(data[i]);
        ang[i] = ComplexArg(data[i]);
    }
    // Magnitude and unwrapped phase are averaged separately. Raw angles 3.1 and -3.1 would average
    // to 0; unwrapped, -3.1 becomes 3.183 and the mean is about 3.14.
    UnwrapPhase(ang, static_cast<int32_t>(count));
    const int32_t h = HalfWidth(count, aperture);
    std::vector<Extended> meanMag(count), meanAng(count);
    WindowMeans(mag.data(), count, h, meanMag.data());
    WindowMeans(ang.data(), count, h, meanAng.data());
    for (std::size_t i = 0; i < count; ++i) {
        // Each element is stored as magnitude and angle, and PolarToComplex converts it in place.
        data[i] = {meanMag[i], meanAng[i]};
        PolarToComplex(data[i]);
    }
}

int32_t CommonMultiple(int32_t a, int32_t b, int32_t limit) {
    // Non-positive inputs give 0. The loop steps through multiples of the larger value until the
    // smaller divides one, so 4 and 6 give 12. Once limit is reached, the current multiple is
    // returned whether or not the smaller divides it.
    if (a < 1 || b < 1)
        return 0;
    // The work is done in 64 bits so that m + g cannot overflow before the final cap at INT32_MAX.
    const int64_t s = std::min(a, b);
    const int64_t g = std::max(a, b);
    int64_t m = g;
    while (m % s != 0 && m < limit)
        m += g;
    return static_cast<int32_t>(std::min<int64_t>(m, INT32_MAX));
}

bool GaussSolve(TNormMatrix& M, int32_t n, int32_t m) {
    if (n < 1 || m < 0 || n > GaussMaxRows || n + m > GaussMaxCols)
        return false;
    // M is 1-based: rows 1..n, with columns 1..n the coefficients and n+1..n+m the right-hand
    // sides. On success the solutions replace the right-hand sides, and the coefficient part is
    // left reduced.
    const int32_t cols = n + m;
    for (int32_t i = 1; i <= n - 1; ++i) {
        int32_t c = i;
        // Partial pivoting: the row with the largest magnitude in column i, at or below the
        // diagonal, is swapped up.
        for (int32_t r = i + 1; r <= n; ++r)
            if (std::fabs(M[r][i]) > std::fabs(M[c][i]))
                c = r;
        const Extended pivot = M[c][i];
        if (std::fabs(pivot) < PivotFloor)
            return false;
        if (c != i)
            for (int32_t j = i; j <= cols; ++j)
                std::swap(M[i][j], M[c][j]);
        // The pivot row is scaled so that its diagonal becomes 1, which the back substitution
        // relies on.
        for (int32_t j = i; j <= cols; ++j)
            M[i][j] /= pivot;
        // j starts at i + 1, so M[k][i] stays the row's factor for the whole update. Column i
        // below the diagonal is never cleared and never read again.
        for (int32_t k = i + 1; k <= n; ++k)
            for (int32_t j = i + 1; j <= cols; ++j)
                M[k][j] -= M[i][j] * M[k][i];
    }
    if (std::fabs(M[n][n]) < PivotFloor)
        return false;
    // Row n is not scaled in the loop, so here only its right-hand sides are divided by its
    // diagonal.
    for (int32_t j = n + 1; j <= cols; ++j)
        M[n][j] /= M[n][n];
    // Back substitution runs from row n - 1 upward, using the rows below, whose solutions are
    // already final.
    for (int32_t r = n - 1; r >= 1; --r)
        for (int32_t j = n + 1; j <= cols; ++j) {
            Extended sum = 0;
            for (int32_t k = r + 1; k <= n; ++k)
                sum += M[r][k] * M[k][j];
            M[r][j] -= sum;
        }
    return true;
}

bool FitCircle(std::span<Extended> x, std::span<Extended> y, int32_t n, bool computeError,
               Extended& centreX, Extended& centreY, Extended& radius, Extended& errorPercent) {
    errorPercent = 0;
    const std::size_t count = CountIn(n, std::min(x.size(), y.size()));
    if (count == 0)
        return false;
    Extended mx = 0, my = 0;
    for (std::size_t i = 0; i < count; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= static_cast<Extended>(count);
    my /= static_cast<Extended>(count);
    Extended sxx = 0, sxy = 0, syy = 0, sx = 0, sy = 0, srx = 0, sry = 0, sr = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // x and y are shifted in place by their means and stay shifted on return; the centre is
        // moved back at the end.
        x[i] -= mx;
        y[i] -= my;
        const Extended r2 = x[i] * x[i] + y[i] * y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
        syy += y[i] * y[i];
        sx += x[i];
        sy += y[i];
        srx += r2 * x[i];
        sry += r2 * y[i];
        sr += r2;
    }
    TNormMatrix M{};
    // These are the normal equations for x^2 + y^2 = 2ax + 2by + c. Because the circle is (x -
    // a)^2 + (y - b)^2 = R^2, c = R^2 - a^2 - b^2, which gives the radius below.
    M[1] = {0, 2 * sxx, 2 * sxy, sx, srx};
    M[2] = {0, 2 * sxy, 2 * syy, sy, sry};
    M[3] = {0, 2 * sx, 2 * sy, static_cast<Extended>(count), sr};
    if (!GaussSolve(M, 3, 1))
        return false;
    // For points (1,0), (0,1), (-1,0), (0,-1), the sums give 4a = 0, 4b = 0 and 4c = 4, so the
    // centre is (0,0) and the radius is 1.
    const Extended a = M[1][4], b = M[2][4], c = M[3][4];
    radius = std::sqrt(a * a + c + b * b);
    if (computeError) {
        Extended sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Extended dev = std::hypot(x[i] - a, y[i] - b) - radius;
            sum += dev * dev;
        }
        // The error is the root-mean-square radial deviation as a percentage of the radius.
        errorPercent = 100 * std::sqrt(sum / static_cast<Extended>(count)) / radius;
    }
    centreX = a + mx;
    centreY = b + my;
    return true;
}

bool PolyFit(TLinFitData& data, int32_t points, int32_t k, bool computeError, int32_t m) {
    if (points < 1 || points > FitMaxPoints || k < 1 || k > FitMaxBasis || m < 1 || m > FitMaxRhs)
        return false;
    TNormMatrix N{};
    // This builds the normal matrix X^T X in columns 1..k and X^T Y in columns k+1..k+m, with
    // 1-based indices for points, basis functions and right-hand sides.
    for (int32_t i = 1; i <= k; ++i) {
        for (int32_t j = 1; j <= k; ++j) {
            Extended sum = 0;
            for (int32_t p = 1; p <= points; ++p)
                sum += data.X[p][i] * data.X[p][j];
            N[i][j] = sum;
        }
        for (int32_t r = 1; r <= m; ++r) {
            Extended sum = 0;
            for (int32_t p = 1; p <= points; ++p)
                sum += data.X[p][i] * data.Y[p][r];
            N[i][k + r] = sum;
        }
    }
    // If GaussSolve fails, the result is false and data.C is not written.
    if (!GaussSolve(N, k, m))
        return false;
    for (int32_t i = 1; i <= k; ++i)
        for (int32_t r = 1; r <= m; ++r)
            data.C[i][r] = N[i][k + r];
    if (computeError) {
        for (int32_t r = 1; r <= m; ++r) {
            Extended squares = 0, absSum = 0;
            for (int32_t p = 1; p <= points; ++p) {
                Extended fit = 0;
                for (int32_t i = 1; i <= k; ++i)
                    fit += data.X[p][i] * data.C[i][r];
                const Extended res = data.Y[p][r] - fit;
                squares += res * res;
                absSum += std::fabs(data.Y[p][r]);
            }
            // Err is 100 times the root of the summed squared residuals, divided by the summed |Y|
            // and by the point count. An all-zero Y gives 0.
            data.Err[r] = absSum > 0 ? 100 * std::sqrt(squares) / absSum / points : 0;
        }
    }
    return true;
}

namespace {
std::mt19937_64& RandomStream() {
    // The seed is fixed, so the sequence is the same every run until Randomize or RandSeed is
    // called.
    static std::mt19937_64 stream(5489u);
    return stream;
}
} // namespace

void Randomize() {
    // The seed is the system clock's tick count, whose unit depends on the library.
    RandSeed(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

void RandSeed(uint64_t seed) {
    RandomStream().seed(seed);
}

Extended RandomExt() {
    // 64 random bits scaled by 2^-64: never 1.
    return std::ldexp(static_cast<Extended>(RandomStream()()), -64);
}
