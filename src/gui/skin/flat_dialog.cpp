/*
 * Builds a frameless QDialog that paints its own caption strip, borders and status strip, and
 * keeps up to four CCaptionButton children made from the m_buttons bit set. A left press is
 * classified by HitAt and HitTest. The window is then asked to move or resize itself; if it
 * cannot, the hit and start geometry are recorded and mouseMoveEvent resizes by hand until the
 * release. Setters store their value and repaint, while the button and status-strip setters also
 * rebuild buttons or contents margins, which track the frame metrics.
 */
#include "gui/skin/flat_dialog.h"

#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "gui/skin/caption_button.h"
#include "gui/skin/skin_colors.h"
#include "gui/skin/ui_font.h"

namespace {

// FrameHit has no top corners, so the top band only ever gets the vertical cursor. Caption and
// None keep the arrow.
Qt::CursorShape CursorFor(CFlatDLG::FrameHit hit) {
    switch (hit) {
        case CFlatDLG::FrameHit::Left:
        case CFlatDLG::FrameHit::Right: return Qt::SizeHorCursor;
        case CFlatDLG::FrameHit::Top:
        case CFlatDLG::FrameHit::Bottom: return Qt::SizeVerCursor;
        case CFlatDLG::FrameHit::BottomRight: return Qt::SizeFDiagCursor;
        case CFlatDLG::FrameHit::BottomLeft: return Qt::SizeBDiagCursor;
        default: return Qt::ArrowCursor;
    }
}

// Gives the edge set for startSystemResize. Caption and None give an empty set, because a caption
// press goes to startSystemMove instead.
Qt::Edges EdgesFor(CFlatDLG::FrameHit hit) {
    switch (hit) {
        case CFlatDLG::FrameHit::Left: return Qt::LeftEdge;
        case CFlatDLG::FrameHit::Right: return Qt::RightEdge;
        case CFlatDLG::FrameHit::Top: return Qt::TopEdge;
        case CFlatDLG::FrameHit::Bottom: return Qt::BottomEdge;
        case CFlatDLG::FrameHit::BottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
        case CFlatDLG::FrameHit::BottomRight: return Qt::BottomEdge | Qt::RightEdge;
        default: return {};
    }
}

}  // namespace

CFlatDLG::CFlatDLG(QWidget* parent)
    : QDialog(parent),
      m_frameColor(skin::kFrameBlue),
      m_lightColor(skin::kFrameWhite),
      m_bodyColor(skin::kPaneBlue),
      m_captionFont(UiFont(12)),
      m_statusFont(UiFont(12)) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setCursor(Qt::ArrowCursor);
    // Mouse tracking delivers moves with no button held, which mouseMoveEvent needs to switch the
    // resize cursor on hover.
    setMouseTracking(true);
    setFont(UiFont(12));
    // The body colour goes into the palette's Window role, so children that draw from the palette
    // pick it up.
    SetBodyColor(m_bodyColor);
    // The buttons and margins are set up from the defaults (the close button only, no status
    // strip) before any layout is attached.
    RebuildCaptionButtons();
    UpdateMargins();
}

CFlatDLG::~CFlatDLG() = default;

void CFlatDLG::SetCaptionButtons(unsigned buttons) {
    // Bits other than the four button values are dropped: 0x15 becomes 0x5, the minimise and close
    // buttons.
    m_buttons = buttons & (kBtnMini | kBtnMaxi | kBtnExit | kBtnLogo);
    Qt::WindowFlags flags = windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    if (m_buttons & kBtnMini) flags |= Qt::WindowMinimizeButtonHint;
    if (m_buttons & kBtnMaxi) flags |= Qt::WindowMaximizeButtonHint;
    // setWindowFlags hides a visible widget, so it is shown again afterwards. When the flags are
    // unchanged the call is skipped altogether.
    if (flags != windowFlags()) {
        const bool shown = isVisible();
        setWindowFlags(flags);
        if (shown) show();
    }
    RebuildCaptionButtons();
}

void CFlatDLG::SetTitle(const QString& title, QPoint position) {
    m_titlePos = position;
    setWindowTitle(title);
    update(CaptionRect());
}

void CFlatDLG::SetFrameColors(const QColor& frame, const QColor& light) {
    m_frameColor = frame;
    m_lightColor = light;
    for (CCaptionButton* button : {m_btnMini, m_btnMaxi, m_btnExit, m_btnLogo}) {
        if (button) button->SetColors(frame, light);
    }
    update();
}

void CFlatDLG::SetBodyColor(const QColor& color) {
    m_bodyColor = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
    update();
}

void CFlatDLG::SetCaptionFont(const QFont& font) {
    m_captionFont = font;
    update(CaptionRect());
}

void CFlatDLG::SetStatusStrip(bool shown) {
    m_statusStrip = shown;
    UpdateMargins();
    update();
}

void CFlatDLG::SetStatusText(const QString& text) {
    // Setting the same text again causes no repaint.
    if (text == m_statusText) return;
    m_statusText = text;
    update(StatusRect());
}

void CFlatDLG::SetStatusFont(const QFont& font) {
    m_statusFont = font;
    update(StatusRect());
}

QRect CFlatDLG::ClientArea() const {
    return rect().adjusted(LeftBorder(), CaptionHeight(), -RightBorder(), -BottomBorder());
}

QRect CFlatDLG::CaptionRect() const {
    return QRect(0, 0, width(), CaptionHeight());
}

QRect CFlatDLG::StatusRect() const {
    // Without a strip the rect is empty, so the status updates that use it repaint nothing.
    if (!m_statusStrip) return QRect();
    // The strip sits at the top of the bottom border area, which includes the strip height. With a
    // height of 300: y = 300 - 23 = 277, the strip is 20 high, and the 3-pixel border lies below
    // it.
    return QRect(LeftBorder(), height() - BottomBorder(), width() - LeftBorder() - RightBorder(), StatusHeight());
}

QAbstractButton* CFlatDLG::CaptionButton(unsigned which) const {
    switch (which) {
        case kBtnMini: return m_btnMini;
        case kBtnMaxi: return m_btnMaxi;
        case kBtnExit: return m_btnExit;
        case kBtnLogo: return m_btnLogo;
        default: return nullptr;
    }
}

CFlatDLG::FrameHit CFlatDLG::HitTest(QSize size, QPoint pos, int grip, int captionHeight, bool resizable) {
    const int w = size.width();
    const int h = size.height();
    // Points outside the window hit nothing.
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= w || pos.y() >= h) return FrameHit::None;
    if (resizable) {
        // Corners catch a wider band than edges (7 pixels against 4). In a 200-wide window, x >=
        // 193 together with a y in the bottom 7 rows gives BottomRight.
        const int corner = grip + 3;
        const bool nearLeft = pos.x() < corner;
        const bool nearRight = pos.x() >= w - corner;
        const bool nearBottom = pos.y() >= h - corner;
        if (nearRight && nearBottom) return FrameHit::BottomRight;
        if (nearLeft && nearBottom) return FrameHit::BottomLeft;
        // Side edges count only between the top and bottom bands, so a press at (1, 2) gives Top,
        // not Left.
        if (pos.y() >= grip && pos.y() < h - grip) {
            if (pos.x() < grip) return FrameHit::Left;
            if (pos.x() >= w - grip) return FrameHit::Right;
        }
        if (pos.y() < grip) return FrameHit::Top;
        if (pos.y() >= h - grip) return FrameHit::Bottom;
    }
    // The caption is tested after the resize bands, so a resizable window resizes from its top 4
    // rows and moves from the rest of the caption. Presses on the caption buttons reach the
    // buttons, not this test.
    if (pos.y() < captionHeight) return FrameHit::Caption;
    return FrameHit::None;
}

CFlatDLG::FrameHit CFlatDLG::HitAt(QPoint pos) const {
    // A maximised or full-screen window cannot be resized by its frame, but its caption still
    // hits, for moving and for the double-click toggle.
    const bool canResize = m_resizable && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    // HitTest is static and takes every metric as an argument, so the grip rules can be evaluated
    // without a window.
    return HitTest(size(), pos, GripWidth(), CaptionHeight(), canResize);
}

void CFlatDLG::ToggleMaximized() {
    if (isMaximized()) {
        showNormal();
    } else {
        showMaximized();
    }
    // The glyph is refreshed at once, and changeEvent refreshes it again when the state change
    // arrives.
    UpdateMaximizeImage();
}

void CFlatDLG::RebuildCaptionButtons() {
    struct Spec {
        unsigned bit;
        CCaptionButton** slot;
        skin::CaptionGlyph glyph;
        const char* name;
        const char* tip;
    };
    const Spec specs[] = {
        {kBtnMini, &m_btnMini, skin::CaptionGlyph::Minimize, "BtnMini", "Minimize Window"},
        {kBtnMaxi, &m_btnMaxi, skin::CaptionGlyph::Maximize, "BtnMaxi", "Maximize/Normalize Window"},
        {kBtnExit, &m_btnExit, skin::CaptionGlyph::Close, "BtnExit", "Exit Window"},
        {kBtnLogo, &m_btnLogo, skin::CaptionGlyph::Logo, "BtnLogo", "Windows Control Menu"},
    };
    for (const Spec& spec : specs) {
        const bool wanted = (m_buttons & spec.bit) != 0;
        if (!wanted && *spec.slot) {
            // Deleting the child removes it from the dialog. Clearing the slot makes
            // PlaceCaptionButtons and paintEvent skip it.
            delete *spec.slot;
            *spec.slot = nullptr;
        } else if (wanted && !*spec.slot) {
            // With the dialog as parent, Qt deletes the button together with the dialog.
            auto* button = new CCaptionButton(spec.glyph, this);
            button->setObjectName(QString::fromLatin1(spec.name));
            button->setToolTip(QString::fromLatin1(spec.tip));
            button->SetColors(m_frameColor, m_lightColor);
            // A child created after its parent is already visible stays hidden until it is shown.
            button->show();
            *spec.slot = button;
            if (spec.bit == kBtnMini) connect(button, &QAbstractButton::clicked, this, &QWidget::showMinimized);
            if (spec.bit == kBtnMaxi) connect(button, &QAbstractButton::clicked, this, &CFlatDLG::ToggleMaximized);
            if (spec.bit == kBtnExit) connect(button, &QAbstractButton::clicked, this, &QWidget::close);
            // The logo reacts to pressed, so its menu opens on the press itself. ShowControlMenu
            // later lifts the button, since the menu's modal loop takes the release.
            if (spec.bit == kBtnLogo) connect(button, &QAbstractButton::pressed, this, &CFlatDLG::ShowControlMenu);
        }
    }
    UpdateMaximizeImage();
    PlaceCaptionButtons();
    update(CaptionRect());
}

void CFlatDLG::PlaceCaptionButtons() {
    const int size = kCaptionButtonSize;
    const int y = (CaptionHeight() - size) / 2;
    // Buttons are placed right to left (close, maximise, minimise) with 2-pixel gaps, and missing
    // ones are skipped. Width 300: close at x = 300 - 3 - 2 - 18 = 277, maximise at 257, minimise
    // at 237, and y = (26 - 18) / 2 = 4.
    int x = width() - RightBorder() - 2 - size;
    for (CCaptionButton* button : {m_btnExit, m_btnMaxi, m_btnMini}) {
        if (!button) continue;
        button->setGeometry(x, y, size, size);
        x -= size + 2;
    }
    if (m_btnLogo) m_btnLogo->setGeometry(LeftBorder() + 2, y, size, size);
}

void CFlatDLG::UpdateMargins() {
    // The top margin is the whole caption height, not TopBorder, and the bottom margin includes
    // the status strip, so a layout never overlaps either one.
    setContentsMargins(LeftBorder(), CaptionHeight(), RightBorder(), BottomBorder());
}

void CFlatDLG::UpdateMaximizeImage() {
    if (m_btnMaxi) m_btnMaxi->SetGlyph(isMaximized() ? skin::CaptionGlyph::Restore : skin::CaptionGlyph::Maximize);
}

void CFlatDLG::ShowControlMenu() {
    QMenu menu(this);
    QAction* restore = menu.addAction(QStringLiteral("이전 크기로(&R)"));
    QAction* minimize = menu.addAction(QStringLiteral("최소화(&N)"));
    QAction* maximize = menu.addAction(QStringLiteral("최대화(&X)"));
    menu.addSeparator();
    QAction* close = menu.addAction(QStringLiteral("닫기(&C)"));
    restore->setEnabled(isMaximized());
    minimize->setEnabled((m_buttons & kBtnMini) != 0);
    maximize->setEnabled((m_buttons & kBtnMaxi) != 0 && !isMaximized());
    // The menu opens at the client area's top-left corner in screen coordinates. exec blocks until
    // a choice is made and returns null when the menu is dismissed, which matches none of the
    // actions.
    QAction* chosen = menu.exec(mapToGlobal(QPoint(LeftBorder(), CaptionHeight())));
    // The logo is lifted so its face does not stay in the pressed look after the menu closes.
    if (m_btnLogo) m_btnLogo->setDown(false);
    if (chosen == restore) showNormal();
    if (chosen == minimize) showMinimized();
    if (chosen == maximize) showMaximized();
    if (chosen == close) this->close();
    UpdateMaximizeImage();
}

bool CFlatDLG::event(QEvent* event) {
    // The frame shows resize cursors on its own surface; children without a cursor of their own
    // keep the arrow, so a resize cursor never carries over onto them.
    if (event->type() == QEvent::ChildPolished) {
        // ChildPolished arrives for each child widget as Qt polishes it.
        auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
        if (child && !child->testAttribute(Qt::WA_SetCursor)) child->setCursor(Qt::ArrowCursor);
    }
    return QDialog::event(event);
}

void CFlatDLG::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect all = rect();
    // The body is filled first, and the borders and caption are painted over it.
    p.fillRect(all, m_bodyColor);

    // Borders in the frame colour, the caption strip as a gradient of it.
    p.fillRect(QRect(0, 0, LeftBorder(), height()), m_frameColor);
    p.fillRect(QRect(width() - RightBorder(), 0, RightBorder(), height()), m_frameColor);
    p.fillRect(QRect(0, height() - BottomBorder(), width(), BottomBorder()), m_frameColor);
    // The caption gradient runs from a lighter tint at the top edge down to the plain frame colour
    // at the client area.
    QLinearGradient caption(0, 0, 0, CaptionHeight());
    caption.setColorAt(0, m_frameColor.lighter(135));
    caption.setColorAt(0.5, m_frameColor.lighter(112));
    caption.setColorAt(1, m_frameColor);
    p.fillRect(CaptionRect(), caption);

    // A light line around the client area and a dark outline around the window.
    QColor inner = m_lightColor;
    inner.setAlpha(140);
    p.setPen(inner);
    p.setBrush(Qt::NoBrush);
    // A 1-pixel pen outlines a QRect one pixel past its right and bottom. Shifting the top-left
    // out by one puts the light line on the pixels just outside the client area on every side.
    p.drawRect(ClientArea().adjusted(-1, -1, 0, 0));
    p.setPen(m_frameColor.darker(150));
    // Shrinking the right and bottom by one keeps the dark outline on the window's last column and
    // row.
    p.drawRect(all.adjusted(0, 0, -1, -1));
    QColor gloss = m_lightColor;
    gloss.setAlpha(90);
    p.setPen(gloss);
    p.drawLine(1, 1, width() - 2, 1);

    // The title, clipped before the caption buttons.
    QPoint title = m_titlePos;
    // With a logo button the title moves right by the logo's width plus 4 pixels.
    if (m_btnLogo) title.rx() += m_btnLogo->width() + 4;
    int right = width() - RightBorder();
    // The title ends 4 pixels before the leftmost caption button. With the title at x 7 and
    // minimise at 237, the title rect is 226 wide. qMax keeps the width from going negative.
    for (CCaptionButton* button : {m_btnExit, m_btnMaxi, m_btnMini}) {
        if (button) right = qMin(right, button->x());
    }
    p.setFont(m_captionFont);
    p.setPen(m_lightColor);
    const QRect titleRect(title.x(), title.y(), qMax(0, right - 4 - title.x()), CaptionHeight() - title.y());
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, windowTitle());

    if (m_statusStrip) {
        const QRect status = StatusRect();
        QLinearGradient strip(0, status.top(), 0, status.bottom());
        strip.setColorAt(0, m_frameColor.lighter(118));
        strip.setColorAt(1, m_frameColor);
        p.fillRect(status, strip);
        p.setFont(m_statusFont);
        p.setPen(m_lightColor);
        // The status text is inset 6 pixels at each end and centred vertically in the strip.
        p.drawText(status.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_statusText);
    }
}

void CFlatDLG::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The buttons are pinned to the right edge, so every resize places them again.
    PlaceCaptionButtons();
}

void CFlatDLG::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) UpdateMaximizeImage();
}

bool CFlatDLG::StartSystemDrag(FrameHit hit) {
    QWindow* handle = windowHandle();
    // Before the dialog is shown it has no native window, so the fallback drag takes over.
    if (!handle) return false;
    if (hit == FrameHit::Caption) return handle->startSystemMove();
    return handle->startSystemResize(EdgesFor(hit));
}

void CFlatDLG::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    const FrameHit hit = HitAt(event->position().toPoint());
    // Presses away from the frame go to QDialog as usual.
    if (hit == FrameHit::None) {
        QDialog::mousePressEvent(event);
        return;
    }
    // The event is accepted before the drag starts, so it does not travel on to the parent.
    event->accept();
    if (StartSystemDrag(hit)) return;
    // The platform cannot do it (offscreen, some window managers): follow the mouse ourselves.
    m_dragHit = hit;
    m_dragStartGlobal = event->globalPosition().toPoint();
    m_dragStartGeometry = geometry();
}

void CFlatDLG::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragHit == FrameHit::None) {
        // The cursor changes only while no left button is held, so it does not switch during a
        // press.
        if (!(event->buttons() & Qt::LeftButton)) setCursor(CursorFor(HitAt(event->position().toPoint())));
        QDialog::mouseMoveEvent(event);
        return;
    }
    const QPoint delta = event->globalPosition().toPoint() - m_dragStartGlobal;
    // Each move starts again from the geometry and position recorded at the press and applies the
    // whole delta, so the steps do not build up error.
    QRect g = m_dragStartGeometry;
    // The smallest size is the larger of minimumSizeHint, minimumSize and 36 x (26 +
    // BottomBorder), which is 36 x 29 without a status strip.
    const QSize least = minimumSizeHint().expandedTo(minimumSize()).expandedTo(QSize(2 * kCaptionButtonSize, CaptionHeight() + BottomBorder()));
    switch (m_dragHit) {
        case FrameHit::Caption: g.moveTopLeft(g.topLeft() + delta); break;
        // QRect's right() is left + width - 1, so capping left at right - least.width + 1 keeps
        // the width at least the minimum. With right at 299 and a minimum width of 36, left stops
        // at 264, leaving a width of 36.
        case FrameHit::Left: g.setLeft(qMin(g.left() + delta.x(), g.right() - least.width() + 1)); break;
        case FrameHit::Right: g.setRight(qMax(g.right() + delta.x(), g.left() + least.width() - 1)); break;
        case FrameHit::Top: g.setTop(qMin(g.top() + delta.y(), g.bottom() - least.height() + 1)); break;
        case FrameHit::Bottom: g.setBottom(qMax(g.bottom() + delta.y(), g.top() + least.height() - 1)); break;
        case FrameHit::BottomLeft:
            g.setLeft(qMin(g.left() + delta.x(), g.right() - least.width() + 1));
            g.setBottom(qMax(g.bottom() + delta.y(), g.top() + least.height() - 1));
            break;
        case FrameHit::BottomRight:
            g.setRight(qMax(g.right() + delta.x(), g.left() + least.width() - 1));
            g.setBottom(qMax(g.bottom() + delta.y(), g.top() + least.height() - 1));
            break;
        case FrameHit::None: break;
    }
    setGeometry(g);
    event->accept();
}

void CFlatDLG::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left release ends the fallback drag. Any other release goes to QDialog.
    if (m_dragHit != FrameHit::None && event->button() == Qt::LeftButton) {
        m_dragHit = FrameHit::None;
        event->accept();
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

void CFlatDLG::mouseDoubleClickEvent(QMouseEvent* event) {
    // A caption double-click toggles maximise only when a maximise button exists. Clearing
    // m_dragHit stops a fallback drag begun by the press from following the mouse after the
    // toggle.
    if (event->button() == Qt::LeftButton && (m_buttons & kBtnMaxi) && HitAt(event->position().toPoint()) == FrameHit::Caption) {
        m_dragHit = FrameHit::None;
        ToggleMaximized();
        event->accept();
        return;
    }
    QDialog::mouseDoubleClickEvent(event);
}
