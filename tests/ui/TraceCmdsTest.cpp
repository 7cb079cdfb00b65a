// The Trace menu through its items and buttons: what each command changes
// and how the graph shows it (pictures under the build folder), against a
// measurement system brought up on the instrument emulator.

#include "ui/TraceCmds.h"

#include "calib/RflCal.h"
#include "calib/TauxD.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/Spe_m.h"
#include "core/Sweeps.h"
#include "core/TmerD.h"
#include "support/CalibRig.h"
#include "support/EmuLink.h"
#include "support/FileSizeLimit.h"
#include "support/GraphRig.h"
#include "support/PromptScript.h"
#include "support/UiApp.h"
#include "ui/Displ.h"
#include "ui/FileCmds.h"
#include "ui/First.h"
#include "ui/GrD.h"
#include "ui/Main.h"
#include "ui/MrkD.h"
#include "ui/SetApply.h"
#include "ui/Setup.h"
#include "ui/TmerD.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sweep length shared by the fixture and the tests: SetUp asserts the system takes exactly this
// many frequencies, and the loops over MeasRfl, MeasSca and the expected file records all run to
// it.
constexpr int Points = 101;
constexpr TColor MemColour = 0x00FF8000; // blue-ish, in no other pen
// Pen of the reference trace. Count() matches pixels by exact colour, so this must differ from
// every other pen on the graph for Count(RefColour) to tell whether the reference is drawn.
constexpr TColor RefColour = 0x000080FF;
// Pen of the limit line, counted the same exact way. SetUp turns the line off, so the limit test
// can expect zero pixels of it before its first click.
constexpr TColor LimColour = 0x00FF00FF;

// Declared as the first member of both fixtures. Members are built in declaration order, so
// UiApp() runs before the emulator link, the graph rig and the form are constructed.
struct WidgetAppFirst {
    WidgetAppFirst() { UiApp(); }
};

// A reflectometer sweep of 101 points, 100 MHz to 1 GHz, measured and
// drawn in LogMag on a 640 x 480 graph; the main window has the Trace and
// File commands.
class TraceMenuTest : public ::testing::Test {
  protected:
    // SetUp builds a reflectometer-only measurement and a first drawing of it. Each ASSERT stops
    // SetUp early, and gtest then skips the test body.
    void SetUp() override {
        // The configuration file is written into the emulator's home before the system is
        // initialised and its information is transferred.
        link.Home().WriteFile("Korlin/Selvik/VANTOR.CFG", "DEVNAME=Vantor 9\r\n");
        TKuf& k = *KufObj;
        k.Init();
        ASSERT_TRUE(TransferSystemInfo());
        ASSERT_TRUE(ReadSpeConfig());
        // All three devices are present, but only the reflectometer is active, shown and
        // calibrated. The results file therefore records the reflectometer alone until a test
        // turns the scalar analyzer on.
        k.Refl->Present = k.Spe->Present = k.Skalar->Present = true;
        k.Refl->Active = k.Refl->Show = k.Refl->CalOK = true;
        k.Spe->Active = k.Skalar->Active = false;
        k.UpdateMode();
        k.ResetPlans();
        // Every plan gets the same linear sweep, in units where 100000 is 1 MHz. The step is
        // (100000000 - 10000000) / (101 - 1) = 900000 units, that is 9 MHz. The export test checks
        // exactly these frequency records.
        for (TFreAttr& p : k.Fattr) {
            p.Fdistri = FdLinear;
            p.Fstart = 10000000;
            p.Fstop = 100000000;
            p.Nlin = Points;
        }
        // Applies the plans; the assertion after it confirms that all 101 points were taken.
        k.SetFrequencies(true);
        ASSERT_EQ(k.N, Points);
        // Fills the data before any graph exists; SetShownPoints inside Measure marks all points
        // as shown.
        Measure(0);
        graph = std::make_unique<GraphRig>(640, 480);
        // LogMag with the limit line off gives every test the same starting picture.
        DisplObj->Typ = DtLogMag;
        DisplObj->Blimit = false;
        // Auto colours off means every stored sweep takes LastColor, so Count(MemColour) sees all
        // memory sweeps and only them.
        MemSweeps->RemoveAll();
        MemSweeps->AutoColors = false;
        MemSweeps->LastColor = static_cast<int32_t>(MemColour);
        MemSweeps->NoComment = false;
        RefTrace->Color = static_cast<int32_t>(RefColour);
        // Wider than the measured trace, which is drawn over them.
        RefTrace->Width = 3;
        // Memory sweeps get width 3 like the reference, which makes them easy to pick out beneath
        // the measured trace.
        MemSweeps->LastWidth = 3;
        LimLineColor = LimColour;
        // Style 0 is solid; the limit test shows that LimDash sets 1 and LimDot sets 2.
        LimLineStyle = 0;
        form = std::make_unique<TForm1>();
        // Both command sets are installed on one form, so the Trace and File items can be found by
        // name through Item().
        form->SetCommands(TraceCommands());
        form->SetCommands(FileCommands());
        InstallResultsIntoDisplay();
        // The commands report tool-button state through this hook. Mirroring it into the form's
        // actions is what lets the tests read isChecked() after clicking a menu item.
        TraceCmdHooks.PressButton = [this](const std::string& b, bool down) {
            form->Item(b)->setChecked(down);
        };
        // Counts the label repaints requested by the commands; the blank test expects exactly one.
        TraceCmdHooks.RepaintLabels = [this] { ++labelRepaints; };
        // The first full drawing; pixel counts in the tests compare against this picture.
        RedrawAll(0);
    }
    // The options, hooks and shown-point count are globals that outlive the fixture, so they are
    // put back to SetUp's defaults here. The hooks are cleared before form is released because
    // their lambdas capture this.
    void TearDown() override {
        TraceCmdHooks = TTraceCmdHooks{};
        ResultHooks = TResultHooks{};
        form.reset();
        graph.reset();
        ClearBeforeRun = true;
        Persist = CumulAver = MaxHold = false;
        SetShownPoints(0);
    }
    // A measured sweep: a resonance whose depth follows `shift`.
    void Measure(int shift) {
        TKuf& k = *KufObj;
        for (int i = 0; i < Points; ++i) {
            const long double g = 0.2L + 0.6L * std::fabs(std::sin((i + shift) / 15.0L));
            MeasRfl[i] = {g, 0};
        }
        // MeasCount and the shown points are both set to 101, so the commands treat the data as a
        // completed, displayed measurement.
        k.MeasCount = Points;
        SetShownPoints(Points);
    }
    // The ASSERT returns only from this helper; the calling test goes on with the failure
    // recorded. trigger() runs the action as a click would.
    void Click(const char* item) {
        QAction* a = form->Item(item);
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
    }
    // Counts pixels of exactly colour c over the whole image, including outside the plot, so a pen
    // shared with any other drawn element inflates the count.
    int Count(TColor c) {
        const QImage& img = graph->Image();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += graph->At(x, y) == c;
        return n;
    }

    // The first and last rows holding pixels of colour c.
    std::pair<int, int> Rows(TColor c) {
        const QImage& img = graph->Image();
        int top = img.height(), bottom = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (graph->At(x, y) == c) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return {top, bottom};
    }

    WidgetAppFirst app;
    EmuLink link;
    std::unique_ptr<GraphRig> graph;
    std::unique_ptr<TForm1> form;
    // Incremented by the RepaintLabels hook that SetUp installs.
    int labelRepaints = 0;
};

TEST_F(TraceMenuTest, OptionsToggleWithTheirButtonsAndAveragingExcludesMaxHold) {
    // One command click per case. Each case carries the four sweep options before the click and
    // the four expected after it; the last row in the table shows that switching averaging off
    // does not switch max hold back on.
    struct Case {
        const char* what;
        const char* item;                    // menu item or tool button
        bool clear, persist, cumul, maxHold; // before
        bool wantClear, wantPersist, wantCumul, wantMaxHold;
    };
    const Case cases[] = {
        {"clear off", "Clear1", true, false, false, false, false, false, false, false},
        {"clear on from its button", "sbClear", false, false, false, false, true, false, false,
         false},
        {"persist", "Persist1", false, false, false, false, false, true, false, false},
        {"averaging ends max hold", "CumulAver1", false, false, false, true, false, false, true,
         false},
        {"max hold ends averaging", "sbMaxHold", false, false, true, false, false, false, false,
         true},
        {"averaging off leaves max hold off", "sbCumul", false, false, true, false, false, false,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The globals and the four tool buttons are both set to the before-state, so the command
        // starts from a consistent picture whichever of the two it reads.
        ClearBeforeRun = c.clear, Persist = c.persist, CumulAver = c.cumul, MaxHold = c.maxHold;
        form->Item("sbClear")->setChecked(c.clear);
        form->Item("sbPersis")->setChecked(c.persist);
        form->Item("sbCumul")->setChecked(c.cumul);
        form->Item("sbMaxHold")->setChecked(c.maxHold);
        // For example, "averaging ends max hold" starts with MaxHold true and expects CumulAver
        // true and MaxHold false afterwards: the two options exclude each other.
        Click(c.item);
        EXPECT_EQ(ClearBeforeRun, c.wantClear);
        EXPECT_EQ(Persist, c.wantPersist);
        EXPECT_EQ(CumulAver, c.wantCumul);
        EXPECT_EQ(MaxHold, c.wantMaxHold);
        EXPECT_EQ(form->Item("sbClear")->isChecked(), c.wantClear);
        EXPECT_EQ(form->Item("sbPersis")->isChecked(), c.wantPersist);
        EXPECT_EQ(form->Item("sbCumul")->isChecked(), c.wantCumul);
        EXPECT_EQ(form->Item("sbMaxHold")->isChecked(), c.wantMaxHold);
        // Opening the Trace menu must bring the menu check marks in line with the globals the
        // click changed.
        form->Trace1Click();
        EXPECT_EQ(form->Item("CumulAver1")->isChecked(), c.wantCumul);
        EXPECT_EQ(form->Item("MaxHold1")->isChecked(), c.wantMaxHold);
    }
}

TEST_F(TraceMenuTest, BlankImpressAndRedrawChangeTheGraph) {
    // PortColor[1] is the reflection trace's pen, as TraceSweepTest's substitution of RflPen for
    // it shows.
    const TColor trace = PortColor[1];
    const int drawn = Count(trace);
    // More than 101 pixels means the points are joined by lines, not merely dotted.
    ASSERT_GT(drawn, Points);
    graph->Save("trace_measured");
    Click("Blank1");
    EXPECT_EQ(Count(trace), 0);
    EXPECT_EQ(labelRepaints, 1);
    graph->Save("trace_blank");
    // Impress draws over what is there; Redraw clears first.
    constexpr TColor mark = 0x00336699;
    // A 20 x 20 square painted by hand just inside the plot corner. Impress must leave it alone,
    // while Redraw must wipe it.
    GraphCanvas->BrushColor = mark;
    GraphCanvas->FillRect(PlotLeft + 5, PlotTop + 5, PlotLeft + 25, PlotTop + 25);
    const int marked = Count(mark);
    ASSERT_GT(marked, 0);
    Click("Impress1");
    // Impress draws the traces over the current picture without clearing it, so the trace's pixel
    // count comes back to its original value and the square survives.
    EXPECT_EQ(Count(trace), drawn);
    EXPECT_EQ(Count(mark), marked);
    graph->Save("trace_impressed");
    // The tool buttons must do the same as the menu items: blank, then impress, restores the same
    // trace.
    Click("sbBlank");
    Click("sbImpress");
    EXPECT_EQ(Count(trace), drawn);
    GraphCanvas->BrushColor = mark;
    GraphCanvas->FillRect(PlotLeft + 5, PlotTop + 5, PlotLeft + 25, PlotTop + 25);
    // Redraw clears first, so the square is gone and the trace is drawn exactly as before.
    Click("Redraw1");
    EXPECT_EQ(Count(mark), 0);
    EXPECT_EQ(Count(trace), drawn);
    graph->Save("trace_redrawn");
}

TEST_F(TraceMenuTest, LabelItemTellsHowLabelsAreMadeAndLeavesTheGraph) {
    // A deep copy, so the later comparison is against the picture as it was before the click.
    const QImage before = graph->Image().copy();
    PromptScript script;
    // The OK answers the one message box the item shows; AllAnswered confirms that box was shown.
    script.Button(mrOk);
    Click("LblScr");
    EXPECT_TRUE(script.AllAnswered());
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text,
              "To label the Display Window, use mouse as follows:\r\n\r\n"
              "1. Right-click the Display Window to create,\r\n"
              "    show/hide and delete labels.\r\n"
              "2. Left-click an existing label to edit, copy, delete it\r\n"
              "    or to change its font and background color.\r\n"
              "3. Drag an existing label to move it to another position.");
    EXPECT_TRUE(graph->Image() == before);
}

TEST_F(TraceMenuTest, SmoothingFlattensTheTraceWithinItsWindow) {
    // A zigzag of 0.45 and 0.55 on alternate points, with a mean of exactly 0.5.
    for (int i = 0; i < Points; ++i)
        MeasRfl[i] = {0.5L + (i % 2 ? 0.05L : -0.05L), 0};
    RedrawAll(3);
    const int before = Count(PortColor[1]);
    PromptScript script;
    // The scripted answer fills the smoothing prompt; the next answer, 250, is clamped to the top
    // of the 0 to 100 range.
    script.Text("20");
    Click("miSmooWin");
    EXPECT_EQ(SmooWin, 20);
    EXPECT_EQ(script.Prompts()[0].text, "Smoothing interval [%]   (0 to 100) :");
    script.Text("250");
    Click("miSmooWin");
    EXPECT_EQ(SmooWin, 100);
    // Set back to 20 directly, because the value clamped to 100 is still in place.
    SmooWin = 20;
    // The button smooths MeasRfl in place. Only indices 20..79 are checked, which keeps clear of
    // both ends of the sweep.
    Click("sbSmooth");
    long double spread = 0;
    for (int i = 20; i < 80; ++i)
        spread = std::max(spread, std::fabs(MeasRfl[i].re - 0.5L));
    EXPECT_LT(spread, 0.01L);
    // The zigzag was many pixels of pen; the smoothed line is about one a column.
    EXPECT_LT(Count(PortColor[1]), before);
    graph->Save("trace_smoothed");
}

TEST_F(TraceMenuTest, CaptionIsCutTo80AndCancelKeepsIt) {
    // 95 characters, 15 more than the 80 a caption keeps.
    const std::string longText(95, 'c');
    const struct {
        bool cancel;
        std::string answer, want;
    } cases[] = {{false, "DUT 7 after tuning", "DUT 7 after tuning"},
                 {true, "ignored", "DUT 7 after tuning"},
                 {false, longText, longText.substr(0, 80)}};
    const QImage before = graph->Image().copy();
    for (const auto& c : cases) {
        PromptScript script;
        if (c.cancel)
            script.CancelInput();
        else
            script.Text(c.answer);
        Click("Caption1");
        ASSERT_EQ(script.Prompts().size(), 1u);
        EXPECT_EQ(script.Prompts()[0].caption, "Enter string");
        EXPECT_EQ(script.Prompts()[0].text, "Caption (takes effect after blanking the screen) :");
        EXPECT_EQ(DisplObj->Types[DtLogMag].Caption.str(), c.want);
        // Compared with the picture from before the loop, so even the cancelled case must still
        // show the changed caption.
        EXPECT_NE(graph->Image(), before);
    }
    graph->Save("trace_caption");
}

TEST_F(TraceMenuTest, LimitLineShowsHidesAndFollowsValueColourAndStyle) {
    PromptScript script;
    script.Text("-6");
    // -6 is entered for the LogMag display, and the other reflection types receive their converted
    // values.
    Click("LimVal");
    EXPECT_NE(script.Prompts()[0].text.find("\r\nLimit value - dB"), std::string::npos)
        << script.Prompts()[0].text;
    EXPECT_NEAR(static_cast<double>(DisplObj->Types[DtLogMag].LimVal), -6, 1e-9);
    // The same limit in every reflection type.
    EXPECT_NEAR(static_cast<double>(DisplObj->Types[DtMag].LimVal), std::pow(10, -6 / 20.0), 1e-9);
    EXPECT_NEAR(static_cast<double>(DisplObj->Types[DtVswr].LimVal),
                (1 + std::pow(10, -0.3)) / (1 - std::pow(10, -0.3)), 1e-9);
    EXPECT_EQ(Count(LimColour), 0);
    // Toggles Blimit on. A solid horizontal line spans the plot, so it gives at least PlotWidth
    // pixels.
    Click("DrawLimLine");
    const int solid = Count(LimColour);
    EXPECT_GE(solid, PlotWidth);
    graph->Save("trace_limit_solid");
    // The colour dialog's answer. The line is repainted in the new colour at once, with at least
    // as many pixels as before.
    script.Colour(0x0000C0C0);
    Click("LimColor");
    EXPECT_EQ(LimLineColor, 0x0000C0C0u);
    EXPECT_GE(Count(0x0000C0C0), solid);
    Click("LimDot");
    EXPECT_EQ(LimLineStyle, 2);
    Click("LimDash");
    EXPECT_EQ(LimLineStyle, 1);
    // The style items only set the style, so a redraw is needed to get the dashed line, which has
    // fewer pixels than the solid one.
    Click("Redraw1");
    const int dashed = Count(0x0000C0C0);
    EXPECT_GT(dashed, 0);
    EXPECT_LT(dashed, solid);
    graph->Save("trace_limit_dashed");
    // Solid again: the item draws the whole line over the dashes.
    Click("LimSolid");
    EXPECT_EQ(LimLineStyle, 0);
    EXPECT_EQ(Count(0x0000C0C0), solid);
    // The second toggle hides the line again, leaving no pixels of it.
    Click("DrawLimLine");
    EXPECT_FALSE(DisplObj->Blimit);
    EXPECT_EQ(Count(0x0000C0C0), 0);
    EXPECT_TRUE(script.AllAnswered());
}

TEST_F(TraceMenuTest, ReferenceTraceFromTheMeasurementShownHiddenAndDeleted) {
    // With nothing shown, the reference cannot be taken: the command beeps and the reference stays
    // empty.
    SetShownPoints(0);
    PromptScript script;
    Click("RefTrUse1");
    EXPECT_EQ(script.Of(PromptScript::Kind::Beep).size(), 1u);
    EXPECT_EQ(RefTrace->nf, 0);
    SetShownPoints(Points);
    Click("RefTrUse1");
    EXPECT_EQ(RefTrace->nf, Points);
    EXPECT_TRUE(RefTrace->ShowMe);
    // More than half a pixel per point counts as drawn; the measured trace painted over it hides
    // part of it.
    EXPECT_GT(Count(RefColour), Points / 2);
    graph->Save("trace_reference");
    Click("ShowRefTr1");
    EXPECT_FALSE(RefTrace->ShowMe);
    EXPECT_EQ(Count(RefColour), 0);
    // A display that cannot show it: the message, and it stays hidden.
    MemSweeps->Enabled = false;
    Click("ShowRefTr1");
    EXPECT_FALSE(RefTrace->ShowMe);
    EXPECT_EQ(script.Of(PromptScript::Kind::Message).back().text,
              "To show reference trace, display X-axis must be frequency\r\nor display must be "
              "circular");
    MemSweeps->Enabled = true;
    Click("ShowRefTr1");
    EXPECT_TRUE(RefTrace->ShowMe);
    script.Text("4");
    Click("miRefWidth");
    EXPECT_EQ(RefTrace->Width, 4);
    script.Colour(0x00405060);
    Click("RefTrColo1");
    EXPECT_EQ(RefTrace->Color, 0x00405060);
    EXPECT_GT(Count(0x00405060), Points);
    // Turned on so the test can check that clearing the reference also ends the minus-reference
    // marker mode.
    MrkSet.MinusRefOn = true;
    Click("RefTrClr1");
    EXPECT_EQ(RefTrace->nf, 0);
    EXPECT_FALSE(RefTrace->ShowMe);
    EXPECT_FALSE(MrkSet.MinusRefOn);
    EXPECT_EQ(Count(0x00405060), 0);
}

TEST_F(TraceMenuTest, ReferenceLoadedFromAResultsFileAndRefusedLoadsChangeNothing) {
    const std::string bid = UserDir + "ref.bid";
    PromptScript script;
    // The file dialog gets the path and the comment prompt gets "reference", so the file holds the
    // sweep measured in SetUp.
    script.File(bid).Text("reference");
    Click("SaveRes");
    ASSERT_TRUE(script.AllAnswered());
    // Something else measured now; the file holds the first sweep.
    Measure(40);
    const long double measured = MeasRfl[10].re;
    RedrawAll(3);
    script.Clear();
    // The path, then No to the caption question asked after a file is taken.
    script.File(bid).Button(mrNo);
    Click("RefTrLoad1");
    EXPECT_TRUE(script.AllAnswered());
    ASSERT_EQ(RefTrace->nf, Points);
    // The load also writes the file's sweep into MeasRfl. It differs from the value just measured
    // and equals the reference.
    EXPECT_NE(MeasRfl[10].re, measured);
    EXPECT_EQ(RefTrace->Rfl[10].re, MeasRfl[10].re);
    EXPECT_TRUE(RefTrace->ShowMe);
    // The loaded data are not a measurement.
    EXPECT_EQ(ShownPoints, 0);
    // Opening the menu updates the item states. With no shown points, taking the reference from
    // the measurement is disabled.
    form->Trace1Click();
    EXPECT_FALSE(form->Item("RefTrUse1")->isEnabled());
    graph->Save("trace_reference_loaded");

    // Copies of the state after the good load; neither a cancelled load nor a refused load may
    // touch them.
    const TOneSweep kept = *RefTrace;
    const long double shown = MeasRfl[10].re;
    QFile bad(QString::fromStdString(UserDir + "bad.bid"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a results file");
    bad.close();
    for (bool cancel : {true, false}) {
        script.Clear();
        if (cancel)
            script.CancelFile();
        else
            script.File(UserDir + "bad.bid").Button(mrOk);
        Click("RefTrLoad1");
        EXPECT_TRUE(script.AllAnswered());
        EXPECT_EQ(RefTrace->nf, kept.nf);
        EXPECT_TRUE(RefTrace->ShowMe);
        EXPECT_EQ(RefTrace->Rfl[10].re, kept.Rfl[10].re);
        EXPECT_EQ(MeasRfl[10].re, shown);
    }
}

TEST_F(TraceMenuTest, StoredSweepsDrawnAfterASetupLoadChangesTheDisplay) {
    // A reference and a memory sweep kept, then setups that change the
    // display type and the reference colour: the measured points go with
    // the load, the stored sweeps stay and are drawn in the new display.
    constexpr TColor NewRef = 0x0000C000;
    PromptScript script;
    Click("RefTrUse1");
    // Turned off the real axis, where the reference lies on a round chart.
    Measure(40);
    for (int i = 0; i < Points; ++i) {
        // Each point is rotated by the angle a = -1 - i/60, which runs from -1 to about -2.67 rad.
        // Every angle lies between -pi and 0, so every imaginary part is negative.
        const long double g = MeasRfl[i].re, a = -1.0L - i / 60.0L;
        MeasRfl[i] = {g * std::cos(a), g * std::sin(a)};
    }
    script.Text("kept");
    // Stores the rotated sweep in memory as sweep #1, with "kept" as its comment.
    Click("miMemAdd");
    ASSERT_EQ(MemSweeps->Count(), 1);
    struct Case {
        int type;
        TColor ref;
        const char* picture;
    } cases[] = {{DtZSmith, NewRef, "setup_stored_zsmith"},
                 {DtPolar, RefColour, "setup_stored_polar"},
                 {DtLogMag, NewRef, "setup_stored_logmag"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        // A minimal setup text with two sections: one sets the reference colour, the other sets
        // the display type.
        ReadSetupText("[Selvik main program setup]\r\nRefTraceColor=" +
                          std::to_string(static_cast<int32_t>(c.ref)) +
                          "\r\n\r\n[Display setup]\r\nTyp=" + std::to_string(c.type) + "\r\n\r\n",
                      nullptr);
        ApplySetup();
        RedrawAll(3);
        ASSERT_EQ(DisplObj->Typ, c.type);
        // Loading the setup drops the measured points; only the stored sweeps remain to draw.
        ASSERT_EQ(ShownPoints, 0);
        EXPECT_GT(Count(MemColour), Points / 2);
        EXPECT_GT(Count(c.ref), Points / 2);
        // The pen the setup did not ask for must be absent everywhere.
        EXPECT_EQ(Count(c.ref == NewRef ? RefColour : NewRef), 0);
        if (c.type != DtLogMag) {
            // Converted for the round chart: the reference a line along
            // its real axis, the turned memory sweep all below it.
            const auto [refTop, refBottom] = Rows(c.ref);
            // The reference has no imaginary part, so on a round chart it lies on the real axis: a
            // band at most 4 rows tall for a 3-pixel pen.
            EXPECT_LE(refBottom - refTop, 4);
            // Screen rows grow downward. The memory sweep's top row lies below the reference band
            // because all its imaginary parts are negative.
            EXPECT_GT(Rows(MemColour).first, refBottom);
        }
        EXPECT_FALSE(graph->Save(c.picture).empty());
    }
}

TEST_F(TraceMenuTest, RestoringTheCalibrationFrequenciesSaysSoAndRedraws) {
    // The calibration's frequencies differ from the swept ones, so the
    // redrawn axis differs from the one on the screen before.
    TRflCal& cal = *KufObj->Refl->Cal;
    // Three frequencies in the same units as the sweep plans. The first is below the swept
    // 10000000, so the axis must change.
    const std::vector<int32_t> freqs = {2000000, 2600000, 7000000};
    std::copy(freqs.begin(), freqs.end(), cal.CalFreq.begin());
    cal.NCal = static_cast<int32_t>(freqs.size());
    // The status panel is emptied first, so the text found afterwards can only come from the
    // command.
    form->SetPanel(1, "");
    const QImage before = graph->Image().copy();
    Click("RstRflCal");
    EXPECT_EQ(form->PanelText(1), "Reflectometer calibration frequencies restored");
    // The swept frequencies become the calibration's three, and N drops from 101 to 3.
    EXPECT_EQ(std::vector<int32_t>(KufObj->Fr.begin(), KufObj->Fr.begin() + KufObj->N), freqs);
    const QImage shown = graph->Image().copy();
    EXPECT_TRUE(shown != before) << "the graph was not redrawn";
    graph->Save("restored_cal_frequencies");
    // What is on the screen is what a redraw of the restored state draws.
    RedrawAll(3);
    EXPECT_TRUE(shown == graph->Image()) << "the screen is not the restored state";
}

TEST_F(TraceMenuTest, MemorySweepsAddedDrawnSavedCopiedAndDeleted) {
    PromptScript script;
    script.Text("first");
    // With comments asked for (NoComment false in SetUp), the comment prompt's caption numbers the
    // new sweep from 1.
    Click("miMemAdd");
    ASSERT_EQ(MemSweeps->Count(), 1);
    EXPECT_EQ(script.Prompts()[0].caption, "Add Last Sweep to Memory as #1");
    EXPECT_EQ(script.Prompts()[0].text, "Enter comment [switch off in Memory menu] ");
    EXPECT_TRUE(MemSweeps->IsActive);
    EXPECT_GT(Count(MemColour), Points / 2);
    graph->Save("trace_memory_one");
    // Without the question the comment is empty; Cancel adds nothing.
    script.CancelInput();
    Click("sbAddMem");
    EXPECT_EQ(MemSweeps->Count(), 1);
    // Toggles NoComment on, so the next add asks nothing and stores an empty comment.
    Click("miAskCmnt");
    ASSERT_TRUE(MemSweeps->NoComment);
    Measure(30);
    Click("sbAddMem");
    ASSERT_EQ(MemSweeps->Count(), 2);
    EXPECT_EQ(MemSweeps->ItemText(1), "");
    EXPECT_TRUE(script.AllAnswered());

    // Save: 0 cancels, a number above the count saves the last.
    script.Text("0");
    // Entering 0 cancels before any file dialog opens.
    Click("miMemSave");
    EXPECT_EQ(script.Of(PromptScript::Kind::File).size(), 0u);
    const std::string path = UserDir + "m.txt";
    // 7 is above the count of 2, so the last sweep (index 1) is saved; the prompt names the range
    // 0 to 2.
    script.Text("7").File(path);
    Click("miMemSave");
    EXPECT_EQ(script.Of(PromptScript::Kind::Input).back().text,
              "Select memory trace to be saved as text [enter 0 to cancel]  (0 to 2) :");
    EXPECT_EQ(ReadWholeFile(path), MemSweeps->Item(1)->AsciiText());

    // Copy the first to the reference trace.
    script.Text("1");
    // The number entered is counted from 1, so "1" picks Item(0).
    Click("miUseAsRef");
    EXPECT_EQ(RefTrace->nf, Points);
    EXPECT_EQ(RefTrace->Rfl[5].re, MemSweeps->Item(0)->Rfl[5].re);
    EXPECT_TRUE(RefTrace->ShowMe);
    // It took the sweep's colour too; hidden again for what follows.
    EXPECT_EQ(RefTrace->Color, static_cast<int32_t>(MemColour));
    // The reference now shares MemColour. Hiding it keeps the following Count(MemColour) checks
    // about the memory sweeps alone.
    Click("ShowRefTr1");

    // Memory off: not drawn; on again.
    Click("miMemActive");
    EXPECT_FALSE(MemSweeps->IsActive);
    EXPECT_EQ(Count(MemColour), 0);
    Click("miMemActive");
    EXPECT_GT(Count(MemColour), Points / 2);

    script.Text("1");
    // Deleting #1 leaves the former second sweep, the one whose comment is empty.
    Click("miDelMemSel");
    ASSERT_EQ(MemSweeps->Count(), 1);
    EXPECT_EQ(MemSweeps->ItemText(0), "");
    Click("sbDelMemLast");
    EXPECT_EQ(MemSweeps->Count(), 0);
    EXPECT_EQ(Count(MemColour), 0);
    const auto beeps = script.Of(PromptScript::Kind::Beep).size();
    // Deleting from an empty memory and listing an empty memory each beep once.
    Click("miDelMemLast");
    EXPECT_EQ(script.Of(PromptScript::Kind::Beep).size(), beeps + 1);
    Click("miMemList");
    EXPECT_EQ(script.Of(PromptScript::Kind::Beep).size(), beeps + 2);
}

TEST_F(TraceMenuTest, MemoryAddNeedsAMeasurementAndRoom) {
    // No comment prompt, so no scripted answer is needed for an add.
    MemSweeps->NoComment = true;
    PromptScript script;
    SetShownPoints(0);
    // Refused for lack of a shown measurement; this is one of the two beeps counted at the end.
    Click("miMemAdd");
    EXPECT_EQ(MemSweeps->Count(), 0);
    SetShownPoints(Points);
    Click("miMemAdd");
    ASSERT_EQ(MemSweeps->Count(), 1);
    // Fills up to one below SweepsMax with copies of the first sweep, so the next add is the last
    // that fits.
    while (MemSweeps->Count() < SweepsMax - 1)
        MemSweeps->Append(std::make_unique<TOneSweep>(*MemSweeps->Item(0)), "copy");
    Click("miMemAdd");
    EXPECT_EQ(MemSweeps->Count(), SweepsMax);
    // The memory is full, so the add is refused; that is the second beep.
    Click("miMemAdd");
    EXPECT_EQ(MemSweeps->Count(), SweepsMax);
    EXPECT_EQ(script.Of(PromptScript::Kind::Beep).size(), 2u);
    Click("sbDelMemAll");
    EXPECT_EQ(MemSweeps->Count(), 0);
    EXPECT_EQ(Count(MemColour), 0);
}

TEST_F(TraceMenuTest, MemorySettingsAndLoad) {
    PromptScript script;
    script.Text("30");
    Click("miMemWidth");
    // 30 is above the largest width accepted, and the width is stored as 25.
    EXPECT_EQ(MemSweeps->LastWidth, 25);
    script.Colour(0x00123456);
    Click("miMemColor");
    EXPECT_EQ(MemSweeps->LastColor, 0x00123456);
    // A cancelled colour dialog keeps the colour chosen just before.
    script.CancelColour();
    Click("miMemColor");
    EXPECT_EQ(MemSweeps->LastColor, 0x00123456);
    Click("miAutoColor");
    EXPECT_TRUE(MemSweeps->AutoColors);
    // A text file of a sweep saved before comes back as a memory sweep.
    MemSweeps->AutoColors = false;
    MemSweeps->NoComment = true;
    Click("miMemAdd");
    const std::string path = UserDir + "back.txt";
    ASSERT_TRUE(MemSweeps->Item(0)->SaveAscii(path));
    script.File(path);
    Click("sbMemLoad");
    ASSERT_EQ(MemSweeps->Count(), 2);
    EXPECT_EQ(MemSweeps->Item(1)->nf, Points);
    // Compared within 1e-3 because the sweep makes a round trip through a text file.
    EXPECT_NEAR(static_cast<double>(MemSweeps->Item(1)->Rfl[50].re),
                static_cast<double>(MemSweeps->Item(0)->Rfl[50].re), 1e-3);
    EXPECT_TRUE(script.AllAnswered());
}

// --- The sweep options on real sweeps ---------------------------------------

constexpr TColor RflPen = 0x000000D0; // reflection trace
// Distinct pens replace PortColor[1] and PortColor[5] for the whole fixture, so Pen() can tell the
// reflection trace from the scalar trace.
constexpr TColor ScaPen = 0x0000A000; // scalar analyzer trace

// Sweeps fetched from the instrument emulator through the sweep loop and
// drawn as they arrive: a reflection and a scalar level that differ from
// sweep to sweep, shown in LogMag.
class TraceSweepTest : public ::testing::Test {
  protected:
    using C = std::complex<long double>;
    void SetUp() override {
        // After a fatal failure in StartUp the rest of SetUp is skipped; TearDown still runs.
        rig.StartUp(true, true, false);
        if (HasFatalFailure())
            return;
        // The comparisons draw ScaDb's values as they are, so the run's scalar levels must reach
        // the graph without this extra correction or an offset.
        PwmExtraCorr = false;
        rig.K().Skalar->OfsetDB = 0;
        graph = std::make_unique<GraphRig>(640, 480);
        DisplObj->Typ = DtLogMag;
        DisplObj->Blimit = false;
        MemSweeps->RemoveAll();
        RefTrace->nf = 0;
        RefTrace->ShowMe = false;
        // Kept so TearDown can put the shared pen table back for other tests.
        keptPens = {PortColor[1], PortColor[5]};
        PortColor[1] = RflPen;
        PortColor[5] = ScaPen;
        form = std::make_unique<TForm1>();
        form->SetCommands(TraceCommands());
        TraceCmdHooks.PressButton = [this](const std::string& b, bool down) {
            form->Item(b)->setChecked(down);
        };
        // Connects the sweep loop to the display and marker readout, so each fetched sweep is
        // drawn as it arrives.
        InstallDisplayIntoSweep();
        InstallMarkerReadoutHooks();
        // All four sweep options start from their defaults; each test turns one on by a click.
        ClearBeforeRun = true;
        Persist = CumulAver = MaxHold = false;
        SetShownPoints(0);
        RedrawAll(0);
    }
    void TearDown() override {
        TraceCmdHooks = TTraceCmdHooks{};
        form.reset();
        graph.reset();
        PortColor[1] = keptPens.first;
        PortColor[5] = keptPens.second;
        PwmExtraCorr = true;
        ClearBeforeRun = true;
        Persist = CumulAver = MaxHold = false;
        SetShownPoints(0);
    }

    // Sweep `s` of a family: a reflection dip and a scalar ripple that
    // both move with s.
    static C Gamma(int s, int i) {
        // Magnitude 0.3 + 0.2s + 0.05 sin(i/8) at angle 0.5 + i/30 rad. Sweep 0 stays within
        // 0.25..0.35 and sweep 2 within 0.65..0.75, so the mean of sweeps 0..2 differs from the
        // last one.
        return std::polar(0.3L + 0.2L * s + 0.05L * std::sin(i / 8.0L), 0.5L + i / 30.0L);
    }
    static long double ScaDb(int s, int i) {
        // The ripple's sign flips with the parity of s, and each sweep is 2 dB lower than the one
        // before. For sin = 1, sweep 0 is -22 dB and sweep 1 is -40 dB, so their maximum differs
        // from sweep 1.
        return -30 + (s % 2 ? -8 : 8) * std::sin(i / 9.0L) - 2 * s;
    }
    CalibRig::Sweep Swept(int s) {
        // The rig answers point i of the sweep with these two functions, fixed to sweep s.
        CalibRig::Sweep w;
        w.gamma = [s](int i) { return Gamma(s, i); };
        w.scaDb = [s](int i) { return ScaDb(s, i); };
        return w;
    }

    // One run of the sweep loop, as the Start command runs it, over the
    // sweeps `family` in turn; Stop is pressed after the last one.
    void Run(const std::vector<int>& family) {
        // Continuous running, so the loop keeps sweeping until the hook stops it.
        OneShot = false;
        std::size_t done = 0;
        rig.SetSweep(Swept(family[0]));
        const auto inner = SweepHooks.SweepMarkers;
        // Chains to the installed hook, then, once a sweep of rig.n points completes, loads the
        // next sweep of the family or stops after the last. The lambda captures done and family by
        // reference, so it is removed again before Run returns.
        SweepHooks.SweepMarkers = [&](int32_t n) {
            if (inner)
                inner(n);
            if (n == rig.n && ++done < family.size())
                rig.SetSweep(Swept(family[done]));
            else if (n == rig.n)
                StopMeasurement();
        };
        RunStop();
        SweepHooks.SweepMarkers = inner;
        // Fails when the loop stopped before every sweep of the family was delivered; the emulator
        // log is printed with the failure.
        ASSERT_EQ(done, family.size()) << rig.link.Emu().Log();
        ASSERT_EQ(rig.K().MeasCount, rig.n);
    }

    // The pixels of pen c inside the plot.
    std::vector<bool> Pen(TColor c) {
        // Covers only the plot area, stored row by row: pixel (x, y) is at y * PlotWidth + x.
        std::vector<bool> on(static_cast<std::size_t>(PlotWidth * PlotHeight));
        for (int y = 0; y < PlotHeight; ++y)
            for (int x = 0; x < PlotWidth; ++x)
                on[static_cast<std::size_t>(y * PlotWidth + x)] =
                    graph->At(PlotLeft + x, PlotTop + y) == c;
        return on;
    }
    // What the graph shows for the values `rfl` and `sca`, drawn anew.
    std::pair<std::vector<bool>, std::vector<bool>>
    Drawn(const std::function<C(int)>& rfl, const std::function<long double(int)>& sca) {
        // Overwrites the measured arrays. Callers take the run's Pen() picture before calling
        // this.
        for (int i = 0; i < rig.n; ++i) {
            const C g = rfl(i);
            MeasRfl[i] = {g.real(), g.imag()};
            MeasSca[i] = sca(i);
        }
        SetShownPoints(rig.n);
        // A full redraw, which the fixture's options do not affect, gives the reference picture of
        // one sweep.
        RedrawAll(3);
        return {Pen(RflPen), Pen(ScaPen)};
    }
    void Click(const char* item) {
        QAction* a = form->Item(item);
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
    }
    // Counts the pixels set in want but not in got; zero means got contains all of want.
    static int Missing(const std::vector<bool>& want, const std::vector<bool>& got) {
        int n = 0;
        for (std::size_t i = 0; i < want.size(); ++i)
            n += want[i] && !got[i];
        return n;
    }
    static int Count(const std::vector<bool>& on) {
        return static_cast<int>(std::count(on.begin(), on.end(), true));
    }
    // a is taken by value, so the caller's vector is left unchanged.
    static std::vector<bool> Union(std::vector<bool> a, const std::vector<bool>& b) {
        for (std::size_t i = 0; i < a.size(); ++i)
            a[i] = a[i] || b[i];
        return a;
    }

    WidgetAppFirst app;
    CalibRig rig{101};
    std::unique_ptr<GraphRig> graph;
    std::unique_ptr<TForm1> form;
    std::pair<TColor, TColor> keptPens;
};

TEST_F(TraceSweepTest, PersistKeepsEverySweepOfTheRun) {
    const struct {
        const char* what;
        const char* item; // turns Persist on; none: off
        const char* picture;
    } cases[] = {{"without Persist", nullptr, "sweep_no_persist"},
                 {"Persist from its item", "Persist1", "sweep_persist"},
                 {"Persist from its button", "sbPersis", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset each case, since the previous case turned it on; the click then toggles it back
        // on.
        Persist = false;
        if (c.item)
            Click(c.item);
        ASSERT_EQ(Persist, c.item != nullptr);
        Run({0, 1, 2});
        if (c.picture) {
            EXPECT_FALSE(graph->Save(c.picture).empty());
        }
        const auto rfl = Pen(RflPen), sca = Pen(ScaPen);
        std::vector<std::pair<std::vector<bool>, std::vector<bool>>> one;
        for (int s : {0, 1, 2})
            one.push_back(
                Drawn([s](int i) { return Gamma(s, i); }, [s](int i) { return ScaDb(s, i); }));
        // Without Persist each new sweep erases the one before, so only sweep 2 is left.
        if (!c.item) {
            // Only the last sweep is left; the earlier ones were erased.
            EXPECT_EQ(rfl, one[2].first);
            EXPECT_EQ(sca, one[2].second);
            continue;
        }
        for (int s : {0, 1, 2}) {
            EXPECT_EQ(Missing(one[s].first, rfl), 0) << "sweep " << s;
            EXPECT_EQ(Missing(one[s].second, sca), 0) << "sweep " << s;
        }
        // Beyond containing each sweep, the picture must be exactly their union, with no other
        // pixels.
        EXPECT_EQ(rfl, Union(Union(one[0].first, one[1].first), one[2].first));
        EXPECT_EQ(sca, Union(Union(one[0].second, one[1].second), one[2].second));
    }
}

TEST_F(TraceSweepTest, CumulAverDrawsTheRunningMeanOfTheSweeps) {
    const struct {
        const char* what;
        const char* item;
        const char* picture;
    } cases[] = {{"without averaging", nullptr, "sweep_no_cumul_aver"},
                 {"averaging from its item", "CumulAver1", "sweep_cumul_aver"},
                 {"averaging from its button", "sbCumul", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CumulAver = false;
        if (c.item)
            Click(c.item);
        ASSERT_EQ(CumulAver, c.item != nullptr);
        Run({0, 1, 2});
        if (c.picture) {
            EXPECT_FALSE(graph->Save(c.picture).empty());
        }
        const auto rfl = Pen(RflPen);
        const auto last =
            Drawn([](int i) { return Gamma(2, i); }, [](int i) { return ScaDb(2, i); });
        // The reflection mean is taken over the complex values of sweeps 0..2. The scalar trace is
        // not compared here.
        const auto mean =
            Drawn([](int i) { return (Gamma(0, i) + Gamma(1, i) + Gamma(2, i)) / 3.0L; },
                  [](int i) { return ScaDb(2, i); });
        // Guards the comparison: the mean and the last sweep must draw differently, or the check
        // below would prove nothing.
        ASSERT_NE(mean.first, last.first);
        EXPECT_EQ(rfl, c.item ? mean.first : last.first);
    }
}

TEST_F(TraceSweepTest, MaxHoldKeepsTheLargestScalarLevel) {
    // The held level at each point: the higher of sweep 0 and sweep 1.
    const auto held = [](int i) { return std::max(ScaDb(0, i), ScaDb(1, i)); };
    const struct {
        const char* what;
        const char* item;
        const char* picture;
    } cases[] = {{"without max hold", nullptr, "sweep_no_max_hold"},
                 {"max hold from its item", "MaxHold1", "sweep_max_hold"},
                 {"max hold from its button", "sbMaxHold", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MaxHold = false;
        if (c.item)
            Click(c.item);
        ASSERT_EQ(MaxHold, c.item != nullptr);
        Run({0, 1});
        if (c.picture) {
            EXPECT_FALSE(graph->Save(c.picture).empty());
        }
        const auto rfl = Pen(RflPen), sca = Pen(ScaPen);
        const auto last =
            Drawn([](int i) { return Gamma(1, i); }, [](int i) { return ScaDb(1, i); });
        const auto max = Drawn([](int i) { return Gamma(1, i); }, held);
        ASSERT_NE(max.second, last.second);
        EXPECT_EQ(sca, c.item ? max.second : last.second);
        // The reflection is not held.
        EXPECT_EQ(rfl, last.first);
    }
}

TEST_F(TraceSweepTest, ClearStartsARunOnTheEmptyGrid) {
    const struct {
        const char* what;
        bool before;      // ClearBeforeRun before the click
        const char* item; // toggles it
        bool clear;       // after
        const char* picture;
    } cases[] = {{"Clear off from its item", true, "Clear1", false, "sweep_no_clear"},
                 {"Clear on from its button", false, "sbClear", true, "sweep_clear"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag is set opposite to the wanted state, so the click must toggle it.
        ClearBeforeRun = c.before;
        Click(c.item);
        ASSERT_EQ(ClearBeforeRun, c.clear);
        // Two separate runs. The option decides whether the second run starts on a cleared grid.
        Run({0});
        Run({1});
        if (c.picture) {
            EXPECT_FALSE(graph->Save(c.picture).empty());
        }
        // Captured before Drawn redraws the graph, so it holds what the runs left.
        const QImage shown = graph->Image().copy(PlotLeft, PlotTop, PlotWidth, PlotHeight);
        const auto rfl = Pen(RflPen), sca = Pen(ScaPen);
        const auto first =
            Drawn([](int i) { return Gamma(0, i); }, [](int i) { return ScaDb(0, i); });
        const auto second =
            Drawn([](int i) { return Gamma(1, i); }, [](int i) { return ScaDb(1, i); });
        if (c.clear) {
            // Nothing of the first run is left: the grid and the second
            // run's traces as a fresh drawing shows them.
            EXPECT_TRUE(shown == graph->Image().copy(PlotLeft, PlotTop, PlotWidth, PlotHeight));
            EXPECT_EQ(rfl, second.first);
            EXPECT_EQ(sca, second.second);
        } else {
            EXPECT_EQ(rfl, Union(first.first, second.first));
            EXPECT_EQ(sca, Union(first.second, second.second));
        }
    }
}

// --- The File menu's results items on the same measurement --------------------

std::string Rec(int tag, const std::string& data) {
    // A 10-byte record: the tag byte, then the data from byte 1, with zeros filling the rest when
    // the data are shorter than 9 bytes.
    std::string r(10, '\0');
    r[0] = static_cast<char>(tag);
    r.replace(1, data.size(), data);
    return r;
}
std::string TextRec(int tag, const std::string& text) {
    // A length byte comes before the text, so "BIDFILE2" takes 1 + 8 = 9 data bytes.
    return Rec(tag, std::string(1, static_cast<char>(text.size())) + text);
}
std::string IntRec(int tag, int32_t v) {
    // Little endian: 0x01020304 becomes the bytes 04 03 02 01.
    std::string d(4, '\0');
    for (int b = 0; b < 4; ++b)
        d[static_cast<std::size_t>(b)] =
            static_cast<char>((static_cast<uint32_t>(v) >> (8 * b)) & 0xFF);
    return Rec(tag, d);
}
std::string DoubleRec(int tag, double v) {
    std::string d(8, '\0');
    // The double's bytes in host order.
    std::memcpy(d.data(), &v, 8);
    return Rec(tag, d);
}
std::string Fixed(long double v, int decimals) {
    char buf[64];
    // Fixed point with the given number of decimals; the long double takes the L length modifier.
    std::snprintf(buf, sizeof buf, "%.*Lf", decimals, v);
    return buf;
}

TEST_F(TraceMenuTest, ResultsAndTextExportsThroughTheFileMenu) {
    const TKuf& k = *KufObj;
    PromptScript script;
    const std::string bid = UserDir + "r.bid", txt = UserDir + "r.txt", gra = UserDir + "r.gra";
    // The three saves each take a path, then a comment, answered in click order.
    script.File(bid).Text("c1").File(txt).Text("c2").File(gra).Text("c3");
    Click("SaveRes");
    Click("SaveasTXT1");
    Click("SaveasGRA1");
    ASSERT_TRUE(script.AllAnswered());

    const std::string got = ReadWholeFile(bid);
    // 10 bytes per record: header, comment, 3 date parts, 101 frequencies, 101 real parts, 101
    // imaginary parts and the device record, 309 records or 3090 bytes.
    ASSERT_EQ(got.size(), 10u * (1 + 1 + 3 + 3 * Points + 1));
    // The date and time are read back from the file itself. Date records start at bytes 20, 30 and
    // 40, and +2 skips the tag and the length byte, taking 8, 8 and 4 characters.
    const std::string date = got.substr(22, 8) + got.substr(32, 8) + got.substr(42, 4);
    std::string want = TextRec(0, "BIDFILE2") + TextRec(1, "c1") + TextRec(2, date.substr(0, 8)) +
                       TextRec(2, date.substr(8, 8)) + TextRec(2, date.substr(16));
    for (int i = 0; i < Points; ++i)
        want += IntRec(3, 10000000 + 900000 * i);
    for (int i = 0; i < Points; ++i)
        want += DoubleRec(9, static_cast<double>(MeasRfl[i].re));
    for (int i = 0; i < Points; ++i)
        want += DoubleRec(10, 0);
    want += IntRec(11, k.DevComb);
    EXPECT_EQ(got, want);

    std::string wantTxt = "c2\r\nFreq (Hz)\tLogMag (dB)\tPhase (Deg)\r\n";
    std::string wantGra = "#\r\n% c3\r\n^  7  7  7 \r\n   4  4  4  ;\r\n"
                          "S/No,Freq (Hz),LogMag (dB),Phase (Deg)\r\n====================\r\n";
    for (int i = 0; i < Points; ++i) {
        // LogMag is 20 log10 of the real part, written with 7 decimals. The phase is 0.0000
        // because every imaginary part is zero.
        const std::string row = std::to_string(100000000LL + 9000000LL * i) + "\t" +
                                Fixed(20 * std::log10(MeasRfl[i].re), 7) + "\t0.0000";
        wantTxt += row + "\r\n";
        // The GRA rows number the points from 1 and end with a tab and a semicolon.
        wantGra += "*\t" + std::to_string(i + 1) + "\t" + row + "\t;\r\n";
    }
    EXPECT_EQ(ReadWholeFile(txt), wantTxt + "\r\n");
    EXPECT_EQ(ReadWholeFile(gra), wantGra + "END\r\n\r\n");

    // Loading the file back after another sweep shows the saved one.
    const long double saved = MeasRfl[10].re;
    Measure(25);
    // Nothing shown before the load, so the shown count of 101 afterwards comes from the loaded
    // file.
    SetShownPoints(0);
    script.Clear();
    script.File(bid).Button(mrNo);
    Click("sbLoadBin");
    EXPECT_TRUE(script.AllAnswered());
    // The file stores doubles, so both sides are rounded to double before comparing.
    EXPECT_EQ(static_cast<double>(MeasRfl[10].re), static_cast<double>(saved));
    EXPECT_EQ(ShownPoints, Points);
    EXPECT_GT(Count(PortColor[1]), Points);
    // A refused file changes nothing and says why.
    const std::string bad = link.Home().WriteFile("Korlin/Selvik/bad.bid", "BIDFILE2 but not");
    Measure(25);
    const long double now = MeasRfl[10].re;
    script.Clear();
    script.File(bad).Button(mrOk);
    Click("LoadRes");
    EXPECT_TRUE(script.AllAnswered());
    EXPECT_EQ(script.Of(PromptScript::Kind::Message)[0].text,
              "Incorrect data file :" + bad + "\r\nOperation aborted");
    EXPECT_EQ(MeasRfl[10].re, now);
    // Nothing measured: Ctrl+S does nothing.
    KufObj->MeasCount = 0;
    script.Clear();
    Click("SaveRes");
    EXPECT_TRUE(script.Prompts().empty());
}

TEST_F(TraceMenuTest, AFailedSaveSaysSoAndLeavesTheOldFileWhole) {
    const struct {
        const char* item;
        const char* name;
        // The results file's message names the path; the text exports have a fixed message.
        std::string message; // empty: "Cannot create <path> ..."
    } cases[] = {{"SaveRes", "old.bid", ""},
                 {"SaveasTXT1", "old.txt", "File cannot be created"},
                 {"SaveasGRA1", "old.gra", "File cannot be created"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const std::string path = UserDir + c.name;
        Measure(0);
        PromptScript script;
        script.File(path).Text("first");
        Click(c.item);
        ASSERT_TRUE(script.AllAnswered());
        const std::string old = ReadWholeFile(path);
        // Larger than 200 bytes, so the same save cannot fit under the 100-byte limit below.
        ASSERT_GT(old.size(), 200u);
        // The directory listing is taken before the failing save, to catch any file left behind.
        const QStringList before = QDir(QString::fromStdString(UserDir)).entryList(QDir::Files);

        // Another sweep, saved over it while the disk takes only 100 bytes.
        Measure(33);
        script.Clear();
        script.File(path).Text("second").Button(mrOk);
        {
            // The limit applies only inside this block; leaving the block lifts it before the
            // retry.
            FileSizeLimit full(100);
            ASSERT_TRUE(full.Ok());
            Click(c.item);
        }
        EXPECT_TRUE(script.AllAnswered());
        const auto boxes = script.Of(PromptScript::Kind::Message);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.message.empty()
                                     ? "Cannot create " + path + " file - operation aborted"
                                     : c.message);
        EXPECT_EQ(ReadWholeFile(path), old);
        // No half-written file is left beside it.
        EXPECT_EQ(QDir(QString::fromStdString(UserDir)).entryList(QDir::Files), before);

        // With room again the same save replaces it.
        script.Clear();
        script.File(path).Text("second");
        Click(c.item);
        EXPECT_TRUE(script.AllAnswered());
        EXPECT_NE(ReadWholeFile(path), old);
    }
}

// The main window's device buttons follow the devices a loaded results
// file brings, and come back with them when the file is refused.
TEST_F(TraceMenuTest, LoadedResultsSetTheDeviceButtons) {
    // Loaded results then also update the main window's device buttons.
    InstallResultsIntoMainWindow(*form);
    TKuf& k = *KufObj;
    const std::string reflOnly = UserDir + "refl.bid", both = UserDir + "both.bid";
    PromptScript script;
    script.File(reflOnly).Text("reflectometer");
    Click("SaveRes");
    // The scalar analyzer is turned on with a ramp of levels, so both.bid records both devices.
    k.Skalar->Active = k.Skalar->Show = true;
    k.UpdateMode();
    for (int i = 0; i < Points; ++i)
        MeasSca[i] = -20 - i / 10.0L;
    script.File(both).Text("both");
    Click("SaveRes");
    ASSERT_TRUE(script.AllAnswered());
    // The same sweep said to be the spectrum analyzer's, which has no data
    // in it.
    std::string spectrum = ReadWholeFile(reflOnly);
    // The last record is the device record, with tag 11. Its first data byte is the low byte of
    // DevComb, which is replaced by DevSpectr.
    ASSERT_EQ(spectrum[spectrum.size() - 10], 11);
    spectrum[spectrum.size() - 9] = static_cast<char>(DevSpectr);
    const std::string spe = link.Home().WriteFile("Korlin/Selvik/spe.bid", spectrum);

    const struct {
        const std::string& file;
        bool refl, sca, refused;
    } cases[] = {
        {reflOnly, true, false, false}, {both, true, true, false}, {spe, false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The scalar analyzer alone, as its buttons show.
        k.Refl->Active = k.Refl->Show = false;
        k.Skalar->Active = k.Skalar->Show = true;
        k.Spe->Active = k.Spe->Show = false;
        k.UpdateMode();
        form->EnableDevButtons();
        form->PressDevButtons();
        ASSERT_FALSE(form->Item("sbDevRfl")->isChecked());
        script.Clear();
        // The caption question of a file taken; the refusal's message.
        script.File(c.file).Button(c.refused ? mrOk : mrNo);
        Click("LoadRes");
        EXPECT_TRUE(script.AllAnswered());
        EXPECT_EQ(k.Refl->Active, c.refl);
        EXPECT_EQ(k.Skalar->Active, c.sca);
        EXPECT_FALSE(k.Spe->Active);
        EXPECT_EQ(form->Item("sbDevRfl")->isChecked(), c.refl);
        EXPECT_EQ(form->Item("sbDevSca")->isChecked(), c.sca);
        EXPECT_FALSE(form->Item("sbDevSpe")->isChecked());
        EXPECT_TRUE(form->Item("sbDevRfl")->isEnabled());
        EXPECT_TRUE(form->Item("sbDevSca")->isEnabled());
        // The spectrum file is refused: the active devices and buttons stay scalar-only, and a
        // message says why.
        if (c.refused) {
            EXPECT_EQ(script.Of(PromptScript::Kind::Message).back().text,
                      "File " + spe + ":\r\nData incompatible with system configuration");
        }
    }
}

} // namespace
