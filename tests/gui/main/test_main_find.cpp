// Finding across every box from the main window as a person does it: Ctrl+F, typing, the counts
// in the box pane, Enter, "show in its box", Esc back to the box as it was, and file commands on
// found lines.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/find_summary.h"
#include "app/list_file_commands.h"
#include "app/list_test_rows.h"
#include "app/menu_commands.h"
#include "app/recording_prompt.h"
#include "fileops/trash.h"
#include "gui/list/media_list_model.h"
#include "gui/list/media_list_view.h"
#include "gui/main/find_bar.h"
#include "gui/main/main_window.h"
#include "gui/pane/left_pan.h"
#include "gui/pane/sel_list_ctrl.h"
#include "store/data_folder_lock.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using list_test::RecordingPrompt;
using list_test::RowFields;
using testing_support::TempDir;

// Moves a file into a folder instead of a system trash, so a test can check where it went; a
// failed rename sets the error code and returns false, with no exception.
class KeepingTrash : public ITrash {
public:
    // The folder is made at once, so the first move has somewhere to go.
    explicit KeepingTrash(std::string folder) : m_folder(std::move(folder)) { fs::create_directories(m_folder); }
    bool MoveToTrash(const std::string& path) override {
        std::error_code ec;
        fs::rename(path, fs::path(m_folder) / fs::path(path).filename(), ec);
        return !ec;
    }

private:
    std::string m_folder;
};

// A box name and the file names of its rows. The names only point at text kept elsewhere: string
// literals or the fixture's filler strings.
struct BoxFiles {
    const char* box;
    std::vector<const char*> names;
};

class FindBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Three boxes saved in pane order, with the files of their rows on disk.
        std::vector<BoxFiles> boxes = {
            {"Films", {"Summer Beach.avi", "Winter Road.avi"}},
            {"Music", {"Summer Song.mp3", "Rain.mp3"}},
            {"Talks", {"Lecture on summer.avi"}},
        };
        // 150 more films make the Films box 152 lines, enough to scroll, and give "film 1" many
        // matches: Film 1, Film 10 to 19 and Film 100 to 149.
        for (int i = 0; i < 150; ++i) filler.push_back("Film " + std::to_string(i) + ".avi");
        // The c_str pointers are taken only once filler is complete; another push_back could move
        // its strings and leave these pointers dangling.
        for (const std::string& name : filler) boxes[0].names.push_back(name.c_str());
        // The store is local. The boxes reach the window only through the file saved below, in the
        // data folder that Open passes to the window.
        CSectInfo store;
        store.Init(CSectInfo::kDefaultSects);
        int order = 0;
        for (const BoxFiles& files : boxes) {
            const int box = store.iAddSect();
            store.SetSectName(files.box, box);
            // Orders 0, 1 and 2 give the pane order Films, Music, Talks, which Counts and the pane
            // line numbers in the tests rely on.
            store.SetSectOrder(box, order++);
            const std::string folder = dir.file(files.box);
            fs::create_directories(folder);
            int added = 0;
            for (const char* name : files.names) {
                std::ofstream(folder + "/" + name) << "bytes of " << name;
                // Each row names a file that exists in its box's folder, so opening, trashing and
                // renaming in the tests act on real files.
                RowFields fields{.name = name, .directory = folder, .addedOrder = added++, .size = 100};
                store.iStoreRow(box, std::make_unique<MediaRow>(list_test::MakeRow(fields)), -1);
            }
        }
        const std::string data = dir.file("data");
        fs::create_directories(data);
        // A zero wait means the lock is either taken at once or not at all; the save takes the
        // lock and must report 3 boxes.
        DataLockAttempt lock = LockDataFolder(data, std::chrono::milliseconds(0));
        ASSERT_TRUE(lock.lock);
        ASSERT_EQ(store.iSaveSects((data + "/sectlist.ncm").c_str(), 1, *lock.lock), 3);
    }

    std::unique_ptr<CMainDLG> Open() {
        CMainDLG::Options options;
        options.settings = SettingsRoot::IniFile(dir.file("config/tovalux.ini"));
        options.dataFolder = dir.file("data");
        auto window = std::make_unique<CMainDLG>(std::move(options));
        // Prompt, trash and URL opener are replaced before the window shows. Answers come from
        // prompt.answers, trashed files land in dir/trash, and opened files are only recorded in
        // opened, each reported as a success.
        window->SetPrompt(&prompt);
        window->Pane()->SetPrompt(&prompt);
        window->SetTrash(&trash);
        window->SetUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        window->resize(800, 400);
        window->show();
        window->activateWindow();
        // Key tests need the window active; the short wait after it lets pending events be handled
        // first.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::qWait(30);
        return window;
    }
    // Ctrl+F, then the text typed key by key; the find runs once the keys were handled.
    void Type(CMainDLG& window, const QString& text) {
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
        QLineEdit* edit = window.FindBar()->Edit();
        EXPECT_TRUE(edit->hasFocus()) << "Ctrl+F puts the keys in the find bar";
        QTest::keyClicks(edit, text);
        // qWait(0) processes events, so the find that follows the typed keys runs before the
        // caller looks at the list.
        QTest::qWait(0);
    }
    // Column 0 of every line as the list shows it.
    static QStringList Shown(CMainDLG& window) {
        QStringList lines;
        CMediaListModel* model = window.ListView()->ListModel();
        for (int row = 0; row < model->rowCount(); ++row) lines << model->index(row, 0).data().toString();
        return lines;
    }
    // The count beside each box name in the pane (-1: none), in pane order.
    static std::vector<int> Counts(CMainDLG& window) {
        std::vector<int> counts;
        CSelListCtrl* list = window.Pane()->BoxList();
        for (int line = 0; line < list->count(); ++line) {
            // A line with no count data gives -1; this is the case for a box without a match, and
            // for every box when no find is running.
            const QVariant count = list->item(line)->data(CSelListCtrl::kCountRole);
            counts.push_back(count.isValid() ? count.toInt() : -1);
        }
        return counts;
    }
    static QString Status(CMainDLG& window) { return window.StatusText(); }

    TempDir dir;
    std::vector<std::string> filler;
    RecordingPrompt prompt;
    KeepingTrash trash{dir.file("trash")};
    std::vector<QUrl> opened;
};

TEST_F(FindBarTest, TypingShowsTheFilesOfEveryBoxWithTheirBoxesAndCounts) {
    auto window = Open();
    QSignalSpy finds(window->FindBar(), &CFindBar::findRequested);
    Type(*window, "sum");
    EXPECT_EQ(finds.count(), 1) << "keys typed in one burst make one find, with the newest text";
    EXPECT_EQ(finds.takeFirst().at(0).toString(), "sum");
    EXPECT_TRUE(window->IsFinding());
    // While finding, each line is prefixed with its box name in brackets and follows the pane
    // order of its box; matching ignores case, since "sum" finds "Summer" and "summer".
    EXPECT_EQ(Shown(*window), (QStringList{"[Films] Summer Beach.avi", "[Music] Summer Song.mp3", "[Talks] Lecture on summer.avi"}));
    EXPECT_EQ(Counts(*window), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(Status(*window), QString::fromUtf8("3개의 파일을 찾았습니다. (미디어 박스 3개)"));

    // The field now holds "summer SO", which only Summer Song.mp3 matches, so the Films and Talks
    // counts drop to -1.
    QTest::keyClicks(window->FindBar()->Edit(), "mer SO");
    QTest::qWait(0);
    EXPECT_EQ(Shown(*window), (QStringList{"[Music] Summer Song.mp3"}));
    EXPECT_EQ(Counts(*window), (std::vector<int>{-1, 1, -1}));

    // Folder words count once the toggle is on: the Talks folder holds "Talks".
    window->FindBar()->Edit()->setText("talks lec");
    QTest::qWait(0);
    // Without the toggle nothing matches, because no file name holds "talks". With it on, "talks"
    // is found in the folder and "lec" in the name.
    EXPECT_TRUE(Shown(*window).isEmpty());
    window->FindBar()->FolderToggle()->setChecked(true);
    QTest::qWait(0);
    EXPECT_EQ(Shown(*window), (QStringList{"[Talks] Lecture on summer.avi"}));

    // Emptying the field brings the box back.
    window->FindBar()->Edit()->clear();
    QTest::qWait(0);
    EXPECT_FALSE(window->IsFinding());
    // 152 is the whole Films box, the box that was shown when the window opened.
    EXPECT_EQ(window->Document().iGetLineCount(), 152);
}

TEST_F(FindBarTest, EscBringsTheBoxBackWithItsSelectionAndScroll) {
    auto window = Open();
    CListDocument& doc = window->Document();
    ASSERT_EQ(doc.iGetLineCount(), 152);
    doc.SetSelected(120, true);
    doc.SetFocused(120, true);
    window->ListView()->SyncSelectionFromDocument();
    window->ListView()->scrollTo(window->ListView()->ListModel()->index(120, 0), QAbstractItemView::PositionAtCenter);
    const int scroll = window->ListView()->verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);

    Type(*window, "film 1");
    EXPECT_GT(doc.iGetLineCount(), 1);
    QTest::keyClick(window->FindBar()->Edit(), Qt::Key_Escape);
    EXPECT_FALSE(window->IsFinding());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->FindBar()->Text().isEmpty());
    EXPECT_EQ(doc.iGetLineCount(), 152);
    EXPECT_EQ(doc.GetSelectedLines(), std::vector<int>{120});
    EXPECT_EQ(window->ListView()->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(Counts(*window), (std::vector<int>{-1, -1, -1}));
    EXPECT_TRUE(Status(*window).startsWith("152 file(s)")) << Status(*window).toStdString();

    // Esc in the list ends finding too, and only then minimises.
    Type(*window, "rain");
    window->ListView()->setFocus();
    QTest::keyClick(window->ListView(), Qt::Key_Escape);
    EXPECT_FALSE(window->IsFinding());
    EXPECT_FALSE(window->isMinimized());
    // Only this second Esc, with no find left to end, minimises the window.
    QTest::keyClick(window->ListView(), Qt::Key_Escape);
    EXPECT_TRUE(window->isMinimized());
}

TEST_F(FindBarTest, EnterGoesToTheFoundLinesAndOpensTheFile) {
    auto window = Open();
    Type(*window, "rain");
    // Return in the field moves focus to the list with the first found line selected; Return there
    // passes the opener the file's full path in its own box folder.
    QTest::keyClick(window->FindBar()->Edit(), Qt::Key_Return);
    EXPECT_TRUE(window->ListView()->hasFocus());
    EXPECT_EQ(window->Document().GetSelectedLines(), std::vector<int>{0});
    QTest::keyClick(window->ListView(), Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), dir.file("Music") + "/Rain.mp3");
}

TEST_F(FindBarTest, ShowInItsBoxSwitchesToTheBoxWithTheLineSelected) {
    auto window = Open();
    Type(*window, "song");
    QTest::keyClick(window->FindBar()->Edit(), Qt::Key_Return);
    // The file menu offers the command while found lines are shown.
    QMenu* menu = window->BuildMenu(MenuPopup::kFile, window.get());
    bool offered = false;
    for (QAction* action : menu->actions()) offered = offered || action->data().toInt() == cmd::kFileShowInBox;
    // The test deletes the menu itself once its actions have been read.
    delete menu;
    EXPECT_TRUE(offered);

    QTest::keyClick(window->ListView(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(window->IsFinding());
    CListDocument& doc = window->Document();
    EXPECT_EQ(std::string(window->Store().pGetCurSect()->sName), "Music");
    EXPECT_EQ(window->Pane()->BoxList()->FirstSelectedLine(), 1);
    EXPECT_EQ(doc.iGetLineCount(), 2);
    const std::vector<int> selected = doc.GetSelectedLines();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(doc.GetItemText(selected[0], listcol::kName), "Summer Song.mp3");
    EXPECT_TRUE(window->FindBar()->Text().isEmpty());
    EXPECT_EQ(Counts(*window), (std::vector<int>{-1, -1, -1}));
}

TEST_F(FindBarTest, FileCommandsWorkOnFoundLinesInTheirOwnBoxes) {
    auto window = Open();
    // Trash a found file of a box that is not the one shown.
    Type(*window, "summer song");
    QTest::keyClick(window->FindBar()->Edit(), Qt::Key_Return);
    // The prompt answers yes when Shift+Delete asks; the file moves to dir/trash even though
    // Films, not Music, is the box being shown.
    prompt.answers = {PromptAnswer::kYes};
    QTest::keyClick(window->ListView(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_FALSE(fs::exists(dir.file("Music") + "/Summer Song.mp3"));
    EXPECT_TRUE(fs::exists(dir.file("trash") + "/Summer Song.mp3"));
    EXPECT_TRUE(Shown(*window).isEmpty());
    EXPECT_EQ(Status(*window), QString::fromUtf8("0개의 파일을 찾았습니다. (미디어 박스 0개)"));
    CSectInfo& store = window->Store();
    EXPECT_FALSE(IsLiveRow(*std::as_const(store).pGetRow(1, 0))) << "the row went from its own box";
    EXPECT_TRUE(IsLiveRow(*std::as_const(store).pGetRow(0, 0))) << "the shown box kept its rows";

    // Rename a found file: the file, its row and the next find follow.
    window->FindBar()->Edit()->setText("rain");
    QTest::qWait(0);
    ASSERT_EQ(window->Document().iGetLineCount(), 1);
    ASSERT_TRUE(RenameLineFile(window->Document(), 0, "Storm.mp3", &prompt));
    EXPECT_TRUE(fs::exists(dir.file("Music") + "/Storm.mp3"));
    EXPECT_EQ(Shown(*window), (QStringList{"[Music] Storm.mp3"}));
    window->FindBar()->Edit()->setText("storm");
    QTest::qWait(0);
    EXPECT_EQ(Shown(*window), (QStringList{"[Music] Storm.mp3"}));

    // Back in the box, the shown box is whole.
    QTest::keyClick(window->FindBar()->Edit(), Qt::Key_Escape);
    EXPECT_EQ(window->Document().iGetLineCount(), 152);
}

TEST_F(FindBarTest, CtrlFFromTheBoxPaneGoesToTheFindBar) {
    auto window = Open();
    int dialogs = 0;
    // The runner counts each dialog the window would run and returns 0 without showing it, so the
    // check below proves Ctrl+F in the pane opened no dialog.
    window->SetDialogRunner([&](QDialog&) { return ++dialogs, 0; });
    window->Pane()->BoxList()->setFocus();
    QTest::keyClick(window->Pane()->BoxList(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(window->FindBar()->Edit()->hasFocus());
    EXPECT_EQ(dialogs, 0);
}

TEST_F(FindBarTest, ChoosingAnotherBoxEndsFinding) {
    auto window = Open();
    Type(*window, "sum");
    window->Pane()->BoxList()->SelectLine(2);
    window->Pane()->OnBoxSelected();
    EXPECT_FALSE(window->IsFinding());
    EXPECT_EQ(Shown(*window), (QStringList{"Lecture on summer.avi"}));
    EXPECT_TRUE(window->FindBar()->Text().isEmpty());
    EXPECT_EQ(Counts(*window), (std::vector<int>{-1, -1, -1}));
}

}  // namespace
