// tovalux-probe as a user runs it: JSON Lines with exactly the documented keys, readable text,
// and exit status 1 after every path when one could not be opened.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/test_support.h"

using namespace testing_support;

namespace {

// Builds the command by appending args unquoted, so each caller wraps paths in single quotes
// itself; that way the space and double quotes in a name like clip "one".ts reach the tool as one
// argument.
CommandResult RunProbe(const std::string& args) {
    return RunCommand(std::string(TOVALUX_BINARY_DIR) + "/tovalux-probe " + args);
}

// Gathers the object's key names into a set, so the comparison ignores key order and fails on any
// key that is missing or extra.
std::set<std::string> Keys(const nlohmann::json& j) {
    std::set<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.insert(it.key());
    return keys;
}

}  // namespace

// A text file of 300 'x' bytes is not an error: it still gets a full object, with code -1 and a
// null kind, and the exit status stays 0.
TEST(ProbeTool, JsonLinesPerFileWithFixedKeys) {
    TempDir dir;
    const std::string ts = dir.file("clip \"one\".ts");
    WriteFile(ts, Bytes(400, 0x47));
    const std::string junk = dir.file("notes.txt");
    WriteFile(junk, Bytes(300, 'x'));
    // Two paths give two JSON Lines, one object per line, in the order given.
    const CommandResult r = RunProbe("--json '" + ts + "' '" + junk + "'");
    ASSERT_EQ(r.status, 0);
    std::istringstream lines(r.out);
    std::string line;
    std::vector<nlohmann::json> objects;
    while (std::getline(lines, line)) objects.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(objects.size(), 2u);

    // Every key appears in every object even when it has no value, as the null audio for the
    // stream below shows.
    const std::set<std::string> expected = {"path",       "code",       "kind",     "tag_length", "size",
                                            "file_length", "duration",  "bitrate",  "frame_rate", "index_entries",
                                            "data_begin", "data_end",   "audio",    "video"};
    EXPECT_EQ(Keys(objects[0]), expected);
    EXPECT_EQ(objects[0]["path"], ts);
    // 400 bytes of 0x47 are probed as code 15, kind "mts", with size equal to the file's byte
    // count.
    EXPECT_EQ(objects[0]["code"], 15);
    EXPECT_EQ(objects[0]["kind"], "mts");
    EXPECT_EQ(objects[0]["size"], 400);
    EXPECT_TRUE(objects[0]["audio"].is_null());
    EXPECT_EQ(objects[1]["code"], -1);
    EXPECT_TRUE(objects[1]["kind"].is_null());
}

TEST(ProbeTool, UnopenablePathIsReportedAndFailsAtTheEnd) {
    TempDir dir;
    const std::string ts = dir.file("a.ts");
    WriteFile(ts, Bytes(10, 0));
    // A missing file and a folder both come before the good stream, so an earlier failure must not
    // stop the later paths.
    const CommandResult r = RunProbe("--json '" + dir.file("missing.mp3") + "' '" + dir.str() + "' '" + ts + "'");
    // The status is 1 even though the last path probed fine, because the failure is reported only
    // after every path.
    EXPECT_EQ(r.status, 1);
    std::istringstream lines(r.out);
    std::string line;
    std::vector<nlohmann::json> objects;
    while (std::getline(lines, line)) objects.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(objects.size(), 3u);  // the good path after the bad ones is still probed
    // A path that could not be opened gets only path and error, not the fixed key set.
    EXPECT_EQ(Keys(objects[0]), (std::set<std::string>{"path", "error"}));
    EXPECT_EQ(Keys(objects[1]), (std::set<std::string>{"path", "error"}));
    EXPECT_EQ(objects[2]["code"], 15);
}

TEST(ProbeTool, TextOutputAndUsage) {
    TempDir dir;
    const std::string ts = dir.file("a.ts");
    WriteFile(ts, Bytes(10, 0));
    const CommandResult r = RunProbe("'" + ts + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("code 15, kind mts"), std::string::npos) << r.out;
    // With no arguments the tool exits with 2, apart from the 1 used for a path that failed.
    EXPECT_EQ(RunProbe("").status, 2);
}
