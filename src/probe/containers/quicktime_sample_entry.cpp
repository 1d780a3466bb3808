#include "probe/containers/quicktime_sample_entry.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include "probe/containers/quicktime_esds.h"
#include "probe/streams/dolby_audio_config.h"

namespace {

// Size, format, six reserved bytes and the data reference index come before each entry's body.
constexpr std::size_t kEntryHeader = 16;

uint32_t BeAt(AtomBytes bytes, std::size_t offset, int n) {
    return offset + static_cast<std::size_t>(n) <= bytes.size() ? ReadBigEndian(bytes.data() + offset, n) : 0;
}

// The format code as text, shorter when it holds a NUL.
std::string_view FormatText(AtomBytes entry) {
    const char* p = reinterpret_cast<const char*>(entry.data() + 4);
    const void* nul = std::memchr(p, 0, 4);
    return std::string_view(p, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - p) : 4);
}

// Where the child atoms of an audio entry begin: after the sound description of its version
// (QuickTime versions 1 and 2 add fields; ISO files always say version 0).
std::size_t AudioExtensionsOffset(AtomBytes entry) {
    switch (BeAt(entry, kEntryHeader, 2)) {
        case 1: return kEntryHeader + 36;
        case 2: return kEntryHeader + 56;
        default: return kEntryHeader + 20;
    }
}

// A box of an audio entry (its decoder configuration), directly among its children or inside
// QuickTime's "wave".
std::optional<AtomBytes> FindEntryBox(AtomBytes entry, std::string_view wanted) {
    const std::size_t start = AudioExtensionsOffset(entry);
    if (start > entry.size()) return std::nullopt;
    std::optional<AtomBytes> found;
    ForEachChildAtom(entry.subspan(start), [&](std::string_view type, AtomBytes payload) {
        if (type == wanted) {
            found = payload;
        } else if (type == "wave") {
            ForEachChildAtom(payload, [&](std::string_view inner, AtomBytes innerPayload) {
                if (inner == wanted) found = innerPayload;
                return !found;
            });
        }
        return !found;
    });
    return found;
}

// Rates at which audio is sampled. A sound track whose media timescale is one of these plays at
// that rate: it is the output rate of HE-AAC, whose configuration may carry only the half-rate
// core, and it is right where a writer left a stale rate in the sample entry.
constexpr std::array<uint32_t, 14> kAudioRates = {8000,  11025, 12000, 16000, 22050,  24000,  32000,
                                                  44100, 48000, 64000, 88200, 96000, 176400, 192000};

bool IsAudioRate(uint32_t timescale) {
    return std::find(kAudioRates.begin(), kAudioRates.end(), timescale) != kAudioRates.end();
}

// Whether the media time scale overrules the entry's rate. Not when the entry and its decoder
// configuration agree on a rate (writers do use a 48000 time scale for 44.1 kHz audio), unless the
// time scale is twice that rate: the output of HE-AAC whose configuration names only its core.
bool TimescaleIsTheRate(uint32_t timescale, int entryRate, int configRate) {
    if (!IsAudioRate(timescale)) return false;
    const bool agree = entryRate > 0 && entryRate == configRate;
    return !agree || int64_t{timescale} == 2 * int64_t{entryRate};
}

// Channels (and the rate) from the configuration box of the Dolby formats, whose entries state
// a fixed 2 channels.
std::optional<DolbyAudioConfig> ReadDolbyConfig(AtomBytes entry, std::string_view format) {
    std::optional<AtomBytes> box;
    if (format == "ac-3" && (box = FindEntryBox(entry, "dac3"))) return ReadDac3(*box);
    if (format == "ec-3" && (box = FindEntryBox(entry, "dec3"))) return ReadDec3(*box);
    if (format == "mlpa" && (box = FindEntryBox(entry, "dmlp"))) return ReadDmlp(*box);
    return std::nullopt;
}

// Channels and rate from the sound description. Version 2 leaves fixed placeholders (3 channels,
// 1 Hz) in the old fields and states the rate as a 64-bit float and the channels as a 32-bit
// count in fields of its own.
void ReadSoundDescription(AtomBytes entry, MediaStreamInfo& audio) {
    audio.i_val2 = static_cast<int32_t>(BeAt(entry, kEntryHeader + 8, 2));
    audio.i_val0 = static_cast<int32_t>(BeAt(entry, kEntryHeader + 16, 4) >> 16);  // 16.16 fixed point
    if (BeAt(entry, kEntryHeader, 2) != 2 || entry.size() < kEntryHeader + 36) return;
    const double rate = std::bit_cast<double>(ReadBigEndian64(entry.data() + kEntryHeader + 24, 8));
    const uint32_t channels = BeAt(entry, kEntryHeader + 32, 4);
    audio.i_val0 = rate >= 1 && rate < 2147483647.0 ? static_cast<int32_t>(rate) : 0;
    audio.i_val2 = static_cast<int32_t>(std::min<uint32_t>(channels, 2147483647u));
}

void ReadAudioEntry(MediaProbeResult& result, const QuicktimeTrack& track, AtomBytes entry, std::string_view format) {
    MediaStreamInfo& audio = result.Audio();
    if (format.empty()) return;
    audio.SetCodec(format);
    ReadSoundDescription(entry, audio);
    const int entryRate = audio.i_val0;
    int configRate = 0;
    if (format == "mp4a") {
        // MP4 and 3GP writers put a fixed 2 channels in the entry; the decoder configuration knows.
        AacAudioConfig config;
        const std::optional<AtomBytes> esds = FindEntryBox(entry, "esds");
        if (esds && ReadEsdsAudioConfig(*esds, &config)) {
            if (config.channels > 0) audio.i_val2 = config.channels;
            if (audio.i_val0 == 0 && config.sampleRate > 0) audio.i_val0 = config.sampleRate;
            configRate = config.sampleRate;
        }
    } else if (const std::optional<DolbyAudioConfig> dolby = ReadDolbyConfig(entry, format)) {
        audio.i_val2 = dolby->channels;
        if (audio.i_val0 == 0) audio.i_val0 = dolby->sampleRate;
        configRate = dolby->sampleRate;
    }
    if (TimescaleIsTheRate(track.timescale, entryRate, configRate)) audio.i_val0 = static_cast<int32_t>(track.timescale);
    // AMR is mono at a fixed rate; 3GP writers put a fixed 2 in the entry's channel field.
    if (format == "samr") {
        audio.i_val2 = 1;
        audio.i_val0 = 8000;
    } else if (format == "sawb") {
        audio.i_val2 = 1;
        audio.i_val0 = 16000;
    }
}

void ReadEntry(QuicktimeWalk& walk, QuicktimeTrack& track, AtomBytes entry) {
    MediaProbeResult& result = *walk.result;
    const std::string_view format = FormatText(entry);
    std::string_view videoName;
    switch (track.kind) {
        case QuicktimeTrackKind::kVideo:
            videoName = format;
            break;
        case QuicktimeTrackKind::kAudio:
            ReadAudioEntry(result, track, entry, format);
            break;
        case QuicktimeTrackKind::kOther:
            return;
        case QuicktimeTrackKind::kNoHandler:
            // Without a media handler only the vendor field tells: video entries name a vendor,
            // sound entries leave it zero, except for a few video formats.
            if (BeAt(entry, kEntryHeader + 4, 4) != 0) {
                videoName = format;
            } else if (format == "mp4v" || format == "avc1" || format == "qtvr") {
                result.Audio();
                videoName = format;
            } else {
                ReadAudioEntry(result, track, entry, format);
            }
            break;
    }
    if (videoName.empty()) return;
    result.Video().SetCodec(videoName);
    walk.MarkVideo(track);
}

}  // namespace

void QuicktimeReadSampleEntries(QuicktimeWalk& walk, AtomBytes payload) {
    QuicktimeTrack& track = walk.Current();
    if (payload.size() < 8 || track.kind == QuicktimeTrackKind::kOther) return;
    const uint32_t count = BeAt(payload, 4, 4);
    std::size_t pos = 8;
    // Each entry moves on by at least 16 bytes, so the payload bounds the loop.
    for (uint32_t i = 0; i < count && pos + 8 <= payload.size(); ++i) {
        const uint32_t length = BeAt(payload, pos, 4);
        if (length < kEntryHeader + 1 || length >= kQuicktimeMaxAtom) {
            pos += kEntryHeader;
            continue;
        }
        if (length > payload.size() - pos) break;
        ReadEntry(walk, track, payload.subspan(pos, length));
        pos += length;
    }
}
