// The probe's reading layer beneath the C stream the parsers read from. A media file is opened
// once; its head is read in one call (kHeadBytes, or the whole file when smaller); a request that
// reaches into the last kTailBytes reads that tail in one call; anything else is read in aligned
// kBlockBytes blocks with positioned reads (no seeks) and kept. Every later request for bytes
// already read is served from memory, so no byte is read from the file twice while the probe
// works (the kept blocks have a cap; past it the oldest go).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class ProbeReader {
public:
    static constexpr std::size_t kHeadBytes = 64 * 1024;
    static constexpr std::size_t kTailBytes = 64 * 1024;
    static constexpr std::size_t kBlockBytes = 64 * 1024;
    // A request at least this long that memory does not hold goes straight into the caller's buffer.
    static constexpr std::size_t kDirectBytes = 1024 * 1024;
    static constexpr std::size_t kKeptBytes = 8 * 1024 * 1024;

    // Takes over the open descriptor of a regular file of `length` bytes; the head is read with
    // the first request.
    ProbeReader(int fd, int64_t length);
    ~ProbeReader();
    ProbeReader(const ProbeReader&) = delete;
    ProbeReader& operator=(const ProbeReader&) = delete;

    // Up to out.size() bytes at offset; the count (short at the end of the file or on an error).
    std::size_t ReadAt(int64_t offset, std::span<uint8_t> out);
    // Up to `bytes` bytes at offset, read as ReadAt would read them. When they all lie in the head
    // or the tail, which stay in memory until the reader goes, the view points there and `out` is
    // left empty; otherwise they are appended to `out` and the view is of `out`.
    std::span<const uint8_t> ViewAt(int64_t offset, std::size_t bytes, std::vector<uint8_t>& out);
    // Appends up to `bytes` bytes at offset to `out`, copied from memory once (no zero fill before
    // the copy); the count appended.
    std::size_t AppendAt(int64_t offset, std::size_t bytes, std::vector<uint8_t>& out);
    // The length when the file was opened.
    int64_t Length() const { return length_; }
    // Read calls made on the file so far (for measurements).
    int Calls() const { return calls_; }

private:
    struct Extent {
        int64_t offset = 0;
        std::unique_ptr<uint8_t[]> bytes;  // not zeroed first: the read fills it
        std::size_t size = 0;
        int64_t end() const { return offset + static_cast<int64_t>(size); }
    };

    // The kept extent holding `offset`, or null.
    const Extent* Find(int64_t offset) const;
    // Whether a kept extent is the head or the tail (kept to the end).
    bool IsPinned(const Extent* e) const;
    // The start of the first kept extent after `offset` (the file's length when none).
    int64_t NextKept(int64_t offset) const;
    // The end of the last kept extent that ends at or before `offset` (0 when none).
    int64_t KeptEndBefore(int64_t offset) const;
    // Reads [offset, offset + bytes) into a new kept extent; false when nothing could be read.
    bool Fetch(int64_t offset, std::size_t bytes, bool pinned);
    std::size_t Pread(int64_t offset, std::span<uint8_t> out);
    // Serves `size` bytes at offset: kept bytes go to copy(from, n, pinned), a long request that memory
    // does not hold to direct(pos, n), which reads it from the file and returns the count.
    template <class Copy, class Direct>
    std::size_t Serve(int64_t offset, std::size_t size, Copy copy, Direct direct);

    int fd_ = -1;
    int64_t length_ = 0;
    int calls_ = 0;
    bool headRead_ = false;
    bool headPooled_ = false;  // the head's buffer is kHeadBytes long and goes back to the pool
    std::vector<Extent> pinned_;  // head and tail: kept to the end
    std::vector<Extent> blocks_;  // oldest first
    std::size_t blockBytes_ = 0;
};
