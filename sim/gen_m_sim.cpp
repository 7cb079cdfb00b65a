#include "core/gen_m.h"

// Simulation edition: a present generator of 15.625 MHz to 2.52 GHz whose
// level can be set from -40 to +10 dBm.
void TGen::Init() {
    InitCommon();
    TypeName = "Simulated";
    SerNo = "none";
    FreMinDev = 1562500;
    FreMaxDev = 252000000;
    SetPowerLimits(true, -40, 10);
}

// The simulated generator has no calibration power to disagree with.
void CheckGenCalPower(bool /*reflActive*/, Extended /*calPower*/) {}
