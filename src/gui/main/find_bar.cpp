/*
 * Turns edits in the field and the toggle into findRequested signals through one zero-interval
 * single-shot timer. Each text change restarts the timer, so the signal goes out only after the
 * waiting events are handled, carrying the newest text and toggle state. Clear stops the timer and
 * drops the waiting find, while FlushPending stops it and sends the find at once. The key filter
 * calls FlushPending, so Enter never leaves a find behind.
 */
#include "gui/main/find_bar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include "app/find_summary.h"
#include "gui/skin/ui_font.h"

namespace {

const QColor kBarBack(117, 148, 205);  // the box pane's colour, so the two read as one frame
const QColor kBarText(255, 255, 255);

}  // namespace

CFindBar::CFindBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    m_edit = new QLineEdit(this);
    m_edit->setFont(UiFont(12));
    m_edit->setPlaceholderText(QString::fromUtf8(kFindPlaceholder));
    m_edit->setClearButtonEnabled(true);
    m_edit->installEventFilter(this);
    m_folders = new QCheckBox(QString::fromUtf8(kFindInFoldersLabel), this);
    m_folders->setFont(UiFont(12));
    QPalette pal = m_folders->palette();
    pal.setColor(QPalette::WindowText, kBarText);
    m_folders->setPalette(pal);
    m_folders->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 2, 6, 2);
    layout->setSpacing(8);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_folders);

    m_pending = new QTimer(this);
    m_pending->setSingleShot(true);
    m_pending->setInterval(0);
    connect(m_pending, &QTimer::timeout, this, [this] { emit findRequested(Text(), InFolders()); });
    // start() on a running single-shot timer restarts it, so five quick keystrokes give one find.
    connect(m_edit, &QLineEdit::textChanged, m_pending, qOverload<>(&QTimer::start));
    connect(m_folders, &QCheckBox::toggled, this, [this] {
        // A blank field gives no new find when the toggle changes.
        if (!Text().trimmed().isEmpty()) m_pending->start();
    });
}

QString CFindBar::Text() const { return m_edit->text(); }

bool CFindBar::InFolders() const { return m_folders->isChecked(); }

void CFindBar::FocusEdit() {
    m_edit->setFocus(Qt::ShortcutFocusReason);
    m_edit->selectAll();
}

void CFindBar::Clear() {
    m_pending->stop();
    // The block keeps clear() from emitting textChanged and starting the timer again.
    const QSignalBlocker block(m_edit);
    m_edit->clear();
}

void CFindBar::FlushPending() {
    if (!m_pending->isActive()) return;
    m_pending->stop();
    emit findRequested(Text(), InFolders());
}

bool CFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            emit escapePressed();
            // Returning true keeps the key from reaching the field as well.
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            FlushPending();
            emit leaveToList();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CFindBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBarBack);
}
