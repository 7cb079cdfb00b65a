// Simulation body of the system composition seam (see ui/SysInfo.h).

#include "ui/SysInfo.h"

#include "core/Maux.h"

TSystemInfo SystemInfoText() {
    // The simulated system information; the server is not asked.
    TransferSystemInfo();
    TSystemInfo info = ComposeSystemInfo();
    info.ServerVersion = 0;
    AddServerLine(info, "Simulated");
    return info;
}

std::string RecommendationText(uint16_t /*best*/, uint16_t /*version*/) {
    return {};
}
