#pragma once
// The "Tracking Setup" window: the user picks the tracking type and its
// parameters and the generator powers. A type chosen in the radio group is in
// force at once; Use confirms it (and retunes when it changed), Close undoes
// what was not confirmed.

#include "core/Track.h"

#include <QDialog>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStatusBar;
class TGen;
class TSpe;

// What the window works on, and the measurement system's operations it
// triggers. Unset operations do nothing (CommonRange then reports 0).
struct TTrkFrmLinks {
    TTrkMode* Trk = nullptr;
    TSpe* Spe = nullptr;
    TGen* Gen[2] = {nullptr, nullptr};
    // The measurement system's working top frequency (10 Hz counts).
    std::function<int32_t()> WorkingFreMax;
    // Recomputes the common frequency range; 0 or a tracking error code.
    std::function<int32_t()> CommonRange;
    // Re-evaluates whether tracking is possible and refreshes the status
    // window's spectrum-analyzer rows.
    std::function<void()> TrackingChanged;
    // Rebuilds and sends the frequency table after a change of mode.
    std::function<void()> RetuneFrequencies;
    // Opens the help at a keyword.
    std::function<void(const std::string&)> Help;
};

class TTrackFrm : public QDialog {
    Q_OBJECT
  public:
    // Builds the window (without an auxiliary generator only the types that
    // do not need it are offered) and selects the measurement system's type.
    explicit TTrackFrm(const TTrkFrmLinks& links, QWidget* parent = nullptr);

    // Position and visibility from the layout file; top and left are kept
    // at least 50 pixels inside the screen.
    void ApplyLayout(bool visible, int top, int left);

    // Takes the measurement system's mode as the one in force and shows it.
    void FormShow();
    // Shows a type with its parameters.
    void NaplnForm(int type, const TTrkParams& params);
    // Shows the generators' powers (or why they cannot be set).
    void NaplnPowerEdits();

    void rgTypClick(int index);
    void edFshiftClick();
    void edPow0Click();
    void edPow1Click();
    void bUseClick();
    void bCloseClick();
    void bHelpClick();

    // The type and parameters being edited, and those in force when the
    // window was shown or last applied.
    int Typ = 0;
    TTrkParams Par;
    int OldTrkTyp = 0;
    TTrkParams OldTrkPar;
    TTrkMap IndexToTrkTyp{};
    TTrkMap TrkTypToIndex{};

    QGroupBox* rgTyp = nullptr;
    QList<QRadioButton*> rgItems;
    QGroupBox* gbParams = nullptr;
    QLabel* lbMult = nullptr;
    QSpinBox* udMult = nullptr;
    QLabel* lbDivi = nullptr;
    QSpinBox* udDivi = nullptr;
    QLabel* lbFshift = nullptr;
    QLineEdit* edFshift = nullptr;
    QLabel* lbPow0 = nullptr;
    QLineEdit* edPow0 = nullptr;
    QLabel* lbPow1 = nullptr;
    QLineEdit* edPow1 = nullptr;
    QPushButton* bUse = nullptr;
    QPushButton* bClose = nullptr;
    QPushButton* bHelp = nullptr;
    QStatusBar* sBar1 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    // F1 opens the help at the window's keyword.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ReadUpDowns();
    void CheckIm3Power();
    void SetFreControls(bool on);
    void PowerEdit(QLabel* label, QLineEdit* edit, const TGen* gen, bool usable);

    TTrkFrmLinks links_;
    int itemCount_ = 0;
};

// The one tracking window; null until the program creates it.
extern TTrackFrm* TrackFrm;
