// FLV reader with its AMF0 metadata.
#pragma once

#include <cstdio>

#include "probe/probe_types.h"

int RunFlv(std::FILE* file, MediaProbeResult* result);
