/*
 * Maps the port numbers 0..95 to the ttyS, ttyUSB and ttyACM device names and back, reads port
 * numbers out of caption text, and lists the serial ports that Qt's QSerialPortInfo reports.
 * PortNumName and PortNumToDevice go from number to name. DeviceToPortNum and ComPortIndex go the
 * other way over the same Families table, so both directions agree. EnumPorts builds the captions
 * that ComPortIndex later parses. InitSysPorts stores its result in the global PortNames and
 * PortCaptions.
 */
#include "core/SysPorts.h"

#include <QFileInfo>
#include <QSerialPortInfo>

#include <cctype>

std::vector<std::string> PortNames;
std::vector<std::string> PortCaptions;

namespace {

struct DeviceFamily {
    const char* prefix;
    int32_t first;
};
// Each family takes FamilySize numbers in a row from `first`. A number picks the family whose
// range holds it, and the name suffix is the offset: 34 lies in 32..63 and gives "ttyUSB2".
constexpr DeviceFamily Families[] = {{"ttyS", 0}, {"ttyUSB", 32}, {"ttyACM", 64}};
constexpr int32_t FamilySize = 32;

// Reads decimal digits at `pos`; -1 when there are none (or too many).
int32_t DigitsAt(const std::string& s, std::size_t pos) {
    int32_t v = 0;
    std::size_t i = pos;
    // Capping the loop at nine digits keeps v below 10^9, so the int32_t cannot overflow.
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && i - pos < 9)
        v = v * 10 + (s[i++] - '0');
    return i == pos ? -1 : v;
}

} // namespace

std::string PortNumName(int32_t num) {
    for (const auto& f : Families)
        if (num >= f.first && num < f.first + FamilySize)
            return f.prefix + std::to_string(num - f.first);
    return {};
}

std::string PortNumToDevice(int32_t num) {
    const std::string n = PortNumName(num);
    return n.empty() ? n : "/dev/" + n;
}

int32_t DeviceToPortNum(const std::string& nameOrPath) {
    std::string name = nameOrPath;
    if (name.rfind("/dev/", 0) == 0)
        name = name.substr(5);
    for (const auto& f : Families) {
        const std::string p = f.prefix;
        // The strict `>` demands at least one character after the prefix, so a bare "ttyS" is
        // rejected.
        if (name.size() > p.size() && name.compare(0, p.size(), p) == 0) {
            const int32_t n = DigitsAt(name, p.size());
            // Comparing the number's own text with the rest of the name rejects trailing text and
            // leading zeros. "ttyUSB02" reads 2, but "2" differs from "02", so it gives -1, and so
            // does "ttyS5x".
            if (n >= 0 && n < FamilySize && std::to_string(n) == name.substr(p.size()))
                return f.first + n;
        }
    }
    return -1;
}

int32_t ComPortIndex(const std::string& text) {
    // The device name that EnumPorts puts in the caption comes first: a
    // product name may contain "COM" too ("USB-COM485 (ttyUSB0)").
    for (const auto& f : Families) {
        const std::string p = f.prefix;
        std::size_t at = 0;
        // Here, unlike DeviceToPortNum, text after the digits is allowed. An out-of-range match
        // such as "ttyUSB40" is stepped over and the search goes on. Families are tried in table
        // order, so a ttyS name anywhere in the text wins over an earlier ttyUSB one.
        while ((at = text.find(p, at)) != std::string::npos) {
            const int32_t n = DigitsAt(text, at + p.size());
            if (n >= 0 && n < FamilySize)
                return f.first + n;
            at += p.size();
        }
    }
    const std::size_t com = text.find("COM");
    if (com != std::string::npos) {
        const int32_t n = DigitsAt(text, com + 3);
        // "COM3" gives 2, while "COM0" or "COM" with no digits gives 0.
        return n > 0 ? n - 1 : 0;
    }
    return 0;
}

bool IsUsbPortName(const std::string& caption) {
    // The test is a case-sensitive substring match, so "usb" does not count.
    return caption.find("USB") != std::string::npos;
}

void EnumPorts(std::vector<std::string>& names, std::vector<std::string>& captions, int32_t kind) {
    names.clear();
    captions.clear();
    if (kind == 3)
        return; // no parallel ports are reported on this system
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const std::string name = info.portName().toStdString();
        const std::string desc = info.description().toStdString();
        names.push_back(name);
        // The "desc (name)" form keeps the device name in the caption, where ComPortIndex finds
        // it.
        captions.push_back(desc.empty() ? name : desc + " (" + name + ")");
    }
    if (names.empty()) {
        for (int32_t n = 0; n < 3 * FamilySize; ++n) {
            const QFileInfo fi(QString::fromStdString(PortNumToDevice(n)));
            // The fallback probes all 96 mapped paths and keeps entries that exist but are neither
            // directories nor regular files, such as device nodes.
            if (fi.exists() && !fi.isDir() && !fi.isFile())
                names.push_back(PortNumName(n));
        }
        captions = names;
    }
}

void InitSysPorts() {
    // Kind 2 asks for serial ports only.
    EnumPorts(PortNames, PortCaptions, 2);
}
