#pragma once
// The server command layer: waiting for frames and acknowledgements, the
// exchanges the program has with the instrument server, and file transfer
// with the instrument. Everything goes through the link object Rs232Obj.
//
// Every request has exactly one outcome: success, a refusal (an
// acknowledgement with a non-zero status), or no answer within its time-out.
// Stray bytes, frames of other codes and acknowledgements of other commands
// are skipped. Waits read a 32-bit millisecond tick counter and end when
// their time-out has passed, or when the elapsed time computes below -100 ms
// (the counter wrapped). The check comes after each byte, and each byte may
// take the port's whole read time-out: a wait lasts its time-out plus at
// most one read time-out, and a reply that starts within that is taken
// whole. A polled wait shorter than the read time-out (AckOk(code, 100))
// therefore waits one read time-out for its first byte.
//
// Payloads are little-endian; Single/Double are IEEE 754; a short string of
// n is a length byte and n characters (the length byte is clamped to n).
//
// Edition seam: the routines marked so below have an instrument body
// (Maux_hw.cpp) and a simulation body with the same name, arguments and
// result; the simulation body sends and awaits nothing and reports success
// (SendGenCommand and SendSpeSetup still refuse codes other than their two),
// storing into the module records what the instrument's reply would have.
// Frames it does not receive leave the caller's buffer untouched.

#include "core/Commun.h"

#include "core/Konst.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QIODevice;
class TDaq;
class TGen;
class TSpe;

// --- Time ---------------------------------------------------------------

// The tick counter every wait reads (milliseconds, wraps at 2^32).
uint32_t TickCount();
// now - start as a signed number: negative once the counter has wrapped.
int64_t TicksSince(uint32_t start);
// Test seams, never used by the program: shift the tick counter (to put a
// wait next to the wrap) and scale every protocol time-out of this unit (to
// keep tests of silence short). Scale 1 is the program's own timing.
void SetTickOffset(uint32_t offset);
void SetWaitScale(double scale);
// Test seam: the time after which a read time-out ends a download, in place
// of the 60 s (0 restores them); the wait scale does not apply to it.
void SetDownloadLimit(int32_t ms);
// `ms` under the scale, but never below ScaledMsFloor (nor above `ms`).
constexpr int32_t ScaledMsFloor = 200;
int32_t ScaledMs(int32_t ms);

// --- Hooks ----------------------------------------------------------------

// What the command layer needs from the windows and from the measurement
// system. Each does nothing (or the stated default) until installed.
struct TMauxHooks {
    // Text of the second panel of the main window's status bar.
    std::function<void(const std::string&)> StatusText;
    // The measurement system's run flag (default: true).
    std::function<bool()> Running;
    // The port settings dialog after a failed identification, told the
    // error code; returns its modal result (default: mrAbort).
    std::function<int(int32_t err)> PortDialog;
    // Lets pending window messages run (default: QCoreApplication's).
    std::function<void()> ProcessEvents;
    // The measurement system records an error code (Ignore after a failed
    // frequency-table transfer stores 91 there).
    std::function<void(int32_t code)> SetKufError;

    // Views of a generator (slot 0 main, 1 auxiliary) after its state was
    // read: its status-window rows, the tracking window's power fields, the
    // graph window's power label.
    std::function<void(int32_t slot)> GenViews;
    // The main window's generator buttons (after the main generator's state).
    std::function<void()> MainGenButtons;
    // The status window's spectrum-analyzer rows after its setup was read.
    std::function<void()> SpeRows;
    // The main window's spectrum-analyzer buttons.
    std::function<void()> MainSpeButtons;

    // The 46-byte measurement parameters, freshly filled from the
    // measurement system; false when there is none to send.
    std::function<bool(uint8_t* block46)> FillMeasParams;
    // The active 41-byte frequency plan and the sweep frequency table.
    std::function<bool(uint8_t* plan41, std::vector<int32_t>& table)> FrequencyPlan;
    // Whether two 41-byte plans differ in what the distribution uses (the
    // measurement system's rule); without it any differing byte counts.
    std::function<bool(const uint8_t* a, const uint8_t* b)> FreAttrDiffers;
};
extern TMauxHooks MauxHooks;

// The module records the exchanges read and fill. The measurement system,
// which owns them, installs them when it builds its modules; an exchange
// whose record is missing fails without sending anything.
struct TMauxModules {
    TGen* Gen[2] = {nullptr, nullptr}; // slot 0 main, 1 auxiliary
    // The index each slot's generator answers to on the wire. When the
    // auxiliary generator stands in as the main one, slot 0 is wire index 1.
    uint8_t GenWire[2] = {0, 1};
    TSpe* Spe = nullptr;
    TDaq* Daq = nullptr;
};
extern TMauxModules MauxModules;
// The generator record of a slot (0 main, 1 auxiliary); nullptr for any
// other slot and while none is installed.
TGen* MauxGen(int32_t slot);

// --- Globals ----------------------------------------------------------------

// Payload length of the last frame read (payload in RxBuf); during a
// download the bytes collected for the current chunk.
extern int32_t RxLen;
// Download: bytes written to the file so far; chunks rejected in a row.
extern int32_t RxTotal;
extern int32_t RxBadCount;

// --- Reading and waiting ----------------------------------------------------

// Collects one frame into data (room for RxBufSize bytes): data bytes from
// the last frame start up to the next control code, which becomes `code`.
// A frame start restarts the time-out (a few times at most, so a babbling
// line cannot hold the wait). Controls outside a frame and data bytes
// outside a frame are skipped; a frame longer than RxBufSize is no frame.
// False on a read time-out (the port's, not what is left of timeoutMs), a
// link failure or the time-out. Edition seam.
bool ReadFrame(uint8_t* data, int32_t& len, uint8_t& code, int32_t timeoutMs);
// Frames until one of `code` arrives (others discarded), each frame read
// with the whole time-out, the wait's own counted from its start; edition
// seam.
bool WaitFrame(uint8_t code, int32_t timeoutMs, uint8_t* data, int32_t& len);
// Frames until the acknowledgement of `code` arrives (exactly 2 bytes);
// status := its status byte (0xFF when none came); edition seam.
bool WaitAck(uint8_t code, int32_t timeoutMs, uint8_t& status);
// Acknowledged with status 0; edition seam.
bool AckOk(uint8_t code, int32_t timeoutMs);
// Polls AckOk(code, 100) up to `tries` times, showing "WAITING FOR
// RESPONSE..." and letting window messages run between polls. 0
// acknowledged, 1 the run flag was cleared meanwhile, 2 no acknowledgement.
int32_t WaitForResponse(uint8_t code, int32_t tries);
// A bare control code (escape byte and code).
void SendControl(uint8_t code);

// --- Identification and server information -------------------------------

// Sends the identification phrase (frame 36) and compares the reply:
// 0 the server's answer; 118 the phrase echoed (an old server); 116 the
// server's garbled notice; 117 any other text; 7 no reply; 5 the phrase did
// not go out; a port that is not open gives its open error (15, 17, 123).
int32_t IdentifyServer();
// The test used by the port dialog and ConnectServer: IdentifyServer.
int32_t Handshake();
// Edition seam. The port dialog's test of the settings shown: the
// instrument edition's Handshake; the simulation edition's model answer, 0
// (connected) at once, after a pause of 500 ms for an AutoFind attempt
// (`search`).
int32_t PortDialogTest(bool search);
// Start-up: 1 (OK) when the server answered; otherwise the port is reopened
// and the port dialog's modal result is returned.
int32_t ConnectServer();
// Agrees the chunk size (clamped to 1..16368) with the server: frame 40,
// echo awaited 1000 ms. The caller keeps ChunkSize. Edition seam.
bool SendChunkSize(int32_t size);
// version := 16-bit reply 42 (exactly 2 bytes), identity := reply 43;
// version 0 and "Not identified" until they arrive. True when both came.
// Edition seam.
bool TransferServerInfo(int32_t& version, std::string& identity);

// System information (reply 5, 351 bytes) into the data-acquisition record;
// on failure the card is marked absent with the type name "Unknown - system
// info transfer fail". Either way its device fields follow the block.
// Edition seam.
bool TransferSystemInfo();

// --- Modules ------------------------------------------------------------------
//
// Generator setting (codes 8 and 32), 11 bytes: 0 wire index; 1..4 frequency
// (int32, 10 Hz); 5..8 power (Single, dBm); 9 output on; 10 suspended.
// Generator state (reply 7), 10 bytes: 0..3 frequency; 4..7 power (Single);
// 8 output on; 9 suspended.
// Generator setup (reply 50), 309 bytes: 0 present; 1 type name (short
// string of 255); 257 serial (short of 20); 278 lowest, 282 highest
// frequency, 286 step (int32, 10 Hz); 290 maximum, 298 minimum power
// (Double, dBm); 306 power adjustable; 307 point limit (uint16).
// Spectrum-analyzer configuration (reply 38), 291 bytes: 0 present; 1 type
// name (short of 249); 251 image offset (int32, 10 Hz); 255 reference-level
// base (int16, dBm); 257 serial (short of 20); 278 lowest, 282 highest
// frequency, 286 step; 290 a spare byte.
// Spectrum-analyzer setup (codes 11, 33, reply 77): the 17-byte record of
// TSpe::SetupRecord. Data-acquisition setup (51): the 18-byte TDaqSetup.

// Sends a setting (code 8 or 32 only) to the generator of `slot`: frequency
// snapped to its grid, power quantized; acknowledged within 1000 ms, then
// ReadGenState gives the result. Edition seam.
bool SendGenCommand(int32_t slot, int32_t frequency, uint8_t outputOn, Extended power,
                    uint8_t suspended, uint8_t code);
// Code 32 with the suspend flag; when the generator then reports that it is
// not suspended, code 8 as well.
bool SetGenerator(int32_t slot, int32_t frequency, uint8_t outputOn, Extended power,
                  uint8_t suspended);
// Reads the generator's state (frame 7). Accepted only with the power inside
// its limits, the frequency on its grid and both flags 0 or 1; then stored
// and the views refreshed. Edition seam.
bool ReadGenState(int32_t slot);
// Reads the setup of the generator with wire index `index` into `generator`
// (presence, identity, reported limits, step, power limits; working limits
// with the point limit clamped to 2..2048): 0, or 55 when no valid reply
// came. Edition seam.
int32_t ReadGenSetup(int32_t index, TGen& generator);
// Reads the analyzer's configuration (frame 38); working limits with 2048
// points. A lost reply keeps the previous configuration. Edition seam.
bool ReadSpeConfig();
// Sends the analyzer's setup (code 11, or 33 which first stores `suspend`):
// acknowledged within 1000 ms (3000 ms when code 33 resumes), then
// ReadSpeSetup must succeed. Edition seam.
bool SendSpeSetup(uint8_t suspend, uint8_t code);
// Code 33; when the analyzer then reports that it is not suspended, code 11.
bool SetSpeSuspend(uint8_t suspend);
// Reads the setup back (frame 77): after code 11 its settings, after 33 the
// suspend flag; views refreshed. 0, or 47 when no valid reply came.
// Edition seam.
int32_t ReadSpeSetup(uint8_t code);
// Sends the data-acquisition setup (frame 51) and takes the read-back; a
// read-back whose common range lies beyond the card's ranges is refused
// (setup unchanged, false). Edition seam.
bool SendDaqSetup();
bool ReadDaqSetup();

// The frequency plan (code 78), or for a list plan the whole table.
bool SendFreDistribution();
// Frame 78 with the 41-byte plan, acknowledged within 2000 ms, echoed within
// 1000 ms; success when the echo does not differ. Edition seam.
bool SendFreDistribBlock(const uint8_t* plan);
// The 46-byte measurement parameters (code 12), acknowledged within 2000 ms.
// Edition seam.
bool SendMeasParams();

// --- File transfer --------------------------------------------------------

// The 12-byte file information block: size (-1 missing), packed MS-DOS date
// and time, attributes (MS-DOS bits), 2 bytes unused.
struct TFileInfoBlock {
    int32_t Size = -1;
    uint32_t DosTime = 0;
    uint16_t Attr = 0;
};
// Set of error codes 0..255 standing for files missing on the instrument.
using TMissingSet = std::bitset<256>;

// Block of a local file (size -1 when it cannot be read).
TFileInfoBlock LocalFileInfo(const std::string& path);
// MS-DOS date and time (local time, 2 s resolution) and back.
uint32_t DosDateTimeFromMs(int64_t msSinceEpoch);
int64_t MsFromDosDateTime(uint32_t dos);

// Names a file to the server (control 21, the name, control 22 create or
// 25 open): the acknowledgement's status (0 done, 13 no such file...), or
// 7 when the server did not answer. Edition seam.
int32_t SendTextCommand(uint8_t code, const std::string& name);
// Copies a local file to the instrument: 0, 13 no local file, 7 no
// acknowledgement of the name or of the closing block, 10 the server's disk
// is full, 8 a chunk was refused, or a status the server gave.
int32_t UploadFile(const std::string& localPath, const std::string& remoteName);
// Fetches one file into targetFolder (the user folder when empty). The
// local file is replaced only when the whole file arrived; the previous one
// is then kept as ".bak" (ReplaceKeepingBackup). Any failure adds
// missingCode to missing: 13 the server has no such file, 11 no temporary
// file could be made beside the local one, 8 or 30 the transfer broke, 9 the
// file could not be put in place. True unless the server did not answer (7).
// Puts the file `received` in the place of `local` in one step, keeping a
// previous local file as ".bak" (a hard link, or a copy) without taking it
// from its name first: at no moment is there no file at `local`. False when
// the received file could not be put in place (local then unchanged).
bool ReplaceKeepingBackup(const std::string& received, const std::string& local);
bool DownloadFile(const std::string& remoteName, const std::string& targetFolder,
                  int32_t missingCode, TMissingSet& missing);
// Receives the chunks of an opened download into `file`: 0; 8 a chunk was
// refused, the transfer was aborted or the size differs from the closing
// block; 30 the link failed within 100 ms of the start, a read timed out
// (the port's own read time-out) more than 60 s after the start, or the
// port was lost. A transfer that keeps flowing may take longer than 60 s.
int32_t ReceiveFile(QIODevice& file, TFileInfoBlock& info);
// Stores a received chunk: the status byte answered to the server (0 good,
// 41 send again, 1 abort; a fourth bad chunk in a row aborts).
uint8_t StoreChunk(QIODevice& file, const uint8_t* data, int32_t n, bool& collecting, bool& done);
// info := the closing block (n must be 12); 0 when its size equals total.
int32_t CompareFileInfo(const uint8_t* received, int32_t n, int32_t total, TFileInfoBlock& info);
// Sends a buffer as table chunks (one frame start, chunks ending in 49, each
// acknowledged; up to three sends while the server asks again), then
// finalCode, acknowledged within 1000 ms: 0 or 8. Edition seam.
int32_t SendBlocks(const uint8_t* data, int32_t n, uint8_t finalCode);
// Sends the frequency table (count entries, clamped to 0..2048) until it
// goes through or the user chooses Ignore (then 91, also stored in the
// measurement system).
int32_t SendFreTable(const int32_t* table, int32_t count);

// The instrument's configuration files in the order of fetching, with the
// error code that stands for each when it is missing.
struct TConfigFile {
    const char* RemotePath;
    int32_t MissingCode;
    const char* OkText;
};
extern const TConfigFile ConfigFiles[9];
// Fetches VANTOR.CFG, SDET.CFG and RFL.CAL (into the user folder when
// targetFolder is empty, and then stops), with a folder all nine, each only
// after the previous step returned true. Edition seam.
bool DownloadConfigFiles(const std::string& targetFolder, TMissingSet& missing);
// The report of a fetch; empty with quietWhenOk when nothing is missing.
void MakeTransferReport(const TMissingSet& missing, bool quietWhenOk, bool fullList,
                        std::string& text);
