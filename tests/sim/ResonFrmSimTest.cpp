#include "calib/ResonFrm.h"

#include "core/FreLong.h"
#include "core/Fyzika.h"
#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "sim/Model.h"
#include "ui/TmerD.h"

#include "SimSystem.h"
#include "sim/ProgramStart.h"
#include "support/Near.h"
#include "support/UiApp.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The resonator window on the default model of the simulation edition (a
// 900 MHz absorption dip, unloaded Q 123, coupling 0.5), measured without
// noise over six loaded bandwidths on either side.
TEST(ResonFrmSim, DefaultModelIsMeasuredWithEveryMethod) {
    UiApp();
    SimSystem sys;
    ASSERT_NE(ModelObj, nullptr);
    TModel& m = *ModelObj;
    ASSERT_EQ(m.Typ, ModelResonator);
    const Extended fo = m.Freson, qo = m.Quality, k = m.Coupling;
    const Extended ql = qo / (1 + k);
    TKuf& kuf = sys.K();
    kuf.N = 2048;
    for (int i = 0; i < kuf.N; ++i) {
        kuf.Fr[i] = static_cast<int32_t>(
            std::llround(static_cast<double>((fo + (12.0L * i / (kuf.N - 1) - 6) * fo / ql) / 10)));
        const Extended f = FreToHz(kuf.Fr[i]);
        MeasSca[i] = PowerRatioToDb(m.Transmission(f));
        MeasRfl[i] = m.Reflection(f);
    }
    const int32_t oldShown = ShownPoints;
    ShownPoints = kuf.N;
    TResonForm form(nullptr);
    for (int type : {0, 2}) {
        kuf.Refl->Active = type == 0;
        kuf.Skalar->Active = type != 0;
        kuf.Spe->Active = false;
        form.SetPeakDipIndex(type);
        for (int method = 0; method < (type == 0 ? 1 : 4); ++method) {
            SCOPED_TRACE(::testing::Message() << "type " << type << " method " << method);
            form.cbMethod->setCurrentIndex(method);
            form.cbMethodChange();
            // The model's dip is 3.5 dB deep: the Advanced method's level
            // and its first estimate (Simple 1 at 3 dB on the smoothed
            // trace) must stay inside it, so nothing is smoothed.
            if (method == 3) {
                form.edDbForS->setText("2");
                form.edSmooth->setText("0");
            }
            form.FindReson();
            ASSERT_TRUE(form.Reso.Valid);
            EXPECT_TRUE(NearAbs(form.Reso.Fo, fo, 0.01L * fo / ql));
            EXPECT_TRUE(NearRel(form.Reso.Ql, ql, 0.01L));
            EXPECT_TRUE(NearRel(form.Reso.Qo, qo, 0.01L));
            EXPECT_TRUE(NearRel(form.Reso.Cpl, k, 0.01L));
        }
    }
    ShownPoints = oldShown;
}

// The pass/fail panel always speaks of the evaluation just shown. The
// default model is swept once without noise and evaluated from the window in
// sequences: a verdict first, then another response type, source or a failed
// evaluation. The scalar analyzer sees the resonator's transmission peak
// (loaded Q 41, unloaded 123), the reflectometer its reflection (loaded Q
// 82, unloaded 123); a dip is not found in it.
using ResonatorVerdict = ProgramStartTest;

TEST_F(ResonatorVerdict, FollowsEveryEvaluation) {
    StartAsTheProgramDoes();
    ASSERT_NE(ResonForm, nullptr);
    ASSERT_EQ(ModelObj->Typ, ModelResonator);
    ModelObj->Runcert = 0;
    ModelObj->TrUncert = 0;
    ASSERT_TRUE(KufObj->Refl->Active);
    ASSERT_TRUE(KufObj->Skalar->Active);
    SweepOnce();
    ASSERT_EQ(KufObj->MeasCount, KufObj->N);
    Use("miReson");
    TResonForm& w = *ResonForm;
    QTest::mouseClick(w.cbTestOn, Qt::LeftButton);
    ASSERT_TRUE(w.cbTestOn->isChecked());

    enum Src { MeasPts, CalcPts, QLoaded, QUnload };
    enum class Verdict { Pass, Fail, None };
    enum Type { Refl, Peak, Dip };
    enum class How { Evaluate, DrawFit, ReflectometerOff };
    struct Step {
        Type type;
        Src src;
        const char* minQ;
        Verdict verdict;
        How how = How::Evaluate;
    };
    struct Sequence {
        const char* what;
        std::vector<Step> steps;
    };
    const Sequence sequences[] = {
        {"reflection after a peak, measured points",
         {{Peak, MeasPts, "10", Verdict::Pass}, {Refl, MeasPts, "10", Verdict::None}}},
        {"reflection after a peak, calculated points",
         {{Peak, CalcPts, "10", Verdict::Pass}, {Refl, CalcPts, "10", Verdict::None}}},
        {"reflection after a peak, loaded Q",
         {{Peak, QLoaded, "60", Verdict::Fail}, {Refl, QLoaded, "60", Verdict::Pass}}},
        {"reflection after a peak, unloaded Q",
         {{Peak, QUnload, "1000", Verdict::Fail}, {Refl, QUnload, "100", Verdict::Pass}}},
        {"measured points after a reflection",
         {{Refl, QLoaded, "10", Verdict::Pass}, {Refl, MeasPts, "10", Verdict::None}}},
        {"failed evaluation after a passing one",
         {{Peak, QLoaded, "10", Verdict::Pass}, {Dip, QLoaded, "10", Verdict::None}}},
        {"failed evaluation on measured points",
         {{Peak, MeasPts, "10", Verdict::Pass}, {Dip, MeasPts, "10", Verdict::None}}},
        {"reflection fit drawn after a peak",
         {{Peak, QLoaded, "60", Verdict::Fail},
          {Refl, QLoaded, "60", Verdict::Pass, How::DrawFit}}},
        {"reflectometer switched off",
         {{Refl, QLoaded, "10", Verdict::Pass},
          {Refl, QLoaded, "10", Verdict::None, How::ReflectometerOff}}},
    };
    const auto text = [](const QLabel* l) { return l->text().trimmed().toStdString(); };
    for (const Sequence& seq : sequences) {
        for (std::size_t i = 0; i < seq.steps.size(); ++i) {
            const Step& s = seq.steps[i];
            SCOPED_TRACE(::testing::Message() << seq.what << ", step " << i + 1);
            QTest::mouseClick(w.rgPeakDip->button(s.type), Qt::LeftButton);
            w.cbSrcCurve->setCurrentIndex(s.src);
            w.edMinQ->setText(s.minQ);
            if (s.how == How::ReflectometerOff) {
                Use("sbDevRfl");
                ASSERT_FALSE(KufObj->Refl->Active);
            }
            if (s.how == How::DrawFit)
                QTest::mouseClick(w.sbSmart, Qt::LeftButton);
            else
                QTest::mouseClick(w.bEval, Qt::LeftButton);

            const QColor panel = w.Panel1->palette().color(QPalette::Window);
            if (s.verdict == Verdict::None) {
                EXPECT_EQ(text(w.lbJbvQ), "Invalid");
                EXPECT_EQ(text(w.lbQstatus), "No data");
                EXPECT_EQ(panel, QColor(0xF0, 0xF0, 0xF0));
            } else {
                const bool pass = s.verdict == Verdict::Pass;
                EXPECT_EQ(text(w.lbQstatus), pass ? "Pass" : "Fail");
                EXPECT_EQ(panel, pass ? QColor(0, 255, 0) : QColor(255, 0, 0));
                // The value compared is the one the window shows.
                if (s.src == QLoaded)
                    EXPECT_EQ(text(w.lbJbvQ), text(w.lbQuaL));
                else if (s.src == QUnload)
                    EXPECT_EQ(text(w.lbJbvQ), text(w.lbQo));
                else
                    EXPECT_GT(w.lbJbvQ->text().toDouble(), 10);
            }
            if (s.type == Dip) {
                EXPECT_EQ(text(w.lbQuaL), "Error");
                // No frequency of an earlier fit is offered as this one's.
                EXPECT_EQ(text(w.lbFreq), "");
            }
        }
    }
    for (const auto& p : prompts.Prompts())
        ADD_FAILURE() << "shown: " << p.text;
}

} // namespace
