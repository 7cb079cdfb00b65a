// The simulation program run as a process, as a user or a batch file starts
// it: offscreen, with its own home folder.

#include "support/TempHome.h"
#include "ui/IniFile.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Generous: eight engineers build and test on this machine at once.
constexpr int StartMs = 60000;

// A program of this build started offscreen in its own home folder.
class Program {
  public:
    Program(const QString& home, const QString& exe = TOLLAK_EXE) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", home);
        p_.setProcessEnvironment(env);
        p_.setProgram(exe);
    }
    ~Program() {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(StartMs);
        }
    }
    QProcess& P() { return p_; }
    // Runs to its end; false when it did not end in time.
    bool Run(const QStringList& args = {}) {
        p_.setArguments(args);
        p_.start();
        return p_.waitForFinished(StartMs);
    }
    std::string Err() { return p_.readAllStandardError().toStdString(); }

  private:
    QProcess p_;
};

// Waits until `path` exists or the deadline passes.
bool WaitForFile(const QString& path) {
    QDeadlineTimer deadline(StartMs);
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

TEST(TollakProcess, SecondCopyEndsAndNamesTheRunningOne) {
    TempHome home;
    const QString h = QString::fromStdString(home.Path());
    Program first(h);
    first.P().start();
    ASSERT_TRUE(first.P().waitForStarted(StartMs));
    ASSERT_TRUE(WaitForFile(h + "/Korlin/Tollak/.Tollak.lock"));
    // The first copy listens right after taking its lock; until then the
    // second one cannot find it. Started unattended, the second copy has
    // nobody to show its box to and prints its text instead.
    const QString out = h + "/second.txt";
    QDeadlineTimer deadline(StartMs);
    std::string err;
    do {
        Program second(h);
        ASSERT_TRUE(second.Run({"T=" + out}));
        EXPECT_EQ(second.P().exitCode(), 1);
        err = second.Err();
    } while (err.find("not found") != std::string::npos && !deadline.hasExpired());
    EXPECT_NE(err.find("Tollak is already running!!!"), std::string::npos) << err;
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_EQ(first.P().state(), QProcess::Running);
}

TEST(TollakProcess, RunsBesideTheInstrumentProgram) {
    TempHome home;
    const QString h = QString::fromStdString(home.Path());
    // The instrument program finds no instrument and waits for its user,
    // holding its own single-instance lock meanwhile.
    Program selvik(h, SELVIK_EXE);
    selvik.P().start();
    ASSERT_TRUE(selvik.P().waitForStarted(StartMs));
    ASSERT_TRUE(WaitForFile(h + "/Korlin/Selvik/.Selvik.lock"));
    Program t(h);
    const std::string out = home.Path() + "/beside.txt";
    ASSERT_TRUE(t.Run({QString::fromStdString("T=" + out)}));
    EXPECT_EQ(t.P().exitCode(), 0) << t.Err();
    EXPECT_FALSE(ReadWholeFile(out).empty());
    EXPECT_EQ(selvik.P().state(), QProcess::Running);
}

TEST(TollakProcess, FirstStartCopiesTheSimulationsDefaultFiles) {
    TempHome home;
    const QString h = QString::fromStdString(home.Path());
    // A program folder of our own holding the program and its default files.
    const std::string prog = home.WriteFile("prog/Tollak0.ini", "[SelvikForm]\r\nTop=3\r\n");
    const QString dir = QFileInfo(QString::fromStdString(prog)).absolutePath();
    home.WriteFile("prog/Tollak0.stp", "[Selvik main program setup]\r\n");
    home.WriteFile("prog/Tollak0.fre", "fre");
    home.WriteFile("prog/Selvik0.stp", "not ours");
    home.WriteFile("prog/Etal/Rfl.eta", "eta");
    home.WriteFile("prog/Cables/C1.cbl", "cable");
    const QString exe = dir + "/tollak";
    ASSERT_TRUE(QFile::copy(TOLLAK_EXE, exe));

    Program t(h + "/home", exe);
    QDir().mkpath(h + "/home");
    t.P().start();
    ASSERT_TRUE(t.P().waitForStarted(StartMs));
    const QString user = h + "/home/Korlin/Tollak/";
    for (const char* f :
         {"Tollak0.ini", "Tollak0.stp", "Tollak0.fre", "Etal/Rfl.eta", "Cables/C1.cbl"}) {
        SCOPED_TRACE(f);
        ASSERT_TRUE(WaitForFile(user + f));
        QFile copy(user + f);
        QFile original(dir + "/" + f);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), original.readAll());
    }
    EXPECT_FALSE(QFileInfo::exists(user + "Selvik0.stp"));
}

// The files beside the built program are the repository's default files,
// and a first start copies every one of them into the user folder.
TEST(TollakProcess, FirstStartOfTheBuiltProgramCopiesItsDefaultFiles) {
    TempHome home;
    const QString h = QString::fromStdString(home.Path());
    Program t(h);
    ASSERT_TRUE(t.Run({QString::fromStdString("T=" + home.Path() + "/r.txt")}));
    EXPECT_EQ(t.P().exitCode(), 0) << t.Err();
    const QString user = h + "/Korlin/Tollak/";
    const QString prog = QFileInfo(TOLLAK_EXE).absolutePath() + "/";
    const QString source = QString(SELVIK_SOURCE_DIR) + "/defaults/";
    for (const char* f : {"Tollak0.fre", "Etal/Rfl.eta", "Etal/Rfl.met", "Cables/Andrew.xml"}) {
        SCOPED_TRACE(f);
        const std::string ours = ReadWholeFile((source + f).toStdString());
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(ReadWholeFile((prog + f).toStdString()), ours);
        EXPECT_EQ(ReadWholeFile((user + f).toStdString()), ours);
    }
    // The layout and the automatic setup were rewritten by the close; the
    // setup kept the default model's band.
    const std::string stp = ReadWholeFile((user + "Tollak0.stp").toStdString());
    EXPECT_NE(stp.find("\r\nFstart1=86000000\r\n"), std::string::npos);
    EXPECT_NE(stp.find("\r\nFstop1=94000000\r\n"), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(user + "Selvik0.stp"));
}

// The default model: a resonator at 900 MHz, unloaded Q 123, coupling 0.5,
// seen as a one-port: (1 - 1/k - j y/k) / (1 + 1/k + j y/k) with
// y = Q0 (f/F0 - F0/f).
std::complex<double> DefaultResonator(double f) {
    const double f0 = 900e6, q0 = 123, k = 0.5;
    const double y = q0 * (f / f0 - f0 / f);
    return std::complex<double>(1 - 1 / k, -y / k) / std::complex<double>(1 + 1 / k, y / k);
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, '\t'))
        out.push_back(field);
    return out;
}

TEST(TollakProcess, UnattendedRunMeasuresTheDefaultModel) {
    TempHome home;
    const QString h = QString::fromStdString(home.Path());
    const std::string out = home.Path() + "/result.txt";
    Program t(h);
    ASSERT_TRUE(t.Run({QString::fromStdString("T=" + out)}));
    EXPECT_EQ(t.P().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(t.P().exitCode(), 0) << t.Err();

    std::stringstream text(ReadWholeFile(out));
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(text, line)) {
        ASSERT_FALSE(line.empty() || line.back() != '\r') << "line " << lines.size() + 1;
        line.pop_back();
        lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 4u);
    // The first start copied the automatic setup, so the comment carries its
    // date: "(dd-Mon-yyyy hh:mm:ss)".
    const std::string head = "AutoRun: Setup=" + home.Path() + "/Korlin/Tollak/Tollak0.stp (";
    EXPECT_EQ(lines[0].rfind(head, 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].size(), head.size() + 21) << lines[0];
    EXPECT_EQ(lines[0].back(), ')') << lines[0];
    // Only the program's own lines, no window-system notes.
    EXPECT_EQ(t.Err(), "");
    const std::vector<std::string> titles = SplitTabs(lines[1]);
    ASSERT_GE(titles.size(), 3u) << lines[1];
    EXPECT_EQ(titles[0], "Freq (Hz)");
    EXPECT_EQ(titles[1], "LogMag (dB)");
    EXPECT_EQ(titles[2], "Phase (Deg)");
    EXPECT_TRUE(lines.back().empty());

    // The run ends by writing the automatic setup, which names the
    // reflectometer's averaging count n.
    const std::string user = home.Path() + "/Korlin/Tollak/";
    const std::string setup = ReadWholeFile(user + "Tollak0.stp");
    EXPECT_NE(setup.find("[System simulation setup]"), std::string::npos);
    const std::size_t at = setup.find("\r\nRf.Avrg=");
    ASSERT_NE(at, std::string::npos);
    const int avrg = std::stoi(setup.substr(at + 10));
    ASSERT_GE(avrg, 1);
    // Each point is the model's reflection plus noise whose radius is
    // normal with a 3-sigma amplitude of 0.05 / sqrt(n).
    const double sigma = 0.05 / 3 / std::sqrt(avrg);
    double sum2 = 0, lastF = 0, dipDb = 1e9, dipF = 0;
    int n = 0, inDip = 0;
    bool nearResonance = false;
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const std::vector<std::string> v = SplitTabs(lines[i]);
        ASSERT_EQ(v.size(), titles.size());
        const double f = std::stod(v[0]);
        EXPECT_GT(f, lastF);
        lastF = f;
        const std::complex<double> g =
            std::polar(std::pow(10.0, std::stod(v[1]) / 20), std::stod(v[2]) * M_PI / 180);
        const double d = std::abs(g - DefaultResonator(f));
        // Beyond 7 sigma: about one in 4e11 points.
        EXPECT_LT(d, 7 * sigma);
        sum2 += d * d;
        ++n;
        nearResonance = nearResonance || std::abs(f - 900e6) < 20e6;
        const double db = std::stod(v[1]);
        if (db < dipDb) {
            dipDb = db;
            dipF = f;
        }
        if (std::abs(f - 900e6) < 900e6 / 123 / 2)
            ++inDip;
    }
    ASSERT_GT(n, 100);
    EXPECT_TRUE(nearResonance);
    // The default setup measures across the dip: its deepest point lies
    // within a tenth of the resonance's half-power width of 900 MHz, with
    // points on both of its flanks.
    EXPECT_NEAR(dipF, 900e6, 0.1 * 900e6 / 123);
    EXPECT_GE(inDip, 20);
    // The mean square of the deviations estimates sigma^2 within a few
    // percent over hundreds of points; 30 % is over four standard errors.
    const double rms = std::sqrt(sum2 / n);
    EXPECT_NEAR(rms, sigma, 0.3 * sigma);

    // The close after the run keeps the model dialog's place.
    TIniFile ini(user + "Tollak0.ini");
    EXPECT_TRUE(ini.SectionExists("ModelForm"));
}

} // namespace

namespace {

// A setup with a time-domain display and a text output: the time-domain
// table, and with A=yes the frequency-domain block of the spectrum the
// transform took after it; without A, the table alone.
TEST(TollakProcess, TimeDomainSetupWritesItsTableAsText) {
    TempHome home;
    const QString h = QString::fromStdString(home.Path());
    const std::string stp = home.WriteFile(
        "tdr.stp", "[Selvik main program setup]\r\n\r\n[Display setup]\r\nTyp=17\r\n");
    for (const bool add : {true, false}) {
        SCOPED_TRACE(add ? "A=yes" : "no A");
        const std::string out = home.Path() + (add ? "/tdr_fd.txt" : "/tdr.txt");
        QStringList args{QString::fromStdString("S=" + stp), QString::fromStdString("T=" + out)};
        if (add)
            args << "A=yes";
        Program t(h);
        ASSERT_TRUE(t.Run(args));
        EXPECT_EQ(t.P().exitCode(), 0) << t.Err();
        const std::string text = ReadWholeFile(out);
        const auto second = text.find("\r\n") + 2;
        EXPECT_EQ(text.substr(second, text.find("\r\n", second) - second),
                  "Line dist (m)\tLog TDR (dB)");
        const auto block = text.find("\r\n\r\nPrimary frequency-domain data\r\n"
                                     "    Freq (Hz)      Mag      Phase (Deg)\r\n\r\n");
        EXPECT_EQ(block != std::string::npos, add) << text.substr(0, 200);
        if (add) {
            // Bin 0 first, at 0 Hz; the table of time-domain rows before it.
            const auto bins = block + 4 + 31 + 41 + 2;
            EXPECT_EQ(text.substr(bins, 12), "           0");
            EXPECT_GT(std::count(text.begin(), text.begin() + static_cast<long>(block), '\n'), 100);
        }
    }
}

} // namespace
