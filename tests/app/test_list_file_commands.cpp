// Deleting lines with or without their files, renaming a line's file, dropping lines of files
// that have gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/list_file_commands.h"
#include "fileops/fake_trash.h"
#include "fileops/file_ops.h"
#include "list_test_rows.h"
#include "platform/paths.h"
#include "recording_prompt.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using fileops_test::FakeTrash;
using list_test::ListFixture;
using list_test::RecordingPrompt;
using testing_support::TempDir;
using testing_support::WriteFile;

// Collects the names of regular files directly in the folder, so subfolders such as the trash or
// "usb" folders are left out. It sorts them and joins them with single spaces, giving "" for an
// empty folder, so a whole folder can be compared in one string.
std::string Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

// Combines gtest with ListFixture, which supplies doc, store, box, Add, Select and Names. dir is
// declared before trash, and members are built in declaration order, so trash can already place
// itself under dir.path().
class FileCommandsTest : public ::testing::Test, public ListFixture {
protected:
    // Files a.avi ... in the temporary folder, each with a line (in this order).
    void AddFiles(std::initializer_list<const char*> names) {
        // Order numbers go 0, 10, 20 and so on rather than 0, 1, 2, so that renumbering can be
        // seen. For example, after deleting a and c, b (10) and d (30) must read "0" and "1".
        int order = 0;
        for (const char* name : names) {
            WriteFile(dir.file(name), std::string_view(name));
            Add({.name = name, .directory = dir.str(), .addedOrder = order++ * 10});
        }
        // Called once after every row is in the store, so the document fills its lines from the
        // box in one pass.
        doc.ShowBox(box);
    }

    TempDir dir;
    FakeTrash trash{dir.path() / "trash"};
    RecordingPrompt prompt;
};

// Mode 0 removes lines only: no question is asked and no file is touched.
TEST_F(FileCommandsTest, DeletingLinesOnlyLeavesTheFilesAndRenumbers) {
    AddFiles({"a.avi", "b.avi", "c.avi", "d.avi"});
    Select({"a.avi", "c.avi"});
    // Two lines are deleted (a.avi and c.avi), so the return is 2.
    EXPECT_EQ(DeleteSelectedLines(doc, 0, &prompt, &trash), 2);
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(Names(), "b.avi d.avi");
    EXPECT_EQ(Listing(dir.path()), "a.avi b.avi c.avi d.avi");
    // The rows are only name-cleared in the box.
    EXPECT_FALSE(IsLiveRow(*store.pGetRow(box, 0)));
    // The slot count stays at 4 because the deleted rows keep their slots and only lose their
    // names.
    EXPECT_EQ(store.iGetSlotCount(box), 4);
    // The remaining lines' order numbers run 0, 1, ... in list order.
    EXPECT_EQ(doc.GetItemText(0, listcol::kAddedOrder), "0");
    EXPECT_EQ(doc.GetItemText(1, listcol::kAddedOrder), "1");
}

// Mode 1 asks once, then trashes each selected file. A refusal keeps that file's line, clears its
// selection and lists the file in a second message.
TEST_F(FileCommandsTest, DeletingWithFilesReportsAFileThatCannotGo) {
    AddFiles({"a.avi", "b.avi", "c.avi"});
    doc.SelectAll();
    // FakeTrash refuses any path in refuse, which lets a failure be forced without a real locked
    // file.
    trash.refuse.insert(dir.file("b.avi"));  // as a file held open by another program
    // One queued answer; RecordingPrompt records every prompt shown in shown.
    prompt.answers = {PromptAnswer::kYes};

    // Three lines are selected and one file is refused, so 2 lines are deleted.
    EXPECT_EQ(DeleteSelectedLines(doc, 1, &prompt, &trash), 2);
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.shown[0].text, "선택된 항목의 파일도 함께 삭제하시겠습니까?");
    EXPECT_EQ(prompt.shown[0].title, "파일삭제 확인");
    EXPECT_EQ(prompt.shown[0].buttons, PromptButtons::kYesNoCancel);
    // The report is a fixed message, a blank line, then the bare file name rather than its full
    // path.
    EXPECT_EQ(prompt.shown[1].text, "다음 파일을 삭제하지 못하였습니다.\n\nb.avi");
    EXPECT_EQ(prompt.shown[1].title, "파일삭제 에러");
    EXPECT_EQ(prompt.shown[1].icon, PromptIcon::kExclamation);

    EXPECT_EQ(Names(), "b.avi");
    EXPECT_FALSE(doc.IsSelected(0));
    EXPECT_EQ(Listing(dir.path()), "b.avi");
    // Full paths are trashed in list order; the refused b.avi is missing from the list.
    EXPECT_EQ(trash.trashed, (std::vector<std::string>{dir.file("a.avi"), dir.file("c.avi")}));
}

// No deletes the lines but keeps the files. Cancel, or having no prompt at all, deletes nothing.
// Each case builds its own folder and fixture so the cases share no state.
TEST_F(FileCommandsTest, TheQuestionDecidesAboutTheFiles) {
    struct Case {
        std::optional<PromptAnswer> answer;  // none: no prompt at all
        int deleted;
        const char* lines;
        const char* files;
    };
    const Case cases[] = {
        {PromptAnswer::kNo, 1, "b.avi", "a.avi b.avi"},
        {PromptAnswer::kCancel, 0, "a.avi b.avi", "a.avi b.avi"},
        {std::nullopt, 0, "a.avi b.avi", "a.avi b.avi"},  // nobody to ask: cancelled
    };
    for (const Case& c : cases) {
        TempDir own;
        ListFixture f;
        for (const char* name : {"a.avi", "b.avi"}) {
            WriteFile(own.file(name), std::string_view(name));
            f.Add({.name = name, .directory = own.str()});
        }
        f.doc.ShowBox(f.box);
        f.Select({"a.avi"});
        RecordingPrompt asked;
        if (c.answer) asked.answers = {*c.answer};
        FakeTrash bin(own.path() / "trash");
        // Passes nullptr when the case has no answer, which checks that a missing prompt counts as
        // a cancel.
        EXPECT_EQ(DeleteSelectedLines(f.doc, 1, c.answer ? &asked : nullptr, &bin), c.deleted);
        EXPECT_EQ(f.Names(), c.lines);
        EXPECT_EQ(Listing(own.path()), c.files);
    }
}

// A rename carries along files with the same stem, such as movie.smi and movie.en.srt, and leaves
// movie.mp3 alone. CanStartRename needs a selected line.
TEST_F(FileCommandsTest, RenameTakesRelatedFilesAndStoresTheNewName) {
    AddFiles({"movie.avi"});
    WriteFile(dir.file("movie.smi"), std::string_view("sub"));
    WriteFile(dir.file("movie.en.srt"), std::string_view("english sub"));
    WriteFile(dir.file("movie.mp3"), std::string_view("music"));
    EXPECT_TRUE(CanStartRename(doc) == false);  // nothing selected yet
    doc.SetSelected(0, true);
    EXPECT_TRUE(CanStartRename(doc));

    EXPECT_TRUE(RenameLineFile(doc, 0, "film.avi", &prompt));
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(Listing(dir.path()), "film.avi film.en.srt film.smi movie.mp3");
    EXPECT_EQ(doc.GetItemText(0, listcol::kName), "film.avi");
    // The path column holds the folder, a separator, a tab, then the new name, so the stored name
    // is updated too.
    EXPECT_EQ(doc.GetItemText(0, listcol::kPath), dir.str() + kPathSeparator + "\tfilm.avi");
}

// Only the extension's case changes, so the stem stays "movie" and movie.smi keeps its name.
TEST_F(FileCommandsTest, RenameOfTheExtensionCaseRenamesOnlyTheMediaFile) {
    AddFiles({"movie.avi"});
    WriteFile(dir.file("movie.smi"), std::string_view("sub"));
    EXPECT_TRUE(RenameLineFile(doc, 0, "movie.AVI", &prompt));
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(Listing(dir.path()), "movie.AVI movie.smi");
}

// A name without a media extension is still applied, with one warning. Another media extension, or
// no extension at all, brings no warning.
TEST_F(FileCommandsTest, RenameToANonMediaNameWarnsButStands) {
    AddFiles({"clip.avi"});
    EXPECT_TRUE(RenameLineFile(doc, 0, "clip.txt", &prompt));
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "미디어 타입이 아닌 파일명으로 변경되었습니다.");
    EXPECT_EQ(prompt.shown[0].title, "파일이름 변경");
    EXPECT_EQ(Names(), "clip.txt");
    EXPECT_EQ(Listing(dir.path()), "clip.txt");

    // Another media extension, or no extension at all, is not warned about.
    prompt.shown.clear();
    EXPECT_TRUE(RenameLineFile(doc, 0, "clip.mkv", &prompt));
    EXPECT_TRUE(RenameLineFile(doc, 0, "clip", &prompt));
    EXPECT_TRUE(prompt.shown.empty());
}

// Each refused rename returns false and leaves the files and lines as they were. A bad name is
// reported as the fixed message, a blank line, then the reason.
TEST_F(FileCommandsTest, RefusedRenamesLeaveEverythingAsItWas) {
    AddFiles({"a.avi", "b.avi"});
    // b.avi exists: the rename fails and is reported.
    EXPECT_FALSE(RenameLineFile(doc, 0, "b.avi", &prompt));
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "파일이름을 변경하지 못하였습니다.");
    EXPECT_EQ(prompt.shown[0].title, "파일이름 변경");
    // Empty names, names with a folder and names too long for a row are refused, and told why.
    struct Bad {
        std::string name;
        std::string why;
    };
    for (const Bad& bad : {Bad{"", "새 이름이 비어 있습니다."},
                           Bad{"sub/x.avi", "이름에 폴더 구분 문자(/)는 쓸 수 없습니다."},
                           Bad{"..", "쓸 수 없는 이름입니다."},
                           Bad{std::string(300, 'n'), "이름이 너무 깁니다. (259바이트까지)"}}) {
        prompt.shown.clear();
        EXPECT_FALSE(RenameLineFile(doc, 0, bad.name, &prompt)) << bad.name;
        ASSERT_EQ(prompt.shown.size(), 1u) << bad.name;
        EXPECT_EQ(prompt.shown[0].text, "파일이름을 변경하지 못하였습니다.\n\n" + bad.why);
        EXPECT_EQ(prompt.shown[0].title, "파일이름 변경");
    }
    prompt.shown.clear();
    EXPECT_FALSE(RenameLineFile(doc, 9, "z.avi", &prompt));
    EXPECT_TRUE(prompt.shown.empty()) << "no line, nothing to tell";
    EXPECT_EQ(Names(), "a.avi b.avi");
    EXPECT_EQ(Listing(dir.path()), "a.avi b.avi");
}

// Mode 1 checks selected lines only and mode 0 checks every line. With b and d gone: nothing
// selected gives 0; selecting a and b drops only b; mode 0 then drops d; an empty list gives 0.
TEST_F(FileCommandsTest, RemoveMissingLinesDropsOnlyFilesThatWent) {
    AddFiles({"a.avi", "b.avi", "c.avi", "d.avi"});
    fs::remove(dir.path() / "b.avi");
    fs::remove(dir.path() / "d.avi");

    EXPECT_EQ(RemoveMissingLines(doc, 1), 0);  // selected only, nothing selected
    Select({"a.avi", "b.avi"});
    EXPECT_EQ(RemoveMissingLines(doc, 1), 1);
    EXPECT_EQ(Names(), "a.avi c.avi d.avi");
    EXPECT_EQ(RemoveMissingLines(doc, 0), 1);
    EXPECT_EQ(Names(), "a.avi c.avi");
    // Slot 3 held d.avi; its row is name-cleared rather than removed.
    EXPECT_FALSE(IsLiveRow(*store.pGetRow(box, 3)));
    doc.Clear();
    EXPECT_EQ(RemoveMissingLines(doc, 0), 0);
}

// A line whose whole folder is missing is kept, because the drive may only be unplugged. Only
// a.avi, whose folder still exists, is dropped.
TEST_F(FileCommandsTest, RemoveMissingLinesKeepsTheLinesOfADriveThatIsAway) {
    AddFiles({"a.avi"});
    const std::string away = dir.file("usb");
    fs::create_directory(away);
    WriteFile(JoinPath(away, "b.avi"), std::string_view("b"));
    Add({.name = "b.avi", .directory = away, .addedOrder = 1});
    doc.ShowBox(box);
    fs::remove(dir.path() / "a.avi");
    fs::remove_all(away);  // unplugged: the folder is missing with the file
    EXPECT_EQ(RemoveMissingLines(doc, 0), 1);
    EXPECT_EQ(Names(), "b.avi");
}

}  // namespace
