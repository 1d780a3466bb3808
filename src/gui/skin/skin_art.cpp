/*
 * Paints the skin's artwork into fresh pixmaps and images with QPainter, using the shared skin
 * colours. CaptionButtonFace draws a rounded gradient face in the given frame colour and puts a
 * glyph on it through DrawGlyph. The logo is the exception: it is ProgramEmblem with a translucent
 * tint for hover or press. ButtonSkinStrip paints five state faces side by side on white, for a
 * button that treats white as transparent.
 */
#include "gui/skin/skin_art.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "gui/skin/skin_colors.h"

namespace skin {

namespace {

// Draws with a 1.6-pixel square-capped pen inside box, which the caller has inset 30% on each
// side; the logo draws nothing here.
void DrawGlyph(QPainter& p, CaptionGlyph glyph, const QRectF& box, const QColor& color) {
    QPen pen(color, 1.6);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
        case CaptionGlyph::Minimize:
            p.drawLine(QPointF(box.left(), box.bottom() - 1), QPointF(box.right(), box.bottom() - 1));
            break;
        case CaptionGlyph::Maximize:
            p.drawRect(box.adjusted(0, 0, -0.5, -0.5));
            p.drawLine(QPointF(box.left(), box.top() + 1.5), QPointF(box.right(), box.top() + 1.5));
            break;
        case CaptionGlyph::Restore: {
            // Two overlapping windows offset by a third of the box. With a 12-pixel box, d is 4:
            // the back window spans the top-right 8 by 8 and the front one the bottom-left 8 by 8.
            // Of the back window, only the parts outside the front one are drawn.
            const qreal d = box.width() / 3.0;
            const QRectF back(box.left() + d, box.top(), box.width() - d, box.height() - d);
            const QRectF front(box.left(), box.top() + d, box.width() - d, box.height() - d);
            p.drawLine(back.topLeft(), back.topRight());
            p.drawLine(back.topRight(), back.bottomRight());
            p.drawLine(QPointF(back.left(), back.top()), QPointF(back.left(), front.top()));
            p.drawLine(QPointF(front.right(), back.bottom()), back.bottomRight());
            p.drawRect(front);
            break;
        }
        case CaptionGlyph::Close:
            p.drawLine(box.topLeft(), box.bottomRight());
            p.drawLine(box.topRight(), box.bottomLeft());
            break;
        case CaptionGlyph::Logo: break;
    }
}

}  // namespace

QPixmap ProgramEmblem(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-pixel pen on pixel centres, so the outline is not clipped
    // at the pixmap's edges.
    const QRectF r(0.5, 0.5, size - 1.0, size - 1.0);
    QLinearGradient fill(r.topLeft(), r.bottomRight());
    fill.setColorAt(0, kLightBlue);
    fill.setColorAt(1, kMidBlue);
    p.setPen(QPen(kFrameWhite, 1));
    p.setBrush(fill);
    // The corner radius is a fifth of the size, for example 4 pixels on a 20-pixel emblem.
    p.drawRoundedRect(r, size / 5.0, size / 5.0);
    // A play mark: the program is about media files.
    QPainterPath play;
    // The points are fractions of the box: the base sits 36% across and runs from 26% to 74% down,
    // and the tip sits 76% across on the centre line.
    play.moveTo(r.left() + r.width() * 0.36, r.top() + r.height() * 0.26);
    play.lineTo(r.left() + r.width() * 0.76, r.center().y());
    play.lineTo(r.left() + r.width() * 0.36, r.top() + r.height() * 0.74);
    play.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kFrameWhite);
    p.drawPath(play);
    return pixmap;
}

QPixmap CaptionButtonFace(CaptionGlyph glyph, CaptionLook look, int size, const QColor& frame, const QColor& light) {
    if (glyph == CaptionGlyph::Logo) {
        QPixmap emblem = ProgramEmblem(size);
        // Hover and press lay a 60-alpha wash over the same rounded shape: black darkens it for
        // press and white lightens it for hover.
        if (look != CaptionLook::Normal) {
            QPainter p(&emblem);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(look == CaptionLook::Pressed ? QColor(0, 0, 0, 60) : QColor(255, 255, 255, 60));
            p.drawRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), size / 5.0, size / 5.0);
        }
        return emblem;
    }
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, size - 1.0, size - 1.0);
    // A normal face fades from the frame colour lightened to 150% at the top to the frame colour
    // itself. Hover lightens both ends, except on close, which turns to fixed reds. Press darkens
    // both ends.
    QColor top = frame.lighter(150);
    QColor bottom = frame;
    if (look == CaptionLook::Hover) {
        top = glyph == CaptionGlyph::Close ? QColor(232, 120, 110) : frame.lighter(185);
        bottom = glyph == CaptionGlyph::Close ? QColor(196, 60, 50) : frame.lighter(130);
    } else if (look == CaptionLook::Pressed) {
        top = frame.darker(140);
        bottom = frame.darker(110);
    }
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setPen(QPen(light, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, 3, 3);
    // A 20-pixel face gives r 19 wide and an inset of 6, leaving a 7-pixel glyph box.
    const qreal inset = size * 0.3;
    QRectF box = r.adjusted(inset, inset, -inset, -inset);
    // The pressed glyph shifts one pixel down and right, together with the darker fill.
    if (look == CaptionLook::Pressed) box.translate(1, 1);
    DrawGlyph(p, glyph, box, light);
    return pixmap;
}

QImage ButtonSkinStrip(QSize cell) {
    // RGB32 has no alpha, so the white fill stands in for transparency. With the default 24-pixel
    // cell, the five cells start at x 0, 24, 48, 72 and 96.
    QImage strip(cell.width() * 5, cell.height(), QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    // Faces: top and bottom colours of the gradient, outline colour.
    struct Face {
        QColor top, bottom, outline;
    };
    const Face faces[5] = {
        {kPaleBlue, kLightBlue, kFrameBlue},                  // normal
        {kLightBlue.darker(115), kPaleBlue, kFrameBlue},      // pressed
        {kPaleBlue, kLightBlue, QColor(30, 52, 100)},         // focused: darker outline, inner ring
        {QColor(226, 230, 236), QColor(200, 206, 216), QColor(150, 158, 172)},  // disabled
        {QColor(240, 246, 255), kPaleBlue, kMidBlue},         // mouse over
    };
    for (int i = 0; i < 5; ++i) {
        const QRect r(i * cell.width(), 0, cell.width(), cell.height());
        // The corners stay white (transparent), so the face reads as rounded once masked.
        const QRect face = r.adjusted(0, 0, -1, -1);
        QLinearGradient fill(face.topLeft(), face.bottomLeft());
        fill.setColorAt(0, faces[i].top);
        fill.setColorAt(1, faces[i].bottom);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRect(face.adjusted(1, 1, 0, 0));
        p.setPen(faces[i].outline);
        p.setBrush(Qt::NoBrush);
        p.drawLine(face.left() + 1, face.top(), face.right() - 1, face.top());
        p.drawLine(face.left() + 1, face.bottom(), face.right() - 1, face.bottom());
        p.drawLine(face.left(), face.top() + 1, face.left(), face.bottom() - 1);
        p.drawLine(face.right(), face.top() + 1, face.right(), face.bottom() - 1);
        // Only the focused face, index 2, gets a second near-white ring two pixels inside the
        // outline.
        if (i == 2) {
            p.setPen(QColor(255, 255, 255, 255).darker(102));
            p.drawRect(face.adjusted(2, 2, -2, -2));
        }
    }
    return strip;
}

}  // namespace skin
