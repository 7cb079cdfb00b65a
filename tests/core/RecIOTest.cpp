/*
 * Checks the byte layout written by TRecWriter and read by TRecReader: ten-byte extended reals,
 * little-endian integers, singles, doubles and booleans, and length-prefixed short strings of
 * fixed width. A writer appends fields to a byte vector and a reader walks one from the front.
 * Once a read runs past the end, the reader stays failed and yields zero or empty values.
 */
#include "core/RecIO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Serialises one value alone, so the returned vector holds just its ten bytes.
std::vector<uint8_t> ExtBytes(Extended v) {
    TRecWriter w;
    w.Ext(v);
    return w.Data();
}

struct ExtCase {
    const char* name;
    Extended value;
    std::vector<uint8_t> bytes;
};

// Each pattern is checked in both directions. signbit is compared as well because EXPECT_EQ treats
// minus zero as equal to zero, and the minus zero pattern differs from zero only in the top bit of
// the last byte.
TEST(RecIOExtended, KnownBytePatterns) {
    const Extended inf = std::numeric_limits<Extended>::infinity();
    const std::vector<ExtCase> cases = {
        {"one", 1.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {"minus one", -1.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xBF}},
        {"two", 2.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x40}},
        {"one and a half", 1.5L, {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F}},
        {"ten", 10.0L, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x02, 0x40}},
        {"zero", 0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"minus zero", -0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
        {"smallest denormal", std::ldexp(1.0L, -16445), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"largest denormal half", std::ldexp(1.0L, -16383), {0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0}},
        {"infinity", inf, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
        {"minus infinity", -inf, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtBytes(c.value), c.bytes) << c.name;
        const Extended back = ExtendedFromBytes(c.bytes.data());
        EXPECT_EQ(back, c.value) << c.name;
        EXPECT_EQ(std::signbit(back), std::signbit(c.value)) << c.name;
    }
}

// EXPECT_EQ cannot match a NaN, so the test checks that the exponent bytes are all ones, whatever
// the sign bit, and that reading back gives a NaN.
TEST(RecIOExtended, NaNKeepsItsClass) {
    const auto b = ExtBytes(std::numeric_limits<Extended>::quiet_NaN());
    EXPECT_EQ(b[9] & 0x7F, 0x7F);
    EXPECT_EQ(b[8], 0xFF);
    EXPECT_TRUE(std::isnan(ExtendedFromBytes(b.data())));
}

// Values that use every mantissa bit, the exponent limits and the smallest denormal must all read
// back exactly.
TEST(RecIOExtended, RoundTripsAwkwardValues) {
    for (Extended v : {0.1L, -123456.789L, 1e-4000L, 1e4000L, 3.14159265358979323846L,
                       std::numeric_limits<Extended>::min(), std::numeric_limits<Extended>::max(),
                       std::numeric_limits<Extended>::denorm_min()}) {
        const auto b = ExtBytes(v);
        EXPECT_EQ(ExtendedFromBytes(b.data()), v) << static_cast<double>(v);
    }
}

// Fields follow each other with no padding: 1 + 2 + 4 + 4 + 8 + 1 bytes make the twenty expected,
// and the reader must consume them all with nothing left over.
TEST(RecIOFields, IntegersRealsAndBooleansAreLittleEndian) {
    TRecWriter w;
    w.U8(0xAB);
    w.U16(0x1234);
    w.I32(-2);
    w.Single(1.0f);
    w.Double(-2.0);
    w.Bool(true);
    const std::vector<uint8_t> expect = {0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF,
                                         0x00, 0x00, 0x80, 0x3F, 0,    0,    0,
                                         0,    0,    0,    0,    0xC0, 0x01};
    ASSERT_EQ(w.Data(), expect);

    TRecReader r(w.Data());
    EXPECT_EQ(r.U8(), 0xAB);
    EXPECT_EQ(r.U16(), 0x1234);
    EXPECT_EQ(r.I32(), -2);
    EXPECT_EQ(r.Single(), 1.0f);
    EXPECT_EQ(r.Double(), -2.0);
    EXPECT_TRUE(r.Bool());
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(r.Remaining(), 0u);
}

// ShortStr writes a length byte and then exactly width bytes. A longer text is cut and its length
// byte set to the width; a shorter one is padded with zeros.
TEST(RecIOShortStr, WriterCutsAndPadsToWidth) {
    TRecWriter w;
    w.ShortStr("FREFILE3", 8);
    w.ShortStr("abcdefghij", 4);
    w.ShortStr("ab", 4);
    const std::vector<uint8_t> expect = {8,   'F', 'R', 'E', 'F', 'I', 'L', 'E', '3', 4,
                                         'a', 'b', 'c', 'd', 2,   'a', 'b', 0,   0};
    EXPECT_EQ(w.Data(), expect);
}

// The stored length 200 exceeds the width 3, so the reader returns three characters and advances
// by the width only, which leaves 7 as the next byte.
TEST(RecIOShortStr, ReaderClampsALengthByteLongerThanTheField) {
    const std::vector<uint8_t> data = {200, 'x', 'y', 'z', 7};
    TRecReader r(data);
    EXPECT_EQ(r.ShortStr(3), "xyz");
    EXPECT_EQ(r.U8(), 7);
    EXPECT_FALSE(r.Failed());
}

// The U16 fits. The U32 needs four bytes with one left, so it returns 0 and marks failure, and the
// failure sticks. A ShortStr of width 5 needs six bytes and fails the same way.
TEST(RecIOReader, ReadingPastTheEndFailsAndYieldsZero) {
    const std::vector<uint8_t> data = {1, 2, 3};
    TRecReader r(data);
    EXPECT_EQ(r.U16(), 0x0201);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_TRUE(r.Failed());
    EXPECT_EQ(r.U8(), 0); // stays failed even though one byte is left
    TRecReader s(data);
    EXPECT_EQ(s.ShortStr(5), "");
    EXPECT_TRUE(s.Failed());
}

} // namespace
