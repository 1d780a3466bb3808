// The box pane without its window: default names, renaming, the delete rules and which box comes
// next, and loading and saving in pane order.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/box_pane_model.h"
#include "app/box_summary.h"
#include "app/list_document.h"
#include "store/data_folder_lock.h"
#include "store/sect_info.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;

// Each test gets a fresh store set up with the default number of boxes and a pane model over it.
class BoxPaneModelTest : public ::testing::Test {
protected:
    void SetUp() override { store.Init(CSectInfo::kDefaultSects); }
    CSectInfo store;
    CBoxPaneModel pane{store};
};

// Ticks 0, 7, 14 up to 19999 give 2858 picks; each must fall in 0..58 and together they must cover
// all 59, so index 59 never comes up.
TEST(DefaultBoxNames, SixtyAnimalsOfWhichTheLastIsNeverPicked) {
    EXPECT_STREQ(kDefaultBoxNames[0], "강아지");
    EXPECT_STREQ(kDefaultBoxNames[22], kDefaultBoxNames[23]) << "the table names 말미잘 twice";
    EXPECT_STREQ(kDefaultBoxNames[59], "황새");
    std::set<int> picked;
    for (uint32_t tick = 0; tick < 20000; tick += 7) {
        const int index = PickDefaultBoxNameIndex(tick);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 59);
        picked.insert(index);
    }
    EXPECT_EQ(picked.size(), 59u) << "every name but the last comes up";
    EXPECT_EQ(PickDefaultBoxNameIndex(1234), PickDefaultBoxNameIndex(1234)) << "the tick decides";
    // The classic generator seeded with 1 gives 41 first: 41 mod 59.
    EXPECT_EQ(PickDefaultBoxNameIndex(1), 41);
}

// AddBox takes a tick, so tick 1 gives name 41, and returns the new line. Lines follow the order
// of adding; once the store is full a further add returns -1 and adds no line.
TEST_F(BoxPaneModelTest, AddBoxNamesItAndMakesItCurrentUntilTheStoreIsFull) {
    const int line = pane.AddBox(1);
    ASSERT_EQ(line, 0);
    EXPECT_EQ(pane.LineName(0), kDefaultBoxNames[41]);
    EXPECT_EQ(store.iGetCurSect(), pane.BoxOfLine(0));
    for (int i = 1; i < CSectInfo::kDefaultSects; ++i) ASSERT_EQ(pane.AddBox(i), i);
    EXPECT_EQ(pane.AddBox(5), -1) << "128 boxes is the most";
    EXPECT_EQ(pane.iGetLineCount(), CSectInfo::kDefaultSects);
}

// An empty name and a line past the end (3 with only one line) are both refused.
TEST_F(BoxPaneModelTest, RenamingToAnEmptyTextKeepsTheName) {
    pane.AddBox(1);
    EXPECT_FALSE(pane.RenameLine(0, ""));
    EXPECT_EQ(pane.LineName(0), kDefaultBoxNames[41]);
    EXPECT_TRUE(pane.RenameLine(0, "Films"));
    EXPECT_EQ(pane.LineName(0), "Films");
    EXPECT_FALSE(pane.RenameLine(3, "nowhere"));
}

// The steps run in order on one pane, each seeing what the one before left. kNothing for a line
// out of range, kAsk when the box may go, after which DeleteLine gives the line to show next, and
// kLastBox for the only box left, which stays.
TEST_F(BoxPaneModelTest, DeleteRulesAndTheBoxShownNext) {
    for (uint32_t t : {1u, 2u, 3u}) pane.AddBox(t);
    pane.RenameLine(0, "A");
    pane.RenameLine(1, "B");
    pane.RenameLine(2, "C");
    struct Case {
        int line;
        BoxDeleteCheck check;
        int next;
        const char* left;
    };
    const Case cases[] = {
        {5, BoxDeleteCheck::kNothing, -1, "A B C"},
        {0, BoxDeleteCheck::kAsk, 0, "B C"},  // the first deleted: the new first is shown
        {1, BoxDeleteCheck::kAsk, 0, "B"},    // otherwise the line above
        {0, BoxDeleteCheck::kLastBox, -1, "B"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pane.CheckDelete(c.line), c.check) << c.line;
        if (c.check == BoxDeleteCheck::kAsk) {
            EXPECT_EQ(pane.DeleteLine(c.line), c.next);
        }
        std::string names;
        for (int i = 0; i < pane.iGetLineCount(); ++i) names += (i ? " " : "") + pane.LineName(i);
        EXPECT_EQ(names, c.left);
    }
    // Deleting lines removes their boxes from the store too, leaving one.
    EXPECT_EQ(store.iGetSectCount(), 1);
}

// The pane order has to win over table position. Once A is deleted, position 0 is free and the
// fourth box takes it, so the table holds D B C while the pane shows B C D, and the reload must
// give B C D.
TEST_F(BoxPaneModelTest, SaveAndLoadKeepThePaneOrderAndMakeTheFolder) {
    TempDir dir;
    const std::string list = dir.file("nested/data/sectlist.ncm");
    std::filesystem::create_directories(dir.file("nested"));
    // SaveBoxes needs a lock on the data folder; a zero wait means the attempt does not block.
    // Only the folder's parent is made beforehand.
    DataLockAttempt attempt = LockDataFolder(dir.file("nested/data"), std::chrono::milliseconds(0));
    ASSERT_TRUE(attempt.lock.has_value());
    const DataFolderLock& lock = *attempt.lock;
    EXPECT_EQ(pane.SaveBoxes(list.c_str(), 1, lock), 0) << "no lines: nothing saved";
    EXPECT_FALSE(std::filesystem::exists(list));
    for (uint32_t t : {1u, 2u, 3u}) pane.AddBox(t);
    pane.RenameLine(0, "A");
    pane.RenameLine(1, "B");
    pane.RenameLine(2, "C");
    pane.DeleteLine(0);  // the table keeps a hole at position 0
    pane.AddBox(4);      // fills the hole, but stands last in the pane
    pane.RenameLine(2, "D");
    ASSERT_EQ(pane.BoxOfLine(2), 0);
    ASSERT_EQ(pane.SaveBoxes(list.c_str(), 1, lock), 3);

    CSectInfo reloaded;
    reloaded.Init(CSectInfo::kDefaultSects);
    CBoxPaneModel again(reloaded);
    EXPECT_EQ(again.LoadBoxes(list.c_str()), 3);
    std::string names;
    for (int i = 0; i < again.iGetLineCount(); ++i) names += (i ? " " : "") + again.LineName(i);
    EXPECT_EQ(names, "B C D");
    // Loading a missing file gives 0 and also clears the three lines loaded before.
    EXPECT_EQ(again.LoadBoxes(dir.file("missing/sectlist.ncm").c_str()), 0);
    EXPECT_EQ(again.iGetLineCount(), 0);
}

// An empty box asks for files; one row of 3 * 1024 * 1024 = 3,145,728 bytes is summed as 3MB.
TEST_F(BoxPaneModelTest, SummaryNamesLinesAndSizeOrAsksForFiles) {
    pane.AddBox(1);
    CListDocument document(store);
    document.ShowBox(pane.BoxOfLine(0));
    EXPECT_EQ(BoxSummaryText(document), "미디어 파일을 추가하십시오.");
    auto row = std::make_unique<MediaRow>();
    std::strcpy(row->sFileName, "a.avi");
    row->llFileSize = 3 * 1024 * 1024;
    const int slot = store.iStoreRow(pane.BoxOfLine(0), std::move(row), -1);
    document.ShowRow(pane.BoxOfLine(0), slot, -1);
    EXPECT_EQ(BoxSummaryText(document), "1 file(s), 3MB.");
}

}  // namespace
