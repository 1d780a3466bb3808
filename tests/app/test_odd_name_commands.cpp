// The list's file commands and export with names that a path carried as display text would lose:
// a tab, a line break, bytes that are not UTF-8, CP949. Each command acts on the chosen file only.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/export_list.h"
#include "app/list_file_commands.h"
#include "app/list_summary.h"
#include "fileops/fake_trash.h"
#include "list_test_rows.h"
#include "platform/paths.h"
#include "recording_prompt.h"
#include "support/odd_names.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using fileops_test::FakeTrash;
using list_test::ListFixture;
using list_test::RecordingPrompt;
using testing_support::OddName;
using testing_support::NameStem;
using testing_support::OddNames;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Returns the name from its last dot, e.g. "a.b.mkv" gives ".mkv".
std::string Ext(const std::string& name) { return name.substr(name.rfind('.')); }

std::string Text(const std::string& path) { return testing_support::ReadFileText(path); }

// The chosen file and its neighbour, each with a companion subtitle, both with lines (chosen
// first).
struct OddFolder {
    // Each file's content names the file it was written as, so after renames the content shows
    // which file ended up where.
    explicit OddFolder(const OddName& odd) : odd(odd) {
        for (const std::string& name : {odd.name, odd.neighbour}) {
            WriteFile(dir.file(name), "media " + name);
            WriteFile(dir.file(NameStem(name) + ".smi"), "sub " + name);
        }
        list.Add({.name = odd.name, .directory = dir.str(), .addedOrder = 0});
        list.Add({.name = odd.neighbour, .directory = dir.str(), .addedOrder = 1});
        list.doc.ShowBox(list.box);
    }
    // The neighbour and its companion are there as they were.
    void ExpectNeighbourUntouched() const {
        EXPECT_EQ(Text(dir.file(odd.neighbour)), "media " + odd.neighbour);
        EXPECT_EQ(Text(dir.file(NameStem(odd.neighbour) + ".smi")), "sub " + odd.neighbour);
    }

    // Held by reference, so the OddName passed in must outlive the folder.
    const OddName& odd;
    TempDir dir;
    ListFixture list;
};

TEST(OddNameCommands, RenameTakesTheChosenFileAndItsCompanionOnly) {
    for (const OddName& odd : OddNames()) {
        SCOPED_TRACE(odd.label);
        OddFolder f(odd);
        RecordingPrompt prompt;
        // Keeps the odd name's extension so that only the stem changes; the companion is expected
        // as chosen.smi.
        const std::string renamed = "chosen" + Ext(odd.name);
        ASSERT_TRUE(RenameLineFile(f.list.doc, 0, renamed, &prompt));
        EXPECT_TRUE(prompt.shown.empty());
        EXPECT_EQ(Text(f.dir.file(renamed)), "media " + odd.name);
        EXPECT_EQ(Text(f.dir.file("chosen.smi")), "sub " + odd.name);
        EXPECT_FALSE(fs::exists(f.dir.file(odd.name)));
        f.ExpectNeighbourUntouched();
        EXPECT_EQ(f.list.Names(), renamed + " " + odd.neighbour);

        // And back to the odd name, every byte of it.
        ASSERT_TRUE(RenameLineFile(f.list.doc, 0, odd.name, &prompt));
        EXPECT_EQ(Text(f.dir.file(odd.name)), "media " + odd.name);
        EXPECT_EQ(Text(f.dir.file(NameStem(odd.name) + ".smi")), "sub " + odd.name);
        f.ExpectNeighbourUntouched();
    }
}

TEST(OddNameCommands, DeleteWithFilesTrashesTheChosenFile) {
    for (const OddName& odd : OddNames()) {
        SCOPED_TRACE(odd.label);
        OddFolder f(odd);
        FakeTrash bin(f.dir.path() / "trash");
        RecordingPrompt prompt;
        prompt.answers = {PromptAnswer::kYes};
        f.list.doc.SetSelected(0, true);
        EXPECT_EQ(DeleteSelectedLines(f.list.doc, 1, &prompt, &bin), 1);
        // Exactly one path is trashed, the chosen file; its companion subtitle stays.
        EXPECT_EQ(bin.trashed, std::vector<std::string>{f.dir.file(odd.name)});
        f.ExpectNeighbourUntouched();
        EXPECT_EQ(f.list.Names(), odd.neighbour);
    }
}

TEST(OddNameCommands, RemoveMissingLinesJudgesTheChosenFile) {
    for (const OddName& odd : OddNames()) {
        SCOPED_TRACE(odd.label);
        OddFolder f(odd);
        // Both files exist, so nothing is removed.
        EXPECT_EQ(RemoveMissingLines(f.list.doc, 0), 0);  // both are there
        fs::remove(f.dir.file(odd.name));
        EXPECT_EQ(RemoveMissingLines(f.list.doc, 0), 1);
        EXPECT_EQ(f.list.Names(), odd.neighbour);
    }
}

TEST(OddNameCommands, TheInformationTextNamesTheRowsFolder) {
    ListFixture list;
    // The row's folder holds a tab, so it must come from the row itself and not from a split of
    // the path column.
    list.Add({.name = "a\tb.avi", .directory = std::string("x\ty") + kPathSeparator + "films", .size = 10});
    list.doc.ShowBox(list.box);
    const std::string text = FileInfoText(list.doc, 0, 10);
    EXPECT_NE(text.find("파일 이름\t\t: a\tb.avi\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("저장 위치\t\t: x\ty") + kPathSeparator + "films\r\n"), std::string::npos) << text;
}

// Exported fields never hold a tab or line break of their own: 16 fields per record, one record
// per line, the folder whole.
TEST(OddNameExport, TabsAndLineBreaksInFieldsBecomeSpaces) {
    // A tab, CR or LF each becomes one space, so "a\r\nb" gives "a  b" with two spaces. Bytes that
    // are not UTF-8 pass through unchanged.
    struct Case {
        const char* name;
        const char* folder;
        const char* codec;
        const char* exportedName;
        const char* exportedCodec;
        const char* exportedFolder;
    };
    const Case cases[] = {
        {"tab\tname.mkv", "films", "AAC", "tab name.mkv", "AAC", "films"},
        {"line\nbreak.mkv", "a\r\nb", "AAC", "line break.mkv", "AAC", "a  b"},
        {"plain.mkv", "x\ty\tz", "Vor\tbis\n", "plain.mkv", "Vor bis ", "x y z"},
        {"bad\xff\xfe.flv", "\xc7\xd1\xb1\xdb", "AAC", "bad\xff\xfe.flv", "AAC", "\xc7\xd1\xb1\xdb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaRow row = list_test::MakeRow({.name = c.name, .directory = c.folder});
        std::strcpy(row.sAudioCodec, c.codec);
        const std::string line = ExportLine(row, 0);
        ASSERT_GE(line.size(), 2u);
        EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
        const std::string body = line.substr(0, line.size() - 2);
        EXPECT_EQ(body.find_first_of("\r\n"), std::string::npos);
        std::vector<std::string> fields;
        // Splits on each tab. When no tab is left, substr to npos takes the rest, and that last
        // field ends the loop.
        for (std::size_t start = 0;;) {
            const std::size_t tab = body.find('\t', start);
            fields.push_back(body.substr(start, tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        // Field 0 is the name, field 2 the audio codec, and field 15 the folder with a trailing
        // separator.
        ASSERT_EQ(fields.size(), 16u);
        EXPECT_EQ(fields[0], c.exportedName);
        EXPECT_EQ(fields[2], c.exportedCodec);
        EXPECT_EQ(fields[15], std::string(c.exportedFolder) + kPathSeparator);
    }
}

}  // namespace
