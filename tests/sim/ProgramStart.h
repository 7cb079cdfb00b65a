#pragma once
// The simulation program started in-process as its program block starts it:
// the default files copied into a fresh user folder, the program's commands
// installed, the start-up run (the default model's setup loaded), the
// windows made and the graph window laid out in the frame. Prompts go to a
// script; sweeps run from the Run button.

#include "support/ProgramWindows.h"
#include "support/PromptScript.h"

#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/TmerD.h"
#include "ui/Chld1.h"
#include "ui/Displ.h"
#include "ui/GrD.h"
#include "ui/WinCmds.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

class ProgramStartTest : public FirstStartTest {
  protected:
    void TearDown() override {
        if (GraphCanvas)
            GraphCanvas->TextLog = nullptr;
        OneShot = false;
        FirstStartTest::TearDown();
    }
    // `frame`: the main window's size kept in the layout file from an
    // earlier session (invalid: the default layout's).
    void StartAsTheProgramDoes(QSize frame = QSize()) {
        Start(frame);
        ASSERT_NE(Child1, nullptr);
        ASSERT_EQ(Child1->SubWindow->size(), form->MdiArea->viewport()->size());
        QCoreApplication::processEvents();
        ASSERT_NE(GraphCanvas, nullptr);
    }
    // A menu item or button used as the user would: it must be there and
    // enabled.
    void Use(const char* name) {
        QAction* a = form->Item(name);
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        form->Command(MenuItemHandler(a), a);
    }
    // The spectrum analyzer switched on with its device button, as a user
    // does who wants it (the default setup measures with the scalar one).
    void SpectrumOn() {
        if (!KufObj->Spe->Active)
            Use("sbDevSpe");
        ASSERT_TRUE(KufObj->Spe->Active);
    }
    // The Display menu's item for `type`, used as the user uses it.
    void ChooseDisplayType(int type) {
        QAction* item = nullptr;
        for (QAction* a : form->SubMenu("Display1")->actions())
            if (a->data().toInt() == type && !a->menu() && !a->isSeparator())
                item = a;
        ASSERT_NE(item, nullptr) << DisplTypeNames[type];
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        QCoreApplication::processEvents();
        ASSERT_EQ(DisplObj->Typ, type);
    }
    // One sweep from the Run button, to its end.
    void SweepOnce() {
        OneShot = true;
        Use("sbRun1");
        QDeadlineTimer deadline(30000);
        while (KufObj->Running && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(KufObj->Running);
        QCoreApplication::processEvents();
    }
    PromptScript prompts;
};
