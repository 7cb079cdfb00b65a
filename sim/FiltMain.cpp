/*
 * Builds the filter design window and moves data between its controls and FilterObj. The
 * constructor lays out the controls and fills the edits from FilterObj, CitajForm reads them back
 * within their ranges, and the synthesis and GRA buttons run TFilter on the values read and put
 * its text in the memo. Memo text is saved through the shared save dialog with CR LF line ends.
 * Closing through done runs the synthesis, so FilterObj follows the controls. The text helpers and
 * the radio group here are shared with the model window.
 */
#include "sim/FiltMain.h"

#include "core/NewStr.h"
#include "core/SaveFile.h"
#include "core/WinDirs.h"
#include "sim/Filtre.h"
#include "ui/Dmodul.h"
#include "ui/InpD.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

TFiltForm* FiltForm = nullptr;

// Each byte is read as one Latin-1 character, and CR LF from the report text is folded to the bare
// LF that the widgets use as a line break.
QString WidgetText(const std::string& text) {
    QString s = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s;
}

// The reverse of WidgetText for text that stays within Latin-1; characters outside it do not
// survive the round trip.
std::string TextOf(const QString& text) {
    return text.toLatin1().toStdString();
}

TRadioGroup::TRadioGroup(const QString& title, const QStringList& items, QWidget* parent,
                         int columns)
    : QGroupBox(title, parent), group_(new QButtonGroup(this)) {
    auto* grid = new QGridLayout(this);
    // Rows are rounded up and buttons fill column by column: 4 items in 2 columns give 2 rows, and
    // item 2 lands in row 0, column 1. An empty list gives 0 rows and the loop never runs, so
    // nothing is divided by zero.
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* rb = new QRadioButton(items[i], this);
        // The button id is the item's position, so ItemIndex and SetItemIndex work with list
        // positions, and checkedId gives -1 while nothing is checked.
        group_->addButton(rb, i);
        grid->addWidget(rb, i % rows, i / rows);
    }
}

int TRadioGroup::ItemIndex() const {
    return group_->checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
    // An index with no button, -1 included, leaves the checks as they are, so this never clears
    // the group.
    if (QAbstractButton* b = group_->button(index))
        b->setChecked(true);
}

namespace {

// The tool tip of a "short|long" hint.
QString HintText(const char* hint) {
    QString s = QString::fromLatin1(hint);
    // The text before the first '|', or the whole text when there is none: "Synthesize filter|"
    // gives "Synthesize filter".
    return s.left(s.indexOf('|') < 0 ? s.size() : s.indexOf('|'));
}

// The shortest general form, as number edits show values.
std::string GeneralText(Extended x) {
    char buf[64];
    // Up to 15 significant digits, with %g dropping trailing zeros: 500 shows as "500" and 2.5e-7
    // as "2.5e-07".
    std::snprintf(buf, sizeof buf, "%.15Lg", x);
    return buf;
}

} // namespace

TFiltForm::TFiltForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Filter Synthesis and Analysis");
    QFont font("Tahoma");
    font.setPixelSize(11);
    setFont(font);

    rgPrototype = new TRadioGroup("Prototype", {"Max. Flat", "Chebyshev"}, this);
    rgInpBranch = new TRadioGroup("Input Branch", {"Shunt", "Series"}, this);
    rgResp =
        new TRadioGroup("Filter Type", {"Low-Pass", "Band-Pass", "Band-Stop", "High-Pass"}, this);

    auto* lbOrder = new QLabel("Filter Order", this);
    cbOrder = new QComboBox(this);
    // Entry i holds order i + 1, so index 4 below selects order 5.
    for (int i = 1; i <= FilRadMax; ++i)
        cbOrder->addItem(QString::number(i));
    cbOrder->setMaxVisibleItems(9);
    cbOrder->setToolTip("Number of branches");
    auto* lbRipple = new QLabel("Ripple dB", this);
    cbRipple = new QComboBox(this);
    cbRipple->addItems({"0.01", "0.02", "0.05", "0.1", "0.2", "0.5", "1", "2", "3"});

    auto* gbLoHiPass = new QGroupBox("Low/High-Pass", this);
    edFedge = new QLineEdit(gbLoHiPass);
    auto* lh = new QFormLayout(gbLoHiPass);
    lh->addRow("F edge", edFedge);
    auto* gnBpass = new QGroupBox("Band-Pass/Band-Stop", this);
    edFcenter = new QLineEdit(gnBpass);
    edBW = new QLineEdit(gnBpass);
    auto* bp = new QFormLayout(gnBpass);
    bp->addRow("F center", edFcenter);
    bp->addRow("Bandwidth", edBW);
    auto* lbZref = new QLabel("Z refer (ohm)", this);
    edZref = new QLineEdit(this);

    auto* gbAnal = new QGroupBox("Analysis", this);
    edFstart = new QLineEdit(gbAnal);
    edFstop = new QLineEdit(gbAnal);
    edPts = new QLineEdit(gbAnal);
    cbFunit = new QComboBox(gbAnal);
    cbFunit->addItems({"kHz", "MHz", "GHz"});
    auto* an = new QFormLayout(gbAnal);
    an->addRow("F start", edFstart);
    an->addRow("F stop", edFstop);
    an->addRow("N points", edPts);
    an->addRow("Freq unit", cbFunit);

    bSynth = new QPushButton("&Synthesize", this);
    // Synthesize is the default button, so Enter in an edit synthesises; Make GRA has auto-default
    // off so that it never takes this role.
    bSynth->setDefault(true);
    bSynth->setToolTip(HintText("Synthesize filter|"));
    bMakeGra = new QPushButton("&Make GRA", this);
    bMakeGra->setAutoDefault(false);
    bMakeGra->setToolTip(HintText("Design filter, save to *.gra|"));
    connect(bSynth, &QPushButton::clicked, this, &TFiltForm::bSynthClick);
    connect(bMakeGra, &QPushButton::clicked, this, &TFiltForm::bMakeGraClick);

    Memo1 = new QPlainTextEdit(this);
    QFont memoFont("Verdana");
    memoFont.setPixelSize(13);
    Memo1->setFont(memoFont);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // No wrapping, so the wide column rows of a GRA table stay one line each.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);

    sbClr = new QToolButton(this);
    sbClr->setText("Clr");
    sbClr->setToolTip(HintText("Clear Memo|"));
    sbSave = new QToolButton(this);
    sbSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    sbSave->setToolTip(HintText("Save Memo|"));
    connect(sbClr, &QToolButton::clicked, this, &TFiltForm::sbClrClick);
    connect(sbSave, &QToolButton::clicked, this, &TFiltForm::sbSaveClick);

    auto* Panel1 = new QWidget(this);
    auto* p1 = new QGridLayout(Panel1);
    p1->addWidget(rgPrototype, 0, 0);
    p1->addWidget(rgInpBranch, 1, 0);
    p1->addWidget(rgResp, 0, 1, 2, 1);
    auto* orders = new QFormLayout;
    orders->addRow(lbOrder, cbOrder);
    orders->addRow(lbRipple, cbRipple);
    orders->addRow(lbZref, edZref);
    p1->addLayout(orders, 0, 2);
    p1->addWidget(gbLoHiPass, 1, 2);
    p1->addWidget(gnBpass, 0, 3);
    p1->addWidget(gbAnal, 0, 4, 2, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(bSynth);
    buttons->addWidget(bMakeGra);
    buttons->addStretch();
    p1->addLayout(buttons, 1, 3);

    auto* Panel2 = new QHBoxLayout;
    Panel2->addWidget(sbClr);
    Panel2->addWidget(sbSave);
    Panel2->addStretch();

    auto* all = new QVBoxLayout(this);
    all->addWidget(Panel1);
    all->addWidget(Memo1, 1);
    all->addLayout(Panel2);

    // The window's fixed starting choices, whatever FilterObj holds.
    move(100, 100);
    resize(650, 412);
    cbRipple->setToolTip(HintText("Max. passband attenuation\r\n(Always 3dB for Max Flat)|"));
    // Chebyshev, Band-Pass, Series input, order 5 (index 4), ripple "0.2" (index 4) and MHz (index
    // 1).
    rgPrototype->SetItemIndex(1);
    rgResp->SetItemIndex(1);
    rgInpBranch->SetItemIndex(1);
    cbOrder->setCurrentIndex(4);
    cbRipple->setCurrentIndex(4);
    cbFunit->setCurrentIndex(1);
    if (FilterObj) {
        // Frequencies show in FilterObj's own unit: Fedge 5e8 Hz with Funit 1 (MHz) shows as
        // "500".
        const Extended unit = UnitFactors[FilterObj->Funit];
        edFedge->setText(QString::fromStdString(GeneralText(FilterObj->Fedge / unit)));
        edFcenter->setText(QString::fromStdString(GeneralText(FilterObj->Fcent / unit)));
        edBW->setText(QString::fromStdString(GeneralText(FilterObj->Bw / unit)));
        edFstart->setText(QString::fromStdString(GeneralText(FilterObj->Fstart / unit)));
        edFstop->setText(QString::fromStdString(GeneralText(FilterObj->Fstop / unit)));
        edZref->setText(QString::fromStdString(GeneralText(FilterObj->Zref)));
        edPts->setText(QString::number(FilterObj->Fpts));
    }
}

void TFiltForm::CitajForm() {
    if (!FilterObj)
        return;
    TFilter& f = *FilterObj;
    int32_t err = 0;
    // Every floating field shares one err; deflt, lo and hi are the default and range passed to
    // StrToFloatRange.
    auto real = [&err](QLineEdit* ed, Extended deflt, Extended lo, Extended hi) {
        return StrToFloatRange(TextOf(ed->text()), 0, err, deflt, lo, hi);
    };
    // A group with no checked button gives -1, which is raised to the first item.
    f.Ftype = std::max(rgPrototype->ItemIndex(), 0);
    // The order combo text, 5 by default, within FilRadMin..FilRadMax.
    f.n = StrToIntRange(TextOf(cbOrder->currentText()), 5, FilRadMin, FilRadMax, 0);
    f.InputBranch = std::max(rgInpBranch->ItemIndex(), 0);
    f.SetRipple(StrToFloatRange(TextOf(cbRipple->currentText()), 0, err, 0.2L, 0.01L, 3));
    f.Fresp = std::max(rgResp->ItemIndex(), 0);
    // Funit is read before the frequencies because each is multiplied by its factor: "500" with
    // MHz gives 5e8 Hz.
    f.Funit = std::max(cbFunit->currentIndex(), 0);
    const Extended unit = UnitFactors[f.Funit];
    f.Fedge = real(edFedge, 500, 0, 1e99L) * unit;
    f.Fcent = real(edFcenter, 500, 0, 1e99L) * unit;
    f.Bw = real(edBW, 10, 0, 1e99L) * unit;
    f.Fstart = real(edFstart, 0, 0, 1e99L) * unit;
    f.Fstop = real(edFstop, 500, 0, 1e99L) * unit;
    f.Fpts = StrToIntRange(TextOf(edPts->text()), 201, 2, 4095, 0);
    // Zref is not scaled by the unit, and its lower bound keeps it above zero, since the element
    // formulas divide by it.
    f.Zref = real(edZref, 50, 1e-99L, 1e99L);
}

void TFiltForm::AddToMemo(const std::string& text) {
    Memo1->appendPlainText(WidgetText(text));
}

void TFiltForm::bSynthClick() {
    if (!FilterObj)
        return;
    // The controls are read first, and their fields go back into CalcProto, which clamps them
    // again.
    CitajForm();
    TFilter& f = *FilterObj;
    f.CalcProto(f.Ftype, f.n, f.InputBranch, f.GetRipple());
    // CalcFilter shows a band fault itself and returns false, and the memo then stays as it was.
    if (f.CalcFilter())
        AddToMemo(f.ShowFilter());
}

void TFiltForm::FormClose() {
    bSynthClick();
}

void TFiltForm::done(int result) {
    // QDialog sends accept, reject and Esc alike through done, so every close stores the design
    // first; a band fault shows its message during the close.
    FormClose();
    QDialog::done(result);
}

std::vector<std::string> TFiltForm::MemoLines() const {
    std::vector<std::string> lines;
    const QString text = Memo1->toPlainText();
    // Splitting an empty text gives one empty string, so without this check an empty memo would
    // count as one line and sbSaveClick would save it.
    if (text.isEmpty())
        return lines;
    for (const QString& line : text.split('\n'))
        lines.push_back(TextOf(line));
    return lines;
}

void TFiltForm::SaveMemo(const std::string& title, const std::string& ext,
                         const std::string& filter) {
    // The dialog is shared, so every field is set afresh, and the file name is cleared so that no
    // earlier choice carries over.
    TFileDlg& dlg = Dmodul1->SaveDlg1;
    dlg.Title = title;
    dlg.DefaultExt = ext;
    dlg.Filter = filter;
    dlg.FilterIndex = 1;
    dlg.InitialDir = UserDir;
    dlg.FileName.clear();
    dlg.Options = ofOverwritePrompt | ofHideReadOnly;
    if (!dlg.Execute())
        return;
    const std::string path = dlg.FileName;
    std::string bytes;
    // Every line gets CR LF, the last one included.
    for (const std::string& line : MemoLines())
        bytes += line + "\r\n";
    // QSaveFile writes a temporary file and replaces the target only on commit, so a failed write
    // leaves an existing file untouched.
    QSaveFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::WriteOnly) ||
        !WriteAndCommit(file, bytes.data(), static_cast<qint64>(bytes.size())))
        MessageDlg("Cannot create file " + path, TMsgDlgType::Error, mbOK);
}

void TFiltForm::bMakeGraClick() {
    if (!FilterObj)
        return;
    // The memo is cleared first so the saved file holds only the GRA text; when MakeGraFile
    // refuses, the memo stays empty and nothing is saved.
    Memo1->clear();
    CitajForm();
    TFilter& f = *FilterObj;
    std::string text;
    // FilterObj's own fields are passed back in; MakeGraFile recomputes the prototype and the
    // elements from them.
    if (!f.MakeGraFile(f.Ftype, f.n, f.InputBranch, f.GetRipple(), f.Fstart, f.Fstop, f.Fpts, text))
        return;
    AddToMemo(text);
    SaveMemo("Saving Results as GRA File", "gra", "Gra file (*.gra)|*.gra|Any file (*.*)|*.*");
}

void TFiltForm::sbSaveClick() {
    // MemoLines is empty only when the memo has no text at all.
    if (MemoLines().empty()) {
        ShowMessage("Memo is empty");
        return;
    }
    SaveMemo("Saving Memo", "txt", "Text file (*.txt)|*.txt|Any file (*.*)|*.*");
}

void TFiltForm::sbClrClick() {
    Memo1->clear();
}
