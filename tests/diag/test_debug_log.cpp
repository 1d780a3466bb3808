// The debug log: silent without a name, no folder creation, trailing line feeds, path suffixes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "diag/debug_log.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

// Points HOME at a temporary folder for the test's lifetime, so the fixed log folder is ours.
class HomeOverride {
public:
    explicit HomeOverride(const std::string& home) {
        const char* old = std::getenv("HOME");
        if (old) old_ = old;
        setenv("HOME", home.c_str(), 1);
    }
    ~HomeOverride() { setenv("HOME", old_.c_str(), 1); }

private:
    std::string old_;
};

std::string ReadText(const std::string& path) {
    const Bytes b = ReadFile(path);
    return std::string(b.begin(), b.end());
}

// tm_isdst = -1 lets mktime decide whether daylight saving applies, so the given hour survives as
// local time.
std::time_t LocalTimeOf(int y, int mo, int d, int h, int mi) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}  // namespace

TEST(DebugLog, WritesOnlyWhenTheFolderExists) {
    TempDir home;
    HomeOverride guard(home.str());
    // With no debug_logs folder, nothing is written and the folder is not created.
    DebugLog("debug.log", "first %d", 1);
    EXPECT_FALSE(std::filesystem::exists(home.path() / "debug_logs"));
    std::filesystem::create_directory(home.path() / "debug_logs");
    DebugLog("debug.log", "second %d\n", 2);
    DebugLog("debug.log", "x\n\n");
    // An empty or null name writes nothing.
    DebugLog("", "silent");
    DebugLog(nullptr, "silent");
    const std::string text = ReadText((home.path() / "debug_logs" / "debug.log").string());
    // "YYYY.MM.DD Ww hh:mm:ss " is 23 characters before the text.
    ASSERT_EQ(text.size(), 23 + 8 + 2 + 23 + 1 + 2u);
    // Worked size: "second 2" is 8 bytes and its trailing LF becomes CRLF, giving 10. "x\n\n"
    // keeps 1 byte, and both line feeds collapse into one CRLF, giving 3. The total is 23+10+23+3
    // = 59.
    EXPECT_EQ(text.substr(23, 10), "second 2\r\n");
    EXPECT_EQ(text.substr(23 + 10 + 23), "x\r\n");
    // Index 4 is the point after the year, and index 10 is the space after the date.
    EXPECT_EQ(text[4], '.');
    EXPECT_EQ(text[10], ' ');
}

TEST(DebugLog, PrefixedLinesAndSingleLineFeed) {
    TempDir home;
    HomeOverride guard(home.str());
    std::filesystem::create_directory(home.path() / "debug_logs");
    DebugLogEx("ORVSOCK::", "debug.log", "code %d", 7);
    DebugLog("debug.log", "\n");  // a lone line feed stays a line of its own
    const std::string text = ReadText((home.path() / "debug_logs" / "debug.log").string());
    // The prefix from DebugLogEx sits right after the stamp's space and before the formatted text.
    EXPECT_NE(text.find(" ORVSOCK::code 7\r\n"), std::string::npos);
    // A text that is only "\n" keeps its line feed, and then CRLF is added.
    EXPECT_NE(text.find(" \n\r\n"), std::string::npos);
}

TEST(DebugLog, StdoutHasNoStamp) {
    testing::internal::CaptureStdout();
    // The name "stdout" goes to standard output with no stamp and no CRLF conversion.
    DebugLog("stdout", "plain %s\n", "text");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "plain text\n");
}

TEST(DebugLog, PathSuffixes) {
    const std::time_t t = LocalTimeOf(2007, 12, 1, 13, 5);
    // Under a time_logs folder the suffix is _YYYYMMDDHH before the extension. Elsewhere it is
    // _YYYYMM. A name with no extension, or only a leading point, is returned unchanged.
    EXPECT_EQ(ResolveLogPath("/x/time_logs/run.txt", t), "/x/time_logs/run_2007120113.txt");
    EXPECT_EQ(ResolveLogPath("/x/debug.log", t), "/x/debug_200712.log");
    EXPECT_EQ(ResolveLogPath("/x/noext", t), "/x/noext");
    EXPECT_EQ(ResolveLogPath("/x/.hidden", t), "/x/.hidden");
    EXPECT_EQ(ResolveLogPath("", t), "");
}

TEST(DebugLog, FormatTimePattern) {
    const std::time_t t = LocalTimeOf(2007, 12, 1, 13, 45);
    // y, m, d, D (two-letter weekday), h and M are replaced with zero padding. Every other
    // character is copied as is.
    EXPECT_EQ(FormatTime("y.m.d D h:M", t), "2007.12.01 Sa 13:45");
    EXPECT_EQ(FormatTime("[y]", t), "[2007]");
}

TEST(DebugLog, RelocateMovesBareNamesOnly) {
    TempDir home;
    HomeOverride guard(home.str());
    char name[260] = "debug.log";
    // A bare name is rewritten in place to HOME/debug_logs/name, and a non-null pointer is
    // returned.
    ASSERT_NE(RelocateLogName(name, sizeof name), nullptr);
    EXPECT_EQ(std::string(name), (home.path() / "debug_logs" / "debug.log").string());
    char absolute[260] = "/var/x.log";
    // An absolute path is refused with nullptr and left untouched.
    EXPECT_EQ(RelocateLogName(absolute, sizeof absolute), nullptr);
    EXPECT_STREQ(absolute, "/var/x.log");
    char tiny[260] = "a";
    // A single-character name is refused as well.
    EXPECT_EQ(RelocateLogName(tiny, sizeof tiny), nullptr);
}
