/*
 * A floating tool window relating a two-tone test's output power, third-order intermodulation
 * level and intercept point in dBm through IP3 = (3·Po − IM3)/2 and its rearrangements. Evaluate
 * parses the two other edits, solves for the chosen row, stores all three values in Po, Im3 and
 * Ip3, and shows the result in bold. Any mouse press in an edit clears the bold. UseMarker checks
 * that the chosen marker is on and sits on the spectrum trace, converts its reading to dBm with
 * MarkerValueToDbm, and writes it into the Pout or IM3 edit. The constructor reads position,
 * marker numbers and visibility from the ini file, and a layout writer registered on the main form
 * saves them back.
 */
#include "calib/Im3Frm.h"

#include "core/Fyzika.h"
#include "core/NewStr.h"
#include "ui/Displ.h"
#include "ui/FitText.h"
#include "ui/IniFile.h"
#include "ui/InpD.h"
#include "ui/Main.h"
#include "ui/MrkD.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <cstdio>

// Set by CreateIm3Frm and cleared by the destructor, so the layout writer and the menu command
// never reach a deleted window.
TIm3Frm* Im3Frm = nullptr;

namespace {

constexpr const char* Section = "Im3Frm";
// The trace of the spectrum analyzer.
constexpr int SpectrumTrace = 6;
// The widest level an edit shows: three digits, a sign and two decimals,
// in bold when it is the result.
constexpr const char* WidestLevel = "-888.88";

// Fixed two-decimal text; for example −10.5 becomes "-10.50".
std::string TwoDecimals(Extended v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
}

void SetBold(QLineEdit* e, bool bold) {
    QFont f = e->font();
    f.setBold(bold);
    e->setFont(f);
}

} // namespace

// A unit index outside 0..Pocet−1 falls back to entry 0 of the type's table. A non-finite value or
// a type outside 0..DisplTypeCount−1 is refused before the table is touched.
bool MarkerValueToDbm(int type, int unit, Extended v, Extended& dbm) {
    if (!std::isfinite(static_cast<double>(v)) || type < 0 || type >= DisplTypeCount)
        return false;
    const TUnits& u = TypeUnits[static_cast<std::size_t>(type)];
    const Extended k = u.Prevod[static_cast<std::size_t>(unit >= 0 && unit < u.Pocet ? unit : 0)];
    switch (type) {
    case DtLogMag:
        // The spectrum analyzer's trace shows its level in dBm here.
        dbm = v;
        return true;
    case DtLogPower:
        // The unit's table entry is taken off as an offset; for example v = 10 with k = 30 gives
        // −20 dBm.
        dbm = v - k;
        return true;
    case DtLogVolts:
        dbm = VoltToDbm(DbToVoltRatio(v - k));
        return true;
    case DtPower:
        // Zero and negative readings are refused because the conversion to dBm needs a positive
        // linear value.
        if (!(v > 0))
            return false;
        dbm = WattToDbm(v / k);
        return true;
    case DtVolts:
        if (!(v > 0))
            return false;
        dbm = VoltToDbm(v / k);
        return true;
    default:
        return false;
    }
}

TIm3Frm::TIm3Frm(TForm1* form, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("Im3Frm");
    setWindowTitle("Intermod Calculator");
    auto* g = new QGridLayout(this);
    // Each row gets a label, an edit starting at "0" and sized for the widest level, a "dBm" label
    // and an Evaluate button. The window filters each edit's events so a click can clear the bold
    // result.
    auto row = [this, g](int r, const char* label, QLabel*& lb, QLineEdit*& ed, const char* eval,
                         const char* hint, QPushButton*& b) {
        lb = new QLabel(label, this);
        ed = new QLineEdit("0", this);
        FitEditTo(ed, WidestLevel, true);
        ed->installEventFilter(this);
        b = new QPushButton(eval, this);
        b->setToolTip(hint);
        g->addWidget(lb, r, 0);
        g->addWidget(ed, r, 1);
        g->addWidget(new QLabel("dBm", this), r, 2);
        g->addWidget(b, r, 3);
    };
    row(0, "Pout", lbOutPw, edOutPw, "&Evaluate", "Evaluate  Po=(IM3+2*IP3)/3", bEvalPo);
    row(1, "IM3", lbIm3Pw, edIm3Pw, "E&valuate", "Evaluate  IM3=3*Po-2*IP3", bEvalIm3);
    row(2, "IP3", lbIp3, edIp3, "Ev&aluate", "Evaluate  IP3=(3*Po-IM3)/2", bEvalIp3);
    auto marker = [this, g](int r, QPushButton*& b, QSpinBox*& ud, int initial) {
        b = new QPushButton("Use Mrk", this);
        b->setToolTip("Copy Marker value");
        ud = new QSpinBox(this);
        // Marker numbers run from 1 to 9 and wrap, so stepping up from 9 gives 1. ReadStp clamps
        // stored values to the same range.
        ud->setRange(1, 9);
        ud->setWrapping(true);
        ud->setValue(initial);
        g->addWidget(b, r, 4);
        g->addWidget(ud, r, 5);
    };
    marker(0, bUseM1, udMrkPout, 1);
    marker(1, bUseM2, udMrkIm3, 2);
    bHelp = new QPushButton("&Help", this);
    g->addWidget(bHelp, 2, 4, 1, 2);
    connect(bEvalPo, &QPushButton::clicked, this, [this] { Evaluate(0); });
    connect(bEvalIm3, &QPushButton::clicked, this, [this] { Evaluate(1); });
    connect(bEvalIp3, &QPushButton::clicked, this, [this] { Evaluate(2); });
    connect(bUseM1, &QPushButton::clicked, this, [this] { UseMarker(1); });
    connect(bUseM2, &QPushButton::clicked, this, [this] { UseMarker(2); });
    connect(bHelp, &QPushButton::clicked, this, [this] {
        if (Help)
            Help("Intermodulation Calculator");
    });
    resize(276, 77);
    // Settings are read only when there is a form that is not aborting and has an ini file.
    // Otherwise the window keeps its default size and place and stays hidden.
    if (form && !form->AbortPgm && form->AutoIniFile)
        ReadStp(*form->AutoIniFile);
    if (form)
        form->LayoutWriters.push_back({Section, [](TIniFile& ini) {
                                           if (Im3Frm)
                                               Im3Frm->WriteStp(ini);
                                       }});
}

// The global is cleared only when it points at this window, which leaves any other instance
// registered.
TIm3Frm::~TIm3Frm() {
    if (Im3Frm == this)
        Im3Frm = nullptr;
}

// The event is still passed on, so the click reaches the edit as usual.
bool TIm3Frm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == edOutPw || watched == edIm3Pw || watched == edIp3))
        ClearBold();
    return QWidget::eventFilter(watched, event);
}

void TIm3Frm::ClearBold() {
    for (QLineEdit* e : {edOutPw, edIm3Pw, edIp3})
        SetBold(e, false);
}

// v starts from the stored results. The two input rows are parsed over their slots and the chosen
// row is overwritten by the formula. The first edit that fails to parse, or parses to a non-finite
// value, stops the call with a message naming its label, and nothing is stored. Example: Po 10 and
// IM3 −50 give IP3 = (30 + 50)/2 = 40, and Po = (−50 + 80)/3 = 10 checks back.
void TIm3Frm::Evaluate(int row) {
    QLineEdit* const edits[3] = {edOutPw, edIm3Pw, edIp3};
    const QLabel* const labels[3] = {lbOutPw, lbIm3Pw, lbIp3};
    Extended v[3] = {Po, Im3, Ip3};
    for (int r = 0; r < 3; ++r) {
        if (r == row)
            continue;
        const std::string text = edits[r]->text().toLatin1().toStdString();
        if (!TextToReal(text, v[r]) || !std::isfinite(static_cast<double>(v[r]))) {
            MessageDlg("Invalid " + labels[r]->text().toStdString() + " input : " + text,
                       TMsgDlgType::Error, mbOK);
            return;
        }
    }
    switch (row) {
    case 0:
        v[0] = (v[1] + 2 * v[2]) / 3;
        break;
    case 1:
        v[1] = 3 * v[0] - 2 * v[2];
        break;
    // Any row other than 0 or 1 computes IP3.
    default:
        v[2] = (3 * v[0] - v[1]) / 2;
        break;
    }
    Po = v[0];
    Im3 = v[1];
    Ip3 = v[2];
    s = TwoDecimals(v[row]);
    edits[row]->setText(QString::fromLatin1(s.c_str()));
    for (int r = 0; r < 3; ++r)
        SetBold(edits[r], r == row);
}

// ok records whether the last marker was taken. It is false after either refusal below and true
// after a reading is written.
void TIm3Frm::UseMarker(int tag) {
    const int n = tag == 1 ? udMrkPout->value() : udMrkIm3->value();
    ok = n >= 1 && n <= TypMrkMax && MrkSet.IsOn[static_cast<std::size_t>(n)] &&
         MrkSet.MrkChnl[static_cast<std::size_t>(n)] == SpectrumTrace;
    if (!ok) {
        MessageDlg("Marker " + std::to_string(n) +
                       " must be:\r\n  1. active\r\n  2. assigned to Spectrum Analyzer",
                   TMsgDlgType::Error, mbOK);
        return;
    }
    // A reading in watts or volts is converted to dBm; a display that does
    // not show the level (Mag, VSWR, phase, delay) is refused.
    Extended dbm = 0;
    // Without a display object the type is −1, which MarkerValueToDbm refuses.
    const int type = DisplObj ? DisplObj->Typ : -1;
    const int unit = DisplObj ? DisplObj->CurY().Nunit : 0;
    if (!MarkerValueToDbm(type, unit, MrkValue[static_cast<std::size_t>(n)], dbm)) {
        std::string unitText;
        Extended conversion = 0;
        // The unit text is read only so the refusal message can name it.
        if (DisplObj)
            DisplObj->GetUnitY(unitText, conversion);
        MessageDlg("Marker " + std::to_string(n) + " value cannot be taken as a power in dBm" +
                       (unitText.empty() ? std::string() : " (unit " + unitText + ")"),
                   TMsgDlgType::Error, mbOK);
        ok = false;
        return;
    }
    s = TwoDecimals(dbm);
    (tag == 1 ? edOutPw : edIm3Pw)->setText(QString::fromLatin1(s.c_str()));
    ClearBold();
}

// Stored coordinates are clamped so the window's left and top edges stay on screen, at most 50 px
// from the right and bottom edges. For example, a stored left of 3000 on a screen 1920 px wide
// becomes 1870. The outer max keeps the range valid on a screen under 50 px. With no screen, a
// 1024×768 size is assumed.
void TIm3Frm::ReadStp(const TIniFile& ini) {
    QSize screen(1024, 768);
    if (const QScreen* sc = this->screen())
        screen = sc->size();
    const int top = ini.ReadInteger(Section, "Top", y());
    const int left = ini.ReadInteger(Section, "Left", x());
    move(std::clamp(left, 0, std::max(0, screen.width() - 50)),
         std::clamp(top, 0, std::max(0, screen.height() - 50)));
    udMrkPout->setValue(std::clamp(ini.ReadInteger(Section, "Mrk1", 1), 1, 9));
    udMrkIm3->setValue(std::clamp(ini.ReadInteger(Section, "Mrk2", 2), 1, 9));
    // This can show the window but never hides it. A missing key keeps the current visibility.
    if (ini.ReadBool(Section, "Visible", isVisible()))
        show();
}

// The keys match those ReadStp reads, so a written layout reads back the same way.
void TIm3Frm::WriteStp(TIniFile& ini) const {
    ini.WriteBool(Section, "Visible", isVisible());
    ini.WriteInteger(Section, "Top", y());
    ini.WriteInteger(Section, "Left", x());
    ini.WriteInteger(Section, "Mrk1", udMrkPout->value());
    ini.WriteInteger(Section, "Mrk2", udMrkIm3->value());
}

// A second call returns null and leaves the first window in place. The form is the parent, so the
// window goes with the form and its destructor clears the global. The main-window hook reports
// visibility, and the menu command toggles it.
TIm3Frm* CreateIm3Frm(TForm1& form) {
    if (Im3Frm)
        return nullptr;
    Im3Frm = new TIm3Frm(&form, &form);
    MainHooks.Im3WindowVisible = [] { return Im3Frm && Im3Frm->isVisible(); };
    form.SetCommand("miIm3FrmClick", [](QAction*) {
        if (Im3Frm)
            Im3Frm->setVisible(!Im3Frm->isVisible());
    });
    return Im3Frm;
}
