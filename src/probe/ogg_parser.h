// Ogg Vorbis and OGM reader.
#pragma once

#include <cstdio>

#include "probe/probe_types.h"

int RunOgg(std::FILE* file, MediaProbeResult* result);
int RunOgm(std::FILE* file, MediaProbeResult* result);
