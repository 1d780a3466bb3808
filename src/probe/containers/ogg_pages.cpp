/*
 * Reads Ogg pages through one shared OggStreamInfo. ParseOggPageHeader reads up to kOggPageRead
 * bytes at the current position into `page` and decodes the header. The body, serial, comment and
 * packet-end functions then work on that page, so each must follow the parse of the page it means.
 * ReadStreamHeaderPage and ReadCommentHeaderPage interpret the two Vorbis header pages. PacketsEnd
 * follows packets across pages from their lacing values, and ReadLastOggPage finds the last page
 * by searching backward for "OggS" in a tail window.
 */
#include "probe/containers/ogg_pages.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "diag/debug_log.h"
#include "probe/io/byte_order.h"
#include "probe/io/file_io.h"
#include "platform/paths.h"

namespace {

constexpr const char* kProbeLog = nullptr;  // silent diagnostics
constexpr std::string_view kCapture = "OggS";
constexpr int32_t kNotGiven = -1;  // a Vorbis rate field left open
// The fixed 27-byte page header plus at most 255 lacing values; enough to read any page's segment
// table.
constexpr std::size_t kMaxPageHeader = 27 + 255;

bool BodyIs(std::span<const uint8_t> body, std::size_t offset, std::string_view text) {
    return BytesAre(body, offset, text);
}

// Gives the same codes ReadStreamHeaderPage returns for the format names it sets ("fLaC",
// "Speex"), compared without regard to case.
int NonVorbisCode(std::string_view format) {
    if (EqualsNoCase(format, "flac")) return -101;
    if (EqualsNoCase(format, "speex")) return -102;
    return -110;
}

// Where the `packets`-th packet from the page at pageStart on ends, following the packets over
// pages by their lacing values (only page headers are read). `header` holds the first page's
// header. Pages hold at most 255 segments of 255 bytes; 4096 pages cover about 266 MB of headers.
int64_t PacketsEnd(std::FILE* file, int64_t pageStart, std::vector<uint8_t> header, int packets) {
    constexpr int kMaxPages = 4096;
    bool open = false;  // a packet runs on into the next page
    // The page limit bounds the walk over a corrupt or endless chain; running out of pages gives
    // 0.
    for (int pages = 0; pages < kMaxPages && packets > 0; ++pages) {
        // A header cut short or missing its capture pattern means the packets cannot be followed,
        // so 0, never a guessed position.
        if (header.size() < 27 || !BytesAre(header, 0, kCapture)) return 0;
        const std::size_t count = header[26];
        if (header.size() < 27 + count) return 0;
        // A page after the first carries a packet on exactly when the page before left one open.
        if (pages > 0 && open != ((header[5] & 1) != 0)) return 0;
        int64_t body = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const uint8_t lacing = header[27 + i];
            body += lacing;
            // A lacing value of 255 continues the packet and anything smaller ends it. For
            // example, values 255, 255, 10 make one 520-byte packet that ends at pageStart + 27 +
            // 3 + 520.
            open = lacing == 255;
            if (!open && --packets == 0) return pageStart + 27 + static_cast<int64_t>(count) + body;
        }
        // The next page starts right after this page's header and body; only its header bytes are
        // read.
        pageStart += 27 + static_cast<int64_t>(count) + body;
        header = ReadBlock(file, pageStart, kMaxPageHeader);
    }
    return 0;
}

}  // namespace

std::vector<uint8_t> ReadOggPageBody(std::FILE* file, const OggStreamInfo& info) {
    const std::size_t headerLength = static_cast<std::size_t>(info.headerLength());
    const std::size_t bodyLength = static_cast<std::size_t>(info.bodyLength);
    const int64_t bodyStart = info.pageStart + static_cast<int64_t>(headerLength);
    // When the first read already holds the whole body it is copied, but the file still seeks past
    // the body so both branches leave the same position.
    if (headerLength + bodyLength <= info.page.size()) {
        FileSeek64(file, bodyStart + static_cast<int64_t>(bodyLength));
        const auto first = info.page.begin() + static_cast<std::ptrdiff_t>(headerLength);
        return std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(bodyLength));
    }
    // At the end of the file the read returns fewer bytes, and the seek follows only what was
    // read.
    std::vector<uint8_t> body = ReadBlock(file, bodyStart, bodyLength);
    FileSeek64(file, bodyStart + static_cast<int64_t>(body.size()));
    return body;
}

int ParseOggPageHeader(std::FILE* file, OggStreamInfo& info) {
    // A failed tell gives a negative start, which leaves `page` empty and returns -1.
    info.pageStart = FileTell64(file);
    DebugLog(kProbeLog, "ParseOggPageHeader:ftell:%d\n", static_cast<int>(info.pageStart));
    info.page.clear();
    if (info.pageStart >= 0) info.page = ReadBlock(file, info.pageStart, kOggPageRead);
    if (info.page.empty()) {
        info.error = "Readding File Error";
        return -1;
    }
    if (!BytesAre(info.page, 0, kCapture)) {
        info.error = "Not Ogg Format";
        return -2;
    }
    // A page cut short by the end of the file reads its missing fields as zero.
    ByteReader r(info.page);
    r.skip(6);
    // Field order after "OggS", version and flags: granule at 6, serial at 14, sequence at 18,
    // checksum at 22, segment count at 26, lacing values from 27.
    info.granule = static_cast<int64_t>(r.le64());
    r.skip(4);  // serial number
    info.pageSequence = static_cast<int32_t>(r.le32());
    DebugLog(kProbeLog, "i_page_seqno:%d", info.pageSequence);
    r.skip(4);  // checksum
    info.segmentCount = r.u8();
    DebugLog(kProbeLog, "i_page_segments:%d", info.segmentCount);
    // bodyLength sums the lacing values: values 255, 255, 10 give 520, and pageEnd becomes 27 + 3
    // + 520 = 550.
    info.segmentTable.assign(static_cast<std::size_t>(info.segmentCount), 0);
    info.bodyLength = 0;
    for (int32_t i = 0; i < info.segmentCount; ++i) {
        info.segmentTable[static_cast<std::size_t>(i)] = r.u8();
        info.bodyLength += info.segmentTable[static_cast<std::size_t>(i)];
        DebugLog(kProbeLog, "iz_segment_table[%d]:%d", i, info.segmentTable[static_cast<std::size_t>(i)]);
    }
    info.pageEnd = info.headerLength() + info.bodyLength;
    DebugLog(kProbeLog, "i_header_end_offset:%d", info.headerLength());
    DebugLog(kProbeLog, "Length:%d, zPage.i_offset_end:%d", static_cast<int>(info.page.size()), info.pageEnd);
    DebugLog(kProbeLog, "Head_end:%d", static_cast<int>(info.pageStart + info.pageEnd));
    // The file is left at the body start even though part of the body is already in `page`;
    // ReadOggPageBody relies on neither.
    FileSeek64(file, info.pageStart + info.headerLength());
    DebugLog(kProbeLog, "FTELL #2:%d", static_cast<int>(FileTell64(file)));
    return 1;
}

int ReadStreamHeaderPage(std::FILE* file, OggStreamInfo& info) {
    if (ParseOggPageHeader(file, info) != 1) return -1;
    // A body larger than one read is refused before it is read.
    if (info.bodyLength > static_cast<int32_t>(kOggPageRead)) {
        info.error = "BufferSize Over";
        return -1;
    }
    const std::vector<uint8_t> body = ReadOggPageBody(file, info);
    if (body.empty()) {
        info.error = "Readding File Error";
        return -1;
    }
    // Offset 1 skips the packet type byte that precedes the codec name.
    if (BodyIs(body, 1, "vorbis")) {
        ByteReader r(body);
        r.seek(11);
        info.format = "vorbis";
        info.vorbisVersion = 0;
        info.channels = r.u8();
        info.sampleRate = static_cast<int32_t>(r.le32());
        info.maximumBitRate = static_cast<int32_t>(r.le32());
        info.nominalBitRate = static_cast<int32_t>(r.le32());
        info.minimumBitRate = static_cast<int32_t>(r.le32());
        // The kind is taken before -1 values are cleared, so a rate left open still marks the
        // header as kind 1.
        info.bitRateKind = (info.maximumBitRate == kNotGiven || info.minimumBitRate == kNotGiven) ? 1 : 2;
        for (int32_t* rate : {&info.maximumBitRate, &info.nominalBitRate, &info.minimumBitRate})
            if (*rate == kNotGiven) *rate = 0;
        return 1;
    }
    if (BodyIs(body, 1, "fLaC")) {
        info.format = "fLaC";
        return -101;
    }
    if (BodyIs(body, 1, "Speex   ")) {
        info.format = "Speex";
        return -102;
    }
    return -110;
}

int ReadCommentHeaderPage(std::FILE* file, OggStreamInfo& info) {
    PositionGuard guard(file);
    if (info.format != "vorbis") {
        const int code = NonVorbisCode(info.format);
        if (code == -102) info.error = "speedx dataformat detacted";
        if (code == -110) info.error = "Cound not found Available dataformat";
        return code;
    }
    // Packet type (1) and "vorbis" (6), then the vendor string's length.
    ByteReader r(info.page);
    // The comment header must begin this page's body: byte 0 is the packet type, bytes 1 to 6 are
    // "vorbis", then the vendor length.
    r.seek(static_cast<std::size_t>(info.headerLength()) + 7);
    const uint32_t vendorLength = r.le32();
    // A vendor string that could not fit within one page read is refused as impossible.
    if (vendorLength >= static_cast<uint32_t>(kOggPageRead) - static_cast<uint32_t>(info.segmentCount + 38)) {
        info.error = "Abnormal Vender Size:" + std::to_string(vendorLength) + " bytes";
        return -1;
    }
    // dataBegin skips type and "vorbis" (7), the vendor length field (4), the vendor string and
    // the comment count (4). For example, one segment and a 30-byte vendor give pageStart + 28 + 7
    // + 4 + 30 + 4 = pageStart + 73.
    info.dataBegin = info.pageStart + info.headerLength() + 7 + 4 + vendorLength + 4;
    DebugLog(kProbeLog, "lAvDataBegin:%d\n", static_cast<int>(info.dataBegin));
    info.commentEnd = FindFirstPacketEnd(file, info);
    return 1;
}

int64_t FindFirstPacketEnd(std::FILE* file, const OggStreamInfo& info) {
    // Only the header part of the page read is passed, since PacketsEnd reads nothing but headers.
    const std::size_t kept = std::min(info.page.size(), kMaxPageHeader);
    return PacketsEnd(file, info.pageStart, std::vector<uint8_t>(info.page.begin(), info.page.begin() + static_cast<std::ptrdiff_t>(kept)), 1);
}

int64_t FindPacketsEnd(std::FILE* file, int64_t pageStart, int packets) {
    return PacketsEnd(file, pageStart, ReadBlock(file, pageStart, kMaxPageHeader), packets);
}

uint32_t PageSerial(const OggStreamInfo& info) {
    // The serial is bytes 14 to 17, little-endian; a page read shorter than that gives 0.
    return info.page.size() >= 18 ? ReadLittleEndian(info.page.data() + 14, 4) : 0;
}

int ReadLastOggPage(std::FILE* file, OggStreamInfo& info, std::size_t window) {
    // A file shorter than one read is searched from its start, so it gets its last page too.
    const int64_t start = std::max<int64_t>(0, info.dataEnd - static_cast<int64_t>(window));
    BlockBytes tail;
    // With dataEnd at 0 or below the window start, nothing is read and the call fails.
    if (info.dataEnd > start) tail = ReadBlockBytes(file, start, static_cast<std::size_t>(info.dataEnd - start));
    if (tail.empty()) {
        info.error = "Readding File Error";
        return -1;
    }
    // The last "OggS"; one in the last four bytes starts no page.
    const std::string_view text(reinterpret_cast<const char*>(tail.data()), tail.size());
    // For example, a 16384-byte tail whose last "OggS" sits at 16000 makes dataEnd start + 16000.
    const std::size_t last = text.rfind(kCapture);
    const bool found = last != std::string_view::npos && last + kCapture.size() < tail.size();
    const int distanceFromEnd = found ? static_cast<int>(tail.size() - last - kCapture.size()) : -1;
    DebugLog(kProbeLog, "LastOggSpostion:%d,%d\n", distanceFromEnd, static_cast<int>(tail.size()));
    if (found) info.dataEnd = start + static_cast<int64_t>(last);
    // With no page found, the file is put at the end of the tail, so the parse below finds nothing
    // there and the call fails.
    FileSeek64(file, found ? info.dataEnd : start + static_cast<int64_t>(tail.size()));
    DebugLog(kProbeLog, "lAvDataEnd:%d\n", static_cast<int>(info.dataEnd));
    // A missing capture pattern (-2) is reported as -1 too.
    return ParseOggPageHeader(file, info) == 1 ? 1 : -1;
}
