#include "core/Globals.h"

#include "core/Konst.h"

namespace {
bool created = false;
}

void CreateGlobals() {
    if (created)
        return;
    created = true;
    InitConstants();
}

void FreeGlobals() {
    if (!created)
        return;
    created = false;
}
