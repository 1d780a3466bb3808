/*
 * Each prompt runs as a modal CMessageDialog. Ask decodes text and title from the local 8-bit
 * encoding and returns the dialog's answer once exec returns.
 */
#include "gui/skin/message_prompt.h"

#include <QString>

#include "gui/skin/message_dialog.h"

namespace {

QString FromNarrow(std::string_view text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

PromptAnswer CMessagePrompt::Ask(std::string_view text, std::string_view title, PromptButtons buttons,
                                 PromptIcon icon) {
    CMessageDialog dialog(FromNarrow(text), FromNarrow(title), buttons, icon, m_parent.data());
    dialog.exec();
    return dialog.Answer();
}
