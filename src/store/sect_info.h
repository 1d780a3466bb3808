// The media boxes: up to 128 named boxes of up to 65,535 rows each, kept in memory and saved
// under one data folder as a box list file (sectlist.ncm) plus one row file per box
// (ncrowNNN.ncm). Both files are raw copies of the in-memory records. Each box remembers which
// row file of the set on disk holds its rows unchanged, so a save writes only the boxes that
// changed and links the others into the new set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_folder_lock.h"
#include "store/in_place_save.h"
#include "store/media_row.h"
#include "store/row_file_reuse.h"
#include "store/row_path_index.h"
#include "store/row_slots.h"
#include "store/store_watcher.h"

// The 268-byte box header, the unit of the box list file.
struct SectHeader {
    int32_t iOrder;       // line of the box in the box pane (0 = top)
    char sName[256];      // at most 255 characters, NUL-terminated
    int32_t iSimpleMode;  // 1 when the list shows the box with the simple columns
    int32_t tBoxCreated;  // seconds since 1970 UTC, low 32 bits
};

static_assert(sizeof(SectHeader) == 268);
static_assert(offsetof(SectHeader, iOrder) == 0);
static_assert(offsetof(SectHeader, sName) == 4);
static_assert(offsetof(SectHeader, iSimpleMode) == 260);
static_assert(offsetof(SectHeader, tBoxCreated) == 264);

// The steps of a save, in the order they run. A test hook sees each one before it runs.
enum class SaveStep {
    kRecover,        // finish or roll back a swap an earlier save left half done
    kCreateStaging,  // make the sibling folder that receives the new set
    kWriteList,      // write sectlist.ncm into it
    kWriteRows,      // write one ncrowNNN.ncm into it (seen once per box that changed)
    kLinkRows,       // link (or copy) an unchanged box's row file from the live set into it
    kSyncStaging,    // flush the staged files and folder to the disk
    kMarkStaging,    // write the mark that makes the staged set complete
    kMarkLive,       // give the live folder a mark, so it may be removed once retired
    kRetireOld,      // rename the live folder aside
    kPromoteNew,     // rename the staged folder to the live name
    kCarryOthers,    // move the retired folder's other entries into the new one
    kRemoveOld,      // delete the retired folder (its set files, then the folder)
};

// What the hook asks of a step: run it, fail it as an I/O error would (the save cleans up and
// reports -1), or stop dead as a crash would (nothing after it runs, nothing is cleaned up).
enum class StepOutcome { kRun, kFail, kCrash };

using SaveStepHook = std::function<StepOutcome(SaveStep step)>;

class CSectInfo {
public:
    static constexpr int kMaxSlots = RowSlots::kMaxRows;  // rows per box, deleted rows included
    static constexpr int kDefaultSects = 128;  // box slots the main window asks for
    static constexpr int kMaxNameChars = 255;

    CSectInfo();
    virtual ~CSectInfo();
    CSectInfo(const CSectInfo&) = delete;
    CSectInfo& operator=(const CSectInfo&) = delete;

    // Makes a table of `sectMax` empty box positions (called once, with 128). A second call
    // drops every box.
    void Init(int sectMax);

    // A new box in the first empty position, made current. Its position; -1 when the table is
    // full; -2 when there is no table.
    int iAddSect();
    // Frees the box and its rows. The number of rows freed; -1 for a bad or empty position.
    // The current box index is left as it is.
    int iDeleteSect(int box);
    // Frees the box's rows (slot 0 up to the first empty slot); how many.
    int iFreeSectRows(int box);
    // Existing boxes; -1 when there is no table.
    int iGetSectCount() const;
    int iGetSectMax() const { return m_nSectMax; }

    // The first box whose iOrder is `order`, its position in *boxOut; null when none.
    SectHeader* pFindSectByOrder(int order, int* boxOut);
    SectHeader* pGetCurSect();
    // The header of the box at a position (-1 = current), or null.
    SectHeader* pGetSect(int box);
    const SectHeader* pGetSect(int box) const;
    int iGetCurSect() const { return m_iCurSect; }
    // The list was filled from this box (-1 for none).
    void SetCurSect(int box);

    // box -1 = current. Reading a missing box gives 0; setting one does nothing.
    int iGetSimpleMode(int box) const;
    void SetSimpleMode(int box, int value);
    // A non-empty name replaces the old one, cut to 255 characters; an empty one changes nothing.
    void SetSectName(const char* name, int box = -1);
    void SetSectOrder(int box, int value);

    // The slot of the first live row whose full path is `path` by the platform's file-name rule;
    // -1 when none or for a bad box.
    int iFindRow(std::string_view path, int box) const;
    // First empty slot (*isNew = true) or an earlier deleted row's slot (*isNew = false); -1 when
    // all slots hold live rows or for a bad box.
    int iFindFreeSlot(int box, bool* isNew) const;
    // Stores the row (the store owns it from now on). slot -1 picks one with iFindFreeSlot;
    // slot >= 0 replaces that slot's row. The slot, or -1 (full box, bad box or a slot past the
    // first empty one); on -1 the row is discarded.
    int iStoreRow(int box, std::unique_ptr<MediaRow> row, int slot);
    // Deletes a row from a box: clears its name and keeps it in its slot (box -1 = current).
    void ClearRowName(int slot, int box = -1);
    // The row, or null for a bad box, a bad slot or an empty slot. A row got through the writable
    // form may be changed in place (its name too) until the next call into the store.
    MediaRow* pGetRow(int box, int slot);
    const MediaRow* pGetRow(int box, int slot) const;
    // The same for the current box.
    MediaRow* pGetCurRow(int slot) { return pGetRow(m_iCurSect, slot); }
    // Used slots of the box (live and deleted rows), which are slots 0 to this count - 1; 0 for a
    // bad box.
    int iGetSlotCount(int box) const;
    // Sum of llFileSize over the box's live rows (only rows marked 1 with markedOnly); 0 for a
    // bad box.
    int64_t llGetSectSize(int box, int markedOnly = 0) const;

    // Writes the box's rows to <data folder>/ncrowNNN.ncm, NNN = fileNumber. Rows written; -1
    // when the box is missing, the lock does not cover the data folder or the file cannot be
    // written.
    int iSaveRowFile(int box, int fileNumber, const DataFolderLock& lock);
    // Reads <data folder>/ncrowNNN.ncm, NNN = the box's position, into its slots. Rows read; -1
    // when the box is missing or the file cannot be opened.
    int iLoadRowFile(int box);

    // Saves the box list to `path` (normally data/sectlist.ncm) and, with withRows = 1, every
    // box's row file beside it, renumbering the boxes in table order. With rows, the new set is
    // written into a sibling folder and swapped in, so a failure at any point leaves the complete
    // old or the complete new set on disk; entries of the data folder that are not box files are
    // moved into the new set. Boxes written; 0 (nothing written) when there is no box; -1 on
    // failure or when the lock does not cover the path's folder, which is also written to the
    // debug log.
    int iSaveSects(const char* path, int withRows, const DataFolderLock& lock);
    // Loads the box list at `path` and the row files beside it. Boxes read; 0 when the file does
    // not exist; -1 when it cannot be opened.
    // Without the lock nothing on disk changes: while a save is between its renames, the set is
    // read from where it stands, and a load that overlapped a save is read again.
    int iLoadSects(const char* path);
    // The same for the lock's holder, which first finishes or rolls back a swap that a save left
    // half done. -1 also when the lock does not cover the path's folder.
    int iLoadSects(const char* path, const DataFolderLock& lock);

    // The folder that holds the row files: the folder of the path last given to iSaveSects or
    // iLoadSects ("data" until then).
    const std::string& DataFolder() const { return m_sDataFolder; }
    void SetDataFolder(std::string folder) { m_sDataFolder = std::move(folder); }

    // The follower told of every change to rows and boxes (one at a time; null for none).
    void SetWatcher(StoreWatcher* watcher) { m_watcher = watcher; }

    // For tests: sees every save step before it runs. Empty = every step runs.
    void SetSaveStepHook(SaveStepHook hook) { m_saveHook = std::move(hook); }
    // For tests: false makes a save copy unchanged row files, as on a file system without hard
    // links (FAT, exFAT).
    void SetHardLinks(bool allowed) { m_bHardLinks = allowed; }

private:
    struct Sect {
        SectHeader header{};
        RowSlots rows;  // slots 0..size-1 are used
        // No deleted row stands below this slot, so the free-slot search need not rescan a box
        // that only grows. Lowered whenever a row is handed out for writing.
        mutable int firstMaybeFree = 0;
        mutable RowPathIndex pathIndex;  // for iFindRow
        // The row file of the set on disk (m_sSavedSet, m_sSavedMark) that holds exactly these
        // rows and its stamp then; -1 when none does, which every change of a row makes it.
        int savedFile = -1;
        RowFileStamp savedStamp;
        void RowsChanged() { savedFile = -1; }
    };

    Sect* GetSect(int box);
    const Sect* GetSect(int box) const;
    int ResolveBox(int box) const { return box == -1 ? m_iCurSect : box; }
    StepOutcome Step(SaveStep step) const;
    int WriteRowFile(const Sect& sect, const std::string& path, bool sync) const;
    int WriteList(const std::string& path, bool sync) const;
    int SaveListOnly(const std::string& listPath);
    int SaveSet(const std::string& listName);
    // The set's files for a save into `folder` itself: the row files, then the list.
    std::vector<InPlaceFile> InPlaceFiles(const std::string& folder, const std::string& listName) const;
    // Reads the set in `folder` into positions 0 up; boxes read, 0 or -1 as iLoadSects.
    int LoadSetFrom(const std::string& folder, const std::string& listName);
    // Reads a row file into the box; with `stamp`, the file's stamp when the rows in memory are
    // exactly its bytes, else a stamp of size -1.
    static int LoadRowFile(Sect& sect, const std::string& path, RowFileStamp* stamp = nullptr);
    // Writes or links the row file of every box into the staging folder; false on failure.
    bool StageRowFiles(const std::string& live, const std::string& staging, std::vector<RowFileStamp>* stamps,
                       StepOutcome* outcome);
    // The live-set file this box's rows can be taken from unchanged, or "".
    std::string ReusableRowFile(const Sect& sect, const std::string& live, bool sameSet) const;
    // After a swap: the boxes' row files are now those of the new set, numbered in table order.
    void RememberSavedSet(const std::string& live, const std::string& mark, const std::vector<RowFileStamp>& stamps);

    int m_nSectMax = 0;
    int m_iCurSect = -1;
    std::vector<std::unique_ptr<Sect>> m_ppSects;
    std::string m_sDataFolder = "data";
    SaveStepHook m_saveHook;
    bool m_bHardLinks = true;
    // The set on disk that the boxes' saved row files belong to: its folder and its mark.
    std::string m_sSavedSet;
    std::string m_sSavedMark;
    StoreWatcher* m_watcher = nullptr;
    void RowChanged(int box, int slot) const {
        if (m_watcher) m_watcher->OnRowChanged(box, slot);
    }
    void BoxChanged(int box) const {
        if (m_watcher) m_watcher->OnBoxChanged(box);
    }
};
