#include "core/Spe_m.h"

// Simulation edition: a present analyzer of 10 Hz to 2.52 GHz; being present,
// it takes its working limits at once.
void TSpe::Init() {
    InitCommon();
    TypeName = "Simulated";
    SerNo = "none";
    FreMinDev = 1;
    FreMaxDev = 252000000;
    FreStep = 2;
    IfFre = 205000000;
    if (Present)
        SetLimits(FreMinDev, FreMaxDev, 2048);
}

void TSpe::SettingsDefaults() {
    SettingsCommon();
    Active = true;
}
