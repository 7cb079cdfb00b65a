#pragma once
// The Window, View and Help menus' commands: the four arrangements of the
// frame, the graph window and the tool windows, the focus commands, the
// tool windows shown and hidden, the tool bar, the help pages and the about
// box. The arrangement's geometry is a pure function of the sizes it is
// given, so it is tested without a window system; where the window system
// does not let a program place its windows, only the sizes take effect.

#include "ui/GrD.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>

class TForm1;

// What an arrangement starts from. Rectangles are in screen pixels, the
// frame's with its window border; the frame's client height is its inner
// height less the menu bar.
struct TArrangeInput {
    int Ako = 0; // 0 normal, 1 max frame, 2 max child, 3 max frame and child
    QRect Work;  // the work area
    QRect Frame;
    int ClientHeight = 0;
    int SbarHeight = 0;
    int ToolBarHeight = 0;
    bool ToolBarVisible = true;
    // The graph's text metrics, the strip above its plot and whether its
    // chart is square: its plot is laid out anew for the window's new
    // height, and the plot's width follows that height.
    TTextMetrics Metrics;
    int TopStrip = 0;
    bool Square = false;
    // The graph window's frame around its client area in the normal state.
    QSize ChildFrame;
    int ScreenWidth = 0;
    // Markers window, memo, status window, in the column's order.
    std::array<QSize, 3> Tools{};
    std::array<bool, 3> ToolVisible{};
    QSize Pwm; // power meter window
    QSize Dbg; // debug window
};

struct TArrangeResult {
    QRect Frame;
    bool ChildMaximized = false;
    // Normal state only: the graph window's height and client width, at the
    // client area's top left; the client is as wide as the plot laid out
    // for that height, its legend strip and 6 pixels.
    int ChildHeight = 0;
    int ChildClientWidth = 0;
    // Places of the visible tool windows (hidden ones are not moved).
    std::array<QPoint, 3> Tools{};
    QPoint Pwm, Dbg;
};

TArrangeResult ArrangeLayout(const TArrangeInput& in);

// Arranges the program's windows (kind 0..3; any other kind does nothing).
void ArrangeWindows(TForm1& form, int ako);

// Installs the Window, View and Help commands on the main window.
void InstallWindowCommands(TForm1& form);
