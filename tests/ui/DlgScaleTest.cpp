// The scale dialog offscreen: what each type shows and enables, what OK
// takes (ordered, clamped, refused without width), Back, Cancel, Default and
// Autoscale, and when the time-domain result must be recomputed.

#include "ui/DlgScale.h"

#include "calib/Tdr.h"
#include "core/Globals.h"
#include "core/Kuf.h"
#include "core/NewStr.h"
#include "core/Spe_m.h"
#include "core/gen_m.h"
#include "support/GraphRig.h"
#include "support/PromptScript.h"
#include "support/TempHome.h"
#include "support/UiApp.h"
#include "ui/Displ.h"
#include "ui/TmerD.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Everything of the display description a scale can touch, as text.
std::string Description(const TDispl& d) {
    std::ostringstream os;
    d.WriteSetup(os);
    auto axis = [&os](const TAxis& a) {
        os << double(a.MinUser) << ' ' << double(a.MaxUser) << ' ' << double(a.MinBack) << ' '
           << double(a.MaxBack) << ' ' << a.Blin << a.UseDflt << int(a.Nunit) << '\n';
    };
    for (const TDisplType& t : d.Types) {
        os << int(t.TypX) << ':';
        axis(t.Y);
    }
    for (const TAxis& a : d.XAxes)
        axis(a);
    os << int(d.Typ) << int(d.iZsmith) << int(d.iYsmith) << int(d.iOven) << d.CeleX << d.CeleY
       << d.CeleR;
    return os.str();
}

class ScaleDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        UiApp();
        FreeGlobals();
        CreateGlobals();
    }
    void TearDown() override { FreeGlobals(); }
    void Show(int type) {
        DisplObj->Typ = static_cast<uint8_t>(type);
        dlg.show();
        dlg.FormShow();
    }
    static std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

    TempHome home;
    GraphRig rig{500, 400};
    TDlgScales dlg;
};

TEST_F(ScaleDialog, EachKindOfTypeShowsAndEnablesItsControls) {
    struct Case {
        int type;
        bool back, x, xlin, y, polar, smith;
    } cases[] = {
        {DtLogMag, true, false, true, true, false, false},
        {DtPolar, true, false, false, false, true, false},
        {DtZSmith, false, false, false, false, false, true},
        {DtOven, false, false, false, false, false, true},
        {DtTrueTdr, true, true, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(DisplTypeNames[c.type]);
        Show(c.type);
        EXPECT_EQ(dlg.bBack->isEnabled(), c.back);
        EXPECT_EQ(dlg.edXmin->isEnabled(), c.x);
        EXPECT_EQ(dlg.rgXtype->isEnabled(), c.x);
        EXPECT_EQ(dlg.rgXlin->isEnabled(), c.xlin);
        EXPECT_EQ(dlg.edYmin->isEnabled(), c.y);
        EXPECT_EQ(dlg.edPolarR->isEnabled(), c.polar);
        EXPECT_EQ(dlg.rgSmithR->isEnabled(), c.smith);
        // Disabled edits are empty; disabled groups show no choice.
        if (!c.x) {
            EXPECT_EQ(Text(dlg.edXmin), "");
            EXPECT_EQ(dlg.XtypeItem(), -1);
        }
        if (!c.y)
            EXPECT_EQ(Text(dlg.edYmin), "");
        if (!c.xlin)
            EXPECT_EQ(dlg.XlinItem(), -1);
        if (!c.smith)
            EXPECT_EQ(dlg.SmithRItem(), -1);
        EXPECT_FALSE(dlg.cbCeleY->isEnabled());
        EXPECT_FALSE(dlg.bHelp->isVisible());
    }
}

TEST_F(ScaleDialog, OkOrdersClampsAndKeepsTheRangeAsBackRange) {
    Show(DtLogMag);
    dlg.edYmin->setText("5");
    dlg.edYmax->setText("-5");
    dlg.bgXlin->button(1)->click();
    dlg.btOK->click();
    const TAxis& y = DisplObj->Types[DtLogMag].Y;
    EXPECT_EQ(y.MinUser, -5);
    EXPECT_EQ(y.MaxUser, 5);
    EXPECT_EQ(y.MinBack, -5);
    EXPECT_EQ(y.MaxBack, 5);
    EXPECT_FALSE(y.UseDflt);
    EXPECT_FALSE(DisplObj->XAxes[XkFreq].Blin);
    EXPECT_FALSE(dlg.isVisible());

    struct Polar {
        const char* text;
        long double radius;
    } radii[] = {{"0", 1e-6L}, {"abc", 1}, {"2.5", 2.5L}, {"1e9", 1e6L}};
    for (const Polar& p : radii) {
        Show(DtPolar);
        dlg.edPolarR->setText(p.text);
        dlg.btOK->click();
        EXPECT_EQ(DisplObj->Types[DtPolar].Y.MaxUser, p.radius) << p.text;
        EXPECT_EQ(DisplObj->Types[DtPolar].Y.MaxBack, p.radius) << p.text;
    }

    Show(DtYSmith);
    EXPECT_EQ(dlg.SmithRItem(), DisplObj->iYsmith - 1);
    dlg.bgSmithR->button(3)->click();
    dlg.btOK->click();
    EXPECT_EQ(DisplObj->iYsmith, 4);
    EXPECT_EQ(DisplObj->iZsmith, 1);
}

TEST_F(ScaleDialog, ARangeWithoutWidthIsRefusedAndNothingChanges) {
    const std::string before = Description(*DisplObj);
    Show(DtLogMag);
    dlg.edYmin->setText("3");
    dlg.edYmax->setText("3.0");
    PromptScript script;
    EXPECT_FALSE(dlg.btOKClick());
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text,
              "The minimum and the maximum of a range must differ.\r\nThe range was not changed.");
    EXPECT_EQ(Description(*DisplObj), before);
}

TEST_F(ScaleDialog, CancelAfterBackLeavesTheDescriptionAsItWas) {
    TAxis& y = DisplObj->Types[DtLogMag].Y;
    y.MinUser = -50, y.MaxUser = 0;
    y.MinBack = -80, y.MaxBack = 10;
    const std::string before = Description(*DisplObj);
    Show(DtLogMag);
    EXPECT_EQ(Text(dlg.edYmin), "-50");
    dlg.bBack->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Text(dlg.edYmin), "-80");
    EXPECT_EQ(Text(dlg.edYmax), "10");
    dlg.edYmax->setText("99");
    dlg.BCancel->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(Description(*DisplObj), before);
}

TEST_F(ScaleDialog, DefaultAndAutoscaleTakeNothingTyped) {
    TAxis& y = DisplObj->Types[DtLogMag].Y;
    y.MinUser = -50, y.MaxUser = 0;
    y.UseDflt = false;
    Show(DtLogMag);
    dlg.edYmin->setText("-7");
    dlg.BDefault->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(y.MinUser, -50);
    EXPECT_TRUE(y.UseDflt);
    EXPECT_EQ(DisplObj->YMin, y.MinDflt);

    Show(DtLogMag);
    dlg.edYmin->setText("-7");
    PromptScript script;
    dlg.BAutoscale->click();
    EXPECT_FALSE(dlg.isVisible());
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text,
              "No measured data to autoscale:\r\nMeasure or load results first");
    EXPECT_EQ(y.MinUser, -50);
}

// The time-domain range: recomputed whenever it really changed, also when
// the change hides below the three digits the dialog shows.
TEST_F(ScaleDialog, TimeDomainRangeChangeIsDecidedOnTheValues) {
    struct Case {
        long double oldMin;
        const char* typed; // nullptr: OK as shown
        bool recomputed;
    } cases[] = {
        {1, nullptr, false},       {1, "1.0004", true}, {1.0001L, "1.0001", false},
        {1.0001L, "1.0004", true}, {2, "3", true},
    };
    // A system whose generator can measure the time-domain band.
    TKuf& k = *KufObj;
    k.Gen[0] = std::make_unique<TGen>();
    k.Gen[1] = std::make_unique<TGen>();
    k.Gen[0]->Present = true;
    k.Gen[0]->FreMinDev = 1000;
    k.Gen[0]->FreMaxDev = 300000000;
    k.Gen[0]->SetLimits(1000, 300000000, 2048);
    k.Gen[0]->FreStep = 1000;
    k.GenStep = 1000;
    k.Refl = std::make_unique<TRefl>();
    k.Skalar = std::make_unique<TSkalar>();
    k.Spe = std::make_unique<TSpe>();
    k.Refl->Active = true;
    k.Skalar->Active = k.Spe->Active = false;
    k.DevComb = DevRefl;
    TTdr& t = *TdrObj;
    t.MethodFT = 1; // FFT: no point count
    PromptScript script;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "as shown");
        DisplObj->Typ = DtTrueTdr;
        DisplObj->Types[DtTrueTdr].TypX = XkTime;
        TAxis& x = DisplObj->XAxes[XkTime];
        x.MinUser = c.oldMin;
        x.MaxUser = 5;
        Show(DtTrueTdr);
        EXPECT_FALSE(dlg.edPoints->isEnabled());
        EXPECT_EQ(Text(dlg.edPoints), "");
        if (c.typed)
            dlg.edXmin->setText(c.typed);
        else
            dlg.edXmin->setText(QString::fromStdString(FloatToText3(c.oldMin)));
        t.ValidT = t.ValidP = t.ValidC = true;
        const int32_t points = t.NxFT;
        ASSERT_TRUE(dlg.btOKClick());
        EXPECT_EQ(t.ValidC, !c.recomputed);
        EXPECT_EQ(t.NxFT, points);
        EXPECT_EQ(t.TdrType, DtTrueTdr);
    }
    for (const auto& p : script.Prompts())
        ADD_FAILURE() << p.text;
}

} // namespace
