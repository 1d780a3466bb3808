// The program's version, the build's project version ("major.minor.patch").
#pragma once

extern const char* const kTovaluxVersion;
