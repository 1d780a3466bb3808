// MPEG audio (MPEG-1, 2, 2.5; Layers I-III) frame search and header decoding.
#pragma once

#include <cstdint>
#include <cstdio>

#include "probe/probe_types.h"

// Finds the first frame from startOffset (or after a leading ID3v2 tag) and fills the audio record.
// checkOnly: the result of the frame search. Otherwise 1 whenever the file could be read.
int RunMp3(std::FILE* file, MediaProbeResult* result, bool checkOnly, int64_t startOffset);

// Describes the first MPEG audio frame at or after offset; 1 when one was found (and, without
// checkOnly, the audio record was created).
int ReadMPEGaudioInfo(std::FILE* file, MediaProbeResult* result, int64_t offset, bool checkOnly);

// What DescribeMPEGaudioHeader finds in one 4-byte header.
struct MpegHeaderDescription {
    int versionCode = 0;  // 10, 20 or 25
    int layer = 0;
    int crcFlag = 0;
    int bitRateKbps = 0;
    int sampleRate = 0;
    int frameSize = 0;
    int channels = 0;
    int durationSeconds = 0;
    char name[16] = {};  // "MPEG1L3" and the like
};

int DescribeMPEGaudioHeader(const uint8_t header4[4], MpegHeaderDescription* out, bool noDuration, int64_t dataSize,
                            bool strict);
