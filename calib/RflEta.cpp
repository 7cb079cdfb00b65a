/*
 * Reflectometer standards kits: a connector, a reference impedance, an offset, an open-end
 * capacitance polynomial and an indexed table of standards, with slot 0 as the load. BuiltInKit
 * fills one of two fixed tables, LoadFile reads one bracketed section of key=value lines through
 * ProcessKey, and WriteKeys emits the same keys for kit files and setup files. ConnToCutoff has to
 * run after Conn or Zref changes, because it derives Cutoff and IsCoax and forces Zref for a
 * non-coax connector. StandardPhase turns a standard's type letter, value and the kit offset into
 * its expected reflection phase at a frequency.
 */
#include "calib/RflEta.h"

#include "core/Complx.h"
#include "core/FilesWin.h"
#include "core/Fyzika.h"
#include "core/NewRut.h"
#include "core/NewStr.h"
#include "core/SaveFile.h"
#include "core/WinDirs.h"
#include "ui/InpD.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace {

constexpr Extended Pi = 3.14159265358979323846264338327950288L;

// A text that converts entirely to a number (blanks in front allowed, as in
// the classic conversion); "." is the decimal point.
bool WholeTextToNumber(const std::string& text, Extended& v) {
    // Only leading spaces are skipped, so an empty or all-blank text is never a number; TextToReal
    // decides the rest.
    const std::size_t b = text.find_first_not_of(' ');
    return b != std::string::npos && TextToReal(text.substr(b), v);
}

// One slot of a built-in kit; index selects the Std slot that the other fields go to.
struct TBuiltInRow {
    int32_t index;
    const char* typ;
    const char* descr;
    const char* dime;
    Extended value;
    Extended hiFre;
    const char* attr;
};

// Slot 0 is the load and slots 1..12 are all filled, so Count becomes 12 and HasGap stays false;
// every index has to fit in Std.
constexpr TBuiltInRow MasterRows[] = {
    {0, "FIXED LOAD", "Matched load 50 ohm", "", 0, -1, "46"},
    {1, "SHORT", "Flush short", "mm", 0, -1, "6"},
    {2, "SHORT", "Offset short 20.95 mm", "mm", 20.95L, -1, "6"},
    {3, "INDUCTOR", "Inductor 26.3 nH", "nH", 26.3L, -1, "6"},
    {4, "INDUCTOR", "Inductor 235.6 nH", "nH", 235.6L, 3e8L, "6"},
    {5, "INDUCTOR", "Inductor 2110.3 nH", "nH", 2110.3L, 3e7L, "6"},
    {6, "OPEN", "Open, offset 0.6 mm", "mm", 0.6L, -1, "6"},
    {7, "OPEN", "Offset open 19.25 mm", "mm", 19.25L, -1, "6"},
    {8, "CAPACITOR", "Capacitor 11.6 pF", "pF", 11.6L, 1.5e9L, "6"},
    {9, "CAPACITOR", "Capacitor 100 pF", "pF", 100, 3e8L, "6"},
    {10, "CAPACITOR", "Capacitor 880 pF", "pF", 880, 3e7L, "6"},
    {11, "SHORT", "Flush short", "mm", 0, -1, "46"},
    {12, "OPEN", "Open, offset 0.6 mm", "mm", 0.6L, -1, "46"},
};

// The load plus a short and an open, which gives Count 2.
constexpr TBuiltInRow RecalRows[] = {
    {0, "FIXED LOAD", "Matched load 50 ohm", "", 0, -1, "46"},
    {1, "SHORT", "Flush short", "mm", 0, -1, "46"},
    {2, "OPEN", "Open, offset 0.6 mm", "mm", 0.6L, -1, "46"},
};

const char* HeaderOf(bool Master) {
    return Master ? EtaMasterHeader : EtaRecalHeader;
}

// Strips every trailing byte up to and including blank (spaces, "\r", tabs), so a header line read
// with a trailing "\r" still matches.
std::string TrimRight(std::string s) {
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.pop_back();
    return s;
}

// The shared file dialog for a kit file, starting at the kit's own file.
TFileDlgParams KitFileDialog(bool Master, const char* title, const std::string& fileName) {
    // Save, OverwritePrompt and FileMustExist are left to the caller, which sets them for its
    // direction.
    TFileDlgParams p;
    p.Title = title;
    p.DefaultExt = Master ? "met" : "eta";
    p.Filter = Master ? "Master standards file (*.met)|*.met|Any file (*.*)|*.*"
                      : "Standards file (*.eta)|*.eta|Any file (*.*)|*.*";
    std::string ext;
    SplitFileName(fileName, p.InitialDir, p.FileName, ext);
    p.FileName += ext;
    return p;
}

} // namespace

// A new kit starts as the built-in table of its kind; the file name defaults to the user's "Etal"
// folder.
TRflEta::TRflEta(bool Master) {
    Name = "Etal";
    SetupHdr = HeaderOf(Master);
    ConfigHdr = HeaderOf(Master);
    FileName = UserDir + "Etal/" + (Master ? "Rfl.met" : "Rfl.eta");
    Info.clear();
    BuiltInKit(Master);
}

void TRflEta::BuiltInKit(bool Master) {
    Info = Master ? "Master kit 0.1 MHz - 2.5 GHz, N male, open offset 0.6 mm"
                  : "Recalibration kit 0.1 MHz - 2.5 GHz, N male, open offset 0.6 mm";
    Conn = "NM";
    Zref = 50;
    Ofst = 0;
    Copen = {0, 0, 0, 0};
    HasLoad = true;
    // Every slot and counter is reset before filling, so nothing from an earlier kit survives.
    for (auto& s : Std)
        s = TEtaStd{};
    typSeen_ = 0;
    Count = 0;
    auto fill = [this](const TBuiltInRow& r) {
        TEtaStd& s = Std[static_cast<std::size_t>(r.index)];
        s.Typ = r.typ;
        s.Descr = r.descr;
        s.Dime = r.dime;
        s.Value = r.value;
        s.HiFre = r.hiFre;
        s.Attr = r.attr;
        // The load is tracked by HasLoad, not by typSeen_ or Count, which count only the standards
        // besides it.
        if (r.index > 0) {
            typSeen_ |= 1u << r.index;
            Count = static_cast<uint8_t>(std::max<int32_t>(Count, r.index));
        }
    };
    if (Master)
        for (const auto& r : MasterRows)
            fill(r);
    else
        for (const auto& r : RecalRows)
            fill(r);
    // "NM" is not a number, so the kit becomes coaxial with Cutoff 0 and keeps Zref 50.
    ConnToCutoff();
}

// Copies the kit contents but not Name, the headers or FileName, so the target keeps its own file
// identity.
void TRflEta::CopyFrom(const TRflEta& Other) {
    Info = Other.Info;
    Conn = Other.Conn;
    Zref = Other.Zref;
    Ofst = Other.Ofst;
    Cutoff = Other.Cutoff;
    Count = Other.Count;
    Std = Other.Std;
    Copen = Other.Copen;
    HasLoad = Other.HasLoad;
    IsCoax = Other.IsCoax;
    typSeen_ = Other.typSeen_;
}

// A connector text that is wholly a number is taken as a guide cutoff. For example "NM" gives
// Cutoff 0 and IsCoax true, "2.5" gives Cutoff 2.5 and IsCoax false, and a numeric 0 still counts
// as coax.
void TRflEta::ConnToCutoff() {
    Extended v = 0;
    const bool isNumber = WholeTextToNumber(Conn.str(), v);
    Cutoff = isNumber ? v : 0;
    IsCoax = !isNumber || std::fabs(v) < 1e-10L;
    // A non-coax kit is normalised to Zref 1, overriding any ZREF value.
    if (!IsCoax)
        Zref = 1.0L;
}

// Only the counters are reset. The slot texts stay in Std until keys overwrite them.
void TRflEta::ClearStandards() {
    Count = 0;
    HasLoad = false;
    typSeen_ = 0;
}

// A gap is an index 1..Count that no TYP key named; Typ1 and Typ3 alone give Count 3 and a gap at
// 2.
bool TRflEta::HasGap() const {
    for (int32_t i = 1; i <= Count; ++i)
        if (!(typSeen_ & (1u << i)))
            return true;
    return false;
}

// Keys are matched without regard to case and unknown keys are ignored; the parse error e of
// StrToFloatRange is never checked.
void TRflEta::ProcessKey(const std::string& key0, const std::string& value) {
    std::string key = key0;
    UpperCaseAscii(key);
    int32_t e = 0;
    int32_t i = 0;
    auto starts = [&key](const char* prefix) { return key.rfind(prefix, 0) == 0; };
    // Reads the index behind a prefix; false when it does not parse or lies
    // outside lo..hi.
    auto indexed = [&key, &i](const char* prefix, int32_t hi) {
        // ParseIndexedKey takes the key by non-const reference, so it gets a copy and key stays
        // intact for the later prefix tests.
        std::string k = key;
        return ParseIndexedKey(k, prefix, i, 0, hi);
    };

    if (key == "INFO") {
        Info = value;
    } else if (key == "CFGPATH") {
        FileName = value;
    } else if (key == "CONN") {
        Conn = value;
        ConnToCutoff();
    } else if (key == "ZREF") {
        Zref = StrToFloatRange(value, 0, e, 50, 1, 1e12L);
        // Re-derived after ZREF so that a waveguide connector keeps Zref 1 whichever of the two
        // keys comes last.
        ConnToCutoff();
    } else if (key == "OFST") {
        Ofst = StrToFloatRange(value, 0, e, 0, -1e12L, 1e12L);
    } else if (starts("COPEN")) {
        if (indexed("COPEN", 3))
            Copen[static_cast<std::size_t>(i)] = StrToFloatRange(value, 0, e, 0, -1e38L, 1e38L);
    } else if (starts("TYP")) {
        if (indexed("TYP", EtaMaxStd)) {
            Std[static_cast<std::size_t>(i)].Typ = value;
            // Typ0 only marks that the load is present; it is not counted among the standards.
            if (i == 0) {
                HasLoad = true;
            } else {
                // The count is the highest index given, so it can never pass
                // the table, and a repeated key does not count twice.
                typSeen_ |= 1u << i;
                Count = static_cast<uint8_t>(std::max<int32_t>(Count, i));
            }
        }
    } else if (starts("DESCR")) {
        if (indexed("DESCR", EtaMaxStd))
            Std[static_cast<std::size_t>(i)].Descr = value;
    } else if (starts("ZCHAR")) {
        if (indexed("ZCHAR", EtaMaxStd))
            Std[static_cast<std::size_t>(i)].Zchar = StrToFloatRange(value, 0, e, 50, 1, 1e12L);
    } else if (starts("VALUE")) {
        if (indexed("VALUE", EtaMaxStd))
            Std[static_cast<std::size_t>(i)].Value = StrToFloatRange(value, 0, e, 0, -1e38L, 1e38L);
    } else if (starts("DIME")) {
        if (indexed("DIME", EtaMaxStd))
            Std[static_cast<std::size_t>(i)].Dime = value;
    } else if (starts("ATTR")) {
        if (indexed("ATTR", EtaMaxStd))
            Std[static_cast<std::size_t>(i)].Attr = value;
    } else if (starts("LOFRE")) {
        if (indexed("LOFRE", EtaMaxStd))
            Std[static_cast<std::size_t>(i)].LoFre = StrToFloatRange(value, 0, e, 0, 9, 1e38L);
    } else if (starts("HIFRE")) {
        if (indexed("HIFRE", EtaMaxStd))
            Std[static_cast<std::size_t>(i)].HiFre = StrToFloatRange(value, 0, e, -1, -1, 1e38L);
    }
}

void TRflEta::WriteKeys(std::ostream& F) const {
    const char* nl = "\r\n";
    F << "Info=" << Info << nl;
    F << "Conn=" << Conn << nl;
    F << "Zref=" << FloatToText3(Zref) << nl;
    F << "Ofst=" << FloatToText3(Ofst) << nl;
    for (int32_t i = 0; i < 4; ++i)
        F << "Copen" << i << "=" << FloatToText3(Copen[static_cast<std::size_t>(i)]) << nl;
    // The load slot is written only when present, and the slots run up to Count, so reading the
    // file back gives the same HasLoad and Count.
    for (int32_t i = HasLoad ? 0 : 1; i <= Count; ++i) {
        const TEtaStd& s = Std[static_cast<std::size_t>(i)];
        F << nl;
        F << "Typ" << i << "=" << s.Typ << nl;
        F << "Descr" << i << "=" << s.Descr << nl;
        F << "Zchar" << i << "=" << FloatToText3(s.Zchar) << nl;
        F << "Value" << i << "=" << FloatToText3(s.Value) << nl;
        F << "Dime" << i << "=" << s.Dime << nl;
        F << "Attr" << i << "=" << s.Attr << nl;
        F << "LoFre" << i << "=" << FloatToText3(s.LoFre) << nl;
        F << "HiFre" << i << "=" << FloatToText3(s.HiFre) << nl;
    }
}

// The setup form adds a CfgPath line, which ProcessKey reads back into FileName.
void TRflEta::WriteWithPath(std::ostream& F) const {
    F << SetupHdr << "\r\n";
    F << "CfgPath=" << FileName << "\r\n";
    WriteKeys(F);
}

// The kit-file form has no CfgPath. QSaveFile commits only a complete write, so a failure keeps
// the old file.
bool TRflEta::SaveFile(const std::string& path, bool Master) const {
    std::ostringstream out;
    out << HeaderOf(Master) << "\r\n";
    WriteKeys(out);
    const std::string text = out.str();
    QSaveFile file(QString::fromLatin1(path.data(), static_cast<qsizetype>(path.size())));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return WriteAndCommit(file, text.data(), static_cast<qint64>(text.size()));
}

int32_t TRflEta::LoadFile(const std::string& path, bool Master) {
    // FileName takes the path before the open, so it changes even when the file cannot be opened.
    FileName = path;
    TTextFile in;
    if (!in.Open(path))
        return EtaLoadCannotOpen;
    const std::string own = HeaderOf(Master);
    const std::string other = HeaderOf(!Master);
    // Without the kit's own header the result stays "not a kit". The other kind's header is
    // reported only when no own section has been seen.
    int32_t result = EtaLoadNotKit;
    bool inSection = false;
    std::string line;
    while (!in.Eof()) {
        // A read error ends the scan and the result is judged on what was read so far.
        if (!in.ReadLine(line) || in.TakeIoResult() != 0)
            break;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const std::string hdr = TrimRight(line);
            // Any bracketed line opens or closes the section. A repeated own header starts the
            // standards count anew.
            inSection = hdr == own;
            if (inSection) {
                result = EtaLoadOk;
                ClearStandards();
            } else if (hdr == other && result != EtaLoadOk) {
                result = Master ? EtaLoadIsRecal : EtaLoadIsMaster;
            }
            continue;
        }
        if (!inSection)
            continue;
        std::string key;
        // SplitKeyValue takes the key out of line and leaves the value in line, which is then
        // passed as the value.
        SplitKeyValue(line, key);
        ProcessKey(key, line);
    }
    in.Close();
    // A section with a gap is rejected as not a kit, and a master kit needs at least four
    // standards besides the load.
    if (result == EtaLoadOk && HasGap())
        result = EtaLoadNotKit;
    if (result == EtaLoadOk && Master && Count < 4)
        result = EtaLoadTooFew;
    return result;
}

bool TRflEta::SaveWithDialog(bool Master) {
    TFileDlgParams p = KitFileDialog(
        Master, Master ? "Save Master Cal Standards" : "Save Recalibration Standards", FileName);
    p.Save = true;
    p.OverwritePrompt = true;
    std::string path;
    // A cancelled dialog counts as success and leaves FileName unchanged.
    if (!ExecuteFileDialog(p, path))
        return true;
    FileName = path;
    if (SaveFile(path, Master))
        return true;
    MessageDlg("File rewrite error", TMsgDlgType::Error, mbOK);
    return false;
}

int32_t TRflEta::LoadWithDialog(bool Master) {
    TFileDlgParams p = KitFileDialog(
        Master, Master ? "Load Master Cal Standards" : "Load Recalibration Standards", FileName);
    p.FileMustExist = true;
    std::string path;
    // A cancelled dialog reports EtaLoadOk and leaves the kit untouched.
    if (!ExecuteFileDialog(p, path))
        return EtaLoadOk;
    return LoadFile(path, Master);
}

Extended TRflEta::StandardPhase(int32_t j, Extended F, bool& valid) const {
    valid = false;
    if (j < 0 || j > EtaMaxStd)
        return 0;
    const TEtaStd& s = Std[static_cast<std::size_t>(j)];
    // No wave travels at or below cutoff, or at zero frequency on a TEM line, so no offset has a
    // phase there.
    const Extended lambda = GuideWavelength(Cutoff, F);
    // At or below cutoff (and at zero frequency on a TEM line) no wave
    // travels: the offsets have no phase.
    if (!(lambda > 0))
        return 0;
    const Extended V = s.Value;
    // Round-trip phase of the kit offset in mm: 0.004π is 2·2π·1e-3. For λ = 0.3 and Ofst 15 this
    // gives -0.2π.
    const Extended phiO = -Ofst * 0.004L * Pi / lambda;
    Extended phi = 0;
    const char kind = s.Typ.empty() ? ' ' : s.Typ.str()[0];
    switch (kind) {
    case 'C':
    case 'c': {
        // Value is in pF, so Z = -j/(ωC); a zero or non-finite ωC would divide by zero and gives
        // no phase.
        const Extended wc = TwoPi * F * V * 1e-12L;
        if (wc == 0 || !std::isfinite(wc))
            return 0;
        complex Z = ComplexMake(0, -1 / wc);
        complex G;
        ImpedanceToRefl(Z, ReprRect, G, Zref, ReprRect);
        phi = ComplexArg(G);
        break;
    }
    case 'I':
    case 'i': {
        // Value is in nH, so Z = jωL, and the phase is that of its reflection against the kit's
        // Zref.
        complex Z = ComplexMake(0, TwoPi * F * V * 1e-9L);
        complex G;
        ImpedanceToRefl(Z, ReprRect, G, Zref, ReprRect);
        phi = ComplexArg(G);
        break;
    }
    case 'O':
    case 'o': {
        // The constant is 4π·1e-3, the same round trip as the offset, applied to the open's own
        // offset in mm.
        phi = -0.012566370614359173L * V / lambda;
        if (IsCoax) {
            // Fringe capacitance of the open as a cubic in F, scaled so that it comes out in
            // farads. Its phase on a line of impedance Zchar is -2·atan(ωCZchar).
            const Extended C = Copen[0] * 1e-12L + Copen[1] * 1e-18L * F +
                               Copen[2] * 1e-24L * F * F + Copen[3] * 1e-30L * F * F * F;
            phi -= 2 * std::atan(TwoPi * F * s.Zchar * C);
        }
        break;
    }
    case 'S':
    case 's':
        // A short reflects at π, less the round trip over its offset length in mm.
        phi = Pi * (1 - 0.004L * V / lambda);
        break;
    default:
        // Loads and untyped slots reflect nothing; their phase is taken as 0.
        phi = 0;
        break;
    }
    // A non-finite angle, for example from an infinite value, gives 0 with valid false.
    const Extended r = NormalizeAngle(AngleRadians, true, phi + phiO);
    if (!std::isfinite(r))
        return 0;
    valid = true;
    return r;
}

Extended TRflEta::StandardPhase(int32_t j, Extended F) const {
    bool valid = false;
    return StandardPhase(j, F, valid);
}

std::string TRflEta::OwnKeyValue(int32_t j) const {
    const TEtaStd& s = Std[static_cast<std::size_t>(j)];
    return " :  " + FloatToText3(s.Value) + " " + s.Dime.str();
}

void TRflEta::StandardCaption(int32_t j, int32_t Pos, std::string& S, bool WithPos) const {
    if (j < 0 || j > EtaMaxStd) {
        S.clear();
        return;
    }
    const TEtaStd& s = Std[static_cast<std::size_t>(j)];
    // The type gets three blanks and is cut to 13 characters, so "FIXED LOAD" fills the 13 exactly
    // and "SHORT" stays at 8.
    S = (s.Typ.str() + "   ").substr(0, 13) + s.Descr.str();
    // The caption is cut to 93 characters before the value and position are added, so those are
    // never lost.
    S = S.substr(0, 93);
    if (j > 0)
        S += OwnKeyValue(j);
    if (WithPos)
        S += ".   Position #" + IntToText(Pos);
}

void TRflEta::AskConnect(int32_t j, int32_t Pos, bool WithPos) const {
    if (j < 0 || j > EtaMaxStd)
        return;
    const TEtaStd& s = Std[static_cast<std::size_t>(j)];
    // The type is cut to 20 characters and the text to 103, after which the value is appended, so
    // it always shows.
    std::string text = "CONNECT:\r\n" + s.Typ.str().substr(0, 20) + "   " + s.Descr.str();
    text = text.substr(0, 103);
    if (j > 0)
        text += OwnKeyValue(j);
    if (WithPos)
        text += "\r\nSet to position #" + IntToText(Pos);
    MessageDlg(text, TMsgDlgType::Confirmation, mbOK);
}
