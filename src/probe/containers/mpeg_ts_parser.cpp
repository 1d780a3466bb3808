#include "probe/containers/mpeg_ts_parser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "diag/debug_log.h"
#include "probe/io/file_io.h"
#include "probe/containers/mpeg_ts_packets.h"
#include "probe/containers/mpeg_ts_streams.h"

namespace {

constexpr const char* kProbeLog = nullptr;  // silent diagnostics

// The head is read in two steps: most streams show their tables, first clock reference and
// parameter sets in the first packets; the rest of the megabyte only when something is missing.
constexpr std::size_t kFirstHeadBytes = 64 * 1024;
constexpr std::size_t kHeadBytes = 1024 * 1024;
// Clock references come at least every 100 ms; a wider window serves streams of high rates.
constexpr std::array<std::size_t, 2> kTailBytes = {128 * 1024, 1024 * 1024};
// Where the first packet may begin, and how many packets in a row confirm the size.
constexpr std::size_t kSyncSearchBytes = 64 * 1024;
constexpr int kSyncConfirm = 5;

constexpr uint8_t kPatTableId = 0x00;
constexpr uint8_t kPmtTableId = 0x02;

struct StreamData {
    TsElementaryStream entry;
    TsCodec codec = TsCodec::kUnknown;
    std::vector<uint8_t> data;  // from the first PES packet's data on, packet after packet
    bool started = false;
};

struct ClockReference {
    uint64_t value = 0;  // 27 MHz
    int64_t offset = 0;  // of its packet, in the file
};

// What the head of the stream says.
struct HeadScan {
    TsLayout layout;
    std::optional<TsProgram> program;
    bool bluray = false;
    uint16_t pcrPid = kNullPid;
    std::optional<ClockReference> firstPcr;
    std::optional<ClockReference> lastPcr;
    std::vector<StreamData> streams;  // the known ones, in the program's order
};

std::optional<TsProgram> FindProgram(std::span<const uint8_t> head, const TsLayout& layout) {
    SectionCollector pat(kPatTableId);
    SectionCollector pmt(kPmtTableId);
    std::optional<uint16_t> pmtPid;
    ForEachTsPacket(head, layout, [&](std::size_t, const TsPacket& packet) {
        if (!pmtPid && packet.pid == kPatPid && pat.feed(packet)) {
            pmtPid = FirstProgramPid(pat.section());
            return pmtPid.has_value();
        }
        return !(pmtPid && packet.pid == *pmtPid && pmt.feed(packet));
    });
    if (!pmt.done()) return std::nullopt;
    return ParseProgramMap(pmt.section());
}

// Appends one packet's payload to the stream's data; the data begins with a PES packet start.
void Gather(StreamData& stream, const TsPacket& packet) {
    if (packet.scrambled || packet.payload.empty()) return;
    std::span<const uint8_t> data = packet.payload;
    if (packet.unitStart) {
        const auto begin = PesDataOffset(data);
        if (!begin) return;
        data = data.subspan(*begin);
        stream.started = true;
    }
    if (stream.started) stream.data.insert(stream.data.end(), data.begin(), data.end());
}

HeadScan ScanHead(std::span<const uint8_t> head, const TsLayout& layout, int64_t headOffset) {
    HeadScan scan;
    scan.layout = layout;
    scan.program = FindProgram(head, layout);
    if (scan.program) {
        // BDAV streams register "HDMV" for their program; their 192-byte packets tell as much.
        scan.bluray = layout.packetSize == 192 || HasRegistration(scan.program->descriptors, "HDMV");
        scan.pcrPid = scan.program->pcrPid;
        for (const TsElementaryStream& entry : scan.program->streams) {
            const TsCodec codec = ClassifyStream(entry, scan.bluray);
            if (codec != TsCodec::kUnknown) scan.streams.push_back(StreamData{entry, codec, {}, false});
        }
    }
    ForEachTsPacket(head, layout, [&](std::size_t at, const TsPacket& packet) {
        // Without a program table the first PID that carries a clock is taken as the clock's.
        if (packet.pcr && !scan.program && scan.pcrPid == kNullPid) scan.pcrPid = packet.pid;
        if (packet.pcr && packet.pid == scan.pcrPid) {
            const ClockReference pcr{*packet.pcr, headOffset + static_cast<int64_t>(at)};
            if (!scan.firstPcr) scan.firstPcr = pcr;
            scan.lastPcr = pcr;
        }
        for (StreamData& stream : scan.streams)
            if (stream.entry.pid == packet.pid) Gather(stream, packet);
        return true;
    });
    return scan;
}

struct Described {
    const StreamData* stream = nullptr;
    std::optional<TsStreamFacts> facts;
};

// The first stream of the kind whose header could be read; else the first of the kind, unread.
Described DescribeFirst(const HeadScan& scan, bool (*isKind)(TsCodec)) {
    Described first;
    for (const StreamData& stream : scan.streams) {
        if (!isKind(stream.codec)) continue;
        if (auto facts = DescribeStream(stream.codec, stream.data)) return Described{&stream, std::move(facts)};
        if (!first.stream) first.stream = &stream;
    }
    return first;
}

// True when the head told all it can: the program, a clock reference, and a readable header for
// the first video stream and for one audio stream, where the program has them.
bool HeadComplete(const HeadScan& scan, const Described& video, const Described& audio) {
    if (!scan.program) return false;
    if (scan.pcrPid != kNullPid && !scan.firstPcr) return false;
    return (!video.stream || video.facts) && (!audio.stream || audio.facts);
}

// The last clock reference of the PID in a window at the end of the stream that starts no earlier
// than `from`.
std::optional<ClockReference> LastClockReference(std::FILE* file, int64_t from, int64_t streamEnd,
                                                 const TsLayout& layout, uint16_t pcrPid) {
    for (const std::size_t window : kTailBytes) {
        const int64_t offset = std::max(from, streamEnd - static_cast<int64_t>(window));
        const std::vector<uint8_t> tail = ReadBlock(file, offset, static_cast<std::size_t>(streamEnd - offset));
        std::optional<ClockReference> last;
        if (const auto sync = FindTsSync(tail, layout.packetSize, kSyncConfirm)) {
            ForEachTsPacket(tail, *sync, [&](std::size_t at, const TsPacket& packet) {
                if (packet.pcr && packet.pid == pcrPid) last = ClockReference{*packet.pcr, offset + static_cast<int64_t>(at)};
                return true;
            });
        }
        if (last || offset == from) return last;
    }
    return std::nullopt;
}

// Seconds from the first to the last clock reference; nothing when the clock does not move
// forward. The clock wraps at 33 bits of its base: a difference of more than half the range means
// it went back.
std::optional<double> ClockSpan(const ClockReference& first, const ClockReference& last) {
    if (last.offset <= first.offset) return std::nullopt;
    const uint64_t ticks = (last.value % kPcrModulus + kPcrModulus - first.value % kPcrModulus) % kPcrModulus;
    if (ticks == 0 || ticks >= kPcrModulus / 2) return std::nullopt;
    return static_cast<double>(ticks) / kPcrHz;
}

int32_t ClampToInt32(double v) {
    if (!(v > 0)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

void StoreVideo(MediaProbeResult* result, const Described& video) {
    if (!video.stream || result->pVideo) return;
    MediaStreamInfo& record = result->Video();
    if (!video.facts) {
        record.SetCodec(CodecNameWithoutHeader(video.stream->codec, video.stream->entry.streamType));
        return;
    }
    record.SetCodec(video.facts->codec);
    record.i_val0 = video.facts->width;
    record.i_val1 = video.facts->height;
    result->dFrameRate = video.facts->frameRate;
}

void StoreAudio(MediaProbeResult* result, const Described& audio) {
    if (!audio.stream || result->pAudio) return;
    if (!audio.facts) {
        const std::string name = CodecNameWithoutHeader(audio.stream->codec, audio.stream->entry.streamType);
        if (!name.empty()) result->Audio().SetCodec(name);
        return;
    }
    MediaStreamInfo& record = result->Audio();
    record.SetCodec(audio.facts->codec);
    record.i_val0 = audio.facts->sampleRate;
    record.i_val1 = audio.facts->kbps;
    record.i_val2 = audio.facts->channels;
}

}  // namespace

int RunMts(std::FILE* file, MediaProbeResult* result) {
    DebugLog(kProbeLog, "RunMts");
    if (!file || !result) return 0;
    PositionGuard guard(file);
    if (!guard.ok()) return 0;
    const int64_t headOffset = result->iTagLength;
    const int64_t streamEnd = result->llFileLength > 0 ? result->llFileLength : FileLength64(file);

    std::vector<uint8_t> head = ReadBlock(file, headOffset, kFirstHeadBytes);
    const auto layout = SniffTsLayout(head, kSyncSearchBytes, kSyncConfirm);
    if (!layout) return 0;
    HeadScan scan = ScanHead(head, *layout, headOffset);
    Described video = DescribeFirst(scan, IsVideoCodec);
    Described audio = DescribeFirst(scan, IsAudioCodec);
    if (!HeadComplete(scan, video, audio) && head.size() == kFirstHeadBytes) {
        const std::vector<uint8_t> more =
            ReadBlock(file, headOffset + static_cast<int64_t>(head.size()), kHeadBytes - kFirstHeadBytes);
        head.insert(head.end(), more.begin(), more.end());
        scan = ScanHead(head, *layout, headOffset);
        video = DescribeFirst(scan, IsVideoCodec);
        audio = DescribeFirst(scan, IsAudioCodec);
    }
    DebugLog(kProbeLog, "RunMts:packet %d, program %d, streams %d", static_cast<int>(layout->packetSize),
             scan.program ? 1 : 0, static_cast<int>(scan.streams.size()));
    StoreVideo(result, video);
    StoreAudio(result, audio);

    if (scan.firstPcr) {
        // The window at the end starts no earlier than where the head ended; when it reaches back
        // to there without a clock reference, the head's last one is the stream's last.
        const int64_t headEnd = headOffset + static_cast<int64_t>(head.size());
        auto last = headEnd < streamEnd ? LastClockReference(file, headEnd, streamEnd, *layout, scan.pcrPid)
                                        : std::nullopt;
        if (!last && streamEnd - headEnd <= static_cast<int64_t>(kTailBytes.back())) last = scan.lastPcr;
        if (last) {
            if (const auto span = ClockSpan(*scan.firstPcr, *last)) {
                const double bytes = static_cast<double>(std::max<int64_t>(0, streamEnd - headOffset));
                result->iDuration = ClampToInt32(std::floor(*span + 0.5));
                result->iBitrate = ClampToInt32(std::ceil(bytes * 8 / *span / 1000));
            }
        }
    }
    DebugLog(kProbeLog, "RunMts:duration %d, bitrate %d", result->iDuration, result->iBitrate);
    return 1;
}
