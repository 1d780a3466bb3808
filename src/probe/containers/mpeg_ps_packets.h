// Start codes, pack headers and PES packet headers of MPEG-1 and MPEG-2 program streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

constexpr uint8_t kSequenceHeaderCode = 0xB3;
constexpr uint8_t kExtensionStartCode = 0xB5;
constexpr uint8_t kPackStartCode = 0xBA;
constexpr uint8_t kPrivateStream1 = 0xBD;
constexpr uint8_t kMpegAudioStream0 = 0xC0;
constexpr uint8_t kFirstVideoStream = 0xE0;
constexpr uint8_t kLastVideoStream = 0xEF;

// System clock references count at 90 kHz in 33 bits.
constexpr uint64_t kScrModulus = uint64_t{1} << 33;
constexpr double kScrHz = 90000.0;

// True when 00 00 01 `code` starts at `offset`.
bool IsStartCode(std::span<const uint8_t> bytes, std::size_t offset, uint8_t code);

// Offset of the first start code prefix 00 00 01 at or after `from` that has a code byte after it.
std::optional<std::size_t> NextStartCode(std::span<const uint8_t> bytes, std::size_t from);

// Offset of the first 00 00 01 `code` at or after `from` whose start code has at least
// `minFollowing` bytes after it (the start code's own four included), or nullopt.
std::optional<std::size_t> FindStartCode(std::span<const uint8_t> bytes, std::size_t from, uint8_t code,
                                         std::size_t minFollowing = 4);

struct PackHeader {
    std::size_t offset = 0;  // of the pack start code
    uint64_t scr = 0;        // system clock reference base, 90 kHz
    int mpegVersion = 0;     // 1 or 2
};

// Decodes the pack header at `offset`: the start code, the clock reference with its marker bits,
// and, when it lies inside `bytes`, the start code that must follow the header.
std::optional<PackHeader> DecodePackHeader(std::span<const uint8_t> bytes, std::size_t offset);
std::optional<PackHeader> FirstPackHeader(std::span<const uint8_t> bytes);
std::optional<PackHeader> LastPackHeader(std::span<const uint8_t> bytes);

// Where the payload of the PES packet starting at `offset` lies: after the MPEG-1 stuffing,
// buffer and time-stamp fields, or after the MPEG-2 header data. `end` is cut to `bytes`.
struct PesPayload {
    std::size_t begin = 0;
    std::size_t end = 0;
};
std::optional<PesPayload> FindPesPayload(std::span<const uint8_t> bytes, std::size_t offset);

// The payloads of one stream's packets from `from` on, joined as its decoder sees them, up to
// `limit` bytes. Packets are stepped over by their length, so start codes inside other packets
// are never taken for packets.
struct JoinedPayloads {
    std::vector<uint8_t> bytes;
    std::vector<std::pair<std::size_t, std::size_t>> pieces;  // (index in bytes, offset in the input)
};
JoinedPayloads JoinStreamPayloads(std::span<const uint8_t> bytes, std::size_t from, uint8_t streamId,
                                  std::size_t limit);
