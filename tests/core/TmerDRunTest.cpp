// Runs of the sweep loop against the instrument-server emulator, through the
// real link on a pseudo-terminal: Start, the points of each sweep with their
// retries, drawing as they arrive, repeat or stop, one-shot mode, averaging
// and max hold, the protection prompts and resets, and the power meter's
// zeroing. The measurement system has the scalar and the spectrum analyzer
// active; their readings go through easily checked paths (the scalar
// detector's volts into ScaAverage, the spectrum level from its counts), so
// every stored value can be compared with what the emulator sent.

#include "core/TmerD.h"

#include "core/Commun.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/RS232.h"
#include "core/ScaDet.h"
#include "core/Spe_m.h"
#include "core/Sweeps.h"
#include "core/TauxD.h"
#include "core/WinDirs.h"
#include "core/gen_m.h"
#include "support/EmuLink.h"
#include "support/EmuPoints.h"
#include "support/Near.h"
#include "support/PromptScript.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int32_t MHz = 100000;

// The level of a spectrum count, from the analyzer's scale: 0 is -150 dBm,
// 65535 is +50 dBm.
long double CountDbm(uint16_t c) {
    return -150.0L + 200.0L * c / 65535.0L;
}

struct Segment {
    int t;
    int32_t x0, y0, x1, y1;
    bool invert;
};

// The emulator, the measurement system with both analyzers active over an
// n-point plan, and hooks that record what the windows would be told.
struct RunRig {
    EmuLink link{0.25};
    EmuPointDevice device{link.Emu()};
    PromptScript prompts;
    std::vector<std::string> panel1, panel2;
    std::vector<Segment> segments;
    std::vector<std::string> runItem;
    int sweepsEnded = 0;
    int32_t runEndCount = -1;
    // Called after each sweep (from the marker update), with its number.
    std::function<void(int)> afterSweep;
    // Called whenever window messages run.
    std::function<void()> onEvents;

    explicit RunRig(int n) {
        WriteUser("VANTOR.CFG", "[Measurement system configuration]\r\nDEVNAME=Vantor Run\r\n"
                                "SERNUM=R-1\r\n");
        TKuf& k = *KufObj;
        k.Init();
        EXPECT_TRUE(TransferSystemInfo());
        EXPECT_TRUE(ReadSpeConfig());
        k.Skalar->Present = true;
        k.Skalar->Active = true;
        k.Spe->Present = true;
        k.Spe->Active = true;
        k.Refl->Active = false;
        k.UpdateMode();
        k.ResetPlans();
        // Every combination sweeps the same plan, as the device does.
        for (TFreAttr& plan : k.Fattr) {
            plan.Fdistri = FdLinear;
            plan.Fstart = 10 * MHz;
            plan.Fstop = 10 * MHz + 2 * (n - 1) * 100; // 2 kHz steps
            plan.Nlin = static_cast<uint16_t>(n);
            plan.Bincr = false;
        }
        PwmExtraCorr = false;
        CumulAver = MaxHold = OneShot = Persist = SaveAllSweeps = false;
        LastDevComb = 0;
        LastTrkType = -1;
        GenResetPending = SpeResetPending = false;

        SweepHooks = {};
        SweepHooks.AnyTraceShown = [] { return true; };
        SweepHooks.TraceShown = [](int t) { return t == 6; };
        SweepHooks.ScreenColumn = [](int32_t p) { return 3 * p; };
        SweepHooks.TraceSegment = [this](int t, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                         bool inv) {
            segments.push_back({t, x0, y0, x1, y1, inv});
        };
        SweepHooks.StatusPanel1 = [this](const std::string& s) { panel1.push_back(s); };
        SweepHooks.RunItemCaption = [this](const std::string& s) { runItem.push_back(s); };
        SweepHooks.SweepMarkers = [this](int32_t) {
            ++sweepsEnded;
            if (afterSweep)
                afterSweep(sweepsEnded);
        };
        SweepHooks.RunEndDisplay = [this](int32_t n) { runEndCount = n; };
        MauxHooks.StatusText = [this](const std::string& s) { panel2.push_back(s); };
        MauxHooks.ProcessEvents = [this] {
            if (onEvents)
                onEvents();
        };
        // The display's row of the spectrum trace: 500 less the level in whole dB.
        PointHooks.PointDisplay = [](int32_t p) {
            TraceScreenY[5][static_cast<std::size_t>(p)] = 500 - static_cast<int32_t>(MeasSpe[p]);
        };
        StartRun();
        link.Emu().ClearCodesSeen();
    }
    ~RunRig() {
        SweepHooks = {};
        PointHooks = {};
        CumulAver = MaxHold = OneShot = Persist = SaveAllSweeps = false;
        PwmExtraCorr = true;
        StartRun();
    }
    void WriteUser(const std::string& name, const std::string& text) {
        QFile f(QString::fromStdString(UserDir + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    TKuf& K() { return *KufObj; }
    std::string Log() { return link.Emu().Log(); }

    // Points of sweep s: a spectrum count and a scalar count per point.
    static std::vector<TEmuPoint> Points(int n, int s) {
        std::vector<TEmuPoint> pts(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            TEmuPoint& p = pts[static_cast<std::size_t>(i)];
            p.Fre = 10 * MHz + 200 * i;
            p.Spe = static_cast<uint16_t>((7919 * i + 1009 * s) % 65536);
            p.Scalar = 1000000 + 4099 * i + 100003 * s;
        }
        return pts;
    }

    std::vector<int> Codes() { return link.Emu().CodesSeen(); }
    int CountOf(int code) {
        const auto c = Codes();
        return static_cast<int>(std::count(c.begin(), c.end(), code));
    }
};

std::string Last(const std::vector<std::string>& v) {
    return v.empty() ? std::string() : v.back();
}

// The values the emulator sent must be stored exactly, point by point, and
// each point drawn as it arrives, even where link faults made the loop ask
// again.
TEST(TmerDRun, OneShotSweepOf2048PointsWithLinkFaults) {
    constexpr int N = 2048;
    RunRig r(N);
    r.device.SetPoints(RunRig::Points(N, 1));
    r.device.SetFault(5, TEmuPointFault::BadCheck, 2);
    r.device.SetFault(700, TEmuPointFault::Short, 1);
    r.device.SetFault(1500, TEmuPointFault::Silent, 1);
    r.device.SetFault(2047, TEmuPointFault::BadCheck, 1);
    OneShot = true;
    RunStop();

    TKuf& k = r.K();
    ASSERT_EQ(k.N, N) << r.Log();
    EXPECT_EQ(k.MeasCount, N);
    EXPECT_FALSE(k.SweepActive);
    EXPECT_FALSE(k.Running);
    EXPECT_EQ(Last(r.panel2), "Sweep completed");
    EXPECT_EQ(r.runEndCount, N);
    EXPECT_TRUE(r.prompts.AllAnswered());
    const auto sent = RunRig::Points(N, 1);
    for (int i = 0; i < N; ++i) {
        const TEmuPoint& pt = sent[static_cast<std::size_t>(i)];
        ASSERT_TRUE(NearAbs(MeasSpe[i], CountDbm(pt.Spe), 1e-12L)) << "point " << i;
        ASSERT_TRUE(NearAbs(ScaAverage[i], pt.Scalar / 214748364.7L, 1e-15L)) << "point " << i;
        ASSERT_EQ(k.Fr[static_cast<std::size_t>(i)], pt.Fre) << "point " << i;
    }
    // One segment per point after the first, drawn inverting, ending at the
    // row the display gave the point.
    ASSERT_EQ(r.segments.size(), static_cast<std::size_t>(N - 1));
    for (int p = 1; p < N; ++p) {
        const Segment& s = r.segments[static_cast<std::size_t>(p - 1)];
        EXPECT_EQ(s.t, 6);
        EXPECT_EQ(s.x0, 3 * (p - 1));
        EXPECT_EQ(s.x1, 3 * p);
        EXPECT_EQ(s.y1, 500 - static_cast<int32_t>(MeasSpe[p]));
        EXPECT_TRUE(s.invert);
    }
    // Stop before the start, parameters, table, start; the faulty points
    // asked for again; the one-shot stop and the generators set again.
    const auto codes = r.Codes();
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ(codes[0], Cmd::SweepStop);
    EXPECT_EQ(codes[1], Cmd::KufSetup);
    EXPECT_NE(std::find(codes.begin(), codes.end(), Cmd::FreParams), codes.end());
    EXPECT_EQ(r.CountOf(Cmd::SweepStart), 1);
    EXPECT_EQ(r.CountOf(Cmd::FetchLast), 5);
    EXPECT_EQ(r.CountOf(Cmd::SendNext), N);
    const auto start = std::find(codes.begin(), codes.end(), Cmd::SweepStart);
    const auto stop = std::find(start, codes.end(), Cmd::SweepStop);
    ASSERT_NE(stop, codes.end());
    EXPECT_NE(std::find(stop, codes.end(), Cmd::SetGen), codes.end()) << r.Log();
}

// Averaging and max hold over several sweeps of a continuous run, stopped
// by the user after the third; a new start with nothing changed sends no
// frequency table.
TEST(TmerDRun, AveragingAndMaxHoldOverSweeps) {
    constexpr int N = 41;
    struct Case {
        const char* name;
        bool cumul, hold;
    };
    for (const Case c : {Case{"average", true, false}, Case{"max hold", false, true}}) {
        RunRig r(N);
        CumulAver = c.cumul;
        MaxHold = c.hold;
        r.device.SetPoints(RunRig::Points(N, 1));
        r.afterSweep = [&r](int s) {
            if (s == 3)
                RunStop();
            else
                r.device.SetPoints(RunRig::Points(N, s + 1));
        };
        RunStop();
        EXPECT_EQ(r.sweepsEnded, 3) << c.name;
        EXPECT_EQ(Last(r.panel2), "Sweep completed") << c.name;
        for (int i = 0; i < N; ++i) {
            long double volts = 0, dbm = -1e9L;
            for (int s = 1; s <= 3; ++s) {
                const TEmuPoint pt = RunRig::Points(N, s)[static_cast<std::size_t>(i)];
                volts += pt.Scalar / 214748364.7L / 3;
                dbm = c.hold ? std::max(dbm, CountDbm(pt.Spe)) : CountDbm(pt.Spe);
            }
            const TEmuPoint last = RunRig::Points(N, 3)[static_cast<std::size_t>(i)];
            const long double expectVolts = c.cumul ? volts : last.Scalar / 214748364.7L;
            EXPECT_TRUE(NearRel(ScaAverage[i], expectVolts, 1e-15L)) << c.name << " point " << i;
            EXPECT_TRUE(NearAbs(MeasSpe[i], dbm, 1e-12L)) << c.name << " point " << i;
        }

        // Same combination and tracking: no table this time.
        r.link.Emu().ClearCodesSeen();
        r.afterSweep = [](int) { RunStop(); };
        RunStop();
        EXPECT_EQ(r.CountOf(Cmd::FreParams), 0) << c.name;
        EXPECT_EQ(r.CountOf(Cmd::SweepStart), 1) << c.name;
    }
}

TEST(TmerDRun, TableIsResentWhenTheCombinationOrTrackingChanged) {
    constexpr int N = 11;
    RunRig r(N);
    r.device.SetPoints(RunRig::Points(N, 1));
    OneShot = true;
    struct Step {
        const char* name;
        std::function<void(TKuf&)> change;
        bool resend;
    };
    const Step steps[] = {
        {"first start", [](TKuf&) {}, true},
        {"nothing changed", [](TKuf&) {}, false},
        {"tracking changed", [](TKuf& k) { k.Trk.SetType(1); }, true},
        {"only the scalar analyzer",
         [](TKuf& k) {
             k.Spe->Active = false;
             k.UpdateMode();
         },
         true},
        {"tracking changed, analyzer inactive", [](TKuf& k) { k.Trk.SetType(2); }, false},
    };
    for (const Step& s : steps) {
        s.change(r.K());
        r.link.Emu().ClearCodesSeen();
        RunStop();
        EXPECT_EQ(r.CountOf(Cmd::FreParams) > 0, s.resend) << s.name << "\n" << r.Log();
        EXPECT_EQ(Last(r.panel2), "Sweep completed") << s.name;
    }
}

TEST(TmerDRun, StopInTheFirstSweepAbortsIt) {
    constexpr int N = 101;
    RunRig r(N);
    r.device.SetPoints(RunRig::Points(N, 1));
    int events = 0;
    r.onEvents = [&events] {
        if (++events == 30)
            RunStop(); // Esc, Space or the Stop button
    };
    RunStop();
    EXPECT_EQ(r.K().MeasCount, 30);
    EXPECT_EQ(Last(r.panel2), "Sweep aborted");
    EXPECT_EQ(r.sweepsEnded, 1);
    EXPECT_EQ(r.runEndCount, 30);
    EXPECT_FALSE(r.K().SweepActive);
}

// Nine points in a row without a reply are only missed points; the tenth
// takes the link for dead: a continuous run stops, says why, and the menus
// come back. Nothing more is asked of the dead server.
TEST(TmerDRun, DeadLinkInMidSweepStopsTheRun) {
    constexpr int N = 101;
    {
        RunRig r(N);
        r.device.SetPoints(RunRig::Points(N, 1));
        for (int p = 20; p < 29; ++p)
            r.device.SetFault(p, TEmuPointFault::Silent, 4);
        OneShot = true;
        RunStop();
        EXPECT_EQ(Last(r.panel2), "Sweep completed");
        EXPECT_TRUE(RunFailure.empty());
        EXPECT_TRUE(r.prompts.AllAnswered());
    }
    RunRig r(N);
    r.device.SetPoints(RunRig::Points(N, 1));
    r.device.DropLinkAfter(50, false);
    r.prompts.Button(mrOk);
    RunStop();
    EXPECT_EQ(RunFailure, "Communication via COM port fail");
    EXPECT_TRUE(r.prompts.AllAnswered());
    ASSERT_EQ(r.prompts.Of(PromptScript::Kind::Message).size(), 1u);
    EXPECT_EQ(r.prompts.Of(PromptScript::Kind::Message)[0].text, "Communication via COM port fail");
    EXPECT_EQ(r.prompts.Of(PromptScript::Kind::Message)[0].type, TMsgDlgType::Error);
    EXPECT_EQ(Last(r.panel2), "Sweep aborted");
    EXPECT_EQ(r.K().MeasCount, 50);
    EXPECT_FALSE(r.K().SweepActive);
    EXPECT_FALSE(r.K().Running);
    // Ten points asked for four times each; no stop, no generator setting.
    const auto codes = r.Codes();
    const auto last = std::find(codes.rbegin(), codes.rend(), Cmd::SendNext);
    EXPECT_EQ(std::find(codes.rbegin(), last, Cmd::SweepStop), last);
    EXPECT_EQ(std::find(codes.rbegin(), last, Cmd::SetGen), last);
    EXPECT_EQ(r.CountOf(Cmd::FetchLast), 3 * DeadLinkPoints);
}

// A port that hangs up in mid-sweep is gone for good: the run stops at the
// first point it cannot answer, with the same failure, instead of trying
// nine more (window messages run once a point).
TEST(TmerDRun, HungUpPortStopsTheRunAtTheFirstMissedPoint) {
    constexpr int N = 101;
    RunRig r(N);
    r.device.SetPoints(RunRig::Points(N, 1));
    r.device.DropLinkAfter(50, true);
    int turnsAfterDrop = 0;
    r.onEvents = [&] {
        if (r.device.FramesSent() >= 50)
            ++turnsAfterDrop;
    };
    r.prompts.Button(mrOk);
    RunStop();
    EXPECT_EQ(RunFailure, "Communication via COM port fail");
    EXPECT_TRUE(r.prompts.AllAnswered());
    ASSERT_EQ(r.prompts.Of(PromptScript::Kind::Message).size(), 1u);
    EXPECT_EQ(r.prompts.Of(PromptScript::Kind::Message)[0].text, "Communication via COM port fail");
    EXPECT_EQ(r.K().MeasCount, 50);
    EXPECT_FALSE(r.K().SweepActive);
    EXPECT_FALSE(r.K().Running);
    EXPECT_TRUE(Rs232Obj->Lost());
    // The 50th point's turn and the missed point's.
    EXPECT_EQ(turnsAfterDrop, 2);
}

// After a complete sweep the old trace is erased segment by segment ahead of
// the new one; a stop in the middle also erases the old segment after the
// last new point, so the two traces do not join. With Persist nothing is
// erased and the new segments are drawn with the copying pen.
TEST(TmerDRun, OldTraceErasedAheadOfTheNewOne) {
    constexpr int N = 8;
    for (bool persist : {false, true}) {
        RunRig r(N);
        Persist = persist;
        r.device.SetPoints(RunRig::Points(N, 1));
        std::vector<int32_t> oldRows;
        int events = 0;
        r.afterSweep = [&](int s) {
            if (s == 1) {
                for (int p = 0; p < N; ++p)
                    oldRows.push_back(TraceScreenY[5][static_cast<std::size_t>(p)]);
                r.device.SetPoints(RunRig::Points(N, 2));
                r.segments.clear();
                events = 0;
            }
        };
        r.onEvents = [&] {
            if (r.sweepsEnded == 1 && ++events == 4)
                RunStop(); // after points 0..3 of the second sweep
        };
        RunStop();
        std::vector<Segment> expect;
        auto row = [](int p) { return TraceScreenY[5][static_cast<std::size_t>(p)]; };
        for (int p = 0; p < 4; ++p) {
            if (!persist && p > 0)
                expect.push_back({6, 3 * (p - 1), oldRows[p - 1], 3 * p, oldRows[p], true});
            if (p > 0)
                expect.push_back({6, 3 * (p - 1), row(p - 1), 3 * p, row(p), !persist});
        }
        if (!persist)
            expect.push_back({6, 9, oldRows[3], 12, oldRows[4], true});
        ASSERT_EQ(r.segments.size(), expect.size()) << "persist " << persist;
        for (std::size_t i = 0; i < expect.size(); ++i) {
            const Segment& a = r.segments[i];
            const Segment& e = expect[i];
            EXPECT_TRUE(a.t == e.t && a.x0 == e.x0 && a.y0 == e.y0 && a.x1 == e.x1 &&
                        a.y1 == e.y1 && a.invert == e.invert)
                << "persist " << persist << " segment " << i << ": " << a.x0 << "," << a.y0 << " - "
                << a.x1 << "," << a.y1 << " inv " << a.invert;
        }
    }
}

// Over-power flags end the run with the module's question; Yes sends the
// reset after the acknowledged stop, and a reset that goes unacknowledged is
// sent again with the next stop.
TEST(TmerDRun, ProtectionFlagsAskAndReset) {
    constexpr int N = 31;
    struct Case {
        const char* name;
        uint8_t status;
        const char* device;
        int reset;
    };
    for (const Case c : {Case{"generator", 0x80, "Generator", Cmd::GenRstProtec},
                         Case{"analyzer", 0x40, "Spectrum analyzer", Cmd::SpeRstProtec}}) {
        RunRig r(N);
        auto pts = RunRig::Points(N, 1);
        pts[17].Status = c.status;
        r.device.SetPoints(pts);
        MeasSpe[17] = -999;
        r.link.Emu().WithFaults([&](TEmuFaults& f) { f.Silent[c.reset] = 1; });
        r.prompts.Button(mrYes);
        RunStop();
        ASSERT_EQ(r.prompts.Of(PromptScript::Kind::Message).size(), 1u) << c.name;
        const auto q = r.prompts.Of(PromptScript::Kind::Message)[0];
        EXPECT_EQ(q.text, std::string(c.device) +
                              " detected dangerously high external power \r\n"
                              "at its connector. Remove the source of external power\r\n"
                              "and reset the protection circuitry.\r\n\r\nReset now?")
            << c.name;
        EXPECT_EQ(q.buttons, static_cast<unsigned>(mbYes | mbNo));
        EXPECT_EQ(MeasSpe[17], -999) << c.name << ": the flagged point is dropped";
        EXPECT_EQ(r.K().MeasCount, 17) << c.name;
        EXPECT_FALSE(r.K().SweepActive) << c.name;
        EXPECT_EQ(Last(r.panel2), "Sweep aborted") << c.name;
        // The stop, then the reset (not acknowledged: still pending).
        auto codes = r.Codes();
        const auto firstFlag = std::find(codes.begin(), codes.end(), c.reset);
        ASSERT_NE(firstFlag, codes.end()) << c.name << "\n" << r.Log();
        EXPECT_NE(std::find(std::find(codes.begin(), codes.end(), Cmd::SweepStart), firstFlag,
                            Cmd::SweepStop),
                  firstFlag)
            << c.name;
        EXPECT_TRUE(c.reset == Cmd::GenRstProtec ? GenResetPending : SpeResetPending) << c.name;

        // The next stop sends it again, now acknowledged.
        r.link.Emu().ClearCodesSeen();
        r.K().GenOverPower = r.K().SpeOverPower = false;
        StopMeasurement();
        codes = r.Codes();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), c.reset), 1) << c.name;
        EXPECT_FALSE(GenResetPending || SpeResetPending) << c.name;
    }
}

TEST(TmerDRun, StartWithoutAcknowledgementOrNothingToShow) {
    {
        RunRig r(11);
        r.link.Emu().WithFaults([](TEmuFaults& f) { f.Silent[Cmd::SweepStart] = -1; });
        RunStop();
        ASSERT_EQ(r.prompts.Prompts().size(), 1u);
        EXPECT_EQ(r.prompts.Prompts()[0].text, "Error: Improper response from server");
        EXPECT_FALSE(r.K().Running);
        EXPECT_FALSE(r.K().SweepActive);
        EXPECT_EQ(r.CountOf(Cmd::SendNext), 0);
    }
    {
        RunRig r(11);
        SweepHooks.AnyTraceShown = nullptr;
        RunStop();
        ASSERT_EQ(r.prompts.Prompts().size(), 1u);
        EXPECT_EQ(r.prompts.Prompts()[0].text.rfind(
                      "Error: Measurement under given conditions impossible\r\n\r\n", 0),
                  0u);
        EXPECT_EQ(r.CountOf(Cmd::SweepStart), 0);
        EXPECT_EQ(r.CountOf(Cmd::KufSetup), 0);
    }
}

// A frame without an index, or with one beyond the table, is not processed
// and ends the sweep.
TEST(TmerDRun, PointOutsideTheTableEndsTheSweep) {
    constexpr int N = 21;
    RunRig r(N);
    r.device.SetPoints(RunRig::Points(N, 1));
    r.device.SetFault(9, TEmuPointFault::NoIndex, 1);
    OneShot = true;
    for (int i = 0; i < N; ++i)
        MeasSpe[i] = -999;
    RunStop();
    EXPECT_EQ(r.K().MeasCount, 9);
    EXPECT_EQ(MeasSpe[9], -999);
    EXPECT_NE(MeasSpe[8], -999);
    EXPECT_EQ(Last(r.panel2), "Sweep aborted");
    EXPECT_EQ(r.CountOf(Cmd::SendNext), 10);
}

TEST(TmerDRun, OverrangeShownWhilePointsReportIt) {
    constexpr int N = 6;
    RunRig r(N);
    auto pts = RunRig::Points(N, 1);
    pts[2].Status = 1;
    pts[3].Status = 2;
    r.device.SetPoints(pts);
    OneShot = true;
    LastTempText = "T=31.5";
    RunStop();
    // WAIT, the empty panel of the run, OVERRANGE at point 2, the normal
    // text at point 4, the last temperature text at the end.
    EXPECT_EQ(r.panel1, (std::vector<std::string>{"WAIT", "", "OVERRANGE", "T=31.5", "T=31.5"}));
    LastTempText.clear();
}

// All complete sweeps of a run go to the all-sweeps store, written as one
// table when the run ends; the Run item counts every tenth.
TEST(TmerDRun, SaveAllSweepsRecordsTheRun) {
    constexpr int N = 5;
    RunRig r(N);
    SaveAllSweeps = true;
    r.device.SetPoints(RunRig::Points(N, 1));
    r.afterSweep = [&r](int s) {
        if (s == 12)
            RunStop();
        else
            r.device.SetPoints(RunRig::Points(N, s + 1));
    };
    const std::string path = r.link.UserDir() + "all.txt";
    r.prompts.Text("twelve sweeps").File(path);
    RunStop();
    ASSERT_EQ(AllSweeps->Count(), 12);
    EXPECT_EQ(AllSweeps->nf, N);
    EXPECT_EQ(r.runItem, (std::vector<std::string>{"&Run (10)", "&Run"}));
    for (int s = 0; s < 12; ++s)
        EXPECT_TRUE(
            NearAbs(AllSweeps->Item(s)->Spe[3], CountDbm(RunRig::Points(N, s + 1)[3].Spe), 1e-12L))
            << s;
    EXPECT_TRUE(r.prompts.AllAnswered());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string text = f.readAll().toStdString();
    EXPECT_EQ(text.rfind("Info=twelve sweeps\r\nStart=", 0), 0u);
    EXPECT_NE(text.find("\tSp.dB_011\r\n"), std::string::npos);
}

TEST(TmerDRun, PowerMeterZeroing) {
    RunRig r(5);
    r.K().Skalar->Zeroed = false;
    // Declined: the meter stays unzeroed and says so.
    r.prompts.Button(mrNo).Button(mrOk);
    ZeroPowerMeter();
    auto msgs = r.prompts.Of(PromptScript::Kind::Message);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].text, "POWER METER ZEROING:\r\n\r\nDisconnect detector.\r\nContinue?");
    EXPECT_EQ(msgs[1].text, "Power meter is not zeroed");
    EXPECT_EQ(r.CountOf(Cmd::DoZeroPwm), 0);

    // Accepted: 35 acknowledged, "Completed" for a second.
    r.prompts.Clear();
    r.prompts.Button(mrYes);
    ZeroPowerMeter();
    EXPECT_TRUE(r.K().Skalar->Zeroed);
    EXPECT_FALSE(r.K().Running);
    EXPECT_EQ(r.CountOf(Cmd::DoZeroPwm), 1);
    ASSERT_EQ(r.prompts.Of(PromptScript::Kind::Timed).size(), 1u);
    EXPECT_EQ(r.prompts.Of(PromptScript::Kind::Timed)[0].text, "Completed");
    EXPECT_EQ(r.prompts.Of(PromptScript::Kind::Timed)[0].ms, 1000);

    // A second click while it waits aborts it.
    r.prompts.Clear();
    r.prompts.Button(mrYes).Button(mrOk);
    r.link.Emu().WithFaults([](TEmuFaults& f) { f.Silent[Cmd::DoZeroPwm] = -1; });
    r.onEvents = [] { ZeroPowerMeter(); };
    ZeroPowerMeter();
    r.onEvents = nullptr;
    msgs = r.prompts.Of(PromptScript::Kind::Message);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[1].text, "Measurement for zeroing aborted");
    EXPECT_FALSE(r.K().Skalar->Zeroed);

    // Without the scalar analyzer there is nothing to zero.
    r.prompts.Clear();
    r.K().Skalar->Active = false;
    ZeroPowerMeter();
    ASSERT_EQ(r.prompts.Prompts().size(), 1u);
    EXPECT_EQ(r.prompts.Prompts()[0].text,
              "Scalar network analyzer device not selected - procedure aborted");
}

// Closing the main window during a run: the close waits until the loop has
// unwound, and the run ends.
TEST(TmerDRun, CloseDuringARunWaitsForTheLoop) {
    constexpr int N = 50;
    RunRig r(N);
    r.device.SetPoints(RunRig::Points(N, 1));
    bool closed = false;
    bool loopGoneWhenClosed = false;
    int events = 0;
    r.onEvents = [&] {
        if (++events == 10)
            WhenRunEnded([&] {
                closed = true;
                loopGoneWhenClosed = !RunInProgress();
            });
        EXPECT_FALSE(closed) << "closed while the loop still runs";
    };
    RunStop();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(loopGoneWhenClosed);
    EXPECT_EQ(r.K().MeasCount, 10);
    EXPECT_FALSE(r.K().SweepActive);
    // Outside a run it closes at once.
    bool now = false;
    WhenRunEnded([&now] { now = true; });
    EXPECT_TRUE(now);
}

} // namespace
