// The simulation edition's bodies of the routines that would talk to the
// instrument: every module is present with its simulated identity, every
// exchange succeeds at once without a port, and the records end up as an
// instrument's answer would have left them.

#include "SimSystem.h"
#include "calib/RflCal.h"
#include "core/Daq_m.h"
#include "core/Globals.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/RS232.h"
#include "core/RflDet.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/WinDirs.h"
#include "core/gen_m.h"
#include "sim/SimAcq.h"
#include "support/EmuLink.h"
#include "support/Near.h"
#include "support/PromptScript.h"
#include "support/TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using C = std::complex<long double>;
constexpr int32_t MHz = 100000;

// The two start-up exchanges must report success before the records they fill are checked; ASSERT
// stops the test if either fails, since every later expectation reads what they left.
TEST(SimModules, EveryModulePresentWithItsSimulatedIdentity) {
    SimSystem s;
    TKuf& k = s.K();
    ASSERT_TRUE(TransferSystemInfo());
    ASSERT_TRUE(ReadSpeConfig());

    EXPECT_TRUE(k.Present) << "no VANTOR.CFG must not make the system absent";
    EXPECT_EQ(k.Err, 0);
    EXPECT_EQ(k.TypeName, "Simulated");
    EXPECT_EQ(k.Name, "Simul");

    struct Row {
        const char* what;
        const TDev* dev;
        const char* type;
        const char* serial;
        // In 10 Hz counts, 1562500 is 15.625 MHz and 252000000 is 2.52 GHz.
        int32_t minDev, maxDev; // reported limits, 10 Hz
        // The acquisition card's row sets this false, so only its reported limits (both 0) are
        // compared and its working limits are not checked.
        bool workingLimits;     // working limits = reported, 2048 points
    };
    const Row rows[] = {
        {"main generator", k.Gen[0].get(), "Simulated", "none", 1562500, 252000000, true},
        {"auxiliary generator", k.Gen[1].get(), "Simulated", "none", 1562500, 252000000, true},
        {"spectrum analyzer", k.Spe.get(), "Simulated", "none", 1, 252000000, true},
        {"acquisition card", &k.Daq, "Simulated", "", 0, 0, false},
    };
    // SCOPED_TRACE tags any failure inside the loop with the row's name, so one loop can cover all
    // four modules.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_TRUE(r.dev->Present);
        EXPECT_EQ(r.dev->TypeName, r.type);
        EXPECT_EQ(std::string(r.dev->SerNo), r.serial);
        EXPECT_EQ(r.dev->FreMinDev, r.minDev);
        EXPECT_EQ(r.dev->FreMaxDev, r.maxDev);
        // Only rows with working limits must also have LimitsSet, working limits equal to the
        // reported ones, 2048 points and a step of 2.
        if (r.workingLimits) {
            EXPECT_TRUE(r.dev->LimitsSet);
            EXPECT_EQ(r.dev->FreMin, r.minDev);
            EXPECT_EQ(r.dev->FreMax, r.maxDev);
            EXPECT_EQ(r.dev->MaxPts, 2048);
            EXPECT_EQ(r.dev->FreStep, 2);
        }
    }
    // Both generators share the same power range, -40 to 10, and both must be adjustable.
    EXPECT_EQ(k.NumGen, 2);
    for (const auto& g : k.Gen) {
        EXPECT_TRUE(g->IsPowerAdjustable());
        EXPECT_EQ(g->GetPowMin(), -40);
        EXPECT_EQ(g->GetPowMax(), 10);
    }
    EXPECT_EQ(k.Spe->IfFre, 205000000);
    EXPECT_TRUE(k.Spe->Active);

    const std::vector<std::string> ranges = {"5 mV", "50 mV", "500 mV", "5 V"};
    // ASSERT rather than EXPECT, so a wrong count ends the test before the loop asks RangeName for
    // an index the card lacks.
    ASSERT_EQ(k.Daq.DevInfo.NRanges, ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i)
        EXPECT_EQ(k.Daq.RangeName(static_cast<int32_t>(i)), ranges[i]);

    EXPECT_TRUE(k.Skalar->Present);
    EXPECT_TRUE(k.Skalar->Active);
    EXPECT_EQ(std::string(k.Skalar->Det->DetTyp), "Simulated");
    EXPECT_EQ(std::string(k.Skalar->Det->DetSerNum), "none");
    EXPECT_TRUE(k.Skalar->Det->Law.Autocal);
    EXPECT_EQ(k.Skalar->Det->Err, 0);

    EXPECT_TRUE(k.Refl->Present);
    const TRflCal& cal = *k.Refl->Cal;
    EXPECT_TRUE(cal.Loaded);
    EXPECT_EQ(std::string(cal.Info), "Simulated/none");
    EXPECT_EQ(cal.NCal, 2048);
    EXPECT_EQ(cal.CalFreq[0], 10000);
    // These match the first and last points of an even spread from 100 kHz to 10 GHz in 10 Hz
    // counts: 1e5/10 = 10000 and 1e10/10 = 1000000000.
    EXPECT_EQ(cal.CalFreq[2047], 1000000000);
    EXPECT_EQ(std::string(cal.Eta.Conn), "NM");

    // No configuration file of the instrument was looked for or made.
    EXPECT_TRUE(s.UserFiles().isEmpty()) << s.UserFiles().join(",").toStdString();
}

TEST(SimModules, ConfigurationFileStillSetsWhatItNames) {
    // A configuration file naming only SERNUM sets the serial number, while the type name still
    // comes from the simulation.
    SimSystem s("[Measurement system configuration]\r\nSERNUM=SIM-42\r\n");
    EXPECT_TRUE(s.K().Present);
    EXPECT_EQ(std::string(s.K().SerNo), "SIM-42");
    EXPECT_EQ(s.K().TypeName, "Simulated");
}

// The detector file is written before TScaDet is built. Its 5000 calibration frequency and
// non-Autocal law would show through if the constructor read it, so CalFreq 0 and Autocal true
// prove it was skipped.
TEST(SimModules, DetectorFileIsNeverRead) {
    SimSystem s;
    // A file the instrument edition would refuse (not logarithmic, error 115).
    QFile f(QString::fromStdString(UserDir + "Sdet.cfg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Scalar Ana Detector]\r\nDetTyp=Real\r\nAutocal=FALSE\r\nCalFreq=5000\r\n");
    f.close();
    TScaDet det;
    EXPECT_EQ(det.Err, 0);
    EXPECT_EQ(std::string(det.DetTyp), "Simulated");
    EXPECT_TRUE(det.Law.Autocal);
    EXPECT_EQ(det.CalFreq, 0);
}

// Each law is first loaded with four coefficients of 0.25 and Nstart 0, so any value left
// unchanged by EvalTemperature fails the check. The reset must give the same plain law whether the
// temperature is valid or not.
TEST(SimModules, TemperatureLeavesEveryDetectorLawPlain) {
    TRflDet d;
    for (bool valid : {false, true}) {
        SCOPED_TRACE(valid ? "temperature valid" : "no temperature");
        d.TempValid = valid;
        for (auto& det : d.Dets) {
            det.Law.Npolyn = 4;
            det.Law.Nstart = 0;
            det.Law.Polyn.fill(0.25L);
        }
        d.EvalTemperature();
        for (const auto& det : d.Dets) {
            EXPECT_EQ(det.Law.Npolyn, 1);
            EXPECT_EQ(det.Law.Nstart, 1);
            EXPECT_EQ(det.Law.Polyn[0], 1);
            EXPECT_EQ(det.Law.Polyn[1], 1);
            EXPECT_EQ(det.Law.Polyn[2], 0);
        }
    }
}

// --- Link and server exchanges ------------------------------------------------

TEST(SimLink, PortOpensWithoutADeviceAndBytesPassAtOnce) {
    SimSystem s;
    // This creates the global link object that the reference below binds to; it must come first.
    InitRs232Obj(0);
    T232& link = *Rs232Obj;
    EXPECT_EQ(link.Err, 0);
    EXPECT_EQ(link.OpenError(), 0);
    EXPECT_TRUE(link.OpenFailText().empty());

    struct Case {
        const char* what;
        std::function<int32_t()> open;
        bool usb;
    };
    // The two time-out sets differ in every field, so comparing them after an open shows which set
    // was stored.
    const TCommTimeouts rs{3, 3, 333, 3, 333};
    const TCommTimeouts usb{4, 4, 444, 4, 444};
    const Case cases[] = {
        {"built-in port number", [&] { return link.Open(2, 5, 1, rs, usb); }, false},
        {"USB port number", [&] { return link.Open(33, 5, 1, rs, usb); }, true},
        {"path of a port that does not exist",
         [&] { return link.OpenPath("/dev/ttyUSB7", 4, 2, rs, usb); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Before each case, an error is planted and both time-out sets are cleared. A passing case
        // therefore shows that its own open cleared the error and stored its time-outs.
        link.SetError(15);
        link.RsTimeouts = TCommTimeouts{};
        link.UsbTimeouts = TCommTimeouts{};
        EXPECT_EQ(c.open(), 0);
        EXPECT_EQ(link.Err, 0);
        EXPECT_EQ(link.OpenError(), 0);
        EXPECT_EQ(link.IsUsb, c.usb);
        // Only the time-outs of the port's kind are taken.
        EXPECT_EQ(link.UsbTimeouts == usb, c.usb);
        EXPECT_EQ(link.RsTimeouts == rs, !c.usb);
    }
    // The last case leaves the path and baud index from OpenPath in place, even though no device
    // exists at that path.
    EXPECT_EQ(link.GetPortPath(), "/dev/ttyUSB7");
    EXPECT_EQ(link.GetBaudIdx(), 4);

    // The error values are planted before each transfer to show that every transfer clears Err.
    // ReadByte must return 1 at once without a device.
    link.SetError(6);
    EXPECT_EQ(link.ReadByte(), 1);
    EXPECT_EQ(link.Err, 0);
    link.SetError(5);
    EXPECT_TRUE(link.WriteByte(0x80));
    EXPECT_EQ(link.Err, 0);
    link.SendString("any text");
    EXPECT_EQ(link.Err, 0);

    DoneRs232(); // writes the port setup at exit in the instrument edition
    // DoneRs232 runs in the same SimSystem, so an empty user folder shows no port setup was
    // written.
    EXPECT_TRUE(s.UserFiles().isEmpty()) << s.UserFiles().join(",").toStdString();
}

TEST(SimLink, EveryExchangeSucceedsWithoutWaiting) {
    SimSystem s;
    // The 0xA5 fill and len 7 are sentinels; the checks after the loop need them unchanged.
    std::vector<uint8_t> buf(RxBufSize, 0xA5);
    int32_t len = 7;
    uint8_t status = 0x55;
    int32_t version = 99;
    std::string identity;
    TMissingSet missing;
    // Bits 13 and 200 stand for files reported missing, and the download case passes only if it
    // clears them all.
    missing.set(13).set(200);
    // The same zeroed 41-byte block is used both as the table sent in blocks and as the frequency
    // plan.
    uint8_t plan[41] = {};

    struct Case {
        const char* what;
        std::function<bool()> call;
    };
    const Case cases[] = {
        {"frame",
         [&] {
             uint8_t code = 9;
             return ReadFrame(buf.data(), len, code, 1000);
         }},
        {"frame of a code", [&] { return WaitFrame(Cmd::MeasObject, 1000, buf.data(), len); }},
        {"acknowledgement", [&] { return WaitAck(Cmd::KufSetup, 1000, status) && status == 0; }},
        {"acknowledged", [&] { return AckOk(Cmd::KufSetup, 1000); }},
        {"chunk size", [&] { return SendChunkSize(512); }},
        {"server information",
         [&] {
             return TransferServerInfo(version, identity) && version == 0 &&
                    identity == "Not identified";
         }},
        {"file name", [&] { return SendTextCommand(Cmd::CreateFile, "X.CFG") == 0; }},
        {"table blocks", [&] { return SendBlocks(plan, 41, Cmd::FreTable) == 0; }},
        {"configuration files", [&] { return DownloadConfigFiles({}, missing) && missing.none(); }},
        {"acquisition setup", [&] { return SendDaqSetup(); }},
        {"frequency plan", [&] { return SendFreDistribBlock(plan); }},
        {"measurement parameters", [&] { return SendMeasParams(); }},
        {"generator setup", [&] { return ReadGenSetup(1, *KufObj->Gen[1]) == 0; }},
        {"analyzer setup read", [&] { return ReadSpeSetup(Cmd::SpeSetup) == 0; }},
    };
    // The timer covers all the exchanges together. The frame reads get a 1000 time-out, so a
    // single call that waited for a reply would push the total past the limit below.
    QElapsedTimer clock;
    clock.start();
    for (const Case& c : cases)
        EXPECT_TRUE(c.call()) << c.what;
    EXPECT_LT(clock.elapsed(), 1000) << "nothing may wait for a reply";
    // A frame that never came leaves the caller's buffer as it was.
    EXPECT_EQ(len, 7);
    EXPECT_EQ(buf[0], 0xA5);
}

TEST(SimLink, GeneratorSettingIsSnappedQuantizedAndStored) {
    SimSystem s;
    std::vector<int32_t> views;
    int buttons = 0;
    // The hooks record which generator slots had their views refreshed and how often the main
    // window's buttons were refreshed.
    MauxHooks.GenViews = [&views](int32_t slot) { views.push_back(slot); };
    MauxHooks.MainGenButtons = [&buttons] { ++buttons; };

    struct Case {
        const char* what;
        int32_t slot;
        uint8_t code;
        int32_t fre;
        long double dbm;
        bool ok;
        int32_t wantFre;
        float wantDbm;
    };
    // These cases trace the snapping. 100000001 drops to 100000000 and -5.004 dBm to -5.00. 1 MHz
    // (100000 counts) rises to 1562500 and 3.456 rounds to 3.46. 300000000 falls to 252000000.
    // Powers -50 and 20 are clamped to -40 and 10.
    const Case cases[] = {
        {"inside the range", 0, Cmd::SetGen, 100000001, -5.004L, true, 100000000, -5.0f},
        {"below the range", 0, Cmd::SetGen, 1 * MHz, 3.456L, true, 1562500, 3.46f},
        {"above the range", 1, Cmd::SuspGen, 300000000, 0, true, 252000000, 0},
        {"power below the limit", 1, Cmd::SetGen, 50 * MHz, -50, true, 50 * MHz, -40},
        {"power above the limit", 0, Cmd::SetGen, 50 * MHz, 20, true, 50 * MHz, 10},
        {"another code", 0, Cmd::SpeSetup, 70 * MHz, -1, false, 50 * MHz, 10},
        {"no such generator", 2, Cmd::SetGen, 70 * MHz, -1, false, 0, 0},
    };
    // The cases run in order on shared generators. When the SpeSetup code is refused, generator 0
    // must still hold the 50 MHz and 10 dBm of the case before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        views.clear();
        EXPECT_EQ(SendGenCommand(c.slot, c.fre, 1, c.dbm, 0, c.code), c.ok);
        // Slot 2 has no generator, so only the return value is checked; indexing Gen with it would
        // go past the two generators.
        if (c.slot > 1)
            continue;
        const TGen& g = *KufObj->Gen[static_cast<std::size_t>(c.slot)];
        EXPECT_EQ(g.GetFre(), c.wantFre);
        EXPECT_NEAR(g.GetPower(), c.wantDbm, 1e-4);
        // A view refresh happens once, for the command's own slot, and only when the command is
        // accepted.
        EXPECT_EQ(views, c.ok ? std::vector<int32_t>{c.slot} : std::vector<int32_t>{});
    }
    EXPECT_EQ(buttons, 0) << "the main window's buttons are not refreshed from here";

    // SetGenerator stores the frequency and power-on value it is given, and the last argument 1
    // leaves generator 0 suspended.
    ASSERT_TRUE(SetGenerator(0, 80 * MHz, 1, -7, 1));
    const TGen& g = *KufObj->Gen[0];
    EXPECT_EQ(g.GetFre(), 80 * MHz);
    EXPECT_EQ(g.GetPowerOn(), 1);
    EXPECT_TRUE(g.IsSuspended());

    // No calibration power to compare with: nothing is asked.
    PromptScript script;
    // The script captures any dialog, so an empty prompt list shows the check asked nothing.
    CheckGenCalPower(true, 9);
    EXPECT_TRUE(script.Prompts().empty());
}

TEST(SimLink, AnalyzerSetupKeepsSuspendAndLevel) {
    SimSystem s;
    int rows = 0;
    int buttons = 0;
    MauxHooks.SpeRows = [&rows] { ++rows; };
    MauxHooks.MainSpeButtons = [&buttons] { ++buttons; };
    TSpe& spe = *KufObj->Spe;

    // With the suspend code, the first argument sets the flag and clears it again.
    EXPECT_TRUE(SendSpeSetup(1, Cmd::SuspSpe));
    EXPECT_TRUE(spe.IsSuspended());
    EXPECT_TRUE(SendSpeSetup(0, Cmd::SuspSpe));
    EXPECT_FALSE(spe.IsSuspended());
    EXPECT_TRUE(SetSpeSuspend(1));
    EXPECT_TRUE(spe.IsSuspended());
    EXPECT_TRUE(SendSpeSetup(0, Cmd::SpeSetup));
    EXPECT_TRUE(spe.IsSuspended()) << "the setup code does not touch the suspend flag";
    const int before = rows;
    // A generator code is refused and refreshes no rows. The four accepted calls above are why at
    // least 4 row refreshes are expected.
    EXPECT_FALSE(SendSpeSetup(0, Cmd::SetGen));
    EXPECT_EQ(rows, before);
    EXPECT_GE(rows, 4);
    EXPECT_EQ(buttons, 0);

    // The reference level sets the attenuator as a changed setup would.
    spe.GainCtrl = 1;
    spe.RefLevel = -40;
    spe.Att = 31;
    // A separate TSpe with the same gain control and reference level gives the attenuator and
    // preamplifier values that SetRefLevel derives. The setup sent below must reach the same
    // values.
    TSpe expected;
    expected.GainCtrl = 1;
    expected.RefLevel = -40;
    expected.SetRefLevel();
    ASSERT_TRUE(SendSpeSetup(0, Cmd::SpeSetup));
    EXPECT_EQ(spe.Att, expected.Att);
    EXPECT_EQ(spe.Preamp, expected.Preamp);
}

// --- Calibration --------------------------------------------------------------

// Power ratios of detectors 1..3 to detector 4 of a six-port with q-points q
// and unit weights when the port sees gamma.
std::array<long double, 3> Ratios(const std::array<C, 4>& q, C gamma) {
    // The ratio for detector k is |gamma - q_k|² / |1 + w·gamma|² with w = -1/q_4. For gamma = 0
    // the denominator is 1, so each ratio is |q_k|² = 4 here.
    const C w = -1.0L / q[3];
    std::array<long double, 3> r{};
    for (int k = 0; k < 3; ++k)
        r[static_cast<std::size_t>(k)] =
            std::norm(gamma - q[static_cast<std::size_t>(k)]) / std::norm(1.0L + w * gamma);
    return r;
}

TEST(SimCalibration, SyntheticSixPortGivesBackTheReflection) {
    TRflCal cal; // the simulation's calibration object starts calibrated
    ASSERT_TRUE(cal.Loaded);
    ASSERT_EQ(cal.Err, 0);
    const long double deg = std::numbers::pi_v<long double> / 180;
    // Three q-points of magnitude 2 sit 120° apart, and the fourth has magnitude 10. With w =
    // -1/q_4, 1 + w·gamma is zero only at gamma = q_4, which is well outside the unit circle the
    // test reflections lie in.
    const std::array<C, 4> q = {std::polar(2.0L, 0.0L), std::polar(2.0L, 120 * deg),
                                std::polar(2.0L, 240 * deg), std::polar(10.0L, 90 * deg)};
    const C gammas[] = {{0, 0}, {1, 0}, {-1, 0}, {0.3L, -0.4L}, {-0.7L, 0.7L}, {0, 0.999L}};
    // Points 0, 1, 1023 and 2047 are the first, the second, the middle and the last. For i = 2047
    // the formula gives (1e5 + 1e10 - 1e5)/10 = 1000000000.
    for (int i : {0, 1, 1023, 2047}) {
        // Evenly spaced from 100 kHz to 10 GHz, in 10 Hz counts.
        EXPECT_EQ(cal.CalFreq[static_cast<std::size_t>(i)],
                  std::llround((1e5L + i * (1e10L - 1e5L) / 2047) / 10))
            << i;
        for (const C& g : gammas) {
            const auto r = Ratios(q, g);
            complex got{};
            long double t = 0;
            // Each point must invert the synthetic ratios back to gamma within 1e-9, including at
            // the edge of the circle (|gamma| = 1 and 0.999j).
            cal.RatiosToReflection(i, r[0], r[1], r[2], got, t);
            EXPECT_TRUE(NearC(got, {g.real(), g.imag()}, 1e-9L))
                << "point " << i << " gamma " << g.real() << "," << g.imag();
        }
    }
}

TEST(SimCalibration, RecalibrationTermsMapAsTheirFormulaSays) {
    TRflCal cal;
    ASSERT_TRUE(cal.Recal.Enabled);
    ASSERT_TRUE(cal.Recal.IsOn);
    EXPECT_EQ(std::string(cal.Recal.Info), "Simulated recalibration data");
    for (const C g : {C{0, 0}, C{0.5L, -0.25L}, C{-1, 0}}) {
        complex G{g.real(), g.imag()};
        cal.ApplyRecal(G, 700);
        // The recalibration maps G to (G - (0.1 + 0.1j)) / (0.1·G + 0.9). For G = -1 this gives
        // (-1.1 - 0.1j)/0.8 = -1.375 - 0.125j.
        const C want = (g - C{0.1L, 0.1L}) / (0.1L * g + 0.9L);
        EXPECT_TRUE(NearC(G, {want.real(), want.imag()}, 1e-15L));
    }
    // A reflection of 0 reads about -0.111 - 0.111j.
    complex zero{0, 0};
    // The same mapping is expected whether the second argument is 700 or 0.
    cal.ApplyRecal(zero, 0);
    EXPECT_TRUE(NearC(zero, {-1.0L / 9, -1.0L / 9}, 1e-15L));
}

TEST(SimCalibration, RecalibrationFilesAreNeitherWrittenNorRead) {
    SimSystem s;
    TRflCal& cal = *s.K().Refl->Cal;
    PromptScript script; // any dialog would show up here
    // The path points into the user folder, so any file a save or load made there would appear in
    // UserFiles.
    cal.Recal.Path = UserDir + "mine.rcl";

    // A recalibration of the user's own, switched off.
    cal.NCal = 3;
    cal.E1re.fill(0);
    cal.CopyRecalToSweep();
    cal.Recal.IsOn = false;
    cal.Recal.Info = "own";

    std::vector<int32_t> rows;
    cal.RefreshStatusRow = [&rows](int32_t r) { rows.push_back(r); };
    // The planted error shows that the save clears Err.
    cal.SetError(64);
    EXPECT_TRUE(cal.SaveLoadRecal(0, false));
    EXPECT_EQ(cal.Err, 0);
    EXPECT_TRUE(s.UserFiles().isEmpty());
    EXPECT_EQ(cal.NCal, 3) << "a save changes nothing";

    // A load brings back the simulated terms over 2048 points and switches them on. It refreshes
    // status row 5 exactly once.
    EXPECT_TRUE(cal.SaveLoadRecal(1, true));
    EXPECT_TRUE(cal.Recal.Enabled);
    EXPECT_TRUE(cal.Recal.IsOn);
    EXPECT_EQ(cal.NCal, 2048);
    EXPECT_EQ(std::string(cal.Recal.Info), "Simulated recalibration data");
    EXPECT_EQ(cal.SwE1re[0], 0.1L);
    EXPECT_EQ(rows, std::vector<int32_t>{5});

    // Mode 2 is refused without any dialog.
    EXPECT_FALSE(cal.SaveLoadRecal(2, false));
    EXPECT_TRUE(script.Prompts().empty());

    // Through the measurement system's load: the range of the terms is taken.
    cal.Recal.IsOn = false;
    // The file name does not exist, yet the load succeeds. The reflection module's range becomes
    // the terms' range, 10000 to 1000000000.
    EXPECT_TRUE(s.K().LoadRecal(UserDir + "none.rcl"));
    EXPECT_TRUE(cal.Recal.IsOn);
    EXPECT_EQ(s.K().Refl->FreMin, 10000);
    EXPECT_EQ(s.K().Refl->FreMax, 1000000000);
    EXPECT_TRUE(s.UserFiles().isEmpty());
}

TEST(SimCalibration, MasterCalibrationLoadNeedsNoFile) {
    SimSystem s;
    TRflCal& cal = *s.K().Refl->Cal;
    // Each field is cleared or set to a nonzero value, so the load must set all three itself.
    // FileDate ends at 0 because no file is involved.
    cal.Loaded = false;
    cal.NCal = 0;
    cal.FileDate = 12345;
    EXPECT_TRUE(cal.LoadMasterCalFile());
    EXPECT_TRUE(cal.Loaded);
    EXPECT_EQ(cal.NCal, 2048);
    EXPECT_EQ(cal.FileDate, 0);
}

} // namespace
