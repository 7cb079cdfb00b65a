// The simulation edition's own work: a 2048-point simulated sweep (the raw
// data of each point made up, then the reflection, scalar and spectrum
// values taken from the default resonator model with its noise through the
// per-point processing), and the synthetic master calibration that every
// start builds. Both are part of an unattended simulated run, which must
// finish well under half a second from process start to exit.

#include "calib/RflCal.h"
#include "core/Globals.h"
#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/TmerD.h"
#include "sim/SimAcq.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t MHz = 100000;

void BM_SimulatedSweep2048(benchmark::State& state) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    CreateGlobals();
    TKuf& k = *KufObj;
    k.Init();
    k.Refl->Active = k.Skalar->Active = k.Spe->Active = true;
    k.Refl->CalOK = true;
    k.UpdateMode();
    TFreAttr& plan = k.Plan();
    plan.Fdistri = FdLinear;
    plan.Fstart = 1 * MHz;
    plan.Fstop = 2000 * MHz;
    plan.Nlin = 2048;
    k.SetFrequencies(false);
    CumulAver = true;
    StartRun();
    for (auto _ : state) {
        k.SimStart();
        for (int i = 0; i < k.N; ++i) {
            k.SimStep();
            ProcessPoint(k.GetSimPos());
        }
    }
    state.SetItemsProcessed(state.iterations() * k.N);
    CumulAver = false;
    FreeGlobals();
}
BENCHMARK(BM_SimulatedSweep2048)->Unit(benchmark::kMillisecond);

void BM_SyntheticMasterCalibration(benchmark::State& state) {
    TRflCal cal;
    for (auto _ : state) {
        MakeSimMasterCal(cal);
        benchmark::DoNotOptimize(cal.SwC1[2047]);
    }
}
BENCHMARK(BM_SyntheticMasterCalibration)->Unit(benchmark::kMillisecond);

} // namespace
