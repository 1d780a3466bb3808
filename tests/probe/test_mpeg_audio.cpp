// The MPEG audio reader: header decoding, the frame search and its window, Xing/Info, VBRI and
// LAME tags, the one-header describer, real files made by ffmpeg and other writers, and the list
// cells such a file fills.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/list_columns.h"
#include "probe/io/file_io.h"
#include "probe/media_probe.h"
#include "probe/containers/mpeg_audio.h"
#include "probe/streams/mpeg_audio_header.h"
#include "probe/containers/mpeg_audio_info.h"
#include "probe/containers/mpeg_audio_vbr.h"
#include "store/build_media_row.h"
#include "store/sect_info.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

using Header = std::array<uint8_t, 4>;

// Headers used below, with their frame lengths worked out by hand.
constexpr Header kV1L3Stereo = {0xFF, 0xFB, 0x90, 0x00};  // MPEG-1 L3 128k 44.1k stereo: 417 bytes
constexpr Header kV1L3Mono = {0xFF, 0xFB, 0x90, 0xC0};    // the same, mono
constexpr std::size_t kV1L3Length = 417;
constexpr Header kV2L3Stereo = {0xFF, 0xF3, 0x80, 0x00};  // MPEG-2 L3 64k 22.05k: 72*64000/22050 = 208
constexpr Header kV2L3Mono = {0xFF, 0xF3, 0x80, 0xC0};
constexpr Header kV25L3Stereo = {0xFF, 0xE3, 0x40, 0x00};  // MPEG-2.5 L3 32k 11.025k: 208
constexpr Header kV25L3Mono = {0xFF, 0xE3, 0x40, 0xC0};
constexpr std::size_t kV2L3Length = 208;

// A frame: the header, then zeros up to its length.
Bytes Frame(const Header& header, std::size_t length) {
    Bytes b(length, 0);
    std::memcpy(b.data(), header.data(), std::min<std::size_t>(4, length));
    return b;
}

// `count` frames of one header.
Bytes Frames(const Header& header, std::size_t length, int count) {
    ByteBuilder b;
    for (int i = 0; i < count; ++i) b.raw(Frame(header, length));
    return b.bytes();
}

void Put(Bytes& bytes, std::size_t offset, const Bytes& what) {
    ASSERT_LE(offset + what.size(), bytes.size());
    std::copy(what.begin(), what.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

// A Xing/Info tag with frame and byte counts (flags 3), optionally followed by a LAME tag.
Bytes XingTag(const char* id, uint32_t frames, uint32_t bytes, const char* lameVersion = nullptr, uint8_t method = 0) {
    ByteBuilder b;
    b.str(id).be32(3).be32(frames).be32(bytes).zeros(100).zeros(4);  // TOC and quality
    if (lameVersion) b.str("LAME").str(lameVersion).u8(method);
    return b.bytes();
}

Bytes VbriTag(uint32_t bytes, uint32_t frames) {
    return ByteBuilder().str("VBRI").be16(1).be16(0).be16(75).be32(bytes).be32(frames).bytes();
}

struct Probe {
    int returned = 0;
    MediaProbeResult result;
};

Probe RunOn(const Bytes& bytes, bool checkOnly = false, int64_t startOffset = 0) {
    MemFile f(bytes);
    Probe p;
    p.result.llFileLength = static_cast<int64_t>(bytes.size());
    p.returned = RunMp3(f.get(), &p.result, checkOnly, startOffset);
    return p;
}

// The search on its own, for what the record keeps.
MpegAudioInfo Search(const Bytes& bytes, int64_t offset, int* found) {
    MemFile f(bytes);
    MpegAudioInfo info;
    info.fileLength = static_cast<int64_t>(bytes.size());
    FrameWindow window(f.get(), offset, info.fileLength - offset);
    info.window = &window;
    *found = FindMPEGaudioSync(info, offset);
    info.window = nullptr;
    return info;
}

}  // namespace

TEST(MpegAudioHeader, DecodesEachVersionAndLayer) {
    struct Case {
        Header header;
        std::size_t length;
        const char* codec;
        int sampleRate;
        int kbps;
        int channels;
    } cases[] = {
        {kV1L3Stereo, kV1L3Length, "V1.0L3", 44100, 128, 2},
        {kV1L3Mono, kV1L3Length, "V1.0L3", 44100, 128, 1},
        {{0xFF, 0xFD, 0x84, 0x40}, 384, "V1.0L2", 48000, 128, 2},  // L2 128k 48k joint: 144*128000/48000
        {{0xFF, 0xFF, 0x40, 0x80}, 136, "V1.0L1", 44100, 128, 2},  // L1 128k 44.1k dual: floor(12*128000/44100)*4
        {kV2L3Mono, kV2L3Length, "V2.0L3", 22050, 64, 1},
        {kV25L3Stereo, kV2L3Length, "V2.5L3", 11025, 32, 2},
        {{0xFF, 0xF7, 0x90, 0xC0}, 312, "V2.0L1", 22050, 144, 1},  // MPEG-2 L1 144k: floor(12*144000/22050)*4
    };
    for (const Case& c : cases) {
        const Probe p = RunOn(Frames(c.header, c.length, 4));
        ASSERT_EQ(p.returned, 1) << c.codec;
        ASSERT_TRUE(p.result.pAudio) << c.codec;
        EXPECT_STREQ(p.result.pAudio->s_cdc, c.codec);
        EXPECT_EQ(p.result.pAudio->i_val0, c.sampleRate) << c.codec;
        EXPECT_EQ(p.result.pAudio->i_val1, c.kbps) << c.codec;
        EXPECT_EQ(p.result.pAudio->i_val2, c.channels) << c.codec;
        EXPECT_EQ(p.result.iBitrate, c.kbps) << c.codec;
    }
}

TEST(MpegAudioHeader, FrameLengthsFollowTheLayerFormulas) {
    struct Case {
        int versionTenths, layer, bitRate, sampleRate, padding, length;
    } cases[] = {
        {10, 3, 128000, 44100, 0, 417}, {10, 3, 128000, 44100, 1, 418}, {10, 1, 128000, 44100, 0, 136},
        {10, 1, 128000, 44100, 1, 140}, {20, 3, 64000, 22050, 0, 208},  {25, 3, 32000, 11025, 1, 209},
        {20, 2, 64000, 22050, 0, 417},  {20, 1, 32000, 16000, 0, 96},   {10, 3, -1, 44100, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MpegFrameLength(c.versionTenths, c.layer, c.bitRate, c.sampleRate, c.padding), c.length)
            << c.versionTenths << " L" << c.layer << " " << c.bitRate;
}

TEST(MpegAudioHeader, LowRateLayerOneFramesAreAsLongAsMpeg1Ones) {
    // MPEG-2 Layer I 128 kbit/s 22.05 kHz stereo: floor(12*128000/22050)*4 = 276 bytes a frame.
    // ffprobe reads 200 such frames as mp1, 22050 Hz, stereo, 128 kb/s, 3.45 s.
    const Probe p = RunOn(Frames({0xFF, 0xF7, 0x80, 0x00}, 276, 200));
    ASSERT_EQ(p.returned, 1);
    ASSERT_TRUE(p.result.pAudio);
    EXPECT_STREQ(p.result.pAudio->s_cdc, "V2.0L1");
    EXPECT_EQ(p.result.pAudio->i_val0, 22050);
    EXPECT_EQ(p.result.pAudio->i_val1, 128);
    EXPECT_EQ(p.result.pAudio->i_val2, 2);
    EXPECT_EQ(p.result.iDuration, 3);
    // Headers 140 bytes apart (half the length, give or take) are not followed where the frame ends.
    EXPECT_EQ(RunOn(Frames({0xFF, 0xF7, 0x80, 0x00}, 140, 200), true).returned, 0);
}

TEST(MpegAudioHeader, DurationIsDataAfterTheFrameOverTheRate) {
    // 100 frames of 417 bytes at 128 kbit/s: 41700 * 8 / 128000 = 2.6 s, truncated.
    const Probe p = RunOn(Frames(kV1L3Stereo, kV1L3Length, 100));
    EXPECT_EQ(p.result.iDuration, 2);
    EXPECT_EQ(p.result.llDataEnd, 41700);
}

TEST(MpegAudioHeader, LayerTwoRatesAreCheckedInMpeg1Only) {
    // MPEG-1 Layer II 80 kbit/s 48 kHz: 144*80000/48000 = 240 bytes a frame; not allowed in stereo.
    EXPECT_EQ(RunOn(Frames({0xFF, 0xFD, 0x54, 0x00}, 240, 4), true).returned, 0);
    EXPECT_EQ(RunOn(Frames({0xFF, 0xFD, 0x54, 0xC0}, 240, 4), true).returned, 1);
    // MPEG-2 Layer II 80 kbit/s 22.05 kHz (522-byte frames), as TwoLAME writes it: allowed in
    // every mode, stereo and mono alike.
    const Probe stereo = RunOn(Frames({0xFF, 0xF5, 0x90, 0x00}, 522, 4));
    ASSERT_TRUE(stereo.result.pAudio);
    EXPECT_STREQ(stereo.result.pAudio->s_cdc, "V2.0L2");
    EXPECT_EQ(stereo.result.pAudio->i_val1, 80);
    EXPECT_EQ(stereo.result.pAudio->i_val2, 2);
    EXPECT_EQ(RunOn(Frames({0xFF, 0xF5, 0x90, 0xC0}, 522, 4), true).returned, 1);
    // MPEG-1 Layer II 384 kbit/s 48 kHz is too much for mono, fine for stereo: 1152 bytes.
    EXPECT_EQ(RunOn(Frames({0xFF, 0xFD, 0xE4, 0xC0}, 1152, 4), true).returned, 0);
    EXPECT_EQ(RunOn(Frames({0xFF, 0xFD, 0xE4, 0x00}, 1152, 4), true).returned, 1);
}

TEST(MpegAudioHeader, RejectionTextsNameTheReason) {
    struct Case {
        Header header;
        const char* error;
    } cases[] = {
        {{0xFF, 0xFD, 0x54, 0x00}, "80kbps not allowed in Layer 2 and `stereo` mode."},
        {{0xFF, 0xFD, 0x54, 0x80}, "80kbps not allowed in Layer 2 and `dual channel` mode."},
        {{0xFF, 0xFD, 0xE4, 0xC0}, "384kbps not allowed in Layer 2 and `mono` mode."},
        {{0xFF, 0xFB, 0xF0, 0x00}, "Invalid MPEG audio header (FFFBF000)"},  // bit-rate index 15
        {{0xFF, 0xFB, 0x9C, 0x00}, "Invalid MPEG audio header (FFFB9C00)"},  // sample-rate index 3
        {{0xFF, 0xF9, 0x90, 0x00}, "Invalid MPEG audio header (FFF99000)"},  // reserved layer
    };
    for (const Case& c : cases) {
        MemFile f(Frame(c.header, 600));
        MpegAudioInfo info;
        info.fileLength = 600;
        FrameWindow window(f.get(), 0, 600);
        info.window = &window;
        EXPECT_EQ(DecodeMPEGaudioHeaderEx(info, 0), 0);
        EXPECT_EQ(info.error, c.error);
    }
}

TEST(MpegAudioSearch, Id3v2TagIsSkippedAndItsLengthIsTheDataBegin) {
    // Tag size 00 00 00 5A = 90, plus the 10-byte header: frames from offset 100.
    ByteBuilder b;
    b.str("ID3").raw({3, 0, 0, 0, 0, 0, 0x5A}).fill(90, 0xFF).raw(Frames(kV1L3Stereo, kV1L3Length, 3));
    MemFile f(b.bytes());
    std::fseek(f.get(), 7, SEEK_SET);
    MediaProbeResult r;
    r.llFileLength = static_cast<int64_t>(b.size());
    ASSERT_EQ(RunMp3(f.get(), &r, false, 0), 1);
    EXPECT_EQ(FileTell64(f.get()), 7);  // the position is given back
    EXPECT_EQ(r.iDataBegin, 100);
    ASSERT_TRUE(r.pAudio);
    EXPECT_EQ(r.pAudio->i_val0, 44100);

    // A start offset given by the caller replaces the tag and leaves the data begin at 0.
    MediaProbeResult fromOffset;
    ASSERT_EQ(RunMp3(f.get(), &fromOffset, false, 100), 1);
    EXPECT_EQ(fromOffset.iDataBegin, 0);
    EXPECT_TRUE(fromOffset.pAudio);
}

TEST(MpegAudioSearch, CheckOnlyLeavesTheResultAloneAndFailureStillSucceedsOtherwise) {
    const Bytes noise(5000, 0x11);
    Probe check = RunOn(Frames(kV1L3Stereo, kV1L3Length, 3), true);
    EXPECT_EQ(check.returned, 1);
    EXPECT_FALSE(check.result.pAudio);

    EXPECT_EQ(RunOn(noise, true).returned, 0);
    const Probe plain = RunOn(noise, false);
    EXPECT_EQ(plain.returned, 1);  // the kind was decided already; a file without frames is still mp3
    EXPECT_FALSE(plain.result.pAudio);
    EXPECT_EQ(plain.result.llDataEnd, 5000);
}

TEST(MpegAudioSearch, AnExistingAudioRecordIsKept) {
    MemFile f(Frames(kV1L3Stereo, kV1L3Length, 3));
    MediaProbeResult r;
    r.Audio().SetCodec("AC3");
    EXPECT_EQ(ReadMPEGaudioInfo(f.get(), &r, 0, false), 0);
    EXPECT_STREQ(r.pAudio->s_cdc, "AC3");
    EXPECT_EQ(ReadMPEGaudioInfo(f.get(), &r, 0, true), 1);
}

TEST(MpegAudioSearch, FindsTheFrameAfterLeadingBytes) {
    Bytes bytes(300, 0);
    bytes[10] = 0xFF;  // FF E0 is never a candidate
    bytes[11] = 0xE0;
    const Bytes frames = Frames(kV2L3Mono, kV2L3Length, 3);
    bytes.insert(bytes.end(), frames.begin(), frames.end());
    int found = 0;
    const MpegAudioInfo info = Search(bytes, 0, &found);
    ASSERT_EQ(found, 1);
    EXPECT_EQ(info.frameOffset, 300);
    EXPECT_STREQ(info.dataFormat, "mp3");
    EXPECT_EQ(info.reportedSampleRate, 22050);
    EXPECT_EQ(info.reportedChannels, 1);
    EXPECT_STREQ(info.bitRateMode, "cbr");
}

TEST(MpegAudioSearch, WindowIs128KiB) {
    // A candidate needs its second byte inside the window: offset 131070 is the last one taken.
    for (const auto& [gap, expected] : {std::pair{131070, 1}, std::pair{131071, 0}, std::pair{140000, 0}}) {
        Bytes bytes(static_cast<std::size_t>(gap), 0);
        const Bytes frames = Frames(kV1L3Stereo, kV1L3Length, 3);
        bytes.insert(bytes.end(), frames.begin(), frames.end());
        EXPECT_EQ(RunOn(bytes, true).returned, expected) << gap;
        const Probe p = RunOn(bytes, false);
        EXPECT_EQ(p.returned, 1);
        EXPECT_EQ(p.result.pAudio != nullptr, expected == 1) << gap;
    }
}

TEST(MpegAudioSearch, WindowReadsOnlyWhatTheSearchNeeds) {
    Bytes bytes = Frames(kV1L3Stereo, kV1L3Length, 300);
    MemFile f(bytes);
    FrameWindow window(f.get(), 0, 200000);
    EXPECT_EQ(window.at(0, 4).size(), 4u);
    EXPECT_EQ(window.reads(), 1);
    EXPECT_EQ(window.ensure(1), 2048u);  // one small first read
    EXPECT_EQ(window.at(125050, 100).size(), 50u);  // cut at the end of the file
    EXPECT_TRUE(window.at(300000, 4).empty());      // past the limit
    EXPECT_TRUE(window.at(-1, 4).empty());
}

// A candidate counts only when the frame after it belongs to the same stream.
TEST(MpegAudioSearch, StrayPairWithoutAFollowingFrameIsNotAudio) {
    Bytes bytes(3000, 0);
    Put(bytes, 100, Frame(kV1L3Stereo, 4));
    EXPECT_EQ(RunOn(bytes, true).returned, 0);
    const Probe p = RunOn(bytes);
    EXPECT_FALSE(p.result.pAudio);
}

TEST(MpegAudioSearch, FollowingFrameMustShareVersionLayerAndRate) {
    struct Case {
        const char* what;
        Header next;
        bool taken;
    } cases[] = {
        {"same stream, other bit rate and mode", {0xFF, 0xFB, 0x50, 0xC0}, true},
        {"other sample rate", {0xFF, 0xFB, 0x94, 0x00}, false},
        {"other layer", {0xFF, 0xFD, 0x90, 0x00}, false},
        {"other version", {0xFF, 0xF3, 0x90, 0x00}, false},
        {"no header", {0x00, 0x00, 0x00, 0x00}, false},
    };
    for (const Case& c : cases) {
        Bytes bytes = Frame(kV1L3Stereo, kV1L3Length);
        const Bytes next = Frame(c.next, 1000);
        bytes.insert(bytes.end(), next.begin(), next.end());
        int found = 0;
        const MpegAudioInfo info = Search(bytes, 0, &found);
        EXPECT_EQ(found == 1 && info.frameOffset == 0, c.taken) << c.what;
    }
}

TEST(MpegAudioSearch, LastFrameOfTheDataNeedsNoSuccessor) {
    // Ending exactly at the end of the file, or followed only by an ID3v1 tag.
    const Bytes frame = Frame(kV1L3Stereo, kV1L3Length);
    EXPECT_EQ(RunOn(Frame(kV1L3Stereo, kV1L3Length), true).returned, 1);
    const Bytes withTag = ByteBuilder().raw(Frame(kV1L3Stereo, kV1L3Length)).str("TAG").zeros(125).bytes();
    EXPECT_EQ(RunOn(withTag, true).returned, 1);
    // "TAG" anywhere but the last 128 bytes is just a wrong successor.
    const Bytes early = ByteBuilder().raw(Frame(kV1L3Stereo, kV1L3Length)).str("TAG").zeros(300).bytes();
    EXPECT_EQ(RunOn(early, true).returned, 0);
    // A frame cut short by the end of the file counts where the search began, not after other bytes.
    const Bytes cut(frame.begin(), frame.begin() + 300);
    EXPECT_EQ(RunOn(cut, true).returned, 1);
    const Bytes lateCut = ByteBuilder().zeros(50).raw(cut).bytes();
    EXPECT_EQ(RunOn(lateCut, true).returned, 0);
    const Bytes tagThenCut = ByteBuilder().str("ID3").raw({3, 0, 0, 0, 0, 0, 40}).zeros(40).raw(cut).bytes();
    EXPECT_EQ(RunOn(tagThenCut, true).returned, 1);
    // A header cut by the end of the file is no header.
    EXPECT_EQ(RunOn(Bytes{0, 0, 0xFF, 0xFB}, true).returned, 0);
}

TEST(MpegAudioSearch, SecondStreamIsFoundAfterARejectedCandidate) {
    Bytes bytes(1000, 0);
    Put(bytes, 0, Frame(kV1L3Stereo, 4));
    Put(bytes, 417, Frame({0xFF, 0xFB, 0x94, 0x00}, 4));  // 48 kHz after a 44.1 kHz frame
    const Bytes frames = Frames(kV2L3Stereo, kV2L3Length, 3);
    bytes.insert(bytes.end(), frames.begin(), frames.end());
    const Probe p = RunOn(bytes);
    ASSERT_TRUE(p.result.pAudio);
    EXPECT_STREQ(p.result.pAudio->s_cdc, "V2.0L3");
}

TEST(MpegAudioSearch, FreeFormatIsTakenWithoutRateOrDuration) {
    const Header free = {0xFF, 0xFB, 0x00, 0x00};  // bit-rate index 0
    const Probe p = RunOn(Frames(free, 300, 5));
    ASSERT_TRUE(p.result.pAudio);
    EXPECT_STREQ(p.result.pAudio->s_cdc, "V1.0L3");
    EXPECT_EQ(p.result.pAudio->i_val0, 44100);
    EXPECT_EQ(p.result.pAudio->i_val1, 0);
    EXPECT_EQ(p.result.iBitrate, 0);
    EXPECT_EQ(p.result.iDuration, 0);
    EXPECT_EQ(RunOn(Frames(free, 300, 5), true).returned, 1);
    // A lone free-format header is followed by nothing of its stream.
    Bytes lone(2000, 0);
    Put(lone, 0, Frame(free, 4));
    EXPECT_EQ(RunOn(lone, true).returned, 0);
}

// A free-format header states no length: the spacing to the next header of its stream stands for
// one, and a second header must follow at that spacing, give or take the padding slot.
TEST(MpegAudioSearch, FreeFormatNeedsTwoMoreHeadersAtOneSpacing) {
    const Header free = {0xFF, 0xFB, 0x00, 0x00};    // MPEG-1 Layer III 44.1 kHz stereo, free format
    const Header padded = {0xFF, 0xFB, 0x02, 0x00};  // the same with the padding bit
    const Header mono = {0xFF, 0xFB, 0x00, 0xC0};
    const Header rate48 = {0xFF, 0xFB, 0x04, 0x00};
    const Header layer1 = {0xFF, 0xFF, 0x00, 0x00};  // MPEG-1 Layer I, 44.1 kHz: its padding slot is 4 bytes
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, Header>> headers;
        bool taken;
    } cases[] = {
        {"three at one spacing", {{0, free}, {300, free}, {600, free}}, true},
        {"a padded frame one byte longer", {{0, padded}, {301, free}, {601, free}}, true},
        {"the second frame padded", {{0, free}, {300, padded}, {601, free}}, true},
        {"Layer I pads by four bytes", {{0, layer1}, {300, layer1}, {604, layer1}}, true},
        // Twice LAME's top rate: 144 * 640000 / 44100 = 2089, and a padding byte.
        {"the longest free-format frame", {{0, free}, {2090, free}, {4180, free}}, true},
        {"only a pair", {{0, free}, {300, free}}, false},
        {"the third two bytes off", {{0, free}, {300, free}, {602, free}}, false},
        {"Layer I third eight bytes off", {{0, layer1}, {300, layer1}, {608, layer1}}, false},
        {"the third in another mode", {{0, free}, {300, free}, {600, mono}}, false},
        {"the third at another rate", {{0, free}, {300, free}, {600, rate48}}, false},
        {"the third not free format", {{0, free}, {300, free}, {600, kV1L3Stereo}}, false},
        {"a spacing no encoder writes", {{0, free}, {2091, free}, {4182, free}}, false},
        // FF FF 00 00 where a padding run meets the next pack start code, every 2048 bytes.
        {"Layer I at pack spacing", {{0, layer1}, {2048, layer1}, {4096, layer1}, {6144, layer1}}, false},
    };
    for (const Case& c : cases) {
        Bytes bytes(7000, 0);
        for (const auto& [offset, header] : c.headers) Put(bytes, offset, Frame(header, 4));
        EXPECT_EQ(RunOn(bytes, true).returned, c.taken ? 1 : 0) << c.what;
        EXPECT_EQ(RunOn(bytes).result.pAudio != nullptr, c.taken) << c.what;
    }
}

// The window reads the file in growing steps: 2048 bytes, then 4096 for the longest free-format
// frame after the candidate. Looking for a third header at 4120 after the one at 2060 grows it
// again (which moves its bytes) before the spacing 2080 is tried and confirmed at 4160.
TEST(MpegAudioSearch, FreeFormatSearchGoesOnAfterTheWindowGrows) {
    const Header free = {0xFF, 0xFB, 0x00, 0x00};
    Bytes bytes(9000, 0);
    for (const std::size_t at : {0, 2060, 2080, 4160}) Put(bytes, at, Frame(free, 4));
    int found = 0;
    const MpegAudioInfo info = Search(bytes, 0, &found);
    ASSERT_EQ(found, 1);
    EXPECT_EQ(info.frameOffset, 0);
    EXPECT_EQ(info.headerBitRate, -1);
}

TEST(MpegAudioVbr, XingAverageUsesSamplesPerFrame) {
    // Expected: (bytes - the tag frame) * 8 / (frames * samples per frame / sample rate).
    struct Case {
        const char* what;
        Header header;
        std::size_t length;
        std::size_t tagOffset;
        uint32_t frames, bytes;
        int kbps;
    } cases[] = {
        // (300000-417)*8*44100/(1000*1152) = 91747
        {"MPEG-1 stereo", kV1L3Stereo, kV1L3Length, 36, 1000, 300000, 92},
        {"MPEG-1 mono", kV1L3Mono, kV1L3Length, 21, 1000, 300000, 92},
        // (100000-208)*8*22050/(1000*576) = 30561
        {"MPEG-2 mono", kV2L3Mono, kV2L3Length, 13, 1000, 100000, 31},
        {"MPEG-2 stereo", kV2L3Stereo, kV2L3Length, 21, 1000, 100000, 31},
        // (50000-208)*8*11025/(1000*576) = 7624
        {"MPEG-2.5 mono", kV25L3Mono, kV2L3Length, 13, 1000, 50000, 8},
        {"MPEG-2.5 stereo", kV25L3Stereo, kV2L3Length, 21, 1000, 50000, 8},
        // MPEG-1 Layer II 128k 48k, 384-byte frames: (400000-384)*8*48000/(1000*1152) = 133205
        {"MPEG-1 Layer II", {0xFF, 0xFD, 0x84, 0x00}, 384, 36, 1000, 400000, 133},
        // Xing at the MPEG-2 stereo place in a MPEG-2.5 mono frame is not read: the header rate.
        {"MPEG-2.5 mono, tag misplaced", kV25L3Mono, kV2L3Length, 21, 1000, 50000, 32},
    };
    for (const Case& c : cases) {
        Bytes bytes = Frames(c.header, c.length, 3);
        Put(bytes, c.tagOffset, XingTag("Xing", c.frames, c.bytes));
        const Probe p = RunOn(bytes);
        ASSERT_TRUE(p.result.pAudio) << c.what;
        EXPECT_EQ(p.result.pAudio->i_val1, c.kbps) << c.what;
    }
}

TEST(MpegAudioVbr, MonoDurationComesFromTheTrueAverage) {
    // 200 mono frames of 417 bytes whose Xing tag counts the 199 frames after it in 83400 bytes:
    // (83400-417)*8*44100/(199*1152) = 127705 bit/s, so 83400 bytes last 5 s (not half of that).
    Bytes bytes = Frames(kV1L3Mono, kV1L3Length, 200);
    Put(bytes, 21, XingTag("Xing", 199, 83400));
    const Probe p = RunOn(bytes);
    ASSERT_TRUE(p.result.pAudio);
    EXPECT_EQ(p.result.pAudio->i_val1, 128);
    EXPECT_EQ(p.result.iDuration, 5);
}

TEST(MpegAudioVbr, XingWithoutCountsKeepsTheHeaderRate) {
    Bytes bytes = Frames(kV1L3Stereo, kV1L3Length, 3);
    Put(bytes, 36, ByteBuilder().str("Xing").be32(0).be32(1000).be32(300000).bytes());  // flags say no counts
    int found = 0;
    const MpegAudioInfo info = Search(bytes, 0, &found);
    ASSERT_EQ(found, 1);
    EXPECT_EQ(info.audioBitRate, 128000);
    EXPECT_STREQ(info.bitRateMode, "vbr");
    EXPECT_EQ(info.vbrMethod, "Xing");
}

// A CBR 128 kbit/s stream as LAME and ffmpeg write it: an Info frame of 417 bytes, then 59 frames;
// the tag counts those 59 frames and 25076 bytes, its own frame included. Counting that frame's
// bytes as audio would read 130 kbit/s.
TEST(MpegAudioVbr, XingBytesLeaveOutTheTagFrame) {
    struct Case {
        const char* what;
        uint32_t frames, bytes;
        int audioBitRate;
    } cases[] = {
        {"Info of a CBR stream", 59, 25076, 127996},  // (25076-417)*8*44100/(59*1152)
        // A byte count no larger than the tag frame leaves nothing to average: the header rate.
        {"bytes only the tag frame", 59, 417, 128000},
        {"bytes below the tag frame", 59, 100, 128000},
    };
    for (const Case& c : cases) {
        Bytes bytes = Frames(kV1L3Stereo, kV1L3Length, 3);
        Put(bytes, 36, XingTag("Info", c.frames, c.bytes));
        int found = 0;
        const MpegAudioInfo info = Search(bytes, 0, &found);
        ASSERT_EQ(found, 1) << c.what;
        EXPECT_EQ(info.audioBitRate, c.audioBitRate) << c.what;
    }
}

TEST(MpegAudioVbr, VbriAverageFromItsCounts) {
    // 200000*8*44100/(500*1152) = 122500 bit/s, which rounds half away from zero to 123.
    Bytes bytes = Frames(kV1L3Stereo, kV1L3Length, 3);
    Put(bytes, 36, VbriTag(200000, 500));
    int found = 0;
    const MpegAudioInfo info = Search(bytes, 0, &found);
    ASSERT_EQ(found, 1);
    EXPECT_EQ(info.audioBitRate, 122500);
    EXPECT_EQ(info.codec, "Fraunhofer");
    EXPECT_STREQ(info.bitRateMode, "vbr");
    const Probe p = RunOn(bytes);
    ASSERT_TRUE(p.result.pAudio);
    EXPECT_EQ(p.result.pAudio->i_val1, 123);
}

TEST(MpegAudioVbr, VbriByteCountAgainstTheFile) {
    struct Case {
        int64_t delta;  // VBRI bytes minus the file length
        int64_t fileLength;
        std::string warning;
    } cases[] = {
        {-1, 1250, ""},  // one byte more in the file: trimmed away
        {0, 1251, ""},
        {1, 1251, "Last byte of data truncated (this is a known bug in Meracl ID3 Tag Writer before v1.3.5)"},
        {100, 1251, "Probable truncated file: expecting 1351 bytes of audio data, only found 1251 (short by 100 bytes)"},
        {-51, 1251, "Too much data in file: expecting 1200 bytes of audio data, found 1251 (51 bytes too many)"},
    };
    for (const Case& c : cases) {
        Bytes bytes = Frames(kV1L3Stereo, kV1L3Length, 3);
        Put(bytes, 36, VbriTag(static_cast<uint32_t>(1251 + c.delta), 3));
        int found = 0;
        const MpegAudioInfo info = Search(bytes, 0, &found);
        ASSERT_EQ(found, 1);
        EXPECT_EQ(info.fileLength, c.fileLength) << c.delta;
        EXPECT_EQ(info.warning, c.warning) << c.delta;
    }
}

TEST(MpegAudioVbr, LameConstantRateSnapsTheHeaderRate) {
    // Xing average (300000-417)*8*44100/(1000*1152) = 91747; the header says 128 kbit/s.
    struct Case {
        const char* version;
        uint8_t method;
        int audioBitRate;
        const char* mode;
    } cases[] = {
        {"3.99r", 1, 128000, "cbr"},
        {"3.90.", 0x21, 128000, "cbr"},  // revision in the high bits
        {"3.98 ", 3, 91747, "vbr"},
        {"3.100", 1, 91747, "vbr"},  // reads as 3.1: below 3.9, the Xing average stays
        {"3.89 ", 1, 91747, "vbr"},
        {"3.99r", 2, 91747, "abr"},
        {"3.99r", 12, 91747, "   "},  // unknown method reads as the first name
    };
    for (const Case& c : cases) {
        Bytes bytes = Frames(kV1L3Stereo, kV1L3Length, 3);
        Put(bytes, 36, XingTag("Info", 1000, 300000, c.version, c.method));
        int found = 0;
        const MpegAudioInfo info = Search(bytes, 0, &found);
        ASSERT_EQ(found, 1);
        EXPECT_EQ(info.audioBitRate, c.audioBitRate) << c.version << " " << int(c.method);
        EXPECT_STREQ(info.bitRateMode, c.mode) << c.version << " " << int(c.method);
    }
}

TEST(MpegAudioVbr, LameVersionReadsAsANumber) {
    auto v = [](const char* five) { return LameVersion({reinterpret_cast<const uint8_t*>(five), 5}); };
    EXPECT_DOUBLE_EQ(v("3.90."), 3.9);
    EXPECT_DOUBLE_EQ(v("3.98r"), 3.98);
    EXPECT_DOUBLE_EQ(v("3.100"), 3.1);
    EXPECT_DOUBLE_EQ(v("\xAA\xAA\xAA\xAA\xAA"), 0.0);
}

TEST(MpegAudioVbr, AverageIsHeldWithinRange) {
    EXPECT_EQ(AverageBitRate(0xFFFFFFFF, 1, 576, 48000), 2147483647);
    EXPECT_EQ(AverageBitRate(1000, 0, 1152, 44100), 0);
    // A file whose Xing tag claims absurd counts still probes without overflow.
    Bytes bytes = Frames(kV2L3Mono, kV2L3Length, 3);
    Put(bytes, 13, XingTag("Xing", 1, 0xFFFFFFFF));
    const Probe p = RunOn(bytes);
    ASSERT_TRUE(p.result.pAudio);
    EXPECT_EQ(p.result.pAudio->i_val1, 2147484);
    EXPECT_EQ(p.result.iDuration, 0);
}

TEST(MpegAudioVbr, NearestStandardBitRate) {
    struct Case {
        double value;
        int expected;
    } cases[] = {
        // Rounded to thousands first; exactly between two rates goes to the higher.
        {127500, 128000}, {127499, 128000}, {144000, 160000}, {143999, 160000}, {11999, 16000},
        {143499, 128000}, {11499, 8000},    {12000, 16000},    {0, 0},         {-5, 0},
        {400, 0},         {320400, 320000}, {400000, 400000},  {330600, 331000}, {1000, 8000},
    };
    for (const Case& c : cases) EXPECT_EQ(NearestStandardBitRate(c.value), c.expected) << c.value;
}

TEST(MpegAudioDescribe, DescribesOneHeader) {
    struct Case {
        Header header;
        bool strict;
        int64_t dataSize;
        int returned;
        int versionCode, layer, crc, kbps, sampleRate, frameSize, channels, duration;
        const char* name;
    } cases[] = {
        // 160000 bytes at 128 kbit/s: 10 s.
        {kV1L3Stereo, true, 160000, 1, 10, 3, 0, 128, 44100, 417, 2, 10, "MPEG1L3"},
        {{0xFF, 0xFA, 0x92, 0xC0}, true, 0, 1, 10, 3, 1, 128, 44100, 418, 1, 0, "MPEG1L3"},  // CRC, padding
        // One formula for all versions: 64*144000/22050 = 417 for MPEG-2.
        {kV2L3Mono, false, 24000, 1, 20, 3, 0, 64, 22050, 417, 1, 3, "MPEG2L3"},
        {kV25L3Stereo, false, 0, 1, 25, 3, 0, 32, 11025, 417, 2, 0, "MPEG2.5L3"},
        {{0xFF, 0xFF, 0x40, 0x00}, false, 0, 1, 10, 1, 0, 128, 44100, 136, 2, 0, "MPEG1L1"},
        {{0xFF, 0xFD, 0x84, 0x00}, false, 0, 1, 10, 2, 0, 128, 48000, 384, 2, 0, "MPEG1L2"},
        {{0xFF, 0xFD, 0x84, 0x00}, true, 0, 0, 10, 2, 0, 0, 0, 0, 0, 0, "MPEG1L2"},  // strict: Layer III only
        {{0xFF, 0xFB, 0x00, 0x00}, false, 0, 0, 10, 3, 0, 0, 0, 0, 0, 0, "MPEG1L3"},  // free format
        {{0xFF, 0xEB, 0x90, 0x00}, false, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, "L3"},        // reserved version
        {{0xFF, 0xFB, 0x9C, 0x00}, false, 0, 0, 10, 3, 0, 128, 0, 0, 0, 0, "MPEG1L3"},  // sample-rate index 3
        {{0xFF, 0xE0, 0x90, 0x00}, true, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ""},  // E0 fails the strict sync
        {{0xFE, 0xFB, 0x90, 0x00}, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        MpegHeaderDescription d;
        EXPECT_EQ(DescribeMPEGaudioHeader(c.header.data(), &d, false, c.dataSize, c.strict), c.returned) << c.name;
        EXPECT_EQ(d.versionCode, c.versionCode) << c.name;
        EXPECT_EQ(d.layer, c.layer) << c.name;
        EXPECT_EQ(d.crcFlag, c.crc) << c.name;
        EXPECT_EQ(d.bitRateKbps, c.kbps) << c.name;
        EXPECT_EQ(d.sampleRate, c.sampleRate) << c.name;
        EXPECT_EQ(d.frameSize, c.frameSize) << c.name;
        EXPECT_EQ(d.channels, c.channels) << c.name;
        EXPECT_EQ(d.durationSeconds, c.duration) << c.name;
        EXPECT_STREQ(d.name, c.name);
    }
}

TEST(MpegAudioDescribe, DurationRoundsHalfUpUnlessAskedNot) {
    MpegHeaderDescription d;
    // 24000 bytes at 128 kbit/s = 1.5 s -> 2; 23999 -> 1.
    ASSERT_EQ(DescribeMPEGaudioHeader(kV1L3Stereo.data(), &d, false, 24000, false), 1);
    EXPECT_EQ(d.durationSeconds, 2);
    ASSERT_EQ(DescribeMPEGaudioHeader(kV1L3Stereo.data(), &d, false, 23999, false), 1);
    EXPECT_EQ(d.durationSeconds, 1);
    ASSERT_EQ(DescribeMPEGaudioHeader(kV1L3Stereo.data(), &d, true, 24000, false), 1);
    EXPECT_EQ(d.durationSeconds, 0);
    EXPECT_EQ(DescribeMPEGaudioHeader(kV1L3Stereo.data(), nullptr, false, 0, false), 1);
    EXPECT_EQ(DescribeMPEGaudioHeader(nullptr, &d, false, 0, false), 0);
}

// One real MP3 file and what the dispatcher must report for it.
struct Mp3FileCase {
    const char* name;
    const char* codec;
    int sampleRate;
    int kbps;
    int channels;
    int duration;
    int dataBegin;  // the leading ID3v2 tag's length
};

void ExpectMp3File(const Mp3FileCase& c) {
    MediaProbeResult r;
    ASSERT_EQ(ProbeMediaFile(FixturePath(std::string("mp3/") + c.name).c_str(), &r), kMediaMp3) << c.name;
    ASSERT_TRUE(r.pAudio) << c.name;
    EXPECT_STREQ(r.pAudio->s_cdc, c.codec) << c.name;
    EXPECT_EQ(r.pAudio->i_val0, c.sampleRate) << c.name;
    EXPECT_EQ(r.pAudio->i_val1, c.kbps) << c.name;
    EXPECT_EQ(r.pAudio->i_val2, c.channels) << c.name;
    EXPECT_EQ(r.iBitrate, c.kbps) << c.name;
    EXPECT_EQ(r.iDuration, c.duration) << c.name;
    EXPECT_EQ(r.iTagLength, c.dataBegin) << c.name;
    EXPECT_EQ(r.iDataBegin, c.dataBegin) << c.name;
    EXPECT_EQ(r.llDataEnd, r.llFileLength) << c.name;
    EXPECT_FALSE(r.pVideo) << c.name;
}

// Real files from tests/fixtures/mp3/make.sh, each checked against ffprobe.
TEST(MpegAudioFiles, MatchFfprobe) {
    const Mp3FileCase cases[] = {
        // ffprobe: 64 kbit/s stream, 2.04 s. The Info tag counts 16508 bytes with its own 208-byte
        // frame and 78 frames without it: 16300 bytes over 78 frames is 63998 bit/s.
        {"cbr_stereo_44k.mp3", "V1.0L3", 44100, 64, 2, 2, 45},
        {"plain_cbr_stereo.mp3", "V1.0L3", 44100, 64, 2, 2, 0},  // ffprobe: 64 kbit/s, 2.04 s
        // ffprobe: 33777 bit/s (the Xing frame's bytes counted), 3.03 s; (12794 - 182) bytes over
        // 116 frames is 33297 bit/s.
        {"vbr_mono_44k.mp3", "V1.0L3", 44100, 33, 1, 3, 45},
        // ffprobe: 32 kbit/s stream, 2.06 s; the Info tag's average is (8437 - 182) bytes over 79
        // frames, 32001 bit/s.
        {"mpeg2_22k_mono.mp3", "V2.0L3", 22050, 32, 1, 2, 45},
        // ffprobe: 9558 bit/s (with the Xing frame), 3.13 s; (3745 - 208) bytes over 60 frames: 9027.
        {"mpeg25_11k_mono_vbr.mp3", "V2.5L3", 11025, 9, 1, 3, 45},
        {"layer2_48k.mp2", "V1.0L2", 48000, 128, 2, 1, 0},            // ffprobe: mp2 128 kbit/s, 1.01 s
        // ffprobe: 128 kbit/s, 1.54 s; (25076 - 417) bytes over 59 frames is 127996 bit/s.
        {"cbr128_info.mp3", "V1.0L3", 44100, 128, 2, 1, 45},
    };
    for (const Mp3FileCase& c : cases) ExpectMp3File(c);
}

// Real files from tests/fixtures/mp3/make_others.sh (LAME, SoX, GStreamer, TwoLAME), each
// checked against ffprobe through the dispatcher.
TEST(MpegAudioFiles, OtherWritersMatchFfprobe) {
    const Mp3FileCase cases[] = {
        // ffprobe: 64 kbit/s, 1.54 s. The LAME tag's "3.100" reads as 3.1, below 3.9, so the Info
        // average stays instead of snapping: (12537 - 208) bytes over 59 frames, 63996 bit/s.
        {"lame_cbr64_info.mp3", "V1.0L3", 44100, 64, 2, 1, 0},
        // The same at 128 kbit/s: (25076 - 417) bytes over 59 frames, 127996 bit/s (ffprobe: 128000).
        {"lame_cbr128_info.mp3", "V1.0L3", 44100, 128, 2, 1, 0},
        // ffprobe counts the Xing frame's bytes in its VBR averages; this reader leaves them out.
        {"lame_vbr_mono.mp3", "V1.0L3", 32000, 34, 1, 2, 0},          // ffprobe: 36632 bit/s, 2.05 s
        {"lame_mpeg25_vbr_mono.mp3", "V2.5L3", 11025, 10, 1, 2, 0},   // ffprobe: 10685 bit/s, 2.14 s
        // ffprobe: 25455 bit/s, 1.58 s; a 138-byte ID3v2 tag in front, an ID3v1 tag at the end.
        {"lame_abr_id3v1v2.mp3", "V2.0L3", 16000, 24, 2, 1, 138},
        {"lame_mpeg2_notag.mp3", "V2.0L3", 22050, 24, 1, 2, 0},       // ffprobe: 24 kbit/s, 2.06 s
        {"lame_crc_vbr.mp3", "V1.0L3", 44100, 36, 2, 1, 0},           // ffprobe: 37809 bit/s, 1.54 s
        {"sox_cbr48.mp3", "V1.0L3", 44100, 48, 2, 1, 0},              // ffprobe: 48 kbit/s, 1.04 s
        {"gst_lame_cbr32.mp3", "V2.0L3", 22050, 32, 1, 1, 0},         // ffprobe: 32 kbit/s, 1.15 s
        // ffprobe: 56 kbit/s, 0.99 s; the reader's 7300 bytes at 56 kbit/s make 1.04 s.
        {"twolame_22k_stereo.mp2", "V2.0L2", 22050, 56, 2, 1, 0},
    };
    for (const Mp3FileCase& c : cases) ExpectMp3File(c);
}

// Files that hold no MPEG audio, though byte pairs in them read as free-format MPEG-1 Layer I
// headers: ADTS AAC named .mp3 (the 64 kbit/s one has such pairs in its payload), and an
// audio-only DVD program stream whose DTS frames end in FF FF 00 00 before the next sync word.
TEST(MpegAudioFiles, FilesWithoutMpegAudioFailTheProbe) {
    for (const char* name : {"mp3/adts_aac.mp3", "mp3/adts_aac_free_pairs.mp3", "mpg/dts_audio_only.vob"}) {
        const std::string path = FixturePath(name);
        InputFile f(path.c_str());
        ASSERT_TRUE(f) << name;
        MediaProbeResult trial;
        EXPECT_EQ(RunMp3(f.get(), &trial, true, 0), 0) << name;
        MediaProbeResult r;
        EXPECT_EQ(ProbeMediaFile(path.c_str(), &r), kMediaFail) << name;
        EXPECT_FALSE(r.pAudio) << name;
    }
}

// The list shows what the probe found: a CBR 128 kbit/s file reads 128 in the audio and the file
// bit rate cells.
TEST(MpegAudioFiles, ConstantRateFilesRead128InTheList) {
    TempDir dir;
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    const int box = store.iAddSect();
    for (const char* name : {"cbr128_info.mp3", "lame_cbr128_info.mp3"}) {
        std::filesystem::copy_file(FixturePath(std::string("mp3/") + name), dir.file(name));
        const int slot = BuildMediaRow(store, box, name, dir.str().c_str(), 0, -1);
        ASSERT_GE(slot, 0) << name;
        const MediaRow& row = *store.pGetRow(box, slot);
        EXPECT_EQ(RowCellText(row, slot, listcol::kAudioBitrate, false), "128kbps") << name;
        EXPECT_EQ(RowCellText(row, slot, listcol::kFileBitrate, false), "128kbps") << name;
        EXPECT_EQ(RowCellText(row, slot, listcol::kExactBitrate, false), "128") << name;
    }
}

TEST(MpegAudioFiles, TruncatedCopiesFailCleanlyOrKeepTheirStream) {
    TempDir dir;
    for (const char* name : {"cbr_stereo_44k.mp3", "vbr_mono_44k.mp3", "mpeg25_11k_mono_vbr.mp3", "layer2_48k.mp2",
                             "lame_abr_id3v1v2.mp3", "lame_mpeg25_vbr_mono.mp3", "twolame_22k_stereo.mp2"}) {
        const Bytes whole = ReadFile(FixturePath(std::string("mp3/") + name));
        MediaProbeResult full;
        ASSERT_EQ(ProbeMediaFile(FixturePath(std::string("mp3/") + name).c_str(), &full), kMediaMp3);
        ASSERT_TRUE(full.pAudio);
        for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{20}, std::size_t{60}, std::size_t{130},
                                std::size_t{300}, whole.size() / 2, whole.size() - 1}) {
            const std::string path = dir.file(std::string("cut_") + std::to_string(cut) + "_" + name);
            WriteFile(path, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
            MediaProbeResult r;
            const int code = ProbeMediaFile(path.c_str(), &r);
            EXPECT_TRUE(code == kMediaMp3 || code == kMediaFail) << name << " " << cut;
            if (r.pAudio) {
                // Whatever is found is the same stream.
                EXPECT_EQ(r.pAudio->i_val0, full.pAudio->i_val0) << name << " " << cut;
                EXPECT_EQ(r.pAudio->i_val2, full.pAudio->i_val2) << name << " " << cut;
            }
            // From the middle on the stream is whole enough to be found.
            if (cut >= whole.size() / 2) {
                EXPECT_TRUE(r.pAudio) << name << " " << cut;
            }
        }
    }
}
