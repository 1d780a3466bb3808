#include "probe/streams/mpeg_video_sequence.h"

#include <array>

#include "probe/io/byte_order.h"
#include "probe/containers/mpeg_ps_packets.h"

namespace {

constexpr std::array<double, 16> kFrameRates = {0, 23.976, 24, 25, 29.97, 30, 50, 59.94, 60, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

SequenceHeader DecodeSequenceHeader(std::span<const uint8_t> bytes, std::size_t s) {
    ByteReader r(bytes);
    r.seek(s + 4);
    SequenceHeader h;
    const uint32_t size = r.be24();
    h.width = static_cast<int>(size >> 12);
    h.height = static_cast<int>(size & 0xFFF);
    h.frameRateCode = r.u8() & 0x0F;
    // bit rate (18), marker (1), buffer size (10), constrained (1), load intra matrix (1), one more bit.
    const uint32_t bits = r.be32();
    h.bitRateField = bits >> 14;
    const bool loadIntra = (bits >> 1) & 1;
    std::size_t end = s + 12;
    bool loadNonIntra = bits & 1;
    if (loadIntra) {
        // The intra matrix starts with the last bit read, so the non-intra flag is the low bit
        // of the byte 64 further on.
        end += 64;
        loadNonIntra = end - 1 < bytes.size() && (bytes[end - 1] & 1);
    }
    if (loadNonIntra) end += 64;
    h.mpeg2 = IsStartCode(bytes, end, kExtensionStartCode);
    return h;
}

double MpegVideoFrameRate(int frameRateCode) {
    return frameRateCode >= 0 && frameRateCode < static_cast<int>(kFrameRates.size())
               ? kFrameRates[static_cast<std::size_t>(frameRateCode)]
               : 0;
}
