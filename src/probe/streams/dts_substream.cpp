#include "probe/streams/dts_substream.h"

#include <array>

#include "probe/io/bit_reader.h"

namespace {

constexpr std::array<uint8_t, 4> kSync = {0x64, 0x58, 0x20, 0x25};

// Maximum sample rate of an asset, by its 4-bit code.
constexpr std::array<int, 16> kSampleRates = {8000,  16000, 32000,  64000,  128000, 22050, 44100, 88200,
                                              176400, 352800, 12000, 24000, 48000, 96000, 192000, 384000};

}  // namespace

bool DecodeDtsSubstream(std::span<const uint8_t> bytes, DtsFrameInfo* out) {
    if (bytes.size() < 16 || !std::equal(kSync.begin(), kSync.end(), bytes.begin())) return false;
    BitReader r(bytes.subspan(4));
    r.skip(8);  // user defined bits
    const uint32_t index = r.bits(2);
    const bool wide = r.flag();
    r.skip(wide ? 12 : 8);  // header size
    const int sizeBits = wide ? 20 : 16;
    r.skip(static_cast<std::size_t>(sizeBits));  // frame size
    if (!r.flag()) return false;  // no static fields: the rate and channels are not told here
    r.skip(2 + 3);                // reference clock, frame duration
    if (r.flag()) r.skip(36);     // time code
    const uint32_t presentations = r.bits(3) + 1;
    const uint32_t assets = r.bits(3) + 1;
    std::array<uint32_t, 8> masks{};
    for (uint32_t p = 0; p < presentations; ++p) masks[p] = r.bits(static_cast<int>(index) + 1);
    for (uint32_t p = 0; p < presentations; ++p)
        for (uint32_t s = 0; s <= index; ++s)
            if (masks[p] & (1u << s)) r.skip(8);  // active asset mask
    if (r.flag()) {  // mixing metadata
        r.skip(2);
        const int maskBits = static_cast<int>(r.bits(2) + 1) * 4;
        const uint32_t configs = r.bits(2) + 1;
        r.skip(configs * static_cast<std::size_t>(maskBits));
    }
    r.skip(assets * static_cast<std::size_t>(sizeBits));  // asset sizes
    // The first asset's descriptor.
    r.skip(9 + 3);                 // descriptor size, asset index
    if (r.flag()) r.skip(4);       // asset type
    if (r.flag()) r.skip(24);      // language
    if (r.flag()) r.skip((r.bits(10) + 1) * std::size_t{8});  // information text
    r.skip(5);                     // bit resolution
    const uint32_t rate = r.bits(4);
    const uint32_t channels = r.bits(8) + 1;
    if (!r.good()) return false;
    if (out) {
        out->sampleRate = kSampleRates[rate];
        out->bitRateKbps = 0;
        out->channels = static_cast<int>(channels);
    }
    return true;
}
