// The time-domain object wired to the sweep loop and to the display: each
// sweep's transform reaches the shown values, the run keeps its result, the
// errors of a run are shown once, and the X and Y values land on the plot's
// columns and rows.

#include "support/Near.h"
#include "support/PromptScript.h"
#include "support/TdrRig.h"

#include "calib/TauxD.h"
#include "core/Kuf.h"
#include "core/TmerD.h"
#include "core/WinDirs.h"
#include "ui/GrD.h"
#include "ui/TauxD.h"
#include "ui/TmerD.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int32_t MHz = 100000; // 10 Hz counts

// True TDR over one-way time, FFT method, 1024 points from bin 1.
void Plan(TdrRig& r) {
    r.SetXKind(XkTime);
    r.tdr.NumBits = 10;
    r.tdr.Fmin = 1;
    r.tdr.Fmax = 3000 * MHz;
    r.tdr.MethodFT = 1;
    r.tdr.PlanFrequencies();
    r.tdr.ValidF = true;
}

// A rig with the hooks installed and a user folder of its own, started from
// a folder nobody may write to (as a desktop launcher starts the program in
// "/"; /proc refuses even root).
struct TdrWiring : ::testing::Test {
    QTemporaryDir dir;
    QString old = QDir::currentPath();
    std::string oldUserDir = UserDir;
    TdrRig r;
    int32_t* ownColumns = nullptr;
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir::setCurrent("/proc"));
        UserDir = dir.path().toStdString() + "/";
        if (!TraceScreenX) {
            AllocGraphXBuffer();
            ownColumns = TraceScreenX;
        }
        Plan(r);
        InstallTdrHooks();
    }
    void TearDown() override {
        QDir::setCurrent(old);
        UserDir = oldUserDir;
        if (ownColumns)
            FreeGraphXBuffer();
        DisplayHooks = TDisplayHooks{};
        KufHooks = TKufHooks{};
        SweepHooks = TSweepHooks{};
        AutoscaleHooks = TAutoscaleHooks{};
        TdrModeHooks = TTdrModeHooks{};
        SetShownPoints(0);
    }
    bool RecoveryFileWritten() const { return QFile::exists(dir.filePath("$$$.TDR")); }
    // One-way nanoseconds of FFT index n.
    Extended Ns(int32_t n) const { return n * r.tdr.BinTime / 2e-9L; }
};

TEST_F(TdrWiring, EachSweepIsTransformedAndShownAndTheRunKeepsItsResult) {
    PromptScript script;
    r.SetXRange(0, Ns(200));
    ASSERT_EQ(SweepHooks.TdrPrepare(), 0);
    ASSERT_EQ(r.tdr.XFirst, 0);

    // Two sweeps into the same arrays, as a run does: the second result
    // owes nothing to the first.
    for (const Extended rho : {0.3L, -0.45L}) {
        r.Reflections({{rho, 60 * r.tdr.BinTime}, {0.1L, 517 * r.tdr.BinTime}});
        SweepHooks.TdrSweepEnded(true, false);
        SweepHooks.TdrCompute();
        ASSERT_TRUE(r.tdr.ValidC);
        EXPECT_TRUE(DataValid);
        EXPECT_EQ(ShownPoints, r.tdr.XCount);
        EXPECT_TRUE(NearAbs(DisplObj->YValues[60], 1000 * rho, 1e-12L)) << double(rho);

        TdrRig fresh;
        Plan(fresh);
        fresh.tdr.SpecRe = r.tdr.SpecRe;
        fresh.tdr.SpecIm = r.tdr.SpecIm;
        fresh.tdr.ValidS = true;
        fresh.Compute();
        for (int32_t n = 0; n < r.tdr.Nfft; ++n)
            ASSERT_TRUE(NearAbs(r.tdr.ResRe[n], fresh.tdr.ResRe[n], 1e-18L)) << n;
    }
    EXPECT_TRUE(script.Prompts().empty());
    EXPECT_FALSE(RecoveryFileWritten());

    SweepHooks.TdrRunEnded();
    EXPECT_EQ(r.tdr.SaveRe, r.tdr.SpecRe);
    EXPECT_EQ(r.tdr.SaveIm, r.tdr.SpecIm);
    ASSERT_TRUE(RecoveryFileWritten());
    // The recovery file brings the same spectrum back.
    const auto spec = r.tdr.SpecRe;
    std::fill(r.tdr.SpecRe.begin(), r.tdr.SpecRe.end(), Extended{0});
    bool cancelled = false;
    ASSERT_TRUE(r.tdr.SaveLoad(1, false, true, cancelled));
    EXPECT_EQ(r.tdr.SpecRe, spec);
}

// A first sweep that did not complete shows "sweep aborted" once, leaves the
// display without data and the run without a recovery file; a band with no
// bin to measure ends the run with its message and an empty display.
TEST_F(TdrWiring, ErrorsOfARunAreShownOnceAndLeaveNoData) {
    {
        PromptScript script;
        ASSERT_EQ(SweepHooks.TdrPrepare(), 0);
        r.Reflections({{0.3L, 60 * r.tdr.BinTime}});
        r.tdr.ValidS = false;
        SweepHooks.TdrSweepEnded(false, false);
        SweepHooks.TdrCompute();
        EXPECT_FALSE(r.tdr.ValidC);
        EXPECT_FALSE(DataValid);
        EXPECT_EQ(ShownPoints, 0);
        ASSERT_EQ(script.Of(PromptScript::Kind::Message).size(), 1u);
        EXPECT_EQ(script.Prompts()[0].text, r.tdr.ErrorMessage(71));
        SweepHooks.TdrRunEnded();
        EXPECT_FALSE(RecoveryFileWritten());
    }
    {
        PromptScript script;
        SetShownPoints(25);
        r.tdr.Fmin = r.tdr.Fmax = 3000 * MHz; // above the last bin
        r.tdr.NumBits = 4;
        ASSERT_EQ(SweepHooks.TdrPrepare(), 78);
        SweepHooks.TdrResetDisplay();
        EXPECT_EQ(ShownPoints, 0);
        EXPECT_EQ(r.tdr.GetError(), 0);
        ASSERT_FALSE(script.Of(PromptScript::Kind::Message).empty());
        EXPECT_EQ(script.Of(PromptScript::Kind::Message).back().text, r.tdr.ErrorMessage(78));
    }
}

// The X values go to the plot's columns from its left edge to its right,
// the shown values to rows from its top to its bottom; a cleared result
// leaves the display without data.
TEST_F(TdrWiring, ValuesLandOnThePlotAndAClearedResultEmptiesATimeDomainDisplay) {
    const int16_t oldW = PlotWidth, oldH = PlotHeight;
    PlotWidth = 400;
    PlotHeight = 300;
    r.SetXRange(0, Ns(200));
    ASSERT_EQ(SweepHooks.TdrPrepare(), 0);
    r.Reflections({{0.3L, 60 * r.tdr.BinTime}});
    SweepHooks.TdrCompute();
    ASSERT_TRUE(r.tdr.ValidC);

    const int32_t last = r.tdr.XCount - 1;
    SetWorldWindow(r.tdr.XVals[0], r.tdr.XVals[last], 0, 300);
    r.tdr.XAxisToScreen();
    EXPECT_EQ(TraceScreenX[0], 0);
    EXPECT_EQ(TraceScreenX[last], 400);
    EXPECT_EQ(TraceScreenX[last / 2], std::lround(400.0L * (last / 2) / last));
    std::vector<int32_t> rows(TdrResCount, -1);
    r.tdr.ResultToDisplay(rows.data());
    EXPECT_EQ(rows[60], 0);    // 300 mU at the top
    EXPECT_EQ(rows[151], 300); // nothing at the bottom

    EXPECT_TRUE(DataValid);
    r.tdr.Invalidate("W"); // the result stands
    EXPECT_TRUE(DataValid);
    r.tdr.Invalidate("C");
    EXPECT_FALSE(DataValid);
    EXPECT_EQ(ShownPoints, 0);
    // A frequency display shows the sweep's points, not the result.
    DisplObj->Typ = DtLogMag;
    SetShownPoints(401);
    r.tdr.Invalidate("C");
    EXPECT_EQ(ShownPoints, 401);
    PlotWidth = oldW;
    PlotHeight = oldH;
}

// Recover in TDR mode finishes with the saved copy written and the result
// shown.
TEST_F(TdrWiring, RecoverShowsTheRestoredResultAndWritesTheRecoveryFile) {
    PromptScript script;
    r.SetXRange(0, Ns(200));
    r.Reflections({{0.3L, 60 * r.tdr.BinTime}});
    r.tdr.SaveRe = r.tdr.SpecRe;
    r.tdr.SaveIm = r.tdr.SpecIm;
    std::fill(r.tdr.SpecRe.begin(), r.tdr.SpecRe.end(), Extended{0});
    LoadTdrData(false);
    EXPECT_TRUE(r.tdr.ValidC);
    EXPECT_EQ(ShownPoints, r.tdr.XCount);
    EXPECT_TRUE(NearAbs(DisplObj->YValues[60], 300, 1e-12L));
    EXPECT_TRUE(RecoveryFileWritten());
    EXPECT_TRUE(script.Prompts().empty());
}

} // namespace
