// 64-bit file positioning and reading on C streams, and the file the probe reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

int64_t FileTell64(std::FILE* file);  // -1 on failure
bool FileSeek64(std::FILE* file, int64_t offset);
// Length of an open stream; -1 when it cannot be told. The position is left as it was.
int64_t FileLength64(std::FILE* file);

// Reads up to out.size() bytes at offset; returns the count read (0 on a failed seek).
std::size_t ReadAt(std::FILE* file, int64_t offset, std::span<uint8_t> out);
// Reads up to maxBytes at offset into a new buffer (shorter at the end of the file).
std::vector<uint8_t> ReadBlock(std::FILE* file, int64_t offset, std::size_t maxBytes);
// What ReadBlockBytes read: where the reading layer holds the bytes until the file closes (its
// head and tail), a view of them, else a buffer of its own. Not to be kept past the file; movable
// (the buffer moves with the view), not copyable.
class BlockBytes {
public:
    BlockBytes() = default;
    BlockBytes(BlockBytes&&) = default;
    BlockBytes& operator=(BlockBytes&&) = default;
    BlockBytes(const BlockBytes&) = delete;
    BlockBytes& operator=(const BlockBytes&) = delete;

    std::span<const uint8_t> span() const { return view_; }
    operator std::span<const uint8_t>() const { return view_; }
    const uint8_t* data() const { return view_.data(); }
    std::size_t size() const { return view_.size(); }
    bool empty() const { return view_.empty(); }
    uint8_t operator[](std::size_t i) const { return view_[i]; }
    auto begin() const { return view_.begin(); }
    auto end() const { return view_.end(); }

private:
    friend BlockBytes ReadBlockBytes(std::FILE* file, int64_t offset, std::size_t maxBytes);
    std::vector<uint8_t> own_;
    std::span<const uint8_t> view_;
};
// ReadBlock without the copy where the reading layer holds the bytes: the same bytes, the stream
// left in the same place.
BlockBytes ReadBlockBytes(std::FILE* file, int64_t offset, std::size_t maxBytes);
// Reads up to n bytes from the current position.
std::size_t ReadHere(std::FILE* file, std::span<uint8_t> out);

// Notes the position on construction and restores it on destruction.
class PositionGuard {
public:
    explicit PositionGuard(std::FILE* file) : file_(file), pos_(file ? FileTell64(file) : -1) {}
    ~PositionGuard() {
        if (file_ && pos_ >= 0) FileSeek64(file_, pos_);
    }
    PositionGuard(const PositionGuard&) = delete;
    PositionGuard& operator=(const PositionGuard&) = delete;
    bool ok() const { return pos_ >= 0; }
    int64_t position() const { return pos_; }

private:
    std::FILE* file_;
    int64_t pos_;
};

// Which files an InputFile agrees to open.
enum class OpenKind {
    kAny,          // whatever the path names
    kRegularOnly,  // regular files only: opening a pipe blocks until a writer comes, and devices
                   // and sockets are no media files
};

class ProbeReader;

// Opens a file for binary reading; closes it on destruction. A regular file is read through the
// probe's reading layer (ProbeReader: the head in one read, the tail in one, kept blocks beyond,
// positioned reads only) under a C stream whose reads and seeks are requests to it, so whatever
// the parsers do with the stream costs no system call for bytes already read. Where the C library cannot make
// such a stream, it is a plain one.
class InputFile {
public:
    explicit InputFile(const char* path, OpenKind kind = OpenKind::kAny);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    std::FILE* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }
    // The reading layer under the stream; null for a plain stream.
    const ProbeReader* reader() const;
    struct Layered;  // the layer and the stream's position in it

private:
    std::FILE* file_ = nullptr;
    std::unique_ptr<Layered> layered_;
};

// The reading layer of a file that an InputFile opened on this thread holds open under this very
// path, or null (a reader is not shared between threads). A reader that is given a path (the AVI reader) reads through it rather than open the
// file a second time.
ProbeReader* OpenProbeReader(const char* path);
