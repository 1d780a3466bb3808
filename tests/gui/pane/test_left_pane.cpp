/*
 * Drives the left pane of media boxes against FakeHost, which plays the main window over a real
 * CSectInfo store and CListDocument, so each pane action can be checked both in the widget and in
 * the store. The fixture builds the pane over the host, hooks up a RecordingPrompt whose shown
 * messages and preset answers the tests read and set, and waits until the pane is the active
 * window. Helpers find the open name editor and commit it with Enter. Popup menus are inspected
 * from a polling timer, because the click that opens a menu does not return while the menu is up.
 * The tests cover adding, naming, deleting, saving and reloading boxes, key routing, buttons,
 * menus, layout and selection colours.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/box_pane_model.h"
#include "app/list_document.h"
#include "app/menu_commands.h"
#include "app/recording_prompt.h"
#include "gui/pane/left_pan.h"
#include "gui/pane/pane_button.h"
#include "gui/pane/pane_host.h"
#include "gui/pane/sel_list_ctrl.h"
#include "platform/paths.h"
#include "store/data_folder_lock.h"
#include "store/sect_info.h"
#include "support/test_support.h"

namespace {

using list_test::RecordingPrompt;
using testing_support::TempDir;

// The main window as the pane sees it, over a real store and list document.
class FakeHost : public PaneHost {
public:
    // doc is built over store, which is declared first and so constructed first. Init then gives
    // the store kDefaultSects boxes, the count AFullStoreMakesNoNewBox fills up to.
    FakeHost() : doc(store) { store.Init(CSectInfo::kDefaultSects); }

    CSectInfo& Store() override { return store; }
    CListDocument& Document() override { return doc; }
    bool IsBusy() const override { return busy; }
    // Each switch is kept in order, so a test can require exactly one on followed by one off
    // around a load or save.
    void SetBusyCursor(bool on) override { busyCursor.push_back(on); }
    // The box id is recorded and also passed to the document, so the list document really shows
    // it, as the main window would.
    void ShowBox(int box) override {
        shown.push_back(box);
        doc.ShowBox(box);
    }
    void AfterBoxSwitch() override { ++switches; }
    // Every id is recorded. Only ids from kSortFolderName through kSortSelectedTop also sort the
    // document. The id is cast straight to MenuSort, so those enum values must equal the command
    // ids.
    void RunCommand(int id) override {
        commands.push_back(id);
        if (id >= cmd::kSortFolderName && id <= cmd::kSortSelectedTop) doc.SortByMenu(static_cast<MenuSort>(id));
    }
    void ReportSaveFailure() override { ++saveFailures; }
    std::string ListFilePath() const override { return listPath; }
    // Returns null until UseDataFolder has taken a lock.
    const DataFolderLock* DataLock() const override { return lock ? &*lock : nullptr; }
    // Takes the lock of the data folder the pane saves to, as the program does at start.
    void UseDataFolder(const std::string& dataFolder) {
        // Any earlier lock is dropped first, so a second call does not keep the old folder held.
        lock.reset();
        listPath = JoinPath(dataFolder, "sectlist.ncm");
        // If no lock comes back, the ASSERT fails. Being in a void helper, it returns only from
        // this function, and the calling test records the failure and goes on.
        lock = std::move(LockDataFolder(dataFolder, std::chrono::milliseconds(0)).lock);
        ASSERT_TRUE(lock.has_value());
    }

    CSectInfo store;
    // A relative default, resolved against the working directory when used.
    std::string listPath = JoinPath("data", "sectlist.ncm");
    std::optional<DataFolderLock> lock;
    CListDocument doc;
    bool busy = false;
    std::vector<bool> busyCursor;
    std::vector<int> shown;
    int switches = 0;
    std::vector<int> commands;
    int saveFailures = 0;
};

// Goes through the local 8-bit encoding, so it matches the std::string names only where that
// encoding is the one the store keeps them in.
std::string Narrow(const QString& text) { return text.toLocal8Bit().toStdString(); }

// Only a visible QLineEdit counts, so editors hidden after earlier edits are skipped; returns null
// when no name is open.
QLineEdit* OpenEditor(CSelListCtrl* list) {
    for (QLineEdit* edit : list->findChildren<QLineEdit*>())
        if (edit->isVisible()) return edit;
    return nullptr;
}

// Ends an edit with Enter; the item view takes the text over when events run next.
void CommitEditor(QLineEdit* editor) {
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// Runs `inspect` on the popup menu once it has opened, then closes it.
void WhenMenuOpens(std::function<void(QMenu*)> inspect) {
    // The timer has no parent and deletes itself with deleteLater. The lambda holds it by value,
    // so it outlives this function.
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, inspect] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Polls every 5 ms for up to 400 tries, about two seconds. If no popup appears, inspect
        // never runs and the caller's checks fail on the values they started with.
        if (!menu && ++*tries < 400) return;
        timer->stop();
        timer->deleteLater();
        if (!menu) return;
        inspect(menu);
        // A triggered action may already have hidden the menu, hence the visibility check before
        // closing it.
        if (menu->isVisible()) menu->close();
    });
    timer->start(5);
}

// Every action, separators included, adds one entry. Texts keep the tab and shortcut part and the
// & mnemonic exactly as set.
std::vector<std::string> ActionTexts(const QMenu* menu) {
    std::vector<std::string> texts;
    for (const QAction* action : menu->actions()) texts.push_back(action->text().toStdString());
    return texts;
}

// Matches the integer stored in each action's data and returns null when no action carries that
// id.
QAction* ActionFor(const QMenu* menu, int id) {
    for (QAction* action : menu->actions())
        if (action->data().toInt() == id) return action;
    return nullptr;
}

class LeftPaneTest : public testing::Test {
protected:
    void SetUp() override {
        pane = std::make_unique<CLeftPan>(host);
        pane->SetPrompt(&prompt);
        pane->resize(CLeftPan::kWidth, 400);
        pane->show();
        // Waiting until the pane is active makes key clicks and focus changes reach the list.
        ASSERT_TRUE(QTest::qWaitForWindowActive(pane.get()));
    }

    CSelListCtrl* List() const { return pane->BoxList(); }

    // A new box named `name` through the editor that opens with it.
    int AddNamedBox(const QString& name) {
        // Returns -1 if no line was added or no editor opened. Otherwise it returns the new line
        // after the typed name is committed.
        const int line = pane->AddBox();
        QLineEdit* editor = OpenEditor(List());
        if (line < 0 || !editor) return -1;
        editor->setText(name);
        CommitEditor(editor);
        return line;
    }

    std::string LineName(int line) const { return pane->Model().LineName(line); }

    void ClickLine(int line) {
        // visualItemRect is in viewport coordinates, so the click goes to the viewport, not to the
        // list widget.
        const QRect r = List()->visualItemRect(List()->item(line));
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }

    FakeHost host;
    RecordingPrompt prompt;
    std::unique_ptr<CLeftPan> pane;
};

TEST_F(LeftPaneTest, FirstStartWithoutDataListsNothing) {
    TempDir dir;
    const std::string path = JoinPath(dir.str(), JoinPath("data", "sectlist.ncm"));
    // The data folder does not exist in the temp dir. The load finds no file, lists no boxes and
    // shows none, yet still turns the busy cursor on and then off.
    EXPECT_EQ(pane->LoadBoxes(path.c_str()), 0);
    EXPECT_EQ(List()->count(), 0);
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(host.busyCursor, (std::vector<bool>{true, false}));
    // Saving with no box writes nothing.
    EXPECT_EQ(pane->SaveBoxes(path.c_str(), 1), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(LeftPaneTest, NewBoxButtonAddsAnAnimalNamedBoxAndOpensItsName) {
    QTest::mouseClick(pane->ButtonAt(CLeftPan::kBtnNewBox), Qt::LeftButton);
    ASSERT_EQ(List()->count(), 1);
    const std::string name = Narrow(List()->item(0)->text());
    // std::find over the half-open range returns end when the name is absent, so the check passes
    // only for one of the pickable names.
    const auto* end = kDefaultBoxNames + kDefaultBoxNameCount - 1;  // the last name is never picked
    EXPECT_NE(std::find(kDefaultBoxNames, end, name), end) << name;
    const int box = pane->Model().BoxOfLine(0);
    EXPECT_EQ(host.store.pGetSect(box)->sName, name);
    EXPECT_EQ(host.shown, std::vector<int>{box});
    EXPECT_EQ(host.store.iGetCurSect(), box);
    EXPECT_EQ(List()->FirstSelectedLine(), 0);
    ASSERT_NE(OpenEditor(List()), nullptr);
    EXPECT_TRUE(List()->IsEditing());
    EXPECT_EQ(OpenEditor(List())->text(), List()->item(0)->text());
}

TEST_F(LeftPaneTest, ANewBoxWhileANameIsOpenEndsThatEditFirst) {
    // AddBox returns the new line number, 0 here, and leaves that line's name editor open.
    ASSERT_EQ(pane->AddBox(), 0);
    QLineEdit* editor = OpenEditor(List());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("첫째"));
    ASSERT_EQ(pane->AddBox(), 1);
    // Lets the item view take over the committed text before the name is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(LineName(0), "첫째");
    // Collects every visible editor, not just the first, so exactly one editor open on the new
    // line can be required.
    const std::vector<QLineEdit*> editors = [&] {
        std::vector<QLineEdit*> open;
        for (QLineEdit* edit : List()->findChildren<QLineEdit*>())
            if (edit->isVisible()) open.push_back(edit);
        return open;
    }();
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(editors[0]->text(), List()->item(1)->text());
}

TEST_F(LeftPaneTest, TheNameEditorStopsAtTheFieldsLimit) {
    ASSERT_EQ(pane->AddBox(), 0);
    QLineEdit* editor = OpenEditor(List());
    ASSERT_NE(editor, nullptr);
    editor->clear();
    // 100 Korean syllables are 300 bytes; the field keeps 255: typing stops after 85.
    for (int i = 0; i < 100; ++i) {
        // Key_unknown with the syllable as the event text stands for typed input. sendEvent
        // delivers each press at once, so the editor's byte limit is checked per character.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0xB2E4)));  // 다
        QApplication::sendEvent(editor, &press);
    }
    EXPECT_EQ(editor->text(), QString(85, QChar(0xB2E4)));
    CommitEditor(editor);
    const std::string name = LineName(0);
    // 85 syllables of three UTF-8 bytes each are exactly 255 bytes; an 86th would need 258.
    EXPECT_EQ(name.size(), 255u);
    EXPECT_EQ(QString::fromUtf8(name.c_str()), QString(85, QChar(0xB2E4))) << "whole syllables only";
}

TEST_F(LeftPaneTest, ClosingThePaneWithANameOpenLeavesTheName) {
    ASSERT_EQ(pane->AddBox(), 0);
    const int box = pane->Model().BoxOfLine(0);
    const std::string name = LineName(0);
    QLineEdit* editor = OpenEditor(List());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("닫는 중"));
    // Destroying the pane while editing must not write the edited text: the box keeps the name it
    // got when it was made.
    pane.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.store.pGetSect(box)->sName, name);
}

TEST_F(LeftPaneTest, AFullStoreMakesNoNewBox) {
    // Adds boxes straight to the store until it refuses. The pane is not told, so its list stays
    // empty and the new-box button must find no room.
    while (host.store.iAddSect() >= 0) {
    }
    ASSERT_EQ(host.store.iGetSectCount(), CSectInfo::kDefaultSects);
    QTest::mouseClick(pane->ButtonAt(CLeftPan::kBtnNewBox), Qt::LeftButton);
    EXPECT_EQ(List()->count(), 0);
    EXPECT_TRUE(host.shown.empty());
    EXPECT_FALSE(List()->IsEditing());
}

TEST_F(LeftPaneTest, EmptyNameIsRefusedAndAnotherNameStands) {
    ASSERT_EQ(pane->AddBox(), 0);
    const std::string before = LineName(0);
    QLineEdit* editor = OpenEditor(List());
    ASSERT_NE(editor, nullptr);
    editor->clear();
    CommitEditor(editor);
    // An empty commit leaves both the stored name and the line's text at the earlier name.
    EXPECT_EQ(LineName(0), before);
    EXPECT_EQ(Narrow(List()->item(0)->text()), before);

    // F2 in the box list opens the name again.
    QTest::keyClick(List(), Qt::Key_F2);
    editor = OpenEditor(List());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("여름 영화"));
    CommitEditor(editor);
    EXPECT_EQ(LineName(0), "여름 영화");
    EXPECT_EQ(List()->item(0)->text(), QStringLiteral("여름 영화"));
    EXPECT_STREQ(host.store.pGetSect(pane->Model().BoxOfLine(0))->sName, "여름 영화");
}

TEST_F(LeftPaneTest, DeleteKeyRefusesTheLastBox) {
    ASSERT_EQ(AddNamedBox(QStringLiteral("하나")), 0);
    QTest::keyClick(List(), Qt::Key_Delete);
    // The refusal comes without a confirmation question: a single OK message with the exclamation
    // icon is the only prompt.
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "마지막 미디어 박스는 삭제할 수 없습니다.");
    EXPECT_EQ(prompt.shown[0].title, "미디어 박스 삭제");
    EXPECT_EQ(prompt.shown[0].buttons, PromptButtons::kOk);
    EXPECT_EQ(prompt.shown[0].icon, PromptIcon::kExclamation);
    EXPECT_EQ(List()->count(), 1);
    EXPECT_EQ(host.store.iGetSectCount(), 1);
}

TEST_F(LeftPaneTest, DeletingTheFirstOfThreeSelectsAndShowsTheNewFirst) {
    ASSERT_EQ(AddNamedBox(QStringLiteral("가")), 0);
    ASSERT_EQ(AddNamedBox(QStringLiteral("나")), 1);
    ASSERT_EQ(AddNamedBox(QStringLiteral("다")), 2);
    ClickLine(0);
    ASSERT_EQ(host.store.iGetCurSect(), pane->Model().BoxOfLine(0));
    const int second = pane->Model().BoxOfLine(1);

    // "No" keeps everything.
    prompt.answers = {PromptAnswer::kNo};
    // The command path and the Delete key below lead to the same confirmation. No leaves all three
    // lines.
    pane->OnCommand(cmd::kBoxDelete);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "선택한 미디어 박스를 삭제하시겠습니까?");
    EXPECT_EQ(prompt.shown[0].title, "삭제 확인");
    EXPECT_EQ(prompt.shown[0].buttons, PromptButtons::kYesNo);
    EXPECT_EQ(prompt.shown[0].icon, PromptIcon::kQuestion);
    EXPECT_EQ(List()->count(), 3);

    prompt.answers = {PromptAnswer::kYes};
    QTest::keyClick(List(), Qt::Key_Delete);
    ASSERT_EQ(List()->count(), 2);
    EXPECT_EQ(host.store.iGetSectCount(), 2);
    EXPECT_EQ(LineName(0), "나");
    EXPECT_EQ(List()->item(0)->text(), QStringLiteral("나"));
    EXPECT_EQ(List()->FirstSelectedLine(), 0);
    EXPECT_EQ(host.shown.back(), second);
    EXPECT_EQ(host.store.iGetCurSect(), second);
    // The list height follows the line count: kLinePitch per line plus 3, here two lines.
    EXPECT_EQ(List()->height(), CLeftPan::kLinePitch * 2 + 3);
}

TEST_F(LeftPaneTest, ArrowKeyShowsTheNextBoxWhenTheKeyIsReleased) {
    ASSERT_EQ(AddNamedBox(QStringLiteral("가")), 0);
    ASSERT_EQ(AddNamedBox(QStringLiteral("나")), 1);
    ClickLine(0);
    const int first = pane->Model().BoxOfLine(0);
    const int second = pane->Model().BoxOfLine(1);
    ASSERT_EQ(host.store.iGetCurSect(), first);
    const int switchesBefore = host.switches;

    // Press and release are sent separately, so the selection can be seen moving before the box
    // switches.
    QTest::keyPress(List(), Qt::Key_Down);
    EXPECT_EQ(List()->FirstSelectedLine(), 1);
    EXPECT_EQ(host.store.iGetCurSect(), first);  // not before the release
    QTest::keyRelease(List(), Qt::Key_Down);
    EXPECT_EQ(host.store.iGetCurSect(), second);
    EXPECT_EQ(host.shown.back(), second);
    // One release means one AfterBoxSwitch call to the host.
    EXPECT_EQ(host.switches, switchesBefore + 1);

    // A release on the line already shown switches nothing.
    QTest::keyClick(List(), Qt::Key_Down);
    EXPECT_EQ(host.switches, switchesBefore + 1);
}

TEST_F(LeftPaneTest, ARestartListsTheBoxesInPaneOrder) {
    // Deleting the first box frees table position 0, which the next new box takes: the table
    // order (라, 나, 다) is not the pane order (나, 다, 라).
    ASSERT_EQ(AddNamedBox(QStringLiteral("가")), 0);
    ASSERT_EQ(AddNamedBox(QStringLiteral("나")), 1);
    ASSERT_EQ(AddNamedBox(QStringLiteral("다")), 2);
    ClickLine(0);
    prompt.answers = {PromptAnswer::kYes};
    pane->DeleteBox();
    ASSERT_EQ(AddNamedBox(QStringLiteral("라")), 2);
    ASSERT_EQ(pane->Model().BoxOfLine(2), 0);

    TempDir dir;
    const std::string path = JoinPath(JoinPath(dir.str(), "data"), "sectlist.ncm");
    // The save goes to the folder whose lock the host holds, and ListFilePath now points at the
    // same file as path.
    host.UseDataFolder(JoinPath(dir.str(), "data"));
    host.busyCursor.clear();
    // Returns 3, the number of boxes written. The busy cursor is turned on and off once, as on
    // load.
    EXPECT_EQ(pane->SaveBoxes(path.c_str(), 1), 3);
    EXPECT_EQ(host.busyCursor, (std::vector<bool>{true, false}));

    // A second host and pane play a restart over the saved file, with a store of their own.
    FakeHost again;
    CLeftPan restarted(again);
    restarted.resize(CLeftPan::kWidth, 400);
    EXPECT_EQ(restarted.LoadBoxes(path.c_str()), 3);
    ASSERT_EQ(restarted.BoxList()->count(), 3);
    const QStringList expected = {QStringLiteral("나"), QStringLiteral("다"), QStringLiteral("라")};
    for (int line = 0; line < 3; ++line) EXPECT_EQ(restarted.BoxList()->item(line)->text(), expected[line]);
    EXPECT_EQ(restarted.BoxList()->FirstSelectedLine(), 0);
    // After loading, the first line is selected and shown exactly once, and the store's current
    // box is that line's box.
    ASSERT_EQ(again.shown.size(), 1u);
    EXPECT_EQ(again.shown[0], restarted.Model().BoxOfLine(0));
    EXPECT_EQ(again.store.iGetCurSect(), restarted.Model().BoxOfLine(0));
}

TEST_F(LeftPaneTest, SaveKeyWritesTheDataFolderAndReportsAFailedSave) {
    TempDir dir;
    const QString previous = QDir::currentPath();
    // The data folder "data" is relative, so the working directory is moved into the temp dir and
    // moved back at the end.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.str())));
    host.UseDataFolder("data");
    ASSERT_EQ(AddNamedBox(QStringLiteral("가")), 0);
    QTest::keyClick(List(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "sectlist.ncm"));
    EXPECT_EQ(host.saveFailures, 0);

    // Only the list-writing step fails; every other save step runs.
    host.store.SetSaveStepHook([](SaveStep step) { return step == SaveStep::kWriteList ? StepOutcome::kFail : StepOutcome::kRun; });
    // The failure is reported once through ReportSaveFailure. The pane handles kExtraSave itself,
    // so it never reaches RunCommand.
    pane->OnCommand(cmd::kExtraSave);
    EXPECT_EQ(host.saveFailures, 1);
    EXPECT_TRUE(std::find(host.commands.begin(), host.commands.end(), cmd::kExtraSave) == host.commands.end());
    ASSERT_TRUE(QDir::setCurrent(previous));
}

TEST_F(LeftPaneTest, KeysTheMainWindowCarriesOutAreHandedToIt) {
    ASSERT_EQ(AddNamedBox(QStringLiteral("가")), 0);
    struct KeyCase {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int command;
    };
    // Each of these keys, pressed in the box list, must pass exactly one command id to the host.
    const KeyCase cases[] = {
        {Qt::Key_F5, Qt::NoModifier, cmd::kBoxRefresh},        {Qt::Key_T, Qt::ControlModifier, cmd::kExtraFitColumns},
        {Qt::Key_F, Qt::ControlModifier, cmd::kExtraSearch},   {Qt::Key_O, Qt::ControlModifier, cmd::kExtraSimpleColumns},
        {Qt::Key_A, Qt::ControlModifier, cmd::kFileSelectAll}, {Qt::Key_F4, Qt::AltModifier, cmd::kExtraQuit},
    };
    for (const KeyCase& c : cases) {
        host.commands.clear();
        QTest::keyClick(List(), c.key, c.modifiers);
        EXPECT_EQ(host.commands, std::vector<int>{c.command}) << c.command;
    }
    // Delete belongs to the box list only; elsewhere in the pane it is no command.
    EXPECT_EQ(CLeftPan::KeyCommand(Qt::Key_Delete, Qt::NoModifier, true), cmd::kBoxDelete);
    EXPECT_EQ(CLeftPan::KeyCommand(Qt::Key_Delete, Qt::NoModifier, false), 0);
    // Ctrl+Shift+S maps to no command.
    EXPECT_EQ(CLeftPan::KeyCommand(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, true), 0);
}

TEST_F(LeftPaneTest, ReleasingOverAnotherButtonDoesNothing) {
    CPaneButton* addFiles = pane->ButtonAt(CLeftPan::kBtnAddFiles);
    CPaneButton* refresh = pane->ButtonAt(CLeftPan::kBtnRefresh);

    // Pressed on the new-box button, released on the add-files button.
    QTest::mousePress(pane->ButtonAt(CLeftPan::kBtnNewBox), Qt::LeftButton);
    // PressedButton reports the button number while the mouse is down and 0 once it is released.
    EXPECT_EQ(pane->PressedButton(), CLeftPan::kBtnNewBox);
    QTest::mouseRelease(addFiles, Qt::LeftButton);
    EXPECT_EQ(pane->PressedButton(), 0);
    // The pressed button holds the mouse, so the release may come to it with a point over another.
    QTest::mousePress(addFiles, Qt::LeftButton);
    // Refresh's centre is in the parent's coordinates; subtracting addFiles' position gives that
    // point in addFiles' own coordinates, as the release is delivered.
    const QPoint overRefresh = refresh->geometry().center() - addFiles->pos();
    QTest::mouseRelease(addFiles, Qt::LeftButton, Qt::NoModifier, overRefresh);
    // Neither release added a box or sent a command.
    EXPECT_EQ(List()->count(), 0);
    EXPECT_TRUE(host.commands.empty());

    // Pressed and released on one button: it acts.
    QTest::mouseClick(addFiles, Qt::LeftButton);
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_EQ(host.commands, (std::vector<int>{cmd::kBoxAddFiles, cmd::kBoxRefresh}));
}

TEST_F(LeftPaneTest, WhileBusyTheButtonsDoNothingAndStayUnlit) {
    // With the host busy, clicks add no box and send no command, and hovering leaves the button in
    // its normal look.
    host.busy = true;
    CPaneButton* newBox = pane->ButtonAt(CLeftPan::kBtnNewBox);
    QTest::mouseClick(newBox, Qt::LeftButton);
    QTest::mouseClick(pane->ButtonAt(CLeftPan::kBtnRefresh), Qt::LeftButton);
    EXPECT_EQ(List()->count(), 0);
    EXPECT_TRUE(host.commands.empty());
    QTest::mouseMove(newBox);
    EXPECT_EQ(newBox->CurrentLook(), CPaneButton::kNormal);
    // Moving onto the list leaves the button, so the next move onto it counts as a fresh entry
    // after busy is cleared.
    QTest::mouseMove(List());

    host.busy = false;
    QTest::mouseMove(newBox);
    EXPECT_EQ(newBox->CurrentLook(), CPaneButton::kHot);
    QTest::mousePress(newBox, Qt::LeftButton);
    EXPECT_EQ(newBox->CurrentLook(), CPaneButton::kPressed);
}

TEST_F(LeftPaneTest, SortMenuNamesTheDirectionOfTheComingSort) {
    ASSERT_EQ(AddNamedBox(QStringLiteral("가")), 0);
    std::vector<std::string> first;
    WhenMenuOpens([&](QMenu* menu) {
        first = ActionTexts(menu);
        // Triggering the folder sort reaches the host, whose RunCommand sorts the document. That
        // flips the direction the next menu names for this entry.
        ActionFor(menu, cmd::kSortFolderName)->trigger();
    });
    QTest::mouseClick(pane->ButtonAt(CLeftPan::kBtnSort), Qt::LeftButton);
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first[0], "디렉토리,파일명 오름차순으로 정렬\t&1");
    EXPECT_EQ(first[1], "생성된 파일시간 오름차순으로 정렬\t&2");
    EXPECT_EQ(first[2], "변경된 파일시간 오름차순으로 정렬\t&3");
    EXPECT_EQ(first[3], "리스트에 추가된 오름차순으로 정렬\t&4");
    EXPECT_EQ(first[4], "선택된 행(들) 위쪽으로 정렬\t&5");
    EXPECT_EQ(host.commands, std::vector<int>{cmd::kSortFolderName});

    // The folder sort ran once, so the menu now names the other direction for it only.
    std::vector<std::string> second;
    WhenMenuOpens([&](QMenu* menu) {
        second = ActionTexts(menu);
        ActionFor(menu, cmd::kSortSelectedTop)->trigger();
    });
    QTest::mouseClick(pane->ButtonAt(CLeftPan::kBtnSort), Qt::LeftButton);
    ASSERT_EQ(second.size(), 5u);
    EXPECT_EQ(second[0], "디렉토리,파일명 내림차순으로 정렬\t&1");
    // The other entries keep their ascending wording, since only the folder sort ran.
    EXPECT_EQ(second[1], first[1]);
    EXPECT_EQ(host.commands, (std::vector<int>{cmd::kSortFolderName, cmd::kSortSelectedTop}));
}

TEST_F(LeftPaneTest, ExtraMenuChecksSimpleColumnsForASimpleBox) {
    ASSERT_EQ(AddNamedBox(QStringLiteral("가")), 0);
    const std::vector<std::string> expected = {
        "데이터 저장\tCtrl+S",          "현재 목록 내보내기\t&X", "컬럼간격 최적화\tCtrl+T",
        "간략한 컬럼으로 보기\tCtrl+O", "미디어 파일 검색\tCtrl+F", "프로그램 환경설정\t&E",
        "토발룩스 정보\t&T",            "프로그램 종료\tAlt+F4",
    };
    // Checked once with simple columns on and once off. checked starts opposite to the expected
    // value, so a menu that never opens fails the check.
    for (const int simple : {1, 0}) {
        host.store.SetSimpleMode(-1, simple);
        std::vector<std::string> texts;
        bool checked = !simple;
        WhenMenuOpens([&](QMenu* menu) {
            texts = ActionTexts(menu);
            checked = ActionFor(menu, cmd::kExtraSimpleColumns)->isChecked();
        });
        QTest::mouseClick(pane->ButtonAt(CLeftPan::kBtnExtra), Qt::LeftButton);
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(checked, simple == 1);
    }
    // Its commands other than saving go to the main window.
    pane->OnCommand(cmd::kExtraAbout);
    EXPECT_EQ(host.commands, std::vector<int>{cmd::kExtraAbout});
}

TEST_F(LeftPaneTest, RightClickOnABoxShowsItAndOpensTheBoxMenu) {
    ASSERT_EQ(AddNamedBox(QStringLiteral("가")), 0);
    ASSERT_EQ(AddNamedBox(QStringLiteral("나")), 1);
    ClickLine(0);
    std::vector<std::string> texts;
    WhenMenuOpens([&](QMenu* menu) { texts = ActionTexts(menu); });
    const QRect second = List()->visualItemRect(List()->item(1));
    // Press, an explicit context-menu event, then release, in that order. The menu opens while the
    // event is handled, and WhenMenuOpens reads and closes it.
    QTest::mousePress(List()->viewport(), Qt::RightButton, Qt::NoModifier, second.center());
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, second.center(), List()->viewport()->mapToGlobal(second.center()));
    QApplication::sendEvent(List()->viewport(), &menuEvent);
    QTest::mouseRelease(List()->viewport(), Qt::RightButton, Qt::NoModifier, second.center());
    EXPECT_EQ(texts, (std::vector<std::string>{"선택된 미디어 박스에 파일추가\t&A", "선택된 미디어 박스의 이름변경\tF2",
                                               "선택된 미디어 박스를 새로고침\tF5", "선택된 미디어 박스를 삭제\tDel"}));
    // The menu's commands work on the box under the click: it is the one shown.
    EXPECT_EQ(List()->FirstSelectedLine(), 1);
    EXPECT_EQ(host.store.iGetCurSect(), pane->Model().BoxOfLine(1));
}

TEST_F(LeftPaneTest, LayoutPlacesButtonsListAndTips) {
    pane->resize(CLeftPan::kWidth, 300);
    const int top = 300 - 26;  // a third of the 72-pixel strips plus 2
    // Left edges of buttons 1 to 5. Each button is 24 by 23 and they share one top.
    const int lefts[] = {6, 37, 62, 87, 112};
    const char* tips[] = {"새로운 미디어 박스 추가", "미디어 파일 추가", "파일 목록 새로고침", "파일 목록 정렬하기", "도구 모음"};
    for (int number = 1; number <= CLeftPan::kButtonCount; ++number) {
        const CPaneButton* button = pane->ButtonAt(number);
        EXPECT_EQ(button->geometry(), QRect(lefts[number - 1], top, 24, 23)) << number;
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(tips[number - 1]));
    }
    // An empty list is still 3 pixels tall and 6 narrower than the pane, 3 on each side.
    EXPECT_EQ(List()->geometry(), QRect(3, CLeftPan::kListTop, CLeftPan::kWidth - 6, 3));
    ASSERT_EQ(AddNamedBox(QStringLiteral("가")), 0);
    // One line adds 21 pixels.
    EXPECT_EQ(List()->geometry(), QRect(3, CLeftPan::kListTop, CLeftPan::kWidth - 6, 21 + 3));
    // Many boxes: the list stops 6 pixels above the button row.
    for (int i = 0; i < 15; ++i) ASSERT_GE(AddNamedBox(QStringLiteral("박스%1").arg(i)), 0);
    // Sixteen lines would need 21 × 16 + 3 = 339 pixels, more than the space above the buttons at
    // height 300, so the list is cut short there.
    EXPECT_EQ(List()->height(), top - CLeftPan::kListTop - 6);
    pane->resize(CLeftPan::kWidth, 600);
    // At height 600 there is room, and the list grows to the full 339.
    EXPECT_EQ(List()->height(), 21 * 16 + 3);
}

TEST_F(LeftPaneTest, BoxListDrawsSelectedLinesByFocus) {
    ASSERT_EQ(AddNamedBox(QStringLiteral("가")), 0);
    ASSERT_EQ(AddNamedBox(QStringLiteral("나")), 1);
    ClickLine(0);
    EXPECT_EQ(List()->visualItemRect(List()->item(0)).height(), CSelListCtrl::kLineHeight);
    // A point at the right end of a line, where no text is drawn.
    const auto pixel = [&](int line) {
        const QRect r = List()->visualItemRect(List()->item(line));
        // grab() renders the viewport to an image, so the test reads the colours actually painted.
        return List()->viewport()->grab().toImage().pixelColor(r.right() - 2, r.center().y());
    };
    List()->setFocus();
    ASSERT_TRUE(List()->hasFocus());
    // The colours checked here equal the defaults of slots 4, 2 and 10 tested in
    // ColourSlotsAndTheirDefaults.
    EXPECT_EQ(pixel(0), QColor(25, 89, 175));
    EXPECT_EQ(pixel(1), QColor(117, 148, 205));
    List()->clearFocus();
    EXPECT_EQ(pixel(0), QColor(111, 111, 111));
    // With show-selection-always off, the unfocused selected line no longer shows the slot 10
    // grey.
    List()->SetShowSelectionAlways(false);
    EXPECT_EQ(pixel(0), QColor(117, 148, 205));
}

TEST(SelListCtrl, ColourSlotsAndTheirDefaults) {
    CSelListCtrl list;
    struct SlotCase {
        int slot;
        QColor color;
    };
    const SlotCase defaults[] = {
        {1, QColor(0, 0, 0)},        {2, QColor(117, 148, 205)}, {3, QColor(255, 255, 255)},
        {4, QColor(25, 89, 175)},    {9, QColor(255, 255, 255)}, {10, QColor(111, 111, 111)},
    };
    // Only slots 1, 2, 3, 4, 9 and 10 have colours. Setting any other slot is ignored, reading it
    // gives an invalid QColor, and the defaults stay as they were.
    for (const SlotCase& c : defaults) EXPECT_EQ(list.Color(c.slot), c.color) << c.slot;
    for (const int other : {0, 5, 8, 11, -1}) {
        list.SetColor(other, Qt::red);
        EXPECT_FALSE(list.Color(other).isValid());
    }
    for (const SlotCase& c : defaults) EXPECT_EQ(list.Color(c.slot), c.color) << c.slot;
    list.SetColor(4, Qt::green);
    // Slot 4 is read when colours are asked for, so the new green shows at once in ColorsFor(true,
    // true).
    EXPECT_EQ(list.ColorsFor(true, true).back, QColor(Qt::green));
    EXPECT_EQ(list.ColorsFor(true, false).text, QColor(255, 255, 255));
    EXPECT_EQ(list.ColorsFor(false, true).back, QColor(117, 148, 205));
}

}  // namespace
