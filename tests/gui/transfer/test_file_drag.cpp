// Drag and drop on the list: the drop rule (local files, never our own drags), the files handed
// on, the drag-out by Drag-Out Mode and With-File Mode with a stand-in for the receiving program,
// and the main window's copy command, drops indexed and drops refused during a run.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>

#include "app/list_test_rows.h"
#include "app/recording_prompt.h"
#include "gui/list/media_list_view.h"
#include "gui/main/main_window.h"
#include "gui/pane/left_pan.h"
#include "gui/transfer/file_drag.h"
#include "gui/transfer/file_run_dialog.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::WriteFile;

// Builds drop data of file URLs for the given paths. With privateFormat set it also carries the
// program's private drag format, with a one-byte payload, which marks the drag as the program's
// own. The caller owns the returned object.
QMimeData* FileUrls(const std::vector<std::string>& paths, bool privateFormat) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
    data->setUrls(urls);
    if (privateFormat) data->setData(PrivateDragMimeType(), QByteArray(1, '\0'));
    return data;
}

bool SendDragEnter(QWidget* target, const QMimeData* data) {
    // Both copy and move are offered, so the event does not limit the target's choice of action.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // Accepted means the target would take this drag.
    return enter.isAccepted();
}

void SendDrop(QWidget* target, const QMimeData* data) {
    // Each drop is preceded by its drag enter, as in a real drag, so the target's enter check runs
    // first.
    SendDragEnter(target, data);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

TEST(ListDropTarget, TakesFilesAndRefusesItsOwnDrags) {
    TempDir dir;
    WriteFile(dir.file("a.mp3"), std::string("x"));
    WriteFile(dir.file("b.avi"), std::string("y"));
    list_test::ListFixture fx;
    CMediaListView view(fx.doc);
    view.resize(400, 300);
    view.show();
    // The spy records each filesDropped emission together with its arguments.
    QSignalSpy dropped(&view, &CMediaListView::filesDropped);

    std::unique_ptr<QMimeData> files(FileUrls({dir.file("a.mp3"), dir.file("b.avi")}, false));
    EXPECT_TRUE(SendDragEnter(view.viewport(), files.get()));
    SendDrop(view.viewport(), files.get());
    ASSERT_EQ(dropped.count(), 1);
    // The signal carries the dropped paths as local-file byte strings, in URL order.
    EXPECT_EQ(dropped[0][0].value<QByteArrayList>(), (QByteArrayList{QByteArray::fromStdString(dir.file("a.mp3")),
                                                                      QByteArray::fromStdString(dir.file("b.avi"))}));

    std::unique_ptr<QMimeData> ours(FileUrls({dir.file("a.mp3")}, true));
    // Data with the private format is refused at enter, and the following drop emits nothing, so
    // the count stays at 1.
    EXPECT_FALSE(SendDragEnter(view.viewport(), ours.get()));
    SendDrop(view.viewport(), ours.get());
    EXPECT_EQ(dropped.count(), 1);

    auto* text = new QMimeData;
    text->setText("not files");
    std::unique_ptr<QMimeData> plain(text);
    // Plain text has no URLs, so it is refused too.
    EXPECT_FALSE(SendDragEnter(view.viewport(), plain.get()));
}

TEST(DragOut, ModesDecideTheFilesTheActionAndTheLines) {
    struct Case {
        int dragOutMode;
        int withFileMode;
        bool receiverTakes;   // the receiving program carries out the action
        bool dragged;
        // The action RunDragOut offers to the runner, or IgnoreAction when no drag starts.
        Qt::DropAction allowed;
        // How many files the drag carries, related subtitle files included.
        int urls;
        // The list's file names after the drag, space separated, as fx.Names returns them.
        const char* linesAfter;
    };
    // Reading the cases: drag-out mode 0 offers the selected a.avi and c.mkv as a move. With-file
    // mode 0 adds a.srt for 3 URLs, and mode 1 leaves it out for 2. A taken move removes both
    // lines and leaves b.avi, while a move dropped nowhere keeps every line. Drag-out mode 1
    // offers a copy and keeps the lines, and mode 2 starts no drag at all.
    for (const Case c : {Case{0, 0, true, true, Qt::MoveAction, 3, "b.avi"},
                         Case{0, 1, true, true, Qt::MoveAction, 2, "b.avi"},
                         Case{0, 0, false, true, Qt::MoveAction, 3, "a.avi b.avi c.mkv"},
                         Case{1, 0, true, true, Qt::CopyAction, 3, "a.avi b.avi c.mkv"},
                         Case{2, 0, true, false, Qt::IgnoreAction, 0, "a.avi b.avi c.mkv"}}) {
        const std::string what = "drag-out " + std::to_string(c.dragOutMode) + " with-file " +
                                 std::to_string(c.withFileMode) + (c.receiverTakes ? "" : " dropped nowhere");
        TempDir dir;
        const std::string src = dir.file("src"), other = dir.file("other");
        fs::create_directories(src);
        fs::create_directories(other);
        list_test::ListFixture fx;
        for (const char* name : {"a.avi", "b.avi", "c.mkv"}) {
            WriteFile(src + "/" + name, std::string(name));
            // Each file also gets a list line of size 5 in the fixture's box.
            fx.Add({.name = name, .directory = src, .size = 5});
        }
        WriteFile(src + "/a.srt", std::string("srt"));
        WriteFile(src + "/a.mp3", std::string("mp3"));  // a media file, never related
        fx.doc.ShowBox(fx.box);
        // b.avi stays unselected, so it is the line that survives a taken move.
        fx.Select({"a.avi", "c.mkv"});

        bool called = false;
        Qt::DropAction allowed = Qt::IgnoreAction;
        std::vector<std::string> urls;
        bool privateFormat = false;
        // The runner records what the drag offered. If the receiver takes the drop, the runner
        // carries out the move or copy into other itself. Returning IgnoreAction reports a drop
        // made nowhere.
        DragRunner receiver = [&](QWidget*, QMimeData* data, Qt::DropAction action) {
            called = true;
            allowed = action;
            privateFormat = data->hasFormat(PrivateDragMimeType());
            for (const QUrl& url : data->urls()) urls.push_back(url.toLocalFile().toStdString());
            // On a drop nowhere no file is touched, so the source files and all lines stay.
            if (!c.receiverTakes) return Qt::IgnoreAction;
            for (const std::string& path : urls) {
                const std::string to = other + "/" + fs::path(path).filename().string();
                if (action == Qt::MoveAction) fs::rename(path, to);
                else fs::copy_file(path, to);
            }
            return action;
        };
        // No widget is passed, and the receiver runs in place of a real drag.
        RunDragOut(fx.doc, c.dragOutMode, c.withFileMode, nullptr, receiver);
        EXPECT_EQ(called, c.dragged) << what;
        EXPECT_EQ(allowed, c.allowed) << what;
        EXPECT_EQ(static_cast<int>(urls.size()), c.urls) << what;
        if (c.dragged) {
            EXPECT_TRUE(privateFormat) << what;
            // The first URL is the first selected line; with with-file mode 0 its subtitle follows
            // straight after it.
            EXPECT_EQ(urls[0], src + "/a.avi") << what;
            if (c.withFileMode == 0) {
                EXPECT_EQ(urls[1], src + "/a.srt") << what;
            }
        }
        EXPECT_EQ(fx.Names(), c.linesAfter) << what;
    }
}

class MainTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        media = dir.file("media");
        dest = dir.file("dest");
        fs::create_directories(media);
        fs::create_directories(dest);
        // The fixture folder is fixed at build time; two real media files from it are copied into
        // media.
        const fs::path fixtures = TOVALUX_FIXTURE_DIR;
        fs::copy_file(fixtures / "mp3" / "cbr_stereo_44k.mp3", media + "/song.mp3");
        fs::copy_file(fixtures / "avi" / "audio_only.avi", media + "/clip.avi");
    }
    std::unique_ptr<CMainDLG> Open() {
        CMainDLG::Options options;
        // Settings and data live in the temporary folder, so every test starts from its own empty
        // configuration.
        options.settings = SettingsRoot::IniFile(dir.file("config/tovalux.ini"));
        options.dataFolder = dir.file("data");
        auto window = std::make_unique<CMainDLG>(std::move(options));
        window->SetPrompt(&prompt);
        window->Pane()->SetPrompt(&prompt);
        window->show();
        window->activateWindow();
        // The window must be active for the drops and commands that follow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::qWait(30);
        // The first box added must get index 0.
        EXPECT_EQ(window->Pane()->AddBox(), 0);
        return window;
    }
    static void WaitLines(CMainDLG& window, int lines) {
        // Polls for up to 500 x 10 ms, about five seconds, and returns either way; callers check
        // the count themselves.
        for (int i = 0; i < 500 && window.Document().iGetLineCount() != lines; ++i) QTest::qWait(10);
    }

    TempDir dir;
    std::string media, dest;
    list_test::RecordingPrompt prompt;
};

TEST_F(MainTransferTest, DroppedFilesAreIndexedAndRefusedDuringACopy) {
    auto window = Open();
    std::unique_ptr<QMimeData> song(FileUrls({media + "/song.mp3"}, false));
    SendDrop(window->ListView()->viewport(), song.get());
    // The dropped file's line is not assumed to appear at once; WaitLines polls until it does or
    // time runs out.
    WaitLines(*window, 1);
    ASSERT_EQ(window->Document().iGetLineCount(), 1);
    EXPECT_EQ(window->Document().GetItemText(0, listcol::kName), "song.mp3");

    // The copy command: the picker in destination mode, then the copy window; a drop while that
    // window is open is refused.
    window->SetFolderPicker([&](QWidget*, PickerMode mode, std::string&, std::string* folder, int*) {
        // The picker must be asked in destination mode, and the folder it returns is where the
        // copy goes.
        EXPECT_EQ(mode, PickerMode::kDestination);
        *folder = dest;
        return true;
    });
    std::unique_ptr<QMimeData> clip(FileUrls({media + "/clip.avi"}, false));
    bool droppedWhileBusy = false;
    window->SetTransferHook([&](CFileRun& run) {
        // Queued with a zero delay, the drop runs once the copy window's event loop is going, so
        // it arrives while that window is open.
        QTimer::singleShot(0, &run, [&] {
            SendDrop(window->ListView()->viewport(), clip.get());
            droppedWhileBusy = true;
            // The press then starts the copy.
            run.PressMainButton();
        });
        // The poll timer belongs to the run window and is deleted with it; it presses the button
        // once the run has finished, which closes the window.
        auto* poll = new QTimer(&run);
        QObject::connect(poll, &QTimer::timeout, &run, [&run] {
            if (run.RunState() == CFileRun::State::kFinished) run.PressMainButton();
        });
        poll->start(20);
    });
    window->Document().SelectAll();
    // The whole list is selected, so the copy takes song.mp3.
    window->OnCommand(32778);
    QTest::qWait(50);
    EXPECT_TRUE(droppedWhileBusy);
    EXPECT_EQ(window->Document().iGetLineCount(), 1) << "the drop during the copy window was refused";
    // The copy itself still ran to completion.
    EXPECT_TRUE(fs::exists(dest + "/song.mp3"));
    // Once the copy window has closed, the main window no longer reports itself busy.
    EXPECT_FALSE(window->IsBusy());
}

}  // namespace
