/*
 * Builds and searches AsfWindow byte buffers over an ASF file and supplies the object identifiers
 * searched for. ForSearch locates the header object, past a leading ID3v2 tag, to size the window,
 * and Fixed reads those bytes once. Find scans the buffer for an identifier's 16 bytes and keeps
 * the first hit of each object searched from the window's start. Bytes, Rest and ReadLe then serve
 * field reads from the same buffer without touching the file again.
 */
#include "probe/containers/asf_window.h"

#include <algorithm>
#include <cstring>

#include "probe/containers/asf_parser.h"
#include "probe/io/byte_order.h"
#include "probe/io/file_io.h"
#include "probe/io/text_helpers.h"

namespace {

constexpr int64_t kHeaderFixedSize = 30;  // identifier, size, object count, two reserved bytes

AsfId IdFromText(const char* text) {
    AsfId id{};
    GuidFromText(text, id.data());
    return id;
}

}  // namespace

int64_t AsfLocateHeader(std::FILE* file, uint64_t& size) {
    uint8_t head[24];
    int64_t at = 0;
    if (ReadAt(file, 0, std::span(head, 10)) == 10 && std::memcmp(head, "ID3", 3) == 0)
        at = static_cast<int64_t>(ReadBigEndian(head + 6, 4, true)) + 10;
    if (ReadAt(file, at, head) != sizeof head) return -1;
    if (!std::equal(head, head + 16, AsfIdOf(AsfObject::kHeader).begin())) return -1;
    size = ReadLittleEndian64(head + 16, 8);
    // A size smaller than the 30-byte fixed part cannot belong to a header object.
    return size >= kHeaderFixedSize ? at : -1;
}

const AsfId& AsfIdOf(AsfObject object) {
    static const AsfId kIds[] = {
        IdFromText("75B22630-668E-11CF-A6D9-00AA0062CE6C"),  // header
        IdFromText("8CABDCA1-A947-11CF-8EE4-00C00C205365"),  // file properties
        IdFromText("75B22636-668E-11CF-A6D9-00AA0062CE6C"),  // data
        IdFromText("33000890-E5B1-11CF-89F4-00A0C90349CB"),  // simple index
        IdFromText("86D15240-311D-11D0-A3A4-00A0C90348F6"),  // codec list
        IdFromText("B7DC0791-A9B7-11CF-8EE6-00C00C205365"),  // stream properties
    };
    // The order of the table must match the AsfObject enumerators, since the enum value indexes
    // it.
    return kIds[static_cast<int>(object)];
}

const AsfId& AsfAudioStreamTypeId() {
    static const AsfId kId = IdFromText(kAsfAudioStreamType);
    return kId;
}

const AsfId& AsfVideoStreamTypeId() {
    static const AsfId kId = IdFromText(kAsfVideoStreamType);
    return kId;
}

AsfWindow AsfWindow::ForSearch(std::FILE* file, int64_t from) {
    if (!file || from < 0) return {};
    uint64_t headerSize = 0;
    const int64_t headerStart = AsfLocateHeader(file, headerSize);
    int64_t window = kAsfSearchWindow;
    if (headerStart >= 0) {
        // The data object follows the header object, so a search to the header's end finds it too.
        const int64_t headerEnd = headerStart + static_cast<int64_t>(std::min<uint64_t>(headerSize, kAsfMaxHeaderReach));
        // For example, a header at 0 with size 40000 searched from 100 gives a window of 39900
        // bytes, which lies between the 10240 floor and the 16 MiB cap.
        window = std::clamp(headerEnd - from, kAsfSearchWindow, kAsfMaxHeaderReach);
    }
    AsfWindow w = Fixed(file, from, window);
    w.headerStart_ = headerStart;
    return w;
}

AsfWindow AsfWindow::Fixed(std::FILE* file, int64_t from, int64_t window) {
    AsfWindow w;
    if (!file || from < 0 || window < 0) return w;
    window = std::min(window, kAsfMaxHeaderReach);
    w.from_ = from;
    w.limit_ = from + window;
    // Ask for no more than the file holds, so a window over a short file allocates only that.
    int64_t want = window + 16 + kAsfFieldReach;
    const int64_t length = FileLength64(file);
    if (length >= 0) want = std::min(want, std::max<int64_t>(length - from, 0));
    if (want > 0) w.bytes_ = ReadBlockBytes(file, from, static_cast<std::size_t>(want));
    return w;
}

int64_t AsfWindow::Find(const AsfId& id, int64_t at) const {
    if (!valid() || at < from_ || at > limit_) return -1;
    const std::size_t begin = static_cast<std::size_t>(at - from_);
    // With the end set to the limit plus one identifier, the last position at which a match can
    // start is limit_.
    const std::size_t end = std::min(bytes_.size(), static_cast<std::size_t>(limit_ - from_) + id.size());
    if (begin >= end) return -1;
    // memchr for the first byte, then compare the rest: identifiers are rare in the bytes around them.
    const uint8_t* base = bytes_.data();
    const uint8_t* p = base + begin;
    const uint8_t* const stop = base + end;
    while (static_cast<std::size_t>(stop - p) >= id.size()) {
        // The memchr length stops at the last position where a whole identifier still fits.
        p = static_cast<const uint8_t*>(std::memchr(p, id[0], static_cast<std::size_t>(stop - p) - id.size() + 1));
        if (!p) return -1;
        if (std::memcmp(p + 1, id.data() + 1, id.size() - 1) == 0) return from_ + (p - base);
        // After a partial match, the scan resumes one byte further on.
        ++p;
    }
    return -1;
}

int64_t AsfWindow::Find(AsfObject object, int64_t at) const {
    if (at != from_) return Find(AsfIdOf(object), at);
    // Only searches from from_ are kept; -2 marks an object not yet searched, so a kept -1 also
    // spares repeated failing scans.
    int64_t& kept = firstFound_[static_cast<std::size_t>(object)];
    if (kept == -2) kept = Find(AsfIdOf(object), at);
    return kept;
}

std::span<const uint8_t> AsfWindow::Bytes(int64_t offset, std::size_t n) const {
    const std::span<const uint8_t> rest = Rest(offset);
    return rest.size() >= n ? rest.first(n) : std::span<const uint8_t>();
}

std::span<const uint8_t> AsfWindow::Rest(int64_t offset) const {
    // An offset exactly at the end of the buffer is allowed and yields an empty span.
    if (!valid() || offset < from_ || offset - from_ > static_cast<int64_t>(bytes_.size())) return {};
    return bytes_.span().subspan(static_cast<std::size_t>(offset - from_));
}

bool AsfWindow::ReadLe(int64_t offset, int n, uint64_t& out) const {
    if (n < 1 || n > 8) return false;
    const std::span<const uint8_t> b = Bytes(offset, static_cast<std::size_t>(n));
    if (b.empty()) return false;
    out = ReadLittleEndian64(b.data(), n);
    return true;
}
