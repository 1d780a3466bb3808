// The folder picker on the offscreen platform, over a temporary folder tree standing in for the
// special folders and a mounted volume.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QTest>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gui/picker/dir_tree_ctrl.h"
#include "gui/picker/directory_dialog.h"
#include "gui/skin/static_trans.h"
#include "gui/skin/wb_button.h"
#include "platform/paths.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::WriteFile;

// Runs the event loop until `done` holds or about a second has passed.
bool WaitFor(const std::function<bool()>& done) {
    // Polls in 5 ms steps for at most 200 rounds, so about one second. The final call to done()
    // reports the state after the last wait.
    for (int i = 0; i < 200 && !done(); ++i) QTest::qWait(5);
    return done();
}

// Sorts the direct children's column-0 texts, so checks don't depend on listing order. An expand
// placeholder shows up as an empty string.
QStringList ChildTexts(const QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
    texts.sort();
    return texts;
}

// Searches one level only and returns the first child whose text matches exactly, or nullptr when
// none does.
QTreeWidgetItem* Child(const QTreeWidgetItem* item, const QString& text) {
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0) == text) return item->child(i);
    return nullptr;
}

// Each test gets a fresh temporary tree, the three special roots pointed into it, and `last`. The
// dialog reads `last` for reselection and writes it back on a confirmed choice.
class DirectoryDialogTest : public ::testing::Test {
protected:
    DirectoryDialogTest() {
        // Nested paths create their parents, so vol and vol/Movies exist too. The dot folder
        // checks that hidden folders are listed.
        for (const char* d : {"desk/on-desk", "docs/letters", "cache/c1", "vol/Movies/2024", "vol/.hidden"})
            fs::create_directories(dir.path() / d);
        // A plain file beside the folders. It must never become a tree node, as the expand test's
        // list of vol's children shows.
        WriteFile(dir.file("vol/clip.mkv"), "x");
        // The three folders are given in desktop, documents, cache order. That is the order of the
        // root texts checked in FourRootsWithIcons.
        places = PickerPlaces{dir.file("desk"), dir.file("docs"), dir.file("cache")};
    }

    // The dialog shown; `beforeShow` runs first (the last folder is reselected 5 ms after showing).
    std::unique_ptr<CDirectoryA> Open(PickerMode mode, const QString& prompt = QString(),
                                      const std::function<void(CDirectoryA&)>& beforeShow = {}) {
        const std::string volume = dir.file("vol");
        // The drive lister returns exactly two entries, "/" and the vol folder, so the Drives root
        // always gets two children, with vol at index 1. The lambda holds its own copy of the
        // path, so it stays valid after Open returns.
        auto dialog = std::make_unique<CDirectoryA>(mode, prompt, last, nullptr, places, [volume] {
            return std::vector<DriveEntry>{{"/", "/"}, {volume, volume}};
        });
        // beforeShow runs before the delayed reselection, so a selection it makes shows whether
        // reselection replaced it.
        if (beforeShow) beforeShow(*dialog);
        dialog->show();
        return dialog;
    }

    TempDir dir;
    PickerPlaces places;
    // Empty by default, leaving no folder for the dialog to reselect.
    std::string last;
};

// Index mode shows the include-subfolders box and hides the prompt. Destination mode, in the next
// test, does the reverse.
TEST_F(DirectoryDialogTest, IndexModeShowsTheCheckBox) {
    auto dialog = Open(PickerMode::kIndex);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("폴더 선택창"));
    EXPECT_TRUE(dialog->IncludeSubBox()->isVisible());
    EXPECT_EQ(dialog->IncludeSubBox()->text(), QStringLiteral("하위 폴더 포함"));
    EXPECT_FALSE(dialog->PromptLabel()->isVisible());
    EXPECT_EQ(dialog->OkButton()->text(), QStringLiteral("확인(&Y)"));
    EXPECT_EQ(dialog->CancelButton()->text(), QStringLiteral("취소(&C)"));

    // The tree fills the frame above the check box and the buttons, which sit at the bottom right.
    const QRect tree = dialog->Tree()->geometry();
    EXPECT_TRUE(dialog->ClientArea().contains(tree));
    EXPECT_LT(tree.bottom(), dialog->IncludeSubBox()->geometry().top());
    EXPECT_LT(dialog->IncludeSubBox()->geometry().right(), dialog->OkButton()->geometry().left());
    EXPECT_LT(dialog->OkButton()->geometry().right(), dialog->CancelButton()->geometry().left());
    // The Cancel button's right edge lies within 12 pixels of the client area's right edge, which
    // pins the buttons to the right.
    EXPECT_GT(dialog->CancelButton()->geometry().right(), dialog->ClientArea().right() - 12);
}

TEST_F(DirectoryDialogTest, DestinationModeShowsThePrompt) {
    auto dialog = Open(PickerMode::kDestination, QString::fromUtf8(kDestinationPrompt));
    EXPECT_FALSE(dialog->IncludeSubBox()->isVisible());
    EXPECT_TRUE(dialog->PromptLabel()->isVisible());
    EXPECT_EQ(dialog->PromptLabel()->text(), QStringLiteral("목적지 폴더를 선택하십시오."));
}

// There are four roots in a fixed order. Outside Windows, the desktop and documents roots take the
// names of the folders they point at.
TEST_F(DirectoryDialogTest, FourRootsWithIcons) {
    auto dialog = Open(PickerMode::kIndex);
    CDirTreeCtrl* tree = dialog->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 4);
#if defined(_WIN32)
    const char* texts[] = {"Drives", "Desktop", "My Documents", "Internet Explorer Cache"};
#else
    const char* texts[] = {"Drives", "desk", "docs", "Internet Explorer Cache"};  // folders by their own names
#endif
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tree->topLevelItem(i)->text(0), QString::fromLatin1(texts[i]));
        EXPECT_FALSE(tree->topLevelItem(i)->icon(0).isNull()) << texts[i];
    }
    // The Drives root shows an expand button before anything is listed. The cache root shows one
    // only when it has children.
    EXPECT_EQ(tree->RootItem(PickerRoot::kDrives)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(tree->RootItem(PickerRoot::kInternetCache)->childIndicatorPolicy(),
              QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

TEST_F(DirectoryDialogTest, ExpandListsSubfoldersAndCollapseThenExpandListsAfresh) {
    auto dialog = Open(PickerMode::kIndex);
    CDirTreeCtrl* tree = dialog->Tree();
    QTreeWidgetItem* drives = tree->RootItem(PickerRoot::kDrives);
    drives->setExpanded(true);
    // Expanding Drives calls the lister, giving exactly its two entries.
    ASSERT_EQ(drives->childCount(), 2);
    QTreeWidgetItem* vol = drives->child(1);
    EXPECT_EQ(vol->text(0), QString::fromStdString(dir.file("vol")));
    EXPECT_FALSE(vol->icon(0).isNull());

    vol->setExpanded(true);
    // .hidden is listed and clip.mkv is not, so dot folders stay visible while files are never
    // shown.
    EXPECT_EQ(ChildTexts(vol), (QStringList{".hidden", "Movies"}));
    QTreeWidgetItem* movies = Child(vol, QStringLiteral("Movies"));
    ASSERT_NE(movies, nullptr);
    EXPECT_EQ(tree->PathOf(movies), dir.file("vol/Movies"));
    // Movies has the subfolder 2024, so it gets a single child with empty text. That gives it an
    // expand button before its contents are read.
    ASSERT_EQ(movies->childCount(), 1);  // the placeholder that gives it a button
    EXPECT_TRUE(movies->child(0)->text(0).isEmpty());

    // Created while vol is expanded, so Series stays absent until vol is expanded again.
    fs::create_directory(dir.path() / "vol" / "Series");
    vol->setExpanded(false);
    // Collapsing throws away the listed children and leaves the empty placeholder. Expanding again
    // reads the disk afresh.
    ASSERT_EQ(vol->childCount(), 1);
    EXPECT_TRUE(vol->child(0)->text(0).isEmpty());
    vol->setExpanded(true);
    EXPECT_EQ(ChildTexts(vol), (QStringList{".hidden", "Movies", "Series"}));
}

// The Drives root has no path. OK still accepts the dialog, but it returns an empty folder and
// leaves `last` as it was, even with the box checked.
TEST_F(DirectoryDialogTest, OkOnDrivesReturnsNoFolder) {
    last = "/kept/as/it/was";
    auto dialog = Open(PickerMode::kIndex);
    dialog->Tree()->setCurrentItem(dialog->Tree()->RootItem(PickerRoot::kDrives));
    dialog->IncludeSubBox()->setChecked(true);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(dialog->Choice().sFolder.empty());
    EXPECT_EQ(last, "/kept/as/it/was");
}

TEST_F(DirectoryDialogTest, LastDirectoryOnADriveIsExpandedAndSelected) {
    last = dir.file("vol/Movies/2024");
    auto dialog = Open(PickerMode::kIndex);
    CDirTreeCtrl* tree = dialog->Tree();
    // Reselection happens on a timer after the dialog is shown, so the test must wait for it.
    ASSERT_TRUE(WaitFor([&] { return tree->PathOf(tree->currentItem()) == last; }));
    QTreeWidgetItem* current = tree->currentItem();
    EXPECT_EQ(tree->PathOf(current), last);
    EXPECT_EQ(current->text(0), QStringLiteral("2024"));
    for (QTreeWidgetItem* up = current->parent(); up; up = up->parent()) EXPECT_TRUE(up->isExpanded());
    // 2024 sits under Movies, which sits under vol, which sits under Drives: three parents up.
    EXPECT_EQ(current->parent()->parent()->parent(), tree->RootItem(PickerRoot::kDrives));

    // OK with the box checked returns the folder and keeps it as the last directory.
    dialog->IncludeSubBox()->setChecked(true);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->Choice().sFolder, dir.file("vol/Movies/2024"));
    EXPECT_EQ(dialog->Choice().iIncludeSub, 1);
    // A confirmed folder is written back into `last`.
    EXPECT_EQ(last, dir.file("vol/Movies/2024"));
}

TEST_F(DirectoryDialogTest, LastDirectoryOnTheDesktopIsReopened) {
    last = dir.file("desk/on-desk");
    // The documents root is preselected so the test can tell whether reselection moved away from
    // it.
    auto dialog = Open(PickerMode::kIndex, QString(), [](CDirectoryA& d) {
        d.Tree()->setCurrentItem(d.Tree()->RootItem(PickerRoot::kMyDocuments));
    });
    CDirTreeCtrl* tree = dialog->Tree();
#if !defined(_WIN32)
    // A folder of the home file system is found again through the drive that holds it.
    ASSERT_TRUE(WaitFor([&] { return tree->currentItem() && tree->currentItem()->text(0) == "on-desk"; }));
    EXPECT_EQ(tree->PathOf(tree->currentItem()), dir.file("desk/on-desk"));
    return;
#endif
    // On Windows the selection ends at the expanded Drives root, and the Desktop root is left
    // collapsed.
    ASSERT_TRUE(WaitFor([&] { return tree->currentItem() == tree->RootItem(PickerRoot::kDrives); }));
    EXPECT_EQ(tree->currentItem(), tree->RootItem(PickerRoot::kDrives));
    EXPECT_TRUE(tree->RootItem(PickerRoot::kDrives)->isExpanded());
    EXPECT_FALSE(tree->RootItem(PickerRoot::kDesktop)->isExpanded());
}

// 1999 does not exist, so reselection opens Drives, vol and Movies but leaves the current item on
// the documents root.
TEST_F(DirectoryDialogTest, LastDirectoryThatIsGoneLeavesTheSelection) {
    last = dir.file("vol/Movies/1999");
    auto dialog = Open(PickerMode::kIndex, QString(), [](CDirectoryA& d) {
        d.Tree()->setCurrentItem(d.Tree()->RootItem(PickerRoot::kMyDocuments));
    });
    CDirTreeCtrl* tree = dialog->Tree();
    QTreeWidgetItem* before = tree->RootItem(PickerRoot::kMyDocuments);
    ASSERT_TRUE(WaitFor([&] { return tree->RootItem(PickerRoot::kDrives)->isExpanded(); }));
    // The extra wait lets reselection finish past the moment Drives expanded, so an unchanged
    // selection is not just an early look.
    QTest::qWait(20);
    EXPECT_EQ(tree->currentItem(), before);
    // The way down was opened as far as it goes.
    QTreeWidgetItem* vol = tree->RootItem(PickerRoot::kDrives)->child(1);
    ASSERT_NE(vol, nullptr);
    EXPECT_TRUE(vol->isExpanded());
    EXPECT_TRUE(Child(vol, QStringLiteral("Movies"))->isExpanded());
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    // OK confirms the untouched documents root, not the folder the tree tried to reach.
    EXPECT_EQ(dialog->Choice().sFolder, dir.file("docs"));
}

// Under the cache root, the include-subfolders result is 1 even with the box cleared.
TEST_F(DirectoryDialogTest, FolderUnderTheCacheIncludesSubfoldersEvenWhenClear) {
    auto dialog = Open(PickerMode::kIndex);
    CDirTreeCtrl* tree = dialog->Tree();
    QTreeWidgetItem* cache = tree->RootItem(PickerRoot::kInternetCache);
    cache->setExpanded(true);
    QTreeWidgetItem* c1 = Child(cache, QStringLiteral("c1"));
    ASSERT_NE(c1, nullptr);
    tree->setCurrentItem(c1);
    dialog->IncludeSubBox()->setChecked(false);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->Choice().sFolder, JoinPath(dir.file("cache"), "c1"));
    EXPECT_EQ(dialog->Choice().iIncludeSub, 1);
}

// Under the documents root, the result follows the box: cleared gives 0.
TEST_F(DirectoryDialogTest, FolderElsewhereFollowsTheCheckBox) {
    auto dialog = Open(PickerMode::kIndex);
    CDirTreeCtrl* tree = dialog->Tree();
    QTreeWidgetItem* docs = tree->RootItem(PickerRoot::kMyDocuments);
    docs->setExpanded(true);
    tree->setCurrentItem(Child(docs, QStringLiteral("letters")));
    dialog->IncludeSubBox()->setChecked(false);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->Choice().sFolder, JoinPath(dir.file("docs"), "letters"));
    EXPECT_EQ(dialog->Choice().iIncludeSub, 0);
}

TEST_F(DirectoryDialogTest, CancelAndEnterOnCancelChangeNothing) {
    last = dir.file("vol/Movies");
    // Both ways of cancelling run on a new dialog each, sharing the same `last`.
    for (bool byKey : {false, true}) {
        auto dialog = Open(PickerMode::kDestination, QString::fromUtf8(kDestinationPrompt));
        CDirTreeCtrl* tree = dialog->Tree();
        // Waiting for reselection first keeps it from landing after the test's own selection
        // change.
        ASSERT_TRUE(WaitFor([&] { return tree->PathOf(tree->currentItem()) == last; }));
        tree->setCurrentItem(tree->RootItem(PickerRoot::kMyDocuments));
        if (byKey) {
            dialog->CancelButton()->setFocus();
            QTest::keyClick(dialog->CancelButton(), Qt::Key_Return);
        } else {
            QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
        }
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_FALSE(dialog->isVisible());
        // Cancelling leaves `last` unchanged although the selection had moved to the documents
        // root.
        EXPECT_EQ(last, dir.file("vol/Movies"));
    }
}

// Return with focus in the tree accepts the dialog as OK would, and in destination mode it also
// writes `last`.
TEST_F(DirectoryDialogTest, EnterInTheTreeConfirms) {
    auto dialog = Open(PickerMode::kDestination, QString::fromUtf8(kDestinationPrompt));
    CDirTreeCtrl* tree = dialog->Tree();
    tree->setCurrentItem(tree->RootItem(PickerRoot::kDesktop));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->Choice().sFolder, dir.file("desk"));
    EXPECT_EQ(last, dir.file("desk"));
}

}  // namespace

namespace {

// Drives the modal picker that PickFolder opens: waits until its tree has reselected `expected`
// (or has a current item at all when `expected` is empty), then presses OK or Cancel.
void AnswerPicker(const std::string& expected, bool ok, bool includeSub) {
    // The zero-delay shot runs once PickFolder's modal loop is spinning. Until a CDirectoryA is
    // the active modal widget, it queues itself again. If reselection never arrives, the button is
    // pressed after about a second anyway.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<CDirectoryA*>(QApplication::activeModalWidget());
        if (!dialog) return AnswerPicker(expected, ok, includeSub);
        WaitFor([&] { return dialog->Tree()->PathOf(dialog->Tree()->currentItem()) == expected; });
        dialog->IncludeSubBox()->setChecked(includeSub);
        QTest::mouseClick(ok ? dialog->OkButton() : dialog->CancelButton(), Qt::LeftButton);
    });
}

// The dialog is reached only through PickFolder, with an empty prompt in index mode.
TEST(PickFolderTest, ReturnsTheReselectedFolderOnOk) {
    TempDir dir;
    fs::create_directories(dir.path() / "media" / "clips");
    std::string last = dir.file("media/clips");
    // The output starts as "stale", so the check proves it was overwritten. includeSub starts at 0
    // to show the checked box turning it into 1.
    std::string chosen = "stale";
    int includeSub = 0;
    AnswerPicker(last, true, true);
    EXPECT_TRUE(PickFolder(nullptr, PickerMode::kIndex, "", last, &chosen, &includeSub));
    EXPECT_EQ(chosen, dir.file("media/clips"));
    EXPECT_EQ(includeSub, 1);
    EXPECT_EQ(last, dir.file("media/clips"));
}

// Cancelling makes PickFolder return false, clear `chosen`, and leave both the include flag,
// preset to 5, and `last` untouched.
TEST(PickFolderTest, CancelReturnsNothing) {
    TempDir dir;
    std::string last = dir.str();
    std::string chosen = "stale";
    int includeSub = 5;
    AnswerPicker(last, false, true);
    EXPECT_FALSE(PickFolder(nullptr, PickerMode::kDestination, kDestinationPrompt, last, &chosen, &includeSub));
    EXPECT_EQ(chosen, "");
    EXPECT_EQ(includeSub, 5);
    EXPECT_EQ(last, dir.str());
}

}  // namespace
