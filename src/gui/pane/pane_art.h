// The box pane's artwork, drawn in code: the five button images, each a strip of three equal
// states stacked from top to bottom (normal, hot, pressed), and the pane's title strip.
#pragma once

#include <QPainter>
#include <QPixmap>
#include <QRect>

namespace pane_art {

inline constexpr int kButtonWidth = 24;
inline constexpr int kStateHeight = 24;  // one state of a strip; the button shows one pixel less

// The strip of button `number` (1 new box, 2 add files, 3 refresh, 4 sort, 5 tools); a plain
// strip for any other number.
QPixmap ButtonStrip(int number);

// The title band at the top of the pane.
void DrawTitle(QPainter& painter, const QRect& band);

}  // namespace pane_art
