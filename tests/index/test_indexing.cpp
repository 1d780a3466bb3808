// The indexing run: folder, dropped files and refresh modes, progress notices, status texts, the
// stop flag, and running on a worker thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/list_document.h"
#include "index/index_engine.h"
#include "index/index_runner.h"
#include "index/index_tally.h"
#include "index/list_document_sink.h"
#include "index/progress_state.h"
#include "platform/paths.h"
#include "store/sect_info.h"
#include "support/test_support.h"

namespace {

using testing_support::ByteBuilder;
using testing_support::TempDir;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// One progress notice as the sink received it; the defaulted == lets a whole run's sequence be
// compared in one EXPECT_EQ.
struct Notice {
    int code;
    int64_t value;
    std::string text;
    bool operator==(const Notice&) const = default;
};

// Lets gtest print mismatched notices as (code,value,text).
std::ostream& operator<<(std::ostream& os, const Notice& n) { return os << "(" << n.code << "," << n.value << "," << n.text << ")"; }

// Records what the run reports; safe to call from the worker thread. A hook may act on a notice
// (for example set the stop flag, as the window's Cancel does).
class Recorder : public IndexProgressSink, public IndexStatusSink {
public:
    // The notice is stored under the lock, but the hook runs after the lock is released, so a hook
    // may call notices() or status() without locking the non-recursive mutex a second time.
    void OnProgress(int code, int64_t value, std::string_view text) override {
        {
            std::lock_guard lock(m_mutex);
            m_notices.push_back({code, value, std::string(text)});
        }
        if (onProgress) onProgress(code, value);
    }
    void ShowStatus(const std::string& text) override {
        {
            std::lock_guard lock(m_mutex);
            m_status.push_back(text);
        }
        if (onStatus) onStatus(text);
    }
    // Returns a copy, so the caller can read it while the worker keeps appending.
    std::vector<Notice> notices() const {
        std::lock_guard lock(m_mutex);
        return m_notices;
    }
    std::vector<std::string> status() const {
        std::lock_guard lock(m_mutex);
        return m_status;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_notices.clear();
        m_status.clear();
    }
    // Set these before a run starts; the worker reads them without the lock.
    std::function<void(int, int64_t)> onProgress;
    std::function<void(const std::string&)> onStatus;

private:
    // Marked mutable so the const getters can lock it.
    mutable std::mutex m_mutex;
    std::vector<Notice> m_notices;
    std::vector<std::string> m_status;
};

// The store, the list document over it and the engine, with a box made current.
class IndexingTest : public ::testing::Test {
protected:
    // Each test starts with a store holding the default boxes, one added box, and a document that
    // shows that box.
    void SetUp() override {
        store.Init(CSectInfo::kDefaultSects);
        box = store.iAddSect();
        document.ShowBox(box);
    }
    // A small transport stream file: recognised by its extension, no parser needed.
    std::string Ts(const std::string& relative, std::size_t packets = 10) {
        const std::string path = dir.file(relative);
        fs::create_directories(fs::path(path).parent_path());
        // With the default of 10 packets, each file is 10 × 188 = 1,880 bytes filled with 0x47.
        WriteFile(path, ByteBuilder().fill(188 * packets, 0x47).bytes());
        return path;
    }
    std::vector<std::string> LineNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < document.iGetLineCount(); ++i) names.push_back(document.pGetLineRow(i)->sFileName);
        return names;
    }
    // Runs the whole indexing on the calling thread, reporting to the recorder as both progress
    // and status sink.
    void Run(IndexRunBlock& block) { engine.RunIndexing(block, recorder); }
    // A recurse value of 1 descends into subfolders; 0 keeps the walk to the folder itself.
    void RunFolder(const std::string& folder, int recurse = 1) {
        IndexRunBlock block;
        block.iMode = kIndexFolder;
        block.sFolder = folder;
        block.iRecurse = recurse;
        Run(block);
    }

    // Members are built in declaration order, so the store exists before the document, the sink
    // and the engine that refer to it, and is destroyed after them.
    TempDir dir;
    CSectInfo store;
    int box = -1;
    CListDocument document{store};
    CListDocumentSink list{document};
    Recorder recorder;
    CIndexEngine engine{store, list, recorder};
};

TEST_F(IndexingTest, FolderRunCountsThenIndexesWithItsNoticesAndTexts) {
    for (int i = 0; i < 12; ++i) Ts("sub/f" + std::to_string(i) + ".ts");
    // notes.txt is not media, so it is neither counted nor indexed.
    WriteFile(dir.file("notes.txt"), "not media");
    RunFolder(dir.str());

    EXPECT_EQ(document.iGetLineCount(), 12);
    EXPECT_EQ(store.iGetSlotCount(box), 12);
    // Each row's order of adding is the number of lines when it was built.
    for (int line = 0; line < 12; ++line) EXPECT_EQ(document.pGetLineRow(line)->iAddedOrder, line);

    // The counting stage runs in mode 0 with a total of 100 that stands for no real count. The
    // indexing stage switches to mode 1 with the true total of 12, posts position 0, then one
    // position per file, and the run ends with a single close.
    std::vector<Notice> expected = {
        {kProgressMode, 0, ""}, {kProgressTotal, 100, ""}, {kProgressCaption, 0, "FINDING MEDIA FILES ..."}, {kProgressPosition, 0, ""},
        {kProgressMode, 1, ""}, {kProgressTotal, 12, ""},  {kProgressCaption, 0, "INDEXING MEDIA FILES ..."}, {kProgressPosition, 0, ""},
    };
    for (int i = 0; i < 12; ++i) expected.push_back({kProgressPosition, i, ""});
    expected.push_back({kProgressClose, 0, ""});
    EXPECT_EQ(recorder.notices(), expected);

    // The status texts are: searching, one line after ten files are counted, analysing, then the
    // summary. The summary's size is 12 × 1,880 = 22,560 bytes, which is shown as 23KB.
    EXPECT_EQ(recorder.status(), (std::vector<std::string>{"미디어 파일을 검색중입니다.", "10개의 미디어 파일을 찾았습니다.",
                                                           "미디어 파일을 분석중입니다.", "12개 추가. 12 file(s), 23KB."}));
}

// Both paths are already in the box the second time, yet the indexing caption appears once per
// run, so the second run still walks its indexing pass.
TEST_F(IndexingTest, SecondRunOverTheSameFolderAddsNothingButWalksBothPasses) {
    Ts("a.ts");
    Ts("b.ts");
    RunFolder(dir.str());
    ASSERT_EQ(document.iGetLineCount(), 2);
    RunFolder(dir.str());
    EXPECT_EQ(document.iGetLineCount(), 2);
    EXPECT_EQ(store.iGetSlotCount(box), 2);
    int indexingStages = 0;
    for (const Notice& n : recorder.notices())
        if (n.code == kProgressCaption && n.text == kCaptionIndexing) ++indexingStages;
    EXPECT_EQ(indexingStages, 2);
}

TEST_F(IndexingTest, WithoutRecursionOnlyTheFolderItself) {
    Ts("a.ts");
    Ts("sub/b.ts");
    RunFolder(dir.str(), 0);
    EXPECT_EQ(LineNames(), (std::vector<std::string>{"a.ts"}));
}

TEST_F(IndexingTest, FilesThatFailTheProbeAreSkipped) {
    Ts("good.ts");
    // 300 bytes of 'z' carry the .mkv extension but fail the probe, so the file is dropped
    // silently from the lines.
    WriteFile(dir.file("bad.mkv"), ByteBuilder().fill(300, 'z').bytes());
    RunFolder(dir.str());
    EXPECT_EQ(LineNames(), (std::vector<std::string>{"good.ts"}));
}

TEST_F(IndexingTest, CancelWhileCountingEndsWithoutAnIndexingPass) {
    for (int i = 0; i < 25; ++i) Ts("f" + std::to_string(i) + ".ts");
    IndexRunBlock block;
    block.iMode = kIndexFolder;
    block.sFolder = dir.str();
    block.iRecurse = 1;
    // The status line that starts with "10" is posted after ten files are counted; setting the
    // stop flag then ends the run while it is still counting.
    recorder.onStatus = [&](const std::string& text) {
        if (text.find("10") == 0) block.iStop = 1;
    };
    Run(block);
    EXPECT_EQ(document.iGetLineCount(), 0);
    const auto notices = recorder.notices();
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back(), (Notice{kProgressClose, 0, ""}));
    for (const Notice& n : notices) EXPECT_NE(n.text, kCaptionIndexing);
    // The summary reports zero added, followed by the empty-box text.
    EXPECT_EQ(recorder.status().back(), "0개 추가. 미디어 파일을 추가하십시오.");
}

TEST_F(IndexingTest, CancelWhileIndexingKeepsTheRowsAlreadyAdded) {
    for (int i = 0; i < 10; ++i) Ts("f" + std::to_string(i) + ".ts");
    IndexRunBlock block;
    block.iMode = kIndexFolder;
    block.sFolder = dir.str();
    block.iRecurse = 1;
    recorder.onProgress = [&](int code, int64_t value) {
        // Position 3 is posted when three lines exist, just before the fourth file is indexed.
        if (code == kProgressPosition && value == 3 && document.iGetLineCount() == 3) block.iStop = 1;
    };
    Run(block);
    // The stop is seen only after the posted file is done, so files 0 to 3 give four lines.
    EXPECT_EQ(document.iGetLineCount(), 4) << "the file whose position was posted is still indexed";
    EXPECT_EQ(recorder.notices().back(), (Notice{kProgressClose, 0, ""}));
}

TEST_F(IndexingTest, WithoutACurrentBoxFilesAreWalkedButNothingIsAdded) {
    Ts("a.ts");
    // A current box of -1 means there is no box to add to.
    store.SetCurSect(-1);
    RunFolder(dir.str());
    EXPECT_EQ(store.iGetSlotCount(box), 0);
    EXPECT_EQ(recorder.status().back(), "0개 추가. 미디어 파일을 추가하십시오.");
}

TEST_F(IndexingTest, FolderThatCannotBeWalkedClosesWithoutIndexing) {
    RunFolder(dir.file("missing"));
    const auto notices = recorder.notices();
    // The counting stage's four notices and the close make five; no indexing stage is opened.
    ASSERT_EQ(notices.size(), 5u);
    EXPECT_EQ(notices.back(), (Notice{kProgressClose, 0, ""}));
}

TEST_F(IndexingTest, DropIndexesMediaFilesOnlyAndNeverFolders) {
    const std::string a = Ts("a.ts");
    WriteFile(dir.file("b.txt"), "text");
    fs::create_directories(dir.file("folder.ts"));
    Ts("folder.ts/inside.ts");
    IndexRunBlock block;
    block.iMode = kIndexDrop;
    // folder.ts has a media extension but is a directory, so neither it nor inside.ts is indexed,
    // and gone.ts does not exist.
    block.droppedPaths = {a, dir.file("b.txt"), dir.file("folder.ts"), dir.file("gone.ts")};
    Run(block);
    EXPECT_EQ(LineNames(), (std::vector<std::string>{"a.ts"}));

    // A drop has no counting stage: the total is the 4 dropped paths, and a position is posted for
    // every path, including the ones that are skipped.
    const std::vector<Notice> expected = {
        {kProgressMode, 1, ""},     {kProgressTotal, 4, ""},    {kProgressCaption, 0, "INDEXING MEDIA FILES ..."},
        {kProgressPosition, 0, ""}, {kProgressPosition, 0, ""}, {kProgressPosition, 1, ""},
        {kProgressPosition, 2, ""}, {kProgressPosition, 3, ""}, {kProgressClose, 0, ""},
    };
    EXPECT_EQ(recorder.notices(), expected);
    // In the tool's wording at 471, the summary reads 1 added, 2 not recognised as media (b.txt
    // and the folder) and 1 unreadable (gone.ts). The size is one 1,880-byte file, shown as 2KB.
    EXPECT_EQ(recorder.status(), (std::vector<std::string>{"미디어 파일을 분석중입니다.",
                                                           "1개 추가, 미디어 아님 2개, 읽을 수 없음 1개. 1 file(s), 2KB."}));
    EXPECT_EQ(engine.LastTally().added, 1);
}

TEST_F(IndexingTest, FolderRunTellsWhatItLeftOutAndWhy) {
    Ts("good.ts");
    Ts("old.ts");
    WriteFile(dir.file("bad.mkv"), ByteBuilder().fill(300, 'z').bytes());
    for (int i = 0; i < 3; ++i) WriteFile(dir.file("empty" + std::to_string(i) + ".mp3"), "");
    // A folder whose path is longer than a row's folder field, with a media file inside.
    const std::string deep = dir.file(std::string(200, 'a') + "/" + std::string(100, 'b'));
    fs::create_directories(deep);
    WriteFile(deep + "/far.ts", ByteBuilder().fill(188, 0x47).bytes());
    IndexRunBlock first;
    first.iMode = kIndexDrop;
    first.droppedPaths = {dir.file("old.ts")};
    // old.ts goes into the box by a drop first, so the folder run counts it as alreadyInBox.
    Run(first);
    // Clears the drop's notices and texts, so everything read below belongs to the folder run.
    recorder.Clear();

    RunFolder(dir.str());
    const IndexTally& tally = engine.LastTally();
    EXPECT_EQ(tally.added, 1);
    EXPECT_EQ(tally.alreadyInBox, 1);
    EXPECT_EQ(tally.notMedia, 4) << "the unrecognised mkv and the three empty mp3 files";
    EXPECT_EQ(tally.pathTooLong, 1);
    EXPECT_EQ(tally.unreadable, 0);
    EXPECT_EQ(tally.boxFull, 0);
    EXPECT_EQ(recorder.status().back(),
              "1개 추가, 이미 있음 1개, 미디어 아님 4개, 경로가 너무 김 1개. 2 file(s), 4KB.");
}

TEST_F(IndexingTest, AnUnreadableFolderIsCounted) {
    Ts("top.ts");
    Ts("locked/in.ts");
    fs::permissions(dir.file("locked"), fs::perms::none);
    std::error_code ec;
    // An account that can still list the folder after its permissions are removed would make the
    // test meaningless, so the test checks that first.
    const bool listable = fs::directory_iterator(dir.file("locked"), ec) != fs::directory_iterator() && !ec;
    if (listable) {
        fs::permissions(dir.file("locked"), fs::perms::owner_all);
        GTEST_SKIP() << "this account reads folders without permission (root)";
    }
    RunFolder(dir.str());
    // Permissions are restored right after the run so the temporary folder can be removed.
    fs::permissions(dir.file("locked"), fs::perms::owner_all);
    EXPECT_EQ(engine.LastTally().added, 1);
    EXPECT_EQ(engine.LastTally().unreadable, 1);
    EXPECT_NE(recorder.status().back().find("읽을 수 없음 1개"), std::string::npos) << recorder.status().back();
}

TEST_F(IndexingTest, AFullBoxLeavesTheRestOutAndSaysSo) {
    // Fill all but two slots directly; indexing five files then adds two and leaves three out.
    for (int slot = 0; slot < CSectInfo::kMaxSlots - 2; ++slot) {
        auto row = std::make_unique<MediaRow>();
        std::snprintf(row->sFileName, sizeof row->sFileName, "r%d.ts", slot);
        std::snprintf(row->sDirectory, sizeof row->sDirectory, "/elsewhere");
        row->llFileSize = 1;
        ASSERT_GE(store.iStoreRow(box, std::move(row), -1), 0);
    }
    for (int i = 0; i < 5; ++i) Ts("f" + std::to_string(i) + ".ts");
    RunFolder(dir.str());
    EXPECT_EQ(engine.LastTally().added, 2);
    EXPECT_EQ(engine.LastTally().boxFull, 3);
    const std::string status = recorder.status().back();
    // rfind with a start of 0 matches only at the beginning, so this checks that the status starts
    // with the box-full message.
    EXPECT_EQ(status.rfind("2개 추가, 박스가 가득 차서 빠짐 3개 (나머지는 새 미디어 박스에 추가하십시오). ", 0), 0u) << status;
}

// The same tally is written for the window in Korean and for the tool in English, and counts of
// zero are left out of both.
TEST(IndexTally, ToolAndWindowNameTheSameCounts) {
    IndexTally tally;
    tally.added = 73;
    EXPECT_EQ(IndexTallyText(tally), "73개 추가");
    EXPECT_EQ(IndexTallyToolText(tally), "73 file(s) added");
    tally.notMedia = 7;
    tally.unreadable = 1;
    // 1465 is written with a thousands separator as 1,465 in both texts.
    tally.boxFull = 1465;
    EXPECT_EQ(IndexTallyText(tally),
              "73개 추가, 미디어 아님 7개, 읽을 수 없음 1개, 박스가 가득 차서 빠짐 1,465개 (나머지는 새 미디어 박스에 추가하십시오)");
    EXPECT_EQ(IndexTallyToolText(tally),
              "73 file(s) added, 7 not recognised as media, 1 unreadable, 1,465 left out because the box is full "
              "(add the rest to a new box)");
    // LeftOut sums every count except added: 7 + 1 + 1,465 = 1,473.
    EXPECT_EQ(tally.LeftOut(), 1473);
}

TEST_F(IndexingTest, DropStopsAtTheStopFlag) {
    IndexRunBlock block;
    block.iMode = kIndexDrop;
    for (int i = 0; i < 5; ++i) block.droppedPaths.push_back(Ts("f" + std::to_string(i) + ".ts"));
    recorder.onProgress = [&](int code, int64_t value) {
        // The stop is set at position 2, and that file is still indexed, so files 0, 1 and 2 give
        // three lines.
        if (code == kProgressPosition && value == 2) block.iStop = 1;
    };
    Run(block);
    EXPECT_EQ(document.iGetLineCount(), 3);
}

// The search skips the path's first character, so ".avi" finds nothing while "/x.avi" finds "avi".
// The list's own order picks the entry, not the entry's place in the path: "/in.wmv/f.mp4" gives
// "wmv".
TEST(DroppedFileExtension, FirstListEntryFoundFromTheEndAfterTheFirstCharacter) {
    struct Case {
        const char* path;
        const char* entry;
    };
    const Case cases[] = {
        {"/m/a.MP3", "mp3"},       {"/m/b.txt", ""},          {"/m/c.mpeg", "mpeg"}, {"/m/d.m2ts", "m2ts"},
        {"/m/e.ts", "ts"},         {".avi", ""},              {"/x.avi", "avi"},     {"/m/shorts", ""},
        // The rule looks for the text anywhere in the path, as the drop handling always did.
        {"/m/clip.avi.part", "avi"}, {"/in.wmv/f.mp4", "wmv"},
        {"/m/f.webm", "webm"},     {"/m/f.MKA", "mka"},       {"/m/f.opus", "opus"}, {"/m/f.oga", "oga"},
        {"/m/f.m4b", "m4b"},
    };
    for (const Case& c : cases) EXPECT_EQ(DroppedFileExtension(c.path), c.entry) << c.path;
}

TEST_F(IndexingTest, RefreshDropsMissingAndEmptiedFilesAndReprobesChangedOnes) {
    const std::string kept = Ts("kept.ts");
    const std::string gone = Ts("gone.ts");
    const std::string emptied = Ts("emptied.ts");
    const std::string changed = Ts("changed.ts");
    RunFolder(dir.str());
    ASSERT_EQ(document.iGetLineCount(), 4);
    // After sorting, the line order differs from the slot order, so the refresh must follow each
    // line to its own slot.
    document.SortByMenu(MenuSort::kFolderName);  // lines in another order than the slots
    const MediaRow keptBefore = *store.pGetRow(box, store.iFindRow(kept, box));

    fs::remove(gone);
    WriteFile(emptied, "");
    WriteFile(changed, ByteBuilder().fill(188 * 30, 0x47).bytes());
    // The file's modification time moves an hour forward, and its size changes from 10 to 30
    // packets.
    fs::last_write_time(changed, fs::last_write_time(changed) + std::chrono::hours(1));

    IndexRunBlock block;
    block.iMode = kIndexRefresh;
    recorder.Clear();
    // The refresh reads the document's lines; it needs no folder.
    Run(block);

    std::vector<std::string> names = LineNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"changed.ts", "kept.ts"}));
    // A line that is dropped also has its row deleted from the store.
    EXPECT_EQ(store.iFindRow(gone, box), -1) << "the row of a dropped line is deleted";
    EXPECT_EQ(store.iFindRow(emptied, box), -1);

    const int changedSlot = store.iFindRow(changed, box);
    ASSERT_GE(changedSlot, 0);
    const MediaRow* changedRow = store.pGetRow(box, changedSlot);
    EXPECT_EQ(changedRow->llFileSize, 188 * 30);
    int changedLine = -1;
    for (int i = 0; i < document.iGetLineCount(); ++i)
        if (document.iGetLineSlot(i) == changedSlot) changedLine = i;
    ASSERT_GE(changedLine, 0);
    // Lines were checked from the last up; a changed row takes the line it had when it was checked.
    EXPECT_GE(changedRow->iAddedOrder, changedLine);

    const MediaRow* keptAfter = store.pGetRow(box, store.iFindRow(kept, box));
    // The whole row is compared byte for byte; not one field of an unchanged file's row may be
    // rewritten.
    EXPECT_EQ(std::memcmp(keptAfter, &keptBefore, sizeof(MediaRow)), 0) << "an unchanged file's row is left alone";

    const auto notices = recorder.notices();
    // A refresh has no counting stage, and its total is the 4 lines it checks.
    EXPECT_EQ(notices[0], (Notice{kProgressMode, 1, ""}));
    EXPECT_EQ(notices[1], (Notice{kProgressTotal, 4, ""}));
    EXPECT_EQ(notices.back(), (Notice{kProgressClose, 0, ""}));
    EXPECT_EQ(recorder.status().front(), "미디어파일의 변경사항을 검색중입니다.");
}

// Returns an empty string when the file does not exist.
std::string ReadText(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return {};
    const auto bytes = testing_support::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(IndexingTest, RefreshKeepsLinesWhoseDriveIsAwayAndLogsHowMany) {
    // The debug log goes to HOME/debug_logs/debug.log when that folder exists.
    testing_support::ScopedEnv home("HOME", dir.str());
    fs::create_directory(dir.file("debug_logs"));
    const std::string log = dir.file("debug_logs/debug.log");
    Ts("usb/films/a.ts");
    Ts("usb/films/b.ts");
    Ts("local/kept.ts");
    const std::string gone = Ts("local/gone.ts");
    const std::string loop = Ts("local/loop.ts");
    RunFolder(dir.str());
    ASSERT_EQ(document.iGetLineCount(), 5);

    // The drive is unplugged: its folders are missing. A file whose status cannot be read (a link
    // loop here) is not known to be gone either. Only gone.ts is known to be gone.
    fs::rename(dir.file("usb"), dir.file("usb_away"));
    fs::remove(gone);
    fs::remove(loop);
    // A link that points to itself makes reading the file's status fail, which is not the same as
    // the file being known to be missing.
    fs::create_symlink(loop, loop);
    IndexRunBlock block;
    block.iMode = kIndexRefresh;
    Run(block);
    std::vector<std::string> names = LineNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.ts", "b.ts", "kept.ts", "loop.ts"}));
    EXPECT_EQ(store.iFindRow(gone, box), -1);
    // The three kept lines are a.ts, b.ts and loop.ts.
    EXPECT_NE(ReadText(log).find("Refresh Kept Unreachable : 3\r\n"), std::string::npos) << ReadText(log);

    // Plugged in again, nothing changed: nothing is kept as unreachable, nothing logged.
    fs::rename(dir.file("usb_away"), dir.file("usb"));
    fs::remove(loop);
    // The second run may append nothing to the log, so its size now is the baseline.
    const std::size_t logged = ReadText(log).size();
    Run(block);
    // With the loop link gone, loop.ts is now known to be missing, leaving a.ts, b.ts and kept.ts.
    EXPECT_EQ(document.iGetLineCount(), 3);
    EXPECT_EQ(ReadText(log).size(), logged);
}

// A drive unmounted from a folder leaves the folder behind, empty: its files are away, not
// deleted. A file deleted from a folder of its own is still gone.
TEST_F(IndexingTest, RefreshKeepsTheRowsOfAnEmptiedMountFolder) {
    Ts("mnt/usb/a.ts");
    Ts("mnt/usb/b.ts");
    const std::string solo = Ts("local/solo/only.ts");
    Ts("local/kept.ts");
    RunFolder(dir.str());
    ASSERT_EQ(document.iGetLineCount(), 4);

    fs::remove(dir.file("mnt/usb/a.ts"));
    fs::remove(dir.file("mnt/usb/b.ts"));
    // Once only.ts is removed, local/solo is an empty folder too, yet only.ts is expected to go
    // while the mount folder's files stay.
    fs::remove(solo);
    IndexRunBlock block;
    block.iMode = kIndexRefresh;
    Run(block);
    std::vector<std::string> names = LineNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.ts", "b.ts", "kept.ts"}));

    // The drive is back with one file deleted meanwhile: now that one is known to be gone.
    Ts("mnt/usb/a.ts");
    // b.ts is still missing, and its folder is no longer empty, so its line goes now.
    Run(block);
    names = LineNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.ts", "kept.ts"}));
}

TEST_F(IndexingTest, RefreshKeepsAFileOver4GiBThatDidNotChange) {
    const std::string big = Ts("big.ts", 1);
    // (5 << 30) + 3 is 5,368,709,123 bytes, too large for 32 bits, so any truncation in the size
    // check would mark the file as changed.
    fs::resize_file(big, (std::uintmax_t{5} << 30) + 3);  // sparse: no disk space taken
    RunFolder(dir.str());
    ASSERT_EQ(document.iGetLineCount(), 1);
    const MediaRow before = *document.pGetLineRow(0);
    EXPECT_EQ(before.llFileSize, (int64_t{5} << 30) + 3);
    IndexRunBlock block;
    block.iMode = kIndexRefresh;
    Run(block);
    ASSERT_EQ(document.iGetLineCount(), 1);
    // The refresh leaves the row exactly as it was: no re-probe and no new size.
    EXPECT_EQ(std::memcmp(document.pGetLineRow(0), &before, sizeof(MediaRow)), 0);
}

TEST_F(IndexingTest, RefreshDropsAChangedFileThatIsNoMediaFileAnyMore) {
    fs::copy_file(testing_support::FixturePath("mkv/h264_aac.mkv"), dir.file("clip.mkv"));
    RunFolder(dir.str());
    ASSERT_EQ(document.iGetLineCount(), 1);
    // The new size and content mark the file as changed, and the re-probe then fails on 300 bytes
    // of 'z'.
    WriteFile(dir.file("clip.mkv"), ByteBuilder().fill(300, 'z').bytes());
    IndexRunBlock block;
    block.iMode = kIndexRefresh;
    Run(block);
    // A changed file that no longer probes as media loses both its line and its row.
    EXPECT_EQ(document.iGetLineCount(), 0);
    EXPECT_EQ(store.iFindRow(dir.file("clip.mkv"), box), -1);
}

#if !defined(_WIN32)
TEST_F(IndexingTest, DropsAndRefreshOpenOnlyRegularFiles) {
    // Pipes would hold the worker in the open for ever; each run must end within the limit. If
    // one does not, the pipes are opened for writing to let it go and the test fails.
    const std::string pipe = dir.file("pipe.ts");
    ASSERT_TRUE(testing_support::MakeFifo(pipe));
    ASSERT_TRUE(testing_support::MakeSocketFile(dir.file("socket.ts")));
    fs::create_symlink("/dev/zero", dir.file("zero.ts"));
    const std::string a = Ts("a.ts");
    fs::create_symlink(a, dir.file("link.ts"));
    const std::string b = Ts("b.ts");
    IndexRunBlock drop;
    drop.iMode = kIndexDrop;
    // The dropped paths are a pipe, a socket, a link to /dev/zero, a regular file, a link to that
    // file, and a second regular file.
    for (const char* name : {"pipe.ts", "socket.ts", "zero.ts", "a.ts", "link.ts", "b.ts"})
        drop.droppedPaths.push_back(dir.file(name));
    EXPECT_TRUE(testing_support::FinishesWithin(std::chrono::seconds(10), [&] { Run(drop); },
                                                [&] { testing_support::ReleaseFifoReader(pipe); }));
    // Only the regular files and the link that leads to one are indexed, kept in drop order.
    EXPECT_EQ(LineNames(), (std::vector<std::string>{"a.ts", "link.ts", "b.ts"}));

    // b.ts is replaced by a pipe of the same name: its line goes, and nothing waits on it.
    fs::remove(b);
    ASSERT_TRUE(testing_support::MakeFifo(b));
    IndexRunBlock refresh;
    refresh.iMode = kIndexRefresh;
    EXPECT_TRUE(testing_support::FinishesWithin(std::chrono::seconds(10), [&] { Run(refresh); },
                                                [&] { testing_support::ReleaseFifoReader(b); }));
    EXPECT_EQ(LineNames(), (std::vector<std::string>{"a.ts", "link.ts"}));
}
#endif

TEST_F(IndexingTest, RefreshGivesAChangedFileItsLineAsOrderOfAdding) {
    Ts("a.ts");
    Ts("b.ts");
    const std::string c = Ts("c.ts");
    RunFolder(dir.str());
    ASSERT_EQ(document.iGetLineCount(), 3);
    // Sorting the same column a second time reverses it.
    document.SortList(listcol::kAddedOrder, false);  // ascending: line = order of adding
    document.SortList(listcol::kAddedOrder, false);  // descending: c first
    int line = -1;
    for (int i = 0; i < 3; ++i)
        if (std::string(document.pGetLineRow(i)->sFileName) == "c.ts") line = i;
    ASSERT_GE(line, 0);
    WriteFile(c, ByteBuilder().fill(188 * 2, 0x47).bytes());
    IndexRunBlock block;
    block.iMode = kIndexRefresh;
    Run(block);
    EXPECT_EQ(document.pGetLineRow(line)->iAddedOrder, line);
    EXPECT_EQ(document.pGetLineRow(line)->llFileSize, 188 * 2);
}

TEST_F(IndexingTest, RefreshWithoutACurrentBoxOnlyCloses) {
    Ts("a.ts");
    RunFolder(dir.str());
    store.SetCurSect(-1);
    recorder.Clear();
    IndexRunBlock block;
    block.iMode = kIndexRefresh;
    Run(block);
    // Without a current box, a refresh posts no mode, total or position, only the close.
    EXPECT_EQ(recorder.notices(), (std::vector<Notice>{{kProgressClose, 0, ""}}));
    EXPECT_EQ(recorder.status(), (std::vector<std::string>{"미디어파일의 변경사항을 검색중입니다.", "미디어 파일을 추가하십시오."}));
}

TEST_F(IndexingTest, BoxSummaryNamesTheLinesAndTheBoxSize) {
    EXPECT_EQ(engine.BoxSummaryText(), "미디어 파일을 추가하십시오.");
    // 6,000 × 188 bytes is shown rounded up to 2MB.
    Ts("a.ts", 6000);  // 1,128,000 bytes
    RunFolder(dir.str());
    EXPECT_EQ(engine.BoxSummaryText(), "1 file(s), 2MB.");
    // ShowBoxSummary posts the same text to the status sink.
    engine.ShowBoxSummary();
    EXPECT_EQ(recorder.status().back(), "1 file(s), 2MB.");
}

// In these cases 20 blocks fill the bar: 1/4 gives 5 blocks, and 2/3 gives 13.33, cut down to 13.
// A total of 0, or 1 of 200, gives no blocks and 00%.
TEST(ProgressState, FollowsTheNoticesOfARun) {
    struct Case {
        int64_t total, position;
        const char* text;
        int blocks;
    };
    const Case cases[] = {
        {4, 0, "00%", 0}, {4, 1, "25%", 5}, {3, 2, "66%", 13}, {4, 4, "00%", 20}, {0, 3, "00%", 0}, {200, 1, "00%", 0},
    };
    for (const Case& c : cases) {
        CProgressState state;
        state.OnProgress(kProgressTotal, c.total, {});
        state.OnProgress(kProgressPosition, c.position, {});
        EXPECT_EQ(state.PercentText(), c.text) << c.total << "/" << c.position;
        EXPECT_EQ(state.FilledBlocks(), c.blocks) << c.total << "/" << c.position;
    }
    CProgressState state;
    state.OnProgress(kProgressMode, 0, {});
    EXPECT_TRUE(state.BusyMode());
    state.OnProgress(kProgressMode, 1, {});
    EXPECT_FALSE(state.BusyMode());
    state.OnProgress(kProgressCaption, 0, "INDEXING MEDIA FILES ...");
    EXPECT_EQ(state.Caption(), "INDEXING MEDIA FILES ...");
    state.OnProgress(kProgressDisableCancel, 0, {});
    EXPECT_FALSE(state.CancelEnabled());
    state.OnProgress(kProgressEnableCancel, 0, {});
    EXPECT_TRUE(state.CancelEnabled());
    state.OnProgress(kProgressPosition, 9, {});
    state.OnProgress(kProgressTotal, 50, {});
    // Position 9 was posted before the new total, yet the position reads 0 afterwards.
    EXPECT_EQ(state.Position(), 0) << "a new total starts the stage over";
    EXPECT_FALSE(state.Closed());
    state.OnProgress(kProgressClose, 0, {});
    EXPECT_TRUE(state.Closed());
}

// The list sink can hold the worker inside a run, so a test decides when it may go on.
class GatedList : public CListDocumentSink {
public:
    using CListDocumentSink::CListDocumentSink;
    // New lines of a folder or drop run arrive here.
    void AppendRows(int box, const std::vector<int>& rowSlots) override {
        // The first call waits here until Open; after that m_open stays true, so later calls pass
        // straight through.
        Gate();
        CListDocumentSink::AppendRows(box, rowSlots);
    }
    // Returns once the worker has reached the gate, so the caller knows the run is inside its
    // first batch of rows.
    void WaitEntered() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_entered; });
    }
    void Open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    // m_entered is set and announced before the wait, so WaitEntered can return while the worker
    // stays held.
    void Gate() {
        std::unique_lock lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};

// The runner's progress sink is shared with the worker; the fixture's recorder outlives both.
std::shared_ptr<IndexProgressSink> Borrowed(Recorder& recorder) { return {std::shared_ptr<void>(), &recorder}; }

TEST_F(IndexingTest, RunnerRunsOneWorkerAtATimeAndStopsItOnRequest) {
    for (int i = 0; i < 5; ++i) Ts("f" + std::to_string(i) + ".ts");
    GatedList gated(document);
    CIndexRunner runner(std::make_shared<CIndexEngine>(store, gated, recorder));
    // A refresh with 0 lines and a drop of no paths are both refused before any worker starts.
    EXPECT_FALSE(runner.StartRefresh(0, Borrowed(recorder))) << "nothing to refresh";
    EXPECT_FALSE(runner.StartDropIndexing({}, Borrowed(recorder))) << "nothing dropped";
    ASSERT_TRUE(runner.StartFolderIndexing(dir.str(), 1, Borrowed(recorder)));
    gated.WaitEntered();  // the worker is inside the first file
    EXPECT_TRUE(runner.IsBusy());
    EXPECT_FALSE(runner.StartFolderIndexing(dir.str(), 1, Borrowed(recorder))) << "a second run is refused";
    // The stop is requested while the worker is held, so it sees the flag after the file it is in
    // and ends with one line.
    runner.RequestStop();
    gated.Open();
    int pumps = 0;
    // The callback is called while waiting, the way the window pumps its events; true means the
    // worker ended.
    EXPECT_TRUE(runner.WaitIndexThread([&] { ++pumps; }));
    EXPECT_FALSE(runner.IsBusy());
    EXPECT_EQ(document.iGetLineCount(), 1) << "the run ended after the file it was in";
    EXPECT_EQ(recorder.notices().back(), (Notice{kProgressClose, 0, ""}));
}

TEST_F(IndexingTest, RunnerRunsToTheEndWhenNotStopped) {
    for (int i = 0; i < 3; ++i) Ts("f" + std::to_string(i) + ".ts");
    // The plain sink is used here, so no gate holds the worker.
    CIndexRunner runner(std::make_shared<CIndexEngine>(store, list, recorder));
    std::atomic<bool> closed{false};
    recorder.onProgress = [&](int code, int64_t) {
        if (code == kProgressClose) closed = true;
    };
    ASSERT_TRUE(runner.StartFolderIndexing(dir.str(), 1, Borrowed(recorder)));
    while (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the progress window's modal loop
    EXPECT_TRUE(runner.WaitIndexThread());
    EXPECT_EQ(document.iGetLineCount(), 3);
    // Once the worker has ended, the same runner accepts another run; the refresh is given the
    // current line count.
    ASSERT_TRUE(runner.StartRefresh(document.iGetLineCount(), Borrowed(recorder))) << "idle again";
    EXPECT_TRUE(runner.WaitIndexThread());
}

TEST(IndexRunnerTimeout, WorkerLeftBehindKeepsTheRunnerBusyUntilItEnds) {
    // The store and list outlive the test: the worker left behind still uses them until let go.
    static TempDir dir;
    static CSectInfo store;
    static CListDocument document(store);
    static GatedList gated(document);
    // The recorder is shared with the runner, so the worker's progress sink stays alive as long as
    // the worker needs it.
    auto recorder = std::make_shared<Recorder>();
    store.Init(CSectInfo::kDefaultSects);
    document.ShowBox(store.iAddSect());
    WriteFile(dir.file("a.ts"), ByteBuilder().fill(188, 0x47).bytes());
    std::atomic<bool> finished{false};
    // "file(s)" appears only in the summary, the last status of the run.
    recorder->onStatus = [&finished](const std::string& text) {
        if (text.find("file(s)") != std::string::npos) finished = true;
    };

    {
        CIndexRunner runner(std::make_shared<CIndexEngine>(store, gated, *recorder));
        ASSERT_TRUE(runner.StartFolderIndexing(dir.str(), 1, recorder));
        gated.WaitEntered();
        // The bounded wait gives up and returns false while the gate holds the worker.
        EXPECT_FALSE(runner.WaitIndexThread({}, 3, 1)) << "the worker is held inside a file";
        EXPECT_TRUE(runner.IsBusy()) << "busy while the worker left behind still runs";
        // While the earlier worker still runs, the runner refuses a new run on the same engine.
        EXPECT_FALSE(runner.StartRefresh(1, recorder)) << "no second run on the same engine";
        gated.Open();
        while (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The worker's very last step follows the summary; then the runner is free again.
        for (int i = 0; i < 2000 && runner.IsBusy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(runner.IsBusy());
        EXPECT_EQ(document.iGetLineCount(), 1);
    }
}

// A runner destroyed while its worker is held: the worker keeps the engine and the progress sink
// alive through its own references and finishes safely after the runner gave up on it.
TEST(IndexRunnerTimeout, WorkerOutlivesItsRunnerAndItsCaller) {
    static TempDir dir;
    static CSectInfo store;
    static CListDocument document(store);
    static GatedList gated(document);
    store.Init(CSectInfo::kDefaultSects);
    document.ShowBox(store.iAddSect());
    WriteFile(dir.file("b.ts"), ByteBuilder().fill(188, 0x47).bytes());
    // The flag is captured by shared_ptr, so the hook can still set it after this scope ends.
    auto closed = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<Recorder> watch;
    {
        auto recorder = std::make_shared<Recorder>();
        watch = recorder;
        recorder->onProgress = [closed](int code, int64_t) {
            if (code == kProgressClose) closed->store(true);
        };
        CIndexRunner runner(std::make_shared<CIndexEngine>(store, gated, *recorder));
        ASSERT_TRUE(runner.StartFolderIndexing(dir.str(), 1, recorder));
        gated.WaitEntered();
        // The runner is destroyed at the end of this scope while its worker is still held at the
        // gate.
        EXPECT_FALSE(runner.WaitIndexThread({}, 2, 1));
    }
    EXPECT_FALSE(watch.expired()) << "the worker still holds the progress sink";
    gated.Open();
    // Polls for up to about five seconds, waiting for the worker to drop its last reference.
    for (int i = 0; i < 5000 && !watch.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(closed->load());
    EXPECT_TRUE(watch.expired()) << "released when the worker ended";
}

// The owner's side of the worker's blocking calls, as the window's event loop: the worker's
// calls wait in a queue until the owner's thread pumps them; once closed, calls fail at once.
class QueueOwner : public IndexOwner {
public:
    // The Pending lives on this call's stack and the queue holds only its address; that is valid
    // because Call does not return until Pump or Close sets done under the lock.
    bool Call(const std::function<void()>& work) override {
        std::unique_lock lock(m_mutex);
        if (m_closed) return false;
        Pending pending{&work};
        m_queue.push_back(&pending);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return pending.done; });
        // ran stays false when Close released the call, so the worker sees a failure.
        return pending.ran;
    }
    // Runs the calls waiting now, on the calling thread. How many ran.
    int Pump() {
        std::unique_lock lock(m_mutex);
        int ran = 0;
        while (!m_queue.empty()) {
            Pending* pending = m_queue.front();
            m_queue.erase(m_queue.begin());
            lock.unlock();
            (*pending->work)();
            lock.lock();
            pending->ran = pending->done = true;
            ++ran;
        }
        // Waiting calls are woken once, after the queue is drained.
        m_changed.notify_all();
        return ran;
    }
    // The engine asks the owner how long to gather rows before handing them over; the default here
    // is 0, and the gathering tests set an hour.
    std::chrono::milliseconds GatherWindow() const override { return gather; }
    std::chrono::milliseconds gather{0};
    // The owner is gone: waiting and later calls fail without running.
    void Close() {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        for (Pending* pending : m_queue) pending->done = true;
        m_queue.clear();
        m_changed.notify_all();
    }

private:
    struct Pending {
        const std::function<void()>* work;
        bool done = false;
        bool ran = false;
    };
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Pending*> m_queue;
    bool m_closed = false;
};

// The document is read on its owner's thread while the worker adds lines: every cell the view
// would paint, between the worker's calls. Under ThreadSanitizer this shows that the worker
// itself never touches the store or the document.
TEST_F(IndexingTest, OwnerReadsTheDocumentWhileARunAddsLines) {
    // 40 files are spread over four subfolders d0 to d3.
    for (int i = 0; i < 40; ++i) Ts("d" + std::to_string(i / 10) + "/f" + std::to_string(i) + ".ts");
    auto owner = std::make_shared<QueueOwner>();
    std::atomic<bool> closed{false};
    recorder.onProgress = [&](int code, int64_t) {
        if (code == kProgressClose) closed = true;
    };
    // An engine given an owner makes its store and document changes through the owner's calls,
    // which run only inside Pump on this thread.
    CIndexRunner runner(std::make_shared<CIndexEngine>(store, list, recorder, owner));
    ASSERT_TRUE(runner.StartFolderIndexing(dir.str(), 1, Borrowed(recorder)));
    int paints = 0, lastCount = 0;
    std::size_t cells = 0;
    while (!closed) {
        owner->Pump();
        const int count = document.iGetLineCount();
        EXPECT_GE(count, lastCount) << "lines only come during a folder run";
        lastCount = count;
        for (int line = 0; line < count; ++line)
            for (int column = 0; column < listcol::kCount; ++column) cells += document.GetItemText(line, column).size();
        ++paints;
        std::this_thread::yield();
    }
    // Pumping while waiting lets the worker's last queued calls run, so it can finish.
    EXPECT_TRUE(runner.WaitIndexThread([&] { owner->Pump(); }));
    EXPECT_EQ(document.iGetLineCount(), 40);
    EXPECT_GT(paints, 1);
    EXPECT_GT(cells, 0u);
    EXPECT_EQ(recorder.status().back(), "40개 추가. " + engine.BoxSummaryText());
}

// An owner that takes rows in groups gets every file all the same, in the order of the walk, and
// with far fewer calls than files; a stop drops the rows gathered since the last group.
TEST_F(IndexingTest, GatheredRowsReachTheOwnerInGroups) {
    for (int i = 0; i < 60; ++i) Ts("g/f" + std::to_string(100 + i) + ".ts");
    // f100.ts is written a second time under the same path, so the walk still finds 60 files.
    Ts("g/f100.ts");  // the same path again is one row
    auto owner = std::make_shared<QueueOwner>();
    owner->gather = std::chrono::hours(1);  // one group at the end of the walk
    std::atomic<bool> closed{false};
    recorder.onProgress = [&](int code, int64_t) {
        if (code == kProgressClose) closed = true;
    };
    CIndexRunner runner(std::make_shared<CIndexEngine>(store, list, recorder, owner));
    ASSERT_TRUE(runner.StartFolderIndexing(dir.str(), 1, Borrowed(recorder)));
    int calls = 0;
    while (!closed) {
        calls += owner->Pump();
        std::this_thread::yield();
    }
    EXPECT_TRUE(runner.WaitIndexThread([&] { calls += owner->Pump(); }));
    ASSERT_EQ(document.iGetLineCount(), 60);
    // Ten counted files post one status line, giving six for 60 files; with the group and the
    // summary that is far fewer calls than files.
    EXPECT_LT(calls, 20) << "status lines (one per ten counted), the group, the summary: not one call a file";
    // The rows arrive in walk order, so each line's order of adding equals its line number, 0 to
    // 59.
    for (int line = 0; line < 60; ++line) EXPECT_EQ(document.pGetLineRow(line)->iAddedOrder, line);

    // A second run over the same folder: every path is known, nothing is added.
    closed = false;
    ASSERT_TRUE(runner.StartFolderIndexing(dir.str(), 1, Borrowed(recorder)));
    while (!closed) {
        owner->Pump();
        std::this_thread::yield();
    }
    EXPECT_TRUE(runner.WaitIndexThread([&] { owner->Pump(); }));
    EXPECT_EQ(document.iGetLineCount(), 60);
}

TEST_F(IndexingTest, AStopDropsTheRowsGatheredSinceTheLastGroup) {
    for (int i = 0; i < 10; ++i) Ts("f" + std::to_string(i) + ".ts");
    auto owner = std::make_shared<QueueOwner>();
    owner->gather = std::chrono::hours(1);
    IndexRunBlock block;
    block.iMode = kIndexFolder;
    block.sFolder = dir.str();
    block.iRecurse = 1;
    recorder.onProgress = [&](int code, int64_t value) {
        if (code == kProgressPosition && value == 5) block.iStop = 1;
    };
    CIndexEngine gathering(store, list, recorder, owner);
    // The engine runs on a thread of its own while a second thread pumps the owner's calls, with
    // no runner involved.
    std::thread worker([&] { gathering.RunIndexing(block, recorder); });
    std::atomic<bool> done{false};
    std::thread pump([&] {
        while (!done) {
            owner->Pump();
            std::this_thread::yield();
        }
    });
    // The worker is joined before the pump is stopped, so its last calls still get pumped.
    worker.join();
    done = true;
    pump.join();
    // With an hour-long gather window, the five rows gathered before the stop at position 5 were
    // never handed over, so neither the document nor the store holds them.
    EXPECT_EQ(document.iGetLineCount(), 0) << "nothing was handed over before the stop";
    EXPECT_EQ(store.iGetSlotCount(box), 0);
    EXPECT_EQ(recorder.notices().back(), (Notice{kProgressClose, 0, ""}));
}

// When the owner goes away during a run, the worker stops at its next call: nothing more is
// stored, and the progress is still closed.
TEST_F(IndexingTest, RunEndsWhenItsOwnerIsGone) {
    for (int i = 0; i < 10; ++i) Ts("f" + std::to_string(i) + ".ts");
    auto owner = std::make_shared<QueueOwner>();
    CIndexRunner runner(std::make_shared<CIndexEngine>(store, list, recorder, owner));
    ASSERT_TRUE(runner.StartFolderIndexing(dir.str(), 1, Borrowed(recorder)));
    // Let the counting pass and three files through, then the owner closes.
    int stored = 0;
    // With a gather window of 0, the lines appear as calls are pumped; the loop stops at three.
    while (stored < 3) {
        owner->Pump();
        stored = document.iGetLineCount();
        std::this_thread::yield();
    }
    // Close fails the call that is waiting and every later one, and the worker ends on that
    // failure.
    owner->Close();
    // The wait is bounded and passes no pump callback, since the closed owner runs nothing.
    EXPECT_TRUE(runner.WaitIndexThread({}, 2000, 1));
    EXPECT_EQ(document.iGetLineCount(), 3);
    // The three rows stored before the owner closed stay in the box, and none are added after.
    EXPECT_EQ(store.iGetSlotCount(box), 3);
    EXPECT_EQ(recorder.notices().back(), (Notice{kProgressClose, 0, ""}));
}

}  // namespace
