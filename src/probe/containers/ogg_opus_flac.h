// Opus and FLAC streams in Ogg: the identification header on the first page, the end of the header
// packets, and the last page's granule position.
#pragma once

#include <cstdio>
#include <optional>

#include "probe/containers/ogg_pages.h"
#include "probe/probe_types.h"

// Reads the stream whose first page ParseOggPageHeader just read into `info` when that page opens
// an Opus stream ("OpusHead") or a FLAC one (0x7F "FLAC", or the older mapping's "fLaC"). Nothing
// when it is neither, or the page was no page or too long to read. Otherwise 1 with the audio record filled (codec "opus" or "flac", sample rate,
// kbit/s, channels; iBitrate and iDuration unless the result already has an audio record), -1
// when the headers are cut or broken, -110 for an Opus version this reader does not know.
std::optional<int> ReadOpusOrFlacInOgg(std::FILE* file, MediaProbeResult* result, OggStreamInfo& info);
