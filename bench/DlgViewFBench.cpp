// The frequency view of a 2048-point plan: the table built from the plan,
// laid out in four column pairs and shown in its window (offscreen), as the
// View button of the frequency dialog does. Budget: under 50 ms.

#include "core/Kanaly.h"
#include "support/KufRig.h"
#include "support/UiApp.h"
#include "ui/DlgFreqCtl.h"
#include "ui/DlgViewF.h"

#include <QApplication>
#include <QTableView>

#include <benchmark/benchmark.h>

namespace {

void BM_FrequencyViewOf2048Points(benchmark::State& state) {
    if (QCoreApplication::instance() &&
        !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        state.SkipWithError("another benchmark made a non-widget application first");
        return;
    }
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen" && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        state.SkipWithError("set QT_QPA_PLATFORM=offscreen");
        return;
    }
    UiApp();
    // Main generator from 10 MHz to 3 GHz on the 20 Hz grid.
    KufRig r(1000000, 300000000, 2048, 2);
    TKanaly channels;
    TDlgViewFre view;
    view.resize(view.width(), 600);
    int32_t count = 0;
    for (auto _ : state) {
        TFreAttr& a = r.Plan();
        a.Fdistri = FdLinear;
        a.Fstart = 1000000;
        a.Fstop = 300000000;
        a.Nlin = 2048;
        view.SetView(BuildFreView(r.k, channels));
        view.show();
        QCoreApplication::processEvents();
        view.SGViewFreq->viewport()->repaint();
        count = view.View().Count;
        view.hide();
    }
    if (count != 2048)
        state.SkipWithError("the view did not list 2048 points");
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_FrequencyViewOf2048Points)->Unit(benchmark::kMillisecond);

} // namespace
