/*
 * Scans bytes for an MPEG-4 Part 2 video object layer start code and reads the layer header after
 * it for the picture size and, when a fixed increment is stated, the frame rate.
 * FindMpeg4VideoObjectLayer tries each candidate start code in turn and returns the first one that
 * ReadLayer accepts. A damaged or non-rectangular layer therefore only moves the search on.
 */
#include "probe/streams/mpeg4_visual.h"

#include <bit>

#include "probe/io/bit_reader.h"

namespace {

constexpr uint32_t kRectangular = 0, kGrayscale = 3;
constexpr uint32_t kExtendedPar = 15;

std::optional<SequenceFacts> ReadLayer(std::span<const uint8_t> header) {
    BitReader r(header);
    r.skip(1 + 8);  // random accessible, object type
    uint32_t verid = 1;
    if (r.flag()) {
        verid = r.bits(4);
        r.skip(3);  // priority
    }
    if (r.bits(4) == kExtendedPar) r.skip(16);
    if (r.flag()) {  // control parameters
        r.skip(2 + 1);  // chroma format, low delay
        if (r.flag()) r.skip(15 + 1 + 15 + 1 + 15 + 1 + 3 + 11 + 1 + 15 + 1);  // buffer parameters
    }
    const uint32_t shape = r.bits(2);
    if (shape == kGrayscale && verid != 1) r.skip(4);
    r.skip(1);  // marker
    const uint32_t resolution = r.bits(16);
    r.skip(1);  // marker
    const bool fixedRate = r.flag();
    uint32_t increment = 0;
    if (fixedRate) {
        // As many bits as the resolution's values need, at least one.
        const int bits = resolution > 1 ? std::bit_width(resolution - 1) : 1;
        increment = r.bits(bits);
    }
    // The timing fields are read first; only a rectangular shape is followed by the width and
    // height this code reads.
    if (shape != kRectangular) return std::nullopt;
    // Marker bits between the fields are skipped without being checked.
    r.skip(1);
    const uint32_t width = r.bits(13);
    r.skip(1);
    const uint32_t height = r.bits(13);
    if (!r.good() || width == 0 || height == 0) return std::nullopt;
    SequenceFacts facts;
    facts.width = static_cast<int>(width);
    facts.height = static_cast<int>(height);
    if (fixedRate && increment > 0 && resolution > 0) facts.frameRate = static_cast<double>(resolution) / increment;
    return facts;
}

}  // namespace

std::optional<SequenceFacts> FindMpeg4VideoObjectLayer(std::span<const uint8_t> data) {
    // The bound i + 4 < size leaves at least one header byte after the four-byte start code.
    for (std::size_t i = 0; i + 4 < data.size(); ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1 || (data[i + 3] & 0xF0) != 0x20) continue;
        if (auto facts = ReadLayer(data.subspan(i + 4))) return facts;
    }
    return std::nullopt;
}
