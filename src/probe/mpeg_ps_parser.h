// MPEG-1/MPEG-2 program stream reader.
#pragma once

#include <cstdio>

#include "probe/probe_types.h"

// checkOnly: 1 when a video sequence header lies in the examined bytes.
int RunMpg(std::FILE* file, MediaProbeResult* result, bool checkOnly);
