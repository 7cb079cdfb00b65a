/*
 * Runs the Trace menu's commands over shared globals: the display object, the measured-data
 * buffers, the reference trace and the memory-sweep store. Each command first checks the globals
 * it needs, then asks through the prompt routines, changes state and repaints. Work on windows
 * goes through TraceCmdHooks, and Call skips any member left empty. TraceCommands maps each
 * command name to a callable that takes the menu item's tag; only the limit-style entry uses that
 * tag.
 */
#include "ui/TraceCmds.h"

#include "calib/TauxD.h"
#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/TmerD.h"
#include "ui/Displ.h"
#include "ui/Dmodul.h"
#include "ui/InpD.h"
#include "ui/MrkD.h"
#include "ui/TmerD.h"

#include <algorithm>

// The one hook set; windows assign its members, and a member left unassigned is skipped by Call.
TTraceCmdHooks TraceCmdHooks;

namespace {

// Invokes a std::function only when it holds a target, so every hook may stay empty; arguments are
// passed by value.
template <typename F, typename... A> void Call(const F& hook, A... args) {
    if (hook)
        hook(args...);
}

void Press(const char* button, bool down) {
    Call(TraceCmdHooks.PressButton, std::string(button), down);
}

// Returns a reference the caller may write through. When the hook supplies a string, that string
// is used, so a path the command updates reaches the list window. Otherwise one static per
// direction keeps the path between calls.
std::string& ListPath(bool save) {
    // Without the list window the paths start where the window's do.
    static std::string load = "1.txt", saved = "1.txt";
    if (TraceCmdHooks.ListPath)
        if (std::string* p = TraceCmdHooks.ListPath(save))
            return *p;
    return save ? saved : load;
}

// The messages shown when this is false speak of the display X-axis having to be frequency; this
// test stands for that condition.
bool Usable() {
    return MemSweeps && MemSweeps->Enabled;
}

// Zero with no store, so the prompts and the list check below work without one.
int32_t MemCount() {
    return MemSweeps ? MemSweeps->Count() : 0;
}

// Presets the shared colour dialog with colour and writes back only on acceptance. It returns
// false with no module or on cancel, so callers keep their old value.
bool ChooseColour(TColor& colour) {
    if (!Dmodul1)
        return false;
    TColorDlg& dlg = Dmodul1->ColorDlg1;
    dlg.Color = colour;
    if (!dlg.Execute())
        return false;
    colour = dlg.Color;
    return true;
}

void RefreshList() {
    Call(TraceCmdHooks.RefreshList);
}

// Fills the reference trace from the measured-data buffers.
void FillReference() {
    // Dereferences KufObj and RefTrace unchecked; every caller tests both first. Each channel flag
    // is true only when that channel exists and is active, and the reference keeps its own colour
    // and width.
    const TKuf& k = *KufObj;
    RefTrace->NaplnSwp(RefTrace->Info, k.Fr.data(), StoredSweepView(), MeasRfl, MeasSca, MeasSpe,
                       ShownPoints, k.Refl && k.Refl->Active, k.Skalar && k.Skalar->Active,
                       k.Spe && k.Spe->Active, RefTrace->Color, RefTrace->Width);
    RefTrace->ShowMe = true;
}

// "Select ... [enter 0 to cancel] " over the memory sweeps, preset to the
// last; 0 when cancelled.
int32_t AskTraceNumber(const std::string& prompt) {
    // With 5 stored sweeps the question is preset to 5 and accepts 0..5. The answer is 1-based, so
    // callers subtract one for the store's index.
    const int32_t n = MemCount();
    return InputIntegerRange(prompt, n, 0, n);
}

// Flips first and then reports the new state, so the button's checked look matches the flag.
void Toggle(bool& flag, const char* button) {
    flag = !flag;
    Press(button, flag);
}

} // namespace

// --- Drawing and captions -----------------------------------------------------

void Redraw1Click() {
    BlankAndRedraw();
    RedrawMeasured(true);
}

void Caption1Click() {
    if (!DisplObj)
        return;
    // The modulo keeps the type index inside the Types array.
    TDisplType& type = DisplObj->Types[DisplObj->Typ % DisplTypeCount];
    std::string text;
    int modal = mrNone;
    InputDialog("Enter string",
                "Caption (takes effect after blanking the screen) :", type.Caption.str(), text,
                modal);
    // A longer answer is cut: 100 typed characters keep the first 80.
    type.Caption = text.substr(0, 80);
    RedrawAll(3);
}

// --- Limit line ---------------------------------------------------------------

void DrawLimLineClick() {
    if (!DisplObj)
        return;
    // Showing draws the line straight onto the current graph, with no full redraw.
    DisplObj->Blimit = !DisplObj->Blimit;
    if (DisplObj->Blimit)
        DisplObj->DrawLimitLine();
    else
        // A hidden line must leave the graph, not wait for the next blank.
        RedrawAll(3);
    // Notified on both paths, since the graph changed either way.
    Call(DisplayHooks.GraphChanged);
}

void LimValClick() {
    if (!DisplObj)
        return;
    TDispl& d = *DisplObj;
    // The limit is synced from the common value before the question and written back to it and to
    // every type after, so all display types agree.
    d.LimitFromCommon();
    std::string unit;
    Extended conversion = 1;
    d.GetUnitY(unit, conversion);
    // When GetUnitY gives no unit, the type's Y caption names the value instead.
    if (unit.empty())
        unit = DisplYUnitCaptions[d.Typ % DisplTypeCount];
    Extended multiplier = 1;
    char suffix = ' ';
    TDisplType& type = d.Types[d.Typ % DisplTypeCount];
    // The question is preset with the type's current limit.
    type.LimVal = InputValueSuffix("Limit value - " + unit, multiplier, suffix, type.LimVal);
    d.LimitToCommon();
    d.LimitToAllTypes();
    RedrawAll(3);
}

void LimColorClick() {
    // Works on a copy, so a cancelled dialog leaves LimLineColor untouched.
    TColor c = LimLineColor;
    if (!ChooseColour(c))
        return;
    LimLineColor = c;
    if (DisplObj)
        DisplObj->DrawLimitLine();
    Call(DisplayHooks.GraphChanged);
}

void LimStyleClick(int tag) {
    // The item's tag is stored as it is; only the drawing code interprets it.
    LimLineStyle = tag;
    if (DisplObj)
        DisplObj->DrawLimitLine();
    Call(DisplayHooks.GraphChanged);
}

// --- Options --------------------------------------------------------------------

void Clear1Click() {
    Toggle(ClearBeforeRun, "sbClear");
}

void Persist1Click() {
    Toggle(Persist, "sbPersis");
}

void CumulAver1Click() {
    Toggle(CumulAver, "sbCumul");
    // Only switching averaging on clears maximum hold; switching it off leaves the other option as
    // it is.
    if (CumulAver && MaxHold) {
        MaxHold = false;
        Press("sbMaxHold", false);
    }
}

void MaxHold1Click() {
    Toggle(MaxHold, "sbMaxHold");
    // The mirror of the rule in CumulAver1Click: switching maximum hold on releases averaging and
    // its button.
    if (MaxHold && CumulAver) {
        CumulAver = false;
        Press("sbCumul", false);
    }
}

// --- Reference trace --------------------------------------------------------------

void NaplnRefTrace() {
    // Without a measurement to copy (no points shown), only a beep.
    if (!KufObj || !RefTrace || ShownPoints <= 0) {
        Beep();
        return;
    }
    if (!Usable()) {
        ShowMessage("Display X-axis must be frequency\r\nto use measured trace as reference");
        return;
    }
    FillReference();
    // The marker form's caption is updated, since it depends on the reference state.
    UpdateMrkFormCaption();
    RepaintAll();
}

void RefTrLoad1Click() {
    if (!KufObj || !RefTrace)
        return;
    bool ok = false;
    // Loading is staged: a cancelled or refused file leaves the measured
    // data, and so the reference trace, as they were.
    if (!SaveLoadMeasData(true, false, RefTrBidPath, ok) || !ok)
        return;
    // The same check as NaplnRefTrace; the load has already replaced the measured data whichever
    // branch runs.
    if (!Usable()) {
        ShowMessage("Display X-axis must be frequency\r\nto use measured trace as reference");
    } else {
        FillReference();
        UpdateMrkFormCaption();
        RepaintAll();
    }
    // The loaded data are no measurement: nothing is taken from them until
    // the next sweep.
    SetShownPoints(0);
}

void ShowRefTr1Click() {
    if (!RefTrace)
        return;
    // Hiding is always allowed; showing needs Usable, and a refusal returns before any repaint.
    if (RefTrace->ShowMe) {
        RefTrace->ShowMe = false;
    } else if (Usable()) {
        RefTrace->ShowMe = true;
    } else {
        ShowMessage("To show reference trace, display X-axis must be frequency\r\n"
                    "or display must be circular");
        return;
    }
    UpdateMrkFormCaption();
    RepaintAll();
}

void RefTrClr1Click() {
    if (!RefTrace)
        return;
    // Emptying every array and the count leaves no stale points to draw. Subtraction of the
    // reference by the markers is switched off too, since there is nothing left to subtract.
    RefTrace->nf = 0;
    RefTrace->Fre.clear();
    RefTrace->Rfl.clear();
    RefTrace->Ska.clear();
    RefTrace->Spe.clear();
    RefTrace->Xg.clear();
    RefTrace->Yg0.clear();
    RefTrace->Yg1.clear();
    RefTrace->Yg2.clear();
    RefTrace->ShowMe = false;
    MrkSet.MinusRefOn = false;
    UpdateMrkFormCaption();
    RepaintAll();
}

void RefTrColo1Click() {
    if (!RefTrace)
        return;
    // The trace stores its colour as int32_t; it is cast to TColor for the dialog and back.
    TColor c = static_cast<TColor>(RefTrace->Color);
    if (!ChooseColour(c))
        return;
    RefTrace->Color = static_cast<int32_t>(c);
    RepaintAll();
}

void miRefWidthClick() {
    if (!RefTrace)
        return;
    // Accepts widths 1..25; an unchanged answer skips the repaint.
    const int32_t w = InputIntegerRange("Trace width", RefTrace->Width, 1, 25);
    if (w == RefTrace->Width)
        return;
    RefTrace->Width = w;
    RepaintAll();
}

// --- Memory sweeps ------------------------------------------------------------------

void miMemAddClick() {
    // MemSweeps is dereferenced below; Usable having passed guarantees it exists.
    if (!KufObj || !Usable() || ShownPoints <= 0) {
        Beep();
        return;
    }
    TSweeps& m = *MemSweeps;
    std::string comment;
    // The comment is asked unless NoComment is set, preset with LastInfo; anything but OK abandons
    // the add. With 3 sweeps stored, the title reads "#4".
    if (!m.NoComment) {
        int modal = mrNone;
        InputDialog("Add Last Sweep to Memory as #" + std::to_string(m.Count() + 1),
                    "Enter comment [switch off in Memory menu] ", m.LastInfo, comment, modal);
        if (modal != mrOk)
            return;
    }
    const TKuf& k = *KufObj;
    // A refused add beeps and changes nothing else.
    if (!m.Pridaj(comment, k.Fr.data(), StoredSweepView(), MeasRfl, MeasSca, MeasSpe, ShownPoints,
                  k.Refl && k.Refl->Active, k.Skalar && k.Skalar->Active, k.Spe && k.Spe->Active)) {
        Beep();
        return;
    }
    // A new sweep turns the memory display on, so it shows at once.
    m.IsActive = true;
    RepaintAll();
    RefreshList();
}

void miMemActiveClick() {
    if (!MemSweeps)
        return;
    // Toggles, but with an empty store the result is always false.
    MemSweeps->IsActive = MemSweeps->Count() > 0 && !MemSweeps->IsActive;
    RepaintAll();
}

void miMemColorClick() {
    if (!MemSweeps)
        return;
    TColor c = static_cast<TColor>(MemSweeps->LastColor);
    if (ChooseColour(c))
        MemSweeps->LastColor = static_cast<int32_t>(c);
}

void miMemWidthClick() {
    // Accepts widths 1..25 and keeps the old width as the preset.
    if (MemSweeps)
        MemSweeps->LastWidth = InputIntegerRange("Trace width", MemSweeps->LastWidth, 1, 25);
}

void miMemLoadClick() {
    // The load starts from the list's load path; on failure there is no repaint or refresh.
    if (!MemSweeps || !MemSweeps->LoadAscii(ListPath(false), StoredSweepView()))
        return;
    RepaintAll();
    RefreshList();
}

void miMemListClick() {
    // The list window is shown only when there is something to list.
    if (MemCount() == 0)
        Beep();
    else
        Call(TraceCmdHooks.ShowList);
}

void miMemSaveClick() {
    const int32_t n =
        AskTraceNumber("Select memory trace to be saved as text [enter 0 to cancel] ");
    if (n <= 0)
        return;
    // n is 1-based, hence n - 1; the text goes to the list's save path.
    if (!MemSweeps->Save(n - 1, ListPath(true)))
        Beep();
}

void miUseAsRefClick() {
    const int32_t n = AskTraceNumber("Select trace to be copied to Reference [enter 0 to cancel] ");
    if (n <= 0 || !RefTrace)
        return;
    // If Item gives nothing, only the repaint follows. A copied trace is made visible only when
    // Usable allows it.
    if (const TOneSweep* s = MemSweeps->Item(n - 1)) {
        RefTrace->Assign(*s);
        if (Usable())
            RefTrace->ShowMe = true;
    }
    RepaintAll();
    RefreshList();
}

void miDelMemLastClick() {
    // The last index is Count() - 1; when Remove reports failure the command beeps and stops.
    if (!MemSweeps || !MemSweeps->Remove(MemSweeps->Count() - 1)) {
        Beep();
        return;
    }
    // Removing the last sweep closes the list instead of refreshing an empty one.
    if (MemSweeps->Count() > 0)
        RefreshList();
    else
        Call(TraceCmdHooks.CloseList);
    RepaintAll();
}

void miDelMemSelClick() {
    const int32_t n = AskTraceNumber("Select trace to be deleted [enter 0 to cancel] ");
    if (n <= 0)
        return;
    MemSweeps->Remove(n - 1);
    RepaintAll();
    RefreshList();
}

void miDelMemAllClick() {
    if (!MemSweeps)
        return;
    MemSweeps->RemoveAll();
    // The list is closed because the store is now empty.
    Call(TraceCmdHooks.CloseList);
    RepaintAll();
}

// --- The table --------------------------------------------------------------------

TMenuCommands TraceCommands() {
    // Adapts a no-argument command to the table's int-taking signature and drops the tag.
    const auto plain = [](void (*f)()) { return [f](int) { f(); }; };
    return {
        {"Impress1Click", [](int) { RedrawMeasured(true); }},
        {"Blank1Click",
         [](int) {
             BlankAndRedraw();
             Call(TraceCmdHooks.RepaintLabels);
         }},
        {"Redraw1Click", plain(Redraw1Click)},
        {"miSmoothClick", [](int) { SmoothData(); }},
        {"miSmooWinClick",
         [](int) {
             // The question limits the value to 0..100, which fits uint16_t.
             SmooWin = static_cast<uint16_t>(
                 InputIntegerRange("Smoothing interval [%]  ", SmooWin, 0, 100));
         }},
        {"LblScrClick",
         [](int) {
             ShowMessage("To label the Display Window, use mouse as follows:\r\n\r\n"
                         "1. Right-click the Display Window to create,\r\n"
                         "    show/hide and delete labels.\r\n"
                         "2. Left-click an existing label to edit, copy, delete it\r\n"
                         "    or to change its font and background color.\r\n"
                         "3. Drag an existing label to move it to another position.");
         }},
        {"Caption1Click", plain(Caption1Click)},
        {"DrawLimLineClick", plain(DrawLimLineClick)},
        {"LimValClick", plain(LimValClick)},
        {"LimColorClick", plain(LimColorClick)},
        {"LimSolidClick", [](int tag) { LimStyleClick(tag); }},
        {"Clear1Click", plain(Clear1Click)},
        {"Persist1Click", plain(Persist1Click)},
        {"CumulAver1Click", plain(CumulAver1Click)},
        {"MaxHold1Click", plain(MaxHold1Click)},
        {"RefTrUse1Click", plain(NaplnRefTrace)},
        {"RefTrLoad1Click", plain(RefTrLoad1Click)},
        {"ShowRefTr1Click", plain(ShowRefTr1Click)},
        {"RefTrClr1Click", plain(RefTrClr1Click)},
        {"RefTrColo1Click", plain(RefTrColo1Click)},
        {"miRefWidthClick", plain(miRefWidthClick)},
        {"miMemAddClick", plain(miMemAddClick)},
        {"miMemActiveClick", plain(miMemActiveClick)},
        {"miAskCmntClick",
         [](int) {
             // A flip of the setting that decides whether miMemAddClick asks for a comment.
             if (MemSweeps)
                 MemSweeps->NoComment = !MemSweeps->NoComment;
         }},
        {"miAutoColorClick",
         [](int) {
             // Flips AutoColors; nothing else in this file reads it.
             if (MemSweeps)
                 MemSweeps->AutoColors = !MemSweeps->AutoColors;
         }},
        {"miMemColorClick", plain(miMemColorClick)},
        {"miMemWidthClick", plain(miMemWidthClick)},
        {"miMemLoadClick", plain(miMemLoadClick)},
        {"miMemListClick", plain(miMemListClick)},
        {"miMemSaveClick", plain(miMemSaveClick)},
        {"miUseAsRefClick", plain(miUseAsRefClick)},
        {"miDelMemLastClick", plain(miDelMemLastClick)},
        {"miDelMemSelClick", plain(miDelMemSelClick)},
        {"miDelMemAllClick", plain(miDelMemAllClick)},
    };
}
