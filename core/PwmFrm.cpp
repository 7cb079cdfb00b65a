/*
 * Builds the non-modal, always-on-top power-meter dialog and wires it into the program's hooks.
 * The per-point hook hands each reading to GetReading, which clamps it, keeps it in lastDbm_ and
 * shows it either in dBm or through DbmToPowerText; switching units redraws from lastDbm_. The
 * frequency and offset fields are taken into the scalar detector and PwmOfsetDB when an edit loses
 * focus, when the dialog loses activation and before each run; edited text stays red until it is
 * taken. CreatePowerMeterWindow makes the single window, and the global PwmForm is reset to null
 * when it is destroyed, so every hook checks it before use.
 */
#include "core/PwmFrm.h"

#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/NewRut.h"
#include "core/NewStr.h"
#include "core/ScaDet.h"
#include "core/TmerD.h"
#include "ui/IniFile.h"
#include "ui/InpD.h"
#include "ui/Main.h"
#include "ui/MrkD.h"
#include "ui/SetApply.h"
#include "ui/StatFrm.h"
#include "ui/WindowHooks.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TPwmForm* PwmForm = nullptr;

namespace {

constexpr const char* Section = "PwmForm";
constexpr int DesignTop = 120;
constexpr int DesignLeft = 600;
// Readings are shown within this many dB of 0 dBm.
constexpr Extended ReadingLimit = 300;

// Core texts are 8-bit Latin-1, so they are widened byte for byte rather than decoded as UTF-8.
QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// Null when there is no KufObj or it holds no scalar analyzer; every caller checks before use.
TSkalar* Sca() {
    return KufObj ? KufObj->Skalar.get() : nullptr;
}

// Called after showing and closing, since the status rows reflect the power-meter mode that these
// change.
void ScaRows() {
    if (StatForm)
        StatForm->FillScaStatusAll();
}

} // namespace

TPwmForm::TPwmForm(const TIniFile* layout, QWidget* parent) : QDialog(parent) {
    setObjectName("PwmForm");
    setWindowTitle("W-meter");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setModal(false);
    resize(134, 154);

    Panel2 = new QFrame(this);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // A frame paints its palette's Window colour only with auto-fill on; without it the white
    // would not appear.
    Panel2->setAutoFillBackground(true);
    QPalette white = Panel2->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel2->setPalette(white);
    QFont big("Arial");
    big.setPixelSize(16);
    big.setBold(true);
    lbPwRead = new QLabel(Panel2);
    lbPwRead->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbPwUnit = new QLabel("dBm", Panel2);
    for (QLabel* l : {lbPwRead, lbPwUnit})
        l->setFont(big);
    auto* display = new QHBoxLayout(Panel2);
    display->addWidget(lbPwRead, 1);
    display->addWidget(lbPwUnit);

    gbUnits = new QGroupBox(this);
    rbDb = new QRadioButton("&dB", gbUnits);
    rbWatt = new QRadioButton("&W", gbUnits);
    rbDb->setChecked(true);
    auto* units = new QHBoxLayout(gbUnits);
    units->addWidget(rbDb);
    units->addWidget(rbWatt);
    connect(rbDb, &QRadioButton::clicked, this, &TPwmForm::rbDbClick);
    connect(rbWatt, &QRadioButton::clicked, this, &TPwmForm::rbWattClick);

    auto* panel1 = new QWidget(this);
    lbFpow = new QLabel("&Freq", panel1);
    edFpow = new QLineEdit(panel1);
    lbFpow->setBuddy(edFpow);
    lbOfs = new QLabel("&Offst", panel1);
    edOfs = new QLineEdit(panel1);
    lbOfs->setBuddy(edOfs);
    lbDB = new QLabel("dB", panel1);
    auto* fields = new QGridLayout(panel1);
    fields->addWidget(lbFpow, 0, 0);
    fields->addWidget(edFpow, 0, 1, 1, 2);
    fields->addWidget(lbOfs, 1, 0);
    fields->addWidget(edOfs, 1, 1);
    fields->addWidget(lbDB, 1, 2);
    // Focus leaving either edit takes its value; see eventFilter.
    for (QLineEdit* ed : {edFpow, edOfs})
        ed->installEventFilter(this);
    // textEdited fires only on user input, so the programmatic setText calls elsewhere leave the
    // colour alone.
    connect(edFpow, &QLineEdit::textEdited, this, [this] { Colour(edFpow, true); });
    connect(edOfs, &QLineEdit::textEdited, this, [this] { Colour(edOfs, true); });

    bZero = new QPushButton("&Zero", this);
    bKor = new QPushButton("Off", this);
    bPwmStart = new QPushButton("&Start", this);
    // In a QDialog, push buttons default to auto-default, and Enter in a field would then click
    // one of them.
    for (QPushButton* b : {bZero, bKor, bPwmStart})
        b->setAutoDefault(false);
    connect(bZero, &QPushButton::clicked, this, &TPwmForm::bZeroClick);
    connect(bKor, &QPushButton::clicked, this, &TPwmForm::bKorClick);
    connect(bPwmStart, &QPushButton::clicked, this, &TPwmForm::bPwmStartClick);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bZero);
    buttons->addWidget(bKor);
    buttons->addWidget(bPwmStart);

    auto* all = new QVBoxLayout(this);
    all->addWidget(Panel2);
    all->addWidget(gbUnits);
    all->addWidget(panel1);
    all->addLayout(buttons);

    // The stored position is clamped so the top-left corner stays at least 50 px inside the
    // screen: Left 3000 on a 1920-wide screen gives 1870. Without a screen, 1024x768 is assumed.
    int top = DesignTop, left = DesignLeft;
    if (layout) {
        top = layout->ReadInteger(Section, "Top", top);
        left = layout->ReadInteger(Section, "Left", left);
    }
    QSize screen(1024, 768);
    if (const QScreen* s = this->screen())
        screen = s->size();
    move(std::clamp(left, 0, std::max(0, screen.width() - 50)),
         std::clamp(top, 0, std::max(0, screen.height() - 50)));
    bZero->setMinimumWidth(bPwmStart->sizeHint().width());
    bKor->setVisible(false);
    // The window opens with the dialog only in power-meter mode; show() leads through showEvent to
    // FormShow.
    if (Sca() && Sca()->PowMeas)
        show();
}

// Setting both Text and WindowText lets the same call colour line edits and labels.
void TPwmForm::Colour(QWidget* w, bool red) {
    QPalette p = w->palette();
    p.setColor(QPalette::Text, red ? Qt::red : Qt::black);
    p.setColor(QPalette::WindowText, red ? Qt::red : Qt::black);
    w->setPalette(p);
}

void TPwmForm::SetReadingText(const std::string& number, const std::string& unit) {
    lbPwRead->setText(Latin1(number));
    lbPwUnit->setText(Latin1(unit));
}

// NaN means no reading: the value is dropped, and the unit keeps "dBm" only when ShowDbm (taken at
// the last FormShow) says dB was selected.
void TPwmForm::GetReading(Extended dbm) {
    if (std::isnan(dbm)) {
        haveReading_ = false;
        SetReadingText("", ShowDbm ? "dBm" : "");
        return;
    }
    // 412.7 becomes 300 and is shown as "300.00 dBm".
    dbm = std::clamp(dbm, -ReadingLimit, ReadingLimit);
    lastDbm_ = dbm;
    haveReading_ = true;
    Colour(lbPwRead, false);
    if (rbDb->isChecked()) {
        SetReadingText(FloatToTextFixed(dbm, 2), "dBm");
        return;
    }
    std::string number, unit;
    DbmToPowerText(number, unit, dbm);
    SetReadingText(number, unit);
}

// After a NaN, lastDbm_ still holds the previous value; only the returned flag tells it is stale.
bool TPwmForm::LastReading(Extended& dbm) const {
    dbm = lastDbm_;
    return haveReading_;
}

void TPwmForm::ClearReading() {
    Colour(lbPwRead, true);
}

void TPwmForm::MarkReadingCurrent() {
    Colour(lbPwRead, false);
}

// Requires only the scalar analyzer and its detector; a non-null Sca() also guarantees KufObj.
void TPwmForm::CitajFpow() {
    TSkalar* sk = Sca();
    if (!sk || !sk->Det)
        return;
    Extended hz = 0;
    const Extended present = FreToHz(sk->Det->GetFpow());
    // The present frequency is passed as the fallback; the detector changes only when the text is
    // accepted. The value is clamped in Hz, converted back, and clamped again in frequency units
    // in case the conversion rounds past a limit.
    if (StrToFloatSuffix(edFpow->text().toStdString(), hz, 'M', present)) {
        const int32_t f = HzToFre(ClampExt(FreToHz(KufObj->FreMin), hz, FreToHz(KufObj->FreMax)));
        sk->Det->SetFpow(ClampInt(KufObj->FreMin, f, KufObj->FreMax));
    }
    // Written back in every case, so rejected text reverts to the stored frequency.
    edFpow->setText(Latin1(FreToText(sk->Det->GetFpow(), false)));
    Colour(edFpow, false);
}

void TPwmForm::CitajPwmOfset() {
    TSkalar* sk = Sca();
    if (!sk)
        return;
    // With mode 0, text that is invalid or outside -1000..1000 yields the default, the present
    // offset: "2000" keeps it, "-3,5" stores -3.5. The error code is not used, and the field text
    // is not rewritten.
    int32_t err = 0;
    sk->PwmOfsetDB =
        StrToFloatRange(edOfs->text().toStdString(), 0, err, sk->PwmOfsetDB, -1000, 1000);
    Colour(edOfs, false);
}

void TPwmForm::SetFpowText(const std::string& text) {
    edFpow->setText(Latin1(text));
    Colour(edFpow, false);
}

void TPwmForm::SetOfsText(const std::string& text) {
    edOfs->setText(Latin1(text));
    Colour(edOfs, false);
}

// Runs on every show: the old reading turns red until a new one arrives, and both fields are
// refilled from the current detector and offset.
void TPwmForm::FormShow() {
    ClearReading();
    if (TSkalar* sk = Sca()) {
        if (sk->Det)
            edFpow->setText(Latin1(FreToText(sk->Det->GetFpow(), false)));
        edOfs->setText(Latin1(FloatToText3(sk->PwmOfsetDB)));
    }
    ShowDbm = rbDb->isChecked();
    lbPwUnit->setText(ShowDbm ? "dBm" : "");
    Colour(edFpow, false);
    Colour(edOfs, false);
    ScaRows();
    bKor->setText(PwmExtraCorr ? "ON" : "Off");
}

void TPwmForm::rbDbClick() {
    Extended shown = 0;
    // An empty label (nothing shown) does not read as a number, so the display is cleared rather
    // than redrawn.
    if (!TextToReal(lbPwRead->text().toStdString(), shown) || !haveReading_) {
        SetReadingText("", "dBm");
        haveReading_ = false;
        return;
    }
    GetReading(lastDbm_);
}

void TPwmForm::rbWattClick() {
    Extended shown = 0;
    lbPwUnit->setText("dBm");
    if (!TextToReal(lbPwRead->text().toStdString(), shown) || !haveReading_) {
        SetReadingText("", "");
        haveReading_ = false;
        return;
    }
    GetReading(lastDbm_);
}

void TPwmForm::bPwmStartClick() {
    RunStop();
}

void TPwmForm::bZeroClick() {
    ZeroPowerMeter();
}

void TPwmForm::bKorClick() {
    PwmExtraCorr = !PwmExtraCorr;
    bKor->setText(PwmExtraCorr ? "ON" : "Off");
}

// Writes the same "Top" and "Left" keys the constructor reads back.
void TPwmForm::WriteLayout(TIniFile& ini) const {
    ini.WriteBool(Section, "Visible", isVisible());
    ini.WriteInteger(Section, "Top", y());
    ini.WriteInteger(Section, "Left", x());
}

void TPwmForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// Any close, whether by the user or through ShowPowerMeterWindow(false), ends the power-meter mode
// and refreshes status rows and traces.
void TPwmForm::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    if (TSkalar* sk = Sca())
        sk->PowMeas = false;
    ScaRows();
    UpdateShownTraces();
}

void TPwmForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Losing activation while visible takes both fields, even unedited ones; unchanged text simply
    // stores the same values again.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) {
        CitajFpow();
        CitajPwmOfset();
    }
}

bool TPwmForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == edFpow)
            CitajFpow();
        else if (watched == edOfs)
            CitajPwmOfset();
    }
    // The base result is returned, so the edit still receives its own focus-out.
    return QDialog::eventFilter(watched, event);
}

// Does nothing before the window exists; raise() brings an already visible window to the front.
void ShowPowerMeterWindow(bool on) {
    if (!PwmForm)
        return;
    if (on) {
        PwmForm->show();
        PwmForm->raise();
    } else {
        PwmForm->close();
    }
}

TPwmForm* CreatePowerMeterWindow(TForm1& form) {
    // A second call returns the existing window and installs no hooks twice.
    if (PwmForm)
        return PwmForm;
    PwmForm = new TPwmForm(form.AutoIniFile.get(), &form);
    // The hooks below read the global PwmForm rather than capturing the pointer, so they stay
    // harmless after this resets it.
    QObject::connect(PwmForm, &QObject::destroyed, [] { PwmForm = nullptr; });
    form.LayoutWriters.push_back({Section, [](TIniFile& ini) {
                                      if (PwmForm)
                                          PwmForm->WriteLayout(ini);
                                  }});
    PointHooks.PowerMeterReading = [](Extended dbm) {
        if (PwmForm)
            PwmForm->GetReading(dbm);
    };
    SweepHooks.PowerMeterPrepare = [] {
        if (!PwmForm)
            return;
        PwmForm->CitajFpow();
        PwmForm->CitajPwmOfset();
        // Before a run, pending field text is taken and the reading marked current.
        PwmForm->MarkReadingCurrent();
    };
    SweepHooks.ZeroButton = [](const std::string& caption) {
        if (PwmForm)
            PwmForm->bZero->setText(Latin1(caption));
    };
    // The previous handler is kept and called first, so other windows still follow the run state.
    auto prevRun = SweepHooks.RunControls;
    SweepHooks.RunControls = [prevRun](bool running) {
        if (prevRun)
            prevRun(running);
        if (!PwmForm)
            return;
        PwmForm->bPwmStart->setText(running ? "&Stop" : "&Start");
        // Once a run stops, the shown value is no longer current and turns red.
        if (!running)
            PwmForm->ClearReading();
    };
    MainHooks.PowerMeterWindowVisible = [] { return PwmForm && PwmForm->isVisible(); };
    InstallWindowHook(form, ApplyHooks.PowerMeterWindow, [](bool on) {
        UpdateShownTraces();
        ShowPowerMeterWindow(on);
    });
    // Chained like RunControls; only DevInactive for device 1 closes this window.
    auto prevViews = MainHooks.DeviceViews;
    MainHooks.DeviceViews = [prevViews](int device, int event) {
        if (prevViews)
            prevViews(device, event);
        if (device == 1 && event == DevInactive)
            ShowPowerMeterWindow(false);
    };
    return PwmForm;
}
