// Byte-order readers and a bounds-checked cursor over a byte buffer. Every parser reads through
// these, so no parser indexes a buffer by itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Unsigned value of n bytes, most significant first. With sevenBit each byte gives its seven low
// bits (ID3v2 sizes). n = 0 or no bytes: 0; n above 4 is read as 64 bits and cut to 32.
uint32_t ReadBigEndian(const uint8_t* bytes, int n, bool sevenBit = false);
// The same for n up to 8; n above 8: 0.
uint64_t ReadBigEndian64(const uint8_t* bytes, int n, bool sevenBit = false);
// Unsigned value of n bytes, least significant first; n is clamped to 1..8, result cut to 32 bits.
uint32_t ReadLittleEndian(const uint8_t* bytes, int n);
uint64_t ReadLittleEndian64(const uint8_t* bytes, int n);

// A cursor over a buffer. A read past the end yields 0 (or an empty span), leaves the cursor at
// the end and clears good(); so a parser checks good() once after a group of reads.
class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}
    ByteReader(const uint8_t* data, std::size_t size) : data_(data, size) {}

    std::size_t size() const { return data_.size(); }
    std::size_t pos() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    bool good() const { return good_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    std::span<const uint8_t> data() const { return data_; }

    // Moves to an absolute offset; past the end fails.
    bool seek(std::size_t offset);
    bool skip(std::size_t n);

    uint8_t u8();
    uint16_t be16();
    uint32_t be24();
    uint32_t be32();
    uint64_t be64();
    uint16_t le16();
    uint32_t le32();
    uint64_t le64();
    // Big-endian value of n (0..8) bytes.
    uint64_t beN(int n);

    // The next n bytes, or an empty span (and good() false) when fewer remain.
    std::span<const uint8_t> bytes(std::size_t n);
    // True when the next bytes equal `tag` (does not move).
    bool peekIs(std::string_view tag) const;
    // A sub-reader over the next n bytes (clamped to what remains; short clears good()).
    ByteReader sub(std::size_t n);

private:
    bool take(std::size_t n, const uint8_t*& out);

    std::span<const uint8_t> data_;
    std::size_t pos_ = 0;
    bool good_ = true;
};

// True when `bytes` at offset begins with `tag` (bounds-checked).
bool BytesAre(std::span<const uint8_t> bytes, std::size_t offset, std::string_view tag);
