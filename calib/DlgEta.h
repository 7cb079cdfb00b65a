#pragma once
// The standards dialog: shows a calibration standards kit before a
// recalibration and lets the user replace it by a kit file or save it to
// one. Single values are not edited. The caller owns the kit; the dialog
// keeps a copy taken when it is shown, and every close other than "Next"
// (Cancel, Esc, the title bar) puts the kit back as it was, file name
// included, so nothing loaded here outlives a cancelled recalibration.
//
// Calling order: PriradEtaPtrTyp(kit, kind), NaplnForm(), exec(); Accepted
// means go on with the kit as the dialog leaves it.

#include "calib/RflEta.h"

#include <QDialog>

#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// Kind of kit: 0 recalibration, 1 master.
using TRflCalTyp = int;

// Grid cells of kit row r (r = 1 for the first standard shown), as the
// dialog shows them: "#", "Type", "Description", "Value", "Unit". The load
// (standard 0) shows no value and unit.
struct TEtaRow {
    std::string Num, Typ, Descr, Value, Unit;
};
// The rows of a kit: from the load when it has one, else from standard 1,
// up to Count.
std::vector<TEtaRow> EtaRows(const TRflEta& kit);
// The message of a failed kit load: the file name (without folder) in
// double quotes with the reason of `code` (1..5); empty for other codes.
std::string EtaLoadFailText(int32_t code, const std::string& fileName);

class TDlgRflEta : public QDialog {
    Q_OBJECT
  public:
    explicit TDlgRflEta(QWidget* parent = nullptr);
    ~TDlgRflEta() override;

    void PriradEtaPtrTyp(TRflEta* eta, TRflCalTyp ctyp);
    // Value labels and grid from the kit.
    void NaplnForm();

    void btLoadClick();
    void btSaveClick();
    void btCancelClick();

    QLabel* lbInfo = nullptr;
    QLabel* lbConn = nullptr;
    QLabel* lbZ0 = nullptr;
    QLabel* lbOffset = nullptr;
    QLabel* lbInfoStr = nullptr;
    QLabel* lbConnStr = nullptr;
    QLabel* lbZ0str = nullptr;
    QLabel* lbOffsStr = nullptr;
    QTableWidget* sgRflEta = nullptr;
    QPushButton* btLoad = nullptr;
    QPushButton* btSave = nullptr;
    QPushButton* bNext = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* BNew = nullptr;
    QPushButton* BEdit = nullptr;
    QPushButton* btCopen = nullptr;
    QPushButton* bHelp = nullptr;
    QComboBox* cbEtaTyp = nullptr;
    QLabel* lbType = nullptr;

    TRflEta* Eta = nullptr;
    TRflEta OldEta{false};
    TRflCalTyp Ctyp = 0;

  protected:
    void showEvent(QShowEvent* e) override;

  public:
    // Every result but Accepted restores the kit taken at the show.
    void done(int r) override;

  private:
    void FormShow();
    std::string oldFileName_;
    bool haveCopy_ = false;
};

// The one standards dialog, made by the program block; null until then.
extern TDlgRflEta* DlgRflEta;
