#pragma once
// The "Filter Synthesis and Analysis" window: the user designs the ladder
// filter of FilterObj (kind, order, ripple, first branch, response, bands,
// reference impedance, analysis range), gets its element report or GRA
// analysis text in the memo and saves either as a file. Closing the window
// synthesises what it shows, so FilterObj always holds the design last seen.

#include "core/Konst.h"

#include <QDialog>
#include <QGroupBox>

#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// A titled group of exclusive radio buttons with an item index (-1: none).
class TRadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    TRadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr,
                int columns = 1);
    int ItemIndex() const;
    void SetItemIndex(int index);

  private:
    QButtonGroup* group_ = nullptr;
};

// Latin-1 text for a widget, CR LF as a line break.
QString WidgetText(const std::string& text);
// A widget's text as 8-bit Latin-1.
std::string TextOf(const QString& text);

class TFiltForm : public QDialog {
    Q_OBJECT
  public:
    explicit TFiltForm(QWidget* parent = nullptr);

    // Reads the controls into FilterObj; unreadable or out-of-range entries
    // take their defaults.
    void CitajForm();
    // Synthesises FilterObj from the controls and appends its report (none
    // when the synthesis is refused).
    void bSynthClick();
    // Replaces the memo with the GRA analysis text and offers to save it.
    void bMakeGraClick();
    // Saves the memo as a text file ("Memo is empty" without lines).
    void sbSaveClick();
    void sbClrClick();
    // Runs bSynthClick.
    void FormClose();

    // The memo's lines.
    std::vector<std::string> MemoLines() const;

    TRadioGroup* rgPrototype = nullptr;
    TRadioGroup* rgInpBranch = nullptr;
    TRadioGroup* rgResp = nullptr;
    QComboBox* cbOrder = nullptr;
    QComboBox* cbRipple = nullptr;
    QLineEdit* edFedge = nullptr;
    QLineEdit* edFcenter = nullptr;
    QLineEdit* edBW = nullptr;
    QLineEdit* edZref = nullptr;
    QLineEdit* edFstart = nullptr;
    QLineEdit* edFstop = nullptr;
    QLineEdit* edPts = nullptr;
    QComboBox* cbFunit = nullptr;
    QPushButton* bSynth = nullptr;
    QPushButton* bMakeGra = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QToolButton* sbClr = nullptr;
    QToolButton* sbSave = nullptr;

  public slots:
    void done(int result) override;

  private:
    void AddToMemo(const std::string& text);
    // The memo into a file chosen in the shared save dialog.
    void SaveMemo(const std::string& title, const std::string& ext, const std::string& filter);
};

// The window the program keeps for its whole run; null until created.
extern TFiltForm* FiltForm;
