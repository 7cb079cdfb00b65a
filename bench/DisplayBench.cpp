// Drawing a 2048-point sweep: a full redraw (grid, labels, conversion of
// every point, every trace of the reflectometer, scalar and spectrum
// analyzers) on each chart kind, target under 4 ms; and the drawing during a
// sweep, one point at a time (its values, rows and one segment per trace),
// target under 5 us per point; and a marker moved by a key, target under
// 2 ms.

#include "ui/TmerD.h"

#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "support/GraphRig.h"
#include "support/KufRig.h"
#include "ui/Displ.h"
#include "ui/GrD.h"
#include "ui/MrkD.h"
#include "ui/MrkFrm.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kPoints = 2048;

struct Scene {
    std::unique_ptr<GraphRig> rig;
    std::unique_ptr<KufRig> kr;

    Scene() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        rig = std::make_unique<GraphRig>(1000, 700);
        kr = std::make_unique<KufRig>(50000, 300000000);
        AllocDataBuffers();
        KufObj = &kr->k;
        TKuf& k = kr->k;
        k.Refl->Init();
        k.Refl->Active = true;
        for (TDev* d : {static_cast<TDev*>(k.Skalar.get()), static_cast<TDev*>(k.Spe.get())}) {
            d->Present = true;
            d->Show = true;
            for (int t : {0, 1, 2, 10, 11, 12, 13})
                d->DisplayTypes.set(t);
        }
        k.Skalar->Active = true;
        k.Spe->Active = true;
        kr->Plan().Fdistri = FdLinear;
        kr->Plan().Fstart = 100000;
        kr->Plan().Fstop = 300000000;
        kr->Plan().Nlin = kPoints;
        kr->Build();
        for (int i = 0; i < kPoints; ++i) {
            const long double a = 0.9L * std::exp(-i / 900.0L), ph = i * 0.05L;
            MeasRfl[i] = {a * std::cos(ph), a * std::sin(ph)};
            MeasSca[i] = -30 + 20 * std::sin(i / 100.0L);
            MeasSpe[i] = -60 + 30 * std::cos(i / 70.0L);
            for (int c = 1; c <= 4; ++c)
                k.Refl->RawAt(c, i) = 100000000 + 1000000 * c + 5000 * (i % 97);
        }
        SetShownPoints(kPoints);
    }
    ~Scene() {
        KufObj = nullptr;
        FreeDataBuffers();
    }
};

Scene& TheScene() {
    static Scene s;
    return s;
}

void BM_FullRedraw(benchmark::State& state) {
    Scene& s = TheScene();
    DisplObj->Typ = static_cast<uint8_t>(state.range(0));
    DisplObj->Types[DtPhase].Y.UseDflt = true;
    RepaintAll();
    if (KufObj->N != kPoints)
        state.SkipWithError("sweep is not 2048 points");
    for (auto _ : state) {
        RepaintAll();
        benchmark::DoNotOptimize(s.rig->Canvas().Image().constBits());
    }
    state.SetLabel(DisplTypeNames[DisplObj->Typ]);
}
BENCHMARK(BM_FullRedraw)
    ->Arg(DtLogMag)
    ->Arg(DtPhase)
    ->Arg(DtPolar)
    ->Arg(DtZSmith)
    ->Arg(DtYSmith)
    ->Arg(DtOven)
    ->Arg(DtVolts)
    ->Unit(benchmark::kMillisecond);

// A sweep as the loop draws it: each point's values and rows, then one
// segment per shown trace from the previous point.
void BM_PointByPoint(benchmark::State& state) {
    Scene& s = TheScene();
    DisplObj->Typ = static_cast<uint8_t>(state.range(0));
    RepaintAll();
    InstallDisplayIntoSweep();
    int32_t p = 0;
    for (auto _ : state) {
        ConvertPointForDisplay(p);
        if (p > 0)
            for (int t = 1; t <= TraceCount; ++t)
                if (SweepHooks.TraceShown(t))
                    SweepHooks.TraceSegment(t, TraceScreenX[p - 1], TraceScreenY[t - 1][p - 1],
                                            TraceScreenX[p], TraceScreenY[t - 1][p], false);
        p = (p + 1) % kPoints;
    }
    benchmark::DoNotOptimize(s.rig->Canvas().Image().constBits());
    state.SetLabel(DisplTypeNames[DisplObj->Typ]);
}
BENCHMARK(BM_PointByPoint)
    ->Arg(DtLogMag)
    ->Arg(DtVolts)
    ->Arg(DtZSmith)
    ->Unit(benchmark::kMicrosecond);

// The graph window's part of a key move: it paints the areas it is told
// changed from the backing image.
class GraphView : public QWidget {
  public:
    explicit GraphView(TCanvas& canvas) : canvas_(canvas) {
        resize(canvas.Width(), canvas.Height());
    }

  protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.drawImage(e->rect().topLeft(), canvas_.Image(), e->rect());
    }

  private:
    TCanvas& canvas_;
};

// Right or Left on the graph with marker 1 active: the step, the symbol
// erased and drawn, the readout and the markers window's row, and both
// windows painted.
void BM_MarkerKeyMove(benchmark::State& state) {
    Scene& s = TheScene();
    DisplObj->Typ = static_cast<uint8_t>(state.range(0));
    InstallMarkerHooks();
    GraphView view(s.rig->Canvas());
    view.show();
    DisplayHooks.GraphAreaChanged = [&view](int x, int y, int w, int h) {
        view.update(x, y, w, h);
    };
    std::unique_ptr<TMrkForm> window(CreateMrkForm(nullptr));
    window->show();
    RepaintAll();
    SelectMarker(1);
    MarkerIndex[1] = kPoints / 2;
    RedrawMarker(1);
    QCoreApplication::processEvents();
    const int32_t start = MarkerIndex[1];
    MoveMarkerPoint(true);
    if (MarkerIndex[1] != start + 1 || DrawnY[1] < 0)
        state.SkipWithError("the key does not move the marker");
    bool right = false;
    for (auto _ : state) {
        MoveMarkerPoint(right);
        QCoreApplication::processEvents();
        right = !right;
    }
    benchmark::DoNotOptimize(MrkTable.Cells.data());
    state.SetLabel(DisplTypeNames[DisplObj->Typ]);
    MarkersOff();
    window.reset();
    DisplayHooks.GraphAreaChanged = nullptr;
    MarkerHooks = TMarkerHooks{};
}
BENCHMARK(BM_MarkerKeyMove)
    ->Arg(DtLogMag)
    ->Arg(DtZSmith)
    ->Arg(DtPolar)
    ->Unit(benchmark::kMicrosecond);

} // namespace
