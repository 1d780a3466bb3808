// The WAVE format tag table: names for the 16-bit audio format tag that RIFF/AVI audio stream
// formats carry.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

struct WaveFormatRow {
    uint16_t tag;
    const char* shortName;  // at most 3 characters; "_" when the row has none
    const char* longName;
    const char* vendor;
};

// Every row, in ascending tag order.
std::span<const WaveFormatRow> WaveFormatTable();

// The row of an exact tag, or nothing.
std::optional<WaveFormatRow> FindWaveFormat(uint16_t tag);

// 1 when the tag is a row: copies the row's texts into the caller's buffers (each at least 64
// bytes; longName and vendor may be null and are then skipped). 0 otherwise, writing nothing.
int LookupWaveFormat(uint16_t tag, char* shortName, char* longName, char* vendor);

// One display name: the short name, or the long name when the row has no short name; "" for a tag
// outside the table.
const char* WaveFormatDisplayName(uint16_t tag);
