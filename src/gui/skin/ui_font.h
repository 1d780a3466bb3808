// The Korean user-interface font: "돋움" where the system has it, else NanumGothic (Debian's
// fonts-nanum), else the application's default family.
#pragma once

#include <QFont>
#include <QString>

QString UiFontFamily();
// A font of the UI family at a pixel height (the old dialogs give heights in pixels).
QFont UiFont(int pixelHeight = 12, int weight = QFont::Normal);
