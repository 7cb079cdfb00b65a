#pragma once
// What the graph window shows on a real X server: a part of its client
// area grabbed from the screen, once the window has painted what its
// canvas holds there, and the rectangle in which two pictures differ.
// Windows lying over the graph window show in the grab: ToolWindowsAside.

#include "ui/Chld1.h"
#include "ui/GrD.h"
#include "ui/Main.h"
#include "ui/TmerD.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>

// The plot with its frame, and the legend strip right of it.
inline QRect GraphPlotRect() {
    return QRect(PlotLeft, PlotTop, PlotWidth + 1, PlotHeight + 1);
}
inline QRect GraphLegendRect() {
    return QRect(PlotRight + 10, PlotBottom - 3 * TextHeight, LabelWidth + 1, 3 * TextHeight + 1);
}

// The smallest rectangle holding every pixel that differs (colour only).
inline QRect DifferenceBox(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if ((pa[x] & 0xFFFFFF) != (pb[x] & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
    }
    return box;
}

// Part `r` of the graph window's canvas, and as the screen shows it.
inline QImage GraphCanvasPart(const QRect& r) {
    return GraphCanvas->Image().copy(r).convertToFormat(QImage::Format_RGB32);
}
inline QImage GraphScreenPart(const QRect& r) {
    const QPoint at = Child1->mapTo(Form1, r.topLeft());
    return Form1->screen()
        ->grabWindow(Form1->winId(), at.x(), at.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}
// The screen once the window has painted its canvas in `r`; a window told
// nothing keeps showing its old picture until the deadline.
inline QImage GraphShownPart(const QRect& r) {
    QImage shown;
    QDeadlineTimer deadline(2000);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        shown = GraphScreenPart(r);
        const QImage drawn = GraphCanvasPart(r);
        if (shown.size() == drawn.size() && DifferenceBox(shown, drawn).isEmpty())
            break;
    } while (!deadline.hasExpired());
    return shown;
}

// A pixel of `colour`, or near it as the smoothed edges of text are.
inline bool HasColour(const QImage& img, TColor colour) {
    const QColor want = ToQColor(colour);
    const auto near = [](int a, int b) { return std::abs(a - b) < 64; };
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (near(qRed(p), want.red()) && near(qGreen(p), want.green()) &&
                near(qBlue(p), want.blue()))
                return true;
        }
    return false;
}

// The tool windows lying over the graph window go beside the main window.
inline void ToolWindowsAside() {
    const QRect graph(Child1->mapToGlobal(QPoint(0, 0)), Child1->size());
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != Form1 && w->isVisible() && w->frameGeometry().intersects(graph))
            w->move(Form1->frameGeometry().right() + 10, Form1->frameGeometry().top());
    QCoreApplication::processEvents();
}

// The rectangle holding every pixel of `a` that differs from `b` and is
// not found one row above or below in `b` (nor the other way round): a
// sweep draws its traces segment by segment in inverted mode, a redraw as
// one polyline, and the two may rasterise a step of a segment one row
// apart. A trace left behind or missing differs along its whole length.
inline QRect DifferenceBeyondOneRow(const QImage& a, const QImage& b) {
    const auto rgb = [](const QImage& img, int x, int y) {
        return y >= 0 && y < img.height() ? img.pixel(x, y) & 0xFFFFFF : 0xFFFFFFFFu;
    };
    const QRect box = DifferenceBox(a, b);
    QRect beyond;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb pa = rgb(a, x, y);
            const QRgb pb = rgb(b, x, y);
            if (pa == pb)
                continue;
            const bool near = (pa == rgb(b, x, y - 1) || pa == rgb(b, x, y + 1)) &&
                              (pb == rgb(a, x, y - 1) || pb == rgb(a, x, y + 1));
            if (!near)
                beyond |= QRect(x, y, 1, 1);
        }
    return beyond;
}

// The plot and the legend on the screen equal those of a full redraw of
// the same state (also shown on the screen); both plots and the legend
// shown are written under the build folder as `name`-shown.png, -full.png
// and -legend.png. After a sweep (`swept`) the plot's traces may differ from
// the redraw's by steps one row apart. Gives the legend as it was shown.
inline QImage ExpectGraphShowsFullRedraw(const std::string& name, bool swept = false) {
    SCOPED_TRACE(name);
    ToolWindowsAside();
    const QImage plot = GraphShownPart(GraphPlotRect());
    const QImage legend = GraphShownPart(GraphLegendRect());
    RepaintAll();
    Child1->update();
    const QImage fullPlot = GraphShownPart(GraphPlotRect());
    const QImage fullLegend = GraphShownPart(GraphLegendRect());
    QDir().mkpath(SELVIK_PICTURE_DIR);
    const QString base = QString(SELVIK_PICTURE_DIR) + "/" + QString::fromStdString(name);
    EXPECT_TRUE(plot.save(base + "-shown.png"));
    EXPECT_TRUE(fullPlot.save(base + "-full.png"));
    EXPECT_TRUE(legend.save(base + "-legend.png"));
    for (const auto& [shown, full, what] :
         {std::tuple{plot, fullPlot, "plot"}, {legend, fullLegend, "legend"}}) {
        EXPECT_EQ(shown.size(), full.size()) << what;
        const QRect diff = swept && std::string(what) == "plot"
                               ? DifferenceBeyondOneRow(shown, full)
                               : DifferenceBox(shown, full);
        EXPECT_TRUE(diff.isEmpty())
            << "the screen differs from a full redraw in " << diff.x() << "," << diff.y() << " "
            << diff.width() << "x" << diff.height() << " of the " << what;
    }
    return legend;
}
