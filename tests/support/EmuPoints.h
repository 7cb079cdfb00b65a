#pragma once
// A scripted device behind the emulator's sweep messages. It answers the
// next-point command (15) with the frame of the next point, the repeat
// command (39) with the last frame again, and rewinds on the sweep start
// (17, acknowledged). After the last point it starts over at point 0, as the
// server does from sweep to sweep.
//
// Point frame (payload of frame 16): a flags byte, then the fields whose bits
// are set, in bit order, little-endian: bit 0 index (16-bit), 1 frequency
// (32-bit), 2 four detector counts (4 x 32-bit), 3 temperature count
// (32-bit), 4 scalar count (32-bit), 5 status byte, 6 spectrum reading
// (16-bit), 7 a check byte (8-bit sum of everything before it).
//
// This is the emulator's own encoder, written apart from the program's
// decoder so that a fault on one side shows up in the tests.
//
//     EmuPointDevice dev(link.Emu());
//     dev.SetPoints(points);
//     dev.SetFault(3, TEmuPointFault::BadCheck, 1); // point 3 once corrupt

#include "InstrEmu.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

// One point as the device measures it.
struct TEmuPoint {
    int32_t Fre = 0;              // actual frequency, 10 Hz counts
    std::array<int32_t, 4> Det{}; // six-port detector counts
    int32_t Temp = 0;             // temperature-sensor count
    int32_t Scalar = 0;           // scalar detector count
    uint8_t Status = 0;           // bit 7 generator, bit 6 analyzer over-power
    uint16_t Spe = 0;             // spectrum reading, 0 = -150 dBm
};

enum class TEmuPointFault {
    BadCheck, // the check byte (when sent) is off by one
    NoIndex,  // the index bit and field are left out
    Short,    // the frame loses its last byte
    Silent,   // no reply at all
};

class EmuPointDevice {
  public:
    // Installs the handlers of codes 15, 39 and 17 on `emu`.
    explicit EmuPointDevice(InstrumentEmulator& emu);

    void SetPoints(const std::vector<TEmuPoint>& points);
    // Fields sent with every point (all, with the check byte, by default).
    void SetFlags(uint8_t flags);
    // The first `times` frames of point k carry the fault (repeats count).
    void SetFault(int k, TEmuPointFault fault, int times = 1);
    // After `frames` point frames the link dies for the points: they get no
    // reply, or (hangUp) the server hangs up at the next point request.
    void DropLinkAfter(int frames, bool hangUp);
    // Frames sent so far, repeats included; ResetCount starts again from 0.
    int FramesSent();
    void ResetCount();

    static TEmuBytes BuildFrame(uint8_t flags, uint16_t index, const TEmuPoint& pt);

  private:
    void SendPoint(TEmuContext& ctx, bool repeat);

    std::mutex mu_;
    std::vector<TEmuPoint> points_;
    uint8_t flags_ = 0xFF;
    int next_ = 0; // the point the next-point command sends
    int last_ = -1;
    struct Fault {
        int Point;
        TEmuPointFault Kind;
        int Left;
    };
    std::vector<Fault> faults_;
    int sent_ = 0;
    int dropAfter_ = -1;
    bool dropHangUp_ = false;
};
