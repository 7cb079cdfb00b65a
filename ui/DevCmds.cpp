/*
 * Registers the main window's instrument commands by name through SetCommand: spectrum analyzer,
 * tracking, scalar analyzer and power meter, generators, serial port, and the A/D converter with
 * its measuring mode. Most commands first check that KufObj and the module they touch exist. They
 * then change a field and either send settings to the instrument or refresh one row of the status
 * window. Tracking takes the longest path: it snapshots the mode, the remembered parameters and
 * the spectrum calibration and gain, applies the new type or parameters, and lets RetuneTracking
 * send the frequency plan, restoring the snapshot if the user gives up. CreateTrackWindow builds
 * the tracking window once, links it to the instrument objects through callbacks, and chains its
 * own handlers onto the existing main and auxiliary hooks.
 */
#include "ui/DevCmds.h"
#include "ui/HelpPages.h"

#include "calib/ScaCal.h"
#include "core/Daq_m.h"
#include "core/DlgCom.h"
#include "core/ErrList.h"
#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/NewStr.h"
#include "core/PwmFrm.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/TmerD.h"
#include "core/TrkFrm.h"
#include "core/gen_m.h"
#include "ui/Displ.h"
#include "ui/GrD.h"
#include "ui/IniFile.h"
#include "ui/InpD.h"
#include "ui/Main.h"
#include "ui/MrkD.h"
#include "ui/SetApply.h"
#include "ui/StatFrm.h"
#include "ui/TmerD.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <array>
#include <string>

namespace {

// Rows of the status window's pages that these commands refresh.
enum : int { SpeRowOffset = 2, SpeRowRbw = 4, SpeRowCal = 9 };
enum : int { ScaRowOffset = 2, ScaRowCal = 4 };

// Null when there is no instrument object; the commands then do nothing.
TSpe* Spe() {
    return KufObj ? KufObj->Spe.get() : nullptr;
}
TSkalar* Sca() {
    return KufObj ? KufObj->Skalar.get() : nullptr;
}

// The status window may not exist yet, and then no row is refreshed.
void SpeRow(int row) {
    if (StatForm)
        StatForm->FillSpeStat(row);
}
void SpeRowsAll() {
    if (StatForm)
        StatForm->FillSpeStatAll();
}
void ScaRow(int row) {
    if (StatForm)
        StatForm->FillScaStatus(row);
}

// The spectrum analyzer's settings go to the instrument, with the retry
// question, and its display follows.
void ApplySpe() {
    ApplySpeSettings(true, true, 1);
}

// Allows -1000 to 1000, starting from the present value; the multiplier and suffix are only locals
// for the input routine.
Extended AskDb(const std::string& prompt, Extended present) {
    Extended multiplier = 1;
    char suffix = ' ';
    return InputValueRange(prompt, multiplier, suffix, -1000, 1000, present);
}

// Makes one attempt only; on failure the program keeps the changed setup and just tells the user.
void DaqSetupSent() {
    if (!SendDaqSetup())
        ShowMessage("A/D converter setting fail - please retry");
}

// An analyzer's calibration commands (spectrum or scalar) that neither take
// a calibration nor choose its kind: those are the calibration unit's.
void CalibrationCommands(TForm1& form, const std::string& prefix, const std::string& restore,
                         TScaCal& (*cal)(), int calModule, void (*row)()) {
    // Reads the frequency table and its count at call time, so a retuned table is the one used; it
    // runs only after the KufObj check.
    auto table = [] { return std::make_pair(KufObj->Fr.data(), KufObj->N); };
    form.SetCommand(prefix + "CalOnOffClick", [cal, row, table](QAction*) {
        if (!KufObj)
            return;
        const auto [fr, n] = table();
        cal().ToggleCorrection(fr, n);
        row();
    });
    form.SetCommand(prefix + "ClrClbClick", [cal, row](QAction*) {
        if (!KufObj)
            return;
        cal().ClearCalibrations();
        row();
    });
    // The command name is the restore name plus "Click", for example "RstSpeCal" gives
    // "RstSpeCalClick".
    form.SetCommand(restore + "Click", [calModule](QAction*) {
        if (KufObj)
            RestoreCalFrequencies(calModule);
    });
}

TScaCal& SpeCal() {
    return KufObj->Spe->Cal;
}
TScaCal& ScaCal() {
    return KufObj->Skalar->Cal;
}

// Shows the present tracking type and its parameters in the tracking window, if that window and
// the instrument exist.
void TrackWindowFill() {
    if (!TrackFrm || !KufObj)
        return;
    TTrkParams p;
    const int t = KufObj->Trk.GetTypeParams(p);
    TrackFrm->NaplnForm(t, p);
}

// The upper limit is always FreMax, while the lower one depends on the caller; the out-of-range
// flag is not used.
int32_t AskTrkFrequency(const std::string& prompt, int32_t present, int32_t lowest) {
    bool outOfRange = false;
    return InputFrequency(prompt, present, lowest, outOfRange, 1, KufObj->FreMax);
}

// What a tracking change touches, kept so that a plan the instrument does
// not take can be undone.
struct TTrkSnapshot {
    TTrkMode mode;
    // The per-type parameter table, copied whole, so that a restore also brings back the values
    // remembered for the other types.
    std::array<TTrkParams, TrkTypeCount> remembered;
    bool speCalOn = false;
    uint8_t speGain = 0;
};

TTrkSnapshot TakeTrkSnapshot() {
    const TKuf& k = *KufObj;
    // Without a spectrum module the snapshot holds calibration off and gain 0.
    return {k.Trk, TrkParTable, k.Spe && k.Spe->Cal.CalIsOn, k.Spe ? k.Spe->GainCtrl : uint8_t(0)};
}

void RestoreTrkSnapshot(const TTrkSnapshot& s) {
    TKuf& k = *KufObj;
    k.Trk = s.mode;
    TrkParTable = s.remembered;
    if (k.Spe) {
        k.Spe->Cal.CalIsOn = s.speCalOn;
        k.Spe->GainCtrl = s.speGain;
    }
    // Recomputes the common range after the restore; its result is not used here.
    k.CommonRange();
}

// The tracking settings reach the instrument only in the frequency plan.
// While the plan is not confirmed the user may retry; declined, the previous
// settings come back and their plan is sent again, so that the instrument
// (which may have taken the silent one) and the program agree. False when
// the previous settings were restored.
bool RetuneTracking(const TTrkSnapshot& previous) {
    TKuf& k = *KufObj;
    // Without a device combination, or under a time-domain display, no plan
    // goes out.
    if ((DisplObj && DisplObj->IsTdrDisplay()) || k.DevComb < 1 || k.DevComb > 7) {
        RetuneFrequencies();
        return true;
    }
    // Resets the measurement and shown-point counts so that the sweep starts over on the new plan.
    k.MeasCount = 0;
    ShownPoints = 0;
    k.SetFrequencies(false);
    bool taken = SendFreDistribution();
    // Each "yes" sends the plan once more; a "no" leaves taken false.
    while (!taken && AskYesNo("Tracking setting fail - retry"))
        taken = SendFreDistribution();
    if (!taken) {
        RestoreTrkSnapshot(previous);
        k.SetFrequencies(false);
        // Still not taken: the next sweep sends it again.
        if (!SendFreDistribution())
            LastTrkType = -1;
        CanTrack();
        SpeRowsAll();
    }
    if (GraphCanvas)
        RedrawAll(3);
    return taken;
}

// Asks for the present mode's parameters. A range the modules cannot meet
// is reported here unless a retune follows, which reports it itself. True
// when the parameters changed.
bool AskTrkParams(bool retuneFollows) {
    TKuf& k = *KufObj;
    TTrkParams p;
    const int t = k.Trk.GetTypeParams(p);
    // Types 0 and 1 have no parameters, so nothing is asked and nothing counts as changed.
    if (t <= 1)
        return false;
    const TTrkParams old = p;
    const int32_t top = k.FreMax;
    switch (t) {
    case 2:
    case 12:
        p.m = static_cast<int16_t>(InputIntegerRange(TrkPrompt(t), p.m, 1, 10));
        break;
    case 3:
        p.s = static_cast<int16_t>(InputIntegerRange(TrkPrompt(t), p.s, 1, 10));
        break;
    case 4:
        // The lower limit is -FreMax, so this offset may be negative.
        p.f0 = AskTrkFrequency(TrkPrompt(t), p.f0, -top);
        break;
    case 5:
        p.m = static_cast<int16_t>(InputIntegerRange("Combined: " + TrkPrompt(2), p.m, 1, 10));
        p.s = static_cast<int16_t>(InputIntegerRange("Combined: " + TrkPrompt(3), p.s, 1, 10));
        // The combined type asks for all three values in turn, each prompt prefixed with
        // "Combined: ".
        p.f0 = AskTrkFrequency("Combined: " + TrkPrompt(4), p.f0, -top);
        break;
    case 9:
        // Entered as a positive frequency, kept negative.
        p.f0a = -AskTrkFrequency(TrkPrompt(t), -p.f0a, 0);
        break;
    default: // 6, 7, 8, 10, 11
        p.f0a = AskTrkFrequency(TrkPrompt(t), p.f0a, 0);
        break;
    }
    k.Trk.SetParams(p);
    const int32_t r = k.CommonRange();
    // Compares the whole parameter set, so changing any single field counts as a change.
    const bool changed = !(p == old);
    // Retuning builds the frequency table, which reports the same error
    // itself; the user is told once.
    if (r != 0 && !((changed || retuneFollows) && !TdrDisplayShown()))
        MessageDlg(ErrorText(r), TMsgDlgType::Error, mbOK);
    return changed;
}

} // namespace

void miTrkOffClick(QAction* item) {
    // Items that only open a submenu are ignored; a missing item means type 0, and any other value
    // is clamped to the selectable types.
    if (!KufObj || (item && item->menu()))
        return;
    TKuf& k = *KufObj;
    const TTrkSnapshot previous = TakeTrkSnapshot();
    const int type = std::clamp(item ? item->data().toInt() : 0, 0, TrkTypeMaxSelectable);
    k.Trk.SetType(type);
    // Every type except 1 and 12 turns spectrum calibration off.
    if (type != 1 && type != 12 && k.Spe)
        k.Spe->Cal.CalIsOn = false;
    k.CommonRange();
    CanTrack();
    SpeRowsAll();
    const bool typeChanged = previous.mode.GetType() != type;
    // Types 6 and 7 ask for their parameters at once; a changed type tells AskTrkParams that a
    // retune follows.
    if (type == 6 || type == 7)
        AskTrkParams(typeChanged);
    // A retune happens only when the type or the parameters differ from the snapshot.
    if (k.Trk.Differs(previous.mode.GetType(), previous.mode.GetParams())) {
        if (RetuneTracking(previous) && (type == 6 || type == 7)) {
            TTrkParams p;
            // Only a plan the instrument took for type 6 or 7 is recorded as the last tracking.
            LastTrkType = k.Trk.GetTypeParams(p);
            LastTrkParams = p;
        }
        TrackWindowFill();
    }
}

void miTrkParClick() {
    if (!KufObj)
        return;
    TKuf& k = *KufObj;
    const TTrkSnapshot previous = TakeTrkSnapshot();
    // Nothing is sent when the parameters are unchanged.
    if (AskTrkParams(false)) {
        if (RetuneTracking(previous)) {
            TTrkParams p;
            LastTrkType = k.Trk.GetTypeParams(p);
            LastTrkParams = p;
        }
        TrackWindowFill();
    }
}

void miGenFrClick(int tag) {
    // The tag's tens digit picks generator 0 or 1 and its units digit picks the action: for
    // example, 12 raises generator 1's power by one step, and 20 is ignored.
    const int g = tag / 10;
    if (g < 0 || g > 1 || !MauxGen(g))
        return;
    TGen& gen = *MauxGen(g);
    // The step is a tenth of GenPowStep, or 0.1 without an instrument object; for example, a
    // GenPowStep of 5 gives 0.5.
    const Extended step = KufObj ? KufObj->GenPowStep / 10.0L : 0.1L;
    switch (tag % 10) {
    case 0:
        GenFre[g] = SetGenFreqRetry(g, "Generator frequency", GenFre[g]);
        break;
    case 1:
        GenPow[g] = EnterGenPower(g, GenPow[g]);
        break;
    case 2:
        // The step is taken from the generator's own reported power, not from the stored GenPow
        // value.
        GenPow[g] = SetGenPowerRetry(g, gen.GetPower() + step);
        break;
    case 3:
        GenPow[g] = SetGenPowerRetry(g, gen.GetPower() - step);
        break;
    case 4:
        ToggleGenOnOff(g);
        break;
    case 5:
        ToggleGenSuspend(g);
        break;
    default:
        break;
    }
}

void InstallDevCmds(TForm1& form) {
    TForm1* f = &form;

    // Spectrum analyzer.
    form.SetCommand("SpOfsClick", [](QAction*) {
        if (TSpe* s = Spe()) {
            s->OfsetDB = AskDb("Spectrum analyzer offset (dB)", s->OfsetDB);
            ApplySpe();
        }
    });
    // The list position becomes GainCtrl: 0 manual, 1 auto, 2 adaptive.
    const char* gain[] = {"miGctrlManClick", "miGctrlAutoClick", "miGctrlAdaptClick"};
    for (int mode = 0; mode < 3; ++mode)
        form.SetCommand(gain[mode], [mode](QAction*) {
            if (TSpe* s = Spe()) {
                s->GainCtrl = static_cast<uint8_t>(mode);
                ApplySpe();
            }
        });
    form.SetCommand("miSpeAttenClick", [](QAction*) {
        if (TSpe* s = Spe()) {
            s->Att = static_cast<uint8_t>(
                InputIntegerRange("SPE atenuator setting (dB)", s->Att, 0, 31));
            ApplySpe();
        }
    });
    form.SetCommand("miPreampClick", [](QAction*) {
        if (TSpe* s = Spe()) {
            // Flips between 0 and 1; a stored 1 becomes 0.
            s->Preamp = static_cast<uint8_t>((s->Preamp + 1) % 2);
            ApplySpe();
        }
    });
    // The bandwidth goes to the instrument with the next setup.
    form.SetCommand("miRbwClick", [](QAction*) {
        if (TSpe* s = Spe()) {
            s->Rbw = static_cast<uint8_t>((s->Rbw + 1) % 2);
            SpeRow(SpeRowRbw);
        }
    });
    form.SetCommand("miSpeSuspClick", [](QAction*) { ToggleSpeSuspend(); });
    // With the prefix "Sp" the commands are "SpCalOnOffClick" and "SpClrClbClick".
    CalibrationCommands(form, "Sp", "RstSpeCal", &SpeCal, CalModSpectrum,
                        [] { SpeRow(SpeRowCal); });

    // Tracking.
    form.SetCommand("miTrkOffClick", [](QAction* a) { miTrkOffClick(a); });
    form.SetCommand("miTrkParClick", [](QAction*) { miTrkParClick(); });
    form.SetCommand("miViewTrkClick", [](QAction*) {
        if (TrackFrm)
            TrackFrm->setVisible(!TrackFrm->isVisible());
    });

    // Scalar analyzer and its power-meter mode.
    form.SetCommand("SkOfsClick", [](QAction*) {
        if (TSkalar* s = Sca()) {
            s->OfsetDB = AskDb("Scalar analyzer offset (dB)", s->OfsetDB);
            ScaRow(ScaRowOffset);
        }
    });
    form.SetCommand("PowMtr1Click", [](QAction*) {
        if (TSkalar* s = Sca()) {
            s->PowMeas = !s->PowMeas;
            // The shown traces follow the new mode before the power meter window is shown or
            // hidden.
            UpdateShownTraces();
            ShowPowerMeterWindow(s->PowMeas);
        }
    });
    form.SetCommand("PwmOfsClick", [](QAction*) {
        if (TSkalar* s = Sca()) {
            s->PwmOfsetDB = AskDb("Power meter offset (dB)", s->PwmOfsetDB);
            if (PwmForm)
                PwmForm->SetOfsText(FloatToText3(s->PwmOfsetDB));
        }
    });
    form.SetCommand("PwmFrClick", [](QAction*) {
        TSkalar* s = Sca();
        if (!s || !s->Det)
            return;
        bool outOfRange = false;
        const int32_t fr =
            InputFrequency("Approximate measured signal frequency", s->Det->GetFpow(),
                           KufObj->FreMin, outOfRange, 1, KufObj->FreMax);
        s->Det->SetFpow(fr);
        if (PwmForm)
            PwmForm->SetFpowText(FreToText(s->Det->GetFpow(), false));
    });
    form.SetCommand("ZeroPwm1Click", [](QAction*) { ZeroPowerMeter(); });
    CalibrationCommands(form, "Sk", "RstScaCal", &ScaCal, CalModScalar, [] { ScaRow(ScaRowCal); });

    // Generators.
    form.SetCommand("miGenFrClick", [](QAction* a) { miGenFrClick(a ? a->data().toInt() : 0); });
    form.SetCommand("sbGenClick", [f](QAction*) {
        ToggleGenOnOff(0);
        // Only generator 0 is switched, and the form then updates its generator control.
        f->TreatSbGen();
    });

    form.SetCommand("miRS232Click", [](QAction*) { RunPortDialogFromMenu(); });

    // A/D converter and DC offset.
    form.SetCommand("miArngClick", [](QAction*) {
        if (!KufObj)
            return;
        TDaqSetup& d = KufObj->Daq.DaqSetup;
        // Any nonzero value counts as on, so the toggle always stores 0 or 1.
        d.AutoRng = d.AutoRng ? 0 : 1;
        DaqSetupSent();
    });
    form.SetCommand("AdcRangeClick", [](QAction* a) {
        if (!KufObj || !a)
            return;
        // The range index comes from the menu action's data.
        KufObj->Daq.DaqSetup.ComRng = static_cast<uint8_t>(a->data().toInt());
        DaqSetupSent();
    });
    form.SetCommand("miDaqDfltsClick", [](QAction*) {
        if (!KufObj)
            return;
        TDaqSetup& d = KufObj->Daq.DaqSetup;
        d.AutoRng = 1;
        // A default beyond the card's ranges would be refused every time.
        d.ComRng = static_cast<uint8_t>(std::min<int32_t>(d.DefRng, KufObj->Daq.MaxComRng()));
        DaqSetupSent();
        // WhenModul 2 is the same setting that choosing "miEachPoint" gives.
        KufObj->WhenModul = 2;
        KufObj->SetMeasMode();
    });
    form.SetCommand("miEachPointClick", [](QAction* a) {
        if (!KufObj)
            return;
        const std::string name = a ? a->objectName().toStdString() : "miEachPoint";
        // "miEachPoint" gives 2, "miEachSweep" gives 1, and any other name gives 0; a missing
        // action counts as "miEachPoint".
        KufObj->WhenModul = name == "miEachPoint" ? 2 : name == "miEachSweep" ? 1 : 0;
        KufObj->SetMeasMode();
    });
}

TTrackFrm* CreateTrackWindow(TForm1& form) {
    // Returns the existing window, or null when there is no instrument object.
    if (TrackFrm || !KufObj)
        return TrackFrm;
    TKuf& k = *KufObj;
    TTrkFrmLinks l;
    l.Trk = &k.Trk;
    l.Spe = k.Spe.get();
    l.Gen[0] = k.Gen[0].get();
    // The second generator is linked only when it is present.
    l.Gen[1] = k.Gen[1] && k.Gen[1]->Present ? k.Gen[1].get() : nullptr;
    // The callbacks read KufObj when they are called and give 0 when it is gone.
    l.WorkingFreMax = [] { return KufObj ? KufObj->FreMax : 0; };
    l.CommonRange = [] { return KufObj ? KufObj->CommonRange() : 0; };
    l.TrackingChanged = [] {
        CanTrack();
        SpeRowsAll();
    };
    l.RetuneFrequencies = [] { RetuneFrequencies(); };
    l.Help = [](const std::string& keyword) { ShowHelp(keyword); };
    TrackFrm = new TTrackFrm(l, &form);
    // When the window is destroyed the global is cleared, so a later call builds a new one.
    QObject::connect(TrackFrm, &QObject::destroyed, [] { TrackFrm = nullptr; });
    // The saved layout is applied only when the auto ini file is loaded; missing keys keep the
    // window's present place.
    if (const TIniFile* ini = form.AutoIniFile.get())
        TrackFrm->ApplyLayout(ini->ReadBool("TrackFrm", "Visible", false),
                              ini->ReadInteger("TrackFrm", "Top", TrackFrm->y()),
                              ini->ReadInteger("TrackFrm", "Left", TrackFrm->x()));
    // Writes back the same three keys that were read above.
    form.LayoutWriters.push_back({"TrackFrm", [](TIniFile& ini) {
                                      if (!TrackFrm)
                                          return;
                                      ini.WriteBool("TrackFrm", "Visible", TrackFrm->isVisible());
                                      ini.WriteInteger("TrackFrm", "Top", TrackFrm->y());
                                      ini.WriteInteger("TrackFrm", "Left", TrackFrm->x());
                                  }});
    MainHooks.TrackWindowVisible = [] { return TrackFrm && TrackFrm->isVisible(); };
    // The previous hook is called first, so the tool windows it already handles keep working.
    auto prevEnable = MainHooks.EnableToolWindows;
    MainHooks.EnableToolWindows = [prevEnable](bool on) {
        if (prevEnable)
            prevEnable(on);
        if (TrackFrm)
            TrackFrm->setEnabled(on);
    };
    auto prevGen = MauxHooks.GenViews;
    // The earlier generator views still update before the tracking window's power fields are
    // refilled.
    MauxHooks.GenViews = [prevGen](int32_t slot) {
        if (prevGen)
            prevGen(slot);
        if (TrackFrm)
            TrackFrm->NaplnPowerEdits();
    };
    return TrackFrm;
}
