// Building a media row from a file: what is copied from the probe and the file system, and
// which files are refused.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "store/build_media_row.h"
#include "store/sect_info.h"
#include "support/test_support.h"

namespace {

using testing_support::ByteBuilder;
using testing_support::FinishesWithin;
using testing_support::FixturePath;
using testing_support::SetModifiedTime;
using testing_support::TempDir;
using testing_support::WriteFile;
#if !defined(_WIN32)
using testing_support::MakeFifo;
using testing_support::MakeSocketFile;
using testing_support::ReleaseFifoReader;
#endif
namespace fs = std::filesystem;

constexpr int32_t kJan31 = 1201770300;  // 2008-01-31 09:05:00 UTC

class BuildMediaRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.Init(CSectInfo::kDefaultSects);
        box = store.iAddSect();
    }
    // A transport stream: recognised by its extension alone, so any bytes do.
    std::string MakeTs(const std::string& name, std::size_t bytes = 188 * 3) {
        const std::string path = dir.file(name);
        WriteFile(path, ByteBuilder().fill(bytes, 0x47).bytes());
        return path;
    }
    TempDir dir;
    CSectInfo store;
    int box = -1;
};

TEST_F(BuildMediaRowTest, TransportStreamRowTakesKindSizeTimesAndOrder) {
    const std::time_t before = std::time(nullptr);
    const std::string path = MakeTs("clip.ts", 188 * 10);
    SetModifiedTime(path, kJan31);
    ASSERT_EQ(BuildMediaRow(store, box, "clip.ts", dir.str().c_str(), 42, -1), 0);
    const std::time_t after = std::time(nullptr);
    const MediaRow* row = store.pGetRow(box, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->sFileName, "clip.ts");
    EXPECT_STREQ(row->sDirectory, dir.str().c_str());
    EXPECT_STREQ(row->sFileType, "mts");
    EXPECT_EQ(row->iMediaType, 15);
    EXPECT_EQ(row->llFileSize, 1880);
    EXPECT_EQ(row->iAddedOrder, 42);
    EXPECT_STREQ(row->sAudioCodec, "");
    EXPECT_STREQ(row->sVideoCodec, "");
    EXPECT_EQ(row->iWidth, 0);
    EXPECT_EQ(row->iSampleRate, 0);
    EXPECT_EQ(row->tModified, kJan31);
    // The file was made during this test: its creation (or, without a recorded birth time, its
    // last status change) lies between the clock readings around it.
    EXPECT_GE(row->tCreated, before - 1);
    EXPECT_LE(row->tCreated, after + 1);
    EXPECT_EQ(row->iReserved, 0);
    EXPECT_EQ(row->iMark, 0);
}

TEST_F(BuildMediaRowTest, EmptyFileStillGetsItsFileTimes) {
    // A transport stream needs no bytes to be taken; its row must not read as dated 1970.
    const std::time_t before = std::time(nullptr);
    const std::string path = MakeTs("empty.ts", 0);
    SetModifiedTime(path, kJan31);
    ASSERT_EQ(BuildMediaRow(store, box, "empty.ts", dir.str().c_str(), 0, -1), 0);
    const MediaRow* row = store.pGetRow(box, 0);
    EXPECT_EQ(row->tModified, kJan31);
    EXPECT_GE(row->tCreated, before - 1);
    EXPECT_LE(row->tCreated, std::time(nullptr) + 1);
    EXPECT_EQ(row->llFileSize, 0);
}

TEST_F(BuildMediaRowTest, FilesOver4GiBKeepTheirWholeSize) {
    // A sparse file: its size without the disk space.
    const std::string path = MakeTs("big.ts", 1);
    constexpr int64_t kSize = (int64_t{5} << 30) + 3;
    fs::resize_file(path, static_cast<std::uintmax_t>(kSize));
    SetModifiedTime(path, kJan31);
    ASSERT_EQ(BuildMediaRow(store, box, "big.ts", dir.str().c_str(), 0, -1), 0);
    EXPECT_EQ(store.pGetRow(box, 0)->llFileSize, kSize);
    EXPECT_EQ(store.pGetRow(box, 0)->tModified, kJan31);
}

#if !defined(_WIN32)
TEST_F(BuildMediaRowTest, OnlyRegularFilesAreOpened) {
    // A pipe would hold the open until a writer came; a test that regresses fails after the
    // limit instead of hanging, because the pipe is then opened for writing to let it go.
    const std::string pipe = dir.file("pipe.ts");
    ASSERT_TRUE(MakeFifo(pipe));
    ASSERT_TRUE(MakeSocketFile(dir.file("socket.ts")));
    fs::create_symlink("/dev/zero", dir.file("zero.ts"));
    MakeTs("real.ts");
    fs::create_symlink(dir.file("real.ts"), dir.file("link.ts"));
    fs::create_directory(dir.file("folder.ts"));
    struct Case {
        const char* name;
        bool stored;
    };
    const Case cases[] = {{"pipe.ts", false},  {"socket.ts", false}, {"zero.ts", false},
                          {"folder.ts", false}, {"link.ts", true},    {"real.ts", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int slot = -2;
        EXPECT_TRUE(FinishesWithin(std::chrono::seconds(10),
                                   [&] { slot = BuildMediaRow(store, box, c.name, dir.str().c_str(), 0, -1); },
                                   [&] { ReleaseFifoReader(pipe); }));
        EXPECT_EQ(slot >= 0, c.stored);
    }
}
#endif

TEST_F(BuildMediaRowTest, TrailingSeparatorOfTheFolderIsDropped) {
    MakeTs("a.ts");
    const std::string withSeparator = dir.str() + kPathSeparator;
    ASSERT_EQ(BuildMediaRow(store, box, "a.ts", withSeparator.c_str(), 0, -1), 0);
    EXPECT_STREQ(store.pGetRow(box, 0)->sDirectory, dir.str().c_str());
}

TEST_F(BuildMediaRowTest, NegativeAddedOrderLeavesTheFieldZero) {
    MakeTs("a.ts");
    ASSERT_EQ(BuildMediaRow(store, box, "a.ts", dir.str().c_str(), -5, -1), 0);
    EXPECT_EQ(store.pGetRow(box, 0)->iAddedOrder, 0);
}

TEST_F(BuildMediaRowTest, SameFileTwiceIntoOneBoxIsRefusedButAnotherBoxTakesIt) {
    MakeTs("a.ts");
    ASSERT_EQ(BuildMediaRow(store, box, "a.ts", dir.str().c_str(), 0, -1), 0);
    EXPECT_EQ(BuildMediaRow(store, box, "a.ts", dir.str().c_str(), 1, -1), -1);
    EXPECT_EQ(BuildMediaRow(store, box, "a.ts", (dir.str() + kPathSeparator).c_str(), 1, -1), -1);
    EXPECT_EQ(store.iGetSlotCount(box), 1);
    const int other = store.iAddSect();
    EXPECT_EQ(BuildMediaRow(store, other, "a.ts", dir.str().c_str(), 0, -1), 0);
}

#if !defined(_WIN32)
TEST_F(BuildMediaRowTest, NamesDifferingInCaseAreTwoFilesOnLinux) {
    MakeTs("movie.ts");
    MakeTs("Movie.ts");
    EXPECT_EQ(BuildMediaRow(store, box, "movie.ts", dir.str().c_str(), 0, -1), 0);
    EXPECT_EQ(BuildMediaRow(store, box, "Movie.ts", dir.str().c_str(), 1, -1), 1);
}
#endif

TEST_F(BuildMediaRowTest, RebuildingASlotReplacesItsRowEvenForTheSamePath) {
    const std::string path = MakeTs("a.ts", 188);
    ASSERT_EQ(BuildMediaRow(store, box, "a.ts", dir.str().c_str(), 0, -1), 0);
    MakeTs("b.ts");
    ASSERT_EQ(BuildMediaRow(store, box, "b.ts", dir.str().c_str(), 1, -1), 1);
    WriteFile(path, ByteBuilder().fill(188 * 4, 0x47).bytes());
    EXPECT_EQ(BuildMediaRow(store, box, "a.ts", dir.str().c_str(), 7, 0), 0);
    EXPECT_EQ(store.pGetRow(box, 0)->llFileSize, 188 * 4);
    EXPECT_EQ(store.pGetRow(box, 0)->iAddedOrder, 7);
    EXPECT_EQ(store.iGetSlotCount(box), 2);
}

TEST_F(BuildMediaRowTest, AviIsAlwaysStoredAsAvi) {
    // A RIFF AVI header (the probe wants 128 bytes at least) without any readable list still
    // gives the avi code.
    WriteFile(dir.file("x.avi"), ByteBuilder().str("RIFF").le32(4).str("AVI ").zeros(200).bytes());
    ASSERT_EQ(BuildMediaRow(store, box, "x.avi", dir.str().c_str(), 0, -1), 0);
    EXPECT_EQ(store.pGetRow(box, 0)->iMediaType, 6);
    EXPECT_STREQ(store.pGetRow(box, 0)->sFileType, "avi");
}

TEST_F(BuildMediaRowTest, UnreadableOrUnrecognisedFilesMakeNoRow) {
    WriteFile(dir.file("notes.txt"), "just some text, no media in here at all");
    EXPECT_EQ(BuildMediaRow(store, box, "notes.txt", dir.str().c_str(), 0, -1), -1);
    EXPECT_EQ(BuildMediaRow(store, box, "missing.ts", dir.str().c_str(), 0, -1), -1);
    EXPECT_EQ(BuildMediaRow(store, box, nullptr, dir.str().c_str(), 0, -1), -1);
    EXPECT_EQ(store.iGetSlotCount(box), 0);
}

TEST_F(BuildMediaRowTest, NamesAndFoldersTooLongForTheirFieldsAreRefusedNotCut) {
    // A real file in a folder whose path needs more than the 259 characters the row holds.
    std::string deep = dir.str();
    while (deep.size() < 300) deep = JoinPath(deep, std::string(60, 'd'));
    fs::create_directories(deep);
    WriteFile(JoinPath(deep, "a.ts"), ByteBuilder().fill(188, 0x47).bytes());
    EXPECT_EQ(BuildMediaRow(store, box, "a.ts", deep.c_str(), 0, -1), -1);
    EXPECT_EQ(BuildMediaRow(store, box, std::string(260, 'n').c_str(), dir.str().c_str(), 0, -1), -1);
    EXPECT_EQ(store.iGetSlotCount(box), 0);

    // Exactly at the limits is fine.
    std::string edge = dir.str();
    edge += kPathSeparator;
    edge += std::string(259 - edge.size(), 'e');
    ASSERT_EQ(edge.size(), 259u);
    fs::create_directories(edge);
    WriteFile(JoinPath(edge, "b.ts"), ByteBuilder().fill(188, 0x47).bytes());
    EXPECT_EQ(BuildMediaRow(store, box, "b.ts", edge.c_str(), 0, -1), 0);
    EXPECT_EQ(std::string(store.pGetRow(box, 0)->sDirectory), edge);
}

TEST_F(BuildMediaRowTest, FullBoxDiscardsTheNewRow) {
    for (int i = 0; i < CSectInfo::kMaxSlots; ++i) {
        auto row = std::make_unique<MediaRow>();
        std::memset(row.get(), 0, sizeof(MediaRow));
        std::strcpy(row->sFileName, "x");
        ASSERT_EQ(store.iStoreRow(box, std::move(row), -1), i);
    }
    MakeTs("a.ts");
    EXPECT_EQ(BuildMediaRow(store, box, "a.ts", dir.str().c_str(), 0, -1), -1);
}

// Real files: the row carries what the probe found. The facts are ffprobe's for the same files
// (codec names as the readers name them; durations and rates truncated), except where noted.
TEST_F(BuildMediaRowTest, RealFilesCarryTheProbeResultIntoTheRow) {
    struct Case {
        const char* fixture;
        int code;
        const char* type;
        int width, height, sampleRate, channels, frameRate100;
        int duration, fileKbps;
        const char* audioCodec;
        int audioKbps;
        const char* videoCodec;
    };
    const Case cases[] = {
        // ffprobe: 2.023 s, 78,944 bit/s; the container states no audio bit rate.
        {"mkv/h264_aac.mkv", 8, "mkv", 160, 120, 44100, 2, 2500, 2, 78, "aac", 0, "h264"},
        // 30000/1001 fps, truncated; AC-3 at 192 kbit/s. The duration and rate run over the pack
        // clock, 3 s and 292 kbit/s, where ffprobe's time stamps give 2.976 s and 330 kbit/s.
        {"mpg/dvd_ac3.vob", 5, "mpg", 64, 48, 48000, 6, 2997, 3, 292, "AC3", 192, "MPEG-2"},
        // ffprobe: 2.04 s, 176,462 bit/s; MP3 at 64 kbit/s; video tag FMP4.
        {"avi/mpeg4_mp3.avi", 6, "avi", 64, 48, 44100, 2, 2500, 2, 176, "MP3", 64, "FMP4"},
        // ffprobe: 3.0 s, 19,474 bit/s; sample entry mp4a; no video.
        {"mp4/aac_mono.m4a", 10, "m4a", 0, 0, 22050, 1, 0, 3, 19, "mp4a", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string name = std::string(c.fixture).substr(std::string(c.fixture).find('/') + 1);
        fs::copy_file(FixturePath(c.fixture), dir.file(name));
        const int slot = BuildMediaRow(store, box, name.c_str(), dir.str().c_str(), 3, -1);
        ASSERT_GE(slot, 0);
        const MediaRow& row = *store.pGetRow(box, slot);
        EXPECT_EQ(row.iMediaType, c.code);
        EXPECT_STREQ(row.sFileType, c.type);
        EXPECT_EQ(row.iWidth, c.width);
        EXPECT_EQ(row.iHeight, c.height);
        EXPECT_EQ(row.iSampleRate, c.sampleRate);
        EXPECT_EQ(row.iChannels, c.channels);
        EXPECT_EQ(row.iFrameRate100, c.frameRate100);
        EXPECT_EQ(row.iDuration, c.duration);
        EXPECT_EQ(row.iFileBitrate, c.fileKbps);
        EXPECT_STREQ(row.sAudioCodec, c.audioCodec);
        EXPECT_EQ(row.iAudioBitrate, c.audioKbps);
        EXPECT_STREQ(row.sVideoCodec, c.videoCodec);
        EXPECT_EQ(row.llFileSize, static_cast<int64_t>(fs::file_size(FixturePath(c.fixture))));
        EXPECT_EQ(row.iAddedOrder, 3);
    }
}

TEST(CopyIntoField, TextIsCutInsideTheFieldAndTerminated) {
    struct Case {
        std::size_t length;
        std::size_t stored;
    };
    for (const Case c : {Case{0, 0}, Case{15, 15}, Case{16, 15}, Case{63, 15}}) {
        SCOPED_TRACE(c.length);
        char fields[3][16];
        std::memset(fields, '#', sizeof fields);
        const std::string text(c.length, 'c');
        CopyIntoField(fields[1], sizeof fields[1], text.c_str());
        EXPECT_EQ(std::strlen(fields[1]), c.stored);
        EXPECT_EQ(fields[1][15], '\0');
        EXPECT_EQ(fields[0][15], '#') << "the field before is untouched";
        EXPECT_EQ(fields[2][0], '#') << "the field after is untouched";
    }
}

TEST(CopyIntoField, TextIsCutOnAWholeCharacter) {
    // A 16-byte field holds 15 bytes of text.
    const struct {
        const char* text;
        const char* stored;
    } cases[] = {
        {"abcdefghijklmn\xED\x95\x9C", "abcdefghijklmn"},                       // 3-byte syllable at 14..16
        {"abcdefghijkl\xED\x95\x9C", "abcdefghijkl\xED\x95\x9C"},                // ends exactly at 15
        {"abcdefghijklm\xED\x95\x9C", "abcdefghijklm"},                         // 13..15: one byte over
        {"abcdefghijk\xF0\x9F\x8E\xAC", "abcdefghijk\xF0\x9F\x8E\xAC"},      // 4-byte character fits
        {"abcdefghijklm\xF0\x9F\x8E\xAC", "abcdefghijklm"},                    // 4-byte character does not
        {"\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80", "\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80"},  // not UTF-8: cut where it stands
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char field[16];
        std::memset(field, '#', sizeof field);
        CopyIntoField(field, sizeof field, c.text);
        EXPECT_STREQ(field, c.stored);
    }
    EXPECT_EQ(WholeCharLength("\xEB\x8B\xA4\xEB\x8B\xA4", 4), 3u);
    EXPECT_EQ(WholeCharLength("\xEB\x8B\xA4\xEB\x8B\xA4", 2), 0u);
    EXPECT_EQ(WholeCharLength("abc", 10), 3u);
}

}  // namespace
