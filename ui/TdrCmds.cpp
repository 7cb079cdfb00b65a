/*
 * Implements the TDR menu commands and the Tools menu finders, and registers them on the main form
 * by name. Most commands edit TdrObj or the cable settings and clear the time-domain validity
 * letters that depend on the change. They then refresh the matching status rows and either
 * recompute through TdrComputeOrSweep or redraw. Drawing goes through TdrCmdHooks, which
 * InstallTdrCommands wires to the display routines. Each menu choice is read from the item's
 * integer data tag.
 */
#include "ui/TdrCmds.h"

#include "calib/TauxD.h"
#include "calib/Tdr.h"
#include "core/Cable1.h"
#include "core/Kuf.h"
#include "core/NewRut.h"
#include "ui/Chld1.h"
#include "ui/Displ.h"
#include "ui/DlgFreqCtl.h"
#include "ui/FileCmds.h"
#include "ui/InpD.h"
#include "ui/Main.h"
#include "ui/TmerD.h"

#include <QAction>
#include <QLabel>

#include <algorithm>
#include <cstdint>

TTdrCmdHooks TdrCmdHooks;

namespace {

// Status rows of the TDR page (see TStatForm::FillTdrStatus).
enum : int32_t {
    // Indexes of the TDR status page rows that StatusRow asks TdrHooks to refresh.
    RowRange = 0,
    RowXAxis = 4,
    RowYAxis = 5,
    RowMethod = 6,
    RowWindow = 7,
    RowData = 8,
    RowStimulus = 9,
    RowCable = 10,
    RowCorrections = 11, // loss and delay
    RowCorLength = 13,
};

void StatusRow(int32_t row) {
    Call(TdrHooks.StatusRow, row);
}

// Reads the menu item's data as an int; a null item reads as tag 0.
int Tag(const QAction* item) {
    return item ? item->data().toInt() : 0;
}

// The working range of the system (10 Hz counts); false without one.
bool SystemLimits(int32_t& lo, int32_t& hi) {
    if (!KufObj)
        return false;
    // CommonRange refreshes FreMin and FreMax before they are read. hi is raised to lo when it is
    // below, so every later clamp to [lo, hi] has a valid range.
    KufObj->CommonRange();
    lo = KufObj->FreMin;
    hi = std::max(KufObj->FreMax, lo);
    return true;
}

// The steps after a new band: ordered and clamped, the grid planned anew,
// the stimulus checked against it, the graph redrawn and the frequency rows
// of the status window recomputed.
void ApplyBand() {
    TTdr& t = *TdrObj;
    // Clamping comes before planning because the frequency grid is built from the clamped band,
    // and the stimulus is then checked against that grid.
    t.ClampBand();
    t.PlanFrequencies();
    t.CheckStimulus();
    // Mode 3 redraws at the last scale.
    Call(TdrCmdHooks.RedrawAll, 3);
    Call(KufHooks.StatusTdrRows);
}

void SetBand(int32_t f1, int32_t f2) {
    TTdr& t = *TdrObj;
    // An unchanged band skips the replanning and redraw entirely.
    if (f1 == t.Fmin && f2 == t.Fmax)
        return;
    t.Fmin = f1;
    t.Fmax = f2;
    ApplyBand();
}

void TdrRangeClick(QAction* item) {
    if (!TdrObj)
        return;
    TTdr& t = *TdrObj;
    // The tag is the new NumBits, clamped to the object's limits. For example, tag 12 with limits
    // 8..11 gives 11.
    const int32_t bits = std::clamp<int32_t>(Tag(item), t.NumBitsMin, t.NumBitsMax);
    if (bits == t.NumBits)
        return;
    t.NumBits = bits;
    t.PlanFrequencies();
    // ValidP is cleared directly and the letters C, G, S, T and W through Invalidate. The graph is
    // then blanked rather than recomputed, so no result from the old grid stays on screen.
    t.ValidP = false;
    t.CheckStimulus();
    t.UpdateXAxis(t.MethodFT);
    t.Invalidate("CGSTW");
    Call(TdrCmdHooks.BlankAndRedraw);
    Call(KufHooks.StatusTdrRows);
}

void miTimeClick(QAction* item) {
    if (!TdrObj || !DisplObj || !DisplObj->IsTdrDisplay())
        return;
    const int tag = Tag(item);
    // Tag 0 selects time, 1 selects air, and any other tag selects line.
    const uint8_t kind = tag == 0 ? XkTime : tag == 1 ? XkAir : XkLine;
    TDisplType& type = DisplObj->Types[DisplObj->Typ];
    if (type.TypX == kind)
        return;
    TTdr& t = *TdrObj;
    // Marker positions are converted out of the old X kind before the kind is replaced.
    t.ConvertXUnits(type.TypX);
    type.TypX = kind;
    StatusRow(RowRange);
    StatusRow(RowXAxis);
    t.Invalidate("P");
    // The X axis is rebuilt at once only while ValidC is set.
    if (t.ValidC)
        t.MakeXAxis(t.MethodFT);
    Call(TdrCmdHooks.RedrawAll, 1);
}

void True1Click(QAction* item) {
    if (!TdrObj || !DisplObj || !DisplObj->IsTdrDisplay())
        return;
    // The tag is an offset from DtTrueTdr, clamped so the type stays within DtTrueTdr..DtVswrTdr.
    const int typ = DtTrueTdr + std::clamp(Tag(item), 0, DtVswrTdr - DtTrueTdr);
    if (typ != DisplObj->Typ) {
        // Each type has its own X kind: the markers' place is carried over
        // to every kind before the new type finds them in its own.
        TdrObj->ConvertXUnits(DisplObj->Types[DisplObj->Typ].TypX);
        DisplObj->Typ = static_cast<uint8_t>(typ);
        TdrObj->Invalidate("P");
        Call(TdrCmdHooks.RedrawAll, 3);
        // TdrType follows the display type. The Y-axis row is refreshed even when the type did not
        // change.
        TdrObj->TdrType = static_cast<uint8_t>(typ);
    }
    StatusRow(RowYAxis);
}

void miWindRectClick(QAction* item) {
    if (!TdrObj)
        return;
    TdrObj->Window = static_cast<uint8_t>(std::clamp(Tag(item), 0, TdrWindowCount - 1));
    TdrObj->Invalidate("WC");
    StatusRow(RowWindow);
    TdrComputeOrSweep();
}

void SetMethod(uint8_t method) {
    if (!TdrObj)
        return;
    TTdr& t = *TdrObj;
    t.MethodFT = method;
    // A new method clears W, C, P and T, more letters than a window or stimulus change (W and C).
    // It also rebuilds the X axis for that method.
    t.Invalidate("WCPT");
    t.UpdateXAxis(method);
    StatusRow(RowMethod);
    TdrComputeOrSweep();
}

void SetStimulus(bool step) {
    if (!TdrObj)
        return;
    TTdr& t = *TdrObj;
    // While a gated result exists the stimulus cannot change; ShowGatedTraceMsg is called and
    // nothing else happens.
    if (t.ValidG) {
        ShowGatedTraceMsg();
        return;
    }
    t.Bstep = step;
    t.Invalidate("WC");
    StatusRow(RowStimulus);
    TdrComputeOrSweep();
}

void miEnvelClick() {
    if (!TdrObj)
        return;
    TTdr& t = *TdrObj;
    // Toggles DataManip between 1 and 0; any value other than 1 becomes 1.
    t.DataManip = t.DataManip == 1 ? 0 : 1;
    t.Invalidate("C");
    TdrComputeOrSweep();
    Call(TdrCmdHooks.DrawAxisLabels);
    StatusRow(RowData);
}

void InputBandEdge(bool start) {
    int32_t lo = 0, hi = 0;
    if (!TdrObj || !SystemLimits(lo, hi))
        return;
    TTdr& t = *TdrObj;
    bool outOfRange = false;
    // The entry is bounded by the system range and the other band edge is kept. SetBand then
    // orders and clamps the pair through ApplyBand.
    const int32_t f = InputFrequency(start ? "F start for TDR" : "F stop for TDR",
                                     start ? t.Fmin : t.Fmax, lo, outOfRange, 1, hi);
    SetBand(start ? f : t.Fmin, start ? t.Fmax : f);
}

void PredvolTdrPasmo(QAction* item) {
    int32_t lo = 0, hi = 0;
    if (!TdrObj || !SystemLimits(lo, hi))
        return;
    // Tags outside 0..6 are clamped. Tag 0 keeps the full system range.
    const int tag = std::clamp(Tag(item), 0, 6);
    int32_t f1 = lo, f2 = hi;
    if (tag == 6) {
        const TFreAttr& plan = KufObj->Plan();
        // The sweep plan's band is clamped into the system range. For example, a plan of 5..20
        // within 10..15 gives 10..15.
        f1 = std::clamp(plan.Fstart, lo, hi);
        f2 = std::clamp(plan.Fstop, lo, hi);
    } else if (tag != 0) {
        // Tags 1..5 are the frequency dialog's presets; 0 (full) and 6 (sweep) come from the
        // system.
        const TBandPreset& band = BandPresets[static_cast<size_t>(tag - 1)];
        const int64_t p1 = band.Start;
        const int64_t p2 = band.Stop;
        // A preset that does not overlap the system range is rejected. For example, with range
        // 100..200 a preset of 250..300 fails because 250 is not below 200. The comparison and
        // clamp run in 64 bits before narrowing.
        if (!(p1 < hi && p2 > lo)) {
            MessageDlg("Band is out of permitted range", TMsgDlgType::Error, mbOK);
            return;
        }
        f1 = static_cast<int32_t>(std::clamp<int64_t>(p1, lo, hi));
        f2 = static_cast<int32_t>(std::clamp<int64_t>(p2, lo, hi));
    }
    SetBand(f1, f2);
}

void miGatedRespClick() {
    // Gating needs a computed result (ValidC). While a gated result is shown, the command only
    // shows the message.
    if (!TdrObj || !TdrObj->ValidC)
        return;
    TTdr& t = *TdrObj;
    if (t.ValidG) {
        ShowGatedTraceMsg();
        return;
    }
    // ValidG records whether the gate succeeded, and only then is the gated result shown.
    t.ValidG = t.Gate();
    if (t.ValidG)
        Call(TdrCmdHooks.ShowGatedResult);
}

void CableCorClick() {
    if (!CableObj)
        return;
    TCableData& c = CableObj->Data;
    c.Cor = !c.Cor;
    // Switching the loss correction off also switches the delay correction off, keeping the rule
    // that delay needs loss.
    if (!c.Cor)
        c.CorPhase = false;
    for (int32_t r : {RowCable, RowCorrections, RowCorLength})
        StatusRow(r);
}

void PhaseCorClick() {
    if (!CableObj)
        return;
    TCableData& c = CableObj->Data;
    // The delay correction works only on top of the loss correction; its
    // item is disabled while that is off.
    if (!c.Cor)
        return;
    c.CorPhase = !c.CorPhase;
    StatusRow(RowCorrections);
}

void CorLen1Click() {
    if (!CableObj)
        return;
    TCableData& c = CableObj->Data;
    Extended mult = 1;
    char suffix = ' ';
    // The entry is limited to 0..10000 and starts from the current CorL.
    c.CorL = InputValueRange("Cable length to correct for (m)", mult, suffix, 0, 1e4L, c.CorL);
    StatusRow(RowCorLength);
}

void FindExt1Click() {
    Extended mm = 0;
    // The value is stored in mm as ProposedPlaneExt and passed to LengthToText divided by 1000.
    FindPlaneExtension(mm);
    ProposedPlaneExt = mm;
    std::string len;
    LengthToText(len, mm / 1000);
    ShowMessage("Phase pack distance = " + len + " air");
}

// Moves a label of the graph window to (x, y) as a drop would, and switches
// it on through its View command when it is off.
void FindLabel(TForm1& form, QLabel* TChild1::*label, int x, int y, bool shown, const char* command,
               const char* item) {
    // The label is moved even while hidden; the View command then switches it on.
    if (Child1)
        Child1->FormDragDrop(Child1->*label, x, y);
    if (!shown)
        form.Command(command, form.Item(item));
}

} // namespace

void TdrComputeOrSweep() {
    if (!TdrObj || !TdrDisplayShown())
        return;
    if (TdrObj->ValidS) {
        Call(TdrCmdHooks.RecomputeTdr);
        return;
    }
    // Without a spectrum, a run starts only after the user answers Yes.
    if (AskYesNo("No data for TDR - start sweeping"))
        Call(MainHooks.RunStop);
}

void InstallTdrCommands(TForm1& form) {
    TdrCmdHooks.RedrawAll = [](int mode) { RedrawAll(mode); };
    TdrCmdHooks.BlankAndRedraw = [] { BlankAndRedraw(); };
    TdrCmdHooks.RecomputeTdr = [] { Call(DisplayHooks.RecomputeTdr); };
    TdrCmdHooks.DrawAxisLabels = [] {
        if (DisplObj)
            DisplObj->DrawAxisLabels();
    };
    TdrCmdHooks.ShowGatedResult = [] {
        // FinishTdr(false) marks the result computed without copying the spectrum to SaveRe/SaveIm
        // or passing it to SaveLoad.
        FinishTdr(false);
        RedrawTraces(false);
        ConvertForDisplay();
    };
    TdrCmdHooks.Recover = [] { LoadTdrData(false); };

    form.SetCommand("TdrRangeClick", TdrRangeClick);
    form.SetCommand("miTimeClick", miTimeClick);
    form.SetCommand("True1Click", True1Click);
    form.SetCommand("miWindRectClick", miWindRectClick);
    // The method and stimulus items pass fixed values instead of reading their tags.
    form.SetCommand("miChirpZClick", [](QAction*) { SetMethod(0); });
    form.SetCommand("miFFTClick", [](QAction*) { SetMethod(1); });
    form.SetCommand("Impulse1Click", [](QAction*) { SetStimulus(false); });
    form.SetCommand("Step1Click", [](QAction*) { SetStimulus(true); });
    form.SetCommand("miEnvelClick", [](QAction*) { miEnvelClick(); });
    form.SetCommand("F11Click", [](QAction*) { InputBandEdge(true); });
    form.SetCommand("F22Click", [](QAction*) { InputBandEdge(false); });
    form.SetCommand("PredvolTdrPasmo", PredvolTdrPasmo);
    form.SetCommand("Recover1Click", [](QAction*) {
        if (TdrDisplayShown())
            Call(TdrCmdHooks.Recover);
    });
    form.SetCommand("miGatedRespClick", [](QAction*) { miGatedRespClick(); });
    form.SetCommand("miGatingHlpClick",
                    [](QAction*) { Call(TdrCmdHooks.Help, std::string("Gated Response")); });
    form.SetCommand("CableCorClick", [](QAction*) { CableCorClick(); });
    form.SetCommand("PhaseCorClick", [](QAction*) { PhaseCorClick(); });
    form.SetCommand("CorLen1Click", [](QAction*) { CorLen1Click(); });
    form.SetCommand("FindExt1Click", [](QAction*) { FindExt1Click(); });
    // The finders capture the form by pointer, so the form must outlive the commands registered on
    // it.
    TForm1* f = &form;
    form.SetCommand("miFindTimeLblClick", [f](QAction*) {
        // Each finder drops its label at a fixed spot and, when its View flag is off, runs that
        // View command on its View item.
        FindLabel(*f, &TChild1::lbTime, 30, 50, f->ShowTime, "ViewTimeClick", "ViewTime");
    });
    form.SetCommand("miFindGenPwLblClick", [f](QAction*) {
        FindLabel(*f, &TChild1::lbGenPw, 45, 60, f->ShowGenPow, "miViewGenPwClick", "miViewGenPw");
    });
    form.SetCommand("miFindSpePwLblClick", [f](QAction*) {
        FindLabel(*f, &TChild1::lbSpePow, 60, 70, f->ShowSpePow, "miViewSpePwClick", "miViewSpePw");
    });
}
