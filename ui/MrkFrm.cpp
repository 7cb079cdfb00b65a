/*
 * Shows the marker table kept in MrkTable as a tool window with two grids: sgMrk holds the
 * readouts, and sgMrkInfo is an editable column of free text whose contents live in InfoTexts by
 * table row. The marker model reaches the window only through the MarkerHooks that CreateMrkForm
 * installs, and those hooks end in ShowTable. ShowTable copies MrkTable into sgMrk and refits the
 * window only when the grid's shape, its titles or the fit of some text has changed. A left click
 * in sgMrk goes through MarkerTableClick, which switches markers, the delta row or a marker's
 * trace. Markers are drawn only while the window is shown, and its position, font and Info column
 * are kept in the "MrkForm" ini section.
 */
#include "ui/MrkFrm.h"

#include "core/Kuf.h"
#include "core/NewRut.h"
#include "core/Spe_m.h"
#include "core/Sweeps.h"
#include "core/TmerD.h"
#include "ui/DispCmds.h"
#include "ui/Displ.h"
#include "ui/Dmodul.h"
#include "ui/GrD.h"
#include "ui/IniFile.h"
#include "ui/InpD.h"
#include "ui/Main.h"
#include "ui/MrkD.h"
#include "ui/TmerD.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <array>

// Set by CreateMrkForm and cleared by the destructor; every hook checks it before it touches the
// window.
TMrkForm* MrkForm = nullptr;

namespace {

constexpr const char* Section = "MrkForm";
// Rows of the table: the title row, the delta row and nine markers.
constexpr int MaxRows = TypMrkMax + 2;

// Info texts by table row; they stay with their rows when the table is
// rebuilt, and move with the delta row.
std::array<std::string, MaxRows + 1> InfoTexts;

// Texts cross between the model's std::string and Qt as Latin-1, and Info edits are read back the
// same way.
QString Latin(const std::string& s) {
    return QString::fromLatin1(s.c_str());
}

bool Present(const TDev* d) {
    return d && d->Present;
}

// The marker shown in table row `row`; 0 for none.
int MarkerOfRow(int row) {
    for (int n = 1; n <= TypMrkMax; ++n)
        if (MrkSet.IsOn[n] && MrkTable.Riad[n] == row)
            return n;
    return 0;
}

// Redraws each of the nine markers and then tells the graph window once that it changed.
void RedrawAllMarkers() {
    for (int n = 1; n <= TypMrkMax; ++n)
        RedrawMarker(n);
    Call(DisplayHooks.GraphChanged);
}

// New items in sgMrk, and fixed items anywhere, are only enabled, so clicks reach the event filter
// instead of opening an editor. Info items are editable and selectable. Fixed items get the button
// colour so the title row and the marker-number column stand out.
void SetCellText(QTableWidget* t, int row, int col, const QString& text, bool fixed) {
    // The table drops (and never frees) an item set outside its size.
    if (row >= t->rowCount())
        t->setRowCount(row + 1);
    if (col >= t->columnCount())
        t->setColumnCount(col + 1);
    QTableWidgetItem* it = t->item(row, col);
    if (!it) {
        it = new QTableWidgetItem(text);
        it->setFlags(fixed || t->objectName() == "sgMrk"
                         ? Qt::ItemIsEnabled
                         : Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsSelectable);
        if (fixed)
            it->setBackground(t->palette().button());
        t->setItem(row, col, it);
        return;
    }
    // The text is set only when it differs. setText emits itemChanged, and this keeps needless
    // repaints and signals out of each ShowTable.
    if (it->text() != text)
        it->setText(text);
}

// Room the grid takes around a cell's text as the item view draws it: the
// text margin on both sides and the grid line at the cell's far edge.
int CellPadding(const QTableWidget* t) {
    const int margin = t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1;
    return 2 * margin + (t->showGrid() ? 1 : 0);
}

// The table's columns and one for the Info grid's cells.
constexpr int MeasuredColumns = 6;
constexpr int InfoColumn = MeasuredColumns - 1;

// Headers and scroll bars are off because FitSizes sizes each grid and the window to show every
// row and column. The custom context-menu policy makes right clicks arrive as
// customContextMenuRequested, which opens pmMarkers.
void SetupGrid(QTableWidget* t) {
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    // Rows and columns take the sizes fitted to the font, however small.
    t->horizontalHeader()->setMinimumSectionSize(1);
    t->verticalHeader()->setMinimumSectionSize(1);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setFrameShape(QFrame::NoFrame);
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    t->setWordWrap(false);
}

} // namespace

// Cycles a marker's trace among the devices: from 1 to the scalar trace 5 when a scalar is
// present, otherwise to 6. From 5 it goes to the spectrum trace 6 when present, otherwise to 1.
// From 6 it goes to 1 when a reflectometer is present, otherwise to 5. Traces 2..4 come back
// unchanged. For example, with no scalar, trace 1 goes to 6, and with a reflectometer it then
// returns to 1.
int NextMarkerDeviceTrace(int trace, bool scaPresent, bool spePresent, bool reflPresent) {
    switch (trace) {
    case 1:
        return scaPresent ? 5 : 6;
    case 5:
        return spePresent ? 6 : 1;
    case 6:
        return reflPresent ? 1 : 5;
    default:
        return trace;
    }
}

// Returns an empty string when all three conditions hold; otherwise the message ends with the
// numbers of the failed ones. For example, with no reference shown and a type other than LogMag,
// errors builds " 1, 3,", and pop_back leaves " 1, 3".
std::string SubtractionRefusal(bool refShown, int xKind, int type) {
    std::string errors;
    const bool ok[3] = {refShown, xKind == XkFreq, type == DtLogMag};
    for (int i = 0; i < 3; ++i)
        if (!ok[i])
            errors += " " + std::to_string(i + 1) + ",";
    if (errors.empty())
        return {};
    errors.pop_back();
    return "Reference trace cannot be subtracted - the following is required:\r\n\r\n"
           "1. Reference trace must be active  (Trace|ReferTrace|Show  checked)\r\n"
           "2. Display X-axis must be frequency  (Freq).\r\n"
           "3. Display Y-axis must be LogMag  (dB).\r\n\r\n"
           "Errors:" +
           errors;
}

// The result is true only for a click on the title row's first cell, which switches the last
// marker off. The caller then rereads the Info cells. Any other title cell toggles the delta row.
bool MarkerTableClick(int col, int row) {
    if (row == 0) {
        if (col == 0) {
            LastMarkerOff();
            return true;
        }
        ToggleDeltaMarker();
        return false;
    }
    if (row < 0 || row >= MrkTable.RowCount())
        return false;
    // On the delta row, any cell but the device column toggles the delta readout. A click on the
    // device column does nothing.
    const bool deltaRow = MrkSet.DeltaAllow && row == 1;
    if (deltaRow) {
        if (col != 1)
            ToggleDeltaMarker();
        return false;
    }
    const int n = MarkerOfRow(row);
    if (n == 0)
        return false;
    // The device column cycles this marker's trace. The markers are erased and their positions
    // cleared first, so no glyph stays drawn on the old trace. The table is then rebuilt, and the
    // markers are redrawn on their new traces.
    if (col == 1) {
        EraseMarkers();
        ClearMarkerPositions();
        const TKuf* k = KufObj;
        MrkSet.MrkChnl[n] =
            NextMarkerDeviceTrace(MrkSet.MrkChnl[n], k && Present(k->Skalar.get()),
                                  k && Present(k->Spe.get()), k && Present(k->Refl.get()));
        UpdateMarkerTraces();
        // A marker moved to a trace this display does not show cannot stay
        // the active one: it would be drawn nowhere and the keys would not
        // move anything.
        EnsureActiveMarker();
        PrepareMarkerTable();
        if (DataValid)
            FillMarkerTable();
        Call(MarkerHooks.TableChanged);
        RedrawAllMarkers();
        return false;
    }
    // Nriad is the last data row. Clicking the active marker there selects the next marker, and
    // SelectMarker switches markers 1..n+1 on. Other clicks make the clicked marker active.
    if (n == MrkSet.Act && row == MrkTable.Nriad && n < TypMrkMax)
        SelectMarker(n + 1);
    else
        SelectMarker(n);
    return false;
}

// --- The window -------------------------------------------------------------------

TMrkForm::TMrkForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName("MrkForm");
    setWindowTitle("Markers");
    sgMrk = new QTableWidget(this);
    sgMrk->setObjectName("sgMrk");
    sgMrkInfo = new QTableWidget(this);
    sgMrkInfo->setObjectName("sgMrkInfo");
    SetupGrid(sgMrk);
    SetupGrid(sgMrkInfo);
    sgMrk->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgMrk->setSelectionMode(QAbstractItemView::SingleSelection);
    sgMrkInfo->setEditTriggers(QAbstractItemView::AllEditTriggers);
    sgMrkInfo->setColumnCount(1);
    // Mouse releases on sgMrk's viewport, where the cells are hit, and focus events on sgMrkInfo
    // go through eventFilter.
    sgMrk->viewport()->installEventFilter(this);
    sgMrkInfo->installEventFilter(this);
    // focusChanged tells the window when typing in the Info grid ends, so FocusChanged can refit
    // sizes and hand the focus back.
    connect(qApp, &QApplication::focusChanged, this, &TMrkForm::FocusChanged);

    pmMarkers = new QMenu(this);
    pmMarkers->setObjectName("pmMarkers");
    auto item = [this](const char* name, const char* caption, const char* hint) {
        QAction* a = pmMarkers->addAction(caption);
        a->setObjectName(name);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    pmSetFont = item("pmSetFont", "&Font...", "Change font of markers");
    pmShowHideInfo = item("pmShowHideInfo", "&Show/Hide Info",
                          "Shows an extra column for you to type arbitrary text in");
    miSubRefTr = item("miSubRefTr", "Subtract &Refer Trace",
                      "If checked, Marker = Trace - ReferTrace. Press F1 for help.");
    miSubRefTr->setCheckable(true);
    miMrkMngr = item("miMrkMngr", "&Manager...", "Open Markers Manager window");
    miHelp = item("miHelp", "&Help", "");

    // The dialog starts from the grid's current font. On acceptance, both grids take the chosen
    // font, with a point size of at least 1. Sizes are refitted because SetTableFont drops every
    // cached width.
    connect(pmSetFont, &QAction::triggered, this, [this] {
        if (!Dmodul1)
            return;
        TFontDlg& dlg = Dmodul1->FontDlg1;
        const QFont cur = sgMrk->font();
        dlg.Font.Name = cur.family().toLatin1().toStdString();
        dlg.Font.Size = cur.pointSize();
        dlg.Font.Bold = cur.bold();
        dlg.Font.Italic = cur.italic();
        if (!dlg.Execute())
            return;
        QFont f(QString::fromLatin1(dlg.Font.Name.c_str()));
        f.setPointSize(std::max(dlg.Font.Size, 1));
        f.setBold(dlg.Font.Bold);
        f.setItalic(dlg.Font.Italic);
        SetTableFont(f);
        FitSizes();
        sgMrkInfo->setFocus();
    });
    connect(pmShowHideInfo, &QAction::triggered, this, [this] { SetInfoVisible(!InfoVisible()); });
    connect(miSubRefTr, &QAction::triggered, this, [this] { ToggleSubtraction(); });
    connect(miMrkMngr, &QAction::triggered, this, [] {
        if (Form1)
            Form1->Command("miMrkMngrClick");
    });
    connect(miHelp, &QAction::triggered, this, [] {
        if (DispCmdHooks.ShowHelp)
            DispCmdHooks.ShowHelp("Markers");
    });
    for (QTableWidget* t : {sgMrk, sgMrkInfo})
        connect(t, &QWidget::customContextMenuRequested, this, [this, t](const QPoint& p) {
            PopupOpening();
            pmMarkers->popup(t->viewport()->mapToGlobal(p));
        });
    // Keeps InfoTexts in step with typing. Rows outside 1..MaxRows have no slot and are ignored.
    // InfoRows blocks this signal while it fills the cells itself.
    connect(sgMrkInfo, &QTableWidget::itemChanged, this, [](QTableWidgetItem* it) {
        const int r = it->row();
        if (r >= 1 && r <= MaxRows)
            InfoTexts[static_cast<std::size_t>(r)] = it->text().toLatin1().toStdString();
    });
    // InfoTexts belongs to this unit, not to one window, so a new window starts with every Info
    // text empty.
    InfoTexts.fill(std::string());
    SetCellText(sgMrkInfo, 0, 0, "Info", true);
    sgMrkInfo->hide();
    // Reference subtraction starts off for each new window and can only be asked for again from
    // its menu item.
    MrkSet.MinusRefOn = false;
    ShowTable();
}

TMrkForm::~TMrkForm() {
    // The grids go after this part of the window; their focus leaving must
    // not come back here.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    if (MrkForm == this)
        MrkForm = nullptr;
}

void TMrkForm::PripravForm() {
    // Rebuilds the table's rows for the markers that are on, then shows them.
    PrepareMarkerTable();
    ShowTable();
}

void TMrkForm::NaplnData() {
    // Refreshes the readouts of every marker that is on, then shows them.
    FillMarkerTable();
    ShowTable();
}

void TMrkForm::OznacHornyRiadok() {
    TMarkerTable& t = MrkTable;
    // Row 0 always exists, because MrkTable.Cells never holds fewer than two rows. Columns 0 and 1
    // keep their fixed titles.
    t.Cells[0][2] = t.Meno2;
    t.Cells[0][3] = t.Meno3;
    t.Cells[0][4] = t.Meno4;
    ShowTable();
}

void TMrkForm::PosunBunkyInfoDolu() {
    // The copy runs from the bottom up so that no text is overwritten before it moves. Row 1
    // empties for the new delta row, and the text in the last row is dropped.
    for (int r = MaxRows; r >= 2; --r)
        InfoTexts[static_cast<std::size_t>(r)] = InfoTexts[static_cast<std::size_t>(r - 1)];
    InfoTexts[1].clear();
    ShowTable();
}

void TMrkForm::PosunBunkyInfoHore() {
    // Copies each text one row up as the delta row goes, so texts stay beside their markers; the
    // last row empties.
    for (int r = 1; r < MaxRows; ++r)
        InfoTexts[static_cast<std::size_t>(r)] = InfoTexts[static_cast<std::size_t>(r + 1)];
    InfoTexts[MaxRows].clear();
    ShowTable();
}

void TMrkForm::PrepisBunkyInfo() {
    // An open editor's text becomes the cell's.
    // Moving the current cell away commits an open editor.
    sgMrkInfo->setCurrentIndex(QModelIndex());
    // Row 0 holds the "Info" title and has no entry in InfoTexts.
    for (int r = 1; r < sgMrkInfo->rowCount(); ++r)
        if (QTableWidgetItem* it = sgMrkInfo->item(r, 0))
            InfoTexts[static_cast<std::size_t>(r)] = it->text().toLatin1().toStdString();
    ShowTable();
}

void TMrkForm::InfoRows(int rows) {
    // Signals stay blocked while the cells are filled, so setText cannot reach the itemChanged
    // handler and write back into InfoTexts.
    QSignalBlocker block(sgMrkInfo);
    if (sgMrkInfo->rowCount() != rows)
        sgMrkInfo->setRowCount(rows);
    for (int r = 1; r < rows; ++r)
        SetCellText(sgMrkInfo, r, 0, Latin(InfoTexts[static_cast<std::size_t>(r)]), false);
}

void TMrkForm::ShowTable() {
    const TMarkerTable& t = MrkTable;
    // At least two rows are kept, matching the two rows MrkTable.Cells always has.
    const int rows = std::max(t.RowCount(), 2);
    const int cols = t.ColumnCount();
    bool shape = false;
    if (sgMrk->rowCount() != rows) {
        sgMrk->setRowCount(rows);
        shape = true;
    }
    if (sgMrk->columnCount() != cols) {
        sgMrk->setColumnCount(cols);
        shape = true;
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            SetCellText(sgMrk, r, c, Latin(t.Cell(c, r)), r == 0 || c == 0);
    InfoRows(rows);
    ApplyCaption();
    // Refitting remeasures texts and moves the window, so it runs only when rows or columns
    // changed, when the titles differ from those of the last fit, or when some text no longer fits
    // its column.
    if (shape || titles_ != t.Cells[0] || !TextsFit())
        FitSizes();
}

void TMrkForm::ApplyCaption() {
    const QString caption = Latin(MrkTable.Caption);
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

int TMrkForm::TextWidth(const QTableWidget* grid, int row, int col, const QString& text) {
    // Widths are cached per cell and measured again only when the cell's text changes or no width
    // is held yet.
    const std::size_t i = static_cast<std::size_t>(row) * MeasuredColumns + col;
    if (i >= measured_.size())
        measured_.resize(i + 1);
    TMeasured& m = measured_[i];
    if (m.Width < 0 || m.Text != text) {
        m.Text = text;
        // Typed text keeps a character's room for the cursor.
        m.Width = QFontMetrics(grid->font())
                      .horizontalAdvance(col == InfoColumn ? text + QLatin1Char('_') : text);
    }
    return m.Width;
}

// Width of a column: its sample text and every text in it, each with a
// pixel to spare on either side.
int TMrkForm::ColumnWidth(int col, const std::string& sample) {
    // The column's width comes from its sample text or its widest cell, whichever is wider, plus
    // two pixels and the cell padding.
    int w = QFontMetrics(sgMrk->font()).horizontalAdvance(Latin(sample));
    for (int r = 0; r < sgMrk->rowCount(); ++r)
        if (const QTableWidgetItem* it = sgMrk->item(r, col))
            w = std::max(w, TextWidth(sgMrk, r, col, it->text()));
    return w + 2 + CellPadding(sgMrk);
}

// Any column whose sample text changed since the last fit, as happens when the display type
// changes the titles, counts as not fitting. So does any sgMrk or Info text wider than the room
// its column has now.
bool TMrkForm::TextsFit() {
    const int cols = std::min(sgMrk->columnCount(), InfoColumn);
    std::string sample;
    for (int c = 0; c < cols; ++c) {
        ColumnSampleText(c, sample);
        if (sample != samples_[static_cast<std::size_t>(c)])
            return false;
    }
    const int pad = 2 + CellPadding(sgMrk);
    for (int c = 0; c < cols; ++c) {
        const int room = sgMrk->columnWidth(c) - pad;
        for (int r = 0; r < sgMrk->rowCount(); ++r)
            if (const QTableWidgetItem* it = sgMrk->item(r, c))
                if (TextWidth(sgMrk, r, c, it->text()) > room)
                    return false;
    }
    const int room = sgMrkInfo->columnWidth(0) - CellPadding(sgMrkInfo);
    for (int r = 1; r < sgMrkInfo->rowCount(); ++r)
        if (const QTableWidgetItem* it = sgMrkInfo->item(r, 0))
            if (TextWidth(sgMrkInfo, r, InfoColumn, it->text()) > room)
                return false;
    return true;
}

void TMrkForm::FitSizes() {
    // Keeps the titles this fit was made for, which ShowTable compares against.
    titles_ = MrkTable.Cells[0];
    const QFontMetrics fm(sgMrk->font());
    // Both grids use the same row height, the font's height plus 3, so their rows line up side by
    // side.
    const int rowH = fm.height() + 3;
    const int rows = sgMrk->rowCount();
    for (QTableWidget* t : {sgMrk, sgMrkInfo}) {
        t->verticalHeader()->setDefaultSectionSize(rowH);
        for (int r = 0; r < t->rowCount(); ++r)
            t->setRowHeight(r, rowH);
    }
    // The sample texts are made to be the widest a column shows, yet a
    // title or a reading can be wider (a title with no sample of its own,
    // a long frequency); no text is cut short.
    std::string sample;
    int width = 0;
    samples_.fill(std::string());
    for (int c = 0; c < sgMrk->columnCount(); ++c) {
        ColumnSampleText(c, sample);
        if (c < static_cast<int>(samples_.size()))
            samples_[static_cast<std::size_t>(c)] = sample;
        const int w = ColumnWidth(c, sample);
        sgMrk->setColumnWidth(c, w);
        width += w;
    }
    // The window is exactly as tall as its rows, because scroll bars are off.
    const int height = rows * rowH;
    sgMrk->setGeometry(0, 0, width, height);
    // The Info column is at least twice as wide as "Info" and never narrower than its widest typed
    // text.
    int info = 2 * fm.horizontalAdvance("Info");
    for (int r = 1; r < sgMrkInfo->rowCount(); ++r)
        if (const QTableWidgetItem* it = sgMrkInfo->item(r, 0))
            info = std::max(info, TextWidth(sgMrkInfo, r, InfoColumn, it->text()));
    info += CellPadding(sgMrkInfo);
    sgMrkInfo->setColumnWidth(0, info);
    // The Info grid sits immediately to the right of sgMrk. While it is hidden, the window ends at
    // sgMrk's width.
    sgMrkInfo->setGeometry(width, 0, info, height);
    const int client = InfoVisible() ? width + info : width;
    setFixedSize(client, height);
    // Widened at the screen's edge (the Info column, a delta row, longer
    // readings), the window moves in rather than hide its last columns.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (isVisible() && s) {
        const QRect outer = frameGeometry();
        const QRect fitted = FitInWorkArea(outer, s->availableGeometry());
        if (fitted.topLeft() != outer.topLeft())
            move(fitted.topLeft());
    }
}

bool TMrkForm::InfoVisible() const {
    // isHidden reflects this grid's own hide or show. The answer therefore holds even before the
    // window is shown, when isVisible would be false for every child.
    return !sgMrkInfo->isHidden();
}

void TMrkForm::SetInfoVisible(bool visible) {
    sgMrkInfo->setVisible(visible);
    FitSizes();
}

void TMrkForm::SetTableFont(const QFont& font) {
    sgMrk->setFont(font);
    sgMrkInfo->setFont(font);
    // Cached widths belong to the old font.
    measured_.clear();
}

void TMrkForm::ToggleSubtraction() {
    // Switching off is always allowed. Switching on is refused with a message unless a reference
    // trace is shown, the X axis is frequency and the Y axis is LogMag.
    if (MrkSet.MinusRefOn) {
        MrkSet.MinusRefOn = false;
    } else {
        const int type = DisplObj ? DisplObj->Typ % DisplTypeCount : -1;
        const int kind = DisplObj ? DisplObj->Types[static_cast<std::size_t>(type)].TypX : -1;
        const std::string refusal = SubtractionRefusal(RefTrace && RefTrace->ShowMe, kind, type);
        if (!refusal.empty()) {
            miSubRefTr->setChecked(false);
            ShowMessage(refusal);
            return;
        }
        MrkSet.MinusRefOn = true;
    }
    // UpdateMrkFormCaption decides whether subtraction is in effect. The menu check then follows
    // that result rather than the request.
    MrkSet.MinusRefEnabled = UpdateMrkFormCaption();
    miSubRefTr->setChecked(MrkSet.MinusRefEnabled);
    ApplyCaption();
    if (GraphCanvas)
        RepaintAll();
}

void TMrkForm::PopupOpening() {
    // Runs before the menu opens. A request whose conditions no longer hold, for example after the
    // display type changed, is dropped so the check mark is accurate.
    const int type = DisplObj ? DisplObj->Typ % DisplTypeCount : -1;
    const int kind = DisplObj ? DisplObj->Types[static_cast<std::size_t>(type)].TypX : -1;
    const bool inEffect =
        MrkSet.MinusRefOn && SubtractionRefusal(RefTrace && RefTrace->ShowMe, kind, type).empty();
    if (!inEffect)
        MrkSet.MinusRefOn = false;
    miSubRefTr->setChecked(inEffect);
}

void TMrkForm::Released(int col, int row) {
    // After any click, the main window is activated so the keys keep moving markers.
    if (MarkerTableClick(col, row))
        PrepisBunkyInfo();
    if (Form1)
        Form1->activateWindow();
}

bool TMrkForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == sgMrk->viewport() && e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton) {
            const QModelIndex i = sgMrk->indexAt(me->position().toPoint());
            if (i.isValid())
                Released(i.column(), i.row());
            // A left release is consumed even outside a cell, so sgMrk never starts its own
            // selection or editing from it. Other buttons pass on.
            return true;
        }
    } else if (watched == sgMrkInfo) {
        if (e->type() == QEvent::FocusIn)
            sgMrk->clearSelection();
    }
    return QWidget::eventFilter(watched, e);
}

void TMrkForm::FocusChanged(QWidget* old, QWidget* now) {
    const auto inInfo = [this](const QWidget* w) {
        return w && (w == sgMrkInfo || sgMrkInfo->isAncestorOf(w));
    };
    // The editor of a cell is part of the Info grid; only leaving the grid
    // counts.
    if (!inInfo(old) || inInfo(now))
        return;
    FitSizes();
    // Focus that stays in this window goes back to the main window; a
    // click into another window keeps it there.
    if (now && now->window() == this && Form1) {
        Form1->activateWindow();
        Form1->setFocus();
    }
}

void TMrkForm::FocusInfo() {
    if (!isVisible())
        show();
    SetInfoVisible(true);
    // The first marker's row; the title row takes no text.
    int row = 1;
    // The Info cell to focus is the first row of a marker that is on. With none on it is row 1,
    // clamped to the Info grid's rows.
    for (int n = 1; n <= TypMrkMax; ++n)
        if (MrkSet.IsOn[n] && MrkTable.Riad[n] > 0) {
            row = MrkTable.Riad[n];
            break;
        }
    row = std::min(row, sgMrkInfo->rowCount() - 1);
    raise();
    activateWindow();
    sgMrkInfo->setFocus();
    sgMrkInfo->setCurrentCell(row, 0);
}

void TMrkForm::changeEvent(QEvent* e) {
    // Losing activation refits sizes, since typed Info text may have widened the column.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow())
        FitSizes();
    QWidget::changeEvent(e);
}

void TMrkForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The allowed markers are worked out before the active one is checked. The markers are then
    // drawn, and the table is built and filled only when the data is valid.
    UpdateMarkersAllowed();
    EnsureActiveMarker();
    RedrawAllMarkers();
    PripravForm();
    if (DataValid)
        NaplnData();
}

void TMrkForm::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // Markers are drawn only while this window is open.
    EraseMarkers();
    ClearMarkerPositions();
    UpdateMarkersAllowed();
    EnsureActiveMarker();
    Call(DisplayHooks.GraphChanged);
}

void TMrkForm::ReadLayout(const TIniFile& ini) {
    QScreen* scr = QGuiApplication::primaryScreen();
    const QSize screen = scr ? scr->geometry().size() : QSize(1024, 768);
    // The stored position is clamped so that the window's top-left corner is at least 50 pixels
    // inside the primary screen. A 1024x768 screen is assumed when there is no screen.
    const int top =
        std::clamp(ini.ReadInteger(Section, "Top", y()), 0, std::max(screen.height() - 50, 0));
    const int left =
        std::clamp(ini.ReadInteger(Section, "Left", x()), 0, std::max(screen.width() - 50, 0));
    move(left, top);
    QFont f = sgMrk->font();
    // The font size is read into the range 8..24 points.
    f.setPointSize(std::clamp(ini.ReadInteger(Section, "MrkFontSize", 8), 8, 24));
    f.setBold(ini.ReadBool(Section, "MrkFontBold", false));
    SetTableFont(f);
    sgMrkInfo->setVisible(ini.ReadBool(Section, "InfoVisible", false));
    FitSizes();
    // Visibility is set last, so showEvent runs with the final font and size.
    setVisible(ini.ReadBool(Section, "Visible", false));
}

void TMrkForm::WriteLayout(TIniFile& ini) const {
    ini.WriteBool(Section, "Visible", isVisible());
    ini.WriteInteger(Section, "Top", y());
    ini.WriteInteger(Section, "Left", x());
    ini.WriteInteger(Section, "MrkFontSize", sgMrk->font().pointSize());
    ini.WriteBool(Section, "MrkFontBold", sgMrk->font().bold());
    ini.WriteBool(Section, "InfoVisible", InfoVisible());
}

TMrkForm* CreateMrkForm(QWidget* parent) {
    auto* w = new TMrkForm(parent);
    // MrkForm is set before the hooks go in, since each hook reaches the window only through it.
    MrkForm = w;
    QFont f = w->sgMrk->font();
    // The 8-point default takes effect unless ReadLayout below reads another size.
    f.setPointSize(8);
    w->SetTableFont(f);
    MarkerHooks.MarkerWindowVisible = [] { return MrkForm && MrkForm->isVisible(); };
    MarkerHooks.ShowMarkerWindow = [] {
        if (!MrkForm)
            return;
        MrkForm->show();
        if (Form1)
            Form1->activateWindow();
    };
    MarkerHooks.TableChanged = [] {
        if (MrkForm)
            MrkForm->ShowTable();
    };
    // Clears one Info text and shows the table again; rows outside 1..MaxRows are ignored.
    MarkerHooks.ClearInfoCell = [](int row) {
        if (row >= 1 && row <= MaxRows)
            InfoTexts[static_cast<std::size_t>(row)].clear();
        if (MrkForm)
            MrkForm->ShowTable();
    };
    MarkerHooks.ShiftInfoCells = [](bool down) {
        if (!MrkForm)
            return;
        if (down)
            MrkForm->PosunBunkyInfoDolu();
        else
            MrkForm->PosunBunkyInfoHore();
    };
    MainHooks.MarkerWindowCaption = [] {
        MrkSet.MinusRefEnabled = UpdateMrkFormCaption();
        if (MrkForm)
            MrkForm->ShowTable();
    };
    // When the program is aborting, no layout is read and no writer is registered. Otherwise the
    // window is placed from the automatic ini file, and its layout is written back with the
    // others.
    if (Form1 && !Form1->AbortPgm) {
        if (Form1->AutoIniFile)
            w->ReadLayout(*Form1->AutoIniFile);
        Form1->LayoutWriters.push_back({Section, [](TIniFile& out) {
                                            if (MrkForm)
                                                MrkForm->WriteLayout(out);
                                        }});
    }
    return w;
}
