// The simulation's about box: every module present and "Simulated", the
// server line "Simulated", and never a recommendation.

#include "SimSystem.h"
#include "calib/RflCal.h"
#include "support/UiApp.h"
#include "ui/DlgAbout.h"
#include "ui/SetApply.h"
#include "ui/SysInfo.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace {

TEST(SimulatedAboutBox, ListsEverySimulatedModuleAndNoRecommendation) {
    UiApp();
    SimSystem sys;
    // The start-up loads the simulated master calibration.
    LoadRflMasterCal(false);
    ASSERT_TRUE(sys.K().Refl->CalOK);
    TDlgAbou box;
    box.SetBestSrvNum(29);
    box.FormShow();
    EXPECT_EQ(box.lbDevInfo1->text().toStdString(),
              "DAQ\nGEN\nAUX GEN\nSPECTR ANAL\nSCALAR ANAL\nREFL\nSERVER");
    const QStringList ids = box.lbDevInfo2->text().split('\n');
    ASSERT_EQ(ids.size(), 7);
    EXPECT_EQ(ids[0].toStdString(), "Simulated");
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(ids[i].startsWith("Simulated  S/No=")) << ids[i].toStdString();
    EXPECT_EQ(ids[6].toStdString(), "Simulated");
    EXPECT_TRUE(box.lbBestSrv->text().isEmpty());
    EXPECT_EQ(SystemInfoText().ServerVersion, 0);
    EXPECT_EQ(box.lbKufInfo->text().toStdString().rfind("Simulated", 0), 0u);
}

} // namespace
