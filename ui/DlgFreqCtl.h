#pragma once
// What the frequency dialog does, without its window: it edits the active
// combination's frequency plan of the measurement system in place (single,
// linear, logarithmic, channels, list), the display's channel plan and the
// user list; OK builds and sends the table, Cancel puts back everything the
// dialog changed since it was shown. The window (ui/DlgFreq) only shows
// Form() and passes the user's actions here; the view of the generated
// frequencies (ui/DlgViewF) shows BuildFreView.
//
// Frequencies are 32-bit counts of 10 Hz. Typed frequencies are in MHz
// unless a suffix letter says otherwise ("2.4G", "150k").

#include "core/Kanaly.h"
#include "core/Kuf.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDispl;

// The sheets, numbered as the distribution each stands for (TFreDistrib).
enum TFreSheet : uint8_t { ShSingle = 0, ShLin = 1, ShLog = 2, ShChnls = 3, ShList = 4 };

// The editable boxes of the dialog.
enum class TFreEdit : uint8_t {
    None,
    SingleNPoints,
    SingleFreq,
    LinFstart,
    LinFstop,
    LinFcenter,
    LinBandwidth,
    LinNPoints,
    LinIncrement,
    LogFstart,
    LogFstop,
    LogNPoints,
    ChnStart,
    ChnStop,
};
inline constexpr int FreEditCount = 14;

// One preset band: start and stop (counts) and the point count.
struct TBandPreset {
    int32_t Start;
    int32_t Stop;
    uint16_t Points;
};
// Trunking, GSM, DCS, PCS, UMTS; also the time-domain band presets.
extern const std::array<TBandPreset, 5> BandPresets;
// The preset button of the whole permitted range, after the table rows.
inline constexpr int FullBandPreset = 5;

// Points per channel of the points group's index 0..3 (1, 2, 5, 10).
int32_t ChannelPointsChoice(int index);

// Everything the window shows, as the last refresh left it.
struct TFreForm {
    TFreSheet Sheet = ShLin;
    std::array<std::string, FreEditCount> Edit; // by TFreEdit
    std::string ListFstart, ListFstop, ListNPoints, InfoTxt;
    std::string DevComb; // combination or tracking type
    std::string Band;    // permitted range
    std::string StartMark, StopMark, Points, AllChnls;
    std::string FcToMrk;
    int BandIndex = 0, SubRngIndex = 1, PointsIndex = 0;
    bool Increment = false; // the increment, not the point count, is edited
    bool OkEnabled = true;
    bool ViewEnabled = true;
    bool FcToMrkEnabled = false;
    const std::string& Text(TFreEdit e) const { return Edit[static_cast<size_t>(e)]; }
};

class TDlgFreCtl {
  public:
    TDlgFreCtl(TKuf& kuf, TDispl& displ);

    // The dialog is shown: copies for Cancel, the plan's sheet in front,
    // the form filled.
    void Show();
    const TFreForm& Form() const { return form_; }

    // An edit box received the focus; OK confirms that box once more.
    void EditEnter(TFreEdit e) { lastEdit_ = e; }
    TFreEdit LastEdit() const { return lastEdit_; }
    // An edit box lost the focus with `text`. Both channel boxes go
    // through ChannelsExit.
    void EditExit(TFreEdit e, const std::string& text);
    void ChannelsExit(const std::string& start, const std::string& stop);
    // The point-count (false) or increment (true) radio button. The form is
    // not refreshed.
    void SetIncrement(bool on);
    // The user brought sheet `s` to front: the plan takes its distribution.
    void SheetChanged(TFreSheet s);
    void AllChannels();
    void BandClick(int index);
    void SubRngClick(int index);
    void PointsClick(int index);
    // Preset row 0..4 or FullBandPreset. False (with the error box) when the
    // band lies outside the permitted range; the plan is then unchanged.
    bool Preset(int row);
    void LoadTxt();
    void LoadBin();
    void SaveTxt();
    void SaveBin();
    // The centre moves to the active marker (only with a marker on and the
    // marker window visible).
    void FcToMarker();
    // OK: the box that had the focus last is read once more from `textOf`,
    // then the table is built and sent (not under a time-domain display).
    void Ok(const std::function<std::string(TFreEdit)>& textOf);
    // Cancel, Escape or the title-bar close: the plan, the table, the user
    // list, the channel plan and the X axes' linear flags as at Show.
    void Cancel();

  private:
    void Fill();
    void UpdateLinear();
    void CentreExit(const std::string& text);
    void SpanExit(const std::string& text);
    bool MarkerShown() const;
    TFreAttr& Plan() { return k_.Plan(); }
    void SetEdit(TFreEdit e, std::string text) {
        form_.Edit[static_cast<size_t>(e)] = std::move(text);
    }

    TKuf& k_;
    TDispl& d_;
    TFreForm form_;
    TFreSheet sheet_ = ShLin;
    TFreEdit lastEdit_ = TFreEdit::None;
    int32_t fc_ = 0;
    int32_t bw_ = 0;

    // Copies taken by Show.
    struct TOld {
        TFreAttr Fattr;
        VectMaxL Fr{}, FrBuilt{}, FrList{};
        uint16_t N = 0, NBuilt = 0, Nlist = 0;
        TPlanBlock PlanBlock{};
        std::string ListInfo;
        uint8_t Band = 1;
        TChnSetup Setup;
        uint16_t NperChnl = 1;
        std::vector<bool> XLinear;
    } old_;
};

// The frequency view: the table the plan gives, built but not sent, laid
// out in column pairs (" #", "Freq") that run down and continue at the top
// of the next pair.
struct TFreView {
    int32_t Count = 0; // entries listed; never more than the built table holds
    int Cols = 2;
    int Rows = 2; // the title row included
    std::vector<int32_t> Freq;
    // Text of a cell: titles in row 0, empty beyond Count.
    std::string Cell(int row, int col) const;
};
// Builds the table from the active plan (a channels plan takes its band
// from the channel plan first) and lays it out.
TFreView BuildFreView(TKuf& kuf, TKanaly& channels);
