/*
 * Evaluates one sweep of a resonator and fills a TReson. The three transmission fits share one
 * start: the input counts are limited to the shortest span, the extreme is found, and WalkOut
 * steps out from it until both sides pass the level set by r. Each fit then sets Fo, Ql and Tr and
 * calls Derive for Cpl and Qo. The reflection fit fits a circle to the complex reflection
 * coefficients, uses WalkOut with a |G|^2 threshold to choose its points, then fits a line to the
 * mapped points. Every path ends in Finish, which sets Valid only when all five numbers are
 * finite.
 */
#include "calib/Reson.h"

#include "core/NewRut.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace {

using cplx = std::complex<Extended>;

// True for an empty list; NaN and both infinities count as not finite.
bool Finite(std::initializer_list<Extended> values) {
    return std::all_of(values.begin(), values.end(), [](Extended v) { return std::isfinite(v); });
}

bool ResultFinite(const TReson& r) {
    return Finite({r.Fo, r.Ql, r.Tr, r.Qo, r.Cpl});
}

// Count limited to what every input holds.
int32_t Limit(int32_t n, std::size_t a, std::size_t b) {
    // The clamp is done in 64 bits, so a negative n gives 0; for example n = 200 with sizes 150
    // and 180 gives 150.
    return static_cast<int32_t>(std::clamp<int64_t>(n, 0, static_cast<int64_t>(std::min(a, b))));
}

// Marks a finished fit valid when its numbers are sound, else fails with `code`.
int32_t Finish(TReson& res, int32_t code) {
    if (!ResultFinite(res))
        return code;
    res.Valid = true;
    return ResonOk;
}

// Normalised detuning f/Fo - Fo/f.
Extended Detuning(Extended f, Extended fo) {
    return f / fo - fo / f;
}

} // namespace

std::string ResonErrorText(int32_t code) {
    switch (code) {
    case ResonOk:
        return "OK";
    case ResonFewMeasured:
        return "Less than 3 measured points available";
    case ResonFewValid:
        return "Less than 3 valid points available";
    case ResonNoCircle:
        return "Circle could not be fitted to the measured points";
    case ResonLorentzFail:
        return "3-points Lorentz fit fail: inconsistent data";
    case ResonIterationFail:
        return "Iteration to enhance accuracy failed";
    case ResonBadRatio:
        return "Illegal ratio: must be between 0 an 1";
    case ResonLevelNotFound:
        return "Cannot pick valid points: f-span small or 'dB for method' too large";
    case ResonSpanSmall:
        return "Cannot pick valid points: freq span may be small";
    case ResonNotDetected:
        return "Rezonance-like response not detected (may be shifted)";
    case ResonInvalid:
        return "Invalid resonance response (e.g. above 0 dB)";
    default:
        return "";
    }
}

Extended ResonLevelRatio(Extended db) {
    return Power10(std::fabs(db) / 10);
}

Extended TReson::Model(Extended f) const {
    // u is Ql times the detuning; any Typ other than Dip, Refl included, takes the peak formula
    // below.
    const Extended u = Ql * Detuning(f, Fo);
    if (Typ == TResponse::Dip)
        return 1 - (1 - Tr) / (1 + u * u);
    return Tr / (1 + u * u);
}

complex TReson::ReflModel(Extended f) const {
    const Extended c = 1 / Cpl;
    const Extended v = Qo * Detuning(f, Fo);
    const cplx g = cplx(1 - c, -c * v) / cplx(1 + c, c * v);
    return {g.real(), g.imag()};
}

bool TReson::SidePoints(Extended levelDb, Extended& x1, Extended& x2) const {
    const Extended r = ResonLevelRatio(levelDb);
    Extended b = 0;
    if (Typ == TResponse::Peak) {
        // At the peak level Tr/r the curve needs 1 + u^2 = r, so u = sqrt(r - 1); at 3 dB (r about
        // 2) u = 1 and b = 1/Ql.
        b = std::sqrt(r - 1) / Ql;
    } else if (Typ == TResponse::Dip) {
        const Extended p = Tr * r;
        if (!(p < 1))
            return false;
        // For 1 - (1 - Tr)/(1 + u^2) = p, 1 + u^2 = (1 - Tr)/(1 - p), so u^2 = (p - Tr)/(1 - p).
        b = std::sqrt((p - Tr) / (1 - p)) / Ql;
    }
    // x - 1/x = b has the positive root x2 = (b + c)/2, and x1 = (c - b)/2 = 1/x2; b = 0 gives x1
    // = x2 = 1.
    const Extended c = std::sqrt(b * b + 4);
    x1 = (c - b) / 2;
    x2 = (b + c) / 2;
    return std::isfinite(x1) && std::isfinite(x2);
}

void TReson::Derive() {
    Tr = ClampExt(1e-20L, Tr, 10);
    const Extended a = std::sqrt(Tr);
    // For example, Tr = 0.25 gives a = 0.5 and Cpl = 1, so Qo = 2 Ql for both Peak and Dip.
    Cpl = (1 - a) / a;
    if (Typ == TResponse::Peak)
        Qo = Ql / (1 - a);
    else if (Typ == TResponse::Dip)
        Qo = Ql / a;
}

Extended InterpolateLevel(Extended fa, Extended va, Extended fb, Extended vb, Extended level) {
    if (va == vb)
        return (fa + fb) / 2;
    // Linear interpolation; for example (10, 0.2), (12, 0.6) and level 0.5 give 10 + 2/0.4 * 0.3 =
    // 11.5.
    return fa + (fb - fa) / (vb - va) * (level - va);
}

namespace {

// The outward walk shared by the point picking and the reflection fit: each
// side moves out until `done` holds at its point. False when a side that is
// not done reaches the end of the sweep while the other is done or at its end.
template <class Done>
bool WalkOut(int32_t n, int32_t centre, Done done, int32_t& lower, int32_t& upper) {
    // Both neighbours must exist, so centre must lie in 1..n-2; both callers reject an extreme at
    // either end first.
    lower = centre - 1;
    upper = centre + 1;
    for (;;) {
        const bool ld = done(lower), ud = done(upper);
        if (ld && ud)
            return true;
        const bool lEnd = lower == 0, uEnd = upper == n - 1;
        // A side that is not done and stuck at the end fails only when the other side can no
        // longer move either.
        if ((!ld && lEnd && (ud || uEnd)) || (!ud && uEnd && (ld || lEnd)))
            return false;
        // A side that is already done stays where it is while the other keeps moving.
        if (!ld && !lEnd)
            --lower;
        if (!ud && !uEnd)
            ++upper;
    }
}

// The level of the picking for the extreme value.
Extended PickLevel(TResponse typ, Extended extreme, Extended r) {
    // For example, a dip minimum of 0.01 with r = 2 gives the level 0.02, and a peak maximum of
    // 0.5 gives 0.25.
    return typ == TResponse::Dip ? extreme * r : extreme / r;
}

} // namespace

int32_t PickResonPoints(std::span<const Extended> values, int32_t n, TResponse typ, Extended r,
                        int32_t& lower, int32_t& upper, int32_t& centre) {
    n = Limit(n, values.size(), values.size());
    if (n < 3)
        return ResonFewMeasured;
    // Written negated so that a NaN ratio is also rejected.
    if (!(r >= 1))
        return ResonBadRatio;
    Extended lo, hi;
    int32_t iLo, iHi;
    MinMaxOfVector(values, n, lo, hi, iLo, iHi);
    const bool dip = typ == TResponse::Dip;
    centre = dip ? iLo : iHi;
    if (centre == 0 || centre == n - 1)
        return ResonNotDetected;
    // A level too far down for any number: no side can reach it.
    if (!std::isfinite(r))
        return ResonLevelNotFound;
    const Extended level = PickLevel(typ, dip ? lo : hi, r);
    // Strict comparison: a point exactly at the level does not end its side.
    auto done = [&](int32_t i) { return dip ? values[i] > level : values[i] < level; };
    return WalkOut(n, centre, done, lower, upper) ? ResonOk : ResonLevelNotFound;
}

namespace {

// Side and centre points of a transmission fit.
struct TPicked {
    int32_t lower = 0, upper = 0, centre = 0;
};

// How every transmission fit begins: the result not valid, the count limited
// to all inputs, the points picked on `pick`.
int32_t StartFit(TReson& res, std::span<const Extended> freqHz, std::span<const Extended> fit,
                 std::span<const Extended> pick, int32_t n, Extended r, TPicked& p) {
    res.Valid = false;
    // n is cut to what freqHz, fit and pick all hold.
    n = Limit(Limit(n, freqHz.size(), fit.size()), pick.size(), pick.size());
    return PickResonPoints(pick, n, res.Typ, r, p.lower, p.upper, p.centre);
}

} // namespace

int32_t SimpleFit(std::span<const Extended> freqHz, std::span<const Extended> values, int32_t n,
                  TReson& res, bool centre, Extended r, Extended& compQ) {
    TPicked p;
    const int32_t code = StartFit(res, freqHz, values, values, n, r, p);
    if (code != ResonOk)
        return code;
    const int32_t lower = p.lower, upper = p.upper, c = p.centre;
    const Extended level = PickLevel(res.Typ, values[c], r);
    // The crossing lies between the outermost picked point and its inner neighbour; lower + 1 and
    // upper - 1 are at most the centre, so both stay in range.
    const Extended f1 =
        InterpolateLevel(freqHz[lower], values[lower], freqHz[lower + 1], values[lower + 1], level);
    const Extended f2 =
        InterpolateLevel(freqHz[upper - 1], values[upper - 1], freqHz[upper], values[upper], level);
    const Extended f0 = centre ? std::sqrt(f1 * f2) : freqHz[c];
    const Extended span = f2 - f1;
    // compQ leaves out the sqrt(r - 1) factor; for example f0 = 100 MHz and span = 1 MHz give
    // compQ = 100.
    compQ = f0 / span;
    res.Fo = f0;
    res.Tr = values[c];
    if (res.Typ == TResponse::Dip) {
        const Extended p = r * res.Tr;
        // k is the value of 1 + u^2 at the picking level. For example, Tr = 0.1 and r = 2 give p =
        // 0.2 and k = 1.125, so Ql is about 0.354 f0/span; a Tr above 1 drives k below 1.
        const Extended k = (1 - res.Tr) / (1 - p);
        if (!(k >= 1))
            return ResonInvalid;
        res.Ql = std::sqrt(k - 1) * f0 / span;
    } else {
        // r = 2 gives Ql = f0/span, equal to compQ.
        res.Ql = std::sqrt(r - 1) * f0 / span;
    }
    res.Derive();
    if (!std::isfinite(compQ))
        return ResonInvalid;
    return Finish(res, ResonInvalid);
}

int32_t FitLorentz3(std::span<const Extended> freqHz, std::span<const Extended> values, int32_t n,
                    TReson& res, Extended r) {
    TPicked p;
    const int32_t code = StartFit(res, freqHz, values, values, n, r, p);
    if (code != ResonOk)
        return code;
    const int32_t lower = p.lower, upper = p.upper, c = p.centre;
    const bool dip = res.Typ == TResponse::Dip;
    // A dip becomes 1 - v = (1 - Tr)/(1 + u^2), which has the same shape as a peak.
    auto val = [&](int32_t i) { return dip ? 1 - values[i] : values[i]; };
    const Extended fc = freqHz[c], fh = freqHz[upper], fl = freqHz[lower];
    const Extended Fc = fc * fc, Fh = fh * fh, Fl = fl * fl;
    const Extended m = val(c), h = val(upper), l = val(lower);
    const Extended o = (h - l) * m, t = (l - m) * h, s = (m - h) * l;
    // 1/value is linear in f^2, 1/f^2 and a constant, and the ratio of the 1/f^2 coefficient to
    // the f^2 coefficient is Fo^4; P is that ratio solved from the three points.
    const Extended P = -(o * Fc + t * Fh + s * Fl) / (o / Fc + t / Fh + s / Fl);
    if (!(P > 0))
        return ResonLorentzFail;
    const Extended f0 = std::sqrt(std::sqrt(P));
    const Extended w = std::pow(Detuning(fc, f0), 2), u = std::pow(Detuning(fh, f0), 2);
    // Equating m(1 + C w) and h(1 + C u), the amplitude at resonance from the centre and upper
    // points, gives C, which is Ql^2.
    const Extended C = (m - h) / (h * u - m * w);
    if (!(C > 0))
        return ResonLorentzFail;
    Extended T = (C * w + 1) * m;
    // T is kept below 1, so a dip's Tr = 1 - T stays positive.
    if (T >= 1)
        T = 0.9999999999L;
    res.Fo = f0;
    res.Ql = std::sqrt(C);
    res.Tr = dip ? 1 - T : T;
    res.Derive();
    return Finish(res, ResonLorentzFail);
}

namespace {

// Least squares of Y = t g, g = 1/(1 + q (a/X + X/a - 2)), over a and q by
// Newton steps with t solved in between. ResonOk with a, q, t on success.
int32_t IterateLorentz(const std::vector<Extended>& X, const std::vector<Extended>& Y, Extended& a,
                       Extended& q, Extended& t) {
    constexpr int MaxSteps = 100;
    // The first q is kept so that the convergence test on q is relative to the starting Q^2.
    const Extended q0 = q;
    for (int step = 0; step < MaxSteps; ++step) {
        // Gradient and Hessian of S = sum (t g - Y)^2 over (a, q).
        Extended ga = 0, gq = 0, haa = 0, hqq = 0, haq = 0;
        for (std::size_t i = 0; i < X.size(); ++i) {
            const Extended x = X[i];
            // With X = (f/f0s)^2 and a = (Fo/f0s)^2, h equals (f/Fo - Fo/f)^2, so q stands for
            // Ql^2.
            const Extended h = a / x + x / a - 2;
            const Extended ha = 1 / x - x / (a * a);
            const Extended hAA = 2 * x / (a * a * a);
            const Extended g = 1 / (1 + q * h);
            const Extended g2 = g * g, g3 = g2 * g;
            const Extended dA = -g2 * q * ha;
            const Extended dQ = -g2 * h;
            const Extended dAA = 2 * g3 * q * q * ha * ha - g2 * q * hAA;
            const Extended dQQ = 2 * g3 * h * h;
            const Extended dAQ = 2 * g3 * q * h * ha - g2 * ha;
            const Extended res = t * g - Y[i];
            ga += res * t * dA;
            gq += res * t * dQ;
            haa += t * t * dA * dA + res * t * dAA;
            hqq += t * t * dQ * dQ + res * t * dQQ;
            haq += t * t * dA * dQ + res * t * dAQ;
        }
        // A 2x2 Newton solve; a zero or non-finite determinant fails.
        const Extended det = haa * hqq - haq * haq;
        if (!(std::fabs(det) > 0) || !std::isfinite(det))
            return ResonIterationFail;
        const Extended da = -(hqq * ga - haq * gq) / det;
        const Extended dq = -(haa * gq - haq * ga) / det;
        a += da;
        q += dq;
        Extended sgy = 0, sgg = 0;
        for (std::size_t i = 0; i < X.size(); ++i) {
            const Extended g = 1 / (1 + q * (a / X[i] + X[i] / a - 2));
            sgy += g * Y[i];
            sgg += g * g;
        }
        // With a and q fixed the model is linear in t, so the least-squares t is sum gY / sum g^2.
        const Extended tNew = sgy / sgg;
        const Extended dt = tNew - t;
        t = tNew;
        if (!Finite({a, q, t}))
            return ResonIterationFail;
        // a and t are tested absolutely because they start near 1; q is tested relative to q0.
        if (std::fabs(dt) < 1e-4L && std::fabs(da) < 1e-8L && std::fabs(dq) < 1e-4L * q0)
            return ResonOk;
    }
    return ResonIterationFail;
}

} // namespace

int32_t FitAdvanced(std::span<const Extended> freqHz, std::span<const Extended> fitValues,
                    std::span<const Extended> pickValues, TReson& res, Extended r, int32_t n) {
    TPicked p;
    const int32_t code = StartFit(res, freqHz, fitValues, pickValues, n, r, p);
    if (code != ResonOk)
        return code;
    const int32_t lower = p.lower, m = p.upper - p.lower + 1;
    if (m < 3)
        return ResonFewValid;
    const bool dip = res.Typ == TResponse::Dip;
    // The fitted values of a dip are 1 - v, so their scale is 1 - Tr.
    const Extended f0s = res.Fo;
    const Extended ts = dip ? 1 - res.Tr : res.Tr;
    if (!(f0s > 0) || !(ts > 0) || !(res.Ql > 0) || !Finite({f0s, ts, res.Ql}))
        return ResonIterationFail;
    std::vector<Extended> X(static_cast<std::size_t>(m)), Y(static_cast<std::size_t>(m));
    for (int32_t i = 0; i < m; ++i) {
        const Extended f = freqHz[lower + i];
        const Extended v = dip ? 1 - fitValues[lower + i] : fitValues[lower + i];
        // Scaling by the estimate puts the starting a and t at 1.
        X[i] = (f / f0s) * (f / f0s);
        Y[i] = v / ts;
    }
    Extended a = 1, q = res.Ql * res.Ql, t = 1;
    if (IterateLorentz(X, Y, a, q, t) != ResonOk)
        return ResonIterationFail;
    const Extended T = t * ts;
    if (!(a > 0 && q > 0 && q < 1e12L && T > 0 && T < 10))
        return ResonIterationFail;
    // a = (Fo/f0s)^2, so the new Fo is sqrt(a) f0s.
    res.Fo = std::sqrt(a) * f0s;
    res.Ql = std::sqrt(q);
    res.Tr = dip ? 1 - T : T;
    res.Derive();
    return Finish(res, ResonIterationFail);
}

int32_t FitReflResonance(std::span<const Extended> freqHz, std::span<const complex> refl, int32_t n,
                         TReson& res) {
    res.Valid = false;
    n = Limit(n, freqHz.size(), refl.size());
    if (n < 3)
        return ResonFewMeasured;
    std::vector<Extended> mag2(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        mag2[i] = ComplexAbs2(refl[i]);
    Extended lo, hi;
    int32_t c, iHi;
    // c is the index of the smallest |G|^2, the point nearest the origin.
    MinMaxOfVector(mag2, n, lo, hi, c, iHi);
    if (c == 0 || c == n - 1)
        return ResonNotDetected;

    // Circle through refl[from..from+count-1]: centre and radius.
    auto circle = [&](int32_t from, int32_t count, cplx& z0, Extended& radius) {
        std::vector<Extended> x(static_cast<std::size_t>(count)),
            y(static_cast<std::size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            x[i] = refl[from + i].re;
            y[i] = refl[from + i].im;
        }
        Extended cx, cy, err;
        if (!FitCircle(x, y, count, false, cx, cy, radius, err) || !Finite({cx, cy, radius}))
            return false;
        z0 = {cx, cy};
        return true;
    };
    cplx z0;
    Extended R;
    // This circle over the whole sweep only sets the threshold; a second circle is fitted to the
    // chosen points below.
    if (!circle(0, n, z0, R))
        return ResonNoCircle;
    // |G|^2 at the circle's points a quarter turn from the one nearest the origin.
    const Extended threshold = std::norm(z0) + R * R;
    int32_t lower, upper;
    auto done = [&](int32_t i) { return mag2[i] >= threshold; };
    if (!WalkOut(n, c, done, lower, upper))
        return ResonSpanSmall;
    const int32_t m = upper - lower + 1;
    if (m < 3)
        return ResonFewValid;
    if (!circle(lower, m, z0, R))
        return ResonNoCircle;

    // Rotate and scale so that the circle's point farthest from the origin is 1.
    const cplx norm = std::polar<Extended>(1, -std::arg(z0)) / (std::abs(z0) + R);
    const Extended fc = freqHz[c];
    Extended s1 = 0, sxx = 0, sxv = 0, svx = 0, su = 0;
    for (int32_t i = lower; i <= upper; ++i) {
        const Extended x = freqHz[i] / fc;
        const cplx z = cplx(refl[i].re, refl[i].im) * norm;
        // The normalised circle passes through 1 with its centre on the real axis, so this map
        // sends it to a line of constant real part.
        const cplx w = (Extended(1) + z) / (Extended(1) - z);
        s1 += 1 / (x * x);
        sxx += x * x;
        sxv += x * w.imag();
        svx += w.imag() / x;
        su += w.real();
    }
    const Extended mm = m;
    // Least squares of Im w = A x + B/x; the resonance falls at x0^2 = -B/A, which comes from the
    // normal equations.
    const Extended x02 = (svx * sxx - mm * sxv) / (mm * svx - sxv * s1);
    if (!(x02 > 0))
        return ResonNoCircle;
    const Extended x0 = std::sqrt(x02);
    // From the second normal equation A = svx/(m - x0^2 s1), and Q = A x0.
    const Extended Q = x0 * svx / (mm - x02 * s1);
    res.Fo = x0 * fc;
    // Cpl is 1 over the mean real part of w, and Ql follows as Qo/(1 + Cpl).
    res.Cpl = mm / su;
    res.Qo = Q * res.Cpl;
    res.Ql = res.Qo / (1 + res.Cpl);
    // Tr is the magnitude of the model's reflection at resonance, (Cpl - 1)/(Cpl + 1).
    res.Tr = std::fabs((res.Cpl - 1) / (res.Cpl + 1));
    return Finish(res, ResonNoCircle);
}
