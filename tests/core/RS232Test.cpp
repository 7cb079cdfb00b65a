/*
 * Exercises the serial link object T232: how BaudIndex picks a rate slot, how settings are read
 * from RS232.CFG and RS232.STP and written back, how a failed open reports its reason, and how
 * escaped frames, input draining and a dropped line behave against an emulated server. The
 * settings tests rebuild the globals and the global Rs232Obj in a temporary home, so each case
 * starts from start values. The traffic tests go through EmuLink, whose emulator answers a control
 * code with a handler set per test. The handler has to be set, and stale input purged, before the
 * control code is sent, or a case reads another case's bytes.
 */
#include "core/RS232.h"

#include "core/Globals.h"
#include "core/Maux.h"
#include "core/SysPorts.h"
#include "core/WinDirs.h"
#include "support/EmuLink.h"
#include "support/TempHome.h"

#include <QElapsedTimer>
#include <QSerialPort>

#include <gtest/gtest.h>

#include <functional>

namespace {

// BaudIndex maps a rate to the nearest slot and clamps out-of-range values to the ends. 86400 lies
// midway between 57600 (slot 8, as the setup override test shows) and 115200 (slot 9), so it takes
// 8 and 86401 takes 9. 450 is the same kind of tie between slots 0 and 1.
TEST(T232BaudIndex, NearestRateLowerOnATie) {
    const struct {
        int32_t rate;
        int32_t index;
    } cases[] = {{300, 0},   {0, 0},      {450, 0},       {451, 1},      {1000, 2},
                 {9600, 5},  {100000, 9}, {115200, 9},    {1000000, 9},  {-5, 0},
                 {86400, 8}, {86401, 9},  {INT32_MAX, 9}, {INT32_MIN, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(BaudIndex(c.rate), c.index) << c.rate;
}

// A link built from settings files in a temporary user folder, with no port
// to open.
struct SettingsFixture {
    TempHome home;
    // Resets the globals and empties the port lists so that no real port is seen. It writes only
    // the files given non-empty text and builds Rs232Obj from them; an empty string writes no
    // file, so start values apply.
    explicit SettingsFixture(const std::string& cfg, const std::string& stp = {}) {
        FreeGlobals();
        CreateGlobals();
        PortNames.clear();
        PortCaptions.clear();
        if (!cfg.empty())
            home.WriteFile("RS232.CFG", cfg);
        if (!stp.empty())
            home.WriteFile("RS232.STP", stp);
        InitRs232Obj(0);
    }
    // Nulls the global after deleting it so that a later InitRs232Obj or test does not meet a
    // dangling pointer.
    ~SettingsFixture() {
        delete Rs232Obj;
        Rs232Obj = nullptr; // no setup file written
        FreeGlobals();
    }
    T232& L() { return *Rs232Obj; }
};

// Each case builds a fresh link from one section holding the given lines. A key matches in either
// letter case, and a trailing 2 or 1 stops it matching while a trailing 0 does not. An unreadable
// or out-of-range value keeps the start value (baud slot 9, read constant 1000). RS_RDINTTOUT
// refuses 5000 while USB_RDINTTOUT takes it. A later numeric PORTNUM drops an earlier path.
TEST(T232Settings, KeysOfTheConfigurationFiles) {
    struct Case {
        const char* lines;
        std::function<bool(const T232&)> check;
    };
    const Case cases[] = {
        {"PORTNUM=4", [](const T232& l) { return l.PortNum == 4 && l.PortPath.empty(); }},
        {"portnum=4", [](const T232& l) { return l.PortNum == 4; }},
        {"PORTNUM2=4", [](const T232& l) { return l.PortNum == 0; }},
        {"PORTNUM0=7", [](const T232& l) { return l.PortNum == 7; }},
        {"PORTNUM=101", [](const T232& l) { return l.PortNum == 0; }},
        {"PORTNUM=/dev/pts/9",
         [](const T232& l) { return l.PortPath == "/dev/pts/9" && l.PortName() == "/dev/pts/9"; }},
        {"PORTNUM=/dev/pts/9\r\nPORTNUM=33",
         [](const T232& l) { return l.PortPath.empty() && l.PortName() == "ttyUSB1"; }},
        {"BAUDRATE=100000", [](const T232& l) { return l.BaudIdx == 9; }},
        {"BAUDRATE=abc", [](const T232& l) { return l.BaudIdx == 9; }},
        {"BAUDRATE=1000", [](const T232& l) { return l.BaudIdx == 2; }},
        {"BAUDRATE=19200 ; comment", [](const T232& l) { return l.BaudIdx == 6; }},
        {"BAUDRATE1=300", [](const T232& l) { return l.BaudIdx == 9; }},
        {"RS_RDTOUTCON=250", [](const T232& l) { return l.RsTimeouts.RdCon == 250; }},
        {"RS_RDTOUTCON=0", [](const T232& l) { return l.RsTimeouts.RdCon == 1000; }},
        {"RS_RDINTTOUT=5000", [](const T232& l) { return l.RsTimeouts.RdInt == 2; }},
        {"USB_RDINTTOUT=5000", [](const T232& l) { return l.UsbTimeouts.RdInt == 5000; }},
        {"USB_WRTOUTMUL=x", [](const T232& l) { return l.UsbTimeouts.WrMul == 1; }},
        {"RS_WRTOUTCON=100000", [](const T232& l) { return l.RsTimeouts.WrCon == 100000; }},
        {"ID_PHRASE=OUR-OWN-PHRASE-1",
         [](const T232& l) { return l.IdPhrase() == "OUR-OWN-PHRASE-1"; }},
        {"ID_ANSWER=", [](const T232& l) { return l.IdAnswer().size() == 19; }},
    };
    for (const auto& c : cases) {
        // The section header goes before the lines, though the override test shows that a
        // configuration without it is still read.
        SettingsFixture f(std::string("[RS232 configuration]\r\n") + c.lines + "\r\n");
        EXPECT_TRUE(c.check(f.L())) << c.lines;
    }
}

// The configuration asks for 9600 (slot 5), but the setup file's 57600 gives slot 8; PortNum is
// absent from the setup file, so it keeps the configuration's 3.
TEST(T232Settings, TheSetupFileOverridesTheConfiguration) {
    SettingsFixture f("PORTNUM=3\r\nBAUDRATE=9600\r\n", "[RS232 setup]\r\nBaudRate=57600\r\n");
    EXPECT_EQ(f.L().PortNum, 3);
    EXPECT_EQ(f.L().BaudIdx, 8);
}

// SaveSetup writes every setting in a fixed key order, filling unset timeouts with their start
// values and carrying over USB_RDTOUTCON=4000. ID_PHRASE is not written, and the file is named
// Rs232.stp.
TEST(T232SetupFile, WrittenInTheOrderOfItsKeys) {
    SettingsFixture f("PORTNUM=5\r\nBAUDRATE=38400\r\nUSB_RDTOUTCON=4000\r\nID_PHRASE=SECRET\r\n");
    f.L().SaveSetup();
    EXPECT_EQ(ReadWholeFile(f.home.Path() + "/Rs232.stp"),
              "[RS232 setup]\r\nPortNum=5\r\nBaudRate=38400\r\n"
              "RS_RdIntTout=2\r\nRS_RdToutMul=2\r\nRS_RdToutCon=1000\r\n"
              "RS_WrToutMul=1\r\nRS_WrToutCon=1000\r\n"
              "USB_RdIntTout=2\r\nUSB_RdToutMul=2\r\nUSB_RdToutCon=4000\r\n"
              "USB_WrToutMul=1\r\nUSB_WrToutCon=1000\r\n\r\n");
}

// The case runs with no file, with an upper-case setup file and with a mixed-case one. The reload
// must find slot 4, not the 300 stored in the existing file, whatever that file's letter case.
TEST(T232SetupFile, SavedSettingsAreFoundAgainWhateverTheCaseOfTheName) {
    for (const char* existing : {"", "RS232.STP", "rs232.Stp"}) {
        TempHome home;
        FreeGlobals();
        CreateGlobals();
        PortNames.clear();
        if (*existing)
            home.WriteFile(existing, "[RS232 setup]\r\nBaudRate=300\r\n");
        InitRs232Obj(0);
        Rs232Obj->Open(0, 4, 0, TCommTimeouts{}, TCommTimeouts{}); // 4800 baud
        Rs232Obj->SaveSetup();
        // Reading the files again is what shows where the save went.
        InitRs232Obj(0);
        EXPECT_EQ(Rs232Obj->BaudIdx, 4) << "existing file: " << existing;
        delete Rs232Obj;
        Rs232Obj = nullptr;
        FreeGlobals();
    }
}

// Port 3 is past the single listed port, which gives 123. A missing device path gives 15, with the
// system's reason in OpenFailText and LinkErrorText. IdentifyServer reports the failed open's code
// each time.
TEST(T232Open, SaysWhyAPortDoesNotOpen) {
    SettingsFixture f("");
    PortNames = {"ttyUSB0"};
    PortCaptions = {"Adapter (ttyUSB0)"};
    EXPECT_EQ(f.L().Open(3, 9, 0, TCommTimeouts{}, TCommTimeouts{}), 123);
    EXPECT_FALSE(f.L().IsOpen());

    EXPECT_EQ(f.L().OpenPath("/dev/no-such-serial-device", 9, 0, TCommTimeouts{}, TCommTimeouts{}),
              15);
    EXPECT_EQ(f.L().Err, 15);
    EXPECT_NE(f.L().OpenFailText().find("no such device"), std::string::npos);
    EXPECT_NE(LinkErrorText(15).find("CreateFile procedure fail: no such device"),
              std::string::npos);
    EXPECT_EQ(IdentifyServer(), 15);

    // A port number that is not on this computer names the device it
    // stands for.
    EXPECT_EQ(f.L().Open(3, 9, 0, TCommTimeouts{}, TCommTimeouts{}), 123);
    EXPECT_NE(LinkErrorText(123).find("/dev/ttyS3"), std::string::npos) << LinkErrorText(123);
    EXPECT_EQ(IdentifyServer(), 123);
}

// After the link is sent to a missing device, the emulator's device can be held by another
// QSerialPort, and opening it then fails with a busy reason.
TEST(T232Open, APortHeldByAnotherProgramIsBusy) {
    EmuLink link;
    const std::string path = link.Emu().SlavePath();
    link.Link().OpenPath("/dev/no-such-serial-device", 9, 0, TCommTimeouts{}, TCommTimeouts{});
    QSerialPort other(QString::fromStdString(path));
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    EXPECT_EQ(link.Link().OpenPath(path, 9, 0, TCommTimeouts{}, TCommTimeouts{}), 15);
    EXPECT_NE(link.Link().OpenFailText().find("busy"), std::string::npos)
        << link.Link().OpenFailText();
    other.close();
    // Reopen succeeds once the other holder has closed the device.
    EXPECT_EQ(link.Link().Reopen(), 0);
}

// Makes the emulator answer control 99 with exactly these bytes.
void ServeRaw(EmuLink& link, const TEmuBytes& raw) {
    // The lambda copies raw, so the bytes outlive this call.
    link.Emu().SetHandler(99, [raw](TEmuContext& ctx, const TEmuMsg&) { ctx.SendRaw(raw); });
    // Drops anything still queued from an earlier case before control 99 asks for the new reply.
    link.Link().Purge();
    SendControl(99);
}

// 0x80 is the escape. Doubled, it is a data 0x80; before 0x1C or another code, it marks a control.
// A time-out yields 0xFF with Err 6, flagged as control only when an escape was pending.
TEST(T232Framing, ReceivedEscapesDecode) {
    // A read time-out long enough that a busy machine still delivers the bytes.
    EmuLink link(1.0, 600);
    struct Logical {
        int value;
        bool isCtrl;
        int err;
        bool operator==(const Logical&) const = default;
    };
    struct Case {
        const char* name;
        TEmuBytes raw;
        std::vector<Logical> expect;
    };
    const Case cases[] = {
        {"doubled escape is a data byte", {0x80, 0x80, 0x41}, {{0x80, false, 0}, {0x41, false, 0}}},
        {"escape and 0x1C is a frame start", {0x80, 0x1C}, {{0x1C, true, 0}}},
        {"escape and a code is that control",
         {0x80, 0x04, 0x04},
         {{0x04, true, 0}, {0x04, false, 0}}},
        {"time-out after an escape is control 0xFF with error 6", {0x80}, {{0xFF, true, 6}}},
        {"time-out on a plain read is data 0xFF with error 6", {}, {{0xFF, false, 6}}},
    };
    for (const auto& c : cases) {
        ServeRaw(link, c.raw);
        std::vector<Logical> got;
        // Reads exactly as many logical bytes as the case expects, taking Err after each one so
        // that a time-out shows at its own place.
        for (std::size_t i = 0; i < c.expect.size(); ++i) {
            uint8_t b = 0;
            bool isCtrl = false;
            link.Link().ReadByteEsc(b, isCtrl);
            got.push_back({b, isCtrl, link.Link().Err});
        }
        EXPECT_TRUE(got == c.expect) << c.name;
    }
}

// The payload holds the escape, the frame-start byte, a control code and a doubled escape.
// SendFrame must escape them so that the emulator's decoded payload matches byte for byte.
TEST(T232Framing, SentPayloadSurvivesEscaping) {
    EmuLink link;
    TEmuBytes seen;
    link.Emu().SetHandler(98, [&seen](TEmuContext&, const TEmuMsg& m) { seen = m.Payload; });
    const uint8_t payload[] = {0x80, 0x1C, 0x04, 0x80, 0x80, 0x00, 0xFF};
    link.Link().SendFrame(payload, sizeof payload, 98);
    EXPECT_EQ(link.Link().Err, 0);
    // The handler has run once the server reports the code (same lock).
    ASSERT_TRUE(link.Emu().WaitUntil([&] { return !link.Emu().CodesSeen().empty(); }, 2000))
        << link.Emu().Log();
    EXPECT_EQ(seen, TEmuBytes(payload, payload + sizeof payload));
}

// DrainInput(n) discards the oldest queued bytes until at most n remain. With 2 to 6 queued, n of
// 10 or 5 keeps all five, n of 2 keeps 5 and 6, and n of 0 or -1 leaves none.
TEST(T232DrainInput, LeavesAtMostNBytesQueued) {
    // A read time-out long enough that a busy machine still delivers the bytes.
    EmuLink link(1.0, 800);
    // What is left was queued with the rest: a short wait finds it all.
    auto rest = [&] {
        // Reads with a 100 ms time-out until Err turns non-zero, collecting what DrainInput left
        // behind.
        std::vector<int> got;
        for (uint8_t b = link.Link().ReadByte(100); link.Link().Err == 0;
             b = link.Link().ReadByte(100))
            got.push_back(b);
        return got;
    };
    const struct {
        int32_t n;
        std::vector<int> left;
    } cases[] = {{10, {2, 3, 4, 5, 6}}, {5, {2, 3, 4, 5, 6}}, {2, {5, 6}}, {0, {}}, {-1, {}}};
    for (const auto& c : cases) {
        ServeRaw(link, {1, 2, 3, 4, 5, 6});
        // The six come in one write: once the first is read, five are queued.
        ASSERT_EQ(link.Link().ReadByte(), 1) << link.Emu().Log();
        link.Link().DrainInput(c.n);
        EXPECT_EQ(rest(), c.left) << "DrainInput(" << c.n << ")";
    }
}

// After the emulator hangs up, reads go on until the link closes the port, bounded by 3 s. The
// open error then reads as disconnected, IdentifyServer gives 15, and AckOk gives up well before
// its 1000 ms wait.
TEST(T232Lost, AHungUpLineClosesThePortAndSaysSo) {
    EmuLink link(1.0, 150);
    link.Emu().SetHandler(99, [](TEmuContext& ctx, const TEmuMsg&) { ctx.HangUp(); });
    SendControl(99);
    QElapsedTimer t;
    t.start();
    while (link.Link().IsOpen() && t.elapsed() < 3000)
        link.Link().ReadByte();
    EXPECT_FALSE(link.Link().IsOpen());
    EXPECT_NE(LinkErrorText(link.Link().OpenError()).find("disconnected"), std::string::npos);
    EXPECT_EQ(IdentifyServer(), 15);
    // Nothing waits on a port that is gone.
    t.restart();
    EXPECT_FALSE(AckOk(17, 1000));
    EXPECT_LT(t.elapsed(), 500);
}

} // namespace
