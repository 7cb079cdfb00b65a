// Instrument bodies of the per-point processing and of the sweep loop: the
// values come from the raw readings of the server's point frames, points are
// fetched over the link, and the zeroing is the server's.

#include "core/TmerD.h"

#include "core/Commun.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/Spe_m.h"
#include "ui/InpD.h"

void ProcessPoint(int32_t p) {
    TKuf& k = *KufObj;
    // Only points of the current table: anything else has no readings of
    // this sweep.
    if (p < 0 || p >= k.N)
        return;
    if (k.Refl && k.Refl->Active) {
        complex G{};
        Extended P = 0;
        k.ReflectionAt(p, G, P);
        StoreReflection(p, G, P);
    }
    if (k.Skalar && k.Skalar->Active)
        ProcessScalarVolts(p, k.Skalar->Raw[static_cast<std::size_t>(p)] / CountsPerVolt);
    if (k.Spe && k.Spe->Active)
        ProcessSpectrumDbm(p, TSpe::ReadingToDbm(k.Spe->Readings[static_cast<std::size_t>(p)]) +
                                  k.Spe->OfsetDB);
    ShowProcessedPoint(p);
}

namespace {

// The failure text of a start or zeroing that was not acknowledged: r 1 the
// user stopped while waiting, otherwise the measurement system's error.
std::string NotStartedText(int32_t r, const char* stoppedText) {
    if (r == 1)
        return stoppedText;
    const int32_t err = KufObj->TakeError();
    return err != 0 ? KufObj->ErrorMessage(err) : "Error: Improper response from server";
}

bool StartServerSweep(std::string& failText) {
    SendControl(Cmd::SweepStart);
    const int32_t r = WaitForResponse(Cmd::SweepStart, 3);
    if (r == 0)
        return true;
    failText = NotStartedText(r, "Measurement aborted");
    return false;
}

} // namespace

void SweepLoop() {
    RunSweeps(StartServerSweep, ReceivePoint);
}

void UpdateOverrange(TSweepRun& run, int32_t p) {
    const TKuf& k = *KufObj;
    const bool refl = k.Refl && k.Refl->Active;
    const bool sca = k.Skalar && k.Skalar->Active;
    if (!refl && !sca)
        return;
    const bool over = k.Status[static_cast<std::size_t>(p)] != 0;
    if (run.Panel1Normal && over) {
        if (SweepHooks.StatusPanel1)
            SweepHooks.StatusPanel1("OVERRANGE");
        run.Panel1Normal = false;
    } else if (!run.Panel1Normal && !over) {
        if (SweepHooks.StatusPanel1)
            SweepHooks.StatusPanel1(LastTempText);
        run.Panel1Normal = true;
    }
    run.Overrange = run.Overrange || over;
}

void ZeroPowerMeter() {
    if (!BeginPowerMeterZeroing())
        return;
    TRunScope scope;
    TKuf& k = *KufObj;
    SendControl(Cmd::DoZeroPwm);
    const int32_t r = WaitForResponse(Cmd::DoZeroPwm, 3);
    if (r == 0) {
        PowerMeterZeroed();
        return;
    }
    k.Running = false;
    if (SweepHooks.ZeroButton)
        SweepHooks.ZeroButton("&Zero");
    ShowMessage(NotStartedText(r, "Measurement for zeroing aborted"));
    k.Skalar->Zeroed = false;
}
