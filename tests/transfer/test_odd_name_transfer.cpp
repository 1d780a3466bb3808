// Copy, move and drag-out with names that a path carried as display text would lose: the paths
// come from the row's folder and name, every byte kept, so the chosen file travels and its
// neighbour stays.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "app/list_test_rows.h"
#include "support/odd_names.h"
#include "support/test_support.h"
#include "transfer/drag_list.h"
#include "transfer/transfer_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::OddName;
using testing_support::NameStem;
using testing_support::OddNames;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;


// Reads a whole file as text, so the "media " or "sub " marker written by OddSource shows which
// file arrived where.
std::string Text(const std::string& path) { return testing_support::ReadFileText(path); }

// Overwrites nothing and goes on after errors; no question is expected in these runs.
class QuietUi final : public ITransferUi {
public:
    // Counts the question and cancels; the destination starts empty, so the tests expect this to
    // run zero times.
    OverwriteAnswer AskOverwrite(const std::string&, const FileFacts&, const FileFacts&) override {
        ++questions;
        return OverwriteAnswer::kCancel;
    }
    // Declines to continue after an error; any call also counts as an unexpected question.
    bool AskContinueAfterError(TransferMode) override {
        ++questions;
        return false;
    }
    void OnFileStarted(const std::string&, int64_t) override {}
    void OnProgress(int64_t, int64_t, int64_t) override {}
    int questions = 0;
};

// src/ holds the chosen file and its neighbour, each with a companion; both have lines and the
// chosen one is selected.
struct OddSource {
    // Each file's contents name the file, which tells the chosen file from its neighbour. The .smi
    // companion is built from NameStem, so it carries the same odd bytes.
    explicit OddSource(const OddName& odd) : odd(odd) {
        fs::create_directories(src);
        fs::create_directories(dst);
        for (const std::string& name : {odd.name, odd.neighbour}) {
            WriteFile(S(name), "media " + name);
            WriteFile(S(NameStem(name) + ".smi"), "sub " + name);
        }
        // The size 6 + name length matches the file's bytes, since "media " is 6 bytes.
        list.Add({.name = odd.name, .directory = src, .addedOrder = 0, .size = 6 + (int64_t)odd.name.size()});
        list.Add({.name = odd.neighbour, .directory = src, .addedOrder = 1});
        list.doc.ShowBox(list.box);
        // Only row 0 is selected, so only the chosen file should travel.
        list.doc.SetSelected(0, true);
    }
    std::string S(const std::string& name) const { return src + "/" + name; }
    std::string D(const std::string& name) const { return dst + "/" + name; }

    // Held by reference, so the OddName passed in must outlive the fixture.
    const OddName& odd;
    TempDir dir;
    // Declared after dir, so dir is built first and dir.file is valid here.
    std::string src = dir.file("src");
    std::string dst = dir.file("dst");
    list_test::ListFixture list;
};

TEST(OddNameTransfer, CopyAndMoveCarryTheChosenFileAndItsCompanion) {
    for (TransferMode mode : {TransferMode::kCopy, TransferMode::kMove}) {
        for (const OddName& odd : OddNames()) {
            SCOPED_TRACE(std::string(odd.label) + (mode == TransferMode::kMove ? " move" : " copy"));
            OddSource f(odd);
            // The item's path is built from the row's folder and name, so every byte of the odd
            // name is kept.
            const std::vector<TransferItem> items = CollectSelectedItems(f.list.doc);
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0].sourcePath, f.S(odd.name));
            EXPECT_EQ(items[0].fileName, odd.name);

            QuietUi ui;
            std::atomic<bool> cancel{false};
            const TransferOutcome outcome = CTransferRun({mode, f.dst, 0, {}}, items, ui, cancel).Run();
            EXPECT_EQ(outcome.filesDone, 1);
            EXPECT_EQ(ui.questions, 0);
            EXPECT_EQ(Text(f.D(odd.name)), "media " + odd.name);
            EXPECT_EQ(Text(f.D(NameStem(odd.name) + ".smi")), "sub " + odd.name);
            EXPECT_FALSE(fs::exists(f.D(odd.neighbour)));
            EXPECT_EQ(Text(f.S(odd.neighbour)), "media " + odd.neighbour);
            EXPECT_EQ(Text(f.S(NameStem(odd.neighbour) + ".smi")), "sub " + odd.neighbour);
            // A copy leaves the source in place; a move removes it.
            EXPECT_EQ(fs::exists(f.S(odd.name)), mode == TransferMode::kCopy);

            RemoveMovedLines(f.list.doc, outcome);
            // After a move only the neighbour's line is left; after a copy both lines stay.
            EXPECT_EQ(f.list.doc.iGetLineCount(), mode == TransferMode::kMove ? 1 : 2);
        }
    }
}

TEST(OddNameTransfer, DragOutHandsOutTheChosenPaths) {
    for (const OddName& odd : OddNames()) {
        SCOPED_TRACE(odd.label);
        OddSource f(odd);
        // With 0 the list holds the chosen file and its .smi companion; with 1 it holds only the
        // file. The neighbour never appears in either.
        EXPECT_EQ(DragFileList(f.list.doc, 0), (std::vector<std::string>{f.S(odd.name), f.S(NameStem(odd.name) + ".smi")}));
        EXPECT_EQ(DragFileList(f.list.doc, 1), std::vector<std::string>{f.S(odd.name)});
    }
}

}  // namespace
