// The Ogg reader: page headers, the Vorbis identification and comment pages, the last page
// search (also in files shorter than one read), Ogg Vorbis and OGM results, Opus and FLAC in Ogg,
// refusals, real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "probe/io/file_io.h"
#include "probe/media_probe.h"
#include "probe/containers/ogg_pages.h"
#include "probe/containers/ogg_parser.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

constexpr uint8_t kBos = 2, kEos = 4;

// One page holding whole packets; the lacing values follow from the packet sizes.
Bytes OggPage(uint8_t type, int64_t granule, uint32_t sequence, const std::vector<Bytes>& packets,
              uint32_t serial = 0x1234) {
    std::vector<uint8_t> lacing;
    Bytes body;
    for (const Bytes& p : packets) {
        for (std::size_t left = p.size();; left -= 255) {
            lacing.push_back(static_cast<uint8_t>(std::min<std::size_t>(left, 255)));
            if (left < 255) break;
        }
        body.insert(body.end(), p.begin(), p.end());
    }
    ByteBuilder b;
    b.str("OggS").u8(0).u8(type).le64(static_cast<uint64_t>(granule)).le32(serial).le32(sequence).le32(0);
    b.u8(static_cast<uint8_t>(lacing.size())).raw(lacing).raw(body);
    return b.bytes();
}

Bytes VorbisIdentification(int channels, uint32_t rate, int32_t maximum, int32_t nominal, int32_t minimum) {
    return ByteBuilder()
        .u8(1)
        .str("vorbis")
        .le32(0)
        .u8(static_cast<uint8_t>(channels))
        .le32(rate)
        .le32(static_cast<uint32_t>(maximum))
        .le32(static_cast<uint32_t>(nominal))
        .le32(static_cast<uint32_t>(minimum))
        .u8(0xB8)
        .u8(1)
        .bytes();
}

Bytes VorbisComment(std::string_view vendor) {
    return ByteBuilder().u8(3).str("vorbis").le32(static_cast<uint32_t>(vendor.size())).str(vendor).le32(1)
        .le32(11).str("TITLE=Tone!").u8(1).bytes();
}

Bytes VorbisSetup() { return ByteBuilder().u8(5).str("vorbis").fill(40, 0x42).bytes(); }

// OGM video stream header: subtype, 100 ns per frame, picture size.
Bytes OgmVideoHeader(std::string_view subtype, int64_t timeUnit, uint32_t width, uint32_t height) {
    return ByteBuilder()
        .u8(1)
        .str("video")
        .zeros(3)
        .str(subtype)
        .le32(56)
        .le64(static_cast<uint64_t>(timeUnit))
        .le64(1)
        .le32(0)
        .le32(65536)
        .le16(0)
        .le16(0)
        .le32(width)
        .le32(height)
        .bytes();
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A Vorbis stream: identification page, comment and setup page, `filler` bytes of audio data, and
// a last page with the given granule.
struct VorbisFile {
    int channels = 2;
    uint32_t rate = 44100;
    int32_t maximum = -1, nominal = 128000, minimum = -1;
    std::string vendor = "Xiph.Org libVorbis";
    std::size_t filler = 2000;
    int64_t lastGranule = 441000;

    Bytes headers() const {
        return Concat({OggPage(kBos, 0, 0, {VorbisIdentification(channels, rate, maximum, nominal, minimum)}),
                       OggPage(0, 0, 1, {VorbisComment(vendor), VorbisSetup()})});
    }
    // Where the comment count field ends: the reader's start of the media data.
    int64_t dataBegin() const { return 58 + 27 + 2 + 7 + 4 + static_cast<int64_t>(vendor.size()) + 4; }
    Bytes bytes() const {
        return Concat({headers(), Bytes(filler, 0x5A), OggPage(kEos, lastGranule, 2, {Bytes(300, 0x33)})});
    }
    int64_t lastPageStart() const { return static_cast<int64_t>(headers().size() + filler); }
};

struct OggRun {
    MediaProbeResult result;
    int rc = 0;
    OggRun(const Bytes& bytes, int (*reader)(std::FILE*, MediaProbeResult*), int tagLength = 0) {
        MemFile f(bytes);
        result.iTagLength = tagLength;
        result.llFileLength = static_cast<int64_t>(bytes.size());
        FileSeek64(f.get(), tagLength);
        rc = reader(f.get(), &result);
        EXPECT_EQ(FileTell64(f.get()), tagLength) << "the position is restored";
    }
};

}  // namespace

TEST(OggPage, HeaderFieldsAndBodyPosition) {
    const Bytes page = OggPage(kEos, 0x0102030405, 7, {Bytes(300, 1), Bytes(10, 2)});
    MemFile f(Concat({Bytes(5, 0), page}));
    std::fseek(f.get(), 5, SEEK_SET);
    OggStreamInfo info;
    ASSERT_EQ(ParseOggPageHeader(f.get(), info), 1);
    EXPECT_EQ(info.pageStart, 5);
    EXPECT_EQ(info.granule, 0x0102030405);
    EXPECT_EQ(info.pageSequence, 7);
    EXPECT_EQ(info.segmentCount, 3);
    EXPECT_EQ(info.segmentTable, (std::vector<int32_t>{255, 45, 10}));
    EXPECT_EQ(info.bodyLength, 310);
    EXPECT_EQ(info.pageEnd, 30 + 310);
    EXPECT_EQ(FileTell64(f.get()), 5 + 30);
    EXPECT_EQ(ReadOggPageBody(f.get(), info), Concat({Bytes(300, 1), Bytes(10, 2)}));
    EXPECT_EQ(FileTell64(f.get()), 5 + 30 + 310);
}

TEST(OggPage, ErrorsByReturnValue) {
    OggStreamInfo info;
    MemFile empty(Bytes{});
    EXPECT_EQ(ParseOggPageHeader(empty.get(), info), -1);
    EXPECT_EQ(info.error, "Readding File Error");
    MemFile other(ByteBuilder().str("RIFF").zeros(40));
    EXPECT_EQ(ParseOggPageHeader(other.get(), info), -2);
    EXPECT_EQ(info.error, "Not Ogg Format");
    // A page cut within its lacing values reads the missing ones as zero.
    Bytes cut = OggPage(0, 99, 1, {Bytes(600, 1)});
    cut.resize(28);
    MemFile shortPage(cut);
    ASSERT_EQ(ParseOggPageHeader(shortPage.get(), info), 1);
    EXPECT_EQ(info.granule, 99);
    EXPECT_EQ(info.bodyLength, 255);
    EXPECT_TRUE(ReadOggPageBody(shortPage.get(), info).empty());
}

TEST(OggPage, VorbisIdentificationRates) {
    struct Case {
        int32_t maximum, nominal, minimum;
        int kind;
        int32_t storedMax, storedNominal, storedMin;
    } cases[] = {
        {-1, 128000, -1, 1, 0, 128000, 0},
        {192000, -1, 96000, 2, 192000, 0, 96000},
        {0, 96000, 0, 2, 0, 96000, 0},
        {256000, 128000, -1, 1, 256000, 128000, 0},
    };
    for (const Case& c : cases) {
        MemFile f(OggPage(kBos, 0, 0, {VorbisIdentification(6, 48000, c.maximum, c.nominal, c.minimum)}));
        OggStreamInfo info;
        ASSERT_EQ(ReadStreamHeaderPage(f.get(), info), 1);
        EXPECT_EQ(info.format, "vorbis");
        EXPECT_EQ(info.channels, 6);
        EXPECT_EQ(info.sampleRate, 48000);
        EXPECT_EQ(info.bitRateKind, c.kind) << c.maximum << " " << c.minimum;
        EXPECT_EQ(info.maximumBitRate, c.storedMax);
        EXPECT_EQ(info.nominalBitRate, c.storedNominal);
        EXPECT_EQ(info.minimumBitRate, c.storedMin);
        EXPECT_EQ(FileTell64(f.get()), 58) << "after the page";
    }
}

TEST(OggPage, OtherStreamHeadersAreRefused) {
    struct Case {
        const char* what;
        Bytes packet;
        int code;
        const char* format;
    } cases[] = {
        {"flac", ByteBuilder().u8(0x7F).str("fLaC").zeros(40).bytes(), -101, "fLaC"},
        {"speex", ByteBuilder().u8(0).str("Speex   ").zeros(70).bytes(), -102, "Speex"},
        {"opus", ByteBuilder().str("OpusHead").u8(1).u8(1).zeros(9).bytes(), -110, ""},
        {"theora", ByteBuilder().u8(0x80).str("theora").zeros(35).bytes(), -110, ""},
    };
    for (const Case& c : cases) {
        MemFile f(OggPage(kBos, 0, 0, {c.packet}));
        OggStreamInfo info;
        EXPECT_EQ(ReadStreamHeaderPage(f.get(), info), c.code) << c.what;
        EXPECT_EQ(info.format, c.format) << c.what;
    }
    // A body longer than one read is not taken.
    MemFile big(OggPage(kBos, 0, 0, {Bytes(16400, 1)}));
    OggStreamInfo info;
    EXPECT_EQ(ReadStreamHeaderPage(big.get(), info), -1);
    EXPECT_EQ(info.error, "BufferSize Over");
}

TEST(OggPage, CommentPageSetsDataBegin) {
    const Bytes lead(100, 0);
    MemFile f(Concat({lead, OggPage(0, 0, 1, {VorbisComment("vendor-17-letters"), VorbisSetup()})}));
    std::fseek(f.get(), 100, SEEK_SET);
    OggStreamInfo info;
    info.format = "vorbis";
    ASSERT_EQ(ParseOggPageHeader(f.get(), info), 1);
    ASSERT_EQ(ReadCommentHeaderPage(f.get(), info), 1);
    // page start + header (27 + 2 lacing values) + packet type and "vorbis" + length + vendor + count
    EXPECT_EQ(info.dataBegin, 100 + 29 + 7 + 4 + 17 + 4);
    EXPECT_EQ(FileTell64(f.get()), 129) << "the position is restored";
}

TEST(OggPage, CommentPageErrors) {
    // Vendor lengths from the limit upward are refused.
    const uint32_t limit = 16384 - (1 + 38);
    for (uint32_t vendorLength : {limit, 0xFFFFFFF0u}) {
        MemFile f(OggPage(0, 0, 1, {ByteBuilder().u8(3).str("vorbis").le32(vendorLength).zeros(20).bytes()}));
        OggStreamInfo info;
        info.format = "vorbis";
        ASSERT_EQ(ParseOggPageHeader(f.get(), info), 1);
        EXPECT_EQ(ReadCommentHeaderPage(f.get(), info), -1);
        EXPECT_EQ(info.error, "Abnormal Vender Size:" + std::to_string(vendorLength) + " bytes");
    }
    MemFile f(OggPage(0, 0, 1, {VorbisComment("v")}));
    struct Case {
        const char* format;
        int code;
    } cases[] = {{"fLaC", -101}, {"Speex", -102}, {"", -110}};
    for (const Case& c : cases) {
        OggStreamInfo info;
        info.format = c.format;
        EXPECT_EQ(ReadCommentHeaderPage(f.get(), info), c.code) << c.format;
    }
}

// The example of a 10-second file: granule 441,000 at 44.1 kHz and 160,000 bytes of data give
// 128,000 bit/s.
TEST(Ogg, DurationAndRateFromTheLastPage) {
    VorbisFile v;
    v.filler = static_cast<std::size_t>(160000 - (v.headers().size() - v.dataBegin()));
    ASSERT_EQ(v.lastPageStart() - v.dataBegin(), 160000);
    OggRun run(v.bytes(), RunOgg);
    ASSERT_EQ(run.rc, 1);
    ASSERT_NE(run.result.pAudio, nullptr);
    EXPECT_STREQ(run.result.pAudio->s_cdc, "vorbis");
    EXPECT_EQ(run.result.pAudio->i_val0, 44100);
    EXPECT_EQ(run.result.pAudio->i_val1, 128);
    EXPECT_EQ(run.result.pAudio->i_val2, 2);
    EXPECT_EQ(run.result.pAudio->i_val3, 1);
    EXPECT_EQ(run.result.iBitrate, 128);
    EXPECT_EQ(run.result.iDuration, 10);
}

// A page with the given lacing values over `body` (for packets that run over page ends).
Bytes RawOggPage(uint8_t type, int64_t granule, uint32_t sequence, const std::vector<uint8_t>& lacing,
                 const Bytes& body) {
    ByteBuilder b;
    b.str("OggS").u8(0).u8(type).le64(static_cast<uint64_t>(granule)).le32(0x1234).le32(sequence).le32(0);
    b.u8(static_cast<uint8_t>(lacing.size())).raw(lacing).raw(body);
    return b.bytes();
}

TEST(Ogg, CommentsOverSeveralPagesAreNotCountedAsAudio) {
    // A 70,000-byte comment packet (a cover picture, say): 65,025 bytes fill the second page, the
    // rest opens the third (flag 1, continued), then the setup header.
    Bytes comment = VorbisComment("Xiph.Org libVorbis");
    comment.resize(70000, 'x');
    const Bytes setup = VorbisSetup();
    const std::size_t rest = comment.size() - 65025;
    std::vector<uint8_t> lacing(rest / 255, 255);
    lacing.push_back(static_cast<uint8_t>(rest % 255));
    lacing.push_back(static_cast<uint8_t>(setup.size()));
    Bytes third(comment.begin() + 65025, comment.end());
    third.insert(third.end(), setup.begin(), setup.end());
    const Bytes head = Concat({OggPage(kBos, 0, 0, {VorbisIdentification(2, 44100, -1, 128000, -1)}),
                               RawOggPage(0, -1, 1, std::vector<uint8_t>(255, 255), Bytes(comment.begin(), comment.begin() + 65025)),
                               RawOggPage(1, 0, 2, lacing, third)});
    const int64_t commentEnd = static_cast<int64_t>(head.size() - setup.size());
    // 160,000 bytes from the comment packet's end to the last page over 10 s: 128 kbit/s.
    const Bytes filler(static_cast<std::size_t>(160000 - static_cast<int64_t>(setup.size())), 0x5A);
    const Bytes file = Concat({head, filler, OggPage(kEos, 441000, 3, {Bytes(300, 0x33)})});
    ASSERT_EQ(static_cast<int64_t>(head.size() + filler.size()) - commentEnd, 160000);
    OggRun run(file, RunOgg);
    ASSERT_EQ(run.rc, 1);
    EXPECT_EQ(run.result.pAudio->i_val1, 128);  // not 184, as with the comments counted
    EXPECT_EQ(run.result.iBitrate, 128);
    EXPECT_EQ(run.result.iDuration, 10);

    // A third page that does not carry the packet on: its end is unknown and the rate counts from
    // the comment count, as before.
    Bytes broken = file;
    broken[static_cast<std::size_t>(58 + 27 + 255 + 65025 + 5)] = 0;
    OggRun fallback(broken, RunOgg);
    ASSERT_EQ(fallback.rc, 1);
    EXPECT_GT(fallback.result.pAudio->i_val1, 180);
    EXPECT_EQ(fallback.result.iDuration, 10);
}

TEST(Ogg, DurationRoundsToTheNearestSecond) {
    struct Case {
        int64_t granule;
        int duration;
    } cases[] = {{44100 * 2 + 22049, 2}, {44100 * 2 + 22051, 3}, {44100 / 3, 0}};
    for (const Case& c : cases) {
        VorbisFile v;
        v.filler = 30000;
        v.lastGranule = c.granule;
        OggRun run(v.bytes(), RunOgg);
        ASSERT_EQ(run.rc, 1);
        EXPECT_EQ(run.result.iDuration, c.duration) << c.granule;
        const double rate = static_cast<double>(v.lastPageStart() - v.dataBegin()) * 8 / (c.granule / 44100.0);
        EXPECT_EQ(run.result.iBitrate, static_cast<int>(std::ceil(rate / 1000))) << c.granule;
    }
}

TEST(Ogg, AnnouncedRateWhenTheGranuleGivesNone) {
    // Nominal -1 with limits 192,000 / 96,000 falls back to their middle, 144,000 bit/s.
    struct Case {
        int32_t maximum, nominal, minimum;
        int kbps;
    } cases[] = {{192000, -1, 96000, 144}, {-1, 80000, -1, 80}, {-1, -1, -1, 0}};
    for (const Case& c : cases) {
        for (int64_t granule : {int64_t{0}, int64_t{-1}}) {
            VorbisFile v;
            v.maximum = c.maximum;
            v.nominal = c.nominal;
            v.minimum = c.minimum;
            v.lastGranule = granule;
            v.filler = 36000 - 1;
            OggRun run(v.bytes(), RunOgg);
            ASSERT_EQ(run.rc, 1);
            EXPECT_EQ(run.result.iBitrate, c.kbps) << c.nominal;
            // The length then follows from the data size at that rate.
            const double span = static_cast<double>(v.lastPageStart() - v.dataBegin());
            const int expected = c.kbps ? static_cast<int>(span * 8 / (c.kbps * 1000.0) + 0.5) : 0;
            EXPECT_EQ(run.result.iDuration, expected) << c.nominal;
        }
    }
}

// A file shorter than one 16 KiB read is searched from its start and gets its duration too.
TEST(Ogg, ShortFileGetsItsLastPage) {
    for (std::size_t filler : {std::size_t{0}, std::size_t{500}, std::size_t{15000}}) {
        VorbisFile v;
        v.filler = filler;
        v.lastGranule = 44100 * 4;
        ASSERT_LT(v.bytes().size(), 16384u);
        OggRun run(v.bytes(), RunOgg);
        ASSERT_EQ(run.rc, 1) << filler;
        EXPECT_EQ(run.result.iDuration, 4) << filler;
    }
}

TEST(Ogg, LastPageSearch) {
    VorbisFile v;
    v.filler = 40000;
    v.lastGranule = 44100 * 5;
    const Bytes stream = v.bytes();
    // With no granule to go by, the length follows from the announced 128,000 bit/s.
    const int byAnnouncedRate = static_cast<int>(8.0 * static_cast<double>(stream.size() - v.dataBegin()) / 128000 + 0.5);
    struct Case {
        const char* what;
        Bytes trailer;
        int rc, duration;
    } cases[] = {
        {"ends with a page", {}, 1, 5},
        {"junk after the last page", Bytes(1000, 0x11), 1, 5},
        // The last four bytes being "OggS" start no page: the run fails.
        {"OggS in the last four bytes", ByteBuilder().str("OggS").bytes(), -1, 0},
        // One byte after "OggS" makes a page whose missing fields, the granule too, read as zero.
        {"OggS and one byte", ByteBuilder().str("OggS").u8(0).bytes(), 1, byAnnouncedRate},
        // The last page must lie within the last 16 KiB.
        {"no page in the last 16 KiB", Bytes(16384, 0x11), -1, 0},
    };
    ASSERT_NE(byAnnouncedRate, 5);
    for (const Case& c : cases) {
        OggRun run(Concat({stream, c.trailer}), RunOgg);
        EXPECT_EQ(run.rc, c.rc) << c.what;
        EXPECT_EQ(run.result.iDuration, c.duration) << c.what;
    }
}

TEST(Ogg, FailuresByReturnValue) {
    VorbisFile v;
    const Bytes good = v.bytes();
    const Bytes flac = Concat({OggPage(kBos, 0, 0, {ByteBuilder().u8(0x7F).str("fLaC").zeros(40).bytes()}),
                               Bytes(good.begin() + 58, good.end())});
    struct Case {
        const char* what;
        Bytes bytes;
        int rc;
    } cases[] = {
        {"not ogg", ByteBuilder().str("RIFF").zeros(500).bytes(), -1},
        {"flac stream", flac, -101},
        {"identification page only", OggPage(kBos, 0, 0, {VorbisIdentification(2, 44100, -1, 128000, -1)}), -1},
        {"comment vendor too long",
         Concat({OggPage(kBos, 0, 0, {VorbisIdentification(2, 44100, -1, 128000, -1)}),
                 OggPage(0, 0, 1, {ByteBuilder().u8(3).str("vorbis").le32(20000).zeros(20).bytes()})}),
         -1},
    };
    for (const Case& c : cases) {
        OggRun run(c.bytes, RunOgg);
        EXPECT_EQ(run.rc, c.rc) << c.what;
        EXPECT_EQ(run.result.pAudio, nullptr) << c.what;
    }
    MediaProbeResult r;
    MemFile f(good);
    EXPECT_EQ(RunOgg(nullptr, &r), 0);
    EXPECT_EQ(RunOgg(f.get(), nullptr), 0);
    EXPECT_EQ(RunOgm(nullptr, &r), 0);
    EXPECT_EQ(RunOgm(f.get(), nullptr), 0);
}

TEST(Ogg, HeadersCutShortGiveNoDuration) {
    // The last page found is the comment page itself: there is no audio data before it.
    VorbisFile v;
    OggRun run(v.headers(), RunOgg);
    ASSERT_EQ(run.rc, 1);
    EXPECT_EQ(run.result.iDuration, 0);
    EXPECT_EQ(run.result.iBitrate, 128);  // the announced rate
}

TEST(Ogg, KeepsAnAudioRecordTheCallerHas) {
    MemFile f(VorbisFile{}.bytes());
    MediaProbeResult r;
    r.llFileLength = FileLength64(f.get());
    r.Audio().SetCodec("prior");
    ASSERT_EQ(RunOgg(f.get(), &r), 1);
    EXPECT_STREQ(r.pAudio->s_cdc, "prior");
    EXPECT_EQ(r.iDuration, 0);
}

TEST(Ogg, ReadsFromTheTagLength) {
    const Bytes tag = ByteBuilder().str("ID3").raw({3, 0, 0, 0, 0, 0, 90}).zeros(90);
    VorbisFile v;
    v.filler = 20000;
    OggRun run(Concat({tag, v.bytes()}), RunOgg, 100);
    ASSERT_EQ(run.rc, 1);
    EXPECT_EQ(run.result.iDuration, 10);
}

namespace {

// An OGM file: video stream header page, Vorbis identification, comment page, data, last page
// whose granule counts video frames.
struct OgmFile {
    Bytes firstPacket = OgmVideoHeader("DIVX", 400000, 320, 240);  // 25 frames/s
    int32_t nominal = 128000;
    std::size_t filler = 300000;
    int64_t lastGranule = 250;

    Bytes headers() const {
        return Concat({OggPage(kBos, 0, 0, {firstPacket}, 1),
                       OggPage(kBos, 0, 0, {VorbisIdentification(2, 48000, -1, nominal, -1)}, 2),
                       OggPage(0, 0, 1, {VorbisComment("ogmmerge"), VorbisSetup()}, 2)});
    }
    Bytes bytes() const {
        return Concat({headers(), Bytes(filler, 0x5A), OggPage(kEos, lastGranule, 9, {Bytes(100, 1)}, 1)});
    }
    // Bytes from the end of the comment count to the last page.
    int64_t span() const {
        const int64_t commentPage = 27 + 1 + static_cast<int64_t>(firstPacket.size()) + 58;
        const int64_t dataBegin = commentPage + 27 + 2 + 7 + 4 + 8 + 4;
        return static_cast<int64_t>(headers().size() + filler) - dataBegin;
    }
};

}  // namespace

TEST(Ogm, VideoHeaderFramesAndRates) {
    // 300,000 bytes over 10 s leave about 112 kbit/s for the video; 100,000 bytes leave less than
    // the audio's 128, and the video rate stays 0.
    for (std::size_t filler : {std::size_t{300000}, std::size_t{100000}}) {
        OgmFile o;
        o.filler = filler;
        OggRun run(o.bytes(), RunOgm);
        ASSERT_EQ(run.rc, 1);
        EXPECT_DOUBLE_EQ(run.result.dFrameRate, 25.0);
        EXPECT_EQ(run.result.iDuration, 10);
        const int total = static_cast<int>(static_cast<double>(o.span()) * 8 / 10 / 1000 + 0.5);
        EXPECT_EQ(run.result.iBitrate, total);
        ASSERT_NE(run.result.pAudio, nullptr);
        EXPECT_STREQ(run.result.pAudio->s_cdc, "vorbis");
        EXPECT_EQ(run.result.pAudio->i_val0, 48000);
        EXPECT_EQ(run.result.pAudio->i_val1, 128);
        EXPECT_EQ(run.result.pAudio->i_val2, 2);
        ASSERT_NE(run.result.pVideo, nullptr);
        EXPECT_STREQ(run.result.pVideo->s_cdc, "DIVX");
        EXPECT_EQ(run.result.pVideo->i_val0, 320);
        EXPECT_EQ(run.result.pVideo->i_val1, 240);
        EXPECT_EQ(run.result.pVideo->i_val2, std::max(0, total - 128)) << filler;
        EXPECT_EQ(run.result.pVideo->i_val3, 1);
    }
}

TEST(Ogm, DurationRoundsFramesOverFrameRate) {
    struct Case {
        int64_t timeUnit, granule;
        double fps;
        int duration;
    } cases[] = {
        {333667, 899, 29.97, 30},       // 899 frames at 29.97 frames/s: 29.997 s
        {400000, 262, 25, 10},            // 10.48 s
        {400000, 263, 25, 11},            // 10.52 s
    };
    for (const Case& c : cases) {
        OgmFile o;
        o.firstPacket = OgmVideoHeader("XVID", c.timeUnit, 640, 480);
        o.lastGranule = c.granule;
        OggRun run(o.bytes(), RunOgm);
        ASSERT_EQ(run.rc, 1);
        EXPECT_NEAR(run.result.dFrameRate, c.fps, 1e-6);
        EXPECT_EQ(run.result.iDuration, c.duration) << c.granule;
    }
}

TEST(Ogm, LowOverallRateClearsRateAndDuration) {
    // 300,000 bytes over 10 s would be 240 kbit/s; over 1,000 s, 2.4 kbit/s: below 11 both read 0.
    OgmFile o;
    o.lastGranule = 25000;
    OggRun run(o.bytes(), RunOgm);
    ASSERT_EQ(run.rc, 1);
    EXPECT_EQ(run.result.iBitrate, 0);
    EXPECT_EQ(run.result.iDuration, 0);
    ASSERT_NE(run.result.pVideo, nullptr);
    EXPECT_EQ(run.result.pVideo->i_val0, 320);
}

TEST(Ogm, FirstPageOtherThanVideo) {
    // A text stream header first: the video record is stored empty and there is no frame rate, so
    // no duration.
    OgmFile o;
    o.firstPacket = ByteBuilder().u8(1).str("text").zeros(4).zeros(44).bytes();
    OggRun run(o.bytes(), RunOgm);
    ASSERT_EQ(run.rc, 1);
    ASSERT_NE(run.result.pVideo, nullptr);
    EXPECT_STREQ(run.result.pVideo->s_cdc, "");
    EXPECT_EQ(run.result.dFrameRate, 0);
    EXPECT_EQ(run.result.iDuration, 0);
    EXPECT_EQ(run.result.iBitrate, 0);
}

TEST(Ogm, Failures) {
    OgmFile o;
    const Bytes full = o.bytes();
    struct Case {
        const char* what;
        Bytes bytes;
        int rc;
    } cases[] = {
        {"not ogg", ByteBuilder().str("RIFF").zeros(500).bytes(), -1},
        {"video page only", OggPage(kBos, 0, 0, {o.firstPacket}), -1},
        {"opus audio", Concat({OggPage(kBos, 0, 0, {o.firstPacket}), OggPage(kBos, 0, 0, {ByteBuilder().str("OpusHead").zeros(11).bytes()})}), -110},
        {"no comment page", Bytes(full.begin(), full.begin() + 27 + 1 + 53 + 27 + 1 + 30), -1},
        {"video body over one read", OggPage(kBos, 0, 0, {Bytes(16400, 0)}), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(OggRun(c.bytes, RunOgm).rc, c.rc) << c.what;
}

TEST(Ogm, DispatcherNamesTheKind) {
    OgmFile o;
    for (const char* name : {"x.ogm", "x.ogg"}) {
        MemFile f(o.bytes());
        MediaProbeResult r;
        EXPECT_EQ(getMediaInfo(f.get(), &r, name), 7) << name;
        EXPECT_STREQ(r.sKind, "ogm") << name;
        EXPECT_EQ(r.iDuration, 10) << name;
    }
}

// Real files made by tests/fixtures/ogg/make.sh, checked against ffprobe (sample rate, channels,
// duration 3, 3 and 2 s). ffprobe's bit rate is the header's nominal one or size over time; this
// reader measures the bytes from the end of the comment packet to the start of the last page over
// the last granule, so its rate is lower than both.
struct RealOgg {
    const char* name;
    int sampleRate, channels, kbps, rateKind, duration;
};

const RealOgg kRealOggs[] = {
    {"vorbis_stereo.ogg", 44100, 2, 59, 2, 3},  // 31 KB: the last page is searched in the last 16 KiB
    {"vorbis_mono.ogg", 22050, 1, 16, 1, 3},    // nominal 48,000 with open limits: rate kind 1
    {"vorbis_small.ogg", 8000, 1, 13, 2, 2},    // under 16 KiB
    // From make_others.sh (oggenc, GStreamer's vorbisenc and oggmux); ffprobe durations 2.0, 3.0,
    // 4.0 and 1.28 s, nominal rates 64, 48, 16 and 70 kbit/s.
    {"oggenc_q0_stereo.ogg", 44100, 2, 32, 2, 2},
    {"oggenc_managed_mono.ogg", 22050, 1, 32, 2, 3},
    // 37 KB, 20 KB of it one comment: ffprobe's 73 kbit/s over the file counts the comment, this
    // reader's rate starts after the comment packet.
    {"oggenc_big_comment.ogg", 22050, 1, 32, 2, 4},
    {"gst_vorbis.ogg", 32000, 2, 34, 2, 1},
};

TEST(OggFiles, FieldsMatchFfprobe) {
    for (const RealOgg& f : kRealOggs) {
        MediaProbeResult r;
        EXPECT_EQ(ProbeMediaFile(FixturePath(std::string("ogg/") + f.name).c_str(), &r), 2) << f.name;
        EXPECT_STREQ(r.sKind, "ogg") << f.name;
        ASSERT_NE(r.pAudio, nullptr) << f.name;
        EXPECT_STREQ(r.pAudio->s_cdc, "vorbis") << f.name;
        EXPECT_EQ(r.pAudio->i_val0, f.sampleRate) << f.name;
        EXPECT_EQ(r.pAudio->i_val1, f.kbps) << f.name;
        EXPECT_EQ(r.pAudio->i_val2, f.channels) << f.name;
        EXPECT_EQ(r.pAudio->i_val3, f.rateKind) << f.name;
        EXPECT_EQ(r.iBitrate, f.kbps) << f.name;
        EXPECT_EQ(r.iDuration, f.duration) << f.name;
        EXPECT_EQ(r.pVideo, nullptr) << f.name;
    }
}

TEST(OggFiles, TheoraFirstFilesAreRefused) {
    // A Theora first stream is no audio this reader takes: the probe fails (gst_theora_vorbis.ogg
    // is GStreamer's oggmux with Theora first too).
    for (const char* name : {"theora_vorbis.ogg", "gst_theora_vorbis.ogg"}) {
        MediaProbeResult r;
        EXPECT_EQ(ProbeMediaFile(FixturePath(std::string("ogg/") + name).c_str(), &r), -1) << name;
        InputFile f(FixturePath(std::string("ogg/") + name).c_str());
        ASSERT_TRUE(f);
        MediaProbeResult direct;
        direct.llFileLength = FileLength64(f.get());
        EXPECT_EQ(RunOgg(f.get(), &direct), -110) << name;
    }
}

TEST(OggFiles, TruncatedCopiesFailCleanlyOrGivePartialResults) {
    for (const RealOgg& f : kRealOggs) {
        const Bytes whole = ReadFile(FixturePath(std::string("ogg/") + f.name));
        for (std::size_t cut : {std::size_t{0}, std::size_t{20}, std::size_t{57}, std::size_t{100}, std::size_t{1000},
                                whole.size() / 2, whole.size() - 4, whole.size() - 1}) {
            const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            OggRun run(part, RunOgg);
            if (run.rc != 1) {
                EXPECT_LT(run.rc, 1) << f.name << " cut at " << cut;
                EXPECT_EQ(run.result.pAudio, nullptr) << f.name << " cut at " << cut;
                continue;
            }
            ASSERT_NE(run.result.pAudio, nullptr) << f.name << " cut at " << cut;
            EXPECT_EQ(run.result.pAudio->i_val0, f.sampleRate) << f.name << " cut at " << cut;
            EXPECT_GE(run.result.iDuration, 0) << f.name << " cut at " << cut;
            EXPECT_LE(run.result.iDuration, f.duration) << f.name << " cut at " << cut;
            OggRun ogm(part, RunOgm);
            EXPECT_LE(ogm.rc, 1) << f.name << " cut at " << cut;
        }
    }
}

// ---- Opus and FLAC in Ogg ----

namespace {

Bytes OpusHead(int channels, uint16_t preSkip, uint8_t version = 1) {
    return ByteBuilder().str("OpusHead").u8(version).u8(static_cast<uint8_t>(channels)).le16(preSkip).le32(44100)
        .le16(0).u8(0).bytes();
}

Bytes OpusTags(std::size_t commentBytes = 10) {
    return ByteBuilder().str("OpusTags").le32(6).str("vendor").le32(1).le32(static_cast<uint32_t>(commentBytes))
        .fill(commentBytes, 'x').bytes();
}

// An Opus stream: OpusHead page, OpusTags page, `filler` bytes of audio pages, a last page of 300
// bytes with the given granule.
struct OpusFile {
    int channels = 2;
    uint16_t preSkip = 312;
    std::size_t filler = 100000;
    int64_t lastGranule = 48000 * 10 + 312;
    uint32_t lastSerial = 0x1234;

    Bytes headers() const {
        return Concat({OggPage(kBos, 0, 0, {OpusHead(channels, preSkip)}), OggPage(0, 0, 1, {OpusTags()})});
    }
    Bytes lastPage() const { return OggPage(kEos, lastGranule, 3, {Bytes(300, 0x33)}, lastSerial); }
    Bytes bytes() const { return Concat({headers(), Bytes(filler, 0x5A), lastPage()}); }
    // The audio: from the end of OpusTags to the end of the last page.
    int64_t audioBytes() const { return static_cast<int64_t>(filler + lastPage().size()); }
};

// STREAMINFO behind its block header: block sizes, frame sizes, rate (20 bits), channels - 1
// (3), bits per sample - 1 (5), total samples (36), MD5.
Bytes StreamInfoBlock(uint32_t rate, int channels, uint64_t samples, uint8_t type = 0) {
    const Bytes info = BitWriter().bits(16, 4096).bits(16, 4096).bits(24, 0).bits(24, 0).bits(20, rate)
                           .bits(3, static_cast<uint64_t>(channels - 1)).bits(5, 15).bits(36, samples).bits(64, 0)
                           .bits(64, 0).bytes();
    return ByteBuilder().u8(type).be24(static_cast<uint32_t>(info.size())).raw(info).bytes();
}

// The FLAC mapping's first packet: 0x7F "FLAC", version, header packets that follow, "fLaC",
// STREAMINFO.
Bytes FlacMappingPacket(uint32_t rate, int channels, uint16_t headerPackets, uint8_t major = 1, uint8_t type = 0) {
    return ByteBuilder().u8(0x7F).str("FLAC").u8(major).u8(0).be16(headerPackets).str("fLaC")
        .raw(StreamInfoBlock(rate, channels, 0, type)).bytes();
}

Bytes VorbisCommentBlock(std::size_t size) { return ByteBuilder().u8(0x84).be24(static_cast<uint32_t>(size)).fill(size, 'c'); }

}  // namespace

TEST(OggOpus, DurationLessPreSkipAndRateOverTheAudio) {
    struct Case {
        const char* what;
        int64_t granule;
        uint16_t preSkip;
        int duration;
    } cases[] = {
        {"10 s after the pre-skip", 48000 * 10 + 312, 312, 10},
        {"9.5 s rounds up", 48000 * 95 / 10 + 3840, 3840, 10},
        {"9.4 s rounds down", 48000 * 94 / 10, 0, 9},
        {"granule within the pre-skip", 300, 312, 0},
    };
    for (const Case& c : cases) {
        OpusFile o;
        o.lastGranule = c.granule;
        o.preSkip = c.preSkip;
        OggRun run(o.bytes(), RunOgg);
        ASSERT_EQ(run.rc, 1) << c.what;
        ASSERT_NE(run.result.pAudio, nullptr) << c.what;
        EXPECT_STREQ(run.result.pAudio->s_cdc, "opus") << c.what;
        EXPECT_EQ(run.result.pAudio->i_val0, 48000) << c.what;
        EXPECT_EQ(run.result.pAudio->i_val2, 2) << c.what;
        EXPECT_EQ(run.result.iDuration, c.duration) << c.what;
        const double seconds = static_cast<double>(c.granule - c.preSkip) / 48000;
        const int kbps = seconds > 0 ? static_cast<int>(std::ceil(o.audioBytes() * 8 / seconds / 1000)) : 0;
        EXPECT_EQ(run.result.pAudio->i_val1, kbps) << c.what;
        EXPECT_EQ(run.result.iBitrate, kbps) << c.what;
    }
}

TEST(OggOpus, TagsOverSeveralPagesAreNoAudio) {
    // A 70,000-byte OpusTags packet fills the second page and runs on into the third.
    const Bytes tags = OpusTags(70000 - 26);
    ASSERT_EQ(tags.size(), 70000u);
    const std::size_t rest = tags.size() - 65025;
    std::vector<uint8_t> lacing(rest / 255, 255);
    lacing.push_back(static_cast<uint8_t>(rest % 255));
    const Bytes file = Concat({OggPage(kBos, 0, 0, {OpusHead(1, 0)}),
                               RawOggPage(0, -1, 1, std::vector<uint8_t>(255, 255), Bytes(tags.begin(), tags.begin() + 65025)),
                               RawOggPage(1, 0, 2, lacing, Bytes(tags.begin() + 65025, tags.end())),
                               Bytes(119700, 0x5A), OggPage(kEos, 48000 * 4, 3, {Bytes(300, 1)})});
    // 120,000 audio bytes over 4 s: 240 kbit/s; with the tags counted it would be 380.
    OggRun run(file, RunOgg);
    ASSERT_EQ(run.rc, 1);
    EXPECT_EQ(run.result.iDuration, 4);
    EXPECT_EQ(run.result.iBitrate, static_cast<int>(std::ceil((119700.0 + 27 + 2 + 300) * 8 / 4 / 1000)));
}

TEST(OggOpus, BrokenOrForeignStreams) {
    OpusFile o;
    const Bytes head = OpusHead(2, 312);
    struct Case {
        const char* what;
        Bytes bytes;
        int rc;
    } cases[] = {
        {"a version this reader does not know", Concat({OggPage(kBos, 0, 0, {OpusHead(2, 312, 16)}), o.bytes()}), -110},
        {"no channels", Concat({OggPage(kBos, 0, 0, {OpusHead(0, 312)}), o.bytes()}), -1},
        {"header cut before the pre-skip", OggPage(kBos, 0, 0, {Bytes(head.begin(), head.begin() + 10)}), -1},
    };
    for (const Case& c : cases) {
        OggRun run(c.bytes, RunOgg);
        EXPECT_EQ(run.rc, c.rc) << c.what;
        EXPECT_EQ(run.result.pAudio, nullptr) << c.what;
    }
    // Only the OpusHead page: rate and channels, no length.
    OggRun headOnly(OggPage(kBos, 0, 0, {OpusHead(6, 312)}), RunOgg);
    ASSERT_EQ(headOnly.rc, 1);
    EXPECT_EQ(headOnly.result.pAudio->i_val2, 6);
    EXPECT_EQ(headOnly.result.iDuration, 0);
    EXPECT_EQ(headOnly.result.iBitrate, 0);
    // A last page of another logical stream (a chained file) gives no length.
    o.lastSerial = 0x9999;
    OggRun chained(o.bytes(), RunOgg);
    ASSERT_EQ(chained.rc, 1);
    EXPECT_EQ(chained.result.iDuration, 0);
    EXPECT_EQ(chained.result.iBitrate, 0);
    // An audio record the caller has is kept.
    MemFile f(OpusFile{}.bytes());
    MediaProbeResult r;
    r.llFileLength = FileLength64(f.get());
    r.Audio().SetCodec("prior");
    ASSERT_EQ(RunOgg(f.get(), &r), 1);
    EXPECT_STREQ(r.pAudio->s_cdc, "prior");
}

TEST(OggFlac, MappingStreamInfoAndHeaderPackets) {
    // The mapping packet, a Vorbis comment block of 5,000 bytes and a padding block: audio begins
    // after the three header packets. 44.1 kHz, 441,000 samples: 10 s.
    const Bytes headers = Concat({OggPage(kBos, 0, 0, {FlacMappingPacket(44100, 2, 2)}),
                                  OggPage(0, 0, 1, {VorbisCommentBlock(5000)}),
                                  OggPage(0, 0, 2, {ByteBuilder().u8(0x81).be24(100).zeros(100).bytes()})});
    const Bytes last = OggPage(kEos, 441000, 9, {Bytes(1000, 2)});
    const Bytes file = Concat({headers, Bytes(500000, 0x5A), last});
    OggRun run(file, RunOgg);
    ASSERT_EQ(run.rc, 1);
    ASSERT_NE(run.result.pAudio, nullptr);
    EXPECT_STREQ(run.result.pAudio->s_cdc, "flac");
    EXPECT_EQ(run.result.pAudio->i_val0, 44100);
    EXPECT_EQ(run.result.pAudio->i_val2, 2);
    EXPECT_EQ(run.result.iDuration, 10);
    const int kbps = static_cast<int>(std::ceil((500000.0 + last.size()) * 8 / 10 / 1000));
    EXPECT_EQ(run.result.iBitrate, kbps);

    // A header count of 0 (unknown): the audio is taken to begin after the first page.
    const Bytes unknownCount = Concat({OggPage(kBos, 0, 0, {FlacMappingPacket(44100, 2, 0)}),
                                       Bytes(headers.begin() + static_cast<std::ptrdiff_t>(OggPage(kBos, 0, 0, {FlacMappingPacket(44100, 2, 2)}).size()), headers.end()),
                                       Bytes(500000, 0x5A), last});
    OggRun unknown(unknownCount, RunOgg);
    ASSERT_EQ(unknown.rc, 1);
    EXPECT_GT(unknown.result.iBitrate, kbps);
    EXPECT_EQ(unknown.result.iDuration, 10);
}

TEST(OggFlac, LastPageLargerThanOneRead) {
    // FLAC writers put many frames in one page: a 40,000-byte last page starts beyond the last
    // 16 KiB and is found in a wider window.
    const Bytes file = Concat({OggPage(kBos, 0, 0, {FlacMappingPacket(16000, 1, 0)}), Bytes(30000, 0x5A),
                               OggPage(kEos, 16000 * 3, 5, {Bytes(40000, 3)})});
    OggRun run(file, RunOgg);
    ASSERT_EQ(run.rc, 1);
    EXPECT_EQ(run.result.iDuration, 3);
    EXPECT_EQ(run.result.pAudio->i_val0, 16000);
    EXPECT_EQ(run.result.pAudio->i_val2, 1);
}

TEST(OggFlac, OlderMappingWithTheNativeStreamInPages) {
    // The first page holds only "fLaC"; STREAMINFO follows on the second page.
    const Bytes file = Concat({OggPage(kBos, 0, 0, {ByteBuilder().str("fLaC").bytes()}),
                               OggPage(0, 0, 1, {StreamInfoBlock(48000, 6, 48000 * 7)}), Bytes(20000, 0x5A),
                               OggPage(kEos, 48000 * 7, 5, {Bytes(100, 3)})});
    OggRun run(file, RunOgg);
    ASSERT_EQ(run.rc, 1);
    EXPECT_STREQ(run.result.pAudio->s_cdc, "flac");
    EXPECT_EQ(run.result.pAudio->i_val0, 48000);
    EXPECT_EQ(run.result.pAudio->i_val2, 6);
    EXPECT_EQ(run.result.iDuration, 7);
    // All in the first page works the same.
    OggRun onePage(Concat({OggPage(kBos, 0, 0, {Concat({ByteBuilder().str("fLaC").bytes(), StreamInfoBlock(8000, 1, 0)})}),
                           OggPage(kEos, 8000 * 2, 1, {Bytes(100, 3)})}),
                   RunOgg);
    ASSERT_EQ(onePage.rc, 1);
    EXPECT_EQ(onePage.result.pAudio->i_val0, 8000);
    EXPECT_EQ(onePage.result.iDuration, 2);
}

TEST(OggFlac, BrokenHeadersAndOtherStreamsStayRefused) {
    const Bytes tail = Concat({Bytes(2000, 0x5A), OggPage(kEos, 44100, 5, {Bytes(100, 3)})});
    struct Case {
        const char* what;
        Bytes first;
        int rc;
    } cases[] = {
        {"mapping version 2", FlacMappingPacket(44100, 2, 1, 2), -1},
        {"first block not STREAMINFO", FlacMappingPacket(44100, 2, 1, 1, 4), -1},
        {"sample rate 0", FlacMappingPacket(0, 2, 1), -1},
        {"old mapping cut before STREAMINFO", ByteBuilder().str("fLaC").u8(0).be24(34).zeros(5).bytes(), -1},
        // 0x7F "fLaC" is neither mapping: refused as before.
        {"0x7F fLaC", ByteBuilder().u8(0x7F).str("fLaC").zeros(40).bytes(), -101},
        // A Speex header (its name at offset 0) is no known stream.
        {"Speex", ByteBuilder().str("Speex   ").zeros(70).bytes(), -110},
        {"Theora", ByteBuilder().u8(0x80).str("theora").zeros(35).bytes(), -110},
    };
    for (const Case& c : cases) {
        OggRun run(Concat({OggPage(kBos, 0, 0, {c.first}), tail}), RunOgg);
        EXPECT_EQ(run.rc, c.rc) << c.what;
        EXPECT_EQ(run.result.pAudio, nullptr) << c.what;
    }
}

TEST(OggOpus, DispatcherTakesTheNewExtensions) {
    for (const char* name : {"x.opus", "x.OGA", "x.ogg"}) {
        MemFile f(OpusFile{}.bytes());
        MediaProbeResult r;
        EXPECT_EQ(getMediaInfo(f.get(), &r, name), 2) << name;
        EXPECT_STREQ(r.sKind, "ogg") << name;
        EXPECT_EQ(r.iDuration, 10) << name;
    }
}

namespace {

// Real files checked against ffprobe: sample rate, channels and duration (ffprobe: 2.0065, 2.0065,
// 1.0732, 1.0065 s for the Opus files, whose durations count the pre-skip; 2.0, 1.3932, 1.0 s for
// the FLAC ones). The rate counts the audio pages only: ffprobe's format rate over the whole file
// is higher by the headers (20 KB of tags in opusenc_big_tags.opus: 103 kbit/s there).
struct RealOpusFlac {
    const char* name;
    const char* codec;
    int sampleRate, channels, kbps, duration;
};

const RealOpusFlac kRealOpusFlac[] = {
    {"opusenc_stereo.opus", "opus", 48000, 2, 54, 2},      // ffprobe 56 kbit/s
    {"opusenc_big_tags.opus", "opus", 48000, 1, 21, 2},    // ffprobe 103 kbit/s
    {"gst_opus.ogg", "opus", 48000, 2, 28, 1},             // ffprobe 29 kbit/s
    {"opus.ogg", "opus", 48000, 1, 19, 1},                 // ffmpeg; ffprobe 20 kbit/s
    {"flac_tool.oga", "flac", 16000, 1, 74, 2},            // ffprobe 74 kbit/s
    {"gst_flac.ogg", "flac", 22050, 1, 89, 1},             // ffprobe 106 kbit/s
    {"flac.ogg", "flac", 8000, 1, 32, 1},                  // ffmpeg; ffprobe 32 kbit/s
};

}  // namespace

TEST(OggFiles, OpusAndFlacMatchFfprobe) {
    for (const RealOpusFlac& f : kRealOpusFlac) {
        MediaProbeResult r;
        EXPECT_EQ(ProbeMediaFile(FixturePath(std::string("ogg/") + f.name).c_str(), &r), 2) << f.name;
        EXPECT_STREQ(r.sKind, "ogg") << f.name;
        ASSERT_NE(r.pAudio, nullptr) << f.name;
        EXPECT_STREQ(r.pAudio->s_cdc, f.codec) << f.name;
        EXPECT_EQ(r.pAudio->i_val0, f.sampleRate) << f.name;
        EXPECT_EQ(r.pAudio->i_val1, f.kbps) << f.name;
        EXPECT_EQ(r.pAudio->i_val2, f.channels) << f.name;
        EXPECT_EQ(r.iBitrate, f.kbps) << f.name;
        EXPECT_EQ(r.iDuration, f.duration) << f.name;
        EXPECT_EQ(r.pVideo, nullptr) << f.name;
    }
}

TEST(OggFiles, CutOpusAndFlacFilesFailCleanlyOrGivePartialResults) {
    for (const RealOpusFlac& f : kRealOpusFlac) {
        const Bytes whole = ReadFile(FixturePath(std::string("ogg/") + f.name));
        for (std::size_t cut : {std::size_t{0}, std::size_t{20}, std::size_t{60}, std::size_t{200}, std::size_t{3000},
                                whole.size() / 2, whole.size() - 4, whole.size() - 1}) {
            const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(std::min(cut, whole.size())));
            const std::string what = std::string(f.name) + " cut at " + std::to_string(cut);
            OggRun run(part, RunOgg);
            if (run.rc != 1) {
                EXPECT_LT(run.rc, 1) << what;
                EXPECT_EQ(run.result.pAudio, nullptr) << what;
                continue;
            }
            ASSERT_NE(run.result.pAudio, nullptr) << what;
            EXPECT_STREQ(run.result.pAudio->s_cdc, f.codec) << what;
            EXPECT_EQ(run.result.pAudio->i_val0, f.sampleRate) << what;
            EXPECT_LE(run.result.iDuration, f.duration) << what;
        }
    }
}
