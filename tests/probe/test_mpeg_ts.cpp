// The transport stream reader: packet sizes and sync, packet fields and clock references, program
// tables, stream types, the audio frame headers and HEVC parameter sets it reads, whole streams
// built byte by byte (clock wrap, tail window, missing tables) and real files of two writers;
// captures as found in the field (long tables, many programs, extracts, spliced clocks).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "probe/streams/aac_transport.h"
#include "probe/streams/dts_header.h"
#include "probe/streams/dts_substream.h"
#include "probe/streams/mpegh_config.h"
#include "probe/streams/eac3_header.h"
#include "probe/io/file_io.h"
#include "probe/streams/hevc_sps.h"
#include "probe/media_probe.h"
#include "probe/containers/mpeg_ts_packets.h"
#include "probe/containers/mpeg_ts_parser.h"
#include "probe/containers/mpeg_ts_streams.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

constexpr uint64_t kSecond = 27000000;  // clock ticks

Bytes Cat(std::initializer_list<Bytes> parts) {
    ByteBuilder b;
    for (const Bytes& p : parts) b.raw(p);
    return b;
}

// One 188-byte packet. An adaptation field carries the clock reference when one is given and
// fills the packet when the payload is shorter than 184 bytes.
Bytes Packet(uint16_t pid, bool unitStart, const Bytes& payload, std::optional<uint64_t> pcr = {}) {
    const std::size_t room = 184 - payload.size();
    const bool adaptation = pcr || room > 0;
    ByteBuilder b;
    b.u8(0x47).u8(static_cast<uint8_t>((unitStart ? 0x40 : 0) | (pid >> 8))).u8(pid & 0xFF);
    b.u8(static_cast<uint8_t>((adaptation ? 0x20 : 0) | (payload.empty() ? 0 : 0x10)));
    if (adaptation) {
        const std::size_t length = room - 1;
        b.u8(static_cast<uint8_t>(length));
        if (pcr) {
            const uint64_t base = *pcr / 300, extension = *pcr % 300;
            b.u8(0x10).be32(static_cast<uint32_t>(base >> 1));
            b.u8(static_cast<uint8_t>(((base & 1) << 7) | 0x7E | (extension >> 8))).u8(extension & 0xFF);
            b.fill(length - 7, 0xFF);
        } else if (length > 0) {
            b.u8(0).fill(length - 1, 0xFF);
        }
    }
    return b.raw(payload);
}

// A payload cut into packets of one PID, the first marked as a unit start.
Bytes Packets(uint16_t pid, const Bytes& payload, std::optional<uint64_t> pcr = {}) {
    ByteBuilder b;
    std::size_t at = 0;
    bool first = true;
    do {
        const std::size_t room = (first && pcr) ? 176 : 184;
        const std::size_t n = std::min(room, payload.size() - at);
        const Bytes part(payload.begin() + static_cast<std::ptrdiff_t>(at),
                         payload.begin() + static_cast<std::ptrdiff_t>(at + n));
        b.raw(Packet(pid, first, part, first ? pcr : std::nullopt));
        at += n;
        first = false;
    } while (at < payload.size());
    return b;
}

// A section with its header and CRC, behind a pointer field of 0.
Bytes SectionPayload(uint8_t tableId, const Bytes& body) {
    ByteBuilder section;
    const std::size_t length = body.size() + 4;
    section.u8(tableId).u8(static_cast<uint8_t>(0xB0 | (length >> 8))).u8(length & 0xFF).raw(body);
    section.be32(MpegCrc32(section.bytes()));
    return ByteBuilder().u8(0).raw(section.bytes());
}

Bytes Pat(uint16_t pmtPid, bool networkFirst = true) {
    ByteBuilder body;
    body.be16(1).u8(0xC1).u8(0).u8(0);
    if (networkFirst) body.be16(0).be16(0xE010);  // program 0: the network table
    body.be16(7).be16(static_cast<uint16_t>(0xE000 | pmtPid));
    return Packets(kPatPid, SectionPayload(0x00, body));
}

struct Entry {
    uint8_t type;
    uint16_t pid;
    Bytes descriptors = {};
};

Bytes PmtSection(uint16_t pcrPid, const std::vector<Entry>& entries, const Bytes& programDescriptors = {}) {
    ByteBuilder body;
    body.be16(7).u8(0xC1).u8(0).u8(0).be16(static_cast<uint16_t>(0xE000 | pcrPid));
    body.be16(static_cast<uint16_t>(0xF000 | programDescriptors.size())).raw(programDescriptors);
    for (const Entry& e : entries) {
        body.u8(e.type).be16(static_cast<uint16_t>(0xE000 | e.pid));
        body.be16(static_cast<uint16_t>(0xF000 | e.descriptors.size())).raw(e.descriptors);
    }
    return SectionPayload(0x02, body);
}

Bytes Pmt(uint16_t pmtPid, uint16_t pcrPid, const std::vector<Entry>& entries, const Bytes& programDescriptors = {}) {
    return Packets(pmtPid, PmtSection(pcrPid, entries, programDescriptors));
}

Bytes Registration(std::string_view format) { return ByteBuilder().u8(5).u8(4).str(format); }

// A PES packet with a time stamp before the data.
Bytes Pes(uint8_t streamId, const Bytes& data) {
    return ByteBuilder().raw({0, 0, 1, streamId}).be16(0).raw({0x80, 0x80, 5, 0x21, 0, 1, 0, 1}).raw(data);
}

// MPEG-2 video: a 720x576 sequence header at 25 frames/s, then its extension start code.
Bytes MpegVideoData() {
    return ByteBuilder().raw({0, 0, 1, 0xB3}).be24((720 << 12) | 576).u8(0x13).be32(0xFFFFE000).raw({0, 0, 1, 0xB5})
        .zeros(20);
}

// An AC-3 frame header: 48 kHz, 192 kbit/s, stereo.
Bytes Ac3Data() { return ByteBuilder().raw({0x0B, 0x77, 0, 0, 0x14, 0x40, 0x40}).zeros(40); }

Bytes NullPackets(std::size_t n) {
    ByteBuilder b;
    for (std::size_t i = 0; i < n; ++i) b.raw(Packet(kNullPid, false, Bytes(184, 0xFF)));
    return b;
}

constexpr uint16_t kPmtPid = 0x100, kVideoPid = 0x101, kAudioPid = 0x102;

// Tables, an MPEG-2 video PES with the first clock reference, an AC-3 PES, `filler` null packets
// and a last packet with the clock `seconds` later.
Bytes Stream(uint64_t firstPcr, double seconds, std::size_t filler = 10) {
    return Cat({Pat(kPmtPid), Pmt(kPmtPid, kVideoPid, {{0x02, kVideoPid}, {0x81, kAudioPid}}),
                Packets(kVideoPid, Pes(0xE0, MpegVideoData()), firstPcr), Packets(kAudioPid, Pes(0xBD, Ac3Data())),
                NullPackets(filler),
                Packet(kVideoPid, false, {},
                       (firstPcr + kPcrModulus + static_cast<uint64_t>(static_cast<int64_t>(seconds * kSecond))) % kPcrModulus)});
}

// The stream with 4 time code bytes before each packet (192) or 16 parity bytes after it (204).
Bytes Repacked(const Bytes& stream188, std::size_t size) {
    ByteBuilder b;
    for (std::size_t at = 0; at + 188 <= stream188.size(); at += 188) {
        if (size == 192) b.be32(static_cast<uint32_t>(at));
        b.raw(Bytes(stream188.begin() + static_cast<std::ptrdiff_t>(at), stream188.begin() + static_cast<std::ptrdiff_t>(at + 188)));
        if (size == 204) b.fill(16, 0xA5);
    }
    return b;
}

struct TsRun {
    MediaProbeResult result;
    int rc = 0;
    explicit TsRun(const Bytes& bytes, int tagLength = 0) {
        MemFile f(bytes);
        result.iTagLength = tagLength;
        result.llFileLength = static_cast<int64_t>(bytes.size());
        FileSeek64(f.get(), tagLength);
        rc = RunMts(f.get(), &result);
        EXPECT_EQ(FileTell64(f.get()), tagLength) << "the position is restored";
    }
};

}  // namespace

// ---- Packets ----

TEST(TsPackets, SniffsTheThreePacketSizes) {
    const Bytes stream = Stream(0, 1);
    for (const std::size_t size : {188u, 192u, 204u}) {
        for (const std::size_t lead : {0u, 77u}) {
            const Bytes bytes = Cat({Bytes(lead, 0x00), size == 188 ? stream : Repacked(stream, size)});
            const auto layout = SniffTsLayout(bytes, 65536, 5);
            ASSERT_TRUE(layout) << size << " after " << lead;
            EXPECT_EQ(layout->packetSize, size) << size << " after " << lead;
            EXPECT_EQ(layout->firstSync, lead + (size == 192 ? 4 : 0)) << size << " after " << lead;
            TsRun run(bytes);
            EXPECT_EQ(run.rc, 1) << size << " after " << lead;
            EXPECT_EQ(run.result.iDuration, 1) << size << " after " << lead;
        }
    }
}

TEST(TsPackets, RefusesWhatIsNoTransportStream) {
    const Bytes one = Packet(kPatPid, true, Bytes(184, 0xFF));
    ByteBuilder stride200;
    for (int i = 0; i < 8; ++i) stride200.u8(0x47).zeros(199);
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"one packet proves nothing", one},
        {"sync bytes 200 apart", stride200},
        {"the sync byte too late", Cat({Bytes(70000, 0), Stream(0, 1)})},
        {"text", Bytes(5000, 'T')},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(SniffTsLayout(c.bytes, 65536, 5)) << c.what;
        TsRun run(c.bytes);
        EXPECT_EQ(run.rc, 0) << c.what;
        EXPECT_EQ(run.result.pVideo, nullptr) << c.what;
        EXPECT_EQ(run.result.iDuration, 0) << c.what;
    }
    // Two packets in a row are taken, as in a file cut short.
    EXPECT_TRUE(SniffTsLayout(Cat({one, one}), 65536, 5));
}

TEST(TsPackets, FieldsAndClockReference) {
    const uint64_t pcr = (uint64_t{0x1ABCDEF01} * 300) + 299;  // a 33-bit base and the largest extension
    const auto withClock = ParseTsPacket(Packet(0x1234, true, Bytes(100, 7), pcr));
    ASSERT_TRUE(withClock);
    EXPECT_EQ(withClock->pid, 0x1234);
    EXPECT_TRUE(withClock->unitStart);
    EXPECT_FALSE(withClock->scrambled);
    ASSERT_TRUE(withClock->pcr);
    EXPECT_EQ(*withClock->pcr, pcr);
    EXPECT_EQ(withClock->payload.size(), 100u);

    const auto adaptationOnly = ParseTsPacket(Packet(0x20, false, {}, kSecond));
    ASSERT_TRUE(adaptationOnly);
    EXPECT_TRUE(adaptationOnly->payload.empty());

    Bytes scrambled = Packet(0x20, false, Bytes(184, 1));
    scrambled[3] |= 0x80;
    EXPECT_TRUE(ParseTsPacket(scrambled)->scrambled);

    Bytes error = Packet(0x20, false, Bytes(184, 1));
    error[1] |= 0x80;  // transport error indicator
    EXPECT_FALSE(ParseTsPacket(error));
    Bytes longField = Packet(0x20, false, Bytes(10, 1));
    longField[4] = 184;  // the adaptation field would run past the packet
    EXPECT_FALSE(ParseTsPacket(longField));
    EXPECT_FALSE(ParseTsPacket(Bytes(187, 0x47)));
}

TEST(TsPackets, LostSyncIsFoundAgain) {
    // A damaged packet and 50 stray bytes in the middle: the packets on either side are visited.
    Bytes damaged = Packet(0x31, false, Bytes(184, 2));
    damaged[0] = 0x00;
    const Bytes bytes = Cat({Packet(0x30, false, Bytes(184, 1)), damaged, Bytes(50, 0x11), Packet(0x32, false, Bytes(184, 3)),
                             Packet(0x33, false, Bytes(184, 4)), Packet(0x34, false, Bytes(184, 5))});
    std::vector<uint16_t> pids;
    std::vector<std::size_t> offsets;
    ForEachTsPacket(bytes, TsLayout{0, 188}, [&](std::size_t at, const TsPacket& p) {
        pids.push_back(p.pid);
        offsets.push_back(at);
        return true;
    });
    EXPECT_EQ(pids, (std::vector<uint16_t>{0x30, 0x32, 0x33, 0x34}));
    EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 426, 614, 802}));
}

// ---- Program tables ----

TEST(TsSections, CrcOfMpegSections) {
    EXPECT_EQ(MpegCrc32(ByteBuilder().str("123456789").bytes()), 0x0376E6E7u);  // the published check value
    const Bytes payload = SectionPayload(0x00, ByteBuilder().raw({0, 1, 0xC1, 0, 0, 0, 7, 0xE1, 0}));
    EXPECT_EQ(MpegCrc32(Bytes(payload.begin() + 1, payload.end())), 0u);
}

TEST(TsSections, SectionsAcrossPacketsAndBehindPointers) {
    // A program map of 40 streams runs over two packets.
    std::vector<Entry> many;
    for (uint16_t i = 0; i < 40; ++i) many.push_back({0x1B, static_cast<uint16_t>(0x200 + i)});
    const Bytes twoPackets = Pmt(0x100, 0x200, many);
    ASSERT_EQ(twoPackets.size(), 376u);
    SectionCollector pmt(0x02);
    EXPECT_FALSE(pmt.feed(*ParseTsPacket(twoPackets)));
    EXPECT_TRUE(pmt.feed(*ParseTsPacket(Bytes(twoPackets.begin() + 188, twoPackets.end()))));
    const auto program = ParseProgramMap(pmt.section());
    ASSERT_TRUE(program);
    EXPECT_EQ(program->pcrPid, 0x200);
    ASSERT_EQ(program->streams.size(), 40u);
    EXPECT_EQ(program->streams[39].pid, 0x227);

    // A pointer field skips the end of an earlier section; a section with a broken CRC is passed
    // over and the next one taken.
    Bytes broken = SectionPayload(0x00, ByteBuilder().raw({0, 1, 0xC1, 0, 0, 0, 7, 0xE1, 0x11}));
    broken[10] ^= 1;
    const Bytes good = SectionPayload(0x00, ByteBuilder().raw({0, 1, 0xC1, 0, 0, 0, 7, 0xE1, 0x22}));
    Bytes pointed = ByteBuilder().u8(3).raw({0xAA, 0xBB, 0xCC}).raw(Bytes(good.begin() + 1, good.end()));
    SectionCollector pat(0x00);
    EXPECT_FALSE(pat.feed(*ParseTsPacket(Packet(0, true, broken))));
    EXPECT_TRUE(pat.feed(*ParseTsPacket(Packet(0, true, pointed))));
    EXPECT_EQ(FirstProgramPid(pat.section()), 0x122);
    // A table of another id is not taken for the one asked for.
    SectionCollector other(0x02);
    EXPECT_FALSE(other.feed(*ParseTsPacket(Packet(0, true, good))));
}

TEST(TsSections, ProgramAssociationAndMapFields) {
    SectionCollector pat(0x00);
    ASSERT_TRUE(pat.feed(*ParseTsPacket(Pat(0x1ABC))));
    EXPECT_EQ(FirstProgramPid(pat.section()), 0x1ABC) << "program 0 is passed over";
    SectionCollector onlyNetwork(0x00);
    ASSERT_TRUE(onlyNetwork.feed(*ParseTsPacket(Packets(0, SectionPayload(0, ByteBuilder().raw({0, 1, 0xC1, 0, 0, 0, 0, 0xE0, 0x10}))))));
    EXPECT_FALSE(FirstProgramPid(onlyNetwork.section()));

    const Bytes section = PmtSection(0x101, {{0x1B, 0x101}, {0x06, 0x102, Cat({Registration("EAC3"), ByteBuilder().raw({0x7A, 1, 0})})}},
                                     Registration("HDMV"));
    const auto program = ParseProgramMap(Bytes(section.begin() + 1, section.end()));
    ASSERT_TRUE(program);
    EXPECT_TRUE(HasRegistration(program->descriptors, "HDMV"));
    EXPECT_FALSE(HasRegistration(program->descriptors, "HDMW"));
    ASSERT_EQ(program->streams.size(), 2u);
    EXPECT_EQ(program->streams[1].streamType, 0x06);
    EXPECT_TRUE(FindDescriptor(program->streams[1].descriptors, 0x7A));
    EXPECT_FALSE(FindDescriptor(program->streams[0].descriptors, 0x7A));
    // A descriptor loop longer than the section: no program.
    Bytes bad(section.begin() + 1, section.end());
    bad[11] = 0xF0;
    EXPECT_FALSE(ParseProgramMap(bad));
}

TEST(TsSections, PesDataOffset) {
    EXPECT_EQ(PesDataOffset(Pes(0xE0, Bytes(10, 1))), 14u);
    EXPECT_EQ(PesDataOffset(ByteBuilder().raw({0, 0, 1, 0xBE, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF}).bytes()), 6u);
    EXPECT_FALSE(PesDataOffset(ByteBuilder().raw({0, 0, 1, 0xE0, 0, 0, 0x40, 0, 0}).bytes())) << "no '10' marker";
    EXPECT_FALSE(PesDataOffset(ByteBuilder().raw({0, 0, 1, 0xE0, 0, 0, 0x80, 0x80, 40, 1}).bytes())) << "header past the data";
    EXPECT_FALSE(PesDataOffset(ByteBuilder().raw({0, 0, 2, 0xE0, 0, 0, 0x80, 0, 0}).bytes()));
}

TEST(TsStreams, CodecByStreamTypeAndDescriptors) {
    const Bytes ac3Descriptor = ByteBuilder().raw({0x6A, 1, 0});
    const Bytes teletext = ByteBuilder().raw({0x56, 5, 'e', 'n', 'g', 0x09, 0});
    struct Case {
        uint8_t type;
        Bytes descriptors;
        bool bluray;
        TsCodec codec;
    } cases[] = {
        {0x01, {}, false, TsCodec::kMpegVideo},  {0x02, {}, false, TsCodec::kMpegVideo},
        {0x1B, {}, false, TsCodec::kH264},       {0x24, {}, false, TsCodec::kHevc},
        {0x03, {}, false, TsCodec::kMpegAudio},  {0x04, {}, false, TsCodec::kMpegAudio},
        {0x0F, {}, false, TsCodec::kAacAdts},    {0x11, {}, false, TsCodec::kAacLatm},
        {0x81, {}, false, TsCodec::kAc3},        {0x87, {}, false, TsCodec::kEac3},
        {0x82, {}, false, TsCodec::kDts},        {0x10, {}, false, TsCodec::kMpeg4Video},
        {0x2D, {}, false, TsCodec::kMpegH},
        // DTS-HD outside Blu-ray, unless the stream or its program registers SCTE-35 cues.
        {0x86, {}, false, TsCodec::kDts},        {0x86, Registration("CUEI"), false, TsCodec::kUnknown},
        {0x06, ac3Descriptor, false, TsCodec::kAc3},
        {0x06, Registration("AC-3"), false, TsCodec::kAc3},
        {0x06, ByteBuilder().raw({0x7A, 1, 0}), false, TsCodec::kEac3},
        {0x06, Registration("DTS2"), false, TsCodec::kDts},
        {0x06, ByteBuilder().raw({0x7B, 1, 0}), false, TsCodec::kDts},
        {0x06, teletext, false, TsCodec::kUnknown},
        {0x06, Registration("Opus"), false, TsCodec::kOpus},
        {0x06, {}, false, TsCodec::kPrivateAudio},
        // Types that only Blu-ray defines; 0x80 is other video elsewhere.
        {0x80, {}, false, TsCodec::kUnknown},    {0x80, {}, true, TsCodec::kLpcm},
        {0x84, {}, true, TsCodec::kEac3},        {0xA1, {}, true, TsCodec::kEac3},
        {0x86, {}, true, TsCodec::kDts},         {0x83, {}, true, TsCodec::kUnknown},  // TrueHD
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyStream(TsElementaryStream{c.type, 0x100, c.descriptors}, c.bluray), c.codec)
            << std::hex << int(c.type) << " " << c.bluray;
    EXPECT_EQ(ClassifyStream(TsElementaryStream{0x86, 0x100, {}}, false, Registration("CUEI")), TsCodec::kUnknown);
}

// ---- Audio frame headers ----

namespace {

struct HeaderCase {
    const char* what;
    Bytes header;
    bool valid;
    int rate, kbps, channels;
};

// Decodes each header; the valid ones must give the rate, kbit/s and channels of their case.
template <typename Info>
void ExpectHeaders(const std::vector<HeaderCase>& cases, bool (*decode)(std::span<const uint8_t>, Info*)) {
    for (const HeaderCase& c : cases) {
        Info info;
        ASSERT_EQ(decode(c.header, &info), c.valid) << c.what;
        if (!c.valid) continue;
        EXPECT_EQ(info.sampleRate, c.rate) << c.what;
        EXPECT_EQ(info.bitRateKbps, c.kbps) << c.what;
        EXPECT_EQ(info.channels, c.channels) << c.what;
    }
}

}  // namespace

TEST(AudioHeaders, Eac3) {
    ExpectHeaders<Eac3FrameInfo>({
        // 384-byte frames of six blocks at 48 kHz: 96 kbit/s.
        {"stereo 48 kHz", BitWriter().bits(16, 0x0B77).bits(2, 0).bits(3, 0).bits(11, 191).bits(2, 0).bits(2, 3)
                              .bits(3, 2).bits(1, 0).bits(5, 16).bytes(), true, 48000, 96, 2},
        // Reduced rate 22.05 kHz (always six blocks), 5.1: 1,000-byte frames over 1536 samples.
        {"5.1 at 22.05 kHz", BitWriter().bits(16, 0x0B77).bits(2, 0).bits(3, 0).bits(11, 499).bits(2, 3).bits(2, 1)
                                 .bits(3, 7).bits(1, 1).bits(5, 16).bytes(), true, 22050, 115, 6},
        // One block per frame at 32 kHz: 100 bytes every 8 ms.
        {"one block", BitWriter().bits(16, 0x0B77).bits(2, 0).bits(3, 0).bits(11, 49).bits(2, 2).bits(2, 0)
                          .bits(3, 1).bits(1, 0).bits(5, 11).bytes(), true, 32000, 100, 1},
        {"AC-3 is not E-AC-3", BitWriter().bits(16, 0x0B77).bits(2, 0).bits(3, 0).bits(11, 191).bits(2, 0).bits(2, 3)
                                   .bits(3, 2).bits(1, 0).bits(5, 8).bytes(), false, 0, 0, 0},
        {"reserved stream type", BitWriter().bits(16, 0x0B77).bits(2, 3).bits(3, 0).bits(11, 191).bits(2, 0).bits(2, 3)
                                     .bits(3, 2).bits(1, 0).bits(5, 16).bytes(), false, 0, 0, 0},
        {"reserved reduced rate", BitWriter().bits(16, 0x0B77).bits(2, 0).bits(3, 0).bits(11, 191).bits(2, 3).bits(2, 3)
                                      .bits(3, 2).bits(1, 0).bits(5, 16).bytes(), false, 0, 0, 0},
        {"cut", ByteBuilder().raw({0x0B, 0x77, 0, 0xBF, 0x34}).bytes(), false, 0, 0, 0},
    }, DecodeEac3Header);
}

namespace {

Bytes DtsHeader(uint32_t blocks, uint32_t frameBytes, uint32_t amode, uint32_t sfreq, uint32_t rate, uint32_t lff) {
    return BitWriter().bits(32, 0x7FFE8001).bits(1, 1).bits(5, 31).bits(1, 0).bits(7, blocks).bits(14, frameBytes - 1)
        .bits(6, amode).bits(4, sfreq).bits(5, rate).bits(9, 0).bits(2, lff).bits(8, 0).bytes();
}

}  // namespace

TEST(AudioHeaders, Dts) {
    ExpectHeaders<DtsFrameInfo>({
        {"5.1 48 kHz 768 kbit/s", DtsHeader(15, 1024, 9, 13, 15, 1), true, 48000, 768, 6},
        {"stereo 44.1 kHz 1411.2 kbit/s", DtsHeader(15, 2000, 2, 8, 22, 0), true, 44100, 1411, 2},
        {"lossless rate code: no rate", DtsHeader(15, 1024, 2, 13, 31, 0), true, 48000, 0, 2},
        {"invalid sample rate code", DtsHeader(15, 1024, 2, 4, 15, 0), false, 0, 0, 0},
        {"too few blocks", DtsHeader(4, 1024, 2, 13, 15, 0), false, 0, 0, 0},
        {"frame too short", DtsHeader(15, 95, 2, 13, 15, 0), false, 0, 0, 0},
        {"user-defined channel layout", DtsHeader(15, 1024, 16, 13, 15, 0), false, 0, 0, 0},
        {"invalid LFE flag", DtsHeader(15, 1024, 2, 13, 15, 3), false, 0, 0, 0},
        {"other sync word", Cat({ByteBuilder().raw({0x7F, 0xFE, 0x80, 0x02}), Bytes(10, 0)}), false, 0, 0, 0},
    }, DecodeDtsHeader);
}

namespace {

// An ADTS frame: 7-byte header (no CRC) and `length` - 7 bytes of data.
Bytes AdtsFrame(uint32_t rateIndex, uint32_t channels, uint32_t length) {
    Bytes frame = BitWriter().bits(12, 0xFFF).bits(1, 0).bits(2, 0).bits(1, 1).bits(2, 1).bits(4, rateIndex).bits(1, 0)
                      .bits(3, channels).bits(4, 0).bits(13, length).bits(11, 0x7FF).bits(2, 0).bytes();
    frame.resize(length, 0x21);
    return frame;
}

// A LOAS frame whose AudioMuxElement carries a stream mux configuration with an AAC LC
// AudioSpecificConfig (version 1 puts the buffer fullness and the configuration's length first).
Bytes LoasFrame(uint32_t rateIndex, uint32_t channels, bool version1, bool sameMux = false) {
    BitWriter element;
    element.bits(1, sameMux ? 1 : 0);
    if (!sameMux) {
        element.bits(1, version1 ? 1 : 0);
        if (version1) element.bits(1, 0).bits(2, 0).bits(8, 0xFF);
        element.bits(1, 1).bits(6, 0).bits(4, 0).bits(3, 0);
        if (version1) element.bits(2, 0).bits(8, 16);
        element.bits(5, 2).bits(4, rateIndex).bits(4, channels).bits(3, 0);
    }
    element.bits(3, 0).bits(8, 0xFF).bits(40, 0x1234567890);
    const Bytes body = element.bytes();
    return Cat({BitWriter().bits(11, 0x2B7).bits(13, body.size()).bytes(), body});
}

}  // namespace

TEST(AudioHeaders, AacInAdtsAndLatm) {
    AacAudioConfig config;
    int length = 0;
    ASSERT_TRUE(DecodeAdtsHeader(AdtsFrame(3, 2, 300), &config, &length));
    EXPECT_EQ(config.sampleRate, 48000);
    EXPECT_EQ(config.channels, 2);
    EXPECT_EQ(length, 300);
    EXPECT_FALSE(DecodeAdtsHeader(AdtsFrame(13, 2, 300), &config, nullptr)) << "reserved rate index";
    EXPECT_FALSE(DecodeAdtsHeader(AdtsFrame(3, 2, 6), &config, nullptr)) << "frame shorter than its header";
    Bytes layer1 = AdtsFrame(3, 2, 300);
    layer1[1] |= 0x02;
    EXPECT_FALSE(DecodeAdtsHeader(layer1, &config, nullptr)) << "layer bits not 0 (MPEG audio)";

    // The first header that the next frame follows; a stray sync in front is passed over.
    const Bytes stream = Cat({ByteBuilder().raw({0xFF, 0xF1, 0x50, 0x80, 0x10, 0x00}).bytes(), AdtsFrame(7, 1, 200),
                              AdtsFrame(7, 1, 180)});
    EXPECT_EQ(FindAdtsFrame(stream, &config), 6);
    EXPECT_EQ(config.sampleRate, 22050);
    EXPECT_EQ(config.channels, 1);
    EXPECT_EQ(FindAdtsFrame(AdtsFrame(4, 6, 150), &config), 0) << "a frame that ends the bytes";
    EXPECT_EQ(FindAdtsFrame(Cat({AdtsFrame(4, 6, 150), AdtsFrame(3, 6, 150)}), &config), 150)
        << "a following header of another rate does not confirm";

    for (const bool version1 : {false, true}) {
        AacAudioConfig latm;
        // A first frame that refers to an earlier configuration is passed over.
        ASSERT_TRUE(FindLatmConfig(Cat({Bytes(5, 0), LoasFrame(4, 2, version1, true), LoasFrame(4, 2, version1)}), &latm))
            << version1;
        EXPECT_EQ(latm.sampleRate, 44100) << version1;
        EXPECT_EQ(latm.channels, 2) << version1;
    }
    Bytes cut = LoasFrame(4, 2, false);
    cut.resize(cut.size() - 2);
    EXPECT_FALSE(FindLatmConfig(cut, &config)) << "a frame longer than the bytes";
}

// ---- HEVC parameter sets ----

namespace {

struct HevcFields {
    uint32_t subLayersMinus1 = 0;
    uint32_t chromaFormat = 1;
    uint32_t width = 1920, height = 1088;
    bool window = true;
    uint32_t winLeft = 0, winRight = 0, winTop = 0, winBottom = 4;
    bool scalingLists = false;
    bool pcm = false;
    bool referenceSets = false;  // three short-term sets, the last two predicted, and long-term pictures
    bool vui = true;
    bool displayWindow = false;
    uint32_t unitsInTick = 1001, timeScale = 60000;
};

Bytes HevcSps(const HevcFields& f) {
    BitWriter w;
    w.bits(16, 0x4201);  // NAL header: type 33
    w.bits(4, 0).bits(3, f.subLayersMinus1).bits(1, 1);
    w.bits(2, 0).bits(1, 0).bits(5, 1).bits(32, 0x60000000).bits(4, 0xB).bits(43, 0).bits(1, 0).bits(8, 93);
    for (uint32_t i = 0; i < f.subLayersMinus1; ++i) w.bits(1, 1).bits(1, 1);
    if (f.subLayersMinus1 > 0)
        for (uint32_t i = f.subLayersMinus1; i < 8; ++i) w.bits(2, 0);
    for (uint32_t i = 0; i < f.subLayersMinus1; ++i) w.bits(44, 0).bits(44, 0).bits(8, 90);
    w.ue(0).ue(f.chromaFormat);
    if (f.chromaFormat == 3) w.bits(1, 0);
    w.ue(f.width).ue(f.height).bits(1, f.window ? 1 : 0);
    if (f.window) w.ue(f.winLeft).ue(f.winRight).ue(f.winTop).ue(f.winBottom);
    w.ue(0).ue(0).ue(4);  // bit depths, 8-bit picture order count
    w.bits(1, 1);          // ordering information for every sub-layer
    for (uint32_t i = 0; i <= f.subLayersMinus1; ++i) w.ue(4).ue(2).ue(0);
    w.ue(0).ue(3).ue(0).ue(3).ue(2).ue(1);  // block sizes and depths
    w.bits(1, f.scalingLists ? 1 : 0);
    if (f.scalingLists) {
        w.bits(1, 1);
        for (int sizeId = 0; sizeId < 4; ++sizeId)
            for (int matrixId = 0; matrixId < 6; matrixId += sizeId == 3 ? 3 : 1) {
                const bool explicitList = (sizeId + matrixId) % 2 == 0;
                w.bits(1, explicitList ? 1 : 0);
                if (!explicitList) {
                    w.ue(1);
                    continue;
                }
                if (sizeId > 1) w.se(-3);
                const int coefficients = std::min(64, 1 << (4 + (sizeId << 1)));
                for (int i = 0; i < coefficients; ++i) w.se(i % 3 - 1);
            }
    }
    w.bits(1, 1).bits(1, 1);  // AMP, sample adaptive offset
    w.bits(1, f.pcm ? 1 : 0);
    if (f.pcm) w.bits(4, 7).bits(4, 7).ue(0).ue(1).bits(1, 0);
    if (f.referenceSets) {
        w.ue(3);
        // Set 0: pictures at -1 and -3 before, +1 after.
        w.ue(2).ue(1).ue(0).bits(1, 1).ue(1).bits(1, 1).ue(0).bits(1, 1);
        // Set 1 from set 0 moved by -1: the +1 picture lands on 0 and drops out, leaving -1
        // (deltaRps itself), -2 and -4: three pictures, so set 2 reads four flag pairs, not five.
        w.bits(1, 1).bits(1, 1).ue(0);
        for (int j = 0; j < 4; ++j) w.bits(1, 1);
        // Set 2 from set 1 moved by +2: used_by_curr 0 / use_delta 1 for all.
        w.bits(1, 1).bits(1, 0).ue(1);
        for (int j = 0; j < 4; ++j) w.bits(1, 0).bits(1, 1);
        w.bits(1, 1).ue(2).bits(8, 17).bits(1, 1).bits(8, 200).bits(1, 0);  // two long-term pictures
    } else {
        w.ue(0).bits(1, 0);
    }
    w.bits(1, 1).bits(1, 1);  // temporal MVP, strong intra smoothing
    w.bits(1, f.vui ? 1 : 0);
    if (f.vui) {
        w.bits(1, 1).bits(8, 255).bits(16, 4).bits(16, 3);  // extended aspect ratio
        w.bits(1, 0).bits(1, 1).bits(3, 5).bits(1, 0).bits(1, 1).bits(24, 0x010101);
        w.bits(1, 1).ue(1).ue(1);
        w.bits(3, 0).bits(1, f.displayWindow ? 1 : 0);
        if (f.displayWindow) w.ue(8).ue(8).ue(0).ue(0);
        w.bits(1, f.timeScale ? 1 : 0);
        if (f.timeScale) w.bits(32, f.unitsInTick).bits(32, f.timeScale);
        w.bits(1, 0).bits(1, 0).bits(1, 0);
    }
    return w.bytes(true);
}

}  // namespace

TEST(HevcSps, PictureSizeAndFrameRate) {
    struct Case {
        const char* what;
        HevcFields f;
        int width, height;
        double frameRate;
    } cases[] = {
        {"1080p at 29.97: coded 1088 rows, 8 cropped", {}, 1920, 1080, 60000.0 / 1001},
        {"no window, 25 frames/s", {.width = 1280, .height = 720, .window = false, .unitsInTick = 1, .timeScale = 25}, 1280, 720, 25},
        {"two sub-layers", {.subLayersMinus1 = 1, .unitsInTick = 1, .timeScale = 50}, 1920, 1080, 50},
        {"4:4:4 crops single samples", {.chromaFormat = 3, .width = 640, .height = 480, .winRight = 1, .winBottom = 2}, 639, 478, 60000.0 / 1001},
        {"4:2:2 crops columns in pairs", {.chromaFormat = 2, .width = 640, .height = 480, .winLeft = 1, .winBottom = 2}, 638, 478, 60000.0 / 1001},
        {"scaling lists and PCM", {.scalingLists = true, .pcm = true, .unitsInTick = 1, .timeScale = 24}, 1920, 1080, 24},
        {"short-term sets with prediction, long-term pictures", {.referenceSets = true, .unitsInTick = 1, .timeScale = 30}, 1920, 1080, 30},
        {"default display window before the timing", {.displayWindow = true, .unitsInTick = 1, .timeScale = 60}, 1920, 1080, 60},
        {"no timing", {.timeScale = 0}, 1920, 1080, 0},
        {"no usability information", {.vui = false}, 1920, 1080, 0},
    };
    for (const Case& c : cases) {
        const auto facts = ReadHevcSps(HevcSps(c.f));
        ASSERT_TRUE(facts) << c.what;
        EXPECT_EQ(facts->width, c.width) << c.what;
        EXPECT_EQ(facts->height, c.height) << c.what;
        EXPECT_DOUBLE_EQ(facts->frameRate, c.frameRate) << c.what;
    }
}

TEST(HevcSps, BrokenOrCutSets) {
    const Bytes full = HevcSps({.referenceSets = true});
    // Cut after the picture size: the size stays, the rate is unknown.
    for (const std::size_t keep : {full.size() - 5, full.size() / 2}) {
        const auto facts = ReadHevcSps(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(keep)));
        ASSERT_TRUE(facts) << keep;
        EXPECT_EQ(facts->width, 1920) << keep;
        EXPECT_EQ(facts->frameRate, 0) << keep;
    }
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"header only", {0x42, 0x01}},
        {"cut in the profile", Bytes(full.begin(), full.begin() + 8)},
        {"width 0", HevcSps({.width = 0})},
        {"width beyond any level", HevcSps({.width = 20000})},
        {"chroma format 4", HevcSps({.chromaFormat = 4})},
        {"eight sub-layers", BitWriter().bits(16, 0x4201).bits(4, 0).bits(3, 7).bits(64, ~0ull).bytes()},
    };
    for (const Case& c : cases) EXPECT_FALSE(ReadHevcSps(c.bytes)) << c.what;
}

// ---- Whole streams ----

TEST(TsReader, StreamsAndLengthOfAProgram) {
    const Bytes stream = Stream(5 * kSecond, 3.0, 400);
    TsRun run(stream);
    ASSERT_EQ(run.rc, 1);
    ASSERT_NE(run.result.pVideo, nullptr);
    EXPECT_STREQ(run.result.pVideo->s_cdc, "MPEG-2");
    EXPECT_EQ(run.result.pVideo->i_val0, 720);
    EXPECT_EQ(run.result.pVideo->i_val1, 576);
    EXPECT_DOUBLE_EQ(run.result.dFrameRate, 25);
    ASSERT_NE(run.result.pAudio, nullptr);
    EXPECT_STREQ(run.result.pAudio->s_cdc, "AC3");
    EXPECT_EQ(run.result.pAudio->i_val0, 48000);
    EXPECT_EQ(run.result.pAudio->i_val1, 192);
    EXPECT_EQ(run.result.pAudio->i_val2, 2);
    EXPECT_EQ(run.result.iDuration, 3);
    EXPECT_EQ(run.result.iBitrate, static_cast<int>(std::ceil(stream.size() * 8 / 3.0 / 1000)));
}

TEST(TsReader, ClockSpanRoundsWrapsAndMustGoForward) {
    const uint64_t nearWrap = kPcrModulus - 2 * kSecond;
    struct Case {
        const char* what;
        Bytes stream;
        int duration;
    } cases[] = {
        {"2.4 s rounds down", Stream(0, 2.4), 2},
        {"2.5 s rounds up", Stream(0, 2.5), 3},
        {"across the 33-bit wrap", Stream(nearWrap, 7.0), 7},
        // Going back 3 s reads as a jump of almost the whole range forward: no length.
        {"backwards", Stream(10 * kSecond, -3.0), 0},
        {"the same clock at both ends", Stream(10 * kSecond, 0), 0},
    };
    for (const Case& c : cases) {
        TsRun run(c.stream);
        ASSERT_EQ(run.rc, 1) << c.what;
        EXPECT_EQ(run.result.iDuration, c.duration) << c.what;
        EXPECT_EQ(run.result.iBitrate == 0, c.duration == 0) << c.what;
    }
}

TEST(TsReader, LastClockFromAWindowAtTheEnd) {
    // The head read (64 KiB here: it holds the tables, a clock reference and the video header)
    // does not reach the end. The last clock reference lies 300 KB before the end (beyond the first
    // window, within the second); in the head, with the rest of the stream (under 1 MiB) read
    // without finding another; or between the head and the widest window, where it is not looked
    // for.
    const Bytes head = Cat({Pat(kPmtPid), Pmt(kPmtPid, kVideoPid, {{0x02, kVideoPid}}),
                            Packets(kVideoPid, Pes(0xE0, MpegVideoData()), 2 * kSecond)});
    struct Case {
        std::size_t before, after;
        int duration;
    } cases[] = {{8000, 1600, 60}, {200, 5000, 60}, {2000, 6400, 0}, {9000, 0, 60}};
    for (const Case& c : cases) {
        const Bytes stream = Cat({head, NullPackets(c.before), Packet(kVideoPid, false, {}, 62 * kSecond), NullPackets(c.after)});
        ASSERT_GT(stream.size(), 64u * 1024 + 128 * 1024);
        TsRun run(stream);
        ASSERT_EQ(run.rc, 1);
        EXPECT_EQ(run.result.iDuration, c.duration) << c.before << " " << c.after;
        EXPECT_STREQ(run.result.pVideo->s_cdc, "MPEG-2");
    }
}

TEST(TsReader, WithoutProgramTablesTheFirstClockPidCounts) {
    // A recording cut after its tables: no stream records, the length from the clock of the first
    // PID that carries one (the other PID's clock is not mixed in).
    const Bytes stream = Cat({Packet(0x300, false, Bytes(100, 1), 1 * kSecond), Packet(0x301, false, {}, 50 * kSecond),
                              NullPackets(5), Packet(0x300, false, {}, 5 * kSecond), Packet(0x301, false, {}, 90 * kSecond)});
    TsRun run(stream);
    ASSERT_EQ(run.rc, 1);
    EXPECT_EQ(run.result.pVideo, nullptr);
    EXPECT_EQ(run.result.pAudio, nullptr);
    EXPECT_EQ(run.result.iDuration, 4);
}

TEST(TsReader, StreamsWithoutReadableHeaders) {
    // Declared streams with no data in the head: the codec name from the stream type alone, except
    // for MPEG audio, whose name comes from its frame header. Unknown types give no record.
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        const char* video;
        const char* audio;
    } cases[] = {
        {"H.264 and AC-3", {{0x1B, 0x101}, {0x81, 0x102}}, "H.264", "AC3"},
        {"MPEG-1 video and MPEG audio", {{0x01, 0x101}, {0x03, 0x102}}, "MPEG-1", nullptr},
        {"HEVC and DTS", {{0x24, 0x101}, {0x82, 0x102}}, "H.265", "DTS"},
        {"MPEG-4 part 2 and Opus", {{0x10, 0x101}, {0x06, 0x102, Registration("Opus")}}, "MPEG-4", "Opus"},
        {"MPEG-2 video and MPEG-H 3D audio", {{0x02, 0x101}, {0x2D, 0x102}}, "MPEG-2", "MPEG-H"},
    };
    for (const Case& c : cases) {
        TsRun run(Cat({Pat(kPmtPid), Pmt(kPmtPid, 0x101, c.entries), NullPackets(3)}));
        ASSERT_EQ(run.rc, 1) << c.what;
        if (c.video) {
            ASSERT_NE(run.result.pVideo, nullptr) << c.what;
            EXPECT_STREQ(run.result.pVideo->s_cdc, c.video) << c.what;
            EXPECT_EQ(run.result.pVideo->i_val0, 0) << c.what;
        } else {
            EXPECT_EQ(run.result.pVideo, nullptr) << c.what;
        }
        if (c.audio) {
            ASSERT_NE(run.result.pAudio, nullptr) << c.what;
            EXPECT_STREQ(run.result.pAudio->s_cdc, c.audio) << c.what;
            EXPECT_EQ(run.result.pAudio->i_val0, 0) << c.what;
        } else {
            EXPECT_EQ(run.result.pAudio, nullptr) << c.what;
        }
        EXPECT_EQ(run.result.iDuration, 0) << c.what;
    }
}

TEST(TsReader, FirstReadableAudioStreamWins) {
    // A teletext stream, an AC-3 stream without data, then MPEG audio with two frames: the MPEG
    // audio is described. Without it the AC-3 stream is named.
    const Bytes mp2 = Cat({ByteBuilder().raw({0xFF, 0xFD, 0x84, 0xC4}).zeros(380), ByteBuilder().raw({0xFF, 0xFD, 0x84, 0xC4}).zeros(10)});
    const Bytes teletext = ByteBuilder().raw({0x56, 5, 'e', 'n', 'g', 0x09, 0});
    const std::vector<Entry> entries = {{0x06, 0x103, teletext}, {0x81, 0x102}, {0x04, 0x104}};
    TsRun both(Cat({Pat(kPmtPid), Pmt(kPmtPid, 0x1FFF, entries), Packets(0x104, Pes(0xC0, mp2))}));
    ASSERT_NE(both.result.pAudio, nullptr);
    EXPECT_STREQ(both.result.pAudio->s_cdc, "V1.0L2");
    EXPECT_EQ(both.result.pAudio->i_val0, 48000);
    EXPECT_EQ(both.result.pAudio->i_val1, 128);
    EXPECT_EQ(both.result.pAudio->i_val2, 1);
    TsRun nameOnly(Cat({Pat(kPmtPid), Pmt(kPmtPid, 0x1FFF, entries), NullPackets(2)}));
    ASSERT_NE(nameOnly.result.pAudio, nullptr);
    EXPECT_STREQ(nameOnly.result.pAudio->s_cdc, "AC3");
}

TEST(TsReader, BluRayTypesOnlyInBluRayStreams) {
    // LPCM stereo 48 kHz 16 bits in stream type 0x80: read when the program registers "HDMV" or
    // the packets are of 192 bytes; elsewhere 0x80 is not taken for audio.
    const Bytes lpcm = ByteBuilder().be16(960).u8(0x31).u8(0x40).zeros(100);
    const auto stream = [&](const Bytes& programDescriptors) {
        return Cat({Pat(kPmtPid), Pmt(kPmtPid, 0x1FFF, {{0x80, 0x102}}, programDescriptors),
                    Packets(0x102, Pes(0xBD, lpcm)), NullPackets(3)});
    };
    TsRun registered(stream(Registration("HDMV")));
    ASSERT_NE(registered.result.pAudio, nullptr);
    EXPECT_STREQ(registered.result.pAudio->s_cdc, "PCM");
    EXPECT_EQ(registered.result.pAudio->i_val0, 48000);
    EXPECT_EQ(registered.result.pAudio->i_val1, 1536);
    EXPECT_EQ(registered.result.pAudio->i_val2, 2);
    TsRun bdav(Repacked(stream({}), 192));
    ASSERT_NE(bdav.result.pAudio, nullptr);
    EXPECT_STREQ(bdav.result.pAudio->s_cdc, "PCM");
    TsRun plain(stream({}));
    EXPECT_EQ(plain.result.pAudio, nullptr);
}

TEST(TsReader, PrivateDataWithoutDescriptorIsSniffed) {
    // Only a frame header at the very start of the data names the stream.
    const auto run = [](const Bytes& data) {
        return TsRun(Cat({Pat(kPmtPid), Pmt(kPmtPid, 0x1FFF, {{0x06, 0x102}}), Packets(0x102, Pes(0xBD, data))}));
    };
    TsRun ac3 = run(Ac3Data());
    ASSERT_NE(ac3.result.pAudio, nullptr);
    EXPECT_STREQ(ac3.result.pAudio->s_cdc, "AC3");
    TsRun adts = run(Cat({AdtsFrame(4, 2, 100), AdtsFrame(4, 2, 100)}));
    ASSERT_NE(adts.result.pAudio, nullptr);
    EXPECT_STREQ(adts.result.pAudio->s_cdc, "AAC");
    EXPECT_EQ(adts.result.pAudio->i_val0, 44100);
    TsRun dts = run(DtsHeader(15, 1024, 9, 13, 15, 1));
    ASSERT_NE(dts.result.pAudio, nullptr);
    EXPECT_STREQ(dts.result.pAudio->s_cdc, "DTS");
    TsRun late = run(Cat({Bytes(3, 0), Ac3Data()}));
    EXPECT_EQ(late.result.pAudio, nullptr);
}

TEST(TsReader, ArgumentsTagLengthAndDispatcher) {
    const Bytes tag = ByteBuilder().str("ID3").raw({3, 0, 0, 0, 0, 0, 90}).zeros(90);
    const Bytes stream = Stream(0, 4.0);
    TsRun tagged(Cat({tag, stream}), 100);
    ASSERT_EQ(tagged.rc, 1);
    EXPECT_EQ(tagged.result.iDuration, 4);
    EXPECT_EQ(tagged.result.iBitrate, static_cast<int>(std::ceil(stream.size() * 8 / 4.0 / 1000)));

    MediaProbeResult r;
    MemFile f(stream);
    EXPECT_EQ(RunMts(nullptr, &r), 0);
    EXPECT_EQ(RunMts(f.get(), nullptr), 0);

    // The dispatcher takes transport streams by extension; one that is no stream keeps its kind
    // and gets no facts.
    for (const char* name : {"x.ts", "x.mts", "x.m2ts", "x.tp"}) {
        MemFile good(stream);
        MediaProbeResult probed;
        EXPECT_EQ(getMediaInfo(good.get(), &probed, name), 15) << name;
        EXPECT_EQ(probed.iDuration, 4) << name;
        ASSERT_NE(probed.pVideo, nullptr) << name;
        MemFile other(Bytes(5000, 0));
        MediaProbeResult none;
        EXPECT_EQ(getMediaInfo(other.get(), &none, name), 15) << name;
        EXPECT_EQ(none.pVideo, nullptr) << name;
        EXPECT_EQ(none.iDuration, 0) << name;
        EXPECT_EQ(none.llSize, 5000) << name;
    }
}

// ---- Real files ----

namespace {

// Files made by tests/fixtures/ts/make.sh (ffmpeg) and make_others.sh (GStreamer), checked
// against ffprobe: codecs, picture size, frame rate, sample rate and channels as ffprobe gives
// them; its format duration rounded to whole seconds. Audio kbit/s are those of the first frame
// header (ffprobe's stream rate, except for the ABR MP3 of gst_h265_mp3.ts, where ffprobe
// averages 25 kbit/s; AAC headers carry no rate). The overall rate is the file size over the span
// of the program clock, a little shorter than ffprobe's duration, so a few percent above its rate.
struct RealTs {
    const char* name;
    const char* video;
    int width, height;
    double frameRate;
    const char* audio;
    int sampleRate, kbps, channels;
    int duration;
    int ffprobeKbps;  // ffprobe's format bit rate, in whole kbit/s
};

const RealTs kRealTs[] = {
    {"mpeg2_mp2.ts", "MPEG-2", 176, 144, 25, "V1.0L2", 48000, 128, 2, 3, 387},
    {"h264_aac.m2ts", "H.264", 160, 90, 30000.0 / 1001, "AAC", 44100, 0, 2, 3, 146},
    {"hevc_ac3.ts", "H.265", 128, 72, 24, "AC3", 48000, 224, 6, 2, 321},
    {"h264_eac3_dvb.ts", "H.264", 320, 240, 25, "EAC3", 32000, 96, 2, 2, 193},
    {"h264_latm.ts", "H.264", 64, 48, 10, "AAC", 22050, 0, 1, 3, 82},
    {"h264_dts.ts", "H.264", 64, 48, 25, "DTS", 48000, 768, 2, 1, 927},
    {"h264_lpcm.m2ts", "H.264", 64, 48, 25, "PCM", 48000, 1536, 1, 1, 1966},
    {"mp3_only.ts", nullptr, 0, 0, 0, "V2.0L3", 22050, 32, 1, 3, 49},
    // MPEG-4 part 2 video: its video object layer states the size; ffmpeg's encoder marks no
    // fixed frame rate there (ffprobe's 25 fps come from the time stamps), so none is given. Opus:
    // 48 kHz, mono by the channel code of its descriptor (ffprobe: opus, 48000 Hz, mono).
    {"mpeg4_mp2.ts", "MPEG-4", 64, 48, 0, "V1.0L2", 48000, 64, 1, 2, 173},
    {"h264_opus.ts", "H.264", 64, 48, 25, "Opus", 48000, 0, 1, 2, 115},
    {"gst_h264_aac.ts", "H.264", 320, 180, 30, "AAC", 48000, 0, 2, 3, 176},
    {"gst_mpeg2_mp2.m2ts", "MPEG-2", 352, 288, 25, "V1.0L2", 44100, 64, 1, 2, 393},
    {"gst_h265_mp3.ts", "H.265", 192, 108, 25, "V2.0L3", 22050, 32, 1, 2, 139},
    {"gst_atsc_ac3.ts", "H.264", 176, 144, 15, "AC3", 44100, 96, 2, 2, 253},
    // Layer II mono at 256 kbit/s: the stream type says MPEG audio, so the pair that bare files
    // may not use is read.
    {"mp2_mono_256k.ts", "MPEG-2", 64, 48, 25, "V1.0L2", 48000, 256, 1, 2, 407},
};

void ExpectFacts(const RealTs& f, const MediaProbeResult& r, const std::string& what) {
    if (f.video) {
        ASSERT_NE(r.pVideo, nullptr) << what;
        EXPECT_STREQ(r.pVideo->s_cdc, f.video) << what;
        EXPECT_EQ(r.pVideo->i_val0, f.width) << what;
        EXPECT_EQ(r.pVideo->i_val1, f.height) << what;
        EXPECT_NEAR(r.dFrameRate, f.frameRate, 1e-9) << what;
    } else {
        EXPECT_EQ(r.pVideo, nullptr) << what;
        EXPECT_EQ(r.dFrameRate, 0) << what;
    }
    if (f.audio) {
        ASSERT_NE(r.pAudio, nullptr) << what;
        EXPECT_STREQ(r.pAudio->s_cdc, f.audio) << what;
        EXPECT_EQ(r.pAudio->i_val0, f.sampleRate) << what;
        EXPECT_EQ(r.pAudio->i_val1, f.kbps) << what;
        EXPECT_EQ(r.pAudio->i_val2, f.channels) << what;
    } else {
        EXPECT_EQ(r.pAudio, nullptr) << what;
    }
}

}  // namespace

TEST(TsFiles, FieldsMatchFfprobe) {
    for (const RealTs& f : kRealTs) {
        const std::string path = FixturePath(std::string("ts/") + f.name);
        MediaProbeResult r;
        ASSERT_EQ(ProbeMediaFile(path.c_str(), &r), 15) << f.name;
        EXPECT_STREQ(r.sKind, "mts") << f.name;
        ExpectFacts(f, r, f.name);
        EXPECT_EQ(r.iDuration, f.duration) << f.name;
        EXPECT_GE(r.iBitrate, f.ffprobeKbps) << f.name;
        EXPECT_LE(r.iBitrate, f.ffprobeKbps * 108 / 100) << f.name;
    }
}

TEST(TsFiles, SameFactsInEveryPacketSizeAndWhenPadded) {
    // The 188-byte files again with 16 parity bytes per packet, and with 2 MB of null packets in
    // their middle, so that the last clock reference is found in the window at the end.
    for (const RealTs& f : kRealTs) {
        const Bytes whole = ReadFile(FixturePath(std::string("ts/") + f.name));
        if (std::string(f.name).ends_with(".m2ts")) continue;
        const std::size_t middle = whole.size() / 188 / 2 * 188;
        const Bytes padded = Cat({Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(middle)),
                                  NullPackets(11000), Bytes(whole.begin() + static_cast<std::ptrdiff_t>(middle), whole.end())});
        for (const Bytes* bytes : {&whole, &padded}) {
            for (const std::size_t size : {188u, 204u}) {
                const Bytes stream = size == 188 ? *bytes : Repacked(*bytes, size);
                const std::string what = std::string(f.name) + " in " + std::to_string(size) + (bytes == &padded ? " padded" : "");
                TsRun run(stream);
                ASSERT_EQ(run.rc, 1) << what;
                ExpectFacts(f, run.result, what);
                EXPECT_EQ(run.result.iDuration, f.duration) << what;
            }
        }
    }
}

TEST(TsFiles, CutCopiesGiveWhatTheirBytesHold) {
    for (const RealTs& f : kRealTs) {
        const Bytes whole = ReadFile(FixturePath(std::string("ts/") + f.name));
        for (const std::size_t cut : {std::size_t{0}, std::size_t{100}, std::size_t{188 * 2 + 50}, std::size_t{3000},
                                      whole.size() / 3, whole.size() / 2 + 7, whole.size() - 100}) {
            const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            const std::string what = std::string(f.name) + " cut at " + std::to_string(cut);
            TsRun run(part);
            EXPECT_EQ(run.rc, cut >= 2 * 192 ? 1 : 0) << what;
            // Whatever was read is what the whole file says; the length only shrinks.
            if (run.result.pVideo) {
                EXPECT_STREQ(run.result.pVideo->s_cdc, f.video) << what;
                if (run.result.pVideo->i_val0) {
                    EXPECT_EQ(run.result.pVideo->i_val0, f.width) << what;
                }
            }
            if (run.result.pAudio) {
                EXPECT_STREQ(run.result.pAudio->s_cdc, f.audio) << what;
                if (run.result.pAudio->i_val0) {
                    EXPECT_EQ(run.result.pAudio->i_val0, f.sampleRate) << what;
                }
            }
            EXPECT_LE(run.result.iDuration, f.duration) << what;
            EXPECT_GE(run.result.iDuration, 0) << what;
        }
    }
}

// ---- Captures from the field: long tables, many programs, extracts, spliced clocks ----

namespace {

// The packets of a 188-byte stream, each as its own bytes.
std::vector<Bytes> SplitPackets(const Bytes& stream) {
    std::vector<Bytes> packets;
    for (std::size_t at = 0; at + 188 <= stream.size(); at += 188)
        packets.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at), stream.begin() + static_cast<std::ptrdiff_t>(at + 188));
    return packets;
}

uint16_t PidOf(const Bytes& packet) { return static_cast<uint16_t>(((packet[1] & 0x1F) << 8) | packet[2]); }

// The packets of the PIDs `keep` says yes to.
template <typename Keep>
Bytes KeepPids(const Bytes& stream, Keep keep) {
    ByteBuilder b;
    for (const Bytes& p : SplitPackets(stream))
        if (keep(PidOf(p))) b.raw(p);
    return b;
}

// Numbers the packets of each PID with continuity counts from 0, as a muxer does.
Bytes Counted(const Bytes& stream) {
    std::map<uint16_t, uint8_t> next;
    ByteBuilder b;
    for (Bytes p : SplitPackets(stream)) {
        uint8_t& count = next[PidOf(p)];
        p[3] = static_cast<uint8_t>((p[3] & 0xF0) | count);
        if (p[3] & 0x10) count = (count + 1) & 0x0F;
        b.raw(p);
    }
    return b;
}

// A descriptor of a private tag, `n` bytes long: makes program maps as long as real ones.
Bytes Filler(std::size_t n) { return ByteBuilder().u8(0xFE).u8(static_cast<uint8_t>(n)).fill(n, 0x5A); }

Bytes PatOf(std::initializer_list<std::pair<uint16_t, uint16_t>> programs) {
    ByteBuilder body;
    body.be16(1).u8(0xC1).u8(0).u8(0);
    for (auto [number, pid] : programs) body.be16(number).be16(static_cast<uint16_t>(0xE000 | pid));
    return Packets(kPatPid, SectionPayload(0x00, body));
}

// A program map section for program `number` (PmtSection's is program 7), without its pointer.
Bytes PmtSectionOf(uint16_t number, uint16_t pcrPid, const std::vector<Entry>& entries) {
    Bytes section = PmtSection(pcrPid, entries);
    section.erase(section.begin());  // the pointer field
    section[3] = static_cast<uint8_t>(number >> 8);
    section[4] = static_cast<uint8_t>(number);
    section.resize(section.size() - 4);
    return ByteBuilder().raw(section).be32(MpegCrc32(section));
}

// MPEG audio: Layer II mono 48 kHz 128 kbit/s, two frames.
Bytes Mp2Data() {
    return Cat({ByteBuilder().raw({0xFF, 0xFD, 0x84, 0xC4}).zeros(380), ByteBuilder().raw({0xFF, 0xFD, 0x84, 0xC4}).zeros(380)});
}

Bytes Scrambled(const Bytes& packets) {
    ByteBuilder b;
    for (Bytes p : SplitPackets(packets)) {
        p[3] |= 0x80;  // scrambled with the odd key
        b.raw(p);
    }
    return b;
}

}  // namespace

TEST(TsCaptures, ProgramMapAcrossThreePackets) {
    // A program map of 398 bytes (long descriptor loops, as broadcasters write them) spans three
    // packets, with other PIDs' packets between its parts and stuffing after its end.
    const std::vector<Entry> entries = {{0x02, kVideoPid, Filler(180)}, {0x81, kAudioPid, Filler(180)}};
    const Bytes pmt = Pmt(kPmtPid, kVideoPid, entries);
    const std::vector<Bytes> parts = SplitPackets(pmt);
    ASSERT_EQ(parts.size(), 3u);
    const Bytes video = Packets(kVideoPid, Pes(0xE0, MpegVideoData()), 5 * kSecond);
    const Bytes audio = Packets(kAudioPid, Pes(0xBD, Ac3Data()));
    const Bytes end = Packet(kVideoPid, false, {}, 8 * kSecond);
    struct Case {
        const char* what;
        Bytes stream;
    } cases[] = {
        {"parts in a row", Counted(Cat({Pat(kPmtPid), pmt, video, audio, NullPackets(4), end}))},
        {"parts between other packets", Counted(Cat({Pat(kPmtPid), parts[0], video, parts[1], NullPackets(2), parts[2], audio, end}))},
        // The middle part of the first copy is lost: that copy is dropped, the next one read.
        {"a lost part, then the next copy",
         Counted(Cat({Pat(kPmtPid), parts[0], parts[2], video, pmt, audio, end}))},
    };
    for (const Case& c : cases) {
        TsRun run(c.stream);
        ASSERT_EQ(run.rc, 1) << c.what;
        ASSERT_NE(run.result.pVideo, nullptr) << c.what;
        EXPECT_STREQ(run.result.pVideo->s_cdc, "MPEG-2") << c.what;
        EXPECT_EQ(run.result.pVideo->i_val0, 720) << c.what;
        ASSERT_NE(run.result.pAudio, nullptr) << c.what;
        EXPECT_STREQ(run.result.pAudio->s_cdc, "AC3") << c.what;
        EXPECT_EQ(run.result.iDuration, 3) << c.what;
    }
}

TEST(TsCaptures, SeveralSectionsInOnePayload) {
    // One PID carries the maps of programs 3 and 7 back to back in one payload; the association
    // table names program 7 on it.
    const Bytes other = PmtSectionOf(3, 0x1FFF, {{0x81, 0x180}});
    const Bytes wanted = PmtSectionOf(7, kVideoPid, {{0x02, kVideoPid}, {0x81, kAudioPid}});
    const Bytes payload = Cat({Bytes{0}, other, wanted});
    ByteBuilder pat;
    pat.be16(1).u8(0xC1).u8(0).u8(0).be16(7).be16(0xE000 | kPmtPid);
    const Bytes stream = Cat({Packets(kPatPid, SectionPayload(0x00, pat)), Packets(kPmtPid, payload),
                              Packets(kVideoPid, Pes(0xE0, MpegVideoData()), 1 * kSecond),
                              Packets(kAudioPid, Pes(0xBD, Ac3Data())), Packet(kVideoPid, false, {}, 3 * kSecond)});
    TsRun run(stream);
    ASSERT_NE(run.result.pVideo, nullptr);
    EXPECT_STREQ(run.result.pVideo->s_cdc, "MPEG-2");
    ASSERT_NE(run.result.pAudio, nullptr);
    EXPECT_STREQ(run.result.pAudio->s_cdc, "AC3");
    EXPECT_EQ(run.result.iDuration, 2);
}

TEST(TsCaptures, TheProgramWithReadableVideoIsReported) {
    // Program 1: MPEG-2 video and AC-3, clock on its video PID (4 s). Program 2: H.264-less radio
    // with MPEG audio and its own clock (9 s). Program 3: MPEG-2 video and MPEG audio (6 s).
    const uint16_t pmt1 = 0x100, pmt2 = 0x200, pmt3 = 0x300;
    const Bytes pat = PatOf({{1, pmt1}, {2, pmt2}, {3, pmt3}});
    const Bytes map1 = Packets(pmt1, Cat({Bytes{0}, PmtSectionOf(1, 0x110, {{0x02, 0x110}, {0x81, 0x111}})}));
    const Bytes map2 = Packets(pmt2, Cat({Bytes{0}, PmtSectionOf(2, 0x210, {{0x03, 0x210}})}));
    const Bytes map3 = Packets(pmt3, Cat({Bytes{0}, PmtSectionOf(3, 0x310, {{0x02, 0x310}, {0x04, 0x311}})}));
    const Bytes video1 = Packets(0x110, Pes(0xE0, MpegVideoData()), 10 * kSecond);
    const Bytes audio1 = Packets(0x111, Pes(0xBD, Ac3Data()));
    const Bytes radio = Packets(0x210, Pes(0xC0, Mp2Data()), 20 * kSecond);
    const Bytes video3 = Packets(0x310, Pes(0xE0, MpegVideoData()), 30 * kSecond);
    const Bytes audio3 = Packets(0x311, Pes(0xC0, Mp2Data()));
    const Bytes ends = Cat({Packet(0x110, false, {}, 14 * kSecond), Packet(0x210, false, {}, 29 * kSecond),
                            Packet(0x310, false, {}, 36 * kSecond)});
    struct Case {
        const char* what;
        Bytes stream;
        const char* video;
        const char* audio;
        int duration;
    } cases[] = {
        {"the first program, whole", Cat({pat, map1, map2, map3, video1, audio1, radio, video3, audio3, ends}),
         "MPEG-2", "AC3", 4},
        // A capture filtered to some PIDs: the first program's map is missing.
        {"the first map missing", Cat({pat, map2, map3, video1, audio1, radio, video3, audio3, ends}), "MPEG-2",
         "V1.0L2", 6},
        // The first program is scrambled: nothing of it reads, so the next with video is taken.
        {"the first program scrambled",
         Cat({pat, map1, map2, map3, Scrambled(video1), Scrambled(audio1), radio, video3, audio3, ends}), "MPEG-2",
         "V1.0L2", 6},
        // Only the radio program reads: it is reported, with its own clock.
        {"only the radio reads", Cat({pat, map1, map2, map3, Scrambled(video1), radio, Scrambled(video3), ends}),
         nullptr, "V1.0L2", 9},
    };
    for (const Case& c : cases) {
        TsRun run(c.stream);
        ASSERT_EQ(run.rc, 1) << c.what;
        if (c.video) {
            ASSERT_NE(run.result.pVideo, nullptr) << c.what;
            EXPECT_STREQ(run.result.pVideo->s_cdc, c.video) << c.what;
            EXPECT_EQ(run.result.pVideo->i_val0, 720) << c.what;
        } else {
            EXPECT_EQ(run.result.pVideo, nullptr) << c.what;
        }
        ASSERT_NE(run.result.pAudio, nullptr) << c.what;
        EXPECT_STREQ(run.result.pAudio->s_cdc, c.audio) << c.what;
        EXPECT_GT(run.result.pAudio->i_val0, 0) << c.what;
        EXPECT_EQ(run.result.iDuration, c.duration) << c.what;
    }
}

TEST(TsCaptures, ExtractsWithoutProgramTables) {
    // The fixtures with their association and map tables taken out, as PID-filtered extracts
    // are: each PID's PES packets are looked at for what they carry, and the facts stay those
    // ffprobe gives for the whole file (it, too, finds such streams by their PES packets).
    // LPCM (a Blu-ray header with no sync word) and Opus (known only from its descriptor) are not
    // recognisable so.
    for (const RealTs& f : kRealTs) {
        const std::string name = f.name;
        if (name.ends_with(".m2ts") || name == "h264_opus.ts" || name == "multi_program.ts") continue;
        const Bytes whole = ReadFile(FixturePath("ts/" + name));
        std::set<uint16_t> tables = {kPatPid};
        for (const Bytes& p : SplitPackets(whole)) {
            if (PidOf(p) != kPatPid || !(p[1] & 0x40)) continue;
            SectionCollector pat(0x00);
            if (pat.feed(*ParseTsPacket(p)))
                for (const TsProgramEntry& e : ProgramEntries(pat.section())) tables.insert(e.pmtPid);
        }
        const Bytes extract = KeepPids(whole, [&](uint16_t pid) { return !tables.count(pid); });
        ASSERT_LT(extract.size(), whole.size()) << name;
        TsRun run(extract);
        ASSERT_EQ(run.rc, 1) << name;
        ExpectFacts(f, run.result, name + " without tables");
        EXPECT_EQ(run.result.iDuration, f.duration) << name;
    }
}

TEST(TsCaptures, AnAudioExtractIsTimedByItsTimeStamps) {
    // mpeg2_mp2.ts carries its clock on the video PID (0x100). Its audio PID alone has neither
    // tables nor clock; the first and last time stamps span its length. ffprobe on this extract:
    // mp2, 48000 Hz, stereo, 128 kb/s, 2.88 s.
    const Bytes whole = ReadFile(FixturePath("ts/mpeg2_mp2.ts"));
    const Bytes audioOnly = KeepPids(whole, [](uint16_t pid) { return pid == 0x101; });
    // With the tables kept, the clock PID named by the map carries nothing in the file either.
    const Bytes withTables = KeepPids(whole, [](uint16_t pid) { return pid == 0x101 || pid == 0 || pid == 0x1000; });
    for (const Bytes* bytes : {&audioOnly, &withTables}) {
        TsRun run(*bytes);
        ASSERT_EQ(run.rc, 1);
        if (bytes == &withTables) {
            // The map still declares the video: named by its type, with no header to read.
            ASSERT_NE(run.result.pVideo, nullptr);
            EXPECT_STREQ(run.result.pVideo->s_cdc, "MPEG-2");
            EXPECT_EQ(run.result.pVideo->i_val0, 0);
        } else {
            EXPECT_EQ(run.result.pVideo, nullptr);
        }
        ASSERT_NE(run.result.pAudio, nullptr);
        EXPECT_STREQ(run.result.pAudio->s_cdc, "V1.0L2");
        EXPECT_EQ(run.result.pAudio->i_val0, 48000);
        EXPECT_EQ(run.result.pAudio->i_val1, 128);
        EXPECT_EQ(run.result.pAudio->i_val2, 2);
        EXPECT_EQ(run.result.iDuration, 3);
        EXPECT_GT(run.result.iBitrate, 0);
    }
}

TEST(TsCaptures, ClockJumpsAreNotWraps) {
    // A stream whose clock runs 1 s from `first`, then jumps to `second` and runs 1 s more: 2 s of
    // recording, whatever the jump. Clock references every 40 ms, with 10 null packets between.
    auto spliced = [](uint64_t first, uint64_t second, std::size_t padding) {
        ByteBuilder b;
        b.raw(Pat(kPmtPid)).raw(Pmt(kPmtPid, kVideoPid, {{0x02, kVideoPid}}));
        b.raw(Packets(kVideoPid, Pes(0xE0, MpegVideoData()), first));
        for (const uint64_t start : {first, second}) {
            for (int i = start == first ? 1 : 0; i <= 25; ++i) {
                b.raw(NullPackets(10));
                b.raw(Packet(kVideoPid, false, {}, (start + static_cast<uint64_t>(i) * kSecond / 25) % kPcrModulus));
            }
            if (start == first) b.raw(NullPackets(padding));
        }
        return Bytes(b);
    };
    const uint64_t top = kPcrModulus - kSecond / 2;
    struct Case {
        const char* what;
        uint64_t first, second;
        int whole, padded;
    } cases[] = {
        // With 16,000 null packets (3 MB) between the halves, the second half lies in the window
        // at the end; across a jump the span between is the bytes at the stream's rate (275
        // packets a second): 1 + 58.2 + 1 s.
        {"back by 60000 s", 60000 * kSecond, 1 * kSecond, 2, 60},
        {"forward by 40000 s", 100 * kSecond, 40000 * kSecond, 2, 60},
        {"back by a little", 100 * kSecond, 99 * kSecond, 2, 60},
        // Through the 33-bit wrap the clock runs on (0.5 s before it, 1.5 s after), and where it
        // runs on it is believed, padding or not.
        {"a true wrap", top, (top + kSecond + kSecond / 25) % kPcrModulus, 2, 2},
    };
    for (const Case& c : cases) {
        for (const std::size_t padding : {std::size_t{0}, std::size_t{16000}}) {
            TsRun run(spliced(c.first, c.second, padding));
            ASSERT_EQ(run.rc, 1) << c.what;
            EXPECT_EQ(run.result.iDuration, padding ? c.padded : c.whole) << c.what << (padding ? " padded" : "");
        }
    }
}

TEST(TsCaptures, SplicedRecordingFromTwoFiles) {
    // spliced.ts: two one-second recordings back to back (ffprobe: 1.01 s each), the clock of the
    // first 60000 s on. ffprobe and mediainfo take the first and last clock for its ends and say
    // 35,444.8 s (9 h 50 min) at 11 bit/s; the recording is two seconds long.
    MediaProbeResult r;
    ASSERT_EQ(ProbeMediaFile(FixturePath("ts/spliced.ts").c_str(), &r), 15);
    ASSERT_NE(r.pVideo, nullptr);
    EXPECT_STREQ(r.pVideo->s_cdc, "MPEG-2");
    ASSERT_NE(r.pAudio, nullptr);
    EXPECT_STREQ(r.pAudio->s_cdc, "V1.0L2");
    EXPECT_EQ(r.iDuration, 2);
    EXPECT_NEAR(r.iBitrate, 52828 * 8 / 2 / 1000, 30);
}

TEST(TsCaptures, TwoProgramsFromFfmpeg) {
    // multi_program.ts: program 1 is radio (MP2 mono 44.1 kHz), program 2 television (MPEG-2
    // 96x64 at 25 frames/s, AC-3 stereo 48 kHz 96 kbit/s). ffprobe lists both; the program with
    // video is reported. ffprobe: 2.005 s, 343 kbit/s.
    MediaProbeResult r;
    ASSERT_EQ(ProbeMediaFile(FixturePath("ts/multi_program.ts").c_str(), &r), 15);
    const RealTs tv = {"multi_program.ts", "MPEG-2", 96, 64, 25, "AC3", 48000, 96, 2, 2, 343};
    ExpectFacts(tv, r, tv.name);
    EXPECT_EQ(r.iDuration, 2);
    // Without the television program's map, the radio is what there is.
    const Bytes whole = ReadFile(FixturePath("ts/multi_program.ts"));
    std::set<uint16_t> maps;
    for (const Bytes& p : SplitPackets(whole)) {
        SectionCollector pat(0x00);
        if (PidOf(p) == kPatPid && pat.feed(*ParseTsPacket(p)))
            for (const TsProgramEntry& e : ProgramEntries(pat.section())) maps.insert(e.pmtPid);
    }
    ASSERT_EQ(maps.size(), 2u);
    const uint16_t tvMap = *maps.rbegin();
    TsRun radio(KeepPids(whole, [&](uint16_t pid) { return pid != tvMap; }));
    EXPECT_EQ(radio.result.pVideo, nullptr);
    ASSERT_NE(radio.result.pAudio, nullptr);
    EXPECT_STREQ(radio.result.pAudio->s_cdc, "V1.0L2");
    EXPECT_EQ(radio.result.pAudio->i_val0, 44100);
    EXPECT_EQ(radio.result.pAudio->i_val2, 1);
}

namespace {

// A DTS-HD extension substream header with static fields and one asset: 16-bit sizes, one
// presentation, the asset's bit resolution, rate code and channels.
Bytes DtsSubstream(uint32_t rateCode, uint32_t channels, std::size_t size) {
    BitWriter w;
    w.bits(32, 0x64582025).bits(8, 0).bits(2, 0).bits(1, 0).bits(8, 15).bits(16, static_cast<uint32_t>(size - 1));
    w.bits(1, 1).bits(2, 0).bits(3, 0).bits(1, 0).bits(3, 0).bits(3, 0);  // static fields, one each
    w.bits(1, 1).bits(8, 1).bits(1, 0);                                   // masks, no mixing
    w.bits(16, static_cast<uint32_t>(size - 17));                          // asset size
    w.bits(9, 20).bits(3, 0).bits(1, 0).bits(1, 0).bits(1, 0);             // descriptor: no texts
    w.bits(5, 23).bits(4, rateCode).bits(8, channels - 1).bits(16, 0);
    Bytes b = w.bytes();
    b.resize(size, 0);
    return b;
}

// A DTS core frame of 1024 bytes: 5.1 at 48 kHz, 768 kbit/s.
Bytes DtsCore() {
    Bytes core = DtsHeader(15, 1024, 9, 13, 15, 1);
    core.resize(1024, 0);
    return core;
}

TsRun RunAudio(const Entry& entry, const std::vector<Bytes>& pesData, bool bluray = false) {
    ByteBuilder b;
    b.raw(Pat(kPmtPid)).raw(Pmt(kPmtPid, 0x1FFF, {entry}, bluray ? Registration("HDMV") : Bytes{}));
    for (const Bytes& data : pesData) b.raw(Packets(entry.pid, Pes(0xBD, data)));
    return TsRun(b);
}

void ExpectAudio(const TsRun& run, const char* codec, int rate, int kbps, int channels, const std::string& what) {
    ASSERT_NE(run.result.pAudio, nullptr) << what;
    EXPECT_STREQ(run.result.pAudio->s_cdc, codec) << what;
    EXPECT_EQ(run.result.pAudio->i_val0, rate) << what;
    EXPECT_EQ(run.result.pAudio->i_val1, kbps) << what;
    EXPECT_EQ(run.result.pAudio->i_val2, channels) << what;
}

}  // namespace

TEST(TsCaptures, DtsHdCoreAndSubstream) {
    // DTS-HD MA and HRA frames: the core (5.1, 48 kHz, 768 kbit/s) and an extension substream
    // after it; the core tells. As stream type 0x82, as 0x86 outside Blu-ray, and as private
    // data with the DVB DTS descriptor.
    const Bytes frame = Cat({DtsCore(), DtsSubstream(12, 8, 600)});
    const Entry entries[] = {{0x82, 0x102}, {0x86, 0x102}, {0x06, 0x102, ByteBuilder().raw({0x7B, 1, 0})}};
    for (const Entry& e : entries) {
        const std::string what = "type " + std::to_string(e.type);
        ExpectAudio(RunAudio(e, {frame, frame}), "DTS", 48000, 768, 6, what);
        // The core split across two PES packets.
        const Bytes head(frame.begin(), frame.begin() + 7), rest(frame.begin() + 7, frame.end());
        ExpectAudio(RunAudio(e, {head, rest}), "DTS", 48000, 768, 6, what + " split");
    }
    // In a Blu-ray stream, 0x86 too.
    ExpectAudio(RunAudio({0x86, 0x102}, {frame}, true), "DTS", 48000, 768, 6, "Blu-ray");
}

TEST(TsCaptures, DtsExpressSubstreamOnly) {
    // DTS Express: no core, only substreams; the asset descriptor gives the rate and channels
    // (rate code 12: 48 kHz; 11: 24 kHz). No transmission rate is stated. (Built here: no tool at
    // hand writes DTS Express.)
    ExpectAudio(RunAudio({0x86, 0x102}, {DtsSubstream(12, 6, 400), DtsSubstream(12, 6, 400)}), "DTS", 48000, 0, 6,
                "5.1 at 48 kHz");
    ExpectAudio(RunAudio({0x82, 0x102}, {DtsSubstream(11, 2, 300)}), "DTS", 24000, 0, 2, "stereo at 24 kHz");
    DtsFrameInfo info;
    EXPECT_TRUE(DecodeDtsSubstream(DtsSubstream(12, 6, 400), &info));
    Bytes noStatic = DtsSubstream(12, 6, 400);
    noStatic[8] &= static_cast<uint8_t>(~0x10);  // clear the static fields flag (bit 67 of the header)
    EXPECT_FALSE(DecodeDtsSubstream(noStatic, &info)) << "without static fields nothing is told";
    Bytes cut = DtsSubstream(12, 6, 400);
    cut.resize(12);
    EXPECT_FALSE(DecodeDtsSubstream(cut, &info));
}

TEST(TsCaptures, MpegHFromItsConfigurationPacket) {
    // MHAS: a sync packet, then the configuration (profile, rate index 3: 48 kHz, standard layout
    // 6: 5.1). Built here: no tool at hand writes MPEG-H.
    const Bytes config = BitWriter().bits(8, 0x0D).bits(5, 3).bits(3, 0).bits(1, 0).bits(1, 0).bits(2, 0).bits(6, 6)
                             .bits(6, 0).bytes();
    const Bytes mhas = Cat({BitWriter().bits(3, 6).bits(2, 0).bits(11, 1).bytes(), Bytes{0xA5},
                            BitWriter().bits(3, 1).bits(2, 1).bits(11, static_cast<uint32_t>(config.size())).bytes(), config,
                            Bytes(20, 0)});
    ExpectAudio(RunAudio({0x2D, 0x102}, {mhas}), "MPEG-H", 48000, 0, 6, "MHAS");
    const auto found = FindMpeghConfig(mhas);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->sampleRate, 48000);
    // A packet longer than the bytes: nothing.
    EXPECT_FALSE(FindMpeghConfig(Bytes(mhas.begin(), mhas.begin() + 5)));
    // Without a configuration, the stream is still there, named.
    TsRun unread = RunAudio({0x2D, 0x102}, {Bytes(40, 0)});
    ASSERT_NE(unread.result.pAudio, nullptr);
    EXPECT_STREQ(unread.result.pAudio->s_cdc, "MPEG-H");
}

TEST(TsCaptures, OpusChannelsFromItsDescriptor) {
    // Registration "Opus" and the DVB extension descriptor 0x80 with the channel configuration
    // code; Opus always decodes at 48 kHz.
    struct Case {
        uint8_t code;
        int channels;
    } cases[] = {{1, 1}, {2, 2}, {6, 6}, {8, 8}, {0, 2}, {0x82, 2}};
    for (const Case& c : cases) {
        const Bytes descriptors = Cat({Registration("Opus"), ByteBuilder().raw({0x7F, 2, 0x80, c.code})});
        ExpectAudio(RunAudio({0x06, 0x102, descriptors}, {Bytes(30, 0)}), "Opus", 48000, 0, c.channels,
                    "code " + std::to_string(c.code));
    }
}

TEST(TsCaptures, LatmWithExplicitHeAacV2) {
    // LOAS/LATM whose configuration is AAC LC 24 kHz mono with SBR (48 kHz) and parametric stereo
    // signalled after it: the output rate and two channels, as an MP4 with that configuration.
    BitWriter element;
    element.bits(1, 0).bits(1, 0).bits(1, 1).bits(6, 0).bits(4, 0).bits(3, 0);
    element.bits(5, 2).bits(4, 6).bits(4, 1).bits(3, 0).bits(11, 0x2B7).bits(5, 5).bits(1, 1).bits(4, 3);
    element.bits(11, 0x548).bits(1, 1).bits(3, 0).bits(8, 0xFF).bits(40, 0x1234567890);
    const Bytes body = element.bytes();
    const Bytes frame = Cat({BitWriter().bits(11, 0x2B7).bits(13, static_cast<uint32_t>(body.size())).bytes(), body});
    ExpectAudio(RunAudio({0x11, 0x102}, {Cat({frame, frame})}), "AAC", 48000, 0, 2, "HE-AAC v2");
}
