#include "core/Kuf.h"

#include "calib/RflCal.h"
#include "core/Det0.h"
#include "core/ScaDet.h"
#include "core/TauxD.h"

#include <algorithm>
#include <cmath>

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
    Present = ReadSystemConfig();
    if (!Present)
        SetError(1);
}

// Instrument edition: the six-port equations on the point's detector counts.
void TKuf::ReflectionAt(int32_t i, complex& G, Extended& Power) {
    G = InvalidReflection;
    Power = 0;
    if (i < 0 || i >= KufMaxPts)
        return;
    const TRflCal& cal = *Refl->Cal;
    const auto& dets = cal.Det.Dets;
    auto volts = [this, i](int det) {
        return std::fabs(static_cast<Extended>(Refl->RawAt(det, i))) / CountsPerVolt;
    };
    const Extended u4 = std::max(volts(4), 1e-8L);
    const Extended p4 = DetLawVoltToPower(dets[3].Law, u4);
    const Extended r1 = DetLawVoltToPower(dets[0].Law, volts(1)) / p4;
    const Extended r2 = DetLawVoltToPower(dets[1].Law, volts(2)) / p4;
    const Extended r3 = DetLawVoltToPower(dets[2].Law, volts(3)) / p4;
    Extended t = 0;
    cal.RatiosToReflection(i, r1, r2, r3, G, t);
    // A zero denominator has no reflection; the point is marked instead of
    // carrying an infinity into averages, displays and files.
    if (t == 0 || !std::isfinite(G.re) || !std::isfinite(G.im)) {
        G = InvalidReflection;
        return;
    }
    Power = p4 * t;
    CorrectReflection(G, i);
}
