// MPEG-4 Part 2 visual: the video object layer header, which states the picture size and the
// time base of the stream.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "probe/streams/nal_unit.h"

// The picture size (and the frame rate where the layer states a fixed one) from the first video
// object layer header (start codes 00 00 01 20 to 2F) in `data` that reads. Nothing when there
// is none, or its shape is not rectangular.
std::optional<SequenceFacts> FindMpeg4VideoObjectLayer(std::span<const uint8_t> data);
