// Shots of the settings dialog and of the folder picker over a sample folder tree.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "gui/dialogs/environ_dialog.h"
#include "gui/picker/dir_tree_ctrl.h"
#include "gui/picker/directory_dialog.h"
#include "gui/shots/shot_registry.h"

TOVALUX_SHOT(SettingsDialogShot, "settings-dialog") {
    int32_t dragOut = 1;
    int32_t withFile = 0;
    CEnviron dialog(dragOut, withFile);
    return GrabWindow(dialog);
}

TOVALUX_SHOT(FolderPickerShot, "folder-picker") {
    // A volume with a few media folders, the last one used reopened and selected.
    QTemporaryDir temp;
    const QString root = temp.path();
    for (const char* d : {"media/Movies/2023", "media/Movies/2024", "media/Music/Jazz", "media/Series", "media/.thumbs",
                          "desktop", "documents", "cache/c1"})
        QDir().mkpath(root + QLatin1Char('/') + QString::fromLatin1(d));
    const std::string base = root.toStdString();
    const std::string volume = base + "/media";
    std::string last = volume + "/Movies/2024";
    CDirectoryA dialog(PickerMode::kIndex, QString(), last, nullptr,
                       PickerPlaces{base + "/desktop", base + "/documents", base + "/cache"}, [volume] {
                           return std::vector<DriveEntry>{{"/", "/"}, {volume, "MEDIA (" + volume + ")"}};
                       });
    dialog.show();
    Settle(50);
    return GrabWindow(dialog);
}

TOVALUX_SHOT(FolderPickerDestinationShot, "folder-picker-destination") {
    std::string last;
    CDirectoryA dialog(PickerMode::kDestination, QString::fromUtf8(kDestinationPrompt), last);
    dialog.show();
    Settle(20);
    return GrabWindow(dialog);
}
