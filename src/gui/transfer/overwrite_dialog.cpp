/*
 * A modal question asking whether to replace a file that already exists at the destination. It
 * shows the file's name and one line each for the existing and the incoming file. The four buttons
 * map to OverwriteAnswer: Cancel rejects the dialog and the other three accept it. The width grows
 * to fit the longest text or the button row, and the height is fixed. AskOverwriteWindow builds
 * the dialog from FileFacts, runs it with exec and returns the chosen answer.
 */
#include "gui/transfer/overwrite_dialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <algorithm>

#include "gui/skin/static_trans.h"
#include "gui/skin/ui_font.h"
#include "gui/skin/wb_button.h"
#include "transfer/overwrite_text.h"

namespace {
constexpr int kMargin = 12;
constexpr int kLineHeight = 16;
constexpr int kIconSize = 15;
constexpr int kIndent = 22;  // the icon and its gap before a file's line
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 6;

QLabel* FileIcon(QWidget* parent) {
    auto* icon = new QLabel(parent);
    // Uses the application style's standard file icon, at 15 by 15 pixels.
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_FileIcon).pixmap(kIconSize, kIconSize));
    icon->setFixedSize(kIconSize, kIconSize);
    return icon;
}
}  // namespace

CQuesA::CQuesA(const QString& fileName, const QString& existingLine, const QString& incomingLine, QWidget* parent)
    : CFlatDLG(parent) {
    SetTitle(QString::fromUtf8(kOverwriteTitle));
    SetCaptionFont(UiFont(12));
    setModal(true);

    auto* exists = new CStaticTrans(QString::fromUtf8(kOverwriteExistsText), this);
    m_name = new CStaticTrans(fileName, this);
    m_name->setFont(UiFont(12, QFont::Bold));
    auto* existingText = new CStaticTrans(QString::fromUtf8(kOverwriteExistingText), this);
    m_existing = new CStaticTrans(existingLine, this);
    auto* incomingText = new CStaticTrans(QString::fromUtf8(kOverwriteIncomingText), this);
    m_incoming = new CStaticTrans(incomingLine, this);
    QLabel* existingIcon = FileIcon(this);
    QLabel* incomingIcon = FileIcon(this);

    m_yes = new CWBButton(QStringLiteral("예(&Y)"), this);
    m_yesAll = new CWBButton(QStringLiteral("모두 예(&A)"), this);
    m_no = new CWBButton(QStringLiteral("아니오(&N)"), this);
    m_cancel = new CWBButton(QStringLiteral("취소(&C)"), this);
    connect(m_yes, &QAbstractButton::clicked, this, [this] { Choose(OverwriteAnswer::kYes); });
    connect(m_yesAll, &QAbstractButton::clicked, this, [this] { Choose(OverwriteAnswer::kYesToAll); });
    connect(m_no, &QAbstractButton::clicked, this, [this] { Choose(OverwriteAnswer::kNo); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { Choose(OverwriteAnswer::kCancel); });
    m_yes->setDefault(true);

    // At least wide enough for the file name and the lines in the dialog's font.
    const QFontMetrics bold(m_name->font());
    const QFontMetrics plain(UiFont(12));
    // The widest of: the bold name, each file line after its indent, and the button row (4 × 84 +
    // 3 × 6 = 354).
    const int textWidth = std::max({bold.horizontalAdvance(fileName), kIndent + plain.horizontalAdvance(existingLine),
                                    kIndent + plain.horizontalAdvance(incomingLine),
                                    4 * kButtonWidth + 3 * kButtonGap});
    // Both margins and the frame's borders are added, and the width never goes below kMinWidth.
    const int width = std::max(kMinWidth, textWidth + 2 * kMargin + LeftBorder() + RightBorder());
    setFixedSize(width, kHeight);

    const QRect area = ClientArea();
    const int left = area.left() + kMargin;
    const int lineWidth = area.width() - 2 * kMargin;
    // Rows stack 16 pixels apart, starting 8 pixels below the client area's top.
    int y = area.top() + 8;
    auto place = [&](QWidget* w, int indent) {
        w->setGeometry(left + indent, y, lineWidth - indent, kLineHeight);
        y += kLineHeight;
    };
    place(exists, 0);
    place(m_name, 0);
    place(existingText, 0);
    // The icon is moved before place advances y, so it sits on the same row as the line it marks.
    existingIcon->move(left + 2, y);
    place(m_existing, kIndent);
    place(incomingText, 0);
    incomingIcon->move(left + 2, y);
    place(m_incoming, kIndent);
    const int buttonsTop = area.bottom() - kMargin - kButtonHeight + 4;
    // The row is right-aligned. QRect::right() is left + width - 1, hence the +1.
    int x = area.right() - kMargin - 4 * kButtonWidth - 3 * kButtonGap + 1;
    for (CWBButton* button : {m_yes, m_yesAll, m_no, m_cancel}) {
        button->setGeometry(x, buttonsTop, kButtonWidth, kButtonHeight);
        x += kButtonWidth + kButtonGap;
    }
}

void CQuesA::Choose(OverwriteAnswer answer) {
    m_answer = answer;
    // The answer is stored before the dialog closes, so Answer() has it once exec returns.
    if (answer == OverwriteAnswer::kCancel)
        reject();
    else
        accept();
}

OverwriteAnswer AskOverwriteWindow(QWidget* parent, const std::string& fileName, const FileFacts& existing,
                                   const FileFacts& incoming) {
    // QString::fromStdString reads the name and lines as UTF-8.
    CQuesA question(QString::fromStdString(fileName), QString::fromStdString(OverwriteFileLine(existing.size, existing.modified)),
                    QString::fromStdString(OverwriteFileLine(incoming.size, incoming.modified)), parent);
    question.exec();
    return question.Answer();
}
