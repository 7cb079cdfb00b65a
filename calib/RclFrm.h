#pragma once
// The reflectometer recalibration wizard: leads the user through measuring
// the standards of the recalibration kit at the new reference plane, one
// after the other (the kit's load first, a sliding load at up to five
// positions), with ordinary sweeps of the sweep loop, then computes and
// installs the recalibration (TRflCal::ComputeRecal).
//
// DoRecalib runs the whole procedure; the main window creates the form for
// one run and frees it afterwards. Between the steps the form is shown
// modally; each step ends with Next Load, Next Sliding Load Position,
// Finish or a confirmed Abort.
//
// Whatever way the procedure ends, the reflectometer's averaging count is
// restored and the measurement buffers are freed; an abort or a failed
// computation also gives back the plane extension it switched off.

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QLineEdit;
class QPushButton;
class QBoxLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TRflEta;

// What the calibration wizards need from the application; each does
// nothing until installed.
struct TWizardHooks {
    // Opens the help at a keyword.
    std::function<void(const std::string& keyword)> Help;
};
extern TWizardHooks WizardHooks;

// Shared by the calibration wizards: their window parts (a read-only field
// in its titled box, a button of the ACTION box, the row of speed buttons
// with the wizard's own help button), whether the main generator's output
// power can be set, the power question, and the help.
QGroupBox* WizardField(const char* title, QLineEdit*& edit, const char* name, QWidget* parent);
QPushButton* WizardActionButton(QWidget* parent, QBoxLayout* box, const char* name,
                                const char* caption);
struct TWizardSpeedButtons {
    QToolButton* Blank;
    QToolButton* Refresh;
    QToolButton* GenPow;
    QToolButton* Help;
};
TWizardSpeedButtons WizardSpeedRow(QWidget* parent, QBoxLayout* top, const char* helpName,
                                   const char* helpHint);
bool GenPowerSettable();
void WizardGenPower();
void WizardHelp(const std::string& keyword);

class TRclF : public QDialog {
    Q_OBJECT
  public:
    explicit TRclF(QWidget* parent = nullptr);
    ~TRclF() override;

    void DoRecalib();

    // Enables and texts from the fields (see the step rules in the source).
    void UpdateStatus();

    void bRclSwpClick();
    void bNxtLoadClick();
    void bNxtPositClick();
    void bFinishClick();
    void bAbortClick();
    void sbBlankClick();
    void sbRefreshClick();
    void sbGenPowClick();
    void sbRclHlpClick();

    QLineEdit* edLoad = nullptr;
    QLineEdit* edRclStatus = nullptr;
    QLineEdit* edAction = nullptr;
    QPushButton* bNxtLoad = nullptr;
    QPushButton* bNxtPosit = nullptr;
    QPushButton* bRclSwp = nullptr;
    QPushButton* bFinish = nullptr;
    QPushButton* bAbort = nullptr;
    QToolButton* sbBlank = nullptr;
    QToolButton* sbRefresh = nullptr;
    QToolButton* sbGenPow = nullptr;
    QToolButton* sbRclHlp = nullptr;

    TRflEta* Eta = nullptr;
    bool MoznoSkoncitSlid = false; // a sliding load with a valid position may end
    bool QuitSlid = false;         // end the sliding-load positions
    bool FinisKlik = false;
    bool QuitCal = false; // the user aborted
    bool Skonci1 = false; // the current step is over
    bool DataOK = false;  // the last sweep measured every point
    int32_t jload = 0;    // current standard, 0 the load
    int32_t jpos = 0;     // steps so far; the sliding-load position
    int32_t Npos = 0;     // sliding-load positions measured
    bool CalComplete = false;
    bool BnextPosi = false;
    bool BnextLoad = false;
    bool Bslid = false; // the current standard is a sliding load
    int32_t CalTyp = 0; // 0 recalibration, 1 master
    // The last standard measured: the kit's count, at most the five the
    // measurement buffers hold.
    int32_t LastStd = 0;

  protected:
    void showEvent(QShowEvent* e) override;

  public:
    // Esc and the title bar's close ask as Abort does.
    void reject() override;

  private:
    void StandardsLoop();
    void EnableStepButtons(bool on);
};
