// The window side of IUserPrompt: each question or message is a modal skinned message dialog
// over a parent window, with the title, text, buttons and icon asked for.
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/user_prompt.h"

class CMessagePrompt : public IUserPrompt {
public:
    explicit CMessagePrompt(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }

    PromptAnswer Ask(std::string_view text, std::string_view title, PromptButtons buttons, PromptIcon icon) override;

private:
    QPointer<QWidget> m_parent;
};
