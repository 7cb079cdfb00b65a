// Entering and leaving time-domain mode from the Display menu, with the
// measurement system up on the instrument-server emulator: the menus, the
// analyzers, the markers, what the instrument is sent and what the status
// bar says, with and without a time-domain result.

#include "ui/DispCmds.h"

#include "TdrSweepPlan.h"
#include "calib/TauxD.h"
#include "calib/Tdr.h"
#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "core/gen_m.h"
#include "support/EmuLink.h"
#include "support/GraphRig.h"
#include "support/PromptScript.h"
#include "support/UiApp.h"
#include "ui/Displ.h"
#include "ui/Main.h"
#include "ui/MrkD.h"
#include "ui/MrkFrm.h"
#include "ui/TmerD.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace {

constexpr int32_t MHz = 100000;

struct WidgetAppFirst {
    WidgetAppFirst() { UiApp(); }
};

// The reflectometer, the scalar and the spectrum analyzer active, sweeping
// 500..600 MHz in 101 points; markers 1 and 2 on in the frequency domain,
// the markers window open.
class TdrModeFromMenus : public ::testing::Test {
  protected:
    void SetUp() override {
        link.Home().WriteFile("VANTOR.CFG", "DEVNAME=Vantor 9\r\n");
        PlanReflectometerSweep(true);
        rig = std::make_unique<GraphRig>(640, 480);
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        InstallDisplayCommands(*form);
        MainHooks.OfferedDisplayTypes = [] { return DisplayMenuTypes(DisplObj->Permitted); };
        form->BuildDisplayMenu();
        CreateMrkForm(form.get());
        MrkForm->show();
        DisplObj->Typ = DtLogMag;
        RedrawAll(0);
        MarkersOn(2);
        SwapMarkerSet(false);
        fdMarkers = MrkSetFD;
    }
    void TearDown() override {
        delete MrkForm;
        form.reset();
        Form1 = nullptr;
        rig.reset();
        MainHooks = TMainHooks{};
        MarkerHooks = TMarkerHooks{};
        TdrModeHooks.TdrMenus = nullptr;
    }
    QAction* Item(const char* name) { return form->Item(name); }
    void ChooseFromDisplayMenu(int type) {
        for (QAction* a : form->SubMenu("Display1")->actions())
            if (MenuItemHandler(a) == "DisplayTypeClick" && a->data().toInt() == type) {
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no item for type " << type;
    }
    // Time-domain mode from the Display menu's TDR item.
    void EnterFromMenu() {
        QAction* tdr2 = Item("TDR2");
        ASSERT_NE(tdr2, nullptr);
        form->Command(MenuItemHandler(tdr2), tdr2);
        ASSERT_TRUE(DisplObj->IsTdrDisplay());
    }
    // A measured spectrum of an open 2 ns down a line (round trip), and its
    // transform, as a time-domain sweep leaves them.
    void MeasureTdr() {
        TTdr& t = *TdrObj;
        const long double tau = 4e-9L;
        for (int32_t b = 0; b < TdrBinCount; ++b) {
            const long double f = FreToHz(b * t.Fstep);
            const long double ph = -2 * std::numbers::pi_v<long double> * f * tau;
            t.SpecRe[b] = 0.8L * std::cos(ph);
            t.SpecIm[b] = 0.8L * std::sin(ph);
        }
        t.ValidS = true;
        t.ValidC = false;
        RedrawAll(3);
        ASSERT_TRUE(t.ValidC);
    }

    WidgetAppFirst app;
    EmuLink link;
    std::unique_ptr<GraphRig> rig;
    std::unique_ptr<TForm1> form;
    TypMrk fdMarkers;
};

TEST_F(TdrModeFromMenus, EnteringSwitchesTheMenusTheAnalyzersAndTheMarkers) {
    EXPECT_TRUE(Item("TdrOn")->isVisible());
    EXPECT_FALSE(Item("TDR1")->isVisible());
    EnterFromMenu();
    EXPECT_EQ(DisplObj->Typ, TdrObj->TdrType);
    EXPECT_FALSE(KufObj->Spe->Active);
    EXPECT_FALSE(KufObj->Skalar->Active);
    EXPECT_TRUE(Item("TDR1")->isVisible());
    EXPECT_TRUE(Item("TDR1")->isEnabled());
    EXPECT_FALSE(Item("TdrOn")->isVisible());
    EXPECT_FALSE(Item("Freq1")->isEnabled());
    EXPECT_FALSE(Item("sbFreq1")->isEnabled());
    // The time-domain markers are the working set; none is on.
    EXPECT_FALSE(MrkSet.Some);

    // The result of a sweep, with two markers on it: the time-domain chart.
    MeasureTdr();
    MarkersOn(2);
    MarkerIndex[1] = TdrObj->XCount / 8;
    MarkerIndex[2] = TdrObj->XCount / 2;
    for (int n = 1; n <= 2; ++n)
        RedrawMarker(n);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(MrkSet.Allowed[n]);
        EXPECT_GE(DrawnY[n], 0);
        EXPECT_FALSE(MrkXText[n].empty());
    }
    EXPECT_FALSE(rig->Save("markers_true_tdr").empty());
}

TEST_F(TdrModeFromMenus, LeavingWithAResultShowsItsSpectrumInTheBand) {
    EnterFromMenu();
    MeasureTdr();
    for (int i = 0; i < 101; ++i)
        MeasSpe[i] = MeasSca[i] = 7;
    link.Emu().ClearCodesSeen();
    ChooseFromDisplayMenu(DtLogMag);

    TKuf& k = *KufObj;
    EXPECT_EQ(DisplObj->Typ, DtLogMag);
    EXPECT_TRUE(k.Spe->Active);
    EXPECT_TRUE(k.Skalar->Active);
    EXPECT_TRUE(Item("sbDevSca")->isChecked());
    // The analyzers have no data until the next sweep.
    for (int i = 0; i < 101; ++i) {
        ASSERT_EQ(MeasSpe[i], -999) << i;
        ASSERT_EQ(MeasSca[i], -999) << i;
    }
    // The sweep's own table went to the instrument again.
    EXPECT_FALSE(link.Emu().CodesSeen().empty());
    EXPECT_EQ(link.Emu().PlanBlock(), TEmuBytes(k.PlanBlock.begin(), k.PlanBlock.end()))
        << link.Emu().Log();
    EXPECT_EQ(k.N, 101);
    EXPECT_EQ(k.Fr[0], 500 * MHz);
    // The spectrum is the sweep: every point shown.
    EXPECT_EQ(k.MeasCount, 101);
    EXPECT_EQ(ShownPoints, 101);
    const TTdr& t = *TdrObj;
    const int64_t top = int64_t{t.LastBin} * t.Fstep;
    EXPECT_EQ(form->PanelText(1), "Data valid only in TDR band:\r\n" + FreToText(t.Fstart, true) +
                                      " - " + FreToText(static_cast<int32_t>(top), true));
    // The reflection at 550 MHz is the open's, if the band reaches it.
    if (t.Fstart <= k.Fr[50] && top >= k.Fr[50]) {
        EXPECT_NEAR(static_cast<double>(std::hypot(MeasRfl[50].re, MeasRfl[50].im)), 0.8, 1e-3);
    }
    EXPECT_EQ(MrkSet, MrkSetFD);
    EXPECT_TRUE(MrkSet.IsOn[1] && MrkSet.IsOn[2]);
    EXPECT_FALSE(Item("TDR1")->isVisible());
    EXPECT_TRUE(Item("TdrOn")->isVisible());
    EXPECT_TRUE(Item("Freq1")->isEnabled());
    EXPECT_TRUE(Item("sbFreq1")->isEnabled());
    form->File1Click();
    EXPECT_TRUE(Item("SaveRes")->isEnabled());
}

TEST_F(TdrModeFromMenus, LeavingWithoutAResultDropsThePoints) {
    EnterFromMenu();
    TdrObj->ValidC = false;
    form->SetPanel(1, "before");
    link.Emu().ClearCodesSeen();
    ChooseFromDisplayMenu(DtVswr);
    TKuf& k = *KufObj;
    EXPECT_EQ(DisplObj->Typ, DtVswr);
    EXPECT_TRUE(k.Spe->Active);
    EXPECT_FALSE(link.Emu().CodesSeen().empty());
    EXPECT_EQ(link.Emu().PlanBlock(), TEmuBytes(k.PlanBlock.begin(), k.PlanBlock.end()));
    EXPECT_EQ(k.MeasCount, 0);
    EXPECT_EQ(ShownPoints, 0);
    EXPECT_FALSE(DataValid);
    EXPECT_EQ(form->PanelText(1), "before");
    EXPECT_EQ(MrkSet, MrkSetFD);
    EXPECT_FALSE(Item("TDR1")->isVisible());
    form->File1Click();
    EXPECT_FALSE(Item("SaveRes")->isEnabled());
}

TEST_F(TdrModeFromMenus, AnotherFrequencyTypeKeepsTheMeasuredData) {
    SetShownPoints(101);
    KufObj->MeasCount = 101;
    link.Emu().ClearCodesSeen();
    ChooseFromDisplayMenu(DtPhase);
    EXPECT_EQ(DisplObj->Typ, DtPhase);
    EXPECT_EQ(ShownPoints, 101);
    EXPECT_EQ(KufObj->MeasCount, 101);
    // Only a redraw: nothing goes to the instrument.
    EXPECT_TRUE(link.Emu().CodesSeen().empty());
}

} // namespace
