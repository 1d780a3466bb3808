// The main window while finding across every box: the find bar with a word typed, the found
// files of three boxes with their box names, and the counts beside the boxes in the pane.
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>

#include "gui/list/media_list_view.h"
#include "gui/main/find_bar.h"
#include "gui/main/main_window.h"
#include "gui/shots/shot_registry.h"
#include "store/data_folder_lock.h"
#include "store/sect_info.h"

namespace {

// The folders are never created on disk. They only fill each row's directory field.
struct SampleBox {
    const char* name;
    const char* folder;
    std::vector<const char*> files;
};

// Three of the four boxes hold a file name containing "live" in some letter case. The lecture box
// has none.
const SampleBox kBoxes[] = {
    {"외장 디스크 1", "/media/disk1/영화", {"Summer Night Live.mkv", "여름 휴가 2024.mp4", "Road Trip.avi"}},
    {"음악", "/home/mina/Music", {"Live at Budokan.mp3", "Morning Jazz.mp3", "Live Summer Session.ogg"}},
    {"강의", "/media/disk2/강의", {"강의 03 - 신호처리.avi", "Interview.wmv"}},
    {"캠코더", "/media/disk2/캠코더", {"Camcorder 0012 live.mts", "Camcorder 0013.mts"}},
};

// Saves the sample boxes into `data`, so the window finds them when it loads.
void SaveSampleBoxes(const std::string& data) {
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    int order = 0, added = 0;
    for (const SampleBox& sample : kBoxes) {
        const int box = store.iAddSect();
        store.SetSectName(sample.name, box);
        // Orders 0 to 3 keep the pane in the array's order.
        store.SetSectOrder(box, order++);
        for (const char* file : sample.files) {
            auto row = std::make_unique<MediaRow>();
            // Zeroing first leaves every field not set below, such as the video codec and frame
            // size, empty or zero.
            std::memset(row.get(), 0, sizeof(MediaRow));
            // snprintf with the field's size cuts long names short and always ends them with a
            // null.
            std::snprintf(row->sFileName, sizeof row->sFileName, "%s", file);
            std::snprintf(row->sDirectory, sizeof row->sDirectory, "%s", sample.folder);
            const char* dot = std::strrchr(file, '.');
            // The type is the text after the last dot, e.g. "mp4" for "여름 휴가 2024.mp4". A name
            // without a dot gets an empty type.
            std::snprintf(row->sFileType, sizeof row->sFileType, "%s", dot ? dot + 1 : "");
            std::snprintf(row->sAudioCodec, sizeof row->sAudioCodec, "AAC");
            row->iSampleRate = 48000;
            row->iAudioBitrate = 192;
            row->iChannels = 2;
            // `added` counts rows across all boxes, so each file gets its own values. For example,
            // the third file lasts 600 + 97 * 2 = 794.
            row->iDuration = 600 + 97 * added;
            row->llFileSize = 48000000 + 1234567LL * added;
            row->iFileBitrate = 1800;
            row->iMediaType = 8;
            row->iAddedOrder = added++;
            // `added` has already been incremented here, so the first file's time is 1718000000 +
            // 86400 and each later file is a day on.
            row->tCreated = 1718000000 + added * 86400;
            row->tModified = row->tCreated;
            store.iStoreRow(box, std::move(row), -1);
        }
    }
    // A zero timeout tries the lock once. If the folder is already locked, nothing is saved and
    // the window opens without the sample boxes.
    DataLockAttempt lock = LockDataFolder(data, std::chrono::milliseconds(0));
    if (lock.lock) store.iSaveSects((data + "/sectlist.ncm").c_str(), 1, *lock.lock);
}

}  // namespace

TOVALUX_SHOT(FindBarShot, "main-window-find") {
    QTemporaryDir temp;
    const std::string data = (temp.path() + "/data").toStdString();
    QDir().mkpath(QString::fromStdString(data));
    SaveSampleBoxes(data);
    CMainDLG::Options options;
    // Settings go to an ini file inside the temporary folder, so the shot neither reads nor
    // changes the user's own settings.
    options.settings = SettingsRoot::IniFile((temp.path() + "/tovalux.ini").toStdString());
    options.dataFolder = data;
    CMainDLG window(std::move(options));
    window.resize(1100, 420);  // wide enough for the box names before the file names
    window.show();
    Settle(50);
    // The word is typed only after the window has settled, and the next Settle gives the find time
    // to update the list and counts.
    window.FindBar()->Edit()->setText(QStringLiteral("live"));
    Settle(20);
    // Selecting row 1 in the document doesn't move the view's selection. SyncSelectionFromDocument
    // copies it over.
    window.Document().SetSelected(1, true);
    window.ListView()->SyncSelectionFromDocument();
    return GrabWindow(window);
}
