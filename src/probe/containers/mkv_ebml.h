// EBML reading for the Matroska reader: variable-length numbers and element values, taken from a
// window of the file that is refilled as the walk moves on. Nothing here reads outside the window.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

// One refill reads this much; an element header is read only once this many bytes (or the rest of
// the file) lie in the window from the current offset.
inline constexpr int kEbmlRefillBytes = 32768;
inline constexpr int kEbmlHeaderNeed = 1024;
// Longest text value kept (CodecID).
inline constexpr std::size_t kEbmlTextMax = 127;

// The walk's position in the file.
struct MkvReader {
    std::FILE* file = nullptr;
    int64_t endOffset = 0;  // file length
    int64_t offset = 0;     // current read position
    std::string error;      // last error text; kept for diagnosis only
};

// The part of the file held in memory.
struct EbmlWindow {
    // Not zeroed first (a file's walk needs one window): only the bytes a refill wrote are read.
    std::unique_ptr<uint8_t[]> storage = std::make_unique_for_overwrite<uint8_t[]>(kEbmlRefillBytes);
    std::span<uint8_t> bytes{storage.get(), static_cast<std::size_t>(kEbmlRefillBytes)};
    int64_t start = 0;        // file offset of bytes[0]
    int32_t length = 0;       // valid bytes
    bool reachesEnd = false;  // the last refill stopped at the end of the file
};

// 1 when at least `need` bytes from the reader's offset are in the window, refilling it from the
// offset when not. Near the end of the file the refill succeeds with whatever remains (at least one
// byte), so callers still check that what they read lies within `length`. 0 when nothing could be
// read there (error text set).
int EnsureBufferHasEnoughData(MkvReader& reader, EbmlWindow& window, int need = kEbmlHeaderNeed);

// The EBML number at the reader's offset, marker bit removed; advances the offset past it. -1 when
// the offset lies outside the window, the first byte is 0 (the offset then jumps to the end, which
// ends every walk) or the number is cut by the end of the file (the same).
int64_t i64ReadEBML(MkvReader& reader, EbmlWindow& window);

// Converts the bytes of one EBML number (their count being its length) with the marker bit removed.
// False when the first byte is 0 or the count does not match the length that byte announces.
bool EBML2Int64(std::span<const uint8_t> bytes, int64_t& out);

// Element values of `size` bytes at the reader's offset. The offset does not move (the walk goes
// on at the element end). A value that crosses the end of the window refills it; a value cut by
// the end of the file, or of a size the type does not allow, leaves `out` unchanged and gives false.
// Unsigned integers of 1 to 8 bytes, low 32 bits kept.
bool ReadEbmlUnsigned(MkvReader& reader, EbmlWindow& window, int64_t size, uint32_t& out);
// IEEE 754 floats of 4 or 8 bytes, kept in single precision (saturated to its range).
bool ReadEbmlFloat(MkvReader& reader, EbmlWindow& window, int64_t size, float& out);
// Text up to its first NUL, at most kEbmlTextMax characters.
bool ReadEbmlText(MkvReader& reader, EbmlWindow& window, int64_t size, std::string& out);
