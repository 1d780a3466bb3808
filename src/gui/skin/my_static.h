// A plain label with an optional solid background and an optional 1-pixel border. An invalid
// QColor (the old -1) means none, for each.
#pragma once

#include <QColor>
#include <QLabel>

class CMyStatic : public QLabel {
    Q_OBJECT

public:
    explicit CMyStatic(const QString& text = QString(), QWidget* parent = nullptr);

    void SetBackgroundColor(const QColor& color);
    void SetBorderColor(const QColor& color);
    void SetTextColor(const QColor& color);
    QColor BackgroundColor() const { return m_background; }
    QColor BorderColor() const { return m_border; }
    QColor TextColor() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
    QColor m_border;
    QColor m_text{0, 0, 0};
};
