// The program's version, compiled in from the build's project version.
extern const char* const kTovaluxVersion;
const char* const kTovaluxVersion = TOVALUX_VERSION;
