/*
 * Instrument edition of TGen::Init, where only the shared identity is set and everything else
 * comes from the instrument. Also holds the check that offers to bring the main generator's power
 * to the reflectometer calibration power.
 */
#include "core/gen_m.h"

#include "core/Maux.h"
#include "ui/InpD.h"

// Instrument edition: everything but the identity comes from the
// instrument's generator setup reply.
void TGen::Init() {
    InitCommon();
}

void CheckGenCalPower(bool reflActive, Extended calPower) {
    const TGen* gen0 = MauxModules.Gen[0];
    if (!gen0 || !gen0->IsPowerAdjustable())
        return;
    // Compares the generator's confirmed power, not the requested GenPow[0]. GenPow[0] is updated
    // only when the user accepts and enters a power.
    const Extended a = gen0->GetPower();
    if (!reflActive || !GenCalPowerDiffers(a, calPower))
        return;
    if (AskYesNo("Generator power (" + TGen::PowerToText(a) + ") differs from" + "\r\n" +
                 "reflectometer calibration power (" + TGen::PowerToText(calPower) +
                 ") :" + "\r\n" + "Measuremet accuracy may suffer." + "\r\n" + "\r\n" +
                 "Do you wish to set generator power now"))
        GenPow[0] = EnterGenPower(0, calPower);
}
