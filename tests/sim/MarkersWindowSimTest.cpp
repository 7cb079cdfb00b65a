// The markers window of the running program as a user meets it: all nine
// markers on every chart the Display menu offers, each row and each text
// whole in the window's own font; Ctrl+F8 with the Info column hidden, the
// typing that follows and the focus given back when the Info grid is left.
// The suites whose names end in X11 check the same on a real X server.

#include "ProgramStart.h"

#include "core/Kuf.h"
#include "ui/Displ.h"
#include "ui/MrkD.h"
#include "ui/MrkFrm.h"
#include "ui/TmerD.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>

#include <string>
#include <vector>

namespace {

class MarkersWindowProgram : public ProgramStartTest {
  protected:
    // The program started, the markers window shown, one sweep measured and
    // all markers switched on, as from the menus.
    void StartWithAllMarkers() {
        StartAsTheProgramDoes();
        Use("ViewMrk");
        ASSERT_NE(MrkForm, nullptr);
        ASSERT_TRUE(MrkForm->isVisible());
        SweepOnce();
        Use("AllMrkOn");
        ASSERT_TRUE(DataValid);
    }
    // The display types of the Display menu that can be chosen now.
    std::vector<QAction*> DisplayTypes() const {
        std::vector<QAction*> types;
        for (QAction* a : form->SubMenu("Display1")->actions())
            if (MenuItemHandler(a) == "DisplayTypeClick" && a->isVisible() && a->isEnabled())
                types.push_back(a);
        return types;
    }
    // Every row of both grids lies whole in the window, and every text,
    // titles included, is shown whole: the width the view's own style asks
    // for the text fits the cell it is drawn in.
    static void CheckEveryTextShowsWhole(QTableWidget* t) {
        SCOPED_TRACE(t->objectName().toStdString());
        const QRect window = MrkForm->rect();
        const QFontMetrics fm(t->font());
        QStyleOptionViewItem opt;
        opt.initFrom(t);
        opt.font = t->font();
        opt.fontMetrics = fm;
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c) {
                const QModelIndex i = t->model()->index(r, c);
                const QString text = i.data().toString();
                SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(c) + " \"" +
                             text.toStdString() + "\"");
                const QRect cell = t->visualRect(i);
                EXPECT_TRUE(t->viewport()->rect().contains(cell));
                EXPECT_TRUE(window.contains(
                    QRect(t->viewport()->mapTo(MrkForm, cell.topLeft()), cell.size())));
                EXPECT_GE(cell.height(), fm.height());
                if (!text.isEmpty()) {
                    EXPECT_GE(cell.width(), t->itemDelegate()->sizeHint(opt, i).width());
                }
            }
    }
    // What a user sees on the chart now: the table of nine markers and
    // their readings, nothing cut.
    void CheckNineMarkersShowWhole(const std::string& chart) {
        SCOPED_TRACE(chart);
        QCoreApplication::processEvents();
        QTableWidget* t = MrkForm->sgMrk;
        // Titles, the delta row when shown, and one row per marker.
        ASSERT_EQ(t->rowCount(), MrkTable.RowCount());
        for (int n = 1; n <= TypMrkMax; ++n)
            ASSERT_TRUE(MrkSet.IsOn[n]) << n;
        CheckEveryTextShowsWhole(t);
        if (MrkForm->InfoVisible())
            CheckEveryTextShowsWhole(MrkForm->sgMrkInfo);
    }
    void EveryChartShowsTheNineMarkersWhole() {
        StartWithAllMarkers();
        const std::vector<QAction*> types = DisplayTypes();
        ASSERT_FALSE(types.empty());
        for (QAction* a : types) {
            form->Command(MenuItemHandler(a), a);
            if (!MrkSet.IsOn[TypMrkMax])
                Use("AllMrkOn");
            CheckNineMarkersShowWhole(a->text().toStdString());
            // Notes typed into the Info column fit as well.
            MrkForm->SetInfoVisible(true);
            MrkForm->sgMrkInfo->item(3, 0)->setText("resonance of the second mode");
            MrkForm->PrepisBunkyInfo();
            CheckNineMarkersShowWhole(a->text().toStdString() + " with Info");
            MrkForm->sgMrkInfo->item(3, 0)->setText("");
            MrkForm->PrepisBunkyInfo();
            MrkForm->SetInfoVisible(false);
        }
        WriteMarkersPicture("markers-window-nine");

        // The time-domain charts: each Y type on each X axis of the TDR menu.
        Use("TDR2");
        ASSERT_TRUE(DisplObj->IsTdrDisplay());
        SweepOnce();
        for (const char* y : {"True1", "Abs1", "LogMag1", "Vswr1"})
            for (const char* x : {"miTime", "miAirDist", "miLineDist"}) {
                Use(y);
                Use(x);
                if (!MrkSet.IsOn[TypMrkMax])
                    Use("AllMrkOn");
                CheckNineMarkersShowWhole(std::string("TDR ") + y + " " + x);
            }
        WriteMarkersPicture("markers-window-nine-tdr");
    }
    // The markers window as the screen shows it on X, as the widget draws
    // itself elsewhere.
    static void WriteMarkersPicture(const std::string& name) {
        QDir().mkpath(SELVIK_PICTURE_DIR);
        const bool x11 = QGuiApplication::platformName() == "xcb";
        const QPixmap shot =
            x11 ? MrkForm->screen()->grabWindow(MrkForm->winId()) : MrkForm->grab();
        EXPECT_TRUE(shot.save(QString(SELVIK_PICTURE_DIR) + "/" + QString::fromStdString(name) +
                              (x11 ? "-x11.png" : ".png")));
    }

    // Waits for the condition, at most five seconds.
    template <typename Cond> static bool WaitFor(Cond cond) {
        QDeadlineTimer deadline(5000);
        while (!cond() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return cond();
    }
    // Keys typed as a user types them: each goes to the widget with the
    // focus at that moment (the cell's editor once it has opened).
    static void Type(const QString& text) {
        for (QChar ch : text) {
            QWidget* w = QApplication::focusWidget();
            ASSERT_NE(w, nullptr);
            QTest::keyClicks(w, QString(ch));
        }
    }
    void FocusToMarkersTakesTypingIntoTheFirstMarkersInfo() {
        StartWithAllMarkers();
        MrkForm->SetInfoVisible(false);
        form->activateWindow();
        ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == form; }));
        QTest::keyClick(form, Qt::Key_F8, Qt::ControlModifier);
        QTableWidget* info = MrkForm->sgMrkInfo;
        ASSERT_TRUE(WaitFor([info] {
            QWidget* w = QApplication::focusWidget();
            return w && (w == info || info->isAncestorOf(w));
        }));
        // The Info column shown whole: the window refitted to it.
        EXPECT_TRUE(MrkForm->InfoVisible());
        EXPECT_TRUE(MrkForm->rect().contains(info->geometry()));
        EXPECT_GE(info->geometry().width(), info->columnWidth(0));
        Type("Q of the load");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        const int row = MrkTable.Riad[1];
        ASSERT_GE(row, 1);
        ASSERT_NE(info->item(row, 0), nullptr);
        // The editor hands its text over once the key has been handled.
        WaitFor([info, row] { return !info->item(row, 0)->text().isEmpty(); });
        EXPECT_EQ(info->item(row, 0)->text().toStdString(), "Q of the load");
        EXPECT_EQ(info->item(0, 0)->text().toStdString(), "Info");

        // Leaving the Info grid (the press on the marker table moves the
        // focus) gives the focus back to the main window, and the Info
        // column is refitted to what was typed.
        QTableWidget* t = MrkForm->sgMrk;
        const QPoint at = t->visualRect(t->model()->index(row, 0)).center();
        QTest::mousePress(t->viewport(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(WaitFor([this] { return QApplication::activeWindow() == form; }));
        QTest::mouseRelease(t->viewport(), Qt::LeftButton, {}, at);
        CheckEveryTextShowsWhole(info);
    }
};

using MarkersWindowFit = MarkersWindowProgram;
using MarkersWindowFitX11 = MarkersWindowProgram;
using FocusToMarkers = MarkersWindowProgram;
using FocusToMarkersX11 = MarkersWindowProgram;

TEST_F(MarkersWindowFit, NineMarkersOnEveryChartShowWhole) {
    EveryChartShowsTheNineMarkersWhole();
}

TEST_F(MarkersWindowFitX11, NineMarkersOnEveryChartShowWhole) {
    EveryChartShowsTheNineMarkersWhole();
}

TEST_F(FocusToMarkers, TypingGoesToTheFirstMarkersInfoAndLeavingReturnsTheFocus) {
    FocusToMarkersTakesTypingIntoTheFirstMarkersInfo();
}

TEST_F(FocusToMarkersX11, TypingGoesToTheFirstMarkersInfoAndLeavingReturnsTheFocus) {
    FocusToMarkersTakesTypingIntoTheFirstMarkersInfo();
}

} // namespace
