// The data folder's lock: one holder at a time, a bounded wait, a holder that dies lets go, and
// failures told apart from a folder in use.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

#include "platform/paths.h"
#include "store/data_folder_lock.h"
#include "store/sect_info.h"
#include "support/test_support.h"

namespace {

using testing_support::ChildProcess;
using testing_support::TempDir;
namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A save is only possible with a lock, and a lock only comes from LockDataFolder.
template <typename Store>
concept SavesWithoutALock = requires(Store& store) { store.iSaveSects("data/sectlist.ncm", 1); };
// The same check for writing a box's row file.
template <typename Store>
concept WritesARowFileWithoutALock = requires(Store& store) { store.iSaveRowFile(0, 0); };
static_assert(!SavesWithoutALock<CSectInfo>);
static_assert(!WritesARowFileWithoutALock<CSectInfo>);
// The lock can be neither made empty, copied nor assembled from raw parts, so each lock object has
// exactly one owner.
static_assert(!std::is_default_constructible_v<DataFolderLock>);
static_assert(!std::is_copy_constructible_v<DataFolderLock>);
static_assert(!std::is_constructible_v<DataFolderLock, int, std::string, std::string>);

TEST(DataFolderLock, OneHolderAtATimeEvenWithinOneProcess) {
    TempDir dir;
    const std::string data = dir.file("data");
    // A zero wait makes a single attempt.
    DataLockAttempt first = LockDataFolder(data, milliseconds(0));
    ASSERT_EQ(first.status, DataLockStatus::kHeld) << first.error;
    ASSERT_TRUE(first.lock.has_value());
    // The lock is a separate file beside the data folder, named after it with ".tovalux-lock"
    // appended.
    EXPECT_FALSE(fs::exists(data)) << "locking does not make the data folder";
    EXPECT_TRUE(fs::is_regular_file(dir.file("data.tovalux-lock")));

    // A second attempt in the same process is also refused, so two parts of one process cannot
    // both hold the lock.
    const DataLockAttempt second = LockDataFolder(data, milliseconds(0));
    EXPECT_EQ(second.status, DataLockStatus::kInUse);
    EXPECT_FALSE(second.lock.has_value());
    // Another spelling of the same folder finds the same lock.
    EXPECT_EQ(LockDataFolder(data + kPathSeparator, milliseconds(0)).status, DataLockStatus::kInUse);

    // Resetting the optional destroys the lock object, which frees the folder for the next
    // attempt.
    first.lock.reset();
    EXPECT_EQ(LockDataFolder(data, milliseconds(0)).status, DataLockStatus::kHeld);
}

TEST(DataFolderLock, WaitEndsWithTheLockWhenTheHolderLetsGo) {
    TempDir dir;
    const std::string data = dir.file("data");
    DataLockAttempt holder = LockDataFolder(data, milliseconds(0));
    ASSERT_EQ(holder.status, DataLockStatus::kHeld);
    // The other thread frees the lock after 200 ms while this thread waits up to 10 s. The waiter
    // must end up holding the lock within its limit.
    std::thread release([&] {
        std::this_thread::sleep_for(milliseconds(200));
        holder.lock.reset();
    });
    const DataLockAttempt waiter = LockDataFolder(data, milliseconds(10'000));
    // Joined before the check so the holder's reset has finished.
    release.join();
    EXPECT_EQ(waiter.status, DataLockStatus::kHeld);
}

TEST(DataFolderLock, WaitEndsInUseWhenTheHolderKeepsIt) {
    TempDir dir;
    const std::string data = dir.file("data");
    const DataLockAttempt holder = LockDataFolder(data, milliseconds(0));
    ASSERT_EQ(holder.status, DataLockStatus::kHeld);
    const auto start = std::chrono::steady_clock::now();
    const DataLockAttempt waiter = LockDataFolder(data, milliseconds(300));
    EXPECT_EQ(waiter.status, DataLockStatus::kInUse);
    // The waiter spends its whole limit before reporting the folder in use.
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(300)) << "it waited before giving up";
    // Being in use is not a failure, so no error text comes with it.
    EXPECT_EQ(waiter.error, "");
}

TEST(DataFolderLock, AProcessHoldingTheLockKeepsOthersOutUntilItIsKilled) {
    TempDir dir;
    const std::string data = dir.file("data");
    // The lock lives in the child for as long as the child lives.
    static std::optional<DataFolderLock> held;
    ChildProcess holder([&] {
        DataLockAttempt attempt = LockDataFolder(data, milliseconds(0));
        held = std::move(attempt.lock);
        return held.has_value();
    });
    ASSERT_TRUE(holder.ready());
    EXPECT_EQ(LockDataFolder(data, milliseconds(100)).status, DataLockStatus::kInUse);
    // Once the child is killed, the lock is free at once: its release does not need the holder to
    // run any code.
    holder.Kill();
    EXPECT_EQ(LockDataFolder(data, milliseconds(0)).status, DataLockStatus::kHeld);
}

TEST(DataFolderLock, FailuresAreToldApartFromAFolderInUse) {
    TempDir dir;
    // The folder that would hold the lock file is missing.
    const DataLockAttempt noParent = LockDataFolder(dir.file("missing/data"), milliseconds(0));
    // A lock file that cannot be made gives kFailed, and the error names the lock file.
    EXPECT_EQ(noParent.status, DataLockStatus::kFailed);
    EXPECT_FALSE(noParent.lock.has_value());
    EXPECT_NE(noParent.error.find("data.tovalux-lock"), std::string::npos) << noParent.error;
    // Something that is not a file stands where the lock file goes.
    fs::create_directories(dir.file("data.tovalux-lock"));
    const DataLockAttempt blocked = LockDataFolder(dir.file("data"), milliseconds(0));
    // A directory standing in the lock file's place also gives kFailed, with some error text.
    EXPECT_EQ(blocked.status, DataLockStatus::kFailed);
    EXPECT_NE(blocked.error, "");
}

TEST(DataFolderLock, LockFileLiesBesideTheFolderASaveSwaps) {
    TempDir dir;
    // A trailing separator names the same folder and so the same lock file.
    EXPECT_EQ(LockFileOf(JoinPath(dir.str(), "data")), JoinPath(dir.str(), "data.tovalux-lock"));
    EXPECT_EQ(LockFileOf(JoinPath(dir.str(), "data") + kPathSeparator), JoinPath(dir.str(), "data.tovalux-lock"));
    fs::create_directories(dir.file("real"));
    fs::create_directory_symlink("real", dir.file("data"));
    // A symlinked folder is resolved first, so the lock file is named after the link's target.
    EXPECT_EQ(LockFileOf(dir.file("data")), JoinPath(dir.str(), "real.tovalux-lock"));
    // Through the link or to its target: one lock.
    const DataLockAttempt viaLink = LockDataFolder(dir.file("data"), milliseconds(0));
    ASSERT_EQ(viaLink.status, DataLockStatus::kHeld);
    // The link and its target share one lock: locking one keeps the other out.
    EXPECT_EQ(LockDataFolder(dir.file("real"), milliseconds(0)).status, DataLockStatus::kInUse);
    EXPECT_TRUE(viaLink.lock->Guards(dir.file("real")));
    EXPECT_TRUE(viaLink.lock->Guards(dir.file("data")));
    EXPECT_FALSE(viaLink.lock->Guards(dir.file("other")));
}

TEST(DataFolderLock, GuardsTheFolderByAnySpellingOfItsPath) {
    TempDir dir;
    const std::string data = dir.file("data");
    const DataLockAttempt attempt = LockDataFolder(data, milliseconds(0));
    ASSERT_EQ(attempt.status, DataLockStatus::kHeld);
    const DataFolderLock& lock = *attempt.lock;
    EXPECT_TRUE(lock.Guards(data));
    EXPECT_TRUE(lock.Guards(data + kPathSeparator));
    // A path that passes through "sub" and back out with ".." still names the same folder.
    EXPECT_TRUE(lock.Guards(JoinPath(JoinPath(dir.str(), "sub"), "..") + kPathSeparator + "data"));
    // "data2" begins with "data" but is a different folder, so it is not guarded. Neither is the
    // parent folder.
    EXPECT_FALSE(lock.Guards(dir.file("data2")));
    EXPECT_FALSE(lock.Guards(dir.str()));
}

}  // namespace
