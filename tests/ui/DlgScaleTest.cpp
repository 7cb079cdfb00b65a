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
#include <QTest>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Where two display descriptions differ, field by field, numbers compared
// exactly (a sign of zero or a last bit counts); empty when they are equal.
class DescriptionDiff {
  public:
    // Each field listed here is compared in turn, and the name of every field that differs is
    // appended to fields_, so the report names fields in this order. The value arrays, Vswr and
    // Res/Rea are walked by the length of a's containers.
    DescriptionDiff(const TDispl& a, const TDispl& b) {
        Same("Typ", a.Typ, b.Typ);
        for (int t = 0; t < DisplTypeCount; ++t) {
            const std::string n = "Types[" + std::to_string(t) + "].";
            Same(n + "TypX", a.Types[t].TypX, b.Types[t].TypX);
            Axis(n + "Y.", a.Types[t].Y, b.Types[t].Y);
            Same(n + "Caption", a.Types[t].Caption.str(), b.Types[t].Caption.str());
            Same(n + "LimVal", a.Types[t].LimVal, b.Types[t].LimVal);
        }
        for (int k = 0; k < XKindCount; ++k)
            Axis("XAxes[" + std::to_string(k) + "].", a.XAxes[k], b.XAxes[k]);
        Same("Permitted", a.Permitted, b.Permitted);
        Same("PermittedX", a.PermittedX, b.PermittedX);
        for (std::size_t i = 0; i < a.XValues.size(); ++i) {
            Same("XValues[" + std::to_string(i) + "]", a.XValues[i], b.XValues[i]);
            Same("YValues[" + std::to_string(i) + "]", a.YValues[i], b.YValues[i]);
        }
        Same("Nx", a.Nx, b.Nx);
        Same("Kanaly.Band", a.Kanaly.Band, b.Kanaly.Band);
        Same("Kanaly.NperChnl", a.Kanaly.NperChnl, b.Kanaly.NperChnl);
        for (int i = 0; i < 3; ++i) {
            const std::string n = "Kanaly.Setup[" + std::to_string(i) + "].";
            Same(n + "Start", a.Kanaly.Setup[i].Start, b.Kanaly.Setup[i].Start);
            Same(n + "Stop", a.Kanaly.Setup[i].Stop, b.Kanaly.Setup[i].Stop);
            Same(n + "SubRng", a.Kanaly.Setup[i].SubRng, b.Kanaly.Setup[i].SubRng);
        }
        Same("iZsmith", a.iZsmith, b.iZsmith);
        Same("iYsmith", a.iYsmith, b.iYsmith);
        Same("iOven", a.iOven, b.iOven);
        Same("XTitle", a.XTitle.str(), b.XTitle.str());
        // These nine Extended fields are compared through a table of member pointers. Any
        // difference among them is reported under the single name "window/unit field", without
        // saying which one.
        const Extended TDispl::*window[] = {&TDispl::XMin,    &TDispl::XMax,    &TDispl::YMin,
                                            &TDispl::YMax,    &TDispl::WinXMin, &TDispl::WinXMax,
                                            &TDispl::WinYMin, &TDispl::WinYMax, &TDispl::XUnitHz};
        for (const auto f : window)
            Same("window/unit field", a.*f, b.*f);
        Same("FrameColor", a.FrameColor, b.FrameColor);
        Same("GridColor", a.GridColor, b.GridColor);
        Same("TextColor", a.TextColor, b.TextColor);
        Same("Blimit", a.Blimit, b.Blimit);
        for (int z = 0; z < 5; ++z) {
            const std::string n = "Zoom[" + std::to_string(z) + "].";
            const TSmithZoom &za = a.Zoom[z], &zb = b.Zoom[z];
            Same(n + "R", za.R, zb.R);
            Same(n + "NVswr", za.NVswr, zb.NVswr);
            for (std::size_t i = 0; i < za.Vswr.size(); ++i)
                Same(n + "Vswr", za.Vswr[i], zb.Vswr[i]);
            for (std::size_t i = 0; i < za.Res.size(); ++i) {
                Arc(n + "Res.", za.Res[i], zb.Res[i]);
                Arc(n + "Rea.", za.Rea[i], zb.Rea[i]);
            }
        }
        Same("CeleX", a.CeleX, b.CeleX);
        Same("CeleY", a.CeleY, b.CeleY);
        Same("CeleR", a.CeleR, b.CeleR);
        Same("Name", a.Name.str(), b.Name.str());
        Same("Err", a.Err, b.Err);
        Same("FileName", a.FileName, b.FileName);
        Same("SetupHdr", a.SetupHdr.str(), b.SetupHdr.str());
        Same("ConfigHdr", a.ConfigHdr.str(), b.ConfigHdr.str());
    }
    const std::vector<std::string>& Fields() const { return fields_; }

  private:
    // Two NaNs count as equal here; with plain == a NaN never equals itself, so every NaN field
    // would be reported as changed. The sign is compared as well: 0.0 against -0.0 passes x == y
    // but differs in signbit, so it is reported.
    static bool Equal(Extended x, Extended y) {
        if (std::isnan(x) || std::isnan(y))
            return std::isnan(x) && std::isnan(y);
        return x == y && std::signbit(x) == std::signbit(y);
    }
    // Every type other than Extended uses its own operator==. An Extended pair picks the
    // exact-match non-template overload above.
    template <class T> static bool Equal(const T& x, const T& y) { return x == y; }
    template <class T> void Same(const std::string& name, const T& x, const T& y) {
        if (!Equal(x, y))
            fields_.push_back(name);
    }
    void Axis(const std::string& n, const TAxis& a, const TAxis& b) {
        Same(n + "MinDflt", a.MinDflt, b.MinDflt);
        Same(n + "MaxDflt", a.MaxDflt, b.MaxDflt);
        Same(n + "MinUser", a.MinUser, b.MinUser);
        Same(n + "MaxUser", a.MaxUser, b.MaxUser);
        Same(n + "MinBack", a.MinBack, b.MinBack);
        Same(n + "MaxBack", a.MaxBack, b.MaxBack);
        Same(n + "Label", a.Label.str(), b.Label.str());
        Same(n + "Nunit", a.Nunit, b.Nunit);
        Same(n + "UnitText", a.UnitText.str(), b.UnitText.str());
        Same(n + "Blin", a.Blin, b.Blin);
        Same(n + "FineLogDiv", a.FineLogDiv, b.FineLogDiv);
        Same(n + "UseDflt", a.UseDflt, b.UseDflt);
    }
    // The six geometry values of an arc share the one name "geometry" in the report. Visible is
    // reported separately.
    void Arc(const std::string& n, const TSmithArc& a, const TSmithArc& b) {
        for (auto f : {&TSmithArc::Val, &TSmithArc::Radius, &TSmithArc::A0, &TSmithArc::A1,
                       &TSmithArc::LabelX, &TSmithArc::LabelY})
            Same(n + "geometry", a.*f, b.*f);
        Same(n + "Visible", a.Visible, b.Visible);
    }
    std::vector<std::string> fields_;
};

// Every field of the description equal to `before`; the differing ones are
// named.
::testing::AssertionResult Unchanged(const TDispl& before, const TDispl& now) {
    // The diff is returned as a gtest AssertionResult. EXPECT_TRUE(Unchanged(...)) then fails with
    // a message such as "changed: Typ Nx" listing every differing field.
    const DescriptionDiff diff(before, now);
    if (diff.Fields().empty())
        return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure() << "changed:";
    for (const std::string& f : diff.Fields())
        r << ' ' << f;
    return r;
}

// gtest constructs the members before SetUp runs, so the dialog exists before the globals are
// freed and recreated. Each test then starts from freshly created globals, which TearDown frees
// again.
class ScaleDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        UiApp();
        FreeGlobals();
        CreateGlobals();
    }
    void TearDown() override { FreeGlobals(); }
    // The type is set before FormShow so that the form is filled for that type. Tests call Show
    // again on the same dialog for each case.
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

// Each row lists which controls a type enables. For example, DtPolar enables only Back and the
// polar radius edit. The Smith and oven types enable only the Smith radius group.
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
        if (!c.y) {
            EXPECT_EQ(Text(dlg.edYmin), "");
        }
        if (!c.xlin) {
            EXPECT_EQ(dlg.XlinItem(), -1);
        }
        if (!c.smith) {
            EXPECT_EQ(dlg.SmithRItem(), -1);
        }
        // In every row of the table the CeleY box stays disabled and Help stays hidden.
        EXPECT_FALSE(dlg.cbCeleY->isEnabled());
        EXPECT_FALSE(dlg.bHelp->isVisible());
    }
}

// The 5 typed as minimum and the -5 typed as maximum come out ordered as MinUser -5 and MaxUser 5.
// The same pair is also stored as the Back range, and UseDflt is cleared. Clicking button 1 of the
// linearity group clears Blin on the frequency X axis.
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

    // Each text typed as the polar radius, with the value OK stores in both MaxUser and MaxBack.
    // "0" is raised to 1e-6, unreadable "abc" gives 1, and "1e9" is cut to 1e6.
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

    // The selected Smith item is iYsmith - 1, so clicking button 3 stores iYsmith 4. The Z chart's
    // index stays at 1.
    Show(DtYSmith);
    EXPECT_EQ(dlg.SmithRItem(), DisplObj->iYsmith - 1);
    dlg.bgSmithR->button(3)->click();
    dlg.btOK->click();
    EXPECT_EQ(DisplObj->iYsmith, 4);
    EXPECT_EQ(DisplObj->iZsmith, 1);
}

// "Integral" is one flag for every rectangular chart: OK takes the box only
// where the dialog offers it, and a round chart leaves the flag alone.
TEST_F(ScaleDialog, OkTakesIntegralOnlyWhereTheBoxIsOffered) {
    struct Case {
        int type;
        bool before;
        bool offered; // the box can be clicked
        bool click;   // and the user clicks it
        bool after;
    } cases[] = {
        {DtPolar, true, false, false, true},  {DtPolar, false, false, false, false},
        {DtZSmith, true, false, false, true}, {DtYSmith, true, false, false, true},
        {DtOven, true, false, false, true},   {DtLogMag, true, true, true, false},
        {DtLogMag, false, true, true, true},  {DtLogMag, true, true, false, true},
    };
    // The round charts (polar, both Smith types, oven) do not offer the box, and CeleX keeps its
    // prior value. On DtLogMag a click toggles the flag, while no click keeps it.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << DisplTypeNames[c.type] << " CeleX " << c.before);
        DisplObj->CeleX = c.before;
        Show(c.type);
        EXPECT_EQ(dlg.cbCeleX->isEnabled(), c.offered);
        // On its square: the box is wider than its text.
        if (c.click)
            QTest::mouseClick(dlg.cbCeleX, Qt::LeftButton, {},
                              QPoint(6, dlg.cbCeleX->height() / 2));
        // OK is clicked with the mouse, like the box, so both go through real input events.
        QTest::mouseClick(dlg.btOK, Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(DisplObj->CeleX, c.after);
    }
}

// Each row types a minimum and a maximum that differ as text but are equal as numbers, for example
// "0" and "-0". The refusal is therefore decided on the parsed values. OK must return false, show
// exactly one prompt and leave the description untouched.
TEST_F(ScaleDialog, ARangeWithoutWidthIsRefusedAndNothingChanges) {
    struct Case {
        int type;
        // Typed into the edits; nullptr leaves what the dialog shows.
        const char *ymin, *ymax, *xmin, *xmax;
    } cases[] = {
        {DtLogMag, "3", "3.0", nullptr, nullptr},
        {DtTrueTdr, "2", "2e0", nullptr, nullptr},
        {DtTrueTdr, nullptr, nullptr, "4", "4.000"},
        {DtVswrTdr, nullptr, nullptr, "0", "-0"},
    };
    // The X kinds and ranges set here are the ones the X rows read. Their values, such as
    // 7.0000001, do not survive three-digit text, so any write-back of the shown text would appear
    // in the diff.
    DisplObj->Types[DtTrueTdr].TypX = XkTime;
    DisplObj->Types[DtVswrTdr].TypX = XkAir;
    TAxis& time = DisplObj->XAxes[XkTime];
    time.MinUser = 1.25L, time.MaxUser = 7.0000001L;
    TAxis& air = DisplObj->XAxes[XkAir];
    air.MinUser = -0.3L, air.MaxUser = 2.5L;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(DisplTypeNames[c.type]) + (c.xmin ? " X" : " Y"));
        DisplObj->Typ = static_cast<uint8_t>(c.type);
        // The snapshot is taken after Typ is set and before Show, so anything written by Show or
        // by the refused OK appears in the diff.
        const TDispl before = *DisplObj;
        Show(c.type);
        const std::pair<QLineEdit*, const char*> typed[] = {
            {dlg.edYmin, c.ymin}, {dlg.edYmax, c.ymax}, {dlg.edXmin, c.xmin}, {dlg.edXmax, c.xmax}};
        for (const auto& [edit, text] : typed)
            if (text)
                edit->setText(text);
        // The script is created just before OK, so the one prompt counted is the one OK shows.
        PromptScript script;
        EXPECT_FALSE(dlg.btOKClick());
        ASSERT_EQ(script.Prompts().size(), 1u);
        EXPECT_EQ(script.Prompts()[0].text, "The minimum and the maximum of a range must "
                                            "differ.\r\nThe range was not changed.");
        EXPECT_TRUE(Unchanged(before, *DisplObj));
        // reject closes the dialog before the next row shows it again.
        dlg.reject();
    }
}

// Back refills the edits from the Back range while the dialog stays open. The Y maximum, the
// linearity and the CeleX box are then all altered, and Cancel must write none of it back.
TEST_F(ScaleDialog, CancelAfterBackLeavesTheDescriptionAsItWas) {
    // Values no short text holds: a write-back of what the edits show would
    // change them.
    TAxis& y = DisplObj->Types[DtLogMag].Y;
    y.MinUser = -50.000123L, y.MaxUser = 1e-7L;
    y.MinBack = -80.00049L, y.MaxBack = 10.0000002L;
    y.UseDflt = false;
    DisplObj->Typ = DtLogMag;
    const TDispl before = *DisplObj;
    Show(DtLogMag);
    // The edit holds FloatToText3 of the value, a rounded text. That is why exact values like
    // -50.000123 expose any write-back.
    EXPECT_EQ(Text(dlg.edYmin), FloatToText3(y.MinUser));
    dlg.bBack->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Text(dlg.edYmin), FloatToText3(y.MinBack));
    EXPECT_EQ(Text(dlg.edYmax), FloatToText3(y.MaxBack));
    dlg.edYmax->setText("99");
    dlg.bgXlin->button(1)->click();
    dlg.cbCeleX->setChecked(!dlg.cbCeleX->isChecked());
    dlg.BCancel->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(Unchanged(before, *DisplObj));

    // The same after Back in a time-domain type, its X range and kind
    // touched too.
    DisplObj->Types[DtLogTdr].TypX = XkLine;
    // Both the user and the Back range of the line axis are set, so Back changes what the X edits
    // show.
    TAxis& line = DisplObj->XAxes[XkLine];
    line.MinUser = 0.1000003L, line.MaxUser = 3.3333333L;
    line.MinBack = 0.05L, line.MaxBack = 12.345678L;
    DisplObj->Typ = DtLogTdr;
    const TDispl tdrBefore = *DisplObj;
    Show(DtLogTdr);
    dlg.bBack->click();
    dlg.edXmin->setText("0.2");
    // Buttons of the X-type group are looked up by X kind, so XkTime selects the time axis.
    dlg.bgXtype->button(XkTime)->click();
    dlg.BCancel->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(Unchanged(tdrBefore, *DisplObj));
}

// Default closes the dialog and sets UseDflt, and the window minimum becomes the default. The -7
// typed just before is not taken, so MinUser stays -50.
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
    // With no measured data, Autoscale shows a single prompt and closes the dialog. The typed -7
    // is not stored.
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
    // The rows pair an old minimum with the text OK sees. oldMin 1.0001 with "1.0001" typed is the
    // same value, so no recomputation. 1.0001 with "1.0004" is recomputed although both differ
    // only past the three shown digits. OK as shown on 1 keeps the value.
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
    // Both generator slots are filled, but only generator 0 is present and given limits and a
    // step. Together with reflection as the only active device and DevRefl, this lets the
    // time-domain band be measured.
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
        // With the FFT method the point-count edit is disabled and left empty.
        EXPECT_FALSE(dlg.edPoints->isEnabled());
        EXPECT_EQ(Text(dlg.edPoints), "");
        if (c.typed)
            dlg.edXmin->setText(c.typed);
        else
            dlg.edXmin->setText(QString::fromStdString(FloatToText3(c.oldMin)));
        // All three validity flags are set before each OK, so ValidC being false afterwards shows
        // the result was marked for recomputation. The point count NxFT must stay as it was, and
        // TdrType must become DtTrueTdr.
        t.ValidT = t.ValidP = t.ValidC = true;
        const int32_t points = t.NxFT;
        ASSERT_TRUE(dlg.btOKClick());
        EXPECT_EQ(t.ValidC, !c.recomputed);
        EXPECT_EQ(t.NxFT, points);
        EXPECT_EQ(t.TdrType, DtTrueTdr);
    }
    // No prompt is expected in any row; each one shown fails the test with its text.
    for (const auto& p : script.Prompts())
        ADD_FAILURE() << p.text;
}

} // namespace
