// Instrument body of the shell seam: the shared shell, and the server
// update of the Utilities menu.

#include "ui/MainEdition.h"

#include "ui/FileCmds.h"
#include "ui/InpD.h"
#include "ui/Main.h"

void InstallEditionShell(TForm1& form) {
    TForm1* f = &form;
    f->SetCommand("miUpdSrvClick", [f](QAction*) {
        // A new server was sent and the instrument restarts: the program ends.
        if (UploadServer() == mrAbort) {
            f->MustTerminate = true;
            f->close();
        }
    });
}

void CreateEditionWindows(TForm1& /*form*/) {}
