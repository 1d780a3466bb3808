/*
 * Gives a scroll bar the skin's look through a proxy over the Fusion style: Fusion still places
 * the parts, and drawComplexControl only repaints them. pixelMetric fixes the bar at 16 pixels
 * across and the thumb at no less than 20 long. styleHint turns off transient bars.
 * CSkinVerticleScrollbar gives each bar its own style object.
 */
#include "gui/skin/skin_scrollbar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include "gui/skin/skin_colors.h"

namespace {

// The button shades across its width, with the gradient reversed while sunken. The arrow is white,
// or light blue when disabled.
void DrawArrowButton(QPainter* p, const QRect& r, bool up, bool sunken, bool enabled) {
    if (!r.isValid()) return;
    QLinearGradient fill(r.topLeft(), r.topRight());
    fill.setColorAt(0, sunken ? skin::kFrameBlue : skin::kMidBlue);
    fill.setColorAt(1, sunken ? skin::kMidBlue : skin::kFrameBlue);
    p->fillRect(r, fill);
    p->setPen(skin::kFrameBlue.darker(130));
    p->setBrush(Qt::NoBrush);
    p->drawRect(r.adjusted(0, 0, -1, -1));
    const QPointF c = QRectF(r).center();
    // For a 16-pixel button, s is 4: an 8-pixel-wide base with the tip 5 pixels away from it.
    const qreal s = r.width() / 4.0;
    QPainterPath arrow;
    if (up) {
        arrow.moveTo(c.x() - s, c.y() + s / 2);
        arrow.lineTo(c.x() + s, c.y() + s / 2);
        arrow.lineTo(c.x(), c.y() - s / 2 - 1);
    } else {
        arrow.moveTo(c.x() - s, c.y() - s / 2);
        arrow.lineTo(c.x() + s, c.y() - s / 2);
        arrow.lineTo(c.x(), c.y() + s / 2 + 1);
    }
    arrow.closeSubpath();
    // Antialiasing is on only for the arrow and is switched off again, so the fills and frames
    // stay pixel-sharp.
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(Qt::NoPen);
    p->setBrush(enabled ? skin::kFrameWhite : skin::kLightBlue);
    p->drawPath(arrow);
    p->setRenderHint(QPainter::Antialiasing, false);
}

}  // namespace

CSkinScrollStyle::CSkinScrollStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int CSkinScrollStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_ScrollBarExtent) return kExtent;
    if (metric == PM_ScrollBarSliderMin) return 20;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int CSkinScrollStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                QStyleHintReturn* returnData) const {
    if (hint == SH_ScrollBar_Transient) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void CSkinScrollStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* p,
                                          const QWidget* widget) const {
    // Anything other than a scroll bar with slider options goes to Fusion unchanged.
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, p, widget);
        return;
    }
    const bool vertical = bar->orientation == Qt::Vertical;
    const bool enabled = bar->state & State_Enabled;
    // The rectangles come from the style's own subControlRect, so drawing matches where clicks
    // land.
    const QRect groove = subControlRect(control, bar, SC_ScrollBarGroove, widget);
    const QRect sub = subControlRect(control, bar, SC_ScrollBarSubLine, widget);
    const QRect add = subControlRect(control, bar, SC_ScrollBarAddLine, widget);
    const QRect slider = subControlRect(control, bar, SC_ScrollBarSlider, widget);

    // Pen, brush and render hints change below; restore hands the painter back as it came.
    p->save();
    p->fillRect(bar->rect, skin::kPaleBlue);
    // The gradient runs across the bar, left to right when vertical and top to bottom when
    // horizontal, light at both edges and pale in the middle.
    QLinearGradient track(groove.topLeft(), vertical ? groove.topRight() : groove.bottomLeft());
    track.setColorAt(0, skin::kLightBlue);
    track.setColorAt(0.5, skin::kPaleBlue);
    track.setColorAt(1, skin::kLightBlue);
    p->fillRect(groove, track);

    // An arrow looks sunken only while it is the active sub-control and the bar is pressed, so
    // dragging the thumb leaves both arrows raised.
    const bool sunkenSub = (bar->activeSubControls & SC_ScrollBarSubLine) && (bar->state & State_Sunken);
    const bool sunkenAdd = (bar->activeSubControls & SC_ScrollBarAddLine) && (bar->state & State_Sunken);
    DrawArrowButton(p, sub, true, sunkenSub, enabled);
    DrawArrowButton(p, add, false, sunkenAdd, enabled);

    // No thumb is drawn when the bar is disabled or the range is empty (for example, minimum and
    // maximum both 0), leaving a bare groove.
    if (slider.isValid() && enabled && bar->maximum > bar->minimum) {
        const QRect thumb = slider.adjusted(1, 1, -1, -1);
        QLinearGradient face(thumb.topLeft(), vertical ? thumb.topRight() : thumb.bottomLeft());
        face.setColorAt(0, skin::kPaneBlue.lighter(125));
        face.setColorAt(1, skin::kPaneBlue);
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(skin::kFrameBlue);
        p->setBrush(face);
        p->drawRoundedRect(QRectF(thumb).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p->setRenderHint(QPainter::Antialiasing, false);
        // Three grip lines across the middle of the thumb.
        p->setPen(skin::kFrameWhite);
        const QPoint c = thumb.center();
        // d takes -3, 0 and 3: three 6-pixel lines, 3 pixels apart, across the thumb's direction
        // of travel.
        for (int d = -3; d <= 3; d += 3) {
            if (vertical) {
                p->drawLine(c.x() - 3, c.y() + d, c.x() + 3, c.y() + d);
            } else {
                p->drawLine(c.x() + d, c.y() - 3, c.x() + d, c.y() + 3);
            }
        }
    }
    p->restore();
}

CSkinVerticleScrollbar::CSkinVerticleScrollbar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
    // setStyle does not take ownership, so parenting the style to the bar deletes it with the bar.
    auto* style = new CSkinScrollStyle;
    style->setParent(this);
    setStyle(style);
}
