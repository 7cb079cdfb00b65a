/*
 * Brings the instrument and the windows into line with the object state after a setup or a
 * calibration was loaded. ApplySetup is the main path. It checks that some device is there, asking
 * the no-device box, whose Abort ends the program. It sends the acquisition, analyzer and
 * generator settings, retrying each up to three times, and switches tracking off where the modules
 * cannot follow. It then rechecks markers, display limits, mode, range and TDR units and refreshes
 * the windows through ApplyHooks. AdoptMasterCal is called by either LoadRflMasterCal body once a
 * calibration was read, and PrepareRflCal runs after a setup read. They share KufObj, DisplObj,
 * TdrObj, the Gen* setting arrays and ShownPoints.
 */
#include "ui/SetApply.h"

#include "calib/RflCal.h"
#include "calib/Tdr.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/NewRut.h"
#include "core/NewStr.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/gen_m.h"
#include "ui/AutoRun.h"
#include "ui/Displ.h"
#include "ui/GrD.h"
#include "ui/InpD.h"
#include "ui/MrkD.h"
#include "ui/Setup.h"
#include "ui/TmerD.h"

#include <QCoreApplication>

TApplyHooks ApplyHooks;

namespace {

// Sends a setting up to three times; true at the first success.
template <class Send> bool ThreeTries(Send send) {
    // Calls send at most three times. A send that fails twice and then succeeds returns true after
    // the third call without further attempts.
    for (int i = 0; i < 3; ++i)
        if (send())
            return true;
    return false;
}

// False when the user chose Abort: the program ends.
bool NoDeviceAnswered() {
    // An installed NoDeviceBox hook replaces the dialog. Every answer other than mrAbort,
    // including Ignore, lets the caller continue.
    const int answer = ApplyHooks.NoDeviceBox ? ApplyHooks.NoDeviceBox() : NoDeviceDialog();
    if (answer != mrAbort)
        return true;
    Call(ApplyHooks.EndProgram);
    return false;
}

// Both ends are inclusive, so IsTracking(t, 6, 11) holds for tracking types 6, 7, 8, 9, 10 and 11.
bool IsTracking(const TTrkMode& t, int lo, int hi) {
    return t.GetType() >= lo && t.GetType() <= hi;
}

} // namespace

// Example with serialLen 3: "ABC/12345" gives name "ABC" and serial "123". "A/B/C" gives "A" and
// "B/C", because only the first slash splits. "ABC/1" gives serial "1", since substr stops at the
// end of the text.
void SplitCalInfo(const std::string& info, std::size_t serialLen, std::string& name,
                  std::string& serial) {
    const std::size_t slash = info.find('/');
    if (slash == std::string::npos) {
        name = info;
        serial.clear();
        return;
    }
    name = info.substr(0, slash);
    serial = info.substr(slash + 1, serialLen);
}

// KufObj, its Refl and that Refl's Cal are dereferenced without checks, so callers must make sure
// all three exist.
void AdoptMasterCal(std::size_t serialLen) {
    TKuf& k = *KufObj;
    TRefl& r = *k.Refl;
    TRflCal& cal = *r.Cal;
    std::string name, serial;
    SplitCalInfo(cal.Info.str(), serialLen, name, serial);
    r.TypeName = name;
    r.SerNo = serial;
    // The type name and serial are set even for an invalid calibration. Only the steps below
    // depend on CalOK.
    r.CalOK = cal.Loaded;
    if (!r.CalOK)
        return;
    cal.Recal.IsOn = false;
    cal.Recal.Enabled = false;
    // The working range runs from the first to the last calibration frequency, with generator 0's
    // MaxPts as the point count, or KufMaxPts without that generator. With NCal 0 the limits are
    // left as they were.
    if (cal.NCal > 0)
        r.SetLimits(cal.CalFreq[0], cal.CalFreq[static_cast<std::size_t>(cal.NCal - 1)],
                    k.Gen[0] ? k.Gen[0]->MaxPts : KufMaxPts);
    // The mode is recomputed after the new limits and before the frequency table, which is built
    // here without being sent (false).
    k.UpdateMode();
    k.SetFrequencies(false);
    // The TDR band is clamped only while a time-domain display is shown.
    if (DisplObj && DisplObj->IsTdrDisplay() && TdrObj)
        TdrObj->ClampBand();
    cal.SetZref(0);
    Call(ApplyHooks.StatusReflRows);
}

// Does nothing without a present reflectometer. A master calibration that does not load leaves the
// reflectometer marked absent, so later code treats it as missing.
void PrepareRflCal() {
    if (!KufObj || !KufObj->Refl || !KufObj->Refl->Present)
        return;
    TKuf& k = *KufObj;
    TRefl& r = *k.Refl;
    TRecal& recal = r.Cal->Recal;
    LoadRflMasterCal(false);
    if (!r.CalOK) {
        r.Present = false;
        return;
    }
    // An empty recalibration path or a failed LoadRecal falls back to a second silent master load.
    if (recal.WasEnabled) {
        // A recalibration that could not be taken may have left its terms
        // half in place: start again from the master calibration.
        if (recal.Path.empty() || !k.LoadRecal(recal.Path))
            LoadRflMasterCal(false);
    } else {
        recal.Enabled = false;
        recal.IsOn = false;
    }
    // IsOn is restored from WasOn only while the recalibration is still enabled. After the else
    // branch it stays false.
    if (recal.Enabled)
        recal.IsOn = recal.WasOn;
}

// Tracking needs generator 0 present, an active analyzer and some use for it: a nonzero tracking
// type, an active reflectometer, or an active scalar unit outside power-meter mode. KufObj is
// dereferenced unchecked.
bool CanTrack() {
    TKuf& k = *KufObj;
    const bool gen0 = k.Gen[0] && k.Gen[0]->Present;
    const bool spe = k.Spe && k.Spe->Active;
    const bool use = k.Trk.GetType() != 0 || (k.Refl && k.Refl->Active) ||
                     (k.Skalar && k.Skalar->Active && !k.Skalar->PowMeas);
    const bool can = gen0 && spe && use;
    if (!can && k.Spe && k.Spe->GainCtrl == 2)
        k.Spe->GainCtrl = 1;
    return can;
}

// A time-domain display keeps its frequency table. RedrawAll runs only when the graph canvas
// exists.
void RetuneFrequencies() {
    if (!KufObj)
        return;
    KufObj->MeasCount = 0;
    ShownPoints = 0;
    if (!(DisplObj && DisplObj->IsTdrDisplay()))
        KufObj->SetFrequencies(true);
    if (GraphCanvas)
        RedrawAll(3);
}

int NoDeviceDialog() {
    // Pending events are handled before the modal box opens.
    QCoreApplication::processEvents();
    return MessageDlg("Error: No device is enabled.\r\n\r\nClick Help button for more "
                      "information.\r\nClick Abort button to terminate program.\r\nClick Ignore "
                      "button to continue - program may behave unpredictably.",
                      TMsgDlgType::Error, mbAbort | mbIgnore | mbHelp, 170);
}

void UpdateSetupMenus() {
    Call(ApplyHooks.SetupMenus);
    Call(ApplyHooks.GraphLabels);
}

// Once KufObj exists, its Refl, Spe and Skalar are dereferenced without checks.
void ApplySetup() {
    if (!KufObj)
        return;
    TKuf& k = *KufObj;
    TRefl& r = *k.Refl;
    // The first check asks when there is no calibrated reflectometer and no analyzer or scalar
    // unit present. The second, after SetMeasMode, asks when modules are present but none is
    // enabled.
    if (!(r.CalOK || k.Spe->Present || k.Skalar->Present) && !NoDeviceAnswered())
        return;
    if (k.Daq.Present)
        SendDaqSetup();
    k.SetMeasMode();
    if (k.NoDeviceEnabled() && !NoDeviceAnswered())
        return;
    k.NormaliseActive();
    Call(ApplyHooks.EnableDevButtons);

    if (k.Skalar->Present) {
        k.Skalar->Cal.CheckFlags();
        // An inactive scalar unit leaves power-meter mode, so the window hook further down closes
        // the power-meter window.
        if (!k.Skalar->Active)
            k.Skalar->PowMeas = false;
    }
    if (k.Spe->Present) {
        k.Spe->Cal.CheckFlags();
        // CanTrack is called only for its gain-control side effect; its result is not used here.
        CanTrack();
        if (!ThreeTries([] { return SetSpeSuspend(SpeSuspend); }))
            MessageDlg("Loading system setup - Spectrum analyzer setting fail.\r\nPlease try to "
                       "set individual parameters manually.",
                       TMsgDlgType::Error, mbOK);
    }
    // On success the values read back from the generator replace the requested ones, so the
    // globals hold what the hardware accepted. On failure the requested values are kept and listed
    // in the box.
    for (int g = 0; g < 2; ++g) {
        TGen* gen = k.Gen[static_cast<std::size_t>(g)].get();
        if (!gen || !gen->Present)
            continue;
        if (ThreeTries([g] {
                return SetGenerator(g, GenFre[g], GenOnOff[g], GenPow[g], GenSuspend[g]);
            })) {
            GenFre[g] = gen->GetFre();
            GenPow[g] = gen->GetPower();
            GenOnOff[g] = gen->GetPowerOn();
            GenSuspend[g] = gen->GetSuspend();
        } else {
            MessageDlg("Loading system setup - Generator " + IntToText(g) + " setting fail.\r\n" +
                           gen->StateText(GenFre[g], GenPow[g], GenOnOff[g], GenSuspend[g]) +
                           "\r\n\r\nPlease try to set manually.",
                       TMsgDlgType::Error, mbOK);
        }
    }

    const TGen* g0 = k.Gen[0].get();
    const TGen* g1 = k.Gen[1].get();
    const bool speOff = !k.Spe->Present || k.Spe->IsSuspended();
    const bool gen0Off = !g0 || !g0->Present || g0->IsSuspended();
    const bool gen1Off = !g1 || !g1->Present || g1->IsSuspended();
    // Tracking type 0 is forced when the analyzer or generator 0 is absent or suspended, or when a
    // type 6 to 11 setup lacks a working generator 1.
    if (speOff || gen0Off || (IsTracking(k.Trk, 6, 11) && gen1Off))
        k.Trk.SetType(0);
    // The analyzer calibration stays on only for tracking types 1 and 12.
    if (k.Trk.GetType() != 1 && k.Trk.GetType() != 12)
        k.Spe->Cal.CalIsOn = false;

    Call(ApplyHooks.PressDevButtons);
    long double calPower = 0;
    // The calibration power is compared only outside auto run and quick load, and only when the
    // hook gives a known value.
    if (!AutoRun && !QuickLoadActive && ApplyHooks.CalPower && ApplyHooks.CalPower(calPower))
        CheckGenCalPower(r.Active, calPower);

    // Markers, display limits, mode and range are rechecked after tracking is settled.
    AfterMarkersLoad();
    FixMarkerChannels();
    if (DisplObj)
        DisplObj->LimitToAllTypes();
    k.UpdateMode();
    k.CommonRange();
    if (TdrObj) {
        // TDR x units are converted to XkAir before the band is clamped. Clamping happens only
        // with a valid master calibration.
        TdrObj->ConvertXUnits(XkAir);
        if (r.CalOK)
            TdrObj->ClampBand();
    }

    k.MeasCount = 0;
    ShownPoints = 0;
    Call(ApplyHooks.StatusSetup);
    // A setup may switch the power-meter mode on or off; the reading is only
    // ever seen in its window.
    Call(ApplyHooks.PowerMeterWindow, k.Skalar->Active && k.Skalar->PowMeas);
    UpdateSetupMenus();
}
