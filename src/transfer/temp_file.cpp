/*
 * Creates temporary files beside their target and gives them their final names. CreateTempFileIn
 * tries up to kTempAttempts names, from the caller's source or at random, and opens each
 * exclusively until one is new. RenameInto, which CommitTempFile calls, either replaces an
 * existing target or refuses to. Where the platform has no rename that refuses, it falls back to
 * link and unlink. IsTempFileName recognises the shape of the names RandomTempName produces.
 */
#include "transfer/temp_file.h"

#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/paths.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr std::string_view kTempPrefix = ".tvx-";
constexpr std::string_view kTempSuffix = ".part";
constexpr int kTempAttempts = 100;

std::string RandomTempName() {
    // One generator per thread, seeded once, so concurrent copies draw names without sharing
    // state.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name(kTempPrefix);
    // sizeof counts the terminating NUL, hence the -1: 62 letters for each of the 6 places.
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    name += kTempSuffix;
    return name;
}

int OpenExclusive(const std::string& path) {
#if defined(_WIN32)
    // _O_EXCL makes the open fail on an existing name rather than open that file.
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
#else
    // O_EXCL with O_CREAT refuses a link at the name as well; O_NOFOLLOW says so twice.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
#endif
}

}  // namespace

bool CreateTempFileIn(const std::string& folder, TempFile* out, const TempNameSource& names) {
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        const std::string path = JoinPath(folder, names ? names() : RandomTempName());
        const int fd = OpenExclusive(path);
        if (fd >= 0) {
            *out = TempFile{path, fd};
            return true;
        }
        // Only a name collision is retried; any other failure ends at once, with errno left as the
        // open set it.
        if (errno != EEXIST) return false;
    }
    // After every attempt collided, errno is set to EEXIST so the caller sees a name clash and not
    // an unrelated value.
    errno = EEXIST;
    return false;
}

bool IsTempFileName(std::string_view name) {
    // Checks only the total length, the prefix and the suffix; the six middle characters are not
    // examined.
    return name.size() == kTempPrefix.size() + 6 + kTempSuffix.size() && name.substr(0, kTempPrefix.size()) == kTempPrefix &&
           name.substr(name.size() - kTempSuffix.size()) == kTempSuffix;
}

CommitResult RenameInto(const std::string& from, const std::string& to, bool replace) {
#if defined(_WIN32)
    if (MoveFileExA(from.c_str(), to.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) return CommitResult::kDone;
    const DWORD error = GetLastError();
    // Either code counts as an existing target; every other error is kFailed.
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? CommitResult::kTargetExists
                                                                         : CommitResult::kFailed;
#else
    // rename replaces an existing target in one step.
    if (replace) return std::rename(from.c_str(), to.c_str()) == 0 ? CommitResult::kDone : CommitResult::kFailed;
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return CommitResult::kDone;
    if (errno == EEXIST) return CommitResult::kTargetExists;
    // EINVAL or ENOSYS means the flag or the call is not supported here, so the link fallback
    // below is tried.
    if (errno != EINVAL && errno != ENOSYS) return CommitResult::kFailed;
#endif
    // Where the file system cannot rename without replacing: a new link fails on an existing
    // name, and the old name goes only after the link stands.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return CommitResult::kDone;
    }
    // link fails with EEXIST when the name is taken.
    if (errno == EEXIST) return CommitResult::kTargetExists;
    struct stat st {};
    // Any other link failure with something at the name still counts as an existing target; lstat
    // does not follow a link placed there.
    if (::lstat(to.c_str(), &st) == 0) return CommitResult::kTargetExists;
    // No links on this file system (FAT): the name was free a moment ago.
    return std::rename(from.c_str(), to.c_str()) == 0 ? CommitResult::kDone : CommitResult::kFailed;
#endif
}

CommitResult CommitTempFile(const std::string& temp, const std::string& target, bool replace) {
    return RenameInto(temp, target, replace);
}
