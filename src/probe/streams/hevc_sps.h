// Picture size and frame rate of an HEVC (H.265) stream from its sequence parameter set.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "probe/streams/nal_unit.h"

// From one sequence parameter set NAL unit (its two header bytes first, emulation prevention
// bytes still in). Nothing when the set ends or breaks before the picture size, or the size is
// absurd; a set that ends later keeps the size without a frame rate. The size is the one after
// the conformance window; the frame rate is time_scale / num_units_in_tick.
std::optional<SequenceFacts> ReadHevcSps(std::span<const uint8_t> nal);
