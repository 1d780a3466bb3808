#include "gui/skin/static_trans.h"

CStaticTrans::CStaticTrans(const QString& text, QWidget* parent) : CMyStatic(text, parent) {
    setAttribute(Qt::WA_NoSystemBackground);
}

void CStaticTrans::Refresh() {
    if (QWidget* parent = parentWidget()) parent->update(geometry());
    update();
}
