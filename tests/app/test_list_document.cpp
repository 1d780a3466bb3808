// The list document: filling from a box, rewriting and deleting lines, the sorts, the column
// modes, selection and focus.
#include <gtest/gtest.h>

#include "app/format_text.h"
#include "app/list_document.h"
#include "list_test_rows.h"
#include "platform/paths.h"

namespace {

using list_test::ListFixture;
using list_test::RowFields;

// Gives the store, the box, the doc and the Add, Names and Select helpers used below, with UTC set
// once for the suite.
class ListDocumentTest : public ::testing::Test, public ListFixture {
protected:
    static void SetUpTestSuite() { list_test::UseUtc(); }
};

// ShowBox skips the deleted row and orders lines by added order: a (0), c (2), b (3). Its return
// value is the line count. The slot column shows where each line's row lives: "a.avi" was stored
// third, in slot 2.
TEST_F(ListDocumentTest, ShowBoxShowsLiveRowsInTheOrderOfAdding) {
    Add({.name = "c.avi", .addedOrder = 2});
    const int deleted = Add({.name = "gone.avi", .addedOrder = 1});
    Add({.name = "a.avi", .addedOrder = 0});
    Add({.name = "b.avi", .addedOrder = 3});
    store.ClearRowName(deleted, box);

    EXPECT_EQ(doc.ShowBox(box), 3);
    EXPECT_EQ(Names(), "a.avi c.avi b.avi");
    // Each line links to its row by the slot, shown in column 16.
    EXPECT_EQ(doc.GetItemText(0, listcol::kSlot), "2");
    EXPECT_EQ(doc.iGetLineSlot(1), 0);
    EXPECT_EQ(doc.iGetItemIcon(0), 6);
    // The order sort used to fill leaves every direction flag at 0.
    for (int c = 0; c < listcol::kCount; ++c) EXPECT_EQ(doc.iGetSortDirection(c), 0) << c;
}

// Showing another box makes it current and drops the old lines and their selection. A box number
// with no box shows no lines and returns 0.
TEST_F(ListDocumentTest, ShowBoxMakesTheBoxCurrentAndEmptiesTheListFirst) {
    Add({.name = "first.avi"});
    const int other = store.iAddSect();
    store.iStoreRow(other, std::make_unique<MediaRow>(list_test::MakeRow({.name = "second.avi"})), -1);

    doc.ShowBox(box);
    doc.SetSelected(0, true);
    EXPECT_EQ(doc.ShowBox(other), 1);
    EXPECT_EQ(store.iGetCurSect(), other);
    EXPECT_EQ(Names(), "second.avi");
    EXPECT_FALSE(doc.IsSelected(0));
    EXPECT_EQ(doc.ShowBox(99), 0);  // a box that does not exist shows nothing
}

// ShowRow returns -1 for a slot with no row, -2 for a deleted row and -3 for a line that does not
// exist, and adds nothing in those cases. With line -1 it appends and returns the new line's
// index. Otherwise it rewrites that line and returns it.
TEST_F(ListDocumentTest, ShowRowAppendsRewritesAndRefuses) {
    const int a = Add({.name = "a.avi", .sampleRate = 44100});
    const int b = Add({.name = "b.avi"});
    const int deleted = Add({.name = "d.avi"});
    store.ClearRowName(deleted, box);
    doc.ShowBox(box);
    ASSERT_EQ(doc.iGetLineCount(), 2);

    EXPECT_EQ(doc.ShowRow(box, 77, -1), -1);       // empty slot
    EXPECT_EQ(doc.ShowRow(box, deleted, -1), -2);  // deleted row
    EXPECT_EQ(doc.ShowRow(box, a, 5), -3);         // no such line
    EXPECT_EQ(doc.iGetLineCount(), 2);

    EXPECT_EQ(doc.ShowRow(box, a, -1), 2);  // appended at the end
    EXPECT_EQ(doc.GetItemText(2, listcol::kSampleRate), "45khz");

    // A rewritten line shows its row's present values; a value no longer shown leaves its cell empty.
    store.pGetRow(box, a)->iSampleRate = 0;
    EXPECT_EQ(doc.ShowRow(box, b, 2), 2);
    EXPECT_EQ(doc.GetItemText(2, listcol::kName), "b.avi");
    EXPECT_EQ(doc.GetItemText(0, listcol::kSampleRate), "");
}

TEST_F(ListDocumentTest, DeleteLineClearsTheRowNameAndKeepsFocusOnItsLine) {
    const int a = Add({.name = "a.avi", .addedOrder = 0});
    Add({.name = "b.avi", .addedOrder = 1});
    Add({.name = "c.avi", .addedOrder = 2});
    doc.ShowBox(box);
    doc.SetFocused(2, true);

    doc.DeleteLine(0);
    EXPECT_EQ(Names(), "b.avi c.avi");
    EXPECT_FALSE(IsLiveRow(*store.pGetRow(box, a)));
    EXPECT_EQ(doc.iGetFocusedLine(), 1);
    EXPECT_TRUE(doc.IsFocused(1));
    doc.DeleteLine(7);  // no such line: nothing
    EXPECT_EQ(doc.iGetLineCount(), 2);

    // Repeated indexes are accepted. Afterwards no line has focus (-1), and the deleted rows no
    // longer count in the box size.
    doc.DeleteLines({1, 0, 1});
    EXPECT_EQ(doc.iGetLineCount(), 0);
    EXPECT_EQ(doc.iGetFocusedLine(), -1);
    EXPECT_EQ(store.llGetSectSize(box), 0);
}

// Sorting compares path cells. "/A" + separator + tab comes before "/A" + separator + "B", because
// a tab (9) is lower than any letter. So the folder's own file x sorts before y and z in its
// subfolder. The menu text names the direction the next click will give, so it flips after each
// sort.
TEST_F(ListDocumentTest, FolderSortPutsAFoldersOwnFilesBeforeItsSubfolders) {
    // Folders written with the platform's separator, which the path cell puts after the folder.
    const std::string a = std::string(1, kPathSeparator) + "A";
    const std::string ab = a + kPathSeparator + "B";
    Add({.name = "y.avi", .directory = ab});
    Add({.name = "x.avi", .directory = a});
    Add({.name = "z.avi", .directory = ab});
    doc.ShowBox(box);
    EXPECT_EQ(doc.SortMenuText(0), "디렉토리,파일명 오름차순으로 정렬\t&1");

    doc.SortByMenu(MenuSort::kFolderName);
    EXPECT_EQ(Names(), "x.avi y.avi z.avi");
    EXPECT_EQ(doc.iGetSortDirection(listcol::kPath), 1);
    EXPECT_EQ(doc.SortMenuText(0), "디렉토리,파일명 내림차순으로 정렬\t&1");

    doc.SortByMenu(MenuSort::kFolderName);  // the same command again reverses the order
    EXPECT_EQ(Names(), "z.avi y.avi x.avi");
    EXPECT_EQ(doc.SortMenuText(0), "디렉토리,파일명 오름차순으로 정렬\t&1");
}

// Bytes are compared as unsigned values, with case: 'B' (66) < 'a' (97) < 'b' (98), and bytes from
// 0x80 up sort after all ASCII.
TEST_F(ListDocumentTest, TextSortComparesBytesWithCase) {
    Add({.name = "b.avi"});
    Add({.name = "B.avi"});
    Add({.name = "\xEC\x98\x81.avi"});  // a Korean name sorts after ASCII (bytes as unsigned)
    Add({.name = "a.avi"});
    doc.ShowBox(box);
    doc.SortList(listcol::kName, true);
    EXPECT_EQ(Names(), "B.avi a.avi b.avi \xEC\x98\x81.avi");
}

// Modified times sort as numbers, so -5 comes first. Created times sort by their formatted texts,
// which begin with the year and so follow the times. Each menu sort reverses when run again.
// Entries 0 to 3 have menu texts; index 4 gives "".
TEST_F(ListDocumentTest, MenuSortsByTimesAndOrder) {
    Add({.name = "old.avi", .addedOrder = 2, .modified = -5, .created = 86400 * 400});
    Add({.name = "new.avi", .addedOrder = 0, .modified = 2000000000, .created = 100});
    Add({.name = "mid.avi", .addedOrder = 1, .modified = 70, .created = 86400 * 40});
    doc.ShowBox(box);
    EXPECT_EQ(Names(), "new.avi mid.avi old.avi");

    doc.SortByMenu(MenuSort::kModified);  // numbers, so -5 comes first
    EXPECT_EQ(Names(), "old.avi mid.avi new.avi");
    doc.SortByMenu(MenuSort::kCreated);   // "y.m.d h:M:s" texts
    EXPECT_EQ(Names(), "new.avi mid.avi old.avi");
    doc.SortByMenu(MenuSort::kCreated);
    EXPECT_EQ(Names(), "old.avi mid.avi new.avi");
    EXPECT_EQ(doc.SortMenuText(1), "생성된 파일시간 오름차순으로 정렬\t&2");
    EXPECT_EQ(doc.SortMenuText(2), "변경된 파일시간 내림차순으로 정렬\t&3");
    doc.SortByMenu(MenuSort::kAddedOrder);
    EXPECT_EQ(Names(), "new.avi mid.avi old.avi");
    EXPECT_EQ(doc.SortMenuText(3), "리스트에 추가된 내림차순으로 정렬\t&4");
    EXPECT_EQ(doc.SortMenuText(4), "");
}

// With some lines selected, the selected-key column gets "0" on selected lines and "1" on the
// rest. The sort puts the "0" lines first and keeps the earlier order inside each group. It never
// reverses on repeat, and the selection moves with its lines. With nothing selected, the sort does
// nothing and writes no keys.
TEST_F(ListDocumentTest, SelectedToTopKeepsTheSelectionOnTopEveryTime) {
    for (const char* name : {"a.avi", "b.avi", "c.avi", "d.avi"}) Add({.name = name});
    doc.ShowBox(box);

    doc.SortByMenu(MenuSort::kSelectedTop);  // nothing selected: nothing happens
    EXPECT_EQ(Names(), "a.avi b.avi c.avi d.avi");
    EXPECT_EQ(doc.GetItemText(0, listcol::kSelectedKey), "");
    EXPECT_EQ(doc.iGetSortDirection(listcol::kSelectedKey), 0);

    Select({"c.avi", "d.avi"});
    doc.SortByMenu(MenuSort::kSelectedTop);
    EXPECT_EQ(Names(), "c.avi d.avi a.avi b.avi");
    EXPECT_EQ(doc.GetItemText(0, listcol::kSelectedKey), "0");
    EXPECT_EQ(doc.GetItemText(3, listcol::kSelectedKey), "1");
    EXPECT_TRUE(doc.IsSelected(0));
    EXPECT_TRUE(doc.IsSelected(1));

    doc.SortByMenu(MenuSort::kSelectedTop);
    EXPECT_EQ(Names(), "c.avi d.avi a.avi b.avi");
}

// A header click sorts by numbers read from the cells as doubles. The first click is ascending and
// the second reverses.
TEST_F(ListDocumentTest, HeaderClickComparesNumbersAsFloatingValues) {
    Add({.name = "a.avi", .size = 1073741824, .sampleRate = 44100, .fileBitrate = 1536});  // 1.0GB, 45khz
    Add({.name = "b.avi", .size = 1073741823, .sampleRate = 800, .fileBitrate = 999});     // 1024MB, 800hz
    Add({.name = "c.avi", .size = 5, .sampleRate = 8000, .fileBitrate = 64});             // 5 Bytes, 8khz
    doc.ShowBox(box);

    // Cell texts as numbers: 45khz counts 45, 8khz 8, 800hz 800.
    doc.SortByHeader(listcol::kSampleRate);
    EXPECT_EQ(Names(), "c.avi a.avi b.avi");
    EXPECT_EQ(doc.iGetSortDirection(listcol::kSampleRate), 1);
    doc.SortByHeader(listcol::kSampleRate);
    EXPECT_EQ(Names(), "b.avi a.avi c.avi");

    // F.SIZE sorts by the exact byte count of column 14, not by its "1.0GB" text.
    doc.SortByHeader(listcol::kSize);
    EXPECT_EQ(Names(), "c.avi b.avi a.avi");
    // F.BITSRATE by the kbps of column 15 (1.5mbps is 1536).
    doc.SortByHeader(listcol::kFileBitrate);
    EXPECT_EQ(Names(), "c.avi b.avi a.avi");

    // The direction flag is shared with the menu sorts.
    doc.SortByMenu(MenuSort::kFolderName);
    doc.SortByHeader(listcol::kPath);
    EXPECT_EQ(Names(), "c.avi b.avi a.avi");
    EXPECT_EQ(doc.iGetSortDirection(listcol::kPath), 0);
}

// Duration sorts by its text, so 100 hours ("100:00:00") comes after "01:02:05" on the second
// character.
TEST_F(ListDocumentTest, HeaderClickOnATextColumnComparesBytes) {
    Add({.name = "b.avi", .duration = 59});
    Add({.name = "a.avi", .duration = 3600 * 100});
    Add({.name = "c.avi", .duration = 3725});
    doc.ShowBox(box);
    // "00:00:59" < "01:02:05" < "100:00:00" as texts.
    doc.SortByHeader(listcol::kDuration);
    EXPECT_EQ(Names(), "b.avi c.avi a.avi");
}

// ApplyColumnMode records the mode on the current box. ShowBox applies the mode of the box it
// shows. Simple mode shows columns 0, 1, 10 and 20; normal mode shows 13 columns.
TEST_F(ListDocumentTest, SimpleModeShortensColumnZeroAndBelongsToTheBox) {
#if defined(_WIN32)
    const char* const folder = "C:\\home\\me\\Music\\Album";
    const char* const shortened = "C:/../Album/song.mp3";
#else
    const char* const folder = "/home/me/Music/Album";
    const char* const shortened = "/home/../Album/song.mp3";
#endif
    Add({.name = "song.mp3", .directory = folder});
    doc.ShowBox(box);
    EXPECT_FALSE(doc.IsSimpleMode());
    EXPECT_EQ(doc.GetItemText(0, listcol::kName), "song.mp3");

    doc.ApplyColumnMode(true);
    EXPECT_EQ(store.iGetSimpleMode(box), 1);
    EXPECT_EQ(doc.GetItemText(0, listcol::kName), shortened);
    EXPECT_EQ(CListDocument::VisibleColumns(true), (std::vector<int>{0, 1, 10, 20}));
    EXPECT_EQ(CListDocument::VisibleColumns(false).size(), 13u);

    // Another box in normal mode switches the list back; showing this box again restores simple.
    const int other = store.iAddSect();
    store.iStoreRow(other, std::make_unique<MediaRow>(list_test::MakeRow({.name = "x.avi", .directory = ""})), -1);
    doc.ShowBox(other);
    EXPECT_FALSE(doc.IsSimpleMode());
    EXPECT_EQ(doc.GetItemText(0, listcol::kName), "x.avi");
    doc.ShowBox(box);
    EXPECT_TRUE(doc.IsSimpleMode());
    EXPECT_EQ(doc.GetItemText(0, listcol::kName), shortened);
}

TEST_F(ListDocumentTest, FocusBelongsToOneLineAndFollowsItThroughSorts) {
    Add({.name = "b.avi"});
    Add({.name = "a.avi"});
    Add({.name = "c.avi"});
    doc.ShowBox(box);
    doc.SetFocused(0, true);
    doc.SetFocused(2, true);
    EXPECT_FALSE(doc.IsFocused(0));
    EXPECT_EQ(doc.iGetFocusedLine(), 2);

    doc.SortList(listcol::kName, true);  // ascending: c.avi stays last
    EXPECT_EQ(doc.iGetFocusedLine(), 2);
    doc.SortList(listcol::kName, true);  // descending: c.avi first
    EXPECT_EQ(doc.iGetFocusedLine(), 0);
    EXPECT_EQ(doc.GetItemText(0, listcol::kName), "c.avi");

    doc.SetSelected(1, true);
    doc.SetSelected(2, true);
    EXPECT_EQ(doc.iGetSelectedCount(), 2);
    EXPECT_EQ(doc.GetSelectedLines(), (std::vector<int>{1, 2}));
    EXPECT_EQ(doc.iGetNextSelected(1), 2);
    // Clearing the selection leaves the focus of a line that was not selected.
    doc.ClearSelection();
    EXPECT_EQ(doc.iGetSelectedCount(), 0);
    EXPECT_EQ(doc.iGetFocusedLine(), 0);
    doc.SelectAll();
    EXPECT_EQ(doc.iGetSelectedCount(), 3);
    doc.ClearSelection();
    EXPECT_EQ(doc.iGetFocusedLine(), -1);
}

TEST_F(ListDocumentTest, RenumberGivesEachRowItsListPosition) {
    Add({.name = "a.avi", .addedOrder = 10});
    Add({.name = "b.avi", .addedOrder = 5});
    Add({.name = "c.avi", .addedOrder = 7});
    doc.ShowBox(box);  // b c a
    doc.DeleteLine(1);
    doc.RenumberAddedOrder();
    EXPECT_EQ(doc.GetItemText(0, listcol::kAddedOrder), "0");
    EXPECT_EQ(doc.GetItemText(1, listcol::kAddedOrder), "1");
    doc.SortByMenu(MenuSort::kAddedOrder);
    EXPECT_EQ(Names(), "b.avi a.avi");
}

// After its box is deleted, a line's slot points at no row. Its texts become empty, except the
// slot column, which the line keeps itself; its icon becomes 0 and sorting still works.
TEST_F(ListDocumentTest, LinesWhoseSlotNamesNoRowGiveEmptyTexts) {
    Add({.name = "a.avi"});
    doc.ShowBox(box);
    store.iDeleteSect(box);
    EXPECT_EQ(doc.pGetLineRow(0), nullptr);
    EXPECT_EQ(doc.GetItemText(0, listcol::kName), "");
    EXPECT_EQ(doc.GetItemText(0, listcol::kSlot), "0");
    EXPECT_EQ(doc.iGetItemIcon(0), 0);
    doc.SortByMenu(MenuSort::kFolderName);  // sorting such lines is harmless
    EXPECT_EQ(doc.iGetLineCount(), 1);
}

}  // namespace

namespace {

// Every sort leaves its key texts in order, whatever way it reads the keys: checked over many
// rows with times and sizes across their whole ranges (before 1970, around 2038, beyond 2^53).
class SortOrderTest : public ::testing::Test, public list_test::ListFixture {
protected:
    // UTC keeps the created-time texts the same on every machine.
    static void SetUpTestSuite() { list_test::UseUtc(); }
    void SetUp() override {
        uint32_t seed = 7;
        // A fixed seed gives the same 500 rows on every run.
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed;
        };
        for (int i = 0; i < 500; ++i) {
            // Shifting a 32-bit value left by 31 gives sizes far beyond 2^53. Casting 32-bit
            // values to int32 gives times before 1970 and near the int32 limit. Added orders run
            // from -50 to 49.
            Add({.name = "f" + std::to_string(next() % 1000) + ".avi",
                 .directory = "/d" + std::to_string(next() % 7),
                 .addedOrder = static_cast<int32_t>(next() % 100) - 50,
                 .size = (static_cast<int64_t>(next()) << 31) + next() % 3,
                 .sampleRate = static_cast<int32_t>(next() % 96000),
                 .fileBitrate = static_cast<int32_t>(next() % 3000),
                 .modified = static_cast<int32_t>(next()),
                 .created = static_cast<int32_t>(next())});
        }
        doc.ShowBox(box);
    }
    // For a descending sort, the pair is taken in reverse, so each check is a ≤ b. Text compares
    // bytes, like std::string. Numbers are read the way the sort under test reads them, so values
    // that round to the same double count as in order.
    void ExpectOrdered(int column, bool descending, bool asText, bool asFloat = false) {
        for (int i = 1; i < doc.iGetLineCount(); ++i) {
            const std::string a = doc.GetItemText(descending ? i : i - 1, column);
            const std::string b = doc.GetItemText(descending ? i - 1 : i, column);
            if (asText)
                ASSERT_LE(a, b) << "column " << column << " line " << i;
            else if (asFloat)
                ASSERT_LE(ParseLeadingDouble(a), ParseLeadingDouble(b)) << "column " << column << " line " << i;
            else
                ASSERT_LE(ParseLeadingInteger(a), ParseLeadingInteger(b)) << "column " << column << " line " << i;
        }
    }
};

// The first pass sorts each key ascending. The second pass runs the same commands again, and each
// reverses its own direction.
TEST_F(SortOrderTest, MenuSortsOrderTheirKeyTexts) {
    for (bool descending : {false, true}) {
        doc.SortByMenu(MenuSort::kCreated);
        ExpectOrdered(listcol::kCreated, descending, true);
        doc.SortByMenu(MenuSort::kModified);
        ExpectOrdered(listcol::kModified, descending, false);
        doc.SortByMenu(MenuSort::kAddedOrder);
        ExpectOrdered(listcol::kAddedOrder, descending, false);
        doc.SortByMenu(MenuSort::kFolderName);
        ExpectOrdered(listcol::kPath, descending, true);
    }
}

TEST_F(SortOrderTest, HeaderSortsOrderTheirKeyTexts) {
    for (bool descending : {false, true}) {
        doc.SortByHeader(listcol::kSize);
        // Header sorts read numbers as doubles, so size and bitrate are checked on their exact
        // columns with ParseLeadingDouble. The created time is checked as text.
        ExpectOrdered(listcol::kExactSize, descending, false, true);
        doc.SortByHeader(listcol::kFileBitrate);
        ExpectOrdered(listcol::kExactBitrate, descending, false, true);
        doc.SortByHeader(listcol::kSampleRate);
        ExpectOrdered(listcol::kSampleRate, descending, false, true);
        doc.SortByHeader(listcol::kCreated);
        ExpectOrdered(listcol::kCreated, descending, true);
        doc.SortByHeader(listcol::kModified);
        ExpectOrdered(listcol::kModified, descending, false, true);
    }
}

}  // namespace
