#pragma once
// The scalar calibration wizard: takes a frequency-response calibration
// (Normal or Semivector) of whichever analyzer is active, the scalar
// network analyzer or the spectrum analyzer. The user connects a thru,
// sweeps once and finishes; the levels measured become the calibration.
//
// TakeCalibTrace runs the whole procedure; one form lives for the whole
// program (ScCalF). Whatever way it ends, the averaging or max hold and
// the analyzer's correction switch it turned off come back; Finish then
// switches the new calibration on.

#include "calib/ScaCal.h"

#include <QDialog>

#include <cstdint>
#include <set>
#include <string>

class QLineEdit;
class QPushButton;
class QToolButton;

class TScCalF : public QDialog {
    Q_OBJECT
  public:
    explicit TScCalF(QWidget* parent = nullptr);
    ~TScCalF() override;

    void TakeCalibTrace();
    // True when a requirement is unmet; Unmet holds their numbers.
    bool CheckCalPrerequisites();
    void ShowCalErrors();
    void RunCalSweep();
    void UpdateStatus();
    void DisableButtons();
    void EnableButtons();
    // The measured levels become the calibration of kind Ctyp of the active
    // analyzer (nothing without one); its correction is switched on.
    void StoreCalibration();

    void bFinishClick();
    void bAbortClick();
    void sbBlankClick();
    void sbRefreshClick();
    void sbGenPowClick();
    void sbScCalHlpClick();

    QLineEdit* edCalTyp = nullptr;
    QLineEdit* edCalStatus = nullptr;
    QLineEdit* edAction = nullptr;
    QPushButton* bCalSwp = nullptr;
    QPushButton* bFinish = nullptr;
    QPushButton* bAbort = nullptr;
    QToolButton* sbBlank = nullptr;
    QToolButton* sbRefresh = nullptr;
    QToolButton* sbGenPow = nullptr;
    QToolButton* sbScCalHlp = nullptr;

    TSkCalTyp Ctyp = 0;    // 0 Normal, 1 Semivector
    bool QuitCal = false;  // the user confirmed the abort
    bool Complete = false; // the calibration may be finished
    bool DataOK = false;   // the last sweep measured every point
    bool Stored = false;   // this run stored a calibration
    std::set<int> Unmet;   // requirement numbers CheckCalPrerequisites found

  public:
    // Esc and the title bar's close ask as Abort does.
    void reject() override;
};

// The one wizard, made by the program block; null until then.
extern TScCalF* ScCalF;

// The requirement message for the unmet numbers (ShowCalErrors' text).
std::string CalErrorsText(const std::set<int>& unmet);
