// An edit field without a background of its own: the parent shows through, the text is drawn in
// the field's text colour.
#pragma once

#include <QColor>
#include <QLineEdit>

class CEditTrans : public QLineEdit {
    Q_OBJECT

public:
    explicit CEditTrans(QWidget* parent = nullptr);
    void SetTextColor(const QColor& color);
    QColor TextColor() const { return m_text; }

private:
    QColor m_text{0, 0, 0};
};
