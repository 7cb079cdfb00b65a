/*
 * Reads and writes setup files. These are text sections, each headed by a bracketed line and
 * followed by key=value lines ending in CRLF. SetupText writes the main section and then each
 * object's section in a fixed order. ReadSetupText walks the lines: a header picks a target
 * through TargetOf, and FeedKey hands each key line to that target. LoadSetupWith reads the file
 * and feeds its text. It then pulls the values into the windows, recomputes the mode and frequency
 * plan (optionally from the companion .fre list) and prepares the reflectometer calibration before
 * ApplySetup. WriteSetupWith writes the text and then the companion list. The dialog wrappers ask
 * for a path and keep UserStpFile, which SetupPathInUserDir places under UserDir when it has no
 * folder.
 */
#include "ui/Setup.h"

#include "calib/RflCal.h"
#include "calib/RflEta.h"
#include "calib/TauxD.h"
#include "calib/Tdr.h"
#include "core/Cable1.h"
#include "core/Edition.h"
#include "core/FilesWin.h"
#include "core/Kuf.h"
#include "core/NewStr.h"
#include "core/Spe_m.h"
#include "core/Sweeps.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "core/WinDirs.h"
#include "core/gen_m.h"
#include "ui/AutoRun.h"
#include "ui/Displ.h"
#include "ui/InpD.h"
#include "ui/MrkD.h"
#include "ui/SetApply.h"
#include "ui/TmerD.h"

#include <array>
#include <limits>
#include <sstream>

std::string UserStpFile = "1.stp";
std::string TxtFrePath = "1.txt";
std::string BinFrePath = "1.fre";
std::string BmpPath = "1.bmp";
std::string JpgPath = "1.jpg";
std::string GifPath = "1.gif";
std::string CPowPath = "1.pw";
std::string SetupInfo;
std::string LastStpComment;
int32_t PicTyp = 2;
int32_t SampRate = 0;
int32_t DAcounts = 350;
bool ShowTime = true;
bool ShowGenPow = true;
bool ShowSpePow = false;
bool SpeSumAllFre = false;
TColor MainFormColor = 0xFFFF00; // aqua
TSetupHooks SetupHooks;
// True only while LoadSetupByName loads. It suppresses the not-found box in LoadSetupWith and the
// calibration-power check in ApplySetup.
bool QuickLoadActive = false;

namespace {

constexpr int32_t GenFreFallback = 90000000; // 900 MHz, for either generator
// 16777215 is 0xFFFFFF, the largest 24-bit colour value.
constexpr int32_t ColourMax = 16777215;

// A value outside lo..hi (or no number) leaves `current` as it is.
int32_t IntOrKeep(const std::string& value, int32_t current, int32_t lo, int32_t hi) {
    const int32_t v = StrToIntRange(value, current, std::numeric_limits<int32_t>::min(),
                                    std::numeric_limits<int32_t>::max(), 0);
    return v >= lo && v <= hi ? v : current;
}

const char* Bool(bool b) {
    return b ? "TRUE" : "FALSE";
}

TGen* Generator(int k) {
    return KufObj && KufObj->Gen[static_cast<std::size_t>(k)]
               ? KufObj->Gen[static_cast<std::size_t>(k)].get()
               : nullptr;
}

// The frequency key of generator k: within its working limits, else 900 MHz
// brought into them. Without a generator any count above 0 is taken.
int32_t GenFreOf(int k, const std::string& value) {
    const TGen* g = Generator(k);
    int32_t lo = 1, hi = std::numeric_limits<int32_t>::max();
    if (g && g->LimitsSet) {
        lo = g->FreMin;
        hi = g->FreMax;
    }
    // Example: with FreMin 1000000000 the fallback is raised to 1000000000, so the default always
    // lies within the generator's limits.
    int32_t fallback = GenFreFallback;
    if (fallback < lo)
        fallback = lo;
    if (fallback > hi)
        fallback = hi;
    return StrToIntRange(value, fallback, lo, hi, 0);
}

// The limits come from the generator's power range. Without a generator both limits are 0. The
// parse error code is discarded.
Extended GenPowOf(int k, const std::string& value) {
    const TGen* g = Generator(k);
    const Extended lo = g ? g->GetPowMin() : 0, hi = g ? g->GetPowMax() : 0;
    int32_t err = 0;
    return StrToFloatRange(value, 0, err, 0, lo, hi);
}

// An installed hook gives the colour the window shows now, so a saved setup holds the live colour
// rather than the last one read.
TColor CurrentMainFormColor() {
    return SetupHooks.MainFormColorNow ? SetupHooks.MainFormColorNow() : MainFormColor;
}

// Which handler takes the lines after a header line.
enum class TTarget {
    None,
    Main,
    Spe,
    Tdr,
    Cable,
    Kuf,
    Displ,
    RecalKit,
    Markers,
    Daq,
    Channels,
    Edition,
    MemSweeps
};

// Each header is compared as a whole line against each object's header, and the first match in
// this order wins. Objects that do not exist are skipped. An unknown header gives None, so its
// keys are dropped until the next header.
TTarget TargetOf(const std::string& line, const TEditionSection* extra) {
    TKuf* k = KufObj;
    if (line == "[Selvik main program setup]")
        return TTarget::Main;
    if (k && k->Spe && line == k->Spe->SetupHdr.str())
        return TTarget::Spe;
    if (TdrObj && line == TdrObj->SetupHdr.str())
        return TTarget::Tdr;
    if (CableObj && line == CableObj->SetupHdr.str())
        return TTarget::Cable;
    if (k && line == k->SetupHdr.str())
        return TTarget::Kuf;
    if (DisplObj && line == DisplObj->SetupHdr.str())
        return TTarget::Displ;
    if (k && k->Refl && k->Refl->Cal && line == k->Refl->Cal->Recal.Et.SetupHdr.str())
        return TTarget::RecalKit;
    if (line == "[Markers setup]")
        return TTarget::Markers;
    if (k && line == k->Daq.SetupHdr.str())
        return TTarget::Daq;
    if (DisplObj && line == DisplObj->Kanaly.SetupHdr.str())
        return TTarget::Channels;
    if (extra && line == extra->Header)
        return TTarget::Edition;
    if (MemSweeps && line == MemSweeps->StpHeader)
        return TTarget::MemSweeps;
    return TTarget::None;
}

// Targets other than Main, Markers and None are returned by TargetOf only when their object
// exists, which is why the dereferences here go unchecked. Analyzer keys are ignored when no
// analyzer is present.
void FeedKey(TTarget t, const std::string& key, const std::string& value,
             const TEditionSection* extra) {
    TKuf* k = KufObj;
    switch (t) {
    case TTarget::Main:
        AnalyzeMainIni(key, value);
        break;
    case TTarget::Spe:
        if (k->Spe->Present)
            k->Spe->ProcessKey(key, value);
        break;
    case TTarget::Tdr:
        TdrObj->ProcessKey(key, value);
        break;
    case TTarget::Cable:
        CableObj->ProcessKey(key, value);
        break;
    case TTarget::Kuf:
        k->ProcessKey(key, value);
        break;
    case TTarget::Displ:
        DisplObj->ProcessKey(key, value);
        break;
    case TTarget::RecalKit:
        k->Refl->Cal->Recal.Et.ProcessKey(key, value);
        break;
    case TTarget::Markers:
        AnalyzeMarkersIni(key, value);
        break;
    case TTarget::Daq:
        k->Daq.ProcessKey(key, value);
        break;
    case TTarget::Channels:
        DisplObj->Kanaly.ProcessKey(key, value);
        break;
    case TTarget::Edition:
        if (extra->Key)
            extra->Key(key, value);
        break;
    case TTarget::MemSweeps:
        MemSweeps->AnalyzeIni(key, value);
        break;
    case TTarget::None:
        break;
    }
}

// The shared open or save dialog at the last user setup.
bool AskSetupPath(bool save, const char* title, std::string& path) {
    TFileDlgParams p;
    p.Save = save;
    p.Title = title;
    p.DefaultExt = "stp";
    p.Filter = "Setup file (*.stp)|*.stp|Any file (*.*)|*.*";
    std::string ext;
    SplitFileName(SetupPathInUserDir(UserStpFile), p.InitialDir, p.FileName, ext);
    p.FileName += ext;
    p.OverwritePrompt = save;
    p.FileMustExist = !save;
    return ExecuteFileDialog(p, path);
}

std::string CompanionPath(const std::string& path) {
    return ChangeFileExtTo(path, "fre");
}

} // namespace

// Only the file name and extension are compared with Edition::AutoSetupFile; the folder does not
// matter.
bool IsAutoSetupName(const std::string& path) {
    std::string folder, name, ext;
    SplitFileName(path, folder, name, ext);
    return name + ext == Edition::AutoSetupFile;
}

// Example: "1.stp" has no folder and becomes UserDir + "1.stp". A path with a folder is returned
// as given.
std::string SetupPathInUserDir(const std::string& path) {
    std::string folder, name, ext;
    SplitFileName(path, folder, name, ext);
    return folder.empty() ? UserDir + path : path;
}

void WriteMainSection(std::ostream& os, bool autoSetup, const std::string& info) {
    // The FromWindows hook copies window values into the globals first, so the written values
    // match what is shown.
    if (SetupHooks.FromWindows)
        SetupHooks.FromWindows();
    auto line = [&os](const std::string& key, const std::string& v) {
        os << key << '=' << v << "\r\n";
    };
    os << "[Selvik main program setup]\r\n";
    line("SetupInfo", info);
    // The file paths below are written only into the auto setup. User setups carry only CPowPath
    // and RefTrBidPath.
    if (autoSetup) {
        line("UserStpFile", UserStpFile);
        line("GraDumpFile", GraDumpFile);
        line("TxtDumpFile", TxtDumpFile);
        line("AllSweepsFile", AllSweepsPath);
        line("TxtFrePath", TxtFrePath);
        line("BinFrePath", BinFrePath);
        line("BidPath", BidPath);
        line("BmpPath", BmpPath);
        line("JpgPath", JpgPath);
        line("GifPath", GifPath);
    }
    line("CPowPath", CPowPath);
    line("RefTrBidPath", RefTrBidPath);
    line("RefTraceColor", IntToText(RefTrace ? RefTrace->Color : 0));
    line("RefTraceWidth", IntToText(RefTrace ? RefTrace->Width : 0));
    line("PicTyp", IntToText(PicTyp));
    line("SampRate", IntToText(SampRate));
    line("DAcounts", IntToText(DAcounts));
    line("SpeSuspend", IntToText(SpeSuspend));
    for (int k = 0; k < 2; ++k) {
        // Generator 0's keys have no suffix and generator 1's end in "1". AnalyzeMainIni maps them
        // back the same way.
        const std::string n = k == 0 ? "" : "1";
        line("GenFre" + n, IntToText(GenFre[k]));
        line("GenPow" + n, FloatToText3(GenPow[k]));
        line("GenOnOff" + n, IntToText(GenOnOff[k]));
        line("GenSuspend" + n, IntToText(GenSuspend[k]));
    }
    line("SmooWin", IntToText(SmooWin));
    // Without a reflectometer, PlaneExt is written as 0.
    const Extended plane = KufObj && KufObj->Refl ? KufObj->Refl->GetPlaneExt() : 0;
    line("PlaneExt", FloatToTextNorm(plane));
    line("OneShot", Bool(OneShot));
    line("ClearBeforeRun", Bool(ClearBeforeRun));
    line("Persist", Bool(Persist));
    line("CumulAver", Bool(CumulAver));
    line("MaxHold", Bool(MaxHold));
    line("ShowTime", Bool(ShowTime));
    line("ShowGenPow", Bool(ShowGenPow));
    line("ShowSpePow", Bool(ShowSpePow));
    line("SpeSumAllFre", Bool(SpeSumAllFre));
    line("MrkImpress", Bool(MrkImpress));
    line("MainFormColor", IntToText(static_cast<int32_t>(CurrentMainFormColor())));
    // Port colours and widths are indexed from 1 to 6.
    for (int t = 1; t <= 6; ++t)
        line("PortColor" + IntToText(t), IntToText(static_cast<int32_t>(PortColor[t])));
    for (int t = 1; t <= 6; ++t)
        line("PortWidth" + IntToText(t), IntToText(PortWidth[t]));
    // The blank line closes the section.
    os << "\r\n";
}

// Text keys are copied unchanged, flags go through StrIsTrue, and numeric keys are parsed within
// per-key ranges. Each key is handled by the first entry that matches, and unknown keys are
// ignored.
void AnalyzeMainIni(const std::string& key, const std::string& value) {
    struct TText {
        const char* Key;
        std::string* Field;
    };
    const TText texts[] = {
        {"SetupInfo", &SetupInfo},
        {"UserStpFile", &UserStpFile},
        {"GraDumpFile", &GraDumpFile},
        {"TxtDumpFile", &TxtDumpFile},
        {"AllSweepsFile", &AllSweepsPath},
        {"TxtFrePath", &TxtFrePath},
        {"BinFrePath", &BinFrePath},
        {"BidPath", &BidPath},
        {"BmpPath", &BmpPath},
        {"JpgPath", &JpgPath},
        {"GifPath", &GifPath},
        {"CPowPath", &CPowPath},
        {"RefTrBidPath", &RefTrBidPath},
    };
    for (const TText& t : texts)
        if (key == t.Key) {
            *t.Field = value;
            return;
        }
    struct TFlag {
        const char* Key;
        bool* Field;
    };
    const TFlag flags[] = {
        {"OneShot", &OneShot},           {"ClearBeforeRun", &ClearBeforeRun},
        {"Persist", &Persist},           {"CumulAver", &CumulAver},
        {"MaxHold", &MaxHold},           {"ShowTime", &ShowTime},
        {"ShowGenPow", &ShowGenPow},     {"ShowSpePow", &ShowSpePow},
        {"SpeSumAllFre", &SpeSumAllFre}, {"MrkImpress", &MrkImpress},
    };
    for (const TFlag& f : flags)
        if (key == f.Key) {
            *f.Field = StrIsTrue(value);
            return;
        }
    // bit reads 0 or 1, with the given fallback. GenOnOff falls back to 1; SpeSuspend and
    // GenSuspend fall back to 0.
    auto bit = [&value](uint8_t deflt) {
        return static_cast<uint8_t>(StrToIntRange(value, deflt, 0, 1, 0));
    };
    if (key == "RefTraceColor") {
        if (RefTrace)
            RefTrace->Color = IntOrKeep(value, RefTrace->Color, 0, ColourMax);
    } else if (key == "RefTraceWidth") {
        if (RefTrace)
            RefTrace->Width = IntOrKeep(value, RefTrace->Width, 1, 25);
    } else if (key == "PicTyp") {
        // The second argument of StrToIntRange is the fallback. PicTyp falls back to 0 and
        // SampRate to 100000.
        PicTyp = StrToIntRange(value, 0, 0, 2, 0);
    } else if (key == "SampRate") {
        SampRate = StrToIntRange(value, 100000, 1, 100000, 0);
    } else if (key == "DAcounts") {
        DAcounts = StrToIntRange(value, 0, 0, 4095, 0);
    } else if (key == "SpeSuspend") {
        SpeSuspend = bit(0);
    } else if (key == "GenFre" || key == "GenFre1") {
        const int k = key == "GenFre" ? 0 : 1;
        GenFre[k] = GenFreOf(k, value);
    } else if (key == "GenPow" || key == "GenPow1") {
        const int k = key == "GenPow" ? 0 : 1;
        GenPow[k] = GenPowOf(k, value);
    } else if (key == "GenOnOff" || key == "GenOnOff1") {
        GenOnOff[key == "GenOnOff" ? 0 : 1] = bit(1);
    } else if (key == "GenSuspend" || key == "GenSuspend1") {
        GenSuspend[key == "GenSuspend" ? 0 : 1] = bit(0);
    } else if (key == "SmooWin") {
        SmooWin = static_cast<uint16_t>(StrToIntRange(value, 7, 0, 100, 0));
    } else if (key == "PlaneExt") {
        int32_t err = 0;
        // The plane extension is read within plus or minus 1e12 with a fallback of 0, the error
        // code is ignored, and the value is applied only when a reflectometer exists.
        const Extended mm = StrToFloatRange(value, 0, err, 0, -1e12L, 1e12L);
        if (KufObj && KufObj->Refl)
            KufObj->Refl->SetPlaneExt(mm);
    } else if (key == "MainFormColor") {
        MainFormColor = static_cast<TColor>(StrToIntRange(value, 0xFFFF00, 0, ColourMax, 0));
        // The colour that was read is also pushed to the main window through the hook.
        if (SetupHooks.SetMainFormColor)
            SetupHooks.SetMainFormColor(MainFormColor);
    } else if (key.rfind("PortColor", 0) == 0) {
        std::string k = key;
        int32_t t = 0;
        if (ParseIndexedKey(k, "PortColor", t, 1, 6))
            PortColor[static_cast<std::size_t>(t)] = static_cast<TColor>(IntOrKeep(
                value, static_cast<int32_t>(PortColor[static_cast<std::size_t>(t)]),
                std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    } else if (key.rfind("PortWidth", 0) == 0) {
        std::string k = key;
        int32_t t = 0;
        if (ParseIndexedKey(k, "PortWidth", t, 1, 6))
            PortWidth[static_cast<std::size_t>(t)] =
                IntOrKeep(value, PortWidth[static_cast<std::size_t>(t)], 1, 25);
    }
}

// Requires KufObj, DisplObj, TdrObj, CableObj and MemSweeps; WriteSetupWith checks them first.
// With a time-domain display, the TDR x units are converted to the shown display type's x unit
// before the TDR section is written.
std::string SetupText(bool autoSetup, const std::string& info, const TEditionSection* extra) {
    std::ostringstream os;
    WriteMainSection(os, autoSetup, info);
    TKuf& k = *KufObj;
    k.WriteSetup(os);
    DisplObj->WriteSetup(os);
    DisplObj->Kanaly.WriteSetup(os);
    if (DisplObj->IsTdrDisplay())
        TdrObj->ConvertXUnits(DisplObj->Types[DisplObj->Typ].TypX);
    TdrObj->WriteSetup(os);
    CableObj->WriteSetup(os);
    WriteMarkersSetup(os);
    k.Refl->Cal->Recal.Et.WriteWithPath(os);
    if (extra && extra->Write)
        extra->Write(os);
    os << MemSweeps->SetupSection();
    return os.str();
}

// Lines are split at '\n' with a trailing '\r' removed. Blank lines and lines starting with ';'
// are skipped.
void ReadSetupText(const std::string& text, const TEditionSection* extra) {
    TTarget target = TTarget::None;
    bool kitCleared = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            target = TargetOf(line, extra);
            // The recalibration kit's standards are cleared at its first header, so the file's
            // standards replace the current ones. A second kit header in the same file adds to
            // them.
            if (target == TTarget::RecalKit && !kitCleared) {
                KufObj->Refl->Cal->Recal.Et.ClearStandards();
                kitCleared = true;
            }
            continue;
        }
        std::string key;
        SplitKeyValue(line, key);
        // Key lines before the first header have target None and are dropped.
        FeedKey(target, key, line, extra);
    }
}

bool WriteSetupWith(const std::string& path, const std::string& info, uint16_t selection,
                    const TEditionSection* extra) {
    // A failed write of the auto setup is silent; only user setups report it.
    const bool autoSetup = IsAutoSetupName(path);
    if (!KufObj || !DisplObj || !TdrObj || !CableObj || !MemSweeps ||
        !WriteWholeFile(path, SetupText(autoSetup, info, extra))) {
        if (!autoSetup)
            MessageDlg("File \"" + path + "\" cannot be opened", TMsgDlgType::Error, mbOK);
        return false;
    }
    // The companion frequency list is written after the text. Its result is ignored, and found
    // serves only as scratch.
    std::string fre = CompanionPath(path);
    std::array<bool, 13> found{};
    SaveLoadBinFreList(false, true, fre, found, selection);
    return true;
}

void LoadSetupWith(const std::string& path, uint16_t selection, bool& ok,
                   const TEditionSection* extra) {
    // ok starts true and is cleared only when the file cannot be read. In that case the current
    // settings are still applied through ApplySetup.
    ok = true;
    std::vector<uint8_t> bytes;
    if (!KufObj || !ReadFileBytes(path, bytes)) {
        if (!AutoRun && !QuickLoadActive)
            MessageDlg("AutoSetup file \"" + path +
                           "\" not found:\r\nDefault system settings used.",
                       TMsgDlgType::Information, mbOK);
        ok = false;
        if (KufObj)
            ApplySetup();
        return;
    }
    // Cleared so that a file without SetupInfo does not show the previous file's info.
    SetupInfo.clear();
    ReadSetupText(std::string(bytes.begin(), bytes.end()), extra);
    if (SetupHooks.ToWindows)
        SetupHooks.ToWindows();

    TKuf& k = *KufObj;
    k.UpdateMode();
    k.ListPlansToLinear();
    // When NormaliseActive reports true and the plan is not channel-based, the companion list is
    // loaded. The plan switches to FdList only when the selection includes SetupSelList and the
    // list's first entry was found. Otherwise the mode is recomputed once more.
    if (k.NormaliseActive()) {
        if (k.Plan().Fdistri != FdChannels) {
            std::string fre = CompanionPath(path);
            std::array<bool, 13> found{};
            if (SaveLoadBinFreList(true, true, fre, found, selection) &&
                (selection & SetupSelList) && found[0])
                k.Plan().Fdistri = FdList;
        }
    } else {
        k.UpdateMode();
    }
    // The frequencies are built and sent before the reflectometer calibration is prepared.
    k.SetFrequencies(true);
    PrepareRflCal();
    TRefl& r = *k.Refl;
    // Without a valid, active reflectometer, TDR, round and phase displays fall back to DtLogMag.
    if (DisplObj && (!r.CalOK || !r.Active)) {
        if (DisplObj->IsTdrDisplay() || DisplObj->IsRoundDisplay() || DisplObj->Typ == DtPhase)
            DisplObj->Typ = DtLogMag;
    }
    ApplySetup();
}

void SaveSetupDialog() {
    std::string path;
    // Cancelling the path dialog saves nothing. The comment entered becomes the default for the
    // next save whatever the dialog's modal result, and UserStpFile takes the path whether or not
    // the write succeeds.
    if (!AskSetupPath(true, "Save Current System Setup", path))
        return;
    std::string comment;
    int modal = 0;
    InputDialog("Enter Comment", "Comment :", LastStpComment, comment, modal);
    LastStpComment = comment;
    WriteSetupFile(path, LastStpComment, SetupItemSelection);
    UserStpFile = path;
}

void LoadSetupDialog() {
    std::string path;
    if (!AskSetupPath(false, "Load System Setup", path))
        return;
    bool ok = false;
    LoadSetup(path, SetupItemSelection, ok);
    UserStpFile = path;
    // The setup info is shown only after a successful load that carried some. The screen is
    // redrawn in every case.
    if (ok && !SetupInfo.empty())
        ShowMessage("Setup info:\r\n" + SetupInfo);
    if (SetupHooks.RedrawScreen)
        SetupHooks.RedrawScreen();
}

// Swaps the end of the current user setup's name for suffix and keeps its folder and extension.
// For example, "meas1.stp" with suffix "2" loads "meas2.stp". The name must be longer than the
// suffix, so "ab" with suffix "ab" is refused. UserStpFile is not changed.
bool LoadSetupByName(const std::string& suffix) {
    std::string folder, name, ext;
    SplitFileName(SetupPathInUserDir(UserStpFile), folder, name, ext);
    const std::string fail = "Load Setup procedure fail:\r\n\r\n";
    if (name.size() <= suffix.size()) {
        MessageDlg(fail + "Setup file name \"" + name + "\" is illegal (too short)",
                   TMsgDlgType::Error, mbOK);
        return false;
    }
    name.replace(name.size() - suffix.size(), suffix.size(), suffix);
    const std::string path = folder + name + ext;
    bool ok = false;
    // Quick-load mode is on only around LoadSetup, so its not-found box is skipped and the box
    // below reports failure instead.
    QuickLoadActive = true;
    LoadSetup(path, SetupItemSelection, ok);
    QuickLoadActive = false;
    if (SetupHooks.RedrawScreen)
        SetupHooks.RedrawScreen();
    if (ok)
        ShowTimedMessage("\"" + name + ext + "\" setup loaded", 1000);
    else
        MessageDlg(fail + "Setup file \"" + path + "\" not found or defective", TMsgDlgType::Error,
                   mbOK);
    return ok;
}
