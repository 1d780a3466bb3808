// The transport stream reader: packet sizes and sync, packet fields and clock references, program
// tables, stream types, the audio frame headers and HEVC parameter sets it reads, whole streams
// built byte by byte (clock wrap, tail window, missing tables) and real files of two writers.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "probe/streams/aac_transport.h"
#include "probe/streams/dts_header.h"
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
        {0x82, {}, false, TsCodec::kDts},        {0x10, {}, false, TsCodec::kUnknown},  // MPEG-4 part 2
        {0x06, ac3Descriptor, false, TsCodec::kAc3},
        {0x06, Registration("AC-3"), false, TsCodec::kAc3},
        {0x06, ByteBuilder().raw({0x7A, 1, 0}), false, TsCodec::kEac3},
        {0x06, Registration("DTS2"), false, TsCodec::kDts},
        {0x06, ByteBuilder().raw({0x7B, 1, 0}), false, TsCodec::kDts},
        {0x06, teletext, false, TsCodec::kUnknown},
        {0x06, Registration("Opus"), false, TsCodec::kUnknown},
        {0x06, {}, false, TsCodec::kPrivateAudio},
        // Types that only Blu-ray defines; 0x80 is other video elsewhere.
        {0x80, {}, false, TsCodec::kUnknown},    {0x80, {}, true, TsCodec::kLpcm},
        {0x84, {}, true, TsCodec::kEac3},        {0xA1, {}, true, TsCodec::kEac3},
        {0x86, {}, true, TsCodec::kDts},         {0x83, {}, true, TsCodec::kUnknown},  // TrueHD
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyStream(TsElementaryStream{c.type, 0x100, c.descriptors}, c.bluray), c.codec)
            << std::hex << int(c.type) << " " << c.bluray;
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
        {"MPEG-4 part 2 and Opus", {{0x10, 0x101}, {0x06, 0x102, Registration("Opus")}}, nullptr, nullptr},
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
    // Stream types the reader does not know: MPEG-4 part 2 video, Opus audio.
    {"mpeg4_mp2.ts", nullptr, 0, 0, 0, "V1.0L2", 48000, 64, 1, 2, 173},
    {"h264_opus.ts", "H.264", 64, 48, 25, nullptr, 0, 0, 0, 2, 115},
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
