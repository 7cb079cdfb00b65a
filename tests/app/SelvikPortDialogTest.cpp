// selvik started against a port where no server answers: instead of ending,
// start-up offers the port dialog; the user types the emulator's device
// there and presses Continue, and start-up goes on with the instrument.

#include "support/EmuLink.h"
#include "support/InstrEmu.h"
#include "support/TempHome.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(SelvikStartUp, ASilentPortOffersThePortDialogAndTheChosenDeviceCompletesStartUp) {
    EnsureCoreApp();
    TempHome home;
    InstrumentEmulator silent;
    InstrumentEmulator emu;
    ASSERT_TRUE(silent.Ok() && emu.Ok());
    silent.WithFaults([](TEmuFaults& f) { f.Silent[36] = -1; });
    home.WriteFile("Korlin/Selvik/RS232.CFG", silent.PortConfig());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.Path()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SELVIK_PICK_PORT", QString::fromStdString(emu.SlavePath()));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(home.Path()));
    p.start(SELVIK_PORT_PICKER, {});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Start-up went on with the chosen device: after the identification the
    // server is asked for its system information and analyzer configuration.
    const bool started = emu.WaitUntil(
        [&emu] {
            const auto c = emu.CodesSeen();
            return std::find(c.begin(), c.end(), 5) != c.end() &&
                   std::find(c.begin(), c.end(), 38) != c.end();
        },
        60000);
    const bool running = p.state() == QProcess::Running;
    p.kill();
    p.waitForFinished(5000);
    const std::string err = p.readAllStandardError().toStdString();
    ASSERT_TRUE(started) << emu.Log() << err;
    EXPECT_TRUE(running) << err;
    EXPECT_NE(err.find("port dialog: COMMUNICATION FAIL:"), std::string::npos) << err;
    const auto silentCodes = silent.CodesSeen();
    EXPECT_EQ(std::count(silentCodes.begin(), silentCodes.end(), 36), 1);
}

} // namespace
