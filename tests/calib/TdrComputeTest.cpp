// The time-domain computation end to end: both transform methods on the
// same spectrum, known reflections found at their times and distances, the
// step response of a load, the display values, gating between markers and
// the way back onto the sweep.

#include "support/Near.h"
#include "support/PromptScript.h"
#include "support/TdrRig.h"

#include "calib/TauxD.h"
#include "core/Fyzika.h"
#include "core/TmerD.h"
#include "ui/TauxD.h"
#include "ui/TmerD.h"

#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr Extended Pi = std::numbers::pi_v<Extended>;
constexpr Extended C0 = 299792458;
constexpr int32_t MHz = 100000; // 10 Hz counts

// The grid of 10 MHz .. 3 GHz (FirstBin 2) or from bin 1 up.
void Grid(TdrRig& r, int32_t numBits, bool fromBinOne) {
    r.tdr.NumBits = numBits;
    r.tdr.Fmin = fromBinOne ? 1 : 10 * MHz;
    r.tdr.Fmax = 3000 * MHz;
    r.tdr.PlanFrequencies();
    r.tdr.ValidF = true;
}

// The response with `method` at FFT times 0 .. Nfft-1 (chirp-Z sampled on
// the same times), from the spectrum as it stands.
std::vector<Extended> Response(TdrRig& r, int32_t method, int32_t manip, int32_t window,
                               bool step) {
    TTdr& t = r.tdr;
    t.Bstep = step;
    t.MakeWindow(window, t.WinTab.data());
    MakeTwiddles(t.Nfft, t.TwCos.data(), t.TwSin.data());
    t.Tmin = 0;
    t.Dt = t.BinTime;
    t.NxFT = t.Nfft;
    std::fill(t.ResRe.begin(), t.ResRe.end(), Extended{0});
    std::fill(t.ResIm.begin(), t.ResIm.end(), Extended{0});
    t.SetError(0);
    t.Compute(method, manip, t.ResRe.data(), t.ResIm.data(), t.WinTab.data(), step);
    return {t.ResRe.begin(), t.ResRe.begin() + t.Nfft};
}

TEST(TdrCompute, FftAndChirpZGiveTheSameResponse) {
    TdrRig r;
    Grid(r, 10, true);
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    for (const bool withDc : {false, true}) {
        // A measured spectrum leaves bin 0 empty; a gated one fills it.
        for (int32_t k = 0; k <= r.tdr.LastBin; ++k) {
            r.tdr.SpecRe[k] = (k > 0 || withDc) ? u(rng) : 0;
            r.tdr.SpecIm[k] = (k > 0 || withDc) ? u(rng) : 0;
        }
        for (int32_t window = WinRect; window <= WinMax; ++window)
            for (const int32_t manip : {0, 1})
                for (const bool step : {false, true}) {
                    const auto fft = Response(r, 1, manip, window, step);
                    const auto czt = Response(r, 0, manip, window, step);
                    Extended peak = 0;
                    for (const Extended v : fft)
                        peak = std::max(peak, std::fabs(v));
                    for (std::size_t n = 0; n < fft.size(); ++n)
                        ASSERT_TRUE(NearAbs(czt[n], fft[n], 1e-12L * peak))
                            << "dc " << withDc << " window " << window << " manip " << manip
                            << " step " << step << " at " << n;
                }
    }
}

// A reflection gamma delayed by d whole FFT steps reads gamma at index d
// (FFT) and at time d * BinTime (chirp-Z), whatever the window. One object
// through several transform lengths: its kept tables follow each length.
TEST(TdrCompute, ImpulseOfAKnownDelayReadsItsReflection) {
    TdrRig r;
    const int32_t d = 37;
    const Extended gamma = -0.42L;
    for (const int32_t bits : {10, 7, 11, 10}) {
        Grid(r, bits, false);
        for (int32_t k = 0; k <= r.tdr.LastBin; ++k) {
            const Extended a = -2 * Pi * k * d / r.tdr.Nfft;
            r.tdr.SpecRe[k] = k >= r.tdr.FirstBin ? gamma * std::cos(a) : 0;
            r.tdr.SpecIm[k] = k >= r.tdr.FirstBin ? gamma * std::sin(a) : 0;
        }
        for (int32_t window = WinRect; window <= WinMax; ++window) {
            EXPECT_TRUE(NearAbs(Response(r, 1, 0, window, false)[d], gamma, 1e-15L))
                << bits << " " << window;
            EXPECT_TRUE(NearAbs(Response(r, 0, 0, window, false)[d], gamma, 1e-15L))
                << bits << " " << window;
            // The envelope is the magnitude.
            EXPECT_TRUE(NearAbs(Response(r, 1, 1, window, false)[d], -gamma, 1e-15L))
                << bits << " " << window;
        }
    }
}

// The step response of a load is a square wave of the grid's period: the
// level after the step minus the level before it is the reflection, for
// every window and for a custom window of any level.
TEST(TdrCompute, StepResponseOfALoadHasItsReflectionAsPlateau) {
    TdrRig r;
    Grid(r, 12, true);
    ASSERT_EQ(r.tdr.FirstBin, 1);
    const Extended gamma = 0.4L;
    for (int32_t k = 0; k <= r.tdr.LastBin; ++k) {
        r.tdr.SpecRe[k] = k >= 1 ? gamma : 0;
        r.tdr.SpecIm[k] = 0;
    }
    r.tdr.A1custom = 2 * 0.42L; // Blackman at twice the level
    r.tdr.A2custom = 2 * 0.5L;
    r.tdr.A3custom = 2 * 0.08L;
    r.tdr.A4custom = 0;
    const int32_t n = r.tdr.Nfft;
    for (int32_t window = WinRect; window <= WinCustom; ++window)
        for (const int32_t method : {0, 1}) {
            const auto y = Response(r, method, 0, window, true);
            const Extended height = y[n / 4] - y[3 * n / 4];
            EXPECT_TRUE(NearRel(height, gamma, 2e-3L))
                << "window " << window << " method " << method << ": " << double(height);
        }
}

// A fault on a line with velocity factor 0.66 at 7.3 m shows at its time,
// air distance and line distance, with both methods, within one X step.
TEST(TdrCompute, FaultOnALineShowsAtItsDistance) {
    const Extended V = 0.66L, L = 7.3L;
    const Extended tau = 2 * L / (V * C0);
    struct Kind {
        int32_t kind;
        Extended where, shownTo;
    };
    const Kind kinds[] = {
        {XkTime, tau / 2 * 1e9L, 100}, {XkAir, tau * C0 / 2, 20}, {XkLine, L, 15}};
    for (const Kind& k : kinds)
        for (const int32_t method : {0, 1}) {
            TdrRig r;
            r.cable.Data.V = V;
            r.tdr.Window = WinRaisedCos;
            r.tdr.MethodFT = static_cast<uint8_t>(method);
            r.tdr.NxFT = 1001;
            r.SetXKind(k.kind);
            r.SetXRange(0, k.shownTo);
            Grid(r, 10, false);
            r.Reflections({{0.05L, 0}, {0.3L, tau}});
            r.tdr.Invalidate("TPCW");
            r.Compute();
            ASSERT_EQ(r.tdr.GetError(), 0);
            int32_t best = 0;
            for (int32_t i = 0; i < r.tdr.XCount; ++i) {
                const int32_t a = method == 1 ? (r.tdr.XFirst + i) % r.tdr.Nfft : i;
                const int32_t b = method == 1 ? (r.tdr.XFirst + best) % r.tdr.Nfft : best;
                if (r.tdr.XVals[i] > k.where / 2 && r.tdr.ResRe[a] > r.tdr.ResRe[b])
                    best = i;
            }
            const Extended step = r.tdr.Dt / r.tdr.XScale;
            EXPECT_LE(std::fabs(r.tdr.XVals[best] - k.where), step)
                << "kind " << k.kind << " method " << method << ": " << double(r.tdr.XVals[best]);
            EXPECT_EQ(r.displ.Nx, r.tdr.XCount);
            EXPECT_EQ(r.displ.XValues[best], r.tdr.XVals[best]);
        }
}

TEST(TdrXAxis, FftIndexWindowAndChirpZPoints) {
    TdrRig r;
    r.SetXKind(XkTime);
    Grid(r, 10, false);
    const Extended ns = r.tdr.BinTime / 2e-9L; // one FFT step in ns of one-way time
    {
        // Starting before 0: negative indexes read the end of the response.
        r.SetXRange(-10.5L * ns, 20.5L * ns);
        r.tdr.MakeXAxis(1);
        EXPECT_EQ(r.tdr.XFirst, -10);
        EXPECT_EQ(r.tdr.XLast, 20);
        EXPECT_EQ(r.tdr.XCount, 31);
        EXPECT_TRUE(NearAbs(r.tdr.XVals[0], -10 * ns, 1e-12L));
        for (int32_t n = 0; n < r.tdr.Nfft; ++n)
            r.tdr.ResRe[n] = n / 1000.0L;
        r.tdr.MethodFT = 1;
        r.tdr.ResultToDisplay(nullptr);
        EXPECT_TRUE(NearAbs(r.displ.YValues[0], 1000 * (r.tdr.Nfft - 10) / 1000.0L, 1e-12L));
        EXPECT_TRUE(NearAbs(r.displ.YValues[10], 0, 1e-12L));
        EXPECT_TRUE(NearAbs(r.displ.YValues[30], 20, 1e-12L));
    }
    {
        // Wider than 4096 steps: 4096 points from the first.
        r.SetXRange(0, 5000 * ns);
        r.tdr.MakeXAxis(1);
        EXPECT_EQ(r.tdr.XCount, 4096);
        EXPECT_EQ(r.tdr.XLast, r.tdr.XFirst + 4095);
    }
    {
        r.tdr.NxFT = 2;
        r.SetXRange(3, 9);
        r.tdr.MakeXAxis(0);
        EXPECT_EQ(r.tdr.XCount, 2);
        EXPECT_TRUE(NearAbs(r.tdr.XVals[0], 3, 1e-15L));
        EXPECT_TRUE(NearAbs(r.tdr.XVals[1], 9, 1e-15L));
    }
}

TEST(TdrDisplayValues, EachTimeDomainTypeConvertsTheResult) {
    struct Case {
        uint8_t typ;
        Extended y, want;
    };
    const Case cases[] = {
        {DtTrueTdr, -0.2L, -200},
        {DtAbsTdr, -0.2L, 200},
        {DtLogTdr, 0.5L, 20 * std::log10(0.5L)},
        {DtLogTdr, 0, -160},
        {DtLogTdr, 1e-9L, -160},
        {DtVswrTdr, -0.5L, 3},
        {DtVswrTdr, 0.99995L, 9999.999L},
        // Above 1 the VSWR stays positive, as everywhere else.
        {DtVswrTdr, 1.5L, 5},
    };
    TdrRig r;
    r.tdr.MethodFT = 0;
    r.tdr.XCount = 1;
    TdrHooks.YToPixel = [](Extended v) { return static_cast<int32_t>(std::lround(v)) + 7; };
    // One row per result point: XCount rows are written.
    std::array<int32_t, 3> rows{};
    int32_t& row = rows[0];
    for (const Case& c : cases) {
        r.displ.Typ = c.typ;
        r.tdr.ResRe[0] = c.y;
        r.tdr.ResultToDisplay(rows.data());
        EXPECT_TRUE(NearAbs(r.displ.YValues[0], c.want, 1e-12L))
            << int(c.typ) << " " << double(c.y);
        EXPECT_EQ(row, std::lround(c.want) + 7);
    }
    PromptScript script;
    r.displ.Typ = DtTrueTdr;
    r.tdr.XCount = 3;
    r.tdr.ResRe[0] = NAN;
    r.tdr.ResRe[1] = INFINITY;
    r.tdr.ResRe[2] = 0.1L;
    r.tdr.ResultToDisplay(rows.data());
    EXPECT_EQ(script.Of(PromptScript::Kind::Message).size(), 1u);
    EXPECT_TRUE(NearAbs(r.displ.YValues[2], 100, 1e-12L));
}

// Two reflections at FFT indexes 60 and 200; the gate keeps what the
// markers select, in time.
TEST(TdrGate, KeepsThePortionTheMarkersSelect) {
    struct Case {
        const char* what;
        bool m1;
        int32_t i1;
        bool m2;
        int32_t i2;
        bool first, second;
    };
    const Case cases[] = {
        {"M1 only: all above", true, 150, false, 0, false, true},
        {"M2 only: all below", false, 0, true, 100, true, false},
        {"M1 < M2: between", true, 30, true, 100, true, false},
        {"M1 > M2: all but between", true, 100, true, 30, false, true},
        {"M1 > M2 around the second", true, 300, true, 100, true, false},
    };
    for (const Case& c : cases) {
        TdrRig r;
        r.SetXKind(XkTime);
        Grid(r, 10, true);
        r.tdr.MethodFT = 1;
        r.Reflections({{0.3L, 60 * r.tdr.BinTime}, {-0.2L, 200 * r.tdr.BinTime}});
        r.Compute();
        const Extended ns = r.tdr.BinTime / 2e-9L;
        r.markerOn[1] = c.m1;
        r.markerOn[2] = c.m2;
        r.markers[XkTime][0] = c.i1 * ns;
        r.markers[XkTime][1] = c.i2 * ns;
        const auto saved = r.tdr.SaveRe;
        ASSERT_TRUE(r.tdr.Gate()) << c.what;
        EXPECT_TRUE(NearAbs(r.tdr.ResRe[60], c.first ? 0.3L : 0, 3e-3L)) << c.what;
        EXPECT_TRUE(NearAbs(r.tdr.ResRe[200], c.second ? -0.2L : 0, 3e-3L)) << c.what;
        EXPECT_EQ(r.tdr.SaveRe, saved) << c.what; // the saved copy stays ungated
    }
}

TEST(TdrGate, RefusesWithoutImpulseOrMarkersOrAFiniteGain) {
    PromptScript script;
    TdrRig r;
    r.SetXKind(XkTime);
    Grid(r, 10, true);
    r.Reflections({{0.3L, 60 * r.tdr.BinTime}});
    r.Compute();
    const auto spec = r.tdr.SpecRe;
    r.markerOn[1] = false;
    r.markerOn[2] = false;
    EXPECT_FALSE(r.tdr.Gate()); // no marker
    r.markerOn[1] = true;
    r.tdr.Bstep = true;
    EXPECT_FALSE(r.tdr.Gate()); // step stimulus
    r.tdr.Bstep = false;
    ASSERT_EQ(script.Of(PromptScript::Kind::Message).size(), 2u);
    EXPECT_EQ(script.Prompts()[0].text.substr(0, 54),
              "Procedure aborted: IMPULSE stimulus  must be selected.");
    r.cable.Data.Cor = true;
    r.cable.Data.Kd = 1e-3L; // nepers per metre and hertz: no finite gain
    r.cable.Data.CorL = 100;
    EXPECT_FALSE(r.tdr.Gate());
    EXPECT_EQ(script.Of(PromptScript::Kind::Message).size(), 3u);
    EXPECT_EQ(r.tdr.SpecRe, spec);
    EXPECT_EQ(r.cable.Data.CorL, 100);
}

TEST(TdrGate, ActiveMarkerSetsTheLengthAndTheLossIsCorrected) {
    TdrRig r;
    r.SetXKind(XkTime);
    Grid(r, 10, true);
    r.cable.Data.V = 0.66L;
    r.Reflections({{0.3L, 60 * r.tdr.BinTime}});
    r.Compute();
    r.markerOn[1] = true;
    r.markers[XkTime][0] = 0;
    r.markers[XkTime][2] = 10; // marker 3 at 10 ns, active
    r.active = 3;
    int rows = 0;
    TdrHooks.StatusRow = [&rows](int32_t row) { rows += row == TdrRowCorLength; };
    ASSERT_TRUE(r.tdr.Gate());
    EXPECT_EQ(r.cable.Data.CorL, 1.979L);
    EXPECT_EQ(rows, 1);
    const auto plain = r.tdr.SpecRe;

    r.Reflections({{0.3L, 60 * r.tdr.BinTime}});
    r.cable.Data.Cor = true;
    r.cable.Data.Kc = 2e-6L;
    r.cable.Data.Kd = 1e-11L;
    r.active = 9;
    r.markers[XkTime][8] = 10;
    r.tdr.Invalidate("C");
    r.Compute();
    ASSERT_TRUE(r.tdr.Gate());
    for (const int32_t k : {1, 100, 511}) {
        const Extended f = FreToHz(r.tdr.Fstep) * k;
        const Extended g = std::exp((2e-6L * std::sqrt(f) + 1e-11L * f) * 2 * 1.979L);
        EXPECT_TRUE(NearRel(r.tdr.SpecRe[k], plain[k] * g, 1e-12L)) << k;
    }
}

TEST(TdrReload, RecoverRestoresTheSavedSpectrumAndRecomputes) {
    TdrRig r;
    Grid(r, 10, true);
    r.tdr.MethodFT = 1;
    r.Reflections({{0.3L, 60 * r.tdr.BinTime}});
    r.tdr.SaveRe = r.tdr.SpecRe;
    r.tdr.SaveIm = r.tdr.SpecIm;
    std::fill(r.tdr.SpecRe.begin(), r.tdr.SpecRe.end(), Extended{0});
    r.tdr.ValidS = false;
    r.tdr.ValidG = true;
    bool cancelled = true;
    ASSERT_TRUE(r.tdr.Reload(false, true, cancelled));
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(r.tdr.ValidS);
    EXPECT_FALSE(r.tdr.ValidG);
    EXPECT_EQ(r.tdr.SpecRe, r.tdr.SaveRe);
    EXPECT_TRUE(NearAbs(r.tdr.ResRe[60], 0.3L, 1e-3L));
}

TEST(TdrBackToSweep, InterpolatesMagnitudeAndUnwrappedPhase) {
    TdrRig r;
    Grid(r, 10, false);
    TTdr& t = r.tdr;
    const int32_t last = t.LastBin;
    // Magnitude linear in the bin, phase a delay that wraps many times.
    const Extended tau = 37.3e-9L;
    auto mag = [last](Extended k) { return 0.2L + 0.1L * k / last; };
    for (int32_t k = 0; k <= last; ++k) {
        const Extended a = -2 * Pi * FreToHz(t.Fstep) * k * tau;
        t.SpecRe[k] = mag(k) * std::cos(a);
        t.SpecIm[k] = mag(k) * std::sin(a);
    }
    const auto spec = t.SpecRe;
    const std::vector<int32_t> fr{t.Fstep / 2, 10 * t.Fstep + t.Fstep / 4, 300 * t.Fstep,
                                  last * t.Fstep + 5000};
    std::vector<complex> out(fr.size());
    t.SpectrumToSweep(fr.data(), out.data(), static_cast<int32_t>(fr.size()));
    for (std::size_t p = 0; p < fr.size(); ++p) {
        const Extended k = std::min<Extended>(fr[p] / Extended(t.Fstep), last);
        const Extended a = -2 * Pi * FreToHz(t.Fstep) * k * tau;
        EXPECT_TRUE(NearC(out[p], {mag(k) * std::cos(a), mag(k) * std::sin(a)}, 1e-12L)) << p;
    }
    EXPECT_EQ(t.SpecRe, spec);

    // The delay of CorL of cable is taken off.
    r.cable.Data.Cor = r.cable.Data.CorPhase = true;
    r.cable.Data.V = 0.7L;
    r.cable.Data.CorL = 3;
    const Extended delay = 2 * 3 / (0.7L * C0);
    for (int32_t k = 0; k <= last; ++k) {
        const Extended a = -2 * Pi * FreToHz(t.Fstep) * k * delay;
        t.SpecRe[k] = 0.5L * std::cos(a);
        t.SpecIm[k] = 0.5L * std::sin(a);
    }
    t.SpectrumToSweep(fr.data(), out.data(), static_cast<int32_t>(fr.size()));
    for (std::size_t p = 1; p < fr.size(); ++p)
        EXPECT_TRUE(NearC(out[p], {0.5L, 0}, 1e-12L)) << p;
}

} // namespace

namespace {

// The display finishes a computation: a result makes the shown points, an
// error is shown once and leaves the display without data.
TEST(TdrFinish, ResultOrErrorDecidesTheShownPoints) {
    TdrRig r;
    PromptScript script;
    r.tdr.XCount = 300;
    r.tdr.SetError(0);
    FinishTdr(false);
    EXPECT_TRUE(r.tdr.ValidC);
    EXPECT_TRUE(DataValid);
    EXPECT_EQ(ShownPoints, 300);
    EXPECT_TRUE(script.Prompts().empty());

    r.tdr.Invalidate("C");
    r.tdr.SetError(78);
    FinishTdr(false);
    EXPECT_FALSE(DataValid);
    EXPECT_EQ(ShownPoints, 0);
    EXPECT_EQ(r.tdr.GetError(), 0);
    ASSERT_EQ(script.Of(PromptScript::Kind::Message).size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text, r.tdr.ErrorMessage(78));
}

// A time-domain display with a measured spectrum but no result computes it
// when redrawn.
TEST(TdrFinish, TheDisplayComputesAMissingResult) {
    TdrRig r;
    PromptScript script;
    Grid(r, 10, false);
    for (int32_t k = r.tdr.FirstBin; k <= r.tdr.LastBin; ++k) {
        r.tdr.SpecRe[k] = 0.5L;
        r.tdr.SpecIm[k] = 0;
    }
    r.tdr.ValidS = true;
    r.tdr.Invalidate("C");
    r.displ.Typ = DtTrueTdr;
    InstallTdrHooks();
    ASSERT_TRUE(DisplayHooks.TdrNeedsTransform());
    DisplayHooks.RecomputeTdr();
    EXPECT_TRUE(r.tdr.ValidC);
    EXPECT_FALSE(DisplayHooks.TdrNeedsTransform());
    EXPECT_TRUE(DataValid);
    EXPECT_EQ(ShownPoints, r.tdr.XCount);
    EXPECT_TRUE(script.Of(PromptScript::Kind::Message).empty());
    DisplayHooks = TDisplayHooks{};
    KufHooks = TKufHooks{};
    SweepHooks = TSweepHooks{};
    AutoscaleHooks = TAutoscaleHooks{};
    TdrModeHooks = TTdrModeHooks{};
}

} // namespace
