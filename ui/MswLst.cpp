/*
 * Shows the memory sweep store as a tool window with one row per sweep: its number, a line in its
 * colour and width, a visibility mark and its comment. The model reads every cell from the store
 * on each request, and a delegate hands all painting to DrawCell. Mouse releases on the grid and
 * on its header go through the event filter and become (col, row), with row 0 the title row.
 * sgListMouseUp maps them to visibility toggles or to the popup, whose handlers act on TraceNum
 * and then redraw the graph and refresh the list through Obnov. CreateMswList sets the global
 * pointer and the trace command hooks, which the destructor clears.
 */
#include "ui/MswLst.h"

#include "core/Sweeps.h"
#include "ui/Dmodul.h"
#include "ui/FitText.h"
#include "ui/GrD.h"
#include "ui/InpD.h"
#include "ui/Main.h"
#include "ui/TraceCmds.h"

#include <QAbstractTableModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

TMswList* MswList = nullptr;

namespace {

constexpr int ColCount = 4;
// Minimum column widths in pixels; ColumnWidth widens each one to its title text.
constexpr int ColWidths[ColCount] = {20, 40, 18, 300};
constexpr const char* ColTitles[ColCount] = {"#", "Line", "Vis", "Comment"};
constexpr int RowHeight = 15;
constexpr int GridLineWidth = 1;
constexpr const char* Section = "MswList";

// Zero when the store does not exist, so every range check done through Count also guards against
// a null MemSweeps.
int32_t Count() {
    return MemSweeps ? MemSweeps->Count() : 0;
}

int ScreenHeight() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 768;
}

// Store texts are converted byte for byte as Latin-1.
QString Latin(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// The text of data cell (col, row); row r shows sweep r - 1.
std::string CellText(int col, int row) {
    // Row 0 is the title row, and rows past the last sweep (such as the placeholder row of an
    // empty store) give empty text. Column 1 is empty too, because DrawCell paints its line.
    const int32_t i = row - 1;
    if (i < 0 || i >= Count())
        return {};
    switch (col) {
    case 0:
        return std::to_string(row);
    case 2:
        return MemSweeps->GetVisible(i) ? " V" : "";
    case 3:
        return MemSweeps->ItemText(i);
    default:
        return {};
    }
}

} // namespace

// The grid's rows straight from the store, so filling costs nothing per
// sweep; the title row is the header.
class TMswModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent) const override {
        // Keeps at least one row with no sweeps, so the grid always shows a body row; CellText
        // leaves that row blank.
        return parent.isValid() ? 0 : std::max(Count(), 1);
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : ColCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // Model row r is grid row r + 1 in CellText's numbering, because the header counts as row
        // 0.
        return Latin(CellText(index.column(), index.row() + 1));
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColCount)
            return QString::fromLatin1(ColTitles[section]);
        if (o == Qt::Horizontal && role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignTop);
        return {};
    }
    // A reset with nothing changed in the model: the view asks again for the row count and every
    // cell, which picks up the store's current contents.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
};

namespace {

class TCellPainter : public QStyledItemDelegate {
  public:
    // Keeps a reference to the list. The delegate is parented to sgList, a child of the list, so
    // Qt deletes it together with the list.
    TCellPainter(const TMswList& list, QObject* parent)
        : QStyledItemDelegate(parent), list_(list) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Paints only through DrawCell, so no default selection or focus drawing appears.
        list_.DrawCell(*p, index.column(), index.row() + 1, option.rect);
    }

  private:
    const TMswList& list_;
};

void Redraw() {
    Redraw1Click();
}

} // namespace

int MswListClientHeight(int rows, int rowHeight, int lineWidth, int screenHeight) {
    // The extra 24 px is added to the row height, which is capped at 50 px short of the screen.
    // Example with 15 px rows and 1 px lines on a 768 px screen: 4 rows give min(64, 718) + 24 =
    // 88, and 100 rows give 718 + 24 = 742.
    return std::min((rowHeight + lineWidth) * rows, screenHeight - 50) + 24;
}

TMswList::TMswList(TForm1* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), owner_(owner) {
    setObjectName("MswList");
    setWindowTitle("Memory Sweeps List");
    QFont f("Tahoma");
    f.setPixelSize(11);
    setFont(f);
    model_ = new TMswModel(this);
    sgList = new QTableView(this);
    sgList->setObjectName("sgList");
    sgList->setModel(model_);
    sgList->setItemDelegate(new TCellPainter(*this, sgList));
    sgList->verticalHeader()->hide();
    sgList->verticalHeader()->setMinimumSectionSize(RowHeight);
    sgList->verticalHeader()->setDefaultSectionSize(RowHeight);
    sgList->horizontalHeader()->setFixedHeight(RowHeight);
    sgList->horizontalHeader()->setMinimumSectionSize(1);
    sgList->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sgList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    sgList->horizontalHeader()->setHighlightSections(false);
    sgList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgList->setSelectionMode(QAbstractItemView::NoSelection);
    sgList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgList->setShowGrid(true);
    // The window's height is the rows' (FillGrid), however few.
    sgList->setMinimumSize(1, 1);
    // Filters on both viewports, so releases over cells and over titles both reach eventFilter.
    sgList->viewport()->installEventFilter(this);
    sgList->horizontalHeader()->viewport()->installEventFilter(this);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(sgList);

    pmSweepList = new QMenu(this);
    pmSweepList->setObjectName("pmSweepList");
    const auto item = [this](const char* name, const char* caption, const char* hint,
                             void (TMswList::*handler)()) {
        QAction* a = pmSweepList->addAction(QString::fromLatin1(caption));
        a->setObjectName(name);
        a->setStatusTip(QString::fromLatin1(hint));
        // The caption item gets a null handler and stays unconnected.
        if (handler)
            connect(a, &QAction::triggered, this, handler);
        return a;
    };
    pmiCaption = item("pmiCaption", "TRACE #1:", "", nullptr);
    pmSweepList->addSeparator()->setObjectName("N1");
    miVisible = item("miVisible", "&Visible", "", &TMswList::miVisibleClick);
    miVisible->setCheckable(true);
    pmiCmnt =
        item("pmiCmnt", "C&omment", "Change comment to selected trace", &TMswList::pmiCmntClick);
    pmiColor =
        item("pmiColor", "&Color...", "Change color of selected trace", &TMswList::pmiColorClick);
    pmiWidth =
        item("pmiWidth", "&Width", "Change width of selected trace", &TMswList::pmiWidthClick);
    pmiUseAsRef = item("pmiUseAsRef", "Copy to &Reference", "Copy memory trace to Reference Trace",
                       &TMswList::pmiUseAsRefClick);
    pmiSave = item("pmiSave", "Save...", "Save trace file to ASCII file", &TMswList::pmiSaveClick);
    pmiDelete = item("pmiDelete", "&Delete", "Delete selected trace", &TMswList::pmiDeleteClick);
    pmSweepList->addSeparator()->setObjectName("N2");
    pmiWidthAll = item("pmiWidthAll", "Width &All", "Change width of all traces",
                       &TMswList::pmiWidthAllClick);
    pmiHideAll = item("pmiHideAll", "Hide All  (click Ctrl+Vis)", "Hide all memory sweep traces",
                      &TMswList::pmiHideAllClick);
    pmiShowAll = item("pmiShowAll", "Show All  (click Vis)", "Show all memory sweep traces",
                      &TMswList::pmiShowAllClick);
    pmiDelAll = item("pmiDelAll", "Delete All", "Delete all traces", &TMswList::pmiDelAllClick);
    pmiLoad = item("pmiLoad", "&Load ASCII...", "Load ASCII sweep file to memory",
                   &TMswList::pmiLoadClick);
    connect(pmSweepList, &QMenu::aboutToShow, this, &TMswList::pmSweepListPopup);
    // Runs last, because FormCreate sizes sgList's columns.
    FormCreate();
}

TMswList::~TMswList() {
    // Only the registered window clears the global pointer and the hooks, so deleting any other
    // instance leaves them as they are.
    if (MswList == this) {
        MswList = nullptr;
        TraceCmdHooks.RefreshList = nullptr;
        TraceCmdHooks.ShowList = nullptr;
        TraceCmdHooks.CloseList = nullptr;
        TraceCmdHooks.ListPath = nullptr;
    }
}

int TMswList::ColumnWidth(int c) const {
    return std::max(ColWidths[c], ColumnTitleWidth(sgList->horizontalHeader(), c));
}

void TMswList::FormCreate() {
    // On an aborted start-up nothing is read: the position, the paths and the column widths keep
    // their defaults.
    if (owner_ && owner_->AbortPgm)
        return;
    LoadPath = SavePath = "1.txt";
    const TIniFile* ini = owner_ ? owner_->AutoIniFile.get() : nullptr;
    const QScreen* s = QGuiApplication::primaryScreen();
    const QSize screen = s ? s->geometry().size() : QSize(1024, 768);
    int top = ini ? ini->ReadInteger(Section, "Top", y()) : y();
    int left = ini ? ini->ReadInteger(Section, "Left", x()) : x();
    // The stored position is clamped so that at least 50 px of the window stays on screen. On a
    // 1024x768 screen a stored top of 900 becomes 718.
    top = std::clamp(top, 0, std::max(screen.height() - 50, 0));
    left = std::clamp(left, 0, std::max(screen.width() - 50, 0));
    move(left, top);
    if (ini) {
        LoadPath = ini->ReadString(Section, "LoadPath", LoadPath);
        SavePath = ini->ReadString(Section, "SavePath", SavePath);
    }
    int sum = 0;
    for (int c = 0; c < ColCount; ++c) {
        sgList->setColumnWidth(c, ColumnWidth(c));
        sum += ColumnWidth(c);
    }
    // Width is the sum of the columns, plus one grid line per column boundary (five for four
    // columns), plus 25 px.
    resize(sum + (ColCount + 1) * GridLineWidth + 25, height());
}

void TMswList::showEvent(QShowEvent* e) {
    // The grid is filled before showing, so the rows and the height match the store.
    FillGrid();
    QWidget::showEvent(e);
}

void TMswList::Obnov() {
    // A hidden window is skipped; showEvent refills it when it appears again.
    if (!isVisible())
        return;
    FillGrid();
    sgList->viewport()->update();
}

void TMswList::FillGrid() {
    model_->Reset();
    // Counts the title row and keeps at least 2 rows, so an empty store still gets a title and a
    // blank row. Three sweeps give 4 rows.
    const int rows = Count() + 1 < 2 ? 2 : Count() + 1;
    resize(width(), MswListClientHeight(rows, RowHeight, GridLineWidth, ScreenHeight()));
    // Grown with its rows, the window would reach below the screen while
    // its top stays: it goes up, and where even the work area is too short
    // it is cut to it (the grid scrolls). The window manager's border
    // counts too.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect inner = geometry(), outer = frameGeometry();
    // The border is the difference between the frame and the client area. The outer frame is
    // fitted into the work area, then the border is removed again to get the client geometry that
    // setGeometry needs.
    const QMargins border(inner.left() - outer.left(), inner.top() - outer.top(),
                          outer.right() - inner.right(), outer.bottom() - inner.bottom());
    setGeometry(FitInWorkArea(outer, s->availableGeometry()).marginsRemoved(border));
}

void TMswList::DrawCell(QPainter& p, int col, int row, const QRect& rect) const {
    p.save();
    p.fillRect(rect, palette().color(QPalette::Base));
    if (col == 1) {
        if (row >= 1 && row <= Count()) {
            const int32_t i = row - 1;
            const int w = MemSweeps->GetWidth(i);
            QPen pen(ToQColor(static_cast<TColor>(MemSweeps->GetColor(i))));
            pen.setWidth(w);
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            const int y = rect.top() + rect.height() / 2;
            // The line is inset by half the pen width plus 2 px so that its flat caps stay inside
            // the cell. With width 6 it runs from left + 5 to right - 5.
            p.drawLine(rect.left() + w / 2 + 2, y, rect.right() - (w / 2 + 2), y);
        }
    } else {
        p.setPen(palette().color(QPalette::Text));
        // Text is inset 1 px from the cell's left edge.
        p.drawText(rect.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                   Latin(CellText(col, row)));
    }
    p.restore();
}

bool TMswList::ToggleVisible(int32_t n) {
    if (n < 0 || n >= Count())
        return false;
    MemSweeps->SetVisible(n, !MemSweeps->GetVisible(n));
    Redraw();
    Obnov();
    // Returns the new visibility, or false for an index outside the store.
    return MemSweeps->GetVisible(n);
}

bool TMswList::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, e);
    auto* me = static_cast<QMouseEvent*>(e);
    const QPoint pos = me->position().toPoint();
    int col = -1, row = -1;
    if (watched == sgList->horizontalHeader()->viewport()) {
        // Header clicks give row 0; a click outside every section gives col -1.
        col = sgList->horizontalHeader()->logicalIndexAt(pos);
        row = 0;
    } else {
        const QModelIndex idx = sgList->indexAt(pos);
        // The column comes from x even when no row is under the pointer, so a click below the last
        // row gives row -1 with a valid column.
        col = sgList->columnAt(pos.x());
        row = idx.isValid() ? idx.row() + 1 : -1;
    }
    sgListMouseUp(me->button(), me->modifiers(), col, row, me->globalPosition().toPoint());
    // Returns false so the view still handles the release.
    return false;
}

void TMswList::sgListMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int col,
                             int row, const QPoint& global) {
    // Only the comment keeps a width the user gave it.
    for (int c = 0; c < 3; ++c)
        sgList->setColumnWidth(c, ColumnWidth(c));
    if (button == Qt::RightButton) {
        // TraceNum is set even when no popup opens; every handler checks its range again.
        TraceNum = row - 1;
        if (row >= 1 && row <= Count())
            pmSweepList->popup(global);
        return;
    }
    // Left clicks act only in the "Vis" column.
    if (col != 2)
        return;
    if (row == 0) {
        // Only Ctrl alone hides all sweeps. Any other combination, including no modifier, shows
        // them all.
        if ((modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
            Qt::ControlModifier)
            pmiHideAllClick();
        else
            pmiShowAllClick();
    } else if (row > 0) {
        ToggleVisible(row - 1);
    }
}

void TMswList::pmSweepListPopup() {
    // Trace numbers shown to the user are 1-based.
    pmiCaption->setText(QString("TRACE #%1:").arg(TraceNum + 1));
    miVisible->setChecked(MemSweeps && MemSweeps->GetVisible(TraceNum));
}

void TMswList::miVisibleClick() {
    if (TraceNum < 0 || TraceNum >= Count())
        return;
    MemSweeps->SetVisible(TraceNum, !MemSweeps->GetVisible(TraceNum));
    Redraw();
    Obnov();
}

void TMswList::pmiCmntClick() {
    const int32_t n = TraceNum;
    if (n < 0 || n >= Count())
        return;
    std::string text;
    int modal = mrNone;
    // modal starts as mrNone, so only an explicit OK applies the text. The text is written both as
    // the item text and as its info.
    InputDialog("Enter string", "Comment to Trace #" + std::to_string(n + 1),
                MemSweeps->ItemText(n), text, modal);
    if (modal != mrOk)
        return;
    MemSweeps->SetItemText(n, text);
    MemSweeps->SetInfo(n, text);
    Obnov();
}

void TMswList::pmiColorClick() {
    const int32_t n = TraceNum;
    if (n < 0 || n >= Count() || !Dmodul1)
        return;
    TColorDlg& dlg = Dmodul1->ColorDlg1;
    dlg.Color = static_cast<uint32_t>(MemSweeps->GetColor(n));
    if (!dlg.Execute())
        return;
    MemSweeps->SetColor(n, static_cast<int32_t>(dlg.Color));
    Redraw();
    Obnov();
}

void TMswList::pmiWidthClick() {
    const int32_t n = TraceNum;
    if (n < 0 || n >= Count())
        return;
    // Width is asked within 1..25 and stored as returned.
    MemSweeps->SetWidth(n, InputIntegerRange("Trace #" + std::to_string(n + 1) + " width ",
                                             MemSweeps->GetWidth(n), 1, 25));
    Redraw();
    Obnov();
}

void TMswList::pmiUseAsRefClick() {
    const int32_t n = TraceNum;
    const TOneSweep* s = MemSweeps ? MemSweeps->Item(n) : nullptr;
    // A null item from the store ends the call before the question is asked.
    if (!s || !RefTrace ||
        !AskYesNo("Copy Trace #" + std::to_string(n + 1) + " to Reference Trace"))
        return;
    RefTrace->Assign(*s);
    // The reference trace is switched on only while memory sweeps are enabled.
    if (MemSweeps->Enabled)
        RefTrace->ShowMe = true;
    Obnov();
    Redraw();
}

void TMswList::pmiSaveClick() {
    const int32_t n = TraceNum;
    if (n < 0 || n >= Count() || !AskYesNo("Save Trace #" + std::to_string(n + 1)))
        return;
    if (!MemSweeps->Save(n, SavePath))
        Beep();
}

void TMswList::pmiDeleteClick() {
    const int32_t n = TraceNum;
    if (n < 0 || n >= Count() || !AskYesNo("Delete Trace #" + std::to_string(n + 1)))
        return;
    MemSweeps->Remove(n);
    // Deleting the last sweep hides the window instead of showing an empty list.
    if (Count() == 0)
        hide();
    else
        Obnov();
    Redraw();
}

void TMswList::pmiWidthAllClick() {
    if (Count() == 0)
        return;
    const int32_t w = InputIntegerRange("Width of all traces [enter 0 to cancel] ",
                                        MemSweeps->GetWidth(std::max(TraceNum, 0)), 0, 25);
    if (w <= 0)
        return;
    for (int32_t i = 0; i < Count(); ++i)
        MemSweeps->SetWidth(i, w);
    MemSweeps->LastWidth = w;
    Redraw();
    Obnov();
}

void TMswList::SetAllVisible(bool visible) {
    for (int32_t i = 0; i < Count(); ++i)
        MemSweeps->SetVisible(i, visible);
    Redraw();
    Obnov();
}

void TMswList::pmiHideAllClick() {
    SetAllVisible(false);
}

void TMswList::pmiShowAllClick() {
    SetAllVisible(true);
}

void TMswList::pmiDelAllClick() {
    // Deleting everything hides the window, as deleting the last single sweep does.
    if (!MemSweeps || !AskYesNo("Delete all memory traces"))
        return;
    MemSweeps->RemoveAll();
    hide();
    Redraw();
}

void TMswList::pmiLoadClick() {
    miMemLoadClick();
}

void TMswList::WriteLayout(TIniFile& ini) const {
    // Saves the position and both paths under the "MswList" section.
    ini.WriteInteger(Section, "Top", y());
    ini.WriteInteger(Section, "Left", x());
    ini.WriteString(Section, "LoadPath", LoadPath);
    ini.WriteString(Section, "SavePath", SavePath);
}

TMswList* CreateMswList(TForm1& form) {
    auto* w = new TMswList(&form);
    MswList = w;
    // Each hook checks MswList when it is called, so it does nothing once the window is gone.
    TraceCmdHooks.RefreshList = [] {
        if (MswList)
            MswList->Obnov();
    };
    TraceCmdHooks.ShowList = [] {
        if (!MswList)
            return;
        MswList->show();
        MswList->raise();
    };
    TraceCmdHooks.CloseList = [] {
        if (MswList)
            MswList->hide();
    };
    // Returns a pointer into the window's own path string, so callers can read and change it; null
    // when there is no window.
    TraceCmdHooks.ListPath = [](bool save) -> std::string* {
        if (!MswList)
            return nullptr;
        return save ? &MswList->SavePath : &MswList->LoadPath;
    };
    // On an aborted start-up no layout writer is added, so this section is not written.
    if (!form.AbortPgm)
        form.LayoutWriters.push_back({Section, [](TIniFile& out) {
                                          if (MswList)
                                              MswList->WriteLayout(out);
                                      }});
    return w;
}
