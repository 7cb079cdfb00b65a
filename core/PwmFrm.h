#pragma once
// The "W-meter" window: the scalar analyzer's power-meter reading in dBm or
// watts, the power-meter frequency and level offset, start/stop and zeroing.
// The per-point processing hands it each reading (PointHooks); it only
// formats and shows. Closing it ends the power-meter mode.

#include "core/Konst.h"

#include <QDialog>

#include <string>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TForm1;
class TIniFile;

class TPwmForm : public QDialog {
    Q_OBJECT
  public:
    // Reads "Top" and "Left" of section "PwmForm" from `layout` (when given),
    // kept 50 pixels inside the screen; shown when the power-meter mode is on.
    explicit TPwmForm(const TIniFile* layout, QWidget* parent = nullptr);

    // Shows a reading: dB selected, "dBm" and two decimals; otherwise watts
    // with a unit from "pW" to "kW". A reading that is not a number is
    // shown empty; one beyond +-300 dBm is shown at that limit.
    void GetReading(Extended dbm);
    // Marks the reading as no longer current (red).
    void ClearReading();
    // The reading is current again (black), before a run.
    void MarkReadingCurrent();
    // Takes the frequency field (MHz without a suffix) into the scalar
    // detector, clamped to the system's working limits, and writes back
    // what was stored.
    void CitajFpow();
    // Takes the offset field (-1000..1000 dB; anything else keeps the
    // present offset).
    void CitajPwmOfset();
    // The power-meter reading as last shown, in dBm; false when none.
    bool LastReading(Extended& dbm) const;

    void FormShow();
    void rbDbClick();
    void rbWattClick();
    void bPwmStartClick();
    void bZeroClick();
    void bKorClick();
    // The fields as the commands set them: text in black.
    void SetFpowText(const std::string& text);
    void SetOfsText(const std::string& text);

    // "Visible", "Top", "Left" of section "PwmForm".
    void WriteLayout(TIniFile& ini) const;

    bool ShowDbm = true;

    QFrame* Panel2 = nullptr;
    QLabel* lbPwRead = nullptr;
    QLabel* lbPwUnit = nullptr;
    QGroupBox* gbUnits = nullptr;
    QRadioButton* rbDb = nullptr;
    QRadioButton* rbWatt = nullptr;
    QLabel* lbFpow = nullptr;
    QLineEdit* edFpow = nullptr;
    QLabel* lbOfs = nullptr;
    QLineEdit* edOfs = nullptr;
    QLabel* lbDB = nullptr;
    QPushButton* bZero = nullptr;
    QPushButton* bKor = nullptr;
    QPushButton* bPwmStart = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void SetReadingText(const std::string& number, const std::string& unit);
    static void Colour(QWidget* w, bool red);

    // The reading behind the shown text: switching units starts from it, not
    // from the rounded text (a tiny power shown as "0.00 pW" would otherwise
    // come back as -inf dBm).
    Extended lastDbm_ = 0;
    bool haveReading_ = false;
};

// The one power meter window; null until the program creates it.
extern TPwmForm* PwmForm;

// Creates the window (reading its layout section from the main window's
// layout file), registers its layout writer and connects the hooks that feed
// it: readings, the preparation of a run, the zero button, the run/stop
// controls, the View menu's check, closing when the scalar analyzer is
// switched off, and following the power-meter mode a setup brings.
TPwmForm* CreatePowerMeterWindow(TForm1& form);
// Shows the window when the power-meter mode is on, closes it when off.
void ShowPowerMeterWindow(bool on);
