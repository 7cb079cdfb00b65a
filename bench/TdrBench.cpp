// The time-domain transforms: our extended-precision FFT beside FFTW's
// long-double transform of the same length, the like-for-like anchor (when
// FFTW is installed; the program itself never links it). Ours must stay no
// slower than it; the 2048-point sweep to its gated response with the FFT
// method stays under 1 ms.

#include "calib/Tdr.h"

#include "support/TdrRig.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#ifdef SELVIK_BENCH_FFTW
#include <fftw3.h>
#endif

namespace {

constexpr int32_t FftBits = 13;
constexpr int32_t FftLen = 1 << FftBits;

void Fill(std::vector<Extended>& re, std::vector<Extended>& im) {
    for (int32_t i = 0; i < FftLen; ++i) {
        re[i] = std::sin(0.37L * i) + 0.1L * (i % 7);
        im[i] = std::cos(0.11L * i) - 0.05L * (i % 5);
    }
}

// Runs transform(re, im) on one block of data, refilled now and then: the
// unscaled transform grows the data by about 90 each time, so it starts
// afresh long before the extended range could run out.
template <class F> void TimeTransforms(benchmark::State& state, F transform) {
    std::vector<Extended> re(FftLen), im(FftLen);
    Fill(re, im);
    int64_t n = 0;
    for (auto _ : state) {
        transform(re.data(), im.data());
        benchmark::DoNotOptimize(re.data());
        if (++n % 256 == 0) {
            state.PauseTiming();
            Fill(re, im);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The transform as the program runs it: one plan, many transforms.
void BM_TdrFft8192Extended(benchmark::State& state) {
    std::vector<Extended> c(FftLen / 2), s(FftLen / 2);
    MakeTwiddles(FftLen, c.data(), s.data());
    TFftPlan plan;
    plan.Build(FftBits, c.data(), s.data());
    TimeTransforms(state, [&plan](Extended* re, Extended* im) { plan.Run(false, re, im); });
}
BENCHMARK(BM_TdrFft8192Extended)->Unit(benchmark::kMicrosecond);

// The same through Fft, which makes its plan on every call.
void BM_TdrFft8192ExtendedUnplanned(benchmark::State& state) {
    std::vector<Extended> c(FftLen / 2), s(FftLen / 2);
    MakeTwiddles(FftLen, c.data(), s.data());
    TimeTransforms(state, [&c, &s](Extended* re, Extended* im) {
        Fft(FftBits, FftLen, false, c.data(), s.data(), re, im);
    });
}
BENCHMARK(BM_TdrFft8192ExtendedUnplanned)->Unit(benchmark::kMicrosecond);

#ifdef SELVIK_BENCH_FFTW
// What the same library reaches in the precision our transform keeps.
void BM_TdrFft8192FftwLongDouble(benchmark::State& state) {
    auto* in = fftwl_alloc_complex(FftLen);
    auto* out = fftwl_alloc_complex(FftLen);
    fftwl_plan plan = fftwl_plan_dft_1d(FftLen, in, out, FFTW_FORWARD, FFTW_MEASURE);
    for (int32_t i = 0; i < FftLen; ++i) {
        in[i][0] = std::sin(0.37L * i) + 0.1L * (i % 7);
        in[i][1] = std::cos(0.11L * i) - 0.05L * (i % 5);
    }
    for (auto _ : state) {
        fftwl_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
    fftwl_destroy_plan(plan);
    fftwl_free(in);
    fftwl_free(out);
}
BENCHMARK(BM_TdrFft8192FftwLongDouble)->Unit(benchmark::kMicrosecond);

// Both in turn on the same data in the same run; the counter "ratio" is our
// time over FFTW's long-double time and must stay at or below 1.
void BM_TdrFft8192ExtendedOverFftwLongDouble(benchmark::State& state) {
    std::vector<Extended> c(FftLen / 2), s(FftLen / 2);
    MakeTwiddles(FftLen, c.data(), s.data());
    TFftPlan plan;
    plan.Build(FftBits, c.data(), s.data());
    std::vector<Extended> re(FftLen), im(FftLen);
    auto* in = fftwl_alloc_complex(FftLen);
    auto* out = fftwl_alloc_complex(FftLen);
    fftwl_plan theirs = fftwl_plan_dft_1d(FftLen, in, out, FFTW_FORWARD, FFTW_MEASURE);
    Fill(re, im);
    for (int32_t i = 0; i < FftLen; ++i) {
        in[i][0] = re[i];
        in[i][1] = im[i];
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, fftw{};
    int64_t n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        plan.Run(false, re.data(), im.data());
        const auto t1 = Clock::now();
        fftwl_execute(theirs);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(re.data());
        benchmark::DoNotOptimize(out);
        ours += t1 - t0;
        fftw += t2 - t1;
        if (++n % 256 == 0) {
            state.PauseTiming();
            Fill(re, im);
            state.ResumeTiming();
        }
    }
    state.counters["ratio"] =
        fftw.count() > 0 ? static_cast<double>(ours.count()) / static_cast<double>(fftw.count())
                         : 0.0;
    fftwl_destroy_plan(theirs);
    fftwl_free(in);
    fftwl_free(out);
}
BENCHMARK(BM_TdrFft8192ExtendedOverFftwLongDouble)->Unit(benchmark::kMicrosecond);
#endif

// A 2048-point sweep (NumBits 12: bins 1..2047) to the time-domain
// response, Blackman window, with a gate between two markers: the rectangular
// FFT, the gate, the transform back and the final response. The chirp-Z
// run shows 4096 times through transforms of 8192 points.
void SweepToResponse(benchmark::State& state, int32_t method) {
    TdrRig r;
    r.SetXKind(XkTime);
    r.tdr.NumBits = 12;
    r.tdr.Fmin = 1;
    r.tdr.Fmax = 3000 * 100000;
    r.tdr.Window = WinBlackman;
    r.tdr.MethodFT = static_cast<uint8_t>(method);
    r.tdr.NxFT = 4096;
    r.tdr.PlanFrequencies();
    r.tdr.ValidF = true;
    r.Reflections({{0.3L, 60 * r.tdr.BinTime}, {-0.2L, 900 * r.tdr.BinTime}});
    r.markerOn[1] = r.markerOn[2] = true;
    const Extended ns = r.tdr.BinTime / 2e-9L;
    r.markers[XkTime][0] = 30 * ns;
    r.markers[XkTime][1] = 300 * ns;
    const auto re = r.tdr.SpecRe;
    const auto im = r.tdr.SpecIm;
    r.Compute();
    for (auto _ : state) {
        r.tdr.SpecRe = re;
        r.tdr.SpecIm = im;
        r.tdr.Invalidate("CW");
        if (!r.tdr.Gate())
            state.SkipWithError("gate refused");
        benchmark::DoNotOptimize(r.tdr.ResRe.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_TdrSweepToResponseFft(benchmark::State& state) {
    SweepToResponse(state, 1);
}
BENCHMARK(BM_TdrSweepToResponseFft)->Unit(benchmark::kMicrosecond);

void BM_TdrSweepToResponseChirpZ(benchmark::State& state) {
    SweepToResponse(state, 0);
}
BENCHMARK(BM_TdrSweepToResponseChirpZ)->Unit(benchmark::kMicrosecond);

} // namespace
