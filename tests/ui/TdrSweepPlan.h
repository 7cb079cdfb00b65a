#pragma once
// The measurement system of the time-domain menu tests: the reflectometer
// active and calibrated, the analyzers present and active or absent, no
// tracking, sweeping 500..600 MHz in 101 points.

#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/gen_m.h"

inline void PlanReflectometerSweep(bool analyzers) {
    constexpr int32_t MHz = 100000;
    TKuf& k = *KufObj;
    k.Init();
    k.Refl->Present = k.Refl->Active = k.Refl->Show = k.Refl->CalOK = true;
    k.Skalar->Present = k.Skalar->Active = analyzers;
    k.Spe->Present = k.Spe->Active = analyzers;
    k.Trk.SetType(0);
    k.Gen[0]->SetLimits(1 * MHz, 3000 * MHz, 2048);
    k.UpdateMode();
    k.CommonRange();
    TFreAttr& a = k.Plan();
    a = TFreAttr{};
    a.Fdistri = FdLinear;
    a.Fstart = 500 * MHz;
    a.Fstop = 600 * MHz;
    a.Nlin = 101;
    k.Nlist = 0;
    k.SetFrequencies(false);
}
