// The memo: its place from the layout file, its menu commands, and its text
// saved and loaded as Rich Text Format through the shared file dialogs.

#include "ui/DlgMemo.h"

#include "support/RtfRuns.h"

#include "support/PromptScript.h"
#include "support/SharedDialogs.h"
#include "support/TempHome.h"
#include "support/UiApp.h"
#include "ui/IniFile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <memory>

namespace {

// Each test gets a new TMemoForm, made in SetUp after UiApp(). The TempHome and SharedDialogsUp
// members are built when the fixture is constructed, before SetUp runs. Because memo is declared
// last, it is destroyed first, ahead of dialogs and home.
class Memo : public ::testing::Test {
  protected:
    void SetUp() override {
        UiApp();
        memo = std::make_unique<TMemoForm>();
    }
    TempHome home;
    SharedDialogsUp dialogs;
    std::unique_ptr<TMemoForm> memo;
};

// Each case writes a [MemoForm] section and passes it to FormCreate with a screen size and a
// main-window size. It then checks the resulting place, size and visibility, and checks that
// WriteLayout writes back exactly that place.
TEST_F(Memo, PlaceFromTheLayoutIsClampedToScreenAndMainWindow) {
    struct Case {
        const char* what;
        const char* section;
        QSize screen, main;
        QRect expected;
        bool visible;
    };
    // The expected rects trace the clamping. A stored 5000,5000 on a 1920x1080 screen ends at
    // 1870,1030, which is 50 pixels inside each edge. Too small a size falls back to 204x211. Any
    // size is cut to the main window: 1500x900 becomes 1000x700, and the default becomes 150x180.
    // Negative coordinates become 0,0.
    const Case cases[] = {
        {"kept as stored",
         "Visible=1\r\nTop=40\r\nLeft=30\r\nWidth=300\r\nHeight=250\r\n",
         {1920, 1080},
         {1000, 700},
         {30, 40, 300, 250},
         true},
        {"too narrow and too low: the defaults",
         "Width=50\r\nHeight=99\r\n",
         {1920, 1080},
         {1000, 700},
         {0, 0, 204, 211},
         false},
        {"the default is cut to a narrower main window",
         "Width=50\r\nHeight=50\r\n",
         {1920, 1080},
         {150, 180},
         {0, 0, 150, 180},
         false},
        {"wider than the main window",
         "Width=1500\r\nHeight=900\r\n",
         {1920, 1080},
         {1000, 700},
         {0, 0, 1000, 700},
         false},
        {"off the screen's right and bottom edges",
         "Top=5000\r\nLeft=5000\r\n",
         {1920, 1080},
         {1000, 700},
         {1870, 1030, 204, 211},
         false},
        {"negative place",
         "Top=-20\r\nLeft=-300\r\n",
         {1920, 1080},
         {1000, 700},
         {0, 0, 204, 211},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoForm m;
        m.move(0, 0);
        // The section header uses the same CRLF line endings as the stored keys that follow it.
        const std::string path =
            home.WriteFile("layout.ini", std::string("[MemoForm]\r\n") + c.section);
        TIniFile ini(path);
        m.FormCreate(&ini, c.screen, c.main);
        EXPECT_EQ(m.pos(), c.expected.topLeft());
        EXPECT_EQ(m.size(), c.expected.size());
        // Only the case with Visible=1 shows the form; every other case leaves it hidden.
        EXPECT_EQ(m.isVisible(), c.visible);
        // What is written reads back as the same place.
        TIniFile out(home.Path() + "/out.ini");
        m.WriteLayout(out);
        // The default of -1 is never an expected value, so a key that WriteLayout failed to write
        // makes the check fail.
        EXPECT_EQ(out.ReadInteger("MemoForm", "Left", -1), c.expected.left());
        EXPECT_EQ(out.ReadInteger("MemoForm", "Top", -1), c.expected.top());
        EXPECT_EQ(out.ReadInteger("MemoForm", "Width", -1), c.expected.width());
        EXPECT_EQ(out.ReadInteger("MemoForm", "Height", -1), c.expected.height());
        // The default is the opposite of the expected value, so a missing Visible key cannot pass
        // by accident.
        EXPECT_EQ(out.ReadBool("MemoForm", "Visible", !c.visible), c.visible);
        m.hide();
    }
}

// The runs differ in font, size, weight, italic, underline and colour. They are compared in the
// form MergeRuns gives, both before the save and after the load.
TEST_F(Memo, SavedTextLoadsBackWithItsRuns) {
    const std::vector<TRtfRun> runs = {
        R("Resonator at 900 MHz\n", "Times New Roman", 28, true), R("Q = 123, "),
        R("coupling 0.5", "Arial", 20, false, true, false, 0xC00000),
        R("\nchecked: ", "Courier New", 18), R("yes", "Courier New", 18, false, false, true)};
    memo->SetRuns(runs);
    EXPECT_EQ(Show(memo->Runs()), Show(MergeRuns(runs)));
    const std::string path = home.Path() + "/note.rtf";
    {
        // Each PromptScript lives in its own block, so the answer queued for the save cannot be
        // used by the load.
        PromptScript script;
        script.File(path);
        memo->Save1->trigger();
        // The save must show exactly one file dialog, and that dialog must receive the scripted
        // path.
        ASSERT_EQ(script.Of(PromptScript::Kind::File).size(), 1u);
        const TFileDlgParams p = script.Of(PromptScript::Kind::File)[0].file;
        EXPECT_TRUE(p.Save);
        EXPECT_EQ(p.Title, "Save Memo Text");
        EXPECT_EQ(p.DefaultExt, "rtf");
        // The filter is written as description|pattern pairs: one pair for RTF and one for any
        // file.
        EXPECT_EQ(p.Filter, "Rich Text Format file (*.rtf)|*.rtf|Any file (*.*)|*.*");
        EXPECT_TRUE(p.OverwritePrompt);
        EXPECT_TRUE(script.AllAnswered());
    }
    // The text is replaced first, so the final comparison shows that the load restored the saved
    // runs.
    memo->Redit1->setPlainText("something else");
    {
        PromptScript script;
        script.File(path);
        memo->Load1->trigger();
        const TFileDlgParams p = script.Of(PromptScript::Kind::File)[0].file;
        EXPECT_FALSE(p.Save);
        EXPECT_EQ(p.Title, "Load Memo Text");
        EXPECT_TRUE(p.FileMustExist);
        EXPECT_TRUE(script.Of(PromptScript::Kind::Message).empty());
    }
    EXPECT_EQ(Show(memo->Runs()), Show(MergeRuns(runs)));
}

// The cases show how the load reacts to bad files. Plain text is refused and the old "kept" stays.
// A truncated file is reported, but what was read before the end ("half rea") is kept. The \*
// group is skipped as an ignorable destination, while the unknown group and control word leave
// their text, giving "zw" with no message.
TEST_F(Memo, FilesThatAreNotRtfOrDamagedAreReported) {
    memo->SetRuns({R("kept")});
    struct Case {
        const char* what;
        const char* bytes;
        // The message must begin with this prefix immediately followed by the file's path.
        const char* message; // start of the message
        const char* text;    // the memo's text after the load
    };
    const Case cases[] = {
        {"plain text is refused", "just text\r\n", "File ", "kept"},
        {"damaged: what was read", "{\\rtf1 {\\b half} rea", "File ", "half rea"},
        {"hand-written with unknown groups", "{\\rtf1{\\*\\x y}{\\zz z}\\qq w}", "", "zw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = home.WriteFile("in.rtf", c.bytes);
        PromptScript script;
        memo->LoadRtf(path);
        const auto msgs = script.Of(PromptScript::Kind::Message);
        // An empty prefix means that no message is expected for the case.
        if (*c.message) {
            ASSERT_EQ(msgs.size(), 1u);
            // rfind with a start position of 0 only matches at the beginning, so this is a
            // starts-with test.
            EXPECT_EQ(msgs[0].text.rfind(c.message + path, 0), 0u) << msgs[0].text;
        } else {
            EXPECT_TRUE(msgs.empty());
        }
        EXPECT_EQ(memo->Redit1->toPlainText().toStdString(), c.text);
    }
    // A save that cannot be written leaves no file and says so.
    PromptScript script;
    // The folders in this path do not exist, so the save cannot create the file.
    const std::string bad = home.Path() + "/no/such/folder/x.rtf";
    script.File(bad);
    memo->Save1->trigger();
    ASSERT_EQ(script.Of(PromptScript::Kind::Message).size(), 1u);
    // The failed save must leave no file behind, not even a partial one.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(bad)));
}

// Text without a colour of its own, loaded or typed, is drawn in the
// colour scheme's text colour and saved without a colour.
TEST_F(Memo, TextWithoutColourFollowsTheColourScheme) {
    // The editor's palette is set to a near-black base and near-white text.
    QPalette dark = memo->Redit1->palette();
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, QColor(0xF0, 0xF0, 0xF0));
    memo->Redit1->setPalette(dark);
    memo->resize(400, 200);
    memo->show();
    // Another editor's file that names no colour.
    const std::string other = home.WriteFile(
        "other.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs48 Dark scheme}");
    ASSERT_TRUE(memo->LoadRtf(other));
    // The background is 0x20, so a pixel lighter than 0xC0 can only come from text drawn in the
    // palette's light text colour.
    const QImage shot = memo->Redit1->viewport()->grab().toImage();
    int brightest = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            brightest = std::max(brightest, QColor(shot.pixel(x, y)).lightness());
    EXPECT_GT(brightest, 0xC0) << "the text is not drawn in the scheme's light text colour";

    memo->Redit1->clear();
    // Typed text carries no colour of its own, so its single run must report RtfAutoColour.
    QTest::keyClicks(memo->Redit1, "typed");
    std::vector<TRtfRun> runs = memo->Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Text.toStdString(), "typed");
    EXPECT_EQ(runs[0].Colour, RtfAutoColour);
    const std::string path = home.Path() + "/typed.rtf";
    {
        PromptScript script;
        script.File(path);
        memo->Save1->trigger();
    }
    const std::string saved = ReadWholeFile(path);
    // \cf is RTF's colour-index control word; its absence means the text was saved with no colour.
    EXPECT_EQ(saved.find("\\cf"), std::string::npos) << saved;
    memo->Redit1->clear();
    ASSERT_TRUE(memo->LoadRtf(path));
    runs = memo->Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Colour, RtfAutoColour);
}

// Runs of blanks typed in the memo reach a word processor as typed: the
// saved file names its generator, and loads back unchanged.
TEST_F(Memo, SavedFileNamesItsGeneratorAndKeepsBlanks) {
    memo->show();
    // The typed text has leading, doubled and trailing blanks and a pair of tabs, all of which
    // must survive the round trip.
    QTest::keyClicks(memo->Redit1, "  a  b   c ");
    QTest::keyClick(memo->Redit1, Qt::Key_Return);
    QTest::keyClicks(memo->Redit1, "x\t\ty  ");
    const QString typed = memo->Redit1->toPlainText();
    ASSERT_EQ(typed.toStdString(), "  a  b   c \nx\t\ty  ");
    const std::vector<TRtfRun> runs = memo->Runs();
    const std::string path = home.Path() + "/blanks.rtf";
    {
        PromptScript script;
        script.File(path);
        memo->Save1->trigger();
        EXPECT_TRUE(script.Of(PromptScript::Kind::Message).empty());
    }
    const std::string saved = ReadWholeFile(path);
    // The generator is written as the ignorable {\*\generator ...;} destination.
    EXPECT_NE(saved.find("{\\*\\generator " + RtfGenerator().toStdString() + ";}"),
              std::string::npos)
        << saved;
    memo->Redit1->clear();
    ASSERT_TRUE(memo->LoadRtf(path));
    EXPECT_EQ(memo->Redit1->toPlainText(), typed);
    EXPECT_EQ(Show(memo->Runs()), Show(runs));
}

// Files as a word processor writes them: a table's cells stay apart, every
// kind of underline is the underline, a NUL is no text; a save of what was
// loaded loads back the same.
TEST_F(Memo, WordProcessorFilesLoadAndSaveAgainUnchanged) {
    // The shared header holds a font table, a colour table, a generator group and a paragraph
    // reset; each case's body follows it.
    const std::string head = "{\\rtf1\\ansi\\deff4\\adeff0\\deflang1033{\\fonttbl{\\f0\\froman"
                             "\\fprq2\\fcharset0 Times New Roman;}{\\f3\\fswiss\\fprq2\\fcharset0 "
                             "Liberation Sans;}}{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0"
                             "\\blue0;}{\\*\\generator LibreOffice/7.4;}"
                             "\\pard\\plain \\s0\\ltrpar\\cf0\\f3\\fs24\\lang1033 ";
    struct Case {
        const char* what;
        std::string body;
        const char* text;       // the memo's text
        const char* underlined; // its underlined characters, in order
    };
    const Case cases[] = {
        {"a table of two rows",
         "{\\loch Before}\\par \\trowd\\trql\\ltrrow\\trpaddft3\\cellx4819\\cellx9638\\pard\\plain "
         "\\s0\\cf0\\f3\\fs24\\intbl\\ql\\ltrpar{\\loch A1}\\cell\\pard\\plain "
         "\\s0\\intbl\\ql{\\loch "
         "B1}\\cell\\row\\pard\\trowd\\trql\\cellx4819\\cellx9638\\pard\\plain \\s0\\intbl{\\loch "
         "A2}\\par \\pard\\plain \\s0\\intbl{\\loch second para}\\cell\\pard\\plain \\s0\\intbl"
         "\\loch\\cell\\row\\pard\\pard\\plain \\s0\\f3\\fs24{\\loch After}\\par }",
         "Before\nA1\tB1\nA2\nsecond para\t\nAfter\n", ""},
        {"underlines of every kind",
         "{\\loch Kinds: }{\\loch\\uldb\\ulc0\\loch double}{\\loch  }{\\loch\\uld\\ulc0\\loch "
         "dotted}{\\loch  }{\\loch\\ulthdashd\\ulc0\\loch thick}{\\loch  }{\\loch\\ulw\\ulc0\\loch "
         "words}{\\loch  }{\\loch\\ululdbwave\\ulc2\\loch wave}{\\loch\\ul\\ulc0 single\\ulnone  "
         "plain.}\\par }",
         "Kinds: double dotted thick words wavesingle plain.\n",
         "doubledottedthickwordswavesingle"},
        {"zero bytes in the text", std::string("{\\loch a\\'00b") + '\0' + "c}\\par }", "abc\n",
         ""},
    };
    // std::string is used for the NUL case so the raw NUL byte stays in the body; a plain literal
    // would end at it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string in = home.WriteFile("in.rtf", head + c.body);
        PromptScript script;
        ASSERT_TRUE(memo->LoadRtf(in));
        EXPECT_TRUE(script.Of(PromptScript::Kind::Message).empty());
        EXPECT_EQ(memo->Redit1->toPlainText().toStdString(), c.text);
        const std::vector<TRtfRun> loaded = memo->Runs();
        std::string underlined;
        for (const TRtfRun& r : loaded)
            if (r.Underline)
                underlined += r.Text.toStdString();
        EXPECT_EQ(underlined, c.underlined);
        const std::string out = home.Path() + "/out.rtf";
        // The file saved from what was loaded must load back to the same runs, so nothing is lost
        // on a second pass.
        ASSERT_TRUE(memo->SaveRtf(out));
        memo->Redit1->clear();
        ASSERT_TRUE(memo->LoadRtf(out));
        EXPECT_EQ(Show(memo->Runs()), Show(loaded));
    }
}

// With no selection, Copy and Font each show the single "No text selected" prompt, and the
// clipboard keeps "before".
TEST_F(Memo, CopyAndFontNeedASelection) {
    memo->Redit1->setPlainText("abc def");
    QApplication::clipboard()->setText("before");
    for (QAction* a : {memo->Copy2, memo->Font1}) {
        SCOPED_TRACE(a->objectName().toStdString());
        PromptScript script;
        a->trigger();
        ASSERT_EQ(script.Prompts().size(), 1u);
        EXPECT_EQ(script.Prompts()[0].text, "No text selected");
    }
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "before");
    // With "def" selected: copied, and the chosen font goes to it only.
    QTextCursor c = memo->Redit1->textCursor();
    // This selects characters 4 to 7 of "abc def", which is "def".
    c.setPosition(4);
    c.setPosition(7, QTextCursor::KeepAnchor);
    memo->Redit1->setTextCursor(c);
    memo->Copy2->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "def");
    // The ChooseFont hook is replaced, so no dialog appears; its true return is taken as an
    // accepted choice.
    memo->ChooseFont = [](QFont& f) {
        f = QFont("Courier New");
        f.setPointSize(14);
        f.setBold(true);
        return true;
    };
    memo->Font1->trigger();
    const std::vector<TRtfRun> runs = memo->Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].Text.toStdString(), "abc ");
    EXPECT_FALSE(runs[0].Bold);
    EXPECT_EQ(runs[1].Text.toStdString(), "def");
    EXPECT_EQ(runs[1].Font.toStdString(), "Courier New");
    // The 14 pt choice is stored as 28 half points.
    EXPECT_EQ(runs[1].HalfPoints, 28);
    EXPECT_TRUE(runs[1].Bold);
}

// The shared font dialog opens preset to the selection's font: Arial at 20 half points shows as
// size 10. The chosen Courier New 12 italic becomes 24 half points on "def" only.
TEST_F(Memo, FontItemBorrowsTheSharedFontDialog) {
    memo->SetRuns({R("abc ", "Arial", 20), R("def", "Arial", 20)});
    QTextCursor c = memo->Redit1->textCursor();
    c.setPosition(4);
    c.setPosition(7, QTextCursor::KeepAnchor);
    memo->Redit1->setTextCursor(c);
    TFontRec chosen;
    chosen.Name = "Courier New";
    chosen.Size = 12;
    chosen.Italic = true;
    {
        PromptScript script;
        script.Font(chosen);
        memo->Font1->trigger();
        const auto fonts = script.Of(PromptScript::Kind::Font);
        ASSERT_EQ(fonts.size(), 1u);
        // Preset to the selection's font.
        EXPECT_EQ(fonts[0].font.Name, "Arial");
        EXPECT_EQ(fonts[0].font.Size, 10);
    }
    {
        PromptScript script;
        // The cancelled second dialog must leave the first choice in place, as the runs below
        // confirm.
        script.CancelFont();
        memo->Font1->trigger();
    }
    const std::vector<TRtfRun> runs = memo->Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].Font.toStdString(), "Arial");
    EXPECT_EQ(runs[1].Font.toStdString(), "Courier New");
    EXPECT_EQ(runs[1].HalfPoints, 24);
    EXPECT_TRUE(runs[1].Italic);
}

TEST_F(Memo, TimeAndDateReplaceTheSelection) {
    memo->Redit1->setPlainText("at XX.");
    QTextCursor c = memo->Redit1->textCursor();
    // This selects positions 3 to 5, the "XX" that the date replaces.
    c.setPosition(3);
    c.setPosition(5, QTextCursor::KeepAnchor);
    memo->Redit1->setTextCursor(c);
    memo->Date1->trigger();
    // The expected date uses the system locale's short format, so the test does not depend on one
    // locale.
    const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    EXPECT_EQ(memo->Redit1->toPlainText(), "at " + date + ".");
    // Each item's shortcut is checked as well.
    EXPECT_EQ(memo->Time1->shortcut(), QKeySequence("Ctrl+T"));
    EXPECT_EQ(memo->Date1->shortcut(), QKeySequence("Ctrl+D"));
}

} // namespace
