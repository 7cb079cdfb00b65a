/*
 * Drives the four shared dialogs of TDmodul1 (save, open, colour, font) without any window
 * appearing. PromptScript records the parameters each Execute hands over and answers them in the
 * order its answers were queued. The tests check how the dialog settings map into TFileDlgParams.
 * They also check that results are written back only on OK, and that with no prompt handler set
 * every Execute returns false and changes nothing.
 */
#include "ui/Dmodul.h"

#include "support/PromptScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test gets a freshly constructed TDmodul1; no globals are involved.
class SharedDialogs : public ::testing::Test {
  protected:
    TDmodul1 dm;
};

// What the caller set reaches the dialog; options that do not belong to the
// kind of dialog do not.
TEST_F(SharedDialogs, SettingsReachTheDialogAsSet) {
    struct Case {
        const char* what;
        bool save;
        unsigned options;
        std::string initialDir, fileName;
        bool overwrite, mustExist, multi;
        std::string dirShown, nameShown;
    };
    // Overwrite prompt is passed only to a save dialog; must-exist and multi-select are passed
    // only to an open dialog. A name carrying a path is split into folder and name when InitialDir
    // is empty. A set InitialDir is kept over the path's folder.
    const Case cases[] = {
        {"save, ask before replacing", true, ofOverwritePrompt | ofHideReadOnly, "/u", "a.gra",
         true, false, false, "/u", "a.gra"},
        {"save, replace silently", true, ofHideReadOnly, "/u", "a.gra", false, false, false, "/u",
         "a.gra"},
        {"open, existing files, several", false,
         ofFileMustExist | ofAllowMultiSelect | ofOverwritePrompt, "/u", "", false, true, true,
         "/u", ""},
        {"save ignores open-only options", true, ofFileMustExist | ofAllowMultiSelect, "/u", "x",
         false, false, false, "/u", "x"},
        {"a path as name gives the folder", false, 0, "", "/data/run/kvx.exe", false, false, false,
         "/data/run", "kvx.exe"},
        {"the folder set wins over the name's", true, 0, "/u", "/data/run/VANTOR.CFG", false, false,
         false, "/u", "VANTOR.CFG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFileDlg& d = c.save ? dm.SaveDlg1 : dm.OpenDlg1;
        d.Title = "Title";
        d.DefaultExt = "gra";
        d.Filter = "Gra file (*.gra)|*.gra|Any file (*.*)|*.*";
        d.FilterIndex = 2;
        d.Options = c.options;
        d.InitialDir = c.initialDir;
        d.FileName = c.fileName;
        PromptScript script;
        // A queued cancel makes Execute return false after the parameters are recorded.
        script.CancelFile();
        EXPECT_FALSE(d.Execute());
        const auto shown = script.Of(PromptScript::Kind::File);
        ASSERT_EQ(shown.size(), 1u);
        const TFileDlgParams& p = shown[0].file;
        EXPECT_EQ(p.Save, c.save);
        EXPECT_EQ(p.Title, "Title");
        EXPECT_EQ(p.DefaultExt, "gra");
        EXPECT_EQ(p.Filter, d.Filter);
        EXPECT_EQ(p.FilterIndex, 2);
        EXPECT_EQ(p.OverwritePrompt, c.overwrite);
        EXPECT_EQ(p.FileMustExist, c.mustExist);
        EXPECT_EQ(p.MultiSelect, c.multi);
        EXPECT_EQ(p.InitialDir, c.dirShown);
        EXPECT_EQ(p.FileName, c.nameShown);
        // Cancel leaves the offered name as it was.
        EXPECT_EQ(d.FileName, c.fileName);
    }
}

TEST_F(SharedDialogs, TheSaveDialogAsksBeforeReplacingUntilTold) {
    EXPECT_TRUE(dm.SaveDlg1.Options & ofOverwritePrompt);
    EXPECT_TRUE(dm.SaveDlg1.IsSave());
    EXPECT_FALSE(dm.OpenDlg1.IsSave());
}

TEST_F(SharedDialogs, OkGivesTheChosenFilesAndFilter) {
    PromptScript script;
    // Answers are used in call order. The single file with filter index 2 answers the save dialog,
    // and the three-file list answers the open dialog, whose FileName becomes the first of them.
    script.File("/u/b.txt", 2).Files({"/u/1.cfg", "/u/2.cal", "/u/kvx.exe"});
    dm.SaveDlg1.FileName = "a.gra";
    ASSERT_TRUE(dm.SaveDlg1.Execute());
    EXPECT_EQ(dm.SaveDlg1.FileName, "/u/b.txt");
    EXPECT_EQ(dm.SaveDlg1.Files, std::vector<std::string>{"/u/b.txt"});
    EXPECT_EQ(dm.SaveDlg1.FilterIndex, 2);

    dm.OpenDlg1.Options = ofAllowMultiSelect | ofFileMustExist;
    ASSERT_TRUE(dm.OpenDlg1.Execute());
    EXPECT_EQ(dm.OpenDlg1.FileName, "/u/1.cfg");
    EXPECT_EQ(dm.OpenDlg1.Files, (std::vector<std::string>{"/u/1.cfg", "/u/2.cal", "/u/kvx.exe"}));
    // The open dialog keeps its own settings: the save dialog's answer is not
    // in it.
    EXPECT_EQ(dm.OpenDlg1.FilterIndex, 1);
    // Every queued answer must have been used.
    EXPECT_TRUE(script.AllAnswered());
}

TEST_F(SharedDialogs, ColourAndFontAreTakenOnOkOnly) {
    PromptScript script;
    TFontRec chosen;
    chosen.Name = "Arial";
    chosen.Size = 14;
    chosen.Bold = true;
    // Four answers queued in order: colour OK, colour cancel, font OK, font cancel. This matches
    // the four Execute calls below.
    script.Colour(0x00FF00).CancelColour().Font(chosen).CancelFont();

    dm.ColorDlg1.Color = 0x0000FF;
    EXPECT_TRUE(dm.ColorDlg1.Execute());
    EXPECT_EQ(dm.ColorDlg1.Color, 0x00FF00u);
    EXPECT_FALSE(dm.ColorDlg1.Execute());
    EXPECT_EQ(dm.ColorDlg1.Color, 0x00FF00u);
    const auto colours = script.Of(PromptScript::Kind::Colour);
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0].colour, 0x0000FFu); // preset shown
    EXPECT_EQ(colours[1].colour, 0x00FF00u);

    dm.FontDlg1.Font = TFontRec{};
    EXPECT_TRUE(dm.FontDlg1.Execute());
    EXPECT_EQ(dm.FontDlg1.Font, chosen);
    EXPECT_FALSE(dm.FontDlg1.Execute());
    EXPECT_EQ(dm.FontDlg1.Font, chosen);
    // The font dialog was shown the preset, an empty TFontRec.
    EXPECT_EQ(script.Of(PromptScript::Kind::Font)[0].font, TFontRec{});
    EXPECT_TRUE(script.AllAnswered());
}

// Nobody to ask (an unattended run): every dialog is cancelled and nothing
// changes.
TEST_F(SharedDialogs, WithoutAWindowEveryDialogIsCancelled) {
    // The current handler is restored at the end. EXPECT failures do not return early, so the
    // restore still runs.
    TPromptHandler* before = &PromptHandler();
    SetPromptHandler(nullptr);
    dm.SaveDlg1.FileName = "keep.gra";
    dm.ColorDlg1.Color = 0x123456;
    TFontRec f;
    f.Name = "Courier";
    dm.FontDlg1.Font = f;
    EXPECT_FALSE(dm.SaveDlg1.Execute());
    EXPECT_FALSE(dm.OpenDlg1.Execute());
    EXPECT_FALSE(dm.ColorDlg1.Execute());
    EXPECT_FALSE(dm.FontDlg1.Execute());
    EXPECT_EQ(dm.SaveDlg1.FileName, "keep.gra");
    EXPECT_EQ(dm.ColorDlg1.Color, 0x123456u);
    EXPECT_EQ(dm.FontDlg1.Font, f);
    SetPromptHandler(before);
}

} // namespace
