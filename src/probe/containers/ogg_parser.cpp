#include "probe/containers/ogg_parser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "diag/debug_log.h"
#include "probe/io/byte_order.h"
#include "probe/io/file_io.h"
#include "probe/containers/ogg_opus_flac.h"
#include "probe/containers/ogg_pages.h"

namespace {

constexpr const char* kProbeLog = nullptr;  // silent diagnostics

// Below this overall rate an OGM file's figures are taken as unusable.
constexpr int32_t kMinimumOgmKbps = 11;

// OGM stream header: packet type, "video" and padding to 8 bytes, subtype (4), header size (4),
// time unit in 100 ns (8), samples per unit (8), default length (4), buffer size (4), bits per
// sample (2), padding (2), width (4), height (4).
constexpr std::size_t kOgmSubtype = 9;
constexpr std::size_t kOgmTimeUnit = 17;
constexpr std::size_t kOgmWidth = 45;
constexpr std::size_t kOgmHeight = 49;
constexpr double kHundredNanosecondsPerSecond = 10000000.0;

int32_t ClampToInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int64_t ClampToInt64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(v);
}

// Bytes between the end of the comments and the last page; none when the last page found lies
// before it (a file cut within its headers). Large comments (pictures) would otherwise count as
// audio and inflate the rate many times over.
int64_t DataSpan(const OggStreamInfo& info) {
    const int64_t begin = std::max(info.dataBegin, info.commentEnd);
    return info.dataEnd > begin ? info.dataEnd - begin : 0;
}

// The rate the Vorbis header announces: the nominal one, else the middle of the limits.
double AnnouncedBitRate(const OggStreamInfo& info) {
    if (info.nominalBitRate >= 1) return info.nominalBitRate;
    if (info.minimumBitRate >= 0 && info.maximumBitRate >= 0)
        return (static_cast<double>(info.minimumBitRate) + info.maximumBitRate) * 0.5;
    return 0;
}

int32_t Kbps(double bitRate) { return bitRate > 0 ? ClampToInt32(std::ceil(bitRate / 1000)) : 0; }

void StoreAudio(MediaProbeResult* result, const OggStreamInfo& info) {
    MediaStreamInfo& audio = result->Audio();
    audio.SetCodec(info.format);
    audio.i_val0 = info.sampleRate;
    audio.i_val1 = Kbps(info.bitRate);
    audio.i_val2 = info.channels;
    audio.i_val3 = info.bitRateKind;
}

// The comment header page follows the identification header: read it and set dataBegin.
int ReadCommentPage(std::FILE* file, OggStreamInfo& info) {
    DebugLog(kProbeLog, "Page 2 - Comment Header\n");
    if (ParseOggPageHeader(file, info) != 1) return -1;
    if (info.format != "vorbis") return info.format == "fLaC" ? -101 : info.format == "Speex" ? -102 : -110;
    return ReadCommentHeaderPage(file, info);
}

int64_t StreamLength(std::FILE* file, const MediaProbeResult* result) {
    return result->llFileLength > 0 ? result->llFileLength : FileLength64(file);
}

}  // namespace

int RunOgg(std::FILE* file, MediaProbeResult* result) {
    if (!file || !result) return 0;
    PositionGuard guard(file);
    if (!guard.ok()) return 0;
    OggStreamInfo info;
    info.dataBegin = result->iTagLength;
    info.dataEnd = StreamLength(file, result);

    DebugLog(kProbeLog, "Page 1 - Stream Header\n");
    int rc = ReadStreamHeaderPage(file, info);
    if (rc < 0) {
        // Opus and FLAC streams are read by a reader of their own; other streams stay refused.
        const auto other = ReadOpusOrFlacInOgg(file, result, info);
        return other ? *other : rc;
    }
    rc = ReadCommentPage(file, info);
    if (rc < 1) return rc;

    DebugLog(kProbeLog, "Last Page - Number of Samples\n");
    DebugLog(kProbeLog, "Page 3 - Comment Header\n");
    if (ReadLastOggPage(file, info) != 1) return -1;

    // The measured rate over the audio data; the announced one when the length is unknown.
    const int64_t span = DataSpan(info);
    if (info.sampleRate >= 1) {
        const double seconds = static_cast<double>(info.granule) / info.sampleRate;
        if (seconds > 0) info.bitRate = static_cast<double>(span) * 8 / seconds;
    }
    if (info.bitRate <= 0) info.bitRate = AnnouncedBitRate(info);
    info.duration = info.bitRate > 0 ? ClampToInt64(8 * static_cast<double>(span) / info.bitRate + 0.5) : 0;
    DebugLog(kProbeLog, "avfata_begin:%d\n", static_cast<int>(info.dataBegin));

    if (!result->pAudio) {
        StoreAudio(result, info);
        result->iBitrate = result->pAudio->i_val1;
        result->iDuration = ClampToInt32(static_cast<double>(info.duration));
    }
    return 1;
}

int RunOgm(std::FILE* file, MediaProbeResult* result) {
    if (!file || !result) return 0;
    PositionGuard guard(file);
    if (!guard.ok()) return 0;
    OggStreamInfo info;
    info.dataBegin = result->iTagLength;
    info.dataEnd = StreamLength(file, result);
    MediaStreamInfo video;

    // The video stream header page.
    if (ParseOggPageHeader(file, info) != 1 || info.bodyLength > static_cast<int32_t>(kOggPageRead)) return -1;
    const std::vector<uint8_t> body = ReadOggPageBody(file, info);
    if (body.empty()) return -1;
    double frameRate = 0;
    if (BytesAre(body, 1, "video") && body.size() > 6 && body[6] == 0) {
        ByteReader r(body);
        r.seek(kOgmSubtype);
        const auto subtype = r.bytes(4);
        char code[5] = {};
        if (!subtype.empty()) std::memcpy(code, subtype.data(), 4);
        video.SetCodec(code);  // stops at a NUL
        r.seek(kOgmTimeUnit);
        const auto timeUnit = static_cast<int64_t>(r.le64());
        if (timeUnit > 0) frameRate = kHundredNanosecondsPerSecond / static_cast<double>(timeUnit);
        r.seek(kOgmWidth);
        video.i_val0 = r.le16();
        r.seek(kOgmHeight);
        video.i_val1 = r.le16();
    }
    result->dFrameRate = frameRate;

    int rc = ReadStreamHeaderPage(file, info);
    if (rc < 0) return rc;
    info.bitRate = AnnouncedBitRate(info);
    rc = ReadCommentPage(file, info);
    if (rc < 1) return rc;

    DebugLog(kProbeLog, "max:%d,%d\n", static_cast<int>(info.dataEnd - static_cast<int64_t>(kOggPageRead)),
             static_cast<int>(FileTell64(file)));
    if (ReadLastOggPage(file, info) != 1) return -1;

    // OGM granules count video frames.
    if (frameRate > 0) info.duration = ClampToInt64(static_cast<double>(info.granule) / frameRate + 0.5);
    if (!result->pAudio) StoreAudio(result, info);
    result->iDuration = ClampToInt32(static_cast<double>(info.duration));
    const int64_t span = DataSpan(info);
    if (info.duration != 0 && span >= 1)
        result->iBitrate =
            ClampToInt32(static_cast<double>(span) * 8 / static_cast<double>(info.duration) / 1000 + 0.5);
    if (!result->pVideo) {
        video.i_val2 = static_cast<int32_t>(std::max<int64_t>(0, int64_t{result->iBitrate} - result->pAudio->i_val1));
        video.i_val3 = result->pAudio->i_val3;
        result->pVideo = std::make_unique<MediaStreamInfo>(video);
    }
    if (result->iBitrate < kMinimumOgmKbps) {
        result->iBitrate = 0;
        result->iDuration = 0;
    }
    return 1;
}
