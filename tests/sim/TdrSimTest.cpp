// The simulated time-domain computation transforms each bin's reflection as
// the model's time-domain method changes it.

#include "sim/TdrSim.h"

#include "support/Near.h"
#include "support/TdrRig.h"

#include <gtest/gtest.h>

namespace {

TEST(TdrSimMethod, ChangesEachReflectionByTheModelsMethod) {
    struct Case {
        int32_t how;
        Extended re, im, wantRe, wantIm;
    };
    const Case cases[] = {
        {0, 0.3L, -0.4L, 0.3L, -0.4L},
        {1, 0.3L, -0.4L, 2 * (0.09L + 0.3L + 0.16L), 0},
        {2, 0.3L, -0.4L, 0.6L, 0},
        {7, 0.3L, -0.4L, 0.3L, -0.4L},
    };
    for (const Case& c : cases) {
        Extended re = c.re, im = c.im;
        ApplyTdrMethod(c.how, re, im);
        EXPECT_TRUE(NearAbs(re, c.wantRe, 1e-18L)) << c.how;
        EXPECT_TRUE(NearAbs(im, c.wantIm, 1e-18L)) << c.how;
    }
}

// One echo rho at FFT index d. The vector method shows it at d alone; the
// real-only "Wiltron" spectrum is an even one, so the echo also appears
// mirrored at Nfft - d. The spectrum itself is never changed.
TEST(TdrSimMethod, ComputationUsesTheMethodAndKeepsTheSpectrum) {
    for (const int32_t how : {0, 2}) {
        TdrRig r;
        TdrModelMethod = [how] { return how; };
        r.tdr.MethodFT = 1;
        r.tdr.Fmin = 1;
        r.tdr.PlanFrequencies();
        r.tdr.ValidF = true;
        const int32_t d = 40;
        r.Reflections({{0.25L, d * r.tdr.BinTime}});
        const auto spec = r.tdr.SpecRe;
        r.Compute();
        const int32_t n = r.tdr.Nfft;
        EXPECT_TRUE(NearAbs(r.tdr.ResRe[d], 0.25L, 1e-3L)) << how;
        EXPECT_TRUE(NearAbs(r.tdr.ResRe[n - d], how == 2 ? 0.25L : 0, 1e-3L)) << how;
        EXPECT_EQ(r.tdr.SpecRe, spec);
        TdrModelMethod = nullptr;
    }
}

} // namespace
