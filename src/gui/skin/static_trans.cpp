#include "gui/skin/static_trans.h"

// No background of its own (CMyStatic's default), so Qt paints the parent under it first.
CStaticTrans::CStaticTrans(const QString& text, QWidget* parent) : CMyStatic(text, parent) {}

void CStaticTrans::Refresh() {
    if (QWidget* parent = parentWidget()) parent->update(geometry());
    update();
}
