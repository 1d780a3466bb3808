// The update client's guards against a hostile server that need no server: the least download
// rate, the folders a run made, and log lines from the server's texts.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"
#include "update/created_folders.h"
#include "update/log_capture.h"
#include "update/transfer_rate_guard.h"
#include "update/update_log_text.h"

namespace {

using namespace std::chrono_literals;
using Clock = TransferRateGuard::Clock;
namespace fs = std::filesystem;

TEST(TransferRateGuard, JudgesEveryWindowNotFixedSlices) {
    const Clock::time_point t0{};
    TransferRateGuard guard(1000, 1000ms);  // at least 1,000 bytes over any second
    EXPECT_FALSE(guard.TooSlow(t0 + 5s));   // not started: never too slow
    guard.Start(t0);
    EXPECT_FALSE(guard.TooSlow(t0 + 999ms));  // less than a window so far
    EXPECT_TRUE(guard.TooSlow(t0 + 1000ms));  // a whole window with nothing

    guard.Start(t0);
    for (int ms = 0; ms <= 3000; ms += 10) {
        guard.Add(10);  // 1,000 bytes a second
        ASSERT_FALSE(guard.TooSlow(t0 + std::chrono::milliseconds(ms))) << ms;
    }
    // A burst, then silence: the window that starts after the burst is too slow, even though
    // the fixed second holding the burst had plenty.
    guard.Start(t0);
    guard.Add(5000);
    bool slow = false;
    for (int ms = 0; ms <= 1800 && !slow; ms += 10) slow = guard.TooSlow(t0 + std::chrono::milliseconds(ms));
    EXPECT_TRUE(slow);
}

TEST(CreatedFolders, RemovesOnlyTheEmptyFoldersItMade) {
    testing_support::TempDir root;
    fs::create_directory(root.path() / "had");
    CreatedFolders made;
    ASSERT_TRUE(made.Make(root.file("had/a/b/c")));
    ASSERT_TRUE(made.Make(root.file("had/a/x")));
    ASSERT_TRUE(made.Make(root.file("had/a/b/c")));  // already there: nothing new
    EXPECT_EQ(made.Made().size(), 4u);
    testing_support::WriteFile(root.file("had/a/x/file"), "kept");
    made.RemoveEmpty();
    EXPECT_FALSE(fs::exists(root.path() / "had/a/b"));
    EXPECT_TRUE(fs::exists(root.path() / "had/a/x/file"));
    EXPECT_TRUE(fs::exists(root.path() / "had"));
    testing_support::WriteFile(root.file("plain"), "a file");
    EXPECT_FALSE(made.Make(root.file("plain")));
}

TEST(EscapeForLog, ControlCharactersAreEscaped) {
    EXPECT_EQ(EscapeForLog("a\r\nb\tc\x01\x7f"), "a\\r\\nb\\tc\\x01\\x7F");
    EXPECT_EQ(EscapeForLog("폴더\\이름.txt"), "폴더\\이름.txt");  // text and separators stay
}

TEST(RepeatedWarnings, IdenticalWarningsAreCounted) {
    update_testing::LogCapture log;
    {
        RepeatedWarnings warnings("debug.log");
        for (int i = 0; i < 1000; ++i) warnings.Warn("same warning");
        warnings.Warn("other warning");
        warnings.Warn("other warning");
    }
    const std::string text = log.Text();
    EXPECT_NE(text.find("same warning\r\n"), std::string::npos);
    EXPECT_NE(text.find("same warning (repeated 999 more times)\r\n"), std::string::npos);
    EXPECT_NE(text.find("other warning (repeated 1 more times)\r\n"), std::string::npos);
    EXPECT_EQ(text.find("same warning\r\n", text.find("same warning\r\n") + 1), std::string::npos);
}

}  // namespace
