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
    // The dialog opens with these two values.
    int32_t dragOut = 1;
    int32_t withFile = 0;
    CEnviron dialog(dragOut, withFile);
    return GrabWindow(dialog);
}

TOVALUX_SHOT(FolderPickerShot, "folder-picker") {
    // A volume with a few media folders, the last one used reopened and selected.
    QTemporaryDir temp;
    const QString root = temp.path();
    for (const char* d : {"media/Movies/2023", "media/Movies/2024", "media/Movies/드라마", "media/music/Jazz",
                          "media/Series", "media/.thumbs", "home/바탕 화면", "home/문서", "home/동영상", "home/음악",
                          "home/사진"})
        QDir().mkpath(root + QLatin1Char('/') + QString::fromUtf8(d));
    const std::string base = root.toStdString();
    const std::string volume = base + "/media";
    const std::string home = base + "/home";
    // `last` must outlive the dialog, which keeps a reference to it. The delayed reopen selects
    // media/Movies/2024.
    std::string last = volume + "/Movies/2024";
    PickerPlaces places;
    places.sHome = home;
    places.sDesktop = home + "/바탕 화면";
    places.sDocuments = home + "/문서";
    places.sVideos = home + "/동영상";
    places.sMusic = home + "/음악";
    places.sPictures = home + "/사진";
    // The lister offers only the system root and the sample volume as drives, so the image doesn't
    // depend on the machine's real drives.
    CDirectoryA dialog(PickerMode::kIndex, QString(), last, nullptr, places, [volume] {
        return std::vector<DriveEntry>{{"/", "/"}, {volume, "MEDIA (" + volume + ")"}};
    });
    dialog.show();
    // Settling lets the 5 ms reopen timer fire before the grab, so the last folder shows as
    // selected.
    Settle(50);
    return GrabWindow(dialog);
}

TOVALUX_SHOT(FolderPickerDestinationShot, "folder-picker-destination") {
    std::string last;
    // Without places or drives, this dialog reads the real system's, and an empty `last` is handed
    // to the reopen.
    CDirectoryA dialog(PickerMode::kDestination, QString::fromUtf8(kDestinationPrompt), last);
    dialog.show();
    Settle(20);
    return GrabWindow(dialog);
}
