#include "probe/containers/mpeg_ts_parser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "diag/debug_log.h"
#include "probe/io/file_io.h"
#include "probe/containers/mpeg_ts_clock.h"
#include "probe/containers/mpeg_ts_head.h"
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

// Presentation time stamps count at 90 kHz and wrap at 33 bits.
constexpr uint64_t kPtsModulus = uint64_t{1} << 33;
constexpr double kPtsHz = 90000.0;

// What the window at the end of the stream holds: the clock references of the clock PID and the
// last time stamp of the PIDs reported.
struct TailScan {
    std::vector<ClockReference> clock;
    std::optional<uint64_t> lastPts;
    int64_t offset = 0;  // where the window starts
};

TailScan ScanWindow(std::span<const uint8_t> bytes, int64_t offset, std::size_t packetSize, uint16_t pcrPid,
                    std::span<const uint16_t> ptsPids) {
    TailScan tail;
    tail.offset = offset;
    const auto sync = FindTsSync(bytes, packetSize, kSyncConfirm);
    if (!sync) return tail;
    ForEachTsPacket(bytes, *sync, [&](std::size_t at, const TsPacket& packet) {
        if (packet.pcr && packet.pid == pcrPid) tail.clock.push_back(ClockReference{*packet.pcr, offset + static_cast<int64_t>(at)});
        if (packet.unitStart && !packet.scrambled && std::find(ptsPids.begin(), ptsPids.end(), packet.pid) != ptsPids.end())
            if (const auto pts = PesTimeStamp(packet.payload)) tail.lastPts = pts;
        return true;
    });
    return tail;
}

// The window at the end of the stream that starts no earlier than `from`: the narrow one, or the
// wide one when the narrow one holds no clock reference (or time stamp, where those are wanted).
TailScan ScanTail(std::FILE* file, int64_t from, int64_t streamEnd, std::size_t packetSize, uint16_t pcrPid,
                  std::span<const uint16_t> ptsPids) {
    TailScan tail;
    for (const std::size_t window : kTailBytes) {
        const int64_t offset = std::max(from, streamEnd - static_cast<int64_t>(window));
        const BlockBytes bytes = ReadBlockBytes(file, offset, static_cast<std::size_t>(streamEnd - offset));
        tail = ScanWindow(bytes, offset, packetSize, pcrPid, ptsPids);
        const bool enough = pcrPid != kNullPid ? !tail.clock.empty() : (tail.lastPts || ptsPids.empty());
        if (enough || offset == from) return tail;
    }
    return tail;
}

// The last time stamp of a PID in the head.
std::optional<uint64_t> LastTimeStamp(std::span<const uint8_t> head, const TsLayout& layout, uint16_t pid) {
    std::optional<uint64_t> last;
    ForEachTsPacket(head, layout, [&](std::size_t, const TsPacket& packet) {
        if (packet.pid == pid && packet.unitStart && !packet.scrambled)
            if (const auto pts = PesTimeStamp(packet.payload)) last = pts;
        return true;
    });
    return last;
}

// Seconds between two time stamps of one stream; nothing when they do not move forward.
std::optional<double> TimeStampSpan(uint64_t first, uint64_t last) {
    const uint64_t ticks = (last + kPtsModulus - first) % kPtsModulus;
    if (ticks == 0 || ticks >= kPtsModulus / 2) return std::nullopt;
    return static_cast<double>(ticks) / kPtsHz;
}

int32_t ClampToInt32(double v) {
    if (!(v > 0)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

void StoreVideo(MediaProbeResult* result, const TsDescribed& video) {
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

void StoreAudio(MediaProbeResult* result, const TsDescribed& audio) {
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

    // The first part is looked at where the reading layer holds it; only a longer head is joined.
    const BlockBytes first = ReadBlockBytes(file, headOffset, kFirstHeadBytes);
    std::vector<uint8_t> joined;
    std::span<const uint8_t> head = first;
    const auto layout = SniffTsLayout(head, kSyncSearchBytes, kSyncConfirm);
    if (!layout) return 0;
    TsHeadScan scan = ScanTsHead(head, *layout, headOffset);
    if (!TsHeadComplete(scan) && head.size() == kFirstHeadBytes) {
        const BlockBytes more =
            ReadBlockBytes(file, headOffset + static_cast<int64_t>(head.size()), kHeadBytes - kFirstHeadBytes);
        joined.reserve(head.size() + more.size());
        joined.assign(head.begin(), head.end());
        joined.insert(joined.end(), more.begin(), more.end());
        head = joined;
        scan = ScanTsHead(head, *layout, headOffset);
    }
    DebugLog(kProbeLog, "RunMts:packet %d, tables %d, streams %d", static_cast<int>(layout->packetSize),
             scan.tables ? 1 : 0, static_cast<int>(scan.streams.size()));
    StoreVideo(result, scan.video);
    StoreAudio(result, scan.audio);

    // The length: from the clock references, or, where the clock PID carries none (an extract of
    // one stream), from the time stamps of the first reported stream that has them.
    const int64_t headEnd = headOffset + static_cast<int64_t>(head.size());
    const TsStreamData* timed = nullptr;
    for (const TsDescribed* d : {&scan.audio, &scan.video})
        if (!timed && d->stream && d->stream->firstPts) timed = d->stream;
    const bool byClock = !scan.clock.empty();
    std::vector<uint16_t> ptsPids;
    if (!byClock && timed) ptsPids.push_back(timed->entry.pid);
    std::optional<double> seconds;
    if (byClock || timed) {
        // The window at the end starts no earlier than where the head ended; when it reaches back
        // to there without what it looks for, the head's last one is the stream's last.
        TailScan tail;
        if (headEnd < streamEnd) tail = ScanTail(file, headEnd, streamEnd, layout->packetSize, byClock ? scan.pcrPid : kNullPid, ptsPids);
        const bool headIsAll = streamEnd - headEnd <= static_cast<int64_t>(kTailBytes.back());
        if (byClock) {
            if (!tail.clock.empty() || headIsAll) {
                ClockTrack track = scan.clock;
                for (std::size_t i = 0; i < tail.clock.size(); ++i) track.add(tail.clock[i], i > 0 || tail.offset == headEnd);
                seconds = track.Seconds();
            }
        } else {
            std::optional<uint64_t> last = tail.lastPts;
            if (!last && headIsAll) last = LastTimeStamp(head, *layout, timed->entry.pid);
            if (last) seconds = TimeStampSpan(*timed->firstPts, *last);
        }
    }
    if (seconds) {
        const double bytes = static_cast<double>(std::max<int64_t>(0, streamEnd - headOffset));
        result->iDuration = ClampToInt32(std::floor(*seconds + 0.5));
        result->iBitrate = ClampToInt32(std::ceil(bytes * 8 / *seconds / 1000));
    }
    DebugLog(kProbeLog, "RunMts:duration %d, bitrate %d", result->iDuration, result->iBitrate);
    return 1;
}
