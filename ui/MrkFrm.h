#pragma once
// The "Markers" tool window: the marker table (MrkTable, ui/MrkD.h) shown as
// a grid with one row per marker that is on, and a free-text "Info" column
// beside it. Clicks select markers, switch the delta readout and cycle a
// marker's device; the popup sets the font, shows the Info column, switches
// the subtraction of the reference trace and opens the markers manager.
//
// The texts are made by the marker unit; the decisions of a click are the
// free functions below, so both are testable without the window.

#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QTableWidget;
class TIniFile;

// The trace a click on the "Dev" cell moves a marker to: reflectometer (1)
// -> scalar (5), else spectrum (6); scalar -> spectrum, else reflectometer;
// spectrum -> reflectometer, else scalar. Other traces stay.
int NextMarkerDeviceTrace(int trace, bool scaPresent, bool spePresent, bool reflPresent);

// Why the reference trace cannot be subtracted from the marker values
// (the message with the numbers of the missing conditions); empty when it
// can: the reference trace shown, the frequency X axis, the LogMag type.
std::string SubtractionRefusal(bool refShown, int xKind, int type);

// What a released left click on table cell (col, row) does to the markers
// (the window then gives the focus back to the main window). True when the
// Info cells must be committed (the last marker was switched off).
bool MarkerTableClick(int col, int row);

class TMrkForm : public QWidget {
    Q_OBJECT
  public:
    explicit TMrkForm(QWidget* parent = nullptr);
    ~TMrkForm() override;

    // The table rebuilt for the current marker set (rows, titles, left
    // columns, values emptied) and refitted.
    void PripravForm();
    // Values of every marker that is on.
    void NaplnData();
    // Value column titles written and the widths refitted.
    void OznacHornyRiadok();
    // Info texts one row down (row 1 emptied) or one row up.
    void PosunBunkyInfoDolu();
    void PosunBunkyInfoHore();
    // Every Info cell committed.
    void PrepisBunkyInfo();
    // Shows MrkTable as it is now (texts, rows, caption).
    void ShowTable();
    // Rows and columns sized to the font and the texts.
    void FitSizes();

    // Section "MrkForm" of the layout file.
    void ReadLayout(const TIniFile& ini);
    void WriteLayout(TIniFile& ini) const;

    // Popup: reference-trace subtraction switched; the menu as it opens.
    void ToggleSubtraction();
    void PopupOpening();
    bool InfoVisible() const;
    void SetInfoVisible(bool visible);
    // The Info column shown (the window refitted) and the focus in the Info
    // cell of the first marker's row, so that typing goes there.
    void FocusInfo();
    // The table's font; both grids take it.
    void SetTableFont(const QFont& font);

    QTableWidget* sgMrk = nullptr;
    QTableWidget* sgMrkInfo = nullptr;
    QMenu* pmMarkers = nullptr;
    QAction* pmSetFont = nullptr;
    QAction* pmShowHideInfo = nullptr;
    QAction* miSubRefTr = nullptr;
    QAction* miMrkMngr = nullptr;
    QAction* miHelp = nullptr;

  protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void changeEvent(QEvent* e) override;

  private:
    void Released(int col, int row);
    // Leaving the Info grid refits the widths and, unless the focus went to
    // another window, gives it back to the main window.
    void FocusChanged(QWidget* old, QWidget* now);
    void InfoRows(int rows);
    // Every text of the table fits its column as it is now.
    bool TextsFit();
    // Width of `text` in cell (row, col) of `grid` (the Info grid's with the
    // cursor's room), measured only when the cell's text changed.
    int TextWidth(const QTableWidget* grid, int row, int col, const QString& text);
    // Widths of the table's columns for its texts and samples.
    int ColumnWidth(int col, const std::string& sample);
    void ApplyCaption();

    // Titles and width samples the sizes were last fitted to.
    std::array<std::string, 5> titles_{};
    std::array<std::string, 5> samples_{};
    // The last text measured in each cell and its width, by row and column;
    // the Info grid's cells in the column after the table's. A sweep
    // rewrites every reading, mostly with the text it had.
    struct TMeasured {
        QString Text;
        int Width = -1;
    };
    std::vector<TMeasured> measured_;
};

// The one markers window; null until the program creates it.
extern TMrkForm* MrkForm;

// Creates the window (reads its layout section unless the start-up was
// aborted, adds its layout writer) and connects the marker unit's window
// hooks and the main window's caption hook to it.
TMrkForm* CreateMrkForm(QWidget* parent);
