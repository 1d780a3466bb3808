#include "probe/io/file_io.h"

#include "platform/file_status.h"
#include "probe/io/probe_reader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <sys/stat.h>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

// The C library makes streams over our own read and seek calls (glibc, musl).
#if defined(__linux__)
#define TOVALUX_LAYERED_STREAMS 1
#endif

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

struct InputFile::Layered {
    std::unique_ptr<ProbeReader> reader;
    int64_t position = 0;
    std::string path;
    std::thread::id opener;  // the thread that opened it, the only one OpenProbeReader gives it to
};

namespace {

#if defined(TOVALUX_LAYERED_STREAMS)
// The layered streams that are open. Reads of the helpers below go to the layer straight, not
// through the stream's buffer (the C library would copy every byte twice more).
struct OpenLayers {
    std::mutex lock;
    std::vector<std::pair<std::FILE*, InputFile::Layered*>> streams;
    std::atomic<uint64_t> changes{0};  // counts opens and closes, so a remembered answer can tell it is stale
};

OpenLayers& Layers() {
    static OpenLayers layers;
    return layers;
}

// The last answer of LayeredOf on this thread: the parsers ask about the same stream hundreds of
// times per file, and a stream closed meanwhile (whose address a new one may reuse) shows as a change.
struct LastLayered {
    std::FILE* file = nullptr;
    InputFile::Layered* layered = nullptr;
    uint64_t changes = ~uint64_t{0};
};
thread_local LastLayered t_lastLayered;

InputFile::Layered* LayeredOf(std::FILE* file) {
    OpenLayers& layers = Layers();
    LastLayered& last = t_lastLayered;
    if (last.file == file && last.changes == layers.changes.load(std::memory_order_acquire)) return last.layered;
    const std::lock_guard hold(layers.lock);
    InputFile::Layered* found = nullptr;
    for (const auto& [stream, layered] : layers.streams) {
        if (stream == file) {
            found = layered;
            break;
        }
    }
    last = LastLayered{file, found, layers.changes.load(std::memory_order_relaxed)};
    return found;
}
#endif

}  // namespace

int64_t FileTell64(std::FILE* file) {
    if (!file) return -1;
#if defined(TOVALUX_LAYERED_STREAMS) && defined(__GLIBC__)
    // A layered stream holds no bytes of its own (it is unbuffered and nothing is pushed back),
    // so its position is the layer's; the C library would ask the layer through a seek.
    if (file->_IO_read_ptr == file->_IO_read_end)
        if (const InputFile::Layered* layered = LayeredOf(file)) return layered->position;
#endif
#if defined(_WIN32)
    return _ftelli64(file);
#else
    return static_cast<int64_t>(ftello(file));
#endif
}

namespace {

#if defined(TOVALUX_LAYERED_STREAMS)
// After `got` of `size` bytes were read from the layer at `here`: the stream goes on after them;
// a short read leaves it at the end with its end-of-file flag set, as a read through the stream does.
void PlaceAfterRead(std::FILE* file, int64_t here, std::size_t got, std::size_t size) {
    fseeko(file, static_cast<off_t>(here + static_cast<int64_t>(got)), SEEK_SET);
    uint8_t probe = 0;
    if (got < size && std::fread(&probe, 1, 1, file) == 1)
        fseeko(file, static_cast<off_t>(here + static_cast<int64_t>(got)), SEEK_SET);
}
#endif

// fread at the stream's position.
std::size_t StreamRead(std::FILE* file, uint8_t* data, std::size_t size) {
#if defined(TOVALUX_LAYERED_STREAMS)
    if (InputFile::Layered* layered = LayeredOf(file)) {
        const int64_t here = FileTell64(file);
        if (here < 0) return 0;
        const std::size_t got = layered->reader->ReadAt(here, std::span(data, size));
        PlaceAfterRead(file, here, got, size);
        return got;
    }
#endif
    return std::fread(data, 1, size, file);
}

}  // namespace

int64_t FileLength64(std::FILE* file) {
    if (!file) return -1;
#if defined(TOVALUX_LAYERED_STREAMS)
    // The layer knows the length: no seek to the end and back through the C library (which would
    // also clear the end-of-file flag, as asking a plain file's length does not).
    if (const InputFile::Layered* layered = LayeredOf(file)) return layered->reader->Length();
#endif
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
    return StreamRead(file, out.data(), out.size());
}

std::size_t ReadHere(std::FILE* file, std::span<uint8_t> out) {
    if (!file || out.empty()) return 0;
    return StreamRead(file, out.data(), out.size());
}

std::vector<uint8_t> ReadBlock(std::FILE* file, int64_t offset, std::size_t maxBytes) {
    std::vector<uint8_t> buffer;
    if (!file || maxBytes == 0 || !FileSeek64(file, offset)) return buffer;
#if defined(TOVALUX_LAYERED_STREAMS)
    // The layer knows where the file ends: no buffer larger than what is there (one byte more, so
    // the read still ends short and marks the end as before).
    if (const InputFile::Layered* layered = LayeredOf(file)) {
        const int64_t left = std::max<int64_t>(layered->reader->Length() - offset, 0);
        if (static_cast<uint64_t>(left) < maxBytes) maxBytes = static_cast<std::size_t>(left) + 1;
        // Copied once from the layer's memory into the new buffer, not zeroed first.
        const std::size_t got = layered->reader->AppendAt(offset, maxBytes, buffer);
        PlaceAfterRead(file, offset, got, maxBytes);
        return buffer;
    }
#endif
    // Grow in steps so that a huge request on a short file never allocates the whole request.
    constexpr std::size_t kStep = 1 << 20;
    while (buffer.size() < maxBytes) {
        const std::size_t want = std::min(kStep, maxBytes - buffer.size());
        const std::size_t old = buffer.size();
        buffer.resize(old + want);
        const std::size_t got = StreamRead(file, buffer.data() + old, want);
        buffer.resize(old + got);
        if (got < want) break;
    }
    return buffer;
}

BlockBytes ReadBlockBytes(std::FILE* file, int64_t offset, std::size_t maxBytes) {
    BlockBytes bytes;
#if defined(TOVALUX_LAYERED_STREAMS)
    const InputFile::Layered* layered = file && maxBytes > 0 ? LayeredOf(file) : nullptr;
    if (layered && FileSeek64(file, offset)) {
        // As ReadBlock reads: no more than the file holds, one byte over so a short read marks the end.
        ProbeReader& reader = *layered->reader;
        const int64_t left = std::max<int64_t>(reader.Length() - offset, 0);
        if (static_cast<uint64_t>(left) < maxBytes) maxBytes = static_cast<std::size_t>(left) + 1;
        bytes.view_ = reader.ViewAt(offset, maxBytes, bytes.own_);
        PlaceAfterRead(file, offset, bytes.view_.size(), maxBytes);
        return bytes;
    }
#endif
    bytes.own_ = ReadBlock(file, offset, maxBytes);
    bytes.view_ = bytes.own_;
    return bytes;
}

namespace {

#if defined(_WIN32)
int OpenDescriptor(const char* path, OpenKind kind) {
    if (kind == OpenKind::kRegularOnly && !IsRegularFile(path)) return -1;
    return _open(path, _O_RDONLY | _O_BINARY);
}
#else
// For regular files only, checked before the open, so a device is never opened, and again on the
// open descriptor, so a pipe put in the file's place meanwhile cannot block: the open does not
// wait for a writer.
int OpenDescriptor(const char* path, OpenKind kind) {
    if (kind == OpenKind::kAny) return ::open(path, O_RDONLY | O_CLOEXEC);
    if (!IsRegularFile(path)) return -1;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
#endif

#if defined(TOVALUX_LAYERED_STREAMS)
// The stream's calls, answered by the reading layer at the stream's own position.
ssize_t LayeredRead(void* cookie, char* buffer, std::size_t size) {
    auto* layered = static_cast<InputFile::Layered*>(cookie);
    const std::size_t got = layered->reader->ReadAt(layered->position, std::span(reinterpret_cast<uint8_t*>(buffer), size));
    layered->position += static_cast<int64_t>(got);
    return static_cast<ssize_t>(got);
}

int LayeredSeek(void* cookie, off64_t* offset, int whence) {
    auto* layered = static_cast<InputFile::Layered*>(cookie);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = layered->position;
    else if (whence == SEEK_END) base = layered->reader->Length();
    else if (whence != SEEK_SET) return -1;
    const int64_t target = base + static_cast<int64_t>(*offset);
    if (target < 0) return -1;
    layered->position = target;
    *offset = static_cast<off64_t>(target);
    return 0;
}

int LayeredClose(void*) { return 0; }  // the descriptor belongs to the reader
#endif

}  // namespace

InputFile::InputFile(const char* path, OpenKind kind) {
    if (!path || !*path) return;
    const int fd = OpenDescriptor(path, kind);
    if (fd < 0) return;
#if defined(TOVALUX_LAYERED_STREAMS)
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        auto layered = std::make_unique<Layered>();
        layered->reader = std::make_unique<ProbeReader>(fd, static_cast<int64_t>(st.st_size));
        layered->path = path;
        layered->opener = std::this_thread::get_id();
        const cookie_io_functions_t calls{LayeredRead, nullptr, LayeredSeek, LayeredClose};
        file_ = ::fopencookie(layered.get(), "rb", calls);
        if (!file_) return;  // the reader closes the descriptor
        // No buffer: every read of the parsers goes to the layer straight, so a buffer would only
        // be refilled by the C library at each seek (a copy of up to its size for nothing).
        std::setvbuf(file_, nullptr, _IONBF, 0);
        layered_ = std::move(layered);
        const std::lock_guard hold(Layers().lock);
        Layers().streams.emplace_back(file_, layered_.get());
        Layers().changes.fetch_add(1, std::memory_order_release);
        return;
    }
#endif
#if defined(_WIN32)
    file_ = ::_fdopen(fd, "rb");
    if (!file_) _close(fd);
#else
    file_ = ::fdopen(fd, "rb");
    if (!file_) ::close(fd);
#endif
}

InputFile::~InputFile() {
#if defined(TOVALUX_LAYERED_STREAMS)
    if (layered_) {
        const std::lock_guard hold(Layers().lock);
        std::erase(Layers().streams, std::pair<std::FILE*, Layered*>(file_, layered_.get()));
        Layers().changes.fetch_add(1, std::memory_order_release);
    }
#endif
    if (file_) std::fclose(file_);
}

const ProbeReader* InputFile::reader() const { return layered_ ? layered_->reader.get() : nullptr; }

ProbeReader* OpenProbeReader(const char* path) {
#if defined(TOVALUX_LAYERED_STREAMS)
    if (!path) return nullptr;
    OpenLayers& layers = Layers();
    const std::lock_guard hold(layers.lock);
    for (const auto& [stream, layered] : layers.streams)
        if (layered->opener == std::this_thread::get_id() && layered->path == path) return layered->reader.get();
#else
    (void)path;
#endif
    return nullptr;
}
