/*
 * Picks the UI font family once and builds fonts from it. The family is the first of three listed
 * families that is installed, else the application font's family, and it is cached in a static.
 */
#include "gui/skin/ui_font.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

QString UiFontFamily() {
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const QString& wanted : {QStringLiteral("돋움"), QStringLiteral("Dotum"), QStringLiteral("NanumGothic")}) {
            if (families.contains(wanted, Qt::CaseInsensitive)) return wanted;
        }
        return QGuiApplication::font().family();
    }();
    return family;
}

QFont UiFont(int pixelHeight, int weight) {
    QFont font(UiFontFamily());
    font.setPixelSize(pixelHeight);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}
