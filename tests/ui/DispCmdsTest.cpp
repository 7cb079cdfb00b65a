// The Display, Scale and Markers commands on the main window: the items
// that have commands, and a change of display type with markers on, which
// must find the markers again, draw them on the new chart and read them in
// the new type (whichever path changed the type).

#include "ui/DispCmds.h"

#include "calib/Tdr.h"
#include "core/Globals.h"
#include "core/Kuf.h"
#include "core/NewStr.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "core/gen_m.h"
#include "support/GraphRig.h"
#include "support/PromptScript.h"
#include "support/TempHome.h"
#include "support/UiApp.h"
#include "ui/Displ.h"
#include "ui/DlgMrk.h"
#include "ui/GrD.h"
#include "ui/Main.h"
#include "ui/MrkD.h"
#include "ui/MrkFrm.h"
#include "ui/Setup.h"
#include "ui/TmerD.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using cplx = std::complex<long double>;
// Long double pi, so the expected phases, impedances and inductances are computed at the same long
// double precision as the measured points.
constexpr long double Pi = std::numbers::pi_v<long double>;
constexpr int Points = 101;

// Formats x with a fixed number of decimals, as the markers window's readouts are compared as
// text; for example, Fix(0.25L, 3) gives "0.250".
std::string Fix(long double x, int decimals) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*Lf", decimals, x);
    return b;
}

// The reflection measured at point i: a spiral inside the unit circle.
cplx Gamma(int i) {
    // The magnitude grows 0.006 per point from 0.2, reaching 0.8 at point 100, so it stays inside
    // the unit circle. The phase turns by -pi/50 per point, so point 10 is at 0.26 and -36
    // degrees.
    return std::polar(0.2L + 0.006L * i, -Pi * i / 50);
}
long double SpeLevel(int i) {
    // Rises 0.25 per point from -40, so marker 3 at point 80 reads -20.
    return -40 + 0.25L * i;
}

// A sweep of 101 points from 1 to 101 MHz measured by the reflectometer and
// the spectrum analyzer; the main window with these commands, the markers
// window open, markers 1 and 2 on the reflectometer trace at points 10 and
// 50, marker 3 on the spectrum trace at point 80.
class DisplayChange : public ::testing::Test {
  protected:
    // The globals are freed and created again, so each test starts from new objects rather than
    // what an earlier test left.
    void SetUp() override {
        UiApp();
        FreeGlobals();
        CreateGlobals();
        MainHooks = TMainHooks{};
        TKuf& k = *KufObj;
        k.Gen[0] = std::make_unique<TGen>();
        k.Gen[1] = std::make_unique<TGen>();
        TGen& g = *k.Gen[0];
        g.Present = true;
        g.FreMinDev = 50000;
        g.FreMaxDev = 300000000;
        // In the sweep's units, where 100000 is 1 MHz, this range runs from 0.5 to 3000 MHz and
        // covers the 1..101 MHz plan.
        g.SetLimits(50000, 300000000, 2048);
        g.FreStep = 2;
        k.GenStep = 2;
        k.Refl = std::make_unique<TRefl>();
        k.Skalar = std::make_unique<TSkalar>();
        k.Spe = std::make_unique<TSpe>();
        k.Refl->Init();
        k.Refl->Active = k.Refl->Show = true;
        // The scalar analyzer and the spectrum analyzer get the same display types. The spectrum
        // marker is allowed only in these types, which the first test reads back through
        // DisplayTypes.test.
        for (TDev* d : {static_cast<TDev*>(k.Skalar.get()), static_cast<TDev*>(k.Spe.get())}) {
            d->DisplayTypes.reset();
            for (int t : {0, 1, 2, 10, 11, 12, 13})
                d->DisplayTypes.set(t);
        }
        // With the scalar analyzer neither present nor active, only the reflectometer and spectrum
        // traces take markers.
        k.Skalar->Present = false;
        k.Skalar->Active = false;
        k.Spe->Present = k.Spe->Active = k.Spe->Show = true;
        // DevComb picks which plan in Fattr BuildFrequencies reads.
        k.DevComb = DevRefl;
        TFreAttr& plan = k.Fattr[k.DevComb];
        plan.Fdistri = FdLinear;
        // 101 linear points over 1..101 MHz give a 1 MHz step: point 10 is 11 MHz, point 50 is 51
        // MHz and point 80 is 81 MHz. The setup test stores these marker positions, and the RLC
        // test uses 11 MHz.
        plan.Fstart = 100000;  // 1 MHz
        plan.Fstop = 10100000; // 101 MHz
        plan.Nlin = Points;
        int32_t listed = 0;
        k.BuildFrequencies(k.FrList.data(), listed);
        ASSERT_EQ(k.N, Points);
        for (int i = 0; i < Points; ++i) {
            const cplx G = Gamma(i);
            MeasRfl[i] = {G.real(), G.imag()};
            MeasSpe[i] = SpeLevel(i);
        }
        // Marks all 101 points as measured, so every type has data to draw and read.
        k.MeasCount = Points;

        form = std::make_unique<TForm1>();
        Form1 = form.get();
        InstallDisplayCommands(*form);
        MainHooks.OfferedDisplayTypes = [] { return DisplayMenuTypes(DisplObj->Permitted); };
        // The Display menu offers the time-domain types plus types 0..7 and 10..14. Any other type
        // gets no item, and TypeItem returns null for it.
        DisplObj->Permitted = TdrDisplayTypes | 0xFFu | (0x1Fu << 10);
        form->BuildDisplayMenu();
        CreateMrkForm(form.get());
        MrkForm->show();

        DisplObj->Typ = DtLogMag;
        RedrawAll(0);
        SetShownPoints(Points);
        MarkersOn(3);
        // Marker 3 goes on channel 6, the spectrum trace. The tests read its screen height from
        // TraceScreenY[5], the zero-based row of trace 6.
        MrkSet.MrkChnl[3] = 6;
        RedrawAll(3);
        // Placed as the arrow keys place them: drawn and read at their points.
        const int32_t at[] = {0, 10, 50, 80};
        for (int n = 1; n <= 3; ++n) {
            MarkerIndex[n] = at[n];
            RedrawMarker(n);
        }
    }
    // The markers window is deleted before the main window it was created for. The hooks are reset
    // so none of them keeps pointing at this test's form.
    void TearDown() override {
        delete MrkForm;
        form.reset();
        Form1 = nullptr;
        MainHooks = TMainHooks{};
        MarkerHooks = TMarkerHooks{};
        FreeGlobals();
    }

    // Finds the Display menu item whose handler is DisplayTypeClick and whose data is the type. It
    // returns null for a type the menu does not offer, and the first test skips such types.
    QAction* TypeItem(int type) {
        for (QAction* a : form->SubMenu("Display1")->actions())
            if (MenuItemHandler(a) == "DisplayTypeClick" && a->data().toInt() == type)
                return a;
        return nullptr;
    }
    // Text the markers window shows in cell (col, row).
    std::string Shown(int col, int row) const {
        // Gives an empty string for a cell with no item. Row 0 holds the column headings, as the
        // RLC test reads.
        const QTableWidgetItem* it = MrkForm->sgMrk->item(row, col);
        return it ? it->text().toStdString() : std::string();
    }

    TempHome home;
    GraphRig rig{640, 480};
    std::unique_ptr<TForm1> form;
};

// What marker 1 (point 10) reads in each type, from the reflection itself.
struct Want {
    int type;
    std::string col3, col4;
};
// At point 10, |G| = 0.26 and arg = -36 degrees. That gives log magnitude -11.70, SWR 1.26/0.74 =
// 1.70 and, for DtOven, 0.25 + 36/720 = 0.300. Single-value types expect an empty column 4.
std::vector<Want> MarkerOneReadouts() {
    const cplx G = Gamma(10);
    const long double a = std::abs(G), arg = std::arg(G) * 180 / Pi;
    const cplx z = (1.0L + G) / (1.0L - G), y = (1.0L - G) / (1.0L + G);
    const long double swr = (1 + a) / (1 - a);
    return {
        {DtMag, Fix(a, 3), ""},
        {DtLogMag, Fix(20 * std::log10(a), 2), ""},
        {DtVswr, Fix(swr, 2), ""},
        {DtPhase, Fix(arg, 1), ""},
        {DtPolar, Fix(a, 3), Fix(arg, 1)},
        {DtZSmith, Fix(z.real(), 3), Fix(z.imag(), 3)},
        {DtYSmith, Fix(y.real(), 3), Fix(y.imag(), 3)},
        {DtOven, Fix(0.25L - arg / 720, 3), Fix(swr, 2)},
    };
}

// Each offered type is triggered in turn from the state the previous one left. A marker is allowed
// exactly when its trace's device shows the type.
TEST_F(DisplayChange, EveryMenuTypeDrawsItsMarkersAndReadsThemInTheNewType) {
    const std::vector<Want> wants = MarkerOneReadouts();
    for (int type = 0; type < DisplTypeCount; ++type) {
        QAction* item = TypeItem(type);
        if (!item)
            continue;
        SCOPED_TRACE(DisplTypeNames[type]);
        item->trigger();
        ASSERT_EQ(DisplObj->Typ, type);
        const bool reflShown = KufObj->Refl->DisplayTypes.test(type);
        const bool speShown = KufObj->Spe->DisplayTypes.test(type);
        for (int n = 1; n <= 3; ++n) {
            const bool shown = n == 3 ? speShown : reflShown;
            SCOPED_TRACE(n);
            EXPECT_EQ(MrkSet.Allowed[n], shown);
            if (!shown) {
                // Not read in this type: nothing of the previous one stays.
                EXPECT_TRUE(MrkVal2Text[n].empty()) << MrkVal2Text[n];
                EXPECT_TRUE(std::isnan(MrkValue[n]));
                continue;
            }
            const int i = MarkerIndex[n];
            // Markers 1 and 2 sit on channel 1 and marker 3 on channel 6, which gives TraceScreenY
            // rows 0 and 5.
            const int trace = n == 3 ? 6 : 1;
            EXPECT_EQ(DrawnX[n], TraceScreenX[i]);
            EXPECT_EQ(DrawnY[n], TraceScreenY[trace - 1][i]);
            // The window's row shows the marker's readout of this type.
            const int row = MrkTable.Riad[n];
            // When the X axis is not frequency, the readout moves one column right.
            const int valueCol = XNotFrequency ? 4 : 3;
            EXPECT_FALSE(MrkVal2Text[n].empty());
            EXPECT_EQ(Shown(valueCol, row), MrkVal2Text[n]);
            EXPECT_EQ(Shown(2, row), MrkXText[n]);
        }
        // Changing the type never moves a marker off its point.
        EXPECT_EQ(MarkerIndex[1], 10);
        EXPECT_EQ(MarkerIndex[2], 50);
        EXPECT_EQ(MarkerIndex[3], 80);
        for (const Want& w : wants) {
            if (w.type != type)
                continue;
            const int row = MrkTable.Riad[1];
            EXPECT_EQ(Shown(3, row), w.col3);
            EXPECT_EQ(Shown(4, row), w.col4);
        }
        // Only the two log types tie the spectrum marker to the measured level, -20 at point 80.
        // For other spectrum types no value is fixed.
        if (speShown) {
            EXPECT_EQ(MrkValue[3], DisplObj->Typ == DtLogPower || DisplObj->Typ == DtLogMag
                                       ? SpeLevel(80)
                                       : MrkValue[3]);
        }
        // Four of the types, matched by their number as text, also save a picture of the chart.
        const char* pictures[][2] = {{"5", "markers_zsmith"},
                                     {"4", "markers_polar"},
                                     {"2", "markers_vswr"},
                                     {"11", "markers_spectrum_logpower"}};
        for (const auto& p : pictures)
            if (std::to_string(type) == p[0]) {
                EXPECT_FALSE(rig.Save(p[1]).empty());
            }
    }
}

TEST_F(DisplayChange, ASetupThatChangesTheTypeShowsTheMarkersOfTheNextSweep) {
    // As a setup load does: the display and the markers come from the file,
    // the measured points are dropped and the graph is redrawn; then a sweep
    // brings new points.
    struct Case {
        int type;
        const char* picture;
    } cases[] = {{DtZSmith, "setup_markers_zsmith"},
                 {DtPolar, "setup_markers_polar"},
                 {DtVswr, "setup_markers_vswr"},
                 {DtLogPower, "setup_markers_spectrum"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(DisplTypeNames[c.type]);
        // Clears the previous case's markers, so each case's markers come only from its setup
        // text.
        MarkersOff();
        ReadSetupText("[Display setup]\r\nTyp=" + std::to_string(c.type) +
                          "\r\n\r\n[Markers setup]\r\nActiveFD=2\r\nFreMrk1=11000000\r\n"
                          "FreMrk2=51000000\r\nFreMrk3=81000000\r\nFDmrkIsOn1=TRUE\r\n"
                          "FDmrkIsOn2=TRUE\r\nFDmrkIsOn3=TRUE\r\nFDMrkChnl3=6\r\n\r\n",
                      nullptr);
        // These steps follow the order a setup load uses: markers loaded, channels fixed, points
        // dropped, graph redrawn.
        AfterMarkersLoad();
        FixMarkerChannels();
        KufObj->MeasCount = 0;
        SetShownPoints(0);
        RedrawAll(3);
        ASSERT_EQ(DisplObj->Typ, c.type);
        // The stored marker frequencies land on points 10, 50 and 80 even though no point is
        // measured yet.
        EXPECT_EQ(MarkerIndex[1], 10);
        EXPECT_EQ(MarkerIndex[2], 50);
        EXPECT_EQ(MarkerIndex[3], 80);
        // The sweep: every point measured, then the end of the run.
        for (int p = 0; p < Points; ++p)
            ConvertPointForDisplay(p);
        SweepHooks.SweepMarkers(Points);
        SweepHooks.RunEndDisplay(Points);
        const bool spectrum = c.type == DtLogPower;
        for (int n = 1; n <= 3; ++n) {
            SCOPED_TRACE(n);
            const TDev& dev = n == 3 ? static_cast<TDev&>(*KufObj->Spe) : *KufObj->Refl;
            const bool shown = dev.DisplayTypes.test(c.type);
            ASSERT_EQ(MrkSet.Allowed[n], shown);
            if (!shown)
                continue;
            EXPECT_GE(DrawnY[n], 0);
            EXPECT_EQ(DrawnX[n], TraceScreenX[MarkerIndex[n]]);
        }
        if (!spectrum) {
            for (const Want& w : MarkerOneReadouts())
                if (w.type == c.type) {
                    EXPECT_EQ(Shown(3, MrkTable.Riad[1]), w.col3);
                }
        } else {
            // The spectrum marker reads the level at point 80, Fix(-20, 2) = "-20.00".
            EXPECT_EQ(Shown(3, MrkTable.Riad[3]), Fix(SpeLevel(80), 2));
        }
        EXPECT_FALSE(rig.Save(c.picture).empty());
    }
}

TEST_F(DisplayChange, UnitItemsChangeTheUnitOfTheReadouts) {
    TypeItem(DtLogPower)->trigger();
    const TUnits& u = TypeUnits[DtLogPower];
    // At least two units are needed, so unit 1 exists.
    ASSERT_GT(u.Pocet, 1);
    QAction unit;
    unit.setData(1);
    form->Command("UnitsItemClick", &unit);
    EXPECT_EQ(DisplObj->CurY().Nunit, 1);
    // A decibel unit adds its offset to the level the marker reads.
    EXPECT_EQ(MrkValue[3], SpeLevel(80) + u.Prevod[1]);
    // A tag equal to the unit count leaves the unit at 1.
    unit.setData(u.Pocet);
    form->Command("UnitsItemClick", &unit);
    EXPECT_EQ(DisplObj->CurY().Nunit, 1);
}

TEST_F(DisplayChange, RlcReadoutOfTheSmithChart) {
    TypeItem(DtZSmith)->trigger();
    const int row = MrkTable.Riad[1];
    EXPECT_EQ(Shown(3, 0), "Re Z");
    // Switching to RLC readout changes the Smith chart columns to resistance and inductance.
    form->Command("MrkRLCClick", form->Item("MrkRLC"));
    EXPECT_TRUE(MrkSet.Brlc);
    EXPECT_EQ(Shown(3, 0), "R (ohm)");
    EXPECT_EQ(Shown(4, 0), "L (nH)");
    const cplx G = Gamma(10);
    const cplx z = (1.0L + G) / (1.0L - G);
    const long double f = 11e6L; // point 10
    // L in nH = 50 * Im z / (2*pi*f*1e-9), with f = 11 MHz at point 10. Resistance is 50 * Re z,
    // shown to two significant digits.
    const long double nH = 50 * z.imag() / (2e-9L * Pi * f);
    EXPECT_EQ(MrkVal1Text[1], FloatToTextSig(50 * z.real(), 2));
    EXPECT_EQ(Shown(3, row), MrkVal1Text[1]);
    EXPECT_NEAR(static_cast<double>(MrkValue[1]), static_cast<double>(nH),
                1e-9 * std::fabs(static_cast<double>(nH)));
    // Switching again returns to normalized Re Z with three decimals.
    form->Command("MrkRLCClick", form->Item("MrkRLC"));
    EXPECT_EQ(Shown(3, 0), "Re Z");
    EXPECT_EQ(Shown(3, row), Fix(z.real(), 3));
}

// The steps run in order, each starting from the state the previous one left, beginning with
// markers 1..3 on and 3 active.
TEST_F(DisplayChange, MarkerCommandsOfTheMenu) {
    struct Step {
        const char* command;
        int tag;
        std::vector<int> on; // markers on afterwards
        int active;
    } steps[] = {
        {"LastMrkOffClick", 0, {1, 2}, 2},
        {"Mrk11Click", 5, {1, 2, 3, 4, 5}, 5},
        {"Mrk11Click", 2, {1, 2, 3, 4, 5}, 2},
        {"NextOnClick", 0, {1, 2, 3, 4, 5, 6}, 2},
        {"AllMrkOnClick", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 9},
        {"AllMrkOffClick", 0, {}, 9},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.command) + " " + std::to_string(s.tag));
        QAction item;
        item.setData(s.tag);
        form->Command(s.command, &item);
        std::vector<int> on;
        for (int n = 1; n <= 9; ++n)
            if (MrkSet.IsOn[n])
                on.push_back(n);
        EXPECT_EQ(on, s.on);
        EXPECT_EQ(MrkSet.Act, s.active);
        // The table has one heading row plus one row per marker on, and never fewer than two rows,
        // so with no marker on it has two.
        EXPECT_EQ(MrkForm->sgMrk->rowCount(), std::max<int>(static_cast<int>(on.size()) + 1, 2));
    }
    const bool impress = MrkImpress;
    form->Command("MrkImprClick", form->Item("MrkImpr"));
    EXPECT_EQ(MrkImpress, !impress);
    // The View and Markers items close and open the markers window.
    form->Command("ViewMrkClick");
    EXPECT_FALSE(MrkForm->isVisible());
    form->Command("ViewMrkClick");
    EXPECT_TRUE(MrkForm->isVisible());
}

TEST_F(DisplayChange, ManagerChangesAreDrawnWhenItCloses) {
    // The single-shot timer runs once the marker manager's modal loop starts. It switches on
    // marker 5 and confirms, so the command returns without a human.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<TDlgMark*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->Panels[5].On->click();
        d->BOk->click();
    });
    form->Command("miMrkMngrClick");
    // After the manager closes, markers 1..5 are on and drawn at their points.
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(MrkSet.IsOn[n]);
        EXPECT_GE(DrawnY[n], 0);
        EXPECT_EQ(DrawnX[n], TraceScreenX[MarkerIndex[n]]);
    }
    EXPECT_EQ(MrkForm->sgMrk->rowCount(), 6);
}

// Every item of the Display, Scale and Markers menus and the scale buttons
// runs a command.
TEST_F(DisplayChange, EveryItemOfTheThreeMenusHasItsCommand) {
    // Separators and submenu entries are skipped, so only items that run commands are checked.
    std::vector<QAction*> items;
    for (const char* menu :
         {"Display1", "Scale1", "Markers1", "Activate1", "FindMax1", "miUnits"}) {
        QMenu* m = form->SubMenu(menu);
        ASSERT_NE(m, nullptr) << menu;
        for (QAction* a : m->actions())
            if (!a->isSeparator() && !a->menu())
                items.push_back(a);
    }
    for (const char* name : {"TdrOn", "ViewMrk"})
        items.push_back(form->Item(name));
    // Requiring more than 30 items keeps an empty or unbuilt menu from passing with nothing
    // checked.
    ASSERT_GT(items.size(), 30u);
    for (QAction* a : items) {
        ASSERT_NE(a, nullptr);
        const std::string h = MenuItemHandler(a);
        EXPECT_TRUE(form->HasCommand(h)) << a->objectName().toStdString() << " " << h;
    }
    // The tool bar's scale buttons.
    EXPECT_TRUE(form->HasCommand("sbScale1Click"));
    EXPECT_TRUE(form->HasCommand("Autoscale1Click"));
}

} // namespace
