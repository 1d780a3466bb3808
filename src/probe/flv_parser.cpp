/*
 * Returns 0 at once, reading nothing and leaving the result untouched.
 */
#include "probe/flv_parser.h"
int RunFlv(std::FILE*, MediaProbeResult*) { return 0; }
