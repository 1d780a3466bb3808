// File status by path: one 64-bit status call that tells a file's kind, size and times, an absent
// file from one that cannot be examined, and opening regular files only.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/file_status.h"
#include "probe/io/file_io.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ByteBuilder;
using testing_support::FinishesWithin;
using testing_support::SetModifiedTime;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr int64_t kJan31 = 1201770300;  // 2008-01-31 09:05:00 UTC
// 5 GiB + 3 = 5368709123 bytes, beyond the 32-bit range, so a size truncated to 32 bits would
// show.
constexpr int64_t kOver4GiB = (int64_t{5} << 30) + 3;

class FileStatusTest : public ::testing::Test {
protected:
    // made is taken before the files exist, which bounds their creation time. big.ts is created
    // empty and then resized, so it takes no real disk space.
    void SetUp() override {
        made = std::time(nullptr);
        WriteFile(dir.file("a.ts"), ByteBuilder().fill(1880, 0x47).bytes());
        SetModifiedTime(dir.file("a.ts"), kJan31);
        WriteFile(dir.file("big.ts"), "");
        fs::resize_file(dir.file("big.ts"), static_cast<std::uintmax_t>(kOver4GiB));  // sparse
        fs::create_directory(dir.file("folder"));
    }
    TempDir dir;
    std::time_t made = 0;
};

TEST_F(FileStatusTest, TellsKindSizeAndTimes) {
    FileStatus status;
    ASSERT_EQ(ReadFileStatus(dir.file("a.ts").c_str(), &status), StatusResult::kFound);
    EXPECT_TRUE(status.regular);
    EXPECT_FALSE(status.directory);
    EXPECT_EQ(status.size, 1880);
    EXPECT_EQ(status.modified, kJan31);
    // Made in SetUp: its birth (or last status change) lies between then and now.
    EXPECT_GE(status.created, made - 1);
    EXPECT_LE(status.created, std::time(nullptr) + 1);

    ASSERT_EQ(ReadFileStatus(dir.file("big.ts").c_str(), &status), StatusResult::kFound);
    EXPECT_EQ(status.size, kOver4GiB);
    EXPECT_EQ(FileSize64(dir.file("big.ts").c_str()), kOver4GiB);

    ASSERT_EQ(ReadFileStatus(dir.file("folder").c_str(), &status), StatusResult::kFound);
    EXPECT_TRUE(status.directory);
    EXPECT_FALSE(status.regular);
    EXPECT_TRUE(IsRegularFile(dir.file("a.ts").c_str()));
    EXPECT_FALSE(IsRegularFile(dir.file("folder").c_str()));
}

// All four paths are absent, including a missing parent folder and a regular file used as a
// folder. Each must leave the status untouched (77 stays), be reported as not a regular file, and
// give size -1.
TEST_F(FileStatusTest, AbsentIsToldFromUnknown) {
    struct Case {
        std::string path;
        StatusResult result;
    };
    const Case cases[] = {
        {"", StatusResult::kAbsent},
        {dir.file("missing.ts"), StatusResult::kAbsent},
        {dir.file("no_folder/x.ts"), StatusResult::kAbsent},
        {dir.file("a.ts/x.ts"), StatusResult::kAbsent},  // a file where a folder would be
    };
    for (const Case& c : cases) {
        FileStatus status;
        status.size = 77;
        EXPECT_EQ(ReadFileStatus(c.path.c_str(), &status), c.result) << c.path;
        EXPECT_EQ(status.size, 77) << "left alone unless found: " << c.path;
        EXPECT_FALSE(IsRegularFile(c.path.c_str())) << c.path;
        EXPECT_EQ(FileSize64(c.path.c_str()), -1) << c.path;
    }
}

#if !defined(_WIN32)
// A fifo is found but is neither regular nor a directory. A link reports its target's kind and
// size. A link to itself gives kFailed rather than kAbsent.
TEST_F(FileStatusTest, PipesLinksAndLoops) {
    ASSERT_TRUE(testing_support::MakeFifo(dir.file("pipe.ts")));
    fs::create_symlink(dir.file("a.ts"), dir.file("link.ts"));
    fs::create_symlink(dir.file("loop.ts"), dir.file("loop.ts"));  // a link to itself

    FileStatus status;
    ASSERT_EQ(ReadFileStatus(dir.file("pipe.ts").c_str(), &status), StatusResult::kFound);
    EXPECT_FALSE(status.regular);
    EXPECT_FALSE(status.directory);
    ASSERT_EQ(ReadFileStatus(dir.file("link.ts").c_str(), &status), StatusResult::kFound);
    EXPECT_TRUE(status.regular);
    EXPECT_EQ(status.size, 1880);
    // The status of a link loop cannot be read: unknown, not absent.
    EXPECT_EQ(ReadFileStatus(dir.file("loop.ts").c_str(), &status), StatusResult::kFailed);
}

// Each open runs under FinishesWithin with a 10-second limit, and the second lambda is given to
// release a reader left waiting on the pipe. A link to /dev/null is refused, while a link to a
// regular file opens.
TEST_F(FileStatusTest, RegularOnlyOpensNeverWaitOnAPipe) {
    const std::string pipe = dir.file("pipe.ts");
    ASSERT_TRUE(testing_support::MakeFifo(pipe));
    fs::create_symlink("/dev/null", dir.file("null.ts"));
    fs::create_symlink(dir.file("a.ts"), dir.file("link.ts"));
    struct Case {
        const char* name;
        bool opens;
    };
    const Case cases[] = {{"a.ts", true},      {"link.ts", true},   {"big.ts", true},
                          {"pipe.ts", false},  {"null.ts", false},  {"folder", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected result, so an open that never ran fails the
        // check.
        bool opened = !c.opens;
        EXPECT_TRUE(FinishesWithin(
            std::chrono::seconds(10),
            [&] { opened = static_cast<bool>(InputFile(dir.file(c.name).c_str(), OpenKind::kRegularOnly)); },
            [&] { testing_support::ReleaseFifoReader(pipe); }));
        EXPECT_EQ(opened, c.opens);
    }
    // What was opened reads from its start, in blocking mode.
    InputFile file(dir.file("a.ts").c_str(), OpenKind::kRegularOnly);
    ASSERT_TRUE(file);
    // Reading from offset 0 for up to 4096 bytes returns the whole 1880-byte file.
    EXPECT_EQ(ReadBlock(file.get(), 0, 4096).size(), 1880u);
}
#endif

}  // namespace
