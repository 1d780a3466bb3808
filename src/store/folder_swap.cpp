#include "store/folder_swap.h"

#include <filesystem>
#include <system_error>

#include "diag/debug_log.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::path(path), ec);
}

bool RemoveAll(const std::string& path) {
    std::error_code ec;
    fs::remove_all(fs::path(path), ec);
    if (ec) DebugLog("debug.log", "Delete Err: %s", path.c_str());
    return !ec;
}

bool Rename(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(fs::path(from), fs::path(to), ec);
    if (ec) DebugLog("debug.log", "Rename Err: %s->%s", from.c_str(), to.c_str());
    return !ec;
}

}  // namespace

std::string StagingFolderOf(const std::string& folder) { return folder + ".new"; }
std::string RetiredFolderOf(const std::string& folder) { return folder + ".old"; }

std::string ParentFolderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

std::string SwapTargetOf(const std::string& folder) {
    std::error_code ec;
    const fs::path link(folder);
    if (!fs::is_symlink(fs::symlink_status(link, ec))) return folder;
    fs::path target = fs::read_symlink(link, ec);
    if (ec) return folder;
    if (target.is_relative()) target = link.parent_path() / target;
    std::string text = target.lexically_normal().string();
    while (text.size() > 1 && text.back() == fs::path::preferred_separator) text.pop_back();
    return text;
}

bool RecoverFolderSwap(const std::string& folder) {
    const std::string staging = StagingFolderOf(folder);
    const std::string retired = RetiredFolderOf(folder);
    const bool live = Exists(folder), staged = Exists(staging), old = Exists(retired);
    bool ok = true;
    if (live) {
        if (staged) ok = RemoveAll(staging) && ok;
        if (old) ok = RemoveAll(retired) && ok;
        return ok;
    }
    if (staged && old) {
        // The live folder was renamed aside only after the staged set was complete.
        ok = Rename(staging, folder);
        if (ok) {
            SyncFolder(ParentFolderOf(folder));
            ok = RemoveAll(retired);
        }
        return ok;
    }
    if (old) {
        ok = Rename(retired, folder);
        if (ok) SyncFolder(ParentFolderOf(folder));
        return ok;
    }
    // A staging folder with neither live nor retired folder cannot be told complete: a save
    // always makes the live folder first. Leave it alone; there is nothing to load.
    return ok;
}

bool FlushToDisk(std::FILE* file) {
    if (!file || std::fflush(file) != 0 || std::ferror(file)) return false;
#if !defined(_WIN32)
    if (::fsync(::fileno(file)) != 0) return false;
#endif
    return true;
}

void SyncFolder(const std::string& folder) {
#if !defined(_WIN32)
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    (void)folder;
#endif
}
