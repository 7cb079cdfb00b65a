// Instrument body of the shell seam: the instrument edition's shell is the
// shared one.

#include "ui/MainEdition.h"

void InstallEditionShell(TForm1& /*form*/) {}

std::vector<std::string> EditionWindowOrder() {
    // The main window comes first and runs the whole start-up inside its
    // creation; these follow it.
    return {"TDbgForm",   "TStatForm", "TMrkForm", "TChild1",  "TDlgScales",
            "TDlgRflEta", "TMemoForm", "TDlgAbou", "TDlgFre",  "TDlgViewFre",
            "TPwmForm",   "TDlgCbl",   "TRclF",    "TScCalF",  "TResonForm",
            "TInputForm", "TTrackFrm", "TIm3Frm",  "TMswList", "TMsgForm"};
}

void AddEditionWindowMakers(TWindowMakers& /*makers*/) {}
