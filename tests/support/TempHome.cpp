/*
 * Points HOME at a temporary folder for a TempHome's lifetime and restores it afterwards.
 * WriteFile and ReadWholeFile put and read files there, and TempUserDirTest switches UserDir to
 * that folder for each test.
 */
#include "TempHome.h"

#include "core/WinDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

TempHome::TempHome() {
    // Needed because an unset HOME differs from an empty one; the destructor unsets HOME rather
    // than restoring "".
    hadHome_ = qEnvironmentVariableIsSet("HOME");
    oldHome_ = qgetenv("HOME");
    qputenv("HOME", dir_.path().toLocal8Bit());
}

TempHome::~TempHome() {
    if (hadHome_)
        qputenv("HOME", oldHome_);
    else
        qunsetenv("HOME");
}

std::string TempHome::Path() const {
    return dir_.path().toStdString();
}

std::string TempHome::WriteFile(const std::string& relPath, const std::string& bytes) const {
    const QString path = dir_.filePath(QString::fromStdString(relPath));
    // Creates missing parent folders, so "a/b/c.txt" works. The path is returned even when the
    // open fails.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path.toStdString();
}

std::string ReadWholeFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

void TempUserDirTest::SetUp() {
    saved_ = UserDir;
    // The trailing "/" lets callers append file names directly.
    UserDir = home_.Path() + "/";
}

void TempUserDirTest::TearDown() {
    UserDir = saved_;
}
