// A caption button of the skinned frame (minimise, maximise, close, logo): a flat face drawn from
// the skin artwork, with a hover and a pressed look.
#pragma once

#include <QAbstractButton>

#include "gui/skin/skin_art.h"

class CCaptionButton : public QAbstractButton {
    Q_OBJECT

public:
    CCaptionButton(skin::CaptionGlyph glyph, QWidget* parent);
    void SetGlyph(skin::CaptionGlyph glyph);
    skin::CaptionGlyph Glyph() const { return m_glyph; }
    void SetColors(const QColor& frame, const QColor& light);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    skin::CaptionGlyph m_glyph;
    QColor m_frame;
    QColor m_light;
};
