#include "probe/containers/mpeg_ps_parser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "diag/debug_log.h"
#include "probe/streams/ac3_header.h"
#include "probe/io/byte_order.h"
#include "probe/io/file_io.h"
#include "probe/containers/mpeg_audio.h"
#include "probe/containers/mpeg_ps_avc.h"
#include "probe/containers/mpeg_ps_packets.h"
#include "probe/streams/mpeg_video_sequence.h"

namespace {

constexpr const char* kProbeLog = nullptr;  // silent diagnostics

// Bytes examined at the start of the stream, and at its end for the last pack header.
constexpr std::size_t kHeadBytes = 100000;
// How far from the start of the stream an audio packet is looked for when the head holds video
// but no audio (DVD muxers often start the audio 100-200 KB in), and the overlap of the steps, so
// that a packet header cut by the end of one step is whole in the next.
constexpr int64_t kAudioSearchBytes = 1024 * 1024;
constexpr std::size_t kAudioSearchOverlap = 512;
constexpr std::size_t kCheckFirstBytes = 8192;
constexpr std::size_t kTailBytes = 32 * 1024;

// Tries of the MPEG audio reader, one byte apart, from the audio payload.
constexpr int kAudioTries = 7;

constexpr uint32_t kBitRateAllOnes = 0x3FFFF;
constexpr uint32_t kBitRateUnit = 400;  // bit/s per step of the bit rate field

// Private stream 1 sub-streams 0x80-0x87 carry AC-3; their payload starts with the sub-stream
// number, the frame count and a 16-bit pointer to the first frame.
constexpr uint8_t kFirstAc3SubStream = 0x80;
constexpr uint8_t kLastAc3SubStream = 0x87;
constexpr std::size_t kAc3SubStreamHeader = 4;

constexpr std::array<int, 12> kMuxAudioGrid = {32, 48, 56, 64, 96, 128, 160, 192, 224, 256, 320, 384};
constexpr double kMuxFactorTable[12][5] = {
    {0, 0.967628794436853, 0.980227626436031, 0.984491618324446, 0.985282184517994},
    {0, 0.977910008920983, 0.978777003535932, 0.984673866407613, 0.985268301379996},
    {0, 0.97312498553676, 0.977662430893804, 0.983260636185213, 0.984392260663334},
    {0, 0.975564268327576, 0.979525670549339, 0.983657300919317, 0.985112253940447},
    {0, 0.978802524749729, 0.97985533141487, 0.982295686979256, 0.983481511912469},
    {0, 0.981694005092548, 0.982167593607212, 0.982975692747087, 0.983976342015205},
    {0, 0.982589409456118, 0.982091339907396, 0.982390714325397, 0.983282178365157},
    {0, 0.983203847433626, 0.982573169431796, 0.98210286227124, 0.982826207644762},
    {0, 0.983651629853877, 0.982471860182389, 0.981830218062538, 0.982373510162648},
    {0, 0.984586302209492, 0.983722941196754, 0.982452166221083, 0.982864517210079},
    {0, 0.984956528026318, 0.983768314280511, 0.98228852759604, 0.982442438272719},
    {0, 0.98560947743576, 0.984457339443272, 0.982597039983733, 0.982467380830389},
};

int32_t ClampToInt32(double v) {
    if (!(v > 0)) return 0;  // also NaN
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// The first audio packets of the examined bytes.
struct AudioPackets {
    std::optional<PesPayload> mpeg;  // MPEG audio stream 0
    std::optional<PesPayload> ac3;   // AC-3 sub-stream of private stream 1
    std::size_t mpegOffset = 0;
    std::size_t ac3Offset = 0;
};

AudioPackets FindAudioPackets(std::span<const uint8_t> bytes) {
    AudioPackets found;
    for (auto at = NextStartCode(bytes, 0); at && !(found.mpeg && found.ac3); at = NextStartCode(bytes, *at + 1)) {
        const std::size_t i = *at;
        const uint8_t id = bytes[i + 3];
        if (id == kMpegAudioStream0 && !found.mpeg) {
            if (auto payload = FindPesPayload(bytes, i)) {
                found.mpeg = payload;
                found.mpegOffset = i;
            }
        } else if (id == kPrivateStream1 && !found.ac3) {
            auto payload = FindPesPayload(bytes, i);
            if (payload && payload->begin < payload->end && bytes[payload->begin] >= kFirstAc3SubStream &&
                bytes[payload->begin] <= kLastAc3SubStream) {
                found.ac3 = payload;
                found.ac3Offset = i;
            }
        }
    }
    return found;
}

// MPEG audio stream 0 is read from the joined payloads of its packets: muxers that put one frame
// in each packet (GStreamer's does) leave no frame followed by another in the file itself, which
// the frame search needs.
constexpr std::size_t kJoinedAudioBytes = 8192;

struct MpegFrame {
    MpegHeaderDescription header;
    std::size_t size = 0;
};

std::optional<MpegFrame> DecodeMpegFrame(std::span<const uint8_t> bytes, std::size_t at) {
    if (at >= bytes.size() || bytes.size() - at < 4) return std::nullopt;
    MpegFrame frame;
    if (DescribeMPEGaudioHeader(bytes.data() + at, &frame.header, true, 0, false) != 1) return std::nullopt;
    const MpegHeaderDescription& h = frame.header;
    const int padding = (bytes[at + 2] >> 1) & 1;
    // Layer III frames of MPEG-2 and 2.5 hold half as many samples.
    const int perKbps = h.layer == 1 ? 12000 : (h.layer == 3 && h.versionCode != 10 ? 72000 : 144000);
    const int slots = h.bitRateKbps * perKbps / h.sampleRate + padding;
    frame.size = static_cast<std::size_t>(h.layer == 1 ? slots * 4 : slots);
    if (frame.size < 4) return std::nullopt;
    return frame;
}

// The first frame of the joined stream that the next frame of the same stream follows; fills the
// audio record as the MPEG audio reader would.
bool ReadJoinedMpegAudio(std::span<const uint8_t> head, std::size_t packetOffset, int64_t headOffset,
                         int64_t fileLength, MediaProbeResult* result) {
    if (result->pAudio) return false;
    const JoinedPayloads joined = JoinStreamPayloads(head, packetOffset, kMpegAudioStream0, kJoinedAudioBytes);
    const std::span<const uint8_t> stream(joined.bytes);
    for (std::size_t i = 0; i + 4 <= stream.size(); ++i) {
        const auto frame = DecodeMpegFrame(stream, i);
        if (!frame) continue;
        const auto next = DecodeMpegFrame(stream, i + frame->size);
        const MpegHeaderDescription& h = frame->header;
        if (!next || next->header.versionCode != h.versionCode || next->header.layer != h.layer ||
            next->header.sampleRate != h.sampleRate)
            continue;
        MediaStreamInfo& audio = result->Audio();
        char name[32];
        std::snprintf(name, sizeof name, "V%d.%dL%d", h.versionCode / 10, h.versionCode % 10, h.layer);
        audio.SetCodec(name);
        audio.i_val0 = h.sampleRate;
        audio.i_val1 = h.bitRateKbps;
        audio.i_val2 = h.channels;
        result->iBitrate = h.bitRateKbps;
        // As the MPEG audio reader does: the bytes from the frame on, at the frame's rate.
        std::size_t headAt = 0;
        for (const auto& [joinedAt, headPos] : joined.pieces)
            if (joinedAt <= i) headAt = headPos + (i - joinedAt);
        const int64_t bytesFrom = std::max<int64_t>(0, fileLength - headOffset - static_cast<int64_t>(headAt));
        result->iDuration = ClampToInt32(static_cast<double>(bytesFrom) * 8 / (h.bitRateKbps * 1000.0));
        return true;
    }
    return false;
}

bool ReadMpegAudio(std::FILE* file, MediaProbeResult* result, int64_t fileOffset) {
    for (int i = 0; i < kAudioTries; ++i) {
        if (ReadMPEGaudioInfo(file, result, fileOffset + i, false) == 1) return true;
    }
    return false;
}

bool ReadAc3Audio(std::span<const uint8_t> bytes, const PesPayload& payload, MediaProbeResult* result) {
    if (result->pAudio || payload.end - payload.begin <= kAc3SubStreamHeader) return false;
    Ac3FrameInfo info;
    const auto frames = bytes.subspan(payload.begin + kAc3SubStreamHeader, payload.end - payload.begin - kAc3SubStreamHeader);
    if (FindAc3Frame(frames, &info) < 0) return false;
    MediaStreamInfo& audio = result->Audio();
    audio.SetCodec("AC3");
    audio.i_val0 = info.sampleRate;
    audio.i_val1 = info.bitRateKbps;
    audio.i_val2 = info.channels;
    return true;
}

// Reads the first audio stream, MPEG audio or AC-3, whichever comes first; true when one was
// described.
bool ReadFirstAudio(std::FILE* file, MediaProbeResult* result, const AudioPackets& packets,
                    std::span<const uint8_t> head, int64_t headOffset, int64_t fileLength) {
    const bool ac3First = packets.ac3 && (!packets.mpeg || packets.ac3Offset < packets.mpegOffset);
    if (ac3First && ReadAc3Audio(head, *packets.ac3, result)) return true;
    if (packets.mpeg && (ReadJoinedMpegAudio(head, packets.mpegOffset, headOffset, fileLength, result) ||
                         ReadMpegAudio(file, result, headOffset + static_cast<int64_t>(packets.mpeg->begin))))
        return true;
    return !ac3First && packets.ac3 && ReadAc3Audio(head, *packets.ac3, result);
}

// The head held video but no audio packet: steps on through the first MiB of the stream, one
// bounded read at a time, and reads the first audio found there from a block that starts at its
// packet.
bool ReadLateAudio(std::FILE* file, MediaProbeResult* result, int64_t headOffset, std::size_t headSize,
                   int64_t fileLength) {
    const int64_t searchEnd = std::min(fileLength, headOffset + kAudioSearchBytes);
    int64_t at = headOffset + static_cast<int64_t>(headSize) - static_cast<int64_t>(kAudioSearchOverlap);
    while (at < searchEnd - static_cast<int64_t>(kAudioSearchOverlap)) {
        const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(kHeadBytes, searchEnd - at));
        const BlockBytes step = ReadBlockBytes(file, at, want);
        const AudioPackets packets = FindAudioPackets(step);
        if (packets.mpeg || packets.ac3) {
            const std::size_t first = std::min(packets.mpeg ? packets.mpegOffset : step.size(),
                                               packets.ac3 ? packets.ac3Offset : step.size());
            const int64_t packetAt = at + static_cast<int64_t>(first);
            const BlockBytes block = ReadBlockBytes(file, packetAt, kHeadBytes);
            return ReadFirstAudio(file, result, FindAudioPackets(block), block, packetAt, fileLength);
        }
        if (step.size() < want) return false;
        at += static_cast<int64_t>(step.size() - kAudioSearchOverlap);
    }
    return false;
}

// Seconds between the first pack header of the head and the last one within the tail, or
// nullopt when either is missing or the clock does not move forward.
std::optional<double> ClockSpan(std::FILE* file, std::span<const uint8_t> head, int64_t headOffset,
                                int64_t streamEnd) {
    const auto first = FirstPackHeader(head);
    if (!first) return std::nullopt;
    const int64_t headEnd = headOffset + static_cast<int64_t>(head.size());
    std::optional<PackHeader> last;
    int64_t lastOffset = 0;
    if (headEnd >= streamEnd) {
        last = LastPackHeader(head);
        lastOffset = headOffset + (last ? static_cast<int64_t>(last->offset) : 0);
    } else {
        const int64_t tailOffset = std::max(headEnd, streamEnd - static_cast<int64_t>(kTailBytes));
        const BlockBytes tail = ReadBlockBytes(file, tailOffset, kTailBytes);
        last = LastPackHeader(tail);
        lastOffset = tailOffset + (last ? static_cast<int64_t>(last->offset) : 0);
    }
    if (!last || last->mpegVersion != first->mpegVersion ||
        lastOffset <= headOffset + static_cast<int64_t>(first->offset))
        return std::nullopt;
    // The clock wraps at 33 bits; a difference of more than half the range means it went back.
    const uint64_t ticks = (last->scr - first->scr) & (kScrModulus - 1);
    if (ticks == 0 || ticks >= kScrModulus / 2) return std::nullopt;
    return static_cast<double>(ticks) / kScrHz;
}

}  // namespace

double MuxFactor(int64_t videoBitsPerSecond, int64_t audioBitsPerSecond) {
    if (videoBitsPerSecond <= 0 || audioBitsPerSecond <= 0) return 0;
    const int64_t audio = std::clamp<int64_t>(audioBitsPerSecond / 1000, kMuxAudioGrid.front(), kMuxAudioGrid.back());
    const int64_t video = std::clamp<int64_t>(videoBitsPerSecond / 1000, 10, 10000);

    std::size_t r = kMuxAudioGrid.size() - 1;
    double w = 1;
    if (audio < kMuxAudioGrid.back()) {
        r = 0;
        while (kMuxAudioGrid[r + 1] <= audio) ++r;
        const double lower = kMuxAudioGrid[r];
        const double upper = kMuxAudioGrid[r + 1];
        w = (upper - static_cast<double>(audio)) / (upper - lower);
    }
    const std::size_t r1 = std::min(r + 1, kMuxAudioGrid.size() - 1);

    const double g = std::log10(static_cast<double>(video));
    const auto c0 = static_cast<std::size_t>(std::floor(g));
    const auto c1 = static_cast<std::size_t>(std::ceil(g));
    const double d = g - static_cast<double>(c0);
    const auto& t = kMuxFactorTable;
    return (1 - d) * (w * t[r][c0] + (1 - w) * t[r1][c0]) + d * (w * t[r][c1] + (1 - w) * t[r1][c1]);
}

int RunMpg(std::FILE* file, MediaProbeResult* result, bool checkOnly) {
    DebugLog(kProbeLog, "RunMpg");
    if (!file || !result) return 0;
    PositionGuard guard(file);
    if (!guard.ok()) return 0;

    const int64_t headOffset = result->iTagLength;
    if (checkOnly) {
        // The kind test runs before every full read; most streams show their sequence header in
        // the first packs, so the whole head is read only when the first few KB lack it.
        for (const std::size_t want : {kCheckFirstBytes, kHeadBytes}) {
            const BlockBytes part = ReadBlockBytes(file, headOffset, want);
            if (FindStartCode(part, 0, kSequenceHeaderCode, 5) || FindAvcInProgramStream(part)) return 1;
            if (part.size() < want) return 0;
        }
        return 0;
    }
    const BlockBytes head = ReadBlockBytes(file, headOffset, kHeadBytes);
    const std::span<const uint8_t> bytes(head);

    // The header needs its start code and at least one byte after it.
    const auto sequence = FindStartCode(bytes, 0, kSequenceHeaderCode, 5);
    DebugLog(kProbeLog, "bFoundVideo:%d,%d", sequence ? 1 : 0, sequence ? static_cast<int>(*sequence) + 1 : 0);
    MediaStreamInfo video;
    int64_t videoBitRate = 0;
    if (sequence) {
        const SequenceHeader header = DecodeSequenceHeader(bytes, *sequence);
        video.SetCodec(header.mpeg2 ? "MPEG-2" : "MPEG-1");
        video.i_val0 = header.width;
        video.i_val1 = header.height;
        const bool variableRate = header.bitRateField == kBitRateAllOnes;
        videoBitRate = variableRate ? 0 : int64_t{header.bitRateField} * kBitRateUnit;
        video.i_val2 = static_cast<int32_t>(videoBitRate);
        video.i_val3 = variableRate ? 2 : 1;
        result->dFrameRate = MpegVideoFrameRate(header.frameRateCode);
    } else if (const auto avc = FindAvcInProgramStream(bytes)) {
        // No bit rate and no frame rate without a sequence header: both stay unknown.
        video.SetCodec("H.264");
        video.i_val0 = avc->width;
        video.i_val1 = avc->height;
        video.i_val3 = 2;
    } else {
        return 0;
    }

    const int64_t fileLength = result->llFileLength > 0 ? result->llFileLength : FileLength64(file);
    const int64_t streamBytes = std::max<int64_t>(0, fileLength - headOffset);

    // The multiplexing estimate; kept when the stream clock cannot be read at both ends. Without
    // both rates there is no overall rate (the audio reader's own figure is not one).
    bool audioFound = false;
    if (const AudioPackets packets = FindAudioPackets(bytes); packets.mpeg || packets.ac3)
        audioFound = ReadFirstAudio(file, result, packets, bytes, headOffset, fileLength);
    else if (head.size() == kHeadBytes)
        audioFound = ReadLateAudio(file, result, headOffset, head.size(), fileLength);
    result->iBitrate = 0;
    if (audioFound && result->pAudio && result->pAudio->i_val1 > 0 && videoBitRate > 0) {
        const int64_t audioBitRate = int64_t{result->pAudio->i_val1} * 1000;
        const int64_t total = audioBitRate + videoBitRate;
        const int64_t seconds = std::min(streamBytes, INT64_MAX / 8) * 8 / total;
        result->iDuration = ClampToInt32(static_cast<double>(seconds) * MuxFactor(videoBitRate, audioBitRate));
        result->iBitrate = ClampToInt32(static_cast<double>((total + 999) / 1000));
    }

    // Variable-rate streams give only a maximum in the sequence header; the pack clock at both
    // ends of the file gives the real length.
    if (const auto span = ClockSpan(file, bytes, headOffset, fileLength)) {
        result->iDuration = ClampToInt32(std::floor(*span + 0.5));
        result->iBitrate = ClampToInt32(std::ceil(static_cast<double>(streamBytes) * 8 / *span / 1000));
    }
    DebugLog(kProbeLog, "RunMpg:%dx%d %s duration:%d bitrate:%d", video.i_val0, video.i_val1, video.s_cdc,
             result->iDuration, result->iBitrate);

    if (!result->pVideo) result->pVideo = std::make_unique<MediaStreamInfo>(video);
    return 1;
}
