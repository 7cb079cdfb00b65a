#pragma once
// A fake instrument server for tests and benchmarks.
//
// It owns the master side of a pseudo-terminal and speaks the server side of
// the link protocol there; the program opens the slave side (SlavePath())
// through its real serial code. The server runs on a thread of its own so it
// can answer while the single-threaded program blocks in a wait.
//
// Wire rules it follows (its own implementation, kept apart from the
// program's so a framing fault on one side shows up in the tests):
//  - escape byte 0x80: 0x80 0x80 is the data byte 0x80, 0x80 c the control c;
//  - a message is the data collected since the previous control code, named
//    by the control code that ends it; 0x1C starts a frame and clears what
//    was collected;
//  - acknowledgement: frame 4 with (acknowledged code, status);
//  - chunks carry a 6-byte trailer (16-bit length, 32-bit byte sum of
//    payload and length word) and end with 23 (files) or 49 (table);
//  - during a download the program answers each chunk with one raw,
//    unescaped status byte (0 good, 41 send again, 1 abort).
//
// Tests script faults through TEmuFaults before (or between) exchanges. The
// conversation is logged (identification texts masked) so a failing test
// can print it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using TEmuBytes = std::vector<uint8_t>;

// One generator as the server reports it (setup reply 50) and holds it
// (state reply 7).
struct TEmuGen {
    bool Present = true;
    std::string TypeName = "EmuGen";
    std::string SerNo = "G-0001";
    int32_t FreMinDev = 1562500; // 15.625 MHz in 10 Hz counts
    int32_t FreMaxDev = 252000000;
    int32_t FreStep = 2;
    double PowMax = 10.0;
    double PowMin = -40.0;
    bool Adjustable = true;
    uint16_t MaxPts = 2048;
    // Confirmed state.
    int32_t Fre = 100000000;
    float Power = 0.0f;
    uint8_t On = 0;
    uint8_t Suspended = 0;
    // The generator stays suspended whatever it is told (a module that
    // cannot resume).
    bool StaySuspended = false;
    // Setting requests (codes 8 and 32) for this generator are refused, this
    // many times (-1: always).
    int Refuse = 0;
};

struct TEmuSpe {
    bool Present = true;
    std::string TypeName = "EmuSpe";
    int32_t ImageOfs = 205000000;
    int16_t RefBase = -21;
    std::string SerNo = "S-0001";
    int32_t FreMinDev = 1;
    int32_t FreMaxDev = 252000000;
    int32_t FreStep = 2;
    uint8_t LastByte = 0x5A;
    uint8_t Setup[17] = {}; // the 17-byte setup record as last stored
};

struct TEmuFile {
    TEmuBytes Data;
    uint32_t DosTime = 0x5A8C6C21; // some valid packed date and time
    uint16_t Attr = 0x20;
};

// Scripted misbehaviour. Chunk numbers count from 0 within one transfer.
struct TEmuFaults {
    // Messages with these codes get no answer, this many times (-1: always).
    std::map<int, int> Silent;
    // The acknowledgement of a code carries this status instead of 0.
    std::map<int, int> Status;
    // The acknowledgement of a code names this code instead.
    std::map<int, int> WrongAck;
    // The reply to a code starts this many milliseconds late.
    std::map<int, int> DelayMs;
    // Stray traffic (data bytes outside a frame, a bare control, an
    // acknowledgement of another code) before the reply to a code.
    std::set<int> StrayBefore;
    // The identification reply: the expected answer (0), the program's own
    // phrase echoed (1), the garbled notice (2), CustomId (3).
    int IdMode = 0;
    std::string CustomId;
    // The chunk-size echo carries this value instead of the one received.
    std::optional<uint16_t> ChunkEcho;
    // Frames whose payload comes one byte short (code -> true).
    std::set<int> ShortReply;
    // The server runs at this baud rate only (0: whatever the program sets):
    // messages sent while the line is set to another rate are not
    // understood and get no answer.
    int OnlyBaud = 0;

    // Download: chunk k goes out with a wrong sum on its first n sends.
    int CorruptChunk = -1;
    int CorruptTimes = 0;
    // Download: the closing block announces the size plus this.
    int32_t SizeLie = 0;
    // Download: this many data bytes are sent before chunk 0 (a flood that
    // no receive buffer holds).
    int FloodBytes = 0;
    // Download: each chunk goes out this many milliseconds after the answer
    // to the previous one (a slow line that keeps flowing).
    int ChunkPauseMs = 0;

    // Upload and table: chunk k is answered 41 (send again) n times.
    int ResendChunk = -1;
    int ResendTimes = 0;
    // Upload: chunk k is answered 10 (disk full) or 1 (abort).
    int DiskFullAtChunk = -1;
    int AbortAtChunk = -1;

    // Either direction: after chunk k the link dies: silent, or hung up
    // (the master side is closed).
    int DieAfterChunk = -1;
    bool DieByHangUp = false;
};

// One message as the server received it.
struct TEmuMsg {
    uint8_t Code = 0;
    bool Framed = false; // a frame start preceded the payload
    TEmuBytes Payload;
};

class InstrumentEmulator;

// What a custom handler may do (runs on the server thread).
class TEmuContext {
  public:
    explicit TEmuContext(InstrumentEmulator& e) : e_(e) {}
    void SendFrame(uint8_t code, const TEmuBytes& payload);
    void SendCtrl(uint8_t code);
    void SendAck(uint8_t code, uint8_t status);
    void SendRaw(const TEmuBytes& bytes);
    // What follows goes out this many milliseconds later.
    void Pause(int ms);
    // The server hangs up: the master side is closed after what was queued.
    void HangUp();

  private:
    InstrumentEmulator& e_;
};

class InstrumentEmulator {
  public:
    using Handler = std::function<void(TEmuContext&, const TEmuMsg&)>;

    InstrumentEmulator();
    ~InstrumentEmulator();
    InstrumentEmulator(const InstrumentEmulator&) = delete;
    InstrumentEmulator& operator=(const InstrumentEmulator&) = delete;

    // False when no pseudo-terminal could be made; then nothing else works.
    bool Ok() const { return masterFd_ >= 0; }
    // Device path of the slave side, for the program to open.
    std::string SlavePath() const { return slavePath_; }
    // The port settings file ("RS232.CFG") of a user who chose this port,
    // with read time-outs of `timeoutMs`.
    std::string PortConfig(int timeoutMs = 300) const {
        const std::string t = std::to_string(timeoutMs);
        return "[RS232 configuration]\r\nPORTNUM=" + slavePath_ + "\r\nRS_RDTOUTCON=" + t +
               "\r\nUSB_RDTOUTCON=" + t + "\r\n";
    }

    // The identification texts: the program's phrase, the answer, the notice
    // that the phrase arrived garbled.
    void SetIdTexts(const std::string& phrase, const std::string& answer,
                    const std::string& garbled);
    void SetVersion(uint16_t v);
    void SetIdentity(const std::string& text);
    // The 351-byte system information block (built from a default when not set).
    void SetSysInfo(const TEmuBytes& block);
    TEmuBytes DefaultSysInfo() const;

    // State and faults are read and changed under the server's lock.
    void WithGen(int index, const std::function<void(TEmuGen&)>& f);
    TEmuGen Gen(int index);
    void WithSpe(const std::function<void(TEmuSpe&)>& f);
    TEmuSpe Spe();
    void WithFaults(const std::function<void(TEmuFaults&)>& f);
    void SetDaqSetup(const TEmuBytes& setup);
    // The data-acquisition read-back differs from what was sent in this byte.
    void SetDaqEchoTwist(int offset) {
        std::lock_guard<std::mutex> l(mu_);
        daqTwist_ = offset;
    }

    // The server's disk (names as the program sends them, e.g. "C:\SRV\X.CFG").
    void PutFile(const std::string& name, const TEmuFile& f);
    std::optional<TEmuFile> File(const std::string& name);
    void RemoveFile(const std::string& name);

    // What the program sent last.
    TEmuBytes MeasParams();
    TEmuBytes PlanBlock();
    std::vector<int32_t> FreTable();
    uint16_t ChunkSize();
    // Every code received, in order (acknowledged or not).
    std::vector<int> CodesSeen();
    void ClearCodesSeen();
    // The raw status bytes the program answered to download chunks.
    std::vector<int> DownloadStatuses();

    // Brings a link that died silently back (a hung-up line stays down).
    void Revive();

    // Replaces the built-in behaviour for one code (later tests add the
    // sweep and point messages this way).
    void SetHandler(uint8_t code, Handler h);

    // Waits until `pred` holds or the time is up. `pred` runs without the
    // server's lock (it may call the accessors above) and is checked again
    // whenever the server has handled input.
    bool WaitUntil(const std::function<bool()>& pred, int timeoutMs);

    std::string Log();

  private:
    friend class TEmuContext;
    void Run();
    void OnByte(uint8_t b);
    void OnControl(uint8_t code);
    void Dispatch(const TEmuMsg& m);
    bool ApplyCommonFaults(const TEmuMsg& m);
    void Reply(uint8_t code, const TEmuBytes& payload);
    void Ack(uint8_t code, uint8_t status);
    void Delay(int ms);

    // Output (server thread only, lock not held while writing).
    void WriteEsc(uint8_t b, TEmuBytes& out);
    void Emit(const TEmuBytes& raw);
    void EmitFrame(uint8_t code, const TEmuBytes& payload);
    void EmitCtrl(uint8_t code);

    // File transfer.
    void StartDownload();
    void SendDownloadChunk();
    void OnDownloadStatus(uint8_t status);
    void FinishDownload();
    void OnUploadChunk(const TEmuMsg& m);
    void OnUploadEnd(const TEmuMsg& m);
    void OnTableChunk(const TEmuMsg& m);
    void Die();
    // The baud rate the program set on its side of the line (0: unknown).
    int LineBaud() const;

    void Note(const std::string& line);

    int masterFd_ = -1;
    int slaveFd_ = -1;
    std::string slavePath_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> dead_{false};

    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::string> log_;

    // Identity.
    std::string idPhrase_, idAnswer_, idGarbled_;
    uint16_t version_ = 26;
    std::string identity_ = "Emulated server";
    TEmuBytes sysInfo_;
    TEmuGen gen_[2];
    TEmuSpe spe_;
    TEmuBytes daq_;
    int daqTwist_ = -1;
    TEmuFaults faults_;
    std::map<std::string, TEmuFile> disk_;
    std::map<uint8_t, Handler> handlers_;

    // What the program sent.
    TEmuBytes measParams_, plan_;
    std::vector<int32_t> table_;
    TEmuBytes tableAccum_;
    uint16_t chunkSize_ = 1018;
    std::vector<int> codes_;
    std::vector<int> downStatuses_;

    // Decoder.
    bool esc_ = false;
    bool rawStatus_ = false;
    bool framed_ = false;
    TEmuBytes buf_;

    // Transfers.
    int tableChunk_ = 0;
    int tableResendsLeft_ = -1;
    bool uploading_ = false;
    std::string upName_;
    TEmuBytes upData_;
    int upChunk_ = 0;
    int upResendsLeft_ = -1;
    std::string downName_;
    bool downloading_ = false;
    TEmuFile downFile_;
    std::size_t downPos_ = 0;
    std::size_t downLen_ = 0;
    int downChunk_ = 0;
    int corruptLeft_ = -1;
};
