#include "probe/streams/ac3_header.h"

#include <array>

namespace {

// Everything up to and including lfeon fits in the first 7 bytes of a frame.
constexpr std::size_t kHeaderBytes = 7;

// Nominal bit rate in kbit/s by frmsizecod / 2.
constexpr std::array<int, 19> kBitRates = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                           192, 224, 256, 320, 384, 448, 512, 576, 640};

// Sample rate by fscod; 3 is reserved.
constexpr std::array<int, 3> kSampleRates = {48000, 44100, 32000};

// Full-bandwidth channels by acmod (1+1 dual mono counts as two).
constexpr std::array<int, 8> kChannelsByMode = {2, 1, 2, 3, 3, 4, 4, 5};

// Highest bit stream identification an AC-3 decoder accepts; E-AC-3 uses 11 to 16.
constexpr int kMaxBsid = 8;

// Reads bits most significant first from a fixed header.
class BitCursor {
public:
    explicit BitCursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    unsigned take(int n) {
        unsigned v = 0;
        for (int i = 0; i < n; ++i) {
            const std::size_t byte = bit_ / 8;
            const unsigned b = byte < bytes_.size() ? (bytes_[byte] >> (7 - bit_ % 8)) & 1u : 0u;
            v = (v << 1) | b;
            ++bit_;
        }
        return v;
    }

private:
    std::span<const uint8_t> bytes_;
    std::size_t bit_ = 0;
};

}  // namespace

bool DecodeAc3Header(std::span<const uint8_t> bytes, Ac3FrameInfo* out) {
    if (bytes.size() < kHeaderBytes || bytes[0] != 0x0B || bytes[1] != 0x77) return false;
    BitCursor bits(bytes.subspan(4));  // past the sync word and crc1
    const int fscod = static_cast<int>(bits.take(2));
    const int frmsizecod = static_cast<int>(bits.take(6));
    const int bsid = static_cast<int>(bits.take(5));
    bits.take(3);  // bsmod
    const int acmod = static_cast<int>(bits.take(3));
    if (fscod >= static_cast<int>(kSampleRates.size()) || frmsizecod >= 2 * static_cast<int>(kBitRates.size()) ||
        bsid > kMaxBsid)
        return false;
    if ((acmod & 1) && acmod != 1) bits.take(2);  // cmixlev
    if (acmod & 4) bits.take(2);                  // surmixlev
    if (acmod == 2) bits.take(2);                 // dsurmod
    const int lfeon = static_cast<int>(bits.take(1));
    if (out) {
        out->sampleRate = kSampleRates[static_cast<std::size_t>(fscod)];
        out->bitRateKbps = kBitRates[static_cast<std::size_t>(frmsizecod / 2)];
        out->channels = Ac3ModeChannels(acmod) + lfeon;
    }
    return true;
}

int Ac3ModeChannels(int acmod) {
    return acmod >= 0 && acmod < static_cast<int>(kChannelsByMode.size()) ? kChannelsByMode[static_cast<std::size_t>(acmod)] : 0;
}

int FindAc3Frame(std::span<const uint8_t> bytes, Ac3FrameInfo* out) {
    for (std::size_t i = 0; i + kHeaderBytes <= bytes.size(); ++i) {
        if (bytes[i] == 0x0B && bytes[i + 1] == 0x77 && DecodeAc3Header(bytes.subspan(i), out))
            return static_cast<int>(i);
    }
    return -1;
}
