// The list's commands in the main window as a person meets them: the file information and
// summary windows, the search window, export through the folder picker, deleting and renaming
// files, opening a file or its folder, and the about box. Every message is answered by the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/list_document.h"
#include "app/list_test_rows.h"
#include "app/recording_prompt.h"
#include "app/search_list.h"
#include "core_version.h"
#include "fileops/trash.h"
#include "gui/dialogs/about_box.h"
#include "gui/dialogs/file_info_dialog.h"
#include "gui/dialogs/find_media_dialog.h"
#include "gui/list/media_list_view.h"
#include "gui/main/find_bar.h"
#include "gui/main/main_window.h"
#include "gui/skin/static_trans.h"
#include "gui/skin/wb_button.h"
#include "store/sect_info.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using list_test::RecordingPrompt;
using list_test::RowFields;
using testing_support::TempDir;

// A trash that keeps what it is given in a folder of the test and refuses the names it is told to.
class FolderTrash : public ITrash {
public:
    // The folder is made at construction so that MoveToTrash's rename always has a place to land.
    // The fixture builds it from dir, which is declared earlier and so exists by then.
    explicit FolderTrash(std::string folder) : m_folder(std::move(folder)) { fs::create_directories(m_folder); }
    // A refused name is turned down before the disk is touched, and the file stays where it was.
    // Any other file is renamed into the trash folder under its own file name. The error_code
    // overload turns a failed rename into a false return rather than an exception, which is how a
    // trash failure reaches the window.
    bool MoveToTrash(const std::string& path) override {
        const std::string name = fs::path(path).filename().string();
        if (refused.count(name)) return false;
        std::error_code ec;
        fs::rename(path, fs::path(m_folder) / name, ec);
        return !ec;
    }
    // Holds bare file names with no folder, matched against the last part of the path. A test
    // fills it before a delete to make exactly those files fail.
    std::set<std::string> refused;

private:
    std::string m_folder;
};

// Each test gets a fresh temporary folder and a window whose settings file and data folder live
// inside it. A recording prompt, URL opener, dialog runner and folder trash stand in for
// everything that would otherwise reach the desktop. There is one empty box named Films.
class ListCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        list_test::UseUtc();
        media = dir.file("media");
        fs::create_directories(media);
        CMainDLG::Options options;
        options.settings = SettingsRoot::IniFile(dir.file("config/tovalux.ini"));
        options.dataFolder = dir.file("data");
        // The window is built first and its hooks are set before show(). That way nothing it does
        // while opening can reach a real message box, browser or trash.
        window = std::make_unique<CMainDLG>(std::move(options));
        window->SetPrompt(&prompt);
        // Every URL is recorded in order and reported as opened, so tests check what would be
        // launched without launching it. The export test later swaps in an opener that fails.
        window->SetUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        // Dialogs run modelessly here so the test can drive them. Each is counted, shown and
        // waited for until exposed, then handed to drive. The returned result is what the command
        // sees.
        window->SetDialogRunner([this](QDialog& dialog) {
            ++dialogsRun;
            dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            if (drive) drive(dialog);
            // If drive closed the dialog itself, for example with OK, it is no longer visible and
            // keeps its Accepted result. Otherwise it is rejected here, so a dialog the test
            // ignores never stays open.
            if (dialog.isVisible()) dialog.reject();
            return dialog.result();
        });
        window->SetTrash(&trash);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The short wait after activation lets the window's timers run before any test starts
        // issuing commands.
        QTest::qWait(30);
        // The new box's index is kept for AddRows and ShowBox. The name Films is what the export
        // file name is later checked to start with.
        box = window->Store().iAddSect();
        window->Store().SetSectName("Films", box);
    }
    // Rows for files in the media folder (made on disk when `onDisk`), then the box shown.
    void AddRows(const std::vector<RowFields>& rows, bool onDisk = true) {
        // Rows get added orders 0, 1, 2 and so on in the order they are listed, which the
        // renumbering check after a delete relies on.
        int order = 0;
        // Each row is taken by value, so setting its directory and order leaves the caller's list
        // untouched.
        for (RowFields fields : rows) {
            fields.directory = media;
            fields.addedOrder = order++;
            // The temporary stream is closed at the end of this statement, so the file is complete
            // on disk before its row is stored. The size recorded in the row comes from the
            // fields, not from these bytes.
            if (onDisk) std::ofstream(media + "/" + fields.name) << "media bytes of " << fields.name;
            window->Store().iStoreRow(box, std::make_unique<MediaRow>(list_test::MakeRow(fields)), -1);
        }
        // The box is shown only after all rows are stored, so the document's lines reflect the
        // whole list.
        window->ShowBox(box);
    }
    CListDocument& Doc() { return window->Document(); }
    // Gives the first line whose name column matches, or -1 when no line has that name.
    int LineOf(const std::string& name) {
        for (int i = 0; i < Doc().iGetLineCount(); ++i)
            if (Doc().GetItemText(i, listcol::kName) == name) return i;
        return -1;
    }
    void Select(std::initializer_list<std::string> names) {
        // The document's selection is set directly, then pushed to the view. Without that sync,
        // the view's selection model would still show the old rows.
        Doc().ClearSelection();
        for (const std::string& name : names) Doc().SetSelected(LineOf(name), true);
        window->ListView()->SyncSelectionFromDocument();
    }
    std::string Names() {
        std::string out;
        // Names are joined with single spaces in line order; a list of b.avi then d.avi gives
        // "b.avi d.avi".
        for (int i = 0; i < Doc().iGetLineCount(); ++i) out += (i ? " " : "") + Doc().GetItemText(i, listcol::kName);
        return out;
    }

    TempDir dir;
    std::string media;
    RecordingPrompt prompt;
    FolderTrash trash{dir.file("trash")};
    // Members are destroyed in reverse order, so the window goes before the trash and prompt it
    // points to. The temporary folder goes last of all, after the window has closed.
    std::unique_ptr<CMainDLG> window;
    int box = -1;
    std::vector<QUrl> opened;
    int dialogsRun = 0;
    std::function<void(QDialog&)> drive;  // what the test does in the next dialog
};

// A single selected file gets the file information window. Its size text rounds up: 2,345,690
// bytes shows as 3MB. Its 65 seconds show as 00:01:05.
TEST_F(ListCommandsTest, OneSelectedFileShowsItsInformationFilledByTheTimer) {
    AddRows({{.name = "Holiday.avi", .size = 2345690, .duration = 65}, {.name = "other.avi", .size = 10}});
    Select({"Holiday.avi"});
    drive = [&](QDialog& dialog) {
        auto* info = qobject_cast<CFinfo*>(&dialog);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->windowTitle(), "FILE INFORMATION");
        EXPECT_EQ(info->size(), QSize(400, 280));
        // A distance of up to 2 pixels is allowed for rounding when the dialog is centred.
        EXPECT_LE((info->geometry().center() - window->geometry().center()).manhattanLength(), 2)
            << "centred over the main window";
        // The text is filled by the dialog's timer, so the test waits before reading it.
        QTest::qWait(30);
        const QString text = info->ShownText();
        EXPECT_TRUE(text.startsWith(QString::fromUtf8("파일 이름\t\t: Holiday.avi\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8("파일 크기\t\t: 3MB (2,345,690 바이트)\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8("재생 시간\t\t: 00:01:05\n"))) << text.toStdString();
        EXPECT_TRUE(info->TextBox()->isReadOnly());
        // Clicking OK closes and accepts the dialog, so the runner's reject is skipped and its
        // result stays Accepted.
        QTest::mouseClick(info->OkButton(), Qt::LeftButton);
        EXPECT_FALSE(info->isVisible());
        EXPECT_EQ(info->result(), QDialog::Accepted);
    };
    window->OnCommand(cmd::kFileDetails);
    EXPECT_EQ(dialogsRun, 1);
}

TEST_F(ListCommandsTest, TheTextArrivesOnlyAfterTheWindowIsUp) {
    // The dialog is built directly from its title, size and text. The CR LF in the given text
    // comes out as a single line break in the shown text.
    CFinfo info(InfoDialogText{"FILE INFORMATION", 400, 280, "a\r\nb"});
    EXPECT_EQ(info.ShownText(), "");
    info.show();
    EXPECT_EQ(info.ShownText(), "") << "filled by the 5 ms timer, not at opening";
    QTest::qWait(30);
    EXPECT_EQ(info.ShownText(), "a\nb");
}

// With several files selected, the command shows a summary instead. The sizes 1000 + 2000 + 3000
// give 6,000 bytes, shown as 6KB. The durations 3600 + 1800 + 1 give 5401 s, shown as 01:30:01.
// d.avi is not selected, so its 7 s are left out.
TEST_F(ListCommandsTest, ThreeSelectedFilesShowTheSummaryOfTheirDurations) {
    AddRows({{.name = "a.avi", .size = 1000, .duration = 3600},
             {.name = "b.avi", .size = 2000, .duration = 1800},
             {.name = "c.avi", .size = 3000, .duration = 1},
             {.name = "d.avi", .size = 4000, .duration = 7}});
    Select({"a.avi", "b.avi", "c.avi"});
    drive = [&](QDialog& dialog) {
        auto* info = qobject_cast<CFinfo*>(&dialog);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->windowTitle(), "FILE SUMMARY");
        EXPECT_EQ(info->size(), QSize(380, 78));
        QTest::qWait(30);
        EXPECT_EQ(info->ShownText(), QString::fromUtf8("3 파일, 6KB (6,000 바이트).\n합산된 재생시간 01:30:01."));
        QTest::mouseClick(info->OkButton(), Qt::LeftButton);
    };
    window->OnCommand(cmd::kFileDetails);
    EXPECT_EQ(dialogsRun, 1);
}

// Three cases each refuse the window without any message: no selection, a selection whose sizes
// add up to 0, and a sum already running.
TEST_F(ListCommandsTest, NoWindowWhileASumRunsOrWithoutSelectionOrSize) {
    AddRows({{.name = "a.avi", .size = 1000}, {.name = "empty.avi", .size = 0}});
    window->OnCommand(cmd::kFileDetails);
    EXPECT_EQ(dialogsRun, 0) << "nothing selected";
    Select({"empty.avi"});
    window->OnCommand(cmd::kFileDetails);
    EXPECT_EQ(dialogsRun, 0) << "a total size of 0";
    Select({"a.avi"});
    {
        // The guard the test holds stands for another sum over the list. Checking Acquired shows
        // the refusal comes from that guard. When the block ends the guard is released, so the
        // last command opens the window.
        CListDocument::SumGuard running(Doc());
        ASSERT_TRUE(running.Acquired());
        window->OnCommand(cmd::kFileDetails);
        EXPECT_EQ(dialogsRun, 0) << "another sum of the list is running";
    }
    window->OnCommand(cmd::kFileDetails);
    EXPECT_EQ(dialogsRun, 1);
}

// Words are matched separately and without regard to case. "beach" finds Beach party.mp4 and
// holiday_Beach.mkv, and "MOUNT" finds Mountain.avi, three in all. The found lines are selected
// and moved to the top three lines.
TEST_F(ListCommandsTest, SearchForTwoWordsSelectsEitherAndBringsThemToTheTop) {
    AddRows({{.name = "Mountain.avi", .size = 5},
             {.name = "Beach party.mp4", .size = 5},
             {.name = "city.avi", .size = 5},
             {.name = "holiday_Beach.mkv", .size = 5},
             {.name = "h.avi", .size = 5}});
    // city.avi is selected beforehand so the test can see that opening the window clears the
    // selection.
    Select({"city.avi"});
    drive = [&](QDialog& dialog) {
        auto* find = qobject_cast<CFindMedia*>(&dialog);
        ASSERT_NE(find, nullptr);
        EXPECT_EQ(find->windowTitle(), "SEARCH MEDIA");
        EXPECT_EQ(Doc().iGetSelectedCount(), 0) << "opening clears the selection";
        EXPECT_EQ(find->ResetButton()->text(), QString::fromUtf8("결과 초기화(&I)"));
        find->WordBox()->setFocus();
        QTest::keyClicks(find->WordBox(), QStringLiteral("beach MOUNT"));
        QTest::keyClick(find->WordBox(), Qt::Key_Return);
        // The first number is this search's count and the bracketed one the total now selected.
        EXPECT_EQ(find->StatusText(), QString::fromUtf8("3개의 파일을 찾았습니다.(합계:3)"));
        EXPECT_EQ(find->WordBox()->selectedText(), "beach MOUNT") << "the words are selected for the next search";
        EXPECT_TRUE(find->SearchButton()->isEnabled());
        std::set<std::string> top;
        for (int line = 0; line < 3; ++line) {
            EXPECT_TRUE(Doc().IsSelected(line)) << line;
            top.insert(Doc().GetItemText(line, listcol::kName));
        }
        EXPECT_EQ(top, (std::set<std::string>{"Mountain.avi", "Beach party.mp4", "holiday_Beach.mkv"}));
        // The short wait lets the view pick up the selection the document changed.
        QTest::qWait(10);
        EXPECT_EQ(window->ListView()->selectionModel()->selectedRows().size(), 3) << "the view shows the selection";

        // A search adds to the selection; the found count is this search's.
        find->WordBox()->setText(QStringLiteral("city"));
        QTest::mouseClick(find->SearchButton(), Qt::LeftButton);
        // city.avi adds one more to the three already selected, giving a total of 4.
        EXPECT_EQ(find->StatusText(), QString::fromUtf8("1개의 파일을 찾았습니다.(합계:4)"));
        find->WordBox()->setText(QStringLiteral("h"));
        QTest::mouseClick(find->SearchButton(), Qt::LeftButton);
        // With "h" as the only word nothing is searched, so h.avi is not found and the total stays
        // 4.
        EXPECT_EQ(find->StatusText(), QString::fromUtf8("0개의 파일을 찾았습니다.(합계:4)")) << "one-letter words count not";

        // The status line is changed first so the test can see that reset rewrites it with the
        // file count.
        window->SetStatus("something else");
        QTest::mouseClick(find->ResetButton(), Qt::LeftButton);
        EXPECT_EQ(find->StatusText(), " ");
        EXPECT_EQ(Doc().iGetSelectedCount(), 0);
        EXPECT_TRUE(window->StatusText().startsWith("5 file(s)")) << window->StatusText().toStdString();

        // Esc closes the dialog, so the runner finds it hidden and does not reject it a second
        // time.
        QTest::keyClick(find->WordBox(), Qt::Key_Escape);
        EXPECT_FALSE(find->isVisible()) << "Esc in the word box closes";
    };
    // Ctrl+F goes to the find bar over every box; the file menu's command opens this window.
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(dialogsRun, 0);
    EXPECT_TRUE(window->FindBar()->Edit()->hasFocus());
    window->OnCommand(cmd::kFileSearch);
    EXPECT_EQ(dialogsRun, 1) << "the file menu's search opens the search window";
}

// Two files that both end in avi, so searching "avi" finds both. The test drives each button with
// Enter while it has focus.
TEST_F(ListCommandsTest, TheExtraMenuSearchOpensTheSameWindowEnterWorksOnEachButtonAndOkCloses) {
    AddRows({{.name = "a.avi", .size = 5}, {.name = "b.avi", .size = 5}});
    drive = [&](QDialog& dialog) {
        auto* find = qobject_cast<CFindMedia*>(&dialog);
        ASSERT_NE(find, nullptr);
        find->WordBox()->setText(QStringLiteral("avi"));
        find->SearchButton()->setFocus();
        // Enter on the focused search button runs the search rather than the dialog's default
        // action.
        QTest::keyClick(find->SearchButton(), Qt::Key_Return);
        EXPECT_EQ(find->StatusText(), QString::fromUtf8("2개의 파일을 찾았습니다.(합계:2)"));
        EXPECT_TRUE(find->isVisible()) << "Enter on the search button searches; it does not close";
        find->ResetButton()->setFocus();
        QTest::keyClick(find->ResetButton(), Qt::Key_Return);
        EXPECT_EQ(find->StatusText(), " ");
        EXPECT_EQ(Doc().iGetSelectedCount(), 0);
        QTest::mouseClick(find->OkButton(), Qt::LeftButton);
        EXPECT_FALSE(find->isVisible());
        EXPECT_EQ(find->result(), QDialog::Accepted);
    };
    // The extra menu's search command opens the same search dialog, which the cast above confirms.
    window->OnCommand(cmd::kExtraSearch);
    EXPECT_EQ(dialogsRun, 1);
}

// movie.smi is on disk but has no line in the list. Renaming movie.avi moves it along, but
// movie.mp3 keeps its name. A later rename to a non-media extension warns but still happens, and a
// rename of a file gone from disk fails and leaves the line as it was.
TEST_F(ListCommandsTest, RenameTakesTheSubtitleAlongAndWarnsAboutANameThatIsNotMedia) {
    AddRows({{.name = "movie.avi"}, {.name = "movie.mp3"}});
    std::ofstream(media + "/movie.smi") << "subtitles";
    Select({"movie.avi"});
    // F2 opens an inline editor that takes focus. Selecting all first means the typed text
    // replaces the whole name, and Return commits it.
    auto editTo = [&](const QString& name) {
        window->ListView()->setFocus();
        QTest::keyClick(window->ListView(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "F2 opens the name for editing";
        editor->selectAll();
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::qWait(20);  // the editor hands its text over from the event loop
    };
    editTo(QStringLiteral("film.avi"));
    EXPECT_TRUE(fs::exists(media + "/film.avi"));
    EXPECT_TRUE(fs::exists(media + "/film.smi")) << "the related file follows";
    EXPECT_FALSE(fs::exists(media + "/movie.smi"));
    EXPECT_TRUE(fs::exists(media + "/movie.mp3")) << "another media file of that name stays";
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_GE(LineOf("film.avi"), 0);
    // The view's model is checked too, not only the document, so the shown cell carries the new
    // name.
    EXPECT_EQ(window->ListView()->model()->index(LineOf("film.avi"), listcol::kName).data().toString(), "film.avi");

    // The line is selected again by its new name so F2 acts on it.
    Select({"film.avi"});
    editTo(QStringLiteral("film.txt"));
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "미디어 타입이 아닌 파일명으로 변경되었습니다.");
    EXPECT_EQ(prompt.shown[0].title, "파일이름 변경");
    EXPECT_TRUE(fs::exists(media + "/film.txt")) << "the rename stands";
    EXPECT_GE(LineOf("film.txt"), 0);

    // The file went away behind the list's back: the rename fails and says so.
    fs::remove(media + "/film.txt");
    Select({"film.txt"});
    editTo(QStringLiteral("again.avi"));
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.shown[1].text, "파일이름을 변경하지 못하였습니다.");
    EXPECT_EQ(prompt.shown[1].title, "파일이름 변경");
    EXPECT_GE(LineOf("film.txt"), 0) << "the line keeps its name";
}

// Three files are selected and b.avi is refused by the trash. One Yes answers the confirmation,
// and a second message then lists the file that could not go after a blank line. Only a.avi and
// c.avi reach the trash, and their lines leave the list.
TEST_F(ListCommandsTest, ShiftDeleteTrashesTheFilesAndReportsTheOneThatCannotGo) {
    AddRows({{.name = "a.avi", .size = 5}, {.name = "b.avi", .size = 5}, {.name = "c.avi", .size = 5},
             {.name = "d.avi", .size = 5}});
    trash.refused.insert("b.avi");
    Select({"a.avi", "b.avi", "c.avi"});
    // The queued answer is taken by the confirmation that Shift+Delete raises.
    prompt.answers.push_back(PromptAnswer::kYes);
    QTest::keyClick(window->ListView(), Qt::Key_Delete, Qt::ShiftModifier);
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.shown[0].text, "선택된 항목의 파일도 함께 삭제하시겠습니까?");
    EXPECT_EQ(prompt.shown[0].title, "파일삭제 확인");
    EXPECT_EQ(prompt.shown[0].buttons, PromptButtons::kYesNoCancel);
    EXPECT_EQ(prompt.shown[1].text, "다음 파일을 삭제하지 못하였습니다.\n\nb.avi");
    EXPECT_EQ(prompt.shown[1].title, "파일삭제 에러");
    EXPECT_EQ(Names(), "b.avi d.avi");
    EXPECT_FALSE(Doc().IsSelected(0)) << "the line that stayed is no longer selected";
    EXPECT_TRUE(window->ListView()->selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(fs::exists(dir.file("trash/a.avi")));
    EXPECT_TRUE(fs::exists(dir.file("trash/c.avi")));
    EXPECT_TRUE(fs::exists(media + "/b.avi"));
    // d.avi was added with order 3. After two lines leave it sits on the second line and its added
    // order reads 1.
    EXPECT_EQ(Doc().GetItemText(1, listcol::kAddedOrder), "1") << "the lines are numbered again";
    EXPECT_TRUE(window->StatusText().startsWith("2 file(s)")) << window->StatusText().toStdString();
}

// The delete-with-files command is cancelled, so every line stays. Plain Delete then drops only
// the list line, asks nothing and leaves the file on disk. That is why only the cancelled
// confirmation was recorded.
TEST_F(ListCommandsTest, DeleteDropsOnlyTheLinesAndCancelKeepsAll) {
    AddRows({{.name = "a.avi", .size = 5}, {.name = "b.avi", .size = 5}});
    Select({"a.avi"});
    prompt.answers.push_back(PromptAnswer::kCancel);
    window->OnCommand(cmd::kFileDeleteWithFiles);
    EXPECT_EQ(Names(), "a.avi b.avi") << "cancel";
    QTest::keyClick(window->ListView(), Qt::Key_Delete);
    EXPECT_EQ(Names(), "b.avi");
    EXPECT_TRUE(fs::exists(media + "/a.avi")) << "the file stays on disk";
    EXPECT_EQ(prompt.shown.size(), 1u) << "Delete alone asks nothing";
}

TEST_F(ListCommandsTest, ExportWritesTheListIntoThePickedFolderAndOpensIt) {
    // The rows are not written to disk, since the export needs only the list's lines.
    AddRows({{.name = "a.avi", .size = 5}, {.name = "b.avi", .size = 5}}, false);
    const std::string out = dir.file("out");
    fs::create_directories(out);
    // The picker is checked to be asked for a destination, and it hands back the out folder both
    // as the folder and as the last one used.
    window->SetFolderPicker([&](QWidget*, PickerMode mode, std::string& last, std::string* folder, int*) {
        EXPECT_EQ(mode, PickerMode::kDestination);
        last = out;
        *folder = out;
        return true;
    });
    window->OnCommand(cmd::kExtraExport);
    std::vector<fs::path> written;
    for (const auto& entry : fs::directory_iterator(out)) written.push_back(entry.path());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].extension(), ".xls");
    // rfind with position 0 equal to 0 is a starts-with test, so the file name must begin with the
    // box's name.
    EXPECT_EQ(written[0].filename().string().rfind("Films", 0), 0u) << written[0];
    std::ifstream in(written[0], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("F.NAME\tF.TYPE\t", 0), 0u);
    // The export is line-based text: one header line and one line per row, so two rows give 3 line
    // breaks.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << "header and two lines";
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(out))) << "the folder is shown";
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(window->StatusText(), QString::fromUtf8("목록을 내보냈습니다: ") + QString::fromStdString(written[0].string()));

    // Without a program to show the folder, the status line says where the file is.
    window->SetUrlOpener([](const QUrl&) { return false; });
    window->OnCommand(cmd::kExtraExport);
    EXPECT_EQ(window->StatusText(), QString::fromUtf8("목록을 내보냈습니다: ") +
                                        QString::fromStdString(written[0].string()) +
                                        QString::fromUtf8(" (폴더를 열 프로그램이 없습니다)"));
}

TEST_F(ListCommandsTest, AnExportThatCannotBeWrittenSaysSoAndOpensNothing) {
    AddRows({{.name = "a.avi", .size = 5}}, false);
    const std::string missing = dir.file("no/such/folder");
    // The picked folder does not exist, so the export file cannot be opened for writing. The
    // message begins with the folder's path and nothing is opened.
    window->SetFolderPicker([&](QWidget*, PickerMode, std::string&, std::string* folder, int*) {
        *folder = missing;
        return true;
    });
    window->OnCommand(cmd::kExtraExport);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text.rfind("다음 파일을 쓰기위해 열지 못하였습니다.\n" + missing, 0), 0u)
        << prompt.shown[0].text;
    EXPECT_EQ(prompt.shown[0].title, "파일쓰기 오류");
    EXPECT_TRUE(opened.empty());

    // A cancelled picker does nothing at all.
    window->SetFolderPicker([](QWidget*, PickerMode, std::string&, std::string*, int*) { return false; });
    window->OnCommand(cmd::kExtraExport);
    EXPECT_EQ(prompt.shown.size(), 1u);
}

TEST_F(ListCommandsTest, DoubleClickOpensTheFileAndTheMenuItsFolder) {
    AddRows({{.name = "a.avi"}, {.name = "b.avi"}});
    QTableView* view = window->ListView();
    const QRect cell = view->visualRect(view->model()->index(LineOf("b.avi"), listcol::kName));
    // The single click selects b.avi before the double click opens it. The folder command that
    // follows acts on that selected line.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(media + "/b.avi")));
    window->OnCommand(cmd::kFileOpenFolder);
    ASSERT_EQ(opened.size(), 2u);
    // The URL is compared as a filesystem path, and the expected path ends in a separator.
    EXPECT_EQ(fs::path(opened[1].toLocalFile().toStdString()), fs::path(media + "/"));
}

// The box has a fixed size. Both version labels show the build's version as four comma-joined
// numbers, padded so that their colons line up. The home page button opens the page through the
// opener and leaves the box open.
TEST_F(ListCommandsTest, AboutBoxShowsTheBuildVersionAndOpensTheHomePage) {
    drive = [&](QDialog& dialog) {
        auto* about = qobject_cast<CAboutBox*>(&dialog);
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->size(), QSize(330, 130));
        EXPECT_EQ(about->TitleLabel()->text(), QString::fromUtf8("토발룩스 미디어 인덱서"));
        const QString quad = QString::fromStdString(CAboutBox::VersionQuad(TOVALUX_VERSION));
        EXPECT_FALSE(quad.isEmpty());
        EXPECT_EQ(about->ProductLabel()->text(), "    Product Version : " + quad);
        EXPECT_EQ(about->ApplicationLabel()->text(), "Application Version : " + quad);
        EXPECT_EQ(about->SystemLabel()->text(), "For 32/64bit Windows System");
        QTest::mouseClick(about->HomeButton(), Qt::LeftButton);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], QUrl(QString::fromUtf8(kHomePageUrl)));
        EXPECT_TRUE(about->isVisible()) << "the home page leaves the box open";
        QTest::mouseClick(about->OkButton(), Qt::LeftButton);
        EXPECT_FALSE(about->isVisible());
    };
    window->OnCommand(cmd::kExtraAbout);
    EXPECT_EQ(dialogsRun, 1);
}

TEST(AboutVersion, DottedVersionsBecomeFourNumbers) {
    const struct {
        const char* dotted;
        const char* quad;
    } cases[] = {
        {"1.2.1.5", "1,2,1,5"}, {"1.2.0.0", "1,2,0,0"}, {"0.1.0", "0,1,0,0"},
        {"3", "3,0,0,0"},       {"", ""},               {"x.1", ""},
    };
    // VersionQuad pads a dotted version to four numbers joined by commas, so "0.1.0" gives
    // "0,1,0,0" and "3" gives "3,0,0,0". An empty string or a part that is not a number gives an
    // empty result.
    for (const auto& c : cases) EXPECT_EQ(CAboutBox::VersionQuad(c.dotted), c.quad) << c.dotted;
}

}  // namespace
