// The program's entry: the Korean UI font, the working folder, the data folder's lock, the weekly
// update check, then the main window until it closes. Started from the desktop entry (--desktop), the program works in the user's data
// folder ($XDG_DATA_HOME/tovalux, made when missing), so its data/ lands there; started from a
// terminal it works in the current folder.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "gui/main/instance_channel.h"
#include "gui/main/main_window.h"
#include "gui/main/startup.h"
#include "gui/pane/left_pan.h"
#include "gui/skin/qt_korean_texts.h"
#include "gui/skin/ui_font.h"

namespace {

// TOVALUX_SELFTEST=1: once the boxes are loaded, make a box if there is none, show the first,
// then quit through the extra menu's exit item, as a person would. The smoke test runs this under
// a real X server to catch a missing platform plugin or font.
void ScheduleSelfTest(CMainDLG& window) {
    QTimer::singleShot(500, &window, [&window] {
        std::printf("selftest: platform %s\n", QGuiApplication::platformName().toLocal8Bit().constData());
        std::printf("selftest: font %s\n", QApplication::font().family().toLocal8Bit().constData());
        if (window.Store().iGetSectCount() <= 0) window.Pane()->AddBox();
        const int box = window.Pane()->Model().BoxOfLine(0);
        window.ShowBox(box);
        std::printf("selftest: shown box %d\n", box);
        std::fflush(stdout);
        QMenu* menu = window.BuildMenu(MenuPopup::kExtra, &window);
        for (QAction* action : menu->actions())
            if (action->data().toInt() == cmd::kExtraQuit) action->trigger();
    });
}

}  // namespace

int main(int argc, char** argv) {
    bool fromDesktop = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--desktop") == 0) fromDesktop = true;
    QApplication app(argc, argv);
    QApplication::setApplicationName("tovalux");
    QApplication::setFont(UiFont(12));
    // Qt's standard buttons and menus speak the window's language.
    InstallQtKoreanTexts(app);
    if (fromDesktop) {
        const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/tovalux";
        if (!QDir().mkpath(home) || !QDir::setCurrent(home)) {
            std::fprintf(stderr, "tovalux: cannot use the folder %s\n", home.toLocal8Bit().constData());
            return 1;
        }
    }
    // One writer at a time on the data folder: a second program hands over to the running one.
    CMainDLG::Options options;
    options.lock = TakeDataFolderOrHandOver(options.dataFolder);
    if (!options.lock) return 0;
    if (RunStartupUpdateCheck(options.settings)) return 0;  // the update module takes over
    CInstanceChannel channel;
    channel.Listen(InstanceChannelName(options.lock->LockFile()));
    CMainDLG window(std::move(options));
    QObject::connect(&channel, &CInstanceChannel::raiseRequested, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    window.show();
    if (qEnvironmentVariableIntValue("TOVALUX_SELFTEST") == 1) ScheduleSelfTest(window);
    window.exec();
    return 0;
}
