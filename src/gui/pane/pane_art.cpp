/*
 * Draws the box pane's button images and title band in code instead of loading them from files.
 * ButtonStrip paints one button's three looks into a single pixmap, one looks row under the next.
 * For each row it moves the painter down to that row, draws a gradient face with DrawFace and then
 * the button's glyph with DrawGlyph, in the glyph's own 24-pixel coordinates. DrawTitle paints
 * straight into a band the caller gives. Both save and restore the painter around their work, so
 * pen, brush and transform changes never leak out.
 */
#include "gui/pane/pane_art.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QPen>

#include "gui/skin/skin_art.h"
#include "gui/skin/skin_colors.h"
#include "gui/skin/ui_font.h"

namespace pane_art {

namespace {

// The order matters: ButtonStrip draws looks[state] at row state, so kNormal is the top row, kHot
// the middle and kPressed the bottom. CPaneButton picks rows by its own Look values 0, 1 and 2,
// which must keep this order.
enum class Look { kNormal, kHot, kPressed };

// The gradient runs from r's top edge to its bottom edge, so it stretches to the face's height.
// Hot lightens both ends and the outline. Pressed darkens only the top to frame blue and keeps the
// normal outline.
void DrawFace(QPainter& p, const QRectF& r, Look look) {
    QColor top = skin::kLightBlue;
    QColor bottom = skin::kMidBlue;
    QColor outline = skin::kFrameBlue;
    if (look == Look::kHot) {
        top = skin::kPaleBlue;
        bottom = skin::kLightBlue;
        outline = skin::kMidBlue;
    } else if (look == Look::kPressed) {
        top = skin::kFrameBlue;
        bottom = skin::kMidBlue;
    }
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setPen(QPen(outline, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, 3, 3);
}

// Uses the painter's current pen, so callers set the stroke first. Each bar is 2 * arm long; for
// example, arm 2.5 at (17.5, 6) spans x 15 to 20 and y 3.5 to 8.5.
void DrawPlus(QPainter& p, QPointF centre, qreal arm) {
    p.drawLine(QPointF(centre.x() - arm, centre.y()), QPointF(centre.x() + arm, centre.y()));
    p.drawLine(QPointF(centre.x(), centre.y() - arm), QPointF(centre.x(), centre.y() + arm));
}

// The glyph of a button inside a 24 by 23 face whose top-left corner is at (0, 0).
void DrawGlyph(QPainter& p, int number, const QColor& ink) {
    // Every glyph starts from this round-capped 1.6-pixel pen and no fill. A case that changes pen
    // or brush needs no reset, because ButtonStrip restores the painter after each state.
    QPen pen(ink, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (number) {
        case 1: {  // new box: an open box with a plus above it
            QPainterPath box;
            box.moveTo(5, 11);
            box.lineTo(5, 18);
            box.lineTo(17, 18);
            box.lineTo(17, 11);
            p.drawPath(box);
            p.drawLine(QPointF(4, 11), QPointF(18, 11));
            p.drawLine(QPointF(9, 14), QPointF(13, 14));
            DrawPlus(p, QPointF(17.5, 6), 2.5);
            break;
        }
        case 2: {  // add files: a page with a folded corner and a plus
            QPainterPath page;
            page.moveTo(5, 4);
            page.lineTo(12, 4);
            page.lineTo(15, 7);
            page.lineTo(15, 19);
            page.lineTo(5, 19);
            page.closeSubpath();
            p.drawPath(page);
            p.drawLine(QPointF(12, 4), QPointF(12, 7));
            p.drawLine(QPointF(12, 7), QPointF(15, 7));
            // A thicker pen just for the plus, so it stands out against the page outline drawn
            // before it.
            p.setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::RoundCap));
            DrawPlus(p, QPointF(17.5, 15.5), 3);
            break;
        }
        case 3: {  // refresh: a circular arrow
            const QRectF circle(6, 5.5, 12, 12);
            // Qt arc angles are in sixteenths of a degree. This arc starts at 60° and sweeps 280°
            // anticlockwise to 340°, leaving an 80° gap on the right, where the arrow head sits.
            p.drawArc(circle, 60 * 16, 280 * 16);
            QPainterPath head;
            head.moveTo(15.5, 3.5);
            head.lineTo(16.5, 7.8);
            head.lineTo(12.2, 8.4);
            // The brush fills the three-point head; a filled path is implicitly closed, so it
            // draws as a solid triangle.
            p.setBrush(ink);
            p.drawPath(head);
            break;
        }
        case 4: {  // sort: bars of falling length and a down arrow
            p.drawLine(QPointF(4, 6), QPointF(13, 6));
            p.drawLine(QPointF(4, 11), QPointF(11, 11));
            p.drawLine(QPointF(4, 16), QPointF(9, 16));
            p.drawLine(QPointF(17, 5), QPointF(17, 17));
            p.drawLine(QPointF(14, 14), QPointF(17, 17.5));
            p.drawLine(QPointF(20, 14), QPointF(17, 17.5));
            break;
        }
        case 5: {  // tools: three menu bars and a small drop mark
            p.drawLine(QPointF(5, 6.5), QPointF(15, 6.5));
            p.drawLine(QPointF(5, 11.5), QPointF(15, 11.5));
            p.drawLine(QPointF(5, 16.5), QPointF(15, 16.5));
            QPainterPath mark;
            mark.moveTo(16.5, 10);
            mark.lineTo(21, 10);
            mark.lineTo(18.75, 13);
            mark.closeSubpath();
            // Fill only: without NoPen the round 1.6 pen would bloat the small triangle.
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawPath(mark);
            break;
        }
        // Any other number leaves the face without a glyph, which is the plain strip the header
        // promises.
        default: break;
    }
}

}  // namespace

QPixmap ButtonStrip(int number) {
    // The strip is 24 by 72 pixels, one 24-row block per look. The pane colour shows through the
    // rounded corners and each block's unused last row.
    QPixmap strip(kButtonWidth, kStateHeight * 3);
    strip.fill(skin::kPaneBlue);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    const Look looks[3] = {Look::kNormal, Look::kHot, Look::kPressed};
    for (int state = 0; state < 3; ++state) {
        p.save();
        p.translate(0, state * kStateHeight);
        // The button shows kStateHeight - 1 rows of each state.
        DrawFace(p, QRectF(0.5, 0.5, kButtonWidth - 1.0, kStateHeight - 2.0), looks[state]);
        // Moving only the glyph one pixel right and down makes the pressed look appear pushed in,
        // while the face stays put.
        if (looks[state] == Look::kPressed) p.translate(1, 1);
        // The hot face is paler, so its glyph uses dark frame blue; normal and pressed glyphs are
        // white.
        DrawGlyph(p, number, looks[state] == Look::kHot ? skin::kFrameBlue : skin::kFrameWhite);
        p.restore();
    }
    return strip;
}

void DrawTitle(QPainter& painter, const QRect& band) {
    painter.save();
    QLinearGradient fill(band.topLeft(), band.bottomLeft());
    fill.setColorAt(0, skin::kMidBlue);
    fill.setColorAt(1, skin::kFrameBlue);
    painter.fillRect(band, fill);
    // The emblem is square, with a 4-pixel margin above and below. A 30-pixel band, for example,
    // gives a 22-pixel emblem at (left + 5, top + 4).
    const int emblem = band.height() - 8;
    painter.drawPixmap(band.left() + 5, band.top() + 4, skin::ProgramEmblem(emblem));
    painter.setPen(skin::kFrameWhite);
    painter.setFont(UiFont(12, QFont::Bold));
    // The text starts emblem + 11 pixels in (the 5-pixel margin, the emblem, then a 6-pixel gap)
    // and stops 4 pixels before the right edge.
    painter.drawText(band.adjusted(emblem + 11, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("MEDIA BOX"));
    painter.restore();
}

}  // namespace pane_art
