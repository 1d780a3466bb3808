// The box list and row files on disk: exact bytes, round trips, damaged files, and saves that
// fail or stop at every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/paths.h"
#include "store/data_folder_lock.h"
#include "store/folder_swap.h"
#include "store/sect_info.h"
#include "support/test_support.h"

namespace {

using testing_support::ByteBuilder;
using testing_support::Bytes;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// Fills every field with a fixed value so the byte-exact and round-trip tests can check each
// field's place. The size 0x123456789 needs more than 32 bits, so on disk it shows as two words,
// and order gives each row its own value.
std::unique_ptr<MediaRow> MakeRow(const std::string& name, const std::string& folder, int32_t order) {
    auto row = std::make_unique<MediaRow>();
    std::memset(row.get(), 0, sizeof(MediaRow));
    std::strncpy(row->sFileName, name.c_str(), sizeof row->sFileName - 1);
    std::strncpy(row->sDirectory, folder.c_str(), sizeof row->sDirectory - 1);
    std::strcpy(row->sFileType, "mkv");
    std::strcpy(row->sAudioCodec, "A_VORBIS");
    std::strcpy(row->sVideoCodec, "V_VP8");
    row->iSampleRate = 48000;
    row->iAudioBitrate = 128;
    row->iChannels = 2;
    row->iWidth = 160;
    row->iHeight = 120;
    row->iDuration = 3;
    row->llFileSize = 0x123456789LL;
    row->iFileBitrate = 300;
    row->iFrameRate100 = 2397;
    row->iAddedOrder = order;
    row->tModified = 1'700'000'000;
    row->tCreated = 1'600'000'000;
    row->iMediaType = 8;
    return row;
}

// The lock a writer holds on a data folder (these tests run alone on their folders).
DataFolderLock LockOf(const std::string& dataFolder) {
    // A zero wait: the lock is taken at once or the helper throws with the attempt's error, so a
    // test stops at the start instead of running on without the lock.
    DataLockAttempt attempt = LockDataFolder(dataFolder, std::chrono::milliseconds(0));
    if (!attempt.lock) throw std::runtime_error("cannot lock " + dataFolder + ": " + attempt.error);
    return std::move(*attempt.lock);
}

// A store with a data folder inside a temporary folder, and its lock.
struct Disk {
    // Members initialise in declaration order, so data and list are set before the lock on data is
    // taken. Moving the lock above them would lock an empty path.
    TempDir dir;
    std::string data = dir.file("data");
    std::string list = JoinPath(data, "sectlist.ncm");
    DataFolderLock lock = LockOf(data);
    std::string rowFile(int n) const {
        char name[32];
        // Row files are named by box number with three digits, so file 0 is ncrow000.ncm and file
        // 7 is ncrow007.ncm.
        std::snprintf(name, sizeof name, "ncrow%03d.ncm", n);
        return JoinPath(data, name);
    }
};

// Every box in table order with its header and row bytes: what a load must reproduce.
struct BoxImage {
    // The header and rows are kept as raw bytes, so comparing two images compares every byte,
    // reserved words and the mark included.
    Bytes header;
    Bytes rows;
    bool operator==(const BoxImage&) const = default;
};

// Walks every table position up to iGetSectMax, skips empty positions and gathers the rest in
// position order. Two stores holding the same boxes in the same order but at other positions
// therefore give equal images, which is what lets a renumbering save compare equal to its load.
std::vector<BoxImage> ImageOf(const CSectInfo& store) {
    std::vector<BoxImage> out;
    for (int box = 0; box < store.iGetSectMax(); ++box) {
        const SectHeader* h = store.pGetSect(box);
        if (!h) continue;
        BoxImage image;
        const auto* hb = reinterpret_cast<const uint8_t*>(h);
        image.header.assign(hb, hb + sizeof(SectHeader));
        for (int slot = 0; slot < store.iGetSlotCount(box); ++slot) {
            const auto* rb = reinterpret_cast<const uint8_t*>(store.pGetRow(box, slot));
            image.rows.insert(image.rows.end(), rb, rb + sizeof(MediaRow));
        }
        out.push_back(std::move(image));
    }
    return out;
}

int AddBox(CSectInfo& store, const std::string& name, int rows, int order) {
    const int box = store.iAddSect();
    store.SetSectName(name.c_str(), box);
    store.SetSectOrder(box, order);
    for (int i = 0; i < rows; ++i) store.iStoreRow(box, MakeRow(name + "_" + std::to_string(i) + ".mkv", "/media/" + name, i), -1);
    return box;
}

// lstat reports a link itself, not its target. The value 0 stands for a path that cannot be read,
// so two missing paths compare equal.
ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Every file and folder under `top` whose path starts with one of the prefixes, with the bytes
// of the files: what must come through a load or save unchanged.
std::map<std::string, Bytes> TreeOf(const fs::path& top, const std::vector<std::string>& prefixes) {
    // rfind at position 0 only checks whether the relative path begins with a prefix, so an empty
    // prefix takes the whole tree. Folders are stored as the single byte '/' so they differ from
    // empty files.
    std::map<std::string, Bytes> tree;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        const std::string name = fs::relative(entry.path(), top).string();
        if (std::none_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return name.rfind(p, 0) == 0; })) continue;
        tree[name] = entry.is_regular_file() ? ReadFile(entry.path().string()) : Bytes{'/'};
    }
    return tree;
}

// The names in the folder that holds the data folder.
std::set<std::string> SiblingsOf(const Disk& disk) {
    // Lets a test check that a save leaves nothing beside data but the lock file and the folders
    // the test expects.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(disk.dir.path())) names.insert(entry.path().filename().string());
    return names;
}

TEST(StoreFiles, BoxListAndRowFilesHoldTheRecordsByteForByte) {
    Disk disk;
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    const int box = store.iAddSect();
    store.SetSectName("Movies", box);
    store.SetSectOrder(box, 0);
    store.SetSimpleMode(box, 1);
    store.pGetSect(box)->tBoxCreated = 0x01020304;
    auto row = MakeRow("clip.mkv", "/media/m", 5);
    row->iReserved = 0x55;  // whatever the reserved words hold goes to disk unchanged
    row->iMark = 0x66;
    store.iStoreRow(box, std::move(row), -1);

    ASSERT_EQ(store.iSaveSects(disk.list.c_str(), 1, disk.lock), 1);

    Bytes name(256, 0);
    std::memcpy(name.data(), "Movies", 6);
    // The 268-byte header: a 32-bit 0, the 256-byte name, simple mode 1 and the creation time set
    // above, each word little-endian.
    const Bytes expectedList = ByteBuilder().le32(0).raw(name).le32(1).le32(0x01020304);
    EXPECT_EQ(ReadFile(disk.list), expectedList);

    Bytes fileName(260, 0), fileType(16, 0), audio(32, 0), video(16, 0), folder(260, 0);
    std::memcpy(fileName.data(), "clip.mkv", 8);
    std::memcpy(fileType.data(), "mkv", 3);
    std::memcpy(audio.data(), "A_VORBIS", 8);
    std::memcpy(video.data(), "V_VP8", 5);
    std::memcpy(folder.data(), "/media/m", 8);
    const Bytes expectedRow = ByteBuilder()
                                  .raw(fileName).raw(fileType).raw(audio).raw(video)
                                  .le32(48000).le32(128).le32(2).le32(160).le32(120).le32(3)
                                  .le32(0x55)
                                  .le32(0x23456789).le32(0x1)  // 64-bit size, low half first
                                  .le32(300).le32(2397)
                                  .raw(folder)
                                  .le32(5).le32(1'700'000'000).le32(1'600'000'000).le32(0x66).le32(8);
    // 260 + 16 + 32 + 16 bytes of text, seven words, the size in two words, two more words, the
    // 260-byte folder and five words: 324 + 28 + 8 + 8 + 260 + 20 = 648.
    ASSERT_EQ(expectedRow.size(), 648u);
    EXPECT_EQ(ReadFile(disk.rowFile(0)), expectedRow);
}

TEST(StoreFiles, BoxesAreRenumberedOnSaveAndComeBackInFileOrder) {
    Disk disk;
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    // Box i gets i + 1 rows and order 5 - i. Deleting boxes 1, 2 and 4 leaves boxes 0, 3 and 5
    // with 1, 4 and 6 rows.
    for (int i = 0; i < 6; ++i) AddBox(store, "box" + std::to_string(i), i + 1, 5 - i);
    for (int gone : {1, 2, 4}) store.iDeleteSect(gone);
    const auto before = ImageOf(store);

    // Three headers of 268 bytes each. The remaining boxes are written as files 0, 1 and 2 in
    // position order, and no fourth file appears.
    ASSERT_EQ(store.iSaveSects(disk.list.c_str(), 1, disk.lock), 3);
    EXPECT_EQ(ReadFile(disk.list).size(), 3 * sizeof(SectHeader));
    EXPECT_EQ(ReadFile(disk.rowFile(0)).size(), 1 * sizeof(MediaRow));  // box 0
    EXPECT_EQ(ReadFile(disk.rowFile(1)).size(), 4 * sizeof(MediaRow));  // box 3
    EXPECT_EQ(ReadFile(disk.rowFile(2)).size(), 6 * sizeof(MediaRow));  // box 5
    EXPECT_FALSE(fs::exists(disk.rowFile(3)));

    CSectInfo loaded;
    loaded.Init(CSectInfo::kDefaultSects);
    ASSERT_EQ(loaded.iLoadSects(disk.list.c_str()), 3);
    EXPECT_EQ(ImageOf(loaded), before);
    // Box 3 comes back at position 1 with its order 2 (5 - 3), and position 3 is empty after the
    // load.
    EXPECT_STREQ(loaded.pGetSect(1)->sName, "box3");
    EXPECT_EQ(loaded.pGetSect(1)->iOrder, 2) << "the pane order travels in the header";
    EXPECT_EQ(loaded.pGetSect(3), nullptr);
}

TEST(StoreFiles, SavingWhatWasLoadedWritesIdenticalFiles) {
    Disk first, second;
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    AddBox(store, "a", 3, 1);
    AddBox(store, "b", 0, 0);
    // Slot 1 of box a is deleted, so its cleared name has to come through the load and the second
    // save unchanged.
    store.ClearRowName(1, 0);
    ASSERT_EQ(store.iSaveSects(first.list.c_str(), 1, first.lock), 2);

    CSectInfo loaded;
    loaded.Init(CSectInfo::kDefaultSects);
    ASSERT_EQ(loaded.iLoadSects(first.list.c_str()), 2);
    ASSERT_EQ(loaded.iSaveSects(second.list.c_str(), 1, second.lock), 2);
    // The two saves go to different folders, so byte equality shows that a load followed by a save
    // reproduces the files exactly.
    EXPECT_EQ(ReadFile(first.list), ReadFile(second.list));
    for (int n = 0; n < 2; ++n) EXPECT_EQ(ReadFile(first.rowFile(n)), ReadFile(second.rowFile(n))) << n;
    EXPECT_EQ(ReadFile(second.rowFile(1)).size(), 0u) << "an empty box writes an empty row file";
}

TEST(StoreFiles, BoxWithOnlyDeletedRowsKeepsThemAndShowsNothing) {
    Disk disk;
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    const int box = AddBox(store, "a", 2, 0);
    store.ClearRowName(0, box);
    store.ClearRowName(1, box);
    ASSERT_EQ(store.iSaveSects(disk.list.c_str(), 1, disk.lock), 1);
    // Both rows are deleted, yet the file still holds two records. The load keeps both slots, sums
    // no size, and offers slot 0 as a reused slot, not a new one.
    EXPECT_EQ(ReadFile(disk.rowFile(0)).size(), 2 * sizeof(MediaRow));

    CSectInfo loaded;
    loaded.Init(CSectInfo::kDefaultSects);
    ASSERT_EQ(loaded.iLoadSects(disk.list.c_str()), 1);
    EXPECT_EQ(loaded.iGetSlotCount(0), 2);
    EXPECT_EQ(loaded.llGetSectSize(0, 0), 0);
    bool isNew = true;
    EXPECT_EQ(loaded.iFindFreeSlot(0, &isNew), 0);
    EXPECT_FALSE(isNew);
}

TEST(StoreFiles, DamagedFilesLoadAsMuchAsIsReadable) {
    struct Case {
        const char* what;
        std::size_t listBytes;              // sectlist.ncm cut to this length
        std::vector<std::size_t> rowBytes;  // ncrowNNN.ncm lengths; npos = missing
        std::vector<int> rowsLoaded;        // per box read
    };
    constexpr std::size_t kMissing = std::string::npos;
    // Headers are 268 bytes and records 648. A list cut to 368 keeps one full header, so only box
    // a loads, and 267 keeps none. A 1000-byte row file holds one record plus 352 stray bytes, so
    // one row loads. A file of 647 bytes, or a missing file, gives an empty box, but the box
    // itself still loads.
    const Case cases[] = {
        {"intact", 2 * 268, {3 * 648, 648}, {3, 1}},
        {"list cut inside the second header", 268 + 100, {3 * 648, 648}, {3}},
        {"list shorter than one header", 267, {3 * 648}, {}},
        {"row file with a partial record", 2 * 268, {1000, 648}, {1, 1}},
        {"row file shorter than one record", 2 * 268, {647, 648}, {0, 1}},
        {"missing row file", 2 * 268, {kMissing, 648}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Disk disk;
        CSectInfo store;
        store.Init(CSectInfo::kDefaultSects);
        AddBox(store, "a", 3, 0);
        AddBox(store, "b", 1, 1);
        ASSERT_EQ(store.iSaveSects(disk.list.c_str(), 1, disk.lock), 2);
        // The set is saved whole first, then damaged on disk by cutting or removing its files.
        fs::resize_file(disk.list, c.listBytes);
        for (std::size_t n = 0; n < c.rowBytes.size(); ++n) {
            if (c.rowBytes[n] == kMissing) fs::remove(disk.rowFile(static_cast<int>(n)));
            else fs::resize_file(disk.rowFile(static_cast<int>(n)), c.rowBytes[n]);
        }

        CSectInfo loaded;
        loaded.Init(CSectInfo::kDefaultSects);
        ASSERT_EQ(loaded.iLoadSects(disk.list.c_str()), static_cast<int>(c.rowsLoaded.size()));
        ASSERT_EQ(loaded.iGetSectCount(), static_cast<int>(c.rowsLoaded.size()));
        for (std::size_t box = 0; box < c.rowsLoaded.size(); ++box)
            EXPECT_EQ(loaded.iGetSlotCount(static_cast<int>(box)), c.rowsLoaded[box]) << box;
        // The first row is checked against what was saved only when box a kept at least one row.
        if (!c.rowsLoaded.empty() && c.rowsLoaded[0] > 0) {
            EXPECT_STREQ(loaded.pGetRow(0, 0)->sFileName, "a_0.mkv");
        }
    }
}

TEST(StoreFiles, TextsWithoutTerminatorOnDiskAreCutInsideTheirFields) {
    Disk disk;
    fs::create_directories(disk.data);
    // A header whose 256 name bytes are all n, and a row whose 648 bytes are all r, with no
    // terminator anywhere.
    WriteFile(disk.list, ByteBuilder().le32(0).fill(256, 'n').le32(0).le32(0).bytes());
    WriteFile(disk.rowFile(0), ByteBuilder().fill(648, 'r').bytes());
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    ASSERT_EQ(store.iLoadSects(disk.list.c_str()), 1);
    // The load ends each text one byte before the end of its field: 255 of 256, 259 of 260, 15 of
    // 16 and 31 of 32.
    EXPECT_EQ(std::strlen(store.pGetSect(0)->sName), 255u);
    const MediaRow* row = store.pGetRow(0, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(strnlen(row->sFileName, 260), 259u);
    EXPECT_EQ(strnlen(row->sFileType, 16), 15u);
    EXPECT_EQ(strnlen(row->sAudioCodec, 32), 31u);
    EXPECT_EQ(strnlen(row->sVideoCodec, 16), 15u);
    EXPECT_EQ(strnlen(row->sDirectory, 260), 259u);
}

TEST(StoreFiles, RowFileStopsAtTheBoxCapacity) {
    Disk disk;
    fs::create_directories(disk.data);
    WriteFile(disk.list, ByteBuilder().le32(0).zeros(256).le32(0).le32(0).bytes());
    // One record more than a box holds (zero bytes: deleted rows, so the file can be sparse).
    WriteFile(disk.rowFile(0), "");
    // kMaxSlots + 1 records of zeros. The load stops at kMaxSlots slots and ignores the last
    // record.
    fs::resize_file(disk.rowFile(0), (CSectInfo::kMaxSlots + 1) * sizeof(MediaRow));
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    ASSERT_EQ(store.iLoadSects(disk.list.c_str()), 1);
    EXPECT_EQ(store.iGetSlotCount(0), CSectInfo::kMaxSlots);
}

TEST(StoreFiles, MissingListLoadsNothingAndAnEmptyStoreWritesNothing) {
    Disk disk;
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    // A missing list is not an error: the load returns 0 boxes.
    EXPECT_EQ(store.iLoadSects(disk.list.c_str()), 0);
    EXPECT_EQ(store.iGetSectCount(), 0);

    fs::create_directories(disk.data);
    WriteFile(disk.list, "old");
    // With no boxes the save returns 0 and leaves the list already there as it was. A null path
    // gives -1.
    EXPECT_EQ(store.iSaveSects(disk.list.c_str(), 1, disk.lock), 0);
    EXPECT_EQ(ReadFile(disk.list), Bytes({'o', 'l', 'd'})) << "an existing file is left unchanged";
    EXPECT_EQ(store.iSaveSects(nullptr, 1, disk.lock), -1);
}

TEST(StoreFiles, LoadReplacesBoxesAtTheLoadedPositionsOnly) {
    Disk disk;
    CSectInfo saved;
    saved.Init(CSectInfo::kDefaultSects);
    AddBox(saved, "disk", 2, 0);
    ASSERT_EQ(saved.iSaveSects(disk.list.c_str(), 1, disk.lock), 1);

    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    AddBox(store, "mem0", 5, 0);
    AddBox(store, "mem1", 1, 1);
    // The one loaded box replaces position 0 and its five rows. Position 1, which the file does
    // not name, keeps mem1.
    ASSERT_EQ(store.iLoadSects(disk.list.c_str()), 1);
    EXPECT_STREQ(store.pGetSect(0)->sName, "disk");
    EXPECT_EQ(store.iGetSlotCount(0), 2);
    EXPECT_STREQ(store.pGetSect(1)->sName, "mem1");
}

TEST(StoreFiles, OtherEntriesInTheDataFolderAreMovedIntoEachNewSet) {
    Disk disk;
    const std::string notes = JoinPath(disk.data, "notes");
    fs::create_directories(JoinPath(notes, "deeper"));
    WriteFile(JoinPath(disk.data, "readme.txt"), "keep me");
    WriteFile(JoinPath(JoinPath(notes, "deeper"), "a.txt"), "and me");
    // A relative link, a nested folder, a plain file, and a stale row file numbered past the set.
    fs::create_symlink("readme.txt", JoinPath(disk.data, "link"));
    WriteFile(disk.rowFile(7), "stale row file of an earlier save");
    // Inode numbers are taken before saving, to check after each save that the same folder and
    // file are still there rather than copies of them.
    const ino_t notesInode = InodeOf(notes), readmeInode = InodeOf(JoinPath(disk.data, "readme.txt"));
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    AddBox(store, "a", 1, 0);
    // Two saves, so the entries are carried on from a set that a save made, not only from the
    // first folder.
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        ASSERT_EQ(store.iSaveSects(disk.list.c_str(), 1, disk.lock), 1);
        EXPECT_EQ(ReadFile(JoinPath(disk.data, "readme.txt")), Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
        EXPECT_EQ(ReadFile(JoinPath(JoinPath(notes, "deeper"), "a.txt")).size(), 6u);
        EXPECT_EQ(fs::read_symlink(JoinPath(disk.data, "link")), "readme.txt");
        // The same files and folders, not copies of them.
        EXPECT_EQ(InodeOf(notes), notesInode);
        EXPECT_EQ(InodeOf(JoinPath(disk.data, "readme.txt")), readmeInode);
        // The stale ncrow007.ncm is gone after each save, while the other entries stay.
        EXPECT_FALSE(fs::exists(disk.rowFile(7)));
        EXPECT_EQ(SiblingsOf(disk), (std::set<std::string>{"data", "data.tovalux-lock"}));
    }
}

TEST(StoreFiles, FoldersAPersonMadeBesideTheDataFolderSurviveLoadsAndSaves) {
    Disk disk;
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    AddBox(store, "a", 1, 0);
    ASSERT_EQ(store.iSaveSects(disk.list.c_str(), 1, disk.lock), 1);
    // Backups by hand: copies of data/ (the mark included) and folders of other things.
    for (const char* name : {"data.old", "data.new", "data.bak"}) fs::copy(disk.data, disk.dir.file(name));
    WriteFile(disk.dir.file("data.old/mine.txt"), "mine");
    fs::create_directories(disk.dir.file("data.new/empty"));
    const std::vector<std::string> backups = {"data.old", "data.new", "data.bak"};
    const auto before = TreeOf(disk.dir.path(), backups);

    for (int round = 0; round < 2; ++round) {
        CSectInfo loaded;
        loaded.Init(CSectInfo::kDefaultSects);
        // Round 0 loads the one saved box and saves two; round 1 loads those two and saves three.
        // Each round loads once without the lock and once with it.
        ASSERT_EQ(loaded.iLoadSects(disk.list.c_str()), 1 + round);
        ASSERT_EQ(loaded.iLoadSects(disk.list.c_str(), disk.lock), 1 + round);
        AddBox(loaded, "b" + std::to_string(round), 2, 1 + round);
        ASSERT_EQ(loaded.iSaveSects(disk.list.c_str(), 1, disk.lock), 2 + round);
    }
    EXPECT_EQ(TreeOf(disk.dir.path(), backups), before);
    // Each of the three copies holds the folder itself and three files, 3 × 4 = 12, plus mine.txt
    // and the empty folder: 14 entries.
    EXPECT_EQ(before.size(), 3u * 4u + 2u) << "three folders of three files, a file and a folder";
}

TEST(StoreFiles, StaleStagingFolderIsRemovedOnlyWithItsMark) {
    Disk disk;
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    AddBox(store, "a", 1, 0);
    ASSERT_EQ(store.iSaveSects(disk.list.c_str(), 1, disk.lock), 1);
    const std::string staging = StagingFolderOf(disk.data);

    // A save that wrote its whole set and then stopped: marked, so the locked load removes it.
    fs::copy(disk.data, staging);
    ASSERT_TRUE(HasSetMark(staging));
    CSectInfo loaded;
    loaded.Init(CSectInfo::kDefaultSects);
    ASSERT_EQ(loaded.iLoadSects(disk.list.c_str()), 1);
    EXPECT_TRUE(fs::exists(staging)) << "a load without the lock changes nothing";
    ASSERT_EQ(loaded.iLoadSects(disk.list.c_str(), disk.lock), 1);
    EXPECT_FALSE(fs::exists(staging));

    // Without the mark (a save stopped while it wrote, or somebody's folder) it is never removed:
    // the next save moves it out of its way, whole.
    fs::create_directories(staging);
    WriteFile(JoinPath(staging, "sectlist.ncm"), "half");
    WriteFile(JoinPath(staging, "letter.txt"), "dear");
    const auto unmarked = TreeOf(staging, {""});
    // The locked load leaves the unmarked staging folder exactly as it was.
    ASSERT_EQ(loaded.iLoadSects(disk.list.c_str(), disk.lock), 1);
    EXPECT_EQ(TreeOf(staging, {""}), unmarked);
    // The save moves the unmarked folder, contents unchanged, to the first kept name,
    // data.tovalux-kept-1. A further save adds no second kept folder.
    ASSERT_EQ(loaded.iSaveSects(disk.list.c_str(), 1, disk.lock), 1);
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_EQ(TreeOf(KeptFolderOf(disk.data, 1), {""}), unmarked);
    ASSERT_EQ(loaded.iSaveSects(disk.list.c_str(), 1, disk.lock), 1);
    EXPECT_EQ(SiblingsOf(disk), (std::set<std::string>{"data", "data.tovalux-lock", "data.tovalux-kept-1"}));
}

TEST(StoreFiles, DataFolderThatIsALinkStaysALink) {
    Disk disk;
    const std::string target = disk.dir.file("elsewhere");
    fs::create_directories(target);
    fs::create_directory_symlink("elsewhere", disk.data);  // relative, as users make them
    // The lock is taken again after data became a link. Its lock file sits beside the target and
    // is named after elsewhere, not after data.
    disk.lock = LockOf(disk.data);  // now the link's target is the folder to lock
    EXPECT_EQ(disk.lock.LockFile(), JoinPath(disk.dir.str(), "elsewhere.tovalux-lock"));
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    AddBox(store, "a", 2, 0);
    ASSERT_EQ(store.iSaveSects(disk.list.c_str(), 1, disk.lock), 1);
    AddBox(store, "b", 1, 1);
    ASSERT_EQ(store.iSaveSects(disk.list.c_str(), 1, disk.lock), 2);
    EXPECT_TRUE(fs::is_symlink(disk.data));
    EXPECT_EQ(ReadFile(JoinPath(target, "sectlist.ncm")).size(), 2 * sizeof(SectHeader));
    // After two normal saves, neither the staging folder nor the retired folder of the target
    // remains.
    EXPECT_FALSE(fs::exists(StagingFolderOf(target)));
    EXPECT_FALSE(fs::exists(RetiredFolderOf(target)));

    // A swap stopped between its renames leaves the link dangling: a load reads the staged set
    // without changing anything, the locked load finishes the swap.
    AddBox(store, "c", 1, 2);
    // A crash at kPromoteNew makes the save return -1 and leaves the name data missing.
    store.SetSaveStepHook([](SaveStep step) { return step == SaveStep::kPromoteNew ? StepOutcome::kCrash : StepOutcome::kRun; });
    EXPECT_EQ(store.iSaveSects(disk.list.c_str(), 1, disk.lock), -1);
    EXPECT_FALSE(fs::exists(disk.data));
    CSectInfo loaded;
    loaded.Init(CSectInfo::kDefaultSects);
    // The unlocked load still reads all three boxes from the staged set and leaves data missing.
    // Only the locked load restores the link.
    EXPECT_EQ(loaded.iLoadSects(disk.list.c_str()), 3);
    EXPECT_FALSE(fs::exists(disk.data));
    EXPECT_EQ(loaded.iLoadSects(disk.list.c_str(), disk.lock), 3);
    EXPECT_TRUE(fs::is_symlink(disk.data));
    EXPECT_TRUE(fs::exists(disk.data));
}

TEST(StoreFiles, SaveOfTheListAloneReplacesOnlyTheList) {
    Disk disk;
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    AddBox(store, "a", 2, 0);
    ASSERT_EQ(store.iSaveSects(disk.list.c_str(), 1, disk.lock), 1);
    const Bytes rows = ReadFile(disk.rowFile(0));
    store.SetSectName("renamed", 0);
    store.iStoreRow(0, MakeRow("extra.mkv", "/x", 9), -1);
    // Passing 0 as the second argument saves the list alone. The new name reaches the list, while
    // row file 0 keeps its two earlier records, without extra.mkv.
    ASSERT_EQ(store.iSaveSects(disk.list.c_str(), 0, disk.lock), 1);
    EXPECT_EQ(ReadFile(disk.rowFile(0)), rows);
    // Skips the header's first 4-byte word, after which the name field begins.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ReadFile(disk.list).data()) + 4), "renamed");
}

TEST(StoreFiles, SaveRowFileAndLoadRowFileWorkOnTheDataFolder) {
    Disk disk;
    fs::create_directories(disk.data);
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    // iSaveRowFile and iLoadRowFile take no path, so the data folder has to be given first.
    store.SetDataFolder(disk.data);
    const int box = AddBox(store, "a", 4, 0);
    EXPECT_EQ(store.iSaveRowFile(box, 0, disk.lock), 4);
    // Position box + 1 holds no box, so both the save and the load of its row file give -1.
    EXPECT_EQ(store.iSaveRowFile(box + 1, 1, disk.lock), -1);
    // The rows are freed before reloading, so the four rows read back come from the file alone.
    store.iFreeSectRows(box);
    EXPECT_EQ(store.iLoadRowFile(box), 4);
    EXPECT_EQ(store.iLoadRowFile(box + 1), -1);
    EXPECT_STREQ(store.pGetRow(box, 3)->sFileName, "a_3.mkv");
}

// Saving only what changed: which row files of a save are new files and which are the old set's
// files under (maybe) new numbers.
struct SaveCounts {
    int written = 0;
    int linked = 0;
};

SaveCounts SaveCounting(CSectInfo& store, const Disk& disk) {
    SaveCounts counts;
    // Counts the hook calls per step, one for each row file written or linked. The hook always
    // answers kRun so the save goes through, and it is removed afterwards so it cannot outlive the
    // counts it captures by reference.
    store.SetSaveStepHook([&counts](SaveStep step) {
        if (step == SaveStep::kWriteRows) ++counts.written;
        if (step == SaveStep::kLinkRows) ++counts.linked;
        return StepOutcome::kRun;
    });
    EXPECT_GT(store.iSaveSects(disk.list.c_str(), 1, disk.lock), 0);
    store.SetSaveStepHook(nullptr);
    return counts;
}

// Boxes a (2 rows) and b (3 rows), saved.
void SaveTwoBoxes(CSectInfo& store, const Disk& disk) {
    // Initialises the store again, so callers may pass a store in any state.
    store.Init(CSectInfo::kDefaultSects);
    AddBox(store, "a", 2, 0);
    AddBox(store, "b", 3, 1);
    ASSERT_EQ(store.iSaveSects(disk.list.c_str(), 1, disk.lock), 2);
}

// A load of the set on disk gives exactly these boxes.
void ExpectOnDisk(const Disk& disk, const std::vector<BoxImage>& image) {
    CSectInfo loaded;
    loaded.Init(CSectInfo::kDefaultSects);
    EXPECT_EQ(loaded.iLoadSects(disk.list.c_str()), static_cast<int>(image.size()));
    EXPECT_EQ(ImageOf(loaded), image);
}

TEST(StoreFilesReuse, UnchangedBoxesKeepTheirFilesUnderTheirNewNumbers) {
    // Runs once with hard links and once without. In both runs the reused files count as linked,
    // but without links the inode check shows they are new files with the same bytes.
    for (const bool hardLinks : {true, false}) {
        SCOPED_TRACE(hardLinks ? "hard links" : "a file system without links");
        Disk disk;
        CSectInfo store;
        store.Init(CSectInfo::kDefaultSects);
        store.SetHardLinks(hardLinks);
        AddBox(store, "a", 2, 0);
        AddBox(store, "b", 3, 1);
        AddBox(store, "c", 4, 2);
        ASSERT_EQ(store.iSaveSects(disk.list.c_str(), 1, disk.lock), 3);
        // Second names for the files of the set on disk, outside it.
        std::vector<std::string> witness;
        std::vector<Bytes> oldBytes;
        for (int n = 0; n < 3; ++n) {
            witness.push_back(disk.dir.file("witness" + std::to_string(n)));
            // A second hard link outside data for each row file. It shows afterwards whether a
            // save reused the file itself and whether anything wrote into it.
            fs::create_hard_link(disk.rowFile(n), witness.back());
            oldBytes.push_back(ReadFile(witness.back()));
        }

        // A header change alone writes the list and no row file.
        store.SetSectName("renamed", 1);
        SaveCounts counts = SaveCounting(store, disk);
        EXPECT_EQ(counts.written, 0);
        EXPECT_EQ(counts.linked, 3);
        for (int n = 0; n < 3; ++n) EXPECT_EQ(InodeOf(disk.rowFile(n)) == InodeOf(witness[n]), hardLinks) << n;

        // b changes, a goes: c moves from number 2 to 1 and keeps its file.
        store.iStoreRow(1, MakeRow("more.mkv", "/m", 7), -1);
        store.iDeleteSect(0);
        const auto image = ImageOf(store);
        counts = SaveCounting(store, disk);
        EXPECT_EQ(counts.written, 1);
        EXPECT_EQ(counts.linked, 1);
        EXPECT_NE(InodeOf(disk.rowFile(0)), InodeOf(witness[1])) << "b is a new file";
        EXPECT_EQ(InodeOf(disk.rowFile(1)) == InodeOf(witness[2]), hardLinks);
        EXPECT_EQ(ReadFile(disk.rowFile(1)), oldBytes[2]);
        EXPECT_FALSE(fs::exists(disk.rowFile(2)));
        for (int n = 0; n < 3; ++n) EXPECT_EQ(ReadFile(witness[n]), oldBytes[n]) << "nothing wrote through a link";

        ExpectOnDisk(disk, image);
        // What was loaded is linked again by the loading store's own save.
        CSectInfo loaded;
        loaded.Init(CSectInfo::kDefaultSects);
        ASSERT_EQ(loaded.iLoadSects(disk.list.c_str()), 2);
        counts = SaveCounting(loaded, disk);
        EXPECT_EQ(counts.written, 0);
        EXPECT_EQ(counts.linked, 2);
        EXPECT_EQ(ImageOf(loaded), image);
    }
}

TEST(StoreFilesReuse, EveryWayOfChangingRowsWritesTheBoxAgain) {
    // Each change touches only box b at position 1, including a row changed through the pointer
    // from pGetRow. In every case b is written again and a is linked.
    const std::vector<std::pair<const char*, std::function<void(CSectInfo&)>>> changes = {
        {"row added", [](CSectInfo& s) { s.iStoreRow(1, MakeRow("new.mkv", "/n", 9), -1); }},
        {"row replaced", [](CSectInfo& s) { s.iStoreRow(1, MakeRow("other.mkv", "/n", 9), 0); }},
        {"row deleted", [](CSectInfo& s) { s.ClearRowName(1, 1); }},
        {"row changed in place", [](CSectInfo& s) { s.pGetRow(1, 2)->iMark = 1; }},
        {"rows freed", [](CSectInfo& s) { s.iFreeSectRows(1); }},
        {"box replaced", [](CSectInfo& s) { s.iDeleteSect(1); AddBox(s, "b2", 3, 1); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        Disk disk;
        CSectInfo store;
        SaveTwoBoxes(store, disk);
        change(store);
        const auto image = ImageOf(store);
        const SaveCounts counts = SaveCounting(store, disk);
        EXPECT_EQ(counts.written, 1);
        EXPECT_EQ(counts.linked, 1);
        ExpectOnDisk(disk, image);
    }
}

TEST(StoreFilesReuse, FilesChangedBehindTheStoreAreNotTakenForItsRows) {
    struct Case {
        const char* what;
        std::function<void(const Disk&)> meddle;
        int written;  // row files the next save writes instead of linking
    };
    // Each case changes files behind the store's back. A replaced or shortened file costs one
    // write for that box. A set saved by another store, or a set without its mark, makes both
    // boxes be written again, and written plus linked is always 2.
    const Case cases[] = {
        {"a row file replaced by hand, same size",
         [](const Disk& d) {
             Bytes other = ReadFile(d.rowFile(0));
             // The same size with one byte different, and a new file under the old name.
             other[0] = 'X';
             fs::remove(d.rowFile(0));
             WriteFile(d.rowFile(0), other);
         },
         1},
        {"a row file cut short", [](const Disk& d) { fs::resize_file(d.rowFile(1), 648); }, 1},
        {"another store saved a set meanwhile",
         [](const Disk& d) {
             CSectInfo other;
             other.Init(CSectInfo::kDefaultSects);
             AddBox(other, "theirs", 1, 0);
             ASSERT_EQ(other.iSaveSects(d.list.c_str(), 1, d.lock), 1);
         },
         2},
        {"the set lost its mark", [](const Disk& d) { fs::remove(JoinPath(d.data, kSetMarkName)); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Disk disk;
        CSectInfo store;
        SaveTwoBoxes(store, disk);
        const auto image = ImageOf(store);
        c.meddle(disk);
        const SaveCounts counts = SaveCounting(store, disk);
        EXPECT_EQ(counts.written, c.written);
        EXPECT_EQ(counts.linked, 2 - c.written);
        ExpectOnDisk(disk, image);
    }
}

TEST(StoreFilesReuse, LoadedFilesThatAreNotExactlyTheRowsAreWrittenAgain) {
    // A partial record, a text without its terminator, a file past the box capacity, a row file
    // saved alone: the rows in memory differ from the file, so the save writes them.
    const std::vector<std::pair<const char*, std::function<void(CSectInfo&, const Disk&)>>> cases = {
        {"partial record", [](CSectInfo&, const Disk& d) { fs::resize_file(d.rowFile(0), 2 * 648 + 100); }},
        {"text without terminator",
         [](CSectInfo&, const Disk& d) {
             Bytes rows = ReadFile(d.rowFile(0));
             std::fill(rows.begin(), rows.begin() + 260, 'n');
             fs::remove(d.rowFile(0));
             WriteFile(d.rowFile(0), rows);
         }},
        {"row file saved alone over the set's file",
         [](CSectInfo& s, const Disk& d) {
             AddBox(s, "x", 1, 5);
             s.SetDataFolder(d.data);
             ASSERT_EQ(s.iSaveRowFile(2, 0, d.lock), 1);
             s.iDeleteSect(2);
         }},
    };
    for (const auto& [what, meddle] : cases) {
        SCOPED_TRACE(what);
        Disk disk;
        {
            CSectInfo writer;
            SaveTwoBoxes(writer, disk);
        }
        CSectInfo store;
        store.Init(CSectInfo::kDefaultSects);
        // Loaded with the lock, so the store starts from the files as they are on disk.
        ASSERT_EQ(store.iLoadSects(disk.list.c_str(), disk.lock), 2);
        meddle(store, disk);
        // The row-file case is not reloaded. The store's box a stays as saved, while file 0 on
        // disk now holds box x, written alone. The other cases reload, so memory holds what the
        // load could read, and that differs from the damaged file.
        if (std::string(what) != "row file saved alone over the set's file") {
            ASSERT_EQ(store.iLoadSects(disk.list.c_str(), disk.lock), 2);
        }
        const auto image = ImageOf(store);
        const SaveCounts counts = SaveCounting(store, disk);
        EXPECT_EQ(counts.written, 1);
        EXPECT_EQ(counts.linked, 1);
        // The rewritten file holds exactly the slots in memory, 648 bytes each. For the partial
        // record that is 2 × 648, with the 100 stray bytes dropped.
        EXPECT_EQ(ReadFile(disk.rowFile(0)).size(), static_cast<std::size_t>(store.iGetSlotCount(0)) * sizeof(MediaRow));
        ExpectOnDisk(disk, image);
    }
}

TEST(StoreFilesReuse, AStaleTemporaryFileIsNeverWrittenThrough) {
    // A ".tmp" left beside a row file that is a second name of another file (a link into an old
    // set, or anything else): the single-file save replaces the name, never writes into the file.
    Disk disk;
    fs::create_directories(disk.data);
    const std::string outside = disk.dir.file("outside.bin");
    WriteFile(outside, "keep");
    // The stale .tmp beside row file 0 is a second name of a file outside data.
    fs::create_hard_link(outside, disk.rowFile(0) + ".tmp");
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    store.SetDataFolder(disk.data);
    const int box = AddBox(store, "a", 2, 0);
    ASSERT_EQ(store.iSaveRowFile(box, 0, disk.lock), 2);
    EXPECT_EQ(ReadFile(outside), Bytes({'k', 'e', 'e', 'p'}));
    EXPECT_EQ(ReadFile(disk.rowFile(0)).size(), 2 * sizeof(MediaRow));
    EXPECT_FALSE(fs::exists(disk.rowFile(0) + ".tmp"));
}

// Crash safety: an old set A is on disk; the store now holds set B, which renumbers the boxes.
// A save that fails or stops at any step must leave A or B, whole, for the next load, and the
// other entries of data/ with it.
class CrashSafeSave : public ::testing::TestWithParam<std::tuple<SaveStep, StepOutcome>> {};

TEST_P(CrashSafeSave, NextLoadSeesTheWholeOldOrTheWholeNewSet) {
    const auto [failingStep, outcome] = GetParam();
    Disk disk;
    const std::string note = JoinPath(JoinPath(disk.data, "notes"), "a.txt");
    fs::create_directories(JoinPath(disk.data, "notes"));
    WriteFile(note, "mine");
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    AddBox(store, "a", 2, 0);
    AddBox(store, "b", 3, 1);
    AddBox(store, "c", 1, 2);
    ASSERT_EQ(store.iSaveSects(disk.list.c_str(), 1, disk.lock), 3);
    const auto oldSet = ImageOf(store);
    // A second name for b's row file, which b keeps unchanged: the new set links it, and nothing
    // may write through that link.
    const std::string witness = disk.dir.file("witness-b");
    fs::create_hard_link(disk.rowFile(1), witness);
    const Bytes oldRowsOfB = ReadFile(witness);

    // In set B, d takes the freed position 0 and is written first, b stays unchanged and is
    // linked, and c gains a row and is written.
    store.iDeleteSect(0);  // b and c move to ncrow000 and ncrow001
    store.SetSectOrder(1, 0);
    store.SetSectOrder(2, 1);
    store.iStoreRow(2, MakeRow("new.mkv", "/n", 9), -1);
    AddBox(store, "d", 4, 2);  // takes position 0 again, so it is written first
    const auto newSet = ImageOf(store);
    ASSERT_NE(oldSet, newSet);

    int rowFilesSeen = 0;
    // Of the row file writes, only the second one, c's, may take the failing outcome; d's always
    // runs. Every call of any other chosen step gets the outcome.
    store.SetSaveStepHook([&, failingStep = failingStep, outcome = outcome](SaveStep step) {
        if (step == SaveStep::kWriteRows && ++rowFilesSeen != 2) return StepOutcome::kRun;  // the second file
        return step == failingStep ? outcome : StepOutcome::kRun;
    });
    const int result = store.iSaveSects(disk.list.c_str(), 1, disk.lock);

    // The swap is decided once the staged set has the live folder's name.
    const bool promoted = failingStep == SaveStep::kCarryOthers || failingStep == SaveStep::kRemoveOld;
    // A failure at kCarryOthers or kRemoveOld comes after the staged set already has the live
    // name, so the save returns 3 and the new set stays. A crash at kPromoteNew leaves the old set
    // retired and a marked staged set, which the loads take as the new set.
    const bool newExpected = promoted || (failingStep == SaveStep::kPromoteNew && outcome == StepOutcome::kCrash);
    EXPECT_EQ(result, promoted ? 3 : -1);
    // A crash before the mark leaves a staging folder that is not the store's to delete.
    const bool unmarkedLeft = outcome == StepOutcome::kCrash &&
                              (failingStep == SaveStep::kWriteList || failingStep == SaveStep::kWriteRows ||
                               failingStep == SaveStep::kLinkRows || failingStep == SaveStep::kSyncStaging ||
                               failingStep == SaveStep::kMarkStaging);

    // A load without the lock reads the right set and changes nothing.
    const auto stopped = TreeOf(disk.dir.path(), {""});
    CSectInfo reader;
    reader.Init(CSectInfo::kDefaultSects);
    EXPECT_EQ(reader.iLoadSects(disk.list.c_str()), 3);
    EXPECT_EQ(ImageOf(reader), newExpected ? newSet : oldSet);
    EXPECT_EQ(TreeOf(disk.dir.path(), {""}), stopped);

    // The lock's holder finishes or undoes the swap.
    CSectInfo loaded;
    loaded.Init(CSectInfo::kDefaultSects);
    EXPECT_EQ(loaded.iLoadSects(disk.list.c_str(), disk.lock), 3);
    EXPECT_EQ(ImageOf(loaded), newExpected ? newSet : oldSet);
    EXPECT_EQ(ReadFile(note), Bytes({'m', 'i', 'n', 'e'}));
    // Only a staging folder without the mark survives the locked load. The retired folder is
    // always gone.
    EXPECT_EQ(fs::exists(StagingFolderOf(disk.data)), unmarkedLeft);
    EXPECT_FALSE(fs::exists(RetiredFolderOf(disk.data)));

    // And the store can be saved normally afterwards; a staging folder without the mark is kept
    // under another name.
    store.SetSaveStepHook(nullptr);
    ASSERT_EQ(store.iSaveSects(disk.list.c_str(), 1, disk.lock), 3);
    CSectInfo again;
    again.Init(CSectInfo::kDefaultSects);
    ASSERT_EQ(again.iLoadSects(disk.list.c_str()), 3);
    EXPECT_EQ(ImageOf(again), newSet);
    EXPECT_EQ(ReadFile(note), Bytes({'m', 'i', 'n', 'e'}));
    // b's row file, shared with the witness, still holds its old bytes, so nothing wrote through
    // the link.
    EXPECT_EQ(ReadFile(witness), oldRowsOfB);
    std::set<std::string> siblings = {"data", "data.tovalux-lock", "witness-b"};
    if (unmarkedLeft) siblings.insert("data.tovalux-kept-1");
    EXPECT_EQ(SiblingsOf(disk), siblings);
}

std::string CrashCaseName(const ::testing::TestParamInfo<std::tuple<SaveStep, StepOutcome>>& info) {
    // Names are looked up by the step's integer value, so this list has to follow the declared
    // order of SaveStep, starting at 0.
    static const char* const kSteps[] = {"Recover",   "CreateStaging", "WriteList",   "WriteRows",
                                         "LinkRows",  "SyncStaging",   "MarkStaging", "MarkLive",
                                         "RetireOld", "PromoteNew",    "CarryOthers", "RemoveOld"};
    const SaveStep step = std::get<0>(info.param);
    const StepOutcome outcome = std::get<1>(info.param);
    return std::string(kSteps[static_cast<int>(step)]) + (outcome == StepOutcome::kFail ? "_Fail" : "_Crash");
}

// Twelve steps times two outcomes make 24 cases, each named after its step and outcome.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, CrashSafeSave,
    ::testing::Combine(::testing::Values(SaveStep::kRecover, SaveStep::kCreateStaging, SaveStep::kWriteList,
                                         SaveStep::kWriteRows, SaveStep::kLinkRows, SaveStep::kSyncStaging,
                                         SaveStep::kMarkStaging, SaveStep::kMarkLive, SaveStep::kRetireOld,
                                         SaveStep::kPromoteNew, SaveStep::kCarryOthers, SaveStep::kRemoveOld),
                       ::testing::Values(StepOutcome::kFail, StepOutcome::kCrash)),
    CrashCaseName);

TEST(StoreFiles, FirstSaveOverAFolderWithoutTheMarkRetiresIt) {
    // A data folder made by hand (or by an older build) has no mark: the save gives it one before
    // it is renamed aside, so that it can be removed once the new set is in.
    Disk disk;
    fs::create_directories(disk.data);
    WriteFile(JoinPath(disk.data, "keep.txt"), "k");
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    AddBox(store, "a", 1, 0);
    // A data folder with no mark and one plain file. After the save the folder has a mark, keeps
    // keep.txt, and nothing else is left beside it.
    ASSERT_EQ(store.iSaveSects(disk.list.c_str(), 1, disk.lock), 1);
    EXPECT_TRUE(HasSetMark(disk.data));
    EXPECT_EQ(ReadFile(JoinPath(disk.data, "keep.txt")), Bytes({'k'}));
    EXPECT_EQ(SiblingsOf(disk), (std::set<std::string>{"data", "data.tovalux-lock"}));
}

TEST(StoreFilesRecovery, HalfDoneSwapsAreFinishedOrRolledBack) {
    // Folder states a stopped save can leave, built by hand: which set the loads must see.
    enum Staged { kNone, kMarked, kUnmarked };
    struct Case {
        const char* what;
        bool live, retired;
        Staged staged;
        const char* expected;  // name of the box the load finds
        bool stagingLeft;      // a folder without the mark stays where it is
    };
    const Case cases[] = {
        {"a staged set that never swapped, beside the live folder", true, false, kMarked, "old", false},
        {"stopped between the two renames", false, true, kMarked, "new", false},
        {"old folder not yet removed", true, true, kNone, "new", false},
        {"only the retired folder", false, true, kNone, "old", false},
        {"retired folder and an unmarked one under the staging name", false, true, kUnmarked, "old", true},
        {"unmarked folder under the staging name beside the live one", true, false, kUnmarked, "old", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Disk disk;
        // Each set is saved into a scratch folder under its own lock and then renamed into place.
        // Removing the mark before the rename makes an unmarked set.
        auto writeSet = [&](const std::string& folder, const char* name, bool marked) {
            CSectInfo s;
            s.Init(CSectInfo::kDefaultSects);
            AddBox(s, name, 1, 0);
            const std::string scratch = disk.dir.file("scratch");
            const DataFolderLock scratchLock = LockOf(scratch);
            ASSERT_EQ(s.iSaveSects(JoinPath(scratch, "sectlist.ncm").c_str(), 1, scratchLock), 1);
            if (!marked) fs::remove(JoinPath(scratch, kSetMarkName));
            fs::rename(scratch, folder);
        };
        // "new" is live in the finished states, "old" otherwise.
        const bool liveIsNew = c.live && c.retired;
        if (c.live) writeSet(disk.data, liveIsNew ? "new" : "old", true);
        if (c.staged != kNone) writeSet(StagingFolderOf(disk.data), "new", c.staged == kMarked);
        if (c.retired) writeSet(RetiredFolderOf(disk.data), "old", true);

        const auto stopped = TreeOf(disk.dir.path(), {""});
        CSectInfo reader;
        reader.Init(CSectInfo::kDefaultSects);
        ASSERT_EQ(reader.iLoadSects(disk.list.c_str()), 1);
        EXPECT_STREQ(reader.pGetSect(0)->sName, c.expected);
        EXPECT_EQ(TreeOf(disk.dir.path(), {""}), stopped) << "a load without the lock changes nothing";

        CSectInfo loaded;
        loaded.Init(CSectInfo::kDefaultSects);
        ASSERT_EQ(loaded.iLoadSects(disk.list.c_str(), disk.lock), 1);
        EXPECT_STREQ(loaded.pGetSect(0)->sName, c.expected);
        EXPECT_TRUE(fs::is_directory(disk.data));
        // The locked load leaves a data folder in every case, keeps a staging folder only when it
        // is unmarked, and never leaves the retired one.
        EXPECT_EQ(fs::exists(StagingFolderOf(disk.data)), c.stagingLeft);
        EXPECT_FALSE(fs::exists(RetiredFolderOf(disk.data)));
    }
}

TEST(StoreFilesRecovery, SavesAndLoadsNeedTheLockOfTheirOwnFolder) {
    Disk disk, other;
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    AddBox(store, "a", 1, 0);
    ASSERT_EQ(store.iSaveSects(disk.list.c_str(), 1, disk.lock), 1);
    const auto saved = TreeOf(disk.dir.path(), {""});

    AddBox(store, "b", 1, 1);
    // Both kinds of save, the row file save and the locked load all give -1 with another folder's
    // lock. After disk.lock is moved away, the moved-from object is refused too, and nothing on
    // disk has changed. The moved-to lock saves both boxes.
    EXPECT_EQ(store.iSaveSects(disk.list.c_str(), 1, other.lock), -1);
    EXPECT_EQ(store.iSaveSects(disk.list.c_str(), 0, other.lock), -1);
    EXPECT_EQ(store.iSaveRowFile(0, 0, other.lock), -1);
    EXPECT_EQ(store.iLoadSects(disk.list.c_str(), other.lock), -1);
    DataFolderLock moved = std::move(disk.lock);
    EXPECT_EQ(store.iSaveSects(disk.list.c_str(), 1, disk.lock), -1) << "a lock that was moved from proves nothing";
    EXPECT_EQ(TreeOf(disk.dir.path(), {""}), saved);
    EXPECT_EQ(store.iSaveSects(disk.list.c_str(), 1, moved), 2);
}

}  // namespace
