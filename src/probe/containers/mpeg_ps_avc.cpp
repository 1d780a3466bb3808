/*
 * Finds the picture size of H.264 video carried in a program stream head. It requires a pack
 * header at offset 0 and takes the first packet whose id lies in the video range. It then joins
 * that stream's payloads, up to 16 KiB, so that a parameter set split across packets is whole, and
 * scans the joined bytes for sequence parameter sets.
 */
#include "probe/containers/mpeg_ps_avc.h"

#include "probe/containers/mpeg_ps_packets.h"
#include "probe/streams/nal_unit.h"

namespace {

// The parameter sets come with the first picture; this much of the video stream is looked at.
constexpr std::size_t kVideoBytes = 16384;
constexpr uint8_t kNalTypeSps = 7;

}  // namespace

std::optional<AvcPictureSize> FindAvcInProgramStream(std::span<const uint8_t> head) {
    if (!DecodePackHeader(head, 0)) return std::nullopt;
    std::optional<std::size_t> video;
    for (auto at = NextStartCode(head, 0); at && !video; at = NextStartCode(head, *at + 1)) {
        const uint8_t id = head[*at + 3];
        if (id >= kFirstVideoStream && id <= kLastVideoStream) video = at;
    }
    if (!video) return std::nullopt;
    const JoinedPayloads stream = JoinStreamPayloads(head, *video, head[*video + 3], kVideoBytes);
    const std::span<const uint8_t> bytes(stream.bytes);
    for (auto at = FindNalUnit(bytes, 0, NalSyntax::kAvc, kNalTypeSps); at;
         at = FindNalUnit(bytes, *at, NalSyntax::kAvc, kNalTypeSps)) {
        // A set that fails to yield a size is passed over and the search goes on to the next one.
        if (const auto size = ReadAvcSpsPictureSize(NalUnitAt(bytes, *at))) return size;
    }
    return std::nullopt;
}
