// The main window with a few boxes and a sample list, in normal and in simple columns.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/list_document.h"
#include "gui/list/media_list_view.h"
#include "gui/main/main_window.h"
#include "gui/pane/left_pan.h"
#include "gui/shots/shot_registry.h"
#include "store/sect_info.h"

namespace {

// One file's fields as the rows take them. fps100 is the frame rate times 100, so 2997 stands for
// 29.97 frames per second.
struct SampleFile {
    const char* name;
    const char* type;
    const char* audio;
    const char* video;
    int rate, audioKbps, channels, width, height, seconds;
    int64_t size;
    int fileKbps, fps100, kind;
};

constexpr SampleFile kSamples[] = {
    {"여름 휴가 2024.mp4", "mp4", "mp4a", "avc1", 48000, 128, 2, 1920, 1080, 754, 412300000, 4370, 2997, 11},
    {"Concert Live.mkv", "mkv", "AAC", "H.264", 48000, 192, 6, 1280, 720, 5421, 1873000000, 2764, 2500, 8},
    {"강의 03 - 신호처리.avi", "avi", "MP3", "XVID", 44100, 128, 2, 640, 480, 3012, 351000000, 932, 2997, 6},
    {"Morning Jazz.mp3", "mp3", "V1.0L3", "", 44100, 320, 2, 0, 0, 412, 16480000, 320, 0, 1},
    {"Interview.wmv", "wmv", "WMA2", "WMV3", 44100, 96, 2, 720, 480, 1830, 240500000, 1051, 2997, 4},
    {"Camcorder 0012.mts", "mts", "AC3", "H.264", 48000, 256, 2, 1920, 1080, 95, 64800000, 5456, 5994, 15},
    {"Podcast 117.ogg", "ogg", "vorbis", "", 44100, 112, 2, 0, 0, 2780, 38900000, 112, 0, 2},
    {"Trailer.flv", "flv", "AAC", "H.264", 44100, 128, 2, 854, 480, 151, 21400000, 1133, 2400, 14},
};

// Builds the main window with its settings and data kept in `temp`, adds four boxes and fills the
// current box with kSamples. `temp` must outlive the window, because both files live in it.
std::unique_ptr<CMainDLG> SampleWindow(QTemporaryDir& temp) {
    CMainDLG::Options options;
    options.settings = SettingsRoot::IniFile((temp.path() + "/tovalux.ini").toStdString());
    options.dataFolder = (temp.path() + "/data").toStdString();
    auto window = std::make_unique<CMainDLG>(std::move(options));
    window->show();
    // The window settles before boxes are added, so timers it starts when it opens have already
    // run.
    Settle(50);
    // The samples go into whichever box is current after these four are added.
    for (int i = 0; i < 4; ++i) window->Pane()->AddBox();
    Settle(20);
    CSectInfo& store = window->Store();
    const int box = store.iGetCurSect();
    int order = 0;
    for (const SampleFile& f : kSamples) {
        auto row = std::make_unique<MediaRow>();
        std::memset(row.get(), 0, sizeof(MediaRow));
        std::snprintf(row->sFileName, sizeof row->sFileName, "%s", f.name);
        // The first three samples sit under /2024 and the rest under /misc, so the directory
        // column varies between rows.
        std::snprintf(row->sDirectory, sizeof row->sDirectory, "/home/mina/Videos/%s", order < 3 ? "2024" : "misc");
        std::snprintf(row->sFileType, sizeof row->sFileType, "%s", f.type);
        std::snprintf(row->sAudioCodec, sizeof row->sAudioCodec, "%s", f.audio);
        std::snprintf(row->sVideoCodec, sizeof row->sVideoCodec, "%s", f.video);
        row->iSampleRate = f.rate;
        row->iAudioBitrate = f.audioKbps;
        row->iChannels = f.channels;
        row->iWidth = f.width;
        row->iHeight = f.height;
        row->iDuration = f.seconds;
        row->llFileSize = f.size;
        row->iFileBitrate = f.fileKbps;
        row->iFrameRate100 = f.fps100;
        row->iMediaType = f.kind;
        row->iAddedOrder = order++;
        // `order` has already been incremented, so the first file is dated 1718000000 + 86400 and
        // each later file a day on.
        row->tCreated = 1718000000 + order * 86400;
        row->tModified = row->tCreated;
        store.iStoreRow(box, std::move(row), -1);
    }
    // The box is shown only after all rows are stored, so the list opens with every sample.
    window->ShowBox(box);
    window->resize(1040, 420);  // the first window's width, so the columns show as a new user sees them
    Settle(50);
    return window;
}

}  // namespace

TOVALUX_SHOT(MainWindowShot, "main-window") {
    // `temp` is declared before the window, so the window is destroyed first and the temporary
    // folder after it.
    QTemporaryDir temp;
    auto window = SampleWindow(temp);
    // Row 1, the second sample, is selected in the document and then copied into the view.
    window->Document().SetSelected(1, true);
    window->ListView()->SyncSelectionFromDocument();
    return GrabWindow(*window);
}

TOVALUX_SHOT(MainWindowSimpleShot, "main-window-simple") {
    QTemporaryDir temp;
    auto window = SampleWindow(temp);
    // The simple-columns command runs through OnCommand over the same samples as the normal shot.
    window->OnCommand(cmd::kFileSimpleColumns);
    return GrabWindow(*window);
}
