// What one probe fills for one file: the probe result and its owned stream records, the kind
// texts and the media type codes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

// One stream found by a parser. Audio: codec, sample rate, kbit/s, channels. Video: codec,
// width, height, kbit/s. i_val3 is parser-specific.
struct MediaStreamInfo {
    char s_cdc[64] = {};
    int32_t i_val0 = 0;
    int32_t i_val1 = 0;
    int32_t i_val2 = 0;
    int32_t i_val3 = 0;

    // Copies a codec name, cut to 63 characters.
    void SetCodec(std::string_view name);
};

// Filled by the dispatcher and one parser. The stream records are owned here and released with
// the result.
struct MediaProbeResult {
    std::unique_ptr<MediaStreamInfo> pAudio;
    std::unique_ptr<MediaStreamInfo> pVideo;
    const char* sKind = nullptr;  // one of the kind table's own texts
    int64_t llSize = 0;
    int32_t iBitrate = 0;
    int32_t iTagLength = 0;
    int64_t llFileLength = 0;
    int32_t iDuration = 0;
    int32_t iIndexEntries = 0;
    int32_t iDataBegin = 0;
    int64_t llDataEnd = 0;
    double dFrameRate = 0.0;

    // The audio or video record, created zero-filled when absent.
    MediaStreamInfo& Audio();
    MediaStreamInfo& Video();
};

// Media type codes returned by the probe and stored in rows.
enum MediaTypeCode : int {
    kMediaFail = -1,
    kMediaMp3 = 1,
    kMediaOgg = 2,
    kMediaWma = 3,
    kMediaWmv = 4,
    kMediaMpg = 5,
    kMediaAvi = 6,
    kMediaOgm = 7,
    kMediaMkv = 8,
    kMediaAsf = 9,
    kMediaM4a = 10,
    kMediaM4v = 11,
    kMediaMp4 = 12,
    kMediaMov = 13,
    kMediaFlv = 14,
    kMediaMts = 15,
};

// The fifteen kind texts, indexed 1 to 15; index 0 is "". The probe passes kinds around as
// pointers into this table and compares pointers.
extern const char* const kMediaKindTexts[16];

// The table text for an index, or nullptr outside 0..15.
const char* KindText(int index);

// The name of a media type code ("" for 0 and any code outside the table).
const char* MediaTypeName(int code);
