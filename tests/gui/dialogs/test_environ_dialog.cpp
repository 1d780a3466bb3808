// The settings dialog on the offscreen platform: its texts, the two radio groups in and out, OK,
// Cancel and Enter on Cancel.
#include <gtest/gtest.h>

#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include "gui/dialogs/environ_dialog.h"
#include "gui/skin/wb_button.h"
#include "settings/main_settings.h"

namespace {

// CEnviron holds the two ints by reference: the drag-out choice (0 to 2) and the related-file
// choice (0 or 1).
TEST(EnvironDialog, FrameAndTexts) {
    int32_t drag = 0, with = 0;
    CEnviron dialog(drag, with);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("프로그램 설정"));
    EXPECT_EQ(dialog.size(), QSize(190, 186));
    // The caption shows the exit button alone.
    EXPECT_EQ(dialog.CaptionButtonSet(), static_cast<unsigned>(CFlatDLG::kBtnExit));
    const struct {
        QRadioButton* button;
        const char* text;
    } radios[] = {{dialog.DragOutButton(0), "목적폴더로 파일 이동"},
                  {dialog.DragOutButton(1), "목적폴더로 파일 복사"},
                  {dialog.DragOutButton(2), "아무처리 안함"},
                  {dialog.WithFileButton(0), "연관 파일도 함께 처리"},
                  {dialog.WithFileButton(1), "미디어 파일만 처리"}};
    for (const auto& r : radios) {
        ASSERT_NE(r.button, nullptr) << r.text;
        EXPECT_EQ(r.button->text(), QString::fromUtf8(r.text));
    }
    // The two group labels are found by their object names.
    auto* label1 = dialog.findChild<QLabel*>(QStringLiteral("Static1044"));
    auto* label2 = dialog.findChild<QLabel*>(QStringLiteral("Static1049"));
    ASSERT_TRUE(label1 && label2);
    EXPECT_EQ(label1->text(), QStringLiteral("파일 드래그-아웃 처리"));
    EXPECT_EQ(label2->text(), QStringLiteral("파일 이동/복사 할때.."));
    EXPECT_EQ(dialog.OkButton()->text(), QStringLiteral("확 인(&Y)"));
    EXPECT_EQ(dialog.CancelButton()->text(), QStringLiteral("취 소(&C)"));
    // Everything lies inside the frame.
    for (QWidget* w : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->isWindow() || w->objectName().startsWith(QStringLiteral("Btn"))) continue;
        EXPECT_TRUE(dialog.ClientArea().contains(w->geometry())) << w->metaObject()->className();
    }
}

// For all six combinations, exactly the radio whose index equals the passed value starts checked.
TEST(EnvironDialog, OpensWithTheGivenChoices) {
    for (int32_t drag : {0, 1, 2}) {
        for (int32_t with : {0, 1}) {
            int32_t d = drag, w = with;
            CEnviron dialog(d, w);
            for (int v = 0; v <= 2; ++v) EXPECT_EQ(dialog.DragOutButton(v)->isChecked(), v == drag) << drag << "," << v;
            for (int v = 0; v <= 1; ++v) EXPECT_EQ(dialog.WithFileButton(v)->isChecked(), v == with) << with << "," << v;
        }
    }
}

TEST(EnvironDialog, OkCopiesTheClickedChoicesBack) {
    int32_t drag = 0, with = 0;
    CEnviron dialog(drag, with);
    dialog.show();
    QTest::mouseClick(dialog.DragOutButton(2), Qt::LeftButton);
    QTest::mouseClick(dialog.WithFileButton(1), Qt::LeftButton);
    EXPECT_TRUE(dialog.DragOutButton(2)->isChecked());
    EXPECT_FALSE(dialog.DragOutButton(0)->isChecked());
    EXPECT_EQ(drag, 0);  // nothing changes before OK
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    // OK writes the checked indices back into the referenced ints.
    EXPECT_EQ(drag, 2);
    EXPECT_EQ(with, 1);
}

// Cancel leaves the values as they were, even though other radios were clicked.
TEST(EnvironDialog, CancelLeavesTheValues) {
    int32_t drag = 1, with = 1;
    CEnviron dialog(drag, with);
    dialog.show();
    QTest::mouseClick(dialog.DragOutButton(0), Qt::LeftButton);
    QTest::mouseClick(dialog.WithFileButton(0), Qt::LeftButton);
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(drag, 1);
    EXPECT_EQ(with, 1);
}

// Return with focus on Cancel rejects and keeps 0. Return on a radio button accepts and writes
// back the clicked choice.
TEST(EnvironDialog, EnterOnCancelCancelsAndEnterElsewhereConfirms) {
    {
        int32_t drag = 0, with = 0;
        CEnviron dialog(drag, with);
        dialog.show();
        QTest::mouseClick(dialog.DragOutButton(1), Qt::LeftButton);
        dialog.CancelButton()->setFocus();
        QTest::keyClick(dialog.CancelButton(), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(drag, 0);
    }
    {
        int32_t drag = 0, with = 0;
        CEnviron dialog(drag, with);
        dialog.show();
        QTest::mouseClick(dialog.DragOutButton(1), Qt::LeftButton);
        dialog.DragOutButton(1)->setFocus();
        QTest::keyClick(dialog.DragOutButton(1), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(drag, 1);
    }
}

// 7 matches no drag-out radio, so none starts checked, and OK leaves 7 as it is. with is 1 and
// stays 1.
TEST(EnvironDialog, StoredValueOutsideTheGroupSurvivesOk) {
    int32_t drag = 7, with = 1;
    CEnviron dialog(drag, with);
    for (int v = 0; v <= 2; ++v) EXPECT_FALSE(dialog.DragOutButton(v)->isChecked());
    dialog.show();
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(drag, 7);
    EXPECT_EQ(with, 1);
}

}  // namespace
