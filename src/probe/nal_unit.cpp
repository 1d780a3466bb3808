/*
 * Removes emulation prevention bytes from a NAL payload and finds the first NAL unit of a chosen
 * type in an Annex B stream. It steps between start codes with NextStartCode and reads the header
 * byte that follows each one.
 */
#include "probe/nal_unit.h"

#include "probe/mpeg_ps_packets.h"

std::vector<uint8_t> UnescapeNalPayload(std::span<const uint8_t> payload) {
    std::vector<uint8_t> out;
    out.reserve(payload.size());
    int zeros = 0;
    for (const uint8_t b : payload) {
        // A 03 after two zeros is dropped and the zero count is reset, so 00 00 03 01 becomes 00
        // 00 01, and 00 00 03 03 keeps its second 03.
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
    // Each new search begins one byte past the last start code, so the loop always moves forward.
    for (auto at = NextStartCode(stream, from); at; at = NextStartCode(stream, *at + 1)) {
        const uint8_t header = stream[*at + 3];
        if (header & 0x80) continue;  // forbidden_zero_bit
        const int found = syntax == NalSyntax::kAvc ? (header & 0x1F) : (header >> 1) & 0x3F;
        if (found == type) return *at + 3;
    }
    return std::nullopt;
}
