#include "core/Daq_m.h"

#include "sim/SimIdentity.h"

// Simulation edition: a present card with four named input ranges.
void TDaq::Init() {
    InitShared();
    SerNo = "none";
    SimDaqDevInfo(DevInfo);
    DevInfo.SerNo = SerNo;
    CopyInfoToDev();
}
