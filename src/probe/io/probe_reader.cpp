#include "probe/io/probe_reader.h"

#include <algorithm>
#include <cerrno>
#include <functional>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

ProbeReader::ProbeReader(int fd, int64_t length) : fd_(fd), length_(std::max<int64_t>(length, 0)) {}

namespace {

// The head buffer of the last file probed on this thread, for the next one: a walk over thousands
// of files then reads every head into memory that is already mapped.
thread_local std::unique_ptr<uint8_t[]> t_spareHead;

}  // namespace

ProbeReader::~ProbeReader() {
    if (!pinned_.empty() && pinned_.front().offset == 0 && headPooled_) t_spareHead = std::move(pinned_.front().bytes);
    if (fd_ < 0) return;
#if defined(_WIN32)
    _close(fd_);
#else
    ::close(fd_);
#endif
}

const ProbeReader::Extent* ProbeReader::Find(int64_t offset) const {
    for (const auto* list : {&pinned_, &blocks_})
        for (const Extent& e : *list)
            if (offset >= e.offset && offset < e.end()) return &e;
    return nullptr;
}

bool ProbeReader::IsPinned(const Extent* e) const {
    const std::less_equal<const Extent*> atOrBefore;
    return !pinned_.empty() && atOrBefore(&pinned_.front(), e) && atOrBefore(e, &pinned_.back());
}

int64_t ProbeReader::KeptEndBefore(int64_t offset) const {
    int64_t end = 0;
    for (const auto* list : {&pinned_, &blocks_})
        for (const Extent& e : *list)
            if (e.end() <= offset) end = std::max(end, e.end());
    return end;
}

int64_t ProbeReader::NextKept(int64_t offset) const {
    int64_t next = std::max(length_, offset);
    for (const auto* list : {&pinned_, &blocks_})
        for (const Extent& e : *list)
            if (e.offset > offset) next = std::min(next, e.offset);
    return next;
}

std::size_t ProbeReader::Pread(int64_t offset, std::span<uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        ++calls_;
#if defined(_WIN32)
        if (_lseeki64(fd_, offset + static_cast<int64_t>(done), SEEK_SET) < 0) break;
        const int got = _read(fd_, out.data() + done, static_cast<unsigned>(std::min<std::size_t>(out.size() - done, 1u << 30)));
#else
        const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (got < 0 && errno == EINTR) continue;
#endif
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool ProbeReader::Fetch(int64_t offset, std::size_t bytes, bool pinned) {
    if (bytes == 0) return false;
    Extent extent;
    extent.offset = offset;
    const bool head = offset == 0 && pinned && pinned_.empty() && bytes <= kHeadBytes;
    if (head && t_spareHead) {
        extent.bytes = std::move(t_spareHead);
    } else {
        extent.bytes = std::make_unique_for_overwrite<uint8_t[]>(head ? kHeadBytes : bytes);
    }
    headPooled_ = headPooled_ || head;
    extent.size = Pread(offset, std::span(extent.bytes.get(), bytes));
    if (extent.size == 0) return false;
    if (pinned) {
        pinned_.push_back(std::move(extent));
        return true;
    }
    blockBytes_ += extent.size;
    blocks_.push_back(std::move(extent));
    while (blockBytes_ > kKeptBytes && blocks_.size() > 1) {
        blockBytes_ -= blocks_.front().size;
        blocks_.erase(blocks_.begin());
    }
    return true;
}

template <class Copy, class Direct>
std::size_t ProbeReader::Serve(int64_t offset, std::size_t size, Copy copy, Direct direct) {
    if (!headRead_) {
        // Nearly every kind decides from its first bytes, and files of a few dozen KiB are done
        // with this one read. Not at the open: a file may be opened only to see that it opens.
        headRead_ = true;
        Fetch(0, static_cast<std::size_t>(std::min<int64_t>(length_, static_cast<int64_t>(kHeadBytes))), true);
    }
    std::size_t done = 0;
    while (done < size && offset >= 0) {
        const int64_t pos = offset + static_cast<int64_t>(done);
        if (const Extent* e = Find(pos)) {
            const auto from = static_cast<std::size_t>(pos - e->offset);
            const std::size_t n = std::min(size - done, e->size - from);
            copy(e->bytes.get() + from, n, IsPinned(e));
            done += n;
            continue;
        }
        const std::size_t rest = size - done;
        const int64_t tailStart = std::max<int64_t>(length_ - static_cast<int64_t>(kTailBytes), 0);
        const int64_t gapEnd = NextKept(pos);  // where kept bytes (or the known end) begin again
        // The file is what it was at the open: its end is where a read of it ends.
        if (pos >= length_) break;
        if (pos >= tailStart) {
            // The end of the file: tags, an index, a last timestamp. The whole tail at once, from
            // where kept bytes end, so the tags before the last one come with it.
            const int64_t start = std::max(tailStart, KeptEndBefore(pos));
            if (!Fetch(start, static_cast<std::size_t>(gapEnd - start), true)) break;
            continue;
        }
        if (rest >= kDirectBytes) {
            const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(rest), gapEnd - pos));
            const std::size_t got = direct(pos, want);
            done += got;
            if (got < want) break;
            continue;
        }
        // Whole aligned blocks from the one holding pos up to the one holding the request's end,
        // but never over kept bytes on either side; when they would reach the tail, the rest of
        // the file is read with them.
        const int64_t block = static_cast<int64_t>(kBlockBytes);
        const int64_t start = std::max(pos / block * block, KeptEndBefore(pos));
        int64_t end = (pos + static_cast<int64_t>(rest) + block - 1) / block * block;
        if (end >= tailStart) end = length_;
        end = std::min(end, gapEnd);
        if (!Fetch(start, static_cast<std::size_t>(end - start), end == length_)) break;
    }
    return done;
}

std::size_t ProbeReader::ReadAt(int64_t offset, std::span<uint8_t> out) {
    uint8_t* to = out.data();
    return Serve(
        offset, out.size(),
        [&](const uint8_t* from, std::size_t n, bool) { to = std::copy_n(from, n, to); },
        [&](int64_t pos, std::size_t n) {
            const std::size_t got = Pread(pos, std::span(to, n));
            to += got;
            return got;
        });
}

std::size_t ProbeReader::AppendAt(int64_t offset, std::size_t bytes, std::vector<uint8_t>& out) {
    const std::size_t before = out.size();
    if (offset >= 0 && offset < length_) out.reserve(before + static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(bytes), length_ - offset)));
    Serve(
        offset, bytes, [&](const uint8_t* from, std::size_t n, bool) { out.insert(out.end(), from, from + n); },
        [&](int64_t pos, std::size_t n) {
            const std::size_t at = out.size();
            out.resize(at + n);
            const std::size_t got = Pread(pos, std::span(out.data() + at, n));
            out.resize(at + got);
            return got;
        });
    return out.size() - before;
}

std::span<const uint8_t> ProbeReader::ViewAt(int64_t offset, std::size_t bytes, std::vector<uint8_t>& out) {
    out.clear();
    // The first piece is only pointed at while it is of the head or the tail (later fetches may
    // drop other kept blocks); a second piece makes it a copy after all.
    std::span<const uint8_t> view;
    bool copied = false;
    const auto own = [&] {
        if (copied) return;
        copied = true;
        out.assign(view.begin(), view.end());
    };
    Serve(
        offset, bytes,
        [&](const uint8_t* from, std::size_t n, bool pinned) {
            if (!copied && view.empty() && pinned) {
                view = std::span(from, n);
                return;
            }
            own();
            out.insert(out.end(), from, from + n);
        },
        [&](int64_t pos, std::size_t n) {
            own();
            const std::size_t at = out.size();
            out.resize(at + n);
            const std::size_t got = Pread(pos, std::span(out.data() + at, n));
            out.resize(at + got);
            return got;
        });
    return copied ? std::span<const uint8_t>(out) : view;
}
