/*
 * Checks ErrorText, which maps an int32_t code to a fixed message. Codes 0 to 140 have their own
 * texts, with 114 and 115 reusing those of 111 and 112. The codes just outside that range, 1000
 * and both int32_t extremes, all give "Illegal error code".
 */
#include "core/ErrList.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Codes at the edges of every block of the list: a text shifted by one entry
// shows up here.
TEST(ErrListText, BlockEdgesKeepTheirTexts) {
    const struct {
        int32_t code;
        const char* text;
    } cases[] = {
        {0, "No error"},
        {1, "Configuration file not found"},
        {13, "File not found"},
        {14, "Illegal baud rate selected: default used"},
        {18, "SetCommTimeouts procedure fail"},
        {19, "Lpt TX Tout1"},
        {22, "Lpt RX Tout2"},
        {23, "D/O bit out of valid range"},
        {40, "Clok frequency read from DAQ.CFG illegal - set to 10 MHz"},
        {41, "Communication error while transfering data"},
        {59, "Parallel port configuration file LPT.CFG missing"},
        {60, "Set of permitted display types is empty"},
        {64, "Calibratin matrix inversion fail"},
        {70, "Incorrect calibration standards file"},
        {71, "Frequency sweep aborted"},
        {80, "Recalibration file read cancelled or fail"},
        {81, "Data acquisition card error"},
        {110, "Sca: Incorrect recalibration file"},
        {113, "No buffer allocated for sampled data"},
        {116, "Srvr received bad passwrd from PC"},
        {118, "Old system detected - not Vantor"},
        {119, "Tracking is not active"},
        {123, "COM port with specified number is not available"},
        {124, "CAN Bus off"},
        {131, "CAN command cannot be Broadcast"},
        {132, "Checksum error"},
        {140, "Record not found"},
    };
    // The code is added to each failure message, so a mismatch names the entry that moved.
    for (const auto& c : cases)
        EXPECT_EQ(ErrorText(c.code), c.text) << "code " << c.code;
}

TEST(ErrListText, DetectorFileCodesShareTexts) {
    // Comparing two calls, not two literals, shows that the detector-file pairs share one text;
    // the next two lines then pin that text.
    EXPECT_EQ(ErrorText(114), ErrorText(111));
    EXPECT_EQ(ErrorText(115), ErrorText(112));
    EXPECT_EQ(ErrorText(111), "Incorrect detector correction file");
    EXPECT_EQ(ErrorText(112), "Detector config file not Autocal type");
}

TEST(ErrListText, CodesOutsideTheListAreIllegal) {
    // -1 and 141 sit one step outside each end of the list, and INT_MIN and INT_MAX cover the
    // extremes of the argument type.
    for (int32_t code : {-1, 141, 1000, INT_MIN, INT_MAX})
        EXPECT_EQ(ErrorText(code), "Illegal error code") << "code " << code;
}

} // namespace
