// The indexing run without its windows: folder indexing (a counting walk, then an indexing
// walk), dropped files and the refresh of the current box, each turning files into rows of the
// store's current box and lines of the list, with progress, status texts and a stop flag.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "index/index_owner.h"
#include "store/build_media_row.h"
#include "store/media_row.h"
#include "index/index_sinks.h"
#include "index/index_tally.h"
#include "index/walk.h"

class CSectInfo;

enum IndexMode : int { kIndexFolder = 1, kIndexDrop = 2, kIndexRefresh = 3 };

// Status-line texts of a run.
inline constexpr const char* kStatusFinding = "미디어 파일을 검색중입니다.";
inline constexpr const char* kStatusFoundFormat = "%d개의 미디어 파일을 찾았습니다.";
inline constexpr const char* kStatusAnalysing = "미디어 파일을 분석중입니다.";
inline constexpr const char* kStatusRefreshing = "미디어파일의 변경사항을 검색중입니다.";
inline constexpr const char* kStatusSummaryFormat = "%d file(s), %s.";
inline constexpr const char* kStatusEmptyBox = "미디어 파일을 추가하십시오.";
// The debug-log line of a refresh that kept lines whose files it could not reach.
inline constexpr const char* kLogKeptUnreachableFormat = "Refresh Kept Unreachable : %d";
// Progress captions.
inline constexpr const char* kCaptionFinding = "FINDING MEDIA FILES ...";
inline constexpr const char* kCaptionIndexing = "INDEXING MEDIA FILES ...";

// One run's parameters. iStop is set to 1 by whoever wants the run to end (Cancel); the worker
// polls it between files.
struct IndexRunBlock {
    std::atomic<int> iStop{0};
    int iMode = 0;
    std::string sFolder;                    // mode 1
    int iRecurse = 0;                       // mode 1: include subfolders
    std::vector<std::string> droppedPaths;  // mode 2
};

// The store, the list and the status line are touched only through the owner: the worker body
// probes files on its own thread and hands each finished row to the owner's thread, where the
// duplicate check, the store and the list line happen. The progress sink is called from the
// worker (a window posts what it gets).
class CIndexEngine {
public:
    CIndexEngine(CSectInfo& store, IndexListSink& list, IndexStatusSink& status,
                 std::shared_ptr<IndexOwner> owner = std::make_shared<DirectIndexOwner>());

    // The worker body: runs the block's mode to its end (or to the stop flag, or until the owner
    // is gone), closes the progress with code 3 and shows the box summary.
    void RunIndexing(IndexRunBlock& block, IndexProgressSink& progress);
    // How a file becomes a row on the worker: MakeMediaRow unless replaced (tests stand in a probe
    // that blocks, as one reading from a stalled share does). Set before a run starts.
    using RowMaker = std::function<std::unique_ptr<MediaRow>(const char* name, const char* folder, int addedOrder)>;
    void SetRowMaker(RowMaker maker) { m_rowMaker = std::move(maker); }
    // The walk's callback during a folder run: pass 0 counts, pass 1 indexes. Goes on (1) until
    // the owner is gone (0).
    int OnFoundMediaFile(FindFileRecord& record);
    // "N file(s), SIZE." for the current box, or the text asking for files. Owner thread only.
    std::string BoxSummaryText() const;
    void ShowBoxSummary();
    // What the last folder or drop run did with the files it met (zero after a refresh).
    const IndexTally& LastTally() const { return m_tally; }
    // The status line at the end of a folder or drop run: the tally, then the box summary.
    std::string RunEndText() const;

private:
    void RunFolder(IndexRunBlock& block);
    void RunDrop(IndexRunBlock& block);
    void RunRefresh(IndexRunBlock& block);
    void StartStage(int mode, int64_t total, const char* caption);
    // Probes one file; its row is stored in the current box and shown on the owner's thread, at
    // once or with the rows gathered before it (IndexOwner::GatherWindow).
    void IndexOneFile(const std::string& path);
    std::unique_ptr<MediaRow> MakeRow(const std::string& name, const std::string& folder, int addedOrder,
                                      RowRefusal* why = nullptr);
    // Hands the gathered rows to the owner: each is stored and shown unless the box holds its
    // path by now. After a stop nothing more is added.
    void HandOverRows();
    // Runs `work` on the owner's thread; false (and the run is ending) when the owner is gone.
    bool OnOwner(const std::function<void()>& work);
    void Status(const std::string& text);
    // Counts a file that gave no row, and names it in the debug log.
    void CountRefusal(RowRefusal why, const std::string& path);
    bool Ending(const IndexRunBlock& block) const;

    CSectInfo& m_store;
    IndexListSink& m_list;
    IndexStatusSink& m_status;
    std::shared_ptr<IndexOwner> m_owner;
    IndexProgressSink* m_progress = nullptr;  // during a run
    // The path keys of the box's rows when the run began, so the worker can tell a new file
    // without a call to the owner; a key found here is confirmed with the owner.
    std::unordered_set<uint64_t> m_knownKeys;
    struct GatheredRow {
        std::string path;
        std::unique_ptr<MediaRow> row;
    };
    std::vector<GatheredRow> m_gathered;
    IndexTally m_tally;  // counted on the worker and, while it waits, on the owner's thread
    std::chrono::steady_clock::time_point m_lastHandOver;
    const IndexRunBlock* m_block = nullptr;  // during a run
    bool m_ownerGone = false;                 // during a run
    RowMaker m_rowMaker;
};

// The dropped-files mode's extension rule: the first entry of the media extension list for which
// the path holds "." and the entry (letters without regard to case), searched from the end, after
// the path's first character. The entry, or "" when none.
std::string DroppedFileExtension(const std::string& path);
