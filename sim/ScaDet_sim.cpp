#include "core/ScaDet.h"

// Simulation edition: no detector file; a logarithmic detector of its own.
void TScaDet::Load(const std::string& /*name*/, int32_t /*place*/) {
    TakeError();
    DetTyp = "Simulated";
    DetSerNum = "none";
    Law.Autocal = true;
    FreqCorr = FreqCorrDb(Fpow);
}
