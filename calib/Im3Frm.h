#pragma once
// The "Intermod Calculator": relates the output power of a two-tone test,
// its third-order intermodulation level and the third-order intercept point
// (all in dBm), computing any one from the other two; the output power and
// the intermodulation level can be taken from markers on the spectrum
// analyzer's trace.

#include "core/Konst.h"

#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TForm1;
class TIniFile;

// The spectrum analyzer's marker value `v` shown in display type `type`
// with unit variant `unit`, as dBm: LogMag shows the level in dBm itself,
// the logarithmic power units take off their offset, watts and volts
// (50 ohms) are converted. False for a type that shows no level (Mag, VSWR,
// phase, delay), a non-positive linear value or a value that is not a
// number.
bool MarkerValueToDbm(int type, int unit, Extended v, Extended& dbm);

class TIm3Frm : public QWidget {
    Q_OBJECT
  public:
    explicit TIm3Frm(TForm1* form, QWidget* parent = nullptr);
    ~TIm3Frm() override;

    // Row 0 Pout, 1 IM3, 2 IP3: computed from the other two.
    void Evaluate(int row);
    // Tag 1 fills Pout from the marker of udMrkPout, tag 2 IM3 from
    // udMrkIm3.
    void UseMarker(int tag);
    void ClearBold();

    void ReadStp(const TIniFile& ini);
    void WriteStp(TIniFile& ini) const;

    Extended Po = 0, Im3 = 0, Ip3 = 0;
    bool ok = false;
    std::string s;

    QLabel *lbOutPw = nullptr, *lbIm3Pw = nullptr, *lbIp3 = nullptr;
    QLineEdit *edOutPw = nullptr, *edIm3Pw = nullptr, *edIp3 = nullptr;
    QPushButton *bEvalPo = nullptr, *bEvalIm3 = nullptr, *bEvalIp3 = nullptr;
    QPushButton *bUseM1 = nullptr, *bUseM2 = nullptr, *bHelp = nullptr;
    QSpinBox *udMrkPout = nullptr, *udMrkIm3 = nullptr;

    std::function<void(const std::string& keyword)> Help;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TIm3Frm* Im3Frm;

// Makes Im3Frm on `form`, its Tools menu item (shown when hidden, closed
// when shown), the menu's check and its layout section.
TIm3Frm* CreateIm3Frm(TForm1& form);
