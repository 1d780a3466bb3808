/*
 * RunAvi returns 0, reading no file and filling no result.
 */
#include "probe/avi_parser.h"
int RunAvi(const char*, MediaProbeResult*) { return 0; }
