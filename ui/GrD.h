#pragma once
// Drawing primitives: the only way the program draws on the graph. The graph
// window's client area is a QImage canvas (GraphCanvas) that the window shows;
// the sweep draws into it point by point, and the window repaints from it, so
// traces another window covered are kept without a redraw.
//
// The layout splits the client into the plot and its margins; four clip areas
// each have their own origin; a world window maps measured values to pixels
// with a hard clamp, so any value (huge, infinite, NaN) gives a drawable
// coordinate far outside the plot, where the clip hides it.
//
// Pen modes: drawing twice in pmXor or pmNotXor restores the image exactly
// (markers and the erasing of old trace segments rely on it). Lines leave out
// their last pixel, so a chain of segments touches each joint once.
//
// Every routine that paints does nothing while no canvas is installed; the
// layout and conversions work without one.

#include "ui/Displ.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QColor;
class QImage;
class QPainter;
class QFont;
class QRect;

// Colours as the canvas keeps them (0x00BBGGRR) and as Qt takes them.
QColor ToQColor(TColor c);
TColor ToTColor(const QColor& c);

enum TPenMode { pmCopy, pmXor, pmNotXor };
enum TPenStyle { psSolid, psDash, psDot };

// The graph's drawing surface: an RGB image with pen, brush and font state,
// coordinates relative to the origin of the selected area.
class TCanvas {
  public:
    TCanvas(int width, int height);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // Painting is kept open between calls for speed; reading the image ends
    // it, so a copy taken from here never changes under the reader.
    const QImage& Image();
    // New size (at least 1 x 1), filled with the brush colour.
    void Resize(int width, int height);
    int Width() const;
    int Height() const;

    // Clip rectangle (client pixels, right and bottom edges included) and the
    // origin of later coordinates.
    void SetClipOrigin(int left, int top, int right, int bottom);

    TColor PenColor = clBlack;
    int PenWidth = 1;
    TPenStyle PenStyle = psSolid;
    TPenMode PenMode = pmCopy;
    TColor BrushColor = clWhite;
    TColor FontColor = clRed;
    int PenX = 0, PenY = 0; // pen position, area coordinates

    void MoveTo(int x, int y);
    void LineTo(int x, int y); // the end pixel is not drawn
    void Pixel(int x, int y, TColor c);
    // Outline in the pen, filled with the brush; right and bottom edge
    // excluded like the rest of the canvas.
    void Rectangle(int x1, int y1, int x2, int y2);
    void Ellipse(int x1, int y1, int x2, int y2);
    void Polygon(const int* xy, int n); // filled, n points as x, y pairs
    void Polyline(const int32_t* xs, const int32_t* ys, int n);
    // Fills x1..x2-1 x y1..y2-1 with the brush, in copy mode.
    void FillRect(int x1, int y1, int x2, int y2);
    // Text with its top-left corner at (x, y), in FontColor, no background.
    void TextOut(int x, int y, const std::string& text);
    // When set, every text drawn is noted here with the client rectangle it
    // shows in (clipped to the area), so what covers the chart's texts can
    // be found.
    std::vector<std::pair<QRect, std::string>>* TextLog = nullptr;
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const;
    void SetFontPixelSize(int px);
    // A picture copied onto the whole client at client pixel (x, y),
    // whatever the selected area and pen mode.
    void DrawImage(int x, int y, const QImage& picture);

  private:
    QPainter& P();
    void ApplyPen();
    void End();

    std::unique_ptr<QImage> img_;
    std::unique_ptr<QPainter> p_;
    std::unique_ptr<QFont> font_;
    int clipL_ = 0, clipT_ = 0, clipR_ = 0, clipB_ = 0;
    bool penDirty_ = true;
    TColor lastPenColor_ = 0;
    int lastPenWidth_ = -1;
    TPenStyle lastPenStyle_ = psSolid;
    TPenMode lastPenMode_ = pmCopy;
};

// Installed by the graph window (and by tests); null when there is none.
extern TCanvas* GraphCanvas;

// Client size of the graph window; 0 or -1 for a minimised window.
extern int16_t ClientWidth, ClientHeight;

// Text metrics of the canvas font.
struct TTextMetrics {
    int MWidth = 0;     // width of "M"
    int DigitWidth = 0; // width of "0"
    int TextHeight = 0; // height of "M"
    int LabelWidth = 0; // width of "1234 "
};
extern int MWidth, DigitWidth, TextHeight, LineHeight, LabelWidth;

// Height of the strip above the plot that the graph window's information
// labels (time, generator power, power sum) need, measured from their fonts;
// 0 without labels. The plot starts below it, and never higher than two
// text lines.
extern int InfoStripHeight;

// Layout in client pixels.
struct TPlotLayout {
    int32_t PlotLeft = 0, PlotRight = 0, PlotTop = 0, PlotBottom = 0;
    int16_t PlotWidth = 0, PlotHeight = 0;
};
// The plot's width follows its height (x 1 for the square circular charts,
// x 1.15 otherwise); the window's width only decides the room for the strip
// right of the plot.
TPlotLayout LayoutFor(int clientWidth, int clientHeight, const TTextMetrics& m, bool square,
                      int topStrip = 0);
extern int32_t PlotLeft, PlotRight, PlotTop, PlotBottom;
extern int16_t PlotWidth, PlotHeight;
extern int TickX, TickY;

extern int16_t CurrentArea;

// World window: value at the left and the top plot edge, pixels per unit.
extern Extended XOrigin, XScale, YOrigin, YScale;
inline constexpr Extended PixelClamp = 3.2e4L;

// Pixel column of every displayed point; allocated with the globals.
inline constexpr int TraceScreenXCount = 8192;
extern int32_t* TraceScreenX;
void AllocGraphXBuffer();
void FreeGraphXBuffer();

extern TColor TracePenColor; // pen of DrawPolyline
extern int TracePenWidth;
extern TColor BackgroundColor;
extern TColor ActiveMarkerColor, MarkerColor;
inline constexpr TColor MainFormColorDefault = 0xFFFF00;
extern TColor OvenCaptionColor;
// Colours of memory sweeps.
extern std::array<TColor, 16> Palette;

// Palette, colours and font, then the layout of the current display type.
void InitGraphics();
// Metrics from the canvas font (defaults without a canvas).
TTextMetrics CanvasMetrics();
// Metrics from the canvas font, then the layout below InfoStripHeight.
void ComputeLayout(bool square);
// Area 0 whole client, 1 plot, 2 strip below the plot, 3 strip right of it;
// any other value changes nothing.
void SelectArea(int area);
void ClearArea();
// Maps the world window onto the plot; an empty or undefined span counts as
// one unit, so the mapping stays defined.
void SetWorldWindow(Extended xmin, Extended xmax, Extended ymin, Extended ymax);
// Column (row) from the left (top) plot edge, clamped to +-3.2e4; NaN gives
// +3.2e4.
int32_t XToPixel(Extended x);
int32_t YToPixel(Extended y);
// Clamp and round of a pixel product, shared with every other conversion.
int32_t ClampPixel(Extended v);
void LineRel(int dx, int dy);
void MoveRel(int dx, int dy);
// Symbols 0..11 at (x, y) in the current area; the pen ends at the point
// unless the symbol's table says otherwise.
void DrawSymbolAt(int x, int y, int kind);
// Points used for a circle of r world units (a quarter of them per quadrant).
int CircleSegments(Extended r);
void DrawCircle(Extended cx, Extended cy, Extended r);
// Polyline of n points in the plot area with TracePenColor and width.
void DrawPolyline(const int32_t* xs, const int32_t* ys, int n);
TPenStyle PenStyleFromIndex(int index);
