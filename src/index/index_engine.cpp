#include "index/index_engine.h"

#include <cstdio>
#include <cstring>

#include "app/format_text.h"
#include "diag/debug_log.h"
#include "index/refresh_rule.h"
#include "platform/paths.h"
#include "probe/file_io.h"
#include "store/build_media_row.h"
#include "store/sect_info.h"

namespace {

constexpr const char* kEngineLog = "debug.log";

// The dropped-files mode reads at most this many entries of the extension list.
constexpr std::size_t kMaxDropEntries = 59;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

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

std::string Format(const char* format, int value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

bool Stopped(const IndexRunBlock& block) { return block.iStop.load(std::memory_order_relaxed) != 0; }

}  // namespace

std::string DroppedFileExtension(const std::string& path) {
    const std::string lowered = Lowered(path);
    for (const std::string& entry : DropEntries()) {
        const std::size_t at = lowered.rfind("." + entry);
        if (at != std::string::npos && at > 0) return entry;
    }
    return {};
}

CIndexEngine::CIndexEngine(CSectInfo& store, IndexListSink& list, IndexStatusSink& status)
    : m_store(store), m_list(list), m_status(status) {}

void CIndexEngine::StartStage(int mode, int64_t total, const char* caption) {
    m_progress->OnProgress(kProgressMode, mode, {});
    m_progress->OnProgress(kProgressTotal, total, {});
    m_progress->OnProgress(kProgressCaption, 0, caption);
    m_progress->OnProgress(kProgressPosition, 0, {});
}

void CIndexEngine::RunIndexing(IndexRunBlock& block, IndexProgressSink& progress) {
    m_progress = &progress;
    m_list.BeginRun();
    switch (block.iMode) {
        case kIndexFolder: RunFolder(block); break;
        case kIndexDrop: RunDrop(block); break;
        case kIndexRefresh: RunRefresh(block); break;
        default: progress.OnProgress(kProgressClose, 0, {}); break;
    }
    m_list.EndRun();
    ShowBoxSummary();
    m_progress = nullptr;
}

int CIndexEngine::OnFoundMediaFile(FindFileRecord& record) {
    if (record.iPass == 0) {
        if (record.nTotal > 0 && record.nTotal % 10 == 0) Status(Format(kStatusFoundFormat, record.nTotal));
        return 1;
    }
    if (m_progress) m_progress->OnProgress(kProgressPosition, record.nTotal, {});
    IndexOneFile(record.sPath);
    return 1;
}

void CIndexEngine::IndexOneFile(const std::string& path) {
    std::string name, folder;
    if (!SplitPath(path, &name, &folder)) return;
    const int box = m_store.iGetCurSect();
    if (!m_store.pGetSect(box)) return;
    const int slot = BuildMediaRow(m_store, box, name.c_str(), folder.c_str(), m_list.iGetLineCount(), -1);
    if (slot >= 0) m_list.ShowRow(box, slot, -1);
}

void CIndexEngine::RunFolder(IndexRunBlock& block) {
    Status(kStatusFinding);
    // Busy mode while counting: the total is not known yet.
    StartStage(0, 100, kCaptionFinding);
    FindFileRecord record;
    record.iPass = 0;
    auto callback = [this](FindFileRecord& r) { return OnFoundMediaFile(r); };
    const int count = WalkMediaFiles(block.sFolder, kMediaExtensions, 0, block.iRecurse, &block.iStop, callback, record);
    if (count > 0 && !Stopped(block)) {
        Status(kStatusAnalysing);
        StartStage(1, count, kCaptionIndexing);
        record.nTotal = 0;
        record.iPass = 1;
        WalkMediaFiles(block.sFolder, kMediaExtensions, 0, block.iRecurse, &block.iStop, callback, record);
    }
    m_progress->OnProgress(kProgressClose, 0, {});
}

void CIndexEngine::RunDrop(IndexRunBlock& block) {
    Status(kStatusAnalysing);
    const int count = static_cast<int>(block.droppedPaths.size());
    StartStage(1, count, kCaptionIndexing);
    for (int i = 0; i < count && !Stopped(block); ++i) {
        const std::string& path = block.droppedPaths[static_cast<std::size_t>(i)];
        m_progress->OnProgress(kProgressPosition, i, {});
        // Dropped folders are not indexed; nor are pipes, devices and sockets, which no probe can read.
        if (!IsRegularFile(path.c_str())) continue;
        if (DroppedFileExtension(path).empty()) continue;
        IndexOneFile(path);
    }
    m_progress->OnProgress(kProgressClose, 0, {});
}

void CIndexEngine::RunRefresh(IndexRunBlock& block) {
    Status(kStatusRefreshing);
    const int box = m_store.iGetCurSect();
    if (!m_store.pGetSect(box)) {
        m_progress->OnProgress(kProgressClose, 0, {});
        return;
    }
    const int count = m_list.iGetLineCount();
    StartStage(1, count, kCaptionIndexing);
    int unreachable = 0;  // lines kept because their files could not be examined
    // From the last line up, so deleting a line never moves a line still to be checked.
    for (int n = count - 1, k = 0; n >= 0 && !Stopped(block); --n, ++k) {
        m_progress->OnProgress(kProgressPosition, k, {});
        const int slot = m_list.iGetLineSlot(n);
        const MediaRow* row = m_store.pGetRow(box, slot);
        if (slot < 0 || !row) continue;
        const RefreshVerdict verdict = JudgeRowFile(*row);
        if (verdict == RefreshVerdict::kUnchanged) continue;
        if (verdict == RefreshVerdict::kUnreachable) {
            ++unreachable;
            continue;
        }
        if (verdict == RefreshVerdict::kGone) {
            m_list.DeleteLine(n);
            continue;
        }
        const std::string name(row->sFileName, strnlen(row->sFileName, sizeof row->sFileName));
        const std::string path = JoinPath(std::string_view(row->sDirectory, strnlen(row->sDirectory, sizeof row->sDirectory)), name);
        std::string folder;
        if (!SplitPath(path, nullptr, &folder)) continue;
        // The changed file is probed again into its own slot; its order of adding becomes its line.
        if (BuildMediaRow(m_store, box, name.c_str(), folder.c_str(), n, slot) >= 0)
            m_list.ShowRow(box, slot, n);
        else if (JudgeFailedRebuild(*m_store.pGetRow(box, slot)) == RefreshVerdict::kUnreachable)
            ++unreachable;
        else
            m_list.DeleteLine(n);
    }
    if (unreachable > 0) DebugLog(kEngineLog, kLogKeptUnreachableFormat, unreachable);
    m_progress->OnProgress(kProgressClose, 0, {});
}

std::string CIndexEngine::BoxSummaryText() const {
    const int lines = m_list.iGetLineCount();
    const int64_t size = m_store.llGetSectSize(m_store.iGetCurSect(), 0);
    if (lines <= 0 || size <= 0) return kStatusEmptyBox;
    char text[160];
    std::snprintf(text, sizeof text, kStatusSummaryFormat, lines, FormatSize(size).c_str());
    return text;
}

void CIndexEngine::ShowBoxSummary() { Status(BoxSummaryText()); }
