/*
 * Shows the two program modes as two exclusive radio groups whose button ids are the mode values.
 * The constructor checks the buttons that match the referenced values. accept copies each group's
 * checked id back through the references before closing, so Cancel, Esc or the caption's exit
 * leave both values untouched. EditSettings binds the references to a MainSettings and runs the
 * dialog modally.
 */
#include "gui/dialogs/environ_dialog.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>

#include "gui/skin/skin_art.h"
#include "gui/skin/static_trans.h"
#include "gui/skin/ui_font.h"
#include "gui/skin/wb_button.h"
#include "settings/main_settings.h"

namespace {

// The placement inside the 190 x 186 frame: two labelled groups, the buttons at the bottom right.
constexpr int kLeft = 12;
constexpr int kRadioLeft = 20;
constexpr int kRowHeight = 17;
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 22;

// The button's id in the group is the mode value it stands for, so checkedId() and button(value)
// map straight between buttons and settings.
QRadioButton* AddRadio(QWidget* parent, QButtonGroup* group, const char* text, int value, int y) {
    auto* radio = new QRadioButton(QString::fromUtf8(text), parent);
    radio->setGeometry(kRadioLeft, y, CEnviron::kWidth - kRadioLeft - 8, kRowHeight);
    group->addButton(radio, value);
    return radio;
}

CStaticTrans* AddLabel(QWidget* parent, const char* text, int y) {
    auto* label = new CStaticTrans(QString::fromUtf8(text), parent);
    label->SetTextColor(Qt::white);
    // A width of 190 - 12 - 30 = 148 ends the label at x 160, clear of the 16 px emblem placed at
    // x 166.
    label->setGeometry(kLeft, y, CEnviron::kWidth - kLeft - 30, kRowHeight);
    return label;
}

// A value with no button in the group, such as an out-of-range stored mode, checks nothing and
// leaves the group without a choice.
void Check(QButtonGroup* group, int value) {
    if (QAbstractButton* b = group->button(value)) b->setChecked(true);
}

}  // namespace

CEnviron::CEnviron(int32_t& dragOutMode, int32_t& withFileMode, QWidget* parent)
    : CFlatDLG(parent), m_dragOutMode(dragOutMode), m_withFileMode(withFileMode) {
    SetCaptionButtons(CFlatDLG::kBtnExit);
    SetTitle(QStringLiteral("프로그램 설정"));
    SetCaptionFont(UiFont(12));
    setFixedSize(kWidth, kHeight);

    const int top = CaptionHeight() + 6;
    AddLabel(this, "파일 드래그-아웃 처리", top)->setObjectName(QStringLiteral("Static1044"));
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Static1052"));
    icon->setPixmap(skin::ProgramEmblem(16));
    icon->setGeometry(kWidth - 8 - 16, top, 16, 16);

    m_dragOut = new QButtonGroup(this);
    AddRadio(this, m_dragOut, "목적폴더로 파일 이동", kDragOutMove, top + 18);
    AddRadio(this, m_dragOut, "목적폴더로 파일 복사", kDragOutCopy, top + 18 + kRowHeight);
    AddRadio(this, m_dragOut, "아무처리 안함", kDragOutNone, top + 18 + 2 * kRowHeight);

    // The second group starts 6 px below the third drag-out row.
    const int second = top + 18 + 3 * kRowHeight + 6;
    AddLabel(this, "파일 이동/복사 할때..", second)->setObjectName(QStringLiteral("Static1049"));
    m_withFile = new QButtonGroup(this);
    AddRadio(this, m_withFile, "연관 파일도 함께 처리", kWithFileRelated, second + 18);
    AddRadio(this, m_withFile, "미디어 파일만 처리", kWithFileMediaOnly, second + 18 + kRowHeight);

    // OK and Cancel sit on one row 6 px above the bottom border, with Cancel against the right
    // border and OK 4 px to its left.
    const int buttonsY = kHeight - BottomBorder() - 6 - kButtonHeight;
    m_ok = new CWBButton(QStringLiteral("확 인(&Y)"), this);
    m_cancel = new CWBButton(QStringLiteral("취 소(&C)"), this);
    m_ok->setGeometry(kWidth - RightBorder() - 6 - 2 * kButtonWidth - 4, buttonsY, kButtonWidth, kButtonHeight);
    m_cancel->setGeometry(kWidth - RightBorder() - 6 - kButtonWidth, buttonsY, kButtonWidth, kButtonHeight);
    // Enter presses OK, unless Cancel has the focus: a focused button takes Enter for itself.
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &CEnviron::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CEnviron::reject);

    // This runs after both groups hold all their buttons, so every valid value finds its button.
    Check(m_dragOut, m_dragOutMode);
    Check(m_withFile, m_withFileMode);
}

QRadioButton* CEnviron::DragOutButton(int value) const { return qobject_cast<QRadioButton*>(m_dragOut->button(value)); }

QRadioButton* CEnviron::WithFileButton(int value) const {
    return qobject_cast<QRadioButton*>(m_withFile->button(value));
}

void CEnviron::accept() {
    // A group left without a choice (a stored value outside its range) keeps its value.
    if (m_dragOut->checkedId() >= 0) m_dragOutMode = m_dragOut->checkedId();
    if (m_withFile->checkedId() >= 0) m_withFileMode = m_withFile->checkedId();
    CFlatDLG::accept();
}

bool EditSettings(QWidget* parent, MainSettings& settings) {
    // The dialog edits the settings' fields in place through its references, and it lives on this
    // stack frame, so it cannot outlive them.
    CEnviron dialog(settings.iDragOutMode, settings.iWithFileMode, parent);
    return dialog.exec() == QDialog::Accepted;
}
