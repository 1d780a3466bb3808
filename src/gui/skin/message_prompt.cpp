#include "gui/skin/message_prompt.h"

#include <QMessageBox>
#include <QString>

namespace {

QString FromNarrow(std::string_view text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

PromptAnswer CMessagePrompt::Ask(std::string_view text, std::string_view title, PromptButtons buttons,
                                 PromptIcon icon) {
    QMessageBox::StandardButtons shown = QMessageBox::Ok;
    if (buttons == PromptButtons::kYesNo) shown = QMessageBox::Yes | QMessageBox::No;
    if (buttons == PromptButtons::kYesNoCancel) shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    const QMessageBox::Icon shape = icon == PromptIcon::kQuestion ? QMessageBox::Question
                                    : icon == PromptIcon::kStop   ? QMessageBox::Critical
                                                                  : QMessageBox::Warning;
    QMessageBox box(shape, FromNarrow(title),
                    FromNarrow(text), shown, m_parent.data());
    switch (box.exec()) {
        case QMessageBox::Yes: return PromptAnswer::kYes;
        case QMessageBox::No: return PromptAnswer::kNo;
        case QMessageBox::Cancel: return PromptAnswer::kCancel;
        case QMessageBox::Ok: return PromptAnswer::kOk;
        default:
            // Closed by the window's close button or Esc: the cautious answer.
            if (buttons == PromptButtons::kOk) return PromptAnswer::kOk;
            return buttons == PromptButtons::kYesNoCancel ? PromptAnswer::kCancel : PromptAnswer::kNo;
    }
}
