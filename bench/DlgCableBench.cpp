// Loading a cable catalogue of 10,000 cables from its file.

#include "calib/DlgCable.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Each record repeats its fields on short cycles: makers cycle over 37 names and sizes over 20,
// while model numbers stay unique, so the 10,000 rows are not all alike.
void BM_CableCatalogueLoad(benchmark::State& state) {
    TCableCatalog c;
    for (int i = 0; i < state.range(0); ++i) {
        TCableRecord r;
        r.Text[CfManuf] = QString("Maker %1").arg(i % 37);
        r.Text[CfSize] = QString("%1 mm").arg(1 + i % 20);
        r.Text[CfModel] = QString("Model %1").arg(i);
        r.Text[3] = QString("Cable number %1 with a description of some length").arg(i);
        r.Real = {50, 0.66 + (i % 30) * 0.01, 1.5e-6 * (1 + i % 7), 2.5e-11 * (1 + i % 5),
                  100.0 - i % 40};
        c.AppendRecord(r);
    }
    // The temporary directory and the saved catalogue inside it are removed when the benchmark
    // returns.
    QTemporaryDir dir;
    const std::string path = dir.filePath("big.xml").toStdString();
    // A catalogue that cannot be saved ends the run before any timing.
    if (!c.Save(path)) {
        state.SkipWithError("cannot write the catalogue");
        return;
    }
    for (auto _ : state) {
        QString why;
        auto loaded = TCableCatalog::Load(path, why);
        // Every iteration parses the file anew; a load that fails or returns a row count other
        // than the argument (10000) marks the run as an error.
        if (!loaded || loaded->rowCount() != state.range(0))
            state.SkipWithError("catalogue not read back");
        benchmark::DoNotOptimize(loaded.get());
    }
}
BENCHMARK(BM_CableCatalogueLoad)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
