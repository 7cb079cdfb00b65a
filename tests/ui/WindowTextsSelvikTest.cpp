// The instrument program's windows show their texts whole: the texts walk
// (support/WindowWalk.h) over every window its menus and tool buttons open,
// started against the instrument-server emulator, with the port dialog that
// only this program has.

#include "sim/ProgramStart.h"

#include "ui/FileTransf.h"

#include "support/EmuPoints.h"
#include "support/InstrEmu.h"
#include "support/WindowWalk.h"

#include <QFile>

#include <string>
#include <vector>

namespace {

using namespace windowwalk;

class SelvikWindowTexts : public ProgramStartTest {
  protected:
    void SetUp() override {
        ProgramStartTest::SetUp();
        ASSERT_TRUE(emu.Ok());
        // The port the user chose: the emulator's pseudo-terminal.
        QFile cfg(QString::fromStdString(UserDir + "RS232.CFG"));
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
        cfg.write(emu.PortConfig().c_str());
    }
    void WalkEveryWindow(const std::string& prefix) {
        const TEmuGen& gen = emu.Gen(0);
        std::vector<TEmuPoint> pts(401);
        for (size_t i = 0; i < pts.size(); ++i) {
            pts[i].Fre = static_cast<int32_t>(gen.FreMinDev + (gen.FreMaxDev - gen.FreMinDev) *
                                                                  static_cast<double>(i) / 400.0);
            pts[i].Spe = static_cast<uint16_t>(6000 + 10 * (i % 50));
        }
        device.SetPoints(pts);
        {
            // The start offers to fetch the instrument's files: No.
            prompts.Button(mrNo);
            ModalDriver no([](QWidget* w) {
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
            });
            StartAsTheProgramDoes();
        }
        std::vector<TWalkWindow> windows =
            SharedWalkWindows({[this](const char* name) { Use(name); }, [this] { SweepOnce(); }});
        // The first start's question, as the installed prompt shows it.
        windows.push_back({"transfer-prompt",
                           [this]() -> QWidget* {
                               TFileTransf prompt(form);
                               prompt.Ask();
                               return nullptr;
                           },
                           {},
                           true});
        windows.push_back({"port-dialog",
                           [this]() -> QWidget* {
                               Use("miRS232");
                               return nullptr;
                           },
                           {},
                           true});
        WalkWindows(windows, prefix);
    }
    InstrumentEmulator emu;
    EmuPointDevice device{emu};
};

TEST_F(SelvikWindowTexts, EveryWindowShowsItsLongestValuesWhole) {
    WalkEveryWindow("texts-selvik-");
}

// The same on a real X screen: its font resolution and its platform's
// metrics.
using SelvikWindowTextsX11 = SelvikWindowTexts;

TEST_F(SelvikWindowTextsX11, EveryWindowShowsItsLongestValuesWholeOnTheDesktop) {
    WalkEveryWindow("texts-selvik-x11-");
}

} // namespace
