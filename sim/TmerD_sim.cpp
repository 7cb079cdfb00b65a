// Simulation body of the per-point processing: the values come from the
// device-under-test model; the simulated raw readings are not used.

#include "core/TmerD.h"

#include "core/FreLong.h"
#include "core/Fyzika.h"
#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "sim/Model.h"

void ProcessPoint(int32_t p) {
    TKuf& k = *KufObj;
    if (p < 0 || p >= k.N)
        return;
    TModel& model = *ModelObj;
    const Extended f = FreToHz(k.Fr[static_cast<std::size_t>(p)]);
    if (k.Refl && k.Refl->Active) {
        complex G{};
        Extended P = 0;
        k.ReflectionAt(p, G, P);
        StoreReflection(p, G, P);
    }
    if (k.Skalar && k.Skalar->Active) {
        Extended V = model.SimTransmission(f, k.Skalar->Avrg);
        // The resonator alone is taken at its full power ratio.
        if (model.Typ != ModelResonator)
            V *= 0.7L;
        ProcessScalarVolts(p, V);
    }
    if (k.Spe && k.Spe->Active)
        ProcessSpectrumDbm(p,
                           PowerRatioToDb(model.SimTransmission(f, k.Spe->Avrg)) + k.Spe->OfsetDB);
    ShowProcessedPoint(p);
}
