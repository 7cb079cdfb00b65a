/*
 * Tests the framing layer. A chunk is the payload followed by a trailer holding a 16-bit length
 * and a 32-bit byte sum over the payload and the length, both little-endian. CheckFrame accepts a
 * chunk only when both match, and then turns n into the payload size. FlakyDevice replaces the
 * byte and control senders so that chosen steps fail, which checks how SendBytes and SendFrame
 * count and keep errors. The last test checks the chunk size and command name that follow the
 * chosen interface.
 */
#include "core/Commun.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Builds a valid chunk by making room for the trailer and letting AppendChunkTrailer fill it after
// the n payload bytes.
std::vector<uint8_t> Chunk(std::vector<uint8_t> payload) {
    const int32_t n = static_cast<int32_t>(payload.size());
    payload.resize(payload.size() + ChunkTrailerSize);
    AppendChunkTrailer(payload.data(), n);
    return payload;
}

TEST(CommunCheckFrame, AcceptsOnlyAMatchingLengthAndSum) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
        int32_t payload;
    };
    std::vector<uint8_t> badSum = Chunk({1, 2, 3});
    badSum.back() ^= 1;
    // Length word 2 for a 3-byte payload, sum fixed up so only the length is wrong.
    std::vector<uint8_t> badLen = {1, 2, 3, 2, 0};
    // Sums the payload and the length word together, 1+2+3+2+0 = 8, because the trailer's sum
    // covers both.
    const uint32_t s = ByteSum(badLen.data(), 5);
    for (int i = 0; i < 4; ++i)
        badLen.push_back(static_cast<uint8_t>(s >> (8 * i)));
    const std::vector<Case> cases = {
        {"empty chunk, length 0 and sum 0", {0, 0, 0, 0, 0, 0}, true, 0},
        {"three bytes", Chunk({1, 2, 3}), true, 3},
        {"escape and control values as data", Chunk({0x80, 0x1C, 0x17, 0xFF}), true, 4},
        {"sum off by one bit", badSum, false, 0},
        {"length word differs, sum matches", badLen, false, 0},
        {"shorter than a trailer", {0, 0, 0, 0, 0}, false, 0},
    };
    for (const auto& c : cases) {
        int32_t n = static_cast<int32_t>(c.bytes.size());
        EXPECT_EQ(CheckFrame(c.bytes.data(), n), c.ok) << c.name;
        if (c.ok) {
            // On success CheckFrame has replaced n, the whole chunk size, with the payload size.
            EXPECT_EQ(n, c.payload) << c.name;
        }
    }
}

TEST(CommunCheckFrame, TrailerIsLengthThenSumLittleEndian) {
    // 300 bytes of 0xFF: length 0x012C, sum 300*255 + 0x2C + 0x01 = 76545.
    const auto c = Chunk(std::vector<uint8_t>(300, 0xFF));
    const std::vector<uint8_t> tail(c.end() - 6, c.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{0x2C, 0x01, 0x01, 0x2B, 0x01, 0x00}));
}

// A device whose byte sender fails for chosen positions.
class FlakyDevice : public TCommun {
  public:
    std::set<int> failAt;
    std::vector<int> sent; // data bytes (>= 0) and controls (-code)
    void SendByte(uint8_t b) override { Step(b); }
    void SendCtrl(uint8_t code) override { Step(-static_cast<int>(code)); }

  private:
    // Each step sets the error code afresh, to 5 or back to 0, so a later good step would clear an
    // earlier failure unless the caller keeps it.
    void Step(int v) {
        const int i = static_cast<int>(sent.size());
        sent.push_back(v);
        SetError(failAt.count(i) ? 5 : 0);
    }
};

TEST(CommunSendBytes, StopsAtTheFifthFailureAndReportsError2) {
    FlakyDevice d;
    d.Init();
    d.failAt = {1, 2, 4, 6, 7, 9};
    const std::vector<uint8_t> data(12, 0x55);
    // Failures at positions 1, 2, 4 and 6 are tolerated; the fifth failure, at position 7, stops
    // the loop, so 8 bytes go out and Err becomes 2.
    d.SendBytes(data.data(), 12);
    EXPECT_EQ(d.Err, 2);
    EXPECT_EQ(d.sent.size(), 8u); // the fifth failure is the byte at position 7

    FlakyDevice good;
    good.Init();
    good.SendBytes(data.data(), 12);
    EXPECT_EQ(good.Err, 0);
}

TEST(CommunSendFrame, AFailedStepIsNotHiddenByLaterGoodOnes) {
    const uint8_t data[3] = {1, 2, 3};
    // Every step is still sent after one fails, and Err must remain nonzero at the end.
    for (int failing : {0, 2, 4}) { // frame start, a data byte, the end code
        FlakyDevice d;
        d.Init();
        d.failAt = {failing};
        d.SendFrame(data, 3, 9);
        EXPECT_NE(d.Err, 0) << "failing step " << failing;
        EXPECT_EQ(d.sent, (std::vector<int>{-Cmd::DataBegin, 1, 2, 3, -9}));
    }
}

TEST(CommunSetCommInterface, ChunkSizeAndAcknowledgementName) {
    InitCommun();
    EXPECT_EQ(ChunkSize, 1018);
    EXPECT_EQ(CmdNames[4], "Confirm");
    EXPECT_EQ(CommInterfaceName(CommInterface), "RS232");
    // Interface 3 raises the chunk size from 1018 to 1022 and renames command 4.
    SetCommInterface(3);
    EXPECT_EQ(ChunkSize, 1022);
    EXPECT_EQ(CmdNames[4], "AtQuery");
    SetCommInterface(2);
    DoneCommun();
}

} // namespace
