// QuickTime and ISO media (mp4, m4a, m4v, mov, 3gp) atom reader.
#pragma once

#include <cstdio>

#include "probe/probe_types.h"

int QuicktimeParseFile(std::FILE* file, MediaProbeResult* result);
