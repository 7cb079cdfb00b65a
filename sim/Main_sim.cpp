// Simulation body of the shell seam (see ui/MainEdition.h).

#include "ui/MainEdition.h"

#include "sim/DlgMdl.h"
#include "sim/FiltMain.h"
#include "ui/InpD.h"
#include "ui/Main.h"
#include "ui/Startup.h"
#include "ui/WindowHooks.h"

#include <QAction>

void InstallEditionShell(TForm1& form) {
    TForm1* f = &form;
    // The simulation's pruning keeps the model menu.
    InstallWindowHook(form, StartupHooks.HideUnusedMenus, [f] {
        f->HideUnusedMenus();
        f->Item("Model1")->setVisible(true);
    });
    f->SetCommand("Model1Click", [](QAction*) {
        if (!DlgModel)
            return;
        DlgModel->show();
        DlgModel->raise();
        DlgModel->activateWindow();
    });
    // The model dialog's cable button opens the cable manager.
    InstallWindowHook(form, DlgModelHooks.OpenCableManager, [f] { f->Command("CblMng1Click"); });
    for (const char* c : {"miDownLoadClick", "miUploadClick", "miUpdSrvClick"})
        f->SetCommand(c, [](QAction*) { ShowMessage("Inactive in simulation"); });
}

std::vector<std::string> EditionWindowOrder() {
    // The main window comes first with the whole start-up inside; the input
    // and message windows are made when first needed.
    return {"TStatForm", "TDbgForm", "TMrkForm",    "TChild1",    "TDlgScales", "TDlgRflEta",
            "TMemoForm", "TDlgAbou", "TDlgViewFre", "TPwmForm",   "TDlgCbl",    "TFiltForm",
            "TRobimM",   "TRclF",    "TScCalF",     "TResonForm", "TDlgModel",  "TTrackFrm",
            "TIm3Frm",   "TMswList", "TDmodul1",    "TDlgFre"};
}

void AddEditionWindowMakers(TWindowMakers& makers) {
    makers["TFiltForm"] = [](TForm1& form) -> QObject* {
        if (FiltForm)
            return nullptr;
        FiltForm = new TFiltForm(&form);
        QObject::connect(FiltForm, &QObject::destroyed, [] { FiltForm = nullptr; });
        return FiltForm;
    };
    makers["TDlgModel"] = [](TForm1& form) -> QObject* {
        if (DlgModel)
            return nullptr;
        DlgModel = new TDlgModel(form.AutoIniFile.get(), &form);
        QObject::connect(DlgModel, &QObject::destroyed, [] { DlgModel = nullptr; });
        AddModelLayoutWriter(form.LayoutWriters);
        return DlgModel;
    };
}
