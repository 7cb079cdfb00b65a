// A sweep after leaving the time domain, on a real X server: the
// time-domain band's data shown as a sweep on LogMag must leave the graph
// with the next run (Clear on), which then shows what a full redraw of the
// new sweep shows, with nothing of the band's coarse curve under it. The
// pictures go under the build folder (pictures/after-tdr-*.png).

#include "ProgramStart.h"

#include "support/GraphOnScreen.h"

#include "calib/Tdr.h"
#include "ui/Displ.h"
#include "ui/TmerD.h"

#include <QMenu>
#include <QTest>

#include <functional>
#include <string>

namespace {

class SweepAfterTdrX11 : public ProgramStartTest {
  protected:
    void SetUp() override {
        ProgramStartTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb")
            << "these tests need a real X server (ctest -L x11 under xvfb-run)";
    }
    // A continuous run from F9, stopped with Esc half-way through its first
    // sweep (the key pressed when the graph takes that point's drawing).
    void StoppedRun() {
        OneShot = false;
        const auto flush = SweepHooks.FlushGraph;
        bool pressed = false;
        SweepHooks.FlushGraph = [&] {
            if (flush)
                flush();
            if (!pressed && KufObj->MeasCount >= KufObj->N / 2) {
                pressed = true;
                QTest::keyClick(Child1, Qt::Key_Escape);
            }
        };
        QTest::keyClick(Child1, Qt::Key_F9);
        QDeadlineTimer deadline(30000);
        while (KufObj->Running && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        SweepHooks.FlushGraph = flush;
        ASSERT_FALSE(KufObj->Running);
        ASSERT_TRUE(pressed);
        QCoreApplication::processEvents();
    }
    // Time domain from its menu item, one sweep there, back to LogMag: the
    // band's data shown as the sweep.
    void LeaveTdrWithItsBand() {
        Use("TDR2");
        ASSERT_TRUE(DisplObj->IsTdrDisplay());
        SweepOnce();
        ASSERT_TRUE(TdrObj->ValidC);
        ChooseDisplayType(DtLogMag);
        ASSERT_TRUE(DataValid);
        ASSERT_EQ(form->PanelText(1).rfind("Data valid only in TDR band:", 0), 0u);
        ExpectGraphShowsFullRedraw("after-tdr-band");
    }
};

TEST_F(SweepAfterTdrX11, TheNextSweepLeavesNothingOfTheTimeDomainBand) {
    StartAsTheProgramDoes();
    ASSERT_TRUE(ClearBeforeRun);
    struct Run {
        const char* name;
        std::function<void()> run;
        bool whole; // the sweep reached its last point
    };
    const Run runs[] = {
        {"one-shot", [this] { SweepOnce(); }, true},
        {"stopped", [this] { StoppedRun(); }, false},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        ASSERT_NO_FATAL_FAILURE(LeaveTdrWithItsBand());
        ASSERT_NO_FATAL_FAILURE(r.run());
        ASSERT_GT(KufObj->MeasCount, 0);
        EXPECT_EQ(KufObj->MeasCount == KufObj->N, r.whole);
        EXPECT_EQ(ShownPoints, KufObj->MeasCount);
        ExpectGraphShowsFullRedraw(std::string("after-tdr-") + r.name + "-swept", true);
    }
}

} // namespace
