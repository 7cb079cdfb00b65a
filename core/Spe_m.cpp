/*
 * Shared parts of the spectrum-analyzer module for both editions: defaults, the arithmetic that
 * ties RefLevel to Att and Preamp, the setup file section and the 17-byte setup record.
 * SetRefLevel derives the attenuator and preamplifier from RefLevel, while RefLevelFromAtt goes
 * the other way for settings made by hand. SetupRecord packs the fields in the order
 * TakeSetupRecord reads them back. The remaining functions give the display texts for the status
 * rows.
 */
#include "core/Spe_m.h"

#include "core/NewRut.h"
#include "core/NewStr.h"
#include "core/RecIO.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace {
const char* BoolText(bool b) {
    return b ? "TRUE" : "FALSE";
}
} // namespace

TSpe::TSpe() {
    Init();
}

void TSpe::InitCommon() {
    // Init may run again on a module the instrument has already described.
    TDev::Init();
    // The calibration, offsets, limits and identity are reset before the edition's
    // SettingsDefaults, so Active ends as the edition sets it.
    Cal.Init();
    RefOffset = -21;
    OfsetDB = 0;
    Name = "SPECTR ANAL";
    SetupHdr = "[Spectrum analyzer setup]";
    ConfigHdr = "[Spectrum analyzer configuration]";
    TypeName.clear();
    MinDbm = SpeMinDbm;
    MaxDbm = SpeMaxDbm;
    SettingsDefaults();
    DisplayTypes.reset();
    for (int t : {0, 1, 2, 10, 11, 12, 13})
        DisplayTypes.set(t);
    AutoRefLvl = true;
    GainCtrl = 1;
    RefLevel = 20;
    // Runs last so that Att and Preamp agree with RefLevel 20 and RefOffset -21.
    SetRefLevel();
}

void TSpe::SettingsCommon() {
    Att = 31;
    Avrg = 16;
    TcorWanted = true;
    GainCtrl = 1;
    RefLevel = 20;
    LO2calPer = 100;
    Preamp = 0;
    Rbw = 0;
    State = 0;
}

void TSpe::SetRefLevel() {
    // RefLevel is rounded and held to -40..20 first. In manual gain control (GainCtrl 0), Att and
    // Preamp are left as they are.
    const int64_t r = std::clamp<int64_t>(RoundClamp(RefLevel, 32767), -40, 20);
    if (GainCtrl == 0)
        return;
    const int64_t k = RefOffset;
    // Worked with RefOffset -21. RefLevel 20: preamplifier off and 20 > 11, so Att 31. RefLevel 0:
    // preamplifier off, Att = 0 + 21 - 1 = 20. RefLevel -30: -21 >= -30 turns the preamplifier on,
    // Att = -30 + 40 = 10.
    Preamp = k >= r ? 1 : 0;
    int64_t att;
    if (Preamp)
        att = r + 40;
    else
        att = r > k + 32 ? 31 : r - k - 1;
    // The offset comes from the instrument; whatever it reports, the
    // attenuator stays within its 0..31 dB.
    Att = static_cast<uint8_t>(std::clamp<int64_t>(att, 0, 31));
}

void TSpe::RefLevelFromAtt() {
    // Inverse of SetRefLevel with RefOffset -21. Preamplifier off and Att 20 give 0; Att 31 gives
    // 20; preamplifier on and Att 10 give -30. Any other Preamp value leaves RefLevel alone. The
    // result is held to -40..MaxRefLevel.
    int64_t level;
    if (Preamp == 0)
        level = Att > 30 ? 20 : int64_t{Att} + RefOffset + 1;
    else if (Preamp == 1)
        level = int64_t{Att} - 40;
    else
        return;
    RefLevel = static_cast<float>(std::clamp<int64_t>(level, -40, MaxRefLevel()));
}

void TSpe::ProcessKey(const std::string& key, const std::string& value) {
    // A bad value gives the key's fixed default here, not the current value.
    int32_t err = 0;
    if (key == "Active")
        Active = StrIsTrue(value);
    else if (key == "GainCtrl")
        GainCtrl = static_cast<uint8_t>(StrToIntRange(value, 1, 0, 2, 0));
    else if (key == "RefLevel")
        RefLevel = static_cast<float>(StrToFloatRange(value, 0, err, 20, -40, 20));
    else if (key == "Rbw")
        Rbw = static_cast<uint8_t>(StrToIntRange(value, 0, 0, 1, 0));
    else if (key == "Preamp")
        Preamp = static_cast<uint8_t>(StrToIntRange(value, 0, 0, 1, 0));
    else if (key == "Att")
        Att = static_cast<uint8_t>(StrToIntRange(value, 31, 0, 31, 0));
    else if (key == "Avrg")
        Avrg = static_cast<uint16_t>(StrToIntRange(value, 16, 1, 1024, 0));
    else if (key == "LO2calPer")
        LO2calPer = StrToIntRange(value, 10, 100, 100, 0);
    else if (key == "OfsetDB")
        OfsetDB = StrToFloatRange(value, 0, err, 0, -1000, 1000);
    else if (key == "AutoRefLvl")
        AutoRefLvl = StrIsTrue(value);
    else if (key == "Sp.CalTyp")
        Cal.CalTyp = static_cast<uint8_t>(StrToIntRange(value, 0, 0, 1, 0));
    else if (key == "Sp.CalIsOn")
        Cal.CalIsOn = StrIsTrue(value);
    else if (key == "Sp.Show")
        Show = StrIsTrue(value);
}

void TSpe::WriteSetup(std::ostream& os) const {
    // Keys in a fixed order with CRLF line ends, closed by an empty line; booleans are written as
    // TRUE/FALSE for StrIsTrue.
    os << SetupHdr << "\r\n";
    auto line = [&os](const char* key, const std::string& v) { os << key << '=' << v << "\r\n"; };
    line("Active", BoolText(Active));
    line("GainCtrl", IntToText(GainCtrl));
    line("RefLevel", FloatToText3(RefLevel));
    line("Rbw", IntToText(Rbw));
    line("Preamp", IntToText(Preamp));
    line("Att", IntToText(Att));
    line("Avrg", IntToText(Avrg));
    line("LO2calPer", IntToText(LO2calPer));
    line("TcorWanted", BoolText(TcorWanted));
    line("OfsetDB", FloatToText3(OfsetDB));
    line("AutoRefLvl", BoolText(AutoRefLvl));
    line("Sp.CalTyp", IntToText(Cal.CalTyp));
    line("Sp.CalIsOn", BoolText(Cal.CalIsOn));
    line("Sp.Show", BoolText(Show));
    os << "\r\n";
}

std::array<uint8_t, SpeSetupSize> TSpe::SetupRecord() const {
    TRecWriter w;
    w.Bool(Active);
    w.U8(Att);
    w.U16(Avrg);
    w.Bool(TcorWanted);
    w.U8(GainCtrl);
    w.Single(RefLevel);
    w.I32(LO2calPer);
    w.U8(Preamp);
    w.U8(Rbw);
    w.U8(State);
    // Copied into a zero-filled array, so any byte the writer did not fill stays 0.
    std::array<uint8_t, SpeSetupSize> out{};
    std::copy(w.Data().begin(), w.Data().end(), out.begin());
    return out;
}

bool TSpe::TakeSetupRecord(const uint8_t* data, int len) {
    // Needs at least 16 bytes; the final State byte is never read.
    if (len < SpeSetupSize - 1)
        return false;
    TRecReader r(data, static_cast<std::size_t>(len));
    // Every field is read into a local first and all are checked before any is assigned, so a
    // refused record changes nothing. Example: a NaN RefLevel, Avrg 0 or Preamp 2 each refuse the
    // whole record, as does a read past len.
    const uint8_t active = r.U8();
    const uint8_t att = r.U8();
    const uint16_t avrg = r.U16();
    const uint8_t tcor = r.U8();
    const uint8_t gain = r.U8();
    const float level = r.Single();
    const int32_t lo2 = r.I32();
    const uint8_t preamp = r.U8();
    const uint8_t rbw = r.U8();
    if (r.Failed() || att > 31 || avrg < 1 || avrg > 1024 || gain > 2 || !std::isfinite(level) ||
        level < -40 || level > MaxRefLevel() || preamp > 1 || rbw > 1)
        return false;
    Active = active != 0;
    Att = att;
    Avrg = avrg;
    TcorWanted = tcor != 0;
    GainCtrl = gain;
    RefLevel = level;
    LO2calPer = lo2;
    Preamp = preamp;
    Rbw = rbw;
    return true;
}

std::string SpeRbwText(int rbw) {
    return rbw == 1 ? "10 kHz" : "300 kHz";
}

std::string SpeGainCtrlText(int gainCtrl) {
    // Any value other than 0 and 2 reads "Auto"; likewise, any Rbw other than 1 reads "300 kHz".
    switch (gainCtrl) {
    case 0:
        return "Manual";
    case 2:
        return "Adaptive";
    default:
        return "Auto";
    }
}

std::string SpePreampText(int preamp) {
    return preamp ? "ON" : "OFF";
}
std::string SpeAttText(int att) {
    return IntToText(att) + " dB";
}
std::string SpeAutoRefLvlText(bool autoRefLvl) {
    return autoRefLvl ? "auto" : "man";
}
