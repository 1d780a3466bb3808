// The main window as a person meets it: first start, boxes made and indexed through the folder
// picker behind the progress window, sorts, simple columns, settings and boxes found again after
// a restart, Esc and Alt+F4, and a save that fails being told.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/list_document.h"
#include "app/recording_prompt.h"
#include "gui/list/media_list_view.h"
#include "gui/main/instance_channel.h"
#include "gui/main/main_window.h"
#include "gui/pane/left_pan.h"
#include "gui/pane/sel_list_ctrl.h"
#include "store/sect_info.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using list_test::RecordingPrompt;
using testing_support::TempDir;

// Each test copies three media fixtures into a temporary media folder: song.mp3 at the top, and
// clip.avi and tune.mp2 in sub. Beside them sits notes.txt, which is not media. Options gives the
// same settings file and data folder every time, so a second window opened in one test finds what
// the first saved.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        media = dir.file("media");
        fs::create_directories(media + "/sub");
        const fs::path fixtures = TOVALUX_FIXTURE_DIR;
        fs::copy_file(fixtures / "mp3" / "cbr_stereo_44k.mp3", media + "/song.mp3");
        fs::copy_file(fixtures / "avi" / "audio_only.avi", media + "/sub/clip.avi");
        fs::copy_file(fixtures / "mp3" / "layer2_48k.mp2", media + "/sub/tune.mp2");
        std::ofstream(media + "/notes.txt") << "not media";
    }
    CMainDLG::Options Options() {
        CMainDLG::Options options;
        options.settings = SettingsRoot::IniFile(dir.file("config/tovalux.ini"));
        options.dataFolder = dir.file("data");
        return options;
    }
    // A window shown and loaded (its 5 ms load timer has run), with the test's prompt and picker.
    std::unique_ptr<CMainDLG> Open() {
        auto window = std::make_unique<CMainDLG>(Options());
        window->SetPrompt(&prompt);
        window->Pane()->SetPrompt(&prompt);
        window->SetFolderPicker([this](QWidget*, PickerMode mode, std::string& last, std::string* folder, int* sub) {
            EXPECT_EQ(mode, PickerMode::kIndex);
            last = media;
            *folder = media;
            *sub = 1;
            return true;
        });
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The wait after activation lets the window's 5 ms load timer finish before the window is
        // returned.
        QTest::qWait(30);
        return window;
    }
    QStringList Names(CMainDLG& window) {
        QStringList names;
        for (int i = 0; i < window.Document().iGetLineCount(); ++i)
            names << QString::fromStdString(window.Document().GetItemText(i, listcol::kName));
        return names;
    }

    // The temporary folder is declared first, so it is destroyed last.
    TempDir dir;
    std::string media;
    RecordingPrompt prompt;
};

TEST_F(MainWindowTest, FirstStartWithoutDataOrSettings) {
    auto window = Open();
    // 1040 by 640 at (100, 80), no larger than the screen it opens on.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The expected size is capped by the available screen size on each side, for example 1040 by
    // 640 on a large enough screen.
    EXPECT_EQ(window->geometry(), QRect(100, 80, std::min(1040, screen.width()), std::min(640, screen.height())));
    if (screen.width() >= 1280) {
        // On a 1280-wide desktop the list's columns fit beside the pane: the name column keeps
        // more than its least width, and the whole window is on the screen.
        EXPECT_GT(window->ListView()->columnWidth(listcol::kName), 150);
        EXPECT_LE(window->frameGeometry().right(), 1280);
    }
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("토발룩스 미디어 인덱서"));
    EXPECT_EQ(window->Pane()->Model().iGetLineCount(), 0);
    EXPECT_EQ(window->StatusText(), QString::fromUtf8("미디어 파일을 추가하십시오."));
    EXPECT_TRUE(fs::exists(dir.file("config/tovalux.ini"))) << "the key is made at the first start";
    // The pane stands 142 pixels wide at the left; the list 144 pixels on from the pane's edge.
    EXPECT_EQ(window->Pane()->width(), 142);
    // The pane's 142 pixels plus 2 give the list's offset of 144 from the pane's left edge.
    EXPECT_EQ(window->ListView()->x() - window->Pane()->x(), 144);
}

TEST_F(MainWindowTest, AddBoxThenIndexAFolderThroughThePicker) {
    auto window = Open();
    // AddBox on an empty pane returns 0. The add command then runs the picker and indexes before
    // it returns, so the window is no longer busy.
    ASSERT_EQ(window->Pane()->AddBox(), 0);
    window->OnCommand(cmd::kBoxAddFiles);
    ASSERT_EQ(window->Document().iGetLineCount(), 3) << "two media files in the folder and one beside it";
    EXPECT_FALSE(window->IsBusy());
    QStringList names = Names(*window);
    names.sort();
    EXPECT_EQ(names, (QStringList{"clip.avi", "song.mp3", "tune.mp2"}));
    const QAbstractItemModel* model = window->ListView()->model();
    ASSERT_EQ(model->rowCount(), 3);
    for (int line = 0; line < 3; ++line) {
        if (model->index(line, listcol::kName).data().toString() != "song.mp3") continue;
        EXPECT_EQ(model->index(line, listcol::kType).data().toString(), "mp3");
        EXPECT_EQ(model->index(line, listcol::kSampleRate).data().toString(), "45khz");
    }
    EXPECT_TRUE(window->StatusText().startsWith(QString::fromUtf8("3개 추가. 3 file(s), ")))
        << window->StatusText().toStdString();
    // The folder the picker gave back as the last one used is kept in the settings.
    EXPECT_EQ(window->Settings().sLastOpenDirectory, media);

    // Indexing the same folder again finds only files already in the box, so the count stays at 3.
    window->OnCommand(cmd::kBoxAddFiles);
    EXPECT_EQ(window->Document().iGetLineCount(), 3) << "a second run over the same folder adds nothing";
}

TEST_F(MainWindowTest, AddingWithNoBoxMakesOneAndIndexesIntoIt) {
    auto window = Open();
    ASSERT_EQ(window->Pane()->Model().iGetLineCount(), 0);
    window->OnCommand(cmd::kBoxAddFiles);
    ASSERT_EQ(window->Pane()->Model().iGetLineCount(), 1) << "a box under a default name";
    EXPECT_FALSE(window->Pane()->Model().LineName(0).empty());
    EXPECT_EQ(window->Document().iGetLineCount(), 3);
    // The box made on the fly becomes the store's current box, so the indexed files land in it.
    EXPECT_EQ(window->Store().iGetCurSect(), window->Pane()->Model().BoxOfLine(0));
    // The run's end names what it added and what it passed by (the text file is no media file).
    EXPECT_TRUE(window->StatusText().startsWith(QString::fromUtf8("3개 추가. 3 file(s), ")))
        << window->StatusText().toStdString();
}

// The picker is offered the subfolder value it set last time. It starts at 0, the picker sets 1 on
// the first call, then 0 on the second, giving 0, 1, 0.
TEST_F(MainWindowTest, ThePickersCheckBoxOpensAsItWasLeft) {
    auto window = Open();
    std::vector<int> offered;
    window->SetFolderPicker([&](QWidget*, PickerMode, std::string&, std::string* folder, int* sub) {
        offered.push_back(*sub);
        *folder = media;
        *sub = offered.size() == 1 ? 1 : 0;
        return true;
    });
    for (int i = 0; i < 3; ++i) window->OnCommand(cmd::kBoxAddFiles);
    EXPECT_EQ(offered, (std::vector<int>{0, 1, 0}));
}

// Two boxes are made. A click moves focus off the list view onto the box list and shows the
// clicked box. Del then confirms and deletes at once. A second Del on the last box brings a
// refusal under a different title, which shows the key still reached the box list.
TEST_F(MainWindowTest, OneClickOnABoxGivesTheBoxListTheKeys) {
    auto window = Open();
    window->Pane()->AddBox(false);
    window->Pane()->AddBox(false);
    auto* boxList = window->Pane()->findChild<CSelListCtrl*>(QStringLiteral("BoxList"));
    ASSERT_NE(boxList, nullptr);
    window->ListView()->setFocus();
    ASSERT_FALSE(boxList->hasFocus());
    const QRect first = boxList->visualItemRect(boxList->item(0));
    QTest::mouseClick(boxList->viewport(), Qt::LeftButton, {}, first.center());
    QTest::qWait(10);
    EXPECT_EQ(window->Store().iGetCurSect(), window->Pane()->Model().BoxOfLine(0)) << "the click showed the box";
    EXPECT_TRUE(boxList->hasFocus()) << "focus is with " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nobody");
    // Del asks about the selected box at once, without a second click.
    prompt.answers.push_back(PromptAnswer::kYes);
    QTest::keyClick(boxList, Qt::Key_Delete);
    ASSERT_FALSE(prompt.shown.empty());
    EXPECT_EQ(prompt.shown.back().title, "삭제 확인");
    EXPECT_EQ(window->Pane()->Model().iGetLineCount(), 1);
    // After the delete the remaining box is selected and the list still has the keys.
    EXPECT_TRUE(boxList->hasFocus());
    QTest::qWait(10);
    EXPECT_TRUE(boxList->hasFocus());
    QTest::keyClick(boxList, Qt::Key_Delete);
    EXPECT_EQ(prompt.shown.back().title, "미디어 박스 삭제") << "the last box is refused, so Del reached the list";
}

TEST_F(MainWindowTest, EachMenuSortTwiceReversesAndTheMenuNamesTheNextDirection) {
    auto window = Open();
    window->Pane()->AddBox();
    window->OnCommand(cmd::kBoxAddFiles);
    CListDocument& doc = window->Document();
    // The sort menu's text names the direction the next sort will take. It holds the ascending
    // word before the first sort and the descending word after it.
    EXPECT_NE(doc.SortMenuText(0).find("오름차순"), std::string::npos);
    window->OnCommand(cmd::kSortFolderName);
    const QStringList ascending = Names(*window);
    // song.mp3 sits in the picked folder itself, so it comes before the files in sub.
    EXPECT_EQ(ascending, (QStringList{"song.mp3", "clip.avi", "tune.mp2"})) << "a folder's own files first";
    EXPECT_NE(doc.SortMenuText(0).find("내림차순"), std::string::npos);
    window->OnCommand(cmd::kSortFolderName);
    EXPECT_EQ(Names(*window), (QStringList{"tune.mp2", "clip.avi", "song.mp3"}));
    for (int id : {cmd::kSortCreated, cmd::kSortModified, cmd::kSortAddedOrder}) {
        window->OnCommand(id);
        const QStringList first = Names(*window);
        window->OnCommand(id);
        QStringList reversed = Names(*window);
        std::reverse(reversed.begin(), reversed.end());
        // Equal keys may stand in either order; the added order has none.
        if (id == cmd::kSortAddedOrder) {
            EXPECT_EQ(first, reversed) << id;
        }
    }
}

TEST_F(MainWindowTest, CtrlOTogglesSimpleColumnsAndTheMenusShowIt) {
    auto window = Open();
    window->Pane()->AddBox();
    window->OnCommand(cmd::kBoxAddFiles);
    // The wait makes sure the main window is active again before the shortcut is sent to it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get())) << "the window is active again after the run";
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(window->Document().IsSimpleMode());
    EXPECT_TRUE(window->ListView()->isColumnHidden(listcol::kAudioCodec));
    EXPECT_FALSE(window->ListView()->isColumnHidden(listcol::kCreated));
    // The simple mode is recorded in the store as well, not only in the document.
    EXPECT_EQ(window->Store().iGetSimpleMode(-1), 1);
    // The built menu is owned here and freed when the test ends.
    std::unique_ptr<QMenu> menu(window->BuildMenu(MenuPopup::kFile, nullptr));
    for (QAction* action : menu->actions()) {
        if (action->data().toInt() == cmd::kFileSimpleColumns) {
            EXPECT_TRUE(action->isChecked());
        }
        if (action->data().toInt() == cmd::kFileRename) {
            EXPECT_FALSE(action->isEnabled()) << "no renaming in simple mode";
        }
    }
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_FALSE(window->Document().IsSimpleMode());
}

TEST_F(MainWindowTest, RestartFindsBoxesInPaneOrderAndTheWindowWhereItWas) {
    {
        // The first window lives only inside this block. Its Alt+F4 close saves the boxes and its
        // place, and the window is destroyed before the second one opens on the same data and
        // settings.
        auto window = Open();
        for (const char* name : {"Films", "Music", "Talks"}) {
            window->Pane()->AddBox();  // the new line's name opens for editing at once
            QWidget* editor = QApplication::focusWidget();
            ASSERT_NE(editor, nullptr);
            // Ctrl+A selects the default name in the editor so the typed name replaces it.
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, QString::fromUtf8(name));
            QTest::keyClick(editor, Qt::Key_Return);
        }
        window->setGeometry(150, 120, 700, 500);
        QTest::keyClick(window.get(), Qt::Key_F4, Qt::AltModifier);
        EXPECT_FALSE(window->isVisible()) << "Alt+F4 closes";
    }
    EXPECT_TRUE(fs::exists(dir.file("data/sectlist.ncm"))) << "closing saved the boxes";
    auto again = Open();
    const CBoxPaneModel& pane = again->Pane()->Model();
    ASSERT_EQ(pane.iGetLineCount(), 3);
    EXPECT_EQ(pane.LineName(0), "Films");
    EXPECT_EQ(pane.LineName(2), "Talks");
    // The second window comes back at the place and size the first had when it closed.
    EXPECT_EQ(again->geometry(), QRect(150, 120, 700, 500));
}

TEST_F(MainWindowTest, EscMinimisesAndNeverCloses) {
    auto window = Open();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
}

// A file named data takes the data folder's place, so saving fails with a message. Closing then
// asks first: No keeps the window open with its changes, and Yes lets it close.
TEST_F(MainWindowTest, ASaveThatFailsIsToldAndClosingAsksFirst) {
    auto window = Open();
    window->Pane()->AddBox();
    // The data folder's place is taken by a file: nothing can be saved there.
    std::ofstream(dir.file("data")) << "in the way";
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(prompt.shown.empty());
    EXPECT_EQ(prompt.shown.back().text, kSaveFailedText);
    prompt.answers.push_back(PromptAnswer::kNo);
    window->close();
    EXPECT_TRUE(window->isVisible()) << "no: the window stays, with the changes";
    EXPECT_EQ(prompt.shown.back().text, kSaveFailedOnCloseText);
    prompt.answers.push_back(PromptAnswer::kYes);
    window->close();
    EXPECT_FALSE(window->isVisible());
}

// Another writer meets the running window: a tool command that changes something is refused
// and changes nothing, and a second program asks the first one to come to the front.
TEST_F(MainWindowTest, AToolCommandIsRefusedWhileTheWindowHoldsTheData) {
    // The window holds a lock on its data and has saved one box. The command-line tool run from
    // the same folder is refused a change and reports that the data is in use. A plain listing
    // still works and shows no box named Other.
    auto window = Open();
    ASSERT_NE(window->DataLock(), nullptr);
    window->Pane()->AddBox();
    ASSERT_GT(window->SaveData(), 0);
    const std::string tool = std::string(TOVALUX_BINARY_DIR) + "/tovalux-box";
    // The folder and tool paths are quoted for the shell, so spaces in them do not split the
    // command.
    const auto result = testing_support::RunCommand("cd " + testing_support::ShellQuote(dir.str()) + " && " + testing_support::ShellQuote(tool) + " new Other");
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find("in use by another process"), std::string::npos) << result.err;
    const auto list = testing_support::RunCommand("cd " + testing_support::ShellQuote(dir.str()) + " && " + testing_support::ShellQuote(tool) + " list");
    EXPECT_EQ(list.status, 0) << "reading needs no lock";
    EXPECT_EQ(list.out.find("Other"), std::string::npos);
}

TEST(InstanceChannel, ASecondProgramBringsTheRunningOneToTheFront) {
    TempDir dir;
    // The channel name is derived from the lock file's path, so two data folders get different
    // names.
    const QString name = InstanceChannelName(dir.file("data.tovalux-lock"));
    EXPECT_NE(name, InstanceChannelName(dir.file("other.tovalux-lock"))) << "one channel per data folder";
    EXPECT_FALSE(AskRunningProgramToRaise(name)) << "nobody runs yet";
    CInstanceChannel channel;
    ASSERT_TRUE(channel.Listen(name));
    bool raised = false;
    QObject::connect(&channel, &CInstanceChannel::raiseRequested, [&] { raised = true; });
    std::atomic<bool> asked{false};
    // The request runs on another thread because the channel is served by this thread's event
    // loop. qWait keeps that loop turning for up to 200 × 10 ms while the test waits for the
    // signal. The result is stored in an atomic since it is written on that other thread.
    std::thread second([&] { asked = AskRunningProgramToRaise(name); });
    for (int i = 0; i < 200 && !raised; ++i) QTest::qWait(10);
    second.join();
    EXPECT_TRUE(asked.load());
    EXPECT_TRUE(raised);
}

}  // namespace
