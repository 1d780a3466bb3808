// The in-memory media box store: boxes, slots, deleted rows, lookups and sums.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "platform/paths.h"
#include "store/data_folder_lock.h"
#include "store/sect_info.h"
#include "support/test_support.h"

namespace {

// Zeroes the whole row first, so every field not set here is empty text or 0. Copying at most the
// field size minus one keeps the last byte of each field zero, so a name too long for its field is
// cut and still ends in a terminator.
std::unique_ptr<MediaRow> MakeRow(const std::string& name, const std::string& folder, int64_t size = 0) {
    auto row = std::make_unique<MediaRow>();
    std::memset(row.get(), 0, sizeof(MediaRow));
    std::strncpy(row->sFileName, name.c_str(), sizeof row->sFileName - 1);
    std::strncpy(row->sDirectory, folder.c_str(), sizeof row->sDirectory - 1);
    row->llFileSize = size;
    return row;
}

// Joins with the platform separator only. An empty folder therefore gives the separator followed
// by the name, which is the path the root-folder case uses to find a row stored with an empty
// folder.
std::string PathOf(const std::string& folder, const std::string& name) { return folder + kPathSeparator + name; }

// Each test gets a store whose table has the default size and holds no box yet, so the first
// iAddSect returns 0.
class SectInfoTest : public ::testing::Test {
protected:
    void SetUp() override { store.Init(CSectInfo::kDefaultSects); }
    CSectInfo store;
};

// A store that was never given a table. Adding a box answers -2, which keeps it apart from the -1
// of a full table. Counts, the current box, saves and both loads answer -1 or null.
TEST(SectInfoNoTable, OperationsReportTheMissingTable) {
    CSectInfo store;
    EXPECT_EQ(store.iAddSect(), -2);
    EXPECT_EQ(store.iGetSectCount(), -1);
    EXPECT_EQ(store.iGetCurSect(), -1);
    EXPECT_EQ(store.pGetCurSect(), nullptr);
    testing_support::TempDir dir;
    const std::string data = dir.file("data");
    // A wait of zero milliseconds: the lock is taken at once or the attempt fails, and the
    // assertion then prints the attempt's error text.
    const DataLockAttempt locked = LockDataFolder(data, std::chrono::milliseconds(0));
    ASSERT_TRUE(locked.lock.has_value()) << locked.error;
    const std::string list = JoinPath(data, "sectlist.ncm");
    EXPECT_EQ(store.iSaveSects(list.c_str(), 1, *locked.lock), -1);
    EXPECT_EQ(store.iLoadSects(list.c_str()), -1);
    EXPECT_EQ(store.iLoadSects(list.c_str(), *locked.lock), -1);
}

TEST_F(SectInfoTest, AddSectFillsFirstFreePositionAndMakesItCurrent) {
    EXPECT_EQ(store.iAddSect(), 0);
    EXPECT_EQ(store.iAddSect(), 1);
    EXPECT_EQ(store.iAddSect(), 2);
    EXPECT_EQ(store.iGetCurSect(), 2);
    // Deleting position 1 leaves a hole between boxes 0 and 2. The next add takes that hole rather
    // than position 3, and only that add moves the current box.
    EXPECT_EQ(store.iDeleteSect(1), 0);
    EXPECT_EQ(store.iGetCurSect(), 2) << "deleting does not move the current box";
    EXPECT_EQ(store.iAddSect(), 1) << "the hole is reused first";
    EXPECT_EQ(store.iGetCurSect(), 1);
    EXPECT_EQ(store.iGetSectCount(), 3);

    // A new box has an empty name and order 0, but its creation time is already set.
    const SectHeader* header = store.pGetCurSect();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->sName[0], '\0');
    EXPECT_EQ(header->iOrder, 0);
    EXPECT_GT(header->tBoxCreated, 0);
}

TEST_F(SectInfoTest, FullTableRefusesANewBox) {
    CSectInfo small;
    small.Init(2);
    // With a table of two, a third add fails with -1 and the count stays at 2.
    EXPECT_EQ(small.iAddSect(), 0);
    EXPECT_EQ(small.iAddSect(), 1);
    EXPECT_EQ(small.iAddSect(), -1);
    EXPECT_EQ(small.iGetSectCount(), 2);
}

TEST_F(SectInfoTest, DeleteSectReturnsRowsFreedAndRefusesBadPositions) {
    const int box = store.iAddSect();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(store.iStoreRow(box, MakeRow("f" + std::to_string(i), "/m"), -1), i);
    // Deleting returns the number of rows the box held, 3 here. A second delete of the same
    // position, a negative position and a position past the table all give -1, and the deleted
    // position then has no header.
    EXPECT_EQ(store.iDeleteSect(box), 3);
    EXPECT_EQ(store.iDeleteSect(box), -1);
    EXPECT_EQ(store.iDeleteSect(-1), -1);
    EXPECT_EQ(store.iDeleteSect(128), -1);
    EXPECT_EQ(store.pGetSect(box), nullptr);
}

TEST_F(SectInfoTest, FindSectByOrderGivesTheFirstMatch) {
    const int a = store.iAddSect(), b = store.iAddSect(), c = store.iAddSect();
    store.SetSectOrder(a, 2);
    store.SetSectOrder(b, 0);
    store.SetSectOrder(c, 1);
    // The position is primed with -7 so the miss below can show that a failed search leaves it
    // untouched. With orders a=2, b=0 and c=1, order 0 finds b and order 2 finds a.
    int pos = -7;
    ASSERT_NE(store.pFindSectByOrder(0, &pos), nullptr);
    EXPECT_EQ(pos, b);
    ASSERT_NE(store.pFindSectByOrder(2, &pos), nullptr);
    EXPECT_EQ(pos, a);
    pos = -7;
    EXPECT_EQ(store.pFindSectByOrder(3, &pos), nullptr);
    EXPECT_EQ(pos, -7);
}

TEST_F(SectInfoTest, SimpleModeOfCurrentAndMissingBoxes) {
    const int a = store.iAddSect();
    const int b = store.iAddSect();  // current
    // Position -1 names the current box, which is b, the last one added, so a keeps mode 0.
    store.SetSimpleMode(-1, 1);
    EXPECT_EQ(store.iGetSimpleMode(b), 1);
    EXPECT_EQ(store.iGetSimpleMode(a), 0);
    store.SetSimpleMode(a, 1);
    EXPECT_EQ(store.iGetSimpleMode(a), 1);
    store.SetSimpleMode(50, 1);  // no box there: nothing happens
    EXPECT_EQ(store.iGetSimpleMode(50), 0);
    // With no current box, position -1 names nothing and its mode reads as 0.
    store.SetCurSect(-1);
    EXPECT_EQ(store.iGetSimpleMode(-1), 0);
}

TEST_F(SectInfoTest, SectNameIsCutTo255AndAnEmptyNameChangesNothing) {
    store.iAddSect();
    // The 300 bytes are cut to 255, which leaves the last byte of the 256-byte name field for the
    // terminator.
    store.SetSectName(std::string(300, 'x').c_str());
    EXPECT_EQ(std::string(store.pGetCurSect()->sName), std::string(255, 'x'));
    store.SetSectName("Movies");
    EXPECT_STREQ(store.pGetCurSect()->sName, "Movies");
    // An empty string and a null pointer are both ignored, so the name stays Movies.
    store.SetSectName("");
    EXPECT_STREQ(store.pGetCurSect()->sName, "Movies");
    store.SetSectName(nullptr);
    EXPECT_STREQ(store.pGetCurSect()->sName, "Movies");
    // Bytes behind the new name are cleared, not left from the longer one.
    const SectHeader* h = store.pGetCurSect();
    // Index 6 is just past the six bytes of Movies. Every byte after it, up to the end of the
    // field, must be zero even though the 300-byte name filled those bytes before.
    for (std::size_t i = 6; i < sizeof h->sName; ++i) ASSERT_EQ(h->sName[i], '\0') << i;
}

TEST_F(SectInfoTest, ALongKoreanNameIsCutOnAWholeSyllable) {
    store.iAddSect();
    std::string name;
    for (int i = 0; i < 100; ++i) name += "다";  // 3 bytes each: 300 bytes
    store.SetSectName(name.c_str());
    // 85 syllables are 255 bytes exactly; one letter in front leaves room for only 84.
    EXPECT_EQ(std::string(store.pGetCurSect()->sName), name.substr(0, 255));
    // With a one-byte a in front, 1 + 84 × 3 = 253 bytes fit, and an 85th syllable would need 256.
    // The name is therefore cut to a plus the first 252 bytes, never in the middle of a syllable.
    store.SetSectName(("a" + name).c_str());
    EXPECT_EQ(std::string(store.pGetCurSect()->sName), "a" + name.substr(0, 252));
}

TEST_F(SectInfoTest, StoredRowsFillSlotsWithoutGapsAndDeletedSlotsAreReused) {
    const int box = store.iAddSect();
    ASSERT_EQ(store.iStoreRow(box, MakeRow("a.avi", "/m", 10), -1), 0);
    ASSERT_EQ(store.iStoreRow(box, MakeRow("b.avi", "/m", 20), -1), 1);
    ASSERT_EQ(store.iStoreRow(box, MakeRow("c.avi", "/m", 30), -1), 2);

    // Deleting a row clears only its file name. The slot stays counted and keeps its folder and
    // size.
    store.ClearRowName(1, box);
    const MediaRow* deleted = store.pGetRow(box, 1);
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(deleted->sFileName[0], '\0');
    EXPECT_STREQ(deleted->sDirectory, "/m") << "only the name is cleared";
    EXPECT_EQ(deleted->llFileSize, 20);

    bool isNew = true;
    // The free-slot search takes a deleted slot first and reports through isNew that the slot is
    // not past the end. Once slot 1 is refilled, the next free slot is 3, a new one.
    EXPECT_EQ(store.iFindFreeSlot(box, &isNew), 1);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(store.iStoreRow(box, MakeRow("d.avi", "/m", 40), -1), 1);
    EXPECT_EQ(store.iGetSlotCount(box), 3) << "the deleted row's slot was reused";
    EXPECT_STREQ(store.pGetRow(box, 1)->sFileName, "d.avi");

    EXPECT_EQ(store.iFindFreeSlot(box, &isNew), 3);
    EXPECT_TRUE(isNew);
}

TEST_F(SectInfoTest, StoreRowIntoASlotReplacesItAndRefusesGaps) {
    const int box = store.iAddSect();
    ASSERT_EQ(store.iStoreRow(box, MakeRow("a.avi", "/m"), -1), 0);
    EXPECT_EQ(store.iStoreRow(box, MakeRow("a2.avi", "/m"), 0), 0);
    EXPECT_STREQ(store.pGetRow(box, 0)->sFileName, "a2.avi");
    EXPECT_EQ(store.iStoreRow(box, MakeRow("b.avi", "/m"), 1), 1) << "the first empty slot may be named";
    // A slot may be named only if it exists or is the first one past the end. With two slots, slot
    // 5 is a gap and is refused, as are kMaxSlots, a missing box and a null row. None of these
    // change the count of 2.
    EXPECT_EQ(store.iStoreRow(box, MakeRow("z.avi", "/m"), 5), -1);
    EXPECT_EQ(store.iStoreRow(box, MakeRow("z.avi", "/m"), CSectInfo::kMaxSlots), -1);
    EXPECT_EQ(store.iStoreRow(7, MakeRow("z.avi", "/m"), -1), -1) << "no box there";
    EXPECT_EQ(store.iStoreRow(box, nullptr, -1), -1);
    EXPECT_EQ(store.iGetSlotCount(box), 2);
}

TEST_F(SectInfoTest, FullBoxRefusesANewRowButTakesADeletedSlot) {
    const int box = store.iAddSect();
    // Fills every slot of the box, so no slot is free and a further new row is refused.
    for (int i = 0; i < CSectInfo::kMaxSlots; ++i) ASSERT_EQ(store.iStoreRow(box, MakeRow("f", "/m"), -1), i);
    bool isNew = false;
    EXPECT_EQ(store.iFindFreeSlot(box, &isNew), -1);
    EXPECT_EQ(store.iStoreRow(box, MakeRow("g", "/m"), -1), -1);
    // Clearing one name makes that deleted slot the only free one, so the next row lands in slot
    // 40000. Freeing the box then reports all kMaxSlots rows and leaves no slot.
    store.ClearRowName(40000, box);
    EXPECT_EQ(store.iStoreRow(box, MakeRow("g", "/m"), -1), 40000);
    EXPECT_EQ(store.iFreeSectRows(box), CSectInfo::kMaxSlots);
    EXPECT_EQ(store.iGetSlotCount(box), 0);
}

TEST_F(SectInfoTest, FindRowComparesFullPathsByThePlatformRule) {
    const int box = store.iAddSect();
    // The folder starts with the platform separator, so the full paths below are built the same
    // way on every system.
    const std::string folder = std::string(1, kPathSeparator) + "Movies";
    ASSERT_EQ(store.iStoreRow(box, MakeRow("A.AVI", folder), -1), 0);
    ASSERT_EQ(store.iStoreRow(box, MakeRow("b.avi", folder), -1), 1);
    EXPECT_EQ(store.iFindRow(PathOf(folder, "A.AVI"), box), 0);
    EXPECT_EQ(store.iFindRow(PathOf(folder, "b.avi"), box), 1);
#if defined(_WIN32)
    // On Windows the whole path matches without regard to case, so a folder and name in another
    // case still find slot 0.
    EXPECT_EQ(store.iFindRow(PathOf("\\movies", "a.avi"), box), 0);
#else
    EXPECT_EQ(store.iFindRow(PathOf("/movies", "a.avi"), box), -1) << "Linux names differing in case are two files";
    EXPECT_EQ(store.iFindRow(PathOf(folder, "a.avi"), box), -1);
#endif
    // A shorter name, a longer folder and a bare name all miss, because the match is on the whole
    // path, not on a prefix or on the name alone.
    EXPECT_EQ(store.iFindRow(PathOf(folder, "A.AV"), box), -1);
    EXPECT_EQ(store.iFindRow(PathOf(folder + "x", "A.AVI"), box), -1);
    EXPECT_EQ(store.iFindRow("A.AVI", box), -1);
    EXPECT_EQ(store.iFindRow(PathOf(folder, "A.AVI"), box + 1), -1) << "bad box";

    store.ClearRowName(0, box);
    EXPECT_EQ(store.iFindRow(PathOf(folder, "A.AVI"), box), -1) << "a deleted row is never matched";
}

TEST_F(SectInfoTest, FindRowSeesRowsChangedInPlace) {
    const int box = store.iAddSect();
    // A thousand rows, so the lookups below run over a box with many slots after rows have been
    // changed through the pointer pGetRow hands out rather than through the store.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(store.iStoreRow(box, MakeRow("f" + std::to_string(i) + ".avi", "/m"), -1), i);
    EXPECT_EQ(store.iFindRow(PathOf("/m", "f700.avi"), box), 700);

    // Renamed the way the list renames a file: through the row handed out for writing.
    MediaRow* row = store.pGetRow(box, 700);
    std::strcpy(row->sFileName, "renamed.avi");
    EXPECT_EQ(store.iFindRow(PathOf("/m", "renamed.avi"), box), 700);
    EXPECT_EQ(store.iFindRow(PathOf("/m", "f700.avi"), box), -1);
    std::strcpy(store.pGetRow(box, 3)->sDirectory, "/n");
    EXPECT_EQ(store.iFindRow(PathOf("/n", "f3.avi"), box), 3);

    // Deleted by clearing the name in place: found no more, and its slot is taken next.
    store.pGetRow(box, 10)->sFileName[0] = '\0';
    EXPECT_EQ(store.iFindRow(PathOf("/m", "f10.avi"), box), -1);
    EXPECT_EQ(store.iStoreRow(box, MakeRow("new.avi", "/m"), -1), 10);
    EXPECT_EQ(store.iFindRow(PathOf("/m", "new.avi"), box), 10);

    // Two rows of one path (renamed onto another): the first slot answers.
    std::strcpy(store.pGetRow(box, 900)->sFileName, "f20.avi");
    EXPECT_EQ(store.iFindRow(PathOf("/m", "f20.avi"), box), 20);
    store.ClearRowName(20, box);
    EXPECT_EQ(store.iFindRow(PathOf("/m", "f20.avi"), box), 900);
}

TEST_F(SectInfoTest, FindRowMatchesARowInTheRootFolder) {
    const int box = store.iAddSect();
    // A row whose folder is empty is found by the separator-prefixed path that PathOf builds for
    // an empty folder.
    ASSERT_EQ(store.iStoreRow(box, MakeRow("x.ts", ""), -1), 0);
    EXPECT_EQ(store.iFindRow(PathOf("", "x.ts"), box), 0);
}

TEST_F(SectInfoTest, GetRowRefusesBadBoxesAndSlots) {
    const int box = store.iAddSect();
    ASSERT_EQ(store.iStoreRow(box, MakeRow("a.avi", "/m"), -1), 0);
    EXPECT_NE(store.pGetRow(box, 0), nullptr);
    // pGetCurRow reads from the current box, which is the one just added.
    EXPECT_NE(store.pGetCurRow(0), nullptr);
    // Slot 1 is past the only stored row, so slot 1, a negative slot, a box with no header and a
    // negative box all give null. Clearing a missing slot, or a slot of a missing box, changes
    // nothing.
    EXPECT_EQ(store.pGetRow(box, 1), nullptr);
    EXPECT_EQ(store.pGetRow(box, -1), nullptr);
    EXPECT_EQ(store.pGetRow(box + 1, 0), nullptr);
    EXPECT_EQ(store.pGetRow(-5, 0), nullptr);
    store.ClearRowName(3, box);  // no row there: nothing happens
    store.ClearRowName(0, 99);
    EXPECT_STREQ(store.pGetRow(box, 0)->sFileName, "a.avi");
}

TEST_F(SectInfoTest, SectSizeSkipsDeletedRowsAndCountsMarkedOnlyOnRequest) {
    const int box = store.iAddSect();
    store.iStoreRow(box, MakeRow("a", "/m", 1000), -1);
    // The sizes need 64 bits, since 5,000,000,000 alone passes the 32-bit range: 1000 +
    // 5,000,000,000 + 7 = 5,000,001,007.
    store.iStoreRow(box, MakeRow("b", "/m", 5'000'000'000LL), -1);
    store.iStoreRow(box, MakeRow("c", "/m", 7), -1);
    EXPECT_EQ(store.llGetSectSize(box, 0), 5'000'001'007LL);
    // Deleting c drops its 7 bytes from the sum. With the marked-only flag, only row a counts,
    // giving 1000, and a box with no header sums to 0.
    store.ClearRowName(2, box);
    EXPECT_EQ(store.llGetSectSize(box, 0), 5'000'001'000LL);
    store.pGetRow(box, 0)->iMark = 1;
    EXPECT_EQ(store.llGetSectSize(box, 1), 1000);
    EXPECT_EQ(store.llGetSectSize(box + 1, 0), 0);
}

TEST_F(SectInfoTest, InitAgainDropsEveryBox) {
    store.iAddSect();
    store.iAddSect();
    // A second Init discards every box, sets the table size to 4 and leaves no current box.
    store.Init(4);
    EXPECT_EQ(store.iGetSectCount(), 0);
    EXPECT_EQ(store.iGetSectMax(), 4);
    EXPECT_EQ(store.iGetCurSect(), -1);
}

}  // namespace
