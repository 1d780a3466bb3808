// Saving into a data folder that cannot be renamed aside (a mounted share or a bind mount): the
// set is written into the folder file by file, row files first and the box list last, and the
// save succeeds with no stray mark left.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "store/data_folder_lock.h"
#include "store/folder_swap.h"
#include "store/in_place_save.h"
#include "store/sect_info.h"
#include "support/test_support.h"
#include "support/tmpfs_mount.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

std::string Text(const std::string& path) {
    const auto bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Files a, b and the list c, each written with its own text; the write of `failing` fails.
std::vector<InPlaceFile> ThreeFiles(const std::string& folder, const std::string& text, int failing,
                                    std::vector<std::string>* order) {
    std::vector<InPlaceFile> files;
    int index = 0;
    for (const char* name : {"a", "b", "c"}) {
        const bool fail = index++ == failing;
        files.push_back({JoinPath(folder, name), [=](const std::string& path) {
                             order->push_back(fs::path(path).filename().string());
                             WriteFile(path, text + name);
                             return fail ? -1 : static_cast<int>(text.size());
                         }});
    }
    return files;
}

TEST(InPlaceSave, EachFileGoesThroughATemporaryFileInOrder) {
    struct Case {
        int failing;  // -1: none
        int result;
        const char* a;
        const char* b;
        const char* c;
    };
    const Case cases[] = {
        {-1, 3, "newa", "newb", "newc"},
        {0, -1, "olda", "oldb", "oldc"},
        {1, -1, "newa", "oldb", "oldc"},
        {2, -1, "newa", "newb", "oldc"},  // the list last: the old list still finds its rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        TempDir dir;
        for (const char* name : {"a", "b", "c"}) WriteFile(dir.file(name), std::string("old") + name);
        WriteFile(dir.file(kSetMarkName), std::string_view("stray"));
        std::vector<std::string> order;
        EXPECT_EQ(SaveSetInPlace(dir.str(), ThreeFiles(dir.str(), "new", c.failing, &order)), c.result);
        EXPECT_EQ(Text(dir.file("a")), c.a);
        EXPECT_EQ(Text(dir.file("b")), c.b);
        EXPECT_EQ(Text(dir.file("c")), c.c);
        const std::vector<std::string> all = {"a.tmp", "b.tmp", "c.tmp"};
        EXPECT_EQ(order, std::vector<std::string>(all.begin(), all.begin() + (c.failing < 0 ? 3 : c.failing + 1)));
        for (const std::string& temp : all) EXPECT_FALSE(fs::exists(dir.file(temp))) << temp;
        EXPECT_FALSE(fs::exists(dir.file(kSetMarkName))) << "the folder is never retired: its mark goes";
    }
}

TEST(InPlaceSave, ATemporaryFileLeftByAnInterruptedSaveDoesNotBlockTheNext) {
    TempDir dir;
    for (const char* name : {"a", "b"}) WriteFile(dir.file(name), std::string("old") + name);
    // An interrupted save left a.tmp; b.tmp is a link a careless writer would write through.
    WriteFile(dir.file("a.tmp"), std::string_view("half"));
    WriteFile(dir.file("elsewhere"), std::string_view("keep"));
    fs::create_symlink(dir.file("elsewhere"), dir.file("b.tmp"));
    std::vector<InPlaceFile> files;
    for (const char* name : {"a", "b"})
        files.push_back({JoinPath(dir.str(), name), [name](const std::string& path) {
                             // Like the row file writer: always a new file, never one already there.
                             std::FILE* file = std::fopen(path.c_str(), "wbx");
                             if (!file) return -1;
                             const std::string text = std::string("new") + name;
                             const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
                             return std::fclose(file) == 0 && ok ? 1 : -1;
                         }});
    EXPECT_EQ(SaveSetInPlace(dir.str(), files), 1);
    EXPECT_EQ(Text(dir.file("a")), "newa");
    EXPECT_EQ(Text(dir.file("b")), "newb");
    EXPECT_EQ(Text(dir.file("elsewhere")), "keep");
    EXPECT_FALSE(fs::exists(dir.file("a.tmp")));
    EXPECT_FALSE(fs::is_symlink(dir.file("b.tmp")));
}

#if defined(__linux__)
std::unique_ptr<MediaRow> Row(const std::string& name) {
    auto row = std::make_unique<MediaRow>();
    std::memset(row.get(), 0, sizeof(MediaRow));
    std::strncpy(row->sFileName, name.c_str(), sizeof row->sFileName - 1);
    std::strcpy(row->sDirectory, "/media/films");
    row->llFileSize = 1234;
    return row;
}

// The whole save and load through a tmpfs mounted on data/; the number of the first step that
// went wrong, 0 when all went.
int SaveIntoMountedFolder(const std::string& top) {
    const std::string data = JoinPath(top, "data");
    DataLockAttempt attempt = LockDataFolder(data, std::chrono::milliseconds(0));
    if (!attempt.lock) return 1;
    const std::string list = JoinPath(data, "sectlist.ncm");
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    for (const char* name : {"films", "songs"}) {
        const int box = store.iAddSect();
        store.SetSectName(name, box);
        for (int i = 0; i < 3; ++i) store.iStoreRow(box, Row(std::string(name) + std::to_string(i) + ".mkv"), -1);
    }
    if (store.iSaveSects(list.c_str(), 1, *attempt.lock) != 2) return 2;
    // Only the set in the folder; nothing left beside it but the lock file.
    std::vector<std::string> inside, beside;
    for (const auto& e : fs::directory_iterator(data)) inside.push_back(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(top)) beside.push_back(e.path().filename().string());
    std::sort(inside.begin(), inside.end());
    std::sort(beside.begin(), beside.end());
    if (inside != std::vector<std::string>{"ncrow000.ncm", "ncrow001.ncm", "sectlist.ncm"}) return 3;
    if (beside != std::vector<std::string>{"data", "data.tovalux-lock"}) return 4;

    CSectInfo loaded;
    loaded.Init(CSectInfo::kDefaultSects);
    if (loaded.iLoadSects(list.c_str()) != 2 || loaded.iGetSlotCount(1) != 3) return 5;
    if (std::strcmp(loaded.pGetRow(1, 2)->sFileName, "songs2.mkv") != 0) return 6;

    // A second save over the first, with a box fewer, after a save that was cut off while writing.
    WriteFile(JoinPath(data, "ncrow000.ncm.tmp"), std::string_view("cut off"));
    store.iDeleteSect(0);
    if (store.iSaveSects(list.c_str(), 1, *attempt.lock) != 1) return 7;
    CSectInfo again;
    again.Init(CSectInfo::kDefaultSects);
    if (again.iLoadSects(list.c_str()) != 1 || std::strcmp(again.pGetSect(0)->sName, "songs") != 0) return 8;
    if (fs::exists(JoinPath(data, kSetMarkName))) return 9;
    if (fs::exists(JoinPath(data, "ncrow000.ncm.tmp"))) return 10;
    return 0;
}

TEST(MountedDataFolder, SavesAndLoadsThroughTheFolderItself) {
    TempDir dir;
    fs::create_directory(dir.file("data"));
    const int failedStep =
        testing_support::RunWithTmpfsMounted(dir.file("data"), [&] { return SaveIntoMountedFolder(dir.str()); });
    if (failedStep == testing_support::kCannotMount) GTEST_SKIP() << "no private mounts here";
    EXPECT_EQ(failedStep, 0) << "the step that failed";
}
#endif

}  // namespace
