/*
 * RunMp3 skips a leading ID3v2 tag when it is given no start offset, seeks to where the audio
 * begins and hands that offset to ReadMPEGaudioInfo. ReadMPEGaudioInfo opens a FrameWindow on the
 * file at that offset and lets FindMPEGaudioSync look in it for the first frame that a frame of
 * the same stream follows. It then copies that frame's version, layer, sample rate, bit rate and
 * channels into the audio record and works out a duration from the bytes after the frame.
 */
#include "probe/containers/mpeg_audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "probe/io/file_io.h"
#include "probe/media_probe.h"
#include "probe/containers/mpeg_audio_info.h"

namespace {

// "V1.0L3", "V2.5L2": written by hand so that no locale changes the decimal point.
void SetCodecName(MediaStreamInfo& audio, int versionTenths, int layer) {
    char name[32];
    std::snprintf(name, sizeof name, "V%d.%dL%d", versionTenths / 10, versionTenths % 10, layer);
    audio.SetCodec(name);
}

// Rounds bit/s to kbit/s, for example 127500 to 128; the 0 that free-format streams leave in
// audioBitRate gives 0.
int KbpsRounded(int bitRate) {
    if (bitRate < 1) return 0;
    return static_cast<int>(std::lround(bitRate / 1000.0));
}

}  // namespace

int ReadMPEGaudioInfo(std::FILE* file, MediaProbeResult* result, int64_t offset, bool checkOnly) {
    if (!file || !result) return 0;
    PositionGuard guard(file);
    if (!guard.ok() || offset < 0) return 0;

    MpegAudioInfo info;
    info.fileLength = FileLength64(file);
    // When offset lies past the end of the file the length comes out negative, and FrameWindow
    // clamps it to 0.
    FrameWindow window(file, offset, std::min(info.fileLength - offset, kMpegSyncWindow + kMpegWindowSlack));
    info.window = &window;
    const int found = FindMPEGaudioSync(info, offset);
    // The window is a local, so the pointer is cleared before the function returns.
    info.window = nullptr;
    if (checkOnly) return found;
    // An audio record that is already present is left alone, and the call reports 0.
    if (!found || result->pAudio) return 0;

    MediaStreamInfo& audio = result->Audio();
    SetCodecName(audio, info.versionTenths, info.layer);
    audio.i_val0 = info.reportedSampleRate;
    audio.i_val1 = KbpsRounded(info.audioBitRate);
    audio.i_val2 = info.reportedChannels;
    result->iBitrate = audio.i_val1;
    if (info.audioBitRate > 0) {
        // Unsigned, so that no length can overflow; the field keeps the low 32 bits.
        const uint64_t bytes = static_cast<uint64_t>(std::max<int64_t>(info.fileLength - info.frameOffset, 0));
        // For example, 4,000,000 bytes at 128000 bit/s give 32,000,000 / 128000 = 250 seconds,
        // truncated toward zero.
        const uint64_t seconds = bytes * 8u / static_cast<uint64_t>(info.audioBitRate);
        result->iDuration = static_cast<int32_t>(static_cast<uint32_t>(seconds));
    }
    return 1;
}

int RunMp3(std::FILE* file, MediaProbeResult* result, bool checkOnly, int64_t startOffset) {
    if (!file || !result) return 0;
    PositionGuard guard(file);
    if (!guard.ok()) return 0;

    int tagLength = 0;
    // Only a start offset of 0 makes it look for a tag; a caller-given offset leaves iDataBegin at
    // 0.
    if (startOffset == 0) {
        tagLength = getID3v2Size(file);
        startOffset = tagLength;
    }
    FileSeek64(file, startOffset);
    result->iDataBegin = tagLength;

    const int found = ReadMPEGaudioInfo(file, result, startOffset, checkOnly);
    if (checkOnly) return found;
    result->llDataEnd = result->llFileLength;
    return 1;
}
