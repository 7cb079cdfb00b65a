/*
 * Tests the TDR commands that InstallTdrCommands puts on the main form's menu items, over a TdrRig
 * time-domain object. Make builds a new rig and form for a band, installs the commands, then swaps
 * the command hooks, the TDR status-row hook and the Kuf status hook for recorders that append to
 * steps and rows. The recorders are set after InstallTdrCommands; reinstalling the commands, as
 * the gating test does, brings back the real drawing. Each test clicks items by name and compares
 * the validity letters left (F T P W S C G), the recorded rows and steps, the TDR settings and the
 * prompts captured by PromptScript.
 */
#include "ui/TdrCmds.h"

#include "calib/DlgCable.h"
#include "calib/Im3Frm.h"
#include "calib/ResonFrm.h"

#include "calib/Tdr.h"
#include "core/Cable1.h"
#include "core/Kuf.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "ui/Displ.h"
#include "ui/Main.h"

#include "support/Near.h"
#include "support/PromptScript.h"
#include "support/TdrRig.h"
#include "support/UiApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The main window with the TDR commands over a hand-made time-domain object
// (main generator lo..hi on a 10 kHz grid) showing True TDR with a valid
// spectrum and result. The display steps, the status rows and the sweep
// start are recorded instead of done.
class TdrCmdsTest : public ::testing::Test {
  protected:
    // 1000..300000000 counts of 10 Hz is 10 kHz to 3 GHz.
    void SetUp() override { Make(1000, 300000000); }
    // The hooks are emptied or restored so no later test calls a lambda that captures this
    // fixture.
    void TearDown() override {
        form.reset();
        rig.reset();
        MainHooks = TMainHooks{};
        KufHooks = oldKufHooks_;
        TdrCmdHooks = TTdrCmdHooks{};
    }
    // A new rig over lo..hi (10 Hz counts).
    void Make(int32_t lo, int32_t hi) {
        UiApp();
        // Make runs again inside case loops, so the old form and rig are dropped before the new
        // rig is built.
        form.reset();
        rig.reset();
        rig = std::make_unique<TdrRig>(lo, hi);
        MainHooks = TMainHooks{};
        // Reports the rig's own bit limits and always succeeds.
        MainHooks.TdrBitRange = [](int& a, int& b) {
            a = TdrObj->NumBitsMin;
            b = TdrObj->NumBitsMax;
            return true;
        };
        MainHooks.RunStop = [this] { steps.push_back("run"); };
        form = std::make_unique<TForm1>();
        // The range submenu is built before the commands are installed; the last test expects one
        // item per bit count from NumBitsMin to NumBitsMax.
        form->BuildTdrRangeMenu();
        InstallTdrCommands(*form);
        TdrCmdHooks.RedrawAll = [this](int m) { steps.push_back("redraw" + std::to_string(m)); };
        TdrCmdHooks.BlankAndRedraw = [this] { steps.push_back("blank"); };
        TdrCmdHooks.RecomputeTdr = [this] { steps.push_back("recompute"); };
        TdrCmdHooks.DrawAxisLabels = [this] { steps.push_back("labels"); };
        TdrCmdHooks.ShowGatedResult = [this] { steps.push_back("gated"); };
        TdrCmdHooks.Recover = [this] { steps.push_back("recover"); };
        TdrCmdHooks.Help = [this](const std::string& k) { steps.push_back("help " + k); };
        TdrHooks.StatusRow = [this](int32_t r) { rows.push_back(r); };
        // -1 marks the Kuf status call; TDR row numbers in these tests are 0 or greater.
        KufHooks.StatusTdrRows = [this] { rows.push_back(-1); };
        AllValid();
        // Cleared so calls made while building the rig and form are not counted.
        steps.clear();
        rows.clear();
    }
    void AllValid() {
        TTdr& t = rig->tdr;
        t.ValidF = t.ValidT = t.ValidP = t.ValidW = t.ValidS = t.ValidC = true;
        // No gated result at the start; commands that need one, or refuse one, depend on this.
        t.ValidG = false;
    }
    // The letters still valid, in the order F T P W S C G.
    std::string Valid() const {
        // After AllValid this gives "FTPWSC".
        const TTdr& t = rig->tdr;
        std::string s;
        for (auto [flag, letter] : {std::pair{t.ValidF, 'F'},
                                    {t.ValidT, 'T'},
                                    {t.ValidP, 'P'},
                                    {t.ValidW, 'W'},
                                    {t.ValidS, 'S'},
                                    {t.ValidC, 'C'},
                                    {t.ValidG, 'G'}})
            if (flag)
                s += letter;
        return s;
    }
    void Click(const char* item) {
        QAction* a = form->Item(item);
        // ASSERT in a void helper returns only from Click; the calling test goes on.
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
    }
    // The run-time range item of bit count `bits`.
    void ClickRange(int bits) {
        // Range items are found by the bit count stored in their data, not by their text.
        for (QAction* a : form->SubMenu("Range1")->actions())
            if (a->data().toInt() == bits) {
                a->trigger();
                return;
            }
        FAIL() << "no range item " << bits;
    }
    TTdr& T() { return rig->tdr; }

    std::unique_ptr<TdrRig> rig;
    std::unique_ptr<TForm1> form;
    std::vector<std::string> steps;
    std::vector<int32_t> rows;

  private:
    // Taken when the fixture is built, before Make replaces StatusTdrRows, and put back in
    // TearDown.
    TKufHooks oldKufHooks_ = KufHooks;
};

// Settings that change the result: what is invalidated, which status row is
// refreshed and what is drawn, with a valid spectrum (so nothing asks or
// measures).
TEST_F(TdrCmdsTest, SettingItemsInvalidateRefreshAndRecompute) {
    struct Case {
        const char* item;
        std::function<void(TTdr&)> before;
        std::function<bool(const TTdr&, const TDispl&)> applied;
        const char* valid;
        std::vector<int32_t> rows;
        std::vector<std::string> steps;
    };
    // The validity letters show what each setting invalidates. A window or stimulus change loses W
    // and C, a new transform method loses T as well, the envelope loses only C, and a new Y type
    // loses only P. Setting the type already shown, or choosing the time axis again, keeps
    // everything.
    const std::vector<Case> cases = {
        {"Hamming1",
         nullptr,
         [](const TTdr& t, const TDispl&) { return t.Window == WinHamming; },
         "FTPS",
         {7},
         {"recompute"}},
        // The X axis of the new method is made again at once.
        {"miFFT",
         nullptr,
         [](const TTdr& t, const TDispl&) { return t.MethodFT == 1; },
         "FPS",
         {6},
         {"recompute"}},
        {"miChirpZ",
         [](TTdr& t) { t.MethodFT = 1; },
         [](const TTdr& t, const TDispl&) { return t.MethodFT == 0; },
         "FPS",
         {6},
         {"recompute"}},
        {"Step1",
         nullptr,
         [](const TTdr& t, const TDispl&) { return t.Bstep; },
         "FTPS",
         {9},
         {"recompute"}},
        {"Impulse1",
         [](TTdr& t) { t.Bstep = true; },
         [](const TTdr& t, const TDispl&) { return !t.Bstep; },
         "FTPS",
         {9},
         {"recompute"}},
        {"miEnvel",
         nullptr,
         [](const TTdr& t, const TDispl&) { return t.DataManip == 1; },
         "FTPWS",
         {8},
         {"recompute", "labels"}},
        {"miEnvel",
         [](TTdr& t) { t.DataManip = 1; },
         [](const TTdr& t, const TDispl&) { return t.DataManip == 0; },
         "FTPWS",
         {8},
         {"recompute", "labels"}},
        // The Y axis: a new type is remembered for the next TDR mode.
        {"LogMag1",
         nullptr,
         [](const TTdr& t, const TDispl& d) { return d.Typ == DtLogTdr && t.TdrType == DtLogTdr; },
         "FTWSC",
         {5},
         {"redraw3"}},
        {"Vswr1",
         nullptr,
         [](const TTdr&, const TDispl& d) { return d.Typ == DtVswrTdr; },
         "FTWSC",
         {5},
         {"redraw3"}},
        {"Abs1",
         nullptr,
         [](const TTdr& t, const TDispl& d) { return d.Typ == DtAbsTdr && t.TdrType == DtAbsTdr; },
         "FTWSC",
         {5},
         {"redraw3"}},
        // The same type only refreshes its row.
        {"True1",
         nullptr,
         [](const TTdr&, const TDispl& d) { return d.Typ == DtTrueTdr; },
         "FTPWSC",
         {5},
         {}},
        // The X axis: with a valid result it is made again at once.
        {"miAirDist",
         nullptr,
         [](const TTdr&, const TDispl& d) { return d.Types[DtTrueTdr].TypX == XkAir; },
         "FTPWSC",
         {0, 4},
         {"redraw1"}},
        // Line distance from time: the markers move into metres of a line
        // of the cable's velocity factor (2 ns at V = 0.66 is 0.3957 m).
        {"miLineDist",
         [this](TTdr&) {
             rig->cable.Data.V = 0.66L;
             // Marker 0 of the time axis at 2 ns; the case checks where it lands on the
             // line-distance axis.
             rig->markers[XkTime][0] = 2;
         },
         [this](const TTdr&, const TDispl& d) {
             return d.Types[DtTrueTdr].TypX == XkLine &&
                    NearRel(rig->markers[XkLine][0], 2e-9L * 299792458.0L * 0.66L, 1e-12L);
         },
         "FTPWSC",
         {0, 4},
         {"redraw1"}},
        {"miTime",
         nullptr,
         [](const TTdr&, const TDispl& d) { return d.Types[DtTrueTdr].TypX == XkTime; },
         "FTPWSC",
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Make(1000, 300000000);
        // Every case starts on the time axis, so choosing the time axis again changes nothing: no
        // rows and no steps.
        rig->SetXKind(XkTime);
        if (c.before)
            c.before(T());
        // A valid spectrum means no case may ask anything; an empty prompt list checks that.
        PromptScript script;
        Click(c.item);
        EXPECT_TRUE(c.applied(T(), rig->displ));
        EXPECT_EQ(Valid(), c.valid);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(steps, c.steps);
        EXPECT_TRUE(script.Prompts().empty());
    }
}

TEST_F(TdrCmdsTest, WithoutSpectrumTheUserIsAskedBeforeAnySweep) {
    // The window is set whatever the answer; only Yes starts a sweep, recorded as "run".
    for (int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer);
        Make(1000, 300000000);
        T().ValidS = false;
        PromptScript script;
        script.Button(answer);
        Click("Blackman1");
        ASSERT_EQ(script.Prompts().size(), 1u);
        EXPECT_EQ(script.Prompts()[0].text, "No data for TDR - start sweeping?");
        EXPECT_EQ(T().Window, WinBlackman);
        EXPECT_EQ(steps,
                  answer == mrYes ? std::vector<std::string>{"run"} : std::vector<std::string>{});
    }
}

TEST_F(TdrCmdsTest, OutsideATimeDomainDisplayNothingIsRecomputedOrAsked) {
    // Outside a time-domain chart, even an invalid spectrum raises no question, and LogMag1 does
    // not switch the chart type.
    rig->displ.Typ = DtLogMag;
    T().ValidS = false;
    PromptScript script;
    Click("miWindRect");
    Click("Recover1");
    Click("LogMag1");
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(script.Prompts().empty());
    EXPECT_EQ(rig->displ.Typ, DtLogMag);
}

TEST_F(TdrCmdsTest, StimulusOfAGatedResultIsRefused) {
    // With a gated result the stimulus change is refused: Bstep stays false and every flag, G
    // included, is kept.
    T().ValidG = true;
    PromptScript script;
    Click("Step1");
    ASSERT_EQ(script.Prompts().size(), 1u);
    // rfind with position 0 tests that the text starts with the message.
    EXPECT_EQ(script.Prompts()[0].text.rfind("Operation cannot be performed with gated trace.", 0),
              0u);
    EXPECT_FALSE(T().Bstep);
    EXPECT_EQ(Valid(), "FTPWSCG");
    EXPECT_TRUE(steps.empty());
}

TEST_F(TdrCmdsTest, RangeItemsReplanWithoutMeasuring) {
    PromptScript script;
    // Choosing the bit count already in use does nothing.
    ClickRange(T().NumBits);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(Valid(), "FTPWSC");

    const int32_t oldStep = T().Fstep;
    ClickRange(12);
    EXPECT_EQ(T().NumBits, 12);
    // 12 bits gives 2^12 = 4096 FFT points.
    EXPECT_EQ(T().Nfft, 4096);
    // Four times the bins over the same band: a quarter of the step.
    EXPECT_LT(T().Fstep, oldStep);
    // The X axis is made again for the new grid; everything else waits.
    EXPECT_EQ(Valid(), "P");
    EXPECT_EQ(steps, std::vector<std::string>{"blank"});
    // The stimulus row comes from the stimulus check.
    EXPECT_EQ(rows, (std::vector<int32_t>{9, -1}));
    EXPECT_TRUE(script.Prompts().empty());
}

TEST_F(TdrCmdsTest, BandEdgesFromTheInput) {
    struct Case {
        const char* item;
        std::function<void(PromptScript&)> answer;
        int32_t fmin, fmax;
        bool changed;
    };
    // Taken from the fixture's default rig; the cancelled case expects it to be unchanged.
    const int32_t fmax = T().Fmax;
    const std::vector<Case> cases = {
        // The wanted stop (no limit at first) is brought into the system.
        {"F11", [](PromptScript& s) { s.Text("900"); }, 90000000, 300000000, true},
        {"F21", [](PromptScript& s) { s.Text("1.5G"); }, 1000, 150000000, true},
        // Above the system's limit: clamped to it.
        {"F21", [](PromptScript& s) { s.Text("5G"); }, 1000, 300000000, true},
        {"F11", [](PromptScript& s) { s.CancelInput(); }, 1000, fmax, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Make(1000, 300000000);
        // A known start, so the stop cases can check that it stays at 1000.
        T().Fmin = 1000;
        PromptScript script;
        c.answer(script);
        Click(c.item);
        ASSERT_FALSE(script.Prompts().empty());
        EXPECT_EQ(script.Prompts()[0].text.rfind(
                      std::string(c.item) == "F11" ? "F start for TDR" : "F stop for TDR", 0),
                  0u);
        EXPECT_EQ(T().Fmin, c.fmin);
        EXPECT_EQ(T().Fmax, c.fmax);
        // An accepted edge invalidates the spectrum, refreshes stimulus row 9 then the Kuf rows,
        // and asks for a mode 3 redraw.
        if (c.changed) {
            EXPECT_EQ(steps, std::vector<std::string>{"redraw3"});
            EXPECT_EQ(rows, (std::vector<int32_t>{9, -1}));
            EXPECT_FALSE(T().ValidS);
        } else {
            EXPECT_TRUE(steps.empty());
            EXPECT_EQ(Valid(), "FTPWSC");
        }
    }
}

TEST_F(TdrCmdsTest, BandPresetsAgainstTheSystemRange) {
    struct Case {
        int32_t lo, hi;
        const char* item;
        int32_t fmin, fmax; // 0, 0: refused
    };
    // A band that overlaps the system range is clipped to it: DCS1 stops at 180000000 counts when
    // the system ends there. A band wholly outside is refused: GSM1 above a 1 GHz start, Trunking1
    // above a 500 MHz start. Full1 takes the whole system range.
    const std::vector<Case> cases = {
        {100000000, 300000000, "GSM1", 0, 0},
        {90000000, 300000000, "GSM1", 90000000, 96000000},
        {90000000, 300000000, "UMTS1", 192000000, 217000000},
        {1000, 190000000, "PCS1", 185000000, 190000000},
        {1000, 300000000, "Trunking1", 40000000, 47000000},
        {1000, 300000000, "DCS1", 171000000, 188000000},
        {1000, 180000000, "DCS1", 171000000, 180000000},
        {50000000, 300000000, "Trunking1", 0, 0},
        {1000, 190000000, "Full1", 1000, 190000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.lo));
        Make(c.lo, c.hi);
        T().Fmin = c.lo;
        // INT32_MAX, so a refused preset visibly leaves Fmax alone.
        T().Fmax = 2147483647;
        PromptScript script;
        // Queued to answer the refusal message.
        script.Button(mrOk);
        Click(c.item);
        if (c.fmin == 0) {
            ASSERT_EQ(script.Prompts().size(), 1u);
            EXPECT_EQ(script.Prompts()[0].text, "Band is out of permitted range");
            EXPECT_EQ(T().Fmax, 2147483647);
            EXPECT_TRUE(steps.empty());
            EXPECT_TRUE(rows.empty());
        } else {
            EXPECT_TRUE(script.Prompts().empty());
            EXPECT_EQ(T().Fmin, c.fmin);
            EXPECT_EQ(T().Fmax, c.fmax);
            EXPECT_EQ(steps, std::vector<std::string>{"redraw3"});
            // The stimulus row, then the band's rows.
            EXPECT_EQ(rows, (std::vector<int32_t>{9, -1}));
            EXPECT_FALSE(T().ValidS);
        }
    }
}

TEST_F(TdrCmdsTest, SweepPresetTakesTheFrequencyPlan) {
    // The sweep preset copies the current frequency plan: start 50 MHz, stop 4 GHz, and the stop
    // is cut to the system's 3 GHz.
    TFreAttr& plan = rig->rig.Plan();
    plan.Fstart = 5000000;
    plan.Fstop = 400000000; // beyond the system: clamped
    Click("Sweep2");
    EXPECT_EQ(T().Fmin, 5000000);
    EXPECT_EQ(T().Fmax, 300000000);
}

TEST_F(TdrCmdsTest, GatingTwiceShowsTheGatedMessage) {
    // One echo of 0.5 at 1 ns one way, gated between 0.5 and 1.5 ns.
    rig->SetXKind(XkTime);
    rig->SetXRange(0, 5);
    T().PlanFrequencies();
    // The delay is the round trip: 2 ns back and forth puts the echo at 1 ns one way.
    rig->Reflections({{0.5L, 2e-9L}});
    rig->Compute();
    T().ValidC = true;
    // Markers 1 and 2 are switched on and the gate edges set at 0.5 and 1.5, around the 1 ns echo.
    rig->markerOn[1] = rig->markerOn[2] = true;
    rig->markers[0][0] = 0.5L;
    rig->markers[0][1] = 1.5L;
    steps.clear();
    // The result of the gate is finished and drawn for real.
    InstallTdrCommands(*form);
    PromptScript script;
    Click("miGatedResp");
    EXPECT_TRUE(T().ValidG);
    EXPECT_TRUE(T().ValidC);
    EXPECT_TRUE(script.Prompts().empty());
    // A second gating meets a gated result and is refused, with ValidG still set.
    Click("miGatedResp");
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text.rfind("Operation cannot be performed with gated trace.", 0),
              0u);
    EXPECT_TRUE(T().ValidG);
}

TEST_F(TdrCmdsTest, GatingWithoutAResultDoesNothing) {
    // Without a valid result, gating neither asks, draws nor sets ValidG.
    T().ValidC = false;
    PromptScript script;
    Click("miGatedResp");
    EXPECT_FALSE(T().ValidG);
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(script.Prompts().empty());
}

TEST_F(TdrCmdsTest, RecoverAndHelp) {
    Click("Recover1");
    Click("miGatingHlp");
    // Recover and help go straight to their hooks; help passes the key "Gated Response".
    EXPECT_EQ(steps, (std::vector<std::string>{"recover", "help Gated Response"}));
}

// Delay correction cannot be switched on without loss correction, and switching loss correction
// off clears both. The last click refreshes rows 10, 11 and 13 but draws nothing and invalidates
// nothing.
TEST_F(TdrCmdsTest, CableCorrections) {
    TCableData& c = rig->cable.Data;
    c.Cor = false;
    c.CorPhase = false;
    Click("PhaseCor");
    EXPECT_FALSE(c.CorPhase) << "no delay correction without the loss correction";
    Click("CableCor");
    EXPECT_TRUE(c.Cor);
    Click("PhaseCor");
    EXPECT_TRUE(c.CorPhase);
    rows.clear();
    Click("CableCor");
    EXPECT_FALSE(c.Cor);
    EXPECT_FALSE(c.CorPhase);
    EXPECT_EQ(rows, (std::vector<int32_t>{10, 11, 13}));
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(Valid(), "FTPWSC");
}

TEST_F(TdrCmdsTest, LengthToCorrectIsAskedAndBounded) {
    struct Case {
        const char* answer;
        Extended want;
    };
    // Answers are read with suffixes and bounded to 0..10k: "20000" becomes 1e4 and "1.5k" becomes
    // 1500.
    for (const Case& c : {Case{"25", 25}, Case{"20000", 1e4L}, Case{"1.5k", 1500}}) {
        SCOPED_TRACE(c.answer);
        rig->cable.Data.CorL = 10;
        rows.clear();
        PromptScript script;
        script.Text(c.answer);
        Click("CorLen1");
        ASSERT_EQ(script.Prompts().size(), 1u);
        EXPECT_NE(script.Prompts()[0].text.find("Cable length to correct for (m)  (0 to 10k) :"),
                  std::string::npos)
            << script.Prompts()[0].text;
        EXPECT_TRUE(NearRel(rig->cable.Data.CorL, c.want, 1e-12L));
        // Each accepted length refreshes row 13 only.
        EXPECT_EQ(rows, std::vector<int32_t>{13});
    }
}

TEST_F(TdrCmdsTest, FindExtensionProposesTheMeasuredPlane) {
    // Reflection of a short 50 mm of air line away: phase -4 pi d / lambda.
    TKuf& k = rig->rig.k;
    // 201 points from 100 MHz in 10 MHz steps, up to 2.1 GHz.
    k.N = 201;
    for (int i = 0; i < k.N; ++i) {
        const Extended f = 1e8L + 1e7L * i;
        k.Lambda[i] = LightSpeed / f;
        const Extended ph = -4 * std::numbers::pi_v<Extended> * 0.05L / k.Lambda[i];
        // A short's -1 turned by the line's phase, so the proposed extension should come out as 50
        // mm.
        MeasRfl[i] = complex{-std::cos(ph), -std::sin(ph)};
    }
    ProposedPlaneExt = 0;
    PromptScript script;
    Click("FindExt1");
    EXPECT_TRUE(NearRel(ProposedPlaneExt, 50, 1e-6L));
    ASSERT_EQ(script.Prompts().size(), 1u);
    const std::string& text = script.Prompts()[0].text;
    EXPECT_EQ(text.rfind("Phase pack distance = 50", 0), 0u) << text;
    // The message starts with the distance and ends with " mm air".
    EXPECT_EQ(text.substr(text.size() - 7), " mm air") << text;
}

// A visible label stays visible; a hidden one is switched on.
TEST_F(TdrCmdsTest, FindLabelsSwitchOnlyHiddenLabelsOn) {
    std::vector<std::string> toggles;
    // The view toggles are replaced by recorders, so the test sees which ones the find items call.
    for (const char* c : {"ViewTimeClick", "miViewGenPwClick", "miViewSpePwClick"})
        form->SetCommand(c, [&toggles, c](QAction*) { toggles.push_back(c); });
    form->ShowTime = true;
    form->ShowGenPow = false;
    form->ShowSpePow = true;
    Click("miFindTimeLbl");
    Click("miFindGenPwLbl");
    Click("miFindSpePwLbl");
    EXPECT_EQ(toggles, std::vector<std::string>{"miViewGenPwClick"});
    form->ShowTime = false;
    Click("miFindTimeLbl");
    EXPECT_EQ(toggles.back(), "ViewTimeClick");
}

// Every item of the TDR menu (run-time range items included) and every item
// of the Tools menu but its utilities runs a command once the cable manager,
// the resonator window and the calculator exist.
TEST_F(TdrCmdsTest, EveryTdrAndToolsFinderItemHasItsCommand) {
    std::vector<std::string> missing;
    // Walks submenus recursively and skips separators, so only leaf items must have a handler.
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->isSeparator())
                continue;
            if (a->menu()) {
                walk(a->menu());
                continue;
            }
            const std::string h = MenuItemHandler(a);
            if (!form->HasCommand(h))
                missing.push_back(a->text().toStdString() + " -> " + h);
        }
    };
    // SweepHooks is saved because creating the resonator window sets ResonatorSweep, checked
    // below, and is restored at the end.
    const TSweepHooks sweepHooks = SweepHooks;
    // The cable manager, resonator and calculator windows must exist before their Tools items can
    // have commands.
    CreateDlgCbl(*form);
    CreateResonForm(*form);
    CreateIm3Frm(*form);
    walk(form->SubMenu("TDR1"));
    for (const char* item : {"FindExt1", "miFindTimeLbl", "miFindGenPwLbl", "miFindSpePwLbl",
                             "CblMng2", "miReson", "miIm3Frm"})
        if (!form->HasCommand(MenuItemHandler(form->Item(item))))
            missing.push_back(item);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    // One range item per bit count: NumBitsMax - NumBitsMin + 1.
    EXPECT_EQ(form->SubMenu("Range1")->actions().size(), T().NumBitsMax - T().NumBitsMin + 1);
    EXPECT_TRUE(SweepHooks.ResonatorSweep != nullptr);
    // The windows created above are globals and are deleted here by the test.
    delete DlgCbl;
    delete ResonForm;
    delete Im3Frm;
    SweepHooks = sweepHooks;
}

} // namespace
