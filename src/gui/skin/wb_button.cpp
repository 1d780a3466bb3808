/*
 * Draws a push button from a strip of state images instead of the platform style, with an optional
 * icon and a centred caption on top. ImageFor picks the state image from focus, press, enabled and
 * hover. paintEvent and RenderState both draw through Paint, so a picture made for any state
 * matches what the screen shows. enterEvent and leaveEvent keep the hover flag that both of them
 * read.
 */
#include "gui/skin/wb_button.h"

#include <QBitmap>
#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

#include "gui/skin/skin_art.h"

namespace {
// The system's grey for disabled text.
const QColor kGrayText(109, 109, 109);
// Pixels between the icon and the caption; sizeHint and Paint both use it, so the hinted width
// matches what is drawn.
constexpr int kIconGap = 4;
}  // namespace

CWBButton::CWBButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    LoadBitmaps(skin::ButtonSkinStrip());
}

bool CWBButton::LoadBitmaps(const QImage& strip, int count, QMargins margins) {
    // A strip narrower than count would give zero-width cells; on any failure the images already
    // loaded stay in use.
    if (strip.isNull() || count < 1 || strip.width() < count) return false;
    // Integer division: a 101-pixel strip cut into 5 gives 20-pixel cells, and the last column is
    // never used.
    const int cellWidth = strip.width() / count;
    std::vector<QPixmap> images;
    for (int i = 0; i < count; ++i) {
        QPixmap cell = QPixmap::fromImage(strip.copy(i * cellWidth, 0, cellWidth, strip.height()));
        cell.setMask(cell.createMaskFromColor(Qt::white, Qt::MaskInColor));
        images.push_back(cell);
    }
    // The images are replaced only after every cell has been cut.
    m_images = std::move(images);
    m_margins = margins;
    update();
    return true;
}

void CWBButton::SetTextColor(const QColor& color) {
    m_textColor = color;
    update();
}

int CWBButton::ImageFor(bool focused, bool pressed, bool enabled, bool mouseOver) {
    // Without focus the press is ignored, and with focus the enabled flag is ignored.
    if (!focused) {
        if (!enabled) return kImgDisabled;
        return mouseOver ? kImgMouseOver : kImgNormal;
    }
    if (pressed) return kImgPressed;
    return mouseOver ? kImgMouseOver : kImgFocused;
}

int CWBButton::CurrentImage() const {
    // Hover counts only on an enabled button, so a disabled button without focus always shows the
    // disabled image.
    return ImageFor(hasFocus(), isDown(), isEnabled(), m_mouseOver && isEnabled());
}

QSize CWBButton::sizeHint() const {
    const QFontMetrics fm(font());
    int w = fm.horizontalAdvance(QString(text()).remove(QLatin1Char('&'))) + 24;
    if (!icon().isNull()) w += iconSize().width() + kIconGap;
    // The caption's width plus 24 pixels of padding, and the icon if there is one, never less than
    // 75 by 23: a 40-pixel caption gives 64, so 75.
    return QSize(qMax(w, 75), qMax(fm.height() + 10, 23));
}

void CWBButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Paint(p, hasFocus(), isDown(), isEnabled(), m_mouseOver && isEnabled());
}

QImage CWBButton::RenderState(bool focused, bool pressed, bool enabled, bool mouseOver) const {
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    Paint(p, focused, pressed, enabled, mouseOver);
    return image;
}

void CWBButton::Paint(QPainter& p, bool focused, bool pressed, bool enabled, bool mouseOver) const {
    const int image = ImageFor(focused, pressed, enabled, mouseOver);
    // A state past the loaded images (for example, state 4 with a strip cut into 3) draws no
    // background, only the icon and caption.
    if (image < static_cast<int>(m_images.size())) {
        qDrawBorderPixmap(&p, rect(), m_margins, m_images[image]);
    }
    QRect textArea = rect().adjusted(m_margins.left(), 0, -m_margins.right(), 0);
    if (!icon().isNull()) {
        const QSize is = iconSize();
        QPoint at(m_margins.left() + 2, (height() - is.height()) / 2);
        // Any press moves the icon 2 pixels down and right.
        if (pressed) at += QPoint(2, 2);
        icon().paint(&p, QRect(at, is), Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
        // With an icon, the caption's area starts after the icon and its gap.
        textArea.setLeft(m_margins.left() + 2 + is.width() + kIconGap);
    }
    // Pressed with focus: the caption moves right, so the press is seen.
    if (focused && pressed) textArea.translate(5, 0);
    p.setFont(font());
    p.setPen(enabled ? m_textColor : kGrayText);
    p.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text());
}

void CWBButton::enterEvent(QEnterEvent* event) {
    m_mouseOver = true;
    QPushButton::enterEvent(event);
    update();
}

void CWBButton::leaveEvent(QEvent* event) {
    m_mouseOver = false;
    QPushButton::leaveEvent(event);
    update();
}
