// The faults a copy or move must survive without losing a byte of the user's: each case plants a
// source and a destination folder, runs the engine, and compares every file of both folders
// (contents and links) with what must be there afterwards, and the files the run reports as not
// done.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

#include "fileops/fake_trash.h"
#include "support/test_support.h"
#include "transfer/fault_writers.h"
#include "transfer/transfer_run.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
namespace fs = std::filesystem;

namespace {

// Relative path -> contents; a link is "-> target", a folder "<folder>".
using Tree = std::map<std::string, std::string>;
// Marker that Plant and Snap both read as "a folder". Plant therefore makes a folder, not a file,
// for any entry whose contents equal this exact string.
constexpr const char* kFolder = "<folder>";

// Builds every entry of tree under top. Parent folders are made first, so entries can be planted
// in any order. The map sorts "dst/a.srt" before "dst/a.srt/x", so the folder already exists when
// its content is written.
void Plant(const fs::path& top, const Tree& tree) {
    for (const auto& [name, content] : tree) {
        const fs::path path = top / name;
        // For "dst/a.srt/x" this finds "dst/a.srt" already made and does nothing. For a top-level
        // name it only re-creates src/ or dst/.
        fs::create_directories(path.parent_path());
        // The folder marker is checked before the link prefix, so "<folder>" is never read as
        // contents.
        if (content == kFolder)
            fs::create_directories(path);
        else if (content.rfind("-> ", 0) == 0)
            fs::create_symlink(content.substr(3), path);
        else
            WriteFile(path.string(), content);
    }
}

// Records every entry below each listed folder, keyed by its path relative to top and written in
// Plant's notation, so the result compares directly with a Tree literal. The listed folders
// themselves are not entries. A missing folder sets ec on construction and adds nothing.
Tree Snap(const fs::path& top, const std::vector<std::string>& folders) {
    Tree tree;
    for (const std::string& folder : folders) {
        std::error_code ec;
        // The error_code overloads end the walk at the first error instead of throwing.
        for (auto it = fs::recursive_directory_iterator(top / folder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            // lexically_normal drops a "." component. For Snap(other, {"."}), "other/./far.avi"
            // becomes "other/far.avi", and its key is "far.avi", not "./far.avi".
            const std::string name = it->path().lexically_normal().lexically_relative(top).string();
            // A link is tested before a folder because is_directory follows links. Otherwise a
            // link to a file would be recorded with its target's bytes, and a link to a folder
            // would be treated as a folder.
            if (it->is_symlink())
                tree[name] = "-> " + fs::read_symlink(it->path()).string();
            else if (it->is_directory())
                tree[name] = kFolder;
            else {
                // Byte vector to string, so binary contents compare exactly.
                const auto bytes = ReadFile(it->path().string());
                tree[name] = std::string(bytes.begin(), bytes.end());
            }
        }
    }
    return tree;
}

// Scripted UI for the fault table. It records each overwrite question and answers from the front
// of the queue. Once the script is used up it answers kCancel. Every error question is answered
// "go on", so every later file still reaches a fate the case can count.
class Answers final : public ITransferUi {
public:
    OverwriteAnswer AskOverwrite(const std::string& fileName, const FileFacts&, const FileFacts&) override {
        asked.push_back(fileName);
        // An unscripted question cancels the run, so a case that asks more than its script holds
        // shows up as extra not-done files.
        if (answers.empty()) return OverwriteAnswer::kCancel;
        const OverwriteAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Continuing after errors keeps one failure from hiding the fates of the files after it.
    bool AskContinueAfterError(TransferMode) override { return true; }
    void OnFileStarted(const std::string&, int64_t) override {}
    void OnProgress(int64_t, int64_t, int64_t) override {}
    // Consumed front to back, one answer per AskOverwrite call.
    std::deque<OverwriteAnswer> answers;
    // File names in the order they were asked about; compared with Case::asked.
    std::vector<std::string> asked;
};

// A disk that fills up in the n-th file the run writes (1 = the first).
class FullInFile final : public IFileWriterFactory {
public:
    // n counts from 1. n = 0 never matches, because the counter is already 1 at the first
    // comparison.
    FullInFile(int n, int64_t room) : m_n(n), m_room(room) {}
    // Counts every writer the run asks for, related files included. Only the n-th writer gets the
    // disk-full fault with m_room as its room; every other file goes to a plain stdio writer.
    std::unique_ptr<IFileWriter> Create(int fd, const std::string& path) override {
        if (++m_count == m_n) return transfer_test::FaultWriterFactory(transfer_test::FaultWriterFactory::Fault::kDiskFull, m_room).Create(fd, path);
        return StdioWriterFactory().Create(fd, path);
    }

private:
    int m_n;
    int64_t m_room;
    int m_count = 0;
};

// kMoveSame keeps the default same-file-system check, so a move within the temp folder can rename.
// kMoveAcross forces that check to report different file systems.
enum Where { kCopy, kMoveSame, kMoveAcross };

// Expected number of files per FileFate. The report check needs skipped + failed + left + notDone
// to equal the number of reports, so done files carry no report.
struct Counts {
    int done = 0, skipped = 0, failed = 0, left = 0, notDone = 0;
};

// Rows are filled positionally. Fields a row leaves out take their defaults: no fault writer, a
// writable source, and a trash that takes everything.
struct Case {
    const char* what;
    std::vector<Where> where;
    Tree before;
    // Each becomes one TransferItem, with its index as its list line. The last name also decides
    // whether moved lines are expected.
    std::vector<std::string> items;  // names in src/
    std::vector<OverwriteAnswer> answers;
    // Expected overwrite questions, in order.
    std::vector<std::string> asked;
    // What must be there afterwards, per kind of run (a copy and a move differ in src/).
    Tree afterCopy, afterMove;
    // The copy fields are never read for a row whose kinds of run lack kCopy, so such rows leave
    // them empty.
    Counts copyCounts, moveCounts;
    // 0 means no writer factory is passed to the run at all.
    int failInFile = 0;  // the n-th file written meets a full disk
    // When true, the run is told that no folder is writable; permissions stay as they are.
    bool readOnlySource = false;
    // Refusals are keyed by the full source path; see the insert into trash.refuse below.
    std::vector<std::string> trashRefuses;  // names in src/
};

// Both sizes exceed the 65536 + 100 bytes of room given to the failing writer, so a disk-full
// fault lands inside such a file.
const std::string kMovie(150000, 'm');
const std::string kSub(200000, 's');

// Repeats the 3-byte character while the name plus extension still fits in 250 bytes. For ".avi"
// the loop stops at 246 bytes (82 characters), so the name is 250 bytes.
std::string LongName(const char* extension) {
    std::string name;
    while (name.size() + 3 <= 250 - std::string(extension).size()) name += "한";
    // Returns the stem plus the extension, which together stay at or under 250 bytes.
    return name + extension;
}

}  // namespace

// The table leaves out the trailing fields a case does not need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

TEST(TransferFaults, EveryFileKeepsItsBytes) {
    using A = OverwriteAnswer;
    // The .srt name keeps only the first longAvi.size() - 4 = 246 bytes of its stem, which ends on
    // a character boundary. It is then the .avi's exact stem plus ".srt", so the run treats it as
    // the related file; both names are 250 bytes.
    const std::string longAvi = LongName(".avi"), longSrt = LongName(".srt").substr(0, longAvi.size() - 4) + ".srt";
    // Each row, in Case order: the name, the kinds of run, the planted tree, the selected names,
    // the scripted answers, the expected questions, the trees after a copy and after a move, the
    // counts for each, then the optional fault fields.
    const std::vector<Case> cases = {
        {"related file at the destination, Yes",
         {kCopy, kMoveSame, kMoveAcross},
         {{"src/a.avi", "movie"}, {"src/a.srt", "new srt"}, {"dst/a.srt", "old srt"}},
         {"a.avi"}, {A::kYes}, {"a.srt"},
         {{"src/a.avi", "movie"}, {"src/a.srt", "new srt"}, {"dst/a.avi", "movie"}, {"dst/a.srt", "new srt"}},
         {{"dst/a.avi", "movie"}, {"dst/a.srt", "new srt"}},
         {.done = 2}, {.done = 2}},
        {"related file at the destination, No keeps it",
         {kCopy, kMoveSame, kMoveAcross},
         {{"src/a.avi", "movie"}, {"src/a.srt", "new srt"}, {"dst/a.srt", "old srt"}},
         {"a.avi"}, {A::kNo}, {"a.srt"},
         {{"src/a.avi", "movie"}, {"src/a.srt", "new srt"}, {"dst/a.avi", "movie"}, {"dst/a.srt", "old srt"}},
         {{"src/a.srt", "new srt"}, {"dst/a.avi", "movie"}, {"dst/a.srt", "old srt"}},
         {.done = 1, .skipped = 1}, {.done = 1, .skipped = 1}},
        {"related file at the destination, Cancel changes nothing",
         {kCopy, kMoveSame, kMoveAcross},
         {{"src/a.avi", "movie"}, {"src/a.srt", "new srt"}, {"dst/a.srt", "old srt"}},
         {"a.avi", "b.avi"}, {A::kCancel}, {"a.srt"},
         {{"src/a.avi", "movie"}, {"src/a.srt", "new srt"}, {"dst/a.srt", "old srt"}},
         {{"src/a.avi", "movie"}, {"src/a.srt", "new srt"}, {"dst/a.srt", "old srt"}},
         {.notDone = 3}, {.notDone = 3}},
        {"Yes to the media file, Cancel at its related file changes nothing",
         {kCopy, kMoveSame, kMoveAcross},
         {{"src/a.avi", "movie"}, {"src/a.srt", "new srt"}, {"dst/a.avi", "old movie"}, {"dst/a.srt", "old srt"}},
         {"a.avi"}, {A::kYes, A::kCancel}, {"a.avi", "a.srt"},
         {{"src/a.avi", "movie"}, {"src/a.srt", "new srt"}, {"dst/a.avi", "old movie"}, {"dst/a.srt", "old srt"}},
         {{"src/a.avi", "movie"}, {"src/a.srt", "new srt"}, {"dst/a.avi", "old movie"}, {"dst/a.srt", "old srt"}},
         {.notDone = 2}, {.notDone = 2}},
        {"No to the media file keeps the whole set",
         {kCopy, kMoveSame, kMoveAcross},
         {{"src/a.avi", "movie"}, {"src/a.srt", "new srt"}, {"dst/a.avi", "old movie"}},
         {"a.avi"}, {A::kNo}, {"a.avi"},
         {{"src/a.avi", "movie"}, {"src/a.srt", "new srt"}, {"dst/a.avi", "old movie"}},
         {{"src/a.avi", "movie"}, {"src/a.srt", "new srt"}, {"dst/a.avi", "old movie"}},
         {.skipped = 2}, {.skipped = 2}},
        {"Yes to all covers media and related files of the rest of the run",
         {kCopy, kMoveSame, kMoveAcross},
         {{"src/a.avi", "A"}, {"src/a.srt", "a srt"}, {"src/b.avi", "B"}, {"src/b.smi", "b smi"},
          {"dst/a.avi", "old A"}, {"dst/a.srt", "old a"}, {"dst/b.smi", "old b"}},
         {"a.avi", "b.avi"}, {A::kYesToAll}, {"a.avi"},
         {{"src/a.avi", "A"}, {"src/a.srt", "a srt"}, {"src/b.avi", "B"}, {"src/b.smi", "b smi"},
          {"dst/a.avi", "A"}, {"dst/a.srt", "a srt"}, {"dst/b.avi", "B"}, {"dst/b.smi", "b smi"}},
         {{"dst/a.avi", "A"}, {"dst/a.srt", "a srt"}, {"dst/b.avi", "B"}, {"dst/b.smi", "b smi"}},
         {.done = 4}, {.done = 4}},
        {"a full disk in the related file leaves no part of the set",
         {kCopy, kMoveAcross},
         {{"src/a.avi", kMovie}, {"src/a.sub", kSub}, {"src/a.idx", "idx"}, {"dst/a.sub", "old sub"}},
         {"a.avi"}, {A::kYes}, {"a.sub"},
         {{"src/a.avi", kMovie}, {"src/a.sub", kSub}, {"src/a.idx", "idx"}, {"dst/a.sub", "old sub"}},
         {{"src/a.avi", kMovie}, {"src/a.sub", kSub}, {"src/a.idx", "idx"}, {"dst/a.sub", "old sub"}},
         {.failed = 3}, {.failed = 3}, 3},
        {"a missing source is told",
         {kCopy, kMoveSame, kMoveAcross},
         {{"src/b.avi", "B"}},
         {"gone.avi", "b.avi"}, {}, {},
         {{"src/b.avi", "B"}, {"dst/b.avi", "B"}},
         {{"dst/b.avi", "B"}},
         {.done = 1, .failed = 1}, {.done = 1, .failed = 1}},
        {"a read-only source folder moves nothing",
         {kMoveSame, kMoveAcross},
         {{"src/a.avi", "movie"}, {"src/a.srt", "srt"}},
         {"a.avi"}, {}, {},
         {}, {{"src/a.avi", "movie"}, {"src/a.srt", "srt"}},
         {}, {.left = 2}, 0, true},
        {"the trash refusing the media file keeps the set at the source",
         {kMoveAcross},
         {{"src/a.avi", "movie"}, {"src/a.srt", "srt"}},
         {"a.avi"}, {}, {},
         {}, {{"src/a.avi", "movie"}, {"src/a.srt", "srt"}, {"dst/a.avi", "movie"}, {"dst/a.srt", "srt"}},
         {}, {.left = 2}, 0, false, {"a.avi"}},
        {"the trash refusing a related file keeps that file",
         {kMoveAcross},
         {{"src/a.avi", "movie"}, {"src/a.srt", "srt"}},
         {"a.avi"}, {}, {},
         {}, {{"src/a.srt", "srt"}, {"dst/a.avi", "movie"}, {"dst/a.srt", "srt"}},
         {}, {.done = 1, .left = 1}, 0, false, {"a.srt"}},
        {"a rename that fails puts the set back",
         {kMoveSame},
         {{"src/a.avi", "movie"}, {"src/a.srt", "srt"}, {"dst/a.srt", kFolder}, {"dst/a.srt/x", "x"}},
         {"a.avi"}, {A::kYes}, {"a.srt"},
         {}, {{"src/a.avi", "movie"}, {"src/a.srt", "srt"}, {"dst/a.srt", kFolder}, {"dst/a.srt/x", "x"}},
         {}, {.failed = 2}},
        {"names of 250 bytes",
         {kCopy, kMoveSame, kMoveAcross},
         {{"src/" + longAvi, "movie"}, {"src/" + longSrt, "srt"}},
         {longAvi}, {}, {},
         {{"src/" + longAvi, "movie"}, {"src/" + longSrt, "srt"}, {"dst/" + longAvi, "movie"}, {"dst/" + longSrt, "srt"}},
         {{"dst/" + longAvi, "movie"}, {"dst/" + longSrt, "srt"}},
         {.done = 2}, {.done = 2}},
        {"a link at the old temporary name is left alone",
         {kCopy, kMoveAcross},
         {{"src/a.avi", "movie"}, {"dst/victim.txt", "precious"}, {"dst/a.avi.tovalux-part", "-> victim.txt"}},
         {"a.avi"}, {}, {},
         {{"src/a.avi", "movie"}, {"dst/a.avi", "movie"}, {"dst/victim.txt", "precious"}, {"dst/a.avi.tovalux-part", "-> victim.txt"}},
         {{"dst/a.avi", "movie"}, {"dst/victim.txt", "precious"}, {"dst/a.avi.tovalux-part", "-> victim.txt"}},
         {.done = 1}, {.done = 1}},
    };
    // Each row runs once per kind of run it lists, each time in a fresh TempDir.
    for (const Case& c : cases) {
        for (const Where where : c.where) {
            // Both move kinds share the move expectations.
            const bool move = where != kCopy;
            // The kind of run is appended so a failing EXPECT names the exact run.
            const std::string what = std::string(c.what) + (where == kCopy ? " (copy)" : where == kMoveSame ? " (move)" : " (move across)");
            TempDir dir;
            // src/ and dst/ are made even when the tree plants nothing in one of them, so the run
            // has a destination and Snap can walk both.
            fs::create_directories(dir.path() / "src");
            fs::create_directories(dir.path() / "dst");
            Plant(dir.path(), c.before);
            std::vector<TransferItem> items;
            // A missing source ("gone.avi") makes file_size fail, and the item gets a size of 100
            // instead of an error.
            for (std::size_t i = 0; i < c.items.size(); ++i) {
                const std::string path = dir.file("src/" + c.items[i]);
                std::error_code ec;
                const auto size = fs::file_size(path, ec);
                items.push_back(TransferItem{path, c.items[i], ec ? 100 : static_cast<int64_t>(size), static_cast<int>(i)});
            }
            Answers ui;
            ui.answers.assign(c.answers.begin(), c.answers.end());
            std::atomic<bool> cancel{false};
            // The trash lives beside src/ and dst/, so Snap never sees trashed files.
            fileops_test::FakeTrash trash(dir.path() / "trash");
            for (const std::string& name : c.trashRefuses) trash.refuse.insert(dir.file("src/" + name));
            // Built for every run but passed only when the row asks for a full disk.
            FullInFile full(c.failInFile, 65536 + 100);
            // With-File Mode 0 lets related files go with the media file; the empty function keeps
            // the default same-file-system check.
            TransferOptions options{move ? TransferMode::kMove : TransferMode::kCopy, dir.file("dst"), 0, {}};
            // The move can no longer rename, so it takes the cross-file-system path.
            if (where == kMoveAcross) options.sameFileSystem = [](const std::string&, const std::string&) { return false; };
            CTransferRun run(options, items, ui, cancel, c.failInFile ? &full : nullptr, &trash);
            // The run is told that every folder, the source included, cannot be written, without
            // touching real permissions.
            if (c.readOnlySource) run.SetFolderWritable([](const std::string&) { return false; });
            const TransferOutcome outcome = run.Run();

            // Compares both folders whole, so any extra, missing or changed file or link fails the
            // case.
            EXPECT_EQ(Snap(dir.path(), {"src", "dst"}), move ? c.afterMove : c.afterCopy) << what;
            EXPECT_EQ(ui.asked, c.asked) << what;
            const Counts& want = move ? c.moveCounts : c.copyCounts;
            EXPECT_EQ(outcome.Count(FileFate::kDone), want.done) << what;
            EXPECT_EQ(outcome.Count(FileFate::kSkipped), want.skipped) << what;
            EXPECT_EQ(outcome.Count(FileFate::kFailed), want.failed) << what;
            EXPECT_EQ(outcome.Count(FileFate::kLeftAtSource), want.left) << what;
            EXPECT_EQ(outcome.Count(FileFate::kNotDone), want.notDone) << what;
            // Every file not done is named, and the end says "completed" only when all were done.
            EXPECT_EQ(static_cast<int>(outcome.reports.size()), want.skipped + want.failed + want.left + want.notDone) << what;
            // A run counts as complete only if it reports no file and ended normally.
            const bool all = outcome.reports.empty() && outcome.end == TransferOutcome::End::kFinished;
            // The end text must contain the completion word exactly when the run was complete.
            EXPECT_EQ(TransferEndText(options.mode, outcome).find("완료") != std::string::npos, all) << what;
            // Only lines whose media file really left are taken from the list.
            const bool mediaLeft = move && c.afterMove.count("src/" + c.items.back()) == 0 &&
                                   c.afterMove.count("dst/" + c.items.back()) == 1;
            // A non-empty moved-lines list is expected exactly when the media file left.
            EXPECT_EQ(!outcome.movedLines.empty(), mediaLeft) << what;
            // No temporary file may remain in dst/, whatever the fault.
            EXPECT_TRUE(transfer_test::LeftoverTempFiles(dir.path() / "dst").empty()) << what;
        }
    }
}

// A real small disk that fills up in the middle of a 2.5 MB related file: nothing of the set
// stays at the destination and, in a move, every source stays.
TEST(TransferFaults, ARealFullDiskInTheMiddleOfARelatedFile) {
    // Needs a disk that really fills, so a small tmpfs is mounted inside the temp folder.
    TempDir dir;
    const fs::path small = dir.path() / "small";
    fs::create_directories(small);
    // A 3 MiB limit (3145728 bytes) holds the 1000000-byte movie. About 2145728 bytes then remain
    // for the 2500000-byte .sub, so the disk fills during that write.
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=3m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
    // Detaches the tmpfs when the test ends. It is built only after a successful mount, since
    // GTEST_SKIP returns first.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{small.string()};
    // Both modes write to the same tmpfs, so the copy pass must leave it empty for the move pass
    // to meet the same space.
    for (const TransferMode mode : {TransferMode::kCopy, TransferMode::kMove}) {
        fs::create_directories(dir.path() / "src");
        const Tree before = {{"src/movie.avi", std::string(1000000, 'v')},
                             {"src/movie.sub", std::string(2500000, 's')},
                             {"src/movie.idx", "idx"}};
        // The .sub and .idx are found by the run as related files of the one selected movie.
        Plant(dir.path(), before);
        Answers ui;
        std::atomic<bool> cancel{false};
        fileops_test::FakeTrash trash(dir.path() / "trash");
        const std::vector<TransferItem> items = {{dir.file("src/movie.avi"), "movie.avi", 1000000, 0}};
        // No writer factory is given, so the failure comes from the real file system.
        const TransferOutcome outcome =
            CTransferRun({mode, small.string(), 0, {}}, items, ui, cancel, nullptr, &trash).Run();
        // In a move as well, every source keeps its bytes.
        EXPECT_EQ(Snap(dir.path(), {"src"}), before);
        EXPECT_TRUE(fs::is_empty(small)) << "no partial file on the full disk";
        EXPECT_TRUE(trash.trashed.empty());
        // The whole set of three fails, not only the file that met the full disk.
        EXPECT_EQ(outcome.Count(FileFate::kFailed), 3);
        bool toldFull = false;
        // At least one report must carry this exact reason.
        for (const FileReport& report : outcome.reports) toldFull = toldFull || report.reason == "the destination disk is full";
        EXPECT_TRUE(toldFull);
        EXPECT_TRUE(outcome.movedLines.empty());
        // src/ and trash/ are cleared so the next mode plants and trashes from scratch.
        fs::remove_all(dir.path() / "src");
        fs::remove_all(dir.path() / "trash");
    }
}

// A destination that cannot be written: every file is told, every source stays.
TEST(TransferFaults, AReadOnlyDestination) {
    TempDir dir;
    const fs::path dst = dir.path() / "dst";
    fs::create_directories(dst);
    WriteFile((dst / "old.txt").string(), std::string("old"));
    bool mounted = false;
    // root ignores permission bits, so a read-only bind mount of the folder onto itself is used
    // instead.
    if (::geteuid() == 0) {
        // Permissions do not stop root; a read-only mount does.
        mounted = ::mount(dst.c_str(), dst.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                  ::mount(nullptr, dst.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        // If either mount step failed, whatever was mounted is detached before skipping.
        if (!mounted) {
            ::umount2(dst.c_str(), MNT_DETACH);
            GTEST_SKIP() << "cannot make a read-only folder as root here";
        }
    } else {
        // Read and search only: the folder can be listed but nothing can be created in it.
        fs::permissions(dst, fs::perms::owner_read | fs::perms::owner_exec);
    }
    // Undoes the mount and restores the owner's rights when the test ends, so TempDir can delete
    // the folder. The error_code overload keeps the destructor from throwing.
    struct Restore {
        fs::path path;
        bool mounted;
        ~Restore() {
            if (mounted) ::umount2(path.c_str(), MNT_DETACH);
            std::error_code ec;
            fs::permissions(path, fs::perms::owner_all, ec);
        }
    } restore{dst, mounted};
    for (const TransferMode mode : {TransferMode::kCopy, TransferMode::kMove}) {
        const Tree before = {{"src/a.avi", "movie"}, {"src/a.srt", "srt"}};
        Plant(dir.path(), before);
        Answers ui;
        std::atomic<bool> cancel{false};
        fileops_test::FakeTrash trash(dir.path() / "trash");
        // Reporting different file systems keeps the move off the rename path, so both modes must
        // write into dst.
        TransferOptions options{mode, dst.string(), 0, [](const std::string&, const std::string&) { return false; }};
        const TransferOutcome outcome =
            CTransferRun(options, {{dir.file("src/a.avi"), "a.avi", 5, 0}}, ui, cancel, nullptr, &trash).Run();
        // dst/ still holds only old.txt, and both sources are whole.
        EXPECT_EQ(Snap(dir.path(), {"src", "dst"}), (Tree{{"src/a.avi", "movie"}, {"src/a.srt", "srt"}, {"dst/old.txt", "old"}}));
        // The media file and its related .srt each count as failed.
        EXPECT_EQ(outcome.Count(FileFate::kFailed), 2);
        // Checks that the end text for the mode carries the exact phrase with the count 2.
        EXPECT_NE(TransferEndText(mode, outcome).find("실패 2개"), std::string::npos);
        // dst/ received nothing, so only src/ needs clearing before the next mode plants again.
        fs::remove_all(dir.path() / "src");
    }
}

// A move out of a folder on a read-only mount: nothing moves (no copy passed off as a move), and
// every file is told as left at the source.
TEST(TransferFaults, AMoveOutOfAReadOnlyFolderMovesNothing) {
    TempDir dir;
    const fs::path src = dir.path() / "src";
    // Planted before the folder is made read-only.
    Plant(dir.path(), {{"src/a.avi", "movie"}, {"src/a.srt", "srt"}});
    fs::create_directories(dir.path() / "dst");
    bool mounted = false;
    if (::geteuid() == 0) {
        // Same bind-and-remount approach as for the read-only destination.
        mounted = ::mount(src.c_str(), src.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                  ::mount(nullptr, src.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        if (!mounted) {
            ::umount2(src.c_str(), MNT_DETACH);
            GTEST_SKIP() << "cannot make a read-only folder as root here";
        }
    } else {
        fs::permissions(src, fs::perms::owner_read | fs::perms::owner_exec);
    }
    struct Restore {
        fs::path path;
        bool mounted;
        ~Restore() {
            if (mounted) ::umount2(path.c_str(), MNT_DETACH);
            std::error_code ec;
            fs::permissions(path, fs::perms::owner_all, ec);
        }
    } restore{src, mounted};
    // false keeps the real same-file-system check, so a rename is tried; true forces the
    // copy-then-trash path.
    for (const bool across : {false, true}) {
        Answers ui;
        std::atomic<bool> cancel{false};
        fileops_test::FakeTrash trash(dir.path() / "trash");
        TransferOptions options{TransferMode::kMove, dir.file("dst"), 0, {}};
        if (across) options.sameFileSystem = [](const std::string&, const std::string&) { return false; };
        const TransferOutcome outcome =
            CTransferRun(options, {{dir.file("src/a.avi"), "a.avi", 5, 0}}, ui, cancel, nullptr, &trash).Run();
        // Nothing reached dst/, so no copy stands in for a move.
        EXPECT_EQ(Snap(dir.path(), {"src", "dst"}), (Tree{{"src/a.avi", "movie"}, {"src/a.srt", "srt"}}));
        // Both files of the set are reported as left at the source.
        EXPECT_EQ(outcome.Count(FileFate::kLeftAtSource), 2);
        EXPECT_TRUE(outcome.movedLines.empty());
        // The exact end text for a move in which every file stayed.
        EXPECT_EQ(TransferEndText(TransferMode::kMove, outcome), "파일 이동을 모두 마치지 못하였습니다.\n이동 0개, 원본에 남음 2개");
    }
}

// A move to another real file system (/dev/shm): the set arrives whole, an old related file is
// replaced only by the answer, and the sources go to the trash.
TEST(TransferFaults, AMoveAcrossRealFileSystemsKeepsTheSetTogether) {
    TempDir dir;
    std::error_code ec;
    // The folder name is made unique per TempDir.
    const fs::path other = fs::path("/dev/shm") / ("tovalux-faults-" + dir.path().filename().string());
    // Skips when /dev/shm is on the same file system as the temp folder, or when the folder could
    // not be created. create_directories also returns false if the folder already exists.
    if (SameFileSystem(dir.str(), "/dev/shm") || !fs::create_directories(other, ec))
        GTEST_SKIP() << "no second file system to move to";
    // Removes the /dev/shm folder when the test ends, ignoring errors.
    struct Remove {
        fs::path path;
        ~Remove() {
            std::error_code e;
            fs::remove_all(path, e);
        }
    } remove{other};
    Plant(dir.path(), {{"src/far.avi", kMovie}, {"src/far.smi", "smi"}, {"src/far.en.srt", "srt"}});
    // An older far.smi already waits at the destination, so the run must ask about it.
    WriteFile((other / "far.smi").string(), std::string("old smi"));
    Answers ui;
    // The one question is answered No, so the older far.smi is kept.
    ui.answers = {OverwriteAnswer::kNo};
    std::atomic<bool> cancel{false};
    fileops_test::FakeTrash trash(dir.path() / "trash");
    const TransferOutcome outcome = CTransferRun({TransferMode::kMove, other.string(), 0, {}},
                                                 {{dir.file("src/far.avi"), "far.avi", 150000, 0}}, ui, cancel, nullptr, &trash)
                                        .Run();
    // far.en.srt has no counterpart at the destination and draws no question.
    EXPECT_EQ(ui.asked, std::vector<std::string>{"far.smi"});
    // Only the declined far.smi stays at the source.
    EXPECT_EQ(Snap(dir.path(), {"src"}), (Tree{{"src/far.smi", "smi"}}));
    // far.smi at the destination keeps its old bytes.
    EXPECT_EQ(Snap(other, {"."}), (Tree{{"far.avi", kMovie}, {"far.en.srt", "srt"}, {"far.smi", "old smi"}}));
    // Only the files that arrived are trashed, media file first.
    EXPECT_EQ(trash.trashed, (std::vector<std::string>{dir.file("src/far.avi"), dir.file("src/far.en.srt")}));
    EXPECT_EQ(outcome.movedLines, std::vector<int>{0});
    // The exact end text for two moved files and one skipped.
    EXPECT_EQ(TransferEndText(TransferMode::kMove, outcome), "파일 이동을 모두 마치지 못하였습니다.\n이동 2개, 건너뜀 1개");
}
