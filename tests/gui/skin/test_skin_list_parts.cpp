/*
 * Checks the skinned table parts: a horizontal header and a vertical scrollbar installed on a
 * 40-row, 3-column QTableWidget, and the UI font shared with the flat dialog. SkinnedTable builds
 * and shows the table, and each test waits for exposure before grabbing or clicking. Colour checks
 * go through IsBlueish, which accepts any pixel whose blue channel clearly exceeds red and green,
 * so they hold for any of the frame blues rather than one exact value.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QTableWidget>
#include <QTest>

#include "gui/skin/flat_dialog.h"
#include "gui/skin/skin_colors.h"
#include "gui/skin/skin_header.h"
#include "gui/skin/skin_scrollbar.h"
#include "gui/skin/ui_font.h"

namespace {

struct SkinnedTable {
    // Forty rows overflow the 200-pixel-high table, which gives the scrollbar a range above zero.
    QTableWidget table{40, 3};
    // The table takes the header and bar as its own, so they are deleted with it and the raw
    // pointers stay valid for the life of the struct.
    CSkinHeaderCtrl* header = new CSkinHeaderCtrl(Qt::Horizontal, &table);
    CSkinVerticleScrollbar* bar = new CSkinVerticleScrollbar(&table);
    SkinnedTable() {
        table.setHorizontalHeader(header);
        table.setVerticalScrollBar(bar);
        table.setHorizontalHeaderLabels({QStringLiteral("F.NAME"), QStringLiteral("TYPE"), QStringLiteral("F.SIZE")});
        table.setGeometry(200, 200, 300, 200);
        table.show();
    }
};

bool IsBlueish(const QColor& c) {
    // For example, (50, 82, 143) passes, since 143 > 50+30 and 143 > 82+20, while a grey such as
    // (200, 200, 200) fails.
    return c.blue() > c.red() + 30 && c.blue() > c.green() + 20;
}

TEST(SkinListParts, HeaderSectionsAreDrawnInTheFrameBlues) {
    SkinnedTable t;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.table));
    const QImage image = t.header->grab().toImage();
    // Three pixels past section 1's left edge, so the column tested lies inside that section.
    const int x = t.header->sectionViewportPosition(1) + 3;
    // The first and last rows are skipped, so the header's outer edge lines are not checked.
    for (int y = 1; y < image.height() - 1; ++y) EXPECT_TRUE(IsBlueish(image.pixelColor(x, y))) << y;
}

TEST(SkinListParts, APressedSectionUsesArialBlackTenUntilReleased) {
    SkinnedTable t;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.table));
    EXPECT_EQ(t.header->PressedFont().family(), QStringLiteral("Arial Black"));
    EXPECT_EQ(t.header->PressedFont().pixelSize(), 10);
    const QImage before = t.header->grab().toImage();
    // The press lands in the middle of section 1, so PressedSection must report 1.
    const QPoint middle(t.header->sectionViewportPosition(1) + t.header->sectionSize(1) / 2, t.header->height() / 2);
    QTest::mousePress(t.header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_EQ(t.header->PressedSection(), 1);
    // The grabbed header must change while the section is pressed.
    EXPECT_NE(t.header->grab().toImage(), before);
    QTest::mouseRelease(t.header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    // -1 after the release means no section is pressed.
    EXPECT_EQ(t.header->PressedSection(), -1);
}

TEST(SkinListParts, VerticalScrollBarIsSkinnedAndStillScrolls) {
    SkinnedTable t;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.table));
    EXPECT_EQ(t.bar->width(), CSkinScrollStyle::kExtent);
    // Scrolling needs a positive maximum, and the forty rows provide it.
    ASSERT_GT(t.bar->maximum(), 0);
    const QImage image = t.bar->grab().toImage();
    // The arrow buttons at both ends carry the frame blue.
    EXPECT_TRUE(IsBlueish(image.pixelColor(2, 2)));
    EXPECT_TRUE(IsBlueish(image.pixelColor(2, image.height() - 3)));
    // A click 4 pixels above the bottom lands on the lower arrow, and it must move the value off
    // zero.
    QTest::mouseClick(t.bar, Qt::LeftButton, Qt::NoModifier, QPoint(t.bar->width() / 2, t.bar->height() - 4));
    EXPECT_GT(t.bar->value(), 0);
}

TEST(SkinListParts, TheUiFontWritesKorean) {
    const QFont font = UiFont(12);
    EXPECT_EQ(font.pixelSize(), 12);
    // The family name is printed on failure, to show which font was chosen.
    EXPECT_TRUE(QFontDatabase::writingSystems(font.family()).contains(QFontDatabase::Korean)) << font.family().toStdString();
    CFlatDLG dialog;
    // The flat dialog's caption must use the same family and pixel size as UiFont(12).
    EXPECT_EQ(dialog.CaptionFont().family(), font.family());
    EXPECT_EQ(dialog.CaptionFont().pixelSize(), 12);
}

}  // namespace
