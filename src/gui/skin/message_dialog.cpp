/*
 * Builds the modal message dialog on the skinned frame: the constructor puts the icon and text in
 * a row above a centred row of fixed-size buttons, each made by AddButton with a standard Qt
 * button text. A button's click stores its answer in m_answer and accepts. reject, reached by Esc,
 * overwrites m_answer with CautiousAnswer of the dialog's button kind. m_answer also starts at
 * that cautious answer, so Answer reads a defined value either way.
 */
#include "gui/skin/message_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "gui/skin/static_trans.h"
#include "gui/skin/ui_font.h"
#include "gui/skin/wb_button.h"

namespace {

constexpr int kButtonWidth = 76;
constexpr int kButtonHeight = 22;
constexpr int kIconSize = 32;
constexpr int kMinTextWidth = 220;

// Any icon other than question or stop gets the warning pixmap.
QStyle::StandardPixmap IconOf(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::kQuestion: return QStyle::SP_MessageBoxQuestion;
        case PromptIcon::kStop: return QStyle::SP_MessageBoxCritical;
        default: return QStyle::SP_MessageBoxWarning;
    }
}

// The standard button's text as Qt gives it, translated when Qt's Korean texts are installed.
QString StandardText(int standard) {
    // The temporary box holds only that one button, and its text is read back from it; box and
    // button are destroyed on return, so only the returned QString remains.
    QDialogButtonBox box(static_cast<QDialogButtonBox::StandardButton>(standard));
    const QPushButton* button = box.button(static_cast<QDialogButtonBox::StandardButton>(standard));
    return button ? button->text() : QString();
}

}  // namespace

// Cancel when the dialog has one, otherwise No; a lone OK can only answer OK. For example,
// kYesNoCancel gives kCancel and kYesNo gives kNo.
PromptAnswer CautiousAnswer(PromptButtons buttons) {
    switch (buttons) {
        case PromptButtons::kOk: return PromptAnswer::kOk;
        case PromptButtons::kYesNoCancel: return PromptAnswer::kCancel;
        default: return PromptAnswer::kNo;
    }
}

CMessageDialog::CMessageDialog(const QString& text, const QString& title, PromptButtons buttons, PromptIcon icon,
                               QWidget* parent)
    : CFlatDLG(parent), m_kind(buttons), m_answer(CautiousAnswer(buttons)) {
    SetCaptionButtons(CFlatDLG::kBtnExit);
    SetTitle(title);
    SetCaptionFont(UiFont(12));
    SetResizable(false);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("MessageIcon"));
    // The icon is rendered at 32 by 32 and the label is fixed to that size, so the body row is
    // never shorter than the icon.
    m_icon->setPixmap(style()->standardIcon(IconOf(icon)).pixmap(kIconSize, kIconSize));
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_text = new CStaticTrans(text, this);
    m_text->setObjectName(QStringLiteral("MessageText"));
    m_text->SetTextColor(Qt::white);
    m_text->setFont(UiFont(12));
    // Without wrapping each line stays whole, and the fixed-size layout widens the dialog to the
    // longest line, never below 220 pixels for the text.
    m_text->setWordWrap(false);
    m_text->setMinimumWidth(kMinTextWidth);

    auto* body = new QHBoxLayout;
    body->setSpacing(12);
    body->addWidget(m_icon, 0, Qt::AlignTop);
    // Stretch factor 1 gives any extra width to the text, while the icon stays pinned to the top.
    body->addWidget(m_text, 1);
    auto* row = new QHBoxLayout;
    // Stretches on both sides of the buttons centre them in the row.
    row->addStretch();
    switch (buttons) {
        case PromptButtons::kOk: AddButton(QDialogButtonBox::Ok, PromptAnswer::kOk); break;
        case PromptButtons::kYesNo:
            AddButton(QDialogButtonBox::Yes, PromptAnswer::kYes);
            AddButton(QDialogButtonBox::No, PromptAnswer::kNo);
            break;
        case PromptButtons::kYesNoCancel:
            AddButton(QDialogButtonBox::Yes, PromptAnswer::kYes);
            AddButton(QDialogButtonBox::No, PromptAnswer::kNo);
            AddButton(QDialogButtonBox::Cancel, PromptAnswer::kCancel);
            break;
    }
    // Buttons go in the order AddButton appended them, so Yes, No, Cancel read left to right.
    for (auto& [button, answer] : m_buttons) row->addWidget(button);
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    layout->addLayout(body);
    layout->addLayout(row);
    // The dialog takes exactly the layout's size, in step with SetResizable(false).
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Adds 12 pixels on three sides and 10 at the bottom to whatever margins the frame already
    // reserves.
    setContentsMargins(contentsMargins() + QMargins(12, 12, 12, 10));
    // Enter takes the first button (yes, or OK); a focused button takes it for itself.
    m_buttons.front().first->setDefault(true);
    m_buttons.front().first->setFocus();
}

void CMessageDialog::AddButton(int standard, PromptAnswer answer) {
    // Parented to the dialog, so each button is deleted with it; m_buttons keeps plain pointers.
    auto* button = new CWBButton(StandardText(standard), this);
    button->setFixedSize(kButtonWidth, kButtonHeight);
    m_buttons.emplace_back(button, answer);
    // m_answer is set before accept() closes the dialog, so the value is in place when exec()
    // returns.
    connect(button, &QPushButton::clicked, this, [this, answer] {
        m_answer = answer;
        accept();
    });
}

void CMessageDialog::reject() {
    // Any close that is not a button press ends here, so the cautious answer replaces whatever
    // m_answer held.
    m_answer = CautiousAnswer(m_kind);
    CFlatDLG::reject();
}
