// The simulation program's main window at a first start: the graph window
// fills the frame as the default layout says, the tool bar shows a picture
// on every glyph button and text on the others, and a picture of it is
// written under the build folder.

#include "support/ProgramWindows.h"
#include "ui/Chld1.h"
#include "ui/ToolIcons.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

#include <set>

namespace {

// Buttons whose face the program gives as text.
const std::set<std::string> TextFaces = {"sbGen",       "sbRecal",   "sbAddMem", "sbDelMemLast",
                                         "sbDelMemAll", "sbMemList", "sbMemLoad"};

using TollakFirstStartPicture = FirstStartPictureTest;

TEST_F(TollakFirstStartPicture, GraphFillsTheFrameAndEveryGlyphButtonHasAPicture) {
    form->show();
    CreateProgramWindows(*form);
    ASSERT_NE(Child1, nullptr);
    EXPECT_TRUE(Child1->SubWindow->isMaximized());
    // The maximized graph window follows the area's size once laid out.
    QDeadlineTimer deadline(5000);
    while (Child1->SubWindow->size() != form->MdiArea->viewport()->size() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(Child1->SubWindow->size(), form->MdiArea->viewport()->size());
    std::set<std::string> glyphs;
    for (QAction* a : form->ToolBar1->actions()) {
        const std::string name = a->objectName().toStdString();
        SCOPED_TRACE(name);
        auto* button = qobject_cast<QToolButton*>(form->ToolBar1->widgetForAction(a));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(a->toolTip().isEmpty());
        if (TextFaces.count(name)) {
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
        "sbRun1",    "sbScale1",  "sbAScale",  "sbFreq1",   "sbDevRfl",  "sbDevSpe",  "sbDevSca",
        "sbLoadStp", "sbSaveStp", "sbLoadBin", "sbSaveBin", "sbLoadPic", "sbSavePic", "sbBlank",
        "sbImpress", "sbRefresh", "sbPersis",  "sbCumul",   "sbMaxHold", "sbSmooth",  "sbClear"};
    EXPECT_EQ(glyphs, expected);
    QDir().mkpath(SELVIK_PICTURE_DIR);
    EXPECT_TRUE(form->grab().save(QString(SELVIK_PICTURE_DIR) + "/first-start-tollak.png"));
}

} // namespace
