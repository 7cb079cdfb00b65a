#pragma once
// The "Resonator Measurement" window: checks that the instrument is set up
// for a resonator measurement, evaluates the last sweep (reflection, peak or
// dip; four methods for peak and dip), shows frequency, loaded and unloaded
// Q, coupling and the response at resonance, runs a Q pass/fail test and
// draws the fitted curves in place of the measured traces for a moment.
// With "Continuous" checked the sweep loop evaluates after every sweep
// (SweepHooks.ResonatorSweep).
//
// The data are the shown points of the last sweep: frequencies from the
// sweep table, the corrected reflection (MeasRfl), or the scalar levels
// (MeasSca) when the scalar analyzer is active and else the spectrum levels
// (MeasSpe), taken as power ratios.

#include "calib/Reson.h"
#include "core/Konst.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TForm1;
class TIniFile;

using TDbForMethod = std::array<Extended, 4>;

class TResonForm : public QWidget {
    Q_OBJECT
  public:
    // Built in code; reads its section of `form`'s layout file (unless the
    // start-up was abandoned) and adds its writer to the form's list.
    explicit TResonForm(TForm1* form, QWidget* parent = nullptr);
    ~TResonForm() override;

    // --- Operations ----------------------------------------------------------
    // Evaluates the last sweep with the chosen type and method and shows it.
    void FindReson();
    // True when the present set-up does not allow a resonator measurement;
    // the reasons are bits 2..4 of Chyby.
    bool NasielChyby();
    // The requirement message for the bits of Chyby.
    std::string MsgImpossibleText() const;
    void MsgImpossible();
    // Peak or dip evaluation with `method` into `res`; the code of the fit.
    int32_t FindResonT(int method, TReson& res);
    // Reflection evaluation into Reso; shows it and runs the test on it.
    int32_t FindResonR();
    // The model at every shown frequency into the measured data.
    void ComputeResonCurve(const TReson& res);

    // --- Handlers ---------------------------------------------------------------
    void bEvalClick();
    // Draw button: 0 Me, 1 Si1, 2 Si2, 3 3pt, 4 Ad.
    void DrawClick(int button);
    void cbMethodChange();
    void rgPeakDipClick();
    void cbTestOnClick();
    void edDbForSExit();
    void SetShowQu(bool unloaded);
    // The pass/fail test on Reso (when active); without a result the panel
    // reads "Invalid", "No data" in the button face colour.
    void RunTest(bool afterFailure);
    void ShowNoTestResult();
    void ClearResults();
    void ShowResults();

    // --- Layout section "ResonForm" ---------------------------------------------
    void ReadStp(const TIniFile& ini);
    void WriteStp(TIniFile& ini);

    // --- Fields -----------------------------------------------------------------
    TReson Reso;
    uint8_t Chyby = 0;
    TMethod Method = TMethod::Simple1;
    TDbForMethod DbForMethod{3, 3, 3, 6};
    Extended DbCompar = 3.0103L;
    Extended Qcompar = 0;
    Extended Fcompar = 0;
    int32_t Qmin = 400;
    bool ShowQu = false;
    bool BcontMeas = false;

    // --- Components ---------------------------------------------------------------
    QLabel *lbFreq = nullptr, *lbFunit = nullptr, *lbQuaL = nullptr, *lbQtype = nullptr;
    QLabel *lbCpl = nullptr, *lbQo = nullptr, *lbQo1 = nullptr;
    QLabel *lbPeakDip = nullptr, *lbPeakDip0 = nullptr;
    QMenu* pmenuQtyp = nullptr;
    QAction *miQL = nullptr, *miQU = nullptr;
    QToolButton *sbBlank = nullptr, *sbRefresh = nullptr, *sbSmoo = nullptr;
    QToolButton *sbInput = nullptr, *sbSimp1 = nullptr, *sbSimp2 = nullptr;
    QToolButton *sbLorentz = nullptr, *sbSmart = nullptr;
    QLineEdit *edDb = nullptr, *edMinQ = nullptr;
    QComboBox* cbSrcCurve = nullptr;
    QCheckBox* cbTestOn = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel *lbJbvQ = nullptr, *lbQstatus = nullptr;
    QRadioButton *rbRefl = nullptr, *rbPeak = nullptr, *rbDip = nullptr;
    QButtonGroup* rgPeakDip = nullptr;
    QComboBox* cbMethod = nullptr;
    QLineEdit* edDbForS = nullptr;
    QLineEdit* edSmooth = nullptr;
    QSpinBox* udSmooth = nullptr;
    QPushButton *bEval = nullptr, *bHelp = nullptr, *bRunStop = nullptr;
    QCheckBox* cbContMeas = nullptr;
    QLabel* Sbar1 = nullptr;

    // The response type chosen in rgPeakDip (0 Refl, 1 Peak, 2 Dip).
    int PeakDipIndex() const;
    void SetPeakDipIndex(int index);

    // Draws the measured traces from the measured data (the display's
    // conversion and redraw); tests replace it to see what would be drawn.
    std::function<void()> DrawTraces;
    // The help at a keyword; nothing until the help is installed.
    std::function<void(const std::string& keyword)> Help;

  private:
    struct TData {
        std::vector<Extended> f;      // Hz
        std::vector<Extended> values; // power ratios
        int32_t n = 0;
    };
    // The shown points as frequencies and power ratios (Peak, Dip).
    TData PowerData() const;
    int32_t ShownCount() const;
    void LabelsForType();
    Extended ReadDb(QLineEdit* ed, Extended minimum, Extended deflt) const;
    void SetPanelColour(QWidget* w, uint32_t rgb);
    bool Running() const;

    TForm1* form_ = nullptr;
};

// The one resonator window; null until the program creates it.
extern TResonForm* ResonForm;

// Makes ResonForm on `form`, connects the sweep loop's evaluation after
// every sweep, the Tools menu's "&Resonator..." item and the tool button.
TResonForm* CreateResonForm(TForm1& form);
