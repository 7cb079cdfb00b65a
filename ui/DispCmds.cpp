/*
 * Binds the Display, Scale and Markers command names on the main window to actions, and each
 * action reads its item's tag from the action data. Most commands pass straight on to display,
 * marker or time-domain operations. ChangeDisplayType picks one of three paths. A time-domain type
 * while already in that mode only converts the marker X units and redraws. A time-domain type from
 * outside enters the mode. Any other type swaps marker sets and, when leaving time-domain mode,
 * restores the analyzers and then either shows the time-domain spectrum as the sweep or drops the
 * measured points.
 */
#include "ui/DispCmds.h"

#include "calib/TauxD.h"
#include "calib/Tdr.h"
#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/NewRut.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "ui/Displ.h"
#include "ui/DlgMrk.h"
#include "ui/DlgScale.h"
#include "ui/Main.h"
#include "ui/MrkD.h"
#include "ui/MrkFrm.h"
#include "ui/StatFrm.h"
#include "ui/TauxD.h"
#include "ui/TmerD.h"
#include "ui/WindowHooks.h"

#include <QAction>

#include <algorithm>

// Other units fill this in. The help command checks ShowHelp before calling it, so while it is
// empty the command does nothing.
TDispCmdHooks DispCmdHooks;

namespace {

// The measured value that stands for "no data".
constexpr Extended NoData = -999;

bool TdrShown() {
    return DisplObj && DisplObj->IsTdrDisplay();
}

// A null action gives -1, which the range checks of the display type and unit commands reject.
int Tag(QAction* a) {
    return a ? a->data().toInt() : -1;
}

void WithStatus(const std::function<void(TStatForm&)>& f) {
    if (StatForm)
        f(*StatForm);
}

// The array must hold at least MaxPtsCount values. A null array is skipped rather than written.
void ClearLevels(Extended* levels) {
    if (!levels)
        return;
    std::fill(levels, levels + MaxPtsCount, NoData);
}

// The analyzers that time-domain mode switched off come back as they were.
void RestoreAnalyzers(TForm1& form) {
    // KufObj is used here without a check because the only caller, LeaveTdr, runs only after
    // ChangeDisplayType has tested it.
    TKuf& k = *KufObj;
    if (k.Spe)
        k.Spe->Active = k.Spe->ActiveBeforeTdr;
    if (k.Skalar)
        k.Skalar->Active = SkalarActiveBeforeTdr;
    const bool speActive = k.Spe && k.Spe->Active;
    if (SweepHooks.PowerSumLabel)
        SweepHooks.PowerSumLabel(speActive);
    if (speActive) {
        WithStatus([](TStatForm& s) { s.FillSpeStatAll(); });
        // Only an analyzer that is active again gets its status rows refilled, its levels reset to
        // NoData and its tool button updated.
        ClearLevels(MeasSpe);
        form.TreatSbDevSpeEna();
    }
    if (k.Skalar && k.Skalar->Active) {
        WithStatus([](TStatForm& s) { s.FillScaStatusAll(); });
        ClearLevels(MeasSca);
        if (QAction* b = form.Item("sbDevSca"))
            b->setChecked(true);
    }
}

// The time-domain spectrum becomes the sweep: valid only inside the band
// that was measured, which the status bar says.
void ShowTdrSpectrumAsSweep(TForm1& form) {
    TKuf& k = *KufObj;
    const TTdr& t = *TdrObj;
    // The spectrum fills MeasRfl for all k.N points, so the measured and shown counts are set to
    // k.N, as after a full sweep.
    t.SpectrumToSweep(k.Fr.data(), MeasRfl, k.N);
    k.MeasCount = k.N;
    SetShownPoints(k.N);
    // Their data are gone: they stay off the graph until the next sweep.
    bool* shows[] = {k.Spe ? &k.Spe->Show : nullptr, k.Skalar ? &k.Skalar->Show : nullptr};
    bool kept[2] = {false, false};
    for (int i = 0; i < 2; ++i)
        if (shows[i]) {
            kept[i] = *shows[i];
            *shows[i] = false;
        }
    // Only this redraw runs with the two analyzer traces hidden. Their Show flags are restored at
    // once, so the user's choice is kept.
    RedrawAll(3);
    for (int i = 0; i < 2; ++i)
        if (shows[i])
            *shows[i] = kept[i];
    UpdateShownTraces();
    DrawLegend();
    UpdateMarkersAllowed();
    // The top of the band is computed in 64 bits and then clamped to int32. For example, 1000 bins
    // of 5,000,000 give 5,000,000,000, which is shown as 2,147,483,647.
    const int64_t top = static_cast<int64_t>(t.LastBin) * t.Fstep;
    const int32_t highest = static_cast<int32_t>(std::clamp<int64_t>(top, INT32_MIN, INT32_MAX));
    form.SetPanel(1, "Data valid only in TDR band:\r\n" + FreToText(t.Fstart, true) + " - " +
                         FreToText(highest, true));
}

// The order matters. The analyzers and markers come back first, then the mode is updated, and the
// frequency table is rebuilt before the time-domain spectrum is written over k.Fr. Without a valid
// result the point count drops to zero, so no stale points are drawn.
void LeaveTdr(TForm1& form) {
    TKuf& k = *KufObj;
    RestoreAnalyzers(form);
    SwapMarkerSet(true);
    form.NastavRozneMenuPreTdr(false);
    k.UpdateMode();
    k.SetFrequencies(true);
    if (TdrObj && TdrObj->ValidC) {
        ShowTdrSpectrumAsSweep(form);
    } else {
        k.MeasCount = 0;
        SetShownPoints(0);
        RedrawAll(3);
    }
}

// Without a markers window this does nothing. After the window is shown, focus goes back to the
// main window.
void ToggleMarkersWindow() {
    if (!MrkForm)
        return;
    if (MrkForm->isVisible()) {
        MrkForm->close();
    } else {
        MrkForm->show();
        if (Form1)
            Form1->activateWindow();
    }
}

} // namespace

void EnterTdrFromMenu() {
    EnterTdrMode();
    WithStatus([](TStatForm& s) {
        s.FillTdrStatusAll();
        s.SetLabelStatus();
    });
}

void ChangeDisplayType(TForm1& form, int type) {
    if (!DisplObj || type < 0 || type >= DisplTypeCount)
        return;
    TDispl& d = *DisplObj;
    // wasTdr is read before Typ changes, because every later branch depends on the type the call
    // started from.
    const bool wasTdr = d.IsTdrDisplay();
    if (InTypeSet(TdrDisplayTypes, type)) {
        // Only the time-domain mode's own steps may show a time-domain type.
        if (!TdrObj)
            return;
        TdrObj->TdrType = static_cast<uint8_t>(type);
        if (!wasTdr) {
            EnterTdrFromMenu();
            return;
        }
        // The markers keep their place in the new type's X kind, and the
        // X axis is made again in that kind.
        TdrObj->ConvertXUnits(d.Types[d.Typ].TypX);
        d.Typ = static_cast<uint8_t>(type);
        TdrObj->Invalidate("P");
        RedrawAll(3);
        form.NastavRozneMenuPreTdr(true);
        return;
    }
    SwapMarkerSet(false);
    // ConvertXUnits gets the old type's X kind because the next line overwrites Typ.
    if (wasTdr && TdrObj)
        TdrObj->ConvertXUnits(d.Types[d.Typ].TypX);
    d.Typ = static_cast<uint8_t>(type);
    if (wasTdr && KufObj)
        LeaveTdr(form);
    else
        RedrawAll(3);
    // tdr is read again after the change, so the menus and status page follow the new type. A
    // status window left on the time-domain page moves to the reflection page.
    const bool tdr = TdrShown();
    form.NastavRozneMenuPreTdr(tdr);
    WithStatus([tdr](TStatForm& s) {
        if (!tdr && s.ActivePage() == PgTdr)
            s.SetActivePage(PgRefl);
        s.SetLabelStatus();
    });
}

void RunMarkersManager() {
    // The markers are erased and their positions cleared before the dialog. Afterwards the markers
    // window is rebuilt (or only the table, if there is no window), markers 1 to TypMrkMax are
    // redrawn, and then the graph-changed hook runs.
    EraseMarkers();
    ClearMarkerPositions();
    ExecuteMarkersManager();
    if (MrkForm)
        MrkForm->PripravForm();
    else
        PrepareMarkerTable();
    for (int n = 1; n <= TypMrkMax; ++n)
        RedrawMarker(n);
    Call(DisplayHooks.GraphChanged);
}

void InstallDisplayCommands(TForm1& form) {
    TForm1* f = &form;
    // The commands keep a pointer to the form, so the form must outlive them.
    form.SetCommand("DisplayTypeClick", [f](QAction* a) { ChangeDisplayType(*f, Tag(a)); });
    form.SetCommand("UnitsItemClick", [](QAction* a) {
        const int u = Tag(a);
        // u is first limited to the four variants a TUnits can hold, then to the count the present
        // type offers. LogVolts has three, so its tag 3 is ignored.
        if (!DisplObj || u < 0 || u > 3)
            return;
        // Typ is taken modulo the type count so the TypeUnits index stays in range.
        const int typ = DisplObj->Typ % DisplTypeCount;
        // A variant the type does not have is ignored.
        if (u >= TypeUnits[static_cast<std::size_t>(typ)].Pocet)
            return;
        DisplObj->CurY().Nunit = static_cast<uint8_t>(u);
        RedrawAll(3);
    });
    form.SetCommand("TDR2Click", [](QAction*) { EnterTdrFromMenu(); });
    form.SetCommand("TdrOnClick", [](QAction*) { EnterTdrFromMenu(); });
    form.SetCommand("miScaleClick", [](QAction*) { ExecuteScaleDialog(); });
    form.SetCommand("sbScale1Click", [](QAction*) { ExecuteScaleDialog(); });
    form.SetCommand("Autoscale1Click", [](QAction*) { AutoscaleTraces(); });
    form.SetCommand("Default1Click", [](QAction*) { RedrawAll(0); });
    form.SetCommand("ViewMrkClick", [](QAction*) { ToggleMarkersWindow(); });
    form.SetCommand("miMrkMngrClick", [](QAction*) { RunMarkersManager(); });
    form.SetCommand("Mrk11Click", [](QAction* a) { SelectMarker(Tag(a)); });
    form.SetCommand("MrkDeltaClick", [](QAction*) { ToggleDeltaMarker(); });
    form.SetCommand("NextOnClick", [](QAction*) { ShowNextMarker(); });
    form.SetCommand("LastMrkOffClick", [](QAction*) {
        LastMarkerOff();
        if (MrkForm)
            MrkForm->PrepisBunkyInfo();
    });
    form.SetCommand("AllMrkOnClick", [](QAction*) { SelectMarker(TypMrkMax); });
    form.SetCommand("AllMrkOffClick", [](QAction*) { MarkersOff(); });
    form.SetCommand("Min1Click", [](QAction*) { MarkerToMaxMin(false); });
    form.SetCommand("Max1Click", [](QAction*) { MarkerToMaxMin(true); });
    form.SetCommand("MrkImprClick", [](QAction* a) {
        // Each toggle flips the global and sets the item's check mark to match it.
        MrkImpress = !MrkImpress;
        if (a)
            a->setChecked(MrkImpress);
    });
    form.SetCommand("MrkRLCClick", [](QAction* a) {
        MrkSet.Brlc = !MrkSet.Brlc;
        if (a)
            a->setChecked(MrkSet.Brlc);
        // After the RLC switch, the column titles and the markers window's top row are renamed and
        // the readouts are converted again.
        MarkerColumnTitles();
        if (MrkForm)
            MrkForm->OznacHornyRiadok();
        ConvertForDisplay();
    });
    form.SetCommand("Help2Click", [](QAction*) {
        if (DispCmdHooks.ShowHelp)
            DispCmdHooks.ShowHelp("Markers");
    });
    // The time-domain menu hook sets the menus again according to whether a time-domain type is
    // now shown.
    InstallWindowHook(form, TdrModeHooks.TdrMenus, [f] { f->NastavRozneMenuPreTdr(TdrShown()); });
}
