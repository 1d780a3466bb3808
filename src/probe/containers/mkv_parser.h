// Matroska (and WebM) reader: segment information and track entries up to the first cluster.
#pragma once

#include <cstdio>

#include "probe/probe_types.h"

// Fills codecs, picture size, sample rate, channels, duration, overall bit rate and frame rate.
// The walk covers the whole file from offset 0 up to result->llFileLength. 1 on success; 0 when no
// audio or video track was found or the segment has no positive duration (the records found stay
// in the result). The file position is restored.
int RunMkv(std::FILE* file, MediaProbeResult* result);
