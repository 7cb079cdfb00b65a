/*
 * Builds the memo window, a menu bar over a rich-text edit box, and connects each menu action to
 * its click handler. Content moves to and from RTF as runs: Runs walks the document's blocks and
 * fragments into runs that WriteRtf turns into bytes, and SetRuns rebuilds the document from the
 * runs ReadRtf returns. Status tips are shown in the main window's status bar rather than the
 * memo's own. FormCreate and WriteLayout read and write the window's place in the layout section
 * "MemoForm".
 */
#include "ui/DlgMemo.h"

#include "core/Globals.h"
#include "core/SaveFile.h"
#include "ui/Dmodul.h"
#include "ui/IniFile.h"
#include "ui/InpD.h"
#include "ui/Main.h"
#include "ui/UiPrompt.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QStatusTipEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

TMemoForm* MemoForm = nullptr;

namespace {

// Pairs of description and pattern, each separated by '|', in the form the file dialogs of Dmodul1
// take.
const char* const RtfFilter = "Rich Text Format file (*.rtf)|*.rtf|Any file (*.*)|*.*";

// The hint serves as both status tip, which event() forwards to the main window's status panel,
// and tool tip.
QAction* MenuItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& key,
                  const char* hint) {
    auto* a = menu->addAction(caption);
    a->setObjectName(name);
    a->setShortcut(key);
    a->setStatusTip(hint);
    a->setToolTip(hint);
    return a;
}

// Size comes from half points, so HalfPoints 21 gives 10.5 pt; the colour is packed as 0xRRGGBB,
// so 0x336699 gives red 0x33, green 0x66 and blue 0x99.
QTextCharFormat FormatOf(const TRtfRun& r) {
    QTextCharFormat f;
    f.setFontFamilies({r.Font});
    f.setFontPointSize(r.HalfPoints / 2.0);
    f.setFontWeight(r.Bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(r.Italic);
    f.setFontUnderline(r.Underline);
    // Without a colour of its own the text takes the edit's text colour,
    // whatever the colour scheme.
    if (r.Colour != RtfAutoColour)
        f.setForeground(
            QColor::fromRgb((r.Colour >> 16) & 0xFF, (r.Colour >> 8) & 0xFF, r.Colour & 0xFF));
    return f;
}

// The inverse of FormatOf; family and size fall back to the base font when the format leaves them
// unset. Half points are rounded to the nearest and kept at least 1: 10.5 pt gives 21, and 0.2 pt
// gives 0, which is raised to 1. Any weight from Bold up counts as bold. Without a foreground
// brush the run keeps its default colour.
TRtfRun RunOf(const QTextCharFormat& f, const QFont& base) {
    TRtfRun r;
    const QStringList fam = f.fontFamilies().toStringList();
    r.Font = !fam.isEmpty() ? fam.front() : base.family();
    const double pt = f.fontPointSize() > 0 ? f.fontPointSize() : base.pointSizeF();
    r.HalfPoints = std::max(1, static_cast<int>(pt * 2 + 0.5));
    r.Bold = f.fontWeight() >= QFont::Bold;
    r.Italic = f.fontItalic();
    r.Underline = f.fontUnderline();
    if (f.foreground().style() != Qt::NoBrush) {
        const QColor c = f.foreground().color();
        r.Colour = (static_cast<uint32_t>(c.red()) << 16) | (c.green() << 8) | c.blue();
    }
    return r;
}

} // namespace

// A tool window that stays on top and has a title, a system menu, and minimise and close buttons.
TMemoForm::TMemoForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName("MemoForm");
    setWindowTitle("Memo");
    MainMenu1 = new QMenuBar(this);
    QMenu* file = MainMenu1->addMenu("&File");
    File1 = file->menuAction();
    File1->setObjectName("File1");
    File1->setStatusTip("Save, Load file operations");
    Load1 = MenuItem(file, "Load1", "&Load", QKeySequence("Ctrl+O"),
                     "Load Memo contents from a file (must be Rich Text Format)");
    Save1 = MenuItem(file, "Save1", "&Save", QKeySequence("Ctrl+S"),
                     "Save Memo contents to a file (must be Rich Text Format)");
    QMenu* edit = MainMenu1->addMenu("&Edit");
    Edit1 = edit->menuAction();
    Edit1->setObjectName("Edit1");
    Copy2 = MenuItem(edit, "Copy2", "&Copy", QKeySequence("Ctrl+C"), "Copy selection to clipboard");
    Past1 = MenuItem(edit, "Past1", "&Paste", QKeySequence("Ctrl+V"), "Paste from clipboard");
    edit->addSeparator();
    Time1 = MenuItem(edit, "Time1", "&Time", QKeySequence("Ctrl+T"), "Insert current time");
    Date1 = MenuItem(edit, "Date1", "&Date", QKeySequence("Ctrl+D"), "Insert current date");
    Font1 = MainMenu1->addAction("F&ont");
    Font1->setObjectName("Font1");
    Font1->setStatusTip("Change font of selected text");
    Redit1 = new QTextEdit(this);
    Redit1->setObjectName("Redit1");
    Redit1->setFrameShape(QFrame::NoFrame);
    Redit1->setAcceptRichText(true);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    // The layout places the menu bar above the edit box, with no margins around either.
    lay->setMenuBar(MainMenu1);
    lay->addWidget(Redit1);
    connect(Load1, &QAction::triggered, this, &TMemoForm::Load1Click);
    connect(Save1, &QAction::triggered, this, &TMemoForm::Save1Click);
    connect(Copy2, &QAction::triggered, this, &TMemoForm::Copy2Click);
    connect(Past1, &QAction::triggered, this, &TMemoForm::Past1Click);
    connect(Time1, &QAction::triggered, this, &TMemoForm::Time1Click);
    connect(Date1, &QAction::triggered, this, &TMemoForm::Date1Click);
    connect(Font1, &QAction::triggered, this, &TMemoForm::Font1Click);
    // The default font chooser converts the font to the font dialog's record and back; it returns
    // false when there is no Dmodul1 or the dialog is cancelled.
    ChooseFont = [](QFont& f) {
        if (!Dmodul1)
            return false;
        TFontDlg& dlg = Dmodul1->FontDlg1;
        dlg.Font = ToFontRec(f);
        if (!dlg.Execute())
            return false;
        f = ToQFont(dlg.Font);
        return true;
    };
    // The same size FormCreate falls back to when a stored width or height is below 100.
    resize(204, 211);
}

// The global is cleared only while it still points to this memo.
TMemoForm::~TMemoForm() {
    if (MemoForm == this)
        MemoForm = nullptr;
}

// Status tips from the memo's actions go to panel 1 of the main window and are consumed there;
// without Form1 they take the normal route.
bool TMemoForm::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip && Form1) {
        Form1->SetPanel(1, static_cast<QStatusTipEvent*>(e)->tip().toStdString());
        return true;
    }
    return QWidget::event(e);
}

// Each key defaults to the current value. The top-left corner is clamped to stay 50 pixels inside
// the screen's right and bottom edges: on a 1920-pixel-wide screen, Left 1900 becomes 1870. Width
// is then limited to the main window's width, so 1200 becomes 800 beside an 800-pixel-wide main
// window.
void TMemoForm::FormCreate(const TIniFile* ini, const QSize& screen, const QSize& mainWindow) {
    if (!ini)
        return;
    const char* s = "MemoForm";
    const bool visible = ini->ReadBool(s, "Visible", isVisible());
    int top = ini->ReadInteger(s, "Top", y());
    int left = ini->ReadInteger(s, "Left", x());
    int w = ini->ReadInteger(s, "Width", width());
    int h = ini->ReadInteger(s, "Height", height());
    top = std::clamp(top, 0, std::max(0, screen.height() - 50));
    left = std::clamp(left, 0, std::max(0, screen.width() - 50));
    if (w < 100)
        w = 204;
    w = std::clamp(w, 100, std::max(100, mainWindow.width()));
    if (h < 100)
        h = 211;
    h = std::clamp(h, 100, std::max(100, mainWindow.height()));
    move(left, top);
    resize(w, h);
    setVisible(visible);
}

// Writes the same five keys that FormCreate reads.
void TMemoForm::WriteLayout(TIniFile& ini) const {
    const char* s = "MemoForm";
    ini.WriteBool(s, "Visible", isVisible());
    ini.WriteInteger(s, "Top", y());
    ini.WriteInteger(s, "Left", x());
    ini.WriteInteger(s, "Width", width());
    ini.WriteInteger(s, "Height", height());
}

// The base font supplies family and size wherever a fragment's format leaves them unset. Each
// block after the first contributes a "\n" run before its fragments, and MergeRuns then combines
// the runs.
std::vector<TRtfRun> TMemoForm::Runs() const {
    std::vector<TRtfRun> runs;
    const QFont base = Redit1->document()->defaultFont();
    for (QTextBlock b = Redit1->document()->begin(); b.isValid(); b = b.next()) {
        if (b != Redit1->document()->begin()) {
            // A line break has the format the new line was begun with.
            TRtfRun br = RunOf(b.charFormat(), base);
            br.Text = "\n";
            runs.push_back(br);
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            if (!fr.isValid())
                continue;
            TRtfRun r = RunOf(fr.charFormat(), base);
            r.Text = fr.text();
            runs.push_back(r);
        }
    }
    return MergeRuns(runs);
}

// Each piece of a run's text after a '\n' begins a new block that carries the run's format, so
// "ab\ncd" inserts "ab", then a block break, then "cd". Empty pieces insert no text, so a run of
// "\n" alone only breaks the line. This mirrors Runs, which turns each block break into such a
// run.
void TMemoForm::SetRuns(const std::vector<TRtfRun>& runs) {
    Redit1->clear();
    QTextCursor c(Redit1->document());
    for (const TRtfRun& r : runs) {
        const QTextCharFormat f = FormatOf(r);
        const QStringList lines = r.Text.split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                c.insertBlock(QTextBlockFormat(), f);
            if (!lines[i].isEmpty())
                c.insertText(lines[i], f);
        }
    }
}

bool TMemoForm::SaveRtf(const std::string& path) const {
    QSaveFile f(QString::fromLocal8Bit(path.c_str()));
    // The bytes are built before the file is opened; QSaveFile writes to a temporary file and
    // replaces the target only on commit.
    const QByteArray bytes = WriteRtf(Runs());
    return f.open(QIODevice::WriteOnly) && WriteAndCommit(f, bytes);
}

bool TMemoForm::LoadRtf(const std::string& path) {
    QFile f(QString::fromLocal8Bit(path.c_str()));
    if (!f.open(QIODevice::ReadOnly)) {
        ShowMessage("Cannot read file " + path);
        return false;
    }
    // The whole file is read and parsed at once.
    const TRtfDocument doc = ReadRtf(f.readAll());
    if (doc.Status == TRtfStatus::NotRtf) {
        ShowMessage("File " + path + " is not a Rich Text Format file");
        return false;
    }
    SetRuns(doc.Runs);
    if (doc.Status == TRtfStatus::Damaged)
        ShowMessage("File " + path + " is damaged; the text read up to the damage was loaded");
    return true;
}

void TMemoForm::Load1Click() {
    if (!Dmodul1)
        return;
    TFileDlg& dlg = Dmodul1->OpenDlg1;
    dlg.Title = "Load Memo Text";
    // Every field of the dialog is set before Execute, so nothing carries over from an earlier
    // use.
    dlg.FileName.clear();
    dlg.DefaultExt = "rtf";
    dlg.Filter = RtfFilter;
    dlg.FilterIndex = 1;
    dlg.Options = ofHideReadOnly | ofFileMustExist;
    if (dlg.Execute())
        LoadRtf(dlg.FileName);
}

void TMemoForm::Save1Click() {
    if (!Dmodul1)
        return;
    TFileDlg& dlg = Dmodul1->SaveDlg1;
    dlg.Title = "Save Memo Text";
    dlg.FileName.clear();
    dlg.DefaultExt = "rtf";
    dlg.Filter = RtfFilter;
    dlg.FilterIndex = 1;
    dlg.Options = ofOverwritePrompt | ofHideReadOnly;
    if (dlg.Execute() && !SaveRtf(dlg.FileName))
        ShowMessage("Cannot write file " + dlg.FileName);
}

void TMemoForm::Copy2Click() {
    if (!Redit1->textCursor().hasSelection()) {
        ShowMessage("No text selected");
        return;
    }
    Redit1->copy();
}

void TMemoForm::Past1Click() {
    Redit1->paste();
}

void TMemoForm::Time1Click() {
    // Inserting text at the cursor replaces any selected text.
    Redit1->textCursor().insertText(
        QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat));
}

void TMemoForm::Date1Click() {
    Redit1->textCursor().insertText(
        QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
}

void TMemoForm::Font1Click() {
    QTextCursor c = Redit1->textCursor();
    if (!c.hasSelection()) {
        ShowMessage("No text selected");
        return;
    }
    // The new font starts from the selection's current font, so the dialog opens on it.
    QFont f = c.charFormat().font();
    if (!ChooseFont || !ChooseFont(f))
        return;
    QTextCharFormat fmt;
    fmt.setFont(f);
    // Merging applies only the font properties, keeping colour and underline; setting the cursor
    // back keeps the selection.
    c.mergeCharFormat(fmt);
    Redit1->setTextCursor(c);
}
