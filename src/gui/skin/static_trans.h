// A transparent label: its text drawn straight over the parent, in its own colour. After a text
// change the owner calls Refresh(), which repaints the parent under the label first.
#pragma once

#include "gui/skin/my_static.h"

class CStaticTrans : public CMyStatic {
    Q_OBJECT

public:
    explicit CStaticTrans(const QString& text = QString(), QWidget* parent = nullptr);
    void Refresh();
};
