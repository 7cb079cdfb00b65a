// Per-point work of the scalar and spectrum paths: the detector law of every
// reading and the calibration interpolation of every new frequency table.

#include "calib/ScaCal.h"
#include "core/Det0.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_DetLawVoltToDb(benchmark::State& state) {
    TDetLaw L;
    DetLawInit(L);
    L.Valid = true;
    L.Autocal = true;
    L.Vnorm = 0.25L;
    L.Npolyn = 6;
    for (int k = 0; k <= 6; ++k)
        L.Polyn[k] = 0.01L * (k + 1);
    Extended v = 1e-4L;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DetLawVoltToDb(L, v));
        v = v < 1 ? v * 1.001L : 1e-4L;
    }
}
BENCHMARK(BM_DetLawVoltToDb);

void BM_ScaCalInterpolate2048(benchmark::State& state) {
    TScaCal c;
    c.Have[0] = true;
    for (int j = 0; j < ScaCalMaxPts; ++j)
        c.CalVal[0][j] = j % 17 * 0.1L;
    std::vector<int32_t> sweep(ScaCalMaxPts);
    for (int j = 0; j < ScaCalMaxPts; ++j)
        sweep[j] = 50000000 + j * 30000; // 500 MHz upward in 300 kHz steps
    for (auto _ : state) {
        c.Interpolate(sweep.data(), ScaCalMaxPts, 0);
        benchmark::DoNotOptimize(c.Work[0][ScaCalMaxPts - 1]);
    }
}
BENCHMARK(BM_ScaCalInterpolate2048);

} // namespace
