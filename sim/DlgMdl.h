#pragma once
// The "Model Menu" window of the simulation edition: the model type (one tab
// each), its parameters, the noise levels, the time-domain method and, read
// only, the cable data that the Lines model uses. Not modal, always on top.
// "Use" takes the edits into the model (clamped, unreadable text keeps the
// value) and shows them back as stored; nothing is taken before that, and a
// new show refills every edit from the model.

#include "sim/Model.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TIniFile;
struct TLayoutWriter;
class TRadioGroup;

// What the window opens that is not its own. Each does nothing until its
// unit installs it.
struct TDlgModelHooks {
    // The cable manager, modally; the cable edits are refilled afterwards.
    std::function<void()> OpenCableManager;
};
extern TDlgModelHooks DlgModelHooks;

class TDlgModel : public QDialog {
    Q_OBJECT
  public:
    // Works on `model` (ModelObj when null at the time of use) and reads its
    // position and visibility from `layout` when given.
    explicit TDlgModel(TIniFile* layout = nullptr, QWidget* parent = nullptr,
                       TModel* model = nullptr);

    // Section "ModelForm": Top and Left kept 50 pixels inside the screen,
    // then Visible (shows the window at once when true).
    void ReadStp(const TIniFile& ini);
    void WriteStp(TIniFile& ini) const;

    void FormShow();
    void FillCable();
    void FillModel();
    // The edits, radio groups and tab as the model's settings: ranges
    // clamped, unreadable text keeping the current value.
    TModelSetup Settings(bool& invert) const;
    void bUseClick();
    void bCloseClick();
    void bNotesClick();
    void bFilterClick();
    void bCblMenuClick();

    QTabWidget* PageControl = nullptr;
    QLineEdit *EDMag = nullptr, *EDPhase = nullptr;
    QLineEdit *edInputL = nullptr, *edOutputL = nullptr;
    QLineEdit *edSerL2 = nullptr, *edSerC2 = nullptr, *edParL2 = nullptr, *edParC2 = nullptr;
    QLineEdit *edSerL1 = nullptr, *edSerC1 = nullptr, *edParL1 = nullptr, *edParC1 = nullptr;
    QLineEdit* edRload = nullptr;
    QLineEdit *EDResFreq = nullptr, *EDUnloadedQuality = nullptr, *EDCouplFactor = nullptr;
    TRadioGroup* rgDip = nullptr;
    TRadioGroup* rgInvert = nullptr;
    QPushButton* bNotes = nullptr;
    QPushButton* bFilter = nullptr;
    QLineEdit *edRcNoise = nullptr, *edTrNoise = nullptr;
    QLineEdit *edCharImp = nullptr, *edVeloc = nullptr, *edKc = nullptr, *edKd = nullptr;
    QPushButton* bCblMenu = nullptr;
    QRadioButton *RBVector = nullptr, *RBMarconi = nullptr, *RBWiltron = nullptr;
    QPushButton* bUse = nullptr;
    QPushButton* bClose = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // The model worked on; null when there is none yet.
    TModel* Target() const;
    TModel* model_ = nullptr;
};

// Tab index of each model type and the model type of each tab.
int ModelTypeToTab(int typ);
int TabToModelType(int tab);

// The text of the resonator notes.
extern const char* const ModelNotesText;

// The window the program keeps for its whole run; null until created.
extern TDlgModel* DlgModel;

// Registers the writer of DlgModel's section "ModelForm" right after the
// resonator window's section (before the sections that follow it when the
// resonator window has none yet).
void AddModelLayoutWriter(std::vector<TLayoutWriter>& writers);
