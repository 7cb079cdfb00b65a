/*
 * Evaluates the shown points of the last sweep as a resonator response and shows the results in a
 * tool window. The entry points are the Evaluate button, the sweep hook after each sweep, and the
 * draw buttons. Each one reaches FindReson, FindResonR or FindResonT. These read the measured
 * arrays through ShownCount and PowerData, fit into Reso or a temporary TReson, and then
 * ShowResults or ClearResults fill the labels and RunTest updates the pass/fail panel. DrawClick
 * writes the fitted model over the measured arrays and the trace pens, redraws, and lets a
 * TMeasuredCopy put both back when it returns. Settings come from the layout file in the
 * constructor and go back through a writer registered on the main form.
 */
#include "calib/ResonFrm.h"

#include "calib/TauxD.h"
#include "core/FreLong.h"
#include "core/Fyzika.h"
#include "core/Kuf.h"
#include "core/NewRut.h"
#include "core/NewStr.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "ui/Displ.h"
#include "ui/IniFile.h"
#include "ui/InpD.h"
#include "ui/Main.h"
#include "ui/TmerD.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

// The single window instance. CreateResonForm sets it, and the destructor clears it only when it
// points to the window being destroyed. The sweep hook, the menu command and the layout writer all
// test it for null before use.
TResonForm* ResonForm = nullptr;

namespace {

// Section name shared by ReadStp, WriteStp and the layout-writer registration, so the keys read
// and written stay in one section.
constexpr const char* Section = "ResonForm";
constexpr const char* HelpKeyword = "Resonator Measurement";

// Colours as 0xRRGGBB.
constexpr uint32_t Lime = 0x00FF00;
// Lime marks valid values and a pass, and Red marks errors and a fail. ButtonFace is the panel
// colour when there is no verdict.
constexpr uint32_t Red = 0xFF0000;
constexpr uint32_t Black = 0x000000;
constexpr uint32_t ButtonFace = 0xF0F0F0;

// Trace pens (0x00BBGGRR) of a drawn curve: traces 1..4, 5, 6.
struct TCurvePens {
    // DrawClick puts refl on traces 1 to 4, sca on trace 5 and spe on trace 6.
    TColor refl, sca, spe;
};
constexpr TColor Green = 0x008000, Navy = 0x800000, Purple = 0x800080, AlmostBlack = 0x000100;
constexpr TCurvePens FitPens{Green, Navy, Navy};                // reflection fit, "Ad"
constexpr TCurvePens SimplePens{Navy, Purple, Purple};          // "Si1", "Si2"
constexpr TCurvePens LorentzPens{Purple, AlmostBlack, clBlack}; // "3pt"

// Method of each draw button (Me has none).
constexpr int DrawMethod[5] = {-1, 0, 1, 2, 3};

// Formats one value through snprintf after converting it to double, so the format must hold
// exactly one floating conversion, such as "%8.3f". Output longer than 63 characters is cut short.
std::string Fmt(const char* format, Extended v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, static_cast<double>(v));
    return buf;
}

QString Latin(const std::string& s) {
    return QString::fromLatin1(s.c_str());
}

// The colour goes into the style sheet as six zero-padded hex digits, so Lime 0x00FF00 becomes
// "color: #00ff00;". Without the padding it would become "ff00".
void SetLabel(QLabel* l, const std::string& text, uint32_t colour) {
    l->setText(Latin(text));
    l->setStyleSheet(QString("color: #%1;").arg(colour, 6, 16, QChar('0')));
}

// Each of these checks tests KufObj and the device pointer before reading Active, so callers can
// use them before any device exists.
bool ReflActive() {
    return KufObj && KufObj->Refl && KufObj->Refl->Active;
}
bool ScaActive() {
    return KufObj && KufObj->Skalar && KufObj->Skalar->Active;
}
bool SpeActive() {
    return KufObj && KufObj->Spe && KufObj->Spe->Active;
}

// The tooltip is the hint up to its first '|', so "Clear screen|" shows "Clear screen".
QToolButton* DrawButton(QWidget* parent, const char* face, const char* hint) {
    auto* b = new QToolButton(parent);
    b->setText(face);
    b->setToolTip(QString(hint).section('|', 0, 0));
    b->setFixedSize(28, 22);
    return b;
}

// Puts the measured data and the trace pens back however the drawing ends.
class TMeasuredCopy {
  public:
    // A negative count is taken as zero. Each measured array that is not null is copied for its
    // first n_ values, so each such array must hold at least n values. The whole PortColor array
    // is copied too.
    explicit TMeasuredCopy(int32_t n) : n_(std::max(n, 0)), pens_(PortColor) {
        if (MeasRfl)
            rfl_.assign(MeasRfl, MeasRfl + n_);
        if (MeasSca)
            sca_.assign(MeasSca, MeasSca + n_);
        if (MeasSpe)
            spe_.assign(MeasSpe, MeasSpe + n_);
    }
    // Arrays that were null at construction left empty vectors, and copying an empty vector writes
    // nothing. This runs on every exit from DrawClick, including the return after a failed fit.
    ~TMeasuredCopy() {
        std::copy(rfl_.begin(), rfl_.end(), MeasRfl);
        std::copy(sca_.begin(), sca_.end(), MeasSca);
        std::copy(spe_.begin(), spe_.end(), MeasSpe);
        PortColor = pens_;
    }
    // Copying is deleted so that the data and pens are written back exactly once.
    TMeasuredCopy(const TMeasuredCopy&) = delete;
    TMeasuredCopy& operator=(const TMeasuredCopy&) = delete;

  private:
    int32_t n_;
    std::array<TColor, TraceCount + 1> pens_;
    std::vector<complex> rfl_;
    std::vector<Extended> sca_, spe_;
};

} // namespace

// Builds the layout and connects every handler. It then sets the default redraw and the Peak type,
// reads the layout section if allowed, and registers the writer. The writer goes through the
// global ResonForm rather than this, so it writes nothing once the destructor has cleared that
// pointer.
TResonForm::TResonForm(TForm1* form, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), form_(form) {
    setObjectName("ResonForm");
    setWindowTitle("Resonator Measurement");
    auto* all = new QVBoxLayout(this);

    // Computed values.
    auto* gbReson = new QGroupBox("Computed Values", this);
    auto* g = new QGridLayout(gbReson);
    // Makes a label with a black, auto-filled background. SetLabel later gives its text Lime or
    // Red. The lambda stores the new label in the member passed by reference and also returns it.
    auto blackPanel = [this](QLabel*& l, const char* hint) {
        l = new QLabel(this);
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, Qt::black);
        l->setPalette(p);
        l->setToolTip(QString(hint).section('|', 0, 0));
        l->setMinimumWidth(90);
        return l;
    };
    g->addWidget(blackPanel(lbFreq, "Resonance frequency|"), 0, 0);
    lbFunit = new QLabel("MHz", this);
    g->addWidget(lbFunit, 0, 1);
    g->addWidget(blackPanel(lbQuaL, "Loaded quality factor|"), 1, 0);
    lbQtype = new QLabel("QL", this);
    lbQtype->setToolTip("Right-click to toggle QL, QU");
    lbQtype->setContextMenuPolicy(Qt::CustomContextMenu);
    g->addWidget(lbQtype, 1, 1);
    pmenuQtyp = new QMenu(this);
    miQL = pmenuQtyp->addAction("Show &Loaded Q");
    miQU = pmenuQtyp->addAction("Show &Unloaded Q");
    miQL->setCheckable(true);
    miQU->setCheckable(true);
    // Loaded Q checked at start matches ShowQu being false.
    miQL->setChecked(true);
    connect(lbQtype, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pmenuQtyp->popup(lbQtype->mapToGlobal(p)); });
    connect(miQL, &QAction::triggered, this, [this] { SetShowQu(false); });
    connect(miQU, &QAction::triggered, this, [this] { SetShowQu(true); });
    // Puts the caption in column 0 and the value in column 1. captionOut keeps caption labels
    // whose text LabelsForType rewrites (lbQo1, lbPeakDip0).
    auto row = [this, g](int r, const char* caption, QLabel*& value, const char* hint,
                         QLabel** captionOut = nullptr) {
        auto* c = new QLabel(caption, this);
        if (captionOut)
            *captionOut = c;
        value = new QLabel(this);
        value->setToolTip(QString(hint).section('|', 0, 0));
        g->addWidget(c, r, 0);
        g->addWidget(value, r, 1);
    };
    row(2, "Coupling", lbCpl, "Coupling factor|");
    // This caption swaps with ShowQu: the row shows whichever Q the main panel does not.
    row(3, "Q_unload", lbQo, "Unloaded Q for symmetric coupling|", &lbQo1);
    row(4, "Peak/Dip", lbPeakDip, "Value at resonance|", &lbPeakDip0);
    g->addWidget(new QLabel("dB", this), 4, 2);

    // Draw buttons.
    auto* gbDraw = new QGroupBox("Draw", this);
    auto* d = new QHBoxLayout(gbDraw);
    sbBlank = DrawButton(gbDraw, "Bl", "Clear screen|");
    sbRefresh = DrawButton(gbDraw, "Rd", "Clear screen and redraw trace|");
    sbSmoo = DrawButton(gbDraw, "Sm", "Smooth input|");
    sbInput = DrawButton(gbDraw, "Me", "Draw measured (input) data|");
    sbSimp1 = DrawButton(gbDraw, "Si1", "Simple method, Fo at response Max or Min|");
    sbSimp2 = DrawButton(gbDraw, "Si2", "Simple method, Fo at mean of side frequencies|");
    sbLorentz = DrawButton(gbDraw, "3pt", "Reson curve obtained by 3-point fit method|");
    sbSmart = DrawButton(gbDraw, "Ad", "Reson curve obtained by least-squares iteration|");
    for (QToolButton* b :
         {sbBlank, sbRefresh, sbSmoo, sbInput, sbSimp1, sbSimp2, sbLorentz, sbSmart})
        d->addWidget(b);
    // Blank and Redraw are forwarded to the main form as named commands. Nothing happens when
    // form_ is null.
    connect(sbBlank, &QToolButton::clicked, this, [this] {
        if (form_)
            form_->Command("Blank1Click");
    });
    connect(sbRefresh, &QToolButton::clicked, this, [this] {
        if (form_)
            form_->Command("Redraw1Click");
    });
    connect(sbSmoo, &QToolButton::clicked, this, [] { SmoothData(); });
    // Index i is DrawClick's button number: 0 is Me, and 1 to 4 map through DrawMethod to methods
    // 0 to 3.
    const QToolButton* draws[5] = {sbInput, sbSimp1, sbSimp2, sbLorentz, sbSmart};
    for (int i = 0; i < 5; ++i)
        connect(draws[i], &QToolButton::clicked, this, [this, i] { DrawClick(i); });

    // Pass/fail test.
    auto* gbPassTest = new QGroupBox("Q-factor Pass/Fail Test", this);
    auto* t = new QGridLayout(gbPassTest);
    edDb = new QLineEdit("3.0103", gbPassTest);
    edDb->setToolTip("Off-resonance value relative to peak/dip [+dB]");
    edMinQ = new QLineEdit("400", gbPassTest);
    edMinQ->setToolTip("Minimum QdB value to pass test");
    cbSrcCurve = new QComboBox(gbPassTest);
    // The item order is RunTest's source index: 0 refits the measured points, 1 uses the model's
    // side points, 2 uses Reso.Ql and 3 uses Reso.Qo.
    cbSrcCurve->addItems({"Meas pts", "Calc pts", "Q loaded", "Q unload"});
    cbSrcCurve->setToolTip("Data on which the computation is based");
    cbTestOn = new QCheckBox("Active", gbPassTest);
    Panel1 = new QWidget(gbPassTest);
    Panel1->setAutoFillBackground(true);
    auto* p1 = new QHBoxLayout(Panel1);
    lbJbvQ = new QLabel(Panel1);
    lbJbvQ->setToolTip("Comparison quality-like value");
    p1->addWidget(lbJbvQ);
    lbQstatus = new QLabel("No data", gbPassTest);
    t->addWidget(edDb, 0, 0);
    t->addWidget(edMinQ, 0, 1);
    t->addWidget(cbSrcCurve, 1, 0);
    t->addWidget(cbTestOn, 1, 1);
    t->addWidget(Panel1, 2, 0);
    t->addWidget(lbQstatus, 2, 1);
    connect(cbTestOn, &QCheckBox::clicked, this, [this] { cbTestOnClick(); });

    // Type, method, buttons.
    auto* gbType = new QGroupBox("Reson Type", this);
    auto* ty = new QHBoxLayout(gbType);
    rbRefl = new QRadioButton("Refl", gbType);
    rbPeak = new QRadioButton("Peak", gbType);
    rbDip = new QRadioButton("Dip", gbType);
    rgPeakDip = new QButtonGroup(this);
    // Ids 0, 1 and 2 are cast straight to TResponse by PeakDipIndex. Peak is checked so the
    // starting id 1 agrees with Reso.Typ.
    rgPeakDip->addButton(rbRefl, 0);
    rgPeakDip->addButton(rbPeak, 1);
    rgPeakDip->addButton(rbDip, 2);
    for (QRadioButton* b : {rbRefl, rbPeak, rbDip})
        ty->addWidget(b);
    rbPeak->setChecked(true);
    connect(rgPeakDip, &QButtonGroup::idClicked, this, [this] { rgPeakDipClick(); });

    auto* m = new QGridLayout;
    cbMethod = new QComboBox(this);
    // The item index is also the TMethod value, the DbForMethod slot and the FindResonT case.
    cbMethod->addItems({"Simple 1", "Simple 2", "3-point fit", "Advanced"});
    cbMethod->setToolTip("Pick evaluation method");
    edDbForS = new QLineEdit("3", this);
    edSmooth = new QLineEdit("7", this);
    edSmooth->setMaxLength(3);
    edSmooth->setToolTip("Smoothing (0=none) to get Advanced method initial guess");
    udSmooth = new QSpinBox(this);
    // The range 0 to 100 matches the limits FindResonT applies to the smoothing text.
    udSmooth->setRange(0, 100);
    udSmooth->setValue(7);
    connect(udSmooth, &QSpinBox::valueChanged, this,
            [this](int v) { edSmooth->setText(QString::number(v)); });
    // The arrows step from what the box shows, however it got there (typed,
    // read from the layout file, rewritten by the evaluation).
    connect(edSmooth, &QLineEdit::textChanged, this, [this](const QString& text) {
        bool ok = false;
        // Text that is not an integer leaves the spin box where it was.
        const int v = text.trimmed().toInt(&ok);
        if (!ok)
            return;
        // The blocker stops the spin box from writing its clamped value back. A typed "250" sets
        // the spin box to 100, but the edit keeps "250" until FindResonT normalises it.
        const QSignalBlocker block(udSmooth);
        udSmooth->setValue(std::clamp(v, udSmooth->minimum(), udSmooth->maximum()));
    });
    m->addWidget(cbMethod, 0, 0, 1, 2);
    m->addWidget(new QLabel("dB for method", this), 1, 0);
    m->addWidget(edDbForS, 1, 1);
    m->addWidget(new QLabel("Smoothing %", this), 2, 0);
    m->addWidget(edSmooth, 2, 1);
    m->addWidget(udSmooth, 2, 2);
    connect(cbMethod, &QComboBox::activated, this, [this] { cbMethodChange(); });
    connect(edDbForS, &QLineEdit::editingFinished, this, [this] { edDbForSExit(); });

    auto* b = new QHBoxLayout;
    bEval = new QPushButton("&Evaluate", this);
    bEval->setToolTip("Compute resonator parameters");
    bHelp = new QPushButton("&Help", this);
    bRunStop = new QPushButton("Start/Stop", this);
    bRunStop->setToolTip("Start/Stop measurement");
    cbContMeas = new QCheckBox("Continuous", this);
    for (QWidget* w : std::initializer_list<QWidget*>{bEval, bHelp, bRunStop, cbContMeas})
        b->addWidget(w);
    connect(bEval, &QPushButton::clicked, this, [this] { bEvalClick(); });
    connect(bHelp, &QPushButton::clicked, this, [this] {
        if (Help)
            Help(HelpKeyword);
    });
    connect(bRunStop, &QPushButton::clicked, this, [this] {
        if (form_)
            form_->Command("Sweep1Click", form_->Item("Sweep1"));
    });
    // The sweep hook reads BcontMeas to decide on evaluating after each sweep.
    connect(cbContMeas, &QCheckBox::toggled, this, [this](bool on) { BcontMeas = on; });

    Sbar1 = new QLabel(this);
    Sbar1->setFrameShape(QFrame::StyledPanel);

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(gbReson);
    left->addWidget(gbDraw);
    auto* right = new QVBoxLayout;
    right->addWidget(gbType);
    right->addLayout(m);
    right->addWidget(gbPassTest);
    top->addLayout(left);
    top->addLayout(right);
    all->addLayout(top);
    all->addLayout(b);
    all->addWidget(Sbar1);
    resize(341, 323);

    // By default a redraw runs the display conversion of the measured data.
    DrawTraces = [] { ConvertForDisplay(); };
    Reso.Typ = TResponse::Peak;
    LabelsForType();
    ClearResults();
    // The layout file is read only when the form exists, start-up was not abandoned, and an
    // automatic layout file is present.
    if (form_ && !form_->AbortPgm && form_->AutoIniFile)
        ReadStp(*form_->AutoIniFile);
    if (form_)
        form_->LayoutWriters.push_back({Section, [](TIniFile& ini) {
                                            if (ResonForm)
                                                ResonForm->WriteStp(ini);
                                        }});
}

TResonForm::~TResonForm() {
    if (ResonForm == this)
        ResonForm = nullptr;
}

int TResonForm::PeakDipIndex() const {
    const int id = rgPeakDip->checkedId();
    // checkedId is -1 when no button is checked, and that is taken as Peak.
    return id < 0 ? 1 : id;
}

void TResonForm::SetPeakDipIndex(int index) {
    // The index is clamped first, so a stored value out of range selects Refl or Dip instead of
    // nothing.
    if (QAbstractButton* b = rgPeakDip->button(std::clamp(index, 0, 2)))
        b->setChecked(true);
}

bool TResonForm::Running() const {
    return KufObj && KufObj->Running;
}

int32_t TResonForm::ShownCount() const {
    if (!KufObj)
        return 0;
    // ShownPoints is clamped to 0..KufObj->N. Without KufObj the count is 0, so every loop over
    // the data reads nothing.
    return std::clamp<int32_t>(ShownPoints, 0, KufObj->N);
}

// Levels come from the scalar analyzer when it is active, otherwise from the spectrum analyzer.
// Each dB level becomes Power10(level/10). With no level array the count is 0 and both vectors are
// empty. KufObj->Fr must hold at least n frequencies.
TResonForm::TData TResonForm::PowerData() const {
    TData d;
    d.n = ShownCount();
    const Extended* levels = ScaActive() ? MeasSca : MeasSpe;
    if (!levels)
        d.n = 0;
    d.f.resize(static_cast<std::size_t>(d.n));
    d.values.resize(d.f.size());
    for (int32_t i = 0; i < d.n; ++i) {
        d.f[i] = FreToHz(KufObj->Fr[i]);
        d.values[i] = Power10(levels[i] / 10);
    }
    return d;
}

// Parses the text with a lower bound of minimum and an upper bound of 1e38. Any parse error gives
// deflt.
Extended TResonForm::ReadDb(QLineEdit* ed, Extended minimum, Extended deflt) const {
    int32_t err = 0;
    const Extended v =
        StrToFloatRange(ed->text().toLatin1().toStdString(), 0, err, deflt, minimum, 1e38L);
    return err == 0 ? v : deflt;
}

// This only shows because the widgets it is used on have auto-fill backgrounds.
void TResonForm::SetPanelColour(QWidget* w, uint32_t rgb) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor::fromRgb(rgb));
    w->setPalette(p);
}

// --- Requirements -------------------------------------------------------------------

bool TResonForm::NasielChyby() {
    // Bit 2 is set for scalar power measurement, bit 3 for a spectrum tracking type other than 1
    // or 12, and bit 4 for a semivector calibration without an active reflectometer. For example,
    // an active scalar analyzer in power mode gives Chyby = 4, and the message reads "Errors: 2".
    Chyby = 0;
    if (ScaActive() && KufObj->Skalar->PowMeas)
        Chyby |= 1u << 2;
    if (SpeActive()) {
        const int trk = KufObj->Trk.GetType();
        if (trk != 1 && trk != 12)
            Chyby |= 1u << 3;
    }
    const auto semivector = [](const TScaCal& c) { return c.CalIsOn && c.CalTyp == 1; };
    if (!ReflActive() && ((ScaActive() && semivector(KufObj->Skalar->Cal)) ||
                          (SpeActive() && semivector(KufObj->Spe->Cal))))
        Chyby |= 1u << 4;
    return Chyby != 0;
}

std::string TResonForm::MsgImpossibleText() const {
    std::string s = "Resonator measurement is impossible - the following is required:\r\n\r\n"
                    "1. Either scalar or spectrum analyzer must be active (but not both).\r\n"
                    "2. Scalar analyzer power measurement mode must be OFF.\r\n"
                    "3. Spectrum analyzer Basic or Image Track mode must selected.\r\n"
                    "4. With semivector calibration, reflectometer must be active, too.\r\n"
                    "5. Selected display type must conform with the measurement device.\r\n\r\n"
                    "Errors:";
    // Each set bit from 1 to 6 adds " i,", and the last comma is then dropped, so Chyby = 0b10100
    // gives "Errors: 2, 4".
    for (int i = 1; i <= 6; ++i)
        if (Chyby & (1u << i))
            s += " " + std::to_string(i) + ",";
    if (s.back() == ',')
        s.pop_back();
    return s;
}

void TResonForm::MsgImpossible() {
    ShowMessage(MsgImpossibleText());
}

// --- Evaluation -------------------------------------------------------------------------

int32_t TResonForm::FindResonT(int method, TReson& res) {
    const TData d = PowerData();
    method = std::clamp(method, 0, 3);
    // The level ratio comes from the dB stored for the clamped method.
    const Extended r = ResonLevelRatio(DbForMethod[static_cast<std::size_t>(method)]);
    Extended compQ = 0;
    switch (method) {
    case 0:
    case 1:
        return SimpleFit(d.f, d.values, d.n, res, method == 1, r, compQ);
    case 2:
        return FitLorentz3(d.f, d.values, d.n, res, r);
    default: {
        const int32_t smoo =
            StrToIntRange(edSmooth->text().trimmed().toLatin1().toStdString(), 0, 0, 100, 1);
        edSmooth->setText(QString::number(smoo));
        std::vector<Extended> picked(d.values);
        // picked starts as a copy of the raw values and is smoothed only when the window and the
        // point count are both non-zero.
        if (smoo > 0 && d.n > 0)
            MovingAverage(d.values, picked, d.n, smoo);
        // The initial guess is a Simple 1 fit on the smoothed data, using Simple 1's dB. If it
        // fails, its code is returned and no advanced fit runs.
        const int32_t code =
            SimpleFit(d.f, picked, d.n, res, false, ResonLevelRatio(DbForMethod[0]), compQ);
        if (code != ResonOk)
            return code;
        // The advanced fit gets both the raw and the smoothed values and uses the Advanced dB. It
        // refines the res that SimpleFit just filled.
        return FitAdvanced(d.f, d.values, picked, res, ResonLevelRatio(DbForMethod[3]), d.n);
    }
    }
}

int32_t TResonForm::FindResonR() {
    // With no reflection array the count is 0 and the fit gets empty data.
    const int32_t n = MeasRfl ? ShownCount() : 0;
    std::vector<Extended> f(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        f[i] = FreToHz(KufObj->Fr[i]);
    Reso.Typ = TResponse::Refl;
    const int32_t code = FitReflResonance(f, {MeasRfl, static_cast<std::size_t>(n)}, n, Reso);
    if (code != ResonOk) {
        ClearResults();
        SetLabel(lbQuaL, "Error", Red);
    } else {
        ShowResults();
    }
    // The verdict must belong to the values now shown, not to an earlier
    // peak or dip.
    RunTest(false);
    return code;
}

void TResonForm::FindReson() {
    Sbar1->clear();
    Reso.Typ = static_cast<TResponse>(PeakDipIndex());
    const bool refl = Reso.Typ == TResponse::Refl;
    // A reflection needs the reflectometer, and a peak or dip needs the scalar or spectrum
    // analyzer. Otherwise the status line says so and no fit runs.
    if ((refl && !ReflActive()) || (!refl && !ScaActive() && !SpeActive())) {
        ClearResults();
        SetLabel(lbFreq, "Error", Lime);
        ShowNoTestResult();
        Sbar1->setText("Appropriate measurement device not selected");
        return;
    }
    int32_t code = 0;
    if (refl) {
        code = FindResonR();
    } else {
        const int m = std::clamp(cbMethod->currentIndex(), 0, 3);
        Method = static_cast<TMethod>(m);
        // The dB edit is stored into the current method's slot before fitting, so an edit that was
        // never left still counts.
        DbForMethod[static_cast<std::size_t>(m)] = ReadDb(edDbForS, 1e-10L, 3);
        code = FindResonT(m, Reso);
        if (code != ResonOk) {
            ClearResults();
            SetLabel(lbQuaL, "Error", Red);
            // Measured points may still give a verdict; every other source
            // has none now.
            RunTest(true);
        } else {
            ShowResults();
            RunTest(false);
        }
    }
    // The status line shows the fit code's text on both the success and the failure paths.
    Sbar1->setText(Latin(ResonErrorText(code)));
}

// Overwrites the measured arrays in place: a reflection gets the complex model, and a peak or dip
// gets the model power ratio back in dB, the inverse of PowerData. Callers must keep a
// TMeasuredCopy alive. The array choice (scalar if active, else spectrum) matches PowerData.
void TResonForm::ComputeResonCurve(const TReson& res) {
    const int32_t n = ShownCount();
    Extended* levels = ScaActive() ? MeasSca : MeasSpe;
    for (int32_t i = 0; i < n; ++i) {
        const Extended f = FreToHz(KufObj->Fr[i]);
        if (res.Typ == TResponse::Refl) {
            if (MeasRfl)
                MeasRfl[i] = res.ReflModel(f);
        } else if (levels) {
            levels[i] = PowerRatioToDb(res.Model(f));
        }
    }
}

// --- Showing -----------------------------------------------------------------------------

void TResonForm::LabelsForType() {
    // Only index 1 shows "Peak", so both Refl and Dip show "Dip".
    lbPeakDip0->setText(PeakDipIndex() == 1 ? "Peak" : "Dip");
    lbQtype->setText(ShowQu ? "QU" : "QL");
    lbQo1->setText(ShowQu ? "Q_loaded" : "Q_unload");
}

void TResonForm::ShowResults() {
    LabelsForType();
    // Fo is in Hz and the label is in MHz, so Fo = 10e6 shows "  10.000".
    SetLabel(lbFreq, Fmt("%8.3f", Reso.Fo / 1e6L), Lime);
    SetLabel(lbQuaL, Fmt("%8.1f", ShowQu ? Reso.Qo : Reso.Ql), Lime);
    lbQo->setText(Latin(Fmt("%8.1f", ShowQu ? Reso.Ql : Reso.Qo)));
    lbCpl->setText(Latin(Fmt("%8.3f", Reso.Cpl)));
    // For a reflection Tr is a voltage ratio; for a peak or dip it is a power ratio.
    const Extended db =
        Reso.Typ == TResponse::Refl ? VoltRatioToDb(Reso.Tr) : PowerRatioToDb(Reso.Tr);
    lbPeakDip->setText(Latin(Fmt("%8.2f", db)));
}

void TResonForm::ClearResults() {
    for (QLabel* l : {lbFreq, lbQuaL, lbQo, lbCpl, lbPeakDip})
        l->clear();
    SetPanelColour(Panel1, ButtonFace);
    lbJbvQ->clear();
    // The status reads "No data" while the test is active and "Inactive" otherwise.
    lbQstatus->setText(cbTestOn->isChecked() ? "No data" : "Inactive");
}

void TResonForm::RunTest(bool afterFailure) {
    // With the test off, the panel stays as ClearResults left it.
    if (!cbTestOn->isChecked())
        return;
    DbCompar = ReadDb(edDb, 0.1L, 3);
    const int src = std::clamp(cbSrcCurve->currentIndex(), 0, 3);
    const bool refl = Reso.Typ == TResponse::Refl;
    bool have = false;
    switch (src) {
    case 0:
        if (!refl) {
            const TData d = PowerData();
            TReson t;
            t.Typ = Reso.Typ;
            // Refits the measured points in a temporary TReson so Reso stays as it is. It uses the
            // Simple 2 variant whenever the method is not Simple 1 and fits at the comparison
            // level. SimpleFit writes Qcompar itself.
            have = SimpleFit(d.f, d.values, d.n, t, cbMethod->currentIndex() != 0,
                             ResonLevelRatio(DbCompar), Qcompar) == ResonOk;
            Fcompar = t.Fo;
        }
        break;
    case 1: {
        Extended x1 = 0, x2 = 0;
        // The model's side points at DbCompar give Q as 1/(x2 - x1). A reflection, an invalid fit,
        // or points out of order give no result.
        if (!refl && Reso.Valid && Reso.SidePoints(DbCompar, x1, x2) && x2 > x1) {
            Qcompar = 1 / (x2 - x1);
            have = std::isfinite(static_cast<double>(Qcompar));
        }
        break;
    }
    case 2:
        Qcompar = Reso.Ql;
        have = Reso.Valid;
        break;
    default:
        Qcompar = Reso.Qo;
        have = Reso.Valid;
        break;
    }
    Qmin = StrToIntRange(edMinQ->text().toLatin1().toStdString(), Qmin, 10, 1000000, 0);
    if (have) {
        // For example, Qmin = 400 and Qcompar = 399.9 give "Fail" on a red panel.
        const bool pass = Qcompar >= Qmin;
        lbJbvQ->setText(Latin(Fmt("%8.1f", Qcompar)));
        lbQstatus->setText(pass ? "Pass" : "Fail");
        SetPanelColour(Panel1, pass ? Lime : Red);
    } else {
        ShowNoTestResult();
    }
    // Only the measured points' own fit has a frequency to show; without it
    // Fcompar is left over from an earlier sweep.
    if (afterFailure && have && src == 0)
        SetLabel(lbFreq, Fmt("%8.3f", Fcompar / 1e6L), Red);
}

void TResonForm::ShowNoTestResult() {
    // Does nothing while the test is off.
    if (!cbTestOn->isChecked())
        return;
    lbJbvQ->setText("Invalid");
    lbQstatus->setText("No data");
    SetPanelColour(Panel1, ButtonFace);
}

// --- Handlers ------------------------------------------------------------------------------

void TResonForm::bEvalClick() {
    // Evaluates only when no sweep is running and the requirement checks find nothing.
    if (Running())
        Beep();
    else if (NasielChyby())
        MsgImpossible();
    else
        FindReson();
}

void TResonForm::DrawClick(int button) {
    if (Running()) {
        Beep();
        return;
    }
    const int m = std::clamp(cbMethod->currentIndex(), 0, 3);
    DbForMethod[static_cast<std::size_t>(m)] = ReadDb(edDbForS, 1e-11L, 3);
    button = std::clamp(button, 0, 4);
    // Me redraws the measured data without fitting, so nothing needs to be restored.
    if (button == 0) {
        if (DrawTraces)
            DrawTraces();
        return;
    }
    // Copies the data before any fit or model writes over it. The model and the fit pens stay only
    // for the DrawTraces call below and are restored when DrawClick returns.
    const TMeasuredCopy keep(ShownCount());
    TReson curve;
    int32_t code = 0;
    TCurvePens pens = FitPens;
    if (PeakDipIndex() == 0) {
        // A reflection always goes through FindResonR, whatever the button. That call also updates
        // Reso, the labels and the test. Peak and dip draws fit into curve only, leaving Reso and
        // the labels alone.
        code = FindResonR();
        curve = Reso;
    } else {
        curve.Typ = static_cast<TResponse>(PeakDipIndex());
        code = FindResonT(DrawMethod[button], curve);
        pens = button == 4 ? FitPens : button == 3 ? LorentzPens : SimplePens;
    }
    Sbar1->setText(Latin(ResonErrorText(code)));
    if (code != ResonOk)
        return;
    ComputeResonCurve(curve);
    // Pen index t addresses PortColor directly, so traces 1 to 6 use indices 1 to 6.
    for (int t = 1; t <= 4; ++t)
        PortColor[static_cast<std::size_t>(t)] = pens.refl;
    PortColor[5] = pens.sca;
    PortColor[6] = pens.spe;
    if (DrawTraces)
        DrawTraces();
}

void TResonForm::cbMethodChange() {
    const int m = std::clamp(cbMethod->currentIndex(), 0, 3);
    Method = static_cast<TMethod>(m);
    // Shows the dB stored for the newly chosen method and clears results that came from the
    // previous one.
    edDbForS->setText(Latin(FloatToText3(DbForMethod[static_cast<std::size_t>(m)])));
    ClearResults();
}

void TResonForm::rgPeakDipClick() {
    // Only the labels change; values shown from the previous type stay until the next evaluation.
    Reso.Typ = static_cast<TResponse>(PeakDipIndex());
    LabelsForType();
}

void TResonForm::cbTestOnClick() {
    ClearResults();
}

void TResonForm::edDbForSExit() {
    const int m = std::clamp(cbMethod->currentIndex(), 0, 3);
    // Stores the edit into the slot of the method selected now.
    DbForMethod[static_cast<std::size_t>(m)] = ReadDb(edDbForS, 1e-10L, 3);
}

void TResonForm::SetShowQu(bool unloaded) {
    ShowQu = unloaded;
    // The two menu checks are kept opposite each other.
    miQL->setChecked(!unloaded);
    miQU->setChecked(unloaded);
    LabelsForType();
    // Shown values are redrawn with the Q swapped when Reso is valid, and cleared otherwise.
    if (Reso.Valid)
        ShowResults();
    else
        ClearResults();
}

// --- Settings -------------------------------------------------------------------------------

void TResonForm::ReadStp(const TIniFile& ini) {
    // Uses 1024x768 when there is no screen. The position is clamped so the corner stays at least
    // 50 pixels inside, for example a Left of 5000 on a 1920-wide screen becomes 1870.
    QSize screen(1024, 768);
    if (const QScreen* s = this->screen())
        screen = s->size();
    const int top = ini.ReadInteger(Section, "Top", y());
    const int left = ini.ReadInteger(Section, "Left", x());
    move(std::clamp(left, 0, std::max(0, screen.width() - 50)),
         std::clamp(top, 0, std::max(0, screen.height() - 50)));
    Qmin = std::clamp(ini.ReadInteger(Section, "Qmin", 400), 10, 1000000);
    edMinQ->setText(QString::number(Qmin));
    // The clamped type sets both Reso.Typ and the radio button, so the two agree.
    const int typ = std::clamp(ini.ReadInteger(Section, "CurveType", 1), 0, 2);
    Reso.Typ = static_cast<TResponse>(typ);
    SetPeakDipIndex(typ);
    const int method = std::clamp(ini.ReadInteger(Section, "Method", 0), 0, 3);
    Method = static_cast<TMethod>(method);
    cbMethod->setCurrentIndex(method);
    const char* keys[4] = {"DbForSimp1", "DbForSimp2", "DbFor3L", "DbForAdv"};
    const TDbForMethod defaults{3, 3, 3, 6};
    for (std::size_t i = 0; i < 4; ++i) {
        int32_t err = 0;
        // Stored dB values below 0.1, or that fail to parse, fall back to 3, 3, 3 and 6.
        const Extended v =
            StrToFloatRange(ini.ReadString(Section, keys[i], ""), 0, err, defaults[i], 0.1L, 1e38L);
        DbForMethod[i] = err == 0 ? v : defaults[i];
    }
    edDbForS->setText(Latin(FloatToText3(DbForMethod[static_cast<std::size_t>(method)])));
    int32_t err = 0;
    DbCompar = StrToFloatRange(ini.ReadString(Section, "DbCompar", "3.0103"), 0, err, 3.0103L, 0.1L,
                               1e38L);
    if (err != 0)
        DbCompar = 3.0103L;
    edDb->setText(Latin(FloatToText3(DbCompar)));
    // The smoothing text is copied unchecked; textChanged moves the spin box, and FindResonT
    // validates the value when it is used.
    edSmooth->setText(Latin(ini.ReadString(Section, "SmooWin", "7")));
    cbSrcCurve->setCurrentIndex(std::clamp(ini.ReadInteger(Section, "SrcCurve", 0), 0, 3));
    // Called after the other fields are set, so its labels and results match them.
    SetShowQu(ini.ReadBool(Section, "ShowQu", false));
    // The default is the current visibility. Showing the window also runs the requirement checks.
    if (ini.ReadBool(Section, "Visible", isVisible())) {
        show();
        if (NasielChyby())
            MsgImpossible();
    }
}

void TResonForm::WriteStp(TIniFile& ini) {
    // The type and Qmin are taken from the widgets first, so the stored values match what is
    // shown.
    Reso.Typ = static_cast<TResponse>(PeakDipIndex());
    Qmin = StrToIntRange(edMinQ->text().toLatin1().toStdString(), Qmin, 10, 1000000, 0);
    ini.WriteBool(Section, "Visible", isVisible());
    ini.WriteInteger(Section, "Top", y());
    ini.WriteInteger(Section, "Left", x());
    ini.WriteInteger(Section, "Qmin", Qmin);
    ini.WriteInteger(Section, "CurveType", static_cast<int>(Reso.Typ));
    ini.WriteInteger(Section, "Method", static_cast<int>(Method));
    const char* keys[4] = {"DbForSimp1", "DbForSimp2", "DbFor3L", "DbForAdv"};
    for (std::size_t i = 0; i < 4; ++i)
        ini.WriteString(Section, keys[i], FloatToText3(DbForMethod[i]));
    // DbCompar and SmooWin are written as the raw edit text; ReadStp checks them again when
    // reading.
    ini.WriteString(Section, "DbCompar", edDb->text().toLatin1().toStdString());
    ini.WriteString(Section, "SmooWin", edSmooth->text().toLatin1().toStdString());
    ini.WriteInteger(Section, "SrcCurve", cbSrcCurve->currentIndex());
    ini.WriteBool(Section, "ShowQu", ShowQu);
}

TResonForm* CreateResonForm(TForm1& form) {
    // A second call returns null and changes nothing.
    if (ResonForm)
        return nullptr;
    ResonForm = new TResonForm(&form, &form);
    // After each sweep it evaluates only when the window is visible and Continuous is checked.
    SweepHooks.ResonatorSweep = [] {
        if (ResonForm && ResonForm->isVisible() && ResonForm->BcontMeas)
            ResonForm->FindReson();
    };
    // The menu command shows the window only when it is hidden, and then runs the requirement
    // checks.
    form.SetCommand("miResonClick", [](QAction*) {
        if (!ResonForm || ResonForm->isVisible())
            return;
        ResonForm->show();
        if (ResonForm->NasielChyby())
            ResonForm->MsgImpossible();
    });
    return ResonForm;
}
