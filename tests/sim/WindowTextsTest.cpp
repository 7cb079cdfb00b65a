// The windows of the started simulation program show their texts whole:
// every window opened as the program holds it, its edits filled with the
// longest values they take (the others keep the default setup's), then each
// edit, label, button, group title, column title and cell measured against
// its box with the window's own font. Under the tests every family the
// windows ask for resolves to the desktop's DejaVu Sans (fonts-dejavu-core);
// a failure names the font measured. A picture of each window goes under the
// build folder.

#include "sim/ProgramStart.h"

#include "calib/DlgCable.h"
#include "calib/DlgEta.h"
#include "calib/Im3Frm.h"
#include "calib/RclFrm.h"
#include "calib/RflCal.h"
#include "calib/ScCalFrm.h"
#include "core/FreLong.h"
#include "core/NewStr.h"
#include "core/PwmFrm.h"
#include "core/TrkFrm.h"
#include "sim/DlgMdl.h"
#include "sim/FiltMain.h"
#include "support/TextCuts.h"
#include "support/WizardDriver.h"
#include "ui/DbgFrm.h"
#include "ui/DlgAbout.h"
#include "ui/DlgFreq.h"
#include "ui/DlgMemo.h"
#include "ui/DlgScale.h"
#include "ui/DlgViewF.h"
#include "ui/MswLst.h"
#include "ui/StatFrm.h"

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace {

// The widest of the texts a number field shows, with the routine it is shown
// by: the extremes of its sign, digits and exponent.
QString WidestOf(const std::vector<std::string>& texts, const QFont& font) {
    QString widest;
    for (const std::string& t : texts) {
        const QString q = QString::fromLatin1(t.c_str());
        if (textcuts::Advance(font, q) > textcuts::Advance(font, widest))
            widest = q;
    }
    return widest;
}

std::vector<std::string> Text3Samples() {
    std::vector<std::string> out;
    for (Extended v : {-9999.999L, -0.09999L, -1.234567e-12L, -1.234567e12L, -123.4567L})
        out.push_back(FloatToText3(v));
    return out;
}

std::vector<std::string> FreSamples(bool blank = false) {
    std::vector<std::string> out;
    for (int32_t count : {2147483647, 99999999, 123456789})
        out.push_back(FreToText(count, blank));
    return out;
}

class WindowTexts : public ProgramStartTest {
  protected:
    // Lets the layouts settle, writes the window's picture and measures it.
    void Check(QWidget* w, const std::string& picture) {
        ASSERT_NE(w, nullptr);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w, 2000));
        QCoreApplication::processEvents();
        QDir().mkpath(SELVIK_PICTURE_DIR);
        w->grab().save(QString(SELVIK_PICTURE_DIR) + "/" + QString::fromStdString(picture));
        const std::vector<std::string> cuts = TextCuts(w);
        std::string all;
        for (const std::string& c : cuts)
            all += "\n  " + c;
        EXPECT_TRUE(cuts.empty()) << "measured with " << FontMeasured(w) << ":" << all;
    }
    void WalkEveryWindow(const std::string& prefix);
    static void Fill(const std::vector<QLineEdit*>& edits, const QString& text) {
        for (QLineEdit* e : edits)
            e->setText(text);
    }
};

// Opens every window of the started program in turn, fills it and measures
// it; the pictures are named with `prefix`.
void WindowTexts::WalkEveryWindow(const std::string& prefix) {
    StartAsTheProgramDoes();
    TRflEta& kit = KufObj->Refl->Cal->Recal.Et;

    struct Window {
        const char* name;
        std::function<QWidget*()> open;
    };
    const std::vector<Window> windows = {
        {"im3-calculator",
         [&]() -> QWidget* {
             Use("miIm3Frm");
             TIm3Frm& f = *Im3Frm;
             // Pout and IM3 alike give an IP3 of the same value, shown bold.
             Fill({f.edOutPw, f.edIm3Pw, f.edIp3}, "-888.88");
             QTest::mouseClick(f.bEvalIp3, Qt::LeftButton);
             EXPECT_EQ(f.edIp3->text(), "-888.88");
             EXPECT_TRUE(f.edIp3->font().bold());
             return &f;
         }},
        {"model-dialog",
         [&]() -> QWidget* {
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
         }},
        {"model-dialog-lines",
         [&]() -> QWidget* {
             DlgModel->PageControl->setCurrentIndex(ModelTypeToTab(ModelLines));
             return DlgModel;
         }},
        {"cable-manager",
         [&]() -> QWidget* {
             TDlgCbl& d = *DlgCbl;
             d.FormShow();
             const QFont& font = d.edCharImp->font();
             Fill({d.edCharImp, d.edCapac, d.edVeloc, d.edTestL, d.edTestAtt, d.edTestAttPerM,
                   d.edLoAtt, d.edHiAtt},
                  WidestOf(Text3Samples(), font));
             Fill({d.edTestF, d.edLoFreq, d.edHiFreq}, WidestOf(FreSamples(), font));
             // A loss factor as the finder computes it, to thirteen digits.
             Fill({d.edCondLoss, d.edDielLoss},
                  WidestOf({FloatToTextExp(-1.234567890123e-12L, 13, true)}, font));
             return &d;
         }},
        {"cable-manager-finder",
         [&]() -> QWidget* {
             QTest::mouseClick(DlgCbl->bFindLossFact, Qt::LeftButton);
             return DlgCbl;
         }},
        {"cable-catalogue",
         [&]() -> QWidget* {
             DlgCbl->pcCable->setCurrentIndex(1);
             return DlgCbl;
         }},
        {"recalibration-standards",
         [&]() -> QWidget* {
             DlgRflEta->PriradEtaPtrTyp(&kit, 0);
             DlgRflEta->NaplnForm();
             return DlgRflEta;
         }},
        {"frequency-menu", [&]() -> QWidget* { return DlgFre; }},
        {"scale-menu", [&]() -> QWidget* { return DlgScales; }},
        {"system-status", [&]() -> QWidget* { return StatForm; }},
        {"w-meter", [&]() -> QWidget* { return PwmForm; }},
        {"scalar-calibration", [&]() -> QWidget* { return ScCalF; }},
        {"tracking-setup",
         [&]() -> QWidget* {
             TrackFrm->show();
             // The IF of type 9 shows negative.
             std::vector<std::string> fres = FreSamples(true);
             fres.push_back(FreToText(-2147483647, true));
             TrackFrm->edFshift->setText(WidestOf(fres, TrackFrm->edFshift->font()));
             return TrackFrm;
         }},
        {"about", [&]() -> QWidget* { return DlgAbou; }},
        {"debug-info", [&]() -> QWidget* { return DbgForm; }},
        {"memo", [&]() -> QWidget* { return MemoForm; }},
        {"filter",
         [&]() -> QWidget* {
             if (!FiltForm)
                 FiltForm = new TFiltForm(form);
             return FiltForm;
         }},
        {"memory-sweeps-list",
         [&]() -> QWidget* {
             Use("sbAddMem");
             Use("miMemList");
             return MswList;
         }},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        QWidget* win = w.open();
        Check(win, prefix + w.name + ".png");
        if (win && win != DlgModel && win != DlgCbl)
            win->hide();
    }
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
