/*
 * TRecWriter appends little-endian bytes to its growing buffer, with wider values built from
 * narrower ones and the low half first. TRecReader walks a fixed range with a cursor: Take checks
 * every read and latches failure, so later reads also return zero. The extended-real converters
 * turn the 10-byte form into a long double value and back with frexp and ldexp.
 */
#include "core/RecIO.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

void TRecWriter::U8(uint8_t v) { buf_.push_back(v); }

void TRecWriter::U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
}

void TRecWriter::U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
}

void TRecWriter::Single(float v) { U32(std::bit_cast<uint32_t>(v)); }

void TRecWriter::Double(double v) {
    const auto b = std::bit_cast<uint64_t>(v);
    U32(static_cast<uint32_t>(b));
    U32(static_cast<uint32_t>(b >> 32));
}

void TRecWriter::Ext(Extended v) {
    uint8_t b[10];
    ExtendedToBytes(v, b);
    Bytes(b, 10);
}

void TRecWriter::ShortStr(std::string_view s, std::size_t width) {
    // A field always takes width + 1 bytes: "hello" at width 3 gives length 3 and "hel"; at width
    // 10 it gives length 5, "hello" and five zeros.
    const std::size_t n = std::min({s.size(), width, std::size_t{255}});
    U8(static_cast<uint8_t>(n));
    Bytes(s.data(), n);
    Zeros(width - n);
}

void TRecWriter::Bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    buf_.insert(buf_.end(), p, p + n);
}

void TRecWriter::Zeros(std::size_t n) { buf_.insert(buf_.end(), n, 0); }

bool TRecReader::Take(std::size_t n) {
    // Written as n > n_ - pos_ so the sum cannot overflow; pos_ never passes n_. Take only checks
    // and never advances.
    if (failed_ || n > n_ - pos_) {
        failed_ = true;
        return false;
    }
    return true;
}

uint8_t TRecReader::U8() {
    if (!Take(1))
        return 0;
    return p_[pos_++];
}

uint16_t TRecReader::U16() {
    if (!Take(2))
        return 0;
    const uint16_t v = static_cast<uint16_t>(p_[pos_] | (p_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

uint32_t TRecReader::U32() {
    if (!Take(4))
        return 0;
    uint32_t v = 0;
    // Built from the highest byte down, so the byte at pos_ ends up least significant.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p_[pos_ + static_cast<std::size_t>(i)];
    pos_ += 4;
    return v;
}

float TRecReader::Single() { return std::bit_cast<float>(U32()); }

double TRecReader::Double() {
    // Low word first; if either read fails, that half is zero and Failed() is set.
    const uint64_t lo = U32();
    const uint64_t hi = U32();
    return std::bit_cast<double>(lo | (hi << 32));
}

Extended TRecReader::Ext() {
    if (!Take(10))
        return 0;
    const Extended v = ExtendedFromBytes(p_ + pos_);
    pos_ += 10;
    return v;
}

std::string TRecReader::ShortStr(std::size_t width) {
    // If the length byte fails, the latched failure makes Take(width) fail too. The cursor always
    // moves by the full width, whatever the length.
    std::size_t len = U8();
    if (!Take(width))
        return {};
    if (len > width)
        len = width;
    std::string s(reinterpret_cast<const char*>(p_ + pos_), len);
    pos_ += width;
    return s;
}

void TRecReader::Bytes(void* out, std::size_t n) {
    // On failure the output is zero-filled and the cursor stays put.
    if (!Take(n)) {
        std::memset(out, 0, n);
        return;
    }
    std::memcpy(out, p_ + pos_, n);
    pos_ += n;
}

void TRecReader::Skip(std::size_t n) {
    if (Take(n))
        pos_ += n;
}

// Built from frexp/ldexp rather than the host layout so that the byte form is
// the same wherever long double is wider or narrower than 80 bits.
void ExtendedToBytes(Extended v, uint8_t out[10]) {
    // The sign is kept for zero, infinity and NaN; NaN is written with the top two mantissa bits
    // set.
    uint64_t mant = 0;
    uint16_t se = std::signbit(v) ? 0x8000 : 0;
    if (std::isnan(v)) {
        se |= 0x7FFF;
        mant = 0xC000000000000000ULL;
    } else if (std::isinf(v)) {
        se |= 0x7FFF;
        mant = 0x8000000000000000ULL;
    } else if (v != 0) {
        int e = 0;
        const Extended m = std::frexp(std::fabs(v), &e); // m in [0.5, 1)
        // frexp gives v = m·2^e with m in [0.5, 1), while this form stores 1.f·2^(exp−16383), so
        // the stored exponent is e − 1. For v = 1: m = 0.5, e = 1, biased 0x3FFF, mantissa
        // 0.5·2^64 = 2^63, with only the integer bit set.
        int biased = e - 1 + 16383;
        // An exponent too large for the 15-bit field is written as infinity.
        if (biased >= 0x7FFF) {
            se |= 0x7FFF;
            mant = 0x8000000000000000ULL;
        } else if (biased <= 0) {
            // Denormal: exponent field 0 means 2^-16382 with no integer bit.
            mant = static_cast<uint64_t>(std::ldexp(std::fabs(v), 16382 + 63));
        } else {
            mant = static_cast<uint64_t>(std::ldexp(m, 64));
            se |= static_cast<uint16_t>(biased);
        }
    }
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<uint8_t>(mant >> (8 * i));
    out[8] = static_cast<uint8_t>(se);
    out[9] = static_cast<uint8_t>(se >> 8);
}

// Reverses ExtendedToBytes: the mantissa is an integer scaled by 2^−63. Exponent 0x3FFF with
// mantissa 2^63 gives 1. With exponent all ones, the mantissa decides between infinity (no bits
// below the integer bit) and NaN.
Extended ExtendedFromBytes(const uint8_t in[10]) {
    uint64_t mant = 0;
    for (int i = 7; i >= 0; --i)
        mant = (mant << 8) | in[i];
    const uint16_t se = static_cast<uint16_t>(in[8] | (in[9] << 8));
    const bool neg = (se & 0x8000) != 0;
    const int exp = se & 0x7FFF;
    Extended v;
    if (exp == 0x7FFF) {
        const bool inf = (mant << 1) == 0;
        v = inf ? std::numeric_limits<Extended>::infinity()
                : std::numeric_limits<Extended>::quiet_NaN();
    } else if (exp == 0) {
        v = std::ldexp(static_cast<Extended>(mant), -16382 - 63);
    } else {
        v = std::ldexp(static_cast<Extended>(mant), exp - 16383 - 63);
    }
    return neg ? -v : v;
}
