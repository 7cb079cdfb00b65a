// The sweep frequency table is rebuilt from scratch on every change of plan,
// device combination, calibration or setup.

#include "core/Kuf.h"

#include "support/KufRig.h"

#include <benchmark/benchmark.h>

namespace {

void BuildTable(benchmark::State& state, uint8_t distri) {
    // Main generator from 10 MHz to 20 GHz on the 20 Hz grid.
    KufRig r(1000000, 2000000000, 2048, 2);
    for (int i = 0; i < KufMaxPts; ++i) // irregular steps, one repeat in 64
        r.k.FrList[i] = 1000000 + i * 97003 + (i % 7) * 13 - (i % 64 == 0 ? 97003 : 0);
    for (auto _ : state) {
        TFreAttr& a = r.k.Fattr[DevRefl];
        a.Fdistri = distri;
        a.Fstart = 1000000;
        a.Fstop = 2000000000;
        a.Nlin = a.Nlog = 2048;
        int32_t n = KufMaxPts;
        r.k.BuildFrequencies(r.k.FrList.data(), n);
        benchmark::DoNotOptimize(r.k.Fr.data());
    }
    state.SetItemsProcessed(state.iterations() * r.k.N);
}

void BM_KufTableLinear(benchmark::State& state) {
    BuildTable(state, FdLinear);
}
void BM_KufTableLog(benchmark::State& state) {
    BuildTable(state, FdLog);
}
void BM_KufTableList(benchmark::State& state) {
    BuildTable(state, FdList);
}

} // namespace

BENCHMARK(BM_KufTableLinear);
BENCHMARK(BM_KufTableLog);
BENCHMARK(BM_KufTableList);
