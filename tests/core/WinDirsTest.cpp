/*
 * Tests the folder helpers. ProfileSubDir finds or creates a subfolder of the profile, which is
 * the HOME folder that the tests point at a temporary one, and reports whether the folder was
 * created, already existed or could not be made. InitWinDirs sets UserDir, and GetExeDir and
 * GetExePath locate the running program.
 */
#include "core/WinDirs.h"

#include "core/Edition.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace {

bool IsDir(const std::string& p) {
    return QFileInfo(QString::fromStdString(p)).isDir();
}

TEST(WinDirsProfileSubDir, CreatesOnceThenFindsIt) {
    TempHome home;
    std::string path;
    EXPECT_EQ(ProfileSubDir(Edition::UserSubfolder, path), ProfileDirCreated);
    EXPECT_EQ(path, home.Path() + "/Korlin/Selvik/");
    EXPECT_TRUE(IsDir(path));

    // A file placed in the folder survives the second call, which only finds the folder.
    home.WriteFile("Korlin/Selvik/keep.txt", "x");
    EXPECT_EQ(ProfileSubDir(Edition::UserSubfolder, path), ProfileDirExisted);
    EXPECT_EQ(path, home.Path() + "/Korlin/Selvik/");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path + "keep.txt")));
}

TEST(WinDirsProfileSubDir, EmptySubfolderIsTheProfile) {
    TempHome home;
    std::string path;
    EXPECT_EQ(ProfileSubDir("", path), ProfileDirExisted);
    EXPECT_EQ(path, home.Path() + "/");
}

TEST(WinDirsProfileSubDir, FailedCreationFallsBackToTheProfile) {
    TempHome home;
    // A plain file named Korlin blocks the folder, so the path falls back to the profile itself.
    home.WriteFile("Korlin", "a file where the folder should go");
    std::string path;
    EXPECT_EQ(ProfileSubDir("Korlin/Selvik", path), ProfileDirFailed);
    EXPECT_EQ(path, home.Path() + "/");
}

TEST(WinDirsProfileSubDir, NoProfileGivesNoPath) {
    TempHome home;
    qputenv("HOME", QByteArray::fromStdString(home.Path() + "/missing"));
    // The stale value shows that the path is emptied on failure; the missing profile is not
    // created either.
    std::string path = "stale";
    EXPECT_EQ(ProfileSubDir("Korlin/Selvik", path), ProfileDirFailed);
    EXPECT_TRUE(path.empty());
    EXPECT_FALSE(IsDir(home.Path() + "/missing"));
}

TEST(WinDirsUserDir, StartsAsTheProfileFolder) {
    // UserDir is global and InitWinDirs overwrites it, so it is saved here and restored
    // afterwards.
    const std::string saved = UserDir;
    TempHome home;
    InitWinDirs();
    EXPECT_EQ(UserDir, home.Path() + "/");
    UserDir = saved;
}

TEST(WinDirsExeDir, HoldsTheRunningProgram) {
    const std::string dir = GetExeDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    const std::string exe = GetExePath();
    EXPECT_EQ(exe.substr(0, dir.size()), dir);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(exe)).isExecutable());
}

} // namespace
