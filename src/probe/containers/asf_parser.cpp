#include "probe/containers/asf_parser.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "diag/debug_log.h"
#include "probe/containers/asf_queries.h"
#include "probe/containers/asf_window.h"
#include "probe/io/file_io.h"
#include "probe/io/text_helpers.h"
#include "probe/streams/wave_formats.h"

namespace {

constexpr const char* kProbeLog = nullptr;  // the probe's diagnostic lines are silent

int32_t ClampToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
int32_t ClampToInt32(double v) { return static_cast<int32_t>(std::clamp<double>(v, INT32_MIN, INT32_MAX)); }

// One probe's reads: the window from the probe's start holds the header and the data object's
// head, so every query but the index lookup is answered from memory.
class AsfProbe {
public:
    AsfProbe(std::FILE* file, int64_t from) : file_(file), window_(AsfWindow::ForSearch(file, from)) {}

    const AsfWindow& window() const { return window_; }
    std::FILE* file() const { return file_; }

    // A query's value as the signed 32-bit number the result fields take; `fallback` when absent.
    int32_t Stream(int code, int32_t fallback = 0) const {
        const AsfAnswer a = AsfStreamQueryIn(window_, code);
        return a.ok ? static_cast<int32_t>(static_cast<uint32_t>(a.value)) : fallback;
    }
    bool Has(int code) const { return AsfStreamQueryIn(window_, code).ok; }

    // The simple index offset (0 when there is none), looked up once per probe.
    int64_t IndexOffset() {
        if (indexOffset_ < 0) indexOffset_ = std::max<int64_t>(AsfFindSimpleIndex(file_, window_), 0);
        return indexOffset_;
    }

    // The index offset and entry count into the result (llDataEnd ends at the index).
    int32_t LookUpIndex(MediaProbeResult* result) {
        const int64_t index = IndexOffset();
        if (index == 0) return 0;
        const AsfAnswer count = AsfSimpleIndexAt(file_, index, DXVAL_ENTRIES_COUNT);
        DebugLog(kProbeLog, "DXVAL_ENTRIES_COUNT");
        result->llDataEnd = index;
        return count.ok ? static_cast<int32_t>(static_cast<uint32_t>(count.value)) : 0;
    }

    void SetDataBegin(MediaProbeResult* result) const {
        const AsfAnswer payload = AsfDataObjectIn(window_, DOVAL_PAYLOAD_POINT);
        if (payload.ok) result->iDataBegin = ClampToInt32(static_cast<int64_t>(payload.value));
    }

private:
    std::FILE* file_;
    AsfWindow window_;
    int64_t indexOffset_ = -1;
};

// The codec list's audio name in this system's short form ("Windows Media Audio 9.2" -> "WMA9.2").
std::string ShortAudioName(const char* name) {
    if (FindText(name, "DivX ;-) Audio", false, false, 0) >= 0) return "DivX";
    const std::string text = name;
    const int at = FindText(text, "Windows Media Audio ", false, false, 0);
    if (at < 0) return text;
    return text.substr(0, static_cast<std::size_t>(at)) + "WMA" + text.substr(static_cast<std::size_t>(at) + 20);
}

int RunWmaIn(AsfProbe& probe, MediaProbeResult* result) {
    if (!probe.Has(SPVALA_EXIST)) return 0;
    MediaStreamInfo& audio = result->Audio();

    const int32_t bytesPerSecond = probe.Stream(SPVALA_AVG_BYTES_PSEC);
    if (bytesPerSecond >= 1)
        audio.i_val1 = ClampToInt32(int64_t{bytesPerSecond} * 8 / 1000);
    else if (bytesPerSecond < 0)
        audio.i_val1 = 0;

    result->iDuration = AsfDurationIn(probe.window());

    const int32_t channels = probe.Stream(SPVALA_CHANNELS);
    if (channels > 0) audio.i_val2 = channels;
    audio.i_val0 = std::max(probe.Stream(SPVALA_SAMPLE_PSEC), 0);

    DebugLog(kProbeLog, "Before CLVALA_CODEC_NAME 2!!");
    char name[256];
    std::string codec;
    if (AsfCodecListTextIn(probe.file(), probe.window(), CLVALA_CODEC_NAME, name, sizeof name, nullptr)) {
        DebugLog(kProbeLog, "After CLVALA_CODEC_NAME 2");
        codec = ShortAudioName(name);
    } else {
        DebugLog(kProbeLog, "After CLVALA_CODEC_NAME 1-2");
        const int32_t index = probe.Stream(SPVALA_CODEC_ID, -1);
        if (index >= 0 && index < 5) {
            codec = kAsfAudioCodecNames[index];
        } else {
            // Muxers such as GStreamer's carry MP3 or PCM without a codec list: name the tag as
            // AVI does rather than leave the codec empty.
            const uint16_t tag = static_cast<uint16_t>(probe.Stream(SPVALA_FORMAT_TAG));
            if (tag != 0 && FindWaveFormat(tag)) codec = WaveFormatDisplayName(tag);
        }
    }
    DebugLog(kProbeLog, "Before strcpy(pz_adoh->s_cdc,sCodecName)");
    audio.SetCodec(codec);
    DebugLog(kProbeLog, "After strcpy(pz_adoh->s_cdc,sCodecName)");

    DebugLog(kProbeLog, "Before DOVAL_PAYLOAD_POINT");
    probe.SetDataBegin(result);
    DebugLog(kProbeLog, "DOVAL_PAYLOAD_POINT");
    result->llDataEnd = result->llFileLength;

    DebugLog(kProbeLog, "DXVAL_GUID_POINT");
    result->iIndexEntries = probe.LookUpIndex(result);
    result->iBitrate = audio.i_val1;
    return 1;
}

}  // namespace

int RunWma(std::FILE* file, MediaProbeResult* result) {
    if (!file || !result) return 0;
    PositionGuard guard(file);
    if (!guard.ok()) return 0;
    AsfProbe probe(file, guard.position());
    return RunWmaIn(probe, result);
}

int RunWmv(std::FILE* file, MediaProbeResult* result) {
    if (!file || !result) return 0;
    PositionGuard guard(file);
    if (!guard.ok()) return 0;
    AsfProbe probe(file, guard.position());

    // The audio half fills what it can; a video-only file still goes on.
    DebugLog(kProbeLog, "Before RunWma");
    RunWmaIn(probe, result);
    DebugLog(kProbeLog, "After RunWma");

    if (!probe.Has(SPVALV_EXIST)) return 0;
    DebugLog(kProbeLog, "After SPVALV_EXIST");

    auto video = std::make_unique<MediaStreamInfo>();
    const AsfAnswer fourcc = AsfStreamQueryIn(probe.window(), SPVALV_COMPRESS_ID);
    if (fourcc.ok) {
        char text[5] = {};
        const uint32_t raw = static_cast<uint32_t>(fourcc.value);
        std::memcpy(text, &raw, 4);
        video->SetCodec(text);  // stops at a zero byte
    }
    DebugLog(kProbeLog, "After SPVALV_COMPRESS_ID");
    video->i_val0 = std::max(probe.Stream(SPVALV_WIDTH), 0);
    video->i_val1 = std::max(probe.Stream(SPVALV_HEIGHT), 0);

    // The overall rate is the file's maximum rate, in units of 1,024 bit/s.
    const AsfAnswer maxBitrate = AsfFilePropertyIn(probe.window(), FPVAL_MAXIMUM_BITRATE);
    if (maxBitrate.ok && maxBitrate.value != 0) result->iBitrate = ClampToInt32(static_cast<int64_t>(maxBitrate.value / 1024));
    DebugLog(kProbeLog, "After FPVAL_MAXIMUM_BITRATE");

    probe.SetDataBegin(result);
    DebugLog(kProbeLog, "After DOVAL_PAYLOAD_POINT");
    result->llDataEnd = result->llFileLength;

    DebugLog(kProbeLog, "RunWmv:%lld", static_cast<long long>(probe.IndexOffset()));
    result->iIndexEntries = probe.LookUpIndex(result);

    if (result->iDuration == 0) result->iDuration = AsfDurationIn(probe.window());
    // Without a maximum rate, the rate over the payload; a duration of -1 (unreadable) gives none.
    if (result->iDuration > 0 && result->iBitrate < 1 && result->llDataEnd > 0)
        result->iBitrate = ClampToInt32(static_cast<double>(result->llDataEnd) * 8.0 / result->iDuration / 1024.0);
    if (result->iBitrate > 0 && result->pAudio)
        video->i_val2 = ClampToInt32(int64_t{result->iBitrate} - result->pAudio->i_val1);

    result->pVideo = std::move(video);
    return 1;
}
