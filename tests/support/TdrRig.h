#pragma once
// A time-domain object with the globals it works with made by hand: a
// measurement system whose main generator spans lo..hi on a grid of `step`
// (10 Hz counts), cable data, a display showing True TDR, and the
// measured-data buffers. The previous globals and hooks come back at the end.

#include "calib/Tdr.h"
#include "core/Cable1.h"
#include "core/FreLong.h"
#include "core/TauxD.h"
#include "ui/Displ.h"

#include "support/KufRig.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

struct TdrRig {
    KufRig rig;
    TCable cable;
    TDispl displ;
    TTdr tdr;
    std::array<std::array<Extended, 9>, 3> markers{}; // ns, air m, line m
    std::array<bool, 10> markerOn{};
    int32_t active = 0;

    TKuf* oldKuf = KufObj;
    TCable* oldCable = CableObj;
    TDispl* oldDispl = DisplObj;
    TTdr* oldTdr = TdrObj;
    TTdrHooks oldHooks = TdrHooks;
    bool ownBuffers = MeasRfl == nullptr;

    explicit TdrRig(int32_t lo = 1000, int32_t hi = 300000000, uint16_t pts = 2048,
                    int32_t step = 1000)
        : rig(lo, hi, pts, step) {
        KufObj = &rig.k;
        CableObj = &cable;
        DisplObj = &displ;
        TdrObj = &tdr;
        if (ownBuffers)
            AllocDataBuffers();
        displ.Typ = DtTrueTdr;
        TdrHooks = TTdrHooks{};
        TdrHooks.MarkerPositions = [this](int32_t k) { return markers[k].data(); };
        TdrHooks.MarkerOn = [this](int32_t m) { return markerOn[m]; };
        TdrHooks.ActiveMarker = [this] { return active; };
        // The grid is planned first so that preparing sends nothing.
        tdr.PlanFrequencies();
        tdr.ValidF = true;
    }
    ~TdrRig() {
        if (ownBuffers)
            FreeDataBuffers();
        KufObj = oldKuf;
        CableObj = oldCable;
        DisplObj = oldDispl;
        TdrObj = oldTdr;
        TdrHooks = oldHooks;
    }
    TdrRig(const TdrRig&) = delete;
    TdrRig& operator=(const TdrRig&) = delete;

    void SetXKind(int32_t kind) { displ.Types[displ.Typ].TypX = static_cast<uint8_t>(kind); }
    // User X range of the current kind.
    void SetXRange(Extended lo, Extended hi) {
        TAxis& x = displ.CurX();
        x.MinUser = lo;
        x.MaxUser = hi;
    }
    // Prepares and computes with the object's own settings.
    void Compute() {
        tdr.Prepare(tdr.MethodFT, tdr.Window, tdr.ResRe.data(), tdr.ResIm.data(),
                    tdr.WinTab.data());
        tdr.Compute(tdr.MethodFT, tdr.DataManip, tdr.ResRe.data(), tdr.ResIm.data(),
                    tdr.WinTab.data(), tdr.Bstep);
    }
    // The spectrum of reflections rho at round-trip times tau (s) on every
    // measured bin; the bins below stay 0.
    void Reflections(const std::vector<std::pair<Extended, Extended>>& echoes) {
        std::fill(tdr.SpecRe.begin(), tdr.SpecRe.end(), Extended{0});
        std::fill(tdr.SpecIm.begin(), tdr.SpecIm.end(), Extended{0});
        for (int32_t k = tdr.FirstBin; k <= tdr.LastBin; ++k) {
            const Extended f = FreToHz(tdr.Fstep) * k;
            for (const auto& [rho, tau] : echoes) {
                const Extended a = -2 * std::numbers::pi_v<Extended> * f * tau;
                tdr.SpecRe[k] += rho * std::cos(a);
                tdr.SpecIm[k] += rho * std::sin(a);
            }
        }
        tdr.ValidS = true;
    }
};
