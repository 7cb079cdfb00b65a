/*
 * Runs the display window: an MDI sub-window whose off-screen canvas (published as GraphCanvas)
 * receives the graph drawing and is copied to the screen in paintEvent. Over the plot it carries
 * three information labels (time, generator power, spectrum power sum), the reference-level mark,
 * user-made free labels with an inline editor, and a TDR progress bar; it also saves and loads
 * pictures through files or the clipboard. CreateChild1 builds the window, stores it in the global
 * Child1, and wires the display, sweep, point and generator hooks and the main form's commands to
 * it. The layout is read from the form's ini on the first show and copied into the form's Last*
 * fields after each change. Every hook checks Child1 first, because the destructor clears it.
 */
#include "ui/Chld1.h"

#include "calib/TauxD.h"
#include "calib/Tdr.h"
#include "core/Fyzika.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/NewRut.h"
#include "core/NewStr.h"
#include "core/Spe_m.h"
#include "core/Sweeps.h"
#include "core/TmerD.h"
#include "core/gen_m.h"
#include "ui/Chld1Pic.h"
#include "ui/Dmodul.h"
#include "ui/GrD.h"
#include "ui/InpD.h"
#include "ui/Main.h"
#include "ui/MrkD.h"
#include "ui/Setup.h"
#include "ui/TmerD.h"
#include "ui/UiPrompt.h"
#include "ui/WindowHooks.h"

#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

// SpeSumAllFre and the picture paths are defined with the setup's other
// values (ui/Setup.cpp).

TChild1* Child1 = nullptr;

namespace {

// Maps each byte to one character, with no multi-byte decoding.
QString Latin(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// Free labels are the user-made ones; they have no object name and are recognised only by this
// property.
const char* const FreeLabelProperty = "freeLabel";

bool IsFree(const QObject* o) {
    // A label without the property has an invalid value, which converts to false.
    return o && o->property(FreeLabelProperty).toBool();
}

QRect ScreenRect(const QWidget* w) {
    const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    // Falls back to the primary screen, and to a fixed 1024x768 when there is no screen at all.
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

int Clamp(int v, int lo, int hi) {
    // When hi is below lo, lo wins: Clamp(5, 10, 3) gives 10. So a label wider than the screen is
    // placed at 1.
    return std::max(lo, std::min(v, hi));
}

std::string& PathOfType(int type) {
    // Returns a reference, so assigning through it records the last path for that type; any type
    // other than GIF or JPEG uses BmpPath.
    return type == PicGif ? GifPath : type == PicJpg ? JpgPath : BmpPath;
}

// The save or open dialog for pictures, starting with the current type's
// filter and last name; the chosen name and its type (see
// DecidePictureType). False when cancelled.
bool PictureDialog(int current, bool save, std::string& path, int& type) {
    TFileDlgParams d;
    d.Save = save;
    d.Filter = PictureFilter;
    // Overwrite is confirmed only when saving, and the file must already exist only when opening.
    d.OverwritePrompt = save;
    d.FileMustExist = !save;
    d.FilterIndex = FilterIndexOfType(current);
    const QFileInfo last(QString::fromLocal8Bit(PathOfType(current).c_str()));
    d.InitialDir = last.path().toStdString();
    d.FileName = last.fileName().toStdString();
    int filter = d.FilterIndex;
    if (!ExecuteFileDialog(d, path, filter))
        return false;
    // The dialog may change the filter index, so the type is decided from the chosen name together
    // with the filter the user left selected.
    type = DecidePictureType(path, TypeOfFilterIndex(filter));
    return true;
}

// Room above and below an information label in the strip over the plot.
constexpr int InfoLabelMargin = 3;

// A label's height for one line of its font, so that an empty label
// counts as it will be once filled.
int LineHeightOf(const QLabel* l) {
    const QMargins m = l->contentsMargins();
    const int line = QFontMetrics(l->font()).height() + m.top() + m.bottom() + 2 * l->margin();
    // An empty label counts as one font line plus its margins; a filled label also counts its size
    // hint, for example when its font is larger.
    return std::max(line, l->text().isEmpty() ? 0 : l->sizeHint().height());
}

void SetLabelColours(QLabel* l, const QColor& back, const QColor& text) {
    QPalette p = l->palette();
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::WindowText, text);
    l->setPalette(p);
    // Without auto-fill the Window colour of the palette is not painted behind the text.
    l->setAutoFillBackground(true);
}

} // namespace

// --- Creation ---------------------------------------------------------------------

TChild1::TChild1(TForm1& form) : QWidget(nullptr), form_(form) {
    setObjectName("Child1");
    setWindowTitle("Display");
    // paintEvent covers every exposed rectangle, from the canvas or with white, so Qt does not
    // need to clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Strong focus lets the window receive the keys handled in keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    QFont f("Tahoma");
    f.setPixelSize(11);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // These are only starting positions; ReadLayout may replace them on the first show.
    lbTime = MakeLabel("lbTime", 50, 7);
    lbTime->setText("Time");
    lbTime->setToolTip("Right-click to change settings");
    lbGenPw = MakeLabel("lbGenPw", 150, 7);
    lbSpePow = MakeLabel("lbSpePow", 200, 5);
    QFont sf("Arial");
    sf.setPointSize(12);
    sf.setBold(true);
    lbSpePow->setFont(sf);
    SetLabelColours(lbSpePow, QColor(192, 192, 192), Qt::black);
    lbSpePow->setToolTip("Spe: Sum of powers. Right-click to set");
    lbRefLvl = MakeLabel("lbRefLvl", 0, 0);
    SetLabelColours(lbRefLvl, QColor(0, 255, 255), Qt::black);
    lbRefLvl->setCursor(Qt::PointingHandCursor);
    lbRefLvl->setText("");
    // The reference-level mark stays hidden until RefLevelMark shows it.
    lbRefLvl->hide();
    shRefLvl = new QWidget(this);
    shRefLvl->setObjectName("shRefLvl");
    shRefLvl->hide();
    pbTdr = new QProgressBar(this);
    pbTdr->setObjectName("pbTdr");
    pbTdr->setTextVisible(false);
    pbTdr->hide();
    edPopis = new QLineEdit(this);
    edPopis->setObjectName("edPopis");
    edPopis->hide();
    // The filter ends an edit on Return, Enter or Escape.
    edPopis->installEventFilter(this);
    // FormShow decides which of these labels become visible.
    for (QLabel* l : {lbTime, lbGenPw, lbSpePow})
        l->hide();
    BuildMenus();

    auto* sub = form_.MdiArea->addSubWindow(this);
    SubWindow = sub;
    sub->setObjectName("Child1Window");
    sub->setWindowTitle("Display");
    // The filter turns the sub-window's close request into a message.
    sub->installEventFilter(this);
    // The window cannot be closed, and its system menu's Close key (Ctrl+W
    // on X11) is the Markers menu's Find Min.
    for (QAction* a : sub->systemMenu()->actions())
        a->setShortcuts({});
    // With AbortPgm set, no canvas is made; paintEvent then fills with white, and FormShow and
    // FormResize return early.
    if (form_.AbortPgm)
        return;
    // The widget may still have a zero size here, so the canvas is at least 1x1; FormShow resizes
    // it.
    canvas_ = std::make_unique<TCanvas>(std::max(width(), 1), std::max(height(), 1));
    GraphCanvas = canvas_.get();
    Psum = 0;
}

TChild1::~TChild1() {
    // Each global is cleared only if it still points at this window, so a pointer to another
    // window is left alone.
    if (GraphCanvas == canvas_.get()) {
        GraphCanvas = nullptr;
        InfoStripHeight = 0;
    }
    if (Child1 == this)
        Child1 = nullptr;
}

QLabel* TChild1::MakeLabel(const QString& name, int x, int y) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->move(x, y);
    // The filter gives this window the label's mouse and context-menu events (see eventFilter).
    l->installEventFilter(this);
    return l;
}

void TChild1::BuildMenus() {
    const auto item = [](QMenu* m, const char* caption, auto fn) {
        QAction* a = m->addAction(caption);
        // The menu is the context object, so each connection ends when its menu is destroyed.
        QObject::connect(a, &QAction::triggered, m, fn);
        return a;
    };
    ChildPopupMenu = new QMenu(this);
    ChildPopupMenu->setObjectName("ChildPopupMenu");
    item(ChildPopupMenu, "&New Label", [this] { NewLabel(); });
    item(ChildPopupMenu, "&Hide Labels", [this] { ShowFreeLabels(false); });
    item(ChildPopupMenu, "&Show Labels", [this] { ShowFreeLabels(true); });
    item(ChildPopupMenu, "&Delete All Labels", [this] { DeleteAllLabels(); });

    LabelPopupMenu = new QMenu(this);
    LabelPopupMenu->setObjectName("LabelPopupMenu");
    // These items act on SelectedLabel, which a right-press on a free label sets in eventFilter.
    item(LabelPopupMenu, "&Font...", [this] { ChangeLabelFont(SelectedLabel); });
    item(LabelPopupMenu, "C&olor...", [this] { ChangeLabelColour(SelectedLabel); });
    item(LabelPopupMenu, "&Edit", [this] {
        if (SelectedLabel)
            LabelClick(SelectedLabel);
    });
    item(LabelPopupMenu, "&Copy", [this] { CopyLabel(); });
    item(LabelPopupMenu, "&Delete", [this] { DeleteLabel(); });
    item(LabelPopupMenu, "&Hide", [this] { HideLabel(); });

    pmTime = new QMenu(this);
    pmTime->setObjectName("pmTime");
    item(pmTime, "&Font...", [this] { ChangeLabelFont(lbTime); });
    item(pmTime, "C&olor...", [this] { ChangeLabelColour(lbTime); });
    // Hiding goes through the main form's View command, so its flag and check mark change together
    // with the label.
    item(pmTime, "Hid&e", [this] { form_.Command("ViewTimeClick", form_.Item("ViewTime")); });

    pmGenPow = new QMenu(this);
    pmGenPow->setObjectName("pmGenPow");
    item(pmGenPow, "&Font...", [this] { ChangeLabelFont(lbGenPw); });
    item(pmGenPow, "C&olor...", [this] { ChangeLabelColour(lbGenPw); });
    item(pmGenPow, "Hid&e",
         [this] { form_.Command("miViewGenPwClick", form_.Item("miViewGenPw")); });

    pmSpePow = new QMenu(this);
    pmSpePow->setObjectName("pmSpePow");
    QMenu* sum = pmSpePow->addMenu("&Sum Freq");
    sum->setObjectName("miSumFreq");
    // A QActionGroup is exclusive by default, so only one of the two choices is checked.
    auto* sumGroup = new QActionGroup(sum);
    QAction* mrk = item(sum, "&Marker Freq", [this] { SetSumAllFreq(false); });
    QAction* all = item(sum, "&All Freq", [this] { SetSumAllFreq(true); });
    for (QAction* a : {mrk, all}) {
        a->setCheckable(true);
        sumGroup->addAction(a);
    }
    item(pmSpePow, "&Font...", [this] { ChangeLabelFont(lbSpePow); });
    item(pmSpePow, "C&olor...", [this] { ChangeLabelColour(lbSpePow); });
    QMenu* unit = pmSpePow->addMenu("&Unit");
    unit->setObjectName("miSpeUnit");
    auto* unitGroup = new QActionGroup(unit);
    QAction* w = item(unit, "&Watts", [this] { SetSpePowUnitDbm(false); });
    QAction* dbm = item(unit, "&dBm", [this] { SetSpePowUnitDbm(true); });
    for (QAction* a : {w, dbm}) {
        a->setCheckable(true);
        unitGroup->addAction(a);
    }
    item(pmSpePow, "Hid&e",
         [this] { form_.Command("miViewSpePwClick", form_.Item("miViewSpePw")); });
    item(pmSpePow, "&Help", [this] {
        if (Help)
            Help("Spe Power Sum");
    });
    // The checks and captions are refreshed from the current settings each time the menu opens.
    connect(pmSpePow, &QMenu::aboutToShow, this, [this] { UpdateSpePowPopup(); });

    pmRefLvl = new QMenu(this);
    // This menu stays empty here; BuildRefLvlPopup fills it before each showing.
    pmRefLvl->setObjectName("pmRefLvl");
}

// --- Show, resize, close ----------------------------------------------------------

void TChild1::PlaceLabelClamped(QLabel* label, int left, int top) {
    // Clamps against the screen size, not the window size. adjustSize runs first, so the width
    // used is that of the current text: on a 1920-wide screen, a 100-wide label asked for at 5000
    // goes to 1819.
    const QRect s = ScreenRect(this);
    label->adjustSize();
    label->move(Clamp(left, 1, s.width() - label->width() - 1),
                Clamp(top, 1, s.height() - label->height() - 1));
}

void TChild1::ReadLayout() {
    // Without an ini file the window keeps its current geometry and its labels stay where they
    // are.
    if (!form_.AutoIniFile)
        return;
    const TIniFile& ini = *form_.AutoIniFile;
    const char* c = "ChildForm";
    const QRect g = SubWindow->geometry();
    const int mw = form_.width(), mh = form_.height();
    // Missing keys default to the current geometry. With an 800x600 main form, a stored Left of
    // 900 becomes 790 and a stored Width of 50 becomes 200.
    const int top = Clamp(ini.ReadInteger(c, "Top", g.top()), 0, mh - 10);
    const int left = Clamp(ini.ReadInteger(c, "Left", g.left()), 0, mw - 10);
    const int w = Clamp(ini.ReadInteger(c, "Width", g.width()), 200, std::max(mw, 200));
    const int h = Clamp(ini.ReadInteger(c, "Height", g.height()), 300, std::max(mh, 300));
    SubWindow->setGeometry(left, top, w, h);
    // The normal geometry is recorded before any minimize or maximize, so CopyLayoutToLast can
    // report it later.
    restored_ = QRect(left, top, w, h);
    // 1 means minimized and 2 means maximized; any other value leaves the window normal. The state
    // is applied last.
    const int state = ini.ReadInteger(c, "WindowState", 0);
    const auto readLabel = [&](QLabel* l, const char* topKey, const char* leftKey) {
        PlaceLabelClamped(l, ini.ReadInteger(c, leftKey, l->x()),
                          ini.ReadInteger(c, topKey, l->y()));
    };
    readLabel(lbTime, "TimeTop", "TimeLeft");
    readLabel(lbGenPw, "GenPowTop", "GenPowLeft");
    QPalette p = lbSpePow->palette();
    const TColor back =
        static_cast<TColor>(ini.ReadInteger(c, "SpePowColor", ToTColor(p.color(QPalette::Window))));
    const TColor text = static_cast<TColor>(
        ini.ReadInteger(c, "SpePowFontColor", ToTColor(p.color(QPalette::WindowText))));
    SetLabelColours(lbSpePow, ToQColor(back), ToQColor(text));
    QFont f = lbSpePow->font();
    const int size = ini.ReadInteger(c, "SpePowFontSize", f.pointSize());
    // A stored size of zero or less keeps the font's current size.
    if (size > 0)
        f.setPointSize(size);
    f.setFamily(Latin(ini.ReadString(c, "SpePowFontName", f.family().toStdString())));
    f.setBold(ini.ReadBool(c, "SpePowFontBold", f.bold()));
    lbSpePow->setFont(f);
    form_.LastSpePowUnitDbm = ini.ReadBool(c, "SpePowUnitDbm", form_.LastSpePowUnitDbm);
    // The spectrum label is placed after its font is set, so the clamping uses its final size.
    readLabel(lbSpePow, "SpePowTop", "SpePowLeft");
    if (state == 1)
        SubWindow->showMinimized();
    else if (state == 2)
        SubWindow->showMaximized();
}

void TChild1::CopyLayoutToLast() {
    TForm1& m = form_;
    // A window inside the area has no normal geometry of its own to ask for:
    // the restored place is kept while the window is in its normal state.
    if (!SubWindow->isMaximized() && !SubWindow->isMinimized())
        restored_ = SubWindow->geometry();
    const QRect g = restored_;
    m.LastTop = g.top();
    m.LastLeft = g.left();
    m.LastWidth = g.width();
    m.LastHeight = g.height();
    // Uses the same 0/1/2 encoding that ReadLayout reads.
    m.LastWindowState = SubWindow->isMinimized() ? 1 : SubWindow->isMaximized() ? 2 : 0;
    m.LastTimeTop = lbTime->y();
    m.LastTimeLeft = lbTime->x();
    m.LastGenPowTop = lbGenPw->y();
    m.LastGenPowLeft = lbGenPw->x();
    m.LastSpePowTop = lbSpePow->y();
    m.LastSpePowLeft = lbSpePow->x();
    const QPalette p = lbSpePow->palette();
    m.LastSpePowColor = static_cast<int32_t>(ToTColor(p.color(QPalette::Window)));
    m.LastSpePowFontColor = static_cast<int32_t>(ToTColor(p.color(QPalette::WindowText)));
    m.LastSpePowFontSize = lbSpePow->font().pointSize();
    m.LastSpePowFontName = lbSpePow->font().family().toStdString();
    m.LastSpePowFontBold = lbSpePow->font().bold();
}

void TChild1::FormShow() {
    // Restoring a minimized or maximized layout shows the window again from
    // inside its first show: that inner show must not read the layout anew,
    // or the restored size would undo the window's state.
    if (form_.AbortPgm || firstShow_)
        return;
    if (!FormShown) {
        firstShow_ = true;
        ReadLayout();
        firstShow_ = false;
        CopyLayoutToLast();
        // The canvas gets the size that ReadLayout set, and the strip height is measured before
        // InitGraphics and the first repaint run.
        ClientWidth = static_cast<int16_t>(width() - 1);
        ClientHeight = static_cast<int16_t>(height() - 1);
        canvas_->Resize(std::max(width(), 1), std::max(height(), 1));
        MeasureInfoStrip();
        InitGraphics();
        // The first paint of the window draws the whole graph.
        RepaintAll();
    }
    // Later shows, such as a restore from minimized, skip the layout and only refresh the labels
    // and the timer.
    FormShown = true;
    // Timer1 refreshes the time label every 30 seconds (see the connection in CreateChild1).
    form_.Timer1->setInterval(30000);
    if (form_.ShowTime)
        form_.Timer1->start();
    else
        form_.Timer1->stop();
    lbTime->setVisible(form_.ShowTime);
    if (form_.ShowTime) {
        lbTime->setText(Latin(DateTimeToText(2, NowDateTime())));
        lbTime->adjustSize();
    }
    lbGenPw->setVisible(form_.ShowGenPow);
    // The power sum shows only when its View switch is on and a spectrum analyzer exists and is
    // active.
    lbSpePow->setVisible(form_.ShowSpePow && KufObj && KufObj->Spe && KufObj->Spe->Active);
    NaplnGenPow();
    // A zero sum shows " Psum = " with no value until a real sum arrives.
    NaplnSpePow(0);
    // Runs after the texts are set, so each label's height is the filled one.
    FitInfoLabels();
    update();
}

void TChild1::MeasureInfoStrip() {
    // Hidden labels count too. Line heights of 15, 15 and 22 give a strip of 22 + 2*3 = 28.
    int h = 0;
    for (const QLabel* l : {lbTime, lbGenPw, lbSpePow})
        h = std::max(h, LineHeightOf(l));
    InfoStripHeight = h + 2 * InfoLabelMargin;
}

void TChild1::FitInfoLabels() {
    // Only labels above the plot move, and only upward, never above y 1. With PlotTop 30 and a
    // height of 22, the lowest place is 5, so a label at y 7 moves to 5.
    for (QLabel* l : {lbTime, lbGenPw, lbSpePow}) {
        if (l->y() >= PlotTop)
            continue;
        const int lowest = PlotTop - InfoLabelMargin - LineHeightOf(l);
        if (l->y() > lowest)
            l->move(l->x(), std::max(1, lowest));
    }
}

// The canvas and strip height are updated before RelayoutScreen runs, and the graph is redrawn
// afterwards.
void TChild1::Relayout() {
    ClientWidth = static_cast<int16_t>(width() - 1);
    ClientHeight = static_cast<int16_t>(height() - 1);
    canvas_->Resize(std::max(width(), 1), std::max(height(), 1));
    MeasureInfoStrip();
    RelayoutScreen();
    RepaintAll();
}

void TChild1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    FormShow();
}

void TChild1::FormResize() {
    if (!FormShown || !canvas_)
        return;
    // The old plot rectangle is kept before Relayout changes it; the spans are at least 1, so the
    // division below cannot be by zero.
    const int oldLeft = PlotLeft, oldTop = PlotTop;
    const int oldWidth = std::max<int>(PlotWidth, 1), oldHeight = std::max<int>(PlotHeight, 1);
    Relayout();
    // During a label edit, labels keep their places.
    if (!Edit) {
        const QRect s = ScreenRect(this);
        // Maps proportionally and truncates toward zero. With the old plot at left 40, width 400,
        // and the new one at left 40, width 800, x 140 becomes 40 + 800*100/400 = 240.
        const auto rescale = [](int v, int oldOrigin, int oldSpan, int newOrigin, int newSpan) {
            return newOrigin + static_cast<int>(std::trunc(static_cast<double>(newSpan) *
                                                           (v - oldOrigin) / oldSpan));
        };
        // Every QLabel child is rescaled horizontally. Only free labels and the reference mark
        // also move vertically; the information labels keep their row, and FitInfoLabels then
        // adjusts it.
        for (QObject* o : children()) {
            auto* l = qobject_cast<QLabel*>(o);
            if (!l)
                continue;
            const int left = Clamp(rescale(l->x(), oldLeft, oldWidth, PlotLeft, PlotWidth), 1,
                                   s.width() - l->width() - 1);
            int top = l->y();
            if (IsFree(l) || l == lbRefLvl)
                top = Clamp(rescale(l->y(), oldTop, oldHeight, PlotTop, PlotHeight), 1,
                            s.height() - l->height() - 1);
            l->move(left, top);
        }
        FitInfoLabels();
    }
    CopyLayoutToLast();
    RepaintLabels();
    update();
}

void TChild1::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Stops a resize event raised while FormResize is running from starting it again.
    if (inResize_)
        return;
    inResize_ = true;
    FormResize();
    inResize_ = false;
}

bool TChild1::FormClose() {
    // Only shows a message; the sub-window's close is ignored in eventFilter.
    ShowTimedMessage("Display Window cannot be closed", 1000);
    return false;
}

void TChild1::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    if (canvas_)
        p.drawImage(e->rect().topLeft(), canvas_->Image(), e->rect());
    else
        p.fillRect(e->rect(), Qt::white);
}

// --- Keys and mouse ---------------------------------------------------------------

void TChild1::keyPressEvent(QKeyEvent* e) {
    // Masking drops other modifiers such as the keypad flag, so keypad arrows still count as plain
    // arrows.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                         Qt::AltModifier | Qt::MetaModifier);
    const int key = e->key();
    // Escape is consumed even when nothing is running or no stop hook is installed.
    if (key == Qt::Key_Escape) {
        if (KufObj && (KufObj->Running || KufObj->SweepActive) && MainHooks.StopMeasurement)
            MainHooks.StopMeasurement();
        return;
    }
    if (key == Qt::Key_Space) {
        form_.Command("Sweep1Click", form_.Item("Sweep1"));
        return;
    }
    // Plain arrows move the marker by one point and Ctrl+arrows by one step; other combinations
    // are consumed and do nothing.
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        const int dir = key == Qt::Key_Left ? -1 : 1;
        if (mods == Qt::NoModifier && MainHooks.MoveMarkerPoint)
            MainHooks.MoveMarkerPoint(dir);
        else if (mods == Qt::ControlModifier && MainHooks.MoveMarkerStep)
            MainHooks.MoveMarkerStep(dir);
        return;
    }
    // Digits with Ctrl are the Markers menu's own keys.
    if (key >= Qt::Key_0 && key <= Qt::Key_9 && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        // 0 toggles the delta marker; any other digit goes through the shared Mrk11Click handler
        // with the item "Mrk<n>1", so key 3 uses "Mrk31".
        const int n = key - Qt::Key_0;
        if (n == 0) {
            form_.Command("MrkDeltaClick", form_.Item("MrkDelta"));
        } else {
            const std::string name = "Mrk" + std::to_string(n) + "1";
            form_.Command("Mrk11Click", form_.Item(name));
        }
        return;
    }
    QWidget::keyPressEvent(e);
}

void TChild1::mousePressEvent(QMouseEvent* e) {
    // The right-press position, in window coordinates, is where NewLabel places a new label.
    if (e->button() == Qt::RightButton && !Edit) {
        ChildPopupMenuX = e->position().toPoint().x();
        ChildPopupMenuY = e->position().toPoint().y();
    }
    QWidget::mousePressEvent(e);
}

void TChild1::contextMenuEvent(QContextMenuEvent* e) {
    // Popups are off while a label is being edited.
    if (popupsEnabled_)
        ChildPopupMenu->popup(e->globalPos());
}

QMenu* TChild1::PopupOf(QLabel* label) const {
    if (label == lbTime)
        return pmTime;
    if (label == lbGenPw)
        return pmGenPow;
    if (label == lbSpePow)
        return pmSpePow;
    if (label == lbRefLvl)
        return pmRefLvl;
    // The fixed labels always have their menus; a free label has one only while popups are
    // enabled.
    return IsFree(label) && popupsEnabled_ ? LabelPopupMenu : nullptr;
}

bool TChild1::IsInfoLabel(const QObject* o) const {
    return o == lbTime || o == lbGenPw || o == lbSpePow;
}

// Handles the sub-window's close and the editor's keys; among label events, only those of this
// window's own QLabel children are handled.
bool TChild1::eventFilter(QObject* watched, QEvent* e) {
    if (watched == SubWindow && e->type() == QEvent::Close) {
        e->ignore();
        FormClose();
        return true;
    }
    if (watched == edPopis && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            EndLabelEdit(key != Qt::Key_Escape);
            return true;
        }
        return false;
    }
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label || label->parent() != this)
        return QWidget::eventFilter(watched, e);
    // The reference mark can be clicked but not dragged.
    const bool draggable = IsFree(label) || IsInfoLabel(label);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::LeftButton) {
            pressed_ = label;
            pressAt_ = m->position().toPoint();
            dragging_ = false;
        } else if (m->button() == Qt::RightButton && IsFree(label) && !Edit) {
            SelectedLabel = label;
        }
        // Presses on labels are consumed, so they never reach this window's mousePressEvent.
        return true;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        // A drag begins only after the pointer travels the platform's drag distance. The label
        // does not follow the pointer; it moves on release.
        if (pressed_ == label && draggable && (m->buttons() & Qt::LeftButton) &&
            (m->position().toPoint() - pressAt_).manhattanLength() >=
                QApplication::startDragDistance())
            dragging_ = true;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        // Releases of other buttons, or of a label that was not the one pressed, are consumed
        // without effect.
        if (m->button() != Qt::LeftButton || pressed_ != label)
            return true;
        pressed_ = nullptr;
        if (dragging_) {
            dragging_ = false;
            // The label's top-left lands at the release point: released at (5,3) inside a label at
            // (100,50), it moves to (105,53).
            const QPoint at = label->mapToParent(m->position().toPoint());
            FormDragDrop(label, at.x(), at.y());
        } else if (label == lbRefLvl) {
            lbRefLvlClick();
        } else if (IsFree(label) && !Edit) {
            LabelClick(label);
        }
        return true;
    }
    case QEvent::ContextMenu: {
        auto* c = static_cast<QContextMenuEvent*>(e);
        if (label == lbRefLvl) {
            if (BuildRefLvlPopup())
                pmRefLvl->popup(c->globalPos());
        } else if (QMenu* m = PopupOf(label)) {
            m->popup(c->globalPos());
        }
        return true;
    }
    default:
        return QWidget::eventFilter(watched, e);
    }
}

// --- Labels -----------------------------------------------------------------------

void TChild1::StoreLabelPosition(QLabel* label) {
    // Only the time and generator labels store just their position; the spectrum label stores its
    // whole layout, and free labels store nothing.
    if (label == lbTime) {
        form_.LastTimeTop = label->y();
        form_.LastTimeLeft = label->x();
    } else if (label == lbGenPw) {
        form_.LastGenPowTop = label->y();
        form_.LastGenPowLeft = label->x();
    } else if (label == lbSpePow) {
        CopyLayoutToLast();
    }
}

void TChild1::FormDragDrop(QLabel* label, int x, int y) {
    if (!label || label->parent() != this)
        return;
    label->move(x, y);
    StoreLabelPosition(label);
}

void TChild1::SetPopupsEnabled(bool enabled) {
    popupsEnabled_ = enabled;
}

void TChild1::LabelClick(QLabel* label) {
    if (!label)
        return;
    edPopis->setFont(label->font());
    edPopis->setText(label->text());
    // The editor covers the label, 8 pixels larger in each direction, with the same font.
    edPopis->setGeometry(label->x(), label->y(), label->width() + 8, label->height() + 8);
    edPopis->show();
    edPopis->raise();
    edPopis->setFocus();
    // Edit blocks label clicks, the rescaling on resize and new right-press positions until
    // EndLabelEdit.
    Edit = true;
    SetPopupsEnabled(false);
    SelectedLabel = label;
}

void TChild1::EndLabelEdit(bool accept) {
    if (!Edit)
        return;
    if (accept && SelectedLabel) {
        const QString text = edPopis->text();
        // Accepting an empty text removes the label. Removing its parent takes it out of
        // children() at once, and deleteLater frees it later.
        if (text.isEmpty()) {
            SelectedLabel->deleteLater();
            SelectedLabel->hide();
            SelectedLabel->setParent(nullptr);
            SelectedLabel = nullptr;
        } else {
            SelectedLabel->setText(text);
            SelectedLabel->adjustSize();
        }
    }
    edPopis->hide();
    Edit = false;
    SetPopupsEnabled(true);
    // Focus returns to the window, so its keys work again.
    setFocus();
}

QLabel* TChild1::AddFreeLabel(const std::string& text, int x, int y) {
    // An empty object name and the property together set free labels apart from the named fixed
    // ones.
    QLabel* l = MakeLabel("", x, y);
    l->setProperty(FreeLabelProperty, true);
    l->setText(Latin(text));
    l->adjustSize();
    l->show();
    return l;
}

QLabel* TChild1::NewLabel() {
    // Placed at the last right-press position and opened straight into the editor.
    QLabel* l = AddFreeLabel("NewLabel", ChildPopupMenuX, ChildPopupMenuY);
    LabelClick(l);
    return l;
}

std::vector<QLabel*> TChild1::FreeLabels() const {
    // Returns a copy, so callers can remove labels from their parent while they loop over it.
    std::vector<QLabel*> out;
    for (QObject* o : children())
        if (auto* l = qobject_cast<QLabel*>(o); l && IsFree(l))
            out.push_back(l);
    return out;
}

void TChild1::CopyLabel() {
    if (!SelectedLabel)
        return;
    // The copy's text goes through Latin-1 and back, and the copy sits 10 pixels right of and
    // below the original.
    QLabel* c = AddFreeLabel(SelectedLabel->text().toLatin1().toStdString(),
                             SelectedLabel->x() + 10, SelectedLabel->y() + 10);
    c->setFont(SelectedLabel->font());
    c->setPalette(SelectedLabel->palette());
    c->setAutoFillBackground(SelectedLabel->autoFillBackground());
    c->adjustSize();
}

void TChild1::DeleteLabel() {
    if (!SelectedLabel)
        return;
    QLabel* l = SelectedLabel;
    // SelectedLabel is cleared before the label goes, so no menu item can act on it afterwards.
    SelectedLabel = nullptr;
    l->hide();
    l->setParent(nullptr);
    l->deleteLater();
}

void TChild1::HideLabel() {
    if (SelectedLabel)
        SelectedLabel->hide();
}

void TChild1::ShowFreeLabels(bool show) {
    for (QLabel* l : FreeLabels())
        l->setVisible(show);
    RepaintLabels();
}

void TChild1::DeleteAllLabels() {
    // Only a Yes answer deletes.
    if (MessageDlg("Delete all labels?", TMsgDlgType::Warning, mbYes | mbNo) != mrYes)
        return;
    for (QLabel* l : FreeLabels()) {
        l->hide();
        l->setParent(nullptr);
        l->deleteLater();
    }
    SelectedLabel = nullptr;
}

void TChild1::RepaintLabels() {
    for (QLabel* l : FreeLabels())
        l->repaint();
    for (QLabel* l : {lbTime, lbGenPw, lbSpePow, lbRefLvl})
        if (l->isVisible())
            l->repaint();
}

void TChild1::ChangeLabelFont(QLabel* label) {
    if (!label)
        return;
    TFontDlg& dlg = Dmodul1->FontDlg1;
    dlg.Font = ToFontRec(label->font());
    if (!dlg.Execute())
        return;
    label->setFont(ToQFont(dlg.Font));
    label->adjustSize();
    // Before the first show, or without a canvas, the layout is left for FormShow.
    if (IsInfoLabel(label) && FormShown && canvas_) {
        // A taller font needs a taller strip above the plot.
        Relayout();
        FitInfoLabels();
        RepaintLabels();
        update();
    }
    if (label == lbSpePow)
        CopyLayoutToLast();
}

void TChild1::ChangeLabelColour(QLabel* label) {
    if (!label)
        return;
    TColorDlg& dlg = Dmodul1->ColorDlg1;
    dlg.Color = ToTColor(label->palette().color(QPalette::Window));
    if (!dlg.Execute())
        return;
    // Only the background changes; the text colour is kept.
    SetLabelColours(label, ToQColor(dlg.Color), label->palette().color(QPalette::WindowText));
    if (label == lbSpePow)
        CopyLayoutToLast();
}

void TChild1::NaplnGenPow() {
    const TGen* g = KufObj ? KufObj->Gen[0].get() : nullptr;
    std::string text;
    // Checked in this order: no generator or disabled, suspended, power on (shows the power),
    // otherwise power off.
    if (!g || !g->Present)
        text = "GEN disabled";
    else if (g->IsSuspended())
        text = "GEN suspended";
    else if (g->GetPowerOn())
        text = TGen::PowerToText(g->GetPower());
    else
        text = "Power OFF";
    lbGenPw->setText(Latin(text));
    lbGenPw->adjustSize();
}

void TChild1::NaplnSpePow(Extended P) {
    // The value is kept so a unit change can show it again without a new sum.
    Psum = P;
    std::string text = " Psum = ";
    // Below 1e-16 W no number is shown. In dBm, 0.001 W gives 10*log10(1) = 0.00 and 0.002 W gives
    // 3.01.
    if (P >= 1e-16L) {
        if (form_.LastSpePowUnitDbm) {
            std::string v = FloatToTextFixed(10 * std::log10(1000 * P), 2);
            // 1 mW may come out a hair below 0 dBm.
            if (v == "-0.00")
                v = "0.00";
            text += v + " dBm ";
        } else {
            std::string number, unit;
            WattToText(number, unit, P);
            text += number + " " + unit + " ";
        }
    }
    lbSpePow->setText(Latin(text));
    lbSpePow->adjustSize();
}

void TChild1::SetSumAllFreq(bool all) {
    SpeSumAllFre = all;
    // Switching the scope clears the shown value until the next sum arrives.
    NaplnSpePow(0);
}

void TChild1::SetSpePowUnitDbm(bool dbm) {
    form_.LastSpePowUnitDbm = dbm;
    NaplnSpePow(Psum);
}

void TChild1::UpdateSpePowPopup() {
    auto* sum = pmSpePow->findChild<QMenu*>("miSumFreq");
    auto* unit = pmSpePow->findChild<QMenu*>("miSpeUnit");
    // Index 0 is the marker or Watts item and index 1 is the all or dBm item, in the order
    // BuildMenus added them.
    sum->actions()[0]->setChecked(!SpeSumAllFre);
    sum->actions()[1]->setChecked(SpeSumAllFre);
    sum->menuAction()->setText(SpeSumAllFre ? "&Sum Freq  (All)" : "&Sum Freq  (Mrkr)");
    const bool dbm = form_.LastSpePowUnitDbm;
    unit->actions()[0]->setChecked(!dbm);
    unit->actions()[1]->setChecked(dbm);
    unit->menuAction()->setText(dbm ? "&Unit  (dBm)" : "&Unit  (W)");
}

bool TChild1::BuildRefLvlPopup() {
    // Runs the main form's miDevSpe command before copying. The RBW menu is looked up as a
    // submenu, or else through the miRbw item's own menu.
    form_.Command("miDevSpeClick", form_.Item("miDevSpe"));
    const QMenu* rbw = form_.SubMenu("miRbw");
    if (!rbw && form_.Item("miRbw"))
        rbw = form_.Item("miRbw")->menu();
    return CopySubMenu(rbw, pmRefLvl);
}

void TChild1::lbRefLvlClick() {
    const TSpe* s = KufObj ? KufObj->Spe.get() : nullptr;
    // Acts only with gain control 1 and the automatic reference level off.
    if (s && s->GainCtrl == 1 && !s->AutoRefLvl)
        form_.Command("miRefLvlClick", form_.Item("miRefLvl"));
}

void TChild1::RefLevelMark(bool shown, int x, int y, int w, int h, TColor colour, bool clickable,
                           const std::string& hint) {
    if (!shown) {
        lbRefLvl->hide();
        return;
    }
    lbRefLvl->setGeometry(x, y, w, h);
    SetLabelColours(lbRefLvl, ToQColor(colour), Qt::black);
    lbRefLvl->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The hint is split at its first '|': "Ref -20 dBm|Click to set" gives that tooltip and the
    // status tip "Click to set". Without a '|' the whole hint is the tooltip and the status tip is
    // empty.
    const std::size_t bar = hint.find('|');
    lbRefLvl->setToolTip(Latin(hint.substr(0, bar)));
    lbRefLvl->setStatusTip(bar == std::string::npos ? QString() : Latin(hint.substr(bar + 1)));
    lbRefLvl->show();
}

// --- TDR progress -----------------------------------------------------------------

void TChild1::TdrProgressStart(int max) {
    // The range is at least 0..1. The bar is 10 pixels high along the bottom of the plot, across
    // its width.
    pbTdr->setRange(0, std::max(max, 1));
    pbTdr->setValue(0);
    pbTdr->setGeometry(PlotLeft, PlotBottom - 10, std::max<int>(PlotWidth, 1), 10);
    pbTdr->show();
}

void TChild1::TdrProgress(int pos) {
    // Ignored while the bar is hidden, and values outside the range are clamped.
    if (pbTdr->isVisible())
        pbTdr->setValue(std::clamp(pos, pbTdr->minimum(), pbTdr->maximum()));
}

void TChild1::TdrProgressHide() {
    pbTdr->hide();
}

// --- Pictures ---------------------------------------------------------------------

QImage TChild1::Picture() {
    // Grabs the whole widget together with its child labels, then draws a one-pixel frame in the
    // display's frame colour (black without a display) before reducing to 16 colours.
    QImage shot =
        grab(QRect(0, 0, width(), height())).toImage().convertToFormat(QImage::Format_RGB32);
    {
        QPainter p(&shot);
        p.setPen(ToQColor(DisplObj ? DisplObj->FrameColor : clBlack));
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 0, shot.width() - 1, shot.height() - 1);
    }
    return To16Colours(shot);
}

bool TChild1::BmpToFileOrClipb(bool PicToFile) {
    update();
    const QImage pic = Picture();
    if (!PicToFile) {
        QClipboard* cb = QGuiApplication::clipboard();
        if (!cb) {
            MessageDlg("The clipboard cannot be used", TMsgDlgType::Error, mbOK);
            return false;
        }
        if (form_.PicTyp == PicJpg) {
            QByteArray jpeg;
            std::string err;
            if (!EncodeJpeg(pic, jpeg, err)) {
                MessageDlg(err, TMsgDlgType::Error, mbOK);
                return false;
            }
            // QClipboard takes ownership of the mime data. A JPEG picture type puts the encoded
            // bytes there; other types put the image itself.
            auto* data = new QMimeData;
            data->setData("image/jpeg", jpeg);
            cb->setMimeData(data);
        } else {
            cb->setImage(pic);
        }
        return true;
    }
    std::string path;
    int type = PicBmp;
    if (!PictureDialog(form_.PicTyp, true, path, type))
        return false;
    std::string err;
    if (!SavePicture(path, type, pic, err)) {
        MessageDlg(err, TMsgDlgType::Error, mbOK);
        return false;
    }
    // The last path and the picture type are updated only after a successful save.
    PathOfType(type) = path;
    form_.PicTyp = type;
    return true;
}

void TChild1::PlacePicture(const QImage& picture, TColor frame) {
    QImage framed = picture.convertToFormat(QImage::Format_RGB32);
    {
        QPainter p(&framed);
        p.setPen(ToQColor(frame));
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 0, framed.width() - 1, framed.height() - 1);
    }
    // The picture with its frame replaces the canvas from the top-left corner.
    if (canvas_)
        canvas_->DrawImage(0, 0, framed);
    update();
}

bool TChild1::ClipbToBmp() {
    const QClipboard* cb = QGuiApplication::clipboard();
    const QMimeData* data = cb ? cb->mimeData() : nullptr;
    if (!data || !data->hasImage())
        return false;
    const QImage img = qvariant_cast<QImage>(data->imageData());
    if (img.isNull())
        return false;
    // The pasted image is drawn at the top-left of a white image of the window's size, so a larger
    // one is cut off and a smaller one is padded with white.
    QImage fitted(width(), height(), QImage::Format_RGB32);
    fitted.fill(Qt::white);
    {
        QPainter p(&fitted);
        p.drawImage(0, 0, img);
    }
    PlacePicture(To16Colours(fitted), clWhite);
    return true;
}

bool TChild1::LoadPictureToChildBmp() {
    std::string path;
    int type = PicBmp;
    if (!PictureDialog(form_.PicTyp, false, path, type))
        return false;
    QImage pic;
    std::string err;
    if (!LoadPicture(path, type, pic, err)) {
        MessageDlg(err, TMsgDlgType::Error, mbOK);
        return false;
    }
    PathOfType(type) = path;
    // The client takes the picture's size; the frame around the client is
    // what the sub-window adds.
    const int fw = SubWindow->width() - width(), fh = SubWindow->height() - height();
    // The size is clamped as in ReadLayout: a 100x100 picture gets a 200x300 client area.
    const int w = Clamp(pic.width(), 200, std::max(form_.width(), 200));
    const int h = Clamp(pic.height(), 300, std::max(form_.height(), 300));
    SubWindow->resize(w + fw, h + fh);
    resize(w, h);
    // Lets the events from the resize run before the picture is drawn onto the canvas.
    QCoreApplication::processEvents();
    PlacePicture(pic, clWhite);
    return true;
}

// --- Wiring -----------------------------------------------------------------------

TChild1* CreateChild1(TForm1& form) {
    auto* c = new TChild1(form);
    Child1 = c;
    // With AbortPgm set, no hooks or commands are installed.
    if (form.AbortPgm)
        return c;
    DisplayHooks.GraphChanged = [] {
        if (Child1)
            Child1->update();
    };
    DisplayHooks.GraphAreaChanged = [](int x, int y, int w, int h) {
        if (Child1)
            Child1->update(x, y, w, h);
    };
    DisplayHooks.RefLevelMark = [](bool shown, int x, int y, int w, int h, TColor colour,
                                   bool clickable, const std::string& hint) {
        if (Child1)
            Child1->RefLevelMark(shown, x, y, w, h, colour, clickable, hint);
    };
    SweepHooks.TdrProgressShow = [] {
        // The progress bar appears only for more than 100 measured points.
        if (Child1 && TdrObj && TdrObj->MeasPts > 100)
            Child1->TdrProgressStart(TdrObj->MeasPts);
    };
    SweepHooks.TdrProgress = [](int32_t p) {
        if (Child1)
            Child1->TdrProgress(p);
    };
    SweepHooks.TdrProgressHide = [] {
        if (Child1)
            Child1->TdrProgressHide();
    };
    InstallWindowHook(form, SweepHooks.PowerSumLabel, [f = &form](bool speActive) {
        if (!Child1)
            return false;
        Child1->lbSpePow->setVisible(f->ShowSpePow && speActive);
        // Reports whether the label ended up visible.
        return Child1->lbSpePow->isVisible();
    });
    TdrModeHooks.HidePowerSum = [] {
        if (Child1)
            Child1->lbSpePow->hide();
    };
    PointHooks.SpeSumScope = [](TSpeSumScope& scope) {
        if (!Child1)
            return false;
        scope.AllFrequencies = SpeSumAllFre;
        // Marker n fills slot n-1: its point index when the marker is on and its MrkDev is 2,
        // otherwise -1.
        for (int n = 1; n <= TypMrkMax; ++n)
            scope.MarkerPoints[static_cast<std::size_t>(n - 1)] =
                MrkSet.IsOn[n] && MrkSet.MrkDev[n] == 2 ? MarkerIndex[n] : -1;
        return true;
    };
    PointHooks.ShowSpePowerSum = [](Extended watts) {
        if (Child1)
            Child1->NaplnSpePow(watts);
    };
    // The earlier hook is kept and called first; the generator label is then refreshed for slot 0.
    const auto gen = MauxHooks.GenViews;
    MauxHooks.GenViews = [gen](int32_t slot) {
        if (gen)
            gen(slot);
        if (slot == 0 && Child1)
            Child1->NaplnGenPow();
    };

    form.SetCommand("PicToClipbClick", [](QAction*) {
        if (Child1)
            Child1->BmpToFileOrClipb(false);
    });
    form.SetCommand("PastePicClick", [](QAction*) {
        if (Child1)
            Child1->ClipbToBmp();
    });
    form.SetCommand("SavePicClick", [](QAction*) {
        if (Child1)
            Child1->BmpToFileOrClipb(true);
    });
    form.SetCommand("LoadPicClick", [](QAction*) {
        if (Child1)
            Child1->LoadPictureToChildBmp();
    });
    // The View menu's label switches, unless the main window has its own.
    const auto toggle = [&form](const char* command, bool& flag, auto apply) {
        // A command the main window already has is left alone.
        if (form.HasCommand(command))
            return;
        form.SetCommand(command, [&flag, apply](QAction* a) {
            // The flag is flipped first, and the action's check state is then set to match it.
            flag = !flag;
            if (a)
                a->setChecked(flag);
            if (Child1)
                apply(*Child1);
        });
    };
    toggle("ViewTimeClick", form.ShowTime, [&form](TChild1& w) {
        w.lbTime->setVisible(form.ShowTime);
        if (form.ShowTime) {
            w.lbTime->setText(Latin(DateTimeToText(2, NowDateTime())));
            w.lbTime->adjustSize();
        }
        form.Timer1->setInterval(30000);
        if (form.ShowTime)
            form.Timer1->start();
        else
            form.Timer1->stop();
    });
    toggle("miViewGenPwClick", form.ShowGenPow,
           [&form](TChild1& w) { w.lbGenPw->setVisible(form.ShowGenPow); });
    toggle("miViewSpePwClick", form.ShowSpePow, [&form](TChild1& w) {
        w.lbSpePow->setVisible(form.ShowSpePow);
        w.NaplnSpePow(0);
    });
    form.SetCommand("TypBMPClick", [&form](QAction*) { form.PicTyp = PicBmp; });
    form.SetCommand("TypJPEGClick", [&form](QAction*) { form.PicTyp = PicJpg; });
    form.SetCommand("TypGIFClick", [&form](QAction*) { form.PicTyp = PicGif; });
    // The window is the connection's context, so the connection ends when the window is destroyed;
    // the label is refreshed only while visible.
    QObject::connect(form.Timer1, &QTimer::timeout, c, [c] {
        if (c->lbTime->isVisible()) {
            c->lbTime->setText(Latin(DateTimeToText(2, NowDateTime())));
            c->lbTime->adjustSize();
        }
    });
    return c;
}
