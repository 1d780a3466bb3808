// The RIFF/AVI reader: the chunk walk, stream headers, what RunAvi reports, odd and broken files,
// and real files made by ffmpeg.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe/containers/avi_parser.h"
#include "probe/containers/avi_reader.h"
#include "probe/media_probe.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

// A chunk: code, little-endian size, data, and a pad byte after odd data.
Bytes Chunk(std::string_view code, const Bytes& data) {
    ByteBuilder b;
    b.str(code).le32(static_cast<uint32_t>(data.size())).raw(data);
    if (data.size() % 2) b.u8(0);
    return b.bytes();
}

Bytes Join(const std::vector<Bytes>& parts) {
    ByteBuilder b;
    for (const Bytes& p : parts) b.raw(p);
    return b.bytes();
}

Bytes List(std::string_view type, const std::vector<Bytes>& children) {
    return Chunk("LIST", ByteBuilder().str(type).raw(Join(children)).bytes());
}

Bytes Riff(std::string_view form, const std::vector<Bytes>& children) {
    return Chunk("RIFF", ByteBuilder().str(form).raw(Join(children)).bytes());
}

// A 56-byte stream header.
Bytes Strh(std::string_view type, std::string_view handler, uint32_t scale, uint32_t rate, uint32_t length) {
    return Chunk("strh", ByteBuilder()
                             .str(type)
                             .str(handler)
                             .le32(0)   // flags
                             .le32(0)   // priority, language
                             .le32(0)   // initial frames
                             .le32(scale)
                             .le32(rate)
                             .le32(0)  // start
                             .le32(length)
                             .le32(0)  // suggested buffer size
                             .le32(0xFFFFFFFF)
                             .le32(0)  // sample size
                             .zeros(8)
                             .bytes());
}

// A 40-byte picture format.
Bytes VideoFormat(int32_t width, int32_t height, std::string_view compression) {
    return Chunk("strf", ByteBuilder()
                             .le32(40)
                             .le32(static_cast<uint32_t>(width))
                             .le32(static_cast<uint32_t>(height))
                             .le16(1)
                             .le16(24)
                             .str(compression)
                             .le32(static_cast<uint32_t>(width * height * 3))
                             .zeros(16)
                             .bytes());
}

Bytes AudioFormat(uint16_t tag, uint16_t channels, uint32_t sampleRate, uint32_t averageBytes, uint16_t bits) {
    return Chunk("strf", ByteBuilder()
                             .le16(tag)
                             .le16(channels)
                             .le32(sampleRate)
                             .le32(averageBytes)
                             .le16(static_cast<uint16_t>(channels * ((bits + 7) / 8)))
                             .le16(bits)
                             .le16(0)
                             .bytes());
}

Bytes Avih() { return Chunk("avih", ByteBuilder().zeros(56).bytes()); }

Bytes VideoStrl(std::string_view fourcc = "FMP4", uint32_t scale = 1, uint32_t rate = 25, uint32_t frames = 250,
                int32_t width = 320, int32_t height = 240) {
    return List("strl", {Strh("vids", fourcc, scale, rate, frames), VideoFormat(width, height, fourcc)});
}

Bytes Mp3Strl() {
    // 16000 bytes a second: 128 kbit/s.
    return List("strl", {Strh("auds", std::string_view("\x01\0\0\0", 4), 1152, 44100, 380),
                         AudioFormat(0x55, 2, 44100, 16000, 0)});
}

Bytes Movi(std::size_t payload = 1000) { return List("movi", {Chunk("00dc", Bytes(payload, 0xAB))}); }

Bytes Idx1(int entries) { return Chunk("idx1", Bytes(static_cast<std::size_t>(entries) * 16, 0)); }

struct Probed {
    int code = 0;
    int ran = 0;
    MediaProbeResult result;
};

// Writes the bytes to a temporary .avi and probes it through the dispatcher.
Probed ProbeBytes(const Bytes& bytes, const char* name = "clip.avi") {
    TempDir dir;
    const std::string path = dir.file(name);
    WriteFile(path, bytes);
    Probed p;
    p.code = ProbeMediaFile(path.c_str(), &p.result);
    return p;
}

// RunAvi alone, with the file length filled as the dispatcher would.
Probed RunBytes(const Bytes& bytes, int32_t presetDuration = 0) {
    TempDir dir;
    const std::string path = dir.file("clip.avi");
    WriteFile(path, bytes);
    Probed p;
    p.result.llFileLength = static_cast<int64_t>(bytes.size());
    p.result.iDuration = presetDuration;
    p.ran = RunAvi(path.c_str(), &p.result);
    return p;
}

std::size_t Find(const Bytes& bytes, std::string_view code) {
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return all.find(code);
}

}  // namespace

TEST(AviReader, ReportsVideoAudioAndPayloadPlaces) {
    const Bytes file = Riff("AVI ", {List("hdrl", {Avih(), VideoStrl(), Mp3Strl()}), Movi(), Idx1(3)});
    const Probed p = ProbeBytes(file);
    ASSERT_EQ(p.code, kMediaAvi);
    const MediaProbeResult& r = p.result;
    ASSERT_TRUE(r.pVideo && r.pAudio);
    EXPECT_STREQ(r.pVideo->s_cdc, "FMP4");
    EXPECT_EQ(r.pVideo->i_val0, 320);
    EXPECT_EQ(r.pVideo->i_val1, 240);
    EXPECT_STREQ(r.pAudio->s_cdc, "MP3");
    EXPECT_EQ(r.pAudio->i_val0, 44100);
    EXPECT_EQ(r.pAudio->i_val1, 128);
    EXPECT_EQ(r.pAudio->i_val2, 2);
    EXPECT_DOUBLE_EQ(r.dFrameRate, 25.0);
    EXPECT_EQ(r.iDuration, 10);  // 250 frames at 25 fps
    // The whole file over 10 s, and the video rate is what the audio leaves.
    const int expectedKbps = static_cast<int>(file.size() * 8 / 10 / 1000);
    EXPECT_EQ(r.iBitrate, expectedKbps);
    EXPECT_EQ(r.pVideo->i_val2, expectedKbps > 128 ? expectedKbps - 128 : 0);
    EXPECT_EQ(r.iIndexEntries, 3);
    EXPECT_EQ(r.iDataBegin, static_cast<int32_t>(Find(file, "movi") + 4));
    EXPECT_EQ(r.llDataEnd, static_cast<int64_t>(Find(file, "idx1")));  // the payload ends where idx1 begins
}

TEST(AviReader, CodesCompareWithoutCase) {
    Bytes file = Riff("avi ", {List("hdrl", {Avih(), VideoStrl("mjpg")}), Movi(), Idx1(1)});
    file[0] = 'r';  // "rIFF"
    const Probed p = RunBytes(file);
    ASSERT_EQ(p.ran, 1);
    EXPECT_EQ(AviLastError().code, kAviErrNone);
    EXPECT_STREQ(p.result.pVideo->s_cdc, "mjpg");
    EXPECT_EQ(p.result.pVideo->i_val0, 320);
}

TEST(AviReader, Idx1EndsTheWalk) {
    struct Case {
        const char* what;
        Bytes file;
        AviError error;
    } cases[] = {
        {"idx1 before movi", Riff("AVI ", {List("hdrl", {Avih(), VideoStrl()}), Idx1(2), Movi()}), {kAviErrNoMovi, 6}},
        {"idx1 before hdrl", Riff("AVI ", {Idx1(2), List("hdrl", {Avih(), VideoStrl()}), Movi()}),
         {kAviErrNoHeaderList, 5}},
    };
    for (const Case& c : cases) {
        const Probed p = RunBytes(c.file);
        ASSERT_EQ(p.ran, 1) << c.what;
        EXPECT_EQ(AviLastError().code, c.error.code) << c.what;
        EXPECT_EQ(AviLastError().subCode, c.error.subCode) << c.what;
        EXPECT_EQ(p.result.pVideo->i_val0, 0) << c.what;  // the stream headers were never read
        EXPECT_STREQ(p.result.pVideo->s_cdc, "") << c.what;
        EXPECT_STREQ(p.result.pAudio->s_cdc, "unknown") << c.what;
        EXPECT_EQ(p.result.iIndexEntries, 2) << c.what;
    }
}

TEST(AviReader, ZeroScaleKeepsTheDurationItHad) {
    const Bytes file = Riff("AVI ", {List("hdrl", {Avih(), VideoStrl("FMP4", 0, 25, 250)}), Movi(), Idx1(1)});
    const Probed p = RunBytes(file, 7);
    EXPECT_DOUBLE_EQ(p.result.dFrameRate, 0.0);
    EXPECT_EQ(p.result.iDuration, 7);
    EXPECT_EQ(p.result.iBitrate, static_cast<int>(file.size() * 8 / 7 / 1000));
    EXPECT_EQ(RunBytes(file, 0).result.iDuration, 0);
}

TEST(AviReader, NineAudioStreamsStopTheWalk) {
    std::vector<Bytes> headers = {Avih(), VideoStrl()};
    for (int i = 0; i < 9; ++i) headers.push_back(Mp3Strl());
    const Bytes file = Riff("AVI ", {List("hdrl", headers), Movi(), Idx1(1)});
    const Probed p = RunBytes(file);
    ASSERT_EQ(p.ran, 1);
    EXPECT_EQ(AviLastError().code, kAviErrNone);  // the stop sets no code
    EXPECT_EQ(p.result.pVideo->i_val0, 320);       // its format came before the stop
    EXPECT_EQ(p.result.iDuration, 10);
    EXPECT_STREQ(p.result.pAudio->s_cdc, "MP3");

    // With the audio first the video stream is never reached; the first audio stream gives the
    // play time: 380 x 1152 / 44100 = 9.9 s.
    std::vector<Bytes> audioFirst = {Avih()};
    for (int i = 0; i < 9; ++i) audioFirst.push_back(Mp3Strl());
    audioFirst.push_back(VideoStrl());
    const Probed q = RunBytes(Riff("AVI ", {List("hdrl", audioFirst), Movi(), Idx1(1)}));
    EXPECT_EQ(q.result.pVideo->i_val0, 0);
    EXPECT_EQ(q.result.iDuration, 9);
    EXPECT_EQ(q.result.pAudio->i_val0, 44100);
}

TEST(AviReader, OnlyTheFirstVideoStreamCounts) {
    const Bytes file = Riff("AVI ", {List("hdrl", {Avih(), VideoStrl("XVID", 1, 30, 300, 640, 480),
                                                   VideoStrl("DIVX", 1, 10, 50, 160, 120)}),
                                     Movi(), Idx1(1)});
    const Probed p = RunBytes(file);
    EXPECT_STREQ(p.result.pVideo->s_cdc, "XVID");
    EXPECT_EQ(p.result.pVideo->i_val0, 640);
    EXPECT_EQ(p.result.pVideo->i_val1, 480);
    EXPECT_DOUBLE_EQ(p.result.dFrameRate, 30.0);
    EXPECT_EQ(p.result.iDuration, 10);
}

TEST(AviReader, OtherRiffFormIsReportedEmptyButStillAvi) {
    const Bytes wave = Riff("WAVE", {Chunk("fmt ", AudioFormat(1, 2, 44100, 176400, 16)), Chunk("data", Bytes(400, 0))});
    const Probed p = ProbeBytes(wave);
    EXPECT_EQ(p.code, kMediaAvi);
    EXPECT_EQ(AviLastError().code, kAviErrNotAvi);
    ASSERT_TRUE(p.result.pAudio && p.result.pVideo);
    EXPECT_STREQ(p.result.pAudio->s_cdc, "unknown");  // tag 0
    EXPECT_EQ(p.result.pAudio->i_val0, 0);
    EXPECT_STREQ(p.result.pVideo->s_cdc, "");
    EXPECT_EQ(p.result.iDuration, 0);
    EXPECT_EQ(p.result.iBitrate, 0);
    EXPECT_EQ(p.result.iDataBegin, 0);
    EXPECT_EQ(p.result.llDataEnd, 0);
}

TEST(AviReader, UncompressedVideoHasAnEmptyCodecName) {
    const Bytes file = Riff("AVI ", {List("hdrl", {Avih(), VideoStrl(std::string_view("\0\0\0\0", 4))}), Movi(),
                                     Idx1(1)});
    const Probed p = RunBytes(file);
    EXPECT_STREQ(p.result.pVideo->s_cdc, "");
    EXPECT_EQ(p.result.pVideo->i_val0, 320);
}

TEST(AviReader, AudioOnlyFileTakesItsDurationFromTheAudioStream) {
    // PCM 8 kHz mono 8-bit: scale 1, rate 8000, 24000 samples = 3 s.
    const Bytes strl = List("strl", {Strh("auds", std::string_view("\x01\0\0\0", 4), 1, 8000, 24000),
                                     AudioFormat(1, 1, 8000, 8000, 8)});
    const Bytes file = Riff("AVI ", {List("hdrl", {Avih(), strl}), Movi(24000), Idx1(24)});
    const Probed p = RunBytes(file);
    EXPECT_EQ(AviLastError().code, kAviErrNoVideo);
    EXPECT_EQ(p.result.iDuration, 3);
    EXPECT_EQ(p.result.iBitrate, static_cast<int>(file.size() * 8 / 3 / 1000));
    EXPECT_STREQ(p.result.pAudio->s_cdc, "PCM");
    EXPECT_EQ(p.result.pAudio->i_val1, 64);
    EXPECT_EQ(p.result.pAudio->i_val2, 1);
    EXPECT_EQ(p.result.pVideo->i_val2, 0);  // no video, so no video rate
    EXPECT_DOUBLE_EQ(p.result.dFrameRate, 0.0);
}

TEST(AviReader, WithoutIdx1ThePayloadEndsWithTheMoviList) {
    const Bytes file = Riff("AVI ", {List("hdrl", {Avih(), VideoStrl()}), Movi(500)});
    const Probed p = RunBytes(file);
    EXPECT_EQ(AviLastError().code, kAviErrNone);
    EXPECT_EQ(p.result.iIndexEntries, 0);
    EXPECT_EQ(p.result.llDataEnd, static_cast<int64_t>(file.size()));
    // A movi list that claims more than the file holds ends at the end of the file.
    Bytes cut = file;
    cut.resize(cut.size() - 100);
    EXPECT_EQ(RunBytes(cut).result.llDataEnd, static_cast<int64_t>(cut.size()));
}

TEST(AviReader, TruncatedIndexStillReportsTheStreams) {
    Bytes file = Riff("AVI ", {List("hdrl", {Avih(), VideoStrl(), Mp3Strl()}), Movi(), Idx1(100)});
    file.resize(file.size() - 800);
    const Probed p = RunBytes(file);
    EXPECT_EQ(AviLastError().code, kAviErrRead);
    EXPECT_EQ(AviLastError().subCode, 4);
    EXPECT_EQ(p.result.iIndexEntries, 100);
    EXPECT_STREQ(p.result.pVideo->s_cdc, "FMP4");
    EXPECT_EQ(p.result.pAudio->i_val0, 44100);
}

TEST(AviReader, SizesBeyondTheFileFailCleanly) {
    struct Case {
        const char* what;
        Bytes file;
        AviError error;
    } cases[] = {
        {"short header", ByteBuilder().str("RIFF").le32(4).str("AV").bytes(), {kAviErrRead, 0}},
        {"no chunk after the header", ByteBuilder().str("RIFF").le32(4).str("AVI ").bytes(), {kAviErrNoHeaderList, 5}},
        {"list type cut", ByteBuilder().str("RIFF").le32(20).str("AVI ").str("LIST").le32(4).str("hd").bytes(),
         {kAviErrRead, 0}},
        {"hdrl larger than the file",
         ByteBuilder().str("RIFF").le32(0xFFFFFFF0).str("AVI ").str("LIST").le32(0xFFFFFFF0).str("hdrl").zeros(64).bytes(),
         {kAviErrRead, 2}},
        {"list smaller than its type",
         Join({ByteBuilder().str("RIFF").le32(0).str("AVI ").str("LIST").le32(2).str("movi").bytes(),
               List("hdrl", {VideoStrl()})}),
         {kAviErrNone, 0}},
        {"strh and strf cut short",
         Riff("AVI ", {List("hdrl", {Chunk("strh", ByteBuilder().str("vids").str("FMP4").bytes()),
                                     Chunk("strf", ByteBuilder().le32(40).le32(64).bytes())}),
                       Movi()}),
         {kAviErrNone, 0}},
        {"stream chunk claiming more than the list",
         Riff("AVI ", {List("hdrl", {ByteBuilder().str("strh").le32(0x7FFFFFFF).str("vids").zeros(20).bytes()}), Movi()}),
         {kAviErrNoVideo, 0}},
    };
    for (const Case& c : cases) {
        const Probed p = RunBytes(c.file);
        EXPECT_EQ(p.ran, 1) << c.what;
        EXPECT_EQ(AviLastError().code, c.error.code) << c.what;
        EXPECT_EQ(AviLastError().subCode, c.error.subCode) << c.what;
    }
    // A header cut short gives zeros for what it lacks.
    const Probed cut = RunBytes(cases[5].file);
    EXPECT_EQ(cut.result.pVideo->i_val0, 64);
    EXPECT_EQ(cut.result.pVideo->i_val1, 0);
    EXPECT_STREQ(cut.result.pVideo->s_cdc, "");
}

TEST(AviReader, ExtremeRatesStayDefined) {
    // 2^32-1 frames at a rate of 1/(2^32-1) fps: the seconds far exceed 32 bits and wrap.
    const Bytes slow =
        Riff("AVI ", {List("hdrl", {Avih(), VideoStrl("FMP4", 0xFFFFFFFF, 1, 0xFFFFFFFF)}), Movi(), Idx1(1)});
    const Probed p = RunBytes(slow);
    EXPECT_EQ(p.ran, 1);
    EXPECT_GT(p.result.dFrameRate, 0.0);
    EXPECT_GE(p.result.iBitrate, 0);
    // An average byte rate whose bit count passes 2^32 wraps: 8 * 0x40000000 = 2^33 -> 0.
    const Bytes strl = List("strl", {Strh("auds", "\x01\0\0\0", 1, 8000, 8000), AudioFormat(1, 1, 8000, 0x40000000, 8)});
    const Probed q = RunBytes(Riff("AVI ", {List("hdrl", {Avih(), VideoStrl(), strl}), Movi(), Idx1(1)}));
    EXPECT_EQ(q.result.pAudio->i_val1, 0);
}

TEST(AviReader, MissingFileFailsToOpen) {
    MediaProbeResult r;
    EXPECT_EQ(RunAvi("/nonexistent/dir/clip.avi", &r), 0);
    EXPECT_EQ(AviLastError().code, kAviErrOpen);
    EXPECT_FALSE(r.pAudio);
    EXPECT_EQ(RunAvi(nullptr, &r), 0);
    EXPECT_EQ(RunAvi("x.avi", nullptr), 0);
}

// One real AVI file and the stream fields the dispatcher must report for it.
struct AviFileCase {
    const char* name;
    const char* videoCodec;  // ffprobe codec_tag_string
    int width, height;
    double frameRate;
    const char* audioCodec;
    int sampleRate, audioKbps, channels;
    int duration;  // ffprobe's duration, truncated
    int kbps;      // ffprobe's format bit_rate / 1000, truncated
    int indexEntries;
};

// Probes the file into r and checks the fields every AVI case shares.
void ExpectAviFile(const AviFileCase& c, MediaProbeResult& r) {
    ASSERT_EQ(ProbeMediaFile(FixturePath(std::string("avi/") + c.name).c_str(), &r), kMediaAvi) << c.name;
    ASSERT_TRUE(r.pVideo && r.pAudio) << c.name;
    EXPECT_STREQ(r.pVideo->s_cdc, c.videoCodec) << c.name;
    EXPECT_EQ(r.pVideo->i_val0, c.width) << c.name;
    EXPECT_EQ(r.pVideo->i_val1, c.height) << c.name;
    EXPECT_DOUBLE_EQ(r.dFrameRate, c.frameRate) << c.name;
    EXPECT_STREQ(r.pAudio->s_cdc, c.audioCodec) << c.name;
    EXPECT_EQ(r.pAudio->i_val0, c.sampleRate) << c.name;
    EXPECT_EQ(r.pAudio->i_val1, c.audioKbps) << c.name;
    EXPECT_EQ(r.pAudio->i_val2, c.channels) << c.name;
    EXPECT_EQ(r.iDuration, c.duration) << c.name;
    EXPECT_EQ(r.iBitrate, c.kbps) << c.name;
    EXPECT_EQ(r.iIndexEntries, c.indexEntries) << c.name;
}

// Real files from tests/fixtures/avi/make.sh, each field checked against ffprobe.
TEST(AviFiles, MatchFfprobe) {
    const AviFileCase cases[] = {
        // ffprobe: FMP4 64x48 25/1, 51 frames (2.04 s); mp3 44100 2 ch 64 kbit/s; 176462 bit/s.
        {"mpeg4_mp3.avi", "FMP4", 64, 48, 25.0, "MP3", 44100, 64, 2, 2, 176, 51 + 78},
        // ffprobe: MJPG 64x48 10/1, 15 frames (1.5 s); pcm_s16le 8000 1 ch 128 kbit/s; 257962 bit/s.
        {"mjpeg_pcm.avi", "MJPG", 64, 48, 10.0, "PCM", 8000, 128, 1, 1, 257, 15 + 12},
        // ffprobe: FMP4 160x120 15/1, 45 frames (3 s); 124346 bit/s.
        // No audio stream: tag 0 names the audio "unknown", with zeros.
        {"video_only.avi", "FMP4", 160, 120, 15.0, "unknown", 0, 0, 0, 3, 124, 45},
        // ffprobe: pcm_u8 11025 1 ch 88.2 kbit/s, 2.05 s, 110279 bit/s. The stream header gives
        // 22050 samples at 11025 Hz, 2.0 s, so the rate over the file is 112 kbit/s.
        {"audio_only.avi", "", 0, 0, 0.0, "PCM", 11025, 88, 1, 2, 112, 22},
        // ffprobe: mp3 22050 1 ch 32 kbit/s first, FMP4 64x48 12/1 (25 frames, 2.08 s), then
        // pcm_u8 8000 (16 chunks); 190901 bit/s. The first audio stream is the one reported.
        {"audio_first_two_audio.avi", "FMP4", 64, 48, 12.0, "MP3", 22050, 32, 1, 2, 190, 79 + 25 + 16},
    };
    for (const AviFileCase& c : cases) {
        MediaProbeResult r;
        ExpectAviFile(c, r);
        EXPECT_GT(r.iDataBegin, 0) << c.name;
        EXPECT_GT(r.llDataEnd, r.iDataBegin) << c.name;
        EXPECT_LT(r.llDataEnd, r.llFileLength) << c.name;
    }
}

// Real files from tests/fixtures/avi/make_others.sh (GStreamer's avimux), checked against ffprobe
// through the dispatcher; the payload places are those of the files' own chunks.
TEST(AviFiles, GStreamerFilesMatchFfprobe) {
    struct Case {
        AviFileCase file;
        int dataBegin;    // just after "movi"
        int64_t dataEnd;  // the idx1 chunk, or the end of movi without one
    } cases[] = {
        // ffprobe: MJPG 64x48 10/1, 15 frames (1.5 s); pcm_u8 8000 1 ch 64 kbit/s; 165856 bit/s.
        {{"gst_mjpeg_pcm.avi", "MJPG", 64, 48, 10.0, "PCM", 8000, 64, 1, 1, 165, 15 + 12}, 1438, 30658},
        // ffprobe: H264 160x120 15/1, 30 frames (2 s); mp3 16000 2 ch 32 kbit/s; 85968 bit/s.
        {{"gst_h264_mp3.avi", "H264", 160, 120, 15.0, "MP3", 16000, 32, 2, 2, 85, 30 + 28}, 1464, 20556},
        // ffprobe: MJPG 64x48 10/1, 20 frames (2 s); aac 16000 2 ch 32 kbit/s; 120816 bit/s.
        // Tag 0x00FF is not in the WAVE table, so the audio has no name.
        {{"gst_mjpeg_aac.avi", "MJPG", 64, 48, 10.0, "", 16000, 32, 2, 2, 120, 20 + 20}, 1440, 29556},
        // ffprobe: mp3 16000 1 ch 24 kbit/s, 1.47 s, 28061 bit/s. The reader's play time is the
        // stream header's 4104 bytes at 3000 a second, 1.37 s, so 30 kbit/s; no idx1 is written.
        {{"gst_mp3_only.avi", "", 0, 0, 0.0, "MP3", 16000, 24, 1, 1, 30, 0}, 746, 5154},
    };
    for (const Case& c : cases) {
        MediaProbeResult r;
        ExpectAviFile(c.file, r);
        if (!r.pVideo) continue;
        EXPECT_EQ(r.pVideo->i_val2, c.file.width ? c.file.kbps - c.file.audioKbps : 0) << c.file.name;
        EXPECT_EQ(r.iDataBegin, c.dataBegin) << c.file.name;
        EXPECT_EQ(r.llDataEnd, c.dataEnd) << c.file.name;
    }
}

TEST(AviFiles, TruncatedCopiesKeepWhatTheirHeadersHold) {
    TempDir dir;
    for (const char* name : {"mpeg4_mp3.avi", "mjpeg_pcm.avi", "audio_only.avi", "gst_h264_mp3.avi", "gst_mp3_only.avi"}) {
        const std::string full = FixturePath(std::string("avi/") + name);
        MediaProbeResult whole;
        ASSERT_EQ(ProbeMediaFile(full.c_str(), &whole), kMediaAvi);
        const Bytes bytes = ReadFile(full);
        const std::size_t moviStart = static_cast<std::size_t>(whole.iDataBegin);
        for (std::size_t cut : {std::size_t{0}, std::size_t{11}, std::size_t{30}, std::size_t{200}, std::size_t{3000},
                                moviStart - 8, moviStart + 100, bytes.size() / 2, bytes.size() - 1}) {
            const std::string path = dir.file("cut_" + std::to_string(cut) + "_" + name);
            WriteFile(path, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
            MediaProbeResult r;
            const int code = ProbeMediaFile(path.c_str(), &r);
            EXPECT_TRUE(code == kMediaAvi || code == kMediaFail) << name << " " << cut;
            if (code == kMediaFail) continue;
            ASSERT_TRUE(r.pAudio && r.pVideo) << name << " " << cut;
            if (cut > moviStart) {
                // The headers are whole: the same streams; only the payload places change.
                EXPECT_STREQ(r.pVideo->s_cdc, whole.pVideo->s_cdc) << name << " " << cut;
                EXPECT_EQ(r.pVideo->i_val0, whole.pVideo->i_val0) << name << " " << cut;
                EXPECT_STREQ(r.pAudio->s_cdc, whole.pAudio->s_cdc) << name << " " << cut;
                EXPECT_EQ(r.pAudio->i_val0, whole.pAudio->i_val0) << name << " " << cut;
                EXPECT_EQ(r.iDuration, whole.iDuration) << name << " " << cut;
                EXPECT_LE(r.llDataEnd, static_cast<int64_t>(cut)) << name << " " << cut;
            } else {
                // The hdrl list is cut: nothing of it is reported.
                EXPECT_EQ(r.pVideo->i_val0, 0) << name << " " << cut;
                EXPECT_EQ(r.pAudio->i_val0, 0) << name << " " << cut;
            }
        }
    }
}

TEST(AviFiles, HeaderWalkReadsAFewBlocksNotThePayload) {
    // The hdrl list, the chunk headers around movi and the idx1 header: neither frame data nor
    // the index entries are read.
    const std::unique_ptr<AviReader> reader = OpenAviFile(FixturePath("avi/mpeg4_mp3.avi").c_str());
    ASSERT_TRUE(reader);
    EXPECT_LE(reader->readCalls, 5);
    EXPECT_EQ(reader->indexEntries, 129);
}
