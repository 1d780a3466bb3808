// Building a media row from a file: what is copied from the probe and the file system, and
// which files are refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "probe/file_io.h"
#include "probe/media_probe.h"
#include "store/build_media_row.h"
#include "store/sect_info.h"
#include "support/test_support.h"

namespace {

using testing_support::ByteBuilder;
using testing_support::FixturePath;
using testing_support::TempDir;
using testing_support::WriteFile;
namespace fs = std::filesystem;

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
    const std::string path = MakeTs("clip.ts", 188 * 10);
    ASSERT_EQ(BuildMediaRow(store, box, "clip.ts", dir.str().c_str(), 42, -1), 0);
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

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(row->tModified, static_cast<int32_t>(st.st_mtime));
    EXPECT_EQ(row->tCreated, static_cast<int32_t>(FileCreatedTime(path.c_str())));
    EXPECT_NE(row->tCreated, 0);
    EXPECT_EQ(row->iReserved, 0);
    EXPECT_EQ(row->iMark, 0);
}

TEST_F(BuildMediaRowTest, EmptyFileStillGetsItsFileTimes) {
    // A transport stream needs no bytes to be taken; its row must not read as dated 1970.
    const std::string path = MakeTs("empty.ts", 0);
    ASSERT_EQ(BuildMediaRow(store, box, "empty.ts", dir.str().c_str(), 0, -1), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(store.pGetRow(box, 0)->tModified, static_cast<int32_t>(st.st_mtime));
    EXPECT_NE(store.pGetRow(box, 0)->tCreated, 0);
    EXPECT_EQ(store.pGetRow(box, 0)->llFileSize, 0);
}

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

// Real files: the row carries what the probe found. Picture sizes, sample rates, channels and
// frame rates are those ffprobe reports for the same files.
TEST_F(BuildMediaRowTest, RealFilesCarryTheProbeResultIntoTheRow) {
    struct Case {
        const char* fixture;
        int code;
        const char* type;
        int width, height, sampleRate, channels, frameRate100;
    };
    const Case cases[] = {
        {"mkv/h264_aac.mkv", 8, "mkv", 160, 120, 44100, 2, 2500},
        {"mpg/dvd_ac3.vob", 5, "mpg", 64, 48, 48000, 6, 2997},  // 30000/1001 fps, truncated
        {"avi/mpeg4_mp3.avi", 6, "avi", 64, 48, 44100, 2, 2500},
        {"mp4/aac_mono.m4a", 10, "m4a", 0, 0, 22050, 1, 0},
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

        // Everything else as the probe gave it.
        MediaProbeResult probe;
        ASSERT_EQ(ProbeMediaFile(dir.file(name).c_str(), &probe), c.code);
        EXPECT_EQ(row.iDuration, probe.iDuration);
        EXPECT_EQ(row.iFileBitrate, probe.iBitrate);
        EXPECT_EQ(row.llFileSize, probe.llSize);
        EXPECT_EQ(row.llFileSize, static_cast<int64_t>(fs::file_size(dir.file(name))));
        EXPECT_EQ(std::string(row.sAudioCodec), probe.pAudio ? std::string(probe.pAudio->s_cdc).substr(0, 31) : "");
        EXPECT_EQ(std::string(row.sVideoCodec), probe.pVideo ? std::string(probe.pVideo->s_cdc).substr(0, 15) : "");
        EXPECT_EQ(row.iAudioBitrate, probe.pAudio ? probe.pAudio->i_val1 : 0);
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

}  // namespace
