/*
 * Builds and drives the non-modal tracking window over the mode, analyzer and generators handed in
 * through TTrkFrmLinks. Choosing a radio item puts that type into force on the mode at once. The
 * shift, multiplier and divider edits collect only in Par and reach the mode on Use, which also
 * recomputes the range, reports its error, and retunes when the mode differs from OldTrkTyp and
 * OldTrkPar. FormShow, run at construction and on each show, takes the mode in force as that
 * baseline, and Close restores it when it was not confirmed. The frequency and power boxes are
 * read-only and act on a click caught by the event filter.
 */
#include "core/TrkFrm.h"

#include "core/ErrList.h"
#include "core/FreLong.h"
#include "core/NewRut.h"
#include "core/Spe_m.h"
#include "core/gen_m.h"
#include "ui/FitText.h"
#include "ui/InpD.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

TTrackFrm* TrackFrm = nullptr;

namespace {
const char* const HelpKeyword = "Spectrum Analyzer Tracking Measurement";

// The bytes are passed as Latin-1 with their explicit length.
QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// Powers count as equal when their quotients by GenPowerStep give the same RoundClamp result; the
// IM3 check relies on this comparison.
bool SamePower(Extended a, Extended b) {
    return RoundClamp(a / GenPowerStep, 2147483647) == RoundClamp(b / GenPowerStep, 2147483647);
}
} // namespace

TTrackFrm::TTrackFrm(const TTrkFrmLinks& links, QWidget* parent) : QDialog(parent), links_(links) {
    setWindowTitle("Tracking Setup");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setModal(false);
    resize(365, 201);

    const bool haveAux = links_.Gen[1] && links_.Gen[1]->Present;
    rgTyp = new QGroupBox("&Tracking Type", this);
    auto* typGrid = new QGridLayout(rgTyp);
    // Without the auxiliary generator only items 0..5 exist, which are the types that need no
    // second generator. rows is 6 in both cases, so twelve items fill two columns of six and six
    // items fill one column.
    itemCount_ = haveAux ? 12 : 6;
    const int rows = haveAux ? 6 : itemCount_;
    for (int i = 0; i < itemCount_; ++i) {
        // Without the auxiliary generator the item reads "Combi".
        const std::string text = (!haveAux && i == 5) ? "Combi" : TrkItemText(i);
        auto* rb = new QRadioButton(Latin1(text), rgTyp);
        typGrid->addWidget(rb, i % rows, i / rows);
        rgItems.append(rb);
        // The index is captured by value, so each button reports its own item.
        connect(rb, &QRadioButton::clicked, this, [this, i] { rgTypClick(i); });
    }
    // Items and types map one to one, so both tables are identities; the rest of the window still
    // goes through them.
    for (int i = 0; i < TrkTypeCount; ++i) {
        IndexToTrkTyp[i] = i;
        TrkTypToIndex[i] = i;
    }

    gbParams = new QGroupBox("Parameters", this);
    auto* pg = new QGridLayout(gbParams);
    lbMult = new QLabel("Multiplier (M)", gbParams);
    udMult = new QSpinBox(gbParams);
    lbDivi = new QLabel("Divider (D)", gbParams);
    udDivi = new QSpinBox(gbParams);
    for (QSpinBox* ud : {udMult, udDivi}) {
        // With a minimum of 1, a multiplier or divider of 0 cannot be entered; wrapping takes 10
        // on to 1.
        ud->setRange(1, 10);
        ud->setWrapping(true);
    }
    lbFshift = new QLabel("F-shift (Fo)", gbParams);
    edFshift = new QLineEdit(gbParams);
    lbPow0 = new QLabel("GEN power", gbParams);
    edPow0 = new QLineEdit(gbParams);
    lbPow1 = new QLabel("&Aux GEN power", gbParams);
    edPow1 = new QLineEdit(gbParams);
    lbPow1->setBuddy(edPow1);
    edFshift->setToolTip("Click to set");
    edPow0->setToolTip("Click to set generator power");
    edPow1->setToolTip("Click to set generator power");
    // Each box as wide as the widest text it shows.
    std::vector<std::string> fres = FreTextExtremes(true);
    fres.push_back(FreToText(-2147483647, true));
    FitEditTo(edFshift, fres);
    for (QLineEdit* ed : {edPow0, edPow1})
        FitEditTo(ed, {"GEN disabled", "GEN suspended", "Power OFF", TGen::PowerToText(-88.88L)});
    for (QLineEdit* ed : {edFshift, edPow0, edPow1}) {
        // Read-only so the text changes only through the click handlers; the event filter turns a
        // mouse release into that click.
        ed->setReadOnly(true);
        ed->installEventFilter(this);
    }
    pg->addWidget(lbMult, 0, 0);
    pg->addWidget(udMult, 0, 1);
    pg->addWidget(lbDivi, 1, 0);
    pg->addWidget(udDivi, 1, 1);
    pg->addWidget(lbFshift, 2, 0);
    pg->addWidget(edFshift, 2, 1);
    pg->addWidget(lbPow0, 3, 0);
    pg->addWidget(edPow0, 3, 1);
    pg->addWidget(lbPow1, 4, 0);
    pg->addWidget(edPow1, 4, 1);

    bUse = new QPushButton("&Use", this);
    bClose = new QPushButton("&Close", this);
    bHelp = new QPushButton("&Help", this);
    bUse->setAutoDefault(false);
    bClose->setAutoDefault(false);
    bHelp->setAutoDefault(false);
    connect(bUse, &QPushButton::clicked, this, &TTrackFrm::bUseClick);
    connect(bClose, &QPushButton::clicked, this, &TTrackFrm::bCloseClick);
    connect(bHelp, &QPushButton::clicked, this, &TTrackFrm::bHelpClick);

    sBar1 = new QStatusBar(this);
    sBar1->setSizeGripEnabled(false);

    auto* top = new QHBoxLayout;
    top->addWidget(rgTyp);
    top->addWidget(gbParams);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bUse);
    buttons->addWidget(bClose);
    buttons->addWidget(bHelp);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);
    all->addWidget(sBar1);

    if (links_.Trk)
        links_.Trk->SetType(std::clamp<int>(links_.Trk->GetType(), 0, TrkTypeMaxSelectable));
    FormShow();
}

void TTrackFrm::ApplyLayout(bool visible, int top, int left) {
    // 1024 x 768 is used when the window has no screen yet. The clamp keeps the corner inside the
    // screen, so left 2000 on a 1920-wide screen becomes 1870.
    QSize screen(1024, 768);
    if (const QScreen* s = this->screen())
        screen = s->size();
    move(std::clamp(left, 0, std::max(0, screen.width() - 50)),
         std::clamp(top, 0, std::max(0, screen.height() - 50)));
    setVisible(visible);
}

void TTrackFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each show reloads from the mode, so changes made elsewhere while hidden appear and become
    // the new baseline.
    FormShow();
}

void TTrackFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        bHelpClick();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TTrackFrm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* ed = qobject_cast<QLineEdit*>(watched);
        // Releases on disabled boxes fall through to the dialog; a handled release returns true so
        // the edit does not process it further.
        if (ed && ed->isEnabled()) {
            if (ed == edFshift)
                edFshiftClick();
            else if (ed == edPow0)
                edPow0Click();
            else if (ed == edPow1)
                edPow1Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TTrackFrm::FormShow() {
    if (!links_.Trk)
        return;
    Typ = links_.Trk->GetTypeParams(Par);
    OldTrkTyp = Typ;
    OldTrkPar = Par;
    NaplnForm(Typ, Par);
}

void TTrackFrm::SetFreControls(bool on) {
    lbFshift->setEnabled(on);
    edFshift->setEnabled(on);
}

void TTrackFrm::NaplnForm(int type, const TTrkParams& params) {
    NaplnPowerEdits();
    // A type with no item (12, or 6..11 when only six items exist) selects item 0.
    int index = (type >= 0 && type < TrkTypeCount) ? TrkTypToIndex[type] : 0;
    if (index < 0 || index >= itemCount_)
        index = 0;
    rgItems[index]->setChecked(true);

    // Everything is first disabled and reset, so only the controls the switch below enables carry
    // values of the shown type.
    lbMult->setEnabled(false);
    udMult->setEnabled(false);
    lbDivi->setEnabled(false);
    udDivi->setEnabled(false);
    SetFreControls(false);
    udMult->setValue(udMult->minimum());
    udDivi->setValue(udDivi->minimum());
    edFshift->setText("0");
    lbFshift->setText("F-shift (Fo)");
    sBar1->showMessage(Latin1(TrkStatusText(type)));

    auto fre = [](int32_t f) { return Latin1(FreToText(f, true)); };
    switch (type) {
    case 2:
    case 12:
        lbMult->setEnabled(true);
        udMult->setEnabled(true);
        udMult->setValue(params.m);
        break;
    case 3:
        lbDivi->setEnabled(true);
        udDivi->setEnabled(true);
        udDivi->setValue(params.s);
        break;
    case 4:
        SetFreControls(true);
        edFshift->setText(fre(params.f0));
        break;
    case 5:
        lbMult->setEnabled(true);
        udMult->setEnabled(true);
        lbDivi->setEnabled(true);
        udDivi->setEnabled(true);
        SetFreControls(true);
        udMult->setValue(params.m);
        udDivi->setValue(params.s);
        edFshift->setText(fre(params.f0));
        break;
    case 6:
    case 7:
        SetFreControls(true);
        lbFshift->setText("F-difference (FD)");
        edFshift->setText(fre(params.f0a));
        break;
    case 8:
        SetFreControls(true);
        lbFshift->setText("IF frequency");
        edFshift->setText(fre(params.f0a));
        break;
    case 9:
        SetFreControls(true);
        lbFshift->setText("IF frequency");
        // Type 9 holds its IF negated, so the stored value is negated back to show a positive IF.
        edFshift->setText(fre(-params.f0a));
        break;
    case 10:
    case 11:
        SetFreControls(true);
        lbFshift->setText("LO frequency");
        edFshift->setText(fre(params.f0a));
        break;
    default:
        break;
    }
}

void TTrackFrm::PowerEdit(QLabel* label, QLineEdit* edit, const TGen* gen, bool usable) {
    bool enabled = false;
    std::string text;
    // The checks run in order: absent, suspended, power off. Only a present, running generator
    // with power on can be edited, and only when usable is set.
    if (!gen || !gen->Present) {
        text = "GEN disabled";
    } else if (gen->IsSuspended()) {
        text = "GEN suspended";
    } else if (gen->GetPowerOn()) {
        enabled = usable;
        text = TGen::PowerToText(gen->GetPower());
    } else {
        text = "Power OFF";
    }
    label->setEnabled(enabled);
    edit->setEnabled(enabled);
    edit->setText(Latin1(text));
}

void TTrackFrm::NaplnPowerEdits() {
    PowerEdit(lbPow0, edPow0, links_.Gen[0], true);
    // Uses the member Typ, not NaplnForm's argument, so Typ must already be the shown type; the
    // auxiliary power is editable only for types 6..11.
    PowerEdit(lbPow1, edPow1, links_.Gen[1], TrkUsesAux(Typ));
}

void TTrackFrm::rgTypClick(int index) {
    if (!links_.Trk || index < 0 || index >= itemCount_)
        return;
    // The type takes effect on the mode immediately, and Par becomes the parameters that type last
    // had, so unapplied edits of the previous type are dropped.
    Typ = IndexToTrkTyp[index];
    links_.Trk->SetType(Typ);
    Par = links_.Trk->GetParams();
    NaplnForm(Typ, Par);
}

void TTrackFrm::edFshiftClick() {
    // Without a WorkingFreMax link the top is 0, which leaves most types only a zero range.
    const int32_t top = links_.WorkingFreMax ? links_.WorkingFreMax() : 0;
    int32_t value = 0, lo = 0, hi = top;
    // Limits per type: shifts 4 and 5 run from -top to top, and types 6..9 from 0 to top. LO types
    // 10 and 11 use the auxiliary generator's FreMin..FreMax when it exists. Other types have no
    // frequency parameter and return at once.
    switch (Typ) {
    case 4:
    case 5:
        value = Par.f0;
        lo = -top;
        break;
    case 6:
    case 7:
    case 8:
        value = Par.f0a;
        break;
    case 9:
        value = -Par.f0a;
        break;
    case 10:
    case 11:
        value = Par.f0a;
        if (links_.Gen[1]) {
            lo = links_.Gen[1]->FreMin;
            hi = links_.Gen[1]->FreMax;
        }
        break;
    default:
        return;
    }
    bool outOfRange = false;
    const int32_t f = InputFrequency(TrkPrompt(Typ), value, lo, outOfRange, 1, hi);
    edFshift->setText(Latin1(FreToText(f, true)));
    // Only Par changes here; the mode receives it on Use. Type 9 stores the entered IF negated, so
    // 1000 becomes f0a -1000, matching the range the setup reader accepts for it.
    if (Typ == 4 || Typ == 5)
        Par.f0 = f;
    else if (Typ == 9)
        Par.f0a = -f;
    else
        Par.f0a = f;
}

void TTrackFrm::edPow0Click() {
    if (!links_.Gen[0])
        return;
    GenPow[0] = EnterGenPower(0, GenPow[0]);
    // IM3 needs both generators at the same power, so the auxiliary power follows the main one.
    if ((Typ == 6 || Typ == 7) && links_.Gen[1])
        GenPow[1] = SetGenPowerRetry(1, GenPow[0]);
    NaplnPowerEdits();
}

void TTrackFrm::edPow1Click() {
    if (!links_.Gen[1])
        return;
    GenPow[1] = EnterGenPower(1, GenPow[1]);
    NaplnPowerEdits();
}

void TTrackFrm::ReadUpDowns() {
    // The up-downs never go below 1, so no multiplier or divider of 0 arrives.
    auto read = [](QSpinBox* ud) {
        const int v = std::clamp(ud->value(), -255, 255);
        ud->setValue(v);
        return static_cast<int16_t>(v);
    };
    // Only the spin boxes NaplnForm enables for the type are read, so other types keep their
    // stored m and s.
    if (Typ == 2 || Typ == 12 || Typ == 5)
        Par.m = read(udMult);
    if (Typ == 3 || Typ == 5)
        Par.s = read(udDivi);
}

void TTrackFrm::bUseClick() {
    TTrkMode* trk = links_.Trk;
    if (!trk)
        return;
    // SetType loads the type's remembered parameters. ReadUpDowns must run before SetParams so the
    // spin values are part of what is stored.
    trk->SetType(Typ);
    ReadUpDowns();
    trk->SetParams(Par);
    // Any type other than basic or image tracking clears the analyzer's calibration flag.
    if (Typ != 1 && Typ != 12 && links_.Spe)
        links_.Spe->Cal.CalIsOn = false;
    // A range error is reported, but the rest of Use still runs.
    const int32_t e = links_.CommonRange ? links_.CommonRange() : 0;
    if (e != 0)
        MessageDlg(ErrorText(e), TMsgDlgType::Error, mbOK);
    if (links_.TrackingChanged)
        links_.TrackingChanged();
    // Retuning happens only on a real change. The baseline moves to the applied mode, so Close no
    // longer undoes it.
    if (trk->Differs(OldTrkTyp, OldTrkPar)) {
        OldTrkTyp = trk->GetTypeParams(OldTrkPar);
        if (links_.RetuneFrequencies)
            links_.RetuneFrequencies();
    }
    CheckIm3Power();
}

void TTrackFrm::CheckIm3Power() {
    if (Typ != 6 && Typ != 7)
        return;
    TGen* main = links_.Gen[0];
    TGen* aux = links_.Gen[1];
    // Returns without asking when either generator is missing or the powers already match.
    if (!main || !aux || SamePower(aux->GetPower(), main->GetPower()))
        return;
    if (AskYesNo("Tracking for IM3:\r\nAux GEN power (" + TGen::PowerToText(aux->GetPower()) +
                 ") differs from\r\nGEN power (" + TGen::PowerToText(main->GetPower()) +
                 ") - set it equal")) {
        GenPow[1] = SetGenPowerRetry(1, GenPow[0]);
        NaplnPowerEdits();
    }
}

void TTrackFrm::bCloseClick() {
    TTrkMode* trk = links_.Trk;
    // Restoring through SetType and then SetParams also puts the baseline parameters back into
    // that type's remembered entry.
    if (trk && trk->Differs(OldTrkTyp, OldTrkPar)) {
        trk->SetType(OldTrkTyp);
        trk->SetParams(OldTrkPar);
    }
    close();
}

void TTrackFrm::bHelpClick() {
    if (links_.Help)
        links_.Help(HelpKeyword);
}
