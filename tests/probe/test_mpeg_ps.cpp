// The MPEG program stream reader: sequence headers, the overhead factor, the stream clock at both
// ends, audio found from its packet's payload, AC-3 on private stream 1, and real files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "probe/streams/ac3_header.h"
#include "probe/io/file_io.h"
#include "probe/media_probe.h"
#include "probe/containers/mpeg_ps_packets.h"
#include "probe/containers/mpeg_ps_parser.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

// Writes fields of any bit width, most significant first (headers that do not sit on bytes).
class BitWriter {
public:
    BitWriter& put(uint64_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
            ++used_;
        }
        return *this;
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
    std::size_t used_ = 0;
};

struct Sequence {
    int width = 64;
    int height = 48;
    int frameRateCode = 3;  // 25 frames/s
    uint32_t bitRateField = 0x3FFFF;
    bool intraMatrix = false;
    bool nonIntraMatrix = false;
    bool extension = false;  // MPEG-2: a sequence extension follows
};

Bytes SequenceHeader(const Sequence& s) {
    BitWriter w;
    w.put(0x000001B3, 32).put(static_cast<uint64_t>(s.width), 12).put(static_cast<uint64_t>(s.height), 12);
    w.put(1, 4).put(static_cast<uint64_t>(s.frameRateCode), 4);
    w.put(s.bitRateField, 18).put(1, 1).put(20, 10).put(0, 1);
    w.put(s.intraMatrix, 1);
    if (s.intraMatrix)
        for (int i = 0; i < 64; ++i) w.put(16, 8);
    w.put(s.nonIntraMatrix, 1);
    if (s.nonIntraMatrix)
        for (int i = 0; i < 64; ++i) w.put(16, 8);
    Bytes out = w.bytes();
    if (s.extension) {
        // Sequence extension: profile/level, progressive, chroma 4:2:0.
        const Bytes ext = ByteBuilder().raw({0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00});
        out.insert(out.end(), ext.begin(), ext.end());
    } else {
        const Bytes gop = ByteBuilder().raw({0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x40});
        out.insert(out.end(), gop.begin(), gop.end());
    }
    return out;
}

// MPEG-2 pack header, no stuffing, with the clock reference base at 90 kHz.
Bytes Mpeg2Pack(uint64_t scr) {
    BitWriter w;
    w.put(0x000001BA, 32).put(1, 2).put(scr >> 30, 3).put(1, 1).put(scr >> 15, 15).put(1, 1).put(scr, 15).put(1, 1);
    w.put(0, 9).put(1, 1);                        // clock extension, marker
    w.put(25200, 22).put(3, 2);                   // mux rate, markers
    w.put(0x1F, 5).put(0, 3);                     // reserved, no stuffing
    return w.bytes();
}

Bytes Mpeg1Pack(uint64_t scr) {
    BitWriter w;
    w.put(0x000001BA, 32).put(2, 4).put(scr >> 30, 3).put(1, 1).put(scr >> 15, 15).put(1, 1).put(scr, 15).put(1, 1);
    w.put(1, 1).put(2520, 22).put(1, 1);
    return w.bytes();
}

// A 5-byte time stamp field with the given 4-bit prefix.
void PutTimeStamp(BitWriter& w, int prefix, uint64_t ts) {
    w.put(static_cast<uint64_t>(prefix), 4).put(ts >> 30, 3).put(1, 1).put(ts >> 15, 15).put(1, 1).put(ts, 15).put(1, 1);
}

// MPEG-1 packet: optional stuffing, optional buffer field, a time stamp, then the payload.
Bytes Mpeg1Pes(uint8_t streamId, const Bytes& payload, int stuffing = 0, bool buffer = false) {
    BitWriter h;
    for (int i = 0; i < stuffing; ++i) h.put(0xFF, 8);
    if (buffer) h.put(1, 2).put(0, 1).put(32, 13);
    PutTimeStamp(h, 2, 48600);
    ByteBuilder b;
    b.raw({0, 0, 1, streamId}).be16(static_cast<uint16_t>(h.bytes().size() + payload.size())).raw(h.bytes()).raw(payload);
    return b.bytes();
}

// MPEG-2 packet with a time stamp and `stuffing` bytes inside the header data.
Bytes Mpeg2Pes(uint8_t streamId, const Bytes& payload, int stuffing = 0) {
    BitWriter h;
    h.put(0x81, 8).put(0x80, 8).put(static_cast<uint64_t>(5 + stuffing), 8);
    PutTimeStamp(h, 2, 48600);
    for (int i = 0; i < stuffing; ++i) h.put(0xFF, 8);
    ByteBuilder b;
    b.raw({0, 0, 1, streamId}).be16(static_cast<uint16_t>(h.bytes().size() + payload.size())).raw(h.bytes()).raw(payload);
    return b.bytes();
}

// One MPEG-1 Layer II frame, 44.1 kHz stereo 64 kbit/s (208 bytes). `falseSyncAt` places a valid
// Layer III header inside the frame body, as audio data sometimes holds.
Bytes Mp2Frame(int falseSyncAt = -1) {
    Bytes f = ByteBuilder().raw({0xFF, 0xFD, 0x40, 0x04}).fill(204, 0x55);
    if (falseSyncAt >= 0) {
        const uint8_t layer3[] = {0xFF, 0xFB, 0x92, 0x64};
        std::memcpy(f.data() + falseSyncAt, layer3, sizeof layer3);
    }
    return f;
}

struct Ac3 {
    int fscod = 0;        // 48 kHz
    int frmsizecod = 28;  // 384 kbit/s
    int bsid = 8;
    int acmod = 7;        // 3/2
    int lfeon = 1;
};

Bytes Ac3Frame(const Ac3& a) {
    BitWriter w;
    w.put(0x0B77, 16).put(0x1234, 16).put(static_cast<uint64_t>(a.fscod), 2).put(static_cast<uint64_t>(a.frmsizecod), 6);
    w.put(static_cast<uint64_t>(a.bsid), 5).put(0, 3).put(static_cast<uint64_t>(a.acmod), 3);
    if ((a.acmod & 1) && a.acmod != 1) w.put(0, 2);
    if (a.acmod & 4) w.put(0, 2);
    if (a.acmod == 2) w.put(0, 2);
    w.put(static_cast<uint64_t>(a.lfeon), 1).put(0, 5);
    Bytes out = w.bytes();
    out.resize(out.size() + 64, 0);
    return out;
}

// The payload of an AC-3 packet: sub-stream number, frame count, pointer to the first frame.
Bytes Ac3Payload(uint8_t subStream, const Bytes& frame) {
    return ByteBuilder().u8(subStream).u8(1).be16(1).raw(frame).bytes();
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Probes the bytes as the dispatcher would hand them over: tag length and file length set.
struct Probe {
    MediaProbeResult result;
    int rc = 0;
    explicit Probe(const Bytes& bytes, bool checkOnly = false, int tagLength = 0) {
        MemFile f(bytes);
        result.iTagLength = tagLength;
        result.llFileLength = static_cast<int64_t>(bytes.size());
        FileSeek64(f.get(), tagLength);
        rc = RunMpg(f.get(), &result, checkOnly);
        EXPECT_EQ(FileTell64(f.get()), tagLength) << "the position is restored";
    }
};

// Exp-Golomb code of an unsigned value, as H.264 headers write them.
void PutUe(BitWriter& w, uint32_t v) {
    const uint64_t code = uint64_t{v} + 1;
    int bits = 0;
    while ((code >> bits) > 1) ++bits;
    w.put(0, bits).put(code, bits + 1);
}

// An H.264 sequence parameter set NAL unit (start code first) for a baseline 160x120 picture:
// 10x8 macroblocks with the bottom 8 lines cropped.
Bytes AvcSps() {
    BitWriter w;
    w.put(0x00000001, 32).put(0x67, 8).put(66, 8).put(0, 8).put(30, 8);
    PutUe(w, 0);           // seq_parameter_set_id
    PutUe(w, 0);           // log2_max_frame_num_minus4
    PutUe(w, 2);           // pic_order_cnt_type
    PutUe(w, 1);           // max_num_ref_frames
    w.put(0, 1);           // gaps allowed
    PutUe(w, 9);           // width in macroblocks - 1
    PutUe(w, 7);           // height in map units - 1
    w.put(1, 1).put(1, 1); // frame_mbs_only, direct_8x8_inference
    w.put(1, 1);           // frame cropping: left, right, top, bottom (in 2-line units)
    PutUe(w, 0);
    PutUe(w, 0);
    PutUe(w, 0);
    PutUe(w, 4);
    w.put(0, 1).put(1, 1);  // no VUI, stop bit
    w.put(0, 7);
    return w.bytes();
}

Bytes ReadFixture(const char* name) { return ReadFile(FixturePath(std::string("mpg/") + name)); }

}  // namespace

TEST(MuxFactor, InterpolatesByAudioRateAndVideoDecade) {
    // Rows 32, 48, ... 384 kbit/s; columns by log10 of the video kbit/s.
    const double r32c1 = 0.967628794436853, r48c1 = 0.977910008920983;
    const double r224c3 = 0.981830218062538, r224c4 = 0.982373510162648;
    const double r384c1 = 0.98560947743576;
    const double d9000 = std::log10(9000.0) - 3;
    struct Case {
        int64_t video, audio;
        double expected;
    } cases[] = {
        {10000, 32000, r32c1},                                    // grid point
        {10000, 40000, 0.5 * r32c1 + 0.5 * r48c1},                // half way between rows
        {9000000, 224000, (1 - d9000) * r224c3 + d9000 * r224c4},  // between columns 3 and 4
        {5000, 16000, r32c1},                                     // both rates clamped up
        {10000, 448000, r384c1},                                  // the last row alone
        {50000000, 224000, r224c4},                               // video clamped to 10,000 kbit/s
    };
    for (const Case& c : cases) EXPECT_NEAR(MuxFactor(c.video, c.audio), c.expected, 1e-12) << c.video << " " << c.audio;
    EXPECT_EQ(MuxFactor(0, 224000), 0.0);
    EXPECT_EQ(MuxFactor(9000000, -1), 0.0);
}

TEST(MpegPs, SequenceHeaderFields) {
    struct Case {
        const char* what;
        Sequence seq;
        const char* codec;
        int bitRate, rateKind;
        double fps;
    } cases[] = {
        {"mpeg1 vbr", {}, "MPEG-1", 0, 2, 25},
        {"mpeg2 fixed rate", {720, 576, 3, 22500, false, false, true}, "MPEG-2", 9000000, 1, 25},
        {"ntsc", {720, 480, 4, 1000, false, false, true}, "MPEG-2", 400000, 1, 29.97},
        {"intra matrix", {352, 288, 1, 3000, true, false, true}, "MPEG-2", 1200000, 1, 23.976},
        {"both matrices", {352, 240, 8, 3000, true, true, true}, "MPEG-2", 1200000, 1, 60},
        {"non-intra matrix only", {352, 240, 5, 3000, false, true, false}, "MPEG-1", 1200000, 1, 30},
        {"reserved frame rate", {160, 120, 9, 100, false, false, false}, "MPEG-1", 40000, 1, 0},
    };
    for (const Case& c : cases) {
        Probe p(Concat({Mpeg2Pack(0), SequenceHeader(c.seq), Bytes(300, 0)}));
        ASSERT_EQ(p.rc, 1) << c.what;
        ASSERT_NE(p.result.pVideo, nullptr) << c.what;
        EXPECT_STREQ(p.result.pVideo->s_cdc, c.codec) << c.what;
        EXPECT_EQ(p.result.pVideo->i_val0, c.seq.width) << c.what;
        EXPECT_EQ(p.result.pVideo->i_val1, c.seq.height) << c.what;
        EXPECT_EQ(p.result.pVideo->i_val2, c.bitRate) << c.what;
        EXPECT_EQ(p.result.pVideo->i_val3, c.rateKind) << c.what;
        EXPECT_DOUBLE_EQ(p.result.dFrameRate, c.fps) << c.what;
        EXPECT_EQ(p.result.pAudio, nullptr) << c.what;
    }
}

TEST(MpegPs, CheckOnlyLooksAtTheFirst100000Bytes) {
    const Bytes seq = SequenceHeader({});
    Probe inside(Concat({Bytes(99000, 0), seq}), true);
    EXPECT_EQ(inside.rc, 1);
    EXPECT_EQ(inside.result.pVideo, nullptr) << "check-only fills nothing";
    EXPECT_EQ(inside.result.dFrameRate, 0);
    Probe beyond(Concat({Bytes(100000, 0), seq}), true);
    EXPECT_EQ(beyond.rc, 0);
    Probe full(Concat({Bytes(100000, 0), seq}));
    EXPECT_EQ(full.rc, 0);
    EXPECT_EQ(full.result.pVideo, nullptr);
    // A start code with nothing after it is not a header.
    EXPECT_EQ(Probe(ByteBuilder().zeros(50).raw({0, 0, 1, 0xB3}).bytes(), true).rc, 0);
    EXPECT_EQ(Probe(ByteBuilder().zeros(50).raw({0, 0, 1, 0xB3, 0x04}).bytes(), true).rc, 1);
}

TEST(MpegPs, MissingArgumentsAndEmptyFiles) {
    MemFile f(SequenceHeader({}));
    MediaProbeResult r;
    EXPECT_EQ(RunMpg(nullptr, &r, false), 0);
    EXPECT_EQ(RunMpg(f.get(), nullptr, false), 0);
    EXPECT_EQ(Probe(Bytes{}).rc, 0);
    EXPECT_EQ(Probe(Bytes(3, 0)).rc, 0);
}

TEST(MpegPs, HeadIsReadFromTheTagLength) {
    // A sequence header inside the first 100,000 bytes after a tag counts; the tag's bytes do not.
    const Bytes tag = ByteBuilder().str("ID3").raw({3, 0, 0, 0, 0, 0x10, 0}).zeros(2048);
    Probe p(Concat({tag, Bytes(99000, 0), SequenceHeader({352, 288, 3, 0x3FFFF})}), false, 2058);
    ASSERT_EQ(p.rc, 1);
    EXPECT_EQ(p.result.pVideo->i_val0, 352);
}

// The factor estimate for a DVD-like stream: 720x576 at 9,000 kbit/s with 224 kbit/s AC-3
// audio and no pack headers to measure by.
TEST(MpegPs, EstimateFromRatesWithoutPackClock) {
    Sequence seq{720, 576, 3, 22500, false, false, true};
    Ac3 ac3;
    ac3.frmsizecod = 22;  // 224 kbit/s
    Bytes stream = Concat({SequenceHeader(seq), Mpeg2Pes(kPrivateStream1, Ac3Payload(0x80, Ac3Frame(ac3)))});
    // 12 seconds at 9,224,000 bit/s.
    stream.resize(13836000, 0);
    Probe p(stream);
    ASSERT_EQ(p.rc, 1);
    ASSERT_NE(p.result.pAudio, nullptr);
    EXPECT_EQ(p.result.iBitrate, 9224);
    EXPECT_EQ(p.result.iDuration, static_cast<int>(12 * MuxFactor(9000000, 224000)));
    EXPECT_EQ(p.result.iDuration, 11);
}

TEST(MpegPs, EstimateNeedsBothRates) {
    Ac3 ac3;
    // Variable-rate video: no estimate, no overall rate.
    Bytes vbr = Concat({SequenceHeader({}), Mpeg2Pes(kPrivateStream1, Ac3Payload(0x80, Ac3Frame(ac3)))});
    vbr.resize(500000, 0);
    Probe p(vbr);
    ASSERT_EQ(p.rc, 1);
    ASSERT_NE(p.result.pAudio, nullptr);
    EXPECT_EQ(p.result.iBitrate, 0);
    EXPECT_EQ(p.result.iDuration, 0);
    // MPEG audio with variable-rate video: the audio reader's rate is not the overall rate.
    Bytes withMp2 = Concat({SequenceHeader({}), Mpeg2Pes(kMpegAudioStream0, Concat({Mp2Frame(), Mp2Frame()}))});
    withMp2.resize(500000, 0);
    Probe m(withMp2);
    ASSERT_EQ(m.rc, 1);
    ASSERT_NE(m.result.pAudio, nullptr);
    EXPECT_EQ(m.result.pAudio->i_val1, 64);
    EXPECT_EQ(m.result.iBitrate, 0);
    // No audio: the same.
    Bytes silent = SequenceHeader({720, 576, 3, 22500});
    silent.resize(500000, 0);
    Probe q(silent);
    ASSERT_EQ(q.rc, 1);
    EXPECT_EQ(q.result.iBitrate, 0);
    EXPECT_EQ(q.result.iDuration, 0);
}

// Variable-rate streams: the pack clock at both ends gives the length, rounded to whole seconds,
// and the overall rate follows from the file size.
TEST(MpegPs, DurationFromPackClockAtBothEnds) {
    const uint64_t second = 90000;
    struct Case {
        const char* what;
        Bytes (*pack)(uint64_t);
        uint64_t first, last;
        std::size_t size;  // the stream's total size; the last pack sits 2048 bytes before its end
        int duration;
    } cases[] = {
        {"mpeg2, far apart", Mpeg2Pack, 0, 3 * second + 30000, 400000, 3},
        {"mpeg2, rounds up", Mpeg2Pack, 45000, 45000 + 3 * second + 50000, 400000, 4},
        {"mpeg1", Mpeg1Pack, 1000, 1000 + 3 * second, 400000, 3},
        {"within the head", Mpeg2Pack, 0, 3 * second, 60000, 3},
        {"clock wraps", Mpeg2Pack, kScrModulus - second, 2 * second, 400000, 3},
    };
    for (const Case& c : cases) {
        Bytes stream = Concat({c.pack(c.first), SequenceHeader({}), Bytes(2000, 0)});
        stream.resize(c.size - 2048, 0);
        const Bytes tail = Concat({c.pack(c.last), ByteBuilder().raw({0, 0, 1, 0xE0}).zeros(2030)});
        stream.insert(stream.end(), tail.begin(), tail.end());
        Probe p(stream);
        ASSERT_EQ(p.rc, 1) << c.what;
        EXPECT_EQ(p.result.iDuration, c.duration) << c.what;
        const double seconds = static_cast<double>((c.last - c.first) & (kScrModulus - 1)) / 90000;
        EXPECT_EQ(p.result.iBitrate, static_cast<int>(std::ceil(c.size * 8 / seconds / 1000))) << c.what;
    }
}

TEST(MpegPs, PackClockFallsBackToTheEstimate) {
    Sequence seq{720, 576, 3, 22500, false, false, true};
    Ac3 ac3;
    ac3.frmsizecod = 22;
    const Bytes head = Concat({Mpeg2Pack(90000 * 100), SequenceHeader(seq),
                               Mpeg2Pes(kPrivateStream1, Ac3Payload(0x80, Ac3Frame(ac3)))});
    const Bytes videoPacket = ByteBuilder().raw({0, 0, 1, 0xE0});
    struct Case {
        const char* what;
        Bytes lastPack;
        std::size_t lastPackFromEnd;
        int duration, bitRate;
    } cases[] = {
        {"control: a later clock near the end", Mpeg2Pack(90000 * 103), 4096, 3, 36896},
        {"no pack at the end", {}, 0, 11, 9224},
        {"clock went back", Mpeg2Pack(90000 * 50), 4096, 11, 9224},
        {"same clock", Mpeg2Pack(90000 * 100), 4096, 11, 9224},
        {"mpeg1 pack after mpeg2 packs", Mpeg1Pack(90000 * 103), 4096, 11, 9224},
        // Only the last 32 KiB are searched; a pack further back is not looked for.
        {"pack outside the tail window", Mpeg2Pack(90000 * 103), 40000, 11, 9224},
    };
    for (const Case& c : cases) {
        Bytes stream = head;
        stream.resize(13836000 - c.lastPackFromEnd, 0);
        if (!c.lastPack.empty()) {
            const Bytes last = Concat({c.lastPack, videoPacket});
            stream.insert(stream.end(), last.begin(), last.end());
        }
        stream.resize(13836000, 0);
        Probe p(stream);
        ASSERT_EQ(p.rc, 1) << c.what;
        EXPECT_EQ(p.result.iDuration, c.duration) << c.what;
        EXPECT_EQ(p.result.iBitrate, c.bitRate) << c.what;
    }
}

TEST(MpegPs, StrayPackStartCodesAreNotTaken) {
    // Marker bits wrong, or no start code after the header: neither is a pack header.
    const Bytes next = ByteBuilder().raw({0, 0, 1, 0xE0});
    Bytes badMarker = Mpeg2Pack(90000 * 9);
    badMarker[6] &= static_cast<uint8_t>(~0x04);
    struct Case {
        const char* what;
        Bytes stray;
        int duration;
    } cases[] = {
        {"control: a valid pack", Concat({Mpeg2Pack(90000 * 9), next}), 9},
        {"marker bit clear", Concat({badMarker, next}), 0},
        {"no start code after it", Concat({Mpeg2Pack(90000 * 9), ByteBuilder().raw({0x12, 0x34, 0x56})}), 0},
    };
    for (const Case& c : cases) {
        Bytes stream = Concat({Mpeg2Pack(0), SequenceHeader({}), Bytes(1000, 0)});
        const Bytes realLast = Concat({Mpeg2Pack(90000 * 3), next});
        stream.insert(stream.end(), realLast.begin(), realLast.end());
        stream.resize(200000, 0);
        stream.insert(stream.end(), c.stray.begin(), c.stray.end());
        stream.resize(201000, 0);
        Probe p(stream);
        ASSERT_EQ(p.rc, 1) << c.what;
        // The real last pack lies outside the 32 KiB tail, so only the stray one could give a length.
        EXPECT_EQ(p.result.iDuration, c.duration) << c.what;
    }
}

TEST(StartCodes, PrefixAndCodeSearch) {
    const Bytes b = {0, 0, 0, 1, 0xB3, 5, 0, 0, 1, 0xC0, 0, 0, 1};
    EXPECT_EQ(NextStartCode(b, 0), 1u);  // a third zero before the prefix belongs to the data
    EXPECT_EQ(NextStartCode(b, 2), 6u);
    EXPECT_FALSE(NextStartCode(b, 7));   // the last prefix has no code byte
    EXPECT_EQ(FindStartCode(b, 0, 0xC0), 6u);
    EXPECT_EQ(FindStartCode(b, 0, 0xB3, 5), 1u);
    EXPECT_FALSE(FindStartCode(b, 0, 0xC0, 8));  // fewer than 8 bytes from there to the end
    EXPECT_FALSE(FindStartCode(b, 2, 0xB3));
    EXPECT_FALSE(NextStartCode(Bytes{0, 0}, 0));
}

TEST(PesPayload, SkipsHeaderFields) {
    const Bytes payload = ByteBuilder().raw({0xAB, 0xCD});
    struct Case {
        const char* what;
        Bytes packet;
        std::size_t begin;
    } cases[] = {
        {"mpeg1 time stamp", Mpeg1Pes(0xC0, payload), 11},
        {"mpeg1 stuffing and buffer", Mpeg1Pes(0xC0, payload, 3, true), 16},
        {"mpeg2 header data", Mpeg2Pes(0xC0, payload), 14},
        {"mpeg2 header stuffing", Mpeg2Pes(0xC0, payload, 4), 18},
        {"mpeg1 no time stamp", ByteBuilder().raw({0, 0, 1, 0xC0, 0, 3, 0x0F, 0xAB, 0xCD}).bytes(), 7},
        {"mpeg1 with decoding stamp",
         ByteBuilder().raw({0, 0, 1, 0xC0, 0, 12, 0x31, 0, 1, 0, 1, 0x11, 0, 1, 0, 1, 0xAB, 0xCD}).bytes(), 16},
    };
    for (const Case& c : cases) {
        const auto p = FindPesPayload(c.packet, 0);
        ASSERT_TRUE(p) << c.what;
        EXPECT_EQ(p->begin, c.begin) << c.what;
        EXPECT_EQ(p->end, c.packet.size()) << c.what;
        EXPECT_EQ(c.packet[p->begin], 0xAB) << c.what;
    }
}

TEST(PesPayload, RejectsMalformedHeaders) {
    const Bytes cases[] = {
        ByteBuilder().raw({0, 0, 1, 0xC0, 0, 20}).fill(20, 0xFF).bytes(),  // endless stuffing
        ByteBuilder().raw({0, 0, 1, 0xC0, 0, 3, 0x50, 0, 0}).bytes(),      // unknown flags
        ByteBuilder().raw({0, 0, 1, 0xC0, 0, 3, 0x80, 0x80, 60}).bytes(),  // header data past the packet
        ByteBuilder().raw({0, 0, 1, 0xC0, 0}).bytes(),                     // cut in the length
        ByteBuilder().raw({0, 0, 2, 0xC0, 0, 3, 0x0F, 0, 0}).bytes(),      // no start code
    };
    for (const Bytes& b : cases) EXPECT_FALSE(FindPesPayload(b, 0));
    // The end is cut to the bytes there are.
    const Bytes cut = ByteBuilder().raw({0, 0, 1, 0xC0, 0x10, 0, 0x0F, 1, 2}).bytes();
    const auto p = FindPesPayload(cut, 0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->end, cut.size());
}

TEST(Ac3Header, DecodesRateAndChannels) {
    struct Case {
        Ac3 in;
        int sampleRate, kbps, channels;
    } cases[] = {
        {{0, 28, 8, 7, 1}, 48000, 384, 6},   // 3/2 + LFE
        {{1, 0, 8, 2, 0}, 44100, 32, 2},     // 2/0 with the surround mode field
        {{2, 37, 6, 1, 0}, 32000, 640, 1},   // 1/0, alternative bit stream syntax
        {{0, 12, 8, 0, 0}, 48000, 96, 2},    // 1+1 dual mono
        {{0, 20, 8, 3, 1}, 48000, 192, 4},   // 3/0 + LFE
        {{0, 18, 8, 4, 0}, 48000, 160, 3},   // 2/1
        {{0, 19, 8, 5, 0}, 48000, 160, 4},   // 3/1
        {{0, 24, 8, 6, 1}, 48000, 256, 5},   // 2/2 + LFE
    };
    for (const Case& c : cases) {
        Ac3FrameInfo info;
        ASSERT_TRUE(DecodeAc3Header(Ac3Frame(c.in), &info)) << c.in.acmod;
        EXPECT_EQ(info.sampleRate, c.sampleRate) << c.in.acmod;
        EXPECT_EQ(info.bitRateKbps, c.kbps) << c.in.acmod;
        EXPECT_EQ(info.channels, c.channels) << c.in.acmod;
    }
}

TEST(Ac3Header, RejectsInvalidHeaders) {
    Ac3 reservedRate, badSize, eac3;
    reservedRate.fscod = 3;
    badSize.frmsizecod = 38;
    eac3.bsid = 16;
    Ac3FrameInfo info;
    for (const Ac3& a : {reservedRate, badSize, eac3}) EXPECT_FALSE(DecodeAc3Header(Ac3Frame(a), &info));
    Bytes shortFrame = Ac3Frame({});
    shortFrame.resize(6);
    EXPECT_FALSE(DecodeAc3Header(shortFrame, &info));
    // The search skips a sync word whose header is invalid.
    const Bytes twice = Concat({ByteBuilder().raw({0x0B, 0x77, 0, 0, 0xFF, 0x40, 0xE0}), Ac3Frame({})});
    EXPECT_EQ(FindAc3Frame(twice, &info), 7);
    EXPECT_EQ(FindAc3Frame(Bytes(100, 0), &info), -1);
}

// DVDs carry AC-3 in private stream 1, sub-streams 0x80-0x87.
TEST(MpegPs, Ac3AudioFromPrivateStream) {
    const Bytes frame = Ac3Frame({});
    struct Case {
        const char* what;
        Bytes packet;
        bool ac3;
    } cases[] = {
        {"sub-stream 0x80", Mpeg2Pes(kPrivateStream1, Ac3Payload(0x80, frame)), true},
        {"sub-stream 0x87", Mpeg2Pes(kPrivateStream1, Ac3Payload(0x87, frame)), true},
        {"mpeg1 packet", Mpeg1Pes(kPrivateStream1, Ac3Payload(0x81, frame)), true},
        {"subpicture 0x20", Mpeg2Pes(kPrivateStream1, Ac3Payload(0x20, frame)), false},
        {"DTS 0x88", Mpeg2Pes(kPrivateStream1, Ac3Payload(0x88, frame)), false},
        {"no frame in the packet", Mpeg2Pes(kPrivateStream1, Ac3Payload(0x80, Bytes(80, 0))), false},
    };
    for (const Case& c : cases) {
        Probe p(Concat({Mpeg2Pack(0), SequenceHeader({}), c.packet, Bytes(100, 0)}));
        ASSERT_EQ(p.rc, 1) << c.what;
        if (!c.ac3) {
            EXPECT_EQ(p.result.pAudio, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(p.result.pAudio, nullptr) << c.what;
        EXPECT_STREQ(p.result.pAudio->s_cdc, "AC3") << c.what;
        EXPECT_EQ(p.result.pAudio->i_val0, 48000) << c.what;
        EXPECT_EQ(p.result.pAudio->i_val1, 384) << c.what;
        EXPECT_EQ(p.result.pAudio->i_val2, 6) << c.what;
    }
}

// The audio search starts at the packet's payload: from a fixed 12 bytes after the start code it
// would begin one byte into the first frame of an 11-byte header and could take the Layer III
// pattern inside the frame for a frame.
TEST(MpegPs, MpegAudioFromThePacketPayload) {
    for (const Bytes& packet : {Mpeg1Pes(kMpegAudioStream0, Mp2Frame(20)), Mpeg2Pes(kMpegAudioStream0, Mp2Frame(20), 3),
                                Mpeg1Pes(kMpegAudioStream0, Mp2Frame(20), 2, true)}) {
        Probe p(Concat({Mpeg1Pack(0), SequenceHeader({}), packet, Mp2Frame(), Bytes(100, 0)}));
        ASSERT_EQ(p.rc, 1);
        ASSERT_NE(p.result.pAudio, nullptr);
        EXPECT_STREQ(p.result.pAudio->s_cdc, "V1.0L2");
        EXPECT_EQ(p.result.pAudio->i_val0, 44100);
        EXPECT_EQ(p.result.pAudio->i_val1, 64);
        EXPECT_EQ(p.result.pAudio->i_val2, 2);
    }
}

TEST(MpegPs, MpegAudioWithOneFramePerPacket) {
    // Each audio packet holds exactly one frame, so in the file a frame is always followed by the
    // next pack and packet header, never by a frame; only the joined payloads show the stream.
    for (const bool mpeg2 : {false, true}) {
        Bytes stream = Concat({mpeg2 ? Mpeg2Pack(0) : Mpeg1Pack(0), SequenceHeader({})});
        for (int i = 0; i < 6; ++i) {
            const Bytes frame = Mp2Frame(i == 0 ? 20 : -1);
            stream = Concat({stream, mpeg2 ? Mpeg2Pack(3600u * i) : Mpeg1Pack(3600u * i),
                             mpeg2 ? Mpeg2Pes(kMpegAudioStream0, frame, 2) : Mpeg1Pes(kMpegAudioStream0, frame)});
        }
        stream = Concat({stream, Mpeg2Pes(0xE0, Bytes(300, 0))});  // more video after the audio
        Probe p(stream);
        ASSERT_EQ(p.rc, 1);
        ASSERT_NE(p.result.pAudio, nullptr) << mpeg2;
        EXPECT_STREQ(p.result.pAudio->s_cdc, "V1.0L2");
        EXPECT_EQ(p.result.pAudio->i_val0, 44100);
        EXPECT_EQ(p.result.pAudio->i_val1, 64);
        EXPECT_EQ(p.result.pAudio->i_val2, 2);
    }
}

TEST(MpegPs, H264VideoBehindAPackHeader) {
    // No MPEG video sequence header at all: the picture size comes from the H.264 parameter set in
    // the first video packet; the length from the pack clock; no bit rate or frame rate is given.
    const Bytes aud = {0, 0, 0, 1, 0x09, 0x10};
    const Bytes video = Mpeg2Pes(0xE0, Concat({aud, AvcSps(), Bytes(200, 0x33)}));
    const Bytes audio = Mpeg2Pes(kMpegAudioStream0, Concat({Mp2Frame(), Mp2Frame()}));
    const Bytes stream = Concat({Mpeg2Pack(0), video, audio, Mpeg2Pack(2 * 90000), Mpeg2Pes(0xE0, Bytes(100, 0x33))});
    EXPECT_EQ(Probe(stream, true).rc, 1);
    Probe p(stream);
    ASSERT_EQ(p.rc, 1);
    ASSERT_NE(p.result.pVideo, nullptr);
    EXPECT_STREQ(p.result.pVideo->s_cdc, "H.264");
    EXPECT_EQ(p.result.pVideo->i_val0, 160);
    EXPECT_EQ(p.result.pVideo->i_val1, 120);
    EXPECT_EQ(p.result.pVideo->i_val2, 0);
    EXPECT_EQ(p.result.pVideo->i_val3, 2);
    EXPECT_EQ(p.result.dFrameRate, 0.0);
    EXPECT_EQ(p.result.iDuration, 2);
    ASSERT_NE(p.result.pAudio, nullptr);
    EXPECT_STREQ(p.result.pAudio->s_cdc, "V1.0L2");

    // Without the pack header in front, or with the parameter set only in an audio packet, the
    // bytes are not a program stream of this reader.
    const Bytes noPack = Concat({video, audio});
    const Bytes inAudio = Concat({Mpeg2Pack(0), Mpeg2Pes(kMpegAudioStream0, Concat({aud, AvcSps()})), audio});
    for (const Bytes& other : {noPack, inAudio}) {
        EXPECT_EQ(Probe(other, true).rc, 0);
        Probe q(other);
        EXPECT_EQ(q.rc, 0);
        EXPECT_EQ(q.result.pVideo, nullptr);
    }
}

TEST(MpegPs, NoMpegAudioWithoutAudioStreamZero) {
    // MPEG audio patterns in video data, or in a packet of stream 0xC1, are not read as audio.
    const Bytes video = Mpeg2Pes(0xE0, Concat({Mp2Frame(), Mp2Frame()}));
    for (const Bytes& other : {video, Mpeg2Pes(0xC1, Concat({Mp2Frame(), Mp2Frame()}))}) {
        Bytes stream = Concat({Mpeg2Pack(0), SequenceHeader({720, 576, 3, 22500}), other});
        stream.resize(99998, 0);  // after the last 4 bytes of the head
        const Bytes late = Mp2Frame();
        stream.insert(stream.end(), late.begin(), late.end());
        Probe p(stream);
        ASSERT_EQ(p.rc, 1);
        EXPECT_EQ(p.result.pAudio, nullptr);
        EXPECT_EQ(p.result.iBitrate, 0);
    }
}

TEST(MpegPs, FirstAudioPacketDecides) {
    const Bytes ac3 = Mpeg2Pes(kPrivateStream1, Ac3Payload(0x80, Ac3Frame({})));
    const Bytes mp2 = Mpeg2Pes(kMpegAudioStream0, Concat({Mp2Frame(), Mp2Frame()}));
    Probe ac3First(Concat({Mpeg2Pack(0), SequenceHeader({}), ac3, mp2, Bytes(300, 0)}));
    ASSERT_NE(ac3First.result.pAudio, nullptr);
    EXPECT_STREQ(ac3First.result.pAudio->s_cdc, "AC3");
    Probe mp2First(Concat({Mpeg2Pack(0), SequenceHeader({}), mp2, ac3, Bytes(300, 0)}));
    ASSERT_NE(mp2First.result.pAudio, nullptr);
    EXPECT_STREQ(mp2First.result.pAudio->s_cdc, "V1.0L2");
}

// DVD muxers often start the audio 100-200 KB into the stream. When the 100,000-byte head holds
// video but no audio packet, the search goes on through the first MiB.
TEST(MpegPs, AudioPacketPastTheHead) {
    const Bytes ac3 = Mpeg2Pes(kPrivateStream1, Ac3Payload(0x80, Ac3Frame({})));
    const Bytes mp2 = Mpeg2Pes(kMpegAudioStream0, Concat({Mp2Frame(), Mp2Frame(), Mp2Frame()}));
    constexpr std::size_t kMiB = 1024 * 1024;
    struct Case {
        const char* what;
        std::size_t at;  // where the audio packet starts
        Bytes packet;
        const char* codec;  // nullptr: not found
    } cases[] = {
        {"AC-3 at 160 KB", 160000, ac3, "AC3"},
        {"MPEG audio at 300 KB", 300000, mp2, "V1.0L2"},
        {"a start code across the end of the head", 99998, ac3, "AC3"},
        {"a packet header across the end of the first step", 199480, ac3, "AC3"},
        {"a start code across the end of the first step", 199486, mp2, "V1.0L2"},
        {"just inside the first MiB", kMiB - 300, mp2, "V1.0L2"},
        {"past the first MiB", kMiB + 10, ac3, nullptr},
    };
    for (const Case& c : cases) {
        Bytes stream = Concat({Mpeg2Pack(0), SequenceHeader({720, 576, 3, 22500, false, false, true})});
        stream.resize(c.at, 0);
        stream = Concat({stream, c.packet, Bytes(2000, 0)});
        Probe p(stream);
        ASSERT_EQ(p.rc, 1) << c.what;
        ASSERT_NE(p.result.pVideo, nullptr) << c.what;
        if (!c.codec) {
            EXPECT_EQ(p.result.pAudio, nullptr) << c.what;
            EXPECT_EQ(p.result.iBitrate, 0) << c.what;
            continue;
        }
        ASSERT_NE(p.result.pAudio, nullptr) << c.what;
        EXPECT_STREQ(p.result.pAudio->s_cdc, c.codec) << c.what;
        // The estimate from both rates: 9,000,000 bit/s of video and the audio's rate.
        const int audioKbps = std::string(c.codec) == "AC3" ? 384 : 64;
        EXPECT_EQ(p.result.pAudio->i_val1, audioKbps) << c.what;
        EXPECT_EQ(p.result.iBitrate, 9000 + audioKbps) << c.what;
    }
}

TEST(MpegPs, KeepsRecordsTheCallerAlreadyHas) {
    MemFile f(Concat({Mpeg2Pack(0), SequenceHeader({}), Mpeg2Pes(kPrivateStream1, Ac3Payload(0x80, Ac3Frame({})))}));
    MediaProbeResult r;
    r.llFileLength = FileLength64(f.get());
    r.Video().SetCodec("prior");
    r.Audio().SetCodec("prior audio");
    ASSERT_EQ(RunMpg(f.get(), &r, false), 1);
    EXPECT_STREQ(r.pVideo->s_cdc, "prior");
    EXPECT_STREQ(r.pAudio->s_cdc, "prior audio");
}

// Real files made by tests/fixtures/mpg/make.sh, checked against ffprobe. ffprobe names the audio
// mp2 and ac3; this reader names MPEG audio by version and layer ("V1.0L2") and AC-3 "AC3".
// ffprobe's duration (2.9-3.0 s) comes from time stamps, this reader's from the pack clock (2.7 to
// 3.4 s), rounded; so the overall rate is the file size over the clock span, within 15 % of
// ffprobe's.
struct RealFile {
    const char* name;
    const char* videoCodec;
    int width, height;
    double fps;
    int videoBitRate, rateKind;
    int duration, bitRate;
    const char* audioCodec;  // nullptr: no audio
    int sampleRate, audioKbps, channels;
};

const RealFile kRealFiles[] = {
    {"mpeg1_mp2.mpg", "MPEG-1", 64, 48, 25, 0, 2, 3, 134, "V1.0L2", 44100, 64, 2},
    {"mpeg2_mp2.vob", "MPEG-2", 64, 48, 25, 200000, 1, 3, 136, "V1.0L2", 48000, 64, 1},
    {"dvd_ac3.vob", "MPEG-2", 64, 48, 29.97, 0, 2, 3, 292, "AC3", 48000, 192, 6},  // over 100,000 bytes
    {"ac3_and_mp2.vob", "MPEG-2", 64, 48, 25, 0, 2, 3, 161, "AC3", 32000, 64, 2},
    {"video_only.mpg", "MPEG-1", 64, 48, 24, 0, 2, 3, 74, nullptr, 0, 0, 0},
    // GStreamer's mpegpsmux (make_others.sh), one audio frame per packet. The pack clock spans
    // 1.8 s (ffprobe 2.016 s), so the rate over it is 199 kbit/s where ffprobe says 177.
    {"gst_mpeg2_mp2.mpg", "MPEG-2", 176, 144, 25, 100000, 1, 2, 199, "V1.0L2", 48000, 64, 2},
    // H.264 in a program stream: no frame rate without an MPEG sequence header (ffprobe 25); the
    // MP3 is variable rate and the first frame's 32 kbit/s is reported (ffprobe's mean: 25).
    {"gst_h264_mp3.mpg", "H.264", 160, 120, 0, 0, 2, 2, 51, "V2.0L3", 22050, 32, 1},
    // DVD-style with the first AC-3 packet 159,758 bytes in, past the 100,000-byte head. ffprobe:
    // 1.6 s from time stamps (1219 kbit/s); the pack clock spans 2.05 s, over which 243,712 bytes
    // make 951 kbit/s.
    {"late_ac3.vob", "MPEG-2", 96, 64, 25, 0, 2, 2, 951, "AC3", 48000, 192, 2},
    // Layer II mono at 256 kbit/s, which bare files may not use; the packet's stream id says MPEG
    // audio. ffprobe: 2.01 s, 334 kbit/s (the rate here is the file over the pack clock's span).
    {"mp2_mono_256k.vob", "MPEG-2", 64, 48, 25, 0, 2, 2, 280, "V1.0L2", 48000, 256, 1},
};

void ExpectRealFile(const RealFile& f, const MediaProbeResult& r) {
    ASSERT_NE(r.pVideo, nullptr) << f.name;
    EXPECT_STREQ(r.pVideo->s_cdc, f.videoCodec) << f.name;
    EXPECT_EQ(r.pVideo->i_val0, f.width) << f.name;
    EXPECT_EQ(r.pVideo->i_val1, f.height) << f.name;
    EXPECT_EQ(r.pVideo->i_val2, f.videoBitRate) << f.name;
    EXPECT_EQ(r.pVideo->i_val3, f.rateKind) << f.name;
    EXPECT_DOUBLE_EQ(r.dFrameRate, f.fps) << f.name;
    EXPECT_EQ(r.iDuration, f.duration) << f.name;
    EXPECT_EQ(r.iBitrate, f.bitRate) << f.name;
    if (!f.audioCodec) {
        EXPECT_EQ(r.pAudio, nullptr) << f.name;
        return;
    }
    ASSERT_NE(r.pAudio, nullptr) << f.name;
    EXPECT_STREQ(r.pAudio->s_cdc, f.audioCodec) << f.name;
    EXPECT_EQ(r.pAudio->i_val0, f.sampleRate) << f.name;
    EXPECT_EQ(r.pAudio->i_val1, f.audioKbps) << f.name;
    EXPECT_EQ(r.pAudio->i_val2, f.channels) << f.name;
}

TEST(MpegPsFiles, FieldsMatchFfprobe) {
    for (const RealFile& f : kRealFiles) {
        MediaProbeResult r;
        EXPECT_EQ(ProbeMediaFile(FixturePath(std::string("mpg/") + f.name).c_str(), &r), 5) << f.name;
        EXPECT_STREQ(r.sKind, "mpg") << f.name;
        ExpectRealFile(f, r);
    }
}

TEST(MpegPsFiles, BehindAnId3Tag) {
    // A tag before the stream moves every offset; the audio is still read from its payload.
    const Bytes tag = ByteBuilder().str("ID3").raw({3, 0, 0, 0, 0, 1, 0x76}).zeros(246);
    for (const RealFile& f : kRealFiles) {
        TempDir dir;
        const std::string path = dir.file(std::string("tagged_") + f.name);
        WriteFile(path, Concat({tag, ReadFixture(f.name)}));
        MediaProbeResult r;
        EXPECT_EQ(ProbeMediaFile(path.c_str(), &r), 5) << f.name;
        EXPECT_EQ(r.iTagLength, 256) << f.name;
        ExpectRealFile(f, r);
    }
}

TEST(MpegPsFiles, TruncatedCopiesFailCleanlyOrKeepTheVideo) {
    for (const RealFile& f : kRealFiles) {
        const Bytes whole = ReadFixture(f.name);
        for (std::size_t cut : {std::size_t{0}, std::size_t{20}, std::size_t{60}, std::size_t{2100}, std::size_t{4200},
                                whole.size() / 2, whole.size() - 1}) {
            const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            Probe p(part);
            if (p.rc == 0) {
                EXPECT_EQ(p.result.pVideo, nullptr) << f.name << " cut at " << cut;
                continue;
            }
            ASSERT_NE(p.result.pVideo, nullptr) << f.name << " cut at " << cut;
            // A cut inside the sequence header leaves its missing fields zero.
            if (cut >= 200) {
                EXPECT_EQ(p.result.pVideo->i_val0, f.width) << f.name << " cut at " << cut;
            }
            EXPECT_GE(p.result.iDuration, 0) << f.name << " cut at " << cut;
            EXPECT_LE(p.result.iDuration, f.duration) << f.name << " cut at " << cut;
        }
    }
}
