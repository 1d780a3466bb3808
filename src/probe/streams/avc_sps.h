// Picture size and frame rate of an H.264 stream from its sequence parameter set.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "probe/streams/nal_unit.h"

struct AvcPictureSize {
    int width = 0;
    int height = 0;
};

// From one sequence parameter set NAL unit (its header byte first, emulation prevention bytes
// still in). The frame cropping is applied, so a 640x360 stream coded as 640x368 macroblocks
// reads 640x360. Nothing when the set ends or breaks before the size, or the size is absurd.
// The frame rate is time_scale / (2 x num_units_in_tick).
std::optional<SequenceFacts> ReadAvcSps(std::span<const uint8_t> nal);
// The same, the picture size alone.
std::optional<AvcPictureSize> ReadAvcSpsPictureSize(std::span<const uint8_t> nal);

// As the FLV reader hands the set over: the low byte of the set's 16-bit length, then the NAL unit
// (whatever follows the set does not change the result).
std::optional<AvcPictureSize> ReadAvcPictureSize(std::span<const uint8_t> bytes);
