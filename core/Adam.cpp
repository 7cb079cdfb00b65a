#include "core/Adam.h"

#include "core/ErrList.h"
#include "core/NewStr.h"

std::string ConfigPlaceDir(int32_t place) {
    // The original places 0 ("c:\srv\", the server's folder) and 4 ("c:\",
    // the system drive) have no counterpart here. The drive root stands for
    // the profile (home) folder, so the server's folder is "srv/" below it.
    if (place != PlaceServer && place != PlaceRoot)
        return {};
    int32_t err = 0;
    std::string home;
    GetKnownFolder(TKnownFolder::Profile, err, home);
    if (err != 0)
        return {};
    home += '/';
    return place == PlaceServer ? home + "srv/" : home;
}

void TAdam::Init() {
    Name.clear();
    Err = 0;
    F.Close();
    FileName.clear();
    SetupHdr.clear();
    ConfigHdr.clear();
}

void TAdam::ProcessKey(const std::string& /*key*/, const std::string& /*value*/) {}

bool TAdam::OpenConfig(const std::string& name, int32_t place) {
    switch (place) {
    case PlaceServer:
    case PlaceRoot: {
        const std::string dir = ConfigPlaceDir(place);
        FileName = dir.empty() ? std::string() : InDir(name, dir);
        break;
    }
    case PlaceUser:
        FileName = InUserDir(name);
        break;
    case PlaceProgram:
        FileName = InExeDir(name);
        break;
    case PlacePath:
    case PlacePath2:
        FileName = PathIgnoringCase(name);
        break;
    default:
        FileName = PathIgnoringCase(FileName);
        break;
    }
    if (FileName.empty() || !F.Open(FileName)) {
        SetError(1);
        return false;
    }
    return true;
}

void TAdam::ReadConfig(const std::string& name, int32_t place) {
    if (!OpenConfig(name, place))
        return;
    bool ok = true;
    std::string line, key;
    while (ok && !F.Eof()) {
        F.ReadLine(line);
        CheckIO(ok);
        // Only the first character as read decides: " ;x=1" is a key line.
        if (ok && !line.empty() && line[0] != ';' && line[0] != '[') {
            SplitKeyValue(line, key);
            ProcessKey(key, line);
        }
    }
    F.Close();
    CheckIO(ok);
}

void TAdam::CheckIO(bool& ok) {
    const bool good = F.TakeIoResult() == 0;
    ok = ok && good;
}

void TAdam::SetFirstError(int32_t code) {
    if (code == 0 || Err == 0)
        Err = code;
}

int32_t TAdam::TakeError() {
    const int32_t code = Err;
    Err = 0;
    return code;
}

std::string TAdam::ErrorMessage(int32_t code) const {
    return Name + " error " + std::to_string(code) + ": " + ErrorText(code);
}
