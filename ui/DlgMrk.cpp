/*
 * The markers manager dialog gives each marker from 1 to TypMrkMax a panel with trace radio
 * buttons (Refl, Sca, Spe) and ON and Line boxes; below these come the active-marker group, the
 * delta, dashed and info options, and the buttons. It edits the global MrkSet in place. MrkBuf is
 * copied at construction, and reject restores it, so Cancel undoes every change. LoadControls
 * writes MrkSet to the controls while NoAction is set, so the handlers ignore those changes;
 * LiveUpdate reads the controls back and applies them while the dialog is open. OK reads the
 * controls once more, derives each marker's device and applies the result.
 */
#include "ui/DlgMrk.h"

#include "ui/DispCmds.h"
#include "ui/Displ.h"
#include "ui/Main.h"
#include "ui/MrkFrm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <vector>

namespace {

// Only slots 1 to TypMrkMax count, and Some is true as soon as any marker is on.
void RecountSome(TypMrk& s) {
    s.Mset = 0;
    for (int n = 1; n <= TypMrkMax; ++n)
        if (s.IsOn[n])
            s.Mset |= MrkBit(n);
    s.Some = s.Mset != 0;
}

// With autoDefault off, Enter never clicks the button that has the focus; only BOk, made default,
// answers Enter.
QPushButton* Button(QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

// A panel's caption "M&n": its access key takes the focus to the panel's
// first control that can have it, without clicking it as a label's buddy
// button would be (a radio button clicked would move the marker to another
// device).
class TPanelLabel : public QLabel {
  public:
    // controls must not be empty, since the first one becomes the buddy.
    TPanelLabel(const QString& text, QWidget* parent, std::vector<QWidget*> controls)
        : QLabel(text, parent), controls_(std::move(controls)) {
        // With a buddy the '&' marks the access key and is not drawn.
        setBuddy(controls_.front());
    }

  protected:
    // The event is consumed even when no control can take the focus.
    bool event(QEvent* e) override {
        if (e->type() != QEvent::Shortcut)
            return QLabel::event(e);
        for (QWidget* w : controls_)
            if (w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus) {
                w->setFocus(Qt::ShortcutFocusReason);
                break;
            }
        return true;
    }

  private:
    std::vector<QWidget*> controls_;
};

} // namespace

// Panels are indexed from 1, matching marker numbers.
TDlgMark::TDlgMark(QWidget* parent) : QDialog(parent) {
    setObjectName("DlgMark");
    setWindowTitle("Markers Manager");
    auto* top = new QVBoxLayout(this);
    auto* grid = new QHBoxLayout;
    for (int n = 1; n <= TypMrkMax; ++n) {
        TPanel& p = Panels[static_cast<std::size_t>(n)];
        p.Panel = new QWidget(this);
        p.Panel->setObjectName(QString("Panel%1").arg(n));
        p.Panel->setProperty("Tag", n);
        auto* l = new QVBoxLayout(p.Panel);
        p.Refl = new QRadioButton("Refl", p.Panel);
        p.Sca = new QRadioButton("Sca", p.Panel);
        p.Spe = new QRadioButton("Spe", p.Panel);
        p.On = new QCheckBox("ON", p.Panel);
        p.Line = new QCheckBox("Line", p.Panel);
        p.Label =
            new TPanelLabel(QString("M&%1").arg(n), p.Panel, {p.Refl, p.Sca, p.Spe, p.On, p.Line});
        QFont bold = p.Label->font();
        bold.setBold(true);
        p.Label->setFont(bold);
        p.Label->setStyleSheet("color: navy");
        int tag = 1;
        for (QWidget* w : std::initializer_list<QWidget*>{p.Refl, p.Sca, p.Spe, p.On, p.Line}) {
            // Tags run from 1 to 5 in this order.
            w->setProperty("Tag", tag++);
            l->addWidget(w);
        }
        l->insertWidget(0, p.Label);
        for (QRadioButton* r : {p.Refl, p.Sca, p.Spe})
            connect(r, &QRadioButton::clicked, this, [this, n] { OnClicked(n); });
        // Checking marker n turns on markers 1 to n, and unchecking it turns off markers n to
        // TypMrkMax. With four markers, checking M3 turns on 1, 2 and 3, and unchecking M2 turns
        // off 2, 3 and 4. LoadControls shows this first, so that ReadOnFlags in LiveUpdate reads
        // back the widened change.
        connect(p.On, &QCheckBox::clicked, this, [this, n](bool on) {
            if (NoAction)
                return;
            if (on)
                for (int i = 1; i <= n; ++i)
                    MrkSet.IsOn[i] = true;
            else
                for (int i = n; i <= TypMrkMax; ++i)
                    MrkSet.IsOn[i] = false;
            LoadControls();
            LiveUpdate();
            RecountSome(MrkSet);
            rgActive->setEnabled(MrkSet.Some);
        });
        // The line flag is stored without a live update.
        connect(p.Line, &QCheckBox::clicked, this, [this, n](bool on) {
            if (!NoAction)
                MrkSet.BLine[n] = on;
        });
        grid->addWidget(p.Panel);
    }
    top->addLayout(grid);

    rgActive = new QGroupBox("&Active Marker", this);
    rgActive->setObjectName("rgActive");
    auto* al = new QHBoxLayout(rgActive);
    bgActive = new QButtonGroup(rgActive);
    for (int n = 1; n <= TypMrkMax; ++n) {
        auto* r = new QRadioButton(QString("M%1").arg(n), rgActive);
        bgActive->addButton(r, n);
        al->addWidget(r);
    }
    // After LiveUpdate the group shows MrkSet.Act again, since the update may leave it different
    // from the clicked id.
    connect(bgActive, &QButtonGroup::idClicked, this, [this](int n) {
        if (NoAction)
            return;
        MrkSet.Act = static_cast<uint8_t>(n);
        LiveUpdate();
    });
    top->addWidget(rgActive);

    auto* opts = new QHBoxLayout;
    cbDeltaOn = new QCheckBox("Delta ON", this);
    cbDeltaOn->setObjectName("cbDeltaOn");
    cbDashed = new QCheckBox("Line Dashed", this);
    cbDashed->setObjectName("cbDashed");
    cbShowInfo = new QCheckBox("Show Info", this);
    cbShowInfo->setObjectName("cbShowInfo");
    for (QWidget* w : std::initializer_list<QWidget*>{cbDeltaOn, cbDashed, cbShowInfo})
        opts->addWidget(w);
    top->addLayout(opts);
    // ReadDelta keeps the check only while markers 1 and 2 are both on.
    connect(cbDeltaOn, &QCheckBox::clicked, this, [this] {
        if (!NoAction)
            ReadDelta();
    });
    connect(cbDashed, &QCheckBox::clicked, this, [this](bool on) {
        if (!NoAction)
            MrkSet.Dashed = on;
    });

    bAllOn = Button(this, "bAllOn", "All &ON", "Switch ON all markers, incl. Delta 2-1 marker");
    bAllOff = Button(this, "bAllOff", "All O&FF", "Switch OFF all markers");
    BOk = Button(this, "BOk", "OK", "");
    BOk->setDefault(true);
    bCancel = Button(this, "bCancel", "Cancel", "");
    bHelp = Button(this, "bHelp", "&Help", "");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {bAllOn, bAllOff, BOk, bCancel, bHelp})
        buttons->addWidget(b);
    top->addLayout(buttons);
    connect(bAllOn, &QPushButton::clicked, this, [this] { AllOn(); });
    connect(bAllOff, &QPushButton::clicked, this, [this] { AllOff(); });
    connect(BOk, &QPushButton::clicked, this, [this] {
        OkClick();
        accept();
    });
    // reject restores the copy; Escape and the title-bar close also go through it.
    connect(bCancel, &QPushButton::clicked, this, &TDlgMark::reject);
    connect(bHelp, &QPushButton::clicked, this, [] {
        if (DispCmdHooks.ShowHelp)
            DispCmdHooks.ShowHelp("Markers");
    });

    // The copy taken before the controls are filled is the state that Cancel returns to.
    MrkBuf = MrkSet;
    LoadControls();
}

void TDlgMark::LoadControls() {
    NoAction = true;
    // Under a TDR display the trace buttons are disabled.
    const bool tdr = DisplObj && DisplObj->IsTdrDisplay();
    for (int n = 1; n <= TypMrkMax; ++n) {
        TPanel& p = Panels[static_cast<std::size_t>(n)];
        const int32_t ch = MrkSet.MrkChnl[n];
        for (QRadioButton* r : {p.Refl, p.Sca, p.Spe})
            r->setEnabled(!tdr);
        // Channels 1 to 4 show as Refl, 5 as Sca and 6 as Spe.
        p.Refl->setChecked(ch >= 1 && ch <= 4);
        p.Sca->setChecked(ch == 5);
        p.Spe->setChecked(ch == 6);
        p.On->setChecked(MrkSet.IsOn[n]);
        p.Line->setChecked(MrkSet.BLine[n]);
    }
    bool any = false;
    for (int n = 1; n <= TypMrkMax; ++n)
        any = any || MrkSet.IsOn[n];
    rgActive->setEnabled(any);
    // No button exists for an Act outside 1 to TypMrkMax, and then the checked button is left as
    // it is.
    if (QAbstractButton* b = bgActive->button(MrkSet.Act))
        b->setChecked(true);
    cbDeltaOn->setChecked(MrkSet.Bdelta);
    cbDeltaOn->setEnabled(MrkSet.IsOn[1] && MrkSet.IsOn[2]);
    cbDashed->setChecked(MrkSet.Dashed);
    cbShowInfo->setChecked(MrkForm && MrkForm->InfoVisible());
    NoAction = false;
}

void TDlgMark::ReadOnFlags() {
    for (int n = 1; n <= TypMrkMax; ++n)
        MrkSet.IsOn[n] = Panels[static_cast<std::size_t>(n)].On->isChecked();
    RecountSome(MrkSet);
}

// Refl writes 1, so a channel from 2 to 4 becomes 1 once read back; with no button checked the
// channel is left unchanged.
void TDlgMark::ReadTraces() {
    for (int n = 1; n <= TypMrkMax; ++n) {
        const TPanel& p = Panels[static_cast<std::size_t>(n)];
        if (p.Refl->isChecked())
            MrkSet.MrkChnl[n] = 1;
        else if (p.Sca->isChecked())
            MrkSet.MrkChnl[n] = 5;
        else if (p.Spe->isChecked())
            MrkSet.MrkChnl[n] = 6;
    }
}

// If marker 2 is off, Bdelta becomes false and the box is unchecked and disabled, even when the
// user checked it.
void TDlgMark::ReadDelta() {
    const bool pair = MrkSet.IsOn[1] && MrkSet.IsOn[2];
    MrkSet.Bdelta = pair && cbDeltaOn->isChecked();
    NoAction = true;
    cbDeltaOn->setChecked(MrkSet.Bdelta);
    cbDeltaOn->setEnabled(pair);
    NoAction = false;
}

// The on flags and traces are read first because the delta and the active marker depend on which
// markers are on.
void TDlgMark::LiveUpdate() {
    ReadOnFlags();
    ReadTraces();
    ReadDelta();
    UpdateMarkerTraces();
    EnsureActiveMarker();
    NoAction = true;
    if (QAbstractButton* b = bgActive->button(MrkSet.Act))
        b->setChecked(true);
    NoAction = false;
}

void TDlgMark::OnClicked(int) {
    if (!NoAction)
        LiveUpdate();
}

// Turns delta on as well; nothing is applied to the traces until a later click or OK.
void TDlgMark::AllOn() {
    for (int n = 1; n <= TypMrkMax; ++n)
        MrkSet.IsOn[n] = true;
    MrkSet.Bdelta = true;
    RecountSome(MrkSet);
    LoadControls();
}

void TDlgMark::AllOff() {
    for (int n = 1; n <= TypMrkMax; ++n)
        MrkSet.IsOn[n] = false;
    MrkSet.Bdelta = false;
    RecountSome(MrkSet);
    LoadControls();
}

void TDlgMark::OkClick() {
    if (MrkForm)
        MrkForm->SetInfoVisible(cbShowInfo->isChecked());
    ReadOnFlags();
    ReadTraces();
    ReadDelta();
    // checkedId is -1 when no button is checked, and Act then keeps its value.
    const int act = bgActive->checkedId();
    if (act >= 1 && act <= TypMrkMax)
        MrkSet.Act = static_cast<uint8_t>(act);
    RecountSome(MrkSet);
    for (int n = 1; n <= TypMrkMax; ++n) {
        const int32_t ch = MrkSet.MrkChnl[n];
        // Channel 6 gives device 2, channel 5 gives device 1, and any other channel, such as 3,
        // gives device 0.
        MrkSet.MrkDev[n] = ch == 6 ? 2 : ch == 5 ? 1 : 0;
    }
    UpdateMarkerTraces();
}

void TDlgMark::reject() {
    MrkSet = MrkBuf;
    QDialog::reject();
}

// Modal over the main window; the result is QDialog's Accepted (1) or Rejected (0).
int ExecuteMarkersManager() {
    TDlgMark dlg(Form1);
    return dlg.exec();
}
