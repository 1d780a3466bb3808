// tovalux-shots [--list] [FOLDER [NAME...]]: renders the registered windows to FOLDER/NAME.png
// (FOLDER defaults to "screenshots"); with names, only those.
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstring>
#include <string>

#include "gui/shots/shot_registry.h"
#include "gui/skin/qt_korean_texts.h"
#include "gui/skin/ui_font.h"

int main(int argc, char** argv) {
    // The offscreen platform is used unless the caller set one, so shots render without a display.
    // It must be set before QApplication, which reads it at start.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setFont(UiFont(12));
    InstallQtKoreanTexts(app);  // as the program does

    const std::vector<ShotEntry> shots = RegisteredShots();
    // --list prints the sorted names and writes no files.
    if (argc > 1 && std::strcmp(argv[1], "--list") == 0) {
        for (const ShotEntry& shot : shots) std::printf("%s\n", shot.name.c_str());
        return 0;
    }
    // Any other first argument is the output folder.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", folder.toLocal8Bit().constData());
        return 1;
    }
    int failures = 0;
    int written = 0;
    for (const ShotEntry& shot : shots) {
        // With no names given every shot is wanted. Otherwise only shots whose name equals one of
        // argv[2] onward are wanted.
        bool wanted = argc <= 2;
        for (int i = 2; i < argc; ++i) wanted = wanted || shot.name == argv[i];
        if (!wanted) continue;
        const QImage image = shot.render();
        const QString path = QDir(folder).filePath(QString::fromStdString(shot.name) + QStringLiteral(".png"));
        // A null image or a failed save counts as a failure, but the remaining shots still run.
        if (image.isNull() || !image.save(path, "PNG")) {
            std::fprintf(stderr, "%s: not written\n", shot.name.c_str());
            ++failures;
            continue;
        }
        std::printf("%s (%dx%d)\n", path.toLocal8Bit().constData(), image.width(), image.height());
        ++written;
    }
    // Nothing written and nothing failed means no given name matched, as in `tovalux-shots out
    // typo`.
    if (written == 0 && failures == 0) {
        std::fprintf(stderr, "no shot of that name (see --list)\n");
        return 1;
    }
    // The exit status is 1 if any shot failed, even when others were written.
    return failures == 0 ? 0 : 1;
}
