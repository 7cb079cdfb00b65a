// The Run menu's sweep modes in the started simulation program: what the
// items show is what the next run does.

#include "sim/ProgramStart.h"

#include "core/Sweeps.h"

#include <QMenu>

#include <string>

namespace {

using RunMenuInTheProgram = ProgramStartTest;

// Save All Sweeps ticked, then One Shot: opening the Run menu unticks Save
// All Sweeps, and the one-shot run then records nothing and asks for no
// all-sweeps file.
TEST_F(RunMenuInTheProgram, OneShotRunRecordsNoSweepWhenSaveAllSweepsIsUnticked) {
    StartAsTheProgramDoes();
    ASSERT_NE(AllSweeps, nullptr);
    QAction* save = form->Item("miSaveAllSweeps");
    QAction* one = form->Item("miOneShot");
    QMenu* run = form->SubMenu("Run1");
    ASSERT_NE(save, nullptr);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(run, nullptr);
    const auto openRunMenu = [run] {
        run->popup(QPoint(0, 0));
        run->hide();
    };

    openRunMenu();
    ASSERT_FALSE(one->isChecked());
    ASSERT_TRUE(save->isEnabled());
    save->trigger();
    ASSERT_TRUE(save->isChecked());
    EXPECT_TRUE(SaveAllSweeps);
    one->trigger();
    openRunMenu();
    EXPECT_TRUE(one->isChecked());
    EXPECT_FALSE(save->isChecked());
    EXPECT_FALSE(SaveAllSweeps);

    prompts.Clear();
    SweepOnce();
    ASSERT_EQ(KufObj->MeasCount, KufObj->N);
    EXPECT_EQ(AllSweeps->Count(), 0);
    for (const PromptScript::Prompt& p : prompts.Prompts())
        EXPECT_NE(p.caption, "Saving All Sweeps") << p.text;
}

} // namespace
