/*
 * RunMpg returns 0 for any file, result and checkOnly flag.
 */
#include "probe/mpeg_ps_parser.h"
int RunMpg(std::FILE*, MediaProbeResult*, bool) { return 0; }
