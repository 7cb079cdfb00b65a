#pragma once
// Where the program's folders are: the user's profile (home) folder, the
// per-user folder below it and the program folder. Folder texts always end
// with the path separator "/".

#include <cstdint>
#include <string>

// The per-user folder with a trailing "/". Until the start-up calls
// ProfileSubDir it is the profile folder itself (InitWinDirs).
extern std::string UserDir;

// Sets UserDir to the profile folder; called once by CreateGlobals.
void InitWinDirs();

// Folders that the program asks for by identity.
enum class TKnownFolder { Profile };

// The folder's path without trailing separator and err 0; err 1 and an
// empty path when the folder is not known or does not exist.
void GetKnownFolder(TKnownFolder folder, int32_t& err, std::string& path);

// Result codes of ProfileSubDir.
inline constexpr int32_t ProfileDirExisted = 0;
inline constexpr int32_t ProfileDirCreated = 1;
inline constexpr int32_t ProfileDirFailed = 3;

// path := profile folder + "/" + subfolder (the profile folder alone when
// subfolder is empty), with a trailing "/". An existing folder gives 0; a
// folder created now (with its parents) gives 1, which is when the start-up
// copies the default files. Without a profile folder the path is empty and
// the result 3; when creation fails the path is the profile folder and the
// result 3.
int32_t ProfileSubDir(const std::string& subfolder, std::string& path);

// The folder of the running program file, with a trailing "/".
std::string GetExeDir();
// The full path of the running program file.
std::string GetExePath();
