/*
 * Drives the status window's grids against the program's own device, TDR and cable objects. It
 * checks the row texts, which pages show for which devices, and how the layout is read from and
 * written to the ini file. It covers how clicks on row names run the main window's commands or
 * open copies of its sub-menus, and how the name column's border is dragged or autosized. It also
 * checks which rows draw in which colour and how other units refresh rows through hooks. Cases
 * that need untouched objects call TearDown and SetUp again rather than undoing their changes.
 */
#include "ui/StatFrm.h"

#include "calib/DlgCable.h"
#include "calib/RflCal.h"
#include "calib/TauxD.h"
#include "calib/Tdr.h"
#include "core/Cable1.h"
#include "core/Globals.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/Spe_m.h"
#include "core/WinDirs.h"
#include "core/gen_m.h"
#include "support/PromptScript.h"
#include "support/StatusWindow.h"
#include "support/TempHome.h"
#include "support/UiApp.h"
#include "support/WizardDriver.h"
#include "ui/Displ.h"
#include "ui/IniFile.h"
#include "ui/Main.h"
#include "ui/TdrCmds.h"
#include "ui/TmerD.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabBar>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The globals as the program has them, every module present with the
// reflectometer calibrated, a main window of 800 x 600 and its status window.
class StatWindow : public TempUserDirTest {
  protected:
    void SetUp() override {
        TempUserDirTest::SetUp();
        UiApp();
        CreateGlobals();
        TKuf& k = *KufObj;
        // Both generator slots get a present generator whose power may be set between -40 and 10.
        for (auto& g : k.Gen) {
            g = std::make_unique<TGen>();
            g->Present = true;
            g->SetPowerLimits(true, -40, 10);
        }
        // NumGen is set to match the two generators made above.
        k.NumGen = 2;
        k.Refl = std::make_unique<TRefl>();
        k.Refl->Init();
        k.Refl->CalOK = true;
        k.Refl->Active = true;
        k.Refl->Show = true;
        k.Skalar = std::make_unique<TSkalar>();
        k.Skalar->Present = true;
        k.Spe = std::make_unique<TSpe>();
        k.Spe->Present = true;
        DisplObj->Typ = DtLogMag;
        // Form1 is the global through which window code reaches the main window. It points at this
        // fixture's window until TearDown clears it.
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        form->resize(800, 600);
        MakeStatus();
    }
    void TearDown() override {
        // The status window goes before the main window it was created on. Each hook table is then
        // reset, so no installed hook is left reaching either window when FreeGlobals runs.
        delete StatForm;
        StatForm = nullptr;
        form.reset();
        Form1 = nullptr;
        MainHooks = TMainHooks{};
        DisplayHooks = TDisplayHooks{};
        TdrModeHooks = TTdrModeHooks{};
        TdrHooks = TTdrHooks{};
        KufHooks = TKufHooks{};
        MauxHooks = TMauxHooks{};
        FreeGlobals();
        TempUserDirTest::TearDown();
    }
    void MakeStatus() {
        // Replaces any current status window, so a test can rebuild it after changing the ini file
        // or the abort flag. Building the window is when it reads its layout.
        delete StatForm;
        StatForm = new TStatForm(form.get());
        stat = StatForm;
    }
    // Commands the clicks run, recorded with the tag of their sender.
    void Record(const std::vector<std::string>& names) {
        // Each named command is replaced by one that appends its name and its sender's data as an
        // int to ran, or -1 when there is no sender.
        for (const std::string& n : names)
            form->SetCommand(
                n, [this, n](QAction* a) { ran.emplace_back(n, a ? a->data().toInt() : -1); });
    }
    // Shows the page and points at the name of `row`, then clicks it.
    void ClickRow(int page, int row, int x = 10) { ClickStatusRow(*stat, page, row, x); }
    // Command names in the order they ran, without their tags.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& r : ran)
            out.push_back(r.first);
        return out;
    }

    std::unique_ptr<TForm1> form;
    TStatForm* stat = nullptr;
    // Pairs of command name and sender tag, in the order the clicks ran them; tests clear it
    // between steps.
    std::vector<std::pair<std::string, int>> ran;
};

// One row of a page: set changes the objects, then column 0 of that row must read name and column
// 1 must read value.
struct TextCase {
    const char* what;
    std::function<void()> set;
    int page;
    int row;
    const char* name;
    const char* value;
};

// Short access to the globals the cases change. Each dereferences without a check, so it may be
// used only while the fixture's globals exist.
TKuf& K() {
    return *KufObj;
}
TRefl& R() {
    return *KufObj->Refl;
}
TSpe& S() {
    return *KufObj->Spe;
}
TSkalar& Sk() {
    return *KufObj->Skalar;
}
TTdr& T() {
    return *TdrObj;
}
TCableData& C() {
    return CableObj->Data;
}

TEST_F(StatWindow, PageTextsFollowTheObjects) {
    // Values are scaled into units as they are printed. A plane extension of 12.5 shows as 12.5 mm
    // and 1500 as 1.5 m. A generator frequency of 150000000 shows as 1.5 GHz, and a power step of
    // 1 as 0.1 dB, 15 as 1.5 dB.
    const std::vector<TextCase> cases = {
        {"refl active", [] { R().Active = true; }, PgRefl, 0, "Active", "YES"},
        {"refl shown", [] { R().Show = false; }, PgRefl, 1, "Show", "NO"},
        {"refl averaging", [] { R().Avrg = 37; }, PgRefl, 2, "Avrg", "37"},
        {"plane ext mm", [] { R().SetPlaneExt(12.5L); }, PgRefl, 3, "Plane Ext", "12.5 mm"},
        {"plane ext m", [] { R().SetPlaneExt(1500); }, PgRefl, 3, "Plane Ext", "1.5 m"},
        {"z refer", [] { R().Cal->Zsys = 75; }, PgRefl, 4, "Z Refer", "75 ohm"},
        {"master only", [] { R().Cal->Recal.Enabled = false; }, PgRefl, 5, "Calibration", "Master"},
        {"recal on",
         [] {
             // Only the file name of the recalibration path is shown, with ON or OFF from IsOn.
             R().Cal->Recal.Enabled = true;
             R().Cal->Recal.IsOn = true;
             R().Cal->Recal.Path = "C:\\cal\\abc.rcl";
         },
         PgRefl, 5, "Recalib", "ON ( abc.rcl )"},
        {"recal off",
         [] {
             // A path with forward slashes gives its file name the same way.
             R().Cal->Recal.Enabled = true;
             R().Cal->Recal.IsOn = false;
             R().Cal->Recal.Path = "/home/u/cal/abc.rcl";
         },
         PgRefl, 5, "Recalib", "OFF ( abc.rcl )"},
        {"refl colour", [] {}, PgRefl, 6, "Color...", ""},

        {"range outside tdr", [] { T().RangeLine = 12.3L; }, PgTdr, 0, "Range", "12.3 m Line"},
        {"x outside tdr", [] {}, PgTdr, 4, "X-axis", "Line Dist"},
        {"range in time",
         [] {
             // The range row follows the display type's X axis. Time gives ns and air gives "m
             // Air"; outside a time-domain display the line range shows, as in the first TDR case.
             DisplObj->Typ = DtLogTdr;
             DisplObj->Types[DtLogTdr].TypX = XkTime;
             T().RangeNs = 45.6L;
         },
         PgTdr, 0, "Range", "45.6 ns"},
        {"range in air",
         [] {
             DisplObj->Typ = DtTrueTdr;
             DisplObj->Types[DtTrueTdr].TypX = XkAir;
             T().RangeAir = 7;
         },
         PgTdr, 0, "Range", "7 m Air"},
        {"x in air",
         [] {
             DisplObj->Typ = DtTrueTdr;
             DisplObj->Types[DtTrueTdr].TypX = XkAir;
         },
         PgTdr, 4, "X-axis", "Air Dist"},
        {"y logmag", [] { DisplObj->Typ = DtLogTdr; }, PgTdr, 5, "Y-axis", "LogMag"},
        {"y vswr", [] { DisplObj->Typ = DtVswrTdr; }, PgTdr, 5, "Y-axis", "Vswr"},
        {"band", [] {}, PgTdr, 3, "Set Band...", ""},
        {"method czt", [] { T().MethodFT = 0; }, PgTdr, 6, "Method", "CZT"},
        {"method fft", [] { T().MethodFT = 1; }, PgTdr, 6, "Method", "FFT"},
        {"window", [] { T().Window = 3; }, PgTdr, 7, "Window", "Blackman"},
        {"envelope", [] { T().DataManip = 1; }, PgTdr, 8, "Envelope", "YES"},
        {"stimulus", [] { T().Bstep = true; }, PgTdr, 9, "Stimulus", "Step"},
        {"default cable", [] {}, PgTdr, 10, "Cable...", "No name No size Airline V=1"},
        {"loss correction", [] { C().Cor = true; }, PgTdr, 11, "Loss Correction", "ON"},
        {"delay correction", [] { C().CorPhase = false; }, PgTdr, 12, "Delay Correction", "OFF"},
        {"length", [] { C().CorL = 25; }, PgTdr, 13, "Length to Correct", "25 m"},

        {"sca offset", [] { Sk().OfsetDB = -3.5L; }, PgSca, 2, "Offset", "-3.5 dB"},
        {"sca averaging", [] { Sk().Avrg = 4; }, PgSca, 3, "Avrg", "4"},
        {"sca semivector",
         [] {
             // The calibration shows its kind only when the kind picked by CalTyp is present and
             // the calibration is on. Have {false, true} with CalTyp 1 shows Semivector; the same
             // Have with CalTyp 0 shows none.
             Sk().Cal.Have = {false, true};
             Sk().Cal.CalTyp = 1;
             Sk().Cal.CalIsOn = true;
         },
         PgSca, 4, "Calib", "Semivector"},
        {"sca calibration off",
         [] {
             Sk().Cal.Have = {true, true};
             Sk().Cal.CalIsOn = false;
         },
         PgSca, 4, "Calib", "none"},
        {"sca kind missing",
         [] {
             Sk().Cal.Have = {false, true};
             Sk().Cal.CalTyp = 0;
             Sk().Cal.CalIsOn = true;
         },
         PgSca, 4, "Calib", "none"},
        {"sca colour", [] {}, PgSca, 5, "Color...", ""},

        {"spe active", [] { S().Active = true; }, PgSpe, 0, "Active", "YES"},
        {"spe offset", [] { S().OfsetDB = 2; }, PgSpe, 2, "Offset", "2 dB"},
        {"rbw narrow", [] { S().Rbw = 1; }, PgSpe, 4, "RBW", "10 kHz"},
        {"rbw tracking",
         [] {
             // The same Rbw of 1 that shows 10 kHz alone shows 300 kHz once tracking type 1 is
             // set.
             S().Rbw = 1;
             K().Trk.SetType(1);
         },
         PgSpe, 4, "RBW", "300 kHz"},
        {"ref level auto",
         [] {
             // The auto or man suffix follows AutoRefLvl only with GainCtrl 1; with GainCtrl 0 the
             // level shows alone.
             S().GainCtrl = 1;
             S().RefLevel = -10;
             S().AutoRefLvl = true;
         },
         PgSpe, 5, "Ref Level", "-10 dBm auto"},
        {"ref level man",
         [] {
             S().GainCtrl = 1;
             S().RefLevel = -10;
             S().AutoRefLvl = false;
         },
         PgSpe, 5, "Ref Level", "-10 dBm man"},
        {"ref level manual gain",
         [] {
             S().GainCtrl = 0;
             S().RefLevel = 5;
         },
         PgSpe, 5, "Ref Level", "5 dBm"},
        {"gain adaptive", [] { S().GainCtrl = 2; }, PgSpe, 6, "Gain Ctrl", "Adaptive"},
        {"atten var", [] { S().GainCtrl = 2; }, PgSpe, 7, "Atten", "(var)"},
        {"preamp var", [] { S().GainCtrl = 2; }, PgSpe, 8, "Preamp", "(var)"},
        {"atten",
         [] {
             // Attenuator and preamp values show with GainCtrl 0; with GainCtrl 2 both rows show
             // "(var)".
             S().GainCtrl = 0;
             S().Att = 12;
         },
         PgSpe, 7, "Atten", "12 dB"},
        {"preamp",
         [] {
             S().GainCtrl = 0;
             S().Preamp = 1;
         },
         PgSpe, 8, "Preamp", "ON"},
        {"spe calib",
         [] {
             S().Cal.Have = {true, false};
             S().Cal.CalTyp = 0;
             S().Cal.CalIsOn = true;
         },
         PgSpe, 9, "Calib", "Normal"},
        {"tracking mixer", [] { K().Trk.SetType(8); }, PgSpe, 10, "Tracking", "Mixer1 IF=const"},
        {"tracking off", [] { K().Trk.SetType(0); }, PgSpe, 10, "Tracking", "OFF"},
        {"spe suspended", [] { S().State = 1; }, PgSpe, 11, "Suspended", "YES"},
        {"spe colour", [] {}, PgSpe, 12, "Color...", ""},

        {"gen freq", [] { K().Gen[0]->SetFre(150000000); }, PgGen, 0, "Freq", "1.5 GHz"},
        {"gen power", [] { K().Gen[0]->SetPower(-3); }, PgGen, 1, "Power", "-3 dBm"},
        {"step up", [] { K().GenPowStep = 1; }, PgGen, 2, "  Power +0.1 dB", ""},
        {"step down", [] { K().GenPowStep = 1; }, PgGen, 3, "  Power -0.1 dB", ""},
        {"wide step", [] { K().GenPowStep = 15; }, PgGen, 2, "  Power +1.5 dB", ""},
        {"whole step", [] { K().GenPowStep = 10; }, PgGen, 3, "  Power -1 dB", ""},
        {"gen on", [] { K().Gen[0]->SetPowerOn(1); }, PgGen, 4, "Status", "Power ON"},
        {"aux off", [] { K().Gen[1]->SetPowerOn(0); }, PgGen1, 4, "Status", "Power OFF"},
        {"aux suspended", [] { K().Gen[1]->SetSuspend(1); }, PgGen1, 5, "Suspended", "YES"},
    };
    // Fresh globals and windows per case, so one case's settings never leak into the next case's
    // row.
    for (const TextCase& tc : cases) {
        SCOPED_TRACE(tc.what);
        // Fresh objects and an empty window for each case.
        TearDown();
        SetUp();
        tc.set();
        // Row by row on the TDR page: a complete fill plans the grid again.
        if (tc.page == PgTdr)
            stat->FillTdrStatus(tc.row == 12 ? 11 : tc.row);
        else
            stat->FillStatusAll();
        // Column 0 is the row's name and column 1 its value.
        EXPECT_EQ(stat->Grid(tc.page)->Cell(0, tc.row), tc.name);
        EXPECT_EQ(stat->Grid(tc.page)->Cell(1, tc.row), tc.value);
    }
}

TEST_F(StatWindow, EachFillWritesOnlyItsRows) {
    TStatGrid& refl = *stat->sgRefl;
    // Row 1 and the colour row have no fill of their own; row 0 covers both
    // flags.
    stat->FillRflStatus(1);
    stat->FillRflStatus(6);
    for (int r = 0; r < refl.RowCount(); ++r)
        EXPECT_EQ(refl.Cell(0, r), "") << r;
    // Fill 0 writes the Active and Show names but leaves row 2, which has its own fill.
    stat->FillRflStatus(0);
    EXPECT_EQ(refl.Cell(0, 1), "Show");
    EXPECT_EQ(refl.Cell(0, 2), "");

    TStatGrid& sca = *stat->sgSca;
    // The Show row of the scalar page is written only by fill 0, which prints NO for the hidden
    // analyzer.
    KufObj->Skalar->Show = false;
    stat->FillScaStatus(1);
    EXPECT_EQ(sca.Cell(0, 1), "");
    stat->FillScaStatus(0);
    EXPECT_EQ(sca.Cell(1, 1), "NO");

    // TDR row 12 refreshes only the summary; row 11 both correction rows.
    TTdr& t = *TdrObj;
    // Fill 12 writes only the summary: Fstep 1000 prints as 10 kHz, with FirstBin and MeasPts as
    // they stand.
    t.Fstep = 1000;
    t.FirstBin = 5;
    t.MeasPts = 200;
    stat->FillTdrStatus(12);
    EXPECT_EQ(stat->sgTdr->Cell(0, 12), "");
    EXPECT_EQ(stat->lbStatus->text().toStdString(), "Step=10 kHz    n1=5    Pts=200");
    stat->FillTdrStatus(11);
    EXPECT_EQ(stat->sgTdr->Cell(0, 11), "Loss Correction");
    EXPECT_EQ(stat->sgTdr->Cell(0, 12), "Delay Correction");
    // Row 5 is written only with a time-domain display.
    stat->FillTdrStatus(5);
    EXPECT_EQ(stat->sgTdr->Cell(0, 5), "");
    // Frequency rows: band, then the planned grid in brackets.
    t.Fmin = 100000;
    t.Fstart = 150000;
    t.Fmax = 200000000;
    t.LastBin = 1000;
    t.Fstep = 100000;
    stat->FillTdrStatus(1);
    stat->FillTdrStatus(2);
    EXPECT_EQ(stat->sgTdr->Cell(1, 1), "1 MHz  (1.5 MHz)");
    EXPECT_EQ(stat->sgTdr->Cell(1, 2), "2 GHz  (1 GHz)");
}

TEST_F(StatWindow, NothingIsWrittenForAbsentDevices) {
    // No calibration, no analyzers and no auxiliary generator: every fill leaves those pages and
    // the summary blank. The main generator page still gets its rows.
    KufObj->Refl->CalOK = false;
    KufObj->Spe->Present = false;
    KufObj->Skalar->Present = false;
    KufObj->Gen[1]->Present = false;
    stat->FillStatusAll();
    stat->FillTdrStatusAll();
    for (TStatGrid* g : {stat->sgRefl, stat->sgTdr, stat->sgSpe, stat->sgSca, stat->sgGen1})
        for (int r = 0; r < g->RowCount(); ++r)
            EXPECT_EQ(g->Cell(0, r) + g->Cell(1, r), "") << g->objectName().toStdString() << r;
    EXPECT_EQ(stat->lbStatus->text().toStdString(), "");
    EXPECT_EQ(stat->sgGen->Cell(0, 0), "Freq");

    // A generator that goes away keeps its old texts.
    KufObj->Gen[1]->Present = true;
    // Present at the first fill, the auxiliary generator's frequency prints 1 MHz. The later
    // fills, made while it is absent, must not replace that with 2 MHz.
    KufObj->Gen[1]->SetFre(100000);
    stat->FillGenStatus(1);
    KufObj->Gen[1]->Present = false;
    KufObj->Gen[1]->SetFre(200000);
    stat->FillGenStatus(1);
    stat->FillGenStatus(7);
    EXPECT_EQ(stat->sgGen1->Cell(1, 0), "1 MHz");
}

// Device state as letters: G main generator, g auxiliary generator, C
// reflectometer present and calibrated, R reflectometer active, S / s scalar
// analyzer present / active, P / p spectrum analyzer present / active, T a
// time-domain display.
struct SetupCase {
    // The letters of the device state, decoded as the comment above describes.
    const char* state;
    // The page made active before Setup runs.
    int before;
    // The page Setup must leave active.
    int after;
    // The pages Setup must leave visible, in tab order.
    std::vector<int> tabs;
};

TEST_F(StatWindow, SetupShowsPresentDevicesAndPicksThePage) {
    const std::vector<int> all = {PgRefl, PgTdr, PgSca, PgSpe, PgGen};
    const std::vector<SetupCase> cases = {
        // Only the reflectometer active.
        {"GCRSP", PgSca, PgRefl, all},
        // A generator page that shows stays; nothing else is looked at.
        {"G", PgGen, PgGen, {PgRefl, PgTdr, PgSca, PgSpe, PgGen}},
        // The auxiliary page without a main generator falls back.
        {"gCRSP", PgGen1, PgRefl, {PgRefl, PgTdr, PgSca, PgSpe, PgGen1}},
        // Not calibrated: the spectrum page, else the scalar page.
        {"GSP", PgRefl, PgSpe, {PgSca, PgSpe, PgGen}},
        {"S", PgRefl, PgSca, {PgSca}},
        {"GCRSsPT", PgSpe, PgTdr, all},
        // One analyzer alone is active.
        {"GCSPp", PgRefl, PgSpe, all},
        {"GCSsP", PgRefl, PgSca, all},
        // The page of an absent analyzer.
        {"GCRSs", PgSpe, PgRefl, {PgRefl, PgTdr, PgSca, PgGen}},
        {"GCRPp", PgSca, PgRefl, {PgRefl, PgTdr, PgSpe, PgGen}},
        // Two devices active: the page stays.
        {"GCRSsP", PgSca, PgSca, all},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.state);
        const std::string f = c.state;
        // A state letter is set when it appears anywhere in the string, so the order of the
        // letters does not matter.
        auto has = [&f](char x) { return f.find(x) != std::string::npos; };
        TKuf& k = *KufObj;
        k.Gen[0]->Present = has('G');
        k.Gen[1]->Present = has('g');
        // C sets both presence and calibration of the reflectometer; no case has one without the
        // other.
        k.Refl->CalOK = has('C');
        k.Refl->Present = has('C');
        k.Refl->Active = has('R');
        k.Skalar->Present = has('S');
        k.Skalar->Active = has('s');
        k.Spe->Present = has('P');
        k.Spe->Active = has('p');
        DisplObj->Typ = has('T') ? DtLogTdr : DtLogMag;
        // Every tab is shown first, so only Setup decides which to hide.
        for (int p = 0; p < StatPageCount; ++p)
            stat->pcStatus->setTabVisible(p, true);
        stat->SetActivePage(c.before);
        stat->Setup();
        EXPECT_EQ(stat->ActivePage(), c.after);
        std::vector<int> shown;
        for (int p = 0; p < StatPageCount; ++p)
            if (stat->TabShown(p))
                shown.push_back(p);
        EXPECT_EQ(shown, c.tabs);
    }
}

// Shown without being activated, as a desktop may show it at start-up: the
// pages are chosen all the same.
TEST_F(StatWindow, ShownWithoutActivationShowsThePresentDevicesPages) {
    // A present but uncalibrated reflectometer beside both analyzers, only the spectrum analyzer
    // active.
    TKuf& k = *KufObj;
    k.Refl->Present = true;
    k.Refl->CalOK = false;
    k.Skalar->Present = true;
    k.Spe->Present = true;
    k.Spe->Active = true;
    for (int p = 0; p < StatPageCount; ++p)
        stat->pcStatus->setTabVisible(p, true);
    stat->SetActivePage(PgRefl);
    QShowEvent show;
    // A show event sent straight to the window, with no activation, must run the same page choice
    // as Setup.
    QApplication::sendEvent(stat, &show);
    // With no calibration both reflectometer pages are hidden, and the active spectrum analyzer's
    // page replaces the reflectometer page that was active.
    EXPECT_FALSE(stat->TabShown(PgRefl));
    EXPECT_FALSE(stat->TabShown(PgTdr));
    EXPECT_EQ(stat->ActivePage(), PgSpe);
}

TEST_F(StatWindow, SummaryPanelOnlyOnTheTdrPage) {
    stat->resize(300, 250);
    stat->SetActivePage(PgTdr);
    // SetLabelStatus shows the summary panel for the TDR page and hides it otherwise.
    stat->SetLabelStatus();
    EXPECT_TRUE(stat->Panel->isVisibleTo(stat));
    // The value column takes what the name column leaves.
    for (int p = 0; p < StatPageCount; ++p) {
        TStatGrid& g = *stat->Grid(p);
        EXPECT_EQ(g.ColWidth(0) + g.ColWidth(1), g.ClientWidth()) << p;
    }
    stat->SetActivePage(PgSpe);
    stat->SetLabelStatus();
    EXPECT_FALSE(stat->Panel->isVisibleTo(stat));
    // Choosing a tab does the same.
    stat->pcStatus->setCurrentIndex(PgTdr);
    EXPECT_EQ(stat->ActivePage(), PgTdr);
    EXPECT_TRUE(stat->Panel->isVisibleTo(stat));
}

// --- Layout file ---------------------------------------------------------------------------------

TEST_F(StatWindow, LayoutIsClampedWhenRead) {
    // The screen size is read at run time, so the clamped top and left follow whatever screen the
    // test runs on.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    struct Case {
        const char* what;
        const char* section;
        int top, left, width, height, reflWidth, gen1Width;
    };
    // Worked cases: Top -30 is raised to 0 and Width 120 to 204. ReflWidth 5000 becomes the grid's
    // own width (-1 here) and Gen1Width 0 becomes 1. Top and Left of 99999 stop 50 short of the
    // screen's height and width. Width 5000 stops at the main window's 800, and Height 140 is
    // raised to 230. Unstored widths stay 100, and the TDR grid's 120.
    const std::vector<Case> cases = {
        {"narrow and above the screen",
         "Visible=1\nTop=-30\nLeft=20\nWidth=120\nHeight=400\nReflWidth=5000\nGen1Width=0\n", 0, 20,
         204, 400, -1, 1},
        {"beyond the screen and the main window", "Top=99999\nLeft=99999\nWidth=5000\nHeight=140\n",
         screen.height() - 50, screen.width() - 50, 800, 230, 100, 100},
        {"as stored", "Top=10\nLeft=15\nWidth=300\nHeight=200\nReflWidth=80\n", 10, 15, 300, 200,
         80, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new ini file object per case, so the rebuilt status window reads this case's section.
        home_.WriteFile("Selvik0.ini", std::string("[StatusForm]\n") + c.section);
        form->AutoIniFile = std::make_unique<TIniFile>(UserDir + "Selvik0.ini");
        MakeStatus();
        EXPECT_EQ(stat->y(), c.top);
        EXPECT_EQ(stat->x(), c.left);
        EXPECT_EQ(stat->width(), c.width);
        EXPECT_EQ(stat->height(), c.height);
        // -1: the grid's own width.
        EXPECT_EQ(stat->sgRefl->ColWidth(0), c.reflWidth < 0 ? stat->sgRefl->width() : c.reflWidth);
        EXPECT_EQ(stat->sgGen1->ColWidth(0), c.gen1Width);
        EXPECT_EQ(stat->sgTdr->ColWidth(0), 120);
    }
    // The last case stores no Visible key, and the window it builds stays hidden.
    EXPECT_FALSE(stat->isVisible());
}

TEST_F(StatWindow, LayoutRoundTripsThroughTheFileInItsPlace) {
    // The layout is written to the same file the window reads back below.
    form->AutoIniFile = std::make_unique<TIniFile>(UserDir + "Selvik0.ini");
    stat->move(30, 40);
    stat->resize(333, 222);
    stat->sgRefl->SetColWidth(0, 90);
    stat->sgTdr->SetColWidth(0, 110);
    stat->sgSca->SetColWidth(0, 70);
    stat->sgSpe->SetColWidth(0, 60);
    stat->sgGen->SetColWidth(0, 50);
    stat->sgGen1->SetColWidth(0, 40);
    // Shown, so the written section carries Visible=1.
    stat->show();
    // Registered after the status window, written before it.
    form->LayoutWriters.push_back(
        {"TrackFrm", [](TIniFile& ini) { ini.WriteInteger("TrackFrm", "Top", 1); }});
    form->LayoutWriters.push_back(
        {"PwmForm", [](TIniFile& ini) { ini.WriteInteger("PwmForm", "Top", 2); }});
    // WriteLayout runs every writer in the main window's list, the status window's among them.
    ASSERT_TRUE(form->WriteLayout());
    const std::string text = ReadWholeFile(UserDir + "Selvik0.ini");
    // PwmForm before and TrackFrm after the status section, though both writers were appended
    // after the status window's.
    const std::size_t at = text.find("[StatusForm]");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(text.find("[PwmForm]"), at);
    EXPECT_GT(text.find("[TrackFrm]"), at);
    // The section has CRLF line ends: Visible, then position and size, then six column widths in
    // the order Refl, Tdr, Spe, Sca, Gen, Gen1. The compared text stops at the blank line that
    // ends the section.
    EXPECT_EQ(text.substr(at, text.find("\r\n\r\n", at) - at),
              "[StatusForm]\r\nVisible=1\r\nTop=40\r\nLeft=30\r\nWidth=333\r\nHeight=222\r\n"
              "ReflWidth=90\r\nTdrWidth=110\r\nSpeWidth=60\r\nScaWidth=70\r\nGenWidth=50\r\n"
              "Gen1Width=40");

    // A new window built on the written file takes back its visibility, position, size and widths.
    form->AutoIniFile = std::make_unique<TIniFile>(UserDir + "Selvik0.ini");
    MakeStatus();
    EXPECT_TRUE(stat->isVisible());
    EXPECT_EQ(stat->pos(), QPoint(30, 40));
    EXPECT_EQ(stat->size(), QSize(333, 222));
    EXPECT_EQ(stat->sgSpe->ColWidth(0), 60);
    EXPECT_EQ(stat->sgGen1->ColWidth(0), 40);
}

// With AbortPgm set, the new window reads nothing of the ini file. It stays hidden at its own
// width of 420 despite Visible=1 and Width=300, and registers no layout writer.
TEST_F(StatWindow, AbandonedStartUpReadsNothing) {
    home_.WriteFile("Selvik0.ini", "[StatusForm]\nVisible=1\nWidth=300\n");
    form->AutoIniFile = std::make_unique<TIniFile>(UserDir + "Selvik0.ini");
    form->AbortPgm = true;
    form->LayoutWriters.clear();
    MakeStatus();
    EXPECT_FALSE(stat->isVisible());
    EXPECT_EQ(stat->width(), 420);
    EXPECT_TRUE(form->LayoutWriters.empty());
}

// --- Clicks --------------------------------------------------------------------------------------

TEST_F(StatWindow, RowClicksRunTheirCommands) {
    Record({"RfActiveClick", "RfShowClick",  "RfAverClick",     "PlaneExt1Click", "Zref1Click",
            "RfColorClick",  "miGenFrClick", "SpActiveClick",   "miSpShowClick",  "SpOfsClick",
            "SpAverClick",   "miRbwClick",   "miSpeAttenClick", "miPreampClick",  "SpColorClick",
            "SkActiveClick", "SkShowClick",  "SkOfsClick",      "SkAverClick",    "SkColorClick",
            "F11Click",      "F22Click",     "miEnvelClick",    "CblMng1Click",   "CableCorClick",
            "PhaseCorClick", "CorLen1Click", "TDR1Click"});
    // Both analyzers active and the spectrum analyzer on manual gain, so their rows act.
    TKuf& k = *KufObj;
    k.Spe->Active = true;
    k.Skalar->Active = true;
    k.Spe->GainCtrl = 0;
    stat->resize(400, 300);
    stat->FillStatusAll();
    struct Case {
        int page, row;
        std::vector<std::string> names;
        int tag; // of the last command's sender; -1 none
    };
    // Generator rows send their tag: the main page sends the row number and the auxiliary page 10
    // plus the row, so auxiliary row 2 sends 12. Other rows send no sender (-1).
    const std::vector<Case> cases = {
        {PgRefl, 0, {"RfActiveClick"}, -1},
        {PgRefl, 1, {"RfShowClick"}, -1},
        {PgRefl, 2, {"RfAverClick"}, -1},
        {PgRefl, 3, {"PlaneExt1Click"}, -1},
        {PgRefl, 4, {"Zref1Click"}, -1},
        {PgRefl, 6, {"RfColorClick"}, -1},
        {PgGen, 0, {"miGenFrClick"}, 0},
        {PgGen, 3, {"miGenFrClick"}, 3},
        {PgGen1, 2, {"miGenFrClick"}, 12},
        {PgGen1, 5, {"miGenFrClick"}, 15},
        {PgSpe, 0, {"SpActiveClick"}, -1},
        {PgSpe, 1, {"miSpShowClick"}, -1},
        {PgSpe, 2, {"SpOfsClick"}, -1},
        {PgSpe, 3, {"SpAverClick"}, -1},
        {PgSpe, 4, {"miRbwClick"}, -1},
        {PgSpe, 7, {"miSpeAttenClick"}, -1},
        {PgSpe, 8, {"miPreampClick"}, -1},
        {PgSpe, 12, {"SpColorClick"}, -1},
        {PgSca, 0, {"SkActiveClick"}, -1},
        {PgSca, 1, {"SkShowClick"}, -1},
        {PgSca, 2, {"SkOfsClick"}, -1},
        {PgSca, 3, {"SkAverClick"}, -1},
        {PgSca, 5, {"SkColorClick"}, -1},
        // Outside a time-domain display the TDR rows do nothing.
        {PgTdr, 1, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + "/" + std::to_string(c.row));
        ran.clear();
        ClickRow(c.page, c.row);
        EXPECT_EQ(Names(), c.names);
        if (!ran.empty()) {
            EXPECT_EQ(ran.back().second, c.tag);
        }
    }
    // With a time-domain display each TDR row runs TDR1Click before its own command.
    DisplObj->Typ = DtTrueTdr;
    const std::vector<std::pair<int, std::string>> tdr = {
        {1, "F11Click"},      {2, "F22Click"},       {8, "miEnvelClick"},
        {10, "CblMng1Click"}, {11, "CableCorClick"}, {13, "CorLen1Click"},
    };
    for (const auto& [row, name] : tdr) {
        ran.clear();
        ClickRow(PgTdr, row);
        EXPECT_EQ(Names(), (std::vector<std::string>{"TDR1Click", name})) << row;
    }
    // The delay correction only while the loss correction is on.
    ran.clear();
    // With the loss correction off, the delay row runs nothing, not even TDR1Click.
    ClickRow(PgTdr, 12);
    EXPECT_TRUE(ran.empty());
    // Once Cor is on, the same click runs both commands.
    CableObj->Data.Cor = true;
    ClickRow(PgTdr, 12);
    EXPECT_EQ(Names(), (std::vector<std::string>{"TDR1Click", "PhaseCorClick"}));
}

// With the program's own TDR commands and cable manager behind the rows, a
// click on a TDR or cable row runs its command and the row then shows what
// the command set. The graph's redraw and the recomputation are recorded:
// they belong to the display.
TEST_F(StatWindow, TdrAndCableRowClicksChangeWhatTheRowShows) {
    using Row = std::pair<std::string, std::string>;
    struct Case {
        const char* what;
        int row;
        std::function<void()> before;
        std::function<void(PromptScript&)> answer;
        Row want; // value up to its first "  (" (the band rows' bin edge)
        // Redraws and recomputations expected from the display hooks, in order; empty for rows
        // that call neither.
        std::vector<std::string> steps = {};
    };
    // Band answers are typed as text: "200" is read as 200 MHz and "1.5G" as 1.5 GHz.
    const std::vector<Case> cases = {
        {"band start",
         1,
         nullptr,
         [](PromptScript& s) { s.Text("200"); },
         {"Fstart", "200 MHz"},
         {"redraw3"}},
        {"band stop",
         2,
         nullptr,
         [](PromptScript& s) { s.Text("1.5G"); },
         {"Fstop", "1.5 GHz"},
         {"redraw3"}},
        {"envelope on", 8, nullptr, nullptr, {"Envelope", "YES"}, {"recompute"}},
        {"envelope off", 8, [] { T().DataManip = 1; }, nullptr, {"Envelope", "NO"}, {"recompute"}},
        // The cable manager opens on the current cable; OK takes the edits.
        {"cable manager", 10, nullptr, nullptr, {"Cable...", "Acme 5mm RG58 V=0.66"}},
        {"loss correction on", 11, nullptr, nullptr, {"Loss Correction", "ON"}},
        {"delay correction off",
         12,
         [] {
             C().Cor = true;
             C().CorPhase = true;
         },
         nullptr,
         {"Delay Correction", "OFF"}},
        {"delay correction on",
         12,
         [] {
             C().Cor = true;
             C().CorPhase = false;
         },
         nullptr,
         {"Delay Correction", "ON"}},
        {"length to correct",
         13,
         nullptr,
         [](PromptScript& s) { s.Text("25"); },
         {"Length to Correct", "25 m"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from fresh globals, then installs the real status hooks, TDR commands
        // and cable manager dialog.
        TearDown();
        SetUp();
        for (auto& g : K().Gen)
            g->SetLimits(100000, 300000000, 2048); // 1 MHz to 3 GHz
        InstallStatusHooks();
        InstallTdrCommands(*form);
        ASSERT_NE(CreateDlgCbl(*form), nullptr);
        bool swept = false;
        // RunStop records a sweep; no row click may start one.
        MainHooks.RunStop = [&swept] { swept = true; };
        std::vector<std::string> steps;
        // The display's redraw and TDR recomputation are recorded instead of run.
        TdrCmdHooks.RedrawAll = [&steps](int m) { steps.push_back("redraw" + std::to_string(m)); };
        TdrCmdHooks.RecomputeTdr = [&steps] { steps.push_back("recompute"); };
        DisplObj->Typ = DtTrueTdr;
        // The TDR data marked valid for the commands that act on it.
        T().ValidS = true;
        if (c.before)
            c.before();
        stat->resize(400, 300);
        stat->FillStatusAll();
        const Row old{stat->sgTdr->Cell(0, c.row), stat->sgTdr->Cell(1, c.row)};
        // The row must read differently before the click, so that a pass shows the click changed
        // it.
        ASSERT_NE(old.second.substr(0, old.second.find("  (")), c.want.second);

        PromptScript script;
        if (c.answer)
            c.answer(script);
        bool managerShown = false;
        // The cable manager is filled and confirmed with OK as it opens; any other modal window is
        // left alone.
        ModalDriver drive([&managerShown](QWidget* w) {
            if (w != DlgCbl)
                return;
            managerShown = true;
            DlgCbl->edManuf->setText("Acme");
            DlgCbl->edSize->setText("5mm");
            DlgCbl->edModel->setText("RG58");
            DlgCbl->edVeloc->setText("0.66");
            DlgCbl->BOk->click();
        });
        ClickRow(PgTdr, c.row);
        const std::string value = stat->sgTdr->Cell(1, c.row);
        EXPECT_EQ(stat->sgTdr->Cell(0, c.row), c.want.first);
        // Compared up to the first "  (", so the band rows' bracketed bin edge does not count.
        EXPECT_EQ(value.substr(0, value.find("  (")), c.want.second) << value;
        EXPECT_EQ(managerShown, c.row == 10);
        // Every queued text answer was taken by a prompt.
        EXPECT_TRUE(script.AllAnswered());
        EXPECT_FALSE(swept);
        EXPECT_EQ(steps, c.steps);
    }
    delete DlgCbl;
    TdrCmdHooks = TTdrCmdHooks{};
}

TEST_F(StatWindow, GeneratorRowsShowWhatTheCommandSet) {
    // The command stands in for the instrument confirming a new level.
    form->SetCommand("miGenFrClick", [](QAction* a) {
        // Tag / 10 picks the generator and tag % 10 == 2 the power-up row. Auxiliary row 2 sends
        // 12: generator 1, +1.5 dBm. Main row 3 sends 3: generator 0, -1.5 dBm.
        const int tag = a->data().toInt();
        KufObj->Gen[static_cast<std::size_t>(tag / 10)]->SetPower(tag % 10 == 2 ? 1.5L : -1.5L);
    });
    stat->resize(400, 300);
    stat->FillStatusAll();
    ClickRow(PgGen1, 2);
    // The Power row is refreshed after the command and shows the level it set.
    EXPECT_EQ(stat->sgGen1->Cell(1, 1), "1.5 dBm");
    ClickRow(PgGen, 3);
    EXPECT_EQ(stat->sgGen->Cell(1, 1), "-1.5 dBm");
}

TEST_F(StatWindow, RowsOfInactiveDevicesAndRefusedSettings) {
    Record({"RfActiveClick", "RfAverClick", "SpActiveClick", "SkActiveClick", "SkAverClick",
            "miRbwClick", "miSpeAttenClick", "miPreampClick", "SpAverClick", "miGenFrClick"});
    TKuf& k = *KufObj;
    // Reflectometer and scalar analyzer inactive; the spectrum analyzer is not made active here.
    k.Refl->Active = false;
    k.Skalar->Active = false;
    stat->resize(400, 300);
    stat->FillStatusAll();
    // Averaging rows of devices not active run nothing, while the Active row still runs its
    // command.
    ClickRow(PgRefl, 2);
    ClickRow(PgSca, 3);
    ClickRow(PgSpe, 3);
    EXPECT_TRUE(ran.empty());
    ClickRow(PgSca, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"SkActiveClick"}));

    // RBW under tracking and the attenuator and preamplifier outside manual
    // gain only beep.
    k.Spe->Active = true;
    k.Spe->GainCtrl = 1;
    k.Trk.SetType(1);
    ran.clear();
    PromptScript script;
    // Of these two clicks, only the RBW click beeps, so the count is one beep.
    ClickRow(PgSpe, 4);
    // Rows 7 and 8 show no hand outside manual gain: nothing at all.
    ClickRow(PgSpe, 7);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(script.Of(PromptScript::Kind::Beep).size(), 1u);

    // A suspended generator keeps only its suspend row; a fixed level keeps
    // the power rows from acting.
    k.Gen[0]->SetSuspend(1);
    // While suspended, the Freq and Status rows run nothing and row 5, the suspend row, runs its
    // command.
    ClickRow(PgGen, 0);
    ClickRow(PgGen, 4);
    EXPECT_TRUE(ran.empty());
    ClickRow(PgGen, 5);
    EXPECT_EQ(ran.size(), 1u);
    k.Gen[0]->SetSuspend(0);
    // A level fixed by SetPowerLimits(false, 0, 0) keeps the Power row and the step row from
    // running anything.
    k.Gen[0]->SetPowerLimits(false, 0, 0);
    ran.clear();
    ClickRow(PgGen, 1);
    ClickRow(PgGen, 2);
    EXPECT_TRUE(ran.empty());
    // The value column never acts.
    ClickRow(PgGen, 0, stat->sgGen->ColWidth(0) + 20);
    EXPECT_TRUE(ran.empty());
}

TEST_F(StatWindow, SuspendedAnalyzerOnlyResumes) {
    Record({"SpActiveClick", "miSpShowClick"});
    TSpe& s = *KufObj->Spe;
    s.Active = true;
    s.State = 1;
    // SpeSuspend and MauxModules.Spe are the globals the resume works on. The module pointer is
    // cleared at the end, so no later test reaches this fixture's object.
    SpeSuspend = 1;
    MauxModules.Spe = &s;
    stat->resize(400, 300);
    stat->FillStatusAll();
    ClickRow(PgSpe, 0);
    ClickRow(PgSpe, 1);
    EXPECT_TRUE(ran.empty());
    PromptScript script;
    // A No is queued for the prompt the resume may raise.
    script.Button(mrNo);
    ClickRow(PgSpe, 11);
    // The resume request went out (no instrument here answers it).
    EXPECT_EQ(SpeSuspend, 0);
    ASSERT_FALSE(script.Of(PromptScript::Kind::Message).empty());
    // The message sent for the resume contains "Suspend=NO".
    EXPECT_NE(script.Of(PromptScript::Kind::Message)[0].text.find("Suspend=NO"), std::string::npos);
    EXPECT_TRUE(ran.empty());
    MauxModules.Spe = nullptr;
}

TEST_F(StatWindow, PopupsCopyTheSubMenusAfterTheirRefresh) {
    Record(
        {"miRfCaliClick", "RecalONOFF1Click", "miDevSpeClick", "miTrackingClick", "miTrkOffClick"});
    TKuf& k = *KufObj;
    k.Spe->Active = true;
    k.Spe->GainCtrl = 1;
    stat->resize(400, 300);
    stat->FillStatusAll();
    // The refresh may change the sub-menu; the copy must show its result.
    form->SetCommand("miRfCaliClick", [this](QAction* a) {
        ran.emplace_back("miRfCaliClick", a ? a->data().toInt() : -1);
        // These two changes are what the copies at indexes 3 and 4 are checked against below.
        form->Item("RecalONOFF1")->setText("Recalib  (&ON)");
        form->Item("RstRflCal")->setVisible(false);
    });
    ClickRow(PgRefl, 5);
    EXPECT_EQ(Names(), (std::vector<std::string>{"miRfCaliClick"}));
    QMenu& pop = *stat->PopupMenuStatus;
    EXPECT_TRUE(pop.isVisible());
    const QList<QAction*> copies = pop.actions();
    const QList<QAction*> originals = form->SubMenu("miRfCali")->actions();
    ASSERT_EQ(copies.size(), originals.size());
    // Each copy keeps its original's text, status tip, visibility and data, in the same order.
    for (int i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(copies[i]->text(), originals[i]->text());
        EXPECT_EQ(copies[i]->statusTip(), originals[i]->statusTip());
        EXPECT_EQ(copies[i]->isVisible(), originals[i]->isVisible());
        EXPECT_EQ(copies[i]->data(), originals[i]->data());
    }
    EXPECT_EQ(copies[3]->text().toStdString(), "Recalib  (&ON)");
    EXPECT_FALSE(copies[4]->isVisible());
    // The popup opens below the clicked cell.
    const QRect cell = stat->sgRefl->CellRect(0, 5);
    EXPECT_EQ(pop.pos(), stat->sgRefl->mapToGlobal(QPoint(cell.left(), cell.bottom() + 1)));
    ran.clear();
    // Triggering a copy runs the original's command.
    copies[3]->trigger();
    EXPECT_EQ(Names(), (std::vector<std::string>{"RecalONOFF1Click"}));
    pop.hide();

    // Two levels: the tracking copy carries the IM3 products.
    ran.clear();
    // The tracking row's copy keeps nested sub-menus.
    ClickRow(PgSpe, 10);
    EXPECT_EQ(Names(), (std::vector<std::string>{"miTrackingClick"}));
    QAction* im3 = nullptr;
    for (QAction* a : pop.actions())
        if (a->text() == "IM3")
            im3 = a;
    ASSERT_TRUE(im3 && im3->menu());
    ASSERT_EQ(im3->menu()->actions().size(), 2);
    ran.clear();
    // The second IM3 item runs miTrkOffClick with its tag of 7.
    im3->menu()->actions()[1]->trigger();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0], (std::pair<std::string, int>{"miTrkOffClick", 7}));
    pop.hide();

    // TDR rows refresh the TDR menu first, then copy their sub-menu.
    DisplObj->Typ = DtTrueTdr;
    Record({"TDR1Click"});
    ran.clear();
    // Row 4 on a time-domain display opens the X-axis choices.
    ClickRow(PgTdr, 4);
    EXPECT_EQ(Names(), (std::vector<std::string>{"TDR1Click"}));
    ASSERT_TRUE(pop.isVisible());
    std::vector<std::string> captions;
    for (QAction* a : pop.actions())
        captions.push_back(a->text().toStdString());
    EXPECT_EQ(captions, (std::vector<std::string>{"&Time", "&Air Distance", "&Line Distance"}));
    pop.hide();
    DisplObj->Typ = DtLogMag;

    // The reference level has nothing to offer: its refresh runs, no popup.
    ran.clear();
    ClickRow(PgSpe, 5);
    EXPECT_EQ(Names(), (std::vector<std::string>{"miDevSpeClick"}));
    EXPECT_FALSE(pop.isVisible());
}

// --- Column border
// ----------------------------------------------------------------------------------

TEST_F(StatWindow, BorderDragAndAutosize) {
    Record({"SpActiveClick", "RfActiveClick"});
    stat->resize(400, 300);
    stat->FillStatusAll();
    stat->SetActivePage(PgSpe);
    TStatGrid& g = *stat->sgSpe;
    const int y = g.CellRect(0, 0).center().y();
    const int border = g.ColWidth(0);
    // A drag from the border sets column 0 to where the button comes up.
    QTest::mousePress(&g, Qt::LeftButton, Qt::NoModifier, QPoint(border + 1, y));
    // CursorHSplit marks a drag in progress from the press until the release.
    EXPECT_TRUE(stat->CursorHSplit);
    QTest::mouseRelease(&g, Qt::LeftButton, Qt::NoModifier, QPoint(60, y));
    EXPECT_FALSE(stat->CursorHSplit);
    EXPECT_EQ(g.ColWidth(0), 60);
    // The value column takes what the dragged name column leaves.
    EXPECT_EQ(g.ColWidth(1), g.ClientWidth() - 60);
    // A press outside the zone starts nothing.
    QTest::mousePress(&g, Qt::LeftButton, Qt::NoModifier, QPoint(30, y));
    EXPECT_FALSE(stat->CursorHSplit);
    QTest::mouseRelease(&g, Qt::LeftButton, Qt::NoModifier, QPoint(30, y));

    // Double click: the widest name plus 10, and its release acts on no row.
    const QFontMetrics fm(g.font());
    int widest = 0;
    for (const char* n : {"Active", "Show", "Offset", "Avrg", "RBW", "Ref Level", "Gain Ctrl",
                          "Atten", "Preamp", "Calib", "Tracking", "Suspended", "Color..."})
        widest = std::max(widest, fm.horizontalAdvance(n));
    // 59 lies in the border zone around the new border at 60, so moving there shows the split
    // cursor.
    const QPoint at(59, y);
    QMouseEvent move(QEvent::MouseMove, at, g.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&g, &move);
    EXPECT_EQ(g.cursor().shape(), Qt::SplitHCursor);
    ran.clear();
    // What the platform delivers: press, release, press with the double
    // click, release.
    QTest::mousePress(&g, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(&g, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(&g, Qt::LeftButton, Qt::NoModifier, at);
    // WasDoubleClick is set by the double click. The following release clears it and autosizes the
    // column instead of clicking a row.
    EXPECT_TRUE(stat->WasDoubleClick);
    QTest::mouseRelease(&g, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(g.ColWidth(0), widest + 10);
    EXPECT_EQ(g.ColWidth(0) + g.ColWidth(1), g.ClientWidth());
    EXPECT_FALSE(stat->WasDoubleClick);
    EXPECT_FALSE(stat->CursorHSplit);
    EXPECT_TRUE(ran.empty());

    // A press on the border of the TDR grid outside a TDR display leaves no
    // flag behind for the next click on another page.
    stat->SetActivePage(PgTdr);
    TStatGrid& t = *stat->sgTdr;
    const int tb = t.ColWidth(0);
    // On the TDR grid outside a time-domain display, a press on the border still starts a drag.
    // Its release at the same spot clears the flag and keeps the width.
    QTest::mousePress(&t, Qt::LeftButton, Qt::NoModifier, QPoint(tb, y));
    EXPECT_TRUE(stat->CursorHSplit);
    QTest::mouseRelease(&t, Qt::LeftButton, Qt::NoModifier, QPoint(tb, y));
    EXPECT_FALSE(stat->CursorHSplit);
    EXPECT_EQ(t.ColWidth(0), tb);
    const int reflWidth = stat->sgRefl->ColWidth(0);
    ClickRow(PgRefl, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"RfActiveClick"}));
    // The later row click acts normally and leaves the reflectometer grid's width alone.
    EXPECT_EQ(stat->sgRefl->ColWidth(0), reflWidth);
}

// --- Drawing and hooks
// ----------------------------------------------------------------------------------

TEST_F(StatWindow, WarningRowsDrawRedAndAuxGeneratorBlue) {
    // State 1 marks the spectrum analyzer suspended, whose row must draw red.
    KufObj->Spe->State = 1;
    stat->resize(400, 300);
    stat->FillStatusAll();
    // Grabs the grid and saves the picture under SELVIK_PICTURE_DIR. Reports which of red, blue
    // and near-black appear in the name cell of row, as the letters R, B and K.
    auto colours = [](TStatGrid& g, int row) {
        QImage img = g.grab().toImage();
        QDir().mkpath(SELVIK_PICTURE_DIR);
        img.save(QString(SELVIK_PICTURE_DIR) + "/status_" + g.objectName() + ".png");
        const QRect r = g.CellRect(0, row).intersected(img.rect());
        bool red = false, blue = false, black = false;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                red = red || (c.red() > 150 && c.green() < 90 && c.blue() < 90);
                blue = blue || (c.blue() > 150 && c.red() < 90 && c.green() < 90);
                black = black || (c.red() < 60 && c.green() < 60 && c.blue() < 60);
            }
        return std::string(red ? "R" : "") + (blue ? "B" : "") + (black ? "K" : "");
    };
    stat->SetActivePage(PgSpe);
    // The suspended row is red and the tracking row plain black.
    EXPECT_EQ(colours(*stat->sgSpe, 11), "R");
    EXPECT_EQ(colours(*stat->sgSpe, 10), "K");
    stat->SetActivePage(PgGen1);
    // The auxiliary generator's names draw blue.
    EXPECT_EQ(colours(*stat->sgGen1, 0), "B");
    // No fill follows the suspend, so the red comes from the grid's painting of the current state.
    KufObj->Gen[1]->SetSuspend(1);
    EXPECT_EQ(colours(*stat->sgGen1, 5), "R");
}

// A loaded setup switches to a TDR display without any TDR command, so only
// showing the window can bring the TDR page's rows; the first display
// preparation before it ran with a frequency display and left them empty.
TEST_F(StatWindow, PagesShownFromTheViewMenuShowTheirRows) {
    struct ShownCase {
        const char* what;
        uint8_t typ;
        int x;
        std::vector<std::pair<int, std::pair<const char*, const char*>>> rows;
    };
    const std::vector<ShownCase> cases = {
        {"time, logmag",
         DtLogTdr,
         XkTime,
         {{0, {"Range", "45.6 ns"}},
          {4, {"X-axis", "Time"}},
          {5, {"Y-axis", "LogMag"}},
          {6, {"Method", "FFT"}},
          {9, {"Stimulus", "Step"}}}},
        {"air, vswr",
         DtVswrTdr,
         XkAir,
         {{0, {"Range", "7 m Air"}},
          {4, {"X-axis", "Air Dist"}},
          {5, {"Y-axis", "Vswr"}},
          {6, {"Method", "FFT"}},
          {9, {"Stimulus", "Step"}}}},
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window with the real status hooks for each case.
        MakeStatus();
        InstallStatusHooks();
        DisplObj->Typ = DtLogMag;
        K().Spe->Active = false;
        K().Skalar->Active = false;
        T().RangeNs = 45.6L;
        T().RangeAir = 7;
        T().MethodFT = 1;
        T().Bstep = true;
        // The first preparation runs with a frequency display: the window counts as filled, yet
        // the TDR rows stay empty.
        DisplayHooks.StatusFirstFill();
        ASSERT_TRUE(stat->Filled);
        ASSERT_EQ(stat->sgTdr->Cell(0, 6), "");

        DisplObj->Typ = c.typ;
        DisplObj->Types[c.typ].TypX = c.x;
        // The View item shows the window, and activating it picks the TDR page and fills its rows
        // from the TDR object as now set.
        form->Item("ViewStat")->trigger();
        ASSERT_TRUE(stat->isVisible());
        stat->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(stat));
        EXPECT_EQ(stat->ActivePage(), PgTdr);
        for (const auto& [row, text] : c.rows) {
            EXPECT_EQ(stat->sgTdr->Cell(0, row), text.first) << row;
            EXPECT_EQ(stat->sgTdr->Cell(1, row), text.second) << row;
        }
        EXPECT_EQ(stat->sgTdr->Cell(0, 1), "Fstart");
        EXPECT_EQ(stat->sgTdr->Cell(0, 13), "Length to Correct");
        EXPECT_FALSE(stat->lbStatus->text().isEmpty());

        // A tab chosen by the user shows its rows too.
        T().MethodFT = 0;
        K().Skalar->Avrg = 17;
        stat->pcStatus->setCurrentIndex(PgSca);
        EXPECT_EQ(stat->sgSca->Cell(1, 3), "17");
        stat->pcStatus->setCurrentIndex(PgTdr);
        EXPECT_EQ(stat->sgTdr->Cell(1, 6), "CZT");
        // The same item hides the window again, ready for the next case.
        form->Item("ViewStat")->trigger();
        EXPECT_FALSE(stat->isVisible());
    }
}

TEST_F(StatWindow, OtherUnitsRefreshRowsThroughTheirHooks) {
    InstallStatusHooks();
    TKuf& k = *KufObj;
    // The first preparation fills everything once; a refill request repeats it.
    k.Refl->Avrg = 3;
    // StatusFirstFill fills only while Filled is false. The second call leaves 3; StatusRefill
    // clears the flag, so the next call writes 5.
    DisplayHooks.StatusFirstFill();
    EXPECT_EQ(stat->sgRefl->Cell(1, 2), "3");
    EXPECT_TRUE(stat->Filled);
    k.Refl->Avrg = 5;
    DisplayHooks.StatusFirstFill();
    EXPECT_EQ(stat->sgRefl->Cell(1, 2), "3");
    TdrModeHooks.StatusRefill();
    DisplayHooks.StatusFirstFill();
    EXPECT_EQ(stat->sgRefl->Cell(1, 2), "5");

    k.Refl->Avrg = 9;
    // Device 0's averaging change rewrites the reflectometer's row. Device 2's activation moves to
    // the spectrum analyzer's page.
    MainHooks.DeviceViews(0, DevAverChanged);
    EXPECT_EQ(stat->sgRefl->Cell(1, 2), "9");
    k.Spe->Active = true;
    MainHooks.DeviceViews(2, DevActivated);
    EXPECT_EQ(stat->ActivePage(), PgSpe);
    k.Refl->Cal->Zsys = 60;
    // The calibration's own refresh rewrites row 4 with the new reference impedance.
    k.Refl->Cal->RefreshStatusRow(4);
    EXPECT_EQ(stat->sgRefl->Cell(1, 4), "60 ohm");
    k.Gen[1]->SetPowerOn(1);
    MauxHooks.GenViews(1);
    EXPECT_EQ(stat->sgGen1->Cell(1, 4), "Power ON");
    k.Spe->Rbw = 1;
    MauxHooks.SpeRows();
    EXPECT_EQ(stat->sgSpe->Cell(1, 4), "10 kHz");
    TdrObj->Bstep = true;
    // TdrRowStimulus is the TDR page's row 9.
    TdrHooks.StatusRow(TdrRowStimulus);
    EXPECT_EQ(stat->sgTdr->Cell(1, 9), "Step");
    // This hook both switches to the TDR page and shows its summary panel.
    TdrModeHooks.StatusTdrPage();
    EXPECT_EQ(stat->ActivePage(), PgTdr);
    EXPECT_TRUE(stat->Panel->isVisibleTo(stat));

    // The sweep interlock reaches the grids through the main window.
    form->EnableDisableMainMenu(false);
    for (int p = 0; p < StatPageCount; ++p)
        EXPECT_FALSE(stat->Grid(p)->isEnabled());
    form->EnableDisableMainMenu(true);
    EXPECT_TRUE(stat->sgRefl->isEnabled());

    // The View menu item shows and hides the window, and is checked by it.
    form->Command("ViewStatClick");
    EXPECT_TRUE(stat->isVisible());
    EXPECT_TRUE(MainHooks.StatusWindowVisible());
    form->Command("ViewStatClick");
    EXPECT_FALSE(stat->isVisible());
    EXPECT_FALSE(MainHooks.StatusWindowVisible());

    // Without the window the hooks do nothing.
    delete StatForm;
    StatForm = nullptr;
    // These calls end the test: it passes by reaching its end without touching the deleted window.
    MainHooks.DeviceViews(0, DevCalChanged);
    TdrHooks.StatusRow(-1);
    DisplayHooks.StatusFirstFill();
}

} // namespace
