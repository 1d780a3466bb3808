// NAL units of H.264 and HEVC streams: finding them in a byte stream, and their payload as a
// parameter set reader sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The bytes without their emulation prevention bytes (the 03 of each 00 00 03).
std::vector<uint8_t> UnescapeNalPayload(std::span<const uint8_t> payload);

// The two NAL unit header layouts: H.264 (one byte, type in the low five bits) and HEVC (two
// bytes, type in bits 6 to 1 of the first).
enum class NalSyntax { kAvc, kHevc };

// Offset of the header of the first NAL unit of `type` at or after `from` in an Annex B byte
// stream (units after 00 00 01 start codes), or nothing.
std::optional<std::size_t> FindNalUnit(std::span<const uint8_t> stream, std::size_t from, NalSyntax syntax,
                                       int type);
