// MPEG-1/MPEG-2 program stream reader (mpg, mpeg, vob).
#pragma once

#include <cstdint>
#include <cstdio>

#include "probe/probe_types.h"

// Reads the video sequence header (or, for H.264 video, its sequence parameter set), the first
// audio stream and the stream's length from the start and the end of the file. checkOnly: 1 when
// a video sequence header (or H.264 video behind a pack header) lies in the examined bytes, and
// nothing is filled. Otherwise 1 when one was found and the result was filled, 0 when there
// is none, an argument is missing or the position cannot be read. The position is restored.
int RunMpg(std::FILE* file, MediaProbeResult* result, bool checkOnly);

// Multiplexing overhead factor for a video and an audio bit rate (bit/s), interpolated in a table
// by audio rate and the decimal logarithm of the video rate in kbit/s; 0 when a rate is not
// positive.
double MuxFactor(int64_t videoBitsPerSecond, int64_t audioBitsPerSecond);
