// tovalux-box over files named with a tab, a line break, bytes that are not UTF-8 and CP949: each
// is added, shown on one line, kept by a refresh, dropped only when it is gone, and exported as
// one record of 16 fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/odd_names.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ByteBuilder;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

std::vector<std::string> Split(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size())
        lines.push_back(text.substr(start, at - start));
    return lines;
}

class BoxToolOddNames : public ::testing::Test {
protected:
    testing_support::CommandResult Box(const std::vector<std::string>& args) {
        std::string command = "cd " + testing_support::ShellQuote(work.str()) + " && " +
                              testing_support::ShellQuote(std::string(TOVALUX_BINARY_DIR) + "/tovalux-box");
        for (const std::string& a : args) command += " " + testing_support::ShellQuote(a);
        return testing_support::RunCommand(command);
    }
    // The odd names and their neighbours as small transport streams in media/.
    std::vector<std::string> MakeMedia() {
        std::vector<std::string> paths;
        fs::create_directories(work.file("media"));
        for (const testing_support::OddName& odd : testing_support::OddNames()) {
            WriteFile(work.file("media/" + Ts(odd.name)), ByteBuilder().fill(1880, 0x47).bytes());
            WriteFile(work.file("media/" + Ts(odd.neighbour)), ByteBuilder().fill(188, 0x47).bytes());
            paths.push_back(work.file("media/" + Ts(odd.name)));
        }
        return paths;
    }
    // The name with the extension of a transport stream, which needs no parser.
    static std::string Ts(const std::string& name) { return name.substr(0, name.rfind('.')) + ".ts"; }
    TempDir work;
    TempDir capture;
};

TEST_F(BoxToolOddNames, AddShowRefreshAndExportKeepEachFileApart) {
    std::vector<std::string> args = {"add", "Odd"};
    for (const std::string& path : MakeMedia()) args.push_back(path);
    ASSERT_EQ(Box({"new", "Odd"}).status, 0);
    const auto added = Box(args);
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, "4 file(s) added; 4 file(s), 8KB.\n");

    // One line per file, 13 fields each.
    auto shown = Split(Box({"show", "Odd"}).out, "\n");
    ASSERT_EQ(shown.size(), 4u);
    for (const std::string& line : shown) EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 12) << line;

    // The neighbours go; the chosen files stay and are unchanged.
    for (const testing_support::OddName& odd : testing_support::OddNames()) fs::remove(work.file("media/" + Ts(odd.neighbour)));
    auto refreshed = Box({"refresh", "Odd"});
    ASSERT_EQ(refreshed.status, 0) << refreshed.err;
    EXPECT_EQ(refreshed.out, "0 file(s) dropped; 4 file(s), 8KB.\n");
    // Now the tab file goes: only its line is dropped.
    fs::remove(work.file("media/tab\tname.ts"));
    refreshed = Box({"refresh", "Odd"});
    EXPECT_EQ(refreshed.out, "1 file(s) dropped; 3 file(s), 6KB.\n");

    const auto exported = Box({"export", "Odd", capture.str()});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const auto bytes = ReadFile(capture.file("Odd000.xls"));
    const std::vector<std::string> records = Split(std::string(bytes.begin(), bytes.end()), "\r\n");
    ASSERT_EQ(records.size(), 4u) << "the header and one record per file";
    std::vector<std::string> names;
    for (const std::string& record : records) {
        EXPECT_EQ(record.find('\n'), std::string::npos);
        EXPECT_EQ(std::count(record.begin(), record.end(), '\t'), 15) << record;
        names.push_back(record.substr(0, record.find('\t')));
        if (names.size() > 1) EXPECT_EQ(record.substr(record.rfind('\t') + 1), work.file("media") + "/");
    }
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"F.NAME", "bad\xff\xfe.ts", "line break.ts", "\xc7\xd1\xb1\xdb.ts"}));
}

}  // namespace
