#include "core/Dev.h"

// Instrument edition: a device is absent until the instrument reports it.
void TDev::Init() {
    InitDefaults();
}
