// The simulation program run as a process, as a user or a batch file starts
// it: offscreen, with its own home folder.

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <string>

namespace {

// Generous: eight engineers build and test on this machine at once.
constexpr int StartMs = 60000;

class Tollak {
  public:
    Tollak(const QString& home, const QString& exe = TOLLAK_EXE) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", home);
        p_.setProcessEnvironment(env);
        p_.setProgram(exe);
    }
    ~Tollak() {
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
    Tollak first(h);
    first.P().start();
    ASSERT_TRUE(first.P().waitForStarted(StartMs));
    ASSERT_TRUE(WaitForFile(h + "/Korlin/Tollak/.Tollak.lock"));
    // The first copy listens right after taking its lock; until then the
    // second one cannot find it.
    QDeadlineTimer deadline(StartMs);
    std::string err;
    do {
        Tollak second(h);
        ASSERT_TRUE(second.Run());
        EXPECT_EQ(second.P().exitCode(), 1);
        err = second.Err();
    } while (err.find("not found") != std::string::npos && !deadline.hasExpired());
    EXPECT_NE(err.find("Tollak is already running!!!"), std::string::npos) << err;
    EXPECT_EQ(first.P().state(), QProcess::Running);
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

    Tollak t(h + "/home", exe);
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

} // namespace
