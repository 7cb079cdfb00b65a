// The standards dialog offscreen: the kit's rows, loading kits (good, of the
// wrong kind, cancelled) and every way of closing it.

#include "calib/DlgEta.h"

#include "core/WinDirs.h"
#include "support/PromptScript.h"
#include "support/TempHome.h"
#include "support/UiApp.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

std::string Cell(const TDlgRflEta& d, int row, int col) {
    const QTableWidgetItem* it = d.sgRflEta->item(row, col);
    return it ? it->text().toStdString() : std::string("<none>");
}

// The base fixture's SetUp runs first, then UiApp(). Path puts file names under UserDir, where the
// saved kits and the scripted file answers meet.
class DlgEtaTest : public TempUserDirTest {
  protected:
    void SetUp() override {
        TempUserDirTest::SetUp();
        UiApp();
    }
    std::string Path(const std::string& name) { return UserDir + name; }
};

// A default TRflEta(false) kit shows three rows: load, short and offset open. Clearing it and
// setting keys Typ1..Typ4 and Value3..Value4 gives four rows without a load, the values shown in
// column 3.
TEST_F(DlgEtaTest, RowsShowTheKitFromItsLoadOrFromStandardOne) {
    struct Case {
        const char* what;
        bool load;
        std::vector<std::vector<std::string>> rows;
    } cases[] = {
        {"load, short and offset open",
         true,
         {{"0", "FIXED LOAD", "Matched load 50 ohm", "", ""},
          {"1", "SHORT", "Flush short", "0", "mm"},
          {"2", "OPEN", "Open, offset 0.6 mm", "0.6", "mm"}}},
        {"four standards without load",
         false,
         {{"1", "SHORT", "Flush short", "0", "mm"},
          {"2", "OPEN", "Open, offset 0.6 mm", "0.6", "mm"},
          {"3", "CAPACITOR", "None", "12", ""},
          {"4", "INDUCTOR", "None", "20", ""}}},
    };
    for (const auto& c : cases) {
        TRflEta kit(false);
        if (!c.load) {
            kit.ClearStandards();
            kit.ProcessKey("Typ1", "SHORT");
            kit.ProcessKey("Typ2", "OPEN");
            kit.ProcessKey("Typ3", "CAPACITOR");
            kit.ProcessKey("Value3", "12");
            kit.ProcessKey("Typ4", "INDUCTOR");
            kit.ProcessKey("Value4", "20");
        }
        TDlgRflEta d;
        // The second argument selects the title: 0 gives "Recalibration Standards" and 1 gives
        // "Master Calibration Standards", as the last check of this test shows.
        d.PriradEtaPtrTyp(&kit, 0);
        d.NaplnForm();
        d.show();
        EXPECT_EQ(d.windowTitle().toStdString(), "Recalibration Standards") << c.what;
        EXPECT_EQ(d.lbConnStr->text().toStdString(), "NM") << c.what;
        EXPECT_EQ(d.lbZ0str->text().toStdString(), "50") << c.what;
        ASSERT_EQ(d.sgRflEta->columnCount(), 5) << c.what;
        EXPECT_EQ(d.sgRflEta->horizontalHeaderItem(2)->text().toStdString(), "Description");
        ASSERT_EQ(d.sgRflEta->rowCount(), static_cast<int>(c.rows.size())) << c.what;
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            for (int col = 0; col < 5; ++col)
                EXPECT_EQ(Cell(d, static_cast<int>(r), col),
                          c.rows[r][static_cast<std::size_t>(col)])
                    << c.what << " row " << r << " col " << col;
        // Each case's dialog is rejected before the next is built on a new kit.
        d.reject();
    }
    // The master case checks only the title, so NaplnForm is not called.
    TRflEta master(true);
    TDlgRflEta d;
    d.PriradEtaPtrTyp(&master, 1);
    d.show();
    EXPECT_EQ(d.windowTitle().toStdString(), "Master Calibration Standards");
}

// other.eta is saved as a normal kit with an extra SHORT at Typ3, and kit.met is saved as a master
// file. Only other.eta may replace the kit, and only Next keeps the replacement.
TEST_F(DlgEtaTest, LoadingAndClosingKeepOrRestoreTheKit) {
    TRflEta other(false);
    other.Info = "Other kit";
    other.ProcessKey("Typ3", "SHORT");
    ASSERT_TRUE(other.SaveFile(Path("other.eta"), false));
    TRflEta master(true);
    ASSERT_TRUE(master.SaveFile(Path("kit.met"), true));

    struct Case {
        const char* what;
        const char* file;    // chosen in the open dialog; "" cancels it
        const char* close;   // "next", "cancel", "esc", "titlebar"
        bool keepsLoaded;    // the caller ends with the loaded kit
        const char* message; // error shown, "" none
    } cases[] = {
        {"good kit, next", "other.eta", "next", true, ""},
        {"good kit, cancel", "other.eta", "cancel", false, ""},
        {"good kit, escape", "other.eta", "esc", false, ""},
        {"good kit, title bar", "other.eta", "titlebar", false, ""},
        {"master kit", "kit.met", "next", false, "\"kit.met\" is Master calibration file"},
        {"missing file", "none.eta", "next", false, "Cannnot open file: \"none.eta\""},
        {"dialog cancelled", "", "next", false, ""},
    };
    // Each case starts from a new kit and script. The script answers the open dialog with the file
    // or a cancel, and the error box, if any, with OK.
    for (const auto& c : cases) {
        TRflEta kit(false);
        kit.Info = "Shown kit";
        const std::string shownName = kit.FileName;
        PromptScript script;
        if (*c.file)
            script.File(Path(c.file));
        else
            script.CancelFile();
        if (*c.message)
            script.Button(mrOk);
        TDlgRflEta d;
        d.PriradEtaPtrTyp(&kit, 0);
        d.NaplnForm();
        d.show();
        // btLoad opens the file dialog at once, and the script has already queued its answer.
        d.btLoad->click();
        const auto boxes = script.Of(PromptScript::Kind::Message);
        ASSERT_EQ(boxes.size(), *c.message ? 1u : 0u) << c.what;
        if (*c.message) {
            EXPECT_EQ(boxes[0].text, c.message) << c.what;
        }
        // After a refused load the window shows the kit it had.
        const bool loaded = std::string(c.file) == "other.eta";
        // A loaded kit shows four rows and the shown kit three, so the row count tells which kit
        // the window holds.
        EXPECT_EQ(d.sgRflEta->rowCount(), loaded ? 4 : 3) << c.what;
        EXPECT_EQ(d.lbInfoStr->text().toStdString(), loaded ? "Other kit" : "Shown kit") << c.what;
        EXPECT_EQ(kit.FileName, loaded ? Path("other.eta") : shownName) << c.what;

        const std::string close = c.close;
        // "esc" calls reject() and "titlebar" calls close(), matching what Escape and the window's
        // close box do to a QDialog.
        if (close == "next")
            d.bNext->click();
        else if (close == "cancel")
            d.btCancel->click();
        else if (close == "esc")
            d.reject();
        else
            d.close();
        // Only Next accepts. Every rejecting way of closing puts back the kit's Info, Count and
        // FileName as they were before the load.
        EXPECT_EQ(d.result(), close == "next" ? QDialog::Accepted : QDialog::Rejected) << c.what;
        EXPECT_EQ(kit.Info.str(), c.keepsLoaded ? "Other kit" : "Shown kit") << c.what;
        EXPECT_EQ(kit.Count, c.keepsLoaded ? 3 : 2) << c.what;
        EXPECT_EQ(kit.FileName, c.keepsLoaded ? Path("other.eta") : shownName) << c.what;
        // Every queued answer must have been used, so an open dialog that was never shown also
        // fails the case.
        EXPECT_TRUE(script.AllAnswered()) << c.what;
    }
}

} // namespace
