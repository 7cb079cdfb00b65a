#include "core/Globals.h"

#include "core/Konst.h"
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
}

void FreeGlobals() {
    if (!created)
        return;
    created = false;
}
