#include "core/TauxD.h"

#include "core/Det0.h"
#include "core/FilesWin.h"
#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/NewStr.h"
#include "core/RecIO.h"
#include "core/Spe_m.h"
#include "ui/InpD.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <memory>

complex* MeasRfl = nullptr;
Extended* MeasIncident = nullptr;
Extended* MeasSca = nullptr;
Extended* MeasSpe = nullptr;
Extended* ScaAverage = nullptr;
Extended* ShownDet1 = nullptr;
Extended* ShownDet2 = nullptr;
Extended* ShownDet3 = nullptr;
Extended* ShownDet4 = nullptr;
Extended* ShownSca = nullptr;
Extended* ShownSpe = nullptr;
TScreenColumn* TraceScreenY = nullptr;

namespace {

Extended* NewExtBlock() {
    return new Extended[MaxTdr2Count]();
}

void FreeExt(Extended*& p) {
    delete[] p;
    p = nullptr;
}

} // namespace

void AllocDataBuffers() {
    FreeDataBuffers();
    MeasRfl = new complex[MaxPtsCount]();
    MeasIncident = NewExtBlock();
    MeasSca = NewExtBlock();
    MeasSpe = NewExtBlock();
    ScaAverage = NewExtBlock();
    ShownDet1 = NewExtBlock();
    ShownDet2 = NewExtBlock();
    ShownDet3 = NewExtBlock();
    ShownDet4 = NewExtBlock();
    ShownSca = NewExtBlock();
    ShownSpe = NewExtBlock();
    TraceScreenY = new TScreenColumn[TraceCount]();
}

void FreeDataBuffers() {
    delete[] MeasRfl;
    MeasRfl = nullptr;
    FreeExt(MeasIncident);
    FreeExt(MeasSca);
    FreeExt(MeasSpe);
    FreeExt(ScaAverage);
    FreeExt(ShownDet1);
    FreeExt(ShownDet2);
    FreeExt(ShownDet3);
    FreeExt(ShownDet4);
    FreeExt(ShownSca);
    FreeExt(ShownSpe);
    delete[] TraceScreenY;
    TraceScreenY = nullptr;
}

bool IsInvalidPoint(const complex& g) {
    constexpr Extended limit = InvalidPointValue / 2;
    return std::fabs(g.re) >= limit || std::fabs(g.im) >= limit;
}

// --- Text lists ---------------------------------------------------------------

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (path.empty())
        return false;
    QSaveFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const auto n = static_cast<qint64>(bytes.size());
    if (n > 0 && f.write(reinterpret_cast<const char*>(bytes.data()), n) != n) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool WriteWholeFile(const std::string& path, const std::string& text) {
    return WriteWholeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool ReadTxtFreList(const std::string& path, std::vector<int32_t>& list, bool& readFailed) {
    list.clear();
    readFailed = false;
    TTextFile f;
    if (!f.Open(path))
        return false;
    int32_t last = 0;
    std::string line;
    while (!f.Eof() && static_cast<int32_t>(list.size()) < FreListMax) {
        if (!f.ReadLine(line) || f.TakeIoResult() != 0) {
            readFailed = true;
            list.clear();
            return false;
        }
        const auto comma = line.find(',');
        if (comma != std::string::npos)
            line[comma] = '.';
        Extended hz = 0;
        if (!TokenToReal(Trimmed(line), hz))
            continue;
        const int32_t count = HzToFre(hz);
        if (count > last) {
            list.push_back(count);
            last = count;
        }
    }
    return true;
}

bool WriteTxtFreList(const std::string& path, const int32_t* counts, int32_t n) {
    std::string text;
    for (int32_t i = 0; i < n; ++i) {
        text += FloatToTextNorm(FreToHz(counts[i]));
        text += "\r\n";
    }
    return WriteWholeFile(path, text);
}

// --- Binary lists ---------------------------------------------------------------

namespace {

constexpr int TagId = 0;
constexpr int TagComment = 1;
constexpr int TagList = 2;
constexpr int TagCalVal = 3;    // + calibration index
constexpr int TagCalFreq = 7;   // + calibration index
constexpr int TagCalPower = 11; // + calibration index
constexpr int TagLastKnown = 240;
constexpr std::size_t ShortTextWidth = FreRecSize - 2;
constexpr std::size_t CommentMax = 255;

void PutText(TRecWriter& w, int tag, const std::string& s) {
    w.U8(static_cast<uint8_t>(tag));
    w.ShortStr(s, ShortTextWidth);
}

void PutInt(TRecWriter& w, int tag, int32_t v) {
    w.U8(static_cast<uint8_t>(tag));
    w.I32(v);
    w.Zeros(FreRecSize - 5);
}

void PutDouble(TRecWriter& w, int tag, double v) {
    w.U8(static_cast<uint8_t>(tag));
    w.Double(v);
    w.Zeros(FreRecSize - 9);
}

bool Selected(uint16_t selection, int bit) {
    return (selection & (1u << bit)) != 0;
}

// A short text field whose length byte stays within the field.
bool GetText(const uint8_t* rec, std::string& s) {
    const uint8_t len = rec[1];
    if (len > ShortTextWidth)
        return false;
    s.assign(reinterpret_cast<const char*>(rec + 2), len);
    return true;
}

} // namespace

std::vector<uint8_t> EncodeFreFile(const TFreFileData& d, uint16_t selection) {
    TRecWriter w;
    PutText(w, TagId, FreFileId);
    const std::string comment = d.Comment.substr(0, CommentMax);
    for (std::size_t i = 0; i < comment.size(); i += ShortTextWidth)
        PutText(w, TagComment, comment.substr(i, ShortTextWidth));
    if (Selected(selection, TagList)) {
        const int32_t n = std::clamp(d.NList, 0, FreListMax);
        for (int32_t i = 0; i < n; ++i)
            PutInt(w, TagList, d.List[static_cast<std::size_t>(i)]);
    }
    for (int c = 0; c < FreCalCount; ++c) {
        const TFreCal& cal = d.Cal[static_cast<std::size_t>(c)];
        if (!Selected(selection, TagCalVal + c) || !cal.Have)
            continue;
        const int32_t n = std::clamp(cal.N, 0, FreListMax);
        for (int32_t i = 0; i < n; ++i)
            PutInt(w, TagCalFreq + c, cal.Freq[static_cast<std::size_t>(i)]);
        for (int32_t i = 0; i < n; ++i)
            PutDouble(w, TagCalVal + c, static_cast<double>(cal.Val[static_cast<std::size_t>(i)]));
        PutDouble(w, TagCalPower + c, cal.Power);
    }
    return w.Data();
}

bool DecodeFreFile(const uint8_t* data, std::size_t size, uint16_t selection, TFreFileData& d,
                   TFreReadResult& found) {
    if (size == 0 || size % FreRecSize != 0)
        return false;
    auto work = std::make_unique<TFreFileData>(d);
    TFreReadResult res;
    // Records seen per tag 2..10, taken or not: more than a list holds makes
    // the file invalid.
    std::array<int32_t, TagCalFreq + FreCalCount> seen{};
    std::string comment;
    const std::size_t records = size / FreRecSize;
    for (std::size_t r = 0; r < records; ++r) {
        const uint8_t* rec = data + r * FreRecSize;
        const int tag = rec[0];
        if (r == 0 && tag != TagId)
            return false;
        if (tag > TagLastKnown)
            return false;
        if (tag == TagId) {
            std::string id;
            if (!GetText(rec, id) || id != FreFileId)
                return false;
            continue;
        }
        if (tag == TagComment) {
            std::string piece;
            if (!GetText(rec, piece))
                return false;
            if (comment.size() < CommentMax)
                comment += piece.substr(0, CommentMax - comment.size());
            continue;
        }
        TRecReader rd(rec + 1, FreRecSize - 1);
        if (tag >= TagCalPower && tag < TagCalPower + FreCalCount) {
            const int c = tag - TagCalPower;
            if (Selected(selection, TagCalVal + c)) {
                work->Cal[static_cast<std::size_t>(c)].Power = rd.Double();
                res.PowerRead[static_cast<std::size_t>(c)] = true;
            }
            continue;
        }
        if (tag > TagCalFreq + FreCalCount - 1)
            continue; // 15..240: not ours
        // The first FreListMax records of a tag are taken; a longer file is
        // still a good file.
        if (seen[static_cast<std::size_t>(tag)] >= FreListMax)
            continue;
        ++seen[static_cast<std::size_t>(tag)];
        if (!Selected(selection, tag))
            continue;
        const auto k = static_cast<std::size_t>(seen[static_cast<std::size_t>(tag)] - 1);
        if (tag == TagList) {
            work->List[k] = rd.I32();
            res.NList = static_cast<int32_t>(k) + 1;
        } else if (tag < TagCalFreq) {
            const int c = tag - TagCalVal;
            work->Cal[static_cast<std::size_t>(c)].Val[k] = rd.Double();
            res.NVal[static_cast<std::size_t>(c)] = static_cast<int32_t>(k) + 1;
        } else {
            const int c = tag - TagCalFreq;
            work->Cal[static_cast<std::size_t>(c)].Freq[k] = rd.I32();
            res.NFreq[static_cast<std::size_t>(c)] = static_cast<int32_t>(k) + 1;
        }
    }
    work->Comment = comment;
    if (Selected(selection, TagList))
        work->NList = res.NList;
    for (int c = 0; c < FreCalCount; ++c) {
        if (!Selected(selection, TagCalVal + c))
            continue;
        TFreCal& cal = work->Cal[static_cast<std::size_t>(c)];
        const auto ci = static_cast<std::size_t>(c);
        cal.N = res.NVal[ci];
        cal.Have = res.NVal[ci] > 0 && res.NVal[ci] == res.NFreq[ci];
    }
    d = *work;
    found = res;
    return true;
}

// --- Frequency-list commands -------------------------------------------------------

std::string LastFreComment;

namespace {

constexpr const char* TxtFilter = "TXT file (*.txt)|*.txt|Any file (*.*)|*.*";
constexpr const char* FreFilter = "FRE file (*.fre)|*.fre|Any file (*.*)|*.*";

TFileDlgParams DialogAt(const std::string& path, bool save, const char* title, const char* ext,
                        const char* filter) {
    TFileDlgParams p;
    p.Save = save;
    p.Title = title;
    p.DefaultExt = ext;
    p.Filter = filter;
    std::string folder, name, extension;
    SplitFileName(path, folder, name, extension);
    p.InitialDir = folder;
    p.FileName = name + extension;
    p.OverwritePrompt = save;
    p.FileMustExist = !save;
    return p;
}

void IncorrectFile(const std::string& path) {
    MessageDlg("Incorrect frequency file :" + path + "\r\nOperation aborted",
               TMsgDlgType::Information, mbOK);
}

void CannotCreate() {
    MessageDlg("File cannot be created", TMsgDlgType::Error, mbOK);
}

// The four calibrations in file order: scalar Normal, scalar Semivector,
// spectrum Normal, spectrum Semivector.
TScaCal& CalOf(int c, int& kind) {
    kind = c & 1;
    return c < 2 ? KufObj->Skalar->Cal : KufObj->Spe->Cal;
}

void CalToFile(const TScaCal& cal, int kind, TFreCal& f) {
    const auto k = static_cast<std::size_t>(kind);
    f.Have = cal.Have[k];
    f.N = std::min<int32_t>(cal.NCal[k], FreListMax);
    // All entries: on reading, those beyond the file's count stay as they are.
    std::copy_n(cal.CalFreq[k].begin(), std::min<std::size_t>(FreListMax, cal.CalFreq[k].size()),
                f.Freq.begin());
    std::copy_n(cal.CalVal[k].begin(), std::min<std::size_t>(FreListMax, cal.CalVal[k].size()),
                f.Val.begin());
    f.Power = cal.CalPower[k];
}

// Everything a read may change, as it is now.
std::unique_ptr<TFreFileData> CurrentData() {
    auto d = std::make_unique<TFreFileData>();
    const TKuf& k = *KufObj;
    d->NList = std::min<int32_t>(k.Nlist, FreListMax);
    std::copy(k.FrList.begin(), k.FrList.end(), d->List.begin());
    for (int c = 0; c < FreCalCount; ++c) {
        int kind = 0;
        const TScaCal& cal = CalOf(c, kind);
        CalToFile(cal, kind, d->Cal[static_cast<std::size_t>(c)]);
    }
    return d;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    QFile f(QString::fromStdString(path));
    if (path.empty() || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray b = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    bytes.assign(b.begin(), b.end());
    return true;
}

bool WriteBinFreList(bool Quiet, std::string& Path, std::array<bool, 13>& Found,
                     uint16_t Selection) {
    if (!Quiet) {
        std::string chosen;
        if (!ExecuteFileDialog(DialogAt(Path, true, "Save Binary Frequency List", "fre", FreFilter),
                               chosen))
            return false;
        Path = chosen;
    }
    auto d = std::make_unique<TFreFileData>();
    if (Quiet) {
        std::string folder, name, ext;
        SplitFileName(Path, folder, name, ext);
        d->Comment = name + ext;
    } else {
        std::string text;
        int modal = 0;
        InputDialog("Enter comment", "Comment:", LastFreComment, text, modal);
        LastFreComment = text.substr(0, 255);
        d->Comment = LastFreComment;
    }
    const TKuf& k = *KufObj;
    d->NList = std::min<int32_t>(k.NBuilt, FreListMax);
    std::copy(k.FrBuilt.begin(), k.FrBuilt.end(), d->List.begin());
    for (int c = 0; c < FreCalCount; ++c) {
        int kind = 0;
        const TScaCal& cal = CalOf(c, kind);
        CalToFile(cal, kind, d->Cal[static_cast<std::size_t>(c)]);
    }
    if (!WriteWholeFile(Path, EncodeFreFile(*d, Selection))) {
        if (!Quiet)
            CannotCreate();
        return false;
    }
    Found.fill(true);
    return true;
}

bool ReadBinFreList(bool Quiet, std::string& Path, std::array<bool, 13>& Found,
                    uint16_t Selection) {
    const std::string oldPath = Path;
    if (!Quiet) {
        std::string chosen;
        if (!ExecuteFileDialog(
                DialogAt(Path, false, "Load Binary Frequency List", "fre", FreFilter), chosen))
            return false;
        Path = chosen;
    }
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(Path, bytes))
        return false;
    Found.fill(false);
    auto d = CurrentData();
    TFreReadResult res;
    if (!DecodeFreFile(bytes.data(), bytes.size(), Selection, *d, res)) {
        if (!Quiet)
            IncorrectFile(Path);
        Path = oldPath;
        return false;
    }
    TKuf& k = *KufObj;
    if (Selection & FreSelList) {
        std::copy(d->List.begin(), d->List.end(), k.FrList.begin());
        k.Nlist = static_cast<uint16_t>(d->NList);
        k.ListInfo = d->Comment;
        Found[0] = d->NList > 0;
    }
    for (int c = 0; c < FreCalCount; ++c) {
        if ((Selection & (1u << (3 + c))) == 0)
            continue;
        int kind = 0;
        TScaCal& cal = CalOf(c, kind);
        const auto kk = static_cast<std::size_t>(kind);
        const TFreCal& f = d->Cal[static_cast<std::size_t>(c)];
        cal.CalFreq[kk].assign(f.Freq.begin(), f.Freq.end());
        cal.CalVal[kk].assign(f.Val.begin(), f.Val.end());
        cal.NCal[kk] = static_cast<uint16_t>(f.N);
        cal.Have[kk] = f.Have;
        cal.CalPower[kk] = f.Power;
        Found[static_cast<std::size_t>(1 + c)] = f.Have;
    }
    if (Selection & ((1u << 3) | (1u << 4)))
        k.Skalar->Cal.CheckFlags();
    if (Selection & ((1u << 5) | (1u << 6)))
        k.Spe->Cal.CheckFlags();
    return true;
}

} // namespace

bool LoadTxtFreList(std::string& Path) {
    std::string chosen;
    if (!ExecuteFileDialog(DialogAt(Path, false, "Load Text Frequency List", "txt", TxtFilter),
                           chosen))
        return false;
    const std::string oldPath = Path;
    Path = chosen;
    std::vector<int32_t> list;
    bool readFailed = false;
    if (!ReadTxtFreList(Path, list, readFailed)) {
        if (readFailed) {
            IncorrectFile(Path);
            Path = oldPath;
        } else {
            MessageDlg("File \"" + Path + "\" cannot be opened", TMsgDlgType::Error, mbOK);
        }
        return false;
    }
    if (list.empty())
        return false;
    TKuf& k = *KufObj;
    std::copy(list.begin(), list.end(), k.FrList.begin());
    k.Nlist = static_cast<uint16_t>(list.size());
    k.ListInfo.clear();
    return true;
}

bool SaveTxtFreList(std::string& Path) {
    std::string chosen;
    if (!ExecuteFileDialog(DialogAt(Path, true, "Save Text Frequency List", "txt", TxtFilter),
                           chosen))
        return false;
    const std::string oldPath = Path;
    Path = chosen;
    const TKuf& k = *KufObj;
    // The sweep's own table, which differs from the plan table in
    // time-domain mode and with list plans.
    if (!WriteTxtFreList(Path, k.Fr.data(), std::min<int32_t>(k.N, FreListMax))) {
        Path = oldPath;
        CannotCreate();
        return false;
    }
    return true;
}

bool SaveLoadBinFreList(bool Load, bool Quiet, std::string& Path, std::array<bool, 13>& Found,
                        uint16_t Selection) {
    if (!KufObj || !KufObj->Skalar || !KufObj->Spe)
        return false;
    return Load ? ReadBinFreList(Quiet, Path, Found, Selection)
                : WriteBinFreList(Quiet, Path, Found, Selection);
}
