#include "core/Spe_m.h"

// Instrument edition: the analyzer stays absent until the instrument's
// configuration reply says otherwise, and that reply sets its limits.
void TSpe::Init() {
    InitCommon();
    if (Present)
        SetLimits(FreMinDev, FreMaxDev, 2048);
}

void TSpe::SettingsDefaults() {
    Active = false;
    Att = 31;
    Avrg = 16;
    TcorWanted = true;
    GainCtrl = 1;
    RefLevel = 20;
    LO2calPer = 100;
    Preamp = 0;
    Rbw = 0;
    State = 0;
}
