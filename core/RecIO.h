#pragma once
// Byte-exact reader and writer for the program's binary records.
//
// All values are little-endian. Reals come as 4-byte single, 8-byte double or
// the 10-byte x87 extended form (64-bit mantissa with explicit integer bit,
// 15-bit biased exponent, sign). Short strings are a length byte followed by
// exactly `width` characters; booleans are one byte (0 false, anything else
// true). Files are never read by casting structs.

#include "core/Konst.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TRecWriter {
public:
    void U8(uint8_t v);
    void U16(uint16_t v);
    void U32(uint32_t v);
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Single(float v);
    void Double(double v);
    void Ext(Extended v);
    void Bool(bool v) { U8(v ? 1 : 0); }
    // Length byte, then `width` characters; longer text is cut to `width`,
    // the unused tail is zero-filled.
    void ShortStr(std::string_view s, std::size_t width);
    void Bytes(const void* data, std::size_t n);
    void Zeros(std::size_t n);

    const std::vector<uint8_t>& Data() const { return buf_; }
    std::size_t Size() const { return buf_.size(); }
    void Clear() { buf_.clear(); }

private:
    std::vector<uint8_t> buf_;
};

// Reads from a byte range; every read past the end sets Failed() and yields
// zero, so a caller checks once after a record.
class TRecReader {
public:
    TRecReader(const uint8_t* data, std::size_t size) : p_(data), n_(size) {}
    explicit TRecReader(const std::vector<uint8_t>& v) : p_(v.data()), n_(v.size()) {}

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float Single();
    double Double();
    Extended Ext();
    bool Bool() { return U8() != 0; }
    // Reads the length byte and `width` characters; the length is clamped to
    // `width`, so a damaged length byte never reaches past the field.
    std::string ShortStr(std::size_t width);
    void Bytes(void* out, std::size_t n);
    void Skip(std::size_t n);

    std::size_t Pos() const { return pos_; }
    std::size_t Remaining() const { return n_ - pos_; }
    bool Failed() const { return failed_; }

private:
    bool Take(std::size_t n);
    const uint8_t* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

// The 10-byte extended form, independent of the host's long double layout.
void ExtendedToBytes(Extended v, uint8_t out[10]);
Extended ExtendedFromBytes(const uint8_t in[10]);
