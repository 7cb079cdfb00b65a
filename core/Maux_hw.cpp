// Instrument bodies of the server command layer: everything here talks to
// the server through the serial link.

#include "core/Maux.h"

#include "core/Daq_m.h"
#include "core/NewRut.h"
#include "core/RS232.h"
#include "core/RecIO.h"
#include "core/Spe_m.h"
#include "core/gen_m.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A frame start restarts a frame read's time-out; only this often, so a
// line that keeps sending frame starts cannot hold a wait for ever.
constexpr int MaxFrameRestarts = 4;

// Drives the client side of the framed serial protocol. Bytes from the link are gathered into
// frames that end with a control code. Waits keep reading frames until one carries the asked code
// or a matching confirmation, and each exchange sends a frame or control code and then waits for
// its reply. Replies land in the shared RxBuf and RxLen, which every wait overwrites, so a reply
// must be decoded before the next exchange. Decoded records update the generator, analyzer and
// acquisition objects in MauxModules, and the registered MauxHooks then refresh views.
bool TimeUp(int64_t elapsed, int32_t timeout) {
    return elapsed > timeout || elapsed < -100;
}

// ReadFrame with a time-out already scaled. Each byte may take the port's
// whole read time-out, however little of the frame's time-out is left: a
// reply that starts late is still read whole.
bool ReadFrameFor(uint8_t* data, int32_t& len, uint8_t& code, int32_t timeout) {
    T232* link = Rs232Obj;
    len = 0;
    code = 0xFF;
    if (!link)
        return false;
    // Until a DataBegin control arrives, inside is false, so data bytes and other control codes
    // seen outside a frame are dropped.
    bool inside = false;
    int restarts = 0;
    // The link's error is cleared so that the Err check after each byte reflects only this read.
    link->SetError(0);
    uint32_t start = TickCount();
    for (;;) {
        uint8_t b = 0;
        bool isCtrl = false;
        link->ReadByteEsc(b, isCtrl);
        if (link->Err != 0)
            return false;
        if (isCtrl) {
            // A further DataBegin discards what was gathered and starts the frame over. Only the
            // first MaxFrameRestarts of them, four, also restart the clock.
            if (b == Cmd::DataBegin) {
                len = 0;
                inside = true;
                if (restarts++ < MaxFrameRestarts)
                    start = TickCount();
            } else if (inside) {
                // Any other control code inside a frame ends it and is returned as the frame's
                // code, with len holding the payload length.
                code = b;
                return true;
            }
        } else if (inside) {
            // After an overflow inside is false, so the rest is ignored until the next DataBegin.
            if (len < RxBufSize) {
                data[len++] = b;
            } else {
                // Longer than any frame can be: not a frame.
                inside = false;
                len = 0;
            }
        }
        // The check runs after every byte, so a line that streams bytes steadily still stops at
        // the time-out.
        if (TimeUp(TicksSince(start), timeout))
            return false;
    }
}

} // namespace

// --- Reading and waiting ----------------------------------------------------

bool ReadFrame(uint8_t* data, int32_t& len, uint8_t& code, int32_t timeoutMs) {
    // The time-out goes through ScaledMs once here, so ReadFrameFor and TimeUp work in the units
    // of its result.
    return ReadFrameFor(data, len, code, ScaledMs(timeoutMs));
}

// Frames with other codes are read and dropped. On a false return, data and len may hold a frame
// of some other code.
bool WaitFrame(uint8_t code, int32_t timeoutMs, uint8_t* data, int32_t& len) {
    T232* link = Rs232Obj;
    const int32_t timeout = ScaledMs(timeoutMs);
    const uint32_t start = TickCount();
    for (;;) {
        const int64_t elapsed = TicksSince(start);
        // A closed or missing link ends the wait at once instead of looping on failed reads.
        if (TimeUp(elapsed, timeout) || !link || !link->IsOpen())
            return false;
        uint8_t got = 0;
        // Every frame read gets the whole time-out: the wait's own check
        // above ends it.
        if (ReadFrameFor(data, len, got, timeout) && got == code)
            return true;
    }
}

// Only a two-byte Confirm frame whose first byte is the asked code counts, and its second byte
// becomes status. Confirmations of other codes are skipped. Reads go into RxBuf, so an earlier
// reply held there is lost.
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
        if (ReadFrameFor(buf, RxLen, got, timeout) && got == Cmd::Confirm && RxLen == 2 &&
            buf[0] == code) {
            status = buf[1];
            return true;
        }
    }
}

// True only for a confirmation carrying AckStatus::Ok. A confirmation with any other status gives
// false, just as a time-out does.
bool AckOk(uint8_t code, int32_t timeoutMs) {
    uint8_t status = 0xFF;
    return WaitAck(code, timeoutMs, status) && status == AckStatus::Ok;
}

// --- Exchanges ----------------------------------------------------------------

bool SendChunkSize(int32_t size) {
    T232* link = Rs232Obj;
    if (!link)
        return false;
    // Out-of-range sizes are pulled into ChunkSizeMin..ChunkSizeMax before sending. The echo is
    // compared with this clamped value, so success means the server took the clamped size.
    size = std::clamp<int32_t>(size, ChunkSizeMin, ChunkSizeMax);
    // The size is sent as a 16-bit little-endian word, low byte first.
    const uint8_t payload[2] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8)};
    link->SendFrame(payload, 2, Cmd::SetChunkSize);
    if (link->Err != 0)
        return false;
    if (!WaitFrame(Cmd::SetChunkSize, 1000, RxBuf.data(), RxLen) || RxLen != 2)
        return false;
    // The server echoes the size it accepted; any different value counts as failure.
    return (RxBuf[0] | (RxBuf[1] << 8)) == size;
}

bool TransferServerInfo(int32_t& version, std::string& identity) {
    // Outputs get their failure values first, so a false return leaves version 0 and the default
    // identity text.
    version = 0;
    identity = "Not identified";
    T232* link = Rs232Obj;
    if (!link)
        return false;
    // Purge drops stale input so that an old reply cannot be taken for this one.
    link->Purge();
    link->SendCtrl(Cmd::SendSrvNum);
    if (!WaitFrame(Cmd::SendSrvNum, 1000, RxBuf.data(), RxLen) || RxLen != 2)
        return false;
    // The version is a two-byte little-endian number.
    version = RxBuf[0] | (RxBuf[1] << 8);
    link->SendCtrl(Cmd::SendSrvInfo);
    // The identity reply has no fixed length; whatever the frame holds is turned into text.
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
    // There are three steps: announce a path with FilePath and wait for Ok, send the name, then
    // send code and wait for its confirmation. A missing link or a failed wait gives 7; otherwise
    // the confirmation's status byte is returned unchanged.
    link->SendCtrl(Cmd::FilePath);
    if (!AckOk(Cmd::FilePath, 1000))
        return 7;
    // The name gets no confirmation of its own; only the one for code follows.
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
    // DataBegin opens the transfer, each chunk follows with its trailer and an AddData, and
    // finalCode closes it. The result is 0 on success and 8 on any failure. With n of zero, only
    // the opening and closing codes are sent.
    link->SendCtrl(Cmd::DataBegin);
    // Built apart from RxBuf: the acknowledgement read would overwrite a
    // chunk that has to go out again.
    const int32_t chunkSize = ChunkPayloadSize();
    std::vector<uint8_t> chunk(static_cast<std::size_t>(chunkSize) + ChunkTrailerSize);
    uint8_t* buf = chunk.data();
    for (int32_t pos = 0; pos < n; pos += chunkSize) {
        // The last chunk holds the rest: n 1000 with chunks of 256 gives 256, 256, 256 and 232.
        const int32_t len = std::min<int32_t>(chunkSize, n - pos);
        std::copy(data + pos, data + pos + len, buf);
        // The trailer is written after the len bytes into the ChunkTrailerSize spare bytes of the
        // vector, and the returned total is the length sent.
        const int32_t total = AppendChunkTrailer(buf, len);
        bool acked = false;
        uint8_t status = 0xFF;
        // A chunk goes out at most three times, and is repeated only while the server answers
        // Resend. A time-out or any other status stops the retries.
        for (int attempt = 0; attempt < 3; ++attempt) {
            QThread::msleep(1);
            link->SendBytes(buf, total);
            link->SendCtrl(Cmd::AddData);
            acked = WaitAck(Cmd::AddData, 2000, status);
            if (!acked || status != AckStatus::Resend)
                break;
        }
        // A Resend on the third attempt also fails the transfer, as does any status other than Ok.
        if (!acked || status != AckStatus::Ok)
            return 8;
    }
    link->SendCtrl(finalCode);
    return AckOk(finalCode, 1000) ? 0 : 8;
}

bool DownloadConfigFiles(const std::string& targetFolder, TMissingSet& missing) {
    missing.reset();
    // An empty target folder fetches only the first three ConfigFiles entries; otherwise the first
    // nine are fetched.
    const int count = targetFolder.empty() ? 3 : 9;
    bool ok = true;
    // The loop stops at the first failed download. missing is reset above and then passed to every
    // DownloadFile call.
    for (int i = 0; i < count && ok; ++i)
        ok = DownloadFile(ConfigFiles[i].RemotePath, targetFolder, ConfigFiles[i].MissingCode,
                          missing);
    return ok;
}

// --- System information and modules -----------------------------------------

bool TransferSystemInfo() {
    T232* link = Rs232Obj;
    TDaq* daq = MauxModules.Daq;
    if (!daq)
        return false;
    // The serial number is cleared before asking, so a failed exchange cannot leave the old one
    // showing.
    daq->DevInfo.SerNo.clear();
    bool ok = false;
    if (link) {
        link->SendCtrl(Cmd::SendDaqInfo);
        ok = WaitFrame(Cmd::SendDaqInfo, 1000, RxBuf.data(), RxLen) &&
             daq->LoadDevInfo(RxBuf.data(), RxLen);
    }
    // Without a link, or when the reply is lost or rejected, the DAQ is marked failed.
    // CopyInfoToDev runs either way.
    if (!ok)
        daq->MarkInfoFailed();
    daq->CopyInfoToDev();
    return ok;
}

bool SendGenCommand(int32_t slot, int32_t frequency, uint8_t outputOn, Extended power,
                    uint8_t suspended, uint8_t code) {
    T232* link = Rs232Obj;
    TGen* gen = MauxGen(slot);
    // Only SetGen and SuspGen are accepted, and both carry the same record.
    if ((code != Cmd::SetGen && code != Cmd::SuspGen) || !gen || !link)
        return false;
    // The record holds the slot's wire index, the frequency snapped to the generator's grid, the
    // power quantized and narrowed to a float, then the output and suspend flags.
    TRecWriter w;
    w.U8(MauxModules.GenWire[slot]);
    w.I32(gen->SnapFre(frequency));
    w.Single(static_cast<float>(gen->QuantizePower(power)));
    w.U8(outputOn);
    w.U8(suspended);
    link->SendFrame(w.Data().data(), static_cast<int32_t>(w.Size()), code);
    if (link->Err != 0 || !AckOk(code, 1000))
        return false;
    // After the confirmation the state is read back, so the result is also false if that read-back
    // fails or is rejected.
    return ReadGenState(slot);
}

bool ReadGenState(int32_t slot) {
    T232* link = Rs232Obj;
    TGen* gen = MauxGen(slot);
    if (!gen || !link)
        return false;
    const uint8_t index = MauxModules.GenWire[slot];
    link->SendFrame(&index, 1, Cmd::GetGenStat);
    // The reply holds a 32-bit frequency, a float power and two flag bytes: 4 + 4 + 1 + 1 = 10
    // bytes.
    if (!WaitFrame(Cmd::GetGenStat, 1000, RxBuf.data(), RxLen) || RxLen != 10)
        return false;
    TRecReader r(RxBuf.data(), 10);
    TGenState s;
    s.Fre = r.I32();
    s.Power = r.Single();
    s.PowerOn = r.U8();
    s.Suspend = r.U8();
    // The state is taken only if the power is finite and in range, the frequency already lies on
    // the grid, and both flags are 0 or 1. Otherwise the generator keeps its old state.
    if (!std::isfinite(s.Power) || !gen->PowerInRange(s.Power) || s.Fre != gen->SnapFre(s.Fre) ||
        s.PowerOn > 1 || s.Suspend > 1)
        return false;
    gen->SetAll(s);
    // GenViews is called for every slot, but the main buttons only for slot 0.
    if (MauxHooks.GenViews)
        MauxHooks.GenViews(slot);
    if (slot == 0)
        Call(MauxHooks.MainGenButtons);
    return true;
}

int32_t ReadGenSetup(int32_t index, TGen& generator) {
    T232* link = Rs232Obj;
    if (!link)
        return 55;
    const uint8_t wire = static_cast<uint8_t>(index);
    link->SendFrame(&wire, 1, Cmd::GetGenCfg2);
    // The reply must be exactly 309 bytes: a presence byte, two short strings, three 32-bit
    // integers, two doubles, an adjustable flag and a 16-bit point count.
    if (!WaitFrame(Cmd::GetGenCfg2, 1000, RxBuf.data(), RxLen) || RxLen != 309)
        return 55;
    TRecReader r(RxBuf.data(), 309);
    const bool present = r.U8() != 0;
    const std::string type = r.ShortStr(255);
    const std::string serNo = r.ShortStr(20);
    // Frequencies are counts of 0..2147483647; a negative limit from the
    // instrument would let differences of the plan overflow.
    const int32_t freMin = std::max<int32_t>(r.I32(), 0);
    const int32_t freMax = std::max<int32_t>(r.I32(), 0);
    const int32_t step = r.I32();
    // Maximum power comes before minimum in the record.
    const double powMax = r.Double();
    const double powMin = r.Double();
    const bool adjustable = r.U8() != 0;
    const uint16_t maxPts = r.U16();
    // The result is 0 or 55. generator is written only after every read and check has passed, so a
    // 55 leaves it untouched.
    if (r.Failed() || !std::isfinite(powMax) || !std::isfinite(powMin))
        return 55;
    generator.Present = present;
    generator.TypeName = type;
    generator.SerNo = serNo;
    generator.FreMinDev = freMin;
    generator.FreMaxDev = freMax;
    // A grid needs a step; a report without one keeps the generator's own.
    if (step > 0)
        generator.FreStep = step;
    generator.SetPowerLimits(adjustable, powMin, powMax);
    // The point count is kept to 2..2048: a reported 0 or 1 becomes 2, and 5000 becomes 2048.
    generator.SetLimits(freMin, freMax, std::clamp<uint16_t>(maxPts, 2, 2048));
    return 0;
}

bool ReadSpeConfig() {
    T232* link = Rs232Obj;
    TSpe* spe = MauxModules.Spe;
    if (!spe || !link)
        return false;
    link->SendCtrl(Cmd::SendSpeCfg);
    // A lost reply leaves the analyzer as it was configured before.
    if (!WaitFrame(Cmd::SendSpeCfg, 1000, RxBuf.data(), RxLen) || RxLen != 291)
        return false;
    // Fields are assigned as they are read, in record order: presence, type, IF frequency,
    // reference offset, serial number, limits, step and a spare byte.
    TRecReader r(RxBuf.data(), 291);
    spe->Present = r.U8() != 0;
    spe->TypeName = r.ShortStr(249);
    spe->IfFre = r.I32();
    spe->RefOffset = r.I16();
    spe->SerNo = r.ShortStr(20);
    // Negative limits become 0, as in ReadGenSetup.
    spe->FreMinDev = std::max<int32_t>(r.I32(), 0);
    spe->FreMaxDev = std::max<int32_t>(r.I32(), 0);
    const int32_t step = r.I32();
    if (step > 0)
        spe->FreStep = step;
    spe->CfgSpare = r.U8();
    // The analyzer's point limit is always 2048.
    spe->SetLimits(spe->FreMinDev, spe->FreMaxDev, 2048);
    return true;
}

bool SendSpeSetup(uint8_t suspend, uint8_t code) {
    T232* link = Rs232Obj;
    TSpe* spe = MauxModules.Spe;
    if ((code != Cmd::SpeSetup && code != Cmd::SuspSpe) || !spe || !link)
        return false;
    int32_t timeout = 1000;
    // The record carries the asked state; until the instrument confirms it
    // the analyzer keeps showing the state it had.
    const uint8_t known = spe->State;
    // For SuspSpe only bit 0 of State is replaced by bit 0 of suspend; for example, State 6 with
    // suspend 1 gives 7. SpeSetup sends State as it is.
    if (code == Cmd::SuspSpe) {
        spe->State = static_cast<uint8_t>((spe->State & ~1u) | (suspend & 1u));
        // Resuming waits for the analyzer to settle.
        timeout = (suspend & 1u) ? 1000 : 3000;
    }
    const auto record = spe->SetupRecord();
    spe->State = known;
    link->SendFrame(record.data(), static_cast<int32_t>(record.size()), code);
    if (link->Err != 0)
        return false;
    QThread::msleep(10);
    // Success needs both the confirmation and a read-back that ReadSpeSetup accepts for the same
    // code.
    return AckOk(code, timeout) && ReadSpeSetup(code) == 0;
}

int32_t ReadSpeSetup(uint8_t code) {
    T232* link = Rs232Obj;
    TSpe* spe = MauxModules.Spe;
    // The result is 0 or 47.
    if (!spe || !link)
        return 47;
    link->SendCtrl(Cmd::GetSpeStp);
    // The reply must be exactly SpeSetupSize bytes.
    if (!WaitFrame(Cmd::GetSpeStp, 1000, RxBuf.data(), RxLen) || RxLen != SpeSetupSize)
        return 47;
    if (code == Cmd::SpeSetup) {
        // Settings out of their ranges are no valid read-back.
        if (!spe->TakeSetupRecord(RxBuf.data(), SpeSetupSize - 1))
            return 47;
    } else {
        // For any other code only the suspend bit is taken: bit 0 of reply byte 16 replaces bit 0
        // of State, and the other bits stay.
        spe->State = static_cast<uint8_t>((spe->State & ~1u) | (RxBuf[16] & 1u));
    }
    // Both views refresh only after a read-back has been accepted.
    Call(MauxHooks.SpeRows);
    Call(MauxHooks.MainSpeButtons);
    return 0;
}

int32_t PortDialogTest(bool /*search*/) {
    // The search flag is ignored; the test is the plain handshake and its result.
    return Handshake();
}

bool SendDaqSetup() {
    T232* link = Rs232Obj;
    TDaq* daq = MauxModules.Daq;
    if (!daq || !link)
        return false;
    link->SetError(0);
    const auto bytes = daq->DaqSetup.ToBytes();
    link->SendFrame(bytes.data(), static_cast<int32_t>(bytes.size()), Cmd::DaqSetup);
    if (link->Err != 0)
        return false;
    QThread::msleep(10);
    // ReadDaqSetup's answer is the result; no separate confirmation is awaited.
    return ReadDaqSetup();
}

bool SendFreDistribBlock(const uint8_t* plan) {
    T232* link = Rs232Obj;
    if (!link)
        return false;
    link->SetError(0);
    // A local copy is what gets sent and compared, so the check does not read plan a second time.
    uint8_t sent[41];
    std::copy(plan, plan + 41, sent);
    link->SendFrame(sent, 41, Cmd::FreParams);
    if (link->Err != 0 || !AckOk(Cmd::FreParams, 2000))
        return false;
    // After the confirmation, a FreParams frame of exactly 41 bytes must follow.
    if (!WaitFrame(Cmd::FreParams, 1000, RxBuf.data(), RxLen) || RxLen != 41)
        return false;
    // When the FreAttrDiffers hook is set, it decides whether the echo matches; otherwise every
    // byte must be equal.
    if (MauxHooks.FreAttrDiffers)
        return !MauxHooks.FreAttrDiffers(sent, RxBuf.data());
    return std::equal(sent, sent + 41, RxBuf.data());
}

bool SendMeasParams() {
    T232* link = Rs232Obj;
    // The block starts zeroed, so any bytes the hook leaves unset go out as zero.
    uint8_t block[46] = {};
    if (!link || !MauxHooks.FillMeasParams || !MauxHooks.FillMeasParams(block))
        return false;
    link->SetError(0);
    link->SendFrame(block, 46, Cmd::KufSetup);
    return link->Err == 0 && AckOk(Cmd::KufSetup, 2000);
}
