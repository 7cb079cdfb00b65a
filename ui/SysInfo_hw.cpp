// Instrument body of the system composition seam (see ui/SysInfo.h).

#include "ui/SysInfo.h"

#include "core/Maux.h"

#include <string>

TSystemInfo SystemInfoText() {
    // The system information refreshes the data-acquisition record first.
    TransferSystemInfo();
    TSystemInfo info = ComposeSystemInfo();
    int32_t version = 0;
    std::string identity;
    if (TransferServerInfo(version, identity) && version >= 0 && version <= 0xFFFF) {
        info.ServerVersion = static_cast<uint16_t>(version);
        AddServerLine(info, "V " + std::to_string(version) + "  " + identity);
    } else {
        info.ServerVersion = 0;
        AddServerLine(info, "Not identified");
    }
    return info;
}

std::string RecommendationText(uint16_t best, uint16_t version) {
    if (best == 0 || best == version)
        return {};
    return "(Recommended: V " + std::to_string(best) + " - some functions may not work now)";
}
