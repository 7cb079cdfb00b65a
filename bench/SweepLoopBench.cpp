// The sweep loop against the instrument-server emulator answering at once,
// over the pseudo-terminal and the real link: a one-shot run of 2048 points
// (start, every point fetched, processed and drawn through the hooks, window
// messages let through, the stop) beside the bare exchange of the same
// points (next-point command, frame, per-point processing) without the loop.
// The difference per point is what the loop adds (target: under 20 us).
//
// And the memory of 1000 memory sweeps of 401 points (target: the whole
// process under 150 MB resident); run it alone to read the figure:
//     selvik_bench --benchmark_filter=MemSweeps

#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/Spe_m.h"
#include "core/Sweeps.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "support/EmuLink.h"
#include "support/EmuPoints.h"

#include <QFile>
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPoints = 2048;

struct LoopRig {
    EmuLink link;
    EmuPointDevice device{link.Emu()};
    int64_t segments = 0;
    LoopRig() {
        QFile f(QString::fromStdString(UserDir + "VANTOR.CFG"));
        f.open(QIODevice::WriteOnly);
        f.write("[Measurement system configuration]\r\nDEVNAME=Bench\r\n");
        f.close();
        TKuf& k = *KufObj;
        k.Init();
        TransferSystemInfo();
        ReadSpeConfig();
        k.Refl->Active = false;
        k.Skalar->Present = k.Skalar->Active = true;
        k.Spe->Present = k.Spe->Active = true;
        k.UpdateMode();
        for (TFreAttr& p : k.Fattr) {
            p.Fdistri = FdLinear;
            p.Fstart = 1000000;
            p.Fstop = 1000000 + 2 * (kPoints - 1);
            p.Nlin = kPoints;
            p.Bincr = false;
        }
        std::vector<TEmuPoint> pts(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            pts[static_cast<std::size_t>(i)].Fre = 1000000 + 2 * i;
            pts[static_cast<std::size_t>(i)].Spe = static_cast<uint16_t>(20000 + i);
            pts[static_cast<std::size_t>(i)].Scalar = 1000000 + 17 * i;
        }
        device.SetPoints(pts);
        OneShot = true;
        PwmExtraCorr = false;
        SweepHooks = {};
        SweepHooks.AnyTraceShown = [] { return true; };
        SweepHooks.TraceShown = [](int t) { return t >= 5; };
        SweepHooks.TraceSegment = [this](int, int32_t, int32_t, int32_t, int32_t, bool) {
            ++segments;
        };
        PointHooks.PointDisplay = [](int32_t p) {
            TraceScreenY[4][static_cast<std::size_t>(p)] = p % 300;
            TraceScreenY[5][static_cast<std::size_t>(p)] = static_cast<int32_t>(MeasSpe[p]) + 500;
        };
        k.SetFrequencies(true);
    }
    ~LoopRig() {
        SweepHooks = {};
        PointHooks = {};
        OneShot = false;
        PwmExtraCorr = true;
    }
};

void BM_SweepLoopOneShot2048(benchmark::State& state) {
    LoopRig r;
    for (auto _ : state) {
        RunStop();
        if (KufObj->MeasCount != kPoints) {
            state.SkipWithError("the sweep did not complete");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.counters["us_per_point"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kPoints),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_SweepLoopOneShot2048)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The same points without the loop: request, frame, processing.
void BM_BareExchange2048(benchmark::State& state) {
    LoopRig r;
    SendControl(Cmd::SweepStart);
    WaitForResponse(Cmd::SweepStart, 3);
    for (auto _ : state) {
        int32_t p = -1;
        for (int i = 0; i < kPoints; ++i) {
            if (ReceivePoint(p))
                ProcessPoint(p);
        }
        if (p != kPoints - 1) {
            state.SkipWithError("points were lost");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.counters["us_per_point"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kPoints),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_BareExchange2048)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// 1000 memory sweeps of 401 points with all three functions, as the Memory
// menu adds them from the measured-data buffers.
void BM_MemSweeps1000x401(benchmark::State& state) {
    AllocDataBuffers();
    std::vector<int32_t> fre(401);
    for (int i = 0; i < 401; ++i) {
        fre[static_cast<std::size_t>(i)] = 100000 + 1000 * i;
        MeasRfl[i] = {0.001L * i, -0.002L * i};
        MeasSca[i] = -0.01L * i;
        MeasSpe[i] = -0.02L * i;
    }
    TSweepView v;
    v.Shown = {false, true, false, false, false, true, true};
    double rss = 0;
    for (auto _ : state) {
        auto store = std::make_unique<TSweeps>();
        for (int s = 0; s < SweepsMax; ++s)
            store->Pridaj("sweep", fre.data(), v, MeasRfl, MeasSca, MeasSpe, 401, true, true, true);
        rss = ResidentMb();
        benchmark::DoNotOptimize(store->Count());
    }
    state.counters["resident_MB"] = rss;
    FreeDataBuffers();
}
BENCHMARK(BM_MemSweeps1000x401)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
