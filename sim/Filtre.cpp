/*
 * Designs ladder filters from normalised prototypes and analyses them. CalcProto fills the
 * prototype values g[0..n+1] for a maximally flat or Chebyshev response and marks which branches
 * are impedances. CalcFilter then checks the band and scales g into resistors, inductors,
 * capacitors or resonators for low-pass, high-pass or band-pass at Zref; it must follow CalcProto
 * because it reads g and the branch kinds. ShowFilter reports the elements, and MakeGraFile runs
 * both steps, then sweeps a frequency range, mapping each frequency to the prototype and taking
 * S-parameters from a ladder recursion on g. The band-pass mapping reads f0 and rbw, which
 * CalcBandPass sets.
 */
#include "sim/Filtre.h"

#include "core/Fyzika.h"
#include "core/NewStr.h"
#include "ui/InpD.h"

#include <algorithm>
#include <cmath>

const char* const FilTypeTexts[2] = {"Maximally Flat", "Chebyshev"};
const char* const InputBranchTexts[2] = {"Parallel", "Series"};
const char* const BranchTypeTexts[6] = {"Resist", "Conduct",   "Induct",
                                        "Capac",  "Ser reson", "Par reson"};
const char* const ResponseTexts[4] = {"Low-Pass", "Band-Pass", "Band-Stop", "High-Pass"};
const char* const UnitTexts[3] = {"kHz", "MHz", "GHz"};
// Hz per unit, in the order of UnitTexts; Funit indexes both.
const Extended UnitFactors[3] = {1e3L, 1e6L, 1e9L};
const char* const ImmitTexts[2] = {"Admit", "Imped"};
const char* const BandStopMessage =
    "Band-Stop filter type not implemented:\r\nPlease choose another type";

TFilter* FilterObj = nullptr;

namespace {

constexpr Extended Pi = 3.141592653589793238462643383279502884L;
// Stands for an infinite prototype frequency (deep stop band).
constexpr Extended FarStop = 1e99L;

// A fixed-point text with at least minDec and at most maxDec decimals, as a
// "#0.00##" picture gives it (halves away from zero).
std::string FormatDecimals(Extended x, int32_t minDec, int32_t maxDec) {
    // If FloatToTextFixed gives "2.5000" for maxDec 4 and minDec 0, trailing zeros are trimmed to
    // "2.5"; "2.0000" trims to "2." and then loses the point, leaving "2".
    std::string s = FloatToTextFixed(x, maxDec);
    const std::size_t point = s.find('.');
    if (point != std::string::npos) {
        std::size_t keep = s.size();
        while (keep > point + 1 + minDec && s[keep - 1] == '0')
            --keep;
        if (keep == point + 1)
            --keep;
        s.erase(keep);
    }
    // A text that is all zeros after a minus, such as "-0.000", loses the sign and becomes
    // "0.000".
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

std::string PadLeft(const std::string& s, std::size_t width) {
    // Longer text is returned whole, not cut, so a wide value widens its column.
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// Value with the unit of the first step it stays below; the last step
// applies to everything above.
struct TUnitStep {
    Extended below;
    Extended scale;
    const char* unit;
};
template <std::size_t N> std::string FormatWithUnit(Extended x, const TUnitStep (&steps)[N]) {
    // Only the first N-1 steps are tested, so the last step's bound is never read; zero and
    // negative values take the first step, so 0 shows as "0.000 fF".
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (x < steps[i].below)
            return FormatDecimals(x * steps[i].scale, 3, 3) + " " + steps[i].unit;
    return FormatDecimals(x * steps[N - 1].scale, 3, 3) + " " + steps[N - 1].unit;
}

} // namespace

std::string FormatCapacitance(Extended C) {
    // C = 4.7e-9 is not below the fF and pF bounds but is below 1e-6, so it shows 4.7e-9 × 1e9 as
    // "4.700 nF".
    static const TUnitStep steps[] = {{1e-12L, 1e15L, "fF"}, {1e-9L, 1e12L, "pF"},
                                      {1e-6L, 1e9L, "nF"},   {1e-3L, 1e6L, "uF"},
                                      {1, 1e3L, "mF"},       {0, 1, "F"}};
    return FormatWithUnit(C, steps);
}

std::string FormatInductance(Extended L) {
    static const TUnitStep steps[] = {{1e-9L, 1e12L, "pH"},
                                      {1e-6L, 1e9L, "nH"},
                                      {1e-3L, 1e6L, "uH"},
                                      {1, 1e3L, "mH"},
                                      {0, 1, "H"}};
    return FormatWithUnit(L, steps);
}

TFilter::TFilter() {
    // Starts as a Chebyshev order-5 design with 0.2 dB ripple and input 0 (first element shunt),
    // then scales it with whatever the response and band fields hold at this point.
    CalcProto(1, 5, 0, 0.2L);
    CalcFilter();
}

void TFilter::SetRipple(Extended Att) {
    Rppl = Att;
    // The ripple factor is epsilon squared: 0.2 dB gives 10^0.02 - 1 ≈ 0.0471, and 3 dB gives
    // about 0.995.
    RippleFactor = std::pow(10.0L, Att / 10) - 1;
}

void TFilter::InitProto(int32_t Typ, int32_t Rad, int32_t Inp, Extended Att) {
    Ftype = std::clamp(Typ, 0, 1);
    n = std::clamp(Rad, FilRadMin, FilRadMax);
    InputBranch = std::clamp(Inp, 0, 1);
    // A maximally flat prototype always uses 3 dB, so ProtoAtten gives 10·log10(1 + 0.995) ≈ 3 dB
    // at prototype frequency 1; the passed ripple counts only for Chebyshev.
    SetRipple(Ftype == 0 ? 3.0L : Att);
}

void TFilter::GetProto(int32_t& Typ, int32_t& Rad, Extended& Att, TProtot& Prot) const {
    Typ = Ftype;
    Rad = n;
    Att = Rppl;
    Prot = g;
}

void TFilter::CalcProto(int32_t Typ, int32_t Rad, int32_t Inp, Extended Att) {
    InitProto(Typ, Rad, Inp, Att);
    // Clearing keeps values from an earlier, higher order from lingering above g[n+1]; g[0] is the
    // source termination, normalised to 1.
    g.fill(0);
    g[0] = 1;
    if (Ftype == 0) {
        // n = 5 gives g1 = 2·sin(pi/10) ≈ 0.618, g2 ≈ 1.618, g3 = 2, g4 ≈ 1.618, g5 ≈ 0.618 and a
        // load of 1.
        for (int32_t k = 1; k <= n; ++k)
            g[k] = 2 * std::sin((2 * k - 1) * Pi / (2 * n));
        g[n + 1] = 1;
    } else {
        // 17.37 as the published prototype tables round 40 / ln 10: element
        // values, reports and GRA files then read as those tables do.
        const Extended beta = std::log(1 / std::tanh(Rppl / 17.37L));
        const Extended gamma = std::sinh(beta / (2 * n));
        auto a = [this](int32_t k) { return std::sin((2 * k - 1) * Pi / (2 * n)); };
        auto b = [this, gamma](int32_t k) {
            const Extended s = std::sin(k * Pi / n);
            return gamma * gamma + s * s;
        };
        // Each later element is derived from the one before it, so g has to be filled in order
        // from k = 1.
        g[1] = 2 * a(1) / gamma;
        for (int32_t k = 2; k <= n; ++k)
            g[k] = 4 * a(k - 1) * a(k) / (b(k - 1) * g[k - 1]);
        // Odd orders end in a load of 1; even orders need the load coth²(beta/4), which is above 1
        // whenever the ripple is above zero.
        if (n % 2 == 1) {
            g[n + 1] = 1;
        } else {
            const Extended c = 1 / std::tanh(beta / 4);
            g[n + 1] = c * c;
        }
    }
    FillBranchIsImped();
}

void TFilter::FillBranchIsImped() {
    // Branches alternate between impedance and admittance, starting with the source: for n = 3 and
    // InputBranch 0, branches 0..4 are Z, Y, Z, Y, Z, so the first element is shunt.
    bool imped = InputBranch == 0;
    for (int32_t i = 0; i <= n + 1; ++i) {
        Br[i].IsImped = imped;
        imped = !imped;
    }
}

void TFilter::SetBranch(int32_t i, TBranchType typ) {
    Br[i].lpp = g[i];
    Br[i].typ = typ;
}

void TFilter::CalcTerminations() {
    // Only the source (0) and the load (n+1) are set here. Since g[0] is 1 the source is Zref,
    // while the load is Zref·g or Zref/g depending on its kind.
    for (int32_t i : {0, n + 1}) {
        if (Br[i].IsImped) {
            SetBranch(i, btResist);
            Br[i].R = Zref * g[i];
        } else {
            SetBranch(i, btConduct);
            Br[i].R = Zref / g[i];
        }
    }
}

void TFilter::CalcLowPass() {
    // Zref 50 ohm, Fedge 1 MHz and g = 1 give w ≈ 6.283e6 rad/s, L = 50/w ≈ 7.96 uH for an
    // impedance branch and C = 1/(w·50) ≈ 3.18 nF for an admittance branch.
    const Extended w = TwoPi * Fedge;
    CalcTerminations();
    for (int32_t i = 1; i <= n; ++i) {
        if (Br[i].IsImped) {
            SetBranch(i, btInduct);
            Br[i].L = Zref * g[i] / w;
        } else {
            SetBranch(i, btCapac);
            Br[i].C = g[i] / (w * Zref);
        }
    }
}

void TFilter::CalcHighPass() {
    const Extended w = TwoPi * Fedge;
    CalcTerminations();
    for (int32_t i = 1; i <= n; ++i) {
        // Series branches become capacitors and shunt branches inductors, with g moved to the
        // denominator compared with the low-pass values at the same w.
        if (Br[i].IsImped) {
            SetBranch(i, btCapac);
            Br[i].C = 1 / (g[i] * w * Zref);
        } else {
            SetBranch(i, btInduct);
            Br[i].L = Zref / (w * g[i]);
        }
    }
}

void TFilter::CalcBandPass() {
    // The edges sit Bw apart around Fcent, and the centre used is their geometric mean: Fcent 100
    // and Bw 10 give f1 95, f2 105, f0 ≈ 99.87 and rbw ≈ 0.1001.
    f1 = Fcent - Bw / 2;
    f2 = f1 + Bw;
    f0 = std::sqrt(f1 * f2);
    w0 = TwoPi * f0;
    rbw = (f2 - f1) / f0;
    CalcTerminations();
    for (int32_t i = 1; i <= n; ++i) {
        if (Br[i].IsImped) {
            // Impedance branches become series resonators and admittance branches parallel ones;
            // in both pairs L·C = 1/w0², so each is tuned to w0.
            SetBranch(i, btSerReson);
            Br[i].L = Zref * g[i] / (w0 * rbw);
            Br[i].C = rbw / (Zref * w0 * g[i]);
        } else {
            SetBranch(i, btParReson);
            Br[i].L = Zref * rbw / (w0 * g[i]);
            Br[i].C = g[i] / (Zref * w0 * rbw);
        }
    }
}

std::string TFilter::BandFault() const {
    switch (Fresp) {
    case RespLowPass:
    case RespHighPass:
        // The tests are negated comparisons, so a NaN field fails them just as zero does.
        if (!(Fedge > 0))
            return "The band edge must be above 0";
        break;
    case RespBandPass:
        if (!(Bw > 0))
            return "The bandwidth must be above 0";
        if (!(Fcent > Bw / 2))
            return "The centre frequency must be above half the bandwidth";
        break;
    default:
        // Band-stop and any other Fresp value are refused here, so CalcFilter never scales them.
        return BandStopMessage;
    }
    return {};
}

bool TFilter::CalcFilter() {
    const std::string fault = BandFault();
    if (!fault.empty()) {
        ShowMessage(fault);
        return false;
    }
    switch (Fresp) {
    case RespLowPass:
        CalcLowPass();
        break;
    case RespBandPass:
        CalcBandPass();
        break;
    // Only high-pass reaches this case, since BandFault has refused every value other than the
    // three handled.
    default:
        CalcHighPass();
        break;
    }
    return true;
}

Extended TFilter::GetFproto(Extended f) const {
    switch (Fresp) {
    case RespLowPass:
        // Low-pass maps the band edge to 1, and a zero Fedge puts every frequency deep in the stop
        // band.
        return Fedge > 0 ? f / Fedge : FarStop;
    case RespBandPass: {
        if (!(f0 > 0 && rbw > 0 && f != 0))
            return -FarStop;
        // The band edges map to -1 and +1: with the numbers above, f = 105 gives (1.0513 - 0.9512)
        // / 0.1001 ≈ 1.0.
        return (f / f0 - f0 / f) / rbw;
    }
    case RespBandStop: {
        // The stop band's own centre and relative width, as band-pass
        // synthesis would compute them.
        const Extended lo = Fcent - Bw / 2;
        if (!(Bw > 0 && lo > 0))
            return 0;
        const Extended c = std::sqrt(lo * (lo + Bw));
        // At f = 0 and at the centre the mapping has no value; the model
        // takes those points as a through line.
        const Extended d = f != 0 ? f / c - c / f : 0;
        if (d == 0)
            return 0;
        return -(Bw / c) / d;
    }
    default:
        // High-pass maps the edge to -1 and f = 0 deep into the stop band; ProtoAtten takes the
        // magnitude, so the sign changes only the phase.
        return f != 0 ? -Fedge / f : -FarStop;
    }
}

Extended TFilter::ProtoAtten(Extended f) const {
    const Extended x = std::fabs(f);
    Extended t;
    // Maximally flat gives 1 + eps²·x^(2n). Chebyshev uses cos(n·acos x) inside the passband and
    // cosh(n·acosh x) beyond it; both are 1 at x = 1, so at the edge every type gives Rppl.
    if (Ftype == 0) {
        t = std::pow(x, static_cast<Extended>(2 * n));
    } else if (x <= 1) {
        t = std::cos(n * std::acos(x));
        t *= t;
    } else {
        t = std::cosh(n * std::acosh(x));
        t *= t;
    }
    return 10 * std::log10(1 + RippleFactor * t);
}

void TFilter::ProtoAnal(Extended f, complex& Trans, complex& Immit) const {
    // The ladder is solved backwards from the load: x(N+1) = 1 and x(N+2) = 0, then each x(i) =
    // e·x(i+1) + x(i+2), where e is g[i] at the terminations and j·f·g[i] for the reactive
    // branches.
    const int32_t N = n + 1;
    // x[i + 1] holds x(i) for i = -1..N+1.
    std::array<complex, BranchCount + 2> x{};
    x[N + 2] = {0, 0};
    x[N + 1] = {1, 0};
    for (int32_t i = N; i >= 0; --i) {
        const complex xi = x[i + 1];
        complex ex;
        if (i == 0 || i == N)
            ex = {g[i] * xi.re, g[i] * xi.im};
        else
            ex = {-f * g[i] * xi.im, f * g[i] * xi.re}; // j f g x
        ComplexAdd(ex, x[i + 2], x[i]);
    }
    // The transfer is 1/x(0), and the ratio x(1)/x(2) serves as the input immittance, normalised
    // to 1.
    ComplexDiv({1, 0}, x[0], Trans);
    ComplexDiv(x[1], x[2], Immit);
}

void TFilter::ProtoSparam(Extended f, complex& S11, complex& S21) const {
    complex trans, immit;
    ProtoAnal(f, trans, immit);
    ImpedanceToRefl(immit, ReprRect, S11, 1, ReprRect);
    if (InputBranch == 0) {
        // With InputBranch 0 the first element is shunt, so the ratio is an admittance, and its
        // reflection is the negated impedance reflection.
        S11.re = -S11.re;
        S11.im = -S11.im;
    }
    // The transfer is scaled by the load termination: with g[n+1] = 1, k = 2.
    const Extended k = 2 * std::sqrt(g[n + 1]);
    S21 = {trans.re * k, trans.im * k};
}

std::string TFilter::ShowFilter() const {
    std::string s;
    // Every line starts with CR LF, so the report begins on a fresh line below earlier memo text.
    auto line = [&s](const std::string& text) { s += "\r\n" + text; };
    const Extended unit = UnitFactors[Funit];
    const std::string unitText = std::string(" ") + UnitTexts[Funit];
    line(std::string("Prototype: \t") + FilTypeTexts[Ftype]);
    line("Filter Order: \t" + IntToText(n));
    line("Passbnd Ripple: \t" + FormatDecimals(Rppl, 0, 4) + " dB");
    line(std::string("Input Branch: \t") + InputBranchTexts[InputBranch]);
    line(std::string("Response Type: \t") + ResponseTexts[Fresp]);
    if (Fresp == RespLowPass || Fresp == RespHighPass) {
        line("F edge: \t\t" + FormatDecimals(Fedge / unit, 0, 5) + unitText);
    } else {
        line("F center: \t" + FormatDecimals(Fcent / unit, 0, 5) + unitText);
        line("Bandwidth: \t" + FormatDecimals(Bw / unit, 0, 5) + unitText);
    }
    line(std::string(26, '-'));
    // Resonator rows print both L and C, and the two terminations print ohms.
    for (int32_t i = 0; i <= n + 1; ++i) {
        const TOneBranch& b = Br[i];
        std::string t = std::string(ImmitTexts[b.IsImped ? 1 : 0]) + "  g[" + IntToText(i) +
                        "]=" + FormatDecimals(g[i], 4, 4) + "  " + BranchTypeTexts[b.typ] + " \t";
        switch (b.typ) {
        case btResist:
        case btConduct:
            t += FormatDecimals(b.R, 0, 3) + " ohm";
            break;
        case btInduct:
            t += FormatInductance(b.L);
            break;
        case btCapac:
            t += FormatCapacitance(b.C);
            break;
        default:
            t += FormatInductance(b.L) + " \t" + FormatCapacitance(b.C);
            break;
        }
        line(t);
    }
    return s;
}

std::string TFilter::ShowProtoLine() const {
    std::string s = "Prototype: ";
    for (int32_t i = 0; i <= n + 1; ++i)
        s += "g" + IntToText(i) + "=" + FormatDecimals(g[i], 0, 4) + " ";
    return s;
}

bool TFilter::MakeGraFile(int32_t Typ, int32_t Rad, int32_t Inp, Extended Att, Extended Fstart,
                          Extended Fstop, int32_t nf, std::string& ss) {
    CalcProto(Typ, Rad, Inp, Att);
    if (!CalcFilter())
        return false;
    // The range comes from the arguments, as absolute values in either order: Fstart 110e6 and
    // Fstop 90e6 sweep from 90e6 to 110e6.
    Extended lo = std::fabs(Fstart);
    Extended hi = std::fabs(Fstop);
    if (lo > hi)
        std::swap(lo, hi);
    if (lo == hi) {
        // The group delay divides by the step.
        ShowMessage("The analysis range is empty: F start equals F stop");
        return false;
    }
    // At least two points, so the step divides by nf - 1 ≥ 1 and analyse(1) exists.
    nf = std::max(nf, 2);

    std::string out = "#";
    auto line = [&out](const std::string& text) { out += "\r\n" + text; };
    line(std::string("% ") + ResponseTexts[Fresp] + " Filter=" + FilTypeTexts[Ftype] +
         " Order=" + IntToText(n) + " InpBranch=" + InputBranchTexts[InputBranch] +
         " Ripple=" + FormatDecimals(Rppl, 0, 3) + " dB");
    line("! " + ShowProtoLine());
    std::string format = "^ ";
    for (int k = 0; k < 13; ++k)
        format += "7 ";
    format += "\r\n  ";
    for (int k = 0; k < 13; ++k)
        format += "4 ";
    line(format + " ;");
    const std::string titles[9] = {std::string("F (") + UnitTexts[Funit] + ")",
                                   "S11.re",
                                   "S11.im",
                                   "S11 dB",
                                   "S21 dB",
                                   "S21.pha",
                                   "Gdelay ns",
                                   "Teor21 dB",
                                   "Fproto"};
    std::string title = "S/No," + PadLeft(titles[0], 14) + ",";
    for (int k = 1; k < 9; ++k)
        title += PadLeft(titles[k], 15) + ",";
    line(title);
    line(std::string(151, '='));

    struct TPoint {
        Extended f, fp, pha;
        complex s11, s21;
    };
    // 90 to 110 MHz with 201 points gives a step of 0.1 MHz.
    const Extended step = (hi - lo) / (nf - 1);
    auto analyse = [this, lo, step](int32_t i) {
        TPoint p;
        p.f = lo + i * step;
        p.fp = GetFproto(p.f);
        ProtoSparam(p.fp, p.s11, p.s21);
        p.pha = ComplexArgDeg(p.s21);
        return p;
    };
    // Group delay in ns of the interval a -> b.
    auto delay = [](const TPoint& a, const TPoint& b) {
        // The phase difference in radians is wrapped into -pi..pi so that a jump across ±180
        // degrees is not read as a large delay; -d/(2·pi·df) seconds times 1e9 equals
        // -d/(pi·df)·5e8 ns.
        Extended d = (b.pha - a.pha) * Pi / 180;
        if (d > Pi)
            d -= 2 * Pi;
        else if (d < -Pi)
            d += 2 * Pi;
        return -d / (Pi * (b.f - a.f)) * 5e8L;
    };
    auto row = [&](int32_t number, const TPoint& p, Extended gd) {
        const Extended values[9] = {p.f / UnitFactors[Funit],
                                    p.s11.re,
                                    p.s11.im,
                                    VoltRatioToDb(ComplexAbs(p.s11)),
                                    20 * std::log10(ComplexAbs(p.s21)),
                                    p.pha,
                                    gd,
                                    -ProtoAtten(p.fp),
                                    p.fp};
        // The row number is padded to 4 columns and each value, in exponent form, to 15.
        std::string r = "*" + PadLeft(IntToText(number), 4);
        for (Extended v : values)
            r += " " + PadLeft(FloatToTextExp(v, 15, false), 15);
        line(r + " ;");
    };
    // The first point has no interval behind it: it takes the delay of the
    // interval ahead.
    TPoint prev = analyse(0);
    TPoint cur = analyse(1);
    row(1, prev, delay(prev, cur));
    row(2, cur, delay(prev, cur));
    // From the third point on, each row takes the delay of the interval behind it, and analyse
    // runs once per point.
    for (int32_t i = 2; i < nf; ++i) {
        prev = cur;
        cur = analyse(i);
        row(i + 1, cur, delay(prev, cur));
    }
    line("END");
    // ss is written only on success, so a caller keeps its text when the file is refused.
    ss = std::move(out);
    return true;
}
