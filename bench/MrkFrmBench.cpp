// The markers window after a sweep with all nine markers on: every marker
// read at its point and the window's table shown again, as the end of a run
// does. Target under 1 ms.

#include "ui/MrkFrm.h"

#include "core/Globals.h"
#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "support/UiApp.h"
#include "ui/Displ.h"
#include "ui/MrkD.h"
#include "ui/TmerD.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kPoints = 2048;

void BM_MarkersWindowAfterSweep(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    UiApp();
    CreateGlobals();
    TKuf& k = *KufObj;
    k.Refl = std::make_unique<TRefl>();
    k.Skalar = std::make_unique<TSkalar>();
    k.Spe = std::make_unique<TSpe>();
    k.Refl->Present = k.Refl->Active = k.Refl->ShownNow = true;
    k.Refl->DisplayTypes.set(DtLogMag);
    k.N = kPoints;
    DisplObj->Typ = DtLogMag;
    // On the frequency axis, whatever chart an earlier benchmark prepared.
    XNotFrequency = false;
    DisplObj->Nx = kPoints;
    for (int i = 0; i < kPoints; ++i) {
        k.Fr[i] = 10000000 + i * 10000;
        DisplObj->XValues[i] = k.Fr[i] * 10.0L;
        DisplObj->YValues[i] = -20 * std::sin(i * 0.01L);
        MeasRfl[i] = {0.3L * std::cos(i * 0.01L), 0.3L * std::sin(i * 0.01L)};
    }
    UpdateShownTraces();
    std::unique_ptr<TMrkForm> window(CreateMrkForm(nullptr));
    window->show();
    MarkersOn(9);
    UpdateMarkerTraces();
    MarkerColumnTitles();
    window->PripravForm();
    SetShownPoints(kPoints);
    for (int n = 1; n <= 9; ++n)
        MarkerIndex[n] = n * 200;
    FillMarkerTable();
    if (MrkTable.Cell(3, 9).empty())
        state.SkipWithError("the markers are not read");
    for (auto _ : state) {
        FillMarkerTable();
        MarkerHooks.TableChanged();
        benchmark::DoNotOptimize(MrkTable.Cells.data());
    }
    window.reset();
    MarkerHooks = TMarkerHooks{};
    FreeGlobals();
}
BENCHMARK(BM_MarkersWindowAfterSweep)->Unit(benchmark::kMicrosecond);

} // namespace
