// The debug window: hidden from its creation, its tool bar's settings, and
// its own settings file rewritten whole at shutdown.

#include "ui/DbgFrm.h"

#include "core/WinDirs.h"
#include "support/PromptScript.h"
#include "support/SharedDialogs.h"
#include "support/TempHome.h"
#include "support/UiApp.h"
#include "ui/IniFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

class DebugWindow : public TempUserDirTest {};

TEST_F(DebugWindow, ToolBarSettingsAndItsOwnFile) {
    UiApp();
    // Whatever the file held before is gone after the write.
    home_.WriteFile("DbgFrm.ini", "[Old]\r\nKey=1\r\n[DbgForm]\r\nExtra=2\r\n");
    // The window is built but never shown; the tool bar captions carry the defaults 80 and 0, and
    // the memo starts in Tahoma.
    TDbgForm w;
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.bLinLen->text().toStdString(), "Line Len (80)");
    EXPECT_EQ(w.bLines->text().toStdString(), "Lines (0)");
    EXPECT_EQ(w.Memo1->font().family().toStdString(), "Tahoma");
    {
        // Answers are handed out in the order the prompts come, so the line length click must come
        // before the lines click: "120" goes to the first and "5000" to the second.
        PromptScript script;
        script.Text("120").Text("5000");
        w.bLinLen->click();
        w.bLines->click();
        EXPECT_TRUE(script.AllAnswered());
        // rfind with position 0 only matches at the start, so a result of 0 means the prompt text
        // begins with this phrase.
        EXPECT_EQ(script.Prompts()[0].text.rfind("Max line length", 0), 0u);
        EXPECT_EQ(script.Prompts()[1].text.rfind("Max lines count", 0), 0u);
    }
    EXPECT_EQ(w.bLinLen->text().toStdString(), "Line Len (120)");
    EXPECT_EQ(w.bLines->text().toStdString(), "Lines (5000)");
    // The font button is a toggle: pressing it switches the memo to Courier New at 10 points, and
    // it is saved below as bFont.Down=1.
    w.bFont->click();
    EXPECT_EQ(w.Memo1->font().family().toStdString(), "Courier New");
    EXPECT_EQ(w.Memo1->font().pointSize(), 10);
    w.bWrap->click();
    EXPECT_EQ(w.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // move sets x and y, which the file stores as Left=33 and Top=44.
    w.move(33, 44);
    w.resize(320, 210);
    // The whole file is rewritten. The [Old] section and the Extra key written above are both
    // gone, and Visible=0 because the window was never shown.
    ASSERT_TRUE(w.WriteStp());
    TIniFile ini(UserDir + "DbgFrm.ini");
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"DbgForm"});
    EXPECT_EQ(ini.Text(), "[DbgForm]\r\nVisible=0\r\nTop=44\r\nLeft=33\r\nWidth=320\r\n"
                          "Height=210\r\nLineLen=120\r\nMxLines=5000\r\nbFont.Down=1\r\n\r\n");
    // Closing empties the memo.
    w.Memo1->setPlainText("text");
    // The window is shown first so that close acts on a visible window; the memo must be empty
    // afterwards.
    w.show();
    w.close();
    EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
}

TEST_F(DebugWindow, SaveWritesTheTextWithCrLfThroughTheSharedSaveDialog) {
    UiApp();
    SharedDialogsUp dialogs;
    Dmodul1->SaveDlg1.FileName = "VANTOR.CFG"; // left by another window
    TDbgForm w;
    w.Memo1->setPlainText("first\nsecond");
    const std::string path = UserDir + "dbg.txt";
    {
        PromptScript script;
        script.File(path);
        w.bSave->click();
        const auto files = script.Of(PromptScript::Kind::File);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(files[0].file.Save);
        EXPECT_TRUE(files[0].file.OverwritePrompt);
        EXPECT_EQ(files[0].file.Title, "Save Debug Text");
        EXPECT_EQ(files[0].file.FileName, "");
    }
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), "first\r\nsecond\r\n");
    // Cancel writes nothing.
    w.Memo1->setPlainText("other");
    {
        PromptScript script;
        script.CancelFile();
        w.bSave->click();
    }
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), "first\r\nsecond\r\n");
}

} // namespace
