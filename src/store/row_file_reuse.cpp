/*
 * Stamps row files and carries them into a new set. StampOf turns stat data, read by path or by
 * descriptor, into a RowFileStamp whose equality shows a file is unchanged. LinkOrCopyFile tries a
 * hard link when asked and otherwise uses CopyIntoNewFile, which never opens an existing target
 * and removes a partial copy.
 */
#include "store/row_file_reuse.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "store/folder_swap.h"

#if defined(_WIN32)
#include <io.h>
#endif

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Large pieces: on a network share every call is a round trip.
constexpr std::size_t kCopyChunk = 1 << 20;

#if defined(_WIN32)
using StatBuf = struct _stat64;
// Windows gives whole seconds, scaled to nanoseconds: 12 s is 12'000'000'000.
int StatPath(const std::string& path, StatBuf* st) { return _stat64(path.c_str(), st); }
int StatFd(int fd, StatBuf* st) { return _fstat64(fd, st); }
int64_t ModifiedNs(const StatBuf& st) { return static_cast<int64_t>(st.st_mtime) * 1'000'000'000; }
#else
using StatBuf = struct stat;
int StatPath(const std::string& path, StatBuf* st) { return ::stat(path.c_str(), st); }
int StatFd(int fd, StatBuf* st) { return ::fstat(fd, st); }
// POSIX keeps nanoseconds: 12 s and 5 ns give 12'000'000'005.
int64_t ModifiedNs(const StatBuf& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + static_cast<int64_t>(st.st_mtim.tv_nsec);
}
#endif

RowFileStamp StampOf(const StatBuf& st) {
    RowFileStamp stamp;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.fileId = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<int64_t>(st.st_size);
    stamp.modifiedNs = ModifiedNs(st);
    return stamp;
}

bool CopyIntoNewFile(const std::string& from, const std::string& to) {
    FilePtr in(std::fopen(from.c_str(), "rb"));
    if (!in) return false;
    // "x": never through an entry that is already there, a link to a live file least of all.
    FilePtr out(std::fopen(to.c_str(), "wbx"));
    if (!out) return false;
    std::vector<char> buffer(kCopyChunk);
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get());
        if (got > 0 && std::fwrite(buffer.data(), 1, got, out.get()) != got) ok = false;
        // A short read means end of file or an error; ferror after the loop tells which.
        if (!ok || got < buffer.size()) break;
    }
    ok = ok && !std::ferror(in.get());
    ok = FlushToDisk(out.get()) && ok;
    // release gives the stream to fclose, so its result is checked and FilePtr does not close it
    // again.
    ok = std::fclose(out.release()) == 0 && ok;
    if (!ok) {
        std::error_code ec;
        fs::remove(fs::path(to), ec);
    }
    return ok;
}

}  // namespace

bool ReadRowFileStamp(const std::string& path, RowFileStamp* out) {
    StatBuf st{};
    if (StatPath(path, &st) != 0) return false;
    *out = StampOf(st);
    return true;
}

bool ReadRowFileStamp(int fd, RowFileStamp* out) {
    StatBuf st{};
    if (StatFd(fd, &st) != 0) return false;
    *out = StampOf(st);
    return true;
}

bool LinkOrCopyFile(const std::string& from, const std::string& to, bool tryLink, bool* linked) {
    if (linked) *linked = false;
    if (tryLink) {
        std::error_code ec;
        // A link fails across devices, where links are unsupported or when `to` exists. Any error
        // falls through to the copy.
        fs::create_hard_link(fs::path(from), fs::path(to), ec);
        if (!ec) {
            if (linked) *linked = true;
            return true;
        }
    }
    return CopyIntoNewFile(from, to);
}
