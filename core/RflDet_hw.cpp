/*
 * Instrument version of EvalTemperature: when the detector block was accepted, each law's
 * coefficients Nstart..Npolyn, clamped to 0..DetLawMaxPolyn, are evaluated at Temp.Vt.
 */
#include "core/RflDet.h"

#include <algorithm>

void TRflDet::EvalTemperature() {
    if (!TempValid)
        return;
    for (auto& d : Dets) {
        const int from = std::max<int32_t>(d.Law.Nstart, 0);
        const int to = std::min<int32_t>(d.Law.Npolyn, DetLawMaxPolyn);
        for (int k = from; k <= to; ++k)
            d.Law.Polyn[k] = DetectorCoefAt(d, k, Temp.Vt);
    }
}
