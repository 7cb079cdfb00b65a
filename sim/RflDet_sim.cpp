#include "core/RflDet.h"

// Simulation edition: no temperature model; every law keeps its plain
// polynomial.
void TRflDet::EvalTemperature() {
    for (auto& d : Dets)
        DetLawResetPolyn(d.Law);
}
