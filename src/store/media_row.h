// The 648-byte record kept for one indexed file. It is written to disk as it lies in memory, so
// its layout is a file format: every offset below is fixed, little-endian, with no version field.
#pragma once

#include <cstddef>
#include <cstdint>

struct MediaRow {
    char sFileName[260];    // name without folder; empty marks a deleted row
    char sFileType[16];     // kind text of the probe ("mp3", "mkv", "m4v", ...)
    char sAudioCodec[32];
    char sVideoCodec[16];
    int32_t iSampleRate;    // Hz
    int32_t iAudioBitrate;  // kbit/s
    int32_t iChannels;
    int32_t iWidth;
    int32_t iHeight;
    int32_t iDuration;      // whole seconds
    int32_t iReserved;      // always 0
    int64_t llFileSize;     // low half at 352, high half at 356
    int32_t iFileBitrate;   // kbit/s
    int32_t iFrameRate100;  // frames per second times 100, truncated
    char sDirectory[260];   // folder without a trailing separator
    int32_t iAddedOrder;
    int32_t tModified;      // seconds since 1970 UTC
    int32_t tCreated;
    int32_t iMark;          // always 0
    int32_t iMediaType;     // media type code of the probe
};

static_assert(sizeof(MediaRow) == 648);
static_assert(offsetof(MediaRow, sFileName) == 0);
static_assert(offsetof(MediaRow, sFileType) == 260);
static_assert(offsetof(MediaRow, sAudioCodec) == 276);
static_assert(offsetof(MediaRow, sVideoCodec) == 308);
static_assert(offsetof(MediaRow, iSampleRate) == 324);
static_assert(offsetof(MediaRow, iAudioBitrate) == 328);
static_assert(offsetof(MediaRow, iChannels) == 332);
static_assert(offsetof(MediaRow, iWidth) == 336);
static_assert(offsetof(MediaRow, iHeight) == 340);
static_assert(offsetof(MediaRow, iDuration) == 344);
static_assert(offsetof(MediaRow, iReserved) == 348);
static_assert(offsetof(MediaRow, llFileSize) == 352);
static_assert(offsetof(MediaRow, iFileBitrate) == 360);
static_assert(offsetof(MediaRow, iFrameRate100) == 364);
static_assert(offsetof(MediaRow, sDirectory) == 368);
static_assert(offsetof(MediaRow, iAddedOrder) == 628);
static_assert(offsetof(MediaRow, tModified) == 632);
static_assert(offsetof(MediaRow, tCreated) == 636);
static_assert(offsetof(MediaRow, iMark) == 640);
static_assert(offsetof(MediaRow, iMediaType) == 644);

// A deleted row keeps its slot with an empty name.
inline bool IsLiveRow(const MediaRow& row) { return row.sFileName[0] != '\0'; }
