// A question or message in the program's own frame: the title in the caption strip, the icon and
// the text on the dialog's body, and skinned buttons with Qt's standard texts (in Korean once
// Qt's Korean texts are installed). Esc and the close button give the cautious answer.
#pragma once

#include <QString>
#include <vector>

#include "app/user_prompt.h"
#include "gui/skin/flat_dialog.h"

class CStaticTrans;
class CWBButton;
class QLabel;

class CMessageDialog : public CFlatDLG {
    Q_OBJECT

public:
    CMessageDialog(const QString& text, const QString& title, PromptButtons buttons, PromptIcon icon,
                   QWidget* parent = nullptr);

    // The answer after the dialog closed: the button pressed, or the cautious one.
    PromptAnswer Answer() const { return m_answer; }
    // The buttons in their order on screen (left to right), with the answer each gives.
    const std::vector<std::pair<CWBButton*, PromptAnswer>>& Buttons() const { return m_buttons; }
    CStaticTrans* TextLabel() const { return m_text; }

public slots:
    void reject() override;

private:
    void AddButton(int standard, PromptAnswer answer);

    PromptButtons m_kind;
    PromptAnswer m_answer;
    CStaticTrans* m_text = nullptr;
    QLabel* m_icon = nullptr;
    std::vector<std::pair<CWBButton*, PromptAnswer>> m_buttons;
};

// The answer given when the dialog is closed without a button.
PromptAnswer CautiousAnswer(PromptButtons buttons);
