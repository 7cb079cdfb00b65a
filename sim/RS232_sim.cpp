// Simulation bodies of the serial port: there is no port; every open
// succeeds and every byte goes through at once.

#include "core/RS232.h"

#include "core/SysPorts.h"

#include <algorithm>

int32_t T232::Open(int32_t portNum, int32_t baudIdx, int32_t parity, const TCommTimeouts& rs,
                   const TCommTimeouts& usb) {
    PortNum = static_cast<uint8_t>(std::clamp(portNum, 0, 100));
    TakeLineSettings(baudIdx, parity);
    PortPath.clear();
    return OpenDevice(PortNumToDevice(PortNum), PortNum >= 32, rs, usb);
}

int32_t T232::OpenPath(const std::string& path, int32_t baudIdx, int32_t parity,
                       const TCommTimeouts& rs, const TCommTimeouts& usb) {
    TakeLineSettings(baudIdx, parity);
    PortPath = path;
    return OpenDevice(path, DeviceToPortNum(path) >= 32, rs, usb);
}

// Nothing is opened; the settings are kept as an open port would keep them.
int32_t T232::OpenDevice(const std::string& /*device*/, bool usb, const TCommTimeouts& rs,
                         const TCommTimeouts& usbT) {
    openFail_.clear();
    return OpenSucceeded(usb, rs, usbT);
}

bool T232::WriteByte(uint8_t /*b*/) {
    SetError(0);
    return true;
}

uint8_t T232::ReadByte(int32_t /*maxWaitMs*/) {
    SetError(0);
    return 1;
}

void T232::DrainInput(int32_t /*n*/) {}

// No port setup file is kept.
bool T232::SaveSetup() {
    return true;
}
