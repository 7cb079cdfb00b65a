#include "core/Dev.h"

// Simulation edition: every device exists from its construction on.
void TDev::Init() {
    InitDefaults();
    Present = true;
}
