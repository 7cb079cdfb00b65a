#include "core/TmerD.h"

#include "calib/ScaCal.h"
#include "core/Commun.h"
#include "core/Det0.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "core/gen_m.h"

#include <QThread>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

bool CumulAver = false;
bool MaxHold = false;
bool PwmExtraCorr = true;
TPointReadings PointReadings;
TPointHooks PointHooks;

namespace {

// The running mean of reading k: ((k - 1) old + new) / k.
Extended Mean(Extended old, Extended v, int32_t k) {
    return ((k - 1) * old + v) / k;
}

// Max hold keeps the larger level after the point's first reading.
void Hold(Extended& stored, Extended x, bool hold, int32_t k) {
    if (!hold || k == 1 || x > stored)
        stored = x;
}

int32_t NextReading(std::array<int32_t, MaxPtsCount>& counts, int32_t p) {
    int32_t& n = counts[static_cast<std::size_t>(p)];
    if (n < INT32_MAX)
        ++n;
    return n;
}

} // namespace

void StartRun() {
    PointReadings = {};
}

void StoreReflection(int32_t p, const complex& G, Extended P) {
    MeasIncident[p] = P;
    complex& m = MeasRfl[p];
    if (IsInvalidPoint(G)) {
        PointReadings.Rfl[static_cast<std::size_t>(p)] = 0;
        m = G;
        return;
    }
    const int32_t k = NextReading(PointReadings.Rfl, p);
    if (!CumulAver || k == 1) {
        m = G;
        return;
    }
    m.re = Mean(m.re, G.re, k);
    m.im = Mean(m.im, G.im, k);
}

void ProcessScalarVolts(int32_t p, Extended V) {
    TSkalar& sk = *KufObj->Skalar;
    const int32_t k = NextReading(PointReadings.Sca, p);
    ScaAverage[p] = CumulAver && k > 1 ? Mean(ScaAverage[p], V, k) : V;
    Extended x = DetLawVoltToDb(sk.Det->Law, ScaAverage[p]);
    if (sk.PowMeas) {
        const int32_t fpow = sk.Det->GetFpow();
        x += sk.Det->FreqCorr;
        if (PwmExtraCorr)
            x += ScaLevelCorrection(fpow, x);
        x += sk.PwmOfsetDB;
        if (PointHooks.PowerMeterReading)
            PointHooks.PowerMeterReading(x);
        return;
    }
    x += sk.FreqCorr[static_cast<std::size_t>(p)];
    if (PwmExtraCorr)
        x += ScaLevelCorrection(KufObj->Fr[static_cast<std::size_t>(p)], x);
    x = sk.Cal.Correct(x, p, GenPow[0], MeasIncident[p]);
    x += sk.OfsetDB;
    Hold(MeasSca[p], x, MaxHold && !CumulAver, k);
}

void ProcessSpectrumDbm(int32_t p, Extended x) {
    const int32_t k = NextReading(PointReadings.Spe, p);
    x = KufObj->Spe->Cal.Correct(x, p, GenPow[0], MeasIncident[p]);
    Hold(MeasSpe[p], x, MaxHold, k);
}

void ShowProcessedPoint(int32_t p) {
    if (KufHooks.TdrDisplayShown && KufHooks.TdrDisplayShown())
        return;
    if (PointHooks.PointDisplay)
        PointHooks.PointDisplay(p);
}

bool FetchPoint(uint8_t command, int32_t& p) {
    (void)command; // the caller has sent it; the reply is the same frame
    std::array<uint8_t, RxBufSize> frame;
    int32_t len = 0;
    if (!WaitFrame(Cmd::MeasObject, 100, frame.data(), len))
        return false;
    bool ok = false;
    int32_t index = p;
    KufObj->DecodePointFrame(frame.data(), std::min(len, PointFrameMax), index, ok);
    if (ok)
        p = index;
    return ok;
}

bool ReceivePoint(int32_t& p) {
    SendControl(Cmd::SendNext);
    if (FetchPoint(Cmd::SendNext, p))
        return true;
    for (int retry = 0; retry < 3; ++retry) {
        QThread::msleep(static_cast<unsigned long>(ScaledMs(100)));
        SendControl(Cmd::FetchLast);
        if (FetchPoint(Cmd::FetchLast, p))
            return true;
    }
    return false;
}

Extended ScaLevelCorrection(int32_t f, Extended x) {
    constexpr int32_t oneGHz = 100000000;
    if (f < oneGHz)
        return 0;
    const Extended df = static_cast<Extended>(f) - oneGHz;
    if (x > 0)
        return -6e-10L * df * x;
    if (x > -10)
        return -3e-10L * df * x;
    return -3e-10L * df * -10;
}

Extended SpePowerSum(const TSpeSumScope& scope, int32_t measCount) {
    Extended sum = 0;
    auto add = [&sum](int32_t i) { sum += 0.001L * std::pow(10.0L, MeasSpe[i] / 10); };
    if (scope.AllFrequencies) {
        const int32_t n = std::min(measCount, MaxPtsCount);
        for (int32_t i = 0; i < n; ++i)
            add(i);
    } else {
        for (int32_t i : scope.MarkerPoints)
            if (i >= 0 && i < MaxPtsCount)
                add(i);
    }
    return sum;
}

void UpdateSpePowerSum() {
    TSpeSumScope scope;
    if (!PointHooks.SpeSumScope || !PointHooks.SpeSumScope(scope))
        return;
    const Extended watts = SpePowerSum(scope, KufObj->MeasCount);
    if (PointHooks.ShowSpePowerSum)
        PointHooks.ShowSpePowerSum(watts);
}
