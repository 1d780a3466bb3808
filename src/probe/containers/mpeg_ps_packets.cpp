/*
 * Finds and decodes program-stream structures inside a byte span, with NextStartCode as the
 * scanner the other lookups build on. DecodePackHeader tells MPEG-1 from MPEG-2 by the bits after
 * the start code, checks the marker bits and assembles the 33-bit clock reference. It also
 * requires a start code right after the header when those bytes are present. FindPesPayload skips
 * a PES header to its payload. JoinStreamPayloads walks packets by their length fields, appends
 * one stream's payloads and records where each piece came from.
 */
#include "probe/containers/mpeg_ps_packets.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "probe/io/byte_order.h"

namespace {

constexpr std::size_t kStartCodeBytes = 4;
constexpr std::size_t kMpeg1PackBytes = 12;
constexpr std::size_t kMpeg2PackBytes = 14;  // before its stuffing bytes
constexpr int kMaxMpeg1Stuffing = 16;
constexpr uint8_t kFirstPacketCode = 0xBB;  // system header and PES packets carry a 16-bit length

}  // namespace

bool IsStartCode(std::span<const uint8_t> bytes, std::size_t offset, uint8_t code) {
    // The offset is compared with the size before subtracting, so an offset past the end cannot
    // wrap the unsigned subtraction.
    return offset <= bytes.size() && bytes.size() - offset >= kStartCodeBytes && bytes[offset] == 0 &&
           bytes[offset + 1] == 0 && bytes[offset + 2] == 1 && bytes[offset + 3] == code;
}

std::optional<std::size_t> NextStartCode(std::span<const uint8_t> bytes, std::size_t from) {
    // Look for the 01 byte (rare in most data) and check the two zeros before it.
    std::size_t i = from + 2;
    while (i + 1 < bytes.size()) {
        // The last byte is left out of the search so a code byte always follows; e.g. "00 00 01
        // BA" gives 0, while "00 00 01" alone gives nothing.
        const void* hit = std::memchr(bytes.data() + i, 1, bytes.size() - 1 - i);
        if (!hit) return std::nullopt;
        i = static_cast<std::size_t>(static_cast<const uint8_t*>(hit) - bytes.data());
        if (bytes[i - 1] == 0 && bytes[i - 2] == 0) return i - 2;
        ++i;
    }
    return std::nullopt;
}

std::optional<std::size_t> FindStartCode(std::span<const uint8_t> bytes, std::size_t from, uint8_t code,
                                         std::size_t minFollowing) {
    // A minimum below four is raised to four so the code byte read below lies inside the span.
    const std::size_t need = std::max(minFollowing, kStartCodeBytes);
    // The first candidate too close to the end stops the loop, since every later one lies closer
    // still.
    for (auto at = NextStartCode(bytes, from); at && *at + need <= bytes.size(); at = NextStartCode(bytes, *at + 1)) {
        if (bytes[*at + 3] == code) return at;
    }
    return std::nullopt;
}

std::optional<PackHeader> DecodePackHeader(std::span<const uint8_t> bytes, std::size_t offset) {
    if (!IsStartCode(bytes, offset, kPackStartCode) || bytes.size() - offset < kMpeg1PackBytes) return std::nullopt;
    // The header's bytes after the start code, widened so the clock can be assembled in 64 bits.
    std::array<uint64_t, kMpeg2PackBytes - kStartCodeBytes> b{};
    // Bytes past the span's end stay 0 in the array.
    for (std::size_t i = 0; i < b.size() && offset + kStartCodeBytes + i < bytes.size(); ++i)
        b[i] = bytes[offset + kStartCodeBytes + i];
    PackHeader pack;
    pack.offset = offset;
    std::size_t headerEnd = 0;
    if ((b[0] & 0xC0) == 0x40) {
        // '01', SCR[32..30], marker, SCR[29..15] with a marker in it, SCR[14..0], marker, extension.
        if (bytes.size() - offset < kMpeg2PackBytes) return std::nullopt;
        if ((b[0] & 0x04) == 0 || (b[2] & 0x04) == 0 || (b[4] & 0x04) == 0 || (b[5] & 0x01) == 0)
            return std::nullopt;
        // The bytes are widened to 64 bits, so shifts of 30 and more keep all 33 clock bits.
        pack.scr = (((b[0] >> 3) & 7) << 30) | ((b[0] & 3) << 28) | (b[1] << 20) | ((b[2] >> 3) << 15) |
                   ((b[2] & 3) << 13) | (b[3] << 5) | (b[4] >> 3);
        pack.mpegVersion = 2;
        // The low three bits of the last fixed byte count the stuffing bytes that extend the
        // MPEG-2 header.
        headerEnd = offset + kMpeg2PackBytes + static_cast<std::size_t>(b[9] & 7);
    } else if ((b[0] & 0xF1) == 0x21) {
        // '0010', SCR[32..30], marker, SCR[29..15], marker, SCR[14..0], marker.
        if ((b[2] & 1) == 0 || (b[4] & 1) == 0) return std::nullopt;
        pack.scr = (((b[0] >> 1) & 7) << 30) | (b[1] << 22) | ((b[2] >> 1) << 15) | (b[3] << 7) | (b[4] >> 1);
        pack.mpegVersion = 1;
        headerEnd = offset + kMpeg1PackBytes;
    } else {
        return std::nullopt;
    }
    // A real pack header is followed by the next start code; stray bytes in a payload rarely are.
    if (headerEnd + 3 <= bytes.size() &&
        !(bytes[headerEnd] == 0 && bytes[headerEnd + 1] == 0 && bytes[headerEnd + 2] == 1))
        return std::nullopt;
    return pack;
}

std::optional<PackHeader> FirstPackHeader(std::span<const uint8_t> bytes) {
    for (auto at = NextStartCode(bytes, 0); at; at = NextStartCode(bytes, *at + 1)) {
        if (auto pack = DecodePackHeader(bytes, *at)) return pack;
    }
    return std::nullopt;
}

std::optional<PackHeader> LastPackHeader(std::span<const uint8_t> bytes) {
    // Scans backward so the last decodable pack header wins; the loop condition keeps i at 2 or
    // more for the two zero checks.
    for (std::size_t i = bytes.size(); i-- > 2;) {
        if (bytes[i] == 1 && bytes[i - 1] == 0 && bytes[i - 2] == 0) {
            if (auto pack = DecodePackHeader(bytes, i - 2)) return pack;
        }
    }
    return std::nullopt;
}

std::optional<PesPayload> FindPesPayload(std::span<const uint8_t> bytes, std::size_t offset) {
    // Six bytes are needed: the prefix, the stream id and the 16-bit length.
    if (offset > bytes.size() || bytes.size() - offset < 6 || bytes[offset] != 0 || bytes[offset + 1] != 0 ||
        bytes[offset + 2] != 1)
        return std::nullopt;
    ByteReader r(bytes);
    r.seek(offset + 4);
    const std::size_t length = r.be16();
    // A length running past the span is cut to the span's end.
    const std::size_t packetEnd = std::min(bytes.size(), r.pos() + length);
    std::size_t begin = 0;
    uint8_t flags = r.u8();
    // A '10' prefix marks the MPEG-2 header; its third byte gives the header data length.
    if ((flags & 0xC0) == 0x80) {
        r.u8();  // PTS/DTS and other flags
        const std::size_t headerDataLength = r.u8();
        begin = r.pos() + headerDataLength;
    } else {
        // MPEG-1 allows up to 16 stuffing bytes of 0xFF.
        for (int i = 0; flags == 0xFF && i < kMaxMpeg1Stuffing; ++i) flags = r.u8();
        if ((flags & 0xC0) == 0x40) {  // STD buffer scale and size
            r.u8();
            flags = r.u8();
        }
        // The flag byte is already read, so a 5-byte PTS adds 4 and a 10-byte PTS and DTS pair
        // adds 9.
        if ((flags & 0xF0) == 0x20) begin = r.pos() + 4;        // PTS
        else if ((flags & 0xF0) == 0x30) begin = r.pos() + 9;   // PTS and DTS
        else if (flags == 0x0F) begin = r.pos();                // no time stamps
        else return std::nullopt;
    }
    if (!r.good() || begin > packetEnd) return std::nullopt;
    return PesPayload{begin, packetEnd};
}

JoinedPayloads JoinStreamPayloads(std::span<const uint8_t> bytes, std::size_t from, uint8_t streamId,
                                  std::size_t limit) {
    JoinedPayloads joined;
    std::size_t pos = from;
    for (auto at = NextStartCode(bytes, pos); at && joined.bytes.size() < limit; at = NextStartCode(bytes, pos)) {
        const std::size_t i = *at;
        // Codes below 0xBB carry no length field, so only the four start-code bytes are stepped
        // over.
        if (bytes[i + 3] < kFirstPacketCode || bytes.size() - i < 6) {
            pos = i + kStartCodeBytes;  // a pack header, or a start code outside any packet
            continue;
        }
        if (bytes[i + 3] == streamId) {
            if (const auto payload = FindPesPayload(bytes, i); payload && payload->begin < payload->end) {
                // The copy is cut to what remains of `limit`, so the joined bytes never exceed it.
                const std::size_t n = std::min(payload->end - payload->begin, limit - joined.bytes.size());
                joined.pieces.emplace_back(joined.bytes.size(), payload->begin);
                joined.bytes.insert(joined.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(payload->begin),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(payload->begin + n));
            }
        }
        // Every packet, of any stream, is stepped over by its length, so start codes inside
        // payloads are skipped.
        pos = i + 6 + ReadBigEndian(bytes.data() + i + 4, 2);
    }
    return joined;
}
