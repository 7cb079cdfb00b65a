// The instrument program's first start: the default files copied into an
// empty home, the start-up against the server emulator fetching the new
// instrument's files, the automatic setup over the instrument's whole range,
// one sweep, and a picture of the main window under the build folder.

#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/gen_m.h"
#include "support/EmuPoints.h"
#include "support/InstrEmu.h"
#include "support/ProgramWindows.h"
#include "ui/TmerD.h"

#include <cmath>

namespace {

class SelvikFirstStart : public FirstStartTest {
  protected:
    void SetUp() override {
        FirstStartTest::SetUp();
        ASSERT_TRUE(emu.Ok());
        // The port the user chose: the emulator's pseudo-terminal.
        QFile cfg(QString::fromStdString(UserDir + "RS232.CFG"));
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
        cfg.write(emu.PortConfig().c_str());
    }
    InstrumentEmulator emu;
    EmuPointDevice device{emu};
};

// The spectrum the scripted device reads across the band, x from 0 to 1
// (dBm): a slow roll-off with a notch at 0.6.
double SpectrumAt(double x) {
    return -20.0 - 15.0 * x - 25.0 * std::exp(-std::pow((x - 0.6) / 0.03, 2));
}

TEST_F(SelvikFirstStart, ShowsTheMeasuredSweepOverTheInstrumentsWholeRangeFillingTheFrame) {
    const TEmuGen& gen = emu.Gen(0);
    const int n = 401;
    std::vector<TEmuPoint> pts(n);
    for (int i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / (n - 1);
        pts[i].Fre = static_cast<int32_t>(gen.FreMinDev + x * (gen.FreMaxDev - gen.FreMinDev));
        pts[i].Spe =
            static_cast<uint16_t>(std::lround((SpectrumAt(x) - SpeMinDbm) * SpeCountsPerDb));
    }
    device.SetPoints(pts);
    // The new instrument's files are fetched at its first start.
    TEmuFile system;
    const std::string text = "[Measurement system configuration]\r\nDEVNAME=Vantor 9\r\n";
    system.Data.assign(text.begin(), text.end());
    emu.PutFile("C:\\SRV\\VANTOR.CFG", system);
    script.Button(mrYes).Button(mrOk);
    Start();
    EXPECT_TRUE(script.AllAnswered());
    const auto messages = script.Of(PromptScript::Kind::Message);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].text.find("VANTOR.CFG  - OK"), std::string::npos) << messages[1].text;

    // The automatic setup spans the instrument's whole range.
    const TIniFile stp(UserDir + "Selvik0.stp");
    const double f0 = 10.0 * stp.ReadInteger("Measurement system setup", "Fstart1", 0);
    const double f1 = 10.0 * stp.ReadInteger("Measurement system setup", "Fstop1", 0);
    ASSERT_TRUE(KufObj->Gen[0]->Present);
    EXPECT_EQ(f0, 10.0 * KufObj->Gen[0]->FreMinDev);
    EXPECT_EQ(f1, 10.0 * KufObj->Gen[0]->FreMaxDev);

    MeasureOnce();
    CheckGraphFillsTheFrame();
    CheckToolBarGlyphs();
    WritePicture("first-start-selvik.png");
    // The graph spans the setup's band (the axis in MHz) ...
    EXPECT_DOUBLE_EQ(static_cast<double>(DisplObj->WinXMin) * 1e6, f0);
    EXPECT_DOUBLE_EQ(static_cast<double>(DisplObj->WinXMax) * 1e6, f1);
    // ... and shows what the instrument read: the notch where it was, as
    // deep as it was (a pixel is under a decibel on this scale).
    const QPoint low = LowestTracePixel(PortColor[6]);
    ASSERT_GE(low.x(), 0) << "no spectrum trace in the plot";
    EXPECT_NEAR(XAtColumn(low.x()) * 1e6, f0 + 0.6 * (f1 - f0), 0.01 * (f1 - f0));
    EXPECT_NEAR(YAtRow(low.y()), SpectrumAt(0.6), 1.0);
}

} // namespace
