/*
 * Paints every header section itself in the skin's blues, with white captions elided to fit, and
 * keeps two pieces of state that change the look. m_pressed is set by a left press that is not on
 * a section boundary and cleared on release. The pressed section gets a darker fill, the heavier
 * PressedFont and text shifted by a pixel. m_markSection and m_markAscending hold the sort
 * triangle set through SetSortMark, which is drawn at the right end of its section's caption.
 */
#include "gui/skin/skin_header.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include "gui/skin/skin_colors.h"

CSkinHeaderCtrl::CSkinHeaderCtrl(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {
    setSectionsClickable(true);
    setHighlightSections(false);
    // A zero minimum lets a section be dragged fully shut.
    setMinimumSectionSize(0);
}

QFont CSkinHeaderCtrl::PressedFont() const {
    QFont f(QStringLiteral("Arial Black"));
    f.setPixelSize(10);
    f.setStyleHint(QFont::SansSerif);
    f.setWeight(QFont::Black);
    return f;
}

QSize CSkinHeaderCtrl::sectionSizeFromContents(int logicalIndex) const {
    QSize s = QHeaderView::sectionSizeFromContents(logicalIndex);
    // Sections are at least 20 pixels high, whatever the font asks for.
    s.setHeight(qMax(s.height(), 20));
    return s;
}

void CSkinHeaderCtrl::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid()) return;
    const bool pressed = logicalIndex == m_pressed;
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    if (pressed) {
        fill.setColorAt(0, skin::kFrameBlue);
        fill.setColorAt(1, skin::kMidBlue);
    } else {
        fill.setColorAt(0, skin::kLightBlue);
        fill.setColorAt(0.5, skin::kMidBlue);
        fill.setColorAt(1, skin::kFrameBlue);
    }
    p->fillRect(rect, fill);
    // A light line on the left and a dark one on the right separate the sections.
    p->setPen(QColor(255, 255, 255, 110));
    p->drawLine(rect.topLeft(), rect.bottomLeft());
    p->setPen(skin::kFrameBlue.darker(130));
    p->drawLine(rect.topRight(), rect.bottomRight());
    p->drawLine(rect.bottomLeft(), rect.bottomRight());

    // The background is drawn even without a model; only the caption needs one.
    if (!model()) return;
    const QString text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    if (text.isEmpty()) return;
    const QVariant alignData = model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole);
    // Captions without an alignment role go left. The vertical part is always replaced by
    // centring, so AlignRight|AlignTop becomes AlignRight|AlignVCenter.
    Qt::Alignment align = alignData.isValid() ? Qt::Alignment(alignData.toInt()) : Qt::AlignLeft;
    align = (align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    // Pads 4 pixels on each side, plus a one-pixel shift down and right while pressed.
    QRect textRect = rect.adjusted(4, 0, -4, 0).translated(pressed ? 1 : 0, pressed ? 1 : 0);
    if (m_markSection == logicalIndex) {
        // A small white triangle at the right: up for ascending, down for descending.
        constexpr int kMark = 7;
        // The 7-pixel triangle ends at the text rectangle's right edge and spans 4 pixels about
        // the vertical centre; the caption's rectangle then ends at x - 3, left of the mark.
        const int x = textRect.right() - kMark + 1;
        const int y = rect.center().y();
        const bool up = m_markAscending;
        const QPolygon mark = up ? QPolygon({QPoint(x, y + 2), QPoint(x + kMark - 1, y + 2), QPoint(x + kMark / 2, y - 2)})
                                 : QPolygon({QPoint(x, y - 2), QPoint(x + kMark - 1, y - 2), QPoint(x + kMark / 2, y + 2)});
        p->setPen(Qt::NoPen);
        p->setBrush(skin::kFrameWhite);
        p->drawPolygon(mark);
        textRect.setRight(x - 3);
    }
    p->setFont(pressed ? PressedFont() : font());
    p->setPen(skin::kFrameWhite);
    // TextSingleLine keeps a newline from breaking the caption, and elision trims it to the
    // remaining width with an ellipsis.
    p->drawText(textRect, int(align) | Qt::TextSingleLine, fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
}

void CSkinHeaderCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const int pos = orientation() == Qt::Horizontal ? event->position().toPoint().x() : event->position().toPoint().y();
        // Presses on a section boundary start a resize, not a press of the section.
        const int index = logicalIndexAt(pos);
        // A boundary is recognised by the split cursor that QHeaderView shows over it.
        if (index >= 0 && cursor().shape() != Qt::SplitHCursor && cursor().shape() != Qt::SplitVCursor) {
            m_pressed = index;
            viewport()->update();
        }
    }
    // The base handler still runs, so clicks and resizing work as in QHeaderView.
    QHeaderView::mousePressEvent(event);
}

void CSkinHeaderCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (m_pressed >= 0) {
        // Cleared on any release, wherever the mouse is.
        m_pressed = -1;
        viewport()->update();
    }
    QHeaderView::mouseReleaseEvent(event);
}

void CSkinHeaderCtrl::SetSortMark(int section, bool ascending) {
    m_markSection = section;
    m_markAscending = ascending;
    viewport()->update();
}

void CSkinHeaderCtrl::ClearSortMark() {
    // No repaint when there is no mark to clear.
    if (m_markSection < 0) return;
    m_markSection = -1;
    viewport()->update();
}
