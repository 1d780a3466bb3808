/*
 * Paints the optional background and border under QLabel's own text drawing. Each setter stores
 * its colour and schedules a repaint. SetTextColor also writes the colour into the palette that
 * QLabel draws with.
 */
#include "gui/skin/my_static.h"

#include <QPainter>

CMyStatic::CMyStatic(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // The parent's background shows wherever the label paints nothing.
    setAutoFillBackground(false);
    SetTextColor(m_text);
}

void CMyStatic::SetBackgroundColor(const QColor& color) {
    m_background = color;
    update();
}

void CMyStatic::SetBorderColor(const QColor& color) {
    m_border = color;
    update();
}

void CMyStatic::SetTextColor(const QColor& color) {
    m_text = color;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    setPalette(pal);
    update();
}

void CMyStatic::paintEvent(QPaintEvent* event) {
    {
        QPainter p(this);
        if (m_background.isValid()) p.fillRect(rect(), m_background);
        if (m_border.isValid()) {
            p.setPen(m_border);
            p.setBrush(Qt::NoBrush);
            // Shrinking by one pixel on the right and bottom keeps the 1-pixel outline inside the
            // widget.
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
    QLabel::paintEvent(event);
}
