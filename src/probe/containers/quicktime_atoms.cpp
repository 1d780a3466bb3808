// The atom readers of the QuickTime/ISO walk: containers, tracks and the movie, media and track
// headers and the time-to-sample table.
#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "diag/debug_log.h"
#include "probe/containers/quicktime_fragments.h"
#include "probe/containers/quicktime_sample_entry.h"
#include "probe/containers/quicktime_walk.h"

namespace {

constexpr const char* kLog = nullptr;  // silent diagnostics

constexpr std::array<std::string_view, 16> kContainerTypes = {"moov", "trak", "clip", "matt", "edts", "tref",
                                                              "mdia", "minf", "dinf", "udta", "stbl", "cmov",
                                                              "rmra", "rmda", "gmhd", "cmvd"};

bool IsContainer(std::string_view type) {
    return std::find(kContainerTypes.begin(), kContainerTypes.end(), type) != kContainerTypes.end();
}

uint32_t Be32At(AtomBytes payload, std::size_t offset) {
    return offset + 4 <= payload.size() ? ReadBigEndian(payload.data() + offset, 4) : 0;
}

// The header atoms' version byte: version 1 widens the times before the timescale to 64 bits.
bool IsVersion1(AtomBytes payload) { return !payload.empty() && payload[0] == 1; }

// The time scale and duration of a movie or media header: after the version and flags and the
// creation and modification times, 32-bit in version 0; in version 1 the times are 64-bit, and so
// is the duration.
struct HeaderTimes {
    uint32_t timescale = 0;
    uint64_t duration = 0;
};

// A duration of all ones is the writers' "unknown" (live and fragmented recordings); it reads as
// no duration, so that the fragments can tell.
std::optional<HeaderTimes> ReadHeaderTimes(AtomBytes payload) {
    HeaderTimes times;
    if (IsVersion1(payload)) {
        if (payload.size() < 32) return std::nullopt;
        times = HeaderTimes{Be32At(payload, 20), ReadBigEndian64(payload.data() + 24, 8)};
        if (times.duration == std::numeric_limits<uint64_t>::max()) times.duration = 0;
    } else {
        if (payload.size() < 20) return std::nullopt;
        times = HeaderTimes{Be32At(payload, 12), Be32At(payload, 16)};
        if (times.duration == std::numeric_limits<uint32_t>::max()) times.duration = 0;
    }
    return times;
}

int32_t WholeSeconds(const HeaderTimes& t) {
    return static_cast<int32_t>(std::min<uint64_t>(t.duration / t.timescale, std::numeric_limits<int32_t>::max()));
}

// The kind named by the handler directly inside the track's "mdia".
QuicktimeTrackKind TrackKindOf(AtomBytes trak) {
    QuicktimeTrackKind kind = QuicktimeTrackKind::kNoHandler;
    ForEachChildAtom(trak, [&](std::string_view type, AtomBytes mdia) {
        if (type != "mdia") return true;
        ForEachChildAtom(mdia, [&](std::string_view childType, AtomBytes hdlr) {
            if (childType != "hdlr") return true;
            if (hdlr.size() < 12) return false;
            // Version and flags, then the QuickTime component type ("mhlr", or 0 in ISO files),
            // then the handler type.
            const std::string_view handler(reinterpret_cast<const char*>(hdlr.data() + 8), 4);
            if (handler == "soun")
                kind = QuicktimeTrackKind::kAudio;
            else if (handler == "vide")
                kind = QuicktimeTrackKind::kVideo;
            else if (handler != std::string_view("\0\0\0\0", 4))
                kind = QuicktimeTrackKind::kOther;
            return false;
        });
        return false;
    });
    return kind;
}

int ParseTrack(QuicktimeWalk& walk, AtomBytes payload, int64_t offset) {
    QuicktimeTrack track;
    track.kind = TrackKindOf(payload);
    const int outer = walk.currentTrack;
    if (walk.tracks.size() < kQuicktimeMaxTracks) {
        walk.tracks.push_back(track);
        walk.currentTrack = static_cast<int>(walk.tracks.size() - 1);
    } else {
        walk.loose = track;
        walk.currentTrack = -1;
    }
    if (track.kind == QuicktimeTrackKind::kVideo) walk.MarkVideo(walk.Current());
    const int result = QuicktimeParseContainerAtom(walk, payload, offset + 8);
    walk.currentTrack = outer;
    return result;
}

void ReadMovieHeader(QuicktimeWalk& walk, AtomBytes payload) {
    const std::optional<HeaderTimes> times = ReadHeaderTimes(payload);
    if (!times) return;
    walk.movieTimescale = times->timescale;
    if (times->timescale == 0) return;
    walk.result->iDuration = WholeSeconds(*times);
    if (times->duration > 0) walk.headerDuration = true;
}

void ReadMediaHeader(QuicktimeWalk& walk, AtomBytes payload) {
    const std::optional<HeaderTimes> times = ReadHeaderTimes(payload);
    if (!times) return;
    QuicktimeTrack& track = walk.Current();
    track.timescale = times->timescale;
    if (track.kind == QuicktimeTrackKind::kOther || times->timescale == 0) return;
    if (times->duration > 0) walk.headerDuration = true;
    // The movie header wins; a media header only fills in a duration under 2 seconds.
    if (walk.result->iDuration == 0 || walk.result->iDuration == 1) walk.result->iDuration = WholeSeconds(*times);
}

void ReadTrackHeader(QuicktimeWalk& walk, AtomBytes payload) {
    QuicktimeTrack& track = walk.Current();
    const bool version1 = IsVersion1(payload);
    track.trackId = Be32At(payload, version1 ? 20 : 12);
    // Version 1 widens the two times before the track ID and the duration after it, so the
    // picture size sits 12 bytes further on.
    const std::size_t sizeAt = version1 ? 88 : 76;
    if (track.kind == QuicktimeTrackKind::kOther || payload.size() < sizeAt + 8) return;
    // 16.16 fixed point; the integer part is the size in pixels.
    const int32_t width = static_cast<int32_t>(Be32At(payload, sizeAt) >> 16);
    const int32_t height = static_cast<int32_t>(Be32At(payload, sizeAt + 4) >> 16);
    if (width <= 0 || height <= 0) return;
    MediaStreamInfo& video = walk.result->Video();
    video.i_val0 = std::max(video.i_val0, width);
    video.i_val1 = std::max(video.i_val1, height);
}

void ReadTimeToSample(QuicktimeWalk& walk, AtomBytes payload) {
    if (payload.size() < 8 || !walk.Current().frameRateSource) return;
    MediaProbeResult& r = *walk.result;
    if (r.dFrameRate > 0) return;
    const uint32_t count = Be32At(payload, 4);
    const std::size_t fitting = std::min<std::size_t>(count, (payload.size() - 8) / 8);
    uint64_t total = 0;
    for (std::size_t i = 0; i < fitting; ++i) total += Be32At(payload, 8 + i * 8);
    walk.Current().headerSamples = total;  // fragments may add to these later
    if (r.iDuration == 0) return;
    // Samples per whole second of the movie's duration.
    r.dFrameRate = static_cast<double>(total) / r.iDuration;
}

}  // namespace

QuicktimeTrack* QuicktimeWalk::FindTrack(uint32_t trackId) {
    for (QuicktimeTrack& t : tracks)
        if (t.trackId == trackId) return &t;
    return nullptr;
}

void QuicktimeWalk::MarkVideo(QuicktimeTrack& track) {
    if (videoTrackSeen) return;
    videoTrackSeen = true;
    track.frameRateSource = true;
}

int QuicktimeParseAtom(QuicktimeWalk& walk, std::string_view type, AtomBytes payload, int64_t offset) {
    if (type == "trak") return ParseTrack(walk, payload, offset);
    if (IsContainer(type)) {
        const bool moov = type == "moov";
        if (moov) DebugLog(kLog, "Moov Offset:%lld Size:%zu", static_cast<long long>(offset), payload.size() + 8);
        const int result = QuicktimeParseContainerAtom(walk, payload, offset + 8);
        if (moov) DebugLog(kLog, "Moov - QuicktimeParseContainerAtom:%d", result);
        return result;
    }
    if (type == "mvhd")
        ReadMovieHeader(walk, payload);
    else if (type == "mdhd")
        ReadMediaHeader(walk, payload);
    else if (type == "tkhd")
        ReadTrackHeader(walk, payload);
    else if (type == "stts")
        ReadTimeToSample(walk, payload);
    else if (type == "stsd")
        QuicktimeReadSampleEntries(walk, payload);
    else if (type == "mvex")
        QuicktimeReadMovieExtends(walk, payload);
    else if (type == "moof")
        QuicktimeReadMovieFragment(walk, payload);
    return 1;
}

int QuicktimeParseContainerAtom(QuicktimeWalk& walk, AtomBytes payload, int64_t offset) {
    if (walk.depth >= kQuicktimeMaxDepth) return 1;
    ++walk.depth;
    std::size_t pos = 0;
    while (payload.size() - pos >= 8) {
        const uint32_t childSize = ReadBigEndian(payload.data() + pos, 4);
        if (childSize > kQuicktimeMaxAtom) {
            DebugLog(kLog, "ret-false 2-1");
            break;
        }
        if (childSize > payload.size() - pos) {
            DebugLog(kLog, "ret-true 2");
            break;
        }
        // An empty child (or one too small for its header) ends the container's walk.
        if (childSize <= 8) {
            DebugLog(kLog, "ret-true 3");
            break;
        }
        const std::string_view type(reinterpret_cast<const char*>(payload.data() + pos + 4), 4);
        QuicktimeParseAtom(walk, type, payload.subspan(pos + 8, childSize - 8), offset + static_cast<int64_t>(pos));
        pos += childSize;
    }
    --walk.depth;
    return 1;
}
