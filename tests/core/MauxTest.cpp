/*
 * Drives the serial protocol layer against an instrument emulator over `EmuLink`. It covers
 * waiting for acknowledgements and frames within time-outs, identifying the server, and reading
 * server information. It also covers setting up the generators, the spectrum analyzer and the data
 * acquisition module, and sending frequency plans, tables and measurement parameters. The layer
 * keeps its state in globals that the tests touch directly: `RxBuf` and `RxLen` for received
 * frames, `MauxHooks`, `MauxModules`, `ChunkSize` and the tick offset. `ModuleLink` installs and
 * clears the module records around each test, and the chunk-size test sets `ChunkSize` back to
 * 1018 at its end.
 */
#include "core/Maux.h"

#include "core/Daq_m.h"
#include "core/RS232.h"
#include "core/Spe_m.h"
#include "core/gen_m.h"
#include "support/EmuLink.h"
#include "support/PromptScript.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Reports whether the emulator received control `code` at any point since its log of codes was
// last cleared.
bool Saw(InstrumentEmulator& emu, int code) {
    const auto c = emu.CodesSeen();
    return std::find(c.begin(), c.end(), code) != c.end();
}

// Runs `f` and returns how long it took, in ms.
template <class F> int64_t Timed(F f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.elapsed();
}

// --- Waiting -----------------------------------------------------------------

TEST(MauxWait, StrayTrafficBeforeAnAcknowledgementIsSkipped) {
    EmuLink link;
    // The emulator sends unrelated frames of codes 17 and 42 before the acknowledgement. The later
    // server-information request still succeeds, so the stray 42 frame must have been consumed and
    // not kept as its answer.
    link.Emu().WithFaults([](TEmuFaults& f) { f.StrayBefore = {17, 42}; });
    SendControl(17);
    EXPECT_TRUE(AckOk(17, 1000)) << link.Emu().Log();
    int32_t version = 0;
    std::string id;
    EXPECT_TRUE(TransferServerInfo(version, id)) << link.Emu().Log();
    EXPECT_EQ(version, 26);
}

TEST(MauxWait, EveryRefusalOrSilenceIsAFailureWithinItsTimeOut) {
    struct Case {
        const char* name;
        std::function<void(TEmuFaults&)> fault;
    };
    const Case cases[] = {
        {"silence", [](TEmuFaults& f) { f.Silent[18] = -1; }},
        {"non-zero status", [](TEmuFaults& f) { f.Status[18] = 9; }},
        {"acknowledges another code", [](TEmuFaults& f) { f.WrongAck[18] = 17; }},
        {"answers too late", [](TEmuFaults& f) { f.DelayMs[18] = 1800; }},
    };
    // Margins of several hundred milliseconds keep this true on a loaded machine.
    EmuLink link(0.5); // 2000 ms becomes 1000 ms
    // A slow first byte inside the time-out is no fault.
    link.Emu().WithFaults([](TEmuFaults& f) { f.DelayMs[18] = 300; });
    SendControl(18);
    EXPECT_TRUE(AckOk(18, 2000)) << link.Emu().Log();
    for (const auto& c : cases) {
        link.Emu().WithFaults([&](TEmuFaults& f) {
            // Each case starts from default faults and a purged line, so a late reply left over
            // from the previous case cannot be read as this case's answer.
            f = TEmuFaults{};
            c.fault(f);
        });
        link.Link().Purge();
        SendControl(18);
        bool ok = true;
        const int64_t ms = Timed([&] { ok = AckOk(18, 2000); });
        EXPECT_FALSE(ok) << c.name;
        // The time-out, one read time-out (300 ms) and room for a busy machine.
        EXPECT_LT(ms, 1000 + 300 + 500) << c.name;
    }
}

// Makes the emulator answer control 99 by running `serve`.
void OnRequest(EmuLink& link, std::function<void(TEmuContext&)> serve) {
    // The request goes out as control 99, and the handler sends whatever the test needs.
    link.Emu().SetHandler(99, [serve](TEmuContext& ctx, const TEmuMsg&) { serve(ctx); });
    link.Link().Purge();
    SendControl(99);
}

TEST(MauxWait, AFrameStartRestartsTheFrame) {
    // A frame read ends at the first read time-out: long enough for a busy
    // machine to deliver the reply.
    EmuLink link(1.0, 800);
    OnRequest(link, [](TEmuContext& ctx) {
        ctx.SendRaw({0x80, 0x1C, 0x0A, 0x0B, 0x80, 0x1C, 0x0C, 0x80, 0x80, 0x80, 0x2A});
    });
    uint8_t code = 0;
    // Only the second frame counts: the bytes after the first frame start are thrown away when the
    // second start arrives, and the code and payload come from the second frame.
    ASSERT_TRUE(ReadFrame(RxBuf.data(), RxLen, code, 1000)) << link.Emu().Log();
    EXPECT_EQ(code, 0x2A);
    EXPECT_EQ(std::vector<uint8_t>(RxBuf.begin(), RxBuf.begin() + RxLen),
              (std::vector<uint8_t>{0x0C, 0x80}));
}

TEST(MauxWait, AFrameLongerThanTheBufferIsNoFrame) {
    EmuLink link;
    OnRequest(link, [](TEmuContext& ctx) {
        // A payload one byte larger than `RxBuf` must be skipped, so the wait goes on and takes
        // the valid frame that follows.
        ctx.SendFrame(42, TEmuBytes(RxBufSize + 1, 0x33));
        ctx.SendFrame(42, {7, 0});
    });
    ASSERT_TRUE(WaitFrame(42, 2000, RxBuf.data(), RxLen)) << link.Emu().Log();
    EXPECT_EQ(RxLen, 2);
    EXPECT_EQ(RxBuf[0], 7);
}

// The program's own read time-out of one byte (1000 ms constant + 2 ms).
constexpr int ReadTimeout = 1002;
// Room for a busy machine in the upper bounds of timed waits.
constexpr int Slack = 700;

TEST(MauxWait, AReplyThatStartsLateButWithinAReadTimeOutIsTaken) {
    // The read time-out is 1000 ms, far longer than the 100 ms wait below. A late first byte is
    // still accepted because one read of the first byte can outlast the wait.
    EmuLink link(1.0, 1000);
    struct Case {
        const char* name;
        uint8_t code; // requested by this control, answered `lateMs` late
        int lateMs;
        std::function<bool()> wait;
    };
    int32_t version = 0;
    auto serverNumber = [&] {
        version = 0;
        if (!WaitFrame(42, 100, RxBuf.data(), RxLen) || RxLen != 2)
            return false;
        // The server number arrives as two bytes, low byte first.
        version = RxBuf[0] | RxBuf[1] << 8;
        return true;
    };
    // The sweep start is polled three times for 100 ms; each poll waits one
    // read time-out for the first byte of its acknowledgement.
    const Case cases[] = {
        {"server number 150 ms late", 42, 150, serverNumber},
        {"server number 400 ms late", 42, 400, serverNumber},
        {"sweep start 400 ms late", 17, 400, [] { return WaitForResponse(17, 3) == 0; }},
        {"sweep start 1500 ms late", 17, 1500, [] { return WaitForResponse(17, 3) == 0; }},
    };
    for (const auto& c : cases) {
        link.Emu().WithFaults([&](TEmuFaults& f) {
            f = TEmuFaults{};
            f.DelayMs[c.code] = c.lateMs;
        });
        link.Link().Purge();
        SendControl(c.code);
        EXPECT_TRUE(c.wait()) << c.name << "\n" << link.Emu().Log();
    }
    EXPECT_EQ(version, 26);

    // Later than three polls: no acknowledgement, after three read time-outs.
    link.Emu().WithFaults([](TEmuFaults& f) { f.DelayMs[17] = 3500; });
    link.Link().Purge();
    SendControl(17);
    int32_t r = -1;
    const int64_t ms = Timed([&] { r = WaitForResponse(17, 3); });
    // 3500 ms is longer than three polls of 1002 ms each, which add up to 3006 ms, so the result
    // is 2, no acknowledgement, and the wait lasts about three read time-outs.
    EXPECT_EQ(r, 2);
    EXPECT_GE(ms, 3 * ReadTimeout - 10);
    EXPECT_LT(ms, 3 * ReadTimeout + Slack);
}

TEST(MauxWait, SilenceEndsAWaitAfterItsTimeOutAndAtMostOneReadTimeOutMore) {
    struct Case {
        int readMs;     // the port's read time-out constant
        int32_t waitMs; // the wait's time-out
    };
    // Read time-outs shorter and longer than the wait.
    const Case cases[] = {{300, 100}, {300, 1000}, {1000, 100}};
    for (const auto& c : cases) {
        EmuLink link(1.0, c.readMs);
        const int readTimeout = link.Link().ReadTimeoutMs();
        const std::pair<const char*, std::function<bool()>> waits[] = {
            {"WaitFrame", [&] { return WaitFrame(42, c.waitMs, RxBuf.data(), RxLen); }},
            {"WaitAck",
             [&] {
                 uint8_t status = 0;
                 return WaitAck(18, c.waitMs, status);
             }},
        };
        for (const auto& [name, wait] : waits) {
            bool got = true;
            const int64_t ms = Timed([&] { got = wait(); });
            const std::string at = std::string(name) + " " + std::to_string(c.waitMs) +
                                   " ms, read time-out " + std::to_string(readTimeout) + " ms";
            EXPECT_FALSE(got) << at;
            // The lower bound allows 2 ms for timer rounding.
            EXPECT_GE(ms, c.waitMs - 2) << at;
            EXPECT_LT(ms, c.waitMs + readTimeout + Slack) << at;
        }
    }
}

TEST(MauxWait, ALineThatKeepsStartingFramesCannotHoldAWait) {
    EmuLink link;
    // Frame starts with a byte each, for longer than the wait may last.
    OnRequest(link, [](TEmuContext& ctx) {
        // 150 starts, 20 ms apart, keep the line busy for about 3 s, longer than the 200 ms wait
        // plus its restarts.
        for (int i = 0; i < 150; ++i) {
            ctx.SendRaw({0x80, 0x1C, 0x01});
            ctx.Pause(20);
        }
    });
    bool got = true;
    // A few restarts of 200 ms each and a read time-out of 300 ms at most.
    const int64_t ms = Timed([&] { got = WaitFrame(42, 200, RxBuf.data(), RxLen); });
    EXPECT_FALSE(got);
    EXPECT_LT(ms, 2500);
}

TEST(MauxWait, AWrappingTickCounterEndsTheWait) {
    EmuLink link;
    // Frames of another code keep coming for four seconds; the wait starts
    // 300 ms before the 32-bit counter wraps and would last 3000 ms.
    OnRequest(link, [](TEmuContext& ctx) {
        for (int i = 0; i < 200; ++i) {
            ctx.SendFrame(77, {1});
            ctx.Pause(20);
        }
    });
    // The offset is cleared first so that `TickCount` reads the unshifted count. The new offset is
    // then 2^32 - 300 - now, which puts the shifted count 300 ms below the wrap.
    SetTickOffset(0);
    SetTickOffset(static_cast<uint32_t>(0u - 300u - TickCount()));
    bool got = true;
    // Without the wrap being handled, frames of code 77 would keep the 3000 ms wait alive. The
    // test requires it to end within 1500 ms.
    const int64_t ms = Timed([&] { got = WaitFrame(42, 3000, RxBuf.data(), RxLen); });
    EXPECT_FALSE(got);
    EXPECT_LT(ms, 1500);
}

TEST(MauxWait, WaitForResponsePollsAndHonoursTheRunFlag) {
    EmuLink link;
    std::vector<std::string> panel;
    MauxHooks.StatusText = [&](const std::string& s) { panel.push_back(s); };

    SendControl(17);
    EXPECT_EQ(WaitForResponse(17, 10), 0) << link.Emu().Log(); // up to 1000 ms
    // The status panel shows the waiting text while the wait is polled and is cleared after the
    // acknowledgement.
    EXPECT_EQ(panel, (std::vector<std::string>{"WAITING FOR RESPONSE...", ""}));

    link.Emu().WithFaults([](TEmuFaults& f) { f.Silent[17] = -1; });
    SendControl(17);
    // A silent code 17 gives result 2 once all 3 polls have gone unanswered.
    EXPECT_EQ(WaitForResponse(17, 3), 2);

    int polls = 0;
    // `Running` answers true once and then false, so the wait gives up with result 1 after two
    // checks.
    MauxHooks.Running = [&] { return ++polls < 2; };
    SendControl(17);
    EXPECT_EQ(WaitForResponse(17, 10), 1);
    EXPECT_EQ(polls, 2);
}

// --- Identification ------------------------------------------------------------

TEST(MauxIdentify, TheReplyDecides) {
    struct Case {
        const char* name;
        int mode;
        std::string custom;
        int32_t result;
    };
    // Each identification mode gives its own result: 0 for the expected answer, 118 for an echoed
    // phrase, 116 for a garbled phrase and 117 for anything else. The comparison is exact, so one
    // extra character is enough for 117.
    const Case cases[] = {
        {"the server's answer", 0, "", 0},
        {"an old server echoes the phrase", 1, "", 118},
        {"the server got the phrase garbled", 2, "", 116},
        {"anything else", 3, "HELLO", 117},
        {"the answer with one more character", 3, "KORLIN-SERVER-READY.", 117},
    };
    EmuLink link;
    for (const auto& c : cases) {
        link.Emu().WithFaults([&](TEmuFaults& f) {
            f.IdMode = c.mode;
            f.CustomId = c.custom;
        });
        EXPECT_EQ(IdentifyServer(), c.result) << c.name << "\n" << link.Emu().Log();
    }
    link.Emu().WithFaults([](TEmuFaults& f) { f.Silent[36] = -1; });
    // When code 36 goes unanswered, `Handshake` fails with 7.
    EXPECT_EQ(Handshake(), 7);
}

TEST(MauxIdentify, TextsComeFromThePortConfiguration) {
    // The third argument is the port configuration text, with one `ID_` key per line, which
    // replaces the built-in phrase, answer and notice.
    EmuLink link(1.0, 300,
                 "ID_PHRASE=PHRASE-OF-THIS-SITE\r\nID_ANSWER=ANSWER-OF-THIS-SITE\r\n"
                 "ID_NOTICE=NOTICE-OF-THIS-SITE\r\n");
    // The emulator still speaks its defaults: its notice is no text we know.
    EXPECT_EQ(IdentifyServer(), 117);
    link.Emu().SetIdTexts("PHRASE-OF-THIS-SITE", "ANSWER-OF-THIS-SITE", "NOTICE-OF-THIS-SITE");
    EXPECT_EQ(IdentifyServer(), 0);
    link.Emu().WithFaults([](TEmuFaults& f) { f.IdMode = 2; });
    EXPECT_EQ(IdentifyServer(), 116);
}

TEST(MauxIdentify, ConnectServerFallsBackToThePortDialog) {
    EmuLink link;
    EXPECT_EQ(ConnectServer(), mrOk);

    link.Emu().WithFaults([](TEmuFaults& f) { f.IdMode = 1; });
    int32_t shown = -1;
    // When identification fails with 118, the port dialog receives that code and its button
    // becomes the result. Without a dialog hook the result is `mrAbort`.
    MauxHooks.PortDialog = [&](int32_t err) {
        shown = err;
        return static_cast<int>(mrIgnore);
    };
    EXPECT_EQ(ConnectServer(), mrIgnore);
    EXPECT_EQ(shown, 118);
    EXPECT_TRUE(link.Link().IsOpen()); // reopened with its settings
    MauxHooks.PortDialog = nullptr;
    EXPECT_EQ(ConnectServer(), mrAbort);
}

// --- Server information -------------------------------------------------------

TEST(MauxServerInfo, VersionIdentityAndChunkSize) {
    EmuLink link(0.5);
    link.Emu().SetVersion(23);
    link.Emu().SetIdentity("Server 2.3");
    int32_t version = 0;
    std::string id;
    EXPECT_TRUE(TransferServerInfo(version, id));
    EXPECT_EQ(version, 23);
    EXPECT_EQ(id, "Server 2.3");

    EXPECT_TRUE(SendChunkSize(20000));
    // A requested size of 20000 is cut to 16368, and 0 is raised to 1.
    EXPECT_EQ(link.Emu().ChunkSize(), 16368);
    EXPECT_TRUE(SendChunkSize(0));
    EXPECT_EQ(link.Emu().ChunkSize(), 1);

    // When the emulator echoes a different chunk size from the one requested, the send fails.
    link.Emu().WithFaults([](TEmuFaults& f) { f.ChunkEcho = 1000; });
    EXPECT_FALSE(SendChunkSize(1018));
}

TEST(MauxServerInfo, WrongLengthOrSilenceLeavesTheDefaults) {
    EmuLink link(0.5);
    int32_t version = -1;
    std::string id;
    // A short reply to code 42 leaves the version at 0. When code 43 is silent, the version is
    // read as 26 but the identity keeps its default text.
    link.Emu().WithFaults([](TEmuFaults& f) { f.ShortReply = {42}; });
    EXPECT_FALSE(TransferServerInfo(version, id));
    EXPECT_EQ(version, 0);
    EXPECT_EQ(id, "Not identified");

    link.Emu().WithFaults([](TEmuFaults& f) {
        f = TEmuFaults{};
        f.Silent[43] = -1;
    });
    EXPECT_FALSE(TransferServerInfo(version, id));
    EXPECT_EQ(version, 26);
    EXPECT_EQ(id, "Not identified");
}

// --- Modules ----------------------------------------------------------------------

// The emulator's link with module records installed.
struct ModuleLink : EmuLink {
    TGen gen[2];
    TSpe spe;
    TDaq daq;
    explicit ModuleLink(double scale = 1.0) : EmuLink(scale) {
        // The module records are global pointers into this object. Clearing them in the
        // constructor and the destructor keeps other tests from reaching members that no longer
        // exist.
        MauxModules = TMauxModules{};
        MauxModules.Gen[0] = &gen[0];
        MauxModules.Gen[1] = &gen[1];
        MauxModules.Spe = &spe;
        MauxModules.Daq = &daq;
    }
    ~ModuleLink() { MauxModules = TMauxModules{}; }
};

TEST(MauxGenSetup, StoresWhatTheGeneratorReports) {
    ModuleLink link;
    link.Emu().WithGen(1, [](TEmuGen& g) {
        g.TypeName = "Aux 6 GHz";
        g.FreMinDev = 1000000;
        g.FreMaxDev = 600000000;
        g.PowMin = -30;
        g.PowMax = 5;
        g.MaxPts = 1024;
    });
    TGen g;
    ASSERT_EQ(ReadGenSetup(1, g), 0) << link.Emu().Log();
    EXPECT_TRUE(g.Present);
    EXPECT_EQ(g.TypeName, "Aux 6 GHz");
    // The emulator gives generator index 1 the serial number G-0002.
    EXPECT_EQ(g.SerNo, "G-0002");
    EXPECT_EQ(g.GetFreMin(), 1000000);
    EXPECT_EQ(g.FreMax, 600000000);
    EXPECT_EQ(g.MaxPts, 1024);
    EXPECT_EQ(g.GetPowMin(), -30);
    EXPECT_TRUE(g.IsPowerAdjustable());
}

TEST(MauxGenSetup, PointLimitAndStepAreKeptInRange) {
    ModuleLink link;
    // A point limit above 2048 is cut to 2048, and 0 or 1 is raised to 2. A frequency step of 0 is
    // stored as 2.
    for (auto [reported, kept] : {std::pair<int, int>{5000, 2048}, {0, 2}, {1, 2}, {2048, 2048}}) {
        link.Emu().WithGen(0, [r = reported](TEmuGen& g) {
            g.MaxPts = static_cast<uint16_t>(r);
            g.FreStep = 0;
        });
        TGen g;
        ASSERT_EQ(ReadGenSetup(0, g), 0);
        EXPECT_EQ(g.MaxPts, kept) << reported;
        EXPECT_EQ(g.FreStep, 2);
    }
    link.Emu().WithFaults([](TEmuFaults& f) { f.ShortReply = {50}; });
    TGen g;
    // A short reply to the setup request returns error 55 and leaves the generator marked as
    // absent.
    EXPECT_EQ(ReadGenSetup(0, g), 55);
    EXPECT_FALSE(g.Present);
}

TEST(MauxGenSetup, FrequencyLimitsAreKeptToCountsOfFrequencies) {
    ModuleLink link;
    struct Case {
        int32_t lo, hi;         // reported
        int32_t keptLo, keptHi; // stored
    };
    // Reported limits below zero are stored as 0, both the minimum and a negative maximum.
    const Case cases[] = {
        {-5, 100000, 0, 100000},
        {INT32_MIN, INT32_MAX, 0, INT32_MAX},
        {-20, -10, 0, 0},
    };
    for (const auto& c : cases) {
        link.Emu().WithGen(0, [&](TEmuGen& g) {
            g.FreMinDev = c.lo;
            g.FreMaxDev = c.hi;
        });
        TGen g;
        ASSERT_EQ(ReadGenSetup(0, g), 0) << link.Emu().Log();
        EXPECT_EQ(g.GetFreMin(), c.keptLo) << c.lo;
        EXPECT_EQ(g.GetFreMax(), c.keptHi) << c.hi;
        EXPECT_EQ(g.FreMin, c.keptLo) << c.lo;
        EXPECT_EQ(g.FreMax, c.keptHi) << c.hi;
    }
}

// Generators ready to be set: their setups read from the emulator.
void ReadBothSetups(ModuleLink& link) {
    // Both generators need their setups read first, since the set commands below are checked
    // against the stored ranges.
    ASSERT_EQ(ReadGenSetup(0, link.gen[0]), 0);
    ASSERT_EQ(ReadGenSetup(1, link.gen[1]), 0);
}

TEST(MauxGenCommand, SnapsQuantizesSendsAndReadsBack) {
    ModuleLink link;
    ReadBothSetups(link);
    std::vector<int32_t> views;
    int buttons = 0;
    MauxHooks.GenViews = [&](int32_t slot) { views.push_back(slot); };
    MauxHooks.MainGenButtons = [&] { ++buttons; };

    // 100000001 is snapped to the frequency grid, 100000000, and 3.456 dB is rounded to 3.46. The
    // read-back puts the same values into the stored generator state.
    ASSERT_TRUE(SendGenCommand(0, 100000001, 1, 3.456L, 0, Cmd::SetGen)) << link.Emu().Log();
    const TEmuGen e = link.Emu().Gen(0);
    EXPECT_EQ(e.Fre, 100000000);
    EXPECT_FLOAT_EQ(e.Power, 3.46f);
    EXPECT_EQ(e.On, 1);
    EXPECT_EQ(link.gen[0].GetFre(), 100000000);
    EXPECT_FLOAT_EQ(link.gen[0].GetPower(), 3.46f);
    EXPECT_EQ(link.gen[0].GetPowerOn(), 1);

    ASSERT_TRUE(SendGenCommand(1, 2000000000, 0, -50, 0, Cmd::SetGen));
    // Generator 1 clamps 2000000000 to its maximum of 252000000 and the power to its minimum of
    // -40 dB. Only slot 0 triggers the main generator's buttons.
    EXPECT_EQ(link.Emu().Gen(1).Fre, 252000000); // clamped into its range
    EXPECT_FLOAT_EQ(link.Emu().Gen(1).Power, -40.0f);
    EXPECT_EQ(views, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(buttons, 1); // main generator only

    link.Emu().ClearCodesSeen();
    // A read command passed as the command to send is refused before anything reaches the line.
    EXPECT_FALSE(SendGenCommand(0, 100000000, 1, 0, 0, Cmd::GetGenStat));
    EXPECT_TRUE(link.Emu().CodesSeen().empty());
}

TEST(MauxGenCommand, AnAuxiliaryStandingInAsMainKeepsItsOwnIndex) {
    ModuleLink link;
    ReadBothSetups(link);
    // Slot 0 is sent on wire index 1, so the emulator's generator 1 changes while the record for
    // slot 0 stores the result.
    MauxModules.GenWire[0] = 1;
    ASSERT_TRUE(SendGenCommand(0, 50000000, 1, 0, 0, Cmd::SetGen)) << link.Emu().Log();
    EXPECT_EQ(link.Emu().Gen(1).Fre, 50000000);
    EXPECT_NE(link.Emu().Gen(0).Fre, 50000000);
    EXPECT_EQ(link.gen[0].GetFre(), 50000000);
}

TEST(MauxGenCommand, AStateOutsideTheLimitsIsRejected) {
    struct Case {
        const char* name;
        std::function<void(TEmuGen&)> twist;
    };
    const Case cases[] = {
        {"power above the maximum", [](TEmuGen& g) { g.Power = 10.02f; }},
        {"frequency off the grid", [](TEmuGen& g) { g.Fre = 100000001; }},
        {"frequency outside the range", [](TEmuGen& g) { g.Fre = 1000; }},
        {"output flag 2", [](TEmuGen& g) { g.On = 2; }},
    };
    ModuleLink link;
    ReadBothSetups(link);
    for (const auto& c : cases) {
        // The stored state is reset to known values before each case, so a rejected read-back can
        // be seen leaving it untouched.
        link.gen[0].SetAll({77000000, 1.0f, 0, 0});
        link.Emu().WithGen(0, c.twist);
        EXPECT_FALSE(ReadGenState(0)) << c.name;
        EXPECT_EQ(link.gen[0].GetFre(), 77000000) << c.name;
        EXPECT_FLOAT_EQ(link.gen[0].GetPower(), 1.0f) << c.name;
        link.Emu().WithGen(0, [](TEmuGen& g) { g = TEmuGen{}; });
    }
    // The limit itself with its tolerance is accepted.
    link.Emu().WithGen(0, [](TEmuGen& g) { g.Power = 10.005f; });
    EXPECT_TRUE(ReadGenState(0));
}

TEST(MauxGenCommand, ARefusedSettingIsNotReadBack) {
    ModuleLink link(0.5);
    ReadBothSetups(link);
    // Code 8 is answered with status 9, and no status read follows the refused setting.
    link.Emu().WithFaults([](TEmuFaults& f) { f.Status[8] = 9; });
    link.Emu().ClearCodesSeen();
    EXPECT_FALSE(SendGenCommand(0, 100000000, 1, 0, 0, Cmd::SetGen));
    EXPECT_FALSE(Saw(link.Emu(), Cmd::GetGenStat));
}

TEST(MauxGenCommand, SetGeneratorResumesOnlyWhatIsNotSuspended) {
    ModuleLink link;
    ReadBothSetups(link);
    link.Emu().ClearCodesSeen();
    ASSERT_TRUE(SetGenerator(0, 90000000, 1, 0, 0));
    // The setting, code 8, comes third in this exchange of four codes.
    EXPECT_EQ(link.Emu().CodesSeen(), (std::vector<int>{32, 7, 8, 7}));

    // The generator stays suspended, so no setting is sent for it, yet `SetGenerator` still
    // returns true.
    link.Emu().WithGen(1, [](TEmuGen& g) { g.StaySuspended = true; });
    link.Emu().ClearCodesSeen();
    EXPECT_TRUE(SetGenerator(1, 90000000, 0, 0, 0));
    EXPECT_FALSE(Saw(link.Emu(), Cmd::SetGen));
    EXPECT_TRUE(link.gen[1].IsSuspended());
}

TEST(MauxSpe, ConfigurationAndALostReply) {
    ModuleLink link(0.5);
    ASSERT_TRUE(ReadSpeConfig()) << link.Emu().Log();
    EXPECT_TRUE(link.spe.Present);
    EXPECT_EQ(link.spe.TypeName, "EmuSpe");
    EXPECT_EQ(link.spe.SerNo, "S-0001");
    EXPECT_EQ(link.spe.IfFre, 205000000);
    EXPECT_EQ(link.spe.RefOffset, -21);
    EXPECT_EQ(link.spe.FreMax, 252000000);
    EXPECT_EQ(link.spe.MaxPts, 2048);
    EXPECT_EQ(link.spe.CfgSpare, 0x5A);

    // When the configuration request goes unanswered, the values read earlier stay in place.
    link.Emu().WithFaults([](TEmuFaults& f) { f.Silent[38] = -1; });
    EXPECT_FALSE(ReadSpeConfig());
    EXPECT_TRUE(link.spe.Present);
    EXPECT_EQ(link.spe.FreMax, 252000000);
}

TEST(MauxSpe, SetupIsSentAndReadBack) {
    ModuleLink link;
    int rows = 0;
    MauxHooks.SpeRows = [&] { ++rows; };
    link.spe.Att = 12;
    link.spe.RefLevel = -8;
    link.spe.Avrg = 300;
    ASSERT_TRUE(SendSpeSetup(0, Cmd::SpeSetup)) << link.Emu().Log();
    const TEmuSpe e = link.Emu().Spe();
    // The attenuator is sent in setup byte 1 and the averaging count in bytes 2 and 3, low byte
    // first. The row hook runs once for the read-back.
    EXPECT_EQ(e.Setup[1], 12);
    EXPECT_EQ(e.Setup[2] | (e.Setup[3] << 8), 300);
    EXPECT_EQ(rows, 1);

    ASSERT_TRUE(SetSpeSuspend(1));
    EXPECT_TRUE(link.spe.IsSuspended());
    // Suspending sets bit 0 of setup byte 16.
    EXPECT_EQ(link.Emu().Spe().Setup[16] & 1, 1);
    EXPECT_FALSE(SendSpeSetup(0, Cmd::SetGen));
}

TEST(MauxSpe, ResumingWaitsLongerThanSuspending) {
    // A reply between the two time-outs (1000 ms and 3000 ms), a second away
    // from each so that a loaded machine cannot blur them.
    ModuleLink link;
    // The reply comes 2000 ms late. With first argument 0 the send waits long enough to take it;
    // with 1 it gives up before the reply arrives.
    link.Emu().WithFaults([](TEmuFaults& f) { f.DelayMs[33] = 2000; });
    EXPECT_TRUE(SendSpeSetup(0, Cmd::SuspSpe)) << link.Emu().Log();
    link.Link().Purge();
    EXPECT_FALSE(SendSpeSetup(1, Cmd::SuspSpe));
}

TEST(MauxSpe, AReadBackOutOfRangeIsAnError) {
    ModuleLink link;
    link.Emu().WithSpe([](TEmuSpe& s) { s.Setup[1] = 40; }); // attenuator 40 dB
    link.spe.Att = 7;
    // An attenuator of 40 read back from the instrument fails with 47, and the stored value of 7
    // is kept.
    EXPECT_EQ(ReadSpeSetup(Cmd::SpeSetup), 47);
    EXPECT_EQ(link.spe.Att, 7);
    link.Emu().WithFaults([](TEmuFaults& f) { f.ShortReply = {77}; });
    EXPECT_EQ(ReadSpeSetup(Cmd::SuspSpe), 47);
}

TEST(MauxDaq, SystemInformationAndSetup) {
    ModuleLink link(0.5);
    ASSERT_TRUE(TransferSystemInfo()) << link.Emu().Log();
    EXPECT_TRUE(link.daq.Present);
    EXPECT_EQ(link.daq.TypeName, "EmuDaq");
    EXPECT_EQ(link.daq.SerNo, "D-0001");
    EXPECT_EQ(link.daq.RangeName(3), "5 V");

    link.daq.DaqSetup.ComRng = 2;
    // Auto-ranging is read back from the echo, so the stored setup takes the instrument's value
    // while the common range of 2 is kept.
    link.Emu().SetDaqEchoTwist(0); // the instrument switches auto-ranging off
    ASSERT_TRUE(SendDaqSetup());
    EXPECT_EQ(link.daq.DaqSetup.ComRng, 2);
    EXPECT_EQ(link.daq.DaqSetup.AutoRng, 0);

    link.Emu().WithFaults([](TEmuFaults& f) { f.ShortReply = {5}; });
    // A failed transfer marks the module as absent and replaces its name and serial number.
    EXPECT_FALSE(TransferSystemInfo());
    EXPECT_FALSE(link.daq.Present);
    EXPECT_EQ(link.daq.TypeName, "Unknown - system info transfer fail");
    EXPECT_EQ(link.daq.SerNo, "");
}

TEST(MauxFrequencies, PlanOrListAndMeasurementParameters) {
    ModuleLink link(0.5);
    // Byte 0 of the block selects how the plan is sent: 1 sends the block itself, and 4 sends the
    // hook's table in its place, without the `FreParams` request.
    uint8_t plan[41] = {1, 0x40, 0x42, 0x0F, 0};
    std::vector<int32_t> table = {1000000, 3000000, 2000000};
    MauxHooks.FrequencyPlan = [&](uint8_t* p, std::vector<int32_t>& t) {
        std::copy(plan, plan + 41, p);
        t = table;
        return true;
    };
    ASSERT_TRUE(SendFreDistribution()) << link.Emu().Log();
    EXPECT_EQ(link.Emu().PlanBlock(), TEmuBytes(plan, plan + 41));

    plan[0] = 4; // a list goes as the table, not as the plan
    link.Emu().ClearCodesSeen();
    ASSERT_TRUE(SendFreDistribution()) << link.Emu().Log();
    EXPECT_EQ(link.Emu().FreTable(), table);
    EXPECT_FALSE(Saw(link.Emu(), Cmd::FreParams));

    plan[0] = 1;
    link.Emu().WithFaults([](TEmuFaults& f) { f.ShortReply = {78}; });
    EXPECT_FALSE(SendFreDistribution());
    bool asked = false;
    // After the block is sent, it is compared with what comes back. A reported difference makes
    // the send fail even though the line itself works.
    MauxHooks.FreAttrDiffers = [&](const uint8_t*, const uint8_t*) {
        asked = true;
        return true;
    };
    link.Emu().WithFaults([](TEmuFaults& f) { f = TEmuFaults{}; });
    EXPECT_FALSE(SendFreDistribution());
    EXPECT_TRUE(asked);

    // `SendMeasParams` fails until a hook fills the 46-byte parameter block.
    EXPECT_FALSE(SendMeasParams()); // nothing to send yet
    MauxHooks.FillMeasParams = [](uint8_t* b) {
        for (int i = 0; i < 46; ++i)
            b[i] = static_cast<uint8_t>(i);
        return true;
    };
    ASSERT_TRUE(SendMeasParams());
    EXPECT_EQ(link.Emu().MeasParams()[45], 45);
}

TEST(MauxFreTable, RetriedUntilItGoesThroughOrIsIgnored) {
    ModuleLink link(0.5);
    // `ChunkSize` is counted in bytes, so 16 bytes hold four 32-bit entries and a table of 10
    // entries takes three chunks.
    ChunkSize = 16; // four entries a chunk
    std::vector<int32_t> table;
    for (int i = 0; i < 10; ++i)
        table.push_back(1000000 + i * 1000);
    int32_t kufErr = 0;
    MauxHooks.SetKufError = [&](int32_t e) { kufErr = e; };

    // Chunk 1 refused twice: the third send goes through.
    link.Emu().WithFaults([](TEmuFaults& f) {
        f.ResendChunk = 1;
        f.ResendTimes = 2;
    });
    EXPECT_EQ(SendFreTable(table.data(), 10), 0) << link.Emu().Log();
    EXPECT_EQ(link.Emu().FreTable(), table);

    // Refused three times: the user is asked, retries once, then ignores.
    link.Emu().WithFaults([](TEmuFaults& f) { f.ResendTimes = 3; });
    PromptScript script;
    script.Button(mrRetry).Button(mrIgnore);
    // A chunk refused three times brings up the prompt. Retry sends the table again, and Ignore
    // ends with error 91, which also reaches the core's error hook.
    EXPECT_EQ(SendFreTable(table.data(), 10), 91);
    EXPECT_EQ(kufErr, 91);
    ASSERT_EQ(script.Prompts().size(), 2u);
    EXPECT_EQ(script.Prompts()[0].text,
              "Transfer of frequency table fail\r\n\r\nPress Retry to make a new attempt.\r\n"
              "Press Ignore to continue (program may behave erratically).");
    EXPECT_TRUE(script.AllAnswered());

    // An empty table is the frame start and the end code only.
    link.Emu().WithFaults([](TEmuFaults& f) { f = TEmuFaults{}; });
    EXPECT_EQ(SendFreTable(table.data(), 0), 0);
    EXPECT_TRUE(link.Emu().FreTable().empty());
    // `ChunkSize` is global, so it goes back to 1018 for the tests that follow.
    ChunkSize = 1018;
}

} // namespace
