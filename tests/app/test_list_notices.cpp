// The list document's change notices, as a table model follows them: a mirror of the lines kept
// only from the notices must always equal the document, and the view hears of selection, texts
// and column modes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/list_document.h"
#include "list_test_rows.h"

namespace {

using list_test::ListFixture;

// Keeps the slots of the lines from the notices alone, checking each "begin" against the state
// the document must still be in.
class MirrorObserver : public ListDocumentObserver {
public:
    // Holds only a reference to the document, which must outlive the observer, and reads it at the
    // "end" notices.
    explicit MirrorObserver(const CListDocument& doc) : m_doc(doc) {}

    void OnBeginReset() override { ++resets; }
    // A reset gives no detail, so the mirror is read again from the document as a whole.
    void OnEndReset() override { lines = Slots(); }
    void OnBeginInsertLines(int first, int last) override {
        EXPECT_EQ(m_doc.iGetLineCount(), static_cast<int>(lines.size())) << "told before the insert";
        // Kept until OnEndInsertLines. The starting {0, -1} makes an end without a begin add
        // nothing.
        m_pending = {first, last};
    }
    void OnEndInsertLines() override {
        // Inserting in ascending order puts each new slot straight at its final index.
        for (int line = m_pending.first; line <= m_pending.second; ++line)
            lines.insert(lines.begin() + line, m_doc.iGetLineSlot(line));
    }
    void OnBeginRemoveLines(int first, int last) override {
        ASSERT_EQ(m_doc.iGetLineCount(), static_cast<int>(lines.size())) << "told before the removal";
        // The range is inclusive, so last + 1 is the end of the erase; e.g. (1, 2) removes two
        // lines.
        lines.erase(lines.begin() + first, lines.begin() + last + 1);
        ++removals;
    }
    // A changed line is read again, as a model reads its cells again.
    void OnLinesChanged(int first, int last) override {
        changed.emplace_back(first, last);
        for (int line = first; line <= last; ++line) lines[line] = m_doc.iGetLineSlot(line);
    }
    // Snapshot taken before the reorder, because OnEndReorder overwrites lines in place.
    void OnBeginReorder() override { m_before = lines; }
    void OnEndReorder(const std::vector<int>& newLineOfOld) override {
        ASSERT_EQ(newLineOfOld.size(), m_before.size());
        for (std::size_t old = 0; old < m_before.size(); ++old) lines[newLineOfOld[old]] = m_before[old];
        ++reorders;
    }
    void OnSelectionChanged() override { ++selections; }
    void OnColumnModeChanged(bool simple) override { modes.push_back(simple); }

    // Reads the document directly and is the truth the mirror is compared against.
    std::vector<int> Slots() const {
        std::vector<int> out;
        for (int i = 0; i < m_doc.iGetLineCount(); ++i) out.push_back(m_doc.iGetLineSlot(i));
        return out;
    }

    std::vector<int> lines;
    std::vector<std::pair<int, int>> changed;
    std::vector<bool> modes;
    int resets = 0, removals = 0, reorders = 0, selections = 0;

private:
    const CListDocument& m_doc;
    std::pair<int, int> m_pending{0, -1};
    std::vector<int> m_before;
};

class ListNoticesTest : public ::testing::Test, public ListFixture {
protected:
    // Adds f.avi down to a.avi with order numbers 0 to 5 and sizes 100*(i%3)+i, giving 0, 101,
    // 202, 3, 104, 205, so the name, order and size sorts all differ. The observer is set before
    // ShowBox so the fill's reset is heard.
    void SetUp() override {
        list_test::UseUtc();
        for (int i = 0; i < 6; ++i)
            Add({.name = std::string(1, static_cast<char>('f' - i)) + ".avi", .addedOrder = i, .size = 100 * (i % 3) + i});
        doc.SetObserver(&mirror);
        doc.ShowBox(box);
    }
    // Detaches the mirror so the document holds no pointer to it after the test.
    void TearDown() override { doc.SetObserver(nullptr); }
    void ExpectInStep() { EXPECT_EQ(mirror.lines, mirror.Slots()); }

    // Bases are built before members, so doc already exists when the mirror binds to it.
    MirrorObserver mirror{doc};
};

TEST_F(ListNoticesTest, ShowBoxIsOneResetWithoutFinerNotices) {
    EXPECT_EQ(mirror.resets, 1);
    EXPECT_EQ(mirror.reorders, 0) << "the fill's own sort is inside the reset";
    EXPECT_TRUE(mirror.changed.empty());
    ExpectInStep();
}

TEST_F(ListNoticesTest, AppendsRewritesAndDeletionsKeepTheMirrorInStep) {
    const int slot = Add({.name = "new.avi", .addedOrder = 9});
    EXPECT_EQ(doc.ShowRow(box, slot, -1), 6);
    ExpectInStep();
    EXPECT_EQ(doc.ShowRow(box, slot, 2), 2);
    ASSERT_FALSE(mirror.changed.empty());
    EXPECT_EQ(mirror.changed.back(), std::make_pair(2, 2));
    ExpectInStep();
    doc.DeleteLine(0);
    ExpectInStep();
    // The duplicate 1 is collapsed, and the lines fall into runs 4 and 1..2, giving two removals
    // after DeleteLine's one.
    doc.DeleteLines({4, 1, 2, 1});
    EXPECT_EQ(mirror.removals, 3) << "one single line, then the runs 4 and 1..2";
    ExpectInStep();
}

TEST_F(ListNoticesTest, RowsAppendedTogetherAreOneInsertOfTheLiveOnes) {
    const int a = Add({.name = "x.avi", .addedOrder = 7});
    const int gone = Add({.name = "y.avi", .addedOrder = 8});
    const int b = Add({.name = "z.avi", .addedOrder = 9});
    store.ClearRowName(gone, box);
    int inserts = 0;
    // Adds an insert count. The mirror is seeded from Slots because this observer joins after the
    // reset.
    struct Counting : MirrorObserver {
        using MirrorObserver::MirrorObserver;
        int* inserts = nullptr;
        void OnEndInsertLines() override {
            MirrorObserver::OnEndInsertLines();
            ++*inserts;
        }
    } counting(doc);
    counting.inserts = &inserts;
    counting.lines = counting.Slots();
    doc.SetObserver(&counting);
    // Slot 99 is empty and "gone" is name-cleared, so only a and b become lines, as one insert.
    EXPECT_EQ(doc.AppendRows(box, {a, gone, 99, b}), 2) << "the deleted row and the empty slot make no line";
    EXPECT_EQ(inserts, 1);
    EXPECT_EQ(counting.lines, counting.Slots());
    EXPECT_EQ(doc.iGetLineSlot(6), a);
    EXPECT_EQ(doc.iGetLineSlot(7), b);
    EXPECT_EQ(doc.AppendRows(box, {gone}), 0);
    EXPECT_EQ(inserts, 1) << "nothing to add, nothing told";
    // Restores the first mirror so TearDown detaches the observer the fixture owns.
    doc.SetObserver(&mirror);
}

TEST_F(ListNoticesTest, ManyScatteredDeletionsAreOneReset) {
    for (int i = 0; i < 100; ++i) Add({.name = "x" + std::to_string(i) + ".avi", .addedOrder = 10 + i});
    doc.ShowBox(box);
    const int resetsBefore = mirror.resets;
    std::vector<int> everyOther;
    for (int line = 0; line < doc.iGetLineCount(); line += 2) everyOther.push_back(line);
    doc.DeleteLines(everyOther);
    EXPECT_EQ(mirror.resets, resetsBefore + 1);
    EXPECT_EQ(doc.iGetLineCount(), 53);
    ExpectInStep();
}

TEST_F(ListNoticesTest, EverySortTellsWhereEachLineWent) {
    // Running the same menu sort twice reverses its direction, and each run must be one reorder.
    struct Sort {
        const char* what;
        void (*run)(CListDocument&);
    };
    const Sort sorts[] = {
        {"folder and name", [](CListDocument& d) { d.SortByMenu(MenuSort::kFolderName); }},
        {"the same again, the other way", [](CListDocument& d) { d.SortByMenu(MenuSort::kFolderName); }},
        {"order of adding", [](CListDocument& d) { d.SortByMenu(MenuSort::kAddedOrder); }},
        {"header F.SIZE", [](CListDocument& d) { d.SortByHeader(listcol::kSize); }},
        {"header F.NAME", [](CListDocument& d) { d.SortByHeader(listcol::kName); }},
    };
    for (const Sort& sort : sorts) {
        const int before = mirror.reorders;
        sort.run(doc);
        EXPECT_EQ(mirror.reorders, before + 1) << sort.what;
        EXPECT_EQ(mirror.lines, mirror.Slots()) << sort.what;
    }
}

// Moving selected lines to the top carries their selection and focus to the new index.
TEST_F(ListNoticesTest, SelectedToTopMovesSelectionAndFocusWithTheLines) {
    doc.SetSelected(4, true);
    doc.SetFocused(4, true);
    const int slot = doc.iGetLineSlot(4);
    doc.SortByMenu(MenuSort::kSelectedTop);
    ExpectInStep();
    EXPECT_EQ(doc.iGetLineSlot(0), slot);
    EXPECT_TRUE(doc.IsSelected(0));
    EXPECT_EQ(doc.iGetFocusedLine(), 0);
}

// A mode switch and a renumber each report every line, here (0, 5). Ranges past the end are cut
// down to the last line.
TEST_F(ListNoticesTest, ModeSwitchAndRenumberingRewriteEveryLine) {
    doc.ApplyColumnMode(true);
    EXPECT_EQ(mirror.modes, std::vector<bool>{true});
    ASSERT_FALSE(mirror.changed.empty());
    EXPECT_EQ(mirror.changed.back(), std::make_pair(0, 5));
    mirror.changed.clear();
    doc.RenumberAddedOrder();
    ASSERT_EQ(mirror.changed.size(), 1u);
    EXPECT_EQ(mirror.changed.back(), std::make_pair(0, 5));
    mirror.changed.clear();
    doc.NotifyLinesChanged(3, 99);
    ASSERT_EQ(mirror.changed.size(), 1u);
    EXPECT_EQ(mirror.changed.back(), std::make_pair(3, 5)) << "cut to the lines that exist";
}

TEST_F(ListNoticesTest, ShowingABoxInTheOtherModeTellsTheModeOnce) {
    // The mode is stored per box, and showing the box tells the view once.
    store.SetSimpleMode(box, 1);
    mirror.modes.clear();
    doc.ShowBox(box);
    EXPECT_EQ(mirror.modes, std::vector<bool>{true});
    EXPECT_TRUE(doc.IsSimpleMode());
}

TEST_F(ListNoticesTest, SelectionChangesByTheDocumentAreToldButTheViewsOwnAreNot) {
    const int before = mirror.selections;
    doc.SelectAll();
    doc.ClearSelection();
    doc.SetSelected(1, true);
    doc.SetFocused(1, true);
    EXPECT_EQ(mirror.selections, before + 4);

    doc.SetSelection({0, 2, 7, -1}, 2);
    EXPECT_EQ(mirror.selections, before + 4) << "the view told the document; nothing goes back";
    EXPECT_EQ(doc.GetSelectedLines(), (std::vector<int>{0, 2}));
    EXPECT_EQ(doc.iGetFocusedLine(), 2);
    EXPECT_FALSE(doc.IsFocused(1));
    doc.SetSelection({}, -1);
    EXPECT_EQ(doc.iGetSelectedCount(), 0);
    EXPECT_EQ(doc.iGetFocusedLine(), -1);
}

}  // namespace
