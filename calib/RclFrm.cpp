/*
 * Runs the reflectometer recalibration wizard. The modal dialog TRclF walks the user through every
 * standard of the recalibration kit, stores each sweep, and then has TRflCal compute and save the
 * recalibration. DoRecalib is the entry point: it settles any earlier recalibration, shows the
 * standards dialog, allocates the measurement buffers and calls StandardsLoop. StandardsLoop
 * re-executes this dialog for each connection step until a button sets Skonci1. bRclSwpClick
 * copies each complete sweep into LoadBuf or SlideBuf, and UpdateStatus derives the status text
 * and button states from the loop's flags. The free helpers build the field boxes, action buttons
 * and speed-button row, and forward generator power and help; other wizards share them.
 */
#include "calib/RclFrm.h"

#include "calib/DlgEta.h"
#include "calib/RflCal.h"
#include "core/Kuf.h"
#include "core/NewStr.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "core/gen_m.h"
#include "ui/FitText.h"
#include "ui/InpD.h"
#include "ui/SetApply.h"
#include "ui/TmerD.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

TWizardHooks WizardHooks;

namespace {

constexpr const char* UserBreak = "User break - calibration aborted";

// Null when there is no KufObj, no reflectometer, or no calibration object on it.
TRflCal* Cal() {
    return KufObj && KufObj->Refl ? KufObj->Refl->Cal.get() : nullptr;
}

// Every caption the LOAD box shows in a run over `eta` up to standard
// `last`: a sliding load's with its highest position.
std::vector<std::string> KitCaptions(const TRflEta& eta, int32_t last) {
    // Two captions per standard from 0 to last, capped at EtaMaxStd. The first uses the highest
    // slide position, and only standard 0 is treated as sliding. The second uses position 0.
    // FitEditTo can then size the LOAD box for the longest caption any step shows; for example,
    // last 3 gives eight captions.
    std::vector<std::string> out;
    for (int32_t j = 0; j <= std::min<int32_t>(last, EtaMaxStd); ++j) {
        std::string s;
        eta.StandardCaption(j, RecalMaxSlidePos, s, j == 0);
        out.push_back(std::move(s));
        eta.StandardCaption(j, 0, s, false);
        out.push_back(std::move(s));
    }
    return out;
}

// One box for a refused computation: what happened, then why.
std::string RecalAbortedText(const std::string& why) {
    // With an empty reason the box holds only the first line.
    std::string text = "Math error - recalibration procedure aborted";
    if (!why.empty())
        text += "\r\n\r\n" + why;
    return text;
}

// Does nothing when there is no calibration object or it has no status callback.
void StatusRow(int32_t row) {
    if (TRflCal* c = Cal(); c && c->RefreshStatusRow)
        c->RefreshStatusRow(row);
}

} // namespace

namespace {

// For example, "Clear screen|" gives the tip "Clear screen". A hint with no bar is kept whole,
// since find returns npos and substr then takes the rest.
QToolButton* SpeedButton(QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    // "short|long": the tool tip is the part before the bar.
    std::string h = hint;
    h = h.substr(0, h.find('|'));
    b->setToolTip(QString::fromLatin1(h.c_str()));
    return b;
}

} // namespace

// The edit is created inside the group box and handed back through the reference. It is read-only
// because the wizard writes it.
QGroupBox* WizardField(const char* title, QLineEdit*& edit, const char* name, QWidget* parent) {
    auto* g = new QGroupBox(title, parent);
    edit = new QLineEdit(g);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    auto* l = new QVBoxLayout(g);
    l->addWidget(edit);
    return g;
}

// Auto-default is off, so focusing an action button does not make Enter press it.
QPushButton* WizardActionButton(QWidget* parent, QBoxLayout* box, const char* name,
                                const char* caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    box->addWidget(b);
    return b;
}

TWizardSpeedButtons WizardSpeedRow(QWidget* parent, QBoxLayout* top, const char* helpName,
                                   const char* helpHint) {
    // The buttons are laid out left to right as Blank, Refresh, GenPow, Help, and the stretch
    // keeps them at the left edge.
    const TWizardSpeedButtons s{
        SpeedButton(parent, "sbBlank", "Bl", "Clear screen|"),
        SpeedButton(parent, "sbRefresh", "Rd", "Clear screen and redraw trace|"),
        SpeedButton(parent, "sbGenPow", "Pw", "Set generator output power|"),
        SpeedButton(parent, helpName, "?", helpHint)};
    auto* row = new QHBoxLayout;
    for (QToolButton* b : {s.Blank, s.Refresh, s.GenPow, s.Help})
        row->addWidget(b);
    row->addStretch(1);
    top->addLayout(row);
    return s;
}

// True only when generator 0 exists, is present and can change its power.
bool GenPowerSettable() {
    return KufObj && KufObj->Gen[0] && KufObj->Gen[0]->Present &&
           KufObj->Gen[0]->IsPowerAdjustable();
}

// The entered power replaces GenPow[0]. Nothing happens when the power cannot be set.
void WizardGenPower() {
    if (GenPowerSettable())
        GenPow[0] = EnterGenPower(0, GenPow[0]);
}

// Does nothing until a help callback is installed in WizardHooks.
void WizardHelp(const std::string& keyword) {
    if (WizardHooks.Help)
        WizardHooks.Help(keyword);
}

TRclF::TRclF(QWidget* parent) : QDialog(parent) {
    setObjectName("RclF");
    setWindowTitle("Reflectometer Recalibration");
    setModal(true);

    auto* top = new QVBoxLayout(this);
    top->addWidget(WizardField("LOAD", edLoad, "edLoad", this));
    top->addWidget(WizardField("STATUS", edRclStatus, "edRclStatus", this));
    top->addWidget(WizardField("RECOMENDED ACTION", edAction, "edAction", this));

    auto* action = new QGroupBox("ACTION", this);
    auto* al = new QVBoxLayout(action);
    bNxtLoad = WizardActionButton(this, al, "bNxtLoad", "Ne&xt Load");
    bNxtPosit = WizardActionButton(this, al, "bNxtPosit", "Next Sliding Load &Position");
    bRclSwp = WizardActionButton(this, al, "bRclSwp", "&Sweep");
    bFinish = WizardActionButton(this, al, "bFinish", "&Finish");
    bAbort = WizardActionButton(this, al, "bAbort", "&Abort");
    top->addWidget(action);

    const TWizardSpeedButtons speed = WizardSpeedRow(this, top, "sbRclHlp", "Recalibration help|");
    sbBlank = speed.Blank;
    sbRefresh = speed.Refresh;
    sbGenPow = speed.GenPow;
    sbRclHlp = speed.Help;

    connect(bRclSwp, &QPushButton::clicked, this, &TRclF::bRclSwpClick);
    connect(bNxtLoad, &QPushButton::clicked, this, &TRclF::bNxtLoadClick);
    connect(bNxtPosit, &QPushButton::clicked, this, &TRclF::bNxtPositClick);
    connect(bFinish, &QPushButton::clicked, this, &TRclF::bFinishClick);
    connect(bAbort, &QPushButton::clicked, this, &TRclF::bAbortClick);
    connect(sbBlank, &QToolButton::clicked, this, &TRclF::sbBlankClick);
    connect(sbRefresh, &QToolButton::clicked, this, &TRclF::sbRefreshClick);
    connect(sbGenPow, &QToolButton::clicked, this, &TRclF::sbGenPowClick);
    connect(sbRclHlp, &QToolButton::clicked, this, &TRclF::sbRclHlpClick);
}

TRclF::~TRclF() = default;

// The check runs on every exec of a recalibration, so each step re-checks the generator power, and
// only when the hook supplies a power.
void TRclF::showEvent(QShowEvent* e) {
    if (CalTyp == 0) {
        setWindowTitle("Reflectometer Recalibration");
        Extended calPower = 0;
        if (KufObj && KufObj->Refl && ApplyHooks.CalPower && ApplyHooks.CalPower(calPower))
            CheckGenCalPower(KufObj->Refl->Active, calPower);
    }
    QDialog::showEvent(e);
}

// Returns silently without a calibration object. Eta points at the calibration's own recalibration
// kit, so the standards dialog edits that kit in place.
void TRclF::DoRecalib() {
    TRflCal* cal = Cal();
    if (!cal || !KufObj)
        return;
    TKuf& k = *KufObj;
    TRefl& r = *k.Refl;
    CalTyp = 0;
    Eta = &cal->Recal.Et;
    k.MeasCount = 0;
    BlankAndRedraw();

    // When a recalibration is already enabled, the master calibration must be reloaded first.
    // Declining either question, or a load that leaves CalOK false, ends the run.
    if (cal->Recal.Enabled) {
        if (!AskYesNo("Recalibration data are in memory.\r\nTo enable new recalibration, reload "
                      "master calibration file.\r\nLoad now"))
            return;
        LoadRflMasterCal(true);
        if (!r.CalOK)
            return;
        if (!AskYesNo("Master calibration loaded - continue"))
            return;
    }

    {
        // The shared dialog is used when it exists. Otherwise a temporary one, owned by the
        // unique_ptr, lives only for this block.
        std::unique_ptr<TDlgRflEta> own;
        TDlgRflEta* dlg = DlgRflEta;
        if (!dlg) {
            own = std::make_unique<TDlgRflEta>(this);
            dlg = own.get();
        }
        dlg->PriradEtaPtrTyp(Eta, 0);
        dlg->NaplnForm();
        // Any close but Next has already put the kit back inside the dialog, so the run just ends
        // with a timed notice.
        if (dlg->exec() != QDialog::Accepted) {
            ShowTimedMessage(UserBreak, 1000);
            return;
        }
    }
    // A kit without standards would never end the standards loop.
    if (!cal->CheckRecalKit())
        return;
    // A kit with more standards than RecalMaxStd is cut to the first RecalMaxStd, since LoadBuf
    // holds no more.
    LastStd = std::min<int32_t>(Eta->Count, RecalMaxStd);
    if (Eta->Count > RecalMaxStd)
        MessageDlg("The recalibration kit holds " + IntToText(Eta->Count) +
                       " standards besides the load.\r\nOnly the first " + IntToText(RecalMaxStd) +
                       " of them are measured.",
                   TMsgDlgType::Information, mbOK);

    // From here on every way out restores the averaging and frees the
    // measurement buffers.
    const uint16_t oldAvrg = r.Avrg;
    // The plane extension is saved here, but only the abort and failure paths give it back, and
    // only when it was non-zero.
    const Extended oldPlaneExt = r.GetPlaneExt();
    // The destructor runs on every return below, success included: it restores the averaging and
    // frees every measurement buffer.
    struct Restore {
        TRefl& r;
        TRflCal& cal;
        uint16_t avrg;
        ~Restore() {
            r.Avrg = avrg;
            for (auto& b : cal.LoadBuf)
                b.reset();
            for (auto& b : cal.SlideBuf)
                b.reset();
        }
    } restore{r, *cal, oldAvrg};
    // The default offered is the current averaging clamped to 1..1024, so an out-of-range stored
    // value still gives a valid start.
    r.Avrg = static_cast<uint16_t>(InputIntegerRange(
        "Averaging for recalibration", std::clamp<int32_t>(r.Avrg, 1, 1024), 1, 1024));
    // Buffers are indexed from 1, matching jload for the standards and jpos for the slide
    // positions; slot 0 is left empty.
    for (int32_t i = 1; i <= RecalMaxStd; ++i)
        cal->LoadBuf[static_cast<std::size_t>(i)] = std::make_unique<VectMaxC>();
    for (int32_t i = 1; i <= RecalMaxSlidePos; ++i)
        cal->SlideBuf[static_cast<std::size_t>(i)] = std::make_unique<VectMaxC>();

    StandardsLoop();

    auto giveBackPlaneExt = [&] {
        if (oldPlaneExt != 0) {
            r.SetPlaneExt(oldPlaneExt);
            StatusRow(3);
        }
    };
    // On abort, the recalibration is switched off and disabled before the plane extension is
    // restored.
    if (QuitCal) {
        cal->Recal.Enabled = false;
        cal->Recal.IsOn = false;
        giveBackPlaneExt();
        ShowTimedMessage(UserBreak, 1000);
        return;
    }
    // A refused computation leaves RecalRefusal as the reason shown under the abort line.
    if (!cal->ComputeRecal(k.Fr.data(), k.N, Npos)) {
        giveBackPlaneExt();
        MessageDlg(RecalAbortedText(cal->RecalRefusal), TMsgDlgType::Error, mbOK);
        return;
    }
    cal->Cutoff[1] = Eta->Cutoff;
    cal->SaveLoadRecal(0, false);
    cal->Recal.Enabled = true;
    cal->Recal.IsOn = true;
    // Sweep limits follow the first and last calibration frequencies only when there is at least
    // one.
    if (cal->NCal > 0)
        r.SetLimits(cal->CalFreq[0], cal->CalFreq[static_cast<std::size_t>(cal->NCal - 1)],
                    k.MaxPts);
    cal->SetZref(1);
    k.SetFrequencies(false);
    StatusRow(5);
    if (AskYesNo("Recalibration complete - export data as text file"))
        cal->ExportRecalText();
}

// Measurements are taken raw: no plane extension, recalibration off, reference impedance mode 0.
// With a load, jload starts at −1, so the first increment lands on standard 0; without one it
// lands on standard 1. A load whose type starts with 'S' is a sliding load, measured at successive
// positions.
void TRclF::StandardsLoop() {
    TKuf& k = *KufObj;
    TRflCal& cal = *Cal();
    QuitCal = false;
    k.Refl->SetPlaneExt(0);
    StatusRow(3);
    cal.Recal.IsOn = false;
    cal.SetZref(0);

    jload = Eta->HasLoad ? -1 : 0;
    jpos = 0;
    Npos = 0;
    QuitSlid = false;
    do {
        BlankAndRedraw();
        ++jload;
        Bslid = jload == 0 && !Eta->Std[0].Typ.empty() && Eta->Std[0].Typ.str()[0] == 'S';
        bool lastPos = false;
        do {
            ++jpos;
            Eta->AskConnect(jload, jpos, Bslid);
            DataOK = false;
            Skonci1 = false;
            // The dialog is executed again until a button sets Skonci1, so a close that leaves it
            // unset reopens the same step.
            while (!Skonci1) {
                UpdateStatus();
                exec();
            }
            // The position loop ends for any fixed standard, when the user ends sliding, past the
            // fourth position, or on abort.
            lastPos = jload > 0 || !Bslid || QuitSlid || jpos > 4 || QuitCal;
        } while (!lastPos);
        if (Bslid && !QuitCal)
            ShowMessage(IntToText(Npos) + " valid sliding load position(s)");
    } while (jload < LastStd && !QuitCal);
}

// The flags decide the buttons. Example: a sliding load with DataOK and Npos 2 can end sliding, so
// Next Load is on unless the run is complete. Next Position is also on while Npos is below
// RecalMaxSlidePos. Later checks overwrite the action text, so Next Sliding Load Position outranks
// Next Load, which outranks Finish.
void TRclF::UpdateStatus() {
    edRclStatus->setText(DataOK ? "Data complete" : "No data yet");
    edAction->clear();
    MoznoSkoncitSlid = Bslid && Npos > 0;
    CalComplete = DataOK && jload == LastStd;
    BnextLoad = !CalComplete && ((DataOK && !Bslid) || MoznoSkoncitSlid);
    BnextPosi = DataOK && Bslid && Npos < RecalMaxSlidePos;
    std::string caption;
    if (Eta) {
        Eta->StandardCaption(jload, jpos, caption, Bslid);
        FitEditTo(edLoad, KitCaptions(*Eta, LastStd));
    }
    edLoad->setText(QString::fromLatin1(caption.c_str()));
    // A caption wider than the box still shows its beginning, the type.
    edLoad->setCursorPosition(0);
    if (!DataOK)
        edAction->setText("Sweep");
    else {
        if (CalComplete)
            edAction->setText("Finish");
        if (BnextLoad)
            edAction->setText("Next Load");
        if (BnextPosi)
            edAction->setText("Next Sliding Load Position");
    }
    // Data that meets none of the three cases falls back to "Sweep".
    if (edAction->text().isEmpty())
        edAction->setText("Sweep");
    // These buttons are turned back on after EnableStepButtons switched them off for the sweep.
    for (QWidget* w :
         std::initializer_list<QWidget*>{sbBlank, sbRefresh, sbRclHlp, bAbort, bRclSwp})
        w->setEnabled(true);
    sbGenPow->setEnabled(GenPowerSettable());
    bFinish->setEnabled(CalComplete);
    bNxtLoad->setEnabled(BnextLoad);
    bNxtPosit->setEnabled(BnextPosi);
}

void TRclF::EnableStepButtons(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{bNxtLoad, bNxtPosit, bAbort, sbBlank,
                                                      sbRefresh, sbGenPow, sbRclHlp})
        w->setEnabled(on);
    bFinish->setEnabled(on && CalComplete);
}

// A click during a sweep only stops it. DataOK is judged once RunStop returns: the sweep counts
// only when all N points were measured, so a stopped sweep leaves it false.
void TRclF::bRclSwpClick() {
    TKuf& k = *KufObj;
    if (k.Running) {
        RunStop();
        return;
    }
    k.MeasCount = 0;
    bRclSwp->setText("&Stop");
    EnableStepButtons(false);
    // Finish stays usable during the sweep once the run is complete.
    bFinish->setEnabled(CalComplete);
    RunStop();
    bRclSwp->setText("&Sweep");
    DataOK = k.N > 0 && k.MeasCount == k.N;
    if (DataOK && CalTyp == 0) {
        TRflCal& cal = *Cal();
        // A fixed standard fills LoadBuf[jload]. The sliding load fills SlideBuf[jpos], and Npos
        // then follows the last position swept. Indices outside the buffers store nothing.
        VectMaxC* dst = nullptr;
        if (jload >= 1 && jload <= RecalMaxStd)
            dst = cal.LoadBuf[static_cast<std::size_t>(jload)].get();
        else if (jload == 0 && jpos >= 1 && jpos <= RecalMaxSlidePos) {
            Npos = jpos;
            dst = cal.SlideBuf[static_cast<std::size_t>(jpos)].get();
        }
        if (dst)
            std::copy(MeasRfl, MeasRfl + KufMaxPts, dst->begin());
    }
    UpdateStatus();
}

// When sliding may end, QuitSlid closes the position loop as well. Skonci1 plus done(mrOk) returns
// from exec so StandardsLoop moves on.
void TRclF::bNxtLoadClick() {
    KufObj->MeasCount = 0;
    if (MoznoSkoncitSlid)
        QuitSlid = true;
    QuitCal = false;
    Skonci1 = true;
    done(mrOk);
}

// At the last standard, Next Load already ends the outer loop, since jload equals LastStd.
void TRclF::bFinishClick() {
    bNxtLoadClick();
    FinisKlik = true;
}

// QuitSlid is left alone, so the position loop goes on to the next position.
void TRclF::bNxtPositClick() {
    KufObj->MeasCount = 0;
    BlankAndRedraw();
    QuitCal = false;
    Skonci1 = true;
    done(mrOk);
}

// Declining keeps the wizard open. Confirming sets all three flags, which end both loops and make
// DoRecalib take the abort path.
void TRclF::bAbortClick() {
    if (!AskYesNo("Abort recalibration"))
        return;
    QuitCal = true;
    Skonci1 = true;
    QuitSlid = true;
    done(mrAbort);
}

// Outside a sweep, Esc and the title bar go through the abort question, and declining it keeps the
// dialog open.
void TRclF::reject() {
    // Esc during a sweep stops the sweep, as it does in the main window.
    if (KufObj && KufObj->Running) {
        RunStop();
        return;
    }
    bAbortClick();
}

void TRclF::sbBlankClick() {
    BlankAndRedraw();
}

void TRclF::sbRefreshClick() {
    BlankAndRedraw();
    RedrawMeasured(true);
}

void TRclF::sbGenPowClick() {
    WizardGenPower();
}

void TRclF::sbRclHlpClick() {
    WizardHelp("Reflectometer Recalibration");
}
