// The measurement system against the instrument-server emulator: start-up of
// the modules, the configuration file, the setup section, and the plan, table
// and measurement parameters going to the server.

#include "calib/RflCal.h"
#include "calib/ScaCal.h"
#include "core/Commun.h"
#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/NewStr.h"
#include "core/RecIO.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/TmerD.h"
#include "core/WinDirs.h"
#include "core/gen_m.h"
#include "support/EmuLink.h"
#include "support/EmuPoints.h"
#include "support/Near.h"
#include "support/PromptScript.h"
#include "support/SectionFeed.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One MHz expressed in the system's frequency counts.
constexpr int32_t MHz = 100000;

void WriteUserFile(const std::string& name, const std::string& text) {
    QFile f(QString::fromStdString(UserDir + name));
    // ASSERT_TRUE in a void helper returns only from the helper; the calling test carries on and
    // fails later on the missing file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

// The emulator's link and the global measurement system built on it.
struct KufLink {
    EmuLink link;
    // The default text names the device; an empty string writes no VANTOR.CFG, which lets a test
    // observe a missing configuration.
    explicit KufLink(const std::string& vantorCfg = "DEVNAME=Vantor 9\r\n", int readTimeoutMs = 300)
        : link(1.0, readTimeoutMs) {
        if (!vantorCfg.empty())
            WriteUserFile("VANTOR.CFG", vantorCfg);
    }
    TKuf& Init() {
        // Init re-initialises the global KufObj, so every test and every call here works on that
        // same object.
        KufObj->Init();
        return *KufObj;
    }
    InstrumentEmulator& Emu() { return link.Emu(); }
};

// Feeds the lines of a section text to a key handler as the setup reader does.
void ReadSection(TKuf& k, const std::string& text) {
    // Hands each key and value of the section to ProcessKey in order, just as reading the setup
    // does.
    FeedSection(text, [&](const std::string& key, const std::string& v) { k.ProcessKey(key, v); });
}

std::string OwnSection(TKuf& k) {
    std::ostringstream os;
    k.WriteSetup(os);
    const std::string all = os.str();
    // Returns only the measurement system's own section, from its header to the end, skipping any
    // sections written before it; if the header is absent the result is empty.
    const auto at = all.find("[Measurement system setup]");
    return at == std::string::npos ? std::string() : all.substr(at);
}

TEST(KufInit, ModulesFromTheServer) {
    // The configuration carries values for the module fields: the serial number, the gate time in
    // µs and the reflectometer's averaging.
    KufLink r("DEVNAME=Vantor 9\r\nSERNUM=A-17\r\nTgateUs=500\r\nRf.Avrg=64\r\n");
    TKuf& k = r.Init();
    EXPECT_TRUE(k.Present);
    EXPECT_EQ(k.TypeName, "Vantor 9");
    EXPECT_EQ(k.SerNo, "A-17");
    EXPECT_EQ(k.Refl->Avrg, 64);
    EXPECT_EQ(k.TgateUs, 16); // replaced after the file; the setup sets it
    // Both emulated generators are present by default.
    EXPECT_EQ(k.NumGen, 2);
    const TEmuGen g = r.Emu().Gen(0);
    EXPECT_TRUE(k.Gen[0]->Present);
    EXPECT_EQ(k.Gen[0]->FreMin, g.FreMinDev);
    EXPECT_EQ(k.GenStep, g.FreStep);
    EXPECT_EQ(k.FreStep, g.FreStep);
    EXPECT_EQ(MauxModules.GenWire[0], 0);
    // The default table: 401 points across the main generator's range.
    ASSERT_EQ(k.N, 401);
    EXPECT_EQ(k.Fr[0], g.FreMinDev);
    EXPECT_EQ(k.Fr[400], g.FreMaxDev);
    // The table's middle point, 200 of 400, is the midpoint taken in Hz and converted back to
    // counts.
    EXPECT_EQ(k.Fr[200], HzToFre((FreToHz(g.FreMinDev) + FreToHz(g.FreMaxDev)) / 2));
    // Without the card's information the reflectometer is not present yet;
    // without a detector file neither is the scalar analyzer.
    EXPECT_FALSE(k.Refl->Present);
    EXPECT_FALSE(k.Skalar->Present);
    EXPECT_EQ(k.Refl->Name, "REFL");
    EXPECT_EQ(k.Skalar->Name, "SCALAR ANAL");
    EXPECT_EQ(k.DevComb, 1);
    EXPECT_EQ(k.WhenModul, 2);
    EXPECT_TRUE(k.EquOfsRng);
}

TEST(KufInit, AuxiliaryGeneratorStandsInForTheMainOne) {
    KufLink r;
    // With the main generator absent, the auxiliary one with its 20..300 MHz range takes slot 0;
    // GenWire[0] = 1 records that the second physical generator serves it.
    r.Emu().WithGen(0, [](TEmuGen& g) { g.Present = false; });
    r.Emu().WithGen(1, [](TEmuGen& g) {
        g.FreMinDev = 20 * MHz;
        g.FreMaxDev = 300 * MHz;
    });
    TKuf& k = r.Init();
    EXPECT_EQ(k.NumGen, 1);
    EXPECT_TRUE(k.Gen[0]->Present);
    EXPECT_EQ(k.Gen[0]->FreMin, 20 * MHz);
    EXPECT_FALSE(k.Gen[1]->Present);
    EXPECT_EQ(MauxModules.GenWire[0], 1);
    EXPECT_EQ(k.Fr[0], 20 * MHz);
}

TEST(KufInit, MissingConfigurationLeavesTheSystemAbsent) {
    // No configuration file gives Err 1, and no device is counted as enabled.
    KufLink r("");
    TKuf& k = r.Init();
    EXPECT_FALSE(k.Present);
    EXPECT_EQ(k.Err, 1);
    EXPECT_TRUE(k.NoDeviceEnabled());
}

TEST(KufSetup, EveryValueReadsBack) {
    KufLink r;
    TKuf& a = r.Init();
    ReadSpeConfig(); // the analyzer is present once its configuration came
    a.Refl->Active = false;
    a.Refl->Show = false;
    a.Refl->AkoMer = 1;
    a.Refl->Avrg = 100;
    a.Refl->Cal->Recal.Enabled = true;
    a.Refl->Cal->Recal.IsOn = true;
    a.Refl->Cal->Recal.Path = "/tmp/cable a.rcl";
    a.Skalar->Active = true;
    a.Skalar->Show = false;
    a.Skalar->AkoMer = 0;
    a.Skalar->Avrg = 4095;
    a.Skalar->PowMeas = true;
    a.Skalar->Det->SetFpow(123456789);
    a.Skalar->Cal.CalTyp = 1;
    a.Skalar->Cal.CalIsOn = true;
    a.Skalar->OfsetDB = -12.5L;
    a.Skalar->PwmOfsetDB = 3.25L;
    a.EquOfsRng = false;
    a.WhenModul = 1;
    // Gives each plan 1..7 distinct values, so a key written or read for the wrong plan shows up
    // in the round trip.
    for (int n = 1; n <= 7; ++n) {
        TFreAttr& p = a.Fattr[n];
        p.Fdistri = static_cast<uint8_t>(n % 4);
        p.Fstart = n * MHz;
        p.Fstop = 100 * n * MHz + 2;
        p.Nlin = static_cast<uint16_t>(10 + n);
        p.Nlog = static_cast<uint16_t>(20 + n);
        p.Nsing = static_cast<uint16_t>(30 + n);
        p.Fsing = 7 * n * MHz;
        p.Bincr = n % 2 == 0;
        p.Fincrem = 1000 + n;
        p.MultiFre = n % 3 == 0;
    }
    a.Fattr[6].Fdistri = FdList;
    a.TgateUs = 2500;
    // Tracking parameters are kept per type; setting types 5 and 9 and ending on 5 checks that
    // both sets are written and that type 5 is restored as current.
    a.Trk.SetType(5);
    a.Trk.SetParams({3, 2, -12345, 0}); // a shift below the generator
    a.Trk.SetType(9);
    a.Trk.SetParams({1, 1, 0, -4000});
    a.Trk.SetType(5);

    const std::string written = OwnSection(a);
    // The list plan is written, and left, as linear.
    EXPECT_EQ(a.Fattr[6].Fdistri, FdLinear);
    // FdLinear is written as 1.
    EXPECT_NE(written.find("Fdistri6=1\r\n"), std::string::npos);
    // Tracking parameters use keys suffixed with their type number, and a negative shift is
    // written as signed.
    EXPECT_NE(written.find("TrkF0_5=-12345\r\n"), std::string::npos);
    EXPECT_NE(written.find("Sk.OfsetDB=-12.5\r\n"), std::string::npos);

    InitTrackDefaults(); // the per-type parameters must come from the text
    // Re-initialises the same global object that a refers to, so what b holds next comes from the
    // section text.
    TKuf& b = r.Init();
    ReadSpeConfig();
    ReadSection(b, written);
    // The reader records the enabled and on states as WasEnabled and WasOn instead of turning the
    // recalibration on.
    EXPECT_TRUE(b.Refl->Cal->Recal.WasEnabled);
    EXPECT_TRUE(b.Refl->Cal->Recal.WasOn);
    // The setup loader restores the recalibration from these.
    b.Refl->Cal->Recal.Enabled = true;
    b.Refl->Cal->Recal.IsOn = true;
    EXPECT_EQ(OwnSection(b), written);
    EXPECT_EQ(b.Trk.GetType(), 5);
    EXPECT_EQ(b.Trk.GetParams().f0, -12345);
}

TEST(KufSend, PlanGoesToTheServerAndEchoes) {
    KufLink r;
    TKuf& k = r.Init();
    // Plan() gives the frequency attributes of the current plan, which SetFrequencies turns into
    // the table.
    TFreAttr& p = k.Plan();
    p.Fdistri = FdLinear;
    p.Fstart = 100 * MHz;
    p.Fstop = 200 * MHz;
    p.Nlin = 101;
    // With true, the plan goes to the server; the block the emulator received must equal
    // PlanBlock, and its log is printed on failure.
    k.SetFrequencies(true);
    ASSERT_EQ(k.N, 101);
    const TEmuBytes sent = r.Emu().PlanBlock();
    EXPECT_EQ(sent, TEmuBytes(k.PlanBlock.begin(), k.PlanBlock.end())) << r.Emu().Log();
    EXPECT_EQ(k.Err, 0);
}

TEST(KufSend, ListGoesAsTheWholeTableInCheckedChunks) {
    KufLink r;
    TKuf& k = r.Init();
    const uint16_t chunk = ChunkSize;
    // At 4 bytes a frequency, 64-byte chunks hold 16, so the 50 frequencies go as four chunks.
    ChunkSize = 64; // 16 frequencies a chunk
    r.Emu().WithFaults([](TEmuFaults& f) {
        // The emulator requests chunk 1 again twice; the table must still arrive whole and in
        // order.
        f.ResendChunk = 1;
        f.ResendTimes = 2;
    });
    std::vector<int32_t> list;
    for (int i = 0; i < 50; ++i)
        list.push_back(100 * MHz + i * i * 10 * 1000); // irregular steps
    std::copy(list.begin(), list.end(), k.FrList.begin());
    k.Nlist = 50;
    k.Plan().Fdistri = FdList;
    k.SetFrequencies(true);
    // Sending keeps the list distribution; only writing the setup turns a list into linear.
    ASSERT_EQ(k.Plan().Fdistri, FdList);
    ChunkSize = chunk;
    EXPECT_EQ(r.Emu().FreTable(), list) << r.Emu().Log();
    EXPECT_EQ(k.Err, 0);
}

TEST(KufSend, MeasurementParametersLayout) {
    KufLink r;
    TKuf& k = r.Init();
    ReadSpeConfig();
    k.Refl->Active = true;
    k.Refl->Avrg = 0x0123;
    k.Refl->AkoMer = 2;
    k.Skalar->Active = false;
    k.Skalar->Avrg = 0x0456;
    k.Skalar->AkoMer = 1;
    k.Skalar->PowMeas = true;
    k.WhenModul = 2;
    k.TgateUs = 0x01020304;
    k.Trk.SetType(5);
    k.Trk.SetParams({-3, 2, -2, 7});
    ASSERT_TRUE(SendMeasParams()) << r.Emu().Log();
    const TEmuBytes got = r.Emu().MeasParams();
    // 17 bytes of own fields, 16 of the spectrum analyzer's setup record and 13 of tracking.
    ASSERT_EQ(got.size(), 46u);
    // Multi-byte values are little-endian: Avrg 0x0123 goes as 23 01 in bytes 1-2, Skalar's 0x0456
    // as 56 04 in bytes 6-7, and TgateUs 0x01020304 as 04 03 02 01 in bytes 13-16.
    const TEmuBytes head = {1, 0x23, 0x01, 2, 0, 0, 0x56, 0x04, 1, 0, 1, 2, 0, 4, 3, 2, 1};
    EXPECT_EQ(TEmuBytes(got.begin(), got.begin() + 17), head);
    const auto spe = k.Spe->SetupRecord();
    EXPECT_EQ(TEmuBytes(got.begin() + 17, got.begin() + 33),
              TEmuBytes(spe.begin(), spe.begin() + 16));
    // Tracking goes as the type byte, two 16-bit and two 32-bit signed values: -3 as FD FF, 2 as
    // 02 00, -2 as FE FF FF FF and 7 as 07 00 00 00.
    const TEmuBytes trk = {5, 0xFD, 0xFF, 2, 0, 0xFE, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0};
    EXPECT_EQ(TEmuBytes(got.begin() + 33, got.end()), trk);
}

TEST(KufRange, TrackingErrorLeavesTheTable) {
    KufLink r;
    TKuf& k = r.Init();
    ReadSpeConfig();
    // Builds a table first, so the later failed call can be compared against it.
    k.SetFrequencies(false);
    const std::vector<int32_t> before(k.Fr.begin(), k.Fr.begin() + k.N);
    // Type 8 holds the analyzer at f0a, far outside its range.
    k.Spe->Active = true;
    k.Trk.SetType(8);
    k.Trk.SetParams({1, 1, 0, 2000000000});
    PromptScript script;
    // The script answers the one expected error dialog with OK and records its type and text.
    script.Button(mrOk);
    k.SetFrequencies(false);
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].type, TMsgDlgType::Error);
    EXPECT_EQ(script.Prompts()[0].text, "Tracking: Frequency out of Spectrum Anal limits");
    EXPECT_EQ(std::vector<int32_t>(k.Fr.begin(), k.Fr.begin() + k.N), before);
}

TEST(KufRecal, LoadingARecalibrationAdoptsItsRange) {
    KufLink r;
    // The main generator starts at 1 MHz so that the master calibration's range fits within it.
    r.Emu().WithGen(0, [](TEmuGen& g) { g.FreMinDev = 1 * MHz; });
    TKuf& k = r.Init();
    TRflCal& cal = *k.Refl->Cal;
    // A master calibration from 1 MHz to 1 GHz, and a recalibration file
    // on three of its frequencies.
    cal.NCal = 3;
    cal.CalFreq[0] = 1 * MHz;
    cal.CalFreq[1] = 10 * MHz;
    cal.CalFreq[2] = 1000 * MHz;
    cal.Loaded = true;
    k.Refl->CalOK = true;
    TRflCal rec;
    rec.NCal = 3;
    rec.CalFreq[0] = 10 * MHz;
    rec.CalFreq[1] = 20 * MHz;
    rec.CalFreq[2] = 30 * MHz;
    rec.Recal.Info = "Cable A";
    const std::vector<uint8_t> bytes = rec.RecalFileBytes();
    const std::string path = UserDir + "a.rcl";
    WriteUserFile("a.rcl", std::string(bytes.begin(), bytes.end()));
    k.Plan().Fstart = 500 * MHz; // outside the recalibration
    k.Plan().Fstop = 600 * MHz;
    // The recalibration's 10..30 MHz range overrides both the reflectometer's range and the plan's
    // 500..600 MHz, and the table is rebuilt inside it.
    ASSERT_TRUE(k.LoadRecal(path));
    EXPECT_EQ(cal.Info, "Cable A");
    EXPECT_EQ(k.Refl->FreMin, 10 * MHz);
    EXPECT_EQ(k.Refl->FreMax, 30 * MHz);
    EXPECT_TRUE(cal.Recal.Enabled);
    EXPECT_EQ(k.Fr[0], 10 * MHz);
    EXPECT_EQ(k.Fr[k.N - 1], 30 * MHz);

    // A missing file makes LoadRecal return false with error 80 on the calibration.
    EXPECT_FALSE(k.LoadRecal(UserDir + "missing.rcl"));
    EXPECT_EQ(cal.Err, 80);

    // The menu's load asks for the file even when the last one exists, and
    // shows the recalibration's description.
    cal.Recal.Path = path;
    PromptScript script;
    // Answers are consumed in order: the file dialog gets the path, then OK and No go to the two
    // prompts that follow; AllAnswered checks that all three were used.
    script.File(path).Button(mrOk).Button(mrNo);
    // An empty path makes LoadRecal ask for the file even though Recal.Path names one that exists.
    ASSERT_TRUE(k.LoadRecal(""));
    const auto dialogs = script.Of(PromptScript::Kind::File);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].file.FileName, "a.rcl");
    EXPECT_TRUE(script.AllAnswered());
}

TEST(KufCalibrations, FollowTheTable) {
    KufLink r;
    TKuf& k = r.Init();
    ReadSpeConfig();
    TRflCal& cal = *k.Refl->Cal;
    cal.NCal = 2;
    cal.CalFreq[0] = 100 * MHz;
    cal.CalFreq[1] = 300 * MHz;
    cal.C1[0] = 1;
    cal.C1[1] = 3;
    cal.E1re[0] = 0;
    cal.E1re[1] = 2;
    cal.Recal.Enabled = true;
    cal.Recal.IsOn = true;
    cal.Cutoff[0] = -50e6L; // the master's guide would not be a TEM line
    cal.Cutoff[1] = 0;
    k.Skalar->Present = true;
    k.Skalar->Active = true;
    TScaDet& det = *k.Skalar->Det;
    det.CalFreq = 100 * MHz;
    det.Fresp = {0, 1, 0, 0, 0}; // P(x) = x
    det.PowShiftDB = 0.5L;
    TScaCal& sca = k.Skalar->Cal;
    sca.Have[0] = true;
    sca.CalIsOn = true;
    sca.NCal[0] = 2;
    sca.CalFreq[0][0] = 100 * MHz;
    sca.CalFreq[0][1] = 300 * MHz;
    sca.CalVal[0][0] = 0;
    sca.CalVal[0][1] = 4;
    k.Spe->Present = true;
    k.Spe->Active = true;
    TScaCal& spe = k.Spe->Cal;
    spe.Have[1] = true;
    spe.CalTyp = 1;
    spe.CalIsOn = true;
    spe.NCal[1] = 2;
    spe.CalFreq[1][0] = 100 * MHz;
    spe.CalFreq[1][1] = 300 * MHz;
    spe.CalVal[1][0] = -10;
    spe.CalVal[1][1] = 10;
    // UpdateMode runs before DevComb is set by hand, which selects all three devices together.
    k.UpdateMode();
    k.DevComb = DevRefl | DevScalar | DevSpectr;
    k.Refl->Active = true;
    TFreAttr& p = k.Plan();
    p.Fdistri = FdLinear;
    p.Fstart = 100 * MHz;
    p.Fstop = 300 * MHz;
    p.Nlin = 3;
    // Without sending, SetFrequencies rebuilds the 100, 200, 300 MHz table and the per-point
    // calibration arrays derived from it.
    k.SetFrequencies(false);
    ASSERT_EQ(k.N, 3);
    const Extended c = 299792458.0L;
    for (int i = 0; i < 3; ++i) {
        // Calibration values are interpolated linearly onto the table: C1 from 1 and 3 gives 1, 2,
        // 3, and E1re from 0 and 2 gives 0, 1, 2.
        EXPECT_TRUE(NearRel(cal.SwC1[i], 1 + i, 1e-15L)) << i;
        EXPECT_TRUE(NearRel(cal.SwE1re[i], i, 1e-15L)) << i;
        // The wavelength is c / f, as for a TEM line; with the recalibration on, the master's
        // nonzero cutoff plays no part.
        EXPECT_TRUE(NearRel(k.Lambda[i], c / (1e8L * (1 + i)), 1e-12L)) << i;
        // 0.5 dB + P(1) - P(f / 100 MHz)
        EXPECT_TRUE(NearAbs(k.Skalar->FreqCorr[i], 0.5L - i, 1e-15L)) << i;
        // The scalar calibration 0..4 interpolates to 0, 2, 4, and the spectrum one, -10..10, to
        // -10, 0, 10.
        EXPECT_TRUE(NearAbs(sca.Work[0][i], 2.0L * i, 1e-15L)) << i;
        EXPECT_TRUE(NearAbs(spe.Work[1][i], -10 + 10.0L * i, 1e-15L)) << i;
    }
}

TEST(KufPointFrame, FetchedThroughTheLink) {
    KufLink r;
    TKuf& k = r.Init();
    k.N = 4;
    std::vector<TEmuPoint> points(4);
    for (int i = 0; i < 4; ++i) {
        // Frequencies are offset by 2, so each accepted frame visibly overwrites Fr.
        points[i].Fre = k.Fr[i] + 2;
        points[i].Det = {10 * i + 1, 10 * i + 2, 10 * i + 3, 10 * i + 4};
        points[i].Scalar = 1000 + i;
        points[i].Spe = static_cast<uint16_t>(30000 + i);
    }
    EmuPointDevice dev(r.Emu());
    dev.SetPoints(points);
    // Each fault spoils the first sending of point 1, 2 or 3; the repeat of that point arrives
    // intact.
    dev.SetFault(1, TEmuPointFault::BadCheck);
    dev.SetFault(2, TEmuPointFault::Short);
    dev.SetFault(3, TEmuPointFault::NoIndex);
    // Sends one control code, waits up to 1000 ms for a measurement frame, then decodes it; a
    // frame that fails to arrive or to decode counts as missing.
    auto fetch = [&](uint8_t command, int32_t& p) {
        SendControl(command);
        if (!WaitFrame(Cmd::MeasObject, 1000, RxBuf.data(), RxLen))
            return false;
        bool ok = false;
        k.DecodePointFrame(RxBuf.data(), RxLen, p, ok);
        return ok;
    };
    struct Step {
        uint8_t command;
        bool ok;
        int32_t p;
    };
    // A corrupt or short frame counts as missing; the repeat command brings
    // the same point again.
    const Step steps[] = {
        {Cmd::SendNext, true, 0},  {Cmd::SendNext, false, 0}, {Cmd::FetchLast, true, 1},
        {Cmd::SendNext, false, 1}, {Cmd::FetchLast, true, 2}, {Cmd::SendNext, true, 65535},
        {Cmd::FetchLast, true, 3},
    };
    for (const Step& s : steps) {
        // Presetting -1 shows that a rejected frame writes no index.
        int32_t p = -1;
        EXPECT_EQ(fetch(s.command, p), s.ok) << r.Emu().Log();
        EXPECT_EQ(p, s.ok ? s.p : -1); // a rejected frame gives no index
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(k.Fr[i], points[i].Fre) << i;
        // RawAt(4, i) is detector 4's reading at point i.
        EXPECT_EQ(k.Refl->RawAt(4, i), 10 * i + 4) << i;
        EXPECT_EQ(k.Skalar->Raw[i], 1000 + i) << i;
        EXPECT_EQ(k.Spe->Readings[i], 30000 + i) << i;
    }
    // Four points plus three repeats: seven frames in all.
    EXPECT_EQ(dev.FramesSent(), 7);
}

TEST(KufPointFrame, AReplyThatStartsLateIsThatPointWithNoRepeatRequest) {
    // The program's own read time-out of a byte: a reply may start that late.
    KufLink r("DEVNAME=Vantor 9\r\n", 1000);
    TKuf& k = r.Init();
    k.N = 3;
    std::vector<TEmuPoint> points(3);
    for (int i = 0; i < 3; ++i) {
        points[i].Fre = k.Fr[i];
        points[i].Det = {i + 1, i + 2, i + 3, 100 * i + 4};
    }
    EmuPointDevice dev(r.Emu());
    dev.SetPoints(points);
    // Both delays stay under the 1000 ms read time-out, and 400 ms would exceed the default 300
    // ms.
    for (int late : {150, 400}) {
        r.Emu().WithFaults([&](TEmuFaults& f) { f.DelayMs[Cmd::SendNext] = late; });
        // The codes are cleared for each delay, so the count covers only that round.
        r.Emu().ClearCodesSeen();
        for (int i = 0; i < 3; ++i) {
            int32_t p = -1;
            ASSERT_TRUE(ReceivePoint(p)) << late << " ms\n" << r.Emu().Log();
            EXPECT_EQ(p, i) << late << " ms";
            EXPECT_EQ(k.Refl->RawAt(4, i), 100 * i + 4) << late << " ms";
        }
        const auto codes = r.Emu().CodesSeen();
        // ReceivePoint must wait out a late reply rather than sending the repeat command.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), Cmd::FetchLast), 0) << late << " ms";
    }
}

} // namespace
