#include "core/Kuf.h"

#include "core/ScaDet.h"

// Instrument edition: the scalar analyzer exists when its detector is
// calibrated.
void TSkalar::Init() {
    InitCommon();
    Present = Det->Law.Valid;
    Active = Present;
}

// Instrument edition: the system is present exactly when "VANTOR.CFG" was
// found in the user folder.
void TKuf::Init() {
    InitModules();
    const int32_t before = Err;
    Err = 0;
    ReadConfig("VANTOR.CFG", PlaceUser);
    Present = Err != 1;
    if (Present)
        Err = before;
    // The server's gate time always starts from its default; a setup sets it.
    TgateUs = 16;
}
