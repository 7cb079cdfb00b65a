// The simulation program's block: its windows come in its own order (the
// status window before the debug window, the filter window, the busy
// notice, the model dialog and the data module), and its layout file has
// the model dialog's section after the resonator window's.

#include "core/PwmFrm.h"
#include "core/TrkFrm.h"
#include "sim/DlgMdl.h"
#include "sim/FiltMain.h"
#include "support/ProgramWindows.h"
#include "ui/Chld1.h"
#include "ui/DlgBusyM.h"
#include "ui/InputFrm.h"
#include "ui/MsgFrm.h"
#include "ui/StatFrm.h"

namespace {

const std::vector<std::string> WindowOrder = {
    "TStatForm", "TDbgForm", "TMrkForm",    "TChild1",    "TDlgScales", "TDlgRflEta",
    "TMemoForm", "TDlgAbou", "TDlgViewFre", "TPwmForm",   "TDlgCbl",    "TFiltForm",
    "TRobimM",   "TRclF",    "TScCalF",     "TResonForm", "TDlgModel",  "TTrackFrm",
    "TIm3Frm",   "TMswList", "TDmodul1",    "TDlgFre"};

const std::vector<std::string> SectionOrder = {"SelvikForm", "ChildForm",  "PwmForm",  "ResonForm",
                                               "ModelForm",  "StatusForm", "TrackFrm", "Im3Frm",
                                               "MemoForm",   "MrkForm",    "MswList"};

using SimulationProgramWindows = ProgramWindowsTest;

TEST_F(SimulationProgramWindows, FollowTheMainWindowInTheProgramsOrder) {
    const std::vector<std::string> made = CreateProgramWindows(*form);
    EXPECT_EQ(OrderFault(made, WindowOrder), "");
    for (const char* w :
         {"TStatForm", "TChild1", "TDlgViewFre", "TFiltForm", "TRobimM", "TDlgModel", "TDlgFre",
          "TDbgForm", "TMemoForm", "TDlgAbou", "TPwmForm", "TTrackFrm"})
        EXPECT_EQ(std::count(made.begin(), made.end(), w), 1) << w;
    EXPECT_NE(FiltForm, nullptr);
    EXPECT_NE(DlgModel, nullptr);
    EXPECT_NE(PwmForm, nullptr);
    EXPECT_NE(TrackFrm, nullptr);
    // The busy notice exists hidden; the input and message windows are made
    // only when first needed.
    ASSERT_NE(RobimM, nullptr);
    EXPECT_FALSE(RobimM->isVisible());
    EXPECT_EQ(InputForm, nullptr);
    EXPECT_EQ(MsgForm, nullptr);
    EXPECT_EQ(EditionWindowOrder(), WindowOrder);
}

TEST_F(SimulationProgramWindows, CloseWritesTheLayoutSectionsInTheFilesOrder) {
    CreateProgramWindows(*form);
    const std::vector<std::string> sections = CloseAndReadSections();
    // The debug window wrote its own file instead of a section here.
    EXPECT_TRUE(TIniFile(UserDir + "DbgFrm.ini").SectionExists("DbgForm"));
    EXPECT_EQ(OrderFault(sections, SectionOrder), "");
    for (const char* s :
         {"SelvikForm", "ChildForm", "MemoForm", "ModelForm", "StatusForm", "PwmForm", "TrackFrm"})
        EXPECT_EQ(std::count(sections.begin(), sections.end(), s), 1) << s;
}

} // namespace
