/*
 * Computes and applies the four window arrangements and registers the Window, View and Help menu
 * commands on the main window. ArrangeWindows reads the live windows' sizes into a TArrangeInput,
 * hands it to the pure ArrangeLayout, then applies the result: the frame's geometry, the graph
 * sub-window's size or maximized state, and the tool, power meter and debug windows' places. The
 * commands are lambdas stored by name on the form; each one that uses a shared window pointer
 * returns early while it is null.
 */
#include "ui/WinCmds.h"

#include "core/Kuf.h"
#include "core/PwmFrm.h"
#include "ui/Chld1.h"
#include "ui/DbgFrm.h"
#include "ui/Displ.h"
#include "ui/DlgAbout.h"
#include "ui/DlgMemo.h"
#include "ui/GrD.h"
#include "ui/HelpPages.h"
#include "ui/Main.h"
#include "ui/MrkD.h"
#include "ui/MrkFrm.h"
#include "ui/StatFrm.h"

#include <QAction>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>

TArrangeResult ArrangeLayout(const TArrangeInput& in) {
    TArrangeResult r;
    r.Frame = in.Frame;
    int client = in.ClientHeight;
    if (in.Ako == 1 || in.Ako == 3) {
        // The menu bar keeps its height when the frame is resized.
        client = in.Work.height() - (in.Frame.height() - in.ClientHeight);
        r.Frame = in.Work;
    }
    const int right = r.Frame.left() + r.Frame.width();
    const int bottom = r.Frame.top() + r.Frame.height();
    const int tb = in.ToolBarVisible ? in.ToolBarHeight : 0;
    if (in.Ako == 2 || in.Ako == 3) {
        r.ChildMaximized = true;
    } else {
        // For example, a client of 950 with a 20-pixel status bar and a visible 30-pixel tool bar
        // gives 950 - 20 - 4 - 30 = 896.
        r.ChildHeight = client - in.SbarHeight - 4 - tb;
        // The canvas is one pixel short of the client, as the graph window
        // lays it out.
        const int canvasHeight = r.ChildHeight - in.ChildFrame.height() - 1;
        const TPlotLayout plot = LayoutFor(0, canvasHeight, in.Metrics, in.Square, in.TopStrip);
        r.ChildClientWidth = plot.PlotRight + in.Metrics.LabelWidth + 6;
    }
    // Frame bottom less client height is the client area's top, so adding the tool bar's height
    // starts the column just below the tool bar.
    int y = bottom - 2 - (client - tb);
    for (std::size_t i = 0; i < in.Tools.size(); ++i) {
        // A hidden tool window takes no place in the column and keeps its old position.
        if (!in.ToolVisible[i])
            continue;
        r.Tools[i] = QPoint(right - 5 - in.Tools[i].width(), y);
        // The visible windows stack downward, each right-aligned 5 pixels inside the frame's right
        // edge.
        if (i < 2)
            y += in.Tools[i].height();
    }
    // The power meter is aligned to the screen's right edge, not the frame's, level with the
    // column's top; the debug window sits at the work area's bottom.
    r.Pwm = QPoint(in.ScreenWidth - 5 - in.Pwm.width(), bottom - 2 - client + tb);
    r.Dbg = QPoint(in.ScreenWidth - 5 - in.Dbg.width(), in.Work.height() - 5 - in.Dbg.height());
    return r;
}

namespace {

// Any index beyond 1 gives the status window.
QWidget* ToolWindow(int i) {
    switch (i) {
    case 0:
        return MrkForm;
    case 1:
        return MemoForm;
    default:
        return StatForm;
    }
}

void Toggle(QWidget* w) {
    if (!w)
        return;
    if (w->isVisible())
        w->close();
    else
        w->show();
}

} // namespace

// The frame is restored to its normal state first, so every size read below is the normal frame's.
void ArrangeWindows(TForm1& form, int ako) {
    if (ako < 0 || ako > 3)
        return;
    QScreen* scr = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
    TArrangeInput in;
    in.Ako = ako;
    in.Work = form.GetWorkArea();
    // 1024 is the width used when no screen is known.
    in.ScreenWidth = scr ? scr->geometry().width() : 1024;
    if (form.isMaximized() || form.isFullScreen())
        form.showNormal();
    // The window manager's border around the frame, none without one.
    const QMargins border(form.geometry().left() - form.frameGeometry().left(),
                          form.geometry().top() - form.frameGeometry().top(),
                          form.frameGeometry().right() - form.geometry().right(),
                          form.frameGeometry().bottom() - form.geometry().bottom());
    in.Frame = form.frameGeometry();
    const int menu = form.menuBar() && form.menuBar()->isVisible() ? form.menuBar()->height() : 0;
    // The menu bar is subtracted only while it is visible.
    in.ClientHeight = form.geometry().height() - menu;
    in.SbarHeight = form.statusBar() ? form.statusBar()->height() : 0;
    in.ToolBarVisible = form.ToolBar1 && form.ToolBar1->isVisible();
    in.ToolBarHeight = form.ToolBar1 ? form.ToolBar1->height() : 0;
    in.Metrics = CanvasMetrics();
    in.TopStrip = InfoStripHeight;
    in.Square = DisplObj && DisplObj->IsRoundDisplay();
    QMdiSubWindow* sub = Child1 ? Child1->SubWindow : nullptr;
    // The child's frame is measured only for kinds 0 and 1; kinds 2 and 3 maximize the child and
    // never use it.
    if (sub && (ako == 0 || ako == 1)) {
        // A maximized sub-window shows no title bar: its normal frame is
        // measured in the normal state.
        sub->showNormal();
        in.ChildFrame = sub->size() - Child1->size();
    }
    for (int i = 0; i < 3; ++i)
        if (QWidget* w = ToolWindow(i)) {
            in.Tools[static_cast<std::size_t>(i)] = w->frameGeometry().size();
            in.ToolVisible[static_cast<std::size_t>(i)] = w->isVisible();
        }
    if (PwmForm)
        in.Pwm = PwmForm->frameGeometry().size();
    if (DbgForm)
        in.Dbg = DbgForm->frameGeometry().size();
    const TArrangeResult r = ArrangeLayout(in);
    if (ako == 1 || ako == 3)
        form.setGeometry(r.Frame.marginsRemoved(border));
    if (sub) {
        if (r.ChildMaximized)
            sub->showMaximized();
        else
            sub->setGeometry(0, 0, r.ChildClientWidth + in.ChildFrame.width(),
                             std::max(1, r.ChildHeight));
        sub->show();
    }
    for (int i = 0; i < 3; ++i)
        if (QWidget* w = ToolWindow(i); w && in.ToolVisible[static_cast<std::size_t>(i)])
            w->move(r.Tools[static_cast<std::size_t>(i)]);
    if (PwmForm)
        PwmForm->move(r.Pwm);
    if (DbgForm)
        DbgForm->move(r.Dbg);
}

void InstallWindowCommands(TForm1& form) {
    TForm1* f = &form;
    form.SetCommand("ArrNrmlClick", [f](QAction* a) {
        static const char* const Items[] = {"ArrNrml", "ArrForm", "ArrChld", "ArrFrmChld"};
        // The position of the triggered action among the four items is the arrangement kind.
        for (int k = 0; k < 4; ++k)
            if (a && a == f->Item(Items[k]))
                ArrangeWindows(*f, k);
    });
    form.SetCommand("FocusMainClick", [f](QAction*) {
        f->activateWindow();
        f->setFocus();
    });
    form.SetCommand("miFocusToMrkClick", [](QAction*) {
        if (MrkForm)
            MrkForm->FocusInfo();
    });
    form.SetCommand("ViewMemoClick", [](QAction*) { Toggle(MemoForm); });
    form.SetCommand("FocusMemoClick", [](QAction*) {
        if (!MemoForm)
            return;
        if (!MemoForm->isVisible()) {
            MemoForm->show();
            return;
        }
        MemoForm->activateWindow();
        MemoForm->Redit1->setFocus();
    });
    form.SetCommand("miViewDbgClick", [](QAction*) { Toggle(DbgForm); });
    form.SetCommand("miTBarClick", [f](QAction*) {
        if (f->ToolBar1)
            f->ToolBar1->setVisible(f->ToolBar1->isHidden());
    });
    // The handler is registered only when no other unit has registered this command already.
    if (!form.HasCommand("ViewPwmClick"))
        form.SetCommand("ViewPwmClick", [](QAction*) {
            if (!PwmForm)
                return;
            if (PwmForm->isVisible()) {
                PwmForm->close();
                return;
            }
            // Power measurement is switched on and the shown traces refreshed before the window
            // appears.
            if (KufObj && KufObj->Skalar)
                KufObj->Skalar->PowMeas = true;
            UpdateShownTraces();
            PwmForm->show();
        });
    form.SetCommand("HlpContClick", [](QAction*) { ShowHelp("Introduction"); });
    form.SetCommand("About1Click", [](QAction*) {
        if (!DlgAbou)
            return;
        DlgAbou->SetBestSrvNum(29);
        DlgAbou->exec();
    });
}
