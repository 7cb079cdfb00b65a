#include "ui/CalibCmds.h"

#include "calib/RclFrm.h"
#include "calib/ScCalFrm.h"
#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "ui/Main.h"
#include "ui/StatFrm.h"
#include "ui/WindowHooks.h"

namespace {

// The calibration row of the analyzer's status page.
void CalibrationRow(bool spectrum) {
    if (!StatForm)
        return;
    if (spectrum)
        StatForm->FillSpeStat(9);
    else
        StatForm->FillScaStatus(4);
}

// Kind k of the analyzer's calibration, put on the current frequency table.
void SelectKind(bool spectrum, int k) {
    if (!KufObj)
        return;
    TKuf& kuf = *KufObj;
    if (spectrum ? !kuf.Spe : !kuf.Skalar)
        return;
    TScaCal& cal = spectrum ? kuf.Spe->Cal : kuf.Skalar->Cal;
    cal.SelectAndInterpolate(k, kuf.Fr.data(), kuf.N);
    CalibrationRow(spectrum);
}

} // namespace

void InstallCalibCommands(TForm1& form) {
    TForm1* f = &form;
    // The wizard's form lives for one run.
    InstallWindowHook(form, MainHooks.RunRecalibration, [f] {
        TRclF rcl(f);
        rcl.DoRecalib();
    });
    // Both menus start the one wizard; it calibrates whichever analyzer is
    // active.
    for (const char* name : {"DoSpCalClick", "DoSkCalClick"})
        f->SetCommand(name, [](QAction*) {
            if (ScCalF)
                ScCalF->TakeCalibTrace();
        });
    f->SetCommand("SpNrmCalClick", [](QAction*) { SelectKind(true, 0); });
    f->SetCommand("SpSevCalClick", [](QAction*) { SelectKind(true, 1); });
    f->SetCommand("SkNrmCalClick", [](QAction*) { SelectKind(false, 0); });
    f->SetCommand("SkSevCalClick", [](QAction*) { SelectKind(false, 1); });
}
