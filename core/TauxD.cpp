/*
 * Holds the global measurement and display buffers, and reads and writes frequency lists (plain
 * text and tagged binary .fre), measured-data files (.bid) and result exports (.txt and .gra).
 * Both binary formats are runs of fixed FreRecSize records, each starting with a tag byte. The
 * Encode and Decode functions convert between those bytes and TFreFileData or TBidData. The
 * command functions show the dialogs, move data between these structures and KufObj or DisplObj,
 * and write through QSaveFile. Decoding works on a separate copy that is handed back only when the
 * whole file is accepted. AllocDataBuffers must run before measured data are loaded, saved or
 * exported, since those paths index MeasSpe, MeasSca and MeasRfl.
 */
#include "core/TauxD.h"

#include "core/Det0.h"
#include "core/FilesWin.h"
#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/NewRut.h"
#include "core/NewStr.h"
#include "core/RecIO.h"
#include "core/SaveFile.h"
#include "core/Spe_m.h"
#include "core/Sweeps.h"
#include "ui/Displ.h"
#include "ui/InpD.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
    // The trailing () value-initialises the block, so all MaxTdr2Count entries start at zero.
    return new Extended[MaxTdr2Count]();
}

void FreeExt(Extended*& p) {
    delete[] p;
    p = nullptr;
}

} // namespace

void AllocDataBuffers() {
    // Freeing first lets repeated calls replace the buffers without leaking. Because every pointer
    // is nulled after delete, a second FreeDataBuffers call deletes nothing twice.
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
    // A point counts as invalid when either part reaches half of InvalidPointValue in magnitude,
    // not only when it equals that value exactly.
    return std::fabs(g.re) >= limit || std::fabs(g.im) >= limit;
}

// --- Text lists ---------------------------------------------------------------

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (path.empty())
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    QSaveFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return WriteAndCommit(f, reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qint64>(bytes.size()));
}

bool WriteWholeFile(const std::string& path, const std::string& text) {
    return WriteWholeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    QFile f(QString::fromStdString(path));
    // The QFile is built before the empty-path check, but it is opened only for a non-empty path.
    if (path.empty() || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray b = f.readAll();
    // readAll can return partial data after an error; checking error() turns that case into a
    // failure, and bytes is then left untouched.
    if (f.error() != QFileDevice::NoError)
        return false;
    bytes.assign(b.begin(), b.end());
    return true;
}

bool ReadTxtFreList(const std::string& path, std::vector<int32_t>& list, bool& readFailed) {
    list.clear();
    // The two failures are told apart here: an open failure returns false with readFailed still
    // false, while a read error mid-file sets readFailed and empties the list.
    readFailed = false;
    TTextFile f;
    if (!f.Open(path))
        return false;
    int32_t last = 0;
    std::string line;
    // Reading stops once FreListMax entries are kept, and the remaining lines are ignored.
    while (!f.Eof() && static_cast<int32_t>(list.size()) < FreListMax) {
        if (!f.ReadLine(line) || f.TakeIoResult() != 0) {
            readFailed = true;
            list.clear();
            return false;
        }
        const auto comma = line.find(',');
        // Only the first comma becomes a point, so a decimal comma such as "1,5e6" reads as 1.5e6.
        if (comma != std::string::npos)
            line[comma] = '.';
        Extended hz = 0;
        if (!TokenToReal(Trimmed(line), hz))
            continue;
        const int32_t count = HzToFre(hz);
        // Only strictly rising counts are kept; since `last` starts at 0, counts of 0 or below are
        // dropped too. The values 1e6, 2e6, 1.5e6 keep the first two, and a repeated 2e6 is
        // dropped.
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
        // Each frequency is written in Hz, one per line, with CRLF endings.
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
// Calibration c (counted from 0) uses tag TagCalVal + c for values, TagCalFreq + c for frequencies
// and TagCalPower + c for its power. The selection mask uses the same bit numbers, with bit
// TagCalVal + c covering all three tags.
constexpr int TagCalVal = 3;    // + calibration index
constexpr int TagCalFreq = 7;   // + calibration index
constexpr int TagCalPower = 11; // + calibration index
constexpr int TagLastKnown = 240;
// A text record holds the tag byte, a length byte, then up to FreRecSize - 2 characters.
constexpr std::size_t ShortTextWidth = FreRecSize - 2;
constexpr std::size_t CommentMax = 255;

void PutText(TRecWriter& w, int tag, const std::string& s) {
    w.U8(static_cast<uint8_t>(tag));
    w.ShortStr(s, ShortTextWidth);
}

void PutInt(TRecWriter& w, int tag, int32_t v) {
    w.U8(static_cast<uint8_t>(tag));
    w.I32(v);
    // The tag byte plus a 4-byte integer uses 5 bytes, and zeros pad the record to FreRecSize.
    w.Zeros(FreRecSize - 5);
}

void PutDouble(TRecWriter& w, int tag, double v) {
    w.U8(static_cast<uint8_t>(tag));
    w.Double(v);
    // The tag byte plus an 8-byte double uses 9 bytes.
    w.Zeros(FreRecSize - 9);
}

bool Selected(uint16_t selection, int bit) {
    return (selection & (1u << bit)) != 0;
}

// A short text field whose length byte stays within the field.
bool GetText(const uint8_t* rec, std::string& s) {
    const uint8_t len = rec[1];
    // Rejecting a length longer than the field keeps the assign below inside the record.
    if (len > ShortTextWidth)
        return false;
    s.assign(reinterpret_cast<const char*>(rec + 2), len);
    return true;
}

} // namespace

std::vector<uint8_t> EncodeFreFile(const TFreFileData& d, uint16_t selection) {
    // Records go out in this order: the id, the comment in ShortTextWidth pieces (none when it is
    // empty), the list, then for each selected calibration its frequencies, its values and one
    // power record.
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
        // A calibration is written only when its bit is selected and it has data (Have); otherwise
        // it gets no records at all, not even a power record.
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
    // The data must be a whole, non-zero number of records.
    if (size == 0 || size % FreRecSize != 0)
        return false;
    // Records are decoded into a copy that starts from d's values. d and found change only after
    // every record passes, and entries the file lacks keep d's values.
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
        // The first record must be the id, or the file is refused.
        if (r == 0 && tag != TagId)
            return false;
        // Tags above 240 make the file invalid; tags from TagCalPower + FreCalCount to 240 are
        // skipped further down.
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
            // Comment pieces are joined in file order and cut off at CommentMax characters.
            if (comment.size() < CommentMax)
                comment += piece.substr(0, CommentMax - comment.size());
            continue;
        }
        TRecReader rd(rec + 1, FreRecSize - 1);
        if (tag >= TagCalPower && tag < TagCalPower + FreCalCount) {
            const int c = tag - TagCalPower;
            if (Selected(selection, TagCalVal + c)) {
                // Each power record overwrites the last, so the last one for a calibration wins.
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
        // A record is counted before the selection test, so its position within its tag does not
        // depend on which parts are selected.
        ++seen[static_cast<std::size_t>(tag)];
        if (!Selected(selection, tag))
            continue;
        // k is the record's zero-based position within its tag. The third TagList record goes to
        // List[2] and sets NList to 3.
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
        // A selected calibration counts as present only when it has values and as many frequencies
        // as values. N follows the value count: 5 frequencies and 4 values give N 4 and Have
        // false. One missing from the file gives N 0.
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
    // The dialog opens in the folder of the remembered path, with its name and extension filled
    // in. Saving asks before overwriting, and loading requires an existing file.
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
    // An even c gives kind 0 and an odd c gives kind 1. Values 0 and 1 select the scalar module's
    // calibration, and 2 and 3 the spectrum module's, so c = 3 is the spectrum Semivector
    // calibration.
    kind = c & 1;
    return c < 2 ? KufObj->Skalar->Cal : KufObj->Spe->Cal;
}

void CalToFile(const TScaCal& cal, int kind, TFreCal& f) {
    const auto k = static_cast<std::size_t>(kind);
    f.Have = cal.Have[k];
    // The count is capped at FreListMax, the most a file can hold.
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
    // This gives the starting point for DecodeFreFile, so that a partial selection or a short file
    // leaves the rest as it is now.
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
    // A quiet save shows no dialogs and uses the file's name and extension as the comment.
    if (Quiet) {
        std::string folder, name, ext;
        SplitFileName(Path, folder, name, ext);
        d->Comment = name + ext;
    } else {
        std::string text;
        int modal = 0;
        InputDialog("Enter comment", "Comment:", LastFreComment, text, modal);
        // The comment is cut to 255 characters and remembered as the next dialog's default.
        LastFreComment = text.substr(0, 255);
        d->Comment = LastFreComment;
    }
    const TKuf& k = *KufObj;
    // The built sweep table (FrBuilt and NBuilt) is saved, not the list plan FrList.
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
    // On success every Found entry is set, whatever was selected.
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
    // Found is cleared only once the file has been read, so it keeps its old values when the read
    // fails.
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
        // Found[0] reports the list, and Found[1 + c] reports calibration c.
        Found[0] = d->NList > 0;
    }
    for (int c = 0; c < FreCalCount; ++c) {
        // Bit 3 + c matches the bit that DecodeFreFile tested for calibration c.
        if ((Selection & (1u << (3 + c))) == 0)
            continue;
        int kind = 0;
        TScaCal& cal = CalOf(c, kind);
        const auto kk = static_cast<std::size_t>(kind);
        const TFreCal& f = d->Cal[static_cast<std::size_t>(c)];
        // The whole arrays are copied back, including entries past N that the file did not set.
        cal.CalFreq[kk].assign(f.Freq.begin(), f.Freq.end());
        cal.CalVal[kk].assign(f.Val.begin(), f.Val.end());
        cal.NCal[kk] = static_cast<uint16_t>(f.N);
        cal.Have[kk] = f.Have;
        cal.CalPower[kk] = f.Power;
        Found[static_cast<std::size_t>(1 + c)] = f.Have;
    }
    // CheckFlags runs for a module only after one of its calibrations (bits 3 and 4 for scalar, 5
    // and 6 for spectrum) was replaced.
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
    // An empty list returns false with no message, and Path keeps the chosen file.
    if (list.empty())
        return false;
    TKuf& k = *KufObj;
    std::copy(list.begin(), list.end(), k.FrList.begin());
    k.Nlist = static_cast<uint16_t>(list.size());
    // Text files carry no comment, so the previous list's info is cleared.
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
    // Both module objects are required, because CalOf dereferences Skalar and Spe for every
    // calibration.
    if (!KufObj || !KufObj->Skalar || !KufObj->Spe)
        return false;
    return Load ? ReadBinFreList(Quiet, Path, Found, Selection)
                : WriteBinFreList(Quiet, Path, Found, Selection);
}

// --- Measured-data files ------------------------------------------------------------

std::string BidPath = "1.bid";
std::string RefTrBidPath = "1.bid";
std::string LastBidComment;
bool BidCaptionAsk = true;
bool BidCaptionUse = false;
TResultHooks ResultHooks;

namespace {

enum TBidTag {
    BidId = 0,
    BidComment = 1,
    BidDate = 2,
    BidFre = 3,
    BidBand = 4,
    BidChannels = 5,
    BidNper = 6,
    BidSpe = 7,
    BidSca = 8,
    BidRflRe = 9,
    BidRflIm = 10,
    BidComb = 11,
    BidTagLimit = 12,
};

// The tag byte plus two 4-byte integers uses 9 bytes.
void PutTwoInts(TRecWriter& w, int tag, int32_t a, int32_t b) {
    w.U8(static_cast<uint8_t>(tag));
    w.I32(a);
    w.I32(b);
    w.Zeros(FreRecSize - 9);
}

void PutPieces(TRecWriter& w, int tag, const std::string& text) {
    // Empty text writes no records, and longer text is split into ShortTextWidth pieces.
    for (std::size_t i = 0; i < text.size(); i += ShortTextWidth)
        PutText(w, tag, text.substr(i, ShortTextWidth));
}

bool AutoRunInfo(std::string& outFile, std::string& setupFile, bool& addFreqData) {
    // With no AutoRun hook set, this is false and the outputs are left untouched.
    return ResultHooks.AutoRun && ResultHooks.AutoRun(outFile, setupFile, addFreqData);
}

std::string AutoRunComment(const std::string& setupFile) {
    return "AutoRun: Setup=" + setupFile + " (" + FileDateText(setupFile) + ")";
}

} // namespace

std::vector<uint8_t> EncodeBidFile(const TBidData& d) {
    // Records go out in this order: id, comment, date, frequencies, the three channel records only
    // when Channels is set, the four value series each capped at FreListMax, and the combination
    // last.
    TRecWriter w;
    PutText(w, BidId, BidFileId);
    PutPieces(w, BidComment, d.Comment.substr(0, CommentMax));
    PutPieces(w, BidDate, d.DateText);
    const auto n = std::min<std::size_t>(d.Fre.size(), FreListMax);
    for (std::size_t i = 0; i < n; ++i)
        PutInt(w, BidFre, d.Fre[i]);
    if (d.Channels) {
        PutTwoInts(w, BidBand, d.Band, d.SubRng);
        PutTwoInts(w, BidChannels, d.First, d.Last);
        PutInt(w, BidNper, d.NperChnl);
    }
    auto values = [&w](int tag, const std::vector<double>& v) {
        for (std::size_t i = 0; i < std::min<std::size_t>(v.size(), FreListMax); ++i)
            PutDouble(w, tag, v[i]);
    };
    values(BidSpe, d.Spe);
    values(BidSca, d.Sca);
    values(BidRflRe, d.RflRe);
    values(BidRflIm, d.RflIm);
    PutInt(w, BidComb, d.Comb);
    return w.Data();
}

bool DecodeBidFile(const uint8_t* data, std::size_t size, TBidData& d) {
    if (size == 0 || size % FreRecSize != 0)
        return false;
    TBidData r;
    bool band = false, channels = false, nper = false;
    for (std::size_t k = 0; k < size / FreRecSize; ++k) {
        const uint8_t* rec = data + k * FreRecSize;
        const int tag = rec[0];
        // Unlike the .fre reader, any tag at or above BidTagLimit refuses the whole file instead
        // of being skipped.
        if (tag >= BidTagLimit || (k == 0 && tag != BidId))
            return false;
        TRecReader rd(rec + 1, FreRecSize - 1);
        std::string text;
        auto add = [&rd](std::vector<double>& v) {
            if (v.size() < FreListMax)
                v.push_back(rd.Double());
        };
        switch (tag) {
        case BidId:
            if (!GetText(rec, text) || text != BidFileId)
                return false;
            break;
        case BidComment:
        case BidDate:
            if (!GetText(rec, text))
                return false;
            (tag == BidComment ? r.Comment : r.DateText) += text;
            break;
        case BidFre:
            if (r.Fre.size() < FreListMax)
                r.Fre.push_back(rd.I32());
            break;
        case BidBand:
            r.Band = rd.I32();
            r.SubRng = rd.I32();
            band = true;
            break;
        case BidChannels:
            r.First = rd.I32();
            r.Last = rd.I32();
            channels = true;
            break;
        case BidNper:
            r.NperChnl = rd.I32();
            nper = true;
            break;
        case BidSpe:
            add(r.Spe);
            break;
        case BidSca:
            add(r.Sca);
            break;
        case BidRflRe:
            add(r.RflRe);
            break;
        case BidRflIm:
            add(r.RflIm);
            break;
        case BidComb:
            // The combination is clamped into 1..7, so 9 reads as 7 and 0 as 1.
            r.Comb = std::clamp(rd.I32(), 1, 7);
            break;
        default:
            break;
        }
    }
    // Channel settings count only when all three channel records were present.
    r.Comment.resize(std::min(r.Comment.size(), CommentMax));
    r.Channels = band && channels && nper;
    d = std::move(r);
    return true;
}

namespace {

constexpr const char* BidFilter = "Binary data file (*.bid)|*.bid|Any file (*.*)|*.*";

bool ScalarTakesData(const TKuf& k) {
    // The scalar module supplies data only when it is active and PowMeas is off.
    return k.Skalar && k.Skalar->Active && !k.Skalar->PowMeas;
}

bool SaveMeasData(bool Quiet, std::string& Path, bool& Ok) {
    std::string outFile, setupFile;
    bool addFreq = false;
    const bool autoRun = Quiet && AutoRunInfo(outFile, setupFile, addFreq);
    if (Quiet) {
        // A quiet save runs only under AutoRun, taking its output file from the hook.
        if (!autoRun)
            return false;
        Path = outFile;
    } else {
        std::string chosen;
        if (!ExecuteFileDialog(DialogAt(Path, true, "Save Measured Results", "bid", BidFilter),
                               chosen))
            return false;
        Path = chosen;
    }
    QSaveFile f(QString::fromStdString(Path));
    const auto cannotCreate = [&Path] {
        MessageDlg("Cannot create " + Path + " file - operation aborted", TMsgDlgType::Information,
                   mbOK);
    };
    // The file is opened before the comment is asked for, so a path that cannot be created fails
    // before any prompt.
    if (Path.empty() || !f.open(QIODevice::WriteOnly)) {
        cannotCreate();
        return false;
    }
    TBidData d;
    if (autoRun) {
        d.Comment = AutoRunComment(setupFile);
    } else {
        std::string text;
        int modal = 0;
        InputDialog("Enter comment", "Comment:", LastBidComment, text, modal);
        LastBidComment = text.substr(0, CommentMax);
        d.Comment = LastBidComment;
    }
    d.Comment.resize(std::min(d.Comment.size(), CommentMax));
    d.DateText = DateTimeToText(0, NowDateTime());
    const TKuf& k = *KufObj;
    const int32_t n = std::min<int32_t>(k.NBuilt, FreListMax);
    // Only the first n entries of the built table are stored, matching the value series below.
    d.Fre.assign(k.FrBuilt.begin(), k.FrBuilt.begin() + n);
    // Taking DevComb modulo the table size keeps the index in range. Channel settings are saved
    // only for a channel-based plan when the display object exists.
    if (k.Fattr[k.DevComb % k.Fattr.size()].Fdistri == FdChannels && DisplObj) {
        const TKanaly& ch = DisplObj->Kanaly;
        d.Channels = true;
        d.Band = ch.GetBand();
        d.SubRng = ch.GetSubRng();
        d.First = ch.GetStart();
        d.Last = ch.GetStop();
        d.NperChnl = ch.GetNperChnl();
    }
    // Each series gets n values, but only for the modules that supply data now, so unused series
    // stay empty.
    for (int32_t i = 0; i < n; ++i) {
        if (k.Spe && k.Spe->Active)
            d.Spe.push_back(static_cast<double>(MeasSpe[i]));
        if (ScalarTakesData(k))
            d.Sca.push_back(static_cast<double>(MeasSca[i]));
        if (k.Refl && k.Refl->Active) {
            d.RflRe.push_back(static_cast<double>(MeasRfl[i].re));
            d.RflIm.push_back(static_cast<double>(MeasRfl[i].im));
        }
    }
    d.Comb = k.DevComb;
    const std::vector<uint8_t> bytes = EncodeBidFile(d);
    const auto size = static_cast<qint64>(bytes.size());
    if (!WriteAndCommit(f, reinterpret_cast<const char*>(bytes.data()), size)) {
        cannotCreate();
        return false;
    }
    // Ok is set only after the bytes were written and committed.
    Ok = true;
    return true;
}

// The active flags and combination, to be put back when a file's data are
// refused.
struct TActiveState {
    bool Refl = false, Sca = false, Spe = false;
    bool ReflShow = false, ScaShow = false, SpeShow = false;
    uint8_t Comb = 0;
    explicit TActiveState(const TKuf& k)
        : Refl(k.Refl && k.Refl->Active), Sca(k.Skalar && k.Skalar->Active),
          Spe(k.Spe && k.Spe->Active), ReflShow(k.Refl && k.Refl->Show),
          ScaShow(k.Skalar && k.Skalar->Show), SpeShow(k.Spe && k.Spe->Show), Comb(k.DevComb) {}
    // Only the Active flags are compared; differences in Show do not count.
    bool SameActive(const TKuf& k) const {
        const TActiveState now(k);
        return now.Refl == Refl && now.Sca == Sca && now.Spe == Spe;
    }
    void Restore(TKuf& k) const {
        if (k.Refl) {
            k.Refl->Active = Refl;
            k.Refl->Show = ReflShow;
        }
        if (k.Skalar) {
            k.Skalar->Active = Sca;
            k.Skalar->Show = ScaShow;
        }
        if (k.Spe) {
            k.Spe->Active = Spe;
            k.Spe->Show = SpeShow;
        }
        // Mode and range are recomputed after the flags are written back, as after a combination
        // change.
        k.UpdateMode();
        k.CommonRange();
    }
};

// The file's combination of active functions, as the device menu would set
// it: absent modules dropped, one made active when none is, and every
// module shown exactly when active.
void TakeCombination(TKuf& k, int32_t comb) {
    const TActiveState before(k);
    if (k.Refl)
        k.Refl->Active = (comb & DevRefl) != 0;
    if (k.Skalar)
        k.Skalar->Active = (comb & DevScalar) != 0;
    if (k.Spe)
        k.Spe->Active = (comb & DevSpectr) != 0;
    k.NormaliseActive();
    // Mode and range are recomputed only when the set of active modules actually changed.
    if (!before.SameActive(k)) {
        k.UpdateMode();
        k.CommonRange();
    }
    if (k.Refl)
        k.Refl->Show = k.Refl->Active;
    if (k.Skalar)
        k.Skalar->Show = k.Skalar->Active;
    if (k.Spe)
        k.Spe->Show = k.Spe->Active;
    if (ResultHooks.DeviceButtons)
        ResultHooks.DeviceButtons();
}

bool Acceptable(const TKuf& k, const TBidData& d) {
    const std::size_t n = d.Fre.size();
    // Reflection data count only when the calibration is valid (CalOK).
    const bool reflData = k.Refl && k.Refl->Active && k.Refl->CalOK;
    const bool spe = k.Spe && k.Spe->Active;
    const bool sca = ScalarTakesData(k);
    // At least two points and one module that takes data are required. Every such module needs
    // exactly one value per frequency: 100 frequencies with 99 spectrum values are refused.
    if (n < 2 || !(reflData || spe || sca))
        return false;
    if (reflData && (d.RflRe.size() != n || d.RflIm.size() != n))
        return false;
    if (spe && d.Spe.size() != n)
        return false;
    return !sca || d.Sca.size() == n;
}

void TakeCaption(const TBidData& d) {
    if (!DisplObj)
        return;
    const std::string note = d.Comment.empty() ? d.DateText : d.Comment + "   " + d.DateText;
    if (BidCaptionAsk) {
        const int r =
            MessageDlg("Use file info for graph annotation [" + note +
                           "]\r\n   -  Press YES/NO to use/not use this time and ask next time.\r\n"
                           "   -  Press ALL/IGNORE to always/never use without asking.\r\n"
                           "Toggle invoking this dialog from File|Chart Caption menu.",
                       TMsgDlgType::Confirmation, mbYes | mbNo | mbAll | mbIgnore);
        // YES uses the note and asks again next time; NO skips it and asks again; ALL uses it
        // without asking again; IGNORE never uses it and stops asking. Any other result leaves
        // both flags as they were.
        if (r == mrYes || r == mrNo || r == mrAll || r == mrIgnore) {
            BidCaptionUse = r == mrYes || r == mrAll;
            BidCaptionAsk = r == mrYes || r == mrNo;
        }
    }
    TDisplType& type = DisplObj->Types[DisplObj->Typ % DisplTypeCount];
    const std::string caption = type.Caption;
    // When the note is not used, the user may still clear an existing caption.
    if (!BidCaptionUse && !caption.empty()) {
        if (AskYesNo("Clear current caption [" + caption + "]"))
            type.Caption = std::string();
    }
    if (BidCaptionUse)
        type.Caption = note.substr(0, 80);
}

bool LoadMeasData(std::string& Path, bool& Ok) {
    const std::string oldPath = Path;
    std::string chosen;
    if (!ExecuteFileDialog(DialogAt(Path, false, "Load Measured Data", "bid", BidFilter), chosen))
        return false;
    Path = chosen;
    QFile f(QString::fromStdString(Path));
    if (!f.open(QIODevice::ReadOnly)) {
        MessageDlg("Cannot open " + Path + " file - operation aborted", TMsgDlgType::Information,
                   mbOK);
        return false;
    }
    const QByteArray bytes = f.readAll();
    const bool readOk = f.error() == QFileDevice::NoError;
    f.close();
    TBidData d;
    if (!readOk || !DecodeBidFile(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                  static_cast<std::size_t>(bytes.size()), d)) {
        MessageDlg("Incorrect data file :" + Path + "\r\nOperation aborted",
                   TMsgDlgType::Information, mbOK);
        Path = oldPath;
        return false;
    }
    TKuf& k = *KufObj;
    const TActiveState before(k);
    // The file's combination is applied before the check, so Acceptable judges the data against
    // the modules the file was saved with.
    if (d.Comb != 0)
        TakeCombination(k, d.Comb);
    // The comment is remembered even when the data are refused.
    LastBidComment = d.Comment;
    if (!Acceptable(k, d)) {
        if (d.Comb != 0) {
            // After a refusal the previous active state is put back, and true with Ok false tells
            // the caller the file was read but its data were refused.
            before.Restore(k);
            if (ResultHooks.DeviceButtons)
                ResultHooks.DeviceButtons();
        }
        MessageDlg("File " + Path + ":\r\nData incompatible with system configuration",
                   TMsgDlgType::Information, mbOK);
        Ok = false;
        return true;
    }
    const auto n = static_cast<int32_t>(d.Fre.size());
    std::copy(d.Fre.begin(), d.Fre.end(), k.FrList.begin());
    k.Nlist = static_cast<uint16_t>(n);
    // The file's frequencies become the current plan. With channel data, the plan is rebuilt from
    // the restored channel settings; otherwise it becomes a list plan.
    TFreAttr& plan = k.Plan();
    if (d.Channels && DisplObj) {
        TKanaly& ch = DisplObj->Kanaly;
        ch.SetChannels(d.Band, d.First, d.Last, d.SubRng);
        ch.SetNperChnl(d.NperChnl);
        plan.Fdistri = FdChannels;
        plan.Fstart = ch.ChannelToFre(ch.GetStart(), ch.GetSubRng());
        plan.Fstop = ch.ChannelToFre(ch.GetStop(), ch.GetSubRng());
        plan.Nlin = ch.PointCount();
        plan.Bincr = false;
    } else {
        plan.Fdistri = FdList;
    }
    // Frequencies are set before the values are copied in, and the values follow in file order.
    k.SetFrequencies(true);
    if (KufHooks.TdrDisplayShown && KufHooks.TdrDisplayShown() && KufHooks.TdrClampBand)
        KufHooks.TdrClampBand();
    for (int32_t i = 0; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        // Each bound check matters because a series is empty when its module took no data when
        // saved.
        if (u < d.Spe.size())
            MeasSpe[i] = d.Spe[u];
        if (u < d.Sca.size())
            MeasSca[i] = d.Sca[u];
        if (u < d.RflRe.size() && u < d.RflIm.size())
            MeasRfl[i] = {d.RflRe[u], d.RflIm[u]};
    }
    k.MeasCount = static_cast<uint16_t>(n);
    if (ResultHooks.SetShownPoints)
        ResultHooks.SetShownPoints(n);
    TakeCaption(d);
    if (ResultHooks.RedrawAll)
        ResultHooks.RedrawAll(3);
    Ok = true;
    return true;
}

} // namespace

bool SaveLoadMeasData(bool Load, bool Quiet, std::string& Path, bool& Ok) {
    // Ok is cleared first, so every early return reports no data.
    Ok = false;
    if (!KufObj)
        return false;
    return Load ? LoadMeasData(Path, Ok) : SaveMeasData(Quiet, Path, Ok);
}

// --- Result text export ----------------------------------------------------------------

std::string GraDumpFile = "1.gra";
std::string TxtDumpFile = "1.txt";
std::string LastTxtComment;
bool AddFreqDomainData = false;

namespace {

// Column titles are cut to 14 characters.
constexpr std::size_t TitleMax = 14;
constexpr int GraWidth = 7;
constexpr int GraDecimals = 4;

struct TColumn {
    std::string Title;
    std::function<std::string(int32_t i)> Value;
};

template <typename M> bool ShownModule(const M* m) {
    return m && m->Active && m->ShownNow;
}

std::string Fixed(Extended x, int decimals) {
    return FloatToTextFixed(x, decimals);
}

std::string RightAligned(std::string s, std::size_t width) {
    if (s.size() < width)
        s.insert(0, width - s.size(), ' ');
    return s;
}

Extended Limited(Extended x) {
    // NaN and any magnitude above 1e15 become +1e15, so -2e15 is written as 1e15.
    return std::isnan(x) || std::fabs(x) > 1e15L ? 1e15L : x;
}

// The number of result points and whether all of them lie at one frequency.
int32_t ResultPoints(bool tdr, bool& oneFrequency) {
    oneFrequency = false;
    if (tdr)
        return ResultHooks.TdrResultPoints ? ResultHooks.TdrResultPoints() : 0;
    const TKuf& k = *KufObj;
    const int32_t n = std::min<int32_t>(k.MeasCount, MaxPtsCount);
    // The X column shows point indices instead of frequencies when FreDistribution gives 0 for the
    // sweep table.
    oneFrequency = n > 0 && FreDistribution(k.Fr.data(), n, k.FreStep) == 0;
    return n;
}

std::vector<TColumn> ResultColumns(bool tdr, bool oneFrequency) {
    const TKuf& k = *KufObj;
    const TDispl& disp = *DisplObj;
    const int t = disp.Typ % DisplTypeCount;
    // The phase display takes its titles from the magnitude type.
    const int titleType = t == DtPhase ? DtMag : t;
    auto title = [](const char* s) { return std::string(s).substr(0, TitleMax); };
    // fixed7 turns a buffer into a column getter that prints entry i with 7 decimals.
    auto fixed7 = [](const Extended* v) { return [v](int32_t i) { return Fixed(v[i], 7); }; };
    std::vector<TColumn> cols;
    TColumn x{
        title(XKindCaptions[disp.Types[static_cast<std::size_t>(titleType)].TypX % XKindCount]),
        nullptr};
    // The getters hold references to KufObj, DisplObj and the global buffers, so ResultText must
    // use them before any of these change.
    if (tdr)
        x.Value = [&disp](int32_t i) {
            return Fixed(disp.XValues[static_cast<std::size_t>(i)], 7);
        };
    else if (oneFrequency)
        x.Value = [](int32_t i) { return std::to_string(i); };
    else
        x.Value = [&k](int32_t i) { return FreToHzText(k.Fr[static_cast<std::size_t>(i)]); };
    cols.push_back(x);
    const Extended* y = disp.YValues.data();
    if (ShownModule(k.Refl.get())) {
        const std::string yTitle = title(DisplYTitles[static_cast<std::size_t>(titleType)]);
        if (t == DtVolts || t == DtLogVolts) {
            // Voltage displays give four detector columns, all with the same title.
            for (const Extended* det : {ShownDet1, ShownDet2, ShownDet3, ShownDet4})
                cols.push_back({yTitle, fixed7(det)});
        } else if (tdr) {
            cols.push_back({yTitle, fixed7(y)});
        } else {
            auto phase = [](int32_t i) {
                const complex g{Limited(MeasRfl[i].re), Limited(MeasRfl[i].im)};
                return Fixed(ComplexArgDeg(g), 4);
            };
            // In the phase display the magnitude comes from MeasRfl and the phase from the shown Y
            // values; other displays show Y and compute the phase from MeasRfl.
            if (t == DtPhase) {
                cols.push_back({"Mag", [](int32_t i) {
                                    const complex g{Limited(MeasRfl[i].re), Limited(MeasRfl[i].im)};
                                    return Fixed(ComplexAbs(g), 7);
                                }});
                cols.push_back({"Phase (Deg)", [y](int32_t i) { return Fixed(y[i], 4); }});
            } else {
                cols.push_back({yTitle, fixed7(y)});
                cols.push_back({"Phase (Deg)", phase});
            }
        }
    }
    if (ShownModule(k.Skalar.get()))
        cols.push_back({"Scalar", fixed7(ShownSca)});
    if (ShownModule(k.Spe.get()))
        cols.push_back({"Spectr", fixed7(ShownSpe)});
    return cols;
}

std::string TrimmedRow(const std::string& row) {
    // Leading and trailing spaces and tabs are removed. A row with nothing else becomes empty.
    const auto first = row.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = row.find_last_not_of(" \t");
    return row.substr(first, last - first + 1);
}

std::string FreqDomainBlock() {
    std::vector<complex> bins;
    int32_t step = 0;
    if (!ResultHooks.TdrSpectrum || !ResultHooks.TdrSpectrum(bins, step))
        return {};
    std::string t =
        "\r\nPrimary frequency-domain data\r\n    Freq (Hz)      Mag      Phase (Deg)\r\n\r\n";
    for (std::size_t k = 0; k < bins.size(); ++k) {
        // A bin's frequency is k * step * 10, computed in 64 bits: step 1000 and k 3 give 30000.
        const auto f = static_cast<int64_t>(k) * step * 10;
        t += RightAligned(std::to_string(f), 12) + RightAligned(Fixed(ComplexAbs(bins[k]), 4), 12) +
             RightAligned(Fixed(ComplexArgDeg(bins[k]), 2), 12) + "\r\n";
    }
    return t;
}

} // namespace

std::string ResultText(bool Gra, const std::string& comment, bool addFreqDomain) {
    if (!KufObj || !DisplObj)
        return {};
    const bool tdr = DisplObj->IsTdrDisplay();
    bool oneFrequency = false;
    const int32_t n = ResultPoints(tdr, oneFrequency);
    // No objects or no points gives an empty string.
    if (n <= 0)
        return {};
    const std::vector<TColumn> cols = ResultColumns(tdr, oneFrequency);
    std::string t;
    if (Gra) {
        // The GRA header holds "#", the "% comment" line, a "^" line with width 7 per column, a
        // line with 4 decimals per column, the titles after "S/No", and a rule of 20 '='.
        t = "#\r\n% " + comment + "\r\n^ ";
        std::string decimals = "  ";
        std::string titles = "S/No";
        for (const TColumn& c : cols) {
            t += RightAligned(std::to_string(GraWidth), 2) + " ";
            decimals += RightAligned(std::to_string(GraDecimals), 2) + " ";
            titles += "," + c.Title;
        }
        t += "\r\n" + decimals + " ;\r\n" + titles + "\r\n" + std::string(20, '=') + "\r\n";
    } else {
        t = comment + "\r\n";
        for (std::size_t c = 0; c < cols.size(); ++c)
            t += (c ? "\t" : "") + cols[c].Title;
        t += "\r\n";
    }
    for (int32_t i = 0; i < n; ++i) {
        // GRA rows start with "*", then the 1-based point number, and end with ";". TXT rows hold
        // only the tab-separated values.
        std::string row = Gra ? "*\t" + std::to_string(i + 1) : std::string();
        for (std::size_t c = 0; c < cols.size(); ++c)
            row += (Gra || c ? "\t" : "") + cols[c].Value(i);
        if (Gra)
            row += "\t;";
        t += TrimmedRow(row) + "\r\n";
    }
    if (Gra)
        t += "END\r\n";
    else if (tdr && addFreqDomain)
        t += FreqDomainBlock();
    return t + "\r\n";
}

void SaveResultsAsText(bool Gra) {
    if (!KufObj || !DisplObj)
        return;
    const bool tdr = DisplObj->IsTdrDisplay();
    bool oneFrequency = false;
    // The point count is checked before any dialog, so an empty result shows only this message.
    if (ResultPoints(tdr, oneFrequency) <= 0) {
        MessageDlg("No measured data available", TMsgDlgType::Error, mbOK);
        return;
    }
    std::string outFile, setupFile;
    bool autoAdd = false;
    const bool autoRun = AutoRunInfo(outFile, setupFile, autoAdd);
    std::string path;
    // Under AutoRun, the hook's output file is used directly and the remembered export paths stay
    // unchanged.
    if (autoRun) {
        path = outFile;
    } else {
        std::string& remembered = Gra ? GraDumpFile : TxtDumpFile;
        TFileDlgParams p = Gra ? DialogAt(remembered, true, "Save Results as GRA File", "gra",
                                          "Gra file (*.gra)|*.gra|Any file (*.*)|*.*")
                               : DialogAt(remembered, true, "Save Results as TXT File", "txt",
                                          "Text file (*.txt)|*.txt|Any file (*.*)|*.*");
        if (!ExecuteFileDialog(p, path))
            return;
        remembered = path;
    }
    QSaveFile f(QString::fromStdString(path));
    if (path.empty() || !f.open(QIODevice::WriteOnly)) {
        CannotCreate();
        return;
    }
    if (autoRun) {
        LastTxtComment = AutoRunComment(setupFile);
    } else {
        std::string text;
        int modal = 0;
        InputDialog("Enter Comment", "Comment :", LastTxtComment, text, modal);
        LastTxtComment = text;
    }
    std::string comment = LastTxtComment;
    if (oneFrequency)
        comment += "  " + FreToText(KufObj->Fr[0], true);
    bool addFreq = false;
    // The frequency-domain question is asked only for TDR text exports. The answer is remembered
    // in AddFreqDomainData, and AutoRun uses the hook's flag instead.
    if (!Gra && tdr) {
        if (autoRun)
            addFreq = autoAdd;
        else
            AddFreqDomainData = addFreq = AskYesNo("Add primary frequency-domain data");
    }
    const std::string text = ResultText(Gra, comment, addFreq);
    const auto size = static_cast<qint64>(text.size());
    if (!WriteAndCommit(f, text.data(), size))
        CannotCreate();
}
