#include "core/Globals.h"

namespace {
bool created = false;
}

void CreateGlobals() {
    if (created)
        return;
    created = true;
}

void FreeGlobals() {
    if (!created)
        return;
    created = false;
}
