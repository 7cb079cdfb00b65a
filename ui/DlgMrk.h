#pragma once
// The "Markers Manager" dialog: every marker's on flag, base line and
// device in one place, with the active marker, the delta readout 2-1,
// dashed lines and the Info column of the markers window. Changes act on
// the working marker set at once; Cancel gives back the set as it was when
// the dialog opened.

#include "ui/MrkD.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TDlgMark : public QDialog {
    Q_OBJECT
  public:
    explicit TDlgMark(QWidget* parent = nullptr);

    struct TPanel {
        QWidget* Panel = nullptr;
        QLabel* Label = nullptr;
        QRadioButton* Refl = nullptr; // Tag 1
        QRadioButton* Sca = nullptr;  // Tag 2
        QRadioButton* Spe = nullptr;  // Tag 3
        QCheckBox* On = nullptr;      // Tag 4
        QCheckBox* Line = nullptr;    // Tag 5
    };
    // Panels of markers 1..9 (index 0 unused).
    std::array<TPanel, TypMrkMax + 1> Panels;
    QGroupBox* rgActive = nullptr;
    QButtonGroup* bgActive = nullptr;
    QCheckBox *cbDeltaOn = nullptr, *cbDashed = nullptr, *cbShowInfo = nullptr;
    QPushButton *bAllOn = nullptr, *bAllOff = nullptr, *BOk = nullptr, *bCancel = nullptr,
                *bHelp = nullptr;

    // The marker set as it was at creation.
    TypMrk MrkBuf;
    bool NoAction = false;

    void LoadControls();
    void OnClicked(int marker);
    void AllOn();
    void AllOff();
    void OkClick();
    void reject() override;

  private:
    void ReadOnFlags();
    void ReadTraces();
    void ReadDelta();
    void LiveUpdate();
};

// Shows the dialog modally; the dialog's result (QDialog::Accepted or
// Rejected).
int ExecuteMarkersManager();
