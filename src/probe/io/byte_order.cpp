/*
 * Implements the byte-order readers and the ByteReader cursor. The free readers fold n bytes into
 * a 64-bit value, most or least significant first, and the 32-bit forms cut that result. Every
 * ByteReader read goes through take, which either hands back the next n bytes and moves past them,
 * or parks the cursor at the end and clears good. A failed read therefore never moves backward,
 * and later reads of one or more bytes fail too.
 */
#include "probe/io/byte_order.h"

#include <algorithm>
#include <cstring>

uint64_t ReadBigEndian64(const uint8_t* bytes, int n, bool sevenBit) {
    if (!bytes || n <= 0 || n > 8) return 0;
    uint64_t v = 0;
    // With sevenBit each byte adds 7 bits: 0x01 0x7F gives (1 << 7) | 0x7F = 255, where plain
    // reading gives 0x017F = 383.
    for (int i = 0; i < n; ++i) v = sevenBit ? (v << 7) | (bytes[i] & 0x7Fu) : (v << 8) | bytes[i];
    return v;
}

uint32_t ReadBigEndian(const uint8_t* bytes, int n, bool sevenBit) {
    return static_cast<uint32_t>(ReadBigEndian64(bytes, n, sevenBit));
}

uint64_t ReadLittleEndian64(const uint8_t* bytes, int n) {
    if (!bytes) return 0;
    // Unlike the big-endian form, n = 0 still reads one byte here, and n above 8 reads eight.
    n = std::clamp(n, 1, 8);
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | bytes[i];
    return v;
}

uint32_t ReadLittleEndian(const uint8_t* bytes, int n) { return static_cast<uint32_t>(ReadLittleEndian64(bytes, n)); }

bool ByteReader::take(std::size_t n, const uint8_t*& out) {
    if (n > remaining()) {
        pos_ = data_.size();
        good_ = false;
        out = nullptr;
        return false;
    }
    out = data_.data() + pos_;
    pos_ += n;
    return true;
}

bool ByteReader::seek(std::size_t offset) {
    if (offset > data_.size()) {
        pos_ = data_.size();
        good_ = false;
        return false;
    }
    pos_ = offset;
    return true;
}

bool ByteReader::skip(std::size_t n) {
    const uint8_t* p;
    return take(n, p);
}

uint8_t ByteReader::u8() {
    const uint8_t* p;
    return take(1, p) ? p[0] : 0;
}

uint64_t ByteReader::beN(int n) {
    if (n <= 0) return 0;
    // More than 8 bytes cannot fit in 64 bits, so good() is cleared without moving the cursor,
    // unlike a short read.
    if (n > 8) {
        good_ = false;
        return 0;
    }
    const uint8_t* p;
    return take(static_cast<std::size_t>(n), p) ? ReadBigEndian64(p, n) : 0;
}

uint16_t ByteReader::be16() { return static_cast<uint16_t>(beN(2)); }
uint32_t ByteReader::be24() { return static_cast<uint32_t>(beN(3)); }
uint32_t ByteReader::be32() { return static_cast<uint32_t>(beN(4)); }
uint64_t ByteReader::be64() { return beN(8); }

uint16_t ByteReader::le16() {
    const uint8_t* p;
    return take(2, p) ? static_cast<uint16_t>(ReadLittleEndian(p, 2)) : 0;
}
uint32_t ByteReader::le32() {
    const uint8_t* p;
    return take(4, p) ? ReadLittleEndian(p, 4) : 0;
}
uint64_t ByteReader::le64() {
    const uint8_t* p;
    return take(8, p) ? ReadLittleEndian64(p, 8) : 0;
}

std::span<const uint8_t> ByteReader::bytes(std::size_t n) {
    const uint8_t* p;
    if (!take(n, p)) return {};
    return {p, n};
}

bool ByteReader::peekIs(std::string_view tag) const { return BytesAre(data_, pos_, tag); }

ByteReader ByteReader::sub(std::size_t n) {
    // Takes only what remains: n = 10 with 4 left gives a 4-byte sub-reader that is itself good,
    // and clears this reader's good().
    const std::size_t avail = std::min(n, remaining());
    ByteReader out(data_.subspan(pos_, avail));
    pos_ += avail;
    if (avail < n) good_ = false;
    return out;
}

bool BytesAre(std::span<const uint8_t> bytes, std::size_t offset, std::string_view tag) {
    // The offset is checked first, so bytes.size() - offset cannot wrap below zero.
    return offset <= bytes.size() && tag.size() <= bytes.size() - offset &&
           std::memcmp(bytes.data() + offset, tag.data(), tag.size()) == 0;
}
