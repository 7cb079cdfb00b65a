/*
 * Runs the measurement system. It owns the reflectometer, scalar analyzer, spectrum part, data
 * acquisition and up to two generators. It works out the frequency range and step these share,
 * turns the seven stored plans into the point table Fr and a binary plan block, reads and writes
 * its setup section, and unpacks the per-point frames the link delivers. InitModules must run
 * first, since most methods dereference the module pointers it creates. One TKuf at a time serves
 * the link: InstallLinkHooks points the shared MauxHooks and MauxModules at it, and only that
 * owner clears them. A table is made by CommonRange, ValidatePlan and BuildFrequencies in that
 * order; SetFrequencies then carries it into the calibrations and wavelengths.
 */
#include "core/Kuf.h"

#include "calib/RflCal.h"
#include "core/ErrList.h"
#include "core/FilesWin.h"
#include "core/FreLong.h"
#include "core/Fyzika.h"
#include "core/Maux.h"
#include "core/NewRut.h"
#include "core/NewStr.h"
#include "core/RecIO.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "core/gen_m.h"
#include "ui/InpD.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>

TKuf* KufObj = nullptr;
// Optional callbacks into TDR and display code; each is tested before it is called, so an unset
// one just skips that step.
TKufHooks KufHooks;

namespace {

const char* BoolText(bool b) {
    return b ? "TRUE" : "FALSE";
}

constexpr int32_t MaxCount = 2147483647;

// Nearest integer of a real, halves to even, within the 32-bit range.
int32_t Nearest(Extended x) {
    return static_cast<int32_t>(RoundClamp(x, MaxCount));
}

int32_t Clamp64(int64_t low, int64_t x, int64_t high) {
    // The lower limit wins when the limits cross, as everywhere else.
    if (x > high)
        x = high;
    // Example low 5, x 3, high 2: x becomes 2, then 5.
    if (x < low)
        x = low;
    return static_cast<int32_t>(x);
}

bool TdrShown() {
    return KufHooks.TdrDisplayShown && KufHooks.TdrDisplayShown();
}

// The measurement system whose modules and data the server exchanges use.
const TKuf* linkOwner = nullptr;

} // namespace

std::string DevCombName(int comb) {
    static const char* const names[8] = {
        "",       "REFL",          "SCALAR",        "REFL + SCALAR",
        "SPECTR", "REFL + SPECTR", "SCAL + SPECTR", "REFL + SCALAR + SPECTR"};
    // Index 0 and anything outside 1..7 give an empty name.
    return comb >= 1 && comb <= 7 ? names[comb] : "";
}

// --- Plan blocks ------------------------------------------------------------

TPlanBlock MakePlanBlock(const TFreAttr& a, int32_t freMin, int32_t freMax, int32_t maxPts,
                         int32_t freStep) {
    TRecWriter w;
    w.U8(a.Fdistri);
    w.I32(a.Fstart);
    w.I32(a.Fstop);
    w.U16(a.Nsing);
    w.U16(a.Nlin);
    w.U16(a.Nlog);
    w.Bool(a.Bincr);
    w.I32(a.Fincrem);
    w.I32(a.Fsing);
    w.Bool(a.MultiFre);
    w.I32(freMin);
    w.I32(freMax);
    w.I32(maxPts);
    w.I32(freStep);
    // Zero-filled first, so bytes past what the writer produced are 0 and compare equal in
    // FreAttrDiffers.
    TPlanBlock b{};
    std::copy(w.Data().begin(), w.Data().end(), b.begin());
    return b;
}

TFreAttr PlanOfBlock(const TPlanBlock& b) {
    // Reads the attribute fields back in the order MakePlanBlock wrote them; the trailing range,
    // point limit and step are not read.
    TRecReader r(b.data(), b.size());
    TFreAttr a;
    a.Fdistri = r.U8();
    a.Fstart = r.I32();
    a.Fstop = r.I32();
    a.Nsing = r.U16();
    a.Nlin = r.U16();
    a.Nlog = r.U16();
    a.Bincr = r.Bool();
    a.Fincrem = r.I32();
    a.Fsing = r.I32();
    a.MultiFre = r.Bool();
    return a;
}

bool FreAttrDiffers(const TPlanBlock& a, const TPlanBlock& b) {
    const TFreAttr x = PlanOfBlock(a);
    const TFreAttr y = PlanOfBlock(b);
    if (x.Fdistri != y.Fdistri)
        return true;
    bool differs = false;
    // Only the fields the distribution uses are compared, so two linear plans that differ only in
    // Fsing match here. Unknown distributions always count as different.
    switch (x.Fdistri) {
    case FdSingle:
        differs = x.Fsing != y.Fsing || x.Nsing != y.Nsing;
        break;
    case FdLinear:
    case FdChannels:
        differs = x.Fstart != y.Fstart || x.Fstop != y.Fstop || x.Nlin != y.Nlin ||
                  x.Bincr != y.Bincr || x.Fincrem != y.Fincrem;
        break;
    case FdLog:
        differs = x.Fstart != y.Fstart || x.Fstop != y.Fstop || x.Nlog != y.Nlog;
        break;
    default:
        differs = true;
        break;
    }
    if (differs)
        return true;
    return !std::equal(a.begin() + FreAttrSize, a.end(), b.begin() + FreAttrSize);
}

int32_t PointFrameCheckPos(uint8_t flags) {
    // Offset of the checksum byte: the flag byte plus each present field (index 2, frequency 4,
    // four detector words 16, temperature 4, scalar 4, status 1, spectrum 2). Example with index
    // and frequency only: 1 + 2 + 4 = 7, so a checked frame needs 8 bytes.
    int32_t pos = 1;
    if (flags & PfIndex)
        pos += 2;
    if (flags & PfFreq)
        pos += 4;
    if (flags & PfDet)
        pos += 16;
    if (flags & PfTemp)
        pos += 4;
    if (flags & PfScalar)
        pos += 4;
    if (flags & PfStatus)
        pos += 1;
    if (flags & PfSpe)
        pos += 2;
    return pos;
}

// --- Reflectometer ------------------------------------------------------------

TRefl::TRefl() = default;
TRefl::~TRefl() = default;

void TRefl::Init() {
    TMerak::Init();
    Present = true;
    if (Raw.empty())
        Raw.assign(4 * KufMaxPts, 0);
    // A new calibration object replaces the old one, which is why CalOK starts false.
    Cal = std::make_unique<TRflCal>();
    CalOK = false;
    Name = "REFL";
    SimVoltLimit = 9.0;
    DisplayTypes.reset();
    for (int t = 0; t <= 9; ++t)
        DisplayTypes.set(t);
    for (int t = 12; t <= 18; ++t)
        DisplayTypes.set(t);
    InitPlaneExt();
}

void TRefl::SetPlaneExt(Extended mm) {
    PlaneExt.Value = mm;
    PlaneExt.On = mm != 0;
    // Factor / λ, with λ in metres, is 4π(mm/1000)/λ, the two-way phase of mm millimetres of line;
    // CorrectReflection divides by each point's guide wavelength. Example 250 mm: Factor is π.
    PlaneExt.Factor = PlaneExt.On ? mm * std::numbers::pi_v<Extended> / 250 : 0;
}

// --- Scalar analyzer -----------------------------------------------------------

TSkalar::TSkalar() = default;
TSkalar::~TSkalar() = default;

void TSkalar::InitCommon() {
    TMerak::Init();
    if (!Det)
        Det = std::make_unique<TScaDet>();
    else
        Det->Init();
    FileName = "SCA.CFG";
    Name = "SCALAR ANAL";
    Spare = 64;
    if (Raw.empty())
        Raw.assign(KufMaxPts, 0);
    // As many entries as the longest per-point vector of the program.
    if (FreqCorr.empty())
        FreqCorr.assign(MaxTdr2Count, 0);
    Zeroed = false;
    PowMeas = false;
    Cal.Init();
    DisplayTypes.reset();
    for (int t : {0, 1, 2, 10, 11, 12, 13})
        DisplayTypes.set(t);
    OfsetDB = 0;
    PwmOfsetDB = 0;
}

// --- Measurement system: construction -----------------------------------------

TKuf::TKuf() = default;

TKuf::~TKuf() {
    // Clears the shared link hooks only when this object installed them, so their lambdas do not
    // keep this after destruction.
    RemoveLinkHooks();
}

// Gen[0] is the main generator when setup 0 reports one present. Otherwise setup 1 is tried for
// Gen[0], and if it is found there Gen[1] is left an unread default, so NumGen is 1. GenStep comes
// from whichever setup filled Gen[0]; with no generator it is left as it was.
void TKuf::InitGenerators() {
    NumGen = 0;
    Gen[0] = std::make_unique<TGen>();
    ReadGenSetup(0, *Gen[0]);
    bool mainFromAux = false;
    if (Gen[0]->Present) {
        ++NumGen;
        GenStep = Gen[0]->FreStep;
    } else {
        // No main generator: an auxiliary one, when there is one, takes its place.
        Gen[0]->Init();
        ReadGenSetup(1, *Gen[0]);
        if (Gen[0]->Present) {
            ++NumGen;
            GenStep = Gen[0]->FreStep;
            mainFromAux = true;
        }
    }
    Gen[1] = std::make_unique<TGen>();
    if (!mainFromAux) {
        ReadGenSetup(1, *Gen[1]);
        if (Gen[1]->Present)
            ++NumGen;
    }
    MauxModules.Gen[0] = Gen[0].get();
    MauxModules.Gen[1] = Gen[1].get();
    // Wire index of each generator: 1 for Gen[0] when it came from setup 1.
    MauxModules.GenWire[0] = mainFromAux ? 1 : 0;
    MauxModules.GenWire[1] = 1;
}

void TKuf::InstallLinkHooks() {
    linkOwner = this;
    MauxModules.Spe = Spe.get();
    MauxModules.Daq = &Daq;
    // The lambdas capture this; RemoveLinkHooks must clear them before this object goes.
    MauxHooks.Running = [this] { return Running; };
    MauxHooks.SetKufError = [this](int32_t code) { SetError(code); };
    // MeasParams is refreshed from the modules before it is copied, so the block reflects the
    // current state.
    MauxHooks.FillMeasParams = [this](uint8_t* block) {
        SaveModuleState();
        std::copy(MeasParams.begin(), MeasParams.end(), block);
        return true;
    };
    MauxHooks.FrequencyPlan = [this](uint8_t* plan, std::vector<int32_t>& table) {
        std::copy(PlanBlock.begin(), PlanBlock.end(), plan);
        // Only the first N entries of Fr belong to the current table.
        table.assign(Fr.begin(), Fr.begin() + N);
        return true;
    };
    MauxHooks.FreAttrDiffers = [](const uint8_t* a, const uint8_t* b) {
        TPlanBlock x{};
        TPlanBlock y{};
        std::copy(a, a + PlanBlockSize, x.begin());
        std::copy(b, b + PlanBlockSize, y.begin());
        return FreAttrDiffers(x, y);
    };
}

void TKuf::RemoveLinkHooks() {
    if (linkOwner != this)
        return;
    linkOwner = nullptr;
    MauxModules = TMauxModules{};
    MauxHooks.Running = nullptr;
    MauxHooks.SetKufError = nullptr;
    MauxHooks.FillMeasParams = nullptr;
    MauxHooks.FrequencyPlan = nullptr;
    MauxHooks.FreAttrDiffers = nullptr;
}

bool TKuf::ReadSystemConfig() {
    // Err is borrowed to learn whether ReadConfig found the file (1 meaning not found) and is then
    // restored.
    const int32_t before = Err;
    Err = 0;
    ReadConfig("VANTOR.CFG", PlaceUser);
    const bool found = Err != 1;
    Err = before;
    // The server's gate time always starts from its default; a setup sets it.
    TgateUs = 16;
    return found;
}

void TKuf::InitModules() {
    TDev::Init();
    Refl = std::make_unique<TRefl>();
    Skalar = std::make_unique<TSkalar>();
    Spe = std::make_unique<TSpe>();

    InitGenerators();
    InstallLinkHooks();

    FreStep = GenStep;
    N = 401;
    Fr.fill(0);
    {
        const TGen& g = *Gen[0];
        const Extended span = static_cast<Extended>(g.FreMax) - g.FreMin;
        for (int i = 0; i < N; ++i)
            Fr[i] = std::clamp(Nearest(g.FreMin + i * span / 400), g.FreMin,
                               std::max(g.FreMin, g.FreMax));
    }

    Refl->Init();
    // Switching recalibration changes the cutoff in use, so the wavelengths of the current table
    // are recomputed.
    Refl->Cal->OnRecalSwitched = [this](bool on) {
        GuideWavelengths(Fr, Lambda, N, Refl->Cal->Cutoff[on ? 1 : 0]);
        if (KufHooks.TdrRecalSwitched)
            KufHooks.TdrRecalSwitched();
    };
    Skalar->Init();
    Spe->Init();
    Trk.Init();
    Daq.Init();

    // The reflectometer needs data acquisition and the main generator; the scalar analyzer needs
    // data acquisition.
    Refl->Present = Daq.Present && Gen[0]->Present;
    Skalar->Present = Skalar->Present && Daq.Present;

    TypeName = "NoName";
    SetupHdr = "[Measurement system setup]";
    ConfigHdr = "[Measurement system configuration]";

    SweepActive = false;
    Running = false;
    const TGen& g0 = *Gen[0];
    if (g0.Present) {
        // Limits already set are kept; only unset ones take the generator's range.
        if (!Refl->LimitsSet)
            Refl->SetLimits(g0.FreMin, g0.FreMax, g0.MaxPts);
        if (!Skalar->LimitsSet)
            Skalar->SetLimits(g0.FreMin, g0.FreMax, g0.MaxPts);
    }

    MeasCount = 0;
    FrList.fill(0);
    Nlist = 0;
    ListInfo.clear();
    FrBuilt.fill(0);
    NBuilt = 0;

    DevComb = 1;
    // ResetPlans calls CommonRange, which needs the modules, generators and flags set above.
    ResetPlans();

    EquOfsRng = true;
    WhenModul = 2;
}

// --- Keys and setup section ---------------------------------------------------

bool TKuf::ProcessPlanKey(const std::string& key, const std::string& value) {
    static const char* const prefixes[] = {"Fstart", "Fstop", "Fdistri", "Nlin",    "Nlog",
                                           "Nsing",  "Fsing", "Bincr",   "Fincrem", "MultiFre"};
    for (int which = 0; which < 10; ++which) {
        const std::string prefix = prefixes[which];
        // Any key starting with a plan prefix is consumed and returns true, even when its index is
        // not 1..7, so it never reaches the tracking keys.
        if (key.rfind(prefix, 0) != 0)
            continue;
        std::string rest = key;
        int32_t n = 0;
        if (!ParseIndexedKey(rest, prefix, n, 1, 7))
            return true;
        TFreAttr& a = Fattr[n];
        switch (which) {
        case 0:
            a.Fstart = StrToIntRange(value, a.Fstart, 0, MaxCount, 0);
            break;
        case 1:
            a.Fstop = StrToIntRange(value, a.Fstop, 0, MaxCount, 0);
            break;
        case 2:
            a.Fdistri = static_cast<uint8_t>(StrToIntRange(value, FdLinear, 0, 4, 0));
            break;
        case 3:
            a.Nlin = static_cast<uint16_t>(StrToIntRange(value, MaxPts, 2, KufMaxPts, 0));
            break;
        case 4:
            a.Nlog = static_cast<uint16_t>(StrToIntRange(value, MaxPts, 2, KufMaxPts, 0));
            break;
        case 5:
            a.Nsing = static_cast<uint16_t>(StrToIntRange(value, a.Nsing, 1, KufMaxPts, 0));
            break;
        case 6:
            a.Fsing = StrToIntRange(value, a.Fsing, 0, MaxCount, 0);
            break;
        case 7:
            a.Bincr = StrIsTrue(value);
            break;
        case 8:
            a.Fincrem = StrToIntRange(value, a.Fincrem, 1, MaxCount, 0);
            break;
        default:
            a.MultiFre = StrIsTrue(value);
            break;
        }
        return true;
    }
    return false;
}

void TKuf::ProcessKey(const std::string& key, const std::string& value) {
    std::string upper = key;
    // DEVNAME and SERNUM match in any case; every other key is case-sensitive.
    UpperCaseAscii(upper);
    if (upper == "DEVNAME") {
        TypeName = value;
        return;
    }
    if (upper == "SERNUM") {
        SerNo = value;
        return;
    }
    // Of the Rf. and Sk. keys, the four shared ones go to either module and the rest to the scalar
    // analyzer only; other Rf. keys and unknown Sk. keys are ignored.
    if (key.size() > 3 && (key.rfind("Rf.", 0) == 0 || key.rfind("Sk.", 0) == 0)) {
        TMerak* m = key[0] == 'R' ? static_cast<TMerak*>(Refl.get()) : Skalar.get();
        if (!m)
            return;
        const std::string k = key.substr(3);
        if (k == "Active") {
            m->Active = StrIsTrue(value);
            return;
        }
        if (k == "Show") {
            m->Show = StrIsTrue(value);
            return;
        }
        if (k == "AkoMer") {
            m->AkoMer = static_cast<uint8_t>(StrToIntRange(value, 2, 0, 2, 0));
            return;
        }
        if (k == "Avrg") {
            m->Avrg = static_cast<uint16_t>(StrToIntRange(value, 16, 1, 4095, 0));
            return;
        }
        if (m != Skalar.get())
            return;
        int32_t err = 0;
        if (k == "PowMeas")
            Skalar->PowMeas = StrIsTrue(value);
        else if (k == "Fpow")
            Skalar->Det->SetFpow(StrToIntRange(value, 0, 0, MaxCount, 0));
        else if (k == "CalTyp")
            Skalar->Cal.CalTyp = static_cast<uint8_t>(StrToIntRange(value, 0, 0, 1, 0));
        else if (k == "CalIsOn")
            Skalar->Cal.CalIsOn = StrIsTrue(value);
        else if (k == "OfsetDB")
            Skalar->OfsetDB = StrToFloatRange(value, 0, err, 0, -1000, 1000);
        else if (k == "PwmOfsetDB")
            Skalar->PwmOfsetDB = StrToFloatRange(value, 0, err, 0, -1000, 1000);
        return;
    }
    if (Refl && Refl->Cal) {
        TRecal& r = Refl->Cal->Recal;
        // Stored as WasEnabled and WasOn, while WriteSetup writes Enabled and IsOn.
        if (key == "RecalEnabled") {
            r.WasEnabled = StrIsTrue(value);
            return;
        }
        if (key == "RecalOn") {
            r.WasOn = StrIsTrue(value);
            return;
        }
        if (key == "RecalPath") {
            r.Path = value;
            return;
        }
    }
    if (key == "EquOfsRng") {
        EquOfsRng = StrIsTrue(value);
        return;
    }
    if (key == "WhenModul") {
        WhenModul = static_cast<uint8_t>(StrToIntRange(value, 2, 0, 2, 0));
        return;
    }
    if (key == "TgateUs") {
        TgateUs = StrToIntRange(value, 3000, 0, MaxCount, 0);
        return;
    }
    if (ProcessPlanKey(key, value))
        return;
    // Keys that nothing above claimed go to the tracking settings.
    const bool canTrack = Spe && Spe->Present && Gen[0] && Gen[0]->Present;
    const bool haveAux = Gen[1] && Gen[1]->Present;
    TrkProcessKey(Trk, key, value, canTrack, haveAux);
}

void TKuf::WritePlan(std::ostream& os, int n) {
    TFreAttr& a = Fattr[n];
    // The server and older setups know lists only as the table itself.
    if (a.Fdistri == FdList)
        a.Fdistri = FdLinear;
    // The list distribution has been turned into linear in Fattr itself, not only in the file.
    // Keys carry the plan number, as in Fstart3=.
    const std::string s = std::to_string(n);
    auto line = [&](const char* key, const std::string& v) {
        os << key << s << '=' << v << "\r\n";
    };
    line("Fstart", IntToText(a.Fstart));
    line("Fstop", IntToText(a.Fstop));
    line("Fdistri", IntToText(a.Fdistri));
    line("Nlin", IntToText(a.Nlin));
    line("Nlog", IntToText(a.Nlog));
    line("Nsing", IntToText(a.Nsing));
    line("Fsing", IntToText(a.Fsing));
    line("Bincr", BoolText(a.Bincr));
    line("Fincrem", IntToText(a.Fincrem));
    line("MultiFre", BoolText(a.MultiFre));
    os << "\r\n";
}

void TKuf::WriteSetup(std::ostream& os) {
    // The spectrum and acquisition sections come first, then this section, the seven plans, the
    // gate time and the tracking section; ProcessKey reads the same keys back.
    Spe->WriteSetup(os);
    Daq.WriteSetup(os);
    auto line = [&os](const char* key, const std::string& v) { os << key << '=' << v << "\r\n"; };
    os << SetupHdr << "\r\n";
    const TRecal& r = Refl->Cal->Recal;
    line("Rf.Active", BoolText(Refl->Active));
    line("Rf.Show", BoolText(Refl->Show));
    line("Rf.AkoMer", IntToText(Refl->AkoMer));
    line("Rf.Avrg", IntToText(Refl->Avrg));
    line("RecalEnabled", BoolText(r.Enabled));
    line("RecalOn", BoolText(r.IsOn));
    line("RecalPath", r.Path);
    os << "\r\n";
    line("Sk.Active", BoolText(Skalar->Active));
    line("Sk.Show", BoolText(Skalar->Show));
    line("Sk.AkoMer", IntToText(Skalar->AkoMer));
    line("Sk.Avrg", IntToText(Skalar->Avrg));
    line("Sk.PowMeas", BoolText(Skalar->PowMeas));
    line("Sk.Fpow", IntToText(Skalar->Det->GetFpow()));
    line("Sk.CalTyp", IntToText(Skalar->Cal.CalTyp));
    line("Sk.CalIsOn", BoolText(Skalar->Cal.CalIsOn));
    line("Sk.OfsetDB", FloatToText3(Skalar->OfsetDB));
    line("Sk.PwmOfsetDB", FloatToText3(Skalar->PwmOfsetDB));
    os << "\r\n";
    line("EquOfsRng", BoolText(EquOfsRng));
    line("WhenModul", IntToText(WhenModul));
    os << "\r\n";
    for (int n = 1; n <= 7; ++n)
        WritePlan(os, n);
    line("TgateUs", IntToText(TgateUs));
    os << "\r\n";
    TrkWriteSetup(os, Trk);
}

// --- Modes, generators, range ---------------------------------------------------

void TKuf::SaveModuleState() {
    // Packs the module settings in a fixed order into MeasParams, which FillMeasParams hands to
    // the link; only the first 16 bytes of the spectrum record are taken.
    TRecWriter w;
    w.Bool(Refl->Active);
    w.U16(Refl->Avrg);
    w.U16(Refl->AkoMer);
    w.Bool(Skalar->Active);
    w.U16(Skalar->Avrg);
    w.U16(Skalar->AkoMer);
    w.Bool(Skalar->PowMeas);
    w.U16(WhenModul);
    w.I32(TgateUs);
    const auto spe = Spe->SetupRecord();
    w.Bytes(spe.data(), 16);
    Trk.AppendRecord(w);
    std::copy(w.Data().begin(), w.Data().end(), MeasParams.begin());
}

void TKuf::SetMeasMode() {
    if (WhenModul == 0)
        WhenModul = 2;
    Refl->AkoMer = 2;
    Skalar->AkoMer = 2;
}

bool TKuf::IsGenOn(int i) const {
    return i >= 0 && i <= 1 && Gen[i] && Gen[i]->GetPowerOn() != 0;
}

void TKuf::GenUse() {
    // Gen[0] serves the reflectometer, the scalar analyzer outside power-meter mode when a main
    // generator exists, or a spectrum measurement with a tracking type. Gen[1] joins only when
    // Gen[0] is used and the tracking type uses the auxiliary one. A suspended generator is never
    // used.
    const bool needGen = Refl->Active || (Skalar->Active && Gen[0]->Present && !Skalar->PowMeas);
    const int type = Trk.GetType();
    GenUsed[0] = !Gen[0]->IsSuspended() && (needGen || (Spe->Active && type != 0));
    GenUsed[1] = !Gen[1]->IsSuspended() && GenUsed[0] && TrkUsesAux(type);
}

bool TKuf::TrackingLaw(TTrkLaw& law) {
    ReadSpeConfig();
    return TrackingLawOf(Trk, Spe->IfFre, law);
}

int32_t TKuf::CommonRangeTracking(int32_t& lo, int32_t& hi) {
    // Without a tracking type no tracking range can be formed, and 119 is returned.
    if (Trk.GetType() == 0)
        return 119;
    ReadSpeConfig();
    return ::CommonRangeTracking(Trk, *Spe, *Gen[0], *Gen[1], lo, hi);
}

int32_t TKuf::CommonRange() {
    GenUse();
    int32_t result = 0;
    if (Trk.GetType() != 0 && Spe->Active) {
        int32_t lo = 0;
        int32_t hi = 0;
        result = CommonRangeTracking(lo, hi);
        // With tracking, the range changes only when the tracking range was found; the point limit
        // and step below are worked out either way.
        if (result == 0) {
            FreMinDev = lo;
            FreMaxDev = hi;
            FreMin = lo;
            FreMax = hi;
        }
    } else {
        // Without tracking, the range is the intersection of the limits of each used generator,
        // the calibrated active reflectometer and the active analyzers. Example: generator
        // 1000..600000 and scalar 5000..800000 give 5000..600000.
        bool any = false;
        int32_t lo = 0;
        int32_t hi = 0;
        auto take = [&](const TDev& d) {
            if (!d.LimitsSet)
                return;
            if (!any) {
                lo = d.FreMin;
                hi = d.FreMax;
                any = true;
            } else {
                lo = std::max(lo, d.FreMin);
                hi = std::min(hi, d.FreMax);
            }
        };
        for (int i = 0; i < 2; ++i)
            if (Gen[i]->Present && GenUsed[i])
                take(*Gen[i]);
        if (Refl->CalOK && Refl->Active)
            take(*Refl);
        if (Skalar->Active)
            take(*Skalar);
        if (Spe->Active)
            take(*Spe);
        if (any) {
            // An empty intersection reports 93 but is stored all the same; with no limits at all
            // the range stays as it was.
            if (lo > hi)
                SetError(93);
            FreMin = lo;
            FreMax = hi;
        }
        FreMinDev = FreMin;
        FreMaxDev = FreMax;
    }

    int32_t pts = KufMaxPts;
    for (int i = 0; i < 2; ++i)
        if (Gen[i]->Present && GenUsed[i] && Gen[i]->LimitsSet)
            pts = std::min<int32_t>(pts, Gen[i]->MaxPts);
    if (Spe->Active && Spe->LimitsSet)
        pts = std::min<int32_t>(pts, Spe->MaxPts);
    MaxPts = static_cast<uint16_t>(pts);

    int32_t step = GenStep;
    const int32_t speStep = Spe->FreStep;
    if (Spe->Active && speStep > 0) {
        // With the generator in use the step must suit both it and the spectrum part; the limit
        // passed is formed in 64 bits before narrowing.
        if (GenUsed[0])
            step = CommonMultiple(GenStep, speStep,
                                  static_cast<int32_t>(int64_t{MaxCount} - GenStep - speStep));
        else
            step = speStep;
    }
    FreStep = std::max(step, 2);
    return result;
}

bool TKuf::NormaliseActive() {
    TMerak& r = *Refl;
    TMerak& s = *Skalar;
    TSpe& a = *Spe;
    const bool was[3] = {r.Active, s.Active, a.Active};
    // A module that is not present cannot be active, and one that is not active is not shown.
    auto tidy = [](bool present, bool& active, bool& show) {
        if (!present)
            active = false;
        if (!active)
            show = false;
    };
    tidy(r.Present, r.Active, r.Show);
    tidy(s.Present, s.Active, s.Show);
    tidy(a.Present, a.Active, a.Show);
    // With nothing left active, one module is switched on: the calibrated reflectometer first,
    // then the spectrum part, then the scalar analyzer.
    if (!r.Active && !s.Active && !a.Active) {
        if (Refl->CalOK) {
            r.Active = true;
            r.Show = true;
        } else if (a.Present) {
            a.Active = true;
            a.Show = true;
        } else if (s.Present) {
            s.Active = true;
            s.Show = true;
        }
    }
    // True when no active flag changed.
    return was[0] == r.Active && was[1] == s.Active && was[2] == a.Active;
}

bool TKuf::NoDeviceEnabled() const {
    if (!Present)
        return true;
    return !(Refl->CalOK || Spe->Present || Skalar->Present || Daq.Present || Gen[0]->Present);
}

void TKuf::UpdateMode() {
    Refl->Active = Refl->Active && Refl->Present && Refl->CalOK;
    Skalar->Active = Skalar->Active && Skalar->Present;
    Spe->Active = Spe->Active && Spe->Present;
    // DevComb records the active modules as bits; RestoreMode sets the flags back from it.
    DevComb = static_cast<uint8_t>((Refl->Active ? DevRefl : 0) | (Skalar->Active ? DevScalar : 0) |
                                   (Spe->Active ? DevSpectr : 0));
}

void TKuf::RestoreMode() {
    Refl->Active = (DevComb & DevRefl) != 0;
    Skalar->Active = (DevComb & DevScalar) != 0;
    Spe->Active = (DevComb & DevSpectr) != 0;
}

void TKuf::ResetPlans() {
    CommonRange();
    const uint16_t pts = static_cast<uint16_t>(ClampInt(2, 401, MaxPts));
    for (int n = 1; n <= 7; ++n) {
        TFreAttr& a = Fattr[n];
        a.Fdistri = FdLinear;
        a.Fstart = FreMinDev;
        a.Fstop = FreMaxDev;
        a.Nlin = pts;
        a.Nlog = pts;
        a.Nsing = pts;
        // Halves are added so the midpoint cannot overflow: both ends at 2147483647 give
        // 2147483646.
        a.Fsing = FreMinDev / 2 + FreMaxDev / 2;
        a.Bincr = false;
        a.Fincrem = 100000;
        a.MultiFre = false;
    }
}

void TKuf::ListPlansToLinear() {
    for (int n = 1; n <= 7; ++n)
        if (Fattr[n].Fdistri == FdList)
            Fattr[n].Fdistri = FdLinear;
}

bool TKuf::LoadRecal(const std::string& path) {
    TRflCal& cal = *Refl->Cal;
    // An empty path is the interactive load: the dialog starts at the last
    // file, and the description and the text export are offered.
    const bool direct = !path.empty();
    if (direct)
        cal.Recal.Path = path;
    if (!cal.SaveLoadRecal(1, direct)) {
        cal.SetError(80);
        return false;
    }
    cal.Info = cal.Recal.Info;
    cal.FileDate = FileDateTimeOf(cal.Recal.Path);
    // The reflectometer's range becomes that of the loaded calibration.
    if (cal.NCal > 0)
        Refl->SetLimits(cal.CalFreq[0], cal.CalFreq[cal.NCal - 1], Gen[0]->MaxPts);
    TFreAttr& a = Plan();
    // A plan that does not overlap the new range is replaced by it: a plan of 100..200 against
    // 300..400 becomes 300..400.
    if (!(a.Fstart < Refl->FreMax && a.Fstop > Refl->FreMin)) {
        a.Fstart = Refl->FreMin;
        a.Fstop = Refl->FreMax;
    }
    if (cal.Recal.Enabled) {
        // With recalibration enabled, the table is rebuilt at once without sending it, and the TDR
        // band and status hooks run when its display is shown.
        cal.SetZref(1);
        SetFrequencies(false);
        if (TdrShown()) {
            if (KufHooks.TdrClampBand)
                KufHooks.TdrClampBand();
            if (KufHooks.StatusTdrRows)
                KufHooks.StatusTdrRows();
        }
    }
    return true;
}

// --- Frequency table -------------------------------------------------------------

void TKuf::ValidatePlan(int comb, int32_t* list, int32_t& count) {
    if (comb < 1 || comb > 7)
        return;
    TFreAttr& a = Fattr[comb];
    // A channel plan whose ends leave the working range turns linear before anything is clamped.
    auto outside = [&](int32_t f) { return f < FreMin || f > FreMax; };
    if (a.Fdistri == FdChannels && (outside(a.Fstart) || outside(a.Fstop)))
        a.Fdistri = FdLinear;
    if (a.Fstop < a.Fstart)
        std::swap(a.Fstart, a.Fstop);
    a.Fstart = ClampInt(FreMin, a.Fstart, FreMax);
    a.Fstop = ClampInt(FreMin, a.Fstop, FreMax);
    a.Nlin = static_cast<uint16_t>(ClampInt(2, a.Nlin, MaxPts));
    a.Nlog = static_cast<uint16_t>(ClampInt(2, a.Nlog, MaxPts));
    a.Nsing = static_cast<uint16_t>(ClampInt(1, a.Nsing, KufMaxPts));
    a.Fsing = ClampInt(FreMin, a.Fsing, FreMax);
    a.Fincrem = Clamp64(FreStep, a.Fincrem, int64_t{FreMax} - FreMin);

    // A range plan with equal ends becomes a single-frequency plan with the same point count.
    if ((a.Fdistri == FdLinear || a.Fdistri == FdChannels || a.Fdistri == FdLog) &&
        a.Fstart == a.Fstop) {
        a.Nsing = a.Fdistri == FdLog ? a.Nlog : a.Nlin;
        a.Fdistri = FdSingle;
        a.Fsing = a.Fstart;
    }

    if (a.Fdistri != FdList)
        return;
    // For lists, the count is kept within the point limits; an empty list raises 89 and is treated
    // as two points.
    count = ClampInt(0, count, std::min<int32_t>(MaxPts, KufMaxPts));
    if (count == 0) {
        SetError(89);
        count = 2;
    }
    for (int32_t i = 0; i < count; ++i)
        list[i] = ClampInt(FreMin, list[i], FreMax);
    auto makeSingle = [&] {
        a.Fdistri = FdSingle;
        // The list's count and first entry become the single plan.
        a.Nsing = static_cast<uint16_t>(count);
        a.Fsing = list[0];
    };
    int32_t kind = FreDistribution(list, count, FreStep);
    if (kind == 0) {
        makeSingle();
        return;
    }
    if (!a.MultiFre) {
        // Without MultiFre, only entries above the last kept one stay: {10, 20, 20, 15, 30}
        // becomes {10, 20, 30}.
        int32_t kept = 1;
        for (int32_t i = 1; i < count; ++i)
            if (list[i] > list[kept - 1])
                list[kept++] = list[i];
        count = kept;
    }
    // Classified again after thinning. An evenly spaced list within FreStep is stored as a linear
    // plan with the first spacing as increment, and anything else stays a list.
    kind = FreDistribution(list, count, FreStep);
    if (kind == 1) {
        a.Fdistri = FdLinear;
        a.Nlin = static_cast<uint16_t>(count);
        a.Fstart = list[0];
        a.Fstop = list[count - 1];
        a.Bincr = false;
        // Lists may span more than 2^31 counts.
        a.Fincrem = Clamp64(-INT32_MAX, int64_t{list[1]} - list[0], INT32_MAX);
        a.MultiFre = false;
    } else if (kind == 0) {
        makeSingle();
    }
}

void TKuf::BuildFrequencies(int32_t* list, int32_t& count) {
    // With the TDR display shown, the hook's grid replaces the plan: there is no range check and
    // no validation, and FrBuilt is left as it was.
    if (TdrShown()) {
        int32_t cnt = 0;
        int32_t first = 0;
        int32_t step = 0;
        if (KufHooks.TdrGrid)
            KufHooks.TdrGrid(cnt, first, step);
        cnt = ClampInt(0, cnt, KufMaxPts);
        N = static_cast<uint16_t>(cnt);
        for (int32_t i = 0; i < cnt; ++i)
            Fr[i] = Clamp64(0, int64_t{first} + int64_t{i} * step, MaxCount);
        TFreAttr a = PlanOfBlock(PlanBlock);
        a.Fdistri = FdLinear;
        a.Fstart = first;
        a.Fstop = cnt > 0 ? Fr[cnt - 1] : first;
        a.Nlin = N;
        a.Bincr = true;
        a.Fincrem = step;
        PlanBlock = MakePlanBlock(a, FreMin, FreMax, MaxPts, step);
        return;
    }
    if (DevComb < 1 || DevComb > 7)
        return;
    const int32_t r = CommonRange();
    // A failed range check shows its message and leaves the table untouched.
    if (r != 0) {
        MessageDlg(ErrorText(r), TMsgDlgType::Error, mbOK);
        return;
    }
    ValidatePlan(DevComb, list, count);
    TFreAttr& a = Plan();
    a.Fstart = SnapFre(a.Fstart);
    a.Fstop = SnapFre(a.Fstop);
    a.Fsing = SnapFre(a.Fsing);

    int32_t w = 0;
    Extended d = 0;
    Extended la = 0;
    Extended lb = 0;
    switch (a.Fdistri) {
    case FdSingle:
        w = a.Nsing;
        break;
    case FdLinear:
    case FdChannels: {
        const Extended span = static_cast<Extended>(a.Fstop) - a.Fstart;
        // With Bincr the increment sets the count: a span of 1000000 with Fincrem 100000 gives 11
        // points, which MaxPts then limits.
        if (a.Bincr)
            w = ClampInt(2, static_cast<int32_t>(std::min<Extended>(span / a.Fincrem + 1, 32767)),
                         MaxPts);
        else
            w = ClampInt(2, a.Nlin, MaxPts);
        d = span / (w - 1);
        // The increment is recomputed from the spacing actually used.
        a.Fincrem =
            Clamp64(FreStep, Nearest(std::min<Extended>(d, MaxCount)), int64_t{FreMax} - FreMin);
        break;
    }
    case FdLog: {
        w = ClampInt(2, a.Nlog, MaxPts);
        // A logarithmic scale has no 0 Hz: start at the first grid frequency
        // above 0 that the working range allows.
        const int32_t lowest = std::max({FreMin, FreStep, 1});
        if (a.Fstart < lowest)
            a.Fstart = lowest;
        if (a.Fstop < a.Fstart)
            a.Fstop = a.Fstart;
        la = std::log(static_cast<Extended>(a.Fstart));
        lb = std::log(static_cast<Extended>(a.Fstop));
        break;
    }
    default:
        w = count;
        break;
    }
    w = ClampInt(0, w, KufMaxPts);

    for (int32_t i = 0; i < w; ++i) {
        switch (a.Fdistri) {
        case FdSingle:
            Fr[i] = a.Fsing;
            break;
        case FdLinear:
        case FdChannels:
            Fr[i] = SnapFre(Nearest(i * d + a.Fstart));
            break;
        case FdLog:
            // Evenly spaced logarithms: Fstart 1000, Fstop 100000 and w = 3 give 1000, 10000 and
            // 100000 before snapping.
            Fr[i] = SnapFre(Nearest(std::exp(((w - 1 - i) * la + i * lb) / (w - 1))));
            break;
        default:
            Fr[i] = SnapFre(list[i]);
            break;
        }
    }
    // The stored ends become the first and last snapped frequencies, and the count field of the
    // distribution takes N.
    if (a.Fdistri != FdSingle && w > 0) {
        a.Fstart = Fr[0];
        a.Fstop = Fr[w - 1];
    }
    N = static_cast<uint16_t>(w);
    if (a.Fdistri == FdSingle)
        a.Nsing = N;
    else if (a.Fdistri == FdLinear || a.Fdistri == FdChannels)
        a.Nlin = N;
    else if (a.Fdistri == FdLog)
        a.Nlog = N;
    // FrBuilt and NBuilt keep a copy of this table, and PlanBlock records the plan together with
    // the range, point limit and step it was built under.
    FrBuilt = Fr;
    NBuilt = N;
    PlanBlock = MakePlanBlock(a, FreMin, FreMax, MaxPts, FreStep);
}

void TKuf::ScaFreqCorr() {
    // One detector correction in dB for each point of the current table.
    for (int i = 0; i < N; ++i)
        Skalar->FreqCorr[i] = Skalar->Det->FreqCorrDb(Fr[i]);
}

void TKuf::BuildFromUserList() {
    // Built from a copy, so the user's FrList and Nlist survive the clamping and thinning done by
    // ValidatePlan.
    VectMaxL list = FrList;
    int32_t count = Nlist;
    BuildFrequencies(list.data(), count);
}

void TKuf::SetFrequencies(bool send) {
    if (DevComb < 1 || DevComb > 7)
        return;
    BuildFromUserList();
    if (send)
        SendFreDistribution();
    if (N == 0)
        return;
    // Each active module's calibration is interpolated to the new table, and the reflectometer's
    // wavelengths follow it.
    if (Refl->Active) {
        TRflCal& cal = *Refl->Cal;
        cal.InterpolateToSweep(Fr.data(), 0, static_cast<uint16_t>(N - 1));
        GuideWavelengths(Fr, Lambda, N, cal.Cutoff[cal.Recal.IsOn ? 1 : 0]);
    }
    if (Skalar->Active) {
        ScaFreqCorr();
        if (Skalar->Cal.CalIsOn)
            Skalar->Cal.InterpolateBoth(Fr.data(), N);
    }
    if (Spe->Active && Spe->Cal.CalIsOn)
        Spe->Cal.InterpolateBoth(Fr.data(), N);
}

// --- Point frames -----------------------------------------------------------------

void TKuf::DecodePointFrame(const uint8_t* frame, int32_t len, int32_t& p, bool& ok) {
    len = std::min(len, PointFrameMax);
    if (len < 1) {
        ok = false;
        return;
    }
    const uint8_t flags = frame[0];
    const int32_t checkPos = PointFrameCheckPos(flags);
    // A frame shorter than its flags promise is no point at all.
    if (len < checkPos + ((flags & PfCheck) ? 1 : 0)) {
        ok = false;
        return;
    }
    if (flags & PfCheck) {
        // The checksum is the 8-bit sum of every byte before it, flag byte included.
        uint8_t sum = 0;
        for (int32_t i = 0; i < checkPos; ++i)
            sum = static_cast<uint8_t>(sum + frame[i]);
        ok = sum == frame[checkPos];
    } else {
        ok = true;
    }
    if (!ok)
        return;

    TRecReader r(frame + 1, static_cast<size_t>(checkPos - 1));
    // Without an index, p is 65535, outside any table, so only the temperature and the over-power
    // bits take effect.
    p = (flags & PfIndex) ? r.U16() : 65535;
    // An index outside the table addresses no point: its per-point fields
    // are dropped so that no buffer is written out of bounds.
    const bool inside = p >= 0 && p < N;
    if (flags & PfFreq) {
        const int32_t f = r.I32();
        if (inside)
            Fr[p] = f;
    }
    if (flags & PfDet) {
        for (int k = 1; k <= 4; ++k) {
            const int32_t c = r.I32();
            if (inside && Refl)
                Refl->RawAt(k, p) = c;
        }
    }
    if (flags & PfTemp) {
        // The temperature is taken from every frame that carries it, whatever its index.
        Temperature = r.I32() / CountsPerVolt;
        TempValid = true;
    }
    if (flags & PfScalar) {
        const int32_t c = r.I32();
        if (inside && Skalar)
            Skalar->Raw[p] = c;
    }
    if (flags & PfStatus) {
        const uint8_t s = r.U8();
        if (inside)
            Status[p] = s;
        GenOverPower = (s & 0x80) != 0;
        SpeOverPower = (s & 0x40) != 0;
    }
    if (flags & PfSpe) {
        const uint16_t v = r.U16();
        if (inside && Spe)
            Spe->Readings[p] = v;
    }
}

void TKuf::CorrectReflection(complex& G, int32_t i) {
    // Invalid points and indices outside the table are left untouched. The steps run in order:
    // recalibration, plane extension, then renormalisation when the active calibration set asks
    // for it.
    if (IsInvalidPoint(G) || i < 0 || i >= KufMaxPts)
        return;
    TRflCal& cal = *Refl->Cal;
    if (cal.Recal.IsOn)
        cal.ApplyRecal(G, i);
    if (Refl->PlaneExt.On)
        ComplexRotate(G, Refl->GetPlaneExtFactor() / Lambda[static_cast<std::size_t>(i)]);
    if (cal.Renorm[cal.Recal.IsOn ? 1 : 0])
        cal.Renormalise(G);
    // A guide wavelength never computed for this point (0) would turn the
    // rotation into NaN, which no average, display or file could carry.
    if (!std::isfinite(G.re) || !std::isfinite(G.im))
        G = InvalidReflection;
}
