#pragma once
// The "COM Port Setting" dialog: the user picks the serial port (from the
// computer's list, or any device path typed in) and the baud rate of the
// link to the instrument server and tests them with the identification
// exchange. Every attempt reopens the link Rs232Obj with the settings
// shown; leaving without a working link restores the settings in force when
// the dialog was shown.
//
// Results: mrOk the link works; mrCancel Cancel restored settings that do
// not work; mrAbort Exit; mrIgnore Continue failed (former settings back).

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

class TDlgComPort : public QDialog {
    Q_OBJECT
  public:
    explicit TDlgComPort(QWidget* parent = nullptr);

    // Shows the link's settings: its port's entry selected (the first entry
    // when it is not listed), its device path, rate and parity.
    void NaplnForm();
    // Reads port (number or typed device path), rate (300..115200, anything
    // else counts as 115200; the nearest table rate is taken) and parity.
    void CitajForm();
    // The result line in a colour.
    void WriteMessage(const std::string& text, const QColor& colour);
    // "CONNECTION ESTABLISHED" (green) for 0, otherwise "COMMUNICATION
    // FAIL:" and the error text (red).
    void CommunAttemptMsg(int32_t err);

    void bConnectClick();
    void bAutoFindClick();
    void bStopClick();
    void bDefaultsClick();
    void bContinueClick();
    void bCancelClick();
    void bExitClick();
    void lbCommPortsClick();
    void cbBaudRateChange();

    // True while AutoFind searches.
    bool Searching() const { return searching_; }

    int32_t OldPort = 0, OldSpeedIndex = 9, OldParity = 0;
    std::string OldPath;
    std::string OldRateTxt;
    int32_t Cport = 0, SpdIndex = 9, Par = 0;
    std::string Cpath; // a typed device path, else empty
    bool Connected = false;
    bool DoStop = false;
    // Exit may be offered (not when the dialog comes from the menu).
    bool ExitAllowed = true;

    QListWidget* lbCommPorts = nullptr;
    QLineEdit* edDevice = nullptr;
    QComboBox* cbBaudRate = nullptr;
    QGroupBox* rgParity = nullptr;
    QRadioButton* rbParity[5] = {};
    QComboBox* cbTmout = nullptr;
    QPushButton* bDefaults = nullptr;
    QPushButton* bConnect = nullptr;
    QPushButton* bAutoFind = nullptr;
    QPushButton* bStop = nullptr;
    QLabel* lbMsg = nullptr;
    QProgressBar* Animate = nullptr;
    QPushButton* bContinue = nullptr;
    QPushButton* bCancel = nullptr;
    QPushButton* bExit = nullptr;
    QPushButton* bHelp = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    // F1 opens the help at the dialog's keyword.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    // Reopens the link; a typed path goes by path, a listed port by number.
    void Reopen(int32_t port, const std::string& path, int32_t speed, int32_t parity);
    void ReopenOld();
    // While AutoFind searches only Stop can be used.
    void EnableForSearch(bool searching);
    // Ends the dialog with r, OK instead when the link works.
    void Finish(int r);
    // Exit enabled when allowed and `on`.
    void SetExit(bool on);
    void FormShow();

    bool searching_ = false;
    // The dialog was closed during a search; it ends when the search stops.
    bool closePending_ = false;
};

// Opens the help at a keyword (the Help button); nothing until the help
// unit installs it.
extern std::function<void(const std::string&)> DlgComHelp;

// The port dialog at start-up, after a failed identification with `err`:
// Continue captioned "C&ontinue", Cancel disabled, the failure shown.
// Returns the dialog's result (mrAbort without a link object, and in an
// unattended run, where nobody could answer it).
int RunStartupPortDialog(int32_t err);
// The Device menu's port item: Continue captioned "&Return", Exit disabled,
// no message; any result but OK warns "Communication test failed !".
void RunPortDialogFromMenu();
