// Menu states and value captions of the File, Display, TDR, Trace, Limit,
// Markers, Tools and View menus, refreshed as each menu opens.

#include "ui/Main.h"

#include "calib/TauxD.h"
#include "calib/Tdr.h"
#include "core/Cable1.h"
#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/NewStr.h"
#include "core/Spe_m.h"
#include "core/Sweeps.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "core/gen_m.h"
#include "ui/Displ.h"
#include "ui/InpD.h"
#include "ui/MainItems.h"
#include "ui/MrkD.h"
#include "ui/TmerD.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

using namespace MainItems;

bool TdrDisplayShown() {
    if (MainHooks.IsTdrDisplay)
        return MainHooks.IsTdrDisplay();
    return DisplObj && DisplObj->IsTdrDisplay();
}

std::vector<std::pair<int, std::string>> DisplayMenuTypes(uint32_t permitted) {
    std::vector<std::pair<int, std::string>> types;
    for (int t = 0; t < DisplTypeCount; ++t)
        if (InTypeSet(permitted, t) && !InTypeSet(TdrDisplayTypes, t))
            types.emplace_back(t, DisplMenuCaptions[static_cast<std::size_t>(t)]);
    return types;
}

namespace {

const char* const PicWords[] = {"BMP", "JPEG", "GIF"};
const char* const RangeKeys[] = {"1", "2", "3", "4", "5", "6", "7", "8",
                                 "9", "A", "B", "C", "D", "E", "F"};

bool Flag(const std::function<bool()>& hook) {
    return hook && hook();
}

bool Present(const TDev* d) {
    return d && d->Present;
}

// X kind of the current time-domain type; line distance when the display is
// not a time-domain type.
int TdrXKind() {
    if (!DisplObj || !DisplObj->IsTdrDisplay())
        return 2;
    const int x = DisplObj->Types[DisplObj->Typ].TypX;
    return x >= 0 && x <= 2 ? x : 2;
}

std::string RangeText(int x, int i) {
    const auto& texts = TdrObj->RangeLists[static_cast<std::size_t>(x)];
    return i >= 0 && static_cast<std::size_t>(i) < texts.size() ? texts[static_cast<std::size_t>(i)]
                                                                : std::string();
}

// Radio items of a sub-menu checked by their tag.
void CheckByTag(QMenu* menu, int value) {
    if (!menu)
        return;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->isCheckable())
            a->setChecked(a->data().toInt() == value);
}

} // namespace

void TForm1::InstallStateCommands() {
    SetCommand("File1Click", [this](QAction*) { File1Click(); });
    SetCommand("Display1Click", [this](QAction*) { UpdateDisplayMenu(); });
    SetCommand("TDR1Click", [this](QAction*) { TDR1Click(); });
    SetCommand("Trace1Click", [this](QAction*) { Trace1Click(); });
    SetCommand("Limit1Click", [this](QAction*) { Limit1Click(); });
    SetCommand("Markers1Click", [this](QAction*) { UpdateMarkersMenu(); });
    SetCommand("Tools1Click", [this](QAction*) { Tools1Click(); });
    SetCommand("View2Click", [this](QAction*) { UpdateViewMenu(); });
}

void TForm1::File1Click() {
    const TItems it{*this};
    bool canSave = false;
    if (TdrDisplayShown()) {
        it.Cap("SaveRes", "Save TD&R");
        it.Cap("LoadRes", "Load T&DR");
        // A gated result is not what was measured; it is not saved as such.
        canSave = TdrObj && TdrObj->ValidC && !TdrObj->ValidG;
    } else {
        it.Cap("SaveRes", "Save &Results");
        it.Cap("LoadRes", "Loa&d Results");
        canSave = KufObj && KufObj->MeasCount != 0;
    }
    it.Enable("SaveRes", canSave);
    it.Enable("SaveasTXT1", canSave);
    it.Enable("SaveasGRA1", canSave);
    it.Enable("LoadRes", true);
    it.Cap("miPicTyp", std::string("Picture Type  (") + Word(PicWords, PicTyp) + ")");
    it.Check("TypBMP", PicTyp == 0);
    it.Check("TypJPEG", PicTyp == 1);
    it.Check("TypGIF", PicTyp == 2);
    // The question asked when a results file is loaded (core/TauxD.h).
    it.Cap("miChartCapt", std::string("Caption Dialog  (") + YesNo(BidCaptionAsk) + ")");
    it.Check("miChartCapt", BidCaptionAsk);
}

void TForm1::UpdateDisplayMenu() {
    QAction* tdr2 = Item("TDR2");
    tdr2->setEnabled(KufObj && KufObj->Refl && KufObj->Refl->Active);
    QMenu* menu = SubMenu("Display1");
    if (TdrDisplayShown()) {
        tdr2->setChecked(true);
        for (QAction* a : menu->actions())
            if (a->text().contains("Units"))
                a->setEnabled(false);
        return;
    }
    const int typ = DisplObj ? DisplObj->Typ : -2;
    // TDR2 carries tag -1, so it is never the current type here.
    CheckByTag(menu, typ);
    QAction* units = Item("miUnits");
    if (!units || !DisplObj || typ < 0 || typ >= DisplTypeCount)
        return;
    const TUnits& un = TypeUnits[static_cast<std::size_t>(typ)];
    const int u = DisplObj->CurY().Nunit;
    const std::string name = un.Text(u);
    units->setText(
        QString::fromLatin1((name.empty() ? "&Units" : "&Units  (" + name + ")").c_str()));
    const bool several = un.Pocet > 1;
    units->setEnabled(several);
    const QList<QAction*> subs = SubMenu("miUnits")->actions();
    for (int i = 0; i < subs.size() && i < 4; ++i) {
        QAction* a = subs[i];
        a->setVisible(several && i < un.Pocet);
        if (!several)
            continue;
        a->setText(QString::fromLatin1(un.Text(i).c_str()));
        a->setChecked(i == u);
    }
}

void TForm1::NaplnRangeMenu() {
    if (!TdrObj || !KufObj)
        return;
    TdrObj->FillRangeTable();
    const int x = TdrXKind();
    int i = 0;
    for (QAction* a : SubMenu("Range1")->actions()) {
        if (a->isSeparator())
            continue;
        const std::string caption = std::string("&") + Word(RangeKeys, i) + " = " + RangeText(x, i);
        a->setText(QString::fromLatin1(caption.c_str()));
        a->setChecked(a->data().toInt() == TdrObj->NumBits);
        ++i;
    }
}

void TForm1::TDR1Click() {
    EnterTdrMode();
    NaplnRangeMenu();
    if (!TdrObj)
        return;
    const TItems it{*this};
    const TTdr& t = *TdrObj;
    const int x = TdrXKind();
    it.Cap("Range1", "&Range  (" + RangeText(x, t.NumBits - t.NumBitsMin) +
                         TdrXKindCloseSuffixes[static_cast<std::size_t>(x)]);
    const int method = t.MethodFT;
    it.Cap("Method1", std::string("&Method  ") + (method <= 1 ? TdrMethodSuffix[method] : ""));
    it.Check("miChirpZ", method == 0);
    it.Check("miFFT", method == 1);
    const int window = t.Window;
    it.Cap("Window2",
           std::string("&Window  ") + (window < TdrWindowCount ? TdrWindowSuffix[window] : ""));
    CheckByTag(SubMenu("Window2"), window);
    it.Cap("Stimulus1", std::string("&Stimulus  ") + TdrStimulusSuffix[t.Bstep ? 1 : 0]);
    it.Check("Impulse1", !t.Bstep);
    it.Check("Step1", t.Bstep);
    const int typ = DisplObj ? DisplObj->Typ : -1;
    const bool tdrType = InTypeSet(TdrDisplayTypes, typ);
    it.Cap("Yaxis1",
           std::string("&Y-axis  ") +
               (tdrType ? TdrTypeSuffixes[static_cast<std::size_t>(typ - DtTrueTdr)] : ""));
    it.Check("True1", typ == DtTrueTdr);
    it.Check("Abs1", typ == DtAbsTdr);
    it.Check("LogMag1", typ == DtLogTdr);
    it.Check("Vswr1", typ == DtVswrTdr);
    it.Cap("miXaxis", std::string("&X-axis  (") + TdrXKindNames[static_cast<std::size_t>(x)] + ")");
    it.Check("miTime", x == 0);
    it.Check("miAirDist", x == 1);
    it.Check("miLineDist", x == 2);
    it.Check("miEnvel", t.DataManip == 1);
    it.Cap("F11", "F&1  (" + FreToText(t.Fmin, true) + ")");
    it.Cap("F21", "F&2  (" + FreToText(t.Fmax, true) + ")");
    it.Check("miGatedResp", t.ValidG);
    it.Enable("miGatedResp", TdrDisplayShown());
    const TCableData cable = CableObj ? CableObj->Data : CableDefaults;
    std::string len;
    LengthToText(len, cable.CorL);
    it.Cap("CorLen1", "Le&ngth to Correct  (" + len + ")");
    it.Check("CableCor", cable.Cor);
    it.Check("PhaseCor", cable.CorPhase);
    it.Enable("PhaseCor", cable.Cor);
}

void TForm1::Trace1Click() {
    const TItems it{*this};
    it.Check("Clear1", ClearBeforeRun);
    it.Check("Persist1", Persist);
    it.Check("CumulAver1", CumulAver);
    it.Check("MaxHold1", MaxHold);
    it.Check("DrawLimLine", DisplObj && DisplObj->Blimit);
    it.Cap("miSmooWin", "&Window  (" + std::to_string(SmooWin) + " %)");

    const bool usable = MemSweeps && MemSweeps->Enabled;
    if (RefTrace && !usable && RefTrace->ShowMe) {
        RefTrace->ShowMe = false;
        if (MainHooks.MarkerWindowCaption)
            MainHooks.MarkerWindowCaption();
    }
    it.Enable("ShowRefTr1", usable);
    it.Check("ShowRefTr1", RefTrace && RefTrace->ShowMe);
    it.Enable("RefTrClr1", usable);
    it.Enable("RefTrUse1", ShownPoints > 0);
    it.Cap("miRefWidth", "&Width  (" + std::to_string(RefTrace ? RefTrace->Width : 0) + ")");

    const int n = MemSweeps ? MemSweeps->Count() : 0;
    it.Cap("miMemory", "&Memory  (" + std::to_string(n) + " records)");
    it.Enable("miMemory", usable);
    it.Enable("miMemAdd", usable);
    const bool autoColors = MemSweeps && MemSweeps->AutoColors;
    it.Check("miAutoColor", autoColors);
    it.Cap("miAutoColor", std::string("A&uto Color  (") + YesNo(autoColors) + ")");
    it.Cap("miMemWidth", "&Width  (" + std::to_string(MemSweeps ? MemSweeps->LastWidth : 0) + ")");
    it.Check("miMemActive", MemSweeps && MemSweeps->IsActive);
    for (const char* name :
         {"miMemActive", "miDelMemLast", "miDelMemAll", "miMemList", "miUseAsRef", "miMemSave"})
        it.Enable(name, n >= 1);
    it.Enable("miDelMemSel", n > 1);
    const bool ask = MemSweeps && !MemSweeps->NoComment;
    it.Check("miAskCmnt", ask);
    it.Cap("miAskCmnt", std::string("As&k Comment  (") + YesNo(ask) + ")");
}

void TForm1::Limit1Click() {
    const TItems it{*this};
    it.Check("LimSolid", LimLineStyle != 1 && LimLineStyle != 2);
    it.Check("LimDash", LimLineStyle == 1);
    it.Check("LimDot", LimLineStyle == 2);
}

void TForm1::UpdateMarkersMenu() {
    const TItems it{*this};
    it.Check("MrkImpr", MrkImpress);
    it.Check("MrkDelta", MrkSet.Bdelta);
    const int typ = DisplObj ? DisplObj->Typ : -1;
    it.Enable("MrkRLC", typ == DtZSmith || typ == DtYSmith);
    it.Check("MrkRLC", MrkSet.Brlc);
    const bool shown = Flag(MarkerHooks.MarkerWindowVisible);
    it.Cap("ViewMrk2", shown ? "&Hide" : "&Show");
    ShowHideMrkMenu(shown);
}

void TForm1::Tools1Click() {
    const TItems it{*this};
    TKuf* k = KufObj;
    it.Enable("FindExt1", k && k->Refl && k->Refl->Active);
    it.Show("miFindGenPwLbl", k && Present(k->Gen[0].get()));
    it.Show("miFindSpePwLbl", k && Present(k->Spe.get()));
    it.Check("miIm3Frm", Flag(MainHooks.Im3WindowVisible));
}

void TForm1::UpdateViewMenu() {
    const TItems it{*this};
    TKuf* k = KufObj;
    it.Check("ViewMrk", Flag(MarkerHooks.MarkerWindowVisible));
    it.Check("ViewStat", Flag(MainHooks.StatusWindowVisible));
    it.Check("miViewDbg", Flag(MainHooks.DebugWindowVisible));
    it.Check("ViewMemo", Flag(MainHooks.MemoWindowVisible));
    it.Check("ViewPwm", Flag(MainHooks.PowerMeterWindowVisible));
    it.Check("miViewTrk", Flag(MainHooks.TrackWindowVisible));
    it.Enable("ViewPwm", k && k->Skalar && k->Skalar->Active);
    it.Check("miTBar", !ToolBar1->isHidden());
    it.Check("ViewTime", ShowTime);
    it.Check("miViewGenPw", ShowGenPow);
    it.Check("miViewSpePw", ShowSpePow);
    it.Show("miViewGenPw", k && Present(k->Gen[0].get()));
    it.Show("miViewSpePw", k && Present(k->Spe.get()));
    it.Enable("miViewSpePw", k && k->Spe && k->Spe->Active);
    it.Enable("miViewTrk", Item("miTracking")->isEnabled());
}
