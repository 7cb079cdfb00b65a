/*
 * Keeps the frequency dialog's state and form texts apart from any widgets. Show must run first:
 * it snapshots the plan, the lists, the channel plan and the axes' linear flags for Cancel, then
 * calls Fill. Every action changes the system's plan or the display's channel plan and ends in
 * Fill, which recomputes the linear values and rewrites form_ for the window. Ok commits the last
 * edited box and sends the frequencies; Cancel copies the snapshot back.
 */
#include "ui/DlgFreqCtl.h"

#include "core/FreLong.h"
#include "core/NewRut.h"
#include "core/NewStr.h"
#include "core/TauxD.h"
#include "ui/Displ.h"
#include "ui/InpD.h"
#include "ui/MrkD.h"
#include "ui/Setup.h"
#include "ui/TmerD.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t MHz = 100000;
// The view and the linear recomputation count at most this many points;
// the table builder limits to the system's point limit.
constexpr int32_t DialogMaxPts = 2048;

// The value is clamped in 64 bits before narrowing, so a difference past the 32-bit range
// saturates instead of wrapping.
int32_t Clamp64(int64_t low, int64_t x, int64_t high) {
    return static_cast<int32_t>(std::max(low, std::min(x, high)));
}

// A typed frequency in counts; false when the text holds no number.
bool ReadFrequency(const std::string& text, int32_t current, int32_t& count) {
    Extended hz = 0;
    if (!StrToFloatSuffix(Trimmed(text), hz, 'M', FreToHz(current)))
        return false;
    count = HzToFre(hz);
    return true;
}

int32_t ReadCount(const std::string& text, int32_t current, int32_t low, int32_t high) {
    return StrToIntRange(Trimmed(text), current, low, high, 1);
}

// "No Tracking", "Transmission", "Harmonics", ...: the tracking window's
// status line up to its formula.
std::string TrackingName(int type) {
    // The text up to the first colon is kept; a text with no colon is kept whole. For example,
    // "Harmonics: ..." gives "Harmonics".
    const std::string s = TrkStatusText(type);
    const auto colon = s.find(':');
    return colon == std::string::npos ? s : s.substr(0, colon);
}

} // namespace

const std::array<TBandPreset, 5> BandPresets = {{
    {400 * MHz, 470 * MHz, 201},
    {880 * MHz, 960 * MHz, 201},
    {1710 * MHz, 1880 * MHz, 201},
    {1850 * MHz, 1990 * MHz, 201},
    {1920 * MHz, 2170 * MHz, 401},
}};

// Maps the radio index to points per channel: 0→1, 1→2, 2→5, 3→10. Any other index gives 1.
int32_t ChannelPointsChoice(int index) {
    switch (index) {
    case 1:
        return 2;
    case 2:
        return 5;
    case 3:
        return 10;
    default:
        return 1;
    }
}

TDlgFreCtl::TDlgFreCtl(TKuf& kuf, TDispl& displ) : k_(kuf), d_(displ) {}

bool TDlgFreCtl::MarkerShown() const {
    // The hook is checked before it is called, so the marker window counts as hidden until the
    // hook is installed.
    return MrkSet.Some && MarkerHooks.MarkerWindowVisible && MarkerHooks.MarkerWindowVisible();
}

void TDlgFreCtl::Show() {
    const TKanaly& ch = d_.Kanaly;
    old_.Band = ch.GetBand();
    ch.GetSetup(old_.Setup);
    old_.NperChnl = ch.GetNperChnl();
    old_.Fr = k_.Fr;
    old_.N = k_.N;
    old_.FrBuilt = k_.FrBuilt;
    old_.NBuilt = k_.NBuilt;
    old_.PlanBlock = k_.PlanBlock;
    old_.Fattr = Plan();
    old_.FrList = k_.FrList;
    old_.Nlist = k_.Nlist;
    old_.ListInfo = k_.ListInfo;
    old_.XLinear.clear();
    for (const TAxis& x : d_.XAxes)
        old_.XLinear.push_back(x.Blin);

    const int trk = k_.Trk.GetType();
    // A tracking type of 1 or less shows the instrument combination; higher types show the
    // tracking name.
    form_.DevComb = trk <= 1 ? DevCombName(k_.DevComb) : TrackingName(trk);
    // A distribution number beyond the List sheet opens that sheet.
    sheet_ = static_cast<TFreSheet>(std::min<int>(Plan().Fdistri, ShList));
    form_.FcToMrkEnabled = MarkerShown();
    Fill();
}

void TDlgFreCtl::UpdateLinear() {
    TFreAttr& a = Plan();
    // Halving before adding keeps the sum inside 32 bits. For example, a start of 100 and a stop
    // of 300 give 50 + 150 = 200.
    fc_ = a.Fstart / 2 + a.Fstop / 2;
    bw_ = Clamp64(INT32_MIN, int64_t{a.Fstop} - a.Fstart, INT32_MAX);
    // Centre and span are kept for every distribution, but point count and increment are
    // recomputed only for a linear plan.
    if (a.Fdistri != FdLinear)
        return;
    const Extended span = static_cast<Extended>(a.Fstop) - a.Fstart;
    if (a.Bincr) {
        // In increment mode the increment sets the count. For example, a span of 1000 and an
        // increment of 100 give 11 points, clamped to 2..2048. The increment is then recomputed
        // from that count: 1000 / 10 = 100.
        const Extended nfloat = span / a.Fincrem + 1;
        a.Nlin = static_cast<uint16_t>(
            ClampInt(2, static_cast<int32_t>(TruncClamp(nfloat, 32767)), DialogMaxPts));
    } else {
        a.Nlin = static_cast<uint16_t>(ClampInt(2, a.Nlin, DialogMaxPts));
    }
    const Extended df = span / (a.Nlin - 1);
    // The lower limit wins when the limits cross, as in ClampInt.
    const int64_t inc = std::min(RoundClamp(df, 2147483647), int64_t{k_.FreMax} - k_.FreMin);
    a.Fincrem = Clamp64(k_.FreStep, inc, INT32_MAX);
}

void TDlgFreCtl::Fill() {
    // Fill recomputes the linear values first, so centre, span, count and increment agree before
    // being shown.
    UpdateLinear();
    TFreAttr& a = Plan();
    TKanaly& ch = d_.Kanaly;
    form_.Sheet = sheet_;
    form_.Band = FreToText(k_.FreMin, true) + " to " + FreToText(k_.FreMax, true);
    form_.OkEnabled = !(a.Fdistri == FdList && k_.Nlist == 0);

    using E = TFreEdit;
    SetEdit(E::SingleFreq, FreToText(a.Fsing, false));
    SetEdit(E::SingleNPoints, std::to_string(a.Nsing));
    SetEdit(E::LinFstart, FreToText(a.Fstart, false));
    SetEdit(E::LinFstop, FreToText(a.Fstop, false));
    SetEdit(E::LinFcenter, FreToText(fc_, false));
    SetEdit(E::LinBandwidth, FreToText(bw_, false));
    SetEdit(E::LinNPoints, std::to_string(a.Nlin));
    SetEdit(E::LinIncrement, FreToText(a.Fincrem, false));
    form_.Increment = a.Bincr;
    SetEdit(E::LogFstart, FreToText(a.Fstart, false));
    SetEdit(E::LogFstop, FreToText(a.Fstop, false));
    SetEdit(E::LogNPoints, std::to_string(a.Nlog));

    // Never more entries than the list actually stores are shown, even when Nlist is larger.
    const int32_t nl = std::min<int32_t>(k_.Nlist, static_cast<int32_t>(k_.FrList.size()));
    if (nl > 0) {
        form_.ListFstart = FreToText(k_.FrList[0], true);
        form_.ListFstop = FreToText(k_.FrList[static_cast<size_t>(nl - 1)], true);
        form_.ListNPoints = std::to_string(nl);
        form_.InfoTxt = k_.ListInfo.empty() ? "(none)" : k_.ListInfo;
    } else {
        form_.ListFstart.clear();
        form_.ListFstop.clear();
        form_.ListNPoints = "0";
        form_.InfoTxt = "List is empty: LOAD freq or choose another sheet";
    }

    form_.BandIndex = ch.GetBand() - 1;
    // Subrange 1 selects the first radio button; any other value selects the second.
    form_.SubRngIndex = ch.GetSubRng() == 1 ? 0 : 1;
    const int32_t start = ch.GetStart();
    const int32_t stop = ch.GetStop();
    SetEdit(E::ChnStart, std::to_string(start));
    SetEdit(E::ChnStop, std::to_string(stop));
    auto mark = [&](int32_t c) {
        const int32_t shown = ch.DisplayChannel(c);
        // The display number appears in parentheses only when it differs from the stored channel.
        return shown == c ? std::string() : "(" + std::to_string(shown) + ")";
    };
    form_.StartMark = mark(start);
    form_.StopMark = mark(stop);
    form_.Points = std::to_string(ch.PointCount()) + " pts";
    form_.AllChnls =
        "&All  (" + std::to_string(ch.BandFirst()) + " to " + std::to_string(ch.BandLast()) + ")";

    // A channel plan longer than a sweep drops one step of points per
    // channel; the new choice is stored as if the user had picked it.
    int32_t per = ch.GetNperChnl();
    // Worked case: 10 per channel with a 2500-point plan drops to 9, which maps to index 2, so 5
    // is stored and Fill runs again. The loop stops once the plan fits or the choice is 1. An
    // unlisted value, such as 3, is stored as 2.
    if (ch.PointCount() > DialogMaxPts)
        --per;
    form_.PointsIndex = per >= 10 ? 3 : per >= 5 ? 2 : per >= 2 ? 1 : 0;
    if (ChannelPointsChoice(form_.PointsIndex) != ch.GetNperChnl()) {
        ch.SetNperChnl(ChannelPointsChoice(form_.PointsIndex));
        Fill();
        return;
    }

    form_.ViewEnabled = sheet_ != ShSingle;
    if (MarkerShown()) {
        const int act = ClampInt(1, MrkSet.Act, TypMrkMax);
        form_.FcToMrk = "#" + std::to_string(act) + " = " + FreToText(HzToFre(FreqPos[act]), true);
    } else {
        form_.FcToMrk.clear();
    }
}

void TDlgFreCtl::EditExit(TFreEdit e, const std::string& text) {
    TFreAttr& a = Plan();
    const int32_t lo = k_.FreMin;
    const int32_t hi = k_.FreMax;
    int32_t f = 0;
    auto freq = [&](int32_t& field, int32_t low, int32_t high) {
        // Unreadable text leaves the field as it was. A number is clamped into [low, high].
        if (ReadFrequency(text, field, f))
            field = ClampInt(low, f, high);
    };
    switch (e) {
    case TFreEdit::SingleFreq:
        freq(a.Fsing, lo, hi);
        break;
    case TFreEdit::SingleNPoints:
        a.Nsing = static_cast<uint16_t>(ReadCount(text, a.Nsing, 1, DialogMaxPts));
        break;
    case TFreEdit::LinFstart:
    case TFreEdit::LogFstart:
        freq(a.Fstart, lo, hi);
        break;
    case TFreEdit::LinFstop:
    case TFreEdit::LogFstop:
        freq(a.Fstop, lo, hi);
        break;
    case TFreEdit::LinNPoints:
        // The upper limit is at least 2, so a point limit below 2 still allows two points.
        a.Nlin = static_cast<uint16_t>(ReadCount(text, a.Nlin, 2, std::max<int32_t>(2, k_.MaxPts)));
        break;
    case TFreEdit::LogNPoints:
        a.Nlog = static_cast<uint16_t>(ReadCount(text, a.Nlog, 2, std::max<int32_t>(2, k_.MaxPts)));
        break;
    case TFreEdit::LinIncrement:
        // The increment ranges from the frequency step to the full range's width.
        freq(a.Fincrem, k_.FreStep, Clamp64(INT32_MIN, int64_t{hi} - lo, INT32_MAX));
        break;
    case TFreEdit::LinFcenter:
        CentreExit(text);
        break;
    case TFreEdit::LinBandwidth:
        SpanExit(text);
        break;
    case TFreEdit::ChnStart:
    case TFreEdit::ChnStop:
    case TFreEdit::None:
        // Channel boxes are committed through ChannelsExit, so they return here without a Fill.
        return;
    }
    Fill();
}

// The span shrinks symmetrically so that the centre stays where it was put.
// Sums are taken in 64 bits: a range near the top of the 32-bit counts must
// not wrap.
void TDlgFreCtl::CentreExit(const std::string& text) {
    TFreAttr& a = Plan();
    if (a.Fdistri != FdLinear)
        return;
    int32_t f = 0;
    if (!ReadFrequency(text, fc_, f))
        return;
    const int64_t lo = k_.FreMin;
    const int64_t hi = k_.FreMax;
    const int64_t fc = ClampInt(k_.FreMin, f, k_.FreMax);
    int64_t bw = bw_;
    int64_t start = fc - bw / 2;
    int64_t stop = start + bw;
    // Example with limits 0..1000 and a span of 400: a typed centre of 100 gives start -100, so
    // the band becomes 0..200. A centre of 900 gives 800..1000.
    if (start < lo) {
        start = lo;
        bw = 2 * (fc - lo);
        stop = start + bw;
    } else if (stop > hi) {
        stop = hi;
        bw = 2 * (hi - fc);
        start = stop - bw;
    }
    a.Fstart = Clamp64(lo, start, hi);
    a.Fstop = Clamp64(lo, stop, hi);
}

// The band keeps its span and moves; what would leave the permitted range is
// clamped to it.
void TDlgFreCtl::SpanExit(const std::string& text) {
    TFreAttr& a = Plan();
    if (a.Fdistri != FdLinear)
        return;
    int32_t f = 0;
    if (!ReadFrequency(text, bw_, f))
        return;
    const int64_t lo = k_.FreMin;
    const int64_t hi = k_.FreMax;
    const int64_t bw = f;
    int64_t start = int64_t{fc_} - bw / 2;
    int64_t stop = start + bw;
    // Example with limits 0..1000 and a centre of 100: a span of 400 gives start -100, so the band
    // becomes 0..400 and the centre moves to 200.
    if (start < lo) {
        start = lo;
        stop = lo + bw;
    } else if (stop > hi) {
        stop = hi;
        start = hi - bw;
    }
    a.Fstart = Clamp64(lo, start, hi);
    a.Fstop = Clamp64(lo, stop, hi);
}

void TDlgFreCtl::ChannelsExit(const std::string& start, const std::string& stop) {
    TKanaly& ch = d_.Kanaly;
    // Each box falls back to its current channel when unreadable and is clamped into the band's
    // first..last channel.
    const int32_t s = ReadCount(start, ch.GetStart(), ch.BandFirst(), ch.BandLast());
    const int32_t e = ReadCount(stop, ch.GetStop(), ch.BandFirst(), ch.BandLast());
    ch.SetChannels(ch.GetBand(), s, e, ch.GetSubRng());
    Fill();
}

void TDlgFreCtl::SetIncrement(bool on) {
    // No Fill runs here. The count or increment is recomputed from the new mode at the next Fill.
    Plan().Bincr = on;
    form_.Increment = on;
}

void TDlgFreCtl::SheetChanged(TFreSheet s) {
    sheet_ = static_cast<TFreSheet>(std::min<int>(s, ShList));
    // The plan's distribution follows the shown sheet directly.
    Plan().Fdistri = sheet_;
    Fill();
}

void TDlgFreCtl::AllChannels() {
    TKanaly& ch = d_.Kanaly;
    ch.SetChannels(ch.GetBand(), ch.BandFirst(), ch.BandLast(), ch.GetSubRng());
    Fill();
}

void TDlgFreCtl::BandClick(int index) {
    // Radio ids start at 0 and band and subrange numbers at 1.
    d_.Kanaly.SetBand(index + 1);
    Fill();
}

void TDlgFreCtl::SubRngClick(int index) {
    d_.Kanaly.SetSubRng(index + 1);
    Fill();
}

void TDlgFreCtl::PointsClick(int index) {
    d_.Kanaly.SetNperChnl(ChannelPointsChoice(index));
    Fill();
}

bool TDlgFreCtl::Preset(int row) {
    TFreAttr& a = Plan();
    const int32_t lo = k_.FreMin;
    const int32_t hi = k_.FreMax;
    bool ok = true;
    if (row == FullBandPreset) {
        a.Fstart = lo;
        a.Fstop = hi;
        a.Nlin = static_cast<uint16_t>(ClampInt(2, 401, k_.MaxPts));
    } else if (row >= 0 && row < static_cast<int>(BandPresets.size()) &&
               BandPresets[static_cast<size_t>(row)].Start < hi &&
               BandPresets[static_cast<size_t>(row)].Stop > lo) {
        const TBandPreset& p = BandPresets[static_cast<size_t>(row)];
        a.Fstart = ClampInt(lo, p.Start, hi);
        a.Fstop = ClampInt(lo, p.Stop, hi);
        // The lower limit wins when MaxPts is under 2, giving two points.
        a.Nlin = static_cast<uint16_t>(ClampInt(2, p.Points, k_.MaxPts));
    } else {
        ok = false;
        MessageDlg("Band is out of permitted range", TMsgDlgType::Error, mbOK);
    }
    // Only a successful preset changes the plan: the current X axis becomes linear, counts come
    // from points, and the distribution becomes linear.
    if (ok) {
        d_.CurX().Blin = true;
        a.Bincr = false;
        a.Fdistri = FdLinear;
    }
    // Even after the error, the Lin sheet is brought to front and refilled.
    sheet_ = ShLin;
    Fill();
    return ok;
}

void TDlgFreCtl::LoadTxt() {
    if (!LoadTxtFreList(TxtFrePath))
        return;
    Plan().Fdistri = FdList;
    sheet_ = ShList;
    Fill();
}

void TDlgFreCtl::LoadBin() {
    std::array<bool, 13> found{};
    // The list is taken only when the load succeeds and the first found flag is set; otherwise
    // nothing changes.
    if (!SaveLoadBinFreList(true, false, BinFrePath, found, FreSelList) || !found[0])
        return;
    Plan().Fdistri = FdList;
    sheet_ = ShList;
    Fill();
}

void TDlgFreCtl::SaveTxt() {
    SaveTxtFreList(TxtFrePath);
}

void TDlgFreCtl::SaveBin() {
    // The file takes the table as built; the user list stays as it is, so
    // an empty list does not come back as two entries of an old table.
    k_.BuildFromUserList();
    std::array<bool, 13> found{};
    SaveLoadBinFreList(false, false, BinFrePath, found, FreSelList);
}

void TDlgFreCtl::FcToMarker() {
    if (!MarkerShown())
        return;
    const int act = ClampInt(1, MrkSet.Act, TypMrkMax);
    const std::string text = FreToText(HzToFre(FreqPos[act]), false);
    Plan().Fdistri = FdLinear;
    sheet_ = ShLin;
    // This Fill recomputes fc_ and bw_ from the current start and stop. CentreExit needs those
    // values and the linear distribution just set, and the second Fill shows its result.
    Fill();
    CentreExit(text);
    Fill();
}

void TDlgFreCtl::Ok(const std::function<std::string(TFreEdit)>& textOf) {
    // The box being edited may have had no focus-out yet, so its text is committed here first.
    if (lastEdit_ == TFreEdit::ChnStart || lastEdit_ == TFreEdit::ChnStop)
        ChannelsExit(textOf(TFreEdit::ChnStart), textOf(TFreEdit::ChnStop));
    else if (lastEdit_ != TFreEdit::None)
        EditExit(lastEdit_, textOf(lastEdit_));
    TFreAttr& a = Plan();
    // A channel plan is sent as a linear sweep between its first and last channel frequencies,
    // with the channel plan's point count.
    if (a.Fdistri == FdChannels) {
        const TKanaly& ch = d_.Kanaly;
        a.Fstart = ch.ChannelToFre(ch.GetStart(), ch.GetSubRng());
        a.Fstop = ch.ChannelToFre(ch.GetStop(), ch.GetSubRng());
        a.Nlin = ch.PointCount();
        a.Bincr = false;
    }
    k_.MeasCount = 0;
    SetShownPoints(0);
    // A TDR display gets no new frequency table here; it is only redrawn.
    if (!d_.IsTdrDisplay())
        k_.SetFrequencies(true);
    RedrawAll(3);
}

void TDlgFreCtl::Cancel() {
    k_.Fr = old_.Fr;
    k_.N = old_.N;
    k_.FrBuilt = old_.FrBuilt;
    k_.NBuilt = old_.NBuilt;
    k_.PlanBlock = old_.PlanBlock;
    Plan() = old_.Fattr;
    k_.FrList = old_.FrList;
    k_.Nlist = old_.Nlist;
    k_.ListInfo = old_.ListInfo;
    TKanaly& ch = d_.Kanaly;
    ch.SetBand(old_.Band);
    ch.SetSetup(old_.Setup);
    ch.NperChnl = old_.NperChnl;
    // Only axes present both now and at show time get their flag back.
    for (size_t i = 0; i < d_.XAxes.size() && i < old_.XLinear.size(); ++i)
        d_.XAxes[i].Blin = old_.XLinear[i];
    RedrawAll(3);
}

// --- The frequency view ---------------------------------------------------------

namespace {

// The count the plan asks for, by its distribution.
int32_t PlanCount(const TFreAttr& a, int32_t nlist) {
    switch (a.Fdistri) {
    case FdSingle:
        return a.Nsing;
    case FdLog:
        return a.Nlog;
    case FdList:
        return nlist;
    default:
        // Linear and channel plans both use the linear count.
        return a.Nlin;
    }
}

void PlanFromChannels(TFreAttr& a, const TKanaly& ch) {
    if (a.Fdistri != FdChannels)
        return;
    a.Fstart = ch.ChannelToFre(ch.GetStart(), ch.GetSubRng());
    a.Fstop = ch.ChannelToFre(ch.GetStop(), ch.GetSubRng());
    a.Bincr = false;
    a.Nlin = ch.PointCount();
}

} // namespace

TFreView BuildFreView(TKuf& kuf, TKanaly& channels) {
    TFreAttr& a = kuf.Plan();
    // This writes the channel sweep into the system's plan. A later Cancel undoes it by restoring
    // the saved plan.
    PlanFromChannels(a, channels);
    int32_t n = PlanCount(a, kuf.Nlist);
    // A build that drops repeated entries shortens only the table.
    kuf.BuildFromUserList();
    // After the build, the count is taken again from the plan and Nlist, except for a single
    // frequency.
    if (a.Fdistri != FdSingle) {
        PlanFromChannels(a, channels);
        n = PlanCount(a, kuf.Nlist);
    }
    // Entries past the built table are left over from earlier builds.
    n = ClampInt(0, n, kuf.N);

    TFreView v;
    v.Count = n;
    // For example, 50 entries give 6 columns, or 3 pairs. The rows are 50 / 3 rounded to nearest
    // (17), plus 2, so 19 rows. That leaves 18 data rows per pair, enough for 54 entries.
    v.Cols = n > 80 ? 8 : n > 40 ? 6 : n > 20 ? 4 : 2;
    const int pairs = v.Cols / 2;
    v.Rows = static_cast<int>(std::nearbyint(static_cast<double>(n) / pairs)) + 2;
    v.Freq.assign(kuf.Fr.begin(), kuf.Fr.begin() + n);
    return v;
}

std::string TFreView::Cell(int row, int col) const {
    if (row < 0 || row >= Rows || col < 0 || col >= Cols)
        return {};
    if (row == 0)
        return col % 2 == 0 ? " #" : "Freq";
    // Entries run down each pair of columns, numbered from 1. With 19 rows, row 2 of column 3 is
    // entry 18 + 2 = 20, whose frequency is Freq[19]. Column 2 shows "20".
    const int o = (Rows - 1) * (col / 2) + row;
    if (o > Count)
        return {};
    return col % 2 == 0 ? std::to_string(o) : FreToText(Freq[static_cast<size_t>(o - 1)], true);
}
