// Picture size and frame rate of an HEVC (H.265) stream from its sequence parameter set.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

struct HevcSequenceFacts {
    int width = 0;   // after the conformance window
    int height = 0;
    double frameRate = 0;  // from the timing information; 0 when the set carries none
};

// From one sequence parameter set NAL unit (its two header bytes first, emulation prevention
// bytes still in). Nothing when the set ends or breaks before the picture size, or the size is
// absurd; a set that ends later keeps the size without a frame rate.
std::optional<HevcSequenceFacts> ReadHevcSps(std::span<const uint8_t> nal);
