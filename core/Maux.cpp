/*
 * Implements the command layer declared in Maux.h: a millisecond tick clock with test seams for
 * offset, wait scale and download limit, thin wrappers that reach the windows through MauxHooks,
 * server identification, module exchanges, and file transfer in both directions. The module
 * exchanges pair a suspend command with a follow-up setting. An upload sends the file in
 * acknowledged chunks and ends with a 12-byte information block. A download runs through
 * ReceiveFile and StoreChunk, which share the RxLen, RxTotal and RxBadCount globals, into a
 * temporary file that ReplaceKeepingBackup then puts in place. MakeTransferReport turns the set of
 * missing-file codes into text using ConfigFiles.
 */
#include "core/Maux.h"

#include "core/Daq_m.h"
#include "core/ErrList.h"
#include "core/FilesWin.h"
#include "core/RS232.h"
#include "core/Spe_m.h"
#include "core/gen_m.h"
#include "ui/InpD.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <vector>

// Both records start empty: every hook is unset and every module pointer is nullptr until the
// measurement system installs them.
TMauxHooks MauxHooks;
TMauxModules MauxModules;

// Slot 1 may hold nullptr as well, so callers still get nullptr before the auxiliary generator is
// installed.
TGen* MauxGen(int32_t slot) {
    return slot == 0 || slot == 1 ? MauxModules.Gen[slot] : nullptr;
}
// Shared by the frame reads and the download loop; ReceiveFile resets all three before it starts.
int32_t RxLen = 0;
int32_t RxTotal = 0;
int32_t RxBadCount = 0;

// MissingCode is the bit set in TMissingSet when that file fails to arrive. The first three
// entries are the ones MakeTransferReport always lists.
const TConfigFile ConfigFiles[9] = {
    {"C:\\SRV\\VANTOR.CFG", 49, "VANTOR.CFG  - OK"}, {"C:\\SRV\\SDET.CFG", 52, "SDET.CFG - OK"},
    {"C:\\SRV\\RFL.CAL", 53, "RFL.CAL  - OK"},       {"C:\\SRV\\KVX.EXE", 54, "KVX.EXE  - OK"},
    {"C:\\SRV\\RS232.CFG", 58, "RS232.CFG  - OK"},   {"C:\\SRV\\LPT.CFG", 59, "LPT.CFG  - OK"},
    {"C:\\SRV\\DAQ.CFG", 50, "DAQ.CFG  - OK"},       {"C:\\SRV\\GEN.CFG", 51, "GEN.CFG  - OK"},
    {"C:\\SRV\\SPE.CFG", 57, "SPE.CFG  - OK"},
};

// --- Time -----------------------------------------------------------------

namespace {
// Added to every reading; downloadLimit 0 means the scaled 60 s limit applies.
uint32_t tickOffset = 0;
double waitScale = 1.0;
int32_t downloadLimit = 0;
} // namespace

uint32_t TickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // The count is truncated to 32 bits and the offset is added modulo 2^32, so an offset can
    // place the counter a few milliseconds before its wrap.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms)) + tickOffset;
}

// Example: start 4294967290 and a reading of 5 after the wrap give -4294967285.
int64_t TicksSince(uint32_t start) {
    // The counter read as an unsigned number, as the original tick counter:
    // after a wrap the difference is hugely negative and ends the wait.
    return static_cast<int64_t>(TickCount()) - static_cast<int64_t>(start);
}

void SetTickOffset(uint32_t offset) {
    tickOffset = offset;
}
void SetWaitScale(double scale) {
    // A zero or negative scale restores the program's own timing.
    waitScale = scale > 0 ? scale : 1.0;
}
void SetDownloadLimit(int32_t ms) {
    // A negative limit is treated like 0, which restores the default.
    downloadLimit = ms > 0 ? ms : 0;
}

int32_t ScaledMs(int32_t ms) {
    // Zero or negative waits and unscaled timing pass through unchanged.
    if (ms <= 0 || waitScale == 1.0)
        return ms;
    // A floor keeps a shortened wait long enough for an answer that is on its
    // way when the machine is busy.
    const int32_t scaled = static_cast<int32_t>(std::lround(ms * waitScale));
    // With scale 0.01, 1000 ms gives 10, which is raised to the 200 floor; 100 ms gives max(200,
    // 1) = 200, which is capped back to 100. Any request at or below the floor therefore keeps its
    // full length.
    return std::min(ms, std::max<int32_t>(ScaledMsFloor, scaled));
}

// --- Small helpers ----------------------------------------------------------

namespace {

void StatusText(const std::string& s) {
    if (MauxHooks.StatusText)
        MauxHooks.StatusText(s);
}

// The installed hook wins; otherwise Qt runs pending events, but only when an application object
// exists, and nothing happens without one.
void ProcessEvents() {
    if (MauxHooks.ProcessEvents)
        MauxHooks.ProcessEvents();
    else if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Without an installed flag the system counts as running, so waits end only on acknowledgement or
// tries.
bool Running() {
    return !MauxHooks.Running || MauxHooks.Running();
}

// Little-endian, as the wire payloads are; PutU16 keeps the low 16 bits of v.
void PutU16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | (p[1] << 8));
}
uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// MS-DOS attribute bits.
constexpr uint16_t DosReadOnly = 0x01;
// LocalFileInfo always sets the archive bit and adds read-only for a file it cannot write.
constexpr uint16_t DosArchive = 0x20;

} // namespace

// Does nothing while no link exists.
void SendControl(uint8_t code) {
    if (Rs232Obj)
        Rs232Obj->SendCtrl(code);
}

int32_t WaitForResponse(uint8_t code, int32_t tries) {
    StatusText("WAITING FOR RESPONSE...");
    // Stays 2 when every try passes without an acknowledgement and the run flag never clears.
    int32_t result = 2;
    for (int32_t i = 0; i < tries; ++i) {
        if (AckOk(code, 100)) {
            result = 0;
            break;
        }
        ProcessEvents();
        if (!Running()) {
            result = 1;
            break;
        }
    }
    StatusText("");
    return result;
}

// --- Identification -------------------------------------------------------

int32_t IdentifyServer() {
    // A missing link reports 7, the same code as a server that did not reply.
    T232* link = Rs232Obj;
    if (!link)
        return 7;
    // A port that did not open, or was lost since, says why.
    if (link->OpenError() != 0)
        return link->OpenError();
    link->Purge();
    link->SendStringFrame(link->IdPhrase(), Cmd::Identify);
    // Checked right after sending, so a failed send is reported as 5 before any reply is awaited.
    if (link->Err != 0)
        return 5;
    link->DrainInput(50);
    if (!WaitFrame(Cmd::Identify, 1000, RxBuf.data(), RxLen))
        return 7;
    // The reply is compared to the expected answer first, then to the echoed phrase, then to the
    // notice; any other text gives 117.
    const std::string reply = BytesToText(RxBuf.data(), RxLen);
    if (reply == link->IdAnswer())
        return 0;
    if (reply == link->IdPhrase())
        return 118;
    if (reply == link->IdNotice())
        return 116;
    return 117;
}

int32_t Handshake() {
    return IdentifyServer();
}

int32_t ConnectServer() {
    // On failure the port is reopened before the dialog is shown, and the dialog receives the
    // identification code r.
    const int32_t r = Handshake();
    if (r == 0)
        return mrOk;
    if (Rs232Obj)
        Rs232Obj->Reopen();
    return MauxHooks.PortDialog ? MauxHooks.PortDialog(r) : mrAbort;
}

// --- Modules ------------------------------------------------------------------

bool SetGenerator(int32_t slot, int32_t frequency, uint8_t outputOn, Extended power,
                  uint8_t suspended) {
    // Per Maux.h, the exchange fails without a generator record, so gen is installed once this
    // succeeds. The setting code 8 follows only when the record reports that the generator is not
    // suspended, and it always carries a suspend flag of 0.
    if (!SendGenCommand(slot, frequency, outputOn, power, suspended, Cmd::SuspGen))
        return false;
    TGen* gen = MauxModules.Gen[slot];
    if (gen->IsSuspended())
        return true;
    return SendGenCommand(slot, frequency, outputOn, power, 0, Cmd::SetGen);
}

// Same two-step pattern as SetGenerator, applied to the spectrum analyzer's setup codes.
bool SetSpeSuspend(uint8_t suspend) {
    if (!SendSpeSetup(suspend, Cmd::SuspSpe))
        return false;
    if (MauxModules.Spe->IsSuspended())
        return true;
    return SendSpeSetup(0, Cmd::SpeSetup);
}

bool ReadDaqSetup() {
    TDaq* daq = MauxModules.Daq;
    if (!daq || !WaitFrame(Cmd::DaqSetup, 1000, RxBuf.data(), RxLen))
        return false;
    // A common range the card does not have is no valid read-back.
    TDaqSetup s = daq->DaqSetup;
    if (!s.FromBytes(RxBuf.data(), RxLen) || s.ComRng > daq->MaxComRng())
        return false;
    daq->DaqSetup = s;
    return true;
}

bool SendFreDistribution() {
    // Zero-filled, so an installed hook that writes only part of the plan sends zeros in the rest.
    uint8_t plan[41] = {};
    std::vector<int32_t> table;
    if (!MauxHooks.FrequencyPlan || !MauxHooks.FrequencyPlan(plan, table))
        return false;
    if (plan[0] == 4) // a list goes as the whole table
        return SendFreTable(table.data(), static_cast<int32_t>(table.size())) == 0;
    return SendFreDistribBlock(plan);
}

// --- File information --------------------------------------------------------

uint32_t DosDateTimeFromMs(int64_t msSinceEpoch) {
    // Converted to local time, and MsFromDosDateTime reads it back as local time.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(msSinceEpoch).toLocalTime();
    const QDate d = t.date();
    const QTime tm = t.time();
    if (d.year() < 1980)
        return (1u << 5 | 1u) << 16; // 1 Jan 1980, the format's first day
    // Seven bits of year: anything past 1980 + 127 = 2107 is clamped.
    const uint32_t year = static_cast<uint32_t>(std::min(d.year() - 1980, 127));
    // Example: 15 Mar 2024 gives 44<<9 | 3<<5 | 15 = 22639. A time of 13:45:31 gives 13<<11 |
    // 45<<5 | 15 = 28079, so odd seconds are lost.
    const uint32_t date =
        year << 9 | static_cast<uint32_t>(d.month()) << 5 | static_cast<uint32_t>(d.day());
    const uint32_t time = static_cast<uint32_t>(tm.hour()) << 11 |
                          static_cast<uint32_t>(tm.minute()) << 5 |
                          static_cast<uint32_t>(tm.second() / 2);
    return date << 16 | time;
}

// Fields that make no valid date or time, such as month 0 or hour 24, give -1.
int64_t MsFromDosDateTime(uint32_t dos) {
    const uint32_t date = dos >> 16;
    const uint32_t time = dos & 0xFFFF;
    const QDate d(static_cast<int>(1980 + (date >> 9)), static_cast<int>((date >> 5) & 15),
                  static_cast<int>(date & 31));
    const QTime tm(static_cast<int>(time >> 11), static_cast<int>((time >> 5) & 63),
                   static_cast<int>((time & 31) * 2));
    if (!d.isValid() || !tm.isValid())
        return -1;
    return QDateTime(d, tm, Qt::LocalTime).toMSecsSinceEpoch();
}

TFileInfoBlock LocalFileInfo(const std::string& path) {
    // Size keeps its default of -1 for an unreadable file or one too large for the 32-bit size
    // field.
    TFileInfoBlock b;
    TFileInfo fi;
    GetFileInfo(path, fi);
    if (fi.Size < 0 || fi.Size > INT32_MAX)
        return b;
    b.Size = static_cast<int32_t>(fi.Size);
    b.DosTime = DosDateTimeFromMs(fi.ModifiedMs);
    const bool writable = QFileInfo(QString::fromStdString(path)).isWritable();
    b.Attr = static_cast<uint16_t>(DosArchive | (writable ? 0 : DosReadOnly));
    return b;
}

// --- Upload -----------------------------------------------------------------

int32_t UploadFile(const std::string& localPath, const std::string& remoteName) {
    T232* link = Rs232Obj;
    const TFileInfoBlock info = LocalFileInfo(localPath);
    // The local file is checked first, so a missing local file gives 13 even when no link exists.
    if (info.Size < 0)
        return 13;
    if (!link)
        return 7;
    link->SetError(0);
    if (const int32_t r = SendTextCommand(Cmd::CreateFile, remoteName); r != 0)
        return r;

    QFile file(QString::fromStdString(localPath));
    bool allGood = file.open(QIODevice::ReadOnly);
    bool last = false;
    bool diskFull = false;
    // Built apart from RxBuf: the acknowledgement read would overwrite a
    // chunk that has to go out again.
    const int32_t chunkSize = ChunkPayloadSize();
    // Room for the trailer that AppendChunkTrailer adds after the n payload bytes.
    std::vector<uint8_t> chunk(static_cast<std::size_t>(chunkSize) + ChunkTrailerSize);
    uint8_t* buf = chunk.data();
    while (allGood) {
        const qint64 got = file.read(reinterpret_cast<char*>(buf), chunkSize);
        if (got < 0) {
            allGood = false;
            break;
        }
        const int32_t n = static_cast<int32_t>(got);
        if (n > 0) {
            const int32_t len = AppendChunkTrailer(buf, n);
            bool acked = false;
            uint8_t status = 0xFF;
            // Up to three sends, repeated only while the server acknowledges with Resend.
            for (int attempt = 0; attempt < 3; ++attempt) {
                link->SendBytes(buf, len);
                link->SendCtrl(Cmd::ChunkEnd);
                acked = WaitAck(Cmd::ChunkEnd, 2000, status);
                if (!acked || status != AckStatus::Resend)
                    break;
            }
            // Only an acknowledged DiskFull status counts; a missing acknowledgement gives 8.
            diskFull = acked && status == AckStatus::DiskFull;
            // A chunk the server did not take ends the transfer: sending
            // the rest would leave a hole in the server's copy.
            if (!acked || status != AckStatus::Ok) {
                allGood = false;
                break;
            }
        }
        // A short read ends the loop. Example: a file of exactly 2 × chunkSize reads two full
        // chunks and then 0 bytes, which sends nothing and sets last.
        last = n < chunkSize;
        ProcessEvents();
        if (last)
            break;
    }
    allGood = allGood && last;
    file.close();
    // A file that could not be opened also ends here with 8, after the remote file was already
    // created.
    if (!allGood)
        return diskFull ? 10 : 8;

    // The same layout that CompareFileInfo reads on download; bytes 10 and 11 stay zero.
    uint8_t block[12] = {};
    PutU32(block, static_cast<uint32_t>(info.Size));
    PutU32(block + 4, info.DosTime);
    PutU16(block + 8, info.Attr);
    link->SendFrame(block, 12, Cmd::FileEnd);
    uint8_t status = 0xFF;
    if (!WaitAck(Cmd::FileEnd, 2000, status))
        return 7;
    // The server's status is returned as it came, so 0 is success.
    return status;
}

// --- Download ---------------------------------------------------------------

int32_t CompareFileInfo(const uint8_t* received, int32_t n, int32_t total, TFileInfoBlock& info) {
    // Reset first, so a rejected block leaves Size at -1.
    info = TFileInfoBlock{};
    if (n != 12)
        return 8;
    info.Size = static_cast<int32_t>(GetU32(received));
    info.DosTime = GetU32(received + 4);
    info.Attr = static_cast<uint16_t>(GetU16(received + 8));
    // Compared against the bytes actually written (RxTotal), not against the bytes received.
    return info.Size == total ? 0 : 8;
}

uint8_t StoreChunk(QIODevice& file, const uint8_t* data, int32_t n, bool& collecting, bool& done) {
    // A chunk that passes CheckFrame clears the run of bad chunks.
    if (CheckFrame(data, n)) {
        RxBadCount = 0;
        // An unopened file, for example a temporary file that could not be made, or a short write
        // aborts the transfer.
        if (file.isOpen() && file.write(reinterpret_cast<const char*>(data), n) == n) {
            RxTotal += n;
            return AckStatus::Ok;
        }
        file.close();
        collecting = false;
        done = true;
        return AckStatus::Abort;
    }
    // RxBadCount goes 1, 2, 3 on three bad chunks answered with Resend; a fourth bad chunk in a
    // row aborts.
    if (RxBadCount < 3) {
        ++RxBadCount;
        return AckStatus::Resend;
    }
    RxBadCount = 0;
    // The server stops after an abort; waiting on would only run into the
    // long time-out.
    file.close();
    collecting = false;
    done = true;
    return AckStatus::Abort;
}

int32_t ReceiveFile(QIODevice& file, TFileInfoBlock& info) {
    T232* link = Rs232Obj;
    // Stays 8 when the loop ends through an abort from StoreChunk.
    int32_t result = 8;
    RxLen = 0;
    RxTotal = 0;
    RxBadCount = 0;
    bool collecting = true;
    bool done = false;
    bool overrun = false;
    if (!link)
        return 30;
    // Always 100 ms: ScaledMs never returns more than it is given, and its 200 ms floor lifts any
    // smaller scaled value.
    const int32_t tooSoon = ScaledMs(100);
    const int32_t tooLate = downloadLimit > 0 ? downloadLimit : ScaledMs(60000);
    link->SetError(0);
    const uint32_t start = TickCount();
    uint32_t lastEvents = start;
    link->SendCtrl(Cmd::SendFile);
    uint8_t* buf = RxBuf.data();
    while (!done) {
        uint8_t b = 0;
        bool isCtrl = false;
        // Each read may take the port's whole read time-out, also past the
        // 60 s: only a read that times out then ends a transfer that is
        // still flowing (a large file at a low rate takes minutes).
        link->ReadByteEsc(b, isCtrl);
        if (link->Err != 0) {
            const int64_t t = TicksSince(start);
            // A read error between tooSoon and tooLate on an open port is ignored, and the loop
            // reads again.
            if (t < tooSoon || t > tooLate || !link->IsOpen()) {
                result = 30;
                file.close();
                done = true;
            }
        } else if (isCtrl) {
            switch (b) {
            case Cmd::ChunkEnd: {
                // An overrun chunk reaches StoreChunk with length 0 in place of its bytes.
                const uint8_t status = overrun ? StoreChunk(file, buf, 0, collecting, done)
                                               : StoreChunk(file, buf, RxLen, collecting, done);
                RxLen = 0;
                overrun = false;
                link->WriteByte(status);
                break;
            }
            case Cmd::FileEnd:
                // An overrun just before the closing block also fails the file with 8.
                result = overrun ? 8 : CompareFileInfo(buf, RxLen, RxTotal, info);
                file.close();
                collecting = false;
                done = true;
                break;
            case Cmd::DataBegin:
                RxLen = 0;
                overrun = false;
                collecting = true;
                break;
            default:
                break;
            }
        } else if (collecting) {
            // A stream longer than the buffer is refused at its chunk end.
            if (RxLen < RxBufSize)
                buf[RxLen++] = b;
            else
                overrun = true;
        }
        // Window messages run between bytes, but not more often than a
        // repaint could show: once per byte would cost more than the byte.
        if (TicksSince(lastEvents) >= 10 || TicksSince(lastEvents) < 0) {
            ProcessEvents();
            lastEvents = TickCount();
        }
    }
    return result;
}

bool ReplaceKeepingBackup(const std::string& received, const std::string& local) {
    const QString localQ = QString::fromStdString(local);
    if (QFileInfo(localQ).isFile()) {
        const std::string bak = ChangeFileExtTo(local, "bak");
        // The backup path as PathIgnoringCase resolves it, so an existing backup spelled with
        // different case is the one deleted.
        const std::string oldBak = PathIgnoringCase(bak);
        // A file that already carries the backup name is its own backup.
        if (QFileInfo(QString::fromStdString(oldBak)) != QFileInfo(localQ)) {
            if (QFileInfo::exists(QString::fromStdString(oldBak)))
                DeleteFileForce(oldBak);
            // The previous file keeps its name until the new one takes it.
            if (::link(local.c_str(), bak.c_str()) != 0)
                QFile::copy(localQ, QString::fromStdString(bak));
        }
    }
    // POSIX rename replaces an existing target in one step, and it works only within one file
    // system.
    return ::rename(received.c_str(), local.c_str()) == 0;
}

bool DownloadFile(const std::string& remoteName, const std::string& targetFolder,
                  int32_t missingCode, TMissingSet& missing) {
    T232* link = Rs232Obj;
    if (!link)
        return false;
    // An empty result means no local path could be formed, which is reported as 9.
    const std::string local =
        targetFolder.empty() ? InUserDir(remoteName) : InDir(remoteName, targetFolder);
    link->SetError(0);
    int32_t r = SendTextCommand(Cmd::OpenFile, remoteName);
    if (r == 0 && local.empty())
        r = 9;
    if (r == 0) {
        // The download goes to a temporary file beside the local one; the
        // local file is replaced (the previous one kept as ".bak") only when
        // all of it arrived. A temporary file that cannot be made still lets
        // the server run its transfer, which the first chunk then aborts.
        const QString localQ = QString::fromStdString(local);
        // Placed in the target's own folder so that the rename in ReplaceKeepingBackup stays on
        // one file system.
        QTemporaryFile tmp(QFileInfo(localQ).absolutePath() + "/.download-XXXXXX");
        const bool made = tmp.open();
        TFileInfoBlock info;
        r = ReceiveFile(tmp, info);
        tmp.close();
        // Set even after the transfer ran, so a temporary file that could not be made is always
        // reported as 11.
        if (!made)
            r = 11;
        if (r == 0) {
            if (!ReplaceKeepingBackup(tmp.fileName().toStdString(), local)) {
                r = 9;
            } else {
                // Once renamed, the file belongs to local and the temporary object no longer
                // removes it.
                tmp.setAutoRemove(false);
                // The received attributes without read-only: the file stays
                // the user's to change.
                QFile f(localQ);
                const auto perms = f.permissions() | QFileDevice::ReadOwner |
                                   QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                   QFileDevice::WriteUser | QFileDevice::ReadGroup |
                                   QFileDevice::ReadOther;
                if (!f.setPermissions(perms)) {
                    r = 9;
                } else if (const int64_t ms = MsFromDosDateTime(info.DosTime);
                           ms >= 0 && f.open(QIODevice::ReadWrite)) {
                    f.setFileTime(QDateTime::fromMSecsSinceEpoch(ms),
                                  QFileDevice::FileModificationTime);
                    f.close();
                }
            }
        }
    }
    // Whatever kept the file from arriving, the user folder has no fresh copy
    // of it: the report names it like a file missing on the instrument.
    if (r != 0 && missingCode >= 0 && missingCode < 256)
        missing.set(static_cast<std::size_t>(missingCode));
    // Only a server that did not answer (7) returns false, which stops DownloadConfigFiles from
    // going on.
    return r != 7;
}

// --- Frequency table ----------------------------------------------------------

int32_t SendFreTable(const int32_t* table, int32_t count) {
    // A negative count sends an empty table.
    count = std::clamp<int32_t>(count, 0, 2048);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(count) * 4);
    for (int32_t i = 0; i < count; ++i)
        PutU32(bytes.data() + 4 * i, static_cast<uint32_t>(table[i]));
    for (;;) {
        if (Rs232Obj)
            Rs232Obj->Purge();
        if (SendBlocks(bytes.data(), static_cast<int32_t>(bytes.size()), Cmd::FreTable) == 0)
            return 0;
        const std::string text = ErrorText(91) + "\r\n\r\nPress Retry to make a new attempt.\r\n" +
                                 "Press Ignore to continue (program may behave erratically).";
        // Any result other than Retry ends the loop, stores 91 in the measurement system when the
        // hook exists, and returns 91.
        if (MessageDlg(text, TMsgDlgType::Error, mbRetry | mbIgnore) != mrRetry) {
            if (MauxHooks.SetKufError)
                MauxHooks.SetKufError(91);
            return 91;
        }
    }
}

// --- Report -------------------------------------------------------------------

void MakeTransferReport(const TMissingSet& missing, bool quietWhenOk, bool fullList,
                        std::string& text) {
    text.clear();
    if (quietWhenOk && missing.none())
        return;
    const std::string br = "\r\n";
    // One line for each of the first three files, shown under a missing file's error text.
    const char* disabled[3] = {"All devices disabled", "Scalar analyzer && power meter disabled",
                               "Reflectometer disabled"};
    for (int i = 0; i < 3; ++i) {
        const TConfigFile& f = ConfigFiles[i];
        const bool miss = missing.test(static_cast<std::size_t>(f.MissingCode));
        text += br + (miss ? ErrorText(f.MissingCode) : std::string(f.OkText));
        if (miss && !fullList)
            text += ": " + br + disabled[i];
        // A blank line separates the first three entries only when something is missing and the
        // list is short.
        if (i < 2 && missing.any() && !fullList)
            text += br;
    }
    if (fullList) {
        // The other six files appear only in the full list, with no line about disabled devices.
        for (int i = 3; i < 9; ++i) {
            const TConfigFile& f = ConfigFiles[i];
            const bool miss = missing.test(static_cast<std::size_t>(f.MissingCode));
            text += br + (miss ? ErrorText(f.MissingCode) : std::string(f.OkText));
        }
    }
    // The heading is added only when a file is missing, so a complete fetch has no heading.
    if (missing.any())
        text = "FILE TRANSFER REPORT:" + br + text;
}
