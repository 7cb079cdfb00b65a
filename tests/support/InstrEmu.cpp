/*
 * Emulates the instrument server on a pseudo-terminal; the program opens the slave side. A server
 * thread reads from the master, and OnByte and OnControl decode escape-framed messages under mu_.
 * Each message goes to a test-installed handler or to Dispatch, which answers from the emulator's
 * state and the armed faults. Answers are queued in the server thread's own out list and written
 * only after the lock is released. Tests set state and faults through locking setters, wait with
 * WaitUntil, and read back stored files, seen codes and the log.
 */
#include "InstrEmu.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Every control on the line is kEsc followed by a code; a data byte equal to kEsc is sent doubled.
constexpr uint8_t kEsc = 0x80;
constexpr uint8_t kFrameStart = 0x1C;
constexpr uint8_t kConfirm = 4;
constexpr uint8_t kChunkEnd = 23;
constexpr uint8_t kFileEnd = 24;
// Status answered by the emulator to a request of the wrong size; no real
// status uses it, so a test sees at once that the program sent garbage.
constexpr uint8_t kBadRequest = 99;

// Little-endian, like every multi-byte field this file reads or writes.
void PutU16(TEmuBytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(TEmuBytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutF32(TEmuBytes& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(b, v);
}
void PutF64(TEmuBytes& b, double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// A length byte followed by exactly `width` bytes, truncated or zero-padded: "5 V" with width 8
// gives 3, '5', ' ', 'V' and five zeros.
void PutShort(TEmuBytes& b, const std::string& s, std::size_t width) {
    const std::size_t n = std::min(s.size(), width);
    b.push_back(static_cast<uint8_t>(n));
    for (std::size_t i = 0; i < width; ++i)
        b.push_back(i < n ? static_cast<uint8_t>(s[i]) : 0);
}
// No bounds check: callers first check the payload size.
uint16_t GetU16(const TEmuBytes& b, std::size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint32_t GetU32(const TEmuBytes& b, std::size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
float GetF32(const TEmuBytes& b, std::size_t at) {
    const uint32_t v = GetU32(b, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

uint32_t Sum(const uint8_t* p, std::size_t n) {
    uint32_t s = 0;
    for (std::size_t i = 0; i < n; ++i)
        s += p[i];
    return s;
}

// Appends the 16-bit data length and then a 32-bit sum over data and length. Data {1, 2} becomes 1
// 2 2 0 5 0 0 0. A corrupt chunk has bits 0 and 16 of the sum flipped.
TEmuBytes WithTrailer(const uint8_t* p, std::size_t n, bool corrupt) {
    TEmuBytes c(p, p + n);
    PutU16(c, static_cast<uint16_t>(n));
    uint32_t s = Sum(c.data(), c.size());
    if (corrupt)
        s ^= 0x00010001u;
    PutU32(c, s);
    return c;
}

// The inverse of WithTrailer. For the 8 bytes above, the length at offset 2 is 2, which equals 8 -
// 6, and the sum at offset 4 is 5, which equals 1+2+2+0.
bool SplitChunk(const TEmuBytes& p, TEmuBytes& data) {
    if (p.size() < 6)
        return false;
    const std::size_t n = p.size();
    const uint16_t len = GetU16(p, n - 6);
    const uint32_t sum = GetU32(p, n - 4);
    if (len != n - 6 || sum != Sum(p.data(), n - 4))
        return false;
    data.assign(p.begin(), p.begin() + static_cast<long>(n - 6));
    return true;
}

// One step of an answer: wait delayMs, then write bytes or, with hangUp, drop the line.
struct OutItem {
    int delayMs = 0;
    TEmuBytes bytes;
    bool hangUp = false;
};
// What the server thread answers to the bytes just read; written after the
// lock is released.
thread_local std::vector<OutItem>* tOut = nullptr;

std::string Text(const TEmuBytes& b) {
    return std::string(b.begin(), b.end());
}

// Returns 1 if the code should be hit. A positive count is used up one message at a time, a
// negative one never decreases and so hits every message, and zero or absent never hits.
int TakeCount(std::map<int, int>& m, int code) {
    auto it = m.find(code);
    if (it == m.end() || it->second == 0)
        return 0;
    if (it->second > 0)
        --it->second;
    return 1;
}

} // namespace

// ---------------------------------------------------------------- context

void TEmuContext::SendFrame(uint8_t code, const TEmuBytes& payload) {
    e_.EmitFrame(code, payload);
}
void TEmuContext::SendCtrl(uint8_t code) {
    e_.EmitCtrl(code);
}
void TEmuContext::SendAck(uint8_t code, uint8_t status) {
    e_.Ack(code, status);
}
void TEmuContext::SendRaw(const TEmuBytes& bytes) {
    e_.Emit(bytes);
}
void TEmuContext::Pause(int ms) {
    e_.Delay(ms);
}
// tOut is set only on the server thread, so a hang-up asked for from any other thread does
// nothing.
void TEmuContext::HangUp() {
    if (tOut)
        tOut->push_back({0, {}, true});
}

// ---------------------------------------------------------------- set-up

InstrumentEmulator::InstrumentEmulator() {
    idPhrase_ = "SELVIK-LINK-HELLO!";
    idAnswer_ = "KORLIN-SERVER-READY";
    idGarbled_ = "IDENTIFICATION-GARBLED-RX";
    gen_[1].TypeName = "EmuAuxGen";
    gen_[1].SerNo = "G-0002";
    daq_ = {1, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0x07, 7, 0, 0, 0, 0, 0, 0, 0, 0};
    sysInfo_ = DefaultSysInfo();

    // If openpty fails, the constructor returns before storing a descriptor or starting the server
    // thread.
    int master = -1, slave = -1;
    char name[128] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return;
    termios t{};
    if (tcgetattr(slave, &t) == 0) {
        // Raw mode, so bytes such as kEsc and the frame codes pass unchanged, without echo or line
        // editing.
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
    }
    // Non-blocking, so a full pseudo-terminal makes Run's writes return EAGAIN instead of stopping
    // the thread.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    // A program started by a test must not inherit the server's side: a copy
    // held there would keep the line up after the server hangs up.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    masterFd_ = master;
    // Kept open so the master never sees a hang-up while the program closes
    // and reopens its side.
    slaveFd_ = slave;
    slavePath_ = name;
    thread_ = std::thread([this] { Run(); });
}

InstrumentEmulator::~InstrumentEmulator() {
    // Run sees stop_ within one 20 ms poll or one 5 ms delay step, and the join waits for that.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (masterFd_ >= 0)
        close(masterFd_);
    if (slaveFd_ >= 0)
        close(slaveFd_);
}

// Reads the output speed the program set on its side of the line; returns 0 for a closed line or a
// speed not in the table.
int InstrumentEmulator::LineBaud() const {
    termios t{};
    if (slaveFd_ < 0 || tcgetattr(slaveFd_, &t) != 0)
        return 0;
    static const std::pair<speed_t, int> rates[] = {
        {B300, 300},   {B600, 600},     {B1200, 1200},   {B2400, 2400},   {B4800, 4800},
        {B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
    const speed_t sp = cfgetospeed(&t);
    for (const auto& [code, rate] : rates)
        if (code == sp)
            return rate;
    return 0;
}

// A device flag, a type name, a serial number, a count, then eight 8-wide range names, the last
// four empty.
TEmuBytes InstrumentEmulator::DefaultSysInfo() const {
    TEmuBytes b;
    b.push_back(1);
    PutShort(b, "EmuDaq", 255);
    PutShort(b, "D-0001", 20);
    b.push_back(4);
    const char* names[8] = {"5 mV", "50 mV", "500 mV", "5 V", "", "", "", ""};
    for (const char* n : names)
        PutShort(b, n, 8);
    return b;
}

void InstrumentEmulator::SetIdTexts(const std::string& phrase, const std::string& answer,
                                    const std::string& garbled) {
    std::lock_guard<std::mutex> l(mu_);
    idPhrase_ = phrase;
    idAnswer_ = answer;
    idGarbled_ = garbled;
}
void InstrumentEmulator::SetVersion(uint16_t v) {
    std::lock_guard<std::mutex> l(mu_);
    version_ = v;
}
void InstrumentEmulator::SetIdentity(const std::string& text) {
    std::lock_guard<std::mutex> l(mu_);
    identity_ = text;
}
void InstrumentEmulator::SetSysInfo(const TEmuBytes& block) {
    std::lock_guard<std::mutex> l(mu_);
    sysInfo_ = block;
}
void InstrumentEmulator::WithGen(int index, const std::function<void(TEmuGen&)>& f) {
    std::lock_guard<std::mutex> l(mu_);
    // index & 1 maps any index onto the two generators, so odd numbers reach gen_[1].
    f(gen_[index & 1]);
}
TEmuGen InstrumentEmulator::Gen(int index) {
    std::lock_guard<std::mutex> l(mu_);
    return gen_[index & 1];
}
void InstrumentEmulator::WithSpe(const std::function<void(TEmuSpe&)>& f) {
    std::lock_guard<std::mutex> l(mu_);
    f(spe_);
}
TEmuSpe InstrumentEmulator::Spe() {
    std::lock_guard<std::mutex> l(mu_);
    return spe_;
}
void InstrumentEmulator::WithFaults(const std::function<void(TEmuFaults&)>& f) {
    std::lock_guard<std::mutex> l(mu_);
    f(faults_);
}
void InstrumentEmulator::SetDaqSetup(const TEmuBytes& setup) {
    std::lock_guard<std::mutex> l(mu_);
    daq_ = setup;
}
void InstrumentEmulator::PutFile(const std::string& name, const TEmuFile& f) {
    std::lock_guard<std::mutex> l(mu_);
    disk_[name] = f;
}
std::optional<TEmuFile> InstrumentEmulator::File(const std::string& name) {
    std::lock_guard<std::mutex> l(mu_);
    auto it = disk_.find(name);
    if (it == disk_.end())
        return std::nullopt;
    return it->second;
}
void InstrumentEmulator::RemoveFile(const std::string& name) {
    std::lock_guard<std::mutex> l(mu_);
    disk_.erase(name);
}
TEmuBytes InstrumentEmulator::MeasParams() {
    std::lock_guard<std::mutex> l(mu_);
    return measParams_;
}
TEmuBytes InstrumentEmulator::PlanBlock() {
    std::lock_guard<std::mutex> l(mu_);
    return plan_;
}
std::vector<int32_t> InstrumentEmulator::FreTable() {
    std::lock_guard<std::mutex> l(mu_);
    return table_;
}
uint16_t InstrumentEmulator::ChunkSize() {
    std::lock_guard<std::mutex> l(mu_);
    return chunkSize_;
}
std::vector<int> InstrumentEmulator::CodesSeen() {
    std::lock_guard<std::mutex> l(mu_);
    return codes_;
}
void InstrumentEmulator::ClearCodesSeen() {
    std::lock_guard<std::mutex> l(mu_);
    codes_.clear();
}
std::vector<int> InstrumentEmulator::DownloadStatuses() {
    std::lock_guard<std::mutex> l(mu_);
    return downStatuses_;
}
// Clears the dead state and any half-decoded message or transfer; faults, files and other settings
// stay as they are.
void InstrumentEmulator::Revive() {
    std::lock_guard<std::mutex> l(mu_);
    dead_ = false;
    esc_ = false;
    rawStatus_ = false;
    framed_ = false;
    buf_.clear();
    uploading_ = false;
    downloading_ = false;
}
void InstrumentEmulator::SetHandler(uint8_t code, Handler h) {
    std::lock_guard<std::mutex> l(mu_);
    handlers_[code] = std::move(h);
}
// pred is called without mu_ held, so it may use the locking getters. Waits are at most 20 ms
// each, so a condition that no notification announces is still rechecked. pred is checked once
// more after the deadline.
bool InstrumentEmulator::WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (pred())
            return true;
        std::unique_lock<std::mutex> l(mu_);
        if (cv_.wait_until(l, std::min(end, std::chrono::steady_clock::now() +
                                                std::chrono::milliseconds(20))) ==
                std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= end) {
            l.unlock();
            return pred();
        }
    }
}
std::string InstrumentEmulator::Log() {
    std::lock_guard<std::mutex> l(mu_);
    std::string s;
    for (const auto& line : log_)
        s += line + "\n";
    return s;
}
// Called with mu_ held; the log stops growing at 4000 lines.
void InstrumentEmulator::Note(const std::string& line) {
    if (log_.size() < 4000)
        log_.push_back(line);
}

// ---------------------------------------------------------------- I/O
//
// Bytes are decoded under the lock; what the server answers is queued and
// written after the lock is released, so a test thread touching the state
// never waits on a full pseudo-terminal.

void InstrumentEmulator::Run() {
    std::vector<OutItem> out;
    // Emit, Delay and HangUp called while OnByte runs on this thread append to `out` through tOut.
    tOut = &out;
    uint8_t buf[4096];
    while (!stop_) {
        pollfd p{masterFd_, POLLIN, 0};
        // The 20 ms poll lets the loop notice stop_ even when the program sends nothing.
        const int r = poll(&p, 1, 20);
        if (r <= 0 || !(p.revents & POLLIN))
            continue;
        const ssize_t n = read(masterFd_, buf, sizeof buf);
        if (n <= 0)
            continue;
        {
            std::lock_guard<std::mutex> l(mu_);
            for (ssize_t i = 0; i < n; ++i)
                OnByte(buf[i]);
        }
        // Wakes WaitUntil after each batch of bytes has been decoded.
        cv_.notify_all();
        for (auto& item : out) {
            // A queued pause runs in 5 ms steps and is cut short when stop_ is set.
            for (int waited = 0; waited < item.delayMs && !stop_; waited += 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Closing both sides makes the program see the line drop. stop_ ends the loop, so
            // items queued after a hang-up are never written.
            if (item.hangUp) {
                close(masterFd_);
                close(slaveFd_);
                slaveFd_ = -1;
                // A fresh, unused descriptor keeps the destructor and poll
                // harmless; nothing the program writes reaches it.
                masterFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
                stop_ = true;
                break;
            }
            std::size_t done = 0;
            // Partial writes continue from `done`; on EAGAIN or EINTR it waits up to 20 ms for
            // room and retries.
            while (done < item.bytes.size() && !stop_) {
                const ssize_t w =
                    write(masterFd_, item.bytes.data() + done, item.bytes.size() - done);
                if (w > 0) {
                    done += static_cast<std::size_t>(w);
                } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
                    pollfd q{masterFd_, POLLOUT, 0};
                    poll(&q, 1, 20);
                } else {
                    break;
                }
            }
        }
        out.clear();
    }
    tOut = nullptr;
}

// Bytes join the last queued item, so bytes emitted after a Pause are written once that pause has
// elapsed. A new item starts only after a hang-up or when the queue is empty.
void InstrumentEmulator::Emit(const TEmuBytes& raw) {
    if (!tOut || raw.empty())
        return;
    if (tOut->empty() || tOut->back().hangUp)
        tOut->push_back({});
    auto& b = tOut->back().bytes;
    b.insert(b.end(), raw.begin(), raw.end());
}

void InstrumentEmulator::Delay(int ms) {
    if (tOut && ms > 0)
        tOut->push_back({ms, {}, false});
}

void InstrumentEmulator::WriteEsc(uint8_t b, TEmuBytes& out) {
    out.push_back(b);
    if (b == kEsc)
        out.push_back(b);
}

// Payload {0x80, 5} with code 7 goes out as 80 1C 80 80 05 80 07.
void InstrumentEmulator::EmitFrame(uint8_t code, const TEmuBytes& payload) {
    TEmuBytes o = {kEsc, kFrameStart};
    for (uint8_t b : payload)
        WriteEsc(b, o);
    o.push_back(kEsc);
    o.push_back(code);
    Emit(o);
}

void InstrumentEmulator::EmitCtrl(uint8_t code) {
    Emit({kEsc, code});
}

void InstrumentEmulator::Reply(uint8_t code, const TEmuBytes& payload) {
    TEmuBytes p = payload;
    // ShortReply drops the last payload byte of that code's reply frames.
    if (faults_.ShortReply.count(code) && !p.empty())
        p.pop_back();
    Note("EMU  frame " + std::to_string(code) + " [" + std::to_string(p.size()) + " bytes]");
    EmitFrame(code, p);
}

// Sent as a kConfirm frame of {code, status}. WrongAck replaces the code and Status replaces the
// status named for that code.
void InstrumentEmulator::Ack(uint8_t code, uint8_t status) {
    uint8_t c = code;
    if (auto it = faults_.WrongAck.find(code); it != faults_.WrongAck.end())
        c = static_cast<uint8_t>(it->second);
    if (auto it = faults_.Status.find(code); it != faults_.Status.end())
        status = static_cast<uint8_t>(it->second);
    Note("EMU  ack " + std::to_string(c) + " status " + std::to_string(status));
    EmitFrame(kConfirm, {c, status});
}

void InstrumentEmulator::Die() {
    Note(faults_.DieByHangUp ? "EMU  -- link hung up --" : "EMU  -- link dead --");
    // DieByHangUp queues a hang-up of the line; otherwise dead_ makes OnByte ignore all input
    // until Revive.
    if (faults_.DieByHangUp) {
        if (tOut)
            tOut->push_back({0, {}, true});
    } else {
        dead_ = true;
    }
}

// ---------------------------------------------------------------- decoder

void InstrumentEmulator::OnByte(uint8_t b) {
    if (dead_)
        return;
    // After a download chunk, the program's next byte is a bare status byte, read without escape
    // decoding.
    if (rawStatus_) {
        rawStatus_ = false;
        OnDownloadStatus(b);
        return;
    }
    if (esc_) {
        esc_ = false;
        // A doubled kEsc stands for one data byte of that value.
        if (b == kEsc)
            buf_.push_back(b);
        else
            OnControl(b);
        return;
    }
    if (b == kEsc)
        esc_ = true;
    else
        buf_.push_back(b);
}

void InstrumentEmulator::OnControl(uint8_t code) {
    // A frame start drops any bytes gathered so far. Any other code closes a message made of the
    // bytes since the last control, and Framed records whether a frame start opened it.
    if (code == kFrameStart) {
        buf_.clear();
        framed_ = true;
        // A table transfer opens with the only frame start it carries.
        tableAccum_.clear();
        tableChunk_ = 0;
        tableResendsLeft_ = -1;
        return;
    }
    TEmuMsg m;
    m.Code = code;
    m.Framed = framed_;
    m.Payload.swap(buf_);
    framed_ = false;
    codes_.push_back(code);
    if (code == 36)
        Note("PC   frame 36 (identification, " + std::to_string(m.Payload.size()) + " bytes)");
    else
        Note(std::string("PC   ") + (m.Framed ? "frame " : "code ") + std::to_string(code) + " [" +
             std::to_string(m.Payload.size()) + " bytes]");
    // Common faults come before everything else, and a test handler for a code replaces Dispatch
    // for that code.
    if (ApplyCommonFaults(m))
        return;
    if (auto it = handlers_.find(code); it != handlers_.end()) {
        TEmuContext ctx(*this);
        it->second(ctx, m);
        return;
    }
    Dispatch(m);
}

bool InstrumentEmulator::ApplyCommonFaults(const TEmuMsg& m) {
    // While OnlyBaud is set, every message is ignored unless the program's line runs at that
    // speed.
    if (faults_.OnlyBaud != 0 && LineBaud() != faults_.OnlyBaud) {
        Note("EMU  (line at " + std::to_string(LineBaud()) + " baud: not understood)");
        return true;
    }
    if (TakeCount(faults_.Silent, m.Code)) {
        Note("EMU  (silent)");
        return true;
    }
    if (auto it = faults_.DelayMs.find(m.Code); it != faults_.DelayMs.end())
        Delay(it->second);
    // The stray bytes are queued ahead of the real answer, which still follows.
    if (faults_.StrayBefore.count(m.Code)) {
        Emit({0x11, 0x22, 0x33});                      // data outside any frame
        EmitCtrl(0x03);                                // a bare control
        EmitFrame(kConfirm, {uint8_t(m.Code + 1), 0}); // someone else's acknowledgement
        EmitFrame(77, {1, 2, 3});                      // a frame of another code
        Note("EMU  stray bytes");
    }
    return false;
}

void InstrumentEmulator::Dispatch(const TEmuMsg& m) {
    const TEmuBytes& p = m.Payload;
    switch (m.Code) {
    case 36: {
        const std::string got = Text(p);
        std::string reply;
        // IdMode 1 echoes the phrase, 2 answers garbled, 3 answers CustomId. Any other mode
        // answers idAnswer_ only if the phrase matches exactly.
        switch (faults_.IdMode) {
        case 1:
            reply = got;
            break;
        case 2:
            reply = idGarbled_;
            break;
        case 3:
            reply = faults_.CustomId;
            break;
        default:
            reply = got == idPhrase_ ? idAnswer_ : idGarbled_;
            break;
        }
        Note("EMU  frame 36 (identification reply)");
        EmitFrame(36, TEmuBytes(reply.begin(), reply.end()));
        break;
    }
    case 40: {
        if (p.size() != 2)
            break;
        const uint16_t size = GetU16(p, 0);
        // Only sizes from 1 to 16368 change the chunk size. The echo still carries the requested
        // size, or ChunkEcho when set.
        if (size >= 1 && size <= 16368)
            chunkSize_ = size;
        TEmuBytes echo;
        PutU16(echo, faults_.ChunkEcho ? *faults_.ChunkEcho : size);
        Reply(40, echo);
        break;
    }
    case 42: {
        TEmuBytes v;
        PutU16(v, version_);
        Reply(42, v);
        break;
    }
    case 43:
        Reply(43, TEmuBytes(identity_.begin(), identity_.end()));
        break;
    case 5:
        Reply(5, sysInfo_);
        break;
    case 7: {
        if (p.size() != 1)
            break;
        const TEmuGen& g = gen_[p[0] & 1];
        TEmuBytes s;
        PutU32(s, static_cast<uint32_t>(g.Fre));
        PutF32(s, g.Power);
        s.push_back(g.On);
        s.push_back(g.Suspended);
        Reply(7, s);
        break;
    }
    case 8:
    case 32: {
        // Eleven bytes: generator index, 32-bit frequency, float power, on flag and suspended
        // flag.
        if (p.size() != 11 || p[0] > 1) {
            Ack(m.Code, kBadRequest);
            break;
        }
        TEmuGen& g = gen_[p[0]];
        // A positive Refuse count refuses that many requests, and a negative one refuses every
        // request.
        if (g.Refuse != 0) {
            if (g.Refuse > 0)
                --g.Refuse;
            Ack(m.Code, kBadRequest);
            break;
        }
        g.Fre = static_cast<int32_t>(GetU32(p, 1));
        g.Power = GetF32(p, 5);
        g.On = p[9];
        g.Suspended = g.StaySuspended ? 1 : p[10];
        Ack(m.Code, 0);
        break;
    }
    case 11:
    case 33: {
        if (p.size() != 17) {
            Ack(m.Code, kBadRequest);
            break;
        }
        // Code 11 sets the first 16 setup bytes; code 33 sets only bit 0 of byte 16.
        if (m.Code == 11)
            std::memcpy(spe_.Setup, p.data(), 16);
        else
            spe_.Setup[16] = static_cast<uint8_t>((spe_.Setup[16] & ~1u) | (p[16] & 1u));
        Ack(m.Code, 0);
        break;
    }
    case 77:
        Reply(77, TEmuBytes(spe_.Setup, spe_.Setup + 17));
        break;
    case 12:
        if (p.size() != 46) {
            Ack(12, kBadRequest);
            break;
        }
        measParams_ = p;
        Ack(12, 0);
        break;
    case 50: {
        if (p.size() != 1)
            break;
        const TEmuGen& g = gen_[p[0] & 1];
        TEmuBytes s;
        s.push_back(g.Present ? 1 : 0);
        PutShort(s, g.TypeName, 255);
        PutShort(s, g.SerNo, 20);
        PutU32(s, static_cast<uint32_t>(g.FreMinDev));
        PutU32(s, static_cast<uint32_t>(g.FreMaxDev));
        PutU32(s, static_cast<uint32_t>(g.FreStep));
        PutF64(s, g.PowMax);
        PutF64(s, g.PowMin);
        s.push_back(g.Adjustable ? 1 : 0);
        PutU16(s, g.MaxPts);
        Reply(50, s);
        break;
    }
    case 38: {
        TEmuBytes s;
        s.push_back(spe_.Present ? 1 : 0);
        PutShort(s, spe_.TypeName, 249);
        PutU32(s, static_cast<uint32_t>(spe_.ImageOfs));
        PutU16(s, static_cast<uint16_t>(spe_.RefBase));
        PutShort(s, spe_.SerNo, 20);
        PutU32(s, static_cast<uint32_t>(spe_.FreMinDev));
        PutU32(s, static_cast<uint32_t>(spe_.FreMaxDev));
        PutU32(s, static_cast<uint32_t>(spe_.FreStep));
        s.push_back(spe_.LastByte);
        Reply(38, s);
        break;
    }
    case 51: {
        if (p.size() != 18)
            break;
        daq_ = p;
        TEmuBytes back = daq_;
        // daqTwist_ flips bit 0 of one byte in the echo only, not in the stored setup.
        if (daqTwist_ >= 0 && daqTwist_ < 18)
            back[static_cast<std::size_t>(daqTwist_)] ^= 0x01;
        Reply(51, back);
        break;
    }
    case 78:
        if (p.size() != 41) {
            Ack(78, kBadRequest);
            break;
        }
        plan_ = p;
        Ack(78, 0);
        // The plan is both acknowledged and echoed back as frame 78.
        Reply(78, plan_);
        break;
    case 49:
        OnTableChunk(m);
        break;
    case 6: {
        std::vector<int32_t> t;
        // Reads the gathered table as 32-bit values. A trailing partial value is dropped and the
        // acknowledgement then carries kBadRequest.
        for (std::size_t i = 0; i + 4 <= tableAccum_.size(); i += 4)
            t.push_back(static_cast<int32_t>(GetU32(tableAccum_, i)));
        const bool whole = tableAccum_.size() % 4 == 0;
        table_ = t;
        tableAccum_.clear();
        tableChunk_ = 0;
        Ack(6, whole ? 0 : kBadRequest);
        break;
    }
    case 17:
    case 18:
    case 35:
    case 61:
    case 62:
        Ack(m.Code, 0);
        break;
    case 34:
        Note("EMU  -- restart --");
        break;
    case 21:
        Ack(21, 0);
        break;
    case 22: {
        const std::string name = Text(p);
        // Opens an upload under the payload's name and resets the chunk count and resend state.
        uploading_ = true;
        upName_ = name;
        upData_.clear();
        upChunk_ = 0;
        upResendsLeft_ = -1;
        Ack(22, 0);
        break;
    }
    case kChunkEnd:
        if (uploading_)
            OnUploadChunk(m);
        break;
    case kFileEnd:
        if (uploading_)
            OnUploadEnd(m);
        break;
    case 25: {
        const std::string name = Text(p);
        // An unknown name clears downName_, so a following code 27 sends nothing.
        if (!disk_.count(name)) {
            downName_.clear();
            Ack(25, 13);
        } else {
            downName_ = name;
            Ack(25, 0);
        }
        break;
    }
    case 27:
        StartDownload();
        break;
    default:
        Note("EMU  (unknown code, ignored)");
        break;
    }
}

// ---------------------------------------------------------------- transfers

void InstrumentEmulator::OnTableChunk(const TEmuMsg& m) {
    // tableChunk_ counts accepted chunks; k is the index of the one now arriving.
    const int k = tableChunk_;
    if (k == faults_.DieAfterChunk) {
        Die();
        return;
    }
    // On the chosen chunk, tableResendsLeft_ is armed from ResendTimes once and status 41 is
    // answered that many times; -1 means not armed.
    if (k == faults_.ResendChunk) {
        if (tableResendsLeft_ < 0)
            tableResendsLeft_ = faults_.ResendTimes;
        if (tableResendsLeft_ > 0) {
            --tableResendsLeft_;
            Ack(49, 41);
            return;
        }
    }
    TEmuBytes data;
    if (!SplitChunk(m.Payload, data)) {
        Ack(49, 41);
        return;
    }
    tableAccum_.insert(tableAccum_.end(), data.begin(), data.end());
    ++tableChunk_;
    // Disarms the resend counter, so a later chunk with the same index cannot be refused again.
    tableResendsLeft_ = -1;
    Ack(49, 0);
}

void InstrumentEmulator::OnUploadChunk(const TEmuMsg& m) {
    const int k = upChunk_;
    if (k == faults_.DieAfterChunk) {
        Die();
        return;
    }
    if (k == faults_.ResendChunk) {
        if (upResendsLeft_ < 0)
            upResendsLeft_ = faults_.ResendTimes;
        if (upResendsLeft_ > 0) {
            --upResendsLeft_;
            Ack(kChunkEnd, 41);
            return;
        }
    }
    // Upload faults are tried in this order: die, resend, disk full, abort; only then is the chunk
    // checked.
    if (k == faults_.DiskFullAtChunk) {
        uploading_ = false;
        Ack(kChunkEnd, 10);
        return;
    }
    if (k == faults_.AbortAtChunk) {
        uploading_ = false;
        Ack(kChunkEnd, 1);
        return;
    }
    TEmuBytes data;
    if (!SplitChunk(m.Payload, data)) {
        Ack(kChunkEnd, 41);
        return;
    }
    upData_.insert(upData_.end(), data.begin(), data.end());
    ++upChunk_;
    upResendsLeft_ = -1;
    Ack(kChunkEnd, 0);
}

void InstrumentEmulator::OnUploadEnd(const TEmuMsg& m) {
    uploading_ = false;
    // Twelve bytes: 32-bit size, 32-bit DOS time, 16-bit attributes, and two more bytes this code
    // does not read.
    if (m.Payload.size() != 12) {
        Ack(kFileEnd, kBadRequest);
        return;
    }
    const int32_t size = static_cast<int32_t>(GetU32(m.Payload, 0));
    // A size that differs from the bytes received stores nothing and answers status 8.
    if (size != static_cast<int32_t>(upData_.size())) {
        Ack(kFileEnd, 8);
        return;
    }
    TEmuFile f;
    f.Data = upData_;
    f.DosTime = GetU32(m.Payload, 4);
    f.Attr = GetU16(m.Payload, 8);
    disk_[upName_] = f;
    Note("EMU  stored " + upName_ + " (" + std::to_string(size) + " bytes)");
    Ack(kFileEnd, 0);
}

void InstrumentEmulator::StartDownload() {
    // Needs a successful code 25 beforehand, which leaves downName_ set to an existing file.
    if (downName_.empty() || !disk_.count(downName_)) {
        Note("EMU  send-file without an open file");
        return;
    }
    downloading_ = true;
    downFile_ = disk_[downName_];
    downPos_ = 0;
    downChunk_ = 0;
    corruptLeft_ = -1;
    downLen_ = 0;
    // The frame start is sent once, before the first chunk; the chunks follow without frame starts
    // of their own.
    EmitCtrl(kFrameStart);
    if (faults_.FloodBytes > 0) {
        // Chunk 0's first send is a stream no receive buffer holds; the
        // program must refuse it and ask again.
        Note("EMU  flood of " + std::to_string(faults_.FloodBytes) + " bytes");
        Emit(TEmuBytes(static_cast<std::size_t>(faults_.FloodBytes), 0x55));
        EmitCtrl(kChunkEnd);
        rawStatus_ = true;
        // The flood is answered like a chunk, but OnDownloadStatus recognises this marker instead
        // of advancing downPos_.
        downLen_ = SIZE_MAX; // marks the flood; the answer leads to chunk 0
        return;
    }
    SendDownloadChunk();
}

void InstrumentEmulator::SendDownloadChunk() {
    const std::size_t size = downFile_.Data.size();
    // The last chunk takes what is left: a 10-byte file with chunk size 4 goes as 4, 4 and 2
    // bytes, then n is 0 and FinishDownload runs.
    const std::size_t n = std::min<std::size_t>(chunkSize_, size - downPos_);
    if (n == 0) {
        FinishDownload();
        return;
    }
    downLen_ = n;
    bool corrupt = false;
    // CorruptTimes counts sends of that chunk, repeats included, since the counter is disarmed
    // only when a chunk is accepted.
    if (downChunk_ == faults_.CorruptChunk) {
        if (corruptLeft_ < 0)
            corruptLeft_ = faults_.CorruptTimes;
        if (corruptLeft_ > 0) {
            --corruptLeft_;
            corrupt = true;
        }
    }
    const TEmuBytes c = WithTrailer(downFile_.Data.data() + downPos_, n, corrupt);
    TEmuBytes o;
    for (uint8_t b : c)
        WriteEsc(b, o);
    o.push_back(kEsc);
    o.push_back(kChunkEnd);
    Note("EMU  chunk " + std::to_string(downChunk_) + " [" + std::to_string(n) + " bytes" +
         (corrupt ? ", bad sum]" : "]"));
    Delay(faults_.ChunkPauseMs);
    Emit(o);
    // The byte the program sends next is taken as its status for this chunk.
    rawStatus_ = true;
}

void InstrumentEmulator::OnDownloadStatus(uint8_t status) {
    Note("PC   status " + std::to_string(status));
    downStatuses_.push_back(status);
    if (!downloading_)
        return;
    if (downLen_ == SIZE_MAX) {
        // Answer to the flood.
        downLen_ = 0;
        // Status 1 to the flood ends the download; any other status starts chunk 0.
        if (status == 1) {
            downloading_ = false;
            return;
        }
        SendDownloadChunk();
        return;
    }
    // Status 0 accepts the chunk and moves on. Status 41 sends the same chunk again, since
    // downPos_ is unchanged. Any other status ends the download.
    if (status == 0) {
        downPos_ += downLen_;
        const int done = downChunk_;
        ++downChunk_;
        corruptLeft_ = -1;
        // DieAfterChunk takes effect only after that chunk has been accepted.
        if (done == faults_.DieAfterChunk) {
            downloading_ = false;
            Die();
            return;
        }
        SendDownloadChunk();
    } else if (status == 41) {
        SendDownloadChunk();
    } else {
        downloading_ = false;
        Note("EMU  download aborted by the program");
    }
}

void InstrumentEmulator::FinishDownload() {
    downloading_ = false;
    TEmuBytes info;
    // The 32-bit size, shifted by SizeLie, then the DOS time, the attributes and two zero bytes.
    PutU32(info,
           static_cast<uint32_t>(static_cast<int32_t>(downFile_.Data.size()) + faults_.SizeLie));
    PutU32(info, downFile_.DosTime);
    PutU16(info, downFile_.Attr);
    PutU16(info, 0);
    Note("EMU  file end");
    EmitFrame(kFileEnd, info);
}
