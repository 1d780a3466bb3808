/*
 * Copies one file into a new temporary file in the destination's folder, one kCopyChunkSize chunk
 * per step, and leaves it for a later commit. iCopyToTempFile creates the temporary file and gets
 * a ChunkMover from OpenMover; the mover takes the descriptor. It then calls Next() until a short
 * chunk, checking the cancel flag and reporting progress after each step. Finish() always runs,
 * and the written size is checked against both the counted bytes and the source's current size. On
 * Linux with no writer factory, KernelMover copies inside the kernel; otherwise BufferMover reads
 * through stdio and passes each chunk to an IFileWriter.
 */
#include "transfer/chunked_copy.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "diag/debug_log.h"
#include "transfer/file_writer.h"
#include "store/folder_swap.h"
#include "transfer/temp_file.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace fs = std::filesystem;

namespace {

// Moves the file's bytes one chunk at a time: the bytes moved (a full chunk but at the end,
// 0 at the end), or kReadError / kWriteError.
class ChunkMover {
public:
    // Both codes are negative, so the copy loop tells a failure from a byte count with one sign
    // test.
    static constexpr int64_t kReadError = -1;
    static constexpr int64_t kWriteError = -2;
    virtual ~ChunkMover() = default;
    virtual int64_t Next() = 0;
    // Flushes and closes the destination; false when its data could not be kept.
    virtual bool Finish() = 0;
};

// Through a buffer: read from the source, hand to the writer.
class BufferMover final : public ChunkMover {
public:
    // The mover owns the open source stream and the writer; the one chunk-sized buffer is
    // allocated here and reused by every Next().
    BufferMover(std::FILE* in, std::unique_ptr<IFileWriter> out) : m_in(in), m_out(std::move(out)), m_buffer(kCopyChunkSize) {}
    // Only the source is closed here; the destination belongs to m_out.
    ~BufferMover() override { std::fclose(m_in); }
    int64_t Next() override {
        // A short count means end of file or an error. With a 100000-byte file the first call
        // gives 65536 and the second 34464, and that short chunk ends the caller's loop.
        const std::size_t got = std::fread(m_buffer.data(), 1, m_buffer.size(), m_in);
        // A read error returns kReadError even when some bytes were read; those bytes are not
        // written.
        if (got < m_buffer.size() && std::ferror(m_in)) return kReadError;
        if (got > 0 && !m_out->Write(m_buffer.data(), got)) return kWriteError;
        return static_cast<int64_t>(got);
    }
    bool Finish() override { return m_out->Finish(); }

private:
    std::FILE* m_in;
    std::unique_ptr<IFileWriter> m_out;
    std::vector<uint8_t> m_buffer;
};

#if defined(__linux__)
// Plain files on Linux: each chunk is copied inside the kernel (copy_file_range), as cp does,
// falling back to read and write where the file systems cannot.
class KernelMover final : public ChunkMover {
public:
    KernelMover(int in, int out) : m_in(in), m_out(out) {}
    ~KernelMover() override {
        ::close(m_in);
        if (m_out >= 0) ::close(m_out);
    }
    // The loop repeats because copy_file_range, read and write may each move less than asked. A
    // chunk is short only at end of file, which the caller's `got < kCopyChunkSize` test relies
    // on: steps of 40000 and 25536 still make one full 65536 chunk.
    int64_t Next() override {
        int64_t moved = 0;
        while (moved < static_cast<int64_t>(kCopyChunkSize)) {
            const std::size_t want = kCopyChunkSize - static_cast<std::size_t>(moved);
            const int64_t step = m_kernel ? KernelStep(want) : BufferStep(want);
            // Either error code is passed straight up; a zero step is end of file.
            if (step < 0) return step;
            if (step == 0) break;
            moved += step;
        }
        return moved;
    }
    // m_out is set to -1 before the close so the destructor does not close it again. The close's
    // own result counts, since errors held back until the close appear only there.
    bool Finish() override {
        const int out = m_out;
        m_out = -1;
        return ::close(out) == 0;
    }

private:
    int64_t KernelStep(std::size_t want) {
        // Null offsets make the kernel use and advance each descriptor's own file position, so a
        // later fallback to read and write continues exactly where the kernel stopped.
        const ssize_t n = ::copy_file_range(m_in, nullptr, m_out, nullptr, want, 0);
        if (n >= 0) {
            m_copiedByKernel = m_copiedByKernel || n > 0;
            return n;
        }
        // An interrupted call moved nothing, so the same request is repeated.
        if (errno == EINTR) return KernelStep(want);
        // Not offered between these files: the rest goes through a buffer (offsets are shared).
        if (!m_copiedByKernel && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
            // The switch happens only before the kernel has moved any byte; after that the same
            // errors count as failures, and once switched every later step of this mover goes
            // through BufferStep.
            m_kernel = false;
            return BufferStep(want);
        }
        // EIO is taken as a read fault; any other failure is charged to the destination.
        return errno == EIO ? ChunkMover::kReadError : ChunkMover::kWriteError;
    }
    int64_t BufferStep(std::size_t want) {
        // Allocated on the first fallback, so a mover that stays in the kernel never holds a
        // buffer.
        if (m_buffer.empty()) m_buffer.resize(kCopyChunkSize);
        ssize_t got;
        do got = ::read(m_in, m_buffer.data(), want);
        while (got < 0 && errno == EINTR);
        if (got < 0) return ChunkMover::kReadError;
        // write may take fewer bytes than given, so the loop continues from `written` until all
        // `got` bytes are out; a zero return counts as a failure so the loop cannot spin.
        for (ssize_t written = 0; written < got;) {
            const ssize_t n = ::write(m_out, m_buffer.data() + written, static_cast<std::size_t>(got - written));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return ChunkMover::kWriteError;
            written += n;
        }
        return got;
    }

    int m_in;
    int m_out;
    bool m_kernel = true;
    // Once set, a later unsupported-copy error is not treated as a reason to fall back.
    bool m_copiedByKernel = false;
    std::vector<uint8_t> m_buffer;
};
#endif

// The mover for the copy into the new temporary file `temp` (whose descriptor it takes); `result`
// set when the source could not be opened or no writer made.
std::unique_ptr<ChunkMover> OpenMover(const std::string& source, const TempFile& temp, const std::string& destination,
                                      IFileWriterFactory* writers, int& result) {
    // Shared exit for a writer that could not be made; by IFileWriterFactory's contract the
    // factory has already closed the descriptor.
    auto destError = [&] {
        DebugLog("debug.log", "File Open Error for Writing : %s", destination.c_str());
        result = kCopyDestNotCreated;
        return nullptr;
    };
#if defined(__linux__)
    if (!writers) {
        const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        // No mover took the temporary file's descriptor, so it is closed here; the caller removes
        // the file itself.
        if (in < 0) {
            ::close(temp.fd);
            DebugLog("debug.log", "File Open Error for Reading : %s", source.c_str());
            result = kCopySourceNotOpened;
            return nullptr;
        }
        ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);  // read ahead further, as cp does
        // The mover now owns both descriptors and closes them.
        return std::make_unique<KernelMover>(in, temp.fd);
    }
#endif
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (!in) {
#if defined(_WIN32)
        _close(temp.fd);
#else
        ::close(temp.fd);
#endif
        DebugLog("debug.log", "File Open Error for Reading : %s", source.c_str());
        result = kCopySourceNotOpened;
        return nullptr;
    }
    // Unbuffered, so each full-chunk fread goes straight to the system rather than through a
    // second stdio buffer.
    std::setvbuf(in, nullptr, _IONBF, 0);
    StdioWriterFactory plain;
    // With no factory the plain stdio writer is used; the writer StdioWriterFactory::Create
    // returns does not refer back to the local `plain`.
    std::unique_ptr<IFileWriter> out = (writers ? writers : &plain)->Create(temp.fd, temp.path);
    if (!out) {
        // Only the source stream is closed here; the factory has already closed the descriptor.
        std::fclose(in);
        return destError();
    }
    return std::make_unique<BufferMover>(in, std::move(out));
}

}  // namespace

// fs::remove returns false without an error code for a file that is already gone, so only real
// failures are logged.
void RemoveTempFile(const std::string& path) {
    std::error_code ec;
    if (!fs::remove(fs::path(path), ec) && ec) DebugLog("debug.log", "Delete Err: %s", path.c_str());
}

// The file is opened again by path, so it can be synced after the writer has closed its own
// descriptor; a failing close also makes the result false.
bool SyncFileToDisk(const std::string& path) {
#if defined(_WIN32)
    const int fd = _open(path.c_str(), _O_RDWR | _O_BINARY);
    if (fd < 0) return false;
    const bool synced = _commit(fd) == 0;
    return _close(fd) == 0 && synced;
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
#endif
}

// Steps run in a fixed order: check the paths, read the source size, create the temporary file,
// open a mover, copy, finish, verify the sizes, then sync if asked. Every failure after the
// temporary file exists removes that file before returning.
int iCopyToTempFile(const std::string& source, const std::string& destination, const std::atomic<bool>& cancel,
                    IChunkProgress* progress, IFileWriterFactory* writers, bool sync, std::string* tempOut,
                    int* errorOut) {
    // Cleared first, so every early return leaves 0 unless a system error number is known.
    if (errorOut) *errorOut = 0;
    if (source.empty() || destination.empty()) return kCopyPathMissing;
    std::error_code ec;
    // This size only feeds progress; the check after the copy uses the source's size at that later
    // time.
    const auto sourceSize = fs::file_size(fs::path(source), ec);
    if (ec) {
        DebugLog("debug.log", "File Open Error for Reading : %s", source.c_str());
        return kCopySourceNotOpened;
    }
    const int64_t size = static_cast<int64_t>(sourceSize);
    TempFile temp;
    if (!CreateTempFileIn(ParentFolderOf(destination), &temp)) {
        // errno still holds CreateTempFileIn's failure, which is EEXIST when every name it tried
        // was taken.
        if (errorOut) *errorOut = errno;
        DebugLog("debug.log", "File Open Error for Writing : %s", destination.c_str());
        return kCopyDestNotCreated;
    }
    int result = kCopyDone;
    std::unique_ptr<ChunkMover> mover = OpenMover(source, temp, destination, writers, result);
    if (!mover) {
        RemoveTempFile(temp.path);
        return result;
    }

    int64_t copied = 0;
    int error = 0;
    for (;;) {
        // Checked before every chunk, the first included.
        if (cancel.load(std::memory_order_relaxed)) {
            result = kCopyCancelled;
            break;
        }
        // Zeroed so that a mover failure without a system error number reports 0 rather than a
        // stale value.
        errno = 0;
        const int64_t got = mover->Next();
        if (got < 0) {
            error = errno;
            DebugLog("debug.log", "Copy Exception: %s->%s", source.c_str(), destination.c_str());
            result = kCopyReadWriteFailed;
            break;
        }
        copied += got;
        if (progress && !progress->OnChunk(copied, size)) {
            result = kCopyCancelled;
            break;
        }
        // A short or empty chunk marks the end of the file. A file that is an exact multiple of
        // the chunk size needs one more call: 131072 bytes gives 65536, 65536, then 0.
        if (got < static_cast<int64_t>(kCopyChunkSize)) break;
    }
    errno = 0;
    // Finish runs on every path, cancel and failure included, so the destination is closed before
    // the temporary file is removed.
    const bool finished = mover->Finish();
    // A read or write error's number takes precedence over one from the close.
    if (!finished && error == 0) error = errno;
    // Destroying the mover closes the source before the size checks and any removal.
    mover.reset();
    if (result == kCopyDone && !finished) {
        DebugLog("debug.log", "Copy Exception: %s->%s", source.c_str(), destination.c_str());
        result = kCopyReadWriteFailed;
    }
    if (result == kCopyDone) {
        // What reached the disk must be the whole source: a short file is a failed copy.
        const auto written = fs::file_size(fs::path(temp.path), ec);
        // Both checks must pass: the file on disk holds the bytes the loop counted, and the source
        // still has that size. A source that grew or shrank during the copy therefore fails.
        const bool wholeFile = !ec && static_cast<int64_t>(written) == copied;
        const auto now = fs::file_size(fs::path(source), ec);
        if (!wholeFile || ec || static_cast<int64_t>(now) != copied) result = kCopyReadWriteFailed;
    }
    // The sync runs only for a copy that passed the size checks, and its errno becomes the
    // reported error.
    if (result == kCopyDone && sync && !SyncFileToDisk(temp.path)) {
        error = errno;
        result = kCopyReadWriteFailed;
    }
    if (result != kCopyDone) {
        RemoveTempFile(temp.path);
        if (errorOut) *errorOut = error;
        return result;
    }
    *tempOut = temp.path;
    return kCopyDone;
}

// Replacing variant: no sync, then CommitTempFile with replace set. A failed commit removes the
// temporary file and is reported as kCopyDestNotCreated.
int iCopyFileChunked(const std::string& source, const std::string& destination, const std::atomic<bool>& cancel,
                     IChunkProgress* progress, IFileWriterFactory* writers) {
    std::string temp;
    const int result = iCopyToTempFile(source, destination, cancel, progress, writers, false, &temp);
    if (result != kCopyDone) return result;
    if (CommitTempFile(temp, destination, true) != CommitResult::kDone) {
        DebugLog("debug.log", "File Open Error for Writing : %s", destination.c_str());
        RemoveTempFile(temp);
        return kCopyDestNotCreated;
    }
    return kCopyDone;
}
