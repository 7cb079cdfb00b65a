// The master calibration is solved and interpolated whenever it is loaded
// or the frequency table changes; calibration and recalibration run for
// every reflectometer point of every sweep.

#include "calib/RflCal.h"

#include "core/Complx.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kPoints = 2048;

// A six-port whose q-points drift slowly over 2048 calibration points from
// 100 kHz to 10 GHz.
std::unique_ptr<TRflCal> CalWithPoints() {
    auto cal = std::make_unique<TRflCal>();
    cal->NCal = kPoints;
    for (int i = 0; i < kPoints; ++i)
        cal->CalFreq[static_cast<std::size_t>(i)] = 10000 + i * 488000;
    return cal;
}

void SetPoint(TRflCal& cal, int i) {
    const Extended drift = 0.001L * i;
    const Extended mag[4] = {1.6L, 2.1L, 1.9L, 8};
    const Extended deg[4] = {15 + drift, 135 - drift, 255, 80 + drift};
    for (std::size_t k = 0; k < 4; ++k) {
        complex q = ComplexMake(mag[k], deg[k]);
        PolarDegToComplex(q);
        cal.PointQ[k] = q;
    }
    cal.PointA = {0.8L, 1.1L, 0.95L};
}

void BM_MasterCalSolveAndInterpolate(benchmark::State& state) {
    auto cal = CalWithPoints();
    std::vector<int32_t> sweep(kPoints);
    for (int j = 0; j < kPoints; ++j)
        sweep[static_cast<std::size_t>(j)] = 250000 + j * 488000; // between the points
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            SetPoint(*cal, i);
            cal->SolvePoint(i);
        }
        cal->CopyCoefToSweep();
        cal->InterpolateToSweep(sweep.data(), 0, kPoints - 1);
        benchmark::DoNotOptimize(cal->SwC11[kPoints - 1]);
    }
}
BENCHMARK(BM_MasterCalSolveAndInterpolate)->Unit(benchmark::kMicrosecond);

void BM_CorrectOnePoint(benchmark::State& state) {
    auto cal = CalWithPoints();
    SetPoint(*cal, 100);
    cal->SolvePoint(100);
    cal->CopyCoefToSweep();
    cal->SwE1re[100] = 0.05L;
    cal->SwE2im[100] = 0.08L;
    cal->SwE3re[100] = -0.8L;
    cal->Recal.Enabled = cal->Recal.IsOn = true;
    cal->Zref[1] = 75;
    cal->SetZref(0);
    Extended r1 = 0.7L, r2 = 1.3L, r3 = 0.9L;
    for (auto _ : state) {
        benchmark::DoNotOptimize(r1);
        complex G;
        Extended t = 0;
        cal->RatiosToReflection(100, r1, r2, r3, G, t);
        cal->ApplyRecal(G, 100);
        cal->Renormalise(G);
        benchmark::DoNotOptimize(G);
    }
}
BENCHMARK(BM_CorrectOnePoint);

} // namespace
