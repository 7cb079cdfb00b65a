#include "core/Globals.h"

#include "core/Cable1.h"
#include "core/Konst.h"
#include "core/Track.h"
#include "core/WinDirs.h"

namespace {
bool created = false;
}

void CreateGlobals() {
    if (created)
        return;
    created = true;
    InitConstants();
    InitWinDirs();
    InitTrackDefaults();
    CableObj = new TCable;
}

void FreeGlobals() {
    if (!created)
        return;
    delete CableObj;
    CableObj = nullptr;
    created = false;
}
