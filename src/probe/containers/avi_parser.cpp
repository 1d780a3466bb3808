#include "probe/containers/avi_parser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

#include "probe/containers/avi_reader.h"
#include "probe/streams/wave_formats.h"

namespace {

// Low 32 bits of a whole number of seconds, as the duration field keeps them.
int32_t Low32(double seconds) {
    if (!(seconds > 0)) return 0;
    const double wrapped = std::fmod(std::trunc(seconds), 4294967296.0);
    return static_cast<int32_t>(static_cast<uint32_t>(wrapped));
}

// Play time in seconds as the headers give it: the video frames over the frame rate, or, in a file
// without video, the first audio stream's length over its rate.
double ExactSeconds(const AviReader& r) {
    if (r.frameRate > 0) return r.videoFrames / r.frameRate;
    const AviTrack& audio = r.tracks[0];
    if (!r.haveVideoHeader && r.audioTracks > 0 && audio.rate > 0 && audio.scale > 0)
        return static_cast<double>(audio.length) * audio.scale / audio.rate;
    return 0;
}

}  // namespace

int RunAvi(const char* path, MediaProbeResult* result) {
    if (!path || !result) return 0;
    const std::unique_ptr<AviReader> reader = OpenAviFile(path);
    if (!reader) return 0;
    const AviReader& r = *reader;

    MediaStreamInfo audio;
    MediaStreamInfo video;
    const AviTrack& first = r.tracks[0];
    // Tag 0 is a row too: a file without audio names its audio "unknown".
    const uint16_t tag = static_cast<uint16_t>(first.formatTag);
    if (FindWaveFormat(tag)) audio.SetCodec(WaveFormatDisplayName(tag));
    audio.i_val0 = first.sampleRate;
    audio.i_val1 = first.bitRateKbps;
    audio.i_val2 = first.channels;

    video.SetCodec(std::string_view(r.compressor2, strnlen(r.compressor2, 4)));
    video.i_val0 = r.width;
    video.i_val1 = r.height;

    const double seconds = ExactSeconds(r);
    if (seconds > 0) result->iDuration = Low32(seconds);
    result->iIndexEntries = r.indexEntries;

    if (result->iDuration != 0) {
        // Over the exact play time where the headers give one: whole seconds would overstate a
        // short file's rate by up to half.
        const double divisor = seconds > 0 ? seconds : static_cast<double>(static_cast<uint32_t>(result->iDuration));
        const double kbps = static_cast<double>(result->llFileLength - result->iTagLength) * 8.0 / divisor / 1000.0;
        result->iBitrate = kbps >= 2147483647.0 ? 2147483647 : kbps <= -2147483647.0 ? 0 : static_cast<int32_t>(kbps);
        // Without a video stream whatever is left over is no video rate.
        if (r.haveVideoHeader) {
            const int64_t rest = int64_t{result->iBitrate} - audio.i_val1;
            video.i_val2 = rest > 0 ? static_cast<int32_t>(rest) : 0;
        }
    }

    if (!result->pAudio) result->pAudio = std::make_unique<MediaStreamInfo>(audio);
    if (!result->pVideo) result->pVideo = std::make_unique<MediaStreamInfo>(video);

    result->iDataBegin = static_cast<int32_t>(r.moviStart);
    // The payload ends where the index begins, or at the end of the movi list without one.
    if (r.idx1Offset > 0)
        result->llDataEnd = r.idx1Offset - 4;
    else if (r.moviStart > 0)
        result->llDataEnd = r.fileSize >= 0 ? std::min(r.moviEnd, r.fileSize) : r.moviEnd;
    result->dFrameRate = r.frameRate;
    return 1;
}
