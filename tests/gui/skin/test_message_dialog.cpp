// Questions and messages in the program's frame, with Qt's standard buttons in Korean.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QRegularExpression>
#include <QTimer>

#include "gui/skin/message_dialog.h"
#include "gui/skin/message_prompt.h"
#include "gui/skin/qt_korean_texts.h"
#include "gui/skin/static_trans.h"
#include "gui/skin/wb_button.h"

namespace {

// Texts come out in the order of Buttons(), which holds each button paired with the answer it
// gives.
QStringList Texts(const CMessageDialog& dialog) {
    QStringList texts;
    for (const auto& [button, answer] : dialog.Buttons()) texts << button->text();
    return texts;
}

TEST(MessageDialog, StandardButtonsSpeakKoreanOnceQtsTextsAreInstalled) {
    // The install fails when Qt's Korean translation file cannot be found. The streamed message
    // names the file the test needs.
    ASSERT_TRUE(InstallQtKoreanTexts(*QCoreApplication::instance())) << "qtbase_ko.qm from qt6-translations-l10n";
    const struct {
        PromptButtons buttons;
        QStringList texts;
    } cases[] = {
        {PromptButtons::kOk, {"확인"}},
        {PromptButtons::kYesNo, {"예", "아니요"}},
        {PromptButtons::kYesNoCancel, {"예", "아니요", "취소"}},
    };
    for (const auto& c : cases) {
        CMessageDialog dialog(QStringLiteral("본문"), QStringLiteral("제목"), c.buttons, PromptIcon::kQuestion);
        QStringList shown = Texts(dialog);
        // The texts carry their mnemonic, as "예(&Y)": compare without it.
        for (QString& text : shown) text.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
        EXPECT_EQ(shown, c.texts);
    }
}

TEST(MessageDialog, IsFramedBySkinWithTitleTextAndIcon) {
    CMessageDialog dialog(QStringLiteral("선택한 미디어 박스를 삭제하시겠습니까?"), QStringLiteral("삭제 확인"),
                          PromptButtons::kYesNo, PromptIcon::kQuestion);
    // The title stays as the window title even without a system frame, and the skin draws it in
    // the caption.
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint) << "the program draws its own frame";
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("삭제 확인"));
    EXPECT_EQ(dialog.TextLabel()->text(), QStringLiteral("선택한 미디어 박스를 삭제하시겠습니까?"));
    dialog.show();
    QTest::qWait(20);
    // Buttons and text lie inside the frame, below the caption and above the bottom border.
    const QRect inside = dialog.ClientArea();
    EXPECT_TRUE(inside.contains(dialog.TextLabel()->geometry()));
    // Each pair's answer is unused here; only where the button lies matters.
    for (const auto& [button, answer] : dialog.Buttons()) EXPECT_TRUE(inside.contains(button->geometry()));
}

TEST(MessageDialog, EachButtonGivesItsAnswerAndEscTheCautiousOne) {
    const struct {
        PromptButtons buttons;
        // -1 means Esc. Esc gives No for Yes/No, Cancel for Yes/No/Cancel, and Ok when only OK is
        // shown.
        int press;  // button index, -1 for Esc
        PromptAnswer answer;
    } cases[] = {
        {PromptButtons::kYesNo, 0, PromptAnswer::kYes},        {PromptButtons::kYesNo, 1, PromptAnswer::kNo},
        {PromptButtons::kYesNo, -1, PromptAnswer::kNo},        {PromptButtons::kYesNoCancel, 1, PromptAnswer::kNo},
        {PromptButtons::kYesNoCancel, -1, PromptAnswer::kCancel}, {PromptButtons::kOk, -1, PromptAnswer::kOk},
    };
    for (const auto& c : cases) {
        CMessageDialog dialog(QStringLiteral("?"), QStringLiteral("t"), c.buttons, PromptIcon::kExclamation);
        // The single shot is queued before exec() and uses the dialog as its context, so it runs
        // inside exec's own event loop. The queued press or key then ends that loop.
        QTimer::singleShot(0, &dialog, [&] {
            if (c.press < 0)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog.Buttons()[static_cast<std::size_t>(c.press)].first, Qt::LeftButton);
        });
        dialog.exec();
        EXPECT_EQ(dialog.Answer(), c.answer) << c.press;
    }
}

TEST(MessagePrompt, AsksThroughTheSkinnedDialog) {
    CMessagePrompt prompt(nullptr);
    // Ask builds and runs its own dialog, so the timer searches the top-level widgets for a
    // visible CMessageDialog. It clicks the first button, which is Yes for kYesNo.
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<CMessageDialog*>(top); dialog && dialog->isVisible())
                QTest::mouseClick(dialog->Buttons().front().first, Qt::LeftButton);
    });
    EXPECT_EQ(prompt.Ask("삭제할까요?", "삭제 확인", PromptButtons::kYesNo, PromptIcon::kQuestion), PromptAnswer::kYes);
}

}  // namespace
