#include "core/TauxD.h"

#include "core/Det0.h"
#include "core/FilesWin.h"
#include "core/FreLong.h"
#include "core/NewStr.h"
#include "core/RecIO.h"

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

namespace {

std::string TrimBlanks(const std::string& s) {
    std::size_t a = 0;
    std::size_t b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ')
        ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ')
        --b;
    return s.substr(a, b - a);
}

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

} // namespace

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
        if (!TokenToReal(TrimBlanks(line), hz))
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
    return WriteWholeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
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
        if (++seen[static_cast<std::size_t>(tag)] > FreListMax)
            return false;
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
