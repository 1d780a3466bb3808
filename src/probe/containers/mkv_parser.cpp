#include "probe/containers/mkv_parser.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "diag/debug_log.h"
#include "probe/io/file_io.h"
#include "probe/containers/mkv_codec_names.h"
#include "probe/containers/mkv_ebml.h"

namespace {

constexpr const char* kProbeLog = nullptr;  // the reader's diagnostic lines are silent

// Element IDs with their marker bit removed, as i64ReadEBML gives them.
constexpr int64_t kIdEbmlHeader = 0x0A45DFA3;
constexpr int64_t kIdSegment = 0x08538067;
constexpr int64_t kIdInfo = 0x0549A966;
constexpr int64_t kIdTracks = 0x0654AE6B;
constexpr int64_t kIdCluster = 0x0F43B675;
constexpr int64_t kIdTimecodeScale = 0x0AD7B1;
constexpr int64_t kIdDuration = 0x0489;
constexpr int64_t kIdTrackEntry = 0x2E;
constexpr int64_t kIdTrackType = 0x03;
constexpr int64_t kIdCodecId = 0x06;
constexpr int64_t kIdDefaultDuration = 0x03E383;
constexpr int64_t kIdVideo = 0x60;
constexpr int64_t kIdPixelWidth = 0x30;
constexpr int64_t kIdPixelHeight = 0x3A;
constexpr int64_t kIdAudio = 0x61;
constexpr int64_t kIdChannels = 0x1F;
constexpr int64_t kIdSamplingFrequency = 0x35;

constexpr uint32_t kTrackTypeVideo = 1;
constexpr uint32_t kTrackTypeAudio = 2;

// What an audio track that leaves out Channels or SamplingFrequency has; muxers such as
// GStreamer's omit elements that hold their default value.
constexpr uint32_t kDefaultChannels = 1;
constexpr float kDefaultSamplingFrequency = 8000.0f;

// What one TrackEntry carried. Its children come in any order, so they are only assigned to the
// video or audio side once the entry's own TrackType is known, at its end.
struct TrackValues {
    std::optional<uint32_t> type;
    std::optional<std::string> codecId;
    std::optional<uint32_t> width, height, channels, defaultDuration;
    std::optional<float> samplingFrequency;
};

struct MkvState {
    int32_t timecodeScale = 0;  // 0: absent
    float duration = 0.0f;      // in timecode units
    bool videoSeen = false;
    bool audioSeen = false;
    int32_t defaultDuration = 0;  // nanoseconds per video frame
    std::string videoCodecId, audioCodecId;
    int32_t width = 0, height = 0, channels = 0;
    float samplingFrequency = 0.0f;
    bool infoSeen = false, tracksSeen = false, done = false;

    // Later tracks of a kind overwrite what earlier ones gave.
    void Take(const TrackValues& t) {
        if (t.type == kTrackTypeVideo) {
            videoSeen = true;
            if (t.codecId) videoCodecId = *t.codecId;
            if (t.width) width = static_cast<int32_t>(*t.width);
            if (t.height) height = static_cast<int32_t>(*t.height);
            if (t.defaultDuration) defaultDuration = static_cast<int32_t>(*t.defaultDuration);
        } else if (t.type == kTrackTypeAudio) {
            audioSeen = true;
            if (t.codecId) audioCodecId = *t.codecId;
            channels = static_cast<int32_t>(t.channels.value_or(kDefaultChannels));
            samplingFrequency = t.samplingFrequency.value_or(kDefaultSamplingFrequency);
        }
    }
};

// Truncates toward zero, saturating at the int32 range (NaN gives 0).
int32_t TruncSaturated(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// The low 32 bits of v truncated toward zero (0 for values that are not finite).
int32_t TruncLow32(double v) {
    if (!std::isfinite(v)) return 0;
    double low = std::fmod(std::trunc(v), 4294967296.0);
    if (low < 0) low += 4294967296.0;
    return static_cast<int32_t>(static_cast<uint32_t>(low));
}

class MkvWalk {
public:
    MkvWalk(MkvReader& reader, EbmlWindow& window, MkvState& state) : r_(reader), w_(window), s_(state) {}

    void TopLevel() {
        while (r_.offset < r_.endOffset) {
            int64_t id = 0, end = 0;
            if (!NextElement("1.invalid chunk length at %lld", id, end)) break;
            DebugLog(kProbeLog, "RunMkv : #3");
            DebugLog(kProbeLog, "RunMkv : before switch");
            if (id == kIdSegment) {
                DebugLog(kProbeLog, "RunMkv : EBML_ID_SEGMENT");
                Segment();
            } else if (id == kIdEbmlHeader) {
                // The document type is not checked: the kind test already accepted the file.
                DebugLog(kProbeLog, "RunMkv : EBML_ID_EBML 1");
                ForEachChild(end, [](int64_t, int64_t) {});
                DebugLog(kProbeLog, "RunMkv : EBML_ID_EBML 2");
            }
            DebugLog(kProbeLog, "End Switch : %lld", static_cast<long long>(end));
            r_.offset = end;
        }
    }

private:
    // Reads the next element's ID and size at the top or segment level. False ends that level:
    // the window could not be refilled, or the size is unreadable (the walk then jumps to the end).
    bool NextElement(const char* badSizeText, int64_t& id, int64_t& end) {
        if (!EnsureBufferHasEnoughData(r_, w_)) {
            SetError("EnsureBufferHasEnoughData() failed at offset %lld", r_.offset);
            return false;
        }
        const int64_t start = r_.offset;
        id = i64ReadEBML(r_, w_);
        const int64_t size = i64ReadEBML(r_, w_);
        if (size == -1) {
            SetError(badSizeText, start);
            r_.offset = r_.endOffset;
            return false;
        }
        end = r_.offset + size;
        return true;
    }

    // Children of a Segment, up to the end of the file (not of the segment), until a Cluster that
    // follows both Info and Tracks.
    void Segment() {
        while (r_.offset < r_.endOffset && !s_.done) {
            const int64_t start = r_.offset;
            int64_t id = 0, end = 0;
            if (!NextElement("2.invalid chunk length at %lld", id, end)) break;
            if (id == -1) {
                SetError("invalid ID at %lld", start);
                r_.offset = end;
                break;
            }
            if (id == kIdInfo) {
                DebugLog(kProbeLog, "RunMkv : EBML_ID_INFO");
                Info(end);
            } else if (id == kIdTracks) {
                DebugLog(kProbeLog, "RunMkv : EBML_ID_TRACKS");
                Tracks(end);
            } else if (id == kIdCluster) {
                DebugLog(kProbeLog, "RunMkv : EBML_ID_CLUSTER");
                ForEachChild(end, [](int64_t, int64_t) {});
                if (s_.infoSeen && s_.tracksSeen) s_.done = true;
            }
            r_.offset = end;
        }
    }

    void Info(int64_t end) {
        ForEachChild(end, [this](int64_t id, int64_t size) {
            if (id == kIdTimecodeScale) {
                uint32_t v;
                if (ReadEbmlUnsigned(r_, w_, size, v)) s_.timecodeScale = static_cast<int32_t>(v);
            } else if (id == kIdDuration) {
                ReadEbmlFloat(r_, w_, size, s_.duration);
            }
        });
        s_.infoSeen = true;
    }

    void Tracks(int64_t end) {
        ForEachChild(end, [this](int64_t id, int64_t size) {
            if (id != kIdTrackEntry) return;
            TrackValues track;
            TrackEntry(r_.offset + size, track);
            s_.Take(track);
            s_.tracksSeen = true;
        });
    }

    void TrackEntry(int64_t end, TrackValues& t) {
        ForEachChild(end, [this, &t](int64_t id, int64_t size) {
            uint32_t v;
            if (id == kIdTrackType) {
                if (ReadEbmlUnsigned(r_, w_, size, v)) t.type = v;
            } else if (id == kIdCodecId) {
                std::string text;
                if (ReadEbmlText(r_, w_, size, text)) t.codecId = std::move(text);
            } else if (id == kIdDefaultDuration) {
                if (ReadEbmlUnsigned(r_, w_, size, v)) t.defaultDuration = v;
            } else if (id == kIdVideo) {
                ForEachChild(r_.offset + size, [this, &t](int64_t childId, int64_t childSize) {
                    uint32_t value;
                    if (childId == kIdPixelWidth && ReadEbmlUnsigned(r_, w_, childSize, value)) t.width = value;
                    if (childId == kIdPixelHeight && ReadEbmlUnsigned(r_, w_, childSize, value)) t.height = value;
                });
            } else if (id == kIdAudio) {
                DebugLog(kProbeLog, "RunMkv : EBML_ID_AUDIO");
                ForEachChild(r_.offset + size, [this, &t](int64_t childId, int64_t childSize) {
                    uint32_t value;
                    float frequency;
                    if (childId == kIdChannels && ReadEbmlUnsigned(r_, w_, childSize, value)) t.channels = value;
                    if (childId == kIdSamplingFrequency && ReadEbmlFloat(r_, w_, childSize, frequency))
                        t.samplingFrequency = frequency;
                });
            }
        });
    }

    // Calls onChild(id, size) with the offset at each child's value, then moves to the child's end.
    // Every step moves forward by at least the child's header; a header that cannot be read ends
    // the walk.
    template <typename OnChild>
    void ForEachChild(int64_t end, OnChild onChild) {
        while (r_.offset < end && r_.offset < r_.endOffset) {
            if (!EnsureBufferHasEnoughData(r_, w_)) {
                SetError("EnsureBufferHasEnoughData() failed at offset %lld", r_.offset);
                return;
            }
            const int64_t id = i64ReadEBML(r_, w_);
            if (id < 0) return;
            const int64_t size = i64ReadEBML(r_, w_);
            if (size < 0) return;
            const int64_t childEnd = r_.offset + size;
            onChild(id, size);
            r_.offset = childEnd;
        }
    }

    void SetError(const char* format, int64_t at) {
        char text[1024];
        std::snprintf(text, sizeof text, format, static_cast<long long>(at));
        r_.error = text;
    }

    MkvReader& r_;
    EbmlWindow& w_;
    MkvState& s_;
};

}  // namespace

int RunMkv(std::FILE* file, MediaProbeResult* result) {
    if (!file || !result) return 0;
    PositionGuard guard(file);
    DebugLog(kProbeLog, "RunMkv : before while");

    MkvReader reader;
    reader.file = file;
    reader.offset = 0;  // the walk starts at the beginning of the file, whatever precedes it
    reader.endOffset = result->llFileLength;
    EbmlWindow window;
    MkvState state;
    MkvWalk(reader, window, state).TopLevel();
    DebugLog(kProbeLog, "RunMkv : End While");

    if (!state.videoSeen && !state.audioSeen) return 0;
    if (state.videoSeen) {
        result->pVideo = std::make_unique<MediaStreamInfo>();
        MediaStreamInfo& video = *result->pVideo;
        video.SetCodec(MkvCodecName(state.videoCodecId));
        video.i_val0 = state.width;
        video.i_val1 = state.height;
    }
    if (state.audioSeen) {
        result->pAudio = std::make_unique<MediaStreamInfo>();
        MediaStreamInfo& audio = *result->pAudio;
        audio.SetCodec(MkvCodecName(state.audioCodecId));
        audio.i_val0 = TruncSaturated(state.samplingFrequency);
        audio.i_val2 = state.channels;
    }

    if (state.defaultDuration > 0) result->dFrameRate = 1000000000.0 / state.defaultDuration;
    // A file written live (to a pipe or a stream) has no Duration; its tracks still make it a
    // Matroska file, of unknown length.
    if (!(state.duration > 0.0f)) return 1;
    const double scale = state.timecodeScale != 0 ? state.timecodeScale : 1000000.0;
    const double seconds = static_cast<double>(state.duration) * scale / 1000000000.0;
    if (seconds > 0) {
        const double bits = static_cast<double>(result->llFileLength - result->iTagLength) * 8.0;
        result->iBitrate = TruncSaturated(bits / seconds / 1000.0);
    }
    result->iDuration = TruncLow32(seconds);
    return 1;
}
