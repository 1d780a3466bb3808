// NAL units of H.264 and HEVC streams: finding them in a byte stream, and their payload as a
// parameter set reader sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class BitReader;

// What a sequence parameter set tells of the pictures: their size after cropping, and the frame
// rate of its timing information (0 when it carries none).
struct SequenceFacts {
    int width = 0;
    int height = 0;
    double frameRate = 0;
};

// The bytes without their emulation prevention bytes (the 03 of each 00 00 03).
std::vector<uint8_t> UnescapeNalPayload(std::span<const uint8_t> payload);

// The two NAL unit header layouts: H.264 (one byte, type in the low five bits) and HEVC (two
// bytes, type in bits 6 to 1 of the first).
enum class NalSyntax { kAvc, kHevc };

// Offset of the header of the first NAL unit of `type` at or after `from` in an Annex B byte
// stream (units after 00 00 01 start codes), or nothing.
std::optional<std::size_t> FindNalUnit(std::span<const uint8_t> stream, std::size_t from, NalSyntax syntax,
                                       int type);

// The NAL unit whose header is at `header`: up to the next start code, and at most 4 KiB (more
// than any parameter set holds), so a reader never copies the rest of the stream.
std::span<const uint8_t> NalUnitAt(std::span<const uint8_t> stream, std::size_t header);

// Video usability information, the same in H.264 and HEVC up to here: skips the aspect ratio,
// overscan, video signal type and chroma sample location fields.
void SkipVuiPictureFields(BitReader& r);

// The two 32-bit timing fields (num_units_in_tick, time_scale) as time_scale / num_units_in_tick;
// 0 when either is 0 or the reader ran out.
double ReadVuiTickRate(BitReader& r);
