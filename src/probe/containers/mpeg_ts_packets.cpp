/*
 * Low-level transport stream reading: finding packet sync and packet size, putting PSI sections
 * together from packet payloads, and parsing association and map sections, descriptors and PES
 * headers. SniffTsLayout and FindTsSync find where the packets begin, and FindTsResync finds it
 * again after damage. SectionAssembler takes one PID's packets in order and passes on each
 * complete section whose CRC checks out. SectionCollector keeps the first such section of one
 * table id. ProgramEntries and ParseProgramMap turn sections into the program and stream lists
 * that FindDescriptor and HasRegistration then search.
 */
#include "probe/containers/mpeg_ts_packets.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "probe/io/byte_order.h"

namespace {

// The order matters to SniffTsLayout: at a given sync byte, 188 is tried before 192 and 204.
constexpr std::array<std::size_t, 3> kPacketSizes = {kTsPacketBytes, 192, 204};
constexpr int kResyncConfirm = 3;

// The section header before the section's own fields: table id and the 12-bit length.
constexpr std::size_t kSectionHeader = 3;
constexpr std::size_t kCrcBytes = 4;
constexpr std::size_t kMaxSection = 1024;  // PAT and PMT sections are at most this long

constexpr uint8_t kRegistrationTag = 0x05;

bool SyncRun(std::span<const uint8_t> bytes, std::size_t at, std::size_t packetSize, int confirm) {
    int seen = 0;
    // For example, with confirm 3, size 188 and 300 bytes from offset 0, sync bytes are checked at
    // 0 and 188; 376 is past the end. Two were seen and one whole packet fits, so the run holds.
    for (std::size_t p = at; seen < confirm && p < bytes.size(); p += packetSize, ++seen)
        if (bytes[p] != kTsSyncByte) return false;
    // A lone packet proves nothing; two in a row (as in a file cut short) will do.
    return seen >= std::min(confirm, 2) && at + kTsPacketBytes <= bytes.size();
}

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 24;
        // Table for the MSB-first CRC-32 with polynomial 0x04C11DB7, the one MPEG sections use.
        for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

uint16_t Pid13(const uint8_t* p) { return static_cast<uint16_t>(((p[0] & 0x1F) << 8) | p[1]); }
std::size_t Length12(const uint8_t* p) { return static_cast<std::size_t>(((p[0] & 0x0F) << 8) | p[1]); }

}  // namespace

std::optional<TsLayout> FindTsSync(std::span<const uint8_t> bytes, std::size_t packetSize, int confirm) {
    // Sizes under 188 are refused, since packets would overlap.
    if (packetSize < kTsPacketBytes) return std::nullopt;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // memchr jumps to the next candidate sync byte. After a failed run the loop's ++at moves
        // one byte past it.
        const void* hit = std::memchr(bytes.data() + at, kTsSyncByte, bytes.size() - at);
        if (!hit) return std::nullopt;
        at = static_cast<std::size_t>(static_cast<const uint8_t*>(hit) - bytes.data());
        if (SyncRun(bytes, at, packetSize, confirm)) return TsLayout{at, packetSize};
    }
    return std::nullopt;
}

std::optional<TsLayout> SniffTsLayout(std::span<const uint8_t> bytes, std::size_t searchBytes, int confirm) {
    // Only start offsets below `searchBytes` are tried, but a run may go on beyond that limit.
    const std::size_t limit = std::min(bytes.size(), searchBytes);
    for (std::size_t at = 0; at < limit; ++at) {
        if (bytes[at] != kTsSyncByte) continue;
        for (const std::size_t size : kPacketSizes)
            if (SyncRun(bytes, at, size, confirm)) return TsLayout{at, size};
    }
    return std::nullopt;
}


std::optional<std::size_t> FindTsResync(std::span<const uint8_t> bytes, std::size_t at, std::size_t packetSize) {
    const auto again = FindTsSync(bytes.subspan(at), packetSize, kResyncConfirm);
    if (!again) return std::nullopt;
    // The offset is turned back from one relative to `at` into one within `bytes`. Three sync
    // bytes in a row are needed, unless the bytes end first.
    return at + again->firstSync;
}

uint32_t MpegCrc32(std::span<const uint8_t> bytes) {
    // Starts at all ones with no final inversion. Run over a whole section, its own CRC included,
    // it gives 0 when the section is intact, which take tests for.
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t b : bytes) crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ b) & 0xFF];
    return crc;
}

void SectionAssembler::feed(const TsPacket& packet, const std::function<void(std::span<const uint8_t>)>& done) {
    if (packet.scrambled || packet.payload.empty()) return;
    // A gap in the count means a lost packet. (A repeated count is let through: should it be a
    // true repetition, the CRC drops the section it spoils.)
    const bool lost = lastContinuity_ && packet.continuity != *lastContinuity_ &&
                      packet.continuity != ((*lastContinuity_ + 1) & 0x0F);
    lastContinuity_ = packet.continuity;
    if (lost) {
        started_ = false;
        section_.clear();
    }
    std::span<const uint8_t> data = packet.payload;
    if (!packet.unitStart) {
        if (started_) take(data, done);
        return;
    }
    // The pointer field gives how many bytes of a section begun earlier come before the new
    // section.
    const std::size_t pointer = data[0];
    // A pointer that runs past the payload ends any section in progress; nothing is passed on from
    // this packet.
    if (1 + pointer > data.size()) {
        started_ = false;
        section_.clear();
        return;
    }
    // The bytes before the pointer end the section already begun; a new one starts after them.
    if (started_) take(data.subspan(1, pointer), done);
    started_ = true;
    section_.clear();
    take(data.subspan(1 + pointer), done);
}

void SectionAssembler::take(std::span<const uint8_t> bytes, const std::function<void(std::span<const uint8_t>)>& done) {
    while (started_ && !bytes.empty()) {
        // Stuffing after the last section of a payload fills the packet.
        if (section_.empty() && bytes[0] == 0xFF) {
            started_ = false;
            return;
        }
        // The three header bytes come first; then the 12-bit length says how much more is needed.
        // For example, header bytes 00 B0 0D give a length of 13, so the whole section is 16
        // bytes.
        const std::size_t need = section_.size() < kSectionHeader ? kSectionHeader - section_.size()
                                                                  : kSectionHeader + Length12(section_.data() + 1) - section_.size();
        const std::size_t n = std::min(need, bytes.size());
        section_.insert(section_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        bytes = bytes.subspan(n);
        // Fewer than three header bytes means this payload has run out; the rest comes in the next
        // packet.
        if (section_.size() < kSectionHeader) return;
        const std::size_t length = kSectionHeader + Length12(section_.data() + 1);
        // Lengths below 7 cannot hold a CRC. Lengths above 1024 are taken as garbage.
        if (length > kMaxSection || length < kSectionHeader + kCrcBytes) {
            started_ = false;  // not a section: wait for the next start
            section_.clear();
            return;
        }
        if (section_.size() < length) continue;
        // Sections that fail the CRC are dropped without a word; `done` sees only intact ones.
        if (MpegCrc32(section_) == 0) done(section_);
        section_.clear();  // another section may follow in the same payload
    }
}

bool SectionCollector::feed(const TsPacket& packet) {
    // Once a section has been kept, later packets are not read and the answer stays true.
    if (done_) return true;
    assembler_.feed(packet, [&](std::span<const uint8_t> section) {
        if (done_ || section[0] != tableId_) return;
        section_.assign(section.begin(), section.end());
        done_ = true;
    });
    return done_;
}

std::vector<TsProgramEntry> ProgramEntries(std::span<const uint8_t> patSection) {
    // table id, length, transport stream id, version, section numbers; then 4-byte entries
    constexpr std::size_t kEntries = 8;
    std::vector<TsProgramEntry> programs;
    // Too short to hold even one entry's header and CRC: the result is empty.
    if (patSection.size() < kEntries + kCrcBytes) return programs;
    const std::size_t end = patSection.size() - kCrcBytes;
    for (std::size_t at = kEntries; at + 4 <= end; at += 4) {
        const uint16_t number = static_cast<uint16_t>((patSection[at] << 8) | patSection[at + 1]);
        // Entries numbered 0 are skipped, so only real programs are listed.
        if (number != 0) programs.push_back({number, Pid13(patSection.data() + at + 2)});
    }
    return programs;
}

std::optional<uint16_t> FirstProgramPid(std::span<const uint8_t> patSection) {
    const std::vector<TsProgramEntry> programs = ProgramEntries(patSection);
    if (programs.empty()) return std::nullopt;
    return programs.front().pmtPid;
}

std::optional<TsProgram> ParseProgramMap(std::span<const uint8_t> pmtSection) {
    // The fixed part of a map is 12 bytes: program number at 3–4, clock PID at 8–9, and the length
    // of the program descriptors at 10–11.
    if (pmtSection.size() < 12 + kCrcBytes) return std::nullopt;
    const std::size_t end = pmtSection.size() - kCrcBytes;
    TsProgram program;
    program.number = static_cast<uint16_t>((pmtSection[3] << 8) | pmtSection[4]);
    program.pcrPid = Pid13(pmtSection.data() + 8);
    const std::size_t infoLength = Length12(pmtSection.data() + 10);
    std::size_t at = 12 + infoLength;
    if (at > end) return std::nullopt;
    program.descriptors.assign(pmtSection.begin() + 12, pmtSection.begin() + static_cast<std::ptrdiff_t>(at));
    // Each stream entry takes 5 bytes and is followed by its descriptors. Fewer than 5 bytes left
    // before the CRC end the list.
    while (at + 5 <= end) {
        TsElementaryStream stream;
        stream.streamType = pmtSection[at];
        stream.pid = Pid13(pmtSection.data() + at + 1);
        const std::size_t length = Length12(pmtSection.data() + at + 3);
        at += 5;
        // A descriptor loop that runs past the CRC makes the whole map unreadable, not just that
        // one stream.
        if (at + length > end) return std::nullopt;
        stream.descriptors.assign(pmtSection.begin() + static_cast<std::ptrdiff_t>(at),
                                  pmtSection.begin() + static_cast<std::ptrdiff_t>(at + length));
        program.streams.push_back(std::move(stream));
        at += length;
    }
    return program;
}

std::optional<std::span<const uint8_t>> FindDescriptor(std::span<const uint8_t> descriptors, uint8_t tag) {
    // Descriptors are tag, length, body. A length that overruns ends the search with nothing
    // found.
    for (std::size_t at = 0; at + 2 <= descriptors.size();) {
        const std::size_t length = descriptors[at + 1];
        if (at + 2 + length > descriptors.size()) return std::nullopt;
        if (descriptors[at] == tag) return descriptors.subspan(at + 2, length);
        at += 2 + length;
    }
    return std::nullopt;
}

bool HasRegistration(std::span<const uint8_t> descriptors, const char format[4]) {
    for (std::size_t at = 0; at + 2 <= descriptors.size();) {
        const std::size_t length = descriptors[at + 1];
        if (at + 2 + length > descriptors.size()) return false;
        // Only the first four body bytes of a registration descriptor are compared with `format`.
        if (descriptors[at] == kRegistrationTag && length >= 4 &&
            std::memcmp(descriptors.data() + at + 2, format, 4) == 0)
            return true;
        at += 2 + length;
    }
    return false;
}

std::optional<std::size_t> PesDataOffset(std::span<const uint8_t> payload) {
    if (payload.size() < 6 || payload[0] != 0 || payload[1] != 0 || payload[2] != 1) return std::nullopt;
    const uint8_t id = payload[3];
    // Stream map, padding, private stream 2, ECM, EMM, directory, DSM-CC, H.222.1 type E: no
    // optional header.
    constexpr uint8_t kPlain[] = {0xBC, 0xBE, 0xBF, 0xF0, 0xF1, 0xFF, 0xF2, 0xF8};
    if (std::find(std::begin(kPlain), std::end(kPlain), id) != std::end(kPlain)) return 6;
    // Ids below 0xBC and headers without the '10' marker bits are refused.
    if (id < 0xBC || payload.size() < 9 || (payload[6] & 0xC0) != 0x80) return std::nullopt;
    // Byte 8 gives how long the optional header is. For example, 5 there puts the data at offset
    // 14.
    const std::size_t begin = 9 + payload[8];
    if (begin > payload.size()) return std::nullopt;
    return begin;
}

std::optional<uint64_t> PesTimeStamp(std::span<const uint8_t> payload) {
    const auto begin = PesDataOffset(payload);
    // An optional header of at least 5 bytes after the '10' marker, with the PTS flag set.
    if (!begin || *begin < 14 || (payload[6] & 0xC0) != 0x80 || (payload[7] & 0x80) == 0) return std::nullopt;
    const uint8_t* p = payload.data() + 9;
    // The 33-bit PTS is put together from five bytes, leaving out their marker bits.
    return (uint64_t{p[0] & 0x0Eu} << 29) | (uint64_t{p[1]} << 22) | (uint64_t{p[2] & 0xFEu} << 14) |
           (uint64_t{p[3]} << 7) | (p[4] >> 1);
}
