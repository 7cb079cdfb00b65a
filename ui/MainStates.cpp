// Menu states and value captions of the Run, Device, File, Display, TDR,
// Trace, Limit, Markers, Tools and View menus, refreshed as each menu opens.

#include "ui/Main.h"

#include "calib/RflCal.h"
#include "calib/TauxD.h"
#include "calib/Tdr.h"
#include "core/Cable1.h"
#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/NewStr.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/Sweeps.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "core/gen_m.h"
#include "ui/Displ.h"
#include "ui/InpD.h"
#include "ui/MainItems.h"
#include "ui/MrkD.h"
#include "ui/SetApply.h"
#include "ui/TmerD.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

using namespace MainItems;

// The edition's hook, when installed, decides alone; without it the display object's own test
// applies, and with neither the answer is false.
bool TdrDisplayShown() {
    if (MainHooks.IsTdrDisplay)
        return MainHooks.IsTdrDisplay();
    return DisplObj && DisplObj->IsTdrDisplay();
}

// Collects (type, caption) pairs in ascending type order for each type in the permitted set,
// leaving out the time-domain types because the TDR menu offers those. Example: if types 0 and 3
// are permitted and 3 is a time-domain type, the result holds only type 0 with its caption.
std::vector<std::pair<int, std::string>> DisplayMenuTypes(uint32_t permitted) {
    std::vector<std::pair<int, std::string>> types;
    for (int t = 0; t < DisplTypeCount; ++t)
        if (InTypeSet(permitted, t) && !InTypeSet(TdrDisplayTypes, t))
            types.emplace_back(t, DisplMenuCaptions[static_cast<std::size_t>(t)]);
    return types;
}

namespace {

// Indexed by PicTyp through Word, so a value outside 0 to 2 shows an empty word in the caption.
const char* const PicWords[] = {"BMP", "JPEG", "GIF"};
// Accelerator characters for the range items, one per item in menu order: the tenth item gets "A".
// Past the fifteenth item, Word yields an empty key.
const char* const RangeKeys[] = {"1", "2", "3", "4", "5", "6", "7", "8",
                                 "9", "A", "B", "C", "D", "E", "F"};

// An unset hook reads as false, so callers need no separate check for it.
bool Flag(const std::function<bool()>& hook) {
    return hook && hook();
}

// X kind of the current time-domain type; line distance when the display is
// not a time-domain type.
int TdrXKind() {
    if (!DisplObj || !DisplObj->IsTdrDisplay())
        return 2;
    const int x = DisplObj->Types[DisplObj->Typ].TypX;
    // The kind indexes RangeLists and the TdrXKind caption tables, which hold three entries each.
    // Any other TypX value falls back to 2 so those reads stay inside them.
    return x >= 0 && x <= 2 ? x : 2;
}

// An index outside the kind's list gives an empty text. The kind itself is not checked, so callers
// pass TdrXKind's result, and TdrObj must already be non-null.
std::string RangeText(int x, int i) {
    const auto& texts = TdrObj->RangeLists[static_cast<std::size_t>(x)];
    return i >= 0 && static_cast<std::size_t>(i) < texts.size() ? texts[static_cast<std::size_t>(i)]
                                                                : std::string();
}

// Radio items of a sub-menu checked by their tag.
void CheckByTag(QMenu* menu, int value) {
    // Items that are separators or not checkable are skipped. A value that no tag holds leaves
    // every radio item unchecked.
    if (!menu)
        return;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->isCheckable())
            a->setChecked(a->data().toInt() == value);
}

} // namespace

namespace {

// Indexed by the tracking type from Trk.GetType(): 0 off, 1 to 5 the plain modes, 6 and 7 the IM3
// modes, 8 to 11 the mixer modes, 12 image. The Tracking sub-menu checks use the same numbering.
const char* const TrkWords[] = {"OFF",     "Basic",   "Harmo", "Subh",    "Shift",
                                "Combi",   "IM3 -",   "IM3 +", "Mix1 IF", "Mix2 IF",
                                "Mix1 LO", "Mix2 LO", "Image"};
// Indexed by the spectrum analyzer's GainCtrl; 0, 1 and 2 also pick the manual, auto and adaptive
// radio items.
const char* const GainWords[] = {"Manual", "Auto", "Adaptive"};
const char* const RbwWords[] = {"300 kHz", "10 kHz"};
// Indexed by WhenModul; 1 and 2 also check the each-sweep and each-point items.
const char* const DcOffsWords[] = {"No removal", "Each sweep", "Each point"};

// The trace number indexes PortWidth unchecked. The refreshes here pass 1 for reflection, 5 for
// scalar and 6 for spectrum.
int Width(int trace) {
    return PortWidth[static_cast<std::size_t>(trace)];
}

} // namespace

namespace {

// Calibration items of an analyzer: Normal and Semivector offered when
// present; the selected kind is the checked one.
void CalibrationItems(const TItems& it, const TScaCal& cal, const char* nrm, const char* sev,
                      const char* typ, const char* onOff, const char* clr, const char* rst) {
    // Have[0] is the Normal calibration and Have[1] the Semivector one.
    const bool haveN = cal.Have[0];
    const bool haveS = cal.Have[1];
    it.Enable(nrm, haveN);
    it.Enable(sev, haveS);
    // A kind is checked only when it exists and is selected. If CalTyp selects a missing kind,
    // neither item is checked.
    const bool checkN = haveN && cal.CalTyp == 0;
    const bool checkS = haveS && cal.CalTyp == 1;
    it.Check(nrm, checkN);
    it.Check(sev, checkS);
    const bool any = haveN || haveS;
    it.Enable(typ, any);
    // With no calibration at all, the Type caption keeps its last text. Otherwise the suffix is
    // added only when a kind is checked. Example: CalTyp 1 with Have[1] set gives "Calib &Type"
    // plus SkCalMenuSuffix[1].
    if (any)
        it.Cap(typ, std::string("Calib &Type") +
                        (checkN || checkS ? SkCalMenuSuffix[cal.CalTyp & 1] : ""));
    it.Enable(onOff, any);
    // The check needs some calibration, but the caption always shows CalIsOn, even while the item
    // is disabled.
    it.Check(onOff, any && cal.CalIsOn);
    it.Cap(onOff, std::string("Calib on/off  (&") + OffOn(cal.CalIsOn) + ")");
    it.Enable(clr, any);
    it.Enable(rst, any);
}

void GeneratorItems(const TItems& it, const TGen& g, int slot, const char* gen, const char* susp,
                    const char* pw, const char* fr, const char* onOff, const char* genCaption) {
    // Suspension greys out power, frequency and on/off. The Suspended item itself stays usable.
    const bool s = g.IsSuspended();
    it.Cap(susp, std::string("S&uspended  (") + YesNo(s) + ")");
    it.Check(susp, s);
    it.Cap(pw, "&Power  (" + FloatToText3(g.GetPower()) + " dBm)");
    it.Cap(fr, "&Freq  (" + FreToText(g.MenuFre, true) + ")");
    // The on state comes from the program block rather than the generator object, so KufObj must
    // exist. The Device refresh checks it before calling here.
    const bool on = KufObj->IsGenOn(slot);
    it.Check(onOff, on);
    it.Cap(onOff, std::string("&Status  (Power ") + OffOn(on) + ")");
    // Power is editable only when the generator allows adjusting it and it is not suspended.
    it.Enable(pw, g.IsPowerAdjustable() && !s);
    it.Enable(fr, !s);
    it.Enable(onOff, !s);
    it.Cap(gen, std::string(genCaption) + (s ? "  (Suspended)" : ""));
}

} // namespace

// Registers, under their handler names, the refreshes that run as each menu opens. Every handler
// holds a copy of TItems, which only refers to this window.
void TForm1::InstallStateCommands() {
    const TItems it{*this};

    SetCommand("Run1Click", [it](QAction*) {
        // A missing OneShot hook reads as one shot off.
        const bool one = MainHooks.OneShot && MainHooks.OneShot();
        it.Check("miOneShot", one);
        it.Cap("miOneShot", std::string("&One Shot  (") + OffOn(one) + ")");
        if (one) {
            // The sweep loop reads the flag: it must follow the tick.
            it.Check("miSaveAllSweeps", false);
            SaveAllSweeps = false;
        }
    });

    SetCommand("miDeviceClick", [it](QAction*) {
        // If any analyzer object is missing, the Device menu is left as it was.
        if (!KufObj || !KufObj->Refl || !KufObj->Spe || !KufObj->Skalar)
            return;
        TKuf& k = *KufObj;
        it.Enable("Refl1", k.Refl->Present);
        it.Check("Refl1", k.Refl->Active);
        it.Check("miDevSpe", k.Spe->Active);
        it.Check("Sca1", k.Skalar->Active);
        // An absent generator's items are not touched, so they keep whatever state they last had.
        if (Present(Gen(0)))
            GeneratorItems(it, *Gen(0), 0, "miGen", "miGenSusp", "miGenPw", "miGenFr", "miGenOnOff",
                           "&Generator");
        if (Present(Gen(1)))
            GeneratorItems(it, *Gen(1), 1, "miGen1", "miGen1Susp", "miGen1Pw", "miGen1Fr",
                           "miGen1OnOff", "A&ux Gen");
        // The A/D converter is offered only when the acquisition board is present and the scalar
        // analyzer is not active.
        const bool adc = k.Daq.Present && !k.Skalar->Active;
        it.Enable("miAdc", adc);
        const bool autoRng = k.Daq.DaqSetup.AutoRng != 0;
        if (adc) {
            it.Check("miArng", autoRng);
            it.Cap("miArng", std::string("AutoRange  (") + YesNo(autoRng) + ")");
            // Sub-items tagged 0 to 7 are the fixed ranges, checked against ComRng. Separators and
            // tags 8 and above are left alone.
            for (QAction* a : it.f.SubMenu("miAdc")->actions()) {
                const int tag = a->data().toInt();
                if (a->isSeparator() || tag >= 8)
                    continue;
                a->setCheckable(true);
                a->setChecked(tag == k.Daq.DaqSetup.ComRng);
                // Under AutoRange, the fixed ranges stay visible but cannot be picked.
                a->setEnabled(!autoRng);
            }
        }
        // This caption is set even when the converter item is disabled.
        it.Cap("miAdc", autoRng
                            ? std::string("&A/D Converter  (Auto)")
                            : "&A/D Converter  (" + k.Daq.RangeName(k.Daq.DaqSetup.ComRng) + ")");
        // A WhenModul outside 0 to 2 shows empty parentheses.
        it.Cap("miDcOffs", std::string("DC &offs  (") + Word(DcOffsWords, k.WhenModul) + ")");
        it.Check("miEachPoint", k.WhenModul == 2);
        it.Check("miEachSweep", k.WhenModul == 1);
    });

    SetCommand("Refl1Click", [it](QAction*) {
        TRefl* r = Refl();
        if (!r)
            return;
        // Without a valid calibration, activating, colouring, averaging, plane extension and
        // reference impedance are all unavailable.
        const bool c = r->CalOK;
        it.Enable("RfActive", c);
        it.Check("RfActive", r->Active);
        // Showing the trace needs the analyzer to be active, not just calibrated.
        it.Enable("RfShow", r->Active);
        it.Check("RfShow", r->Show);
        it.Enable("RfColor", c);
        it.Cap("RfAver", "A&vrg  (" + FloatToText3(r->Avrg) + ")");
        it.Enable("RfAver", c);
        it.Enable("miRfCali", r->Present);
        std::string len;
        LengthToText(len, r->GetPlaneExt() / 1000);
        it.Cap("PlaneExt1", "Plane &Ext  (" + len + ")");
        it.Enable("PlaneExt1", c);
        // With no calibration object, the reference caption shows 50 ohm.
        const Extended zref = r->Cal ? r->Cal->Zsys : 50;
        it.Cap("Zref1", "&Z Refer  (" + FloatToText3(zref) + " ohm)");
        it.Enable("Zref1", c);
        // The master calibration item is hidden again each time this menu opens.
        it("miMasterCal")->setVisible(false);
        it.Cap("miRflWidth", "Width  (" + std::to_string(Width(1)) + ")");
    });

    SetCommand("miRfCaliClick", [it](QAction*) {
        TRefl* r = Refl();
        if (!r)
            return;
        const bool c = r->CalOK;
        it.Enable("miRfRecal", c);
        it.Enable("LoadRecal1", c);
        it.Enable("LoadMasterCal1", r->Present);
        // Recalibration can be switched only when the calibration offers it. Its check and caption
        // follow IsOn.
        const bool avail = r->Cal && r->Cal->Recal.Enabled;
        const bool on = r->Cal && r->Cal->Recal.IsOn;
        it.Enable("RecalONOFF1", avail);
        it.Check("RecalONOFF1", on);
        it.Cap("RecalONOFF1", std::string("Recalib  (&") + OffOn(on) + ")");
        // Resetting the calibration is blocked while the time-domain display is shown.
        it.Enable("RstRflCal", c && !IsTdr());
    });

    // Spe() returns non-null only when KufObj exists, so the KufObj reads below are covered.
    SetCommand("miDevSpeClick", [it](QAction*) {
        TSpe* sp = Spe();
        if (!sp)
            return;
        const bool s = sp->IsSuspended();
        // Suspension first disables the whole sub-menu. The Suspended item is then enabled again,
        // so the user can always resume; swapping these two steps would lock it.
        for (QAction* a : it.f.SubMenu("miDevSpe")->actions())
            if (!a->isSeparator())
                a->setEnabled(!s);
        it.Enable("miSpeSusp", true);
        it.Cap("miSpeSusp", std::string("S&uspended  (") + YesNo(s) + ")");
        it.Check("miSpeSusp", s);
        it.Cap("miSpeWidth", "Width  (" + std::to_string(Width(6)) + ")");
        it.Check("SpActive", sp->Active);
        it.Cap("SpAver", "A&vrg  (" + FloatToText3(sp->Avrg) + ")");
        const int trk = KufObj->Trk.GetType();
        const bool gen = Present(Gen(0));
        // Spectrum calibration needs the active analyzer, a present generator and tracking type 1
        // (Basic) or 12 (Image).
        it.Enable("CalibSp", sp->Active && gen && !s && (trk == 1 || trk == 12));
        it.Enable("miTracking", sp->Active && gen && !s);
        it.Check("miTracking", trk != 0);
        it.Cap("miTracking", std::string("&Tracking  (") + Word(TrkWords, trk) + ")");
        it.Enable("miGctrlAdapt", !s && CanTrack());
        it.Check("miGctrlMan", sp->GainCtrl == 0);
        it.Check("miGctrlAuto", sp->GainCtrl == 1);
        it.Check("miGctrlAdapt", sp->GainCtrl == 2);
        it.Cap("Gainctrl1", std::string("&Gain Ctrl  (") + Word(GainWords, sp->GainCtrl) + ")");
        it.Enable("miPreamp", sp->GainCtrl == 0 && !s);
        it.Enable("miSpeAtten", sp->GainCtrl == 0 && !s);
        // Adaptive gain sets preamp and attenuation itself, so both show "(var)" and the preamp is
        // unchecked.
        if (sp->GainCtrl == 2) {
            it.Cap("miPreamp", "Pr&eamp  (var)");
            it.Check("miPreamp", false);
            it.Cap("miSpeAtten", "Atte&n  (var)");
        } else {
            it.Cap("miPreamp", std::string("Pr&eamp  (") + OffOn(sp->Preamp != 0) + ")");
            it.Check("miPreamp", sp->Preamp != 0);
            it.Cap("miSpeAtten", "Atte&n  (" + FloatToText3(sp->Att) + " dB)");
        }
        // While any tracking mode runs, RBW is shown fixed at 300 kHz and cannot be changed.
        if (trk != 0) {
            it.Cap("miRbw", "R&BW  (300 kHz)");
            it.Enable("miRbw", false);
        } else {
            it.Cap("miRbw", std::string("R&BW  (") + Word(RbwWords, sp->Rbw) + ")");
            it.Enable("miRbw", !s);
        }
        it.Enable("miSpShow", !s && sp->Active);
        it.Check("miSpShow", sp->Show);
        it.Cap("SpOfs", "&Offset  (" + FloatToText3(sp->OfsetDB) + " dB)");
        CalibrationItems(it, sp->Cal, "SpNrmCal", "SpSevCal", "SpCalTyp", "SpCalOnOff", "SpClrClb",
                         "RstSpeCal");
    });

    SetCommand("Sca1Click", [it](QAction*) {
        TSkalar* sk = Sca();
        if (!sk)
            return;
        it.Check("SkActive", sk->Active);
        it.Enable("SkShow", sk->Active);
        it.Check("SkShow", sk->Show);
        it.Cap("SkAver", "A&vrg  (" + FloatToText3(sk->Avrg) + ")");
        // Opening this menu also clears power measuring when the scalar analyzer is inactive. This
        // changes the state, not only the view.
        if (!sk->Active)
            sk->PowMeas = false;
        it.Enable("PowMtr1", sk->Active);
        it.Check("PowMtr1", sk->PowMeas);
        it.Enable("ZeroPwm1", sk->PowMeas);
        it.Check("ZeroPwm1", sk->Zeroed);
        it.Cap("SkOfs", "&Offset  (" + FloatToText3(sk->OfsetDB) + " dB)");
        it.Cap("PwmOfs", "P&wm Offset  (" + FloatToText3(sk->PwmOfsetDB) + " dB)");
        // With no detector, the power-meter frequency shows as 0.
        const int32_t fpow = sk->Det ? sk->Det->GetFpow() : 0;
        it.Cap("PwmFr", "Pwm &Freq  (" + FreToText(fpow, true) + ")");
        it.Enable("CalibSk", sk->Active && Present(Gen(0)));
        CalibrationItems(it, sk->Cal, "SkNrmCal", "SkSevCal", "SkCalTyp", "SkCalOnOff", "SkClrClb",
                         "RstScaCal");
        it.Cap("miScaWidth", "Width  (" + std::to_string(Width(5)) + ")");
    });

    SetCommand("miTrackingClick", [it](QAction*) {
        if (!KufObj)
            return;
        const int m = KufObj->Trk.GetType();
        // Parameters exist only for modes above Basic.
        it.Enable("miTrkPar", m > 1);
        const char* plain[] = {"miTrkOff",  "miTrkBasic", "miTrkHarm",
                               "miTrkSubh", "miTrkShift", "miTrkCombi"};
        // Modes 0 to 5 map directly onto the plain items.
        for (int i = 0; i < 6; ++i)
            it.Check(plain[i], m == i);
        // The IM3 and mixer modes need the auxiliary generator. Their parent items are checked
        // when any mode of their group is active.
        const bool aux = Present(Gen(1));
        it.Enable("miIM3", aux);
        it.Enable("miTrkMix", aux);
        it.Check("miIm3L", m == 6);
        it.Check("miIm3U", m == 7);
        it.Check("miIM3", m == 6 || m == 7);
        const char* mix[] = {"miMixIfL", "miMixIfU", "miMixLoL", "miMixLoU"};
        for (int i = 0; i < 4; ++i)
            it.Check(mix[i], m == 8 + i);
        it.Check("miTrkMix", m >= 8 && m <= 11);
        it.Check("miTrkStp", MainHooks.TrackWindowVisible && MainHooks.TrackWindowVisible());
    });
    // The remaining menus call member refreshes.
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
    // In the time-domain display, the save and load items act on TDR data and their captions
    // change to match.
    if (TdrDisplayShown()) {
        it.Cap("SaveRes", "Save TD&R");
        it.Cap("LoadRes", "Load T&DR");
        // A gated result is not what was measured; it is not saved as such.
        canSave = TdrObj && TdrObj->ValidC && !TdrObj->ValidG;
    } else {
        it.Cap("SaveRes", "Save &Results");
        it.Cap("LoadRes", "Loa&d Results");
        // Results can be saved once at least one measurement exists.
        canSave = KufObj && KufObj->MeasCount != 0;
    }
    it.Enable("SaveRes", canSave);
    it.Enable("SaveasTXT1", canSave);
    it.Enable("SaveasGRA1", canSave);
    // Loading is always possible, whichever data kind is shown.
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
    // The TDR switch needs an active reflection analyzer.
    tdr2->setEnabled(KufObj && KufObj->Refl && KufObj->Refl->Active);
    QMenu* menu = SubMenu("Display1");
    // While the time-domain display is shown, items are matched by caption text and any containing
    // "Units" is disabled. The early return leaves the type radios and unit captions as they were.
    if (TdrDisplayShown()) {
        tdr2->setChecked(true);
        for (QAction* a : menu->actions())
            if (a->text().contains("Units"))
                a->setEnabled(false);
        return;
    }
    // With no display object, -2 matches no tag, so every type radio is cleared.
    const int typ = DisplObj ? DisplObj->Typ : -2;
    // TDR2 carries tag -1, so it is never the current type here.
    CheckByTag(menu, typ);
    QAction* units = Item("miUnits");
    if (!units || !DisplObj || typ < 0 || typ >= DisplTypeCount)
        return;
    const TUnits& un = TypeUnits[static_cast<std::size_t>(typ)];
    // The current unit is taken from the display's Y axis.
    const int u = DisplObj->CurY().Nunit;
    const std::string name = un.Text(u);
    // A unit without a name leaves the caption as plain "&Units".
    units->setText(
        QString::fromLatin1((name.empty() ? "&Units" : "&Units  (" + name + ")").c_str()));
    const bool several = un.Pocet > 1;
    units->setEnabled(several);
    const QList<QAction*> subs = SubMenu("miUnits")->actions();
    // At most the first four sub-items are used, and those past Pocet are hidden. Example: Pocet 3
    // shows items 0 to 2 and hides item 3. With Pocet 1, the Units item is disabled and all its
    // sub-items are hidden.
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
    // The range table is filled before its texts are read, so the captions match the current
    // frequency span.
    TdrObj->FillRangeTable();
    const int x = TdrXKind();
    int i = 0;
    // Non-separator items are numbered in menu order. Example: with kind 0, the second item reads
    // "&2 = " plus entry 1 of the time list. It is checked when its tag equals NumBits.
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
    // Time-domain mode is entered before the range items are filled, and that happens even when
    // TdrObj is missing.
    EnterTdrMode();
    NaplnRangeMenu();
    if (!TdrObj)
        return;
    const TItems it{*this};
    const TTdr& t = *TdrObj;
    const int x = TdrXKind();
    // The range entry is NumBits less NumBitsMin. Example: NumBits 10 with NumBitsMin 8 shows
    // entry 2, the text of the third range item.
    it.Cap("Range1", "&Range  (" + RangeText(x, t.NumBits - t.NumBitsMin) +
                         TdrXKindCloseSuffixes[static_cast<std::size_t>(x)]);
    const int method = t.MethodFT;
    // Method 0 is chirp-z and 1 is FFT. Larger values get no suffix and no checked item.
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
    // The suffix is added only when the display type is one of the time-domain types.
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
    // The gated response can be toggled only while the time-domain display is shown.
    it.Enable("miGatedResp", TdrDisplayShown());
    // With no cable object, the defaults are shown instead.
    const TCableData cable = CableObj ? CableObj->Data : CableDefaults;
    std::string len;
    LengthToText(len, cable.CorL);
    it.Cap("CorLen1", "Le&ngth to Correct  (" + len + ")");
    it.Check("CableCor", cable.Cor);
    it.Check("PhaseCor", cable.CorPhase);
    // Phase correction is offered only when cable correction is on.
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
    // If the stored sweeps cannot be used, a shown reference trace is hidden here, and the marker
    // window's caption is refreshed to match.
    if (RefTrace && !usable && RefTrace->ShowMe) {
        RefTrace->ShowMe = false;
        if (MainHooks.MarkerWindowCaption)
            MainHooks.MarkerWindowCaption();
    }
    it.Enable("ShowRefTr1", usable);
    it.Check("ShowRefTr1", RefTrace && RefTrace->ShowMe);
    it.Enable("RefTrClr1", usable);
    // The reference can be taken only from a trace that has shown points.
    it.Enable("RefTrUse1", ShownPoints > 0);
    it.Cap("miRefWidth", "&Width  (" + std::to_string(RefTrace ? RefTrace->Width : 0) + ")");

    const int n = MemSweeps ? MemSweeps->Count() : 0;
    // One sweep reads "(1 record)", not "(1 records)".
    it.Cap("miMemory", "&Memory  (" + std::to_string(n) + (n == 1 ? " record)" : " records)"));
    it.Enable("miMemory", usable);
    it.Enable("miMemAdd", usable);
    const bool autoColors = MemSweeps && MemSweeps->AutoColors;
    it.Check("miAutoColor", autoColors);
    it.Cap("miAutoColor", std::string("A&uto Color  (") + YesNo(autoColors) + ")");
    it.Cap("miMemWidth", "&Width  (" + std::to_string(MemSweeps ? MemSweeps->LastWidth : 0) + ")");
    it.Check("miMemActive", MemSweeps && MemSweeps->IsActive);
    // These items need at least one stored sweep. Deleting a selection needs more than one.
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
    // Any style other than 1 (dash) or 2 (dot) reads as solid.
    it.Check("LimSolid", LimLineStyle != 1 && LimLineStyle != 2);
    it.Check("LimDash", LimLineStyle == 1);
    it.Check("LimDot", LimLineStyle == 2);
}

void TForm1::UpdateMarkersMenu() {
    const TItems it{*this};
    it.Check("MrkImpr", MrkImpress);
    it.Check("MrkDelta", MrkSet.Bdelta);
    const int typ = DisplObj ? DisplObj->Typ : -1;
    // RLC marker values are offered only on the Z and Y Smith charts.
    it.Enable("MrkRLC", typ == DtZSmith || typ == DtYSmith);
    it.Check("MrkRLC", MrkSet.Brlc);
    const bool shown = Flag(MarkerHooks.MarkerWindowVisible);
    // The item's caption names the action that toggles the marker window's visibility.
    it.Cap("ViewMrk2", shown ? "&Hide" : "&Show");
    ShowHideMrkMenu(shown);
}

void TForm1::Tools1Click() {
    const TItems it{*this};
    TKuf* k = KufObj;
    it.Enable("FindExt1", k && k->Refl && k->Refl->Active);
    // The power labels are hidden rather than disabled when their device is absent.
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
    // isHidden reflects only an explicit hide, so the check follows the user's choice even while
    // the main window itself is not shown.
    it.Check("miTBar", !ToolBar1->isHidden());
    it.Check("ViewTime", ShowTime);
    it.Check("miViewGenPw", ShowGenPow);
    it.Check("miViewSpePw", ShowSpePow);
    it.Show("miViewGenPw", k && Present(k->Gen[0].get()));
    it.Show("miViewSpePw", k && Present(k->Spe.get()));
    it.Enable("miViewSpePw", k && k->Spe && k->Spe->Active);
    // This follows whatever enabled state the spectrum menu's last refresh left on the Tracking
    // item.
    it.Enable("miViewTrk", Item("miTracking")->isEnabled());
}
