#pragma once
// The "System Status" window: one page per measuring function (reflectometer,
// time-domain reflectometry, scalar analyzer, spectrum analyzer, main and
// auxiliary generator), each a two-column grid of setting names and values.
// The window keeps no settings of its own: every unit that changes a setting
// refreshes the affected rows through the fill operations below (or through
// the hooks InstallStatusHooks connects), and a fill never fails its caller:
// for a device that is absent, or for the reflectometer and TDR pages while
// the master calibration is not loaded, it writes nothing.
//
// Clicking a name whose row shows the hand cursor runs the main window's
// command for it (through TForm1::Command, as a click on the menu item would),
// or pops up a copy of the matching sub-menu at the row. The border between
// the two columns can be dragged, and a double click on it fits column 0.

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QScrollBar;
class QTabBar;
class TIniFile;

// A two-column text grid that its owner draws and handles: rows of the
// default height 16 from the top, a vertical scroll bar when they do not fit.
class TStatGrid : public QWidget {
    Q_OBJECT
  public:
    static constexpr int DefaultRowHeight = 16;

    TStatGrid(int rows, int defaultColWidth, int tag, QWidget* parent);

    int RowCount() const { return static_cast<int>(cells_.size()); }
    // Empty outside the grid.
    std::string Cell(int col, int row) const;
    void SetCell(int col, int row, const std::string& text);
    int ColWidth(int col) const { return widths_[col & 1]; }
    void SetColWidth(int col, int width);
    // Width left for the columns (the scroll bar's width taken off when the
    // rows do not fit the height).
    int ClientWidth() const;
    // Cell rectangle in the grid's coordinates (the first shown row at 0).
    QRect CellRect(int col, int row) const;
    // Row under a vertical position; -1 below the last row.
    int RowAt(int y) const;
    // First shown row.
    int TopRow() const { return top_; }

    // The generator index of the generator pages.
    int Tag = 0;

    // Installed by the window. `dbl`: the press is the second of a double
    // click.
    std::function<void(TStatGrid& grid, QMouseEvent* e, bool dbl)> OnMouseDown;
    std::function<void(TStatGrid& grid, QMouseEvent* e)> OnMouseMove;
    std::function<void(TStatGrid& grid, QMouseEvent* e)> OnMouseUp;
    std::function<void(TStatGrid& grid, QPainter& p, int col, int row, const QRect& rect)>
        OnDrawCell;

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

  private:
    bool RowsFit() const;
    void UpdateBar();

    std::vector<std::array<std::string, 2>> cells_;
    std::array<int, 2> widths_{};
    int top_ = 0;
    QScrollBar* bar_ = nullptr;
};

// Pages in tab order.
enum TStatPage : int {
    PgRefl = 0,
    PgTdr = 1,
    PgSca = 2,
    PgSpe = 3,
    PgGen = 4,
    PgGen1 = 5,
};
inline constexpr int StatPageCount = 6;

class TStatForm : public QWidget {
    Q_OBJECT
  public:
    // Builds the window and reads its layout section from the main window's
    // layout file (nothing is read when the start-up was abandoned); adds
    // the writer of that section to the main window.
    explicit TStatForm(QWidget* parent = nullptr);
    ~TStatForm() override;

    // --- Fill operations ----------------------------------------------------
    // Refl rows 0..6: row 0 writes rows 0 and 1; rows 1 and 6 write nothing.
    void FillRflStatus(int row);
    void FillRflStatusAll();
    // TDR rows 0..13, then the grid summary below the page: row 11 writes
    // rows 11 and 12, row 12 only the summary; row 5 only with a TDR display.
    void FillTdrStatus(int row);
    // Plans the TDR frequency grid again, then rows 0, 1, 2.
    void FillTdrFreStatus();
    void FillCableStatus();
    void FillTdrStatusAll();
    // Spe rows 0..11.
    void FillSpeStat(int row);
    void FillSpeStatAll();
    // Sca rows 0..5: row 0 writes rows 0 and 1, row 1 nothing.
    void FillScaStatus(int row);
    void FillScaStatusAll();
    // All six rows of generator g (0 main, 1 auxiliary).
    void FillGenStatus(uint8_t g);
    void FillAllGenStat();
    // Every page; the TDR page only with a TDR display.
    void FillStatusAll();

    // --- Pages, columns, popups ---------------------------------------------
    // Tabs of the present devices and the page to show.
    void Setup();
    // The summary panel is shown exactly on the TDR page; columns refitted.
    void SetLabelStatus();
    void EnableStatus(bool enabled);
    // Column 1 of every grid takes the width column 0 leaves.
    void FitValueColumns();
    // The popup becomes a copy of the item's sub-menu (two levels). False,
    // with the popup emptied, when there is no such item.
    bool CopyMenuToPopup(QAction* source);

    int ActivePage() const { return active_; }
    void SetActivePage(int page);
    bool TabShown(int page) const;
    TStatGrid* Grid(int page) const { return grids_[static_cast<std::size_t>(page)]; }

    // The "StatusForm" section of the layout file.
    void WriteLayout(TIniFile& ini) const;

    // False until the first complete fill; cleared to ask for another.
    bool Filled = false;
    // A drag of the column border is under way.
    bool CursorHSplit = false;
    // The last press on a column border was the autosize double click.
    bool WasDoubleClick = false;

    QWidget* Panel = nullptr;
    QLabel* lbStatus = nullptr;
    QTabBar* pcStatus = nullptr;
    TStatGrid* sgRefl = nullptr;
    TStatGrid* sgTdr = nullptr;
    TStatGrid* sgSca = nullptr;
    TStatGrid* sgSpe = nullptr;
    TStatGrid* sgGen = nullptr;
    TStatGrid* sgGen1 = nullptr;
    QMenu* PopupMenuStatus = nullptr;

  protected:
    void showEvent(QShowEvent* e) override;
    // Fills the active page's rows while the window is shown.
    void FillShownPage();
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

  private:
    void FormCreate();
    void Arrange();
    int PageOf(const TStatGrid& grid) const;
    bool HandRow(int page, int row) const;
    void sgMouseDown(TStatGrid& grid, QMouseEvent* e, bool dbl);
    void sgMouseMove(TStatGrid& grid, QMouseEvent* e);
    void sgMouseUp(TStatGrid& grid, QMouseEvent* e);
    void sgDrawCell(TStatGrid& grid, QPainter& p, int col, int row, const QRect& rect);
    void RowClick(int page, TStatGrid& grid, int row);
    void Popup(TStatGrid& grid, int row, const char* item);

    std::array<TStatGrid*, StatPageCount> grids_{};
    int active_ = PgRefl;
};

// The one status window; null until the program creates it.
extern TStatForm* StatForm;

// Connects the refresh hooks of the other units (main window, display,
// time-domain object, measurement system, command layer, reflectometer
// calibration) to StatForm. Hooks that other windows share are chained
// after what is installed already. Each does nothing while StatForm is null.
void InstallStatusHooks();

// Name and value texts, for the rows and their tests.
std::string StatTrackingName(int type);
std::string StatGenStepName(bool up, int stepTenths);
