/*
 * Picks what a transport stream's head bytes report and gathers the first data of the chosen
 * streams. FindPrograms reads the association table and then the program maps listed in it.
 * ChooseProgram, or ChooseFromScannedPids when no map was found, fills TsHeadScan::streams, and
 * DescribeChosen names the video and audio stream to report. ScanTsHead then makes one more pass
 * to add the clock PID's references, with their file offsets, to the clock track. Every pass walks
 * the same `head` bytes with the same layout, so the stream data and the clock offsets line up.
 */
#include "probe/containers/mpeg_ts_head.h"

#include <algorithm>
#include <map>

namespace {

constexpr uint8_t kPatTableId = 0x00;
constexpr uint8_t kPmtTableId = 0x02;

// Bounds on what a hostile or huge head can make this keep.
constexpr std::size_t kMaxPrograms = 64;
// Caps the distinct PIDs kept across all programs in ChooseProgram; streams past the cap are left
// out of every program.
constexpr std::size_t kMaxStreams = 64;
// The scan without tables stops once this many PIDs have shown a media PES start.
constexpr std::size_t kMaxScannedPids = 16;

// The association table's programs and the maps found for them, in the table's order.
std::vector<TsProgram> FindPrograms(std::span<const uint8_t> head, const TsLayout& layout) {
    SectionAssembler patAssembler;
    std::optional<std::vector<TsProgramEntry>> entries;
    std::map<uint16_t, SectionAssembler> pmtAssemblers;
    std::map<uint16_t, TsProgram> found;  // by program number
    // The callback answers false once the table has been read and lists no programs, or once every
    // listed program has a map. Otherwise it answers true.
    ForEachTsPacket(head, layout, [&](std::size_t, const TsPacket& packet) {
        if (!entries) {
            if (packet.pid != kPatPid) return true;
            patAssembler.feed(packet, [&](std::span<const uint8_t> section) {
                // Only the first association section counts; later versions or repeats of the
                // table are ignored.
                if (entries || section[0] != kPatTableId) return;
                entries = ProgramEntries(section);
                if (entries->size() > kMaxPrograms) entries->resize(kMaxPrograms);
                for (const TsProgramEntry& e : *entries) pmtAssemblers.try_emplace(e.pmtPid);
            });
            return !entries || !entries->empty();
        }
        const auto assembler = pmtAssemblers.find(packet.pid);
        if (assembler == pmtAssemblers.end()) return true;
        // One PID may carry the maps of several programs.
        assembler->second.feed(packet, [&](std::span<const uint8_t> section) {
            if (section[0] != kPmtTableId) return;
            auto program = ParseProgramMap(section);
            // A second map for a program number that already has one is dropped, so the first map
            // read is the one kept.
            if (!program || found.count(program->number)) return;
            // A map counts only if the association table gives its program number this very PID. A
            // map found on some other PID is ignored.
            for (const TsProgramEntry& e : *entries)
                if (e.number == program->number && e.pmtPid == packet.pid) found.emplace(program->number, std::move(*program));
        });
        return found.size() < entries->size();
    });
    std::vector<TsProgram> programs;
    // No association table was read, so no program is reported even if maps passed by.
    if (!entries) return programs;
    for (const TsProgramEntry& e : *entries)
        if (auto it = found.find(e.number); it != found.end()) programs.push_back(std::move(it->second));
    return programs;
}

// Appends one packet's payload to the stream's data; the data begins with a PES packet start.
// Scrambled packets hold nothing readable.
void Gather(TsStreamData& stream, const TsPacket& packet) {
    // Packets that come before the first PES start are dropped, because `started` is still false.
    // Every later unit start adds the data after its PES header.
    if (packet.scrambled || packet.payload.empty()) return;
    std::span<const uint8_t> data = packet.payload;
    if (packet.unitStart) {
        const auto begin = PesDataOffset(data);
        if (!begin) return;
        // The first time stamp is taken from the first start that carries one, which need not be
        // the first start of the stream.
        if (!stream.firstPts) stream.firstPts = PesTimeStamp(data);
        if (!stream.started) stream.streamId = data[3];
        data = data.subspan(*begin);
        stream.started = true;
    }
    if (stream.started) stream.data.insert(stream.data.end(), data.begin(), data.end());
}

void GatherAll(std::span<const uint8_t> head, const TsLayout& layout, std::vector<TsStreamData>& streams) {
    ForEachTsPacket(head, layout, [&](std::size_t, const TsPacket& packet) {
        for (TsStreamData& stream : streams)
            if (stream.entry.pid == packet.pid) Gather(stream, packet);
        return true;
    });
}

// The first stream of the kind whose header could be read; else the first of the kind, unread.
TsDescribed DescribeFirst(const std::vector<const TsStreamData*>& streams, bool (*isKind)(TsCodec)) {
    // When no stream of the kind is found, `stream` stays null and `facts` stays empty.
    TsDescribed first;
    for (const TsStreamData* stream : streams) {
        if (!isKind(stream->codec)) continue;
        if (auto facts = DescribeStream(stream->codec, stream->data, stream->entry.descriptors))
            return TsDescribed{stream, std::move(facts)};
        if (!first.stream) first.stream = stream;
    }
    return first;
}

void DescribeChosen(TsHeadScan& scan) {
    std::vector<const TsStreamData*> streams;
    for (const TsStreamData& stream : scan.streams) streams.push_back(&stream);
    scan.video = DescribeFirst(streams, IsVideoCodec);
    scan.audio = DescribeFirst(streams, IsAudioCodec);
}

// PIDs that start PES packets of audio, video or private data, in the order they first do.
std::vector<TsStreamData> ScannedPids(std::span<const uint8_t> head, const TsLayout& layout) {
    std::vector<TsStreamData> streams;
    std::vector<uint16_t> seen;
    ForEachTsPacket(head, layout, [&](std::size_t, const TsPacket& packet) {
        // Each PID is judged by its first unscrambled unit-start packet only. If that packet is
        // not a media PES start, the PID goes into `seen` and is never looked at again.
        if (!packet.unitStart || packet.scrambled || packet.pid == kPatPid || packet.pid == kNullPid) return true;
        if (std::find(seen.begin(), seen.end(), packet.pid) != seen.end()) return true;
        seen.push_back(packet.pid);
        if (!PesDataOffset(packet.payload) || !IsMediaStreamId(packet.payload[3])) return true;
        TsStreamData stream;
        stream.entry.pid = packet.pid;
        streams.push_back(std::move(stream));
        return streams.size() < kMaxScannedPids;
    });
    return streams;
}

void ChooseFromScannedPids(std::span<const uint8_t> head, TsHeadScan& scan) {
    scan.streams = ScannedPids(head, scan.layout);
    GatherAll(head, scan.layout, scan.streams);
    for (TsStreamData& stream : scan.streams) stream.codec = RecognizeStream(stream.streamId, stream.data);
    DescribeChosen(scan);
}

void ChooseProgram(std::span<const uint8_t> head, const std::vector<TsProgram>& programs, TsHeadScan& scan) {
    // Every program's streams are gathered in one pass over the head.
    std::vector<TsStreamData> all;
    std::vector<std::vector<std::size_t>> members(programs.size());
    for (std::size_t p = 0; p < programs.size(); ++p) {
        // Counts as Blu-ray when packets are 192 bytes, or when the program's descriptors hold an
        // "HDMV" registration. This decides how each of the program's streams is classified.
        const bool bluray = scan.layout.packetSize == 192 || HasRegistration(programs[p].descriptors, "HDMV");
        for (const TsElementaryStream& entry : programs[p].streams) {
            const TsCodec codec = ClassifyStream(entry, bluray, programs[p].descriptors);
            if (codec == TsCodec::kUnknown) continue;
            // A PID listed by several programs is gathered only once. It keeps the codec given by
            // the first program that lists it.
            auto it = std::find_if(all.begin(), all.end(), [&](const TsStreamData& s) { return s.entry.pid == entry.pid; });
            if (it == all.end()) {
                if (all.size() >= kMaxStreams) continue;
                TsStreamData stream;
                stream.entry = entry;
                stream.codec = codec;
                all.push_back(std::move(stream));
                it = all.end() - 1;
            }
            const auto index = static_cast<std::size_t>(it - all.begin());
            if (std::find(members[p].begin(), members[p].end(), index) == members[p].end()) members[p].push_back(index);
        }
    }
    GatherAll(head, scan.layout, all);

    // Whether each stream's header reads, found once: programs may share streams.
    std::vector<std::optional<bool>> readable(all.size());
    const auto reads = [&](std::size_t i) {
        if (!readable[i]) readable[i] = DescribeStream(all[i].codec, all[i].data, all[i].entry.descriptors).has_value();
        return *readable[i];
    };
    std::optional<std::size_t> withVideo, withAudio;
    // The loop stops at the first program with a readable video stream. `withAudio` keeps the
    // earliest program with readable audio seen up to then.
    for (std::size_t p = 0; p < programs.size() && !withVideo; ++p) {
        for (const std::size_t i : members[p]) {
            if (IsVideoCodec(all[i].codec) && !withVideo && reads(i)) withVideo = p;
            if (IsAudioCodec(all[i].codec) && !withAudio && reads(i)) withAudio = p;
        }
    }
    // For example, if program 0 has only readable audio and program 1 has readable video, program
    // 1 is chosen. With nothing readable, index 0 is chosen.
    const std::size_t chosen = withVideo ? *withVideo : withAudio ? *withAudio : 0;
    const TsProgram& program = programs[chosen];
    // Index 0 is the first program, in table order, whose map was found.
    scan.firstProgram = chosen == 0;
    scan.bluray = scan.layout.packetSize == 192 || HasRegistration(program.descriptors, "HDMV");
    scan.pcrPid = program.pcrPid;
    // Streams are moved out of `all`; `all` is not used again after this.
    for (const std::size_t i : members[chosen]) scan.streams.push_back(std::move(all[i]));
    DescribeChosen(scan);
}

}  // namespace

TsHeadScan ScanTsHead(std::span<const uint8_t> head, const TsLayout& layout, int64_t headOffset) {
    TsHeadScan scan;
    scan.layout = layout;
    const std::vector<TsProgram> programs = FindPrograms(head, layout);
    scan.tables = !programs.empty();
    if (scan.tables)
        ChooseProgram(head, programs, scan);
    else
        ChooseFromScannedPids(head, scan);
    // The clock pass comes after the program choice because `pcrPid` comes from the chosen map.
    ForEachTsPacket(head, layout, [&](std::size_t at, const TsPacket& packet) {
        // Without a program table the first PID that carries a clock is taken as the clock's.
        if (packet.pcr && !scan.tables && scan.pcrPid == kNullPid) scan.pcrPid = packet.pid;
        if (packet.pcr && packet.pid == scan.pcrPid)
            scan.clock.add(ClockReference{*packet.pcr, headOffset + static_cast<int64_t>(at)});
        return true;
    });
    return scan;
}

bool TsHeadComplete(const TsHeadScan& scan) {
    if (!scan.tables || !scan.firstProgram) return false;
    // A program that names a clock PID needs at least one reference from it.
    if (scan.pcrPid != kNullPid && scan.clock.empty()) return false;
    // A kind with no stream passes; a stream found but unreadable fails.
    return (!scan.video.stream || scan.video.facts) && (!scan.audio.stream || scan.audio.facts);
}
