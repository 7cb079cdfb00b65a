/*
 * Turns the swept reflection spectrum into a time-domain reflectometry trace and back.
 * PlanFrequencies derives the bin grid (Fstep, FirstBin, LastBin, MeasPts) from the band and
 * NumBits. Prepare brings each stage up to date in order: frequencies, transform tables, X axis,
 * window, spectrum and result buffers. The sweep then writes each measured point into
 * SpecRe/SpecIm through StorePoint, and the transform (chirp-Z or FFT, via TransformInput and
 * Transform) fills ResRe/ResIm for ResultToDisplay. The Valid* flags record which stages are
 * current, and Invalidate clears them by letter. Gate, Reload, SpectrumToSweep and the fixed-size
 * tagged file records all work on the same spectrum, and InstallTdrHooks wires the object into the
 * sweep, display and export code.
 */
#include "calib/Tdr.h"

#include "calib/TauxD.h"
#include "core/Cable1.h"
#include "core/FilesWin.h"
#include "core/FreLong.h"
#include "core/Fyzika.h"
#include "core/Kuf.h"
#include "core/NewRut.h"
#include "core/NewStr.h"
#include "core/RecIO.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "core/WinDirs.h"
#include "core/gen_m.h"
#include "ui/Displ.h"
#include "ui/GrD.h"
#include "ui/InpD.h"
#include "ui/TauxD.h"
#include "ui/TmerD.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

// Null until set elsewhere; every installed hook that uses the object tests it at call time, so
// the hooks can be installed before the object exists.
TTdr* TdrObj = nullptr;
TTdrHooks TdrHooks;

// Indexed by the Window value, which ProcessKey limits to 0..TdrWindowCount-1, in the order that
// WindowCoefs' cases follow.
const char* const TdrWindowText[TdrWindowCount] = {"Rectangular", "Raised cos", "Hamming",
                                                   "Blackman",    "Maximum",    "Custom"};
const char* const TdrWindowSuffix[TdrWindowCount] = {"(Rect)", "(Rcos)", "(Hamm)",
                                                     "(Blac)", "(Max)",  "(Cust)"};
// Index 0 is the impulse stimulus (Bstep false) and 1 the step stimulus (Bstep true), the reading
// Gate relies on when it refuses a step.
const char* const TdrStimulusText[2] = {"Impulse", "Step"};
const char* const TdrStimulusSuffix[2] = {"(Impul)", "(Step)"};
// Indexed by MethodFT: 0 runs the chirp-Z transform and 1 the FFT, as in Transform.
const char* const TdrMethodText[2] = {"CZT", "FFT"};
const char* const TdrMethodSuffix[2] = {"(CZT)", "(FFT)"};

namespace {

constexpr Extended Pi = std::numbers::pi_v<Extended>;

// Velocity factor of the cable data (1 without cable data).
Extended Velocity() {
    // A missing or non-positive factor is replaced by 1, because the distance conversions divide
    // by it and would otherwise produce infinities or flip sign.
    const Extended v = CableObj ? CableObj->Data.V : 1;
    return v > 0 ? v : 1;
}

// X kind (0..2) of the current display type.
int32_t CurrentXKind() {
    // Without a display the axis counts as time.
    if (!DisplObj)
        return XkTime;
    // The modulo keeps the type index inside the table, and min makes any X kind above XkLine
    // count as line length.
    return std::min<int32_t>(DisplObj->Types[DisplObj->Typ % DisplTypeCount].TypX, XkLine);
}

// Saturates instead of wrapping; for example, 2147483000 + 1000 gives INT32_MAX, not a negative
// frequency.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

// --- Windows ------------------------------------------------------------------

TWinCoefs WindowCoefs(int32_t type, const TWinCoefs& custom) {
    // Returns the coefficients a0..a3 of w(i) = a0 + a1 cos(pi i/span) + a2 cos(2 pi i/span) + a3
    // cos(3 pi i/span) used by MakeWindow. Raised cos {0.5, 0.5} gives 1 at bin 0 and 0 at i =
    // span. Any type not listed falls back to rectangular {1,0,0,0}.
    switch (type) {
    case WinRaisedCos:
        return {0.5L, 0.5L, 0, 0};
    case WinHamming:
        return {0.54L, 0.46L, 0, 0};
    case WinBlackman:
        return {0.42L, 0.5L, 0.08L, 0};
    case WinMax:
        return MaxWindowCoefs;
    case WinCustom:
        return custom;
    default:
        return {1, 0, 0, 0};
    }
}

Extended WindowStepFactor(const TWinCoefs& a) {
    return 0.25L * (a[0] + a[1] + a[2] + a[3]) / a[0];
}

// --- Transforms -----------------------------------------------------------------

void MakeTwiddles(int32_t N, Extended* cosTab, Extended* sinTab) {
    // Fills only the first N/2 entries (k < N/2), so the caller needs N/2 (+1) slots. For N = 8, d
    // = -pi/4 and entry k holds exp(-j pi k / 4) for k = 0..3.
    if (N < 2)
        return;
    // Rotation by exp(jd) written as w + w (alpha + j beta), alpha =
    // -2 sin^2(d/2): the small increment keeps the rounding of the
    // recurrence far below that of multiplying by cos d directly.
    const Extended d = -2 * Pi / N;
    const Extended sh = std::sin(d / 2);
    const Extended alpha = -2 * sh * sh;
    const Extended beta = std::sin(d);
    cosTab[0] = 1;
    sinTab[0] = 0;
    for (int32_t k = 1; k < N / 2; ++k) {
        const Extended c = cosTab[k - 1];
        const Extended s = sinTab[k - 1];
        cosTab[k] = c + (c * alpha - s * beta);
        sinTab[k] = s + (c * beta + s * alpha);
    }
}

// Reorders in place into bit-reversed index order. j counts i in reversed bit order, and swapping
// only when i < j exchanges each pair once; for N = 8, 1 swaps with 4 and 3 with 6.
void BitReverse(int32_t N, Extended* re, Extended* im) {
    if (N < 2)
        return;
    int32_t j = 0;
    for (int32_t i = 0; i < N - 1; ++i) {
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        // Adds one to the reversed counter: clears the leading one-bits from the top, then sets
        // the first zero bit.
        int32_t k = N / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
}

namespace {

// Exchanges two values as raw bytes: the compiler moves them in vector
// registers instead of through 10-byte x87 loads and stores.
inline void SwapRaw(Extended& a, Extended& b) {
    unsigned char t[sizeof(Extended)];
    std::memcpy(t, &a, sizeof t);
    std::memcpy(&a, &b, sizeof t);
    std::memcpy(&b, t, sizeof t);
}

} // namespace

// Precomputes the bit-reversal swap pairs and the twiddles of every radix-4 pass, so Run does no
// index arithmetic or trigonometry. An exponent outside 0..30 leaves an empty plan (N_ = 0), and
// Run then does nothing. cosTab/sinTab must hold the half table for this N, as made by
// MakeTwiddles.
void TFftPlan::Build(int32_t log2N, const Extended* cosTab, const Extended* sinTab) {
    N_ = 0;
    bits_ = 0;
    swaps_.clear();
    tw_.clear();
    // 2^31 would overflow the int32 length.
    if (log2N < 0 || log2N > 30)
        return;
    const int32_t N = int32_t{1} << log2N;
    N_ = N;
    bits_ = log2N;
    swaps_.reserve(static_cast<std::size_t>(N / 2));
    tw_.reserve(static_cast<std::size_t>(N) * 3 / 2);
    // Same reversed counter as BitReverse, recorded as pairs instead of applied.
    for (int32_t i = 0, j = 0; i < N - 1; ++i) {
        if (i < j)
            swaps_.emplace_back(i, j);
        int32_t k = N / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
    const int32_t half = N / 2;
    // Stores x as a double plus the double remainder; Run's load adds the halves back to recover x
    // in extended precision.
    auto put = [this](Extended x) {
        const double hi = static_cast<double>(x);
        tw_.push_back({hi, static_cast<double>(x - hi)});
    };
    // exp(-j 2 pi t / N) for t < 3N/4 from the half table: beyond N/2 the
    // value is the negative of the one N/2 earlier.
    auto putTwiddle = [&](int32_t t) {
        const bool upper = t >= half;
        const int32_t u = upper ? t - half : t;
        put(upper ? -cosTab[u] : cosTab[u]);
        put(upper ? -sinTab[u] : sinTab[u]);
    };
    // Starts at h = 2 for an odd exponent because Run does one radix-2 stage first. For each pass
    // and each k = 1..h-1 it stores w, w^2 and w^3 with w = exp(-j 2 pi k / 4h), in the order Run
    // reads as w[0..5]. For N = 16 the only stored pass is h = 4, with k = 1..3 giving table
    // indices 1,2,3; 2,4,6; 3,6,9.
    for (int32_t h = (log2N % 2 == 1) ? 2 : 1; h < N; h *= 4) {
        const int32_t stride = N / (4 * h);
        for (int32_t k = 1; k < h; ++k) {
            putTwiddle(k * stride);
            putTwiddle(2 * k * stride);
            putTwiddle(3 * k * stride);
        }
    }
}

// Decimation in time, in place, over N_ values, with bit-reversed input and natural-order output.
// Neither direction divides by N; TChirpZ folds 1/L into its filter instead.
void TFftPlan::Run(bool inverse, Extended* re, Extended* im) const {
    const int32_t N = N_;
    if (N < 2)
        return;
    // The inverse is the forward transform with real and imaginary parts
    // exchanged on the way in and out: no pass to negate anything.
    if (inverse)
        std::swap(re, im);
    for (const auto& [i, j] : swaps_)
        SwapRaw(re[i], re[j]);
    for (const auto& [i, j] : swaps_)
        SwapRaw(im[i], im[j]);

    int32_t h = 1;
    // An odd exponent takes one radix-2 stage over pairs so the remaining stages group into
    // radix-4 passes. For N = 8 that is one radix-2 stage (h 1 to 2), then one radix-4 pass (h 2
    // to 8).
    if (bits_ % 2 == 1) {
        for (int32_t p = 0; p < N; p += 2) {
            const Extended ar = re[p], ai = im[p];
            const Extended br = re[p + 1], bi = im[p + 1];
            re[p] = ar + br;
            im[p] = ai + bi;
            re[p + 1] = ar - br;
            im[p + 1] = ai - bi;
        }
        h = 2;
    }
    // Two radix-2 stages per pass over the data: every value is loaded and
    // stored half as often, which is what an extended transform spends its
    // time on. With w = exp(-j 2 pi k / 4h), the four values at k, k + h,
    // k + 2h, k + 3h of a group of 4h take y1 = w^2 x1, y2 = w x2,
    // y3 = w^3 x3 and become (x0 + y1) +- (y2 + y3) and
    // (x0 - y1) -+ j (y2 - y3).
    const TSplit* tw = tw_.data();
    auto load = [](const TSplit& s) { return Extended{s.hi} + Extended{s.lo}; };
    for (; h < N; h *= 4) {
        for (int32_t g = 0; g < N; g += 4 * h) {
            Extended* r0 = re + g;
            Extended* i0 = im + g;
            Extended* r1 = r0 + h;
            Extended* i1 = i0 + h;
            Extended* r2 = r1 + h;
            Extended* i2 = i1 + h;
            Extended* r3 = r2 + h;
            Extended* i3 = i2 + h;
            {
                const Extended ar = r0[0] + r1[0], ai = i0[0] + i1[0];
                const Extended br = r0[0] - r1[0], bi = i0[0] - i1[0];
                const Extended cr = r2[0] + r3[0], ci = i2[0] + i3[0];
                const Extended dr = r2[0] - r3[0], di = i2[0] - i3[0];
                r0[0] = ar + cr;
                i0[0] = ai + ci;
                r2[0] = ar - cr;
                i2[0] = ai - ci;
                r1[0] = br + di;
                i1[0] = bi - dr;
                r3[0] = br - di;
                i3[0] = bi + dr;
            }
            // Six split values per k: w (re, im), w^2, w^3.
            const TSplit* w = tw;
            for (int32_t k = 1; k < h; ++k, w += 6) {
                const Extended w2r = load(w[2]), w2i = load(w[3]);
                const Extended x1r = r1[k], x1i = i1[k];
                const Extended y1r = x1r * w2r - x1i * w2i;
                const Extended y1i = x1r * w2i + x1i * w2r;
                const Extended x0r = r0[k], x0i = i0[k];
                const Extended ar = x0r + y1r, ai = x0i + y1i;
                const Extended br = x0r - y1r, bi = x0i - y1i;
                const Extended w1r = load(w[0]), w1i = load(w[1]);
                const Extended x2r = r2[k], x2i = i2[k];
                const Extended y2r = x2r * w1r - x2i * w1i;
                const Extended y2i = x2r * w1i + x2i * w1r;
                const Extended w3r = load(w[4]), w3i = load(w[5]);
                const Extended x3r = r3[k], x3i = i3[k];
                const Extended y3r = x3r * w3r - x3i * w3i;
                const Extended y3i = x3r * w3i + x3i * w3r;
                const Extended cr = y2r + y3r, ci = y2i + y3i;
                const Extended dr = y2r - y3r, di = y2i - y3i;
                r0[k] = ar + cr;
                i0[k] = ai + ci;
                r2[k] = ar - cr;
                i2[k] = ai - ci;
                r1[k] = br + di;
                i1[k] = bi - dr;
                r3[k] = br - di;
                i3[k] = bi + dr;
            }
        }
        // Steps past this pass's h - 1 groups of six, matching the layout Build wrote.
        tw += 6 * static_cast<std::ptrdiff_t>(h - 1);
    }
}

// log2N is ignored. The plan length is 2 to the power of N's trailing zero bits, so N must be a
// power of two. A new plan is built on every call; TTdr keeps its own plan through FftPlanOfNfft.
void Fft(int32_t log2N, int32_t N, bool inverse, const Extended* cosTab, const Extended* sinTab,
         Extended* re, Extended* im) {
    (void)log2N;
    if (N < 2)
        return;
    TFftPlan plan;
    plan.Build(std::countr_zero(static_cast<uint32_t>(N)), cosTab, sinTab);
    plan.Run(inverse, re, im);
}

// Bluestein chirp-Z: out[m] = sum over k < M0 of in[k] exp(-j (theta0 + m dTheta) k), for m < M,
// using the identity m k = (m^2 + k^2 - (m-k)^2)/2 with h = dTheta/2. It returns 1 when M0 or M is
// below 1 or no power of two up to 2^min(bMax,30) reaches M + M0, and 0 on success. Tables are
// cached per length, the filter per (M0, M, h) and the input chirp per (M0, theta0, h). out may be
// the same arrays as in, because every input is copied into the scratch before any output is
// written.
int32_t TChirpZ::Run(const Extended* inRe, const Extended* inIm, int32_t M0, int32_t M,
                     Extended theta0, Extended dTheta, Extended* outRe, Extended* outIm,
                     int32_t bMin, int32_t bMax) {
    if (M0 < 1 || M < 1)
        return 1;
    // Smallest exponent from bMin up to bMax whose power covers M + M0 points, enough for the
    // linear convolution without wrap. For M0 = 512 and M = 1001 this gives 1513, so b = 11 and L
    // = 2048.
    int32_t b = std::max(bMin, 0);
    while (b < bMax && (int64_t{1} << b) < int64_t{M} + M0)
        ++b;
    if (b > 30 || (int64_t{1} << b) < int64_t{M} + M0)
        return 1;
    const int32_t L = int32_t{1} << b;
    const auto n = static_cast<std::size_t>(L);
    const Extended h = dTheta / 2;
    // A new length rebuilds the tables and scratch, and filterM0_ = -1 forces the filter to be
    // rebuilt for it.
    if (L != L_) {
        // Sized n/2 + 1 because MakeTwiddles fills only the first L/2 entries.
        std::vector<Extended> c(n / 2 + 1), s(n / 2 + 1);
        MakeTwiddles(L, c.data(), s.data());
        fft_.Build(b, c.data(), s.data());
        uRe_.assign(n, 0);
        uIm_.assign(n, 0);
        vRe_.assign(n, 0);
        vIm_.assign(n, 0);
        L_ = L;
        filterM0_ = -1;
    }
    // Comparisons are false for a NaN step: such a filter is made anew.
    if (filterM0_ != M0 || filterM_ != M || !(filterStep_ == h)) {
        // Chirp filter exp(j h i^2) for the lags -(M0-1) .. M-1, circularly.
        std::fill(vRe_.begin(), vRe_.end(), Extended{0});
        std::fill(vIm_.begin(), vIm_.end(), Extended{0});
        chirpRe_.resize(static_cast<std::size_t>(M));
        chirpIm_.resize(static_cast<std::size_t>(M));
        // Index i holds lag i for i < M, and index L - i holds lag -i for 1 <= i <= M0; the chirp
        // is even, so both take the same value. Because L >= M + M0, the highest positive slot M -
        // 1 stays below the lowest negative slot L - M0.
        for (int32_t i = 0, top = std::max(M, M0); i <= top; ++i) {
            const Extended a = static_cast<Extended>(i) * i * h;
            const Extended c = std::cos(a);
            const Extended s = std::sin(a);
            if (i < M) {
                vRe_[i] = chirpRe_[i] = c;
                vIm_[i] = chirpIm_[i] = s;
            }
            if (i > 0 && i <= M0) {
                vRe_[L - i] = c;
                vIm_[L - i] = s;
            }
        }
        fft_.Run(false, vRe_.data(), vIm_.data());
        // 1/L is a power of two: dividing here is exact and spares it per run.
        const Extended invL = Extended{1} / L;
        for (std::size_t k = 0; k < n; ++k) {
            vRe_[k] *= invL;
            vIm_[k] *= invL;
        }
        filterM0_ = M0;
        filterM_ = M;
        filterStep_ = h;
    }
    // The input chirp exp(-j (theta0 k + h k^2)) depends only on M0, theta0 and h, so repeated
    // runs with the same grid skip the trigonometry.
    if (inM0_ != M0 || !(inTheta0_ == theta0) || !(inStep_ == h)) {
        inRe_.resize(static_cast<std::size_t>(M0));
        inIm_.resize(static_cast<std::size_t>(M0));
        for (int32_t k = 0; k < M0; ++k) {
            const Extended a = -(theta0 * k + h * k * static_cast<Extended>(k));
            inRe_[k] = std::cos(a);
            inIm_[k] = std::sin(a);
        }
        inM0_ = M0;
        inTheta0_ = theta0;
        inStep_ = h;
    }
    Extended* uRe = uRe_.data();
    Extended* uIm = uIm_.data();
    // Multiplies each input by its chirp.
    for (int32_t k = 0; k < M0; ++k) {
        const Extended xr = inRe[k], xi = inIm[k];
        const Extended c = inRe_[k], s = inIm_[k];
        uRe[k] = xr * c - xi * s;
        uIm[k] = xr * s + xi * c;
    }
    // Zero padding up to L makes the circular convolution equal the linear one for outputs 0..M-1.
    std::fill(uRe + M0, uRe + L, Extended{0});
    std::fill(uIm + M0, uIm + L, Extended{0});
    fft_.Run(false, uRe, uIm);
    // Pointwise product in the frequency domain, which is circular convolution with the chirp
    // filter.
    for (int32_t k = 0; k < L; ++k) {
        const Extended ur = uRe[k], ui = uIm[k];
        const Extended vr = vRe_[k], vi = vIm_[k];
        uRe[k] = ur * vr - ui * vi;
        uIm[k] = ur * vi + ui * vr;
    }
    // The unscaled inverse; the 1/L it lacks was already applied to the filter.
    fft_.Run(true, uRe, uIm);
    for (int32_t m = 0; m < M; ++m) {
        // times exp(-j h m^2), the conjugate of the filter's chirp
        const Extended r = uRe[m], i = uIm[m];
        const Extended c = chirpRe_[m], s = chirpIm_[m];
        outRe[m] = r * c + i * s;
        outIm[m] = i * c - r * s;
    }
    return 0;
}

// One-shot form that builds every table on each call; TTdr keeps a TChirpZ member (Czt) so its
// caches survive between runs.
int32_t ChirpZ(const Extended* inRe, const Extended* inIm, int32_t M0, int32_t M, Extended theta0,
               Extended dTheta, Extended* outRe, Extended* outIm, int32_t bMin, int32_t bMax) {
    TChirpZ z;
    return z.Run(inRe, inIm, M0, M, theta0, dTheta, outRe, outIm, bMin, bMax);
}

// --- The object -------------------------------------------------------------------

TTdr::TTdr() {
    Init();
}

// Reassigns a buffer, with zeros, only when its size differs, so a repeated Init keeps buffers
// that already have the right size. Spectrum, saved copy and window are TdrBinCount long; the
// transform tables, X values and result are TdrResCount long.
void TTdr::AllocArrays() {
    auto make = [](std::vector<Extended>& v, int32_t n) {
        if (v.size() != static_cast<std::size_t>(n))
            v.assign(static_cast<std::size_t>(n), 0);
    };
    for (auto* v : {&SpecRe, &SpecIm, &SaveRe, &SaveIm, &WinTab})
        make(*v, TdrBinCount);
    for (auto* v : {&TwCos, &TwSin, &XVals, &ResRe, &ResIm})
        make(*v, TdrResCount);
}

void TTdr::Init() {
    TAdam::Init();
    AllocArrays();
    Name = "TDR";
    SetupHdr = "[TDR setup]";
    ConfigHdr = "[TDR configuration]";
    FileName = "TDR.CFG";
    NumBits = 10;
    NumBitsMin = 4;
    // Largest exponents whose powers of two stay within the spectrum's
    // mirror (2 x 2048) and within the chirp-Z scratch length.
    NumBitsMax = 0;
    NumBitsCzt = 0;
    // With the mirror of 2 x 2048 bins, 2^12 = 4096 fits, so NumBitsMax becomes 12; NumBitsCzt is
    // likewise the largest power of two within TdrResCount.
    for (int32_t k = 0; k < 31; ++k) {
        if ((int64_t{1} << k) <= 2 * TdrBinCount)
            NumBitsMax = k;
        if ((int64_t{1} << k) <= TdrResCount)
            NumBitsCzt = k;
    }
    Fmin = 1000;
    // The widest band possible; ClampBand later narrows it to the measurement system's range.
    Fmax = 2147483647;
    Fstart = Fmin;
    LastFstart = -1;
    Fstep = 1000;
    LastFstep = -1;
    FirstBin = 0;
    LastBin = 2047;
    XFirst = 0;
    XLast = 4095;
    MeasPts = 2047;
    Tmin = 0;
    Tmax = 1e-9L;
    Dt = 1e-10L;
    BinTime = 1e-10L;
    MethodFT = 0;
    DataManip = 0;
    Window = 0;
    Bstep = false;
    A1custom = MaxWindowCoefs[0];
    A2custom = MaxWindowCoefs[1];
    A3custom = MaxWindowCoefs[2];
    A4custom = MaxWindowCoefs[3];
    MaxCoef = MaxWindowCoefs;
    NxFT = 1001;
    XCount = 2;
    TdrPath = "1.TDR";
    UseFileInfo = false;
    TdrType = 15;
    Comment.clear();
    DateText.clear();
    for (auto& l : RangeLists)
        l.clear();
    // Keeps the invariant Nfft = 2^NumBits with NumBits in NumBitsMin..NumBitsMax. Invalidate with
    // no letters then marks every stage stale.
    NumBits = std::clamp(NumBits, NumBitsMin, NumBitsMax);
    Nfft = 1 << NumBits;
    NxFT = std::clamp(NxFT, 2, 4096);
    Invalidate();
}

// Reads one setup key. Each numeric value is parsed with the current value and a range passed in,
// and unknown keys are ignored. Fmin and Fmax are not checked against each other here; ClampBand
// and PlanFrequencies order and fit them later.
void TTdr::ProcessKey(const std::string& key, const std::string& value) {
    auto integer = [&value](int32_t cur, int32_t lo, int32_t hi) {
        return StrToIntRange(value, cur, lo, hi, 0);
    };
    // Limits the value to 0..hi before narrowing it to uint8.
    auto byte = [&](uint8_t& field, int32_t hi) {
        field = static_cast<uint8_t>(integer(field, 0, hi));
    };
    // Limits the value to plus or minus 1e38; custom coefficients that sum to zero are rejected
    // later by MakeWindow with error 73.
    auto real = [&value](Extended& field) {
        int32_t err = 0;
        field = StrToFloatRange(value, 0, err, field, -1e38L, 1e38L);
    };
    if (key == "NumBits")
        NumBits = integer(NumBits, NumBitsMin, NumBitsMax);
    else if (key == "Window")
        byte(Window, TdrWindowCount - 1);
    else if (key == "DataManip")
        byte(DataManip, 1);
    else if (key == "NxFT")
        NxFT = integer(NxFT, 2, 4096);
    else if (key == "Fmin")
        Fmin = integer(Fmin, 1, 2147483647);
    else if (key == "Fmax")
        Fmax = integer(Fmax, 1, 2147483647);
    else if (key == "Bstep")
        Bstep = StrIsTrue(value);
    else if (key == "MethodFT")
        byte(MethodFT, 1);
    else if (key == "A1custom")
        real(A1custom);
    else if (key == "A2custom")
        real(A2custom);
    else if (key == "A3custom")
        real(A3custom);
    else if (key == "A4custom")
        real(A4custom);
    else if (key == "TdrPath")
        TdrPath = value;
}

// Writes back exactly the keys ProcessKey reads, one CRLF line each, with Bstep as TRUE/FALSE and
// a blank line closing the section.
void TTdr::WriteSetup(std::ostream& os) const {
    auto line = [&os](const char* key, const std::string& v) { os << key << '=' << v << "\r\n"; };
    os << SetupHdr << "\r\n";
    line("NumBits", IntToText(NumBits));
    line("Window", IntToText(Window));
    line("DataManip", IntToText(DataManip));
    line("NxFT", IntToText(NxFT));
    line("Fmin", IntToText(Fmin));
    line("Fmax", IntToText(Fmax));
    line("Bstep", Bstep ? "TRUE" : "FALSE");
    line("MethodFT", IntToText(MethodFT));
    line("A1custom", FloatToTextNorm(A1custom));
    line("A2custom", FloatToTextNorm(A2custom));
    line("A3custom", FloatToTextNorm(A3custom));
    line("A4custom", FloatToTextNorm(A4custom));
    line("TdrPath", TdrPath);
    os << "\r\n";
}

// An empty string clears all seven flags. Otherwise each letter, in either case, clears one flag:
// C result, F frequencies, G gate, P X axis, S spectrum, T transform tables, W window; other
// characters are ignored. Whenever ValidC ends up false, even if it already was, the hook clears
// the points shown on a time-domain display.
void TTdr::Invalidate(const std::string& letters) {
    if (letters.empty()) {
        ValidF = ValidT = ValidP = ValidW = ValidC = ValidS = ValidG = false;
    } else {
        for (const char ch : letters) {
            switch (std::toupper(static_cast<unsigned char>(ch))) {
            case 'C':
                ValidC = false;
                break;
            case 'F':
                ValidF = false;
                break;
            case 'G':
                ValidG = false;
                break;
            case 'P':
                ValidP = false;
                break;
            case 'S':
                ValidS = false;
                break;
            case 'T':
                ValidT = false;
                break;
            case 'W':
                ValidW = false;
                break;
            default:
                break;
            }
        }
    }
    if (!ValidC && TdrHooks.ClearShownPoints)
        TdrHooks.ClearShownPoints();
}

// Builds the window over bins 0..last with span = last + 1, and accumulates the sums Transform
// divides by: WinSumAll over bins 1..last and WinSumMeas over FirstBin..last. For raised cos with
// span 512, bin 0 gets 1 and bin 256 gets 0.5. On error 73 ValidW stays false, so Prepare reports
// the error again.
void TTdr::MakeWindow(int32_t type, Extended* table) {
    std::fill(table, table + TdrBinCount, Extended{0});
    WinSumAll = 0;
    WinSumMeas = 0;
    const TWinCoefs a = WindowCoefs(type, CustomCoefs());
    const Extended sum = a[0] + a[1] + a[2] + a[3];
    if (!std::isfinite(sum) || std::fabs(sum) < WindowSumMin || std::fabs(a[0]) < WindowSumMin) {
        // Such a window would divide the response by nothing: no result.
        SetError(73);
        ShowMessage("The custom TDR window's coefficients add up to zero (or its first one is "
                    "zero) - no TDR result.\r\nChange A1custom..A4custom in the setup.");
        return;
    }
    const int32_t last = std::min(LastBin, TdrBinCount - 1);
    const int32_t span = last + 1;
    const std::vector<Extended>& cosine = WindowCosines(span);
    // cos(m pi i / span) with m i folded into 0 .. span (cosine is even
    // and 2 pi periodic).
    auto cosOf = [&](int32_t m, int32_t i) {
        // Folds m i into 0..span. For span 512: m = 3, i = 400 gives 1200 % 1024 = 176; m = 2, i =
        // 300 gives 600, folded to 1024 - 600 = 424, since cos(600 pi/512) = cos(424 pi/512).
        int32_t j = (m * i) % (2 * span);
        if (j > span)
            j = 2 * span - j;
        return cosine[static_cast<std::size_t>(j)];
    };
    for (int32_t i = 0; i <= last; ++i) {
        const Extended w = a[0] + a[1] * cosOf(1, i) + a[2] * cosOf(2, i) + a[3] * cosOf(3, i);
        table[i] = w;
        // Bin 0 is left out so that the sum stays right for a window that is
        // not 1 there.
        if (i >= 1)
            WinSumAll += w;
        if (i >= FirstBin)
            WinSumMeas += w;
    }
    // Step stimulus: both sums are scaled by 4 x WindowStepFactor (1 for rectangular), and each
    // odd bin i is divided by pi i while even bins become 0. For example, bin 1 becomes w1/pi and
    // bin 2 becomes 0.
    if (Bstep) {
        const Extended f = 4 * WindowStepFactor(a);
        WinSumAll *= f;
        WinSumMeas *= f;
        for (int32_t i = 0; i <= last; ++i)
            table[i] = (i % 2 == 1) ? table[i] / (Pi * i) : 0;
    }
    ValidW = true;
}

// Cached cos(pi j / span) for j = 0..span, rebuilt only when span changes, so MakeWindow does no
// trigonometry per bin.
const std::vector<Extended>& TTdr::WindowCosines(int32_t span) {
    if (WinCos.size() != static_cast<std::size_t>(span) + 1) {
        WinCos.resize(static_cast<std::size_t>(span) + 1);
        for (int32_t j = 0; j <= span; ++j)
            WinCos[static_cast<std::size_t>(j)] = std::cos(Pi * j / span);
    }
    return WinCos;
}

// Rebuilds from whatever TwCos/TwSin hold, so the twiddles for the current Nfft must already be
// made; Prepare makes both together when ValidT is false.
const TFftPlan& TTdr::FftPlanOfNfft() {
    if (FftPlan.Length() != Nfft)
        FftPlan.Build(std::countr_zero(static_cast<uint32_t>(Nfft)), TwCos.data(), TwSin.data());
    return FftPlan;
}

// Method 0 evaluates Nfft/2 bins at count = NxFT times from Tmin in steps of Dt. The angle is 2 pi
// t / period with period = 1/Fstep, so output m lies at Tmin + m Dt. Method 1 runs the full
// Nfft-point FFT over the circular time grid. Both write their result into re/im.
void TTdr::Transform(int32_t method, int32_t manip, bool step, Extended* re, Extended* im) {
    int32_t count = 0;
    if (method == 0) {
        const Extended period = 2 * HalfPeriod;
        const Extended theta0 = 2 * Pi * Tmin / period;
        const Extended dTheta = 2 * Pi * Dt / period;
        count = std::clamp(NxFT, 2, 4096);
        if (Czt.Run(re, im, Nfft / 2, count, theta0, dTheta, re, im, NumBitsMin, NumBitsCzt) != 0) {
            SetError(73);
            return;
        }
    } else {
        FftPlanOfNfft().Run(false, re, im);
        count = Nfft;
    }
    // Envelope: the magnitude replaces the real part; TransformInput doubled the bins and emptied
    // their mirrors for this case.
    if (manip == 1)
        for (int32_t n = 0; n < count; ++n)
            re[n] = std::hypot(re[n], im[n]);
    // During and after gating the whole window counts; otherwise only the bins from FirstBin up,
    // which the sweep measured.
    const Extended D = (ValidG || GatingNow) ? WinSumAll : WinSumMeas;
    // The FFT input holds every bin and its mirror, so its sum is twice the real part of the
    // one-sided chirp-Z sum; 0.5 puts both on one scale. Step results are also multiplied by 2
    // MeasPts. For example, an impulse FFT with D = 100 gives factor 0.005.
    Extended factor = method == 1 ? 0.5L : 1;
    factor = step ? factor * 2 * MeasPts / D : factor / D;
    for (int32_t n = 0; n < count; ++n)
        re[n] *= factor;
}

// --- Grid ---------------------------------------------------------------------------

void TTdr::PlanFrequencies() {
    SetError(0);
    const Extended V = Velocity();
    const int32_t kind = CurrentXKind();
    // Factor from axis units to transform seconds: ns times 2e-9, air metres times 2/c, line
    // metres times 2/(c V), that is, twice the one-way time.
    XScale = kind == XkTime ? 2e-9L : kind == XkAir ? 2 / LightSpeed : 2 / (LightSpeed * V);
    NumBits = std::clamp(NumBits, NumBitsMin, NumBitsMax);
    Nfft = 1 << NumBits;
    LastBin = Nfft / 2 - 1;
    int32_t s = 2;
    int32_t genMax = TdrBinCount;
    if (KufObj) {
        KufObj->CommonRange();
        s = std::max(KufObj->FreStep, 1);
        if (KufObj->Gen[0] && KufObj->Gen[0]->LimitsSet)
            genMax = KufObj->Gen[0]->MaxPts;
    }
    // The largest multiple of the instrument step s with LastBin x Fstep <= Fmax. For Fmax =
    // 1000000, s = 10 and NumBits 10: LastBin = 511, 100000/511 = 195, so Fstep = 1950.
    Fstep = s * ((Fmax / s) / LastBin);
    // Includes Fstep = 0. The step is forced to s, and Fmax is raised so LastBin bins of s fit
    // above Fmin.
    if (Fstep < s) {
        MessageDlg("Frequency span too small - please increase.\r\n(This message may appear "
                   "several times.)",
                   TMsgDlgType::Error, mbOK);
        Fstep = s;
        Fmax = Clamp32(int64_t{Fmin} + int64_t{s} * LastBin);
    }
    // Ceiling of Fmin/Fstep: the first bin at or above Fmin. For Fmin 1000 and Fstep 1950 this is
    // 1.
    FirstBin = Fmin / Fstep + (Fmin % Fstep != 0 ? 1 : 0);
    // Bin 0 is the DC term no instrument measures.
    FirstBin = std::max(FirstBin, 1);
    MeasPts = LastBin - FirstBin + 1;
    // With more bins than the generator allows, the top bins are kept. For LastBin 511 and genMax
    // 401, FirstBin becomes 111 and MeasPts 401.
    if (MeasPts > genMax && MeasPts > 0) {
        FirstBin = LastBin + 1 - std::max(genMax, 0);
        MeasPts = LastBin - FirstBin + 1;
    }
    Fstart = Clamp32(int64_t{FirstBin} * Fstep);
    // The frequency list stays valid only while start and step are unchanged since the previous
    // call.
    ValidF = ValidF && Fstart == LastFstart && Fstep == LastFstep;
    LastFstart = Fstart;
    LastFstep = Fstep;
    // FirstBin above LastBin: no bin to measure. Prepare stops on this error.
    if (MeasPts < 1)
        SetError(78);
    // The circular time span is the period 1/Fstep. If FreToHz(Fstep) is 1e6, the period is 1 us,
    // HalfPeriod 500 ns, BinTime about 0.977 ns at Nfft 1024, and RangeAir about 150 m.
    HalfPeriod = 0.5L / FreToHz(Fstep);
    BinTime = 2 * HalfPeriod / Nfft;
    RangeNs = HalfPeriod * 1e9L;
    RangeAir = HalfPeriod * LightSpeed;
    RangeLine = RangeAir * V;
    if (!DisplObj)
        return;
    TDispl& d = *DisplObj;
    const TAxis& x = d.XAxes[kind];
    // Takes the time span from the shown kind's user limits, then rewrites all three axes from the
    // same times, so switching kind keeps the span. A time axis of 0..100 ns gives Tmax 2e-7 s and
    // an air axis up to about 29.98 m.
    Tmin = x.MinUser * XScale;
    Tmax = x.MaxUser * XScale;
    auto put = [&d](int32_t k, Extended factor, Extended t0, Extended t1) {
        d.XAxes[k].MinUser = t0 * factor;
        d.XAxes[k].MaxUser = t1 * factor;
    };
    put(XkTime, 1 / 2e-9L, Tmin, Tmax);
    put(XkAir, LightSpeed / 2, Tmin, Tmax);
    put(XkLine, LightSpeed / 2 * V, Tmin, Tmax);
}

// Fits the band into the measurement system's common range, ordered and at least one step wide. If
// it is narrower, Fmin drops to Fmax - s when that stays above lo, else Fmax rises to Fmin + s.
// For lo = 1000, s = 10 and Fmin = Fmax = 1005, Fmax becomes 1015. Every stage is invalidated,
// with or without a measurement system.
void TTdr::ClampBand() {
    if (KufObj) {
        KufObj->CommonRange();
        const int32_t lo = KufObj->FreMin;
        const int32_t hi = std::max(KufObj->FreMax, lo);
        const int32_t s = std::max(KufObj->FreStep, 1);
        Fmin = std::clamp(Fmin, lo, hi);
        Fmax = std::clamp(Fmax, lo, hi);
        if (Fmax < Fmin)
            std::swap(Fmin, Fmax);
        if (int64_t{Fmax} - Fmin < s) {
            if (int64_t{s} + lo < Fmax)
                Fmin = Fmax - s;
            else
                Fmax = Clamp32(int64_t{Fmin} + s);
        }
    }
    Invalidate();
}

void TTdr::CheckStimulus() {
    // A step response needs the spectrum to reach down to the first bin. If Fstart exceeds 1.001
    // Fstep (FirstBin 2 or more), the impulse stimulus is forced.
    if (Bstep && Fstart > 1.001L * Fstep)
        Bstep = false;
    if (TdrHooks.StatusRow)
        TdrHooks.StatusRow(TdrRowStimulus);
}

// kind names the axis whose marker positions were edited; the other two units are recomputed from
// it for nine markers, so each array must hold nine. All three are one-way figures: 10 ns gives
// about 2.998 m in air, and with V 0.66 about 1.979 m of line.
void TTdr::ConvertXUnits(int32_t kind) {
    if (!TdrHooks.MarkerPositions || kind < XkTime || kind > XkLine)
        return;
    Extended* ns = TdrHooks.MarkerPositions(XkTime);
    Extended* air = TdrHooks.MarkerPositions(XkAir);
    Extended* line = TdrHooks.MarkerPositions(XkLine);
    if (!ns || !air || !line)
        return;
    const Extended V = Velocity();
    for (int m = 0; m < 9; ++m) {
        if (kind == XkTime) {
            air[m] = ns[m] * LightSpeed / 1e9L;
            line[m] = air[m] * V;
        } else if (kind == XkAir) {
            line[m] = air[m] * V;
            ns[m] = air[m] / LightSpeed * 1e9L;
        } else {
            air[m] = line[m] / V;
            ns[m] = air[m] / LightSpeed * 1e9L;
        }
    }
}

// Lists, for every NumBits from NumBitsMin to NumBitsMax, the unambiguous range in the three
// units. The display type is set to DtTrueTdr during the loop because PlanFrequencies reads the X
// kind from it. NumBits is restored and the frequencies replanned before Typ is restored, so the
// object's grid matches its setting again. Each PlanFrequencies may show its span message.
void TTdr::FillRangeTable() {
    for (auto& l : RangeLists)
        l.clear();
    const int32_t bits = NumBits;
    const uint8_t typ = DisplObj ? DisplObj->Typ : uint8_t{DtTrueTdr};
    if (DisplObj)
        DisplObj->Typ = DtTrueTdr;
    for (int32_t nb = NumBitsMin; nb <= NumBitsMax; ++nb) {
        NumBits = nb;
        PlanFrequencies();
        const Extended range[3] = {RangeNs, RangeAir, RangeLine};
        for (int j = 0; j < 3; ++j) {
            const std::string unit =
                DisplObj ? DisplObj->XAxes[j].UnitText.str() : XKindUnitTexts[j];
            RangeLists[j].push_back(FloatToText3(range[j]) + " " + unit);
        }
    }
    NumBits = bits;
    PlanFrequencies();
    if (DisplObj)
        DisplObj->Typ = typ;
}

// Reports fixed figures from constants, not the vectors' actual sizes. The total is 5 x 20480 + 7
// x 81920 = 675840, which the static_assert checks.
int32_t ShowTdrArraySizes() {
    constexpr int32_t ext = 10;
    constexpr int32_t vect = 2048 * ext;
    constexpr int32_t vect2 = 8192 * ext;
    constexpr int32_t total = 5 * vect + 5 * vect2 + 2 * vect2;
    static_assert(total == 675840);
    ShowMessage("MasterMax=" + IntToText(2048) + "  MaxPoints=" + IntToText(2048) +
                "  TdrNmax=MasterMax*2=" + IntToText(4096) + "\r\n" +
                "TFloat  Size=" + IntToText(ext) + "\r\n" +
                "U,V,W = VectMaxF: Length=" + IntToText(2048) + "  Size=" + IntToText(vect) +
                "\r\n" + "S,C,Ox,X,Y = VectMaxTdr2F: Length=" + IntToText(8192) + "  Size=" +
                IntToText(vect2) + "\r\n" + "TdSC = 2*VectMaxTdr2F: Size=" + IntToText(2 * vect2) +
                "\r\n" + "Total TDR arrays size = " + IntToText(total));
    return total;
}

namespace {

// Transform of the spectrum with the object's own settings, finished (the
// result valid or its error shown) and drawn.
void ComputeAndShow(TTdr& t) {
    t.Compute(t.MethodFT, t.DataManip, t.ResRe.data(), t.ResIm.data(), t.WinTab.data(), t.Bstep);
    FinishTdr(false);
    RedrawTraces(false);
    ConvertForDisplay();
}

} // namespace

// Installs the callbacks through which the sweep, display, results export, autoscaling and
// time-domain mode reach this object. The lambdas read TdrObj and the display globals only when
// called.
void InstallTdrHooks() {
    KufHooks.TdrDisplayShown = [] { return DisplObj && DisplObj->IsTdrDisplay(); };
    // Without an object the outputs are left as the caller set them; a negative MeasPts is
    // reported as 0.
    KufHooks.TdrGrid = [](int32_t& count, int32_t& first, int32_t& step) {
        if (!TdrObj)
            return;
        count = std::max(TdrObj->MeasPts, 0);
        first = TdrObj->Fstart;
        step = TdrObj->Fstep;
    };
    KufHooks.TdrClampBand = [] {
        if (TdrObj)
            TdrObj->ClampBand();
    };
    // A recalibration switch and a band change both fit the band again, which also invalidates
    // every stage.
    KufHooks.TdrRecalSwitched = [] {
        if (TdrObj)
            TdrObj->ClampBand();
    };
    // Returns the preparation error, or 0 without an object.
    SweepHooks.TdrPrepare = [] { return TdrRunPrepare(); };
    SweepHooks.TdrStorePoint = [](int32_t p) {
        if (TdrObj)
            TdrObj->StorePoint(p);
    };
    SweepHooks.TdrSweepEnded = [](bool complete, bool overrange) {
        TdrSweepEnded(complete, overrange);
    };
    DisplayHooks.TdrResultValid = [] { return TdrObj && TdrObj->ValidC; };
    DisplayHooks.TdrConvertResult = [] {
        if (TdrObj && TraceScreenY)
            TdrObj->ResultToDisplay(TraceScreenY[0].data());
    };
    // Without an object the X axis counts as valid, so the display asks for no rebuild.
    DisplayHooks.TdrXAxisValid = [] { return !TdrObj || TdrObj->ValidP; };
    DisplayHooks.TdrRebuildXAxis = [] {
        if (TdrObj)
            TdrObj->UpdateXAxis(TdrObj->MethodFT);
    };
    DisplayHooks.TdrConvertX = [] {
        if (TdrObj)
            TdrObj->XAxisToScreen();
    };
    // A measured or loaded spectrum without its result, unless a gated
    // response stands in the spectrum.
    DisplayHooks.TdrNeedsTransform = [] {
        return TdrObj && TdrObj->ValidS && !TdrObj->ValidC && !TdrObj->ValidG;
    };
    // Does nothing while the result is valid; otherwise prepares the stale stages and transforms.
    DisplayHooks.RecomputeTdr = [] {
        if (!TdrObj || TdrObj->ValidC)
            return;
        TTdr& t = *TdrObj;
        t.Prepare(t.MethodFT, t.Window, t.ResRe.data(), t.ResIm.data(), t.WinTab.data());
        ComputeAndShow(t);
    };
    // The results export: the time-domain rows, and the spectrum the
    // transform took for the frequency-domain block.
    ResultHooks.TdrResultPoints = [] {
        return TdrObj && TdrObj->ValidC ? static_cast<int32_t>(TdrObj->XCount) : 0;
    };
    // Copies bins 0..LastBin, limited by the array sizes, with their step. It returns false
    // without a valid spectrum or with no bins.
    ResultHooks.TdrSpectrum = [](std::vector<complex>& bins, int32_t& step) {
        if (!TdrObj || !TdrObj->ValidS)
            return false;
        const TTdr& t = *TdrObj;
        const std::size_t n = std::min({static_cast<std::size_t>(std::max(t.LastBin, 0)) + 1,
                                        t.SpecRe.size(), t.SpecIm.size()});
        bins.resize(n);
        for (std::size_t k = 0; k < n; ++k)
            bins[k] = {t.SpecRe[k], t.SpecIm[k]};
        step = t.Fstep;
        return n > 0;
    };
    // Envelope drawing follows DataManip 1, the magnitude mode of Transform.
    DisplHooks.TdrEnvelopeOn = [] { return TdrObj && TdrObj->DataManip == 1; };
    // Only a time-domain display shows the transform; a frequency display's
    // points are the sweep's and stay.
    TdrHooks.ClearShownPoints = [] {
        if (DisplObj && DisplObj->IsTdrDisplay())
            SetShownPoints(0);
    };
    TdrHooks.XToPixel = [](Extended x) { return XToPixel(x); };
    TdrHooks.YToPixel = [](Extended y) { return YToPixel(y); };
    TdrHooks.ScreenColumns = [] { return TraceScreenX; };
    // The run prepared the object and the sweep filled the spectrum: only
    // the transform is left. An error of the sweep (71) is shown here.
    SweepHooks.TdrCompute = [] {
        if (TdrObj)
            ComputeAndShow(*TdrObj);
    };
    SweepHooks.TdrRunEnded = [] {
        if (!TdrObj || !TdrObj->ValidC)
            return;
        // Finishing with save keeps the spectrum as the last result and
        // writes the recovery file.
        FinishTdr(true);
        ConvertForDisplay();
    };
    // A band too narrow for one bin: the error is shown and the graph left
    // without data.
    SweepHooks.TdrResetDisplay = [] {
        FinishTdr(false);
        BlankAndRedraw();
    };
    TdrModeHooks.ClearGraph = [] { BlankAndRedraw(); };
    TdrModeHooks.FinishTdr = [](bool save) { FinishTdr(save); };
    TdrModeHooks.RedrawResult = [] {
        RedrawTraces(false);
        ConvertForDisplay();
    };
    TdrModeHooks.RedrawAll = [](int32_t mode) { RedrawAll(mode); };
    // A view of the first XCount X values; XVals itself is TdrResCount long.
    AutoscaleHooks.TdrXValues = []() -> std::span<const Extended> {
        if (!TdrObj)
            return {};
        return {TdrObj->XVals.data(), TdrObj->XCount};
    };
}

// Clearing S, C and G makes Prepare zero the spectrum, so the coming sweep starts from an empty
// spectrum. Returns 78 (no bins), 73 (bad window) or 0.
int32_t TdrRunPrepare() {
    if (!TdrObj)
        return 0;
    TTdr& t = *TdrObj;
    t.Invalidate("SCG");
    t.Prepare(t.MethodFT, t.Window, t.ResRe.data(), t.ResIm.data(), t.WinTab.data());
    return t.GetError();
}

void TdrSweepEnded(bool complete, bool overrange) {
    if (!TdrObj)
        return;
    // An incomplete sweep records error 71 through SetFirstError.
    if (!complete)
        TdrObj->SetFirstError(71);
    // A spectrum already valid stays valid; otherwise it counts only after a complete sweep
    // without overrange.
    if (!TdrObj->ValidS)
        TdrObj->ValidS = complete && !overrange;
}

// --- Computation ------------------------------------------------------------------

void TTdr::Prepare(int32_t method, int32_t window, Extended* re, Extended* im, Extended* winTab) {
    PlanFrequencies();
    if (GetError() == 78)
        return;
    if (!ValidF) {
        // The measurement frequencies are set anew for the changed grid.
        if (KufObj)
            KufObj->SetFrequencies(true);
        ValidF = true;
    }
    if (!ValidT) {
        // The tables of one length never change: made once per length.
        if (FftPlan.Length() != Nfft) {
            // Twiddles and plan are rebuilt together, only on a length change, as FftPlanOfNfft
            // requires.
            MakeTwiddles(Nfft, TwCos.data(), TwSin.data());
            FftPlan.Build(NumBits, TwCos.data(), TwSin.data());
        }
        ValidT = true;
    }
    if (!ValidP)
        MakeXAxis(method);
    if (!ValidW)
        MakeWindow(window, winTab);
    if (!ValidS) {
        std::fill(SpecRe.begin(), SpecRe.end(), Extended{0});
        std::fill(SpecIm.begin(), SpecIm.end(), Extended{0});
    }
    if (ValidC)
        return;
    std::fill(re, re + TdrResCount, Extended{0});
    std::fill(im, im + TdrResCount, Extended{0});
    // A window that could not be made keeps its error: nothing to compute.
    SetError(ValidW ? 0 : 73);
}

// Sweep point i lands in bin FirstBin + i; with FirstBin 3, point 0 goes to bin 3. Points outside
// MeasRfl's range or the spectrum are ignored.
void TTdr::StorePoint(int32_t i) {
    const int32_t bin = FirstBin + i;
    if (!MeasRfl || i < 0 || i >= MaxPtsCount || bin < 0 || bin >= TdrBinCount)
        return;
    SpecRe[bin] = MeasRfl[i].re;
    SpecIm[bin] = MeasRfl[i].im;
}

// Builds the transform input from spectrum times window. The imaginary part is negated so the
// forward transforms, which use exp(-j ...), give the real part of the inverse sum. The step
// stimulus multiplies by -j: (zr + j zi)(-j) = zi - j zr. For the FFT with last = Nfft/2 - 1, the
// bins, their mirrors and the Nyquist slot together write all Nfft inputs.
void TTdr::TransformInput(int32_t method, int32_t manip, Extended* re, Extended* im,
                          const Extended* winTab, bool step, const Extended* specRe,
                          const Extended* specIm) const {
    const int32_t last = std::min(LastBin, TdrBinCount - 1);
    // The Nyquist slot is no bin's mirror: emptied here, so that a result
    // left in the arrays by the previous sweep's transform cannot leak in.
    if (method != 0 && Nfft / 2 < TdrResCount) {
        re[Nfft / 2] = 0;
        im[Nfft / 2] = 0;
    }
    for (int32_t i = 0; i <= last; ++i) {
        const Extended w = winTab[i];
        Extended zr = specRe[i] * w;
        Extended zi = specIm[i] * w;
        if (step) { // -j z w
            const Extended t = zr;
            zr = zi;
            zi = -t;
        }
        if (method == 0) {
            // Bin 0 at half weight: the FFT counts it once, every other
            // bin twice (itself and its mirror).
            const Extended k = i == 0 ? 0.5L : 1;
            re[i] = k * zr;
            im[i] = -k * zi;
        } else if (i == 0) {
            // DC has no mirror.
            re[0] = zr;
            im[0] = -zi;
        } else if (manip == 1) {
            // Envelope: doubled bins with empty mirrors form the analytic signal, whose magnitude
            // Transform takes.
            re[i] = 2 * zr;
            im[i] = -2 * zi;
            re[Nfft - i] = 0;
            im[Nfft - i] = 0;
        } else {
            re[i] = zr;
            im[i] = -zi;
            // The mirror holds the conjugate, so the FFT output is real.
            re[Nfft - i] = zr;
            im[Nfft - i] = zi;
        }
    }
}

// FFT: points lie on the fixed BinTime grid, from the first multiple at or after Tmin to the last
// at or before Tmax. For BinTime 1 ns, Tmin 2.5 ns and Tmax 10 ns that is indices 3..10, 8 points.
// Chirp-Z: NxFT points evenly from Tmin to Tmax. XVals are in axis units, so each time is divided
// by XScale.
void TTdr::MakeXAxis(int32_t method) {
    PlanFrequencies();
    Extended x0 = 0;
    if (method == 1) {
        Dt = BinTime;
        auto first = static_cast<int64_t>(TruncClamp(Tmin / Dt, 2147483647));
        while (first * Dt < Tmin && first < INT32_MAX)
            ++first;
        while ((first - 1) * Dt >= Tmin && first > -INT32_MAX)
            --first;
        auto last = static_cast<int64_t>(TruncClamp(Tmax / Dt, 2147483647));
        while ((last + 1) * Dt <= Tmax && last < INT32_MAX)
            ++last;
        while (last * Dt > Tmax && last > -INT32_MAX)
            --last;
        XFirst = static_cast<int32_t>(first);
        // The count is kept within 2..4096 points.
        XCount = static_cast<uint16_t>(std::clamp<int64_t>(last - first + 1, 2, 4096));
        x0 = XFirst * Dt;
    } else {
        x0 = Tmin;
        Dt = (Tmax - Tmin) / (NxFT - 1);
        XFirst = 0;
        XCount = static_cast<uint16_t>(std::clamp(NxFT, 2, 4096));
    }
    XLast = Clamp32(int64_t{XFirst} + XCount - 1);
    for (int32_t i = 0; i < XCount; ++i)
        XVals[i] = (i * Dt + x0) / XScale;
    ValidP = true;
    if (DisplObj) {
        // Copies all of XVals, so the display's XValues must be at least TdrResCount long.
        std::copy(XVals.begin(), XVals.end(), DisplObj->XValues.begin());
        DisplObj->Nx = XCount;
    }
    if (TdrHooks.FindMarkerIndexes)
        TdrHooks.FindMarkerIndexes();
}

// One screen column per X point; without the pixel hook every column is 0.
void TTdr::XAxisToScreen() {
    int32_t* cols = TdrHooks.ScreenColumns ? TdrHooks.ScreenColumns() : nullptr;
    if (!cols)
        return;
    for (int32_t i = 0; i < XCount; ++i)
        cols[i] = TdrHooks.XToPixel ? TdrHooks.XToPixel(XVals[i]) : 0;
}

void TTdr::UpdateXAxis(int32_t method) {
    MakeXAxis(method);
    XAxisToScreen();
}

// Converts the result at each X point by display type: true TDR times 1000, absolute times 1000,
// dB of the magnitude, or, for any other type, VSWR of the magnitude. A non-finite value becomes
// 0, with one message per call.
void TTdr::ResultToDisplay(int32_t* rows) {
    const uint8_t typ = DisplObj ? DisplObj->Typ : uint8_t{DtTrueTdr};
    bool faultShown = false;
    for (int32_t i = 0; i < XCount; ++i) {
        Extended y = 0;
        if (MethodFT == 1) {
            // The FFT result is circular: for Nfft 1024 and XFirst -5, point 0 reads index 1019.
            int64_t a = (int64_t{XFirst} + i) % Nfft;
            if (a < 0)
                a += Nfft;
            y = ResRe[static_cast<std::size_t>(a)];
        } else {
            y = ResRe[i];
        }
        Extended v = 0;
        switch (typ) {
        case DtTrueTdr:
            v = 1000 * y;
            break;
        case DtAbsTdr:
            v = 1000 * std::fabs(y);
            break;
        case DtLogTdr:
            v = VoltRatioToDb(std::fabs(y));
            break;
        default:
            v = ReflToVswr(std::fabs(y));
            break;
        }
        if (!std::isfinite(v)) {
            // One message per conversion: a broken result would otherwise
            // ask the user thousands of times.
            if (!faultShown)
                ShowMessage("i=" + IntToText(i) + "  y=" + FloatToText3(y));
            faultShown = true;
            v = 0;
        }
        if (DisplObj)
            DisplObj->YValues[i] = v;
        if (rows)
            rows[i] = TdrHooks.YToPixel ? TdrHooks.YToPixel(v) : 0;
    }
}

// Gates the impulse response to the portion chosen by markers M1/M2 and puts the gated spectrum
// back in place. The steps are: a rectangular FFT of the spectrum, zeroing samples outside the
// gate, a forward FFT back to bins 0..LastBin with the optional cable loss gain, then a fresh
// transform with the shown method and window. GatingNow makes Transform divide by the whole-window
// sum. Returns false on a refused gate, an error or an infinite gain.
bool TTdr::Gate() {
    const bool m1 = TdrHooks.MarkerOn && TdrHooks.MarkerOn(1);
    const bool m2 = TdrHooks.MarkerOn && TdrHooks.MarkerOn(2);
    if (Bstep || !(m1 || m2)) {
        MessageDlg("Procedure aborted: IMPULSE stimulus  must be selected.\r\n\r\nNote on use of "
                   "markers:\r\nSingle out the desired response portion by M1 and M2 as "
                   "follows:\r\n  M1<M2: Selects portion between M1 and M2\r\n  M1>M2: Selects "
                   "all BUT portion between M1 and M2\r\n  M1 (M2 unselected): Selects all above "
                   "M1\r\n  M2 (M1 unselected): Selects all below M2\r\n\r\nOptional marker other "
                   "than M1 M2, if ACTIVE, sets cable length\r\nfor correction (also accessible in "
                   "Cable Menu)",
                   TMsgDlgType::Information, mbOK);
        return false;
    }
    // Kept between gatings: a gate allocates nothing.
    GateWin.resize(TdrBinCount);
    GateRe.resize(TdrResCount);
    GateIm.resize(TdrResCount);
    std::vector<Extended>& xr = GateRe;
    std::vector<Extended>& xi = GateIm;
    // The X axis belongs to the method shown, not to the rectangular FFT
    // used for the gate.
    if (!ValidP)
        MakeXAxis(MethodFT);
    // T is cleared as well, so Prepare makes sure the twiddles and plan match Nfft before this
    // FFT.
    Invalidate("GWCT");
    Prepare(1, WinRect, xr.data(), xi.data(), GateWin.data());
    Compute(1, 0, xr.data(), xi.data(), GateWin.data(), false);
    if (GetError() != 0)
        return false;

    const int32_t kind = CurrentXKind();
    const Extended range = kind == XkTime ? RangeNs : kind == XkAir ? RangeAir : RangeLine;
    // Folds a marker position into (0, range]. With range 500, -100 gives 400 and 1000 gives 500
    // (a zero remainder counts as the full range).
    auto wrapped = [range](Extended p) {
        if (!(range > 0) || !std::isfinite(p))
            return Extended{0};
        if (p < 0 || p > range) {
            const Extended r = std::fmod(p, range);
            p = r < 0 ? r + range : (r == 0 ? range : r);
        }
        return p;
    };
    const Extended* pos = TdrHooks.MarkerPositions ? TdrHooks.MarkerPositions(kind) : nullptr;
    const int32_t act = TdrHooks.ActiveMarker ? TdrHooks.ActiveMarker() : 0;
    const Extended V = Velocity();
    Extended corL = CableObj ? CableObj->Data.CorL : 0;
    // An active marker 3..9 sets the cable length for correction, converted to line metres and
    // rounded to mm. For example, 10 ns with V 0.66 gives 1.979 m.
    if (pos && act >= 3 && act <= 9) {
        Extended p = wrapped(pos[act - 1]);
        p = kind == XkTime ? p / 1e9L * LightSpeed * V : kind == XkAir ? p * V : p;
        corL = std::round(p * 1000) / 1000;
    }
    auto index = [&](int m, int32_t off) -> int32_t {
        const bool on = m == 1 ? m1 : m2;
        if (!on || !pos)
            return off;
        // Marker position in bins: 50 ns on a time axis is 1e-7 s, which at BinTime 0.977 ns gives
        // about 102.4, so index 102.
        const Extended q =
            std::clamp<Extended>(wrapped(pos[m - 1]) * XScale / BinTime, -4096, 4096);
        // Clamped to the transform: an index past it would gate nothing.
        return std::clamp(static_cast<int32_t>(std::lround(q)), 0, Nfft - 1);
    };
    const int32_t i1 = index(1, 0);
    const int32_t i2 = index(2, Nfft - 1);
    for (int32_t n = 0; n < Nfft; ++n) {
        // For i1 <= i2 the samples i1..i2 are kept. Otherwise everything is kept except those
        // strictly between i2 and i1: with Nfft 1024, i1 = 300 and i2 = 100 keep 0..100 and
        // 300..1023. M1 alone keeps i1 to the end, and M2 alone keeps 0..i2.
        const bool keep = i1 <= i2 ? (n >= i1 && n <= i2) : !(n > i2 && n < i1);
        if (!keep)
            xr[n] = 0;
        xi[n] = 0;
    }
    FftPlanOfNfft().Run(false, xr.data(), xi.data());

    // Gains first: a spectrum is written only when every bin has one.
    const bool cor = CableObj && CableObj->Data.Cor;
    std::vector<Extended> gain(static_cast<std::size_t>(LastBin) + 1, 1);
    if (cor) {
        const Extended kc = CableObj->Data.Kc;
        const Extended kd = CableObj->Data.Kd;
        for (int32_t k = 1; k <= LastBin; ++k) {
            const Extended f = FreToHz(Fstep) * k;
            // Loss over the path there and back (2 corL), growing with the root of f and with f;
            // bin 0 keeps gain 1.
            gain[k] = std::exp((kc * std::sqrt(f) + kd * f) * 2 * corL);
            if (!std::isfinite(gain[k])) {
                MessageDlg("The cable loss correction of " + FloatToText3(corL) +
                               " m gives no finite gain - gating aborted.\r\nReduce the length "
                               "to correct or switch the loss correction off.",
                           TMsgDlgType::Information, mbOK);
                return false;
            }
        }
    }
    // The length is stored only after every gain proved finite.
    if (CableObj)
        CableObj->Data.CorL = corL;
    if (pos && act >= 3 && act <= 9 && TdrHooks.StatusRow)
        TdrHooks.StatusRow(TdrRowCorLength);
    SpecRe[0] = xr[0];
    SpecIm[0] = xi[0];
    for (int32_t k = 1; k <= LastBin; ++k) {
        SpecRe[k] = xr[k] * gain[k];
        SpecIm[k] = xi[k] * gain[k];
    }
    GatingNow = true;
    // Clears the rectangular window made for the gate, so Prepare rebuilds the shown window into
    // WinTab.
    Invalidate("GWCT");
    Prepare(MethodFT, Window, ResRe.data(), ResIm.data(), WinTab.data());
    Compute(MethodFT, DataManip, ResRe.data(), ResIm.data(), WinTab.data(), Bstep);
    GatingNow = false;
    return true;
}

// Takes the spectrum from a file (SaveLoad mode 1) or from the saved copy, marks it valid and
// recomputes everything after it. On failure it returns false with the spectrum state as SaveLoad
// left it; cancelled tells a cancelled dialog from an error.
bool TTdr::Reload(bool fromFile, bool nonInteractive, bool& cancelled) {
    cancelled = false;
    bool ok = true;
    if (fromFile) {
        ok = SaveLoad(1, false, nonInteractive, cancelled);
    } else {
        SpecRe = SaveRe;
        SpecIm = SaveIm;
    }
    if (!ok)
        return false;
    ValidS = true;
    Invalidate("TPCGW");
    UpdateXAxis(MethodFT);
    Prepare(MethodFT, Window, ResRe.data(), ResIm.data(), WinTab.data());
    Compute(MethodFT, DataManip, ResRe.data(), ResIm.data(), WinTab.data(), Bstep);
    return true;
}

// Rebuilds n sweep points at frequencies fr (in Fstep's units) from the spectrum, interpolating
// linearly in magnitude and unwrapped phase. Frequencies below bin 0 take bin 0, and those above
// LastBin take the last bin. Working on copies leaves SpecRe/SpecIm untouched.
void TTdr::SpectrumToSweep(const int32_t* fr, complex* rfl, int32_t n) const {
    const int32_t last = std::clamp(LastBin, 0, TdrBinCount - 1);
    const Extended V = Velocity();
    const bool delay = CableObj && CableObj->Data.Cor && CableObj->Data.CorPhase;
    // With cable and phase correction on, each bin is rotated by exp(j 4 pi f CorL / (V c)), the
    // phase of the path there and back over CorL.
    const Extended kd = delay ? 4 * Pi * CableObj->Data.CorL / (V * LightSpeed) : 0;
    // Magnitude and phase in copies: the spectrum stays for a later use.
    std::vector<Extended> mag(static_cast<std::size_t>(last) + 1), ph(mag.size());
    for (int32_t i = 0; i <= last; ++i) {
        complex z{SpecRe[i], SpecIm[i]};
        if (kd != 0) {
            const Extended a = kd * FreToHz(Fstep) * i;
            complex r{std::cos(a), std::sin(a)};
            ComplexMul(z, r, z);
        }
        mag[i] = ComplexAbs(z);
        ph[i] = std::atan2(z.im, z.re);
    }
    UnwrapPhase(ph, last + 1);
    int32_t b = 0;
    for (int32_t p = 0; p < n && p < MaxPtsCount; ++p) {
        const int64_t F = fr[p];
        Extended m = 0, a = 0;
        // The bin index only moves upward, so only ascending frequencies are interpolated; a
        // frequency below the current bin takes that bin's value.
        if (F < int64_t{b} * Fstep) {
            m = mag[b];
            a = ph[b];
        } else if (F <= int64_t{last} * Fstep) {
            while (int64_t{b} * Fstep < F && b < last)
                ++b;
            // For Fstep 100 and F = 250, b stops at 3, so t = (250 - 200)/100 = 0.5, halfway
            // between bins 2 and 3.
            if (b > 0) {
                const Extended t = (F - int64_t{b - 1} * Fstep) / static_cast<Extended>(Fstep);
                m = mag[b - 1] + (mag[b] - mag[b - 1]) * t;
                a = ph[b - 1] + (ph[b] - ph[b - 1]) * t;
            } else {
                m = mag[0];
                a = ph[0];
            }
            // Steps back one bin so the next, possibly equal, frequency can still interpolate from
            // bin b - 1.
            if (b > 0)
                --b;
        } else {
            m = mag[last];
            a = ph[last];
        }
        rfl[p] = {m * std::cos(a), m * std::sin(a)};
    }
}

// --- Files --------------------------------------------------------------------------

namespace {

// Each record of TdrRecSize bytes starts with one of these tag bytes; text travels in 8-character
// pieces, with up to 255 characters for the comment and 24 for the date.
constexpr int TagId = 0;
constexpr int TagRe = 1;
constexpr int TagIm = 2;
constexpr int TagBits = 3;
constexpr int TagBand = 4;
constexpr int TagComment = 5;
constexpr int TagDate = 6;
constexpr std::size_t PieceLen = 8;
constexpr std::size_t CommentMax = 255;
constexpr std::size_t DateMax = 24;

// One record per 8 characters: the tag, a short string of at most PieceLen characters, then zero
// padding to the record size. A 20-character comment takes 3 records (8, 8, 4 characters), and an
// empty text writes none.
void PutPieces(TRecWriter& w, int tag, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); i += PieceLen) {
        w.U8(static_cast<uint8_t>(tag));
        w.ShortStr(text.substr(i, PieceLen), PieceLen);
        w.Zeros(TdrRecSize - 2 - PieceLen);
    }
}

// A save dialog asks before overwriting and an open dialog requires an existing file; both start
// from the directory and name of path.
TFileDlgParams TdrDialog(const std::string& path, bool save) {
    TFileDlgParams p;
    p.Save = save;
    p.Title = save ? "Save TDR Results" : "Load TDR Results";
    p.DefaultExt = "tdr";
    p.Filter = "TDR file (*.tdr)|*.tdr|Any file (*.*)|*.*";
    std::string ext;
    SplitFileName(path, p.InitialDir, p.FileName, ext);
    p.FileName += ext;
    p.OverwritePrompt = save;
    p.FileMustExist = !save;
    return p;
}

} // namespace

// Record order: identifier, date pieces, comment pieces, band, bit count, then one record per bin,
// all imaginary parts before all real parts. bins is limited to 0..TdrBinCount, and a bin past the
// end of a vector is written as 0.
std::vector<uint8_t> EncodeTdrFile(const TTdrFileData& d, int32_t bins) {
    TRecWriter w;
    w.U8(TagId);
    w.ShortStr(TdrFileId, PieceLen);
    w.Zeros(TdrRecSize - 2 - PieceLen);
    PutPieces(w, TagDate, d.DateText.substr(0, DateMax));
    PutPieces(w, TagComment, d.Comment.substr(0, CommentMax));
    w.U8(TagBand);
    w.I32(d.Fmin);
    w.I32(d.Fmax);
    w.Zeros(TdrRecSize - 9);
    w.U8(TagBits);
    w.I32(d.NumBits);
    w.Zeros(TdrRecSize - 5);
    bins = std::clamp(bins, 0, TdrBinCount);
    for (const auto* v : {&d.Im, &d.Re}) {
        const int tag = v == &d.Im ? TagIm : TagRe;
        for (int32_t i = 0; i < bins; ++i) {
            w.U8(static_cast<uint8_t>(tag));
            w.Ext(static_cast<std::size_t>(i) < v->size() ? (*v)[i] : 0);
        }
    }
    return w.Data();
}

// Decodes records in any order and skips unknown tags. It returns 3 for a size that is not a whole
// number of records or a text length above 8, 2 for a wrong identifier, 1 when no identifier
// record appears, and 0 on success. Bins are appended in file order up to TdrBinCount, with
// non-finite values stored as 0. A repeated band or bit record overwrites the earlier one, and
// text pieces are appended up to their maximum.
int32_t DecodeTdrFile(const uint8_t* data, std::size_t size, TTdrFileData& d) {
    d = TTdrFileData{};
    if (size % TdrRecSize != 0)
        return 3;
    bool identified = false;
    for (std::size_t r = 0; r < size / TdrRecSize; ++r) {
        const uint8_t* rec = data + r * TdrRecSize;
        TRecReader rd(rec + 1, TdrRecSize - 1);
        switch (rec[0]) {
        case TagId:
            if (rec[1] > PieceLen || rd.ShortStr(PieceLen) != TdrFileId)
                return 2;
            identified = true;
            break;
        case TagRe:
        case TagIm: {
            auto& v = rec[0] == TagRe ? d.Re : d.Im;
            const Extended x = rd.Ext();
            // Beyond the arrays there is nowhere to keep a bin.
            if (v.size() < static_cast<std::size_t>(TdrBinCount))
                v.push_back(std::isfinite(x) ? x : 0);
            break;
        }
        case TagBits:
            d.NumBits = rd.I32();
            d.HaveBits = true;
            break;
        case TagBand:
            d.Fmin = rd.I32();
            d.Fmax = rd.I32();
            d.HaveBand = true;
            break;
        case TagComment:
        case TagDate: {
            if (rec[1] > PieceLen)
                return 3;
            const std::string piece = rd.ShortStr(PieceLen);
            std::string& t = rec[0] == TagDate ? d.DateText : d.Comment;
            const std::size_t max = rec[0] == TagDate ? DateMax : CommentMax;
            if (t.size() < max)
                t += piece.substr(0, max - t.size());
            break;
        }
        default:
            break;
        }
    }
    return identified ? 0 : 1;
}

std::string TdrRecoveryPath() { return UserDir + TdrRecoveryFile; }

// Mode 0 saves the spectrum and mode 1 loads one; any other mode returns false. The path comes
// from the autorun hook, a dialog when interactive, or else the recovery file. A loaded file
// replaces the spectrum and its saved copy, and may change NumBits and the band. cancelled is set
// only when a dialog is dismissed.
bool TTdr::SaveLoad(int32_t mode, bool autoRun, bool nonInteractive, bool& cancelled) {
    cancelled = false;
    const bool interactive = !autoRun && !nonInteractive;
    if (mode == 0) {
        std::string path;
        if (autoRun) {
            path = TdrHooks.AutoRunOutput ? TdrHooks.AutoRunOutput() : std::string{};
        } else if (interactive) {
            if (!ExecuteFileDialog(TdrDialog(TdrPath, true), path)) {
                cancelled = true;
                return false;
            }
            TdrPath = path;
        } else {
            path = TdrRecoveryPath();
        }
        std::string comment;
        if (autoRun) {
            const std::string setup = TdrHooks.AutoRunSetup ? TdrHooks.AutoRunSetup() : "";
            comment = "AutoRun: Setup=" + setup + " (" + FileDateText(setup) + ")";
        } else if (interactive) {
            int result = 0;
            InputDialog("Enter comment", "Comment:", Comment, comment, result);
            Comment = comment.substr(0, CommentMax);
            comment = Comment;
        }
        TTdrFileData d;
        // Uses the C locale so month names are not localized; the 20-character stamp fits within
        // DateMax.
        DateText = QLocale::c()
                       .toString(QDateTime::currentDateTime(), "dd-MMM-yyyy hh:mm:ss")
                       .toStdString();
        d.DateText = DateText;
        d.Comment = comment;
        d.Fmin = Fmin;
        d.Fmax = Fmax;
        d.NumBits = NumBits;
        d.Re = SpecRe;
        d.Im = SpecIm;
        // Nfft/2 bins, that is, bins 0..LastBin.
        const bool ok = WriteWholeFile(path, EncodeTdrFile(d, Nfft / 2));
        UseFileInfo = false;
        if (!ok && interactive)
            MessageDlg("File rewrite error: " + path, TMsgDlgType::Error, mbOK);
        return ok;
    }
    if (mode != 1)
        return false;

    std::string path = TdrRecoveryPath();
    if (interactive) {
        if (!ExecuteFileDialog(TdrDialog(TdrPath, false), path)) {
            cancelled = true;
            return false;
        }
    }
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes))
        return false;
    TTdrFileData d;
    const int32_t res = DecodeTdrFile(bytes.data(), bytes.size(), d);
    if (res != 0) {
        if (res == 2 && interactive)
            MessageDlg("Incorrect file - operation aborted", TMsgDlgType::Information, mbOK);
        return false;
    }
    if (interactive)
        TdrPath = path;
    DateText = d.DateText;
    std::fill(SpecRe.begin(), SpecRe.end(), Extended{0});
    std::fill(SpecIm.begin(), SpecIm.end(), Extended{0});
    std::copy(d.Re.begin(), d.Re.end(), SpecRe.begin());
    std::copy(d.Im.begin(), d.Im.end(), SpecIm.begin());
    // The saved copy is what Recover (Reload without a file) restores.
    SaveRe = SpecRe;
    SaveIm = SpecIm;
    if (d.HaveBits)
        NumBits = std::clamp(d.NumBits, NumBitsMin, NumBitsMax);
    if (d.HaveBand) {
        // A file's band is only a wish: keep it within what we can measure.
        Fmin = std::max(d.Fmin, 1);
        Fmax = std::max(d.Fmax, 1);
        if (KufObj) {
            const int32_t lo = KufObj->FreMin;
            const int32_t hi = std::max(KufObj->FreMax, lo);
            // A measurement system reporting no range (hi of 0 or less) leaves the file's band as
            // read.
            if (hi > 0) {
                Fmin = std::clamp(Fmin, lo, hi);
                Fmax = std::clamp(Fmax, lo, hi);
            }
        }
        if (Fmax < Fmin)
            std::swap(Fmin, Fmax);
    }
    if (interactive)
        Comment = d.Comment;
    UseFileInfo = false;
    if (TdrHooks.StatusRow)
        TdrHooks.StatusRow(-1);
    if (interactive) {
        const std::string info =
            d.Comment.empty() ? DateText.str() : d.Comment + "   " + DateText.str();
        // Accepting puts the file's comment and date into the shown type's caption, limited to 80
        // characters.
        if (AskYesNo("Use file info for graph annotation (" + info + ")")) {
            UseFileInfo = true;
            if (DisplObj)
                DisplObj->Types[DisplObj->Typ % DisplTypeCount].Caption = info.substr(0, 80);
        }
    }
    return true;
}
