// The bytes one ASF object search may look at, read once, and the object identifiers searched
// for. A whole probe runs its queries over one window instead of reading the file per query.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "probe/io/file_io.h"

using AsfId = std::array<uint8_t, 16>;

enum class AsfObject { kHeader, kFileProperties, kData, kSimpleIndex, kCodecList, kStreamProperties };

// The identifier of an object in its on-disk (little-endian GUID) layout.
const AsfId& AsfIdOf(AsfObject object);

inline constexpr const char* kAsfAudioStreamType = "F8699E40-5B4D-11CF-A8FD-00805F5C442B";
inline constexpr const char* kAsfVideoStreamType = "BC19EFC0-5B4D-11CF-A8FD-00805F5C442B";
// The stream type texts above in the on-disk layout.
const AsfId& AsfAudioStreamTypeId();
const AsfId& AsfVideoStreamTypeId();

// Every fixed field of an object lies within this many bytes after its identifier, so a window
// holds the fields of any object it finds.
inline constexpr int64_t kAsfFieldReach = 128;

// The header object's offset (0, or after an ID3v2 tag) with its size; -1 when the file does not
// begin with one.
int64_t AsfLocateHeader(std::FILE* file, uint64_t& size);

class AsfWindow {
public:
    // An object search from `from`: identifiers may start up to the end of the header object
    // (the first object of the file, after an ID3v2 tag if any; its size bounded), and at least
    // kAsfSearchWindow bytes on; never more than kAsfMaxHeaderReach bytes on.
    static AsfWindow ForSearch(std::FILE* file, int64_t from);
    // A search of exactly `window` bytes from `from`.
    static AsfWindow Fixed(std::FILE* file, int64_t from, int64_t window);

    bool valid() const { return from_ >= 0; }
    int64_t from() const { return from_; }
    // The header object's offset, or -1 when the file does not begin with one.
    int64_t headerStart() const { return headerStart_; }

    // Offset of the first identifier that starts at or after `at` and no later than the search
    // limit; -1 when there is none.
    int64_t Find(const AsfId& id, int64_t at) const;
    // The same by object; the first search of each object from the window's start is kept, as a
    // probe asks for the same objects many times.
    int64_t Find(AsfObject object, int64_t at) const;

    // The n bytes at an absolute offset, or an empty span when they are not all in the window.
    std::span<const uint8_t> Bytes(int64_t offset, std::size_t n) const;
    // Everything from `offset` to the window's end (empty outside the window).
    std::span<const uint8_t> Rest(int64_t offset) const;
    // Little-endian value of n (1..8) bytes at offset; false when they are not in the window.
    bool ReadLe(int64_t offset, int n, uint64_t& out) const;

private:
    int64_t from_ = -1;
    int64_t limit_ = -1;  // last offset an identifier may start at
    int64_t headerStart_ = -1;
    BlockBytes bytes_;  // from from_ on
    mutable std::array<int64_t, 6> firstFound_ = {-2, -2, -2, -2, -2, -2};  // -2: not searched yet
};
