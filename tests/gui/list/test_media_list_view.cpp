// The media list view over the list document: cells, icons, the column modes' hidden, locked and
// sized columns, header-click sorts through the document that keep the selection, selection in
// both directions, and in-place renaming only in normal mode.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTest>

#include "app/list_document.h"
#include "gui/list/media_list_model.h"
#include "gui/list/media_list_view.h"
#include "gui/list/media_type_icons.h"
#include "gui/skin/skin_header.h"
#include "app/list_test_rows.h"
#include "store/sect_info.h"

namespace {

using list_test::ListFixture;

// Each test starts from three rows whose added order (b, a, c), name order (a, b, c) and size
// order (a 1536, c 2048, b 3000) all differ, so a sort's result shows which key it used.
class MediaListViewTest : public ::testing::Test, public ListFixture {
protected:
    void SetUp() override {
        Add({.name = "b.avi", .addedOrder = 0, .size = 3000, .sampleRate = 44100});
        Add({.name = "a.mp3", .addedOrder = 1, .size = 1536, .sampleRate = 800});
        Add({.name = "c.mkv", .addedOrder = 2, .size = 2048, .sampleRate = 48000});
        // The 800-pixel width feeds the name column's share: the layout test expects it to get the
        // viewport width less 1 and less 651, and never less than 100.
        view.resize(800, 300);
        // The view was built over doc before this call, so the lines it then shows must come from
        // the document; the tests expect them in added order: b.avi, a.mp3, c.mkv.
        doc.ShowBox(box);
    }
    QString Cell(int line, int column) { return view.model()->index(line, column).data().toString(); }
    QStringList Names() {
        QStringList names;
        for (int line = 0; line < view.model()->rowCount(); ++line) names << Cell(line, listcol::kName);
        return names;
    }

    // ListFixture is a base class, so doc exists before this member and before view, which is
    // declared after it and is built over the same doc.
    CListDocument& document = doc;
    CMediaListView view{doc};
};

// The expected texts pin the formatting: 44100 Hz shows as 45khz, 800 Hz as 800hz and 1536 bytes
// as 2KB.
TEST_F(MediaListViewTest, CellsAndIconsComeFromTheDocument) {
    ASSERT_EQ(view.model()->rowCount(), 3);
    EXPECT_EQ(view.model()->columnCount(), 22);
    EXPECT_EQ(Cell(1, listcol::kName), "a.mp3");
    EXPECT_EQ(Cell(0, listcol::kSampleRate), "45khz");
    EXPECT_EQ(Cell(1, listcol::kSampleRate), "800hz");
    EXPECT_EQ(Cell(1, listcol::kSize), "2KB");
    EXPECT_EQ(view.model()->headerData(listcol::kSize, Qt::Horizontal).toString(), "F.SIZE");
    const QPixmap icon = view.model()->index(0, 0).data(Qt::DecorationRole).value<QPixmap>();
    EXPECT_EQ(icon.size(), QSize(kMediaIconSize, kMediaIconSize));
    EXPECT_NE(MediaTypePixmap(1).toImage(), MediaTypePixmap(6).toImage()) << "mp3 and avi look different";
    const QColor first = view.model()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color();
    const QColor second = view.model()->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color();
    EXPECT_EQ(first, QColor(239, 245, 255));
    EXPECT_EQ(second, QColor(207, 225, 255));
}

// In normal mode every column after kFrameRate is hidden, and the name column takes the width the
// others leave: a 798-pixel viewport would give it 798 - 1 - 651 = 146, and at 751 pixels or less
// the floor of 100 applies.
TEST_F(MediaListViewTest, ColumnModesHideSizeAndLockTheirColumns) {
    view.ApplyColumnLayout();
    const int w = view.viewport()->width();
    for (int c = 0; c < listcol::kCount; ++c) EXPECT_EQ(view.isColumnHidden(c), c > listcol::kFrameRate) << c;
    EXPECT_EQ(view.columnWidth(listcol::kName), std::max(w - 1 - 651, 100));
    EXPECT_EQ(view.columnWidth(listcol::kChannels), 26);
    EXPECT_EQ(view.horizontalHeader()->sectionResizeMode(listcol::kChannels), QHeaderView::Interactive);

    // Simple mode is set on the document, not the view, yet the view follows: another set of
    // columns shows, the created column widens to 140 under F.TIME, the name cell holds the full
    // path, and the store keeps 1 for this box.
    document.ApplyColumnMode(true);
    for (int c : {0, 1, 10, 20}) EXPECT_FALSE(view.isColumnHidden(c)) << c;
    for (int c : {2, 5, 9, 11, 12, 13, 21}) EXPECT_TRUE(view.isColumnHidden(c)) << c;
    EXPECT_EQ(view.columnWidth(listcol::kCreated), 140);
    EXPECT_EQ(view.model()->headerData(listcol::kCreated, Qt::Horizontal).toString(), "F.TIME");
    EXPECT_EQ(Cell(0, listcol::kName), "/media/films/b.avi") << "the path, not the bare name, in simple mode";
    EXPECT_EQ(store.iGetSimpleMode(box), 1);
}

TEST_F(MediaListViewTest, HeaderClickSortsThroughTheDocumentAndKeepsTheSelection) {
    view.selectRow(2);  // c.mkv
    ASSERT_EQ(document.GetSelectedLines(), std::vector<int>{2});
    // Five pixels into the section, so the click lands on the size header itself and not on the
    // edge it shares with the column before.
    const int x = view.horizontalHeader()->sectionViewportPosition(listcol::kSize) + 5;
    QTest::mouseClick(view.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_EQ(Names(), (QStringList{"a.mp3", "c.mkv", "b.avi"})) << "by exact size, ascending";
    EXPECT_EQ(document.iGetSortDirection(listcol::kSize), 1);
    QTest::mouseClick(view.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_EQ(Names(), (QStringList{"b.avi", "c.mkv", "a.mp3"})) << "the second click reverses";
    ASSERT_EQ(document.GetSelectedLines(), std::vector<int>{1});
    const QModelIndexList rows = view.selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(Cell(rows[0].row(), listcol::kName), "c.mkv") << "the view's selection moved with its line";
}

TEST_F(MediaListViewTest, TheSortedColumnsTitleShowsTheDirection) {
    auto* header = qobject_cast<CSkinHeaderCtrl*>(view.horizontalHeader());
    ASSERT_NE(header, nullptr);
    // -1 means no column carries a mark; the mark is checked by grabbing the header, so it must
    // change the pixels drawn.
    EXPECT_EQ(header->SortMarkSection(), -1);
    const QImage plain = header->grab().toImage();
    const int x = header->sectionViewportPosition(listcol::kSize) + 5;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_EQ(header->SortMarkSection(), listcol::kSize);
    EXPECT_TRUE(header->SortMarkAscending());
    const QImage up = header->grab().toImage();
    EXPECT_NE(up, plain) << "the mark is drawn";
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_FALSE(header->SortMarkAscending());
    EXPECT_NE(header->grab().toImage(), up) << "the mark turns round";
    // A sort from the menu orders by another key: no column's mark is true then.
    document.SortByMenu(MenuSort::kFolderName);
    EXPECT_EQ(header->SortMarkSection(), -1);
    EXPECT_EQ(header->grab().toImage(), plain);
}

TEST_F(MediaListViewTest, HomeAndEndGoToTheFirstAndLastLine) {
    view.show();
    view.setFocus();
    view.setCurrentIndex(view.model()->index(1, listcol::kName));
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.currentIndex().row(), 2);
    EXPECT_EQ(document.GetSelectedLines(), std::vector<int>{2});
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(view.currentIndex().row(), 0);
    EXPECT_EQ(document.GetSelectedLines(), std::vector<int>{0});
}

TEST_F(MediaListViewTest, NoFocusFrameInsideTheSelectedLine) {
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    ASSERT_TRUE(view.hasFocus()) << "the focused look is what is compared";
    const QRect cell = view.visualRect(view.model()->index(1, listcol::kType));
    // Line 1 selected as a whole; once with the focus on its cell, once on another line.
    view.selectRow(1);
    // NoUpdate moves only the current index and leaves the selection alone, so focus is the only
    // thing that differs between the two grabs.
    view.selectionModel()->setCurrentIndex(view.model()->index(1, listcol::kType), QItemSelectionModel::NoUpdate);
    const QImage focused = view.viewport()->grab(cell).toImage();
    view.selectionModel()->setCurrentIndex(view.model()->index(2, listcol::kType), QItemSelectionModel::NoUpdate);
    const QImage unfocused = view.viewport()->grab(cell).toImage();
    EXPECT_EQ(focused, unfocused);
}

TEST_F(MediaListViewTest, SmallSizesAndSimpleTimesShowWhole) {
    const QFontMetrics metrics(view.font());
    // Widths come from the view's own font metrics, so the check holds for whatever font the
    // platform gives; 1023 Bytes is checked again after simple mode, since that mode sizes the
    // columns anew.
    constexpr int kCellMargins = 8;  // the style's text margins on both sides, with room to spare
    EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("1023 Bytes")) + kCellMargins, view.columnWidth(listcol::kSize));
    document.ApplyColumnMode(true);
    EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("2008.01.31 09:05:00")) + kCellMargins,
              view.columnWidth(listcol::kCreated));
    EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("1023 Bytes")) + kCellMargins, view.columnWidth(listcol::kSize));
}

// Events are processed after SelectAll before the view is read; in the other direction the
// document is read straight after each view call, with no wait.
TEST_F(MediaListViewTest, SelectionFollowsTheDocumentAndTheView) {
    document.SelectAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.selectionModel()->selectedRows().size(), 3);
    view.clearSelection();
    EXPECT_EQ(document.iGetSelectedCount(), 0);
    view.selectionModel()->select(view.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(document.GetSelectedLines(), std::vector<int>{1});
}

// The editor may be an index widget or just the focused widget, so both are tried. It is closed
// before simple mode, where EditLineName must refuse and the name cell must not be editable.
TEST_F(MediaListViewTest, RenameEditorOpensOnlyInNormalMode) {
    view.show();
    ASSERT_TRUE(view.EditLineName(0));
    QWidget* editor = view.indexWidget(view.model()->index(0, 0));
    if (!editor) editor = view.focusWidget();
    ASSERT_NE(editor, nullptr);
    view.closePersistentEditor(view.model()->index(0, 0));
    QTest::keyClick(editor, Qt::Key_Escape);
    document.ApplyColumnMode(true);
    EXPECT_FALSE(view.EditLineName(0));
    EXPECT_FALSE(view.model()->flags(view.model()->index(0, 0)) & Qt::ItemIsEditable);
}

// An edit that empties the name is handed on (to be refused with a message); one that leaves the
// name as it was is not.
TEST_F(MediaListViewTest, AnEmptiedNameIsHandedOnAndAnUnchangedOneIsNot) {
    // Three setData calls: an empty name and a new name each emit renameRequested, while putting
    // back the current text emits nothing, leaving exactly two entries.
    QStringList requested;
    QObject::connect(&view, &CMediaListView::renameRequested, [&](int, const QString& name) { requested << name; });
    const QModelIndex first = view.model()->index(0, listcol::kName);
    view.model()->setData(first, QString(), Qt::EditRole);
    view.model()->setData(first, first.data(Qt::EditRole), Qt::EditRole);
    view.model()->setData(first, QStringLiteral("new.avi"), Qt::EditRole);
    EXPECT_EQ(requested, (QStringList{QString(), QStringLiteral("new.avi")}));
}

TEST_F(MediaListViewTest, ALineAddedDuringARunAppearsAtOnce) {
    const int slot = Add({.name = "d.ogg", .addedOrder = 3, .size = 10, .sampleRate = 22050});
    document.ShowRow(box, slot, -1);
    ASSERT_EQ(view.model()->rowCount(), 4);
    EXPECT_EQ(Cell(3, listcol::kName), "d.ogg");
    document.DeleteLine(0);
    EXPECT_EQ(view.model()->rowCount(), 3);
    EXPECT_EQ(Cell(0, listcol::kName), "a.mp3");
}

}  // namespace
