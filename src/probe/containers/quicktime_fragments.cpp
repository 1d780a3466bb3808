#include "probe/containers/quicktime_fragments.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <optional>

namespace {

// Track fragment header flags.
constexpr uint32_t kBaseDataOffset = 0x01;
constexpr uint32_t kSampleDescriptionIndex = 0x02;
constexpr uint32_t kDefaultSampleDuration = 0x08;
// Track run flags.
constexpr uint32_t kDataOffset = 0x001;
constexpr uint32_t kFirstSampleFlags = 0x004;
constexpr uint32_t kSampleDuration = 0x100;
constexpr uint32_t kPerSampleFields = 0xF00;  // duration, size, flags, composition offset

uint64_t BeAt(AtomBytes bytes, std::size_t offset, int n) {
    return offset + static_cast<std::size_t>(n) <= bytes.size() ? ReadBigEndian64(bytes.data() + offset, n) : 0;
}

uint32_t FullBoxFlags(AtomBytes payload) { return static_cast<uint32_t>(BeAt(payload, 1, 3)); }

// Version 1 of "mehd" and "tfdt" holds a 64-bit time after the version and flags.
uint64_t VersionedTime(AtomBytes payload) {
    return !payload.empty() && payload[0] == 1 ? BeAt(payload, 4, 8) : BeAt(payload, 4, 4);
}

uint32_t TrexDuration(const QuicktimeWalk& walk, uint32_t trackId) {
    for (const auto& d : walk.trexDefaults)
        if (d.trackId == trackId) return d.sampleDuration;
    return 0;
}

struct RunTotals {
    uint64_t duration = 0;
    uint64_t samples = 0;
};

// One "trun": the samples it lists and their durations (stated per sample, or the default).
void AddRun(AtomBytes trun, uint32_t defaultDuration, RunTotals& totals) {
    const uint32_t flags = FullBoxFlags(trun);
    const uint64_t count = BeAt(trun, 4, 4);
    std::size_t pos = 8;
    if (flags & kDataOffset) pos += 4;
    if (flags & kFirstSampleFlags) pos += 4;
    const std::size_t record = 4 * static_cast<std::size_t>(std::popcount(flags & kPerSampleFields));
    if (record == 0) {
        totals.samples += count;
        totals.duration += count * defaultDuration;
        return;
    }
    // Only the records that lie within the atom count.
    const uint64_t fitting = pos <= trun.size() ? std::min<uint64_t>(count, (trun.size() - pos) / record) : 0;
    totals.samples += fitting;
    if (!(flags & kSampleDuration)) {
        totals.duration += fitting * defaultDuration;
        return;
    }
    for (uint64_t i = 0; i < fitting; ++i) totals.duration += BeAt(trun, pos + i * record, 4);
}

void ReadTrackFragment(QuicktimeWalk& walk, AtomBytes traf) {
    uint32_t trackId = 0;
    std::optional<uint32_t> defaultDuration;
    std::optional<uint64_t> decodeTime;
    ForEachChildAtom(traf, [&](std::string_view type, AtomBytes payload) {
        if (type == "tfhd") {
            const uint32_t flags = FullBoxFlags(payload);
            trackId = static_cast<uint32_t>(BeAt(payload, 4, 4));
            std::size_t pos = 8;
            if (flags & kBaseDataOffset) pos += 8;
            if (flags & kSampleDescriptionIndex) pos += 4;
            if ((flags & kDefaultSampleDuration) && pos + 4 <= payload.size())
                defaultDuration = static_cast<uint32_t>(BeAt(payload, pos, 4));
        } else if (type == "tfdt" && payload.size() >= 8) {
            decodeTime = VersionedTime(payload);
        }
        return true;
    });
    QuicktimeTrack* track = walk.FindTrack(trackId);
    if (!track) return;
    const uint32_t duration = defaultDuration ? *defaultDuration : TrexDuration(walk, trackId);
    RunTotals totals;
    ForEachChildAtom(traf, [&](std::string_view type, AtomBytes payload) {
        if (type == "trun" && payload.size() >= 8) AddRun(payload, duration, totals);
        return true;
    });
    // Without a decode time the fragment follows the previous one.
    track->fragmentEnd = (decodeTime ? *decodeTime : track->fragmentEnd) + totals.duration;
    track->fragmentSamples += totals.samples;
}

int32_t ClampSeconds(uint64_t seconds) {
    return static_cast<int32_t>(std::min<uint64_t>(seconds, std::numeric_limits<int32_t>::max()));
}

}  // namespace

void QuicktimeReadMovieExtends(QuicktimeWalk& walk, AtomBytes payload) {
    walk.fragmented = true;
    ForEachChildAtom(payload, [&](std::string_view type, AtomBytes child) {
        if (type == "mehd" && child.size() >= 8) {
            walk.mehdDuration = VersionedTime(child);
            // All ones: unknown.
            const bool version1 = child[0] == 1;
            if (walk.mehdDuration == (version1 ? UINT64_MAX : UINT32_MAX)) walk.mehdDuration = 0;
        } else if (type == "trex" && child.size() >= 16 && walk.trexDefaults.size() < kQuicktimeMaxTracks) {
            walk.trexDefaults.push_back(
                {static_cast<uint32_t>(BeAt(child, 4, 4)), static_cast<uint32_t>(BeAt(child, 12, 4))});
        }
        return true;
    });
}

void QuicktimeReadMovieFragment(QuicktimeWalk& walk, AtomBytes payload) {
    if (!walk.fragmented) return;
    ForEachChildAtom(payload, [&](std::string_view type, AtomBytes child) {
        if (type == "traf") ReadTrackFragment(walk, child);
        return true;
    });
}

void QuicktimeFinishFragments(QuicktimeWalk& walk) {
    if (!walk.fragmented) return;
    MediaProbeResult& r = *walk.result;
    // The fragments in the file say what it holds; "mehd" states what the writer meant to write,
    // which a cut or unfinished recording falls short of. So it serves only without fragments.
    uint64_t longest = 0;
    bool summed = false;
    for (const QuicktimeTrack& t : walk.tracks) {
        if (t.kind == QuicktimeTrackKind::kOther || t.timescale == 0) continue;
        summed = summed || t.fragmentEnd > 0;
        longest = std::max(longest, t.fragmentEnd / t.timescale);
    }
    int32_t seconds = ClampSeconds(longest);
    if (!summed && walk.mehdDuration > 0 && walk.movieTimescale > 0)
        seconds = ClampSeconds(walk.mehdDuration / walk.movieTimescale);
    // Writers that keep the first fragment's samples in the movie header state only that part's
    // duration there; the fragments then tell the whole play time.
    if (walk.headerDuration && seconds <= r.iDuration) return;
    r.iDuration = seconds;
    if (r.iDuration <= 0) return;
    for (const QuicktimeTrack& t : walk.tracks)
        if (t.frameRateSource)
            r.dFrameRate = static_cast<double>(t.headerSamples + t.fragmentSamples) / r.iDuration;
}
