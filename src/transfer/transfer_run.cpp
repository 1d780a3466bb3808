#include "transfer/transfer_run.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/list_document.h"
#include "app/list_file_commands.h"
#include "diag/debug_log.h"
#include "fileops/file_ops.h"
#include "fileops/related_files.h"
#include "fileops/trash.h"
#include "store/media_row.h"
#include "store/row_path.h"
#include "transfer/chunked_copy.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

FileFacts FactsOf(const std::string& path) {
    FileFacts facts;
    std::error_code ec;
    const auto size = fs::file_size(fs::path(path), ec);
    if (!ec) facts.size = static_cast<int64_t>(size);
#if defined(_WIN32)
    const auto when = fs::last_write_time(fs::path(path), ec);
    if (!ec)
        facts.modified = std::chrono::system_clock::to_time_t(std::chrono::clock_cast<std::chrono::system_clock>(when));
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) facts.modified = st.st_mtime;
#endif
    return facts;
}

// The same file under two names (the same path, a link, or a name that differs only in case on a
// file system that ignores case): copying it onto itself would empty it.
bool SamePlace(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(fs::path(a), fs::path(b), ec) && !ec) return true;
    return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}

class RunProgress final : public IChunkProgress {
public:
    RunProgress(ITransferUi& ui, int64_t before) : m_ui(ui), m_before(before) {}
    bool OnChunk(int64_t copied, int64_t size) override {
        m_ui.OnProgress(m_before + copied, copied, size);
        return true;
    }

private:
    ITransferUi& m_ui;
    int64_t m_before;
};

}  // namespace

std::vector<TransferItem> CollectSelectedItems(const CListDocument& doc) {
    std::vector<TransferItem> items;
    for (int line : doc.GetSelectedLines()) {
        const MediaRow* row = doc.pGetLineRow(line);
        if (!row) continue;
        TransferItem item;
        item.sourcePath = RowFullPath(*row);
        item.fileName = RowFileName(*row);
        item.size = row->llFileSize;
        item.line = line;
        items.push_back(std::move(item));
    }
    return items;
}

int RemoveMovedLines(CListDocument& doc, TransferMode mode) {
    return mode == TransferMode::kMove ? RemoveMissingLines(doc, 1) : 0;
}

int64_t llTotalBytes(const std::vector<TransferItem>& items) {
    int64_t total = 0;
    for (const TransferItem& item : items) total += item.size;
    return total;
}

bool SameFileSystem(const std::string& a, const std::string& b) {
    auto existing = [](const std::string& path) {
        fs::path p(path);
        std::error_code ec;
        while (!p.empty() && !fs::exists(p, ec)) {
            if (p == p.parent_path()) break;
            p = p.parent_path();
        }
        return p;
    };
#if defined(_WIN32)
    const std::string ra = fs::absolute(existing(a)).root_name().string();
    const std::string rb = fs::absolute(existing(b)).root_name().string();
    return ra.size() == rb.size() && std::equal(ra.begin(), ra.end(), rb.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
#else
    struct stat sa {}, sb {};
    if (::stat(existing(a).c_str(), &sa) != 0 || ::stat(existing(b).c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev;
#endif
}

int64_t llNeededBytes(const std::vector<TransferItem>& items, TransferMode mode, const std::string& destFolder) {
    int64_t needed = 0;
    for (const TransferItem& item : items)
        if (mode == TransferMode::kCopy || !SameFileSystem(item.sourcePath, destFolder)) needed += item.size;
    return needed;
}

std::optional<uint64_t> FilesystemFreeSpace(const std::string& folder) {
    std::error_code ec;
    const fs::space_info info = fs::space(fs::path(folder), ec);
    if (ec) return std::nullopt;
    return static_cast<uint64_t>(info.available);
}

std::string DestinationPath(const std::string& folder, const std::string& fileName) {
    std::string path = folder;
    if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += fs::path::preferred_separator;
    path += fileName;
    return path;
}

CTransferRun::CTransferRun(TransferOptions options, std::vector<TransferItem> items, ITransferUi& ui,
                           const std::atomic<bool>& cancel, IFileWriterFactory* writers, ITrash* trash)
    : m_options(std::move(options)), m_items(std::move(items)), m_ui(ui), m_cancel(cancel), m_writers(writers),
      m_trash(trash) {}

void CTransferRun::Advance(int64_t bytes) {
    m_outcome.bytesDone += bytes;
    m_ui.OnProgress(m_outcome.bytesDone, 0, 0);
}

TransferOutcome CTransferRun::Run() {
    m_answerState = 0;
    for (const TransferItem& item : m_items) {
        if (Cancelled()) break;
        if (item.sourcePath.empty()) break;
        if (RunItem(item) == Step::kStop) {
            m_stopped = true;
            break;
        }
    }
    if (Cancelled())
        m_outcome.end = TransferOutcome::End::kCancelled;
    else if (m_stopped)
        m_outcome.end = TransferOutcome::End::kStopped;
    return m_outcome;
}

CTransferRun::Step CTransferRun::Fail(const TransferItem& item) {
    if (Cancelled()) return Step::kStop;
    if (!m_ui.AskContinueAfterError(m_options.mode)) return Step::kStop;
    Advance(item.size);
    return Step::kNext;
}

CTransferRun::Step CTransferRun::RunItem(const TransferItem& item) {
    const std::string& source = item.sourcePath;
    m_ui.OnFileStarted(item.fileName, item.size);
    const std::string destination = DestinationPath(m_options.destFolder, item.fileName);
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(source), ec) || SamePlace(source, destination)) {
        Advance(item.size);
        return Step::kNext;
    }
    if (PathExists(destination) && m_answerState <= 1) {
        const OverwriteAnswer answer = m_ui.AskOverwrite(item.fileName, FactsOf(destination), FactsOf(source));
        DebugLog(nullptr, "iReturn:%d", static_cast<int>(answer));
        switch (answer) {
            case OverwriteAnswer::kCancel: return Step::kStop;
            case OverwriteAnswer::kYes: m_answerState = 1; break;
            case OverwriteAnswer::kYesToAll: m_answerState = 2; break;
            case OverwriteAnswer::kNo: m_answerState = -1; break;
        }
    }
    if (m_answerState < 0) {
        // No answers for this one file; the next conflict asks again.
        m_answerState = 0;
        Advance(item.size);
        return Step::kNext;
    }
    if (Cancelled()) return Step::kStop;

    if (m_options.mode == TransferMode::kMove) {
        if (!MoveItem(item, destination)) return Fail(item);
    } else {
        DebugLog(nullptr, "Start Copy");
        RunProgress progress(m_ui, m_outcome.bytesDone);
        const int result = iCopyFileChunked(source, destination, m_cancel, &progress, m_writers);
        DebugLog(nullptr, "End Copy");
        if (result == kCopyCancelled) return Step::kStop;
        if (result < 0) return Fail(item);
        ProcessRelatedFiles(source, destination, RelatedOp::kCopy, m_options.withFileMode, nullptr, m_trash);
    }
    if (Cancelled()) return Step::kStop;
    ++m_outcome.filesDone;
    Advance(item.size);
    return Step::kNext;
}

bool CTransferRun::MoveItem(const TransferItem& item, const std::string& destination) {
    const std::string& source = item.sourcePath;
    if (IsFileInUse(destination)) return false;
    const bool sameFileSystem = m_options.sameFileSystem ? m_options.sameFileSystem(source, destination)
                                                         : SameFileSystem(source, destination);
    if (sameFileSystem) {
        std::error_code ec;
        fs::rename(fs::path(source), fs::path(destination), ec);
        if (!ec) {
            ProcessRelatedFiles(source, destination, RelatedOp::kMove, m_options.withFileMode, nullptr, m_trash);
            return true;
        }
        if (ec != std::errc::cross_device_link) {
            DebugLog(nullptr, "File Moving Error:%s", destination.c_str());
            return false;
        }
        // Two mounts of one device: copy as between file systems.
    }
    RunProgress progress(m_ui, m_outcome.bytesDone);
    const int result = iCopyFileChunked(source, destination, m_cancel, &progress, m_writers);
    if (result < 1) return false;
    // The original goes only once its copy is on the disk: after a crash one of them stands.
    if (!SyncFileToDisk(destination)) {
        DebugLog(nullptr, "File Moving Error:%s", destination.c_str());
        return false;
    }
    // The copy is complete, on the disk and its size checked, so the originals may go now. Related files are
    // moved one by one (each removed only after its own copy succeeded), so a related file whose
    // copy failed stays where it was.
    ProcessRelatedFiles(source, destination, RelatedOp::kMove, m_options.withFileMode, nullptr, m_trash);
    if (PathExists(source)) {
        QtTrash platformTrash;
        ITrash* trash = m_trash ? m_trash : &platformTrash;
        if (!trash->MoveToTrash(source)) DebugLog(nullptr, "File Moving Error:%s", source.c_str());
    }
    return true;
}
