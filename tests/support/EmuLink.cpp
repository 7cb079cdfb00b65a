/*
 * Brings the program's link up against an InstrumentEmulator for one test and tears it down again.
 * Globals and test knobs are reset in both directions, so one test does not see another's state.
 */
#include "EmuLink.h"

#include "core/Globals.h"
#include "core/Maux.h"
#include "core/RS232.h"
#include "core/WinDirs.h"

#include <QCoreApplication>

void EnsureCoreApp() {
    if (QCoreApplication::instance())
        return;
    // Static, because QCoreApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "selvik_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // lives as long as the test process
}

EmuLink::EmuLink(double waitScale, int readTimeoutMs, const std::string& extraConfig) {
    EnsureCoreApp();
    FreeGlobals();
    CreateGlobals();
    const std::string t = std::to_string(readTimeoutMs);
    // Written before InitRs232Obj, so the file naming the emulator's slave path already exists
    // when the link object is made.
    home_.WriteFile("RS232.CFG", "[RS232 configuration]\r\nPORTNUM=" + emu_.SlavePath() +
                                     "\r\nRS_RDTOUTCON=" + t + "\r\nUSB_RDTOUTCON=" + t + "\r\n" +
                                     extraConfig);
    SetWaitScale(waitScale);
    SetDownloadLimit(0);
    MauxHooks = TMauxHooks{};
    InitRs232Obj(0);
}

EmuLink::~EmuLink() {
    FreeGlobals();
    SetWaitScale(1.0);
    SetDownloadLimit(0);
    SetTickOffset(0);
    MauxHooks = TMauxHooks{};
}

T232& EmuLink::Link() {
    return *Rs232Obj;
}

std::string EmuLink::UserDir() const {
    return ::UserDir;
}
