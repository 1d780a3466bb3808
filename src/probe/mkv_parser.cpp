/*
 * RunMkv returns 0 without reading its file or result.
 */
#include "probe/mkv_parser.h"
int RunMkv(std::FILE*, MediaProbeResult*) { return 0; }
