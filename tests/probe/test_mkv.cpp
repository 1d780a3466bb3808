// The Matroska reader: EBML numbers and the refilled window, the header walk, track entries in any
// order, and real files written by ffmpeg (values checked against ffprobe).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "probe/io/file_io.h"
#include "probe/media_probe.h"
#include "probe/containers/mkv_ebml.h"
#include "probe/containers/mkv_parser.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

// ---- EBML element builder ----

// The ID as written in the file (marker bit included), big-endian in as few bytes as it needs.
Bytes IdBytes(uint32_t id) {
    Bytes out;
    for (int shift = 24; shift >= 0; shift -= 8)
        if ((id >> shift) != 0 || !out.empty() || shift == 0) out.push_back(static_cast<uint8_t>(id >> shift));
    return out;
}

// An EBML size: the shortest form, or `width` bytes when given.
Bytes SizeBytes(uint64_t size, int width = 0) {
    if (width == 0) {
        width = 1;
        while (width < 8 && size >= (uint64_t{1} << (7 * width)) - 1) ++width;
    }
    Bytes out(static_cast<std::size_t>(width));
    uint64_t v = size;
    for (int i = width - 1; i >= 0; --i, v >>= 8) out[static_cast<std::size_t>(i)] = static_cast<uint8_t>(v);
    out[0] |= static_cast<uint8_t>(0x80u >> (width - 1));
    return out;
}

Bytes Element(uint32_t id, const Bytes& payload) {
    return ByteBuilder().raw(IdBytes(id)).raw(SizeBytes(payload.size())).raw(payload);
}
Bytes Master(uint32_t id, std::initializer_list<Bytes> children) {
    ByteBuilder b;
    for (const Bytes& c : children) b.raw(c);
    return Element(id, b);
}
Bytes Uint(uint32_t id, uint64_t v) {
    ByteBuilder b;
    int n = 1;
    while (n < 8 && (v >> (8 * n)) != 0) ++n;
    for (int i = n - 1; i >= 0; --i) b.u8(static_cast<uint8_t>(v >> (8 * i)));
    return Element(id, b);
}
Bytes Float64(uint32_t id, double v) { return Element(id, ByteBuilder().be64(std::bit_cast<uint64_t>(v))); }
Bytes Float32(uint32_t id, float v) { return Element(id, ByteBuilder().be32(std::bit_cast<uint32_t>(v))); }
Bytes Text(uint32_t id, std::string_view s) { return Element(id, ByteBuilder().str(s)); }
Bytes Cat(std::initializer_list<Bytes> parts) {
    ByteBuilder b;
    for (const Bytes& p : parts) b.raw(p);
    return b;
}
// A Void element of exactly `total` bytes (total >= 9), to place things at chosen offsets.
Bytes Void(std::size_t total) { return ByteBuilder().u8(0xEC).raw(SizeBytes(total - 9, 8)).zeros(total - 9); }

// IDs as written.
constexpr uint32_t kEbml = 0x1A45DFA3, kDocType = 0x4282, kSegment = 0x18538067, kInfo = 0x1549A966,
                   kTimecodeScale = 0x2AD7B1, kDuration = 0x4489, kTracks = 0x1654AE6B, kTrackEntry = 0xAE,
                   kTrackType = 0x83, kCodecId = 0x86, kDefaultDuration = 0x23E383, kVideo = 0xE0,
                   kPixelWidth = 0xB0, kPixelHeight = 0xBA, kAudio = 0xE1, kChannels = 0x9F,
                   kSamplingFrequency = 0xB5, kCluster = 0x1F43B675, kTimecode = 0xE7, kSimpleBlock = 0xA3;

Bytes EbmlHeader(std::string_view docType = "matroska") { return Master(kEbml, {Text(kDocType, docType)}); }
Bytes Info(double durationMs, uint32_t scale = 1000000) {
    return Master(kInfo, {Uint(kTimecodeScale, scale), Float64(kDuration, durationMs)});
}
Bytes VideoEntry(std::string_view codec, uint32_t w, uint32_t h, uint64_t frameNs = 0) {
    return frameNs ? Master(kTrackEntry, {Uint(kTrackType, 1), Text(kCodecId, codec), Uint(kDefaultDuration, frameNs),
                                          Master(kVideo, {Uint(kPixelWidth, w), Uint(kPixelHeight, h)})})
                   : Master(kTrackEntry, {Uint(kTrackType, 1), Text(kCodecId, codec),
                                          Master(kVideo, {Uint(kPixelWidth, w), Uint(kPixelHeight, h)})});
}
Bytes AudioEntry(std::string_view codec, double rate, uint32_t channels) {
    return Master(kTrackEntry, {Uint(kTrackType, 2), Text(kCodecId, codec),
                                Master(kAudio, {Uint(kChannels, channels), Float64(kSamplingFrequency, rate)})});
}
Bytes Cluster() { return Master(kCluster, {Uint(kTimecode, 0), Element(kSimpleBlock, ByteBuilder().fill(40, 0x55))}); }

struct Probe {
    int rc = 0;
    MediaProbeResult result;
};

// Runs the reader over the bytes as the dispatcher would (file length known, no tag).
Probe RunOn(const Bytes& bytes) {
    MemFile f(bytes);
    Probe p;
    p.result.llFileLength = p.result.llSize = static_cast<int64_t>(bytes.size());
    p.rc = RunMkv(f.get(), &p.result);
    return p;
}

// A plain file: EBML header, then a segment holding the given children.
Bytes File(std::initializer_list<Bytes> segmentChildren) {
    ByteBuilder b;
    for (const Bytes& c : segmentChildren) b.raw(c);
    return Cat({EbmlHeader(), Element(kSegment, b)});
}

}  // namespace

// ---- EBML numbers and the window ----

TEST(MkvEbml, NumbersLoseTheirMarkerBit) {
    struct Case {
        Bytes bytes;
        bool ok;
        int64_t value;
    } cases[] = {
        {{0x81}, true, 1},
        {{0xFF}, true, 127},  // no special meaning for all ones
        {{0x40, 0x02}, true, 2},
        {{0x1A, 0x45, 0xDF, 0xA3}, true, 0x0A45DFA3},
        {{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true, (int64_t{1} << 56) - 1},
        {{0x00}, false, 0},
        {{0x40}, false, 0},  // a two-byte number given one byte
    };
    for (const Case& c : cases) {
        int64_t v = -5;
        EXPECT_EQ(EBML2Int64(c.bytes, v), c.ok) << testing::PrintToString(c.bytes);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST(MkvEbml, RefillNearTheEndSucceedsWithWhatRemains) {
    MemFile f(ByteBuilder().raw({0x42, 0x86, 0x81, 0x01}).zeros(96));
    MkvReader reader{f.get(), 100, 0, {}};
    EbmlWindow window;
    ASSERT_EQ(EnsureBufferHasEnoughData(reader, window), 1);
    EXPECT_EQ(window.length, 100);
    EXPECT_EQ(i64ReadEBML(reader, window), 0x0286);
    EXPECT_EQ(i64ReadEBML(reader, window), 1);
    EXPECT_EQ(reader.offset, 3);

    reader.offset = 100;  // nothing left to read
    EXPECT_EQ(EnsureBufferHasEnoughData(reader, window), 0);
    EXPECT_FALSE(reader.error.empty());
}

TEST(MkvEbml, NumberAndValueCrossingTheWindowEndRefillIt) {
    // Each case puts its bytes so that they begin a few bytes before the end of the first 32 KiB
    // window; the read must refill and give the bytes as they are in the file.
    auto windowAt0 = [](std::FILE* f, int64_t length, MkvReader& reader, EbmlWindow& window) {
        reader = MkvReader{f, length, 0, {}};
        ASSERT_EQ(EnsureBufferHasEnoughData(reader, window), 1);
        ASSERT_EQ(window.length, kEbmlRefillBytes);
    };
    {
        const Bytes b = ByteBuilder().zeros(kEbmlRefillBytes - 2).raw({0x1A, 0x45, 0xDF, 0xA3}).zeros(100);
        MemFile f(b);
        MkvReader reader;
        EbmlWindow window;
        windowAt0(f.get(), static_cast<int64_t>(b.size()), reader, window);
        reader.offset = kEbmlRefillBytes - 2;  // as if a walk had skipped here without ensuring
        EXPECT_EQ(i64ReadEBML(reader, window), 0x0A45DFA3);
        EXPECT_EQ(reader.offset, kEbmlRefillBytes + 2);
    }
    {
        const Bytes b = ByteBuilder().zeros(kEbmlRefillBytes - 5).str("V_MPEG4/ISO/AVC").zeros(100);
        MemFile f(b);
        MkvReader reader;
        EbmlWindow window;
        windowAt0(f.get(), static_cast<int64_t>(b.size()), reader, window);
        reader.offset = kEbmlRefillBytes - 5;
        std::string text;
        ASSERT_TRUE(ReadEbmlText(reader, window, 15, text));
        EXPECT_EQ(text, "V_MPEG4/ISO/AVC");
        EXPECT_EQ(reader.offset, kEbmlRefillBytes - 5);  // values do not move the walk
    }
    {
        const Bytes b = ByteBuilder().zeros(kEbmlRefillBytes - 1).raw({0xDF, 0xA3}).zeros(100);
        MemFile f(b);
        MkvReader reader;
        EbmlWindow window;
        windowAt0(f.get(), static_cast<int64_t>(b.size()), reader, window);
        reader.offset = kEbmlRefillBytes - 1;
        uint32_t u = 0;
        ASSERT_TRUE(ReadEbmlUnsigned(reader, window, 2, u));
        EXPECT_EQ(u, 0xDFA3u);
    }
}

TEST(MkvEbml, ValuesCutByTheFileEndLeaveTheTargetAlone) {
    MemFile f(ByteBuilder().raw({0x12, 0x34, 0x56}));
    MkvReader reader{f.get(), 3, 0, {}};
    EbmlWindow window;
    uint32_t u = 7;
    EXPECT_FALSE(ReadEbmlUnsigned(reader, window, 4, u));
    EXPECT_EQ(u, 7u);
    EXPECT_TRUE(ReadEbmlUnsigned(reader, window, 3, u));
    EXPECT_EQ(u, 0x123456u);
    float fl = 1.5f;
    EXPECT_FALSE(ReadEbmlFloat(reader, window, 2, fl));  // only 4 or 8 bytes are floats
    EXPECT_EQ(fl, 1.5f);

    // A two-byte number (0x40...) whose second byte is past the end of the file.
    MemFile g(ByteBuilder().raw({0x81, 0x81, 0x40}));
    MkvReader cut{g.get(), 3, 2, {}};
    EbmlWindow w2;
    ASSERT_EQ(EnsureBufferHasEnoughData(cut, w2), 1);
    EXPECT_EQ(i64ReadEBML(cut, w2), -1);
    EXPECT_EQ(cut.offset, 3);  // jumps to the end, so every walk stops
}

// ---- The header walk ----

TEST(Mkv, ReadsInfoAndTracks) {
    const Bytes file = File({Info(5000.0), Master(kTracks, {VideoEntry("V_MPEG4/ISO/AVC", 640, 360, 41708333),
                                                            AudioEntry("A_AAC", 48000.0, 2)}),
                             Cluster()});
    Probe p = RunOn(file);
    ASSERT_EQ(p.rc, 1);
    ASSERT_TRUE(p.result.pVideo && p.result.pAudio);
    EXPECT_STREQ(p.result.pVideo->s_cdc, "h264");
    EXPECT_EQ(p.result.pVideo->i_val0, 640);
    EXPECT_EQ(p.result.pVideo->i_val1, 360);
    EXPECT_EQ(p.result.pVideo->i_val2, 0);
    EXPECT_STREQ(p.result.pAudio->s_cdc, "aac");
    EXPECT_EQ(p.result.pAudio->i_val0, 48000);
    EXPECT_EQ(p.result.pAudio->i_val1, 0);
    EXPECT_EQ(p.result.pAudio->i_val2, 2);
    EXPECT_EQ(p.result.iDuration, 5);
    EXPECT_NEAR(p.result.dFrameRate, 23.976, 0.001);
    EXPECT_EQ(p.result.iBitrate, static_cast<int>(file.size() * 8 / 5 / 1000));
}

TEST(Mkv, SmallFileIsReadWithTheBytesThatRemain) {
    // 20000 bytes: a refill reaches the end of the file, which must not stop the walk.
    const Bytes head = Cat({EbmlHeader(), ByteBuilder().raw(IdBytes(kSegment)).raw(SizeBytes(0, 8))});
    const Bytes body = Cat({Info(2000.0), Master(kTracks, {AudioEntry("A_VORBIS", 44100.0, 1)})});
    const std::size_t voidSize = 20000 - head.size() - body.size();
    Bytes file = Cat({EbmlHeader(), ByteBuilder().raw(IdBytes(kSegment)).raw(SizeBytes(voidSize + body.size(), 8)),
                      Void(voidSize), body});
    ASSERT_EQ(file.size(), 20000u);
    Probe p = RunOn(file);
    ASSERT_EQ(p.rc, 1);
    EXPECT_STREQ(p.result.pAudio->s_cdc, "vorbis");
    EXPECT_EQ(p.result.pAudio->i_val0, 44100);
    EXPECT_EQ(p.result.iDuration, 2);
    EXPECT_FALSE(p.result.pVideo);
}

TEST(Mkv, HeadersInTheLastWindowOfALargerFileAreRead) {
    // Tracks start 100 bytes before the end of a 100 KB file: the refill there gets 100 bytes.
    const Bytes tracks = Master(kTracks, {VideoEntry("V_VP8", 160, 120)});
    const Bytes info = Info(1000.0);
    const std::size_t total = 100000;
    const std::size_t fixed = EbmlHeader().size() + 12 + info.size() + tracks.size();
    const std::size_t voidSize = total - fixed;
    Bytes file = Cat({EbmlHeader(), ByteBuilder().raw(IdBytes(kSegment)).raw(SizeBytes(total - EbmlHeader().size() - 12, 8)),
                      info, Void(voidSize), tracks});
    ASSERT_EQ(file.size(), total);
    Probe p = RunOn(file);
    ASSERT_EQ(p.rc, 1);
    EXPECT_STREQ(p.result.pVideo->s_cdc, "V_VP8");  // not in the name table: the CodecID itself
    EXPECT_EQ(p.result.pVideo->i_val0, 160);
    EXPECT_EQ(p.result.pVideo->i_val1, 120);
}

TEST(Mkv, TrackEntryChildrenInAnyOrderGoToTheirOwnTrack) {
    // CodecID first, as most muxers write it; the video entry's Video element before its type too.
    const Bytes video = Master(kTrackEntry, {Text(kCodecId, "V_MPEG4/ISO/ASP"),
                                             Master(kVideo, {Uint(kPixelWidth, 320), Uint(kPixelHeight, 240)}),
                                             Uint(kDefaultDuration, 40000000), Uint(kTrackType, 1)});
    const Bytes audio = Master(kTrackEntry, {Text(kCodecId, "A_MPEG/L3"),
                                             Master(kAudio, {Uint(kChannels, 1), Float64(kSamplingFrequency, 22050)}),
                                             Uint(kTrackType, 2)});
    for (const bool audioFirst : {false, true}) {
        Probe p = RunOn(File({Info(3000.0), audioFirst ? Master(kTracks, {audio, video}) : Master(kTracks, {video, audio}),
                              Cluster()}));
        ASSERT_EQ(p.rc, 1) << audioFirst;
        EXPECT_STREQ(p.result.pVideo->s_cdc, "mpeg4") << audioFirst;
        EXPECT_EQ(p.result.pVideo->i_val0, 320);
        EXPECT_EQ(p.result.pVideo->i_val1, 240);
        EXPECT_STREQ(p.result.pAudio->s_cdc, "mp3") << audioFirst;
        EXPECT_EQ(p.result.pAudio->i_val0, 22050);
        EXPECT_EQ(p.result.pAudio->i_val2, 1);
        EXPECT_DOUBLE_EQ(p.result.dFrameRate, 25.0);
    }
}

TEST(Mkv, FrameRateComesFromVideoTracksOnly) {
    const Bytes audioWithDuration =
        Master(kTrackEntry, {Uint(kTrackType, 2), Text(kCodecId, "A_AAC"), Uint(kDefaultDuration, 21333333),
                             Master(kAudio, {Uint(kChannels, 2), Float64(kSamplingFrequency, 48000)})});
    Probe both = RunOn(File({Info(1000.0), Master(kTracks, {VideoEntry("V_VP9", 64, 48, 40000000), audioWithDuration})}));
    ASSERT_EQ(both.rc, 1);
    EXPECT_DOUBLE_EQ(both.result.dFrameRate, 25.0);

    Probe audioOnly = RunOn(File({Info(1000.0), Master(kTracks, {audioWithDuration})}));
    ASSERT_EQ(audioOnly.rc, 1);
    EXPECT_EQ(audioOnly.result.dFrameRate, 0.0);
    EXPECT_FALSE(audioOnly.result.pVideo);
}

TEST(Mkv, EntriesWithoutAKnownTypeAreIgnored) {
    // A subtitle entry (type 17) and an entry with no type at all, between the real tracks.
    const Bytes subtitle = Master(kTrackEntry, {Uint(kTrackType, 17), Text(kCodecId, "S_TEXT/UTF8")});
    const Bytes untyped = Master(kTrackEntry, {Text(kCodecId, "A_FLAC")});
    Probe p = RunOn(File({Info(1000.0), Master(kTracks, {AudioEntry("A_AC3", 48000, 6), subtitle, untyped,
                                                         VideoEntry("V_THEORA", 64, 48)})}));
    ASSERT_EQ(p.rc, 1);
    EXPECT_STREQ(p.result.pAudio->s_cdc, "ac3");
    EXPECT_EQ(p.result.pAudio->i_val2, 6);
    EXPECT_STREQ(p.result.pVideo->s_cdc, "theora");
}

TEST(Mkv, LaterTracksOfAKindOverwriteEarlierOnes) {
    Probe p = RunOn(File({Info(1000.0), Master(kTracks, {AudioEntry("A_AAC", 44100, 2), AudioEntry("A_DTS", 48000, 6)})}));
    ASSERT_EQ(p.rc, 1);
    EXPECT_STREQ(p.result.pAudio->s_cdc, "dts");
    EXPECT_EQ(p.result.pAudio->i_val0, 48000);
    EXPECT_EQ(p.result.pAudio->i_val2, 6);
}

TEST(Mkv, DurationAndScale) {
    struct Case {
        Bytes info;
        int rc;
        int seconds;
    } cases[] = {
        {Master(kInfo, {Float64(kDuration, 5000.0)}), 1, 5},                           // scale absent: 1 ms units
        {Master(kInfo, {Uint(kTimecodeScale, 100000), Float64(kDuration, 90000.0)}), 1, 9},
        {Master(kInfo, {Uint(kTimecodeScale, 1000000), Float32(kDuration, 61500.0f)}), 1, 61},  // 4-byte float
        {Master(kInfo, {Uint(kTimecodeScale, 1000000), Float64(kDuration, 999.0)}), 1, 0},      // under a second
        // No usable Duration (a file written live): still a Matroska file, of unknown length.
        {Master(kInfo, {Uint(kTimecodeScale, 1000000)}), 1, 0},
        {Master(kInfo, {Float64(kDuration, -3.0)}), 1, 0},
    };
    for (const Case& c : cases) {
        Probe p = RunOn(File({c.info, Master(kTracks, {AudioEntry("A_FLAC", 96000, 2)})}));
        EXPECT_EQ(p.rc, c.rc) << testing::PrintToString(c.info);
        EXPECT_EQ(p.result.iDuration, c.seconds);
        if (c.seconds == 0) {
            EXPECT_EQ(p.result.iBitrate, 0);
        }
        ASSERT_TRUE(p.result.pAudio);
        EXPECT_STREQ(p.result.pAudio->s_cdc, "flac");
    }
}

TEST(Mkv, LiveFileWithUnknownSizesAndNoDurationIsRead) {
    // As a muxer writing to a pipe leaves it: segment and cluster of unknown size (all-ones size
    // fields), no Duration in Info. The tracks and the frame rate are still reported.
    const Bytes unknownSize = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const Bytes segment = Cat({ByteBuilder().raw(IdBytes(kSegment)).raw(unknownSize),
                               Master(kInfo, {Uint(kTimecodeScale, 1000000)}),
                               Master(kTracks, {VideoEntry("V_MPEG4/ISO/AVC", 64, 48, 100000000),
                                                AudioEntry("A_AAC", 8000, 1)}),
                               ByteBuilder().raw(IdBytes(kCluster)).raw(unknownSize), Uint(kTimecode, 0),
                               Element(kSimpleBlock, ByteBuilder().fill(40, 0x55))});
    Probe p = RunOn(Cat({EbmlHeader(), segment}));
    ASSERT_EQ(p.rc, 1);
    ASSERT_TRUE(p.result.pVideo && p.result.pAudio);
    EXPECT_STREQ(p.result.pVideo->s_cdc, "h264");
    EXPECT_EQ(p.result.pVideo->i_val0, 64);
    EXPECT_STREQ(p.result.pAudio->s_cdc, "aac");
    EXPECT_DOUBLE_EQ(p.result.dFrameRate, 10.0);
    EXPECT_EQ(p.result.iDuration, 0);
    EXPECT_EQ(p.result.iBitrate, 0);
}

TEST(Mkv, AudioElementsLeftOutTakeTheirDefaults) {
    // Channels and SamplingFrequency default to 1 and 8000 Hz; GStreamer leaves them out then
    // (here an empty Audio element, and an entry without one).
    const Bytes emptyAudio = Master(kTrackEntry, {Uint(kTrackType, 2), Text(kCodecId, "A_AAC"), Master(kAudio, {})});
    const Bytes noAudio = Master(kTrackEntry, {Uint(kTrackType, 2), Text(kCodecId, "A_OPUS")});
    const Bytes onlyRate = Master(kTrackEntry, {Uint(kTrackType, 2), Text(kCodecId, "A_VORBIS"),
                                                Master(kAudio, {Float64(kSamplingFrequency, 48000)})});
    struct Case {
        Bytes entry;
        const char* codec;
        int rate, channels;
    } cases[] = {{emptyAudio, "aac", 8000, 1}, {noAudio, "A_OPUS", 8000, 1}, {onlyRate, "vorbis", 48000, 1}};
    for (const Case& c : cases) {
        // An earlier stereo track must not leave its values behind either.
        Probe p = RunOn(File({Info(1000.0), Master(kTracks, {AudioEntry("A_AC3", 44100, 6), c.entry})}));
        ASSERT_EQ(p.rc, 1);
        EXPECT_STREQ(p.result.pAudio->s_cdc, c.codec);
        EXPECT_EQ(p.result.pAudio->i_val0, c.rate) << c.codec;
        EXPECT_EQ(p.result.pAudio->i_val2, c.channels) << c.codec;
    }
}

TEST(Mkv, TracksAfterTheFirstClusterAreStillRead) {
    Probe p = RunOn(File({Info(4000.0), Cluster(), Master(kTracks, {VideoEntry("V_MPEG1", 352, 288)}), Cluster()}));
    ASSERT_EQ(p.rc, 1);
    EXPECT_STREQ(p.result.pVideo->s_cdc, "mpeg");
    EXPECT_EQ(p.result.pVideo->i_val0, 352);
}

TEST(Mkv, WalkStopsAtTheFirstClusterAfterInfoAndTracks) {
    // A second Tracks element after that cluster would change the codec if it were read.
    Probe p = RunOn(File({Info(4000.0), Master(kTracks, {AudioEntry("A_AAC", 48000, 2)}), Cluster(),
                          Master(kTracks, {AudioEntry("A_AC3", 48000, 6)})}));
    ASSERT_EQ(p.rc, 1);
    EXPECT_STREQ(p.result.pAudio->s_cdc, "aac");
}

TEST(Mkv, CodecNames) {
    struct Case {
        const char* codecId;
        const char* name;
    } cases[] = {
        {"A_AAC/MPEG2/LC", "aac"}, {"A_MPEG/L2", "mp2"},        {"A_PCM/INT/BIG", "pcm"},
        {"A_QUICKTIME/QDM2", "quicktime"}, {"A_AAC/MPEG4/LC/SBR", "A_AAC/MPEG4/LC/SBR"},
        {"A_OPUS", "A_OPUS"},      {"a_aac", "a_aac"},  // exact, case-sensitive
    };
    for (const Case& c : cases) {
        Probe p = RunOn(File({Info(1000.0), Master(kTracks, {AudioEntry(c.codecId, 8000, 1)})}));
        ASSERT_EQ(p.rc, 1);
        EXPECT_STREQ(p.result.pAudio->s_cdc, c.name) << c.codecId;
    }
    const std::string longId(100, 'V');
    Probe p = RunOn(File({Info(1000.0), Master(kTracks, {VideoEntry(longId, 8, 8)})}));
    EXPECT_EQ(std::string(p.result.pVideo->s_cdc), longId.substr(0, 63));
}

TEST(Mkv, BadInputFailsCleanly) {
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"zero first byte", ByteBuilder().zeros(200)},
        {"no tracks", File({Info(1000.0), Cluster()})},
        {"segment size past the end", Cat({EbmlHeader(), ByteBuilder().raw(IdBytes(kSegment)).raw(SizeBytes((uint64_t{1} << 56) - 1, 8)).raw(Info(1000.0))})},
        {"tracks claim more than the file", Cat({EbmlHeader(), ByteBuilder().raw(IdBytes(kSegment)).raw(SizeBytes(50)).raw(IdBytes(kTracks)).raw(SizeBytes(1u << 30)).raw(IdBytes(kTrackEntry))})},
        {"garbage", ByteBuilder().fill(300, 0xFF)},
    };
    for (const Case& c : cases) {
        Probe p = RunOn(c.bytes);
        EXPECT_EQ(p.rc, 0) << c.what;
        EXPECT_FALSE(p.result.pVideo) << c.what;
    }
}

TEST(Mkv, RestoresThePosition) {
    MemFile f(File({Info(1000.0), Master(kTracks, {AudioEntry("A_AAC", 8000, 1)})}));
    MediaProbeResult r;
    r.llFileLength = FileLength64(f.get());
    std::fseek(f.get(), 7, SEEK_SET);
    EXPECT_EQ(RunMkv(f.get(), &r), 1);
    EXPECT_EQ(FileTell64(f.get()), 7);
}

TEST(Mkv, WebmDocTypeIsProbedAsMatroska) {
    // "webm" is the only document type text in the first 128 bytes.
    const Bytes file = Cat({EbmlHeader("webm"), Element(kSegment, Cat({Info(2000.0), Master(kTracks, {VideoEntry("V_VP9", 64, 48)}),
                                                                       ByteBuilder().u8(0xEC).u8(0x80 | 100).zeros(100)}))});
    TempDir dir;
    for (const char* name : {"clip.mkv", "clip.webm"}) {
        WriteFile(dir.file(name), file);
        MediaProbeResult r;
        EXPECT_EQ(ProbeMediaFile(dir.file(name).c_str(), &r), kMediaMkv) << name;
        EXPECT_STREQ(r.sKind, "mkv");
        ASSERT_TRUE(r.pVideo);
        EXPECT_STREQ(r.pVideo->s_cdc, "V_VP9");
    }
}

// ---- Real files (tests/fixtures/mkv/make.sh); expected values are what ffprobe reports ----

namespace {

struct RealCase {
    const char* file;
    const char* videoCodec;  // nullptr: no video track
    int width, height;
    double frameRate;
    const char* audioCodec;  // nullptr: no audio track
    int sampleRate, channels;
    int seconds;  // ffprobe duration, truncated
    int kbps;     // ffprobe format bit_rate / 1000, truncated
    const char* earlierAudio = nullptr;  // an audio track before the reported one
};

// Codec names not in the reader's table (VP8, VP9, Opus) are reported as their CodecID; ffprobe
// calls them vp8, vp9 and opus.
const RealCase kRealCases[] = {
    {"h264_aac.mkv", "h264", 160, 120, 25.0, "aac", 44100, 2, 2, 78},
    {"mpeg4_mp3.mkv", "mpeg4", 176, 144, 15.0, "mp3", 22050, 1, 2, 178},
    {"vorbis_only.mkv", nullptr, 0, 0, 0.0, "vorbis", 48000, 2, 3, 35},
    {"vp8_vorbis.webm", "V_VP8", 160, 120, 25.0, "vorbis", 44100, 1, 2, 70},
    {"vp8_vorbis_webm.mkv", "V_VP8", 160, 120, 25.0, "vorbis", 44100, 1, 2, 70},
    {"vp9_opus.webm", "V_VP9", 64, 48, 24.0, "A_OPUS", 48000, 2, 2, 75},
    {"tiny.mkv", "h264", 64, 48, 10.0, "aac", 8000, 1, 1, 53},
    // Two audio tracks (AAC 44.1 kHz stereo, then MP3 22.05 kHz mono): the last one is reported.
    {"two_audio_sub.mkv", "h264", 128, 96, 25.0, "mp3", 22050, 1, 2, 104, "aac"},
    // Written to a pipe: unknown element sizes and no Duration; ffprobe gives no duration either.
    {"live.mkv", "h264", 64, 48, 10.0, "aac", 8000, 1, 0, 0},
    // Other writers (tests/fixtures/mkv/make_others.sh). mkvmerge: audio track first, laced audio,
    // Void, SeekHead and Cues around the headers.
    {"mkvmerge_aac_h264.mkv", "h264", 160, 120, 25.0, "aac", 44100, 2, 2, 93},
    // mkvmerge, MP3 then AAC, zlib-compressed video, chapters and a 36 KB attachment before the
    // first cluster; the last audio track is reported.
    {"mkvmerge_two_audio.mkv", "h264", 160, 120, 25.0, "aac", 44100, 2, 2, 264, "mp3"},
    // GStreamer streamable: unknown sizes, no Duration, Channels and SamplingFrequency left at
    // their defaults (mono, 8 kHz).
    {"gst_live.mkv", "h264", 64, 48, 10.0, "aac", 8000, 1, 0, 0},
    {"gst_theora_mp3.mkv", "theora", 160, 120, 15.0, "mp3", 16000, 2, 2, 64},
    {"gst_vp8_opus.webm", "V_VP8", 64, 48, 12.0, "A_OPUS", 48000, 1, 2, 48},
};

}  // namespace

TEST(MkvRealFiles, MatchFfprobe) {
    for (const RealCase& c : kRealCases) {
        SCOPED_TRACE(c.file);
        MediaProbeResult r;
        ASSERT_EQ(ProbeMediaFile(FixturePath(std::string("mkv/") + c.file).c_str(), &r), kMediaMkv);
        EXPECT_STREQ(r.sKind, "mkv");
        if (c.videoCodec) {
            ASSERT_TRUE(r.pVideo);
            EXPECT_STREQ(r.pVideo->s_cdc, c.videoCodec);
            EXPECT_EQ(r.pVideo->i_val0, c.width);
            EXPECT_EQ(r.pVideo->i_val1, c.height);
        } else {
            EXPECT_FALSE(r.pVideo);
        }
        EXPECT_NEAR(r.dFrameRate, c.frameRate, 1e-6);
        if (c.audioCodec) {
            ASSERT_TRUE(r.pAudio);
            EXPECT_STREQ(r.pAudio->s_cdc, c.audioCodec);
            EXPECT_EQ(r.pAudio->i_val0, c.sampleRate);
            EXPECT_EQ(r.pAudio->i_val2, c.channels);
        } else {
            EXPECT_FALSE(r.pAudio);
        }
        EXPECT_EQ(r.iDuration, c.seconds);
        EXPECT_EQ(r.iBitrate, c.kbps);
    }
}

TEST(MkvRealFiles, TruncatedCopiesFailOrGivePartialResults) {
    for (const RealCase& c : kRealCases) {
        const Bytes whole = ReadFile(FixturePath(std::string("mkv/") + c.file));
        ASSERT_GT(whole.size(), 4000u) << c.file;
        Probe full = RunOn(whole);
        ASSERT_EQ(full.rc, 1) << c.file;
        for (std::size_t cut = 0; cut < 4000; cut += 23) {
            Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            Probe p = RunOn(part);
            SCOPED_TRACE(std::string(c.file) + " cut at " + std::to_string(cut));
            ASSERT_TRUE(p.rc == 0 || p.rc == 1);
            // Whatever was found is what the whole file says, or a codec cut before it was read.
            if (p.result.pVideo && p.result.pVideo->s_cdc[0]) {
                EXPECT_STREQ(p.result.pVideo->s_cdc, full.result.pVideo->s_cdc);
            }
            if (p.result.pAudio && p.result.pAudio->s_cdc[0] &&
                !(c.earlierAudio && std::string(p.result.pAudio->s_cdc) == c.earlierAudio)) {
                EXPECT_STREQ(p.result.pAudio->s_cdc, full.result.pAudio->s_cdc);
            }
            if (p.rc == 1) {
                EXPECT_EQ(p.result.iDuration, full.result.iDuration);
            }
        }
    }
}
