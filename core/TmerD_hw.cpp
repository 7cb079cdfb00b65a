// Instrument body of the per-point processing: the values come from the raw
// readings that the point frame brought.

#include "core/TmerD.h"

#include "core/Kuf.h"
#include "core/Spe_m.h"

void ProcessPoint(int32_t p) {
    TKuf& k = *KufObj;
    // Only points of the current table: anything else has no readings of
    // this sweep.
    if (p < 0 || p >= k.N)
        return;
    if (k.Refl && k.Refl->Active) {
        complex G{};
        Extended P = 0;
        k.ReflectionAt(p, G, P);
        StoreReflection(p, G, P);
    }
    if (k.Skalar && k.Skalar->Active)
        ProcessScalarVolts(p, k.Skalar->Raw[static_cast<std::size_t>(p)] / CountsPerVolt);
    if (k.Spe && k.Spe->Active)
        ProcessSpectrumDbm(p, TSpe::ReadingToDbm(k.Spe->Readings[static_cast<std::size_t>(p)]) +
                                  k.Spe->OfsetDB);
    ShowProcessedPoint(p);
}
