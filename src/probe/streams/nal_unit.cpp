/*
 * Finds H.264 and HEVC NAL units in an Annex B byte stream and readies them for bit parsing.
 * FindNalUnit walks start codes to a unit of the wanted type, NalUnitAt cuts that unit out with a
 * 4096-byte cap, and UnescapeNalPayload strips emulation prevention bytes; the VUI helpers then
 * move a BitReader past fields both codecs share.
 */
#include "probe/streams/nal_unit.h"

#include <algorithm>

#include "probe/io/bit_reader.h"
#include "probe/containers/mpeg_ps_packets.h"

namespace {

constexpr uint32_t kExtendedSar = 255;  // aspect_ratio_idc with the ratio given in full
constexpr std::size_t kMaxNalUnit = 4096;

}  // namespace

std::vector<uint8_t> UnescapeNalPayload(std::span<const uint8_t> payload) {
    std::vector<uint8_t> out;
    out.reserve(payload.size());
    // Counts the zero bytes just passed; a 03 after two or more of them is dropped and the count
    // restarts, so 00 00 03 03 keeps its second 03.
    int zeros = 0;
    for (const uint8_t b : payload) {
        if (zeros >= 2 && b == 3) {
            zeros = 0;
            continue;
        }
        zeros = b == 0 ? zeros + 1 : 0;
        out.push_back(b);
    }
    return out;
}

std::optional<std::size_t> FindNalUnit(std::span<const uint8_t> stream, std::size_t from, NalSyntax syntax,
                                       int type) {
    for (auto at = NextStartCode(stream, from); at; at = NextStartCode(stream, *at + 1)) {
        const uint8_t header = stream[*at + 3];
        if (header & 0x80) continue;  // forbidden_zero_bit
        // For example an H.264 header byte 0x67 gives type 7, and an HEVC first header byte 0x42
        // gives (0x42 >> 1) & 0x3F = 33.
        const int found = syntax == NalSyntax::kAvc ? (header & 0x1F) : (header >> 1) & 0x3F;
        if (found == type) return *at + 3;
    }
    return std::nullopt;
}

std::span<const uint8_t> NalUnitAt(std::span<const uint8_t> stream, std::size_t header) {
    if (header >= stream.size()) return {};
    const std::span<const uint8_t> rest = stream.subspan(header, std::min(kMaxNalUnit, stream.size() - header));
    const auto next = NextStartCode(rest, 1);
    return next ? rest.first(*next) : rest;
}

void SkipVuiPictureFields(BitReader& r) {
    // aspect_ratio_info_present_flag: aspect_ratio_idc, and for the extended one its two sizes
    if (r.flag() && r.bits(8) == kExtendedSar) r.skip(32);
    if (r.flag()) r.skip(1);  // overscan_info_present_flag: overscan_appropriate_flag
    if (r.flag()) {           // video_signal_type_present_flag
        r.skip(4);            // video_format, video_full_range_flag
        if (r.flag()) r.skip(24);  // colour_description_present_flag: primaries, transfer, matrix
    }
    if (r.flag()) {  // chroma_loc_info_present_flag
        r.ue();
        r.ue();
    }
}

double ReadVuiTickRate(BitReader& r) {
    // Both fields are read before any check, so the reader moves past them either way; time_scale
    // 60000 with 1001 units per tick gives about 59.94.
    const uint32_t unitsInTick = r.bits(32);
    const uint32_t timeScale = r.bits(32);
    if (!r.good() || unitsInTick == 0 || timeScale == 0) return 0;
    return static_cast<double>(timeScale) / unitsInTick;
}
