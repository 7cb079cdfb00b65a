#pragma once
// The "Scale Menu" dialog: the scales of the current display type (Y range,
// polar radius, Smith and Oven zoom, the time-domain X range, X kind and
// point count, linear or logarithmic frequency axis, whole-division spans).
// It edits a private copy of the display description and copies it back
// only on OK, then redraws with the user scale. Autoscale and Default close
// it without taking anything typed.

#include "ui/Displ.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QButtonGroup;

class TDlgScales : public QDialog {
    Q_OBJECT
  public:
    explicit TDlgScales(QWidget* parent = nullptr);
    ~TDlgScales() override;

    // Copies the display description and fills and enables the controls.
    void FormShow();
    // Reads the controls, refuses a range of no width (message, the dialog
    // stays open), copies the result back and redraws. True when applied.
    bool btOKClick();
    void BDefaultClick();
    void BAutoscaleClick();
    void bBackClick();
    void rgXtypeClick(int kind);

    // The radio groups' selections; -1 for none.
    int XlinItem() const;
    int XtypeItem() const;
    int SmithRItem() const;

    std::unique_ptr<TDispl> Dis1;
    uint8_t AkaBolaOsX = 0;
    Extended OldXmin = 0, OldXmax = 0;
    int32_t OldPoints = 0;

    QGroupBox* gbXaxis = nullptr;
    QLineEdit *edXmin = nullptr, *edXmax = nullptr, *edPoints = nullptr;
    QLabel *lbXmin = nullptr, *lbXmax = nullptr, *lbXminUnit = nullptr, *lbXmaxUnit = nullptr;
    QLabel* lbPoints = nullptr;
    QGroupBox *rgXlin = nullptr, *rgXtype = nullptr, *rgSmithR = nullptr;
    QButtonGroup *bgXlin = nullptr, *bgXtype = nullptr, *bgSmithR = nullptr;
    QCheckBox* cbCeleX = nullptr;
    QGroupBox* gbYaxis = nullptr;
    QLineEdit *edYmin = nullptr, *edYmax = nullptr;
    QLabel *lbYmin = nullptr, *lbYmax = nullptr;
    QCheckBox* cbCeleY = nullptr;
    QGroupBox* gbPOlarR = nullptr;
    QLineEdit* edPolarR = nullptr;
    QCheckBox* cbCeleR = nullptr;
    QPushButton *btOK = nullptr, *BCancel = nullptr, *BAutoscale = nullptr, *BDefault = nullptr,
                *bBack = nullptr, *bHelp = nullptr;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void Fill();
    void FillX();
    void EnableControls();
    void SetItem(QButtonGroup* g, int item);
};

// The one scale dialog; null until the program creates it.
extern TDlgScales* DlgScales;
TDlgScales* CreateScaleDialog(QWidget* parent);

// Shows the dialog modally over the main window.
void ExecuteScaleDialog();
