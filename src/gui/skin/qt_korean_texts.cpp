/*
 * Loads qtbase's Korean catalogue from Qt's translations path and installs it at most once. A
 * failed load deletes the translator and records nothing, so a later call tries again.
 */
#include "gui/skin/qt_korean_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallQtKoreanTexts(QCoreApplication& app) {
    // One translator for the application's lifetime, owned by it.
    static QTranslator* installed = nullptr;
    if (installed) return true;
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}
