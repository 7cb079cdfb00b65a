#pragma once
// A measurement system whose modules are made by hand, for tests and
// benchmarks of the frequency table: the main generator present with the
// given working range, point limit and grid step, the reflectometer active
// (so the generator is used) and the analyzers off. Frequencies in 10 Hz.

#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/gen_m.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

struct KufRig {
    TKuf k;
    explicit KufRig(int32_t lo = 50000 /* 500 kHz */, int32_t hi = 200000000 /* 2 GHz */,
                    uint16_t pts = 2048, int32_t step = 2) {
        k.Gen[0] = std::make_unique<TGen>();
        k.Gen[1] = std::make_unique<TGen>();
        k.Refl = std::make_unique<TRefl>();
        k.Skalar = std::make_unique<TSkalar>();
        k.Spe = std::make_unique<TSpe>();
        TGen& g = *k.Gen[0];
        g.Present = true;
        g.FreMinDev = lo;
        g.FreMaxDev = hi;
        g.SetLimits(lo, hi, pts);
        g.FreStep = step;
        k.GenStep = step;
        k.Refl->Active = true;
        k.Skalar->Active = false;
        k.Spe->Active = false;
        k.DevComb = DevRefl;
    }
    TFreAttr& Plan() { return k.Fattr[k.DevComb]; }
    // Builds the table from the active plan and the user list.
    void Build(const std::vector<int32_t>& list = {}) {
        std::copy(list.begin(), list.end(), k.FrList.begin());
        int32_t n = static_cast<int32_t>(list.size());
        k.BuildFrequencies(k.FrList.data(), n);
        k.Nlist = static_cast<uint16_t>(n);
    }
    std::vector<int32_t> Table() const { return {k.Fr.begin(), k.Fr.begin() + k.N}; }
};
