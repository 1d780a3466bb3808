// FLV reader: file header, tag headers, the first audio and video tags and the onMetaData tag.
#pragma once

#include <cstdio>
#include <string_view>

#include "probe/probe_types.h"

// Fills both stream records (always, even without audio or video tags), duration, overall bit rate
// (kilo = 1024), frame rate and the media data begin. -1 without a file or result, -2 when the
// first 5 bytes cannot be read, 0 when they do not begin with "FLV", else 1. The file position is
// restored.
int RunFlv(std::FILE* file, MediaProbeResult* result);

// Names of the audio tag's sound format and of the video tag's codec id; "" for others.
std::string_view FlvSoundFormatName(int format);
std::string_view FlvVideoCodecName(int codecId);
