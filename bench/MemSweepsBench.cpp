// The memory sweeps: the list window opened on 1000 stored sweeps (target
// under 100 ms: filled, sized, shown and its visible rows painted), and a
// full redraw of the graph with 100 memory sweeps of 2048 points shown
// (target under 30 ms: every sweep converted to the display and drawn).

#include "core/Kuf.h"
#include "core/Sweeps.h"
#include "core/TauxD.h"
#include "support/GraphRig.h"
#include "support/KufRig.h"
#include "support/UiApp.h"
#include "ui/Displ.h"
#include "ui/GrD.h"
#include "ui/Main.h"
#include "ui/MswLst.h"
#include "ui/TmerD.h"
#include "ui/TraceCmds.h"

#include <QTableView>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kPoints = 2048;

// A reflectometer sweep of 2048 points on a 1000 x 700 graph, the stored
// sweeps' stores and hooks in place; what it replaced comes back after.
struct SweepScene {
    TKuf* oldKuf = KufObj;
    std::unique_ptr<GraphRig> rig;
    KufRig kr{50000, 300000000};
    bool ownStores = !MemSweeps;

    SweepScene() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        rig = std::make_unique<GraphRig>(1000, 700);
        if (ownStores)
            CreateSweepStores();
        if (!MeasRfl)
            AllocDataBuffers();
        KufObj = &kr.k;
        kr.k.Refl->Init();
        kr.k.Refl->Active = true;
        kr.Plan().Fdistri = FdLinear;
        kr.Plan().Fstart = 100000;
        kr.Plan().Fstop = 300000000;
        kr.Plan().Nlin = kPoints;
        kr.Build();
        for (int i = 0; i < kPoints; ++i) {
            const long double a = 0.9L * std::exp(-i / 900.0L), ph = i * 0.05L;
            MeasRfl[i] = {a * std::cos(ph), a * std::sin(ph)};
        }
        SetShownPoints(kPoints);
        InstallStoredSweepHooks();
        DisplObj->Typ = DtLogMag;
        RedrawAll(0);
    }
    ~SweepScene() {
        MemSweeps->RemoveAll();
        SetShownPoints(0);
        KufObj = oldKuf;
        if (ownStores)
            FreeSweepStores();
    }
    // n memory sweeps of the measured sweep, each shifted a little.
    void Store(int n) {
        MemSweeps->RemoveAll();
        MemSweeps->NoComment = true;
        const TKuf& k = kr.k;
        for (int s = 0; s < n; ++s) {
            for (int i = 0; i < kPoints; ++i)
                MeasRfl[i].re *= 0.999L;
            MemSweeps->Pridaj("", k.Fr.data(), StoredSweepView(), MeasRfl, nullptr, nullptr,
                              kPoints, true, false, false);
        }
        MemSweeps->IsActive = true;
    }
};

void BM_RedrawWithMemorySweeps(benchmark::State& state) {
    SweepScene s;
    s.Store(static_cast<int>(state.range(0)));
    RedrawAll(3);
    if (!MemSweeps->Enabled || MemSweeps->Count() != state.range(0))
        state.SkipWithError("memory sweeps are not shown");
    for (auto _ : state) {
        RedrawAll(3);
        benchmark::DoNotOptimize(s.rig->Canvas().Image().constBits());
    }
    state.SetLabel(std::to_string(MemSweeps->Count()) + " sweeps of 2048 points");
}
BENCHMARK(BM_RedrawWithMemorySweeps)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_OpenListOf1000(benchmark::State& state) {
    UiApp();
    SweepScene s;
    // Short sweeps: the list shows their rows, not their points.
    MemSweeps->RemoveAll();
    for (int i = 0; i < SweepsMax; ++i) {
        auto one = std::make_unique<TOneSweep>();
        one->nf = 3;
        one->Fre = {100, 200, 300};
        one->Color = 0x00C08040 + i;
        one->Width = 1 + i % 5;
        one->ShowMe = i % 3 != 0;
        MemSweeps->Append(std::move(one), "sweep " + std::to_string(i + 1));
    }
    auto form = std::make_unique<TForm1>();
    TMswList* list = CreateMswList(*form);
    for (auto _ : state) {
        list->show();
        const QPixmap shown = list->sgList->viewport()->grab();
        benchmark::DoNotOptimize(shown.cacheKey());
        state.PauseTiming();
        list->hide();
        state.ResumeTiming();
    }
    TraceCmdHooks = TTraceCmdHooks{};
}
BENCHMARK(BM_OpenListOf1000)->Unit(benchmark::kMillisecond);

} // namespace
