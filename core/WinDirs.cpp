/*
 * Finds the user's home folder through Qt's standard locations, builds and if needed creates a
 * per-user folder beneath it, and locates the running program file. GetKnownFolder is the one
 * source of the profile path for both InitWinDirs and ProfileSubDir. WithSeparator gives every
 * folder text handed out its trailing "/".
 */
#include "core/WinDirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

std::string UserDir;

namespace {

// Appends "/" only when it is missing, so calling it twice adds nothing, and an empty text stays
// empty.
std::string WithSeparator(std::string dir) {
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

} // namespace

void InitWinDirs() {
    int32_t err = 0;
    std::string home;
    GetKnownFolder(TKnownFolder::Profile, err, home);
    UserDir = WithSeparator(home);
}

void GetKnownFolder(TKnownFolder folder, int32_t& err, std::string& path) {
    path.clear();
    err = 1;
    QString dir;
    switch (folder) {
    case TKnownFolder::Profile:
        dir = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
        break;
    }
    // A location that Qt reports but that is not an existing folder counts as unknown, which
    // leaves err at 1 and the path empty.
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return;
    path = QDir::cleanPath(dir).toStdString();
    err = 0;
}

int32_t ProfileSubDir(const std::string& subfolder, std::string& path) {
    int32_t err = 0;
    std::string profile;
    GetKnownFolder(TKnownFolder::Profile, err, profile);
    if (err != 0) {
        path.clear();
        return ProfileDirFailed;
    }
    // Example: profile "/home/u" with subfolder "App" gives "/home/u/App", which becomes
    // "/home/u/App/" after the final WithSeparator.
    path = subfolder.empty() ? profile : WithSeparator(profile) + subfolder;
    int32_t result = ProfileDirExisted;
    const QString qpath = QString::fromStdString(path);
    if (!QFileInfo(qpath).isDir()) {
        if (QDir().mkpath(qpath)) {
            result = ProfileDirCreated;
        } else {
            // When mkpath fails, the caller still receives the existing profile folder, with its
            // separator added below.
            path = profile;
            result = ProfileDirFailed;
        }
    }
    path = WithSeparator(path);
    return result;
}

std::string GetExePath() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath().toStdString();
    // Without an application object, the /proc/self/exe link is resolved, which gives the program
    // file on Linux.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toStdString();
}

std::string GetExeDir() {
    if (QCoreApplication::instance())
        return WithSeparator(QCoreApplication::applicationDirPath().toStdString());
    return WithSeparator(
        QFileInfo(QString::fromStdString(GetExePath())).absolutePath().toStdString());
}
