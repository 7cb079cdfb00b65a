/*
 * Keeps the tracking mode and the parameters each tracking type last used, and turns the current
 * mode into a linear tracking law. From that law it derives the generator range in which the
 * analyzer and the auxiliary generator stay inside their device ranges. TTrkMode holds the type
 * and its parameters, and every SetParams is also written into the shared TrkParTable, so
 * switching types brings back each type's values. TrackingLawOf feeds CommonRangeTracking, which
 * inverts the law for each device and intersects the results. TrkProcessKey and TrkWriteSetup read
 * and write the per-type table as setup lines, and AppendRecord produces the wire record.
 */
#include "core/Track.h"

#include "core/FreLong.h"
#include "core/NewStr.h"
#include "core/RecIO.h"
#include "core/Spe_m.h"
#include "core/gen_m.h"

#include <algorithm>
#include <ostream>

// Shared by every TTrkMode: SetType loads from it and SetParams writes to it, so the last
// parameters of each type survive type changes and are what TrkWriteSetup saves.
std::array<TTrkParams, TrkTypeCount> TrkParTable{};

// One entry per type 0..12, each in field order m, s, f0, f0a.
const std::array<TTrkParams, TrkTypeCount> TrkDefaults = {{
    {0, 0, 0, 0},
    {1, 1, 0, 0},
    {2, 1, 0, 0},
    {1, 2, 0, 0},
    {1, 1, 1000, 0},
    {1, 1, 0, 0},
    {2, 1, 0, 20000},
    {-1, 1, 0, 20000},
    {-1, 1, 0, 45000},
    {1, 1, 0, -45000},
    {-1, 1, 0, 90000000},
    {1, 1, 0, 90000000},
    {3, 1, 0, 0},
}};

void InitTrackDefaults() {
    // Overwrites every remembered entry, so calling it after a setup has been read discards what
    // the setup set.
    TrkParTable = TrkDefaults;
}

namespace {

// Guards the three text tables below, which hold exactly TrkTypeCount entries; any other type
// gives an empty text in the accessors.
bool ValidType(int type) {
    return type >= 0 && type < TrkTypeCount;
}

const char* const ItemTexts[TrkTypeCount] = {"OFF",     "Basic",   "Harmo", "Subh",    "Shift",
                                             "Combin",  "IM3 -",   "IM3 +", "Mix1 IF", "Mix2 IF",
                                             "Mix1 LO", "Mix2 LO", ""};

const char* const StatusTexts[TrkTypeCount] = {
    "No Tracking",
    "Transmission:   f_spe = f_gen",
    "Harmonics:   f_spe = f_gen * M",
    "Subharmonics:   f_spe = f_gen / D",
    "Frequency shift:   f_spe = f_gen + Fo",
    "Combination:   f_spe = f_gen * (M/D) + Fo",
    "IM3, lower product:   f_spe = f_gen - FD,   f_aux = f_gen + FD",
    "IM3, upper product:   f_spe = f_aux + FD,   f_aux = f_gen + FD",
    "Mixer:   f_spe = IF = const,   f_aux = LO = f_gen + IF",
    "Mixer:   f_spe = IF = const,   f_aux = LO = f_gen - IF",
    "Mixer:   f_spe = LO - f_gen,   f_aux = LO = const",
    "Mixer:   f_spe = f_gen - LO,   f_aux = LO = const",
    "Tracking Gen=Harmonic, Spe=Image"};

const char* const Prompts[TrkTypeCount] = {
    "",
    "",
    "Order of harmonics = multiplier",
    "Order of subharmonics = divider",
    "Frequency shift",
    "Frequency shift",
    "Frequency difference of input signals for IM3 measurement",
    "Frequency difference of input signals for IM3 measurement",
    "Intermediate (output) frequency for mixer measurement",
    "Intermediate (output) frequency for mixer measurement",
    "Local oscillator frequency for mixer measurement",
    "Local oscillator frequency for mixer measurement",
    "GEN harmonics used for image tracking = multiplier"};

bool OutsideDevice(Extended f, const TDev& dev) {
    return f < dev.FreMinDev || f > dev.FreMaxDev;
}

// A device range mapped back through one branch of the law, in hertz.
void MapBack(const TDev& dev, Extended offset, Extended ratio, int32_t& lo, int32_t& hi) {
    // Inverts f = ratio * g + offset at each device limit; the offset is in 10 Hz counts, hence
    // the factor 10 before it is subtracted from hertz. For example, ratio 2, offset 0 and device
    // limits of 100 and 200 MHz give 50 and 100 MHz.
    int32_t a = HzToFre((FreToHz(dev.FreMinDev) - offset * 10) / ratio);
    int32_t b = HzToFre((FreToHz(dev.FreMaxDev) - offset * 10) / ratio);
    // A negative ratio, such as type 10's analyzer slope of -1, reverses the mapped limits, so
    // they are put back in order.
    if (a > b)
        std::swap(a, b);
    // Narrows rather than replaces, so each call intersects its device's range with what earlier
    // calls left.
    lo = std::max(lo, a);
    hi = std::min(hi, b);
}

} // namespace

std::string TrkItemText(int type) {
    return ValidType(type) ? ItemTexts[type] : "";
}
std::string TrkStatusText(int type) {
    return ValidType(type) ? StatusTexts[type] : "";
}
std::string TrkPrompt(int type) {
    return ValidType(type) ? Prompts[type] : "";
}

void TTrkMode::Init() {
    typ_ = 0;
    par_ = TrkParTable[0];
}

void TTrkMode::SetType(int type) {
    // Clamps to 0..11, so a request for 12 or more gives type 11; the parameters come from the
    // table, so each type comes back with what it last had.
    typ_ = static_cast<TTrkInt>(std::clamp(type, 0, TrkTypeMaxSelectable));
    par_ = TrkParTable[typ_];
}

void TTrkMode::SetParams(const TTrkParams& params) {
    par_ = params;
    TrkParTable[typ_] = params;
}

bool TTrkMode::Differs(int type, const TTrkParams& params) const {
    return type != typ_ || !(params == par_);
}

std::string TTrkMode::Caption() const {
    switch (typ_) {
    case 1:
        return "  Trk";
    case 2:
        return "  Trk Harm " + IntToText(par_.m);
    case 3:
        return "  Trk Subh " + IntToText(par_.s);
    case 4:
        return "  Trk Shift " + FreToText(par_.f0, true);
    case 5:
        return "  Trk Combi";
    case 6:
        return "  Trk IM3 -" + FreToText(par_.f0a, true);
    case 7:
        return "  Trk IM3 +" + FreToText(par_.f0a, true);
    case 8:
        return "  Trk Mix1 IF=" + FreToText(par_.f0a, true);
    case 9:
        // Type 9 keeps its IF as a negative f0a (the setup reader accepts only 0 or less for it),
        // so the caption negates it to show a positive IF.
        return "  Trk Mix2 IF=" + FreToText(-par_.f0a, true);
    case 10:
        return "  Trk Mix1 LO=" + FreToText(par_.f0a, true);
    case 11:
        return "  Trk Mix2 LO=" + FreToText(par_.f0a, true);
    case 12:
        return "  Trk Image GEN harm=" + IntToText(par_.m);
    default:
        return "";
    }
}

void TTrkMode::AppendRecord(TRecWriter& w) const {
    // Field order and widths make up the 13-byte wire record; changing either changes the wire
    // form.
    w.U8(typ_);
    w.I16(par_.m);
    w.I16(par_.s);
    w.I32(par_.f0);
    w.I32(par_.f0a);
}

bool TrackingLawOf(TTrkMode& trk, int32_t ifFre, TTrkLaw& law) {
    // Reset first so that every return, including type 0, leaves a defined law: ratios 1, offsets
    // 0, nothing constant.
    law = TTrkLaw{};
    const int type = trk.GetType();
    if (type == 0)
        return true;
    TTrkParams p = trk.GetParams();
    // Image tracking shifts by minus twice the analyzer's IF. The product is formed in 64 bits and
    // clamped so a large IF cannot overflow int32, and SetParams stores it as type 12's remembered
    // parameters.
    if (type == 12) {
        p.f0 =
            static_cast<int32_t>(std::clamp<int64_t>(-2 * int64_t{ifFre}, -2147483647, 2147483647));
        trk.SetParams(p);
    }
    Extended m = p.m;
    Extended s = p.s;
    Extended f0 = p.f0;
    Extended k = 0;
    Extended a = 0;
    // The auxiliary-generator types use only f0a, so their divider and shift are neutralised
    // whatever the stored s and f0 hold.
    if (type > 5 && type != 12) {
        s = 1;
        f0 = 0;
    }
    // Each case fixes m, k and a so that c = k*a*s + m below gives the type's law. Type 6 has c =
    // -1*1*1 + 2 = 1, so f_spe = f_gen - f0a and f_aux = f_gen + f0a. Type 8 has c = 1 - 1 = 0,
    // which makes the analyzer frequency the constant f0a.
    switch (type) {
    case 1:
        m = 1;
        s = 1;
        f0 = 0;
        break;
    case 2:
        s = 1;
        f0 = 0;
        break;
    case 3:
        m = 1;
        f0 = 0;
        break;
    case 4:
        m = 1;
        s = 1;
        break;
    case 6:
        m = 2;
        k = -1;
        a = 1;
        break;
    case 7:
        m = -1;
        k = 2;
        a = 1;
        break;
    case 8:
        m = -1;
        k = 1;
        a = 1;
        break;
    case 9:
        m = 1;
        k = -1;
        a = 1;
        break;
    case 10:
        m = -1;
        k = 1;
        break;
    case 11:
        m = 1;
        k = -1;
        break;
    // The multiplier moves into GenRatio, so the main generator's own frequency is f_gen / m while
    // the analyzer follows f_gen shifted by f0; an m of 0 would divide by zero, hence the false
    // return.
    case 12:
        if (m == 0)
            return false;
        law.GenRatio = 1 / m;
        m = 1;
        s = 1;
        break;
    default:
        break;
    }
    // A divider of 0 can come only from an old setup or a hand-edited file.
    if (s == 0) {
        law = TTrkLaw{};
        return false;
    }
    // c is the analyzer's slope times s. When c is 0 the analyzer stops following the generator:
    // SpeRatio is 0, and SpeConst makes CommonRangeTracking test SpeOffset as a fixed frequency
    // instead of mapping back through a zero ratio. Likewise a = 0 (types 1..5, 10, 11, 12) makes
    // the auxiliary frequency the constant f0a.
    const Extended c = k * a * s + m;
    law.SpeRatio = c / s;
    law.SpeConst = (c == 0);
    law.SpeOffset = k * p.f0a + f0;
    law.AuxRatio = a;
    law.AuxConst = (a == 0);
    law.AuxOffset = p.f0a;
    return true;
}

int32_t CommonRangeTracking(TTrkMode& trk, const TSpe& spe, const TGen& gen0, const TGen& gen1,
                            int32_t& lo, int32_t& hi) {
    const int type = trk.GetType();
    // Tracking off has no range; lo and hi are left untouched.
    if (type == 0)
        return 119;
    TTrkLaw law;
    if (!TrackingLawOf(trk, spe.IfFre, law))
        return 122;
    const bool aux = TrkUsesAux(type);
    // A constant frequency cannot be mapped back, so it is only tested against its device's
    // limits.
    if (law.SpeConst && OutsideDevice(law.SpeOffset, spe))
        return 120;
    if (aux && law.AuxConst && OutsideDevice(law.AuxOffset, gen1))
        return 121;
    // Starts from the main generator's own range, inverted through GenRatio and GenOffset, then
    // narrows it by the analyzer and, for types 6..11, by the auxiliary generator.
    lo = HzToFre((FreToHz(gen0.FreMinDev) - law.GenOffset * 10) / law.GenRatio);
    hi = HzToFre((FreToHz(gen0.FreMaxDev) - law.GenOffset * 10) / law.GenRatio);
    if (!law.SpeConst)
        MapBack(spe, law.SpeOffset, law.SpeRatio, lo, hi);
    if (aux && !law.AuxConst)
        MapBack(gen1, law.AuxOffset, law.AuxRatio, lo, hi);
    return hi < lo ? 122 : 0;
}

bool TrkProcessKey(TTrkMode& trk, const std::string& key, const std::string& value, bool canTrack,
                   bool haveAux) {
    if (key == "TrkType") {
        int32_t t = StrToIntRange(value, trk.GetType(), 0, TrkTypeMaxSelectable, 0);
        // A type the present hardware cannot run is read as off rather than refused.
        if (!canTrack || (TrkUsesAux(t) && !haveAux))
            t = 0;
        trk.SetType(t);
        return true;
    }
    enum { M, S, F0, F0a } which;
    std::string rest = key;
    std::string prefix;
    // rfind at position 0 only tests whether the key starts with the prefix.
    if (key.rfind("TrkM_", 0) == 0) {
        which = M;
        prefix = "TrkM_";
    } else if (key.rfind("TrkS_", 0) == 0) {
        which = S;
        prefix = "TrkS_";
    } else if (key.rfind("TrkF0a_", 0) == 0) {
        which = F0a;
        prefix = "TrkF0a_";
    } else if (key.rfind("TrkF0_", 0) == 0) {
        which = F0;
        prefix = "TrkF0_";
    } else {
        return false;
    }
    int32_t n = 0;
    // A malformed index, or one outside 0..11, still returns true: the key belongs to tracking and
    // is rejected.
    if (!ParseIndexedKey(rest, prefix, n, 0, TrkTypeMaxSelectable))
        return true;
    // Parameters are edited through the mode itself. Switching to type n makes GetParams and
    // SetParams address n's table entry, and switching back restores the previous type with its
    // own remembered parameters.
    const TTrkInt previous = trk.GetType();
    trk.SetType(n);
    TTrkParams p = trk.GetParams();
    switch (which) {
    case M:
    case S: {
        int16_t& field = which == M ? p.m : p.s;
        // Limited to -255..255 so the value fits int16 before the cast.
        const int32_t v = StrToIntRange(value, field, -255, 255, 0);
        // A multiplier or divider of 0 would leave the law undefined.
        if (v != 0)
            field = static_cast<int16_t>(v);
        break;
    }
    case F0:
        // The shift may be negative (the window offers minus to plus the top
        // frequency, image tracking stores minus twice the IF), so a saved
        // negative shift must read back.
        p.f0 = StrToIntRange(value, p.f0, -2147483647, 2147483647, 0);
        break;
    case F0a:
        // Type 9 stores its IF negated, so only values of 0 or less are read for it; every other
        // type reads 0 or more.
        p.f0a = n == 9 ? StrToIntRange(value, p.f0a, -2147483647, 0, 0)
                       : StrToIntRange(value, p.f0a, 0, 2147483647, 0);
        break;
    }
    trk.SetParams(p);
    trk.SetType(previous);
    return true;
}

void TrkWriteSetup(std::ostream& os, const TTrkMode& trk) {
    // Writes every type's remembered group from TrkParTable, not only the current type's, with
    // CRLF line ends.
    os << "TrkType=" << IntToText(trk.GetType()) << "\r\n\r\n";
    for (int n = 0; n < TrkTypeCount; ++n) {
        const TTrkParams& p = TrkParTable[n];
        os << "TrkM_" << n << '=' << IntToText(p.m) << "\r\n";
        os << "TrkS_" << n << '=' << IntToText(p.s) << "\r\n";
        os << "TrkF0_" << n << '=' << IntToText(p.f0) << "\r\n";
        os << "TrkF0a_" << n << '=' << IntToText(p.f0a) << "\r\n\r\n";
    }
}
