// The chunked copy: whole files of awkward sizes, progress per chunk, cancel part way, and the
// failing disks (a write error, a full disk, a failed flush, the real /dev/full) that must leave
// no partial file behind and an existing destination as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "transfer/chunked_copy.h"
#include "transfer/fault_writers.h"
#include "transfer/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

using testing_support::Bytes;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using transfer_test::FaultWriterFactory;
namespace fs = std::filesystem;

namespace {

Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 131 + i / 65536) & 0xFF);
    return bytes;
}

struct RecordingProgress final : IChunkProgress {
    bool OnChunk(int64_t copied, int64_t size) override {
        calls.emplace_back(copied, size);
        if (cancelAt >= 0 && copied >= cancelAt && flag) flag->store(true);
        return true;
    }
    std::vector<std::pair<int64_t, int64_t>> calls;
    int64_t cancelAt = -1;
    std::atomic<bool>* flag = nullptr;
};

}  // namespace

// A move syncs its copy before the original goes; a file that cannot be opened cannot be synced,
// and the move then keeps its original.
TEST(SyncFileToDisk, SyncsAFileThatIsThereAndRefusesOneThatIsNot) {
    TempDir dir;
    WriteFile(dir.file("copy.bin"), Bytes(70000, 0x5A));
    EXPECT_TRUE(SyncFileToDisk(dir.file("copy.bin")));
    EXPECT_FALSE(SyncFileToDisk(dir.file("missing.bin")));
    EXPECT_EQ(ReadFile(dir.file("copy.bin")).size(), 70000u) << "syncing changes nothing";
}

TEST(ChunkedCopy, CopiesFilesOfChunkMultipleAndOddSizes) {
    struct Case {
        std::size_t size;
        std::size_t chunks;  // progress calls: one per read, the last short (maybe empty) read included
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{65535, 1}, Case{65536, 2}, Case{3 * 65536, 4},
                         Case{3 * 65536 + 7, 4}}) {
        TempDir dir;
        const Bytes data = Pattern(c.size);
        WriteFile(dir.file("in.avi"), data);
        std::atomic<bool> cancel{false};
        RecordingProgress progress;
        ASSERT_EQ(iCopyFileChunked(dir.file("in.avi"), dir.file("out.avi"), cancel, &progress), kCopyDone) << c.size;
        EXPECT_EQ(ReadFile(dir.file("out.avi")), data) << c.size;
        ASSERT_EQ(progress.calls.size(), c.chunks) << c.size;
        // The file bar ends at the full size, with a last read of 0 bytes after an exact multiple.
        EXPECT_EQ(progress.calls.back().first, static_cast<int64_t>(c.size)) << c.size;
        EXPECT_EQ(progress.calls.back().second, static_cast<int64_t>(c.size)) << c.size;
        EXPECT_TRUE(transfer_test::LeftoverTempFiles(dir.path()).empty());
    }
}

TEST(ChunkedCopy, ReplacesAnExistingDestination) {
    TempDir dir;
    WriteFile(dir.file("in.avi"), std::string_view("new contents"));
    WriteFile(dir.file("out.avi"), std::string_view("an older and longer file"));
    std::atomic<bool> cancel{false};
    ASSERT_EQ(iCopyFileChunked(dir.file("in.avi"), dir.file("out.avi"), cancel, nullptr), kCopyDone);
    EXPECT_EQ(ReadFile(dir.file("out.avi")), ReadFile(dir.file("in.avi")));
}

TEST(ChunkedCopy, CancelInTheMiddleOfALargeFileLeavesNoPartialFile) {
    TempDir dir;
    WriteFile(dir.file("big.mkv"), Pattern(40 * 65536 + 100));
    std::atomic<bool> cancel{false};
    RecordingProgress progress;
    progress.cancelAt = 10 * 65536;
    progress.flag = &cancel;
    EXPECT_EQ(iCopyFileChunked(dir.file("big.mkv"), dir.file("copy.mkv"), cancel, &progress), kCopyCancelled);
    EXPECT_EQ(progress.calls.size(), 10u);  // stopped before the 11th chunk was written
    EXPECT_FALSE(fs::exists(dir.file("copy.mkv")));
    EXPECT_TRUE(transfer_test::LeftoverTempFiles(dir.path()).empty());
    EXPECT_EQ(fs::file_size(dir.file("big.mkv")), 40u * 65536 + 100);
}

TEST(ChunkedCopy, FailingDisksLeaveNoPartialFileAndTheOldDestination) {
    struct Case {
        const char* what;
        FaultWriterFactory::Fault fault;
        int64_t failAfter;
    };
    for (const Case c : {Case{"write error", FaultWriterFactory::Fault::kWriteError, 5 * 65536},
                         Case{"disk full", FaultWriterFactory::Fault::kDiskFull, 5 * 65536 + 1000},
                         Case{"flush error", FaultWriterFactory::Fault::kFinishError, 0}}) {
        TempDir dir;
        WriteFile(dir.file("in.avi"), Pattern(12 * 65536));
        WriteFile(dir.file("out.avi"), std::string_view("keep me"));
        FaultWriterFactory writers(c.fault, c.failAfter);
        std::atomic<bool> cancel{false};
        EXPECT_EQ(iCopyFileChunked(dir.file("in.avi"), dir.file("out.avi"), cancel, nullptr, &writers),
                  kCopyReadWriteFailed)
            << c.what;
        ASSERT_EQ(writers.created.size(), 1u);
        EXPECT_FALSE(fs::exists(writers.created[0])) << c.what;
        const Bytes kept = ReadFile(dir.file("out.avi"));
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me") << c.what;
    }
}

TEST(ChunkedCopy, ARealFullDeviceIsAWriteFailure) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    // The bytes go to /dev/full, which answers every write with ENOSPC.
    class FullDevice final : public IFileWriterFactory {
    public:
        std::unique_ptr<IFileWriter> Create(int fd, const std::string& path) override {
            ::close(fd);
            return StdioWriterFactory().Create(::open("/dev/full", O_WRONLY | O_CLOEXEC), path);
        }
    } full;
    TempDir dir;
    WriteFile(dir.file("in.avi"), Pattern(3 * 65536));
    WriteFile(dir.file("out.avi"), std::string_view("older"));
    std::atomic<bool> cancel{false};
    EXPECT_EQ(iCopyFileChunked(dir.file("in.avi"), dir.file("out.avi"), cancel, nullptr, &full), kCopyReadWriteFailed);
    EXPECT_EQ(ReadFile(dir.file("out.avi")), Bytes({'o', 'l', 'd', 'e', 'r'}));
    EXPECT_TRUE(transfer_test::LeftoverTempFiles(dir.path()).empty());
}

// Nothing that stands at a temporary name is written through: a link there (to another file of
// the user's) is passed over for a fresh name, and the old fixed name beside the destination is
// not used at all.
TEST(TempFile, ALinkAtTheTemporaryNameIsNeverFollowed) {
    TempDir dir;
    WriteFile(dir.file("victim.txt"), std::string_view("precious"));
    fs::create_symlink(dir.file("victim.txt"), dir.file(".tvx-AAAAAA.part"));
    fs::create_hard_link(dir.file("victim.txt"), dir.file(".tvx-BBBBBB.part"));
    fs::create_symlink(dir.file("victim.txt"), dir.file("out.avi.tovalux-part"));
    std::vector<std::string> names = {".tvx-AAAAAA.part", ".tvx-BBBBBB.part", ".tvx-CCCCCC.part"};
    std::size_t next = 0;
    TempFile temp;
    ASSERT_TRUE(CreateTempFileIn(dir.str(), &temp, [&] { return names[next++]; }));
    EXPECT_EQ(temp.path, dir.file(".tvx-CCCCCC.part"));
    ASSERT_EQ(::write(temp.fd, "new", 3), 3);
    ::close(temp.fd);
    EXPECT_EQ(ReadFile(dir.file("victim.txt")), Bytes({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
    EXPECT_TRUE(fs::is_symlink(dir.file(".tvx-AAAAAA.part")));

    // A whole copy past the old fixed name's link: the victim keeps its bytes.
    WriteFile(dir.file("in.avi"), Pattern(70000));
    std::atomic<bool> cancel{false};
    ASSERT_EQ(iCopyFileChunked(dir.file("in.avi"), dir.file("out.avi"), cancel, nullptr), kCopyDone);
    EXPECT_EQ(ReadFile(dir.file("out.avi")), Pattern(70000));
    EXPECT_EQ(ReadFile(dir.file("victim.txt")), Bytes({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
}

// The temporary name is short, so a name of 250 bytes (near the 255-byte limit) copies.
TEST(ChunkedCopy, ANameNearTheLimitCopies) {
    TempDir dir;
    fs::create_directories(dir.path() / "dst");
    std::string name;
    while (name.size() + 3 <= 246) name += "가";  // three bytes each in UTF-8
    name += ".avi";
    ASSERT_GE(name.size(), 248u);
    WriteFile(dir.file(name), Pattern(1000));
    std::atomic<bool> cancel{false};
    ASSERT_EQ(iCopyFileChunked(dir.file(name), dir.file("dst/" + name), cancel, nullptr), kCopyDone);
    EXPECT_EQ(ReadFile(dir.file("dst/" + name)), Pattern(1000));
}

TEST(ChunkedCopy, MissingSourceAndUncreatableDestination) {
    TempDir dir;
    std::atomic<bool> cancel{false};
    EXPECT_EQ(iCopyFileChunked("", dir.file("out"), cancel, nullptr), kCopyPathMissing);
    EXPECT_EQ(iCopyFileChunked(dir.file("absent.avi"), dir.file("out"), cancel, nullptr), kCopySourceNotOpened);
    WriteFile(dir.file("in.avi"), std::string_view("x"));
    EXPECT_EQ(iCopyFileChunked(dir.file("in.avi"), dir.file("no/such/folder/out.avi"), cancel, nullptr),
              kCopyDestNotCreated);
}
