#pragma once
// The memory sweeps list: a small stay-on-top tool window with one row per
// memory sweep (number, a sample of its line in its colour and width, the
// visibility mark " V", the comment). A click in the "Vis" column shows or
// hides a sweep, on its title all of them (Ctrl: hide); a right click on a
// row opens the sweep's popup menu (comment, colour, width, copy to the
// reference trace, save, delete, and commands for all sweeps). The window
// keeps the two paths of the memory-sweep file commands, and its position
// and paths live in the layout file's section "MswList".

#include <QWidget>

#include <cstdint>
#include <string>

class QAction;
class QMenu;
class QPainter;
class QTableView;
class TForm1;
class TIniFile;
class TMswModel;

// Client height of the list for `rows` grid rows (title row included) of
// `rowHeight` pixels and grid lines of `lineWidth`: the rows, at most the
// screen height less 50, and 24 pixels more.
int MswListClientHeight(int rows, int rowHeight, int lineWidth, int screenHeight);

class TMswList : public QWidget {
    Q_OBJECT
  public:
    explicit TMswList(TForm1* owner);
    ~TMswList() override;

    // Sweep (from 0) of the last right click on a row; the popup acts on it.
    int32_t TraceNum = 0;
    std::string LoadPath = "1.txt";
    std::string SavePath = "1.txt";

    QTableView* sgList = nullptr;
    QMenu* pmSweepList = nullptr;
    QAction* pmiCaption = nullptr;
    QAction* miVisible = nullptr;
    QAction* pmiCmnt = nullptr;
    QAction* pmiColor = nullptr;
    QAction* pmiWidth = nullptr;
    QAction* pmiUseAsRef = nullptr;
    QAction* pmiSave = nullptr;
    QAction* pmiDelete = nullptr;
    QAction* pmiWidthAll = nullptr;
    QAction* pmiHideAll = nullptr;
    QAction* pmiShowAll = nullptr;
    QAction* pmiDelAll = nullptr;
    QAction* pmiLoad = nullptr;

    // Position and paths from the layout file; column widths; the grid's
    // width. Nothing after an aborted start-up.
    void FormCreate();
    // Refills and repaints the grid when the window is shown.
    void Obnov();
    // Rows from the memory sweeps and the window's height.
    void FillGrid();
    // Paints data cell (col, row) of the grid; row r shows sweep r - 1.
    void DrawCell(QPainter& p, int col, int row, const QRect& rect) const;
    // Inverts the visibility of sweep n and redraws; false outside the store.
    bool ToggleVisible(int32_t n);
    // A mouse button released over cell (col, row); row 0 is the title row,
    // -1 no row. `global` places the popup.
    void sgListMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int col, int row,
                       const QPoint& global);
    // The popup's caption and check for TraceNum.
    void pmSweepListPopup();

    void miVisibleClick();
    void pmiCmntClick();
    void pmiColorClick();
    void pmiWidthClick();
    void pmiUseAsRefClick();
    void pmiSaveClick();
    void pmiDeleteClick();
    void pmiWidthAllClick();
    void pmiHideAllClick();
    void pmiShowAllClick();
    void pmiDelAllClick();
    void pmiLoadClick();

    void WriteLayout(TIniFile& ini) const;

  protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void SetAllVisible(bool visible);
    // Column c's design width, or what its title needs in the grid's font
    // where that is more.
    int ColumnWidth(int c) const;
    TForm1* owner_;
    TMswModel* model_ = nullptr;
};

// The one list window, made at start-up; null before and after.
extern TMswList* MswList;
// Makes the list window (hidden), connects it to the Trace menu's commands
// and to the layout file.
TMswList* CreateMswList(TForm1& form);
