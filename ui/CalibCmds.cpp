#include "ui/CalibCmds.h"

#include "calib/RclFrm.h"
#include "ui/Main.h"

void InstallCalibCommands(TForm1& form) {
    TForm1* f = &form;
    // The wizard's form lives for one run.
    MainHooks.RunRecalibration = [f] {
        TRclF rcl(f);
        rcl.DoRecalib();
    };
}
