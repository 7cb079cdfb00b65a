#pragma once
// The about box: the program's version block, the executable's size and
// date, and the composition of the measurement system with its server
// version (ui/SysInfo.h), rebuilt and laid out at every show.

#include <QDialog>

#include <cstdint>

class QFrame;
class QLabel;
class QPushButton;

class TDlgAbou : public QDialog {
    Q_OBJECT
  public:
    explicit TDlgAbou(QWidget* parent = nullptr);
    ~TDlgAbou() override;

    QLabel* imgPgmIco = nullptr;
    QLabel* lbPgmName = nullptr;
    QLabel* lbPgmInfo = nullptr;
    QLabel* lbExeInfo = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* lbSystem = nullptr;
    QLabel* lbKufInfo = nullptr;
    QLabel* lbCompo = nullptr;
    QLabel* lbDevInfo1 = nullptr;
    QLabel* lbDevInfo2 = nullptr;
    QLabel* lbBestSrv = nullptr;
    QPushButton* bOk = nullptr;
    // The recommended server version (0: none).
    uint16_t BestSrv = 0;

    void SetBestSrvNum(uint16_t srvNum) { BestSrv = srvNum; }
    // Contents and layout, as at every show.
    void FormShow();

  protected:
    void showEvent(QShowEvent* event) override;
};

// The one about box; null until the program creates it.
extern TDlgAbou* DlgAbou;
