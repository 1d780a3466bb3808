/*
 * Turns the four bytes of an MPEG audio frame header into fields, and then through the ISO tables
 * into version, layer, bit rate, sample rate and frame length. DecodeMpegFrameShape chains the
 * helpers: SplitMpegHeader, then the version and layer that pick the tables, then the optional
 * Layer II rate check, then MpegFrameLength. A 0 from the bit-rate or sample-rate lookup marks the
 * header invalid and stops the chain. A -1 for free format is carried through to the frame length.
 */
#include "probe/streams/mpeg_audio_header.h"

#include <cmath>

namespace {

// kbit/s by bit-rate index 0..14 (0 is free format); ISO/IEC 11172-3 and 13818-3.
constexpr int kV1Layer1[15] = {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448};
constexpr int kV1Layer2[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
constexpr int kV1Layer3[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr int kV2Layer1[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256};
constexpr int kV2Layer23[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

// Sorted descending so that NearestStandardBitRate can stop at the first rate whose lower midpoint
// is reached.
constexpr int kStandardBitRates[] = {320000, 256000, 224000, 192000, 160000, 128000, 112000, 96000, 80000,
                                     64000,  56000,  48000,  40000,  32000,  24000,  16000,  8000};

}  // namespace

MpegHeaderFields SplitMpegHeader(std::span<const uint8_t, 4> h) {
    MpegHeaderFields f;
    f.sync = h[0] == 0xFF && (h[1] & 0xE0) == 0xE0;
    // After the three sync bits, byte 1 holds version (2 bits), layer (2 bits) and protection (1
    // bit).
    f.versionIndex = (h[1] >> 3) & 3;
    f.layerIndex = (h[1] >> 1) & 3;
    f.protection = h[1] & 1;
    f.bitRateIndex = (h[2] >> 4) & 15;
    f.sampleRateIndex = (h[2] >> 2) & 3;
    f.padding = (h[2] >> 1) & 1;
    f.privateBit = h[2] & 1;
    f.channelMode = (h[3] >> 6) & 3;
    f.modeExtension = (h[3] >> 4) & 3;
    f.copyright = (h[3] >> 3) & 1;
    f.originalCopy = (h[3] >> 2) & 1;
    f.emphasis = h[3] & 3;
    return f;
}

int MpegVersionTenths(int versionIndex) {
    switch (versionIndex) {
        case 0: return 25;
        case 2: return 20;
        case 3: return 10;
        default: return 0;
    }
}

int MpegLayer(int layerIndex) { return (layerIndex >= 1 && layerIndex <= 3) ? 4 - layerIndex : 0; }

int MpegBitRate(int versionTenths, int layer, int bitRateIndex) {
    if (bitRateIndex < 0 || bitRateIndex >= 15) return 0;
    const int* table = nullptr;
    if (versionTenths == 10) {
        table = layer == 1 ? kV1Layer1 : layer == 2 ? kV1Layer2 : layer == 3 ? kV1Layer3 : nullptr;
    } else if (versionTenths == 20 || versionTenths == 25) {
        // MPEG-2 and 2.5 share tables, and their Layers II and III share one table.
        table = layer == 1 ? kV2Layer1 : (layer == 2 || layer == 3) ? kV2Layer23 : nullptr;
    }
    if (!table) return 0;
    // Free format is reported only after the version and layer have been found valid.
    if (bitRateIndex == 0) return -1;
    return table[bitRateIndex] * 1000;
}

int MpegSampleRate(int versionTenths, int sampleRateIndex) {
    if (sampleRateIndex < 0 || sampleRateIndex > 2) return 0;
    constexpr int kV1[3] = {44100, 48000, 32000};
    constexpr int kV2[3] = {22050, 24000, 16000};
    constexpr int kV25[3] = {11025, 12000, 8000};
    switch (versionTenths) {
        case 10: return kV1[sampleRateIndex];
        case 20: return kV2[sampleRateIndex];
        case 25: return kV25[sampleRateIndex];
        default: return 0;
    }
}

int MpegSamplesPerFrame(int versionTenths, int layer) {
    if (versionTenths != 10 && versionTenths != 20 && versionTenths != 25) return 0;
    switch (layer) {
        case 1: return 384;
        case 2: return 1152;
        case 3: return versionTenths == 10 ? 1152 : 576;
        default: return 0;
    }
}

int MpegFrameLength(int versionTenths, int layer, int bitRate, int sampleRate, int padding) {
    if (bitRate < 0) return -1;
    if (sampleRate <= 0 || layer < 1 || layer > 3) return 0;
    int coefficient = 144;
    int slot = 1;
    if (layer == 1) {
        // Layer I frames hold 384 samples in every version: 12 four-byte slots per bit of rate
        // over the sample rate. (Halving this for the low sample rates, as Layer III does,
        // would put the next header in the middle of a frame.)
        coefficient = 48;
        slot = 4;
    } else if (layer == 3 && versionTenths != 10) {
        coefficient = 72;
    }
    const int64_t slots = int64_t{coefficient} * bitRate / (int64_t{sampleRate} * slot);
    return static_cast<int>(slots * slot) + (padding ? slot : 0);
}

bool MpegLayer2RateAllowed(int versionTenths, int bitRate, int channelMode) {
    // Encoders such as TwoLAME write 22.05/24 kHz stereo at 32-80 kbit/s: valid MPEG-2 streams.
    if (versionTenths != 10) return true;
    // For MPEG-1 Layer II, mono allows up to 192 kbit/s. The other modes refuse 32, 48, 56 and 80
    // kbit/s. Free format (-1) passes both tests.
    if (channelMode == 3) return bitRate <= 192000;
    return !(bitRate > 0 && bitRate < 96000 && bitRate != 64000);
}

const char* MpegChannelModeName(int channelMode) {
    constexpr const char* kNames[4] = {"stereo", "joint stereo", "dual channel", "mono"};
    return (channelMode >= 0 && channelMode < 4) ? kNames[channelMode] : "";
}

int NearestStandardBitRate(double bitRate) {
    if (!(bitRate > -1e12 && bitRate < 1e12)) return 0;  // NaN or absurd: nothing to snap
    const double rounded = std::round(bitRate / 1000.0) * 1000.0;  // half away from zero
    if (rounded <= 0) return 0;
    // Rates above the table are returned as rounded, clamped to the int range.
    if (rounded > 320000) return rounded > 2147483647.0 ? 2147483647 : static_cast<int>(rounded);
    constexpr int kCount = sizeof kStandardBitRates / sizeof kStandardBitRates[0];
    for (int i = 0; i + 1 < kCount; ++i) {
        const int r = kStandardBitRates[i];
        const int n = kStandardBitRates[i + 1];
        // Example: between 128000 and 112000 the midpoint is 120000, so 120000 gives 128000 and
        // 119000 gives 112000.
        if (rounded >= n + (r - n) / 2.0) return r;
    }
    // Rounded values from 1000 to 11000 fall below every midpoint and land here.
    return 8000;
}

bool DecodeMpegFrameShape(std::span<const uint8_t, 4> header, MpegFrameShape& shape, MpegLayer2Rule rule) {
    const MpegHeaderFields f = SplitMpegHeader(header);
    if (!f.sync) return false;
    shape.versionTenths = MpegVersionTenths(f.versionIndex);
    shape.layer = MpegLayer(f.layerIndex);
    shape.bitRate = MpegBitRate(shape.versionTenths, shape.layer, f.bitRateIndex);
    shape.sampleRate = MpegSampleRate(shape.versionTenths, f.sampleRateIndex);
    shape.channelMode = f.channelMode;
    // Free format (-1) passes here; only 0 marks an invalid rate.
    if (shape.bitRate == 0 || shape.sampleRate == 0) return false;
    if (shape.layer == 2 && rule == MpegLayer2Rule::kChecked &&
        !MpegLayer2RateAllowed(shape.versionTenths, shape.bitRate, f.channelMode))
        return false;
    shape.frameLength = MpegFrameLength(shape.versionTenths, shape.layer, shape.bitRate, shape.sampleRate, f.padding);
    // Free format's -1 is nonzero and so counts as a valid shape.
    return shape.frameLength != 0;
}
