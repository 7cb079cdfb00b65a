// Simulation bodies of the master-calibration routines: the calibration is
// the synthetic one, and no calibration file is read or written.

#include "calib/RflCal.h"

#include "sim/SimAcq.h"

TRflCal::TRflCal() {
    InitCommon();
    MakeSimMasterCal(*this);
}

bool TRflCal::LoadMasterCalFile() {
    MakeSimMasterCal(*this);
    return true;
}

bool TRflCal::SaveLoadRecal(int32_t Mode, bool /*Direct*/) {
    if (Mode != 0 && Mode != 1)
        return false;
    TakeError();
    if (Mode == 1) {
        MakeSimMasterCal(*this);
        StatusRow(5);
    }
    return true;
}
