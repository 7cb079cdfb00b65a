#include "calib/ResonFrm.h"

#include "core/FreLong.h"
#include "core/Fyzika.h"
#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "sim/Model.h"
#include "ui/TmerD.h"

#include "SimSystem.h"
#include "support/Near.h"
#include "support/UiApp.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include <cmath>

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

} // namespace
