// Per-point processing of a 2048-point sweep: each point's frame is decoded
// into the measurement system, then the reflection is computed through the
// detector laws, the master calibration, the recalibration, the plane
// extension and the renormalisation, and the scalar and spectrum levels go
// through their laws, corrections and calibrations, with cumulative
// averaging on. The program must stay far faster than the link delivers
// points (target: at least 50,000 points per second).

#include "core/TmerD.h"

#include "calib/RflCal.h"
#include "calib/ScaCal.h"
#include "core/Kuf.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "core/gen_m.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kPoints = 2048;

void Put(std::vector<uint8_t>& f, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        f.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A frame with every field and the check byte.
std::vector<uint8_t> Frame(int p) {
    std::vector<uint8_t> f{0xFF};
    Put(f, static_cast<uint32_t>(p), 2);
    Put(f, static_cast<uint32_t>(100000 + p * 48800), 4);
    for (int k = 0; k < 4; ++k)
        Put(f, static_cast<uint32_t>(200000000 + 1000 * k + 7 * p), 4);
    Put(f, 123456, 4);
    Put(f, static_cast<uint32_t>(20000000 + 9 * p), 4);
    f.push_back(0);
    Put(f, static_cast<uint32_t>(30000 + p), 2);
    uint8_t sum = 0;
    for (uint8_t b : f)
        sum = static_cast<uint8_t>(sum + b);
    f.push_back(sum);
    return f;
}

void SetLaw(TDetLaw& law) {
    law.Valid = true;
    law.Autocal = true;
    law.Npolyn = 3;
    law.Polyn = {1.0L, 0.02L, -0.003L, 0.0004L};
}

struct Sweep2048 {
    TKuf k;
    std::vector<std::vector<uint8_t>> frames;
    Sweep2048() {
        k.Refl = std::make_unique<TRefl>();
        k.Refl->Init();
        k.Skalar = std::make_unique<TSkalar>();
        k.Skalar->Init();
        k.Spe = std::make_unique<TSpe>();
        k.Refl->Active = k.Skalar->Active = k.Spe->Active = true;
        k.N = kPoints;
        KufObj = &k;
        AllocDataBuffers();

        TRflCal& cal = *k.Refl->Cal;
        for (auto& d : cal.Det.Dets)
            SetLaw(d.Law);
        cal.PointA = {0.8L, 1.1L, 0.95L};
        const Extended mag[4] = {1.6L, 2.1L, 1.9L, 8};
        for (int i = 0; i < kPoints; ++i) {
            for (std::size_t q = 0; q < 4; ++q) {
                complex z = ComplexMake(mag[q], 15 + 120 * q + 0.01L * i);
                PolarDegToComplex(z);
                cal.PointQ[q] = z;
            }
            cal.SolvePoint(i);
            const auto u = static_cast<std::size_t>(i);
            cal.E1re[u] = 0.01L;
            cal.E2im[u] = 0.05L;
            cal.E3re[u] = -0.97L;
            k.Lambda[u] = 0.3L / (1 + i);
        }
        cal.NCal = kPoints;
        cal.CopyCoefToSweep();
        cal.Recal.Enabled = true;
        cal.SwitchRecal(true);
        cal.CopyRecalToSweep();
        cal.Zref[1] = 75;
        cal.SetZref(0);
        k.Refl->SetPlaneExt(12.5L);

        SetLaw(k.Skalar->Det->Law);
        for (TScaCal* sc : {&k.Skalar->Cal, &k.Spe->Cal}) {
            sc->Have[1] = true;
            sc->CalTyp = 1;
            sc->CalIsOn = true;
        }
        GenPow[0] = -3;
        CumulAver = true;
        for (int p = 0; p < kPoints; ++p)
            frames.push_back(Frame(p));
    }
    ~Sweep2048() {
        FreeDataBuffers();
        KufObj = nullptr;
        CumulAver = false;
        StartRun();
    }
};

void BM_ProcessSweep2048(benchmark::State& state) {
    Sweep2048 s;
    for (auto _ : state) {
        for (int p = 0; p < kPoints; ++p) {
            const auto& f = s.frames[static_cast<std::size_t>(p)];
            int32_t index = -1;
            bool ok = false;
            s.k.DecodePointFrame(f.data(), static_cast<int32_t>(f.size()), index, ok);
            ProcessPoint(index);
        }
        benchmark::DoNotOptimize(MeasRfl[kPoints - 1]);
        benchmark::DoNotOptimize(MeasSca[kPoints - 1]);
        benchmark::DoNotOptimize(MeasSpe[kPoints - 1]);
    }
    // A sweep that went nowhere measures nothing.
    if (IsInvalidPoint(MeasRfl[kPoints - 1]) || !std::isfinite(MeasSca[kPoints - 1]) ||
        !std::isfinite(MeasSpe[kPoints - 1]) || MeasIncident[kPoints - 1] <= 0)
        state.SkipWithError("the points were not processed");
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ProcessSweep2048)->Unit(benchmark::kMillisecond);

} // namespace
