// The windows of the started simulation program show their texts whole:
// the texts walk (support/WindowWalk.h) over every window the menus and tool
// buttons open, the simulation's own windows (the model dialog and the
// filter window) among them.

#include "sim/ProgramStart.h"

#include "calib/RclFrm.h"
#include "sim/DlgMdl.h"
#include "sim/FiltMain.h"
#include "support/WindowWalk.h"
#include "ui/DlgViewF.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTableView>

#include <string>
#include <vector>

namespace {

using namespace windowwalk;

class WindowTexts : public ProgramStartTest {
  protected:
    void Check(QWidget* w, const std::string& picture) { CheckWindowTexts(w, picture); }
    void WalkEveryWindow(const std::string& prefix);
};

// Opens every window of the started program in turn, fills it and measures
// it; the pictures are named with `prefix`.
void WindowTexts::WalkEveryWindow(const std::string& prefix) {
    StartAsTheProgramDoes();
    std::vector<TWalkWindow> windows =
        SharedWalkWindows({[this](const char* name) { Use(name); }, [this] { SweepOnce(); }});
    // The model dialog's pages, then the cable manager it opens.
    const std::vector<TWalkWindow> model = {
        {"model-dialog",
         [this]() -> QWidget* {
             Use("Model1");
             TDlgModel& d = *DlgModel;
             const QString widest = WidestOf(Text3Samples(), d.edRcNoise->font());
             d.EDResFreq->setText(WidestOf(FreSamples(), d.EDResFreq->font()));
             Fill({d.edRcNoise, d.edTrNoise, d.EDMag, d.EDPhase, d.EDUnloadedQuality,
                   d.EDCouplFactor, d.edInputL, d.edOutputL, d.edRload, d.edSerL1, d.edSerC1,
                   d.edParL1, d.edParC1, d.edSerL2, d.edSerC2, d.edParL2, d.edParC2, d.edCharImp,
                   d.edVeloc},
                  widest);
             // The cable's loss factors as the cable manager's finder leaves them.
             Fill({d.edKc, d.edKd},
                  WidestOf({NormalizeNumberText(FloatToTextExp(-1.234567890123e-12L, 13, true), 1,
                                                true)},
                           d.edKc->font()));
             return &d;
         },
         {},
         false,
         true},
        {"model-dialog-lines",
         []() -> QWidget* {
             DlgModel->PageControl->setCurrentIndex(ModelTypeToTab(ModelLines));
             return DlgModel;
         },
         {},
         false,
         true},
    };
    windows.insert(windows.begin() + 1, model.begin(), model.end());
    windows.push_back({"filter", [this]() -> QWidget* {
                           if (!FiltForm)
                               FiltForm = new TFiltForm(form);
                           return FiltForm;
                       }});
    WalkWindows(windows, prefix);
}

TEST_F(WindowTexts, EveryWindowShowsItsLongestValuesWhole) {
    WalkEveryWindow("texts-");
}

// The same on a real X screen: its font resolution and its platform's
// metrics.
using WindowTextsX11 = WindowTexts;

TEST_F(WindowTextsX11, EveryWindowShowsItsLongestValuesWholeOnTheDesktop) {
    WalkEveryWindow("texts-x11-");
}

// The frequency dialog's View lists the default setup's 401 points in a
// window as tall as the screen's work area lets it be: every row when they
// fit, else the work area's height, never the few rows of a small window.
TEST_F(WindowTexts, FrequencyViewIsAsTallAsTheScreenAllows) {
    StartAsTheProgramDoes();
    ASSERT_NE(DlgFre, nullptr);
    ASSERT_EQ(KufObj->N, 401);
    DlgFre->show();
    bool seen = false;
    ModalDriver drive([&](QWidget* w) {
        if (w != DlgViewFre)
            return;
        seen = true;
        QTableView* grid = DlgViewFre->SGViewFreq;
        const int rows = DlgViewFre->View().Rows;
        const int rowHeight = grid->verticalHeader()->defaultSectionSize();
        const int shown = grid->viewport()->height() / rowHeight;
        const QRect work = DlgViewFre->screen()->availableGeometry();
        EXPECT_TRUE(shown >= rows || DlgViewFre->frameGeometry().height() >= work.height() * 9 / 10)
            << shown << " of " << rows << " rows in a window of "
            << DlgViewFre->frameGeometry().height() << " px on a work area of " << work.height();
        EXPECT_GE(shown, std::min(rows, 20));
        Check(DlgViewFre, "texts-measurement-frequencies.png");
        DlgViewFre->accept();
    });
    QTest::mouseClick(DlgFre->bViewF, Qt::LeftButton);
    EXPECT_TRUE(seen);
    DlgFre->hide();
}

// The recalibration wizard's LOAD box shows each standard's caption whole,
// from the kit's load to its last standard.
TEST_F(WindowTexts, RecalibrationWizardShowsEveryStandardsCaptionWhole) {
    StartAsTheProgramDoes();
    TRclF rcl(form);
    rcl.Eta = &KufObj->Refl->Cal->Recal.Et;
    rcl.LastStd = rcl.Eta->Count;
    rcl.jpos = 1;
    for (int32_t j = 0; j <= rcl.Eta->Count; ++j) {
        SCOPED_TRACE("standard " + std::to_string(j));
        rcl.jload = j;
        rcl.UpdateStatus();
        std::string caption;
        rcl.Eta->StandardCaption(j, 1, caption, false);
        EXPECT_EQ(rcl.edLoad->text().toStdString(), caption);
        Check(&rcl, "texts-recalibration-" + std::to_string(j) + ".png");
    }
}

} // namespace
