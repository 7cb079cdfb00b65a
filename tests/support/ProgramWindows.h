#pragma once
// Runs the program block's window creation on a main window made as the
// program makes it, in a temporary user folder, and checks orders against
// the program's lists.

#include "core/Edition.h"
#include "core/Globals.h"
#include "core/Maux.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "core/WinDirs.h"
#include "support/PromptScript.h"
#include "support/TempHome.h"
#include "support/UiApp.h"
#include "ui/AutoRun.h"
#include "ui/Chld1.h"
#include "ui/Displ.h"
#include "ui/FileCmds.h"
#include "ui/First.h"
#include "ui/GrD.h"
#include "ui/IniFile.h"
#include "ui/Main.h"
#include "ui/MainEdition.h"
#include "ui/Startup.h"
#include "ui/TraceCmds.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Every item of `items` is in `order`, and they come in its order; the
// first fault is described in the result (empty: in order).
inline std::string OrderFault(const std::vector<std::string>& items,
                              const std::vector<std::string>& order) {
    std::ptrdiff_t last = -1;
    for (const std::string& it : items) {
        const auto at = std::find(order.begin(), order.end(), it);
        if (at == order.end())
            return it + " is not in the list";
        if (at - order.begin() <= last)
            return it + " comes too late";
        last = at - order.begin();
    }
    return "";
}

class ProgramWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UiApp();
        FreeGlobals();
        CreateGlobals();
        savedUserDir_ = UserDir;
        UserDir = home.Path() + "/user/";
        QDir().mkpath(QString::fromStdString(UserDir));
        MainHooks = TMainHooks{};
        form = new TForm1;
        Form1 = form;
        form->resize(900, 700);
        form->AutoIniFile = std::make_unique<TIniFile>(TForm1::GetAutoIniFilepath());
        InstallEditionShell(*form);
        form->show();
    }
    void TearDown() override {
        delete form;
        Form1 = nullptr;
        MainHooks = TMainHooks{};
        StartupHooks = TStartupHooks{};
        FreeGlobals();
        UserDir = savedUserDir_;
    }
    // Closes the main window as the program does and returns the layout
    // file's sections in file order.
    std::vector<std::string> CloseAndReadSections() {
        form->MustTerminate = true;
        EXPECT_TRUE(form->close());
        return TIniFile(TForm1::GetAutoIniFilepath()).ReadSections();
    }
    TempHome home;
    TForm1* form = nullptr;

  private:
    std::string savedUserDir_;
};

// A first start in a fresh home: the user folder made as the program makes
// it, the program folder's default files copied by the program's own
// first-start copy, and the main window opened as the program opens it (its
// place from the copied layout, the start-up with the copied automatic
// setup, the windows). Prompts go to `script`; a first start asks nothing.
class FirstStartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UiApp();
        FreeGlobals();
        CreateGlobals();
        savedUserDir_ = UserDir;
        std::string dir;
        ASSERT_EQ(ProfileSubDir(Edition::UserSubfolder, dir), ProfileDirCreated);
        UserDir = dir;
    }
    void TearDown() override {
        if (form) {
            form->MustTerminate = true;
            form->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        Form1 = nullptr;
        // What the start installed refers to the main window.
        MainHooks = TMainHooks{};
        StartupHooks = TStartupHooks{};
        SweepHooks = TSweepHooks{};
        MauxHooks = TMauxHooks{};
        FileCmdHooks = TFileCmdHooks{};
        TraceCmdHooks = TTraceCmdHooks{};
        ResultHooks = TResultHooks{};
        FreeGlobals();
        UserDir = savedUserDir_;
    }
    // The program folder: the repository's default files.
    static std::string ProgramDir() { return std::string(SELVIK_SOURCE_DIR) + "/defaults/"; }
    // `frame`: the main window's size kept in the layout file from an
    // earlier session (invalid: the default layout's).
    void Start(QSize frame = QSize()) {
        CopyDefaultFiles(ProgramDir());
        if (frame.isValid()) {
            TIniFile layout(TForm1::GetAutoIniFilepath());
            layout.WriteInteger("SelvikForm", "Width", frame.width());
            layout.WriteInteger("SelvikForm", "Height", frame.height());
            ASSERT_TRUE(layout.UpdateFile());
        }
        ParseCommandLine({});
        int status = -1;
        form = OpenMainWindow(ProgramDir(), false, status);
        ASSERT_NE(form, nullptr) << "start-up abandoned, status " << status;
        // The window system's own sizing (the maximized graph window) settles.
        QDeadlineTimer deadline(5000);
        while (Child1 && Child1->SubWindow->size() != form->MdiArea->viewport()->size() &&
               !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // One sweep as the user starts it with one-shot on: Run from the menu.
    void MeasureOnce() {
        if (!MainHooks.OneShot())
            form->Command("miOneShotClick");
        ASSERT_TRUE(MainHooks.OneShot());
        form->Command("Sweep1Click");
        QCoreApplication::processEvents();
    }

    // The graph window fills the frame: maximized in the area, its canvas
    // and the plot spread over it.
    void CheckGraphFillsTheFrame() {
        ASSERT_NE(Child1, nullptr);
        EXPECT_TRUE(Child1->SubWindow->isMaximized());
        EXPECT_EQ(Child1->SubWindow->size(), form->MdiArea->viewport()->size());
        ASSERT_NE(GraphCanvas, nullptr);
        EXPECT_EQ(GraphCanvas->Width(), Child1->width());
        EXPECT_EQ(GraphCanvas->Height(), Child1->height());
        // The plot's width follows its height; the legend beside it ends
        // near the window's right edge, leaving no wide empty strip.
        const int legendRight = PlotRight + 10 + LabelWidth;
        EXPECT_LE(legendRight, ClientWidth);
        EXPECT_GE(legendRight, ClientWidth * 9 / 10) << "plot " << PlotLeft << ".." << PlotRight;
    }

    // Every glyph button shows a drawn picture, the others their text, and
    // every button has its hint.
    void CheckToolBarGlyphs() {
        static const std::set<std::string> textFaces = {"sbGen",        "sbRecal",     "sbAddMem",
                                                        "sbDelMemLast", "sbDelMemAll", "sbMemList",
                                                        "sbMemLoad"};
        std::set<std::string> glyphs;
        for (QAction* a : form->ToolBar1->actions()) {
            const std::string name = a->objectName().toStdString();
            SCOPED_TRACE(name);
            auto* button = qobject_cast<QToolButton*>(form->ToolBar1->widgetForAction(a));
            ASSERT_NE(button, nullptr);
            // Shown whole on the bar, not folded away behind its end (a
            // button the instrument has no use for is hidden).
            if (a->isVisible()) {
                EXPECT_TRUE(button->isVisible());
                EXPECT_TRUE(form->ToolBar1->rect().contains(button->geometry()));
            }
            EXPECT_FALSE(a->toolTip().isEmpty());
            if (textFaces.count(name)) {
                EXPECT_TRUE(a->icon().isNull());
                EXPECT_FALSE(a->text().isEmpty());
                continue;
            }
            glyphs.insert(name);
            ASSERT_FALSE(a->icon().isNull());
            // The picture is drawn: not a single colour.
            const QImage img = a->icon().pixmap(20, 20).toImage();
            std::set<QRgb> colours;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    colours.insert(img.pixel(x, y));
            EXPECT_GE(colours.size(), 2u);
        }
        const std::set<std::string> expected = {
            "sbRun1",    "sbScale1",  "sbAScale",  "sbFreq1",   "sbDevRfl",  "sbDevSpe",
            "sbDevSca",  "sbLoadStp", "sbSaveStp", "sbLoadBin", "sbSaveBin", "sbLoadPic",
            "sbSavePic", "sbBlank",   "sbImpress", "sbRefresh", "sbPersis",  "sbCumul",
            "sbMaxHold", "sbSmooth",  "sbClear"};
        EXPECT_EQ(glyphs, expected);
    }

    // The lowest pixel of colour `trace` inside the plot, the leftmost of
    // equals; (-1, -1) when the trace is nowhere in the plot.
    static QPoint LowestTracePixel(TColor trace) {
        const QImage& img = GraphCanvas->Image();
        const QRgb want = ToQColor(trace).rgb() & 0xFFFFFF;
        QPoint low(-1, -1);
        for (int x = PlotLeft + 1; x < PlotRight; ++x)
            for (int y = PlotBottom - 1; y > PlotTop && y > low.y(); --y)
                if ((img.pixel(x, y) & 0xFFFFFF) == want) {
                    low = QPoint(x, y);
                    break;
                }
        return low;
    }
    // The graph's X value at a column and its Y value at a row of the plot.
    static double XAtColumn(int x) {
        return static_cast<double>(DisplObj->WinXMin + (DisplObj->WinXMax - DisplObj->WinXMin) *
                                                           (x - PlotLeft) / PlotWidth);
    }
    static double YAtRow(int y) {
        return static_cast<double>(DisplObj->WinYMax - (DisplObj->WinYMax - DisplObj->WinYMin) *
                                                           (y - PlotTop) / PlotHeight);
    }

    // The main window's picture, also written as `name` under the build
    // folder.
    QImage WritePicture(const std::string& name) {
        QDir().mkpath(SELVIK_PICTURE_DIR);
        const QImage shot = form->grab().toImage();
        EXPECT_TRUE(shot.save(QString(SELVIK_PICTURE_DIR) + "/" + QString::fromStdString(name)));
        return shot;
    }

    TempHome home;
    PromptScript script;
    TForm1* form = nullptr;

  private:
    std::string savedUserDir_;
};
