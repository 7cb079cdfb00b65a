// Simulation bodies of the measurement system: every module present, the
// reflection from the device-under-test model, and the made-up raw data of
// a simulated sweep.

#include "core/Kuf.h"

#include "calib/RflCal.h"
#include "core/FreLong.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "sim/Model.h"
#include "sim/SimAcq.h"

#include <cmath>

namespace {
constexpr int32_t ErrNoFunction = 87; // "Neither reflectometer nor scalar nor spectrum ..."
constexpr int32_t ErrNoTable = 85;    // "Table of frequencies is empty"
constexpr uint16_t TempEvery = 2048;  // points between two temperature readings
} // namespace

// Simulation edition: the analyzer exists and measures whatever its detector
// says.
void TSkalar::Init() {
    InitCommon();
    Present = true;
    Active = true;
}

// Simulation edition: present whether or not "VANTOR.CFG" is found; the
// file still sets what it names.
void TKuf::Init() {
    InitModules();
    TypeName = "Simulated";
    Name = "Simul";
    // A missing file is no error for the simulation.
    ReadSystemConfig();
    Present = true;
}

// Simulation edition: the model's reflection at the point's frequency, with
// the noise of the reflectometer's averaging, then the usual corrections.
void TKuf::ReflectionAt(int32_t i, complex& G, Extended& Power) {
    G = InvalidReflection;
    Power = 0;
    if (i < 0 || i >= KufMaxPts)
        return;
    ModelObj->SimReflection(FreToHz(Fr[static_cast<std::size_t>(i)]), Refl->Avrg, G, Power);
    CorrectReflection(G, i);
}

// --- Simulated acquisition ------------------------------------------------------

bool TKuf::SimStart() {
    const bool spe = Spe && Spe->Active;
    if (!(Refl && Refl->Active) && !(Skalar && Skalar->Active) && !spe) {
        SetError(ErrNoFunction);
        return false;
    }
    if (N < 1) {
        SetError(ErrNoTable);
        return false;
    }
    MeasCount = 0;
    SimPos = -1;
    SimDrift = 0;
    if (spe)
        Spe->Rbw = 0;
    return true;
}

void TKuf::SimStep() {
    SimPos = SimPos < N - 1 ? SimPos + 1 : 0;
    const bool refl = Refl && Refl->Active;
    if (refl)
        SimTemperature();
    if (Spe && Spe->Active)
        Spe->Readings[static_cast<std::size_t>(SimPos)] = DbmToWord(SimSpeLevel(SimPos, N));
    if (refl || (Skalar && Skalar->Active)) {
        SimDetectors();
        SimFlags();
    }
}

void TKuf::SimZeroPwm() {
    Skalar->Zeroed = true;
}

void TKuf::SimTemperature() {
    if (SimDrift > 0)
        --SimDrift;
    if (SimDrift == 0) {
        Temperature = GaussNoise(0.02L) - 0.1L;
        SimDrift = TempEvery;
        TempValid = true;
    }
}

void TKuf::SimDetectors() {
    const Extended p = SimPos;
    const Extended n = N;
    // Detector k ramps from k - 0.9 V to about k + 0.1 V over the sweep.
    for (int k = 1; k <= 4; ++k)
        SimVolts[static_cast<std::size_t>(k - 1)] = GaussNoise(0.05L) + p / n + k - 0.9L;
    // The scalar detector's signal rises steeply from about 1/(N+1)^3 to 1 V;
    // its first two stages amplify by 1/Ampli.
    if (!Skalar || !Skalar->Det)
        return;
    const Extended r = std::pow((n + 1) / (p + 1), 3);
    const TScaDet& det = *Skalar->Det;
    SimScaVolts[0] = (1 + GaussNoise(0.1L)) / det.Ampli[0] / r;
    SimScaVolts[1] = (1 + GaussNoise(0.1L)) / det.Ampli[1] / r;
    SimScaVolts[2] = (1 + GaussNoise(0.1L)) / r;
}

void TKuf::SimFlags() {
    const auto p = static_cast<std::size_t>(SimPos);
    Status[p] = 0;
    if (Refl && Refl->Active) {
        for (int k = 1; k <= 4; ++k) {
            const Extended v = SimVolts[static_cast<std::size_t>(k - 1)];
            Refl->RawAt(k, SimPos) = VoltsToCount(v);
            if (std::fabs(v) > Refl->SimVoltLimit)
                Status[p] = static_cast<uint8_t>(Status[p] + (1u << (k - 1)));
        }
    }
    if (Skalar && Skalar->Active)
        SimScalar();
}

// The channel a real detector would switch to: the most amplified one that
// is not saturated.
void TKuf::SimScalar() {
    const auto p = static_cast<std::size_t>(SimPos);
    const TScaDet& det = *Skalar->Det;
    for (Extended& v : SimScaVolts)
        v = std::fabs(v);
    Extended v = 0;
    bool over = false;
    if (SimScaVolts[0] < det.HiStop[0]) {
        v = SimScaVolts[0] * det.Ampli[0];
    } else if (SimScaVolts[1] < det.HiStop[1]) {
        v = SimScaVolts[1] * det.Ampli[1];
    } else {
        v = SimScaVolts[2];
        over = SimScaVolts[2] > det.HiStop[2];
    }
    // A reading of exactly zero never comes from a detector.
    const int32_t c = VoltsToCount(v);
    Skalar->Raw[p] = c == 0 ? 1 : c;
    if (over)
        Status[p] = static_cast<uint8_t>(Status[p] + 0x10);
}
