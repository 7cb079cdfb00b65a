// The simulation program's first start: the default files copied into an
// empty home, the automatic setup measuring the default model, one sweep,
// and a picture of the main window under the build folder.

#include "support/ProgramWindows.h"
#include "ui/Displ.h"
#include "ui/TmerD.h"

namespace {

using TollakFirstStart = FirstStartTest;

TEST_F(TollakFirstStart, ShowsTheDefaultModelsResonanceOnAGraphFillingTheFrame) {
    Start();
    const TIniFile stp(UserDir + "Tollak0.stp");
    const double f0 = 10.0 * stp.ReadInteger("Measurement system setup", "Fstart1", 0);
    const double f1 = 10.0 * stp.ReadInteger("Measurement system setup", "Fstop1", 0);
    const double resonance = std::stod(stp.ReadString("System simulation setup", "Freson", "0"));
    const double quality = std::stod(stp.ReadString("System simulation setup", "Quality", "0"));
    ASSERT_LT(f0, resonance);
    ASSERT_GT(f1, resonance);
    MeasureOnce();
    CheckGraphFillsTheFrame();
    CheckToolBarGlyphs();
    WritePicture("first-start-tollak.png");
    EXPECT_TRUE(script.Prompts().empty());

    // The graph spans the setup's band (the axis in MHz).
    ASSERT_NE(DisplObj, nullptr);
    EXPECT_DOUBLE_EQ(static_cast<double>(DisplObj->WinXMin) * 1e6, f0);
    EXPECT_DOUBLE_EQ(static_cast<double>(DisplObj->WinXMax) * 1e6, f1);
    // The reflection trace's lowest pixel in the plot is at the resonance,
    // within a quarter of its half-power width, and the dip reaches well
    // down the plot without running off it: readable on this scale.
    const QPoint low = LowestTracePixel(PortColor[1]);
    ASSERT_GE(low.x(), 0) << "no reflection trace in the plot";
    EXPECT_NEAR(XAtColumn(low.x()) * 1e6, resonance, resonance / quality / 4);
    EXPECT_GT(low.y() - PlotTop, PlotHeight / 3);
    EXPECT_LT(low.y(), PlotBottom - 2);
}

} // namespace
