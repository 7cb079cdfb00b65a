// Number and frequency formatting run for every point of a 2048-point table
// when menus, files and exports are written; these measure one whole table.

#include "core/FreLong.h"
#include "core/NewStr.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kPoints = 2048;

// Values of the magnitudes a sweep produces: levels in dB and dBm, VSWR,
// reflection magnitudes, phases, impedances, delays and small TDR values.
std::vector<Extended> SweepValues() {
    std::vector<Extended> v;
    v.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        const Extended t = static_cast<Extended>(i) / kPoints;
        switch (i % 8) {
        case 0:
            v.push_back(-80 + 90 * t);
            break; // dBm
        case 1:
            v.push_back(-0.013L - 35 * t * t);
            break; // return loss dB
        case 2:
            v.push_back(1 + 20 * t * t);
            break; // VSWR
        case 3:
            v.push_back(0.001L + t);
            break; // |G|
        case 4:
            v.push_back(-180 + 360 * t);
            break; // degrees
        case 5:
            v.push_back(50 * std::exp(8 * t - 4));
            break; // ohms
        case 6:
            v.push_back(1e-9L * (1 + 99 * t));
            break; // seconds
        default:
            v.push_back(1e-6L * std::sin(40 * t));
            break; // TDR response
        }
    }
    return v;
}

// A linear sweep of 1 MHz to 3 GHz and a logarithmic one of 10 kHz to 20 GHz.
std::vector<int32_t> SweepCounts() {
    std::vector<int32_t> f;
    f.reserve(2 * kPoints);
    for (int i = 0; i < kPoints; ++i)
        f.push_back(100000 + static_cast<int32_t>((300000000LL - 100000) * i / (kPoints - 1)));
    for (int i = 0; i < kPoints; ++i)
        f.push_back(HzToFre(1e4L * std::pow(2e6L, static_cast<Extended>(i) / (kPoints - 1))));
    return f;
}

template <typename Format> void FormatTable(benchmark::State& state, Format format) {
    const auto values = SweepValues();
    for (auto _ : state)
        for (Extended x : values)
            benchmark::DoNotOptimize(format(x));
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_FloatToText3(benchmark::State& s) {
    FormatTable(s, [](Extended x) { return FloatToText3(x); });
}
void BM_FloatToTextSig6(benchmark::State& s) {
    FormatTable(s, [](Extended x) { return FloatToTextSig(x, 6); });
}
void BM_FloatToTextNorm(benchmark::State& s) {
    FormatTable(s, [](Extended x) { return FloatToTextNorm(x); });
}
void BM_FloatToTextExp(benchmark::State& s) {
    FormatTable(s, [](Extended x) { return FloatToTextExp(x, 13, true); });
}
// The form of exported columns: exponent text without its sign position.
void BM_FloatToTextExpNormalized(benchmark::State& s) {
    FormatTable(
        s, [](Extended x) { return NormalizeNumberText(FloatToTextExp(x, 13, true), 1, true); });
}

void BM_StrToFloatRange(benchmark::State& state) {
    std::vector<std::string> texts;
    for (Extended x : SweepValues())
        texts.push_back(FloatToTextNorm(x));
    for (auto _ : state) {
        for (const auto& t : texts) {
            int32_t code = 0;
            benchmark::DoNotOptimize(StrToFloatRange(t, 0, code, 0, -1e30L, 1e30L));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}

void BM_FreToText(benchmark::State& state) {
    const auto counts = SweepCounts();
    for (auto _ : state)
        for (int32_t c : counts)
            benchmark::DoNotOptimize(FreToText(c, true));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(counts.size()));
}

void BM_FreToMHzText(benchmark::State& state) {
    const auto counts = SweepCounts();
    for (auto _ : state)
        for (int32_t c : counts)
            benchmark::DoNotOptimize(FreToMHzText(c));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(counts.size()));
}

// Reading a frequency table back from its megahertz texts.
void BM_TextToFre(benchmark::State& state) {
    std::vector<std::string> texts;
    for (int32_t c : SweepCounts())
        texts.push_back(FreToMHzText(c));
    for (auto _ : state) {
        for (const auto& t : texts) {
            int32_t code = 0;
            benchmark::DoNotOptimize(HzToFre(1e6L * StrToFloatRange(t, 0, code, 0, 0, 1e5L)));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}

} // namespace

BENCHMARK(BM_FloatToText3);
BENCHMARK(BM_FloatToTextSig6);
BENCHMARK(BM_FloatToTextNorm);
BENCHMARK(BM_FloatToTextExp);
BENCHMARK(BM_FloatToTextExpNormalized);
BENCHMARK(BM_StrToFloatRange);
BENCHMARK(BM_FreToText);
BENCHMARK(BM_FreToMHzText);
BENCHMARK(BM_TextToFre);
