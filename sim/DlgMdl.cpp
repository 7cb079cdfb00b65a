/*
 * Builds a non-modal, always-on-top window for editing the simulated measurement model: four tabs
 * that correspond to model types, noise levels, the TDR method, and read-only cable data. Each
 * time it is shown, the boxes are filled from the target model, which is the model given at
 * construction or else ModelObj. Use reads every box back into a TModelSetup, clamping each value
 * into its range. It then assigns the result and refills the boxes so they show the values
 * actually taken. The window's position and visibility are stored under "ModelForm", and
 * AddModelLayoutWriter places that writer among the other windows' layout writers.
 */
#include "sim/DlgMdl.h"

#include "core/Cable1.h"
#include "core/FreLong.h"
#include "core/NewRut.h"
#include "core/NewStr.h"
#include "sim/FiltMain.h"
#include "ui/FitText.h"
#include "ui/IniFile.h"
#include "ui/InpD.h"
#include "ui/Main.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

TDlgModelHooks DlgModelHooks;
// Read by the layout writer when the layout is saved; while it is null, the window writes nothing.
TDlgModel* DlgModel = nullptr;

// The Notes button shows this text as it stands.
const char* const ModelNotesText =
    "TRANSMISSION:\r\nResonator is considered connected as a series impedance\r\nbetween a "
    "matched voltage source and a matched detector.\r\n(A device is matched with respect to a "
    "reference impedance Zo if its\r\nimpedance is equal to Zo.) In this case:\r\n  - Series "
    "resonance circuit (SRC) exhibits a peak-type response.\r\n  - Parallel resonance circuit "
    "(PRC) exhibits a dip-type response.\r\n\r\nREFLECTION:\r\nA PRC is considered connected "
    "directly to a matched voltage source.\r\n\r\nCOUPLING FACTOR C:\r\nDefined as ratio of "
    "power dissipated in the resonator to the power\r\ndissipated in external circuitry (ie in "
    "source and load impedances) at\r\nresonant frequency Fo. In case of transmission, "
    "C=R/(2*Zo), where R is\r\nimpedance of SRC or PRC at Fo. In case of reflection, C=R/Zo.";

namespace {

// Used both for the keys of ReadStp and WriteStp and as the layout writer's section name.
const char* const Section = "ModelForm";

// Tabs in the order the window shows them: Const, Lines, Resonator, Filter.
constexpr int TabTypes[4] = {ModelConst, ModelLines, ModelResonator, ModelFilter};

QLineEdit* NewEdit(QWidget* parent) {
    return new QLineEdit(parent);
}

void Show(QLineEdit* ed, const std::string& text) {
    ed->setText(WidgetText(text));
}

// An edit read in mode 1: out of range gives the nearer bound, unreadable
// text the default (the value shown).
Extended Taken(const QLineEdit* ed, Extended deflt, Extended lo, Extended hi) {
    int32_t err = 0;
    return StrToFloatRange(TextOf(ed->text()), 1, err, deflt, lo, hi);
}

// Loss factors are shown in exponent form and then normalised. The constructor sizes the loss
// boxes with this same function, so the width matches what is displayed.
std::string LossText(Extended k) {
    return NormalizeNumberText(FloatToTextExp(k, 13, true), 1, true);
}

} // namespace

// A type not in TabTypes falls back to tab 0 (Const). For example, ModelFilter gives 3.
int ModelTypeToTab(int typ) {
    for (int tab = 0; tab < 4; ++tab)
        if (TabTypes[tab] == typ)
            return tab;
    return 0;
}

// The index is clamped, so an out-of-range tab such as -1 maps to Const and anything above 3 maps
// to Filter.
int TabToModelType(int tab) {
    return TabTypes[std::clamp(tab, 0, 3)];
}

// `model` may be null. Target re-checks it on every use and then falls back to ModelObj, so a
// ModelObj set later is still found.
TDlgModel::TDlgModel(TIniFile* layout, QWidget* parent, TModel* model)
    : QDialog(parent), model_(model) {
    setWindowTitle("Model Menu");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    // Together with the stays-on-top flag, the window floats over the program without blocking
    // input to other windows.
    setModal(false);
    QFont font("Tahoma");
    font.setPixelSize(11);
    setFont(font);

    PageControl = new QTabWidget(this);
    auto* tsConst = new QWidget;
    auto* tsLines = new QWidget;
    auto* tsReson = new QWidget;
    auto* tsFilter = new QWidget;
    PageControl->addTab(tsConst, "Const");
    PageControl->addTab(tsLines, "Lines");
    PageControl->addTab(tsReson, "Resonator");
    PageControl->addTab(tsFilter, "Filter");

    EDMag = NewEdit(tsConst);
    EDPhase = NewEdit(tsConst);
    auto* cf = new QFormLayout(tsConst);
    cf->addRow("Mag", EDMag);
    cf->addRow("Phase (dg)", EDPhase);

    edInputL = NewEdit(tsLines);
    edOutputL = NewEdit(tsLines);
    edSerL2 = NewEdit(tsLines);
    edSerC2 = NewEdit(tsLines);
    edParL2 = NewEdit(tsLines);
    edParC2 = NewEdit(tsLines);
    edSerL1 = NewEdit(tsLines);
    edSerC1 = NewEdit(tsLines);
    edParL1 = NewEdit(tsLines);
    edParC1 = NewEdit(tsLines);
    edRload = NewEdit(tsLines);
    auto* lg = new QGridLayout(tsLines);
    lg->addWidget(new QLabel("Two lines with discontinuities", tsLines), 0, 0, 1, 4);
    lg->addWidget(new QLabel("Input line lenth (m)", tsLines), 1, 0);
    lg->addWidget(edInputL, 1, 1);
    lg->addWidget(new QLabel("Output line lenth (m)", tsLines), 1, 2);
    lg->addWidget(edOutputL, 1, 3);
    lg->addWidget(
        new QLabel("Between the lines: Serial L1+C1 followed by serial L2+C2 to Ground", tsLines),
        2, 0, 1, 4);
    // The captions and edit names are offset. Captions L1 to C2 edit the L2/C2 fields, which form
    // the junction between the lines, and captions L3 to C4 edit the L1/C1 fields, which form the
    // line end. Keep this pairing when editing rows.
    const struct {
        const char* label;
        QLineEdit* edit;
    } junction[] = {{"L1 (nH)", edSerL2},
                    {"C1 (pF)", edSerC2},
                    {"L2 (nH)", edParL2},
                    {"C2 (pF)", edParC2}},
      end[] = {
          {"L3 (nH)", edSerL1}, {"C3 (pF)", edSerC1}, {"L4 (nH)", edParL1}, {"C4 (pF)", edParC1}};
    // Two label/edit pairs per row. For example, i = 0 goes to row 3, columns 0–1; i = 1 to row 3,
    // columns 2–3; and i = 2 to row 4, columns 0–1.
    for (int i = 0; i < 4; ++i) {
        lg->addWidget(new QLabel(junction[i].label, tsLines), 3 + i / 2, (i % 2) * 2);
        lg->addWidget(junction[i].edit, 3 + i / 2, (i % 2) * 2 + 1);
    }
    lg->addWidget(new QLabel("End: Serial L3+C3 followed by Rload//(L4+C4) to Ground", tsLines), 5,
                  0, 1, 4);
    for (int i = 0; i < 4; ++i) {
        lg->addWidget(new QLabel(end[i].label, tsLines), 6 + i / 2, (i % 2) * 2);
        lg->addWidget(end[i].edit, 6 + i / 2, (i % 2) * 2 + 1);
    }
    lg->addWidget(new QLabel("Load resistance Rload (ohm)", tsLines), 8, 0, 1, 3);
    lg->addWidget(edRload, 8, 3);

    EDResFreq = NewEdit(tsReson);
    EDUnloadedQuality = NewEdit(tsReson);
    EDCouplFactor = NewEdit(tsReson);
    // Item index 0 or 1 corresponds to DipS21 false or true, and to Invert false or true on the
    // next group; FormShow and Settings rely on this.
    rgDip = new TRadioGroup("TRANSMISSION", {"Peak", "Dip"}, tsReson);
    rgInvert = new TRadioGroup("CURVE INVERSION", {"Normal: T(f)", "Inverted: 1 - T(f)"}, tsReson);
    bNotes = new QPushButton("Notes...", tsReson);
    // Because this button is not auto-default, Enter in a box still triggers the default Use
    // button instead of opening the notes.
    bNotes->setAutoDefault(false);
    auto* rg = new QGridLayout(tsReson);
    auto* rf = new QFormLayout;
    rf->addRow("Reson frequency (Hz)", EDResFreq);
    rf->addRow("Unloaded quality", EDUnloadedQuality);
    rf->addRow("Coupling factor", EDCouplFactor);
    rg->addLayout(rf, 0, 0);
    rg->addWidget(bNotes, 1, 0);
    rg->addWidget(rgDip, 0, 1);
    rg->addWidget(rgInvert, 1, 1);

    bFilter = new QPushButton("Define...", tsFilter);
    bFilter->setAutoDefault(false);
    auto* fl = new QVBoxLayout(tsFilter);
    fl->addWidget(bFilter);
    fl->addStretch();

    auto* gbNoise = new QGroupBox("NOISE (0 to 1)", this);
    edRcNoise = NewEdit(gbNoise);
    edRcNoise->setToolTip("Uncertainty circle radius");
    edTrNoise = NewEdit(gbNoise);
    edTrNoise->setToolTip("Relative mean noise power");
    auto* nf = new QFormLayout(gbNoise);
    nf->addRow("Reflection", edRcNoise);
    nf->addRow("Transmission", edTrNoise);

    auto* GroupBox2 = new QGroupBox("CABLE", this);
    edCharImp = NewEdit(GroupBox2);
    edVeloc = NewEdit(GroupBox2);
    edKc = NewEdit(GroupBox2);
    edKd = NewEdit(GroupBox2);
    // The cable values are display only. They change through the Cable Manager, after which
    // FillCable refreshes them.
    for (QLineEdit* ed : {edCharImp, edVeloc, edKc, edKd})
        ed->setReadOnly(true);
    bCblMenu = new QPushButton("&Cable Manager...", GroupBox2);
    bCblMenu->setAutoDefault(false);
    auto* cb = new QFormLayout(GroupBox2);
    cb->addRow("Char impedance", edCharImp);
    cb->addRow("Velocity factor", edVeloc);
    cb->addRow("Cond loss factor", edKc);
    cb->addRow("Diel loss factor", edKd);
    cb->addRow(bCblMenu);

    auto* gbTdrMethod = new QGroupBox("&TDR METHOD", this);
    RBVector = new QRadioButton("Vector", gbTdrMethod);
    RBMarconi = new QRadioButton("Marconi", gbTdrMethod);
    RBWiltron = new QRadioButton("Wiltron", gbTdrMethod);
    auto* tm = new QVBoxLayout(gbTdrMethod);
    // Each button as wide as its caption: the group widens with the noise
    // boxes above it, and a click beside a caption is no choice.
    for (QRadioButton* rb : {RBVector, RBMarconi, RBWiltron})
        tm->addWidget(rb, 0, Qt::AlignLeft);

    // Every number box as wide as the widest value it shows.
    for (QLineEdit* ed : {edRcNoise, edTrNoise, EDMag, EDPhase, EDUnloadedQuality, EDCouplFactor,
                          edInputL, edOutputL, edRload, edSerL1, edSerC1, edParL1, edParC1, edSerL2,
                          edSerC2, edParL2, edParC2, edCharImp, edVeloc})
        FitEditTo(ed, Text3Extremes());
    // The resonance frequency box is sized for the frequency text format rather than the
    // three-digit number format.
    FitEditTo(EDResFreq, FreTextExtremes(false));
    for (QLineEdit* ed : {edKc, edKd})
        FitEditTo(ed, {LossText(-8.888888888888e-12L), LossText(8.888888888888e12L)});

    bUse = new QPushButton("&Use", this);
    // Pressing Enter anywhere in the window applies the boxes to the model.
    bUse->setDefault(true);
    bClose = new QPushButton("Close", this);
    bClose->setAutoDefault(false);

    connect(bUse, &QPushButton::clicked, this, &TDlgModel::bUseClick);
    connect(bClose, &QPushButton::clicked, this, &TDlgModel::bCloseClick);
    connect(bNotes, &QPushButton::clicked, this, &TDlgModel::bNotesClick);
    connect(bFilter, &QPushButton::clicked, this, &TDlgModel::bFilterClick);
    connect(bCblMenu, &QPushButton::clicked, this, &TDlgModel::bCblMenuClick);

    auto* right = new QVBoxLayout;
    right->addWidget(gbNoise);
    right->addWidget(gbTdrMethod);
    right->addWidget(bUse);
    right->addWidget(bClose);
    right->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(PageControl);
    left->addWidget(GroupBox2);
    auto* all = new QHBoxLayout(this);
    all->addLayout(left, 1);
    all->addLayout(right);
    resize(403, 289);

    // The stored Visible flag may show the window right away. That triggers showEvent, which fills
    // the boxes.
    if (layout)
        ReadStp(*layout);
}

TModel* TDlgModel::Target() const {
    return model_ ? model_ : ModelObj;
}

void TDlgModel::ReadStp(const TIniFile& ini) {
    // 1024×768 is assumed when the window has no screen yet.
    QSize screen(1024, 768);
    if (const QScreen* s = this->screen())
        screen = s->size();
    const int top = ini.ReadInteger(Section, "Top", y());
    const int left = ini.ReadInteger(Section, "Left", x());
    // Keeps the top-left corner on screen with at least 50 pixels to spare. For example, on a
    // 1920-pixel-wide screen a stored Left of 5000 becomes 1870, and a negative value becomes 0.
    move(std::clamp(left, 0, std::max(0, screen.width() - 50)),
         std::clamp(top, 0, std::max(0, screen.height() - 50)));
    // A missing key keeps the current visibility.
    setVisible(ini.ReadBool(Section, "Visible", isVisible()));
}

void TDlgModel::WriteStp(TIniFile& ini) const {
    ini.WriteBool(Section, "Visible", isVisible());
    ini.WriteInteger(Section, "Top", y());
    ini.WriteInteger(Section, "Left", x());
}

// Runs on every show, so any box edited but not applied is overwritten with the model's values.
void TDlgModel::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TDlgModel::FormShow() {
    FillCable();
    FillModel();
    const TModel* m = Target();
    if (!m)
        return;
    rgDip->SetItemIndex(m->DipS21 ? 1 : 0);
    rgInvert->SetItemIndex(m->Invert ? 1 : 0);
    QRadioButton* how[3] = {RBVector, RBMarconi, RBWiltron};
    // HowTdr values above 2 check Wiltron.
    how[std::min<int>(m->HowTdr, 2)]->setChecked(true);
    PageControl->setCurrentIndex(ModelTypeToTab(m->Typ));
}

void TDlgModel::FillCable() {
    // Without a cable object, the default cable data are shown.
    const TCableData& c = CableObj ? CableObj->Data : CableDefaults;
    Show(edCharImp, FloatToText3(c.Z));
    Show(edVeloc, FloatToText3(c.V));
    Show(edKc, LossText(c.Kc));
    Show(edKd, LossText(c.Kd));
}

void TDlgModel::FillModel() {
    const TModel* m = Target();
    if (!m)
        return;
    auto real = [](QLineEdit* ed, Extended v) { Show(ed, FloatToText3(v)); };
    real(edRcNoise, m->Runcert);
    real(edTrNoise, m->TrUncert);
    real(EDMag, m->RconstMag);
    real(EDPhase, m->RconstArg);
    // The model stores Hz. HzToFre converts to the frequency units that FreToText expects.
    Show(EDResFreq, FreToText(HzToFre(m->Freson), false));
    real(EDUnloadedQuality, m->Quality);
    real(EDCouplFactor, m->Coupling);
    real(edInputL, m->Length2);
    real(edOutputL, m->Length1);
    real(edRload, m->Rload);
    // Inductances are stored in henry and shown in nH (×1e9). For example, 2.2e-9 H shows as 2.2.
    for (auto [ed, v] : {std::pair{edSerL1, m->L1ser},
                         {edParL1, m->L1par},
                         {edSerL2, m->L2ser},
                         {edParL2, m->L2par}})
        real(ed, v * 1e9L);
    // Capacitances are stored in farad and shown in pF (×1e12).
    for (auto [ed, v] : {std::pair{edSerC1, m->C1ser},
                         {edParC1, m->C1par},
                         {edSerC2, m->C2ser},
                         {edParC2, m->C2par}})
        real(ed, v * 1e12L);
}

// Starts from the target's current setup, so fields the window does not show keep their values.
// Without a target, it starts from a default TModelSetup. `invert` is returned separately because
// it lies outside the TModelSetup part.
TModelSetup TDlgModel::Settings(bool& invert) const {
    const TModel* m = Target();
    TModelSetup s = m ? static_cast<const TModelSetup&>(*m) : TModelSetup{};
    invert = m && m->Invert;
    constexpr Extended Big = 1e12L;
    s.Runcert = Taken(edRcNoise, s.Runcert, 0, Big);
    s.TrUncert = Taken(edTrNoise, s.TrUncert, 0, Big);
    s.RconstMag = Taken(EDMag, 1, 0, Big);
    s.RconstArg = Taken(EDPhase, s.RconstArg, -180, 180);
    Extended f = s.Freson;
    // Only a successful parse replaces Freson, and the new value is clamped to 1..1e12. Unreadable
    // text keeps the stored frequency.
    if (StrToFloatSuffix(TextOf(EDResFreq->text()), f, 'M', s.Freson))
        s.Freson = ClampExt(1, f, Big);
    s.Quality = Taken(EDUnloadedQuality, s.Quality, 1e-12L, Big);
    s.Coupling = Taken(EDCouplFactor, s.Coupling, 1e-12L, Big);
    s.Length2 = Taken(edInputL, s.Length2, 0, Big);
    s.Length1 = Taken(edOutputL, s.Length1, 0, Big);
    s.Rload = Taken(edRload, s.Rload, 1e-6L, Big);
    for (auto [ed, v] : {std::pair{edSerL1, &s.L1ser},
                         {edParL1, &s.L1par},
                         {edSerL2, &s.L2ser},
                         {edParL2, &s.L2par}})
        *v = Taken(ed, *v * 1e9L, 0, Big) / 1e9L;
    for (auto [ed, v] : {std::pair{edSerC1, &s.C1ser},
                         {edParC1, &s.C1par},
                         {edSerC2, &s.C2ser},
                         {edParC2, &s.C2par}})
        *v = Taken(ed, *v * 1e12L, 1e-6L, Big) / 1e12L;
    s.DipS21 = rgDip->ItemIndex() == 1;
    invert = rgInvert->ItemIndex() == 1;
    // When neither Marconi nor Wiltron is checked, Vector is used.
    s.HowTdr = RBMarconi->isChecked()   ? TdrMarconi
               : RBWiltron->isChecked() ? TdrWiltron
                                        : TdrVector;
    // The model type comes from the tab that is open when Use is pressed.
    s.Typ = static_cast<uint8_t>(TabToModelType(PageControl->currentIndex()));
    return s;
}

void TDlgModel::bUseClick() {
    TModel* m = Target();
    if (!m)
        return;
    bool invert = false;
    // Only the TModelSetup base part of the model is assigned, and Invert is set separately.
    // FillModel then shows the clamped values that were actually stored.
    static_cast<TModelSetup&>(*m) = Settings(invert);
    m->Invert = invert;
    FillModel();
}

void TDlgModel::bCloseClick() {
    // accept hides the window. DlgModel keeps pointing at it, so its layout is still saved.
    accept();
}

void TDlgModel::bNotesClick() {
    ShowMessage(ModelNotesText);
}

void TDlgModel::bFilterClick() {
    // The filter window is created once, with this window's top-level window as parent, and then
    // reused. exec runs it modally.
    if (!FiltForm)
        FiltForm = new TFiltForm(window());
    FiltForm->exec();
}

void TDlgModel::bCblMenuClick() {
    // The hook is optional. The cable boxes are refreshed whether or not the Cable Manager ran.
    if (DlgModelHooks.OpenCableManager)
        DlgModelHooks.OpenCableManager();
    FillCable();
}

namespace {

// Layout sections written after the resonator window's, in their order.
constexpr const char* SectionsAfterReson[] = {"StatusForm", "TrackFrm", "Im3Frm",
                                              "MemoForm",   "MrkForm",  "MswList"};

// Used to place the writer when no "ResonForm" writer exists.
bool IsAfterReson(const TLayoutWriter& w) {
    return std::any_of(std::begin(SectionsAfterReson), std::end(SectionsAfterReson),
                       [&](const char* s) { return w.Section == s; });
}

} // namespace

// Inserts the writer right after "ResonForm" if present. Otherwise it goes before the first of the
// later sections, and at the end if none exist. For example, [A, ResonForm, StatusForm] becomes
// [A, ResonForm, ModelForm, StatusForm], and [A, TrackFrm] becomes [A, ModelForm, TrackFrm].
void AddModelLayoutWriter(std::vector<TLayoutWriter>& writers) {
    auto at = std::find_if(writers.begin(), writers.end(),
                           [](const TLayoutWriter& w) { return w.Section == "ResonForm"; });
    if (at != writers.end())
        ++at;
    else
        at = std::find_if(writers.begin(), writers.end(), IsAfterReson);
    // DlgModel is read when the layout is written, not when the writer is added, so a window
    // created later is still saved.
    writers.insert(at, TLayoutWriter{Section, [](TIniFile& ini) {
                                         if (DlgModel)
                                             DlgModel->WriteStp(ini);
                                     }});
}
