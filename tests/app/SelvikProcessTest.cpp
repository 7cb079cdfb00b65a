// The real selvik program started as a process: offscreen, HOME at a
// temporary folder, its serial port on the instrument-server emulator's
// pseudo-terminal (the user folder's "RS232.CFG" names it).

#include "calib/Tdr.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/RecIO.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "support/EmuLink.h"
#include "support/EmuPoints.h"
#include "support/InstrEmu.h"
#include "support/Near.h"
#include "support/TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t MHz = 100000;

// What the scripted device measures at point i.
int32_t PointFre(int i) {
    return 100 * MHz + i * 3 * MHz;
}
long double PointSpe(int i) {
    return -30.0L - 0.05L * i;
}

class SelvikProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureCoreApp();
        ASSERT_TRUE(emu_.Ok());
        userDir_ = home_.Path() + "/Korlin/Selvik/";
        // Short per-byte read time-outs keep a silent server's failure quick.
        home_.WriteFile("Korlin/Selvik/RS232.CFG", emu_.PortConfig());
        home_.WriteFile("Korlin/Selvik/VANTOR.CFG",
                        "[Measurement system configuration]\r\nDEVNAME=Vantor Proc\r\n"
                        "SERNUM=P-1\r\n");
        std::vector<TEmuPoint> pts(2048);
        for (int i = 0; i < 2048; ++i) {
            TEmuPoint& p = pts[static_cast<std::size_t>(i)];
            p.Fre = PointFre(i);
            p.Spe = static_cast<uint16_t>(std::llround((PointSpe(i) - SpeMinDbm) * SpeCountsPerDb));
            p.Temp = 123456;
        }
        device_.SetPoints(pts);
    }

    std::unique_ptr<QProcess> Start(const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(home_.Path()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(QString::fromStdString(home_.Path()));
        p->start(SELVIK_PROGRAM, args);
        return p;
    }

    // Runs the program to its end; false when it did not end in time.
    bool Run(const QStringList& args, int deadlineMs, int& exitCode, std::string& err,
             qint64* elapsed = nullptr) {
        QElapsedTimer t;
        t.start();
        auto p = Start(args);
        const bool ended = p->waitForFinished(deadlineMs);
        if (elapsed)
            *elapsed = t.elapsed();
        if (!ended) {
            p->kill();
            p->waitForFinished(5000);
        }
        exitCode = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        err = p->readAllStandardError().toStdString();
        return ended;
    }

    TempHome home_;
    InstrumentEmulator emu_;
    EmuPointDevice device_{emu_};
    std::string userDir_;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == '\t') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// Half a count of the spectrum reading, and the text's 7 decimals.
constexpr long double SpeTol = 0.5L / SpeCountsPerDb + 1e-6L;

TEST_F(SelvikProcess, AutomaticRunWritesWhatTheInstrumentMeasured) {
    struct Case {
        const char* what;
        const char* arg;   // the T parameter
        const char* wrote; // the file expected, in the user folder
        bool text;
    };
    const Case cases[] = {
        {"text table", "T=run.txt", "run.txt", true},
        {"binary results", "T=run", "run.bid", false},
        // The name is taken: the first free numbered name of the same kind.
        {"taken name", "T=run.txt", "0001.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int code = 0;
        std::string err;
        const int framesBefore = device_.FramesSent();
        ASSERT_TRUE(Run({c.arg}, 60000, code, err)) << err << emu_.Log();
        EXPECT_EQ(code, 0) << err;
        const std::string path = userDir_ + c.wrote;
        const std::string bytes = ReadWholeFile(path);
        ASSERT_FALSE(bytes.empty()) << path << "\n" << err;
        // One sweep: every point the device sent, once.
        const auto n = static_cast<std::size_t>(device_.FramesSent() - framesBefore);
        ASSERT_GT(n, 1u) << err << emu_.Log();
        if (c.text) {
            const auto lines = Lines(bytes);
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[0].rfind("AutoRun: Setup=", 0), 0u) << lines[0];
            // Title row, then one row per point: frequency in Hz, then the
            // shown traces; the spectrum is the last column.
            const auto titles = Fields(lines[1]);
            ASSERT_EQ(titles.back(), "Spectr") << lines[1];
            std::size_t rows = 0;
            for (std::size_t i = 2; i < lines.size() && !lines[i].empty(); ++i, ++rows) {
                const auto f = Fields(lines[i]);
                ASSERT_EQ(f.size(), titles.size()) << lines[i];
                const int k = static_cast<int>(i - 2);
                EXPECT_EQ(std::stoll(f[0]), 10LL * PointFre(k)) << lines[i];
                EXPECT_TRUE(NearAbs(std::stold(f.back()), PointSpe(k), SpeTol)) << lines[i];
            }
            EXPECT_EQ(rows, n);
        } else {
            TBidData d;
            ASSERT_TRUE(
                DecodeBidFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), d));
            EXPECT_EQ(d.Comment.rfind("AutoRun: Setup=", 0), 0u) << d.Comment;
            // The file keeps the table as the program planned it: the linear
            // plan the server was sent, on the generator's grid.
            const TEmuBytes plan = emu_.PlanBlock();
            ASSERT_EQ(plan.size(), static_cast<std::size_t>(PlanBlockSize));
            TRecReader rd(plan);
            ASSERT_EQ(rd.U8(), FdLinear);
            const int32_t f0 = rd.I32();
            const int32_t f1 = rd.I32();
            rd.Skip(2);
            ASSERT_EQ(rd.U16(), n);
            ASSERT_EQ(d.Fre.size(), n);
            ASSERT_EQ(d.Spe.size(), n);
            for (std::size_t k = 0; k < n; ++k) {
                const long double planned = f0 + (f1 - f0) * static_cast<long double>(k) / (n - 1);
                EXPECT_LE(std::fabs(d.Fre[k] - planned), emu_.Gen(0).FreStep) << k;
                EXPECT_TRUE(NearAbs(d.Spe[k], PointSpe(static_cast<int>(k)), SpeTol)) << k;
            }
        }
    }
}

// A user folder made before the first start, as by a user who sets the port
// first: it holds the port settings and no instrument configuration yet, so
// this start-up ends without a measuring function. The start-up has brought
// every default file that was missing, for the next start, and replaced none.
TEST_F(SelvikProcess, StartUpCopiesTheMissingDefaultFilesIntoAUserFolderMadeBefore) {
    const std::string source = std::string(SELVIK_SOURCE_DIR) + "/defaults/";
    std::vector<std::string> defaults = {"Selvik0.ini", "Selvik0.stp", "Selvik0.fre"};
    for (const char* sub : {"Cables", "Etal"})
        for (const QString& f : QDir(QString::fromStdString(source + sub)).entryList(QDir::Files))
            defaults.push_back(std::string(sub) + "/" + f.toStdString());
    const std::string port = ReadWholeFile(userDir_ + "RS232.CFG");
    const std::string ownSetup = "[Selvik main program setup]\r\nSetupInfo=Mine\r\n";
    struct Case {
        const char* what;
        bool ownSetup; // the user's own automatic setup is there already
    } cases[] = {{"only the port settings", false}, {"and the user's own setup", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir user(QString::fromStdString(userDir_));
        ASSERT_TRUE(user.removeRecursively());
        home_.WriteFile("Korlin/Selvik/RS232.CFG", port);
        if (c.ownSetup)
            home_.WriteFile("Korlin/Selvik/Selvik0.stp", ownSetup);
        int code = 0;
        std::string err;
        ASSERT_TRUE(Run({"T=first.txt"}, 60000, code, err)) << err;
        EXPECT_EQ(ReadWholeFile(userDir_ + "first.txt"),
                  "AutoRun procedure fail:\r\nNo measurement device (Rfl, Spe, Sca) enabled\r\n"
                  "Try interactive mode\r\n")
            << err;
        EXPECT_EQ(ReadWholeFile(userDir_ + "RS232.CFG"), port);
        for (const std::string& f : defaults) {
            SCOPED_TRACE(f);
            const std::string copied = ReadWholeFile(userDir_ + f);
            if (c.ownSetup && f == "Selvik0.stp")
                EXPECT_EQ(copied, ownSetup);
            else
                EXPECT_EQ(copied, ReadWholeFile(source + f));
        }
    }
}

TEST_F(SelvikProcess, SilentServerEndsTheAutomaticRunWithItsReport) {
    emu_.WithFaults([](TEmuFaults& f) { f.Silent[36] = -1; });
    int code = 0;
    std::string err;
    qint64 ms = 0;
    ASSERT_TRUE(Run({"T=silent.txt"}, 60000, code, err, &ms)) << err;
    EXPECT_NE(code, 0);
    // The identification's time-outs come to under 2 s; a loaded machine
    // gets a wide margin.
    EXPECT_LT(ms, 15000);
    EXPECT_NE(err.find("Communication via COM port fail"), std::string::npos) << err;
    EXPECT_EQ(ReadWholeFile(userDir_ + "silent.txt"),
              "AutoRun procedure fail:\r\nCommunication via COM port fail\r\nTry interactive "
              "mode\r\n");
    std::printf("silent server: ended after %lld ms\n", static_cast<long long>(ms));
}

// The link dies in mid-sweep, after 50 points: the server falls silent, or
// hangs up the port. Ten points in a row without a reply end the run with
// its report and a non-zero exit. A missed point costs four reads of the
// port's read time-out and three 100 ms pauses: with 250 ms that is 1.3 s a
// point, 13 s for the ten. A port that is gone is asked no more points:
// even with the default read time-out (1 s a byte) the run ends at the first
// point it cannot answer, not after ten (3 s of pauses alone).
TEST_F(SelvikProcess, LinkDeadInMidSweepEndsTheAutomaticRunWithItsReport) {
    const struct {
        bool hangUp;
        const char* timeouts; // RS232.CFG's read time-outs; empty: the defaults
        qint64 limitMs;
    } cases[] = {
        {false, "RS_RDTOUTCON=250\r\nUSB_RDTOUTCON=250\r\n", 15000},
        {true, "", 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hangUp ? "hang-up" : "silence");
        home_.WriteFile("Korlin/Selvik/RS232.CFG", "[RS232 configuration]\r\nPORTNUM=" +
                                                       emu_.SlavePath() + "\r\n" + c.timeouts);
        device_.DropLinkAfter(50, c.hangUp);
        const std::string name = c.hangUp ? "hungup.txt" : "silent.txt";
        auto p = Start({QString::fromStdString("T=" + name)});
        ASSERT_TRUE(emu_.WaitUntil([this] { return device_.FramesSent() >= 50; }, 30000))
            << emu_.Log();
        QElapsedTimer t;
        t.start();
        // Once the points stop, nothing else is answered either.
        if (!c.hangUp)
            emu_.WithFaults([](TEmuFaults& f) {
                for (int code = 0; code < 256; ++code)
                    f.Silent[code] = -1;
            });
        const bool ended = p->waitForFinished(60000);
        const qint64 ms = t.elapsed();
        if (!ended) {
            p->kill();
            p->waitForFinished(5000);
        }
        ASSERT_TRUE(ended) << emu_.Log();
        const std::string err = p->readAllStandardError().toStdString();
        EXPECT_NE(p->exitCode(), 0);
        EXPECT_LT(ms, c.limitMs);
        EXPECT_NE(err.find("Communication via COM port fail"), std::string::npos) << err;
        EXPECT_EQ(ReadWholeFile(userDir_ + name),
                  "AutoRun procedure fail:\r\nCommunication via COM port fail\r\nTry interactive "
                  "mode\r\n");
        std::printf("link dead in mid-sweep (%s): ended %lld ms after the drop\n",
                    c.hangUp ? "hang-up" : "silence", static_cast<long long>(ms));
        emu_.WithFaults([](TEmuFaults& f) { f.Silent.clear(); });
        device_.ResetCount();
    }
}

TEST_F(SelvikProcess, SecondCopyBringsTheFirstToTheFrontAndEnds) {
    auto first = Start({});
    // The first copy is up once it has identified the server and asked for
    // the system information.
    ASSERT_TRUE(emu_.WaitUntil(
        [this] {
            for (int c : emu_.CodesSeen())
                if (c == 36)
                    return true;
            return false;
        },
        30000))
        << emu_.Log();
    emu_.ClearCodesSeen();
    int code = 0;
    std::string err;
    // Unattended, with nobody to read a box, the second copy prints its text.
    ASSERT_TRUE(Run({"T=second.txt"}, 30000, code, err)) << err;
    EXPECT_NE(code, 0);
    EXPECT_NE(err.find("Selvik is already running!!!"), std::string::npos) << err;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(userDir_ + "second.txt")));
    // The second copy never spoke to the instrument; the first still runs.
    for (int c : emu_.CodesSeen())
        EXPECT_NE(c, 36);
    EXPECT_FALSE(first->waitForFinished(200));
    first->kill();
    first->waitForFinished(5000);
}

} // namespace

namespace {

TEST_F(SelvikProcess, ARunThatMeasuredNothingReportsWhy) {
    // The server never starts the sweep.
    emu_.SetHandler(17, [](TEmuContext&, const TEmuMsg&) {});
    int code = 0;
    std::string err;
    qint64 ms = 0;
    ASSERT_TRUE(Run({"T=none.txt"}, 60000, code, err, &ms)) << err;
    EXPECT_NE(code, 0);
    const auto lines = Lines(ReadWholeFile(userDir_ + "none.txt"));
    ASSERT_EQ(lines.size(), 3u) << err;
    EXPECT_EQ(lines[0], "AutoRun procedure fail:");
    EXPECT_EQ(lines[2], "Try interactive mode");
    // Why: what the sweep met, and that nothing was measured.
    EXPECT_EQ(lines[1], "Error: Improper response from server; No measured data available");
    EXPECT_NE(err.find(lines[1]), std::string::npos) << err;
    std::printf("no sweep: ended after %lld ms, reason \"%s\"\n", static_cast<long long>(ms),
                lines[1].c_str());
}

} // namespace

namespace {

using C = std::complex<long double>;

// A six-port whose calibration is the same at every frequency, and a device
// whose reflection is too: every point of any table reads the same.
const std::array<C, 4> SixQ = {std::polar(1.7L, 0.3L), std::polar(2.0L, 2.3L),
                               std::polar(1.9L, 4.4L), std::polar(8.0L, 1.4L)};
const std::array<long double, 3> SixA = {0.9L, 1.05L, 0.95L};
const C DutGamma{0.2L, -0.35L};
constexpr long double IncidentScale = 0.5L;

std::string Fixed6(long double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.6Lf", v);
    return b;
}

std::string FlatRflCal() {
    std::string s = "! flat six-port\r\n$ 1e7 3e9 0 0 0 0 0 0, 0\r\n% FLAT/0001\r\n";
    for (int i = 0; i < 2; ++i) {
        s += "* " + std::to_string(i) + (i == 0 ? " 10000000" : " 3000000000");
        for (const C& q : SixQ)
            s += " " + Fixed6(std::abs(q));
        for (const C& q : SixQ)
            s += " " + Fixed6(std::arg(q) * 180 / std::numbers::pi_v<long double>);
        for (long double a : SixA)
            s += " " + Fixed6(a);
        s += " 1\r\n";
    }
    return s + "E\r\n";
}

// Detector counts of the six-port for reflection g: three detectors
// |g - q_k|^2 / a_k and the reference |1 - g / q_4|^2, scaled by the
// incident power.
std::array<int32_t, 4> FlatCounts(C g) {
    std::array<int32_t, 4> c{};
    auto count = [](long double v) {
        return static_cast<int32_t>(std::llround(IncidentScale * v * CountsPerVolt));
    };
    for (int k = 0; k < 3; ++k)
        c[static_cast<std::size_t>(k)] = count(std::norm(g - SixQ[static_cast<std::size_t>(k)]) /
                                               SixA[static_cast<std::size_t>(k)]);
    c[3] = count(std::norm(1.0L - g / SixQ[3]));
    return c;
}

TEST_F(SelvikProcess, TimeDomainSetupWritesTheMeasuredSpectrumAsATdrFile) {
    home_.WriteFile("Korlin/Selvik/RFL.CAL", FlatRflCal());
    // A time-domain display (magnitude in dB).
    home_.WriteFile("tdr.stp", "[Selvik main program setup]\r\n\r\n[Display setup]\r\nTyp=17\r\n");
    // Taken already: the ".tdr" name is looked for as a free one too.
    home_.WriteFile("Korlin/Selvik/out.tdr", "keep");
    std::vector<TEmuPoint> pts(2048);
    for (TEmuPoint& p : pts) {
        p.Det = FlatCounts(DutGamma);
        p.Temp = 123456;
    }
    device_.SetPoints(pts);
    device_.SetFlags(0xFF & ~0x02); // the table's own frequencies stand
    int code = 0;
    std::string err;
    ASSERT_TRUE(
        Run({QString::fromStdString("S=" + home_.Path() + "/tdr.stp"), "T=out"}, 60000, code, err))
        << err;
    EXPECT_EQ(code, 0) << err;
    EXPECT_EQ(ReadWholeFile(userDir_ + "out.tdr"), "keep");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(userDir_ + "out.bid")));
    const std::string bytes = ReadWholeFile(userDir_ + "0001.tdr");
    ASSERT_FALSE(bytes.empty()) << err << emu_.Log();
    TTdrFileData d;
    ASSERT_EQ(DecodeTdrFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), d), 0);
    EXPECT_EQ(d.Comment.rfind("AutoRun: Setup=" + home_.Path() + "/tdr.stp", 0), 0u) << d.Comment;
    // Every measured bin holds the device's reflection.
    const auto n = static_cast<std::size_t>(device_.FramesSent());
    ASSERT_GT(n, 1u);
    ASSERT_GE(d.Re.size(), n);
    std::size_t matching = 0;
    for (std::size_t k = 0; k < d.Re.size(); ++k)
        if (NearAbs(d.Re[k], DutGamma.real(), 1e-5L) && NearAbs(d.Im[k], DutGamma.imag(), 1e-5L))
            ++matching;
    EXPECT_EQ(matching, n);
}

} // namespace

namespace {

// A first start with an empty home copies the default files beside the
// program into the new user folder before it looks for the instrument.
TEST(SelvikFirstStart, CopiesTheProgramsDefaultFiles) {
    EnsureCoreApp();
    TempHome home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.Path()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(SELVIK_PROGRAM, {});
    ASSERT_TRUE(p.waitForStarted(30000));
    const std::string user = home.Path() + "/Korlin/Selvik/";
    const std::string source = std::string(SELVIK_SOURCE_DIR) + "/defaults/";
    const char* const files[] = {"Selvik0.ini",  "Selvik0.stp",  "Selvik0.fre",
                                 "Etal/Rfl.eta", "Etal/Rfl.met", "Cables/Andrew.xml"};
    QElapsedTimer t;
    t.start();
    auto allThere = [&] {
        for (const char* f : files)
            if (ReadWholeFile(user + f) != ReadWholeFile(source + f))
                return false;
        return true;
    };
    while (!allThere() && t.elapsed() < 30000)
        p.waitForFinished(50);
    for (const char* f : files) {
        SCOPED_TRACE(f);
        const std::string ours = ReadWholeFile(source + f);
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(ReadWholeFile(user + f), ours);
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(user + "Tollak0.stp")));
    p.kill();
    p.waitForFinished(5000);
}

} // namespace
