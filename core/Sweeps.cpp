/*
 * Stores and draws measured sweeps. TOneSweep holds one trace's frequencies, its reflection,
 * scalar and spectrum data, and the pixel rows made from them; TSweeps is the bounded memory list
 * with per-item texts, colours and widths; TAllSweeps records bare sweeps that share one frequency
 * list, for a table export. Data enters through NaplnSwp or Pridaj, or from text files through
 * ReadAsciiSweep. GrConv turns the data into pixel rows with the graph's current scales and Kresli
 * draws those rows, so GrConv (or GrConverAll) must run again after the view changes. The three
 * global stores are created and freed together.
 */
#include "core/Sweeps.h"

#include "core/Det0.h"
#include "core/FilesWin.h"
#include "core/FreLong.h"
#include "core/Fyzika.h"
#include "core/NewRut.h"
#include "core/NewStr.h"
#include "core/TauxD.h"
#include "ui/GrD.h"
#include "ui/InpD.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

// Null until CreateSweepStores runs; null again after FreeSweepStores.
TSweeps* MemSweeps = nullptr;
TOneSweep* RefTrace = nullptr;
TAllSweeps* AllSweeps = nullptr;
std::string AllSweepsPath = "All.txt";

namespace {

constexpr const char* TxtFilter = "Text file (*.txt)|*.txt|Any file (*.*)|*.*";

// Every store path uses this, so negative counts become 0 and no vector grows past SweepPointsMax.
int32_t ClampPoints(int32_t n) {
    return std::clamp(n, 0, SweepPointsMax);
}

// A null source yields n default values; otherwise from must hold at least n elements.
template <typename T> void CopyFirst(std::vector<T>& to, const T* from, int32_t n) {
    if (from)
        to.assign(from, from + n);
    else
        to.assign(static_cast<std::size_t>(n), T{});
}

// Right-aligned in `width` with `decimals` decimals, halves away from zero.
std::string Fixed(Extended x, int width, int decimals) {
    // Example: Fixed(1.5, 7, 3) gives "  1.500". A text already wider than width is left as it is.
    std::string s = FloatToTextFixed(x, decimals);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

std::string Mhz(int32_t count) {
    // Counts are 10 Hz units: 100000000 counts is 1 GHz, shown as " 1000.000000".
    return Fixed(static_cast<Extended>(count) / 100000, 12, 6);
}

std::string ThreeDigits(int32_t k) {
    char b[16];
    // "%.3d" pads with zeros to three digits: 7 gives "007", while 1234 keeps all four digits.
    std::snprintf(b, sizeof b, "%.3d", static_cast<int>(k));
    return b;
}

// A save dialog that starts in the folder of path, proposes its name and asks before overwriting;
// LoadAscii turns it into an open dialog.
TFileDlgParams SaveDialogAt(const std::string& path, const char* title) {
    TFileDlgParams p;
    p.Save = true;
    p.Title = title;
    p.DefaultExt = "txt";
    p.Filter = TxtFilter;
    std::string folder, name, ext;
    SplitFileName(path, folder, name, ext);
    p.InitialDir = folder;
    p.FileName = name + ext;
    p.OverwritePrompt = true;
    return p;
}

void WriteFailed(const std::string& path) {
    MessageDlg("File " + path + " cannot be written", TMsgDlgType::Error, mbOK);
}

} // namespace

TDateTime NowDateTime() {
    // Days since the epoch set below, with the fraction of the day. The local wall-clock time is
    // reread as UTC, so neither zone offsets nor daylight shifts enter. One day later adds 1.0,
    // and noon gives a fraction of .5.
    const QDateTime local = QDateTime::currentDateTime();
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    const QDateTime asUtc(local.date(), local.time(), Qt::UTC);
    return static_cast<TDateTime>(epoch.msecsTo(asUtc)) / 86400000.0;
}

// --- One sweep ------------------------------------------------------------------------

void TOneSweep::NaplnSwp(const std::string& s, const int32_t* ff, const TSweepView& v,
                         const complex* Rf, const Extended* Sk, const Extended* Sp, int32_t nsrc,
                         bool RfEna, bool SkEna, bool SpEna, int32_t Cl, int32_t Wi) {
    // Fre is always refilled. A source is copied only when it is enabled, so a disabled source
    // keeps whatever vector the sweep had before.
    const int32_t n = ClampPoints(nsrc);
    Kedy = NowDateTime();
    Info = s;
    nf = static_cast<uint16_t>(n);
    RflEna = RfEna;
    SkaEna = SkEna;
    SpeEna = SpEna;
    CopyFirst(Fre, ff, n);
    if (RfEna)
        CopyFirst(Rfl, Rf, n);
    if (SkEna)
        CopyFirst(Ska, Sk, n);
    if (SpEna)
        CopyFirst(Spe, Sp, n);
    Color = Cl;
    Width = Wi;
    ShowMe = true;
    // The pixel rows are made at once, with the view current at store time.
    GrConv(v);
}

Extended TOneSweep::Interpl(int32_t f, int32_t Dev) const {
    // Returns 0 when there are no points or when the requested source (Dev 0 reflection, 1 scalar,
    // 2 spectrum) is not carried with enough values.
    const int32_t n = std::min<int32_t>(nf, static_cast<int32_t>(Fre.size()));
    if (n <= 0)
        return 0;
    const bool carried = (Dev == 0 && RflEna && static_cast<int32_t>(Rfl.size()) >= n) ||
                         (Dev == 1 && SkaEna && static_cast<int32_t>(Ska.size()) >= n) ||
                         (Dev == 2 && SpeEna && static_cast<int32_t>(Spe.size()) >= n);
    if (!carried)
        return 0;
    // p becomes the first point at or above f, or the last point; Fre is expected to ascend.
    int32_t p = 0;
    while (p < n - 1 && Fre[static_cast<std::size_t>(p)] < f)
        ++p;
    const auto at = static_cast<std::size_t>(p);
    // Linear between points p-1 and p; below the first point or at or above Fre[p], the value at p
    // is used, so the ends are held. Example: Fre {100, 200}, values {0, 10} and f = 150 give 5.
    auto lerp = [&](Extended a, Extended b) {
        if (p == 0 || f >= Fre[at])
            return b;
        const Extended f0 = Fre[at - 1];
        return a + (b - a) * (f - f0) / (Fre[at] - f0);
    };
    const std::size_t before = p > 0 ? at - 1 : at;
    if (Dev == 0) {
        // Reflection is interpolated in re and im separately, then given as dB of the magnitude.
        const complex g{lerp(Rfl[before].re, Rfl[at].re), lerp(Rfl[before].im, Rfl[at].im)};
        return VoltRatioToDb(ComplexAbs(g));
    }
    const std::vector<Extended>& y = Dev == 1 ? Ska : Spe;
    return lerp(y[before], y[at]);
}

void TOneSweep::Assign(const TOneSweep& src) {
    // Copies everything except ShowMe, so the visibility of the target stays as it was.
    const bool show = ShowMe;
    *this = src;
    ShowMe = show;
}

std::string TOneSweep::AsciiText() const {
    // Uses the layout ReadAsciiSweep reads back: '*' lines for Info, Width and Color, a '#' header
    // naming the columns (uppercased there), then one row per point. A missing value is printed as
    // 0.
    std::string t = "* Info=" + Info + "\r\n";
    t += "* Width=" + std::to_string(Width) + " Color=" + std::to_string(Color) + "\r\n";
    t += "* Made=" + FloatToTextFixed(Kedy, 8) + "  (" + DateTimeToText(0, Kedy) + ")\r\n";
    t += "# MHz";
    if (RflEna)
        t += "\tRfl_Re\tRfl_im";
    if (SpeEna)
        t += "\tSpe_Log";
    if (SkaEna)
        t += "\tSca_Log";
    t += "\r\n";
    auto value = [](const auto& v, int32_t i) {
        return i < static_cast<int32_t>(v.size()) ? v[static_cast<std::size_t>(i)]
                                                  : std::decay_t<decltype(v[0])>{};
    };
    const int32_t n = std::min<int32_t>(nf, static_cast<int32_t>(Fre.size()));
    for (int32_t i = 0; i < n; ++i) {
        t += Mhz(Fre[static_cast<std::size_t>(i)]);
        if (RflEna) {
            const complex g = value(Rfl, i);
            t += "\t" + Fixed(g.re, 7, 3) + "\t" + Fixed(g.im, 7, 3);
        }
        if (SpeEna)
            t += "\t" + Fixed(value(Spe, i), 7, 2);
        if (SkaEna)
            t += "\t" + Fixed(value(Ska, i), 7, 2);
        t += "\r\n";
    }
    return t;
}

bool TOneSweep::SaveAscii(const std::string& path) const {
    return WriteWholeFile(path, AsciiText());
}

// --- Memory sweeps ---------------------------------------------------------------------

void TSweeps::Init() {
    IsActive = false;
    AutoColors = true;
    // The first automatic colour is palette index 4, since Pridaj steps the index before using it.
    LastColorIndx = 3;
    LastColor = 0xFFFF00; // colour 4 of the trace palette, before the graph fills it
    LastWidth = 1;
    LastInfo.clear();
    StpHeader = "[MemSweep setup]";
    NoComment = false;
}

void TSweeps::Clear() {
    // Unlike RemoveAll, this leaves IsActive as it was.
    items_.clear();
}

TOneSweep* TSweeps::Item(int32_t i) {
    return i >= 0 && i < Count() ? items_[static_cast<std::size_t>(i)].second.get() : nullptr;
}

const std::string& TSweeps::ItemText(int32_t i) const {
    // The static empty string keeps the returned reference valid for a bad index.
    static const std::string none;
    return i >= 0 && i < Count() ? items_[static_cast<std::size_t>(i)].first : none;
}

bool TSweeps::SetItemText(int32_t i, const std::string& text) {
    if (i < 0 || i >= Count())
        return false;
    items_[static_cast<std::size_t>(i)].first = text;
    return true;
}

bool TSweeps::Append(std::unique_ptr<TOneSweep> sweep, const std::string& text) {
    // Refuses a null sweep or a full list; in both cases the passed sweep is destroyed on return.
    if (!sweep || Count() >= SweepsMax)
        return false;
    items_.emplace_back(text, std::move(sweep));
    return true;
}

bool TSweeps::Pridaj(const std::string& s, const int32_t* ff, const TSweepView& v,
                     const complex* Rf, const Extended* Sk, const Extended* Sp, int32_t nsrc,
                     bool RfEna, bool SkEna, bool SpEna) {
    if (Count() >= SweepsMax)
        return false;
    auto sweep = std::make_unique<TOneSweep>();
    LastInfo = s;
    int32_t color = LastColor;
    // Automatic colours cycle through 16 palette entries, index 15 being followed by 0; LastColor
    // is used only when AutoColors is off and is not changed here.
    if (AutoColors) {
        LastColorIndx = (LastColorIndx + 1) % 16;
        color = Palette[static_cast<std::size_t>(LastColorIndx)];
    }
    // Both the sweep's Info and the item text take the same text s.
    sweep->NaplnSwp(LastInfo, ff, v, Rf, Sk, Sp, nsrc, RfEna, SkEna, SpEna, color, LastWidth);
    return Append(std::move(sweep), LastInfo);
}

std::string TSweeps::GetInfo(int32_t i) const {
    return i >= 0 && i < Count() ? items_[static_cast<std::size_t>(i)].second->Info : std::string();
}
bool TSweeps::SetInfo(int32_t i, const std::string& cmnt) {
    TOneSweep* s = Item(i);
    if (s)
        s->Info = cmnt;
    return s != nullptr;
}
// The getters give 0, 1, false or an empty text for a bad index; the setters report false.
int32_t TSweeps::GetColor(int32_t i) const {
    return i >= 0 && i < Count() ? items_[static_cast<std::size_t>(i)].second->Color : 0;
}
bool TSweeps::SetColor(int32_t i, int32_t cl) {
    TOneSweep* s = Item(i);
    if (s)
        s->Color = cl;
    return s != nullptr;
}
int32_t TSweeps::GetWidth(int32_t i) const {
    return i >= 0 && i < Count() ? items_[static_cast<std::size_t>(i)].second->Width : 1;
}
bool TSweeps::SetWidth(int32_t i, int32_t wi) {
    TOneSweep* s = Item(i);
    // Widths of 0 or less are refused and leave the old width.
    if (!s || wi <= 0)
        return false;
    s->Width = wi;
    return true;
}
bool TSweeps::GetVisible(int32_t i) const {
    return i >= 0 && i < Count() && items_[static_cast<std::size_t>(i)].second->ShowMe;
}
bool TSweeps::SetVisible(int32_t i, bool vi) {
    TOneSweep* s = Item(i);
    if (s)
        s->ShowMe = vi;
    return s != nullptr;
}
bool TSweeps::Remove(int32_t i) {
    if (i < 0 || i >= Count())
        return false;
    items_.erase(items_.begin() + i);
    // Removing the last sweep clears IsActive; this never sets it.
    if (IsActive)
        IsActive = Count() > 0;
    return true;
}
void TSweeps::RemoveAll() {
    while (!items_.empty())
        items_.pop_back();
    IsActive = false;
}

void TSweeps::GrConverAll(const TSweepView& v) {
    // Must run after the graph's scales or the view change, since Kresli only draws the stored
    // rows.
    for (auto& item : items_)
        item.second->GrConv(v);
}

std::string TSweeps::SetupSection() const {
    // Writes exactly the keys that AnalyzeIni reads, closed by an empty line.
    auto b = [](bool v) { return v ? "TRUE" : "FALSE"; };
    return StpHeader + "\r\nAutoColors=" + b(AutoColors) +
           "\r\nLastColor=" + std::to_string(LastColor) +
           "\r\nLastWidth=" + std::to_string(LastWidth) + "\r\nNoComment=" + b(NoComment) +
           "\r\n\r\n";
}

void TSweeps::AnalyzeIni(const std::string& sa, const std::string& s) {
    int32_t v = 0;
    // Unknown keys are ignored, and a value that does not parse keeps the current setting;
    // LastWidth accepts only 1..25.
    if (sa == "AutoColors")
        AutoColors = StrIsTrue(s);
    else if (sa == "LastColor") {
        if (TokenToInt(Trimmed(s), v))
            LastColor = v;
    } else if (sa == "LastWidth") {
        if (TokenToInt(Trimmed(s), v) && v >= 1 && v <= 25)
            LastWidth = v;
    } else if (sa == "NoComment")
        NoComment = StrIsTrue(s);
}

bool TSweeps::Save(int32_t i, std::string& Path) {
    const TOneSweep* s =
        i >= 0 && i < Count() ? items_[static_cast<std::size_t>(i)].second.get() : nullptr;
    if (!s)
        return false;
    std::string chosen;
    if (!ExecuteFileDialog(SaveDialogAt(Path, "Save as Text File"), chosen))
        return false;
    // Path takes the chosen name even when writing then fails; a cancelled dialog leaves Path
    // unchanged.
    Path = chosen;
    if (!s->SaveAscii(Path)) {
        WriteFailed(Path);
        return false;
    }
    return true;
}

// --- Memory-sweep text files ----------------------------------------------------------

namespace {

// Column kinds of a text file; ColFre is always the first column.
enum TCol {
    ColFre,
    RflRe,
    RflIm,
    RflMag,
    RflLog,
    RflSwr,
    RflDeg,
    RflRad,
    SpeLog,
    SpeMag,
    ScaLog,
    ScaMag
};

// Matched against the uppercased header words.
const std::pair<const char*, TCol> ColumnNames[] = {
    {"RFL_RE", RflRe},   {"RFL_IM", RflIm},   {"RFL_MAG", RflMag}, {"RFL_LOG", RflLog},
    {"RFL_SWR", RflSwr}, {"RFL_DEG", RflDeg}, {"RFL_RAD", RflRad}, {"SPE_LOG", SpeLog},
    {"SPE_MAG", SpeMag}, {"SCA_LOG", ScaLog}, {"SCA_MAG", ScaMag},
};

const char* ConsultAborted = "Consult Help for correct file structure.\r\n\r\n"
                             "Input file analysis aborted.";

// Splits on spaces and tabs, with runs collapsed: "a\t\tb c" gives {"a", "b", "c"}.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> w;
    std::string cur;
    for (char c : line) {
        if (c == ' ' || c == '\t') {
            if (!cur.empty())
                w.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        w.push_back(cur);
    return w;
}

std::string Upper(std::string s) {
    UpperCaseAscii(s);
    return s;
}

// Columns that yield the magnitude of the reflection, directly or by conversion.
bool IsMagnitude(TCol c) {
    return c == RflMag || c == RflLog || c == RflSwr;
}

// Where each source comes from: the last column of its group.
struct THeader {
    std::vector<TCol> Cols{ColFre};
    // -1 means absent; the positions index both Cols and each parsed data row.
    int A = -1, B = -1, Spe = -1, Sca = -1; // column positions
    bool Valid = false;
    bool RflValid = false;
};

// A LOG column is turned from dB into a voltage ratio and an SWR column into a reflection
// magnitude; MAG passes through.
Extended Magnitude(TCol c, Extended x) {
    if (c == RflLog)
        return DbToVoltRatio(x);
    if (c == RflSwr)
        return VswrToRefl(x);
    return x;
}

} // namespace

TAsciiSweep ReadAsciiSweep(const std::vector<std::string>& lines, int32_t lastColor,
                           int32_t lastWidth) {
    // Handles lines in order. Text from a '{' line through the next line holding '}' is skipped,
    // as are empty and '!' lines. A line holding "# " is a header, a '*' line carries Info, Color
    // or Width, and anything else is a data row that needs a header before it. The first error
    // stops the reading and is returned in Error with the rows gathered so far, so callers must
    // test Error.
    TAsciiSweep r;
    r.Color = lastColor;
    const int32_t count = static_cast<int32_t>(lines.size());
    if (count < 2) {
        r.Error = "Less than 2 lines in source file: Nlines=" + std::to_string(count) + "\r\n" +
                  ConsultAborted;
        return r;
    }
    // MHz is assumed when the header names no unit.
    Extended mult = 1e6;
    THeader h;
    bool inComment = false;
    for (int32_t n = 0; n < count; ++n) {
        const std::string& line = lines[static_cast<std::size_t>(n)];
        if (inComment) {
            if (line.find('}') != std::string::npos)
                inComment = false;
            continue;
        }
        if (line.empty() || line[0] == '!')
            continue;
        if (line[0] == '{') {
            inComment = true;
            continue;
        }
        const std::string where = std::to_string(n) + ":\r\n    " + line + "\r\n\r\n";
        if (line.find("# ") != std::string::npos) {
            // Words after the first are checked both as units and as column names. Cols keeps the
            // columns of any earlier header line, so the count check below covers all header lines
            // together.
            std::vector<std::string> w = Words(Upper(line));
            for (std::size_t i = 1; i < w.size(); ++i) {
                if (w[i] == "HZ")
                    mult = 1;
                else if (w[i] == "KHZ")
                    mult = 1e3;
                else if (w[i] == "MHZ")
                    mult = 1e6;
                else if (w[i] == "GHZ")
                    mult = 1e9;
                for (const auto& [name, col] : ColumnNames)
                    if (w[i] == name)
                        h.Cols.push_back(col);
            }
            // One to four data columns beside the frequency are allowed.
            const int extra = static_cast<int>(h.Cols.size()) - 1;
            if (extra < 1 || extra > 4) {
                r.Error = "Incorrect header column count in Line " + where + ConsultAborted;
                return r;
            }
            h.A = h.B = h.Spe = h.Sca = -1;
            for (int i = 1; i <= extra; ++i) {
                const TCol c = h.Cols[static_cast<std::size_t>(i)];
                if (c == RflRe || IsMagnitude(c))
                    h.A = i;
                else if (c == RflIm || c == RflDeg || c == RflRad)
                    h.B = i;
                else if (c == SpeLog || c == SpeMag)
                    h.Spe = i;
                else
                    h.Sca = i;
            }
            const TCol a = h.A >= 0 ? h.Cols[static_cast<std::size_t>(h.A)] : ColFre;
            const TCol b = h.B >= 0 ? h.Cols[static_cast<std::size_t>(h.B)] : ColFre;
            // The valid reflection layouts are a magnitude column alone, RE directly followed by
            // IM, or a magnitude directly followed by DEG or RAD. Example: "# MHz RFL_LOG RFL_DEG"
            // is valid, while "# MHz RFL_IM RFL_RE" is not.
            h.RflValid =
                (h.A >= 0 && h.B < 0 && IsMagnitude(a)) ||
                (h.A >= 0 && h.B == h.A + 1 &&
                 ((a == RflRe && b == RflIm) || (IsMagnitude(a) && (b == RflDeg || b == RflRad))));
            const bool other = h.Spe >= 0 || h.Sca >= 0;
            // With scalar or spectrum columns present, a bad reflection layout only warns and its
            // data is dropped; without them it is an error.
            if (other && h.A >= 0 && !h.RflValid)
                r.Warning = "Incorrect header for reflectometer data.\r\nConsult Help for correct "
                            "file structure.\r\n\r\nReflectometer data ignored.";
            if (!other && !h.RflValid) {
                r.Error = "Incorrect header - indicates no valid data.\r\nConsult Help for "
                          "correct file structure.\r\n\r\nReflectometer data ignored.";
                return r;
            }
            h.Valid = true;
            continue;
        }
        if (line[0] == '*') {
            const std::string rest = line.substr(1);
            const std::string up = Upper(rest);
            const auto info = up.find("INFO=");
            // "INFO=" anywhere makes the rest of the line, in its original case, the comment, and
            // the line is not searched for COLOR or WIDTH.
            if (info != std::string::npos) {
                r.Comment = rest.substr(info + 5);
                continue;
            }
            for (const std::string& word : Words(up)) {
                const auto eq = word.find('=');
                const std::string key = word.substr(0, eq);
                const std::string val = eq == std::string::npos ? "" : word.substr(eq + 1);
                int32_t v = 0;
                if (key == "COLOR") {
                    // A bad value falls back to the last colour or width, but still counts as
                    // given.
                    r.Color = TokenToInt(val, v) ? v : lastColor;
                    r.HaveColor = true;
                } else if (key == "WIDTH") {
                    r.Width = TokenToInt(val, v) && v >= 1 && v <= 25 ? v : lastWidth;
                    r.HaveWidth = true;
                }
            }
            continue;
        }
        if (!h.Valid) {
            r.Error = "Missing or incorrect header at Line " + where + ConsultAborted;
            return r;
        }
        std::vector<Extended> nums;
        // Numbers are read up to the first word that is not one, so a row written with decimal
        // commas gives a count that no longer matches.
        for (const std::string& word : Words(line)) {
            Extended x = 0;
            if (!TokenToReal(word, x))
                break;
            nums.push_back(x);
        }
        if (nums.size() != h.Cols.size()) {
            r.Error =
                "Conflict between column count obtained from header and data count in "
                "Line " +
                std::to_string(n) + ":\r\n   Header count = " + std::to_string(h.Cols.size()) +
                "\r\n   Data count = " + std::to_string(nums.size()) + "\r\n   Line = " + line +
                "\r\nMay be due to incorrect file structure or incorrect decimal "
                "separator.\r\n  - Decimal separator must be POINT not comma for file "
                "analysis.\r\n  - Consult Help for correct file structure.\r\n\r\n"
                "Input file analysis aborted.";
            return r;
        }
        if (static_cast<int32_t>(r.Fre.size()) >= SweepPointsMax) {
            r.Error = "More than " + std::to_string(SweepPointsMax) +
                      " data rows in source file.\r\n" + ConsultAborted;
            return r;
        }
        // The file's frequency is scaled to Hz by the header unit, then converted to counts.
        r.Fre.push_back(HzToFre(nums[0] * mult));
        complex g{};
        if (h.RflValid) {
            const TCol a = h.Cols[static_cast<std::size_t>(h.A)];
            const Extended x = nums[static_cast<std::size_t>(h.A)];
            if (h.B < 0) {
                g = {Magnitude(a, x), 0};
            } else if (a == RflRe) {
                g = {x, nums[static_cast<std::size_t>(h.B)]};
            } else {
                // The phase is held in degrees; radians are converted, so pi becomes 180.
                Extended deg = nums[static_cast<std::size_t>(h.B)];
                if (h.Cols[static_cast<std::size_t>(h.B)] == RflRad)
                    deg *= 180 / std::numbers::pi_v<Extended>;
                g = {Magnitude(a, x), deg};
                PolarDegToComplex(g);
            }
        }
        // A zero reflection is stored even without valid reflection data, so all vectors keep one
        // entry per row.
        r.Rfl.push_back(g);
        auto level = [&](int pos) -> Extended {
            if (pos < 0)
                return 0;
            const TCol c = h.Cols[static_cast<std::size_t>(pos)];
            const Extended x = nums[static_cast<std::size_t>(pos)];
            // MAG columns are converted to dB, and LOG columns are used as they are; an absent
            // column gives 0.
            return c == SpeMag || c == ScaMag ? VoltRatioToDb(x) : x;
        };
        r.Spe.push_back(level(h.Spe));
        r.Ska.push_back(level(h.Sca));
    }
    r.RflValid = h.RflValid;
    r.SpeColumn = h.Spe >= 0;
    r.SkaColumn = h.Sca >= 0;
    // A file with headers but no data rows is refused.
    if (r.Fre.empty())
        r.Error = "No valid data found.\r\nConsult Help for correct file structure.";
    return r;
}

bool TSweeps::LoadAscii(std::string& Path, const TSweepView& v) {
    TFileDlgParams p = SaveDialogAt(Path, "Load Text File");
    p.Save = false;
    p.OverwritePrompt = false;
    p.FileMustExist = true;
    std::string chosen;
    if (!ExecuteFileDialog(p, chosen))
        return false;
    Path = chosen;
    std::vector<std::string> lines;
    TTextFile f;
    // A file that cannot be opened leaves no lines, which the reader reports as fewer than 2
    // lines.
    if (f.Open(Path)) {
        std::string line;
        while (!f.Eof() && f.ReadLine(line))
            lines.push_back(line);
    }
    const TAsciiSweep r = ReadAsciiSweep(lines, LastColor, LastWidth);
    // A warning is shown only when no error follows it.
    if (!r.Warning.empty() && r.Error.empty())
        MessageDlg(r.Warning, TMsgDlgType::Warning, mbOK);
    if (!r.Error.empty()) {
        MessageDlg(r.Error, TMsgDlgType::Error, mbOK);
        return false;
    }
    const auto n = static_cast<int32_t>(r.Fre.size());
    // The reflection pointer is null unless its layout was valid; the scalar and spectrum columns
    // are taken only when the file had them.
    if (!Pridaj(r.Comment, r.Fre.data(), v, r.RflValid ? r.Rfl.data() : nullptr, r.Ska.data(),
                r.Spe.data(), n, r.RflValid, r.SkaColumn, r.SpeColumn)) {
        MessageDlg("Adding loaded data to trace memory fail.", TMsgDlgType::Error, mbOK);
        return false;
    }
    IsActive = true;
    TOneSweep* added = Item(Count() - 1);
    // The file's colour replaces the automatic one; without a COLOR line that is LastColor. The
    // width is replaced only when the file gave one.
    added->Color = r.Color;
    if (r.HaveWidth)
        added->Width = r.Width;
    return true;
}

// --- All sweeps ------------------------------------------------------------------------

void TBareSweep::NaplnBareSwp(const complex* Rf, const Extended* Sk, const Extended* Sp,
                              int32_t nsrc, bool RfEna, bool SkEna, bool SpEna) {
    // A bare sweep has no frequencies of its own; it uses the list NaplnFre stored in TAllSweeps.
    const int32_t n = ClampPoints(nsrc);
    Kedy = NowDateTime();
    RflEna = RfEna;
    SkaEna = SkEna;
    SpeEna = SpEna;
    if (RfEna)
        CopyFirst(Rfl, Rf, n);
    if (SkEna)
        CopyFirst(Ska, Sk, n);
    if (SpEna)
        CopyFirst(Spe, Sp, n);
}

const TBareSweep* TAllSweeps::Item(int32_t i) const {
    return i >= 0 && i < Count() ? items_[static_cast<std::size_t>(i)].get() : nullptr;
}

// Sets the one frequency list shared by every recorded bare sweep.
void TAllSweeps::NaplnFre(const int32_t* ff, int32_t nsrc) {
    const int32_t n = ClampPoints(nsrc);
    nf = static_cast<uint16_t>(n);
    CopyFirst(Fre, ff, n);
}

int TAllSweeps::PridajBareSweep(const std::string& s, const complex* Rf, const Extended* Sk,
                                const Extended* Sp, int32_t nsrc, bool RfEna, bool SkEna,
                                bool SpEna) {
    (void)s; // the item text of a recorded sweep is never shown
    // Returns 0 when stored, 1 when the list is full and 2 when memory runs out; on failure
    // nothing is added.
    if (Count() >= SweepsMax)
        return 1;
    try {
        auto b = std::make_unique<TBareSweep>();
        b->NaplnBareSwp(Rf, Sk, Sp, nsrc, RfEna, SkEna, SpEna);
        items_.push_back(std::move(b));
    } catch (const std::bad_alloc&) {
        return 2;
    }
    return 0;
}

std::string TAllSweeps::TableText() const {
    if (items_.empty())
        return {};
    const TBareSweep& first = *items_.front();
    // The first sweep's flags decide the columns for all sweeps.
    const bool rfl = first.RflEna, ska = first.SkaEna, spe = first.SpeEna;
    std::string t = "Info=" + Info + "\r\nStart=" + DateTimeToText(0, first.Kedy) +
                    "\r\nStop=" + DateTimeToText(0, items_.back()->Kedy) + "\r\nMHz";
    const int32_t k = Count();
    // One title per sweep and quantity: with two sweeps, "R.Mg_000\tR.Mg_001\tR.Dg_000\tR.Dg_001".
    // Each row then holds all magnitudes, then all phases, then the scalar and spectrum values,
    // with 0 where a sweep is shorter.
    auto titles = [&](const char* prefix) {
        for (int32_t i = 0; i < k; ++i)
            t += std::string("\t") + prefix + ThreeDigits(i);
    };
    if (rfl) {
        titles("R.Mg_");
        titles("R.Dg_");
    }
    if (ska)
        titles("Sc.dB_");
    if (spe)
        titles("Sp.dB_");
    t += "\r\n";
    auto at = [](const auto& v, int32_t j) {
        return j < static_cast<int32_t>(v.size()) ? v[static_cast<std::size_t>(j)]
                                                  : std::decay_t<decltype(v[0])>{};
    };
    const int32_t n = std::min<int32_t>(nf, static_cast<int32_t>(Fre.size()));
    for (int32_t j = 0; j < n; ++j) {
        t += Mhz(Fre[static_cast<std::size_t>(j)]);
        if (rfl) {
            for (const auto& s : items_)
                t += "\t" + FloatToTextFixed(ComplexAbs(at(s->Rfl, j)), 4);
            for (const auto& s : items_)
                t += "\t" + FloatToTextFixed(ComplexArgDeg(at(s->Rfl, j)), 3);
        }
        if (ska)
            for (const auto& s : items_)
                t += "\t" + FloatToTextFixed(at(s->Ska, j), 3);
        if (spe)
            for (const auto& s : items_)
                t += "\t" + FloatToTextFixed(at(s->Spe, j), 3);
        t += "\r\n";
    }
    return t;
}

bool TAllSweeps::Save(std::string& Path) {
    if (items_.empty())
        return false;
    std::string text;
    int modal = 0;
    InputDialog("Saving All Sweeps", "Comment:", Info, text, modal);
    if (modal != mrOk)
        return false;
    // Info keeps the new comment even when the file dialog is then cancelled.
    Info = text;
    std::string chosen;
    if (!ExecuteFileDialog(SaveDialogAt(Path, "Save All Sweeps as Text File"), chosen))
        return false;
    Path = chosen;
    if (!WriteWholeFile(Path, TableText())) {
        WriteFailed(Path);
        return false;
    }
    return true;
}

// --- The stores -------------------------------------------------------------------------

void CreateSweepStores() {
    // Any existing stores are freed first, so a second call replaces them.
    FreeSweepStores();
    MemSweeps = new TSweeps;
    RefTrace = new TOneSweep;
    AllSweeps = new TAllSweeps;
    MemSweeps->Init();
    AllSweeps->Init();
}

void FreeSweepStores() {
    // Each pointer is reset to null after its delete, so a second call is harmless.
    delete AllSweeps;
    AllSweeps = nullptr;
    delete MemSweeps;
    MemSweeps = nullptr;
    delete RefTrace;
    RefTrace = nullptr;
}

// --- Screen conversion and drawing ------------------------------------------------------

namespace {

Extended Clamped(Extended x) {
    // NaN and any magnitude beyond 1e15 both become +1e15, even for large negative values.
    return std::isnan(x) || std::fabs(x) > 1e15L ? 1e15L : x;
}

// A scalar or spectrum level x in the display type's quantity.
// XToPixel and YToPixel of the graph, rounded in double precision: the
// same pixel, at a fraction of the cost over thousands of stored points.
struct TPixelMap {
    // The pixel is (v - Origin) * Scale, held within ±PixelClamp and rounded; NaN gives
    // +PixelClamp. Example: Origin 0, Scale 2 and v 3.3 give 6.6, which rounds to 7.
    double Origin, Scale;
    int32_t operator()(Extended v) const {
        double p = (static_cast<double>(v) - Origin) * Scale;
        if (std::isnan(p))
            return static_cast<int32_t>(PixelClamp);
        p = std::clamp(p, -static_cast<double>(PixelClamp), static_cast<double>(PixelClamp));
        return static_cast<int32_t>(std::lround(p));
    }
};

Extended LevelValue(int32_t typ, Extended x, Extended prevod) {
    // Display types 0 to 2 give a ratio, the dB value itself or a VSWR. Type 10 turns dBm into
    // watts (30 dBm gives 1 W) times prevod, type 11 adds prevod to the dB value, type 12
    // multiplies the volts by prevod, and type 13 adds 10·log10(0.05), about -13.01 dB, plus
    // prevod. Any other type gives 0.
    switch (typ) {
    case 0:
        return DbToVoltRatio(x);
    case 1:
        return x;
    case 2:
        return ReflToVswr(DbmToVolt(x));
    case 10:
        return std::pow(10.0L, x / 10) * 0.001L * prevod;
    case 11:
        return x + prevod;
    case 12:
        return DbmToVolt(x) * prevod;
    case 13:
        return x + 10 * std::log10(0.05L) + prevod;
    default:
        return 0;
    }
}

} // namespace

void TOneSweep::GrConv(const TSweepView& v) {
    const auto n =
        static_cast<std::size_t>(std::min<int32_t>(nf, static_cast<int32_t>(Fre.size())));
    for (auto* a : {&Xg, &Yg0, &Yg1, &Yg2})
        a->resize(n);
    // A source is converted only when it is enabled, shown in the view and long enough; the other
    // rows are only resized.
    const bool rfl = RflEna && v.Shown[1] && Rfl.size() >= n;
    const bool ska = SkaEna && v.Shown[5] && Ska.size() >= n;
    const bool spe = SpeEna && v.Shown[6] && Spe.size() >= n;
    const TPixelMap px{static_cast<double>(XOrigin), static_cast<double>(XScale)};
    const TPixelMap py{static_cast<double>(YOrigin), static_cast<double>(YScale)};
    for (std::size_t i = 0; i < n; ++i) {
        // The X axis is the frequency divided by Fdelit, linear or log10; a non-positive frequency
        // on a log axis is put at pixel -1.
        const Extended x = static_cast<Extended>(Fre[i]) / v.Fdelit;
        if (v.Xlin)
            Xg[i] = px(x);
        else
            Xg[i] = x > 0 ? px(std::log10(x)) : -1;
        if (rfl) {
            const complex g{Clamped(Rfl[i].re), Clamped(Rfl[i].im)};
            // In a locus view the reflection itself is the position and replaces Xg; display type
            // 7 turns the plane, using im as x and -re as y.
            if (v.IsLocus) {
                if (v.DisTyp == 7) {
                    Xg[i] = px(g.im);
                    Yg0[i] = py(-g.re);
                } else {
                    Xg[i] = px(g.re);
                    Yg0[i] = py(g.im);
                }
            } else {
                Extended y = 0;
                const Extended mag2 = ComplexAbs2(g);
                switch (v.DisTyp) {
                case 0:
                    y = ComplexAbs(g);
                    break;
                case 1:
                    // A pixel row needs no extended logarithm, which is
                    // most of the time of a redraw with many sweeps.
                    y = mag2 <= 1e-16L ? -160 : 10 * std::log10(static_cast<double>(mag2));
                    break;
                case 2:
                    y = ReflToVswr(ComplexAbs(g));
                    break;
                case 3:
                    y = ComplexArgDeg(g);
                    break;
                default:
                    break;
                }
                Yg0[i] = py(y);
            }
        }
        if (ska)
            Yg1[i] = py(v.DisTyp == 20 ? 0 : LevelValue(v.DisTyp, Ska[i], v.Prevod));
        if (spe)
            Yg2[i] = py(LevelValue(v.DisTyp, Spe[i], v.Prevod));
    }
}

int32_t TOneSweep::Shade(int32_t base, int32_t c) {
    // Works per byte over the low three bytes. Where base's byte is above 128, c's byte is
    // darkened to 0.8 of itself; otherwise it is lightened by 0.8 of its distance to 255. Example:
    // bytes 200 and 200 give 160, and 50 and 50 give 91.
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const auto b = static_cast<int32_t>((static_cast<uint32_t>(base) >> shift) & 0xFF);
        const auto x = static_cast<int32_t>((static_cast<uint32_t>(c) >> shift) & 0xFF);
        const long y = b > 128 ? std::lrint(0.8 * x) : 255 - std::lrint(0.8 * (255 - x));
        out |= static_cast<uint32_t>(std::clamp<long>(y, 0, 255)) << shift;
    }
    return static_cast<int32_t>(out);
}

void TOneSweep::Kresli(const TActiveTrace& TraceActive) const {
    if (!ShowMe)
        return;
    // Drawn traces take the full colour, then one shade, then a shade of the shade, in the order
    // reflection, scalar, spectrum; only drawn traces advance the count.
    const int32_t shades[3] = {Color, Shade(Color, Color), Shade(Color, Shade(Color, Color))};
    int next = 0;
    const int n = std::min<int>(nf, static_cast<int>(Xg.size()));
    auto draw = [&](const std::vector<int32_t>& rows) {
        TracePenColor = static_cast<TColor>(shades[next++]);
        TracePenWidth = Width;
        // Draws the smallest of nf, Xg's size and the row's size in points.
        DrawPolyline(Xg.data(), rows.data(), std::min<int>(n, static_cast<int>(rows.size())));
    };
    if (RflEna && TraceActive[1])
        draw(Yg0);
    if (SkaEna && TraceActive[5])
        draw(Yg1);
    if (SpeEna && TraceActive[6])
        draw(Yg2);
    // Restores the shared pen width for whatever draws next.
    TracePenWidth = 1;
}

void TSweeps::KresliAll(const TActiveTrace& TraceActive) const {
    // Drawn in list order, so later sweeps cover earlier ones.
    for (const auto& item : items_)
        item.second->Kresli(TraceActive);
}
