// Fuzzes the transport stream reader, and the parameter set and audio header readers it uses on
// the raw input; the section joining on the input's packets (PID taken from each), and the stream
// recognition without tables for each kind of PES stream id. When the first byte's low three bits are 001, the rest is split into a head and a
// tail 1,073,856 zero bytes apart (more than the head read, and a multiple of all three packet
// sizes), so the clock reference search at the end reads its own window; the other inputs stay
// small and fast.
#include <algorithm>
#include <vector>

#include "fuzz_common.h"
#include "probe/streams/aac_transport.h"
#include "probe/streams/avc_sps.h"
#include "probe/streams/dts_header.h"
#include "probe/streams/eac3_header.h"
#include "probe/io/file_io.h"
#include "probe/streams/hevc_sps.h"
#include "probe/containers/mpeg_ts_packets.h"
#include "probe/containers/mpeg_ts_parser.h"
#include "probe/containers/mpeg_ts_streams.h"
#include "probe/streams/dts_substream.h"
#include "probe/streams/mpeg4_visual.h"
#include "probe/streams/mpegh_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    const std::span<const uint8_t> raw(bytes);
    // The reader hands parameter sets over cut to at most 4 KiB.
    const std::span<const uint8_t> nal = raw.first(std::min<std::size_t>(raw.size(), 4096));
    ReadHevcSps(nal);
    ReadAvcSps(nal);
    AacAudioConfig aac;
    FindAdtsFrame(raw, &aac);
    FindLatmConfig(raw, &aac);
    DtsFrameInfo dts;
    DecodeDtsHeader(raw, &dts);
    Eac3FrameInfo eac3;
    DecodeEac3Header(raw, &eac3);
    DecodeDtsSubstream(raw, &dts);
    FindMpeghConfig(raw);
    FindMpeg4VideoObjectLayer(raw);
    for (const uint8_t id : {uint8_t{0xBD}, uint8_t{0xC0}, uint8_t{0xE0}}) RecognizeStream(id, raw);
    SectionAssembler sections;
    for (std::size_t at = 0; at + kTsPacketBytes <= raw.size(); at += kTsPacketBytes) {
        if (const auto packet = ParseTsPacket(raw.subspan(at, kTsPacketBytes))) {
            sections.feed(*packet, [](std::span<const uint8_t> section) {
                ProgramEntries(section);
                ParseProgramMap(section);
            });
        }
    }
    if ((data[0] & 7) == 1) {
        const std::size_t half = bytes.size() / 2;
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(half), 1073856, 0);
    }
    FuzzStream stream(bytes.data(), bytes.size());
    if (!stream.get()) return 0;
    MediaProbeResult result;
    result.llFileLength = FileLength64(stream.get());
    RunMts(stream.get(), &result);
    return 0;
}
