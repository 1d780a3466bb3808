#include "probe/streams/mpegh_config.h"

#include <array>

#include "probe/io/bit_reader.h"

namespace {

constexpr uint32_t kConfigPacket = 1;
// Packets looked through before giving up: a stream repeats its configuration at each random
// access point, after a sync packet or two.
constexpr int kMaxPackets = 16;

// Sample rates by usacSamplingFrequencyIndex; 0 marks the reserved ones, 31 an explicit rate.
constexpr std::array<int, 31> kSampleRates = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                                              16000, 12000, 11025, 8000,  7350,  0,     0,     57600,
                                              51200, 40000, 38400, 34150, 28800, 25600, 20000, 19200,
                                              17075, 14400, 12800, 9600,  0,     0,     0};

// Channels by the standard loudspeaker layout index (ISO/IEC 23091-3); 0 for the ones not listed.
constexpr std::array<int, 21> kLayoutChannels = {0, 1, 2, 3, 4, 5, 6, 8, 2, 3, 4, 7, 8, 24, 8, 12, 10, 12, 14, 12, 14};

// escapedValue(n1, n2, n3): each further field only when the one before is all ones.
uint64_t Escaped(BitReader& r, int n1, int n2, int n3) {
    uint64_t value = r.bits(n1);
    if (value == (uint64_t{1} << n1) - 1) {
        const uint64_t more = r.bits(n2);
        value += more;
        if (more == (uint64_t{1} << n2) - 1) value += r.bits(n3);
    }
    return value;
}

std::optional<MpeghConfig> ReadConfig(std::span<const uint8_t> config) {
    BitReader r(config);
    r.skip(8);  // profile and level
    const uint32_t index = r.bits(5);
    const int rate = index == 31 ? static_cast<int>(r.bits(24)) : kSampleRates[index];
    r.skip(3 + 1 + 1);  // core SBR frame length, reserved, receiver delay compensation
    MpeghConfig out;
    out.sampleRate = rate;
    if (r.bits(2) == 0) {  // speaker layout type 0: a standard layout index
        const uint32_t layout = r.bits(6);
        out.channels = layout < kLayoutChannels.size() ? kLayoutChannels[layout] : 0;
    }
    if (!r.good() || rate <= 0) return std::nullopt;
    return out;
}

}  // namespace

std::optional<MpeghConfig> FindMpeghConfig(std::span<const uint8_t> data) {
    std::size_t at = 0;
    for (int n = 0; n < kMaxPackets && at < data.size(); ++n) {
        BitReader r(data.subspan(at));
        const uint64_t type = Escaped(r, 3, 8, 8);
        Escaped(r, 2, 8, 32);  // label
        const uint64_t length = Escaped(r, 11, 24, 24);
        if (!r.good()) return std::nullopt;
        const std::size_t header = (data.size() - at) - r.bitsLeft() / 8;  // packet headers end on whole bytes
        if ((data.size() - at) * 8 - r.bitsLeft() != header * 8) return std::nullopt;
        if (length > data.size() - at - header) return std::nullopt;
        const auto payload = data.subspan(at + header, static_cast<std::size_t>(length));
        if (type == kConfigPacket) return ReadConfig(payload);
        at += header + static_cast<std::size_t>(length);
    }
    return std::nullopt;
}
