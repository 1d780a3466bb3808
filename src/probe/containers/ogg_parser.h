// Ogg Vorbis (ogg) and OGM (ogm) reader: the stream header pages at the start and the last page.
#pragma once

#include <cstdio>

#include "probe/probe_types.h"

// Both return 1 on success, 0 for a missing argument or an unreadable position, and a negative
// code when the file is not Vorbis in Ogg (-101 FLAC, -102 Speex, -110 other formats, -1 pages
// missing or broken). The position is restored.
int RunOgg(std::FILE* file, MediaProbeResult* result);
// The first page is an OGM video stream header, followed by a Vorbis stream.
int RunOgm(std::FILE* file, MediaProbeResult* result);
