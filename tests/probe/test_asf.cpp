// The ASF reader: its queries over byte-built files, the duration and search-reach rules, and
// real files made with ffmpeg (tests/fixtures/asf/make.sh), read through the probe entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "probe/containers/asf_parser.h"
#include "probe/io/byte_order.h"
#include "probe/io/file_io.h"
#include "probe/media_probe.h"
#include "probe/io/text_helpers.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

// ---- A small builder for ASF objects: identifier, 64-bit size, payload.

constexpr const char* kHeaderId = "75B22630-668E-11CF-A6D9-00AA0062CE6C";
constexpr const char* kFilePropertiesId = "8CABDCA1-A947-11CF-8EE4-00C00C205365";
constexpr const char* kDataId = "75B22636-668E-11CF-A6D9-00AA0062CE6C";
constexpr const char* kSimpleIndexId = "33000890-E5B1-11CF-89F4-00A0C90349CB";
constexpr const char* kCodecListId = "86D15240-311D-11D0-A3A4-00A0C90348F6";
constexpr const char* kStreamPropertiesId = "B7DC0791-A9B7-11CF-8EE6-00C00C205365";
constexpr const char* kPaddingId = "1806D474-CADF-4509-A4BA-9AABCB96AAE8";
constexpr const char* kAudioType = "F8699E40-5B4D-11CF-A8FD-00805F5C442B";
constexpr const char* kVideoType = "BC19EFC0-5B4D-11CF-A8FD-00805F5C442B";
constexpr const char* kNoErrorCorrection = "20FB5700-5B55-11CF-A8FD-00805F5C442B";

Bytes Guid(const char* text) {
    uint8_t b[16] = {};
    EXPECT_TRUE(GuidFromText(text, b)) << text;
    return Bytes(b, b + 16);
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// An object whose size field says `size` (normally 24 + the payload).
Bytes ObjectSized(const char* id, const Bytes& payload, uint64_t size) {
    return ByteBuilder().raw(Guid(id)).le64(size).raw(payload);
}
Bytes Object(const char* id, const Bytes& payload) { return ObjectSized(id, payload, 24 + payload.size()); }

Bytes Header(const std::vector<Bytes>& children) {
    ByteBuilder b;
    b.le32(static_cast<uint32_t>(children.size())).u8(1).u8(2);
    for (const Bytes& c : children) b.raw(c);
    return Object(kHeaderId, b);
}

struct FileProps {
    uint64_t fileSize = 0x1111;
    uint64_t creation = 0x2222;
    uint64_t packets = 3;
    uint64_t play = 51420000;  // 100 ns units
    uint64_t send = 0x3333;
    uint64_t preroll = 3100;  // ms
    uint32_t minPacket = 3000;
    uint32_t maxPacket = 3200;
    uint32_t maxBitrate = 32000;
};

Bytes FileProperties(const FileProps& p = {}) {
    return Object(kFilePropertiesId, ByteBuilder()
                                         .zeros(16)  // file id
                                         .le64(p.fileSize)
                                         .le64(p.creation)
                                         .le64(p.packets)
                                         .le64(p.play)
                                         .le64(p.send)
                                         .le64(p.preroll)
                                         .le32(2)  // flags: seekable
                                         .le32(p.minPacket)
                                         .le32(p.maxPacket)
                                         .le32(p.maxBitrate));
}

// Stream properties up to the type-specific data (which starts 78 bytes into the object).
ByteBuilder StreamHead(const char* type, uint32_t typeSpecificSize, uint64_t timeOffset) {
    ByteBuilder b;
    b.raw(Guid(type)).raw(Guid(kNoErrorCorrection)).le64(timeOffset).le32(typeSpecificSize).le32(0).le16(1).le32(0);
    return b;
}

struct AudioFormat {
    uint16_t tag = 0x0161;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint32_t bytesPerSecond = 16000;
    uint16_t blockAlign = 2973;
    uint16_t bits = 16;
    uint64_t timeOffset = 0;
};

Bytes AudioStream(const AudioFormat& f = {}) {
    ByteBuilder b = StreamHead(kAudioType, 18, f.timeOffset);
    b.le16(f.tag).le16(f.channels).le32(f.rate).le32(f.bytesPerSecond).le16(f.blockAlign).le16(f.bits).le16(0);
    return Object(kStreamPropertiesId, b);
}

struct VideoFormat {
    uint32_t encodedWidth = 320, encodedHeight = 240;
    uint32_t width = 320, height = 240;
    uint16_t bits = 24;
    const char* fourcc = "WMV3";
    uint64_t timeOffset = 0;
};

Bytes VideoStream(const VideoFormat& f = {}) {
    ByteBuilder b = StreamHead(kVideoType, 11 + 40, f.timeOffset);
    b.le32(f.encodedWidth).le32(f.encodedHeight).u8(2).le16(40);  // image sizes, flags, format size
    b.le32(40).le32(f.width).le32(f.height).le16(1).le16(f.bits).str(f.fourcc).zeros(20);  // BITMAPINFOHEADER
    return Object(kStreamPropertiesId, b);
}

// UTF-16LE with its terminating zero, and its length in characters.
Bytes Utf16(const std::string& s) {
    ByteBuilder b;
    for (char c : s) b.u8(static_cast<uint8_t>(c)).u8(0);
    return b.le16(0);
}

struct CodecEntry {
    uint16_t type;  // 1 video, 2 audio
    std::string name;
    std::string description;
};

Bytes CodecList(const std::vector<CodecEntry>& entries) {
    ByteBuilder b;
    b.zeros(16).le32(static_cast<uint32_t>(entries.size()));
    for (const CodecEntry& e : entries) {
        b.le16(e.type).le16(static_cast<uint16_t>(e.name.size() + 1)).raw(Utf16(e.name));
        b.le16(static_cast<uint16_t>(e.description.size() + 1)).raw(Utf16(e.description));
        b.le16(2).raw({0x61, 0x01});  // codec information: the format tag
    }
    return Object(kCodecListId, b);
}

Bytes Padding(std::size_t n) { return Object(kPaddingId, Bytes(n, 0)); }

Bytes DataPayload(uint64_t packets, std::size_t payloadBytes) {
    return ByteBuilder().zeros(16).le64(packets).u8(1).u8(1).fill(payloadBytes, 0x82);
}
Bytes Data(uint64_t packets = 3, std::size_t payloadBytes = 300) { return Object(kDataId, DataPayload(packets, payloadBytes)); }

Bytes SimpleIndex(uint32_t entries, uint32_t maxPacketCount = 1) {
    ByteBuilder b;
    b.zeros(16).le64(10000000).le32(maxPacketCount).le32(entries);
    for (uint32_t i = 0; i < entries; ++i) b.le32(i).le16(1);
    return Object(kSimpleIndexId, b);
}

// A wmv-like file: file properties, video and audio streams, codec list, data, simple index.
Bytes ClipFile() {
    return Cat({Header({FileProperties(), VideoStream(), AudioStream(),
                        CodecList({{1, "Windows Media Video 9", "Main"}, {2, "Windows Media Audio 9.2", "128 kbps"}})}),
                Data(), SimpleIndex(4)});
}

// Offset of the first occurrence of an identifier in built bytes.
int64_t OffsetOf(const Bytes& bytes, const char* id) {
    const Bytes g = Guid(id);
    const auto it = std::search(bytes.begin(), bytes.end(), g.begin(), g.end());
    return it == bytes.end() ? -1 : it - bytes.begin();
}

MediaProbeResult RunOn(const Bytes& bytes, int (*run)(std::FILE*, MediaProbeResult*), int* rc) {
    MemFile f(bytes);
    MediaProbeResult r;
    r.llFileLength = r.llSize = static_cast<int64_t>(bytes.size());
    *rc = run(f.get(), &r);
    return r;
}

}  // namespace

// ---- Queries

TEST(AsfQueries, FieldsAtTheirDistances) {
    const Bytes file = ClipFile();
    const int64_t data = OffsetOf(file, kDataId);
    const int64_t index = OffsetOf(file, kSimpleIndexId);
    MemFile f(file);
    struct Case {
        int (*query)(std::FILE*, uint64_t*, int, bool);
        int code;
        uint64_t want;
    } cases[] = {
        {AsfFileProperty, FPVAL_OBJECT_SIZE, 104},
        {AsfFileProperty, FPVAL_FILE_SIZE, 0x1111},
        {AsfFileProperty, FPVAL_CREATION_DATE, 0x2222},
        {AsfFileProperty, FPVAL_DATA_PACKETS_COUNT, 3},
        {AsfFileProperty, FPVAL_PLAY_DURATION, 51420000},
        {AsfFileProperty, FPVAL_SEND_DURATION, 0x3333},
        {AsfFileProperty, FPVAL_PREROLL, 3100},
        {AsfFileProperty, FPVAL_MINIMUM_PACKET_SIZE, 3000},
        {AsfFileProperty, FPVAL_MAXIMUM_PACKET_SIZE, 3200},
        {AsfFileProperty, FPVAL_MAXIMUM_BITRATE, 32000},
        {AsfDataObject, DOVAL_GUID_POINT, static_cast<uint64_t>(data)},
        {AsfDataObject, DOVAL_OBJECT_SIZE, 50 + 300},
        {AsfDataObject, DOVAL_TOTAL_PACKETS, 3},
        {AsfDataObject, DOVAL_PAYLOAD_POINT, static_cast<uint64_t>(data + 50)},
    };
    for (const Case& c : cases) {
        uint64_t out = 0;
        EXPECT_EQ(c.query(f.get(), &out, c.code, true), 1) << c.code;
        EXPECT_EQ(out, c.want) << c.code;
    }
    struct IndexCase {
        int code;
        uint64_t want;
    } indexCases[] = {
        {DXVAL_GUID_POINT, static_cast<uint64_t>(index)},
        {DXVAL_OBJECT_SIZE, 56 + 4 * 6},
        {DXVAL_ENTRY_INTERVAL, 10000000},
        {DXVAL_MAXIMUM_PACKET_COUNT, 1},
        {DXVAL_ENTRIES_COUNT, 4},
        {DXVAL_ENTRIES_POINT, static_cast<uint64_t>(index + 56)},
    };
    for (const IndexCase& c : indexCases) {
        uint64_t searched = 0, at = 0;
        EXPECT_EQ(AsfSimpleIndex(f.get(), &searched, c.code, true, 0), 1) << c.code;
        EXPECT_EQ(searched, c.want) << c.code;
        EXPECT_EQ(AsfSimpleIndex(f.get(), &at, c.code, true, index), 1) << c.code;
        EXPECT_EQ(at, c.want) << c.code;
    }
    uint64_t out = 77;
    EXPECT_EQ(AsfFileProperty(f.get(), &out, 11, true), 0);  // unknown codes
    EXPECT_EQ(AsfDataObject(f.get(), &out, 105, true), 0);
    EXPECT_EQ(AsfSimpleIndex(f.get(), &out, 207, true, 0), 0);
    EXPECT_EQ(out, 77u);
}

TEST(AsfQueries, StreamFields) {
    AudioFormat a;
    a.tag = 0x0162;
    a.channels = 6;
    a.rate = 48000;
    a.bytesPerSecond = 24000;
    a.blockAlign = 4096;
    a.bits = 24;
    a.timeOffset = 5000;
    VideoFormat v;
    v.encodedWidth = 640;
    v.encodedHeight = 360;
    v.width = 642;
    v.height = 362;
    v.bits = 12;
    v.fourcc = "WVC1";
    v.timeOffset = 7000;
    MemFile f(Cat({Header({FileProperties(), AudioStream(a), VideoStream(v)}), Data()}));
    struct Case {
        int code;
        uint32_t want;
    } cases[] = {
        {SPVALA_EXIST, 1},           {SPVALA_TIME_OFFSET, 5000},     {SPVALA_CODEC_ID, 1},
        {SPVALA_CHANNELS, 6},        {SPVALA_SAMPLE_PSEC, 48000},    {SPVALA_AVG_BYTES_PSEC, 24000},
        {SPVALA_BLOCK_ALIGN, 4096},  {SPVALA_BITS_PER_SAMPLE, 24},   {SPVALV_EXIST, 1},
        {SPVALV_TIME_OFFSET, 7000},  {SPVALV_ENCODED_WIDTH, 640},    {SPVALV_ENCODED_HEIGHT, 360},
        {SPVALV_WIDTH, 642},         {SPVALV_HEIGHT, 362},           {SPVALV_BIT_COUNT, 12},
        {SPVAL_HAS_AUDIO, 1},        {SPVAL_HAS_VIDEO, 1},           {SPVALA_FORMAT_TAG, 0x0162},
    };
    for (const Case& c : cases) {
        uint32_t out = 0;
        EXPECT_EQ(AsfStreamQuery(f.get(), &out, c.code, true), 1) << c.code;
        EXPECT_EQ(out, c.want) << c.code;
    }
    uint32_t fourcc = 0;
    ASSERT_EQ(AsfStreamQuery(f.get(), &fourcc, SPVALV_COMPRESS_ID, true), 1);
    EXPECT_EQ(std::memcmp(&fourcc, "WVC1", 4), 0);  // the raw bytes as they lie
    uint32_t out = 0;
    EXPECT_EQ(AsfStreamQuery(f.get(), &out, 110, true), 0);
    EXPECT_EQ(AsfStreamQuery(f.get(), &out, 209, true), 0);
}

TEST(AsfQueries, CodecIndexByFormatTag) {
    struct Case {
        uint16_t tag;
        int32_t index;
    } cases[] = {{0x0161, 0}, {0x0162, 1}, {0x0163, 2}, {0x7A21, 3}, {0x7A22, 4}, {0x0160, -1}, {0x6101, -1}};
    for (const Case& c : cases) {
        AudioFormat a;
        a.tag = c.tag;
        MemFile f(Cat({Header({AudioStream(a)}), Data()}));
        uint32_t out = 0;
        ASSERT_EQ(AsfStreamQuery(f.get(), &out, SPVALA_CODEC_ID, true), 1);
        EXPECT_EQ(static_cast<int32_t>(out), c.index) << std::hex << c.tag;
    }
}

TEST(AsfQueries, OnlyTheFirstTwoStreamObjectsCount) {
    uint32_t out = 0;
    // Video first, audio second: both kind tests answer yes.
    MemFile both(Cat({Header({VideoStream(), AudioStream()}), Data()}));
    EXPECT_EQ(AsfStreamQuery(both.get(), &out, SPVAL_HAS_AUDIO, true), 1);
    EXPECT_EQ(AsfStreamQuery(both.get(), &out, SPVAL_HAS_VIDEO, true), 1);
    EXPECT_EQ(AsfStreamQuery(both.get(), &out, SPVALA_CHANNELS, true), 1);
    EXPECT_EQ(out, 2u);
    // An audio stream in third place is never looked at.
    MemFile third(Cat({Header({VideoStream(), VideoStream(), AudioStream()}), Data()}));
    EXPECT_EQ(AsfStreamQuery(third.get(), &out, SPVAL_HAS_AUDIO, true), 0);
    EXPECT_EQ(AsfStreamQuery(third.get(), &out, SPVALA_EXIST, true), 0);
    EXPECT_EQ(AsfStreamQuery(third.get(), &out, SPVAL_HAS_VIDEO, true), 1);
    // No stream properties at all.
    MemFile none(Cat({Header({FileProperties()}), Data()}));
    EXPECT_EQ(AsfStreamQuery(none.get(), &out, SPVAL_HAS_AUDIO, true), 0);
    EXPECT_EQ(AsfStreamQuery(none.get(), &out, SPVAL_HAS_VIDEO, true), 0);
}

TEST(AsfQueries, CodecListTexts) {
    MemFile f(Cat({Header({CodecList({{1, "Windows Media Video 9", "Main Profile"},
                                        {2, "Windows Media Audio 9.2", "128 kbps, 44 kHz, stereo"},
                                        {2, "Second audio", "ignored"}})}),
                   Data()}));
    struct Case {
        int code;
        const char* want;
    } cases[] = {
        {CLVALA_CODEC_NAME, "Windows Media Audio 9.2"},
        {CLVALA_CODEC_DESCRIPTION, "128 kbps, 44 kHz, stereo"},
        {CLVALV_CODEC_NAME, "Windows Media Video 9"},
        {CLVALV_CODEC_DESCRIPTION, "Main Profile"},
    };
    for (const Case& c : cases) {
        char out[256];
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(AsfCodecListText(f.get(), out, sizeof out, c.code, true), out) << c.code;
        EXPECT_STREQ(out, c.want) << c.code;
    }
    char out[256];
    EXPECT_EQ(AsfCodecListText(f.get(), out, sizeof out, 103, true), nullptr);

    // A video entry with a name over 254 bytes is passed over unread; the audio entry after it
    // is still found.
    MemFile longName(Cat({Header({CodecList({{1, std::string(200, 'v'), "d"}, {2, "Audio after", "d"}})}), Data()}));
    EXPECT_STREQ(AsfCodecListText(longName.get(), out, sizeof out, CLVALA_CODEC_NAME, true), "Audio after");
    // A list without an audio entry, and none at all.
    MemFile videoOnly(Cat({Header({CodecList({{1, "wmv2", ""}})}), Data()}));
    EXPECT_EQ(AsfCodecListText(videoOnly.get(), out, sizeof out, CLVALA_CODEC_NAME, true), nullptr);
    MemFile noList(Cat({Header({AudioStream()}), Data()}));
    EXPECT_EQ(AsfCodecListText(noList.get(), out, sizeof out, CLVALA_CODEC_NAME, true), nullptr);
}

TEST(AsfQueries, CodecListClaimingMoreEntriesThanItHolds) {
    // The count says 106,656 entries; the bytes end after one video entry.
    Bytes list = CodecList({{1, "wmv2", "x"}});
    std::memset(list.data() + 24 + 16, 0xA0, 2);
    list[24 + 16 + 2] = 0x01;
    MemFile f(Cat({Header({list})}));
    char out[64];
    EXPECT_EQ(AsfCodecListText(f.get(), out, sizeof out, CLVALA_CODEC_NAME, true), nullptr);
    EXPECT_STREQ(AsfCodecListText(f.get(), out, sizeof out, CLVALV_CODEC_NAME, true), "wmv2");
}

TEST(AsfQueries, EveryQueryRestoresThePosition) {
    const Bytes file = ClipFile();
    MemFile f(file);
    const int64_t start = 5;  // inside the header's identifier: searches still reach the whole header
    auto at = [&]() { return FileTell64(f.get()); };
    std::fseek(f.get(), start, SEEK_SET);
    uint64_t v64 = 0;
    uint32_t v32 = 0;
    char text[64];
    for (int code = FPVAL_OBJECT_SIZE; code <= FPVAL_MAXIMUM_BITRATE; ++code) {
        EXPECT_EQ(AsfFileProperty(f.get(), &v64, code, true), 1) << code;
        EXPECT_EQ(at(), start) << code;
    }
    for (int code = DOVAL_GUID_POINT; code <= DOVAL_PAYLOAD_POINT; ++code) {
        EXPECT_EQ(AsfDataObject(f.get(), &v64, code, true), 1) << code;
        EXPECT_EQ(at(), start) << code;
    }
    for (int code = DXVAL_GUID_POINT; code <= DXVAL_ENTRIES_POINT; ++code) {
        EXPECT_EQ(AsfSimpleIndex(f.get(), &v64, code, true, 0), 1) << code;
        EXPECT_EQ(at(), start) << code;
    }
    for (int code : {101, 103, 106, 201, 205, 208, 301, 302}) {
        EXPECT_EQ(AsfStreamQuery(f.get(), &v32, code, true), 1) << code;
        EXPECT_EQ(at(), start) << code;
    }
    EXPECT_NE(AsfCodecListText(f.get(), text, sizeof text, CLVALA_CODEC_NAME, true), nullptr);
    EXPECT_EQ(at(), start);
    EXPECT_EQ(AsfDuration(f.get()), 2);
    EXPECT_EQ(at(), start);
    // Misses restore too.
    EXPECT_EQ(AsfFileProperty(f.get(), &v64, 99, true), 0);
    EXPECT_EQ(at(), start);

    // Without the restore flag a field read leaves the file after the field.
    const int64_t props = OffsetOf(file, kFilePropertiesId);
    EXPECT_EQ(AsfFileProperty(f.get(), &v64, FPVAL_MAXIMUM_BITRATE, false), 1);
    EXPECT_EQ(at(), props + 104);
}

// ---- Duration

TEST(AsfDuration, PlayDurationLessPrerollElseTheEstimate) {
    struct Case {
        const char* what;
        uint64_t play, preroll, packets;
        uint32_t maxPacket, maxBitrate;
        int want;
    } cases[] = {
        {"2.042 s", 51420000, 3100, 3, 3200, 32000, 2},
        {"2.5 s rounds up", 25000000, 0, 3, 3200, 32000, 3},
        {"longer than 32 bits of 100 ns", 50000000000ull, 3000, 1, 3200, 32000, 4997},
        {"preroll longer than the play time", 10000000, 3100, 3, 3200, 32000, 0},
        {"no play duration: 3200 * 8 * 3 / 32000 = 2.4", 0, 3100, 3, 3200, 32000, 2},
        {"no play duration: 3200 * 8 * 4 / 24000 = 4.27", 0, 3100, 4, 3200, 24000, 4},
        {"no play duration and no maximum rate", 0, 3100, 3, 3200, 0, 0},
    };
    for (const Case& c : cases) {
        FileProps p;
        p.play = c.play;
        p.preroll = c.preroll;
        p.packets = c.packets;
        p.maxPacket = c.maxPacket;
        p.maxBitrate = c.maxBitrate;
        MemFile f(Cat({Header({FileProperties(p), AudioStream()}), Data()}));
        EXPECT_EQ(AsfDuration(f.get()), c.want) << c.what;
        EXPECT_EQ(FileTell64(f.get()), 0) << c.what;
    }
}

TEST(AsfDuration, MinusOneWithoutFileProperties) {
    MemFile f(Cat({Header({AudioStream()}), Data()}));
    std::fseek(f.get(), 3, SEEK_SET);
    EXPECT_EQ(AsfDuration(f.get()), -1);
    EXPECT_EQ(FileTell64(f.get()), 3);
    // File properties cut short after the play duration: the preroll cannot be read.
    const Bytes props = FileProperties();
    MemFile cut(Bytes(props.begin(), props.begin() + 80));
    EXPECT_EQ(AsfDuration(cut.get()), -1);
}

// ---- Search reach

TEST(AsfSearchReach, CoversTheWholeHeaderObject) {
    // 12 KB of metadata before the streams, as tag-heavy files have: past any fixed 10 KB window.
    const Bytes file = Cat({Header({FileProperties(), Padding(12000), VideoStream(), AudioStream(),
                                    CodecList({{2, "Windows Media Audio 9.2", ""}})}),
                            Data(), SimpleIndex(2)});
    ASSERT_GT(OffsetOf(file, kStreamPropertiesId), 12000);
    MemFile f(file);
    uint32_t out = 0;
    EXPECT_EQ(AsfStreamQuery(f.get(), &out, SPVAL_HAS_AUDIO, true), 1);
    EXPECT_EQ(AsfStreamQuery(f.get(), &out, SPVAL_HAS_VIDEO, true), 1);
    char name[64];
    EXPECT_STREQ(AsfCodecListText(f.get(), name, sizeof name, CLVALA_CODEC_NAME, true), "Windows Media Audio 9.2");
    uint64_t payload = 0;
    EXPECT_EQ(AsfDataObject(f.get(), &payload, DOVAL_PAYLOAD_POINT, true), 1);
    EXPECT_EQ(static_cast<int64_t>(payload), OffsetOf(file, kDataId) + 50);

    // The dispatcher's kind test starts 128 bytes in and still sees the streams.
    MediaProbeResult r;
    EXPECT_EQ(getMediaInfo(f.get(), &r, "clip.wmv"), kMediaWmv);
    ASSERT_TRUE(r.pVideo);
    EXPECT_STREQ(r.pVideo->s_cdc, "WMV3");
    ASSERT_TRUE(r.pAudio);
    EXPECT_STREQ(r.pAudio->s_cdc, "WMA9.2");
    EXPECT_EQ(r.iIndexEntries, 2);
}

TEST(AsfSearchReach, EndsAtTheDataObject) {
    // A stream properties object after the data object, more than 10,240 bytes on, is not found.
    const Bytes file = Cat({Header({FileProperties()}), Data(3, 11000), AudioStream()});
    MemFile f(file);
    uint32_t out = 0;
    EXPECT_EQ(AsfStreamQuery(f.get(), &out, SPVAL_HAS_AUDIO, true), 0);
    // Within 10,240 bytes of the start it is, as before.
    MemFile nearby(Cat({Header({FileProperties()}), Data(3, 500), AudioStream()}));
    EXPECT_EQ(AsfStreamQuery(nearby.get(), &out, SPVAL_HAS_AUDIO, true), 1);
}

TEST(AsfSearchReach, WithoutAHeaderObjectTheWindowIs10240Bytes) {
    auto fileWithStreamAt = [](std::size_t offset) { return Cat({Bytes(offset, 0), AudioStream()}); };
    uint32_t out = 0;
    MemFile edge(fileWithStreamAt(10240));
    EXPECT_EQ(AsfStreamQuery(edge.get(), &out, SPVAL_HAS_AUDIO, true), 1);
    MemFile beyond(fileWithStreamAt(10241));
    EXPECT_EQ(AsfStreamQuery(beyond.get(), &out, SPVAL_HAS_AUDIO, true), 0);
    // From a later position the window moves along.
    std::fseek(beyond.get(), 100, SEEK_SET);
    EXPECT_EQ(AsfStreamQuery(beyond.get(), &out, SPVAL_HAS_AUDIO, true), 1);
}

TEST(AsfSearchReach, AHugeHeaderSizeIsBounded) {
    // The header claims 1 TiB; the search reads what there is and finds what lies in it.
    Bytes header = Header({FileProperties(), Padding(20000), AudioStream()});
    const Bytes size = ByteBuilder().le64(uint64_t{1} << 40);
    std::copy(size.begin(), size.end(), header.begin() + 16);
    MemFile f(Cat({header, Data()}));
    uint32_t out = 0;
    EXPECT_EQ(AsfStreamQuery(f.get(), &out, SPVALA_SAMPLE_PSEC, true), 1);
    EXPECT_EQ(out, 44100u);
    // A header object too small to be one counts as none: the fixed window applies.
    Bytes tiny = Header({Padding(11000), AudioStream()});
    const Bytes small = ByteBuilder().le64(20);
    std::copy(small.begin(), small.end(), tiny.begin() + 16);
    MemFile g(tiny);
    EXPECT_EQ(AsfStreamQuery(g.get(), &out, SPVAL_HAS_AUDIO, true), 0);
}

// ---- Simple index

TEST(AsfSimpleIndex, FoundRightAfterTheDataObject) {
    // A large header puts the data object's size (taken as an offset) more than 10,240 bytes
    // before the index; the search starts at the data object's end and finds it there.
    const Bytes file = Cat({Header({FileProperties(), Padding(15000), VideoStream()}), Data(3, 20000), SimpleIndex(9)});
    const int64_t index = OffsetOf(file, kSimpleIndexId);
    MemFile f(file);
    uint64_t out = 0;
    ASSERT_EQ(AsfSimpleIndex(f.get(), &out, DXVAL_GUID_POINT, true, 0), 1);
    EXPECT_EQ(static_cast<int64_t>(out), index);
    int rc = 0;
    const MediaProbeResult r = RunOn(file, RunWmv, &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(r.iIndexEntries, 9);
    EXPECT_EQ(r.llDataEnd, index);
}

TEST(AsfSimpleIndex, NotFoundWhereItCannotBe) {
    uint64_t out = 0;
    // More than 10,240 bytes after the data object's end.
    MemFile far(Cat({Header({VideoStream()}), Data(), Padding(10300), SimpleIndex(2)}));
    EXPECT_EQ(AsfSimpleIndex(far.get(), &out, DXVAL_GUID_POINT, true, 0), 0);
    // A data object whose size cannot be one's (0, as live streams write) gives no start.
    MemFile zeroSize(Cat({Header({VideoStream()}), ObjectSized(kDataId, DataPayload(3, 100), 0), SimpleIndex(2)}));
    EXPECT_EQ(AsfSimpleIndex(zeroSize.get(), &out, DXVAL_GUID_POINT, true, 0), 0);
    // No data object at all.
    MemFile noData(Cat({Header({VideoStream()}), SimpleIndex(2)}));
    EXPECT_EQ(AsfSimpleIndex(noData.get(), &out, DXVAL_ENTRIES_COUNT, true, 0), 0);
    // A data size that runs past the file.
    MemFile huge(Cat({Header({VideoStream()}), ObjectSized(kDataId, DataPayload(3, 100), ~uint64_t{0}), SimpleIndex(2)}));
    EXPECT_EQ(AsfSimpleIndex(huge.get(), &out, DXVAL_GUID_POINT, true, 0), 0);
}

// ---- RunWma / RunWmv over built files

TEST(RunWma, FillsTheAudioRecord) {
    AudioFormat a;
    a.channels = 2;
    a.rate = 44100;
    a.bytesPerSecond = 16000;  // 128 kbit/s
    const Bytes file = Cat({Header({FileProperties(), AudioStream(a), CodecList({{2, "Windows Media Audio 9.2", ""}})}),
                            Data()});
    int rc = 0;
    const MediaProbeResult r = RunOn(file, RunWma, &rc);
    ASSERT_EQ(rc, 1);
    ASSERT_TRUE(r.pAudio);
    EXPECT_STREQ(r.pAudio->s_cdc, "WMA9.2");
    EXPECT_EQ(r.pAudio->i_val0, 44100);
    EXPECT_EQ(r.pAudio->i_val1, 128);
    EXPECT_EQ(r.pAudio->i_val2, 2);
    EXPECT_EQ(r.iBitrate, 128);
    EXPECT_EQ(r.iDuration, 2);
    EXPECT_EQ(r.iDataBegin, OffsetOf(file, kDataId) + 50);
    EXPECT_EQ(r.llDataEnd, static_cast<int64_t>(file.size()));
    EXPECT_EQ(r.iIndexEntries, 0);
    EXPECT_FALSE(r.pVideo);
}

TEST(RunWma, CodecNames) {
    struct Case {
        std::vector<CodecEntry> list;  // empty: no codec list object
        uint16_t tag;
        const char* want;
    } cases[] = {
        {{{2, "Windows Media Audio 9.2", ""}}, 0x0161, "WMA9.2"},
        {{{2, "windows media audio 10 Professional", ""}}, 0x0166, "WMA10 Professional"},
        {{{2, "DivX ;-) Audio v4", ""}}, 0x0161, "DivX"},
        {{{2, "Fraunhofer MP3", ""}}, 0x0055, "Fraunhofer MP3"},
        {{{1, "wmv2", ""}}, 0x0162, "WMA9Pro"},  // no audio entry: the format tag names it
        {{}, 0x0161, "WMA"},
        {{}, 0x0163, "WMA9Voice"},
        {{}, 0x7A21, "GSM-AMR CBR"},
        {{}, 0x7A22, "GSM-AMR VBR"},
        // Without a codec list, tags outside the five are named by the WAVE table, as in AVI.
        {{}, 0x0055, "MP3"},
        {{}, 0x0001, "PCM"},
        {{}, 0x7777, ""},  // in neither table
    };
    for (const Case& c : cases) {
        AudioFormat a;
        a.tag = c.tag;
        std::vector<Bytes> children = {FileProperties(), AudioStream(a)};
        if (!c.list.empty()) children.push_back(CodecList(c.list));
        int rc = 0;
        const MediaProbeResult r = RunOn(Cat({Header(children), Data()}), RunWma, &rc);
        ASSERT_EQ(rc, 1) << c.want;
        EXPECT_STREQ(r.pAudio->s_cdc, c.want);
    }
}

TEST(RunWma, OddValuesAndMissingObjects) {
    AudioFormat a;
    a.rate = 0x80000000u;            // negative as a signed rate: 0
    a.bytesPerSecond = 0x80000000u;  // negative: 0 kbit/s
    a.channels = 0;
    int rc = 0;
    // No file properties: the duration is -1; no data object: no data start.
    const MediaProbeResult r = RunOn(Cat({Header({AudioStream(a)})}), RunWma, &rc);
    ASSERT_EQ(rc, 1);
    EXPECT_EQ(r.pAudio->i_val0, 0);
    EXPECT_EQ(r.pAudio->i_val1, 0);
    EXPECT_EQ(r.pAudio->i_val2, 0);
    EXPECT_EQ(r.iDuration, -1);
    EXPECT_EQ(r.iDataBegin, 0);

    // Video only: no audio stream, no audio record.
    const MediaProbeResult v = RunOn(Cat({Header({FileProperties(), VideoStream()}), Data()}), RunWma, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(v.pAudio);
}

TEST(RunWmv, FillsBothRecords) {
    const Bytes file = ClipFile();
    int rc = 0;
    const MediaProbeResult r = RunOn(file, RunWmv, &rc);
    ASSERT_EQ(rc, 1);
    ASSERT_TRUE(r.pVideo);
    ASSERT_TRUE(r.pAudio);
    EXPECT_STREQ(r.pVideo->s_cdc, "WMV3");
    EXPECT_EQ(r.pVideo->i_val0, 320);
    EXPECT_EQ(r.pVideo->i_val1, 240);
    EXPECT_EQ(r.iBitrate, 31);          // maximum rate 32,000 / 1,024
    EXPECT_EQ(r.pVideo->i_val2, 31 - 128);  // less the audio's 128 kbit/s, as the rule says
    EXPECT_STREQ(r.pAudio->s_cdc, "WMA9.2");
    EXPECT_EQ(r.iDuration, 2);
    EXPECT_EQ(r.iIndexEntries, 4);
    EXPECT_EQ(r.llDataEnd, OffsetOf(file, kSimpleIndexId));
    EXPECT_EQ(r.iDataBegin, OffsetOf(file, kDataId) + 50);
}

TEST(RunWmv, WithoutIndexOrMaximumRate) {
    VideoFormat v;
    v.height = 0xFFFFFF10u;  // negative (a top-down picture): 0
    v.fourcc = "MP43";
    FileProps p;
    p.maxBitrate = 0;
    p.play = 0;
    p.packets = 10;
    p.maxPacket = 1000;  // estimate with no maximum rate: 0 s
    const Bytes noRate = Cat({Header({FileProperties(p), VideoStream(v)}), Data(10, 2000)});
    int rc = 0;
    MediaProbeResult r = RunOn(noRate, RunWmv, &rc);
    ASSERT_EQ(rc, 1);
    EXPECT_FALSE(r.pAudio);
    EXPECT_STREQ(r.pVideo->s_cdc, "MP43");
    EXPECT_EQ(r.pVideo->i_val1, 0);
    EXPECT_EQ(r.iIndexEntries, 0);
    EXPECT_EQ(r.llDataEnd, static_cast<int64_t>(noRate.size()));
    EXPECT_EQ(r.iDuration, 0);
    EXPECT_EQ(r.iBitrate, 0);

    // A play time but no maximum rate: the rate over the bytes up to the data end.
    p.play = 40000000;  // 4 s
    p.preroll = 0;
    const Bytes timed = Cat({Header({FileProperties(p), VideoStream(v)}), Data(10, 20000)});
    r = RunOn(timed, RunWmv, &rc);
    ASSERT_EQ(rc, 1);
    EXPECT_EQ(r.iDuration, 4);
    EXPECT_EQ(r.iBitrate, static_cast<int>(timed.size() * 8 / 4 / 1024));

    // Audio only: no video, failure, the audio record stays.
    r = RunOn(Cat({Header({FileProperties(), AudioStream()}), Data()}), RunWmv, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(r.pAudio);
    EXPECT_FALSE(r.pVideo);
}

TEST(RunWmv, RestoresThePositionItWasGiven) {
    // An ID3v2 tag in front: the header is found after it, the position is given back.
    const Bytes clip = ClipFile();
    const Bytes file = Cat({ByteBuilder().str("ID3").raw({3, 0, 0, 0, 0, 0, 20}).zeros(20), clip});
    MemFile f(file);
    std::fseek(f.get(), 30, SEEK_SET);
    MediaProbeResult r;
    r.llFileLength = static_cast<int64_t>(file.size());
    EXPECT_EQ(RunWmv(f.get(), &r), 1);
    EXPECT_EQ(FileTell64(f.get()), 30);
    EXPECT_EQ(r.iDataBegin, 30 + OffsetOf(clip, kDataId) + 50);
    EXPECT_EQ(RunWma(f.get(), &r), 1);
    EXPECT_EQ(FileTell64(f.get()), 30);
}

// ---- Real files made with ffmpeg

namespace {

struct RealCase {
    const char* file;
    int code;
    const char* kind;
    const char* audioCodec;
    int sampleRate, audioKbps, channels;
    const char* videoCodec;  // nullptr: no video record
    int width, height, videoKbps;
    int duration, bitrate, dataBegin;
    int64_t dataEnd;
    int indexEntries;
};

// Values from ffprobe -show_format -show_streams. Codec names follow this reader's rules: the
// codec list's audio entry, "Windows Media Audio V8" for ffmpeg's wmav2, shortened to "WMAV8";
// the video FourCC. Durations are play duration less preroll, rounded (ffprobe's stream
// durations 2.042, 3.008, 2.046, 2.046, 1.046 s). The overall rate of a wmv is the file's
// maximum rate / 1,024, not ffprobe's measured rate; data offsets are from the object layout.
const RealCase kRealCases[] = {
    // stereo.wma: wmav2, 22050 Hz, 2 channels, 32000 bit/s; no index (audio only).
    {"stereo.wma", kMediaWma, "wma", "WMAV8", 22050, 32, 2, nullptr, 0, 0, 0, 2, 32, 544, 10144, 0},
    // mono.wma: wmav2, 16000 Hz, 1 channel, 24000 bit/s.
    {"mono.wma", kMediaWma, "wma", "WMAV8", 16000, 24, 1, nullptr, 0, 0, 0, 3, 24, 544, 13344, 0},
    // clip.wmv: wmv2 64x48 (tag WMV2) + wmav2 22050 Hz mono; maximum rate 72000 -> 70.
    {"clip.wmv", kMediaWmv, "wmv", "WMAV8", 22050, 32, 1, "WMV2", 64, 48, 70 - 32, 2, 70, 809, 20009, 7},
    // tagged.wmv: msmpeg4v3 96x64 (tag MP43) + wmav2 22050 Hz stereo, 13 KB of metadata first.
    {"tagged.wmv", kMediaWmv, "wmv", "WMAV8", 22050, 32, 2, "MP43", 96, 64, 70 - 32, 2, 70, 14147, 36547, 7},
    // audiofirst.asf: wmav1 11025 Hz mono 24000 bit/s (codec list says "wmav1"), then wmv1 64x48;
    // maximum rate 54000 -> 52.
    {"audiofirst.asf", kMediaWmv, "wmv", "wmav1", 11025, 24, 1, "WMV1", 64, 48, 52 - 24, 1, 52, 765, 10365, 6},
    // From make_others.sh (GStreamer's asfmux): MP3 without a codec list, named by its tag 0x0055.
    // asfmux writes an average byte rate of 0, so the audio rate is 0 where ffprobe decodes 32000.
    // gst_mp3_mono.asf: mp3 22050 Hz mono, 1.462 s (play duration 6.46 s less the 5 s preroll).
    {"gst_mp3_mono.asf", kMediaWma, "wma", "MP3", 22050, 0, 1, nullptr, 0, 0, 0, 1, 0, 414, 10014, 0},
    // gst_mp3_stream.wma: mp3 22050 Hz stereo, ffprobe 2.5 s from its packets; a broadcast file's
    // header has no play duration, packet count or rate, so the duration is 0.
    {"gst_mp3_stream.wma", kMediaWma, "wma", "MP3", 22050, 0, 2, nullptr, 0, 0, 0, 0, 0, 414, 15414, 0},
};

void ExpectMatches(const MediaProbeResult& r, const RealCase& c) {
    ASSERT_TRUE(r.pAudio) << c.file;
    EXPECT_STREQ(r.pAudio->s_cdc, c.audioCodec) << c.file;
    EXPECT_EQ(r.pAudio->i_val0, c.sampleRate) << c.file;
    EXPECT_EQ(r.pAudio->i_val1, c.audioKbps) << c.file;
    EXPECT_EQ(r.pAudio->i_val2, c.channels) << c.file;
    if (c.videoCodec) {
        ASSERT_TRUE(r.pVideo) << c.file;
        EXPECT_STREQ(r.pVideo->s_cdc, c.videoCodec) << c.file;
        EXPECT_EQ(r.pVideo->i_val0, c.width) << c.file;
        EXPECT_EQ(r.pVideo->i_val1, c.height) << c.file;
        EXPECT_EQ(r.pVideo->i_val2, c.videoKbps) << c.file;
    } else {
        EXPECT_FALSE(r.pVideo) << c.file;
    }
    EXPECT_EQ(r.iDuration, c.duration) << c.file;
    EXPECT_EQ(r.iBitrate, c.bitrate) << c.file;
    EXPECT_EQ(r.iDataBegin, c.dataBegin) << c.file;
}

uint64_t HeaderSizeOf(const Bytes& file) { return file.size() >= 24 ? ReadLittleEndian64(file.data() + 16, 8) : 0; }

}  // namespace

TEST(AsfRealFiles, ThroughTheProbeEntry) {
    for (const RealCase& c : kRealCases) {
        const std::string path = FixturePath(std::string("asf/") + c.file);
        MediaProbeResult r;
        ASSERT_EQ(ProbeMediaFile(path.c_str(), &r), c.code) << c.file;
        EXPECT_STREQ(r.sKind, c.kind) << c.file;
        EXPECT_EQ(r.iTagLength, 0) << c.file;
        EXPECT_EQ(r.llDataEnd, c.dataEnd) << c.file;
        EXPECT_EQ(r.iIndexEntries, c.indexEntries) << c.file;
        ExpectMatches(r, c);
    }
}

TEST(AsfRealFiles, KindFollowsTheStreamsNotTheName) {
    TempDir dir;
    const Bytes wma = ReadFile(FixturePath("asf/stereo.wma"));
    const Bytes wmv = ReadFile(FixturePath("asf/clip.wmv"));
    struct Case {
        const char* name;
        const Bytes* bytes;
        int code;
    } cases[] = {
        {"song.asf", &wma, kMediaWma},   // an audio-only .asf is wma
        {"song.wmv", &wma, kMediaWma},   // no video: the full scan finds the audio
        {"movie.wma", &wmv, kMediaWma},  // a .wma with audio is read as wma, video or not
        {"movie", &wmv, kMediaWmv},      // no extension
    };
    for (const Case& c : cases) {
        WriteFile(dir.file(c.name), *c.bytes);
        MediaProbeResult r;
        EXPECT_EQ(ProbeMediaFile(dir.file(c.name).c_str(), &r), c.code) << c.name;
    }
}

TEST(AsfRealFiles, AfterAnId3v2Tag) {
    TempDir dir;
    const Bytes tag = ByteBuilder().str("ID3").raw({3, 0, 0, 0, 0, 1, 0}).zeros(128);  // 128 + 10 bytes
    WriteFile(dir.file("tagged.wma"), Cat({tag, ReadFile(FixturePath("asf/stereo.wma"))}));
    MediaProbeResult r;
    ASSERT_EQ(ProbeMediaFile(dir.file("tagged.wma").c_str(), &r), kMediaWma);
    EXPECT_EQ(r.iTagLength, 138);
    EXPECT_EQ(r.iDataBegin, 138 + 544);
    EXPECT_EQ(r.iDuration, 2);
    EXPECT_STREQ(r.pAudio->s_cdc, "WMAV8");
}

TEST(AsfRealFiles, TruncatedCopiesFailCleanlyOrKeepTheirHeaders) {
    TempDir dir;
    for (const RealCase& c : kRealCases) {
        const Bytes whole = ReadFile(FixturePath(std::string("asf/") + c.file));
        const std::size_t dataHead = static_cast<std::size_t>(HeaderSizeOf(whole)) + 50;
        const std::size_t cuts[] = {0, 16, 30, 127, 128, 200, 400, dataHead - 51, dataHead - 1, dataHead,
                                    whole.size() / 2, whole.size() - 60, whole.size() - 1};
        for (std::size_t cut : cuts) {
            const std::string path = dir.file(c.file);
            WriteFile(path, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
            MediaProbeResult r;
            const int code = ProbeMediaFile(path.c_str(), &r);
            const std::string what = std::string(c.file) + " cut at " + std::to_string(cut);
            if (cut < dataHead) {
                EXPECT_TRUE(code == kMediaFail || code == c.code) << what;
                continue;
            }
            // With the whole header and the data object's head the streams read as before; the
            // index, when cut off, is simply not there.
            EXPECT_EQ(code, c.code) << what;
            ExpectMatches(r, c);
            // An index cut inside its own head still marks where the data ends, without a count.
            const int64_t length = static_cast<int64_t>(cut);
            const bool indexFound = c.indexEntries > 0 && length >= c.dataEnd + 16;
            const bool countRead = c.indexEntries > 0 && length >= c.dataEnd + 56;
            EXPECT_EQ(r.iIndexEntries, countRead ? c.indexEntries : 0) << what;
            EXPECT_EQ(r.llDataEnd, indexFound ? c.dataEnd : length) << what;
        }
    }
}
