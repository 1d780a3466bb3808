// The skinned push button: five state images (normal, pressed, focused, disabled, mouse over) cut
// from one strip, drawn stretched with fixed margins, white transparent; an optional icon at the
// left and the caption centred.
#pragma once

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QPixmap>
#include <QPushButton>
#include <vector>

class CWBButton : public QPushButton {
    Q_OBJECT

public:
    // The state images in their strip order.
    enum StateImage { kImgNormal = 0, kImgPressed = 1, kImgFocused = 2, kImgDisabled = 3, kImgMouseOver = 4 };

    explicit CWBButton(const QString& text = QString(), QWidget* parent = nullptr);

    // Cuts `strip` into `count` images side by side (each strip width / count wide); they are
    // drawn stretched to the button with `margins` kept unstretched. False for an empty strip or a
    // count below 1. The button starts with the program's own skin strip.
    bool LoadBitmaps(const QImage& strip, int count = 5, QMargins margins = QMargins(4, 4, 4, 4));
    void SetTextColor(const QColor& color);
    QColor TextColor() const { return m_textColor; }

    // Which state image a button shows: without focus, disabled 3, mouse over 4, else 0; with
    // focus, pressed 1, mouse over 4, else 2.
    static int ImageFor(bool focused, bool pressed, bool enabled, bool mouseOver);
    int CurrentImage() const;
    // The button as it looks in one state, whatever its real state (pictures of every state).
    QImage RenderState(bool focused, bool pressed, bool enabled, bool mouseOver) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Paint(QPainter& p, bool focused, bool pressed, bool enabled, bool mouseOver) const;

    std::vector<QPixmap> m_images;
    QMargins m_margins{4, 4, 4, 4};
    QColor m_textColor{0, 0, 0};
    bool m_mouseOver = false;
};
