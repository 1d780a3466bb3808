/*
 * Holds the kind text table and the result helpers: a bounded codec copy, audio and video records
 * created on first use, and range-checked table lookups.
 */
#include "probe/probe_types.h"

#include <algorithm>
#include <cstring>

const char* const kMediaKindTexts[16] = {"",    "mp3", "ogg", "wma", "wmv", "mpg", "avi", "ogm",
                                         "mkv", "asf", "m4a", "m4v", "mp4", "mov", "flv", "mts"};

void MediaStreamInfo::SetCodec(std::string_view name) {
    // Zeroing first keeps the copy NUL-terminated, so a 70-character name keeps only its first 63.
    std::memset(s_cdc, 0, sizeof s_cdc);
    const std::size_t n = std::min(name.size(), sizeof s_cdc - 1);
    std::memcpy(s_cdc, name.data(), n);
}

MediaStreamInfo& MediaProbeResult::Audio() {
    if (!pAudio) pAudio = std::make_unique<MediaStreamInfo>();
    return *pAudio;
}

MediaStreamInfo& MediaProbeResult::Video() {
    if (!pVideo) pVideo = std::make_unique<MediaStreamInfo>();
    return *pVideo;
}

const char* KindText(int index) { return (index >= 0 && index <= 15) ? kMediaKindTexts[index] : nullptr; }

// Outside the table, KindText(16) gives nullptr while this gives "".
const char* MediaTypeName(int code) { return (code >= 0 && code <= 15) ? kMediaKindTexts[code] : ""; }
