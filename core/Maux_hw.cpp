// Instrument bodies of the server command layer: everything here talks to
// the server through the serial link.

#include "core/Maux.h"

#include "core/RS232.h"

#include <QThread>

#include <algorithm>

namespace {

// A frame start restarts a frame read's time-out; only this often, so a
// line that keeps sending frame starts cannot hold a wait for ever.
constexpr int MaxFrameRestarts = 4;

int32_t Left(int32_t timeout, int64_t elapsed) {
    return static_cast<int32_t>(std::clamp<int64_t>(timeout - elapsed, 0, timeout));
}

bool TimeUp(int64_t elapsed, int32_t timeout) {
    return elapsed > timeout || elapsed < -100;
}

// ReadFrame with a time-out already scaled.
bool ReadFrameFor(uint8_t* data, int32_t& len, uint8_t& code, int32_t timeout) {
    T232* link = Rs232Obj;
    len = 0;
    code = 0xFF;
    if (!link)
        return false;
    bool inside = false;
    int restarts = 0;
    link->SetError(0);
    uint32_t start = TickCount();
    for (;;) {
        const int64_t elapsed = TicksSince(start);
        if (TimeUp(elapsed, timeout))
            return false;
        uint8_t b = 0;
        bool isCtrl = false;
        link->ReadByteEsc(b, isCtrl, Left(timeout, elapsed));
        if (link->Err != 0)
            return false;
        if (isCtrl) {
            if (b == Cmd::DataBegin) {
                len = 0;
                inside = true;
                if (restarts++ < MaxFrameRestarts)
                    start = TickCount();
            } else if (inside) {
                code = b;
                return true;
            }
        } else if (inside) {
            if (len < RxBufSize) {
                data[len++] = b;
            } else {
                // Longer than any frame can be: not a frame.
                inside = false;
                len = 0;
            }
        }
    }
}

} // namespace

// --- Reading and waiting ----------------------------------------------------

bool ReadFrame(uint8_t* data, int32_t& len, uint8_t& code, int32_t timeoutMs) {
    return ReadFrameFor(data, len, code, ScaledMs(timeoutMs));
}

bool WaitFrame(uint8_t code, int32_t timeoutMs, uint8_t* data, int32_t& len) {
    T232* link = Rs232Obj;
    const int32_t timeout = ScaledMs(timeoutMs);
    const uint32_t start = TickCount();
    for (;;) {
        const int64_t elapsed = TicksSince(start);
        if (TimeUp(elapsed, timeout) || !link || !link->IsOpen())
            return false;
        uint8_t got = 0;
        if (ReadFrameFor(data, len, got, Left(timeout, elapsed)) && got == code)
            return true;
    }
}

bool WaitAck(uint8_t code, int32_t timeoutMs, uint8_t& status) {
    status = 0xFF;
    T232* link = Rs232Obj;
    const int32_t timeout = ScaledMs(timeoutMs);
    const uint32_t start = TickCount();
    uint8_t* buf = RxBuf.data();
    for (;;) {
        const int64_t elapsed = TicksSince(start);
        if (TimeUp(elapsed, timeout) || !link || !link->IsOpen())
            return false;
        uint8_t got = 0;
        if (ReadFrameFor(buf, RxLen, got, Left(timeout, elapsed)) && got == Cmd::Confirm &&
            RxLen == 2 && buf[0] == code) {
            status = buf[1];
            return true;
        }
    }
}

bool AckOk(uint8_t code, int32_t timeoutMs) {
    uint8_t status = 0xFF;
    return WaitAck(code, timeoutMs, status) && status == AckStatus::Ok;
}

// --- Exchanges ----------------------------------------------------------------

bool SendChunkSize(int32_t size) {
    T232* link = Rs232Obj;
    if (!link)
        return false;
    size = std::clamp<int32_t>(size, ChunkSizeMin, ChunkSizeMax);
    const uint8_t payload[2] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8)};
    link->SendFrame(payload, 2, Cmd::SetChunkSize);
    if (link->Err != 0)
        return false;
    if (!WaitFrame(Cmd::SetChunkSize, 1000, RxBuf.data(), RxLen) || RxLen != 2)
        return false;
    return (RxBuf[0] | (RxBuf[1] << 8)) == size;
}

bool TransferServerInfo(int32_t& version, std::string& identity) {
    version = 0;
    identity = "Not identified";
    T232* link = Rs232Obj;
    if (!link)
        return false;
    link->Purge();
    link->SendCtrl(Cmd::SendSrvNum);
    if (!WaitFrame(Cmd::SendSrvNum, 1000, RxBuf.data(), RxLen) || RxLen != 2)
        return false;
    version = RxBuf[0] | (RxBuf[1] << 8);
    link->SendCtrl(Cmd::SendSrvInfo);
    if (!WaitFrame(Cmd::SendSrvInfo, 1000, RxBuf.data(), RxLen))
        return false;
    identity = BytesToText(RxBuf.data(), RxLen);
    return true;
}

// --- File transfer ----------------------------------------------------------

int32_t SendTextCommand(uint8_t code, const std::string& name) {
    T232* link = Rs232Obj;
    if (!link)
        return 7;
    link->SendCtrl(Cmd::FilePath);
    if (!AckOk(Cmd::FilePath, 1000))
        return 7;
    link->SendString(name);
    link->SendCtrl(code);
    uint8_t status = 0xFF;
    if (!WaitAck(code, 2000, status))
        return 7;
    return status;
}

int32_t SendBlocks(const uint8_t* data, int32_t n, uint8_t finalCode) {
    T232* link = Rs232Obj;
    if (!link)
        return 8;
    link->SetError(0);
    n = std::max<int32_t>(n, 0);
    link->SendCtrl(Cmd::DataBegin);
    uint8_t* buf = RxBuf.data();
    for (int32_t pos = 0; pos < n; pos += ChunkSize) {
        const int32_t len = std::min<int32_t>(ChunkSize, n - pos);
        std::copy(data + pos, data + pos + len, buf);
        const int32_t total = AppendChunkTrailer(buf, len);
        bool acked = false;
        uint8_t status = 0xFF;
        for (int attempt = 0; attempt < 3; ++attempt) {
            QThread::msleep(1);
            link->SendBytes(buf, total);
            link->SendCtrl(Cmd::AddData);
            acked = WaitAck(Cmd::AddData, 2000, status);
            if (!acked || status != AckStatus::Resend)
                break;
        }
        if (!acked || status != AckStatus::Ok)
            return 8;
    }
    link->SendCtrl(finalCode);
    return AckOk(finalCode, 1000) ? 0 : 8;
}

bool DownloadConfigFiles(const std::string& targetFolder, TMissingSet& missing) {
    missing.reset();
    const int count = targetFolder.empty() ? 3 : 9;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i)
        ok = DownloadFile(ConfigFiles[i].RemotePath, targetFolder, ConfigFiles[i].MissingCode,
                          missing);
    return ok;
}
