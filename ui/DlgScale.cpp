/*
 * Implements the scale dialog. The constructor builds the X-axis, Y-axis, polar and Smith groups
 * and the buttons. Each show copies the live display description (DisplObj) into Dis1 and records
 * the old X kind, X range and point count. Fill writes the current type's values into the
 * controls, and EnableControls disables what that type does not use. OK reads the controls into
 * Dis1, copies Dis1 onto DisplObj, invalidates time-domain data according to what changed and
 * redraws; Back and the TDR X-kind radio touch only Dis1, so Cancel leaves the display as it was.
 */
#include "ui/DlgScale.h"

#include "calib/Tdr.h"
#include "core/NewStr.h"
#include "ui/InpD.h"
#include "ui/Main.h"
#include "ui/StatFrm.h"
#include "ui/TauxD.h"
#include "ui/TmerD.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Bound passed to StrToFloatRange for every typed axis end.
constexpr Extended RangeLimit = 1e38L;

// Text passes through Latin-1 in both directions, here and in Text below, so characters outside it
// do not survive a round trip.
QString Latin(const std::string& s) {
    return QString::fromLatin1(s.c_str());
}

std::string Text(const QLineEdit* e) {
    return e->text().toLatin1().toStdString();
}

// True for every round display type except polar; EnableControls uses it to offer the SMITH R
// group and to withhold Back.
bool IsSmith(int t) {
    return InTypeSet(RoundDisplayTypes, t) && t != DtPolar;
}

// Text of an edit as a real, clamped into +-1e38; the current value when it
// is not a number.
Extended ReadValue(const QLineEdit* e, Extended current) {
    int32_t err = 0;
    return StrToFloatRange(Text(e), 1, err, current, -RangeLimit, RangeLimit);
}

// Both ends of a range, ordered.
std::pair<Extended, Extended> ReadRange(const QLineEdit* lo, const QLineEdit* hi, Extended curLo,
                                        Extended curHi) {
    // Reversed input is accepted rather than refused: Ymin 5 and Ymax -3 give the range {-3, 5}.
    Extended a = ReadValue(lo, curLo), b = ReadValue(hi, curHi);
    if (a > b)
        std::swap(a, b);
    return {a, b};
}

// Writes the back copies too, so Back later restores the values last accepted by OK.
void SetRange(TAxis& axis, std::pair<Extended, Extended> r) {
    axis.MinUser = axis.MinBack = r.first;
    axis.MaxUser = axis.MaxBack = r.second;
}

QGroupBox* RadioGroup(QWidget* parent, const char* name, const char* caption,
                      std::initializer_list<const char*> items, QButtonGroup*& group,
                      bool horizontal) {
    // The QButtonGroup is parented to the box, which owns it and the buttons.
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    QBoxLayout* l = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(box))
                               : static_cast<QBoxLayout*>(new QVBoxLayout(box));
    group = new QButtonGroup(box);
    // Ids start at 0 in item order, so {"Lin", "Log"} gives Lin 0 and Log 1; XlinItem, SetItem and
    // btOKClick all rely on this numbering.
    int i = 0;
    for (const char* item : items) {
        auto* b = new QRadioButton(item, box);
        group->addButton(b, i++);
        l->addWidget(b);
    }
    return box;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    // Keeps a focused button from taking Enter, so Enter reaches the default button (OK).
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Dis1 exists and is initialised from construction, so Fill and EnableControls have a description
// even when FormShow returns early because DisplObj is null.
TDlgScales::TDlgScales(QWidget* parent) : QDialog(parent), Dis1(std::make_unique<TDispl>()) {
    setObjectName("DlgScales");
    setWindowTitle("Scale Menu");
    Dis1->Init();

    gbXaxis = new QGroupBox("&X-AXIS", this);
    gbXaxis->setObjectName("gbXaxis");
    auto* xl = new QGridLayout(gbXaxis);
    lbXmin = new QLabel("Xmin", gbXaxis);
    lbXmax = new QLabel("Xmax", gbXaxis);
    edXmin = new QLineEdit(gbXaxis);
    edXmax = new QLineEdit(gbXaxis);
    lbXminUnit = new QLabel(gbXaxis);
    lbXmaxUnit = new QLabel(gbXaxis);
    lbPoints = new QLabel("&Points", gbXaxis);
    edPoints = new QLineEdit(gbXaxis);
    lbPoints->setBuddy(edPoints);
    edXmin->setObjectName("edXmin");
    edXmax->setObjectName("edXmax");
    edPoints->setObjectName("edPoints");
    rgXlin = RadioGroup(gbXaxis, "rgXlin", "&Scale", {"Lin", "Log"}, bgXlin, true);
    rgXtype = RadioGroup(gbXaxis, "rgXtype", "&TDR X-axis", {"Time", "Air Dist", "Line Dist"},
                         bgXtype, false);
    cbCeleX = new QCheckBox("&Integral", gbXaxis);
    cbCeleX->setObjectName("cbCeleX");
    cbCeleX->setToolTip("Span = N x Division");
    xl->addWidget(lbXmin, 0, 0);
    xl->addWidget(edXmin, 0, 1);
    xl->addWidget(lbXminUnit, 0, 2);
    xl->addWidget(lbXmax, 1, 0);
    xl->addWidget(edXmax, 1, 1);
    xl->addWidget(lbXmaxUnit, 1, 2);
    xl->addWidget(lbPoints, 2, 0);
    xl->addWidget(edPoints, 2, 1);
    xl->addWidget(rgXlin, 3, 0, 1, 3);
    xl->addWidget(rgXtype, 4, 0, 1, 3);
    xl->addWidget(cbCeleX, 5, 0, 1, 3);

    gbYaxis = new QGroupBox("&Y-AXIS", this);
    gbYaxis->setObjectName("gbYaxis");
    auto* yl = new QGridLayout(gbYaxis);
    lbYmin = new QLabel("Ymin", gbYaxis);
    lbYmax = new QLabel("Ymax", gbYaxis);
    edYmin = new QLineEdit(gbYaxis);
    edYmax = new QLineEdit(gbYaxis);
    edYmin->setObjectName("edYmin");
    edYmax->setObjectName("edYmax");
    cbCeleY = new QCheckBox("Integral", gbYaxis);
    cbCeleY->setObjectName("cbCeleY");
    cbCeleY->setEnabled(false);
    yl->addWidget(lbYmin, 0, 0);
    yl->addWidget(edYmin, 0, 1);
    yl->addWidget(lbYmax, 1, 0);
    yl->addWidget(edYmax, 1, 1);
    yl->addWidget(cbCeleY, 2, 0, 1, 2);

    gbPOlarR = new QGroupBox("POLAR R", this);
    gbPOlarR->setObjectName("gbPOlarR");
    auto* pl = new QHBoxLayout(gbPOlarR);
    edPolarR = new QLineEdit(gbPOlarR);
    edPolarR->setObjectName("edPolarR");
    cbCeleR = new QCheckBox("Integral", gbPOlarR);
    cbCeleR->setObjectName("cbCeleR");
    cbCeleR->setEnabled(false);
    pl->addWidget(edPolarR);
    pl->addWidget(cbCeleR);

    rgSmithR = RadioGroup(this, "rgSmithR", "SMITH R", {"1", "0.5", "0.3", "0.1", "0.05"}, bgSmithR,
                          false);

    btOK = Button(this, "btOK", "&OK", "Accept settings in dialog box");
    btOK->setDefault(true);
    BCancel = Button(this, "BCancel", "Cancel", "");
    BAutoscale = Button(this, "BAutoscale", "&Autoscale",
                        "Find span of display to accomodate all measured traces");
    BDefault = Button(this, "BDefault", "&Default", "Set span of display to default values");
    bBack = Button(this, "bBack", "&Back", "Go back to last manually entered settings");
    bHelp = Button(this, "bHelp", "&Help", "");
    bHelp->setVisible(false);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btOK, BCancel, BAutoscale, BDefault, bBack, bHelp})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(gbYaxis);
    right->addWidget(gbPOlarR);
    right->addWidget(rgSmithR);
    auto* top = new QHBoxLayout(this);
    top->addWidget(gbXaxis);
    top->addLayout(right);
    top->addLayout(buttons);
    // The size is fixed from the layout's hint at construction; the dialog cannot be resized.
    setFixedSize(sizeHint());

    // The dialog closes only when btOKClick applied the values; a refused range keeps it open with
    // the typed text.
    connect(btOK, &QPushButton::clicked, this, [this] {
        if (btOKClick())
            accept();
    });
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    // These close with Accepted, although whatever was typed into Dis1's controls is dropped.
    connect(BAutoscale, &QPushButton::clicked, this, [this] {
        BAutoscaleClick();
        accept();
    });
    connect(BDefault, &QPushButton::clicked, this, [this] {
        BDefaultClick();
        accept();
    });
    // Back does not close; it only changes Dis1 and refills the controls.
    connect(bBack, &QPushButton::clicked, this, [this] { bBackClick(); });
    // idClicked comes from user clicks only, so the setChecked calls in SetItem do not re-enter
    // rgXtypeClick.
    connect(bgXtype, &QButtonGroup::idClicked, this, [this](int id) { rgXtypeClick(id); });
}

TDlgScales::~TDlgScales() = default;

void TDlgScales::showEvent(QShowEvent* e) {
    // Called before the base handler so the controls are filled before the dialog is painted, on
    // every show, including each exec of a reused dialog.
    FormShow();
    QDialog::showEvent(e);
}

int TDlgScales::XlinItem() const {
    return bgXlin->checkedId();
}
int TDlgScales::XtypeItem() const {
    return bgXtype->checkedId();
}
int TDlgScales::SmithRItem() const {
    return bgSmithR->checkedId();
}

void TDlgScales::SetItem(QButtonGroup* g, int item) {
    // An exclusive group cannot show "nothing" by unchecking one button.
    g->setExclusive(false);
    for (QAbstractButton* b : g->buttons())
        b->setChecked(g->id(b) == item);
    g->setExclusive(true);
}

void TDlgScales::FormShow() {
    if (!DisplObj)
        return;
    const TDispl& d = *DisplObj;
    const TAxis& x = d.CurX();
    // Typ % DisplTypeCount folds Typ into the Types table index, here and in every method below.
    // The snapshots taken here are what btOKClick compares against to decide what changed.
    AkaBolaOsX = d.Types[d.Typ % DisplTypeCount].TypX;
    // Without a time-domain object, 0 is recorded as the old point count.
    OldPoints = TdrObj ? TdrObj->NxFT : 0;
    OldXmin = x.MinUser;
    OldXmax = x.MaxUser;
    *Dis1 = d;
    Fill();
}

void TDlgScales::FillX() {
    const TDispl& d = *Dis1;
    const TAxis& x = d.CurX();
    edXmin->setText(Latin(FloatToText3(x.MinUser)));
    edXmax->setText(Latin(FloatToText3(x.MaxUser)));
    lbXminUnit->setText(Latin(x.UnitText.str()));
    lbXmaxUnit->setText(Latin(x.UnitText.str()));
    cbCeleX->setChecked(d.CeleX);
}

// Only the current type's controls are written: round types get the polar radius or the Smith
// zoom, TDR types the X range, Y range and X kind, and other types the Y range, the Lin/Log choice
// and the integral boxes.
void TDlgScales::Fill() {
    const TDispl& d = *Dis1;
    const int t = d.Typ % DisplTypeCount;
    const TAxis& y = d.Types[t].Y;
    if (d.IsRoundDisplay()) {
        if (t == DtPolar) {
            edPolarR->setText(Latin(FloatToText3(y.MaxUser)));
            cbCeleR->setChecked(d.CeleR);
        } else if (t == DtZSmith || t == DtYSmith || t == DtOven) {
            // Zoom levels 1 to 5 map to ids 0 to 4: level 2 checks the "0.5" button.
            SetItem(bgSmithR, d.ZoomLevel() - 1);
        }
    } else if (d.IsTdrDisplay()) {
        FillX();
        edYmin->setText(Latin(FloatToText3(y.MinUser)));
        edYmax->setText(Latin(FloatToText3(y.MaxUser)));
        SetItem(bgXtype, d.Types[t].TypX);
        // With MethodFT equal to 1, the points edit is not written here, and EnableControls
        // disables and clears it.
        if (TdrObj && TdrObj->MethodFT != 1)
            edPoints->setText(QString::number(TdrObj->NxFT));
    } else {
        edYmin->setText(Latin(FloatToText3(y.MinUser)));
        edYmax->setText(Latin(FloatToText3(y.MaxUser)));
        SetItem(bgXlin, d.CurX().Blin ? 0 : 1);
        cbCeleX->setChecked(d.CeleX);
        cbCeleY->setChecked(d.CeleY);
    }
    EnableControls();
}

void TDlgScales::EnableControls() {
    const TDispl& d = *Dis1;
    const int t = d.Typ % DisplTypeCount;
    const bool round = d.IsRoundDisplay(), tdr = d.IsTdrDisplay();
    const bool chirp = tdr && TdrObj && TdrObj->MethodFT != 1;
    // A disabled edit is also cleared, so it never shows a value that does not apply to the
    // current type.
    const auto edit = [](QLineEdit* e, bool on, bool clear) {
        e->setEnabled(on);
        if (!on && clear)
            e->clear();
    };
    bBack->setEnabled(!IsSmith(t));
    edit(edXmin, tdr, true);
    edit(edXmax, tdr, true);
    if (!tdr) {
        lbXminUnit->clear();
        lbXmaxUnit->clear();
    }
    lbXmin->setEnabled(tdr);
    lbXmax->setEnabled(tdr);
    rgXtype->setEnabled(tdr);
    // Groups that do not apply lose their selection, so their Item accessors return -1 while
    // disabled.
    if (!tdr)
        SetItem(bgXtype, -1);
    edit(edPoints, chirp, true);
    lbPoints->setEnabled(chirp);
    cbCeleX->setEnabled(!round);
    edit(edYmin, !round, true);
    edit(edYmax, !round, true);
    lbYmin->setEnabled(!round);
    lbYmax->setEnabled(!round);
    edit(edPolarR, t == DtPolar, true);
    rgSmithR->setEnabled(IsSmith(t));
    if (!IsSmith(t))
        SetItem(bgSmithR, -1);
    // Lin/Log is offered only for a frequency X kind on a display that is neither round nor TDR.
    const bool xlin = d.Types[t].TypX == XkFreq && !round && !tdr;
    rgXlin->setEnabled(xlin);
    if (!xlin)
        SetItem(bgXlin, -1);
}

bool TDlgScales::btOKClick() {
    if (!DisplObj)
        return false;
    TDispl& d = *Dis1;
    const int t = d.Typ % DisplTypeCount;
    TAxis& y = d.Types[t].Y;
    const bool tdr = d.IsTdrDisplay();
    std::pair<Extended, Extended> xr{0, 1}, yr{0, 1};
    // Ranges are read and checked before anything in Dis1 is written, so a refusal leaves Dis1 as
    // it was.
    if (tdr || !d.IsRoundDisplay()) {
        yr = ReadRange(edYmin, edYmax, y.MinUser, y.MaxUser);
        if (tdr)
            xr = ReadRange(edXmin, edXmax, d.CurX().MinUser, d.CurX().MaxUser);
        // A range of no width has no scale: it would divide by zero.
        if (yr.first == yr.second || (tdr && xr.first == xr.second)) {
            ShowMessage("The minimum and the maximum of a range must differ.\r\n"
                        "The range was not changed.");
            return false;
        }
    }
    if (d.IsRoundDisplay() && !tdr) {
        if (t == DtPolar) {
            int32_t err = 0;
            // An unreadable radius becomes 1, not the previous radius, and any value is clamped
            // into 1e-6 to 1e6.
            const Extended r = StrToFloatRange(Text(edPolarR), 1, err, 1, 1e-6L, 1e6L);
            y.MaxUser = y.MaxBack = r;
            d.CeleR = cbCeleR->isChecked();
        } else if (t == DtZSmith || t == DtYSmith || t == DtOven) {
            // With no button checked, SmithRItem gives -1, which clamps to 0, so the zoom level
            // becomes 1.
            const int level = std::clamp(SmithRItem(), 0, 4) + 1;
            (t == DtZSmith   ? d.iZsmith
             : t == DtYSmith ? d.iYsmith
                             : d.iOven) = static_cast<uint8_t>(level);
        }
    } else if (tdr) {
        // Likewise, no X kind checked gives kind 0.
        const int kind = std::clamp(XtypeItem(), 0, 2);
        d.Types[t].TypX = static_cast<uint8_t>(kind);
        TAxis& x = d.CurX();
        SetRange(x, xr);
        x.Blin = true;
        d.CeleX = cbCeleX->isChecked();
        SetRange(y, yr);
        if (TdrObj && TdrObj->MethodFT != 1) {
            // Whenever the chirp method is in use, the point count is reread and Invalidate is
            // called with "P", whether or not the count changed.
            TdrObj->NxFT = StrToIntRange(Text(edPoints), TdrObj->NxFT, 2, 4096, 1);
            TdrObj->Invalidate("P");
        }
    } else {
        SetRange(y, yr);
        // Only the frequency axis is drawn logarithmically; the others keep
        // their flag.
        if (XlinItem() >= 0)
            d.CurX().Blin = XlinItem() == 0;
        d.CeleX = cbCeleX->isChecked();
    }
    if (tdr && TdrObj)
        TdrObj->ConvertXUnits(d.Types[t].TypX);
    *DisplObj = d;
    TDispl& D = *DisplObj;
    const TAxis& nx = D.CurX();
    const bool kindChanged = D.Types[t].TypX != AkaBolaOsX;
    // Decided on the values: two ranges that print alike may still differ.
    const bool rangeChanged =
        OldXmin != nx.MinUser || OldXmax != nx.MaxUser || (TdrObj && TdrObj->NxFT != OldPoints);
    // Round charts do not offer the box: its state is not the user's.
    if (!D.IsRoundDisplay())
        D.CeleX = cbCeleX->isChecked();
    if (tdr && TdrObj) {
        TTdr& tr = *TdrObj;
        tr.TdrType = static_cast<uint8_t>(t);
        // Kind and range changed: "TPC". Kind changed only: "P", plus a rebuilt X axis when
        // ValidC. Range changed only: "TPC". Neither: nothing is invalidated.
        if (kindChanged) {
            if (StatForm)
                StatForm->FillTdrStatus(0);
            if (rangeChanged) {
                tr.Invalidate("TPC");
            } else {
                tr.Invalidate("P");
                if (tr.ValidC)
                    tr.MakeXAxis(tr.MethodFT);
            }
        } else if (rangeChanged) {
            tr.Invalidate("TPC");
        }
    }
    RedrawAll(1);
    return true;
}

void TDlgScales::BDefaultClick() {
    // Acts on the display directly, not on Dis1; the button handler then closes the dialog.
    RedrawAll(0);
}

void TDlgScales::BAutoscaleClick() {
    AutoscaleTraces();
}

void TDlgScales::bBackClick() {
    // Restores only the Y range, and only in Dis1, so it reaches the display only through a later
    // OK.
    TAxis& y = Dis1->CurY();
    y.MinUser = y.MinBack;
    y.MaxUser = y.MaxBack;
    Fill();
}

void TDlgScales::rgXtypeClick(int kind) {
    TDispl& d = *Dis1;
    // Clicks on non-TDR displays, and ids outside 0 to 2, are ignored.
    if (!d.IsTdrDisplay() || kind < 0 || kind > 2)
        return;
    // Only Dis1's kind changes here; OK sees the change by comparing it with AkaBolaOsX.
    d.Types[d.Typ % DisplTypeCount].TypX = static_cast<uint8_t>(kind);
    FillX();
    EnableControls();
}

TDlgScales* DlgScales = nullptr;

TDlgScales* CreateScaleDialog(QWidget* parent) {
    DlgScales = new TDlgScales(parent);
    // Clearing the pointer on destruction keeps ExecuteScaleDialog from using a deleted dialog.
    QObject::connect(DlgScales, &QObject::destroyed, [] { DlgScales = nullptr; });
    return DlgScales;
}

void ExecuteScaleDialog() {
    // A created dialog is reused and refilled by FormShow on each exec; otherwise a temporary one
    // is parented to Form1 and destroyed on return.
    if (DlgScales) {
        DlgScales->exec();
        return;
    }
    TDlgScales dlg(Form1);
    dlg.exec();
}
