/*
 * QuicktimeParseFile returns 0 for any file and result, reading nothing.
 */
#include "probe/quicktime_parser.h"
int QuicktimeParseFile(std::FILE*, MediaProbeResult*) { return 0; }
