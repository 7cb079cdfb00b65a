#pragma once
// The frequency dialog's test rig: the measurement system up on the
// instrument-server emulator, and a byte snapshot of everything the dialog
// may change.

#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/WinDirs.h"
#include "core/gen_m.h"
#include "support/EmuLink.h"
#include "ui/Displ.h"
#include "ui/DlgFreqCtl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace frerig {

constexpr int32_t MHz = 100000;
constexpr int32_t GHz = 1000 * MHz;

using E = TFreEdit;

// The system up on the emulator with the reflectometer as the only measuring
// function, its generator limited to lo..hi with `pts` points at most, and
// the linear plan 500..600 MHz with 101 points.
struct FreRig {
    EmuLink link;
    TKuf* k = nullptr;
    std::unique_ptr<TDlgFreCtl> ctl;

    explicit FreRig(int32_t lo = 1 * MHz, int32_t hi = 3 * GHz, uint16_t pts = 2048) {
        link.Home().WriteFile("VANTOR.CFG", "DEVNAME=Vantor 9\r\n");
        k = KufObj;
        k->Init();
        k->Refl->Active = true;
        k->Refl->Present = true;
        k->Skalar->Active = false;
        k->Spe->Active = false;
        k->Trk.SetType(0);
        k->DevComb = DevRefl;
        k->Gen[0]->SetLimits(lo, hi, pts);
        k->CommonRange();
        TFreAttr& a = k->Plan();
        a = TFreAttr{};
        a.Fdistri = FdLinear;
        a.Fstart = 500 * MHz;
        a.Fstop = 600 * MHz;
        a.Nlin = 101;
        k->Nlist = 0;
        k->ListInfo.clear();
        DisplObj->Kanaly.Init();
        k->SetFrequencies(false);
        ctl = std::make_unique<TDlgFreCtl>(*k, *DisplObj);
    }
    InstrumentEmulator& Emu() { return link.Emu(); }
    // What a user types into a box and leaves it.
    void Type(E e, const std::string& text) {
        ctl->EditEnter(e);
        ctl->EditExit(e, text);
    }
    // OK with every box showing what the form shows.
    void Ok() {
        ctl->Ok([this](E e) { return ctl->Form().Text(e); });
    }
    std::string File(const std::string& name, const std::string& text) {
        link.Home().WriteFile(name, text);
        return UserDir + name;
    }
};

// Everything the dialog touched is put back, byte for byte, and nothing goes
// to the server.
struct Snapshot {
    TFreAttr plan;
    VectMaxL fr, frBuilt, frList;
    uint16_t n, nBuilt, nlist;
    TPlanBlock block;
    std::string info;
    uint8_t band;
    TChnSetup setup;
    uint16_t per;
    std::vector<bool> xlin;
    explicit Snapshot(const TKuf& k)
        : plan(k.Fattr[k.DevComb]), fr(k.Fr), frBuilt(k.FrBuilt), frList(k.FrList), n(k.N),
          nBuilt(k.NBuilt), nlist(k.Nlist), block(k.PlanBlock), info(k.ListInfo),
          band(DisplObj->Kanaly.GetBand()), per(DisplObj->Kanaly.GetNperChnl()) {
        DisplObj->Kanaly.GetSetup(setup);
        for (const TAxis& x : DisplObj->XAxes)
            xlin.push_back(x.Blin);
    }
};

inline void ExpectSame(const Snapshot& a, const Snapshot& b) {
    const auto bytes = [](const TFreAttr& p) { return MakePlanBlock(p, 0, 0, 0, 0); };
    EXPECT_EQ(bytes(a.plan), bytes(b.plan));
    EXPECT_EQ(a.fr, b.fr);
    EXPECT_EQ(a.n, b.n);
    EXPECT_EQ(a.frBuilt, b.frBuilt);
    EXPECT_EQ(a.nBuilt, b.nBuilt);
    EXPECT_EQ(a.block, b.block);
    EXPECT_EQ(a.frList, b.frList);
    EXPECT_EQ(a.nlist, b.nlist);
    EXPECT_EQ(a.info, b.info);
    EXPECT_EQ(a.band, b.band);
    for (size_t i = 0; i < a.setup.size(); ++i) {
        EXPECT_EQ(a.setup[i].Start, b.setup[i].Start);
        EXPECT_EQ(a.setup[i].Stop, b.setup[i].Stop);
        EXPECT_EQ(a.setup[i].SubRng, b.setup[i].SubRng);
    }
    EXPECT_EQ(a.per, b.per);
    EXPECT_EQ(a.xlin, b.xlin);
}

} // namespace frerig
