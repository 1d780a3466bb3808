// The 15 by 15 icons of the media list, one per media type code, drawn by the program itself.
#pragma once

#include <QIcon>
#include <QPixmap>

inline constexpr int kMediaIconSize = 15;

// The icon of a media type code (1 mp3 ... 15 mts); code 0 and unknown codes get a plain one.
QPixmap MediaTypePixmap(int code);
QIcon MediaTypeIcon(int code);
