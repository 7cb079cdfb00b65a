/*
 * Instrument edition of TDaq::Init: the device is absent, and its placeholder identity is mirrored
 * into DevInfo.
 */
#include "core/Daq_m.h"

void TDaq::Init() {
    InitShared();
    TypeName = "Device Info not Loaded";
    SerNo = "none";
    Present = false;
    DevInfo.Present = Present;
    DevInfo.TypeName = TypeName;
    DevInfo.SerNo = SerNo;
}
