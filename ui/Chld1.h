#pragma once
// The graph window: the one MDI child of the main window. Its client area
// shows the graph canvas (ui/GrD) that every trace, grid and marker is drawn
// on; the window adds the user's free text labels, three information labels
// (date and time, generator power, spectrum power sum), the spectrum
// analyzer's reference-level mark, the progress bar of time-domain sweeps,
// the keys for sweeping and markers, pictures of the graph (files and the
// clipboard) and its place in the window-layout file. It cannot be closed.
//
// The window keeps the main window's Last... fields current (position, size,
// state, information labels, power-sum label look); the main window writes
// them as the "ChildForm" section at close, and the first show reads them.

#include "core/Konst.h"
#include "ui/Displ.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QColor;
class QFont;
class QImage;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class TCanvas;
class TForm1;

// The power sum over all sweep frequencies rather than the marker
// frequencies (setup key "SpeSumAllFre") and the last picture name of each
// type ("BmpPath", "JpgPath", "GifPath"). The label switches and the picture
// type are the main window's (ShowTime, ShowGenPow, ShowSpePow, PicTyp).
extern bool SpeSumAllFre;
extern std::string BmpPath, JpgPath, GifPath;

class TChild1 : public QWidget {
    Q_OBJECT
  public:
    // FormCreate: the window inside `form`'s MDI area, its canvas installed
    // as the graph canvas. With the form's AbortPgm set only the bare
    // window is made.
    explicit TChild1(TForm1& form);
    ~TChild1() override;

    QMdiSubWindow* SubWindow = nullptr;
    QLabel* lbTime = nullptr;
    QLabel* lbGenPw = nullptr;
    QLabel* lbSpePow = nullptr;
    QLabel* lbRefLvl = nullptr;
    QWidget* shRefLvl = nullptr;
    QProgressBar* pbTdr = nullptr;
    QLineEdit* edPopis = nullptr;
    QMenu* ChildPopupMenu = nullptr;
    QMenu* LabelPopupMenu = nullptr;
    QMenu* pmTime = nullptr;
    QMenu* pmGenPow = nullptr;
    QMenu* pmSpePow = nullptr;
    QMenu* pmRefLvl = nullptr;

    bool FormShown = false;
    bool Edit = false;
    QLabel* SelectedLabel = nullptr;
    int ChildPopupMenuX = 0, ChildPopupMenuY = 0;
    Extended Psum = 0;

    // Opens the help at a keyword; nothing until the help is installed.
    std::function<void(const std::string& keyword)> Help;

    // --- Handlers ----------------------------------------------------------
    // Run by the first show and every later one (see the header comment).
    void FormShow();
    // New client size: layout, full redraw, labels moved with the plot.
    void FormResize();
    // Always refused with the timed notice; returns false.
    bool FormClose();
    // A label dropped at client point (x, y).
    void FormDragDrop(QLabel* label, int x, int y);
    // The in-place editor over `label`.
    void LabelClick(QLabel* label);
    // Enter (accept: the text goes into the label, an empty text frees it)
    // or Esc.
    void EndLabelEdit(bool accept);
    // "New Label" at the last right-click position, edited at once.
    QLabel* NewLabel();
    // A free label with the given text, font and colours at (x, y).
    QLabel* AddFreeLabel(const std::string& text, int x, int y);
    std::vector<QLabel*> FreeLabels() const;
    void CopyLabel();
    void DeleteLabel();
    void HideLabel();
    void ShowFreeLabels(bool show);
    // Asks "Delete all labels?" and frees every free label on Yes.
    void DeleteAllLabels();
    void RepaintLabels();

    void NaplnGenPow();
    void NaplnSpePow(Extended P);
    // Power sum over the marker frequencies (false) or over all (true);
    // the label is emptied until the next sum.
    void SetSumAllFreq(bool all);
    void SetSpePowUnitDbm(bool dbm);
    // The "&Sum Freq" and "&Unit" items set from the current state.
    void UpdateSpePowPopup();
    // pmRefLvl rebuilt as a copy of the spectrum analyzer's "R&BW" item's
    // sub-items; false (nothing to show) when it has none.
    bool BuildRefLvlPopup();
    void lbRefLvlClick();

    // The spectrum analyzer's reference-level mark.
    void RefLevelMark(bool shown, int x, int y, int w, int h, TColor colour, bool clickable,
                      const std::string& hint);
    // Progress of a time-domain sweep: shown with `max` steps along the
    // bottom of the plot, moved, hidden.
    void TdrProgressStart(int max);
    void TdrProgress(int pos);
    void TdrProgressHide();

    // --- Pictures ----------------------------------------------------------
    // The client area as shown (labels included), framed in the display's
    // frame colour, in sixteen colours.
    QImage Picture();
    // To a file (the save dialog) or to the clipboard. False when nothing
    // was saved (cancelled or failed; a failure shows its message).
    bool BmpToFileOrClipb(bool PicToFile);
    // A clipboard bitmap onto the window until the next redraw.
    bool ClipbToBmp();
    // A picture file onto the window, the client sized to it (clamped).
    bool LoadPictureToChildBmp();

    // Last... fields of the main window from the window and its labels.
    void CopyLayoutToLast();
    // The strip above the plot made tall enough for the information labels'
    // fonts (InfoStripHeight); the plot is laid out below it.
    void MeasureInfoStrip();
    // Information labels lying in the strip above the plot moved up where
    // their bottom would reach the plot; one dragged onto the plot stays.
    void FitInfoLabels();

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void BuildMenus();
    void ReadLayout();
    void PlaceLabelClamped(QLabel* label, int left, int top);
    QLabel* MakeLabel(const QString& name, int x, int y);
    void StoreLabelPosition(QLabel* label);
    void ChangeLabelFont(QLabel* label);
    void ChangeLabelColour(QLabel* label);
    void SetPopupsEnabled(bool enabled);
    QMenu* PopupOf(QLabel* label) const;
    bool IsInfoLabel(const QObject* o) const;
    void PlacePicture(const QImage& picture, TColor frame);
    // A new client size or label font: layout, full redraw, labels fitted.
    void Relayout();

    TForm1& form_;
    std::unique_ptr<TCanvas> canvas_;
    bool popupsEnabled_ = true;
    // A drag in progress on a label.
    QLabel* pressed_ = nullptr;
    QPoint pressAt_;
    bool dragging_ = false;
    bool inResize_ = false;
    bool firstShow_ = false;
    // The window's place when neither minimized nor maximized.
    QRect restored_;
};

// The one graph window; null until the program creates it.
extern TChild1* Child1;

// Creates Child1 in the main window and connects what waits for it: the
// graph canvas and its redraw notice, the TDR progress, the reference-level
// mark, the power-sum label, the main window's picture, label and timer
// commands.
TChild1* CreateChild1(TForm1& form);
