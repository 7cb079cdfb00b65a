#pragma once
// "Measurement Frequencies": the frequencies a plan produces, in column
// pairs of entry number and frequency (laid out by TFreView).

#include "ui/DlgFreqCtl.h"

#include <QDialog>

class QPushButton;
class TForm1;
class QTableView;
class TFreViewModel;

class TDlgViewFre : public QDialog {
    Q_OBJECT
  public:
    explicit TDlgViewFre(QWidget* parent = nullptr);
    ~TDlgViewFre() override;

    // The grid and the window's width follow the view.
    void SetView(TFreView view);
    const TFreView& View() const;

    QTableView* SGViewFreq = nullptr;
    QPushButton* bClose = nullptr;

  private:
    TFreViewModel* model_ = nullptr;
};

// The program's view, made by the program block; null until then.
extern TDlgViewFre* DlgViewFre;
// Makes DlgViewFre on the main window; null when it exists already.
TDlgViewFre* CreateDlgViewFre(TForm1& form);
