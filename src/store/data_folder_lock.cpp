/*
 * Lets only one process at a time work on a data folder. It takes an exclusive lock on a lock file
 * named after the folder a save swaps, retrying until a deadline. A held lock lives in a movable
 * DataFolderLock, which releases it in Release or its destructor. Guards tells whether that lock
 * covers a given folder.
 */
#include "store/data_folder_lock.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/paths.h"
#include "store/folder_swap.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// How often a held lock is tried again while waiting.
constexpr std::chrono::milliseconds kRetryEvery{50};

// Strips separators from the end but keeps a lone one, so a root such as "/" stays a path.
std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && std::string_view(kPathSeparators).find(path.back()) != std::string_view::npos)
        path.pop_back();
    return path;
}

// The folder a save in `dataFolder` swaps, absolute, in one spelling.
std::string SwappedFolderOf(const std::string& dataFolder) {
    // When absolute fails, the relative path is kept: still normalized, but then not absolute.
    const std::string target = SwapTargetOf(WithoutTrailingSeparators(dataFolder));
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(target), ec);
    return WithoutTrailingSeparators((ec ? fs::path(target) : absolute).lexically_normal().string());
}

std::string SystemReason(int code) { return std::system_category().message(code); }

enum class TryResult { kTaken, kBusy, kError };

#if defined(_WIN32)
TryResult TryLock(HANDLE handle, int* error) {
    OVERLAPPED at{};
    // Locks one byte at offset 0 exclusively; FAIL_IMMEDIATELY makes a held lock return at once
    // instead of waiting.
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return TryResult::kTaken;
    const DWORD code = GetLastError();
    // A lock that another holder has counts as busy and is retried; any other error ends the
    // attempt.
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return TryResult::kBusy;
    *error = static_cast<int>(code);
    return TryResult::kError;
}
#else
TryResult TryLock(int fd, int* error) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return TryResult::kTaken;
        // A signal interrupting flock is not a failure, so the lock is tried again.
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return TryResult::kBusy;
        *error = errno;
        return TryResult::kError;
    }
}
#endif

}  // namespace

std::string LockFileOf(const std::string& dataFolder) {
    return SwapTargetOf(WithoutTrailingSeparators(dataFolder)) + ".tovalux-lock";
}

DataLockAttempt LockDataFolder(const std::string& dataFolder, std::chrono::milliseconds wait) {
    DataLockAttempt attempt;
    const std::string lockFile = LockFileOf(dataFolder);
    // Each failure records kFailed and an error naming the lock file with the system's reason,
    // then hands back the attempt.
    auto failed = [&](int code) {
        attempt.status = DataLockStatus::kFailed;
        attempt.error = lockFile + ": " + SystemReason(code);
        return std::move(attempt);
    };

    // Opened for reading only (locking needs no more, so a lock file another user made will do),
    // never truncated or removed: removing a lock file would let a later writer lock a new file
    // while an earlier one still holds the old.
#if defined(_WIN32)
    HANDLE handle = CreateFileW(fs::path(lockFile).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failed(static_cast<int>(GetLastError()));
    auto close = [&]() { CloseHandle(handle); };
#else
    // Close-on-exec: a program started from the holder must not keep the lock after it ends.
    const int handle = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (handle < 0) return failed(errno);
    auto close = [&]() { ::close(handle); };
#endif

    // A wait of 0 gives a single try: a busy lock then reports kInUse at once.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        int error = 0;
        const TryResult result = TryLock(handle, &error);
        if (result == TryResult::kTaken) break;
        if (result == TryResult::kError) {
            close();
            return failed(error);
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            close();
            attempt.status = DataLockStatus::kInUse;
            return attempt;
        }
        // Never sleeps past the deadline, so a wait of 120 ms tries at about 0, 50, 100 and 120
        // ms.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kRetryEvery, deadline - now));
    }
    attempt.status = DataLockStatus::kHeld;
    // The handle passes to the lock, which from now on closes it; the guarded folder is kept in
    // the same spelling Guards compares against.
    attempt.lock.emplace(DataFolderLock(handle, SwappedFolderOf(dataFolder), lockFile));
    return attempt;
}

DataFolderLock::DataFolderLock(Handle handle, std::string guarded, std::string lockFile)
    : m_handle(handle), m_guarded(std::move(guarded)), m_lockFile(std::move(lockFile)) {}

// The moved-from lock is left with no handle, so its destructor releases nothing.
DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : m_handle(std::exchange(other.m_handle, kNoHandle)),
      m_guarded(std::exchange(other.m_guarded, {})),
      m_lockFile(std::exchange(other.m_lockFile, {})) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
    // Self-assignment is skipped, since Release would otherwise drop the very lock being kept.
    if (this != &other) {
        Release();
        m_handle = std::exchange(other.m_handle, kNoHandle);
        m_guarded = std::exchange(other.m_guarded, {});
        m_lockFile = std::exchange(other.m_lockFile, {});
    }
    return *this;
}

DataFolderLock::~DataFolderLock() { Release(); }

void DataFolderLock::Release() {
    if (m_handle == kNoHandle) return;
#if defined(_WIN32)
    OVERLAPPED at{};
    UnlockFileEx(static_cast<HANDLE>(m_handle), 0, 1, 0, &at);
    CloseHandle(static_cast<HANDLE>(m_handle));
#else
    // Closing the only descriptor of the open file drops its lock.
    ::close(m_handle);
#endif
    // With the handle marked gone, a second Release or the destructor does nothing.
    m_handle = kNoHandle;
}

bool DataFolderLock::Guards(const std::string& dataFolder) const {
    // A released lock guards no folder; otherwise both paths go through SwappedFolderOf before
    // SamePath compares them.
    return m_handle != kNoHandle && SamePath(m_guarded, SwappedFolderOf(dataFolder));
}
