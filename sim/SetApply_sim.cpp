// Simulation body of the master-calibration loader: the synthetic
// calibration, which is always valid.

#include "ui/SetApply.h"

#include "calib/RflCal.h"
#include "core/Kuf.h"

void LoadRflMasterCal(bool /*showMsg*/) {
    if (!KufObj || !KufObj->Refl || !KufObj->Refl->Cal)
        return;
    TRflCal& cal = *KufObj->Refl->Cal;
    cal.LoadMasterCalFile();
    cal.Loaded = true;
    cal.FileDate = 0;
    // "Simulated/none": the simulation keeps four characters of serial.
    AdoptMasterCal(4);
}
