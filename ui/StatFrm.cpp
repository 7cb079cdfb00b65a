/*
 * A floating status window with one two-column grid per measuring function: reflectometer, TDR,
 * scalar and spectrum analyzers and two generators. A tab bar chooses the grid shown, and on the
 * TDR page a label sits below it. Each row pairs a name with a value. The Fill methods write rows
 * from the measurement objects, called by the hooks installed at the end when a setting changes,
 * or by FillShownPage when a page appears. Setup picks the visible tabs and the active page from
 * device presence and activity. Clicking a name runs the matching main-window command or pops up a
 * copy of its submenu, and the border between the columns can be dragged or double-clicked.
 */
#include "ui/StatFrm.h"

#include "calib/RflCal.h"
#include "calib/ScaCal.h"
#include "calib/TauxD.h"
#include "calib/Tdr.h"
#include "core/Cable1.h"
#include "core/FilesWin.h"
#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/NewRut.h"
#include "core/NewStr.h"
#include "core/Spe_m.h"
#include "core/gen_m.h"
#include "ui/Displ.h"
#include "ui/IniFile.h"
#include "ui/InpD.h"
#include "ui/Main.h"
#include "ui/TmerD.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>

#include <algorithm>

// The single window the hooks reach; the destructor clears it, and every hook goes through
// WithForm, which checks it for null.
TStatForm* StatForm = nullptr;

// --- Grid ----------------------------------------------------------------------------

TStatGrid::TStatGrid(int rows, int defaultColWidth, int tag, QWidget* parent)
    : QWidget(parent), Tag(tag), cells_(static_cast<std::size_t>(std::max(rows, 0))) {
    // Both columns start at the page's width; FitValueColumns later stretches column 1 over
    // whatever column 0 leaves.
    widths_ = {defaultColWidth, defaultColWidth};
    // The scroll bar is laid over the grid's right edge by UpdateBar and stays hidden while every
    // row fits; its value is the first row shown (top_).
    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->hide();
    connect(bar_, &QScrollBar::valueChanged, this, [this](int v) {
        top_ = v;
        update();
    });
    setMouseTracking(true);
    setAutoFillBackground(false);
}

// An out-of-range column or row gives an empty text, so callers may read past the last row without
// harm to the cells.
std::string TStatGrid::Cell(int col, int row) const {
    if (col < 0 || col > 1 || row < 0 || row >= RowCount())
        return {};
    return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

void TStatGrid::SetCell(int col, int row, const std::string& text) {
    if (col < 0 || col > 1 || row < 0 || row >= RowCount())
        return;
    cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = text;
    update();
}

void TStatGrid::SetColWidth(int col, int width) {
    // col & 1 maps any index onto the two columns, so an index of 2 sets column 0. A negative
    // width becomes zero.
    widths_[col & 1] = std::max(width, 0);
    update();
}

// All rows at the fixed row height against the widget's height; the scroll bar appears exactly
// when this is false.
bool TStatGrid::RowsFit() const {
    return RowCount() * DefaultRowHeight <= height();
}

int TStatGrid::ClientWidth() const {
    // The width left for cells: the scroll bar's width is taken off only while rows do not fit.
    return std::max(0, width() - (RowsFit() ? 0 : bar_->sizeHint().width()));
}

QRect TStatGrid::CellRect(int col, int row) const {
    const int x = col == 0 ? 0 : widths_[0];
    // y counts from the first row shown, so a row scrolled off above gets a negative y.
    return {x, (row - top_) * DefaultRowHeight, widths_[col & 1], DefaultRowHeight};
}

int TStatGrid::RowAt(int y) const {
    if (y < 0)
        return -1;
    // For example, with top_ 3 a y of two and a half rows lands on row 5. A y below the last row
    // gives -1.
    const int r = top_ + y / DefaultRowHeight;
    return r < RowCount() ? r : -1;
}

void TStatGrid::UpdateBar() {
    // shown is how many whole rows the height holds, at least 1. hidden is how far the first shown
    // row can move and becomes the bar's maximum.
    const int shown = std::max(1, height() / DefaultRowHeight);
    const int hidden = std::max(0, RowCount() - shown);
    // When everything fits, the bar is reset and hidden and top_ returns to 0, so no row stays
    // scrolled out of view.
    if (RowsFit()) {
        bar_->hide();
        bar_->setValue(0);
        top_ = 0;
        return;
    }
    const int w = bar_->sizeHint().width();
    bar_->setGeometry(width() - w, 0, w, height());
    bar_->setRange(0, hidden);
    bar_->setPageStep(shown);
    bar_->show();
}

void TStatGrid::resizeEvent(QResizeEvent* e) {
    UpdateBar();
    QWidget::resizeEvent(e);
}

void TStatGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, 0, ClientWidth(), height()), palette().base());
    for (int r = top_; r < RowCount(); ++r) {
        // Painting stops at the first row whose top lies below the widget; a partly visible last
        // row is still drawn.
        if ((r - top_) * DefaultRowHeight > height())
            break;
        for (int c = 0; c < 2; ++c) {
            const QRect rect = CellRect(c, r);
            // A zero-width column is skipped. Each cell gets its own clip rectangle, so OnDrawCell
            // cannot draw outside it.
            if (rect.width() <= 0)
                continue;
            p.save();
            p.setClipRect(rect);
            if (OnDrawCell)
                OnDrawCell(*this, p, c, r, rect);
            p.restore();
        }
    }
}

void TStatGrid::mousePressEvent(QMouseEvent* e) {
    if (OnMouseDown)
        OnMouseDown(*this, e, false);
}

void TStatGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    if (OnMouseDown)
        OnMouseDown(*this, e, true);
}

void TStatGrid::mouseMoveEvent(QMouseEvent* e) {
    if (OnMouseMove)
        OnMouseMove(*this, e);
}

void TStatGrid::mouseReleaseEvent(QMouseEvent* e) {
    if (OnMouseUp)
        OnMouseUp(*this, e);
}

void TStatGrid::wheelEvent(QWheelEvent* e) {
    // Each 120 units of wheel delta, one usual notch, move one row, and wheel up goes toward the
    // first row. QScrollBar keeps the value in range; without a visible bar the wheel does
    // nothing.
    if (bar_->isVisible())
        bar_->setValue(bar_->value() - e->angleDelta().y() / 120);
}

// --- Texts -----------------------------------------------------------------------------

namespace {

// Indexed by the tracking type TrackType returns; StatTrackingName guards the range.
const char* const TrackingNames[] = {"OFF",
                                     "Basic",
                                     "Harmonics",
                                     "Subharmonics",
                                     "Shift",
                                     "Combined",
                                     "IM3 lower",
                                     "IM3 upper",
                                     "Mixer1 IF=const",
                                     "Mixer2 IF=const",
                                     "Mixer1 LO=const",
                                     "Mixer2 LO=const",
                                     "Image",
                                     "No Tracking"};

const char* YesNo(bool b) {
    return b ? "YES" : "NO";
}
const char* OffOn(bool b) {
    return b ? "ON" : "OFF";
}

TRefl* Refl() {
    return KufObj ? KufObj->Refl.get() : nullptr;
}
TSkalar* Sca() {
    return KufObj ? KufObj->Skalar.get() : nullptr;
}
TSpe* Spe() {
    return KufObj ? KufObj->Spe.get() : nullptr;
}
TGen* Gen(int g) {
    // Only generator slots 0 and 1 are looked up; any other index gives null.
    return KufObj && g >= 0 && g < 2 ? KufObj->Gen[static_cast<std::size_t>(g)].get() : nullptr;
}
bool Present(const TDev* d) {
    return d && d->Present;
}
bool CalOK() {
    return Refl() && Refl()->CalOK;
}
bool IsTdr() {
    return DisplObj && DisplObj->IsTdrDisplay();
}
int TrackType() {
    return KufObj ? KufObj->Trk.GetType() : 0;
}

// The calibration of an analyzer as its "Calib" row reads it.
std::string CalibText(const TScaCal& cal) {
    // The low bit of CalTyp picks which of the two calibrations the row reports. The row reads
    // none unless that calibration exists and calibration is switched on.
    const int k = cal.CalTyp & 1;
    return cal.Have[static_cast<std::size_t>(k)] && cal.CalIsOn
               ? SkCalNames[static_cast<std::size_t>(k)]
               : "none";
}

// The X kind the TDR rows speak of: the display's while it is a TDR type,
// else line distance.
int TdrKind() {
    // The result always lies between XkTime and XkLine, so the TDR rows can index their X-kind
    // tables with it.
    if (!IsTdr())
        return XkLine;
    const int x = DisplObj->Types[DisplObj->Typ].TypX;
    return x >= XkTime && x <= XkLine ? x : XkLine;
}

template <class F> void Guarded(F&& f) {
    // A refresh must never fail the command that changed the setting.
    try {
        f();
    } catch (...) {
    }
}

// Tab titles in page order; the Pg constants index this array, the grids and the per-page tables
// below.
constexpr const char* PageNames[StatPageCount] = {"Refl", "TDR", "Sca", "Spe", "Gen", "Aux Gen"};

} // namespace

std::string StatTrackingName(int type) {
    // A type outside the table gives an empty name.
    return type >= 0 && type < static_cast<int>(std::size(TrackingNames)) ? TrackingNames[type]
                                                                          : "";
}

std::string StatGenStepName(bool up, int stepTenths) {
    // The step is in tenths of a dB; "+0." followed by the count is right
    // only for steps below 10.
    const int s = std::abs(stepTenths);
    // For example, 15 tenths gives "1.5" and 20 gives "2" with no decimal; the sign comes only
    // from up.
    std::string v = std::to_string(s / 10);
    if (s % 10)
        v += "." + std::to_string(s % 10);
    return std::string("  Power ") + (up ? "+" : "-") + v + " dB";
}

// --- Window ------------------------------------------------------------------------------

TStatForm::TStatForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName("StatForm");
    setWindowTitle("System Status");
    QFont f("Tahoma");
    f.setPixelSize(11);
    setFont(f);

    Panel = new QWidget(this);
    Panel->setObjectName("Panel");
    lbStatus = new QLabel(Panel);
    lbStatus->setObjectName("lbStatus");
    lbStatus->move(8, 1);
    pcStatus = new QTabBar(this);
    pcStatus->setObjectName("pcStatus");
    pcStatus->setDrawBase(false);
    // Row counts and first-column widths per page, in page order. The second generator's grid gets
    // tag 1, which RowClick reads as the generator index.
    const int rows[StatPageCount] = {7, 14, 6, 13, 6, 6};
    const int widths[StatPageCount] = {100, 120, 100, 100, 120, 120};
    const char* names[StatPageCount] = {"sgRefl", "sgTdr", "sgSca", "sgSpe", "sgGen", "sgGen1"};
    for (int p = 0; p < StatPageCount; ++p) {
        pcStatus->addTab(PageNames[p]);
        auto* g = new TStatGrid(rows[p], widths[p], p == PgGen1 ? 1 : 0, this);
        g->setObjectName(names[p]);
        // Grid events go to the window's handlers, which find the page from the grid with PageOf.
        g->OnMouseDown = [this](TStatGrid& gr, QMouseEvent* e, bool dbl) {
            sgMouseDown(gr, e, dbl);
        };
        g->OnMouseMove = [this](TStatGrid& gr, QMouseEvent* e) { sgMouseMove(gr, e); };
        g->OnMouseUp = [this](TStatGrid& gr, QMouseEvent* e) { sgMouseUp(gr, e); };
        g->OnDrawCell = [this](TStatGrid& gr, QPainter& pa, int c, int r, const QRect& rc) {
            sgDrawCell(gr, pa, c, r, rc);
        };
        grids_[static_cast<std::size_t>(p)] = g;
    }
    sgRefl = grids_[PgRefl];
    sgTdr = grids_[PgTdr];
    sgSca = grids_[PgSca];
    sgSpe = grids_[PgSpe];
    sgGen = grids_[PgGen];
    sgGen1 = grids_[PgGen1];
    // A change to the page already active is ignored; otherwise the grids are rearranged and the
    // new page filled, so switching never shows stale rows.
    connect(pcStatus, &QTabBar::currentChanged, this, [this](int index) {
        // pcStatusChange
        if (index >= 0 && index < StatPageCount && index != active_) {
            active_ = index;
            Arrange();
            FillShownPage();
            SetLabelStatus();
        }
    });
    PopupMenuStatus = new QMenu(this);
    PopupMenuStatus->setObjectName("PopupMenuStatus");
    resize(420, 173);
    Arrange();
    // FormCreate runs last because it sizes the window and clamps the grids' column widths against
    // their current widths.
    FormCreate();
}

TStatForm::~TStatForm() {
    // The global is cleared only if it still points here, so a newer window stays reachable.
    if (StatForm == this)
        StatForm = nullptr;
}

void TStatForm::FormCreate() {
    // On an abandoned start-up nothing is read or registered, so no layout writer exists for this
    // window.
    if (Form1 && Form1->AbortPgm)
        return;
    SetActivePage(PgRefl);
    const char* s = "StatusForm";
    TIniFile* ini = Form1 ? Form1->AutoIniFile.get() : nullptr;
    auto readInt = [&](const char* key, int deflt) {
        // Without the layout file every key falls back to the current geometry or the given
        // default.
        return ini ? ini->ReadInteger(s, key, deflt) : deflt;
    };
    const bool visible = ini ? ini->ReadBool(s, "Visible", isVisible()) : isVisible();
    int top = readInt("Top", y());
    int left = readInt("Left", x());
    int w = readInt("Width", width());
    int h = readInt("Height", height());
    QScreen* scr = QGuiApplication::primaryScreen();
    const QSize screenSize = scr ? scr->geometry().size() : QSize(1024, 768);
    // The position is kept on the primary screen with at least 50 pixels to spare; on a
    // 1024-pixel-wide screen the left edge is at most 974.
    top = ClampInt(0, top, screenSize.height() - 50);
    left = ClampInt(0, left, screenSize.width() - 50);
    // Sizes under 150 are replaced by fixed defaults, then kept between 100 and the main window's
    // size.
    if (w < 150)
        w = 204;
    w = ClampInt(100, w, Form1 ? Form1->width() : w);
    if (h < 150)
        h = 230;
    h = ClampInt(100, h, Form1 ? Form1->height() : h);
    move(left, top);
    resize(w, h);
    // Arrange must run here, after the resize, so that each grid's width reflects the restored
    // window when the saved name-column widths are clamped below.
    Arrange();
    const std::pair<const char*, int> cols[StatPageCount] = {
        {"ReflWidth", 100}, {"TdrWidth", 120}, {"ScaWidth", 100},
        {"SpeWidth", 100},  {"GenWidth", 100}, {"Gen1Width", 100}};
    for (int p = 0; p < StatPageCount; ++p) {
        TStatGrid& g = *grids_[static_cast<std::size_t>(p)];
        const auto& [key, deflt] = cols[p];
        g.SetColWidth(0, ClampInt(1, readInt(key, deflt), g.width()));
    }
    // Filled false makes the first display fill every page once, through StatusFirstFill.
    Filled = false;
    SetLabelStatus();
    setVisible(visible);
    // The writer goes through StatForm, so it writes nothing once this window is gone.
    if (Form1)
        Form1->LayoutWriters.push_back({s, [](TIniFile& out) {
                                            if (StatForm)
                                                StatForm->WriteLayout(out);
                                        }});
}

void TStatForm::WriteLayout(TIniFile& ini) const {
    const char* s = "StatusForm";
    ini.WriteBool(s, "Visible", isVisible());
    ini.WriteInteger(s, "Top", y());
    ini.WriteInteger(s, "Left", x());
    ini.WriteInteger(s, "Width", width());
    ini.WriteInteger(s, "Height", height());
    ini.WriteInteger(s, "ReflWidth", sgRefl->ColWidth(0));
    ini.WriteInteger(s, "TdrWidth", sgTdr->ColWidth(0));
    ini.WriteInteger(s, "SpeWidth", sgSpe->ColWidth(0));
    ini.WriteInteger(s, "ScaWidth", sgSca->ColWidth(0));
    ini.WriteInteger(s, "GenWidth", sgGen->ColWidth(0));
    ini.WriteInteger(s, "Gen1Width", sgGen1->ColWidth(0));
}

void TStatForm::Arrange() {
    // Geometry is set by hand so that widths are right while the window is
    // still hidden (the layout file's clamps need them at creation).
    const int tabH = pcStatus->sizeHint().height();
    pcStatus->setGeometry(0, 0, width(), tabH);
    // The status panel takes 20 pixels at the bottom only while visible, and isVisibleTo works
    // before the window is shown. The grids share the space under the tab bar, and only the active
    // page's grid is visible.
    const int panelH = Panel->isVisibleTo(this) ? 20 : 0;
    Panel->setGeometry(0, height() - panelH, width(), panelH);
    lbStatus->resize(std::max(0, width() - 8), 18);
    for (int p = 0; p < StatPageCount; ++p) {
        TStatGrid* g = grids_[static_cast<std::size_t>(p)];
        g->setGeometry(0, tabH, width(), std::max(0, height() - tabH - panelH));
        g->setVisible(p == active_);
    }
}

void TStatForm::showEvent(QShowEvent* e) {
    // Setup must run before filling, because it may change the active page.
    QWidget::showEvent(e);
    // A desktop may show the window without activating it; its pages must
    // not wait for a click.
    Setup();
    FillShownPage();
    SetLabelStatus();
}

void TStatForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Arrange();
    FitValueColumns();
}

bool TStatForm::event(QEvent* e) {
    // Activating the window runs Setup again, so the tabs follow devices that changed while it was
    // inactive.
    if (e->type() == QEvent::WindowActivate)
        Setup();
    return QWidget::event(e);
}

// --- Pages ----------------------------------------------------------------------------------

bool TStatForm::TabShown(int page) const {
    return page >= 0 && page < StatPageCount && pcStatus->isTabVisible(page);
}

void TStatForm::SetActivePage(int page) {
    if (page < 0 || page >= StatPageCount)
        return;
    active_ = page;
    // Signals are blocked so that setting the index does not re-enter the tab handler; the page is
    // arranged and filled here instead.
    const QSignalBlocker block(pcStatus);
    pcStatus->setCurrentIndex(page);
    Arrange();
    FillShownPage();
}

// Rows are otherwise refreshed only by the commands that change a setting, so
// a state reached another way (a loaded setup switching to a TDR display, say)
// left the page it concerns empty or stale until then.
void TStatForm::FillShownPage() {
    // A hidden window is not filled; showEvent fills it when it appears.
    if (!isVisible())
        return;
    switch (active_) {
    case PgRefl:
        FillRflStatusAll();
        break;
    case PgTdr:
        // Every row, the frequency rows included, but without planning the
        // grid again: showing a page must not change the measurement.
        for (int r : {6, 7, 8, 9, 4, 5, 3, 0, 1, 2, 10, 11, 13})
            FillTdrStatus(r);
        break;
    case PgSca:
        FillScaStatusAll();
        break;
    case PgSpe:
        FillSpeStatAll();
        break;
    case PgGen:
    case PgGen1:
        // PgGen1 follows PgGen, so the difference gives generator 0 or 1.
        FillGenStatus(static_cast<uint8_t>(active_ - PgGen));
        break;
    default:
        break;
    }
}

// Sets the visible tabs and chooses the active page, then always applies it through done. A
// generator page stays when generator 0 exists. Otherwise the device pages decide: a missing
// calibration leaves the reflection page, a TDR display picks the TDR page, and a function that
// alone is active takes its own page. For example, only the spectrum analyzer active selects Spe.
void TStatForm::Setup() {
    const bool gen0 = Present(Gen(0));
    auto show = [this](int page, bool on) {
        const QSignalBlocker block(pcStatus);
        pcStatus->setTabVisible(page, on);
    };
    show(PgGen, gen0);
    show(PgGen1, Present(Gen(1)));
    int a = active_;
    auto done = [&] { SetActivePage(a); };
    // Without generator 0, a second-generator page is treated as the first's and falls through to
    // the device pages below. With generator 0, either generator page is kept.
    if (a == PgGen1 && !gen0)
        a = PgGen;
    if ((a == PgGen && gen0) || a == PgGen1)
        return done();
    TRefl* r = Refl();
    TSkalar* sk = Sca();
    TSpe* sp = Spe();
    const bool cal = CalOK();
    const bool rAct = r && r->Active;
    const bool skAct = sk && sk->Active;
    const bool spAct = sp && sp->Active;
    show(PgRefl, cal);
    show(PgTdr, cal);
    show(PgSca, Present(sk));
    show(PgSpe, Present(sp));
    if (!cal) {
        // Without a calibration the reflection page gives way to the spectrum page if that
        // analyzer exists, else to the scalar page.
        if (a == PgRefl)
            a = Present(sp) ? PgSpe : PgSca;
    } else if (IsTdr()) {
        a = PgTdr;
    } else if (rAct && !skAct && !spAct) {
        a = PgRefl;
        return done();
    }
    // The tests run in the order reflection, spectrum, scalar, so a scalar analyzer that alone is
    // active still overrides a TDR choice made above.
    if (!Present(sp)) {
        if (a == PgSpe)
            a = Present(r) ? PgRefl : PgSca;
    } else if (spAct && !rAct && !skAct) {
        a = PgSpe;
        return done();
    }
    if (Present(sk) && skAct && !rAct && !spAct)
        a = PgSca;
    // A scalar page without the analyzer moves to reflection if the reflectometer exists, else to
    // spectrum.
    if (!Present(sk) && a == PgSca)
        a = Present(r) ? PgRefl : PgSpe;
    done();
}

void TStatForm::SetLabelStatus() {
    // The panel shows only on the TDR page; Arrange then gives its height back to the grids
    // elsewhere, and the value columns are refitted to the new width.
    Panel->setVisible(active_ == PgTdr);
    Arrange();
    FitValueColumns();
}

void TStatForm::EnableStatus(bool enabled) {
    for (TStatGrid* g : grids_)
        g->setEnabled(enabled);
}

void TStatForm::FitValueColumns() {
    // The value column takes all the width the name column leaves; a name column wider than the
    // grid leaves it at zero.
    for (TStatGrid* g : grids_)
        g->SetColWidth(1, g->ClientWidth() - g->ColWidth(0));
}

// The page a grid belongs to, or -1 for a grid not owned here.
int TStatForm::PageOf(const TStatGrid& grid) const {
    for (int p = 0; p < StatPageCount; ++p)
        if (grids_[static_cast<std::size_t>(p)] == &grid)
            return p;
    return -1;
}

// --- Fill operations ---------------------------------------------------------------------

void TStatForm::FillRflStatus(int row) {
    // Without a valid calibration the rows are not written, so they keep whatever they held.
    if (!CalOK())
        return;
    Guarded([&] {
        TRefl& r = *Refl();
        TStatGrid& g = *sgRefl;
        switch (row) {
        // Row 0 writes both Active and Show, so row 1 has no case of its own.
        case 0:
            g.SetCell(0, 0, "Active");
            g.SetCell(1, 0, YesNo(r.Active));
            g.SetCell(0, 1, "Show");
            g.SetCell(1, 1, YesNo(r.Show));
            break;
        case 2:
            g.SetCell(0, 2, "Avrg");
            g.SetCell(1, 2, std::to_string(r.Avrg));
            break;
        case 3: {
            std::string len;
            LengthToText(len, r.GetPlaneExt() / 1000);
            g.SetCell(0, 3, "Plane Ext");
            g.SetCell(1, 3, len);
            break;
        }
        case 4:
            g.SetCell(0, 4, "Z Refer");
            // Without a calibration object the reference impedance reads 50 ohm.
            g.SetCell(1, 4, FloatToText3(r.Cal ? r.Cal->Zsys : 50) + " ohm");
            break;
        case 5: {
            // With recalibration enabled the row shows its on/off state and the file's name and
            // extension without the folder; otherwise it reads Master.
            const bool enabled = r.Cal && r.Cal->Recal.Enabled;
            g.SetCell(0, 5, enabled ? "Recalib" : "Calibration");
            if (!enabled) {
                g.SetCell(1, 5, "Master");
            } else {
                std::string folder, name, ext;
                SplitFileName(r.Cal->Recal.Path, folder, name, ext);
                g.SetCell(1, 5, std::string(OffOn(r.Cal->Recal.IsOn)) + " ( " + name + ext + " )");
            }
            break;
        }
        default:
            break;
        }
    });
}

void TStatForm::FillRflStatusAll() {
    if (!CalOK())
        return;
    for (int r = 0; r <= 5; ++r)
        FillRflStatus(r);
    // Row 6 has only a name; a click on it runs the colour command.
    sgRefl->SetCell(0, 6, "Color...");
}

void TStatForm::FillTdrStatus(int row) {
    if (!CalOK() || !TdrObj)
        return;
    Guarded([&] {
        const TTdr& t = *TdrObj;
        const TCableData* c = CableObj ? &CableObj->Data : nullptr;
        TStatGrid& g = *sgTdr;
        // x indexes the X-kind tables and the display's axes, so it must come from TdrKind's
        // clamped range.
        const int x = TdrKind();
        auto set = [&g](int r, const char* name, const std::string& value) {
            g.SetCell(0, r, name);
            g.SetCell(1, r, value);
        };
        switch (row) {
        case 0: {
            // Time and air distance have their own ranges; every other kind reads the line range.
            const Extended range = x == XkTime ? t.RangeNs : x == XkAir ? t.RangeAir : t.RangeLine;
            const std::string unit = DisplObj ? DisplObj->XAxes[x].UnitText.str() : "";
            set(0, "Range", FloatToText3(range) + " " + unit + TdrXKindSuffixes[x]);
            break;
        }
        case 1:
            set(1, "Fstart", FreToText(t.Fmin, true) + "  (" + FreToText(t.Fstart, true) + ")");
            break;
        case 2: {
            // The last bin times the step is formed in 64 bits and clamped into the int32 range
            // before FreToText, so a large product cannot overflow.
            const int64_t top = static_cast<int64_t>(t.LastBin) * t.Fstep;
            set(2, "Fstop",
                FreToText(t.Fmax, true) + "  (" +
                    FreToText(static_cast<int32_t>(std::clamp<int64_t>(top, INT32_MIN, INT32_MAX)),
                              true) +
                    ")");
            break;
        }
        case 3:
            set(3, "Set Band...", "");
            break;
        case 4:
            set(4, "X-axis", TdrXKindNames[x]);
            break;
        case 5:
            // Left unchanged while the display is not a TDR type, since the suffix table is
            // indexed from DtTrueTdr. The suffix loses its first and last characters, so five
            // characters become the middle three.
            if (IsTdr()) {
                const std::string suffix = TdrTypeSuffixes[DisplObj->Typ - DtTrueTdr];
                set(5, "Y-axis",
                    suffix.size() >= 2 ? suffix.substr(1, suffix.size() - 2) : std::string());
            }
            break;
        case 6:
            set(6, "Method", TdrMethodText[t.MethodFT & 1]);
            break;
        case 7:
            // A window index outside the table leaves the row unchanged.
            if (t.Window < TdrWindowCount)
                set(7, "Window", TdrWindowText[t.Window]);
            break;
        case 8:
            set(8, "Envelope", YesNo(t.DataManip == 1));
            break;
        case 9:
            set(9, "Stimulus", TdrStimulusText[t.Bstep ? 1 : 0]);
            break;
        case 10:
            if (c)
                set(10, "Cable...",
                    c->Manuf.str() + " " + c->Size.str() + " " + c->Model.str() +
                        " V=" + FloatToText3(c->V));
            break;
        case 11:
            // Row 11 fills both correction rows, so row 12 has no case of its own.
            if (c) {
                set(11, "Loss Correction", OffOn(c->Cor));
                set(12, "Delay Correction", OffOn(c->CorPhase));
            }
            break;
        case 13:
            if (c) {
                std::string len;
                LengthToText(len, c->CorL);
                set(13, "Length to Correct", len);
            }
            break;
        default:
            break;
        }
        // The label is rewritten on every row fill, whichever row, with the step, first bin and
        // point count.
        lbStatus->setText(QString::fromLatin1(("Step=" + FreToText(t.Fstep, true) +
                                               "    n1=" + std::to_string(t.FirstBin) +
                                               "    Pts=" + std::to_string(t.MeasPts))
                                                  .c_str()));
    });
}

void TStatForm::FillTdrFreStatus() {
    if (!CalOK() || !TdrObj)
        return;
    // The frequency plan is recomputed before the three frequency rows are read. A failure there
    // is swallowed and the rows are filled anyway.
    Guarded([] { TdrObj->PlanFrequencies(); });
    for (int r : {0, 1, 2})
        FillTdrStatus(r);
}

void TStatForm::FillCableStatus() {
    for (int r : {10, 11, 13})
        FillTdrStatus(r);
}

void TStatForm::FillTdrStatusAll() {
    // The other rows first, then the frequency rows after planning, then the cable rows.
    for (int r : {6, 7, 8, 9, 4, 5, 3})
        FillTdrStatus(r);
    FillTdrFreStatus();
    FillCableStatus();
}

void TStatForm::FillSpeStat(int row) {
    TSpe* sp = Spe();
    if (!Present(sp))
        return;
    Guarded([&] {
        const TSpe& s = *sp;
        TStatGrid& g = *sgSpe;
        auto set = [&g](int r, const char* name, const std::string& value) {
            g.SetCell(0, r, name);
            g.SetCell(1, r, value);
        };
        switch (row) {
        case 0:
            set(0, "Active", YesNo(s.Active));
            break;
        case 1:
            set(1, "Show", YesNo(s.Show));
            break;
        case 2:
            set(2, "Offset", FloatToText3(s.OfsetDB) + " dB");
            break;
        case 3:
            set(3, "Avrg", std::to_string(s.Avrg));
            break;
        case 4:
            set(4, "RBW", TrackType() != 0 ? "300 kHz" : SpeRbwText(s.Rbw));
            break;
        case 5:
            set(5, "Ref Level",
                FloatToText3(s.RefLevel) + " dBm" +
                    (s.GainCtrl == 1 ? " " + SpeAutoRefLvlText(s.AutoRefLvl) : std::string()));
            break;
        case 6:
            set(6, "Gain Ctrl", SpeGainCtrlText(s.GainCtrl));
            break;
        case 7:
            set(7, "Atten", s.GainCtrl == 2 ? "(var)" : SpeAttText(s.Att));
            break;
        case 8:
            set(8, "Preamp", s.GainCtrl == 2 ? "(var)" : SpePreampText(s.Preamp));
            break;
        case 9:
            set(9, "Calib", CalibText(s.Cal));
            break;
        case 10:
            set(10, "Tracking", StatTrackingName(TrackType()));
            break;
        case 11:
            set(11, "Suspended", YesNo(s.IsSuspended()));
            break;
        default:
            break;
        }
    });
}

void TStatForm::FillSpeStatAll() {
    if (!Present(Spe()))
        return;
    for (int r = 0; r <= 11; ++r)
        FillSpeStat(r);
    sgSpe->SetCell(0, 12, "Color...");
}

void TStatForm::FillScaStatus(int row) {
    TSkalar* sk = Sca();
    if (!Present(sk))
        return;
    Guarded([&] {
        TStatGrid& g = *sgSca;
        auto set = [&g](int r, const char* name, const std::string& value) {
            g.SetCell(0, r, name);
            g.SetCell(1, r, value);
        };
        switch (row) {
        case 0:
            set(0, "Active", YesNo(sk->Active));
            set(1, "Show", YesNo(sk->Show));
            break;
        case 2:
            set(2, "Offset", FloatToText3(sk->OfsetDB) + " dB");
            break;
        case 3:
            set(3, "Avrg", std::to_string(sk->Avrg));
            break;
        case 4:
            set(4, "Calib", CalibText(sk->Cal));
            break;
        case 5:
            g.SetCell(0, 5, "Color...");
            break;
        default:
            break;
        }
    });
}

void TStatForm::FillScaStatusAll() {
    for (int r = 0; r <= 5; ++r)
        FillScaStatus(r);
}

void TStatForm::FillGenStatus(uint8_t gi) {
    TGen* gen = Gen(gi);
    if (!Present(gen))
        return;
    Guarded([&] {
        TStatGrid& g = *(gi == 0 ? sgGen : sgGen1);
        // Both step rows use the same step with a plus and a minus sign. For example, a step of 5
        // tenths gives "  Power +0.5 dB" and "  Power -0.5 dB".
        const int step = KufObj->GenPowStep;
        g.SetCell(0, 0, "Freq");
        g.SetCell(1, 0, FreToText(gen->Fre, true));
        g.SetCell(0, 1, "Power");
        g.SetCell(1, 1, TGen::PowerToText(gen->Power));
        g.SetCell(0, 2, StatGenStepName(true, step));
        g.SetCell(0, 3, StatGenStepName(false, step));
        g.SetCell(0, 4, "Status");
        g.SetCell(1, 4, std::string("Power ") + OffOn(gen->GetPowerOn() != 0));
        g.SetCell(0, 5, "Suspended");
        g.SetCell(1, 5, YesNo(gen->IsSuspended()));
    });
}

void TStatForm::FillAllGenStat() {
    if (!KufObj)
        return;
    // Only two generator grids exist, so NumGen is capped at 2.
    for (int g = 0; g < KufObj->NumGen && g < 2; ++g)
        if (Present(Gen(g)))
            FillGenStatus(static_cast<uint8_t>(g));
}

void TStatForm::FillStatusAll() {
    FillRflStatusAll();
    // The TDR rows, whose fill includes a frequency replan, are filled only while a TDR display is
    // shown.
    if (IsTdr())
        FillTdrStatusAll();
    FillSpeStatAll();
    FillScaStatusAll();
    FillAllGenStat();
}

// --- Popup ---------------------------------------------------------------------------------

bool TStatForm::CopyMenuToPopup(QAction* source) {
    // The popup is rebuilt from the main-window item's submenu each time. The result is true only
    // when that item exists and has a submenu.
    CopySubMenu(source ? source->menu() : nullptr, PopupMenuStatus);
    return source && source->menu();
}

void TStatForm::Popup(TStatGrid& grid, int row, const char* item) {
    QAction* source = Form1 ? Form1->Item(item) : nullptr;
    if (!CopyMenuToPopup(source))
        return;
    bool any = false;
    for (QAction* a : PopupMenuStatus->actions())
        any = any || (a->isVisible() && !a->isSeparator());
    // An item without visible sub-items gives no popup at all.
    if (!any)
        return;
    const QRect r = grid.CellRect(0, row);
    // The popup opens just below the row's name cell.
    PopupMenuStatus->popup(grid.mapToGlobal(QPoint(r.left(), r.top() + r.height())));
}

// --- Mouse ------------------------------------------------------------------------------------

namespace {

bool InBorderZone(const TStatGrid& g, int x) {
    // A press within 2 pixels on either side of the column border counts as on it: with a name
    // column of 100, x from 99 to 101.
    const int w = g.ColWidth(0);
    return x > w - 2 && x < w + 2;
}

} // namespace

// Whether a click on a row's name does something, and so whether sgMouseMove shows the hand
// cursor. The cases follow RowClick's. On the spectrum page a suspended analyzer allows only the
// suspend row, and an inactive one only Active and Suspended.
bool TStatForm::HandRow(int page, int row) const {
    switch (page) {
    case PgRefl:
        return row == 0 || (Refl() && Refl()->Active && row >= 1 && row <= 6);
    case PgSca:
        return row == 0 || (Sca() && Sca()->Active && row >= 1 && row <= 5);
    case PgSpe: {
        const TSpe* s = Spe();
        if (!s)
            return false;
        if (s->IsSuspended())
            return row == 11;
        if (row == 0 || row == 11)
            return true;
        if (!s->Active)
            return false;
        const bool gen0 = Present(Gen(0));
        const int trk = TrackType();
        switch (row) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
        case 12:
            return true;
        case 5:
            return s->GainCtrl == 1;
        case 7:
        case 8:
            return s->GainCtrl == 0;
        case 10:
            return gen0;
        case 9:
            // The spectrum calibration row also needs generator 0 and tracking type 1 or 12.
            return gen0 && (trk == 1 || trk == 12);
        default:
            return false;
        }
    }
    case PgGen:
    case PgGen1: {
        const TGen* g = Gen(page == PgGen ? 0 : 1);
        if (row == 5)
            return true;
        if (!g || g->IsSuspended())
            return false;
        // Row 5, the suspend row, always answers. Frequency and status need an unsuspended
        // generator, and the power rows also need adjustable power.
        return row == 0 || row == 4 || (row >= 1 && row <= 3 && g->IsPowerAdjustable());
    }
    case PgTdr:
        if (!IsTdr())
            return false;
        // Rows 0 to 11 and 13 take clicks while a TDR display is shown; row 12 only while loss
        // correction is on.
        return (row >= 0 && row <= 11) || row == 13 ||
               (row == 12 && CableObj && CableObj->Data.Cor);
    default:
        return false;
    }
}

void TStatForm::sgMouseDown(TStatGrid& grid, QMouseEvent* e, bool dbl) {
    const int x = static_cast<int>(e->position().x());
    // Presses away from the border are ignored here; row clicks act on release in sgMouseUp.
    if (!InBorderZone(grid, x))
        return;
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // A plain left double click on the border fits the name column to its widest text plus 10
    // pixels. Any other press on the border starts a drag.
    if (dbl && e->button() == Qt::LeftButton && mods == Qt::NoModifier) {
        // The first press of the double click started a drag; it was not one.
        CursorHSplit = false;
        const QFontMetrics fm(grid.font());
        int widest = 0;
        for (int r = 0; r < grid.RowCount(); ++r)
            widest = std::max(widest,
                              fm.horizontalAdvance(QString::fromLatin1(grid.Cell(0, r).c_str())));
        grid.SetColWidth(0, widest + 10);
        // WasDoubleClick makes the following release do nothing else.
        WasDoubleClick = true;
        FitValueColumns();
    } else {
        CursorHSplit = true;
    }
}

void TStatForm::sgMouseMove(TStatGrid& grid, QMouseEvent* e) {
    const int page = PageOf(grid);
    const int x = static_cast<int>(e->position().x());
    const int y = static_cast<int>(e->position().y());
    Qt::CursorShape shape = Qt::ArrowCursor;
    // The TDR grid keeps the arrow cursor while no TDR display is shown. Elsewhere the border gets
    // the split cursor and a clickable name gets the hand.
    if (page == PgTdr && !IsTdr())
        shape = Qt::ArrowCursor;
    else if (InBorderZone(grid, x))
        shape = Qt::SplitHCursor;
    else if (x < grid.ColWidth(0)) {
        const int row = grid.RowAt(y);
        if (row >= 0 && HandRow(page, row))
            shape = Qt::PointingHandCursor;
    }
    grid.setCursor(shape);
}

void TStatForm::sgMouseUp(TStatGrid& grid, QMouseEvent* e) {
    const int page = PageOf(grid);
    const bool split = CursorHSplit;
    const bool dbl = WasDoubleClick;
    // Both flags end with every release, whatever the page, so that a press
    // on one grid never leaves a stale drag or double click for another.
    CursorHSplit = false;
    WasDoubleClick = false;
    if (page == PgTdr && !IsTdr())
        return;
    if (split) {
        // A drag puts the border at the release point, kept between 1 and the client width, and
        // gives the value column the rest.
        const int x = ClampInt(1, static_cast<int>(e->position().x()), grid.ClientWidth());
        grid.SetColWidth(0, x);
        grid.SetColWidth(1, grid.ClientWidth() - x);
        grid.update();
        return;
    }
    if (dbl)
        return;
    // The click acts only if sgMouseMove left the hand cursor, so HandRow also decides here.
    if (grid.cursor().shape() != Qt::PointingHandCursor)
        return;
    const int row = grid.RowAt(static_cast<int>(e->position().y()));
    if (row < 0)
        return;
    RowClick(page, grid, row);
}

void TStatForm::RowClick(int page, TStatGrid& grid, int row) {
    if (!Form1)
        return;
    TForm1& f = *Form1;
    auto cmd = [&f](const char* name, QAction* sender = nullptr) { f.Command(name, sender); };
    switch (page) {
    case PgRefl: {
        // Row 0 toggles the reflectometer even while inactive; the other rows need it active,
        // which is checked after the toggle.
        if (row == 0)
            cmd("RfActiveClick");
        if (!(Refl() && Refl()->Active))
            return;
        switch (row) {
        case 1:
            cmd("RfShowClick");
            break;
        case 2:
            cmd("RfAverClick");
            break;
        case 3:
            cmd("PlaneExt1Click");
            break;
        case 4:
            cmd("Zref1Click");
            break;
        case 5:
            // The calibration menu's own click runs first, then its submenu is copied and popped
            // up under the row.
            cmd("miRfCaliClick", f.Item("miRfCali"));
            Popup(grid, row, "miRfCali");
            break;
        case 6:
            cmd("RfColorClick");
            break;
        default:
            break;
        }
        return;
    }
    case PgGen:
    case PgGen1: {
        const int g = grid.Tag;
        // A temporary action carries 10 times the generator plus the row as its data: generator 1,
        // row 2 gives 12. The command reads it during the call, and the page is refilled after.
        QAction item;
        item.setData(10 * g + row);
        cmd("miGenFrClick", &item);
        FillGenStatus(static_cast<uint8_t>(g));
        return;
    }
    case PgSpe: {
        // The suspend row works even while the analyzer is inactive or suspended.
        if (row == 11) {
            ToggleSpeSuspend();
            return;
        }
        if (row == 0 && !IsTdr())
            cmd("SpActiveClick");
        if (!(Spe() && Spe()->Active))
            return;
        const TSpe& s = *Spe();
        QAction* spe = f.Item("miDevSpe");
        switch (row) {
        case 1:
            cmd("miSpShowClick");
            break;
        case 2:
            cmd("SpOfsClick");
            break;
        case 3:
            cmd("SpAverClick");
            break;
        case 4:
            // Rows the current mode locks beep instead of running their command: RBW while
            // tracking, and attenuator and preamp unless GainCtrl is 0.
            if (TrackType() != 0)
                Beep();
            else
                cmd("miRbwClick");
            break;
        case 5:
            cmd("miDevSpeClick", spe);
            Popup(grid, row, "miRefLvl");
            break;
        case 6:
            cmd("miDevSpeClick", spe);
            Popup(grid, row, "Gainctrl1");
            break;
        case 7:
            if (s.GainCtrl != 0)
                Beep();
            else
                cmd("miSpeAttenClick");
            break;
        case 8:
            if (s.GainCtrl != 0)
                Beep();
            else
                cmd("miPreampClick");
            break;
        case 9:
            cmd("miDevSpeClick", spe);
            Popup(grid, row, "CalibSp");
            break;
        case 10:
            cmd("miTrackingClick", f.Item("miTracking"));
            Popup(grid, row, "miTracking");
            break;
        case 12:
            cmd("SpColorClick");
            break;
        default:
            break;
        }
        return;
    }
    case PgSca: {
        if (row == 0 && !IsTdr())
            cmd("SkActiveClick");
        if (!(Sca() && Sca()->Active))
            return;
        switch (row) {
        case 1:
            cmd("SkShowClick");
            break;
        case 2:
            cmd("SkOfsClick");
            break;
        case 3:
            cmd("SkAverClick");
            break;
        case 4:
            cmd("Sca1Click", f.Item("Sca1"));
            Popup(grid, row, "CalibSk");
            break;
        case 5:
            cmd("SkColorClick");
            break;
        default:
            break;
        }
        return;
    }
    case PgTdr: {
        // Every TDR row first runs the TDR menu's click; rows with a submenu then pop it up and
        // stop there.
        cmd("TDR1Click", f.Item("TDR1"));
        // Indexed by row: the main-window item whose submenu the row pops up, or null where the
        // row runs a command instead.
        static const char* const popups[14] = {"Range1", nullptr,   nullptr,   "Band1", "miXaxis",
                                               "Yaxis1", "Method1", "Window2", nullptr, "Stimulus1",
                                               nullptr,  nullptr,   nullptr,   nullptr};
        if (row >= 0 && row < 14 && popups[row]) {
            Popup(grid, row, popups[row]);
            return;
        }
        switch (row) {
        case 1:
            cmd("F11Click");
            break;
        case 2:
            cmd("F22Click");
            break;
        case 8:
            cmd("miEnvelClick");
            break;
        case 10:
            cmd("CblMng1Click");
            break;
        case 11:
            cmd("CableCorClick");
            break;
        case 12:
            if (CableObj && CableObj->Data.Cor)
                cmd("PhaseCorClick");
            break;
        case 13:
            cmd("CorLen1Click");
            break;
        default:
            break;
        }
        return;
    }
    default:
        return;
    }
}

// --- Drawing -------------------------------------------------------------------------------------

void TStatForm::sgDrawCell(TStatGrid& grid, QPainter& p, int col, int row, const QRect& rect) {
    const int page = PageOf(grid);
    // Every cell's background is painted first, so an emptied cell shows no old text.
    p.fillRect(rect, grid.palette().base());
    QColor colour = Qt::black;
    bool bold = false;
    // The suspend row of a suspended generator or spectrum analyzer is drawn red and bold; other
    // rows of the second generator are blue.
    const bool warn = (page == PgGen && row == 5 && Gen(0) && Gen(0)->IsSuspended()) ||
                      (page == PgGen1 && row == 5 && Gen(1) && Gen(1)->IsSuspended()) ||
                      (page == PgSpe && row == 11 && Spe() && Spe()->IsSuspended());
    if (warn) {
        colour = Qt::red;
        bold = true;
    } else if (page == PgGen1) {
        colour = Qt::blue;
    }
    QFont f = grid.font();
    f.setBold(bold);
    p.setFont(f);
    p.setPen(colour);
    // The text is indented 5 pixels on one line and cut by the clip rectangle paintEvent set.
    p.drawText(rect.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               QString::fromLatin1(grid.Cell(col, row).c_str()));
    p.setFont(grid.font());
    p.setPen(Qt::black);
}

// --- Hooks
// ------------------------------------------------------------------------------------------

namespace {

template <class F> void WithForm(F&& f) {
    if (StatForm)
        f(*StatForm);
}

} // namespace

// Hooks that may already hold a body are chained: the previous body runs first, then the status
// window's part.
void InstallStatusHooks() {
    auto prevEnable = MainHooks.EnableToolWindows;
    MainHooks.EnableToolWindows = [prevEnable](bool on) {
        if (prevEnable)
            prevEnable(on);
        WithForm([on](TStatForm& s) { s.EnableStatus(on); });
    };
    auto prevViews = MainHooks.DeviceViews;
    MainHooks.DeviceViews = [prevViews](int d, int event) {
        if (prevViews)
            prevViews(d, event);
        WithForm([d, event](TStatForm& s) {
            // Device 0 is the reflectometer, 1 the scalar analyzer and any other the spectrum
            // analyzer. rows takes a row number per device in the order spectrum, scalar,
            // reflection.
            const int page = d == 0 ? PgRefl : d == 1 ? PgSca : PgSpe;
            auto rows = [&s, d](int spe, int sca, int rfl) {
                if (d == 0)
                    s.FillRflStatus(rfl);
                else if (d == 1)
                    s.FillScaStatus(sca);
                else
                    s.FillSpeStat(spe);
            };
            switch (event) {
            case DevActiveChanged:
            case DevShowChanged:
                // Row 0 of the reflection and scalar pages also writes Show; on the spectrum page
                // Show is row 1, so it is filled as well.
                rows(0, 0, 0);
                if (d == 2)
                    s.FillSpeStat(1);
                if (d != 0)
                    s.SetLabelStatus();
                break;
            case DevActivated:
                s.SetActivePage(page);
                s.SetLabelStatus();
                break;
            case DevAverChanged:
                // The average row is 3 on the spectrum and scalar pages and 2 on the reflection
                // page.
                rows(3, 3, 2);
                break;
            case DevPlaneExt:
                s.FillRflStatus(3);
                break;
            case DevCalChanged:
                s.FillRflStatusAll();
                break;
            default:
                break;
            }
        });
    };
    auto prevGen = MauxHooks.GenViews;
    MauxHooks.GenViews = [prevGen](int32_t slot) {
        if (prevGen)
            prevGen(slot);
        WithForm([slot](TStatForm& s) { s.FillGenStatus(static_cast<uint8_t>(slot)); });
    };
    MauxHooks.SpeRows = [] { WithForm([](TStatForm& s) { s.FillSpeStatAll(); }); };
    DisplayHooks.SpeStatusRows = [] { WithForm([](TStatForm& s) { s.FillSpeStatAll(); }); };
    DisplayHooks.StatusFirstFill = [] {
        WithForm([](TStatForm& s) {
            // Filled makes the first display fill every page only once; StatusRefill clears it so
            // the next display fills everything again.
            if (!s.Filled) {
                s.FillStatusAll();
                s.Filled = true;
            }
        });
    };
    TdrModeHooks.StatusRefill = [] { WithForm([](TStatForm& s) { s.Filled = false; }); };
    TdrModeHooks.StatusTdrPage = [] {
        WithForm([](TStatForm& s) {
            s.SetActivePage(PgTdr);
            s.SetLabelStatus();
        });
    };
    KufHooks.StatusTdrRows = [] { WithForm([](TStatForm& s) { s.FillTdrFreStatus(); }); };
    TdrHooks.StatusRow = [](int32_t row) {
        WithForm([row](TStatForm& s) {
            if (row < 0)
                s.FillTdrStatusAll();
            else
                s.FillTdrStatus(row);
        });
    };
    // The calibration's row hook is set only if the reflectometer's calibration exists when this
    // runs.
    if (KufObj && KufObj->Refl && KufObj->Refl->Cal)
        KufObj->Refl->Cal->RefreshStatusRow = [](int32_t row) {
            WithForm([row](TStatForm& s) { s.FillRflStatus(row); });
        };
    MainHooks.StatusWindowVisible = [] { return StatForm && StatForm->isVisible(); };
    // The View menu's status item toggles the window's visibility.
    if (Form1)
        Form1->SetCommand("ViewStatClick", [](QAction*) {
            WithForm([](TStatForm& s) { s.setVisible(!s.isVisible()); });
        });
}
