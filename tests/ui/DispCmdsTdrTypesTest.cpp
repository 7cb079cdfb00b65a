// The time-domain display types picked from the TDR menu's Y-axis items with
// markers on: each marker stays at its point, is drawn there on the new
// chart and the markers window reads it in the new type. The readouts are
// worked out here from the transform's result itself.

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
#include "support/UiApp.h"
#include "ui/Displ.h"
#include "ui/GrD.h"
#include "ui/Main.h"
#include "ui/MrkD.h"
#include "ui/MrkFrm.h"
#include "ui/TdrCmds.h"
#include "ui/TmerD.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTableWidget>

#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

namespace {

constexpr int32_t MHz = 100000;
constexpr int Markers = 3;

std::string Fix(long double x, int decimals) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*Lf", decimals, x);
    return b;
}

// The reflectometer sweeping 500..600 MHz in 101 points on the emulator,
// the main window with the Display and TDR commands, the markers window
// open; then time-domain mode entered from the Display menu and the result
// of a sweep over a line with two echoes (an open's +0.6 at 4 ns round
// trip, a short's -0.4 at 10 ns), three markers on its peaks and a flank.
class TdrTypesFromMenus : public ::testing::Test {
  protected:
    void SetUp() override {
        UiApp();
        link.Home().WriteFile("VANTOR.CFG", "DEVNAME=Vantor 9\r\n");
        PlanReflectometerSweep(false);
        rig = std::make_unique<GraphRig>(640, 480);
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        InstallDisplayCommands(*form);
        InstallTdrCommands(*form);
        MainHooks.OfferedDisplayTypes = [] { return DisplayMenuTypes(DisplObj->Permitted); };
        form->BuildDisplayMenu();
        CreateMrkForm(form.get());
        MrkForm->show();
        DisplObj->Typ = DtLogMag;
        TdrObj->TdrType = DtTrueTdr;
        RedrawAll(0);

        QAction* tdr = form->Item("TDR2");
        ASSERT_NE(tdr, nullptr);
        tdr->trigger();
        ASSERT_EQ(DisplObj->Typ, DtTrueTdr);
        Measure();
        MarkersOn(Markers);
        // On the highest and the lowest point of the response, and on the
        // flank beside the highest.
        const int32_t count = TdrObj->XCount;
        ASSERT_GT(count, 40);
        int32_t hi = 0, lo = 0;
        for (int32_t i = 1; i < count; ++i) {
            if (Result(i) > Result(hi))
                hi = i;
            if (Result(i) < Result(lo))
                lo = i;
        }
        ASSERT_GT(Result(hi), 0.1L);
        ASSERT_LT(Result(lo), -0.1L);
        MarkerIndex[1] = hi;
        MarkerIndex[2] = lo;
        MarkerIndex[3] = hi + 2 < count ? hi + 2 : hi - 2;
        for (int n = 1; n <= Markers; ++n)
            RedrawMarker(n);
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

    void Measure() {
        TTdr& t = *TdrObj;
        const long double two = 2 * std::numbers::pi_v<long double>;
        for (int32_t b = 0; b < TdrBinCount; ++b) {
            const long double f = FreToHz(b * t.Fstep);
            const std::complex<long double> s = 0.6L * std::polar(1.0L, -two * f * 4e-9L) -
                                                0.4L * std::polar(1.0L, -two * f * 10e-9L);
            t.SpecRe[b] = s.real();
            t.SpecIm[b] = s.imag();
        }
        t.ValidS = true;
        t.ValidC = false;
        RedrawAll(3);
        ASSERT_TRUE(t.ValidC);
    }
    // The transform's real result at shown point i.
    static long double Result(int32_t i) {
        const TTdr& t = *TdrObj;
        if (t.MethodFT != 1)
            return t.ResRe[static_cast<std::size_t>(i)];
        int64_t a = (int64_t{t.XFirst} + i) % t.Nfft;
        if (a < 0)
            a += t.Nfft;
        return t.ResRe[static_cast<std::size_t>(a)];
    }
    std::string Shown(int col, int row) const {
        const QTableWidgetItem* it = MrkForm->sgMrk->item(row, col);
        return it ? it->text().toStdString() : std::string();
    }

    EmuLink link;
    std::unique_ptr<GraphRig> rig;
    std::unique_ptr<TForm1> form;
};

// What each type shows of a result y: the type's value and its readout's
// decimals.
struct TypeRow {
    const char* item;
    int type;
    int decimals;
    std::function<long double(long double)> value;
    const char* picture;
};
const TypeRow TypeRows[] = {
    {"Abs1", DtAbsTdr, 1, [](long double y) { return 1000 * std::fabs(y); }, "markers_abs_tdr"},
    {"LogMag1", DtLogTdr, 2, [](long double y) { return 20 * std::log10(std::fabs(y)); },
     "markers_log_tdr"},
    {"Vswr1", DtVswrTdr, 2, [](long double y) { return (1 + std::fabs(y)) / (1 - std::fabs(y)); },
     "markers_vswr_tdr"},
    {"True1", DtTrueTdr, 1, [](long double y) { return 1000 * y; }, nullptr},
};

TEST_F(TdrTypesFromMenus, EveryYAxisItemDrawsTheMarkersAndReadsThemInItsType) {
    int32_t at[Markers + 1] = {};
    std::string x[Markers + 1];
    for (int n = 1; n <= Markers; ++n) {
        at[n] = MarkerIndex[n];
        x[n] = MrkXText[n];
        ASSERT_FALSE(x[n].empty());
    }
    for (const TypeRow& r : TypeRows) {
        SCOPED_TRACE(DisplTypeNames[r.type]);
        QAction* item = form->Item(r.item);
        ASSERT_NE(item, nullptr);
        item->trigger();
        ASSERT_EQ(DisplObj->Typ, r.type);
        EXPECT_EQ(TdrObj->TdrType, r.type);
        EXPECT_TRUE(item->isChecked());
        // A rectangular chart: one value column.
        EXPECT_EQ(MrkForm->sgMrk->columnCount(), 4);
        for (int n = 1; n <= Markers; ++n) {
            SCOPED_TRACE(n);
            ASSERT_TRUE(MrkSet.Allowed[n]);
            const int32_t i = MarkerIndex[n];
            // Still at its point of the time axis, and drawn on it.
            EXPECT_EQ(i, at[n]);
            EXPECT_EQ(MrkXText[n], x[n]);
            const long double v = r.value(Result(i));
            EXPECT_EQ(DrawnX[n], TraceScreenX[i]);
            EXPECT_EQ(DrawnY[n], TraceScreenY[0][i]);
            EXPECT_EQ(DrawnY[n], YToPixel(v));
            // The window's row: its X and its readout in this type.
            const int row = MrkTable.Riad[n];
            ASSERT_GT(row, 0);
            EXPECT_EQ(Shown(2, row), x[n]);
            EXPECT_EQ(Shown(3, row), Fix(v, r.decimals));
            EXPECT_EQ(MrkValue[n], DisplObj->YValues[i]);
        }
        if (r.picture) {
            EXPECT_FALSE(rig->Save(r.picture).empty());
        }
    }
}

// Each type keeps its own X kind: a type shown against time after one shown
// against line distance finds the markers at the same place of the line.
TEST_F(TdrTypesFromMenus, ATypeOnAnotherXKindFindsTheMarkersAtTheirPlace) {
    const auto pick = [this](const char* name) {
        QAction* a = form->Item(name);
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    };
    // Abs against time, True against line distance (as it started).
    pick("Abs1");
    pick("miTime");
    ASSERT_EQ(DisplObj->Types[DtAbsTdr].TypX, XkTime);
    pick("True1");
    ASSERT_EQ(DisplObj->Typ, DtTrueTdr);
    ASSERT_EQ(DisplObj->Types[DtTrueTdr].TypX, XkLine);
    // Before each change the markers are moved, as the arrow keys move them,
    // in the kind shown then.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"Abs item", [&] { pick("Abs1"); }},
        {"True item", [&] { pick("True1"); }},
        {"type Abs", [this] { ChangeDisplayType(*form, DtAbsTdr); }},
        {"type True", [this] { ChangeDisplayType(*form, DtTrueTdr); }},
    };
    int step = 5;
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        int32_t at[Markers + 1] = {};
        for (int n = 1; n <= Markers; ++n) {
            MarkerIndex[n] += step;
            RedrawMarker(n);
            at[n] = MarkerIndex[n];
        }
        step = -step;
        const uint8_t kind = DisplObj->Types[DisplObj->Typ].TypX;
        change();
        ASSERT_NE(DisplObj->Types[DisplObj->Typ].TypX, kind);
        for (int n = 1; n <= Markers; ++n) {
            SCOPED_TRACE(n);
            const int32_t i = MarkerIndex[n];
            EXPECT_EQ(i, at[n]);
            EXPECT_EQ(DrawnX[n], TraceScreenX[i]);
            EXPECT_EQ(Shown(2, MrkTable.Riad[n]), MrkXText[n]);
        }
    }
}

} // namespace
