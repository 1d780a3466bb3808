#include "store/sect_info.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <thread>

#include "diag/debug_log.h"
#include "platform/paths.h"
#include "store/fixed_field.h"
#include "store/folder_swap.h"
#include "store/in_place_save.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStoreLog = "debug.log";

std::string RowFilePath(const std::string& folder, int number) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%03d.ncm", kRowFilePrefix, number);
    return JoinPath(folder, name);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenFile(const std::string& path, const char* mode) { return FilePtr(std::fopen(path.c_str(), mode)); }

// Closes a written stream and tells whether everything reached the file.
bool CloseWritten(FilePtr file, bool sync) {
    bool ok = !std::ferror(file.get());
    if (sync) ok = FlushToDisk(file.get()) && ok;
    return std::fclose(file.release()) == 0 && ok;
}

// Texts read from a file are trusted only up to their field's last byte.
void TerminateTexts(SectHeader& header) { header.sName[sizeof header.sName - 1] = '\0'; }
template <std::size_t N>
bool Terminate(char (&text)[N]) {
    const bool had = text[N - 1] == '\0';
    text[N - 1] = '\0';
    return had;
}
// True when every text already ended inside its field, so the row is still its file's bytes.
bool TerminateTexts(MediaRow& row) {
    bool intact = Terminate(row.sFileName);
    intact = Terminate(row.sFileType) && intact;
    intact = Terminate(row.sAudioCodec) && intact;
    intact = Terminate(row.sVideoCodec) && intact;
    return Terminate(row.sDirectory) && intact;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::path(path), ec);
}

// A load without the lock is read again when a save replaced the set while it read; a save
// swaps in microseconds, so a few tries settle it.
constexpr int kUnlockedReadTries = 10;
constexpr std::chrono::milliseconds kUnlockedReadPause{10};

}  // namespace

CSectInfo::CSectInfo() = default;
CSectInfo::~CSectInfo() = default;

void CSectInfo::Init(int sectMax) {
    m_ppSects.clear();
    m_nSectMax = std::max(sectMax, 0);
    m_ppSects.resize(static_cast<std::size_t>(m_nSectMax));
    m_iCurSect = -1;
    BoxChanged(-1);
}

CSectInfo::Sect* CSectInfo::GetSect(int box) {
    if (box < 0 || box >= m_nSectMax) return nullptr;
    return m_ppSects[static_cast<std::size_t>(box)].get();
}

const CSectInfo::Sect* CSectInfo::GetSect(int box) const {
    if (box < 0 || box >= m_nSectMax) return nullptr;
    return m_ppSects[static_cast<std::size_t>(box)].get();
}

int CSectInfo::iAddSect() {
    if (m_ppSects.empty()) return -2;
    for (int i = 0; i < m_nSectMax; ++i) {
        auto& entry = m_ppSects[static_cast<std::size_t>(i)];
        if (entry) continue;
        entry = std::make_unique<Sect>();
        entry->header.tBoxCreated = static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr)));
        m_iCurSect = i;
        BoxChanged(i);
        DebugLog(nullptr, "SectCount:%d", iGetSectCount());
        return i;
    }
    return -1;
}

int CSectInfo::iDeleteSect(int box) {
    if (!GetSect(box)) return -1;
    const int freed = iFreeSectRows(box);
    m_ppSects[static_cast<std::size_t>(box)].reset();
    BoxChanged(box);
    return freed;
}

int CSectInfo::iFreeSectRows(int box) {
    Sect* sect = GetSect(box);
    if (!sect) return 0;
    const int freed = sect->rows.size();
    sect->rows.clear();
    sect->pathIndex.Invalidate();
    sect->firstMaybeFree = 0;
    sect->RowsChanged();
    BoxChanged(box);
    return freed;
}

int CSectInfo::iGetSectCount() const {
    if (m_ppSects.empty()) return -1;
    return static_cast<int>(std::count_if(m_ppSects.begin(), m_ppSects.end(), [](const auto& s) { return s != nullptr; }));
}

SectHeader* CSectInfo::pFindSectByOrder(int order, int* boxOut) {
    for (int i = 0; i < m_nSectMax; ++i) {
        Sect* sect = GetSect(i);
        if (sect && sect->header.iOrder == order) {
            if (boxOut) *boxOut = i;
            return &sect->header;
        }
    }
    return nullptr;
}

SectHeader* CSectInfo::pGetCurSect() { return pGetSect(m_iCurSect); }

SectHeader* CSectInfo::pGetSect(int box) {
    Sect* sect = GetSect(ResolveBox(box));
    return sect ? &sect->header : nullptr;
}

const SectHeader* CSectInfo::pGetSect(int box) const {
    const Sect* sect = GetSect(ResolveBox(box));
    return sect ? &sect->header : nullptr;
}

void CSectInfo::SetCurSect(int box) { m_iCurSect = box; }

int CSectInfo::iGetSimpleMode(int box) const {
    const Sect* sect = GetSect(ResolveBox(box));
    return sect ? sect->header.iSimpleMode : 0;
}

void CSectInfo::SetSimpleMode(int box, int value) {
    if (Sect* sect = GetSect(ResolveBox(box))) sect->header.iSimpleMode = value;
}

void CSectInfo::SetSectName(const char* name, int box) {
    Sect* sect = GetSect(ResolveBox(box));
    if (!sect || !name || !*name) return;
    CopyIntoField(sect->header.sName, kMaxNameChars + 1, name);
}

void CSectInfo::SetSectOrder(int box, int value) {
    if (Sect* sect = GetSect(box)) sect->header.iOrder = value;
}

int CSectInfo::iFindRow(std::string_view path, int box) const {
    const Sect* sect = GetSect(box);
    if (!sect) return -1;
    return sect->pathIndex.Find(sect->rows, path);
}

int CSectInfo::iFindFreeSlot(int box, bool* isNew) const {
    const Sect* sect = GetSect(box);
    if (!sect) return -1;
    const int count = static_cast<int>(sect->rows.size());
    // Rows below the hint were all live when it was set and have not been handed out for writing since.
    for (int slot = std::min(sect->firstMaybeFree, count); slot < count; ++slot) {
        if (!IsLiveRow(sect->rows[slot])) {
            sect->firstMaybeFree = slot;
            if (isNew) *isNew = false;
            return slot;
        }
    }
    sect->firstMaybeFree = count;
    if (count >= kMaxSlots) return -1;
    if (isNew) *isNew = true;
    return count;
}

int CSectInfo::iStoreRow(int box, std::unique_ptr<MediaRow> row, int slot) {
    Sect* sect = GetSect(box);
    if (!sect || !row) return -1;
    const int count = static_cast<int>(sect->rows.size());
    if (slot < 0) {
        bool isNew = false;
        slot = iFindFreeSlot(box, &isNew);
        if (slot < 0) return -1;
    } else if (slot > count || slot >= kMaxSlots) {
        return -1;  // slots are filled without gaps
    }
    // The store keeps its own copy in the slot's block; the caller's row is released here.
    sect->RowsChanged();
    if (slot == count) {
        sect->rows.push_back(*row);
    } else {
        sect->rows[slot] = *row;
        if (!IsLiveRow(*row)) sect->firstMaybeFree = std::min(sect->firstMaybeFree, slot);
    }
    sect->pathIndex.Update(sect->rows, slot);
    RowChanged(box, slot);
    return slot;
}

void CSectInfo::ClearRowName(int slot, int box) {
    const int resolved = ResolveBox(box);
    MediaRow* row = pGetRow(resolved, slot);
    if (!row) return;
    std::memset(row->sFileName, 0, sizeof row->sFileName);
    Sect* sect = GetSect(resolved);
    sect->firstMaybeFree = std::min(sect->firstMaybeFree, slot);
    sect->pathIndex.Update(sect->rows, slot);
    RowChanged(resolved, slot);
}

MediaRow* CSectInfo::pGetRow(int box, int slot) {
    Sect* sect = GetSect(box);
    if (!sect || slot < 0 || slot >= sect->rows.size()) return nullptr;
    // The caller may change the row, even delete it by clearing its name: the free-slot search
    // and the path index look at it again.
    sect->pathIndex.Touch(slot);
    sect->firstMaybeFree = std::min(sect->firstMaybeFree, slot);
    sect->RowsChanged();
    RowChanged(box, slot);
    return &sect->rows[slot];
}

const MediaRow* CSectInfo::pGetRow(int box, int slot) const {
    const Sect* sect = GetSect(box);
    if (!sect || slot < 0 || slot >= sect->rows.size()) return nullptr;
    return &sect->rows[slot];
}

int CSectInfo::iGetSlotCount(int box) const {
    const Sect* sect = GetSect(box);
    return sect ? sect->rows.size() : 0;
}

int64_t CSectInfo::llGetSectSize(int box, int markedOnly) const {
    const Sect* sect = GetSect(box);
    if (!sect) return 0;
    int64_t total = 0;
    for (int slot = 0; slot < sect->rows.size(); ++slot) {
        const MediaRow& row = sect->rows[slot];
        if (!IsLiveRow(row)) continue;
        if (markedOnly == 1 && row.iMark != 1) continue;
        total += row.llFileSize;
    }
    return total;
}

StepOutcome CSectInfo::Step(SaveStep step) const { return m_saveHook ? m_saveHook(step) : StepOutcome::kRun; }

int CSectInfo::WriteRowFile(const Sect& sect, const std::string& path, bool sync) const {
    // Always a new file ("x"): an entry already there could be a link into the set on disk.
    FilePtr file = OpenFile(path, "wbx");
    if (!file) {
        DebugLog(kStoreLog, "File Open Error for Writing : %s", path.c_str());
        return -1;
    }
    const int written = sect.rows.WriteTo(file.get());
    const bool ok = CloseWritten(std::move(file), sync) && written == sect.rows.size();
    if (!ok) {
        DebugLog(kStoreLog, "File Write Error : %s", path.c_str());
        return -1;
    }
    return written;
}

int CSectInfo::iSaveRowFile(int box, int fileNumber, const DataFolderLock& lock) {
    const Sect* sect = GetSect(box);
    if (!sect || !lock.Guards(m_sDataFolder)) return -1;
    // Written beside the target and renamed over it, so the old file survives a failed write.
    const std::string target = RowFilePath(m_sDataFolder, fileNumber);
    const std::string temp = target + ".tmp";
    std::error_code ec;
    fs::remove(fs::path(temp), ec);  // left by an interrupted write
    const int written = WriteRowFile(*sect, temp, true);
    if (written >= 0) fs::rename(fs::path(temp), fs::path(target), ec);
    if (written < 0 || ec) {
        fs::remove(fs::path(temp), ec);
        return -1;
    }
    // Whichever box the replaced file held unchanged has to be written by the next save.
    for (const auto& other : m_ppSects)
        if (other && other->savedFile == fileNumber) other->RowsChanged();
    return written;
}

int CSectInfo::iLoadRowFile(int box) {
    Sect* sect = GetSect(box);
    if (!sect) return -1;
    BoxChanged(box);
    return LoadRowFile(*sect, RowFilePath(m_sDataFolder, box));
}

int CSectInfo::LoadRowFile(Sect& sect, const std::string& path, RowFileStamp* stamp) {
    if (stamp) *stamp = RowFileStamp{};
    sect.RowsChanged();
    FilePtr file = OpenFile(path, "rb");
    if (!file) return -1;
    sect.rows.Reset();
    sect.firstMaybeFree = 0;
    sect.pathIndex.Invalidate();
    // Block by block, so each block's texts are checked while it is still in the cache. A partial
    // record at the end of the file is dropped.
    int read = 0;
    bool intact = true;
    while (read < kMaxSlots) {
        const int want = std::min(RowSlots::kBlockRows, kMaxSlots - read);
        const int got = sect.rows.AppendFrom(file.get(), want);
        for (int slot = read; slot < read + got; ++slot) intact = TerminateTexts(sect.rows[slot]) && intact;
        read += got;
        if (got < want) break;
    }
    // Only a file that is exactly the rows now in memory may stand in for writing them again.
    if (stamp && intact && !std::ferror(file.get()) && ReadRowFileStamp(fileno(file.get()), stamp) &&
        stamp->size != static_cast<int64_t>(read) * static_cast<int64_t>(sizeof(MediaRow)))
        stamp->size = -1;
    return read;
}

int CSectInfo::iSaveSects(const char* path, int withRows, const DataFolderLock& lock) {
    if (!path || !*path || m_ppSects.empty()) return -1;
    const std::string listPath = path;
    if (!lock.Guards(ParentFolderOf(listPath))) {
        DebugLog(kStoreLog, "Save Failed (not locked) : %s", listPath.c_str());
        return -1;
    }
    if (iGetSectCount() <= 0) return 0;
    m_sDataFolder = ParentFolderOf(listPath);
    const std::string listName = fs::path(listPath).filename().string();
    if (listName.empty()) return -1;
    const int result = withRows == 1 ? SaveSet(listName) : SaveListOnly(listPath);
    if (result < 0) DebugLog(kStoreLog, "Save Failed : %s", listPath.c_str());
    return result;
}

int CSectInfo::WriteList(const std::string& path, bool sync) const {
    FilePtr file = OpenFile(path, "wb");
    if (!file) {
        DebugLog(kStoreLog, "File Open Error for Writing : %s", path.c_str());
        return -1;
    }
    int n = 0;
    bool ok = true;
    for (const auto& sect : m_ppSects) {
        if (!sect) continue;
        ok = std::fwrite(&sect->header, sizeof(SectHeader), 1, file.get()) == 1 && ok;
        ++n;
    }
    ok = CloseWritten(std::move(file), sync) && ok;
    return ok ? n : -1;
}

int CSectInfo::SaveListOnly(const std::string& listPath) {
    if (Step(SaveStep::kWriteList) != StepOutcome::kRun) return -1;
    const std::string temp = listPath + ".tmp";
    const int n = WriteList(temp, true);
    std::error_code ec;
    if (n >= 0) fs::rename(fs::path(temp), fs::path(listPath), ec);
    if (n < 0 || ec) {
        fs::remove(fs::path(temp), ec);
        return -1;
    }
    return n;
}

std::vector<InPlaceFile> CSectInfo::InPlaceFiles(const std::string& folder, const std::string& listName) const {
    std::vector<InPlaceFile> files;
    int number = 0;
    for (const auto& sect : m_ppSects) {
        if (!sect) continue;
        const Sect* box = sect.get();
        files.push_back({RowFilePath(folder, number++), [this, box](const std::string& path) {
                             return WriteRowFile(*box, path, true);
                         }});
    }
    files.push_back({JoinPath(folder, listName), [this](const std::string& path) { return WriteList(path, true); }});
    return files;
}

int CSectInfo::SaveSet(const std::string& listName) {
    const std::string live = SwapTargetOf(m_sDataFolder);
    const std::string staging = StagingFolderOf(live);
    const std::string retired = RetiredFolderOf(live);
    std::error_code ec;

    // Any step may fail (clean up, report) or stop dead (a simulated crash: leave all as it is).
    StepOutcome outcome = StepOutcome::kRun;
    auto failStaging = [&]() {
        // The staging folder was made by this save and holds nothing but its set files.
        if (outcome != StepOutcome::kCrash) RemoveSetFolder(staging, listName);
        return -1;
    };

    if ((outcome = Step(SaveStep::kRecover)) != StepOutcome::kRun || !RecoverFolderSwap(live, listName)) return -1;
    // The live folder always exists before a swap begins, so a staging folder found alone can
    // never be mistaken for a finished set.
    fs::create_directories(fs::path(live), ec);
    if (ec || !fs::is_directory(fs::path(live), ec)) return -1;

    if ((outcome = Step(SaveStep::kCreateStaging)) != StepOutcome::kRun) return -1;
    if (!FreeSwapName(staging, live, listName) || !FreeSwapName(retired, live, listName)) return -1;
    // A parent that takes no staging folder: the set goes into the live folder file by file.
    if (!fs::create_directory(fs::path(staging), ec)) return SaveSetInPlace(live, InPlaceFiles(live, listName));

    if ((outcome = Step(SaveStep::kWriteList)) != StepOutcome::kRun) return failStaging();
    const int n = WriteList(JoinPath(staging, listName), true);
    if (n < 0) return failStaging();
    std::vector<RowFileStamp> stamps;
    if (!StageRowFiles(live, staging, &stamps, &outcome)) return failStaging();

    if ((outcome = Step(SaveStep::kSyncStaging)) != StepOutcome::kRun) return failStaging();
    SyncFolder(staging);
    // Last into the staging folder: with the mark it is a complete set.
    if ((outcome = Step(SaveStep::kMarkStaging)) != StepOutcome::kRun || !WriteSetMark(staging)) return failStaging();
    const std::string newMark = ReadSetMark(staging);
    // The live folder is removed once retired, which only a marked folder ever is.
    if ((outcome = Step(SaveStep::kMarkLive)) != StepOutcome::kRun) return failStaging();
    if (!HasSetMark(live) && !WriteSetMark(live)) return failStaging();

    if ((outcome = Step(SaveStep::kRetireOld)) != StepOutcome::kRun) return failStaging();
    if (!RenameNoReplace(live, retired)) {
        // A live folder that cannot be renamed (a mount point) takes the set file by file.
        RemoveSetFolder(staging, listName);
        return SaveSetInPlace(live, InPlaceFiles(live, listName));
    }

    outcome = Step(SaveStep::kPromoteNew);
    const bool promoted = outcome == StepOutcome::kRun && RenameNoReplace(staging, live);
    if (outcome == StepOutcome::kCrash) return -1;
    if (!promoted) {
        // Put the old set back; if even that fails, the next locked load or save finishes the swap.
        if (RenameNoReplace(retired, live)) RemoveSetFolder(staging, listName);
        return -1;
    }
    SyncFolder(ParentFolderOf(live));
    RememberSavedSet(live, newMark, stamps);

    // The new set is in place. Whatever of the rest does not happen here, the next locked load
    // or save does; the save itself has succeeded.
    outcome = Step(SaveStep::kCarryOthers);
    if (outcome == StepOutcome::kCrash) return n;
    if (outcome == StepOutcome::kFail || !CarryOtherEntries(retired, live, listName)) {
        DebugLog(kStoreLog, "Carry Err: %s->%s", retired.c_str(), live.c_str());
        return n;
    }
    outcome = Step(SaveStep::kRemoveOld);
    if (outcome == StepOutcome::kCrash) return n;
    if (outcome == StepOutcome::kFail || !RemoveSetFolder(retired, listName))
        DebugLog(kStoreLog, "Delete Err: %s", retired.c_str());
    return n;
}

bool CSectInfo::StageRowFiles(const std::string& live, const std::string& staging, std::vector<RowFileStamp>* stamps,
                              StepOutcome* outcome) {
    // Files of the set on disk stand in for boxes only while it is the set they were read from or
    // saved to; any other save since gave it another mark.
    const bool sameSet = !m_sSavedMark.empty() && m_sSavedSet == live && ReadSetMark(live) == m_sSavedMark;
    bool tryLink = m_bHardLinks;
    int number = 0;
    for (const auto& sect : m_ppSects) {
        if (!sect) continue;
        const std::string target = RowFilePath(staging, number++);
        const std::string source = ReusableRowFile(*sect, live, sameSet);
        if (source.empty()) {
            if ((*outcome = Step(SaveStep::kWriteRows)) != StepOutcome::kRun) return false;
            if (WriteRowFile(*sect, target, true) < 0) return false;
        } else {
            // Under its new number when the box moved: the link is only a new name for the file.
            if ((*outcome = Step(SaveStep::kLinkRows)) != StepOutcome::kRun) return false;
            bool linked = false;
            if (!LinkOrCopyFile(source, target, tryLink, &linked)) {
                DebugLog(kStoreLog, "File Copy Error : %s->%s", source.c_str(), target.c_str());
                return false;
            }
            tryLink = linked;  // a file system without links fails every one: copy the rest at once
        }
        RowFileStamp stamp;
        if (!ReadRowFileStamp(target, &stamp)) stamp.size = -1;
        stamps->push_back(stamp);
    }
    return true;
}

std::string CSectInfo::ReusableRowFile(const Sect& sect, const std::string& live, bool sameSet) const {
    if (!sameSet || sect.savedFile < 0) return {};
    const std::string path = RowFilePath(live, sect.savedFile);
    RowFileStamp now;
    const int64_t bytes = static_cast<int64_t>(sect.rows.size()) * static_cast<int64_t>(sizeof(MediaRow));
    if (!ReadRowFileStamp(path, &now) || now != sect.savedStamp || now.size != bytes) return {};
    return path;
}

void CSectInfo::RememberSavedSet(const std::string& live, const std::string& mark, const std::vector<RowFileStamp>& stamps) {
    m_sSavedSet = live;
    m_sSavedMark = mark;
    std::size_t number = 0;
    for (const auto& sect : m_ppSects) {
        if (!sect) continue;
        const RowFileStamp& stamp = stamps[number];
        sect->savedFile = stamp.size >= 0 ? static_cast<int>(number) : -1;
        sect->savedStamp = stamp;
        ++number;
    }
}

int CSectInfo::LoadSetFrom(const std::string& folder, const std::string& listName) {
    // Whatever a box remembered of an earlier set does not hold for this one.
    for (const auto& sect : m_ppSects)
        if (sect) sect->RowsChanged();
    const std::string listPath = JoinPath(folder, listName);
    if (!Exists(listPath)) return 0;
    FilePtr file = OpenFile(listPath, "rb");
    if (!file) return -1;
    int i = 0;
    for (; i < m_nSectMax; ++i) {
        SectHeader header;
        if (std::fread(&header, sizeof(SectHeader), 1, file.get()) != 1) break;
        TerminateTexts(header);
        // The box that stood at this position is replaced; its row blocks take the new rows.
        auto& entry = m_ppSects[static_cast<std::size_t>(i)];
        if (!entry) entry = std::make_unique<Sect>();
        entry->header = header;
        entry->rows.Reset();
        entry->firstMaybeFree = 0;
        entry->pathIndex.Invalidate();
        // A missing row file leaves the box empty.
        RowFileStamp stamp;
        LoadRowFile(*entry, RowFilePath(folder, i), &stamp);
        if (stamp.size >= 0) {
            entry->savedFile = i;
            entry->savedStamp = stamp;
        }
        BoxChanged(i);
    }
    return i;
}

int CSectInfo::iLoadSects(const char* path) {
    if (!path || !*path || m_ppSects.empty()) return -1;
    const std::string listPath = path;
    m_sDataFolder = ParentFolderOf(listPath);
    const std::string listName = fs::path(listPath).filename().string();
    const std::string live = SwapTargetOf(m_sDataFolder);
    int boxes = 0, reached = 0;
    std::string settledMark;
    for (int attempt = 0; attempt < kUnlockedReadTries; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(kUnlockedReadPause);
        // Every save gives the new set a mark with a new id: the same folder with the same mark
        // after the read means no save replaced the set meanwhile.
        const std::string folder = FolderHoldingTheSet(live);
        const std::string mark = ReadSetMark(folder);
        boxes = LoadSetFrom(folder, listName);
        reached = std::max(reached, boxes);
        if (FolderHoldingTheSet(live) == folder && ReadSetMark(folder) == mark) {
            settledMark = mark;
            break;
        }
    }
    // A staged or retired set read between a swap's renames becomes the live one unchanged.
    m_sSavedSet = live;
    m_sSavedMark = settledMark;
    // An earlier try that read a longer list left boxes of a set that is gone.
    for (int i = std::max(boxes, 0); i < reached; ++i) {
        m_ppSects[static_cast<std::size_t>(i)].reset();
        BoxChanged(i);
    }
    return boxes;
}

int CSectInfo::iLoadSects(const char* path, const DataFolderLock& lock) {
    if (!path || !*path || m_ppSects.empty()) return -1;
    const std::string listPath = path;
    if (!lock.Guards(ParentFolderOf(listPath))) return -1;
    m_sDataFolder = ParentFolderOf(listPath);
    const std::string listName = fs::path(listPath).filename().string();
    const std::string live = SwapTargetOf(m_sDataFolder);
    RecoverFolderSwap(live, listName);
    const std::string folder = FolderHoldingTheSet(live);
    m_sSavedSet = live;
    m_sSavedMark = ReadSetMark(folder);
    return LoadSetFrom(folder, listName);
}
