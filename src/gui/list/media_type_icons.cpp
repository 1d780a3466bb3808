/*
 * Draws each media type's icon once, as a rounded square in its kind's colour with one white
 * letter, and keeps it in a function-level cache keyed by type code, so later calls return the
 * stored pixmap.
 */
#include "gui/list/media_type_icons.h"

#include <QFont>
#include <QHash>
#include <QPainter>

namespace {

// Audio kinds are green, video kinds blue, the streams orange; each shows its first letter.
struct IconLook {
    QColor fill;
    char letter;
};

// Codes without a case, such as 9, 12 and 13, get the grey question-mark look.
IconLook LookOf(int code) {
    const QColor audio(46, 139, 87), video(50, 82, 143), stream(204, 102, 0), other(120, 120, 120);
    switch (code) {
        case 1: return {audio, 'M'};   // mp3
        case 2: return {audio, 'O'};   // ogg
        case 3: return {audio, 'W'};   // wma
        case 4: return {video, 'W'};   // wmv
        case 5: return {video, 'M'};   // mpg
        case 6: return {video, 'A'};   // avi
        case 7: return {video, 'O'};   // ogm
        case 8: return {video, 'K'};   // mkv
        case 10: return {audio, '4'};  // m4a
        case 11: return {video, '4'};  // m4v
        case 14: return {stream, 'F'}; // flv
        case 15: return {stream, 'T'}; // mts
        default: return {other, '?'};
    }
}

}  // namespace

QPixmap MediaTypePixmap(int code) {
    // The cache is never emptied and holds one pixmap for each distinct code asked for, unknown
    // codes included.
    static QHash<int, QPixmap> cache;
    if (auto it = cache.constFind(code); it != cache.constEnd()) return *it;
    QPixmap pixmap(kMediaIconSize, kMediaIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const IconLook look = LookOf(code);
    painter.setPen(look.fill.darker(140));
    painter.setBrush(look.fill);
    // The half-pixel inset puts the one-pixel darker outline on whole pixels inside the square.
    painter.drawRoundedRect(QRectF(0.5, 0.5, kMediaIconSize - 1, kMediaIconSize - 1), 3, 3);
    QFont font;
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, kMediaIconSize, kMediaIconSize), Qt::AlignCenter, QString(QChar(look.letter)));
    painter.end();
    cache.insert(code, pixmap);
    return pixmap;
}

QIcon MediaTypeIcon(int code) { return QIcon(MediaTypePixmap(code)); }
