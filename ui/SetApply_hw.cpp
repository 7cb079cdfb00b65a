// Instrument body of the master-calibration loader: "RFL.CAL" from the user
// folder.

#include "ui/SetApply.h"

#include "calib/RflCal.h"
#include "core/Kuf.h"
#include "ui/InpD.h"

// Does nothing without a reflectometer or its calibration object. A file that reads but is
// defective always gives the calibration's own error message, whatever showMsg says, and leaves
// the reflectometer inactive and hidden.
void LoadRflMasterCal(bool showMsg) {
    if (!KufObj || !KufObj->Refl || !KufObj->Refl->Cal)
        return;
    TRefl& r = *KufObj->Refl;
    TRflCal& cal = *r.Cal;
    if (cal.LoadMasterCalFile()) {
        // The serial is the three characters after the "/".
        AdoptMasterCal(3);
        if (!r.CalOK) {
            r.Active = false;
            r.Show = false;
            MessageDlg(cal.ErrorMessage(cal.Err), TMsgDlgType::Error, mbOK);
        }
        return;
    }
    // A file that cannot be read is reported only when showMsg is set. The state below is cleared
    // either way.
    if (showMsg)
        MessageDlg("Reflectometer Load Master Calibration error: \r\n  RFL.CAL file not found or "
                   "read fail\r\nReflectometer disabled.\r\n\r\nTry to exit and restart the "
                   "program.",
                   TMsgDlgType::Error, mbOK);
    cal.Loaded = false;
    r.CalOK = false;
    r.Active = false;
    r.Show = false;
    // The recalibration is switched off as well, so no recalibration is left running on a missing
    // master calibration.
    cal.Recal.IsOn = false;
    cal.Recal.Enabled = false;
}
