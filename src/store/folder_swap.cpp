/*
 * Replaces a box set by renaming folders and puts things right after a crash. The mark file is the
 * state the steps share. WriteSetMark writes it whole and durable, ReadSetMark accepts only a
 * whole mark, and here RemoveSetFolder runs only after HasSetMark has found one. FreeSwapName
 * clears a staging or retired name before it is reused. RecoverFolderSwap and FolderHoldingTheSet
 * read the same marks to pick the live set. FlushToDisk and SyncFolder make contents and renames
 * durable before the next step depends on them.
 */
#include "store/folder_swap.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include "diag/debug_log.h"
#include "platform/paths.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Log file that DebugLog gets every failed rename or delete in.
constexpr const char* kSwapLog = "debug.log";
// ReadSetMark requires the mark's text to start with this.
constexpr const char* kMarkPrefix = "Tovalux media box set ";
// A mark is the 22-byte prefix, 16 hex digits and a newline, 39 bytes, so it fits well within this
// limit.
constexpr std::size_t kMarkMaxBytes = 64;

// symlink_status keeps a dangling link counted as existing; on an error the status type is none,
// so an unreadable entry counts as missing.
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(fs::path(path), ec));
}

bool EndsWith(const std::string& text, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// A real folder, not a link to one: a link under a swap name could lead the clean-up elsewhere.
bool IsPlainFolder(const std::string& path) {
    // On an error the status type is none, so is_directory is false.
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(fs::path(path), ec));
}

std::string NewMarkText() {
    std::random_device device;
    // Two random_device draws fill the high and low halves, and the clock is mixed in, so each
    // save's mark text differs.
    uint64_t id = (static_cast<uint64_t>(device()) << 32) ^ device();
    id ^= static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    char text[kMarkMaxBytes];
    // %016llx pads to 16 digits, so every mark has the same length.
    std::snprintf(text, sizeof text, "%s%016llx\n", kMarkPrefix, static_cast<unsigned long long>(id));
    return text;
}

}  // namespace

// Suffixes go on the name as given: "data" gives "data.tovalux-staging", and KeptFolderOf("data",
// 2) gives "data.tovalux-kept-2".
std::string StagingFolderOf(const std::string& folder) { return folder + ".tovalux-staging"; }
std::string RetiredFolderOf(const std::string& folder) { return folder + ".tovalux-retired"; }
std::string KeptFolderOf(const std::string& folder, int n) { return folder + ".tovalux-kept-" + std::to_string(n); }

bool IsRowFileName(const std::string& name) {
    // ncrowNNN.ncm with any decimal number (the format pads to three digits at least).
    const std::size_t prefix = std::strlen(kRowFilePrefix);
    // 5 prefix bytes, at least 3 digits and ".ncm": "ncrow001.ncm" (12 bytes) passes,
    // "ncrow12.ncm" (11) fails, and "ncrow1234.ncm" passes.
    if (name.size() < prefix + 3 + 4 || name.compare(0, prefix, kRowFilePrefix) != 0) return false;
    if (!EndsWith(name, ".ncm")) return false;
    for (std::size_t i = prefix; i < name.size() - 4; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

bool IsSetFileName(const std::string& name, const std::string& listName) {
    // Only one ".tmp" is stripped, so "ncrow001.ncm.tmp" is a set file.
    const std::string base = EndsWith(name, ".tmp") ? name.substr(0, name.size() - 4) : name;
    return base == listName || base == kSetMarkName || IsRowFileName(base);
}

std::string ReadSetMark(const std::string& folder) {
    if (!IsPlainFolder(folder)) return {};
    std::FILE* file = std::fopen(JoinPath(folder, kSetMarkName).c_str(), "rb");
    if (!file) return {};
    // One byte more than a mark can hold, so n > kMarkMaxBytes shows a file longer than any mark.
    char buffer[kMarkMaxBytes + 1];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    const std::string text(buffer, n);
    // Whole and alone: a mark cut short by a crash does not count.
    if (n > kMarkMaxBytes || text.rfind(kMarkPrefix, 0) != 0 || text.back() != '\n') return {};
    return text;
}

bool HasSetMark(const std::string& folder) { return !ReadSetMark(folder).empty(); }

bool WriteSetMark(const std::string& folder) {
    const std::string path = JoinPath(folder, kSetMarkName);
    const std::string text = NewMarkText();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The flush and close calls come before "&& ok", so they still run after a failed write, and
    // the stream is always closed.
    ok = FlushToDisk(file) && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::error_code ec;
        fs::remove(fs::path(path), ec);
        return false;
    }
    // Syncing the folder makes the mark's entry durable, so a marked staging folder survives a
    // crash.
    SyncFolder(folder);
    return true;
}

bool RemoveSetFolder(const std::string& folder, const std::string& listName) {
    std::error_code ec;
    std::vector<fs::path> ours;
    // Names are gathered first and removed after the listing ends. Only regular files with set
    // names count, so a set-named link or sub-folder stays.
    for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (IsSetFileName(it->path().filename().string(), listName) && it->is_regular_file(typeError))
            ours.push_back(it->path());
    }
    for (const fs::path& file : ours) fs::remove(file, ec);
    // Not remove_all: whatever else is in the folder stays, and so does the folder.
    fs::remove(fs::path(folder), ec);
    // Success is judged by whether the folder is gone. It stays whenever it still holds anything.
    if (Exists(folder)) {
        DebugLog(kSwapLog, "Delete Err: %s", folder.c_str());
        return false;
    }
    return true;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
#if defined(_WIN32)
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
    return MoveFileExW(fs::path(from).c_str(), fs::path(to).c_str(), 0) != 0;
#else
    // On POSIX the Exists check comes first. renameat2 with RENAME_NOREPLACE lets the kernel
    // refuse an existing target. EINVAL or ENOSYS means the flag is not supported, and plain
    // rename is used.
    if (Exists(to)) return false;
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

bool CarryOtherEntries(const std::string& from, const std::string& to, const std::string& listName) {
    std::error_code ec;
    std::vector<std::string> names;
    // Every entry that is not a set file counts, sub-folders included.
    for (fs::directory_iterator it(fs::path(from), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!IsSetFileName(name, listName)) names.push_back(std::move(name));
    }
    bool ok = !ec;
    // Moved, not copied: a folder of any size goes over in one rename.
    for (const std::string& name : names) {
        const std::string source = JoinPath(from, name), target = JoinPath(to, name);
        // A failed entry is logged and the loop goes on, so as much as possible moves over.
        if (!RenameNoReplace(source, target)) {
            DebugLog(kSwapLog, "Rename Err: %s->%s", source.c_str(), target.c_str());
            ok = false;
        }
    }
    if (!names.empty()) {
        SyncFolder(to);
        SyncFolder(from);
    }
    return ok;
}

bool FreeSwapName(const std::string& path, const std::string& live, const std::string& listName) {
    if (!Exists(path)) return true;
    // A marked folder whose removal leaves other entries behind falls through and is renamed
    // aside.
    if (HasSetMark(path) && RemoveSetFolder(path, listName)) return true;
    // An unfinished save, a set that kept other entries, or a person's folder: moved out of the
    // way, never deleted.
    for (int n = 1; n <= 1000; ++n) {
        const std::string kept = KeptFolderOf(live, n);
        if (Exists(kept)) continue;
        if (!RenameNoReplace(path, kept)) break;
        DebugLog(kSwapLog, "Kept: %s->%s", path.c_str(), kept.c_str());
        // The kept name is a sibling of the live folder, so the live folder's parent is synced.
        SyncFolder(ParentFolderOf(live));
        return true;
    }
    DebugLog(kSwapLog, "Rename Err: %s", path.c_str());
    return false;
}

std::string ParentFolderOf(const std::string& path) {
    // "data" gives "." and "/srv/data" gives "/srv".
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

std::string SwapTargetOf(const std::string& folder) {
    std::error_code ec;
    const fs::path link(folder);
    if (!fs::is_symlink(fs::symlink_status(link, ec))) return folder;
    // read_symlink does not need the target to exist, so a dangling link resolves too. On an error
    // the folder itself is used.
    fs::path target = fs::read_symlink(link, ec);
    if (ec) return folder;
    // A relative target counts from the link's folder: "/srv/data" pointing to "../box/" gives
    // "/box" after normalizing and trimming.
    if (target.is_relative()) target = link.parent_path() / target;
    std::string text = target.lexically_normal().string();
    while (text.size() > 1 && text.back() == fs::path::preferred_separator) text.pop_back();
    return text;
}

bool RecoverFolderSwap(const std::string& folder, const std::string& listName) {
    const std::string staging = StagingFolderOf(folder);
    const std::string retired = RetiredFolderOf(folder);
    if (!Exists(folder) && HasSetMark(retired)) {
        // The live folder is renamed aside only after the staging folder got its mark.
        const std::string back = HasSetMark(staging) ? staging : retired;
        if (!RenameNoReplace(back, folder)) {
            DebugLog(kSwapLog, "Rename Err: %s->%s", back.c_str(), folder.c_str());
            return false;
        }
        SyncFolder(ParentFolderOf(folder));
    }
    if (!Exists(folder)) return true;  // nothing was saved yet, or nothing of ours is left
    // Clean-up only from here on: what cannot be done stays on disk for the next save to set aside.
    if (HasSetMark(retired) && CarryOtherEntries(retired, folder, listName)) RemoveSetFolder(retired, listName);
    if (HasSetMark(staging)) RemoveSetFolder(staging, listName);
    return true;
}

std::string FolderHoldingTheSet(const std::string& folder) {
    // Same choice as RecoverFolderSwap's first step, with no rename: with live missing and both
    // marked, the staging folder is returned.
    if (Exists(folder)) return folder;
    const std::string retired = RetiredFolderOf(folder);
    if (!HasSetMark(retired)) return folder;
    const std::string staging = StagingFolderOf(folder);
    return HasSetMark(staging) ? staging : retired;
}

bool FlushToDisk(std::FILE* file) {
    // fflush hands the stdio buffer to the system, and ferror catches earlier write errors. Only
    // POSIX then forces the data to disk with fsync.
    if (!file || std::fflush(file) != 0 || std::ferror(file)) return false;
#if !defined(_WIN32)
    if (::fsync(::fileno(file)) != 0) return false;
#endif
    return true;
}

void SyncFolder(const std::string& folder) {
#if !defined(_WIN32)
    // On POSIX an open folder is fsynced so new entries and renames persist. A failed open is
    // ignored.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    (void)folder;
#endif
}
