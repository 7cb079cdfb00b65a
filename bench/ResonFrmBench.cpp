// The resonator window's evaluation of a 2048-point sweep, as the sweep loop
// runs it after every sweep in continuous mode.

#include "calib/ResonFrm.h"

#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/TauxD.h"
#include "ui/TmerD.h"

#include "support/KufRig.h"
#include "support/UiApp.h"

#include <benchmark/benchmark.h>

#include <QComboBox>

#include <cmath>

namespace {

void BM_ResonatorEvaluation(benchmark::State& state) {
    UiApp();
    KufRig rig;
    // The previous sweep object is put back at the end so later benchmarks see the original.
    TKuf* old = KufObj;
    KufObj = &rig.k;
    // Buffers are allocated only when absent and freed only when allocated here.
    const bool own = MeasSca == nullptr;
    if (own)
        AllocDataBuffers();
    rig.k.Refl->Active = false;
    rig.k.Skalar->Active = true;
    rig.k.N = 2048;
    const long double fo = 1e9L, ql = 1000, tr = 0.25L;
    for (int i = 0; i < rig.k.N; ++i) {
        // The sweep spans fo plus or minus 6 fo/Ql, stored at a tenth of the hertz value: i = 0
        // gives 994 MHz as 99,400,000, and i = 2047 gives 1006 MHz.
        rig.k.Fr[i] = static_cast<int32_t>(
            std::llround(static_cast<double>((fo + (12.0L * i / 2047 - 6) * fo / ql) / 10)));
        const long double f = FreToHz(rig.k.Fr[i]);
        const long double u = ql * (f / fo - fo / f);
        // A peak of 0.25 at fo, about -6 dB, falling off as 1/(1 + u^2).
        MeasSca[i] = 10 * std::log10(tr / (1 + u * u));
    }
    ShownPoints = rig.k.N;
    TResonForm form(nullptr);
    form.SetPeakDipIndex(1);
    // The argument, 0 to 3, picks the method entry; cbMethodChange is called directly so the
    // choice is applied.
    form.cbMethod->setCurrentIndex(static_cast<int>(state.range(0)));
    form.cbMethodChange();
    for (auto _ : state) {
        form.FindReson();
        benchmark::DoNotOptimize(form.Reso.Ql);
    }
    // Only the last evaluation is checked.
    if (!form.Reso.Valid)
        state.SkipWithError("no resonance found");
    if (own)
        FreeDataBuffers();
    KufObj = old;
}
BENCHMARK(BM_ResonatorEvaluation)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace
