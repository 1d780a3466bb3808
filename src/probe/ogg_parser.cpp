/*
 * RunOgg and RunOgm both return 0 and read neither argument.
 */
#include "probe/ogg_parser.h"
int RunOgg(std::FILE*, MediaProbeResult*) { return 0; }
int RunOgm(std::FILE*, MediaProbeResult*) { return 0; }
