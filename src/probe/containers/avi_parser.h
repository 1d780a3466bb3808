// RIFF/AVI reader.
#pragma once

#include "probe/probe_types.h"

// Reopens the file by path and fills the probe result; 1 on success.
int RunAvi(const char* path, MediaProbeResult* result);
