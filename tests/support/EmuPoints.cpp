/*
 * Scripts the sweep-point side of the emulator. The constructor installs handlers for the
 * next-point, repeat and sweep-start codes, and each point request runs SendPoint. SendPoint picks
 * the point, applies any armed faults and the link drop, builds the frame with BuildFrame and
 * sends it as frame 16. All state is shared with the test thread and guarded by mu_, so the
 * setters may be called while the emulator thread is answering.
 */
#include "EmuPoints.h"

namespace {

// Writes the low `bytes` bytes of v, least significant first: v 0x1234 with 2 gives 0x34 0x12.
void PutLE(TEmuBytes& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

} // namespace

EmuPointDevice::EmuPointDevice(InstrumentEmulator& emu) {
    // The handlers keep `this`, so the device must outlive any request the emulator may still
    // answer.
    emu.SetHandler(15, [this](TEmuContext& ctx, const TEmuMsg&) { SendPoint(ctx, false); });
    emu.SetHandler(39, [this](TEmuContext& ctx, const TEmuMsg&) { SendPoint(ctx, true); });
    emu.SetHandler(17, [this](TEmuContext& ctx, const TEmuMsg&) {
        {
            std::lock_guard<std::mutex> l(mu_);
            next_ = 0;
            last_ = -1;
        }
        ctx.SendAck(17, 0);
    });
}

void EmuPointDevice::SetPoints(const std::vector<TEmuPoint>& points) {
    std::lock_guard<std::mutex> l(mu_);
    points_ = points;
    next_ = 0;
    last_ = -1;
}

void EmuPointDevice::SetFlags(uint8_t flags) {
    std::lock_guard<std::mutex> l(mu_);
    flags_ = flags;
}

void EmuPointDevice::SetFault(int k, TEmuPointFault fault, int times) {
    std::lock_guard<std::mutex> l(mu_);
    faults_.push_back({k, fault, times});
}

void EmuPointDevice::DropLinkAfter(int frames, bool hangUp) {
    std::lock_guard<std::mutex> l(mu_);
    dropAfter_ = frames;
    dropHangUp_ = hangUp;
}

void EmuPointDevice::ResetCount() {
    std::lock_guard<std::mutex> l(mu_);
    sent_ = 0;
}

int EmuPointDevice::FramesSent() {
    std::lock_guard<std::mutex> l(mu_);
    return sent_;
}

// Fields follow in bit order; with flags 0x81 and index 5 the frame is 0x81 0x05 0x00 and the
// check byte 0x86.
TEmuBytes EmuPointDevice::BuildFrame(uint8_t flags, uint16_t index, const TEmuPoint& pt) {
    TEmuBytes f{flags};
    if (flags & 0x01)
        PutLE(f, index, 2);
    if (flags & 0x02)
        PutLE(f, static_cast<uint32_t>(pt.Fre), 4);
    if (flags & 0x04)
        for (int32_t d : pt.Det)
            PutLE(f, static_cast<uint32_t>(d), 4);
    if (flags & 0x08)
        PutLE(f, static_cast<uint32_t>(pt.Temp), 4);
    if (flags & 0x10)
        PutLE(f, static_cast<uint32_t>(pt.Scalar), 4);
    if (flags & 0x20)
        f.push_back(pt.Status);
    if (flags & 0x40)
        PutLE(f, pt.Spe, 2);
    if (flags & 0x80) {
        uint8_t sum = 0;
        for (uint8_t b : f)
            sum = static_cast<uint8_t>(sum + b);
        f.push_back(sum);
    }
    return f;
}

void EmuPointDevice::SendPoint(TEmuContext& ctx, bool repeat) {
    TEmuBytes frame;
    bool hangUp = false;
    {
        std::lock_guard<std::mutex> l(mu_);
        if (points_.empty())
            return;
        // The hang-up decision is made under the lock, but HangUp is called only after the lock is
        // released.
        if (dropAfter_ >= 0 && sent_ >= dropAfter_)
            hangUp = dropHangUp_;
    }
    if (hangUp) {
        ctx.HangUp();
        return;
    }
    {
        std::lock_guard<std::mutex> l(mu_);
        if (dropAfter_ >= 0 && sent_ >= dropAfter_)
            return;
        int k = last_;
        // A repeat before any point has been sent acts as a next-point request.
        if (!repeat || k < 0) {
            k = next_;
            next_ = (next_ + 1) % static_cast<int>(points_.size());
            last_ = k;
        }
        uint8_t flags = flags_;
        bool corrupt = false;
        bool shortFrame = false;
        for (Fault& f : faults_) {
            // Each matching fault with frames left uses one. A negative count never reaches zero
            // and so stays on. Silent returns before later faults are used and before the frame is
            // counted.
            if (f.Point != k || f.Left == 0)
                continue;
            --f.Left;
            switch (f.Kind) {
            case TEmuPointFault::Silent:
                return;
            case TEmuPointFault::BadCheck:
                corrupt = true;
                break;
            case TEmuPointFault::NoIndex:
                flags = static_cast<uint8_t>(flags & ~0x01);
                break;
            case TEmuPointFault::Short:
                shortFrame = true;
                break;
            }
        }
        frame = BuildFrame(flags, static_cast<uint16_t>(k), points_[k]);
        // The check byte is the last byte only when bit 7 is set, so BadCheck changes nothing
        // without it.
        if (corrupt && (flags & 0x80))
            frame.back() = static_cast<uint8_t>(frame.back() + 1);
        if (shortFrame)
            frame.pop_back();
        ++sent_;
    }
    ctx.SendFrame(16, frame);
}
