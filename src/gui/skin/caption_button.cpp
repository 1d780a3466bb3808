/*
 * Paints a skinned caption button from its glyph and two colours, and repaints whenever either
 * changes. paintEvent chooses the pressed look first, then the hover look, and draws the face that
 * skin::CaptionButtonFace builds at the smaller side of the button. The enter and leave handlers
 * only call update(), so the hover look follows the mouse.
 */
#include "gui/skin/caption_button.h"

#include <QPainter>

#include "gui/skin/flat_dialog.h"
#include "gui/skin/skin_colors.h"

CCaptionButton::CCaptionButton(skin::CaptionGlyph glyph, QWidget* parent)
    : QAbstractButton(parent), m_glyph(glyph), m_frame(skin::kFrameBlue), m_light(skin::kFrameWhite) {
    // With no focus, a click on the caption does not take keyboard focus from the dialog's fields.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
    // The button starts at its hinted size, so it has a usable size before the frame sets its
    // geometry.
    resize(sizeHint());
}

void CCaptionButton::SetGlyph(skin::CaptionGlyph glyph) {
    m_glyph = glyph;
    update();
}

void CCaptionButton::SetColors(const QColor& frame, const QColor& light) {
    m_frame = frame;
    m_light = light;
    update();
}

QSize CCaptionButton::sizeHint() const {
    return QSize(CFlatDLG::kCaptionButtonSize, CFlatDLG::kCaptionButtonSize);
}

void CCaptionButton::paintEvent(QPaintEvent*) {
    skin::CaptionLook look = skin::CaptionLook::Normal;
    // Pressed is checked first because the mouse is also over a button that is held down.
    if (isDown()) {
        look = skin::CaptionLook::Pressed;
    } else if (underMouse()) {
        look = skin::CaptionLook::Hover;
    }
    QPainter p(this);
    // The face is square, sized from the shorter side, and drawn at the top-left corner.
    p.drawPixmap(0, 0, skin::CaptionButtonFace(m_glyph, look, qMin(width(), height()), m_frame, m_light));
}

void CCaptionButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // The look depends on underMouse(), so entering and leaving have to trigger a repaint.
    update();
}

void CCaptionButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    update();
}
