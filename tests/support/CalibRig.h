#pragma once
// The instrument-server emulator with a scripted device for the calibration
// wizards: a six-port with a synthetic master calibration ("RFL.CAL"), a
// scalar detector with a logarithmic law ("Sdet.cfg") and the spectrum
// analyzer's counts. A test says what the device's ports see at each sweep
// point (the reflection at the master-calibrated port, the level at the
// scalar detector, the level at the spectrum analyzer), and the rig turns
// it into the raw readings the instrument would send.
//
//     CalibRig rig(41);
//     rig.StartUp(true, false, false);
//     rig.SetSweep([](int i) { return C(-1, 0); }); // a short at the port

#include "calib/RflCal.h"
#include "core/Det0.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/RecIO.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/TmerD.h"
#include "core/WinDirs.h"
#include "core/gen_m.h"
#include "support/EmuLink.h"
#include "support/EmuPoints.h"
#include "support/SixPort.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

struct CalibRig {
    using C = std::complex<long double>;
    static constexpr int32_t MHz = 100000;
    long double Scale = 0.5L; // incident-power scale of the six-port

    EmuLink link;
    EmuPointDevice device{link.Emu()};
    std::vector<int32_t> deviceFre;
    const int n;

    explicit CalibRig(int points) : n(points) {
        WriteUser("VANTOR.CFG", "[Measurement system configuration]\r\nDEVNAME=Vantor Cal\r\n"
                                "SERNUM=CAL-1\r\nRf.Avrg=32\r\nSk.Avrg=8\r\n");
        WriteUser("Sdet.cfg", "[Scalar Ana Detector]\r\nDetTyp=CAL\r\nDetSerNum=S1\r\n"
                              "Autocal=TRUE\r\nVnorm=1\r\nNpolyn=1\r\nNstart=1\r\nPolyn0=2.5\r\n"
                              "Polyn1=0.03\r\nFresp0=0\r\nFresp1=0.4\r\nPowShiftDB=0.1\r\n"
                              "CalFreq=50000000\r\n\r\n");
        WriteUser("RFL.CAL", RflCalText());
    }
    ~CalibRig() {
        PointHooks = {};
        SweepHooks = {};
        CumulAver = MaxHold = OneShot = false;
        StartRun();
    }

    long double Hz(int i) const { return 100e6L + 800e6L * i / (n - 1); }
    long double X(int i) const { return static_cast<long double>(i) / (n - 1); }

    SixPort::Point PointAt(int i) const { return SixPort::At(X(i)); }
    std::string RflCalText() const {
        return SixPort::RflCalText("CAL/0001", n, [this](int i) { return Hz(i); });
    }
    // Counts of the four detectors when the master-calibrated port sees gm.
    std::array<int32_t, 4> DetectorCounts(int i, C gm) const {
        return SixPort::DetectorCounts(PointAt(i), gm, Scale);
    }
    // Detector volts for a level of `db` at the scalar detector, through its law.
    static long double LawVolts(const TDetLaw& law, long double db) {
        long double lo = -30, hi = 5; // ln a
        for (int k = 0; k < 200; ++k) {
            const long double mid = (lo + hi) / 2;
            (DetLawVoltToDb(law, std::exp(mid) * law.Vnorm) < db ? lo : hi) = mid;
        }
        return std::exp((lo + hi) / 2) * law.Vnorm;
    }

    void WriteUser(const std::string& name, const std::string& text) {
        QFile f(QString::fromStdString(UserDir + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    TKuf& K() { return *KufObj; }

    // Start-up with the files and the server, then the active functions
    // over one linear plan of n points from 100 to 900 MHz, sent.
    void StartUp(bool refl, bool sca, bool spe) {
        TKuf& k = K();
        k.Init();
        ASSERT_TRUE(k.Present);
        ASSERT_TRUE(TransferSystemInfo());
        ASSERT_TRUE(ReadSpeConfig());
        k.Refl->Present = k.Daq.Present && k.Gen[0]->Present;
        k.Skalar->Init();
        TRflCal& cal = *k.Refl->Cal;
        ASSERT_TRUE(cal.LoadMasterCalFile());
        ASSERT_EQ(cal.NCal, n);
        k.Refl->CalOK = true;
        k.Refl->SetLimits(cal.CalFreq[0], cal.CalFreq[cal.NCal - 1], KufMaxPts);
        k.Refl->Active = refl;
        k.Skalar->Active = sca;
        k.Spe->Active = spe;
        k.UpdateMode();
        k.ResetPlans();
        for (TFreAttr& plan : k.Fattr) {
            plan.Fdistri = FdLinear;
            plan.Fstart = 100 * MHz;
            plan.Fstop = 900 * MHz;
            plan.Nlin = static_cast<uint16_t>(n);
            plan.Bincr = false;
        }
        k.SetFrequencies(true);
        ASSERT_EQ(k.N, n);
        const TEmuBytes block = link.Emu().PlanBlock();
        ASSERT_EQ(block.size(), static_cast<std::size_t>(PlanBlockSize)) << link.Emu().Log();
        TRecReader rd(block);
        rd.U8();
        const int32_t f0 = rd.I32();
        const int32_t f1 = rd.I32();
        deviceFre.clear();
        for (int i = 0; i < n; ++i)
            deviceFre.push_back(f0 + static_cast<int32_t>(std::llround(
                                         (f1 - f0) * static_cast<long double>(i) / (n - 1))));
        // The sweep loop runs as the Start command runs it: one sweep.
        SweepHooks.AnyTraceShown = [] { return true; };
        OneShot = true;
        CumulAver = MaxHold = false;
        LastDevComb = 0;
        LastTrkType = -1;
    }

    // What the device's ports see at sweep point i; unset parts read a
    // matched port and -60 dB.
    struct Sweep {
        std::function<C(int)> gamma;            // at the master-calibrated port
        std::function<long double(int)> scaDb;  // at the scalar detector
        std::function<long double(int)> speDbm; // at the spectrum analyzer, offset included
    };
    void SetGamma(std::function<C(int)> gamma) {
        Sweep s;
        s.gamma = std::move(gamma);
        SetSweep(s);
    }
    void SetSweep(const Sweep& s) {
        const TScaDet& det = *K().Skalar->Det;
        std::vector<TEmuPoint> pts(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            TEmuPoint& p = pts[static_cast<std::size_t>(i)];
            p.Fre = deviceFre[static_cast<std::size_t>(i)];
            p.Det = DetectorCounts(i, s.gamma ? s.gamma(i) : C(0, 0));
            // The detector's frequency response lowers what it reads by the
            // correction the program adds back.
            const long double atDet = (s.scaDb ? s.scaDb(i) : -60) - det.FreqCorrDb(p.Fre);
            p.Scalar = static_cast<int32_t>(std::llround(LawVolts(det.Law, atDet) * CountsPerVolt));
            const long double spe = s.speDbm ? s.speDbm(i) : -60;
            p.Spe = static_cast<uint16_t>(
                std::llround((spe - K().Spe->OfsetDB - SpeMinDbm) * SpeCountsPerDb));
            p.Temp = 123456;
        }
        device.SetPoints(pts);
    }
};
