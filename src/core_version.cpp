// The program's version, compiled in from the build's project version.
#include "core_version.h"

const char* const kTovaluxVersion = TOVALUX_VERSION;
