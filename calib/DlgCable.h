#pragma once
// The "Cable Manager": edits the cable data (CableObj) that time-domain
// reflectometry uses for its line-distance axis and its loss and delay
// corrections, with an attenuation calculator, a finder of the two loss
// factors from the attenuation at two frequencies, and a catalogue of cable
// types kept as a data-packet XML file.
//
// Loss model: the attenuation per metre at f Hz is
// (Kc sqrt(f) + Kd f) / Ln10Over20 dB/m (Kc, Kd in nepers per metre per
// sqrt(Hz) and per Hz).
//
// Catalogue file (data packet):
//   <?xml version="1.0" standalone="yes"?>
//   <DATAPACKET Version="2.0"><METADATA><FIELDS>
//     <FIELD attrname="Manuf" fieldtype="string" WIDTH="32"/> Size, Model alike,
//     <FIELD attrname="Char_Imp" fieldtype="r8"/> Velocity, Cond_Loss,
//     Diel_Loss, Capac alike, <FIELD attrname="Info" fieldtype="bin.hex"
//     SUBTYPE="Text"/>
//   </FIELDS><PARAMS/></METADATA><ROWDATA>
//   <ROW Manuf=".." .. Info=".."/>   one line per cable; a null value has no
//   </ROWDATA></DATAPACKET>            attribute
// (written without the line breaks inside METADATA). A file is read whole
// into a new catalogue; one whose fields are not these nine, in this order
// and of these types, or that is not well-formed, is refused.

#include "core/Konst.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;

// --- Loss arithmetic -----------------------------------------------------------

// Attenuation in dB/m at f Hz.
Extended CableAttenuation(Extended Kc, Extended Kd, Extended f);

// The loss factors through two attenuations (dB/m) at f1 < f2 (MHz):
// a sqrt(f) + b f passes through both, Kc = a 0.001 Ln10Over20,
// Kd = b 1e-6 Ln10Over20.
enum TLossFit : int {
    LossFitOk = 0,
    LossFitRatio = 1,    // f2/f1 below 2
    LossFitAttOrder = 2, // the attenuation at f1 above the one at f2
    LossFitNegative = 3, // a or b negative: Kc, Kd computed but not accepted
};
// Ratio and order are checked before anything is computed (a, b, Kc, Kd
// untouched then).
int CableLossFit(Extended f1MHz, Extended f2MHz, Extended at1, Extended at2, Extended& a,
                 Extended& b, Extended& Kc, Extended& Kd);

// --- The catalogue ---------------------------------------------------------------

enum TCableField : int {
    CfManuf = 0,
    CfSize,
    CfModel,
    CfCharImp,
    CfVelocity,
    CfCondLoss,
    CfDielLoss,
    CfCapac,
    CfInfo,
};
inline constexpr int CableFieldCount = 9;
extern const std::array<const char*, CableFieldCount> CableFieldNames;

struct TCableRecord {
    // Strings and the memo as text, reals as numbers; nullopt: no value.
    std::array<std::optional<QString>, 4> Text; // Manuf, Size, Model, Info
    std::array<std::optional<double>, 5> Real;  // Char_Imp .. Capac
};

class TCableCatalog : public QAbstractTableModel {
    Q_OBJECT
  public:
    // Empty, with strings of `stringWidth` characters.
    explicit TCableCatalog(int stringWidth = 32, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    const TCableRecord& Record(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    // Strings cut to their field's width at a character boundary (the memo
    // is not cut).
    void SetRecord(int row, TCableRecord r);
    int AppendRecord(TCableRecord r);
    int Width(int field) const { return widths_[static_cast<std::size_t>(field)]; }

    // The data packet. Parse returns null with `error` set when the text is
    // refused; the catalogue is then untouched by construction.
    QByteArray ToXml() const;
    static std::unique_ptr<TCableCatalog> FromXml(const QByteArray& xml, QString& error);
    // Whole files. Save writes all or nothing, and only what Load reads
    // back; false, with the reason in `error`, when nothing was written.
    static std::unique_ptr<TCableCatalog> Load(const std::string& path, QString& error);
    bool Save(const std::string& path, QString* error = nullptr) const;

  private:
    std::array<int, 3> widths_{32, 32, 32};
    std::vector<TCableRecord> rows_;
};

// --- The window ------------------------------------------------------------------

class TDlgCbl : public QDialog {
    Q_OBJECT
  public:
    explicit TDlgCbl(QWidget* parent = nullptr);
    ~TDlgCbl() override;

    void FormShow();
    void BOkClick();
    void bFindLossFactClick();
    void bComputeLossClick();
    void bCloseLossCalcClick();
    void bIgnoreLossCalcClick();
    void bEvaluateClick();
    void bAppendClick();
    void bOverwriteClick();
    void bUseRecordClick();
    void bLoadClick();
    void bSaveClick();
    void bCreateClick();
    // The current record from the edits (strings, reals and the memo).
    TCableRecord RecordFromFields() const;
    // A new empty catalogue with strings of 32 characters.
    bool CreateDataset();
    // The finder's part of the cable data group is shown.
    bool FinderOpen() const;
    int CurrentRow() const;
    void SetCurrentRow(int row);

    TCableCatalog* Catalog() const { return catalog_.get(); }

    // Fields of the finder.
    Extended Fre1 = 0, Fre2 = 0, At1 = 0, At2 = 0, NewKc = 0, NewKd = 0;
    Extended OldV = 1;

    QLabel* lbErr = nullptr;
    QTabWidget* pcCable = nullptr;
    QLineEdit *edManuf = nullptr, *edModel = nullptr, *edSize = nullptr;
    QLineEdit *edCharImp = nullptr, *edCapac = nullptr;
    QPlainTextEdit* DBMemo1 = nullptr;
    QLineEdit *edVeloc = nullptr, *edCondLoss = nullptr, *edDielLoss = nullptr;
    QGroupBox* gbCblData = nullptr;
    QWidget* FinderPart = nullptr;
    QPushButton* bFindLossFact = nullptr;
    QLineEdit *edLoFreq = nullptr, *edLoAtt = nullptr, *edHiFreq = nullptr, *edHiAtt = nullptr;
    QComboBox* cbUnits = nullptr;
    QPushButton *bComputeLoss = nullptr, *bCloseLossCalc = nullptr, *bIgnoreLossCalc = nullptr;
    QPushButton* bHelpLossCalc = nullptr;
    QGroupBox* gbCalculator = nullptr;
    QLineEdit *edTestL = nullptr, *edTestF = nullptr, *edTestAtt = nullptr,
              *edTestAttPerM = nullptr;
    QComboBox *cbTestLUnit = nullptr, *cbAttPerMUnit = nullptr;
    QPushButton *bEvaluate = nullptr, *bAppend = nullptr, *bOverwrite = nullptr;
    QTableView* DBGrid2 = nullptr;
    std::array<QToolButton*, 5> DBNavigator1{}; // first, prior, next, last, delete
    QPushButton *bUseRecord = nullptr, *bLoad = nullptr, *bSave = nullptr, *bCreate = nullptr;
    QPushButton *BOk = nullptr, *BCancel = nullptr, *bHelp = nullptr;

    // After a velocity change on OK: the graph redrawn (RedrawAll with 3);
    // tests replace it.
    std::function<void()> Redraw;
    // The help at a keyword; nothing until the help is installed.
    std::function<void(const std::string& keyword)> Help;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void BindCatalog(std::unique_ptr<TCableCatalog> c);
    void ShowFinder(bool open);
    void ShowRecordInfo();

    std::unique_ptr<TCableCatalog> catalog_;
    // What the finder has read or computed since the window was shown.
    bool freqsRead_ = false, attsRead_ = false, factorsAccepted_ = false;
};

// The one cable manager; null until the program creates it.
extern TDlgCbl* DlgCbl;

// Makes DlgCbl on `parent` and connects the cable manager items of the TDR
// and Tools menus and the model dialog's cable button (each shows it
// modally).
TDlgCbl* CreateDlgCbl(class TForm1& form);
