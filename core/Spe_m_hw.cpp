#include "core/Spe_m.h"

// Instrument edition: the analyzer stays absent until the instrument's
// configuration reply says otherwise, and that reply sets its limits.
void TSpe::Init() {
    InitCommon();
    if (Present)
        SetLimits(FreMinDev, FreMaxDev, 2048);
}

void TSpe::SettingsDefaults() {
    SettingsCommon();
    Active = false;
}
