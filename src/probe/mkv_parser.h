// Matroska (and WebM) reader.
#pragma once

#include <cstdio>

#include "probe/probe_types.h"

int RunMkv(std::FILE* file, MediaProbeResult* result);
