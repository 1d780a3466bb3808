// Export to ".xls", the sums over the selection and the information and summary texts.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "app/export_list.h"
#include "app/list_summary.h"
#include "list_test_rows.h"
#include "platform/paths.h"
#include "recording_prompt.h"
#include "support/test_support.h"

namespace {

using list_test::ListFixture;
using list_test::RecordingPrompt;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Splits text into lines at CRLF, without the terminators. A trailing piece with no CRLF fails the
// test and is dropped: "a\r\nb" gives {"a"} with start 3 against size 4.
std::vector<std::string> SplitCrlf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the file ends with a complete line";
    return lines;
}

// The whole file's bytes as one string.
std::string ReadText(const std::string& path) {
    const auto bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Each test gets a ListFixture, a store with one box and a document over it; times are set to UTC
// once for the suite, before any test.
class ExportTest : public ::testing::Test, public ListFixture {
protected:
    static void SetUpTestSuite() { list_test::UseUtc(); }

    // Makes the list's box stand at table position 3 with the given name.
    void NameBoxAtPosition3(const char* name) {
        while (box < 3) box = store.iAddSect();
        // Holds only if the store hands out positions 1, 2 and 3 in turn after the fixture's box
        // at 0. The file name ends in this position as three digits, "003".
        ASSERT_EQ(box, 3);
        store.SetSectName(name, box);
    }
};

// One row fills every column and one is bare. Traced values: 3725 s is 1 h 2 min 5 s, giving
// "01:02:05"; 2997 hundredths is "29.97"; 1201770000 is 2008-01-31 09:00:00 UTC. The creation time
// comes before the modification time, 300 s later.
TEST_F(ExportTest, WritesHeaderAndOneCrlfLinePerListLine) {
    NameBoxAtPosition3("My Box");
    MediaRow full = list_test::MakeRow({.name = "clip.mkv", .directory = "/media/films", .addedOrder = 0,
                                        .size = 1536, .sampleRate = 44100, .fileBitrate = 1536, .duration = 3725,
                                        .modified = 1201770300, .created = 1201770000});
    std::strcpy(full.sFileType, "mkv");
    std::strcpy(full.sAudioCodec, "AAC");
    std::strcpy(full.sVideoCodec, "AVC");
    full.iAudioBitrate = 128;
    full.iChannels = 2;
    full.iWidth = 640;
    full.iHeight = 480;
    full.iFrameRate100 = 2997;
    store.iStoreRow(box, std::make_unique<MediaRow>(full), -1);
    Add({.name = "bare.mp3", .directory = "", .addedOrder = 1});
    doc.ShowBox(box);

    TempDir dir;
    std::string path;
    // 1 means written; the path is the box name, the position and ".xls".
    EXPECT_EQ(ExportList(doc, dir.str(), nullptr, &path), 1);
    EXPECT_EQ(path, dir.file("My Box003.xls"));
    const std::vector<std::string> lines = SplitCrlf(ReadText(path));
    // The header plus one line for each list line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0] + "\r\n", kExportHeader);
    EXPECT_EQ(lines[1],
              std::string("clip.mkv\tmkv\tAAC\tAVC\t45khz\t128kbps\t2\t640\t480\t01:02:05\t2KB\t1.5mbps\t29.97\t"
                          "2008-01-31 09:00:00\t2008-01-31 09:05:00\t/media/films") +
                  kPathSeparator);
    // Empty cells stay empty; the root folder keeps its separator.
    EXPECT_EQ(lines[2], "bare.mp3\tavi\t\t\t\t\t\t\t\t\t\t\t\t1970-01-01 00:00:00\t1970-01-01 00:00:00\t" +
                            std::string(1, kPathSeparator));
    // Every line, header included, has 15 tabs, so 16 cells even when they are empty.
    for (const std::string& line : lines) EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 15) << line;
}

TEST_F(ExportTest, FollowsTheListOrderAndSkipsLinesWithoutRows) {
    store.SetSectName("order", box);
    for (const char* name : {"a.avi", "b.avi", "c.avi", "x.avi"}) Add({.name = name});
    doc.ShowBox(box);
    doc.SortList(listcol::kName, true);
    doc.SortList(listcol::kName, true);  // descending: x.avi (slot 3), c.avi, b.avi, a.avi
    // The box's rows are dropped behind the list's back and only three come back, in slots 0 to
    // 2: the first line's slot now names no row. The row of c.avi is then deleted (name cleared).
    store.iFreeSectRows(box);
    for (const char* name : {"a.avi", "b.avi", "c.avi"}) Add({.name = name});
    store.ClearRowName(2, box);
    // The document kept its four lines and their slots after the store changed under it.
    ASSERT_EQ(doc.iGetLineCount(), 4);
    ASSERT_EQ(doc.pGetLineRow(0), nullptr);
    ASSERT_NE(doc.pGetLineRow(1), nullptr);
    ASSERT_FALSE(IsLiveRow(*doc.pGetLineRow(1)));

    TempDir dir;
    std::string path;
    ASSERT_EQ(ExportList(doc, dir.str(), nullptr, &path), 1);
    const std::vector<std::string> lines = SplitCrlf(ReadText(path));
    // The line whose slot holds no row and the line of the cleared row are left out rather than
    // written empty, so only b.avi and a.avi follow the header, still in descending order.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].substr(0, 6), "b.avi\t");
    EXPECT_EQ(lines[2].substr(0, 6), "a.avi\t");
}

// Names with '?', a path, ':' or a tab cannot be used as they are; ExportableName turns each
// separator and '?' into '_', and the export still writes under the changed name.
TEST_F(ExportTest, CharactersThatCannotBeInFileNamesAreReplaced) {
    struct Case {
        const char* boxName;
        bool exportable;
    };
    const Case cases[] = {{"a?b", false}, {"../up", false}, {"x:y", false}, {"tab\tname", false},
                          {"My Box", true}, {"\xEC\x98\x81\xED\x99\x94", true}};
    for (const Case& c : cases) EXPECT_EQ(IsExportableName(c.boxName), c.exportable) << c.boxName;

    EXPECT_EQ(ExportableName("영화/2024\\겨울"), "영화_2024_겨울");
    EXPECT_EQ(ExportableName("a?b"), "a_b");

    NameBoxAtPosition3("a?b");
    Add({.name = "a.avi"});
    doc.ShowBox(box);
    TempDir dir;
    std::string path;
    ASSERT_EQ(ExportList(doc, dir.str(), nullptr, &path), 1);
    EXPECT_EQ(path, dir.file("a_b003.xls"));
    // The header and the one row.
    EXPECT_EQ(SplitCrlf(ReadText(path)).size(), 2u);
    NameBoxAtPosition3("../up");
    ASSERT_EQ(ExportList(doc, dir.str(), nullptr, &path), 1);
    // Without its slash, "../up" becomes a plain name in the folder.
    EXPECT_EQ(path, dir.file(".._up003.xls")) << "never a file outside the folder";
}

// 255 bytes of name plus "003.xls" make 262, so the export falls back to its fixed name, which
// still carries the position.
TEST_F(ExportTest, ANameTheSystemRefusesUsesTheFallback) {
    // 255 bytes of name and the position with ".xls" are longer than a file name may be.
    NameBoxAtPosition3(std::string(255, 'n').c_str());
    Add({.name = "a.avi"});
    doc.ShowBox(box);
    TempDir dir;
    std::string path;
    ASSERT_EQ(ExportList(doc, dir.str(), nullptr, &path), 1);
    EXPECT_EQ(path, dir.file("_토발룩스_003.xls"));
}

// A missing folder gives -1, leaves the path untouched and shows one warning. The file it names is
// the fallback with position 000, the last name tried in that folder.
TEST_F(ExportTest, AFolderThatCannotBeWrittenIsReported) {
    store.SetSectName("box", box);
    Add({.name = "a.avi"});
    doc.ShowBox(box);
    TempDir dir;
    const std::string missing = dir.file("no_such_folder");
    RecordingPrompt prompt;
    std::string path = "unchanged";
    EXPECT_EQ(ExportList(doc, missing, &prompt, &path), -1);
    EXPECT_EQ(path, "unchanged");
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "다음 파일을 쓰기위해 열지 못하였습니다.\n" + missing + kPathSeparator + "_토발룩스_000.xls");
    EXPECT_EQ(prompt.shown[0].title, "파일쓰기 오류");
    EXPECT_EQ(prompt.shown[0].icon, PromptIcon::kExclamation);
}

#if !defined(_WIN32)
// Lowers the largest file this process may write, as a nearly full disk would; a write past it
// fails (EFBIG) instead of stopping the process.
class FileSizeLimit {
public:
    // Saves the old limit and SIGXFSZ handler, then ignores the signal so that a write past the
    // limit fails instead of ending the process; ok() tells whether setrlimit took.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Puts back the limit, then the handler, so the retry with room and later tests write
    // normally.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    bool ok_ = false;
};

// A disk that fills up (a file size limit stands in for it) in the middle, at a 64 KiB piece or at
// the close: the older export of that name keeps every byte, and no cut file is left.
TEST_F(ExportTest, AFailedWriteOrCloseKeepsTheOlderExportAndIsReported) {
    struct Case {
        const char* label;
        int rows;
        rlim_t limit;
    };
    // 4096 bytes cut 300 rows partway; a limit 100 bytes above 64 KiB lets one piece of 2000 rows
    // through and refuses a later one; 100 bytes fail one row at the close, where the buffered
    // text is written out.
    const Case cases[] = {
        {"the limit stops a write in the middle of the file", 300, 4096},
        {"a 64 KiB piece is refused", 2000, 65536 + 100},
        {"the buffered rest is refused at the close", 1, 100},
    };
    store.SetSectName("box", box);
    // 2000 rows of 1000 bytes are stored once; each case shows only the first c.rows slots.
    for (int i = 0; i < 2000; ++i) Add({.name = "clip" + std::to_string(i) + ".avi", .addedOrder = i, .size = 1000});
    store.SetCurSect(box);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clearing first makes the list exactly c.rows lines long.
        doc.Clear();
        for (int slot = 0; slot < c.rows; ++slot) doc.ShowRow(box, slot, -1);

        TempDir dir;
        const std::string expectedPath = dir.file("box000.xls");
        // An older export sits at the very name the export will use.
        const std::string older = "F.NAME\tF.TYPE\r\nolder export\r\n";
        WriteFile(expectedPath, older);
        // A link beside it to a file of the user's is never written through either.
        WriteFile(dir.file("victim.txt"), std::string_view("victim"));
        RecordingPrompt prompt;
        std::string path = "unchanged";
        int result = 0;
        {
            // The limit is scoped so it is lifted before the files are read back and before the
            // retry below.
            FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.ok());
            result = ExportList(doc, dir.str(), &prompt, &path);
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(path, "unchanged");
        EXPECT_EQ(ReadText(expectedPath), older) << "the older export is kept";
        EXPECT_EQ(ReadText(dir.file("victim.txt")), "victim");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        // Only the two files the folder started with remain, so nothing from the failed export is
        // left.
        EXPECT_EQ(names, (std::vector<std::string>{"box000.xls", "victim.txt"})) << "no cut file is left";
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.shown[0].text, "다음 파일을 쓰기위해 열지 못하였습니다.\n" + expectedPath);
        EXPECT_EQ(prompt.shown[0].title, "파일쓰기 오류");
        EXPECT_EQ(prompt.shown[0].icon, PromptIcon::kExclamation);

        // With room again the new list replaces the older one; a link at the name is replaced,
        // not followed.
        std::filesystem::remove(expectedPath);
        // The older file gives way to a link to victim.txt. Success has to leave a regular file
        // with the header plus c.rows lines at that name, while victim.txt stays as it was.
        std::filesystem::create_symlink(dir.file("victim.txt"), expectedPath);
        ASSERT_EQ(ExportList(doc, dir.str(), &prompt, &path), 1);
        EXPECT_EQ(path, expectedPath);
        EXPECT_FALSE(std::filesystem::is_symlink(expectedPath));
        EXPECT_EQ(SplitCrlf(ReadText(expectedPath)).size(), static_cast<std::size_t>(c.rows + 1));
        EXPECT_EQ(ReadText(dir.file("victim.txt")), "victim");
    }
}
#endif

// 0 without writing anything when the list is empty, the folder is "", or no box is current.
TEST_F(ExportTest, NothingToDoWithoutLinesFolderOrBox) {
    TempDir dir;
    doc.ShowBox(box);
    EXPECT_EQ(ExportList(doc, dir.str(), nullptr, nullptr), 0);  // empty list
    Add({.name = "a.avi"});
    doc.ShowBox(box);
    EXPECT_EQ(ExportList(doc, "", nullptr, nullptr), 0);
    store.SetCurSect(-1);
    EXPECT_EQ(ExportList(doc, dir.str(), nullptr, nullptr), 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// One selected file gets the 400 by 280 information dialog. 2345690 bytes show as "3MB" with
// grouped digits, and 3725 s as 01:02:05. A zero creation time leaves its line empty here, though
// the export writes it as the epoch.
TEST_F(ExportTest, OneSelectedFileShowsItsInformation) {
    const std::string folder = std::string(1, kPathSeparator) + "media" + kPathSeparator + "films";
    Add({.name = "clip.avi", .directory = folder, .size = 2345690, .duration = 3725,
         .modified = 1201770300, .created = 0});
    store.pGetRow(box, 0)->iFrameRate100 = 2997;
    doc.ShowBox(box);
    doc.SetSelected(0, true);

    InfoDialogText dialog;
    ASSERT_TRUE(BuildInfoDialog(doc, &dialog));
    EXPECT_EQ(dialog.title, "FILE INFORMATION");
    EXPECT_EQ(dialog.width, 400);
    EXPECT_EQ(dialog.height, 280);
    EXPECT_EQ(dialog.text,
              "파일 이름\t\t: clip.avi\r\n"
              "저장 위치\t\t: " + folder + "\r\n"
              "파일 크기\t\t: 3MB (2,345,690 바이트)\r\n"
              "미디어 종류\t: avi\r\n"
              "오디오 압축방식\t: \r\n"
              "비디오 압축방식\t: \r\n"
              "오디오 샘플속도\t: \r\n"
              "오디오 전송률\t: \r\n"
              "오디오 채널수\t: \r\n"
              "비디오 넓이\t: \r\n"
              "비디오 높이\t: \r\n"
              "재생 시간\t\t: 01:02:05\r\n"
              "파일 비트전송률\t: \r\n"
              "패킷 인덱스\t: 29\r\n"
              "파일 생성시각\t: \r\n"
              "파일 변경시각\t: 2008.01.31 Th 09:05:00");
}

TEST_F(ExportTest, AFileInTheRootFolderKeepsItsSeparator) {
    Add({.name = "root.avi", .directory = "", .size = 10});
    doc.ShowBox(box);
    // A folder of "" is the root and shows only the separator; a size of 10 bytes reads "10
    // Bytes", and a frame rate of zero leaves its line empty.
    const std::string text = FileInfoText(doc, 0, 10);
    EXPECT_NE(text.find("저장 위치\t\t: " + std::string(1, kPathSeparator) + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("파일 크기\t\t: 10 Bytes (10 바이트)\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("패킷 인덱스\t: \r\n"), std::string::npos) << text;
}

// Three of four rows are selected, so d.avi is left out: 1000 + 2000 + 3000 = 6000 bytes, and 3600
// + 1800 + 1 = 5401 s, which is 01:30:01. More than one file gets the 380 by 78 summary.
TEST_F(ExportTest, SeveralSelectedFilesShowASummary) {
    Add({.name = "a.avi", .addedOrder = 0, .size = 1000, .duration = 3600});
    Add({.name = "b.avi", .addedOrder = 1, .size = 2000, .duration = 1800});
    Add({.name = "c.avi", .addedOrder = 2, .size = 3000, .duration = 1});
    Add({.name = "d.avi", .addedOrder = 3, .size = 99999, .duration = 99});
    doc.ShowBox(box);
    for (int i = 0; i < 3; ++i) doc.SetSelected(i, true);

    int count = 0;
    EXPECT_EQ(SumSelectedSizes(doc, &count), 6000);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(SumSelectedDurations(doc), 5401);

    InfoDialogText dialog;
    ASSERT_TRUE(BuildInfoDialog(doc, &dialog));
    EXPECT_EQ(dialog.title, "FILE SUMMARY");
    EXPECT_EQ(dialog.width, 380);
    EXPECT_EQ(dialog.height, 78);
    EXPECT_EQ(dialog.text, "3 파일, 6KB (6,000 바이트).\r\n합산된 재생시간 01:30:01.");
}

// No dialog when nothing is selected or the selected sizes add up to 0 bytes.
TEST_F(ExportTest, NoDialogWithoutSelectionOrSizeOrWhileSumming) {
    Add({.name = "empty.avi", .size = 0});
    Add({.name = "full.avi", .size = 5});
    doc.ShowBox(box);
    InfoDialogText dialog;
    EXPECT_FALSE(BuildInfoDialog(doc, &dialog));  // nothing selected
    doc.SetSelected(0, true);
    EXPECT_FALSE(BuildInfoDialog(doc, &dialog));  // a total of 0 bytes
    doc.SetSelected(1, true);
    {
        // While this guard holds the document, both sums return -1 and no dialog is built; once
        // the block ends the dialog builds again.
        CListDocument::SumGuard running(doc);
        ASSERT_TRUE(running.Acquired());
        EXPECT_EQ(SumSelectedSizes(doc, nullptr), -1);
        EXPECT_EQ(SumSelectedDurations(doc), -1);
        EXPECT_FALSE(BuildInfoDialog(doc, &dialog));
    }
    EXPECT_TRUE(BuildInfoDialog(doc, &dialog));
}

}  // namespace
