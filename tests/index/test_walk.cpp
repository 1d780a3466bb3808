// Finding media files under a folder, and splitting paths.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "index/walk.h"
#include "platform/paths.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// Walks and gives the reported paths relative to the top folder, sorted.
struct WalkResult {
    // WalkMediaFiles' return value: in these tests, the number of files the callback accepted, or
    // one of the kWalk error codes.
    int code = 0;
    std::vector<std::string> files;
};

// Trims trailing separators from a copy of the folder so that top.size() + 1 skips the top folder
// and exactly one separator in every reported path; e.g. "/tmp/t/" becomes "/tmp/t" (6 chars), and
// "/tmp/t/a.avi".substr(7) gives "a.avi". The size() > 1 guard keeps a lone root separator. The
// walk starts at depth 0 with no stop flag, and its callback returns 1 to keep going.
WalkResult WalkAll(const std::string& folder, int recurse, const char* extensions = kMediaExtensions) {
    WalkResult result;
    std::string top = folder;
    while (top.size() > 1 && top.back() == kPathSeparator) top.pop_back();
    // Passed by reference to the walk; each callback sees the current file through it, as r.sPath.
    FindFileRecord record;
    result.code = WalkMediaFiles(folder, extensions, 0, recurse, nullptr,
                                 [&](FindFileRecord& r) {
                                     result.files.push_back(r.sPath.substr(top.size() + 1));
                                     return 1;
                                 },
                                 record);
    // Sorted because the file system gives no fixed listing order, so the expected lists below can
    // be written once.
    std::sort(result.files.begin(), result.files.end());
    return result;
}

// Only a file's name and kind matter to the walk, so one byte of content is enough.
void Touch(const std::string& path) { WriteFile(path, "x"); }

TEST(MediaExtensions, ListHoldsTwentyNineEntries) {
    // The 24 of the original list and webm, mka, opus, oga, m4b.
    const std::string list = kMediaExtensions;
    // Each entry, the last one included, ends in ';' (checked next), so the count of semicolons is
    // the count of entries.
    EXPECT_EQ(std::count(list.begin(), list.end(), ';'), 29);
    EXPECT_EQ(list.back(), ';');
}

TEST(NameMatchesExtensions, TailOfTheNameDecidesWithoutCase) {
    struct Case {
        const char* name;
        bool match;
    };
    // Matching compares the tail of the name with each entry and ignores case. No dot is needed:
    // "shorts" and "ts" both end in "ts". "song.mp3 " fails on its trailing space. "a.m4" fails
    // even though "m4b" begins with "m4".
    const Case cases[] = {
        {"movie.AVI", true}, {"clip.Mp4", true},   {"x.m2ts", true},   {"movie.avi.txt", false},
        {"shorts", true},    {"ts", true},         {"s", false},       {"notes.txt", false},
        {"a.MPEG", true},    {"song.mp3 ", false}, {"archive.k3g", true},
        {"clip.webm", true}, {"a.MKA", true},      {"talk.opus", true}, {"a.oga", true},
        {"book.m4b", true},  {"a.m4", false},
    };
    for (const Case& c : cases) EXPECT_EQ(NameMatchesExtensions(c.name, kMediaExtensions), c.match) << c.name;
    // A null list and "*" both turn filtering off.
    EXPECT_TRUE(NameMatchesExtensions("anything.txt", nullptr));
    EXPECT_TRUE(NameMatchesExtensions("anything.txt", "*"));
    EXPECT_FALSE(NameMatchesExtensions("a.avi", "")) << "an empty list matches nothing";
    // The first entry is empty, so "avi" after it is never reached.
    EXPECT_FALSE(NameMatchesExtensions("a.avi", ";avi;")) << "the list ends at its first empty entry";
    EXPECT_TRUE(NameMatchesExtensions("a.avi", "mkv;avi")) << "the last entry needs no semicolon";
}

// Six files: three at the top (two of them media), one media file in sub, and one media and one
// non-media file in sub/deeper. That makes four media files in all.
class WalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        top = dir.str();
        Touch(dir.file("a.avi"));
        Touch(dir.file("b.MKV"));
        Touch(dir.file("readme.txt"));
        fs::create_directories(dir.file("sub/deeper"));
        Touch(dir.file("sub/c.mp3"));
        Touch(dir.file("sub/deeper/d.ts"));
        Touch(dir.file("sub/deeper/e.doc"));
    }
    TempDir dir;
    std::string top;
};

// With recursion on, both nested levels are walked. The uppercase "MKV" still matches, and the
// code equals the number of files reported.
TEST_F(WalkTest, RecursiveWalkReportsEveryMediaFileAndCountsThem) {
    const WalkResult r = WalkAll(top, 1);
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.files, (std::vector<std::string>{"a.avi", "b.MKV", "sub/c.mp3", "sub/deeper/d.ts"}));
}

// Recursion 0 stops at the top folder, and readme.txt is filtered out.
TEST_F(WalkTest, WithoutRecursionOnlyTheFolderItself) {
    const WalkResult r = WalkAll(top, 0);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.files, (std::vector<std::string>{"a.avi", "b.MKV"}));
}

// "*" admits readme.txt and e.doc as well, for 6 files; folders are not counted.
TEST_F(WalkTest, StarListReportsEveryFile) { EXPECT_EQ(WalkAll(top, 1, "*").code, 6); }

TEST_F(WalkTest, TrailingSeparatorWalksTheSameFolder) {
    const WalkResult plain = WalkAll(top, 1);
    const WalkResult trailing = WalkAll(top + kPathSeparator, 1);
    EXPECT_EQ(trailing.code, plain.code);
    EXPECT_EQ(trailing.files, plain.files);
    FindFileRecord record;
    std::string seen;
    // Calls the walk directly with the separator still on the folder. The single-entry list "avi"
    // selects only a.avi, so seen ends up holding its full path.
    WalkMediaFiles(top + kPathSeparator, "avi", 0, 0, nullptr, [&](FindFileRecord& r) { seen = r.sPath; return 1; }, record);
    EXPECT_EQ(seen, JoinPath(top, "a.avi")) << "no doubled separator in reported paths";
}

// The order of the three files is up to the file system, but whichever comes third is refused. The
// refused file is not counted, so code is 2 while calls is 3.
TEST_F(WalkTest, CallbackReturningZeroOnTheThirdFileYieldsTwo) {
    Touch(dir.file("c.mkv"));  // three media files directly in the folder
    FindFileRecord record;
    int calls = 0;
    const int code = WalkMediaFiles(top, kMediaExtensions, 0, 0, nullptr,
                                    [&](FindFileRecord&) { return ++calls == 3 ? 0 : 1; }, record);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(calls, 3);
}

// Returning 0 ends the listing of the folder that holds the refused file, not the whole walk. The
// top level's two accepted files make the code 2.
TEST_F(WalkTest, CallbackStoppingInASubfolderStopsOnlyThatFolder) {
    Touch(dir.file("sub/c2.mp3"));
    FindFileRecord record;
    std::vector<std::string> seen;
    const std::string sub = std::string("sub") + kPathSeparator;
    const int code = WalkMediaFiles(top, kMediaExtensions, 0, 1, nullptr,
                                    [&](FindFileRecord& r) {
                                        const std::string relative = r.sPath.substr(top.size() + 1);
                                        seen.push_back(relative);
                                        // rfind with position 0 is a prefix test: every file under
                                        // sub, sub/deeper included, is refused.
                                        return relative.rfind(sub, 0) == 0 ? 0 : 1;  // no to everything in sub
                                    },
                                    record);
    // The top level still reports both of its own files; sub ends at its first own file (its
    // subfolder may come before it or not, as the file system orders them).
    EXPECT_EQ(code, 2);
    const auto saw = [&](const std::string& p) { return std::find(seen.begin(), seen.end(), p) != seen.end(); };
    // Exactly one of sub's two files is seen, because sub's listing stops after its first file.
    EXPECT_NE(saw(sub + "c.mp3"), saw(sub + "c2.mp3"));
    // Relative paths without a separator are the top-level files; both must have been reported.
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                            [](const std::string& p) { return p.find(kPathSeparator) == std::string::npos; }),
              2);
}

// Twenty extra files at each level mean that whichever level yields the first entry, more entries
// remain after it. The flag set in the first callback must therefore stop every later callback at
// every level. The one accepted file still counts, so code is 1.
TEST_F(WalkTest, StopFlagEndsTheWalkAtTheNextEntryOnEveryLevel) {
    // Many files at every level, so whichever entry comes first the rest are not reached.
    for (int i = 0; i < 20; ++i) {
        Touch(dir.file("top" + std::to_string(i) + ".avi"));
        Touch(dir.file("sub/s" + std::to_string(i) + ".avi"));
        Touch(dir.file("sub/deeper/d" + std::to_string(i) + ".avi"));
    }
    // Atomic because the flag is meant to be set from another thread while the walk runs.
    std::atomic<int> stop{0};
    FindFileRecord record;
    int calls = 0;
    const int code = WalkMediaFiles(top, kMediaExtensions, 0, 1, &stop,
                                    [&](FindFileRecord&) {
                                        ++calls;
                                        stop = 1;  // as the window's thread would on Cancel
                                        return 1;
                                    },
                                    record);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(code, 1);

    // The flag is still 1 from the walk above, so this walk reports nothing and returns 0.
    FindFileRecord again;
    EXPECT_EQ(WalkMediaFiles(top, kMediaExtensions, 0, 1, &stop, [](FindFileRecord&) { return 1; }, again), 0)
        << "a walk started with the flag set reports nothing";
}

// Directory links are not descended, so far.avi under link_to_outside is absent and sub/loop
// cannot cycle. A link to a regular file is reported under its own name, and the dangling
// broken.avi is not.
TEST_F(WalkTest, LinksToFoldersAreNotFollowedButLinksToFilesAre) {
    TempDir outside;
    Touch(outside.file("far.avi"));
    fs::create_directory_symlink(outside.path(), dir.file("link_to_outside"));
    fs::create_directory_symlink(dir.path(), dir.file("sub/loop"));  // would never end if followed
    fs::create_symlink(outside.file("far.avi"), dir.file("linked.avi"));
    fs::create_symlink(dir.file("nowhere.avi"), dir.file("broken.avi"));
    const WalkResult r = WalkAll(top, 1);
    EXPECT_EQ(r.files, (std::vector<std::string>{"a.avi", "b.MKV", "linked.avi", "sub/c.mp3", "sub/deeper/d.ts"}));
}

// The fifo and the folder both carry media extensions, but neither is a regular file, so only the
// two plain files remain.
TEST_F(WalkTest, OnlyRegularFilesAreReported) {
    ASSERT_EQ(::mkfifo(dir.file("pipe.ts").c_str(), 0600), 0);
    fs::create_directory(dir.file("folder.avi"));
    EXPECT_EQ(WalkAll(top, 0).files, (std::vector<std::string>{"a.avi", "b.MKV"}));
}

TEST_F(WalkTest, SubfolderTooLongForARowIsSkippedAndTheRestGoesOn) {
    // Appends 50-character components until the path is longer than kMaxRowText. The deepest
    // folder is skipped with its file, while the four ordinary media files are still reported.
    std::string deep = dir.file("sub");
    while (deep.size() <= kMaxRowText) deep = JoinPath(deep, std::string(50, 'x'));
    fs::create_directories(deep);
    Touch(JoinPath(deep, "lost.avi"));
    const WalkResult r = WalkAll(top, 1);
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(std::count_if(r.files.begin(), r.files.end(), [](const std::string& f) { return f.find("lost") != std::string::npos; }), 0);
}

TEST_F(WalkTest, ErrorsOfTheTopFolder) {
    // The second argument is the starting depth of the walk, which lets the test probe the level
    // limit without building a deep tree.
    auto go = [&](const std::string& folder, int depth = 0) {
        FindFileRecord record;
        return WalkMediaFiles(folder, kMediaExtensions, depth, 1, nullptr, [](FindFileRecord&) { return 1; }, record);
    };
    // An empty folder string gets its own code. A missing path and a regular file both give
    // kWalkNotFolder.
    EXPECT_EQ(go(""), kWalkNoFolder);
    EXPECT_EQ(go(dir.file("missing")), kWalkNotFolder);
    EXPECT_EQ(go(dir.file("a.avi")), kWalkNotFolder);
    // Starting at depth 63, the top folder's two files are walked but its subfolders are not.
    // Starting at 64 is rejected outright.
    EXPECT_EQ(go(top, 63), 2) << "the 64th level is still walked, its subfolders not";
    EXPECT_EQ(go(top, 64), kWalkTooDeep);
    // A separator plus kMaxRowText characters is one character over the limit.
    EXPECT_EQ(go(std::string(1, kPathSeparator) + std::string(kMaxRowText, 'x')), kWalkTooLong);
}

// Seventy nested levels each hold f.avi. Walking from depth 0 reports levels 0 to 63, which makes
// 64 files.
TEST(WalkDepth, TreeDeeperThanSixtyFourLevelsIsCutThere) {
    TempDir dir;
    std::string folder = dir.str();
    for (int level = 0; level < 70; ++level) {
        fs::create_directories(folder);
        Touch(JoinPath(folder, "f.avi"));
        folder = JoinPath(folder, "d");
    }
    fs::create_directories(folder);
    EXPECT_EQ(WalkAll(dir.str(), 1).code, 64);
}

// SplitPath returns 1 and fills name and folder when it can split, and returns 0 and leaves both
// untouched when it cannot. A trailing separator yields an empty name.
TEST(SplitPath, SplitsAtTheLastSeparator) {
    struct Case {
        std::string path;
        int result;
        std::string name, folder;
    };
    const std::string s(1, kPathSeparator);
    const Case cases[] = {
        {s + "media" + s + "pop" + s + "song.mp3", 1, "song.mp3", s + "media" + s + "pop"},
        {s + "media" + s, 1, "", s + "media"},
        {"song.mp3", 0, "", ""},
#if defined(_WIN32)
        {"\\song.mp3", 0, "", ""},
        {"C:\\song.mp3", 1, "song.mp3", "C:"},
#else
        {"/song.mp3", 1, "song.mp3", ""},  // a file in the root: its folder is kept as ""
#endif
    };
    for (const Case& c : cases) {
        // "untouched" sentinels show whether SplitPath wrote to an output at all.
        std::string name = "untouched", folder = "untouched";
        EXPECT_EQ(SplitPath(c.path, &name, &folder), c.result) << c.path;
        EXPECT_EQ(name, c.result ? c.name : "untouched") << c.path;
        EXPECT_EQ(folder, c.result ? c.folder : "untouched") << c.path;
    }
    std::string name;
    // A null folder pointer is accepted; only the name is written.
    EXPECT_EQ(SplitPath(s + "a" + s + "b.avi", &name, nullptr), 1);
    EXPECT_EQ(name, "b.avi");
}

}  // namespace
