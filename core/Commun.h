#pragma once
// The framed communication base of the instrument link: byte framing, chunk
// trailers, the shared receive buffer and the names of the message codes.
//
// Wire format:
//  - Escape byte 0x80. A data byte 0x80 goes out as 0x80 0x80; a control
//    code c (never 0x80) as 0x80 c.
//  - Frame: control 0x1C (DataBegin), the escaped payload, then one control
//    code that ends the frame and names it. Frames carry no length; the
//    receiver collects data bytes from the last frame start up to the next
//    control code.
//  - File and table chunks append a 6-byte little-endian trailer to their
//    payload: 16-bit payload length, then the 32-bit sum (mod 2^32) of every
//    byte of payload and length word.

#include "core/Dev.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr uint8_t EscByte = 0x80;
inline constexpr int32_t RxBufSize = 16385;
inline constexpr int32_t ChunkTrailerSize = 6;
inline constexpr uint16_t ChunkSizeMin = 1;
inline constexpr uint16_t ChunkSizeMax = 16368;

// Message codes the program uses (the rest of CmdNames names messages it
// never sends).
namespace Cmd {
inline constexpr uint8_t Ready = 0;
inline constexpr uint8_t Abort = 1;
inline constexpr uint8_t Confirm = 4;
inline constexpr uint8_t SendDaqInfo = 5;
inline constexpr uint8_t FreTable = 6;
inline constexpr uint8_t GetGenStat = 7;
inline constexpr uint8_t SetGen = 8;
inline constexpr uint8_t SpeSetup = 11;
inline constexpr uint8_t KufSetup = 12;
inline constexpr uint8_t SendNext = 15;
inline constexpr uint8_t MeasObject = 16;
inline constexpr uint8_t SweepStart = 17;
inline constexpr uint8_t SweepStop = 18;
inline constexpr uint8_t FilePath = 21;
inline constexpr uint8_t CreateFile = 22;
inline constexpr uint8_t ChunkEnd = 23;
inline constexpr uint8_t FileEnd = 24;
inline constexpr uint8_t OpenFile = 25;
inline constexpr uint8_t SendFile = 27;
inline constexpr uint8_t DataBegin = 28; // 0x1C, the frame start
inline constexpr uint8_t SuspGen = 32;
inline constexpr uint8_t SuspSpe = 33;
inline constexpr uint8_t ServerHalt = 34;
inline constexpr uint8_t DoZeroPwm = 35;
inline constexpr uint8_t Identify = 36;
inline constexpr uint8_t SendSpeCfg = 38;
inline constexpr uint8_t FetchLast = 39;
inline constexpr uint8_t SetChunkSize = 40;
inline constexpr uint8_t RptChunk = 41; // also the status "send the chunk again"
inline constexpr uint8_t SendSrvNum = 42;
inline constexpr uint8_t SendSrvInfo = 43;
inline constexpr uint8_t AddData = 49;
inline constexpr uint8_t GetGenCfg2 = 50;
inline constexpr uint8_t DaqSetup = 51;
inline constexpr uint8_t GenRstProtec = 61;
inline constexpr uint8_t SpeRstProtec = 62;
inline constexpr uint8_t GetSpeStp = 77;
inline constexpr uint8_t FreParams = 78;
} // namespace Cmd

// Statuses of an acknowledgement (frame Confirm: acknowledged code, status).
// Any status not listed is a failure of that command.
namespace AckStatus {
inline constexpr uint8_t Ok = 0;
inline constexpr uint8_t Abort = 1;
inline constexpr uint8_t DiskFull = 10;
inline constexpr uint8_t FileNotFound = 13;
inline constexpr uint8_t Resend = 41;
} // namespace AckStatus

// Frame readers and the file transfers put received payloads here; chunk
// senders build their chunks here. RxBufSize bytes after CreateGlobals.
extern std::vector<uint8_t> RxBuf;

// Interface kind: 0 none, 1 ISA, 2 RS232, 3 CAN, 4 LPT. 2 at start.
extern uint8_t CommInterface;
// Payload size of file and table chunks, 1..16368.
extern uint16_t ChunkSize;
// ChunkSize as the chunk senders use it: kept to 1..16368, so a size of 0
// set by mistake cannot stall a transfer in empty chunks.
inline int32_t ChunkPayloadSize() {
    return ChunkSize < ChunkSizeMin   ? ChunkSizeMin
           : ChunkSize > ChunkSizeMax ? ChunkSizeMax
                                      : ChunkSize;
}
// Names of the message codes 0..97 (empty for codes the program never uses).
extern std::array<std::string, 98> CmdNames;

// Allocates RxBuf and sets the interface kind 2 (part of CreateGlobals).
void InitCommun();
void DoneCommun();

// Records the kind; ChunkSize 1022 for CAN, else 1018; names code 4
// "AtQuery" for CAN, else "Confirm".
void SetCommInterface(uint8_t kind);
// The name shown in the main window's caption.
std::string CommInterfaceName(uint8_t kind);

// Sum of n bytes as unsigned values, mod 2^32; 0 for n <= 0.
uint32_t ByteSum(const uint8_t* data, int32_t n);
// Each byte becomes the character of the same code.
std::string BytesToText(const uint8_t* data, int32_t n);
// Checks a received chunk of n bytes (payload + trailer): at least 6 bytes,
// the length word equals n - 6 and the sum equals ByteSum of the first
// n - 4 bytes. On success n becomes the payload length.
bool CheckFrame(const uint8_t* data, int32_t& n);
// Writes the trailer behind data[0..n) (room for n + 6 bytes needed) and
// returns n + 6.
int32_t AppendChunkTrailer(uint8_t* data, int32_t n);

// A framed communication device. Slot 1 sends one data byte (escaping it),
// slot 2 one control code; both leave Err non-zero when the byte did not go
// out.
class TCommun : public TDev {
  public:
    TCommun() = default;

    // TDev::Init, counter 0, MaxErr 5.
    void Init();

    virtual void SendByte(uint8_t b) = 0;
    virtual void SendCtrl(uint8_t code) = 0;

    // Sends n data bytes through SendByte. Failing bytes are counted; the
    // loop stops at the fifth. Any failure leaves Err = 2.
    void SendBytes(const uint8_t* data, int32_t n);
    // Frame start, the payload, the code. Err keeps the first failure of
    // the three steps, so a lost frame start is not hidden by a good end.
    void SendFrame(const uint8_t* data, int32_t n, uint8_t code);

    uint32_t RxCount = 0; // bytes of the frame being read; nothing reads it
    int32_t MaxErr = 5;   // error limit of the multi-byte senders

  protected:
    // Frame start, `payload` (which sends the data), the code; Err keeps the
    // first failure of the three steps.
    void SendFramed(const std::function<void()>& payload, uint8_t code);
};
