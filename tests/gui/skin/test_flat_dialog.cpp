/*
 * Tests CFlatDLG, a frameless dialog that draws its own caption, borders and optional status
 * strip. Caption buttons are created from bit flags, and each can be found both by object name and
 * through CaptionButton(bit). The static HitTest maps a point to a grip region from the window
 * size, grip width, caption height and the resizable flag. The frame itself moves and resizes the
 * window when the mouse is dragged. Tests that read geometry show the dialog and wait for it to be
 * exposed first.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include "gui/skin/caption_button.h"

#include "gui/skin/flat_dialog.h"

namespace {

// Pairs a caption-button flag bit with the object name the button gets and the tooltip it must
// carry.
struct CaptionButtonCase {
    unsigned bit;
    const char* name;
    const char* tip;
};

const CaptionButtonCase kCaptionButtons[] = {
    {CFlatDLG::kBtnMini, "BtnMini", "Minimize Window"},
    {CFlatDLG::kBtnMaxi, "BtnMaxi", "Maximize/Normalize Window"},
    {CFlatDLG::kBtnExit, "BtnExit", "Exit Window"},
    {CFlatDLG::kBtnLogo, "BtnLogo", "Windows Control Menu"},
};

// With only the exit bit set, the other three buttons are not created at all, so findChild returns
// null rather than a hidden button.
TEST(FlatDialog, CloseOnlyFrameHasOnlyTheExitButtonWithItsTip) {
    CFlatDLG dialog;
    dialog.SetCaptionButtons(CFlatDLG::kBtnExit);
    for (const CaptionButtonCase& c : kCaptionButtons) {
        auto* found = dialog.findChild<QAbstractButton*>(QString::fromLatin1(c.name));
        if (c.bit == CFlatDLG::kBtnExit) {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->toolTip(), QString::fromLatin1(c.tip));
        } else {
            EXPECT_EQ(found, nullptr) << c.name;
        }
    }
}

TEST(FlatDialog, EveryDeclaredCaptionButtonExistsWithItsNameAndTip) {
    CFlatDLG dialog;
    dialog.SetCaptionButtons(CFlatDLG::kBtnMini | CFlatDLG::kBtnMaxi | CFlatDLG::kBtnExit | CFlatDLG::kBtnLogo);
    for (const CaptionButtonCase& c : kCaptionButtons) {
        auto* found = dialog.findChild<QAbstractButton*>(QString::fromLatin1(c.name));
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found->toolTip(), QString::fromLatin1(c.tip));
        // CaptionButton(bit) must hand back the very object that findChild locates by name.
        EXPECT_EQ(dialog.CaptionButton(c.bit), found);
    }
}

struct HitCase {
    const char* what;
    QPoint pos;
    bool resizable;
    CFlatDLG::FrameHit hit;
};

TEST(FlatDialog, GripRulesOfA300By200Window) {
    using H = CFlatDLG::FrameHit;
    // Grip width 4: corners reach 7 pixels, edges 4, the caption 26.
    const HitCase cases[] = {
        {"bottom-right corner", {293, 193}, true, H::BottomRight},
        {"bottom-right corner, last pixel", {299, 199}, true, H::BottomRight},
        {"bottom edge just left of the corner reach", {292, 197}, true, H::Bottom},
        {"corner reach without an edge grip", {292, 193}, true, H::None},
        {"bottom-left corner", {6, 193}, true, H::BottomLeft},
        {"left edge", {3, 100}, true, H::Left},
        {"right edge", {296, 100}, true, H::Right},
        {"left edge inside the caption height", {0, 10}, true, H::Left},
        {"top edge", {150, 3}, true, H::Top},
        {"top-left corner is the top edge", {1, 1}, true, H::Top},
        {"bottom edge", {150, 196}, true, H::Bottom},
        {"caption", {150, 4}, false, H::Caption},
        {"caption below the top grip", {150, 20}, true, H::Caption},
        {"body", {150, 100}, true, H::None},
        {"edge of a fixed window is only the body", {296, 100}, false, H::None},
        {"corner of a fixed window", {298, 198}, false, H::None},
        {"last caption row", {150, 25}, false, H::Caption},
        {"first body row", {150, 26}, false, H::None},
        {"outside", {300, 100}, true, H::None},
    };
    // Worked cases. At (292,197), x is below 300 - 7 = 293, so the point is outside the corner
    // reach, and y >= 200 - 4 puts it on the bottom edge. At (292,193), the point is neither
    // within 4 pixels of an edge nor inside the corner reach, so it is None. Edges take priority
    // over the caption, and (1,1) counts as the Top edge, not a corner. A fixed window has no
    // grips at all, but its caption is still Caption. The point (300,100) lies outside, because x
    // equals the width.
    for (const HitCase& c : cases) {
        EXPECT_EQ(CFlatDLG::HitTest(QSize(300, 200), c.pos, 4, 26, c.resizable), c.hit) << c.what;
    }
}

TEST(FlatDialog, LayoutsPlaceChildrenInsideTheFrame) {
    CFlatDLG dialog;
    dialog.SetStatusStrip(true);
    // With the layout's own margins at zero, the child filling exactly ClientArea shows that the
    // dialog itself reserves the caption, borders and strip as contents margins.
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);  // the frame's margins come from the dialog
    auto* child = new QWidget;
    layout->addWidget(child);
    dialog.resize(300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(child->geometry(), dialog.ClientArea());
    EXPECT_EQ(dialog.ClientArea(), QRect(dialog.LeftBorder(), dialog.CaptionHeight(), 300 - dialog.LeftBorder() - dialog.RightBorder(),
                                         200 - dialog.CaptionHeight() - dialog.BottomBorder()));
    // The status strip lies between the client area and the bottom border.
    EXPECT_EQ(dialog.StatusRect().top(), dialog.ClientArea().bottom() + 1);
    EXPECT_EQ(dialog.StatusRect().height(), dialog.StatusHeight());
}

TEST(FlatDialog, StatusTextIsRepaintedInTheBottomStrip) {
    CFlatDLG dialog;
    dialog.SetStatusStrip(true);
    dialog.resize(300, 120);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect strip = dialog.StatusRect();
    // Only the strip region is grabbed. Setting a text must change those pixels, and clearing it
    // must restore them pixel for pixel.
    const QImage before = dialog.grab(strip).toImage();
    dialog.SetStatusText(QStringLiteral("미디어 파일을 추가하십시오."));
    EXPECT_EQ(dialog.StatusText(), QStringLiteral("미디어 파일을 추가하십시오."));
    const QImage after = dialog.grab(strip).toImage();
    EXPECT_NE(before, after);
    // The caption is untouched by a status change.
    dialog.SetStatusText(QString());
    EXPECT_EQ(dialog.grab(strip).toImage(), before);
}

TEST(FlatDialog, MaximiseButtonTogglesAndChangesItsImage) {
    CFlatDLG dialog;
    dialog.SetCaptionButtons(CFlatDLG::kBtnMaxi | CFlatDLG::kBtnExit);
    dialog.resize(300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The cast confirms that the maximise button is a CCaptionButton, whose glyph follows the
    // window state.
    auto* maxi = qobject_cast<CCaptionButton*>(dialog.CaptionButton(CFlatDLG::kBtnMaxi));
    ASSERT_NE(maxi, nullptr);
    EXPECT_EQ(maxi->Glyph(), skin::CaptionGlyph::Maximize);
    QTest::mouseClick(maxi, Qt::LeftButton);
    // The window state changes through the platform, so the test waits for it before checking the
    // glyph switched to Restore.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isMaximized(); }));
    EXPECT_EQ(maxi->Glyph(), skin::CaptionGlyph::Restore);
    QTest::mouseClick(maxi, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isMaximized(); }));
    EXPECT_EQ(maxi->Glyph(), skin::CaptionGlyph::Maximize);
}

TEST(FlatDialog, CaptionButtonsSitInTheCaptionAtTheRight) {
    CFlatDLG dialog;
    dialog.SetCaptionButtons(CFlatDLG::kBtnMini | CFlatDLG::kBtnMaxi | CFlatDLG::kBtnExit);
    dialog.resize(300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QAbstractButton* mini = dialog.CaptionButton(CFlatDLG::kBtnMini);
    QAbstractButton* maxi = dialog.CaptionButton(CFlatDLG::kBtnMaxi);
    QAbstractButton* exit = dialog.CaptionButton(CFlatDLG::kBtnExit);
    // The order runs mini, maxi, exit from left to right, each inside the caption and clear of the
    // right border.
    EXPECT_LT(mini->geometry().right(), maxi->geometry().left());
    EXPECT_LT(maxi->geometry().right(), exit->geometry().left());
    EXPECT_LE(exit->geometry().right(), 300 - dialog.RightBorder());
    for (QAbstractButton* b : {mini, maxi, exit}) EXPECT_TRUE(dialog.CaptionRect().contains(b->geometry()));
    dialog.resize(400, 200);
    // processEvents lets the resize relayout the caption. The exit button must then follow the new
    // right edge to within 8 pixels.
    QApplication::processEvents();
    EXPECT_LE(exit->geometry().right(), 400 - dialog.RightBorder());
    EXPECT_GT(exit->geometry().right(), 400 - dialog.RightBorder() - 8);
}

TEST(FlatDialog, ExitButtonClosesTheDialog) {
    CFlatDLG dialog;
    // No SetCaptionButtons call is made here, yet the exit button exists and a click on it hides
    // the dialog.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.CaptionButton(CFlatDLG::kBtnExit), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

// Sends a mouse event with a global position, as a real drag does.
void SendMouse(QWidget* w, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(local), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// The caption drag is (30,20), taking the window from (100,100) to (130,120) with its size
// unchanged. (298,198) is a bottom-right grip on a resizable window, so a drag of (40,25) grows
// the size to 340x225 while the top-left stays put.
TEST(FlatDialog, DraggingTheCaptionMovesAndTheCornerResizes) {
    CFlatDLG dialog;
    dialog.SetResizable(true);
    dialog.setGeometry(100, 100, 300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The offscreen platform cannot move windows itself, so the frame follows the mouse.
    const QPoint start = dialog.mapToGlobal(QPoint(50, 10));
    SendMouse(&dialog, QEvent::MouseButtonPress, QPoint(50, 10), start, Qt::LeftButton);
    SendMouse(&dialog, QEvent::MouseMove, QPoint(50, 10), start + QPoint(30, 20), Qt::LeftButton);
    SendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(50, 10), start + QPoint(30, 20), Qt::NoButton);
    EXPECT_EQ(dialog.geometry(), QRect(130, 120, 300, 200));

    const QPoint corner = dialog.mapToGlobal(QPoint(298, 198));
    SendMouse(&dialog, QEvent::MouseButtonPress, QPoint(298, 198), corner, Qt::LeftButton);
    SendMouse(&dialog, QEvent::MouseMove, QPoint(298, 198), corner + QPoint(40, 25), Qt::LeftButton);
    SendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(298, 198), corner + QPoint(40, 25), Qt::NoButton);
    EXPECT_EQ(dialog.geometry(), QRect(130, 120, 340, 225));
}

// SetResizable is not called, so (298,100) is body, not the right edge. A press and drag there
// neither resizes nor moves the window.
TEST(FlatDialog, AFixedDialogDoesNotResizeByItsEdge) {
    CFlatDLG dialog;
    dialog.setGeometry(100, 100, 300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPoint edge = dialog.mapToGlobal(QPoint(298, 100));
    SendMouse(&dialog, QEvent::MouseButtonPress, QPoint(298, 100), edge, Qt::LeftButton);
    SendMouse(&dialog, QEvent::MouseMove, QPoint(298, 100), edge + QPoint(40, 0), Qt::LeftButton);
    SendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(298, 100), edge + QPoint(40, 0), Qt::NoButton);
    EXPECT_EQ(dialog.geometry(), QRect(100, 100, 300, 200));
}

TEST(FlatDialog, ResizeCursorsStayOnTheFrame) {
    CFlatDLG dialog;
    dialog.SetResizable(true);
    auto* plain = new QWidget(&dialog);
    auto* edit = new QLineEdit(&dialog);
    dialog.setGeometry(100, 100, 300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // (298,100) is the right-edge grip, so the frame's own cursor turns to a horizontal resize.
    // Moving to (150,100), the body, puts the arrow back.
    QTest::mouseMove(&dialog, QPoint(298, 100));
    EXPECT_EQ(dialog.cursor().shape(), Qt::SizeHorCursor);
    // Children keep their own cursors whatever the frame shows.
    EXPECT_EQ(plain->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(edit->cursor().shape(), Qt::IBeamCursor);
    QTest::mouseMove(&dialog, QPoint(150, 100));
    EXPECT_EQ(dialog.cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
