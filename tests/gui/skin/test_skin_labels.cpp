/*
 * Renders the transparent and boxed skin labels and the transparent edit on a parent filled with
 * one fixed body colour, then grabs the parent as an image and counts pixels to prove what each
 * control paints. BodyWidget supplies the filled parent. ForeignPixels counts every pixel in an
 * inclusive rectangle that differs from kBody, so a count of zero means the parent shows through
 * untouched there. Each test shows the parent and waits for it to be exposed before any grab.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "gui/skin/edit_trans.h"
#include "gui/skin/my_static.h"
#include "gui/skin/static_trans.h"

namespace {

// Every pixel check compares against this exact colour, so the parent's Window role and
// ForeignPixels must both use it.
const QColor kBody(117, 148, 205);

// A parent that fills itself with the body colour, as the dialogs do.
struct BodyWidget {
    QWidget widget;
    BodyWidget() {
        QPalette pal = widget.palette();
        pal.setColor(QPalette::Window, kBody);
        widget.setPalette(pal);
        // Without auto-fill the palette's Window colour is not painted, and the grabbed background
        // would not be kBody.
        widget.setAutoFillBackground(true);
        // 260x60 holds every geometry the tests give their controls, the widest reaching x=209.
        widget.resize(260, 60);
    }
};

// Pixels in `area` of the image that are not the body colour.
int ForeignPixels(const QImage& image, const QRect& area) {
    int count = 0;
    // QRect's bottom() and right() are inclusive, hence <=. For example, QRect(120, 10, 90, 20)
    // scans x 120..209 and y 10..29.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) != kBody) ++count;
        }
    }
    return count;
}

TEST(StaticTrans, DrawsItsTextOverTheParentWithoutABackground) {
    BodyWidget parent;
    CStaticTrans label(QStringLiteral("HHHH"), &parent.widget);
    label.SetTextColor(Qt::white);
    label.setGeometry(10, 10, 200, 20);
    parent.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent.widget));
    const QImage image = parent.widget.grab().toImage();
    // White text over the body only lightens it; a box behind the text would show elsewhere too.
    int lighter = 0;
    int darker = 0;
    // The scan covers exactly the label's 200x20 rectangle at (10,10).
    for (int y = 10; y < 30; ++y) {
        for (int x = 10; x < 210; ++x) {
            const QColor c = image.pixelColor(x, y);
            // The margin of 40 on red counts only clearly lightened text pixels and ignores faint
            // antialiased edges.
            if (c.red() > kBody.red() + 40) ++lighter;
            // Any channel below the body's means something darker than kBody was drawn, such as a
            // box or shadow behind the text.
            if (c.red() < kBody.red() || c.green() < kBody.green() || c.blue() < kBody.blue()) ++darker;
        }
    }
    // More than 20 lightened pixels proves the white text was drawn at all.
    EXPECT_GT(lighter, 20);
    EXPECT_EQ(darker, 0);
    // The test expects the four-letter text to end before x=120, so the right part of the label
    // must show the bare body.
    EXPECT_EQ(ForeignPixels(image, QRect(120, 10, 90, 20)), 0);
}

TEST(StaticTrans, RefreshAfterATextChangeLeavesNoTraceOfTheOldText) {
    BodyWidget parent;
    CStaticTrans label(QStringLiteral("WWWWWWWWWWWW"), &parent.widget);
    label.SetTextColor(Qt::white);
    label.setGeometry(10, 10, 200, 20);
    parent.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent.widget));
    const QRect tail(60, 10, 150, 20);  // where only the long text reaches
    // Precondition: the long text must reach the tail, or the later zero count would prove
    // nothing.
    ASSERT_GT(ForeignPixels(parent.widget.grab().toImage(), tail), 0);

    label.setText(QStringLiteral("i"));
    // A text change is followed by Refresh and one event pass, and the next grab must find only
    // body colour where the long text was.
    label.Refresh();
    QApplication::processEvents();
    EXPECT_EQ(ForeignPixels(parent.widget.grab().toImage(), tail), 0);
}

TEST(MyStatic, PaintsBackgroundThenOneBorderLine) {
    BodyWidget parent;
    CMyStatic boxed(QString(), &parent.widget);
    boxed.SetBackgroundColor(QColor(214, 228, 254));
    boxed.SetBorderColor(QColor(50, 82, 143));
    boxed.setGeometry(10, 10, 40, 30);
    CMyStatic bare(QString(), &parent.widget);  // neither colour: the parent shows
    bare.setGeometry(100, 10, 40, 30);
    parent.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent.widget));
    const QImage image = parent.widget.grab().toImage();
    // (10,10), (49,10), (10,39) and (49,39) are the four corners of the 40x30 box, and (30,10) is
    // the middle of its top edge.
    for (QPoint corner : {QPoint(10, 10), QPoint(49, 10), QPoint(10, 39), QPoint(49, 39), QPoint(30, 10)}) {
        EXPECT_EQ(image.pixelColor(corner), QColor(50, 82, 143)) << corner.x() << "," << corner.y();
    }
    // (11,11) sits just inside a one-pixel border, so a wider border would fail here.
    EXPECT_EQ(image.pixelColor(11, 11), QColor(214, 228, 254));
    EXPECT_EQ(image.pixelColor(30, 25), QColor(214, 228, 254));
    EXPECT_EQ(ForeignPixels(image, QRect(100, 10, 40, 30)), 0);
}

TEST(MyStatic, BackgroundWithoutBorder) {
    BodyWidget parent;
    CMyStatic label(QString(), &parent.widget);
    label.SetBackgroundColor(QColor(10, 200, 10));
    label.setGeometry(10, 10, 20, 20);
    parent.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent.widget));
    const QImage image = parent.widget.grab().toImage();
    EXPECT_EQ(image.pixelColor(10, 10), QColor(10, 200, 10));
    EXPECT_EQ(image.pixelColor(29, 29), QColor(10, 200, 10));
    // (30,30) is just past the 20x20 label's last pixel (29,29), so the fill must stop there.
    EXPECT_EQ(image.pixelColor(30, 30), kBody);
}

TEST(EditTrans, ShowsTheParentBehindItsText) {
    BodyWidget parent;
    CEditTrans edit(&parent.widget);
    edit.SetTextColor(Qt::white);
    edit.setText(QStringLiteral("ab"));
    edit.setGeometry(10, 10, 200, 22);
    parent.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent.widget));
    const QImage image = parent.widget.grab().toImage();
    // The rectangle spans x 120..199 and y 12..29 inside the 22-pixel-high edit, to the right of
    // the two-letter text; the parent must show there.
    EXPECT_EQ(ForeignPixels(image, QRect(120, 12, 80, 18)), 0);
    // The text colour is checked through the edit's palette Text role.
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(Qt::white));
}

}  // namespace
