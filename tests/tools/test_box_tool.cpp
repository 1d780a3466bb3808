// tovalux-box as a user runs it, in a temporary folder as the current folder: the commands, what
// they leave in data/, and errors that change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/format_text.h"
#include "store/data_folder_lock.h"
#include "store/folder_swap.h"
#include "store/sect_info.h"
#include "support/test_support.h"

namespace {

using testing_support::ByteBuilder;
using testing_support::ChildProcess;
using testing_support::Bytes;
using testing_support::FixturePath;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// lines() splits on newlines and drops them; a trailing newline adds no empty line, so "a\nb\n"
// gives {"a","b"}.
struct RunResult : testing_support::CommandResult {
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }
};

std::string Quote(const std::string& text) { return testing_support::ShellQuote(text); }

// Everything in data/ (and its siblings), by relative path: what must not change after an error.
std::map<std::string, Bytes> Snapshot(const fs::path& top) {
    // Keys are paths relative to top. The filter matches "data" anywhere in the full path, so the
    // data folder and anything whose name contains it are compared.
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(top))
        if (entry.is_regular_file() && entry.path().string().find("data") != std::string::npos)
            files[fs::relative(entry.path(), top).string()] = ReadFile(entry.path().string());
    return files;
}

class BoxTool : public ::testing::Test {
protected:
    // Runs the tool with `work` as its current folder.
    RunResult Box(const std::vector<std::string>& args) {
        // The cd and the tool run in one shell so the tool sees work as its current folder; every
        // piece is shell-quoted.
        std::string command = "cd " + Quote(work.str()) + " && " + Quote(std::string(TOVALUX_BINARY_DIR) + "/tovalux-box");
        for (const std::string& a : args) command += " " + Quote(a);
        RunResult r;
        // Only the CommandResult part is assigned; RunResult adds behaviour, not data.
        static_cast<testing_support::CommandResult&>(r) = testing_support::RunCommand(command);
        return r;
    }
    // A media folder of three transport streams and two real files.
    std::string MakeMedia() {
        const std::string media = work.file("media");
        fs::create_directories(media + "/sub");
        // Each .ts file is 1880 bytes of 0x47, ten 188-byte packets that each start with the sync
        // byte. readme.txt is not media, so indexing finds five files.
        for (int i = 1; i <= 3; ++i) WriteFile(media + "/f" + std::to_string(i) + ".ts", ByteBuilder().fill(1880, 0x47).bytes());
        fs::copy_file(FixturePath("mkv/h264_aac.mkv"), media + "/sub/clip.mkv");
        fs::copy_file(FixturePath("mp4/aac_mono.m4a"), media + "/sub/song.m4a");
        WriteFile(media + "/readme.txt", "not media");
        return media;
    }
    // For a child process: takes the lock of data/ and keeps it for as long as the child lives.
    std::function<bool()> HoldTheLock() const {
        // The path is captured by value, and the static optional keeps the lock alive after the
        // lambda returns, while the child pauses. A zero wait makes the lock attempt a single try.
        return [data = work.file("data")] {
            static std::optional<DataFolderLock> held;
            held = std::move(LockDataFolder(data, std::chrono::milliseconds(0)).lock);
            return held.has_value();
        };
    }
    // work is the current folder of every run; capture is a separate folder for exports.
    TempDir work;
    TempDir capture;
};

TEST_F(BoxTool, BoxesAreMadeListedRenamedAndDeletedInPaneOrder) {
    // A store with no boxes lists nothing at all.
    EXPECT_EQ(Box({"list"}).out, "");
    ASSERT_EQ(Box({"new", "Movies"}).status, 0);
    ASSERT_EQ(Box({"new", "Music"}).status, 0);
    ASSERT_EQ(Box({"new", "영화"}).status, 0);
    // Each list line is position, name, row count and size, separated by tabs; an empty box has no
    // size.
    EXPECT_EQ(Box({"list"}).out, "0\tMovies\t0\t\n1\tMusic\t0\t\n2\t영화\t0\t\n");
    ASSERT_EQ(Box({"delete", "Movies"}).status, 0);
    ASSERT_EQ(Box({"new", "Clips"}).status, 0);  // takes the freed table position, but the pane's last line
    ASSERT_EQ(Box({"rename", "Music", "Songs"}).status, 0);
    EXPECT_EQ(Box({"list"}).out, "0\tSongs\t0\t\n1\t영화\t0\t\n2\tClips\t0\t\n");
    // sectlist.ncm holds one SectHeader per box, so three boxes after a delete and a new means the
    // freed slot was reused and the file did not grow.
    EXPECT_EQ(ReadFile(work.file("data/sectlist.ncm")).size(), 3 * sizeof(SectHeader));
}

TEST_F(BoxTool, IndexShowSearchAndExportAFolder) {
    const std::string media = MakeMedia();
    ASSERT_EQ(Box({"new", "Movies"}).status, 0);
    const RunResult indexed = Box({"index", "Movies", "media"});
    ASSERT_EQ(indexed.status, 0) << indexed.err;
    // Five files: the three .ts files and the two fixtures; readme.txt is skipped.
    EXPECT_EQ(indexed.out, "5 file(s) added; 5 file(s), 33KB.\n");
    // RunCommand sends standard error to a file, so the tool sees no terminal.
    EXPECT_EQ(indexed.err, "") << "no progress bar without a terminal";
    EXPECT_EQ(Box({"list"}).out, "0\tMovies\t5\t33KB\n");

    const RunResult shown = Box({"show", "Movies", "--sort", "folder"});
    ASSERT_EQ(shown.status, 0);
    const auto lines = shown.lines();
    ASSERT_EQ(lines.size(), 5u);
    // A .ts row fills only name, type and size, and its other columns are empty.
    EXPECT_EQ(lines[0], "f1.ts\tmts\t\t\t\t\t\t\t\t\t2KB\t\t");
    EXPECT_EQ(lines[3].substr(0, lines[3].find('\t')), "clip.mkv");
    EXPECT_EQ(std::count(lines[3].begin(), lines[3].end(), '\t'), 12) << "13 visible columns";
    // The width and height read from the mkv fixture appear as their own columns.
    EXPECT_NE(lines[3].find("\t160\t120\t"), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4].substr(0, lines[4].find('\t')), "song.m4a");

    const RunResult simple = Box({"show", "Movies", "--simple", "--sort", "folder"});
    ASSERT_EQ(simple.lines().size(), 5u);
    // Column 0 of the simple columns is the shortened path.
    const std::string shortened = ShortenPath(fs::absolute(media).lexically_normal().string(), "f1.ts");
    EXPECT_NE(shortened, "f1.ts");
    const std::string first = simple.lines()[0];
    // rfind drops the last column before comparing the first three.
    EXPECT_EQ(first.substr(0, first.rfind('\t')), shortened + "\tmts\t2KB");
    EXPECT_EQ(std::count(first.begin(), first.end(), '\t'), 3) << "4 visible columns";

    const RunResult found = Box({"search", "Movies", "clip", "song"});
    ASSERT_EQ(found.status, 0);
    std::vector<std::string> names;
    for (const std::string& line : found.lines()) names.push_back(line.substr(0, line.find('\t')));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"clip.mkv", "song.m4a"}));

    const RunResult exported = Box({"export", "Movies", capture.str()});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // Standard output is the written path plus a newline, and the name is the box name with 000
    // and .xls.
    const std::string path = exported.out.substr(0, exported.out.size() - 1);
    EXPECT_EQ(path, capture.file("Movies000.xls"));
    const Bytes xls = ReadFile(path);
    const std::string text(xls.begin(), xls.end());
    EXPECT_EQ(text.rfind("F.NAME\tF.TYPE\t", 0), 0u);
    // Six newlines: one header line and five rows.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
}

TEST_F(BoxTool, FindListsTheMatchesOfEveryBoxInPaneOrder) {
    MakeMedia();
    ASSERT_EQ(Box({"new", "Zeta"}).status, 0);
    ASSERT_EQ(Box({"new", "Alpha"}).status, 0);
    ASSERT_EQ(Box({"add", "Alpha", "media/sub/clip.mkv"}).status, 0);
    ASSERT_EQ(Box({"index", "Zeta", "media"}).status, 0);
    std::string clipLine;
    for (const std::string& line : Box({"show", "Zeta"}).lines())
        if (line.rfind("clip.mkv\t", 0) == 0) clipLine = line;
    ASSERT_FALSE(clipLine.empty());

    const RunResult found = Box({"find", "CLI"});
    EXPECT_EQ(found.status, 0) << found.err;
    // "CLI" matches clip.mkv regardless of case. Zeta comes before Alpha because results follow
    // pane order (creation), not names, and each line is the box name before the show line.
    EXPECT_EQ(found.lines(), (std::vector<std::string>{"Zeta\t" + clipLine, "Alpha\t" + clipLine}));

    // Every word must match, and folder words only with --in-folders.
    const RunResult none = Box({"find", "clip", "song"});
    // Every word must match the one name, and no file name holds both clip and song, so the exit
    // status is 1 with no output.
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    // "sub" occurs only in the folder path, so without --in-folders it finds nothing.
    EXPECT_EQ(Box({"find", "sub"}).status, 1);
    const RunResult inFolders = Box({"find", "sub", "--in-folders"});
    EXPECT_EQ(inFolders.status, 0);
    std::vector<std::string> names;
    // Keeps the text up to the second tab: box name and file name.
    for (const std::string& line : inFolders.lines()) names.push_back(line.substr(0, line.find('\t', line.find('\t') + 1)));
    ASSERT_EQ(names.size(), 3u);
    // Only Zeta's two rows are sorted, because within a box the walk order is not fixed; Alpha
    // stays last by pane order.
    std::sort(names.begin(), names.begin() + 2);  // within a box in the order of the walk
    EXPECT_EQ(names, (std::vector<std::string>{"Zeta\tclip.mkv", "Zeta\tsong.m4a", "Alpha\tclip.mkv"}));
    // Both words must match: only song.m4a lies under media and contains "so".
    EXPECT_EQ(Box({"find", "media", "so", "--in-folders"}).lines().size(), 1u);
}

TEST_F(BoxTool, SecondIndexAddsNothingAndNoRecurseStaysInTheFolder) {
    MakeMedia();
    Box({"new", "A"});
    Box({"new", "B"});
    // --no-recurse takes only the three top .ts files, 3 × 1880 = 5640 bytes, shown as 6KB.
    EXPECT_EQ(Box({"index", "B", "media", "--no-recurse"}).out, "3 file(s) added; 3 file(s), 6KB.\n");
    // A trailing slash and, below, an absolute path name the same folder, so rows already indexed
    // are recognised and not added twice.
    EXPECT_EQ(Box({"index", "B", "media/"}).out, "2 file(s) added, 3 already in the box; 5 file(s), 33KB.\n");
    EXPECT_EQ(Box({"index", "B", work.file("media")}).out, "0 file(s) added, 5 already in the box; 5 file(s), 33KB.\n");
    EXPECT_EQ(Box({"list"}).out, "0\tA\t0\t\n1\tB\t5\t33KB\n");
}

TEST_F(BoxTool, AddTakesMediaFilesOnlyAndRefreshDropsMissingOnes) {
    const std::string media = MakeMedia();
    Box({"new", "A"});
    const RunResult added = Box({"add", "A", "media/f1.ts", "media/readme.txt", "media/sub", work.file("media/f2.ts")});
    ASSERT_EQ(added.status, 0) << added.err;
    // readme.txt and the folder media/sub count as not recognised. f1 and f2 make 3760 bytes,
    // shown as 4KB.
    EXPECT_EQ(added.out, "2 file(s) added, 2 not recognised as media; 2 file(s), 4KB.\n");

    fs::remove(media + "/f1.ts");
    // f2 grows to 18800 bytes; refresh drops the missing f1 and updates f2's size, shown as 19KB.
    WriteFile(media + "/f2.ts", ByteBuilder().fill(188 * 100, 0x47).bytes());
    const RunResult refreshed = Box({"refresh", "A"});
    ASSERT_EQ(refreshed.status, 0);
    EXPECT_EQ(refreshed.out, "1 file(s) dropped; 1 file(s), 19KB.\n");
    EXPECT_EQ(Box({"show", "A"}).lines(), (std::vector<std::string>{"f2.ts\tmts\t\t\t\t\t\t\t\t\t19KB\t\t"}));
}

TEST_F(BoxTool, StoreFilesSurviveALoadAndSaveUnchanged) {
    MakeMedia();
    Box({"new", "A"});
    Box({"new", "B"});
    Box({"index", "A", "media"});
    Box({"add", "B", "media/f1.ts"});
    Box({"refresh", "A"});
    const auto before = Snapshot(work.path());
    ASSERT_EQ(before.size(), 5u);  // sectlist.ncm, two row files, the set's mark and the lock file
    // A rename there and back loads and saves the whole store twice.
    ASSERT_EQ(Box({"rename", "A", "Z"}).status, 0);
    ASSERT_EQ(Box({"rename", "Z", "A"}).status, 0);
    // The mark names each saved set anew; the box files come back byte for byte.
    auto after = Snapshot(work.path());
    // kSetMarkName is the marker file of the saved set, which changes on every save and so is
    // compared apart.
    const std::string mark = (fs::path("data") / kSetMarkName).string();
    EXPECT_NE(after.at(mark), before.at(mark));
    after.erase(mark);
    auto boxFiles = before;
    boxFiles.erase(mark);
    EXPECT_EQ(after, boxFiles);
}

TEST_F(BoxTool, ErrorsPrintOneLineExitNonZeroAndChangeNothing) {
    MakeMedia();
    Box({"new", "A"});
    Box({"index", "A", "media"});
    std::string deep = "deep";
    while (work.file(deep).size() <= 259) deep += "/" + std::string(40, 'd');
    // Nothing under deep is compared, as its path has no "data"; it only has to exist.
    fs::create_directories(work.file(deep));
    const auto before = Snapshot(work.path());
    struct Case {
        std::vector<std::string> args;
        const char* message;  // a part of the line
    };
    const Case cases[] = {
        {{"index", "Nope", "media"}, "no media box named 'Nope'"},
        {{"index", "A", "missing"}, "cannot read folder 'missing'"},
        {{"index", "A", "media/f1.ts"}, "cannot read folder"},
        {{"index", "A", deep}, "longer than a row holds"},
        {{"add", "A", "media/f1.ts", "nothing.ts"}, "no such file 'nothing.ts'"},
        {{"new", "A"}, "already exists"},
        {{"new", std::string(256, 'n')}, "at most 255"},
        {{"rename", "A", ""}, "cannot be empty"},
        {{"delete", "A"}, "last media box"},
        {{"export", "A", "no/such/folder"}, "no such folder"},
        {{"show", "A", "--sort", "size"}, "unknown sort 'size'"},
        {{"show", "A", "--colour"}, "unknown option '--colour'"},
        {{"refresh"}, "wrong arguments for 'refresh'"},
        {{"search", "A"}, "wrong arguments for 'search'"},
        {{"find"}, "wrong arguments for 'find'"},
        {{"find", "clip", "--everywhere"}, "unknown option '--everywhere'"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{}, "no command given"},
    };
    // Each case runs against the same store, and the snapshot comparison proves that no failing
    // command wrote anything.
    for (const Case& c : cases) {
        const RunResult r = Box(c.args);
        // args[0] labels failures; the empty case is shown as "(none)".
        const std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_NE(r.status, 0) << shown;
        EXPECT_EQ(r.err.rfind("tovalux-box: ", 0), 0u) << r.err;
        // The expected text must appear in the first line of standard error, after the
        // "tovalux-box: " prefix.
        EXPECT_NE(r.err.substr(0, r.err.find('\n')).find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(Snapshot(work.path()), before) << shown;
    }
}

TEST_F(BoxTool, FailedSaveIsReportedAndTheFolderIsLeftAlone) {
    const std::string blocker = "a file where the data folder should be";
    // A plain file named data blocks the data folder from being made, so the save must fail.
    WriteFile(work.file("data"), blocker);
    const RunResult r = Box({"new", "A"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("could not save"), std::string::npos) << r.err;
    // The blocker keeps its size, so it was neither replaced nor truncated.
    EXPECT_EQ(ReadFile(work.file("data")).size(), blocker.size());
}

// What a changing command says when another process holds data/.
const char* const kInUse = "tovalux-box: the data folder data/ is in use by another process\n";

TEST_F(BoxTool, WritersStartedTogetherKeepEveryChange) {
    // Three writers at once, each a process of its own: two index runs into two boxes and a new
    // box. Each loads, changes and saves the whole set; without the lock the last save wins.
    constexpr int kFiles = 300;
    for (const char* folder : {"m1", "m2"}) {
        fs::create_directories(work.file(folder));
        for (int i = 0; i < kFiles; ++i)
            WriteFile(work.file(std::string(folder) + "/" + folder + "_" + std::to_string(i) + ".ts"),
                      ByteBuilder().fill(188, 0x47).bytes());
    }
    ASSERT_EQ(Box({"new", "A"}).status, 0);
    ASSERT_EQ(Box({"new", "B"}).status, 0);
    const std::string tool = Quote(std::string(TOVALUX_BINARY_DIR) + "/tovalux-box");
    auto writer = [&](const std::string& args, const std::string& name) {
        // Each writer runs in a background subshell and leaves its output, its errors and its exit
        // status in files named after it in work.
        return "(" + tool + " " + args + " >" + name + ".out 2>" + name + ".err; echo $? >" + name + ".status) & ";
    };
    // "|| exit 1" stops the shell if cd fails, and wait returns only when all three writers have
    // ended.
    const std::string together = "cd " + Quote(work.str()) + " || exit 1; " + writer("index A m1", "a") +
                                 writer("index B m2", "b") + writer("new C", "c") + "wait";
    ASSERT_EQ(testing_support::RunCommand(together).status, 0);

    auto text = [&](const std::string& name) {
        const Bytes bytes = ReadFile(work.file(name));
        return std::string(bytes.begin(), bytes.end());
    };
    // Each writer either did its work or was told the folder is in use and changed nothing.
    std::map<std::string, int> expectedRows;
    for (const auto& [name, box, rows] : {std::tuple{"a", "A", kFiles}, std::tuple{"b", "B", kFiles}, std::tuple{"c", "C", 0}}) {
        SCOPED_TRACE(name);
        // The status file holds the exit code followed by the newline echo adds.
        const bool done = text(std::string(name) + ".status") == "0\n";
        if (!done) {
            EXPECT_EQ(text(std::string(name) + ".err"), kInUse);
        }
        // A and B exist beforehand, so they are expected even when their writer was refused (with
        // 0 rows); C is expected only if its new ran.
        if (done || std::string(box) != "C") expectedRows[box] = done ? rows : 0;
    }
    std::string expectedList;
    int line = 0;
    // The map iterates A, B, C by name, which matches pane order because C is always created last.
    for (const auto& [box, rows] : expectedRows) {
        const RunResult shown = Box({"show", box});
        EXPECT_EQ(shown.lines().size(), static_cast<std::size_t>(rows)) << box;
        expectedList += std::to_string(line++) + "\t" + box + "\t" + std::to_string(rows) + "\t";
        // Every file is 188 bytes, and FormatSize is the tool's own size text.
        expectedList += rows ? FormatSize(int64_t{188} * rows) + "\n" : "\n";
    }
    EXPECT_EQ(Box({"list"}).out, expectedList);
}

TEST_F(BoxTool, WriterIsRefusedWhileAnotherProcessHoldsTheLockAndReadersAreNot) {
    MakeMedia();
    ASSERT_EQ(Box({"new", "A"}).status, 0);
    ASSERT_EQ(Box({"index", "A", "media"}).status, 0);
    const auto before = Snapshot(work.path());
    // Another process (the program, say) holds the lock for as long as it runs.
    ChildProcess holder(HoldTheLock());
    ASSERT_TRUE(holder.ready());

    const RunResult refused = Box({"new", "B"});
    EXPECT_NE(refused.status, 0);
    EXPECT_EQ(refused.err, kInUse);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(Snapshot(work.path()), before);
    // Reading takes no lock.
    EXPECT_EQ(Box({"list"}).out, "0\tA\t5\t33KB\n");
    EXPECT_EQ(Box({"show", "A"}).lines().size(), 5u);

    // Killed as a crash would end it, the holder lets go: the next writer goes ahead.
    holder.Kill();
    // The killed holder's lock is gone, so this writer is not refused.
    const RunResult after = Box({"new", "B"});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(Box({"list"}).out, "0\tA\t5\t33KB\n1\tB\t0\t\n");
}

TEST_F(BoxTool, WaitingWriterGoesAheadWhenTheHolderDies) {
    ASSERT_EQ(Box({"new", "A"}).status, 0);
    ChildProcess holder(HoldTheLock());
    ASSERT_TRUE(holder.ready());
    RunResult waited;
    // The command runs on a thread because Box blocks while the tool waits for the lock.
    std::thread writer([&] { waited = Box({"rename", "A", "Z"}); });
    // The 500 ms are assumed to fall inside the tool's own wait, so the holder dies while the
    // writer still waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // well inside the writer's wait
    holder.Kill();
    writer.join();
    EXPECT_EQ(waited.status, 0) << waited.err;
    EXPECT_EQ(Box({"list"}).out, "0\tZ\t0\t\n");
}

TEST_F(BoxTool, HelpGoesToStandardOutput) {
    const RunResult r = Box({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: tovalux-box", 0), 0u);
}

// copy and move carry related files along, keep an existing destination file unless told
// --overwrite, name every file not done on standard error and exit 1 then; moved files leave the box.
TEST_F(BoxTool, CopyAndMoveKeepExistingFilesAndTellWhatWasNotDone) {
    // Points XDG_DATA_HOME into work for this test; the shells RunCommand starts inherit it, and
    // ScopedEnv restores it afterwards.
    testing_support::ScopedEnv data("XDG_DATA_HOME", work.file("xdg"));
    const std::string media = work.file("media");
    fs::create_directories(media);
    WriteFile(media + "/a.ts", ByteBuilder().fill(1880, 0x47).bytes());
    // a.srt shares a.ts's stem, which makes it the related file that copy and move carry along.
    WriteFile(media + "/a.srt", std::string_view("new subtitles"));
    WriteFile(media + "/b.ts", ByteBuilder().fill(3760, 0x47).bytes());
    ASSERT_EQ(Box({"new", "Movies"}).status, 0);
    ASSERT_EQ(Box({"index", "Movies", "media"}).status, 0);
    fs::create_directories(work.file("out"));
    WriteFile(work.file("out/a.srt"), std::string_view("old subtitles"));

    // Exit 1 because out/a.srt already existed and was skipped; a.ts and b.ts make the two copied
    // files.
    const RunResult kept = Box({"copy", "Movies", "out"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.out, "2 file(s) copied\n");
    EXPECT_NE(kept.err.find(media + "/a.srt: skipped:"), std::string::npos) << kept.err;
    auto text = [](const std::string& path) {
        const Bytes bytes = ReadFile(path);
        return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_EQ(text(work.file("out/a.srt")), "old subtitles");
    EXPECT_EQ(ReadFile(work.file("out/b.ts")), ReadFile(media + "/b.ts"));

    // Only a.ts is named, yet its related a.srt is replaced too because --overwrite was given.
    const RunResult replaced = Box({"copy", "Movies", "out", "a.ts", "--overwrite"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(text(work.file("out/a.srt")), "new subtitles");

    EXPECT_EQ(Box({"copy", "Movies", "out", "nosuch.ts"}).status, 1);
    EXPECT_EQ(Box({"copy", "Movies", "no/such/folder"}).status, 1);

    fs::create_directories(work.file("moved"));
    // A full path and, below, a bare name both pick a row.
    const RunResult movedB = Box({"move", "Movies", "moved", media + "/b.ts"});
    EXPECT_EQ(movedB.status, 0) << movedB.err;
    EXPECT_FALSE(fs::exists(media + "/b.ts"));
    EXPECT_TRUE(fs::exists(work.file("moved/b.ts")));
    const RunResult movedA = Box({"move", "Movies", "moved", "a.ts", "--no-related"});
    EXPECT_EQ(movedA.status, 0) << movedA.err;
    EXPECT_TRUE(fs::exists(media + "/a.srt")) << "--no-related leaves the related file";
    EXPECT_TRUE(Box({"show", "Movies"}).lines().empty()) << "moved files leave the box";

    // A file already at the destination and no --overwrite: the move keeps both, and the line.
    ASSERT_EQ(Box({"add", "Movies", work.file("out/a.ts")}).status, 0);
    const RunResult clash = Box({"move", "Movies", "moved"});
    EXPECT_EQ(clash.status, 1);
    EXPECT_NE(clash.err.find("out/a.ts: skipped:"), std::string::npos) << clash.err;
    EXPECT_TRUE(fs::exists(work.file("out/a.ts")));
    // The skipped file keeps its line, so the box still shows one row.
    EXPECT_EQ(Box({"show", "Movies"}).lines().size(), 1u);
}

// trash sends the named files to the user's trash (made when the account has none yet) and
// takes their lines out of the box.
TEST_F(BoxTool, TrashTakesTheFilesAndTheirLines) {
    // A fresh HOME and data folder with no Trash yet, so the tool has to make Trash/files and
    // Trash/info.
    testing_support::ScopedEnv data("XDG_DATA_HOME", work.file("fresh/.local/share"));
    testing_support::ScopedEnv home("HOME", work.file("fresh"));
    MakeMedia();
    ASSERT_EQ(Box({"new", "Movies"}).status, 0);
    ASSERT_EQ(Box({"index", "Movies", "media"}).status, 0);
    const RunResult trashed = Box({"trash", "Movies", "f1.ts", "f2.ts"});
    EXPECT_EQ(trashed.status, 0) << trashed.err;
    EXPECT_EQ(trashed.out, "2 file(s) moved to the trash\n");
    EXPECT_FALSE(fs::exists(work.file("media/f1.ts")));
    EXPECT_TRUE(fs::exists(work.file("fresh/.local/share/Trash/files/f1.ts")));
    EXPECT_TRUE(fs::exists(work.file("fresh/.local/share/Trash/info/f2.ts.trashinfo")));
    // The trash folder is not resolved against the current folder.
    EXPECT_FALSE(fs::exists(work.file("files"))) << "nothing lands in the current folder";
    EXPECT_EQ(Box({"show", "Movies"}).lines().size(), 3u);
    // Exit status 2 is for a trash command that names no file.
    EXPECT_EQ(Box({"trash", "Movies"}).status, 2) << "trash names its files";
    // A file that is already gone cannot go to the trash: told, and its line stays.
    fs::remove(work.file("media/f3.ts"));
    const RunResult gone = Box({"trash", "Movies", "f3.ts"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.err.find("f3.ts: not trashed: the file is gone"), std::string::npos) << gone.err;
    EXPECT_EQ(Box({"show", "Movies"}).lines().size(), 3u);
}

// A bare name that several rows share (one file name in two folders) picks none of them: the
// tool asks for the full path and does nothing.
TEST_F(BoxTool, ABareNameSharedByTwoFoldersIsRefused) {
    // XDG_DATA_HOME points into work, so trash uses a folder inside the test.
    testing_support::ScopedEnv data("XDG_DATA_HOME", work.file("xdg"));
    for (const char* folder : {"media/x", "media/y"}) {
        fs::create_directories(work.file(folder));
        WriteFile(work.file(std::string(folder) + "/clip.ts"), ByteBuilder().fill(1880, 0x47).bytes());
    }
    ASSERT_EQ(Box({"new", "Movies"}).status, 0);
    ASSERT_EQ(Box({"index", "Movies", "media"}).status, 0);
    ASSERT_EQ(Box({"show", "Movies"}).lines().size(), 2u);
    fs::create_directories(work.file("out"));
    const auto before = Snapshot(work.path());
    // Each command is refused the same way, and the snapshot shows nothing changed.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"trash", "Movies", "clip.ts"},
                                                 std::vector<std::string>{"move", "Movies", "out", "clip.ts"},
                                                 std::vector<std::string>{"copy", "Movies", "out", "clip.ts"}}) {
        SCOPED_TRACE(args[0]);
        const RunResult refused = Box(args);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, "tovalux-box: 'clip.ts' names 2 files in media box 'Movies'; give the full path of the one meant\n");
        EXPECT_EQ(Snapshot(work.path()), before) << "nothing done";
    }
    // The full path picks exactly that one.
    const RunResult one = Box({"trash", "Movies", work.file("media/y/clip.ts")});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(fs::exists(work.file("media/x/clip.ts")));
    EXPECT_FALSE(fs::exists(work.file("media/y/clip.ts")));
    EXPECT_EQ(Box({"show", "Movies"}).lines().size(), 1u);
}

TEST_F(BoxTool, HelpNamesTheFileCommands) {
    const std::string help = Box({"--help"}).out;
    // Each usage line is matched whole, with its two leading spaces.
    for (const char* line : {"  copy NAME DEST [FILE...] [--overwrite] [--no-related]",
                             "  move NAME DEST [FILE...] [--overwrite] [--no-related]", "  trash NAME FILE..."})
        EXPECT_NE(help.find(line), std::string::npos) << line;
}

}  // namespace
