// MPEG transport stream packets: the packet size and sync, packet headers with their clock
// references, the program tables (PAT, PMT) and PES packet headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

constexpr std::size_t kTsPacketBytes = 188;
constexpr uint8_t kTsSyncByte = 0x47;
constexpr uint16_t kPatPid = 0x0000;
constexpr uint16_t kNullPid = 0x1FFF;

// Program clock references count at 27 MHz: a 33-bit base at 90 kHz times 300 plus a 9-bit
// extension, so they wrap at 2^33 x 300.
constexpr uint64_t kPcrModulus = (uint64_t{1} << 33) * 300;
constexpr double kPcrHz = 27000000.0;

// Where the packets lie: the offset of the first sync byte and the distance between packets (188;
// 192 with a 4-byte time code before each packet; 204 with 16 parity bytes after it).
struct TsLayout {
    std::size_t firstSync = 0;
    std::size_t packetSize = kTsPacketBytes;
};

// The first offset within the first `searchBytes` of `bytes` from which `confirm` packets in a row
// (fewer when the bytes end first, but at least two) start with the sync byte, for one of the
// three packet sizes. Nothing when no size fits.
std::optional<TsLayout> SniffTsLayout(std::span<const uint8_t> bytes, std::size_t searchBytes, int confirm);

// The same for a known packet size, as in a window taken from the end of the stream.
std::optional<TsLayout> FindTsSync(std::span<const uint8_t> bytes, std::size_t packetSize, int confirm);

struct TsPacket {
    uint16_t pid = 0;
    bool unitStart = false;  // a PES packet or section starts in this payload
    bool scrambled = false;
    uint8_t continuity = 0;  // counts the PID's payload packets modulo 16
    std::optional<uint64_t> pcr;  // 27 MHz units
    std::span<const uint8_t> payload;
};

// The 188 bytes at the start of `bytes`. Nothing when the sync byte is wrong, the transport error
// flag is set or the adaptation field runs past the packet. Inline: every pass over a head calls
// it for every packet.
inline std::optional<TsPacket> ParseTsPacket(std::span<const uint8_t> bytes) {
    if (bytes.size() < kTsPacketBytes || bytes[0] != kTsSyncByte || (bytes[1] & 0x80)) return std::nullopt;
    TsPacket packet;
    packet.unitStart = (bytes[1] & 0x40) != 0;
    packet.pid = static_cast<uint16_t>(((bytes[1] & 0x1F) << 8) | bytes[2]);
    packet.scrambled = (bytes[3] & 0xC0) != 0;
    packet.continuity = bytes[3] & 0x0F;
    const uint8_t control = (bytes[3] >> 4) & 3;
    std::size_t payload = 4;
    if (control & 2) {  // adaptation field
        const std::size_t length = bytes[4];
        if (5 + length > kTsPacketBytes) return std::nullopt;
        if (length >= 7 && (bytes[5] & 0x10)) {  // PCR flag
            const uint8_t* p = bytes.data() + 6;
            const uint64_t base = (uint64_t{p[0]} << 25) | (uint64_t{p[1]} << 17) | (uint64_t{p[2]} << 9) |
                                  (uint64_t{p[3]} << 1) | (p[4] >> 7);
            const uint64_t extension = (uint64_t{p[4]} & 1) << 8 | p[5];
            packet.pcr = base * 300 + extension;
        }
        payload = 5 + length;
    }
    if (control & 1) packet.payload = bytes.subspan(payload, kTsPacketBytes - payload);
    return packet;
}

// Where packets of `packetSize` bytes start again at or after `at`, once the sync byte at `at` was
// lost; nothing when they do not.
std::optional<std::size_t> FindTsResync(std::span<const uint8_t> bytes, std::size_t at, std::size_t packetSize);

// Calls `visit` (bool(std::size_t offset, const TsPacket&)) with the offset and contents of each
// packet from the layout's first sync on, in order; a lost sync byte is looked for again further
// on. Stops when `visit` returns false. A template: the scans call it for every packet of the head.
template <class Visit>
void ForEachTsPacket(std::span<const uint8_t> bytes, const TsLayout& layout, Visit&& visit) {
    std::size_t at = layout.firstSync;
    while (at < bytes.size() && bytes.size() - at >= kTsPacketBytes) {
        if (bytes[at] != kTsSyncByte) {
            const auto again = FindTsResync(bytes, at, layout.packetSize);
            if (!again) return;
            at = *again;
            continue;
        }
        if (const auto packet = ParseTsPacket(bytes.subspan(at, kTsPacketBytes)); packet && !visit(at, *packet))
            return;
        at += layout.packetSize;
    }
}

// CRC-32 of MPEG-2 sections (polynomial 0x04C11DB7, no reflection); 0 over a whole section with
// its CRC field means the section is intact.
uint32_t MpegCrc32(std::span<const uint8_t> bytes);

// Joins the sections of one PID from its packets' payloads: a section may span packets (after a
// pointer field, up to its length) and a payload may hold several. A lost or repeated packet
// (continuity count) drops the section under way; each whole section must pass its CRC.
class SectionAssembler {
public:
    // Takes one packet's payload; calls `done` with each whole section (from its table id to its
    // CRC) that ends in it.
    void feed(const TsPacket& packet, const std::function<void(std::span<const uint8_t>)>& done);

private:
    // Takes section bytes in order; hands over whole sections, drops what is no section.
    void take(std::span<const uint8_t> bytes, const std::function<void(std::span<const uint8_t>)>& done);

    std::vector<uint8_t> section_;
    bool started_ = false;
    std::optional<uint8_t> lastContinuity_;
};

// Gathers the first complete section with one table id from the payloads of one PID.
class SectionCollector {
public:
    explicit SectionCollector(uint8_t tableId) : tableId_(tableId) {}
    // Takes one packet's payload; true once a whole section with an intact CRC is there.
    bool feed(const TsPacket& packet);
    bool done() const { return done_; }
    // The section from its table id to its CRC, once done.
    std::span<const uint8_t> section() const { return section_; }

private:
    uint8_t tableId_;
    SectionAssembler assembler_;
    std::vector<uint8_t> section_;
    bool done_ = false;
};

struct TsProgramEntry {
    uint16_t number = 0;
    uint16_t pmtPid = 0;
};

// The programs of a program association section in its order; program number 0 names the network
// table and is left out.
std::vector<TsProgramEntry> ProgramEntries(std::span<const uint8_t> patSection);

// The PMT PID of the first program of a program association section; nothing when there is no
// program.
std::optional<uint16_t> FirstProgramPid(std::span<const uint8_t> patSection);

struct TsElementaryStream {
    uint8_t streamType = 0;
    uint16_t pid = 0;
    std::vector<uint8_t> descriptors;
};

struct TsProgram {
    uint16_t number = 0;
    uint16_t pcrPid = kNullPid;
    std::vector<uint8_t> descriptors;  // the program's own
    std::vector<TsElementaryStream> streams;
};

// A program map section; nothing when it is cut or inconsistent.
std::optional<TsProgram> ParseProgramMap(std::span<const uint8_t> pmtSection);

// The body of the first descriptor with `tag` in a descriptor loop, or nothing.
std::optional<std::span<const uint8_t>> FindDescriptor(std::span<const uint8_t> descriptors, uint8_t tag);

// True when a registration descriptor (tag 5) in the loop names the four-character format.
bool HasRegistration(std::span<const uint8_t> descriptors, const char format[4]);

// Where the data of the PES packet that starts a unit-start payload begins; nothing when the
// payload does not start a PES packet.
std::optional<std::size_t> PesDataOffset(std::span<const uint8_t> payload);

// The presentation time stamp (90 kHz, 33 bits) of the PES packet that starts a unit-start
// payload; nothing when it has none.
std::optional<uint64_t> PesTimeStamp(std::span<const uint8_t> payload);
