// The QuickTime/ISO atom reader: the top-level walk, headers, sample entries by track handler,
// AAC configurations, fragmented movies, real files made by ffmpeg, and truncated copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "probe/io/byte_order.h"
#include "probe/io/file_io.h"
#include "probe/media_probe.h"
#include "probe/containers/quicktime_esds.h"
#include "probe/containers/quicktime_parser.h"
#include "probe/streams/dolby_audio_config.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

// ---- atom building -------------------------------------------------------------------------

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Atom(std::string_view type, const Bytes& payload = {}) {
    return ByteBuilder().be32(static_cast<uint32_t>(8 + payload.size())).str(type).raw(payload);
}

Bytes Mvhd(uint32_t timescale, uint32_t duration) {
    // version/flags, creation and modification times, timescale, duration, then rate, volume,
    // matrix and the rest (100 bytes in all).
    return Atom("mvhd", ByteBuilder().be32(0).be32(0).be32(0).be32(timescale).be32(duration).zeros(80));
}

Bytes Mdhd(uint32_t timescale, uint32_t duration) {
    return Atom("mdhd", ByteBuilder().be32(0).be32(0).be32(0).be32(timescale).be32(duration).be16(0x55C4).be16(0));
}

// Version 1 headers: 64-bit creation and modification times, then the timescale and a 64-bit
// duration.
Bytes MvhdV1(uint32_t timescale, uint64_t duration) {
    return Atom("mvhd", ByteBuilder().u8(1).be24(0).be64(0).be64(0).be32(timescale).be64(duration).zeros(80));
}

Bytes MdhdV1(uint32_t timescale, uint64_t duration) {
    return Atom("mdhd", ByteBuilder().u8(1).be24(0).be64(0).be64(0).be32(timescale).be64(duration).be16(0x55C4).be16(0));
}

// Width and height are 16.16 fixed point at offsets 76 and 80; version 1 widens the times and the
// duration to 64 bits, which moves them to 88 and 92.
Bytes Tkhd(uint32_t trackId, uint32_t width = 0, uint32_t height = 0, bool version1 = false) {
    ByteBuilder b;
    b.u8(version1 ? 1 : 0).be24(3);
    if (version1)
        b.be64(0).be64(0).be32(trackId).be32(0).be64(0);
    else
        b.be32(0).be32(0).be32(trackId).be32(0).be32(0);
    return Atom("tkhd", b.zeros(8 + 4 + 4 + 36).be32(width << 16).be32(height << 16));
}

Bytes Hdlr(std::string_view handler, std::string_view component = std::string_view("\0\0\0\0", 4)) {
    return Atom("hdlr", ByteBuilder().be32(0).str(component).str(handler).zeros(12).u8(0));
}

Bytes Stts(std::initializer_list<std::pair<uint32_t, uint32_t>> runs) {
    ByteBuilder b;
    b.be32(0).be32(static_cast<uint32_t>(runs.size()));
    for (auto [count, delta] : runs) b.be32(count).be32(delta);
    return Atom("stts", b);
}

Bytes Stsd(std::initializer_list<Bytes> entries) {
    ByteBuilder b;
    b.be32(0).be32(static_cast<uint32_t>(entries.size()));
    for (const Bytes& e : entries) b.raw(e);
    return Atom("stsd", b);
}

Bytes VideoEntry(std::string_view format, uint32_t vendor, uint16_t width = 160, uint16_t height = 120) {
    ByteBuilder body;
    body.be16(0).be16(0).be32(vendor).be32(0).be32(0).be16(width).be16(height).be32(0x480000).be32(0x480000);
    body.be32(0).be16(1).zeros(32).be16(24).be16(0xFFFF);
    return Atom(format, Cat({ByteBuilder().zeros(6).be16(1), body}));
}

// A sound sample description; version 1 adds QuickTime's four packet fields.
Bytes AudioEntry(std::string_view format, uint32_t vendor, uint16_t channels, uint32_t rate,
                 const Bytes& extensions = {}, uint16_t version = 0) {
    ByteBuilder b;
    b.zeros(6).be16(1).be16(version).be16(0).be32(vendor).be16(channels).be16(16).be16(0).be16(0).be32(rate << 16);
    if (version == 1) b.be32(1024).be32(0).be32(2).be32(2);
    b.raw(extensions);
    return Atom(format, b);
}

// A version 2 sound description: placeholders (3 channels, 16 bits, 1 Hz) in the old fields, then
// the structure size, the rate as a 64-bit float, the channel count and the PCM fields.
Bytes AudioEntryV2(std::string_view format, uint32_t channels, double rate, const Bytes& extensions = {}) {
    ByteBuilder b;
    b.zeros(6).be16(1).be16(2).be16(0).be32(0).be16(3).be16(16).be16(0xFFFE).be16(0).be32(1 << 16);
    b.be32(72).be64(std::bit_cast<uint64_t>(rate)).be32(channels).be32(0x7F000000).be32(16).be32(12).be32(4).be32(1);
    b.raw(extensions);
    return Atom(format, b);
}

// An elementary stream descriptor holding `config`; `longLengths` writes each descriptor length
// in four bytes, as some muxers do.
Bytes Esds(const Bytes& config, uint8_t objectType = 0x40, bool longLengths = false) {
    auto descriptor = [&](uint8_t tag, const Bytes& body) {
        ByteBuilder b;
        b.u8(tag);
        if (longLengths) b.raw({0x80, 0x80, 0x80});
        b.u8(static_cast<uint8_t>(body.size())).raw(body);
        return Bytes(b);
    };
    const Bytes decoderConfig = Cat({ByteBuilder().u8(objectType).u8(0x15).be24(0).be32(0).be32(0),
                                     descriptor(0x05, config)});
    const Bytes es = Cat({ByteBuilder().be16(1).u8(0), descriptor(0x04, decoderConfig), descriptor(0x06, {0x02})});
    return Atom("esds", Cat({ByteBuilder().be32(0), descriptor(0x03, es)}));
}

// A track: header, media header, handler (none when empty) and a sample table.
Bytes Trak(const Bytes& tkhd, const Bytes& mdhd, const Bytes& hdlr, const Bytes& stsd, const Bytes& stts = {}) {
    return Atom("trak", Cat({tkhd, Atom("mdia", Cat({mdhd, hdlr, Atom("minf", Atom("stbl", Cat({stsd, stts})))}))}));
}

Bytes Ftyp() { return Atom("ftyp", ByteBuilder().str("isom").be32(0x200).str("isomiso2mp41")); }

Bytes Mdat(std::size_t n = 64) { return Atom("mdat", ByteBuilder().fill(n, 0x11)); }

// AudioSpecificConfig bits: {width, value} fields, most significant first, padded to a byte.
Bytes Bits(std::initializer_list<std::pair<int, uint32_t>> fields) {
    Bytes out;
    int used = 8;
    for (auto [width, value] : fields)
        for (int i = width - 1; i >= 0; --i) {
            if (used == 8) {
                out.push_back(0);
                used = 0;
            }
            out.back() |= static_cast<uint8_t>(((value >> i) & 1u) << (7 - used));
            ++used;
        }
    return out;
}

// The usual 2-second audio and video tracks.
Bytes VideoTrack(uint32_t id = 1, std::string_view format = "avc1") {
    return Trak(Tkhd(id, 160, 120), Mdhd(12800, 25600), Hdlr("vide"), Stsd({VideoEntry(format, 0)}), Stts({{50, 512}}));
}
Bytes AudioTrack(uint32_t id = 2, const Bytes& entry = AudioEntry("mp4a", 0, 2, 44100, Esds({0x12, 0x10}))) {
    return Trak(Tkhd(id), Mdhd(44100, 88200), Hdlr("soun"), Stsd({entry}), Stts({{86, 1024}, {1, 136}}));
}

struct Parsed {
    int rc = 0;
    MediaProbeResult r;
};

Parsed Parse(const Bytes& file, int tagLength = 0) {
    MemFile f(file);
    Parsed p;
    p.r.iTagLength = tagLength;
    p.r.llFileLength = static_cast<int64_t>(file.size());
    p.rc = QuicktimeParseFile(f.get(), &p.r);
    return p;
}

std::string AudioCodec(const MediaProbeResult& r) { return r.pAudio ? r.pAudio->s_cdc : "(none)"; }
std::string VideoCodec(const MediaProbeResult& r) { return r.pVideo ? r.pVideo->s_cdc : "(none)"; }

}  // namespace

// ---- the top-level walk and the headers ----------------------------------------------------

TEST(QuicktimeWalk, AudioAndVideoFileFillsEveryField) {
    const Bytes file = Cat({Ftyp(), Mdat(1000), Atom("moov", Cat({Mvhd(1000, 2000), VideoTrack(), AudioTrack()}))});
    MemFile f(file);
    std::fseek(f.get(), 5, SEEK_SET);
    MediaProbeResult r;
    r.llFileLength = static_cast<int64_t>(file.size());
    ASSERT_EQ(QuicktimeParseFile(f.get(), &r), 1);
    EXPECT_EQ(FileTell64(f.get()), 5);  // the caller's position comes back
    EXPECT_EQ(r.iDuration, 2);
    EXPECT_DOUBLE_EQ(r.dFrameRate, 25.0);
    EXPECT_EQ(r.iBitrate, static_cast<int>(file.size() * 8 / 2 / 1024));
    const int64_t mdatAt = static_cast<int64_t>(Ftyp().size());
    EXPECT_EQ(r.iDataBegin, mdatAt);
    EXPECT_EQ(r.llDataEnd, mdatAt + 1008);
    ASSERT_TRUE(r.pAudio && r.pVideo);
    EXPECT_STREQ(r.pAudio->s_cdc, "mp4a");
    EXPECT_EQ(r.pAudio->i_val0, 44100);
    EXPECT_EQ(r.pAudio->i_val2, 2);
    EXPECT_STREQ(r.pVideo->s_cdc, "avc1");
    EXPECT_EQ(r.pVideo->i_val0, 160);
    EXPECT_EQ(r.pVideo->i_val1, 120);
}

TEST(QuicktimeWalk, MissingArgumentsFail) {
    MemFile f(Cat({Ftyp(), Mdat()}));
    MediaProbeResult r;
    EXPECT_EQ(QuicktimeParseFile(nullptr, &r), 0);
    EXPECT_EQ(QuicktimeParseFile(f.get(), nullptr), 0);
}

TEST(QuicktimeWalk, MovieHeaderWinsAndMediaHeaderFillsShortDurations) {
    struct Case {
        const char* what;
        uint32_t movieScale, movieDuration, mediaScale, mediaDuration;
        int expected;
    } cases[] = {
        {"movie header says 7 s", 1000, 7000, 44100, 441000, 7},
        {"movie header says 1 s: the media header fills in", 600, 900, 44100, 441000, 10},
        {"movie header says 0 s: the media header fills in", 1000, 0, 8000, 24000, 3},
        {"no movie timescale: the media header alone", 0, 5000, 8000, 40000, 5},
    };
    for (const Case& c : cases) {
        const Bytes track = Trak(Tkhd(1), Mdhd(c.mediaScale, c.mediaDuration), Hdlr("soun"),
                                 Stsd({AudioEntry("sowt", 0, 2, 8000)}));
        const Parsed p = Parse(Cat({Atom("moov", Cat({Mvhd(c.movieScale, c.movieDuration), track})), Mdat()}));
        EXPECT_EQ(p.r.iDuration, c.expected) << c.what;
    }
}

// Version 1 movie and media headers (long recordings, audiobooks): the timescale and a 64-bit
// duration 12 bytes further on than in version 0.
TEST(QuicktimeWalk, VersionOneHeadersHave64BitTimes) {
    const Bytes mdhd0 = Mdhd(44100, 441000);  // 10 s
    struct Case {
        const char* what;
        Bytes mvhd, mdhd;
        int expected;
    } cases[] = {
        {"version 1 movie header, 2 hours", MvhdV1(1000, 7200000), mdhd0, 7200},
        {"a duration beyond 32 bits", MvhdV1(1000, 5000000000), mdhd0, 5000000},
        {"seconds beyond 32 bits are held", MvhdV1(1, uint64_t{1} << 40), mdhd0, 2147483647},
        {"version 1 media header fills in", Mvhd(1000, 500), MdhdV1(48000, 48000ull * 40000), 40000},
        {"both version 1", MvhdV1(600, 600ull * 90000), MdhdV1(44100, 44100ull * 89999), 90000},
        {"a version 1 movie header too short for its fields", Atom("mvhd", ByteBuilder().u8(1).zeros(27)), mdhd0, 10},
    };
    for (const Case& c : cases) {
        const Bytes track = Trak(Tkhd(1), c.mdhd, Hdlr("soun"), Stsd({AudioEntry("sowt", 0, 2, 44100)}));
        const Parsed p = Parse(Cat({Atom("moov", Cat({c.mvhd, track})), Mdat()}));
        EXPECT_EQ(p.r.iDuration, c.expected) << c.what;
    }
}

TEST(QuicktimeWalk, VersionOneTrackHeaderGivesThePictureSize) {
    const Bytes track = Trak(Tkhd(1, 1920, 1080, true), MdhdV1(90000, 90000ull * 60), Hdlr("vide"),
                             Stsd({VideoEntry("avc1", 0)}), Stts({{1500, 3600}}));
    const Parsed p = Parse(Atom("moov", Cat({MvhdV1(1000, 60000), track})));
    EXPECT_EQ(p.r.iDuration, 60);
    EXPECT_DOUBLE_EQ(p.r.dFrameRate, 25.0);
    ASSERT_TRUE(p.r.pVideo);
    EXPECT_EQ(p.r.pVideo->i_val0, 1920);
    EXPECT_EQ(p.r.pVideo->i_val1, 1080);
}

TEST(QuicktimeWalk, LargestTrackHeaderSizeWins) {
    const Bytes second = Trak(Tkhd(2, 320, 90), Mdhd(600, 1200), Hdlr("vide"), Stsd({VideoEntry("avc1", 0)}));
    const Parsed p = Parse(Atom("moov", Cat({Mvhd(600, 1200), VideoTrack(), second})));
    ASSERT_TRUE(p.r.pVideo);
    EXPECT_EQ(p.r.pVideo->i_val0, 320);
    EXPECT_EQ(p.r.pVideo->i_val1, 120);
}

TEST(QuicktimeWalk, ShortHeaderAtomsAreIgnored) {
    const Parsed p = Parse(Atom("moov", Cat({Atom("mvhd", ByteBuilder().be32(0).be32(0).be32(1000)),
                                             Trak(Atom("tkhd", ByteBuilder().zeros(40)), Mdhd(1000, 4000),
                                                  Hdlr("vide"), Stsd({VideoEntry("avc1", 0)}))})));
    EXPECT_EQ(p.rc, 1);
    EXPECT_EQ(p.r.iDuration, 4);  // from the media header, the short movie header said nothing
    ASSERT_TRUE(p.r.pVideo);
    EXPECT_EQ(p.r.pVideo->i_val0, 0);  // the short track header gave no size
}

TEST(QuicktimeWalk, MdatRunningPastTheEndStopsTheWalk) {
    // A truncated download: the mdat claims more than the file holds, the moov after it is lost.
    Bytes file = Cat({Ftyp(), Atom("moov", Mvhd(1000, 3000)), Mdat(100)});
    const std::size_t mdatAt = file.size() - 108;
    ByteBuilder patched;
    patched.raw(file).patchBe32(mdatAt, 5000);
    const Parsed p = Parse(patched.bytes());
    EXPECT_EQ(p.rc, 1);
    EXPECT_EQ(p.r.iDuration, 3);
    EXPECT_EQ(p.r.iDataBegin, 0x50000);
    EXPECT_EQ(p.r.llDataEnd, static_cast<int64_t>(file.size()));  // length - 0x50000 is not positive
}

TEST(QuicktimeWalk, StopsAtUnwalkableSizes) {
    struct Case {
        const char* what;
        Bytes bad;
    } cases[] = {
        {"size 0 (to the end of the file)", ByteBuilder().be32(0).str("moov").zeros(200)},
        {"size smaller than a header", ByteBuilder().be32(4).str("moov").zeros(200)},
        {"64-bit size smaller than its header", ByteBuilder().be32(1).str("moov").be64(12).zeros(200)},
        {"size beyond the file", ByteBuilder().be32(100000).str("moov").zeros(200)},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(Cat({Atom("moov", Mvhd(1000, 4000)), c.bad, Atom("moov", Mvhd(1000, 9000))}));
        EXPECT_EQ(p.rc, 1) << c.what;
        EXPECT_EQ(p.r.iDuration, 4) << c.what;  // what came before stays; the later moov is not read
    }
}

TEST(QuicktimeWalk, SixtyFourBitSizesAtTheTopLevel) {
    const Bytes moov = Cat({Mvhd(1000, 6000), VideoTrack()});
    const Bytes file = Cat({Ftyp(), ByteBuilder().be32(1).str("moov").be64(16 + moov.size()).raw(moov),
                            ByteBuilder().be32(1).str("mdat").be64(16 + 40).zeros(40)});
    const Parsed p = Parse(file);
    EXPECT_EQ(p.r.iDuration, 6);
    EXPECT_EQ(VideoCodec(p.r), "avc1");
    EXPECT_EQ(p.r.iDataBegin, static_cast<int64_t>(file.size() - 56));
    EXPECT_EQ(p.r.llDataEnd, static_cast<int64_t>(file.size()));
}

TEST(QuicktimeWalk, StartsAfterTheTagAndCountsItOutOfTheBitRate) {
    const Bytes tag = ByteBuilder().str("ID3").raw({3, 0, 0, 0, 0, 0, 20}).zeros(20);
    const Bytes file = Cat({tag, Ftyp(), Atom("moov", Cat({Mvhd(1000, 1000), AudioTrack()})), Mdat(4000)});
    const Parsed p = Parse(file, 30);
    EXPECT_EQ(p.r.iDuration, 2);  // 1 s from the movie header, so the media header's 2 s fill in
    EXPECT_EQ(p.r.iBitrate, static_cast<int>((file.size() - 30) * 8 / 2 / 1024));
    EXPECT_EQ(AudioCodec(p.r), "mp4a");
}

TEST(QuicktimeWalk, EmptyChildEndsItsContainer) {
    // An 8-byte child ends the walk of its container: the media after the empty "edts" is not read.
    const Bytes stbl = Atom("stbl", Stsd({VideoEntry("avc1", 0)}));
    const Bytes track = Atom("trak", Cat({Tkhd(1, 64, 48), Atom("edts"),
                                          Atom("mdia", Cat({Mdhd(600, 6000), Hdlr("vide"), Atom("minf", stbl)}))}));
    const Parsed p = Parse(Atom("moov", Cat({Mvhd(1000, 1000), track})));
    EXPECT_EQ(p.r.iDuration, 1);
    ASSERT_TRUE(p.r.pVideo);  // the track header before it was read, the sample entry was not
    EXPECT_EQ(p.r.pVideo->i_val0, 64);
    EXPECT_STREQ(p.r.pVideo->s_cdc, "");
}

TEST(QuicktimeWalk, DeepNestingIsNotFollowed) {
    // Thousands of nested containers must not exhaust the stack; the movie header at the bottom
    // is out of reach, the one at the top is read.
    constexpr uint32_t kLevels = 100000;
    const Bytes deepest = Mvhd(1000, 9000);
    ByteBuilder nested;
    for (uint32_t i = 0; i < kLevels; ++i)
        nested.be32(8 * (kLevels - i) + static_cast<uint32_t>(deepest.size())).str("udta");
    nested.raw(deepest);
    const Parsed p = Parse(Atom("moov", Cat({Mvhd(1000, 3000), nested.bytes()})));
    EXPECT_EQ(p.rc, 1);
    EXPECT_EQ(p.r.iDuration, 3);
}

TEST(QuicktimeWalk, TopLevelAtomOver64MiBStopsTheWalk) {
    // A sparse file holds a real 65 MiB moov without writing it.
    TempDir dir;
    const std::string path = dir.file("big.mp4");
    const Bytes head = Cat({Ftyp(), Atom("moov", Mvhd(1000, 5000))});
    const uint32_t bigSize = 65u << 20;
    WriteFile(path, Cat({head, ByteBuilder().be32(bigSize).str("moov"), Mvhd(1000, 7000)}));
    std::filesystem::resize_file(path, head.size() + bigSize + 100);
    InputFile f(path.c_str());
    ASSERT_TRUE(f);
    MediaProbeResult r;
    r.llFileLength = FileLength64(f.get());
    EXPECT_EQ(QuicktimeParseFile(f.get(), &r), 1);
    EXPECT_EQ(r.iDuration, 5);
}

TEST(QuicktimeWalk, ShortOrOddSampleEntriesAreSkipped) {
    // An entry whose length is below 17 is passed over by 16 bytes; the next one is read.
    const Bytes junk = ByteBuilder().be32(3).str("junk").zeros(8);
    const Bytes entries = Cat({ByteBuilder().be32(0).be32(3), junk, AudioEntry("samr", 0, 1, 8000),
                               ByteBuilder().be32(500).str("cut!").zeros(10)});
    const Bytes track = Trak(Tkhd(1), Mdhd(8000, 16000), Hdlr("soun"), Atom("stsd", entries));
    const Parsed p = Parse(Atom("moov", Cat({Mvhd(1000, 2000), track})));
    EXPECT_EQ(AudioCodec(p.r), "samr");
    EXPECT_EQ(p.r.pAudio->i_val2, 1);
    EXPECT_EQ(p.r.pAudio->i_val0, 8000);
}

TEST(QuicktimeWalk, MpegAudioAtTheStartOfMdat) {
    // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, joint stereo.
    const Bytes frame = ByteBuilder().raw({0xFF, 0xFB, 0x90, 0x44}).zeros(413);
    const Bytes file = Cat({Ftyp(), Atom("mdat", frame)});
    const Parsed p = Parse(file);
    ASSERT_TRUE(p.r.pAudio);
    EXPECT_STREQ(p.r.pAudio->s_cdc, "MPEG1L3");
    EXPECT_EQ(p.r.pAudio->i_val0, 44100);
    EXPECT_EQ(p.r.pAudio->i_val1, 128);
    EXPECT_EQ(p.r.pAudio->i_val2, 2);
    EXPECT_EQ(p.r.iBitrate, 128);
    EXPECT_EQ(p.r.iDuration, 0);  // 453 bytes at 128 kbit/s
    EXPECT_FALSE(p.r.pVideo);
}

// ---- track kinds by media handler ----------------------------------------------------------

TEST(QuicktimeTracks, KindComesFromTheMediaHandler) {
    const Bytes mp4a = AudioEntry("mp4a", 0, 2, 44100, Esds({0x12, 0x10}));
    auto textTrack = [](uint32_t id, std::string_view handler, std::string_view format) {
        // Skipped tracks may carry a size and their own timing; neither counts.
        return Trak(Tkhd(id, 1920, 1080), Mdhd(1000, 2000), Hdlr(handler), Stsd({AudioEntry(format, 0, 1, 1000)}),
                    Stts({{999, 1}}));
    };
    struct Case {
        const char* what;
        Bytes tracks;
        std::string audio, video;
    } cases[] = {
        {"H.263 with a zero vendor is video",
         Trak(Tkhd(1, 176, 144), Mdhd(600, 1200), Hdlr("vide"), Stsd({VideoEntry("s263", 0)})), "(none)", "s263"},
        {"HEVC with a zero vendor is video",
         Trak(Tkhd(1, 176, 144), Mdhd(600, 1200), Hdlr("vide"), Stsd({VideoEntry("hvc1", 0)})), "(none)", "hvc1"},
        {"VP9 with a zero vendor is video",
         Trak(Tkhd(1, 176, 144), Mdhd(600, 1200), Hdlr("vide"), Stsd({VideoEntry("vp09", 0)})), "(none)", "vp09"},
        {"sound with a vendor is audio",
         Trak(Tkhd(1), Mdhd(600, 1200), Hdlr("soun", "mhlr"), Stsd({AudioEntry("sowt", 0x6170706C, 2, 48000)})),
         "sowt", "(none)"},
        {"a QuickTime component type before the handler",
         Trak(Tkhd(1, 176, 144), Mdhd(600, 1200), Hdlr("vide", "mhlr"), Stsd({VideoEntry("SVQ3", 0)})), "(none)",
         "SVQ3"},
        {"a timecode track after the media tracks is skipped",
         Cat({VideoTrack(), AudioTrack(2, mp4a), textTrack(3, "tmcd", "tmcd")}), "mp4a", "avc1"},
        {"a chapter text track is skipped", Cat({VideoTrack(), AudioTrack(2, mp4a), textTrack(3, "text", "text")}),
         "mp4a", "avc1"},
        {"subtitle, hint and metadata tracks are skipped",
         Cat({textTrack(1, "sbtl", "tx3g"), textTrack(2, "hint", "rtp "), textTrack(3, "meta", "mebx")}), "(none)",
         "(none)"},
        {"without a handler the vendor field decides (zero: audio)",
         Trak(Tkhd(1), Mdhd(600, 1200), {}, Stsd({AudioEntry("ulaw", 0, 1, 8000)})), "ulaw", "(none)"},
        {"without a handler the vendor field decides (set: video)",
         Trak(Tkhd(1, 176, 144), Mdhd(600, 1200), {}, Stsd({VideoEntry("cvid", 0x6170706C)})), "(none)", "cvid"},
        {"without a handler avc1 with a zero vendor is video with an empty audio record",
         Trak(Tkhd(1, 176, 144), Mdhd(600, 1200), {}, Stsd({VideoEntry("avc1", 0)})), "", "avc1"},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(Cat({Ftyp(), Atom("moov", Cat({Mvhd(1000, 2000), c.tracks})), Mdat()}));
        EXPECT_EQ(p.rc, 1) << c.what;
        EXPECT_EQ(AudioCodec(p.r), c.audio) << c.what;
        EXPECT_EQ(VideoCodec(p.r), c.video) << c.what;
        if (p.r.pVideo) {
            EXPECT_LT(p.r.pVideo->i_val0, 1920) << c.what;
        }
    }
}

TEST(QuicktimeTracks, OnlyTheHandlerDirectlyInMdiaCounts) {
    // QuickTime's data handler inside "minf" is no media handler: the vendor rule applies.
    const Bytes minf = Atom("minf", Cat({Hdlr("alis", "dhlr"), Atom("stbl", Stsd({VideoEntry("jpeg", 0)}))}));
    const Bytes track = Atom("trak", Cat({Tkhd(1, 64, 48), Atom("mdia", Cat({Mdhd(600, 1200), minf}))}));
    const Parsed p = Parse(Atom("moov", Cat({Mvhd(1000, 2000), track})));
    EXPECT_EQ(AudioCodec(p.r), "jpeg");  // zero vendor, no media handler: taken as sound
    EXPECT_FALSE(p.r.pVideo && p.r.pVideo->s_cdc[0]);
}

// ---- frame rate ----------------------------------------------------------------------------

TEST(QuicktimeFrameRate, FromTheFirstVideoTrack) {
    const Bytes secondVideo =
        Trak(Tkhd(3, 160, 120), Mdhd(600, 1200), Hdlr("vide"), Stsd({VideoEntry("mp4v", 0)}), Stts({{60, 20}}));
    const Bytes noHandlerVideo =
        Trak(Tkhd(4, 160, 120), Mdhd(600, 1200), {}, Stsd({VideoEntry("SVQ1", 0x6170706C)}), Stts({{30, 40}}));
    struct Case {
        const char* what;
        Bytes movie;
        double rate;
    } cases[] = {
        {"audio track first", Cat({Mvhd(1000, 2000), AudioTrack(), VideoTrack()}), 25.0},
        {"a second video track does not count", Cat({Mvhd(1000, 2000), VideoTrack(), secondVideo}), 25.0},
        {"a video track found by its vendor field", Cat({Mvhd(1000, 2000), AudioTrack(), noHandlerVideo, VideoTrack()}),
         15.0},
        // Samples per whole second: 37 samples over 1.5 s, whose whole part is 1.
        {"whole seconds", Cat({Mvhd(1000, 1500),
                               Trak(Tkhd(1, 64, 48), Mdhd(1000, 1500), Hdlr("vide"), Stsd({VideoEntry("avc1", 0)}),
                                    Stts({{36, 40}, {1, 60}}))}),
         37.0},
        {"no duration, no frame rate", Cat({Mvhd(1000, 0), Trak(Tkhd(1, 64, 48), Mdhd(1000, 0), Hdlr("vide"),
                                                                 Stsd({VideoEntry("avc1", 0)}), Stts({{36, 40}}))}),
         0.0},
        {"audio only", Cat({Mvhd(1000, 2000), AudioTrack()}), 0.0},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(Atom("moov", c.movie));
        EXPECT_DOUBLE_EQ(p.r.dFrameRate, c.rate) << c.what;
    }
}

// ---- AAC channels and sample rate from the decoder configuration ---------------------------

TEST(QuicktimeAac, AudioSpecificConfigs) {
    struct Case {
        const char* what;
        Bytes config;
        int channels, rate;
    } cases[] = {
        {"AAC LC stereo 44.1 kHz", Bits({{5, 2}, {4, 4}, {4, 2}}), 2, 44100},
        {"AAC LC mono 22.05 kHz", Bits({{5, 2}, {4, 7}, {4, 1}}), 1, 22050},
        {"5.1 at 48 kHz", Bits({{5, 2}, {4, 3}, {4, 6}}), 6, 48000},
        {"configuration 7 is 7.1", Bits({{5, 2}, {4, 3}, {4, 7}}), 8, 48000},
        {"explicit sample rate", Bits({{5, 2}, {4, 15}, {24, 37800}, {4, 1}}), 1, 37800},
        {"reserved rate index", Bits({{5, 2}, {4, 13}, {4, 2}}), 2, 0},
        {"HE-AAC reports the SBR rate", Bits({{5, 5}, {4, 6}, {4, 2}, {4, 3}, {5, 2}}), 2, 48000},
        {"parametric stereo makes mono stereo", Bits({{5, 29}, {4, 6}, {4, 1}, {4, 3}, {5, 2}}), 2, 48000},
        {"escaped object type", Bits({{5, 31}, {6, 10}, {4, 3}, {4, 2}}), 2, 48000},
        // AAC LC 24 kHz mono, then SBR (sync 0x2B7, type 5, 48 kHz) and parametric stereo (sync
        // 0x548) signalled after its GASpecificConfig: HE-AAC v2, two channels at 48 kHz.
        {"SBR and PS signalled compatibly",
         Bits({{5, 2}, {4, 6}, {4, 1}, {3, 0}, {11, 0x2B7}, {5, 5}, {1, 1}, {4, 3}, {11, 0x548}, {1, 1}}), 2, 48000},
        {"SBR without PS signalled compatibly", Bits({{5, 2}, {4, 6}, {4, 1}, {3, 0}, {11, 0x2B7}, {5, 5}, {1, 1}, {4, 3}}),
         1, 48000},
        {"SBR flag off: the core's rate", Bits({{5, 2}, {4, 6}, {4, 1}, {3, 0}, {11, 0x2B7}, {5, 5}, {1, 0}, {4, 3}}), 1,
         24000},
        // Configuration 0: the program config element lays out a mono and a pair in front, a
        // pair at the back and one LFE.
        {"program config element",
         Bits({{5, 2}, {4, 4}, {4, 0}, {1, 0}, {1, 0}, {1, 0},                                // GA config
               {4, 0}, {2, 1}, {4, 4}, {4, 2}, {4, 0}, {4, 1}, {2, 1}, {3, 0}, {4, 0},         // counts
               {1, 0}, {1, 0}, {1, 0},                                                       // mixdowns
               {1, 0}, {4, 0}, {1, 1}, {4, 1}, {1, 1}, {4, 2}, {4, 0}}),                      // elements
         6, 44100},
    };
    for (const Case& c : cases) {
        AacAudioConfig out;
        ASSERT_TRUE(ReadAudioSpecificConfig(c.config, &out)) << c.what;
        EXPECT_EQ(out.channels, c.channels) << c.what;
        EXPECT_EQ(out.sampleRate, c.rate) << c.what;
    }
    AacAudioConfig out;
    EXPECT_FALSE(ReadAudioSpecificConfig(Bytes{0x12}, &out));  // ends before the channel configuration
    EXPECT_FALSE(ReadAudioSpecificConfig(Bytes{}, &out));
}

TEST(QuicktimeAac, SampleEntryTakesChannelsFromEsds) {
    const Bytes mono = Bits({{5, 2}, {4, 7}, {4, 1}});  // 22.05 kHz mono
    const Bytes wave = Atom("wave", Cat({Atom("frma", ByteBuilder().str("mp4a")), Esds(mono), ByteBuilder().zeros(8)}));
    struct Case {
        const char* what;
        Bytes entry;
        int channels, rate;
    } cases[] = {
        {"ISO entry with a fixed 2", AudioEntry("mp4a", 0, 2, 22050, Esds(mono)), 1, 22050},
        {"four-byte descriptor lengths", AudioEntry("mp4a", 0, 2, 22050, Esds(mono, 0x40, true)), 1, 22050},
        {"a zero entry rate comes from the configuration", AudioEntry("mp4a", 0, 2, 0, Esds(mono)), 1, 22050},
        {"the entry's own rate stays", AudioEntry("mp4a", 0, 2, 44100, Esds(mono)), 1, 44100},
        {"QuickTime version 1 entry with esds inside wave", AudioEntry("mp4a", 0, 2, 22050, wave, 1), 1, 22050},
        {"MPEG-2 AAC LC object type", AudioEntry("mp4a", 0, 2, 22050, Esds(mono, 0x67)), 1, 22050},
        {"MP3 in mp4a has no AAC configuration", AudioEntry("mp4a", 0, 2, 44100, Esds({0x12, 0x10}, 0x6B)), 2, 44100},
        {"no esds at all", AudioEntry("mp4a", 0, 2, 44100), 2, 44100},
        {"a broken esds", AudioEntry("mp4a", 0, 2, 44100, Atom("esds", ByteBuilder().be32(0).raw({0x03, 0x7F, 0x00}))),
         2, 44100},
        {"other formats keep the entry", AudioEntry("alac", 0, 2, 44100, Esds(mono)), 2, 44100},
    };
    for (const Case& c : cases) {
        for (bool handler : {true, false}) {
            // A media timescale that is no audio rate leaves the rate to the entry and the configuration.
            const Bytes track = Trak(Tkhd(1), Mdhd(1000, 2000), handler ? Hdlr("soun") : Bytes{}, Stsd({c.entry}));
            const Parsed p = Parse(Atom("moov", Cat({Mvhd(1000, 2000), track})));
            ASSERT_TRUE(p.r.pAudio) << c.what;
            EXPECT_EQ(p.r.pAudio->i_val2, c.channels) << c.what << (handler ? "" : " (no handler)");
            EXPECT_EQ(p.r.pAudio->i_val0, c.rate) << c.what << (handler ? "" : " (no handler)");
        }
    }
}

// ---- sound descriptions and media rates --------------------------------------------------------

TEST(QuicktimeSound, VersionTwoDescriptionStatesRateAndChannels) {
    const Bytes mono22k = Bits({{5, 2}, {4, 7}, {4, 1}});
    struct Case {
        const char* what;
        Bytes entry;
        int channels, rate;
    } cases[] = {
        {"PCM, 6 channels at 100 kHz", AudioEntryV2("lpcm", 6, 100000.0), 6, 100000},
        {"a fraction of a hertz is cut", AudioEntryV2("lpcm", 2, 37800.5), 2, 37800},
        {"AAC takes its channels from the configuration", AudioEntryV2("mp4a", 2, 37800.0, Esds(mono22k)), 1, 37800},
        {"a rate that is no number", AudioEntryV2("lpcm", 2, std::numeric_limits<double>::quiet_NaN()), 2, 0},
        {"a rate beyond 32 bits", AudioEntryV2("lpcm", 2, 1e300), 2, 0},
        {"a negative rate", AudioEntryV2("lpcm", 2, -44100.0), 2, 0},
        {"version 0 keeps its own fields", AudioEntry("sowt", 0, 2, 44100), 2, 44100},
    };
    for (const Case& c : cases) {
        // Media timescale 1000 is no audio rate, so the description alone decides.
        const Bytes track = Trak(Tkhd(1), Mdhd(1000, 2000), Hdlr("soun"), Stsd({c.entry}));
        const Parsed p = Parse(Atom("moov", Cat({Mvhd(1000, 2000), track})));
        ASSERT_TRUE(p.r.pAudio) << c.what;
        EXPECT_EQ(p.r.pAudio->i_val2, c.channels) << c.what;
        EXPECT_EQ(p.r.pAudio->i_val0, c.rate) << c.what;
    }
}

TEST(QuicktimeSound, StandardMediaTimescaleIsTheRate) {
    // AAC LC at 22.05 kHz: the core of an HE-AAC stream signalled only implicitly.
    const Bytes core22k = Bits({{5, 2}, {4, 7}, {4, 2}});
    struct Case {
        const char* what;
        uint32_t timescale;
        Bytes entry;
        int rate;
    } cases[] = {
        {"HE-AAC: the output rate, not the core's", 44100, AudioEntry("mp4a", 0, 2, 22050, Esds(core22k)), 44100},
        {"HE-AAC with a zero entry rate", 48000, AudioEntry("mp4a", 0, 2, 0, Esds(core22k)), 48000},
        {"a stale entry rate", 32000, AudioEntry("mp4a", 0, 2, 44100, Esds(core22k)), 32000},
        {"other formats too", 11025, AudioEntry("sowt", 0, 2, 44100), 11025},
        {"a version 2 entry", 192000, AudioEntryV2("lpcm", 2, 96000.0), 192000},
        {"timescale 90000 is no audio rate: the entry", 90000, AudioEntry("mp4a", 0, 2, 44100, Esds(core22k)), 44100},
        {"timescale 44000 is no audio rate: the entry", 44000, AudioEntry("sowt", 0, 2, 22050), 22050},
        {"no audio rate and no entry rate: the configuration", 600, AudioEntry("mp4a", 0, 2, 0, Esds(core22k)), 22050},
    };
    for (const Case& c : cases) {
        for (bool handler : {true, false}) {
            const Bytes track = Trak(Tkhd(1), Mdhd(c.timescale, c.timescale * 2), handler ? Hdlr("soun") : Bytes{},
                                     Stsd({c.entry}));
            const Parsed p = Parse(Atom("moov", Cat({Mvhd(1000, 2000), track})));
            ASSERT_TRUE(p.r.pAudio) << c.what;
            EXPECT_EQ(p.r.pAudio->i_val0, c.rate) << c.what << (handler ? "" : " (no handler)");
        }
    }
    // Every standard rate, and one just beside it.
    for (const uint32_t rate : {8000u, 11025u, 12000u, 16000u, 22050u, 24000u, 32000u, 44100u, 48000u, 64000u, 88200u,
                                96000u, 176400u, 192000u}) {
        for (const uint32_t timescale : {rate, rate + 1}) {
            const Bytes track = Trak(Tkhd(1), Mdhd(timescale, timescale), Hdlr("soun"), Stsd({AudioEntry("sowt", 0, 2, 7)}));
            const Parsed p = Parse(Atom("moov", Cat({Mvhd(1000, 2000), track})));
            ASSERT_TRUE(p.r.pAudio) << timescale;
            EXPECT_EQ(p.r.pAudio->i_val0, timescale == rate ? static_cast<int>(rate) : 7) << timescale;
        }
    }
}

TEST(QuicktimeSound, EntryAndConfigurationThatAgreeKeepTheirRate) {
    // aac_mono.m4a (AAC LC mono 22,050 Hz; ffprobe: 22050 Hz, mono) with its media time scale set
    // to 48000, as some writers do: entry and AudioSpecificConfig both say 22,050, which stays.
    // At 44100, twice their rate, the time scale is an HE-AAC output rate and wins.
    Bytes file = ReadFile(FixturePath("mp4/aac_mono.m4a"));
    const std::string text(file.begin(), file.end());
    const std::size_t mdhd = text.find("mdhd");
    ASSERT_NE(mdhd, std::string::npos);
    ASSERT_EQ(file[mdhd + 4], 0) << "a version 0 media header";
    const std::size_t timescaleAt = mdhd + 4 + 12;
    ASSERT_EQ(ReadBigEndian(file.data() + timescaleAt, 4), 22050u);
    for (const auto& [timescale, rate] : {std::pair{48000u, 22050}, std::pair{44100u, 44100}, std::pair{22050u, 22050}}) {
        for (int i = 0; i < 4; ++i) file[timescaleAt + static_cast<std::size_t>(i)] = static_cast<uint8_t>(timescale >> (24 - 8 * i));
        const Parsed p = Parse(file);
        ASSERT_TRUE(p.r.pAudio) << timescale;
        EXPECT_EQ(p.r.pAudio->i_val0, rate) << timescale;
        EXPECT_EQ(p.r.pAudio->i_val2, 1) << timescale;
    }
}

TEST(QuicktimeSound, DolbyConfigurationBoxes) {
    struct Case {
        const char* what;
        std::optional<DolbyAudioConfig> (*read)(std::span<const uint8_t>);
        Bytes payload;
        int channels, rate;  // 0 channels: nothing read
    } cases[] = {
        // dac3: fscod, bsid, bsmod, acmod, lfeon, bit_rate_code, reserved
        {"dac3 5.1 (ffmpeg's)", ReadDac3, {0x10, 0x3D, 0x40}, 6, 48000},
        {"dac3 stereo 44.1 kHz", ReadDac3, Bits({{2, 1}, {5, 8}, {3, 0}, {3, 2}, {1, 0}, {5, 10}, {5, 0}}), 2, 44100},
        {"dac3 mono with LFE 32 kHz", ReadDac3, Bits({{2, 2}, {5, 8}, {3, 0}, {3, 1}, {1, 1}, {5, 4}, {5, 0}}), 2, 32000},
        {"dac3 reserved rate", ReadDac3, Bits({{2, 3}, {5, 8}, {3, 0}, {3, 7}, {1, 1}, {5, 4}, {5, 0}}), 0, 0},
        {"dac3 cut", ReadDac3, {0x10}, 0, 0},
        // dec3: data_rate, num_ind_sub, then fscod, bsid, reserved, asvc, bsmod, acmod, lfeon,
        // reserved, num_dep_sub, chan_loc or a reserved bit
        {"dec3 5.1 (ffmpeg's)", ReadDec3, {0x06, 0x00, 0x20, 0x0F, 0x00}, 6, 48000},
        {"dec3 7.1: a dependent substream adds Lrs/Rrs", ReadDec3,
         Bits({{13, 384}, {3, 0}, {2, 0}, {5, 16}, {1, 0}, {1, 0}, {3, 0}, {3, 7}, {1, 1}, {3, 0}, {4, 1}, {9, 0b10}}), 8, 48000},
        {"dec3 5.1 + Lw/Rw + Cvh", ReadDec3,
         Bits({{13, 384}, {3, 0}, {2, 0}, {5, 16}, {1, 0}, {1, 0}, {3, 0}, {3, 7}, {1, 1}, {3, 0}, {4, 2}, {9, 0b010100000}}), 9, 48000},
        {"dec3 cut before the dependent's locations", ReadDec3, {0x06, 0x00, 0x20, 0x0F, 0x02}, 0, 0},
        // dmlp: format_info, peak data rate
        {"dmlp 5.1 (ffmpeg's)", ReadDmlp, {0x00, 0x97, 0xC0, 0x0F, 0x18, 0xFE, 0, 0, 0, 0}, 6, 48000},
        {"dmlp 7.1 at 96 kHz: the 8-channel presentation", ReadDmlp,
         Bits({{4, 1}, {4, 0}, {4, 0}, {5, 0b01111}, {2, 0}, {13, 0b1001111}, {16, 0}}), 8, 96000},
        {"dmlp stereo at 44.1 kHz, no 8-channel presentation", ReadDmlp,
         Bits({{4, 8}, {4, 0}, {4, 0}, {5, 0b00001}, {2, 0}, {13, 0}, {16, 0}}), 2, 44100},
        {"dmlp without a rate", ReadDmlp, Bits({{4, 15}, {4, 0}, {4, 0}, {5, 1}, {2, 0}, {13, 0}, {16, 0}}), 0, 0},
    };
    for (const Case& c : cases) {
        const auto config = c.read(c.payload);
        if (c.channels == 0) {
            EXPECT_FALSE(config) << c.what;
            continue;
        }
        ASSERT_TRUE(config) << c.what;
        EXPECT_EQ(config->channels, c.channels) << c.what;
        EXPECT_EQ(config->sampleRate, c.rate) << c.what;
    }
    // In a sample entry, directly or inside QuickTime's "wave": the entry's 2 channels give way.
    const Bytes dec3 = Atom("dec3", Bits({{13, 384}, {3, 0}, {2, 0}, {5, 16}, {1, 0}, {1, 0}, {3, 0}, {3, 7}, {1, 1}, {3, 0}, {4, 1}, {9, 0b10}}));
    for (const Bytes& extensions : {dec3, Atom("wave", dec3)}) {
        const Bytes track = Trak(Tkhd(1), Mdhd(48000, 96000), Hdlr("soun"), Stsd({AudioEntry("ec-3", 0, 2, 48000, extensions)}));
        const Parsed p = Parse(Atom("moov", Cat({Mvhd(1000, 2000), track})));
        ASSERT_TRUE(p.r.pAudio);
        EXPECT_EQ(p.r.pAudio->i_val2, 8);
        EXPECT_EQ(p.r.pAudio->i_val0, 48000);
    }
    // A box of another codec is not read.
    const Bytes track = Trak(Tkhd(1), Mdhd(48000, 96000), Hdlr("soun"), Stsd({AudioEntry("ac-3", 0, 2, 48000, dec3)}));
    const Parsed p = Parse(Atom("moov", Cat({Mvhd(1000, 2000), track})));
    ASSERT_TRUE(p.r.pAudio);
    EXPECT_EQ(p.r.pAudio->i_val2, 2);
}

// 3GP AMR entries carry a fixed 2 channels; AMR is mono, narrow band at 8 kHz, wide band at 16 kHz.
TEST(QuicktimeSound, AmrIsMonoAtItsFixedRate) {
    struct Case {
        const char* format;
        uint32_t timescale;
        int rate;
    } cases[] = {{"samr", 8000, 8000}, {"sawb", 16000, 16000}, {"samr", 1000, 8000}, {"sawb", 44100, 16000}};
    for (const Case& c : cases) {
        const Bytes entry = AudioEntry(c.format, 0, 2, 8000, Atom("damr", ByteBuilder().str("FFMP").u8(0).be16(0x83FF).u8(0).u8(1)));
        const Bytes track = Trak(Tkhd(1), Mdhd(c.timescale, c.timescale * 3), Hdlr("soun"), Stsd({entry}));
        const Parsed p = Parse(Atom("moov", Cat({Mvhd(1000, 3000), track})));
        ASSERT_TRUE(p.r.pAudio) << c.format << " " << c.timescale;
        EXPECT_STREQ(p.r.pAudio->s_cdc, c.format);
        EXPECT_EQ(p.r.pAudio->i_val2, 1) << c.format << " " << c.timescale;
        EXPECT_EQ(p.r.pAudio->i_val0, c.rate) << c.format << " " << c.timescale;
    }
}

// ---- fragmented movies ---------------------------------------------------------------------

namespace {

Bytes Trex(uint32_t trackId, uint32_t sampleDuration) {
    return Atom("trex", ByteBuilder().be32(0).be32(trackId).be32(1).be32(sampleDuration).be32(0).be32(0));
}

Bytes Tfhd(uint32_t trackId, std::optional<uint32_t> defaultDuration = std::nullopt) {
    ByteBuilder b;
    // Base data offset always; the default duration when given.
    b.u8(0).be24(defaultDuration ? 0x09 : 0x01).be32(trackId).be64(0);
    if (defaultDuration) b.be32(*defaultDuration);
    return Atom("tfhd", b);
}

Bytes Tfdt(uint64_t time, bool version1 = true) {
    return version1 ? Atom("tfdt", ByteBuilder().be32(0x01000000).be64(time))
                    : Atom("tfdt", ByteBuilder().be32(0).be32(static_cast<uint32_t>(time)));
}

// A run with a data offset, and per-sample durations and sizes when `durations` is given.
Bytes Trun(uint32_t count, std::optional<uint32_t> durations = std::nullopt) {
    ByteBuilder b;
    b.u8(0).be24(durations ? 0x301 : 0x201).be32(count).be32(0);
    for (uint32_t i = 0; i < count; ++i) {
        if (durations) b.be32(*durations);
        b.be32(100);
    }
    return Atom("trun", b);
}

Bytes FragmentedMoov(const Bytes& mvexExtra = {}, uint32_t movieDuration = 0) {
    const Bytes video =
        Trak(Tkhd(1, 160, 120), Mdhd(12800, 0), Hdlr("vide"), Stsd({VideoEntry("avc1", 0)}), Stts({}));
    const Bytes audio = Trak(Tkhd(2), Mdhd(44100, 0), Hdlr("soun"),
                             Stsd({AudioEntry("mp4a", 0, 2, 44100, Esds({0x12, 0x10}))}), Stts({}));
    const Bytes chapters = Trak(Tkhd(3), Mdhd(1000, 0), Hdlr("text"), Stsd({AudioEntry("text", 0, 1, 1000)}));
    return Atom("moov", Cat({Mvhd(1000, movieDuration), video, audio, chapters,
                             Atom("mvex", Cat({mvexExtra, Trex(1, 512), Trex(2, 1024), Trex(3, 1000)}))}));
}

// Two one-second fragments of 25 video and 43 audio samples.
Bytes TwoFragments() {
    const Bytes first = Atom("moof", Cat({Atom("mfhd", ByteBuilder().be32(0).be32(1)),
                                          Atom("traf", Cat({Tfhd(1), Tfdt(0), Trun(25)})),
                                          Atom("traf", Cat({Tfhd(2, 1024), Tfdt(0, false), Trun(43)}))}));
    const Bytes second = Atom("moof", Cat({Atom("mfhd", ByteBuilder().be32(0).be32(2)),
                                           Atom("traf", Cat({Tfhd(1), Tfdt(12800), Trun(20, 512), Trun(5)})),
                                           Atom("traf", Cat({Tfhd(2), Tfdt(44032), Trun(43, 1024)})),
                                           // the chapter track's long sample does not count
                                           Atom("traf", Cat({Tfhd(3), Tfdt(0), Trun(1, 9000)}))}));
    return Cat({first, Mdat(), second, Mdat()});
}

}  // namespace

TEST(QuicktimeFragments, DurationAndFrameRateFromTheFragments) {
    const Parsed p = Parse(Cat({Ftyp(), FragmentedMoov(), TwoFragments()}));
    EXPECT_EQ(p.rc, 1);
    EXPECT_EQ(p.r.iDuration, 2);  // video: 12800 + 25 x 512 = 25600 units of 1/12800 s
    EXPECT_DOUBLE_EQ(p.r.dFrameRate, 25.0);
    EXPECT_EQ(AudioCodec(p.r), "mp4a");
    EXPECT_EQ(VideoCodec(p.r), "avc1");
}

TEST(QuicktimeFragments, FragmentsPresentWinOverTheMovieExtendsHeader) {
    // "mehd" says 4 s, the file holds 2 s of fragments (a cut or unfinished recording): what the
    // file holds counts, as ffprobe and mediainfo report it.
    const Bytes mehd = Atom("mehd", ByteBuilder().be32(0x01000000).be64(4000));
    const Parsed cut = Parse(Cat({Ftyp(), FragmentedMoov(mehd), TwoFragments()}));
    EXPECT_EQ(cut.r.iDuration, 2);
    EXPECT_DOUBLE_EQ(cut.r.dFrameRate, 25.0);
    // Without fragments to sum, "mehd" tells; all ones there is unknown.
    const Parsed headerOnly = Parse(Cat({Ftyp(), FragmentedMoov(mehd)}));
    EXPECT_EQ(headerOnly.r.iDuration, 4);
    const Bytes unknown = Atom("mehd", ByteBuilder().be32(0x01000000).be64(UINT64_MAX));
    EXPECT_EQ(Parse(Cat({Ftyp(), FragmentedMoov(unknown)})).r.iDuration, 0);
    EXPECT_EQ(Parse(Cat({Ftyp(), FragmentedMoov(unknown), TwoFragments()})).r.iDuration, 2);
}

TEST(QuicktimeFragments, AllOnesHeaderDurationsAreUnknown) {
    // Live and fragmented writers put all ones in the headers' duration: not 2^32 or 2^64 units,
    // but "unknown", so the fragments tell.
    const Bytes mvex = Atom("mvex", Cat({Trex(1, 512)}));
    struct Case {
        const char* what;
        Bytes mvhd, mdhd;
    } cases[] = {
        {"version 1", MvhdV1(1000, UINT64_MAX), MdhdV1(12800, UINT64_MAX)},
        {"version 0", Mvhd(1000, UINT32_MAX), Mdhd(12800, UINT32_MAX)},
    };
    for (const Case& c : cases) {
        const Bytes track = Trak(Tkhd(1, 160, 120), c.mdhd, Hdlr("vide"), Stsd({VideoEntry("avc1", 0)}), Stts({}));
        const Bytes moof = Atom("moof", Atom("traf", Cat({Tfhd(1), Tfdt(0), Trun(75, 512)})));
        const Parsed p = Parse(Cat({Ftyp(), Atom("moov", Cat({c.mvhd, track, mvex})), moof, Mdat()}));
        EXPECT_EQ(p.r.iDuration, 3) << c.what;  // 75 x 512 / 12800
        EXPECT_DOUBLE_EQ(p.r.dFrameRate, 25.0) << c.what;
        // Not fragmented: no duration at all rather than 2,147,483,647 s.
        const Parsed plain = Parse(Cat({Ftyp(), Atom("moov", Cat({c.mvhd, track}))}));
        EXPECT_EQ(plain.r.iDuration, 0) << c.what;
    }
}

TEST(QuicktimeFragments, FragmentWithoutDecodeTimeFollowsThePreviousOne) {
    const Bytes moof = Atom("moof", Atom("traf", Cat({Tfhd(1, 512), Trun(25)})));
    const Parsed p = Parse(Cat({FragmentedMoov(), moof, Mdat(), moof, Mdat(), moof, Mdat()}));
    EXPECT_EQ(p.r.iDuration, 3);
    EXPECT_DOUBLE_EQ(p.r.dFrameRate, 25.0);
}

TEST(QuicktimeFragments, HeadersWithADurationWin) {
    const Parsed p = Parse(Cat({FragmentedMoov({}, 5000), TwoFragments()}));
    EXPECT_EQ(p.r.iDuration, 5);
    EXPECT_DOUBLE_EQ(p.r.dFrameRate, 0.0);  // the moov's time-to-sample tables are empty
}

TEST(QuicktimeFragments, FragmentsWithoutMovieExtendsAreIgnored) {
    const Bytes video = Trak(Tkhd(1, 160, 120), Mdhd(12800, 0), Hdlr("vide"), Stsd({VideoEntry("avc1", 0)}), Stts({}));
    const Parsed p = Parse(Cat({Atom("moov", Cat({Mvhd(1000, 0), video})), TwoFragments()}));
    EXPECT_EQ(p.r.iDuration, 0);
    EXPECT_DOUBLE_EQ(p.r.dFrameRate, 0.0);
}

TEST(QuicktimeFragments, TruncatedRunsCountOnlyWhatFits) {
    Bytes run = Trun(25, 512);
    run.resize(run.size() - 8 * 20);  // 5 samples remain
    ByteBuilder fixed;
    fixed.raw(run).patchBe32(0, static_cast<uint32_t>(run.size()));
    const Bytes moof = Atom("moof", Atom("traf", Cat({Tfhd(1), Tfdt(12800 * 3), fixed.bytes()})));
    const Parsed p = Parse(Cat({FragmentedMoov(), moof, Mdat()}));
    EXPECT_EQ(p.r.iDuration, 3);  // 38400 + 5 x 512
    EXPECT_DOUBLE_EQ(p.r.dFrameRate, 5.0 / 3);
}

// ---- real files made by ffmpeg (tests/fixtures/mp4/make.sh) --------------------------------

TEST(QuicktimeRealFiles, FieldsMatchFfprobe) {
    // Codec names are the sample entry formats (ffprobe's codec_tag_string). Frame rates are
    // video samples per whole second of the movie's duration.
    struct Case {
        const char* name;
        int code;
        int duration;
        double frameRate;
        std::string audio;
        int sampleRate, channels;
        std::string video;
        int width, height;
    } cases[] = {
        {"h264_aac.mp4", kMediaM4v, 2, 25, "mp4a", 44100, 2, "avc1", 160, 120},
        {"audio_first_faststart.mp4", kMediaM4v, 2, 25, "mp4a", 44100, 2, "avc1", 160, 120},
        {"aac_mono.m4a", kMediaM4a, 3, 0, "mp4a", 22050, 1, "(none)", 0, 0},
        {"tmcd.mov", kMediaM4v, 2, 25, "mp4a", 48000, 1, "avc1", 160, 120},
        {"chapters.mp4", kMediaM4v, 2, 25, "mp4a", 44100, 2, "avc1", 160, 120},
        // ffprobe: 3.023 s, 24.8 fps; 75 video samples over the whole 3 s.
        {"fragmented.mp4", kMediaM4v, 3, 25, "mp4a", 44100, 2, "avc1", 160, 120},
        // ffprobe: 3.023 s; the movie header states only the 0.4 s of its first fragment.
        {"fragmented_moov.mp4", kMediaM4v, 3, 25, "mp4a", 44100, 2, "avc1", 160, 120},
        {"h263.3gp", kMediaM4v, 2, 15, "mp4a", 8000, 1, "s263", 128, 96},
        {"mpeg4.mp4", kMediaM4v, 2, 10, "(none)", 0, 0, "mp4v", 64, 48},
        {"hevc.mp4", kMediaM4v, 2, 10, "(none)", 0, 0, "hev1", 64, 48},
        {"mp3.mp4", kMediaM4a, 2, 0, "mp4a", 44100, 2, "(none)", 0, 0},
        {"aac_96k.mp4", kMediaM4a, 1, 0, "mp4a", 96000, 1, "(none)", 0, 0},
        {"aac_51.mov", kMediaM4a, 1, 0, "mp4a", 48000, 6, "(none)", 0, 0},
        // GStreamer (make_others.sh). mp4mux, moov after the media data; AAC mono 22.05 kHz.
        {"gst_h264_aac.mp4", kMediaM4v, 2, 20, "mp4a", 22050, 1, "avc1", 160, 120},
        // mp4mux faststart, audio track first.
        {"gst_faststart.mp4", kMediaM4v, 2, 15, "mp4a", 44100, 2, "avc1", 64, 48},
        // qtmux: Motion JPEG and MP3 (lame resampled it to 22.05 kHz).
        {"gst_mjpeg_mp3.mov", kMediaM4v, 2, 5, ".mp3", 22050, 1, "jpeg", 64, 48},
        // ffprobe: 2.08 s; mp4mux fragments, the duration from mehd, 50 video samples.
        {"gst_fragmented.mp4", kMediaM4v, 2, 25, "mp4a", 44100, 1, "avc1", 64, 48},
        // qtmux streamable: fragments only, the moov holds no samples; duration from mehd.
        {"gst_streamable.mov", kMediaM4v, 3, 10, "(none)", 0, 0, "avc1", 64, 48},
        // ffprobe: 1.28 s; QuickTime sound description version 1 with its esds after the extra fields.
        {"gst_aac_only.mov", kMediaM4a, 1, 0, "mp4a", 48000, 2, "(none)", 0, 0},
        // Version 1 movie, media and track headers. ffprobe: 6037188.232 s, AAC mono 44.1 kHz.
        {"v1_headers_audio.m4a", kMediaM4a, 6037188, 0, "mp4a", 44100, 1, "(none)", 0, 0},
        // ffprobe: 5000000 s, 64x48; five pictures over that time.
        {"v1_headers_mjpeg.mp4", kMediaM4v, 5000000, 5.0 / 5000000, "(none)", 0, 0, "mp4v", 64, 48},
    };
    for (const Case& c : cases) {
        const std::string path = FixturePath(std::string("mp4/") + c.name);
        MediaProbeResult r;
        EXPECT_EQ(ProbeMediaFile(path.c_str(), &r), c.code) << c.name;
        EXPECT_EQ(r.iDuration, c.duration) << c.name;
        EXPECT_DOUBLE_EQ(r.dFrameRate, c.frameRate) << c.name;
        EXPECT_EQ(AudioCodec(r), c.audio) << c.name;
        if (r.pAudio) {
            EXPECT_EQ(r.pAudio->i_val0, c.sampleRate) << c.name;
            EXPECT_EQ(r.pAudio->i_val2, c.channels) << c.name;
        }
        EXPECT_EQ(VideoCodec(r), c.video) << c.name;
        if (r.pVideo) {
            EXPECT_EQ(r.pVideo->i_val0, c.width) << c.name;
            EXPECT_EQ(r.pVideo->i_val1, c.height) << c.name;
        }
        EXPECT_EQ(r.iBitrate, static_cast<int>(r.llFileLength * 8 / c.duration / 1024)) << c.name;
    }
}

// Real files whose audio fields need the version 2 sound description, the media timescale or the
// AMR rule; each under a second, so only codec, rate and channels are compared with ffprobe.
TEST(QuicktimeRealFiles, SoundFieldsMatchFfprobe) {
    struct Case {
        const char* name;
        std::string codec;
        int sampleRate, channels;
    } cases[] = {
        {"lpcm_100k_6ch.mov", "lpcm", 100000, 6},  // ffprobe: lpcm, 100000 Hz, 6 channels
        {"aac_96k_v2.mov", "mp4a", 96000, 2},      // ffprobe: aac, 96000 Hz, 2 channels
        {"amr_nb.3gp", "samr", 8000, 1},           // ffprobe: amr_nb, 8000 Hz, 1 channel
        // The entries say 2 channels; "dac3", "dec3" and "dmlp" say 5.1 (ffprobe: 6 channels).
        {"ac3_51.mp4", "ac-3", 48000, 6},     // ffprobe: ac3, 48000 Hz, 5.1(side)
        {"eac3_51.mp4", "ec-3", 48000, 6},    // ffprobe: eac3, 48000 Hz, 5.1(side)
        {"truehd_51.mp4", "mlpa", 48000, 6},  // ffprobe: truehd, 48000 Hz, 5.1(side)
    };
    for (const Case& c : cases) {
        MediaProbeResult r;
        EXPECT_EQ(ProbeMediaFile(FixturePath(std::string("mp4/") + c.name).c_str(), &r), kMediaM4a) << c.name;
        EXPECT_EQ(AudioCodec(r), c.codec) << c.name;
        ASSERT_TRUE(r.pAudio) << c.name;
        EXPECT_EQ(r.pAudio->i_val0, c.sampleRate) << c.name;
        EXPECT_EQ(r.pAudio->i_val2, c.channels) << c.name;
        EXPECT_FALSE(r.pVideo) << c.name;
    }
}

TEST(QuicktimeRealFiles, AllOnesDurationsOfAFragmentedFile) {
    // fragmented.mp4 with its movie and media header durations set to all ones, as live writers
    // leave them. ffprobe takes them literally (335,544 s, "93:12:24"); mediainfo says 3 s 23 ms,
    // as the fragments do.
    Bytes file = ReadFile(FixturePath("mp4/fragmented.mp4"));
    const std::string text(file.begin(), file.end());
    int patched = 0;
    for (const char* type : {"mvhd", "mdhd"}) {
        for (std::size_t at = text.find(type); at != std::string::npos; at = text.find(type, at + 4)) {
            ASSERT_EQ(file[at + 4], 0) << "version 0 headers";
            std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(at + 4 + 16), 4, uint8_t{0xFF});
            ++patched;
        }
    }
    ASSERT_EQ(patched, 3);
    const Parsed p = Parse(file);
    EXPECT_EQ(p.r.iDuration, 3);
    EXPECT_DOUBLE_EQ(p.r.dFrameRate, 25.0);
}

TEST(QuicktimeRealFiles, FragmentsOverruleTheMovieExtendsHeader) {
    // gst_fragmented.mp4 with its "mehd" (version 1, time scale 2500) saying 10.96 s while its
    // fragments hold 2 s: ffprobe says 2.08 s, mediainfo 2.000 s. Without its fragments (the
    // file cut after the moov), "mehd" is all there is.
    Bytes file = ReadFile(FixturePath("mp4/gst_fragmented.mp4"));
    const std::string text(file.begin(), file.end());
    const std::size_t mehd = text.find("mehd");
    ASSERT_NE(mehd, std::string::npos);
    ASSERT_EQ(file[mehd + 4], 1);
    ASSERT_EQ(ReadBigEndian64(file.data() + mehd + 8, 8), 5000u);
    for (int i = 0; i < 8; ++i) file[mehd + 8 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(uint64_t{27400} >> (56 - 8 * i));
    EXPECT_EQ(Parse(file).r.iDuration, 2);
    const std::size_t moof = text.find("moof");
    ASSERT_NE(moof, std::string::npos);
    EXPECT_EQ(Parse(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(moof - 4))).r.iDuration, 10);
}

TEST(QuicktimeRealFiles, DataRangeIsTheMdat) {
    // ffmpeg writes ftyp (32 bytes), free (8), then the mdat of 16,629 bytes.
    MediaProbeResult r;
    ASSERT_EQ(ProbeMediaFile(FixturePath("mp4/h264_aac.mp4").c_str(), &r), kMediaM4v);
    EXPECT_EQ(r.iDataBegin, 40);
    EXPECT_EQ(r.llDataEnd, 40 + 16629);
}

TEST(QuicktimeRealFiles, Mp3InMp4KeepsTheFrameBitRate) {
    // The mdat starts with the first MP3 frame (32 kbit/s); the moov after it renames the codec
    // by its sample entry and leaves that bit rate.
    MediaProbeResult r;
    ASSERT_EQ(ProbeMediaFile(FixturePath("mp4/mp3.mp4").c_str(), &r), kMediaM4a);
    ASSERT_TRUE(r.pAudio);
    EXPECT_EQ(r.pAudio->i_val1, 32);
}

TEST(QuicktimeRealFiles, TruncatedCopiesFailCleanly) {
    const char* const names[] = {"h264_aac.mp4", "audio_first_faststart.mp4", "aac_mono.m4a", "tmcd.mov",
                                 "chapters.mp4", "fragmented.mp4",            "h263.3gp",     "mpeg4.mp4",
                                 "hevc.mp4",     "mp3.mp4",                   "aac_96k.mp4",  "aac_51.mov",
                                 "fragmented_moov.mp4", "gst_h264_aac.mp4", "gst_faststart.mp4",
                                 "gst_mjpeg_mp3.mov",   "gst_fragmented.mp4", "gst_streamable.mov",
                                 "gst_aac_only.mov",    "ac3_51.mp4",         "eac3_51.mp4",
                                 "truehd_51.mp4"};
    for (const char* name : names) {
        const Bytes whole = ReadFile(FixturePath(std::string("mp4/") + name));
        for (std::size_t cut : {std::size_t{1}, std::size_t{8}, std::size_t{30}, std::size_t{200}, whole.size() / 3,
                                whole.size() / 2, whole.size() - 100, whole.size() - 1}) {
            const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            MemFile f(part);
            MediaProbeResult r;
            r.llFileLength = static_cast<int64_t>(part.size());
            EXPECT_EQ(QuicktimeParseFile(f.get(), &r), 1) << name << " cut at " << cut;
            EXPECT_EQ(FileTell64(f.get()), 0) << name << " cut at " << cut;
            EXPECT_LE(r.llDataEnd, r.llFileLength) << name << " cut at " << cut;
        }
    }
}

TEST(QuicktimeRealFiles, TruncationKeepsWhatCameBefore) {
    // The moov of this file comes first: cut inside the media, the headers are all there.
    Bytes file = ReadFile(FixturePath("mp4/audio_first_faststart.mp4"));
    file.resize(file.size() / 2);
    Parsed p = Parse(file);
    EXPECT_EQ(p.r.iDuration, 2);
    EXPECT_EQ(AudioCodec(p.r), "mp4a");
    EXPECT_EQ(VideoCodec(p.r), "avc1");
    EXPECT_EQ(p.r.iDataBegin, 0x50000);  // the mdat runs past the end
    EXPECT_EQ(p.r.llDataEnd, static_cast<int64_t>(file.size()));
    // Here the moov comes last: cut anywhere, it is lost.
    file = ReadFile(FixturePath("mp4/h264_aac.mp4"));
    file.pop_back();
    p = Parse(file);
    EXPECT_EQ(p.r.iDuration, 0);
    EXPECT_FALSE(p.r.pAudio || p.r.pVideo);
    EXPECT_EQ(p.r.iDataBegin, 40);
}
