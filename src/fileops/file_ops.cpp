/*
 * Single-file operations over std::filesystem and the Windows API that report success as a bool
 * instead of errors. SameFile keeps copies and moves from acting on one file through two names.
 * RenameFile uses SameFile so that the only rename onto an existing name is a change of case.
 * MoveFileOver falls back to CopyFileOver and a remove when the move crosses devices.
 */
#include "fileops/file_ops.h"

#include "transfer/temp_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    const bool same = fs::equivalent(fs::path(a), fs::path(b), ec);
    // Any error, such as a missing path, counts as two different files.
    return !ec && same;
}

}  // namespace

bool PathExists(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(fs::path(path), ec));
}

bool RenameFile(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return false;
#if defined(_WIN32)
    return MoveFileA(from.c_str(), to.c_str()) != 0;
#else
    // The target exists as another file: refuse, as the shell rename does. Only a change of case
    // on a file system that ignores case renames a file onto itself.
    if (!SameFile(from, to)) return RenameInto(from, to, false) == CommitResult::kDone;
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

bool CopyFileOver(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (SameFile(from, to)) return false;
    return fs::copy_file(fs::path(from), fs::path(to), fs::copy_options::overwrite_existing, ec) && !ec;
}

bool MoveFileOver(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (SameFile(from, to)) return false;
    fs::rename(fs::path(from), fs::path(to), ec);
    if (!ec) return true;
    // Only a cross-device failure falls back; the source is removed only after the copy succeeded.
    if (ec != std::errc::cross_device_link) return false;
    if (!CopyFileOver(from, to)) return false;
    return fs::remove(fs::path(from), ec) && !ec;
}

bool IsFileInUse(const std::string& path) {
#if defined(_WIN32)
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed open counts as in use only on a sharing violation; a missing file is not in use.
    if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(handle);
    return false;
#else
    (void)path;
    return false;
#endif
}
