// The search window as a person sees it: a word field that shows where to type, and every
// control inside the window above its status strip.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/list_document.h"
#include "gui/dialogs/find_media_dialog.h"
#include "gui/skin/skin_colors.h"
#include "store/sect_info.h"

namespace {

TEST(FindMediaDialog, TheWordFieldIsSeenBeforeAnythingIsTyped) {
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    CListDocument document(store);
    CFindMedia dialog(document, {});
    dialog.show();
    QTest::qWait(20);
    const QImage shot = dialog.grab().toImage();
    const QRect field = dialog.WordBox()->geometry();
    // Its inside is filled in a colour of its own and its edge drawn in the frame's blue, both
    // apart from the body behind the controls.
    const QColor inside = shot.pixelColor(field.center().x(), field.top() + 3);
    const QColor edge = shot.pixelColor(field.center().x(), field.top());
    EXPECT_NE(inside, dialog.BodyColor());
    EXPECT_EQ(inside, skin::kRowLight);
    EXPECT_EQ(edge, skin::kFrameBlue);
    EXPECT_TRUE(dialog.WordBox()->hasFocus());
}

TEST(FindMediaDialog, ControlsStayInsideTheWindowAboveTheStatusStrip) {
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    CListDocument document(store);
    CFindMedia dialog(document, {});
    dialog.show();
    const QRect inside = dialog.ClientArea();
    EXPECT_TRUE(inside.contains(dialog.WordBox()->geometry()));
    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    int checked = 0;
    for (QPushButton* button : buttons) {
        if (button->text().isEmpty()) continue;  // the caption's close button
        EXPECT_TRUE(inside.contains(button->geometry())) << button->text().toStdString();
        EXPECT_LT(button->geometry().bottom(), dialog.StatusRect().top()) << button->text().toStdString();
        ++checked;
    }
    EXPECT_EQ(checked, 3) << "search, reset and OK";
}

}  // namespace
