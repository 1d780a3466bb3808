// The program's own skin artwork, drawn in code: the caption button faces and the push-button
// state strip. Everything is drawn in the frame colours, so nothing depends on outside images.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSize>

namespace skin {

enum class CaptionGlyph { Minimize, Maximize, Restore, Close, Logo };
enum class CaptionLook { Normal, Hover, Pressed };

// One caption button face, `size` pixels square.
QPixmap CaptionButtonFace(CaptionGlyph glyph, CaptionLook look, int size, const QColor& frame, const QColor& light);

// The push-button skin: five state images side by side (normal, pressed, focused, disabled,
// mouse over), each `cell` in size, on white, which the button treats as transparent.
QImage ButtonSkinStrip(QSize cell = QSize(24, 24));

// The program emblem drawn at `size` pixels (the logo button and the window icon).
QPixmap ProgramEmblem(int size);

}  // namespace skin
