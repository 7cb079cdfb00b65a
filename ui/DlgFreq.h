#pragma once
// The frequency dialog ("Frequency Menu"): the window of TDlgFreCtl. Every
// box, button and sheet passes its action to the controller and the form is
// shown again from the controller's texts. Closing it by OK builds and sends
// the table; Cancel, Escape and the title-bar close put everything back.

#include "ui/DlgFreqCtl.h"

#include <QDialog>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TDlgViewFre;
class TForm1;

class TDlgFre : public QDialog {
    Q_OBJECT
  public:
    TDlgFre(TKuf& kuf, TDispl& displ, QWidget* parent = nullptr);
    ~TDlgFre() override;

    TDlgFreCtl& Ctl() { return *ctl_; }
    // Opens the help at a keyword; nothing until installed.
    std::function<void(const std::string& keyword)> Help;

    QLabel* lbDevComb = nullptr;
    QLabel* lbBand = nullptr;
    QLabel* lbFcToMrk = nullptr;
    QTabWidget* pcFreq = nullptr;
    std::map<TFreEdit, QLineEdit*> Edits;
    QRadioButton* RBNpoints = nullptr;
    QRadioButton* RBIncrement = nullptr;
    QButtonGroup* rgBand = nullptr;
    QButtonGroup* rgSubRng = nullptr;
    QButtonGroup* rgPoints = nullptr;
    QLabel* lbStart = nullptr;
    QLabel* lbStop = nullptr;
    QLabel* lbPoints = nullptr;
    QPushButton* btAllChnls = nullptr;
    QLineEdit* edListFstart = nullptr;
    QLineEdit* edListFstop = nullptr;
    QLineEdit* edListNPoints = nullptr;
    QLabel* lbInfoTxt = nullptr;
    QPushButton* bOk = nullptr;
    QPushButton* BCancel = nullptr;
    QPushButton* bHelp = nullptr;
    QPushButton* bViewF = nullptr;
    QPushButton* bMrkSwp = nullptr;
    QPushButton* bFcToMrk = nullptr;
    std::array<QPushButton*, 6> Presets{}; // table rows 0..4, then the full band
    QPushButton* bLoadTxt = nullptr;
    QPushButton* bSaveTxt = nullptr;
    QPushButton* bLoadBin = nullptr;
    QPushButton* bSaveBin = nullptr;
    // The program's view window (DlgViewFre), made on first use when the
    // program block has not made it.
    TDlgViewFre* View();

    void accept() override;
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* BuildSingle();
    QWidget* BuildLin();
    QWidget* BuildLog();
    QWidget* BuildChnls();
    QWidget* BuildList();
    QLineEdit* NewEdit(TFreEdit e, QWidget* parent);
    // Every number box wide enough for the longest value it can show.
    void FitBoxes();
    // Shows the controller's form.
    void Refresh();
    void EditExit(TFreEdit e);
    void bViewFClick();

    TKuf& kuf_;
    TDispl& displ_;
    std::unique_ptr<TDlgFreCtl> ctl_;
    bool closing_ = false; // focus changes while the dialog closes are no edits
};

// The dialog of the program, created with the main window's other windows.
extern TDlgFre* DlgFre;

// Creates DlgFre and installs "Freq1Click" and "sbFreq1Click" on the main
// window: the dialog modally, then the graph window's power-sum label. Null
// without a measurement system and display, or when it exists already.
TDlgFre* CreateDlgFre(TForm1& form);
