// Instrument body of the shell seam: the instrument edition's shell is the
// shared one.

#include "ui/MainEdition.h"

void InstallEditionShell(TForm1& /*form*/) {}

void CreateEditionWindows(TForm1& /*form*/) {}
