/*
 * Draws the program's graphs onto an off-screen image through TCanvas, a pen-and-brush layer over
 * QImage and QPainter, and keeps the plot layout and the world-to-pixel mapping in globals. The
 * painter is opened lazily by P() and closed by End() before the image is read, replaced or drawn
 * into from outside; the pen is pushed to the painter only when it has changed. ComputeLayout
 * fills the metric and plot-rectangle globals from the canvas font. SelectArea clips the canvas to
 * one area and moves its origin there, and SetWorldWindow sets the scales that XToPixel and
 * YToPixel apply. Symbols, circles and traces all draw through the shared GraphCanvas.
 */
#include "ui/GrD.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

// May be null; every drawing function here checks it before use.
TCanvas* GraphCanvas = nullptr;
int16_t ClientWidth = 0, ClientHeight = 0;
int MWidth = 0, DigitWidth = 0, TextHeight = 0, LineHeight = 0, LabelWidth = 0;
int InfoStripHeight = 0;
int32_t PlotLeft = 0, PlotRight = 0, PlotTop = 0, PlotBottom = 0;
int16_t PlotWidth = 0, PlotHeight = 0;
int TickX = 5, TickY = 5;
int16_t CurrentArea = 0;
// Screen y grows downward, so a negative YScale puts larger world values higher on the plot.
Extended XOrigin = 0, XScale = 1, YOrigin = 0, YScale = -1;
int32_t* TraceScreenX = nullptr;
TColor TracePenColor = clRed;
int TracePenWidth = 1;
TColor BackgroundColor = clWhite;
TColor ActiveMarkerColor = clBlack, MarkerColor = clBlue;
TColor OvenCaptionColor = clBlue;
std::array<TColor, 16> Palette{};

// The low byte of a TColor is red, the next green, the third blue: 0x804020 gives red 0x20, green
// 0x40, blue 0x80.
QColor ToQColor(TColor c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TColor ToTColor(const QColor& c) {
    return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

namespace {

// The two XOR modes let a second identical stroke restore the pixels beneath it.
QPainter::CompositionMode ModeOf(TPenMode m) {
    switch (m) {
    case pmXor:
        return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor:
        return QPainter::RasterOp_NotSourceXorDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

Qt::PenStyle QtStyle(TPenStyle s) {
    return s == psDash ? Qt::DashLine : s == psDot ? Qt::DotLine : Qt::SolidLine;
}

constexpr int FontPixels = 11;

// Without a canvas (no window yet) the layout uses the metrics of the canvas
// font at its usual size.
constexpr TTextMetrics DefaultMetrics{9, 6, 13, 35};

} // namespace

// --- Canvas --------------------------------------------------------------

TCanvas::TCanvas(int width, int height)
    : img_(std::make_unique<QImage>(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32)),
      p_(std::make_unique<QPainter>()), font_(std::make_unique<QFont>()) {
    // Sizes below one are raised to one pixel in the initializer list, so the image always has at
    // least one pixel.
    font_->setPixelSize(FontPixels);
    font_->setStyleHint(QFont::SansSerif);
    img_->fill(ToQColor(BrushColor));
    // The clip bounds are inclusive last-pixel indices, not widths.
    clipR_ = img_->width() - 1;
    clipB_ = img_->height() - 1;
}

TCanvas::~TCanvas() {
    End();
}

// Ending the painter flushes every pending stroke into the image; the next drawing call reopens it
// through P().
const QImage& TCanvas::Image() {
    End();
    return *img_;
}

void TCanvas::End() {
    if (p_->isActive())
        p_->end();
}

void TCanvas::Resize(int width, int height) {
    // The painter must end before its device is replaced. The clip is then reset to the whole new
    // image.
    End();
    *img_ = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    img_->fill(ToQColor(BrushColor));
    clipL_ = clipT_ = 0;
    clipR_ = img_->width() - 1;
    clipB_ = img_->height() - 1;
}

void TCanvas::DrawImage(int x, int y, const QImage& picture) {
    End();
    // A separate painter without the area clip and translation is used, so x and y here are image
    // coordinates.
    QPainter p(img_.get());
    p.drawImage(x, y, picture);
}

int TCanvas::Width() const {
    return img_->width();
}
int TCanvas::Height() const {
    return img_->height();
}

// A fresh begin() resets the painter's state, so the font, clip and origin are applied again, and
// penDirty_ makes ApplyPen resend the pen.
QPainter& TCanvas::P() {
    if (!p_->isActive()) {
        p_->begin(img_.get());
        p_->setRenderHint(QPainter::Antialiasing, false);
        p_->setFont(*font_);
        // The width is right - left + 1 because both bounds are inclusive: 10..19 is 10 pixels.
        p_->setClipRect(QRect(clipL_, clipT_, clipR_ - clipL_ + 1, clipB_ - clipT_ + 1));
        p_->translate(clipL_, clipT_);
        penDirty_ = true;
    }
    return *p_;
}

void TCanvas::SetClipOrigin(int left, int top, int right, int bottom) {
    // An unchanged rectangle is skipped. With the painter inactive, the values are only stored for
    // the next P().
    if (left == clipL_ && top == clipT_ && right == clipR_ && bottom == clipB_)
        return;
    clipL_ = left;
    clipT_ = top;
    clipR_ = right;
    clipB_ = bottom;
    if (p_->isActive()) {
        // The transform is reset first; otherwise each translate would add to the previous origin.
        p_->resetTransform();
        p_->setClipRect(QRect(left, top, right - left + 1, bottom - top + 1));
        p_->translate(left, top);
    }
}

void TCanvas::ApplyPen() {
    QPainter& p = P();
    // The pen is rebuilt only when some setting differs from what was last sent or the painter was
    // restarted.
    if (!penDirty_ && lastPenColor_ == PenColor && lastPenWidth_ == PenWidth &&
        lastPenStyle_ == PenStyle && lastPenMode_ == PenMode)
        return;
    // A one-pixel pen is cosmetic with flat caps: lines leave out their end
    // pixel, so joints of segment chains are drawn once (exact XOR erasing).
    QPen pen(ToQColor(PenColor));
    pen.setStyle(QtStyle(PenStyle));
    if (PenWidth <= 1) {
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
    } else {
        pen.setWidth(PenWidth);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    p.setPen(pen);
    p.setCompositionMode(ModeOf(PenMode));
    lastPenColor_ = PenColor;
    lastPenWidth_ = PenWidth;
    lastPenStyle_ = PenStyle;
    lastPenMode_ = PenMode;
    penDirty_ = false;
}

void TCanvas::MoveTo(int x, int y) {
    PenX = x;
    PenY = y;
}

void TCanvas::LineTo(int x, int y) {
    ApplyPen();
    p_->drawLine(PenX, PenY, x, y);
    PenX = x;
    PenY = y;
}

// ApplyPen runs first so the painter is active and its cached pen is current; the pixel's own
// colour is then used and the pen put back.
void TCanvas::Pixel(int x, int y, TColor c) {
    ApplyPen();
    QPen keep = p_->pen();
    p_->setPen(QPen(ToQColor(c), 0));
    p_->drawPoint(x, y);
    p_->setPen(keep);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    ApplyPen();
    p_->setBrush(ToQColor(BrushColor));
    // x2 and y2 are exclusive. Rectangle(0,0,3,3) passes a size of 2, and a one-pixel pen then
    // outlines pixels 0..2.
    p_->drawRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
    p_->setBrush(Qt::NoBrush);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    ApplyPen();
    p_->setBrush(ToQColor(BrushColor));
    p_->drawEllipse(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
    p_->setBrush(Qt::NoBrush);
}

// xy holds n interleaved x,y pairs. Fewer than two points draw nothing.
void TCanvas::Polygon(const int* xy, int n) {
    if (n < 2)
        return;
    ApplyPen();
    std::vector<QPoint> pts(n);
    for (int i = 0; i < n; ++i)
        pts[i] = QPoint(xy[2 * i], xy[2 * i + 1]);
    p_->setBrush(ToQColor(BrushColor));
    p_->drawPolygon(pts.data(), n);
    p_->setBrush(Qt::NoBrush);
}

void TCanvas::Polyline(const int32_t* xs, const int32_t* ys, int n) {
    if (n <= 0)
        return;
    ApplyPen();
    // The buffer is reused across calls on each thread and only grows, so long traces are not
    // reallocated every time.
    thread_local std::vector<QPoint> pts;
    pts.resize(n);
    for (int i = 0; i < n; ++i)
        pts[i] = QPoint(xs[i], ys[i]);
    // A single point is drawn as a dot.
    if (n == 1)
        p_->drawPoint(pts[0]);
    else
        p_->drawPolyline(pts.data(), n);
    // The pen position ends at the last point, so a following LineTo continues the chain.
    PenX = xs[n - 1];
    PenY = ys[n - 1];
}

void TCanvas::FillRect(int x1, int y1, int x2, int y2) {
    QPainter& p = P();
    // Fills always paint solid, even after an XOR pen; penDirty_ makes the next stroke restore its
    // own mode. x2 and y2 are exclusive.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), ToQColor(BrushColor));
    penDirty_ = true;
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    QPainter& p = P();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The text pen replaces the stroke pen, which is why penDirty_ is set below.
    p.setPen(ToQColor(FontColor));
    const QFontMetrics fm(*font_);
    const QString t = QString::fromLatin1(text.data(), text.size());
    // y is the top of the text; adding the ascent moves it to the baseline.
    p.drawText(QPoint(x, y + fm.ascent()), t);
    penDirty_ = true;
    // The rectangle is logged in image coordinates (the area origin added back), cut to the
    // current area.
    if (TextLog)
        TextLog->emplace_back(
            QRect(clipL_ + x, clipT_ + y, fm.horizontalAdvance(t), fm.height())
                .intersected(QRect(clipL_, clipT_, clipR_ - clipL_ + 1, clipB_ - clipT_ + 1)),
            text);
}

int TCanvas::TextWidth(const std::string& text) const {
    return QFontMetrics(*font_).horizontalAdvance(QString::fromLatin1(text.data(), text.size()));
}

// Every text has the font's line height, whatever its contents.
int TCanvas::TextHeight(const std::string&) const {
    return QFontMetrics(*font_).height();
}

void TCanvas::SetFontPixelSize(int px) {
    font_->setPixelSize(px);
    if (p_->isActive())
        p_->setFont(*font_);
}

// --- Layout and areas ------------------------------------------------------

TPlotLayout LayoutFor(int clientWidth, int clientHeight, const TTextMetrics& m, bool square,
                      int topStrip) {
    (void)clientWidth;
    TPlotLayout l;
    // With TextHeight 13, DigitWidth 6, client height 400 and a strip of at most 26: lineHeight
    // 15, PlotTop 26, PlotBottom 400-6-30 = 364, PlotHeight 338, PlotLeft 43, and a non-square
    // width of 338 × 1.15 = 388.7, which rounds to 389.
    const int lineHeight = m.TextHeight + 2;
    l.PlotTop = std::max(2 * m.TextHeight, topStrip);
    l.PlotBottom = clientHeight - 6 - 2 * lineHeight;
    l.PlotHeight = static_cast<int16_t>(l.PlotBottom - l.PlotTop);
    l.PlotLeft = 7 * m.DigitWidth + 1;
    // The width follows the height: square plots get equal sides, the others 1.15 times the
    // height.
    l.PlotWidth = static_cast<int16_t>(ClampPixel(l.PlotHeight * (square ? 1.0L : 1.15L)));
    l.PlotRight = l.PlotLeft + l.PlotWidth;
    return l;
}

TTextMetrics CanvasMetrics() {
    // The fallback metrics are used until a canvas exists.
    TTextMetrics m = DefaultMetrics;
    if (GraphCanvas) {
        m.MWidth = GraphCanvas->TextWidth("M");
        m.DigitWidth = GraphCanvas->TextWidth("0");
        m.TextHeight = GraphCanvas->TextHeight("M");
        m.LabelWidth = GraphCanvas->TextWidth("1234 ");
    }
    return m;
}

void ComputeLayout(bool square) {
    TickX = TickY = 5;
    const TTextMetrics m = CanvasMetrics();
    MWidth = m.MWidth;
    DigitWidth = m.DigitWidth;
    TextHeight = m.TextHeight;
    LineHeight = m.TextHeight + 2;
    LabelWidth = m.LabelWidth;
    const TPlotLayout l = LayoutFor(ClientWidth, ClientHeight, m, square, InfoStripHeight);
    PlotLeft = l.PlotLeft;
    PlotRight = l.PlotRight;
    PlotTop = l.PlotTop;
    PlotBottom = l.PlotBottom;
    PlotWidth = l.PlotWidth;
    PlotHeight = l.PlotHeight;
}

void InitGraphics() {
    Palette = {0x0000FF, 0xFF0000, 0x008000, 0x000000, 0xFFFF00, 0x808080, 0xFF80FF, 0x00FF00,
               0xC0C0C0, 0xFF00FF, 0x00C800, 0x000080, 0x008080, 0x808000, 0x5082E6, 0x00BEBE};
    // Each entry is kept to the three colour bytes that ToQColor reads.
    for (TColor& c : Palette)
        c &= 0xFFFFFF;
    TracePenColor = clRed;
    TracePenWidth = 1;
    if (DisplObj) {
        DisplObj->FrameColor = clBlack;
        DisplObj->GridColor = 0xBCBCBC;
        DisplObj->TextColor = clBlack;
    }
    OvenCaptionColor = clBlue;
    if (GraphCanvas) {
        GraphCanvas->FontColor = clRed;
        GraphCanvas->SetFontPixelSize(FontPixels);
        GraphCanvas->BrushColor = BackgroundColor;
    }
    ActiveMarkerColor = clBlack;
    MarkerColor = clBlue;
    // The layout is square when the display reports itself as round.
    ComputeLayout(DisplObj && DisplObj->IsRoundDisplay());
}

// Area 0 is the whole client, 1 the plot, 2 a three-line strip 6 pixels below the plot, and 3 a
// label box 10 pixels right of the plot's bottom. Any other number leaves the current area and
// clip as they are.
void SelectArea(int area) {
    int l, t, r, b;
    switch (area) {
    case 0:
        l = 0, t = 0, r = ClientWidth, b = ClientHeight;
        break;
    case 1:
        l = PlotLeft, t = PlotTop, r = PlotRight, b = PlotBottom;
        break;
    case 2:
        l = 0, t = PlotBottom + 6, r = ClientWidth, b = PlotBottom + 6 + 3 * TextHeight;
        break;
    case 3:
        l = PlotRight + 10, t = PlotBottom - 3 * TextHeight, r = PlotRight + 10 + LabelWidth,
        b = PlotBottom;
        break;
    default:
        return;
    }
    CurrentArea = static_cast<int16_t>(area);
    if (GraphCanvas)
        GraphCanvas->SetClipOrigin(l, t, r, b);
}

// The fill starts at the area origin and is one larger each way, because FillRect's ends are
// exclusive while the area's are inclusive; PlotLeft..PlotRight spans PlotWidth + 1 pixels.
void ClearArea() {
    if (!GraphCanvas)
        return;
    int w, h;
    switch (CurrentArea) {
    case 1:
        w = PlotWidth, h = PlotHeight;
        break;
    case 2:
        w = ClientWidth, h = 3 * TextHeight;
        break;
    case 3:
        w = LabelWidth, h = 3 * TextHeight;
        break;
    default:
        w = ClientWidth, h = ClientHeight;
        break;
    }
    GraphCanvas->FillRect(0, 0, w + 1, h + 1);
}

void SetWorldWindow(Extended xmin, Extended xmax, Extended ymin, Extended ymax) {
    SelectArea(1);
    Extended dx = xmax - xmin, dy = ymax - ymin;
    // A zero, NaN or infinite span becomes 1, so the scales stay finite.
    if (!(std::fabs(dx) > 0) || !std::isfinite(dx))
        dx = 1;
    if (!(std::fabs(dy) > 0) || !std::isfinite(dy))
        dy = 1;
    // With xmin 0, xmax 10 and PlotWidth 389, XScale is 38.9 and x = 5 maps to 194.5, which rounds
    // to 195. ymax maps to 0, the plot top, and ymin to PlotHeight. Pixels are relative to the
    // plot origin, and area 0 is selected on return.
    XOrigin = xmin;
    XScale = PlotWidth / dx;
    YOrigin = ymax;
    YScale = -PlotHeight / dy;
    SelectArea(0);
}

int32_t ClampPixel(Extended v) {
    // NaN goes to the positive limit; other values are clamped to ±PixelClamp before rounding.
    if (std::isnan(v))
        return static_cast<int32_t>(PixelClamp);
    v = std::clamp(v, -PixelClamp, PixelClamp);
    return static_cast<int32_t>(std::lround(v));
}

int32_t XToPixel(Extended x) {
    return ClampPixel((x - XOrigin) * XScale);
}
int32_t YToPixel(Extended y) {
    return ClampPixel((y - YOrigin) * YScale);
}

void AllocGraphXBuffer() {
    delete[] TraceScreenX;
    // Any earlier buffer is freed first; the new one holds TraceScreenXCount zeroed entries.
    TraceScreenX = new int32_t[TraceScreenXCount]();
}

void FreeGraphXBuffer() {
    delete[] TraceScreenX;
    TraceScreenX = nullptr;
}

// --- Pen work --------------------------------------------------------------

void LineRel(int dx, int dy) {
    if (GraphCanvas)
        GraphCanvas->LineTo(GraphCanvas->PenX + dx, GraphCanvas->PenY + dy);
}

void MoveRel(int dx, int dy) {
    if (GraphCanvas)
        GraphCanvas->MoveTo(GraphCanvas->PenX + dx, GraphCanvas->PenY + dy);
}

// Kind 0 sets one pixel and kinds 1 to 11 draw small shapes around (x,y); other kinds only move
// the pen there. Line ends are one past the last pixel wanted, because one-pixel lines leave out
// their end pixel.
void DrawSymbolAt(int x, int y, int kind) {
    TCanvas* c = GraphCanvas;
    if (!c)
        return;
    const auto line = [c](int x1, int y1, int x2, int y2) {
        c->MoveTo(x1, y1);
        c->LineTo(x2, y2);
    };
    c->MoveTo(x, y);
    switch (kind) {
    case 0:
        c->Pixel(x, y, c->PenColor);
        break;
    case 1:
        // x-1 to x+2 covers x-1..x+1, three pixels.
        line(x - 1, y - 1, x + 2, y - 1);
        line(x - 1, y + 1, x + 2, y + 1);
        line(x + 1, y, x - 2, y);
        c->MoveTo(x - 1, y);
        break;
    case 2:
        c->Rectangle(x - 1, y - 1, x + 2, y + 2);
        break;
    case 3:
        c->Ellipse(x - 2, y - 2, x + 3, y + 3);
        break;
    case 4:
        c->Rectangle(x - 2, y - 2, x + 3, y + 3);
        break;
    case 5: {
        const int d[] = {x, y + 2, x - 2, y, x, y - 2, x + 2, y};
        c->Polygon(d, 4);
        c->MoveTo(x, y);
        break;
    }
    case 6:
        line(x - 2, y - 2, x + 3, y + 3);
        // The diagonals run toward the centre, which they leave out, so the centre is drawn only
        // once by the first line and XOR erasing stays exact.
        line(x - 2, y + 2, x, y);
        line(x + 2, y - 2, x, y);
        break;
    case 7:
        line(x - 2, y, x + 3, y);
        line(x, y - 2, x, y);
        line(x, y + 1, x, y + 3);
        break;
    case 8:
        line(x - 3, y, x + 4, y);
        for (auto [px, py] : {std::pair{x - 2, y - 2},
                              {x + 2, y + 2},
                              {x - 2, y + 2},
                              {x + 2, y - 2},
                              {x, y + 3},
                              {x, y - 3}})
            line(px, py, x, y);
        break;
    case 9:
    case 10: {
        const int s = kind == 9 ? -4 : 4;
        const int d[] = {x, y, x + 2, y + s, x - 2, y + s};
        c->Polygon(d, 3);
        c->MoveTo(x, y);
        break;
    }
    case 11:
        line(x, y + 1, x + 4, y + 1);
        line(x, y, x + 4, y);
        line(x, y - 1, x + 4, y - 1);
        break;
    default:
        break;
    }
}

// Gives the number of points per quarter, proportional to the radius in pixels relative to the
// client width. With a 100-pixel radius on a 500-wide client, 100 × 50 / 500 = 10, which is raised
// to 30. The top clamp of 511.75 rounds to 512, and 4 × 512 + 1 = 2049 fills the arrays in
// DrawCircle.
int CircleSegments(Extended r) {
    const int width = ClientWidth > 0 ? ClientWidth : 1;
    Extended n = r * XScale * 50 / width;
    if (std::isnan(n))
        n = 10;
    n = std::clamp(n, 10.0L, 511.75L);
    return std::max(static_cast<int>(std::lround(n)), 30);
}

void DrawCircle(Extended cx, Extended cy, Extended r) {
    if (!GraphCanvas)
        return;
    SelectArea(1);
    const int n = CircleSegments(r);
    // Sized for four quarters of at most 512 points plus the closing point.
    static int32_t xs[2049], ys[2049];
    for (int i = 0; i < n; ++i) {
        // The angle runs from 0 up to just under a quarter turn; the cosine is taken from the
        // sine, floored at zero against rounding.
        const Extended s = std::sin(i * (std::numbers::pi_v<Extended> / 2) / n);
        const Extended c = std::sqrt(std::max<Extended>(0, 1 - s * s));
        const Extended px[4] = {cx + r * s, cx - r * c, cx - r * s, cx + r * c};
        const Extended py[4] = {cy + r * c, cy + r * s, cy - r * c, cy - r * s};
        // The quarters run clockwise from the top (0), the right (3), the
        // bottom (2) and the left (1); stored in that order the outline goes
        // round once instead of cutting chords through the centre.
        for (int q = 0; q < 4; ++q) {
            const int slot = (4 - q) % 4;
            xs[slot * n + i] = XToPixel(px[q]);
            ys[slot * n + i] = YToPixel(py[q]);
        }
    }
    // Closed: from the last point through all of them.
    std::copy_backward(xs, xs + 4 * n, xs + 4 * n + 1);
    std::copy_backward(ys, ys + 4 * n, ys + 4 * n + 1);
    xs[0] = xs[4 * n];
    ys[0] = ys[4 * n];
    GraphCanvas->Polyline(xs, ys, 4 * n + 1);
}

void DrawPolyline(const int32_t* xs, const int32_t* ys, int n) {
    if (!GraphCanvas || n <= 0)
        return;
    // The trace colour and width are set for this trace. The width goes back to 1 afterwards, but
    // the colour stays.
    GraphCanvas->PenColor = TracePenColor;
    GraphCanvas->PenWidth = TracePenWidth;
    SelectArea(1);
    GraphCanvas->Polyline(xs, ys, n);
    GraphCanvas->PenWidth = 1;
}

// Index 1 is dashed, 2 dotted, and any other solid.
TPenStyle PenStyleFromIndex(int index) {
    return index == 1 ? psDash : index == 2 ? psDot : psSolid;
}
