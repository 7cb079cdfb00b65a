/*
 * Tests the two-way mapping between port numbers and device paths. Numbers 0–31, 32–63 and 64–95
 * go to ttyS, ttyUSB and ttyACM devices, each using the number minus the base of its block.
 * Numbers outside those blocks give an empty string, and malformed paths give -1. It also checks
 * how a port number is read from a caption, and how a caption is recognised as naming a USB
 * adapter.
 */
#include "core/SysPorts.h"

#include <gtest/gtest.h>

namespace {

TEST(SysPortsMapping, PortNumbersAndDevicesMapBothWays) {
    const struct {
        int32_t num;
        const char* device;
    } cases[] = {
        {0, "/dev/ttyS0"},     {31, "/dev/ttyS31"},  {32, "/dev/ttyUSB0"},
        {63, "/dev/ttyUSB31"}, {64, "/dev/ttyACM0"}, {95, "/dev/ttyACM31"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PortNumToDevice(c.num), c.device);
        EXPECT_EQ(DeviceToPortNum(c.device), c.num) << c.device;
    }
    // Out-of-range numbers have no device; the paths below cover another device class, a number
    // past 31, no digits, a leading zero, trailing text and an empty string.
    for (int32_t unmapped : {-1, 96, 100})
        EXPECT_EQ(PortNumToDevice(unmapped), "") << unmapped;
    for (const char* other : {"/dev/pts/3", "ttyUSB32", "ttyS", "ttyUSB01", "ttyS1x", ""})
        EXPECT_EQ(DeviceToPortNum(other), -1) << other;
}

// COM captions give their number minus one (COM3 → 2), and COM0 or a caption with no digits gives
// 0. A tty name inside the caption is mapped like a device: ttyUSB1 → 32 + 1 = 33, ttyACM2 → 64 +
// 2 = 66, even when "COM" appears earlier in the text.
TEST(SysPortsComPortIndex, ReadsTheNumberOfACaption) {
    const struct {
        const char* caption;
        int32_t num;
    } cases[] = {
        {"USB Serial Port (COM3)", 2},
        {"COM10", 9},
        {"Communications Port (COM0)", 0},
        {"COM", 0},
        {"no port here", 0},
        {"FT232R USB UART (ttyUSB1)", 33},
        {"USB-COM485-PLUS1 (ttyUSB2)", 34},
        {"ttyACM2", 66},
        {"ttyS4", 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComPortIndex(c.caption), c.num) << c.caption;
}

// Only the capital "USB" marks an adapter here; the lower-case caption is rejected.
TEST(SysPortsUsb, CaptionNamesAnAdapter) {
    EXPECT_TRUE(IsUsbPortName("FT232R USB UART (ttyUSB0)"));
    EXPECT_TRUE(IsUsbPortName("Prolific USB-to-Serial Comm Port (COM4)"));
    EXPECT_FALSE(IsUsbPortName("Communications Port (COM1)"));
    EXPECT_FALSE(IsUsbPortName("usb lower case"));
}

} // namespace
