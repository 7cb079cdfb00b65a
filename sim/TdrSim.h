#pragma once
// The simulation edition's time-domain computation changes every bin's
// reflection by the device-under-test model's time-domain method before the
// transform (TTdr::Compute, calib/Tdr.h).

#include "core/Konst.h"

#include <cstdint>
#include <functional>

// Methods: 0 "Vector" leaves (re, im) alone; 1 "Marconi" re := 2 (re^2 + re
// + im^2), im := 0; 2 "Wiltron" re := 2 re, im := 0. Other values change
// nothing.
void ApplyTdrMethod(int32_t how, Extended& re, Extended& im);

// The model's time-domain method (its HowTdr). Until the model installs it
// the simulated computation uses 0, the plain vector transform.
extern std::function<int32_t()> TdrModelMethod;
