#include "probe/containers/quicktime_esds.h"

#include <array>

#include "probe/io/byte_order.h"

namespace {

// MSB-first bit cursor; reads past the end give 0 and clear good().
class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> data) : data_(data) {}
    uint32_t bits(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (bit_ >= data_.size() * 8) {
                good_ = false;
                return 0;
            }
            v = (v << 1) | ((data_[bit_ >> 3] >> (7 - (bit_ & 7))) & 1u);
            ++bit_;
        }
        return v;
    }
    bool good() const { return good_; }

private:
    std::span<const uint8_t> data_;
    std::size_t bit_ = 0;
    bool good_ = true;
};

constexpr std::array<int, 13> kSampleRates = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                              22050, 16000, 12000, 11025, 8000,  7350};

constexpr uint8_t kEsDescriptorTag = 0x03;
constexpr uint8_t kDecoderConfigTag = 0x04;
constexpr uint8_t kDecoderSpecificInfoTag = 0x05;

uint32_t AudioObjectType(BitReader& r) {
    const uint32_t type = r.bits(5);
    return type == 31 ? 32 + r.bits(6) : type;
}

int SamplingRate(BitReader& r) {
    const uint32_t index = r.bits(4);
    if (index == 15) return static_cast<int>(r.bits(24));
    return index < kSampleRates.size() ? kSampleRates[index] : 0;
}

// Channels of a channel configuration; 0 for configuration 0 (a program config element says) and
// for reserved values.
int ChannelsOfConfiguration(uint32_t configuration) {
    constexpr std::array<int, 15> kChannels = {0, 1, 2, 3, 4, 5, 6, 8, 0, 0, 0, 7, 8, 24, 8};
    return configuration < kChannels.size() ? kChannels[configuration] : 0;
}

// Object types whose configuration is a GASpecificConfig.
bool HasGeneralAudioConfig(uint32_t type) {
    switch (type) {
        case 1: case 2: case 3: case 4: case 6: case 7: case 17: case 19: case 20: case 21: case 22: case 23:
            return true;
        default:
            return false;
    }
}

// Counts the channels a program config element lays out.
int ChannelsOfProgramConfig(BitReader& r) {
    r.bits(4 + 2 + 4);  // element tag, object type, sampling frequency index
    const uint32_t front = r.bits(4), side = r.bits(4), back = r.bits(4), lfe = r.bits(2);
    r.bits(3 + 4);  // associated data and coupling channel element counts
    if (r.bits(1)) r.bits(4);  // mono mixdown
    if (r.bits(1)) r.bits(4);  // stereo mixdown
    if (r.bits(1)) r.bits(3);  // matrix mixdown
    int channels = 0;
    for (uint32_t i = 0; i < front + side + back; ++i) {
        channels += r.bits(1) ? 2 : 1;  // a channel pair or a single channel
        r.bits(4);
    }
    channels += static_cast<int>(lfe);
    return r.good() ? channels : 0;
}

// A descriptor: tag, then a length of one to four bytes of seven bits each.
bool NextDescriptor(ByteReader& r, uint8_t* tag, ByteReader* body) {
    *tag = r.u8();
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t b = r.u8();
        length = (length << 7) | (b & 0x7Fu);
        if (!(b & 0x80)) break;
    }
    if (!r.good()) return false;
    *body = r.sub(length);
    return true;
}

// Finds the first descriptor with `tag` among those that follow.
bool FindDescriptor(ByteReader& r, uint8_t tag, ByteReader* body) {
    uint8_t found = 0;
    while (!r.atEnd() && NextDescriptor(r, &found, body))
        if (found == tag) return true;
    return false;
}

// MPEG-4 audio and the three MPEG-2 AAC profiles carry an AudioSpecificConfig.
bool IsAacObjectType(uint8_t indication) { return indication == 0x40 || (indication >= 0x66 && indication <= 0x68); }

}  // namespace

bool ReadAudioSpecificConfig(std::span<const uint8_t> config, AacAudioConfig* out) {
    if (!out) return false;
    BitReader r(config);
    uint32_t type = AudioObjectType(r);
    int sampleRate = SamplingRate(r);
    const uint32_t configuration = r.bits(4);
    if (!r.good()) return false;
    // HE-AAC names the SBR output rate, then the core object type; parametric stereo turns a
    // mono core into two output channels.
    const bool parametricStereo = type == 29;
    if (type == 5 || type == 29) {
        const int extensionRate = SamplingRate(r);
        if (extensionRate > 0) sampleRate = extensionRate;
        type = AudioObjectType(r);
    }
    int channels = ChannelsOfConfiguration(configuration);
    bool extendedParametricStereo = false;
    if (configuration == 0 && HasGeneralAudioConfig(type)) {
        r.bits(1);                   // frame length flag
        if (r.bits(1)) r.bits(14);   // core coder delay
        r.bits(1);                   // extension flag
        channels = ChannelsOfProgramConfig(r);
    } else if (type == 2 && r.good()) {
        // AAC LC may signal SBR and parametric stereo after its GASpecificConfig, compatibly:
        // sync 0x2B7 with object type 5, the SBR flag and output rate, then sync 0x548 with the
        // parametric stereo flag.
        r.bits(1);                                 // frame length flag
        if (r.bits(1)) r.bits(14);                 // core coder delay
        const bool extensionFlag = r.bits(1) != 0;
        if (!extensionFlag && r.bits(11) == 0x2B7 && r.good() && AudioObjectType(r) == 5 && r.bits(1) == 1) {
            const int extensionRate = SamplingRate(r);
            if (r.good() && extensionRate > 0) sampleRate = extensionRate;
            if (r.bits(11) == 0x548 && r.bits(1) == 1 && r.good()) extendedParametricStereo = true;
        }
    }
    if ((parametricStereo || extendedParametricStereo) && channels == 1) channels = 2;
    out->channels = channels;
    out->sampleRate = sampleRate;
    return true;
}

bool ReadEsdsAudioConfig(std::span<const uint8_t> esds, AacAudioConfig* out) {
    ByteReader r(esds);
    r.skip(4);  // version and flags
    uint8_t tag = 0;
    ByteReader body;
    if (!NextDescriptor(r, &tag, &body)) return false;
    ByteReader decoder;
    if (tag == kEsDescriptorTag) {
        body.skip(2);  // ES_ID
        const uint8_t flags = body.u8();
        if (flags & 0x80) body.skip(2);             // depends-on ES_ID
        if (flags & 0x40) body.skip(body.u8());     // URL
        if (flags & 0x20) body.skip(2);             // OCR ES_ID
        if (!body.good() || !FindDescriptor(body, kDecoderConfigTag, &decoder)) return false;
    } else if (tag == kDecoderConfigTag) {
        decoder = body;  // some writers leave out the ES descriptor around it
    } else {
        return false;
    }
    const uint8_t objectType = decoder.u8();
    decoder.skip(12);  // stream type, buffer size, maximum and average bit rates
    if (!decoder.good() || !IsAacObjectType(objectType)) return false;
    ByteReader specific;
    if (!FindDescriptor(decoder, kDecoderSpecificInfoTag, &specific)) return false;
    return ReadAudioSpecificConfig(specific.bytes(specific.remaining()), out);
}
