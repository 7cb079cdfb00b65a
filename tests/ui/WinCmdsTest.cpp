// The Window, View and Help menus: the four arrangements as geometry, the
// tool windows shown and hidden and the focus moved through the menu items,
// and help pages for every keyword the program asks for.

#include "ui/WinCmds.h"

#include "support/ProgramWindows.h"
#include "support/PromptScript.h"
#include "ui/DbgFrm.h"
#include "ui/DevCmds.h"
#include "ui/DispCmds.h"
#include "ui/DlgAbout.h"
#include "ui/DlgMemo.h"
#include "ui/HelpPages.h"
#include "ui/MrkFrm.h"
#include "ui/StatFrm.h"

#include <QAction>
#include <QDir>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

namespace {

// A frame of 1000 x 700 at (20, 30) with a 25-pixel menu bar, on a
// 1920 x 1080 screen whose work area ends above a 40-pixel task bar. The
// graph's font is 13 pixels high with 6-pixel digits and a 30-pixel legend
// strip; its window adds 8 x 30 pixels of frame and title bar.
TArrangeInput Sizes(int ako) {
    TArrangeInput in;
    in.Ako = ako;
    in.Work = QRect(0, 0, 1920, 1040);
    in.Frame = QRect(20, 30, 1000, 700);
    in.ClientHeight = 675;
    in.SbarHeight = 20;
    in.ToolBarHeight = 30;
    in.ToolBarVisible = true;
    in.Metrics = TTextMetrics{10, 6, 13, 30};
    in.ChildFrame = QSize(8, 30);
    in.ScreenWidth = 1920;
    in.Tools = {QSize(250, 150), QSize(204, 211), QSize(420, 173)};
    in.ToolVisible = {true, true, true};
    in.Pwm = QSize(300, 120);
    in.Dbg = QSize(400, 300);
    return in;
}

TEST(Arrangement, GeometryOfTheFourKinds) {
    struct Case {
        const char* what;
        TArrangeInput in;
        QRect frame;
        bool maximized;
        int childHeight, childWidth;
        // Markers, memo, status: (-1, -1) for a hidden window.
        std::array<QPoint, 3> tools;
        QPoint pwm, dbg;
    };
    std::vector<Case> cases;
    // Normal: frame kept; column from just below the menu and tool bar
    // (30 + 25 - 2 + 30 = 83), right edges 5 pixels inside the frame. The
    // graph window 621 high gives a canvas of 621 - 30 - 1 = 590 and a plot
    // from 26 to 590 - 6 - 2 x 15 = 554, 528 high and round(528 x 1.15) =
    // 607 wide from 7 x 6 + 1 = 43: client width 650 + 30 + 6.
    cases.push_back({"normal",
                     Sizes(0),
                     QRect(20, 30, 1000, 700),
                     false,
                     675 - 20 - 4 - 30,
                     686,
                     {QPoint(765, 83), QPoint(811, 233), QPoint(595, 444)},
                     QPoint(1615, 83),
                     QPoint(1515, 735)});
    {
        // Tool bar hidden: the graph is no shorter by it, the column starts
        // at the client's top. Plot 558 high, 642 wide: 43 + 642 + 36.
        TArrangeInput in = Sizes(0);
        in.ToolBarVisible = false;
        cases.push_back({"normal without tool bar",
                         in,
                         QRect(20, 30, 1000, 700),
                         false,
                         675 - 20 - 4,
                         721,
                         {QPoint(765, 53), QPoint(811, 203), QPoint(595, 414)},
                         QPoint(1615, 53),
                         QPoint(1515, 735)});
    }
    {
        // Max frame with the memo hidden: the status window right below
        // the markers window; the frame takes the work area. The graph
        // window 961 high has a plot 868 high, so round(998.2) = 998 wide:
        // the window widens with it to 43 + 998 + 36.
        TArrangeInput in = Sizes(1);
        in.ToolVisible[1] = false;
        cases.push_back({"max frame, memo hidden",
                         in,
                         QRect(0, 0, 1920, 1040),
                         false,
                         1015 - 20 - 4 - 30,
                         1077,
                         {QPoint(1665, 53), QPoint(-1, -1), QPoint(1495, 203)},
                         QPoint(1615, 53),
                         QPoint(1515, 735)});
    }
    cases.push_back({"max child",
                     Sizes(2),
                     QRect(20, 30, 1000, 700),
                     true,
                     0,
                     0,
                     {QPoint(765, 83), QPoint(811, 233), QPoint(595, 444)},
                     QPoint(1615, 83),
                     QPoint(1515, 735)});
    {
        // Everything hidden: the power meter and debug windows still move.
        TArrangeInput in = Sizes(3);
        in.ToolVisible = {false, false, false};
        cases.push_back({"max frame and child, all hidden",
                         in,
                         QRect(0, 0, 1920, 1040),
                         true,
                         0,
                         0,
                         {QPoint(-1, -1), QPoint(-1, -1), QPoint(-1, -1)},
                         QPoint(1615, 53),
                         QPoint(1515, 735)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TArrangeResult r = ArrangeLayout(c.in);
        EXPECT_EQ(r.Frame, c.frame);
        EXPECT_EQ(r.ChildMaximized, c.maximized);
        if (!c.maximized) {
            EXPECT_EQ(r.ChildHeight, c.childHeight);
            EXPECT_EQ(r.ChildClientWidth, c.childWidth);
        }
        for (std::size_t i = 0; i < 3; ++i)
            if (c.tools[i] != QPoint(-1, -1)) {
                EXPECT_EQ(r.Tools[i], c.tools[i]) << i;
                // Right edges 5 pixels inside the frame's.
                EXPECT_EQ(r.Tools[i].x() + c.in.Tools[i].width(),
                          c.frame.left() + c.frame.width() - 5);
            }
        EXPECT_EQ(r.Pwm, c.pwm);
        EXPECT_EQ(r.Dbg, c.dbg);
    }
}

using WindowMenus = ProgramWindowsTest;

TEST_F(WindowMenus, EveryItemHasItsCommand) {
    // As the program block installs them: the markers and tracking items
    // belong to the display and device command units.
    InstallDevCmds(*form);
    InstallDisplayCommands(*form);
    CreateProgramWindows(*form);
    InstallWindowCommands(*form);
    for (const char* item : {"ArrNrml",      "ArrForm",     "ArrChld",  "ArrFrmChld", "FocusMain",
                             "miFocusToMrk", "FocusMemo",   "ViewStat", "ViewMrk",    "ViewMemo",
                             "miViewGenPw",  "miViewSpePw", "ViewPwm",  "ViewTime",   "miViewDbg",
                             "miTBar",       "miViewTrk",   "miTrkStp", "HlpCont",    "About1"}) {
        SCOPED_TRACE(item);
        QAction* a = form->Item(item);
        ASSERT_NE(a, nullptr);
        const std::string handler = MenuItemHandler(a);
        ASSERT_FALSE(handler.empty());
        EXPECT_TRUE(form->HasCommand(handler)) << handler;
    }
}

TEST_F(WindowMenus, ViewItemsToggleWindowsAndFocusItemsShowThem) {
    CreateProgramWindows(*form);
    InstallWindowCommands(*form);
    ASSERT_NE(MemoForm, nullptr);
    ASSERT_NE(DbgForm, nullptr);
    ASSERT_NE(StatForm, nullptr);
    struct Case {
        const char* item;
        QWidget* window;
    };
    const Case cases[] = {{"ViewMemo", MemoForm}, {"miViewDbg", DbgForm}, {"ViewStat", StatForm}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        c.window->hide();
        form->Item(c.item)->trigger();
        EXPECT_TRUE(c.window->isVisible());
        form->Item(c.item)->trigger();
        EXPECT_FALSE(c.window->isVisible());
    }
    // The memo keeps its text when closed; the focus item shows it again.
    MemoForm->Redit1->setPlainText("note");
    form->Item("FocusMemo")->trigger();
    EXPECT_TRUE(MemoForm->isVisible());
    EXPECT_EQ(MemoForm->Redit1->toPlainText().toStdString(), "note");
    if (MrkForm) {
        MrkForm->hide();
        MrkForm->sgMrkInfo->hide();
        form->Item("miFocusToMrk")->trigger();
        EXPECT_TRUE(MrkForm->isVisible());
        EXPECT_TRUE(MrkForm->sgMrkInfo->isVisibleTo(MrkForm));
    }
    // The tool bar: inverted, nothing else.
    const bool bar = form->ToolBar1->isVisible();
    form->Item("miTBar")->trigger();
    EXPECT_EQ(form->ToolBar1->isVisible(), !bar);
    form->Item("miTBar")->trigger();
    EXPECT_EQ(form->ToolBar1->isVisible(), bar);
    // The View menu's checks follow the windows when it opens.
    MemoForm->show();
    DbgForm->hide();
    form->UpdateViewMenu();
    EXPECT_TRUE(form->Item("ViewMemo")->isChecked());
    EXPECT_FALSE(form->Item("miViewDbg")->isChecked());
    // An arrangement places the visible memo at the frame's right edge,
    // the window border included.
    form->Item("ArrNrml")->trigger();
    const QRect g = form->frameGeometry();
    EXPECT_EQ(MemoForm->x() + MemoForm->frameGeometry().width(), g.left() + g.width() - 5);
}

TEST_F(WindowMenus, AboutItemShowsTheBoxWithTheRecommendedServer) {
    CreateProgramWindows(*form);
    InstallWindowCommands(*form);
    ASSERT_NE(DlgAbou, nullptr);
    bool shown = false;
    QTimer::singleShot(0, [&shown] {
        shown = DlgAbou->isVisible();
        DlgAbou->accept();
    });
    form->Item("About1")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(DlgAbou->BestSrv, 29);
}

TEST(HelpPages, EveryKeywordHasAPageAndOpensInTheBrowser) {
    const std::string folder = std::string(SELVIK_SOURCE_DIR) + "/help/";
    struct Case {
        std::string keyword;
        const char* page;
    };
    const Case cases[] = {
        {"Introduction", "introduction.html"},
        {"How to Start Measurement", "how-to-start-measurement.html"},
        {"Establishing Communication", "establishing-communication.html"},
        {"establishing communication", "establishing-communication.html"},
        {"How to Select Measurement Frequencies", "how-to-select-measurement-frequencies.html"},
        {"Markers", "markers.html"},
        {"Spe Power Sum", "spe-power-sum.html"},
        {"Spectrum Analyzer Tracking Measurement", "spectrum-analyzer-tracking-measurement.html"},
        {"Gated Response", "gated-response.html"},
        {"Finding Cable Loss Factors", "finding-cable-loss-factors.html"},
        {"Cable Manager", "cable-manager.html"},
        {"Intermodulation Calculator", "intermodulation-calculator.html"},
        {"Reflectometer Recalibration", "reflectometer-recalibration.html"},
        {"Scalar Calibration", "scalar-calibration.html"},
        {"Resonator Measurement", "resonator-measurement.html"},
        {HelpContextKeyword(2), "installing-the-server.html"},
        {HelpContextKeyword(170), "no-device-enabled.html"},
    };
    std::vector<QUrl> opened;
    const auto saved = HelpBrowser;
    HelpBrowser = [&opened](const QUrl& u) {
        opened.push_back(u);
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(HelpPageName(c.keyword), c.page);
        PromptScript script;
        opened.clear();
        EXPECT_TRUE(ShowHelpIn(folder, c.keyword));
        EXPECT_TRUE(script.Prompts().empty());
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(folder + c.page)));
    }
    // No page, or no browser: a clear message, nothing opened.
    {
        PromptScript script;
        opened.clear();
        EXPECT_FALSE(ShowHelpIn(folder, "No Such Topic"));
        EXPECT_TRUE(opened.empty());
        ASSERT_EQ(script.Prompts().size(), 1u);
        EXPECT_EQ(script.Prompts()[0].text, "No help page for \"No Such Topic\" is installed (" +
                                                folder + "no-such-topic.html)");
    }
    HelpBrowser = [](const QUrl&) { return false; };
    {
        PromptScript script;
        EXPECT_FALSE(ShowHelpIn(folder, "Markers"));
        ASSERT_EQ(script.Prompts().size(), 1u);
        EXPECT_NE(script.Prompts()[0].text.find("could not be opened"), std::string::npos);
    }
    HelpBrowser = saved;
    EXPECT_EQ(HelpContextKeyword(99), "");
}

} // namespace
