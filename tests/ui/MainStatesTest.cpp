/*
 * Tests that the main window's menus follow the program's global state: item captions, enabled,
 * checked and visible flags as they stand after a menu opens, and which command a shortcut runs.
 * The fixture points the global sweep stores at its own members and replaces the main and marker
 * hooks with lambdas that read its plain flags. It saves every global it touches and restores each
 * one in TearDown. Item states are refreshed only as a menu is about to show, so each check goes
 * through Open, a popup followed by a hide. A PromptScript, checked at the end of two tests,
 * records any prompt.
 */
#include "ui/Main.h"

#include "calib/TauxD.h"
#include "calib/Tdr.h"
#include "core/Cable1.h"
#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/Sweeps.h"
#include "core/TmerD.h"
#include "core/gen_m.h"
#include "ui/Displ.h"
#include "ui/MrkD.h"
#include "ui/TmerD.h"

#include "support/ItemState.h"
#include "support/PromptScript.h"
#include "support/TdrRig.h"
#include "support/UiApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The main window over hand-made globals: a measurement system with the
// main generator, the reflectometer (active) and the spectrum analyzer
// present, cable data, a display, the time-domain object, sweep stores and
// the marker set. Every global the menus read is put back afterwards.
class MainStatesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UiApp();
        // The old pointers are saved before the globals are pointed at this fixture's own stores.
        oldMem_ = MemSweeps;
        oldRef_ = RefTrace;
        MemSweeps = &mem;
        RefTrace = &ref;
        oldMrk_ = MrkSet;
        oldImpress_ = MrkImpress;
        oldModes_ = {ClearBeforeRun, Persist, CumulAver, MaxHold};
        oldSmoo_ = SmooWin;
        oldStyle_ = LimLineStyle;
        oldShown_ = ShownPoints;
        oldCaptionAsk_ = BidCaptionAsk;
        oldMarkerHooks_ = MarkerHooks;
        // Both hook sets start from default-constructed values, so only the hooks set below are
        // active.
        MainHooks = TMainHooks{};
        MarkerHooks = TMarkerHooks{};
        MarkerHooks.MarkerWindowVisible = [this] { return markersVisible; };
        MainHooks.StatusWindowVisible = [this] { return statusVisible; };
        MainHooks.Im3WindowVisible = [this] { return im3Visible; };
        MainHooks.TrackWindowVisible = [this] { return trackVisible; };
        MainHooks.MarkerWindowCaption = [this] { ++captionRefreshes; };
        // Offers types 0–3, 5, 6 and 10–14, each with its caption from DisplMenuCaptions; 4 and
        // 7–9 are left out.
        MainHooks.OfferedDisplayTypes = [] {
            std::vector<std::pair<int, std::string>> types;
            for (int t : {0, 1, 2, 3, 5, 6, 10, 11, 12, 13, 14})
                types.emplace_back(t, DisplMenuCaptions[static_cast<std::size_t>(t)]);
            return types;
        };
        // Reports the bit-count limits of TdrObj and always returns true, so the TDR range menu
        // can be built from them.
        MainHooks.TdrBitRange = [](int& lo, int& hi) {
            lo = TdrObj->NumBitsMin;
            hi = TdrObj->NumBitsMax;
            return true;
        };
        k().Spe->Present = true;
        k().Refl->Present = true;
        tdr.displ.Typ = DtLogMag;
        // The form is made after the hooks are set. Its display and TDR range menus are built here
        // because the tests open them.
        form = std::make_unique<TForm1>();
        form->BuildDisplayMenu();
        form->BuildTdrRangeMenu();
    }
    void TearDown() override {
        // The form, whose hooks capture `this`, is destroyed first. MainHooks goes back to
        // defaults, while MarkerHooks and the other globals get their saved values back.
        form.reset();
        MainHooks = TMainHooks{};
        MarkerHooks = oldMarkerHooks_;
        MemSweeps = oldMem_;
        RefTrace = oldRef_;
        MrkSet = oldMrk_;
        MrkImpress = oldImpress_;
        ClearBeforeRun = oldModes_[0];
        Persist = oldModes_[1];
        CumulAver = oldModes_[2];
        MaxHold = oldModes_[3];
        SmooWin = oldSmoo_;
        LimLineStyle = oldStyle_;
        ShownPoints = oldShown_;
        BidCaptionAsk = oldCaptionAsk_;
    }

    // Most tests change this measurement system, the one owned by the TDR rig.
    TKuf& k() { return tdr.rig.k; }
    QAction* I(const char* name) { return form->Item(name); }
    // Opens a menu as the user does; its refresh runs as it is about to show.
    void Open(const char* name) {
        QMenu* m = form->SubMenu(name);
        ASSERT_NE(m, nullptr) << name;
        m->popup(QPoint(0, 0));
        m->hide();
    }
    // Separators are listed as "-" and other items by object name, in menu order.
    std::vector<std::string> VisibleItems(const char* menu) {
        std::vector<std::string> out;
        for (QAction* a : form->SubMenu(menu)->actions())
            if (a->isVisible())
                out.push_back(a->isSeparator() ? "-" : a->objectName().toStdString());
        return out;
    }
    // Adds a memory sweep as a loaded file would.
    void AddMemorySweep() {
        // The sweep is appended to the member store that MemSweeps points at. IsActive is set as
        // well, so the memory items see active records.
        mem.Append(std::make_unique<TOneSweep>(), "sweep");
        mem.IsActive = true;
    }

    TdrRig tdr;
    TSweeps mem;
    TOneSweep ref;
    // Read by the visibility hooks; each case or row sets them before a menu opens.
    bool markersVisible = false, statusVisible = false, im3Visible = false, trackVisible = false;
    // Counts calls of the MarkerWindowCaption hook.
    int captionRefreshes = 0;
    std::unique_ptr<TForm1> form;

  private:
    TSweeps* oldMem_ = nullptr;
    TOneSweep* oldRef_ = nullptr;
    TypMrk oldMrk_;
    bool oldImpress_ = false;
    std::array<bool, 4> oldModes_{};
    uint16_t oldSmoo_ = 0;
    int32_t oldStyle_ = 0;
    int32_t oldShown_ = 0;
    bool oldCaptionAsk_ = true;
    TMarkerHooks oldMarkerHooks_;
};

// Each case sets the values, opens one menu as the user does and reads one
// item of it. -1: not checked.
TEST_F(MainStatesTest, CaptionsAndStatesFollowTheValues) {
    // For enabled, checked and visible, 1 and 0 are expected values and -1 means the flag is not
    // checked.
    struct Case {
        const char* what;
        std::function<void()> set;
        const char* menu;
        const char* item;
        const char* caption; // nullptr: not checked
        int enabled;
        int checked;
        int visible;
    };
    // Shortcuts into the rig's TDR and display objects that the case setters write to.
    TTdr& t = tdr.tdr;
    TDispl& d = tdr.displ;
    const std::vector<Case> cases = {
        // File
        {"nothing measured: results cannot be saved", [] {}, "File1", "SaveRes", "Save &Results", 0,
         -1, -1},
        {"nothing measured: nor exported", [] {}, "File1", "SaveasTXT1", nullptr, 0, -1, -1},
        {"a measured sweep can be exported", [&] { k().MeasCount = 5; }, "File1", "SaveasGRA1",
         nullptr, 1, -1, -1},
        {"results always load", [] {}, "File1", "LoadRes", "Loa&d Results", 1, -1, -1},
        {"time-domain result saved as TDR",
         [&] { d.Typ = DtTrueTdr, t.ValidC = true, t.ValidG = false; }, "File1", "SaveRes",
         "Save TD&R", 1, -1, -1},
        {"gated time-domain result is not saved",
         [&] { d.Typ = DtAbsTdr, t.ValidC = true, t.ValidG = true, k().MeasCount = 5; }, "File1",
         "SaveasTXT1", nullptr, 0, -1, -1},
        {"time-domain load caption", [&] { d.Typ = DtTrueTdr; }, "File1", "LoadRes", "Load T&DR", 1,
         -1, -1},
        {"picture type word", [&] { form->PicTyp = 2; }, "File1", "miPicTyp", "Picture Type  (GIF)",
         -1, -1, -1},
        {"picture type checked", [&] { form->PicTyp = 0; }, "File1", "TypBMP", nullptr, -1, 1, -1},
        {"picture type other items unchecked", [&] { form->PicTyp = 0; }, "File1", "TypJPEG",
         nullptr, -1, 0, -1},
        {"caption dialog", [] { BidCaptionAsk = true; }, "File1", "miChartCapt",
         "Caption Dialog  (YES)", -1, 1, -1},
        {"no caption dialog", [] { BidCaptionAsk = false; }, "File1", "miChartCapt",
         "Caption Dialog  (NO)", -1, 0, -1},
        // Display
        {"TDR needs the active reflectometer", [&] { k().Refl->Active = false; }, "Display1",
         "TDR2", nullptr, 0, 0, -1},
        {"TDR item checked in a time-domain display", [&] { d.Typ = DtLogTdr; }, "Display1", "TDR2",
         nullptr, 1, 1, -1},
        {"units disabled in a time-domain display", [&] { d.Typ = DtLogTdr; }, "Display1",
         "miUnits", nullptr, 0, -1, -1},
        {"unit of the current type", [&] { d.Typ = DtLogVolts, d.CurY().Nunit = 1; }, "Display1",
         "miUnits", "&Units  (dBmV)", 1, -1, -1},
        {"a single unit cannot be chosen", [&] { d.Typ = DtPhase; }, "Display1", "miUnits",
         "&Units  (Deg)", 0, -1, -1},
        {"a type without unit text", [&] { d.Typ = DtMag; }, "Display1", "miUnits", "&Units", 0, -1,
         -1},
        // TDR
        {"range of the current bit count in time",
         [&] {
             // With F1 at 0, frequencies here are in 10 Hz units, so Fmax 5110000 is 51.1 MHz.
             // Over the 511 bins of 10 bits that gives steps of 100 kHz, and half its 10 µs period
             // gives the 5000 ns range.
             d.Typ = DtTrueTdr, d.Types[DtTrueTdr].TypX = XkTime;
             t.Fmax = 5110000, t.NumBits = 10;
         },
         "TDR1", "Range1", "&Range  (5000 ns)", -1, -1, -1},
        {"method word", [&] { d.Typ = DtTrueTdr, t.MethodFT = 1; }, "TDR1", "Method1",
         "&Method  (FFT)", -1, -1, -1},
        {"method checked", [&] { d.Typ = DtTrueTdr, t.MethodFT = 0; }, "TDR1", "miChirpZ", nullptr,
         -1, 1, -1},
        {"window word", [&] { d.Typ = DtTrueTdr, t.Window = WinBlackman; }, "TDR1", "Window2",
         "&Window  (Blac)", -1, -1, -1},
        {"window checked by its tag", [&] { d.Typ = DtTrueTdr, t.Window = WinHamming; }, "TDR1",
         "Hamming1", nullptr, -1, 1, -1},
        {"custom window: no item checked", [&] { d.Typ = DtTrueTdr, t.Window = WinCustom; }, "TDR1",
         "Max2", nullptr, -1, 0, -1},
        {"step stimulus", [&] { d.Typ = DtTrueTdr, t.Bstep = true; }, "TDR1", "Stimulus1",
         "&Stimulus  (Step)", -1, -1, -1},
        {"step stimulus checked", [&] { d.Typ = DtTrueTdr, t.Bstep = true; }, "TDR1", "Step1",
         nullptr, -1, 1, -1},
        {"Y axis of the display type", [&] { d.Typ = DtVswrTdr; }, "TDR1", "Yaxis1",
         "&Y-axis  (Vswr)", -1, -1, -1},
        {"Y axis checked", [&] { d.Typ = DtLogTdr; }, "TDR1", "LogMag1", nullptr, -1, 1, -1},
        {"X axis air distance", [&] { d.Typ = DtTrueTdr, d.Types[DtTrueTdr].TypX = XkAir; }, "TDR1",
         "miXaxis", "&X-axis  (Air Dist)", -1, -1, -1},
        {"X axis checked", [&] { d.Typ = DtTrueTdr, d.Types[DtTrueTdr].TypX = XkLine; }, "TDR1",
         "miLineDist", nullptr, -1, 1, -1},
        {"envelope", [&] { d.Typ = DtTrueTdr, t.DataManip = 1; }, "TDR1", "miEnvel", nullptr, -1, 1,
         -1},
        {"start frequency", [&] { d.Typ = DtTrueTdr, t.Fmin = 100000; }, "TDR1", "F11",
         "F&1  (1 MHz)", -1, -1, -1},
        {"stop frequency", [&] { d.Typ = DtTrueTdr, t.Fmax = 150000000; }, "TDR1", "F21",
         "F&2  (1.5 GHz)", -1, -1, -1},
        {"gated response", [&] { d.Typ = DtTrueTdr, t.ValidG = true; }, "TDR1", "miGatedResp",
         nullptr, 1, 1, -1},
        {"length to correct", [&] { d.Typ = DtTrueTdr, tdr.cable.Data.CorL = 2.5L; }, "TDR1",
         "CorLen1", "Le&ngth to Correct  (2.5 m)", -1, -1, -1},
        {"delay correction needs the loss correction",
         [&] { d.Typ = DtTrueTdr, tdr.cable.Data.Cor = false, tdr.cable.Data.CorPhase = true; },
         "TDR1", "PhaseCor", nullptr, 0, 1, -1},
        {"loss correction on", [&] { d.Typ = DtTrueTdr, tdr.cable.Data.Cor = true; }, "TDR1",
         "PhaseCor", nullptr, 1, 0, -1},
        // Trace
        {"sweep modes", [] { Persist = true; }, "Trace1", "Persist1", nullptr, -1, 1, -1},
        {"clear before run off", [] { ClearBeforeRun = false; }, "Trace1", "Clear1", nullptr, -1, 0,
         -1},
        {"max hold", [] { MaxHold = true; }, "Trace1", "MaxHold1", nullptr, -1, 1, -1},
        {"limit line shown", [&] { d.Blimit = true; }, "Trace1", "DrawLimLine", nullptr, -1, 1, -1},
        {"smoothing window", [] { SmooWin = 12; }, "Trace1", "miSmooWin", "&Window  (12 %)", -1, -1,
         -1},
        {"reference trace hidden where the display cannot show it",
         [&] { mem.Enabled = false, ref.ShowMe = true; }, "Trace1", "ShowRefTr1", nullptr, 0, 0,
         -1},
        {"reference trace shown", [&] { mem.Enabled = true, ref.ShowMe = true; }, "Trace1",
         "ShowRefTr1", nullptr, 1, 1, -1},
        {"reference from measured data needs shown points", [] { ShownPoints = 0; }, "Trace1",
         "RefTrUse1", nullptr, 0, -1, -1},
        {"reference from shown points", [] { ShownPoints = 10; }, "Trace1", "RefTrUse1", nullptr, 1,
         -1, -1},
        {"reference width", [&] { ref.Width = 3; }, "Trace1", "miRefWidth", "&Width  (3)", -1, -1,
         -1},
        {"memory count", [&] { AddMemorySweep(), AddMemorySweep(); }, "Trace1", "miMemory",
         "&Memory  (2 records)", 1, -1, -1},
        {"one memory sweep: the count reads singular", [&] { AddMemorySweep(); }, "Trace1",
         "miMemory", "&Memory  (1 record)", 1, -1, -1},
        {"memory unusable in this display", [&] { mem.Enabled = false; }, "Trace1", "miMemory",
         "&Memory  (0 records)", 0, -1, -1},
        {"automatic colours", [&] { mem.AutoColors = false; }, "Trace1", "miAutoColor",
         "A&uto Color  (NO)", -1, 0, -1},
        {"width of new sweeps", [&] { mem.LastWidth = 4; }, "Trace1", "miMemWidth", "&Width  (4)",
         -1, -1, -1},
        {"ask comment", [&] { mem.NoComment = true; }, "Trace1", "miAskCmnt", "As&k Comment  (NO)",
         -1, 0, -1},
        {"one memory sweep: delete selected disabled", [&] { AddMemorySweep(); }, "Trace1",
         "miDelMemSel", nullptr, 0, -1, -1},
        {"one memory sweep: delete last enabled", [&] { AddMemorySweep(); }, "Trace1",
         "miDelMemLast", nullptr, 1, -1, -1},
        {"one memory sweep: drawn", [&] { AddMemorySweep(); }, "Trace1", "miMemActive", nullptr, 1,
         1, -1},
        {"two memory sweeps: delete selected enabled", [&] { AddMemorySweep(), AddMemorySweep(); },
         "Trace1", "miDelMemSel", nullptr, 1, -1, -1},
        {"no memory sweep: list disabled", [] {}, "Trace1", "miMemList", nullptr, 0, -1, -1},
        // Limit
        {"dashed limit line", [] { LimLineStyle = 1; }, "Limit1", "LimDash", nullptr, -1, 1, -1},
        {"dotted limit line", [] { LimLineStyle = 2; }, "Limit1", "LimDot", nullptr, -1, 1, -1},
        {"other styles draw solid", [] { LimLineStyle = 5; }, "Limit1", "LimSolid", nullptr, -1, 1,
         -1},
        // Markers
        {"impress", [&] { MrkImpress = true, markersVisible = true; }, "Markers1", "MrkImpr",
         nullptr, -1, 1, 1},
        {"delta marker", [] { MrkSet.Bdelta = true; }, "Markers1", "MrkDelta", nullptr, -1, 1, -1},
        {"RLC only on Smith charts",
         [&] { d.Typ = DtYSmith, MrkSet.Brlc = true, markersVisible = true; }, "Markers1", "MrkRLC",
         nullptr, 1, 1, -1},
        {"RLC disabled elsewhere", [&] { d.Typ = DtPolar, markersVisible = true; }, "Markers1",
         "MrkRLC", nullptr, 0, 0, -1},
        {"markers window visible", [&] { markersVisible = true; }, "Markers1", "ViewMrk2", "&Hide",
         -1, -1, 1},
        {"markers window hidden", [] {}, "Markers1", "ViewMrk2", "&Show", -1, -1, 1},
        {"items hidden with the markers window", [] {}, "Markers1", "miMrkMngr", nullptr, -1, -1,
         0},
        // Tools
        {"find extension needs the active reflectometer", [&] { k().Refl->Active = false; },
         "Tools1", "FindExt1", nullptr, 0, -1, -1},
        {"generator label offered with a generator", [] {}, "Tools1", "miFindGenPwLbl", nullptr, -1,
         -1, 1},
        {"spectrum label needs the analyzer", [&] { k().Spe->Present = false; }, "Tools1",
         "miFindSpePwLbl", nullptr, -1, -1, 0},
        {"IM3 calculator shown", [&] { im3Visible = true; }, "Tools1", "miIm3Frm", nullptr, -1, 1,
         -1},
        // View
        {"status window", [&] { statusVisible = true; }, "View2", "ViewStat", nullptr, -1, 1, -1},
        {"markers window", [&] { markersVisible = true; }, "View2", "ViewMrk", nullptr, -1, 1, -1},
        {"tracking window", [&] { trackVisible = true; }, "View2", "miViewTrk", nullptr, -1, 1, -1},
        {"power meter needs the scalar analyzer", [&] { k().Skalar->Active = false; }, "View2",
         "ViewPwm", nullptr, 0, 0, -1},
        {"power meter with the scalar analyzer", [&] { k().Skalar->Active = true; }, "View2",
         "ViewPwm", nullptr, 1, -1, -1},
        {"tool bar hidden", [&] { form->ToolBar1->hide(); }, "View2", "miTBar", nullptr, -1, 0, -1},
        {"tool bar shown", [] {}, "View2", "miTBar", nullptr, -1, 1, -1},
        {"time label", [&] { form->ShowTime = true; }, "View2", "ViewTime", nullptr, -1, 1, -1},
        {"generator power label", [&] { form->ShowGenPow = true; }, "View2", "miViewGenPw", nullptr,
         -1, 1, 1},
        {"no generator: no generator power label", [&] { k().Gen[0]->Present = false; }, "View2",
         "miViewGenPw", nullptr, -1, -1, 0},
        {"spectrum power label of an inactive analyzer", [&] { form->ShowSpePow = true; }, "View2",
         "miViewSpePw", nullptr, 0, 1, 1},
        {"spectrum power label of an active analyzer", [&] { k().Spe->Active = true; }, "View2",
         "miViewSpePw", nullptr, 1, 0, 1},
        {"no analyzer: no spectrum power label", [&] { k().Spe->Present = false; }, "View2",
         "miViewSpePw", nullptr, -1, -1, 0},
        {"tracking setup follows the tracking item",
         [&] { form->Item("miTracking")->setEnabled(false); }, "View2", "miViewTrk", nullptr, 0, -1,
         -1},
    };
    // Records any prompt the refreshes raise; the list must be empty once all cases have run.
    PromptScript prompts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh form for each case keeps changes such as PicTyp or a hidden tool bar from
        // leaking into the next case.
        form = std::make_unique<TForm1>();
        form->BuildDisplayMenu();
        form->BuildTdrRangeMenu();
        // Each case starts from the same baseline. Everything a case setter changes is reset
        // below, including 1 GHz as the TDR stop frequency.
        d.Init();
        d.Typ = DtLogMag;
        t.Init();
        t.Fmax = 100000000;
        tdr.cable.Init();
        k().MeasCount = 0;
        k().Refl->Active = true;
        k().Skalar->Active = false;
        k().Spe->Active = false;
        k().Spe->Present = true;
        k().Gen[0]->Present = true;
        mem.Clear();
        mem.Init();
        mem.IsActive = false;
        mem.Enabled = true;
        ref.ShowMe = false;
        ref.Width = 1;
        MrkSet = TypMrk{};
        MrkImpress = false;
        ClearBeforeRun = true, Persist = false, CumulAver = false, MaxHold = false;
        SmooWin = SmooWinDefault;
        LimLineStyle = 0;
        ShownPoints = 0;
        markersVisible = statusVisible = im3Visible = trackVisible = false;
        // The case's changes are applied after the baseline, so they override it.
        c.set();
        Open(c.menu);
        ExpectItemState(I(c.item), c.caption, c.enabled, c.checked, c.visible);
    }
    EXPECT_TRUE(prompts.Prompts().empty());
}

// A key finds its item as the item's menu would show it if it were opened
// now, not as it was when it was last opened: each row opens the menu in
// one state, changes the state and presses the item's key on the shown
// main window. "": the key does nothing.
TEST_F(MainStatesTest, KeysFollowTheStateAtTheKeyNotAtTheLastOpening) {
    // `opened` sets the state the menu is refreshed in; `now` sets the state when the key is
    // pressed. `ran` is the expected command line, or "" for none.
    struct Row {
        const char* what;
        std::function<void()> opened; // the state the menu opens in
        const char* menu;
        std::function<void()> now; // the state when the key comes
        QKeyCombination key;
        const char* ran;
    };
    TGen& gen = *k().Gen[0];
    const auto ctrl = [](Qt::Key key) { return QKeyCombination(Qt::ControlModifier, key); };
    const auto none = [] {};
    // Disables the main menus as a starting sweep does; only the Run menu's key still works.
    const auto sweepStarts = [&] { form->EnableDisableMainMenu(false); };
    const std::vector<Row> rows = {
        // File
        {"nothing measured at the opening, then a sweep", [&] { k().MeasCount = 0; }, "File1",
         [&] { k().MeasCount = 5; }, ctrl(Qt::Key_S), "SaveResClick"},
        {"measured at the opening, then cleared", [&] { k().MeasCount = 5; }, "File1",
         [&] { k().MeasCount = 0; }, ctrl(Qt::Key_S), ""},
        // Trace
        {"no trace shown at the opening, then a sweep", none, "Trace1", [] { ShownPoints = 100; },
         QKeyCombination(Qt::Key_F11), "RefTrUse1Click"},
        {"memory unusable at the opening, then usable", [&] { mem.Enabled = false; }, "Trace1",
         [&] { mem.Enabled = true; }, ctrl(Qt::Key_T), "miMemAddClick"},
        {"memory usable at the opening, then unusable", none, "Trace1",
         [&] { mem.Enabled = false; }, ctrl(Qt::Key_T), ""},
        // Device
        {"reflectometer uncalibrated at the opening, then calibrated",
         [&] { k().Refl->CalOK = false; }, "Refl1", [&] { k().Refl->CalOK = true; },
         ctrl(Qt::Key_E), "PlaneExt1Click"},
        {"generator suspended at the opening, then resumed: frequency", [&] { gen.SetSuspend(1); },
         "miDevice", [&] { gen.SetSuspend(0); }, ctrl(Qt::Key_F), "miGenFrClick"},
        {"generator suspended at the opening, then resumed: power", [&] { gen.SetSuspend(1); },
         "miDevice", [&] { gen.SetSuspend(0); }, ctrl(Qt::Key_P), "miGenFrClick 1"},
        {"generator suspended at the opening, then resumed: output", [&] { gen.SetSuspend(1); },
         "miDevice", [&] { gen.SetSuspend(0); }, ctrl(Qt::Key_O), "miGenFrClick 4"},
        {"generator running at the opening, then suspended", none, "miDevice",
         [&] { gen.SetSuspend(1); }, ctrl(Qt::Key_O), ""},
        // Markers: the menu hides its items while the markers window is hidden.
        {"markers window hidden: manager", none, "Markers1", none, ctrl(Qt::Key_M),
         "miMrkMngrClick"},
        {"markers window hidden: marker 3", none, "Markers1", none, ctrl(Qt::Key_3),
         "Mrk11Click 3"},
        {"markers window hidden: delta", none, "Markers1", none, ctrl(Qt::Key_0), "MrkDeltaClick"},
        {"markers window hidden: last off", none, "Markers1", none, ctrl(Qt::Key_X),
         "LastMrkOffClick"},
        {"markers window hidden: find min", none, "Markers1", none, ctrl(Qt::Key_W), "Min1Click"},
        {"markers window hidden: find max", none, "Markers1", none, ctrl(Qt::Key_U), "Max1Click"},
        {"markers window hidden at the opening, then shown", none, "Markers1",
         [&] { markersVisible = true; }, ctrl(Qt::Key_W), "Min1Click"},
        {"markers window shown at the opening, then hidden", [&] { markersVisible = true; },
         "Markers1", [&] { markersVisible = false; }, ctrl(Qt::Key_9), "Mrk11Click 9"},
        // A running sweep leaves only the Run menu.
        {"a sweep starts after the opening: find min", none, "Markers1", sweepStarts,
         ctrl(Qt::Key_W), ""},
        {"a sweep starts after the opening: save", [&] { k().MeasCount = 5; }, "File1", sweepStarts,
         ctrl(Qt::Key_S), ""},
        {"a sweep starts after the opening: quick load", none, "File1", sweepStarts,
         QKeyCombination(Qt::Key_F6), ""},
        {"a sweep starts: the run key stops it", none, "Run1", sweepStarts,
         QKeyCombination(Qt::Key_F9), "Sweep1Click"},
    };
    PromptScript prompts;
    std::vector<std::string> ran;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        form = std::make_unique<TForm1>();
        // Each command is replaced by a recorder. A command whose action has a nonzero data tag is
        // recorded with that tag, so Ctrl+3 gives "Mrk11Click 3".
        for (const char* cmd :
             {"SaveResClick", "RefTrUse1Click", "miMemAddClick", "PlaneExt1Click", "miGenFrClick",
              "miMrkMngrClick", "Mrk11Click", "MrkDeltaClick", "LastMrkOffClick", "Min1Click",
              "Max1Click", "pClick", "Sweep1Click"})
            form->SetCommand(cmd, [&ran, cmd](QAction* a) {
                // The recorder also accepts a null action, which gives tag 0.
                const int tag = a ? a->data().toInt() : 0;
                ran.push_back(std::string(cmd) + (tag ? " " + std::to_string(tag) : ""));
            });
        // The baseline every row starts from before its `opened` state is applied.
        k().MeasCount = 0;
        k().Refl->CalOK = true;
        gen.SetSuspend(0);
        gen.SetPowerLimits(true, -40, 10);
        mem.Enabled = true;
        ShownPoints = 0;
        markersVisible = false;
        // Shortcuts reach the form only when it is shown and active. The row stops if activation
        // never comes.
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // The order matters: set the opening state, refresh by opening the menu, then change the
        // state. The key must follow the later state, not the states cached at the opening.
        r.opened();
        Open(r.menu);
        r.now();
        // Only the commands run by the key press itself are compared.
        ran.clear();
        QTest::keyClick(form.get(), r.key.key(), r.key.keyboardModifiers());
        // An empty `ran` string means no command is expected.
        EXPECT_EQ(ran, *r.ran ? std::vector<std::string>{r.ran} : std::vector<std::string>{});
    }
    EXPECT_TRUE(prompts.Prompts().empty());
}

TEST_F(MainStatesTest, DisplayMenuOffersThePermittedFrequencyDomainTypes) {
    // The program permits the time-domain types and 0..7, 10..14.
    MainHooks.OfferedDisplayTypes = [] {
        // The mask covers the time-domain types, bits 0–7 for types 0–7, and 0x1F shifted by 10
        // for types 10–14. Only the frequency-domain types 0–7 and 10–14 become items.
        return DisplayMenuTypes(TdrDisplayTypes | 0xFFu | (0x1Fu << 10));
    };
    form = std::make_unique<TForm1>();
    form->BuildDisplayMenu();
    std::vector<std::string> offered;
    // Separators and actions whose data is negative are not display-type items and are skipped.
    for (QAction* a : form->SubMenu("Display1")->actions())
        if (!a->isSeparator() && a->data().toInt() >= 0)
            offered.push_back(a->text().toStdString() + "=" + std::to_string(a->data().toInt()));
    EXPECT_EQ(offered,
              (std::vector<std::string>{"&Mag=0", "&LogMag=1", "V&SWR=2", "Ph&ase=3", "&Polar=4",
                                        "&Z-Smith=5", "&Y-Smith=6", "&Oven=7", "Po&wer=10",
                                        "L&ogPower=11", "&Volts=12", "LogVol&ts=13", "&Delay=14"}));
}

TEST_F(MainStatesTest, HiddenMarkersWindowLeavesOnlyTheShowItem) {
    Open("Markers1");
    // With the markers window hidden, every item but Show/Hide is hidden, separators included.
    EXPECT_EQ(VisibleItems("Markers1"), std::vector<std::string>{"ViewMrk2"});
    markersVisible = true;
    Open("Markers1");
    // Once the window is visible, every action of the menu is shown.
    EXPECT_EQ(VisibleItems("Markers1").size(), form->SubMenu("Markers1")->actions().size());
    markersVisible = false;
    Open("Markers1");
    // Hiding the window again changes the caption back to "&Show" and hides the rest again.
    EXPECT_EQ(I("ViewMrk2")->text().toStdString(), "&Show");
    EXPECT_EQ(VisibleItems("Markers1"), std::vector<std::string>{"ViewMrk2"});
}

TEST_F(MainStatesTest, UnitItemsOfTheCurrentType) {
    struct Case {
        int type;
        int unit;
        std::vector<std::string> shown; // captions of the visible unit items
        int checked;                    // index of the checked one, -1 none
    };
    const std::vector<Case> cases = {
        {DtLogVolts, 2, {"dBuV", "dBmV", "dBV"}, 2},
        {DtLogPower, 0, {"dBm", "dBW", "dBkW"}, 0},
        {DtPhase, 0, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        tdr.displ.Typ = static_cast<uint8_t>(c.type);
        tdr.displ.CurY().Nunit = static_cast<uint8_t>(c.unit);
        Open("Display1");
        std::vector<std::string> shown;
        int checked = -1;
        const QList<QAction*> subs = form->SubMenu("miUnits")->actions();
        // `i` counts every action of the submenu, hidden ones included, so `checked` is a position
        // in the full list.
        for (int i = 0; i < subs.size(); ++i) {
            if (!subs[i]->isVisible())
                continue;
            shown.push_back(subs[i]->text().toStdString());
            if (subs[i]->isChecked())
                checked = i;
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(checked, c.checked);
        // The display type's own item is the checked one.
        for (QAction* a : form->SubMenu("Display1")->actions())
            if (a->isCheckable()) {
                EXPECT_EQ(a->isChecked(), a->data().toInt() == c.type) << a->text().toStdString();
            }
    }
}

TEST_F(MainStatesTest, ReferenceTraceTheDisplayCannotShowIsHidden) {
    ref.ShowMe = true;
    mem.Enabled = true;
    Open("Trace1");
    EXPECT_TRUE(ref.ShowMe);
    EXPECT_EQ(captionRefreshes, 0);
    // Memory disabled means the display cannot draw the reference trace. Opening Trace1 then
    // clears ShowMe and refreshes the marker window caption once.
    mem.Enabled = false;
    Open("Trace1");
    EXPECT_FALSE(ref.ShowMe);
    EXPECT_EQ(captionRefreshes, 1);
    // Nothing more to hide on the next opening.
    Open("Trace1");
    EXPECT_EQ(captionRefreshes, 1);
}

TEST_F(MainStatesTest, TdrMenuEntersTheTimeDomainAndListsTheRanges) {
    TTdr& t = tdr.tdr;
    t.TdrType = DtAbsTdr;
    t.Fmax = 5110000; // 511 bins of 100 kHz at 10 bits
    t.NumBits = 10;
    // Opening the TDR menu switches the display to the TDR type held in TTdr, here the absolute
    // one.
    Open("TDR1");
    EXPECT_EQ(tdr.displ.Typ, DtAbsTdr);
    EXPECT_EQ(I("Yaxis1")->text().toStdString(), "&Y-axis  (Abs)");
    EXPECT_TRUE(I("Abs1")->isChecked());
    // Half the period of 100 kHz is 5 us one way: 1498.96 m of air.
    tdr.displ.Types[DtAbsTdr].TypX = XkAir;
    Open("TDR1");
    EXPECT_EQ(I("Range1")->text().toStdString(), "&Range  (1498.962 m Air)");
    const QList<QAction*> ranges = form->SubMenu("Range1")->actions();
    // One range item for each bit count from NumBitsMin to NumBitsMax.
    ASSERT_EQ(ranges.size(), t.NumBitsMax - t.NumBitsMin + 1);
    int checked = 0;
    for (int i = 0; i < ranges.size(); ++i) {
        const std::string text = ranges[i]->text().toStdString();
        // Accelerators run 1 to 9, then A, B and so on for the tenth item and after.
        const std::string key = i < 9 ? std::to_string(i + 1) : std::string(1, char('A' + i - 9));
        EXPECT_EQ(text.substr(0, key.size() + 4), "&" + key + " = ") << text;
        if (ranges[i]->isChecked()) {
            ++checked;
            // The single checked item is the current bit count of 10, carried in its data.
            EXPECT_EQ(ranges[i]->data().toInt(), 10);
        }
    }
    EXPECT_EQ(checked, 1);
    // The seventh item shows the same distance as the Range caption, and the opening leaves
    // NumBits at 10.
    EXPECT_EQ(ranges[6]->text().toStdString(), "&7 = 1498.962 m");
    EXPECT_EQ(t.NumBits, 10);
}

} // namespace
