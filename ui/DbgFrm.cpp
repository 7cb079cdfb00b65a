/*
 * Builds the debug window: a tool bar of six buttons above a plain text memo, laid out edge to
 * edge, with each button wired to its handler. The handlers clear the memo, save it as CRLF text,
 * switch between a proportional and a fixed font, toggle wrapping, and ask for a line length and a
 * line count that here only change two button captions. WriteStp stores the window's place and
 * settings in its own ini file. The global DbgForm is cleared by the destructor only when it
 * points at this window.
 */
#include "ui/DbgFrm.h"

#include "core/SaveFile.h"
#include "core/WinDirs.h"
#include "ui/Dmodul.h"
#include "ui/IniFile.h"
#include "ui/InpD.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TDbgForm* DbgForm = nullptr;

namespace {

// Creates a tool button owned by the bar, names it, and uses the hint as both tool tip and status
// tip.
QToolButton* Button(QToolBar* bar, const char* name, const char* caption, const char* hint) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    bar->addWidget(b);
    return b;
}

} // namespace

TDbgForm::TDbgForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName("DbgForm");
    setWindowTitle("Debug Info");
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    bClr = Button(ToolBar1, "bClr", "Clr", "Clear Memo");
    bSave = Button(ToolBar1, "bSave", "Save", "Save content to file");
    bFont = Button(ToolBar1, "bFont", "Font", "Proportional/Equispaced");
    bFont->setCheckable(true);
    bWrap = Button(ToolBar1, "bWrap", "Wrap", "Proportional/Equispaced");
    bWrap->setCheckable(true);
    bLinLen =
        Button(ToolBar1, "bLinLen", "", "Line length for text wrapping; 0=each item new line");
    bLines = Button(ToolBar1, "bLines", "", "Max number of shown lines (0=unlimited)");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(ToolBar1);
    lay->addWidget(Memo1);
    connect(bClr, &QToolButton::clicked, this, &TDbgForm::bClrClick);
    connect(bSave, &QToolButton::clicked, this, &TDbgForm::bSaveClick);
    connect(bFont, &QToolButton::clicked, this, &TDbgForm::bFontClick);
    connect(bWrap, &QToolButton::clicked, this, &TDbgForm::bWrapClick);
    connect(bLinLen, &QToolButton::clicked, this, &TDbgForm::bLinLenClick);
    connect(bLines, &QToolButton::clicked, this, &TDbgForm::bLinesClick);
    resize(400, 300);
    // Runs with the button still unchecked, so the memo starts in 8-point Tahoma; it needs Memo1
    // to exist already.
    bFontClick();
    // Fills the two blank buttons from the defaults, giving "Line Len (80)" and "Lines (0)".
    Captions();
    IniFile = UserDir + "DbgFrm.ini";
    setVisible(false);
}

TDbgForm::~TDbgForm() {
    if (DbgForm == this)
        DbgForm = nullptr;
}

void TDbgForm::Captions() {
    bLinLen->setText(QString("Line Len (%1)").arg(LineLen));
    bLines->setText(QString("Lines (%1)").arg(MxLines));
}

void TDbgForm::bClrClick() {
    Memo1->clear();
}

void TDbgForm::bSaveClick() {
    // Without the data module there is no dialog, so nothing is saved.
    if (!Dmodul1)
        return;
    // Every field of the reused dialog is set here, so nothing left from an earlier use carries
    // over.
    TFileDlg& dlg = Dmodul1->SaveDlg1;
    dlg.Title = "Save Debug Text";
    dlg.FileName.clear();
    dlg.DefaultExt = "txt";
    dlg.Filter = "Text file (*.txt)|*.txt|Any file (*.*)|*.*";
    dlg.FilterIndex = 1;
    dlg.Options = ofOverwritePrompt | ofHideReadOnly;
    if (!dlg.Execute())
        return;
    const std::string& path = dlg.FileName;
    QSaveFile f(QString::fromLocal8Bit(path.c_str()));
    QByteArray bytes = Memo1->toPlainText().toLatin1();
    // Lines end in CRLF and a final CRLF is added when there is any text: "a\nb" becomes
    // "a\r\nb\r\n", and an empty memo writes an empty file.
    bytes.replace("\n", "\r\n");
    if (!bytes.isEmpty())
        bytes += "\r\n";
    // A failure to open or to write shows one message naming the path.
    if (!f.open(QIODevice::WriteOnly) || !WriteAndCommit(f, bytes))
        ShowMessage("Cannot write file " + path);
}

void TDbgForm::bFontClick() {
    // Checked gives Courier New at 10 points with a typewriter hint, so any substitute font is
    // fixed-width; unchecked gives Tahoma at 8 points.
    QFont f = bFont->isChecked() ? QFont("Courier New") : QFont("Tahoma");
    f.setPointSize(bFont->isChecked() ? 10 : 8);
    if (bFont->isChecked())
        f.setStyleHint(QFont::TypeWriter);
    Memo1->setFont(f);
}

void TDbgForm::bWrapClick() {
    const bool wrap = bWrap->isChecked();
    Memo1->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
}

void TDbgForm::bLinLenClick() {
    // Accepts 0 to 1000, starting from the present value; the caption is then redrawn.
    LineLen = InputIntegerRange("Max line length", LineLen, 0, 1000);
    Captions();
}

void TDbgForm::bLinesClick() {
    MxLines = InputIntegerRange("Max lines count", MxLines, 0, 100000);
    Captions();
}

// All sections are erased first, so the file ends up holding only the "DbgForm" section; the
// result is that of UpdateFile.
bool TDbgForm::WriteStp() {
    TIniFile ini(IniFile);
    for (const std::string& s : ini.ReadSections())
        ini.EraseSection(s);
    const char* s = "DbgForm";
    ini.WriteBool(s, "Visible", isVisible());
    ini.WriteInteger(s, "Top", y());
    ini.WriteInteger(s, "Left", x());
    ini.WriteInteger(s, "Width", width());
    ini.WriteInteger(s, "Height", height());
    ini.WriteInteger(s, "LineLen", LineLen);
    ini.WriteInteger(s, "MxLines", MxLines);
    ini.WriteBool(s, "bFont.Down", bFont->isChecked());
    return ini.UpdateFile();
}

void TDbgForm::closeEvent(QCloseEvent* e) {
    // Closing empties the memo, so its text does not survive a close and a later show.
    Memo1->clear();
    QWidget::closeEvent(e);
}
