// The copy and move run: the overwrite answers in sequence, related files by With-File Mode,
// moves within and across file systems, and the faults a move must survive without losing data
// (a write error, a full disk, a cancel part way).
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "app/list_columns.h"
#include "app/list_file_commands.h"
#include "app/list_test_rows.h"
#include "fileops/fake_trash.h"
#include "support/test_support.h"
#include "transfer/chunked_copy.h"
#include "transfer/fault_writers.h"
#include "transfer/transfer_run.h"

using testing_support::Bytes;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using transfer_test::FaultWriterFactory;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as a string for equality checks.
std::string Text(const std::string& path) {
    const Bytes bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Answers questions from a script and records what the run told it.
class ScriptedUi final : public ITransferUi {
public:
    // Records the name and both sizes for each question, then answers from the front of the
    // script. An empty script answers kCancel.
    OverwriteAnswer AskOverwrite(const std::string& fileName, const FileFacts& existing,
                                 const FileFacts& incoming) override {
        asked.push_back(fileName);
        existingSizes.push_back(existing.size);
        incomingSizes.push_back(incoming.size);
        if (overwriteAnswers.empty()) return OverwriteAnswer::kCancel;
        const OverwriteAnswer answer = overwriteAnswers.front();
        overwriteAnswers.pop_front();
        return answer;
    }
    // Counts error questions and gives the scripted answer; false ends the run.
    bool AskContinueAfterError(TransferMode) override {
        ++errorQuestions;
        return continueAfterError;
    }
    void OnFileStarted(const std::string& fileName, int64_t) override { started.push_back(fileName); }
    // Keeps the last run-wide byte count. When a limit and a flag are set, it raises the run's
    // cancel flag once the current file reaches that many bytes, emulating a cancel part way
    // through a file.
    void OnProgress(int64_t runDone, int64_t fileDone, int64_t) override {
        lastRunDone = runDone;
        if (cancelAtFileBytes >= 0 && fileDone >= cancelAtFileBytes && cancel) cancel->store(true);
    }

    std::deque<OverwriteAnswer> overwriteAnswers;
    bool continueAfterError = true;
    std::vector<std::string> asked, started;
    std::vector<int64_t> existingSizes, incomingSizes;
    int errorQuestions = 0;
    int64_t lastRunDone = 0;
    // -1 means never cancel.
    int64_t cancelAtFileBytes = -1;
    std::atomic<bool>* cancel = nullptr;
};

// A source folder and a destination folder with files of known contents.
struct Folders {
    TempDir dir;
    // Members are initialised in declaration order, so dir exists before src and dst call
    // dir.file.
    std::string src = dir.file("src");
    std::string dst = dir.file("dst");
    Folders() {
        fs::create_directories(src);
        fs::create_directories(dst);
    }
    std::string S(const std::string& name) const { return src + "/" + name; }
    std::string D(const std::string& name) const { return dst + "/" + name; }
    // Writes the source file and returns an item sized to its text. Line -1 ties it to no list
    // row.
    TransferItem Item(const std::string& name, const std::string& text) {
        WriteFile(S(name), text);
        return TransferItem{S(name), name, static_cast<int64_t>(text.size()), -1};
    }
};

}  // namespace

TEST(TransferRun, OverwriteAnswersInSequence) {
    struct Case {
        const char* what;
        std::vector<OverwriteAnswer> answers;
        int questions;
        std::vector<std::string> want;  // contents of d1, d2, d3 at the destination afterwards
        TransferOutcome::End end;
    };
    using A = OverwriteAnswer;
    // Only d1 and d3 exist at the destination, so at most two questions come. Cancel at d1's
    // question stops the run before d2 is written, so "" stands for an absent file.
    const std::vector<Case> cases = {
        {"yes asks again", {A::kYes, A::kYes}, 2, {"new1", "new2", "new3"}, TransferOutcome::End::kFinished},
        {"yes to all asks once", {A::kYesToAll}, 1, {"new1", "new2", "new3"}, TransferOutcome::End::kFinished},
        {"no skips one file", {A::kNo, A::kYes}, 2, {"old1", "new2", "new3"}, TransferOutcome::End::kFinished},
        {"yes then no", {A::kYes, A::kNo}, 2, {"new1", "new2", "old3"}, TransferOutcome::End::kFinished},
        {"cancel ends the run", {A::kCancel}, 1, {"old1", "", "old3"}, TransferOutcome::End::kStopped},
    };
    for (const Case& c : cases) {
        Folders f;
        // Files 1 and 3 exist at the destination, 2 does not.
        std::vector<TransferItem> items = {f.Item("d1.avi", "new1"), f.Item("d2.avi", "new2"), f.Item("d3.avi", "new3")};
        WriteFile(f.D("d1.avi"), std::string("old1"));
        WriteFile(f.D("d3.avi"), std::string("old3"));
        ScriptedUi ui;
        ui.overwriteAnswers.assign(c.answers.begin(), c.answers.end());
        std::atomic<bool> cancel{false};
        CTransferRun run({TransferMode::kCopy, f.dst, 0, {}}, items, ui, cancel);
        const TransferOutcome outcome = run.Run();
        EXPECT_EQ(outcome.end, c.end) << c.what;
        EXPECT_EQ(static_cast<int>(ui.asked.size()), c.questions) << c.what;
        for (int i = 0; i < 3; ++i) {
            const std::string path = f.D("d" + std::to_string(i + 1) + ".avi");
            // An absent file compares as "".
            EXPECT_EQ(fs::exists(path) ? Text(path) : "", c.want[i]) << c.what << " file " << i + 1;
        }
        // Sources of a copy always stay.
        EXPECT_TRUE(fs::exists(f.S("d1.avi")) && fs::exists(f.S("d2.avi")) && fs::exists(f.S("d3.avi")));
    }
}

// The question must carry both sizes: 3 bytes for "old" and 9 for "incoming!".
TEST(TransferRun, TheQuestionShowsBothFilesSizes) {
    Folders f;
    std::vector<TransferItem> items = {f.Item("a.avi", "incoming!")};
    WriteFile(f.D("a.avi"), std::string("old"));
    ScriptedUi ui;
    ui.overwriteAnswers = {OverwriteAnswer::kNo};
    std::atomic<bool> cancel{false};
    CTransferRun({TransferMode::kMove, f.dst, 0, {}}, items, ui, cancel).Run();
    ASSERT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(ui.asked[0], "a.avi");
    EXPECT_EQ(ui.existingSizes[0], 3);
    EXPECT_EQ(ui.incomingSizes[0], 9);
    // No for a move leaves both files as they were.
    EXPECT_EQ(Text(f.S("a.avi")), "incoming!");
    EXPECT_EQ(Text(f.D("a.avi")), "old");
}

TEST(TransferRun, RelatedFilesFollowByWithFileMode) {
    struct Case {
        TransferMode mode;
        int withFileMode;
        bool crossFileSystem;
    };
    // Per these expectations, With-File Mode 0 takes a.srt and a.smi along and mode 1 leaves them.
    // a.mp3 never goes.
    for (const Case c : {Case{TransferMode::kMove, 0, false}, Case{TransferMode::kMove, 1, false},
                         Case{TransferMode::kMove, 0, true}, Case{TransferMode::kMove, 1, true},
                         Case{TransferMode::kCopy, 0, false}, Case{TransferMode::kCopy, 1, false}}) {
        const std::string what = std::string(c.mode == TransferMode::kMove ? "move" : "copy") + " mode " +
                                 std::to_string(c.withFileMode) + (c.crossFileSystem ? " across" : "");
        Folders f;
        std::vector<TransferItem> items = {f.Item("a.avi", "movie")};
        WriteFile(f.S("a.srt"), std::string("srt"));
        WriteFile(f.S("a.smi"), std::string("smi"));
        WriteFile(f.S("a.mp3"), std::string("mp3"));  // a media file of its own, never related
        ScriptedUi ui;
        std::atomic<bool> cancel{false};
        fileops_test::FakeTrash trash(f.dir.path() / "trash");
        TransferOptions options{c.mode, f.dst, c.withFileMode, {}};
        if (c.crossFileSystem) options.sameFileSystem = [](const std::string&, const std::string&) { return false; };
        // A fake trash receives the sources that a cross-file-system move deletes.
        const TransferOutcome outcome = CTransferRun(options, items, ui, cancel, nullptr, &trash).Run();
        // filesDone is 1 even when the two related files go too.
        EXPECT_EQ(outcome.filesDone, 1) << what;
        EXPECT_EQ(Text(f.D("a.avi")), "movie") << what;
        const bool follow = c.withFileMode == 0;
        EXPECT_EQ(fs::exists(f.D("a.srt")), follow) << what;
        EXPECT_EQ(fs::exists(f.D("a.smi")), follow) << what;
        if (follow) {
            EXPECT_EQ(Text(f.D("a.srt")), "srt") << what;
        }
        EXPECT_FALSE(fs::exists(f.D("a.mp3"))) << what;
        EXPECT_TRUE(fs::exists(f.S("a.mp3"))) << what;
        const bool moved = c.mode == TransferMode::kMove;
        EXPECT_EQ(fs::exists(f.S("a.avi")), !moved) << what;
        // A related file leaves the source only in a move that takes related files along.
        EXPECT_EQ(fs::exists(f.S("a.srt")), !(moved && follow)) << what;
        // Only a move across file systems sends the sources (the media file and its related files
        // alike) to the trash; a rename leaves nothing.
        EXPECT_EQ(trash.trashed.size(), (moved && c.crossFileSystem) ? (follow ? 3u : 1u) : 0u) << what;
    }
}

TEST(TransferRun, MoveFaultsKeepTheSourceAndLeaveNoPartialFile) {
    struct Case {
        const char* what;
        FaultWriterFactory::Fault fault;
        int64_t failAfter;
    };
    // The first two faults strike at 196608 and 196618 bytes, inside the 524293-byte file. The
    // flush fault strikes at the finish instead.
    for (const Case c : {Case{"write error", FaultWriterFactory::Fault::kWriteError, 3 * 65536},
                         Case{"disk full", FaultWriterFactory::Fault::kDiskFull, 3 * 65536 + 10},
                         Case{"flush error", FaultWriterFactory::Fault::kFinishError, 0}}) {
        Folders f;
        const std::string big(8 * 65536 + 5, 'm');
        std::vector<TransferItem> items = {f.Item("a.avi", big), f.Item("b.avi", "small")};
        WriteFile(f.S("a.srt"), std::string("srt"));
        // The fault hits the first file only; the second is written by a writer that fits.
        FaultWriterFactory writers(c.fault, c.fault == FaultWriterFactory::Fault::kFinishError ? 0 : c.failAfter);
        ScriptedUi ui;
        // The error question is answered No, which ends the run as kStopped.
        ui.continueAfterError = false;
        std::atomic<bool> cancel{false};
        fileops_test::FakeTrash trash(f.dir.path() / "trash");
        TransferOptions options{TransferMode::kMove, f.dst, 0,
                                [](const std::string&, const std::string&) { return false; }};
        const TransferOutcome outcome = CTransferRun(options, items, ui, cancel, &writers, &trash).Run();
        // One failure draws exactly one question.
        EXPECT_EQ(ui.errorQuestions, 1) << c.what;
        EXPECT_EQ(outcome.end, TransferOutcome::End::kStopped) << c.what;
        EXPECT_EQ(Text(f.S("a.avi")), big) << c.what;
        EXPECT_TRUE(fs::exists(f.S("a.srt"))) << c.what;
        EXPECT_FALSE(fs::exists(f.D("a.avi"))) << c.what;
        EXPECT_TRUE(transfer_test::LeftoverTempFiles(f.dst).empty()) << c.what;
        EXPECT_FALSE(fs::exists(f.D("a.srt"))) << c.what;
        EXPECT_TRUE(trash.trashed.empty()) << c.what;
        // No ended the run: the second file was not touched.
        EXPECT_TRUE(fs::exists(f.S("b.avi"))) << c.what;
        EXPECT_FALSE(fs::exists(f.D("b.avi"))) << c.what;
    }
}

// a.avi (262144 bytes) meets a full disk after 65539 bytes; answering go on lets b.avi ("bee")
// through.
TEST(TransferRun, YesAfterAFailedFileGoesOnWithTheNext) {
    Folders f;
    std::vector<TransferItem> items = {f.Item("a.avi", std::string(4 * 65536, 'a')), f.Item("b.avi", "bee")};
    FaultWriterFactory writers(FaultWriterFactory::Fault::kDiskFull, 65536 + 3);
    ScriptedUi ui;  // continues after errors
    std::atomic<bool> cancel{false};
    fileops_test::FakeTrash trash(f.dir.path() / "trash");
    TransferOptions options{TransferMode::kMove, f.dst, 0, [](const std::string&, const std::string&) { return false; }};
    const TransferOutcome outcome = CTransferRun(options, items, ui, cancel, &writers, &trash).Run();
    EXPECT_EQ(outcome.end, TransferOutcome::End::kFinished);
    EXPECT_EQ(outcome.filesDone, 1);
    EXPECT_EQ(ui.errorQuestions, 1);
    EXPECT_TRUE(fs::exists(f.S("a.avi")));
    EXPECT_FALSE(fs::exists(f.D("a.avi")));
    EXPECT_EQ(Text(f.D("b.avi")), "bee");
    // Only the file that arrived is trashed.
    EXPECT_EQ(trash.trashed, std::vector<std::string>{f.S("b.avi")});
    // The bar counts failed and finished files alike.
    EXPECT_EQ(outcome.bytesDone, 4 * 65536 + 3);
    EXPECT_EQ(ui.lastRunDone, 4 * 65536 + 3);
}

TEST(TransferRun, CancelInTheMiddleOfALargeFile) {
    // The file is 1966080 bytes, and the cancel is raised once 458752 of them are written.
    for (TransferMode mode : {TransferMode::kCopy, TransferMode::kMove}) {
        Folders f;
        const std::string big(30 * 65536, 'x');
        std::vector<TransferItem> items = {f.Item("big.mkv", big), f.Item("next.mkv", "next")};
        ScriptedUi ui;
        std::atomic<bool> cancel{false};
        ui.cancel = &cancel;
        ui.cancelAtFileBytes = 7 * 65536;
        fileops_test::FakeTrash trash(f.dir.path() / "trash");
        TransferOptions options{mode, f.dst, 0, [](const std::string&, const std::string&) { return false; }};
        const TransferOutcome outcome = CTransferRun(options, items, ui, cancel, nullptr, &trash).Run();
        // A cancel ends the run as kCancelled, not kStopped.
        EXPECT_EQ(outcome.end, TransferOutcome::End::kCancelled);
        EXPECT_EQ(ui.errorQuestions, 0);  // a cancel is no error
        EXPECT_EQ(Text(f.S("big.mkv")), big);
        // The partial file is gone and the next file never started.
        EXPECT_FALSE(fs::exists(f.D("big.mkv")));
        EXPECT_TRUE(transfer_test::LeftoverTempFiles(f.dst).empty());
        EXPECT_FALSE(fs::exists(f.D("next.mkv")));
        EXPECT_TRUE(trash.trashed.empty());
    }
}

TEST(TransferRun, MissingSourcesAndTheSameFileAreSkippedSilently) {
    Folders f;
    // gone.avi does not exist; its stated 100 bytes still count toward progress.
    std::vector<TransferItem> items = {TransferItem{f.S("gone.avi"), "gone.avi", 100, -1}, f.Item("same.avi", "data")};
    ScriptedUi ui;
    std::atomic<bool> cancel{false};
    // The destination is the source folder itself: the file must not be copied onto itself.
    const TransferOutcome outcome = CTransferRun({TransferMode::kCopy, f.src, 0, {}}, items, ui, cancel).Run();
    EXPECT_EQ(outcome.filesDone, 0);
    // 100 for the missing file plus 4 for "data" gives 104, though neither file is done.
    EXPECT_EQ(outcome.bytesDone, 104);
    EXPECT_TRUE(ui.asked.empty());
    EXPECT_EQ(Text(f.S("same.avi")), "data");
}

TEST(TransferRun, NeededSpaceCountsOnlyWhatLeavesItsFileSystem) {
    Folders f;
    std::vector<TransferItem> items = {f.Item("a.avi", "12345"), f.Item("b.avi", "123")};
    // A copy needs 5 + 3 = 8 bytes; a move within one file system needs none.
    EXPECT_EQ(llNeededBytes(items, TransferMode::kCopy, f.dst), 8);
    EXPECT_EQ(llNeededBytes(items, TransferMode::kMove, f.dst), 0);  // one file system: renames
    const auto free = FilesystemFreeSpace(f.dst);
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0u);
    // A folder that does not exist yields no free-space value.
    EXPECT_FALSE(FilesystemFreeSpace(f.dir.file("no/such/folder")).has_value());
    // Runs only when /dev/shm exists on another file system; moving there needs all 8 bytes.
    if (fs::exists("/dev/shm") && !SameFileSystem(f.src, "/dev/shm")) {
        EXPECT_EQ(llNeededBytes(items, TransferMode::kMove, "/dev/shm"), 8);
    }
}

TEST(TransferRun, MovedRowsLeaveTheListAndCopiedRowsStay) {
    for (TransferMode mode : {TransferMode::kMove, TransferMode::kCopy}) {
        Folders f;
        list_test::ListFixture fx;
        for (const char* name : {"one.avi", "two.avi", "three.avi"}) {
            WriteFile(f.S(name), std::string(name));
            // Each row is 7 bytes, matching the length of its name.
            fx.Add({.name = name, .directory = f.src, .size = 7});
        }
        fx.doc.ShowBox(fx.box);
        fx.Select({"one.avi", "three.avi"});
        // Only the selected rows become items, in list order.
        const std::vector<TransferItem> items = CollectSelectedItems(fx.doc);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].sourcePath, f.S("one.avi"));
        EXPECT_EQ(items[1].fileName, "three.avi");
        ScriptedUi ui;
        std::atomic<bool> cancel{false};
        const TransferOutcome outcome = CTransferRun({mode, f.dst, 0, {}}, items, ui, cancel).Run();
        // Removes from the list only the rows that the outcome records as moved.
        RemoveMovedLines(fx.doc, outcome);
        // In a move, only the unselected row remains; in a copy, all three remain.
        EXPECT_EQ(fx.Names(), mode == TransferMode::kMove ? "two.avi" : "one.avi two.avi three.avi");
        EXPECT_TRUE(fs::exists(f.D("one.avi")) && fs::exists(f.D("three.avi")));
    }
}

TEST(TransferRun, AMoveToAnotherRealFileSystemCopiesThenTrashesTheSource) {
    Folders f;
    std::error_code ec;
    const fs::path other = fs::path("/dev/shm") / ("tovalux-transfer-" + f.dir.path().filename().string());
    if (SameFileSystem(f.src, "/dev/shm") || !fs::create_directories(other, ec)) {
        GTEST_SKIP() << "no second file system to move to";
    }
    const std::string data(5 * 65536 + 17, 'q');
    std::vector<TransferItem> items = {f.Item("far.avi", data)};
    WriteFile(f.S("far.smi"), std::string("smi"));
    ScriptedUi ui;
    std::atomic<bool> cancel{false};
    fileops_test::FakeTrash trash(f.dir.path() / "trash");
    // The needed space counts only the selected item, 327697 bytes; the 3-byte far.smi is not in
    // it.
    EXPECT_EQ(llNeededBytes(items, TransferMode::kMove, other.string()), static_cast<int64_t>(data.size()));
    const TransferOutcome outcome = CTransferRun({TransferMode::kMove, other.string(), 0, {}}, items, ui, cancel,
                                                 nullptr, &trash).Run();
    EXPECT_EQ(outcome.filesDone, 1);
    EXPECT_EQ(Text((other / "far.avi").string()), data);
    EXPECT_EQ(Text((other / "far.smi").string()), "smi");
    EXPECT_FALSE(fs::exists(f.S("far.avi")));
    EXPECT_FALSE(fs::exists(f.S("far.smi")));
    // The media file is trashed first, then its related file.
    EXPECT_EQ(trash.trashed, (std::vector<std::string>{f.S("far.avi"), f.S("far.smi")}));
    // The error_code overload keeps cleanup from throwing.
    fs::remove_all(other, ec);
}

TEST(TransferRun, ALaterFileOfTheSameNameNeverReplacesWhatTheRunWrote) {
    struct Case {
        const char* what;
        TransferMode mode;
        bool crossFileSystem;
        const char* secondMedia;  // the second selected file, in folder b
    };
    // The second set meets the first one's media file, or only its related file (clip.srt).
    for (const Case c : {Case{"copy, same media name", TransferMode::kCopy, false, "clip.avi"},
                         Case{"move, same media name", TransferMode::kMove, false, "clip.avi"},
                         Case{"move across, same media name", TransferMode::kMove, true, "clip.avi"},
                         Case{"copy, same related name", TransferMode::kCopy, false, "clip.mkv"},
                         Case{"move, same related name", TransferMode::kMove, false, "clip.mkv"}}) {
        Folders f;
        const std::string a = f.dir.file("a"), b = f.dir.file("b");
        fs::create_directories(a);
        fs::create_directories(b);
        WriteFile(a + "/clip.avi", std::string("first movie"));
        WriteFile(a + "/clip.srt", std::string("first srt"));
        const std::string second = b + "/" + c.secondMedia;
        WriteFile(second, std::string("second movie"));
        WriteFile(b + "/clip.srt", std::string("second srt"));
        std::vector<TransferItem> items = {TransferItem{a + "/clip.avi", "clip.avi", 11, 0},
                                           TransferItem{second, c.secondMedia, 12, 1}};
        ScriptedUi ui;
        // Yes to all is scripted but must never be used: no question comes.
        ui.overwriteAnswers = {OverwriteAnswer::kYesToAll};
        std::atomic<bool> cancel{false};
        fileops_test::FakeTrash trash(f.dir.path() / "trash");
        TransferOptions options{c.mode, f.dst, 0, {}};
        if (c.crossFileSystem) options.sameFileSystem = [](const std::string&, const std::string&) { return false; };
        const TransferOutcome outcome = CTransferRun(options, items, ui, cancel, nullptr, &trash).Run();
        // The first set arrived and stays; the second was never asked about and stays whole at its source.
        EXPECT_TRUE(ui.asked.empty()) << c.what;
        EXPECT_EQ(Text(f.D("clip.avi")), "first movie") << c.what;
        EXPECT_EQ(Text(f.D("clip.srt")), "first srt") << c.what;
        EXPECT_EQ(Text(second), "second movie") << c.what;
        EXPECT_EQ(Text(b + "/clip.srt"), "second srt") << c.what;
        // When both media files are named clip.avi, the check above already covers that name.
        if (std::string(c.secondMedia) != "clip.avi") {
            EXPECT_FALSE(fs::exists(f.D(c.secondMedia))) << c.what;
        }
        EXPECT_EQ(outcome.filesDone, 1) << c.what;
        // The second set's media file and its .srt are both skipped.
        EXPECT_EQ(outcome.Count(FileFate::kSkipped), 2) << c.what;
        ASSERT_FALSE(outcome.reports.empty()) << c.what;
        // The first report names the second media file's source path.
        EXPECT_EQ(outcome.reports.front().path, second) << c.what;
        // Only the first set's line (0) leaves the list, and only in a move.
        EXPECT_EQ(outcome.movedLines, c.mode == TransferMode::kMove ? std::vector<int>{0} : std::vector<int>{}) << c.what;
    }
}

TEST(TransferRun, AFailedRenameInTheSetBringsBackTheFilesItReplaced) {
    // Within one file system the set is renamed file by file. The related file's rename fails
    // (a folder holds its name at the destination); the user allowed replacing both.
    for (const bool relatedReplaces : {true, false}) {
        // Tags each failure with the row's flag.
        SCOPED_TRACE(relatedReplaces);
        Folders f;
        std::vector<TransferItem> items = {f.Item("clip.avi", "new movie")};
        WriteFile(f.S("clip.srt"), std::string("new srt"));
        WriteFile(f.S("clip.smi"), std::string("new smi"));
        WriteFile(f.D("clip.avi"), std::string("old movie"));
        // With the flag set, clip.smi also replaces an older file at the destination.
        if (relatedReplaces) WriteFile(f.D("clip.smi"), std::string("old smi"));
        // A non-empty folder holds the name clip.srt, so renaming a file onto it fails.
        fs::create_directories(f.D("clip.srt") + "/inside");
        ScriptedUi ui;
        ui.overwriteAnswers = {OverwriteAnswer::kYesToAll};
        std::atomic<bool> cancel{false};
        fileops_test::FakeTrash trash(f.dir.path() / "trash");
        const TransferOutcome outcome =
            CTransferRun({TransferMode::kMove, f.dst, 0, {}}, items, ui, cancel, nullptr, &trash).Run();
        // All three files of the set count as failed: clip.avi, clip.srt and clip.smi.
        EXPECT_EQ(outcome.filesDone, 0);
        EXPECT_EQ(outcome.Count(FileFate::kFailed), 3);
        // Every file is where it was, with its bytes, and nothing else is at the destination.
        EXPECT_EQ(Text(f.S("clip.avi")), "new movie");
        EXPECT_EQ(Text(f.S("clip.srt")), "new srt");
        EXPECT_EQ(Text(f.S("clip.smi")), "new smi");
        EXPECT_EQ(Text(f.D("clip.avi")), "old movie");
        if (relatedReplaces) {
            EXPECT_EQ(Text(f.D("clip.smi")), "old smi");
        } else {
            EXPECT_FALSE(fs::exists(f.D("clip.smi")));
        }
        // The blocking folder and its content are untouched.
        EXPECT_TRUE(fs::is_directory(f.D("clip.srt") + "/inside"));
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(f.dst)) names.push_back(entry.path().filename().string());
        // The destination holds clip.avi and the clip.srt folder, plus clip.smi when the flag is
        // set. Any extra name means a replaced file was left behind under another name.
        EXPECT_EQ(names.size(), relatedReplaces ? 3u : 2u) << "no second name left behind";
        // Nothing moved, so no list line leaves.
        EXPECT_TRUE(outcome.movedLines.empty());
    }
}
