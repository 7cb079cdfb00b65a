/*
 * Implements the serial link T232 on the framed base: nearest-baud lookup, construction from
 * defaults and the two settings files, the escaped sending and reading of single bytes, the
 * settings keys, and the lifetime of the global Rs232Obj. Data bytes equal to Esc are sent doubled
 * and undoubled by ReadByteEsc, so a single Esc always starts a control code. Each byte routine
 * builds on WriteByte or ReadByte, which clear Err on entry, so the callers here recompute Err
 * from the results they saw.
 */
#include "core/RS232.h"

#include "core/ErrList.h"
#include "core/NewStr.h"
#include "core/SysPorts.h"

#include <QSerialPort>

#include <algorithm>
#include <cstdlib>

T232* Rs232Obj = nullptr;

namespace {

// The identification texts used when the settings name none. They must
// match the server in use; an owner of another server sets them in
// RS232.CFG.
constexpr const char* DefaultIdPhrase = "SELVIK-LINK-HELLO!";        // 18
constexpr const char* DefaultIdAnswer = "KORLIN-SERVER-READY";       // 19
constexpr const char* DefaultIdNotice = "IDENTIFICATION-GARBLED-RX"; // 25
// Configured identification texts longer than this are cut.
constexpr std::size_t IdTextMax = 255;

} // namespace

// Linear scan; the strict "<" keeps the lower index on a tie: 14400 lies 4800 from both 9600 and
// 19200 and gives 5. The 64-bit distance cannot overflow for any 32-bit rate.
int32_t BaudIndex(int32_t rate) {
    int32_t best = 0;
    int64_t bestDist = INT64_MAX;
    for (int32_t i = 0; i < 10; ++i) {
        const int64_t d = std::llabs(static_cast<int64_t>(rate) - BaudRates[i]);
        if (d < bestDist) {
            best = i;
            bestDist = d;
        }
    }
    return best;
}

// Defaults first, so keys missing from both files keep them; "RS232.STP" is read after
// "RS232.CFG", so its values win. Reopen comes last so the port follows the settings.
T232::T232(uint8_t index) {
    TCommun::Init();
    Name = "RS232";
    TypeName = "RS232";
    SetupHdr = "[RS232 setup]";
    ConfigHdr = "[RS232 configuration]";
    Index = index;
    ForcedPort = 101;
    PortNum = 0;
    BaudIdx = static_cast<uint8_t>(BaudIndex(115200));
    Parity = 0;
    RsTimeouts = TCommTimeouts{};
    UsbTimeouts = TCommTimeouts{};
    idPhrase_ = DefaultIdPhrase;
    idAnswer_ = DefaultIdAnswer;
    idNotice_ = DefaultIdNotice;
    ReadConfig("RS232.CFG", PlaceUser);
    ReadConfig("RS232.STP", PlaceUser);
    Reopen();
}

T232::~T232() {
    delete port_;
}

// A device path from the settings takes precedence over the port number.
int32_t T232::Reopen() {
    if (!PortPath.empty())
        return OpenPath(PortPath, BaudIdx, Parity, RsTimeouts, UsbTimeouts);
    return Open(PortNum, BaudIdx, Parity, RsTimeouts, UsbTimeouts);
}

void T232::Reset() {
    RsTimeouts = TCommTimeouts{};
    UsbTimeouts = TCommTimeouts{};
    // Time-outs are reset first because Open keeps only the set of the port's kind from its
    // arguments.
    Open(0, BaudIndex(115200), 0, RsTimeouts, UsbTimeouts);
}

void T232::TakeLineSettings(int32_t baudIdx, int32_t parity) {
    // Out-of-range values are pulled to the nearest end: parity 7 gives 4, index -1 gives 0.
    Parity = static_cast<uint8_t>(std::clamp(parity, 0, 4));
    BaudIdx = static_cast<uint8_t>(std::clamp(baudIdx, 0, 9));
}

int32_t T232::OpenSucceeded(bool usb, const TCommTimeouts& rs, const TCommTimeouts& usbT) {
    IsUsb = usb;
    // Only the time-out set of the opened kind is replaced; the other set stays as it was.
    if (usb)
        UsbTimeouts = usbT;
    else
        RsTimeouts = rs;
    openErr_ = 0;
    SetError(0);
    return 0;
}

bool T232::IsOpen() const {
    return port_ && port_->isOpen();
}

void T232::SendByte(uint8_t b) {
    const bool first = WriteByte(b);
    // The first result is stored separately so both writes are tried. The second write clears Err,
    // so Err 5 is set again when either write failed. 0x41 needs one write; Esc needs two.
    const bool second = b != Esc || WriteByte(b);
    if (!first || !second)
        SetError(5);
}

void T232::SendCtrl(uint8_t code) {
    const bool first = WriteByte(Esc);
    const bool second = WriteByte(code);
    if (!first || !second)
        SetError(5);
}

// Err is checked after each byte. If MaxErr were 2, the third failing byte would end the loop. The
// final Err is 4 after any failure, so a later good byte cannot hide an earlier one.
void T232::SendString(const std::string& text) {
    int32_t failed = 0;
    for (char c : text) {
        SendByte(static_cast<uint8_t>(c));
        if (Err != 0) {
            if (++failed > MaxErr)
                break;
        }
    }
    SetError(failed > 0 ? 4 : 0);
}

void T232::SendStringFrame(const std::string& text, uint8_t code) {
    SendFramed([&] { SendString(text); }, code);
}

void T232::ReadByteEsc(uint8_t& b, bool& isCtrl) {
    isCtrl = false;
    b = ReadByte();
    // A failed first read keeps its Err 6. After an Esc, a second Esc means data; any other byte,
    // including ReadFail on a timeout, comes back as a control.
    if (Err != 0 || b != Esc)
        return;
    b = ReadByte();
    isCtrl = b != Esc;
}

void T232::Purge() {
    if (IsOpen())
        port_->clear(QSerialPort::AllDirections);
}

std::string T232::PortName() const {
    return PortPath.empty() ? PortNumName(PortNum) : PortPath;
}

int32_t T232::ReadTimeoutMs() const {
    const TCommTimeouts& t = IsUsb ? UsbTimeouts : RsTimeouts;
    // Summed in 64 bits and capped at INT32_MAX; the defaults give 1000 + 2 = 1002 ms. The set
    // follows IsUsb from the last successful open.
    return static_cast<int32_t>(std::min<uint64_t>(uint64_t(t.RdCon) + t.RdMul, INT32_MAX));
}

// Keys are upper-cased; values are kept as given.
void T232::ProcessKey(const std::string& rawKey, const std::string& value) {
    std::string key = rawKey;
    UpperCaseAscii(key);
    // PORTNUM and BAUDRATE, bare (link 0) or followed by the link's number.
    auto indexed = [&](const char* prefix, int32_t& n) {
        const std::string p = prefix;
        if (key.compare(0, p.size(), p) != 0)
            return false;
        if (key.size() == p.size()) {
            n = 0;
            return true;
        }
        // ParseIndexedKey alters its key, hence the copy. A suffix that is not a number in 0..100
        // makes the key unknown, so it is ignored.
        std::string k = key;
        return ParseIndexedKey(k, p, n, 0, 100);
    };
    int32_t n = 0;
    if (indexed("PORTNUM", n)) {
        // Keys for another link are ignored entirely.
        if (n != Index)
            return;
        // ForcedPort 0..100 overrides the file value. A path is stored as it stands and leaves
        // PortNum unchanged; an invalid or out-of-range number gives port 0.
        if (ForcedPort <= 100) {
            PortNum = static_cast<uint8_t>(ForcedPort);
            PortPath.clear();
        } else if (!value.empty() && value[0] == '/') {
            PortPath = value;
        } else {
            PortNum = static_cast<uint8_t>(StrToIntRange(value, 0, 0, 100, 0));
            PortPath.clear();
        }
        return;
    }
    if (indexed("BAUDRATE", n)) {
        if (n == Index)
            BaudIdx = static_cast<uint8_t>(BaudIndex(StrToIntRange(value, 115200, 300, 115200, 0)));
        return;
    }
    struct TimeoutKey {
        const char* key;
        uint32_t TCommTimeouts::*field;
        int32_t min;
        int32_t max;
        bool usb;
    };
    static const TimeoutKey keys[] = {
        {"RS_RDINTTOUT", &TCommTimeouts::RdInt, 1, 1000, false},
        {"RS_RDTOUTMUL", &TCommTimeouts::RdMul, 0, 1000, false},
        {"RS_RDTOUTCON", &TCommTimeouts::RdCon, 1, 100000, false},
        {"RS_WRTOUTMUL", &TCommTimeouts::WrMul, 0, 1000, false},
        {"RS_WRTOUTCON", &TCommTimeouts::WrCon, 1, 100000, false},
        {"USB_RDINTTOUT", &TCommTimeouts::RdInt, 1, 5000, true},
        {"USB_RDTOUTMUL", &TCommTimeouts::RdMul, 0, 5000, true},
        {"USB_RDTOUTCON", &TCommTimeouts::RdCon, 1, 100000, true},
        {"USB_WRTOUTMUL", &TCommTimeouts::WrMul, 0, 5000, true},
        {"USB_WRTOUTCON", &TCommTimeouts::WrCon, 1, 100000, true},
    };
    for (const auto& k : keys) {
        if (key == k.key) {
            TCommTimeouts& set = k.usb ? UsbTimeouts : RsTimeouts;
            uint32_t& f = set.*k.field;
            // The present value is the default, so an invalid or out-of-range value keeps it:
            // "RS_RDTOUTCON=0" is below the minimum of 1 and changes nothing.
            f = static_cast<uint32_t>(
                StrToIntRange(value, static_cast<int32_t>(f), k.min, k.max, 0));
            return;
        }
    }
    std::string* id = key == "ID_PHRASE"   ? &idPhrase_
                      : key == "ID_ANSWER" ? &idAnswer_
                      : key == "ID_NOTICE" ? &idNotice_
                                           : nullptr;
    // An empty value keeps the built-in text.
    if (id && !value.empty())
        *id = value.substr(0, IdTextMax);
}

void InitRs232Obj(uint8_t index) {
    // The old object is freed first, closing its port before the new constructor opens one. Unlike
    // DoneRs232, its setup is not saved.
    delete Rs232Obj;
    Rs232Obj = nullptr;
    Rs232Obj = new T232(index);
}

void DoneRs232() {
    if (!Rs232Obj)
        return;
    // The result of SaveSetup is not checked. A second call finds no object and does nothing.
    Rs232Obj->SaveSetup();
    delete Rs232Obj;
    Rs232Obj = nullptr;
}

std::string LinkErrorText(int32_t code) {
    std::string text = ErrorText(code);
    // 15, 17 and 123 are the open failures in Open's contract; the reason is added only when the
    // link exists and has recorded one.
    if ((code == 15 || code == 17 || code == 123) && Rs232Obj && !Rs232Obj->OpenFailText().empty())
        text += ": " + Rs232Obj->OpenFailText();
    return text;
}
