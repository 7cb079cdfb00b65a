// The simulation program in time-domain mode as a user reaches it, from the
// Display menu or by loading a setup saved in that mode: the spectrum
// power-sum label goes while the mode lasts (the spectrum analyzer is off)
// and comes back when a frequency display is chosen again; the TDR menu's
// Envelope item names the envelope in the chart's axis title.

#include "sim/ProgramStart.h"

#include "calib/Tdr.h"
#include "core/Spe_m.h"
#include "ui/Displ.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QRect>

#include <string>
#include <utility>
#include <vector>

namespace {

class TdrFromMenus : public ProgramStartTest {
  protected:
    // The axis title the chart drew last ("<type> vs. <x axis>").
    std::string LastAxisTitle() const {
        for (auto it = texts.rbegin(); it != texts.rend(); ++it)
            if (it->second.find(" vs. ") != std::string::npos)
                return it->second;
        return {};
    }
    void ChooseFromDisplayMenu(int type) {
        for (QAction* a : form->SubMenu("Display1")->actions())
            if (MenuItemHandler(a) == "DisplayTypeClick" && a->data().toInt() == type) {
                ASSERT_TRUE(a->isEnabled());
                form->Command(MenuItemHandler(a), a);
                return;
            }
        ADD_FAILURE() << "no Display menu item for type " << type;
    }
    std::vector<std::pair<QRect, std::string>> texts;
};

TEST_F(TdrFromMenus, PowerSumLabelIsHiddenInTheModeAndBackAfterIt) {
    StartAsTheProgramDoes();
    SpectrumOn();
    Use("miViewSpePw");
    ASSERT_TRUE(KufObj->Spe->Active);
    ASSERT_TRUE(Child1->lbSpePow->isVisible());

    Use("TDR2");
    ASSERT_TRUE(DisplObj->IsTdrDisplay());
    EXPECT_FALSE(KufObj->Spe->Active);
    EXPECT_FALSE(Child1->lbSpePow->isVisible());
    // A time-domain sweep does not bring it back.
    SweepOnce();
    ASSERT_TRUE(TdrObj->ValidC);
    EXPECT_FALSE(Child1->lbSpePow->isVisible());
    // The switch itself stays on.
    EXPECT_TRUE(form->ShowSpePow);

    ChooseFromDisplayMenu(DtLogMag);
    ASSERT_FALSE(DisplObj->IsTdrDisplay());
    EXPECT_TRUE(KufObj->Spe->Active);
    EXPECT_TRUE(Child1->lbSpePow->isVisible());
    EXPECT_TRUE(prompts.Prompts().empty());
}

TEST_F(TdrFromMenus, ASetupWithATimeDomainDisplayLoadsWithoutThePowerSum) {
    StartAsTheProgramDoes();
    SpectrumOn();
    Use("miViewSpePw");
    Use("TDR2");
    ASSERT_TRUE(DisplObj->IsTdrDisplay());
    const std::string path = home.Path() + "/tdr.stp";
    prompts.File(path).Text("time domain");
    Use("sbSaveStp");
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
    ChooseFromDisplayMenu(DtLogMag);
    ASSERT_TRUE(Child1->lbSpePow->isVisible());

    // The setup's comment is shown on loading.
    prompts.File(path).Button(mrOk);
    Use("sbLoadStp");
    EXPECT_TRUE(prompts.AllAnswered());
    ASSERT_TRUE(DisplObj->IsTdrDisplay());
    EXPECT_TRUE(form->ShowSpePow);
    EXPECT_FALSE(KufObj->Spe->Active);
    EXPECT_FALSE(Child1->lbSpePow->isVisible());
    EXPECT_TRUE(form->Item("TDR1")->isVisible());
    EXPECT_FALSE(prompts.AnyUnexpected());
}

TEST_F(TdrFromMenus, EnvelopeItemNamesTheEnvelopeInTheAxisTitle) {
    StartAsTheProgramDoes();
    Use("TDR2");
    ASSERT_TRUE(DisplObj->IsTdrDisplay());
    SweepOnce();
    ASSERT_TRUE(TdrObj->ValidC);
    GraphCanvas->TextLog = &texts;
    const std::string type = DisplTypeNames[DisplObj->Typ];

    Use("miEnvel");
    EXPECT_EQ(TdrObj->DataManip, 1);
    const std::string on = LastAxisTitle();
    EXPECT_EQ(on.rfind(type + " Envl vs. ", 0), 0u) << on;

    texts.clear();
    Use("miEnvel");
    EXPECT_EQ(TdrObj->DataManip, 0);
    const std::string off = LastAxisTitle();
    EXPECT_EQ(off.rfind(type + " vs. ", 0), 0u) << off;
    EXPECT_EQ(off.find("Envl"), std::string::npos) << off;
    EXPECT_TRUE(prompts.Prompts().empty());
}

} // namespace
