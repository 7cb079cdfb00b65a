// A whole measurement against the instrument-server emulator: the system is
// configured from its files, a sweep is planned and sent, every point is
// fetched through the real link and processed, and the corrected values must
// equal what the scripted device was given: the impedance of a device under
// test (seen through a six-port with a master calibration and a test-port
// error model removed by a recalibration, reported in a 75-ohm system), a
// transmission level through a lossy path (removed by a scalar calibration)
// and a spectrum level.

#include "core/TmerD.h"

#include "calib/RflCal.h"
#include "calib/ScaCal.h"
#include "core/Commun.h"
#include "core/Det0.h"
#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/RecIO.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "core/WinDirs.h"
#include "core/gen_m.h"
#include "support/EmuLink.h"
#include "support/EmuPoints.h"
#include "support/Near.h"
#include "support/SixPort.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using C = std::complex<long double>;

constexpr int32_t MHz = 100000;
constexpr int NPts = 161;          // 100 MHz to 900 MHz in 5 MHz steps
constexpr long double Zsys = 75;   // the user's reference impedance
constexpr long double GenDbm = -5; // main generator power
constexpr long double CalDbm = 0;  // generator power of the scalar calibration
constexpr long double ScaOfs = 0.75L;
constexpr long double SpeOfs = 1.5L;
constexpr long double Scale = 0.5L; // incident-power scale of the six-port

long double Hz(int i) {
    return 100e6L + 5e6L * i;
}
long double X(int i) {
    return static_cast<long double>(i) / (NPts - 1);
}

// --- The reflectometer: calibration point i ----------------------------------------

struct SixPortPoint : SixPort::Point {
    C e1, e2, e3; // test-port error terms
};

SixPortPoint PointAt(int i) {
    const long double x = X(i);
    SixPortPoint p;
    static_cast<SixPort::Point&>(p) = SixPort::At(x);
    p.e1 = {0.02L + 0.01L * x, -0.01L};
    p.e2 = {0.05L, 0.03L * x};
    p.e3 = {-0.98L + 0.01L * x, 0.02L};
    return p;
}

std::string RflCalText() {
    return SixPort::RflCalText("E2E/0001", NPts, Hz);
}

// The device under test: a series R-L-C, its reflection in the 75-ohm system.
C DutReflection(int i) {
    const long double w = 2 * std::numbers::pi_v<long double> * Hz(i);
    const C z{30 + 40 * X(i), w * 20e-9L - 1 / (w * 5e-12L)};
    return (z - Zsys) / (z + Zsys);
}

// Counts of the four detectors when the port sees gamma75 (75-ohm system).
std::array<int32_t, 4> DetectorCounts(int i, C gamma75) {
    const C z = Zsys * (1.0L + gamma75) / (1.0L - gamma75);
    const C g50 = (z - 50.0L) / (z + 50.0L);
    const SixPortPoint p = PointAt(i);
    const C gm = (g50 * p.e3 - p.e1) / (g50 * p.e2 - 1.0L); // before the test port
    return SixPort::DetectorCounts(p, gm, Scale);
}

// --- The scalar analyzer ----------------------------------------------------------

// Detector file: logarithmic law dB = 2.5 + 10 (1 + 0.03 a) log10 a, and a
// frequency response falling 0.4 dB per 500 MHz.
const char* SdetCfg = "[Scalar Ana Detector]\r\nDetTyp=E2E\r\nDetSerNum=S1\r\nAutocal=TRUE\r\n"
                      "Vnorm=1\r\nNpolyn=1\r\nNstart=1\r\nPolyn0=2.5\r\nPolyn1=0.03\r\n"
                      "Fresp0=0\r\nFresp1=0.4\r\nPowShiftDB=0.1\r\nCalFreq=50000000\r\n\r\n";

long double PathLoss(long double hz) {
    return -1 - 2 * hz / 1e9L;
}
long double Transmission(int i) {
    return -3 - 10 * X(i);
}

// Detector volts for a level of `db` at the detector, through the law.
long double LawVolts(const TDetLaw& law, long double db) {
    long double lo = -30, hi = 5; // ln a
    for (int n = 0; n < 200; ++n) {
        const long double mid = (lo + hi) / 2;
        (DetLawVoltToDb(law, std::exp(mid) * law.Vnorm) < db ? lo : hi) = mid;
    }
    return std::exp((lo + hi) / 2) * law.Vnorm;
}

long double SpectrumLevel(int i) {
    return -20 - 15 * X(i);
}

// --- The rig -------------------------------------------------------------------

struct Sweep {
    std::vector<C> gamma; // per point, 75-ohm system
    std::vector<long double> trans, spe;
};

struct EndToEnd {
    EmuLink link;
    EmuPointDevice device{link.Emu()};
    std::vector<int32_t> deviceFre;
    std::set<int32_t> processed;

    EndToEnd() {
        WriteUser("VANTOR.CFG", "[Measurement system configuration]\r\nDEVNAME=Vantor E2E\r\n"
                                "SERNUM=E2E-1\r\nRf.Avrg=32\r\nSk.Avrg=8\r\n");
        WriteUser("Sdet.cfg", SdetCfg);
        WriteUser("RFL.CAL", RflCalText());
    }
    ~EndToEnd() {
        PointHooks = {};
        CumulAver = MaxHold = false;
        StartRun();
    }
    void WriteUser(const std::string& name, const std::string& text) {
        QFile f(QString::fromStdString(UserDir + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    TKuf& K() { return *KufObj; }

    // What start-up does with the instrument and the files, then the setup.
    void StartUp() {
        TKuf& k = K();
        k.Init();
        ASSERT_TRUE(k.Present);
        ASSERT_TRUE(TransferSystemInfo());
        ASSERT_TRUE(ReadSpeConfig());
        k.Refl->Present = k.Daq.Present && k.Gen[0]->Present;
        k.Skalar->Init();
        ASSERT_TRUE(k.Skalar->Present);
        TRflCal& cal = *k.Refl->Cal;
        ASSERT_TRUE(cal.LoadMasterCalFile());
        ASSERT_TRUE(cal.Loaded);
        ASSERT_EQ(cal.NCal, NPts);
        k.Refl->CalOK = true;
        k.Refl->SetLimits(cal.CalFreq[0], cal.CalFreq[cal.NCal - 1], KufMaxPts);
        k.Refl->Active = k.Skalar->Active = k.Spe->Active = true;
        k.UpdateMode();
        ASSERT_EQ(k.DevComb, 7);
        k.ResetPlans();

        // The recalibration: its error terms on the calibration grid.
        for (int i = 0; i < NPts; ++i) {
            const SixPortPoint p = PointAt(i);
            cal.E1re[i] = p.e1.real();
            cal.E1im[i] = p.e1.imag();
            cal.E2re[i] = p.e2.real();
            cal.E2im[i] = p.e2.imag();
            cal.E3re[i] = p.e3.real();
            cal.E3im[i] = p.e3.imag();
        }
        cal.Recal.Enabled = true;
        cal.SwitchRecal(true);
        cal.Zsys = Zsys;
        cal.ZrefReflection(1);

        // The scalar calibration (Normal): a thru at 0 dBm through the path.
        TScaCal& sc = k.Skalar->Cal;
        sc.NCal[0] = 2;
        sc.CalFreq[0][0] = 100 * MHz;
        sc.CalFreq[0][1] = 900 * MHz;
        sc.CalVal[0][0] = CalDbm + PathLoss(100e6L);
        sc.CalVal[0][1] = CalDbm + PathLoss(900e6L);
        sc.CalPower[0] = CalDbm;
        sc.Have[0] = true;
        sc.CalTyp = 0;
        sc.CalIsOn = true;
        GenPow[0] = GenDbm;
        k.Skalar->OfsetDB = ScaOfs;
        k.Spe->OfsetDB = SpeOfs;

        TFreAttr& plan = k.Plan();
        plan.Fdistri = FdLinear;
        plan.Fstart = 100 * MHz;
        plan.Fstop = 900 * MHz;
        plan.Nlin = NPts;
        plan.Bincr = false;
        k.SetFrequencies(true);
        ASSERT_EQ(k.N, NPts);
        ASSERT_EQ(k.Err, 0);

        // The server's own table from the plan it was sent.
        const TEmuBytes block = link.Emu().PlanBlock();
        ASSERT_EQ(block.size(), static_cast<std::size_t>(PlanBlockSize)) << link.Emu().Log();
        TRecReader rd(block);
        EXPECT_EQ(rd.U8(), FdLinear);
        const int32_t f0 = rd.I32();
        const int32_t f1 = rd.I32();
        rd.Skip(2);
        const int n = rd.U16();
        ASSERT_EQ(n, NPts);
        for (int i = 0; i < n; ++i)
            deviceFre.push_back(f0 + static_cast<int32_t>(std::llround(
                                         (f1 - f0) * static_cast<long double>(i) / (n - 1))));
        PointHooks.PointDisplay = [this](int32_t p) { processed.insert(p); };
    }

    std::vector<TEmuPoint> Points(const Sweep& s) {
        const TScaDet& det = *K().Skalar->Det;
        std::vector<TEmuPoint> pts(NPts);
        for (int i = 0; i < NPts; ++i) {
            TEmuPoint& p = pts[static_cast<std::size_t>(i)];
            p.Fre = deviceFre[static_cast<std::size_t>(i)];
            p.Det = DetectorCounts(i, s.gamma[static_cast<std::size_t>(i)]);
            // The detector sees generator + DUT + path; its frequency
            // response lowers the reading by the correction the program adds.
            const long double atDet = GenDbm + s.trans[static_cast<std::size_t>(i)] +
                                      PathLoss(Hz(i)) - det.FreqCorrDb(p.Fre);
            p.Scalar = static_cast<int32_t>(std::llround(LawVolts(det.Law, atDet) * CountsPerVolt));
            p.Spe = static_cast<uint16_t>(std::llround(
                (s.spe[static_cast<std::size_t>(i)] - SpeOfs - SpeMinDbm) * SpeCountsPerDb));
            p.Temp = 123456;
        }
        return pts;
    }

    // A run of sweeps as the sweep loop fetches them: sweep k of the run,
    // each point asked for until the last one arrived.
    // beforeSweep(s) arms the faults of sweep s (0-based).
    void Run(const std::vector<Sweep>& sweeps,
             const std::function<void(std::size_t)>& beforeSweep = {}) {
        TKuf& k = K();
        ASSERT_TRUE(SendMeasParams()) << link.Emu().Log();
        SendControl(Cmd::SweepStart);
        ASSERT_EQ(WaitForResponse(Cmd::SweepStart, 3), 0) << link.Emu().Log();
        StartRun();
        for (std::size_t s = 0; s < sweeps.size(); ++s) {
            device.SetPoints(Points(sweeps[s]));
            if (beforeSweep)
                beforeSweep(s);
            int32_t p = -1;
            for (int guard = 0; guard < 3 * NPts && p != k.N - 1; ++guard) {
                if (ReceivePoint(p) && p < k.N)
                    ProcessPoint(p);
            }
            ASSERT_EQ(p, k.N - 1) << link.Emu().Log();
        }
    }
};

Sweep Truth(C dGamma = {}, long double dTrans = 0, long double dSpe = 0) {
    Sweep s;
    for (int i = 0; i < NPts; ++i) {
        s.gamma.push_back(DutReflection(i) + dGamma);
        s.trans.push_back(Transmission(i) + dTrans);
        s.spe.push_back(SpectrumLevel(i) + dSpe);
    }
    return s;
}

// Detector counts carry about nine digits; the spectrum reading 1/327.675 dB.
constexpr long double GammaTol = 2e-6L;
constexpr long double ScaTol = 1e-4L;
constexpr long double SpeTol = 0.5L / SpeCountsPerDb + 1e-9L;

TEST(TmerDEndToEnd, SweepsThroughTheEmulatorGiveTheDevicesValues) {
    EndToEnd e;
    e.StartUp();
    if (HasFatalFailure())
        return;
    TKuf& k = e.K();

    // Cumulative averaging over three sweeps: the reflection wanders around
    // the device's value and averages back to it; points 5 and 9 of the
    // second sweep come once with a bad check byte and once cut short.
    CumulAver = true;
    const C d[3] = {{0.01L, 0.02L}, {-0.03L, 0.01L}, {0.02L, -0.03L}};
    e.Run({Truth(d[0], 0, 0.4L), Truth(d[1], 0, -0.3L), Truth(d[2], 0, 0.1L)}, [&e](std::size_t s) {
        if (s != 1)
            return;
        e.device.SetFault(5, TEmuPointFault::BadCheck, 1);
        e.device.SetFault(9, TEmuPointFault::Short, 1);
        e.link.Emu().ClearCodesSeen();
    });
    const auto codes = e.link.Emu().CodesSeen();
    EXPECT_NE(std::find(codes.begin(), codes.end(), Cmd::FetchLast), codes.end());
    // The configuration file's averaging went out with the parameters.
    const TEmuBytes params = e.link.Emu().MeasParams();
    ASSERT_EQ(params.size(), static_cast<std::size_t>(MeasParamsSize));
    EXPECT_EQ(params[1] | params[2] << 8, 32);
    for (int i = 0; i < NPts; ++i) {
        EXPECT_EQ(k.FrBuilt[static_cast<std::size_t>(i)], e.deviceFre[static_cast<std::size_t>(i)]);
        const C g = DutReflection(i);
        EXPECT_TRUE(NearAbs(MeasRfl[i].re, g.real(), GammaTol)) << "point " << i;
        EXPECT_TRUE(NearAbs(MeasRfl[i].im, g.imag(), GammaTol)) << "point " << i;
        EXPECT_TRUE(NearAbs(MeasSca[i], Transmission(i) + ScaOfs, ScaTol)) << "point " << i;
        // The spectrum level is not averaged: the third sweep's.
        EXPECT_TRUE(NearAbs(MeasSpe[i], SpectrumLevel(i) + 0.1L, SpeTol)) << "point " << i;
    }

    // Max hold over a new run of three sweeps.
    CumulAver = false;
    MaxHold = true;
    e.Run({Truth(d[0], -2, 0.7L), Truth(d[1], 1, -1), Truth(d[2], -0.5L, 0.2L)});
    for (int i = 0; i < NPts; ++i) {
        const C g = DutReflection(i) + d[2];
        EXPECT_TRUE(NearAbs(MeasRfl[i].re, g.real(), GammaTol)) << "point " << i;
        EXPECT_TRUE(NearAbs(MeasRfl[i].im, g.imag(), GammaTol)) << "point " << i;
        EXPECT_TRUE(NearAbs(MeasSca[i], Transmission(i) + 1 + ScaOfs, ScaTol)) << "point " << i;
        EXPECT_TRUE(NearAbs(MeasSpe[i], SpectrumLevel(i) + 0.7L, SpeTol)) << "point " << i;
    }

    // A point that never arrives, and a frame without its index: neither is
    // processed, and no other point's readings stand in for them.
    MaxHold = false;
    const complex before7 = MeasRfl[7];
    const complex before12 = MeasRfl[12];
    e.processed.clear();
    e.device.SetFault(7, TEmuPointFault::BadCheck, 4);
    e.device.SetFault(12, TEmuPointFault::NoIndex, 1);
    e.Run({Truth({0.1L, 0}, 3, 3)});
    for (int i = 0; i < NPts; ++i)
        EXPECT_EQ(e.processed.count(i) == 1, i != 7 && i != 12) << "point " << i;
    EXPECT_EQ(MeasRfl[7].re, before7.re);
    EXPECT_EQ(MeasRfl[12].im, before12.im);
    const C g8 = DutReflection(8) + C{0.1L, 0};
    EXPECT_TRUE(NearAbs(MeasRfl[8].re, g8.real(), GammaTol));
    EXPECT_TRUE(NearAbs(MeasSca[13], Transmission(13) + 3 + ScaOfs, ScaTol));
}

} // namespace
