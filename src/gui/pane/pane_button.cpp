/*
 * Shows one row of a three-state strip and turns mouse activity into signals without ever changing
 * its own look; the owner calls SetLook. Its size is fixed once from the strip. Mouse tracking is
 * on, so enter and leave report hovering while no button is held.
 */
#include "gui/pane/pane_button.h"

#include <QMouseEvent>
#include <QPainter>

CPaneButton::CPaneButton(int number, const QPixmap& strip, QWidget* parent)
    : QWidget(parent), m_number(number), m_strip(strip) {
    setFixedSize(SizeForStrip(strip.size()));
    setMouseTracking(true);
}

void CPaneButton::SetLook(Look look) {
    if (look == m_look) return;
    m_look = look;
    update();
}

void CPaneButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Each state is a third of the strip's height. The source rectangle is the widget's size,
    // which is one row shorter than a state. With a 72-row strip, pressed reads rows 48 to 70.
    const int state = m_strip.height() / 3;
    p.drawPixmap(QPoint(0, 0), m_strip, QRect(0, static_cast<int>(m_look) * state, width(), height()));
}

void CPaneButton::mousePressEvent(QMouseEvent* event) {
    // Only the left button reports; other buttons get the default handling.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    emit Reported(kPressedReport, m_number);
}

void CPaneButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // The pressed button keeps the mouse until the release, so the release names the button that
    // is under the mouse now, which may be another one.
    const QPoint at = event->position().toPoint();
    if (rect().contains(at)) {
        emit Reported(kReleasedReport, m_number);
        return;
    }
    if (QWidget* parent = parentWidget()) {
        // Walks from the deepest widget under the release point up to the parent, and the first
        // pane button found reports as if it had been released itself. A release over no pane
        // button emits nothing.
        for (QWidget* child = parent->childAt(mapTo(parent, at)); child; child = child->parentWidget()) {
            if (auto* other = qobject_cast<CPaneButton*>(child)) {
                emit other->Reported(kReleasedReport, other->Number());
                return;
            }
            if (child == parent) break;
        }
    }
}

void CPaneButton::enterEvent(QEnterEvent*) { emit Hovered(m_number, true); }

void CPaneButton::leaveEvent(QEvent*) { emit Hovered(m_number, false); }
