// Working state of one walk over a QuickTime/ISO file's atoms, and the atom readers that share it.
// Only the QuickTime reader uses this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "probe/io/byte_order.h"
#include "probe/probe_types.h"

using AtomBytes = std::span<const uint8_t>;

// Largest atom whose payload is read into memory, and the top of a sample entry's length.
constexpr uint32_t kQuicktimeMaxAtom = 64u * 1024 * 1024;
// Containers nest a handful of levels in real files; deeper nesting is not descended, so a
// hostile file cannot exhaust the stack.
constexpr int kQuicktimeMaxDepth = 32;
// Tracks remembered for fragment timing; later tracks are still read, just not remembered.
constexpr std::size_t kQuicktimeMaxTracks = 256;

// What a track's media handler ("hdlr" directly inside "mdia") says its samples are.
enum class QuicktimeTrackKind {
    kNoHandler,  // no media handler: sample entries go by their vendor field
    kAudio,      // "soun"
    kVideo,      // "vide"
    kOther,      // timecode, text, hint, metadata...: the track is skipped
};

struct QuicktimeTrack {
    QuicktimeTrackKind kind = QuicktimeTrackKind::kNoHandler;
    uint32_t trackId = 0;
    uint32_t timescale = 0;        // media time units per second
    bool frameRateSource = false;  // the first video track: its sample counts give the frame rate
    uint64_t fragmentEnd = 0;      // end of the last fragment run, in media time units
    uint64_t fragmentSamples = 0;  // samples in all fragment runs
    uint64_t headerSamples = 0;    // samples the frame-rate source's "stts" lists in the movie header
};

struct QuicktimeWalk {
    explicit QuicktimeWalk(MediaProbeResult* r) : result(r) {}

    MediaProbeResult* result;
    int64_t mdatOffset = 0;
    int64_t mdatSize = 0;

    std::vector<QuicktimeTrack> tracks;
    QuicktimeTrack loose;        // sample tables met outside any "trak", or past the track cap
    int currentTrack = -1;       // index into tracks, or -1 for `loose`
    bool videoTrackSeen = false;
    int depth = 0;

    uint32_t movieTimescale = 0;
    bool headerDuration = false;  // a movie or media header gave a duration above 0
    bool fragmented = false;      // the movie has "mvex"
    uint64_t mehdDuration = 0;    // fragment duration in movie time units, 0 when absent
    struct TrackDefault {
        uint32_t trackId;
        uint32_t sampleDuration;
    };
    std::vector<TrackDefault> trexDefaults;  // from "trex", for runs that state no durations

    QuicktimeTrack& Current() { return currentTrack >= 0 ? tracks[static_cast<std::size_t>(currentTrack)] : loose; }
    QuicktimeTrack* FindTrack(uint32_t trackId);
    // Marks a track as holding video; the first such track becomes the frame-rate source.
    void MarkVideo(QuicktimeTrack& track);
};

// One atom's contents (after its header) at file offset `offset`. Returns 1 or a container
// walk's result. Running out of memory throws std::bad_alloc; the file walk turns it into -8000.
int QuicktimeParseAtom(QuicktimeWalk& walk, std::string_view type, AtomBytes payload, int64_t offset);
// Walks a container's payload as a sequence of child atoms. A child that does not fit, or an
// empty one, ends the walk without failing, so this returns 1.
int QuicktimeParseContainerAtom(QuicktimeWalk& walk, AtomBytes payload, int64_t offset);

// Calls fn(type, payload) for each child atom of a payload (32-bit sizes). Stops at a child that
// does not fit; empty children are skipped. fn returns false to stop early.
template <typename Fn>
void ForEachChildAtom(AtomBytes payload, Fn&& fn) {
    std::size_t pos = 0;
    while (payload.size() - pos >= 8) {
        const uint32_t size = ReadBigEndian(payload.data() + pos, 4);
        if (size < 8 || size > payload.size() - pos) return;
        const std::string_view type(reinterpret_cast<const char*>(payload.data() + pos + 4), 4);
        if (!fn(type, payload.subspan(pos + 8, size - 8))) return;
        pos += size;
    }
}
