#include "core/Kuf.h"

#include "calib/RflCal.h"
#include "core/Fyzika.h"
#include "core/TauxD.h"
#include "support/Near.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr int P = 7; // the sweep point every case uses

// A reflectometer whose detector laws are invalid (voltage = power), with
// coefficients at point P that give Re G = u1/u4, Im G = 0 (the plain
// voltage ratio), and every correction off.
struct ReflRig {
    TempHome home;
    TKuf k;
    TRflCal* cal = nullptr;
    ReflRig() {
        k.Refl = std::make_unique<TRefl>();
        k.Refl->Init();
        cal = k.Refl->Cal.get();
        cal->SwC4[P] = 1;
    }
    void Counts(int32_t d1, int32_t d2, int32_t d3, int32_t d4) {
        k.Refl->RawAt(1, P) = d1;
        k.Refl->RawAt(2, P) = d2;
        k.Refl->RawAt(3, P) = d3;
        k.Refl->RawAt(4, P) = d4;
    }
    complex G{};
    Extended Power = 0;
    void Run() { k.ReflectionAt(P, G, Power); }
};

int32_t Count(Extended volts) {
    return static_cast<int32_t>(std::llround(volts * CountsPerVolt));
}

TEST(KufReflectionAt, PlainVoltageRatioWithoutLawsOrCorrections) {
    struct Case {
        const char* name;
        int32_t d1, d4;
        Extended re, power;
    };
    const Case cases[] = {
        {"ratio", Count(0.5L), Count(2.0L), Count(0.5L) / static_cast<Extended>(Count(2.0L)),
         Count(2.0L) / CountsPerVolt},
        {"negative counts act as their absolute values", -Count(0.5L), -Count(2.0L),
         Count(0.5L) / static_cast<Extended>(Count(2.0L)), Count(2.0L) / CountsPerVolt},
        {"reference reading 0 is floored at 1e-8 V", Count(1e-3L), 0,
         Count(1e-3L) / CountsPerVolt / 1e-8L, 1e-8L},
    };
    for (const auto& c : cases) {
        ReflRig r;
        r.Counts(c.d1, 12345, -999, c.d4);
        r.Run();
        EXPECT_TRUE(NearRel(r.G.re, c.re, 1e-15L)) << c.name;
        EXPECT_EQ(r.G.im, 0) << c.name;
        EXPECT_TRUE(NearRel(r.Power, c.power, 1e-15L)) << c.name;
    }
}

// Detectors as the six-port model has them: detector k reads
// s |G - qk|^2 / ak, the reference s |1 + w G|^2 with w = -1/q4. The
// coefficients solved from q and a must give G back.
TEST(KufReflectionAt, SixPortModelGivesTheReflectionBack) {
    const std::array<complex, 4> q{complex{1.2L, 0.3L}, complex{-0.7L, 1.0L}, complex{-0.4L, -1.1L},
                                   complex{0.2L, 4.0L}};
    const std::array<Extended, 3> a{0.8L, 1.1L, 0.9L};
    std::array<Extended, 11> c{};
    ASSERT_TRUE(SolveSixPortPoint(q, a, c));
    complex w;
    ComplexInv(q[3], w);
    w = {-w.re, -w.im};

    const complex cases[] = {{0, 0}, {0.3L, -0.4L}, {-0.9L, 0.1L}, {0.05L, 0.7L}};
    for (const complex& g : cases) {
        ReflRig r;
        VectMaxF* sw[] = {&r.cal->SwC1, &r.cal->SwC2,  &r.cal->SwC3, &r.cal->SwC4,
                          &r.cal->SwC5, &r.cal->SwC6,  &r.cal->SwC7, &r.cal->SwC8,
                          &r.cal->SwC9, &r.cal->SwC10, &r.cal->SwC11};
        for (int j = 0; j < 11; ++j)
            (*sw[j])[P] = c[static_cast<std::size_t>(j)];
        const Extended s = 0.25L;
        auto det = [&](int k) {
            const complex d{g.re - q[k].re, g.im - q[k].im};
            return s * ComplexAbs2(d) / a[k];
        };
        const complex ref{1 + w.re * g.re - w.im * g.im, w.re * g.im + w.im * g.re};
        // Readings in volts with laws invalid; counts keep ~9 digits.
        r.Counts(Count(det(0)), Count(det(1)), Count(det(2)), Count(s * ComplexAbs2(ref)));
        r.Run();
        EXPECT_TRUE(NearAbs(r.G.re, g.re, 1e-7L)) << g.re << "," << g.im;
        EXPECT_TRUE(NearAbs(r.G.im, g.im, 1e-7L)) << g.re << "," << g.im;
    }
}

TEST(KufReflectionAt, ZeroDenominatorGivesTheInvalidMarker) {
    ReflRig r;
    r.cal->SwC1[P] = -1; // t = -r1 + 1 = 0 for r1 = 1
    r.cal->Recal.Enabled = true;
    r.cal->Recal.IsOn = true;
    r.k.Refl->SetPlaneExt(10);
    r.k.Lambda[P] = 0.3L;
    r.Counts(Count(1), 0, 0, Count(1));
    r.Run();
    EXPECT_TRUE(IsInvalidPoint(r.G));
    EXPECT_EQ(r.G.re, InvalidPointValue);
    EXPECT_EQ(r.Power, 0);
}

TEST(KufReflectionAt, PlaneExtensionWithoutAWavelengthGivesTheMarker) {
    // The table was never put through the guide wavelengths (lambda 0).
    ReflRig r;
    r.Counts(100000000, 0, 0, 200000000);
    r.k.Refl->SetPlaneExt(10);
    r.k.Lambda[P] = 0;
    r.Run();
    EXPECT_TRUE(IsInvalidPoint(r.G)) << r.G.re << "," << r.G.im;
}

TEST(KufReflectionAt, CorrectionsInOrder) {
    // G before corrections: 0.5 + 0j.
    auto rig = [] {
        auto r = std::make_unique<ReflRig>();
        r->Counts(100000000, 0, 0, 200000000);
        return r;
    };
    {
        // Plane extension off: the guide wavelength plays no part.
        auto r = rig();
        r->k.Lambda[P] = 0.001L;
        r->Run();
        EXPECT_TRUE(NearAbs(r->G.re, 0.5L, 1e-15L));
        EXPECT_EQ(r->G.im, 0);
    }
    {
        // Plane extension on: rotated by factor / lambda.
        auto r = rig();
        r->k.Refl->SetPlaneExt(25); // factor 25 pi / 250 = pi / 10
        r->k.Lambda[P] = 0.5L;      // angle pi / 5
        r->Run();
        EXPECT_TRUE(NearAbs(r->G.re, 0.5L * std::cos(M_PIl / 5), 1e-15L));
        EXPECT_TRUE(NearAbs(r->G.im, 0.5L * std::sin(M_PIl / 5), 1e-15L));
    }
    {
        // Recalibration on: (G - E1) / (E2 G - E3), then Rho[1].
        auto r = rig();
        TRflCal& c = *r->cal;
        c.SwE1re[P] = 0.1L;
        c.SwE2re[P] = 0.2L;
        c.SwE3re[P] = -1;
        c.Recal.Enabled = true;
        c.Recal.IsOn = true;
        c.Zref[1] = 75;
        c.ZrefReflection(1);
        c.Zref[0] = 50;
        c.ZrefReflection(0);
        r->Run();
        const Extended g1 = (0.5L - 0.1L) / (0.2L * 0.5L + 1);
        const Extended rho = (75.0L - 50) / (75 + 50);
        EXPECT_TRUE(NearAbs(r->G.re, (g1 + rho) / (1 + rho * g1), 1e-15L));
    }
    {
        // Recalibration off: Rho[0] is the one that counts.
        auto r = rig();
        TRflCal& c = *r->cal;
        c.Zref[1] = 75;
        c.ZrefReflection(1);
        c.Zsys = 25;
        c.ZrefReflection(0); // Zref[0] = 50 against 25
        r->Run();
        const Extended rho = (50.0L - 25) / (50 + 25);
        EXPECT_TRUE(NearAbs(r->G.re, (0.5L + rho) / (1 + rho * 0.5L), 1e-15L));
    }
}

} // namespace
