/*
 * Removes the frame and sets the palette's Base role to transparent, so the parent shows through
 * behind the text. SetTextColor stores the colour and writes it into the Text role, and the
 * constructor applies the default black through that same setter.
 */
#include "gui/skin/edit_trans.h"

CEditTrans::CEditTrans(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setAutoFillBackground(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    SetTextColor(m_text);
}

void CEditTrans::SetTextColor(const QColor& color) {
    m_text = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Text, color);
    setPalette(pal);
    update();
}
