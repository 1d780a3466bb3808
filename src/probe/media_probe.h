// The probe entry: decides a file's kind from its extension and first bytes and hands it to one
// parser.
#pragma once

#include <cstdint>
#include <cstdio>

#include "probe/probe_types.h"

// Media type code (1-8, 10, 11, 14, 15) or -1. `file` is open for binary reading, `result`
// fresh; `path` decides the extension (and the AVI reader reopens it).
int getMediaInfo(std::FILE* file, MediaProbeResult* result, const char* path);

// The kind text (a pointer into the kind table) or nullptr.
const char* getMediaType(std::FILE* file, const char* path);
const char* getMediaTypeOne(std::FILE* file, int index);
const char* getMediaTypeAll(std::FILE* file, int index);

// Extension index: -1 no path or unknown extension, 0 no dot, else 1..15.
int getExtIndex(const char* path);

// 1 when the buffer's first bytes look like a QuickTime/ISO atom.
int IsAtom(const uint8_t* buffer);

// Length of a leading ID3v2 tag including its 10-byte header, or 0. Leaves the file after the
// header when there is a tag, else at 0.
int getID3v2Size(std::FILE* file);

// Probes the file at path (opens and closes it); the convenience the tools and the row builder use.
int ProbeMediaFile(const char* path, MediaProbeResult* result);
