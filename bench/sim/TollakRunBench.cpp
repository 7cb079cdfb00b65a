// An unattended run of the simulation program as a batch file starts it,
// timed from process start to exit: start-up offscreen, the setup loaded, one
// 2048-point sweep of the default model, its text table written, the close
// with the automatic setup and the layout file. Target: under half a second.

#include "core/Globals.h"
#include "core/Kuf.h"
#include "ui/Setup.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int32_t MHz = 100000;
constexpr int RunMs = 60000;

// A setup like the automatic one, with 2048 points from 1 MHz to 2 GHz.
void Write2048PointSetup(const std::string& path) {
    CreateGlobals();
    KufObj->Init();
    for (int comb = 1; comb <= 7; ++comb) {
        TFreAttr& plan = KufObj->Fattr[static_cast<std::size_t>(comb)];
        plan.Fdistri = FdLinear;
        plan.Fstart = 1 * MHz;
        plan.Fstop = 2000 * MHz;
        plan.Nlin = 2048;
    }
    WriteSetupFile(path, "2048 points", SetupItemSelection);
    FreeGlobals();
}

// One run; false (and the reason in `error`) when it did not end well.
bool RunTollak(QProcess& p, const QStringList& args, std::string& error) {
    p.setArguments(args);
    p.start();
    if (!p.waitForFinished(RunMs)) {
        error = "tollak did not end";
        p.kill();
        p.waitForFinished(RunMs);
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = "tollak failed: " + p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

void BM_TollakUnattendedRun2048(benchmark::State& state) {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "tollak_bench";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    const QString stp = home.path() + "/run2048.stp";
    const QString out = home.path() + "/run2048.txt";
    Write2048PointSetup(stp.toStdString());
    qputenv("HOME", oldHome);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProgram(TOLLAK_EXE);
    const QStringList args{"S=" + stp, "T=" + out};
    std::string error;
    // The first start creates the user folder; the timed runs find it.
    if (!RunTollak(p, args, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    QFile table(out);
    int rows = -3; // comment, titles, last empty line
    if (table.open(QIODevice::ReadOnly))
        while (!table.readLine().isEmpty())
            ++rows;
    table.close();
    if (rows != 2048) {
        error = "the result table has " + std::to_string(rows) + " rows";
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(out);
        state.ResumeTiming();
        if (!RunTollak(p, args, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
}
BENCHMARK(BM_TollakUnattendedRun2048)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
