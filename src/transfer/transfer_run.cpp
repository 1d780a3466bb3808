/*
 * Runs a copy or move of selected list files into one destination folder. Run walks the items in
 * order and hands each to RunItem. RunItem builds a set of the media file and its related files,
 * skips names this run already wrote, and asks about conflicts through AskForSet. It then renames
 * the set within one file system (RenameSet) or copies it through temporary files (CopySet), and
 * for a move sends the sources to the trash. Each file's fate is counted and reported in
 * m_outcome; m_answerState carries a Yes to All and m_written the destinations written, both
 * across items.
 */
#include "transfer/transfer_run.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/list_document.h"
#include "diag/debug_log.h"
#include "fileops/file_ops.h"
#include "fileops/related_files.h"
#include "fileops/trash.h"
#include "store/media_row.h"
#include "store/row_path.h"
#include "app/format_text.h"
#include "transfer/chunked_copy.h"
#include "store/folder_swap.h"
#include "transfer/temp_file.h"

#include <cerrno>
#include <cstring>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// A value that cannot be read keeps FileFacts' default instead of failing the overwrite question.
FileFacts FactsOf(const std::string& path) {
    FileFacts facts;
    std::error_code ec;
    const auto size = fs::file_size(fs::path(path), ec);
    if (!ec) facts.size = static_cast<int64_t>(size);
#if defined(_WIN32)
    const auto when = fs::last_write_time(fs::path(path), ec);
    // The file clock is converted to system_clock before to_time_t; elsewhere stat's mtime is used
    // as it is.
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
    // equivalent catches links and case-insensitive names when both paths exist; the lexical
    // comparison covers a destination that does not exist yet.
    std::error_code ec;
    if (fs::equivalent(fs::path(a), fs::path(b), ec) && !ec) return true;
    return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}

class RunProgress final : public IChunkProgress {
public:
    // The first value passed to OnProgress is the run's byte total. For a member that does not
    // count it stays at `before` while the per-file values advance.
    RunProgress(ITransferUi& ui, int64_t before, bool countsForRun) : m_ui(ui), m_before(before), m_counts(countsForRun) {}
    bool OnChunk(int64_t copied, int64_t size) override {
        m_ui.OnProgress(m_before + (m_counts ? copied : 0), copied, size);
        // Always true: cancelling is left to the shared flag that iCopyToTempFile reads.
        return true;
    }

private:
    ITransferUi& m_ui;
    int64_t m_before;
    bool m_counts;
};

bool FolderIsWritable(const std::string& folder) {
#if defined(_WIN32)
    (void)folder;
    return true;  // the move itself tells
#else
    // Write and search permission on the folder are what removing or renaming an entry in it
    // needs.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
#endif
}

std::string CopyFailureReason(int result, int error) {
    // The system's text is appended only when an error number is known.
    const std::string detail = error ? ": " + std::string(std::strerror(error)) : std::string();
    switch (result) {
        case kCopySourceNotOpened: return "the source file could not be read";
        case kCopyDestNotCreated: return "no file could be created at the destination" + detail;
        default:
            // For read and write failures, a full disk gets its own text whatever else happened.
            if (error == ENOSPC) return "the destination disk is full";
            return "it could not be copied" + (detail.empty() ? std::string(" (a read or write error)") : detail);
    }
}

// A second name in the same folder for the file at `path` (a hard link), so that a rename over
// it can be undone. Empty when none could be made.
std::string LinkAside(const std::string& path) {
#if defined(_WIN32)
    (void)path;
    return {};
#else
    // The aside is named from the process id and a process-wide counter; EEXIST tries the next
    // number, up to 100 times.
    const std::string folder = ParentFolderOf(path);
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string aside = DestinationPath(folder, ".tvx-" + std::to_string(::getpid()) + "-" +
                                                              std::to_string(counter++) + ".kept");
        // A hard link shares the file's data, so the file survives under this name when a rename
        // replaces the destination name.
        if (::link(path.c_str(), aside.c_str()) == 0) return aside;
        if (errno != EEXIST) return {};
    }
    return {};
#endif
}

void RemoveAside(const std::string& aside) {
    std::error_code ec;
    // Errors are ignored; the aside is only a second name.
    fs::remove(fs::path(aside), ec);
}

}  // namespace

std::vector<TransferItem> CollectSelectedItems(const CListDocument& doc) {
    std::vector<TransferItem> items;
    for (int line : doc.GetSelectedLines()) {
        const MediaRow* row = doc.pGetLineRow(line);
        // Every selected line with a row is collected, live or not; RunItem later reports a
        // missing source.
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

int RemoveMovedLines(CListDocument& doc, const TransferOutcome& outcome) {
    std::vector<int> lines;
    // Lines out of range are dropped, and the count returned is of the lines handed to
    // DeleteLines.
    for (int line : outcome.movedLines)
        if (line >= 0 && line < doc.iGetLineCount()) lines.push_back(line);
    doc.DeleteLines(lines);
    return static_cast<int>(lines.size());
}

std::string TransferEndText(TransferMode mode, const TransferOutcome& outcome) {
    const bool move = mode == TransferMode::kMove;
    if (outcome.AllDone()) return move ? "파일 이동을 완료하였습니다." : "파일 복사를 완료하였습니다.";
    std::string text = move ? "파일 이동을 모두 마치지 못하였습니다.\n" : "파일 복사를 모두 마치지 못하였습니다.\n";
    text += (move ? "이동 " : "복사 ") + FormatThousands(outcome.Count(FileFate::kDone)) + "개";
    const std::pair<FileFate, const char*> parts[] = {{FileFate::kSkipped, "건너뜀"},
                                                      {FileFate::kFailed, "실패"},
                                                      {FileFate::kLeftAtSource, "원본에 남음"},
                                                      {FileFate::kNotDone, "하지 않음"}};
    // Fates with a zero count are left out of the summary.
    for (const auto& [fate, label] : parts)
        if (outcome.Count(fate) > 0) text += std::string(", ") + label + " " + FormatThousands(outcome.Count(fate)) + "개";
    return text;
}

int64_t llTotalBytes(const std::vector<TransferItem>& items) {
    int64_t total = 0;
    // Sizes come from the list rows, not from the disk.
    for (const TransferItem& item : items) total += item.size;
    return total;
}

bool SameFileSystem(const std::string& a, const std::string& b) {
    // Walks up to the nearest existing ancestor so a destination not yet created can still be
    // compared; the walk stops at the root.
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
    // On Windows only the drive or share names are compared, ignoring case.
    const std::string ra = fs::absolute(existing(a)).root_name().string();
    const std::string rb = fs::absolute(existing(b)).root_name().string();
    return ra.size() == rb.size() && std::equal(ra.begin(), ra.end(), rb.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
#else
    struct stat sa {}, sb {};
    // When either path cannot be examined, the two are treated as different file systems, which
    // leads to a copy.
    if (::stat(existing(a).c_str(), &sa) != 0 || ::stat(existing(b).c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev;
#endif
}

int64_t llNeededBytes(const std::vector<TransferItem>& items, TransferMode mode, const std::string& destFolder) {
    int64_t needed = 0;
    // A move within one file system is a rename and needs no space; a copy or a cross-device move
    // needs the file's full size.
    for (const TransferItem& item : items)
        if (mode == TransferMode::kCopy || !SameFileSystem(item.sourcePath, destFolder)) needed += item.size;
    return needed;
}

std::optional<uint64_t> FilesystemFreeSpace(const std::string& folder) {
    std::error_code ec;
    const fs::space_info info = fs::space(fs::path(folder), ec);
    if (ec) return std::nullopt;
    // available is the space open to the current user, which can be less than the free space.
    return static_cast<uint64_t>(info.available);
}

std::string DestinationPath(const std::string& folder, const std::string& fileName) {
    std::string path = folder;
    // A separator is added only when the folder does not already end in one; an empty folder gives
    // a name directly under the root.
    if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += fs::path::preferred_separator;
    path += fileName;
    return path;
}

CTransferRun::CTransferRun(TransferOptions options, std::vector<TransferItem> items, ITransferUi& ui,
                           const std::atomic<bool>& cancel, IFileWriterFactory* writers, ITrash* trash)
    : m_options(std::move(options)), m_items(std::move(items)), m_ui(ui), m_cancel(cancel), m_writers(writers),
      m_trash(trash) {}

// One file of a set: the selected media file comes first in every set and its related files
// follow. replace and skip are set at the overwrite question, and temp while copying.
struct CTransferRun::Member {
    std::string from;
    std::string to;
    std::string name;  // the destination's file name, as the question shows it
    bool media = false;
    bool replace = false;  // the user's answer allows replacing the file at the destination
    bool skip = false;     // the user's answer keeps the file at the destination
    std::string temp;      // its complete copy, before it takes its name
};

void CTransferRun::MarkWritten(const std::string& path) {
    // Paths are normalized lexically only, so a/./b and a/b match; links are not resolved.
    m_written.insert(fs::path(path).lexically_normal().string());
}

bool CTransferRun::WrittenByRun(const std::string& path) const {
    return m_written.count(fs::path(path).lexically_normal().string()) > 0;
}

void CTransferRun::Advance(int64_t bytes) {
    m_outcome.bytesDone += bytes;
    // Only the run total is passed; the per-file values are 0.
    m_ui.OnProgress(m_outcome.bytesDone, 0, 0);
}

void CTransferRun::Report(const std::string& path, FileFate fate, std::string reason) {
    // Every fate is counted, kDone included; only the others are logged and kept as reports.
    ++m_outcome.counts[static_cast<int>(fate)];
    if (fate == FileFate::kDone) return;
    DebugLog(nullptr, "Not done: %s: %s", path.c_str(), reason.c_str());
    m_outcome.reports.push_back(FileReport{path, fate, std::move(reason)});
}

void CTransferRun::ReportSet(const std::vector<Member>& set, FileFate fate, const std::string& reason) {
    // Members skipped at the question were reported there; related files get a note that they
    // follow their media file.
    for (const Member& member : set)
        if (!member.skip) Report(member.from, fate, member.media ? reason : reason + " (with its media file)");
}

TransferOutcome CTransferRun::Run() {
    // All run state is reset, so the same object can run again.
    m_answerState = 0;
    m_written.clear();
    m_outcome = TransferOutcome{};
    m_stopped = false;
    std::size_t firstNotReached = m_items.size();
    for (m_next = 0; m_next < m_items.size(); ++m_next) {
        const TransferItem& item = m_items[m_next];
        // An empty source path ends the run as a cancel does: that item and every later one is
        // reported as kNotDone.
        if (Cancelled() || item.sourcePath.empty()) {
            firstNotReached = m_next;
            break;
        }
        if (RunItem(item) == Step::kStop) {
            m_stopped = true;
            // The item that stopped has already reported its own set, so the not-done reports
            // start after it.
            firstNotReached = m_next + 1;
            break;
        }
    }
    for (std::size_t i = firstNotReached; i < m_items.size(); ++i)
        Report(m_items[i].sourcePath, FileFate::kNotDone, "the run ended before it");
    // A cancel takes precedence over a stop in the end state.
    if (Cancelled())
        m_outcome.end = TransferOutcome::End::kCancelled;
    else if (m_stopped)
        m_outcome.end = TransferOutcome::End::kStopped;
    return m_outcome;
}

CTransferRun::Step CTransferRun::Fail(const TransferItem& item) {
    // A cancel stops without asking; otherwise the user decides whether to go on, and the failed
    // item's size still advances the run total.
    if (Cancelled()) return Step::kStop;
    if (!m_ui.AskContinueAfterError(m_options.mode)) return Step::kStop;
    Advance(item.size);
    return Step::kNext;
}

CTransferRun::Step CTransferRun::RunItem(const TransferItem& item) {
    const std::string& source = item.sourcePath;
    const bool move = m_options.mode == TransferMode::kMove;
    m_ui.OnFileStarted(item.fileName, item.size);
    const std::string destination = DestinationPath(m_options.destFolder, item.fileName);
    std::error_code ec;
    // A source that is no longer a regular file fails this item without asking whether to
    // continue.
    if (!fs::is_regular_file(fs::path(source), ec)) {
        Report(source, FileFate::kFailed, "the source file is gone");
        Advance(item.size);
        return Step::kNext;
    }
    if (SamePlace(source, destination)) {
        Report(source, FileFate::kSkipped, "it is already in the destination folder");
        Advance(item.size);
        return Step::kNext;
    }

    std::vector<Member> set;
    Member media;
    media.from = source;
    media.to = destination;
    media.name = item.fileName;
    media.media = true;
    set.push_back(std::move(media));
    // withFileMode 1 takes the selected file alone; any other value adds the related files whose
    // sources exist and are not already in place.
    if (m_options.withFileMode != 1) {
        for (RelatedTarget& related : RelatedTargets(source, destination)) {
            if (!fs::is_regular_file(fs::path(related.from), ec) || SamePlace(related.from, related.to)) continue;
            Member member;
            member.name = fs::path(related.to).filename().string();
            member.from = std::move(related.from);
            member.to = std::move(related.to);
            set.push_back(std::move(member));
        }
    }
    for (const Member& member : set) {
        // If any member's destination was written earlier in this run, the whole set is skipped.
        if (!WrittenByRun(member.to)) continue;
        // Two selected files of one name: the later one never replaces what this run just wrote
        // (on a move the first one's source is already gone), so its whole set stays.
        ReportSet(set, FileFate::kSkipped, "a file of that name was already written to the destination by this run");
        Advance(item.size);
        return Step::kNext;
    }
    if (move) {
        const std::string folder = ParentFolderOf(source);
        const bool writable = m_folderWritable ? m_folderWritable(folder) : FolderIsWritable(folder);
        if (!writable) {
            // Its sources could not go: nothing of the set moves, rather than a copy passed off as a move.
            ReportSet(set, FileFate::kLeftAtSource, "its folder is read-only, so it cannot be moved");
            Advance(item.size);
            return Step::kNext;
        }
        // Only a move checks whether the destination is in use, and the set is reported failed
        // before any question is asked.
        if (IsFileInUse(destination)) {
            ReportSet(set, FileFate::kFailed, "the destination file is in use");
            return Fail(item);
        }
    }

    // Members already skipped by a No at the question keep that report.
    if (AskForSet(set) == Step::kStop) {
        ReportSet(set, FileFate::kNotDone, "cancelled at the overwrite question");
        return Step::kStop;
    }
    // A No for the media file keeps the whole set in place; its related files were not asked
    // about.
    if (set.front().skip) {
        Report(source, FileFate::kSkipped, "a file of that name is at the destination and was kept");
        for (std::size_t i = 1; i < set.size(); ++i)
            if (!set[i].skip) Report(set[i].from, FileFate::kSkipped, "its media file was skipped");
        Advance(item.size);
        return Step::kNext;
    }
    if (Cancelled()) {
        ReportSet(set, FileFate::kNotDone, "the run was cancelled");
        return Step::kStop;
    }

    // Computed only for a move; m_options.sameFileSystem lets the caller replace the device check.
    const bool sameFileSystem = move && (m_options.sameFileSystem ? m_options.sameFileSystem(source, destination)
                                                                  : SameFileSystem(source, destination));
    SetResult result = SetResult::kCrossDevice;
    // RenameSet returns kCrossDevice only when its first rename fails with EXDEV, so a fallback to
    // copying never meets a partly renamed set.
    if (sameFileSystem) result = RenameSet(set);
    if (result == SetResult::kCrossDevice) {
        // Another file system, or two mounts of one device: copy, then remove the sources.
        if (!move) DebugLog(nullptr, "Start Copy");
        // `move` is passed as `sync`, so on a move every copy reaches the disk before any source
        // is removed.
        result = CopySet(set, move);
        if (!move) DebugLog(nullptr, "End Copy");
        // When the trash refuses the media file, the item is already reported and the run goes on
        // without asking; its line is not counted as moved.
        if (result == SetResult::kDone && move && !RemoveSources(set)) {
            Advance(item.size);
            return Step::kNext;
        }
    }
    switch (result) {
        case SetResult::kCancelled:
            ReportSet(set, FileFate::kNotDone, "the run was cancelled");
            return Step::kStop;
        case SetResult::kFailed: return Fail(item);
        default: break;
    }
    for (const Member& member : set)
        if (!member.skip) Report(member.from, FileFate::kDone, {});
    if (move) m_outcome.movedLines.push_back(item.line);
    ++m_outcome.filesDone;
    Advance(item.size);
    // A cancel after a finished item stops the run, with that item already counted as done.
    return Cancelled() ? Step::kStop : Step::kNext;
}

CTransferRun::Step CTransferRun::AskForSet(std::vector<Member>& set) {
    for (Member& member : set) {
        // Only members whose destination already exists are asked about.
        if (!PathExists(member.to)) continue;
        // After Yes to All no further question is shown for the rest of the run.
        if (m_answerState == 2) {
            member.replace = true;
            continue;
        }
        const OverwriteAnswer answer = m_ui.AskOverwrite(member.name, FactsOf(member.to), FactsOf(member.from));
        DebugLog(nullptr, "iReturn:%d", static_cast<int>(answer));
        switch (answer) {
            case OverwriteAnswer::kCancel: return Step::kStop;
            case OverwriteAnswer::kYes: m_answerState = 1; member.replace = true; break;
            case OverwriteAnswer::kYesToAll: m_answerState = 2; member.replace = true; break;
            case OverwriteAnswer::kNo:
                // No keeps this one file; the next conflict asks again.
                m_answerState = 0;
                // The media file's skip is reported by RunItem, which also reports its related
                // files.
                member.skip = true;
                if (!member.media) Report(member.from, FileFate::kSkipped, "a file of that name is at the destination and was kept");
                break;
        }
        if (set.front().skip) return Step::kNext;  // the set stays where it is; nothing more to ask
    }
    return Step::kNext;
}

CTransferRun::SetResult CTransferRun::RenameSet(std::vector<Member>& set) {
    // The members that replace nothing go first and the replacing ones last, so a failure seldom
    // meets a replaced file; a replaced file that a later failure could still cost is first
    // kept aside under a second name, and comes back if the set is put back.
    std::vector<Member*> order;
    // Members that replace nothing are moved first and the replacing ones last.
    for (Member& member : set)
        if (!member.skip && !member.replace) order.push_back(&member);
    for (Member& member : set)
        if (!member.skip && member.replace) order.push_back(&member);
    struct Moved {
        const Member* member;
        std::string aside;  // the file it replaced, kept until the set is complete
    };
    std::vector<Moved> moved;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Member& member = *order[i];
        std::string aside;
        bool asideFailed = false;
        // The last member in the order needs no aside, because nothing after it can fail and force
        // a roll-back.
        if (member.replace && i + 1 < order.size() && PathExists(member.to)) {
            aside = LinkAside(member.to);
            asideFailed = aside.empty();
        }
        CommitResult result = CommitResult::kFailed;
        int error = 0;
        // Without an aside the rename is not attempted, and the set is rolled back as a failure.
        if (!asideFailed) {
            result = RenameInto(member.from, member.to, member.replace);
            // errno is captured at once, before logging or the roll-back can change it.
            error = errno;
        }
        if (result == CommitResult::kDone) {
            moved.push_back({&member, std::move(aside)});
            continue;
        }
        if (!aside.empty()) RemoveAside(aside);  // the rename failed: the file it would replace is untouched
        // EXDEV with nothing moved yet hands the set to the copy path instead of failing it.
        if (moved.empty() && result == CommitResult::kFailed && error == EXDEV) return SetResult::kCrossDevice;
        DebugLog(nullptr, "File Moving Error:%s", member.to.c_str());
        // The set stays together: what went is put back, and what it replaced returns.
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            // Moving back never replaces a file; a failed move back is only logged and the loop
            // goes on with the rest.
            if (RenameInto(it->member->to, it->member->from, false) != CommitResult::kDone) {
                DebugLog(nullptr, "File Moving Error:%s", it->member->from.c_str());
                continue;
            }
            // The aside goes back to the target name only after its member has left that name.
            if (!it->aside.empty() && RenameInto(it->aside, it->member->to, false) != CommitResult::kDone)
                DebugLog(nullptr, "File Moving Error:%s", it->aside.c_str());
        }
        const std::string reason = asideFailed ? "the file it would replace could not be kept aside until its set arrived"
                                   : result == CommitResult::kTargetExists
                                       ? "a file of that name appeared at the destination"
                                       : "it could not be moved: " + std::string(std::strerror(error));
        // Every member not skipped is reported as failed: the failing one with its own reason, the
        // others naming it.
        for (const Member& other : set) {
            if (other.skip) continue;
            Report(other.from, FileFate::kFailed,
                   &other == &member ? reason : "not moved: " + member.name + " of its set could not be moved");
        }
        return SetResult::kFailed;
    }
    // On success the asides are dropped, since the files they kept are no longer needed.
    for (const Moved& done : moved)
        if (!done.aside.empty()) RemoveAside(done.aside);
    // Recorded so a later item with the same name skips its set rather than replacing this file.
    for (const Member& member : set)
        if (!member.skip) MarkWritten(member.to);
    return SetResult::kDone;
}

// Every member is first copied to a temporary file, and names are taken only once all copies are
// complete, so a failed or cancelled copy leaves the destination untouched. `sync` is set for
// moves.
CTransferRun::SetResult CTransferRun::CopySet(std::vector<Member>& set, bool sync) {
    auto dropTemps = [&set] {
        for (Member& member : set)
            if (!member.temp.empty()) {
                RemoveTempFile(member.temp);
                member.temp.clear();
            }
    };
    for (Member& member : set) {
        if (member.skip) continue;
        std::error_code ec;
        const auto size = fs::file_size(fs::path(member.from), ec);
        // The media file's start was already announced by RunItem.
        if (!member.media) m_ui.OnFileStarted(member.name, ec ? 0 : static_cast<int64_t>(size));
        // A related file moves bar B only; bar A counts the selected files' sizes.
        RunProgress progress(m_ui, m_outcome.bytesDone, member.media);
        // A size that cannot be read shows as 0 on the file bar.
        int error = 0;
        // Each member's temporary path stays in member.temp, so dropTemps can remove every
        // finished copy if a later member fails.
        const int result =
            iCopyToTempFile(member.from, member.to, m_cancel, &progress, m_writers, sync, &member.temp, &error);
        if (result == kCopyDone) continue;
        dropTemps();
        // A cancel removes the copies and reports nothing here; RunItem reports the set as not
        // done.
        if (result == kCopyCancelled) return SetResult::kCancelled;
        const std::string reason = CopyFailureReason(result, error);
        for (const Member& other : set) {
            if (other.skip) continue;
            Report(other.from, FileFate::kFailed,
                   &other == &member ? reason : "not copied: " + member.name + " of its set failed (" + reason + ")");
        }
        return SetResult::kFailed;
    }
    // Every file of the set is complete: now they take their names.
    bool allArrived = true;
    for (Member& member : set) {
        if (member.skip) continue;
        // A failed commit does not stop the loop, so as much of the set as possible arrives.
        const CommitResult result = CommitTempFile(member.temp, member.to, member.replace);
        if (result != CommitResult::kDone) {
            RemoveTempFile(member.temp);
            allArrived = false;
            member.skip = true;  // not arrived
            Report(member.from, FileFate::kFailed,
                   result == CommitResult::kTargetExists ? "a file of that name appeared at the destination"
                                                         : "its copy could not take its name at the destination");
        }
        // temp is cleared whether the file was committed or removed, so nothing removes it again
        // later.
        member.temp.clear();
        if (!member.skip) MarkWritten(member.to);
    }
    // On a move the destination folder is synced once after all commits, before any source can be
    // removed.
    if (sync) SyncFolder(m_options.destFolder);
    if (allArrived) return SetResult::kDone;
    // The copies that arrived stand; for a move their sources stay, as the set is not complete.
    for (Member& member : set) {
        // The sources of the arrived copies stay: on a move they count as left at the source, on a
        // copy as done.
        if (member.skip) continue;
        member.skip = true;
        Report(member.from, sync ? FileFate::kLeftAtSource : FileFate::kDone,
               "copied, but its set is not complete at the destination");
    }
    // kFailed makes RunItem ask whether to continue, and no source is removed.
    return SetResult::kFailed;
}

bool CTransferRun::RemoveSources(std::vector<Member>& set) {
    QtTrash platformTrash;
    // QtTrash is used when no trash was passed in.
    ITrash* trash = m_trash ? m_trash : &platformTrash;
    Member& media = set.front();
    // The media file goes first; if the trash refuses it, no related source is removed either.
    if (!trash->MoveToTrash(media.from)) {
        DebugLog(nullptr, "File Moving Error:%s", media.from.c_str());
        // The media file stays, and its related files stay beside it; the copies stand.
        ReportSet(set, FileFate::kLeftAtSource, "copied, but the trash did not take the source");
        return false;
    }
    for (Member& member : set) {
        if (member.skip || member.media) continue;
        // A related source that the trash refuses stays behind and is reported alone; the item
        // still counts as moved.
        if (!trash->MoveToTrash(member.from)) {
            member.skip = true;
            Report(member.from, FileFate::kLeftAtSource, "copied, but the trash did not take the source");
        }
    }
    return true;
}
