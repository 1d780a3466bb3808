/*
 * Checks an E-AC-3 sync frame header in its first six bytes and, when `out` is given, reports the
 * sample rate, the channel count and a bit rate worked out from the frame's size and duration. One
 * BitReader walks the fields after the sync word in order. The stream type and bsid checks wait
 * until the end, because bsid is the last field in those bytes.
 */
#include "probe/streams/eac3_header.h"

#include <array>

#include "probe/io/bit_reader.h"
#include "probe/streams/ac3_header.h"

namespace {

constexpr std::size_t kHeaderBytes = 6;  // sync word up to bsid
constexpr std::array<int, 3> kSampleRates = {48000, 44100, 32000};
constexpr std::array<int, 4> kBlocksPerFrame = {1, 2, 3, 6};
constexpr int kSamplesPerBlock = 256;
constexpr uint32_t kFirstBsid = 11, kLastBsid = 16;
constexpr uint32_t kReservedStreamType = 3;

}  // namespace

bool DecodeEac3Header(std::span<const uint8_t> bytes, Eac3FrameInfo* out) {
    if (bytes.size() < kHeaderBytes || bytes[0] != 0x0B || bytes[1] != 0x77) return false;
    BitReader r(bytes.subspan(2, kHeaderBytes - 2));
    const uint32_t streamType = r.bits(2);
    r.skip(3);  // substreamid
    const uint32_t frameWords = r.bits(11) + 1;  // frmsiz: 16-bit words less one
    const uint32_t fscod = r.bits(2);
    int sampleRate = 0;
    int blocks = 6;
    // fscod 3 takes a halved rate from fscod2 (code 1 gives 44100 / 2 = 22050 Hz). Those two bits
    // replace numblkscod, so blocks stays 6.
    if (fscod == 3) {
        const uint32_t fscod2 = r.bits(2);  // the reduced rates, always six blocks
        if (fscod2 == 3) return false;
        sampleRate = kSampleRates[fscod2] / 2;
    } else {
        sampleRate = kSampleRates[fscod];
        blocks = kBlocksPerFrame[r.bits(2)];
    }
    const uint32_t acmod = r.bits(3);
    const uint32_t lfeon = r.bits(1);
    const uint32_t bsid = r.bits(5);
    if (streamType == kReservedStreamType || bsid < kFirstBsid || bsid > kLastBsid) return false;
    if (out) {
        out->sampleRate = sampleRate;
        out->channels = Ac3ModeChannels(static_cast<int>(acmod)) + static_cast<int>(lfeon);
        // Example: frmsiz 767 gives 768 words. Six blocks at 48000 Hz last 1536 / 48000 = 0.032 s,
        // so 768 * 16 / 0.032 / 1000 = 384 kbit/s.
        const double seconds = static_cast<double>(blocks * kSamplesPerBlock) / sampleRate;
        out->bitRateKbps = static_cast<int>(frameWords * 16 / seconds / 1000 + 0.5);
    }
    return true;
}
