// In continuous mode the resonator window evaluates after every sweep of up
// to 2048 points: the reflection circle fit, or the Simple 1 estimate on
// smoothed values followed by the least-squares iteration.

#include "calib/Reson.h"

#include "core/NewRut.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace {

constexpr int kPoints = 2048;
constexpr Extended kFo = 2.45e9L;
constexpr Extended kQl = 2000;

struct Data {
    std::vector<Extended> f, ratio, smooth;
    std::vector<complex> refl;
};

// A resonance spanning the sweep over +-8 half bandwidths, with noise.
const Data& Sweep() {
    static const Data d = [] {
        Data d;
        std::mt19937 gen(5);
        std::normal_distribution<double> noise(0, 0.002);
        const Extended half = kFo / kQl / 2;
        for (int i = 0; i < kPoints; ++i) {
            const Extended f = kFo - 8 * half + 16 * half * i / (kPoints - 1);
            const Extended y = f / kFo - kFo / f;
            d.f.push_back(f);
            d.ratio.push_back(0.5L / (1 + kQl * kQl * y * y) + noise(gen));
            // Coupling 2: (2 - 1 - j Qo y) / (2 + 1 + j Qo y), Qo = 3 Ql.
            const std::complex<Extended> g =
                std::complex<Extended>(1, -3 * kQl * y) / std::complex<Extended>(3, 3 * kQl * y);
            d.refl.push_back({g.real() + noise(gen), g.imag() + noise(gen)});
        }
        d.smooth.resize(kPoints);
        MovingAverage(d.ratio, d.smooth, kPoints, 7);
        return d;
    }();
    return d;
}

void BM_FitReflResonance(benchmark::State& state) {
    const Data& d = Sweep();
    TReson check;
    if (FitReflResonance(d.f, d.refl, kPoints, check) != ResonOk)
        state.SkipWithError("the reflection fit fails on the bench data");
    for (auto _ : state) {
        TReson r;
        r.Typ = TResponse::Refl;
        benchmark::DoNotOptimize(FitReflResonance(d.f, d.refl, kPoints, r));
        benchmark::DoNotOptimize(r.Ql);
    }
}
BENCHMARK(BM_FitReflResonance);

void BM_SimpleThenAdvanced(benchmark::State& state) {
    const Data& d = Sweep();
    const Extended ratio = ResonLevelRatio(3);
    TReson check;
    Extended q;
    if (SimpleFit(d.f, d.smooth, kPoints, check, false, ratio, q) != ResonOk ||
        FitAdvanced(d.f, d.ratio, d.smooth, check, ResonLevelRatio(6), kPoints) != ResonOk)
        state.SkipWithError("the fits fail on the bench data");
    for (auto _ : state) {
        TReson r;
        r.Typ = TResponse::Peak;
        Extended compQ;
        SimpleFit(d.f, d.smooth, kPoints, r, false, ratio, compQ);
        benchmark::DoNotOptimize(
            FitAdvanced(d.f, d.ratio, d.smooth, r, ResonLevelRatio(6), kPoints));
        benchmark::DoNotOptimize(r.Ql);
    }
}
BENCHMARK(BM_SimpleThenAdvanced);

} // namespace
