#pragma once
// Identities of the simulated modules that more than one simulation body
// hands out.

#include "core/Daq_m.h"

// The acquisition card's block as the simulated system information gives
// it: present, type name "Simulated", four input ranges "5 mV" to "5 V". The
// serial number is the caller's.
inline void SimDaqDevInfo(TDaqDevInfo& d) {
    const char* const names[] = {"5 mV", "50 mV", "500 mV", "5 V"};
    d.Present = true;
    d.TypeName = "Simulated";
    d.NRanges = 4;
    for (int i = 0; i < 4; ++i)
        d.RangeNames[i] = names[i];
}
