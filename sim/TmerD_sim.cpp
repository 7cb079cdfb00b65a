// Simulation bodies of the per-point processing and of the sweep loop: the
// values come from the device-under-test model, the points from the
// simulated acquisition (the raw readings it makes are not used here), and
// the zeroing always completes.

#include "core/TmerD.h"

#include "core/FreLong.h"
#include "core/Fyzika.h"
#include "core/Kuf.h"
#include "core/Maux.h"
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

namespace {

// The refusal (87 or 85) stays in the measurement system's error code.
bool StartSimulatedSweep(std::string& failText) {
    TKuf& k = *KufObj;
    if (k.SimStart())
        return true;
    failText = k.ErrorMessage(k.Err);
    return false;
}

// Every point arrives.
bool NextSimulatedPoint(int32_t& p) {
    KufObj->SimStep();
    p = KufObj->GetSimPos();
    return true;
}

} // namespace

void SweepLoop() {
    RunSweeps(StartSimulatedSweep, NextSimulatedPoint);
}

// The simulated points are never over range for the display.
void UpdateOverrange(TSweepRun& /*run*/, int32_t /*p*/) {}

void ZeroPowerMeter() {
    if (!BeginPowerMeterZeroing())
        return;
    TRunScope scope;
    KufObj->SimZeroPwm();
    PowerMeterZeroed();
}
