// The FLV reader: tag walk, first audio and video tags (Sorenson and H.264 picture sizes, AAC
// configuration), the AMF0 metadata store, and real files written by ffmpeg (values checked
// against ffprobe).
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "probe/containers/amf0_store.h"
#include "probe/streams/avc_sps.h"
#include "platform/file_status.h"
#include "probe/io/file_io.h"
#include "probe/containers/flv_parser.h"
#include "probe/media_probe.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

// ---- Bit-level building (H.263 picture headers, H.264 parameter sets) ----

struct SpsFields {
    uint32_t profile = 66;
    uint32_t chromaFormat = 1;  // written only for the high profiles
    bool scalingLists = false;
    uint32_t pocType = 2;
    uint32_t widthMbs = 40, heightUnits = 23;
    bool frameMbsOnly = true;
    bool crop = false;
    uint32_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
    // Video usability information: written when vui is set; the timing fields when timeScale is
    // not 0. Aspect ratio 255 carries its two sizes, colour fields come with the signal type.
    bool vui = false;
    uint32_t aspectIdc = 0;
    bool signalType = false;
    uint32_t unitsInTick = 0, timeScale = 0;
};

// A sequence parameter set NAL unit (header byte 0x67 first).
Bytes Sps(const SpsFields& f) {
    BitWriter w;
    w.bits(8, 0x67).bits(8, f.profile).bits(16, 0x001E).ue(0);
    if (f.profile == 100 || f.profile == 244 || f.profile == 122) {
        w.ue(f.chromaFormat);
        if (f.chromaFormat == 3) w.bits(1, 0);  // separate colour planes: no
        w.ue(0).ue(0).bits(1, 0);
        w.bits(1, f.scalingLists ? 1 : 0);
        if (f.scalingLists) {
            const int lists = f.chromaFormat == 3 ? 12 : 8;
            for (int i = 0; i < lists; ++i) {
                const bool present = i % 3 != 2;
                w.bits(1, present ? 1 : 0);
                if (!present) continue;
                if (i == 0) {
                    w.se(-8);  // next scale 0 at once: the default list
                } else {
                    const int size = i < 6 ? 16 : 64;
                    for (int j = 0; j < size; ++j) w.se(j == 0 ? 8 : (j % 2 ? 3 : -2));
                }
            }
        }
    }
    w.ue(0).ue(f.pocType);
    if (f.pocType == 0) w.ue(2);
    if (f.pocType == 1) {
        w.bits(1, 0).se(-3).se(5).ue(3).se(1).se(-1).se(7);
    }
    w.ue(1).bits(1, 0).ue(f.widthMbs - 1).ue(f.heightUnits - 1).bits(1, f.frameMbsOnly ? 1 : 0);
    if (!f.frameMbsOnly) w.bits(1, 0);
    w.bits(1, 1).bits(1, f.crop ? 1 : 0);
    if (f.crop) w.ue(f.cropLeft).ue(f.cropRight).ue(f.cropTop).ue(f.cropBottom);
    w.bits(1, f.vui ? 1 : 0);
    if (f.vui) {
        w.bits(1, f.aspectIdc ? 1 : 0);
        if (f.aspectIdc) w.bits(8, f.aspectIdc);
        if (f.aspectIdc == 255) w.bits(16, 4).bits(16, 3);
        w.bits(1, 1).bits(1, 0);  // overscan info
        w.bits(1, f.signalType ? 1 : 0);
        if (f.signalType) w.bits(3, 5).bits(1, 0).bits(1, 1).bits(8, 1).bits(8, 1).bits(8, 1);
        w.bits(1, 1).ue(0).ue(0);  // chroma sample locations
        w.bits(1, f.timeScale ? 1 : 0);
        if (f.timeScale) w.bits(32, f.unitsInTick).bits(32, f.timeScale).bits(1, 1);
        w.bits(5, 0);  // no HRD, no picture structure, no restrictions
    }
    return w.bytes(true);
}

// An H.263 picture header as Sorenson writes it, after the tag's flags byte, padded to 11 bytes.
Bytes SorensonHeader(uint32_t sizeCode, uint32_t width = 0, uint32_t height = 0) {
    BitWriter w;
    w.bits(17, 1).bits(5, 0).bits(8, 7).bits(3, sizeCode);
    if (sizeCode == 0) w.bits(8, width).bits(8, height);
    if (sizeCode == 1) w.bits(16, width).bits(16, height);
    Bytes b = w.bytes();
    b.resize(11, 0);
    return b;
}

// ---- FLV and AMF0 building ----

Bytes FlvHeader(uint32_t headerSize = 9) { return ByteBuilder().str("FLV").u8(1).u8(5).be32(headerSize); }

// Previous tag size, then one tag.
Bytes Tag(uint8_t type, uint32_t timestampMs, const Bytes& data) {
    return ByteBuilder()
        .be32(0)
        .u8(type)
        .be24(static_cast<uint32_t>(data.size()))
        .be24(timestampMs & 0xFFFFFF)
        .u8(static_cast<uint8_t>(timestampMs >> 24))
        .be24(0)
        .raw(data);
}

Bytes AmfNum(double v) { return ByteBuilder().u8(0).be64(std::bit_cast<uint64_t>(v)); }
Bytes AmfStr(std::string_view s) { return ByteBuilder().u8(2).be16(static_cast<uint16_t>(s.size())).str(s); }
Bytes AmfBool(bool v) { return ByteBuilder().u8(1).u8(v ? 1 : 0); }
Bytes AmfName(std::string_view s) { return ByteBuilder().be16(static_cast<uint16_t>(s.size())).str(s); }

using Props = std::vector<std::pair<std::string, Bytes>>;
Bytes PropList(const Props& props) {
    ByteBuilder b;
    for (const auto& [name, value] : props) b.raw(AmfName(name)).raw(value);
    return b.be16(0).u8(9);
}
Bytes AmfObject(const Props& props) { return ByteBuilder().u8(3).raw(PropList(props)); }
Bytes AmfEcma(const Props& props) {
    return ByteBuilder().u8(8).be32(static_cast<uint32_t>(props.size())).raw(PropList(props));
}
Bytes MetaTag(const Props& props) { return Tag(18, 0, ByteBuilder().raw(AmfStr("onMetaData")).raw(AmfEcma(props))); }

// An AVC sequence header tag body: flags (key frame, codec 7), packet type 0, composition time,
// then the configuration record with one parameter set. The reader takes (count byte + 256 x
// length high byte) bytes from the length's low byte on, so the tag is padded to hold them.
Bytes AvcConfigTag(const Bytes& sps, uint8_t packetType = 0) {
    ByteBuilder b;
    b.u8(0x17).u8(packetType).be24(0).u8(1).u8(sps[1]).u8(0).u8(30).u8(0xFF).u8(0xE1);
    b.be16(static_cast<uint16_t>(sps.size())).raw(sps).u8(1).be16(4).raw({0x68, 0xCE, 0x3C, 0x80});
    b.zeros(240);
    return b;
}

struct Probe {
    int rc = 0;
    MediaProbeResult result;
};

Probe RunOn(const Bytes& bytes, int64_t claimedLength = -1) {
    MemFile f(bytes);
    Probe p;
    p.result.llFileLength = p.result.llSize = claimedLength >= 0 ? claimedLength : static_cast<int64_t>(bytes.size());
    p.rc = RunFlv(f.get(), &p.result);
    return p;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    ByteBuilder b;
    for (const Bytes& p : parts) b.raw(p);
    return b;
}

}  // namespace

// ---- H.264 parameter sets ----

TEST(AvcSps, PictureSizeWithCropping) {
    struct Case {
        const char* what;
        SpsFields f;
        int width, height;
    } cases[] = {
        {"baseline 640x368 cropped to 640x360", {.crop = true, .cropBottom = 4}, 640, 360},
        {"no cropping", {.widthMbs = 20, .heightUnits = 15}, 320, 240},
        {"cropping on all sides", {.widthMbs = 120, .heightUnits = 68, .crop = true, .cropLeft = 1, .cropRight = 3, .cropTop = 2, .cropBottom = 2}, 1912, 1080},
        {"poc type 0", {.pocType = 0, .widthMbs = 80, .heightUnits = 45}, 1280, 720},
        {"poc type 1 with a cycle", {.pocType = 1, .widthMbs = 11, .heightUnits = 9}, 176, 144},
        {"field coding: units of two rows", {.widthMbs = 45, .heightUnits = 18, .frameMbsOnly = false, .crop = true, .cropBottom = 2}, 720, 568},
        {"high 4:2:0 with scaling lists", {.profile = 100, .scalingLists = true, .crop = true, .cropBottom = 4}, 640, 360},
        {"high 4:2:2 crops rows singly", {.profile = 122, .chromaFormat = 2, .widthMbs = 10, .heightUnits = 6, .crop = true, .cropRight = 2, .cropBottom = 6}, 156, 90},
        {"high 4:4:4 with twelve scaling lists", {.profile = 244, .chromaFormat = 3, .scalingLists = true, .widthMbs = 10, .heightUnits = 6, .crop = true, .cropRight = 1, .cropBottom = 6}, 159, 90},
        {"monochrome crops by single samples", {.profile = 100, .chromaFormat = 0, .widthMbs = 10, .heightUnits = 6, .crop = true, .cropBottom = 6}, 160, 90},
        {"cropping larger than the picture is ignored", {.widthMbs = 2, .heightUnits = 2, .crop = true, .cropLeft = 40}, 32, 32},
    };
    for (const Case& c : cases) {
        const auto size = ReadAvcSpsPictureSize(Sps(c.f));
        ASSERT_TRUE(size) << c.what;
        EXPECT_EQ(size->width, c.width) << c.what;
        EXPECT_EQ(size->height, c.height) << c.what;
    }
}

TEST(AvcSps, FrameRateFromTheTimingInformation) {
    struct Case {
        const char* what;
        SpsFields f;
        double frameRate;
    } cases[] = {
        {"no usability information", {}, 0},
        {"usability information without timing", {.vui = true, .aspectIdc = 1}, 0},
        {"29.97: 60000 / (2 x 1001)", {.vui = true, .unitsInTick = 1001, .timeScale = 60000}, 30000.0 / 1001},
        {"extended aspect ratio and colour fields before the timing",
         {.profile = 100, .crop = true, .cropBottom = 4, .vui = true, .aspectIdc = 255, .signalType = true,
          .unitsInTick = 1, .timeScale = 50},
         25},
        {"a tick of 0 gives no rate", {.vui = true, .unitsInTick = 0, .timeScale = 50}, 0},
    };
    for (const Case& c : cases) {
        const auto facts = ReadAvcSps(Sps(c.f));
        ASSERT_TRUE(facts) << c.what;
        EXPECT_DOUBLE_EQ(facts->frameRate, c.frameRate) << c.what;
        EXPECT_EQ(facts->width, 640) << c.what;
    }
    // A set cut inside the timing fields keeps its size and has no rate.
    Bytes cut = Sps({.vui = true, .unitsInTick = 1001, .timeScale = 60000});
    cut.resize(cut.size() - 6);
    const auto facts = ReadAvcSps(cut);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->height, 368);
    EXPECT_EQ(facts->frameRate, 0);
}

TEST(AvcSps, EmulationPreventionBytesAreRemoved) {
    // With constraint flags and level_idc 0 the set begins 67 42 00 00, which a writer must
    // escape as 67 42 00 00 03; the escaped set reads the same size.
    Bytes plain = Sps({.widthMbs = 120, .heightUnits = 68, .crop = true, .cropBottom = 4});
    plain[2] = 0;
    plain[3] = 0;
    Bytes escaped = {plain[0], plain[1], 0, 0, 3};
    escaped.insert(escaped.end(), plain.begin() + 4, plain.end());
    for (const Bytes* b : {&plain, &escaped}) {
        const auto size = ReadAvcSpsPictureSize(*b);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, 1920);
        EXPECT_EQ(size->height, 1080);
    }
    // Read as plain bytes, the 03 would shift every field after it.
    Bytes unescapedWrongly = escaped;
    unescapedWrongly[4] = 0x83;
    const auto shifted = ReadAvcSpsPictureSize(unescapedWrongly);
    EXPECT_FALSE(shifted && shifted->width == 1920 && shifted->height == 1080);
}

TEST(AvcSps, BrokenSetsGiveNothing) {
    const Bytes good = Sps({});
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"header only", {0x67}},
        {"cut before the size", Bytes(good.begin(), good.begin() + 5)},
        {"all zero bits: no valid code", Bytes(64, 0)},
        {"chroma format above 3", BitWriter().bits(8, 0x67).bits(8, 100).bits(16, 0).ue(0).ue(7).bits(64, 0).bytes()},
        {"poc cycle above 255", BitWriter().bits(8, 0x67).bits(8, 66).bits(16, 0).ue(0).ue(0).ue(1).bits(1, 0).se(0).se(0).ue(100000).bytes(true)},
    };
    for (const Case& c : cases) EXPECT_FALSE(ReadAvcSpsPictureSize(c.bytes)) << c.what;
}

// ---- AMF0 store ----

TEST(Amf0Store, StoresNamedMembersFlatFirstWins) {
    const Bytes input = Cat({AmfStr("onMetaData"),
                             AmfEcma({{"Duration", AmfNum(12.5)},
                                      {"stereo", AmfBool(true)},
                                      {"encoder", AmfStr("Lavf")},
                                      {"inner", AmfObject({{"width", AmfNum(320)}, {"duration", AmfNum(99)}})},
                                      {"list", ByteBuilder().u8(10).be32(2).raw(AmfNum(1)).raw(AmfObject({{"height", AmfNum(240)}}))},
                                      {"created", ByteBuilder().u8(11).be64(std::bit_cast<uint64_t>(1e12)).be16(0)},
                                      {"comment", ByteBuilder().u8(15).be32(5).str("hello")},
                                      {"typed", ByteBuilder().u8(16).raw(AmfName("Cls")).raw(PropList({{"framerate", AmfNum(25)}}))},
                                      {"nothing", ByteBuilder().u8(5)},
                                      {"after", AmfNum(7)}}),
                             ByteBuilder().u8(0)});  // the last byte of the input is never read
    AmfStore store;
    store.Begin(input);
    store.ReadValue();
    store.ReadValue();
    EXPECT_EQ(store.Number("duration"), 12.5);  // case-insensitive; the first "duration" wins
    EXPECT_EQ(store.Number("STEREO"), 1.0);
    EXPECT_EQ(store.Number("width"), 320.0);
    EXPECT_EQ(store.Number("height"), 240.0);
    EXPECT_EQ(store.Number("created"), 1e12);
    EXPECT_EQ(store.Number("framerate"), 25.0);
    EXPECT_EQ(store.Number("after"), 7.0);
    EXPECT_EQ(store.Number("missing"), 0.0);
    EXPECT_EQ(store.Text("encoder"), "Lavf");
    EXPECT_EQ(store.Text("comment"), "hello");
    EXPECT_FALSE(store.Text("onMetaData"));  // an unnamed value is not stored
    EXPECT_EQ(store.Number("encoder"), 0.0);  // texts and numbers are separate
    EXPECT_EQ(store.position(), input.size() - 1);
    store.End();
    EXPECT_EQ(store.Number("after"), 0.0);
    EXPECT_FALSE(store.Text("encoder"));
}

TEST(Amf0Store, StringsThatReachTheEndAreAbsent) {
    // A name whose text would end on the last byte of the input ends the property list.
    const Bytes cut = Cat({ByteBuilder().u8(3).raw(AmfName("a")).raw(AmfNum(1)).be16(3).str("abc")});
    AmfStore store;
    store.Begin(cut);
    store.ReadValue();
    EXPECT_EQ(store.Number("a"), 1.0);
    EXPECT_EQ(store.position(), cut.size() - 3);  // only the name's length was consumed

    // A string length above 2047 that runs past the input consumes nothing and reads as empty; a
    // named text of it is "".
    const Bytes longLength = Cat({ByteBuilder().u8(3).raw(AmfName("t")).u8(2).be16(3000).str("xy").zeros(4)});
    store.Begin(longLength);
    store.ReadValue();
    EXPECT_EQ(store.Text("t"), "");
}

TEST(Amf0Store, LongStringsWithinTheInputAreSteppedOver) {
    // GStreamer's flvmux pads onMetaData with a "gstfiller" text of a few KB; the frame rate and
    // the stream rates come after it.
    const Bytes input = Cat({AmfStr("onMetaData"),
                             AmfEcma({{"duration", AmfNum(1.7)},
                                      {"gstfiller", ByteBuilder().u8(2).be16(2272).fill(2272, ' ')},
                                      {"framerate", AmfNum(10)},
                                      {"comment", ByteBuilder().u8(15).be32(5000).fill(5000, 'x')},
                                      {"videodatarate", AmfNum(24)}}),
                             ByteBuilder().u8(0)});
    AmfStore store;
    store.Begin(input);
    store.ReadValue();
    store.ReadValue();
    EXPECT_EQ(store.Number("duration"), 1.7);
    EXPECT_EQ(store.Text("gstfiller"), "");  // too long to keep
    EXPECT_EQ(store.Number("framerate"), 10.0);
    EXPECT_EQ(store.Text("comment"), "");
    EXPECT_EQ(store.Number("videodatarate"), 24.0);
    EXPECT_EQ(store.position(), input.size() - 1);
}

TEST(Amf0Store, SlotsAreCappedAndNestingIsBounded) {
    Props many;
    for (int i = 0; i < 1100; ++i) many.emplace_back("n" + std::to_string(i), AmfNum(i + 1));
    const Bytes input = Cat({AmfEcma(many), ByteBuilder().u8(0)});
    AmfStore store;
    store.Begin(input);
    store.ReadValue();
    EXPECT_EQ(store.Number("n1023"), 1024.0);
    EXPECT_EQ(store.Number("n1024"), 0.0);  // beyond the 1024 number slots

    // 100000 nested objects: read without exhausting the stack, and what follows is not read.
    ByteBuilder deep;
    for (int i = 0; i < 100000; ++i) deep.u8(3).raw(AmfName("o"));
    deep.raw(AmfNum(1)).zeros(8);
    const Bytes& deepBytes = deep.bytes();
    store.Begin(deepBytes);
    store.ReadValue();
    EXPECT_EQ(store.position(), deepBytes.size());
    EXPECT_EQ(store.Number("o"), 0.0);
}

TEST(Amf0Store, StoresArePerProbe) {
    AmfStore a, b;
    const Bytes inA = Cat({AmfObject({{"duration", AmfNum(1)}}), ByteBuilder().u8(0)});
    const Bytes inB = Cat({AmfObject({{"duration", AmfNum(2)}}), ByteBuilder().u8(0)});
    a.Begin(inA);
    b.Begin(inB);
    a.ReadValue();
    b.ReadValue();
    EXPECT_EQ(a.Number("duration"), 1.0);
    EXPECT_EQ(b.Number("duration"), 2.0);
}

// ---- The reader ----

TEST(Flv, ReturnCodes) {
    MediaProbeResult r;
    EXPECT_EQ(RunFlv(nullptr, &r), -1);
    MemFile any(ByteBuilder().str("FLV").zeros(20));
    EXPECT_EQ(RunFlv(any.get(), nullptr), -1);
    EXPECT_EQ(RunOn(ByteBuilder().str("FLV")).rc, -2);
    Probe notFlv = RunOn(ByteBuilder().str("FLX").zeros(40));
    EXPECT_EQ(notFlv.rc, 0);
    EXPECT_FALSE(notFlv.result.pAudio);
    Probe noHeaderSize = RunOn(ByteBuilder().str("FLV").u8(1).u8(5).be16(0));
    EXPECT_EQ(noHeaderSize.rc, 1);
    EXPECT_FALSE(noHeaderSize.result.pAudio);  // nothing filled
    EXPECT_FALSE(noHeaderSize.result.pVideo);
}

TEST(Flv, HeaderWithoutTagsGivesEmptyRecords) {
    Probe p = RunOn(FlvHeader());
    ASSERT_EQ(p.rc, 1);
    ASSERT_TRUE(p.result.pAudio && p.result.pVideo);
    EXPECT_STREQ(p.result.pAudio->s_cdc, "");
    EXPECT_EQ(p.result.pAudio->i_val0, 0);
    EXPECT_STREQ(p.result.pVideo->s_cdc, "");
    EXPECT_EQ(p.result.iDuration, 0);
    EXPECT_EQ(p.result.iBitrate, 0);
    EXPECT_EQ(p.result.iDataBegin, 0);
}

TEST(Flv, RestoresThePositionAndHonoursTheTagLength) {
    const Bytes flv = Cat({FlvHeader(), Tag(8, 61500, ByteBuilder().u8(0x2E).zeros(10))});
    const Bytes file = Cat({ByteBuilder().fill(30, 0xAA), flv});
    MemFile f(file);
    MediaProbeResult r;
    r.iTagLength = 30;
    r.llFileLength = static_cast<int64_t>(file.size());
    std::fseek(f.get(), 11, SEEK_SET);
    ASSERT_EQ(RunFlv(f.get(), &r), 1);
    EXPECT_EQ(FileTell64(f.get()), 11);
    EXPECT_STREQ(r.pAudio->s_cdc, "mp3");
    EXPECT_EQ(r.iDuration, 61);  // no metadata: the last timestamp, 61500 ms
    EXPECT_EQ(r.iDataBegin, 30);
}

TEST(Flv, AudioFlagsGiveFormatRateAndChannels) {
    struct Case {
        uint8_t flags;
        const char* name;
        int rate, channels;
    } cases[] = {
        {0x2F, "mp3", 44100, 2},          {0x2A, "mp3", 22050, 1},
        {0x52, "Nellymoser 8kHz mono", 5500, 1}, {0x66, "Nellymoser", 11025, 1},
        {0x0E, "uncompressed", 44100, 1}, {0x77, "G.711A-law logarithmic PCM", 11025, 2},
        {0x8F, "G.711 mu-law logarithmic PCM", 44100, 2}, {0xE2, "mp3 8kHz", 5500, 1},
        {0xF3, "Device-specific sound", 5500, 2}, {0x1F, "ADPCM", 44100, 2},
        {0xB6, "", 11025, 1},  // Speex (11) has no name here
    };
    for (const Case& c : cases) {
        // Only the first audio tag counts.
        Probe p = RunOn(Cat({FlvHeader(), Tag(8, 0, ByteBuilder().u8(c.flags).zeros(8)),
                             Tag(8, 26, ByteBuilder().u8(0x2F).zeros(8))}));
        ASSERT_EQ(p.rc, 1);
        EXPECT_STREQ(p.result.pAudio->s_cdc, c.name) << int(c.flags);
        EXPECT_EQ(p.result.pAudio->i_val0, c.rate) << int(c.flags);
        EXPECT_EQ(p.result.pAudio->i_val2, c.channels) << int(c.flags);
    }
}

TEST(Flv, AacRateAndChannelsComeFromTheSequenceHeader) {
    struct Case {
        const char* what;
        Bytes firstAudioData;  // after the flags byte 0xAF (AAC, "44 kHz stereo")
        int rate, channels;
    } cases[] = {
        {"LC 22.05 kHz mono", {0x00, 0x13, 0x88}, 22050, 1},
        {"LC 48 kHz stereo", {0x00, 0x11, 0x90}, 48000, 2},
        {"LC 8 kHz 5.1", {0x00, 0x15, 0xB0}, 8000, 6},
        {"raw frame first: the flags decide", {0x01, 0x21, 0x10, 0x04}, 44100, 2},
        {"configuration cut short", {0x00}, 44100, 2},
    };
    for (const Case& c : cases) {
        Probe p = RunOn(Cat({FlvHeader(), Tag(8, 0, ByteBuilder().u8(0xAF).raw(c.firstAudioData)),
                             Tag(8, 23, ByteBuilder().u8(0xAF).raw({0x00, 0x12, 0x10}))}));
        ASSERT_EQ(p.rc, 1) << c.what;
        EXPECT_STREQ(p.result.pAudio->s_cdc, "AAC");
        EXPECT_EQ(p.result.pAudio->i_val0, c.rate) << c.what;
        EXPECT_EQ(p.result.pAudio->i_val2, c.channels) << c.what;
    }
}

TEST(Flv, SorensonPictureSizes) {
    struct Case {
        Bytes header;
        int width, height;
    } cases[] = {
        {SorensonHeader(0, 200, 150), 200, 150}, {SorensonHeader(1, 1000, 700), 1000, 700},
        {SorensonHeader(2), 352, 288},           {SorensonHeader(3), 176, 144},
        {SorensonHeader(4), 128, 96},            {SorensonHeader(5), 320, 240},
        {SorensonHeader(6), 160, 120},
    };
    for (const Case& c : cases) {
        // The metadata size is only used when the tag gives none.
        Probe p = RunOn(Cat({FlvHeader(), MetaTag({{"width", AmfNum(640)}, {"height", AmfNum(480)}}),
                             Tag(9, 0, ByteBuilder().u8(0x12).raw(c.header))}));
        ASSERT_EQ(p.rc, 1);
        EXPECT_STREQ(p.result.pVideo->s_cdc, "Sorenson H.263");
        EXPECT_EQ(p.result.pVideo->i_val0, c.width);
        EXPECT_EQ(p.result.pVideo->i_val1, c.height);
    }
    Probe code7 = RunOn(Cat({FlvHeader(), MetaTag({{"width", AmfNum(640)}, {"height", AmfNum(480)}}),
                             Tag(9, 0, ByteBuilder().u8(0x12).raw(SorensonHeader(7)))}));
    EXPECT_EQ(code7.result.pVideo->i_val0, 640);  // code 7 gives no size: the metadata fills it
    EXPECT_EQ(code7.result.pVideo->i_val1, 480);
}

TEST(Flv, H264SizeFromTheConfigurationRecordIsCropped) {
    const Bytes sps = Sps({.crop = true, .cropBottom = 4});
    Probe p = RunOn(Cat({FlvHeader(), MetaTag({{"width", AmfNum(1)}, {"height", AmfNum(1)}}),
                         Tag(9, 0, AvcConfigTag(sps))}));
    ASSERT_EQ(p.rc, 1);
    EXPECT_STREQ(p.result.pVideo->s_cdc, "Sorenson H.264");
    EXPECT_EQ(p.result.pVideo->i_val0, 640);
    EXPECT_EQ(p.result.pVideo->i_val1, 360);

    // A first video tag that is not the configuration record: the metadata gives the size.
    Probe coded = RunOn(Cat({FlvHeader(), MetaTag({{"width", AmfNum(1280)}, {"height", AmfNum(720)}}),
                             Tag(9, 0, AvcConfigTag(sps, 1)), Tag(9, 40, AvcConfigTag(sps))}));
    EXPECT_EQ(coded.result.pVideo->i_val0, 1280);
    EXPECT_EQ(coded.result.pVideo->i_val1, 720);
}

TEST(Flv, MetadataNumbers) {
    struct Case {
        double audioDataRate;
        int audioKbps;
    } cases[] = {{128, 128}, {128000, 128}, {1000, 1000}, {0, 0}};
    for (const Case& c : cases) {
        const Bytes file = Cat({FlvHeader(),
                                MetaTag({{"duration", AmfNum(40.9)}, {"framerate", AmfNum(29.97)},
                                         {"audiodatarate", AmfNum(c.audioDataRate)}, {"videodatarate", AmfNum(500.7)},
                                         {"audiocodecid", AmfNum(2)}, {"videocodecid", AmfNum(4)}}),
                                Tag(8, 0, ByteBuilder().u8(0x2F).zeros(4))});
        // A 5 MiB file of 40 s: 5242880 x 8 / 40 / 1024 = 1024 kbit/s.
        Probe p = RunOn(file, 5242880);
        ASSERT_EQ(p.rc, 1);
        EXPECT_EQ(p.result.iDuration, 40);
        EXPECT_EQ(p.result.iBitrate, 1024);
        EXPECT_DOUBLE_EQ(p.result.dFrameRate, 29.97);
        EXPECT_EQ(p.result.pAudio->i_val1, c.audioKbps);
        EXPECT_EQ(p.result.pVideo->i_val2, 500);
        EXPECT_STREQ(p.result.pAudio->s_cdc, "mp3");
        EXPECT_STREQ(p.result.pVideo->s_cdc, "On2 VP6");  // no video tag: the codec id from the metadata
        // The media data begins after the metadata tag: header 9, previous size 4, tag header 11.
        const Bytes meta = MetaTag({{"duration", AmfNum(40.9)}, {"framerate", AmfNum(29.97)},
                                    {"audiodatarate", AmfNum(c.audioDataRate)}, {"videodatarate", AmfNum(500.7)},
                                    {"audiocodecid", AmfNum(2)}, {"videocodecid", AmfNum(4)}});
        EXPECT_EQ(p.result.iDataBegin, static_cast<int>(9 + meta.size()));
    }
    // Codec ids of 0 in the metadata are never used.
    Probe zero = RunOn(Cat({FlvHeader(), MetaTag({{"audiocodecid", AmfNum(0)}, {"videocodecid", AmfNum(0)}})}));
    EXPECT_STREQ(zero.result.pAudio->s_cdc, "");
    EXPECT_STREQ(zero.result.pVideo->s_cdc, "");
}

TEST(Flv, WithoutMetadataTheWalkFindsTheLargestTimestamp) {
    // Timestamps need not grow; the extension byte is ignored (so 0x01000000 + 2000 reads 2000).
    Probe p = RunOn(Cat({FlvHeader(), Tag(8, 0, ByteBuilder().u8(0x2F).zeros(3)), Tag(8, 9500, ByteBuilder().u8(0x2F).zeros(3)),
                         Tag(8, 3000, ByteBuilder().u8(0x2F).zeros(3)), Tag(8, 0x01000000 + 2000, ByteBuilder().u8(0x2F).zeros(3))}));
    ASSERT_EQ(p.rc, 1);
    EXPECT_EQ(p.result.iDuration, 9);
}

TEST(Flv, OddTagsDoNotStopTheReader) {
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"header size 0", Cat({ByteBuilder().str("FLV").u8(1).u8(5).be32(0), Tag(8, 1000, ByteBuilder().u8(0x2F))})},
        {"header size past the end", Cat({FlvHeader(0xFFFFFFF0u), Tag(8, 1000, ByteBuilder().u8(0x2F))})},
        {"data size 0", Cat({FlvHeader(), ByteBuilder().be32(0).u8(9).be24(0).be24(0).u8(0).be24(0).zeros(40)})},
        {"metadata claiming 16 MB", Cat({FlvHeader(), ByteBuilder().be32(0).u8(18).be24(0xFFFFFF).be24(0).u8(0).be24(0).raw(AmfStr("onMetaData")).u8(8).be32(1)})},
        {"video tag cut short", Cat({FlvHeader(), ByteBuilder().be32(0).u8(9).be24(300).be24(0).u8(0).be24(0).u8(0x17).u8(0)})},
        {"avc record claiming a long set", Cat({FlvHeader(), Tag(9, 0, ByteBuilder().u8(0x17).u8(0).be24(0).raw({1, 66, 0, 30, 0xFF, 0xFF, 0x07, 0x10}).zeros(30))})},
    };
    for (const Case& c : cases) EXPECT_EQ(RunOn(c.bytes).rc, 1) << c.what;
}

TEST(Flv, TwoProbesAtOnce) {
    const Bytes a = Cat({FlvHeader(), MetaTag({{"duration", AmfNum(12)}, {"width", AmfNum(320)}})});
    const Bytes b = Cat({FlvHeader(), MetaTag({{"duration", AmfNum(34)}, {"width", AmfNum(640)}})});
    std::atomic<int> wrong{0};
    auto probeMany = [&wrong](const Bytes& bytes, int duration, int width) {
        for (int i = 0; i < 300; ++i) {
            Probe p = RunOn(bytes);
            if (p.rc != 1 || p.result.iDuration != duration || p.result.pVideo->i_val0 != width) ++wrong;
        }
    };
    std::thread t1(probeMany, std::cref(a), 12, 320);
    std::thread t2(probeMany, std::cref(b), 34, 640);
    t1.join();
    t2.join();
    EXPECT_EQ(wrong.load(), 0);
}

// ---- Real files (tests/fixtures/flv/make.sh); expected values are what ffprobe reports ----

namespace {

struct RealCase {
    const char* file;
    const char* videoCodec;
    int width, height;
    const char* audioCodec;
    int sampleRate, channels;
    int seconds;       // ffprobe duration, truncated
    double frameRate;  // ffprobe r_frame_rate
};

const RealCase kRealCases[] = {
    {"flv1_mp3.flv", "Sorenson H.263", 160, 120, "mp3", 22050, 1, 2, 15.0},
    {"h264_aac_mono.flv", "Sorenson H.264", 640, 360, "AAC", 22050, 1, 1, 10.0},
    {"h264_444.flv", "Sorenson H.264", 160, 90, "", 0, 0, 1, 10.0},
    {"h264_interlaced.flv", "Sorenson H.264", 160, 120, "AAC", 44100, 2, 1, 10.0},
    {"aac_only.flv", "", 0, 0, "AAC", 48000, 2, 2, 0.0},
    // No metadata: the duration comes from the largest tag timestamp (2011 ms).
    {"mp3_no_metadata.flv", "", 0, 0, "mp3", 44100, 2, 2, 0.0},
    // GStreamer's flvmux (make_others.sh): seekable files carry a duration and a long filler text
    // in onMetaData; the streamable one has no duration, so it comes from the last tag (2700 ms).
    {"gst_h264_aac.flv", "Sorenson H.264", 160, 120, "AAC", 22050, 1, 1, 20.0},
    {"gst_streamable.flv", "Sorenson H.264", 64, 48, "AAC", 44100, 2, 2, 10.0},
    {"gst_mp3_only.flv", "", 0, 0, "mp3", 22050, 1, 1, 0.0},
    {"gst_h264_cropped.flv", "Sorenson H.264", 100, 60, "", 0, 0, 1, 10.0},
};

}  // namespace

TEST(FlvRealFiles, MatchFfprobe) {
    for (const RealCase& c : kRealCases) {
        SCOPED_TRACE(c.file);
        const std::string path = FixturePath(std::string("flv/") + c.file);
        MediaProbeResult r;
        ASSERT_EQ(ProbeMediaFile(path.c_str(), &r), kMediaFlv);
        ASSERT_TRUE(r.pAudio && r.pVideo);
        EXPECT_STREQ(r.pVideo->s_cdc, c.videoCodec);
        EXPECT_EQ(r.pVideo->i_val0, c.width);
        EXPECT_EQ(r.pVideo->i_val1, c.height);
        EXPECT_STREQ(r.pAudio->s_cdc, c.audioCodec);
        EXPECT_EQ(r.pAudio->i_val0, c.sampleRate);
        EXPECT_EQ(r.pAudio->i_val2, c.channels);
        EXPECT_EQ(r.iDuration, c.seconds);
        EXPECT_DOUBLE_EQ(r.dFrameRate, c.frameRate);
        // Overall rate over the whole file with kilo = 1024, as the reader defines it.
        EXPECT_EQ(r.iBitrate, static_cast<int>(FileSize64(path.c_str()) * 8 / c.seconds / 1024));
        // Media data begins after the metadata tag (header 9, previous size 4, tag header 11).
        const Bytes head = ReadFile(path);
        const bool firstIsMetadata = head[13] == 18;
        const int metadataSize = (head[14] << 16) | (head[15] << 8) | head[16];
        EXPECT_EQ(r.iDataBegin, firstIsMetadata ? 24 + metadataSize : 0);
    }
}

TEST(FlvRealFiles, StreamRatesComeFromTheMetadata) {
    // ffmpeg writes audiodatarate and videodatarate in units of 1024 bit/s: 32 kbit/s MP3 reads
    // 31.25, and the Sorenson stream (quality-driven, no target) carries the default 200 kbit/s.
    MediaProbeResult r;
    ASSERT_EQ(ProbeMediaFile(FixturePath("flv/flv1_mp3.flv").c_str(), &r), kMediaFlv);
    EXPECT_EQ(r.pAudio->i_val1, 31);
    EXPECT_EQ(r.pVideo->i_val2, 195);
}

TEST(FlvRealFiles, TruncatedCopiesFailOrGivePartialResults) {
    for (const RealCase& c : kRealCases) {
        const Bytes whole = ReadFile(FixturePath(std::string("flv/") + c.file));
        Probe full = RunOn(whole);
        ASSERT_EQ(full.rc, 1) << c.file;
        for (std::size_t cut = 0; cut < std::min<std::size_t>(whole.size(), 3000); cut += 13) {
            Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            Probe p = RunOn(part);
            SCOPED_TRACE(std::string(c.file) + " cut at " + std::to_string(cut));
            if (cut < 5) {
                EXPECT_EQ(p.rc, -2);
                continue;
            }
            ASSERT_EQ(p.rc, 1);
            if (!p.result.pVideo) continue;  // cut inside the file header
            // What was found agrees with the whole file; sizes are either found or not.
            if (p.result.pVideo->s_cdc[0]) {
                EXPECT_STREQ(p.result.pVideo->s_cdc, full.result.pVideo->s_cdc);
            }
            if (p.result.pAudio->s_cdc[0]) {
                EXPECT_STREQ(p.result.pAudio->s_cdc, full.result.pAudio->s_cdc);
            }
            if (p.result.pVideo->i_val0) {
                EXPECT_EQ(p.result.pVideo->i_val0, full.result.pVideo->i_val0);
            }
        }
    }
}
