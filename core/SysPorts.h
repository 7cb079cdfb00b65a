#pragma once
// The computer's serial ports, and the one mapping between the port numbers
// of the settings files and device paths.
//
// Port numbers (0-based, as in the settings files) stand for device names:
//   0..31  ttyS0..ttyS31     (built-in ports)
//   32..63 ttyUSB0..ttyUSB31 (USB serial adapters)
//   64..95 ttyACM0..ttyACM31 (USB modem-class adapters)
// 96..100 name no device. A device path may also be given directly in the
// settings (a pseudo-terminal, a /dev/serial/by-id/... link).

#include <cstdint>
#include <string>
#include <vector>

// Device names ("ttyUSB0") of the serial ports found at start-up, and at the
// same positions the names shown to the user ("description (ttyUSB0)").
extern std::vector<std::string> PortNames;
extern std::vector<std::string> PortCaptions;

// Kind 1 all ports, 2 serial ports only, 3 parallel ports only (none are
// listed here). When no port is reported, the mapped device paths that
// exist are listed instead, with their bare names as captions.
void EnumPorts(std::vector<std::string>& names, std::vector<std::string>& captions, int32_t kind);
// Fills PortNames and PortCaptions (part of CreateGlobals).
void InitSysPorts();

// "ttyS0".."ttyACM31" for 0..95, empty otherwise.
std::string PortNumName(int32_t num);
// "/dev/" + PortNumName, empty when the number names no device.
std::string PortNumToDevice(int32_t num);
// The port number of a device name or path ("ttyUSB2", "/dev/ttyUSB2"):
// 34; -1 when it is not one of the mapped devices.
int32_t DeviceToPortNum(const std::string& nameOrPath);

// The 0-based port number in a caption: the number of the first mapped
// device name in it ("Adapter (ttyUSB1)" gives 33), else the digits after
// the first "COM" minus 1 (so "Adapter (COM3)" gives 2); 0 when there is
// none or the number is not above 0.
int32_t ComPortIndex(const std::string& text);
// True when the caption names a USB adapter (contains "USB").
bool IsUsbPortName(const std::string& caption);
