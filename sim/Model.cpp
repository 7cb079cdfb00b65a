/*
 * Computes what the simulated device under test returns at a frequency: a noiseless S11 and
 * |S21|^2 chosen by Typ, plus Gaussian noise added on top by SimReflection and SimTransmission.
 * The Lines type builds its reflection from the cable data, two networks and two line lengths. The
 * Filter type asks FilterObj, mapping the frequency first through GetFproto and then ProtoSparam.
 * Setup keys are read one at a time by ProcessKey and written back by WriteStp under the same
 * names. CreateModelGlobals makes FilterObj before ModelObj, and FreeModelGlobals removes the
 * time-domain hook before deleting either object.
 */
#include "sim/Model.h"

#include "core/Cable1.h"
#include "core/Fyzika.h"
#include "core/NewRut.h"
#include "core/NewStr.h"
#include "sim/Filtre.h"
#include "sim/TdrSim.h"

#include <cmath>

TModel* ModelObj = nullptr;

namespace {

constexpr Extended Pi = 3.141592653589793238462643383279502884L;
constexpr Extended LightSpeed = 299792458.0L;
constexpr Extended Big = 1e12L;

// 1 / (j x)
complex InvJ(Extended x) {
    complex w;
    ComplexInv({0, x}, w);
    return w;
}

// The impedance of (z parallel to the series pair Lp, Cp) in series with
// the series pair Ls, Cs, at angular frequency w.
complex Network(complex z, Extended w, Extended Ls, Extended Cs, Extended Lp, Extended Cp) {
    // Works through admittance: z is inverted, the branch admittance 1/(j(wLp - 1/(wCp))) is
    // added, and the sum is inverted back before the series reactance is added. At w = 2π·1e9 the
    // default C1par of 1e-12 gives a branch of about -159 ohm, while the default series 1e-6 F
    // gives only about -0.00016 ohm.
    complex y, t;
    ComplexInv(z, y);
    ComplexAdd(y, InvJ(w * Lp - 1 / (w * Cp)), t);
    ComplexInv(t, z);
    z.im += w * Ls - 1 / (w * Cs);
    return z;
}

// Reflection g seen through a line: round-trip phase phi, amplitude a.
complex ThroughLine(complex g, Extended phi, Extended a) {
    // a comes from exp(alpha·L) with alpha at or below zero, so the reflection never grows along a
    // line.
    ComplexRotate(g, phi);
    return {g.re * a, g.im * a};
}

} // namespace

Extended GaussNoise(Extended a) {
    // Box-Muller; 1 - u lies in (0, 1], so the logarithm is finite.
    const Extended u1 = 1 - RandomExt();
    const Extended u2 = RandomExt();
    return a / 3 * std::sqrt(-2 * std::log(u1)) * std::cos(2 * Pi * u2);
}

TModel::TModel() {
    Init();
}

void TModel::Init() {
    SetDefaults();
    TAdam::Init();
    Name = "Mdl";
    SetupHdr = "[System simulation setup]";
    ConfigHdr = "[System simulation configuration]";
    FileName = "MDL.CFG";
}

void TModel::SetDefaults() {
    // Only the TModelSetup part is reassigned, so the TAdam fields and Invert keep their values.
    static_cast<TModelSetup&>(*this) = TModelSetup{};
}

void TModel::ProcessKey(const std::string& key, const std::string& value) {
    // The default record supplies each real key's fallback value. A key that is not listed falls
    // through every branch and changes nothing.
    static const TModelSetup d;
    auto real = [&value](Extended& field, Extended deflt, Extended lo, Extended hi) {
        int32_t err = 0;
        field = StrToFloatRange(value, 0, err, deflt, lo, hi);
    };
    // A read 0 would make the Lines formulas divide by zero.
    auto nonzero = [&value](Extended& field, Extended deflt) {
        int32_t err = 0;
        const Extended x = StrToFloatRange(value, 0, err, deflt, 0, Big);
        if (x != 0)
            field = x;
    };
    if (key == "Typ")
        Typ = static_cast<uint8_t>(StrToIntRange(value, 3, 0, 3, 0));
    else if (key == "HowTdr")
        HowTdr = static_cast<uint8_t>(StrToIntRange(value, 0, 0, 2, 0));
    else if (key == "RconstMag")
        real(RconstMag, d.RconstMag, 0, Big);
    else if (key == "RconstArg")
        real(RconstArg, d.RconstArg, -180, 180);
    else if (key == "Freson")
        real(Freson, d.Freson, 1, Big);
    else if (key == "Coupling")
        real(Coupling, d.Coupling, 1e-12L, Big);
    else if (key == "Quality")
        real(Quality, d.Quality, 1e-12L, Big);
    else if (key == "DipS21")
        DipS21 = StrIsTrue(value);
    else if (key == "Length1")
        real(Length1, d.Length1, 0, Big);
    else if (key == "Length2")
        real(Length2, d.Length2, 0, Big);
    else if (key == "Rload")
        nonzero(Rload, d.Rload);
    else if (key == "L1ser")
        real(L1ser, d.L1ser, 0, Big);
    else if (key == "C1ser")
        nonzero(C1ser, d.C1ser);
    else if (key == "L1par")
        real(L1par, d.L1par, 0, Big);
    else if (key == "C1par")
        nonzero(C1par, d.C1par);
    else if (key == "L2ser")
        real(L2ser, d.L2ser, 0, Big);
    else if (key == "C2ser")
        nonzero(C2ser, d.C2ser);
    else if (key == "L2par")
        real(L2par, d.L2par, 0, Big);
    else if (key == "C2par")
        nonzero(C2par, d.C2par);
    else if (key == "Runcert")
        real(Runcert, d.Runcert, 0, Big);
    else if (key == "TrUncert")
        real(TrUncert, d.TrUncert, 0, Big);
}

// The keys use the same names that ProcessKey reads, so a written section reads back. Invert is
// not among them.
void TModel::WriteStp(std::ostream& os) const {
    auto text = [&os](const char* key, const std::string& v) { os << key << '=' << v << "\r\n"; };
    auto real = [&text](const char* key, Extended v) { text(key, FloatToText3(v)); };
    os << SetupHdr << "\r\n";
    text("Typ", IntToText(Typ));
    real("RconstMag", RconstMag);
    real("RconstArg", RconstArg);
    real("Freson", Freson);
    real("Coupling", Coupling);
    real("Quality", Quality);
    text("DipS21", DipS21 ? "T" : "F");
    real("Length1", Length1);
    real("Length2", Length2);
    real("Rload", Rload);
    real("L1ser", L1ser);
    real("C1ser", C1ser);
    real("L1par", L1par);
    real("C1par", C1par);
    real("L2ser", L2ser);
    real("C2ser", C2ser);
    real("L2par", L2par);
    real("C2par", C2par);
    real("Runcert", Runcert);
    real("TrUncert", TrUncert);
    text("HowTdr", IntToText(HowTdr));
    os << "\r\n";
}

complex TModel::LinesReflection(Extended f) const {
    // Without a cable object, the built-in CableDefaults supply the impedance, velocity factor and
    // loss constants.
    const TCableData& cable = CableObj ? CableObj->Data : CableDefaults;
    const Extended z0 = cable.Z;
    const Extended w = TwoPi * f;
    // Example: at f = 1e9 with V = 0.66, beta is about 31.7 rad/m, so the 4 m Length1 turns the
    // reflection by about -254 rad.
    const Extended beta = w / (LightSpeed * cable.V);
    // The factor 2 and the minus sign make this a round-trip loss. The first term grows with
    // sqrt(f) and the second with f.
    const Extended alpha = -2 * (cable.Kc * std::sqrt(f) + cable.Kd * f);

    // The load passes through the end network, then along Length1. The junction network comes
    // next, and Length2 is last, nearest the analyzer.
    complex load{Rload, 0};
    load = Network(load, w, L1ser, C1ser, L1par, C1par);
    complex g;
    ImpedanceToRefl(load, ReprRect, g, z0, ReprRect);
    g = ThroughLine(g, -2 * beta * Length1, std::exp(alpha * Length1));

    complex z;
    ReflToImpedance(g, ReprRect, z, z0, ReprRect);
    z = Network(z, w, L2ser, C2ser, L2par, C2par);
    ImpedanceToRefl(z, ReprRect, g, z0, ReprRect);
    g = ThroughLine(g, -2 * beta * Length2, std::exp(alpha * Length2));

    // Referred to 50 ohm whatever the cable's impedance.
    ReflToImpedance(g, ReprRect, z, z0, ReprRect);
    // The result is converted back to an impedance and then to a reflection against 50 ohm, so a
    // cable that is not 50 ohm shows its own mismatch.
    ImpedanceToRefl(z, ReprRect, g, 50, ReprRect);
    return g;
}

complex TModel::Reflection(Extended f) const {
    f = std::max<Extended>(f, 1);
    switch (Typ) {
    case ModelConst: {
        complex s{RconstMag, RconstArg};
        PolarDegToComplex(s);
        return s;
    }
    case ModelResonator: {
        // At f = Freson, y is 0 and S11 = (1 - 1/k)/(1 + 1/k). With k = 0.5 that gives (1-2)/(1+2)
        // = -1/3, and with k = 1 it gives 0.
        const Extended y = Quality * (f / Freson - Freson / f);
        const Extended k = Coupling;
        complex s;
        ComplexDiv({1 - 1 / k, -y / k}, {1 + 1 / k, y / k}, s);
        return s;
    }
    case ModelFilter: {
        complex s11{0, 0}, s21;
        // Without FilterObj, s11 stays 0, which is a matched load. The transmission case returns 0
        // in the same situation.
        if (FilterObj)
            FilterObj->ProtoSparam(FilterObj->GetFproto(f), s11, s21);
        return s11;
    }
    default:
        return LinesReflection(f);
    }
}

Extended TModel::Transmission(Extended f) const {
    f = std::max<Extended>(f, 1);
    switch (Typ) {
    case ModelConst:
        return RconstMag;
    case ModelResonator: {
        const Extended y = Quality * (f / Freson - Freson / f);
        const Extended k = Coupling;
        Extended t;
        // At resonance with k = 0.5, both formulas give 4/9 ≈ 0.444. The dip reads 1/1.5², and the
        // peak reads 4/(2·0.5+2)².
        if (DipS21) {
            const complex w{1 / (2 * k), y / (2 * k)};
            t = ComplexAbs2(w) / ComplexAbs2({w.re + 0.5L, w.im});
        } else {
            t = 4 / ComplexAbs2({2 * k + 2, 2 * k * y});
        }
        return Invert ? 1 - t : t;
    }
    case ModelFilter: {
        complex s11, s21{0, 0};
        if (FilterObj)
            FilterObj->ProtoSparam(FilterObj->GetFproto(f), s11, s21);
        return ComplexAbs2(s21);
    }
    default:
        // The Lines transmission ignores the line data. It ripples between 0.25 and 0.75 with a
        // period of 250 MHz.
        return (std::sin(TwoPi * f / 2.5e8L) + 2) / 4;
    }
}

void TModel::SimReflection(Extended f, int32_t n, complex& S11, Extended& P) {
    P = GaussNoise(0.01L) + 0.123456L;
    S11 = Reflection(f);
    Runcert = std::fabs(Runcert);
    if (Runcert > 0) {
        // The magnitude has a 3-sigma of Runcert/sqrt(n), and the angle is uniform over -180..180
        // degrees. Example: Runcert = 0.05 with n = 4 gives 0.025.
        complex noise{GaussNoise(Runcert / std::sqrt(static_cast<Extended>(std::max(n, 1)))),
                      (RandomExt() - 0.5L) * 360};
        PolarDegToComplex(noise);
        S11.re += noise.re;
        S11.im += noise.im;
    }
}

Extended TModel::SimTransmission(Extended f, int32_t n) {
    Extended t = Transmission(f);
    TrUncert = std::fabs(TrUncert);
    if (TrUncert > 0) {
        // Noise with a 3-sigma of sqrt(9·TrUncert/n), that is a variance of TrUncert/n, is added
        // to the amplitude sqrt(t). Squaring afterwards keeps the result non-negative. With
        // TrUncert = 0.05 and n = 1, sigma is about 0.224.
        const Extended a = std::sqrt(std::max<Extended>(t, 0)) +
                           GaussNoise(std::sqrt(9 * TrUncert / std::max(n, 1)));
        t = a * a;
    }
    return t;
}

void CreateModelGlobals() {
    // Only missing objects are created, so a repeated call keeps the existing ones.
    if (!FilterObj)
        FilterObj = new TFilter;
    if (!ModelObj)
        ModelObj = new TModel;
    // Returns 0, the vector method, once ModelObj is gone.
    TdrModelMethod = [] { return ModelObj ? static_cast<int32_t>(ModelObj->HowTdr) : 0; };
}

void FreeModelGlobals() {
    // The hook is cleared first so that no time-domain call reaches a deleted model.
    TdrModelMethod = nullptr;
    delete ModelObj;
    ModelObj = nullptr;
    delete FilterObj;
    FilterObj = nullptr;
}
