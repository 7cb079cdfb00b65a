// Instrument bodies of the serial port: the real device through QSerialPort.

#include "core/RS232.h"

#include "core/FilesWin.h"
#include "core/SaveFile.h"
#include "core/SysPorts.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QSerialPort>

#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the user can do about a port that did not open.
std::string OpenFailReason(QSerialPort::SerialPortError e, const std::string& device) {
    // Turns the Qt error left by a failed open into a message for openFail_; any error not listed
    // here gets the generic text with the device path.
    switch (e) {
    case QSerialPort::DeviceNotFoundError:
        return "no such device (" + device + ")";
    case QSerialPort::PermissionError: {
        // Qt reports a port held by another program as a permission error
        // too; with read and write access it can only be busy.
        if (access(device.c_str(), R_OK | W_OK) == 0)
            return "the port is busy: another program is using " + device;
        // Read and write access is denied here, so the message can name the group that owns the
        // device node; if stat or getgrgid fails, that part of the message is left out.
        std::string owner;
        struct stat st {};
        if (stat(device.c_str(), &st) == 0) {
            if (const struct group* g = getgrgid(st.st_gid))
                owner = g->gr_name;
        }
        return "permission denied for " + device +
               ": the user must be allowed to use serial devices" +
               (owner.empty() ? std::string()
                              : " (member of the group \"" + owner + "\" that owns it)");
    }
    case QSerialPort::OpenError:
        return "the port is busy: it is already open";
    default:
        return "the device cannot be opened (" + device + ")";
    }
}

// Parity codes 1 to 4 map to odd, even, mark and space; 0 and every other value, including
// out-of-range ones, give no parity.
QSerialPort::Parity ToQtParity(int32_t p) {
    switch (p) {
    case 1:
        return QSerialPort::OddParity;
    case 2:
        return QSerialPort::EvenParity;
    case 3:
        return QSerialPort::MarkParity;
    case 4:
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

} // namespace

// Runs after a failed write or read. The poll asks for no events and does not wait, because poll
// reports hang-up, error and invalid-descriptor in revents whatever was requested. Only then is
// the port closed, lost_ set and openErr_ and openFail_ given the disconnect state.
void T232::CheckLost() {
    if (!port_)
        return;
    port_->clearError();
    if (!port_->isOpen())
        return;
    // Only a line that has really gone (a pulled adapter, a closed
    // pseudo-terminal) is closed; a time-out is no reason.
    pollfd p{static_cast<int>(port_->handle()), 0, 0};
    if (poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        port_->close();
        lost_ = true;
        openErr_ = 15;
        openFail_ = "the serial device is no longer there (disconnected)";
    }
}

int32_t T232::Open(int32_t portNum, int32_t baudIdx, int32_t parity, const TCommTimeouts& rs,
                   const TCommTimeouts& usb) {
    // The number is clamped to 0..100 before the uint8_t cast, so 150 becomes 100 rather than
    // wrapping. The name must then appear in PortNames, and PortCaptions is read at the same
    // index.
    PortNum = static_cast<uint8_t>(std::clamp(portNum, 0, 100));
    TakeLineSettings(baudIdx, parity);
    // An empty PortPath makes SaveSetup write the port number, not a path.
    PortPath.clear();
    if (port_)
        port_->close();
    // Message and lost flag are reset before every attempt, so a stale reason never outlives a new
    // open.
    openFail_.clear();
    lost_ = false;
    const std::string name = PortNumName(PortNum);
    const auto it = std::find(PortNames.begin(), PortNames.end(), name);
    if (name.empty() || it == PortNames.end()) {
        openFail_ =
            name.empty()
                ? "port number " + std::to_string(PortNum) + " names no serial device"
                : "/dev/" + name + " is not among the serial ports found on " + "this computer";
        openErr_ = 123;
        SetError(123);
        return 123;
    }
    const std::string& caption = PortCaptions[static_cast<std::size_t>(it - PortNames.begin())];
    // The line counts as USB if its caption says so or the number is 32 or more, the same
    // threshold OpenPath uses.
    const bool isUsb = IsUsbPortName(caption) || PortNum >= 32;
    return OpenDevice(PortNumToDevice(PortNum), isUsb, rs, usb);
}

int32_t T232::OpenPath(const std::string& path, int32_t baudIdx, int32_t parity,
                       const TCommTimeouts& rs, const TCommTimeouts& usb) {
    TakeLineSettings(baudIdx, parity);
    PortPath = path;
    if (port_)
        port_->close();
    openFail_.clear();
    lost_ = false;
    // A by-id link names the real device; its kind decides the time-outs.
    const QString real = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    const int32_t num = DeviceToPortNum(real.isEmpty() ? path : real.toStdString());
    return OpenDevice(path, num >= 32, rs, usb);
}

// QSerialPort is created on first use and kept in port_ for later opens. The steps run in this
// order: open, 8-bit one-stop line settings with Parity and no flow control, modem lines, then
// OpenSucceeded with the kind and both time-out sets.
int32_t T232::OpenDevice(const std::string& device, bool usb, const TCommTimeouts& rs,
                         const TCommTimeouts& usbT) {
    if (!port_)
        port_ = new QSerialPort;
    port_->clearError();
    port_->setPortName(QString::fromStdString(device));
    if (!port_->open(QIODevice::ReadWrite)) {
        // The reason is taken from port_->error() before clearError wipes it.
        openFail_ = OpenFailReason(port_->error(), device);
        port_->clearError();
        openErr_ = 15;
        SetError(15);
        return 15;
    }
    // The && chain stops at the first setter that refuses.
    const bool lineOk =
        port_->setBaudRate(BaudRates[BaudIdx]) && port_->setDataBits(QSerialPort::Data8) &&
        port_->setParity(ToQtParity(Parity)) && port_->setStopBits(QSerialPort::OneStop) &&
        port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!lineOk) {
        openFail_ = "the port refuses " + std::to_string(BaudRates[BaudIdx]) + " baud, 8 data bits";
        port_->clearError();
        openErr_ = 17;
        SetError(17);
        return 17;
    }
    // Modem lines on; a pseudo-terminal has none, which is no fault.
    port_->setDataTerminalReady(true);
    port_->setRequestToSend(true);
    // Whatever error the modem-line calls left is dropped here.
    port_->clearError();
    return OpenSucceeded(usb, rs, usbT);
}

// The wait limit is WrCon plus one WrMul, in milliseconds as measured by QElapsedTimer; with WrCon
// 50 and WrMul 10 a byte may take up to 60 ms. EAGAIN or EINTR polls for writability within the
// time left and retries. Any other error, a zero-byte write or an exhausted limit fails.
bool T232::WriteByte(uint8_t b) {
    SetError(0);
    bool ok = IsOpen();
    if (ok) {
        // Straight to the descriptor: one system call per byte, as the link
        // has always sent, without Qt's write buffer and its notifier work.
        const int fd = static_cast<int>(port_->handle());
        const TCommTimeouts& t = IsUsb ? UsbTimeouts : RsTimeouts;
        const int64_t limit = int64_t(t.WrCon) + t.WrMul;
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const ssize_t n = ::write(fd, &b, 1);
            if (n == 1)
                break;
            const int64_t left = limit - clock.elapsed();
            if (n < 0 && (errno == EAGAIN || errno == EINTR) && left > 0) {
                pollfd p{fd, POLLOUT, 0};
                poll(&p, 1, static_cast<int>(left));
                continue;
            }
            ok = false;
            break;
        }
    }
    // A failed write sets error 5, then CheckLost finds a vanished device and Purge runs.
    if (!ok) {
        SetError(5);
        CheckLost();
        Purge();
    }
    return ok;
}

// maxWaitMs can only shorten ReadTimeoutMs, and a negative value keeps it; with 500 and 100 the
// wait is 100 ms. The loop ends when bytes arrive, the time is spent, or waitForReadyRead fails. A
// closed port or no byte gives error 6 and ReadFail.
uint8_t T232::ReadByte(int32_t maxWaitMs) {
    SetError(0);
    if (IsOpen()) {
        int32_t wait = ReadTimeoutMs();
        if (maxWaitMs >= 0 && maxWaitMs < wait)
            wait = maxWaitMs;
        QElapsedTimer clock;
        clock.start();
        while (port_->bytesAvailable() == 0) {
            const int64_t left = wait - clock.elapsed();
            if (left < 0 || !port_->waitForReadyRead(static_cast<int>(left)))
                break;
        }
        char c = 0;
        if (port_->bytesAvailable() > 0 && port_->getChar(&c))
            return static_cast<uint8_t>(c);
        CheckLost();
    }
    SetError(6);
    return ReadFail;
}

// Discards bytes until no more than n are queued, counting both Qt's buffer and the driver's
// FIONREAD count. With n = 0 and 3 bytes queued, it reads 3. It gives up after 10001 reads or at
// the first read error, then clears Err, so a time-out while draining is not reported.
void T232::DrainInput(int32_t n) {
    for (int i = 0; i < 10001 && IsOpen(); ++i) {
        int queuedInDriver = 0;
        ioctl(static_cast<int>(port_->handle()), FIONREAD, &queuedInDriver);
        const int64_t q = port_->bytesAvailable() + queuedInDriver;
        if (n >= q)
            break;
        ReadByte();
        if (Err != 0)
            break;
    }
    SetError(0);
}

bool T232::SaveSetup() {
    // Write where a later read of "RS232.STP" looks: an existing file of that
    // name in any letter case, else "Rs232.stp".
    std::string path = InUserDir("RS232.STP");
    if (!QFileInfo::exists(QString::fromStdString(path)))
        path = InUserDir("Rs232.stp");
    if (path.empty())
        return false;
    // Each entry is written as key=value with CRLF line ends: the header, the port as a number or
    // path, the actual baud rate (not its index), the five time-outs for RS_ then USB_, then a
    // blank line.
    auto line = [](const std::string& key, int64_t v) {
        return key + "=" + std::to_string(v) + "\r\n";
    };
    std::string text = SetupHdr + "\r\n";
    text += PortPath.empty() ? line("PortNum", PortNum) : "PortNum=" + PortPath + "\r\n";
    text += line("BaudRate", BaudRates[BaudIdx]);
    // References, so the current time-out values are written.
    const struct {
        const char* prefix;
        const TCommTimeouts& t;
    } sets[] = {{"RS_", RsTimeouts}, {"USB_", UsbTimeouts}};
    for (const auto& s : sets) {
        const std::string p = s.prefix;
        text += line(p + "RdIntTout", s.t.RdInt);
        text += line(p + "RdToutMul", s.t.RdMul);
        text += line(p + "RdToutCon", s.t.RdCon);
        text += line(p + "WrToutMul", s.t.WrMul);
        text += line(p + "WrToutCon", s.t.WrCon);
    }
    text += "\r\n";
    // QSaveFile writes to a temporary and replaces the target only on commit, so a failed write
    // leaves the old setup file in place.
    QSaveFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return WriteAndCommit(f, text.data(), static_cast<qint64>(text.size()));
}
