#include "probe/streams/aac_transport.h"

#include <algorithm>
#include <array>
#include <vector>

#include "probe/io/bit_reader.h"

namespace {

constexpr std::size_t kAdtsHeaderBytes = 7;
constexpr std::array<int, 13> kSampleRates = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                              22050, 16000, 12000, 11025, 8000,  7350};
// Channels of a channel configuration; 0 (a program config element says) is not read here.
constexpr std::array<int, 8> kChannelsByConfiguration = {0, 1, 2, 3, 4, 5, 6, 8};

constexpr std::size_t kLoasHeaderBytes = 3;  // 11-bit sync, 13-bit frame length
constexpr uint32_t kLoasSync = 0x2B7;

// LatmGetValue: a two-bit byte count less one, then that many bytes.
uint32_t LatmValue(BitReader& r) {
    const uint32_t bytes = r.bits(2) + 1;
    uint32_t value = 0;
    for (uint32_t i = 0; i < bytes; ++i) value = (value << 8) | r.bits(8);
    return value;
}

// An AudioSpecificConfig, program config element and all, fits in this many bytes.
constexpr std::size_t kMaxConfigBytes = 64;

// The bits that follow the reader's position (as many as a configuration needs), moved to a byte
// boundary.
std::vector<uint8_t> ConfigBits(BitReader& r) {
    std::vector<uint8_t> out(std::min(kMaxConfigBytes, (r.bitsLeft() + 7) / 8));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(r.bits(8));
    return out;
}

// The AudioSpecificConfig of the first layer of an AudioMuxElement whose configuration is present.
bool ReadStreamMuxConfig(std::span<const uint8_t> element, AacAudioConfig* out) {
    BitReader r(element);
    if (r.flag()) return false;  // useSameStreamMux: the configuration is in an earlier frame
    const bool version1 = r.flag();  // audioMuxVersion
    if (version1) {
        if (r.flag()) return false;  // audioMuxVersionA: a syntax not defined yet
        LatmValue(r);                 // taraBufferFullness
    }
    r.skip(1 + 6 + 4 + 3);  // allStreamsSameTimeFraming, numSubFrames, numProgram, numLayer
    if (version1) LatmValue(r);  // ascLen
    if (!r.good()) return false;
    return ReadAudioSpecificConfig(ConfigBits(r), out);
}

}  // namespace

bool DecodeAdtsHeader(std::span<const uint8_t> bytes, AacAudioConfig* out, int* frameLength) {
    if (bytes.size() < kAdtsHeaderBytes || bytes[0] != 0xFF || (bytes[1] & 0xF6) != 0xF0) return false;
    BitReader r(bytes.subspan(2, kAdtsHeaderBytes - 2));
    r.skip(2);  // profile
    const uint32_t rateIndex = r.bits(4);
    r.skip(1);  // private bit
    const uint32_t configuration = r.bits(3);
    r.skip(4);  // original, home, copyright bits
    const int length = static_cast<int>(r.bits(13));
    const bool crc = (bytes[1] & 1) == 0;
    if (rateIndex >= kSampleRates.size() || length < static_cast<int>(kAdtsHeaderBytes) + (crc ? 2 : 0)) return false;
    if (out) {
        out->sampleRate = kSampleRates[rateIndex];
        out->channels = kChannelsByConfiguration[configuration];
    }
    if (frameLength) *frameLength = length;
    return true;
}

int FindAdtsFrame(std::span<const uint8_t> bytes, AacAudioConfig* out) {
    for (std::size_t i = 0; i + kAdtsHeaderBytes <= bytes.size(); ++i) {
        int length = 0;
        AacAudioConfig found;
        if (bytes[i] != 0xFF || !DecodeAdtsHeader(bytes.subspan(i), &found, &length)) continue;
        const std::size_t next = i + static_cast<std::size_t>(length);
        AacAudioConfig following;
        if (next != bytes.size() &&
            (next > bytes.size() || !DecodeAdtsHeader(bytes.subspan(next), &following, nullptr) ||
             following.sampleRate != found.sampleRate))
            continue;
        if (out) *out = found;
        return static_cast<int>(i);
    }
    return -1;
}

bool FindLatmConfig(std::span<const uint8_t> bytes, AacAudioConfig* out) {
    for (std::size_t i = 0; i + kLoasHeaderBytes <= bytes.size(); ++i) {
        const uint32_t header = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        if ((header >> 13) != kLoasSync) continue;
        const std::size_t length = header & 0x1FFF;
        const std::size_t begin = i + kLoasHeaderBytes;
        if (length == 0 || length > bytes.size() - begin) continue;
        AacAudioConfig found;
        if (ReadStreamMuxConfig(bytes.subspan(begin, length), &found) && found.sampleRate > 0) {
            if (out) *out = found;
            return true;
        }
    }
    return false;
}
