// H.264 video in a program stream, as GStreamer's mpegpsmux and some recorders write it: no MPEG
// video sequence header anywhere, the picture size in the stream's sequence parameter set.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "probe/streams/avc_sps.h"

// The picture size from the first sequence parameter set in the payloads of the first video
// stream of `head`. Nothing unless `head` starts with a valid pack header and such a set is there.
std::optional<AvcPictureSize> FindAvcInProgramStream(std::span<const uint8_t> head);
