// What a refresh does with one line: the file's facts against its row, and the difference between
// a file that is gone and one that cannot be reached.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/mount.h>
#endif

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "index/refresh_rule.h"
#include "platform/mount_point.h"
#include "store/sect_info.h"
#include "platform/paths.h"
#include "support/test_support.h"
#include "support/tmpfs_mount.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ByteBuilder;
using testing_support::SetModifiedTime;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr int32_t kJan31 = 1201770300;  // 2008-01-31 09:05:00 UTC
constexpr int64_t kOver4GiB = (int64_t{5} << 30) + 3;

// A row as the box holds it for folder/name, with the size and last-write time it was built with.
MediaRow RowFor(const std::string& folder, const char* name, int64_t size, int32_t modified) {
    MediaRow row{};
    std::strncpy(row.sFileName, name, sizeof row.sFileName - 1);
    std::strncpy(row.sDirectory, folder.c_str(), sizeof row.sDirectory - 1);
    row.llFileSize = size;
    row.tModified = modified;
    return row;
}

const char* Name(RefreshVerdict v) {
    switch (v) {
        case RefreshVerdict::kUnchanged: return "unchanged";
        case RefreshVerdict::kChanged: return "changed";
        case RefreshVerdict::kGone: return "gone";
        case RefreshVerdict::kUnreachable: return "unreachable";
    }
    return "?";
}

class RefreshRuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        films = dir.file("films");
        fs::create_directory(films);
        Ts("clip.ts", 1880);
    }
    // A file of `bytes` bytes in the films folder, last written at 2008-01-31 09:05:00.
    void Ts(const char* name, std::size_t bytes) {
        const std::string path = JoinPath(films, name);
        WriteFile(path, ByteBuilder().fill(bytes, 0x47).bytes());
        SetModifiedTime(path, kJan31);
    }
    TempDir dir;
    std::string films;
};

TEST_F(RefreshRuleTest, JudgesTheFileAgainstItsRow) {
    struct Case {
        const char* label;
        std::function<void()> change;  // what happened to the file since the row was built
        MediaRow row;
        RefreshVerdict verdict;
    };
    const std::string away = dir.file("usb/films");  // a drive that is not plugged in
    const Case cases[] = {
        {"same size and time", [] {}, RowFor(films, "clip.ts", 1880, kJan31), RefreshVerdict::kUnchanged},
        {"another size", [] {}, RowFor(films, "clip.ts", 1881, kJan31), RefreshVerdict::kChanged},
        {"another time", [] {}, RowFor(films, "clip.ts", 1880, kJan31 - 1), RefreshVerdict::kChanged},
        {"over 4 GiB and unchanged",
         [&] {
             fs::resize_file(JoinPath(films, "clip.ts"), static_cast<std::uintmax_t>(kOver4GiB));
             SetModifiedTime(JoinPath(films, "clip.ts"), kJan31);
         },
         RowFor(films, "clip.ts", kOver4GiB, kJan31), RefreshVerdict::kUnchanged},
        {"emptied", [&] { Ts("clip.ts", 0); }, RowFor(films, "clip.ts", 1880, kJan31), RefreshVerdict::kGone},
        {"deleted from a folder that is there", [&] { fs::remove(JoinPath(films, "clip.ts")); },
         RowFor(films, "clip.ts", 1880, kJan31), RefreshVerdict::kGone},
        {"replaced by a folder",
         [&] {
             fs::remove(JoinPath(films, "clip.ts"));
             fs::create_directory(JoinPath(films, "clip.ts"));
         },
         RowFor(films, "clip.ts", 1880, kJan31), RefreshVerdict::kGone},
        {"its folder is away", [] {}, RowFor(away, "clip.ts", 1880, kJan31), RefreshVerdict::kUnreachable},
        {"a file in the root folder that is not there", [] {},
         RowFor("", "tovalux-refresh-rule-no-such-file.ts", 1880, kJan31), RefreshVerdict::kGone},
#if !defined(_WIN32)
        {"replaced by a pipe",
         [&] {
             fs::remove(JoinPath(films, "clip.ts"));
             ASSERT_TRUE(testing_support::MakeFifo(JoinPath(films, "clip.ts")));
         },
         RowFor(films, "clip.ts", 1880, kJan31), RefreshVerdict::kGone},
        {"its status cannot be read (a link loop)",
         [&] {
             fs::remove(JoinPath(films, "clip.ts"));
             fs::create_symlink(JoinPath(films, "clip.ts"), JoinPath(films, "clip.ts"));
         },
         RowFor(films, "clip.ts", 1880, kJan31), RefreshVerdict::kUnreachable},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(films);
        fs::create_directory(films);
        Ts("clip.ts", 1880);
        c.change();
        EXPECT_STREQ(Name(JudgeRowFile(c.row, {})), Name(c.verdict));
    }
}

TEST_F(RefreshRuleTest, AFailedProbeDropsTheLineOnlyWhenTheFileCouldBeRead) {
    // Readable but refused by the probe: the file holds something else now.
    EXPECT_STREQ(Name(JudgeFailedRebuild(RowFor(films, "clip.ts", 1, kJan31), {})), "gone");
    // Gone meanwhile, from a folder that is there.
    EXPECT_STREQ(Name(JudgeFailedRebuild(RowFor(films, "other.ts", 1, kJan31), {})), "gone");
    // Its folder went away meanwhile.
    EXPECT_STREQ(Name(JudgeFailedRebuild(RowFor(dir.file("usb"), "clip.ts", 1, kJan31), {})), "unreachable");
}

#if !defined(_WIN32)
TEST_F(RefreshRuleTest, AFileThatCannotBeReadKeepsItsLine) {
    if (geteuid() == 0) GTEST_SKIP() << "the administrator reads files without read permission";
    fs::permissions(JoinPath(films, "clip.ts"), fs::perms::none);
    EXPECT_STREQ(Name(JudgeFailedRebuild(RowFor(films, "clip.ts", 1, kJan31), {})), "unreachable");
}
#endif

// A missing file in an empty folder: unreachable when the folder is a mount point (the injected
// check stands for the file system's) or the box holds several rows there; else gone.
TEST_F(RefreshRuleTest, AMissingFileInAnEmptyMountFolderIsUnreachable) {
    struct Case {
        const char* label;
        bool emptyFolder;
        bool mountPoint;
        int rowsInFolder;
        RefreshVerdict verdict;
    };
    const Case cases[] = {
        {"empty, not mounted, one row", true, false, 1, RefreshVerdict::kGone},
        {"empty, a mount point", true, true, 1, RefreshVerdict::kUnreachable},
        {"empty, was mounted: several rows there", true, false, 2, RefreshVerdict::kUnreachable},
        {"not empty, a mount point", false, true, 5, RefreshVerdict::kGone},
        {"not empty, several rows", false, false, 5, RefreshVerdict::kGone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(films);
        fs::create_directory(films);
        if (!c.emptyFolder) Ts("other.ts", 10);
        RefreshContext context;
        context.rowsInFolder[films] = c.rowsInFolder;
        std::string asked;
        context.isMountPoint = [&](const std::string& folder) {
            asked = folder;
            return c.mountPoint;
        };
        const MediaRow row = RowFor(films, "clip.ts", 1880, kJan31);
        EXPECT_STREQ(Name(JudgeRowFile(row, context)), Name(c.verdict));
        EXPECT_EQ(RowFileIsGone(row, context), c.verdict == RefreshVerdict::kGone);
        if (c.emptyFolder && c.rowsInFolder < 2) EXPECT_EQ(asked, films);
    }
}

TEST(RefreshContext, CountsTheLiveRowsOfEachFolder) {
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    const int box = store.iAddSect();
    for (const char* folder : {"/m/usb", "/m/usb", "/m/usb", "/films"}) {
        auto row = std::make_unique<MediaRow>(RowFor(folder, "x.ts", 1, kJan31));
        ASSERT_GE(store.iStoreRow(box, std::move(row), -1), 0);
    }
    store.ClearRowName(0, box);  // a deleted row counts for nothing
    const RefreshContext context = MakeRefreshContext(store, box);
    EXPECT_EQ(context.RowsIn("/m/usb"), 2);
    EXPECT_EQ(context.RowsIn("/films"), 1);
    EXPECT_EQ(context.RowsIn("/elsewhere"), 0);
}

#if defined(__linux__)
// A real drive: a tmpfs mounted on the folder, then unmounted.
TEST_F(RefreshRuleTest, ATmpfsThatIsUnmountedKeepsItsRows) {
    const std::string usb = dir.file("usb");
    fs::create_directory(usb);
    const int failedStep = testing_support::RunWithTmpfsMounted(usb, [&] {
        if (!IsMountPoint(usb)) return 1;
        WriteFile(JoinPath(usb, "a.ts"), std::string_view("a"));
        WriteFile(JoinPath(usb, "b.ts"), std::string_view("b"));
        const MediaRow a = RowFor(usb, "a.ts", 1, kJan31), b = RowFor(usb, "b.ts", 1, kJan31);
        // Mounted, one file deleted: gone, the drive is there and shows the other one.
        fs::remove(JoinPath(usb, "b.ts"));
        if (JudgeRowFile(b, {}) != RefreshVerdict::kGone) return 2;
        // Mounted and empty: a mount point, so a missing file proves nothing.
        fs::remove(JoinPath(usb, "a.ts"));
        if (JudgeRowFile(a, {}) != RefreshVerdict::kUnreachable) return 3;
        // Unmounted: the folder is plain and empty again; the box's two rows there keep it.
        WriteFile(JoinPath(usb, "a.ts"), std::string_view("a"));
        if (umount(usb.c_str()) != 0) return 4;
        if (IsMountPoint(usb) || !IsEmptyFolder(usb)) return 5;
        RefreshContext context;
        context.rowsInFolder[usb] = 2;
        if (JudgeRowFile(a, context) != RefreshVerdict::kUnreachable || RowFileIsGone(b, context)) return 6;
        return 0;
    });
    if (failedStep == testing_support::kCannotMount) GTEST_SKIP() << "no private mounts here; the injected check covers it";
    EXPECT_EQ(failedStep, 0) << "the step that failed";
}
#endif

}  // namespace
