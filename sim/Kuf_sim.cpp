// Simulation bodies of the measurement system: every module present, the
// reflection from the device-under-test model, and the simulated raw data
// of a sweep.

#include "core/Kuf.h"

#include "core/ScaDet.h"

// Simulation edition: the analyzer exists and measures whatever its detector
// file says.
void TSkalar::Init() {
    InitCommon();
    Present = true;
    Active = true;
}

// Simulation edition: present whether or not "VANTOR.CFG" is found; the
// file still sets what it names.
void TKuf::Init() {
    InitModules();
    TypeName = "Simulated";
    Name = "Simul";
    const int32_t before = Err;
    Err = 0;
    ReadConfig("VANTOR.CFG", PlaceUser);
    // A missing file is no error for the simulation.
    Present = true;
    Err = before;
    TgateUs = 16;
}
