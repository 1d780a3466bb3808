// One image button of the box pane: a strip of three stacked states (normal, hot, pressed), shown
// one state at a time in a button a third of the strip's height minus one pixel tall. The button
// only reports presses, releases and the mouse coming and going; the pane decides what each means
// and which state is shown.
#pragma once

#include <QPixmap>
#include <QWidget>

class CPaneButton : public QWidget {
    Q_OBJECT

public:
    enum Look : int { kNormal = 0, kHot = 1, kPressed = 2 };
    // What Reported carries first.
    enum Report : int { kPressedReport = 0, kReleasedReport = 1 };

    CPaneButton(int number, const QPixmap& strip, QWidget* parent = nullptr);

    int Number() const { return m_number; }
    Look CurrentLook() const { return m_look; }
    void SetLook(Look look);
    // The strip's height, which places the button row.
    int StripHeight() const { return m_strip.height(); }
    // The button size a strip gives.
    static QSize SizeForStrip(const QSize& strip) { return QSize(strip.width(), strip.height() / 3 - 1); }

signals:
    // kPressedReport when the left button goes down on this button; kReleasedReport when it
    // comes up over a pane button, with the number of the button it came up over.
    void Reported(int report, int number);
    void Hovered(int number, bool inside);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_number;
    QPixmap m_strip;
    Look m_look = kNormal;
};
