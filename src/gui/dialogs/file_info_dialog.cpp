/*
 * Shows one block of read-only text with an OK button, sized from the passed InfoDialogText. The
 * text is prepared in the constructor but held in m_pending. The first showEvent centres the
 * window on its owner's top-level window and starts a single-shot timer. The timer's Fill then
 * puts the text into the box and moves focus to OK.
 */
#include "gui/dialogs/file_info_dialog.h"

#include <QPlainTextEdit>
#include <QTimer>

#include "gui/skin/ui_font.h"
#include "gui/transfer/local_file_url.h"
#include "gui/skin/wb_button.h"

namespace {

constexpr int kMargin = 6;
constexpr int kButtonWidth = 64;
constexpr int kButtonHeight = 20;

}  // namespace

CFinfo::CFinfo(const InfoDialogText& info, QWidget* parent) : CFlatDLG(parent) {
    SetCaptionButtons(CFlatDLG::kBtnExit);
    SetTitle(QString::fromStdString(info.title));
    SetCaptionFont(UiFont(12));
    setFixedSize(info.width, info.height);

    // Lines are joined with "\n" for the edit box, so ShownText never contains "\r\n".
    QString text = DisplayQString(info.text);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_pending = text;

    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setFont(UiFont(11));
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The lines put two tabs behind short names and one behind long ones: a tab stop just past
    // the longest short name lines every value up at the second stop.
    const QFontMetricsF metrics(m_text->font());
    m_text->setTabStopDistance(metrics.horizontalAdvance(QStringLiteral("파일 이름")) + metrics.averageCharWidth());
    m_ok = new CWBButton(QStringLiteral("확 인"), this);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &CFinfo::accept);

    const QRect area = ClientArea();
    const int left = area.left() + kMargin;
    const int top = area.top() + 2;
    const int right = area.right() - kMargin;
    const int bottom = area.bottom() - 2;
    // The layout is chosen by height. With a caption of, say, 20 px, heights of 100 or more stack
    // OK under the text, while lower ones put OK to the right of the text.
    if (info.height >= 4 * kButtonHeight + CaptionHeight()) {
        // Tall: the text above, OK at the bottom right.
        const int buttonY = bottom - kButtonHeight + 1;
        m_text->setGeometry(left, top, right - left + 1, buttonY - 4 - top);
        m_ok->setGeometry(right - kButtonWidth + 1, buttonY, kButtonWidth, kButtonHeight);
    } else {
        // Flat (the summary's two lines): the text at the left, OK beside it.
        const int textRight = right - kButtonWidth - 4;
        m_text->setGeometry(left, top, textRight - left + 1, bottom - top + 1);
        m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_ok->setGeometry(right - kButtonWidth + 1, top + (bottom - top + 1 - kButtonHeight) / 2, kButtonWidth,
                          kButtonHeight);
    }

    m_fillTimer = new QTimer(this);
    m_fillTimer->setSingleShot(true);
    m_fillTimer->setInterval(kFillDelayMs);
    connect(m_fillTimer, &QTimer::timeout, this, &CFinfo::Fill);
}

QString CFinfo::ShownText() const { return m_text->toPlainText(); }

void CFinfo::showEvent(QShowEvent* event) {
    CFlatDLG::showEvent(event);
    // m_started limits the centring and the fill to the first show, so a later show after hiding
    // keeps the window's position and text.
    if (!m_started) {
        m_started = true;
        if (QWidget* owner = parentWidget()) {
            QRect placed = geometry();
            placed.moveCenter(owner->window()->geometry().center());
            move(placed.topLeft());
        }
        m_fillTimer->start();
    }
}

void CFinfo::Fill() {
    // Focus goes to OK once the text is in, so the focused default button answers Enter.
    m_text->setPlainText(m_pending);
    m_ok->setFocus();
}
