#include "probe/streams/dts_header.h"

#include <array>

#include "probe/io/bit_reader.h"

namespace {

constexpr std::size_t kHeaderBytes = 11;  // sync word up to the LFE flag
constexpr int kMinFrameBytes = 96;         // FSIZE below 95 is invalid

// Sample rate by SFREQ; 0 marks the invalid codes.
constexpr std::array<int, 16> kSampleRates = {0,     8000,  16000, 32000, 0,     0,     11025, 22050,
                                              44100, 0,     0,     12000, 24000, 48000, 0,     0};

// Transmission rate in kbit/s by RATE (1411.2 given as 1411); 0 for open (29), variable (30) and
// lossless (31).
constexpr std::array<int, 32> kBitRates = {32,   56,   64,   96,   112,  128,  192,  224,  256,  320,  384,
                                           448,  512,  576,  640,  768,  960,  1024, 1152, 1280, 1344, 1408,
                                           1411, 1472, 1536, 1920, 2048, 3072, 3840, 0,    0,    0};

// Main channels by AMODE (mono, dual mono, stereo, sum/difference, total, 3/0, 2.1, 3/1, 2/2, 3/2,
// and the six- to eight-channel layouts); AMODE above 15 is user-defined.
constexpr std::array<int, 16> kChannelsByMode = {1, 2, 2, 2, 2, 3, 3, 4, 4, 5, 6, 6, 6, 7, 8, 8};

}  // namespace

bool DecodeDtsHeader(std::span<const uint8_t> bytes, DtsFrameInfo* out) {
    if (bytes.size() < kHeaderBytes || bytes[0] != 0x7F || bytes[1] != 0xFE || bytes[2] != 0x80 || bytes[3] != 0x01)
        return false;
    BitReader r(bytes.subspan(4, kHeaderBytes - 4));
    r.skip(1 + 5 + 1);  // FTYPE, SHORT, CPF
    const uint32_t blocks = r.bits(7);
    const int frameBytes = static_cast<int>(r.bits(14)) + 1;
    const uint32_t amode = r.bits(6);
    const uint32_t sfreq = r.bits(4);
    const uint32_t rate = r.bits(5);
    r.skip(1 + 1 + 1 + 1 + 3 + 1 + 1);  // DYNF, TIMEF, AUXF, HDCD, EXT_AUDIO_ID, EXT_AUDIO, ASPF
    const uint32_t lff = r.bits(2);
    // NBLKS below 5 (fewer than 6 blocks of 32 samples) is invalid, as are the rate codes left open.
    if (!r.good() || blocks < 5 || frameBytes < kMinFrameBytes || amode >= kChannelsByMode.size() ||
        kSampleRates[sfreq] == 0 || lff == 3)
        return false;
    if (out) {
        out->sampleRate = kSampleRates[sfreq];
        out->bitRateKbps = kBitRates[rate];
        out->channels = kChannelsByMode[amode] + (lff ? 1 : 0);
    }
    return true;
}
