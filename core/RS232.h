#pragma once
// The serial port to the instrument server: T232 on the framed base TCommun,
// its settings files and the one global link object Rs232Obj.
//
// Settings come from "RS232.CFG" and then "RS232.STP" in the user folder
// (keys are upper-cased before they are compared):
//   PORTNUM[n]   port number 0..100 (see core/SysPorts.h for the devices it
//                stands for), or a device path beginning with "/"
//   BAUDRATE[n]  300..115200, the nearest rate of BaudRates is taken
//   RS_RDINTTOUT RS_RDTOUTMUL RS_RDTOUTCON RS_WRTOUTMUL RS_WRTOUTCON
//   USB_RDINTTOUT USB_RDTOUTMUL USB_RDTOUTCON USB_WRTOUTMUL USB_WRTOUTCON
//                time-outs in ms for built-in ports and for USB adapters
//   ID_PHRASE ID_ANSWER ID_NOTICE
//                the identification texts agreed with the server (the
//                program's phrase, the server's answer, the server's notice
//                that the phrase arrived garbled); built-in defaults apply
//                when absent. They are never written back or shown.
// The numbered forms PORTNUMn and BAUDRATEn apply only to the link whose
// Index is n (the bare keys to Index 0). "Rs232.stp" is written at exit.
//
// Edition seam: Open, OpenPath, DrainInput, WriteByte, ReadByte and
// SaveSetup have an instrument body (RS232_hw.cpp, the real port) and a
// simulation body. Both keep the contracts stated at each routine; OpenError
// is 0 after an Open or OpenPath that returned 0.

#include "core/Commun.h"

#include <cstdint>
#include <string>

class QSerialPort;

inline constexpr int32_t BaudRates[10] = {300,  600,   1200,  2400,  4800,
                                          9600, 19200, 38400, 57600, 115200};
// Index of the table entry nearest to `rate`; on equal distance the lower.
int32_t BaudIndex(int32_t rate);

// Time-outs of one kind of port, in the order of the classic serial API, ms.
// A single-byte read waits at most RdCon + RdMul; a single-byte write
// WrCon + WrMul. RdInt (between bytes of one read) does not arise: the link
// reads byte by byte.
struct TCommTimeouts {
    uint32_t RdInt = 2;
    uint32_t RdMul = 2;
    uint32_t RdCon = 1000;
    uint32_t WrMul = 1;
    uint32_t WrCon = 1000;
    bool operator==(const TCommTimeouts&) const = default;
};

class T232 : public TCommun {
  public:
    // Constructs the link with number `index`: name "RS232", defaults
    // (port 0, 115200 baud, no parity, default time-outs), then the two
    // settings files, then Open. Open's error code stays in Err.
    explicit T232(uint8_t index);
    ~T232() override;
    T232(const T232&) = delete;
    T232& operator=(const T232&) = delete;

    // (Re)opens the port `portNum` (clamped to 0..100) with baud-rate index
    // `baudIdx` (0..9), parity 0 none, 1 odd, 2 even, 3 mark, 4 space, 8 data
    // bits, 1 stop bit, no flow control. Only the time-out set of the port's
    // kind (USB adapter or not) is taken from the arguments. Returns and
    // keeps in Err: 0; 123 the port is not among the ports of this computer;
    // 15 the device cannot be opened; 17 the line settings are refused
    // (OpenFailText() says why in each case). A port named by path in the settings is left
    // for that number.
    int32_t Open(int32_t portNum, int32_t baudIdx, int32_t parity, const TCommTimeouts& rs,
                 const TCommTimeouts& usb);
    // The same for a device path given directly (no port-list check).
    // Edition seam.
    int32_t OpenPath(const std::string& path, int32_t baudIdx, int32_t parity,
                     const TCommTimeouts& rs, const TCommTimeouts& usb);
    // Reopens with the settings in force (port number or path).
    int32_t Reopen();
    // Port 0, 115200 baud, parity 0, default time-outs; reopened.
    void Reset();
    bool IsOpen() const;
    // Result of the last open (0 when it succeeded), kept apart from Err,
    // which every later byte overwrites.
    int32_t OpenError() const { return openErr_; }
    // Why the last open failed, or why the port was closed under us, in the
    // user's terms; empty while the port works.
    const std::string& OpenFailText() const { return openFail_; }
    // The port was open and has gone since (a pulled adapter, a hung-up
    // line); the next open clears it.
    bool Lost() const { return lost_; }

    // One data byte; 0x80 goes out twice. Err 5 when either byte failed.
    void SendByte(uint8_t b) override;
    // Escape byte and code. Err 5 when either byte failed.
    void SendCtrl(uint8_t code) override;
    // Each character through SendByte; a failing byte sets Err 4 and is
    // counted, the loop stops when more than MaxErr bytes failed.
    void SendString(const std::string& text);
    void SendStringFrame(const std::string& text, uint8_t code);

    // Clears Err; writes one byte, bounded by the write time-out. On failure
    // Err 5 and both directions are purged. Edition seam.
    bool WriteByte(uint8_t b);
    // Clears Err; reads one byte, waiting at most the port's read time-out,
    // or `maxWaitMs` when that is shorter (>= 0). Nothing arrived, or the
    // port is not open: Err 6 and ReadFail (0xFF). Edition seam.
    uint8_t ReadByte(int32_t maxWaitMs = -1);
    // One logical byte: 0x80 0x80 gives the data byte 0x80, 0x80 c the
    // control c. Each of its reads waits the port's whole read time-out. A
    // failed read after the escape gives the control 0xFF with Err 6;
    // callers stop on Err in both cases.
    void ReadByteEsc(uint8_t& b, bool& isCtrl);
    // Discards queued input until at most n bytes are queued (n < 0: until a
    // read times out); at most 10001 reads. Edition seam.
    void DrainInput(int32_t n);
    // Drops everything queued in both directions.
    void Purge();

    // The device name of the port ("ttyUSB0"), or the path named directly.
    std::string PortName() const;
    int32_t GetPortNum() const { return PortNum; }
    int32_t GetBaudIdx() const { return BaudIdx; }
    int32_t GetParity() const { return Parity; }
    const std::string& GetPortPath() const { return PortPath; }
    void GetRsTimeouts(TCommTimeouts& out) const { out = RsTimeouts; }
    void GetUsbTimeouts(TCommTimeouts& out) const { out = UsbTimeouts; }
    // Read time-out of one byte on the open port, ms.
    int32_t ReadTimeoutMs() const;

    void ProcessKey(const std::string& key, const std::string& value) override;
    // Writes "Rs232.stp" in the user folder (to the name a later read of
    // "RS232.STP" finds); false, with any previous file intact, when it
    // cannot be written. Edition seam.
    bool SaveSetup();

    // The identification texts agreed with the server.
    const std::string& IdPhrase() const { return idPhrase_; }
    const std::string& IdAnswer() const { return idAnswer_; }
    const std::string& IdNotice() const { return idNotice_; }

    uint8_t Esc = EscByte;
    uint8_t ReadFail = 0xFF;
    TCommTimeouts RsTimeouts;
    TCommTimeouts UsbTimeouts;
    uint8_t PortNum = 0;      // 0..100
    uint8_t Index = 0;        // which numbered PORTNUM/BAUDRATE keys apply
    uint8_t BaudIdx = 9;      // 0..9
    uint8_t Parity = 0;       // 0..4
    int32_t ForcedPort = 101; // 0..100 overrides PORTNUM; 101: none
    std::string PortPath;     // device path named in the settings, else empty
    bool IsUsb = false;       // the open port is a USB adapter

  private:
    // Baud-rate index and parity of an open, clamped into their ranges.
    void TakeLineSettings(int32_t baudIdx, int32_t parity);
    // The end of a successful open: the port's kind and the time-outs of
    // that kind kept, no error; returns 0.
    int32_t OpenSucceeded(bool usb, const TCommTimeouts& rs, const TCommTimeouts& usbT);
    // Shared tail of Open and OpenPath: opens `device` and applies the line
    // settings. Instrument body in RS232_hw.cpp.
    int32_t OpenDevice(const std::string& device, bool usb, const TCommTimeouts& rs,
                       const TCommTimeouts& usb_);
    // A port that reported a lost device is closed and forgotten.
    void CheckLost();

    QSerialPort* port_ = nullptr;
    int32_t openErr_ = 0;
    std::string openFail_;
    bool lost_ = false;
    std::string idPhrase_;
    std::string idAnswer_;
    std::string idNotice_;
};

// The one link object; nullptr until InitRs232Obj.
extern T232* Rs232Obj;
// Constructs (or reconstructs) Rs232Obj: the start-up's first step.
void InitRs232Obj(uint8_t index);
// Writes the port setup file and frees Rs232Obj (part of FreeGlobals).
void DoneRs232();

// ErrorText(code), followed for a port that could not be opened by why
// (": no such device" ...), as the port dialogs and start-up show it.
std::string LinkErrorText(int32_t code);
