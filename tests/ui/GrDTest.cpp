/*
 * Checks the plotting layer on a GraphRig canvas of a given client size, reading pixels back with
 * At. The plot layout comes from client size and text metrics, and SetWorldWindow maps world
 * values onto that plot, so the tests call ComputeLayout first. Further tests cover area selection
 * and clipping, line end pixels, marker symbols, circle outlines and palette defaults. The last
 * pair shows that drawing a scene twice in an XOR pen mode restores the image.
 */
#include "ui/GrD.h"

#include "support/GraphRig.h"
#include "support/Near.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <limits>

namespace {

TEST(GrDLayout, WorkedFigure) {
    // 600 x 400 client, an 11-pixel font 13 pixels high with 6-pixel digits.
    const TTextMetrics m{10, 6, 13, 30};
    // The fields are tied together: PlotHeight is PlotBottom minus PlotTop (364 − 26 = 338),
    // PlotWidth is the height times 1.15 rounded (389), and PlotRight is PlotLeft plus PlotWidth
    // (43 + 389 = 432).
    const TPlotLayout rect = LayoutFor(600, 400, m, false);
    EXPECT_EQ(rect.PlotTop, 26);
    EXPECT_EQ(rect.PlotBottom, 364);
    EXPECT_EQ(rect.PlotHeight, 338);
    EXPECT_EQ(rect.PlotLeft, 43);
    EXPECT_EQ(rect.PlotWidth, 389); // 338 x 1.15 = 388.7
    EXPECT_EQ(rect.PlotRight, 432);
    const TPlotLayout sq = LayoutFor(600, 400, m, true);
    EXPECT_EQ(sq.PlotWidth, 338);
    // A minimised window still gives a layout (negative, never a fault).
    const TPlotLayout none = LayoutFor(0, -1, m, false);
    EXPECT_LT(none.PlotHeight, 0);
}

TEST(GrDWorld, PixelsOfWorldValues) {
    GraphRig rig(600, 400);
    ComputeLayout(false);
    SetWorldWindow(0, 10, -60, 0);
    // Rows grow downward from the window's top value, so y = 0 is row 0 and y = −60 is row h. For
    // example, x = 2.5 is a quarter of the span (w/4), and y = −45 lies 45/60 below the top
    // (0.75·h). Values outside the window extrapolate linearly, so x = −1 gives −w/10.
    const long double w = PlotWidth, h = PlotHeight;
    struct Case {
        long double x, y;
        long double col, row; // textbook: linear map of the window onto the plot
    } cases[] = {
        {0, 0, 0, 0},
        {10, -60, w, h},
        {5, -30, w / 2, h / 2},
        {2.5L, -45, w / 4, 0.75L * h},
        {-1, 6, -w / 10, -h / 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XToPixel(c.x), std::lround(c.col)) << c.x;
        EXPECT_EQ(YToPixel(c.y), std::lround(c.row)) << c.y;
    }
    const long double inf = std::numeric_limits<long double>::infinity();
    // Far-off values clamp to ±32000. Plus infinity in y maps to −32000 because a larger y lies
    // higher, and NaN gives +32000 on both axes.
    EXPECT_EQ(XToPixel(1e30L), 32000);
    EXPECT_EQ(XToPixel(-1e30L), -32000);
    EXPECT_EQ(YToPixel(inf), -32000);
    EXPECT_EQ(XToPixel(std::nanl("")), 32000);
    EXPECT_EQ(YToPixel(std::nanl("")), 32000);

    // An empty span still maps (one unit across the plot).
    SetWorldWindow(3, 3, 7, 7);
    EXPECT_TRUE(std::isfinite(static_cast<double>(XScale)));
    EXPECT_TRUE(std::isfinite(static_cast<double>(YScale)));
    // One unit past the left edge lands on the right edge, so an empty span is drawn as 3..4
    // across the plot.
    EXPECT_EQ(XToPixel(4), PlotWidth);
    SelectArea(0);
    EXPECT_EQ(CurrentArea, 0);
}

TEST(GrDPrimitives, AreasSegmentsAndPenStyles) {
    GraphRig rig(600, 400);
    // SelectArea ignores out-of-range numbers, so 7 and −1 both leave area 2 selected.
    SelectArea(2);
    SelectArea(7);
    EXPECT_EQ(CurrentArea, 2);
    SelectArea(-1);
    EXPECT_EQ(CurrentArea, 2);

    SetWorldWindow(-1, 1, -1, 1);
    // A tiny radius still gets 30 segments per quarter, and a huge one is capped at 512 even with
    // ClientWidth at zero.
    EXPECT_EQ(CircleSegments(1e-6L), 30); // 4 x 30 = 120 segments
    EXPECT_EQ(CircleSegments(1e6L), 512); // at most 2048 points
    ClientWidth = 0;
    EXPECT_EQ(CircleSegments(1e6L), 512);
    ClientWidth = 600;

    EXPECT_EQ(PenStyleFromIndex(1), psDash);
    EXPECT_EQ(PenStyleFromIndex(2), psDot);
    for (int i : {0, 3, 4, 6, -1})
        EXPECT_EQ(PenStyleFromIndex(i), psSolid) << i;
}

TEST(GrDPrimitives, CircleIsOneClosedOutline) {
    GraphRig rig(300, 300);
    ComputeLayout(true);
    // The square layout gives one world unit the same pixel count on both axes, so the radius r
    // measured along x also holds along y.
    SetWorldWindow(-1, 1, -1, 1);
    rig.Canvas().PenColor = clBlack;
    DrawCircle(0, 0, 0.8L);
    const int cx = PlotLeft + XToPixel(0), cy = PlotTop + YToPixel(0);
    const int r = XToPixel(0.8L) - XToPixel(0);
    // Nothing inside (no chords through the centre), the outline on every
    // side.
    for (int d = -r + 3; d <= r - 3; ++d) {
        // Both axes stay white from the centre out to 3 pixels inside the ring, which rules out
        // chords or a fill.
        EXPECT_EQ(rig.At(cx + d, cy), clWhite) << d;
        EXPECT_EQ(rig.At(cx, cy + d), clWhite) << d;
    }
    // A black pixel anywhere in the 3×3 block at each axis crossing is enough, which allows a
    // pixel of rounding.
    for (auto [x, y] : {std::pair{cx + r, cy}, {cx - r, cy}, {cx, cy + r}, {cx, cy - r}}) {
        bool found = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                found = found || rig.At(x + dx, y + dy) == clBlack;
        EXPECT_TRUE(found) << x << "," << y;
    }
}

TEST(GrDPalette, MemorySweepColours) {
    GraphRig rig(100, 100);
    EXPECT_EQ(Palette[0], 0x0000FFu);
    EXPECT_EQ(Palette[14], 0x5082E6u);
    EXPECT_EQ(Palette[15], 0x00BEBEu);
    EXPECT_EQ(DisplObj->GridColor, 0xBCBCBCu);
    EXPECT_EQ(DisplObj->TextColor, clBlack);
}

TEST(GrDCanvas, LinesLeaveOutTheirEndPixelAndAreasClip) {
    GraphRig rig(200, 150);
    TCanvas& c = rig.Canvas();
    SelectArea(0);
    c.PenColor = clRed;
    // LineTo stops one short of its end point, so columns 10 to 19 turn red and column 20 stays
    // white.
    c.MoveTo(10, 10);
    c.LineTo(20, 10);
    EXPECT_EQ(rig.At(10, 10), clRed);
    EXPECT_EQ(rig.At(19, 10), clRed);
    EXPECT_EQ(rig.At(20, 10), clWhite);

    // In the plot area coordinates start at the plot's corner and nothing
    // falls outside it.
    SelectArea(1);
    c.PenColor = clBlue;
    // Area 1 shifts coordinates to the plot's top-left corner and clips to it. The over-long line
    // shows that the clip includes PlotRight but no column beside it.
    c.MoveTo(-50, 0);
    c.LineTo(PlotWidth + 50, 0);
    EXPECT_EQ(rig.At(PlotLeft, PlotTop), clBlue);
    EXPECT_EQ(rig.At(PlotLeft - 1, PlotTop), clWhite);
    EXPECT_EQ(rig.At(PlotRight, PlotTop), clBlue); // right edge included
    EXPECT_EQ(rig.At(PlotRight + 1, PlotTop), clWhite);
}

TEST(GrDSymbols, ShapesAroundThePoint) {
    GraphRig rig(100, 100);
    TCanvas& c = rig.Canvas();
    SelectArea(0);
    c.PenColor = clBlack;
    c.BrushColor = clWhite;
    // Symbol 11 fills rows 19 to 21 in columns 20 to 23 and leaves the pen one past its last
    // stroke, at (24, 19).
    DrawSymbolAt(20, 20, 11);
    for (int row : {19, 20, 21}) {
        for (int x = 20; x < 24; ++x)
            EXPECT_EQ(rig.At(x, row), clBlack) << x << "," << row;
        EXPECT_EQ(rig.At(24, row), clWhite);
    }
    EXPECT_EQ(c.PenX, 24);
    EXPECT_EQ(c.PenY, 19);

    DrawSymbolAt(50, 50, 2); // outline (49,49)..(51,51)
    EXPECT_EQ(rig.At(49, 49), clBlack);
    EXPECT_EQ(rig.At(51, 51), clBlack);
    EXPECT_EQ(rig.At(50, 50), clWhite);
    EXPECT_EQ(rig.At(52, 52), clWhite);

    // The plus has two-pixel arms; the vertical stroke leaves the pen at y 73 because its end
    // pixel is not drawn.
    DrawSymbolAt(70, 70, 7); // plus, pen ends below the point
    EXPECT_EQ(rig.At(68, 70), clBlack);
    EXPECT_EQ(rig.At(72, 70), clBlack);
    EXPECT_EQ(rig.At(73, 70), clWhite);
    EXPECT_EQ(rig.At(70, 68), clBlack);
    EXPECT_EQ(c.PenY, 73);

    DrawSymbolAt(80, 20, 0);
    EXPECT_EQ(rig.At(80, 20), clBlack);
    EXPECT_EQ(rig.At(81, 20), clWhite);
}

// Everything the program draws twice to erase: traces of every width, marker
// symbols, circles, dashed lines.
void DrawXorScene(TPenMode mode) {
    TCanvas& c = *GraphCanvas;
    c.PenMode = mode;
    static int32_t xs[300], ys[300];
    for (int i = 0; i < 300; ++i) {
        xs[i] = i;
        // Every seventh sample is pushed 1000 pixels up, off the canvas, so the clipped polyline
        // must cancel too.
        ys[i] = static_cast<int32_t>(150 + 120 * std::sin(i / 9.0)) + (i % 7 == 0 ? -1000 : 0);
    }
    for (int width : {1, 2, 3}) {
        TracePenColor = width == 1 ? clRed : width == 2 ? clBlue : 0x00C800;
        TracePenWidth = width;
        DrawPolyline(xs, ys, 300);
    }
    c.PenColor = clBlack;
    for (int kind = 0; kind < 12; ++kind)
        DrawSymbolAt(20 + 15 * kind, 40, kind);
    c.PenStyle = psDot;
    c.MoveTo(0, 200);
    c.LineTo(300, 200);
    c.PenStyle = psSolid;
    SetWorldWindow(-1, 1, -1, 1);
    c.PenMode = mode;
    DrawCircle(0.1L, 0, 0.5L);
    c.PenMode = pmCopy;
}

// Each mode gets a fresh rig. The grid lines and text mean XOR must restore non-white pixels as
// well. One pass must change the image and the second must match the saved copy exactly.
TEST(GrDXor, DrawingTwiceLeavesTheImageUnchanged) {
    for (TPenMode mode : {pmNotXor, pmXor}) {
        GraphRig rig(480, 360);
        // A non-uniform background: grid lines and text under the traces.
        SelectArea(0);
        rig.Canvas().PenColor = 0xBCBCBC;
        for (int x = 0; x < 480; x += 17) {
            rig.Canvas().MoveTo(x, 0);
            rig.Canvas().LineTo(x, 360);
        }
        rig.Canvas().TextOut(100, 100, "0.125 dB");
        ComputeLayout(false);
        const QImage before = rig.Image().copy();
        DrawXorScene(mode);
        const QImage once = rig.Image().copy();
        EXPECT_NE(once, before) << mode;
        DrawXorScene(mode);
        EXPECT_EQ(rig.Image(), before) << mode;
    }
}

// On white, not-xor inverts (white xor pen), which gives back the pen colour.
TEST(GrDXor, NotXorShowsThePenColourOnWhite) {
    GraphRig rig(50, 50);
    rig.Canvas().PenMode = pmNotXor;
    rig.Canvas().PenColor = clRed;
    rig.Canvas().MoveTo(5, 5);
    rig.Canvas().LineTo(30, 5);
    EXPECT_EQ(rig.At(10, 5), clRed);
}

} // namespace
