/*
 * Shows one modal QMessageBox for a question from the core and turns the clicked button into a
 * PromptAnswer. The text and title arrive as UTF-8 views with explicit sizes, so they need no
 * terminating null.
 */
#include "gui/main/message_prompt.h"

#include <QMessageBox>

PromptAnswer CMessagePrompt::Ask(std::string_view text, std::string_view title, PromptButtons buttons, PromptIcon icon) {
    // Only kQuestion gets the question icon and every other icon shows as a warning; m_parent is a
    // QPointer, so a deleted parent reads as null and the box opens without one.
    QMessageBox box(icon == PromptIcon::kQuestion ? QMessageBox::Question : QMessageBox::Warning,
                    QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::NoButton,
                    m_parent.data());
    switch (buttons) {
        case PromptButtons::kOk: box.setStandardButtons(QMessageBox::Ok); break;
        case PromptButtons::kYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case PromptButtons::kYesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Yes: return PromptAnswer::kYes;
        case QMessageBox::No: return PromptAnswer::kNo;
        case QMessageBox::Cancel: return PromptAnswer::kCancel;
        // Ok lands here: with kOk it gives kOk, and for the other button sets any result not
        // matched above counts as Cancel.
        default: return buttons == PromptButtons::kOk ? PromptAnswer::kOk : PromptAnswer::kCancel;
    }
}
