/*
 * Runs the scalar calibration wizard as a modal dialog. TakeCalibTrace asks for the kind, checks
 * the five requirements with CheckCalPrerequisites, switches off the active analyzer's correction
 * and its averaging or max hold, then runs the dialog with exec. Inside, Sweep (RunCalSweep)
 * measures once, and UpdateStatus enables Finish only after every point was measured. Finish
 * stores the levels through StoreCalibration and closes the dialog; Abort or Esc closes it without
 * storing. Back in TakeCalibTrace the switched-off settings come back, and so does the previous
 * correction state unless a calibration was stored.
 */
#include "calib/ScCalFrm.h"

#include "calib/RclFrm.h"
#include "core/Fyzika.h"
#include "core/Kuf.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "core/gen_m.h"
#include "ui/Displ.h"
#include "ui/InpD.h"
#include "ui/SetApply.h"
#include "ui/StatFrm.h"
#include "ui/TmerD.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TScCalF* ScCalF = nullptr;

namespace {

// A module counts as active only when it exists, is present and is switched on; a null pointer
// gives false.
template <class T> bool IsActive(const T* m) {
    return m && m->Present && m->Active;
}

// Numbered as the requirement numbers CheckCalPrerequisites puts in Unmet; all five texts are
// always shown, and the unmet ones are named by number below them.
const char* const Requirements[5] = {
    "1. Either scalar or spectrum analyzer must be active (but not both).",
    "2. Scalar analyzer power measurement mode must be OFF.",
    "3. Spectrum analyzer Basic track mode must selected.",
    "4. For semivector calibration type, reflectometer must be active, too.",
    "5. Selected display type must conform with the device to be calibrated.",
};

} // namespace

// The set gives the numbers in ascending order and the final comma is dropped: for {1, 3} the text
// grows to "Errors: 1, 3," and ends as "Errors: 1, 3". An empty set leaves just "Errors:".
std::string CalErrorsText(const std::set<int>& unmet) {
    std::string errors = "Errors:";
    for (int n : unmet)
        errors += " " + std::to_string(n) + ",";
    if (!errors.empty() && errors.back() == ',')
        errors.pop_back();
    std::string text = "The calibration cannot proceed - the following is required:\r\n\r\n";
    for (const char* r : Requirements)
        text += std::string(r) + "\r\n";
    text += "\r\n" + errors + "\r\n\r\n" +
            "Note: Be sure you have selected desired frequency range and averaging";
    return text;
}

// Builds the status fields, the action buttons and the speed-button row, and wires each button to
// its handler; nothing runs until TakeCalibTrace calls exec.
TScCalF::TScCalF(QWidget* parent) : QDialog(parent) {
    setObjectName("ScCalF");
    setWindowTitle("Scalar Analyzer Calibration");
    setModal(true);

    auto* top = new QVBoxLayout(this);
    top->addWidget(WizardField("CALIBRATION TYPE", edCalTyp, "edCalTyp", this));
    top->addWidget(WizardField("STATUS", edCalStatus, "edCalStatus", this));
    top->addWidget(WizardField("RECOMENDED ACTION", edAction, "edAction", this));

    auto* action = new QGroupBox("ACTION", this);
    auto* al = new QVBoxLayout(action);
    bCalSwp = WizardActionButton(this, al, "bCalSwp", "&Sweep");
    bFinish = WizardActionButton(this, al, "bFinish", "&Finish");
    bAbort = WizardActionButton(this, al, "bAbort", "&Abort");
    top->addWidget(action);

    const TWizardSpeedButtons speed =
        WizardSpeedRow(this, top, "sbScCalHlp", "Semivector calibration help|");
    sbBlank = speed.Blank;
    sbRefresh = speed.Refresh;
    sbGenPow = speed.GenPow;
    sbScCalHlp = speed.Help;

    connect(bCalSwp, &QPushButton::clicked, this, &TScCalF::RunCalSweep);
    connect(bFinish, &QPushButton::clicked, this, &TScCalF::bFinishClick);
    connect(bAbort, &QPushButton::clicked, this, &TScCalF::bAbortClick);
    connect(sbBlank, &QToolButton::clicked, this, &TScCalF::sbBlankClick);
    connect(sbRefresh, &QToolButton::clicked, this, &TScCalF::sbRefreshClick);
    connect(sbGenPow, &QToolButton::clicked, this, &TScCalF::sbGenPowClick);
    connect(sbScCalHlp, &QToolButton::clicked, this, &TScCalF::sbScCalHlpClick);
}

TScCalF::~TScCalF() = default;

bool TScCalF::CheckCalPrerequisites() {
    Unmet.clear();
    // Without a measurement system only requirement 1 is reported, and the other checks are
    // skipped.
    if (!KufObj) {
        Unmet.insert(1);
        return true;
    }
    TKuf& k = *KufObj;
    const bool sca = IsActive(k.Skalar.get());
    const bool spe = IsActive(k.Spe.get());
    // Both analyzers active and neither active are the same failure of requirement 1.
    if (sca == spe)
        Unmet.insert(1);
    if (sca && k.Skalar->PowMeas)
        Unmet.insert(2);
    // A spectrum analyzer passes only with tracking type 1 or 12.
    if (spe && k.Trk.GetType() != 1 && k.Trk.GetType() != 12)
        Unmet.insert(3);
    if (Ctyp == 1 && !IsActive(k.Refl.get()))
        Unmet.insert(4);
    // Checked against whichever analyzer is active, by the display type's bit in its DisplayTypes
    // set; skipped when there is no display object.
    if (DisplObj) {
        const int t = DisplObj->Typ;
        if ((sca && !k.Skalar->DisplayTypes.test(static_cast<std::size_t>(t))) ||
            (spe && !k.Spe->DisplayTypes.test(static_cast<std::size_t>(t))))
            Unmet.insert(5);
    }
    return !Unmet.empty();
}

void TScCalF::ShowCalErrors() {
    ShowMessage(CalErrorsText(Unmet));
}

void TScCalF::TakeCalibTrace() {
    if (!KufObj)
        return;
    TKuf& k = *KufObj;
    // Yes chooses Normal (0) and No chooses Semivector (1). The choice comes before the checks
    // because requirement 4 depends on it.
    Ctyp =
        AskYesNo("Type of calibration (Normal vs. Semivector)\r\n\r\nNormal calibration") ? 0 : 1;
    if (CheckCalPrerequisites()) {
        ShowCalErrors();
        return;
    }
    if (Ctyp == 1) {
        Extended calPower = 0;
        // The generator power is checked only when the hook is installed and supplies a
        // calibration power.
        if (ApplyHooks.CalPower && ApplyHooks.CalPower(calPower))
            CheckGenCalPower(IsActive(k.Refl.get()), calPower);
    }
    // What this run switches off comes back however it ends; a stored
    // calibration is switched on instead.
    const bool scalar = IsActive(k.Skalar.get());
    TScaCal& cal = scalar ? k.Skalar->Cal : k.Spe->Cal;
    // mode refers to the global flag itself. Clearing it affects the sweeps made while the dialog
    // is open, and assigning it after exec gives back the user's setting.
    bool& mode = scalar ? CumulAver : MaxHold;
    const bool wasOn = cal.CalIsOn;
    const bool wasMode = mode;
    // The old correction is switched off so that the sweep measures the raw levels that become the
    // new table.
    cal.CalIsOn = false;
    mode = false;

    MessageDlg(std::string(Ctyp == 0 ? "Case of\r\n\r\n     TRANSMISSION : Make thru connection\r\n"
                                       "     REFLECTION      : Connect short or open"
                                     : "Make thru connection (detector or spectrum analyzer to "
                                       "the reflectometer test port)") +
                   "\r\n\r\nContinue?",
               TMsgDlgType::Information, mbOK);

    // These are reset on each run, so a Finish or a stored calibration from an earlier run cannot
    // carry into this one.
    QuitCal = false;
    DataOK = false;
    Complete = false;
    Stored = false;
    k.MeasCount = 0;
    BlankAndRedraw();
    UpdateStatus();
    // Blocks until Finish, Abort or Esc calls done.
    exec();

    mode = wasMode;
    // StoreCalibration has already switched the new correction on, so the previous state is put
    // back only when nothing was stored.
    if (!Stored)
        cal.CalIsOn = wasOn;
    ShowTimedMessage(Stored ? "Calibration completed" : "Calibration aborted", 1000);
    if (StatForm) {
        if (scalar)
            StatForm->FillScaStatus(4);
        else
            StatForm->FillSpeStat(9);
    }
}

void TScCalF::RunCalSweep() {
    TKuf& k = *KufObj;
    // The same button starts and stops. Pressed while a sweep runs, it stops the sweep. Otherwise
    // it reads Stop for the duration of the blocking RunStop call.
    if (k.Running) {
        RunStop();
        UpdateStatus();
        return;
    }
    bCalSwp->setText("&Stop");
    DisableButtons();
    RunStop();
    bCalSwp->setText("&Sweep");
    // Only a sweep that measured every point counts. With N = 401, a sweep stopped after 250
    // points leaves DataOK false and Finish disabled.
    DataOK = k.N > 0 && k.MeasCount == k.N;
    Complete = DataOK;
    UpdateStatus();
}

void TScCalF::UpdateStatus() {
    edCalTyp->setText(SkCalNames[Ctyp & 1]);
    // Complete always follows DataOK here, so the recommended action is Finish after a full sweep
    // and Sweep otherwise.
    Complete = DataOK;
    edCalStatus->setText(DataOK ? "Data complete" : "No data yet");
    edAction->clear();
    if (!DataOK)
        edAction->setText("Sweep");
    if (Complete)
        edAction->setText("Finish");
    if (edAction->text().isEmpty())
        edAction->setText("Sweep");
    EnableButtons();
}

// The sweep button is left enabled so that it can act as Stop while the sweep runs.
void TScCalF::DisableButtons() {
    for (QWidget* w :
         std::initializer_list<QWidget*>{bFinish, bAbort, sbBlank, sbRefresh, sbGenPow, sbScCalHlp})
        w->setEnabled(false);
}

void TScCalF::EnableButtons() {
    for (QWidget* w :
         std::initializer_list<QWidget*>{sbBlank, sbRefresh, sbScCalHlp, bAbort, bCalSwp})
        w->setEnabled(true);
    // Generator power is enabled only when it can be set, and Finish only after a complete sweep.
    sbGenPow->setEnabled(GenPowerSettable());
    bFinish->setEnabled(Complete);
}

// Writes the last sweep as the calibration table of kind Ctyp: its frequencies, the generator
// power GenPow[0], and the uncorrected level at each point.
void TScCalF::StoreCalibration() {
    if (!KufObj)
        return;
    TKuf& k = *KufObj;
    const bool scalar = IsActive(k.Skalar.get());
    if (!scalar && !IsActive(k.Spe.get()))
        return;
    TScaCal& cal = scalar ? k.Skalar->Cal : k.Spe->Cal;
    const int c = Ctyp & 1;
    const std::size_t kc = static_cast<std::size_t>(c);
    // At most 2048 points are stored; further sweep points are dropped.
    const int32_t n = std::min<int32_t>(k.N, ScaCalMaxPts);
    cal.CalTyp = static_cast<TSkCalTyp>(c);
    cal.NCal[kc] = static_cast<uint16_t>(n);
    std::copy(k.Fr.begin(), k.Fr.begin() + ScaCalMaxPts, cal.CalFreq[kc].begin());
    cal.CalPower[kc] = static_cast<double>(GenPow[0]);
    for (int32_t i = 0; i < n; ++i) {
        const std::size_t p = static_cast<std::size_t>(i);
        Extended L = 0;
        if (scalar) {
            // The level the per-point processing gives before any
            // calibration, without the analyzer's display offset.
            const TSkalar& sk = *k.Skalar;
            L = DetLawVoltToDb(sk.Det->Law, ScaAverage[i]) + sk.FreqCorr[p];
            if (PwmExtraCorr)
                L += ScaLevelCorrection(k.Fr[p], L);
        } else
            L = MeasSpe[i];
        // Semivector levels are referred to the incident power. A level of -12 dB with an incident
        // power ratio of 0.5 is stored as about -12 + 3.01 = -8.99 dB.
        if (c == 1)
            L -= PowerRatioToDb(MeasIncident[i]);
        cal.CalVal[kc][p] = L;
    }
    // The table frequencies are the sweep's own, so the levels copied to Work line up with the
    // sweep points without interpolation.
    cal.CopyToWork();
    cal.Have[kc] = true;
    cal.CalIsOn = true;
    Stored = true;
}

void TScCalF::bFinishClick() {
    // Stores the calibration first; done(mrOk) then makes exec return in TakeCalibTrace.
    StoreCalibration();
    KufObj->MeasCount = 0;
    Complete = true;
    QuitCal = false;
    done(mrOk);
}

void TScCalF::bAbortClick() {
    // Answering No keeps the wizard open; Yes closes it with mrAbort and stores nothing.
    if (!AskYesNo("Abort calibration"))
        return;
    QuitCal = true;
    Complete = false;
    done(mrAbort);
}

void TScCalF::reject() {
    // While a sweep runs, Esc or the close button only stops the sweep and leaves the dialog open.
    if (KufObj && KufObj->Running) {
        RunStop();
        return;
    }
    bAbortClick();
}

void TScCalF::sbBlankClick() {
    BlankAndRedraw();
}

void TScCalF::sbRefreshClick() {
    BlankAndRedraw();
    RedrawMeasured(true);
}

void TScCalF::sbGenPowClick() {
    WizardGenPower();
}

void TScCalF::sbScCalHlpClick() {
    WizardHelp("Scalar Calibration");
}
