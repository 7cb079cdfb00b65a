// Simulation body of the start-up: no link, no server, no version check and
// no file transfer; every module is created present, so only the no-device
// answer can end it.

#include "ui/Startup.h"

#include "core/FilesWin.h"
#include "core/Kuf.h"
#include "core/Maux.h"

void StartSystem(TStartup& s) {
    KufObj->Init();
    TransferSystemInfo();
    if (StartupHooks.BuildAdcMenu)
        StartupHooks.BuildAdcMenu();
    ReadSpeConfig();
    std::string fileLine, description, version, copyright;
    GetProgramInfo(fileLine, description, version, copyright);
    s.Caption = std::string("Vantor Microwave Analyzer - Simulation") + " V " + version;
    FinishStartSystem(s);
}
