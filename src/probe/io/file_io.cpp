#include "probe/io/file_io.h"

#include "platform/file_status.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

int64_t FileTell64(std::FILE* file) {
    if (!file) return -1;
#if defined(_WIN32)
    return _ftelli64(file);
#else
    return static_cast<int64_t>(ftello(file));
#endif
}

bool FileSeek64(std::FILE* file, int64_t offset) {
    if (!file || offset < 0) return false;
    // Parsers restore positions often; the C library turns every seek into a system call, even
    // one to where the stream already is, and drops its buffer.
    if (FileTell64(file) == offset) return true;
#if defined(_WIN32)
    return _fseeki64(file, offset, SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

int64_t FileLength64(std::FILE* file) {
    if (!file) return -1;
#if !defined(_WIN32)
    // fstat costs no seek, so the stream keeps its buffer; memory streams have no descriptor.
    const int fd = fileno(file);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return static_cast<int64_t>(st.st_size);
#endif
    const int64_t here = FileTell64(file);
    if (here < 0) return -1;
#if defined(_WIN32)
    if (_fseeki64(file, 0, SEEK_END) != 0) return -1;
#else
    if (fseeko(file, 0, SEEK_END) != 0) return -1;
#endif
    const int64_t length = FileTell64(file);
    FileSeek64(file, here);
    return length;
}

std::size_t ReadAt(std::FILE* file, int64_t offset, std::span<uint8_t> out) {
    if (!file || out.empty() || !FileSeek64(file, offset)) return 0;
    return std::fread(out.data(), 1, out.size(), file);
}

std::size_t ReadHere(std::FILE* file, std::span<uint8_t> out) {
    if (!file || out.empty()) return 0;
    return std::fread(out.data(), 1, out.size(), file);
}

std::vector<uint8_t> ReadBlock(std::FILE* file, int64_t offset, std::size_t maxBytes) {
    std::vector<uint8_t> buffer;
    if (!file || maxBytes == 0 || !FileSeek64(file, offset)) return buffer;
    // Grow in steps so that a huge request on a short file never allocates the whole request.
    constexpr std::size_t kStep = 1 << 20;
    while (buffer.size() < maxBytes) {
        const std::size_t want = std::min(kStep, maxBytes - buffer.size());
        const std::size_t old = buffer.size();
        buffer.resize(old + want);
        const std::size_t got = std::fread(buffer.data() + old, 1, want, file);
        buffer.resize(old + got);
        if (got < want) break;
    }
    return buffer;
}

namespace {

#if defined(_WIN32)
std::FILE* OpenRegular(const char* path) { return IsRegularFile(path) ? std::fopen(path, "rb") : nullptr; }
#else
// Checked before the open, so a device is never opened, and again on the open descriptor, so a
// pipe put in the file's place meanwhile cannot block: the open does not wait for a writer.
std::FILE* OpenRegular(const char* path) {
    if (!IsRegularFile(path)) return nullptr;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) ::close(fd);
    return file;
}
#endif

}  // namespace

InputFile::InputFile(const char* path, OpenKind kind) {
    if (!path || !*path) return;
    file_ = kind == OpenKind::kRegularOnly ? OpenRegular(path) : std::fopen(path, "rb");
}

InputFile::~InputFile() {
    if (file_) std::fclose(file_);
}
