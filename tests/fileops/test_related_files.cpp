// Related files follow their media file when it is renamed, copied, moved or deleted.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/recording_prompt.h"
#include "fake_trash.h"
#include "fileops/file_ops.h"
#include "fileops/related_files.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using fileops_test::FakeTrash;
using list_test::RecordingPrompt;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// The names in a folder, sorted, joined by spaces.
std::string Listing(const fs::path& folder) {
    // Sorting makes the listing independent of the order in which the directory is read.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

std::string Content(const std::string& path) {
    const auto bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// files are created with their own names as content. The media file is already at its target name,
// because ProcessRelatedFiles moves only the related files. skip and handled feed and check the
// call, and after is the expected sorted listing.
struct RenameCase {
    const char* label;
    std::vector<const char*> files;  // in the folder before; the media file is already renamed
    const char* source;
    const char* target;
    int skip;
    int handled;
    const char* after;
};

// Worked case one: movie.smi, movie.SRT and movie.en.smi follow, which gives 3. movie.mp3 has a
// media extension, "movie" has no extension, and moviex.smi has another base, so those stay. In
// case three, movie.mp4.srt ends in srt and follows, while movie.en.mp3 ends in a media extension
// and stays. In case four, the movie.part2 files belong to movie.part2.avi. When the base does not
// change, nothing is renamed.
TEST(ProcessRelatedFiles, RenameTakesRelatedFilesAlong) {
    const RenameCase cases[] = {
        {"subtitle follows, media and unrelated names stay",
         {"film.avi", "movie.smi", "movie.mp3", "movie.SRT", "movie", "moviex.smi", "movie.en.smi"},
         "movie.avi", "film.avi", 0, 3,
         "film.SRT film.avi film.en.smi film.smi movie movie.mp3 moviex.smi"},
        {"language tags keep their place after the new base",
         {"film.avi", "movie.en.srt", "movie.ko.smi", "movie.avi.txt", "movie.idx"}, "movie.avi", "film.avi", 0, 4,
         "film.avi film.avi.txt film.en.srt film.idx film.ko.smi"},
        {"the last extension decides: a media extension there is not related",
         {"film.avi", "movie.en.mp3", "movie.ko.smi", "movie.mp4.srt"}, "movie.avi", "film.avi", 0, 2,
         "film.avi film.ko.smi film.mp4.srt movie.en.mp3"},
        {"a media file with a longer name keeps its own subtitles",
         {"film.avi", "movie.smi", "movie.ko.smi", "movie.part2.avi", "movie.part2.smi", "movie.part2.ko.smi"},
         "movie.avi", "film.avi", 0, 2,
         "film.avi film.ko.smi film.smi movie.part2.avi movie.part2.ko.smi movie.part2.smi"},
        {"an extension-only change renames nothing", {"movie.AVI", "movie.smi"}, "movie.avi", "movie.AVI", 0, 0,
         "movie.AVI movie.smi"},
        {"skip does nothing", {"film.avi", "movie.smi"}, "movie.avi", "film.avi", 1, 0, "film.avi movie.smi"},
        {"no target does nothing", {"movie.avi", "movie.smi"}, "movie.avi", "", 0, 0, "movie.avi movie.smi"},
        {"a source without extension", {"film", "clip.txt", "clip.smi"}, "clip", "film", 0, 2,
         "film film.smi film.txt"},
#if !defined(_WIN32)
        // Names differ by case on Linux: the related file takes the new case.
        {"case of the base changes", {"Movie.avi", "movie.smi", "Movie.idx"}, "movie.avi", "Movie.avi", 0, 1,
         "Movie.avi Movie.idx Movie.smi"},
#endif
    };
    // Every case gets a fresh folder, so no case sees another's files.
    for (const RenameCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        for (const char* f : c.files) WriteFile(dir.file(f), std::string_view(f));
        const std::string source = dir.file(c.source);
        // An empty target string stays empty instead of becoming a path in the folder.
        const std::string target = *c.target ? dir.file(c.target) : std::string();
        // The default prompt argument is used, and no case here makes a rename fail.
        EXPECT_EQ(ProcessRelatedFiles(source, target, RelatedOp::kRename, c.skip), c.handled);
        EXPECT_EQ(Listing(dir.path()), c.after);
    }
}

// movie.avi never exists here, so only the related files need to be present. The renamed files
// keep their bytes.
TEST(ProcessRelatedFiles, RenameKeepsTheContentOfEachRelatedFile) {
    TempDir dir;
    WriteFile(dir.file("movie.smi"), std::string_view("subtitles"));
    WriteFile(dir.file("movie.idx"), std::string_view("index"));
    EXPECT_EQ(ProcessRelatedFiles(dir.file("movie.avi"), dir.file("film.avi"), RelatedOp::kRename, 0), 2);
    EXPECT_EQ(Content(dir.file("film.smi")), "subtitles");
    EXPECT_EQ(Content(dir.file("film.idx")), "index");
}

TEST(ProcessRelatedFiles, AFailedRenameAsksWhetherToGoOn) {
    for (const PromptAnswer answer : {PromptAnswer::kNo, PromptAnswer::kYes}) {
        TempDir dir;
        // film.idx is in the way: the rename of movie.idx fails and is not allowed to replace it.
        for (const char* f : {"movie.idx", "movie.smi", "film.idx"}) WriteFile(dir.file(f), std::string_view(f));
        RecordingPrompt prompt;
        // One scripted answer is enough, because exactly one failure is expected.
        prompt.answers = {answer};
        const int handled = ProcessRelatedFiles(dir.file("movie.avi"), dir.file("film.avi"), RelatedOp::kRename, 0,
                                                &prompt);
        ASSERT_EQ(prompt.shown.size(), 1u);
        // The message gives the source by file name but the target as a full path, built from the
        // new base plus the old extension.
        EXPECT_EQ(prompt.shown[0].text, "다음 파일을 변경하지 못하였습니다.\n\n원본파일: movie.idx\n대상파일: " +
                                              dir.file("film") + ".idx\n\n이 에러를 무시하고 계속하시겠습니까?");
        EXPECT_EQ(prompt.shown[0].title, "파일이름 변경");
        EXPECT_EQ(prompt.shown[0].buttons, PromptButtons::kYesNo);
        EXPECT_EQ(Content(dir.file("film.idx")), "film.idx");
        if (answer == PromptAnswer::kNo) {
            EXPECT_EQ(handled, 0);
            EXPECT_EQ(Listing(dir.path()), "film.idx movie.idx movie.smi");
        } else {
            EXPECT_EQ(handled, 1);
            EXPECT_EQ(Listing(dir.path()), "film.idx film.smi movie.idx");
        }
    }
}

// No prompt is passed, so the clash on dst/clip.smi is passed over and the remaining files still
// go. handled is 2: clip.txt and clip.en.srt. clip.mkv is a media file and is left alone. After a
// move, only the files that were not handled remain in src.
TEST(ProcessRelatedFiles, CopyAndMoveIntoAnotherFolder) {
    for (const RelatedOp op : {RelatedOp::kCopy, RelatedOp::kMove}) {
        TempDir dir;
        fs::create_directories(dir.path() / "src");
        fs::create_directories(dir.path() / "dst");
        for (const char* f : {"src/clip.avi", "src/clip.smi", "src/clip.txt", "src/clip.mkv", "src/clip.en.srt"})
            WriteFile(dir.file(f), std::string_view(f));
        WriteFile(dir.file("dst/clip.smi"), std::string_view("old"));  // never replaced without a question

        const int handled = ProcessRelatedFiles(dir.file("src/clip.avi"), dir.file("dst/clip.avi"), op, 0);
        EXPECT_EQ(handled, 2);
        // The media files are the copy run's business; only the related files travel here.
        EXPECT_EQ(Listing(dir.path() / "dst"), "clip.en.srt clip.smi clip.txt");
        EXPECT_EQ(Content(dir.file("dst/clip.smi")), "old");
        EXPECT_EQ(Content(dir.file("dst/clip.en.srt")), "src/clip.en.srt");
        EXPECT_EQ(Listing(dir.path() / "src"),
                  op == RelatedOp::kCopy ? "clip.avi clip.en.srt clip.mkv clip.smi clip.txt" : "clip.avi clip.mkv clip.smi");
    }
}

// A copy in the same folder under a new base takes both subtitles, and the language tag stays
// after the new base.
TEST(ProcessRelatedFiles, CopyUnderANewNameInTheSameFolder) {
    TempDir dir;
    WriteFile(dir.file("a.avi"), std::string_view("media"));
    WriteFile(dir.file("a.smi"), std::string_view("sub"));
    WriteFile(dir.file("a.ko.smi"), std::string_view("korean sub"));
    EXPECT_EQ(ProcessRelatedFiles(dir.file("a.avi"), dir.file("b.avi"), RelatedOp::kCopy, 0), 2);
    EXPECT_EQ(Listing(dir.path()), "a.avi a.ko.smi a.smi b.ko.smi b.smi");
    EXPECT_EQ(Content(dir.file("b.ko.smi")), "korean sub");
    // Copying onto the same path handles nothing.
    EXPECT_EQ(ProcessRelatedFiles(dir.file("a.avi"), dir.file("a.avi"), RelatedOp::kCopy, 0), 0);
}

// The trash refuses show.srt, so it stays in place and the count is 2. Trashing follows sorted
// order, en.srt before smi. show.mp3 and other.smi are not related.
TEST(ProcessRelatedFiles, DeleteSendsRelatedFilesToTheTrash) {
    TempDir dir;
    for (const char* f : {"show.avi", "show.smi", "show.srt", "show.mp3", "other.smi", "show.en.srt"})
        WriteFile(dir.file(f), std::string_view(f));
    FakeTrash trash(dir.path() / "trash");
    trash.refuse.insert(dir.file("show.srt"));

    // The target is ignored for delete.
    EXPECT_EQ(ProcessRelatedFiles(dir.file("show.avi"), "", RelatedOp::kDelete, 0, nullptr, &trash), 2);
    EXPECT_EQ(trash.trashed, (std::vector<std::string>{dir.file("show.en.srt"), dir.file("show.smi")}));
    EXPECT_EQ(Listing(dir.path()), "other.smi show.avi show.mp3 show.srt trash");
    // With skip set, nothing is handled even though show.srt is still there.
    EXPECT_EQ(ProcessRelatedFiles(dir.file("show.avi"), "", RelatedOp::kDelete, 1, nullptr, &trash), 0);
}

// FindRelatedFiles returns sorted full paths. a.m2ts is media, "a" has no extension, a.sub is a
// folder and b.smi has another base. a.2.smi is claimed by a.2.mkv.
TEST(RelatedFiles, FindAndNameParts) {
    TempDir dir;
    for (const char* f : {"a.avi", "a.smi", "a.ass", "a.m2ts", "b.smi", "a", "a.ko.smi", "a.2.mkv", "a.2.smi"})
        WriteFile(dir.file(f), std::string_view(f));
    fs::create_directories(dir.path() / "a.sub");  // folders are not related files
    // What a drag takes along: a.2.smi belongs to a.2.mkv, whose name is the closer match.
    EXPECT_EQ(FindRelatedFiles(dir.file("a.avi")),
              (std::vector<std::string>{dir.file("a.ass"), dir.file("a.ko.smi"), dir.file("a.smi")}));
    EXPECT_EQ(FindRelatedFiles(dir.file("a.2.mkv")), std::vector<std::string>{dir.file("a.2.smi")});
    // An empty path, or a folder that does not exist, gives an empty list instead of an error.
    EXPECT_TRUE(FindRelatedFiles("").empty());
    EXPECT_TRUE(FindRelatedFiles(dir.file("missing/x.avi")).empty());

    // The extension check ignores case and needs an exact match, so "m2" is not m2ts.
    EXPECT_TRUE(IsMediaExtension("AVI"));
    EXPECT_TRUE(IsMediaExtension("m2ts"));
    EXPECT_FALSE(IsMediaExtension("m2"));
    EXPECT_FALSE(IsMediaExtension("smi"));
    EXPECT_FALSE(IsMediaExtension(""));
    // Only the last extension of the file name is stripped. Points in folder names are not
    // extensions.
    EXPECT_EQ(PathBase("/a.b/movie.avi"), "/a.b/movie");
    EXPECT_EQ(PathBase("/a.b/movie"), "/a.b/movie");  // a point in the folder is not an extension
    EXPECT_EQ(PathBase("x.tar.gz"), "x.tar");
}

// RenameFile refuses to replace an existing target or move a missing source. MoveFileOver replaces
// the target. CopyFileOver refuses to copy a file onto itself.
TEST(FileOps, RenameNeverReplacesAnotherFile) {
    TempDir dir;
    WriteFile(dir.file("a"), std::string_view("a"));
    WriteFile(dir.file("b"), std::string_view("b"));
    EXPECT_FALSE(RenameFile(dir.file("a"), dir.file("b")));
    EXPECT_EQ(Content(dir.file("b")), "b");
    EXPECT_TRUE(RenameFile(dir.file("a"), dir.file("c")));
    EXPECT_FALSE(PathExists(dir.file("a")));
    EXPECT_FALSE(RenameFile(dir.file("missing"), dir.file("d")));
    EXPECT_FALSE(IsFileInUse(dir.file("c")));
    EXPECT_TRUE(MoveFileOver(dir.file("c"), dir.file("b")));
    EXPECT_EQ(Content(dir.file("b")), "a");
    EXPECT_FALSE(CopyFileOver(dir.file("b"), dir.file("b")));
}

// The platform trash, pointed at a folder of the test's own (never the user's trash).
TEST(QtTrash, MovesTheFileIntoTheTrashFolder) {
    TempDir dir;
    // XDG_DATA_HOME is saved so it can be restored, or unset if it was absent, before any check
    // runs.
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    const std::string dataHome = dir.file("data");
    fs::create_directories(dataHome);
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);

    const std::string file = dir.file("doomed.smi");
    WriteFile(file, std::string_view("bye"));
    QtTrash trash;
    const bool moved = trash.MoveToTrash(file);
    // A file that does not exist is refused.
    const bool missingRefused = !trash.MoveToTrash(dir.file("never_there.smi"));

    if (previous)
        setenv("XDG_DATA_HOME", previous->c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");

    EXPECT_TRUE(moved);
    EXPECT_FALSE(PathExists(file));
    // The file lands in Trash/files, and a matching .trashinfo lands in Trash/info, under the
    // redirected data folder.
    EXPECT_TRUE(PathExists(dataHome + "/Trash/files/doomed.smi"));
    EXPECT_TRUE(PathExists(dataHome + "/Trash/info/doomed.smi.trashinfo"));
    EXPECT_TRUE(missingRefused);
}

// A fresh account: no ~/.local/share yet. The trash folders are made there, the file goes into
// them, and nothing lands in the current folder.
TEST(QtTrash, AFreshAccountGetsItsTrashFolders) {
    // The working directory is moved into an empty folder, so the final is_empty check catches any
    // file made relative to it.
    TempDir dir;
    const fs::path oldCwd = fs::current_path();
    fs::create_directories(dir.path() / "cwd");
    fs::current_path(dir.path() / "cwd");
    bool moved = false;
    {
        testing_support::ScopedEnv home("HOME", dir.file("home"));
        // An empty XDG_DATA_HOME makes the trash fall back to HOME/.local/share, which does not
        // exist yet.
        testing_support::ScopedEnv data("XDG_DATA_HOME", "");
        fs::create_directories(dir.path() / "home");
        WriteFile(dir.file("clip.avi"), std::string_view("keep my bytes"));
        moved = QtTrash().MoveToTrash(dir.file("clip.avi"));
    }
    // The block has already ended, so both ScopedEnv values are restored before the old working
    // directory returns.
    fs::current_path(oldCwd);
    EXPECT_TRUE(moved);
    EXPECT_FALSE(PathExists(dir.file("clip.avi")));
    const std::string trashed = dir.file("home/.local/share/Trash/files/clip.avi");
    ASSERT_TRUE(PathExists(trashed));
    EXPECT_EQ(Content(trashed), "keep my bytes");
    EXPECT_TRUE(PathExists(dir.file("home/.local/share/Trash/info/clip.avi.trashinfo")));
    EXPECT_TRUE(fs::is_empty(dir.path() / "cwd"));
}

// A name that is not UTF-8 (a CP949 name from an archive) beside a neighbour whose name really
// holds the replacement character the bad bytes would decode to: the trash takes exactly the
// file named, by its bytes, and never the neighbour.
TEST(QtTrash, ANameThatIsNotUtf8GoesToTheTrashAndNeverItsNeighbour) {
    TempDir dir;
    testing_support::ScopedEnv data("XDG_DATA_HOME", dir.file("data"));
    struct Case {
        std::string name;
        std::string encoded;  // its path in the info file, after the folder
    };
    // Both names hold bytes that are not valid UTF-8. encoded is the percent-encoded form expected
    // in the info file.
    for (const Case& c : {Case{"bad\xff.flv", "bad%FF.flv"}, Case{"\xc7\xd1 \xb1\xdb.flv", "%C7%D1%20%B1%DB.flv"}}) {
        SCOPED_TRACE(c.encoded);
        // Decoding the bytes as UTF-8 substitutes replacement characters, which gives a different,
        // valid name. The ASSERT confirms the two paths really differ.
        const std::string neighbourName = QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size())).toStdString();
        ASSERT_NE(neighbourName, c.name);
        const std::string file = dir.file(c.name), neighbour = dir.file(neighbourName);
        WriteFile(file, std::string_view("odd name"));
        WriteFile(neighbour, std::string_view("neighbour"));
        EXPECT_TRUE(QtTrash().MoveToTrash(file));
        EXPECT_FALSE(PathExists(file));
        EXPECT_EQ(Content(neighbour), "neighbour");
        const std::string trashed = dir.file("data/Trash/files/" + c.name);
        ASSERT_TRUE(PathExists(trashed));
        EXPECT_EQ(Content(trashed), "odd name");
        const std::string info = Content(dir.file("data/Trash/info/" + c.name + ".trashinfo"));
        // rfind at position 0 checks only the start, because DeletionDate changes with each run.
        EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + dir.str() + "/" + c.encoded + "\nDeletionDate=", 0), 0u) << info;
        // A second file of that name goes in beside the first, which stays.
        WriteFile(file, std::string_view("second"));
        EXPECT_TRUE(QtTrash().MoveToTrash(file));
        EXPECT_EQ(Content(trashed), "odd name");
        // A second file with a name already in the trash gets a ".2" suffix, both in files and in
        // info.
        EXPECT_EQ(Content(trashed + ".2"), "second");
        EXPECT_TRUE(PathExists(dir.file("data/Trash/info/" + c.name + ".2.trashinfo")));
        // Gone already: refused.
        EXPECT_FALSE(QtTrash().MoveToTrash(file));
    }
}

}  // namespace

TEST(RelatedFiles, NewerMediaExtensionsAreNoRelatedFiles) {
    // WebM, Matroska audio, Opus, Ogg audio and MP4 audiobooks of the same name are media files of
    // their own, not files that travel with the video.
    TempDir dir;
    for (const char* f : {"a.avi", "a.smi", "a.webm", "a.mka", "a.opus", "a.oga", "a.M4B"})
        WriteFile(dir.file(f), std::string_view(f));
    // Only a.smi follows a.avi, because the other same-base files carry media extensions.
    EXPECT_EQ(FindRelatedFiles(dir.file("a.avi")), std::vector<std::string>{dir.file("a.smi")});
    for (const char* ext : {"webm", "mka", "opus", "oga", "M4B"}) EXPECT_TRUE(IsMediaExtension(ext)) << ext;
}
