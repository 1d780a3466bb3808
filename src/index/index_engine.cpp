/*
 * Turns files into rows of the store's current box and lines of the list, for three kinds of run:
 * a folder walked twice (count, then index), a list of dropped paths, and a refresh of the box's
 * lines. The worker probes files itself and reaches the store, list and status only through
 * OnOwner and Status, which stop for the rest of the run once the owner is gone. Rows it makes
 * wait in m_gathered until HandOverRows passes them to the owner in batches. RunIndexing resets
 * the per-run state (m_knownKeys, m_tally, m_progress, m_block, m_ownerGone) that every stage it
 * dispatches to then reads and updates.
 */
#include "index/index_engine.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/box_summary.h"
#include "app/format_text.h"
#include "diag/debug_log.h"
#include "index/index_tally.h"
#include "index/refresh_rule.h"
#include "platform/paths.h"
#include "platform/file_status.h"
#include "store/build_media_row.h"
#include "store/row_path_index.h"
#include "store/sect_info.h"

namespace {

constexpr const char* kEngineLog = "debug.log";

// The dropped-files mode reads at most this many entries of the extension list.
constexpr std::size_t kMaxDropEntries = 59;

// Only A to Z are folded; every other byte passes unchanged, so non-ASCII text is compared as it
// stands.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

// Splits kMediaExtensions at ';' into at most kMaxDropEntries entries, in list order. An empty
// entry ends the list: "a;;b" yields only "a", while "a;b;" yields "a" and "b" and then stops on
// the empty rest.
std::vector<std::string> DropEntries() {
    std::vector<std::string> entries;
    std::string_view rest = kMediaExtensions;
    while (!rest.empty() && entries.size() < kMaxDropEntries) {
        const std::size_t cut = rest.find(';');
        if (cut == 0) break;
        entries.emplace_back(rest.substr(0, cut));
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    return entries;
}

// Writes into a 128-byte buffer; snprintf cuts longer output to 127 characters.
std::string Format(const char* format, int value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A relaxed load is enough here because the flag is only polled to end a run early and orders no
// other data.
bool Stopped(const IndexRunBlock& block) { return block.iStop.load(std::memory_order_relaxed) != 0; }

}  // namespace

// Rebuilds and lowers the entry list on each call. For an entry e, the path matches when ".e"
// occurs in the lowered path at an index above 0, taking the last occurrence. Example:
// "C:/Music/Song.MP3" lowers to a path holding ".mp3" at 13, so "mp3" is returned if it is in the
// list. A path of just ".mp3" finds it only at 0 and gives nothing.
std::string DroppedFileExtension(const std::string& path) {
    const std::string lowered = Lowered(path);
    for (const std::string& entry : DropEntries()) {
        const std::size_t at = lowered.rfind("." + entry);
        if (at != std::string::npos && at > 0) return entry;
    }
    return {};
}

CIndexEngine::CIndexEngine(CSectInfo& store, IndexListSink& list, IndexStatusSink& status,
                           std::shared_ptr<IndexOwner> owner)
    : m_store(store), m_list(list), m_status(status), m_owner(std::move(owner)) {}

// Once Call reports the owner gone, m_ownerGone stays set until the next RunIndexing, so later
// calls skip the owner without trying again. The result is true only when the work ran.
bool CIndexEngine::OnOwner(const std::function<void()>& work) {
    if (m_ownerGone) return false;
    if (!m_owner->Call(work)) m_ownerGone = true;
    return !m_ownerGone;
}

// The text is copied into the posted work, so it outlives this call. Status is skipped once the
// owner is gone, and whether the worker waits depends on the owner's Post.
void CIndexEngine::Status(const std::string& text) {
    if (m_ownerGone) return;
    m_owner->Post([this, text] { m_status.ShowStatus(text); });
}

bool CIndexEngine::Ending(const IndexRunBlock& block) const { return m_ownerGone || Stopped(block); }

// Sends four progress calls in a fixed order: mode, total, caption, then position 0. A sink
// therefore sees the new scale before the first position.
void CIndexEngine::StartStage(int mode, int64_t total, const char* caption) {
    m_progress->OnProgress(kProgressMode, mode, {});
    m_progress->OnProgress(kProgressTotal, total, {});
    m_progress->OnProgress(kProgressCaption, 0, caption);
    m_progress->OnProgress(kProgressPosition, 0, {});
}

// The engine is reused across runs, so all per-run state is reset first. m_tally is cleared here
// too, which is why it reads zero after a refresh.
void CIndexEngine::RunIndexing(IndexRunBlock& block, IndexProgressSink& progress) {
    m_progress = &progress;
    m_block = &block;
    m_ownerGone = false;
    m_knownKeys.clear();
    m_gathered.clear();
    m_tally = IndexTally{};
    m_lastHandOver = std::chrono::steady_clock::now();
    // This first owner call takes a snapshot of the path keys of the box's live rows. IndexOneFile
    // can then treat any key outside this set as new without asking the owner.
    OnOwner([&] {
        m_list.BeginRun();
        const int box = m_store.iGetCurSect();
        for (int slot = 0; slot < m_store.iGetSlotCount(box); ++slot)
            if (const MediaRow* row = m_store.pGetRow(box, slot); row && IsLiveRow(*row)) m_knownKeys.insert(RowPathKey(*row));
    });
    switch (block.iMode) {
        case kIndexFolder: RunFolder(block); break;
        case kIndexDrop: RunDrop(block); break;
        case kIndexRefresh: RunRefresh(block); break;
        // An unknown mode only closes the progress, so the sink is still closed.
        default: progress.OnProgress(kProgressClose, 0, {}); break;
    }
    // This call is skipped once the owner is gone. Otherwise a folder or drop run shows the tally
    // with the summary, and a refresh shows only the summary.
    OnOwner([&] {
        m_list.EndRun();
        if (block.iMode == kIndexFolder || block.iMode == kIndexDrop)
            m_status.ShowStatus(RunEndText());
        else
            ShowBoxSummary();
    });
    // These are cleared so nothing outside a run reaches the caller's progress sink or block.
    m_progress = nullptr;
    m_block = nullptr;
    m_knownKeys.clear();
}

// Pass 0 only counts and posts a status line at every tenth file (10, 20, 30 and so on). Pass 1
// moves the progress to the walk's running count and indexes the file. Returning 0 tells the walk
// to stop, and that happens only when the owner is gone; the stop flag reaches the walk
// separately.
int CIndexEngine::OnFoundMediaFile(FindFileRecord& record) {
    if (record.iPass == 0) {
        if (record.nTotal > 0 && record.nTotal % 10 == 0) Status(Format(kStatusFoundFormat, record.nTotal));
        return m_ownerGone ? 0 : 1;
    }
    if (m_progress) m_progress->OnProgress(kProgressPosition, record.nTotal, {});
    IndexOneFile(record.sPath);
    return m_ownerGone ? 0 : 1;
}

std::unique_ptr<MediaRow> CIndexEngine::MakeRow(const std::string& name, const std::string& folder, int addedOrder,
                                                RowRefusal* why) {
    // The replacement maker gives no reason for a failure, so a null row from it is reported as
    // kUnreadable.
    if (!m_rowMaker) return MakeMediaRow(name.c_str(), folder.c_str(), addedOrder, why);
    std::unique_ptr<MediaRow> row = m_rowMaker(name.c_str(), folder.c_str(), addedOrder);
    if (why) *why = row ? RowRefusal::kNone : RowRefusal::kUnreadable;
    return row;
}

void CIndexEngine::IndexOneFile(const std::string& path) {
    std::string name, folder;
    // A path that SplitPath cannot split is dropped without being counted.
    if (!SplitPath(path, &name, &folder)) return;
    // A file the box already holds is not probed again. A path whose key the box did not hold
    // at the start is new; one whose key it held is asked about.
    if (m_knownKeys.count(PathKey(path))) {
        // The snapshot may be stale, so the owner checks the box by path. wanted is true only when
        // the box exists and holds no row at this path.
        bool wanted = false;
        if (!OnOwner([&] {
                const int box = m_store.iGetCurSect();
                wanted = m_store.pGetSect(box) && m_store.iFindRow(path, box) < 0;
            }))
            return;
        if (!wanted) {
            ++m_tally.alreadyInBox;
            return;
        }
    }
    RowRefusal why = RowRefusal::kNone;
    // The added order -1 is a placeholder; HandOverRows sets the real order when the row is
    // stored.
    std::unique_ptr<MediaRow> row = MakeRow(name, folder, -1, &why);
    if (!row) {
        CountRefusal(why, path);
        return;
    }
    m_gathered.push_back(GatheredRow{path, std::move(row)});
    constexpr std::size_t kMostGathered = 1024;
    // Rows are handed over when the owner gathers nothing (window 0), when 1024 rows are waiting,
    // or when the window has passed since the last hand-over. Otherwise the row waits for a later
    // file or for the run's final HandOverRows.
    const auto window = m_owner->GatherWindow();
    if (window.count() <= 0 || m_gathered.size() >= kMostGathered ||
        std::chrono::steady_clock::now() - m_lastHandOver >= window)
        HandOverRows();
}

void CIndexEngine::HandOverRows() {
    // The time is stamped before the empty check, so the window counts from this call even when
    // nothing is handed over.
    m_lastHandOver = std::chrono::steady_clock::now();
    if (m_gathered.empty()) return;
    // Rows probed after a stop are not added: the run ends with what it had.
    if (m_block && Stopped(*m_block) && m_owner->GatherWindow().count() > 0) {
        m_gathered.clear();
        return;
    }
    OnOwner([&] {
        const int box = m_store.iGetCurSect();
        // With no current box nothing is stored, and the gathered rows are still dropped below.
        if (!m_store.pGetSect(box)) return;
        const int lines = m_list.iGetLineCount();
        std::vector<int> stored;
        for (GatheredRow& gathered : m_gathered) {
            // Looked at again: the owner may have changed the box while the file was probed.
            if (m_store.iFindRow(gathered.path, box) >= 0) {
                ++m_tally.alreadyInBox;
                continue;
            }
            // Orders continue from the list's line count and count only rows actually stored. With
            // 5 lines and three rows stored, the rows get 5, 6 and 7; a duplicate skipped above
            // takes no number, and after a full-box refusal the next row reuses that number.
            gathered.row->iAddedOrder = lines + static_cast<int>(stored.size());
            const int slot = m_store.iStoreRow(box, std::move(gathered.row), -1);
            // A negative slot is counted as a full box, and that row is not shown.
            if (slot >= 0) {
                stored.push_back(slot);
            } else {
                ++m_tally.boxFull;
                DebugLog(kEngineLog, "Box Full : %s", gathered.path.c_str());
            }
        }
        m_tally.added += static_cast<int>(stored.size());
        // All stored slots reach the list in one call, in the order they were stored.
        m_list.AppendRows(box, stored);
    });
    m_gathered.clear();
}

void CIndexEngine::RunFolder(IndexRunBlock& block) {
    Status(kStatusFinding);
    // Busy mode while counting: the total is not known yet.
    StartStage(0, 100, kCaptionFinding);
    FindFileRecord record;
    record.iPass = 0;
    auto callback = [this](FindFileRecord& r) { return OnFoundMediaFile(r); };
    // The result is either the number of files found or one of kWalkNotFolder and kWalkTooLong.
    // Each of these two codes is counted once here.
    const int count = WalkMediaFiles(block.sFolder, kMediaExtensions, 0, block.iRecurse, &block.iStop, callback, record);
    if (count == kWalkNotFolder) {
        DebugLog(kEngineLog, "Folder Unreadable : %s", block.sFolder.c_str());
        ++m_tally.unreadable;
    } else if (count == kWalkTooLong) {
        DebugLog(kEngineLog, "Path Too Long : %s", block.sFolder.c_str());
        ++m_tally.pathTooLong;
    }
    // The indexing pass runs only when files were found and the run is not ending. The first
    // pass's count becomes the progress total.
    if (count > 0 && !Ending(block)) {
        Status(kStatusAnalysing);
        StartStage(1, count, kCaptionIndexing);
        // The indexing pass meets the same folders again and counts them afresh.
        record.nTotal = 0;
        record.nUnreadableFolders = 0;
        record.nTooLong = 0;
        record.iPass = 1;
        WalkMediaFiles(block.sFolder, kMediaExtensions, 0, block.iRecurse, &block.iStop, callback, record);
        HandOverRows();
    }
    // When the second pass did not run, record still holds the counting pass's folder counts, so
    // those are the ones added.
    m_tally.unreadable += record.nUnreadableFolders;
    m_tally.pathTooLong += record.nTooLong;
    // The progress is closed on every path, including a stop or a failed walk.
    m_progress->OnProgress(kProgressClose, 0, {});
}

void CIndexEngine::RunDrop(IndexRunBlock& block) {
    Status(kStatusAnalysing);
    const int count = static_cast<int>(block.droppedPaths.size());
    StartStage(1, count, kCaptionIndexing);
    for (int i = 0; i < count && !Ending(block); ++i) {
        const std::string& path = block.droppedPaths[static_cast<std::size_t>(i)];
        // Position i is set before file i is examined, so the last position shown is count - 1.
        m_progress->OnProgress(kProgressPosition, i, {});
        // Dropped folders are not indexed; nor are pipes, devices and sockets, which no probe can read.
        if (!IsRegularFile(path.c_str())) {
            std::error_code ec;
            // A path that exists but is not a regular file counts as not media. A path that does
            // not exist, or whose check fails, counts as unreadable.
            CountRefusal(std::filesystem::exists(std::filesystem::path(path), ec) ? RowRefusal::kNotMedia
                                                                                   : RowRefusal::kUnreadable,
                         path);
            continue;
        }
        if (DroppedFileExtension(path).empty()) {
            CountRefusal(RowRefusal::kNotMedia, path);
            continue;
        }
        IndexOneFile(path);
    }
    // This flushes the rows still gathered when the loop ends, whether it completed or was
    // stopped.
    HandOverRows();
    m_progress->OnProgress(kProgressClose, 0, {});
}

namespace {

// What the refresh needs of one line, copied out on the owner's thread.
struct RefreshLine {
    // -1 marks a line that had no row to refresh.
    int slot = -1;
    MediaRow row{};
};

}  // namespace

void CIndexEngine::RunRefresh(IndexRunBlock& block) {
    Status(kStatusRefreshing);
    int box = -1;
    int count = 0;
    bool haveBox = false;
    // The context is built on the owner's thread for this box, then used by JudgeRowFile and
    // JudgeFailedRebuild on the worker.
    RefreshContext context;
    // The refresh ends at once, closing the progress, when the owner is gone or there is no
    // current box.
    if (!OnOwner([&] {
            box = m_store.iGetCurSect();
            haveBox = m_store.pGetSect(box) != nullptr;
            if (haveBox) count = m_list.iGetLineCount();
            if (haveBox) context = MakeRefreshContext(m_store, box);
        }) ||
        !haveBox) {
        m_progress->OnProgress(kProgressClose, 0, {});
        return;
    }
    StartStage(1, count, kCaptionIndexing);
    int unreachable = 0;  // lines kept because their files could not be examined
    // From the last line up, so deleting a line never moves a line still to be checked.
    for (int n = count - 1, k = 0; n >= 0 && !Ending(block); --n, ++k) {
        // n walks the lines downward while k counts up from 0, so the progress rises as lines are
        // checked.
        m_progress->OnProgress(kProgressPosition, k, {});
        RefreshLine line;
        // The row is copied so that judging and probing the file happen on the worker without
        // touching the store.
        if (!OnOwner([&] {
                line.slot = m_list.iGetLineSlot(n);
                const MediaRow* row = m_store.pGetRow(box, line.slot);
                if (line.slot < 0 || !row) {
                    line.slot = -1;
                    return;
                }
                line.row = *row;
            }))
            break;
        if (line.slot < 0) continue;
        // A line is changed only while it still shows the row it showed when it was read.
        auto stillThere = [&] { return m_list.iGetLineSlot(n) == line.slot && m_store.iGetCurSect() == box; };
        const RefreshVerdict verdict = JudgeRowFile(line.row, context);
        if (verdict == RefreshVerdict::kUnchanged) continue;
        if (verdict == RefreshVerdict::kUnreachable) {
            ++unreachable;
            continue;
        }
        if (verdict == RefreshVerdict::kGone) {
            // The results of this call and the update below are not checked. A gone owner is
            // caught by Ending at the next turn of the loop.
            OnOwner([&] {
                if (stillThere()) m_list.DeleteLine(n);
            });
            continue;
        }
        // Both fields are fixed-size arrays read with strnlen, so a field with no terminator is
        // bounded by its size.
        const std::string name(line.row.sFileName, strnlen(line.row.sFileName, sizeof line.row.sFileName));
        const std::string path =
            JoinPath(std::string_view(line.row.sDirectory, strnlen(line.row.sDirectory, sizeof line.row.sDirectory)), name);
        std::string folder;
        // A path that cannot be split leaves its line as it is.
        if (!SplitPath(path, nullptr, &folder)) continue;
        // The changed file is probed again into its own slot; its order of adding becomes its line.
        std::unique_ptr<MediaRow> row = MakeRow(name, folder, n);
        // A file that cannot be read now keeps its line, as a drive that went away does.
        if (!row && JudgeFailedRebuild(line.row, context) == RefreshVerdict::kUnreachable) {
            ++unreachable;
            continue;
        }
        OnOwner([&] {
            if (!stillThere()) return;
            // A null row here is one whose failure was not judged unreachable, or the store
            // refused the same slot. In either case the line is deleted.
            if (!row || m_store.iStoreRow(box, std::move(row), line.slot) < 0)
                m_list.DeleteLine(n);
            else
                m_list.ShowRow(box, line.slot, n);
        });
    }
    // A single debug-log line gives the number of kept lines, and it is written only when that
    // number is above zero.
    if (unreachable > 0) DebugLog(kEngineLog, kLogKeptUnreachableFormat, unreachable);
    m_progress->OnProgress(kProgressClose, 0, {});
}

// Each refusal increments its tally field and logs the path. kNone means a row was made, so
// nothing is counted.
void CIndexEngine::CountRefusal(RowRefusal why, const std::string& path) {
    switch (why) {
        case RowRefusal::kTooLong:
            ++m_tally.pathTooLong;
            DebugLog(kEngineLog, "Path Too Long : %s", path.c_str());
            break;
        case RowRefusal::kUnreadable:
            ++m_tally.unreadable;
            DebugLog(kEngineLog, "Unreadable : %s", path.c_str());
            break;
        case RowRefusal::kNotMedia:
            ++m_tally.notMedia;
            DebugLog(kEngineLog, "Not Media : %s", path.c_str());
            break;
        case RowRefusal::kNone: break;
    }
}

// The tally text and the box summary are joined by ". ".
std::string CIndexEngine::RunEndText() const { return IndexTallyText(m_tally) + ". " + BoxSummaryText(); }

// The :: prefix calls the free function of the same name rather than this member, passing the
// list's line count.
std::string CIndexEngine::BoxSummaryText() const { return ::BoxSummaryText(m_store, m_list.iGetLineCount()); }

void CIndexEngine::ShowBoxSummary() { m_status.ShowStatus(BoxSummaryText()); }
