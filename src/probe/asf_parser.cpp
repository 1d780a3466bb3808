/*
 * Each entry point returns 0, reading nothing and filling no result.
 */
#include "probe/asf_parser.h"
int AsfStreamQuery(std::FILE*, uint32_t*, int, bool) { return 0; }
int RunWma(std::FILE*, MediaProbeResult*) { return 0; }
int RunWmv(std::FILE*, MediaProbeResult*) { return 0; }
