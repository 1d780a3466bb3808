/*
 * Reads a path's kind, size and times into a FileStatus and sorts failures into absent or failed.
 * Windows uses _stat64; elsewhere statx is used where the headers offer it, with plain stat as the
 * fallback. The small helpers each make one ReadFileStatus call and reduce it to a single answer,
 * giving -1 or false when the result is not kFound.
 */
#include "platform/file_status.h"

#include <cerrno>
#include <sys/stat.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
bool IsRegularMode(unsigned mode) { return (mode & _S_IFMT) == _S_IFREG; }
bool IsDirectoryMode(unsigned mode) { return (mode & _S_IFMT) == _S_IFDIR; }
#else
bool IsRegularMode(mode_t mode) { return S_ISREG(mode); }
bool IsDirectoryMode(mode_t mode) { return S_ISDIR(mode); }
#endif

// ENOENT and ENOTDIR say that nothing is there; every other failure leaves it unknown.
StatusResult FailureOf(int error) {
    return (error == ENOENT || error == ENOTDIR) ? StatusResult::kAbsent : StatusResult::kFailed;
}

}  // namespace

StatusResult ReadFileStatus(const char* path, FileStatus* out) {
    // A null or empty path is reported absent without any system call.
    if (!path || !*path) return StatusResult::kAbsent;
    FileStatus status;
#if defined(_WIN32)
    // The plain stat keeps the size in 32 bits there and fails for files over 2 GiB.
    struct _stat64 st {};
    if (_stat64(path, &st) != 0) return FailureOf(errno);
    status.regular = IsRegularMode(st.st_mode);
    status.directory = IsDirectoryMode(st.st_mode);
    status.size = static_cast<int64_t>(st.st_size);
    status.modified = static_cast<int64_t>(st.st_mtime);
    status.created = static_cast<int64_t>(st.st_ctime);  // the creation time on Windows
#else
    bool done = false;
#if defined(STATX_BTIME)
    // One call gives the birth time too; kernels or sandboxes without statx fall back to stat.
    struct statx sx {};
    // Flags of 0 follow links, so a link reports its target's status.
    if (statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        status.regular = IsRegularMode(sx.stx_mode);
        status.directory = IsDirectoryMode(sx.stx_mode);
        status.size = static_cast<int64_t>(sx.stx_size);
        status.modified = static_cast<int64_t>(sx.stx_mtime.tv_sec);
        // stx_mask tells which fields the file system filled; without a birth time, the status
        // change time stands in.
        status.created = static_cast<int64_t>((sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec);
        done = true;
    } else if (FailureOf(errno) == StatusResult::kAbsent) {
        return StatusResult::kAbsent;
    }
#endif
    if (!done) {
        struct stat st {};
        if (::stat(path, &st) != 0) return FailureOf(errno);
        status.regular = IsRegularMode(st.st_mode);
        status.directory = IsDirectoryMode(st.st_mode);
        status.size = static_cast<int64_t>(st.st_size);
        status.modified = static_cast<int64_t>(st.st_mtime);
        status.created = static_cast<int64_t>(st.st_ctime);
    }
#endif
    // Because out is written only on success, a caller's FileStatus keeps its old values on
    // kAbsent or kFailed.
    if (out) *out = status;
    return StatusResult::kFound;
}

bool IsRegularFile(const char* path) {
    FileStatus status;
    return ReadFileStatus(path, &status) == StatusResult::kFound && status.regular;
}

int64_t FileSize64(const char* path) {
    FileStatus status;
    return ReadFileStatus(path, &status) == StatusResult::kFound ? status.size : -1;
}

bool FileStatusTimes(const char* path, int64_t* modified, int64_t* created) {
    FileStatus status;
    if (ReadFileStatus(path, &status) != StatusResult::kFound) return false;
    if (modified) *modified = status.modified;
    if (created) *created = status.created;
    return true;
}

int64_t FileModifiedTime(const char* path) {
    FileStatus status;
    // A file of size 0 gives -1 here, unlike FileStatusTimes, which reports the times of empty
    // files too.
    if (ReadFileStatus(path, &status) != StatusResult::kFound || status.size <= 0) return -1;
    return status.modified;
}

int64_t FileCreatedTime(const char* path) {
    FileStatus status;
    if (ReadFileStatus(path, &status) != StatusResult::kFound || status.size <= 0) return -1;
    return status.created;
}
