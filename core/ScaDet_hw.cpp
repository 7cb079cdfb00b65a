#include "core/ScaDet.h"

namespace {
constexpr int32_t ErrNotAutocal = 115; // "Detector config file not Autocal type"
}

void TScaDet::Load(const std::string& name, int32_t place) {
    TakeError();
    ReadConfig(name, place);
    // A missing file is no error here: the detector keeps what it has.
    if (TakeError() == 0 && !Law.Autocal) {
        SetDefaults();
        SetError(ErrNotAutocal);
    }
    FreqCorr = FreqCorrDb(Fpow);
}
