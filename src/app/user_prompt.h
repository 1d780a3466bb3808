// Questions and messages to the user, asked through an interface so that the commands run the
// same under the window, the command-line tool and the tests.
#pragma once

#include <string_view>

enum class PromptButtons { kOk, kYesNo, kYesNoCancel };
enum class PromptIcon { kExclamation, kQuestion, kStop };
enum class PromptAnswer { kOk, kYes, kNo, kCancel };

class IUserPrompt {
public:
    virtual ~IUserPrompt() = default;
    // Shows `text` titled `title` with the buttons and icon; the button the user chose.
    virtual PromptAnswer Ask(std::string_view text, std::string_view title, PromptButtons buttons,
                             PromptIcon icon) = 0;
};

// A message with an OK button and the exclamation icon; nothing without a prompt.
inline void ShowWarning(IUserPrompt* prompt, std::string_view text, std::string_view title) {
    if (prompt) prompt->Ask(text, title, PromptButtons::kOk, PromptIcon::kExclamation);
}

// A question; without a prompt nobody can agree, so the answer is the cautious one (no, or
// cancel where cancel is offered).
inline PromptAnswer AskQuestion(IUserPrompt* prompt, std::string_view text, std::string_view title,
                                PromptButtons buttons) {
    if (prompt) return prompt->Ask(text, title, buttons, PromptIcon::kQuestion);
    return buttons == PromptButtons::kYesNoCancel ? PromptAnswer::kCancel : PromptAnswer::kNo;
}
