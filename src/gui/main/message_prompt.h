// Questions and messages of the core's commands shown as message boxes over a window. Tests swap
// in their own IUserPrompt to answer them.
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/user_prompt.h"

class CMessagePrompt : public IUserPrompt {
public:
    explicit CMessagePrompt(QWidget* parent) : m_parent(parent) {}
    PromptAnswer Ask(std::string_view text, std::string_view title, PromptButtons buttons, PromptIcon icon) override;

private:
    QPointer<QWidget> m_parent;
};
