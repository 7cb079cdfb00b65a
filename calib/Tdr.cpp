#include "calib/Tdr.h"

#include "core/NewStr.h"
#include "ui/InpD.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

TTdr* TdrObj = nullptr;
TTdrHooks TdrHooks;

const char* const TdrWindowText[TdrWindowCount] = {"Rectangular", "Raised cos", "Hamming",
                                                   "Blackman",    "Maximum",    "Custom"};
const char* const TdrWindowSuffix[TdrWindowCount] = {"(Rect)", "(Rcos)", "(Hamm)",
                                                     "(Blac)", "(Max)",  "(Cust)"};
const char* const TdrStimulusText[2] = {"Impulse", "Step"};
const char* const TdrStimulusSuffix[2] = {"(Impul)", "(Step)"};
const char* const TdrMethodText[2] = {"CZT", "FFT"};
const char* const TdrMethodSuffix[2] = {"(CZT)", "(FFT)"};

namespace {

constexpr Extended Pi = std::numbers::pi_v<Extended>;

} // namespace

// --- Windows ------------------------------------------------------------------

TWinCoefs WindowCoefs(int32_t type, const TWinCoefs& custom) {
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

void BitReverse(int32_t N, Extended* re, Extended* im) {
    if (N < 2)
        return;
    int32_t j = 0;
    for (int32_t i = 0; i < N - 1; ++i) {
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        int32_t k = N / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
}

namespace {

// Butterflies k = k0 .. k1-1 of one group starting at g, with table twiddles.
inline void TableButterflies(int32_t g, int32_t h, int32_t k0, int32_t k1, int32_t stride,
                             const Extended* cosTab, const Extended* sinTab, Extended* re,
                             Extended* im) {
    Extended* pr = re + g;
    Extended* pi = im + g;
    Extended* qr = pr + h;
    Extended* qi = pi + h;
    for (int32_t k = k0, t = k0 * stride; k < k1; ++k, t += stride) {
        const Extended wr = cosTab[t];
        const Extended wi = sinTab[t];
        const Extended xr = qr[k];
        const Extended xi = qi[k];
        const Extended br = xr * wr - xi * wi;
        const Extended bi = xr * wi + xi * wr;
        const Extended ar = pr[k];
        const Extended ai = pi[k];
        qr[k] = ar - br;
        qi[k] = ai - bi;
        pr[k] = ar + br;
        pi[k] = ai + bi;
    }
}

// One butterfly at p, p + h with b = (br, bi) already multiplied.
inline void Butterfly(int32_t p, int32_t h, Extended br, Extended bi, Extended* re, Extended* im) {
    const Extended ar = re[p];
    const Extended ai = im[p];
    re[p + h] = ar - br;
    im[p + h] = ai - bi;
    re[p] = ar + br;
    im[p] = ai + bi;
}

} // namespace

void Fft(int32_t log2N, int32_t N, bool inverse, const Extended* cosTab, const Extended* sinTab,
         Extended* re, Extended* im) {
    (void)log2N;
    if (N < 2)
        return;
    if (inverse)
        for (int32_t i = 0; i < N; ++i)
            im[i] = -im[i];
    BitReverse(N, re, im);
    // Full extended precision: a 15-digit constant would cap the whole
    // transform at double accuracy.
    constexpr Extended r2 = std::numbers::sqrt2_v<Extended> / 2;
    for (int32_t h = 1; h < N; h *= 2) {
        const int32_t stride = N / (2 * h);
        const int32_t h4 = h / 4;
        const int32_t h2 = h / 2;
        const int32_t h34 = 3 * h / 4;
        for (int32_t g = 0; g < N; g += 2 * h) {
            // w = 1
            Butterfly(g, h, re[g + h], im[g + h], re, im);
            if (h < 2)
                continue;
            // w = -j: b = (im, -re)
            Butterfly(g + h2, h, im[g + h2 + h], -re[g + h2 + h], re, im);
            if (h < 4)
                continue;
            // w = (1 - j)/sqrt 2 and w = (-1 - j)/sqrt 2
            {
                const Extended xr = re[g + h4 + h];
                const Extended xi = im[g + h4 + h];
                Butterfly(g + h4, h, (xr + xi) * r2, (xi - xr) * r2, re, im);
            }
            {
                const Extended xr = re[g + h34 + h];
                const Extended xi = im[g + h34 + h];
                Butterfly(g + h34, h, (xi - xr) * r2, -(xr + xi) * r2, re, im);
            }
            if (h < 8)
                continue;
            TableButterflies(g, h, 1, h4, stride, cosTab, sinTab, re, im);
            TableButterflies(g, h, h4 + 1, h2, stride, cosTab, sinTab, re, im);
            TableButterflies(g, h, h2 + 1, h34, stride, cosTab, sinTab, re, im);
            TableButterflies(g, h, h34 + 1, h, stride, cosTab, sinTab, re, im);
        }
    }
    if (inverse)
        for (int32_t i = 0; i < N; ++i)
            im[i] = -im[i];
}

int32_t ChirpZ(const Extended* inRe, const Extended* inIm, int32_t M0, int32_t M, Extended theta0,
               Extended dTheta, Extended* outRe, Extended* outIm, int32_t bMin, int32_t bMax) {
    if (M0 < 1 || M < 1)
        return 1;
    int32_t b = std::max(bMin, 0);
    while (b < bMax && (int64_t{1} << b) < int64_t{M} + M0)
        ++b;
    const int64_t L64 = int64_t{1} << b;
    if (L64 < int64_t{M} + M0 || b > 30)
        return 1;
    const auto L = static_cast<int32_t>(L64);
    const Extended h = dTheta / 2;
    const auto n = static_cast<std::size_t>(L);
    auto uRe = std::make_unique<Extended[]>(n);
    auto uIm = std::make_unique<Extended[]>(n);
    auto vRe = std::make_unique<Extended[]>(n);
    auto vIm = std::make_unique<Extended[]>(n);
    auto twC = std::make_unique<Extended[]>(n / 2 + 1);
    auto twS = std::make_unique<Extended[]>(n / 2 + 1);

    // Chirp filter exp(j h i^2) for the lags -(M0-1) .. M-1, circularly.
    for (int32_t i = 0, top = std::max(M, M0); i <= top; ++i) {
        const Extended a = static_cast<Extended>(i) * i * h;
        const Extended c = std::cos(a);
        const Extended s = std::sin(a);
        if (i < M) {
            vRe[i] = c;
            vIm[i] = s;
        }
        if (i > 0 && i <= M0) {
            vRe[L - i] = c;
            vIm[L - i] = s;
        }
    }
    for (int32_t k = 0; k < M0; ++k) {
        const Extended a = -(theta0 * k + h * k * static_cast<Extended>(k));
        const Extended c = std::cos(a);
        const Extended s = std::sin(a);
        uRe[k] = inRe[k] * c - inIm[k] * s;
        uIm[k] = inRe[k] * s + inIm[k] * c;
    }
    MakeTwiddles(L, twC.get(), twS.get());
    Fft(b, L, false, twC.get(), twS.get(), uRe.get(), uIm.get());
    Fft(b, L, false, twC.get(), twS.get(), vRe.get(), vIm.get());
    const Extended invL = Extended{1} / L;
    for (int32_t k = 0; k < L; ++k) {
        const Extended r = (uRe[k] * vRe[k] - uIm[k] * vIm[k]) * invL;
        const Extended i = (uRe[k] * vIm[k] + uIm[k] * vRe[k]) * invL;
        uRe[k] = r;
        uIm[k] = i;
    }
    Fft(b, L, true, twC.get(), twS.get(), uRe.get(), uIm.get());
    for (int32_t m = 0; m < M; ++m) {
        const Extended a = -h * m * static_cast<Extended>(m);
        const Extended c = std::cos(a);
        const Extended s = std::sin(a);
        const Extended r = uRe[m];
        const Extended i = uIm[m];
        outRe[m] = r * c - i * s;
        outIm[m] = r * s + i * c;
    }
    return 0;
}

// --- The object -------------------------------------------------------------------

TTdr::TTdr() {
    Init();
}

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
    for (int32_t k = 0; k < 31; ++k) {
        if ((int64_t{1} << k) <= 2 * TdrBinCount)
            NumBitsMax = k;
        if ((int64_t{1} << k) <= TdrResCount)
            NumBitsCzt = k;
    }
    Fmin = 1000;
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
    NumBits = std::clamp(NumBits, NumBitsMin, NumBitsMax);
    Nfft = 1 << NumBits;
    NxFT = std::clamp(NxFT, 2, 4096);
    Invalidate();
}

void TTdr::ProcessKey(const std::string& key, const std::string& value) {
    auto integer = [&value](int32_t cur, int32_t lo, int32_t hi) {
        return StrToIntRange(value, cur, lo, hi, 0);
    };
    auto byte = [&](uint8_t& field, int32_t hi) {
        field = static_cast<uint8_t>(integer(field, 0, hi));
    };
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
    const Extended span = static_cast<Extended>(last) + 1;
    for (int32_t i = 0; i <= last; ++i) {
        const Extended e = Pi * i / span;
        const Extended w =
            a[0] + a[1] * std::cos(e) + a[2] * std::cos(2 * e) + a[3] * std::cos(3 * e);
        table[i] = w;
        // Bin 0 is left out so that the sum stays right for a window that is
        // not 1 there.
        if (i >= 1)
            WinSumAll += w;
        if (i >= FirstBin)
            WinSumMeas += w;
    }
    if (Bstep) {
        const Extended f = 4 * WindowStepFactor(a);
        WinSumAll *= f;
        WinSumMeas *= f;
        for (int32_t i = 0; i <= last; ++i)
            table[i] = (i % 2 == 1) ? table[i] / (Pi * i) : 0;
    }
    ValidW = true;
}

void TTdr::Transform(int32_t method, int32_t manip, bool step) {
    int32_t count = 0;
    if (method == 0) {
        const Extended period = 2 * HalfPeriod;
        const Extended theta0 = 2 * Pi * Tmin / period;
        const Extended dTheta = 2 * Pi * Dt / period;
        count = std::clamp(NxFT, 2, 4096);
        if (ChirpZ(ResRe.data(), ResIm.data(), Nfft / 2, count, theta0, dTheta, ResRe.data(),
                   ResIm.data(), NumBitsMin, NumBitsCzt) != 0) {
            SetError(73);
            return;
        }
    } else {
        Fft(NumBits, Nfft, false, TwCos.data(), TwSin.data(), ResRe.data(), ResIm.data());
        count = Nfft;
    }
    if (manip == 1)
        for (int32_t n = 0; n < count; ++n)
            ResRe[n] = std::hypot(ResRe[n], ResIm[n]);
    const Extended D = (ValidG || GatingNow) ? WinSumAll : WinSumMeas;
    Extended factor = method == 1 ? 0.5L : 1;
    factor = step ? factor * 2 * MeasPts / D : factor / D;
    for (int32_t n = 0; n < count; ++n)
        ResRe[n] *= factor;
}
