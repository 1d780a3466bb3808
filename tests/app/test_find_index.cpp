// Finding across every box: the word rule, the index over the store as it changes, and the found
// lines of the list document.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/find_index.h"
#include "app/find_query.h"
#include "app/list_summary.h"
#include "list_test_rows.h"
#include "support/test_support.h"

namespace {

using list_test::MakeRow;
using list_test::RowFields;

constexpr const char* kSummer = "\xEC\x97\xAC\xEB\xA6\x84";  // 여름
constexpr const char* kFilm = "\xEC\x98\x81\xED\x99\x94";    // 영화

// MakeFindQuery splits the text into words, lowercases ASCII letters and drops words of one
// letter, so "  m  " and "a b c" leave nothing. A dot ends a word, and repeats count once, so "mov
// MOV mov." gives the single word "mov". As "Movie HD" shows, the words come back in sorted order.
// Letters outside ASCII stay as they are and join the ASCII letters next to them into one word.
TEST(FindQuery, FoldsAndDropsShortWords) {
    struct Case {
        std::string text;
        // The expected list is compared whole, so both the order and the removal of repeats must
        // match.
        std::vector<std::string> words;
    } const cases[] = {
        {"Movie HD", {"hd", "movie"}},
        {"  m  ", {}},
        {"a b c", {}},
        {"mov MOV mov.", {"mov"}},
        {std::string(kFilm) + "ABC x", {std::string(kFilm) + "abc"}},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeFindQuery(c.text, false).words, c.words) << c.text;
}

// Each query word must be the beginning of some word of the name; with inFolders, words of the
// folder also count. "ovie" starts inside "Movie", so it fails. "20" passes because the underscore
// separates "Movie" from "2007". Every word must match, but one-letter words were already dropped
// by MakeFindQuery, so "mov h" asks only for "mov". The non-ASCII letters joined to "abc" make one
// word, which "abc" does not begin.
TEST(FindQuery, EveryWordBeginsAWordOfTheName) {
    struct Case {
        const char* name;
        const char* folder;
        const char* text;
        // When this is false, folder words are ignored, so "disk2 beach" fails against the folder
        // "/media/disk2/..." until it is set.
        bool inFolders;
        bool match;
    } const cases[] = {
        {"Movie_2007 HD.avi", "/m", "mov", false, true},
        {"Movie_2007 HD.avi", "/m", "HD", false, true},
        {"Movie_2007 HD.avi", "/m", "MOV 20", false, true},
        {"Movie_2007 HD.avi", "/m", "ovie", false, false},
        {"Movie_2007 HD.avi", "/m", "h", false, false},
        {"Movie_2007 HD.avi", "/m", "mov xyz", false, false},  // every word, not either
        {"Movie_2007 HD.avi", "/m", "mov h", false, true},     // a one-letter word asks nothing
        {"\xEC\x98\x81\xED\x99\x94" "abc.avi", "/m", kFilm, false, true},
        {"\xEC\x98\x81\xED\x99\x94" "abc.avi", "/m", "abc", false, false},
        {"beach.mkv", "/media/disk2/여름", "disk2 beach", false, false},
        {"beach.mkv", "/media/disk2/여름", "disk2 beach", true, true},
        {"beach.mkv", "/media/disk2/여름", "disk2 여름", true, true},
        {"beach.mkv", "/media/disk2/여름", "disk3 beach", true, false},
        {"", "/media", "media", true, false},  // a deleted row never matches
    };
    for (const Case& c : cases) {
        // Only the name and folder are given. MakeRow fills every other field.
        const MediaRow row = MakeRow(RowFields{.name = c.name, .directory = c.folder});
        EXPECT_EQ(RowMatchesQuery(row, MakeFindQuery(c.text, c.inFolders)), c.match) << c.name << " / " << c.text;
    }
}

// A store of a few boxes and an index following it.
class FindFixture : public ::testing::Test {
protected:
    // Init prepares the default boxes before any NewBox call adds to them.
    void SetUp() override { store.Init(CSectInfo::kDefaultSects); }
    // Adds a box to the store and names it; the returned index is what Add, Find's order and
    // FoundRow use.
    int NewBox(const char* name) {
        const int box = store.iAddSect();
        store.SetSectName(name, box);
        return box;
    }
    // With -1 as the slot, iStoreRow picks the slot itself and returns it. A freed slot can be
    // reused, as the refresh test shows. Passing a slot number instead replaces that row.
    int Add(int box, const std::string& name, const std::string& folder = "/media/films") {
        return store.iStoreRow(box, std::make_unique<MediaRow>(MakeRow(RowFields{.name = name, .directory = folder})), -1);
    }
    // No Sync is done here. Find must see store changes made since the last Sync by itself. An
    // empty order lists the boxes in ascending order.
    std::vector<FoundRow> Rows(const char* text, bool inFolders = false, std::vector<int> order = {}) {
        return index->Find(MakeFindQuery(text, inFolders), order).rows;
    }
    // What the rule says, row by row, in the same order: the index must agree with it.
    std::vector<FoundRow> Expected(const char* text, bool inFolders, const std::vector<int>& order) {
        const FindQuery query = MakeFindQuery(text, inFolders);
        std::vector<FoundRow> rows;
        // Only boxes named in order are scanned, so callers pass every box they want compared.
        for (int box : order)
            for (int slot = 0; slot < store.iGetSlotCount(box); ++slot)
                if (RowMatchesQuery(*std::as_const(store).pGetRow(box, slot), query)) rows.push_back({box, slot});
        return rows;
    }

    // Declared before the index, so the store is built before the index that holds it and
    // destroyed after it.
    CSectInfo store;
    std::unique_ptr<CFindIndex> index = std::make_unique<CFindIndex>(store);
};

// "movi" begins "Movie", "movie" and "Moving" but not "Other". The order {c, a} puts c's two rows
// first in slot order, then a's row. Box b, which is not listed, follows. The counts do not depend
// on that order: a 1, b 1, c 2.
TEST_F(FindFixture, FindsInEveryBoxInThePaneOrderWithCounts) {
    const int a = NewBox("A"), b = NewBox("B"), c = NewBox("C");
    Add(a, "Movie One.avi");
    Add(a, "Other.avi");
    Add(b, "movie two.mkv");
    Add(c, "Moving Day.mp4");
    Add(c, "Movie Three.avi");
    index->Sync();
    const FindResult found = index->Find(MakeFindQuery("movi", false), std::vector<int>{c, a});
    EXPECT_EQ(found.rows, (std::vector<FoundRow>{{c, 0}, {c, 1}, {a, 0}, {b, 0}}));
    EXPECT_EQ(found.countOfBox[a], 1);
    EXPECT_EQ(found.countOfBox[b], 1);
    EXPECT_EQ(found.countOfBox[c], 2);
    // "movie" does not begin "Moving", so box c gives only slot 1. Without an order, boxes come in
    // ascending order.
    EXPECT_EQ(Rows("movie"), (std::vector<FoundRow>{{a, 0}, {b, 0}, {c, 1}}));
    // A query with no words left finds nothing, rather than every row.
    EXPECT_TRUE(Rows("m").empty());
    EXPECT_TRUE(Rows("").empty());
    EXPECT_TRUE(Rows("zebra").empty());
}

// Rows 0 and 1 differ only in disk2 and disk3. Row 2 has "disk2" in its name and not in its
// folder.
TEST_F(FindFixture, FolderWordsCountOnlyWhenAsked) {
    const int a = NewBox("A");
    Add(a, "beach.mkv", "/media/disk2/여름");
    Add(a, "beach.mkv", "/media/disk3/여름");
    Add(a, "disk2 notes.avi", "/home");
    // Both words must begin folder words, so only the folder with disk2 matches. The row under
    // disk3 fails.
    EXPECT_EQ(Rows("disk2 여름", true), (std::vector<FoundRow>{{a, 0}}));
    EXPECT_EQ(Rows("disk2", false), (std::vector<FoundRow>{{a, 2}}));
    // Found rows of one box come in slot order, whether they matched through the name or the
    // folder.
    EXPECT_EQ(Rows("disk2", true), (std::vector<FoundRow>{{a, 0}, {a, 2}}));
}

// Sync runs once. Each later change must still show up in the next Find.
TEST_F(FindFixture, FollowsAddsDeletesRenamesAndRefreshes) {
    const int a = NewBox("A"), b = NewBox("B");
    Add(a, "Alpha.avi");
    Add(b, "Beta.avi");
    index->Sync();
    const int added = Add(b, "Alpine.mkv");                      // add
    EXPECT_EQ(Rows("alp"), (std::vector<FoundRow>{{a, 0}, {b, added}}));
    // ClearRowName takes the slot first and the box second, unlike iStoreRow and pGetRow.
    store.ClearRowName(0, a);                                    // delete
    EXPECT_EQ(Rows("alp"), (std::vector<FoundRow>{{b, added}}));
    // The name is rewritten through the pointer alone, with no store call. The index still has to
    // notice that "Beta" became "Alpaca".
    MediaRow* row = store.pGetRow(b, 0);                          // rename in place
    std::strcpy(row->sFileName, "Alpaca.avi");
    EXPECT_EQ(Rows("alp"), (std::vector<FoundRow>{{b, 0}, {b, added}}));
    EXPECT_TRUE(Rows("beta").empty());
    // Passing the slot "added" replaces that row, so "Alpine" no longer matches "alp" and "Gamma"
    // does.
    store.iStoreRow(b, std::make_unique<MediaRow>(MakeRow(RowFields{.name = "Gamma.avi"})), added);  // refresh
    EXPECT_EQ(Rows("alp"), (std::vector<FoundRow>{{b, 0}}));
    EXPECT_EQ(Rows("gam"), (std::vector<FoundRow>{{b, added}}));
    const int reused = Add(a, "Alpha Again.avi");  // takes the deleted row's slot
    EXPECT_EQ(reused, 0);
    EXPECT_EQ(Rows("again"), (std::vector<FoundRow>{{a, 0}}));
    // Once the box is gone, none of its rows is found and its count is 0.
    store.iDeleteSect(a);                                        // box deleted
    EXPECT_TRUE(Rows("again").empty());
    EXPECT_EQ(index->Find(MakeFindQuery("alp", false)).countOfBox[a], 0);
}

// Writing any field through the non-const pGetRow marks all 50 rows as pending. Sync then keeps
// only the rows whose name or folder changed: slot 7's name and slot 8's folder.
TEST_F(FindFixture, RowsGivenBackUnchangedAreNotLookedAtAgain) {
    const int a = NewBox("A");
    for (int i = 0; i < 50; ++i) Add(a, "Row " + std::to_string(i) + ".avi");
    index->Sync();
    for (int slot = 0; slot < 50; ++slot) store.pGetRow(a, slot)->iAddedOrder = 50 - slot;  // a renumbering
    std::strcpy(store.pGetRow(a, 7)->sFileName, "Renamed.avi");
    std::strcpy(store.pGetRow(a, 8)->sDirectory, "/elsewhere");
    EXPECT_EQ(index->iGetPendingRows(), 50);
    index->Sync();
    EXPECT_EQ(index->iGetPendingRows(), 2) << "only the renamed row and the moved one";
    EXPECT_EQ(Rows("renamed"), (std::vector<FoundRow>{{a, 7}}));
    EXPECT_EQ(Rows("elsewhere", true), (std::vector<FoundRow>{{a, 8}}));
    // 50 rows named "Row N" less the renamed one gives 49.
    EXPECT_EQ(Rows("row").size(), 49u);  // all but the renamed one
}

// Adding more rows than kMaxPendingRows after a Sync makes the index rebuild the box. Nothing is
// left pending, and both old and new rows are still found.
TEST_F(FindFixture, ManyChangesBuildTheBoxAgain) {
    const int a = NewBox("A");
    for (int i = 0; i < 100; ++i) Add(a, "Old " + std::to_string(i) + ".avi");
    index->Sync();
    for (int i = 0; i < CFindIndex::kMaxPendingRows + 10; ++i) Add(a, "New " + std::to_string(i) + ".avi");
    EXPECT_EQ(static_cast<int>(Rows("new").size()), CFindIndex::kMaxPendingRows + 10);
    EXPECT_EQ(index->iGetPendingRows(), 0);  // built again, nothing left to look at row by row
    // "old 99" needs both words, and only slot 99's name has a word beginning "99".
    EXPECT_EQ(Rows("old 99"), (std::vector<FoundRow>{{a, 99}}));

    // Every row handed out for writing (a renumbering after a delete), one of them renamed: only
    // that one is left to look at.
    for (int slot = 0; slot < store.iGetSlotCount(a); ++slot) store.pGetRow(a, slot)->iAddedOrder = slot;
    // More rows were handed out than kMaxPendingRows, yet Sync leaves 1 pending. The unchanged
    // rows are dropped and no rebuild is forced.
    std::strcpy(store.pGetRow(a, 5)->sFileName, "Fresh.avi");
    index->Sync();
    EXPECT_EQ(index->iGetPendingRows(), 1);
    EXPECT_EQ(Rows("fresh"), (std::vector<FoundRow>{{a, 5}}));
    // 100 "Old" rows, less slot 5 renamed to "Fresh", gives 99.
    EXPECT_EQ(static_cast<int>(Rows("old").size()), 99);
}

// The index must agree with the brute-force rule over 1200 generated rows, after renames and
// deletes made since the last Sync.
TEST_F(FindFixture, AgreesWithTheRuleOverAMixedStore) {
    const char* words[] = {"Holiday", "Concert", "movie", "MOVING", kFilm, kSummer, "live", "2007", "x264"};
    std::vector<int> boxes;
    uint32_t seed = 7;
    // A fixed seed gives the same store every run. Shifting right by 8 discards the low bits of
    // this power-of-two-modulus generator, which repeat with short periods.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int b = 0; b < 3; ++b) {
        boxes.push_back(NewBox(("box" + std::to_string(b)).c_str()));
        for (int i = 0; i < 400; ++i)
            Add(boxes.back(), std::string(words[next() % 9]) + "_" + words[next() % 9] + " " + std::to_string(next() % 50) + ".avi",
                std::string("/media/disk") + std::to_string(next() % 3) + "/" + words[next() % 9]);
    }
    index->Sync();
    // Some rows changed after the build, some deleted.
    for (int i = 0; i < 40; ++i) std::strcpy(store.pGetRow(boxes[1], static_cast<int>(next() % 400))->sFileName, "Moved Concert.mkv");
    // Deletes in box 2 pass the slot first and the box second, as ClearRowName requires.
    for (int i = 0; i < 40; ++i) store.ClearRowName(static_cast<int>(next() % 400), boxes[2]);
    // The queries mix prefixes, case, non-ASCII text, a folder-only word ("disk1") and one-letter
    // words ("1" in "ho co 1") that get dropped.
    const char* queries[] = {"mo", "movi live", "CON", "20", kFilm, "disk1 li", "ho co 1", "x2 mo"};
    for (const char* q : queries)
        for (bool inFolders : {false, true}) {
            // The order lists all three boxes, so Expected covers every row the index can return.
            const std::vector<int> order{boxes[2], boxes[0], boxes[1]};
            EXPECT_EQ(Rows(q, inFolders, order), Expected(q, inFolders, order)) << q << " folders " << inFolders;
        }
}

// Loading a saved list into the store replaces its boxes. Find must then return only the loaded
// row, at box 0 slot 0, and none of the rows that were there before.
TEST_F(FindFixture, FollowsALoadedStore) {
    testing_support::TempDir dir;
    const std::string data = dir.file("data");
    std::filesystem::create_directory(data);
    const std::string list = data + "/sectlist.ncm";
    {
        CSectInfo other;
        other.Init(CSectInfo::kDefaultSects);
        const int box = other.iAddSect();
        other.SetSectName("Saved", box);
        other.iStoreRow(box, std::make_unique<MediaRow>(MakeRow(RowFields{.name = "Saved Film.avi"})), -1);
        // With a zero wait, the attempt does not block.
        DataLockAttempt lock = LockDataFolder(data, std::chrono::milliseconds(0));
        ASSERT_TRUE(lock.lock);
        ASSERT_EQ(other.iSaveSects(list.c_str(), 1, *lock.lock), 1);
    }
    const int a = NewBox("Before");
    Add(a, "Before Film.avi");
    index->Sync();
    ASSERT_EQ(store.iLoadSects(list.c_str()), 1);
    EXPECT_EQ(Rows("film"), (std::vector<FoundRow>{{0, 0}}));
    EXPECT_EQ(Rows("saved"), (std::vector<FoundRow>{{0, 0}}));
    EXPECT_TRUE(Rows("before").empty());
}

// ---- the list document's found lines ----

class FoundLines : public FindFixture {
protected:
    // Joins column 0 of every line with spaces, in line order.
    std::string Names() const {
        std::string out;
        for (int i = 0; i < doc.iGetLineCount(); ++i) out += (i ? " " : "") + doc.GetItemText(i, listcol::kName);
        return out;
    }
    // Built after the fixture's store and index, with a reference to the same store that the found
    // rows point into.
    CListDocument doc{store};
};

// Showing found lines must save the box's view and give it back untouched. That view is the line
// order, the selection, the focus and the sort directions.
TEST_F(FoundLines, ShowFoundThenRestoreTheBoxAsItWas) {
    const int a = NewBox("A"), b = NewBox("B");
    Add(a, "a1.avi");
    Add(a, "film a.avi");
    Add(a, "a3.avi");
    Add(b, "film b.avi");
    // Setting added orders to the slots makes the two kAddedOrder sorts give a known descending
    // list.
    for (int slot = 0; slot < 3; ++slot) store.pGetRow(a, slot)->iAddedOrder = slot;
    doc.ShowBox(a);
    doc.SortByMenu(MenuSort::kAddedOrder);  // ascending, as shown
    doc.SortByMenu(MenuSort::kAddedOrder);  // descending now: a3 film a1
    doc.SetSelected(2, true);
    doc.SetFocused(2, true);
    ASSERT_EQ(Names(), "a3.avi film a.avi a1.avi");

    doc.ShowFound(Rows("film"));
    EXPECT_TRUE(doc.IsShowingFound());
    EXPECT_EQ(Names(), "film a.avi film b.avi");
    EXPECT_EQ(doc.iGetLineBox(0), a);
    EXPECT_EQ(doc.iGetLineBox(1), b);
    EXPECT_EQ(doc.iGetSelectedCount(), 0);
    EXPECT_EQ(store.iGetCurSect(), a);

    // A found line of the other box is deleted in its own box.
    doc.SetSelected(1, true);
    doc.DeleteLines(doc.GetSelectedLines());
    EXPECT_FALSE(IsLiveRow(*std::as_const(store).pGetRow(b, 0)));
    EXPECT_TRUE(IsLiveRow(*std::as_const(store).pGetRow(a, 1)));
    doc.ShowFound(Rows("a1"));  // a newer query replaces the found lines
    EXPECT_EQ(Names(), "a1.avi");

    // EndFound(true) leaves the found lines and brings back the box's lines, selection, focus and
    // directions as saved by the first ShowFound. The second ShowFound did not overwrite that
    // saved view.
    doc.EndFound(true);
    EXPECT_FALSE(doc.IsShowingFound());
    EXPECT_EQ(Names(), "a3.avi film a.avi a1.avi");
    EXPECT_TRUE(doc.IsSelected(2));
    EXPECT_EQ(doc.iGetFocusedLine(), 2);
    EXPECT_EQ(doc.iGetSortDirection(listcol::kAddedOrder), 0);  // the box's directions came back
}

// The info dialog and the path cell of a found line must read the row of that line's box. Here
// that is box b, not the current box a.
TEST_F(FoundLines, DetailsAndFolderOfAFoundLineComeFromItsOwnBox) {
    const int a = NewBox("A"), b = NewBox("B");
    store.iStoreRow(a, std::make_unique<MediaRow>(MakeRow(RowFields{.name = "film a.avi", .directory = "/disk/a", .size = 10})), -1);
    store.iStoreRow(b, std::make_unique<MediaRow>(MakeRow(RowFields{.name = "film b.avi", .directory = "/disk/b", .size = 2345690})), -1);
    doc.ShowBox(a);
    doc.ShowFound(Rows("film"));
    doc.SetSelected(1, true);
    InfoDialogText info;
    ASSERT_TRUE(BuildInfoDialog(doc, &info));
    EXPECT_NE(info.text.find("film b.avi"), std::string::npos) << info.text;
    EXPECT_NE(info.text.find("/disk/b"), std::string::npos) << info.text;
    EXPECT_NE(info.text.find("2,345,690"), std::string::npos) << info.text;
    EXPECT_EQ(doc.GetItemText(1, listcol::kPath), "/disk/b/\tfilm b.avi");
}

// Deleting a found line of box a deletes the row. Restoring a's view must then leave that line
// out.
TEST_F(FoundLines, RestoreDropsLinesDeletedMeanwhileAndShowBoxEndsFinding) {
    const int a = NewBox("A"), b = NewBox("B");
    Add(a, "film 1.avi");
    Add(a, "film 2.avi");
    Add(b, "film 3.avi");
    doc.ShowBox(a);
    doc.ShowFound(Rows("film"));
    ASSERT_EQ(doc.iGetLineCount(), 3);
    doc.SetSelected(0, true);
    doc.DeleteLines(doc.GetSelectedLines());
    // Deleting in box a leaves box b's added order as it was.
    EXPECT_EQ(std::as_const(store).pGetRow(b, 0)->iAddedOrder, 0);  // no renumbering across boxes
    doc.EndFound(true);
    EXPECT_EQ(Names(), "film 2.avi");

    doc.ShowFound(Rows("film"));
    // Showing another box while found lines are shown ends finding and shows that box's own lines.
    doc.ShowBox(b);
    EXPECT_FALSE(doc.IsShowingFound());
    EXPECT_EQ(Names(), "film 3.avi");
}

}  // namespace
