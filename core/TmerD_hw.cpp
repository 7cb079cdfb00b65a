// Instrument body of the per-point processing: the values come from the raw
// readings that the point frame brought.

#include "core/TmerD.h"

#include "core/Kuf.h"
#include "core/Spe_m.h"

void ProcessPoint(int32_t p) {
    if (p < 0 || p >= MaxPtsCount)
        return;
    TKuf& k = *KufObj;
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
