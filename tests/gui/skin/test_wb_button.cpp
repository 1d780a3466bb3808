/*
 * Tests the skinned button against a synthetic 60x12 strip of five 12x12 state images, each a
 * solid colour with a white 2x2 top-left corner. MakeButton loads the strip with 4-pixel margins
 * and sizes the button to 80x24. RenderState then draws one state to an image without showing
 * anything, and the tests sample that image pixel by pixel. TextLeft, DarkestInk and the icon
 * search compare renderings of the same state to measure where and how the caption or icon lands.
 * The last tests drive a real window to check that CurrentImage follows focus, press and enable
 * changes, and that bad strips are refused.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <memory>
#include <QPainter>
#include <QTest>

#include "gui/skin/wb_button.h"

namespace {

// Five 12x12 state images in distinct colours, each with white corners (transparent).
const QColor kCellColors[5] = {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200), QColor(230, 230, 230), QColor(200, 200, 0)};

QImage TestStrip() {
    // RGB32 carries no alpha, so white is opaque in the strip, and turning it transparent is up to
    // the button.
    QImage strip(60, 12, QImage::Format_RGB32);
    for (int i = 0; i < 5; ++i) {
        // Each painter ends before the next one begins; the strip is never cleared, but the five
        // 12-pixel fills cover all 60 columns.
        QPainter p(&strip);
        p.fillRect(i * 12, 0, 12, 12, kCellColors[i]);
        // The 2x2 white corner lies inside the 4-pixel margin, so it falls in an unstretched
        // corner.
        p.fillRect(i * 12, 0, 2, 2, Qt::white);
    }
    return strip;
}

CWBButton* MakeButton(const QString& text) {
    auto* button = new CWBButton(text);
    // A failed load is only recorded by EXPECT_TRUE, and the button is still returned; the caller
    // owns it.
    EXPECT_TRUE(button->LoadBitmaps(TestStrip(), 5, QMargins(4, 4, 4, 4)));
    button->resize(80, 24);
    return button;
}

struct StateCase {
    const char* what;
    // The four flags go to RenderState in this order.
    bool focused, pressed, enabled, mouseOver;
    // Index into kCellColors of the image the state must show: 0 normal, 1 pressed, 2 focused, 3
    // disabled, 4 mouse over.
    int image;
};

TEST(WBButton, EachStateDrawsItsImageStretchedWithWhiteTransparent) {
    // Reading the table: disabled wins over the mouse, pressed wins over focus and the mouse, and
    // the mouse wins over focus when the button is not pressed.
    const StateCase cases[] = {
        {"normal", false, false, true, false, 0},
        {"mouse over", false, false, true, true, 4},
        {"disabled", false, false, false, false, 3},
        {"disabled under the mouse", false, false, false, true, 3},
        {"focused", true, false, true, false, 2},
        {"focused under the mouse", true, false, true, true, 4},
        {"pressed", true, true, true, false, 1},
        {"pressed under the mouse", true, true, true, true, 1},
    };
    std::unique_ptr<CWBButton> button(MakeButton(QString()));
    for (const StateCase& c : cases) {
        const QImage image = button->RenderState(c.focused, c.pressed, c.enabled, c.mouseOver);
        // (40,12) is the centre of the 80x24 rendering, inside the stretched middle.
        EXPECT_EQ(image.pixelColor(40, 12), kCellColors[c.image]) << c.what;
        // The corner margin is kept unstretched, so the 2x2 white corner stays 2x2 and clear.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << c.what;
        EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0) << c.what;
        // (2,2) is the first pixel past the white corner and must keep the cell colour, which
        // shows the corner was not scaled up.
        EXPECT_EQ(image.pixelColor(2, 2), kCellColors[c.image]) << c.what;
        // (79,23) is the bottom-right pixel; that corner of the cell has no white, so it shows the
        // plain colour.
        EXPECT_EQ(image.pixelColor(79, 23), kCellColors[c.image]) << c.what;
    }
}

// The leftmost column where the caption's pixels differ from the blank button.
int TextLeft(const QImage& withText, const QImage& blank) {
    // Columns form the outer loop, so the first differing pixel found in any row gives the
    // leftmost x.
    for (int x = 0; x < withText.width(); ++x) {
        for (int y = 0; y < withText.height(); ++y) {
            if (withText.pixel(x, y) != blank.pixel(x, y)) return x;
        }
    }
    return -1;
}

TEST(WBButton, ThePressedCaptionMovesFivePixelsRight) {
    std::unique_ptr<CWBButton> button(MakeButton(QStringLiteral("OK")));
    std::unique_ptr<CWBButton> blank(MakeButton(QString()));
    // Each captioned rendering is compared with a blank button in the same state, so only the
    // caption's pixels differ.
    const int focused = TextLeft(button->RenderState(true, false, true, false), blank->RenderState(true, false, true, false));
    const int pressed = TextLeft(button->RenderState(true, true, true, false), blank->RenderState(true, true, true, false));
    // A value above 0 rules out a missing caption (-1) and a caption that starts at the very edge.
    ASSERT_GT(focused, 0);
    EXPECT_EQ(pressed - focused, 5);
}

// The darkest ink in the image: the least, over all pixels, of the brightest channel.
int DarkestInk(const QImage& image) {
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only opaque pixels count, so the transparent corners cannot pull the result down;
            // black text gives a value near 0.
            if (c.alpha() == 255) darkest = std::min(darkest, std::max({c.red(), c.green(), c.blue()}));
        }
    }
    return darkest;
}

TEST(WBButton, DisabledCaptionIsGrey) {
    std::unique_ptr<CWBButton> button(MakeButton(QStringLiteral("MMMM")));
    button->SetTextColor(QColor(0, 0, 0));
    EXPECT_LT(DarkestInk(button->RenderState(false, false, true, false)), 40);
    // The system grey (109) on the light disabled face: never darker than the grey itself.
    const int disabled = DarkestInk(button->RenderState(false, false, false, false));
    // The range lies above black ink and below the light disabled face.
    EXPECT_GE(disabled, 105);
    EXPECT_LT(disabled, 160);
}

TEST(WBButton, ThePressedIconMovesTwoPixels) {
    QPixmap mark(8, 8);
    // Magenta appears in no strip cell, so the first magenta pixel found is the icon's top-left.
    mark.fill(QColor(255, 0, 255));
    std::unique_ptr<CWBButton> button(MakeButton(QString()));
    button->setIcon(QIcon(mark));
    button->setIconSize(QSize(8, 8));
    auto markAt = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) == QColor(255, 0, 255)) return QPoint(x, y);
            }
        }
        return QPoint(-1, -1);
    };
    const QPoint up = markAt(button->RenderState(true, false, true, false));
    const QPoint down = markAt(button->RenderState(true, true, true, false));
    ASSERT_NE(up, QPoint(-1, -1));
    // A press shifts the icon two pixels right and two pixels down.
    EXPECT_EQ(down - up, QPoint(2, 2));
}

TEST(WBButton, TheLiveButtonFollowsFocusAndPress) {
    QWidget window;
    window.setGeometry(300, 300, 200, 60);  // away from where the pointer rests
    CWBButton* button = MakeButton(QStringLiteral("OK"));
    button->setParent(&window);
    button->move(10, 30);
    CWBButton* other = MakeButton(QStringLiteral("X"));
    other->setParent(&window);
    other->move(100, 30);
    window.show();
    // Focus is only given inside the active window, so the window is activated and the test waits
    // for that first.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    // With focus on the other button and the pointer away, this one shows the normal image.
    EXPECT_EQ(button->CurrentImage(), CWBButton::kImgNormal);
    button->setFocus();
    EXPECT_EQ(button->CurrentImage(), CWBButton::kImgFocused);
    button->setDown(true);
    EXPECT_EQ(button->CurrentImage(), CWBButton::kImgPressed);
    // The press is released and focus is moved away, so the disabled image is checked with no
    // other state in play.
    button->setDown(false);
    other->setFocus();
    button->setEnabled(false);
    EXPECT_EQ(button->CurrentImage(), CWBButton::kImgDisabled);
}

TEST(WBButton, RefusesAStripWithoutImages) {
    CWBButton button;
    // A null image and a count of zero are both refused.
    EXPECT_FALSE(button.LoadBitmaps(QImage(), 5));
    EXPECT_FALSE(button.LoadBitmaps(TestStrip(), 0));
    // The button keeps its earlier skin.
    button.resize(80, 24);
    // A non-transparent centre shows that the button still draws a face after the failed loads.
    EXPECT_NE(button.RenderState(false, false, true, false).pixelColor(40, 12).alpha(), 0);
}

}  // namespace
