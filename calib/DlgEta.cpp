/*
 * Builds the modal dialog that shows a calibration standards kit, along with two free helpers: one
 * turns a kit into grid rows, the other turns a kit load result code into a message. The caller
 * passes a kit pointer and kind through PriradEtaPtrTyp, and NaplnForm then fills the value labels
 * and the grid through EtaRows. Each show snapshots the kit and its file name. Load replaces the
 * kit in place and rolls it back when the load fails. done() puts the snapshot back on any result
 * but Accepted. Only Load, Save, Next and Cancel have click handlers.
 */
#include "calib/DlgEta.h"

#include "core/NewStr.h"
#include "ui/InpD.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

// Nothing in this file sets it. While it is null, DoRecalib builds a dialog of its own for the
// run.
TDlgRflEta* DlgRflEta = nullptr;

namespace {

// Each byte becomes one character, so kit text reaches the widgets without any UTF-8 decoding.
QString L1(const std::string& s) {
    return QString::fromLatin1(s.c_str());
}

QLabel* BoldLabel(const char* text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

// A kit with a load and Count 3 gives four rows (standards 0 to 3); without a load it gives three
// rows (1 to 3). Count is capped at EtaMaxStd, so Std is never read past that index.
std::vector<TEtaRow> EtaRows(const TRflEta& kit) {
    std::vector<TEtaRow> rows;
    // With no load and a Count below 1 the loop never runs and the result is empty. With a load
    // and Count 0 the result is the load's row alone.
    const int32_t last = std::min<int32_t>(kit.Count, EtaMaxStd);
    for (int32_t i = kit.HasLoad ? 0 : 1; i <= last; ++i) {
        const TEtaStd& s = kit.Std[static_cast<std::size_t>(i)];
        TEtaRow r;
        r.Num = FloatToText3(i);
        r.Typ = s.Typ.str();
        r.Descr = s.Descr.str();
        // Row 0 is the load, so its Value and Unit stay empty strings.
        if (i > 0) {
            r.Value = FloatToText3(s.Value);
            r.Unit = s.Dime.str();
        }
        rows.push_back(r);
    }
    return rows;
}

// The name is shown exactly as passed, between double quotes. EtaLoadOk and any unknown code fall
// to the default and give an empty string.
std::string EtaLoadFailText(int32_t code, const std::string& fileName) {
    const std::string quoted = "\"" + fileName + "\"";
    switch (code) {
    case EtaLoadCannotOpen:
        return "Cannnot open file: " + quoted;
    case EtaLoadIsMaster:
        return quoted + " is Master calibration file";
    case EtaLoadIsRecal:
        return quoted + " is Recalibration file";
    case EtaLoadTooFew:
        return quoted + " file contains insufficient number of standards";
    case EtaLoadNotKit:
        return quoted + " is corrupted or is not a calib standards file";
    default:
        return {};
    }
}

TDlgRflEta::TDlgRflEta(QWidget* parent) : QDialog(parent) {
    setObjectName("DlgRflEta");
    setModal(true);
    QFont font("Tahoma");
    font.setPixelSize(11);
    setFont(font);

    lbInfo = BoldLabel("Info:", this);
    lbConn = BoldLabel("Connector:", this);
    lbZ0 = BoldLabel("Refer impedance (ohm):", this);
    lbOffset = BoldLabel("Offset (mm):", this);
    lbInfoStr = new QLabel(this);
    lbConnStr = new QLabel(this);
    lbZ0str = new QLabel(this);
    lbOffsStr = new QLabel(this);

    sgRflEta = new QTableWidget(this);
    // Whole rows are selected and no edit trigger is set, so the grid only displays the kit.
    sgRflEta->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgRflEta->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgRflEta->verticalHeader()->setVisible(false);
    sgRflEta->verticalHeader()->setDefaultSectionSize(18);
    sgRflEta->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sgRflEta->setColumnCount(5);
    sgRflEta->setHorizontalHeaderLabels({"#", "Type", "Description", "Value", "Unit"});

    // Auto-default is off for every button, so only bNext, the one default button, answers Enter.
    // An empty hint leaves the button with no tool tip.
    auto button = [this](const char* name, const char* caption, const char* hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        if (*hint)
            b->setToolTip(hint);
        return b;
    };
    btLoad = button("btLoad", "&Load", "Load calibration kit data from a file");
    btSave = button("btSave", "&Save", "Save calibration kit data to a file");
    bNext = button("bNext", "Ne&xt >", "Continue with recalibration");
    bNext->setDefault(true);
    btCancel = button("btCancel", "&Cancel", "");
    BNew = button("BNew", "&New", "");
    BEdit = button("BEdit", "&Edit", "");
    btCopen = button("btCopen", "&Open end ...", "");
    bHelp = button("bHelp", "&Help", "");
    // These four buttons and the type combo below are shown disabled. FormShow still reads the
    // combo's item list to size the Type column.
    for (QPushButton* b : {BNew, BEdit, btCopen, bHelp})
        b->setEnabled(false);
    cbEtaTyp = new QComboBox(this);
    cbEtaTyp->addItems({"OPEN", "SHORT", "INDUCTOR", "CAPACITOR", "FIXED LOAD", "SLID LOAD"});
    cbEtaTyp->setEnabled(false);
    lbType = new QLabel("&Type:", this);
    lbType->setBuddy(cbEtaTyp);
    lbType->setEnabled(false);

    connect(btLoad, &QPushButton::clicked, this, &TDlgRflEta::btLoadClick);
    connect(btSave, &QPushButton::clicked, this, &TDlgRflEta::btSaveClick);
    // Next goes straight to accept, so done() sees Accepted and keeps the kit as it now stands.
    connect(bNext, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &TDlgRflEta::btCancelClick);

    auto* values = new QGridLayout;
    values->addWidget(lbInfo, 0, 0);
    values->addWidget(lbInfoStr, 0, 1);
    values->addWidget(lbConn, 1, 0);
    values->addWidget(lbConnStr, 1, 1);
    values->addWidget(lbZ0, 2, 0);
    values->addWidget(lbZ0str, 2, 1);
    values->addWidget(lbOffset, 3, 0);
    values->addWidget(lbOffsStr, 3, 1);
    values->setColumnStretch(1, 1);

    auto* buttons = new QVBoxLayout;
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(lbType);
    typeRow->addWidget(cbEtaTyp);
    buttons->addLayout(typeRow);
    for (QPushButton* b : {btLoad, btSave, BNew, BEdit, btCopen, bNext, btCancel, bHelp})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto* body = new QHBoxLayout;
    body->addWidget(sgRflEta, 1);
    body->addSpacing(8);
    body->addLayout(buttons);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(8, 8, 8, 8);
    top->addLayout(values);
    top->addLayout(body, 1);
}

TDlgRflEta::~TDlgRflEta() = default;

// Only the pointer and kind are stored here. The restore copy is taken at each show, so this must
// come before exec().
void TDlgRflEta::PriradEtaPtrTyp(TRflEta* eta, TRflCalTyp ctyp) {
    Eta = eta;
    Ctyp = ctyp;
}

// With no kit, labels and grid keep whatever they showed. Setting the row count first drops rows
// left over from a longer kit before the new items replace the cells.
void TDlgRflEta::NaplnForm() {
    if (!Eta)
        return;
    lbInfoStr->setText(L1(Eta->Info.str()));
    lbConnStr->setText(L1(Eta->Conn.str()));
    lbZ0str->setText(L1(FloatToText3(Eta->Zref)));
    lbOffsStr->setText(L1(FloatToText3(Eta->Ofst)));
    const std::vector<TEtaRow> rows = EtaRows(*Eta);
    sgRflEta->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TEtaRow& row = rows[static_cast<std::size_t>(r)];
        const std::string* cells[5] = {&row.Num, &row.Typ, &row.Descr, &row.Value, &row.Unit};
        for (int c = 0; c < 5; ++c)
            sgRflEta->setItem(r, c, new QTableWidgetItem(L1(*cells[c])));
    }
}

// FormShow runs before the base handler, so the snapshot, the column widths and the position are
// set before the dialog appears.
void TDlgRflEta::showEvent(QShowEvent* e) {
    FormShow();
    QDialog::showEvent(e);
}

// Every show overwrites the snapshot. haveCopy_ is set only when a kit is present, so a show
// without one leaves done() nothing to restore.
void TDlgRflEta::FormShow() {
    if (Eta) {
        OldEta.CopyFrom(*Eta);
        oldFileName_ = Eta->FileName;
        haveCopy_ = true;
    }
    // Ctyp 1 gives the master title; any other value gives the recalibration title.
    setWindowTitle(Ctyp == 1 ? "Master Calibration Standards" : "Recalibration Standards");
    // Each column as wide as its sample, its title and the kit's cells, with
    // the margins the grid keeps around a cell's text; the type column takes
    // the widest type a kit can hold.
    const QFontMetrics fm(sgRflEta->font());
    // The focus-frame margin plus one is counted once for each side of the cell text.
    const int margin =
        2 * (sgRflEta->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, sgRflEta) + 1);
    QString widestType;
    // The widest type is chosen by measured pixel advance in the grid's font, not by character
    // count.
    for (int i = 0; i < cbEtaTyp->count(); ++i)
        if (fm.horizontalAdvance(cbEtaTyp->itemText(i)) > fm.horizontalAdvance(widestType))
            widestType = cbEtaTyp->itemText(i);
    const QString widths[5] = {"XX_", widestType + "_", "XXXXXXXXXXXXXXXXXXXX_", "XXXXXXXXX_",
                               "XXXX_"};
    int total = 0;
    for (int c = 0; c < 5; ++c) {
        // Each column takes the largest of three widths: its sample string plus margins, the
        // widest cell now in the grid, and its header label.
        const int w =
            std::max({fm.horizontalAdvance(widths[c]) + margin,
                      static_cast<const QAbstractItemView*>(sgRflEta)->sizeHintForColumn(c),
                      sgRflEta->horizontalHeader()->sectionSizeHint(c)});
        sgRflEta->setColumnWidth(c, w);
        total += w;
    }
    // The grid's minimum width is the column total plus a fixed allowance. adjustSize then grows
    // the dialog to fit it.
    sgRflEta->setMinimumWidth(total + 30);
    adjustSize();
    // The dialog is centred on the primary screen's available area. With no screen it stays where
    // it is.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

// The kit and its name are copied before LoadWithDialog, which works on Eta itself. A failed load
// can then be undone whatever it left behind. On success or failure alike, NaplnForm redraws from
// Eta.
void TDlgRflEta::btLoadClick() {
    if (!Eta)
        return;
    // The copy is built with the same kind flag that is passed to LoadWithDialog.
    TRflEta copy(Ctyp == 1);
    copy.CopyFrom(*Eta);
    const std::string copyName = Eta->FileName;
    const int32_t code = Eta->LoadWithDialog(Ctyp == 1);
    if (code != EtaLoadOk) {
        // The message names the file Eta points at after the attempt, stripped of its folder by
        // QFileInfo.
        const std::string name =
            QFileInfo(QString::fromLocal8Bit(Eta->FileName.c_str())).fileName().toStdString();
        // Nothing of the refused file stays, not even its name: a later
        // save would otherwise overwrite that file with the old kit.
        Eta->CopyFrom(copy);
        // The name is put back on its own line, the same way done() does it.
        Eta->FileName = copyName;
        MessageDlg(EtaLoadFailText(code, name), TMsgDlgType::Error, mbOK);
    }
    NaplnForm();
}

// Saving leaves the show-time snapshot alone, so a later Cancel still restores the kit in memory,
// though the file stays written.
void TDlgRflEta::btSaveClick() {
    if (Eta)
        Eta->SaveWithDialog(Ctyp == 1);
}

void TDlgRflEta::btCancelClick() {
    reject();
}

// Cancel, Esc and the title bar all reach this through reject(). Clearing haveCopy_ on every close
// keeps a later close without a new show from restoring a stale copy.
void TDlgRflEta::done(int r) {
    if (r != QDialog::Accepted && Eta && haveCopy_) {
        Eta->CopyFrom(OldEta);
        Eta->FileName = oldFileName_;
    }
    haveCopy_ = false;
    QDialog::done(r);
}
