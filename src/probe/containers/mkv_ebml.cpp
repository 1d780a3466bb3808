/*
 * Reads EBML numbers and values from a Matroska file through a byte window that is refilled from
 * the file at reader.offset. EnsureBufferHasEnoughData keeps the bytes at the offset in the
 * window. i64ReadEBML decodes a variable-length number there and moves the offset past it, while
 * the value readers leave the offset where it is. Failures put text in reader.error, and the
 * number reader also moves the offset to endOffset.
 */
#include "probe/containers/mkv_ebml.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "probe/io/byte_order.h"
#include "probe/io/file_io.h"

namespace {


// Text longer than 1023 characters is cut by snprintf.
template <typename... Args>
void SetError(MkvReader& reader, const char* format, Args... args) {
    char text[1024];
    std::snprintf(text, sizeof text, format, args...);
    reader.error = text;
}

// Length in bytes of the EBML number that begins with `first`; 0 for a first byte of 0.
int EbmlLength(uint8_t first) { return first == 0 ? 0 : std::countl_zero(first) + 1; }

// The next n value bytes at the offset, refilling the window when they cross its end; empty when
// the file ends first.
std::span<const uint8_t> ValueBytes(MkvReader& reader, EbmlWindow& window, std::size_t n) {
    // Only 1 to kEbmlHeaderNeed bytes are served.
    if (n == 0 || n > static_cast<std::size_t>(kEbmlHeaderNeed)) return {};
    const int need = static_cast<int>(n);
    if (!EnsureBufferHasEnoughData(reader, window, need)) return {};
    int64_t p = reader.offset - window.start;
    if (p < 0 || p + need > window.length) {
        // Reused window that ends inside the value: read it again from the value's start.
        window.length = 0;
        if (!EnsureBufferHasEnoughData(reader, window, need)) return {};
        p = reader.offset - window.start;
        // Still short after a fresh read: the file ends inside the value.
        if (p < 0 || p + need > window.length) return {};
    }
    return std::span<const uint8_t>(window.bytes).subspan(static_cast<std::size_t>(p), n);
}

// Values beyond float range, infinities included, become the largest float of their sign instead
// of infinity; NaN stays NaN.
float SaturatedFloat(double v) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(std::clamp(v, -kMax, kMax));
}

}  // namespace

// Keeps at least need + 1 bytes past the offset. With window start 1000, length 4096 and offset
// 5000, 96 bytes are left, so a need of 100 refills from 5000.
int EnsureBufferHasEnoughData(MkvReader& reader, EbmlWindow& window, int need) {
    need = std::clamp(need, 1, kEbmlRefillBytes);
    const int64_t p = reader.offset - window.start;
    if (p >= 0 && p < static_cast<int64_t>(window.length) - need) return 1;
    // The window already ends where the file does: a refill could bring nothing more.
    if (window.reachesEnd && p >= 0 && p < window.length) return 1;

    // Emptied first, so a failed seek or read leaves no stale bytes.
    window.length = 0;
    window.reachesEnd = false;
    if (!FileSeek64(reader.file, reader.offset)) {
        SetError(reader, "fread error %d Bytes Read or feof?%d", 0, 1);
        return 0;
    }
    window.start = reader.offset;
    // need was clamped to at most kEbmlRefillBytes, so a full refill is always asked for.
    const std::size_t want = static_cast<std::size_t>(std::max(need, kEbmlRefillBytes));
    const std::size_t got = ReadHere(reader.file, std::span<uint8_t>(window.bytes.data(), want));
    window.length = static_cast<int32_t>(got);
    // A short read means the file ended, which the check above uses to skip refills that could
    // bring nothing.
    window.reachesEnd = got < want;
    if (got < 1) {
        SetError(reader, "fread error %d Bytes Read or feof?%d", static_cast<int>(got), std::feof(reader.file) ? 1 : 0);
        return 0;
    }
    return 1;
}

bool EBML2Int64(std::span<const uint8_t> bytes, int64_t& out) {
    if (bytes.empty() || bytes.size() > 8) return false;
    const int length = EbmlLength(bytes[0]);
    // The span must hold exactly the length that the first byte gives.
    if (length == 0 || static_cast<std::size_t>(length) != bytes.size()) return false;
    // The marker is the highest set bit of the first byte; for 8-byte numbers it is the whole byte.
    const uint64_t firstBits = length == 8 ? 0u : (bytes[0] & ((0x80u >> (length - 1)) - 1u));
    uint64_t value = firstBits;
    for (int i = 1; i < length; ++i) value = (value << 8) | bytes[static_cast<std::size_t>(i)];
    out = static_cast<int64_t>(value);  // at most 56 bits, never negative
    return true;
}

// The first byte must already be in the window, and a refill happens only when the number crosses
// the window's end. Returns -1 on failure, a value that no decoded number can take.
int64_t i64ReadEBML(MkvReader& reader, EbmlWindow& window) {
    int64_t p = reader.offset - window.start;
    if (p >= window.length) {
        SetError(reader, "actual_offset(%d) >= pzEbml->iLength(%d)", static_cast<int>(p), window.length);
        return -1;
    }
    if (p < 0) {
        SetError(reader, "actual_offset(%d) < 0", static_cast<int>(p));
        return -1;
    }
    const uint8_t first = window.bytes[static_cast<std::size_t>(p)];
    const int length = EbmlLength(first);
    if (length == 0) {
        SetError(reader, "invalid EBML integer (leading 0x00) at %lld,%d", static_cast<long long>(reader.offset),
                 static_cast<int>(p));
        // Bad data ends reading by moving the offset to endOffset.
        reader.offset = reader.endOffset;
        return -1;
    }
    if (p + length > window.length) {
        // The number crosses the end of the window: refill from its first byte.
        window.length = 0;
        if (!EnsureBufferHasEnoughData(reader, window, length)) {
            reader.offset = reader.endOffset;
            return -1;
        }
        p = reader.offset - window.start;
        if (p + length > window.length) {
            SetError(reader, "EBML integer cut by the end of the file at %lld", static_cast<long long>(reader.offset));
            reader.offset = reader.endOffset;
            return -1;
        }
    }
    int64_t value = 0;
    const auto bytes = std::span<const uint8_t>(window.bytes).subspan(static_cast<std::size_t>(p),
                                                                        static_cast<std::size_t>(length));
    if (!EBML2Int64(bytes, value)) {
        return -1;
    }
    reader.offset += length;
    return value;
}

// A 1- to 8-byte big-endian value keeps its low 32 bits: 0x01 00 00 00 02 gives 2. The offset does
// not move.
bool ReadEbmlUnsigned(MkvReader& reader, EbmlWindow& window, int64_t size, uint32_t& out) {
    if (size < 1 || size > 8) return false;
    const auto bytes = ValueBytes(reader, window, static_cast<std::size_t>(size));
    if (bytes.empty()) return false;
    out = static_cast<uint32_t>(ReadBigEndian64(bytes.data(), static_cast<int>(size)));
    return true;
}

// Only 4- and 8-byte floats are read; an 8-byte value is narrowed with saturation.
bool ReadEbmlFloat(MkvReader& reader, EbmlWindow& window, int64_t size, float& out) {
    if (size != 4 && size != 8) return false;
    const auto bytes = ValueBytes(reader, window, static_cast<std::size_t>(size));
    if (bytes.empty()) return false;
    if (size == 4) {
        out = std::bit_cast<float>(ReadBigEndian(bytes.data(), 4));
    } else {
        out = SaturatedFloat(std::bit_cast<double>(ReadBigEndian64(bytes.data(), 8)));
    }
    return true;
}

// A size of 0 gives empty text without reading; longer text is cut to kEbmlTextMax bytes and at
// the first NUL.
bool ReadEbmlText(MkvReader& reader, EbmlWindow& window, int64_t size, std::string& out) {
    if (size < 0) return false;
    if (size == 0) {
        out.clear();
        return true;
    }
    const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(size, static_cast<int64_t>(kEbmlTextMax)));
    const auto bytes = ValueBytes(reader, window, n);
    if (bytes.empty()) return false;
    const auto* chars = reinterpret_cast<const char*>(bytes.data());
    out.assign(chars, strnlen(chars, n));
    return true;
}
