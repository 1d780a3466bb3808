/*
 * Reads and writes update-protocol frames. ReadUpdateFrame checks a received block's tag and
 * length and points the payload into the block without copying; BuildUpdateFrame packs a tag and
 * payload into a header-plus-payload byte vector.
 */
#include "update/update_frame.h"

#include "probe/io/byte_order.h"

namespace {

bool KnownTag(std::string_view tag) {
    // Exactly the six tags from the header are accepted.
    for (std::string_view known : {kTagGetSection, kTagFileList, kTagFileIndex, kTagFileSave, kTagPackageEnd, kTagError})
        if (tag == known) return true;
    return false;
}

}  // namespace

FrameCheck ReadUpdateFrame(std::span<const uint8_t> block, int largest, UpdateFrame* out) {
    *out = UpdateFrame{};
    if (block.size() < static_cast<std::size_t>(kUpdateFrameHeader)) return FrameCheck::kBadLength;
    out->tag = std::string_view(reinterpret_cast<const char*>(block.data()), 8);
    // The length is read before the tag is checked, so out carries it even when kUnknownTag is
    // returned. The zero byte at offset 8 is not checked.
    out->length = static_cast<int32_t>(ReadLittleEndian(block.data() + 9, 4));
    if (!KnownTag(out->tag)) return FrameCheck::kUnknownTag;
    // The payload has to lie inside the block, not only below the largest message size.
    const int64_t room = static_cast<int64_t>(block.size()) - kUpdateFrameHeader;
    // In a 32,768-byte block the room is 32,755, so a length of 32,756 is refused even when
    // largest allows it.
    if (out->length < 0 || out->length > largest || out->length > room) return FrameCheck::kBadLength;
    out->payload = block.subspan(kUpdateFrameHeader, static_cast<std::size_t>(out->length));
    return FrameCheck::kOk;
}

bool BuildUpdateFrame(std::string_view tag, std::span<const uint8_t> payload, int blockSize,
                      std::vector<uint8_t>* out) {
    out->clear();
    // The output is not padded to blockSize; with 256, a payload of up to 243 bytes fits.
    if (tag.size() != 8 || payload.size() + kUpdateFrameHeader > static_cast<std::size_t>(blockSize)) return false;
    out->assign(tag.begin(), tag.end());
    out->push_back(0);
    const uint32_t n = static_cast<uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(n >> (8 * i)));
    out->insert(out->end(), payload.begin(), payload.end());
    return true;
}
