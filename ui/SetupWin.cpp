/*
 * Installs on the main window the commands and hook bodies that link the setup files and the setup
 * application to that window. The File menu's save, load and quick-load items become calls into
 * the setup layer. The main, start-up, setup and apply hook tables get lambdas that capture the
 * window. The picture type and label switches, which the window keeps copies of, move between the
 * window and the globals through FromWindows and ToWindows. Start-up loads the automatic setup
 * only if StartupHooks.LoadSetup is set, so this must run before FinishStartSystem.
 */
#include "ui/SetupWin.h"

#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/TmerD.h"
#include "ui/Chld1.h"
#include "ui/GrD.h"
#include "ui/Main.h"
#include "ui/SetApply.h"
#include "ui/Setup.h"
#include "ui/Startup.h"
#include "ui/StatFrm.h"
#include "ui/TmerD.h"
#include "ui/WindowHooks.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QLabel>
#include <QMdiArea>

#include <cstdlib>

namespace {

// Sets the check mark of the window's named menu item; a name the window does not know gives no
// action and is skipped.
void SetChecked(TForm1& f, const char* name, bool on) {
    if (QAction* a = f.Item(name))
        a->setChecked(on);
}

void SetEnabled(TForm1& f, const char* name, bool on) {
    if (QAction* a = f.Item(name))
        a->setEnabled(on);
}

} // namespace

void InstallSetupCommands(TForm1& form) {
    TForm1* f = &form;
    f->SetCommand("Savesetup1Click", [](QAction*) { SaveSetupDialog(); });
    f->SetCommand("Loadsetup1Click", [](QAction*) { LoadSetupDialog(); });
    // The quick-load items carry 11, 22 or 33 in their tag.
    f->SetCommand("pClick", [](QAction* item) {
        // An item-less call does nothing. The tag's number becomes the suffix LoadSetupByName puts
        // at the end of the last user setup's name, so a tag of 22 loads the name ending in 22.
        if (item)
            LoadSetupByName(std::to_string(item->data().toInt()));
    });
    // At the close the automatic setup is written with the fixed comment AutoSetup and every
    // calibration plus the list (SetupItemSelection).
    MainHooks.WriteAutoSetup = [](const std::string& path) {
        WriteSetupFile(path, "AutoSetup", SetupItemSelection);
    };
    // The whole setup state is applied again after the master reflection calibration is loaded, so
    // the windows follow the calibration just read.
    MainHooks.LoadMasterCal = [] {
        LoadRflMasterCal(true);
        ApplySetup();
    };
    // Start-up ignores ok: LoadSetup applies its result also when the file could not be read.
    StartupHooks.LoadSetup = [](const std::string& path) {
        bool ok = false;
        LoadSetup(path, SetupItemSelection, ok);
    };
    StartupHooks.PrepareRflCal = [] { PrepareRflCal(); };
    StartupHooks.NoDeviceDialog = [] { return NoDeviceDialog(); };

    // The colour hooks read and write the MDI area's background, converting between TColor and
    // QColor.
    InstallWindowHook(form, SetupHooks.SetMainFormColor,
                      [f](TColor c) { f->MdiArea->setBackground(ToQColor(c)); });
    InstallWindowHook(form, SetupHooks.MainFormColorNow,
                      [f] { return ToTColor(f->MdiArea->background().color()); });
    SetupHooks.RedrawScreen = [] {
        RelayoutScreen();
        RedrawAll(3);
    };
    InstallWindowHook(form, SetupHooks.FromWindows, [f] {
        PicTyp = f->PicTyp;
        ShowTime = f->ShowTime;
        ShowGenPow = f->ShowGenPow;
        ShowSpePow = f->ShowSpePow;
    });
    InstallWindowHook(form, SetupHooks.ToWindows, [f] {
        f->PicTyp = PicTyp;
        f->ShowTime = ShowTime;
        f->ShowGenPow = ShowGenPow;
        f->ShowSpePow = ShowSpePow;
    });
    // Until a setup is read the window starts from the setup's defaults.
    SetupHooks.ToWindows();
    ApplyHooks.StatusSetup = [] {
        if (StatForm)
            StatForm->Setup();
    };
    ApplyHooks.StatusReflRows = [] {
        if (StatForm)
            StatForm->FillRflStatusAll();
    };
    // The generator-power label follows the window's switch alone; the spectrum-power label also
    // needs an active spectrum analyzer. Both labels are refilled after their visibility is set.
    // Without the graph child nothing happens.
    InstallWindowHook(form, ApplyHooks.GraphLabels, [f] {
        if (!Child1)
            return;
        const bool spe = KufObj && KufObj->Spe && KufObj->Spe->Active;
        Child1->lbGenPw->setVisible(f->ShowGenPow);
        Child1->lbSpePow->setVisible(f->ShowSpePow && spe);
        Child1->NaplnGenPow();
        Child1->NaplnSpePow(0);
    });
    InstallWindowHook(form, ApplyHooks.EnableDevButtons, [f] { f->EnableDevButtons(); });
    InstallWindowHook(form, ApplyHooks.PressDevButtons, [f] { f->PressDevButtons(); });
    InstallWindowHook(form, ApplyHooks.EndProgram, [f] {
        // Nothing may be written on the way out: the setup never completed.
        f->BSaveStp = false;
        // std::exit ends the process from inside the hook, without returning to the event loop.
        std::exit(1);
    });
    // The three items named here are enabled only while the reflectometer's calibration is valid.
    // The check marks follow the sweep-mode globals.
    InstallWindowHook(form, ApplyHooks.SetupMenus, [f] {
        const bool cal = KufObj && KufObj->Refl && KufObj->Refl->CalOK;
        for (const char* name : {"TDR2", "FindExt1", "MrkRLC"})
            SetEnabled(*f, name, cal);
        f->NastavRozneMenuPreTdr(TdrDisplayShown());
        SetChecked(*f, "miOneShot", OneShot);
        SetChecked(*f, "sbClear", ClearBeforeRun);
        SetChecked(*f, "sbMaxHold", MaxHold);
        SetChecked(*f, "sbPersis", Persist);
        SetChecked(*f, "sbCumul", CumulAver);
    });
}
