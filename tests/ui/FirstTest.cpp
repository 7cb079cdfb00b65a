// The instrument program's block: the windows that follow the main window
// come in the program's order, and the layout file's sections in theirs.

#include "core/PwmFrm.h"
#include "core/TrkFrm.h"
#include "support/ProgramWindows.h"
#include "ui/Chld1.h"
#include "ui/InputFrm.h"
#include "ui/MsgFrm.h"
#include "ui/StatFrm.h"

namespace {

const std::vector<std::string> WindowOrder = {
    "TDbgForm",   "TStatForm",  "TMrkForm",    "TChild1",  "TDlgScales", "TDlgRflEta", "TMemoForm",
    "TDlgAbou",   "TDlgFre",    "TDlgViewFre", "TPwmForm", "TDlgCbl",    "TRclF",      "TScCalF",
    "TResonForm", "TInputForm", "TTrackFrm",   "TIm3Frm",  "TMswList",   "TMsgForm"};

const std::vector<std::string> SectionOrder = {"SelvikForm", "ChildForm", "PwmForm", "ResonForm",
                                               "StatusForm", "TrackFrm",  "Im3Frm",  "MemoForm",
                                               "MrkForm",    "MswList"};

using InstrumentProgramWindows = ProgramWindowsTest;

TEST_F(InstrumentProgramWindows, FollowTheMainWindowInTheProgramsOrder) {
    const std::vector<std::string> made = CreateProgramWindows(*form);
    EXPECT_EQ(OrderFault(made, WindowOrder), "");
    // The windows this build has are all made, each once, and are the
    // program's windows.
    for (const char* w :
         {"TStatForm", "TChild1", "TDlgFre", "TDlgViewFre", "TInputForm", "TMswList", "TMsgForm",
          "TDbgForm", "TMemoForm", "TDlgAbou", "TPwmForm", "TTrackFrm"})
        EXPECT_EQ(std::count(made.begin(), made.end(), w), 1) << w;
    EXPECT_NE(StatForm, nullptr);
    EXPECT_NE(Child1, nullptr);
    EXPECT_NE(InputForm, nullptr);
    EXPECT_NE(MsgForm, nullptr);
    EXPECT_NE(PwmForm, nullptr);
    EXPECT_NE(TrackFrm, nullptr);
    // The order list itself is the program's.
    EXPECT_EQ(EditionWindowOrder(), WindowOrder);
}

TEST_F(InstrumentProgramWindows, CloseWritesTheLayoutSectionsInTheFilesOrder) {
    // A section added by hand goes at the next close.
    home.WriteFile("user/Selvik0.ini", "[Mine]\r\nKey=1\r\n[StatusForm]\r\nVisible=0\r\n");
    form->AutoIniFile = std::make_unique<TIniFile>(TForm1::GetAutoIniFilepath());
    CreateProgramWindows(*form);
    const std::vector<std::string> sections = CloseAndReadSections();
    // The debug window wrote its own file instead of a section here.
    EXPECT_TRUE(TIniFile(UserDir + "DbgFrm.ini").SectionExists("DbgForm"));
    EXPECT_EQ(OrderFault(sections, SectionOrder), "");
    for (const char* s :
         {"SelvikForm", "ChildForm", "MemoForm", "StatusForm", "PwmForm", "TrackFrm"})
        EXPECT_EQ(std::count(sections.begin(), sections.end(), s), 1) << s;
}

} // namespace
