// ASF (wma, wmv, asf) reader: values fetched by object identifier search.
#pragma once

#include <cstdint>
#include <cstdio>

#include "probe/probe_types.h"

enum AsfStreamCode : int {
    SPVAL_HAS_AUDIO = 301,
    SPVAL_HAS_VIDEO = 302,
};

// Stream properties query; for 301 and 302, 1 when such a stream exists. For 208 `out` gets the
// four raw bytes of the FourCC.
int AsfStreamQuery(std::FILE* file, uint32_t* out, int code, bool restore);

int RunWma(std::FILE* file, MediaProbeResult* result);
int RunWmv(std::FILE* file, MediaProbeResult* result);
