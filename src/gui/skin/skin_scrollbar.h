// The media list's skinned vertical scroll bar: arrow buttons, groove and thumb drawn in the
// frame blues. A view takes it with setVerticalScrollBar.
#pragma once

#include <QProxyStyle>
#include <QScrollBar>

// The drawing of the skinned scroll bar, usable on any QScrollBar (setStyle).
class CSkinScrollStyle : public QProxyStyle {
    Q_OBJECT

public:
    static constexpr int kExtent = 16;
    CSkinScrollStyle();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

class CSkinVerticleScrollbar : public QScrollBar {
    Q_OBJECT

public:
    explicit CSkinVerticleScrollbar(QWidget* parent = nullptr);
};
